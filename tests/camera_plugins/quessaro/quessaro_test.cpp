// Quessaro through the recording fake JNIEnv and the Player One stand-in's controls.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "quessaro_camera.h"
#include "quessaro_fixture.h"

namespace {

using Strings = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// Returns fractional milliseconds. The steady clock cannot be set back, so a change of the system
// time during a test cannot upset the bounds of the timing tests.
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The calls of first, then those of more.
Strings then(Strings first, const Strings& more) {
  // The first list arrives by value, so constants that several table rows share, such as
  // kStateSizeStop, stay unchanged while the joined list is built in the copy.
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// The camera of the test open, at bin 1, 8-bit, with a known frame time-out.
class Quessaro : public QuessaroFixture {
 protected:
  // An open sends the kept binning and sample depth: no test sees what an earlier one left.
  void SetUp() override {
    // The base class resets the fake SDK and the next line resets the plugin's own state. Both are
    // needed: with only the SDK reset, a kept factor of 2 would put an extra POASetImageBin into
    // the journal of the next test's open.
    QuessaroFixture::SetUp();
    quessaro = QuessaroState();
  }

  // Binning and sample depth are set even though a fresh state has the same values, because some
  // tests call this a second time after changing them. The journals are cleared last, so a test
  // sees only the calls it makes itself. An ASSERT that fails in here ends this helper but not the
  // test that called it.
  void open(jint index = 0) {
    ASSERT_EQ(Q(libInitCam)(env(), obj(), index), 0);
    ASSERT_EQ(Q(libSetBinning)(env(), obj(), 1), 0);
    ASSERT_EQ(Q(libSetVideoMode)(env(), obj(), 0), 0);
    // Property 1 is the exposure in microseconds. The wait is twice the exposure plus 500 ms, so
    // 10000 us gives 2 * 10 + 500 = 520 ms, the figure that the journal checks below expect.
    ASSERT_EQ(Q(libSetValue)(env(), obj(), 1, 10000, JNI_FALSE), 0);  // time-out 520 ms
    forget();
  }

  // Opens camera 0 with a small region and starts capture.
  void startWith(jint width, jint height, jint mode) {
    // Region and sample depth must both be settled before the start, since the start fixes
    // frameSize from them: 16 x 12 in mode 2 gives 16 * 12 * 2 = 384 bytes. The region begins at
    // 8, 4 rather than 0, 0, so a test can tell a restored start position from a zeroed one.
    open();
    ASSERT_EQ(Q(libSetClip)(env(), obj(), 8, 4, width, height), 0);
    ASSERT_EQ(Q(libSetVideoMode)(env(), obj(), mode), 0);
    ASSERT_EQ(Q(libStartAcquisition)(env(), obj()), 0);
    forget();
  }

  // With useElements the array is pinned through GetByteArrayElements, otherwise through
  // GetPrimitiveArrayCritical. Results in these tests are 0 for a delivered frame and 3 for any
  // refusal, so the log line is what tells the refusals apart.
  jint acquire(jbyteArray array, bool useElements = false) {
    return Q(libAcquireSingleFrame)(env(), obj(), 0, array, 0, useElements ? JNI_TRUE : JNI_FALSE);
  }

  std::string text(jstring s) { return jvm.text(s); }
};

// Camera list.

struct ListCase {
  // Free text with spaces; the name generator of the suite turns it into a valid test name, so two
  // rows must still differ after that change.
  const char* what;
  std::vector<std::string> models;
  int32_t unreadable;  // index of a camera that cannot be described, or -1
  std::string expected;
};

// Built on the plain fixture, not on Quessaro, because the list is read without opening a camera
// and needs no reset of the plugin's camera state.
class QuessaroCameraList : public QuessaroFixture, public testing::WithParamInterface<ListCase> {};

TEST_P(QuessaroCameraList, NamesEveryDescribableCameraEachFollowedBySeparator) {
  // The default cameras must go first, or their names would stand in front of those of the case.
  poaControlClearCameras();
  for (const std::string& model : GetParam().models) {
    poaControlAddCamera(model.c_str(), 640, 480, 12, POA_BAYER_MONO, 1, 3.75, nullptr);
  }
  // Has to follow the loop, since the index refers to a camera that was just added.
  if (GetParam().unreadable >= 0) poaControlSetCameraReadable(GetParam().unreadable, 0);
  jstring names = Q(libCamNames)(env(), obj());
  EXPECT_EQ(jvm.text(names), GetParam().expected);
  EXPECT_LE(jvm.text(names).size(), 499u);
  // The count still includes a camera that cannot be described. In the case "second unreadable"
  // the names hold two entries while the count is 3, so a host cannot take the position of a name
  // in the text as a camera index there.
  EXPECT_EQ(Q(libNumberCams)(env(), obj()), static_cast<jint>(GetParam().models.size()));
  EXPECT_TRUE(jvm.logs().empty()) << "an unreadable camera leaves no trace";
}

// Lengths chosen around the limit of 499 characters, with two more for each separator: 255 + 2 +
// 240 + 2 = 499 just fits, while 255 + 2 + 241 + 2 = 500 is one too many.
const std::string k255(255, 'a');
const std::string k240(240, 'b');
const std::string k241(241, 'c');

// A name goes in whole with its separator or not at all, and one that is too long does not end the
// list: after k255 takes 257 characters and k241 is passed over, "Z!!" brings the text to 260. In
// the last row the byte FF can never occur in UTF-8 and turns into a question mark, while C3 A9 is
// a valid pair and passes unchanged.
INSTANTIATE_TEST_SUITE_P(
    Lists, QuessaroCameraList,
    testing::Values(ListCase{"none", {}, -1, ""}, ListCase{"one", {"Halley-M"}, -1, "Halley-M!!"},
                    ListCase{"second unreadable", {"A-M", "B-C", "C-M"}, 1, "A-M!!C-M!!"},
                    ListCase{"exactly 499 characters", {k255, k240}, -1, k255 + "!!" + k240 + "!!"},
                    ListCase{"one over leaves the name out", {k255, k241}, -1, k255 + "!!"},
                    ListCase{"a later name that fits still comes", {k255, k241, "Z"}, -1, k255 + "!!Z!!"},
                    ListCase{
                        "bytes that are not UTF-8 become ?", {"Ne\xFFon \xC3\xA9"}, -1, "Ne?on \xC3\xA9!!"}),
    [](const testing::TestParamInfo<ListCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so "one over
      // leaves the name out" becomes one_over_leaves_the_name_out. The cast to unsigned char
      // matters because isalnum is undefined for negative char values.
      std::string name;
      for (const char* c = info.param.what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// The link result is 0 for found and 1 for not found, the reverse of a truth value. A negative
// count is no camera for the link test, yet libNumberCams hands it on unchanged.
TEST_F(Quessaro, CheckLinkFindsACameraOnlyWhenTheCountIsPositive) {
  const struct {
    int32_t count;
    jint link;
  } cases[] = {{0, 1}, {-1, 1}, {1, 0}, {3, 0}};
  for (const auto& c : cases) {
    // The forced status doubles as the camera count, because POAGetCameraCount returns its count
    // directly. Zero calls are skipped and -1 sets no limit, so both natives below see the same
    // number.
    poaControlFailCall("POAGetCameraCount", c.count, 0, -1);  // the count the SDK reports
    EXPECT_EQ(Q(libCheckLink)(env(), obj()), c.link) << c.count << " cameras";
    EXPECT_EQ(Q(libNumberCams)(env(), obj()), c.count);
  }
}

// Opening.

TEST_F(Quessaro, InitCamOpensTheCameraOfTheIndexByItsIdAndReadsItsProperties) {
  // Index 1 leads to id 101, which the plugin learns from the properties, so these are read before
  // the open. The last two reads fetch exposure and frame-rate limit for the frame wait. No format
  // or binning call appears, because the kept values of a fresh state are the ones a new camera
  // starts with.
  ASSERT_EQ(Q(libInitCam)(env(), obj(), 1), 0);
  const Strings expected = {"POAGetCameraProperties index=1", "POAOpenCamera id=101", "POAInitCamera id=101",
                            "POAGetConfig id=101 config=0", "POAGetConfig id=101 config=26"};
  EXPECT_EQ(sdkJournal(), expected);
  EXPECT_TRUE(jvm.logs().empty());
  EXPECT_EQ(text(Q(libGetCameraModel)(env(), obj())), "Encke-C");
  EXPECT_EQ(Q(libIsColorCam)(env(), obj()), JNI_TRUE);
  EXPECT_EQ(Q(libBayerPattern)(env(), obj()), POA_BAYER_RG);
  EXPECT_EQ(Q(libGetBitDepth)(env(), obj()), 12);
  EXPECT_FLOAT_EQ(Q(libGetPixelSize)(env(), obj()), 2.4f);
  EXPECT_EQ(Q(libIsUSB3)(env(), obj()), JNI_TRUE);
  EXPECT_EQ(Q(libIsUSB3Camera)(env(), obj()), JNI_TRUE);
  EXPECT_EQ(Q(libGetMaxBinning)(env(), obj()), 4);

  // A second open without a close in between replaces the properties of the colour camera with
  // those of the mono one.
  ASSERT_EQ(Q(libInitCam)(env(), obj(), 0), 0);
  EXPECT_EQ(Q(libIsColorCam)(env(), obj()), JNI_FALSE);
  EXPECT_EQ(Q(libBayerPattern)(env(), obj()), POA_BAYER_MONO) << "the SDK's own value";
}

// The first word, 0x100, is not zero but has a low byte of 0, so the camera counts as mono. The
// second, 0x201, has a low byte of 1 and reads as true. A test of the whole word against zero
// would get the colour flag wrong, and a comparison with 1 would get the USB flag wrong.
TEST_F(Quessaro, ColourAndUsb3FlagsAreReadFromTheirLowByte) {
  poaControlSetCameraFlags(1, 0x100, 0x201);
  ASSERT_EQ(Q(libInitCam)(env(), obj(), 1), 0);
  EXPECT_EQ(Q(libIsColorCam)(env(), obj()), JNI_FALSE);
  EXPECT_EQ(Q(libIsUSB3)(env(), obj()), JNI_TRUE);
  EXPECT_EQ(Q(libIsUSB3Camera)(env(), obj()), JNI_TRUE);
}

// One step of the open that fails, with the host's log lines and the full SDK journal up to the
// point where the plugin gives up.
struct InitFailure {
  const char* function;
  Strings log;
  Strings calls;
};

class QuessaroInitFailure : public Quessaro, public testing::WithParamInterface<InitFailure> {};

TEST_P(QuessaroInitFailure, FailsWithResult3AndItsLogLine) {
  // The call to be refused is named, zero matching calls are let through first and one is refused.
  // The refused call is still journalled, so it shows up in the expected lists.
  poaControlFailCall(GetParam().function, POA_ERROR_OPERATION_FAILED, 0, 1);
  EXPECT_EQ(Q(libInitCam)(env(), obj(), 1), 3);
  EXPECT_EQ(hostLog(jvm), GetParam().log);
  EXPECT_EQ(sdkJournal(), GetParam().calls);
}

// The journal grows by one step per row and shows that nothing follows a failure, with one
// exception: once POAOpenCamera has worked, a failed POAInitCamera must be followed by a close, or
// the camera would stay open. That last failure also differs in having no log line.
INSTANTIATE_TEST_SUITE_P(
    Steps, QuessaroInitFailure,
    testing::Values(
        InitFailure{"POAGetCameraProperties", {"could not init camera"}, {"POAGetCameraProperties index=1"}},
        InitFailure{"POAOpenCamera",
                    {"could not init camera"},
                    {"POAGetCameraProperties index=1", "POAOpenCamera id=101"}},
        InitFailure{"POAInitCamera",
                    {},
                    {"POAGetCameraProperties index=1", "POAOpenCamera id=101", "POAInitCamera id=101",
                     "POACloseCamera id=101"}}));

// With the close refused too, the plugin must go on remembering id 101 although libInitCam
// answered 3. The next open then closes 101 before it takes camera 0. The state is asked from the
// SDK directly, so the check does not rest on what the plugin believes.
TEST_F(Quessaro, CameraThatCannotBeClosedAfterAFailedInitIsLetGoByTheNextOpen) {
  poaControlFailCall("POAInitCamera", POA_ERROR_OPERATION_FAILED, 0, 1);
  poaControlFailCall("POACloseCamera", POA_ERROR_OPERATION_FAILED, 0, 1);
  EXPECT_EQ(Q(libInitCam)(env(), obj(), 1), 3);
  forget();
  ASSERT_EQ(Q(libInitCam)(env(), obj(), 0), 0);
  EXPECT_EQ(sdkCalls("POACloseCamera"), Strings{"POACloseCamera id=101"});
  int32_t state = -1;
  ASSERT_EQ(POAGetCameraState(101, &state), POA_OK);
  EXPECT_EQ(state, POA_STATE_CLOSED) << "no camera is left open out of the host's reach";
}

TEST_F(Quessaro, InitCamWithAnIndexBeyondTheListCannotInit) {
  EXPECT_EQ(Q(libInitCam)(env(), obj(), 5), 3);
  EXPECT_EQ(hostLog(jvm), Strings{"could not init camera"});
}

// The properties are stored before POAOpenCamera is tried and are not rolled back when it fails,
// so the model then names a camera that is not open. A host must go by the result of libInitCam,
// not by the model text.
TEST_F(Quessaro, PropertiesReadForAFailedOpenAreKept) {
  poaControlFailCall("POAOpenCamera", POA_ERROR_OPERATION_FAILED, 0, 1);
  EXPECT_EQ(Q(libInitCam)(env(), obj(), 1), 3);
  EXPECT_EQ(text(Q(libGetCameraModel)(env(), obj())), "Encke-C");
}

// Camera 0 was left at bin 2 in 16-bit mode, then camera 1 is opened: the kept values reach the
// new camera, which starts at bin 1 in 8 bits, and what it refuses falls back to what it has.
struct KeptAtOpen {
  const char* what;
  const char* failing;  // SDK function that refuses, or nullptr
  jint result;
  Strings log;
  // Only the calls between POAInitCamera and the two configuration reads; the test puts the common
  // ones around them.
  Strings calls;
  // This and the binning are the plugin's state after the open, which must agree with what the
  // camera really does, since frame size and maximum size are computed from them.
  bool sixteenBit;
  int32_t binning;
};

class QuessaroKeptAtOpen : public Quessaro, public testing::WithParamInterface<KeptAtOpen> {};

TEST_P(QuessaroKeptAtOpen, ReachTheNewCameraOrFallBackToWhatItHas) {
  const KeptAtOpen& c = GetParam();
  open(0);
  // These two values belong to the plugin and not to the camera: they outlive the close below and
  // are sent to whichever camera is opened next.
  ASSERT_EQ(Q(libSetVideoMode)(env(), obj(), 2), 0);
  ASSERT_EQ(Q(libSetBinning)(env(), obj(), 2), 0);
  ASSERT_EQ(Q(libCloseCam)(env(), obj()), 0);
  forget();
  // Set up only now, because a refusal is used up by the first matching call and the preparation
  // above also sends format and binning.
  if (c.failing != nullptr) poaControlFailCall(c.failing, POA_ERROR_OPERATION_FAILED, 0, 1);
  EXPECT_EQ(Q(libInitCam)(env(), obj(), 1), c.result);
  Strings calls = {"POAGetCameraProperties index=1", "POAOpenCamera id=101", "POAInitCamera id=101"};
  calls.insert(calls.end(), c.calls.begin(), c.calls.end());
  // A failed open ends before the frame wait is worked out, so these two reads are expected only
  // after a success.
  if (c.result == 0) {  // the frame wait's exposure and frame-rate limit
    calls.push_back("POAGetConfig id=101 config=0");
    calls.push_back("POAGetConfig id=101 config=26");
  }
  EXPECT_EQ(sdkJournal(), calls);
  EXPECT_EQ(hostLog(jvm), c.log);
  EXPECT_EQ(quessaro.sixteenBit, c.sixteenBit);
  EXPECT_EQ(quessaro.binning, c.binning);
  // The maximum follows the kept factor even after the failed open: the properties are already
  // those of camera 1, so a factor of 2 gives 3096 / 2 = 1548.
  EXPECT_EQ(Q(libGetMaxWidth)(env(), obj()), 3096 / c.binning);
  if (c.result != 0) return;

  // The frame that the camera sends fills the array of frameSize bytes, its second half included.
  ASSERT_EQ(Q(libSetClip)(env(), obj(), 0, 0, 10, 5), 0);
  ASSERT_EQ(Q(libStartAcquisition)(env(), obj()), 0);
  // In 16 bits the frame is 10 * 5 * 2 = 100 bytes. If the plugin counted on 16 bits while the
  // camera sent 8, only the first 50 bytes would be filled, which is why the second half is
  // searched for non-zero bytes.
  const int32_t bytes = 10 * 5 * (c.sixteenBit ? 2 : 1);
  EXPECT_EQ(quessaro.frameSize, bytes);
  jbyteArray frame = jvm.newByteArray(static_cast<size_t>(bytes));
  ASSERT_EQ(acquire(frame), 0);
  const std::vector<jbyte>& data = jvm.bytes(frame);
  int32_t nonZeroInSecondHalf = 0;
  for (size_t i = data.size() / 2; i < data.size(); ++i) nonZeroInSecondHalf += data[i] != 0;
  EXPECT_GT(nonZeroInSecondHalf, 0);
}

// Sample depth is sent before binning, and a refusal of the first does not keep the second from
// being sent. Neither refusal fails the open: the plugin takes over what a newly opened camera
// has, 8 bits or bin 1. Only the refused depth leaves a log line. When the open itself fails,
// nothing has been sent and both kept values wait for the next open.
INSTANTIATE_TEST_SUITE_P(
    Steps, QuessaroKeptAtOpen,
    testing::Values(KeptAtOpen{"BothReachTheCamera",
                               nullptr,
                               0,
                               {},
                               {"POASetImageFormat id=101 format=1", "POASetImageBin id=101 factor=2"},
                               true,
                               2},
                    KeptAtOpen{"RefusedSampleDepthIsLoggedAndGivesEightBits",
                               "POASetImageFormat",
                               0,
                               {"could not set video mode"},
                               {"POASetImageFormat id=101 format=1", "POASetImageBin id=101 factor=2"},
                               false,
                               2},
                    KeptAtOpen{"RefusedBinningIsSilentAndGivesBinOne",
                               "POASetImageBin",
                               0,
                               {},
                               {"POASetImageFormat id=101 format=1", "POASetImageBin id=101 factor=2"},
                               true,
                               1},
                    KeptAtOpen{"FailedOpenSendsNothingAndKeepsBoth",
                               "POAInitCamera",
                               3,
                               {},
                               {"POACloseCamera id=101"},
                               true,
                               2}),
    [](const testing::TestParamInfo<KeptAtOpen>& info) { return std::string(info.param.what); });

// Camera 0 is held and exposing when the host opens camera 1: it is stopped and closed first,
// whatever the new open comes to, so that no camera is left exposing out of the host's reach.
struct OpenWhileHeld {
  const char* what;
  const char* failing;  // SDK function that refuses once, or nullptr
  jint result;
  Strings log;
  Strings calls;         // after the new camera's properties were read
  int32_t earlierState;  // camera 0's state afterwards
  // After a failed open this can be the new camera's id, even if that camera never opened: the
  // plugin has by then let go of the old one and taken over the id from the properties.
  int32_t heldId;        // the camera that libCloseCam then closes
  std::string model;
  // The default lets rows with a single refusal leave this member out.
  const char* alsoFailing = nullptr;  // a second SDK function that refuses once
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be reported as a dump of the struct's bytes.
void PrintTo(const OpenWhileHeld& c, std::ostream* os) {
  *os << c.what;
}

class QuessaroOpenWhileHeld : public Quessaro, public testing::WithParamInterface<OpenWhileHeld> {};

TEST_P(QuessaroOpenWhileHeld, ReleasesTheHeldCameraBeforeTheNewOneIsOpened) {
  const OpenWhileHeld& c = GetParam();
  startWith(16, 12, 0);
  // The refusals come after startWith, so that its own open and start cannot use them up.
  if (c.failing != nullptr) poaControlFailCall(c.failing, POA_ERROR_OPERATION_FAILED, 0, 1);
  if (c.alsoFailing != nullptr) poaControlFailCall(c.alsoFailing, POA_ERROR_OPERATION_FAILED, 0, 1);
  EXPECT_EQ(Q(libInitCam)(env(), obj(), 1), c.result);
  // The new camera's properties are read while the old one is still held and exposing, so a wrong
  // index can be turned down without disturbing the capture.
  Strings calls = {"POAGetCameraProperties index=1"};
  calls.insert(calls.end(), c.calls.begin(), c.calls.end());
  EXPECT_EQ(sdkJournal(), calls);
  EXPECT_EQ(hostLog(jvm), c.log);
  int32_t state = -1;
  ASSERT_EQ(POAGetCameraState(100, &state), POA_OK);
  EXPECT_EQ(state, c.earlierState);
  EXPECT_EQ(text(Q(libGetCameraModel)(env(), obj())), c.model);
  // Only rows whose held camera could not be closed get here. Answering 0 for 192 bytes shows that
  // frameSize, the buffer and the exposure of camera 0 all survived the refused open.
  if (c.earlierState == POA_STATE_EXPOSING) {
    EXPECT_EQ(acquire(jvm.newByteArray(192)), 0) << "the refused open left the capture as it was";
  }
  forget();
  // The status is not checked, because in some rows the close goes to a camera whose open was
  // refused. What counts is which id the plugin sends.
  Q(libCloseCam)(env(), obj());
  EXPECT_EQ(sdkJournal(), Strings{"POACloseCamera id=" + std::to_string(c.heldId)});
}

// The release runs as state, stop if exposing, close, and only then the new open. If the close is
// refused after a stop, the exposure is started again and the model goes back to Halley-M, so the
// host keeps a working camera. If the state could not be read, no stop is sent and there is
// nothing to start again. A failure of the new open comes too late for that: camera 0 stays
// closed.
INSTANTIATE_TEST_SUITE_P(
    Opens, QuessaroOpenWhileHeld,
    testing::Values(OpenWhileHeld{"NewOpenSucceeding",
                                  nullptr,
                                  0,
                                  {},
                                  {"POAGetCameraState id=100", "POAStopExposure id=100",
                                   "POACloseCamera id=100", "POAOpenCamera id=101", "POAInitCamera id=101",
                                   "POAGetConfig id=101 config=0", "POAGetConfig id=101 config=26"},
                                  POA_STATE_CLOSED,
                                  101,
                                  "Encke-C"},
                    OpenWhileHeld{"NewOpenFailingAtPOAOpenCamera",
                                  "POAOpenCamera",
                                  3,
                                  {"could not init camera"},
                                  {"POAGetCameraState id=100", "POAStopExposure id=100",
                                   "POACloseCamera id=100", "POAOpenCamera id=101"},
                                  POA_STATE_CLOSED,
                                  101,
                                  "Encke-C"},
                    OpenWhileHeld{
                        "NewOpenFailingAtPOAInitCameraLetsTheNewCameraGoToo",
                        "POAInitCamera",
                        3,
                        {},
                        {"POAGetCameraState id=100", "POAStopExposure id=100", "POACloseCamera id=100",
                         "POAOpenCamera id=101", "POAInitCamera id=101", "POACloseCamera id=101"},
                        POA_STATE_CLOSED,
                        101,
                        "Encke-C"},
                    OpenWhileHeld{"HeldCameraThatCannotBeClosedStaysTheOneHeldAndCapturesOn",
                                  "POACloseCamera",
                                  3,
                                  {"could not init camera"},
                                  {"POAGetCameraState id=100", "POAStopExposure id=100",
                                   "POACloseCamera id=100", "POAStartExposure id=100 single=0"},
                                  POA_STATE_EXPOSING,
                                  100,
                                  "Halley-M"},
                    // Whether it exposes is not known, so its capture is left for the close to end.
                    OpenWhileHeld{"HeldCameraOfUnknownStateThatCannotBeClosedCapturesOn",
                                  "POAGetCameraState",
                                  3,
                                  {"could not init camera"},
                                  {"POAGetCameraState id=100", "POACloseCamera id=100"},
                                  POA_STATE_EXPOSING,
                                  100,
                                  "Halley-M",
                                  "POACloseCamera"},
                    OpenWhileHeld{"HeldCameraOfUnknownStateIsClosedWithItsCapture",
                                  "POAGetCameraState",
                                  0,
                                  {},
                                  {"POAGetCameraState id=100", "POACloseCamera id=100",
                                   "POAOpenCamera id=101", "POAInitCamera id=101",
                                   "POAGetConfig id=101 config=0", "POAGetConfig id=101 config=26"},
                                  POA_STATE_CLOSED,
                                  101,
                                  "Encke-C"}),
    [](const testing::TestParamInfo<OpenWhileHeld>& info) { return std::string(info.param.what); });

// Camera 1 is held and capturing when it leaves the SDK's list (unplugged) and another camera
// takes index 0: the SDK knows no camera of the held id, so closing it cannot succeed. It is held
// no more, and the host can open the camera that is there now, whether or not it tried to close
// the gone one first (that close hands the SDK's status back).
struct GoneCamera {
  const char* what;
  // True when the host calls libCloseCam before it opens the next camera.
  bool closedFirst;
  Strings calls;  // from the host's close or open on
};

void PrintTo(const GoneCamera& c, std::ostream* os) {
  *os << c.what;
}

class QuessaroHeldCameraGone : public Quessaro, public testing::WithParamInterface<GoneCamera> {};

TEST_P(QuessaroHeldCameraGone, LeavesTheNextOpenFreeToOpenTheCameraListedNow) {
  const GoneCamera& c = GetParam();
  // Index 1 is used so that the gone camera has id 101 while its replacement gets id 100; the
  // journal then shows which of the two a call was meant for.
  open(1);
  ASSERT_EQ(Q(libSetClip)(env(), obj(), 0, 0, 16, 12), 0);
  ASSERT_EQ(Q(libStartAcquisition)(env(), obj()), 0);
  poaControlClearCameras();
  ASSERT_EQ(poaControlAddCamera("Vega-M", 640, 480, 12, POA_BAYER_MONO, 1, 3.75, nullptr), 0);
  forget();
  if (c.closedFirst) {
    // Of the refused closes, this status is special: it says that the SDK has no such camera, so
    // the plugin stops holding it. After an ordinary refusal the camera stays held and a later
    // close is sent again.
    EXPECT_EQ(Q(libCloseCam)(env(), obj()), POA_ERROR_INVALID_ID);
  }
  EXPECT_EQ(Q(libInitCam)(env(), obj(), 0), 0);
  EXPECT_EQ(sdkJournal(), c.calls);
  EXPECT_TRUE(jvm.logs().empty());
  EXPECT_EQ(text(Q(libGetCameraModel)(env(), obj())), "Vega-M");

  ASSERT_EQ(Q(libSetClip)(env(), obj(), 0, 0, 16, 12), 0);
  ASSERT_EQ(Q(libStartAcquisition)(env(), obj()), 0);
  EXPECT_EQ(acquire(jvm.newByteArray(192)), 0) << "the new camera delivers";
  // The last close must name id 100 and nothing else, which shows that no trace of id 101 is left
  // to be closed later.
  forget();
  EXPECT_EQ(Q(libCloseCam)(env(), obj()), 0);
  EXPECT_EQ(sdkJournal(), Strings{"POACloseCamera id=100"});
}

const Strings kOpenOfVega = {"POAOpenCamera id=100", "POAInitCamera id=100", "POAGetConfig id=100 config=0",
                             "POAGetConfig id=100 config=26"};

// Opened straight away, the plugin asks for the state of 101, gets none, sends the close without a
// stop and goes on although the id is unknown. After the host's own close, the open sends neither
// of these calls, because nothing is held any more.
INSTANTIATE_TEST_SUITE_P(
    Closes, QuessaroHeldCameraGone,
    testing::Values(GoneCamera{"OpenedStraightAway", false,
                               then({"POAGetCameraProperties index=0", "POAGetCameraState id=101",
                                     "POACloseCamera id=101"},
                                    kOpenOfVega)},
                    GoneCamera{
                        "OpenedAfterTheHostsCloseOfTheGoneCamera", true,
                        then({"POACloseCamera id=101", "POAGetCameraProperties index=0"}, kOpenOfVega)}),
    [](const testing::TestParamInfo<GoneCamera>& info) { return std::string(info.param.what); });

// Camera 0 gets a frame size of 192 bytes and a wait of 2 * 1500 + 500 = 3500 ms, both unlike what
// camera 1 should have. An array of 192 bytes is then refused by the length test until camera 1
// has had its own start.
TEST_F(Quessaro, OpenForgetsTheFrameSizeAndWaitOfTheEarlierCamera) {
  startWith(16, 12, 0);
  ASSERT_EQ(Q(libSetValue)(env(), obj(), 1, 1500000, JNI_FALSE), 0);  // a wait of 3500 ms
  ASSERT_EQ(Q(libInitCam)(env(), obj(), 1), 0);
  forget();
  EXPECT_EQ(acquire(jvm.newByteArray(192)), 3);
  EXPECT_EQ(hostLog(jvm), Strings{"invalid payload size"}) << "192 bytes were camera 0's frames";
  EXPECT_TRUE(sdkCalls("POAGetImageData").empty());

  ASSERT_EQ(Q(libSetClip)(env(), obj(), 0, 0, 16, 12), 0);
  ASSERT_EQ(Q(libStartAcquisition)(env(), obj()), 0);
  forget();
  EXPECT_EQ(acquire(jvm.newByteArray(192)), 0);
  EXPECT_EQ(sdkJournal(), Strings{"POAGetImageData id=101 size=192 timeout=520"})
      << "the wait of this camera's own 10 ms exposure";
}

// A frame-rate limit spaces frames further apart than a short exposure: the wait covers the
// limited frame period, as the camera took it, and belongs to the camera that took it.
TEST_F(Quessaro, FrameWaitCoversTheFramePeriodOfTheCamerasFrameRateLimit) {
  startWith(16, 12, 0);                                          // 10 ms exposure: 520 ms
  // Property 11 is the frame-rate limit. One frame a second means a period of 1000 ms, so the wait
  // becomes 2 * 1000 + 500 = 2500 ms in place of the 520 ms of the exposure, which would run out
  // before the next frame was due.
  ASSERT_EQ(Q(libSetValue)(env(), obj(), 11, 1, JNI_FALSE), 0);  // one frame a second
  jbyteArray frame = jvm.newByteArray(192);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(acquire(frame), 0) << "frame " << i;
  EXPECT_EQ(sdkCalls("POAGetImageData").back(), "POAGetImageData id=100 size=192 timeout=2500");

  // A refused change must not touch the wait: the camera still sends one frame a second, and
  // dropping to 520 ms here would make requests time out.
  poaControlFailCall("POASetConfig", POA_ERROR_OPERATION_FAILED, 0, 1);
  EXPECT_EQ(Q(libSetValue)(env(), obj(), 11, 0, JNI_FALSE), 3);
  forget();
  EXPECT_EQ(acquire(frame), 0);
  EXPECT_EQ(sdkJournal(), Strings{"POAGetImageData id=100 size=192 timeout=2500"}) << "the limit is still on";

  ASSERT_EQ(Q(libSetValue)(env(), obj(), 11, 0, JNI_FALSE), 0);
  forget();
  EXPECT_EQ(acquire(frame), 0);
  EXPECT_EQ(sdkJournal(), Strings{"POAGetImageData id=100 size=192 timeout=520"}) << "no limit";

  // The limit is put on once more so that the open has something to forget. Carried over, it would
  // give camera 1 a wait of 2500 ms that its own settings do not call for.
  ASSERT_EQ(Q(libSetValue)(env(), obj(), 11, 1, JNI_FALSE), 0);
  ASSERT_EQ(Q(libInitCam)(env(), obj(), 1), 0);
  EXPECT_EQ(quessaro.frameLimitFps, 0) << "camera 1 has no limit of its own";
}

TEST_F(Quessaro, OpenTakesTheFrameWaitFromTheNewCamerasExposure) {
  open();
  ASSERT_EQ(Q(libSetValue)(env(), obj(), 1, 1500000, JNI_FALSE), 0);  // camera 0 now waits 3500 ms
  ASSERT_EQ(Q(libInitCam)(env(), obj(), 1), 0);
  EXPECT_EQ(quessaro.frameTimeoutMs, 520) << "camera 1 exposes 10 ms";
  // The prefix would also match POAGetConfigsCount and POAGetConfigAttributes, so this shows as
  // well that the open looks up no ranges. The outer parentheses are needed because the
  // preprocessor would take the comma between the braces for one between macro arguments.
  EXPECT_EQ(sdkCalls("POAGetConfig"),
            (Strings{"POAGetConfig id=101 config=0", "POAGetConfig id=101 config=26"}));

  // Only the first read, that of the exposure, fails. The open still succeeds, but the wait
  // returns to the 1000 ms of a fresh state and does not keep the 520 ms worked out a moment ago
  // for the same camera.
  poaControlFailCall("POAGetConfig", POA_ERROR_OPERATION_FAILED, 0, 1);
  ASSERT_EQ(Q(libInitCam)(env(), obj(), 1), 0);
  EXPECT_EQ(quessaro.frameTimeoutMs, 1000) << "an exposure that cannot be read is not known";
}

// The SDK's flags carry their value in the low byte: a camera that reports its exposure's auto
// flag as such a word exposes automatically, and its frames get the wait of automatic exposure.
TEST_F(Quessaro, OpenReadsTheExposuresAutoFlagFromItsLowByte) {
  // The low byte of 0x101 is 1, so the flag is set, though the word as a whole is not equal to 1.
  // A flag missed here would give the 520 ms of the 10 ms exposure, while automatic exposure may
  // lengthen it and is given 60000 ms.
  poaControlSetConfigAutoWord(1, POA_EXPOSURE, 0x101);
  ASSERT_EQ(Q(libInitCam)(env(), obj(), 1), 0);
  ASSERT_EQ(Q(libSetClip)(env(), obj(), 0, 0, 16, 12), 0);
  ASSERT_EQ(Q(libStartAcquisition)(env(), obj()), 0);
  forget();
  EXPECT_EQ(acquire(jvm.newByteArray(192)), 0);
  EXPECT_EQ(sdkJournal(), Strings{"POAGetImageData id=101 size=192 timeout=60000"});
}

// Both natives return the SDK's own status here, unlike most others, which turn a failure into 3.
// The refused close leaves the camera held, so the second close reaches it and succeeds. The log
// is compared again at the end without being cleared, which shows that closing adds no line,
// failed or not.
TEST_F(Quessaro, CloseCamAndStopAcquisitionHandTheSdkStatusBack) {
  open();
  poaControlFailCall("POACloseCamera", POA_ERROR_OPERATION_FAILED, 0, 1);
  poaControlFailCall("POAStopExposure", POA_ERROR_NOT_OPENED, 0, 1);
  EXPECT_EQ(Q(libStopAcquisition)(env(), obj()), POA_ERROR_NOT_OPENED);
  EXPECT_EQ(hostLog(jvm), Strings{"stop capture"}) << "logged before the call in every case";
  EXPECT_EQ(Q(libCloseCam)(env(), obj()), POA_ERROR_OPERATION_FAILED);
  EXPECT_EQ(Q(libCloseCam)(env(), obj()), POA_OK);
  EXPECT_EQ(hostLog(jvm), Strings{"stop capture"});
}

// Binning and maximum size.

TEST_F(Quessaro, BinningDividesTheMaximumSizeAndARefusedFactorLeavesTheOneInForce) {
  // The fake SDK begins with two cameras, so the first one added gets index 2. Round sizes make
  // the division exact: 1000 / 2 = 500 and 800 / 2 = 400.
  poaControlAddCamera("Square", 1000, 800, 12, POA_BAYER_MONO, 1, 3.75, nullptr);  // index 2
  ASSERT_EQ(Q(libInitCam)(env(), obj(), 2), 0);
  ASSERT_EQ(Q(libSetBinning)(env(), obj(), 2), 0);
  EXPECT_EQ(Q(libGetMaxWidth)(env(), obj()), 500);
  EXPECT_EQ(Q(libGetMaxHeight)(env(), obj()), 400);

  // Were the refused 3 stored, the maximum width would read 1000 / 3 = 333 while the camera still
  // delivered up to 500.
  poaControlFailCall("POASetImageBin", POA_ERROR_INVALID_ARGUMENT, 0, 1);
  EXPECT_EQ(Q(libSetBinning)(env(), obj(), 3), 3);
  EXPECT_EQ(Q(libGetMaxWidth)(env(), obj()), 500) << "the camera still bins 2x2";
  EXPECT_EQ(Q(libGetMaxHeight)(env(), obj()), 400);
  EXPECT_TRUE(jvm.logs().empty()) << "a refused factor has no log line";

  ASSERT_EQ(Q(libInitCam)(env(), obj(), 2), 0);
  EXPECT_EQ(Q(libGetMaxWidth)(env(), obj()), 500) << "opening keeps the factor in force";
  ASSERT_EQ(Q(libSetBinning)(env(), obj(), 1), 0);
}

// The maximum size is divided by the kept factor, so a stored 0 would mean a division by zero and
// a negative one a negative size. The check comes before any SDK call, and the width stays at 1936
// / 2 = 968.
TEST_F(Quessaro, BinningFactorOfZeroOrLessIsRefusedWithoutAnSdkCall) {
  open();
  ASSERT_EQ(Q(libSetBinning)(env(), obj(), 2), 0);
  forget();
  for (jint factor : {0, -1, -4}) {
    EXPECT_EQ(Q(libSetBinning)(env(), obj(), factor), 3) << factor;
    EXPECT_EQ(Q(libGetMaxWidth)(env(), obj()), 968) << "binning stays 2";
  }
  EXPECT_TRUE(sdkJournal().empty());
  EXPECT_TRUE(jvm.logs().empty());
  ASSERT_EQ(Q(libSetBinning)(env(), obj(), 1), 0);
}

// A camera's list of binning factors, eight entries with zeros after the last one in use, and the
// answer expected for it.
struct BinList {
  std::vector<int32_t> bins;
  jint maximum;
};

class QuessaroMaxBinning : public Quessaro, public testing::WithParamInterface<BinList> {};

TEST_P(QuessaroMaxBinning, CountsTheLeadingPositiveFactors) {
  const int32_t index =
      poaControlAddCamera("Binner", 800, 600, 12, POA_BAYER_MONO, 1, 3.75, GetParam().bins.data());
  ASSERT_EQ(Q(libInitCam)(env(), obj(), index), 0);
  EXPECT_EQ(Q(libGetMaxBinning)(env(), obj()), GetParam().maximum);
}

// The answer is the number of factors before the first that is zero or less, not the largest
// factor: 1, 2, 4 gives 3, and 1, 2, -1, 4 gives 2 because nothing after the -1 counts. The full
// list has no closing zero, so the count must also stop at the eighth entry.
INSTANTIATE_TEST_SUITE_P(Lists, QuessaroMaxBinning,
                         testing::Values(BinList{{1, 2, 3, 4, 0, 0, 0, 0}, 4},
                                         BinList{{1, 2, 3, 4, 5, 6, 7, 8}, 8},
                                         BinList{{1, 2, 4, 0, 0, 0, 0, 0}, 3},
                                         BinList{{1, 2, -1, 4, 0, 0, 0, 0}, 2},
                                         BinList{{0, 0, 0, 0, 0, 0, 0, 0}, 0}));

// Region and sample depth.

TEST_F(Quessaro, SetClipSetsSizeThenPositionAndLeavesAStoppedCameraStopped) {
  open();
  ASSERT_EQ(Q(libSetClip)(env(), obj(), 10, 20, 320, 240), 0);
  // The old size and start are read first because they are needed to undo a refusal, and the state
  // because a running exposure must be stopped before the change. The size goes ahead of the
  // position, as a start that suits the new size may not fit with the old one.
  const Strings expected = {"POAGetImageSize id=100", "POAGetImageStartPos id=100",
                            "POAGetCameraState id=100", "POASetImageSize id=100 width=320 height=240",
                            "POASetImageStartPos id=100 x=10 y=20"};
  EXPECT_EQ(sdkJournal(), expected);
  EXPECT_EQ(Q(libGetWidth)(env(), obj()), 320);
  EXPECT_EQ(Q(libGetHeight)(env(), obj()), 240);
}

TEST_F(Quessaro, SetClipThatTheSdkRefusesLeavesThePositionAlone) {
  open();
  // A width of 5000 exceeds the 1936 pixels of camera 0, so the refusal comes at the size and the
  // position is not attempted.
  EXPECT_EQ(Q(libSetClip)(env(), obj(), 0, 0, 5000, 240), 3);
  EXPECT_EQ(hostLog(jvm), Strings{"could not set clip"});
  EXPECT_TRUE(sdkCalls("POASetImageStartPos").empty());
}

TEST_F(Quessaro, SetClipWhileCapturingStopsTheCaptureAndFramesNeedANewStart) {
  startWith(16, 12, 0);
  ASSERT_EQ(Q(libSetClip)(env(), obj(), 0, 0, 32, 24), 0);
  const Strings expected = {"POAGetImageSize id=100",
                            "POAGetImageStartPos id=100",
                            "POAGetCameraState id=100",
                            "POAStopExposure id=100",
                            "POASetImageSize id=100 width=32 height=24",
                            "POASetImageStartPos id=100 x=0 y=0"};
  EXPECT_EQ(sdkJournal(), expected) << "stopped, and not started again";

  // 32 * 24 = 768 bytes suit the new region, but frameSize is renewed only by a start and is still
  // 16 * 12 = 192. The request therefore ends at the length test, before the array is pinned.
  jbyteArray newSize = jvm.newByteArray(32 * 24);
  EXPECT_EQ(acquire(newSize), 3);
  EXPECT_EQ(hostLog(jvm), Strings{"invalid payload size"}) << "frameSize still describes 16 x 12";
  EXPECT_TRUE(jvm.calls("GetPrimitiveArrayCritical").empty());

  forget();
  ASSERT_EQ(Q(libStartAcquisition)(env(), obj()), 0);
  EXPECT_EQ(hostLog(jvm), (Strings{"Allocating image buffer", "buffer size: |768", "starting acquisition"}));
  EXPECT_EQ(acquire(newSize), 0);
}

// A region at a start position that the camera refuses answers 3 and leaves the region as it was,
// also where the camera had moved the start to fit the new size in before it refused.
struct RefusedPosition {
  const char* what;
  std::vector<int32_t> before;  // x, y, width, height in force
  std::vector<int32_t> asked;
};

void PrintTo(const RefusedPosition& c, std::ostream* os) {
  *os << c.what;
}

class QuessaroRefusedPosition : public Quessaro, public testing::WithParamInterface<RefusedPosition> {};

// Two size calls are expected, the one asked for and the one that restores. The region is then
// read through the fake SDK's control function and not the plugin, so it shows what the camera
// has.
TEST_P(QuessaroRefusedPosition, Answers3WithTheRegionAsBefore) {
  const RefusedPosition& c = GetParam();
  open();
  ASSERT_EQ(Q(libSetClip)(env(), obj(), c.before[0], c.before[1], c.before[2], c.before[3]), 0);
  forget();
  EXPECT_EQ(Q(libSetClip)(env(), obj(), c.asked[0], c.asked[1], c.asked[2], c.asked[3]), 3);
  EXPECT_EQ(hostLog(jvm), Strings{"could not set clip"});
  EXPECT_EQ(sdkCalls("POASetImageSize"),
            (Strings{"POASetImageSize id=100 width=" + std::to_string(c.asked[2]) +
                         " height=" + std::to_string(c.asked[3]),
                     "POASetImageSize id=100 width=" + std::to_string(c.before[2]) +
                         " height=" + std::to_string(c.before[3])}))
      << "the size written is written back";
  // Starting at -1, a value that no valid region has, makes a result that was not filled in stand
  // out.
  int32_t x = -1, y = -1, width = -1, height = -1;
  ASSERT_EQ(poaControlImageRegion(100, &x, &y, &width, &height), 0);
  EXPECT_EQ((std::vector<int32_t>{x, y, width, height}), c.before);
}

// Camera 0 has 1936 x 1096 pixels. In the first row 1930 + 100 passes the right edge. In the
// second, 500 pixels from the old start at 1800 would end at 2300, so the camera moves the start
// in before 1900 + 500 is refused; writing back only the size would leave the start moved. The
// third does the same vertically, and its old region ends exactly at 1000 + 96 = 1096.
INSTANTIATE_TEST_SUITE_P(
    Regions, QuessaroRefusedPosition,
    testing::Values(
        RefusedPosition{"PastTheRightEdge", {8, 4, 16, 12}, {1930, 0, 100, 48}},
        RefusedPosition{"WhoseSizeMadeTheCameraMoveTheStartIn", {1800, 0, 100, 48}, {1900, 0, 500, 48}},
        RefusedPosition{"BelowTheBottomEdgeAfterTheStartWasMovedUp", {0, 1000, 64, 96}, {0, 1090, 64, 200}}),
    [](const testing::TestParamInfo<RefusedPosition>& info) { return std::string(info.param.what); });

// A change of the frame's geometry while capture runs (camera 0 at 8, 4, 16 x 12): taken, it stops
// the capture, whose frames then wait for a start that fixes frameSize; refused, it leaves the
// region and the capture as they were. No frame request answers 0 without filling the array.
struct CaptureChange {
  const char* what;
  jint mode;            // sample depth of the running capture
  const char* failing;  // SDK function that refuses once, or nullptr
  // A plain function pointer, which a lambda without captures converts to. A row can therefore use
  // nothing but its two arguments and globals.
  jint (*change)(JNIEnv*, jobject);
  jint result;
  Strings log;
  Strings calls;
  bool captureRuns;  // the next frame of the old size fills the array; otherwise it is refused
};

void PrintTo(const CaptureChange& c, std::ostream* os) {
  *os << c.what;
}

class QuessaroChangeDuringCapture : public Quessaro, public testing::WithParamInterface<CaptureChange> {};

TEST_P(QuessaroChangeDuringCapture, NeverLeavesFramesThatTheFrameSizeDoesNotDescribe) {
  const CaptureChange& c = GetParam();
  startWith(16, 12, c.mode);
  if (c.failing != nullptr) poaControlFailCall(c.failing, POA_ERROR_OPERATION_FAILED, 0, 1);
  EXPECT_EQ(c.change(env(), obj()), c.result);
  EXPECT_EQ(sdkJournal(), c.calls);
  EXPECT_EQ(hostLog(jvm), c.log);
  // The region is compared only where the change was refused and fully undone. A change that was
  // taken, or one that could not be written back, ends with another region or binning on purpose.
  if (c.result != 0 && c.captureRuns) {
    int32_t x = -1, y = -1, width = -1, height = -1;
    ASSERT_EQ(poaControlImageRegion(100, &x, &y, &width, &height), 0);
    EXPECT_EQ((std::vector<int32_t>{x, y, width, height}), (std::vector<int32_t>{8, 4, 16, 12}))
        << "a refused change leaves the region as it was";
  }

  forget();
  const size_t bytes = c.mode == 2 ? 384 : 192;
  // A fill value that marks bytes nobody wrote. The tests below look at whether it is still there,
  // at the end of the array or throughout.
  const jbyte unwritten = 0x55;
  jbyteArray frame = jvm.newByteArray(bytes, unwritten);
  // A reference, not a copy: it is taken before the request and read after it, so the comparisons
  // see what the request did to the array.
  const std::vector<jbyte>& data = jvm.bytes(frame);
  if (c.captureRuns) {
    EXPECT_EQ(acquire(frame), 0);
    // The tail is looked at because a frame that is too small fills only the beginning: 8-bit
    // samples in the 384 bytes of a 16-bit capture would stop at byte 192.
    EXPECT_NE(std::vector<jbyte>(data.end() - 16, data.end()), std::vector<jbyte>(16, unwritten))
        << "the frame reaches the end of the array";
  } else {
    EXPECT_EQ(acquire(frame), 3);
    ASSERT_EQ(hostLog(jvm).size(), 1u);
    // The array has the old length and frameSize has not changed, so the length test passes and
    // the refusal comes from the SDK, which is no longer exposing. Only the beginning of the line
    // is compared, so any failure code will do.
    EXPECT_EQ(hostLog(jvm)[0].rfind("image capture failed with code: |", 0), 0u) << hostLog(jvm)[0];
    EXPECT_EQ(data, std::vector<jbyte>(bytes, unwritten)) << "the array is left as it was";
  }
}

// The calls with which libSetClip begins on a capturing camera, up to and including the stop.
const Strings kStateSizeStop = {"POAGetImageSize id=100", "POAGetImageStartPos id=100",
                                "POAGetCameraState id=100", "POAStopExposure id=100"};

// Binning and sample depth are compared with the value in force: the same value is still sent but
// without a stop, a different one stops the capture first. Where the state, the old start or the
// stop fails, nothing is written and the capture goes on. Where the camera refuses the new size or
// position, the old region is written back as far as it was changed, and the exposure is started
// again only if that worked.
INSTANTIATE_TEST_SUITE_P(
    Changes, QuessaroChangeDuringCapture,
    testing::Values(
        CaptureChange{
            "BinningTakenStopsTheCapture",
            0,
            nullptr,
            [](JNIEnv* e, jobject o) { return Q(libSetBinning)(e, o, 2); },
            0,
            {},
            {"POAGetCameraState id=100", "POAStopExposure id=100", "POASetImageBin id=100 factor=2"},
            false},
        CaptureChange{
            "EightBitModeTakenStopsASixteenBitCapture",
            2,
            nullptr,
            [](JNIEnv* e, jobject o) { return Q(libSetVideoMode)(e, o, 0); },
            0,
            {},
            {"POAGetCameraState id=100", "POAStopExposure id=100", "POASetImageFormat id=100 format=0"},
            false},
        CaptureChange{"BinningAskedForAgainLetsTheCaptureRunOn",
                      0,
                      nullptr,
                      [](JNIEnv* e, jobject o) { return Q(libSetBinning)(e, o, 1); },
                      0,
                      {},
                      {"POASetImageBin id=100 factor=1"},
                      true},
        CaptureChange{"SampleDepthAskedForAgainLetsTheCaptureRunOn",
                      2,
                      nullptr,
                      [](JNIEnv* e, jobject o) { return Q(libSetVideoMode)(e, o, 2); },
                      0,
                      {},
                      {"POASetImageFormat id=100 format=1"},
                      true},
        CaptureChange{"BinningWhoseCameraStateCannotBeReadIsRefused",
                      0,
                      "POAGetCameraState",
                      [](JNIEnv* e, jobject o) { return Q(libSetBinning)(e, o, 2); },
                      3,
                      {},
                      {"POAGetCameraState id=100"},
                      true},
        CaptureChange{"VideoModeWhoseStopIsRefusedIsRefused",
                      2,
                      "POAStopExposure",
                      [](JNIEnv* e, jobject o) { return Q(libSetVideoMode)(e, o, 0); },
                      3,
                      {"could not set video mode"},
                      {"POAGetCameraState id=100", "POAStopExposure id=100"},
                      true},
        CaptureChange{"ClipWhoseCameraStateCannotBeReadIsRefused",
                      0,
                      "POAGetCameraState",
                      [](JNIEnv* e, jobject o) { return Q(libSetClip)(e, o, 0, 0, 8, 6); },
                      3,
                      {"could not set clip"},
                      {"POAGetImageSize id=100", "POAGetImageStartPos id=100", "POAGetCameraState id=100"},
                      true},
        CaptureChange{"ClipWhoseStartCannotBeReadIsRefused",
                      0,
                      "POAGetImageStartPos",
                      [](JNIEnv* e, jobject o) { return Q(libSetClip)(e, o, 0, 0, 8, 6); },
                      3,
                      {"could not set clip"},
                      {"POAGetImageSize id=100", "POAGetImageStartPos id=100"},
                      true},
        CaptureChange{"ClipWhoseStopIsRefusedIsRefused",
                      0,
                      "POAStopExposure",
                      [](JNIEnv* e, jobject o) { return Q(libSetClip)(e, o, 0, 0, 8, 6); },
                      3,
                      {"could not set clip"},
                      kStateSizeStop,
                      true},
        CaptureChange{"ClipOfARefusedSizeLetsTheCaptureRunOn",
                      0,
                      nullptr,
                      [](JNIEnv* e, jobject o) { return Q(libSetClip)(e, o, 0, 0, 100000, 48); },
                      3,
                      {"could not set clip"},
                      then(kStateSizeStop, {"POASetImageSize id=100 width=100000 height=48",
                                            "POAStartExposure id=100 single=0"}),
                      true},
        CaptureChange{
            "ClipAtARefusedPositionWritesTheSizeBackAndLetsTheCaptureRunOn",
            0,
            nullptr,
            [](JNIEnv* e, jobject o) { return Q(libSetClip)(e, o, 1930, 0, 100, 48); },
            3,
            {"could not set clip"},
            then(kStateSizeStop,
                 {"POASetImageSize id=100 width=100 height=48", "POASetImageStartPos id=100 x=1930 y=0",
                  "POASetImageSize id=100 width=16 height=12", "POASetImageStartPos id=100 x=8 y=4",
                  "POAStartExposure id=100 single=0"}),
            true},
        CaptureChange{"ClipWhoseSizeCannotBeWrittenBackLeavesTheCaptureStopped",
                      0,
                      nullptr,
                      [](JNIEnv* e, jobject o) {
                        // One matching call is let through and the next is refused, so the new
                        // size of 100 x 48 is taken and the attempt to restore 16 x 12 fails.
                        // Started again in that condition, the camera would send 100 * 48 = 4800
                        // bytes per frame while frameSize says 192, so the capture stays stopped.
                        poaControlFailCall("POASetImageSize", POA_ERROR_OPERATION_FAILED, 1,
                                           1);  // the second
                        return Q(libSetClip)(e, o, 1930, 0, 100, 48);
                      },
                      3,
                      {"could not set clip"},
                      then(kStateSizeStop, {"POASetImageSize id=100 width=100 height=48",
                                            "POASetImageStartPos id=100 x=1930 y=0",
                                            "POASetImageSize id=100 width=16 height=12"}),
                      false},
        CaptureChange{
            "ClipWhoseStartCannotBeWrittenBackLeavesTheCaptureStopped",
            0,
            nullptr,
            [](JNIEnv* e, jobject o) {
              // Here the size is restored and only the second position call, the one going back to
              // 8, 4, is refused. The capture stays stopped as well, since its frames would show
              // another part of the sensor than before.
              poaControlFailCall("POASetImageStartPos", POA_ERROR_OPERATION_FAILED, 1,
                                 1);  // the second
              return Q(libSetClip)(e, o, 1930, 0, 100, 48);
            },
            3,
            {"could not set clip"},
            then(kStateSizeStop,
                 {"POASetImageSize id=100 width=100 height=48", "POASetImageStartPos id=100 x=1930 y=0",
                  "POASetImageSize id=100 width=16 height=12", "POASetImageStartPos id=100 x=8 y=4"}),
            false}),
    [](const testing::TestParamInfo<CaptureChange>& info) { return std::string(info.param.what); });

struct ModeCase {
  jint mode;
  int32_t format;
  jint frameSize;  // for 16 x 12 pixels
};

class QuessaroVideoMode : public Quessaro, public testing::WithParamInterface<ModeCase> {};

// Mode 2 is compared exactly: 3 and -1 fall back to 8 bits like 0 and 1, and are not refused. For
// 16 x 12 pixels that makes 192 bytes, against 384 in mode 2.
TEST_P(QuessaroVideoMode, OnlyModeTwoSelectsSixteenBitSamples) {
  open();
  ASSERT_EQ(Q(libSetClip)(env(), obj(), 0, 0, 16, 12), 0);
  forget();
  ASSERT_EQ(Q(libSetVideoMode)(env(), obj(), GetParam().mode), 0);
  EXPECT_EQ(sdkCalls("POASetImageFormat"),
            (Strings{"POASetImageFormat id=100 format=" + std::to_string(GetParam().format)}));
  ASSERT_EQ(Q(libStartAcquisition)(env(), obj()), 0);
  EXPECT_EQ(hostLog(jvm)[1], "buffer size: |" + std::to_string(GetParam().frameSize));
  EXPECT_EQ(acquire(jvm.newByteArray(static_cast<size_t>(GetParam().frameSize))), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, QuessaroVideoMode,
                         testing::Values(ModeCase{0, POA_FORMAT_RAW8, 192}, ModeCase{1, POA_FORMAT_RAW8, 192},
                                         ModeCase{2, POA_FORMAT_RAW16, 384},
                                         ModeCase{3, POA_FORMAT_RAW8, 192},
                                         ModeCase{-1, POA_FORMAT_RAW8, 192}));

// A plugin that switched its own depth in spite of the refusal would announce 384 bytes and expect
// twice what the camera sends.
TEST_F(Quessaro, VideoModeThatTheSdkRefusesLeavesTheSampleDepthInForce) {
  open();
  ASSERT_EQ(Q(libSetClip)(env(), obj(), 0, 0, 16, 12), 0);
  poaControlFailCall("POASetImageFormat", POA_ERROR_OPERATION_FAILED, 0, 1);
  EXPECT_EQ(Q(libSetVideoMode)(env(), obj(), 2), 3);
  EXPECT_EQ(hostLog(jvm), Strings{"could not set video mode"});
  forget();
  ASSERT_EQ(Q(libStartAcquisition)(env(), obj()), 0);
  EXPECT_EQ(hostLog(jvm)[1], "buffer size: |192") << "the camera still sends 8-bit samples";
  EXPECT_EQ(acquire(jvm.newByteArray(192)), 0);
}

// Start and frames.

TEST_F(Quessaro, FrameOf16By12In16BitIs384BytesAndOtherLengthsAreRefusedUnpinned) {
  open();
  ASSERT_EQ(Q(libSetClip)(env(), obj(), 8, 4, 16, 12), 0);
  ASSERT_EQ(Q(libSetVideoMode)(env(), obj(), 2), 0);
  forget();
  ASSERT_EQ(Q(libStartAcquisition)(env(), obj()), 0);
  EXPECT_EQ(hostLog(jvm), (Strings{"Allocating image buffer", "buffer size: |384", "starting acquisition"}));
  EXPECT_EQ(sdkJournal(), (Strings{"POAGetImageSize id=100", "POAStartExposure id=100 single=0"}));
  EXPECT_EQ(quessaro.frameSize, 384);

  // One byte short, one byte long and empty: the length must match exactly, so a longer array is
  // not accepted either. The length is the first thing asked of the JVM, and an array that fails
  // the test needs no release.
  for (size_t length : {383u, 385u, 0u}) {
    forget();
    EXPECT_EQ(acquire(jvm.newByteArray(length)), 3) << length;
    EXPECT_EQ(hostLog(jvm), Strings{"invalid payload size"}) << length;
    EXPECT_EQ(jvm.journal()[0], "GetArrayLength");
    EXPECT_TRUE(jvm.calls("GetPrimitiveArrayCritical").empty()) << "not pinned";
    EXPECT_TRUE(sdkCalls("POAGetImageData").empty());
  }
}

// The parameter chooses the pin: true for GetByteArrayElements, false for
// GetPrimitiveArrayCritical.
class QuessaroPinForm : public Quessaro, public testing::WithParamInterface<bool> {};

TEST_P(QuessaroPinForm, FrameCostsOneLengthTestOnePinOneSdkCallAndOneRelease) {
  startWith(16, 12, 2);
  jbyteArray array = jvm.newByteArray(384, 0);
  EXPECT_EQ(acquire(array, GetParam()), 0);
  const Strings expected =
      GetParam()
          ? Strings{"GetArrayLength", "GetByteArrayElements", "ReleaseByteArrayElements mode=0"}
          : Strings{"GetArrayLength", "GetPrimitiveArrayCritical", "ReleasePrimitiveArrayCritical mode=0"};
  // The whole JNI journal is compared, so any extra call per frame would fail the test. For the
  // critical form this is also a rule of JNI: no other JNI function may be called between the pin
  // and its release.
  EXPECT_EQ(jvm.journal(), expected);
  EXPECT_EQ(sdkJournal(), Strings{"POAGetImageData id=100 size=384 timeout=520"});
  EXPECT_EQ(jvm.pinsHeld(), 0);
  EXPECT_TRUE(jvm.violations().empty());
  // The array starts out filled with zeros, so each non-zero byte was written during the request.
  // More than 100 of the 384 is enough to show a picture without depending on its content.
  int32_t lit = 0;
  for (jbyte b : jvm.bytes(array)) lit += b != 0;
  EXPECT_GT(lit, 100) << "the SDK wrote the frame into the array";
}

TEST_P(QuessaroPinForm, FailedCaptureReleasesTheArrayBeforeItsLogLine) {
  startWith(16, 12, 0);
  poaControlFailCall("POAGetImageData", POA_ERROR_TIMEOUT, 0, 1);
  EXPECT_EQ(acquire(jvm.newByteArray(192), GetParam()), 3);
  EXPECT_EQ(hostLog(jvm), Strings{"image capture failed with code: |" + std::to_string(POA_ERROR_TIMEOUT)});
  const int release =
      jvm.indexOf(GetParam() ? "ReleaseByteArrayElements mode=0" : "ReleasePrimitiveArrayCritical mode=0");
  // A search that finds nothing gives -1, which would satisfy the comparison on the next line, so
  // a missing release has to be caught here first. The order matters because building the log
  // string is a JNI call and is not allowed while a critical pin is held.
  ASSERT_GE(release, 0);
  EXPECT_GT(jvm.indexOf("NewStringUTF image capture failed"), release);
  EXPECT_TRUE(jvm.violations().empty());
}

TEST_P(QuessaroPinForm, PinThatYieldsNoPointerIsInvalidMemoryWithNothingReleased) {
  startWith(16, 12, 0);
  // Makes the next pin return null, as a JVM may when it is out of memory. There is then nothing
  // to release, and the SDK must not be asked to write to a null pointer.
  jvm.failPins(1);
  EXPECT_EQ(acquire(jvm.newByteArray(192), GetParam()), 3);
  EXPECT_EQ(hostLog(jvm), Strings{"invalid memory"});
  EXPECT_TRUE(jvm.calls("Release").empty());
  EXPECT_TRUE(sdkJournal().empty());
  EXPECT_FALSE(jvm.exceptionPending());
}

INSTANTIATE_TEST_SUITE_P(ElementsOrCritical, QuessaroPinForm, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Elements" : "Critical";
                         });

// JNI does not allow a null array in GetArrayLength, so the null test has to come before the
// length test.
TEST_F(Quessaro, NullFrameArrayIsInvalidMemoryWithoutAnyArrayCall) {
  startWith(16, 12, 0);
  EXPECT_EQ(acquire(nullptr), 3);
  EXPECT_EQ(hostLog(jvm), Strings{"invalid memory"});
  EXPECT_EQ(jvm.indexOf("GetArrayLength"), -1);
  EXPECT_TRUE(sdkJournal().empty());
}

TEST_F(Quessaro, FramesFollowTheDriftingScene) {
  startWith(64, 48, 0);
  jbyteArray array = jvm.newByteArray(64 * 48);
  ASSERT_EQ(acquire(array), 0);
  // A copy on purpose: the second request writes into the same array, and a reference would
  // compare the new frame with itself.
  const std::vector<jbyte> first = jvm.bytes(array);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(poaControlTruePosition(100, &x0, &y0), 0);
  ASSERT_EQ(acquire(array), 0);
  ASSERT_EQ(poaControlTruePosition(100, &x1, &y1), 0);
  EXPECT_NE(jvm.bytes(array), first);
  EXPECT_GT(x1, x0) << "the default scene drifts to the right";
}

// The region was left at full size, so 1936 * 1096 * 1 = 2121856 bytes are announced. The third
// line is sent before POAStartExposure, so it does not mean that the start worked; a refusal shows
// only in the result.
TEST_F(Quessaro, StartThatTheSdkRefusesHasItsThreeLinesAndResult3) {
  open();
  poaControlFailCall("POAStartExposure", POA_ERROR_OPERATION_FAILED, 0, 1);
  EXPECT_EQ(Q(libStartAcquisition)(env(), obj()), 3);
  EXPECT_EQ(hostLog(jvm),
            (Strings{"Allocating image buffer", "buffer size: |2121856", "starting acquisition"}));
}

TEST_F(Quessaro, SizeThatTheSdkCannotReportReadsAsZeroAndStartsNoCapture) {
  open();
  // Refused without limit, since width, height and start each ask the SDK for the size anew.
  poaControlFailCall("POAGetImageSize", POA_ERROR_OPERATION_FAILED, 0, -1);
  EXPECT_EQ(Q(libGetWidth)(env(), obj()), 0);
  EXPECT_EQ(Q(libGetHeight)(env(), obj()), 0);
  forget();
  EXPECT_EQ(Q(libStartAcquisition)(env(), obj()), 3) << "no frame size to promise frames of";
  EXPECT_EQ(hostLog(jvm),
            (Strings{"Allocating image buffer", "buffer size: |0", "Could not allocate image buffer"}));
  EXPECT_TRUE(sdkCalls("POAStartExposure").empty());
  // An empty array matches a frame size of 0 and so passes the length test. The missing buffer is
  // what stops this request before it reaches the SDK.
  EXPECT_EQ(acquire(jvm.newByteArray(0)), 3) << "no block, no frames";
  EXPECT_TRUE(sdkCalls("POAGetImageData").empty());
}

TEST_F(Quessaro, SecondStartWhoseSizeCannotBeReadLeavesTheRunningCaptureDelivering) {
  startWith(16, 12, 0);
  // Refused just once, so only the second start is affected. It must give up before replacing
  // frameSize or the buffer, because the first capture still runs and still needs its 192 bytes.
  poaControlFailCall("POAGetImageSize", POA_ERROR_OPERATION_FAILED, 0, 1);
  EXPECT_EQ(Q(libStartAcquisition)(env(), obj()), 3);
  EXPECT_EQ(hostLog(jvm),
            (Strings{"Allocating image buffer", "buffer size: |0", "Could not allocate image buffer"}));
  forget();
  const jbyte unwritten = 0x55;
  jbyteArray frame = jvm.newByteArray(192, unwritten);
  EXPECT_EQ(acquire(frame), 0) << "the capture of the first start still runs at 16 x 12";
  const std::vector<jbyte>& data = jvm.bytes(frame);
  EXPECT_NE(std::vector<jbyte>(data.end() - 16, data.end()), std::vector<jbyte>(16, unwritten));
}

TEST_F(Quessaro, FrameSizeBeyond32BitsCannotBeAllocated) {
  // 65536 * 40000 * 2 = 5242880000 bytes, beyond the 2147483647 of a signed 32-bit integer. Cut to
  // 32 bits this would read as 947912704, which looks like a valid size, so the product must be
  // checked in a wider type before it is stored. Such a frame is announced as 0 and no exposure is
  // started.
  const int32_t index = poaControlAddCamera("Huge", 65536, 40000, 16, POA_BAYER_MONO, 1, 1.0, nullptr);
  ASSERT_EQ(Q(libInitCam)(env(), obj(), index), 0);
  ASSERT_EQ(Q(libSetVideoMode)(env(), obj(), 2), 0);
  forget();
  EXPECT_EQ(Q(libStartAcquisition)(env(), obj()), 3);
  EXPECT_EQ(hostLog(jvm),
            (Strings{"Allocating image buffer", "buffer size: |0", "Could not allocate image buffer"}));
  EXPECT_TRUE(sdkCalls("POAStartExposure").empty());
  EXPECT_EQ(acquire(jvm.newByteArray(0), true), 3) << "no block, no frames";
  EXPECT_EQ(hostLog(jvm).back(), "invalid memory");
  ASSERT_EQ(Q(libSetVideoMode)(env(), obj(), 0), 0);
}

// The frame time-out.

struct TimeoutCase {
  jint exposure;
  bool automatic;
  bool sdkRefuses;
  int32_t timeoutMs;
};

class QuessaroFrameTimeout : public Quessaro, public testing::WithParamInterface<TimeoutCase> {};

// Each case starts from the 520 ms of the 10 ms exposure. The value is checked twice: in the
// plugin's state, and as the time-out that really reaches the SDK.
TEST_P(QuessaroFrameTimeout, ExposureThatTheCameraTakesSetsTheWait) {
  startWith(16, 12, 0);
  if (GetParam().sdkRefuses) poaControlFailCall("POASetConfig", POA_ERROR_OUT_OF_LIMIT, 0, 1);
  EXPECT_EQ(Q(libSetValue)(env(), obj(), 1, GetParam().exposure, GetParam().automatic ? JNI_TRUE : JNI_FALSE),
            GetParam().sdkRefuses ? 3 : 0);
  EXPECT_EQ(quessaro.frameTimeoutMs, GetParam().timeoutMs);
  poaControlSetFrameIntervalMs(2.0);  // whatever the exposure, frames come quickly here
  forget();
  EXPECT_EQ(acquire(jvm.newByteArray(192)), 0);
  EXPECT_EQ(sdkJournal(),
            Strings{"POAGetImageData id=100 size=192 timeout=" + std::to_string(GetParam().timeoutMs)});
  EXPECT_TRUE(jvm.logs().empty()) << "no log line for settings";
}

// The wait is 500 ms plus twice the exposure, cut to whole milliseconds: 100000 us gives 500 + 200
// = 700, 999 us gives 501 and 499 us gives 500. Automatic exposure gets 60000 ms whatever value
// comes with it. In the refused rows neither the value nor the automatic flag may have an effect.
INSTANTIATE_TEST_SUITE_P(Exposures, QuessaroFrameTimeout,
                         testing::Values(TimeoutCase{100000, false, false, 700},
                                         TimeoutCase{999, false, false, 501},
                                         TimeoutCase{499, false, false, 500},
                                         TimeoutCase{5000, true, false, 60000},
                                         // Refused: the wait stays the 520 ms of the exposure in force.
                                         TimeoutCase{100000, false, true, 520},
                                         TimeoutCase{20, true, true, 520}, TimeoutCase{5, false, true, 520},
                                         TimeoutCase{std::numeric_limits<jint>::max(), false, true, 520}));

// An exposure far enough below zero would give a negative wait, which an SDK may take as no end
// at all while the host's array is pinned. The camera refuses such exposures and the wait stays.
class QuessaroNegativeExposure : public Quessaro, public testing::WithParamInterface<jint> {};

TEST_P(QuessaroNegativeExposure, NeverGivesANegativeWait) {
  // Calls the calculation directly, since the camera would refuse such an exposure before its
  // result could be seen in the journal.
  EXPECT_EQ(frameTimeoutFor(GetParam(), false), 0);
  startWith(16, 12, 0);
  EXPECT_EQ(Q(libSetValue)(env(), obj(), 1, GetParam(), JNI_FALSE), 3);
  forget();
  acquire(jvm.newByteArray(192));  // a frame may or may not be there at once
  EXPECT_EQ(sdkJournal(), Strings{"POAGetImageData id=100 size=192 timeout=520"});
}

// At -250000 us the sum is exactly -500 + 500 = 0, at -250500 us it would be -1 and has to be held
// at 0. The smallest jint also covers the arithmetic, as doubling it does not fit into 32 bits.
INSTANTIATE_TEST_SUITE_P(BelowMinus250000, QuessaroNegativeExposure,
                         testing::Values(-250000, -250500, -1000000, std::numeric_limits<jint>::min()));

TEST_F(Quessaro, OtherPropertiesLeaveTheTimeoutAlone) {
  open();
  const int32_t before = quessaro.frameTimeoutMs;
  // The gain is set with its automatic flag on. Only the exposure's flag may lead to the wait of
  // 60000 ms.
  EXPECT_EQ(Q(libSetValue)(env(), obj(), 0, 200, JNI_TRUE), 0);
  EXPECT_EQ(quessaro.frameTimeoutMs, before);
}

TEST_F(Quessaro, FrameThatDoesNotComeWithinTheTimeoutFailsAfterARealWait) {
  startWith(16, 12, 0);
  ASSERT_EQ(Q(libSetValue)(env(), obj(), 1, 10, JNI_FALSE), 0) << "10 us: a wait of 500 ms";
  // Frames are now 5000 ms apart, ten times the wait, so none can arrive in time. The interval is
  // set after the exposure, and the capture is started again with it.
  poaControlSetFrameIntervalMs(5000.0);
  ASSERT_EQ(Q(libStartAcquisition)(env(), obj()), 0);
  forget();
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(acquire(jvm.newByteArray(192)), 3);
  const double waited = msSince(start);
  // The lower bound leaves 5 ms for timer inaccuracy. The upper one lies below the frame interval,
  // so a request that waited for the next frame and ignored its time-out would fail the test.
  EXPECT_GE(waited, 495.0);
  EXPECT_LT(waited, 3000.0);
  EXPECT_EQ(hostLog(jvm), Strings{"image capture failed with code: |" + std::to_string(POA_ERROR_TIMEOUT)});
}

TEST_F(Quessaro, LostFramesAreTheSdksDroppedCount) {
  startWith(16, 12, 0);
  poaControlDropFrames(2);
  ASSERT_EQ(acquire(jvm.newByteArray(192)), 0);
  // Sent to the SDK directly, past the plugin. While exposing, the count could rise between the
  // two reads that are compared below.
  ASSERT_EQ(POAStopExposure(100), POA_OK);  // no more frames: the count holds still
  int32_t dropped = -1;
  ASSERT_EQ(POAGetDroppedImagesCount(100, &dropped), POA_OK);
  EXPECT_GE(dropped, 2) << "the two lost inside the camera, and any that came while nobody asked";
  EXPECT_EQ(Q(libGetLostFrames)(env(), obj()), dropped);
  poaControlFailCall("POAGetDroppedImagesCount", POA_ERROR_OPERATION_FAILED, 0, 1);
  EXPECT_EQ(Q(libGetLostFrames)(env(), obj()), 0) << "a count the SDK cannot give reads as 0";
}

// Settings.

class QuessaroPropertyMap : public Quessaro, public testing::WithParamInterface<std::pair<jint, int32_t>> {};

TEST_P(QuessaroPropertyMap, PropertyIdReachesItsConfig) {
  open(1);
  // The results of these two calls are ignored because some properties refuse the write, such as
  // the cooler power, which is read only. The subject here is which configuration number reaches
  // the SDK. Camera 1 is used as it has colour and cooling.
  Q(libGetValue)(env(), obj(), GetParam().first);
  Q(libSetValue)(env(), obj(), GetParam().first, 1, JNI_FALSE);
  const Strings expected = {
      "POAGetConfig id=101 config=" + std::to_string(GetParam().second),
      "POASetConfig id=101 config=" + std::to_string(GetParam().second) + " value=1 auto=0"};
  EXPECT_EQ(sdkJournal(), expected);
}

// Property numbers of the host on the left, configuration numbers of the SDK on the right. They do
// not run in parallel, 0 and 1 even being swapped, so a property number must not be passed on as
// it is.
INSTANTIATE_TEST_SUITE_P(Table, QuessaroPropertyMap,
                         testing::Values(std::make_pair(0, 1), std::make_pair(1, 0), std::make_pair(2, 4),
                                         std::make_pair(3, 5), std::make_pair(4, 6), std::make_pair(5, 7),
                                         std::make_pair(6, 2), std::make_pair(7, 16), std::make_pair(8, 17),
                                         std::make_pair(9, 18), std::make_pair(10, 19),
                                         std::make_pair(11, 26)));

TEST_F(Quessaro, PropertyIdOutsideTheTableReachesNoSdkCall) {
  open();
  // -1 and 12 lie just outside the table of 0 to 11. 26 is a valid configuration number of the SDK
  // but no property number, so it must be turned down too.
  for (jint id : {-1, 12, 26, 1000}) {
    EXPECT_EQ(Q(libIsAvailable)(env(), obj(), id), JNI_FALSE) << id;
    EXPECT_EQ(Q(libGetMin)(env(), obj(), id), 0) << id;
    EXPECT_EQ(Q(libGetMax)(env(), obj(), id), 0) << id;
    EXPECT_EQ(Q(libGetValue)(env(), obj(), id), 0) << id;
    EXPECT_EQ(Q(libSetValue)(env(), obj(), id, 5, JNI_FALSE), 3) << id;
  }
  EXPECT_TRUE(sdkJournal().empty());
  EXPECT_TRUE(jvm.logs().empty());
}

TEST_F(Quessaro, SettingsRoundTripWithTheirRangesAndUnlistedOnesAreUnavailable) {
  open(0);  // mono: no colour balance, no cooler
  EXPECT_EQ(Q(libIsAvailable)(env(), obj(), 0), JNI_TRUE);
  EXPECT_EQ(Q(libGetMin)(env(), obj(), 0), 0);
  EXPECT_EQ(Q(libGetMax)(env(), obj(), 0), 600);
  EXPECT_EQ(Q(libGetMin)(env(), obj(), 1), 10);
  EXPECT_EQ(Q(libGetMax)(env(), obj(), 1), 2000000000);
  EXPECT_EQ(Q(libSetValue)(env(), obj(), 0, 250, JNI_FALSE), 0);
  EXPECT_EQ(Q(libGetValue)(env(), obj(), 0), 250);
  // 601 is one above the maximum of 600. The SDK does the range check, not the plugin, and the
  // earlier 250 stays in force.
  EXPECT_EQ(Q(libSetValue)(env(), obj(), 0, 601, JNI_FALSE), 3) << "the SDK refuses it";
  EXPECT_EQ(Q(libGetValue)(env(), obj(), 0), 250);
  EXPECT_EQ(Q(libIsAvailable)(env(), obj(), 2), JNI_FALSE) << "no colour balance on a mono camera";
  // A range of 0 to 0 also stands for a property the camera does not have, so a host should ask
  // libIsAvailable before it makes use of the range.
  EXPECT_EQ(Q(libGetMax)(env(), obj(), 2), 0);

  open(1);  // colour and cooled
  EXPECT_EQ(Q(libIsAvailable)(env(), obj(), 2), JNI_TRUE);
  EXPECT_EQ(Q(libGetMin)(env(), obj(), 2), -1200);
  // Available means writable: a property that can be read but not set is reported as unavailable,
  // though its range and value can still be asked for.
  EXPECT_EQ(Q(libIsAvailable)(env(), obj(), 7), JNI_FALSE) << "cooler power is listed but read only";
  EXPECT_EQ(Q(libGetMax)(env(), obj(), 7), 100) << "its range is still known";
  EXPECT_TRUE(jvm.logs().empty());
}

// The writable flag carries its value in its low byte, as the SDK's other flags do: availability
// agrees with what the SDK lets the host write.
TEST_F(Quessaro, WritableFlagIsReadFromItsLowByte) {
  // The low byte of 0x100 is 0, so the gain is read only although the word is not zero. That of
  // 0x201 is 1, so the offset is writable.
  poaControlSetConfigWritableWord(0, POA_GAIN, 0x100);
  poaControlSetConfigWritableWord(0, POA_OFFSET, 0x201);
  open(0);
  EXPECT_EQ(Q(libIsAvailable)(env(), obj(), 0), JNI_FALSE);
  EXPECT_EQ(Q(libSetValue)(env(), obj(), 0, 250, JNI_FALSE), 3) << "the SDK takes it as read only";
  EXPECT_EQ(Q(libIsAvailable)(env(), obj(), 5), JNI_TRUE);
  EXPECT_EQ(Q(libSetValue)(env(), obj(), 5, 20, JNI_FALSE), 0);
}

TEST_F(Quessaro, ConfigLookUpSkipsPositionsThatCannotBeReadAndGivesUpWithoutACount) {
  open();
  // Gain is listed first, exposure second.
  poaControlFailCall("POAGetConfigAttributes", POA_ERROR_OPERATION_FAILED, 0, 1);
  // The look-up goes through the camera's list position by position until it meets the wanted
  // configuration. With the gain's own position unreadable, the gain is not found and counts as
  // unavailable.
  EXPECT_EQ(Q(libIsAvailable)(env(), obj(), 0), JNI_FALSE);
  poaControlFailCall("POAGetConfigAttributes", POA_ERROR_OPERATION_FAILED, 0, 1);
  EXPECT_EQ(Q(libGetMax)(env(), obj(), 1), 2000000000) << "the next position is still read";

  forget();
  poaControlFailCall("POAGetConfigsCount", POA_ERROR_OPERATION_FAILED, 0, 1);
  // Without a count there is no range of positions to go through, so no attributes are read and
  // the answer is the same as for a property the camera lacks.
  EXPECT_EQ(Q(libIsAvailable)(env(), obj(), 1), JNI_FALSE);
  EXPECT_EQ(sdkJournal(), Strings{"POAGetConfigsCount id=100"});
}

TEST_F(Quessaro, ValueThatTheSdkCannotReadIsZero) {
  open();
  // Exactly three refusals for the three reads that follow. The fourth read succeeds again and
  // returns the 10000 that open() had set. Another read put in between would shift this.
  poaControlFailCall("POAGetConfig", POA_ERROR_OPERATION_FAILED, 0, 3);
  EXPECT_EQ(Q(libGetValue)(env(), obj(), 1), 0);
  EXPECT_EQ(Q(libGetTemp)(env(), obj()), 0.0f);
  EXPECT_EQ(Q(libGetElectronsPerADU)(env(), obj()), 0.0f);
  EXPECT_TRUE(jvm.logs().empty());
  EXPECT_EQ(Q(libGetValue)(env(), obj(), 1), 10000);
}

TEST_F(Quessaro, SensorDataComesFromTheSdk) {
  open();
  EXPECT_FLOAT_EQ(Q(libGetTemp)(env(), obj()), 21.5f);
  EXPECT_FLOAT_EQ(Q(libGetElectronsPerADU)(env(), obj()), 3.0f);
  // Temperature and electrons per ADU are read anew from the SDK with each call, as configurations
  // 3 and 15.
  EXPECT_EQ(sdkJournal(), (Strings{"POAGetConfig id=100 config=3", "POAGetConfig id=100 config=15"}));
  EXPECT_FLOAT_EQ(Q(libGetPixelSize)(env(), obj()), 2.9f);
  EXPECT_EQ(Q(libGetBitDepth)(env(), obj()), 12);
}

// None of these natives needs an open camera. The dialog call does nothing at all, neither towards
// the JVM nor towards the SDK.
TEST_F(Quessaro, FixedTextsAndDialog) {
  EXPECT_EQ(text(Q(libGetCameraVendor)(env(), obj())), "PlayerOne");
  EXPECT_EQ(text(Q(libGetCameraFirmwareVersion)(env(), obj())), "?");
  EXPECT_EQ(text(Q(libGetCameraUniqueID)(env(), obj())), "?");
  EXPECT_EQ(text(Q(libGetErrorDesc)(env(), obj())), "");
  forget();
  Q(libShowDialog)(env(), obj());
  EXPECT_TRUE(jvm.journal().empty());
  EXPECT_TRUE(sdkJournal().empty());
}

// Guide pulses.

class QuessaroGuideDirection : public Quessaro, public testing::WithParamInterface<jint> {};

TEST_P(QuessaroGuideDirection, SwitchesItsConfigOnForThePulseLength) {
  open();
  Q(libPulseGuide)(env(), obj(), GetParam(), 30);
  // The four guide configurations follow one another from north on, so the host's direction 0 to 3
  // is simply added to the first.
  const std::string config = std::to_string(POA_GUIDE_NORTH + GetParam());
  const Strings expected = {"POASetConfig id=100 config=" + config + " value=1 auto=0",
                            "POASetConfig id=100 config=" + config + " value=0 auto=0"};
  EXPECT_EQ(sdkJournal(), expected);
  EXPECT_EQ(hostLog(jvm), Strings{"start guiding -> direction: |" + std::to_string(GetParam())});
  EXPECT_EQ(poaControlGuidePulseCount(100, GetParam()), 1);
}

INSTANTIATE_TEST_SUITE_P(Directions, QuessaroGuideDirection, testing::Values(0, 1, 2, 3));

TEST_F(Quessaro, PulseEastOf500MsSleepsBetweenOnAndOffAndMovesTheScene) {
  open();
  const Clock::time_point start = Clock::now();
  Q(libPulseGuide)(env(), obj(), 2, 500);
  EXPECT_GE(msSince(start), 495.0);
  ASSERT_EQ(poaControlJournalCount(), 2);
  // Taken from the journal's own times in microseconds. The total measured above would also pass
  // if the sleep came after the switch-off; the gap between the two entries shows that the output
  // was on during it.
  const double onFor = (poaControlJournalTimeUs(1) - poaControlJournalTimeUs(0)) / 1000.0;
  EXPECT_GE(onFor, 495.0) << "the output is on while the thread sleeps";
  EXPECT_LT(onFor, 2000.0);
  EXPECT_EQ(hostLog(jvm), Strings{"start guiding -> direction: |2"})
      << "nothing more when both switches work";
  double x = 0, y = 0;
  ASSERT_EQ(poaControlGuideOffset(100, &x, &y), 0);
  // The scene moves for as long as the camera saw the output on, by its own clock.
  EXPECT_DOUBLE_EQ(x, 0.005 * poaControlGuideTotalMs(100, 2)) << "the mount moved east at the guide rate";
  EXPECT_GE(poaControlGuideTotalMs(100, 2), 495.0);
  EXPECT_EQ(y, 0.0);
}

// Which of a pulse's switches the SDK refuses and what must come of it. A refused switch is
// journalled as well and so counts in switches.
struct SwitchFailure {
  int32_t skip;     // 0: the switch on fails first, 1: the switch off
  int32_t count;    // how many switches fail
  size_t switches;  // POASetConfig calls of the pulse
  int32_t ended;    // 1 when the output is off after the pulse
  Strings log;
};

class QuessaroGuideFailure : public Quessaro, public testing::WithParamInterface<SwitchFailure> {};

// The sleep and the switch-off follow even when the switch-on reported a failure, because a failed
// status does not prove that the output stayed off.
TEST_P(QuessaroGuideFailure, LogsEachSwitchThatFailedAfterThePulseAndLeavesNoOutputOnThatCanGoOff) {
  open();
  poaControlFailCall("POASetConfig", POA_ERROR_OPERATION_FAILED, GetParam().skip, GetParam().count);
  const Clock::time_point start = Clock::now();
  Q(libPulseGuide)(env(), obj(), 1, 60);
  EXPECT_GE(msSince(start), 58.0) << "the sleep happens whatever the start status";
  EXPECT_EQ(sdkCalls("POASetConfig").size(), GetParam().switches) << "switched off also after a failed start";
  // Only a pulse that was both switched on and switched off is counted, so a start that failed
  // gives 0 as well, although no output is on then.
  EXPECT_EQ(poaControlGuidePulseCount(100, 1), GetParam().ended);
  EXPECT_EQ(hostLog(jvm), GetParam().log);
}

const std::string kFailed = std::to_string(POA_ERROR_OPERATION_FAILED);

// A pulse sends at most three switches: on, off, and off once more if the first was refused. With
// one call skipped and two refused, both attempts to switch off fail, each has its own line and
// the plugin gives up. With none skipped and two refused, the switch-on and the first switch-off
// fail, and the repeated one works.
INSTANTIATE_TEST_SUITE_P(
    Switches, QuessaroGuideFailure,
    testing::Values(
        SwitchFailure{
            0, 1, 2, 0, {"start guiding -> direction: |1", "guiding start failed with: |" + kFailed}},
        // A refused switch-off is sent again: the output goes off, not on until the next pulse.
        SwitchFailure{
            1, 1, 3, 1, {"start guiding -> direction: |1", "guiding stop failed with: |" + kFailed}},
        SwitchFailure{1,
                      2,
                      3,
                      0,
                      {"start guiding -> direction: |1", "guiding stop failed with: |" + kFailed,
                       "guiding stop failed with: |" + kFailed}},
        SwitchFailure{0,
                      2,
                      3,
                      0,
                      {"start guiding -> direction: |1", "guiding start failed with: |" + kFailed,
                       "guiding stop failed with: |" + kFailed}}));

TEST_F(Quessaro, PulseWithoutADirectionOrWithANegativeLengthIsRefusedAtOnce) {
  open();
  const struct {
    jint direction;
    jint durationMs;
    std::string line;
  } cases[] = {{4, 10000, "guide pulse refused, no such direction: |4"},
               {-1, 10000, "guide pulse refused, no such direction: |-1"},
               {0, -5, "guide pulse refused, negative duration: |-5"}};
  // Pulses long enough (a negative one, read as unsigned, lasts weeks) that a sleep shows far
  // above a bound that holds on a loaded machine.
  for (const auto& c : cases) {
    // Clears the line of the previous case, so that each comparison sees exactly one.
    forget();
    const Clock::time_point start = Clock::now();
    Q(libPulseGuide)(env(), obj(), c.direction, c.durationMs);
    // A pulse that was not refused would sleep for 10000 ms, more than three times this bound. The
    // refusal must also come before the first switch, which the empty SDK journal confirms.
    EXPECT_LT(msSince(start), 3000.0) << "no sleep";
    EXPECT_EQ(hostLog(jvm), Strings{c.line});
    EXPECT_TRUE(sdkJournal().empty());
  }
}

// Zero is accepted, unlike a negative length, and goes through the normal course with both
// switches, so no output is left on.
TEST_F(Quessaro, PulseOfZeroLengthStillSwitchesOnAndOff) {
  open();
  Q(libPulseGuide)(env(), obj(), 3, 0);
  EXPECT_EQ(sdkCalls("POASetConfig").size(), 2u);
  EXPECT_EQ(hostLog(jvm), Strings{"start guiding -> direction: |3"});
}

// The log channel and the host.

TEST_F(Quessaro, HostWithoutTheIntOverloadLosesOnlyThoseLinesAndNothingIsPending) {
  startWith(16, 12, 0);
  // The line for a failed capture carries its code through the overload with the int, so it is
  // lost here, while the result of the request stays 3. In JNI a method look-up that fails leaves
  // an exception pending, which must be cleared before the next JNI call and before the return to
  // the host.
  jvm.removeLogOverload(fakejni::kLogInt);
  poaControlFailCall("POAGetImageData", POA_ERROR_TIMEOUT, 0, 1);
  EXPECT_EQ(acquire(jvm.newByteArray(192)), 3);
  EXPECT_TRUE(jvm.logs().empty());
  EXPECT_FALSE(jvm.exceptionPending());
  EXPECT_TRUE(jvm.violations().empty());
}

}  // namespace
