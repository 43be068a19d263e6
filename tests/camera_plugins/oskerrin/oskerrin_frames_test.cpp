// Oskerrin tests: acquisition start and stop, frames into the host's array, region, binning, format.
#include <string>
#include <vector>

#include "oskerrin_fixture.h"

using testing::ElementsAre;
using testing::IsEmpty;

using OskerrinStream = OskerrinTest;

// Acquisition start and stop.

TEST_F(OskerrinStream, StartConfiguresBuffersContinuousModeAndTriggerThenBegins) {
  // open() ends by forgetting the log and the journal, so the matchers below see only what the
  // start itself did.
  open(kMono);
  EXPECT_EQ(O(libStartAcquisition)(env(), obj()), 0);
  EXPECT_THAT(log(), ElementsAre("libStartAcquisition:"));
  // ElementsAre pins the order as well as the values: the stream settings are written first, then
  // the camera's acquisition and trigger modes.
  EXPECT_THAT(sdkCalls("IEnumeration::SetIntValue"),
              ElementsAre("IEnumeration::SetIntValue StreamBufferCountMode=Manual",
                          "IEnumeration::SetIntValue StreamBufferHandlingMode=OldestFirstOverwrite",
                          "IEnumeration::SetIntValue AcquisitionMode=Continuous",
                          "IEnumeration::SetIntValue TriggerMode=Off"));
  // 16 is the plug-in's own cap, written as it stands because this camera's maximum allows it; the
  // next test covers a lower maximum.
  EXPECT_THAT(sdkCalls("IInteger::SetValue"), ElementsAre("IInteger::SetValue StreamBufferCountManual=16"));
  EXPECT_EQ(spinControlIsStreaming(kMono), 1);
  EXPECT_EQ(O(libStopAcquisition)(env(), obj()), 0);
  EXPECT_EQ(spinControlIsStreaming(kMono), 0);
}

// The cap lives in the plug-in's global state, not with the camera. A first camera that takes at
// most 10 lowers it from 16 to 10, and closing that camera does not raise it again.
TEST_F(OskerrinStream, BufferCountCapIsLoweredToTheCameraMaximumForTheRestOfTheProcess) {
  // The last three arguments are value, minimum and maximum. The start has to replace the 3, so a
  // write that was skipped would show.
  spinControlSetInteger(kMono, SPIN_MAP_STREAM, "StreamBufferCountManual", 3, 1, 10);
  open(kMono);
  ASSERT_EQ(O(libStartAcquisition)(env(), obj()), 0);
  EXPECT_EQ(spinControlGetInteger(kMono, SPIN_MAP_STREAM, "StreamBufferCountManual"), 10);
  O(libStopAcquisition)(env(), obj());
  O(libCloseCam)(env(), obj());
  // A maximum of 20 would admit the initial 16, so reading 10 below can only come from the cap
  // that the first camera lowered.
  spinControlSetInteger(kColour, SPIN_MAP_STREAM, "StreamBufferCountManual", 3, 1, 20);
  open(kColour);
  ASSERT_EQ(O(libStartAcquisition)(env(), obj()), 0);
  EXPECT_EQ(spinControlGetInteger(kColour, SPIN_MAP_STREAM, "StreamBufferCountManual"), 10);
  // The fixture assigns a new OskerrinState before and after each test, which keeps the lowered
  // cap from reaching the tests that expect 16.
  EXPECT_EQ(oskerrin.streamBufferCap, 10);
}

// One thing taken away from the camera and the log line with which the start must answer. With
// entry null the whole node goes; otherwise the node stays and lacks only that entry.
struct StartFailure {
  const char* what;
  int32_t map;
  const char* node;
  const char* entry;  // an entry to remove instead of the node, or null
  const char* line;
};

class OskerrinStartFailure : public OskerrinTest, public testing::WithParamInterface<StartFailure> {};

// The log must hold exactly the opening line and one failure line, so the start has to return at
// the first step that fails instead of trying the later ones.
TEST_P(OskerrinStartFailure, EndsTheStartWithItsLineAndWithoutBeginning) {
  if (GetParam().entry != nullptr) {
    spinControlRemoveEntry(kMono, GetParam().map, GetParam().node, GetParam().entry);
  } else {
    spinControlRemoveNode(kMono, GetParam().map, GetParam().node);
  }
  // The node is already gone when the camera is opened, so this also requires that opening does
  // not depend on any of these nodes or entries.
  open(kMono);
  EXPECT_EQ(O(libStartAcquisition)(env(), obj()), 3);
  EXPECT_THAT(log(), ElementsAre("libStartAcquisition:", GetParam().line));
  // Checked apart from the streaming state below: the begin must not even be attempted, as an
  // attempt that failed would leave the camera idle too.
  EXPECT_THAT(sdkCalls("Camera::BeginAcquisition"), IsEmpty());
  EXPECT_EQ(spinControlIsStreaming(kMono), 0);
}

// The wording depends on the node: a missing entry reads "No entry" for the buffer count mode but
// "Cannot read entry" for the two camera modes. A missing OldestFirstOverwrite entry takes another
// path and has its own test below.
INSTANTIATE_TEST_SUITE_P(Nodes, OskerrinStartFailure,
                         testing::Values(StartFailure{"handling", SPIN_MAP_STREAM, "StreamBufferHandlingMode",
                                                      nullptr, "Cannot write to StreamBufferHandlingMode"},
                                         StartFailure{"count mode", SPIN_MAP_STREAM, "StreamBufferCountMode",
                                                      nullptr, "Cannot write to StreamBufferCountMode"},
                                         StartFailure{"manual", SPIN_MAP_STREAM, "StreamBufferCountMode",
                                                      "Manual", "No entry 'Manual' in StreamBufferCountMode"},
                                         StartFailure{"count", SPIN_MAP_STREAM, "StreamBufferCountManual",
                                                      nullptr, "Cannot write to StreamBufferCountManual"},
                                         StartFailure{"acquisition", SPIN_MAP_CAMERA, "AcquisitionMode",
                                                      nullptr, "Cannot write to AcquisitionMode"},
                                         StartFailure{"continuous", SPIN_MAP_CAMERA, "AcquisitionMode",
                                                      "Continuous",
                                                      "Cannot read entry 'Continuous' in AcquisitionMode"},
                                         StartFailure{"trigger", SPIN_MAP_CAMERA, "TriggerMode", nullptr,
                                                      "Cannot write to TriggerMode"},
                                         StartFailure{"trigger off", SPIN_MAP_CAMERA, "TriggerMode", "Off",
                                                      "Cannot read entry 'Off' in TriggerMode"}));

// TriggerMode is the last setting the start writes, so everything before it is already on the
// camera when the start fails. Nothing is rolled back.
TEST_F(OskerrinStream, CameraWithoutTriggerModeKeepsTheSettingsWrittenBeforeIt) {
  spinControlRemoveNode(kMono, SPIN_MAP_CAMERA, "TriggerMode");
  open(kMono);
  EXPECT_EQ(O(libStartAcquisition)(env(), obj()), 3);
  EXPECT_EQ(enumValue(kMono, SPIN_MAP_STREAM, "StreamBufferHandlingMode"), "OldestFirstOverwrite");
  EXPECT_EQ(enumValue(kMono, SPIN_MAP_CAMERA, "AcquisitionMode"), "Continuous");
}

// Unlike the other entries, this one gets no log line of the plug-in's own when it is missing. The
// SDK's null pointer exception is caught and logged, and the host still gets 3.
TEST_F(OskerrinStream, MissingOverwriteEntryFailsThroughTheSdksNullPointerException) {
  spinControlRemoveEntry(kMono, SPIN_MAP_STREAM, "StreamBufferHandlingMode", "OldestFirstOverwrite");
  open(kMono);
  EXPECT_EQ(O(libStartAcquisition)(env(), obj()), 3);
  // The exception line ends in a source line number that may change, so only its beginning is
  // compared: rfind(text, 0) gives 0 exactly when the string starts with text.
  const std::vector<std::string> lines = log();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(
      lines[1].rfind(
          "CPointer::operator->: Caught exception 'LogicalErrorException NULL pointer dereferenced' @ line ",
          0),
      0u)
      << lines[1];
  // The count mode and the count are written before the handling mode, so both have their new
  // values although the start failed.
  EXPECT_EQ(enumValue(kMono, SPIN_MAP_STREAM, "StreamBufferCountMode"), "Manual");
  EXPECT_EQ(spinControlGetInteger(kMono, SPIN_MAP_STREAM, "StreamBufferCountManual"), 16);
}

TEST_F(OskerrinStream, StartWhileStreamingFailsWithTheBeginsExceptionLine) {
  open(kMono);
  ASSERT_EQ(O(libStartAcquisition)(env(), obj()), 0);
  forget();
  // The stream settings cannot be written while the camera streams.
  EXPECT_EQ(O(libStartAcquisition)(env(), obj()), 3);
  // The second start ends at its check of the handling mode and so never gets as far as beginning.
  // The check comes before the first write, as the count mode, which is written earlier, is not
  // the one named.
  EXPECT_THAT(log(), ElementsAre("libStartAcquisition:", "Cannot write to StreamBufferHandlingMode"));
}

// The stop hands the inner code 16 straight to the host, where a failed start, clip or frame is
// answered with 3.
TEST_F(OskerrinStream, StopThatTheSdkRefusesHandsSixteenToTheHost) {
  open(kMono);
  EXPECT_EQ(O(libStopAcquisition)(env(), obj()), 16);
  ASSERT_EQ(log().size(), 2u);
  EXPECT_EQ(log()[1].rfind("Camera::EndAcquisition: Caught exception 'Camera is not streaming' @ line ", 0),
            0u);
}

// Frames.

class OskerrinFrames : public OskerrinTest {
 protected:
  // Opens the mono camera at 64 x 32 and starts it.
  void startSmall() {
    open(kMono);
    // libSetClip takes x, y, width, height, while PGRSetROIFormat takes width, height, x, y. In
    // Mono8 this region gives frames of 64 * 32 = 2048 bytes.
    ASSERT_EQ(O(libSetClip)(env(), obj(), 0, 0, 64, 32, JNI_FALSE), 0);
    ASSERT_EQ(O(libStartAcquisition)(env(), obj()), 0);
    forget();
  }

  // Only the array and the way of pinning vary between the tests; the other two arguments stay 0.
  // JNI_TRUE asks for the elements form instead of the critical one.
  jint acquire(jbyteArray array, bool elements) {
    return O(libAcquireSingleFrame)(env(), obj(), 0, array, 0, elements ? JNI_TRUE : JNI_FALSE);
  }

  // The JNI calls that pin and release, in order.
  std::vector<std::string> pins() const {
    // "ArrayCritical" and "ByteArrayElements" occur in the names of both the get and the release
    // calls, so one search finds the pair. Journal order is kept, and a release that is missing or
    // doubled shows in the result.
    std::vector<std::string> found;
    for (const std::string& entry : jvm.journal()) {
      if (entry.find("ArrayCritical") != std::string::npos ||
          entry.find("ByteArrayElements") != std::string::npos) {
        found.push_back(entry);
      }
    }
    return found;
  }
};

TEST_F(OskerrinFrames, FrameIsCopiedIntoTheCriticallyPinnedArrayWithoutALogLine) {
  startSmall();
  jbyteArray array = jvm.newByteArray(64 * 32, 0);
  EXPECT_EQ(acquire(array, false), 0);
  EXPECT_THAT(pins(), ElementsAre("GetPrimitiveArrayCritical", "ReleasePrimitiveArrayCritical mode=0"));
  EXPECT_THAT(log(), IsEmpty());
  // The wait follows the camera's own exposure of 10 ms.
  EXPECT_THAT(sdkCalls("Camera::GetNextImage"),
              ElementsAre("Camera::GetNextImage cam=0 timeout=520 stream=0"));
  EXPECT_EQ(spinControlImagesOutstanding(kMono), 0);
  int lit = 0;
  for (jbyte b : jvm.bytes(array)) lit += b != 0 ? 1 : 0;
  EXPECT_GT(lit, 64 * 32 / 2);
}

TEST_F(OskerrinFrames, FramesChangeAsTheSceneDrifts) {
  spinControlSetDrift(kMono, 1.0, 0.5);
  startSmall();
  jbyteArray first = jvm.newByteArray(64 * 32, 0);
  jbyteArray later = jvm.newByteArray(64 * 32, 0);
  ASSERT_EQ(acquire(first, false), 0);
  // Each pass overwrites the same array, so the comparison is between the first frame and the
  // fourth, which gives the drift time to change the picture.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(acquire(later, false), 0);
  EXPECT_NE(jvm.bytes(first), jvm.bytes(later));
}

// The stored exposure is short enough here for a critical pin, so the elements form can only come
// from the host's flag.
TEST_F(OskerrinFrames, ElementsFormIsUsedWhenTheHostAsksForIt) {
  startSmall();
  jbyteArray array = jvm.newByteArray(64 * 32, 0);
  EXPECT_EQ(acquire(array, true), 0);
  EXPECT_THAT(pins(), ElementsAre("GetByteArrayElements", "ReleaseByteArrayElements mode=0"));
}

// One exposure as the host sends it, the whole milliseconds the plug-in stores, and the wait and
// kind of pin that follow from them.
struct ExposureCase {
  int32_t microseconds;
  int32_t exposureMs;
  const char* timeout;
  const char* pin;
};

class OskerrinExposurePin : public OskerrinFrames, public testing::WithParamInterface<ExposureCase> {};

// While a critical pin is held the JVM may have to put off garbage collection, so a wait that may
// last seconds must use the elements form even when the host did not ask for it.
TEST_P(OskerrinExposurePin, StoredExposureSetsTheWaitAndLongOnesNeverPinCritically) {
  startSmall();
  // Property 1 is the exposure. The camera is already streaming, so the new value has to take
  // effect on the next frame without a restart.
  ASSERT_EQ(O(libSetValue)(env(), obj(), 1, GetParam().microseconds), 0);
  EXPECT_EQ(oskerrin.exposureMs, GetParam().exposureMs);
  spinControlSetFrameIntervalMs(2.0);  // the camera's own rate would follow the long exposure
  forget();
  jbyteArray array = jvm.newByteArray(64 * 32, 0);
  EXPECT_EQ(acquire(array, false), 0);
  EXPECT_EQ(pins().front(), GetParam().pin);
  EXPECT_EQ(sdkCalls("Camera::GetNextImage").front(),
            std::string("Camera::GetNextImage cam=0 timeout=") + GetParam().timeout + " stream=0");
}

// Milliseconds are truncated: 1000999 gives 1000, a wait of 2500 and still a critical pin, while
// 1001000 gives 1001, a wait of 2502 and the elements form. The limit therefore lies just above
// 1000 ms. A negative exposure is stored as 0, which keeps the wait at its base of 500.
INSTANTIATE_TEST_SUITE_P(Exposures, OskerrinExposurePin,
                         testing::Values(ExposureCase{999, 0, "500", "GetPrimitiveArrayCritical"},
                                         ExposureCase{1000999, 1000, "2500", "GetPrimitiveArrayCritical"},
                                         ExposureCase{1001000, 1001, "2502", "GetByteArrayElements"},
                                         ExposureCase{-5000000, 0, "500", "GetPrimitiveArrayCritical"}));

TEST_F(OskerrinFrames, FailedExposureWriteLeavesTheStoredExposureAlone) {
  startSmall();
  spinControlFailCall("IFloat::SetValue ExposureTime", "refused", 8, 0, 1);
  EXPECT_EQ(O(libSetValue)(env(), obj(), 1, 5000000), 3);
  EXPECT_EQ(oskerrin.exposureMs, 10);  // the camera's 10 ms, read at open
  EXPECT_THAT(log(), ElementsAre("IFloat::SetValue: Caught exception 'refused' @ line 8",
                                 "libSetValue: cannot set property 1"));
}

// One way for a frame to fail and the log line it causes. When timeout is set the call itself
// throws, and the three image fields are not used.
struct FrameFailure {
  const char* what;
  int32_t incomplete;
  int32_t status;
  int64_t bufferBytes;
  bool timeout;
  std::string line;
};

class OskerrinFrameFailure : public OskerrinFrames,
                             public testing::WithParamInterface<std::tuple<FrameFailure, bool>> {};

// A critical pin allows no other JNI calls before its release, and logging to the host is made of
// JNI calls. A failure must therefore be remembered, the array released, and only then the line
// logged. The elements form has to keep the same order.
TEST_P(OskerrinFrameFailure, IsLoggedAfterTheReleaseAndLeavesTheArrayUntouched) {
  const FrameFailure& failure = std::get<0>(GetParam());
  const bool elements = std::get<1>(GetParam());
  startSmall();
  if (failure.timeout) {
    spinControlFailCall("Camera::GetNextImage", "TimeoutException: no image", 1234, 0, 1);
  } else {
    spinControlScriptImage(failure.incomplete, failure.status, failure.bufferBytes);
  }
  // The filling of sevens makes any stray write visible. The length of 1001 is one more than the
  // 1000 bytes of the "small" case, so that case fails by a single byte.
  jbyteArray array = jvm.newByteArray(1001, 7);
  EXPECT_EQ(acquire(array, elements), 3);
  // The specific reason comes first, then a general line with the inner code 16. The host itself
  // receives 3.
  EXPECT_THAT(log(), ElementsAre(failure.line, "image capture failed with code: 16"));
  const int release =
      jvm.indexOf(elements ? "ReleaseByteArrayElements mode=0" : "ReleasePrimitiveArrayCritical mode=0");
  ASSERT_GE(release, 0);
  EXPECT_GT(jvm.indexOf("GetObjectClass"), release) << "no log call before the release";
  EXPECT_EQ(jvm.bytes(array), std::vector<jbyte>(1001, 7));
  // A bad image must go back to the SDK just like a good one.
  EXPECT_EQ(spinControlImagesOutstanding(kMono), 0);
  // The next request waits for the next image.
  spinControlScriptImage(0, 0, 1001);
  // The scripted image has exactly the array's 1001 bytes, which is enough, so one failure does
  // not spoil the frame after it.
  EXPECT_EQ(acquire(array, elements), 0);
}

// Four failures, each with the critical and the elements form, make eight cases.
INSTANTIATE_TEST_SUITE_P(
    Failures, OskerrinFrameFailure,
    testing::Combine(
        testing::Values(
            FrameFailure{"incomplete", 1, 0, -1, false, "image is incomplete"},
            FrameFailure{"status", 0, 1, -1, false, "Image contains errors"},
            FrameFailure{"small", 0, 0, 1000, false,
                         "buffer size error: buffer is 1000 bytes, QM asks for 1001 bytes"},
            FrameFailure{"timeout", 0, 0, -1, true,
                         "Camera::GetNextImage: Caught exception 'TimeoutException: no image' @ line 1234"}),
        testing::Bool()));

TEST_F(OskerrinFrames, ImageLargerThanTheArrayFillsItWithItsFirstBytes) {
  startSmall();
  // Only a buffer smaller than the array is an error. Of these 4096 bytes the first 3000 are
  // copied, and the copy must stop at the array's length.
  spinControlScriptImage(0, 0, 4096);
  jbyteArray array = jvm.newByteArray(3000, 0);
  EXPECT_EQ(acquire(array, false), 0);
  // The image's own 2048 bytes, then the padding the script asked for.
  EXPECT_EQ(jvm.bytes(array)[2999], 0x5A);
  EXPECT_THAT(log(), IsEmpty());
}

TEST_F(OskerrinFrames, RealTimeOutOfTheWaitIsReportedAfterItsDuration) {
  startSmall();
  // With 5000 ms between frames and a wait of about half a second, no image can arrive in time.
  // This timeout comes from really waiting, unlike the injected one above.
  spinControlSetFrameIntervalMs(5000.0);
  ASSERT_EQ(O(libStopAcquisition)(env(), obj()), 0);
  ASSERT_EQ(O(libStartAcquisition)(env(), obj()), 0);
  // 1000 microseconds are stored as 1 ms, and 500 + 2 * 1 gives the 502 that the exception text
  // must name.
  ASSERT_EQ(O(libSetValue)(env(), obj(), 1, 1000), 0);  // a wait of 502 ms
  forget();
  jbyteArray array = jvm.newByteArray(64 * 32, 0);
  EXPECT_EQ(acquire(array, false), 3);
  ASSERT_EQ(log().size(), 2u);
  EXPECT_EQ(
      log()[0].rfind(
          "Camera::GetNextImage: Caught exception 'TimeoutException: no image within 502 ms' @ line ", 0),
      0u)
      << log()[0];
}

// The array is pinned before an image is requested. If the pin gives null there is nothing to
// release, and asking the SDK for an image would leave it with nowhere to go.
TEST_F(OskerrinFrames, PinThatYieldsNoPointerLogsInvalidMemoryAndReleasesNothing) {
  startSmall();
  jvm.failPins(1);
  jbyteArray array = jvm.newByteArray(64 * 32, 0);
  EXPECT_EQ(acquire(array, false), 3);
  EXPECT_THAT(log(), ElementsAre("invalid memory"));
  EXPECT_THAT(pins(), ElementsAre("GetPrimitiveArrayCritical"));
  EXPECT_THAT(sdkCalls("Camera::GetNextImage"), IsEmpty());
}

TEST_F(OskerrinFrames, MissingArrayIsAnsweredAsMemoryThatCannotBePinned) {
  startSmall();
  EXPECT_EQ(acquire(nullptr, false), 3);
  EXPECT_THAT(log(), ElementsAre("invalid memory"));
  // A null array is caught before any pin is tried, while the failed pin above leaves its get call
  // in the journal. The host sees the same line and the same 3 for both.
  EXPECT_THAT(pins(), IsEmpty());
  EXPECT_THAT(sdkCalls("Camera::GetNextImage"), IsEmpty());
}

// The missing camera is noticed only after the array has been pinned, so this early way out has to
// release it too. Code 1 sets it apart from the 16 logged for failures while fetching an image.
TEST_F(OskerrinFrames, FrameWithoutAnOpenCameraFailsWithCodeOne) {
  jbyteArray array = jvm.newByteArray(16, 0);
  EXPECT_EQ(acquire(array, false), 3);
  EXPECT_THAT(log(), ElementsAre("image capture failed with code: 1"));
  EXPECT_THAT(pins(), ElementsAre("GetPrimitiveArrayCritical", "ReleasePrimitiveArrayCritical mode=0"));
}

TEST_F(OskerrinFrames, SixteenBitFramesHoldTwoBytesPerPixel) {
  startSmall();
  // The pixel format cannot be written while the camera streams, so the mode change needs a stop
  // before it and a start after it.
  ASSERT_EQ(O(libStopAcquisition)(env(), obj()), 0);
  ASSERT_EQ(O(libSetVideoMode)(env(), obj(), 2), 0);
  ASSERT_EQ(O(libStartAcquisition)(env(), obj()), 0);
  forget();
  // Two bytes per pixel give 64 * 32 * 2 = 4096. One byte more in the array is already refused, as
  // the second request shows.
  jbyteArray exact = jvm.newByteArray(64 * 32 * 2, 0);
  EXPECT_EQ(acquire(exact, false), 0);
  jbyteArray tooLarge = jvm.newByteArray(64 * 32 * 2 + 1, 0);
  EXPECT_EQ(acquire(tooLarge, false), 3);
  EXPECT_EQ(log()[0], "buffer size error: buffer is 4096 bytes, QM asks for 4097 bytes");
}

// Region.

using OskerrinRegion = OskerrinTest;

TEST_F(OskerrinRegion, UnchangedRegionIsNotWritten) {
  open(kMono);
  // This is the region the camera has after opening, in the order width, height, x, y. Comparing
  // before writing saves the SDK calls.
  EXPECT_EQ(PGRSetROIFormat(env(), obj(), oskerrin.camera, 1920, 1200, 0, 0, PIXEL_FORMAT_KEEP), 0);
  EXPECT_THAT(sdkCalls("IInteger::SetValue"), IsEmpty());
  EXPECT_THAT(log(), IsEmpty());
}

// Offset and size together must fit the sensor at each step. Moving to x = 64 at the full width
// would need 64 + 1920 = 1984 columns of 1920, so the region first shrinks to its minimum of 16 x
// 8. At the end 64 + 1856 = 1920 fits exactly.
TEST_F(OskerrinRegion, NewOffsetsShrinkTheRegionFirstThenMoveAndSizeIt) {
  open(kMono);
  EXPECT_EQ(PGRSetROIFormat(env(), obj(), oskerrin.camera, 1920 - 64, 1200 - 32, 64, 32, PIXEL_FORMAT_KEEP),
            0);
  EXPECT_THAT(sdkCalls("IInteger::SetValue"),
              ElementsAre("IInteger::SetValue Width=16", "IInteger::SetValue Height=8",
                          "IInteger::SetValue OffsetX=64", "IInteger::SetValue OffsetY=32",
                          "IInteger::SetValue Width=1856", "IInteger::SetValue Height=1168"));
}

// With the offsets unchanged there is no need to shrink first. Both sizes are written even though
// the height stays at 1200.
TEST_F(OskerrinRegion, NewSizeAtTheSameOffsetsWritesWidthAndHeight) {
  open(kMono);
  EXPECT_EQ(PGRSetROIFormat(env(), obj(), oskerrin.camera, 640, 1200, 0, 0, PIXEL_FORMAT_KEEP), 0);
  EXPECT_THAT(sdkCalls("IInteger::SetValue"),
              ElementsAre("IInteger::SetValue Width=640", "IInteger::SetValue Height=1200"));
}

TEST_F(OskerrinRegion, SetClipLogsTheOldAndNewRegionAndSetsModeSevenOnlyWhenAsked) {
  open(kMono);
  // The node is given to the camera here with Mode0 current, so a switch to Mode7 can be told from
  // the starting state.
  spinControlSetEnumeration(kMono, SPIN_MAP_CAMERA, "VideoMode", "Mode0,Mode1,Mode7", "Mode0");
  EXPECT_EQ(O(libSetClip)(env(), obj(), 8, 4, 640, 480, JNI_FALSE), 0);
  EXPECT_EQ(enumValue(kMono, SPIN_MAP_CAMERA, "VideoMode"), "Mode0");
  EXPECT_EQ(O(libSetClip)(env(), obj(), 8, 4, 640, 480, JNI_TRUE), 0);
  EXPECT_EQ(enumValue(kMono, SPIN_MAP_CAMERA, "VideoMode"), "Mode7");
  // The second call asks for the region already in force: it still logs both regions and still
  // enables Mode7, so the mode does not depend on the region having changed.
  EXPECT_THAT(log(),
              ElementsAre("libSetClip:", "existing ROI: (x,y)=(0,0), (w,h)=(1920,1200), bin=0",
                          "new ROI: (x,y)=(8,4), (w,h)=(640,480), bin=0",
                          "libSetClip:", "existing ROI: (x,y)=(8,4), (w,h)=(640,480), bin=0",
                          "new ROI: (x,y)=(8,4), (w,h)=(640,480), bin=0", "PGRSetMode7: Mode7 enabled"));
  EXPECT_EQ(O(libGetWidth)(env(), obj()), 640);
  EXPECT_EQ(O(libGetHeight)(env(), obj()), 480);
}

TEST_F(OskerrinRegion, SetClipWithTwoByTwoBinningAskedForLeavesModeSevenAlone) {
  open(kMono);
  ASSERT_EQ(O(libSetBinning)(env(), obj(), 2), 0);
  spinControlJournalClear();
  EXPECT_EQ(O(libSetClip)(env(), obj(), 0, 0, 320, 240, JNI_TRUE), 0);
  // The node is not even looked up once 2x2 binning has been asked for, although the host passes
  // JNI_TRUE.
  EXPECT_THAT(sdkCalls("INodeMap::GetNode VideoMode"), IsEmpty());
}

TEST_F(OskerrinRegion, RegionThatTheCameraRefusesIsLoggedWithItsCodeAndAnswersFailure) {
  open(kMono);
  // The inner code 16 appears only in the last log line; the host gets 3.
  EXPECT_EQ(O(libSetClip)(env(), obj(), 0, 0, 641, 480, JNI_FALSE), 3);  // widths go in steps of 4
  const std::vector<std::string> lines = log();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(
      lines[3].rfind("IInteger::SetValue: Caught exception 'OutOfRangeException: 641 is not a step of 4", 0),
      0u);
  EXPECT_EQ(lines[4], "could not set clip 16");
}

TEST_F(OskerrinRegion, SetClipFailsOnlyWhenTheCurrentRegionCannotBeRead) {
  open(kMono);
  // Access is taken away after opening, so only the reading of the current region can fail. The
  // clip then ends before it logs or writes a new region.
  spinControlSetAccess(kMono, SPIN_MAP_CAMERA, "OffsetY", nullptr, SPIN_ACCESS_NA);
  EXPECT_EQ(O(libSetClip)(env(), obj(), 0, 0, 640, 480, JNI_FALSE), 3);
  EXPECT_THAT(log(), ElementsAre("libSetClip:", "libSetClip: Error fetching existing ROI"));
  // The width node itself is still readable, but the width is taken from the whole region, so one
  // unreadable part makes the answer 0.
  EXPECT_EQ(O(libGetWidth)(env(), obj()), 0);
}

TEST_F(OskerrinRegion, RegionOfAClosedCameraIsAMismatch) {
  open(kMono);
  O(libCloseCam)(env(), obj());
  forget();
  EXPECT_EQ(O(libSetClip)(env(), obj(), 0, 0, 640, 480, JNI_FALSE), 3);
  // Called directly, the function returns its own code for a camera that is not open, 2, which
  // libSetClip turns into 3 for the host.
  EXPECT_EQ(PGRSetROIFormat(env(), obj(), oskerrin.camera, 640, 480, 0, 0, PIXEL_FORMAT_KEEP), 2);
  EXPECT_THAT(log(),
              ElementsAre("libSetClip:", "libSetClip: Error fetching existing ROI", "CameraID mismatch"));
  // Both calls must be refused before they touch the SDK, as the camera is no longer open.
  EXPECT_THAT(sdkJournal(), IsEmpty());
}

TEST_F(OskerrinRegion, WidthAndHeightAreLoggedOnlyWhenTheyChange) {
  open(kMono);
  EXPECT_EQ(O(libGetWidth)(env(), obj()), 1920);
  EXPECT_EQ(O(libGetWidth)(env(), obj()), 1920);
  EXPECT_EQ(O(libGetHeight)(env(), obj()), 1200);
  EXPECT_EQ(O(libGetHeight)(env(), obj()), 1200);
  // Four calls leave two lines: the last logged value is remembered, so a host that polls the size
  // does not flood its log.
  EXPECT_THAT(log(), ElementsAre("libGetWidth: width=1920", "libGetHeight: height=1200"));
}

// Pixel format.

TEST_F(OskerrinRegion, PixelFormatIndexOutsideTheTableIsRefusedBeforeAnyRegionWrite) {
  open(kMono);
  // Both ends of the table are checked, and before the region, so a bad index leaves the camera as
  // it was. As -1 is refused, PIXEL_FORMAT_KEEP must stay a different value.
  EXPECT_EQ(PGRSetROIFormat(env(), obj(), oskerrin.camera, 640, 480, 0, 0, 11), 9);
  EXPECT_EQ(PGRSetROIFormat(env(), obj(), oskerrin.camera, 640, 480, 0, 0, -1), 9);
  EXPECT_THAT(log(), ElementsAre("unknown image type 11", "unknown image type -1"));
  EXPECT_THAT(sdkCalls("IInteger::SetValue"), IsEmpty());
}

TEST_F(OskerrinRegion, PixelFormatThatCannotBeWrittenWhileStreamingFails) {
  open(kMono);
  ASSERT_EQ(O(libStartAcquisition)(env(), obj()), 0);
  forget();
  // Index 11 would give 9 on an idle camera. Getting 16 here shows that access to the node is
  // checked before the index.
  EXPECT_EQ(PGRSetROIFormat(env(), obj(), oskerrin.camera, 640, 480, 0, 0, 11), 16);
  EXPECT_THAT(log(), ElementsAre("Cannot read PixelFormat node"));
}

TEST_F(OskerrinRegion, PixelFormatTheCameraLacksIsNamed) {
  open(kMono);
  // Index 2 is a valid place in the table, BayerRG8, so this gets past the index check and fails
  // at the mono camera's own list of formats.
  EXPECT_EQ(PGRSetROIFormat(env(), obj(), oskerrin.camera, 640, 480, 0, 0, 2), 16);
  EXPECT_THAT(log(), ElementsAre("Pixel Format 'BayerRG8' not available"));
}

// A format name as the camera might report it, with the status and table index expected for it; -1
// stands for a name that is not in the table.
struct FormatText {
  const char* text;
  PGRStatus result;
  int32_t index;
};

class OskerrinFormatText : public OskerrinTest, public testing::WithParamInterface<FormatText> {};

TEST_P(OskerrinFormatText, CurrentFormatIsMatchedIgnoringCase) {
  open(kMono);
  spinControlSetEnumeration(kMono, SPIN_MAP_CAMERA, "PixelFormat", GetParam().text, GetParam().text);
  // The outputs start with values that no case expects, so one that was never written shows up.
  int32_t w = 0, h = 0, x = 9, y = 9, bin = 9, index = 99;
  EXPECT_EQ(PGRGetROIFormat(env(), obj(), oskerrin.camera, &w, &h, &x, &y, &bin, &index), GetParam().result);
  // An unknown format still fills in the other outputs and sets the index to -1, though the status
  // is 16. Callers must not take a failure to mean that nothing was written.
  EXPECT_EQ(index, GetParam().index);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(bin, 0);
  if (GetParam().result != 0) {
    EXPECT_THAT(log(), ElementsAre(std::string("PGRGetROIFormat: unknown PixelFormatEntry '") +
                                   GetParam().text + "'\n"));
  }
}

// Case is ignored but the whole name has to match: Mono8x is not accepted as Mono8.
INSTANTIATE_TEST_SUITE_P(Texts, OskerrinFormatText,
                         testing::Values(FormatText{"Mono8", 0, 0}, FormatText{"BAYERRG16", 0, 3},
                                         FormatText{"bayerbg8", 0, 8}, FormatText{"BayerGB16", 0, 7},
                                         FormatText{"Mono12p", 16, -1}, FormatText{"Mono8x", 16, -1}));

TEST_F(OskerrinRegion, UnreadableRegionNodeLeavesEveryOutputUntouchedSilently) {
  open(kMono);
  spinControlRemoveNode(kMono, SPIN_MAP_CAMERA, "PixelFormat");
  // In contrast to an unknown format name, a missing node must fail before the first output is
  // written.
  int32_t out[6] = {7, 7, 7, 7, 7, 7};
  EXPECT_EQ(
      PGRGetROIFormat(env(), obj(), oskerrin.camera, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]),
      16);
  EXPECT_THAT(out, testing::Each(7));
  EXPECT_THAT(log(), IsEmpty());
}

TEST_F(OskerrinRegion, ExceptionWhileReadingTheRegionFailsWithoutTheExceptionLine) {
  open(kMono);
  // The exception is swallowed: the caller learns of it from the status 16 alone, while exceptions
  // in the write calls are logged.
  spinControlFailCall("IInteger::GetValue Height", "gone", 4, 0, 1);
  int32_t out[6] = {};
  EXPECT_EQ(
      PGRGetROIFormat(env(), obj(), oskerrin.camera, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]),
      16);
  EXPECT_THAT(log(), IsEmpty());
}

// A camera with its colour filter and current format, the mode the host asks for, and the lines
// and format that must result. The line about the old mode is left out of the list, as the test
// checks it separately.
struct ModeCase {
  const char* what;
  const char* filter;  // "None" for the mono camera
  const char* startFormat;
  int32_t mode;
  std::vector<std::string> linesAfterOldMode;
  const char* finalFormat;
};

class OskerrinVideoMode : public OskerrinTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(OskerrinVideoMode, ChoosesTheFormatOfTheSampleDepthAndPattern) {
  const ModeCase& c = GetParam();
  // The default cameras are removed so that each case has only a camera with its own filter. The
  // index comes from the add call and is not assumed.
  spinControlClearCameras();
  const int32_t cam = spinControlAddCamera("Test", 640, 480, c.filter);
  spinControlSetEnumeration(
      cam, SPIN_MAP_CAMERA, "PixelFormat",
      "Mono8,Mono16,BayerRG8,BayerRG16,BayerGR8,BayerGR16,BayerGB8,BayerGB16,BayerBG8,BayerBG16",
      c.startFormat);
  open(cam);
  EXPECT_EQ(O(libSetVideoMode)(env(), obj(), c.mode), 0);
  std::vector<std::string> lines = log();
  ASSERT_FALSE(lines.empty());
  // Only the part shared by all cases is compared, since the mode number that follows depends on
  // the starting format. The line is then dropped before the rest is compared.
  EXPECT_EQ(lines.front().rfind("old mode: (0,0) [640x480] mode=", 0), 0u) << lines.front();
  lines.erase(lines.begin());
  EXPECT_EQ(lines, c.linesAfterOldMode);
  EXPECT_EQ(enumValue(cam, SPIN_MAP_CAMERA, "PixelFormat"), c.finalFormat);
}

// Mode 2 asks for 16 bit samples, 0 and 1 for 8 bit. In the format table each 8 bit format has an
// even index and its 16 bit partner the next one: BayerBG8 is 8, so mode 2 on that camera requests
// 9, BayerBG16. Where the wanted format is already set, some cases log "Mode unchanged" and the
// two "again" cases log nothing more.
INSTANTIATE_TEST_SUITE_P(
    Modes, OskerrinVideoMode,
    testing::Values(
        ModeCase{"mono16",
                 "None",
                 "Mono8",
                 2,
                 {"requesting mode: 1", "Pixel Format set to 'Mono16'", "New mode 1 OK"},
                 "Mono16"},
        ModeCase{"mono16 again", "None", "Mono16", 2, {}, "Mono16"},
        ModeCase{"mono8 again", "None", "Mono8", 0, {}, "Mono8"},
        ModeCase{"mono other", "None", "Mono8", 1, {"libSetVideoMode: Mode unchanged"}, "Mono8"},
        ModeCase{"gr8",
                 "BayerGR",
                 "Mono8",
                 1,
                 {"requesting mode: 4", "Pixel Format set to 'BayerGR8'", "New mode 4 OK"},
                 "BayerGR8"},
        ModeCase{"bg16",
                 "BayerBG",
                 "BayerBG8",
                 2,
                 {"requesting mode: 9", "Pixel Format set to 'BayerBG16'", "New mode 9 OK"},
                 "BayerBG16"},
        ModeCase{"gb8 unchanged", "BayerGB", "BayerGB8", 0, {"libSetVideoMode: Mode unchanged"}, "BayerGB8"},
        ModeCase{"rg back to 8",
                 "BayerRG",
                 "BayerRG16",
                 0,
                 {"requesting mode: 2", "Pixel Format set to 'BayerRG8'", "New mode 2 OK"},
                 "BayerRG8"}));

TEST_F(OskerrinRegion, VideoModeTheCameraCannotTakeAnswersFailureWithBothLines) {
  open(kMono);
  spinControlRemoveEntry(kMono, SPIN_MAP_CAMERA, "PixelFormat", "Mono16");
  EXPECT_EQ(O(libSetVideoMode)(env(), obj(), 2), 3);
  // Two numberings meet in these lines: 1 is the table index of Mono16, and the 2 in the last line
  // is the mode the host passed.
  EXPECT_THAT(log(), ElementsAre("old mode: (0,0) [1920x1200] mode=0 bin=0", "requesting mode: 1",
                                 "Pixel Format 'Mono16' not available", "asking for type 1 failed",
                                 "could not set video mode: 2"));
  // The remembered index changes only after the camera took the format, so it still describes the
  // frames that will arrive.
  EXPECT_EQ(oskerrin.pixelFormatIndex, 0);
}

TEST_F(OskerrinRegion, VideoModeWritesTheCurrentRegionAgainAfterTheFormat) {
  open(kMono);
  ASSERT_EQ(O(libSetClip)(env(), obj(), 8, 4, 640, 480, JNI_FALSE), 0);
  spinControlJournalClear();
  EXPECT_EQ(O(libSetVideoMode)(env(), obj(), 2), 0);
  // The region passed along with the new format equals the current one, so no size or offset is
  // written, and the offset of 8 survives the change.
  EXPECT_THAT(sdkCalls("IInteger::SetValue"), IsEmpty());
  EXPECT_EQ(spinControlGetInteger(kMono, SPIN_MAP_CAMERA, "OffsetX"), 8);
  EXPECT_EQ(oskerrin.pixelFormatIndex, 1);
}

// Binning.

TEST_F(OskerrinRegion, TwoByTwoBinningHalvesTheMaximumAndLogsTheRegionBeforeAndAfter) {
  // The host speaks of binning by its factor, 2, while the log and the inner functions use a code:
  // bin=0 is 1x1 and bin=1 is 2x2. The sensor's 2448 x 2048 becomes 1224 x 1024.
  open(kColour);
  EXPECT_EQ(O(libSetBinning)(env(), obj(), 2), 0);
  EXPECT_THAT(
      log(),
      ElementsAre("libSetBinning: before binning change to 2 ROI: (x,y)=(0,0), (w,h)=(2448,2048), bin=0",
                  "after binning change ROI: (x,y)=(0,0), (w,h)=(1224,1024), bin=1"));
  EXPECT_EQ(O(libGetMaxWidth)(env(), obj()), 1224);
  EXPECT_EQ(O(libGetMaxHeight)(env(), obj()), 1024);
  EXPECT_EQ(O(libGetMaxWidth)(env(), obj()), 1224);
  EXPECT_EQ(log()[2], "Max width = 1224");
  EXPECT_EQ(log()[3], "Max height = 1024");
  // Two lines come from the binning change and one each from the maximum width and height. The
  // repeated width query adds none.
  EXPECT_EQ(log().size(), 4u);
}

class OskerrinBinningOneByOne : public OskerrinTest, public testing::WithParamInterface<int32_t> {};

TEST_P(OskerrinBinningOneByOne, EveryValueButTwoAsksForOneByOne) {
  open(kColour);
  // Starting from 2x2 makes the return to 1x1 visible; a camera already at 1x1 would pass without
  // any write.
  ASSERT_EQ(O(libSetBinning)(env(), obj(), 2), 0);
  EXPECT_EQ(O(libSetBinning)(env(), obj(), GetParam()), 0);
  EXPECT_EQ(spinControlGetInteger(kColour, SPIN_MAP_CAMERA, "BinningHorizontal"), 1);
  EXPECT_EQ(O(libGetMaxWidth)(env(), obj()), 2448);
}

INSTANTIATE_TEST_SUITE_P(Values, OskerrinBinningOneByOne, testing::Values(1, 4, 0, -2));

// Only the horizontal factor becomes 2, which neither code 0 nor code 1 describes. The read itself
// succeeds, so the mismatch is found in the status output and not in the result.
TEST_F(OskerrinRegion, UnequalBinningReadsAsStatusThree) {
  open(kMono);
  spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "BinningHorizontal", 2, 1, 4);
  int32_t status = -1;
  EXPECT_EQ(PGRGetBinning(env(), obj(), oskerrin.camera, &status), 0);
  EXPECT_EQ(status, 3);
}

TEST_F(OskerrinRegion, BinningCodeBeyondOneIsRefusedWithoutAWrite) {
  open(kMono);
  // The argument is the code, not the factor: libSetBinning(2) reaches this function as 1, and a 2
  // passed here is out of range.
  EXPECT_EQ(PGRSetBinning(env(), obj(), oskerrin.camera, 2), 16);
  EXPECT_THAT(log(), ElementsAre("Requested binning mode not supported"));
  EXPECT_THAT(sdkCalls("IInteger::SetValue"), IsEmpty());
}

TEST_F(OskerrinRegion, ReadOnlyBinningNodeIsSkippedSilentlyOnlyWhenAlreadyAtTheFactor) {
  open(kMono);
  spinControlSetAccess(kMono, SPIN_MAP_CAMERA, "BinningVertical", nullptr, SPIN_ACCESS_RO);
  EXPECT_EQ(PGRSetBinning(env(), obj(), oskerrin.camera, 1), 16);
  EXPECT_THAT(sdkCalls("IInteger::SetValue"), IsEmpty());
  spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "BinningVertical", 2, 1, 4);
  EXPECT_EQ(PGRSetBinning(env(), obj(), oskerrin.camera, 1), 0);
  EXPECT_THAT(sdkCalls("IInteger::SetValue"), ElementsAre("IInteger::SetValue BinningHorizontal=2"));
  EXPECT_THAT(log(), IsEmpty());
}

TEST_F(OskerrinRegion, FailedBinningChangeKeepsTheModeInForce) {
  open(kMono);
  spinControlRemoveNode(kMono, SPIN_MAP_CAMERA, "BinningVertical");
  EXPECT_EQ(O(libSetBinning)(env(), obj(), 2), 3);
  // The first two lines come from reading the region before the change. That failure does not stop
  // the attempt; the last two come from the change itself, with 1 as the code for 2x2.
  EXPECT_THAT(log(),
              ElementsAre("Cannot read BinningVertical", "PGRGetROIFormat: cannot get binning status\n",
                          "Cannot access BinningVertical", "Error setting binning: 1"));
  // The stored mode must keep matching the camera, since later decisions, such as whether a clip
  // sets Mode7, depend on binning.
  EXPECT_EQ(oskerrin.binningMode, 0);
}

TEST_F(OskerrinRegion, InitCamOfACameraOpenedAtTwoByTwoFindsTheFullSensor) {
  // The open sets 1x1 first; a camera that keeps 2x2 is reported at twice its maximum.
  spinControlSetAccess(kMono, SPIN_MAP_CAMERA, "BinningHorizontal", nullptr, SPIN_ACCESS_RO);
  spinControlSetAccess(kMono, SPIN_MAP_CAMERA, "BinningVertical", nullptr, SPIN_ACCESS_RO);
  spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "BinningHorizontal", 2, 1, 4);
  spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "BinningVertical", 2, 1, 4);
  // At 2x2 the camera reports half its sensor, 960 x 600. The open has to double both, giving the
  // 1920 x 1200 expected below.
  spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "WidthMax", 960, 960, 960);
  spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "HeightMax", 600, 600, 600);
  spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "Width", 960, 16, 960);
  spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "Height", 600, 8, 600);
  O(libNumberCams)(env(), obj());
  ASSERT_EQ(O(libInitCam)(env(), obj(), kMono), 0);
  EXPECT_EQ(oskerrin.camera.sensorMaxWidth, 1920);
  EXPECT_EQ(oskerrin.camera.sensorMaxHeight, 1200);
}

TEST_F(OskerrinRegion, MaximumSizeIsReadOncePerOpenedIndex) {
  open(kMono);
  int32_t w = 0, h = 0;
  EXPECT_EQ(PGRGetMaxWidthAndHeight(env(), obj(), oskerrin.camera, &w, &h), 0);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1200);
  // Opening the camera has already read the size, so this answer comes from the cache without an
  // SDK read.
  EXPECT_THAT(sdkCalls("IInteger::GetValue WidthMax"), IsEmpty());
  // No opened camera has index -1, so the cache no longer matches and the next call must read the
  // nodes again. Only then can the missing HeightMax be noticed.
  oskerrin.maxSizeCacheIndex = -1;
  spinControlRemoveNode(kMono, SPIN_MAP_CAMERA, "HeightMax");
  EXPECT_EQ(PGRGetMaxWidthAndHeight(env(), obj(), oskerrin.camera, &w, &h), 16);
  EXPECT_THAT(log(), ElementsAre("Cannot read HeightMax"));
}
