// Tests both pylon plug-ins share: what the camera refuses leaves the camera, its grab and its region as they
// were.
//
// Each plug-in's test file includes this once, after it names its record RefusalPlugin: the
// fixture's record of pylon_fixture.h with the sensor size of its first camera (kSensorWidth,
// kSensorHeight), its mono format names for video modes 0 and 2 (kMono8, kDeepMono), the calls
// behind its shutter and gain (kExposureWrite, kGainWrite) and a write of its own set-up at
// opening (kOpenSetUpWrite).
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pylon_control.h"
#include "pylon_fixture.h"

namespace {

// A region as the stand-in reports it.
struct CameraRegion {
  // region() fills these by position, so their order must stay x, y, width, height.
  int64_t x, y, width, height;
  // EXPECT_EQ on two regions needs this. A region whose offset alone has moved counts as
  // different.
  bool operator==(const CameraRegion& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// CameraRegion. Without it a failed comparison would print raw bytes instead of the numbers.
void PrintTo(const CameraRegion& r, std::ostream* out) {
  *out << r.x << ", " << r.y << ", " << r.width << " x " << r.height;
}

// The base SetUp leaves pylon initialised and both journals empty but no camera open, so a test
// opens one itself, through open() or, where the open is what it tests, through initCam.
class Refusals : public PylonFixture<RefusalPlugin> {
 protected:
  // The same index that open() returns for a camera that is not a colour one. No test here asks
  // for a colour camera, so they ignore that return value and use kCam.
  static constexpr int32_t kCam = RefusalPlugin::kFirstCamera;

  jint clip(jint x, jint y, jint width, jint height) {
    return RefusalPlugin::setClip(env(), obj(), x, y, width, height);
  }
  // A null array is allowed here: one case below passes it on purpose to see the request fail.
  jint frameInto(jbyteArray array) {
    return RefusalPlugin::acquireSingleFrame(env(), obj(), 0, array, 0, JNI_FALSE);
  }
  // Tests compare two readings of this count and never expect an absolute value, so frames lost
  // earlier in a test do no harm.
  jint lost() { return RefusalPlugin::getLostFrames(env(), obj()); }

  CameraRegion region() {
    return CameraRegion{pylonControlGetInteger(kCam, "OffsetX"), pylonControlGetInteger(kCam, "OffsetY"),
                        pylonControlGetInteger(kCam, "Width"), pylonControlGetInteger(kCam, "Height")};
  }

  // One frame request into an array of bytes, which the frame must fill: result 0, no frame
  // lost, the array written.
  void expectWholeFrame(jsize bytes) {
    // The fill value 7 marks the array as untouched. The check at the end looks for at least one
    // byte that differs from it.
    jbyteArray array = jvm.newByteArray(static_cast<size_t>(bytes), 7);
    // Read before the request, because a frame that does not fit the array shows up as a rise of
    // this count.
    const jint lostBefore = lost();
    EXPECT_EQ(0, frameInto(array)) << error();
    EXPECT_EQ(lostBefore, lost()) << "the frame does not fill the array";
    // One changed byte is enough to pass here, so this proves only that something was written.
    // That the size matched rests on the result and the lost count above.
    EXPECT_NE(std::vector<jbyte>(static_cast<size_t>(bytes), 7), jvm.bytes(array)) << "no frame arrived";
  }
};

// A refused stop: the call refused once, and the calls it skips before it is refused.
struct RefusedStop {
  // Becomes part of the test's name, where googletest accepts only letters, digits and underscores
  // and wants no duplicates within a suite.
  const char* name;
  const char* call;
  // With 2, the first two calls go through and the third is refused.
  int32_t skip;
};

class AfterARefusedStop : public Refusals, public testing::WithParamInterface<RefusedStop> {};

TEST_P(AfterARefusedStop, TheNextStartSucceedsAndFramesArrive) {
  const RefusedStop& c = GetParam();
  open();
  // A small region fixes the frame size: 320 * 240 pixels at one byte each give the 76800 bytes
  // expected at the end.
  ASSERT_EQ(0, clip(0, 0, 320, 240)) << error();
  start(1);
  // Set only after the start, so that the stop meets the refusal. The final 1 is how many calls
  // are refused, so the next start finds the camera willing again.
  pylonControlFailCall(c.call, 2, "stop refused", c.skip, 1);
  RefusalPlugin::stopAcquisition(env(), obj());
  // The stop's own result is not looked at. The error text is the proof that the refusal was
  // really met.
  EXPECT_EQ("stop refused", error());
  EXPECT_EQ(0, RefusalPlugin::startAcquisition(env(), obj(), 1)) << error();
  // Exactly ten, not at least ten: buffers that the refused stop left registered would push the
  // count above ten, and a start that skipped some would leave it below.
  EXPECT_EQ(10, pylonControlRegisteredBuffers(kCam));
  EXPECT_EQ(10, pylonControlQueuedBuffers(kCam));
  expectWholeFrame(320 * 240);
}

INSTANTIATE_TEST_SUITE_P(Cases, AfterARefusedStop,
                         testing::Values(RefusedStop{"AcquisitionStopRefused", "AcquisitionStop.Execute", 0},
                                         RefusedStop{"CancelGrabRefused", "CancelGrab", 0},
                                         RefusedStop{"ThirdDeregistrationRefused", "DeregisterBuffer", 2}),
                         [](const testing::TestParamInfo<RefusedStop>& info) { return info.param.name; });

TEST_F(Refusals, AStopWhoseAcquisitionStopIsRefusedStillReleasesTheBuffers) {
  open();
  // start() clears the journal on its way out, so the single FinishGrab counted below belongs to
  // the stop.
  start(1);
  pylonControlFailCall("AcquisitionStop.Execute", 2, "stop refused", 0, 1);
  RefusalPlugin::stopAcquisition(env(), obj());
  // The refusal comes from the camera, but the buffers belong to the grabber. They must go back
  // even though the camera did not take the stop.
  EXPECT_EQ(0, pylonControlRegisteredBuffers(kCam));
  EXPECT_EQ(1u, sdkCalls("FinishGrab").size());
}

// A grab left over by a failed start or a refused cancel, which the next start ends; there the
// camera, not acquiring, refuses the AcquisitionStop sent ahead of the end.
enum class LeftOverBy { FailedStart, RefusedCancel };

struct LeftOver {
  const char* name;
  LeftOverBy by;
};

// Both ways in leave something for the next start to clean up, which is why one test body serves
// them.
class AGrabLeftOver : public Refusals, public testing::WithParamInterface<LeftOver> {};

TEST_P(AGrabLeftOver, IsEndedByTheNextStartWhateverItsAcquisitionStopMeets) {
  open();
  ASSERT_EQ(0, clip(0, 0, 320, 240)) << error();
  if (GetParam().by == LeftOverBy::FailedStart) {
    // Four registrations go through and the fifth is refused, so the start fails with part of its
    // ten buffers already registered.
    pylonControlFailCall("RegisterBuffer", 0, "no room", 4, 1);
    ASSERT_EQ(3, RefusalPlugin::startAcquisition(env(), obj(), 1));
  } else {
    start(1);
    // Set after start() and for one call only, so the stop meets it and the next start can cancel
    // the grab.
    pylonControlFailCall("CancelGrab", 0, "cancel refused", 0, 1);
    RefusalPlugin::stopAcquisition(env(), obj());
  }
  // Must come after the branches above. Set any earlier, this refusal would be used up by the stop
  // in the second branch instead of reaching the next start.
  pylonControlFailCall("AcquisitionStop.Execute", 0, "stop refused", 0, 1);
  EXPECT_EQ(0, RefusalPlugin::startAcquisition(env(), obj(), 1)) << error();
  // Buffers of the unfinished grab would show here as a count above ten.
  EXPECT_EQ(10, pylonControlRegisteredBuffers(kCam));
  expectWholeFrame(320 * 240);
}

INSTANTIATE_TEST_SUITE_P(Cases, AGrabLeftOver,
                         testing::Values(LeftOver{"ByAFailedStart", LeftOverBy::FailedStart},
                                         LeftOver{"ByARefusedCancel", LeftOverBy::RefusedCancel}),
                         [](const testing::TestParamInfo<LeftOver>& info) { return info.param.name; });

// What needs the camera stopped, asked for after a stop whose AcquisitionStop the camera refused:
// the result, and the frame size that a start then delivers.
struct ChangeAfterStop {
  const char* name;
  // A plain function pointer, so the lambdas in the rows cannot capture anything and get the
  // environment and the caller as arguments.
  jint (*change)(JNIEnv*, jobject);
  // Width times height at one byte per pixel, and twice that for the deep format. The binning row
  // halves width and height separately before multiplying.
  jsize frameBytes;
};

class AfterARefusedAcquisitionStop : public Refusals, public testing::WithParamInterface<ChangeAfterStop> {};

TEST_P(AfterARefusedAcquisitionStop, AChangeOfSizeOrFormatGoesThroughAndItsFramesArrive) {
  const ChangeAfterStop& c = GetParam();
  open();
  start(1);
  // Refused a single time: the stop uses up the refusal, and the change that follows can stop the
  // camera for good.
  pylonControlFailCall("AcquisitionStop.Execute", 2, "stop refused", 0, 1);
  RefusalPlugin::stopAcquisition(env(), obj());
  EXPECT_EQ(0, c.change(env(), obj())) << error();
  // The stop was refused, so a camera that no longer acquires here shows that the change itself
  // sent the stop again before it wrote anything that needs it.
  EXPECT_EQ(0, pylonControlAcquiring(kCam));
  start(0);
  expectWholeFrame(c.frameBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AfterARefusedAcquisitionStop,
    testing::Values(
        ChangeAfterStop{"Region",
                        [](JNIEnv* e, jobject o) { return RefusalPlugin::setClip(e, o, 0, 0, 320, 240); },
                        320 * 240},
        ChangeAfterStop{"Binning",
                        [](JNIEnv* e, jobject o) { return RefusalPlugin::enableBinning(e, o, JNI_TRUE); },
                        RefusalPlugin::kSensorWidth / 2 * (RefusalPlugin::kSensorHeight / 2)},
        ChangeAfterStop{
            "DeepVideoMode",
            [](JNIEnv* e, jobject o) -> jint {
              // This call has no result, so the format read back from the camera is turned into
              // the 0 or 3 that the other rows answer with.
              RefusalPlugin::setVideoMode(e, o, 2);
              return entryOf(RefusalPlugin::kFirstCamera, "PixelFormat") == RefusalPlugin::kDeepMono ? 0 : 3;
            },
            RefusalPlugin::kSensorWidth* RefusalPlugin::kSensorHeight * 2}),
    [](const testing::TestParamInfo<ChangeAfterStop>& info) { return info.param.name; });

TEST_F(Refusals, AStopWhoseAcquisitionStopIsRefusedIsOwedToTheCameraUntilItTakesIt) {
  open();
  start(1);
  // Two refusals: the first meets the stop, the second the attempt that the first clip makes
  // before it writes the region.
  pylonControlFailCall("AcquisitionStop.Execute", 2, "stop refused", 0, 2);
  RefusalPlugin::stopAcquisition(env(), obj());
  // Refused once more: the camera still acquires and says why it keeps its region.
  EXPECT_EQ(3, clip(0, 0, 320, 240));
  // The text names the write that failed, not the repeated stop that was refused just before it.
  EXPECT_EQ("Node 'Width' is not writable", error());
  // Empties the journal so that the count below covers the next clip alone.
  forget();
  EXPECT_EQ(0, clip(0, 0, 320, 240)) << error();
  // The third attempt is the first to go through, and one is enough.
  EXPECT_THAT(sdkCalls("AcquisitionStop.Execute"), testing::SizeIs(1));
  forget();
  // A further change of size. With the stop already taken, sending another would be a needless
  // call, and the empty list rules it out.
  EXPECT_EQ(0, clip(0, 0, 640, 480)) << error();
  EXPECT_THAT(sdkCalls("AcquisitionStop.Execute"), testing::IsEmpty()) << "taken: owed no more";
}

// A frame request whose buffer the grabber refuses to take back: it answers failure, and the
// buffer goes back at a later request, so that the grab never runs out of buffers.
class ARefusedRequeue : public Refusals, public testing::WithParamInterface<jint> {};

TEST_P(ARefusedRequeue, LosesNoBufferForTheRestOfTheGrab) {
  open();
  ASSERT_EQ(0, clip(0, 0, 320, 240)) << error();
  // The parameter is the start's mode: 0 for single frames, 1 for continuous.
  start(GetParam());
  // A count of -1 keeps refusing until pylonControlClearFailures is called, so the ten requests
  // below all meet it.
  pylonControlFailCall("QueueBuffer", 2, "queue refused", 0, -1);
  jbyteArray array = jvm.newByteArray(320 * 240, 7);
  // Ten requests match the ten buffers of the grab. If a refused buffer were dropped, the grab
  // would have none left after the last of them and the frame further down could not arrive.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(3, frameInto(array)) << "request " << i;
  // Still the refusal after ten requests, and not a timeout, which is what a grab without buffers
  // would run into.
  EXPECT_EQ("queue refused", error());
  pylonControlClearFailures();
  expectWholeFrame(320 * 240);
  // The ten held-back buffers are queued again, including the one that carried the frame just
  // delivered.
  EXPECT_EQ(10, pylonControlQueuedBuffers(kCam));
}

INSTANTIATE_TEST_SUITE_P(Modes, ARefusedRequeue, testing::Values(0, 1),
                         [](const testing::TestParamInfo<jint>& info) {
                           return std::string(info.param == 0 ? "SingleFrame" : "Continuous");
                         });

// A region the camera refuses part-way, with or without an acquisition running.
struct RefusedClip {
  const char* name;
  // Decides whether the start comes before or after the refused clip. Either way a grab is running
  // when the final frame is asked for.
  bool acquiring;
  jint x, y, width, height;
};

class AfterARefusedClip : public Refusals, public testing::WithParamInterface<RefusedClip> {};

TEST_P(AfterARefusedClip, TheRegionInForceStaysAndItsFramesArriveWhole) {
  const RefusedClip& c = GetParam();
  open();
  // Offsets other than zero, so that a region put back with its size but without its position is
  // caught too.
  ASSERT_EQ(0, clip(100, 50, 640, 480)) << error();
  if (c.acquiring) start(1);
  // HeightOutOfRange, for example, asks for 10, 10, 800 x 5000. Only the height is out of range,
  // so values written before it was refused must be taken back to reach 100, 50, 640 x 480 again.
  EXPECT_EQ(3, clip(c.x, c.y, c.width, c.height));
  EXPECT_FALSE(error().empty());
  EXPECT_EQ((CameraRegion{100, 50, 640, 480}), region());
  if (!c.acquiring) start(1);
  // The frame must still have 640 * 480 = 307200 bytes. Buffers sized for the refused region would
  // not match.
  expectWholeFrame(640 * 480);
}

INSTANTIATE_TEST_SUITE_P(Cases, AfterARefusedClip,
                         testing::Values(RefusedClip{"HeightOutOfRange", false, 10, 10, 800, 5000},
                                         RefusedClip{"OffsetBeyondTheSensor", false, 4000, 0, 640, 480},
                                         RefusedClip{"WidthLockedDuringAcquisition", true, 0, 0, 320, 240}),
                         [](const testing::TestParamInfo<RefusedClip>& info) { return info.param.name; });

// An open whose step is refused once.
struct RefusedOpen {
  const char* name;
  const char* call;
};

class AfterARefusedOpen : public Refusals, public testing::WithParamInterface<RefusedOpen> {};

TEST_P(AfterARefusedOpen, NoDeviceIsHeldAndTheNextOpenStartsTheCamera) {
  // Set before the camera is opened, since the open itself is under test. That is also why initCam
  // is called directly: open() expects success.
  pylonControlFailCall(GetParam().call, 2, "open refused", 0, 1);
  EXPECT_EQ(3, RefusalPlugin::initCam(env(), obj()));
  EXPECT_EQ("open refused", error());
  // Two separate things: no device object is left, and the camera is not left open.
  EXPECT_EQ(0, pylonControlDevicesAlive());
  EXPECT_EQ(0, pylonControlDeviceOpen(kCam));
  // No close in between, so a failed open has to clean up after itself for this one to succeed.
  EXPECT_EQ(0, RefusalPlugin::initCam(env(), obj())) << error();
  start(1);
  expectWholeFrame(RefusalPlugin::kSensorWidth * RefusalPlugin::kSensorHeight);
}

INSTANTIATE_TEST_SUITE_P(Cases, AfterARefusedOpen,
                         testing::Values(RefusedOpen{"DeviceOpen", "Open"},
                                         RefusedOpen{"GrabberAttach", "StreamGrabber.Attach"},
                                         RefusedOpen{"GrabberOpen", "StreamGrabber.Open"},
                                         RefusedOpen{"OwnSetUp", RefusalPlugin::kOpenSetUpWrite},
                                         RefusedOpen{"TriggerSetUp", "TriggerMode.SetValue"}),
                         [](const testing::TestParamInfo<RefusedOpen>& info) { return info.param.name; });

// A close during acquisition whose step is refused once.
struct RefusedClose {
  const char* name;
  const char* call;
};

class AfterARefusedClose : public Refusals, public testing::WithParamInterface<RefusedClose> {};

TEST_P(AfterARefusedClose, TheDeviceIsLetGoOfAndTheNextOpenStartsTheCamera) {
  open();
  // The camera is still acquiring when it is closed, so the close has to end the grab itself, and
  // the CancelGrab row refuses a step of that.
  start(1);
  pylonControlFailCall(GetParam().call, 2, "close refused", 0, 1);
  RefusalPlugin::closeCam(env(), obj());
  EXPECT_EQ("close refused", error());
  // Letting go of the device must not depend on the refused step: a device still held would block
  // the next open.
  EXPECT_EQ(0, pylonControlDevicesAlive());
  ASSERT_EQ(0, RefusalPlugin::checkLink(env(), obj()));  // Halvesk's close ends pylon's initialisation
  EXPECT_EQ(0, RefusalPlugin::initCam(env(), obj())) << error();
  start(1);
  expectWholeFrame(RefusalPlugin::kSensorWidth * RefusalPlugin::kSensorHeight);
}

INSTANTIATE_TEST_SUITE_P(Cases, AfterARefusedClose,
                         testing::Values(RefusedClose{"CancelGrab", "CancelGrab"},
                                         RefusedClose{"GrabberClose", "StreamGrabber.Close"},
                                         RefusedClose{"DeviceClose", "Close"}),
                         [](const testing::TestParamInfo<RefusedClose>& info) { return info.param.name; });

// A start in long-exposure mode that the camera refuses at one step, after the trigger set-up
// has been written for it.
struct RefusedLongExposureStart {
  const char* name;
  const char* call;
};

class AfterARefusedLongExposureStart : public Refusals,
                                       public testing::WithParamInterface<RefusedLongExposureStart> {};

TEST_P(AfterARefusedLongExposureStart, TheTriggerStaysAsBeforeAndTheExposureAnswersOnceLongExposureIsOff) {
  open();
  // Must come before the start, which is where the mode takes effect: the trigger and exposure
  // settings are written there.
  RefusalPlugin::enableLongExposureMode(env(), obj(), JNI_TRUE);
  pylonControlFailCall(GetParam().call, 2, "start refused", 0, 1);
  EXPECT_EQ(3, RefusalPlugin::startAcquisition(env(), obj(), 1));
  EXPECT_EQ("start refused", error());
  // The start had begun to set the camera up for long exposure before it was refused. Both
  // settings must read as they did before, or the next start in normal mode would wait for a
  // trigger.
  EXPECT_EQ("Timed", entryOf(kCam, "ExposureMode"));
  EXPECT_EQ("Off", entryOf(kCam, "TriggerMode[FrameStart]"));
  // The mode outlives the failed start and has to be switched off before the shutter can be set
  // and read in the usual way.
  RefusalPlugin::enableLongExposureMode(env(), obj(), JNI_FALSE);
  // The value is written once and read back through two getters, the raw shutter and the general
  // feature getter with index 1, which must agree.
  EXPECT_EQ(0, RefusalPlugin::setShutterRaw(env(), obj(), 2000)) << error();
  EXPECT_EQ(2000, RefusalPlugin::getShutterRaw(env(), obj())) << error();
  EXPECT_EQ(2000, RefusalPlugin::getValue(env(), obj(), 1)) << error();
  // A normal start, to show that nothing of the refused one stands in the way of frames.
  start(1);
  expectWholeFrame(RefusalPlugin::kSensorWidth * RefusalPlugin::kSensorHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AfterARefusedLongExposureStart,
    testing::Values(RefusedLongExposureStart{"LineSelector", "LineSelector.SetValue"},
                    RefusedLongExposureStart{"AcquisitionMode", "AcquisitionMode.SetValue"},
                    RefusedLongExposureStart{"PayloadSize", "PayloadSize.GetValue"},
                    RefusedLongExposureStart{"BufferLimit", "StreamGrabber.MaxBufferSize.SetValue"},
                    RefusedLongExposureStart{"PrepareGrab", "StreamGrabber.PrepareGrab"},
                    RefusedLongExposureStart{"BufferRegistration", "RegisterBuffer"},
                    RefusedLongExposureStart{"AcquisitionStart", "AcquisitionStart.Execute"}),
    [](const testing::TestParamInfo<RefusedLongExposureStart>& info) { return info.param.name; });

// A second start while the first one's grab serves frames.
struct SecondStart {
  const char* name;
  // Both values go to the start as its mode: 0 for single frames, 1 for continuous.
  jint first;
  jint second;
};

class ASecondStart : public Refusals, public testing::WithParamInterface<SecondStart> {};

TEST_P(ASecondStart, IsRefusedBeforeAnyWriteAndTheFirstKeepsServingFrames) {
  const SecondStart& c = GetParam();
  open();
  ASSERT_EQ(0, clip(0, 0, 320, 240)) << error();
  start(c.first);
  // Called directly, since start() would take the refusal for a test failure and would also clear
  // the journal that is checked next.
  EXPECT_EQ(3, RefusalPlugin::startAcquisition(env(), obj(), c.second));
  EXPECT_EQ("Acquisition is running: stop it first", error());
  // start() emptied the journal, so this covers the refused start alone. It must be turned away
  // before its first SDK call, as any write could disturb the grab in progress.
  EXPECT_THAT(sdkJournal(), testing::IsEmpty());
  for (int i = 0; i < 2; ++i) expectWholeFrame(320 * 240);
  // In single-frame mode the camera is started anew for each request, so two frames make two
  // entries. In continuous mode it was started once, and start() has already cleared that entry,
  // which leaves none.
  EXPECT_EQ(c.first == 0 ? 2u : 0u, sdkCalls("AcquisitionStart.Execute").size()) << "the first start's mode";
  // After a stop the second mode starts.
  RefusalPlugin::stopAcquisition(env(), obj());
  start(c.second);
  expectWholeFrame(320 * 240);
}

INSTANTIATE_TEST_SUITE_P(Cases, ASecondStart,
                         testing::Values(SecondStart{"ContinuousDuringSingleFrames", 0, 1},
                                         SecondStart{"SingleFrameDuringContinuous", 1, 0},
                                         SecondStart{"SingleFrameDuringSingleFrames", 0, 0}),
                         [](const testing::TestParamInfo<SecondStart>& info) { return info.param.name; });

// A frame request with no grab serving frames, and how the camera got there.
enum class NoGrabAfter { Opening, SingleFrameStop, ContinuousStop, FailedStart };

struct NoGrab {
  const char* name;
  NoGrabAfter after;
};

class AFrameRequestWithoutAGrab : public Refusals, public testing::WithParamInterface<NoGrab> {};

TEST_P(AFrameRequestWithoutAGrab, FailsAtOnceWithNoSdkCallAndLeavesTheRegionFree) {
  const NoGrabAfter after = GetParam().after;
  open();
  if (after == NoGrabAfter::SingleFrameStop || after == NoGrabAfter::ContinuousStop) {
    // Both stop cases go through a real start and stop, so the request meets a plug-in that has
    // served a grab before.
    start(after == NoGrabAfter::SingleFrameStop ? 0 : 1);
    RefusalPlugin::stopAcquisition(env(), obj());
  }
  if (after == NoGrabAfter::FailedStart) {
    // The fifth of the ten registrations is refused, so this start gives up half-way. The failure
    // is cleared afterwards so that it cannot reach the request.
    pylonControlFailCall("RegisterBuffer", 0, "no room", 4, 1);
    ASSERT_EQ(3, RefusalPlugin::startAcquisition(env(), obj(), 0));
    pylonControlClearFailures();
  }
  // Drops the traces of the preparation above. The empty journals below then speak for the request
  // alone.
  forget();
  pylonControlSuspendFrames(1);  // so that a request that does wait comes back at once
  jbyteArray array = jvm.newByteArray(64, 7);
  // Sits between the clearing and the checks, so reading the count must itself leave no entry in
  // either journal.
  const jint lostBefore = lost();
  EXPECT_EQ(3, frameInto(array));
  EXPECT_THAT(sdkJournal(), testing::IsEmpty());
  EXPECT_THAT(jvm.journal(), testing::IsEmpty()) << "no pin, no log line";
  EXPECT_EQ("Acquisition is not running", error());
  // The 64 bytes still hold the fill value, so the failed request has not written to the array.
  EXPECT_EQ(std::vector<jbyte>(64, 7), jvm.bytes(array));
  // A request that no grab could serve is not a lost frame, and the count must not rise.
  EXPECT_EQ(lostBefore, lost());
  EXPECT_EQ(0, pylonControlAcquiring(kCam));
  pylonControlSuspendFrames(0);
  // A grab believed to be running would make this clip fail with 3.
  EXPECT_EQ(0, clip(0, 0, 320, 240)) << error();
}

INSTANTIATE_TEST_SUITE_P(Cases, AFrameRequestWithoutAGrab,
                         testing::Values(NoGrab{"BeforeAnyStart", NoGrabAfter::Opening},
                                         NoGrab{"AfterASingleFrameStop", NoGrabAfter::SingleFrameStop},
                                         NoGrab{"AfterAContinuousStop", NoGrabAfter::ContinuousStop},
                                         NoGrab{"AfterAFailedStart", NoGrabAfter::FailedStart}),
                         [](const testing::TestParamInfo<NoGrab>& info) { return info.param.name; });

// A frame request that delivers nothing, and what keeps the frame from the array.
enum class NoFrame { TimeOut, SignalWithoutResult, NotGrabbed, ShortPayload, NoArray };

struct Undelivered {
  const char* name;
  NoFrame cause;
  const char* reason;  // what the error text says afterwards
};

class AFrameRequestThatDeliversNothing : public Refusals, public testing::WithParamInterface<Undelivered> {};

TEST_P(AFrameRequestThatDeliversNothing, NamesItsOwnReasonInTheErrorText) {
  const Undelivered& c = GetParam();
  open();
  ASSERT_EQ(0, clip(0, 0, 320, 240)) << error();
  start(1);
  // The region is locked while frames are being grabbed, so this clip is certain to fail.
  ASSERT_EQ(3, clip(0, 0, 160, 120));  // an earlier failure, whose text must not stand for the frame's
  if (c.cause == NoFrame::TimeOut) pylonControlSuspendFrames(1);
  if (c.cause == NoFrame::SignalWithoutResult) pylonControlSignalWithoutResult(1);
  if (c.cause == NoFrame::NotGrabbed) pylonControlScriptFrame(0, -1);
  // One byte short of the array: a payload of 76799 against 76800. The request must refuse even
  // this smallest gap.
  if (c.cause == NoFrame::ShortPayload) pylonControlScriptFrame(1, 320 * 240 - 1);
  // The other causes get a proper array, so that the missing frame is what makes them fail.
  jbyteArray array = c.cause == NoFrame::NoArray ? nullptr : jvm.newByteArray(320 * 240, 7);
  EXPECT_EQ(3, frameInto(array));
  EXPECT_EQ(c.reason, error());
  // Only the timeout case had suspended the frames. In the others this changes nothing.
  pylonControlSuspendFrames(0);
  // Takes its own reading of the lost count first, so the frame that some of these causes add to
  // it does not disturb the check.
  expectWholeFrame(320 * 240);
  EXPECT_EQ(c.reason, error()) << "a delivered frame leaves the error text alone";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AFrameRequestThatDeliversNothing,
    testing::Values(
        Undelivered{"WaitTimesOut", NoFrame::TimeOut, "No frame within 1500 ms"},
        Undelivered{"WaitSignalsWithoutAResult", NoFrame::SignalWithoutResult, "No grab result to retrieve"},
        Undelivered{"ResultNotGrabbed", NoFrame::NotGrabbed, "Frame not grabbed: counted as lost"},
        Undelivered{"PayloadShorterThanTheArray", NoFrame::ShortPayload,
                    "Payload smaller than the frame array: counted as lost"},
        Undelivered{"NoArrayToPin", NoFrame::NoArray, "invalid memory"}),
    [](const testing::TestParamInfo<Undelivered>& info) { return info.param.name; });

// A change of what the grab buffers were sized for, between two single frames.
struct GeometryChange {
  const char* name;
  jint (*change)(JNIEnv*, jobject);  // the result, 3 where the method has none and refuses
};

class BetweenSingleFrames : public Refusals, public testing::WithParamInterface<GeometryChange> {};

TEST_P(BetweenSingleFrames, AChangeOfSizeOrFormatIsRefusedAndFramesStayWhole) {
  open();
  ASSERT_EQ(0, clip(0, 0, 640, 480)) << error();
  // Puts the camera into its 8-bit mono format, so that a frame has one byte per pixel and the
  // format check below has a known value to compare with.
  RefusalPlugin::setVideoMode(env(), obj(), 0);
  start(0);
  expectWholeFrame(640 * 480);
  // In the DeepVideoMode row the 3 comes from the lambda itself, so for that row only the error
  // text and the pixel format below show the refusal.
  EXPECT_EQ(3, GetParam().change(env(), obj()));
  // The plug-in's own text, the same that a second start gets without any SDK call, and not a
  // message about a node that cannot be written.
  EXPECT_EQ("Acquisition is running: stop it first", error());
  EXPECT_EQ((CameraRegion{0, 0, 640, 480}), region());
  EXPECT_EQ(RefusalPlugin::kMono8, entryOf(kCam, "PixelFormat"));
  EXPECT_EQ(1, pylonControlGetInteger(kCam, "BinningHorizontal"));
  // The second frame has the size of the first, so the buffers still fit what the camera sends.
  expectWholeFrame(640 * 480);
}

INSTANTIATE_TEST_SUITE_P(Cases, BetweenSingleFrames,
                         testing::Values(GeometryChange{"FullRegion",
                                                        [](JNIEnv* e, jobject o) {
                                                          return RefusalPlugin::setClip(
                                                              e, o, 0, 0, RefusalPlugin::kSensorWidth,
                                                              RefusalPlugin::kSensorHeight);
                                                        }},
                                         GeometryChange{"DeepVideoMode",
                                                        [](JNIEnv* e, jobject o) -> jint {
                                                          RefusalPlugin::setVideoMode(e, o, 2);
                                                          return 3;
                                                        }},
                                         GeometryChange{"Binning",
                                                        [](JNIEnv* e, jobject o) {
                                                          return RefusalPlugin::enableBinning(e, o, JNI_TRUE);
                                                        }}),
                         [](const testing::TestParamInfo<GeometryChange>& info) { return info.param.name; });

TEST_F(Refusals, AVideoModeRefusedDuringAcquisitionSaysWhy) {
  open();
  start(1);
  RefusalPlugin::setVideoMode(env(), obj(), 2);
  EXPECT_EQ("Acquisition is running: stop it first", error());
  // The refusal must come before the camera is asked: the format write was never sent.
  EXPECT_THAT(sdkCalls("PixelFormat.SetValue"), testing::IsEmpty());
  RefusalPlugin::stopAcquisition(env(), obj());
  // The same call goes through once the grab has ended, so the earlier refusal was down to the
  // acquisition and not to the mode.
  RefusalPlugin::setVideoMode(env(), obj(), 2);
  EXPECT_EQ(RefusalPlugin::kDeepMono, entryOf(kCam, "PixelFormat"));
}

// Binning switched with its vertical factor refused, from binning off or on.
struct RefusedBinning {
  const char* name;
  jboolean before;
  jboolean asked;
};

class AfterARefusedBinning : public Refusals, public testing::WithParamInterface<RefusedBinning> {};

TEST_P(AfterARefusedBinning, BothFactorsAndTheRegionStayAndItsFramesArriveWhole) {
  const RefusedBinning& c = GetParam();
  open();
  // Brings the camera to its starting state before the failure is set, so that this call cannot
  // use it up.
  ASSERT_EQ(0, RefusalPlugin::enableBinning(env(), obj(), c.before)) << error();
  // What both factors must read after the refusal: 1 when binning was off before, 2 when it was
  // on.
  const int64_t factor = c.before ? 2 : 1;
  const CameraRegion before = region();
  const jint maxWidth = RefusalPlugin::getMaxWidth(env(), obj());
  // Only the vertical factor is refused. A horizontal factor that was already changed must be put
  // back, or the two would differ and the frame would no longer match the region.
  pylonControlFailCall("BinningVertical.SetValue", 2, "binning refused", 0, 1);
  EXPECT_EQ(3, RefusalPlugin::enableBinning(env(), obj(), c.asked));
  EXPECT_EQ("binning refused", error());
  EXPECT_EQ(factor, pylonControlGetInteger(kCam, "BinningHorizontal"));
  EXPECT_EQ(factor, pylonControlGetInteger(kCam, "BinningVertical"));
  // The plug-in's own idea of the largest width must stay as well, not just the camera's settings.
  EXPECT_EQ(maxWidth, RefusalPlugin::getMaxWidth(env(), obj()));
  EXPECT_EQ(before, region());
  start(1);
  // The size comes from the region read before the refusal, so the one line serves both the binned
  // and the full sensor.
  expectWholeFrame(static_cast<jsize>(before.width * before.height));
}

INSTANTIATE_TEST_SUITE_P(Cases, AfterARefusedBinning,
                         testing::Values(RefusedBinning{"SwitchingOn", JNI_FALSE, JNI_TRUE},
                                         RefusedBinning{"SwitchingOff", JNI_TRUE, JNI_FALSE}),
                         [](const testing::TestParamInfo<RefusedBinning>& info) { return info.param.name; });

// A setter that answers with a result code, and the feature write that the camera refuses.
struct RefusedChange {
  const char* name;
  const char* failCall;
  // Runs twice in the test, refused and then accepted, so a row must be able to repeat its call
  // with the same value.
  jint (*change)(JNIEnv*, jobject);
};

class RefusedSetter : public Refusals, public testing::WithParamInterface<RefusedChange> {
 protected:
  void SetUp() override {
    Refusals::SetUp();
    open();
  }
};

TEST_P(RefusedSetter, AnswersFailureWithTheReasonInTheErrorText) {
  pylonControlFailCall(GetParam().failCall, 2, "camera refused the write", 0, 1);
  EXPECT_EQ(3, GetParam().change(env(), obj()));
  // Looks for the camera's reason inside the text instead of comparing the whole, which leaves a
  // setter free to add words of its own.
  EXPECT_NE(std::string::npos, error().find("camera refused the write")) << error();
  // The failure was set for one call, so the repeat meets a willing camera. A setter that
  // remembered the refusal would fail here.
  EXPECT_EQ(0, GetParam().change(env(), obj())) << "the next write goes through";
}

// The setters with a result code that both plug-ins have; a plug-in adds its own rows.
const RefusedChange kSharedSetters[] = {
    {"Shutter", RefusalPlugin::kExposureWrite,
     [](JNIEnv* e, jobject o) { return RefusalPlugin::setShutterRaw(e, o, 2000); }},
    // 10 lies within both families' gain ranges.
    {"Gain", RefusalPlugin::kGainWrite,
     [](JNIEnv* e, jobject o) { return RefusalPlugin::setGainRaw(e, o, 10); }},
    {"LookUpTable", "LUTEnable.SetValue",
     [](JNIEnv* e, jobject o) { return RefusalPlugin::enableLUT(e, o, JNI_TRUE); }},
};

// The prefix sets these rows apart, so a plug-in that instantiates the same suite with rows of its
// own must choose a different one.
INSTANTIATE_TEST_SUITE_P(Shared, RefusedSetter, testing::ValuesIn(kSharedSetters),
                         [](const testing::TestParamInfo<RefusedChange>& info) { return info.param.name; });

}  // namespace
