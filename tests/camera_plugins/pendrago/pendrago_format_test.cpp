// Pendrago's discovery, opening, region, sample depth, binning and packet sizes on the fake JNIEnv.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pendrago_camera.h"
#include "pendrago_fixture.h"

namespace {

using namespace FlyCapture2;

// The same numbers serve as the index given to libInitCam and as the camera number in fc2Control
// calls and journal lines ("camera=0"). The defaults fill 0 to 2, so a camera that a test adds
// becomes 3.
constexpr int32_t kMono = 0;    // Chameleon3, USB3, 1288 x 964
constexpr int32_t kColour = 1;  // Grasshopper3, USB3, 1920 x 1200
constexpr int32_t kGigE = 2;    // Blackfly, GigE colour, 1920 x 1200
const char* const kSickModel = "Flea3 FL3-FW-03S1M";

// The Flea3 that the sick mode is for: IEEE 1394 at S400, a little larger than VGA.
int32_t addSickFlea3() {
  // The sensor leaves a margin of 4 pixels on each side of a VGA image: 4 + 640 + 4 = 648 and 4 +
  // 480 + 4 = 488. That is why the tests below expect a region at (4, 4). The returned value is
  // the index to open.
  return fc2ControlAddCamera(kSickModel, INTERFACE_IEEE1394, 648, 488, 0, BUSSPEED_S400, 9000001u);
}

// The plug-in as loaded, on a fresh stand-in.
class Pendrago : public PendragoFixture {
 protected:
  // The plug-in keeps its state in the global pendrago, which outlives each test object. Without
  // the assignment, a mode, packet size mode or trigger setting from one test would carry into the
  // next, since some of these survive an open on purpose.
  void SetUp() override {
    pendrago = PendragoState{};
    PendragoFixture::SetUp();
  }

  // Opens a camera and then forgets the opening's own calls and log lines, so a test can compare
  // the whole journal with just what it did itself. A failed ASSERT here returns only from this
  // helper: the test body goes on, and the records are then not cleared.
  void open(jint index) {
    ASSERT_EQ(P(libInitCam)(env(), obj(), index), 0);
    forget();
  }

  std::string text(jstring s) { return jvm.text(s); }
};

// Discovery.

TEST_F(Pendrago, WithNoCameraCheckLinkFindsNoneAndTheListIsEmptyWithoutALogLine) {
  // Having no camera is an ordinary state and not an error: libCheckLink answers 1 (0 means a
  // camera was found) and the list is an empty string. Only a count that fails, as in the next
  // test, writes a log line.
  fc2ControlClearCameras();
  EXPECT_EQ(P(libCheckLink)(env(), obj()), 1);
  EXPECT_EQ(P(libNumberCams)(env(), obj()), 0);
  EXPECT_EQ(text(P(libCamNames)(env(), obj())), "");
  EXPECT_TRUE(jvm.logs().empty());
}

TEST_F(Pendrago, WhenTheCamerasCannotBeCountedTheListIsEmptyAndSaysSo) {
  // The last two arguments of fc2ControlFailCall are how many calls pass first and how many then
  // fail. Here none passes and -1 keeps the failure on, so the list, the link check and the count
  // below all meet it.
  fc2ControlFailCall("GetNumOfCameras", PGRERROR_FAILED, 0, -1);
  EXPECT_EQ(text(P(libCamNames)(env(), obj())), "");
  EXPECT_EQ(hostLog(jvm), Strings{"libCamNames: no cams found"});
  EXPECT_EQ(P(libCheckLink)(env(), obj()), 1);
  EXPECT_EQ(P(libNumberCams)(env(), obj()), 0);
  EXPECT_STREQ(pendrago.lastError.GetCause().GetDescription(), "injected failure of GetNumOfCameras")
      << "recorded in libCheckLink";
}

TEST_F(Pendrago, CheckLinkCountsAndNamesTheFirstCameraWithoutConnecting) {
  EXPECT_EQ(P(libCheckLink)(env(), obj()), 0);
  // The whole journal is compared, which proves that there was no Connect and that only index 0
  // was looked up, although three cameras are present. No live camera object may remain either.
  EXPECT_EQ(sdkJournal(), (Strings{"GetNumOfCameras", "GetCameraFromIndex index=0"}));
  EXPECT_EQ(fc2ControlLiveObjects(), 0);
  // The count still works here and only the look-up of the first camera fails, once. A camera that
  // is counted but cannot be looked up gives the same answer as no camera.
  fc2ControlFailCall("GetCameraFromIndex", PGRERROR_NOT_FOUND, 0, 1);
  EXPECT_EQ(P(libCheckLink)(env(), obj()), 1);
}

// One camera list and the string libCamNames makes of it. The name in what also becomes the test's
// name, so it must stay unique once its punctuation is replaced.
struct ListCase {
  const char* what;
  Strings models;
  // Works as an index because the listing connects to the cameras in order, once each: letting 1
  // Connect pass makes the second camera's Connect the one that fails.
  int32_t failingLookUp;  // index whose Connect fails, or -1
  std::string expected;
};

class PendragoCameraList : public Pendrago, public testing::WithParamInterface<ListCase> {};

// Builds the list from model names alone; interface, size and speed are the same for each camera
// because the listing does not depend on them.
TEST_P(PendragoCameraList, NamesEveryCameraThatAnswersEachFollowedBySeparator) {
  fc2ControlClearCameras();
  for (const std::string& model : GetParam().models) {
    fc2ControlAddCamera(model.c_str(), INTERFACE_USB3, 640, 480, 0, BUSSPEED_S5000, 1u);
  }
  if (GetParam().failingLookUp >= 0)
    fc2ControlFailCall("Connect", PGRERROR_FAILED, GetParam().failingLookUp, 1);
  const std::string names = text(P(libCamNames)(env(), obj()));
  EXPECT_EQ(names, GetParam().expected);
  // The returned list holds at most 499 characters, separators included. A name that would go
  // beyond that is left out whole and not cut.
  EXPECT_LE(names.size(), 499u);
  // The count includes cameras that did not answer or whose names did not fit. With A, B and C
  // present and B silent, the list is "A!!C!!" but the count is 3, so a position in the list is
  // not always a camera index.
  EXPECT_EQ(P(libNumberCams)(env(), obj()), static_cast<jint>(GetParam().models.size()));
  EXPECT_TRUE(jvm.logs().empty()) << "a camera that does not answer leaves no trace";
}

// The lengths sit on the 499-character limit. 250 + 2 for the separator gives 252, and 245 + 2
// gives 247, together exactly 499. With 246 the sum is 500, so that name is dropped, while "Z!!"
// still fits at 252 + 3 = 255.
const std::string k250(250, 'a');
const std::string k245(245, 'b');
const std::string k246(246, 'c');

// The literal in the last case is split after \xFF because a hex escape takes every hex digit that
// follows: written in one piece, "\xFFea" would swallow the letters e and a. The lone 0xFF byte
// cannot occur in UTF-8 and becomes "?", while the two bytes 0xC3 0xA9 are valid and pass
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Lists, PendragoCameraList,
    testing::Values(ListCase{"two", {"A", "B"}, -1, "A!!B!!"},
                    ListCase{"second does not answer", {"A", "B", "C"}, 1, "A!!C!!"},
                    ListCase{"exactly 499 characters", {k250, k245}, -1, k250 + "!!" + k245 + "!!"},
                    ListCase{"one over leaves the name out", {k250, k246}, -1, k250 + "!!"},
                    ListCase{"a later name that fits still comes", {k250, k246, "Z"}, -1, k250 + "!!Z!!"},
                    ListCase{"bytes that are not UTF-8 become ?",
                             {"Fl\xFF"
                              "ea \xC3\xA9"},
                             -1,
                             "Fl?ea \xC3\xA9!!"}),
    [](const testing::TestParamInfo<ListCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so anything
      // else becomes "_": "one over leaves the name out" turns into one_over_leaves_the_name_out.
      // The cast is needed because std::isalnum is undefined for negative char values.
      std::string name;
      for (const char* c = info.param.what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// Listing has a lasting side effect. It looks cameras up through the same current-camera state
// that an open uses, so the camera opened before is replaced and the last one listed becomes
// current. A host that lists during use must open its camera again.
TEST_F(Pendrago, ListingLeavesTheLastCameraLookedUpCurrentAndDisconnected) {
  open(kMono);
  EXPECT_EQ(text(P(libCamNames)(env(), obj())),
            "Chameleon3 CM3-U3-13S2M!!Grasshopper3 GS3-U3-23S6C!!"
            "Blackfly BFLY-PGE-23S6C!!");
  // The model and the GigE flag now describe the Blackfly at index 2, not the Chameleon3 opened
  // above.
  EXPECT_EQ(text(P(libGetCameraModel)(env(), obj())), "Blackfly BFLY-PGE-23S6C");
  EXPECT_EQ(P(libIsGigE)(env(), obj()), JNI_TRUE);
  EXPECT_EQ(fc2ControlLiveObjects(), 1) << "each look-up releases the object it replaces";
  // The sum over all three cameras also covers camera 0, whose connection from the open must be
  // gone after the listing.
  EXPECT_EQ(fc2ControlConnections(kMono) + fc2ControlConnections(kColour) + fc2ControlConnections(kGigE), 0);
}

// The last camera of the list refuses one step of its look-up: it is left out, and let go as every
// camera that is only looked up, so that nothing reaches it before an open.
class PendragoRefusedLookUp : public Pendrago, public testing::WithParamInterface<const char*> {};

TEST_P(PendragoRefusedLookUp, LeavesTheCameraOutAndLetsItGo) {
  open(kMono);
  // Two calls of the named function pass first, for cameras 0 and 1, so the failure meets camera
  // 2, the last of the list. It is set after the open, because the open's own calls would
  // otherwise use up the count.
  fc2ControlFailCall(GetParam(), PGRERROR_FAILED, 2, 1);
  EXPECT_EQ(text(P(libCamNames)(env(), obj())), "Chameleon3 CM3-U3-13S2M!!Grasshopper3 GS3-U3-23S6C!!");
  EXPECT_EQ(text(P(libGetErrorCause)(env(), obj())), std::string("injected failure of ") + GetParam());
  EXPECT_EQ(fc2ControlLiveObjects(), 1);
  // This must hold even when Disconnect itself is the refused step: the camera may not stay
  // connected through the object that remains.
  EXPECT_EQ(fc2ControlConnections(kMono) + fc2ControlConnections(kColour) + fc2ControlConnections(kGigE), 0);
  // The flag still describes the last camera looked up, although that camera was left out of the
  // list. Being current says nothing about being connected, as the next answers show.
  EXPECT_EQ(P(libIsGigE)(env(), obj()), JNI_TRUE);
  EXPECT_EQ(P(libSupportsTrigger)(env(), obj()), JNI_FALSE) << "the camera is reached only by an open";
  // Result 3 means that the start was refused; the check after it makes sure that the camera
  // really did not begin to capture.
  EXPECT_EQ(P(libStartAcquisition)(env(), obj()), 3);
  EXPECT_EQ(fc2ControlIsCapturing(kGigE), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, PendragoRefusedLookUp, testing::Values("GetCameraInfo", "Disconnect"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // The function names are already valid test names and differ from each
                           // other, so they need no replacement of characters.
                           return std::string(info.param);
                         });

// Opening.

TEST_F(Pendrago, InitCamOpensAFormat7CameraAtFullSizeWithTheFrameRateSwitchedOff) {
  // The exact list fixes the order as well as the calls. The camera must be connected before its
  // information and modes can be read, and the size in GetFormat7Info must be known before a
  // full-size region can be applied. An added or moved SDK call in libInitCam shows up here first.
  ASSERT_EQ(P(libInitCam)(env(), obj(), kMono), 0);
  const Strings expected = {
      "GetCameraFromIndex index=0",
      "GetInterfaceTypeFromGuid camera=0",
      "Connect camera=0",
      "GetTriggerMode camera=0",
      "GetCameraInfo camera=0",
      "GetFormat7Info camera=0 mode=0",
      "GetPropertyInfo camera=0 type=16",
      "GetProperty camera=0 type=16",
      "SetProperty camera=0 type=16 abs=0 onOff=0 auto=0 valueA=480 valueB=0 absValue=60.000 broadcast=0",
      "GetConfiguration camera=0",
      "SetFormat7Configuration camera=0 mode=0 x=0 y=0 width=1288 height=964 format=0x80000000 packet=0",
  };
  EXPECT_EQ(sdkJournal(), expected)
      << "the free-running camera left as it is; no validation yet, so packet size 0";
  EXPECT_EQ(hostLog(jvm), Strings{"fmt7ImageSettings: 0, 0, 1288, 964"});
  EXPECT_EQ(P(libIsGigE)(env(), obj()), JNI_FALSE);
  EXPECT_EQ(P(libIsColorCam)(env(), obj()), JNI_FALSE);
  EXPECT_EQ(P(libGetWidth)(env(), obj()), 1288);
  EXPECT_EQ(P(libGetHeight)(env(), obj()), 964);
  EXPECT_EQ(P(libGetMaxWidth)(env(), obj()), 1288);
  EXPECT_EQ(P(libGetMaxHeight)(env(), obj()), 964);
  // These steps decide which regions a later libSetClip can take: a width of 640 or 320 is a
  // multiple of 8, while 333 is not and is refused in a test below.
  EXPECT_EQ(P(libImageHStep)(env(), obj()), 8);
  EXPECT_EQ(P(libImageVStep)(env(), obj()), 2);
  EXPECT_EQ(P(libOffsetHStep)(env(), obj()), 2);
  EXPECT_EQ(P(libOffsetVStep)(env(), obj()), 2);
  EXPECT_EQ(P(libGetMode)(env(), obj()), 0);
  // This reads the plug-in's own copy of the configuration; the journal above holds
  // GetConfiguration but no call that writes a configuration back.
  EXPECT_EQ(pendrago.cameraConfig.grabTimeout, 5000);
  EXPECT_EQ(fc2ControlConnections(kMono), 1);
}

// A GigE camera takes a different path through the opening: an imaging mode in place of a Format7
// mode, then limits, current settings and the new settings. Packet figures belong to the Format7
// path alone, so here they read 0 and GetFormat7Configuration is never asked.
TEST_F(Pendrago, InitCamOpensAGigECameraThroughItsImagingModeAndImageSettings) {
  ASSERT_EQ(P(libInitCam)(env(), obj(), kGigE), 0);
  // The log names each query just before it is made, so the last line tells how far an opening
  // came. PendragoInitFailure relies on this.
  EXPECT_EQ(hostLog(jvm),
            (Strings{"interface is GigE", "getGigECam()->GetGigEImageSettingsInfo",
                     "getGigECam()->GetGigEImageSettings", "gigImageSettings: 0, 0, 1920, 1200"}));
  EXPECT_EQ(sdkCalls("SetGigEImagingMode"), Strings{"SetGigEImagingMode camera=2 mode=0"});
  EXPECT_EQ(sdkCalls("SetGigEImageSettings"),
            Strings{"SetGigEImageSettings camera=2 x=0 y=0 width=1920 height=1200 format=0x400000"})
      << "RAW8 on a colour camera";
  EXPECT_EQ(P(libIsGigE)(env(), obj()), JNI_TRUE);
  EXPECT_EQ(P(libIsColorCam)(env(), obj()), JNI_TRUE);
  EXPECT_EQ(P(libGetMaxWidth)(env(), obj()), 1920);
  EXPECT_EQ(P(libGetPacketSizeRecommended)(env(), obj()), 0);
  EXPECT_EQ(P(libGetCurrentPacketSize)(env(), obj()), 0);
  EXPECT_TRUE(sdkCalls("GetFormat7Configuration").empty());
}

TEST_F(Pendrago, InitCamBeyondTheCameraCountFailsWithTheLookUpError) {
  // With three cameras the valid indices are 0 to 2, so 3 is the first one beyond. The error
  // getters then answer from the error stored by the failed look-up.
  EXPECT_EQ(P(libInitCam)(env(), obj(), 3), 1);
  EXPECT_EQ(text(P(libGetErrorDesc)(env(), obj())), "No camera at this index.");
  EXPECT_EQ(text(P(libGetErrorFilename)(env(), obj())), "flycapture2.cpp");
  EXPECT_GT(P(libGetErrorLine)(env(), obj()), 0);
  EXPECT_EQ(P(libInitCam)(env(), obj(), -1), 1) << "a negative index names no camera either";
}

// One step of the opening made to fail, with the answer the host gets. Result 1 ends the opening
// early, 3 means the camera was set up but refused the image, and 0 means the failure is
// tolerated, as with GetConfiguration.
struct InitFailure {
  int32_t camera;
  const char* function;
  jint result;
  const char* lastLog;  // the last log line, or "" for none
};

class PendragoInitFailure : public Pendrago, public testing::WithParamInterface<InitFailure> {};

TEST_P(PendragoInitFailure, EndsTheOpeningWithItsResult) {
  // Only the first call of the function fails. That is the opening's own, since nothing has been
  // opened before in this test.
  fc2ControlFailCall(GetParam().function, PGRERROR_FAILED, 0, 1);
  EXPECT_EQ(P(libInitCam)(env(), obj(), GetParam().camera), GetParam().result);
  const Strings log = hostLog(jvm);
  // The guard is needed because back() on an empty vector is undefined; an opening that fails
  // before it logs anything compares as "".
  EXPECT_EQ(log.empty() ? std::string() : log.back(), GetParam().lastLog);
  const std::string cause = std::string("injected failure of ") + GetParam().function;
  // The two calls that apply the image are exempt from the check of the recorded cause. After such
  // a refusal the opening still goes on to find out which image the camera kept, as
  // PendragoRefusedOpeningImage shows.
  if (std::strcmp(GetParam().function, "SetFormat7Configuration") != 0 &&
      std::strcmp(GetParam().function, "SetGigEImageSettings") != 0) {
    EXPECT_EQ(text(P(libGetErrorCause)(env(), obj())), cause) << "the failing call is recorded";
  }
}

// The expected log lines also fix the order of the steps. SetGigEImagingMode fails right after
// "interface is GigE", so the mode is set before the limits are read, while the two apply steps
// fail only after the region has been logged.
INSTANTIATE_TEST_SUITE_P(
    Steps, PendragoInitFailure,
    testing::Values(InitFailure{kMono, "GetCameraFromIndex", 1, ""},
                    InitFailure{kMono, "GetInterfaceTypeFromGuid", 1, ""},
                    InitFailure{kMono, "Connect", 1, ""}, InitFailure{kMono, "GetCameraInfo", 1, ""},
                    InitFailure{kMono, "GetFormat7Info", 1, "MODE_0 not supported - > exit !"},
                    InitFailure{kMono, "GetConfiguration", 0, "Could not read config"},
                    InitFailure{kMono, "SetFormat7Configuration", 3, "fmt7ImageSettings: 0, 0, 1288, 964"},
                    InitFailure{kGigE, "GetGigEImageSettingsInfo", 1,
                                "getGigECam()->GetGigEImageSettingsInfo"},
                    InitFailure{kGigE, "GetGigEImageSettings", 1, "getGigECam()->GetGigEImageSettings"},
                    InitFailure{kGigE, "SetGigEImagingMode", 1, "interface is GigE"},
                    InitFailure{kGigE, "SetGigEImageSettings", 3, "gigImageSettings: 0, 0, 1920, 1200"}),
    [](const testing::TestParamInfo<InitFailure>& info) {
      return std::string(info.param.camera == kGigE ? "GigE_" : "Format7_") + info.param.function;
    });

// An opening that fails part-way after the mono camera was open: the colour camera is current,
// and what it could not report reads as unknown, never as the mono camera's.
struct FailedOpen {
  const char* function;
  const char* model;  // libGetCameraModel after the failure
  jint maxWidth;
  bool connected;  // the colour camera stays connected, so trigger and features can agree with it
};

class PendragoFailedOpen : public Pendrago, public testing::WithParamInterface<FailedOpen> {};

// The mono camera is first given something in every area that could leak: a region, packet
// figures, the trigger and a register feature. The opening of the colour camera then fails at the
// chosen step, and each answer must be unknown or the colour camera's own.
TEST_P(PendragoFailedOpen, BelievesNothingOfTheCameraBefore) {
  open(kMono);
  ASSERT_EQ(P(libSetClip)(env(), obj(), 0, 0, 640, 480), 0);
  // Makes sure that the region really filled the packet figures; without this, the later check for
  // 0 would pass even if nothing had been cleared.
  ASSERT_NE(P(libGetPacketSizeRecommended)(env(), obj()), 0);
  ASSERT_EQ(P(libEnableTriggerMode)(env(), obj(), JNI_TRUE), 0);
  P(libSetEnabled)(env(), obj(), 13, JNI_TRUE);
  fc2ControlFailCall(GetParam().function, PGRERROR_FAILED, 0, 1);
  EXPECT_EQ(P(libInitCam)(env(), obj(), kColour), 1);
  // After a failed Connect there is no colour camera to compare with. After the later failures it
  // stays connected, so the plug-in's idea of trigger and feature 13 must match what the camera
  // itself holds.
  if (GetParam().connected) {
    int32_t triggerOn = -1;
    ASSERT_EQ(fc2ControlGetTriggerMode(kColour, &triggerOn, nullptr, nullptr), 1);
    EXPECT_EQ(pendrago.triggerEnabled, triggerOn != 0) << "plug-in and camera agree on the trigger";
    EXPECT_EQ(P(libIsEnabled)(env(), obj(), 13) == JNI_TRUE, fc2ControlGetRegister(kColour, 0x1A04) == 0xF8u)
        << "and on the register feature";
  }
  EXPECT_EQ(text(P(libGetCameraModel)(env(), obj())), GetParam().model);
  EXPECT_EQ(P(libGetMaxWidth)(env(), obj()), GetParam().maxWidth);
  // Width and height are 0 in all three cases, even where the model is known. Keeping the mono
  // camera's 640 x 480 would make a host allocate frames for the wrong camera.
  EXPECT_EQ(P(libGetWidth)(env(), obj()), 0);
  EXPECT_EQ(P(libGetHeight)(env(), obj()), 0);
  EXPECT_EQ(P(libGetPacketSizeRecommended)(env(), obj()), 0);
  EXPECT_EQ(P(libIsBinningEnabled)(env(), obj()), JNI_FALSE);
}

// The later the failure, the more is known. A failed GetCameraInfo leaves no model name although
// the camera is connected, and a failed GetFormat7Info leaves the model but no size.
INSTANTIATE_TEST_SUITE_P(Steps, PendragoFailedOpen,
                         testing::Values(FailedOpen{"Connect", "", 0, false},
                                         FailedOpen{"GetCameraInfo", "", 0, true},
                                         FailedOpen{"GetFormat7Info", "Grasshopper3 GS3-U3-23S6C", 0, true}),
                         [](const testing::TestParamInfo<FailedOpen>& info) { return info.param.function; });

// An opening whose image settings the camera refuses: it keeps the image it had, and the
// plug-in reports that image, so that its frames still come whole.
struct RefusedOpeningImage {
  const char* what;
  int32_t camera;
  const char* failing;
};

class PendragoRefusedOpeningImage : public Pendrago,
                                    public testing::WithParamInterface<RefusedOpeningImage> {};

TEST_P(PendragoRefusedOpeningImage, ReportsTheImageTheCameraKept) {
  // The camera keeps its 640 x 480 region over the close. The second open asks for the full
  // sensor, the refusal makes it return 3, and the plug-in must then report the 640 x 480 that is
  // still in force and not the size it asked for.
  const RefusedOpeningImage& c = GetParam();
  // Bounds the wait for a frame, so that a wrong size or a missing frame fails the test instead of
  // hanging it.
  fc2ControlSetGrabTimeoutMs(1000);
  open(c.camera);
  ASSERT_EQ(P(libSetClip)(env(), obj(), 16, 8, 640, 480), 0);
  P(libCloseCam)(env(), obj());
  // Set only after the first open and the region, both of which need this same call to work. It
  // fails once, so the last region of the test is taken again.
  fc2ControlFailCall(c.failing, PGRERROR_FAILED, 0, 1);
  EXPECT_EQ(P(libInitCam)(env(), obj(), c.camera), 3);
  EXPECT_EQ(P(libGetWidth)(env(), obj()), 640);
  EXPECT_EQ(P(libGetHeight)(env(), obj()), 480);
  ASSERT_EQ(P(libStartAcquisition)(env(), obj()), 0);
  // Both cameras run in an 8-bit format here, one byte a pixel, so 640 * 480 = 307200 bytes hold
  // exactly one frame.
  EXPECT_EQ(P(libAcquireSingleFrame)(env(), obj(), 0, jvm.newByteArray(640 * 480), 0, JNI_FALSE), 0);
  EXPECT_EQ(P(libGetLostFrames)(env(), obj()), 0);
  ASSERT_EQ(P(libSetClip)(env(), obj(), 0, 0, 320, 240), 0) << "the next region takes";
}

INSTANTIATE_TEST_SUITE_P(Cameras, PendragoRefusedOpeningImage,
                         testing::Values(RefusedOpeningImage{"GigE", kGigE, "SetGigEImageSettings"},
                                         RefusedOpeningImage{"Format7", kMono, "SetFormat7Configuration"}),
                         [](const testing::TestParamInfo<RefusedOpeningImage>& info) {
                           return info.param.what;
                         });

TEST_F(Pendrago, AFormat7ModeTheCameraLacksEndsTheOpeningButStaysConnected) {
  // The mode is only remembered here and used by the next open. The default mono camera does not
  // offer mode 7, so the Format7 query finds it unsupported.
  P(libSetMode)(env(), obj(), 7);
  EXPECT_EQ(P(libInitCam)(env(), obj(), kMono), 1);
  // The text of this log line is fixed: it names MODE_0 although the journal shows that mode 7 was
  // asked for.
  EXPECT_EQ(hostLog(jvm), Strings{"MODE_0 not supported - > exit !"});
  EXPECT_EQ(fc2ControlConnections(kMono), 1);
  EXPECT_EQ(sdkCalls("GetFormat7Info"), Strings{"GetFormat7Info camera=0 mode=7"});
}

TEST_F(Pendrago, SetModeMapsUnknownModesToModeZeroAndTakesEffectAtTheNextOpen) {
  // Mode 5 is not one the plug-in knows, so it is stored as 0 and the open runs as usual instead
  // of failing.
  P(libSetMode)(env(), obj(), 5);
  open(kMono);
  EXPECT_EQ(P(libGetMode)(env(), obj()), 0);
  P(libSetMode)(env(), obj(), 1);
  EXPECT_EQ(P(libGetMode)(env(), obj()), 0) << "not before the next open";
  ASSERT_EQ(P(libInitCam)(env(), obj(), kMono), 0);
  EXPECT_EQ(P(libGetMode)(env(), obj()), 1);
  EXPECT_EQ(P(libGetMaxWidth)(env(), obj()), 640);
  // Opening in mode 1 counts as binning without any call of libEnableBinning, because mode 1 is
  // the binning mode.
  EXPECT_EQ(P(libIsBinningEnabled)(env(), obj()), JNI_TRUE);
}

// The object is kept so that the model and similar answers still work after a close. A second
// close is harmless to the state but records the SDK's error, which is the only sign of it because
// nothing is returned.
TEST_F(Pendrago, CloseOnlyDisconnectsAndKeepsTheObject) {
  open(kMono);
  P(libCloseCam)(env(), obj());
  EXPECT_EQ(sdkJournal(), Strings{"Disconnect camera=0"});
  EXPECT_EQ(fc2ControlConnections(kMono), 0);
  EXPECT_EQ(fc2ControlLiveObjects(), 1);
  EXPECT_EQ(text(P(libGetCameraModel)(env(), obj())), "Chameleon3 CM3-U3-13S2M");
  P(libCloseCam)(env(), obj());
  EXPECT_STREQ(pendrago.lastError.GetDescription(), "Camera is not connected.");
}

// The sick Flea3.

TEST_F(Pendrago, TheSickFlea3KeepsItsOffsetsAndTakesARegionTheLibraryRejects) {
  const int32_t flea = addSickFlea3();
  ASSERT_EQ(P(libInitCam)(env(), obj(), flea), 0);
  EXPECT_EQ(hostLog(jvm), Strings{"fmt7ImageSettings: 4, 4, 640, 480"});
  EXPECT_EQ(P(libIsFlea3)(env(), obj()), JNI_TRUE);
  forget();
  // The validation is made to reject the region. For this camera in sick mode the verdict is
  // passed over and the region is applied all the same; for any other camera the next test shows
  // the refusal.
  fc2ControlFailCall("ValidateFormat7Settings", PGRERROR_INVALID_SETTINGS, 0, 1);
  EXPECT_EQ(P(libSetClip)(env(), obj(), 100, 50, 320, 240), 0);
  const Strings applied = sdkCalls("SetFormat7Configuration");
  ASSERT_EQ(applied.size(), 1u);
  // The entry is cut before the packet size, which this test does not look at. The offsets asked
  // for were 100 and 50, but 4 and 4 reach the camera.
  EXPECT_EQ(applied[0].substr(0, applied[0].find(" packet=")),
            "SetFormat7Configuration camera=3 mode=0 x=4 y=4 width=320 height=240 format=0x80000000");
  EXPECT_EQ(P(libGetWidth)(env(), obj()), 320);
  EXPECT_EQ(P(libGetMaxWidth)(env(), obj()), 640);
  EXPECT_EQ(P(libGetMaxHeight)(env(), obj()), 480);
  ASSERT_EQ(P(libEnableBinning)(env(), obj(), JNI_TRUE), 0);
  // The sick mode answers with VGA or half of it, not with the sensor's own figures.
  EXPECT_EQ(P(libGetMaxWidth)(env(), obj()), 320);
  EXPECT_EQ(P(libGetMaxHeight)(env(), obj()), 240);

  // The maxima change at once, without a new open, because they are worked out when asked. The
  // height tells the two sources apart: 488 / 2 = 244 from the camera against 480 / 2 = 240 from
  // the sick mode. The width is 320 either way.
  P(libEnableFlea3SickMode)(env(), obj(), JNI_FALSE);
  EXPECT_EQ(P(libIsFlea3)(env(), obj()), JNI_FALSE);
  EXPECT_EQ(P(libGetMaxWidth)(env(), obj()), 320) << "format7Info of mode 1";
  EXPECT_EQ(P(libGetMaxHeight)(env(), obj()), 244);
}

TEST_F(Pendrago, WithoutTheSickModeARejectedRegionIsRefusedAndNotStored) {
  open(kMono);
  // 333 is not a multiple of the width step 8, so the validation fails and the camera is never
  // given the region. Width, height and packet figures must all stay, because they describe what
  // the camera still sends.
  EXPECT_EQ(P(libSetClip)(env(), obj(), 100, 50, 333, 240), 3) << "width off the step";
  EXPECT_TRUE(sdkCalls("SetFormat7Configuration").empty());
  EXPECT_EQ(P(libGetWidth)(env(), obj()), 1288);
  EXPECT_EQ(P(libGetPacketSizeRecommended)(env(), obj()), 0) << "the packet figures in force stay";
  // A region that validates fills the packet figures for the first time since the open, which is
  // why both packet answers change from 0 here.
  ASSERT_EQ(P(libSetClip)(env(), obj(), 100, 50, 320, 240), 0);
  EXPECT_EQ(P(libGetWidth)(env(), obj()), 320);
  EXPECT_EQ(P(libGetHeight)(env(), obj()), 240);
  EXPECT_EQ(P(libGetCurrentPacketSize)(env(), obj()), 24576) << "the recommended size, mode 100";
  EXPECT_EQ(P(libGetPacketSizeRecommended)(env(), obj()), 24576);
}

TEST_F(Pendrago, AGigERegionIsAppliedWithoutValidationAndStoredOnlyWhenTaken) {
  open(kGigE);
  // The journal holds one single call, which shows that nothing is checked beforehand: for GigE
  // the camera's answer to the settings is the check.
  EXPECT_EQ(P(libSetClip)(env(), obj(), 8, 4, 640, 480), 0);
  EXPECT_EQ(sdkJournal(),
            Strings{"SetGigEImageSettings camera=2 x=8 y=4 width=640 height=480 format=0x400000"});
  // The region ends at 1600 + 640 = 2240, beyond the 1920 pixels of the sensor. The plug-in may
  // store a region only after the camera took it, so the offset stays 8 and the width 640.
  EXPECT_EQ(P(libSetClip)(env(), obj(), 1600, 0, 640, 480), 3);
  EXPECT_EQ(P(libGetWidth)(env(), obj()), 640);
  EXPECT_EQ(pendrago.gigEImageSettings.offsetX, 8u) << "the region in force stays";
}

// A negative figure names no region: as an unsigned one it would reach the camera as a huge one.
struct NegativeRegion {
  const char* what;
  int32_t camera;  // -1: the sick Flea3, whose offsets are its own
  // In each case one figure is negative. Passed on as a 32-bit unsigned number, -2 would become
  // 4294967294.
  jint x, y, width, height;
};

class PendragoNegativeRegion : public Pendrago, public testing::WithParamInterface<NegativeRegion> {};

TEST_P(PendragoNegativeRegion, IsRefusedWithoutACameraCallAndTheRegionInForceStays) {
  const NegativeRegion& c = GetParam();
  // The sick Flea3 has to be added inside the test, since the default cameras do not include it.
  // open() clears the journal, so the check for an empty journal covers only libSetClip.
  open(c.camera >= 0 ? c.camera : addSickFlea3());
  const jint width = P(libGetWidth)(env(), obj());
  const jint height = P(libGetHeight)(env(), obj());
  // The sign is checked before anything else, ahead of the sick mode's replacement of the offsets
  // and ahead of both camera paths.
  EXPECT_EQ(P(libSetClip)(env(), obj(), c.x, c.y, c.width, c.height), 3);
  EXPECT_TRUE(sdkJournal().empty());
  EXPECT_EQ(P(libGetWidth)(env(), obj()), width);
  EXPECT_EQ(P(libGetHeight)(env(), obj()), height);
}

INSTANTIATE_TEST_SUITE_P(Regions, PendragoNegativeRegion,
                         testing::Values(NegativeRegion{"GigEOffset", kGigE, -2, 0, 640, 480},
                                         NegativeRegion{"GigEWidth", kGigE, 0, 0, -640, 480},
                                         NegativeRegion{"Format7Offset", kMono, 0, -2, 640, 480},
                                         NegativeRegion{"Format7Height", kMono, 0, 0, 640, -480},
                                         NegativeRegion{"SickFlea3Width", -1, 0, 0, -320, 240}),
                         [](const testing::TestParamInfo<NegativeRegion>& info) { return info.param.what; });

// Sample depth.

struct VideoModeCase {
  int32_t camera;
  jint mode;
  PixelFormat format;
};

class PendragoVideoMode : public Pendrago, public testing::WithParamInterface<VideoModeCase> {};

TEST_P(PendragoVideoMode, SelectsThePixelFormatOfTheModeAndTheCameraKind) {
  open(GetParam().camera);
  ASSERT_EQ(P(libSetVideoMode)(env(), obj(), GetParam().mode), 0);
  // GigE and Format7 settings are kept apart, so the format must be read from the structure that
  // belongs to the open camera. The test then compares it with the last call sent, so that the
  // stored format and the one in the camera cannot differ.
  const PixelFormat stored =
      pendrago.isGigE ? pendrago.gigEImageSettings.pixelFormat : pendrago.format7Settings.pixelFormat;
  EXPECT_EQ(stored, GetParam().format);
  const std::string applied =
      pendrago.isGigE ? sdkCalls("SetGigEImageSettings").back() : sdkCalls("SetFormat7Configuration").back();
  // The longest text is "format=0x" with eight hex digits and the final zero, 18 characters, so 32
  // leave room.
  char expected[32];
  std::snprintf(expected, sizeof expected, "format=0x%X", static_cast<unsigned>(GetParam().format));
  EXPECT_NE(applied.find(expected), std::string::npos) << applied;
}

INSTANTIATE_TEST_SUITE_P(Modes, PendragoVideoMode,
                         testing::Values(VideoModeCase{kMono, 0, PIXEL_FORMAT_MONO8},
                                         VideoModeCase{kMono, 2, PIXEL_FORMAT_MONO16},
                                         VideoModeCase{kMono, 5, PIXEL_FORMAT_MONO16},
                                         VideoModeCase{kColour, 0, PIXEL_FORMAT_RAW8},
                                         VideoModeCase{kColour, 1, PIXEL_FORMAT_MONO16},
                                         VideoModeCase{kColour, 2, PIXEL_FORMAT_RAW16},
                                         VideoModeCase{kGigE, 0, PIXEL_FORMAT_RAW8},
                                         VideoModeCase{kGigE, 2, PIXEL_FORMAT_RAW16},
                                         VideoModeCase{kGigE, -1, PIXEL_FORMAT_MONO16}));

TEST_F(Pendrago, ARawFormatTheCameraLacksFallsBackToMono) {
  // Leaves the cameras with the two mono formats only, so RAW8 and RAW16 are refused and the
  // second choice of each depth has to be taken.
  fc2ControlSetPixelFormats(kColour, PIXEL_FORMAT_MONO8 | PIXEL_FORMAT_MONO16);
  fc2ControlSetPixelFormats(kGigE, PIXEL_FORMAT_MONO8 | PIXEL_FORMAT_MONO16);
  for (int32_t camera : {kColour, kGigE}) {
    // The opening itself asks for RAW8, so it cannot apply; the format logic still runs.
    P(libInitCam)(env(), obj(), camera);
    // The raw format of the same depth is tried first and then the mono one: RAW8 gives way to
    // MONO8, and RAW16 below to MONO16. The host sees success and is not told about the change.
    EXPECT_EQ(P(libSetVideoMode)(env(), obj(), 0), 0) << camera;
    EXPECT_EQ(camera == kGigE ? pendrago.gigEImageSettings.pixelFormat : pendrago.format7Settings.pixelFormat,
              PIXEL_FORMAT_MONO8);
    EXPECT_EQ(P(libSetVideoMode)(env(), obj(), 2), 0) << camera;
    EXPECT_EQ(camera == kGigE ? pendrago.gigEImageSettings.pixelFormat : pendrago.format7Settings.pixelFormat,
              PIXEL_FORMAT_MONO16);
  }
}

TEST_F(Pendrago, WhenNeitherFormatIsTakenThePixelFormatStaysAsItWas) {
  for (int32_t camera : {kColour, kGigE}) {
    open(camera);
    // Only RAW8 is left after the open, so mode 2 fails with RAW16 and again with MONO16. Result 3
    // may leave neither of the tried formats behind.
    fc2ControlSetPixelFormats(camera, PIXEL_FORMAT_RAW8);
    EXPECT_EQ(P(libSetVideoMode)(env(), obj(), 2), 3) << camera;
    EXPECT_EQ(camera == kGigE ? pendrago.gigEImageSettings.pixelFormat : pendrago.format7Settings.pixelFormat,
              PIXEL_FORMAT_RAW8);
    fc2ControlSetPixelFormats(
        camera, PIXEL_FORMAT_MONO8 | PIXEL_FORMAT_MONO16 | PIXEL_FORMAT_RAW8 | PIXEL_FORMAT_RAW16);
  }
}

TEST_F(Pendrago, AFormat7VideoModeThatValidatesButCannotBeAppliedKeepsTheFormatInForce) {
  open(kColour);
  // Just one apply fails, so a second try with MONO16 would be taken and give 0. Result 3
  // therefore shows that the fall-back answers a failed validation and not a refused apply.
  fc2ControlFailCall("SetFormat7Configuration", PGRERROR_FAILED, 0, 1);
  EXPECT_EQ(P(libSetVideoMode)(env(), obj(), 2), 3);
  EXPECT_EQ(pendrago.format7Settings.pixelFormat, PIXEL_FORMAT_RAW8);
}

// Binning and modes.

TEST_F(Pendrago, GigEBinningSetsModeOneReadsItsLimitsAndLogsBothModes) {
  P(libSetMode)(env(), obj(), 7);
  // Each bit of the mask is a mode the camera offers: 0x83 is 1 + 2 + 128, the modes 0, 1 and 7.
  // Mode 7 must be there for the open that asks for it.
  fc2ControlSetModes(kGigE, 0x83);
  open(kGigE);
  ASSERT_EQ(P(libEnableBinning)(env(), obj(), JNI_TRUE), 0);
  EXPECT_EQ(hostLog(jvm), (Strings{"binning mode: |1", "video mode: |7"}));
  for (const fakejni::LogLine& line : jvm.logs()) EXPECT_EQ(line.descriptor, fakejni::kLogDouble);
  // The mode in force is read before it is changed, so that there is something to go back to if a
  // later step fails. The limits must be read again because they belong to the mode: 1920 x 1200
  // becomes 960 x 600.
  EXPECT_EQ(sdkJournal(), (Strings{"GetGigEImagingMode camera=2", "SetGigEImagingMode camera=2 mode=1",
                                   "GetGigEImageSettingsInfo camera=2", "GetGigEImageSettings camera=2"}))
      << "the limits and image of the new mode read, nothing applied";
  EXPECT_EQ(P(libGetMaxWidth)(env(), obj()), 960);
  EXPECT_EQ(P(libGetMaxHeight)(env(), obj()), 600);
  EXPECT_EQ(P(libIsBinningEnabled)(env(), obj()), JNI_TRUE) << "as the maxima answer";
  EXPECT_EQ(P(libGetMode)(env(), obj()), 1);

  forget();
  ASSERT_EQ(P(libEnableBinning)(env(), obj(), JNI_FALSE), 0);
  // Switching binning off returns to the mode given to libSetMode, here 7, and not simply to mode
  // 0.
  EXPECT_EQ(sdkCalls("SetGigEImagingMode"), Strings{"SetGigEImagingMode camera=2 mode=7"})
      << "back to the mode asked for";
  EXPECT_EQ(P(libGetMaxWidth)(env(), obj()), 1920);
  EXPECT_EQ(P(libIsBinningEnabled)(env(), obj()), JNI_FALSE);

  // A refused mode change returns 1 and must leave the limits and the flag alone, since the camera
  // still works unbinned.
  fc2ControlFailCall("SetGigEImagingMode", PGRERROR_INVALID_MODE, 0, 1);
  EXPECT_EQ(P(libEnableBinning)(env(), obj(), JNI_TRUE), 1);
  EXPECT_EQ(P(libGetMaxWidth)(env(), obj()), 1920) << "binning stays off";
}

// Unlike GigE, a Format7 mode is part of the configuration that also carries the region. Switching
// binning on only queries mode 1 and stores it. Until the next region or sample depth is applied,
// the reported maxima are already binned while the camera still sends its old image.
TEST_F(Pendrago, Format7BinningReachesTheCameraOnlyWithTheNextRegion) {
  open(kMono);
  ASSERT_EQ(P(libEnableBinning)(env(), obj(), JNI_TRUE), 0);
  EXPECT_EQ(sdkJournal(), Strings{"GetFormat7Info camera=0 mode=1"});
  EXPECT_TRUE(jvm.logs().empty());
  EXPECT_EQ(P(libIsBinningEnabled)(env(), obj()), JNI_TRUE);
  EXPECT_EQ(P(libGetMaxWidth)(env(), obj()), 640);
  // 964 / 2 is 482. Half of 1288 is 644, but the reported width is 640, which keeps to the step of
  // 8.
  EXPECT_EQ(P(libGetMaxHeight)(env(), obj()), 482);
  ASSERT_EQ(P(libSetClip)(env(), obj(), 0, 0, 640, 480), 0);
  const Strings applied = sdkCalls("SetFormat7Configuration");
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].rfind("SetFormat7Configuration camera=0 mode=1 x=0 y=0 width=640 height=480", 0), 0u);
}

TEST_F(Pendrago, Format7BinningFallsBackToModeZeroWhenModeOneIsMissing) {
  // The mask 0x1 leaves mode 0 alone, so the query for mode 1 succeeds as a call but reports the
  // mode as unsupported. The fall-back is still a success for the host, which has to ask
  // libIsBinningEnabled to learn the outcome.
  fc2ControlSetModes(kMono, 0x1);
  open(kMono);
  ASSERT_EQ(P(libEnableBinning)(env(), obj(), JNI_TRUE), 0);
  EXPECT_EQ(hostLog(jvm), Strings{"mode not supported: falling back to MODE_0"});
  EXPECT_EQ(sdkJournal(), (Strings{"GetFormat7Info camera=0 mode=1", "GetFormat7Info camera=0 mode=0"}));
  EXPECT_EQ(pendrago.format7Settings.mode, MODE_0);
  EXPECT_EQ(P(libIsBinningEnabled)(env(), obj()), JNI_FALSE);
}

TEST_F(Pendrago, Format7BinningFailsWhenTheModeQueryLeavesAnError) {
  open(kMono);
  // Here the query itself fails, and goes on failing, which differs from a mode that is merely
  // unsupported: the result is 1 and the flag stays off.
  fc2ControlFailCall("GetFormat7Info", PGRERROR_FAILED, 0, -1);
  EXPECT_EQ(P(libEnableBinning)(env(), obj(), JNI_TRUE), 1);
  EXPECT_FALSE(pendrago.binningEnabled);
}

// As a host uses the plug-in: binning asked of a camera that lacks the binning mode or refuses the
// change, binning on a GigE camera, a camera opened in the binning mode or after one, a region or
// sample depth changed while frames flow or refused, a sample depth after a Format7 binning change, a second
// start, a trigger mode refused or kept across opens, a capture ended by closing or reopening, and a second
// camera opened in the same process. Each case arranges the camera (and maybe a running acquisition), then
// acts once; frames then come whole at the size the plug-in reports, within a bounded wait, and the camera is
// triggered exactly when the plug-in triggers it.

constexpr int32_t kAdded = 3;  // the first camera a test adds after the three defaults

using HostStep = std::function<jint(JNIEnv*, jobject)>;

// One situation: arrange prepares it, act is the single step under test, and the rest is what the
// plug-in must answer afterwards. The table fills the members by position, so a new member belongs
// at the end with a default value.
struct HostUse {
  const char* what;
  HostStep arrange;  // 0 when the camera stands as the case needs it
  HostStep act;
  jint result;
  jint maxWidth;
  jint maxHeight;
  bool binning;             // libIsBinningEnabled
  jint mode;                // libGetMode
  // Counts calls and not successes. The trial captures of the packet-size search count, and so
  // does a second start that is refused.
  size_t trials;            // StartCapture calls made by the act
  const char* lastApplied;  // in the act's last SetFormat7Configuration, or null for none checked
  // Checked when given:
  jint width = -1;  // libGetWidth and libGetHeight after the act
  jint height = -1;
  int32_t triggerCalls = -1;               // SetTriggerMode calls made by the act
  PixelFormat format = PIXEL_FORMAT_NONE;  // the sample format in force after the act
  // Runs after all checks of the act. It shows that a refused or half-finished change left
  // settings behind which the camera still accepts.
  HostStep next = nullptr;                 // a later change, which must succeed
  bool startAfter = false;                 // acquisition started after the act, for frames
};

// A FireWire camera of the ordinary kind: its bus carries packets of at most 4096 bytes.
jint addFireWireCamera() {
  return fc2ControlAddCamera("Flea2 FL2-08S2M", INTERFACE_IEEE1394, 1032, 776, 0, BUSSPEED_S400, 9000002u);
}

// The modes are set before the open because the open itself already queries the requested mode.
jint openWith(JNIEnv* env, jobject obj, int32_t camera, uint32_t modeMask) {
  fc2ControlSetModes(camera, modeMask);
  return P(libInitCam)(env, obj, camera);
}

// Camera 0 open on a 640 x 480 region found by the packet-size search, capturing when asked.
jint searchedRegion(JNIEnv* env, jobject obj, bool capture) {
  // Packet size mode 0 selects the search, and it must be set before the region, since applying a
  // region is what works out the packet size. The mode outlives later opens, so cases that reopen
  // the camera still search. The different results 1 and 3 show which step failed.
  if (P(libInitCam)(env, obj, kMono) != 0) return 1;
  P(libSetPacketSizeMode)(env, obj, 0);
  if (P(libSetClip)(env, obj, 0, 0, 640, 480) != 0) return 3;
  return capture ? P(libStartAcquisition)(env, obj) : 0;
}

// A camera opened, then a region applied, which fills the packet figures from that camera's bus.
jint openedWithRegion(JNIEnv* env, jobject obj, int32_t camera) {
  if (P(libInitCam)(env, obj, camera) != 0) return 1;
  return P(libSetClip)(env, obj, 0, 0, 640, 480);
}

jint bin(JNIEnv* env, jobject obj) {
  return P(libEnableBinning)(env, obj, JNI_TRUE);
}

// A 320 x 240 region at (16, 8), and how it is applied with the packet size the search finds.
jint smallerRegion(JNIEnv* env, jobject obj) {
  return P(libSetClip)(env, obj, 16, 8, 320, 240);
}
// With the default packet figures the first trial, at the recommended 24576 bytes, already starts,
// so a search costs exactly one StartCapture. The same size must also be used when no search is
// possible because frames are flowing.
const char* const kSmallerRegionSearched = "x=16 y=8 width=320 height=240 format=0x80000000 packet=24576";

// Mode 1 asked for at the next open.
jint binnedOpenAsked(JNIEnv* env, jobject obj) {
  // Nothing reaches a camera here; the mode waits for the open that the case makes later.
  P(libSetMode)(env, obj, 1);
  return 0;
}

// A camera open and capturing.
jint capturing(JNIEnv* env, jobject obj, int32_t camera) {
  if (P(libInitCam)(env, obj, camera) != 0) return 1;
  return P(libStartAcquisition)(env, obj);
}

// Camera 0 open in software-trigger mode with a short exposure between the triggers, capturing
// when asked.
jint triggered(JNIEnv* env, jobject obj, bool capture) {
  // The trigger mode is set while the camera is open and idle. It belongs to the plug-in and not
  // to the one camera, so a camera opened later is expected to be triggered as well.
  if (P(libInitCam)(env, obj, kMono) != 0 || P(libEnableTriggerMode)(env, obj, JNI_TRUE) != 0) return 1;
  P(libSetTriggerDelay)(env, obj, 10);
  return capture ? P(libStartAcquisition)(env, obj) : 0;
}

// The trigger mode switched on or off.
jint triggerOn(JNIEnv* env, jobject obj) {
  return P(libEnableTriggerMode)(env, obj, JNI_TRUE);
}
jint triggerOff(JNIEnv* env, jobject obj) {
  return P(libEnableTriggerMode)(env, obj, JNI_FALSE);
}

jint eightBits(JNIEnv* env, jobject obj) {
  return P(libSetVideoMode)(env, obj, 0);
}

// The steps add their cameras themselves because SetUp resets the fake SDK before every case.
// Injected failures are set after the calls that still have to work, since these would use up the
// count. Members left out at the end of a row keep their defaults and are then not checked.
const std::vector<HostUse> kHostUses = {
    {"Format7 binning without mode 1 falls back and reports the unbinned camera",
     [](JNIEnv* env, jobject obj) { return openWith(env, obj, kMono, 0x1); }, bin, 0, 1288, 964, false, 0, 0,
     nullptr},
    {"the sick Flea3 without mode 1 falls back and reports its unbinned VGA",
     [](JNIEnv* env, jobject obj) { return openWith(env, obj, addSickFlea3(), 0x1); }, bin, 0, 640, 480,
     false, 0, 0, nullptr},
    {"Format7 binning with mode 1 reports the binned camera",
     [](JNIEnv* env, jobject obj) { return openWith(env, obj, kMono, 0x3); }, bin, 0, 640, 482, true, 1, 0,
     nullptr},
    {"the sick Flea3 with mode 1 reports its binned VGA",
     [](JNIEnv* env, jobject obj) { return openWith(env, obj, addSickFlea3(), 0x3); }, bin, 0, 320, 240, true,
     1, 0, nullptr},
    {"GigE binning answers as its maxima do",
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kGigE); }, bin, 0, 960, 600, true, 1, 0,
     nullptr},
    {"GigE binning that the camera refuses leaves both answers unbinned",
     [](JNIEnv* env, jobject obj) {
       fc2ControlFailCall("SetGigEImagingMode", PGRERROR_INVALID_MODE, 1, 1);  // the open's call works
       return P(libInitCam)(env, obj, kGigE);
     },
     bin, 1, 1920, 1200, false, 0, 0, nullptr},
    {"a region changed during capture keeps the packet size in use",
     [](JNIEnv* env, jobject obj) { return searchedRegion(env, obj, true); }, smallerRegion, 0, 1288, 964,
     false, 0, 0, kSmallerRegionSearched},
    {"a sample depth changed during capture keeps the packet size in use",
     [](JNIEnv* env, jobject obj) { return searchedRegion(env, obj, true); },
     [](JNIEnv* env, jobject obj) { return P(libSetVideoMode)(env, obj, 2); }, 0, 1288, 964, false, 0, 0,
     "x=0 y=0 width=640 height=480 format=0x4000000 packet=24576"},
    {"a region changed while idle still searches with a trial capture",
     [](JNIEnv* env, jobject obj) { return searchedRegion(env, obj, false); }, smallerRegion, 0, 1288, 964,
     false, 0, 1, kSmallerRegionSearched},
    {"a FireWire camera opened after a USB3 camera applies the camera's own packet size",
     [](JNIEnv* env, jobject obj) {
       // The camera is added before the first open so that it exists when the act opens index 3.
       // The region on the USB3 camera leaves a recommended size of 24576 in the packet figures,
       // far above the 4096 bytes a FireWire packet may have here. The expected packet=0 shows
       // that this figure was not carried over.
       addFireWireCamera();
       return openedWithRegion(env, obj, kMono);
     },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kAdded); }, 0, 1032, 776, false, 0, 0,
     "x=0 y=0 width=1032 height=776 format=0x80000000 packet=0"},
    {"a USB3 camera opened after a FireWire camera applies the camera's own packet size",
     [](JNIEnv* env, jobject obj) { return openedWithRegion(env, obj, addFireWireCamera()); },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kMono); }, 0, 1288, 964, false, 0, 0,
     "x=0 y=0 width=1288 height=964 format=0x80000000 packet=0"},
    {"Format7 binning whose mode query fails leaves the camera in its mode 7",
     [](JNIEnv* env, jobject obj) {
       // Mode 7 is asked for before the open, and the mask includes it. The query is made to fail
       // only afterwards and for good, so the change to mode 1 cannot succeed and the plug-in must
       // still report mode 7.
       P(libSetMode)(env, obj, 7);
       const jint opened = openWith(env, obj, kMono, 0x83);
       fc2ControlFailCall("GetFormat7Info", PGRERROR_FAILED, 0, -1);
       return opened;
     },
     bin, 1, 1288, 964, false, 7, 0, nullptr},
    {"Format7 binning off whose mode query fails leaves the camera binned",
     [](JNIEnv* env, jobject obj) {
       // Binning is switched on while queries still work; from then on each one fails. Switching
       // off cannot learn the limits of the unbinned mode, so the binned state has to stay
       // complete: flag, mode and maxima.
       if (P(libInitCam)(env, obj, kMono) != 0 || bin(env, obj) != 0) return 1;
       fc2ControlFailCall("GetFormat7Info", PGRERROR_FAILED, 0, -1);
       return 0;
     },
     [](JNIEnv* env, jobject obj) { return P(libEnableBinning)(env, obj, JNI_FALSE); }, 1, 640, 482, true, 1,
     0, nullptr},
    {"a Format7 camera opened in mode 1 reports the binned camera",
     [](JNIEnv* env, jobject obj) { return binnedOpenAsked(env, obj); },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kMono); }, 0, 640, 482, true, 1, 0,
     "mode=1 x=0 y=0 width=640 height=482"},
    // Its VGA region at open does not fit the binned sensor, so the apply fails; the maxima then
    // give the region that does.
    {"the sick Flea3 opened in mode 1 reports its binned VGA",
     [](JNIEnv* env, jobject obj) {
       addSickFlea3();
       return binnedOpenAsked(env, obj);
     },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kAdded); }, 3, 320, 240, true, 1, 0,
     "mode=1 x=4 y=4 width=640 height=480"},
    {"a GigE camera opened in mode 1 reports the binned camera",
     [](JNIEnv* env, jobject obj) { return binnedOpenAsked(env, obj); },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kGigE); }, 0, 960, 600, true, 1, 0,
     nullptr},
    {"a GigE camera opened after a binning camera reports itself unbinned",
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kMono) != 0 ? 1 : bin(env, obj); },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kGigE); }, 0, 1920, 1200, false, 0, 0,
     nullptr},
    {"the sick Flea3 opened after a binning camera reports its unbinned VGA",
     [](JNIEnv* env, jobject obj) {
       addSickFlea3();
       return P(libInitCam)(env, obj, kMono) != 0 ? 1 : bin(env, obj);
     },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kAdded); }, 0, 640, 480, false, 0, 0,
     "mode=0 x=4 y=4 width=640 height=480"},
    {"GigE binning off while mode 1 is asked for sets mode 1 and reports the binned camera",
     [](JNIEnv* env, jobject obj) {
       // Mode 1 is asked for only after the open, so the camera runs in mode 0 until binning is
       // switched off. Off means "the mode asked for", which is mode 1 here, and the plug-in
       // therefore still reports binning.
       const jint opened = P(libInitCam)(env, obj, kGigE);
       P(libSetMode)(env, obj, 1);
       return opened;
     },
     [](JNIEnv* env, jobject obj) { return P(libEnableBinning)(env, obj, JNI_FALSE); }, 0, 960, 600, true, 1,
     0, nullptr},
    {"a region after a capture was closed and the camera reopened searches with a trial capture",
     [](JNIEnv* env, jobject obj) -> jint {
       // If the plug-in kept its capturing flag over the close, it would take the idle camera for
       // a running one and skip the search. The single expected trial proves that the flag was
       // cleared.
       if (searchedRegion(env, obj, true) != 0) return 1;
       P(libCloseCam)(env, obj);
       return P(libInitCam)(env, obj, kMono);
     },
     smallerRegion, 0, 1288, 964, false, 0, 1, kSmallerRegionSearched},
    {"a region after the capturing camera was opened anew searches with a trial capture",
     [](JNIEnv* env, jobject obj) -> jint {
       // The same without a close: the open replaces the capturing camera, and the capture ends
       // with the old connection.
       if (searchedRegion(env, obj, true) != 0) return 1;
       return P(libInitCam)(env, obj, kMono);
     },
     smallerRegion, 0, 1288, 964, false, 0, 1, kSmallerRegionSearched},
    {"a region after the cameras were listed during capture searches with a trial capture",
     [](JNIEnv* env, jobject obj) -> jint {
       if (searchedRegion(env, obj, true) != 0) return 1;
       // The listing looks up every camera in place of the current one, which ends the capture
       // without a stop from the host.
       P(libCamNames)(env, obj);
       return P(libInitCam)(env, obj, kMono);
     },
     smallerRegion, 0, 1288, 964, false, 0, 1, kSmallerRegionSearched},
    {"a second start is refused and the capture goes on",
     [](JNIEnv* env, jobject obj) { return capturing(env, obj, kMono); },
     [](JNIEnv* env, jobject obj) { return P(libStartAcquisition)(env, obj); }, 3, 1288, 964, false, 0, 1,
     nullptr},
    {"a GigE region beyond the sensor keeps the region in force",
     [](JNIEnv* env, jobject obj) { return capturing(env, obj, kGigE); },
     [](JNIEnv* env, jobject obj) { return P(libSetClip)(env, obj, 0, 0, 4000, 1200); }, 3, 1920, 1200, false,
     0, 0, nullptr, 1920, 1200, -1, PIXEL_FORMAT_RAW8, eightBits},
    {"a Format7 region the camera refuses keeps the region in force",
     [](JNIEnv* env, jobject obj) {
       // The capture is started first, because the open needs the very call that is made to fail.
       // The result of the start is kept and returned so that a failed arrangement is noticed.
       const jint started = capturing(env, obj, kMono);
       fc2ControlFailCall("SetFormat7Configuration", PGRERROR_FAILED, 0, 1);
       return started;
     },
     smallerRegion, 3, 1288, 964, false, 0, 0, nullptr, 1288, 964, -1, PIXEL_FORMAT_MONO8, eightBits},
    {"a Format7 region whose packet the camera refuses keeps the region in force",
     [](JNIEnv* env, jobject obj) {
       // 300 means three times the recommended size: 24576 * 3 = 73728, more than the camera
       // takes. The open still works because no packet figures exist yet and it applies packet
       // size 0. The refused call stays the last one in the journal: nothing had been changed, so
       // nothing is put back.
       P(libSetPacketSizeMode)(env, obj, 300);
       return capturing(env, obj, kMono);
     },
     smallerRegion, 3, 1288, 964, false, 0, 0, "width=320 height=240 format=0x80000000 packet=73728", 1288,
     964},
    {"GigE binning brings the image of the binned mode",
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kGigE); }, bin, 0, 960, 600, true, 1, 0,
     nullptr, 960, 600, -1, PIXEL_FORMAT_RAW8, eightBits, true},
    {"GigE binning whose new limits cannot be read goes back to the mode in force",
     [](JNIEnv* env, jobject obj) {
       // The mode change itself is taken and only the limits of the new mode cannot be read. The
       // plug-in must then set the old mode again, or the camera would send 960 x 600 frames while
       // 1920 x 1200 is reported.
       const jint opened = P(libInitCam)(env, obj, kGigE);
       fc2ControlFailCall("GetGigEImageSettingsInfo", PGRERROR_FAILED, 0, 1);
       return opened;
     },
     bin, 1, 1920, 1200, false, 0, 0, nullptr, 1920, 1200, -1, PIXEL_FORMAT_NONE, nullptr, true},
    {"a Format7 sample depth the camera refuses is not applied by the next region",
     [](JNIEnv* env, jobject obj) {
       // The refused 16-bit format must not stay in the stored settings, because the region that
       // follows sends them all again and would bring the format to the camera unasked.
       const jint started = capturing(env, obj, kMono);
       fc2ControlFailCall("SetFormat7Configuration", PGRERROR_FAILED, 0, 1);
       return started;
     },
     [](JNIEnv* env, jobject obj) { return P(libSetVideoMode)(env, obj, 2); }, 3, 1288, 964, false, 0, 0,
     nullptr, 1288, 964, -1, PIXEL_FORMAT_MONO8, smallerRegion},
    {"a trigger mode the camera refuses leaves it free-running and untriggered",
     [](JNIEnv* env, jobject obj) {
       fc2ControlSetTriggerInfo(kMono, 1, 1, 0);  // no software source
       return capturing(env, obj, kMono);
     },
     triggerOn, 3, 1288, 964, false, 0, 0, nullptr, -1, -1, 1},
    {"a switch off the camera refuses keeps triggering the triggered camera",
     [](JNIEnv* env, jobject obj) {
       // The failure comes after the start, so the camera is in trigger mode when the switch off
       // is refused. The plug-in must go on triggering, otherwise each frame request would run
       // into the timeout.
       const jint started = triggered(env, obj, true);
       fc2ControlFailCall("SetTriggerMode", PGRERROR_TRIGGER_FAILED, 0, 1);
       return started;
     },
     triggerOff, 3, 1288, 964, false, 0, 0, nullptr, -1, -1, 1},
    {"a camera opened after a triggered one is triggered too",
     [](JNIEnv* env, jobject obj) { return triggered(env, obj, false); },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kColour); }, 0, 1920, 1200, false, 0, 0,
     nullptr, 1920, 1200, 1, PIXEL_FORMAT_RAW8, nullptr, true},
    {"a camera opened after a triggered one that refuses the trigger runs free and untriggered",
     [](JNIEnv* env, jobject obj) {
       // Set before the first open, so that the colour camera already lacks the software source
       // when the act opens it. Its refusal does not fail the open; the plug-in just stops
       // triggering, so that frames come from the free-running camera.
       fc2ControlSetTriggerInfo(kColour, 1, 1, 0);
       return triggered(env, obj, false);
     },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kColour); }, 0, 1920, 1200, false, 0, 0,
     nullptr, 1920, 1200, 1, PIXEL_FORMAT_RAW8, nullptr, true},
    {"a camera left triggered is run free when the plug-in no longer triggers",
     [](JNIEnv* env, jobject obj) {
       if (triggered(env, obj, false) != 0) return 1;
       // Set after triggered(), whose own SetTriggerMode has to work. Camera 0 is then left in
       // trigger mode while the plug-in believes that nothing is triggered, and the next open of
       // camera 0 has to bring the two together with one call.
       fc2ControlFailCall("SetTriggerMode", PGRERROR_TRIGGER_FAILED, 0, 1);
       P(libInitCam)(env, obj, kColour);  // refuses the trigger; the plug-in stops triggering
       return 0;
     },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kMono); }, 0, 1288, 964, false, 0, 0,
     nullptr, 1288, 964, 1, PIXEL_FORMAT_MONO8, nullptr, true},
    {"a camera whose own trigger mode was only looked at opens untriggered",
     [](JNIEnv* env, jobject obj) {
       // The trigger query reads the camera's mode into the plug-in. That reading must not count
       // as a wish of the host: the plug-in never switched the trigger on, so the next open
       // switches the camera's own trigger off.
       if (P(libInitCam)(env, obj, kMono) != 0) return 1;
       {
         // Someone else switches the camera's trigger on, and the host asks what it offers.
         BusManager bus;
         // A second connection plays the other program. The inner block ends it before the host's
         // query, so only what it left in the camera remains.
         PGRGuid guid;
         Camera other;
         TriggerMode on;
         on.onOff = true;
         on.source = 7;
         on.mode = 1;
         if (failed(bus.GetCameraFromIndex(kMono, &guid)) || failed(other.Connect(&guid)) ||
             failed(other.SetTriggerMode(&on))) {
           return 1;
         }
       }
       return P(libSupportsTrigger)(env, obj) == JNI_TRUE ? 0 : 1;
     },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kMono); }, 0, 1288, 964, false, 0, 0,
     nullptr, 1288, 964, 1, PIXEL_FORMAT_MONO8, nullptr, true},
    {"a camera opened in trigger mode after the trigger query read a free-running camera gets the software "
     "trigger",
     [](JNIEnv* env, jobject obj) {
       // The reverse of the case before: the plug-in wants the trigger, but the query has just
       // read a free-running mode. The next camera must get the software trigger the host asked
       // for and not a copy of what was read.
       if (triggered(env, obj, false) != 0) return 1;
       {
         // Someone else sets the camera free-running, its trigger at the default source and mode,
         // and the host asks what it offers.
         BusManager bus;
         PGRGuid guid;
         Camera other;
         TriggerMode off;
         if (failed(bus.GetCameraFromIndex(kMono, &guid)) || failed(other.Connect(&guid)) ||
             failed(other.SetTriggerMode(&off))) {
           return 1;
         }
       }
       return P(libSupportsTrigger)(env, obj) == JNI_TRUE ? 0 : 1;
     },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kColour); }, 0, 1920, 1200, false, 0, 0,
     nullptr, 1920, 1200, 1, PIXEL_FORMAT_RAW8, nullptr, true},
    {"a camera left triggered whose trigger mode cannot be read is switched off at open",
     [](JNIEnv* env, jobject obj) {
       // Camera 0 stays triggered when the host switches the trigger off on another camera.
       if (triggered(env, obj, false) != 0 || P(libInitCam)(env, obj, kColour) != 0 ||
           triggerOff(env, obj) != 0)
         return 1;
       // Set after both opens, each of which reads the trigger mode. When the mode cannot be read,
       // the plug-in cannot tell whether the camera waits for triggers, so it sends the switch off
       // to be sure; the case expects exactly that one call.
       fc2ControlFailCall("GetTriggerMode", PGRERROR_FAILED, 0, 1);
       return 0;
     },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kMono); }, 0, 1288, 964, false, 0, 0,
     nullptr, 1288, 964, 1, PIXEL_FORMAT_MONO8, nullptr, true},
    {"a GigE camera reopened while in mode 1 keeps the limits of mode 1",
     [](JNIEnv* env, jobject obj) {
       // The camera is already in mode 1 at the second open. The limits must be read for the mode
       // in force and reported as 960 x 600, not halved again or taken as full size.
       binnedOpenAsked(env, obj);
       return P(libInitCam)(env, obj, kGigE);
     },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kGigE); }, 0, 960, 600, true, 1, 0,
     nullptr, 960, 600, -1, PIXEL_FORMAT_RAW8, nullptr, true},
    {"a GigE camera opened in mode 0 after mode 1 has its full size",
     [](JNIEnv* env, jobject obj) {
       // Mode 0 is asked for after the first open, so the camera is still binned when the act
       // begins. The open must set the mode before it reads the limits, or it would go on with 960
       // x 600.
       binnedOpenAsked(env, obj);
       const jint opened = P(libInitCam)(env, obj, kGigE);
       P(libSetMode)(env, obj, 0);
       return opened;
     },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kGigE); }, 0, 1920, 1200, false, 0, 0,
     nullptr, 1920, 1200, -1, PIXEL_FORMAT_RAW8, eightBits, true},
    {"Format7 binning takes its mode to the camera with the next sample depth",
     [](JNIEnv* env, jobject obj) { return capturing(env, obj, kMono); }, bin, 0, 640, 482, true, 1, 0,
     nullptr, 1288, 964, -1, PIXEL_FORMAT_MONO8,
     [](JNIEnv* env, jobject obj) { return P(libSetVideoMode)(env, obj, 2); }},
    {"a camera opened with the trigger never switched on gets no trigger call",
     [](JNIEnv*, jobject) { return 0; },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kMono); }, 0, 1288, 964, false, 0, 0,
     nullptr, 1288, 964, 0, PIXEL_FORMAT_MONO8, nullptr, true},
    {"a camera opened after the trigger was switched off keeps its own trigger settings",
     [](JNIEnv* env, jobject obj) { return triggered(env, obj, false) != 0 ? 1 : triggerOff(env, obj); },
     [](JNIEnv* env, jobject obj) { return P(libInitCam)(env, obj, kColour); }, 0, 1920, 1200, false, 0, 0,
     nullptr, 1920, 1200, 0, PIXEL_FORMAT_RAW8, nullptr, true},
};

class PendragoHostUse : public Pendrago, public testing::WithParamInterface<HostUse> {
 protected:
  void SetUp() override {
    // The base SetUp resets the fake SDK, so the time limit has to be set after it.
    Pendrago::SetUp();
    fc2ControlSetGrabTimeoutMs(1000);  // no request may wait for ever
  }

  // One frame of the region and sample depth in use, filled whole, within a bounded wait; the
  // camera gets software triggers exactly when it is in trigger mode.
  jint frame() {
    const PixelFormat format =
        pendrago.isGigE ? pendrago.gigEImageSettings.pixelFormat : pendrago.format7Settings.pixelFormat;
    const size_t bytesPerPixel = format == PIXEL_FORMAT_MONO16 || format == PIXEL_FORMAT_RAW16 ? 2 : 1;
    // The buffer is sized from the plug-in's own answers, as a host would do it: 320 x 240 with 8
    // bits needs 76800 bytes, with 16 bits 153600. If these answers did not match the camera's
    // image, the frame would not come whole.
    const size_t bytes = static_cast<size_t>(P(libGetWidth)(env(), obj())) *
                         static_cast<size_t>(P(libGetHeight)(env(), obj())) * bytesPerPixel;
    jbyteArray array = jvm.newByteArray(bytes);
    // Starts at 0 so that a camera whose mode could not be read counts as free-running.
    int32_t triggerOn = 0;
    fc2ControlGetTriggerMode(connectedCamera(), &triggerOn, nullptr, nullptr);
    EXPECT_EQ(pendrago.triggerEnabled, triggerOn != 0) << "plug-in and camera agree on the trigger";
    // Cleared right before the request, so that only the triggers of this one frame are counted
    // below.
    fc2ControlJournalClear();
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const jint result = P(libAcquireSingleFrame)(env(), obj(), 0, array, 0, JNI_FALSE);
    // The grab timeout is one second, so five leave room for the two triggers, the delay between
    // them and a slow machine, and still catch a request that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "the wait ends";
    size_t triggers = 0;
    for (const std::string& call : sdkCalls("WriteRegister")) {
      // In trigger mode one frame request writes this register twice, with the trigger delay set
      // by triggered() between the two writes. Other register writes are not counted.
      triggers += call.find("address=0x62C") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(triggers, triggerOn != 0 ? 2u : 0u) << "triggers go only to a camera that waits for them";
    if (result == 0) {
      size_t filled = 0;
      // Counts the bytes that are not zero. For a 320 x 240 frame with 8 bits more than 38400 of
      // the 76800 must be set, so a buffer that stayed empty or was filled only in a small part
      // fails.
      for (jbyte b : jvm.bytes(array)) filled += b != 0 ? 1 : 0;
      EXPECT_GT(filled, bytes / 2) << "the frame shows the scene";
    }
    return result;
  }

  // The camera the plug-in is connected to, or -1.
  static int32_t connectedCamera() {
    // Covers the three default cameras and one added camera. A case that adds a second camera
    // would need a higher limit here and in camerasCapturing.
    for (int32_t camera = 0; camera <= kAdded; ++camera) {
      if (fc2ControlConnections(camera) > 0) return camera;
    }
    return -1;
  }

  // Sums over the cameras so that a capture left running on a camera the plug-in has moved away
  // from is noticed too.
  static int32_t camerasCapturing() {
    int32_t n = 0;
    for (int32_t camera = 0; camera <= kAdded; ++camera) n += fc2ControlIsCapturing(camera);
    return n;
  }
};

TEST_P(PendragoHostUse, AnswersMatchTheCameraAndFramesKeepComing) {
  const HostUse& c = GetParam();
  ASSERT_EQ(c.arrange(env(), obj()), 0);
  // Remembered before the act, which must neither start nor end the host's capture. This value
  // also decides whether frames are taken before and after it.
  const bool capturing = pendrago.capturing;
  ASSERT_EQ(camerasCapturing(), capturing ? 1 : 0) << "the plug-in knows whether the camera captures";
  if (capturing) {
    ASSERT_EQ(frame(), 0) << "a frame before the change";
  }
  // Must stand directly before the act: the call counts and the last applied configuration below
  // are meant to hold nothing of the arrangement or the first frame.
  forget();

  EXPECT_EQ(c.act(env(), obj()), c.result);
  EXPECT_EQ(sdkCalls("StartCapture").size(), c.trials);
  if (c.triggerCalls >= 0) {
    EXPECT_EQ(sdkCalls("SetTriggerMode").size(), static_cast<size_t>(c.triggerCalls));
  }
  if (c.width >= 0) {
    EXPECT_EQ(P(libGetWidth)(env(), obj()), c.width);
    EXPECT_EQ(P(libGetHeight)(env(), obj()), c.height);
  }
  if (c.format != PIXEL_FORMAT_NONE) {
    EXPECT_EQ(pendrago.isGigE ? pendrago.gigEImageSettings.pixelFormat : pendrago.format7Settings.pixelFormat,
              c.format);
  }
  if (c.lastApplied != nullptr) {
    // Only the last configuration counts, because the trials of a search send the same call with
    // other packet sizes first.
    const Strings applied = sdkCalls("SetFormat7Configuration");
    ASSERT_FALSE(applied.empty());
    EXPECT_NE(applied.back().find(c.lastApplied), std::string::npos) << applied.back();
  }
  EXPECT_EQ(P(libGetMaxWidth)(env(), obj()), c.maxWidth);
  EXPECT_EQ(P(libGetMaxHeight)(env(), obj()), c.maxHeight);
  // Clears the records again so that the empty journal proves that libIsBinningEnabled answers
  // from the stored state alone.
  forget();
  EXPECT_EQ(P(libIsBinningEnabled)(env(), obj()), c.binning ? JNI_TRUE : JNI_FALSE);
  EXPECT_TRUE(sdkJournal().empty()) << "the answer needs no camera call";
  EXPECT_EQ(pendrago.binningEnabled, c.binning) << "the state behind the maxima";
  EXPECT_EQ(P(libGetMode)(env(), obj()), c.mode);

  EXPECT_EQ(pendrago.capturing, capturing) << "the plug-in's capture state is untouched";
  EXPECT_EQ(camerasCapturing(), capturing ? 1 : 0);
  // Comes after the checks of the state, since it changes region, depth or format itself. The
  // frame that follows then has the size and depth of this later change.
  if (c.next) {
    EXPECT_EQ(c.next(env(), obj()), 0) << "a later change";
  }
  if (c.startAfter) {
    ASSERT_FALSE(capturing);
    ASSERT_EQ(P(libStartAcquisition)(env(), obj()), 0);
  }
  // Cases that neither capture nor ask for a start end here without a frame. The others take one
  // frame in the running capture and one after a stop and a new start, because a stored setting
  // that differs from the camera's may show only then. No frame may be counted as lost over all of
  // this.
  if (capturing || c.startAfter) {
    EXPECT_EQ(frame(), 0) << "a frame after the change";
    EXPECT_EQ(P(libStopAcquisition)(env(), obj()), 0);
    EXPECT_EQ(P(libStartAcquisition)(env(), obj()), 0);
    EXPECT_EQ(frame(), 0) << "a frame after a new start";
    EXPECT_EQ(P(libGetLostFrames)(env(), obj()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Situations, PendragoHostUse, testing::ValuesIn(kHostUses),
                         [](const testing::TestParamInfo<HostUse>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// A change refused after the packet-size search's trials reached the camera: the camera gets back
// the configuration it had, and frames of the region in force keep coming.
TEST_F(Pendrago, ARegionRefusedAfterThePacketTrialsWereTakenLeavesTheCameraAsItWas) {
  fc2ControlSetGrabTimeoutMs(1000);
  // The recommended size is 3016, the unit 4 and the largest size that starts a capture 3000. A
  // search therefore makes five trials: 3016, 3012, 3008, 3004 and 3000.
  fc2ControlSetPacketInfo(kMono, 3016, 4096, 4, 3000);
  ASSERT_EQ(searchedRegion(env(), obj(), false), 0);
  forget();
  // Each of the five trials configures the camera once. Letting five calls pass makes the sixth
  // fail, the one that applies the size found. By then the camera holds the new 320 x 240 region
  // from the trials.
  fc2ControlFailCall("SetFormat7Configuration", PGRERROR_FAILED, 5, 1);  // every trial is taken
  EXPECT_EQ(P(libSetClip)(env(), obj(), 16, 8, 320, 240), 3);
  EXPECT_EQ(sdkCalls("StartCapture").size(), 5u);
  const Strings applied = sdkCalls("SetFormat7Configuration");
  ASSERT_FALSE(applied.empty());
  // The last call must bring back the whole former configuration with its packet size of 3000.
  // Otherwise the camera would send 320 x 240 frames while 640 x 480 is reported.
  EXPECT_NE(applied.back().find("x=0 y=0 width=640 height=480 format=0x80000000 packet=3000"),
            std::string::npos)
      << applied.back();
  EXPECT_EQ(P(libGetWidth)(env(), obj()), 640);
  EXPECT_EQ(P(libGetHeight)(env(), obj()), 480);
  ASSERT_EQ(P(libStartAcquisition)(env(), obj()), 0);
  EXPECT_EQ(P(libAcquireSingleFrame)(env(), obj(), 0, jvm.newByteArray(640 * 480), 0, JNI_FALSE), 0);
  EXPECT_EQ(P(libGetLostFrames)(env(), obj()), 0);
}

TEST_F(Pendrago, ModeEightCapsTheFormat7MaximumAtVga) {
  // Offers the modes 0, 1 and 8, since the open asks for mode 8 and a plain switch of binning must
  // find the others.
  fc2ControlSetModes(kColour, (1u << 0) | (1u << 1) | (1u << 8));
  P(libSetMode)(env(), obj(), 8);
  ASSERT_EQ(P(libInitCam)(env(), obj(), kColour), 0);
  EXPECT_EQ(hostLog(jvm), Strings{"fmt7ImageSettings: 0, 0, 800, 600"}) << "the camera's own mode 8";
  // Binning off goes back to the mode asked for, 8, and works out the maxima again. They come out
  // as 640 x 480 although the camera's own mode 8 has 800 x 600.
  ASSERT_EQ(P(libEnableBinning)(env(), obj(), JNI_FALSE), 0);
  EXPECT_EQ(P(libGetMaxWidth)(env(), obj()), 640);
  EXPECT_EQ(P(libGetMaxHeight)(env(), obj()), 480);
  EXPECT_EQ(P(libGetMode)(env(), obj()), 8);
}

// The query must use its own variables for the answer. If it wrote into the stored Format7
// information, asking about mode 1 would halve the maxima of a camera that runs in mode 0.
TEST_F(Pendrago, SupportsModeAsksTheCameraAndLeavesTheFormat7InformationAlone) {
  open(kMono);
  EXPECT_EQ(P(libSupportsMode)(env(), obj(), 1), JNI_TRUE);
  EXPECT_EQ(P(libSupportsMode)(env(), obj(), 7), JNI_FALSE);
  EXPECT_EQ(P(libSupportsMode)(env(), obj(), 3), JNI_TRUE) << "3 means mode 0";
  EXPECT_EQ(P(libGetMaxWidth)(env(), obj()), 1288);
  EXPECT_EQ(P(libGetMaxHeight)(env(), obj()), 964);
  EXPECT_EQ(P(libImageHStep)(env(), obj()), 8);
  EXPECT_EQ(P(libGetMode)(env(), obj()), 0);

  open(kGigE);
  EXPECT_EQ(P(libSupportsMode)(env(), obj(), 1), JNI_TRUE);
  EXPECT_EQ(P(libSupportsMode)(env(), obj(), 8), JNI_FALSE);
  // GigE cameras are asked with a query of their own, which leaves the imaging mode as it is.
  EXPECT_EQ(sdkJournal(),
            (Strings{"QueryGigEImagingMode camera=2 mode=1", "QueryGigEImagingMode camera=2 mode=8"}));
}

// Packet sizes.

struct PacketCase {
  const char* what;
  // A percentage of the reference size; 0 selects the search and 100 is the setting at which long
  // exposure has its effect.
  int32_t packetSizeMode;
  bool longExposure;
  bool sick;  // the Flea3 at S400, with the sick mode on
  Mode mode;  // format7Settings' mode
  PixelFormat format;
  // With unit, this is what a validation of the camera would have filled in; 0 stands for no
  // validation yet.
  unsigned int recommended;
  unsigned int unit;
  unsigned int expected;
};

class PendragoPacketSize : public Pendrago, public testing::WithParamInterface<PacketCase> {};

// Writes the state that packetSize() reads directly and opens no camera, so each rule can be
// checked with chosen figures that no default camera would give.
TEST_P(PendragoPacketSize, ComesFromTheModeTheReferenceAndTheUnit) {
  const PacketCase& c = GetParam();
  pendrago.packetSizeMode = c.packetSizeMode;
  pendrago.longExposure = c.longExposure;
  if (c.sick) {
    // The sick mode is on in a fresh state, so model name and bus speed are all that is needed for
    // the Flea3 rules to apply.
    std::snprintf(pendrago.cameraInfo.modelName, sizeof pendrago.cameraInfo.modelName, "%s", kSickModel);
    pendrago.cameraInfo.maximumBusSpeed = BUSSPEED_S400;
  }
  pendrago.format7Settings.mode = c.mode;
  pendrago.format7Settings.pixelFormat = c.format;
  pendrago.format7PacketInfo.recommendedBytesPerPacket = c.recommended;
  pendrago.format7PacketInfo.unitBytesPerPacket = c.unit;
  pendrago.format7PacketInfo.maxBytesPerPacket = 4096;
  EXPECT_EQ(packetSize(), c.expected);
}

// The size is percentage times reference, rounded down to whole units: 4032 * 33 / 100 = 1330, and
// 166 units of 8 give 1328. A result below one unit becomes one unit. The camera's maximum of 4096
// is not applied, hence 6048. INT_MAX percent of 49152 exceeds 32 bits, is held at 4294967295 and
// rounded down to a multiple of 8: 4294967288.
INSTANTIATE_TEST_SUITE_P(
    Rules, PendragoPacketSize,
    testing::Values(
        PacketCase{"half of 4032 in units of 4", 50, false, true, MODE_0, PIXEL_FORMAT_MONO8, 1000, 4, 2016},
        PacketCase{"a third of 4032 in units of 8", 33, false, true, MODE_0, PIXEL_FORMAT_RAW8, 1000, 8,
                   1328},
        PacketCase{"one percent of 4032 in units of 8", 1, false, true, MODE_7, PIXEL_FORMAT_MONO8, 1000, 8,
                   40},
        PacketCase{"above 100 percent is not limited", 150, false, true, MODE_0, PIXEL_FORMAT_MONO8, 1000, 4,
                   6048},
        PacketCase{"16-bit reference of the sick Flea3", 100, false, true, MODE_0, PIXEL_FORMAT_MONO16, 1000,
                   4, 3948},
        PacketCase{"binned reference of the sick Flea3", 100, false, true, MODE_1, PIXEL_FORMAT_MONO8, 1000,
                   4, 2200},
        PacketCase{"other modes use the recommended size", 100, false, true, MODE_8, PIXEL_FORMAT_MONO8, 1000,
                   4, 1000},
        PacketCase{"other cameras use the recommended size", 100, false, false, MODE_0, PIXEL_FORMAT_MONO8,
                   1000, 4, 1000},
        PacketCase{"long exposure takes two units", 100, true, false, MODE_0, PIXEL_FORMAT_MONO8, 1000, 4, 8},
        PacketCase{"long exposure needs mode 100", 50, true, false, MODE_0, PIXEL_FORMAT_MONO8, 1000, 4, 500},
        PacketCase{"below one unit gives the unit", 1, false, false, MODE_0, PIXEL_FORMAT_MONO8, 300, 4, 4},
        PacketCase{"a negative mode gives the unit", -50, false, false, MODE_0, PIXEL_FORMAT_MONO8, 1000, 4,
                   4},
        PacketCase{"a huge mode stays within an unsigned packet size", INT_MAX, false, false, MODE_0,
                   PIXEL_FORMAT_MONO8, 49152, 8, 4294967288u},
        PacketCase{"no recommended size yet gives 0", 100, true, false, MODE_0, PIXEL_FORMAT_MONO8, 0, 4, 0},
        PacketCase{"no unit gives 0", 50, false, false, MODE_0, PIXEL_FORMAT_MONO8, 1000, 0, 0},
        PacketCase{"a search without room for a trial gives the recommended size", 0, false, false, MODE_0,
                   PIXEL_FORMAT_MONO8, 4, 4, 4}),
    [](const testing::TestParamInfo<PacketCase>& info) {
      std::string name;
      for (const char* c = info.param.what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST_F(Pendrago, TheSearchTriesFromTheRecommendedSizeDownUntilACaptureStarts) {
  // Each trial goes down by one unit of 4 from 3016 until a capture starts at 3000.
  fc2ControlSetPacketInfo(kMono, 3016, 4096, 4, 3000);
  open(kMono);
  P(libSetPacketSizeMode)(env(), obj(), 0);
  EXPECT_EQ(P(libGetPacketSizeMode)(env(), obj()), 0);
  ASSERT_EQ(P(libSetClip)(env(), obj(), 0, 0, 640, 480), 0);
  const Strings starts = sdkCalls("StartCapture");
  ASSERT_EQ(starts.size(), 5u) << "3016, 3012, 3008 and 3004 do not start";
  // Only the trial that started needs a stop; the four that failed left nothing running.
  EXPECT_EQ(sdkCalls("StopCapture").size(), 1u);
  const Strings applied = sdkCalls("SetFormat7Configuration");
  // Five trials and the final apply. The size found is sent once more after the trial capture has
  // ended, so the camera ends up configured and idle.
  ASSERT_EQ(applied.size(), 6u);
  EXPECT_NE(applied.front().find("packet=3016"), std::string::npos);
  EXPECT_NE(applied.back().find("packet=3000"), std::string::npos) << "the size found is applied";
  EXPECT_EQ(P(libGetCurrentPacketSize)(env(), obj()), 3000);
  // The plug-in's flag stands for the host's capture only. A trial must not set it, or the host's
  // own start would be refused as a second one.
  EXPECT_FALSE(pendrago.capturing);
  EXPECT_EQ(fc2ControlIsCapturing(kMono), 0);
}

// A trial capture that the camera would not stop again still runs: it is not the host's until
// the host starts, and that start takes it over instead of being refused.
TEST_F(Pendrago, ATrialCaptureThatWouldNotStopIsTakenOverByTheHostsStart) {
  fc2ControlSetGrabTimeoutMs(1000);
  fc2ControlSetPacketInfo(kMono, 3016, 4096, 4, 0);  // the first trial starts
  open(kMono);
  P(libSetPacketSizeMode)(env(), obj(), 0);
  // The stop fails once, so the trial capture keeps running, while the libStopAcquisition at the
  // end of the test works again.
  fc2ControlFailCall("StopCapture", PGRERROR_FAILED, 0, 1);
  ASSERT_EQ(P(libSetClip)(env(), obj(), 0, 0, 640, 480), 0);
  ASSERT_EQ(fc2ControlIsCapturing(kMono), 1);
  forget();
  // The request is refused although frames are flowing in the camera, and it counts as one lost
  // frame. The counter keeps this value to the end of the test.
  EXPECT_EQ(P(libAcquireSingleFrame)(env(), obj(), 0, jvm.newByteArray(640 * 480), 0, JNI_FALSE), 3)
      << "no frame before the host's start";
  EXPECT_EQ(P(libGetLostFrames)(env(), obj()), 1);
  // The region is taken with a capture running, so no search is possible; a further StartCapture
  // would be refused by the camera.
  EXPECT_EQ(P(libSetClip)(env(), obj(), 16, 8, 320, 240), 0);
  EXPECT_TRUE(sdkCalls("StartCapture").empty()) << "no trial beside a running capture";
  EXPECT_EQ(P(libStartAcquisition)(env(), obj()), 0);
  EXPECT_TRUE(sdkCalls("StartCapture").empty()) << "the running capture is taken over";
  EXPECT_EQ(P(libAcquireSingleFrame)(env(), obj(), 0, jvm.newByteArray(320 * 240), 0, JNI_FALSE), 0);
  // After the take-over the capture is the host's, so the ordinary rule holds again and a second
  // start gives 3.
  EXPECT_EQ(P(libStartAcquisition)(env(), obj()), 3) << "a second start is refused as before";
  EXPECT_EQ(P(libStopAcquisition)(env(), obj()), 0);
  EXPECT_EQ(fc2ControlIsCapturing(kMono), 0);
  EXPECT_EQ(P(libGetLostFrames)(env(), obj()), 1);
}

TEST_F(Pendrago, TheSearchMakesNoTrialWhenTheRecommendedSizeIsOneUnit) {
  // The recommended size equals the unit, both 4, so there is nothing smaller to step down to. The
  // region is applied once with that size, without a trial capture.
  fc2ControlSetPacketInfo(kMono, 4, 4096, 4, 0);
  open(kMono);
  P(libSetPacketSizeMode)(env(), obj(), 0);
  ASSERT_EQ(P(libSetClip)(env(), obj(), 0, 0, 640, 480), 0);
  EXPECT_TRUE(sdkCalls("StartCapture").empty());
  EXPECT_EQ(sdkCalls("SetFormat7Configuration").size(), 1u);
  EXPECT_EQ(P(libGetCurrentPacketSize)(env(), obj()), 4);
}

TEST_F(Pendrago, LongExposureAppliesTwoUnitsOnceAValidationFilledThePacketInformation) {
  // Asked for before the open, and the open does not reset it. The packet size of the opening is
  // still 0, because the rule works on figures that only a validation brings.
  P(libEnableLongExposureMode)(env(), obj(), JNI_TRUE);
  ASSERT_EQ(P(libInitCam)(env(), obj(), kMono), 0);
  EXPECT_NE(sdkCalls("SetFormat7Configuration").back().find("packet=0"), std::string::npos);
  forget();
  ASSERT_EQ(P(libSetVideoMode)(env(), obj(), 2), 0);
  // The change of sample depth validates the settings and so supplies a unit of 8 bytes; two units
  // are the 16 bytes applied, in place of the recommended size.
  EXPECT_NE(sdkCalls("SetFormat7Configuration").back().find("packet=16"), std::string::npos);
  EXPECT_EQ(P(libGetCurrentPacketSize)(env(), obj()), 16);
}

}  // namespace
