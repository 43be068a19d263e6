// Tests of Korrindel's native methods through the fake JNIEnv and the pylon stand-in's controls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "korrindel_fixture.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The camera the plug-in opens: the first of the GigE list.
constexpr int32_t kCam = 0;

// ---- Link check ----

struct LinkCase {
  const char* name;
  bool transportLayer;
  bool camera;
  jint result;
  const char* error;  // nullptr: left as it was
};

// Takes the environment, the host object and the error text from the fixture, and one LinkCase per
// run from the parameter.
class LinkCheck : public KorrindelFixture, public testing::WithParamInterface<LinkCase> {};

TEST_P(LinkCheck, ReturnsItsCodeAndSetsTheErrorText) {
  const LinkCase& c = GetParam();
  // An error text from before, which a reachable camera must leave alone.
  pylonControlSetTransportLayer("BaslerGigE", 0);
  // This first check runs without a transport layer only to plant "No transport layer" as the old
  // error text. The reachable case, whose error is nullptr, then proves that a successful check
  // does not overwrite it.
  K(libCheckLink)(env(), obj());
  pylonControlSetTransportLayer("BaslerGigE", c.transportLayer ? 1 : 0);
  if (!c.camera) pylonControlClearCameras();
  const int32_t before = pylonControlInitCount();
  // Drops what the first check logged, so the exact lists below describe the second check alone.
  forget();

  EXPECT_EQ(c.result, K(libCheckLink)(env(), obj()));
  EXPECT_EQ(c.error != nullptr ? c.error : "No transport layer", error());
  EXPECT_THAT(hostLog(jvm),
              ElementsAre("PylonInitialize", "CTlFactory::GetInstance", "CTlFactory::GetInstance"));
  // One initialisation stays in force after every check; the guard's own pair is balanced.
  EXPECT_EQ(before + 1, pylonControlInitCount());
  EXPECT_THAT(sdkCalls("CreateTl"), ElementsAre("CreateTl BaslerGigE"));
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkCheck,
                         testing::Values(LinkCase{"NoTransportLayer", false, true, 2, "No transport layer"},
                                         LinkCase{"NoCamera", true, false, 1, "No cam available"},
                                         LinkCase{"CameraReachable", true, true, 0, nullptr}),
                         [](const testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

TEST_F(KorrindelFixture, LinkCheckCaughtFailureReturns3WithTheDescription) {
  // The layer exists here and the enumeration itself fails. That gives 3 with the SDK's own text,
  // distinct from 2 for a missing layer and 1 for an empty camera list.
  pylonControlFailCall("EnumerateDevices", 0, "enumeration broke", 0, 1);
  EXPECT_EQ(3, K(libCheckLink)(env(), obj()));
  EXPECT_EQ("enumeration broke", error());
}

// ---- Opening and closing ----

TEST_F(KorrindelFixture, InitCamOpensTheFirstCameraLogsEachStepAndPreparesIt) {
  // The log is compared as a whole, so an added, dropped or reordered step in opening shows up
  // here. The writes further down follow its last two entries: limits first, then triggers off and
  // timed exposure.
  EXPECT_EQ(0, K(libInitCam)(env(), obj()));
  EXPECT_THAT(hostLog(jvm), ElementsAre("init cam instance", "open cam", "init grabber", "open grabber",
                                        "remove limits", "prepareAcquisition"));
  EXPECT_THAT(sdkCalls("CreateDevice"), ElementsAre("CreateDevice aGX1280-60gm"));
  EXPECT_THAT(sdkCalls("Open "), ElementsAre("Open Control|Stream|Event"));
  EXPECT_EQ(1, pylonControlDeviceOpen(kCam));
  EXPECT_EQ(1, pylonControlGrabberOpen(kCam));
  // Limits lifted for gain and frame rate, each after selecting it.
  EXPECT_THAT(sdkWrites(), ElementsAre("ParameterSelector.SetValue Gain", "RemoveLimits.SetValue true",
                                       "ParameterSelector.SetValue Framerate", "RemoveLimits.SetValue true",
                                       "TriggerSelector.SetValue AcquisitionStart",
                                       "TriggerMode.SetValue Off", "TriggerSelector.SetValue FrameStart",
                                       "TriggerMode.SetValue Off", "ExposureMode.SetValue Timed"));
  EXPECT_EQ(1023, K(libGetGainMax)(env(), obj()));  // the widened range
  EXPECT_EQ(1280, K(libGetWidth)(env(), obj()));
  EXPECT_EQ(1024, K(libGetMaxHeight)(env(), obj()));
}

TEST_F(KorrindelFixture, RemoveLimitsSkipsAParameterTheCameraDoesNotOffer) {
  // With Gain not available, its selection has to be left out rather than tried. The open still
  // returns 0 and Framerate is still handled.
  pylonControlSetEntryAccess(kCam, "ParameterSelector", "Gain", 1);
  ASSERT_EQ(0, K(libInitCam)(env(), obj()));
  EXPECT_THAT(sdkCalls("ParameterSelector.SetValue"), ElementsAre("ParameterSelector.SetValue Framerate"));
}

// One way for opening to fail. The first two rows take away the layer or the camera and leave
// failCall null; the others keep both and make the named SDK call fail with the text in error.
struct InitFailure {
  const char* name;
  bool transportLayer;
  bool camera;
  const char* failCall;
  const char* error;
};

class InitCamFailure : public KorrindelFixture, public testing::WithParamInterface<InitFailure> {};

TEST_P(InitCamFailure, Returns3WithTheReason) {
  const InitFailure& c = GetParam();
  pylonControlSetTransportLayer("BaslerGigE", c.transportLayer ? 1 : 0);
  if (!c.camera) pylonControlClearCameras();
  // The same string is injected and later expected, so the test proves that the SDK's description
  // reaches the host unchanged.
  if (c.failCall != nullptr) pylonControlFailCall(c.failCall, 2, c.error, 0, 1);
  EXPECT_EQ(3, K(libInitCam)(env(), obj()));
  EXPECT_EQ(c.error, error());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InitCamFailure,
    testing::Values(InitFailure{"NoTransportLayer", false, true, nullptr, "No transport layer"},
                    InitFailure{"NoCamera", true, false, nullptr, "No cam available"},
                    InitFailure{"OpenRefused", true, true, "Open", "device is busy"},
                    InitFailure{"GrabberRefused", true, true, "StreamGrabber.Open", "no stream"}),
    [](const testing::TestParamInfo<InitFailure>& info) { return info.param.name; });

TEST_F(KorrindelFixture, InitCamAfterAFailedOpenWorksOnceTheCameraIsClosed) {
  // The failure is injected for one call only, so the second open meets a working camera. The
  // close in between matters: it clears whatever the failed attempt left behind, even though no
  // camera was ever opened successfully.
  pylonControlFailCall("Open", 2, "device is busy", 0, 1);
  ASSERT_EQ(3, K(libInitCam)(env(), obj()));
  K(libCloseCam)(env(), obj());
  EXPECT_EQ(0, K(libInitCam)(env(), obj())) << error();
}

TEST_F(KorrindelFixture, InitCamWithoutPylonInitialisedFailsWithTheSdkReason) {
  // libInitCam does not initialise pylon itself but relies on an earlier link check having done
  // so. After the reset nothing has, and the SDK's complaint becomes the error text.
  pylonControlReset();  // no link check since
  EXPECT_EQ(3, K(libInitCam)(env(), obj()));
  EXPECT_EQ("pylon is not initialized: call PylonInitialize first", error());
}

TEST_F(KorrindelFixture, CloseCamClosesBothAndLetsTheCameraBeOpenedAgain) {
  open();
  // Closing must not give up the initialisation, because libInitCam needs it: were the count to
  // drop to zero, the reopening at the end would fail as it does without a link check.
  const int32_t inits = pylonControlInitCount();
  K(libCloseCam)(env(), obj());
  EXPECT_EQ(0, pylonControlDeviceOpen(kCam));
  EXPECT_EQ(0, pylonControlGrabberOpen(kCam));
  EXPECT_EQ(0, pylonControlDevicesAlive());
  EXPECT_EQ(inits, pylonControlInitCount());  // pylon stays initialised
  EXPECT_THAT(sdkCalls("StreamGrabber.Close"), ElementsAre("StreamGrabber.Close"));
  EXPECT_EQ(0, K(libInitCam)(env(), obj())) << error();
}

TEST_F(KorrindelFixture, ASecondInitCamWithoutCloseFailsAndLeavesNoSecondDevice) {
  open();
  // The refused second open must neither leak a device object nor disturb the first: one device
  // stays alive and it is still open.
  EXPECT_EQ(3, K(libInitCam)(env(), obj()));
  EXPECT_FALSE(error().empty());
  EXPECT_EQ(1, pylonControlDevicesAlive());
  EXPECT_EQ(1, pylonControlDeviceOpen(kCam));
}

// ---- Acquisition ----

TEST_F(KorrindelFixture, StartAcquisitionRegistersAndQueuesTenBuffersOfOnePayload) {
  open();
  // The region fixes the payload: at one byte per pixel, 640 * 480 = 307200 bytes. MaxBufferSize
  // and each of the ten registrations must carry that figure rather than the full sensor's
  // 1310720.
  ASSERT_EQ(0, K(libSetClip)(env(), obj(), 0, 0, 640, 480));
  forget();
  EXPECT_EQ(0, K(libStartAcquisition)(env(), obj(), 1));
  EXPECT_THAT(hostLog(jvm), ElementsAre("enable AutoPacketSize"));
  EXPECT_EQ("Continuous", entryOf(kCam, "AcquisitionMode"));
  EXPECT_EQ(640 * 480, pylonControlGetInteger(kCam, "MaxBufferSize"));
  EXPECT_EQ(10, pylonControlGetInteger(kCam, "MaxNumBuffer"));
  EXPECT_EQ(1, pylonControlGetBoolean(kCam, "AutoPacketSize"));
  EXPECT_EQ(10, pylonControlRegisteredBuffers(kCam));
  EXPECT_EQ(10, pylonControlQueuedBuffers(kCam));
  EXPECT_EQ(std::vector<std::string>(10, "RegisterBuffer 307200"), sdkCalls("RegisterBuffer"));
  EXPECT_THAT(sdkCalls("AcquisitionStart"), ElementsAre("AcquisitionStart.Execute"));
  EXPECT_EQ(1, pylonControlAcquiring(kCam));
}

TEST_F(KorrindelFixture, SingleFrameModeStartsTheAcquisitionAtEveryFrameRequest) {
  open();
  // Mode 0 selects SingleFrame, where one start yields one frame. Each request therefore has to
  // execute the start itself, and three requests give three starts and three frames.
  start(0);
  EXPECT_EQ("SingleFrame", entryOf(kCam, "AcquisitionMode"));
  const jsize bytes = 1280 * 1024;
  jbyteArray frame = jvm.newByteArray(bytes);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(0, K(libAcquireSingleFrame)(env(), obj(), 0, frame, 0, JNI_FALSE));
  }
  EXPECT_EQ(3u, sdkCalls("AcquisitionStart.Execute").size());
  EXPECT_EQ(3, pylonControlFramesDelivered(kCam));
  // Each request executes the start before it waits.
  const std::vector<std::string> journal = sdkJournal();
  ASSERT_GE(journal.size(), 2u);
  EXPECT_EQ("AcquisitionStart.Execute", journal[0]);
  // Position 0 makes this a prefix test, so the journal may append something to the wait entry. A
  // wait placed before the start would be waiting for a frame that nobody had asked for.
  EXPECT_EQ(0, journal[1].find("WaitObject.Wait 1500")) << journal[1];
}

TEST_F(KorrindelFixture, ContinuousModeStartsOnceAndDeliversChangingFrames) {
  open();
  start(1);
  const jsize bytes = 1280 * 1024;
  jbyteArray frame = jvm.newByteArray(bytes);
  ASSERT_EQ(0, K(libAcquireSingleFrame)(env(), obj(), 0, frame, 0, JNI_FALSE));
  // Taken as a copy, because the second request writes into the same Java array and a reference
  // would compare the new frame with itself.
  const std::vector<jbyte> first = jvm.bytes(frame);
  ASSERT_EQ(0, K(libAcquireSingleFrame)(env(), obj(), 0, frame, 0, JNI_FALSE));
  EXPECT_NE(first, jvm.bytes(frame)) << "the scene drifts and the noise changes";
  EXPECT_NE(std::vector<jbyte>(bytes, 0), first);
  // start() has already cleared its own AcquisitionStart from the journal, so an empty list means
  // that no frame request issued another one.
  EXPECT_THAT(sdkCalls("AcquisitionStart"), IsEmpty());
  // Critically pinned, released with mode 0, and no JNI call in between.
  EXPECT_EQ(2u, jvm.calls("GetPrimitiveArrayCritical").size());
  EXPECT_EQ(2u, jvm.calls("ReleasePrimitiveArrayCritical mode=0").size());
  EXPECT_THAT(jvm.violations(), IsEmpty());
  // Every retrieved buffer is queued again.
  EXPECT_EQ(10, pylonControlQueuedBuffers(kCam));
  EXPECT_EQ(2u, sdkCalls("QueueBuffer").size());
}

TEST_F(KorrindelFixture, AFrameRequestThatTimesOutFailsAndLeavesEverythingAlone) {
  open();
  start(1);
  pylonControlSuspendFrames(1);
  // The array is filled with 7 so that a write into it would show; a zeroed array could not be
  // told from one overwritten with black.
  jbyteArray frame = jvm.newByteArray(64, 7);
  const jint lost = K(libGetLostFrames)(env(), obj());
  EXPECT_EQ(3, K(libAcquireSingleFrame)(env(), obj(), 0, frame, 0, JNI_FALSE)) << "no new frame in the array";
  EXPECT_EQ(std::vector<jbyte>(64, 7), jvm.bytes(frame));
  EXPECT_EQ(lost, K(libGetLostFrames)(env(), obj()));
  // A time-out ends the request right after the wait. Nothing is retrieved or queued, and no frame
  // is counted as lost, since none arrived.
  EXPECT_THAT(sdkJournal(), ElementsAre("WaitObject.Wait 1500"));
  EXPECT_THAT(jvm.journal(), IsEmpty());
}

TEST_F(KorrindelFixture, AWaitThatSignalsWithNothingToRetrieveCountsAndQueuesNothing) {
  open();
  start(1);
  // The wait reports success but the retrieval then comes back empty. The request must treat that
  // like a time-out and not touch a result it does not have, so the lost count and the ten queued
  // buffers stay as they were.
  pylonControlSignalWithoutResult(1);
  jbyteArray frame = jvm.newByteArray(64, 7);
  const jint lost = K(libGetLostFrames)(env(), obj());
  EXPECT_EQ(3, K(libAcquireSingleFrame)(env(), obj(), 0, frame, 0, JNI_FALSE));
  EXPECT_EQ(std::vector<jbyte>(64, 7), jvm.bytes(frame));
  EXPECT_EQ(lost, K(libGetLostFrames)(env(), obj()));
  EXPECT_THAT(sdkJournal(), ElementsAre("WaitObject.Wait 1500", "RetrieveResult"));
  EXPECT_THAT(jvm.journal(), IsEmpty()) << "no pin, no log line";
  EXPECT_EQ(10, pylonControlQueuedBuffers(kCam));
}

TEST_F(KorrindelFixture, TheFrameWaitIsBoundedBy1500Milliseconds) {
  open();
  // A camera that takes 5 s per frame: the request gives up after its time-out.
  pylonControlSetFrameIntervalMs(5000.0);
  start(1);
  jbyteArray frame = jvm.newByteArray(16);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(3, K(libAcquireSingleFrame)(env(), obj(), 0, frame, 0, JNI_FALSE));
  const double waited =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  // The lower bound leaves 100 ms for timer inaccuracy below 1500. The upper one leaves room for a
  // slow machine, yet stays under the 5000 ms a frame takes, so waiting for the frame itself would
  // fail the test.
  EXPECT_GE(waited, 1400.0);
  EXPECT_LT(waited, 3000.0);
  EXPECT_THAT(sdkCalls("RetrieveResult"), IsEmpty());
}

// One scripted frame and its expected outcome. copied decides two checks at once: the return code,
// 0 or 3, and whether the array's fill has changed.
struct FrameCase {
  const char* name;
  // 1 scripts a successfully grabbed frame, 0 one whose grab failed.
  int32_t grabbed;
  // With an array of 2032 bytes, 16 gives the natural payload of 2048, 0 an exact fit and -1 a
  // payload of 2031, which is too short.
  int64_t payloadDelta;  // payload minus array length
  // How many of the next attempts to pin the array fail; 0 lets the copy go ahead.
  int pinFailures;
  int lost;  // lost frames added
  // The complete host log of the request, with a number shown after a bar. It stays empty for a
  // delivered frame and also for a failed grab, which is counted without a line.
  std::vector<std::string> log;
  bool copied;
};

class FrameDelivery : public KorrindelFixture, public testing::WithParamInterface<FrameCase> {};

TEST_P(FrameDelivery, CopiesTheFrameAndReturns0OrCountsItAndFails) {
  const FrameCase& c = GetParam();
  open();
  ASSERT_EQ(0, K(libSetClip)(env(), obj(), 0, 0, 64, 32));
  start(1);
  const jsize length = 64 * 32 - 16;  // the frame's natural payload is 16 bytes more
  // Scripted after start(1), so it applies to the first request made below, which is the only one
  // in this test.
  pylonControlScriptFrame(c.grabbed, length + c.payloadDelta);
  jvm.failPins(c.pinFailures);
  jbyteArray frame = jvm.newByteArray(static_cast<size_t>(length), 5);
  // The expectation adds to the count read here, so the test does not depend on the counter
  // starting at zero.
  const jint lost = K(libGetLostFrames)(env(), obj());

  EXPECT_EQ(c.copied ? 0 : 3, K(libAcquireSingleFrame)(env(), obj(), 0, frame, 0, JNI_FALSE));
  EXPECT_EQ(lost + c.lost, K(libGetLostFrames)(env(), obj()));
  EXPECT_EQ(c.log, hostLog(jvm));
  EXPECT_EQ(c.copied, jvm.bytes(frame) != std::vector<jbyte>(static_cast<size_t>(length), 5));
  EXPECT_THAT(jvm.violations(), IsEmpty());
  // Holds for the case whose pin fails too: a failed pin must not be released, and a successful
  // one must not stay behind.
  EXPECT_EQ(0, jvm.pinsHeld());
  EXPECT_EQ(1u, sdkCalls("QueueBuffer").size()) << "the buffer goes back whatever became of its frame";
}

// The array length as text, "2032", which the short-payload case expects in its second log line.
// It has to follow the length computed in the test body if the region changes.
const std::string kLength = std::to_string(64 * 32 - 16);

// A payload at least as long as the array is accepted and cut to fit. One byte less is refused
// outright, with nothing copied, because the end of the array would otherwise keep stale data.
INSTANTIATE_TEST_SUITE_P(Cases, FrameDelivery,
                         testing::Values(FrameCase{"PayloadAsLongAsTheArray", 1, 0, 0, 0, {}, true},
                                         FrameCase{"LongerPayloadIsCut", 1, 16, 0, 0, {}, true},
                                         FrameCase{"PayloadOneByteShort",
                                                   1,
                                                   -1,
                                                   0,
                                                   1,
                                                   {"invalid payload size|" + std::to_string(64 * 32 - 17),
                                                    "expected payload size|" + kLength},
                                                   false},
                                         FrameCase{"NotGrabbed", 0, 0, 0, 1, {}, false},
                                         FrameCase{"PinFails", 1, 0, 1, 1, {"invalid memory"}, false}),
                         [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

TEST_F(KorrindelFixture, ALongerPayloadFillsTheArrayWithItsFirstBytes) {
  open();
  ASSERT_EQ(0, K(libSetClip)(env(), obj(), 0, 0, 64, 32));
  start(1);
  jbyteArray whole = jvm.newByteArray(64 * 32);
  ASSERT_EQ(0, K(libAcquireSingleFrame)(env(), obj(), 0, whole, 0, JNI_FALSE));
  // The next frame into a short array holds that frame's first bytes: rows of the same scene.
  jbyteArray part = jvm.newByteArray(64 * 8);
  ASSERT_EQ(0, K(libAcquireSingleFrame)(env(), obj(), 0, part, 0, JNI_FALSE));
  const std::vector<jbyte>& small = jvm.bytes(part);
  // The two arrays hold successive frames, so equality cannot be asked for. A byte counts as
  // different when it is more than 40 away, and fewer than 128 of the 512 may be. Bytes are
  // signed, so a grey value crossing from 127 to 128 jumps to -128 and counts as different too.
  int differing = 0;
  for (size_t i = 0; i < small.size(); ++i)
    differing += std::abs(small[i] - jvm.bytes(whole)[i]) > 40 ? 1 : 0;
  EXPECT_LT(differing, static_cast<int>(small.size() / 4));
}

TEST_F(KorrindelFixture, StopAcquisitionReleasesEveryBufferAndASecondStopFindsNone) {
  open();
  start(1);
  // The camera is told to stop before the buffers are taken from the grabber, and FinishGrab comes
  // last, once none is registered.
  K(libStopAcquisition)(env(), obj());
  EXPECT_EQ(0, pylonControlAcquiring(kCam));
  EXPECT_EQ(0, pylonControlRegisteredBuffers(kCam));
  const std::vector<std::string> journal = sdkJournal();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ("AcquisitionStop.Execute", journal.front());
  EXPECT_EQ("FinishGrab", journal.back());
  EXPECT_EQ(10u, sdkCalls("DeregisterBuffer").size());
  // Cancelled buffers come back as results and are discarded: ten of them, then none left.
  EXPECT_EQ(11u, sdkCalls("RetrieveResult").size());
  forget();
  // Errors are kept as text, so comparing it before and after shows whether the second stop
  // recorded a failure. It must find no grab to end and deregister nothing twice.
  const std::string before = error();
  K(libStopAcquisition)(env(), obj());
  EXPECT_THAT(sdkCalls("DeregisterBuffer"), IsEmpty());
  EXPECT_EQ(before, error()) << "a second stop is no failure";
}

TEST_F(KorrindelFixture, AStartWhoseBufferCannotBeAllocatedReturns3WithTheMemoryText) {
  open();
  // A payload of 2^60 bytes cannot be allocated. The start must turn that into its own message and
  // return 3 before any buffer is registered.
  pylonControlSetInteger(kCam, "PayloadSize", int64_t{1} << 60, 0, INT64_MAX, 1);
  EXPECT_EQ(3, K(libStartAcquisition)(env(), obj(), 1));
  EXPECT_EQ("Not enough memory to allocate image buffer", error());
  EXPECT_EQ(0, pylonControlRegisteredBuffers(kCam));
}

TEST_F(KorrindelFixture, BuffersRegisteredBeforeAFailedStartAreReleasedByTheNextStop) {
  open();
  // The 4 lets four registrations succeed and the fifth fail. The failed start does not undo those
  // four; they stay registered until a stop or a close releases them.
  pylonControlFailCall("RegisterBuffer", 0, "no room for buffers", 4, 1);
  EXPECT_EQ(3, K(libStartAcquisition)(env(), obj(), 1));
  EXPECT_EQ("no room for buffers", error());
  EXPECT_EQ(4, pylonControlRegisteredBuffers(kCam));
  K(libStopAcquisition)(env(), obj());
  EXPECT_EQ(0, pylonControlRegisteredBuffers(kCam));
  // And the camera acquires again.
  EXPECT_EQ(0, K(libStartAcquisition)(env(), obj(), 1)) << error();
}

// The grab calls of a close, in order: the grab ended with every buffer deregistered before the
// grabber closes.
std::vector<std::string> closeSequence() {
  // Reduces the journal to the names of the calls that matter for the order, so other entries,
  // such as writes to camera features, do not upset the comparison.
  std::vector<std::string> found;
  for (const std::string& entry : sdkJournal()) {
    for (const char* call :
         {"CancelGrab", "RetrieveResult", "DeregisterBuffer", "FinishGrab", "StreamGrabber.Close", "Close"}) {
      // Accepts the bare name or the name followed by a space. A plain prefix test would also take
      // longer names that merely begin the same way.
      if (entry == call || entry.rfind(std::string(call) + " ", 0) == 0) {
        // Cuts the arguments off at the first space. Without one, find gives npos and substr
        // returns the whole entry.
        found.push_back(entry.substr(0, entry.find(' ')));
        break;
      }
    }
  }
  return found;
}

// Builds the order a close must keep. results is the number of cancelled buffers that come back,
// registered the number to deregister: (10, 10) gives 1 + 11 + 10 + 3 = 25 calls, (0, 4) gives 1 +
// 1 + 4 + 3 = 9.
std::vector<std::string> expectedClose(size_t results, size_t registered) {
  std::vector<std::string> calls{"CancelGrab"};
  calls.insert(calls.end(), results + 1, "RetrieveResult");  // the last one finds none
  calls.insert(calls.end(), registered, "DeregisterBuffer");
  for (const char* call : {"FinishGrab", "StreamGrabber.Close", "Close"}) calls.push_back(call);
  return calls;
}

TEST_F(KorrindelFixture, CloseDuringAcquisitionEndsTheGrabBeforeTheGrabberCloses) {
  open();
  start(1);
  // The buffer of this frame is queued again after the copy, so all ten are with the grabber when
  // the close cancels them and all ten come back as results.
  ASSERT_EQ(0, K(libAcquireSingleFrame)(env(), obj(), 0, jvm.newByteArray(1280 * 1024), 0, JNI_FALSE));
  const std::string before = error();
  forget();
  K(libCloseCam)(env(), obj());
  EXPECT_EQ(expectedClose(10, 10), closeSequence());
  EXPECT_EQ(before, error()) << "the close went through";
  EXPECT_EQ(0, pylonControlDevicesAlive());
}

TEST_F(KorrindelFixture, CloseAfterAFailedStartDeregistersWhatItRegistered) {
  open();
  pylonControlFailCall("RegisterBuffer", 0, "no room for buffers", 4, 1);
  ASSERT_EQ(3, K(libStartAcquisition)(env(), obj(), 1));
  forget();
  K(libCloseCam)(env(), obj());
  // The four buffers were registered but never queued, so cancelling returns none of them and the
  // single retrieval finds nothing. They still have to be deregistered before the grabber closes.
  EXPECT_EQ(expectedClose(0, 4), closeSequence());
}

TEST_F(KorrindelFixture, CloseWithoutAGrabTouchesNoBuffer) {
  open();
  start(1);
  // The stop has already finished the grab, so the close has nothing to cancel and goes straight
  // to closing the grabber and then the device.
  K(libStopAcquisition)(env(), obj());
  forget();
  K(libCloseCam)(env(), obj());
  EXPECT_EQ((std::vector<std::string>{"StreamGrabber.Close", "Close"}), closeSequence());
}

TEST_F(KorrindelFixture, CloseDuringAcquisitionLetsTheCameraStartAgainAfterReopening) {
  open();
  start(1);
  K(libCloseCam)(env(), obj());
  open();
  EXPECT_EQ(0, K(libStartAcquisition)(env(), obj(), 1)) << error();
  EXPECT_EQ(10, pylonControlRegisteredBuffers(kCam));
}

TEST_F(KorrindelFixture, LongExposureTriggersFromLine1UntilItIsSwitchedOffAgain) {
  open();
  // The mode is set before the start, and the entries are read after it. Brackets name the
  // selector value, so the two TriggerMode entries are separate settings: only the frame trigger
  // is on.
  K(libEnableLongExposureMode)(env(), obj(), JNI_TRUE);
  start(1);
  EXPECT_EQ("FrameStart", entryOf(kCam, "TriggerSelector"));
  EXPECT_EQ("On", entryOf(kCam, "TriggerMode[FrameStart]"));
  EXPECT_EQ("Off", entryOf(kCam, "TriggerMode[AcquisitionStart]"));
  EXPECT_EQ("Line1", entryOf(kCam, "TriggerSource[FrameStart]"));
  EXPECT_EQ("Line1", entryOf(kCam, "LineSelector"));
  EXPECT_EQ("TriggerWidth", entryOf(kCam, "ExposureMode"));
  K(libToggleLineInverter)(env(), obj(), JNI_TRUE);
  // The inverter belongs to the line chosen by LineSelector, so it reaches Line1 because that line
  // was selected above.
  EXPECT_EQ(1, pylonControlGetBoolean(kCam, "LineInverter[Line1]"));
  K(libStopAcquisition)(env(), obj());

  K(libEnableLongExposureMode)(env(), obj(), JNI_FALSE);
  start(1);
  // Both settings have to go back. With the trigger left on, the camera would keep waiting for a
  // signal on Line1 instead of running freely.
  EXPECT_EQ("Off", entryOf(kCam, "TriggerMode[FrameStart]"));
  EXPECT_EQ("Timed", entryOf(kCam, "ExposureMode"));
}

// ---- Region, format, binning ----

TEST_F(KorrindelFixture, SetClipLogsTheSizeAndWritesOffsetsAroundTheSize) {
  open();
  // The offsets go to 0 first because size and offset together must fit the sensor: with an old
  // OffsetX of 700, only 580 of 1280 columns would be left for a width of 640. The new offsets
  // come last, since a full-width image leaves no room for an offset of 100.
  EXPECT_EQ(0, K(libSetClip)(env(), obj(), 100, 50, 640, 480));
  EXPECT_THAT(hostLog(jvm), ElementsAre("set new image width|640", "set new image height|480"));
  EXPECT_THAT(sdkWrites(), ElementsAre("OffsetX.SetValue 0", "OffsetY.SetValue 0", "Width.SetValue 640",
                                       "Height.SetValue 480", "OffsetX.SetValue 100", "OffsetY.SetValue 50"));
  EXPECT_EQ(640, K(libGetWidth)(env(), obj()));
  EXPECT_EQ(480, K(libGetHeight)(env(), obj()));
}

TEST_F(KorrindelFixture, SetClipBeyondTheSensorReturns3WithTheSdkReason) {
  open();
  EXPECT_EQ(3, K(libSetClip)(env(), obj(), 0, 0, 4000, 480));
  EXPECT_NE(std::string::npos, error().find("'Width'")) << error();
  // Both lines are there although the width was refused, so the log records the requested size and
  // not one the camera accepted.
  EXPECT_EQ(2u, hostLog(jvm).size());
}

// A mode number and the pixel format the camera must have afterwards. The same number means
// different things by camera: 2 is Mono16 on a monochrome one and an 8-bit Bayer format on a
// colour one.
struct ModeCase {
  const char* name;
  bool colour;
  jint mode;
  const char* format;
};

class VideoMode : public KorrindelFixture, public testing::WithParamInterface<ModeCase> {};

TEST_P(VideoMode, SelectsItsPixelFormatAndRemovesTheLimitsAgain) {
  const ModeCase& c = GetParam();
  open(c.colour);
  K(libSetVideoMode)(env(), obj(), c.mode);
  EXPECT_EQ(c.format, entryOf(kCam, "PixelFormat"));
  // One removal each for gain and frame rate, expected for an unknown mode as well.
  EXPECT_EQ(2u, sdkCalls("RemoveLimits.SetValue true").size());
  // Modes 0 to 2 write the format exactly once. Others, such as 7, must not write it at all, which
  // the format alone could not show, since it equals the one already set.
  EXPECT_EQ(c.mode >= 0 && c.mode <= 2 ? 1u : 0u, sdkCalls("PixelFormat.SetValue").size());
}

INSTANTIATE_TEST_SUITE_P(Cases, VideoMode,
                         testing::Values(ModeCase{"Mono0", false, 0, "Mono8"},
                                         ModeCase{"Mono1", false, 1, "Mono12"},
                                         ModeCase{"Mono2", false, 2, "Mono16"},
                                         ModeCase{"Mono7KeepsTheFormat", false, 7, "Mono8"},
                                         ModeCase{"Colour0", true, 0, "BayerBG8"},
                                         ModeCase{"Colour2IsBayer8NotMono16", true, 2, "BayerBG8"},
                                         ModeCase{"Colour7KeepsTheFormat", true, 7, "BayerBG8"}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

TEST_F(KorrindelFixture, BestBayerFormatTakesTheFirstOfferedAndElseBayerRG8) {
  pylonControlClearCameras();
  pylonControlAddCamera("BaslerGigE", "aGX-gr", 640, 480, 3);  // offers BayerGR8
  ASSERT_EQ(0, K(libInitCam)(env(), obj()));
  K(libSetVideoMode)(env(), obj(), 0);
  EXPECT_EQ("BayerGR8", entryOf(kCam, "PixelFormat"));
  K(libCloseCam)(env(), obj());

  pylonControlClearCameras();
  pylonControlAddCamera("BaslerGigE", "aGX-rg", 640, 480, 1);  // offers BayerRG8 only
  ASSERT_EQ(0, K(libInitCam)(env(), obj()));
  forget();
  K(libSetVideoMode)(env(), obj(), 1);
  EXPECT_EQ("BayerRG8", entryOf(kCam, "PixelFormat"));
  // The formats are tried in a fixed order and the first one offered wins. BayerRG8 is the
  // fallback and is not looked up, so there are three lookups and no fourth.
  EXPECT_THAT(sdkCalls("PixelFormat.GetEntry"),
              ElementsAre("PixelFormat.GetEntry BayerBG8", "PixelFormat.GetEntry BayerGB8",
                          "PixelFormat.GetEntry BayerGR8"));
}

TEST_F(KorrindelFixture, BinningSetsBothFactorsAndIsColorCamFollowsTheBalanceSelector) {
  open();
  EXPECT_EQ(0, K(libEnableBinning)(env(), obj(), JNI_TRUE));
  EXPECT_THAT(sdkWrites(), ElementsAre("BinningHorizontal.SetValue 2", "BinningVertical.SetValue 2"));
  // A factor of 2 halves the largest width, 1280 / 2 = 640, so a caller has to read the limits
  // again after switching binning.
  EXPECT_EQ(640, K(libGetMaxWidth)(env(), obj()));
  EXPECT_EQ(0, K(libEnableBinning)(env(), obj(), JNI_FALSE));
  EXPECT_EQ(1280, K(libGetMaxWidth)(env(), obj()));
  EXPECT_FALSE(K(libIsColorCam)(env(), obj()));
  // The colour camera can be opened only after this close, because a second open without one is
  // refused.
  K(libCloseCam)(env(), obj());
  open(true);
  EXPECT_TRUE(K(libIsColorCam)(env(), obj()));
}

TEST_F(KorrindelFixture, BinningRefusedReturns3) {
  open();
  // Only the second of the two writes fails, so the test shows that the vertical factor's result
  // is checked as well as the horizontal one's.
  pylonControlFailCall("BinningVertical.SetValue", 2, "binning locked", 0, 1);
  EXPECT_EQ(3, K(libEnableBinning)(env(), obj(), JNI_TRUE));
  EXPECT_EQ("binning locked", error());
}

// ---- Errors ----

TEST_F(KorrindelFixture, AFailedReadGives0AndKeepsTheDescription) {
  open();
  pylonControlFailCall("Width.GetValue", 0, "link lost", 0, 1);
  // A failed read has no code of its own: it returns 0, and the error text is what tells the host
  // why.
  EXPECT_EQ(0, K(libGetWidth)(env(), obj()));
  EXPECT_EQ("link lost", error());
}

TEST_F(KorrindelFixture, ALongDescriptionIsCutTo255BytesBetweenWholeCharacters) {
  open();
  // 253 ASCII bytes, then a two-byte character that would end at byte 255, then more.
  const std::string text = std::string(254, 'a') + "\xC3\xA9" + std::string(40, 'b');
  pylonControlFailCall("Width.GetValue", 0, text.c_str(), 0, 1);
  K(libGetWidth)(env(), obj());
  // The character takes bytes 255 and 256, so a cut at 255 would split it. It is dropped whole and
  // 254 bytes remain, while the 300 single-byte letters below fill the limit exactly.
  EXPECT_EQ(std::string(254, 'a'), error());
  pylonControlFailCall("Width.GetValue", 0, std::string(300, 'c').c_str(), 0, 1);
  K(libGetWidth)(env(), obj());
  EXPECT_EQ(std::string(255, 'c'), error());
}

TEST_F(KorrindelFixture, BytesThatAreNotUtf8ReachTheHostAsQuestionMarks) {
  open();
  // 0xFF cannot occur in UTF-8, and JNI builds strings from modified UTF-8, so the byte has to be
  // replaced first. One bad byte becomes one question mark and the text around it survives.
  pylonControlFailCall("Width.GetValue", 0, "bad \xFF byte", 0, 1);
  K(libGetWidth)(env(), obj());
  EXPECT_EQ("bad ? byte", error());
}

}  // namespace

namespace {

// ---- A host that misbehaves ----

TEST_F(KorrindelFixture, AHostThatThrowsFromItsLogStillGetsTheCameraOpened) {
  jvm.throwFromLog(true);
  EXPECT_EQ(0, K(libInitCam)(env(), obj()));
  // All six lines of a normal open arrive, so the first exception does not silence the later ones.
  // Each has to be cleared before the next JNI call, as few JNI functions may be called with one
  // pending.
  EXPECT_EQ(6u, jvm.logs().size());
  EXPECT_FALSE(jvm.exceptionPending());
  EXPECT_THAT(jvm.violations(), IsEmpty());
  jvm.throwFromLog(false);
}

TEST_F(KorrindelFixture, AHostWithoutTheIntOverloadStillGetsItsRegionAndFrames) {
  // Takes away the overload that logs a text with a number, which the region and the short payload
  // use. A failed method lookup raises a Java exception, and that must be cleared, not left for
  // the host.
  jvm.removeLogOverload(fakejni::kLogInt);
  open();
  EXPECT_EQ(0, K(libSetClip)(env(), obj(), 0, 0, 64, 32));
  EXPECT_EQ(64, K(libGetWidth)(env(), obj()));
  start(1);
  pylonControlScriptFrame(1, 10);  // a short payload, whose two lines go nowhere
  // The result is still 3, the same as with a working log: losing the lines must not change how a
  // short payload is handled.
  EXPECT_EQ(3, K(libAcquireSingleFrame)(env(), obj(), 0, jvm.newByteArray(64 * 32), 0, JNI_FALSE));
  EXPECT_THAT(jvm.logs(), IsEmpty());
  EXPECT_THAT(jvm.violations(), IsEmpty());
  EXPECT_FALSE(jvm.exceptionPending());
}

}  // namespace
