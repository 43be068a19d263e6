// Quessaro as the host finds it at load, and the image buffer's life: one process, one sequence.
#include <gtest/gtest.h>

#include "quessaro_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class QuessaroAtLoad : public QuessaroFixture {};

TEST_F(QuessaroAtLoad, RefusesFramesUntilStartedThenWaits1000MsAndKeepsItsBufferThroughClose) {
  EXPECT_EQ(jvm.text(Q(libGetCameraModel)(env(), obj())), "") << "no camera described yet";
  EXPECT_EQ(Q(libGetMaxWidth)(env(), obj()), 0);
  EXPECT_EQ(Q(libGetMaxBinning)(env(), obj()), 0);

  // Before the first start: no frame size, no buffer.
  EXPECT_EQ(Q(libAcquireSingleFrame)(env(), obj(), 0, jvm.newByteArray(10), 0, JNI_FALSE), 3);
  EXPECT_EQ(hostLog(jvm), Strings{"invalid payload size"});
  // An empty array passes the length test and is pinned; with no buffer it is released before
  // the line is sent.
  for (bool elements : {false, true}) {
    forget();
    EXPECT_EQ(
        Q(libAcquireSingleFrame)(env(), obj(), 0, jvm.newByteArray(0), 0, elements ? JNI_TRUE : JNI_FALSE),
        3);
    EXPECT_EQ(hostLog(jvm), Strings{"invalid memory"});
    const int release =
        jvm.indexOf(elements ? "ReleaseByteArrayElements mode=0" : "ReleasePrimitiveArrayCritical mode=0");
    ASSERT_GE(release, 0) << elements;
    EXPECT_LT(release, jvm.indexOf("NewStringUTF invalid memory"));
    EXPECT_EQ(jvm.pinsHeld(), 0);
    EXPECT_TRUE(jvm.violations().empty());
  }
  EXPECT_TRUE(sdkCalls("POAGetImageData").empty());

  // A camera whose exposure cannot be read leaves the wait as it is at load.
  poaControlFailCall("POAGetConfig", POA_ERROR_OPERATION_FAILED, 0, 1);
  ASSERT_EQ(Q(libInitCam)(env(), obj(), 0), 0);
  EXPECT_EQ(Q(libGetMaxWidth)(env(), obj()), 1936) << "binning starts at 1";
  ASSERT_EQ(Q(libSetClip)(env(), obj(), 0, 0, 16, 12), 0);
  forget();
  ASSERT_EQ(Q(libStartAcquisition)(env(), obj()), 0);
  EXPECT_EQ(hostLog(jvm)[1], "buffer size: |192") << "8-bit samples until mode 2 is asked for";
  jbyteArray frame = jvm.newByteArray(192);
  forget();
  EXPECT_EQ(Q(libAcquireSingleFrame)(env(), obj(), 0, frame, 0, JNI_FALSE), 0);
  EXPECT_EQ(sdkJournal(), Strings{"POAGetImageData id=100 size=192 timeout=1000"})
      << "until the exposure is known";

  // Stop and close keep the buffer: the request reaches the SDK, which has no open camera.
  EXPECT_EQ(Q(libStopAcquisition)(env(), obj()), 0);
  EXPECT_EQ(Q(libCloseCam)(env(), obj()), 0);
  forget();
  EXPECT_EQ(Q(libAcquireSingleFrame)(env(), obj(), 0, frame, 0, JNI_FALSE), 3);
  EXPECT_EQ(hostLog(jvm),
            Strings{"image capture failed with code: |" + std::to_string(POA_ERROR_NOT_OPENED)});
}

}  // namespace
