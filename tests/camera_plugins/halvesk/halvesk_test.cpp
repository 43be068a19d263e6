// Tests of Halvesk's native methods through the fake JNIEnv and the pylon stand-in, for either pylon build.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PylonIncludes.h"
#include "halvesk_fixture.h"
#include "pylon_control.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// ---- Link check, opening, closing ----

TEST_F(HalveskFixture, LinkCheckLogsNothingAndLeavesOneInitialisationEachTime) {
  // The count is compared with this starting value because the fixture's set-up has already run a
  // link check. Two checks raise it by 2 although each also terminates once, so a single check
  // initialises twice: its guard takes one back and the other stays in force for the next open.
  const int32_t before = pylonControlInitCount();
  EXPECT_EQ(0, H(libCheckLink)(env(), obj()));
  EXPECT_EQ(0, H(libCheckLink)(env(), obj()));
  EXPECT_EQ(before + 2, pylonControlInitCount());
  EXPECT_THAT(jvm.logs(), IsEmpty());
  EXPECT_THAT(sdkCalls("CreateTl"), ElementsAre("CreateTl BaslerUsb", "CreateTl BaslerUsb"));
  // The guard's termination, once per check.
  EXPECT_THAT(sdkCalls("PylonTerminate"), ElementsAre("PylonTerminate true", "PylonTerminate true"));
}

// The return code tells the host which piece is missing: 2 for the transport layer, 1 for a
// camera. The error text changes with it, so both are checked together.
TEST_F(HalveskFixture, LinkCheckTellsAMissingTransportLayerFromAMissingCamera) {
  pylonControlSetTransportLayer("BaslerUsb", 0);
  EXPECT_EQ(2, H(libCheckLink)(env(), obj()));
  EXPECT_EQ("No transport layer", error());
  // The layer has to be back before the cameras are cleared, because without it the check ends at
  // code 2 and the missing camera could not show.
  pylonControlSetTransportLayer("BaslerUsb", 1);
  pylonControlClearCameras();
  pylonControlAddCamera("BaslerGigE", "aGX1280-60gm", 1280, 1024, 0);  // a GigE camera does not count
  EXPECT_EQ(1, H(libCheckLink)(env(), obj()));
  EXPECT_EQ("No cam available", error());
}

// Log lines and writes are matched as complete ordered lists, so a step that is added, dropped or
// moved fails the test. Automatic exposure starts at Continuous, which makes its switch to Off a
// real change.
TEST_F(HalveskFixture, InitCamLogsEachStepAndSwitchesAutomaticExposureAndGainOff) {
  pylonControlSetEntryAccess(kDefaultUsbMono, "ExposureAuto", "Continuous", 4);
  EXPECT_EQ(0, H(libInitCam)(env(), obj()));
  EXPECT_THAT(hostLog(jvm), ElementsAre("init cam instance", "open cam", "init grabber", "open grabber",
                                        "remove limits", "prepareAcquisition"));
  EXPECT_THAT(sdkCalls("CreateDevice"), ElementsAre("CreateDevice aUX1920-160um"));
  // No limits to lift; no AcquisitionStart trigger on USB3 Vision cameras.
  EXPECT_THAT(sdkWrites(), ElementsAre("ExposureAuto.SetValue Off", "GainAuto.SetValue Off",
                                       "TriggerSelector.SetValue FrameStart", "TriggerMode.SetValue Off",
                                       "ExposureMode.SetValue Timed"));
}

// Both features are made absent before the open. The open must then pass over them and still
// return 0, since attempting the write would leave an entry in the journal.
TEST_F(HalveskFixture, InitCamSkipsAutomaticFeaturesTheCameraLacks) {
  pylonControlSetAccess(kDefaultUsbMono, "ExposureAuto", 0);
  pylonControlSetAccess(kDefaultUsbMono, "GainAuto", 0);
  EXPECT_EQ(0, H(libInitCam)(env(), obj()));
  EXPECT_THAT(sdkCalls("ExposureAuto.SetValue"), IsEmpty());
  EXPECT_THAT(sdkCalls("GainAuto.SetValue"), IsEmpty());
}

// The set-up's link check leaves one initialisation, and the close uses it up along with the
// device. The next open therefore fails with 3 and pylon's own text, until another link check
// supplies a new initialisation.
TEST_F(HalveskFixture, EachCloseEndsOneInitialisationSoTheNextOpenNeedsALinkCheck) {
  open();
  const int32_t inits = pylonControlInitCount();
  H(libCloseCam)(env(), obj());
  EXPECT_EQ(inits - 1, pylonControlInitCount());
  EXPECT_EQ(0, pylonControlDeviceOpen(kDefaultUsbMono));
  EXPECT_EQ(0, pylonControlDevicesAlive());
  EXPECT_EQ(3, H(libInitCam)(env(), obj()));
  EXPECT_EQ("pylon is not initialized: call PylonInitialize first", error());
  ASSERT_EQ(0, H(libCheckLink)(env(), obj()));
  EXPECT_EQ(0, H(libInitCam)(env(), obj())) << error();
}

// Three initialisations are in force before the loop: one from the set-up, one from the other user
// and one from the link check. The first two rounds each end one of the plug-in's own, leaving 3 -
// 2 = 1. Round three opens on the other user's initialisation alone, and its close must not end
// that one.
TEST_F(HalveskFixture, ClosesEndOnlyTheInitialisationsItsOwnLinkChecksMade) {
  Pylon::PylonInitialize();  // another user of pylon in the process, such as the GigE plug-in
  ASSERT_EQ(0, H(libCheckLink)(env(), obj()));  // with SetUp's, two of this plug-in's own
  forget();
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(0, H(libInitCam)(env(), obj())) << "round " << round << ": " << error();
    H(libCloseCam)(env(), obj());
    H(libCloseCam)(env(), obj());  // a second close ends nothing
  }
  // One more close with no camera open and no initialisation of its own left must still end
  // nothing.
  H(libCloseCam)(env(), obj());
  EXPECT_EQ(2u, sdkCalls("PylonTerminate").size()) << "one per initialisation of its own";
  EXPECT_EQ(1, pylonControlInitCount()) << "the other user's initialisation stays in force";
  EXPECT_NO_THROW(Pylon::CTlFactory::GetInstance().CreateTl("BaslerGigE"));
  // Balances the PylonInitialize made by this test, so that the other user's initialisation does
  // not outlast it.
  Pylon::PylonTerminate(true);
}

// A host may close without having opened. The set-up's initialisation has to survive that, which
// the open at the end proves by succeeding without a further link check.
TEST_F(HalveskFixture, ACloseWithNoCameraEndsNothing) {
  const int32_t inits = pylonControlInitCount();
  H(libCloseCam)(env(), obj());
  EXPECT_THAT(sdkCalls("PylonTerminate"), IsEmpty());
  EXPECT_EQ(inits, pylonControlInitCount());
  EXPECT_EQ(0, H(libInitCam)(env(), obj())) << error();
}

// ---- Acquisition and frames ----

TEST_F(HalveskFixture, StartAcquisitionSetsNoPacketSizeAndQueuesTenBuffers) {
  // The region is set before forget(), so the empty log below speaks for the start alone and not
  // for the lines that libSetClip writes.
  open();
  ASSERT_EQ(0, H(libSetClip)(env(), obj(), 0, 0, 640, 480));
  forget();
  EXPECT_EQ(0, H(libStartAcquisition)(env(), obj(), 1));
  EXPECT_THAT(jvm.logs(), IsEmpty());
  EXPECT_THAT(sdkCalls("StreamGrabber.AutoPacketSize"), IsEmpty());
  // At one byte per pixel the grabber's buffer size is 640 * 480 = 307200 bytes, which shows that
  // the start sizes its buffers from the region now set, not from the full sensor.
  EXPECT_EQ(640 * 480, pylonControlGetInteger(kDefaultUsbMono, "MaxBufferSize"));
  EXPECT_EQ(10, pylonControlQueuedBuffers(kDefaultUsbMono));
  EXPECT_THAT(sdkCalls("AcquisitionStart"), ElementsAre("AcquisitionStart.Execute"));
}

// Acquires three frames and checks the whole cycle of each: wait for the frame, pin the Java
// array, copy, release the pin and queue the buffer again. Without that last step the ten buffers
// would run out.
TEST_F(HalveskFixture, FramesArriveThroughACriticalPinAndTheBufferGoesBack) {
  open();
  ASSERT_EQ(0, H(libSetClip)(env(), obj(), 0, 0, 320, 240));
  ASSERT_EQ(0, H(libStartAcquisition)(env(), obj(), 1));
  forget();
  jbyteArray frame = jvm.newByteArray(320 * 240);
  // Lost frames are compared with a value read beforehand, so the test does not depend on the
  // counter starting at zero.
  const jint lost = H(libGetLostFrames)(env(), obj());
  const int64_t resultCalls = pylonControlGrabResultCalls();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(0, H(libAcquireSingleFrame)(env(), obj(), 0, frame, 0, JNI_TRUE));
  EXPECT_NE(std::vector<jbyte>(320 * 240, 0), jvm.bytes(frame));
  EXPECT_EQ(lost, H(libGetLostFrames)(env(), obj()));
  EXPECT_EQ(3u, jvm.calls("GetPrimitiveArrayCritical").size()) << "the flag does not change the pin";
  // Mode 0 copies the data back, if the VM handed out a copy, and frees the pin. Three pins need
  // three releases, because an array left pinned can hold up the garbage collector.
  EXPECT_EQ(3u, jvm.calls("ReleasePrimitiveArrayCritical mode=0").size());
  EXPECT_THAT(jvm.calls("GetByteArrayElements"), IsEmpty());
  // JNI forbids other JNI calls between taking a critical pin and releasing it, so logging or
  // raising an exception has to wait until the release.
  EXPECT_THAT(jvm.violations(), IsEmpty());
  EXPECT_EQ(3u, sdkCalls("QueueBuffer").size());
  // pylon 6.2 makes and destroys the grab result inside its library; 6.1 leaves it to the plug-in.
  if (pylonControlVersionMinor() >= 2) {
    // Three frames with at least one creation and one destruction of the result each give the
    // minimum of 6.
    EXPECT_GE(pylonControlGrabResultCalls() - resultCalls, 6);
  } else {
    EXPECT_EQ(0, pylonControlGrabResultCalls());
  }
}

// The frame is announced one byte short, 64 * 32 - 1 = 2047 against 2048. The payload must be
// compared before the Java array is pinned, so a short frame leaves the caller's data as it was.
TEST_F(HalveskFixture, AShortPayloadIsALostFrameWithBothSizesLoggedAndFails) {
  open();
  ASSERT_EQ(0, H(libSetClip)(env(), obj(), 0, 0, 64, 32));
  ASSERT_EQ(0, H(libStartAcquisition)(env(), obj(), 1));
  forget();
  pylonControlScriptFrame(1, 64 * 32 - 1);
  // The array is filled with 9 so that even a partial copy, or one of zeros, would show in the
  // comparison below.
  jbyteArray frame = jvm.newByteArray(64 * 32, 9);
  const jint lost = H(libGetLostFrames)(env(), obj());
  EXPECT_EQ(3, H(libAcquireSingleFrame)(env(), obj(), 0, frame, 0, JNI_FALSE));
  EXPECT_EQ(lost + 1, H(libGetLostFrames)(env(), obj()));
  EXPECT_THAT(hostLog(jvm), ElementsAre("invalid payload size|2047", "expected payload size|2048"));
  EXPECT_EQ(std::vector<jbyte>(64 * 32, 9), jvm.bytes(frame));
  EXPECT_THAT(jvm.calls("GetPrimitiveArrayCritical"), IsEmpty());
}

// In single-frame mode, start argument 0, the start only prepares the camera and each frame
// request sends its own AcquisitionStart. With long exposure on, the frame trigger listens to
// Line1 and TriggerWidth makes the pulse length the exposure time.
TEST_F(HalveskFixture, SingleFrameModeStartsEachFrameAndLongExposureTriggersFromLine1) {
  open();
  H(libEnableLongExposureMode)(env(), obj(), JNI_TRUE);
  ASSERT_EQ(0, H(libStartAcquisition)(env(), obj(), 0));
  EXPECT_EQ("SingleFrame", entryOf(kDefaultUsbMono, "AcquisitionMode"));
  EXPECT_EQ("On", entryOf(kDefaultUsbMono, "TriggerMode[FrameStart]"));
  EXPECT_EQ("Line1", entryOf(kDefaultUsbMono, "TriggerSource[FrameStart]"));
  EXPECT_EQ("TriggerWidth", entryOf(kDefaultUsbMono, "ExposureMode"));
  EXPECT_THAT(sdkCalls("TriggerSelector.SetValue AcquisitionStart"), IsEmpty());
  forget();
  jbyteArray frame = jvm.newByteArray(16);
  // The results are not looked at: the 16-byte array stands in for a real frame, and only the two
  // start commands matter here.
  H(libAcquireSingleFrame)(env(), obj(), 0, frame, 0, JNI_FALSE);
  H(libAcquireSingleFrame)(env(), obj(), 0, frame, 0, JNI_FALSE);
  EXPECT_EQ(2u, sdkCalls("AcquisitionStart.Execute").size());
  // Long exposure is taken up by a start, so the grab is stopped, the mode switched off and a new
  // start made before the trigger and exposure mode are expected back at Off and Timed.
  H(libStopAcquisition)(env(), obj());
  H(libEnableLongExposureMode)(env(), obj(), JNI_FALSE);
  ASSERT_EQ(0, H(libStartAcquisition)(env(), obj(), 1));
  EXPECT_EQ("Off", entryOf(kDefaultUsbMono, "TriggerMode[FrameStart]"));
  EXPECT_EQ("Timed", entryOf(kDefaultUsbMono, "ExposureMode"));
}

// A payload of 2^60 bytes is more than can be allocated, so the start fails in its own memory
// request and not in an SDK call. The host still gets 3, with a text that names memory.
TEST_F(HalveskFixture, AStartWhoseBufferCannotBeAllocatedReturns3WithTheMemoryText) {
  open();
  pylonControlSetInteger(kDefaultUsbMono, "PayloadSize", int64_t{1} << 60, 0, INT64_MAX, 1);
  EXPECT_EQ(3, H(libStartAcquisition)(env(), obj(), 1));
  EXPECT_EQ("Not enough memory to allocate image buffer", error());
}

// A start that fails after the grab was prepared, and what undoes the cause.
struct FailedStartCase {
  // Used as the test's name suffix, so it may hold only letters, digits and underscores, and must
  // be unique in the list.
  const char* name;
  void (*breakIt)();
  void (*mendIt)();
};

class StartAfterAFailedStart : public HalveskFixture, public testing::WithParamInterface<FailedStartCase> {};

// A failed start can leave buffers registered or queued. The next one must drop them first: if
// four from a refused fifth registration stayed, the list would end at 14 instead of 10.
TEST_P(StartAfterAFailedStart, BeginsFromAnEmptyListAndSucceeds) {
  const FailedStartCase& c = GetParam();
  open();
  ASSERT_EQ(0, H(libSetClip)(env(), obj(), 0, 0, 320, 240));
  c.breakIt();
  ASSERT_EQ(3, H(libStartAcquisition)(env(), obj(), 1));
  c.mendIt();
  // From here the journal holds the second start alone, so the ten registrations counted below
  // cannot include any from the failed one.
  forget();
  EXPECT_EQ(0, H(libStartAcquisition)(env(), obj(), 1)) << error();
  EXPECT_EQ(10, pylonControlRegisteredBuffers(kDefaultUsbMono));
  EXPECT_EQ(10, pylonControlQueuedBuffers(kDefaultUsbMono));
  EXPECT_EQ(10u, sdkCalls("RegisterBuffer").size());
  // What the failed start registered was let go of before the grab was prepared again.
  const std::vector<std::string> journal = sdkJournal();
  // Clean-up of the old grab has to come before the new PrepareGrab, which is why positions are
  // compared and not just counts. Exactly one PrepareGrab is asserted first, since prepare[0] is
  // read next.
  const std::vector<int32_t> prepare = plugintest::positionsOf(journal, "StreamGrabber.PrepareGrab");
  ASSERT_EQ(1u, prepare.size());
  // Both loops also pass when they find no entry, as when a failed start cleaned up after itself
  // before forget().
  for (int32_t at : plugintest::positionsOf(journal, "DeregisterBuffer")) EXPECT_LT(at, prepare[0]);
  for (int32_t at : plugintest::positionsOf(journal, "FinishGrab")) EXPECT_LT(at, prepare[0]);
  // Taking a frame proves that the rebuilt list works: the request returns 0, the array no longer
  // holds only zeros and no frame counts as lost.
  jbyteArray frame = jvm.newByteArray(320 * 240);
  const jint lost = H(libGetLostFrames)(env(), obj());
  EXPECT_EQ(0, H(libAcquireSingleFrame)(env(), obj(), 0, frame, 0, JNI_FALSE));
  EXPECT_NE(std::vector<jbyte>(320 * 240, 0), jvm.bytes(frame));
  EXPECT_EQ(lost, H(libGetLostFrames)(env(), obj()));
}

// The common mendIt of the three cases in which an SDK call is refused. The payload case puts its
// feature back instead.
void clearFailures() {
  pylonControlClearFailures();
}

// Each case breaks the start at a different stage. In pylonControlFailCall the last two numbers
// are the calls let through and the calls refused: 4 and 1 refuse the fifth registration, 2 and 1
// the third queueing, 0 and 1 the very first AcquisitionStart. The payload case is mended with 320
// * 240 = 76800 to match the region the test has set.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartAfterAFailedStart,
    testing::Values(
        FailedStartCase{
            "NoBlockForTheFirstBuffer",
            [] { pylonControlSetInteger(kDefaultUsbMono, "PayloadSize", int64_t{1} << 60, 0, INT64_MAX, 1); },
            [] { pylonControlSetInteger(kDefaultUsbMono, "PayloadSize", 320 * 240, 0, INT64_MAX, 1); }},
        FailedStartCase{"FifthRegistrationRefused",
                        [] { pylonControlFailCall("RegisterBuffer", 0, "no room", 4, 1); }, clearFailures},
        FailedStartCase{"ThirdQueueRefused",
                        [] { pylonControlFailCall("QueueBuffer", 0, "queue full", 2, 1); }, clearFailures},
        FailedStartCase{"AcquisitionStartRefused",
                        [] { pylonControlFailCall("AcquisitionStart.Execute", 0, "busy", 0, 1); },
                        clearFailures}),
    [](const testing::TestParamInfo<FailedStartCase>& info) { return info.param.name; });

// ---- Region and format ----

TEST_F(HalveskFixture, SetClipLogsSixLinesAndLeavesOffsetsThatAreNotWritable) {
  open();
  // With both offsets not writable, the plug-in must leave them out and still set the size. All
  // six lines are logged even so, including the offsets asked for.
  pylonControlSetAccess(kDefaultUsbMono, "OffsetX", 3);
  pylonControlSetAccess(kDefaultUsbMono, "OffsetY", 3);
  EXPECT_EQ(0, H(libSetClip)(env(), obj(), 8, 4, 640, 480));
  EXPECT_THAT(hostLog(jvm),
              ElementsAre("set new image offsetX|8", "set new image offsetY|4", "set new image width|640",
                          "set new image height|480", "increment width|4", "increment height|2"));
  EXPECT_THAT(sdkWrites(), ElementsAre("Width.SetValue 640", "Height.SetValue 480"));
  EXPECT_EQ(0, pylonControlGetInteger(kDefaultUsbMono, "OffsetX"));
}

// Offsets go to 0 before the size and to their targets after it. An old offset limits the size: at
// OffsetX 1280 a sensor 1920 wide allows a width of 640 at most, so writing the width first could
// be refused.
TEST_F(HalveskFixture, SetClipWritesWritableOffsetsAroundTheSizeUnadjusted) {
  open();
  EXPECT_EQ(0, H(libSetClip)(env(), obj(), 8, 4, 640, 480));
  EXPECT_THAT(sdkWrites(), ElementsAre("OffsetX.SetValue 0", "OffsetY.SetValue 0", "Width.SetValue 640",
                                       "Height.SetValue 480", "OffsetX.SetValue 8", "OffsetY.SetValue 4"));
  // A width off the camera's increment goes to the camera as it is, which refuses it.
  EXPECT_EQ(3, H(libSetClip)(env(), obj(), 0, 0, 641, 480));
  EXPECT_NE(std::string::npos, error().find("increment")) << error();
}

struct ModeCase {
  const char* name;
  // Chooses the camera that open() uses, because the same mode number gives another format on
  // colour: mode 1 is Mono12 on mono and BayerBG8 on colour.
  bool colour;
  jint mode;
  const char* format;
};

class VideoMode : public HalveskFixture, public testing::WithParamInterface<ModeCase> {};

// open() returns the index of the camera it opened, and the format is read from that one, as the
// colour camera is not the default.
TEST_P(VideoMode, SelectsItsPixelFormatWithoutTouchingLimits) {
  const ModeCase& c = GetParam();
  const int32_t camera = open(c.colour);
  H(libSetVideoMode)(env(), obj(), c.mode);
  EXPECT_EQ(c.format, entryOf(camera, "PixelFormat"));
  EXPECT_THAT(sdkCalls("RemoveLimits"), IsEmpty());
}

// Mode 5 has no format of its own, so the Mono8 already in force must remain. On colour, modes 1
// and 2 both end at BayerBG8.
INSTANTIATE_TEST_SUITE_P(Cases, VideoMode,
                         testing::Values(ModeCase{"Mono0", false, 0, "Mono8"},
                                         ModeCase{"Mono1", false, 1, "Mono12"},
                                         ModeCase{"Mono2IsMono12", false, 2, "Mono12"},
                                         ModeCase{"Mono5KeepsTheFormat", false, 5, "Mono8"},
                                         ModeCase{"Colour1", true, 1, "BayerBG8"},
                                         ModeCase{"Colour2", true, 2, "BayerBG8"}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// ---- Properties ----

struct ReadCase {
  const char* name;
  jint id;
  const char* feature;
  // These are in the feature's own unit, while the expected numbers below are the integers the
  // host gets. For gamma and balance the two differ by a factor of 100.
  double value, min, max;
  jint expectValue, expectMin, expectMax;
};

class PropertyRead : public HalveskFixture, public testing::WithParamInterface<ReadCase> {};

// The colour camera is opened for all ids because the table includes the three colour balances.
TEST_P(PropertyRead, ScalesAndTruncatesTheFloatFeature) {
  const ReadCase& c = GetParam();
  const int32_t camera = open(true);
  pylonControlSetFloat(camera, c.feature, c.value, c.min, c.max);
  EXPECT_EQ(c.expectValue, H(libGetValue)(env(), obj(), c.id));
  EXPECT_EQ(c.expectMin, H(libGetMin)(env(), obj(), c.id));
  EXPECT_EQ(c.expectMax, H(libGetMax)(env(), obj(), c.id));
  EXPECT_TRUE(H(libIsAvailable)(env(), obj(), c.id));
}

// Scaling comes before truncation: a gamma maximum of 3.99998 becomes 399.998 and then 399, not 3
// * 100 = 300. Gain, exposure and black level are only truncated, as 12.9 to 12.
INSTANTIATE_TEST_SUITE_P(
    Table, PropertyRead,
    testing::Values(ReadCase{"GainTruncated", 0, "Gain", 12.9, 0, 24, 12, 0, 24},
                    ReadCase{"Exposure", 1, "ExposureTime", 20000.5, 28, 1e7, 20000, 28, 10000000},
                    ReadCase{"GammaTimes100", 2, "Gamma", 1.0, 0, 3.99998, 100, 0, 399},
                    ReadCase{"BlackLevelUnscaled", 3, "BlackLevel", 10.7, 0, 31.9375, 10, 0, 31},
                    ReadCase{"RedBalance", 4, "BalanceRatio[Red]", 1.25, 0, 8, 125, 0, 800},
                    ReadCase{"BlueBalance", 5, "BalanceRatio[Blue]", 1.75, 0, 8, 175, 0, 800},
                    ReadCase{"GreenBalance", 6, "BalanceRatio[Green]", 1.0, 0, 8, 100, 0, 800}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// Goes through the setters in one session. Black level 40 lies above 31.9375 and is dropped, so 12
// stays; gamma 150 is written as 1.5 and blue balance 90 as 0.9.
TEST_F(HalveskFixture, WritesAreFloatsInRangeWithHundredthsForGammaAndBalance) {
  const int32_t camera = open(true);
  H(libSetValue)(env(), obj(), 3, 12);
  EXPECT_EQ(12.0, pylonControlGetFloat(camera, "BlackLevel"));
  H(libSetValue)(env(), obj(), 3, 40);  // above 31.9375
  EXPECT_EQ(12.0, pylonControlGetFloat(camera, "BlackLevel"));
  H(libSetValue)(env(), obj(), 0, 6);
  EXPECT_EQ(6.0, pylonControlGetFloat(camera, "Gain"));
  H(libSetValue)(env(), obj(), 2, 150);
  EXPECT_DOUBLE_EQ(1.5, pylonControlGetFloat(camera, "Gamma"));
  H(libSetValue)(env(), obj(), 5, 90);
  EXPECT_DOUBLE_EQ(0.9, pylonControlGetFloat(camera, "BalanceRatio[Blue]"));
  EXPECT_EQ(0, H(libSetGainRaw)(env(), obj(), 10));
  EXPECT_EQ(10, H(libGetGainRaw)(env(), obj()));
  // A gain of 30 is beyond the maximum of 24 and is not written, yet the call returns 0. The host
  // can learn of it only by reading back, here still 10.
  EXPECT_EQ(0, H(libSetGainRaw)(env(), obj(), 30));
  EXPECT_EQ(10, H(libGetGainRaw)(env(), obj()));
  EXPECT_EQ(24, H(libGetGainMax)(env(), obj()));
  EXPECT_EQ(0, H(libSetShutterRaw)(env(), obj(), 3000));
  EXPECT_EQ(3000, H(libGetShutterRaw)(env(), obj()));
  EXPECT_THAT(jvm.logs(), IsEmpty());
}

// Gain and exposure written at and just beyond the ends of their ranges.
struct BoundCase {
  const char* name;
  jint id;
  const char* feature;
  double min, max;
  jint value;
  // True when the value must reach the camera; false when it must be dropped before any SetValue.
  bool written;
};

class FloatBound : public HalveskFixture, public testing::WithParamInterface<BoundCase> {};

TEST_P(FloatBound, IsWrittenWhenItLiesWithinTheRangeBothEndsIncluded) {
  const BoundCase& c = GetParam();
  open();
  // The midpoint is inside the range and equals none of the tested values: 12 for gain, 5000014
  // for exposure. An unwanted write would therefore always change it.
  const double before = (c.min + c.max) / 2;
  pylonControlSetFloat(kDefaultUsbMono, c.feature, before, c.min, c.max);
  forget();
  H(libSetValue)(env(), obj(), c.id, c.value);
  const std::vector<std::string> writes = sdkCalls(std::string(c.feature) + ".SetValue");
  if (c.written) {
    EXPECT_EQ(c.value, pylonControlGetFloat(kDefaultUsbMono, c.feature));
    EXPECT_THAT(writes, ElementsAre(std::string(c.feature) + ".SetValue " + std::to_string(c.value)));
  } else {
    EXPECT_EQ(before, pylonControlGetFloat(kDefaultUsbMono, c.feature));
    EXPECT_THAT(writes, IsEmpty());
  }
}

// Both ends count as in range, so a strict comparison would fail the minimum and maximum cases.
// The refused values, -1 and 10000001, lie just one step outside.
INSTANTIATE_TEST_SUITE_P(
    Table, FloatBound,
    testing::Values(BoundCase{"GainAtItsMinimum", 0, "Gain", 0, 24, 0, true},
                    BoundCase{"GainAtItsMaximum", 0, "Gain", 0, 24, 24, true},
                    BoundCase{"GainBelowItsMinimum", 0, "Gain", 0, 24, -1, false},
                    BoundCase{"ExposureAtItsMinimum", 1, "ExposureTime", 28, 1e7, 28, true},
                    BoundCase{"ExposureAtItsMaximum", 1, "ExposureTime", 28, 1e7, 10000000, true},
                    BoundCase{"ExposureAboveItsMaximum", 1, "ExposureTime", 28, 1e7, 10000001, false}),
    [](const testing::TestParamInfo<BoundCase>& info) { return info.param.name; });

// Ids 7 and 8 have properties in Korrindel but none here. Each call has to turn an unknown id away
// before touching the SDK, with false or 0 as its answer.
TEST_F(HalveskFixture, IdsFromSevenOnHaveNoPropertyAndReachNoSdkCall) {
  open();
  for (jint id : {7, 8, 9, -1}) {
    EXPECT_FALSE(H(libIsAvailable)(env(), obj(), id));
    EXPECT_EQ(0, H(libGetValue)(env(), obj(), id));
    EXPECT_EQ(0, H(libGetMax)(env(), obj(), id));
    H(libSetValue)(env(), obj(), id, 50);
  }
  // The whole journal is expected to be empty, which relies on open() leaving none of its own
  // entries behind.
  EXPECT_THAT(sdkJournal(), IsEmpty());
}

// Getters answer 0 or false and setters do nothing, yet return 0 where they return a code. Id 2
// reports enabled although it has no switch, and switching it off changes nothing.
TEST_F(HalveskFixture, FrameRateTimeBaseAndSwitchesAreAbsent) {
  open();
  EXPECT_EQ(0.0f, H(libGetFPS)(env(), obj()));
  EXPECT_EQ(0.0, H(libGetExposureTimebase)(env(), obj()));
  EXPECT_FALSE(H(libSupportsTimebase)(env(), obj()));
  EXPECT_TRUE(H(libIsEnabled)(env(), obj(), 2));
  EXPECT_FALSE(H(libIsOnOffSupported)(env(), obj(), 2));
  H(libSetEnabled)(env(), obj(), 2, JNI_FALSE);
  H(libEnableFPS)(env(), obj(), JNI_TRUE);
  H(libSetFPS)(env(), obj(), 20.0f);
  EXPECT_EQ(0, H(libSetExposureTimebase)(env(), obj(), 10.0f));
  EXPECT_EQ(0, H(libEnableGamma)(env(), obj(), JNI_TRUE));
  EXPECT_THAT(sdkJournal(), IsEmpty());
}

// The selector is written ahead of both reads and not just once, so a change of selector between
// two reads cannot give another sensor's temperature.
TEST_F(HalveskFixture, TemperatureSelectsTheCoreBoardBeforeEveryRead) {
  open();
  EXPECT_EQ(47.25, H(libGetTemperature)(env(), obj()));
  EXPECT_EQ(47.25, H(libGetTemperature)(env(), obj()));
  EXPECT_THAT(sdkWrites(), ElementsAre("DeviceTemperatureSelector.SetValue Coreboard",
                                       "DeviceTemperatureSelector.SetValue Coreboard"));
  // Without the selector the source of the reading could not be chosen, so 0.0 is returned.
  pylonControlSetAccess(kDefaultUsbMono, "DeviceTemperatureSelector", 0);
  EXPECT_EQ(0.0, H(libGetTemperature)(env(), obj()));
}

// While long exposure is on, the pulse sets the exposure time. Id 1 then reads as 0 and the write
// of 9000 is dropped, leaving 4000 in the camera. Gamma still reads 100, so the guard covers the
// exposure alone.
TEST_F(HalveskFixture, LongExposureGuardsTheExposureOnly) {
  open();
  H(libSetShutterRaw)(env(), obj(), 4000);
  H(libEnableLongExposureMode)(env(), obj(), JNI_TRUE);
  EXPECT_EQ(0, H(libGetValue)(env(), obj(), 1));
  EXPECT_EQ(0, H(libGetShutterMax)(env(), obj()));
  H(libSetValue)(env(), obj(), 1, 9000);
  EXPECT_EQ(4000.0, pylonControlGetFloat(kDefaultUsbMono, "ExposureTime"));
  EXPECT_EQ(100, H(libGetValue)(env(), obj(), 2));
  H(libEnableLongExposureMode)(env(), obj(), JNI_FALSE);
}

// The value 1 goes out as 1, not as 0.01, and no range check stops it on the way. Only a missing
// feature keeps the write back, as the second half shows.
TEST_F(HalveskFixture, AutoTargetBrightnessIsWrittenUnscaledWithoutARangeCheck) {
  open();
  H(libSetAutoExposureTargetValue)(env(), obj(), 1);
  EXPECT_THAT(sdkWrites(), ElementsAre("AutoTargetBrightness.SetValue 1"));
  // The camera itself refuses 1.0 (its range ends below): the reason is kept.
  EXPECT_NE(std::string::npos, error().find("AutoTargetBrightness")) << error();
  pylonControlSetAccess(kDefaultUsbMono, "AutoTargetBrightness", 0);
  forget();
  H(libSetAutoExposureTargetValue)(env(), obj(), 1);
  EXPECT_THAT(sdkWrites(), IsEmpty());
}

TEST_F(HalveskFixture, TheLookUpTableAndCameraTextsWorkAsOnGigE) {
  open();
  std::vector<jshort> table(4096);
  // A falling table keeps index and value apart: entry 0 must hold 4095, which a plug-in that
  // mixed up the two would not produce.
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<jshort>(4095 - i);
  H(libSetLUT)(env(), obj(), jvm.newShortArray(table));
  // 4096 entries need an index write and a value write each, 8192 in all, plus one for the
  // selector.
  EXPECT_EQ(8192u + 1u, sdkWrites().size());
  EXPECT_EQ(4095, pylonControlGetInteger(kDefaultUsbMono, "LUTValue[0]"));
  EXPECT_EQ("aUX1920-160um", jvm.text(H(libGetCameraModel)(env(), obj())));
  EXPECT_EQ("Basler", jvm.text(H(libGetCameraVendor)(env(), obj())));
  EXPECT_EQ("", jvm.text(H(libGetCameraUniqueID)(env(), obj())));
}

}  // namespace
