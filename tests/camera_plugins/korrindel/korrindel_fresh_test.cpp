// Korrindel as loaded, in a process of its own: the error text and the modes before any call.
#include <gtest/gtest.h>

#include "korrindel_camera.h"
#include "korrindel_fixture.h"

namespace {

TEST(KorrindelAsLoaded, HasAnEmptyErrorTextNoLostFramesAndContinuousMode) {
  fakejni::FakeJvm jvm;
  EXPECT_EQ("", jvm.text(K(libGetError)(jvm.env(), jvm.caller())));
  EXPECT_EQ(0, K(libGetLostFrames)(jvm.env(), jvm.caller()));
  pylonControlReset();
  pylonControlSetFrameIntervalMs(2.0);
  ASSERT_EQ(0, K(libCheckLink)(jvm.env(), jvm.caller()));
  ASSERT_EQ(0, K(libInitCam)(jvm.env(), jvm.caller()));
  EXPECT_EQ("", jvm.text(K(libGetError)(jvm.env(), jvm.caller())));
  // Continuous mode until the first start says otherwise; before that start a frame request
  // has no grab to wait on and fails at once.
  EXPECT_EQ(2, korrindel.continuousAcquisition);
  pylonControlJournalClear();
  EXPECT_EQ(3, K(libAcquireSingleFrame)(jvm.env(), jvm.caller(), 0, jvm.newByteArray(4), 0, JNI_FALSE));
  EXPECT_TRUE(sdkJournal().empty());
  K(libCloseCam)(jvm.env(), jvm.caller());
}

}  // namespace
