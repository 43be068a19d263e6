// Pendrago as loaded, before any camera was opened or looked up: a process of its own.
#include <gtest/gtest.h>

#include "pendrago_fixture.h"

namespace {

// One test, in order: every answer below depends on nothing having created a camera object.
TEST_F(PendragoFixture, BeforeAnyCameraExistsEveryMethodAnswersWithoutACameraCall) {
  // The ID getter answers "0" with no camera, while the four text getters below answer an empty
  // string.
  EXPECT_EQ(jvm.text(P(libGetCameraUniqueID)(env(), obj())), "0");
  // The list deduces one element type, so it can hold only getters with the same signature.
  for (auto text :
       {P(libGetCameraVendor), P(libGetCameraModel), P(libGetCameraFirmwareVersion), P(libGetCCDInfo)}) {
    EXPECT_EQ(jvm.text(text(env(), obj())), "");
  }
  EXPECT_EQ(jvm.text(P(libGetErrorDesc)(env(), obj())), "Ok.");
  EXPECT_EQ(jvm.text(P(libGetErrorFilename)(env(), obj())), "");
  EXPECT_EQ(P(libGetErrorLine)(env(), obj()), 0);
  EXPECT_EQ(jvm.text(P(libGetErrorCause)(env(), obj())), "Ok.");
  EXPECT_EQ(P(libGetPacketSizeMode)(env(), obj()), 100);
  EXPECT_EQ(P(libIsGigE)(env(), obj()), JNI_FALSE);
  EXPECT_EQ(P(libIsColorCam)(env(), obj()), JNI_FALSE);
  EXPECT_EQ(P(libIsFlea3)(env(), obj()), JNI_FALSE);
  EXPECT_EQ(P(libGetWidth)(env(), obj()), 0);
  EXPECT_EQ(P(libGetMaxWidth)(env(), obj()), 0);

  // Close has no result to check. What shows that it did nothing is the empty SDK journal and log
  // further down.
  P(libCloseCam)(env(), obj());
  // The failure code depends on the method: most calls here answer 3, but the lost-frame count and
  // the binning switch answer 1.
  EXPECT_EQ(P(libStartAcquisition)(env(), obj()), 3);
  EXPECT_EQ(P(libStopAcquisition)(env(), obj()), 3);
  EXPECT_EQ(P(libAcquireSingleFrame)(env(), obj(), 0, jvm.newByteArray(16), 0, JNI_FALSE), 3);
  EXPECT_EQ(P(libGetLostFrames)(env(), obj()), 1);
  EXPECT_EQ(P(libSetClip)(env(), obj(), 0, 0, 64, 32), 3);
  EXPECT_EQ(P(libSetVideoMode)(env(), obj(), 0), 3);
  EXPECT_EQ(P(libEnableBinning)(env(), obj(), JNI_TRUE), 1);
  EXPECT_EQ(P(libSupportsMode)(env(), obj(), 0), JNI_FALSE);
  EXPECT_EQ(P(libGetMode)(env(), obj()), 0);
  EXPECT_EQ(P(libIsBinningEnabled)(env(), obj()), JNI_FALSE);
  EXPECT_EQ(P(libGetCurrentPacketSize)(env(), obj()), 0);
  EXPECT_EQ(P(libIsAvailable)(env(), obj(), 0), JNI_FALSE);
  EXPECT_EQ(P(libGetValue)(env(), obj(), 0), 0);
  EXPECT_EQ(P(libSetValue)(env(), obj(), 0, 1), 3);
  EXPECT_EQ(P(libSetAbsValue)(env(), obj(), 1, 1.0f), 3);
  // These two return nothing either, so only the empty journal and log below cover them.
  P(libSetAuto)(env(), obj(), 0, JNI_TRUE);
  P(libToggleY16Endianess)(env(), obj(), JNI_TRUE);
  // These two checks cover the calls above and must stay ahead of the trigger calls, which do
  // write to the host's log.
  EXPECT_TRUE(sdkJournal().empty());
  EXPECT_TRUE(jvm.logs().empty());

  // The log is compared as a whole list, so both the order of these three calls and the absence of
  // other lines matter.
  EXPECT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_TRUE), 3);
  EXPECT_EQ(P(libSupportsTrigger)(env(), obj()), JNI_FALSE);
  P(libSetEnabled)(env(), obj(), 13, JNI_TRUE);
  EXPECT_EQ(hostLog(jvm), (Strings{"Setting trigger mode failed !", "Could not resolve trigger mode !",
                                   "writing register 0x80"}));
  // The log names a register write for feature 13, yet no SDK call was made and the feature still
  // reads as off.
  EXPECT_EQ(P(libIsEnabled)(env(), obj(), 13), JNI_FALSE) << "no camera took the feature";
  EXPECT_TRUE(sdkJournal().empty());
  EXPECT_EQ(fc2ControlLiveObjects(), 0);
}

}  // namespace
