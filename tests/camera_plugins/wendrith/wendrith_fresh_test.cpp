// Wendrith as the host finds it at load: one process, one sequence, before and after the first camera.
#include <gtest/gtest.h>

#include "wendrith_fixture.h"

namespace {

// This class holds a single test because the zero checks need plugin state that no camera has
// touched. Texts of a closed camera stay behind, so a test running earlier in the same process
// could make these checks fail.
class WendrithAtLoad : public testing::Test {
 protected:
  fakejni::FakeJvm jvm;
  JNIEnv* env() { return jvm.env(); }
  jobject obj() { return jvm.caller(); }
};

TEST_F(WendrithAtLoad, ReportsZerosUntilTheFirstCameraOpensAndRefusesFrames) {
  arenaControlReset();
  arenaControlSetFrameIntervalMs(2.0);
  EXPECT_EQ(W(libBayerPattern)(env(), obj()), 0);
  EXPECT_EQ(jvm.text(W(libGetCameraModel)(env(), obj())), "");
  EXPECT_EQ(jvm.text(W(libGetCameraVendor)(env(), obj())), "");
  EXPECT_EQ(jvm.text(W(libGetCameraFirmwareVersion)(env(), obj())), "");
  EXPECT_EQ(W(libGetMaxWidth)(env(), obj()), 0);
  EXPECT_EQ(W(libGetWidth)(env(), obj()), 0);
  EXPECT_EQ(W(libGetTemp)(env(), obj()), 0.0f);
  for (jint id = 0; id <= 2; ++id) {
    EXPECT_EQ(W(libGetValue)(env(), obj(), id), 0) << id;
    EXPECT_EQ(W(libGetMax)(env(), obj(), id), 0) << id;
  }
  // The queries above must answer from the plugin's own state, without logging and without opening
  // the SDK system.
  EXPECT_TRUE(jvm.logs().empty());
  EXPECT_EQ(arenaControlSystemsOpen(), 0) << "nothing opened the system yet";

  jbyteArray array = jvm.newByteArray(16);
  EXPECT_EQ(W(libAcquireSingleFrame)(env(), obj(), nullptr, array, 0, JNI_FALSE), 3);
  EXPECT_EQ(hostLog(jvm), (Strings{"Video is not running", "image capture failed with code: -1008"}));

  // The first count is logged only when there is a camera.
  arenaControlClearCameras();
  jvm.clearRecords();
  EXPECT_EQ(W(libNumberCams)(env(), obj()), 0);
  EXPECT_TRUE(jvm.logs().empty());
  // The count above left the system open with its empty device list. Closing drops that list, so
  // that the cameras restored by the reset are found by the open below.
  W(libCloseCam)(env(), obj());
  arenaControlReset();
  arenaControlSetFrameIntervalMs(2.0);

  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  EXPECT_EQ(W(libBayerPattern)(env(), obj()), 4);
  W(libCloseCam)(env(), obj());
  EXPECT_TRUE(jvm.violations().empty());
}

}  // namespace
