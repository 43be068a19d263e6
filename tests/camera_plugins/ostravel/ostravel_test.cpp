// Ostravel's native methods against the recording fake JNIEnv and the Altair stand-in's controls.
#include "qx_brennovar_tessaly_AltairCam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "altair_control.h"
#include "fake_jni.h"
#include "ostravel_camera.h"
#include "plugin_test_support.h"

using fakejni::FakeJvm;

// Calls one native method of AltairCam as the host would, on the fixture's fake JVM.
#define NATIVE(method, ...) \
  Java_qx_brennovar_tessaly_AltairCam_##method(jvm.env(), jvm.caller(), ##__VA_ARGS__)

namespace {

constexpr int32_t kMono = 0;
constexpr int32_t kColour = 1;

// Gives a copy of the SDK calls recorded so far, so a vector taken here does not grow when a later
// native call reaches the SDK.
std::vector<std::string> sdkJournal() {
  return plugintest::readJournal(altairControlJournalSize, altairControlJournalEntry, 256);
}

// The prefix is compared with the whole journal entry, arguments included. "Altaircam_put_Option
// 6" therefore selects both "... 6 1" and "... 6 0" and leaves out the raw-mode and fan writes,
// which go through the same function.
std::vector<std::string> sdkCalls(const std::string& prefix) {
  return plugintest::withPrefix(sdkJournal(), prefix);
}

// Starts from the default colour camera, so sensor size, exposure and ranges are those of that
// camera until the caller changes them.
AltairControlCamera cameraWith(const wchar_t* name, uint64_t flags) {
  AltairControlCamera defaults[2];
  altairControlDefaultCameras(defaults, 2);
  AltairControlCamera c = defaults[kColour];
  c.displayName = name;
  // Replaces the default flags rather than adding to them: a camera made with 0 has no fan, cooler
  // or temperature flag, and a test that needs the fan to switch on without a log line has to pass
  // ALTAIRCAM_FLAG_FAN.
  c.flags = flags;
  return c;
}

// Polls a condition that another thread makes true, such as the SDK's frame or event thread. The
// condition is tested before the clock, so one that already holds succeeds even with a bound of 0,
// and after the last sleep it gets one more chance before the result is false.
bool waitFor(const std::function<bool()>& condition, int32_t ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class Ostravel : public ::testing::Test {
 protected:
  void SetUp() override {
    altairControlReset();
    // Closing a camera does not clear this state: the region, the host's sample-depth choice and
    // the gains outlast libCloseCam. Without a new value here a test would start with what the
    // previous one chose.
    ostravel = OstravelState();
    // The flag lives outside OstravelState and stays on through stop and close, so it needs its
    // own reset. A test that expects JNI_FALSE before the first frame depends on it.
    frameReady = false;
    // Set after altairControlReset, so that the reset cannot put another interval in its place.
    altairControlSetFrameIntervalMs(5);  // fast frames keep the tests short
  }

  void TearDown() override {
    // gtest evaluates the streamed message just when the check fails, so front() is not reached on
    // an empty vector. The same holds for the other messages in this file that stream front().
    EXPECT_TRUE(jvm.violations().empty()) << jvm.violations().front();
    // This count covers each test that takes a frame: a native method that returns on some path
    // without its release fails here, even if the test itself looks at nothing but results and log
    // lines.
    EXPECT_EQ(jvm.pinsHeld(), 0) << "every pinned array is released";
    NATIVE(libCloseCam);
    altairControlReset();
  }

  // Enumerates and opens a camera, then forgets what that did.
  void open(int32_t index) {
    // The enumeration comes first because libInitCam takes the camera's name and model flags from
    // the record it filled. Without it the open succeeds, but the name is empty and each flag
    // reads as clear.
    NATIVE(libNumberCams);
    // A failed ASSERT leaves open() and not the calling test, so after a failed open the test
    // still runs on and may report further failures that follow from this one.
    ASSERT_EQ(NATIVE(libInitCam, index), 0);
    forget();
  }

  // Clears the records of JNI and SDK calls and nothing else. The open camera, its region and
  // injected failures stay, so a test may inject a failure, call this and still meet the failure
  // in the next native call.
  void forget() {
    jvm.clearRecords();
    altairControlClearJournal();
  }

  std::string text(jstring s) { return jvm.text(s); }

  // The NATIVE macro expects an object of this name in scope. That is why the lambdas in the
  // tables below take a parameter called jvm.
  FakeJvm jvm;
};

// ---- Camera list ----

TEST_F(Ostravel, CameraListGivesEveryDisplayNameEachFollowedBySeparator) {
  EXPECT_EQ(NATIVE(libNumberCams), 2);
  EXPECT_EQ(NATIVE(libCheckLink), 0);
  EXPECT_EQ(text(NATIVE(libCamNames)), "Altair AS1280M!!Altair AS1920C!!");
  // Two enumerations would mean that one of the calls answered from an earlier list. Each has to
  // ask again, since cameras can be plugged in or removed between two calls.
  EXPECT_EQ(sdkCalls("Altaircam_EnumV2").size(), 3u) << "each of the three enumerates";
  EXPECT_TRUE(jvm.logs().empty());
}

TEST_F(Ostravel, NoCameraGivesEmptyListAndNoLink) {
  altairControlSetCameras(nullptr, 0);
  EXPECT_EQ(NATIVE(libNumberCams), 0);
  // The result is a status and not a truth value: 0 means that a camera is linked, 1 that none is.
  EXPECT_EQ(NATIVE(libCheckLink), 1);
  EXPECT_EQ(text(NATIVE(libCamNames)), "");
}

TEST_F(Ostravel, CameraListLeavesOutTheNameThatWouldPassFiveHundredBytesAndAllAfterIt) {
  // Seven names of 63 characters and one of 42 fill exactly 499 bytes with their separators.
  const std::wstring longName(63, L'L');
  // Each long name takes 63 + 2 = 65 bytes with its separator, seven of them 455, and this one 42
  // + 2 = 44, which makes 499. The next entry, "X!!", would need three more and reach 502.
  const std::wstring lastFit(42, L'F');
  std::vector<AltairControlCamera> cams(10, cameraWith(longName.c_str(), 0));
  cams[7].displayName = lastFit.c_str();
  cams[8].displayName = L"X";  // one more byte would pass 499
  cams[9].displayName = L"Y";
  // No camera is opened in this test: the list is made by libCamNames from its own enumeration, so
  // neither libNumberCams nor libInitCam has to come first.
  altairControlSetCameras(cams.data(), static_cast<int32_t>(cams.size()));

  std::string expected;
  for (int i = 0; i < 7; ++i) expected += std::string(63, 'L') + "!!";
  expected += std::string(42, 'F') + "!!";
  const std::string list = text(NATIVE(libCamNames));
  EXPECT_EQ(list.size(), 499u);
  EXPECT_EQ(list, expected) << "positions must stay the indices to open, so nothing after a misfit";
}

TEST_F(Ostravel, UnrepresentableCharacterBecomesQuestionMarkInListAndModelName) {
  // In the C locale nothing beyond ASCII converts, whatever a C library makes of Latin-1.
  AltairControlCamera cams[2] = {cameraWith(L"Altair \u2605 Cam", 0), cameraWith(L"Caf\u00e9", 0)};
  altairControlSetCameras(cams, 2);
  // The star and the accented letter each become one question mark, so a replaced character does
  // not shift the separators, and the position of each name in the list stays its index.
  EXPECT_EQ(text(NATIVE(libCamNames)), "Altair ? Cam!!Caf?!!");
  // The enumeration made by libCamNames serves this open as well, so the model name is filled
  // without a call of libNumberCams.
  ASSERT_EQ(NATIVE(libInitCam, 0), 0);
  EXPECT_EQ(text(NATIVE(libGetCameraModel)), "Altair ? Cam");
}

TEST_F(Ostravel, InUtf8LocaleNamesPassWholeCharactersAndModelNameStopsBeforeHundredBytes) {
  // The locale is global to the process and decides how the plug-in turns wide names into bytes.
  // Where the C library has no such locale the test is skipped, as its expectations cannot hold in
  // the C locale.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no UTF-8 locale in this C library";
  // Fifty characters need 150 bytes. With room for 99 and a terminator, 33 characters fit exactly
  // (33 * 3 = 99) and the 34th would end at 102, so it is left out whole rather than cut after a
  // byte or two.
  std::wstring euros(50, L'\u20ac');  // three bytes each
  AltairControlCamera cams[2] = {cameraWith(L"Caf\u00e9 \U0001F600", 0), cameraWith(euros.c_str(), 0)};
  altairControlSetCameras(cams, 2);
  const std::string list = text(NATIVE(libCamNames));
  ASSERT_EQ(NATIVE(libInitCam, 1), 0);
  const std::string model = text(NATIVE(libGetCameraModel));
  // Put back once both texts have been taken, so the comparisons below and the tests that follow
  // run in the C locale again.
  std::setlocale(LC_CTYPE, "C");
  std::string thirtyThreeEuros;
  for (int i = 0; i < 33; ++i) thirtyThreeEuros += "\xe2\x82\xac";
  // The accented letter passes as its two bytes, but the character beyond U+FFFF becomes a
  // question mark: its standard UTF-8 form has four bytes, and the modified UTF-8 that
  // NewStringUTF reads has none such. The second name is cut at 99 bytes in the list just as in
  // the model name.
  EXPECT_EQ(list, "Caf\xc3\xa9 ?!!" + thirtyThreeEuros + "!!") << "no four-byte form for NewStringUTF";
  EXPECT_EQ(model, thirtyThreeEuros) << "99 bytes and the terminator; no character cut";
}

TEST_F(Ostravel, ModelNameIsEmptyBeforeOpenAndKeptAcrossLaterList) {
  EXPECT_EQ(text(NATIVE(libGetCameraModel)), "");
  open(kColour);
  EXPECT_EQ(text(NATIVE(libGetCameraModel)), "Altair AS1920C");
  // The new list has another camera at position 0 and nothing at position 1, where the open camera
  // was. A model name looked up in the latest list would change or vanish, so the plug-in has to
  // hold the name from the time of the open.
  AltairControlCamera other = cameraWith(L"Some Other Camera", 0);
  altairControlSetCameras(&other, 1);
  EXPECT_EQ(text(NATIVE(libCamNames)), "Some Other Camera!!");
  EXPECT_EQ(text(NATIVE(libGetCameraModel)), "Altair AS1920C");
}

// ---- Opening and closing ----

TEST_F(Ostravel, OpeningSetsRawModeAutoExposureOffFanOnAndMakesFrameBuffer) {
  NATIVE(libNumberCams);
  // Drops the entry of the enumeration, so the comparison below can name the complete sequence of
  // the open.
  altairControlClearJournal();
  ASSERT_EQ(NATIVE(libInitCam, kColour), 0);
  // Option 4 is raw mode and option 7 the fan, as the reads further down show. There is no write
  // of option 6, the sample depth, because the host has not chosen 16 bits yet; a later test shows
  // where it joins the sequence.
  const std::vector<std::string> calls = {"Altaircam_OpenByIndex 1",       "Altaircam_get_Resolution 0",
                                          "Altaircam_put_Option 4 1",      "Altaircam_put_AutoExpoEnable 0",
                                          "Altaircam_put_Option 7 1",      "Altaircam_get_ExpoTime",
                                          "Altaircam_get_WhiteBalanceGain"};
  // The whole journal is compared, so a call added to the open or moved within it fails here even
  // if the camera ends up in the same state.
  EXPECT_EQ(sdkJournal(), calls);
  ASSERT_EQ(jvm.logs().size(), 2u);
  EXPECT_EQ(jvm.logs()[0].text, "Allocating image buffer");
  EXPECT_EQ(jvm.logs()[1].descriptor, fakejni::kLogInt);
  EXPECT_EQ(jvm.logs()[1].text, "buffer size: ");
  // One byte per sample in 8-bit mode: 1920 * 1080 = 2073600.
  EXPECT_EQ(jvm.logs()[1].intValue, 1920 * 1080);
  EXPECT_EQ(NATIVE(libGetMaxWidth), 1920);
  EXPECT_EQ(NATIVE(libGetMaxHeight), 1080);
  EXPECT_EQ(NATIVE(libGetWidth), 1920) << "the whole sensor until a region is set";
  EXPECT_EQ(NATIVE(libGetHeight), 1080);
  EXPECT_EQ(ostravel.frameSize, 1920 * 1080);
  EXPECT_TRUE(ostravel.imageBuffer != nullptr);

  // Each variable starts with the opposite of the value expected below, so a getter that fails and
  // writes nothing cannot pass for a right answer.
  int32_t raw = 0, autoExposure = 1, fan = 0;
  HAltaircam h = altairControlOpenCamera();
  Altaircam_get_Option(h, ALTAIRCAM_OPTION_RAW, &raw);
  Altaircam_get_AutoExpoEnable(h, &autoExposure);
  Altaircam_get_Option(h, ALTAIRCAM_OPTION_FAN, &fan);
  EXPECT_EQ(raw, 1);
  EXPECT_EQ(autoExposure, 0);
  EXPECT_EQ(fan, 1);
}

// One row per step at which libInitCam can fail or fall short. A row with neither function nor
// option injects nothing and relies on the camera or the index itself to bring the failure about.
struct OpenFailure {
  const char* what;
  const char* function;  // SDK function to fail, or nullptr
  int32_t option;        // option of Altaircam_put_Option to fail, or -1
  int32_t index;
  // The log lines of the open in order, compared whole. Spellings such as "retireve" are the
  // plug-in's own texts and have to match them letter by letter.
  std::vector<std::string> lines;
  jint result;
  // Whether the SDK still has the camera open after the call. It is true for failures that come
  // after the SDK's open, and there the plug-in has to keep the handle so that libCloseCam can let
  // the camera go.
  bool stillOpen;
};

// The second base supplies GetParam() to the TEST_P bodies. The other parameterised suites below
// are built the same way.
class OstravelOpenFailure : public Ostravel, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OstravelOpenFailure, LogsItsLineAndGivesItsResult) {
  const OpenFailure& f = GetParam();
  // The count of 1 makes just the next call of that function fail, so the closing at the end of
  // the test runs against an SDK that works again.
  if (f.function != nullptr) altairControlFailCall(f.function, ALTAIRCAM_E_FAIL, 1);
  if (f.option >= 0) altairControlFailOption(f.option, ALTAIRCAM_E_FAIL, 1);
  NATIVE(libNumberCams);
  EXPECT_EQ(NATIVE(libInitCam, f.index), f.result);
  EXPECT_EQ(jvm.logTexts(), f.lines);
  EXPECT_EQ(altairControlOpenCamera() != nullptr, f.stillOpen);
  // Checked next to the SDK's own view: a handle without an open camera, or an open camera without
  // a handle, would leave libCloseCam nothing right to act on.
  EXPECT_EQ(ostravel.cameraHandle != nullptr, f.stillOpen);
  NATIVE(libCloseCam);
  EXPECT_EQ(altairControlOpenCamera(), nullptr) << "closing closes what the failed open left open";
}

const std::vector<std::string> kAllocLines = {"Allocating image buffer", "buffer size: "};

// Without a handle, a maximum size or raw mode the open gives 3. A camera that keeps its automatic
// exposure or has no fan still opens: the step adds its line, the buffer is made and the result is
// 0. The mono camera needs no injected failure for the fan, because it has none.
INSTANTIATE_TEST_SUITE_P(
    Ostravel, OstravelOpenFailure,
    ::testing::Values(
        OpenFailure{"NoHandle", "Altaircam_OpenByIndex", -1, kColour, {"could not init camera"}, 3, false},
        OpenFailure{"IndexNotListed", nullptr, -1, 7, {"could not init camera"}, 3, false},
        OpenFailure{"NoMaxSize",
                    "Altaircam_get_Resolution",
                    -1,
                    kColour,
                    {"could not retireve max image size"},
                    3,
                    true},
        OpenFailure{"NoRawMode", nullptr, ALTAIRCAM_OPTION_RAW, kColour, {"could not set RAW mode"}, 3, true},
        OpenFailure{"AutoExposureStaysOn",
                    "Altaircam_put_AutoExpoEnable",
                    -1,
                    kColour,
                    {"could not disable autooexposure", "Allocating image buffer", "buffer size: "},
                    0,
                    true},
        OpenFailure{"NoFanOnMono",
                    nullptr,
                    -1,
                    kMono,
                    {"could not enable fan", "Allocating image buffer", "buffer size: "},
                    0,
                    true}),
    [](const ::testing::TestParamInfo<OpenFailure>& info) { return std::string(info.param.what); });

TEST_F(Ostravel, OpeningFailsWhenFrameSizeCannotBeHeldInThirtyTwoBits) {
  AltairControlCamera huge = cameraWith(L"Huge", ALTAIRCAM_FLAG_FAN);
  // 50000 * 50000 is 2500000000, above the largest 32-bit signed value of 2147483647. Plain int
  // arithmetic would typically come out negative, so the product has to be checked before it is
  // used as a size.
  huge.maxWidth = 50000;
  huge.maxHeight = 50000;
  altairControlSetCameras(&huge, 1);
  NATIVE(libNumberCams);
  EXPECT_EQ(NATIVE(libInitCam, 0), 3);
  const std::vector<std::string> lines = {"Allocating image buffer",
                                          "buffer size: ", "Could not allocate image buffer"};
  EXPECT_EQ(jvm.logTexts(), lines);
  // The size line is logged before the refusal, with 0 in place of a size that cannot be held.
  EXPECT_EQ(jvm.logs()[1].intValue, 0) << "never a wrapped size";
  EXPECT_TRUE(ostravel.imageBuffer == nullptr);
}

TEST_F(Ostravel, ClosingSwitchesFanOffClosesAndDropsBufferEvenWhenFanRefuses) {
  open(kColour);
  altairControlFailOption(ALTAIRCAM_OPTION_FAN, ALTAIRCAM_E_FAIL, 1);
  NATIVE(libCloseCam);
  // The fan goes first because the handle is of no use after Altaircam_Close. Its refusal is
  // neither logged nor allowed to stop the close.
  const std::vector<std::string> calls = {"Altaircam_put_Option 7 0", "Altaircam_Close"};
  EXPECT_EQ(sdkJournal(), calls);
  EXPECT_EQ(altairControlOpenCamera(), nullptr);
  EXPECT_EQ(ostravel.cameraHandle, nullptr);
  EXPECT_TRUE(ostravel.imageBuffer == nullptr);
  EXPECT_TRUE(jvm.logs().empty());
}

TEST_F(Ostravel, OpeningSendsTheKeptSixteenBitModeAndTakesRegionAndExposureOfTheNewCamera) {
  open(kColour);
  // Three settings are made on the colour camera, and just one is meant to reach the next one: the
  // sample depth is the host's choice, while region and exposure belong to the camera they were
  // set on.
  ASSERT_EQ(NATIVE(libSetClip, 0, 0, 64, 32), 0);
  ASSERT_EQ(NATIVE(libSetVideoMode, 2), 0);
  // Gives a wait of 1800 ms on the colour camera, so the 1000 ms expected after the second open
  // cannot be a leftover.
  ASSERT_EQ(NATIVE(libSetValue, 1, 900000), 0);
  NATIVE(libCloseCam);
  forget();
  ASSERT_EQ(NATIVE(libInitCam, kMono), 0);
  EXPECT_EQ(sdkJournal(),
            (std::vector<std::string>{"Altaircam_OpenByIndex 0", "Altaircam_get_Resolution 0",
                                      "Altaircam_put_Option 4 1", "Altaircam_put_AutoExpoEnable 0",
                                      "Altaircam_put_Option 7 1", "Altaircam_put_Option 6 1",
                                      "Altaircam_get_ExpoTime", "Altaircam_get_WhiteBalanceGain"}))
      << "the sample depth is sent before the buffer is sized";
  // hostLog joins the text of an integer line and its value with a bar. The value, 1280 * 960 * 2
  // = 2457600, shows that the buffer was sized for two bytes per sample already at the open.
  EXPECT_EQ(plugintest::hostLog(jvm),
            (std::vector<std::string>{"could not enable fan", "Allocating image buffer",
                                      "buffer size: |" + std::to_string(1280 * 960 * 2)}));
  EXPECT_EQ(NATIVE(libGetWidth), 1280) << "the new camera's whole sensor";
  EXPECT_EQ(NATIVE(libGetHeight), 960);
  EXPECT_TRUE(ostravel.sixteenBit);
  EXPECT_EQ(ostravel.frameTimeoutMs, 1000) << "the new camera exposes 10 ms";
  int32_t depth = 0;
  Altaircam_get_Option(altairControlOpenCamera(), ALTAIRCAM_OPTION_BITDEPTH, &depth);
  EXPECT_EQ(depth, 1) << "the new camera delivers 16-bit samples";

  // A 16-bit frame fills the whole array, not its first half.
  ASSERT_EQ(NATIVE(libSetClip, 0, 0, 10, 5), 0);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  // The array starts as zeros, so each nonzero byte found afterwards came from the frame.
  jbyteArray frame = jvm.newByteArray(100, 0);
  ASSERT_EQ(NATIVE(libAcquireSingleFrame, 0, frame, 0, JNI_FALSE), 0);
  const std::vector<jbyte>& bytes = jvm.bytes(frame);
  int nonZeroInSecondHalf = 0;
  // A camera left in 8-bit mode would fill just the first 50 bytes. The second half shows that
  // plug-in and camera mean the same depth.
  for (size_t i = 50; i < 100; ++i) nonZeroInSecondHalf += bytes[i] != 0;
  EXPECT_GT(nonZeroInSecondHalf, 0);
}

TEST_F(Ostravel, KeptSixteenBitModeThatTheNewCameraRefusesIsLoggedAndTheOpenGoesOnInEightBits) {
  open(kColour);
  ASSERT_EQ(NATIVE(libSetVideoMode, 2), 0);
  NATIVE(libCloseCam);
  forget();
  // Injected after the close, so it hits the write that the next open makes on its own account and
  // not the one the host asked for above.
  altairControlFailOption(ALTAIRCAM_OPTION_BITDEPTH, ALTAIRCAM_E_NOTIMPL, 1);
  EXPECT_EQ(NATIVE(libInitCam, kColour), 0);
  // One attempt and no second write: a camera that refused the change is still in 8 bits, and
  // there is nothing to write back.
  EXPECT_EQ(sdkCalls("Altaircam_put_Option 6"), std::vector<std::string>{"Altaircam_put_Option 6 1"});
  EXPECT_EQ(plugintest::hostLog(jvm),
            (std::vector<std::string>{"could not set video mode", "Allocating image buffer",
                                      "buffer size: |" + std::to_string(1920 * 1080)}));
  EXPECT_FALSE(ostravel.sixteenBit);
  // The buffer size has to follow the depth that the camera accepted and not the one asked for;
  // twice this size would claim samples that do not come.
  EXPECT_EQ(ostravel.frameSize, 1920 * 1080);
}

// A failed open of another camera, while the earlier one's buffer is still held: whatever step
// failed, no array reaches the SDK until an open succeeds.
struct ReopenFailure {
  const char* what;
  const char* function;  // SDK function to fail, or nullptr
  int32_t option;        // option of Altaircam_put_Option to fail, or -1
  // 0 by 0 when the open ended before the size was read, because the earlier camera's size has
  // been dropped by then; the new camera's 1920 by 1080 when raw mode failed after the read.
  int32_t maxWidth;      // what libGetMaxWidth gives after the failure
  int32_t maxHeight;
  // The length check comes before the check for a buffer. With no size known, an array of whatever
  // length passes the first and is refused with "invalid memory"; with 1920 by 1080 known, the
  // smaller array already fails the first with "invalid payload size".
  const char* earlierSizeLine;  // the refusal of an array sized for the earlier camera
};

class OstravelFailedReopen : public Ostravel, public ::testing::WithParamInterface<ReopenFailure> {};

TEST_P(OstravelFailedReopen, RefusesFramesUntilAnOpenSucceeds) {
  const ReopenFailure& f = GetParam();
  open(kMono);  // 1280 by 960, smaller than the colour camera's 1920 by 1080
  if (f.function != nullptr) altairControlFailCall(f.function, ALTAIRCAM_E_FAIL, 1);
  if (f.option >= 0) altairControlFailOption(f.option, ALTAIRCAM_E_FAIL, 1);
  // Called without libCloseCam in between, so the mono camera is still held and the plug-in has to
  // drop its buffer itself.
  ASSERT_EQ(NATIVE(libInitCam, kColour), 3);
  EXPECT_EQ(NATIVE(libGetMaxWidth), f.maxWidth);
  EXPECT_EQ(NATIVE(libGetMaxHeight), f.maxHeight);
  // The result is not checked because it differs by row: with no handle the start is refused, in
  // the other two rows the camera starts.
  NATIVE(libStartAcquisition);  // where the SDK opened the camera, its frames now flow
  forget();

  // The SDK would write a whole 1920 by 1080 frame into the earlier camera's size.
  jbyteArray earlierSize = jvm.newByteArray(1280 * 960);
  // Long enough for a whole frame of the new camera, so the refusal of this array cannot come from
  // its length and has to come from the missing buffer.
  jbyteArray newSize = jvm.newByteArray(1920 * 1080);
  // Both ways of pinning are tried, as each has its own path through the native method and both
  // have to stop before the SDK's wait.
  for (jboolean elements : {JNI_FALSE, JNI_TRUE}) {
    EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, earlierSize, 0, elements), 3);
    EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, newSize, 0, elements), 3);
  }
  EXPECT_EQ(jvm.logTexts(), (std::vector<std::string>{f.earlierSizeLine, "invalid memory", f.earlierSizeLine,
                                                      "invalid memory"}));
  // This is the point of the test: the wait is the call that writes into the host's array, so it
  // must not have been made at all.
  EXPECT_TRUE(sdkCalls("Altaircam_WaitImageV3").empty());

  NATIVE(libCloseCam);
  // The injected failure was used up by the first open, so this one succeeds. It shows that the
  // refusal ends with the next good open and that the array of 1228800 bytes is now judged against
  // 2073600.
  open(kColour);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  forget();
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, earlierSize, 0, JNI_FALSE), 3);
  EXPECT_EQ(jvm.logTexts(), std::vector<std::string>{"invalid payload size"});
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, newSize, 0, JNI_FALSE), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ostravel, OstravelFailedReopen,
    ::testing::Values(ReopenFailure{"NoHandle", "Altaircam_OpenByIndex", -1, 0, 0, "invalid memory"},
                      ReopenFailure{"NoMaxSize", "Altaircam_get_Resolution", -1, 0, 0, "invalid memory"},
                      ReopenFailure{"NoRawMode", nullptr, ALTAIRCAM_OPTION_RAW, 1920, 1080,
                                    "invalid payload size"}),
    [](const ::testing::TestParamInfo<ReopenFailure>& info) { return std::string(info.param.what); });

// An open while a camera is held, without libCloseCam between: the held camera is released first,
// whether the new open then succeeds or not.
struct OpenWhileHeld {
  const char* what;
  int32_t index;
  const char* function;  // SDK function to fail, or nullptr
  // Log lines in the form that hostLog gives them, with the value of an integer line after a bar.
  std::vector<std::string> log;
};

class OstravelOpenWhileHeld : public Ostravel, public ::testing::WithParamInterface<OpenWhileHeld> {};

TEST_P(OstravelOpenWhileHeld, ClosesTheHeldCameraBeforeTheNewOpen) {
  const OpenWhileHeld& c = GetParam();
  open(kMono);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  // Makes sure that frames were flowing before the second open. Without it the check below that no
  // more are made would also pass for a camera that had not begun.
  ASSERT_TRUE(waitFor([] { return altairControlFramesMade() > 0; }, 1000)) << "the pull mode runs";
  forget();
  if (c.function != nullptr) altairControlFailCall(c.function, ALTAIRCAM_E_FAIL, 1);
  // The release of the held camera does not change the result: it is the new open's own, 3 where
  // its failure was injected and 0 otherwise.
  EXPECT_EQ(NATIVE(libInitCam, c.index), c.function == nullptr ? 0 : 3);
  const std::vector<std::string> journal = sdkJournal();
  // Guards begin() + 3 below, which would run past the end of a shorter journal.
  ASSERT_GE(journal.size(), 3u);
  // Just the first three entries are compared, because what follows differs by row. They fix the
  // order of fan off, close and the new open.
  EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + 3),
            (std::vector<std::string>{"Altaircam_put_Option 7 0", "Altaircam_Close",
                                      "Altaircam_OpenByIndex " + std::to_string(c.index)}));
  EXPECT_EQ(plugintest::hostLog(jvm), c.log) << "the release adds no line";

  // The earlier camera's pull mode ended with it: no more frames are made.
  const uint64_t made = altairControlFramesMade();
  // With a frame interval of 5 ms, a pull mode that was still running would make about eight
  // frames in this time.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(altairControlFramesMade(), made);
  NATIVE(libCloseCam);
  EXPECT_EQ(altairControlOpenCamera(), nullptr) << "no camera is left open behind the plug-in's back";
}

INSTANTIATE_TEST_SUITE_P(
    Ostravel, OstravelOpenWhileHeld,
    ::testing::Values(
        OpenWhileHeld{"AnotherCamera",
                      kColour,
                      nullptr,
                      {"Allocating image buffer", "buffer size: |" + std::to_string(1920 * 1080)}},
        // The SDK opens a camera only once: this open works only because the held one was closed.
        OpenWhileHeld{"TheSameCamera",
                      kMono,
                      nullptr,
                      {"could not enable fan", "Allocating image buffer",
                       "buffer size: |" + std::to_string(1280 * 960)}},
        OpenWhileHeld{"NoHandle", kColour, "Altaircam_OpenByIndex", {"could not init camera"}},
        OpenWhileHeld{
            "NoMaxSize", kColour, "Altaircam_get_Resolution", {"could not retireve max image size"}}),
    [](const ::testing::TestParamInfo<OpenWhileHeld>& info) { return std::string(info.param.what); });

// The earlier region of 10 by 5 would accept 50 bytes, while the newly opened camera writes 1920 *
// 1080. If the region were carried over, the SDK would write far past the end of the array, so the
// plug-in has to judge by the new camera's size.
TEST_F(Ostravel, RegionOfEarlierCameraDoesNotLetAShortArrayBeOverrun) {
  open(kMono);
  ASSERT_EQ(NATIVE(libSetClip, 0, 0, 10, 5), 0);
  NATIVE(libCloseCam);
  open(kColour);  // its SDK region is the whole sensor
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  forget();
  jbyteArray small = jvm.newByteArray(50);
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, small, 0, JNI_FALSE), 3);
  EXPECT_EQ(jvm.logTexts(), std::vector<std::string>{"invalid payload size"});
  EXPECT_TRUE(sdkCalls("Altaircam_WaitImageV3").empty());
  jbyteArray whole = jvm.newByteArray(1920 * 1080);
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, whole, 0, JNI_FALSE), 0);
}

// ---- Region, binning, sample depth ----

TEST_F(Ostravel, ClipSetsRegionOrLogsTheSdkResult) {
  open(kColour);
  EXPECT_EQ(NATIVE(libSetClip, 8, 4, 640, 480), 0);
  EXPECT_EQ(sdkCalls("Altaircam_put_Roi"), std::vector<std::string>{"Altaircam_put_Roi 8 4 640 480"});
  EXPECT_EQ(NATIVE(libGetWidth), 640);
  EXPECT_EQ(NATIVE(libGetHeight), 480);

  // 1900 + 640 = 2540 lies beyond the 1920 columns of the sensor. The SDK refuses the region, and
  // its result goes into the log while the host gets 3.
  EXPECT_EQ(NATIVE(libSetClip, 1900, 0, 640, 480), 3) << "past the sensor's edge";
  ASSERT_EQ(jvm.logs().size(), 1u);
  EXPECT_EQ(jvm.logs()[0].descriptor, fakejni::kLogInt);
  EXPECT_EQ(jvm.logs()[0].text, "could not set clip -> HRESULT was: ");
  EXPECT_EQ(jvm.logs()[0].intValue, ALTAIRCAM_E_INVALIDARG);
  // Width and height are taken over after the SDK has accepted a region. Otherwise the host would
  // size its arrays for a region that is not in force.
  EXPECT_EQ(NATIVE(libGetWidth), 640) << "unchanged";
  EXPECT_EQ(NATIVE(libGetHeight), 480);
}

TEST_F(Ostravel, EnableBinningWithFalseStillSendsModeOne) {
  open(kColour);
  EXPECT_EQ(NATIVE(libEnableBinning, JNI_FALSE), 0);
  EXPECT_EQ(NATIVE(libEnableBinning, JNI_TRUE), 0);
  EXPECT_EQ(sdkJournal(), (std::vector<std::string>{"Altaircam_put_Mode 1", "Altaircam_put_Mode 1"}));
  altairControlFailCall("Altaircam_put_Mode", ALTAIRCAM_E_FAIL, 1);
  EXPECT_EQ(NATIVE(libEnableBinning, JNI_TRUE), 3);
  EXPECT_EQ(jvm.logTexts(), std::vector<std::string>{"could not set binning"});
}

TEST_F(Ostravel, VideoModeTwoSelectsSixteenBitsAndRemakesBufferOtherModesEightBits) {
  open(kColour);
  EXPECT_EQ(NATIVE(libSetVideoMode, 2), 0);
  EXPECT_TRUE(ostravel.sixteenBit);
  ASSERT_EQ(jvm.logs().size(), 2u);
  // 1920 * 1080 * 2 = 4147200 bytes. The change of depth makes the buffer anew at once, without
  // waiting for a frame request.
  EXPECT_EQ(jvm.logs()[1].intValue, 1920 * 1080 * 2);
  EXPECT_EQ(NATIVE(libSetVideoMode, 1), 0);
  EXPECT_FALSE(ostravel.sixteenBit);
  // The way back to 8 bits has to remake the size too, or the length check would go on asking for
  // twice the bytes that a frame has.
  EXPECT_EQ(ostravel.frameSize, 1920 * 1080);
  EXPECT_EQ(sdkJournal(), (std::vector<std::string>{"Altaircam_put_Option 6 1", "Altaircam_put_Option 6 0"}));
}

TEST_F(Ostravel, RefusedVideoModeKeepsSampleDepthAndBuffer) {
  open(kColour);
  altairControlFailOption(ALTAIRCAM_OPTION_BITDEPTH, ALTAIRCAM_E_FAIL, 1);
  EXPECT_EQ(NATIVE(libSetVideoMode, 2), 3);
  // The missing "Allocating image buffer" line shows that the camera is asked first and that the
  // old buffer is left alone when it refuses.
  EXPECT_EQ(jvm.logTexts(), std::vector<std::string>{"could not set video mode"});
  EXPECT_FALSE(ostravel.sixteenBit);
  EXPECT_EQ(ostravel.frameSize, 1920 * 1080);
}

// ---- Frames ----

TEST_F(Ostravel, FrameRequestBeforeOpenIsRefusedWithInvalidMemoryAfterRelease) {
  // No camera has been opened, so the known frame size is 0 and the length check lets these 100
  // bytes through. The request gets as far as the pin and is refused there for lack of a buffer.
  jbyteArray frame = jvm.newByteArray(100);
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, frame, 0, JNI_FALSE), 3);
  EXPECT_EQ(jvm.logTexts(), std::vector<std::string>{"invalid memory"});
  const int released = jvm.indexOf("ReleasePrimitiveArrayCritical mode=0");
  // indexOf gives -1 for a call that was not made, and -1 would satisfy the comparison below. This
  // check keeps a missing release from passing as an early one.
  ASSERT_GE(released, 0);
  // JNI forbids other JNI calls between getting and releasing a critical array, and logging makes
  // a Java string. The release therefore has to come before the log line on each path that pinned
  // the array.
  EXPECT_LT(released, jvm.indexOf("NewStringUTF invalid memory"));
  EXPECT_TRUE(sdkJournal().empty());
}

TEST_F(Ostravel, FrameRequestAfterCloseIsRefusedByTheKeptSizesOrForLackOfBuffer) {
  open(kColour);
  ASSERT_EQ(NATIVE(libSetClip, 0, 0, 10, 5), 0);
  NATIVE(libCloseCam);
  forget();
  // The region of 10 by 5 outlasts the close, so 49 bytes are one too few. This refusal comes from
  // the length alone and needs neither pin nor camera.
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, jvm.newByteArray(49), 0, JNI_TRUE), 3);
  EXPECT_EQ(jvm.logTexts(), std::vector<std::string>{"invalid payload size"});
  EXPECT_TRUE(jvm.calls("GetByteArrayElements").empty()) << "refused before pinning";
  forget();
  // 50 bytes meet the kept size, so the request passes the length check, pins the array and then
  // finds that the close has dropped the buffer. The pin has to be released on this path as well.
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, jvm.newByteArray(50), 0, JNI_TRUE), 3);
  EXPECT_EQ(jvm.logTexts(), std::vector<std::string>{"invalid memory"});
  EXPECT_EQ(jvm.calls("ReleaseByteArrayElements mode=0").size(), 1u);
  EXPECT_TRUE(sdkJournal().empty());
}

// The parameter picks the pin: true for GetByteArrayElements, false for GetPrimitiveArrayCritical.
class OstravelFramePin : public Ostravel, public ::testing::WithParamInterface<bool> {};

TEST_P(OstravelFramePin, SixteenBitRegionOfTenByFiveNeedsAHundredBytes) {
  const bool elements = GetParam();
  open(kColour);
  ASSERT_EQ(NATIVE(libSetClip, 0, 0, 10, 5), 0);
  ASSERT_EQ(NATIVE(libSetVideoMode, 2), 0);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  forget();

  // One byte short of 10 * 5 * 2 = 100. An 8-bit reckoning would ask for just 50 and accept this
  // array.
  jbyteArray short99 = jvm.newByteArray(99);
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, short99, 0, elements), 3);
  EXPECT_EQ(jvm.logTexts(), std::vector<std::string>{"invalid payload size"});
  EXPECT_EQ(jvm.indexOf(elements ? "GetByteArrayElements" : "GetPrimitiveArrayCritical"), -1);
  EXPECT_TRUE(sdkCalls("Altaircam_WaitImageV3").empty());

  forget();
  jbyteArray frame = jvm.newByteArray(100, 0);
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, frame, 0, elements), 0);
  EXPECT_TRUE(jvm.logs().empty());
  // The first number is the plug-in's frame time-out in milliseconds. The rest of the entry is the
  // same as for the 8-bit frames in the tests below, so the sample depth does not change how the
  // wait is called.
  EXPECT_EQ(sdkJournal(), std::vector<std::string>{"Altaircam_WaitImageV3 1000 0 8 0"});
  const std::vector<std::string> pins =
      elements
          ? std::vector<std::string>{"GetByteArrayElements", "ReleaseByteArrayElements mode=0"}
          : std::vector<std::string>{"GetPrimitiveArrayCritical", "ReleasePrimitiveArrayCritical mode=0"};
  // The complete list of JNI calls for a good frame. Nothing stands between pin and release, which
  // the critical pin requires, and the length is read before the array is pinned.
  EXPECT_EQ(jvm.journal(), (std::vector<std::string>{"GetArrayLength", pins[0], pins[1]}));
  // Fifty 12-bit samples, little-endian: something of the scene, nothing above 4095.
  const std::vector<jbyte>& bytes = jvm.bytes(frame);
  int nonZero = 0;
  for (size_t i = 0; i < 100; i += 2) {
    // jbyte is signed, so each byte goes through uint8_t before the two are joined. With 0xF0 and
    // 0x0A this gives 0x0AF0 = 2800; without the cast 0xF0 would widen to a negative number and
    // fill the upper bits with ones.
    const uint16_t v =
        static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    // Swapped bytes or two 8-bit samples read as one would soon give values above 4095, so this
    // also checks the byte order.
    EXPECT_LE(v, 4095);
    nonZero += v != 0;
  }
  EXPECT_GT(nonZero, 0);
}

INSTANTIATE_TEST_SUITE_P(Ostravel, OstravelFramePin, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ElementsPin" : "CriticalPin");
                         });

TEST_F(Ostravel, FrameWaitThatTimesOutLogsImageTimeoutAfterRelease) {
  open(kMono);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  // One frame has to exist before the hold, since the first request below is meant to succeed.
  ASSERT_TRUE(waitFor([] { return altairControlFramesMade() >= 1; }, 2000));
  altairControlHoldFrames(1);
  jbyteArray frame = jvm.newByteArray(1280 * 960);
  // Takes the waiting frame away. Without this request the one below would find it and return at
  // once instead of timing out.
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, frame, 0, JNI_FALSE), 0) << "the frame made before the hold";
  forget();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, frame, 0, JNI_FALSE), 3);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The bound lies a little under the 1000 ms of the time-out, which leaves room for the
  // coarseness of timers. A wait that returned at once, or went by a much longer time-out, falls
  // outside the two bounds.
  EXPECT_GE(waited, std::chrono::milliseconds(990)) << "a real wait of the whole time-out";
  EXPECT_LT(waited, std::chrono::milliseconds(3000));
  EXPECT_EQ(jvm.logTexts(), std::vector<std::string>{"image timeout"});
  EXPECT_LT(jvm.indexOf("ReleasePrimitiveArrayCritical mode=0"), jvm.indexOf("NewStringUTF image timeout"));
}

TEST_F(Ostravel, FrameWaitThatFailsOtherwiseLogsImageFailed) {
  open(kMono);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  // This result differs from the SDK's time-out, so the plug-in has to tell the two apart and
  // choose the other log line.
  altairControlFailCall("Altaircam_WaitImageV3", ALTAIRCAM_E_FAIL, 1);
  forget();
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, jvm.newByteArray(1280 * 960), 0, JNI_TRUE), 3);
  EXPECT_EQ(jvm.logTexts(), std::vector<std::string>{"image failed"});
  EXPECT_LT(jvm.indexOf("ReleaseByteArrayElements mode=0"), jvm.indexOf("NewStringUTF image failed"));
}

TEST_F(Ostravel, FrameRequestWhosePinFailsLogsInvalidMemoryAndReleasesNothing) {
  open(kMono);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  forget();
  // Makes the next pin fail as a JVM does when it has no memory for it. The array is long enough,
  // so the refusal cannot come from the length check.
  jvm.failPins(1);
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, jvm.newByteArray(1280 * 960), 0, JNI_FALSE), 3);
  EXPECT_EQ(jvm.logTexts(), std::vector<std::string>{"invalid memory"});
  // The prefix covers both kinds of release. An array that was not pinned must not be released.
  EXPECT_TRUE(jvm.calls("Release").empty());
  EXPECT_TRUE(sdkJournal().empty());
}

TEST_F(Ostravel, FrameReadyTurnsOnWithFirstFrameEventAndStaysThroughStopCloseAndStart) {
  open(kColour);
  // Held before the start, so that no frame event can come ahead of the exposure event and turn
  // the flag on by itself.
  altairControlHoldFrames(1);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  altairControlSendEvent(ALTAIRCAM_EVENT_EXPOSURE);
  // Events arrive on another thread. Waiting for the delivery makes the JNI_FALSE below mean that
  // the event was seen and ignored, not that it was still on its way.
  ASSERT_TRUE(waitFor([] { return altairControlEventsDelivered() >= 1; }, 2000));
  EXPECT_EQ(NATIVE(libIsFrameReady), JNI_FALSE) << "only event 4 means a frame";

  altairControlHoldFrames(0);
  ASSERT_TRUE(waitFor([&] { return NATIVE(libIsFrameReady) == JNI_TRUE; }, 2000));
  EXPECT_EQ(NATIVE(libStopAcquisition), 0);
  EXPECT_EQ(NATIVE(libIsFrameReady), JNI_TRUE);
  NATIVE(libCloseCam);
  EXPECT_EQ(NATIVE(libIsFrameReady), JNI_TRUE);
  open(kColour);
  altairControlHoldFrames(1);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  // Frames are held in this second run, so the flag can be on just because it was kept from the
  // first. The host learns from it that a frame has come at some time, not that one is waiting
  // now.
  EXPECT_EQ(NATIVE(libIsFrameReady), JNI_TRUE);
}

TEST_F(Ostravel, StartAndStopLogTheirLinesAndStopHandsBackTheSdkResult) {
  open(kColour);
  altairControlFailCall("Altaircam_StartPullModeWithCallback", ALTAIRCAM_E_FAIL, 1);
  EXPECT_EQ(NATIVE(libStartAcquisition), 3);
  // The first line is logged before the SDK is asked, so it appears for a failed start as well as
  // for a good one.
  EXPECT_EQ(jvm.logTexts(),
            (std::vector<std::string>{"starting acquisition", "Could not start image acquisition"}));
  forget();
  EXPECT_EQ(NATIVE(libStartAcquisition), 0);
  EXPECT_EQ(jvm.logTexts(), std::vector<std::string>{"starting acquisition"});
  forget();
  EXPECT_EQ(NATIVE(libStopAcquisition), 0);
  // Stopping hands the SDK's result to the host as it is, where starting turns a failure into 3.
  // The code injected here is chosen to differ from 3, so the two cannot be confused.
  altairControlFailCall("Altaircam_Stop", ALTAIRCAM_E_UNEXPECTED, 1);
  EXPECT_EQ(NATIVE(libStopAcquisition), ALTAIRCAM_E_UNEXPECTED);
  EXPECT_EQ(jvm.logTexts(), (std::vector<std::string>{"stop capture", "stop capture"}));
}

// ---- Frame time-out ----

struct TimeoutCase {
  const char* what;
  jint exposureUs;
  int32_t timeoutMs;
};

class OstravelTimeout : public Ostravel, public ::testing::WithParamInterface<TimeoutCase> {};

// The wait is the exposure in whole milliseconds, doubled, and not less than 1000. 900000 us gives
// 900 * 2 = 1800, 200000 us gives 400 and is raised to 1000, and 999 us counts as 0 ms and is
// raised as well.
TEST_P(OstravelTimeout, ExposureSetsTwiceItsWholeMillisecondsButAtLeastOneSecond) {
  open(kMono);
  EXPECT_EQ(ostravel.frameTimeoutMs, 1000);
  EXPECT_EQ(NATIVE(libSetValue, 1, GetParam().exposureUs), 0);
  EXPECT_EQ(ostravel.frameTimeoutMs, GetParam().timeoutMs);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, jvm.newByteArray(1280 * 960), 0, JNI_FALSE), 0);
  EXPECT_EQ(
      sdkCalls("Altaircam_WaitImageV3"),
      std::vector<std::string>{"Altaircam_WaitImageV3 " + std::to_string(GetParam().timeoutMs) + " 0 8 0"});
}

INSTANTIATE_TEST_SUITE_P(Ostravel, OstravelTimeout,
                         ::testing::Values(TimeoutCase{"PointTwoSeconds", 200000, 1000},
                                           TimeoutCase{"PointNineSeconds", 900000, 1800},
                                           TimeoutCase{"NineHundredNinetyNineMicroseconds", 999, 1000},
                                           TimeoutCase{"ThreeSeconds", 3000000, 6000}),
                         [](const ::testing::TestParamInfo<TimeoutCase>& info) {
                           return std::string(info.param.what);
                         });

TEST_F(Ostravel, RefusedExposureLeavesFrameTimeout) {
  open(kMono);
  ASSERT_EQ(NATIVE(libSetValue, 1, 900000), 0);
  EXPECT_EQ(NATIVE(libSetValue, 1, 50), 3) << "below the camera's shortest exposure";
  altairControlFailCall("Altaircam_put_ExpoTime", ALTAIRCAM_E_FAIL, 1);
  // 5000000 us would give a wait of 10000 ms. The time-out may change after the SDK has accepted
  // the exposure and not before, or the wait would no longer fit the exposure in force.
  EXPECT_EQ(NATIVE(libSetValue, 1, 5000000), 3);
  EXPECT_EQ(ostravel.frameTimeoutMs, 1800);
  EXPECT_TRUE(jvm.logs().empty()) << "a refused setter logs nothing";
}

// ---- Properties ----

TEST_F(Ostravel, WhiteBalanceIsWrittenAsTheWholeTripleLastReadOrWritten) {
  open(kColour);
  // Ids 3 and 4 are the first and last entries of one triple that the SDK takes as a whole. The
  // two zeros sent along are what the open read from the camera.
  EXPECT_EQ(NATIVE(libSetValue, 3, 10), 0);
  EXPECT_EQ(sdkCalls("Altaircam_put_WhiteBalanceGain").back(), "Altaircam_put_WhiteBalanceGain 10 0 0");

  const int32_t sdkGains[3] = {5, 6, 7};
  // Written past the plug-in, straight to the SDK, so the triple the plug-in holds is now out of
  // date until it next reads one.
  ASSERT_EQ(Altaircam_put_WhiteBalanceGain(altairControlOpenCamera(), sdkGains), 0);
  // This read of one entry brings in all three, which is why the next write carries 6 and 7
  // instead of the two zeros sent before.
  EXPECT_EQ(NATIVE(libGetValue, 3), 5);
  EXPECT_EQ(NATIVE(libSetValue, 3, 10), 0);
  EXPECT_EQ(sdkCalls("Altaircam_put_WhiteBalanceGain").back(), "Altaircam_put_WhiteBalanceGain 10 6 7");
  EXPECT_EQ(NATIVE(libSetValue, 4, -3), 0);
  EXPECT_EQ(sdkCalls("Altaircam_put_WhiteBalanceGain").back(), "Altaircam_put_WhiteBalanceGain 10 6 -3");
  EXPECT_EQ(NATIVE(libGetValue, 4), -3);
}

TEST_F(Ostravel, WhiteBalanceEntryIsKeptOnlyWhenTheCameraTookIt) {
  open(kColour);
  ASSERT_EQ(NATIVE(libSetValue, 3, 10), 0);
  // Refused by the camera, so the plug-in has to forget the 200 again. If it kept it, each later
  // change of the red gain would send it along and be refused too.
  EXPECT_EQ(NATIVE(libSetValue, 4, 200), 3) << "beyond the camera's 127";
  EXPECT_EQ(NATIVE(libSetValue, 3, 20), 0) << "the refused blue gain does not travel again";
  altairControlFailCall("Altaircam_put_WhiteBalanceGain", ALTAIRCAM_E_FAIL, 1);
  EXPECT_EQ(NATIVE(libSetValue, 3, 30), 3);
  EXPECT_EQ(NATIVE(libSetValue, 4, -5), 0);
  // The calls in order: 10 is taken, 200 is refused, 20 goes out with the old blue 0, 30 fails,
  // and -5 goes out with the red 20 that was last accepted.
  EXPECT_EQ(sdkCalls("Altaircam_put_WhiteBalanceGain"),
            (std::vector<std::string>{
                "Altaircam_put_WhiteBalanceGain 10 0 0", "Altaircam_put_WhiteBalanceGain 10 0 200",
                "Altaircam_put_WhiteBalanceGain 20 0 0", "Altaircam_put_WhiteBalanceGain 30 0 0",
                "Altaircam_put_WhiteBalanceGain 20 0 -5"}));

  NATIVE(libCloseCam);
  EXPECT_EQ(NATIVE(libSetValue, 4, 7), 3) << "no camera";
  // The triple keeps its last accepted values after the close and after a write refused for want
  // of a camera.
  EXPECT_EQ(ostravel.whiteBalanceGains[0], 20);
  EXPECT_EQ(ostravel.whiteBalanceGains[1], 0);
  EXPECT_EQ(ostravel.whiteBalanceGains[2], -5);
  EXPECT_TRUE(jvm.logs().empty());
}

TEST_F(Ostravel, EveryReadingOfWhiteBalanceRefreshesTheTriple) {
  open(kColour);
  HAltaircam h = altairControlOpenCamera();
  // The four ways by which a host can make the plug-in read the triple, among them availability
  // and range questions that give no gain back. Each has to store what it read.
  const std::vector<std::function<void()>> readings = {
      [&] { NATIVE(libIsAvailable, 4); }, [&] { NATIVE(libGetValue, 4); }, [&] { NATIVE(libGetMin, 3); },
      [&] { NATIVE(libGetMax, 4); }};
  int32_t n = 0;
  for (const auto& read : readings) {
    ++n;
    // Different in each round and in each place, for example 3, 23, 43 in the third, so neither a
    // triple left from the round before nor a swapped entry can pass.
    const int32_t gains[3] = {n, 20 + n, 40 + n};
    ASSERT_EQ(Altaircam_put_WhiteBalanceGain(h, gains), 0);
    read();
    EXPECT_EQ(ostravel.whiteBalanceGains[0], n);
    EXPECT_EQ(ostravel.whiteBalanceGains[1], 20 + n);
    EXPECT_EQ(ostravel.whiteBalanceGains[2], 40 + n);
  }
}

struct RangeCase {
  const char* what;
  jint id;
  jint min;
  jint max;
  const char* getter;  // failing it makes the range 0 / 0, or nullptr
};

class OstravelRange : public Ostravel, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(OstravelRange, HoldsOnlyWhileTheSdkCanReadTheProperty) {
  const RangeCase& r = GetParam();
  open(kColour);
  EXPECT_EQ(NATIVE(libGetMin, r.id), r.min);
  EXPECT_EQ(NATIVE(libGetMax, r.id), r.max);
  // Nothing to fail for these rows: their range does not depend on a getter that can be read or
  // not. The answers for speed have a test of their own below.
  if (r.getter == nullptr) return;
  // -1 makes each further call fail. A single failure would be used up by libGetMin, and libGetMax
  // would then read the property again and give its normal range.
  altairControlFailCall(r.getter, ALTAIRCAM_E_FAIL, -1);
  EXPECT_EQ(NATIVE(libGetMin, r.id), 0);
  EXPECT_EQ(NATIVE(libGetMax, r.id), 0);
  EXPECT_TRUE(jvm.logs().empty());
}

// Gamma, brightness and the two gains have fixed ranges that hold while their getter succeeds;
// gain and exposure are asked through the SDK's range functions. An id without a range gives 0 for
// both ends, the same as a failed read.
INSTANTIATE_TEST_SUITE_P(
    Ostravel, OstravelRange,
    ::testing::Values(RangeCase{"Gain", 0, 100, 1000, "Altaircam_get_ExpoAGainRange"},
                      RangeCase{"Exposure", 1, 100, 60000000, "Altaircam_get_ExpTimeRange"},
                      RangeCase{"Gamma", 2, 20, 180, "Altaircam_get_Gamma"},
                      RangeCase{"WhiteBalanceRed", 3, -127, 127, "Altaircam_get_WhiteBalanceGain"},
                      RangeCase{"WhiteBalanceBlue", 4, -127, 127, "Altaircam_get_WhiteBalanceGain"},
                      RangeCase{"Brightness", 5, -64, 64, "Altaircam_get_Brightness"},
                      RangeCase{"Speed", 6, 0, 3, nullptr}, RangeCase{"Seven", 7, 0, 0, nullptr},
                      RangeCase{"Cooler", 11, 0, 0, nullptr}, RangeCase{"BitDepth", 13, 0, 0, nullptr},
                      RangeCase{"Unknown", 99, 0, 0, nullptr}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.what); });

TEST_F(Ostravel, SpeedMinimumAsksNothingAndMaximumIsTheSdkAnswerUnchanged) {
  open(kColour);
  EXPECT_EQ(NATIVE(libGetMin, 6), 0);
  // Checked between the two calls, because the maximum does go to the SDK and would leave an entry
  // here.
  EXPECT_TRUE(sdkJournal().empty());
  altairControlFailCall("Altaircam_get_MaxSpeed", ALTAIRCAM_E_NOTIMPL, 1);
  EXPECT_EQ(NATIVE(libGetMax, 6), ALTAIRCAM_E_NOTIMPL);
}

TEST_F(Ostravel, BitDepthIsReadThoughNotAvailable) {
  open(kColour);
  // 12 bits agree with the samples of at most 4095 that the 16-bit frame test finds. The value can
  // be read although the id counts as unavailable, so a host must not infer one from the other.
  EXPECT_EQ(NATIVE(libGetValue, 13), 12);
  EXPECT_EQ(NATIVE(libIsAvailable, 13), JNI_FALSE);
}

struct AvailabilityCase {
  const char* what;
  jint id;
  const char* getter;
  const char* line;
};

class OstravelAvailability : public Ostravel, public ::testing::WithParamInterface<AvailabilityCase> {};

TEST_P(OstravelAvailability, IsTrueWhileReadableElseLogsItsLine) {
  const AvailabilityCase& a = GetParam();
  open(kColour);
  EXPECT_EQ(NATIVE(libIsAvailable, a.id), JNI_TRUE);
  EXPECT_TRUE(jvm.logs().empty());
  // Fails once, after a good answer has been seen. The availability is therefore asked anew each
  // time and not remembered from the first call.
  altairControlFailCall(a.getter, ALTAIRCAM_E_FAIL, 1);
  EXPECT_EQ(NATIVE(libIsAvailable, a.id), JNI_FALSE);
  EXPECT_EQ(jvm.logTexts(), std::vector<std::string>{a.line});
  // A plain text line, as opposed to kLogInt, the form that carries a number with its text.
  EXPECT_EQ(jvm.logs()[0].descriptor, fakejni::kLogText);
}

INSTANTIATE_TEST_SUITE_P(
    Ostravel, OstravelAvailability,
    ::testing::Values(
        AvailabilityCase{"Gain", 0, "Altaircam_get_ExpoAGainRange", "no gain supported !"},
        AvailabilityCase{"Exposure", 1, "Altaircam_get_ExpTimeRange", "no exposure supported !"},
        AvailabilityCase{"Gamma", 2, "Altaircam_get_Gamma", "no gamma supported !"},
        AvailabilityCase{"Red", 3, "Altaircam_get_WhiteBalanceGain", "no whitebalance supported !"},
        AvailabilityCase{"Blue", 4, "Altaircam_get_WhiteBalanceGain", "no whitebalance supported !"},
        AvailabilityCase{"Brightness", 5, "Altaircam_get_Brightness", "no brightness supported !"},
        AvailabilityCase{"Speed", 6, "Altaircam_get_Speed", "no speed supported !"}),
    [](const ::testing::TestParamInfo<AvailabilityCase>& info) { return std::string(info.param.what); });

TEST_F(Ostravel, IdsSevenToThirteenAreUnavailableSilentlyButElevenFollowsCoolerFlag) {
  open(kColour);
  // 14 and -1 lie outside the plug-in's ids and take the same silent way to JNI_FALSE as the
  // listed ones.
  for (jint id : {7, 8, 9, 10, 12, 13, 14, -1}) {
    EXPECT_EQ(NATIVE(libIsAvailable, id), JNI_FALSE) << "id " << id;
  }
  EXPECT_EQ(NATIVE(libIsAvailable, 11), JNI_TRUE) << "the colour camera has a cooler";
  EXPECT_TRUE(jvm.logs().empty());
  // Not even id 11 asks the SDK: the cooler is judged by a model flag taken from the camera's
  // record at the open.
  EXPECT_TRUE(sdkJournal().empty());
  NATIVE(libCloseCam);
  open(kMono);
  EXPECT_EQ(NATIVE(libIsAvailable, 11), JNI_FALSE);
  EXPECT_EQ(NATIVE(libIsAvailable, 3), JNI_FALSE) << "a mono camera has no white balance";
  // Just the white-balance question adds a line. The missing cooler on the mono camera stays as
  // silent as the unknown ids.
  EXPECT_EQ(jvm.logTexts(), std::vector<std::string>{"no whitebalance supported !"});
}

TEST_F(Ostravel, SixteenBitPropertiesPassTheirValueAndReadUnsigned) {
  open(kColour);
  EXPECT_EQ(NATIVE(libSetValue, 0, 250), 0);
  EXPECT_EQ(NATIVE(libGetValue, 0), 250);
  EXPECT_EQ(NATIVE(libSetValue, 6, 2), 0);
  EXPECT_EQ(NATIVE(libGetValue, 6), 2);
  EXPECT_EQ(NATIVE(libSetValue, 11, -50), 0) << "tenths of a degree, signed";
  // 65436 is 65536 - 100, so its sixteen bits read as a signed number are -100. The cooler target
  // accepts this form as well as the negative number itself, and the journal shows what arrives.
  EXPECT_EQ(NATIVE(libSetValue, 11, 65436), 0) << "the 16-bit pattern of -100";
  EXPECT_EQ(sdkJournal(),
            (std::vector<std::string>{"Altaircam_put_ExpoAGain 250", "Altaircam_get_ExpoAGain",
                                      "Altaircam_put_Speed 2", "Altaircam_get_Speed",
                                      "Altaircam_put_Temperature -50", "Altaircam_put_Temperature -100"}));
}

TEST_F(Ostravel, ValuesCrossUnscaledAndRefusedSettersGiveThreeWithoutLine) {
  open(kColour);
  EXPECT_EQ(NATIVE(libSetValue, 2, 150), 0);
  EXPECT_EQ(NATIVE(libGetValue, 2), 150);
  EXPECT_EQ(NATIVE(libSetValue, 5, -20), 0);
  EXPECT_EQ(NATIVE(libGetValue, 5), -20);
  EXPECT_EQ(NATIVE(libSetValue, 1, 250000), 0);
  EXPECT_EQ(NATIVE(libGetValue, 1), 250000);
  // These three values each lie one step outside their property's range: gamma ends at 180,
  // brightness at 64, and gain begins at 100.
  EXPECT_EQ(NATIVE(libSetValue, 2, 181), 3);
  EXPECT_EQ(NATIVE(libSetValue, 5, 65), 3);
  EXPECT_EQ(NATIVE(libSetValue, 0, 99), 3);
  EXPECT_TRUE(jvm.logs().empty());
  altairControlFailCall("Altaircam_get_Gamma", ALTAIRCAM_E_FAIL, 1);
  EXPECT_EQ(NATIVE(libGetValue, 2), 0) << "a failed getter reads as 0";
}

TEST_F(Ostravel, IdsWithoutSetterAnswerSuccessAndSendNothing) {
  open(kColour);
  for (jint id : {7, 8, 9, 10, 12, 13, 42}) {
    EXPECT_EQ(NATIVE(libSetValue, id, 5), 0) << "id " << id;
    // Only the bit depth has something to read among these ids, which is also why the journal
    // below holds a single entry.
    EXPECT_EQ(NATIVE(libGetValue, id), id == 13 ? 12 : 0) << "id " << id;
  }
  EXPECT_EQ(sdkJournal().size(), 1u) << "only the bit depth read: " << sdkJournal().front();
}

// ---- Sensor data and model flags ----

TEST_F(Ostravel, TemperatureComesInTenthsOnlyFromCamerasThatReadIt) {
  AltairControlCamera cams[2];
  altairControlDefaultCameras(cams, 2);
  // The record holds tenths of a degree, so -55 is -5.5 degrees. A negative value also shows that
  // the sign survives the conversion to float.
  cams[kColour].temperatureTenths = -55;
  altairControlSetCameras(cams, 2);
  open(kColour);
  EXPECT_FLOAT_EQ(NATIVE(libGetTemp), -5.5f);
  altairControlFailCall("Altaircam_get_Temperature", ALTAIRCAM_E_FAIL, 1);
  // A failed read gives the same 0.0 as a camera without a sensor, so the host cannot tell either
  // from a true zero.
  EXPECT_FLOAT_EQ(NATIVE(libGetTemp), 0.0f);
  NATIVE(libCloseCam);
  open(kMono);
  EXPECT_FLOAT_EQ(NATIVE(libGetTemp), 0.0f);
  // open() cleared the journal, so the reads made on the colour camera above do not count here.
  EXPECT_TRUE(sdkCalls("Altaircam_get_Temperature").empty()) << "flag 0x400 is clear: the SDK is not asked";
}

TEST_F(Ostravel, PixelSizeAndBayerPatternFromSdkWithFailureValues) {
  open(kColour);
  EXPECT_FLOAT_EQ(NATIVE(libGetPixelSize), 2.9f);
  EXPECT_EQ(NATIVE(libBayerPattern), static_cast<jint>(ALTAIRCAM_RAW_RGGB));
  EXPECT_EQ(sdkCalls("Altaircam_get_PixelSize"), std::vector<std::string>{"Altaircam_get_PixelSize 0"});
  altairControlFailCall("Altaircam_get_PixelSize", ALTAIRCAM_E_FAIL, 1);
  altairControlFailCall("Altaircam_get_RawFormat", ALTAIRCAM_E_FAIL, 1);
  // Each getter has its own value for failure: 0 for the pixel size, and -1 for the pattern.
  EXPECT_FLOAT_EQ(NATIVE(libGetPixelSize), 0.0f);
  EXPECT_EQ(NATIVE(libBayerPattern), -1);
}

// usb3Camera is about what the model can do, usb3 about the link it is on now. The two part when
// ALTAIRCAM_FLAG_USB30_OVER_USB20 is set together with ALTAIRCAM_FLAG_USB30.
struct FlagCase {
  const char* what;
  // Sixty-four bits wide, as in the SDK's record. The last row sets bit 32 to check that flags
  // above the low half do not disturb the answers.
  uint64_t flags;
  bool colour;
  bool usb3;
  bool usb3Camera;
};

class OstravelFlags : public Ostravel, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(OstravelFlags, ColourAndUsbFollowTheModelFlagsOfTheOpenedIndex) {
  AltairControlCamera cams[2] = {cameraWith(L"First", ALTAIRCAM_FLAG_MONO),
                                 cameraWith(L"Second", GetParam().flags)};
  altairControlSetCameras(cams, 2);
  // The second camera is opened on purpose. The first is mono without USB 3, so flags taken from
  // position 0 would fail the rows that expect colour or USB 3.
  open(1);
  EXPECT_EQ(NATIVE(libIsColorCam) == JNI_TRUE, GetParam().colour);
  EXPECT_EQ(NATIVE(libIsUSB3) == JNI_TRUE, GetParam().usb3);
  EXPECT_EQ(NATIVE(libIsUSB3Camera) == JNI_TRUE, GetParam().usb3Camera);
}

INSTANTIATE_TEST_SUITE_P(
    Ostravel, OstravelFlags,
    ::testing::Values(FlagCase{"MonoUsb2", ALTAIRCAM_FLAG_MONO, false, false, false},
                      FlagCase{"ColourUsb3", ALTAIRCAM_FLAG_USB30, true, true, true},
                      FlagCase{"Usb3OnUsb2Link", ALTAIRCAM_FLAG_USB30 | ALTAIRCAM_FLAG_USB30_OVER_USB20, true,
                               false, true},
                      FlagCase{"HighBitsIgnored", 0x100000000ull | ALTAIRCAM_FLAG_MONO, false, false, false}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.what); });

// Starts from the state that SetUp leaves, without open(), since that helper enumerates before it
// opens.
TEST_F(Ostravel, ModelFlagsReadAsNoneWhenNoEnumerationFilledTheRecord) {
  EXPECT_EQ(NATIVE(libIsColorCam), JNI_FALSE) << "no camera is known";
  EXPECT_EQ(NATIVE(libIsUSB3Camera), JNI_FALSE);
  EXPECT_EQ(NATIVE(libIsAvailable, 11), JNI_FALSE);
  // Opened without an enumeration: the camera works, its flags stay unknown.
  ASSERT_EQ(NATIVE(libInitCam, kColour), 0);
  EXPECT_EQ(NATIVE(libIsColorCam), JNI_FALSE);
  EXPECT_EQ(NATIVE(libIsUSB3), JNI_FALSE);
  EXPECT_FLOAT_EQ(NATIVE(libGetTemp), 0.0f);
  // The name comes from the same record as the flags and is missing for the same reason.
  EXPECT_EQ(text(NATIVE(libGetCameraModel)), "");
  // A later enumeration describes other cameras, not the one opened before it.
  NATIVE(libNumberCams);
  EXPECT_EQ(NATIVE(libIsColorCam), JNI_FALSE);
  // Opens the same camera once more without closing it. The plug-in lets the held one go first,
  // and this time the open finds a filled record, so the flags become known.
  ASSERT_EQ(NATIVE(libInitCam, kColour), 0);
  EXPECT_EQ(NATIVE(libIsColorCam), JNI_TRUE);
}

TEST_F(Ostravel, GuidePulseGoesToSdkUnchangedAndSdkTimesIt) {
  open(kColour);
  // A long pulse, so that a plug-in sleeping it out is seconds over a bound that holds on a loaded
  // machine, and the pulse is still on well after that bound.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(NATIVE(libPulseGuide, 2, 8000), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000))
      << "the plug-in does not sleep";
  // Still running after the native call has returned, which shows that the SDK keeps the time of
  // the pulse and not the plug-in.
  EXPECT_EQ(altairControlPulseDirection(), 2);
  altairControlFailCall("Altaircam_ST4PlusGuide", ALTAIRCAM_E_FAIL, 1);
  EXPECT_EQ(NATIVE(libPulseGuide, 3, 10), ALTAIRCAM_E_FAIL) << "the SDK's result unchanged";
  EXPECT_EQ(sdkJournal(),
            (std::vector<std::string>{"Altaircam_ST4PlusGuide 2 8000", "Altaircam_ST4PlusGuide 3 10"}));
}

// No camera is opened here: these answers are the same with and without one, and even the dialog
// call leaves no log line.
TEST_F(Ostravel, FixedTexts) {
  EXPECT_EQ(text(NATIVE(libGetCameraVendor)), "Altair");
  EXPECT_EQ(text(NATIVE(libGetCameraFirmwareVersion)), "?");
  EXPECT_EQ(text(NATIVE(libGetCameraUniqueID)), "?");
  EXPECT_EQ(text(NATIVE(libGetErrorDesc)), "");
  EXPECT_EQ(NATIVE(libGetLostFrames), 0);
  NATIVE(libShowDialog);
  EXPECT_TRUE(jvm.logs().empty());
}

// ---- No camera open ----

struct NoCameraCase {
  const char* what;
  // The results are of type jint, jboolean or jfloat. As double they fit one table, and each
  // 32-bit integer is still exact.
  std::function<double(FakeJvm&)> call;
  double failure;
};

class OstravelNoCamera : public Ostravel, public ::testing::WithParamInterface<NoCameraCase> {};

TEST_P(OstravelNoCamera, CallGivesFailureValueWithoutSdkCallOrLogLine) {
  NATIVE(libNumberCams);  // an enumeration, so that only the camera is missing
  // Opened and closed rather than not opened at all, so that the state a camera leaves behind,
  // such as its size and flags, is there to mislead a method that does not check the handle.
  ASSERT_EQ(NATIVE(libInitCam, kColour), 0);
  NATIVE(libCloseCam);
  forget();
  EXPECT_DOUBLE_EQ(GetParam().call(jvm), GetParam().failure);
  // The methods have to look at the handle themselves. Passing a null handle on and relying on the
  // SDK's refusal would give the same result but leave an entry here.
  EXPECT_TRUE(sdkJournal().empty()) << sdkJournal().front();
  EXPECT_TRUE(jvm.logs().empty()) << jvm.logs().front().text;
}

// Wraps one native call in a lambda whose parameter is named jvm, as NATIVE requires. The macro is
// undefined after its table, and a different one of the same name serves a later table.
#define CASE(name, failure, ...)                                                 \
  NoCameraCase {                                                                 \
    name, [](FakeJvm& jvm) { return static_cast<double>(__VA_ARGS__); }, failure \
  }

// Actions and setters give 3, readings give 0, and the Bayer pattern gives -1 as it does when the
// SDK cannot read it.
INSTANTIATE_TEST_SUITE_P(
    Ostravel, OstravelNoCamera,
    ::testing::Values(
        CASE("SetClip", 3, NATIVE(libSetClip, 0, 0, 10, 10)),
        CASE("EnableBinning", 3, NATIVE(libEnableBinning, JNI_TRUE)),
        CASE("SetVideoMode", 3, NATIVE(libSetVideoMode, 2)),
        CASE("StartAcquisition", 3, NATIVE(libStartAcquisition)),
        CASE("StopAcquisition", 3, NATIVE(libStopAcquisition)),
        CASE("PulseGuide", 3, NATIVE(libPulseGuide, 0, 100)),
        CASE("IsGainAvailable", 0, NATIVE(libIsAvailable, 0)),
        CASE("IsWhiteBalanceAvailable", 0, NATIVE(libIsAvailable, 3)),
        CASE("GetExposure", 0, NATIVE(libGetValue, 1)), CASE("GetBitDepth", 0, NATIVE(libGetValue, 13)),
        CASE("GetGainMin", 0, NATIVE(libGetMin, 0)), CASE("GetGammaMax", 0, NATIVE(libGetMax, 2)),
        CASE("GetSpeedMax", 0, NATIVE(libGetMax, 6)), CASE("SetGain", 3, NATIVE(libSetValue, 0, 200)),
        CASE("SetExposure", 3, NATIVE(libSetValue, 1, 200000)),
        CASE("SetWhiteBalance", 3, NATIVE(libSetValue, 3, 10)),
        CASE("SetCooler", 3, NATIVE(libSetValue, 11, -50)), CASE("Temperature", 0, NATIVE(libGetTemp)),
        CASE("PixelSize", 0, NATIVE(libGetPixelSize)), CASE("BayerPattern", -1, NATIVE(libBayerPattern))),
    [](const ::testing::TestParamInfo<NoCameraCase>& info) { return std::string(info.param.what); });

#undef CASE

TEST_F(Ostravel, RefusedExposureWithoutCameraLeavesFrameTimeout) {
  EXPECT_EQ(NATIVE(libSetValue, 1, 900000), 3);
  // 1000 is the value a new OstravelState has; the refused exposure would have made it 1800.
  EXPECT_EQ(ostravel.frameTimeoutMs, 1000);
}

// ---- What an open believes, and what a frame may fill ----

// An open that fails once the SDK has opened the camera leaves a camera whose frames the plug-in
// cannot size: no later call gives it a buffer, and no frame request reaches the SDK's wait, which
// would write a whole frame into the host's array whatever its length.
struct UnknownFrameSize {
  const char* what;
  const char* function;  // SDK function to fail once at the open, or nullptr
  int32_t option;        // option of Altaircam_put_Option to fail once at the open, or -1
  jint mode;             // the libSetVideoMode that follows
  size_t arrayBytes;     // the host's array
};

class OstravelUnknownFrameSize : public Ostravel, public ::testing::WithParamInterface<UnknownFrameSize> {};

TEST_P(OstravelUnknownFrameSize, MakesNoBufferAndRefusesFramesBeforeTheSdkWritesIntoTheArray) {
  const UnknownFrameSize& u = GetParam();
  NATIVE(libNumberCams);
  if (u.function != nullptr) altairControlFailCall(u.function, ALTAIRCAM_E_FAIL, 1);
  if (u.option >= 0) altairControlFailOption(u.option, ALTAIRCAM_E_FAIL, 1);
  // Fails after the SDK's open, so the camera stays open and the calls below reach it, while the
  // plug-in has no frame size it can rely on.
  ASSERT_EQ(NATIVE(libInitCam, kColour), 3);
  forget();

  // The same call makes a buffer after a good open. Here it must not, as that buffer would let
  // frame requests through to the SDK.
  EXPECT_EQ(NATIVE(libSetVideoMode, u.mode), 3);
  EXPECT_EQ(jvm.logTexts(), (std::vector<std::string>{"Allocating image buffer",
                                                      "buffer size: ", "Could not allocate image buffer"}));
  EXPECT_TRUE(ostravel.imageBuffer == nullptr);
  // For mode 2 the camera first accepts 16 bits, then the buffer is refused and 8 bits are written
  // back. For mode 0 the depth sent is the one already in force, so no second write follows.
  const std::vector<std::string> depthCalls =
      u.mode == 2 ? std::vector<std::string>{"Altaircam_put_Option 6 1", "Altaircam_put_Option 6 0"}
                  : std::vector<std::string>{"Altaircam_put_Option 6 0"};
  EXPECT_EQ(sdkCalls("Altaircam_put_Option 6"), depthCalls) << "a refused change of depth is written back";
  int32_t depth = -1;
  Altaircam_get_Option(altairControlOpenCamera(), ALTAIRCAM_OPTION_BITDEPTH, &depth);
  EXPECT_EQ(depth, 0);
  EXPECT_FALSE(ostravel.sixteenBit) << "plug-in and camera agree";

  // The start itself is not refused, so frames are ready when the requests below are made, and the
  // missing buffer is all that keeps them out of the array.
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  ASSERT_TRUE(waitFor([] { return altairControlFramesMade() > 0; }, 2000)) << "the camera delivers";
  forget();
  // 64 bytes in two rows, far less than a frame, and a full 16-bit array in the third. None is
  // refused for its length, so the log shows "invalid memory" in each case.
  jbyteArray frame = jvm.newByteArray(u.arrayBytes, 0);
  for (jboolean elements : {JNI_FALSE, JNI_TRUE}) {
    EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, frame, 0, elements), 3);
  }
  EXPECT_EQ(jvm.logTexts(), (std::vector<std::string>{"invalid memory", "invalid memory"}));
  EXPECT_TRUE(sdkCalls("Altaircam_WaitImageV3").empty());
  const std::vector<jbyte>& bytes = jvm.bytes(frame);
  // Counts the zeros that the array was made with; a single byte written by the SDK would make the
  // count fall short.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), jbyte{0}), static_cast<std::ptrdiff_t>(bytes.size()))
      << "the array is untouched";
}

INSTANTIATE_TEST_SUITE_P(
    Ostravel, OstravelUnknownFrameSize,
    ::testing::Values(UnknownFrameSize{"NoMaxSizeThenEightBits", "Altaircam_get_Resolution", -1, 0, 64},
                      UnknownFrameSize{"NoMaxSizeThenSixteenBits", "Altaircam_get_Resolution", -1, 2, 64},
                      // Without raw mode the camera sends 8-bit grey, half of what a 16-bit array holds.
                      UnknownFrameSize{"NoRawModeThenSixteenBits", nullptr, ALTAIRCAM_OPTION_RAW, 2,
                                       1920 * 1080 * 2}),
    [](const ::testing::TestParamInfo<UnknownFrameSize>& info) { return std::string(info.param.what); });

// The white-balance triple written with a change of one entry is the open camera's own, never the
// one an earlier camera left.
struct WhiteBalanceAtOpen {
  const char* what;
  // The first failing read is the one made by the open. With 1 the read before the change
  // succeeds, with -1 it fails too.
  int32_t readFailures;  // failing reads of the triple from the open on (-1: all)
  bool cameraHoldsOwn;   // the new camera holds 5, 6, 7 when the host changes an entry
  jint result;
  std::vector<std::string> calls;  // the SDK calls of the change
  int32_t cameraAfter[3];
};

class OstravelWhiteBalanceAtOpen : public Ostravel,
                                   public ::testing::WithParamInterface<WhiteBalanceAtOpen> {};

TEST_P(OstravelWhiteBalanceAtOpen, ChangeOfOneEntryKeepsTheOtherTwoAsTheCameraHasThem) {
  const WhiteBalanceAtOpen& w = GetParam();
  AltairControlCamera cams[2] = {cameraWith(L"First Colour", ALTAIRCAM_FLAG_USB30 | ALTAIRCAM_FLAG_FAN),
                                 cameraWith(L"Second Colour", ALTAIRCAM_FLAG_USB30 | ALTAIRCAM_FLAG_FAN)};
  altairControlSetCameras(cams, 2);
  open(0);
  // Leaves the plug-in with 20, 0, 50 from the first camera. A 20 or 50 that turned up in a call
  // to the second camera would give a carried-over triple away.
  ASSERT_EQ(NATIVE(libSetValue, 3, 20), 0);
  ASSERT_EQ(NATIVE(libSetValue, 4, 50), 0);
  NATIVE(libCloseCam);
  if (w.readFailures != 0)
    altairControlFailCall("Altaircam_get_WhiteBalanceGain", ALTAIRCAM_E_FAIL, w.readFailures);
  ASSERT_EQ(NATIVE(libInitCam, 1), 0);
  HAltaircam h = altairControlOpenCamera();
  const int32_t own[3] = {5, 6, 7};
  // Set after the open, so the open cannot have seen these gains. The plug-in finds them just if
  // it reads the triple again before it changes one entry.
  if (w.cameraHoldsOwn) {
    ASSERT_EQ(Altaircam_put_WhiteBalanceGain(h, own), 0);
  }
  forget();

  EXPECT_EQ(NATIVE(libSetValue, 3, 10), w.result);
  EXPECT_EQ(sdkJournal(), w.calls);
  // The row with lasting failures would otherwise fail this test's own read of the camera below.
  altairControlClearFailures();
  int32_t gains[3] = {-1, -1, -1};
  ASSERT_EQ(Altaircam_get_WhiteBalanceGain(h, gains), 0);
  EXPECT_EQ(std::vector<int32_t>(gains, gains + 3), std::vector<int32_t>(w.cameraAfter, w.cameraAfter + 3));
}

// The first row needs no read before the change, since the open had one. In the second the read
// brings 5, 6, 7 and the write sends 10, 6, 7. In the third the other two gains cannot be known,
// so the change is refused and the camera keeps its zeros.
INSTANTIATE_TEST_SUITE_P(
    Ostravel, OstravelWhiteBalanceAtOpen,
    ::testing::Values(
        WhiteBalanceAtOpen{"ReadAtOpen", 0, false, 0, {"Altaircam_put_WhiteBalanceGain 10 0 0"}, {10, 0, 0}},
        WhiteBalanceAtOpen{"UnreadAtOpenIsReadBeforeTheChange",
                           1,
                           true,
                           0,
                           {"Altaircam_get_WhiteBalanceGain", "Altaircam_put_WhiteBalanceGain 10 6 7"},
                           {10, 6, 7}},
        WhiteBalanceAtOpen{
            "UnreadableIsNotWritten", -1, false, 3, {"Altaircam_get_WhiteBalanceGain"}, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<WhiteBalanceAtOpen>& info) { return std::string(info.param.what); });

// A region set on an earlier camera: the newly opened one reports its whole sensor, and an array
// sized from what it reports is filled to its last row.
struct RegionAtOpen {
  const char* what;
  jint width;  // the earlier camera's region
  jint height;
};

class OstravelRegionAtOpen : public Ostravel, public ::testing::WithParamInterface<RegionAtOpen> {};

TEST_P(OstravelRegionAtOpen, NewCameraReportsItsWholeSensorAndFillsAnArrayOfThatSize) {
  open(kColour);
  ASSERT_EQ(NATIVE(libSetClip, 0, 0, GetParam().width, GetParam().height), 0);
  NATIVE(libCloseCam);
  open(kMono);
  EXPECT_EQ(NATIVE(libGetWidth), 1280);
  EXPECT_EQ(NATIVE(libGetHeight), 960);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  // Width and height are taken from the plug-in, as a host does, so the array is as large as the
  // plug-in says and not as large as the test knows the sensor to be.
  const jint width = NATIVE(libGetWidth);
  jbyteArray frame = jvm.newByteArray(static_cast<size_t>(width) * NATIVE(libGetHeight), 0);
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, frame, 0, JNI_FALSE), 0);
  const std::vector<jbyte>& bytes = jvm.bytes(frame);
  // Guards the step back from end() below, which needs at least one whole row.
  ASSERT_GE(bytes.size(), static_cast<size_t>(width));
  EXPECT_GT(std::count_if(bytes.end() - width, bytes.end(), [](jbyte b) { return b != 0; }), 0)
      << "the last row holds the scene";
}

INSTANTIATE_TEST_SUITE_P(Ostravel, OstravelRegionAtOpen,
                         ::testing::Values(RegionAtOpen{"WholeSensorOfALargerCamera", 1920, 1080},
                                           RegionAtOpen{"SmallRegion", 16, 16}),
                         [](const ::testing::TestParamInfo<RegionAtOpen>& info) {
                           return std::string(info.param.what);
                         });

// The open camera's model flags come from the list as it was at its open: later enumerations
// describe the cameras present then, not the one that is open.
struct FlagsAfterEnumeration {
  const char* what;
  int32_t index;
  // Runs with the camera open. It takes the fake JVM as a parameter because the table is built
  // outside the fixture.
  std::function<void(FakeJvm&)> enumerate;
  bool colour;
  bool usb3;
  bool cooler;
  float celsius;
};

class OstravelFlagsAfterEnumeration : public Ostravel,
                                      public ::testing::WithParamInterface<FlagsAfterEnumeration> {};

TEST_P(OstravelFlagsAfterEnumeration, OpenCameraKeepsItsOwn) {
  const FlagsAfterEnumeration& f = GetParam();
  open(f.index);
  // After this call the list no longer matches the open camera, by a new order in one row and by a
  // failed enumeration in the other.
  f.enumerate(jvm);
  EXPECT_EQ(NATIVE(libIsColorCam) == JNI_TRUE, f.colour);
  EXPECT_EQ(NATIVE(libIsUSB3) == JNI_TRUE, f.usb3);
  EXPECT_EQ(NATIVE(libIsUSB3Camera) == JNI_TRUE, f.usb3);
  EXPECT_EQ(NATIVE(libIsAvailable, 11) == JNI_TRUE, f.cooler);
  EXPECT_FLOAT_EQ(NATIVE(libGetTemp), f.celsius);
}

INSTANTIATE_TEST_SUITE_P(
    Ostravel, OstravelFlagsAfterEnumeration,
    ::testing::Values(FlagsAfterEnumeration{"NewCameraListedFirst", kMono,
                                            [](FakeJvm& jvm) {
                                              AltairControlCamera cams[3];
                                              altairControlDefaultCameras(cams + 1, 2);
                                              // The mono camera was opened from position 0, where
                                              // the new list has the colour camera. Flags looked
                                              // up by index in the latest list would now report
                                              // colour, USB 3 and a cooler.
                                              cams[0] = cams[2];  // the colour camera, first
                                              altairControlSetCameras(cams, 3);
                                              EXPECT_EQ(NATIVE(libNumberCams), 3);
                                            },
                                            false, false, false, 0.0f},
                      FlagsAfterEnumeration{"FailedLinkCheck", kColour,
                                            [](FakeJvm& jvm) {
                                              // A failed enumeration leaves no list at all, yet
                                              // the open colour camera has to keep its flags and
                                              // go on giving its temperature.
                                              altairControlFailCall("Altaircam_EnumV2", ALTAIRCAM_E_FAIL, 1);
                                              EXPECT_EQ(NATIVE(libCheckLink), 1);
                                            },
                                            true, true, true, 18.5f}),
    [](const ::testing::TestParamInfo<FlagsAfterEnumeration>& info) { return std::string(info.param.what); });

// The frame wait follows the exposure of the camera that is open, not of the one before it.
struct TimeoutAtOpen {
  const char* what;
  uint32_t exposureUs;  // the new camera's exposure at its open (0: the SDK's 10 ms)
  bool unreadable;      // its exposure cannot be read at all
  int32_t timeoutMs;
};

class OstravelTimeoutAtOpen : public Ostravel, public ::testing::WithParamInterface<TimeoutAtOpen> {};

TEST_P(OstravelTimeoutAtOpen, FollowsTheNewCamerasExposure) {
  const TimeoutAtOpen& t = GetParam();
  AltairControlCamera cams[2];
  altairControlDefaultCameras(cams, 2);
  cams[kColour].exposureUs = t.exposureUs;
  altairControlSetCameras(cams, 2);
  open(kMono);
  ASSERT_EQ(NATIVE(libSetValue, 1, 900000), 0);  // a wait of 1800 ms
  NATIVE(libCloseCam);
  // Lasting, because the plug-in tries again at the frame request when the open could not read the
  // exposure. The wait then stays at the least value of 1000 ms instead of the 1800 of the camera
  // before.
  if (t.unreadable) altairControlFailCall("Altaircam_get_ExpoTime", ALTAIRCAM_E_FAIL, -1);
  ASSERT_EQ(NATIVE(libInitCam, kColour), 0);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  forget();
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, jvm.newByteArray(1920 * 1080), 0, JNI_FALSE), 0);
  EXPECT_EQ(sdkCalls("Altaircam_WaitImageV3"),
            std::vector<std::string>{"Altaircam_WaitImageV3 " + std::to_string(t.timeoutMs) + " 0 8 0"});
}

// 3000000 us gives 3000 * 2 = 6000 ms. 10 ms gives 20 and is raised to 1000.
INSTANTIATE_TEST_SUITE_P(Ostravel, OstravelTimeoutAtOpen,
                         ::testing::Values(TimeoutAtOpen{"ThreeSecondExposure", 3000000, false, 6000},
                                           TimeoutAtOpen{"TenMillisecondExposure", 0, false, 1000},
                                           TimeoutAtOpen{"UnreadableExposure", 3000000, true, 1000}),
                         [](const ::testing::TestParamInfo<TimeoutAtOpen>& info) {
                           return std::string(info.param.what);
                         });

TEST_F(Ostravel, FailedOpenReportsNothingOfTheEarlierCamera) {
  open(kColour);
  ASSERT_EQ(NATIVE(libSetClip, 0, 0, 64, 32), 0);
  altairControlFailCall("Altaircam_get_Resolution", ALTAIRCAM_E_FAIL, 1);
  // The colour camera is still held, so this call first closes it and then fails on the mono one.
  // What it reports afterwards must come from neither the closed camera nor its region of 64 by
  // 32.
  ASSERT_EQ(NATIVE(libInitCam, kMono), 3);
  EXPECT_EQ(text(NATIVE(libGetCameraModel)), "") << "the earlier camera is closed";
  EXPECT_EQ(NATIVE(libGetWidth), 0);
  EXPECT_EQ(NATIVE(libGetHeight), 0);
  EXPECT_EQ(NATIVE(libGetMaxWidth), 0);
  EXPECT_EQ(NATIVE(libIsColorCam), JNI_FALSE) << "the flags of the mono camera's record";
}

// A pulse the host's four directions and a length cannot describe reaches no SDK call: a negative
// length would be weeks long, and direction 4 is the SDK's command that ends the running pulse.
struct PulseOutsideTheHostsRange {
  const char* what;
  jint direction;
  jint durationMs;
};

class OstravelPulseOutsideTheHostsRange : public Ostravel,
                                          public ::testing::WithParamInterface<PulseOutsideTheHostsRange> {};

TEST_P(OstravelPulseOutsideTheHostsRange, IsRefusedWithoutReachingTheSdkAndLeavesTheRunningPulse) {
  open(kColour);
  // A pulse long enough to be running still at the last check, in a direction that none of the
  // rows uses.
  ASSERT_EQ(NATIVE(libPulseGuide, 1, 8000), 0);
  forget();
  EXPECT_EQ(NATIVE(libPulseGuide, GetParam().direction, GetParam().durationMs), 3);
  EXPECT_TRUE(sdkCalls("Altaircam_ST4PlusGuide").empty());
  // A refusal that stopped the pulse, or a direction 4 passed on to the SDK, would show here as
  // another direction.
  EXPECT_EQ(altairControlPulseDirection(), 1) << "the running pulse goes on";
}

INSTANTIATE_TEST_SUITE_P(Ostravel, OstravelPulseOutsideTheHostsRange,
                         ::testing::Values(PulseOutsideTheHostsRange{"LengthMinusOne", 0, -1},
                                           PulseOutsideTheHostsRange{"LowestLength", 0, INT32_MIN},
                                           PulseOutsideTheHostsRange{"DirectionFour", 4, 100},
                                           PulseOutsideTheHostsRange{"DirectionFive", 5, 100},
                                           PulseOutsideTheHostsRange{"HighestDirection", INT32_MAX, 100}),
                         [](const ::testing::TestParamInfo<PulseOutsideTheHostsRange>& info) {
                           return std::string(info.param.what);
                         });

// A host value that the SDK's parameter cannot hold would reach the camera as another value (a
// gain of 65636 as 100, an exposure of -1 us as 71 minutes, a clip offset of -2 as 4294967294):
// it is refused before any SDK call, and what was in force stays.
struct ArgumentOutsideTheSdkType {
  const char* what;
  std::function<jint(FakeJvm&)> call;
  const char* sdkFunction;  // the call that must not be made
  std::vector<std::string> lines;
};

class OstravelArgumentOutsideTheSdkType : public Ostravel,
                                          public ::testing::WithParamInterface<ArgumentOutsideTheSdkType> {};

TEST_P(OstravelArgumentOutsideTheSdkType, IsRefusedWithoutReachingTheSdk) {
  const ArgumentOutsideTheSdkType& a = GetParam();
  open(kColour);
  // Region, gain, speed and exposure are all moved away from what the open gave, so the reads at
  // the end can tell values that were kept from values that were reset.
  ASSERT_EQ(NATIVE(libSetClip, 0, 0, 64, 32), 0);
  ASSERT_EQ(NATIVE(libSetValue, 0, 300), 0);
  ASSERT_EQ(NATIVE(libSetValue, 6, 1), 0);
  ASSERT_EQ(NATIVE(libSetValue, 1, 900000), 0);
  forget();
  EXPECT_EQ(a.call(jvm), 3);
  EXPECT_EQ(sdkCalls(a.sdkFunction), std::vector<std::string>{});
  EXPECT_EQ(jvm.logTexts(), a.lines);
  // A negative index is refused after the held camera has been released, just as for other failed
  // opens, and there is nothing left to read.
  if (altairControlOpenCamera() == nullptr) return;  // the open row: the held camera was let go
  EXPECT_EQ(NATIVE(libGetWidth), 64);
  EXPECT_EQ(NATIVE(libGetHeight), 32);
  EXPECT_EQ(NATIVE(libGetValue, 0), 300);
  EXPECT_EQ(NATIVE(libGetValue, 6), 1);
  EXPECT_EQ(NATIVE(libGetValue, 1), 900000);
  EXPECT_EQ(ostravel.frameTimeoutMs, 1800);
}

// Takes the place of the earlier macro of this name. The lambda returns the native result as it
// is, since each call in this table gives a jint.
#define CASE(name, function, lines, ...)                            \
  ArgumentOutsideTheSdkType {                                       \
    name, [](FakeJvm& jvm) { return __VA_ARGS__; }, function, lines \
  }

const std::vector<std::string> kNoLines;
const std::vector<std::string> kClipLine = {"could not set clip -> HRESULT was: "};

// The low sixteen bits of the wide values are ones the camera would take: -65436 leaves 100,
// 0x30002 leaves 2 and 0x1FFCE leaves 0xFFCE, which is -50. A cast without a range check would
// therefore succeed and set something the host did not ask for.
INSTANTIATE_TEST_SUITE_P(
    Ostravel, OstravelArgumentOutsideTheSdkType,
    ::testing::Values(
        CASE("GainAboveSixteenBits", "Altaircam_put_ExpoAGain", kNoLines,
             NATIVE(libSetValue, 0, 0x10000 + 100)),
        CASE("NegativeGain", "Altaircam_put_ExpoAGain", kNoLines, NATIVE(libSetValue, 0, -65436)),
        CASE("SpeedAboveSixteenBits", "Altaircam_put_Speed", kNoLines, NATIVE(libSetValue, 6, 0x30002)),
        CASE("CoolerTargetBeyondSixteenBits", "Altaircam_put_Temperature", kNoLines,
             NATIVE(libSetValue, 11, 0x1FFCE)),
        CASE("NegativeExposure", "Altaircam_put_ExpoTime", kNoLines, NATIVE(libSetValue, 1, -1)),
        CASE("NegativeClipOffset", "Altaircam_put_Roi", kClipLine, NATIVE(libSetClip, -2, 0, 64, 32)),
        CASE("NegativeClipSize", "Altaircam_put_Roi", kClipLine, NATIVE(libSetClip, 0, 0, 64, -32)),
        CASE("NegativeGuideDirection", "Altaircam_ST4PlusGuide", kNoLines, NATIVE(libPulseGuide, -4, 100)),
        CASE("NegativeCameraIndex", "Altaircam_OpenByIndex",
             std::vector<std::string>{"could not init camera"}, NATIVE(libInitCam, -1))),
    [](const ::testing::TestParamInfo<ArgumentOutsideTheSdkType>& info) {
      return std::string(info.param.what);
    });

#undef CASE

// A sample depth refused because its buffer cannot be made leaves the camera in the depth it had,
// and the plug-in with that depth's buffer: frames go on as before the call.
TEST_F(Ostravel, VideoModeRefusedForItsBufferKeepsFramesOfTheDepthInForce) {
  // 40000 x 40000 samples fit 32 bits at one byte each, not at two.
  AltairControlCamera large = cameraWith(L"Large", ALTAIRCAM_FLAG_FAN);
  // 40000 * 40000 = 1600000000 stays below 2147483647, and twice that, 3200000000, does not. The
  // open therefore succeeds in 8 bits, and just the change to 16 fails.
  large.maxWidth = 40000;
  large.maxHeight = 40000;
  altairControlSetCameras(&large, 1);
  open(0);
  // The small region keeps the host's array at 50 bytes, while the plug-in's buffer is still sized
  // for the whole sensor.
  ASSERT_EQ(NATIVE(libSetClip, 0, 0, 10, 5), 0);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  forget();
  EXPECT_EQ(NATIVE(libSetVideoMode, 2), 3);
  // The camera accepts 16 bits before the buffer turns out to be impossible, so the old depth has
  // to be written back. Otherwise it would send 100 bytes per frame into an array checked for 50.
  EXPECT_EQ(sdkCalls("Altaircam_put_Option 6"),
            (std::vector<std::string>{"Altaircam_put_Option 6 1", "Altaircam_put_Option 6 0"}));
  EXPECT_FALSE(ostravel.sixteenBit);
  EXPECT_EQ(ostravel.frameSize, 40000 * 40000);
  forget();
  jbyteArray frame = jvm.newByteArray(50, 0);
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, frame, 0, JNI_FALSE), 0);
  EXPECT_TRUE(jvm.logTexts().empty()) << jvm.logTexts().front();
  const std::vector<jbyte>& bytes = jvm.bytes(frame);
  EXPECT_GT(std::count_if(bytes.begin(), bytes.end(), [](jbyte b) { return b != 0; }), 0);
}

// A region of no width and no height is the camera's whole sensor, and that is what the host is
// told and what a frame must fill.
class OstravelWholeSensorClip : public Ostravel, public ::testing::WithParamInterface<bool> {};

TEST_P(OstravelWholeSensorClip, ReportsTheWholeSensorAndFillsIt) {
  open(kMono);
  // A small region first, so that the whole sensor reported below has to come from the second
  // call.
  ASSERT_EQ(NATIVE(libSetClip, 0, 0, 64, 32), 0);
  const bool offset = GetParam();
  // The offset of 8 by 4 in the second run must not be taken off the reported size or leave the
  // frame short: with no width and no height it does not count.
  EXPECT_EQ(NATIVE(libSetClip, offset ? 8 : 0, offset ? 4 : 0, 0, 0), 0);
  EXPECT_EQ(NATIVE(libGetWidth), 1280);
  EXPECT_EQ(NATIVE(libGetHeight), 960);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  jbyteArray frame = jvm.newByteArray(1280 * 960, 0);
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, frame, 0, JNI_FALSE), 0);
  const std::vector<jbyte>& bytes = jvm.bytes(frame);
  // The last 1280 bytes are the bottom row. A frame that was smaller than reported would leave
  // them at the zeros the array was made with.
  EXPECT_GT(std::count_if(bytes.end() - 1280, bytes.end(), [](jbyte b) { return b != 0; }), 0)
      << "the last row holds the scene";
}

INSTANTIATE_TEST_SUITE_P(Ostravel, OstravelWholeSensorClip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("WithAnOffset") : std::string("AtTheOrigin");
                         });

// A camera exposing longer than a Java int's microseconds (about 36 minutes): the host is told the
// most it can ask for, never a negative exposure.
struct ExposureBeyondJavaInt {
  const char* what;
  std::function<jint(FakeJvm&)> call;
};

class OstravelExposureBeyondJavaInt : public Ostravel,
                                      public ::testing::WithParamInterface<ExposureBeyondJavaInt> {};

TEST_P(OstravelExposureBeyondJavaInt, ReadsAsTheLargestJavaInt) {
  AltairControlCamera cams[2];
  altairControlDefaultCameras(cams, 2);
  // Both this and the exposure below are above 2147483647. Cast to a Java int they would come out
  // as -694967296 and -1794967296, so the plug-in has to limit them instead.
  cams[kColour].maxExposureUs = 3600000000u;  // an hour
  cams[kColour].exposureUs = 2500000000u;
  altairControlSetCameras(cams, 2);
  open(kColour);
  EXPECT_EQ(GetParam().call(jvm), INT32_MAX);
}

INSTANTIATE_TEST_SUITE_P(
    Ostravel, OstravelExposureBeyondJavaInt,
    ::testing::Values(
        ExposureBeyondJavaInt{"LongestExposure", [](FakeJvm& jvm) { return NATIVE(libGetMax, 1); }},
        ExposureBeyondJavaInt{"ExposureInForce", [](FakeJvm& jvm) { return NATIVE(libGetValue, 1); }}),
    [](const ::testing::TestParamInfo<ExposureBeyondJavaInt>& info) { return std::string(info.param.what); });

// An open refused for its buffer leaves the camera open; once a sample depth it can hold gives it
// a buffer, its frames flow, and their wait follows its exposure.
TEST_F(Ostravel, OpenRefusedForItsBufferStillTakesTheCamerasFrameWait) {
  open(kMono);
  // Leaves the host's 16-bit choice in place. The open of the large camera below asks for it
  // again, and that makes its buffer impossible.
  ASSERT_EQ(NATIVE(libSetVideoMode, 2), 0);
  NATIVE(libCloseCam);
  // 32768 x 32768 samples fit 32 bits at one byte each, not at two.
  AltairControlCamera large = cameraWith(L"Large", ALTAIRCAM_FLAG_FAN);
  // 32768 * 32768 * 2 = 2147483648 is exactly one more than a signed 32-bit size can hold, while
  // one byte per sample needs 1073741824.
  large.maxWidth = 32768;
  large.maxHeight = 32768;
  large.exposureUs = 3000000;
  altairControlSetCameras(&large, 1);
  NATIVE(libNumberCams);
  ASSERT_EQ(NATIVE(libInitCam, 0), 3);
  // With 8 bits the buffer can be made, and the camera left open by the refused open becomes
  // usable without a new one.
  ASSERT_EQ(NATIVE(libSetVideoMode, 0), 0);
  ASSERT_EQ(NATIVE(libSetClip, 0, 0, 10, 5), 0);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  forget();
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, jvm.newByteArray(50), 0, JNI_FALSE), 0);
  // The 3 s exposure has to have been taken in although the open gave 3. Otherwise the wait would
  // be 1000 ms, too short for a camera that really exposes that long.
  EXPECT_EQ(sdkCalls("Altaircam_WaitImageV3"), std::vector<std::string>{"Altaircam_WaitImageV3 6000 0 8 0"});
}

}  // namespace

// The host's 16-bit choice outlives a camera that could not take it: the next camera is asked for
// it again and fills a 16-bit array whole.
struct DepthAfterRefusingCamera {
  const char* what;
  int32_t refusingIndex;    // the camera opened between the choice and the colour camera
  bool refusedByInjection;  // its refusal is injected rather than its own (8-bit only)
};

class OstravelDepthAfterRefusingCamera : public Ostravel,
                                         public ::testing::WithParamInterface<DepthAfterRefusingCamera> {};

TEST_P(OstravelDepthAfterRefusingCamera, NextCameraIsAskedForTheHostsChoiceAgain) {
  const DepthAfterRefusingCamera& d = GetParam();
  AltairControlCamera cams[3];
  altairControlDefaultCameras(cams, 2);
  // The default list fills two places. The third is a copy of the colour camera with a limit of 8
  // bits, so it differs in nothing else that could explain a refusal.
  cams[2] = cams[kColour];
  cams[2].displayName = L"Altair Eight Bit";
  cams[2].maxBitDepth = 8;
  altairControlSetCameras(cams, 3);
  open(kColour);
  ASSERT_EQ(NATIVE(libSetVideoMode, 2), 0);
  NATIVE(libCloseCam);
  if (d.refusedByInjection) altairControlFailOption(ALTAIRCAM_OPTION_BITDEPTH, ALTAIRCAM_E_FAIL, 1);
  // The refused depth does not make the open fail; the camera runs in 8 bits instead.
  ASSERT_EQ(NATIVE(libInitCam, d.refusingIndex), 0);
  // A frame size equal to the number of pixels means one byte per sample. The plug-in must use the
  // depth in force here and still remember the one the host chose.
  EXPECT_EQ(NATIVE(libGetWidth) * NATIVE(libGetHeight), ostravel.frameSize) << "8-bit samples on that one";
  NATIVE(libCloseCam);
  forget();

  ASSERT_EQ(NATIVE(libInitCam, kColour), 0);
  // No new libSetVideoMode was made, so this write can come just from the remembered choice.
  EXPECT_EQ(sdkCalls("Altaircam_put_Option 6"), std::vector<std::string>{"Altaircam_put_Option 6 1"});
  EXPECT_EQ(plugintest::hostLog(jvm),
            (std::vector<std::string>{"Allocating image buffer",
                                      "buffer size: |" + std::to_string(1920 * 1080 * 2)}));
  ASSERT_EQ(NATIVE(libSetClip, 0, 0, 10, 5), 0);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  jbyteArray frame = jvm.newByteArray(100, 0);
  ASSERT_EQ(NATIVE(libAcquireSingleFrame, 0, frame, 0, JNI_FALSE), 0);
  const std::vector<jbyte>& bytes = jvm.bytes(frame);
  // The first 50 bytes would be filled in 8-bit mode too, so just the second half tells the two
  // depths apart.
  EXPECT_GT(std::count_if(bytes.begin() + 50, bytes.end(), [](jbyte b) { return b != 0; }), 0)
      << "16-bit samples fill the second half of the array";
}

INSTANTIATE_TEST_SUITE_P(Ostravel, OstravelDepthAfterRefusingCamera,
                         ::testing::Values(DepthAfterRefusingCamera{"EightBitOnlyCamera", 2, false},
                                           DepthAfterRefusingCamera{"RefusedOnceByTheSameCamera", kColour,
                                                                    true}),
                         [](const ::testing::TestParamInfo<DepthAfterRefusingCamera>& info) {
                           return std::string(info.param.what);
                         });

// A new camera starts in 8-bit samples: an open that stops before it is asked for the host's
// depth leaves it there, and a refused depth change afterwards writes back 8 bits, not the depth of
// the camera before.
TEST_F(Ostravel, RefusedVideoModeAfterAnOpenStoppedEarlyLeavesTheNewCameraInEightBits) {
  open(kMono);
  // Makes 16 bits the depth of the camera before, which is the wrong value that a careless
  // write-back would send to the next one.
  ASSERT_EQ(NATIVE(libSetVideoMode, 2), 0);
  NATIVE(libCloseCam);
  // Raw mode comes before the sample depth in the order of the open, so the new camera has not
  // been asked for 16 bits when the open ends.
  altairControlFailOption(ALTAIRCAM_OPTION_RAW, ALTAIRCAM_E_FAIL, 1);
  ASSERT_EQ(NATIVE(libInitCam, kColour), 3);
  forget();
  // Refused because the open stopped without a frame size that could be relied on, so no buffer
  // can be made, whatever the depth.
  EXPECT_EQ(NATIVE(libSetVideoMode, 0), 3);
  int32_t depth = -1;
  ASSERT_EQ(Altaircam_get_Option(altairControlOpenCamera(), ALTAIRCAM_OPTION_BITDEPTH, &depth), 0);
  EXPECT_EQ(depth, 0) << "the camera keeps the depth it had before the call";
  EXPECT_FALSE(ostravel.sixteenBit) << "plug-in and camera agree";
  // Looks at each depth write and not just at the final state: a passing switch to 16 bits that
  // was taken back would already be wrong.
  for (const std::string& call : sdkCalls("Altaircam_put_Option 6"))
    EXPECT_EQ(call, "Altaircam_put_Option 6 0");
}

// A frame that the SDK hands over with fewer rows than the region (its frame-information record
// says so) has not filled what the host was told: it is refused, in either pin.
class OstravelIncompleteFrame : public Ostravel, public ::testing::WithParamInterface<bool> {};

TEST_P(OstravelIncompleteFrame, IsRefusedAfterTheReleaseAndTheNextWholeFrameIsTaken) {
  const jboolean elements = GetParam() ? JNI_TRUE : JNI_FALSE;
  open(kMono);
  ASSERT_EQ(NATIVE(libSetClip, 0, 0, 16, 8), 0);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  forget();
  altairControlCutFrames(3);
  jbyteArray frame = jvm.newByteArray(16 * 8, 0);
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, frame, 0, elements), 3);
  // The same text as for an array that is too short, but it comes after the wait here: the array
  // had the right length, and the frame did not fill it.
  EXPECT_EQ(jvm.logTexts(), std::vector<std::string>{"invalid payload size"});
  EXPECT_LT(
      jvm.indexOf(elements ? "ReleaseByteArrayElements mode=0" : "ReleasePrimitiveArrayCritical mode=0"),
      jvm.indexOf("NewStringUTF invalid payload size"));
  const std::vector<jbyte>& bytes = jvm.bytes(frame);
  // The three delivered rows take the first 48 bytes and stay in the array although the request is
  // refused; the other 5 * 16 = 80 keep their zeros.
  EXPECT_EQ(std::count(bytes.begin() + 3 * 16, bytes.end(), jbyte{0}), 5 * 16) << "rows 3 to 7 untouched";

  // 0 lets whole frames through again. The next request succeeds without a new start, so one short
  // frame does not end the acquisition.
  altairControlCutFrames(0);
  forget();
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, frame, 0, elements), 0);
  EXPECT_TRUE(jvm.logs().empty());
}

INSTANTIATE_TEST_SUITE_P(Ostravel, OstravelIncompleteFrame, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ElementsPin" : "CriticalPin");
                         });

// An exposure that the open could not read is read by the next frame request, before the pin:
// otherwise every frame of a camera exposing 1.5 s would time out after a second.
class OstravelExposureUnreadAtOpen : public Ostravel, public ::testing::WithParamInterface<bool> {};

TEST_P(OstravelExposureUnreadAtOpen, IsReadBeforeTheFirstWaitAndTheFramesArrive) {
  const jboolean elements = GetParam() ? JNI_TRUE : JNI_FALSE;
  AltairControlCamera slow = cameraWith(L"Slow", ALTAIRCAM_FLAG_FAN);
  slow.maxWidth = 16;
  slow.maxHeight = 8;
  slow.exposureUs = 1500000;
  altairControlSetCameras(&slow, 1);
  altairControlSetFrameIntervalMs(0);  // one frame per exposure
  NATIVE(libNumberCams);
  // Fails once, at the open. The read at the frame request then succeeds.
  altairControlFailCall("Altaircam_get_ExpoTime", ALTAIRCAM_E_FAIL, 1);
  // An exposure that cannot be read does not make the open fail.
  ASSERT_EQ(NATIVE(libInitCam, 0), 0);
  ASSERT_EQ(NATIVE(libStartAcquisition), 0);
  forget();
  EXPECT_EQ(NATIVE(libAcquireSingleFrame, 0, jvm.newByteArray(16 * 8), 0, elements), 0);
  EXPECT_TRUE(jvm.logs().empty());
  // One read, then the wait with 1500 * 2 = 3000 ms. The frame takes about 1.5 s to arrive, so the
  // 1000 ms used for an unknown exposure would not have been enough.
  EXPECT_EQ(sdkJournal(),
            (std::vector<std::string>{"Altaircam_get_ExpoTime", "Altaircam_WaitImageV3 3000 0 8 0"}));
  // The value is stored with the plug-in's state and not just used for this one wait.
  EXPECT_EQ(ostravel.frameTimeoutMs, 3000);
}

INSTANTIATE_TEST_SUITE_P(Ostravel, OstravelExposureUnreadAtOpen, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ElementsPin" : "CriticalPin");
                         });
