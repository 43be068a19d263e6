// Wendrith's frame delivery: pinning, the frame wait, scripted and packed frames, and every failure path.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "wendrith_camera.h"
#include "wendrith_fixture.h"

namespace {

// Drives the plug-in's frame path through its native methods against a simulated SDK, then checks
// three records: what the host logged, which JNI calls pinned and released the array, and which
// SDK calls fetched and requeued the buffer. The shared setup leaves camera 0 streaming a small
// 8-bit region with both journals empty, so a test sees just its own calls. From there a test may
// script the next frame, inject a failing SDK call or reopen the camera, and then asks for a
// frame. A request answers 0 when the frame was delivered and its buffer given back, and 3
// otherwise, with the reason in the log. The plug-in keeps its camera in the global arenaCamera,
// so state lasts between calls and has to be put back where a test changes it directly.
constexpr jint kWidth = 64;
constexpr jint kHeight = 48;
constexpr size_t kPixels = kWidth * kHeight;

// Opens, sizes and starts camera 0 before each test. The tests that need another exposure or frame
// interval open the camera again themselves, because those are settled before the stream starts.
class WendrithFrames : public WendrithFixture {
 protected:
  // The base setup has to run first, since it closes the camera and resets the simulated SDK. The
  // region and the sample depth are set before the start, and the journals are emptied last, so
  // that a count such as one requeue means the test's own request. A failed ASSERT here keeps the
  // test body from running.
  void SetUp() override {
    WendrithFixture::SetUp();
    ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
    W(libSetClip)(env(), obj(), 0, 0, kWidth, kHeight, JNI_FALSE);
    W(libSetVideoMode)(env(), obj(), 0);
    ASSERT_EQ(W(libStartAcquisition)(env(), obj()), 0);
    forget();
  }

  // Gives 0 for a delivered frame and 3 for a refused one. The elements flag asks for
  // GetByteArrayElements, and without it the array is pinned with GetPrimitiveArrayCritical unless
  // the exposure is very long.
  jint acquire(jbyteArray array, bool elements = false) {
    return W(libAcquireSingleFrame)(env(), obj(), nullptr, array, 0, elements ? JNI_TRUE : JNI_FALSE);
  }

  // The JNI journal puts the release before every log line of the call.
  void expectReleasedBeforeTheFirstLine(bool elements) {
    // JNI forbids other JNI calls while a critical pin is held, and logging to the host is such a
    // call, so the plug-in has to collect its lines and send them after the release. Mode 0 copies
    // the elements back and frees the pin; the exact text in the search also rules out a release
    // with another mode.
    const int release =
        jvm.indexOf(elements ? "ReleaseByteArrayElements mode=0" : "ReleasePrimitiveArrayCritical mode=0");
    // A missing release would give a negative index, which would pass the comparison below, so it
    // is ruled out first.
    ASSERT_GE(release, 0);
    const int firstLine = jvm.indexOf("logFromNative");
    if (firstLine >= 0) {
      EXPECT_LT(release, firstLine);
    }
    // One release and no pin left: a second release of the same array would be as wrong as none.
    EXPECT_EQ(jvm.calls(elements ? "ReleaseByteArrayElements" : "ReleasePrimitiveArrayCritical").size(), 1u);
    EXPECT_EQ(jvm.pinsHeld(), 0);
  }
};

// The plain successful path: one critical pin, one fetch, one requeue, and no log line. The wait
// of 520 ms is the default exposure of 10000 us divided by 500, which is 20, plus 500.
TEST_F(WendrithFrames, AMono8FrameIsCopiedIntoTheCriticallyPinnedArrayAndTheBufferGoesBack) {
  jbyteArray array = jvm.newByteArray(kPixels);
  ASSERT_EQ(acquire(array), 0);
  EXPECT_TRUE(jvm.logs().empty());
  EXPECT_EQ(jvm.calls("GetPrimitiveArrayCritical").size(), 1u);
  EXPECT_TRUE(jvm.calls("GetByteArrayElements").empty());
  expectReleasedBeforeTheFirstLine(false);
  EXPECT_EQ(sdkCalls("acDeviceGetBuffer"), Strings{"acDeviceGetBuffer timeout=520"})
      << "exposure read at open";
  EXPECT_EQ(sdkCalls("acDeviceRequeueBuffer").size(), 1u);
  EXPECT_EQ(arenaControlBuffersLent(0), 0);
  const std::vector<jbyte> first = jvm.bytes(array);
  // Counts the non-zero bytes, so that an array which was pinned and released but hardly written
  // does not pass for a frame.
  size_t lit = 0;
  for (jbyte b : first) lit += b != 0 ? 1 : 0;
  EXPECT_GT(lit, kPixels / 2) << "the scene was drawn";
  // Up to 15 frames may already wait, drawn as the scene stands now, if this reader was held up:
  // 20 more take at least five that the camera made later.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(acquire(array), 0);
  EXPECT_NE(jvm.bytes(array), first) << "the scene drifts";
}

// The critical form may hold up the garbage collector for as long as the pin lasts, so a very long
// wait has to use the elements form even when the flag is off. The first half asks by flag, the
// second by exposure alone.
TEST_F(WendrithFrames, TheElementsFormIsTakenByFlagOrForExposuresBeyondASecondThousandSeconds) {
  jbyteArray array = jvm.newByteArray(kPixels);
  ASSERT_EQ(acquire(array, true), 0);
  EXPECT_EQ(jvm.calls("GetByteArrayElements").size(), 1u);
  expectReleasedBeforeTheFirstLine(true);
  forget();
  // Written straight into the plug-in's state, because no call could get the camera to accept it.
  // 1.5e9 us divided by 500 is 3000000, plus 500 gives the expected wait of 3000500 ms.
  arenaCamera.exposure = 1.5e9;  // beyond any camera here; the state decides the pin
  ASSERT_EQ(acquire(array, false), 0);
  EXPECT_EQ(jvm.calls("GetByteArrayElements").size(), 1u);
  EXPECT_TRUE(jvm.calls("GetPrimitiveArrayCritical").empty());
  EXPECT_EQ(sdkCalls("acDeviceGetBuffer"), Strings{"acDeviceGetBuffer timeout=3000500"});
  // arenaCamera is global and outlives this test, so the invented exposure is taken out again.
  arenaCamera.exposure = 0.0;
}

struct TimeoutCase {
  // Exposure in microseconds as the host sets it, beside the journal entry of the fetch it must
  // lead to.
  jint exposureUs;
  const char* getBuffer;
};

class WendrithFrameWait : public WendrithFrames, public testing::WithParamInterface<TimeoutCase> {};

// Opens the camera again after changing its node, then sets region, exposure and stream in that
// order, as the setup does. The frame interval stays at the fixture's 2 ms, so that even the row
// with a two second exposure finishes quickly; the wait is read from the journal and not measured.
TEST_P(WendrithFrameWait, IsTwiceTheExposureInMillisecondsPlusHalfASecond) {
  arenaControlSetFloat(0, "ExposureInterval", 0.0, 0.0, 1e6);  // frame periods of whole microseconds
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  W(libSetClip)(env(), obj(), 0, 0, kWidth, kHeight, JNI_FALSE);
  ASSERT_EQ(W(libSetValue)(env(), obj(), 1, GetParam().exposureUs), 0);
  ASSERT_EQ(W(libStartAcquisition)(env(), obj()), 0);
  forget();
  ASSERT_EQ(acquire(jvm.newByteArray(kPixels)), 0);
  EXPECT_EQ(sdkCalls("acDeviceGetBuffer"), Strings{GetParam().getBuffer});
}

// 20000 us gives 40 + 500 = 540, and 2000000 us gives 4000 + 500 = 4500. 1250 us gives 2.5, which
// is cut to 2, so the wait is 502 and not 503.
INSTANTIATE_TEST_SUITE_P(Exposures, WendrithFrameWait,
                         testing::Values(TimeoutCase{20000, "acDeviceGetBuffer timeout=540"},
                                         TimeoutCase{2000000, "acDeviceGetBuffer timeout=4500"},
                                         TimeoutCase{1250, "acDeviceGetBuffer timeout=502"}));

// With no pin there is no memory to fill, so the request ends before it touches the stream: no
// buffer is fetched that would have to go back. Nothing may be released either, which the prefix
// "Release" checks for both pin forms at once.
TEST_F(WendrithFrames, AFailedPinLogsInvalidMemoryAndFetchesNothing) {
  jvm.failPins(1);
  EXPECT_EQ(acquire(jvm.newByteArray(kPixels)), 3);
  EXPECT_EQ(hostLog(jvm), Strings{"invalid memory"});
  EXPECT_TRUE(jvm.calls("Release").empty());
  EXPECT_TRUE(sdkCalls("acDeviceGetBuffer").empty());
}

// Reopening without a start leaves an open camera with no stream. The array is pinned before the
// stream is checked, so this early refusal also has to release the pin before its two lines reach
// the host. The SDK is not asked for a buffer.
TEST_F(WendrithFrames, BeforeTheStreamStartsTheFrameIsRefusedAsNoData) {
  W(libCloseCam)(env(), obj());
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  forget();
  EXPECT_EQ(acquire(jvm.newByteArray(kPixels)), 3);
  EXPECT_EQ(hostLog(jvm), (Strings{"Video is not running", "image capture failed with code: -1008"}));
  expectReleasedBeforeTheFirstLine(false);
  EXPECT_TRUE(sdkCalls("acDeviceGetBuffer").empty());
}

// Stopping the acquisition does not end the stream in this plug-in, so a frame asked for
// afterwards is still delivered and answers 0.
TEST_F(WendrithFrames, AfterStopAcquisitionTheRunningStreamStillServesFrames) {
  ASSERT_EQ(W(libStopAcquisition)(env(), obj()), 0);
  EXPECT_EQ(acquire(jvm.newByteArray(kPixels)), 0);
}

// Checks the rule alone, with no camera. 999 us gives 1.998, cut to 1, so 501. A negative or NaN
// exposure falls back to 500, and 1e13 us, which would be 2e10 ms, is held at the largest int. The
// limits matter because converting NaN or an out-of-range double to an integer is undefined in
// C++.
TEST(WendrithFrameWaitRule, IsTheExposureOver500Plus500MillisecondsWithinAnInt) {
  const struct {
    double exposureUs;
    int32_t ms;
  } cases[] = {{0.0, 500},  {20000.0, 540},      {2000000.0, 4500}, {999.0, 501},
               {-5.0, 500}, {std::nan(""), 500}, {1e13, 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(frameTimeoutMs(c.exposureUs), c.ms) << c.exposureUs;
}

// Scripted frames.

struct ScriptCase {
  // Also becomes the end of the test's name, so two rows must not have texts that turn into the
  // same name.
  const char* what;
  int32_t width, height;
  uint64_t format;
  int64_t filled;  // -1: as rendered
  int32_t incomplete;
  size_t arrayBytes;
  // A non-zero code also means that the request answers 3, since the host gets the detail from the
  // log and not from the result.
  int32_t code;   // 0 or the code in "image capture failed with code: %d"
  Strings lines;  // the lines before "image capture failed ..."
  bool arrayWritten;
};

class WendrithScripted : public WendrithFrames, public testing::WithParamInterface<ScriptCase> {};

// Scripts one frame, asks for it, and checks result, log, pin, buffer and array together. The
// point common to every row is that one requeue happens and no buffer stays lent, whether the
// frame was delivered or refused.
TEST_P(WendrithScripted, DeliversOrRefusesAndAlwaysGivesTheBufferBack) {
  const ScriptCase& c = GetParam();
  std::vector<uint8_t> data;
  if (c.filled >= 0) data.assign(static_cast<size_t>(c.filled), 0x5A);
  // A filled size of zero needs the override, because no data together with an override of -1
  // means a frame rendered by the simulated camera. So 0 passes no data and override 0, 3072
  // passes 3072 bytes and override -1, and -1 passes no data and override -1.
  const int64_t filledOverride = c.filled == 0 ? 0 : -1;
  arenaControlScriptFrame(c.width, c.height, c.format, c.filled > 0 ? data.data() : nullptr, data.size(),
                          filledOverride, c.incomplete);
  jbyteArray array = jvm.newByteArray(c.arrayBytes, 0x11);
  // The same frame must be handled alike under both pin forms. The first pass takes the frame
  // scripted above.
  for (bool elements : {false, true}) {
    // A scripted frame serves one request, so the second pass scripts it again. The journals are
    // emptied and the array refilled, or the counts and the untouched check would still see the
    // first pass.
    if (elements) {
      forget();
      arenaControlScriptFrame(c.width, c.height, c.format, c.filled > 0 ? data.data() : nullptr, data.size(),
                              filledOverride, c.incomplete);
      std::fill(jvm.bytes(array).begin(), jvm.bytes(array).end(), 0x11);
    }
    EXPECT_EQ(acquire(array, elements), c.code == 0 ? 0 : 3);
    // The specific line comes first and the general one with the code last; the whole log is
    // compared, so an extra line fails too.
    Strings expected = c.lines;
    if (c.code != 0) expected.push_back("image capture failed with code: " + std::to_string(c.code));
    EXPECT_EQ(hostLog(jvm), expected);
    expectReleasedBeforeTheFirstLine(elements);
    EXPECT_EQ(sdkCalls("acDeviceRequeueBuffer").size(), 1u);
    EXPECT_EQ(arenaControlBuffersLent(0), 0);
    // The array starts as 0x11 and the scripted data is 0x5A, so one changed byte is enough to
    // show that the plug-in wrote to it. A refused frame must leave every byte as it was, not a
    // half-copied picture.
    bool untouched = true;
    for (jbyte b : jvm.bytes(array)) untouched = untouched && b == 0x11;
    EXPECT_EQ(!untouched, c.arrayWritten);
  }
}

// The region has 64 * 48 = 3072 pixels. Mono10p packs them into 3840 bytes and is delivered as
// 3072; Mono12p packs them into 4608 and is delivered as 6144, two bytes a pixel, which is why it
// does not fit an 8-bit array. Data larger than the array gives -1016. Data shorter than its
// pixels, a frame smaller than the array, a format that cannot be delivered and an incomplete
// buffer give -1013. So the array has to match the delivered size exactly, in both directions.
INSTANTIATE_TEST_SUITE_P(
    Frames, WendrithScripted,
    testing::Values(
        ScriptCase{"mono8 filling the array exactly",
                   kWidth,
                   kHeight,
                   AC_PFNC_Mono8,
                   kPixels,
                   0,
                   kPixels,
                   0,
                   {},
                   true},
        ScriptCase{"mono8 one byte too long",
                   kWidth,
                   kHeight,
                   AC_PFNC_Mono8,
                   kPixels + 1,
                   0,
                   kPixels,
                   -1016,
                   {"ArenaGetVideoData: buffer size 3073 larger than qm buffer size 3072\n"},
                   false},
        ScriptCase{"mono16 into an 8-bit array",
                   kWidth,
                   kHeight,
                   AC_PFNC_Mono16,
                   2 * kPixels,
                   0,
                   kPixels,
                   -1016,
                   {"ArenaGetVideoData: buffer size 6144 larger than qm buffer size 3072\n"},
                   false},
        ScriptCase{"mono16 into a 16-bit array",
                   kWidth,
                   kHeight,
                   AC_PFNC_Mono16,
                   2 * kPixels,
                   0,
                   2 * kPixels,
                   0,
                   {},
                   true},
        ScriptCase{"mono10p into an 8-bit array",
                   kWidth,
                   kHeight,
                   AC_PFNC_Mono10p,
                   kPixels * 10 / 8,
                   0,
                   kPixels,
                   0,
                   {},
                   true},
        ScriptCase{"mono12p into a 16-bit array",
                   kWidth,
                   kHeight,
                   AC_PFNC_Mono12p,
                   kPixels * 3 / 2,
                   0,
                   2 * kPixels,
                   0,
                   {},
                   true},
        ScriptCase{"mono12p into an 8-bit array",
                   kWidth,
                   kHeight,
                   AC_PFNC_Mono12p,
                   kPixels * 3 / 2,
                   0,
                   kPixels,
                   -1016,
                   {"ArenaGetVideoData: buffer size 6144 larger than qm buffer size 3072\n"},
                   false},
        ScriptCase{"mono10p whose data is shorter than its pixels",
                   kWidth,
                   kHeight,
                   AC_PFNC_Mono10p,
                   100,
                   0,
                   kPixels,
                   -1013,
                   {"ArenaGetVideoData: image data size 100 smaller than its pixels need 3840\n"},
                   false},
        ScriptCase{"mono8 whose filled size is below its pixels",
                   kWidth,
                   kHeight,
                   AC_PFNC_Mono8,
                   100,
                   0,
                   kPixels,
                   -1013,
                   {"ArenaGetVideoData: image data size 100 smaller than its pixels need 3072\n"},
                   false},
        ScriptCase{"mono16 whose filled size is below its pixels",
                   kWidth,
                   kHeight,
                   AC_PFNC_Mono16,
                   kPixels,
                   0,
                   2 * kPixels,
                   -1013,
                   {"ArenaGetVideoData: image data size 3072 smaller than its pixels need 6144\n"},
                   false},
        ScriptCase{"mono8 into a 16-bit array",
                   kWidth,
                   kHeight,
                   AC_PFNC_Mono8,
                   kPixels,
                   0,
                   2 * kPixels,
                   -1013,
                   {"ArenaGetVideoData: frame size 3072 smaller than qm buffer size 6144\n"},
                   false},
        ScriptCase{"a smaller mono8 frame",
                   10,
                   10,
                   AC_PFNC_Mono8,
                   100,
                   0,
                   kPixels,
                   -1013,
                   {"ArenaGetVideoData: frame size 100 smaller than qm buffer size 3072\n"},
                   false},
        ScriptCase{"an empty buffer of the region's size",
                   0,
                   0,
                   AC_PFNC_Mono8,
                   0,
                   0,
                   kPixels,
                   -1013,
                   {"ArenaGetVideoData: image data size 0 smaller than its pixels need 3072\n"},
                   false},
        ScriptCase{"a format outside the delivery table",
                   kWidth,
                   kHeight,
                   AC_PFNC_BayerRG8,
                   kPixels,
                   0,
                   kPixels,
                   -1013,
                   {"ArenaGetVideoData: pixel format 0x01080009 cannot be delivered\n"},
                   false},
        ScriptCase{"an incomplete buffer",
                   0,
                   0,
                   0,
                   -1,
                   1,
                   kPixels,
                   -1013,
                   {"GetVideoData: BufferIsIncomplete: acBufferIsIncomplete: packets missing from the frame"},
                   false}),
    [](const testing::TestParamInfo<ScriptCase>& info) {
      // Test names in GoogleTest may hold only letters, digits and underscores, so every other
      // character becomes an underscore: "no buffer" would give no_buffer. The cast to unsigned
      // char is needed because isalnum is undefined for negative values.
      std::string name;
      for (const char* c = info.param.what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// Calls the fetch directly, since a request through the native method ends at a failed pin and
// cannot bring a null destination this far. The buffer has been fetched by the time the null is
// noticed, so it still has to go back. The line stays in the DeferredLog until flush sends it to
// the host.
TEST_F(WendrithFrames, AFrameWithoutADestinationHasItsOwnStatusAndLine) {
  DeferredLog log;
  EXPECT_EQ(ArenaGetVideoData(&arenaCamera, nullptr, static_cast<int32_t>(kPixels), 500, log), -1015);
  log.flush(env(), obj());
  EXPECT_EQ(hostLog(jvm), Strings{"ArenaGetVideoData: null image data or destination\n"});
  EXPECT_EQ(sdkCalls("acDeviceRequeueBuffer").size(), 1u);
  EXPECT_EQ(arenaControlBuffersLent(0), 0);
}

struct FetchFailure {
  // The row's text, used for the test name in the same way as in the scripted frames.
  const char* what;
  // The SDK call that fails once with the I/O error, -1010.
  const char* function;
  Strings lines;
  // Whether a requeue was attempted, not whether it worked: the journal records a refused call
  // too, so the last row has true here although its buffer stays lent.
  bool requeued;
  bool arrayWritten;
};

class WendrithFetchFailure : public WendrithFrames, public testing::WithParamInterface<FetchFailure> {};

// Fails one call on the way from fetch to requeue. Once a buffer has been fetched, each later
// failure must still try to give it back, and the request answers 3 with the SDK's status in the
// last log line, whatever step failed.
TEST_P(WendrithFetchFailure, ReturnsTheSdkStatusAfterItsLinesAndKeepsNoBuffer) {
  arenaControlFailCall(GetParam().function, nullptr, AC_ERR_IO, 0, 1);
  jbyteArray array = jvm.newByteArray(kPixels, 0x11);
  EXPECT_EQ(acquire(array), 3);
  Strings expected = GetParam().lines;
  expected.push_back("image capture failed with code: -1010");
  EXPECT_EQ(hostLog(jvm), expected);
  expectReleasedBeforeTheFirstLine(false);
  EXPECT_EQ(sdkCalls("acDeviceRequeueBuffer").size(), GetParam().requeued ? 1u : 0u);
  // Only a refused requeue leaves the buffer lent. The comparison goes through std::string because
  // comparing two char pointers would compare addresses and not texts.
  EXPECT_EQ(arenaControlBuffersLent(0), GetParam().function == std::string("acDeviceRequeueBuffer") ? 1 : 0);
  bool untouched = true;
  for (jbyte b : jvm.bytes(array)) untouched = untouched && b == 0x11;
  EXPECT_EQ(!untouched, GetParam().arrayWritten);
}

// Without a buffer there is nothing to requeue, so the first row expects no attempt. In the last
// row the pixels were copied before the requeue failed, so the array is written and the request
// still answers 3.
INSTANTIATE_TEST_SUITE_P(
    Failures, WendrithFetchFailure,
    testing::Values(
        FetchFailure{"no buffer",
                     "acDeviceGetBuffer",
                     {"GetVideoData failed: acDeviceGetBuffer failed: injected -1010\n"},
                     false,
                     false},
        FetchFailure{
            "incomplete query",
            "acBufferIsIncomplete",
            {"GetVideoData: BufferIsIncomplete call failed: acBufferIsIncomplete failed: injected -1010"},
            true,
            false},
        FetchFailure{"width query", "acImageGetWidth", {}, true, false},
        FetchFailure{"data query", "acImageGetData", {}, true, false},
        FetchFailure{"filled size query", "acBufferGetSizeFilled", {}, true, false},
        FetchFailure{"giving the buffer back", "acDeviceRequeueBuffer", {}, true, true}),
    [](const testing::TestParamInfo<FetchFailure>& info) {
      std::string name;
      for (const char* c = info.param.what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// A buffer that the SDK would not take back is given back before anything else is asked of the
// stream, so refused requeues never starve it of its 16 buffers. Rows: what the host does next.
struct HeldBufferCase {
  const char* what;
  int requeueRefusals;  // requeues refused in a row, from the first frame's own on
  int framesAfter;      // frame requests after the first
  jint lastResult;      // of the last of them
};

class WendrithHeldBuffer : public WendrithFrames, public testing::WithParamInterface<HeldBufferCase> {};

// Follows one held buffer through later requests. A request first tries to give the held buffer
// back; if that is refused it answers 3 without fetching, so the number lent stays at one however
// often the SDK refuses.
TEST_P(WendrithHeldBuffer, GoesBackBeforeTheNextFetch) {
  arenaControlFailCall("acDeviceRequeueBuffer", nullptr, AC_ERR_IO, 0, GetParam().requeueRefusals);
  jbyteArray array = jvm.newByteArray(kPixels);
  EXPECT_EQ(acquire(array), 3) << "the frame is in the array, but its buffer is not back";
  EXPECT_EQ(arenaControlBuffersLent(0), 1);
  jint result = -1;
  // With 20 refusals the first frame uses one and the 19 requests after it use one each, so the
  // last of them still answers 3. With a single refusal the next request finds none left, gives
  // the buffer back, fetches and answers 0.
  for (int i = 0; i < GetParam().framesAfter; ++i) result = acquire(array);
  EXPECT_EQ(result, GetParam().lastResult);
  EXPECT_LE(arenaControlBuffersLent(0), 1) << "never more than the one held";
  // From here requeues work again, so one request must both clear the held buffer and deliver a
  // frame.
  arenaControlClearFailures();
  forget();
  EXPECT_EQ(acquire(array), 0);
  EXPECT_EQ(arenaControlBuffersLent(0), 0);
  W(libCloseCam)(env(), obj());
}

INSTANTIATE_TEST_SUITE_P(
    Frames, WendrithHeldBuffer,
    testing::Values(HeldBufferCase{"one refusal, the next frame gives it back first", 1, 1, 0},
                    HeldBufferCase{"refused for every one of the 16 buffers and more", 20, 19, 3},
                    HeldBufferCase{"refused once more at the next frame, which then takes no buffer", 2, 1,
                                   3}),
    [](const testing::TestParamInfo<HeldBufferCase>& info) {
      std::string name;
      for (const char* c = info.param.what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// Changing the region stops the stream and starts it again, and a buffer belongs to the stream it
// was fetched from. The held one therefore has to go back while that stream still runs. The last
// request takes 128 * 48 = 6144 bytes, the new region's size, which shows that the stream
// restarted.
TEST_F(WendrithFrames, AHeldBufferGoesBackBeforeAChangeStopsTheStream) {
  arenaControlFailCall("acDeviceRequeueBuffer", nullptr, AC_ERR_IO, 0, 1);
  jbyteArray array = jvm.newByteArray(kPixels);
  EXPECT_EQ(acquire(array), 3);
  forget();
  EXPECT_EQ(W(libSetClip)(env(), obj(), 0, 0, kWidth * 2, kHeight, JNI_FALSE), 0);
  const int requeue = sdkIndexOf("acDeviceRequeueBuffer");
  // Without this a requeue that never happened would have index -1 and pass as earlier than the
  // stop.
  ASSERT_GE(requeue, 0);
  EXPECT_LT(requeue, sdkIndexOf("acDeviceStopStream"));
  EXPECT_EQ(arenaControlBuffersLent(0), 0);
  EXPECT_EQ(acquire(jvm.newByteArray(kPixels * 2)), 0);
}

// A frame every five seconds cannot arrive within a wait of about half a second. The camera is
// closed and opened again after the interval changes, because the stream from the setup may
// already have finished frames waiting, which would be served at once.
TEST_F(WendrithFrames, ATimeOutWaitsForTheFrameWaitAndReportsTheSdkStatus) {
  arenaControlSetFrameIntervalMs(5000.0);
  W(libCloseCam)(env(), obj());
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  W(libSetClip)(env(), obj(), 0, 0, kWidth, kHeight, JNI_FALSE);
  ASSERT_EQ(W(libStartAcquisition)(env(), obj()), 0);
  forget();
  EXPECT_EQ(acquire(jvm.newByteArray(kPixels)), 3);
  EXPECT_EQ(hostLog(jvm), (Strings{"GetVideoData failed: acDeviceGetBuffer failed: timeout\n",
                                   "image capture failed with code: -1011"}));
  // The journal has no entry for the end of a call, so the wait is taken as the time between the
  // fetch and the SDK call recorded after it. That is why a fetch in the last entry is passed
  // over; if none qualifies, waited stays at -1 and the check fails.
  const int32_t last = arenaControlJournalCount();
  int64_t waited = -1;
  for (int32_t i = 0; i < last; ++i) {
    char text[256];
    arenaControlJournalEntry(i, text, sizeof text);
    if (std::strncmp(text, "acDeviceGetBuffer", 17) == 0 && i + 1 < last) {
      waited = arenaControlJournalTimeUs(i + 1) - arenaControlJournalTimeUs(i);
    }
  }
  EXPECT_GE(waited, 490000) << "the 500 ms wait";
}

// Packed pixels as the camera sends them.

TEST_F(WendrithFrames, Mono10pFrameOfFourByTwoKeepsTheUpperEightBitsOfEachPixel) {
  // Mono10p puts pixels end to end, lowest bit first, so 8 pixels of 10 bits fill exactly 10
  // bytes. The delivered byte drops the two lowest bits: 0x155 becomes 0x55, 0x2AA becomes 0xAA,
  // 0x004 becomes 0x01 and 0x0FF becomes 0x3F.
  const uint16_t pixels[8] = {0x3FF, 0x000, 0x155, 0x2AA, 0x004, 0x3FC, 0x200, 0x0FF};
  uint8_t packed[10] = {0};
  size_t bit = 0;
  for (uint16_t p : pixels) {
    // bit runs on across pixels, so a pixel may straddle bytes: pixel 1 starts at bit 10, which is
    // bit 2 of byte 1.
    for (int b = 0; b < 10; ++b, ++bit) {
      if ((p >> b) & 1) packed[bit / 8] = static_cast<uint8_t>(packed[bit / 8] | (1 << (bit % 8)));
    }
  }
  arenaControlScriptFrame(4, 2, AC_PFNC_Mono10p, packed, sizeof packed, -1, 0);
  jbyteArray array = jvm.newByteArray(8);
  ASSERT_EQ(acquire(array), 0);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(static_cast<uint8_t>(jvm.bytes(array)[i]), pixels[i] >> 2) << "pixel " << i;
  }
}

// Pixels after the last whole group or pair: a frame that answers 0 fills every one of them.
struct PartialGroupCase {
  const char* what;
  int32_t width;
  uint64_t format;
  std::vector<uint8_t> packed;
  std::vector<jbyte> expected;
};

// GoogleTest finds this overload by the type's namespace and prints the row's text in a failure,
// instead of the raw bytes of the struct.
void PrintTo(const PartialGroupCase& c, std::ostream* os) {
  *os << c.what;
}

class WendrithPartialGroup : public WendrithFrames, public testing::WithParamInterface<PartialGroupCase> {};

// Delivers a one-line frame whose pixel count is not a multiple of the group, then sends it again
// one byte short. The short frame must be refused whole, with the array still at 0x11, and not
// delivered with its last pixels missing.
TEST_P(WendrithPartialGroup, IsUnpackedFromTheBytesItsBitsReachInto) {
  const PartialGroupCase& c = GetParam();
  arenaControlScriptFrame(c.width, 1, c.format, c.packed.data(), c.packed.size(), -1, 0);
  jbyteArray array = jvm.newByteArray(c.expected.size(), 0x11);
  ASSERT_EQ(acquire(array), 0);
  EXPECT_EQ(jvm.bytes(array), c.expected);
  // Without the bytes of the last pixels the frame is short of its data, and refused.
  forget();
  arenaControlScriptFrame(c.width, 1, c.format, c.packed.data(), c.packed.size() - 1, -1, 0);
  jbyteArray refused = jvm.newByteArray(c.expected.size(), 0x11);
  EXPECT_EQ(acquire(refused), 3);
  EXPECT_EQ(jvm.bytes(refused), std::vector<jbyte>(c.expected.size(), 0x11));
}

// Four Mono10p pixels make a group of 5 bytes and two Mono12p pixels a group of 3. Five Mono10p
// pixels take 50 bits, so 7 bytes; seven take 70 bits, so 9 bytes; three Mono12p pixels take 36
// bits, so 5 bytes. In the last row the third pixel is 0x12 plus the low half of 0x34, that is
// 0x412; moved up four bits it is 0x4120, stored as 0x20, 0x41. The high half of 0x34 belongs to
// no pixel and must be ignored.
INSTANTIATE_TEST_SUITE_P(Frames, WendrithPartialGroup,
                         testing::Values(PartialGroupCase{"mono10p five pixels",
                                                          5,
                                                          AC_PFNC_Mono10p,
                                                          {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03},
                                                          {-1, -1, -1, -1, -1}},
                                         // Pixels 4 to 6 are 0x004, 0x3FC and 0x200: bits 40 to 69.
                                         PartialGroupCase{"mono10p seven pixels",
                                                          7,
                                                          AC_PFNC_Mono10p,
                                                          {0, 0, 0, 0, 0, 0x04, 0xF0, 0x0F, 0x20},
                                                          {0, 0, 0, 0, 0x01, -1, -128}},
                                         PartialGroupCase{"mono12p three pixels",
                                                          3,
                                                          AC_PFNC_Mono12p,
                                                          {0xAB, 0xCD, 0xEF, 0x12, 0x34},
                                                          {static_cast<jbyte>(0xB0), static_cast<jbyte>(0xDA),
                                                           static_cast<jbyte>(0xC0), static_cast<jbyte>(0xEF),
                                                           0x20, 0x41}}),
                         [](const testing::TestParamInfo<PartialGroupCase>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// The first pixel is 0xAB with the low half of 0xCD above it, 0xDAB; the second is the high half
// of 0xCD with 0xEF above it, 0xEFC. Both are moved up four bits to fill 16, giving 0xDAB0 and
// 0xEFC0, and each is stored low byte first.
TEST_F(WendrithFrames, Mono12pGroupABCDEFBecomesB0DAC0EF) {
  const uint8_t packed[3] = {0xAB, 0xCD, 0xEF};
  arenaControlScriptFrame(2, 1, AC_PFNC_Mono12p, packed, sizeof packed, -1, 0);
  jbyteArray array = jvm.newByteArray(4);
  ASSERT_EQ(acquire(array), 0);
  const std::vector<jbyte> expected = {static_cast<jbyte>(0xB0), static_cast<jbyte>(0xDA),
                                       static_cast<jbyte>(0xC0), static_cast<jbyte>(0xEF)};
  EXPECT_EQ(jvm.bytes(array), expected);
}

TEST_F(WendrithFrames, RenderedPackedFramesMatchTheirUnpackedTwins) {
  // Mono10p unpacked to 8 bits equals the upper bits of the same scene drawn as Mono10.
  W(libSetClip)(env(), obj(), 0, 0, kWidth, kHeight, JNI_TRUE);  // Mono10p
  // The two frames are fetched at different times and compared pixel by pixel, so both have to
  // show one and the same scene. The camera is opened again afterwards to stream it.
  arenaControlSetScene(0, 77, 0.0, 0.0, 0.0);
  W(libCloseCam)(env(), obj());
  arenaControlSetFrameIntervalMs(2.0);
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  W(libSetClip)(env(), obj(), 0, 0, kWidth, kHeight, JNI_TRUE);
  ASSERT_EQ(W(libStartAcquisition)(env(), obj()), 0);
  jbyteArray packed = jvm.newByteArray(kPixels);
  ASSERT_EQ(acquire(packed), 0);
  W(libSetClip)(env(), obj(), 0, 0, kWidth, kHeight, JNI_FALSE);
  // Written directly to the camera, behind the plug-in's back, to get the 10-bit samples unpacked.
  // They take two bytes a pixel, hence the array of twice the size.
  arenaControlSetEnumeration(0, "PixelFormat", "Mono10");
  jbyteArray wide = jvm.newByteArray(2 * kPixels);
  ASSERT_EQ(acquire(wide), 0);
  const std::vector<jbyte>& p = jvm.bytes(packed);
  const std::vector<jbyte>& w = jvm.bytes(wide);
  for (size_t i = 0; i < kPixels; ++i) {
    // Puts the sample together low byte first. The casts matter because jbyte is signed: a low
    // byte of 0xAA would otherwise spread its sign over the upper bits. The bytes 0xAA, 0x02 give
    // 0x2AA, and the packed twin must hold 0xAA.
    const int sample = (static_cast<uint8_t>(w[2 * i]) | (static_cast<uint8_t>(w[2 * i + 1]) << 8));
    ASSERT_EQ(static_cast<uint8_t>(p[i]), sample >> 2) << "pixel " << i;
  }
}

}  // namespace
