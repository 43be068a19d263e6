// Pendrago's acquisition, frames, trigger, properties, registers, errors and texts on the fake JNIEnv.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "pendrago_camera.h"
#include "pendrago_fixture.h"

namespace {

using namespace FlyCapture2;
using Clock = std::chrono::steady_clock;

// Both constants are indexes on the bus, and the SDK journal repeats them as camera=0 and
// camera=1. The literal journal lines expected in the tests depend on these two numbers.
constexpr int32_t kMono = 0;
constexpr int32_t kColour = 1;

// The plug-in as loaded, with the camera of the test open.
class PendragoCamera : public PendragoFixture {
 protected:
  // The plug-in's state is replaced by a default one before the base set-up runs, so that nothing
  // kept in it, such as the capturing flag or the camera configuration, carries over from an
  // earlier test.
  void SetUp() override {
    pendrago = PendragoState{};
    PendragoFixture::SetUp();
  }

  // Ends with forget(), so a journal compared afterwards holds what the test itself caused and not
  // the calls of the opening. Tests about the opening call libInitCam directly for that reason. A
  // failed ASSERT here leaves this helper alone; the calling test runs on.
  void open(int32_t index) {
    ASSERT_EQ(P(libInitCam)(env(), obj(), index), 0);
    forget();
  }

  // Camera `index` open on a small 8-bit region, capturing.
  void startWith(int32_t index, jint width, jint height, jint videoMode = 0) {
    open(index);
    ASSERT_EQ(P(libSetClip)(env(), obj(), 16, 8, width, height), 0);
    // Mode 0 has one byte a sample, so a 64 x 32 region needs an array of exactly 2048 bytes. Mode
    // 2, used for the sixteen-bit samples, needs 4096.
    ASSERT_EQ(P(libSetVideoMode)(env(), obj(), videoMode), 0);
    ASSERT_EQ(P(libStartAcquisition)(env(), obj()), 0);
    forget();
  }

  // Hands back the plug-in's code as it is: 0 when the frame reached the array, 3 when it did not,
  // in which case lost() has grown by one.
  jint acquire(jbyteArray array, bool useElements = false) {
    return P(libAcquireSingleFrame)(env(), obj(), 0, array, 0, useElements ? JNI_TRUE : JNI_FALSE);
  }

  // The count runs on through a close and a new opening: the close test reads 1, opens the camera
  // again and reads 2 after the next refused request. Tests therefore state totals, not
  // differences.
  jint lost() { return P(libGetLostFrames)(env(), obj()); }

  std::string text(jstring s) { return jvm.text(s); }
};

int nonZero(const std::vector<jbyte>& bytes) {
  int n = 0;
  for (jbyte b : bytes) n += b != 0 ? 1 : 0;
  return n;
}

// Frames.

TEST_F(PendragoCamera, AFrameIsCopiedWholeFromTheImageWhileTheArrayIsPinnedCritically) {
  startWith(kMono, 64, 32);
  // The plug-in must behave the same for both values of the flag, so both rounds are held to one
  // expected list. The records are cleared at the top of each round to keep the first one's calls
  // out of the second's.
  for (bool elements : {false, true}) {
    jvm.clearRecords();
    jbyteArray array = jvm.newByteArray(64 * 32);
    ASSERT_EQ(acquire(array, elements), 0);
    // The order matters. JNI allows no other JNI call between taking and releasing a critical pin,
    // so the length has to be asked first. Release mode 0 commits the bytes to the Java array and
    // ends the pin.
    const std::vector<std::string> expected = {"GetArrayLength", "GetPrimitiveArrayCritical",
                                               "ReleasePrimitiveArrayCritical mode=0"};
    EXPECT_EQ(jvm.journal(), expected) << "useArrayElements is not read";
    EXPECT_GT(nonZero(jvm.bytes(array)), 64 * 32 / 2) << "the frame shows the scene";
  }
  EXPECT_TRUE(jvm.violations().empty());
  EXPECT_EQ(jvm.pinsHeld(), 0);
  EXPECT_EQ(lost(), 0);
  // clearRecords() in the loop empties the JVM's records but not the SDK journal, so the calls of
  // both requests are expected here: a connection check before each fetch.
  EXPECT_EQ(sdkJournal(), (Strings{"IsConnected camera=0", "RetrieveBuffer camera=0", "IsConnected camera=0",
                                   "RetrieveBuffer camera=0"}));
}

TEST_F(PendragoCamera, SixteenBitSamplesComeInTheByteOrderOfRegister1048) {
  startWith(kMono, 64, 32, 2);
  jbyteArray array = jvm.newByteArray(64 * 32 * 2);
  for (bool little : {false, true}) {
    P(libToggleY16Endianess)(env(), obj(), little ? JNI_TRUE : JNI_FALSE);
    ASSERT_EQ(acquire(array), 0);
    // Twelve significant bits at the top of each word: the low nibble of the low byte is zero.
    const std::vector<jbyte>& bytes = jvm.bytes(array);
    int lowByteNibbles = 0;
    int highByteNibbles = 0;
    // The bytes are paired as they lie in memory. A sample 0xABC0 lies as C0 AB when little-endian
    // and as AB C0 when big-endian, so the byte with the empty low nibble is bytes[i] in the first
    // case and bytes[i + 1] in the second.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      lowByteNibbles += (bytes[i] & 0x0F) != 0 ? 1 : 0;
      highByteNibbles += (bytes[i + 1] & 0x0F) != 0 ? 1 : 0;
    }
    EXPECT_EQ(little ? lowByteNibbles : highByteNibbles, 0) << (little ? "little-endian" : "big-endian");
    // The other byte of the pair has to show some low nibbles in use. Without this check a frame
    // of zeros would pass for either byte order.
    EXPECT_GT(little ? highByteNibbles : lowByteNibbles, 0);
  }
}

TEST_F(PendragoCamera, AFrameRequestOutsideAcquisitionIsALostFrame) {
  open(kMono);
  // Filled with 7 so that a write into the array would show in the check at the end.
  jbyteArray array = jvm.newByteArray(1288 * 964, 7);
  EXPECT_EQ(acquire(array), 3);
  EXPECT_EQ(lost(), 1);
  // A start followed by a stop brings the plug-in back to not capturing by another path than a
  // fresh opening. Both must refuse the request before the SDK is asked for a buffer, which the
  // empty list of RetrieveBuffer calls confirms.
  ASSERT_EQ(P(libStartAcquisition)(env(), obj()), 0);
  ASSERT_EQ(P(libStopAcquisition)(env(), obj()), 0);
  EXPECT_EQ(acquire(array), 3);
  EXPECT_EQ(lost(), 2);
  EXPECT_TRUE(sdkCalls("RetrieveBuffer").empty());
  EXPECT_TRUE(jvm.logs().empty());
  EXPECT_EQ(jvm.bytes(array)[0], 7);
}

// Each case breaks the agreement between three sizes or shapes: the image delivered, the region
// the plug-in has on record and the host's array. The deltas are in bytes and count from 64 * 32 =
// 2048, so an arrayDelta of -1 makes an array of 2047.
struct RefusedFrame {
  const char* what;
  int32_t scriptKind;  // FC2_SCRIPT_* or 0
  int32_t sizeDelta;
  int32_t arrayDelta;  // the host's array against the frame size
  // What the host was told instead of the camera's 64 x 32 MONO8, with as many bytes; or null.
  void (*told)(Format7ImageSettings* settings) = nullptr;
};

class PendragoRefusedFrame : public PendragoCamera, public testing::WithParamInterface<RefusedFrame> {};

TEST_P(PendragoRefusedFrame, LeavesTheArrayUnwrittenAndCountsOneLostFrame) {
  startWith(kMono, 64, 32);
  if (GetParam().scriptKind != 0) fc2ControlScriptFrames(GetParam().scriptKind, 1, GetParam().sizeDelta);
  // Applied after the start, so that it alters the plug-in's record alone while the camera goes on
  // delivering the region it was started with.
  if (GetParam().told != nullptr) GetParam().told(&pendrago.format7Settings);
  // Every byte starts as 7 and is compared with 7 after the request, so that even a partly copied
  // frame would be noticed.
  jbyteArray array = jvm.newByteArray(static_cast<size_t>(64 * 32 + GetParam().arrayDelta), 7);
  EXPECT_EQ(acquire(array), 3);
  EXPECT_EQ(lost(), 1);
  EXPECT_EQ(nonZero(jvm.bytes(array)), static_cast<int>(jvm.bytes(array).size()));
  for (jbyte b : jvm.bytes(array)) ASSERT_EQ(b, 7);
  EXPECT_EQ(jvm.pinsHeld(), 0);
  EXPECT_EQ(jvm.indexOf("GetPrimitiveArrayCritical"), -1) << "a refused frame is not pinned";
  EXPECT_TRUE(jvm.logs().empty());
  EXPECT_EQ(text(P(libGetErrorDesc)(env(), obj())), "Ok.") << "RetrieveBuffer itself worked";
}

INSTANTIATE_TEST_SUITE_P(Frames, PendragoRefusedFrame,
                         testing::Values(RefusedFrame{"ArrayOneByteLonger", 0, 0, 1},
                                         RefusedFrame{"ArrayOneByteShorter", 0, 0, -1},
                                         RefusedFrame{"IncompleteImage", FC2_SCRIPT_SIZE, -1, 0},
                                         RefusedFrame{"ImageWithoutData", FC2_SCRIPT_EMPTY, 0, 0},
                                         // Its data as long as the host's array, both a byte
                                         // beyond the region in use.
                                         RefusedFrame{"ImageLongerThanItsRegion", FC2_SCRIPT_SIZE, 1, 1},
                                         RefusedFrame{"ImageOfAnotherShape", 0, 0, 0,
                                                      [](Format7ImageSettings* told) {
                                                        // 32 x 64 is 2048 bytes just like 64 x 32, so a
                                                        // comparison of byte counts would let this image
                                                        // through. Width and height have to be compared
                                                        // themselves.
                                                        told->width = 32;
                                                        told->height = 64;
                                                      }},
                                         RefusedFrame{"ImageOfAnotherSampleDepth", 0, 0, 0,
                                                      [](Format7ImageSettings* told) {
                                                        // With the height left at 32 and two bytes a sample
                                                        // this gives 32 * 32 * 2 = 2048, again the size of
                                                        // the real frame. Here the width and the pixel
                                                        // format are what differ.
                                                        told->width = 32;
                                                        told->pixelFormat = PIXEL_FORMAT_MONO16;
                                                      }}),
                         [](const testing::TestParamInfo<RefusedFrame>& info) { return info.param.what; });

TEST_F(PendragoCamera, AFailedPinIsALostFrameWithoutALogLine) {
  startWith(kMono, 64, 32);
  jbyteArray array = jvm.newByteArray(64 * 32);
  jvm.failPins(1);
  EXPECT_EQ(acquire(array), 3);
  EXPECT_EQ(lost(), 1);
  EXPECT_TRUE(jvm.logs().empty());
  EXPECT_FALSE(jvm.exceptionPending());
  // One pin was set to fail. The second request on the same array shows that the failure left the
  // capture running and nothing behind that blocks the next frame.
  EXPECT_EQ(acquire(array), 0);
}

TEST_F(PendragoCamera, AFailedRetrieveIsALostFrameWhoseReasonIsTheLastError) {
  startWith(kMono, 64, 32);
  // The last two arguments say how many calls still work and how many are then refused. 0 and 1
  // refuse the very next call alone; a count of -1, used further down, refuses each call from
  // there on.
  fc2ControlFailCall("RetrieveBuffer", PGRERROR_TIMEOUT, 0, 1);
  jbyteArray array = jvm.newByteArray(64 * 32);
  EXPECT_EQ(acquire(array), 3);
  EXPECT_EQ(lost(), 1);
  EXPECT_TRUE(jvm.logs().empty());
  // The image is fetched before any JNI call is made on the array, so a failed fetch leaves even
  // GetArrayLength uncalled.
  EXPECT_TRUE(jvm.journal().empty()) << "the array is not touched";
  EXPECT_EQ(text(P(libGetErrorDesc)(env(), obj())), "Timeout error.");
  EXPECT_EQ(text(P(libGetErrorCause)(env(), obj())), "injected failure of RetrieveBuffer");
  EXPECT_EQ(text(P(libGetErrorFilename)(env(), obj())), "flycapture2.cpp");
}

TEST_F(PendragoCamera, TheWaitForAFrameEndsAtTheConfiguredGrabTimeOut) {
  // Set before the camera is opened, because the plug-in takes over the camera's configuration,
  // time-out included, at the opening.
  fc2ControlSetGrabTimeoutMs(80);
  startWith(kMono, 64, 32);
  fc2ControlDropFrames(1000);
  jbyteArray array = jvm.newByteArray(64 * 32);
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(acquire(array), 3);
  const double waited = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  // The lower bound leaves 5 ms below the configured 80 for timer inaccuracy. The upper one is
  // wide enough for a loaded machine, yet still catches a wait that pays no heed to the configured
  // time.
  EXPECT_GE(waited, 75.0);
  EXPECT_LT(waited, 2000.0);
  EXPECT_EQ(lost(), 1);
  EXPECT_EQ(text(P(libGetErrorDesc)(env(), obj())), "Timeout error.");
}

TEST_F(PendragoCamera, AnInfiniteGrabTimeOutIsBoundedAtOpen) {
  fc2ControlSetGrabTimeoutMs(-1);
  ASSERT_EQ(P(libInitCam)(env(), obj(), kMono), 0);
  EXPECT_EQ(sdkCalls("SetConfiguration"),
            Strings{"SetConfiguration camera=0 numBuffers=10 grabMode=0 grabTimeout=60000"});
  EXPECT_EQ(pendrago.cameraConfig.grabTimeout, 60000);
  forget();
  // The camera now holds the 60000 written by the first opening, so the second finds a finite
  // time-out and has nothing to write.
  ASSERT_EQ(P(libInitCam)(env(), obj(), kMono), 0);
  EXPECT_TRUE(sdkCalls("SetConfiguration").empty()) << "a bounded time-out stays as it is";

  fc2ControlSetGrabTimeoutMs(-1);
  // A refused write does not fail the opening. The record must then keep the infinite value,
  // because 60000 in it would claim a bound that the camera does not have, and the start could no
  // longer tell that one is still needed.
  fc2ControlFailCall("SetConfiguration", PGRERROR_FAILED, 0, 1);
  ASSERT_EQ(P(libInitCam)(env(), obj(), kMono), 0);
  EXPECT_EQ(pendrago.cameraConfig.grabTimeout, TIMEOUT_INFINITE) << "as the camera has it";
}

// A grab time-out that the open could not bound, or one of hours: no frame request may wait that
// long, so the start bounds it or is refused.
struct UnboundedWait {
  const char* what;
  int32_t timeoutMs;       // the camera's grab time-out
  const char* failing;     // the configuration call refused
  int32_t skip;            // calls of it that work first
  int32_t count;           // calls refused (-1: all)
  jint started;            // libStartAcquisition
  const char* errorCause;  // libGetErrorCause after the start, or null when not checked
};

class PendragoUnboundedWait : public PendragoCamera, public testing::WithParamInterface<UnboundedWait> {};

TEST_P(PendragoUnboundedWait, IsBoundedBeforeAnyFrameIsAwaitedOrTheStartIsRefused) {
  const UnboundedWait& c = GetParam();
  fc2ControlSetGrabTimeoutMs(c.timeoutMs);
  // The same injection covers the opening and the start. With a count of 1 it is used up at the
  // opening, so the start can still set the bound and returns 0. With -1 the start meets it as
  // well and has to return 3.
  if (c.failing != nullptr) fc2ControlFailCall(c.failing, PGRERROR_FAILED, c.skip, c.count);
  ASSERT_EQ(P(libInitCam)(env(), obj(), kMono), 0);
  ASSERT_EQ(P(libSetClip)(env(), obj(), 16, 8, 64, 32), 0);
  EXPECT_EQ(P(libStartAcquisition)(env(), obj()), c.started);
  if (c.errorCause != nullptr) {
    EXPECT_EQ(text(P(libGetErrorCause)(env(), obj())), c.errorCause);
  }
  // The camera's state and the plug-in's flag are checked separately. If they disagreed, requests
  // would either be refused on a streaming camera or be sent to one that is not capturing.
  EXPECT_EQ(fc2ControlIsCapturing(kMono), c.started == 0 ? 1 : 0);
  EXPECT_EQ(pendrago.capturing, c.started == 0);
  if (c.started == 0) {
    EXPECT_EQ(pendrago.cameraConfig.grabTimeout, 60000);
    const Strings set = sdkCalls("SetConfiguration");
    ASSERT_FALSE(set.empty());
    // Refused calls stand in the journal too, so the list can begin with the write that was
    // refused at the opening. The last entry is the one that took effect.
    EXPECT_EQ(set.back(), "SetConfiguration camera=0 numBuffers=10 grabMode=0 grabTimeout=60000");
    // A wait that ends: the camera's time-out is now the bounded one.
    fc2ControlClearFailures();
    forget();
    EXPECT_EQ(acquire(jvm.newByteArray(64 * 32)), 0);
    // The stop and second start run on the bounded record: since 60000 is already known to be in
    // force, the start has no need to ask the camera for its configuration again.
    ASSERT_EQ(P(libStopAcquisition)(env(), obj()), 0);
    ASSERT_EQ(P(libStartAcquisition)(env(), obj()), 0);
    EXPECT_TRUE(sdkCalls("GetConfiguration").empty()) << "a bounded time-out is not read again";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Opens, PendragoUnboundedWait,
    testing::Values(
        UnboundedWait{"InfiniteAndTheConfigurationUnreadAtOpen", -1, "GetConfiguration", 0, 1, 0, nullptr},
        UnboundedWait{"InfiniteAndTheBoundRefusedAtOpen", -1, "SetConfiguration", 0, 1, 0, nullptr},
        UnboundedWait{"InfiniteAndTheBoundAlwaysRefused", -1, "SetConfiguration", 0, -1, 3,
                      "injected failure of SetConfiguration"},
        UnboundedWait{"InfiniteAndTheConfigurationNeverRead", -1, "GetConfiguration", 0, -1, 3,
                      "injected failure of GetConfiguration"},
        UnboundedWait{"TenHoursBoundedAtOpen", 36000000, nullptr, 0, 0, 0, nullptr}),
    [](const testing::TestParamInfo<UnboundedWait>& info) { return info.param.what; });

TEST_F(PendragoCamera, CloseEndsTheCaptureAndLaterFramesAreLost) {
  startWith(kMono, 64, 32);
  P(libCloseCam)(env(), obj());
  EXPECT_FALSE(pendrago.capturing) << "the disconnect ended the camera's capture";
  EXPECT_EQ(fc2ControlIsCapturing(kMono), 0);
  forget();
  // The refusal rests on the plug-in's own flag. Not even IsConnected is called, although it is
  // the first call of a request that delivers a frame.
  EXPECT_EQ(acquire(jvm.newByteArray(64 * 32)), 3);
  EXPECT_EQ(lost(), 1);
  EXPECT_TRUE(sdkJournal().empty()) << "refused before asking the camera";
  open(kMono);
  EXPECT_EQ(acquire(jvm.newByteArray(64 * 32)), 3) << "a reopened camera does not capture by itself";
  EXPECT_EQ(lost(), 2);
}

TEST_F(PendragoCamera, AFailedCloseKeepsTheCaptureGoing) {
  startWith(kMono, 64, 32);
  fc2ControlFailCall("Disconnect", PGRERROR_FAILED, 0, 1);
  P(libCloseCam)(env(), obj());
  // The flag follows the outcome of Disconnect. The camera is still connected and streaming, so
  // clearing the flag here would turn frames that can be had into lost ones.
  EXPECT_TRUE(pendrago.capturing);
  EXPECT_EQ(acquire(jvm.newByteArray(64 * 32)), 0);
}

TEST_F(PendragoCamera, StartAndStopReportTheLibrarysRefusal) {
  open(kMono);
  EXPECT_EQ(P(libStopAcquisition)(env(), obj()), 3);
  ASSERT_EQ(P(libStartAcquisition)(env(), obj()), 0);
  // The flag moves with calls that succeed. Were it cleared by this refused second start, later
  // requests would be turned away although the first capture still runs; the failed stop below is
  // held to the same rule.
  EXPECT_EQ(P(libStartAcquisition)(env(), obj()), 3) << "already started";
  EXPECT_STREQ(pendrago.lastError.GetDescription(), "Capture already started.");
  EXPECT_TRUE(pendrago.capturing) << "a refused start leaves the capture that runs";
  fc2ControlFailCall("StopCapture", PGRERROR_FAILED, 0, 1);
  EXPECT_EQ(P(libStopAcquisition)(env(), obj()), 3);
  EXPECT_TRUE(pendrago.capturing) << "a failed stop keeps it";
  EXPECT_EQ(P(libStopAcquisition)(env(), obj()), 0);
  EXPECT_FALSE(pendrago.capturing);
}

// Software trigger.

TEST_F(PendragoCamera, TriggerModeOnSelectsTheBulbSoftwareTriggerAndOffClearsOnlyTheFlag) {
  open(kMono);
  EXPECT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_TRUE), 0);
  EXPECT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_FALSE), 0);
  // The two lines differ in onOff alone. Switching off writes the whole mode back with source 7
  // and mode 1 still in it, instead of restoring what the camera had before.
  EXPECT_EQ(sdkJournal(),
            (Strings{"SetTriggerMode camera=0 onOff=1 polarity=0 source=7 mode=1 parameter=0 broadcast=0",
                     "SetTriggerMode camera=0 onOff=0 polarity=0 source=7 mode=1 parameter=0 broadcast=0"}));
  EXPECT_TRUE(jvm.logs().empty());
}

TEST_F(PendragoCamera, AFrameInTriggerModeFiresTwiceTheDelayApartThenFetches) {
  startWith(kMono, 64, 32);
  ASSERT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_TRUE), 0);
  // A long first delay, so that the second firing without one stays far below it on a loaded
  // machine.
  for (jint delay : {2000, 0}) {
    P(libSetTriggerDelay)(env(), obj(), delay);
    forget();
    ASSERT_EQ(acquire(jvm.newByteArray(64 * 32)), 0) << delay;
    const Strings fire = {"WriteRegister camera=0 address=0x62C value=0x80000000 broadcast=0"};
    EXPECT_EQ(sdkJournal(), (Strings{"IsConnected camera=0", fire[0], fire[0], "RetrieveBuffer camera=0"}));
    // The positions count from the forget() above: entry 0 is the connection check, 1 the opening
    // trigger and 2 the closing one. A further call placed before the triggers would shift them
    // and this measurement with them.
    const double apartMs = (fc2ControlJournalTimeUs(2) - fc2ControlJournalTimeUs(1)) / 1000.0;
    if (delay > 0) {
      // One millisecond is allowed for rounding between the clock that waits and the one that
      // stamps the journal.
      EXPECT_GE(apartMs, delay - 1.0);
    } else {
      EXPECT_LT(apartMs, 1000.0) << "well short of the 2000 ms before";
    }
  }
  EXPECT_EQ(lost(), 0);
}

TEST_F(PendragoCamera, AnOpenWithTheTriggerOffLeavesTheCamerasOwnTriggerSettings) {
  // Going on and off again leaves source 7 and mode 1 in the plug-in's record with the trigger
  // off. If the next opening wrote that record out, the second camera would lose its own source
  // and mode.
  open(kMono);
  ASSERT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_TRUE), 0);
  ASSERT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_FALSE), 0);
  // Start values that a successful query replaces; an output left unwritten would stand out as -1
  // or 99.
  int32_t onOff = -1;
  uint32_t source = 99;
  uint32_t mode = 99;
  ASSERT_EQ(fc2ControlGetTriggerMode(kColour, &onOff, &source, &mode), 1);
  open(kColour);
  int32_t onOffAfter = -1;
  uint32_t sourceAfter = 99;
  uint32_t modeAfter = 99;
  ASSERT_EQ(fc2ControlGetTriggerMode(kColour, &onOffAfter, &sourceAfter, &modeAfter), 1);
  EXPECT_EQ(onOffAfter, 0);
  EXPECT_EQ(sourceAfter, source) << "not the source of the camera before";
  EXPECT_EQ(modeAfter, mode);
}

// The host switches the trigger off on a camera that runs free after one it triggered: the
// switch-off writes that camera's own source and mode, not the software trigger of the one before.
TEST_F(PendragoCamera, ASwitchOffOnTheNextCameraKeepsItsOwnTriggerSettings) {
  open(kMono);
  ASSERT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_TRUE), 0);
  ASSERT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_FALSE), 0);
  int32_t onOff = -1;
  uint32_t source = 99;
  uint32_t mode = 99;
  ASSERT_EQ(fc2ControlGetTriggerMode(kColour, &onOff, &source, &mode), 1);
  // Guards the test itself: if this camera already used source 7, the comparison below would hold
  // even when the settings of the camera before were written to it.
  ASSERT_NE(source, 7u) << "the camera's own source differs from the software one";
  open(kColour);
  EXPECT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_FALSE), 0);
  int32_t onOffAfter = -1;
  uint32_t sourceAfter = 99;
  uint32_t modeAfter = 99;
  ASSERT_EQ(fc2ControlGetTriggerMode(kColour, &onOffAfter, &sourceAfter, &modeAfter), 1);
  EXPECT_EQ(onOffAfter, 0);
  EXPECT_EQ(sourceAfter, source) << "not the source of the camera before";
  EXPECT_EQ(modeAfter, mode);
  EXPECT_FALSE(pendrago.triggerEnabled);
}

// A camera opened in trigger mode after the trigger query read another camera's polarity keeps its
// own, on and off.
TEST_F(PendragoCamera, ACameraOpenedInTriggerModeKeepsItsOwnPolarity) {
  {
    // Someone else sets camera 0's trigger polarity.
    BusManager bus;
    PGRGuid guid;
    Camera other;
    TriggerMode rising;
    rising.polarity = 1;
    ASSERT_EQ(bus.GetCameraFromIndex(kMono, &guid), PGRERROR_OK);
    ASSERT_EQ(other.Connect(&guid), PGRERROR_OK);
    ASSERT_EQ(other.SetTriggerMode(&rising), PGRERROR_OK);
  }
  open(kMono);
  // The query reads camera 0's trigger mode and so meets its polarity of 1. It is called first
  // because that is the value which must not travel to camera 1.
  ASSERT_EQ(P(libSupportsTrigger)(env(), obj()), JNI_TRUE);
  ASSERT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_TRUE), 0);
  forget();
  // The trigger flag is still on here, so the opening itself writes the trigger mode to camera 1,
  // with that camera's polarity of 0. libInitCam is called directly because open() would forget
  // this journal line.
  ASSERT_EQ(P(libInitCam)(env(), obj(), kColour), 0);
  ASSERT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_FALSE), 0);
  ASSERT_EQ(P(libInitCam)(env(), obj(), kMono), 0);  // left triggered: switched off at open
  ASSERT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_TRUE), 0);
  EXPECT_EQ(sdkCalls("SetTriggerMode"),
            (Strings{"SetTriggerMode camera=1 onOff=1 polarity=0 source=7 mode=1 parameter=0 broadcast=0",
                     "SetTriggerMode camera=1 onOff=0 polarity=0 source=7 mode=1 parameter=0 broadcast=0",
                     "SetTriggerMode camera=0 onOff=0 polarity=1 source=7 mode=1 parameter=0 broadcast=0",
                     "SetTriggerMode camera=0 onOff=1 polarity=1 source=7 mode=1 parameter=0 broadcast=0"}));
}

TEST_F(PendragoCamera, ANegativeTriggerDelayFiresWithoutWaiting) {
  startWith(kMono, 64, 32);
  ASSERT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_TRUE), 0);
  // A delay below zero has to count as none. Waiting for its magnitude would take 5000 ms, and a
  // conversion to an unsigned number would take far longer; both would break the bound of 1000 ms.
  P(libSetTriggerDelay)(env(), obj(), -5000);
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(acquire(jvm.newByteArray(64 * 32)), 0);
  const double waited = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  EXPECT_LT(waited, 1000.0);
}

TEST_F(PendragoCamera, AFailedTriggerWriteIsLoggedAndTheFrameStillFetched) {
  // Without an exposure no image comes, and the fetch lasts until the grab time-out. 100 ms keeps
  // that wait short.
  fc2ControlSetGrabTimeoutMs(100);
  startWith(kMono, 64, 32);
  ASSERT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_TRUE), 0);
  P(libSetTriggerDelay)(env(), obj(), 0);
  fc2ControlFailCall("WriteRegister", PGRERROR_REGISTER_FAILED, 0, 1);
  forget();
  // The opening trigger did not arrive: no exposure runs and the fetch times out.
  EXPECT_EQ(acquire(jvm.newByteArray(64 * 32)), 3);
  EXPECT_EQ(hostLog(jvm), Strings{"Firing software trigger failed !"});
  // The refused trigger write does not cut the request short: the fetch is made all the same, and
  // the result 3 comes from its time-out.
  EXPECT_EQ(sdkCalls("RetrieveBuffer").size(), 1u);
  EXPECT_EQ(acquire(jvm.newByteArray(64 * 32)), 0) << "the next request triggers afresh";
}

// One trigger write refused: each later frame is still exposed from its own request's opening
// trigger to its closing one, the trigger delay long.
struct RefusedTrigger {
  const char* what;
  int32_t skip;  // trigger writes that work before the refused one
  jint first;    // the request with the refused write
};

class PendragoRefusedTrigger : public PendragoCamera, public testing::WithParamInterface<RefusedTrigger> {};

TEST_P(PendragoRefusedTrigger, LeavesLaterExposuresTheLengthOfTheDelay) {
  constexpr jint kDelayMs = 200;
  fc2ControlSetGrabTimeoutMs(100);
  startWith(kMono, 64, 32);
  ASSERT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_TRUE), 0);
  P(libSetTriggerDelay)(env(), obj(), kDelayMs);
  // The skip selects which half of the pair is refused. 0 hits the opening trigger, so no exposure
  // begins and the request returns 3. 1 lets the opening through and hits the closing one, which
  // is sent again, so the request still returns 0.
  fc2ControlFailCall("WriteRegister", PGRERROR_REGISTER_FAILED, GetParam().skip, 1);
  EXPECT_EQ(acquire(jvm.newByteArray(64 * 32)), GetParam().first);
  EXPECT_EQ(hostLog(jvm), Strings{"Firing software trigger failed !"});
  if (GetParam().first == 0) {
    EXPECT_GE(fc2ControlLastExposureMs(kMono), kDelayMs - 1.0);
  }
  // In bulb mode the triggers work in pairs. If the refused write left an exposure open, the next
  // request's first trigger would close it and its second would open another, so exposures would
  // span the time between requests. Two more requests show that the pairing holds.
  for (int request = 1; request <= 2; ++request) {
    ASSERT_EQ(acquire(jvm.newByteArray(64 * 32)), 0) << request;
    const double exposure = fc2ControlLastExposureMs(kMono);
    EXPECT_GE(exposure, kDelayMs - 1.0) << request;
    // With the delay of 200 ms the accepted range is 199 to 600 ms: at least the delay, less a
    // millisecond of rounding, with room above it for a slow machine.
    EXPECT_LT(exposure, 3.0 * kDelayMs) << request;
  }
  EXPECT_EQ(lost(), GetParam().first == 0 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Writes, PendragoRefusedTrigger,
                         testing::Values(RefusedTrigger{"OpeningWriteLeavesNoExposureToClose", 0, 3},
                                         RefusedTrigger{"ClosingWriteIsSentAgain", 1, 0}),
                         [](const testing::TestParamInfo<RefusedTrigger>& info) { return info.param.what; });

TEST_F(PendragoCamera, ARefusedTriggerModeIsLoggedAndFrameRequestsFollowTheCamera) {
  startWith(kMono, 64, 32);
  fc2ControlFailCall("SetTriggerMode", PGRERROR_TRIGGER_FAILED, 0, 1);
  // The plug-in's trigger flag must not rise on a refused write. With it set, the next request
  // would fire through register 0x62C at a camera that is still running free.
  EXPECT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_TRUE), 3);
  EXPECT_EQ(hostLog(jvm), Strings{"Setting trigger mode failed !"});
  EXPECT_EQ(text(P(libGetErrorCause)(env(), obj())), "injected failure of SetTriggerMode");
  EXPECT_EQ(acquire(jvm.newByteArray(64 * 32)), 0) << "the camera runs free";
  EXPECT_TRUE(sdkCalls("WriteRegister camera=0 address=0x62C").empty()) << "and gets no trigger";
  EXPECT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_TRUE), 0);
  EXPECT_EQ(sdkCalls("SetTriggerMode").back(),
            "SetTriggerMode camera=0 onOff=1 polarity=0 source=7 mode=1 parameter=0 broadcast=0")
      << "the refused mode left the record as it was";
}

// The three numbers are what the camera states about its trigger, not the mode it is in: whether
// there is one, whether it can be switched on and off, and whether software can be its source.
struct TriggerCase {
  const char* what;
  const char* failing;  // injected failure, or ""
  int32_t present, onOff, software;
  jboolean supported;
  const char* log;  // or ""
};

class PendragoSupportsTrigger : public PendragoCamera, public testing::WithParamInterface<TriggerCase> {};

TEST_P(PendragoSupportsTrigger, AnswersFromTheTriggerModeAndItsInformation) {
  open(kMono);
  const TriggerCase& c = GetParam();
  fc2ControlSetTriggerInfo(kMono, c.present, c.onOff, c.software);
  // Both texts are tested by their first character, so a case without a failure or a log line has
  // to give an empty string; a null pointer would be dereferenced.
  if (*c.failing) fc2ControlFailCall(c.failing, PGRERROR_FAILED, 0, 1);
  EXPECT_EQ(P(libSupportsTrigger)(env(), obj()), c.supported);
  EXPECT_EQ(hostLog(jvm), *c.log ? Strings{c.log} : Strings{});
}

// Every unsupported case spoils one answer and leaves the others good, so the log line it expects
// identifies the check that refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, PendragoSupportsTrigger,
    testing::Values(TriggerCase{"Supported", "", 1, 1, 1, JNI_TRUE, ""},
                    TriggerCase{"ModeUnreadable", "GetTriggerMode", 1, 1, 1, JNI_FALSE,
                                "Could not resolve trigger mode !"},
                    TriggerCase{"InfoUnreadable", "GetTriggerModeInfo", 1, 1, 1, JNI_FALSE,
                                "Could not resolve trigger mode info !"},
                    TriggerCase{"NotPresent", "", 0, 1, 1, JNI_FALSE, "Trigger option not supported !"},
                    TriggerCase{"NotSwitchable", "", 1, 0, 1, JNI_FALSE, "Trigger on/off not supported !"},
                    TriggerCase{"NoSoftwareSource", "", 1, 1, 0, JNI_FALSE,
                                "Software trigger not supported !"}),
    [](const testing::TestParamInfo<TriggerCase>& info) { return info.param.what; });

// Properties.

TEST_F(PendragoCamera, Id11ReadsTheBlueValueOfWhiteBalanceAndOtherIdsItsRed) {
  open(kColour);
  EXPECT_EQ(P(libGetValue)(env(), obj(), 11), 810);
  for (jint id : {5, 12, 13, 20}) EXPECT_EQ(P(libGetValue)(env(), obj(), id), 550) << id;
  // One read for id 11 and four from the loop make five, all of type 3, which is white balance:
  // ids 12, 13 and 20 end at the same property as 5.
  EXPECT_EQ(sdkCalls("GetProperty camera=1 type=3").size(), 5u);
  ASSERT_EQ(P(libSetValue)(env(), obj(), 11, 700), 0);
  // The two values share one property record. Each write has to read the record, replace its own
  // half and send both back; otherwise setting red to 500 would undo the 700 just written to blue.
  ASSERT_EQ(P(libSetValue)(env(), obj(), 5, 500), 0);
  uint32_t red = 0;
  uint32_t blue = 0;
  ASSERT_EQ(fc2ControlGetProperty(kColour, WHITE_BALANCE, &red, &blue, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(red, 500u);
  EXPECT_EQ(blue, 700u);
}

TEST_F(PendragoCamera, SetValueWritesTheRawValueAndSetAbsValueTheAbsoluteOne) {
  open(kMono);
  ASSERT_EQ(P(libSetValue)(env(), obj(), 0, 200), 0);
  ASSERT_EQ(P(libSetAbsValue)(env(), obj(), 1, 10.5f), 0);
  // Each write sends the whole record, and abs tells the camera which number counts. In the second
  // line valueA=500 is merely what the read before it returned; 10.500 is what gets set.
  EXPECT_EQ(
      sdkCalls("SetProperty"),
      (Strings{
          "SetProperty camera=0 type=13 abs=0 onOff=1 auto=0 valueA=200 valueB=0 absValue=0.000 broadcast=0",
          "SetProperty camera=0 type=12 abs=1 onOff=1 auto=0 valueA=500 valueB=0 absValue=10.500 "
          "broadcast=0"}));
  EXPECT_FLOAT_EQ(P(libGetAbsValue)(env(), obj(), 1), 10.5f);
  // The camera derives the raw value from the absolute one: 10.5 over 525 is 0.02 a step, and the
  // 500 in the journal line above stood for 10.0.
  EXPECT_EQ(P(libGetValue)(env(), obj(), 1), 525);
  EXPECT_FLOAT_EQ(P(libGetAbsValue)(env(), obj(), 0), 10.0f) << "200 steps of 0.05 dB";
}

TEST_F(PendragoCamera, PropertyRangesAndCapabilitiesComeFromItsInformation) {
  open(kMono);
  EXPECT_EQ(P(libIsAvailable)(env(), obj(), 0), JNI_TRUE);
  EXPECT_EQ(P(libGetMin)(env(), obj(), 0), 0);
  // Raw and absolute ranges fit together: 480 steps of 0.05 dB give the 24.0 expected as the
  // absolute maximum.
  EXPECT_EQ(P(libGetMax)(env(), obj(), 0), 480);
  EXPECT_FLOAT_EQ(P(libGetAbsMin)(env(), obj(), 0), 0.0f);
  EXPECT_FLOAT_EQ(P(libGetAbsMax)(env(), obj(), 0), 24.0f);
  EXPECT_EQ(P(libIsAbsSupported)(env(), obj(), 1), JNI_TRUE);
  EXPECT_EQ(P(libIsAutoSupported)(env(), obj(), 1), JNI_TRUE);
  EXPECT_EQ(P(libIsOnOffSupported)(env(), obj(), 1), JNI_FALSE);
  EXPECT_EQ(P(libIsAbsSupported)(env(), obj(), 10), JNI_FALSE) << "sharpness has no absolute value";
  EXPECT_EQ(P(libIsEnabled)(env(), obj(), 3), JNI_FALSE) << "the frame rate was switched off at open";
  EXPECT_NEAR(P(libGetAbsValue)(env(), obj(), 8), 26.25f, 0.01f) << "temperature";
}

TEST_F(PendragoCamera, APropertyTheCameraLacksReadsAsNothingAndCannotBeSet) {
  open(kMono);
  EXPECT_EQ(P(libIsAvailable)(env(), obj(), 5), JNI_FALSE);
  EXPECT_EQ(P(libGetValue)(env(), obj(), 5), 0);
  EXPECT_FLOAT_EQ(P(libGetAbsValue)(env(), obj(), 5), 0.0f);
  EXPECT_EQ(P(libIsAutoEnabled)(env(), obj(), 5), JNI_FALSE);
  // The space after the name belongs to the filter: without it, GetPropertyInfo lines would match
  // as well. The getters learn from the property information that the camera lacks this one and
  // then leave out the read.
  EXPECT_TRUE(sdkCalls("GetProperty ").empty());
  EXPECT_EQ(P(libSetValue)(env(), obj(), 5, 100), 3);
  EXPECT_EQ(text(P(libGetErrorDesc)(env(), obj())), "Ok.") << "the write is not recorded";
}

TEST_F(PendragoCamera, ANegativeIdReachesNoCameraCallAndFails) {
  open(kMono);
  EXPECT_EQ(P(libIsAvailable)(env(), obj(), -1), JNI_FALSE);
  EXPECT_EQ(P(libGetValue)(env(), obj(), -1), 0);
  EXPECT_EQ(P(libGetMax)(env(), obj(), -1), 0);
  EXPECT_EQ(P(libIsEnabled)(env(), obj(), -1), JNI_FALSE);
  EXPECT_EQ(P(libSetValue)(env(), obj(), -1, 5), 3);
  EXPECT_EQ(P(libSetAbsValue)(env(), obj(), -3, 1.0f), 3);
  // These two return nothing, so the empty journal is what proves that the negative id stopped
  // them before the SDK.
  P(libSetAuto)(env(), obj(), -1, JNI_TRUE);
  P(libSetEnabled)(env(), obj(), -1, JNI_TRUE);
  EXPECT_TRUE(sdkJournal().empty());
}

TEST_F(PendragoCamera, SetAutoAndSetEnabledWriteOnlyAChange) {
  open(kMono);
  P(libSetAuto)(env(), obj(), 0, JNI_FALSE);     // gain is manual already
  P(libSetEnabled)(env(), obj(), 2, JNI_FALSE);  // gamma is off already
  // The opening switches the frame rate off with a SetProperty of its own, which open() has
  // already forgotten. The empty list thus shows that the two requests for a state already in
  // force were compared with the record and dropped.
  EXPECT_TRUE(sdkCalls("SetProperty").empty());
  P(libSetAuto)(env(), obj(), 0, JNI_TRUE);
  P(libSetEnabled)(env(), obj(), 2, JNI_TRUE);
  EXPECT_EQ(sdkCalls("SetProperty").size(), 2u);
  EXPECT_EQ(P(libIsAutoEnabled)(env(), obj(), 0), JNI_TRUE);
  EXPECT_EQ(P(libIsEnabled)(env(), obj(), 2), JNI_TRUE);
}

// A property write that the camera never sees: its record could not be read (a write of the
// defaults would clear its other value and switch it off and out of auto), or the host's value is
// no raw value.
struct UnwrittenProperty {
  const char* what;
  int32_t camera;
  const char* failing;  // injected failure, or ""
  // A plain function pointer, so the lambdas of the cases cannot capture; the environment and
  // object come in as arguments, and the rest is written into each lambda.
  jint (*write)(JNIEnv* env, jobject obj);
  jint result;
  PropertyType type;
  // Runs before the camera is opened, for a case that needs the property to have another range or
  // value first.
  void (*arrange)() = nullptr;
};

class PendragoUnwrittenProperty : public PendragoCamera,
                                  public testing::WithParamInterface<UnwrittenProperty> {};

TEST_P(PendragoUnwrittenProperty, LeavesTheCamerasPropertyAsItWas) {
  const UnwrittenProperty& c = GetParam();
  struct Record {
    uint32_t a = 0, b = 0;
    float abs = 0.0f;
    int32_t onOff = 0, automatic = 0;
  } before, after;
  if (c.arrange != nullptr) c.arrange();
  // In the frame rate case the opening is itself the write under test, so the camera must not be
  // opened beforehand.
  if (c.type != FRAME_RATE) open(c.camera);
  ASSERT_EQ(fc2ControlGetProperty(c.camera, c.type, &before.a, &before.b, &before.abs, &before.onOff,
                                  &before.automatic),
            1);
  forget();
  // Injected after the opening and after the state was noted, so that the single failure strikes
  // the read belonging to the write and is not used up earlier.
  if (*c.failing) fc2ControlFailCall(c.failing, PGRERROR_FAILED, 0, 1);
  EXPECT_EQ(c.write(env(), obj()), c.result);
  EXPECT_TRUE(sdkCalls("SetProperty camera=" + std::to_string(c.camera) +
                       " type=" + std::to_string(static_cast<int>(c.type)))
                  .empty())
      << "no write reaches the camera";
  ASSERT_EQ(
      fc2ControlGetProperty(c.camera, c.type, &after.a, &after.b, &after.abs, &after.onOff, &after.automatic),
      1);
  EXPECT_EQ(after.a, before.a) << "value A";
  EXPECT_EQ(after.b, before.b) << "value B";
  EXPECT_EQ(after.onOff, before.onOff) << "on/off";
  EXPECT_EQ(after.automatic, before.automatic) << "auto";
}

INSTANTIATE_TEST_SUITE_P(
    Writes, PendragoUnwrittenProperty,
    testing::Values(
        UnwrittenProperty{"BlueBalanceWhoseRecordCannotBeRead", kColour, "GetProperty",
                          [](JNIEnv* env, jobject obj) { return P(libSetValue)(env, obj, 11, 700); }, 3,
                          WHITE_BALANCE},
        UnwrittenProperty{"AbsoluteSaturationWhoseRecordCannotBeRead", kColour, "GetProperty",
                          [](JNIEnv* env, jobject obj) { return P(libSetAbsValue)(env, obj, 7, 100.0f); }, 3,
                          SATURATION},
        UnwrittenProperty{"NegativeGain", kMono, "",
                          [](JNIEnv* env, jobject obj) { return P(libSetValue)(env, obj, 0, -1); }, 3, GAIN},
        UnwrittenProperty{"NegativeBlueBalance", kColour, "",
                          [](JNIEnv* env, jobject obj) { return P(libSetValue)(env, obj, 11, -2); }, 3,
                          WHITE_BALANCE},
        UnwrittenProperty{"FrameRateAtAnOpenThatCannotReadIt", kMono, "GetProperty",
                          [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kMono); }, 0,
                          FRAME_RATE,
                          [] {
                            // A range that takes the defaults' value 0, so that a write of them shows.
                            fc2ControlSetProperty(kMono, FRAME_RATE, 1, 1, 1, 1, 0, 480, 1.0f, 60.0f, 300, 0);
                          }}),
    [](const testing::TestParamInfo<UnwrittenProperty>& info) { return info.param.what; });

struct RegisterCase {
  jint id;
  jboolean on;
  // One line when a single register holds the whole feature, or two when 0x1A00 selects it and
  // 0x1A04 then takes the value. The order is part of the check, and the first line is also what
  // is expected when the camera refuses everything.
  Strings writes;
  // For ids 13 and 14 the text names the value sent to 0x1A00, 0x80 or 0x2C; for id 15 it names
  // the register address, 0x820.
  const char* log;
};

class PendragoRegisterFeature : public PendragoCamera, public testing::WithParamInterface<RegisterCase> {};

TEST_P(PendragoRegisterFeature, WritesItsRegistersAndTheFlagFollowsOnlyWhatTheCameraTook) {
  open(kMono);
  const RegisterCase& c = GetParam();
  // The feature is first put into the opposite state. Without that, a refused change could not be
  // told from one that took effect, since the flag might already hold the wanted value.
  const jboolean before = c.on ? JNI_FALSE : JNI_TRUE;
  P(libSetEnabled)(env(), obj(), c.id, before);
  ASSERT_EQ(P(libIsEnabled)(env(), obj(), c.id), before);
  forget();

  fc2ControlFailCall("WriteRegister", PGRERROR_REGISTER_FAILED, 0, -1);
  P(libSetEnabled)(env(), obj(), c.id, c.on);
  EXPECT_EQ(sdkCalls("WriteRegister"), Strings{c.writes.front()})
      << "no value goes to a feature that was not selected";
  EXPECT_EQ(hostLog(jvm), Strings{c.log});
  EXPECT_EQ(P(libIsEnabled)(env(), obj(), c.id), before) << "refused: the state in force stays";
  EXPECT_EQ(text(P(libGetErrorDesc)(env(), obj())), "Ok.") << "register writes are not recorded";

  // A feature with two registers can fail halfway, with the selection taken and the value refused.
  // The flag may move no earlier than after the second write, or it would report a state that the
  // camera did not accept.
  if (c.writes.size() == 2) {
    fc2ControlFailCall("WriteRegister", PGRERROR_REGISTER_FAILED, 1, 1);  // the selection works
    P(libSetEnabled)(env(), obj(), c.id, c.on);
    EXPECT_EQ(P(libIsEnabled)(env(), obj(), c.id), before) << "selected, but the value was refused";
  }

  fc2ControlClearFailures();
  forget();
  P(libSetEnabled)(env(), obj(), c.id, c.on);
  EXPECT_EQ(sdkCalls("WriteRegister"), c.writes);
  forget();
  EXPECT_EQ(P(libIsEnabled)(env(), obj(), c.id), c.on);
  EXPECT_TRUE(sdkJournal().empty()) << "the flag is answered without the camera";
}

const std::string kW = "WriteRegister camera=0 ";

INSTANTIATE_TEST_SUITE_P(
    Features, PendragoRegisterFeature,
    testing::Values(
        RegisterCase{
            13,
            JNI_TRUE,
            {kW + "address=0x1A00 value=0x80 broadcast=0", kW + "address=0x1A04 value=0xF8 broadcast=0"},
            "writing register 0x80"},
        RegisterCase{
            13,
            JNI_FALSE,
            {kW + "address=0x1A00 value=0x80 broadcast=0", kW + "address=0x1A04 value=0xF4 broadcast=0"},
            "writing register 0x80"},
        RegisterCase{
            14,
            JNI_TRUE,
            {kW + "address=0x1A00 value=0x2C broadcast=0", kW + "address=0x1A04 value=0x0 broadcast=0"},
            "writing register 0x2C"},
        RegisterCase{
            14,
            JNI_FALSE,
            {kW + "address=0x1A00 value=0x2C broadcast=0", kW + "address=0x1A04 value=0x2 broadcast=0"},
            "writing register 0x2C"},
        RegisterCase{
            15, JNI_TRUE, {kW + "address=0x820 value=0x8200007F broadcast=0"}, "writing register 0x820"},
        RegisterCase{
            15, JNI_FALSE, {kW + "address=0x820 value=0xC2000040 broadcast=0"}, "writing register 0x820"}),
    [](const testing::TestParamInfo<RegisterCase>& info) {
      // Gives names such as Id13On and Id13Off. The state has to be part of the name because each
      // id occurs twice and gtest requires unique names.
      return "Id" + std::to_string(info.param.id) + (info.param.on ? "On" : "Off");
    });

TEST_F(PendragoCamera, RegisterFeaturesSwitchedOnReachTheNextCameraOrReadAsOff) {
  open(kMono);
  P(libSetEnabled)(env(), obj(), 13, JNI_TRUE);
  P(libSetEnabled)(env(), obj(), 15, JNI_TRUE);
  forget();
  // libInitCam is called directly to keep the journal of the opening. Id 13 accounts for two of
  // the expected writes and id 15 for one; id 14 was not switched on and so adds none.
  ASSERT_EQ(P(libInitCam)(env(), obj(), kColour), 0);
  const std::string w = "WriteRegister camera=1 ";
  EXPECT_EQ(sdkCalls("WriteRegister"),
            (Strings{w + "address=0x1A00 value=0x80 broadcast=0", w + "address=0x1A04 value=0xF8 broadcast=0",
                     w + "address=0x820 value=0x8200007F broadcast=0"}))
      << "only the features switched on";
  for (const std::string& line : hostLog(jvm)) {
    // rfind with position 0 can match at the start of the line alone, so this asks whether the
    // line begins with the text without searching the rest of it.
    EXPECT_EQ(line.rfind("writing register", 0), std::string::npos) << "the open sends them quietly";
  }
  EXPECT_EQ(P(libIsEnabled)(env(), obj(), 13), JNI_TRUE);
  EXPECT_EQ(P(libIsEnabled)(env(), obj(), 14), JNI_FALSE);
  EXPECT_EQ(P(libIsEnabled)(env(), obj(), 15), JNI_TRUE);

  // The opening still returns 0 when these writes are refused, but the flags drop to off. This
  // differs from a refused change on an open camera, where the state before stays in force because
  // the camera still has it.
  fc2ControlFailCall("WriteRegister", PGRERROR_REGISTER_FAILED, 0, -1);
  ASSERT_EQ(P(libInitCam)(env(), obj(), kMono), 0);
  EXPECT_EQ(P(libIsEnabled)(env(), obj(), 13), JNI_FALSE) << "a camera that refused them has them off";
  EXPECT_EQ(P(libIsEnabled)(env(), obj(), 15), JNI_FALSE);
}

TEST_F(PendragoCamera, ToggleY16EndianessChangesOnlyBitZeroOfRegister1048) {
  open(kMono);
  // The first two cases set and clear the bit beside another one that is in use. The third asks
  // for a bit that is already set and checks that the top bit survives: 0x80000001 stays
  // 0x80000001.
  const struct {
    uint32_t before;
    jboolean on;
    uint32_t after;
  } cases[] = {{0x10, JNI_TRUE, 0x11}, {0x11, JNI_FALSE, 0x10}, {0x80000001u, JNI_TRUE, 0x80000001u}};
  for (const auto& c : cases) {
    fc2ControlSetRegister(kMono, 0x1048, c.before);
    P(libToggleY16Endianess)(env(), obj(), c.on);
    EXPECT_EQ(fc2ControlGetRegister(kMono, 0x1048), c.after) << std::hex << c.before;
  }
  EXPECT_EQ(text(P(libGetErrorDesc)(env(), obj())), "Ok.");
}

TEST_F(PendragoCamera, ToggleY16EndianessWritesNothingWhenTheRegisterCannotBeRead) {
  open(kMono);
  fc2ControlSetRegister(kMono, 0x1048, 0x80000010u);
  // The toggle reads the register, changes bit zero and writes the result back. After a failed
  // read there is no value to start from, and writing 0x1 alone would wipe out 0x80000010.
  fc2ControlFailCall("ReadRegister", PGRERROR_REGISTER_FAILED, 0, 1);
  P(libToggleY16Endianess)(env(), obj(), JNI_TRUE);
  EXPECT_TRUE(sdkCalls("WriteRegister").empty());
  EXPECT_EQ(fc2ControlGetRegister(kMono, 0x1048), 0x80000010u) << "its other bits are kept";
}

// Texts.

TEST_F(PendragoCamera, CameraTextsComeFromTheCameraInformationOfTheOpening) {
  // E2 82 AC is the euro sign in UTF-8 and must arrive whole. C0 announces a second byte that does
  // not follow, so it is the one to be replaced. The texts are set before the opening because that
  // is when the plug-in takes them over.
  fc2ControlSetCameraTexts(kColour, "Vendor \xE2\x82\xAC", "Sony IMX174 (1/1.2\" Colour CMOS)", "1.2.3\xC0");
  ASSERT_EQ(P(libInitCam)(env(), obj(), kColour), 0);
  forget();
  EXPECT_EQ(text(P(libGetCameraVendor)(env(), obj())), "Vendor \xE2\x82\xAC");
  EXPECT_EQ(text(P(libGetCameraModel)(env(), obj())), "Grasshopper3 GS3-U3-23S6C");
  EXPECT_EQ(text(P(libGetCameraFirmwareVersion)(env(), obj())), "1.2.3?") << "a broken byte becomes ?";
  EXPECT_EQ(text(P(libGetCCDInfo)(env(), obj())), "Sony IMX174 (1/1.2\" Colour CMOS)");
  EXPECT_EQ(text(P(libGetCameraUniqueID)(env(), obj())), "17120002");
  P(libShowDialog)(env(), obj());
  EXPECT_TRUE(sdkJournal().empty());
}

TEST_F(PendragoCamera, ASerialNumberBeyondTheSignedRangeIsWrittenAsASignedDecimal) {
  const int32_t camera = fc2ControlAddCamera("Big", INTERFACE_USB3, 640, 480, 0, BUSSPEED_S5000, 4294967295u);
  ASSERT_EQ(P(libInitCam)(env(), obj(), camera), 0);
  // The serial number is an unsigned 32-bit value printed as a signed one: 4294967295 is 2^32 - 1
  // and comes out as -1. Numbers up to 2147483647 read the same either way.
  EXPECT_EQ(text(P(libGetCameraUniqueID)(env(), obj())), "-1");
}

TEST_F(PendragoCamera, LogLinesToAHostWithoutTheDoubleOverloadAreDroppedSafely) {
  jvm.removeLogOverload(fakejni::kLogDouble);
  ASSERT_EQ(P(libInitCam)(env(), obj(), 2), 0);
  EXPECT_EQ(P(libEnableBinning)(env(), obj(), JNI_TRUE), 0);
  // In JNI, looking up a method that the class lacks raises NoSuchMethodError. It has to be
  // cleared before further calls are made and before control returns to the host, where it would
  // otherwise be thrown.
  EXPECT_FALSE(jvm.exceptionPending());
  EXPECT_TRUE(jvm.violations().empty());
  for (const fakejni::LogLine& line : jvm.logs()) EXPECT_NE(line.descriptor, fakejni::kLogDouble);
}

}  // namespace
