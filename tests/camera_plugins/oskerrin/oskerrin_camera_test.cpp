// Oskerrin tests: camera list, opening and closing, properties, switches and the link check.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "oskerrin_fixture.h"

using testing::ElementsAre;
using testing::IsEmpty;

using Oskerrin = OskerrinTest;

// Camera list.

TEST_F(Oskerrin, NumberCamsLogsTheCountOnlyWhenItDiffersFromTheLastOneLogged) {
  EXPECT_EQ(O(libNumberCams)(env(), obj()), 2);
  EXPECT_EQ(O(libNumberCams)(env(), obj()), 2);
  // Reading the log does not empty it, so the list expected after the cameras are gone still
  // begins with this line. The second call found the same 2 and added nothing.
  EXPECT_THAT(log(), ElementsAre("Number of cameras is 2"));
  spinControlClearCameras();
  EXPECT_EQ(O(libNumberCams)(env(), obj()), 0);
  EXPECT_THAT(log(), ElementsAre("Number of cameras is 2", "Number of cameras is 0"));
}

TEST_F(Oskerrin, NumberCamsFindingNoCameraAtFirstLogsNothing) {
  spinControlClearCameras();
  // A count of 0 before anything was logged counts as no change. The test above shows the other
  // side: the same 0 is logged once a 2 has gone before it.
  EXPECT_EQ(O(libNumberCams)(env(), obj()), 0);
  EXPECT_THAT(log(), IsEmpty());
}

TEST_F(Oskerrin, EveryEnumerationEmptiesAndRefillsTheListOfOneSystemInstance) {
  O(libNumberCams)(env(), obj());
  // The link check enumerates by itself instead of reusing the list the count has just built,
  // hence the two GetCameras entries below. The system instance is shared: GetInstance appears
  // once for both.
  O(libCheckLink)(env(), obj());
  EXPECT_THAT(sdkCalls("System::"),
              ElementsAre("System::GetInstance", "System::GetCameras interfaces=1 cameras=1",
                          "System::GetCameras interfaces=1 cameras=1"));
  // Two enumerations but a single Clear, because the first one has no list yet to empty. A second
  // Clear would mean that a list was emptied without having been filled.
  EXPECT_EQ(sdkCalls("CameraList::Clear").size(), 1u);
  EXPECT_EQ(spinControlSystemInstances(), 1);
}

TEST_F(Oskerrin, CheckLinkAnswersZeroOnlyWhenACameraIsFound) {
  // The answer runs against the usual sense of a truth value: 0 means a camera is there and 1
  // means none. The second call sees the cleared list without any count in between, since the
  // check looks afresh, and neither outcome is logged.
  EXPECT_EQ(O(libCheckLink)(env(), obj()), 0);
  spinControlClearCameras();
  EXPECT_EQ(O(libCheckLink)(env(), obj()), 1);
  EXPECT_THAT(log(), IsEmpty());
}

TEST_F(Oskerrin, CheckLinkAnswersOneWithTheExceptionLineWhenTheSdkCannotBeReached) {
  // The last two arguments say how many matching calls pass first and how many then raise: none
  // pass here, and -1 makes the failure last, so it meets both host calls below. The message and
  // the line number come back in the logged exception line.
  spinControlFailCall("System::GetInstance", "no transport layer", 311, 0, -1);
  EXPECT_EQ(O(libCheckLink)(env(), obj()), 1);
  // With the SDK out of reach the count answers 0, just as for an empty list, and the exception
  // does not get out to the host. Only the first log line is pinned, so the number of repeats is
  // left open.
  EXPECT_EQ(O(libNumberCams)(env(), obj()), 0);
  EXPECT_EQ(log().front(), "System::GetInstance: Caught exception 'no transport layer' @ line 311");
}

TEST_F(Oskerrin, CamNamesSeparatesTheModelNamesWithoutATrailingSeparator) {
  jstring names = O(libCamNames)(env(), obj());
  // The separator is the two characters "!!" and stands between names only, so a host that splits
  // on it gets as many parts as there are cameras. With no camera the text is empty rather than a
  // lone separator.
  EXPECT_EQ(javaText(names), "Kestrel KX-U3-23S6M!!Kestrel KX-U3-51S5C");
  spinControlClearCameras();
  EXPECT_EQ(javaText(O(libCamNames)(env(), obj())), "");
}

TEST_F(Oskerrin, CamNamesFillsAScratchRecordAndLeavesTheCameraRecordAlone) {
  O(libCamNames)(env(), obj());
  // Listing reads the same identification texts as opening does. If it filled the shared record,
  // asking for the names while a camera is open would replace the texts that the vendor, model and
  // firmware methods answer from.
  EXPECT_STREQ(oskerrin.camera.modelText, "");
  EXPECT_EQ(oskerrin.camera.cameraIndex, 0);
}

// Sixteen names of 62 characters make 16 * 62 + 15 * 2 = 1022 characters: the most there is room for.
TEST_F(Oskerrin, CamNamesStopsBeforeTheTextWouldReach1024Bytes) {
  // 62 characters is the longest name that is stored whole. A longer one would come back as
  // "unknown" and spoil the sum.
  const std::string name62(62, 'N');
  spinControlClearCameras();
  for (int i = 0; i < 16; ++i) spinControlAddCamera(name62.c_str(), 640, 480, "None");
  const std::string sixteen = javaText(O(libCamNames)(env(), obj()));
  EXPECT_EQ(sixteen.size(), 1022u);
  EXPECT_THAT(log(), IsEmpty());
  // A seventeenth name would need 1022 + 2 + 62 = 1086 characters. It is dropped together with its
  // separator, so the text equals the one for sixteen cameras, and the log tells the host's
  // maintainer why a camera is not listed.
  spinControlAddCamera(name62.c_str(), 640, 480, "None");
  EXPECT_EQ(javaText(O(libCamNames)(env(), obj())), sixteen);
  EXPECT_THAT(log(), ElementsAre("Reached max length of camera name buffer"));
}

// The cut-off pinned to the character: sixteen names of 60 characters make 16 * 60 + 15 * 2 = 990,
// and a seventeenth of n characters would bring the text to 992 + n.
struct NamesAtTheLimit {
  // Length of the seventeenth name, the only one that varies between the cases.
  int32_t lastLength;
  // Length of the whole text the host should get, separators included.
  size_t textLength;
  bool cut;
};

class OskerrinNamesAtTheLimit : public OskerrinTest, public testing::WithParamInterface<NamesAtTheLimit> {};

TEST_P(OskerrinNamesAtTheLimit, LastNameIsAddedOnlyWhileTheTextStaysWithin1022Characters) {
  spinControlClearCameras();
  // The sixteen names are runs of the letters 'a' to 'p' ('a' + 15) and the last one is a run of
  // 'z'. The final character of the text therefore shows which name was added last, without
  // comparing a thousand characters.
  for (int i = 0; i < 16; ++i) spinControlAddCamera(std::string(60, 'a' + i).c_str(), 640, 480, "None");
  spinControlAddCamera(std::string(static_cast<size_t>(GetParam().lastLength), 'z').c_str(), 640, 480,
                       "None");
  const std::string names = javaText(O(libCamNames)(env(), obj()));
  EXPECT_EQ(names.size(), GetParam().textLength);
  EXPECT_EQ(names.back(), GetParam().cut ? 'p' : 'z');
  if (GetParam().cut) {
    EXPECT_THAT(log(), ElementsAre("Reached max length of camera name buffer"));
  } else {
    EXPECT_THAT(log(), IsEmpty());
  }
}

// A last name of 30 gives 992 + 30 = 1022 and is kept. One of 31 would give 1023, so it is left
// out and the text falls back to 990, not 992: the separator goes with the name it would have
// introduced.
INSTANTIATE_TEST_SUITE_P(Lengths, OskerrinNamesAtTheLimit,
                         testing::Values(NamesAtTheLimit{30, 1022, false}, NamesAtTheLimit{31, 990, true}));

TEST_F(Oskerrin, CamNamesListsACameraWhoseInformationCannotBeReadAsUnknownInItsPlace) {
  // Only the first lookup of index 0 raises. The camera must still take up a place in the text,
  // because the host opens cameras by their position: without "unknown" the second camera would
  // appear at index 0.
  spinControlFailCall("CameraList::GetByIndex index=0", "device gone", 42, 0, 1);
  EXPECT_EQ(javaText(O(libCamNames)(env(), obj())), "unknown!!Kestrel KX-U3-51S5C");
  EXPECT_THAT(log(), ElementsAre("CameraList::GetByIndex: Caught exception 'device gone' @ line 42"));
}

// Identification texts hold 62 characters: a longer one, or one the host could not take as a
// string, is replaced by "unknown", never cut.
struct DeviceText {
  const char* text;
  const char* stored;
};

class OskerrinDeviceText : public OskerrinTest, public testing::WithParamInterface<DeviceText> {};

TEST_P(OskerrinDeviceText, ModelTextIsStoredWholeOrAsUnknown) {
  // The text is set before the open because the open is what copies it into the record. Both
  // methods below answer from that copy.
  spinControlSetString(kMono, SPIN_MAP_DEVICE, "DeviceModelName", GetParam().text);
  open(kMono);
  EXPECT_EQ(javaText(O(libGetCameraModel)(env(), obj())), GetParam().stored);
  // The unique ID follows the model name, though nothing but DeviceModelName was set here. Two
  // cameras of one model therefore answer the same ID.
  EXPECT_EQ(javaText(O(libGetCameraUniqueID)(env(), obj())), GetParam().stored);
}

// These strings live at namespace scope because the cases below keep bare pointers into them:
// temporaries would be gone by the time a test reads its parameter. 62 is the last length that
// fits, 63 the first that does not.
const std::string k62(62, 'm');
const std::string k63(63, 'm');
const std::string k200(200, 'm');
// The text with the two-byte UTF-8 character is only 9 bytes long, so its length is not what makes
// it "unknown". An empty text is a valid one and stays empty.
INSTANTIATE_TEST_SUITE_P(Texts, OskerrinDeviceText,
                         testing::Values(DeviceText{k62.c_str(), k62.c_str()},
                                         DeviceText{k63.c_str(), "unknown"},
                                         DeviceText{k200.c_str(), "unknown"},
                                         DeviceText{"Kamera \xc3\xa9", "unknown"}, DeviceText{"", ""}));

// Opening.

TEST_F(Oskerrin, InitCamWithoutAnEnumerationFailsForWantOfACameraList) {
  // Opening does not enumerate on its own: without an earlier count, names or link check call
  // there is nothing to look the index up in. The log has three lines from the outside in: the
  // call with its index, the reason, and the step that failed.
  EXPECT_EQ(O(libInitCam)(env(), obj(), 0), 3);
  EXPECT_THAT(log(),
              ElementsAre("libInitCam 0", "PGRGetCameraInfo: No camera list", "could not pull camera info"));
  O(libNumberCams)(env(), obj());
  EXPECT_EQ(O(libInitCam)(env(), obj(), 0), 0);
}

TEST_F(Oskerrin, InitCamAfterACloseNeedsANewEnumeration) {
  open(kMono);
  O(libCloseCam)(env(), obj());
  EXPECT_EQ(O(libInitCam)(env(), obj(), 0), 3);
  // Position 2, because the log after open() begins with the close line at 0 and the line of the
  // new libInitCam call at 1. The close has dropped the list, so the index means nothing until the
  // cameras are counted again.
  EXPECT_EQ(log()[2], "PGRGetCameraInfo: No camera list");
}

TEST_F(Oskerrin, InitCamWithAnIndexBeyondTheListNamesTheIndex) {
  O(libNumberCams)(env(), obj());
  forget();
  EXPECT_EQ(O(libInitCam)(env(), obj(), 5), 3);
  // The newline at the end of the middle line is part of the logged text and must stay for the
  // exact comparison to hold. The index is checked before any camera is taken up, so Camera::Init
  // is not reached.
  EXPECT_THAT(log(), ElementsAre("libInitCam 5", "PGRGetCameraInfo: Invalid camera index 5\n",
                                 "could not pull camera info"));
  EXPECT_THAT(sdkCalls("Camera::Init"), IsEmpty());
}

TEST_F(Oskerrin, InitCamOpensTheMonoCameraWithItsStartUpSettingsAndLogsEachStep) {
  O(libNumberCams)(env(), obj());
  forget();
  EXPECT_EQ(O(libInitCam)(env(), obj(), kMono), 0);
  // Exact and in order, so a new start-up step that logs must be added here. The colour processing
  // line is a refusal that does not stop the open. The limit of 380000000 lies below 80% of
  // 500000000, which is 400000000, and is therefore raised to the full link speed.
  EXPECT_THAT(log(),
              ElementsAre("libInitCam 0", "libInitCam: Init camera 0", "PGRSetMode7: Mode7 enabled",
                          "PGROnBoardColorControl: Cannot write OnBoardColorProcessEnabled",
                          "USB Device Current speed is now 'SuperSpeed'", "Device Link Speed is '500000000'",
                          "Throughput Link Speed Limit is '380000000'",
                          "Try to set ThroughputLimit to 500000000", "libInitCam: Startup mode is 0",
                          "Camera ROI @ (0,0) size 1920 x 1200", "Current max Width and Height: 1920 x 1200",
                          "Sensor max Width and Height: 1920 x 1200", "Bayer pattern None 4"));
  EXPECT_EQ(spinControlIsInitialized(kMono), 1);
  // From here the settings are read back from the camera itself rather than from the plug-in's
  // record, which proves that the writes arrived. Gain, exposure, frame rate and gamma have to be
  // under manual control for the host's own values to hold.
  EXPECT_EQ(enumValue(kMono, SPIN_MAP_CAMERA, "VideoMode"), "Mode7");
  EXPECT_EQ(enumValue(kMono, SPIN_MAP_CAMERA, "AdcBitDepth"), "Bit12");
  EXPECT_EQ(enumValue(kMono, SPIN_MAP_CAMERA, "GainAuto"), "Off");
  EXPECT_EQ(enumValue(kMono, SPIN_MAP_CAMERA, "ExposureAuto"), "Off");
  EXPECT_EQ(spinControlGetBoolean(kMono, SPIN_MAP_CAMERA, "AcquisitionFrameRateEnabled"), 0);
  EXPECT_EQ(spinControlGetBoolean(kMono, SPIN_MAP_CAMERA, "GammaEnabled"), 0);
  EXPECT_EQ(spinControlGetInteger(kMono, SPIN_MAP_CAMERA, "DeviceLinkThroughputLimit"), 500000000);
  EXPECT_EQ(javaText(O(libGetCameraVendor)(env(), obj())), "FLIR");
  EXPECT_EQ(javaText(O(libGetCameraModel)(env(), obj())), "Kestrel KX-U3-23S6M");
  EXPECT_EQ(javaText(O(libGetCameraFirmwareVersion)(env(), obj())), "1907.0.120.0");
  EXPECT_FALSE(O(libIsColorCam)(env(), obj()));
  // The 4 is the same code that ends the last log line, "Bayer pattern None 4". A mono camera
  // therefore has a pattern code of its own, apart from the four colour ones.
  EXPECT_EQ(O(libBayerPattern)(env(), obj()), 4);
}

TEST_F(Oskerrin, InitCamOpensTheColourCameraAndSwitchesItsAutomaticWhiteBalanceOff) {
  O(libNumberCams)(env(), obj());
  forget();
  EXPECT_EQ(O(libInitCam)(env(), obj(), kColour), 0);
  const std::vector<std::string> lines = log();
  EXPECT_EQ(lines[2], "PGRSetMode7: VideoMode node not found, cannot set Mode7");
  EXPECT_EQ(lines.back(), "Bayer pattern RG");
  EXPECT_TRUE(O(libIsColorCam)(env(), obj()));
  EXPECT_EQ(O(libBayerPattern)(env(), obj()), 0);
  EXPECT_EQ(enumValue(kColour, SPIN_MAP_CAMERA, "BalanceWhiteAuto"), "Off");
  // The gamma switch of this camera has the other name.
  EXPECT_EQ(spinControlGetBoolean(kColour, SPIN_MAP_CAMERA, "GammaEnable"), 0);
  // This camera has the on-board colour switch that the mono one refuses, and the open turns it
  // off so that the host receives the pixels as the sensor delivers them.
  EXPECT_EQ(spinControlGetBoolean(kColour, SPIN_MAP_CAMERA, "OnBoardColorProcessEnabled"), 0);
  EXPECT_EQ(O(libGetMaxWidth)(env(), obj()), 2448);
  EXPECT_EQ(O(libGetMaxHeight)(env(), obj()), 2048);
}

struct FilterCase {
  const char* filter;
  // What the function returns: 0 when the pattern was found, 16 when the text matches nothing.
  int32_t result;
  // The pattern left in the output, or the caller's own value when nothing matched.
  int32_t pattern;
};

class OskerrinColourFilter : public OskerrinTest, public testing::WithParamInterface<FilterCase> {};

TEST_P(OskerrinColourFilter, PatternIsFoundByCaseSensitiveSubstrings) {
  open(kColour);
  spinControlSetEnumeration(kColour, SPIN_MAP_CAMERA, "PixelColorFilter", GetParam().filter,
                            GetParam().filter);
  // -7 is no pattern code, so finding it again afterwards proves that a failed search did not
  // write to the output.
  int32_t pattern = -7;
  EXPECT_EQ(PGRGetBayerPattern(env(), obj(), oskerrin.camera, &pattern), GetParam().result);
  EXPECT_EQ(pattern, GetParam().pattern);
  EXPECT_THAT(log(), IsEmpty());
}

// The codes run RG 0, BG 1, GR 2, GB 3 and none 4. Both spellings of "none" are accepted, but
// "bayerrg" holds neither "RG" nor any other known part and is refused. The refusal itself writes
// no log line; that is left to the caller.
INSTANTIATE_TEST_SUITE_P(Filters, OskerrinColourFilter,
                         testing::Values(FilterCase{"BayerRG", 0, 0}, FilterCase{"BayerBG", 0, 1},
                                         FilterCase{"BayerGR", 0, 2}, FilterCase{"BayerGB", 0, 3},
                                         FilterCase{"None", 0, 4}, FilterCase{"NONE", 0, 4},
                                         FilterCase{"bayerrg", 16, -7}));

TEST_F(Oskerrin, InitCamOnACameraWithoutAReadableColourFilterTakesItAsMono) {
  // A node that does not exist is taken as a statement about the camera: it has no filter. A node
  // that exists but raises when read is another matter and fails the open, as a case near the end
  // of the camera states shows.
  spinControlRemoveNode(kColour, SPIN_MAP_CAMERA, "PixelColorFilter");
  O(libNumberCams)(env(), obj());
  EXPECT_EQ(O(libInitCam)(env(), obj(), kColour), 0);
  EXPECT_EQ(log().back(), "Cannot read PixelColorFilter");
  EXPECT_FALSE(O(libIsColorCam)(env(), obj()));
  EXPECT_EQ(O(libBayerPattern)(env(), obj()), 4);
  // The automatic white balance keeps running because switching it off is a step for colour
  // cameras only, and this one was judged mono.
  EXPECT_EQ(enumValue(kColour, SPIN_MAP_CAMERA, "BalanceWhiteAuto"), "Continuous");
}

TEST_F(Oskerrin, InitCamWhoseCameraCannotBeInitialisedFailsWithTheExceptionLine) {
  spinControlFailCall("Camera::Init", "device busy", 900, 0, 1);
  O(libNumberCams)(env(), obj());
  forget();
  EXPECT_EQ(O(libInitCam)(env(), obj(), kMono), 3);
  EXPECT_THAT(
      log(), ElementsAre("libInitCam 0", "libInitCam: Init camera 0",
                         "Camera::Init: Caught exception 'device busy' @ line 900", "could not init camera"));
  // -1 is the index that means no camera is open. A failed initialisation must leave it so,
  // otherwise the later methods would take the camera as usable.
  EXPECT_EQ(oskerrin.openedIndex, -1);
}

TEST_F(Oskerrin, StartUpSettingsThatFailLeaveTheOpenSuccessful) {
  // Three kinds of absence at once: a missing node for the video mode, a missing entry in an
  // existing list for the bit depth, and another missing node for the exposure switch.
  spinControlRemoveNode(kMono, SPIN_MAP_CAMERA, "VideoMode");
  spinControlRemoveEntry(kMono, SPIN_MAP_CAMERA, "AdcBitDepth", "Bit12");
  spinControlRemoveNode(kMono, SPIN_MAP_CAMERA, "ExposureAuto");
  O(libNumberCams)(env(), obj());
  forget();
  EXPECT_EQ(O(libInitCam)(env(), obj(), kMono), 0);
  const std::vector<std::string> lines = log();
  EXPECT_EQ(lines[2], "PGRSetMode7: VideoMode node not found, cannot set Mode7");
  EXPECT_EQ(lines[3], "Cannot write to ExposureAuto");  // nothing for AdcBitDepth
  // The camera keeps the bit depth it had. The missing entry is passed over without a line, which
  // is why the line for ExposureAuto follows directly on the one for VideoMode above.
  EXPECT_EQ(enumValue(kMono, SPIN_MAP_CAMERA, "AdcBitDepth"), "Bit10");
}

TEST_F(Oskerrin, FirstOpenLeavesGammaDisabledSoItsValueReadsZeroWithoutACameraRead) {
  open(kMono);
  // Property 2 is gamma. While gamma is switched off the answer is a plain 0 that stands for
  // "off", not a value of the camera, so the camera is not asked.
  EXPECT_EQ(O(libGetValue)(env(), obj(), 2), 0);
  EXPECT_THAT(log(), IsEmpty());
  EXPECT_THAT(sdkCalls("IFloat::GetValue Gamma"), IsEmpty());
  // The range is read from the camera even while gamma is off, so the host can offer the setting
  // before it is switched on. 25 and 400 are hundredths.
  EXPECT_EQ(O(libGetMin)(env(), obj(), 2), 25);
  EXPECT_EQ(O(libGetMax)(env(), obj(), 2), 400);
}

// Without a switch the open cannot turn gamma off: the camera keeps it as the probe found it.
TEST_F(Oskerrin, SecondInitOfTheOpenCameraWithoutAGammaSwitchFindsGammaReadableAndKeepsItEnabled) {
  spinControlRemoveNode(kMono, SPIN_MAP_CAMERA, "GammaEnabled");
  open(kMono);
  // This init meets the camera that open() has already opened. The first open of a camera without
  // a switch reads gamma as 0, as a case among the camera states shows; the second finds it
  // readable and answers the camera's 0.8 as 80.
  EXPECT_EQ(O(libInitCam)(env(), obj(), kMono), 0);
  EXPECT_TRUE(oskerrin.camera.gammaEnabled);
  EXPECT_EQ(O(libGetValue)(env(), obj(), 2), 80);
}

TEST_F(Oskerrin, SecondInitForTheSameIndexTakesTheSensorMaximumFromTheCache) {
  open(kMono);
  O(libCloseCam)(env(), obj());
  O(libNumberCams)(env(), obj());
  forget();
  EXPECT_EQ(O(libInitCam)(env(), obj(), kMono), 0);
  // The first open has read WidthMax already, and neither the close nor the new enumeration throws
  // that value away. Index and serial number are the same, so the second open answers 1920 without
  // asking.
  EXPECT_THAT(sdkCalls("IInteger::GetValue WidthMax"), IsEmpty());
  EXPECT_EQ(O(libGetMaxWidth)(env(), obj()), 1920);
}

// The serial number is what tells the same camera from another at that index: without a
// readable one, nothing is taken from the cache.
TEST_F(Oskerrin, SecondInitOfACameraWithoutASerialNumberReadsTheSensorMaximumAgain) {
  // The serial number is made unreadable before the first open, so neither open has one. Two
  // unreadable numbers must not count as equal, or any two such cameras would share a sensor size.
  spinControlSetAccess(kMono, SPIN_MAP_DEVICE, "DeviceSerialNumber", nullptr, SPIN_ACCESS_NA);
  open(kMono);
  O(libCloseCam)(env(), obj());
  O(libNumberCams)(env(), obj());
  forget();
  EXPECT_EQ(O(libInitCam)(env(), obj(), kMono), 0);
  // One entry, made by the second open alone, since the journal was forgotten just before it.
  EXPECT_THAT(sdkCalls("IInteger::GetValue WidthMax"), ElementsAre("IInteger::GetValue WidthMax"));
}

TEST_F(Oskerrin, BeforeAnyInitTheCameraMethodsAnswerTheirInitialValuesQuietly) {
  // 1 is the answer when no camera is open, which differs from the 16 given for an open camera
  // whose sensor cannot be read.
  EXPECT_FLOAT_EQ(O(libGetTemp)(env(), obj()), 1.0f);
  // 0 is also the code for the RG pattern. Before an open the host can tell the two apart only by
  // asking whether this is a colour camera, which is false here.
  EXPECT_EQ(O(libBayerPattern)(env(), obj()), 0);
  EXPECT_FALSE(O(libIsColorCam)(env(), obj()));
  EXPECT_EQ(javaText(O(libGetCameraVendor)(env(), obj())), "");
  EXPECT_EQ(javaText(O(libGetCameraModel)(env(), obj())), "");
  EXPECT_EQ(javaText(O(libGetCameraFirmwareVersion)(env(), obj())), "");
  EXPECT_EQ(javaText(O(libGetCameraUniqueID)(env(), obj())), "");
  EXPECT_EQ(O(libGetMaxWidth)(env(), obj()), 0);
  EXPECT_EQ(O(libGetMaxHeight)(env(), obj()), 0);
  EXPECT_EQ(O(libGetWidth)(env(), obj()), 0);
  // The two acquisition methods log their call even with nothing open, and give different answers:
  // stopping 1, starting 3. No SDK call is made by any method in this test.
  EXPECT_EQ(O(libStopAcquisition)(env(), obj()), 1);
  EXPECT_EQ(O(libStartAcquisition)(env(), obj()), 3);
  EXPECT_THAT(log(), ElementsAre("libStopAcquisition:", "libStartAcquisition:"));
  EXPECT_THAT(sdkJournal(), IsEmpty());
}

TEST_F(Oskerrin, ConstantMethodsAnswerAlikeAndTouchNothing) {
  open(kColour);
  // Two passes, so that an answer that depends on an earlier call would show up as a difference.
  // The colour camera is open, which proves that the answers do not come from it.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(javaText(O(libGetErrorDesc)(env(), obj())), "");
    EXPECT_EQ(O(libGetLostFrames)(env(), obj()), 0);
    EXPECT_FLOAT_EQ(O(libGetPixelSize)(env(), obj()), 0.0f);
    EXPECT_FLOAT_EQ(O(libGetElectronsPerADU)(env(), obj()), 0.0f);
    EXPECT_FALSE(O(libIsUSB3)(env(), obj()));
    EXPECT_FALSE(O(libIsUSB3Camera)(env(), obj()));
    O(libPulseGuide)(env(), obj(), 1, 500);
    O(libShowDialog)(env(), obj());
    // The one constant method here that writes a log line, and it does so on both calls, without
    // suppressing the repeat as the camera count does.
    EXPECT_EQ(O(libGetMaxBinning)(env(), obj()), 2);
  }
  EXPECT_THAT(log(), ElementsAre("libGetMaxBinning: 2", "libGetMaxBinning: 2"));
  EXPECT_THAT(sdkJournal(), IsEmpty());
}

// Closing.

TEST_F(Oskerrin, CloseCamDeinitialisesTheCameraAndReleasesListAndSystemButKeepsTheRecord) {
  open(kMono);
  O(libCloseCam)(env(), obj());
  EXPECT_THAT(log(), ElementsAre("libCloseCamera:"));
  // The order counts: the camera is deinitialised while the list and the system still exist, then
  // the list goes, and the system that both came from goes last.
  EXPECT_THAT(sdkJournal(),
              ElementsAre("Camera::DeInit cam=0", "CameraList::Clear", "System::ReleaseInstance"));
  EXPECT_EQ(spinControlIsInitialized(kMono), 0);
  EXPECT_EQ(spinControlSystemInstances(), 0);
  // The texts stay readable after the close because they come from the record. The temperature
  // needs a live camera, so it falls back to the 1 of a plug-in without one.
  EXPECT_EQ(javaText(O(libGetCameraModel)(env(), obj())), "Kestrel KX-U3-23S6M");
  EXPECT_FLOAT_EQ(O(libGetTemp)(env(), obj()), 1.0f);
}

TEST_F(Oskerrin, CloseCamWithoutAnOpenCameraOnlyReleasesTheSystem) {
  O(libNumberCams)(env(), obj());
  forget();
  // Called on its own, the inner close answers 2 when there is nothing to close, without a log
  // line or an SDK call. The host's close goes on past that answer and still gives back the list
  // and the system.
  EXPECT_EQ(PGRCloseCamera(env(), obj()), 2);
  O(libCloseCam)(env(), obj());
  EXPECT_THAT(log(), ElementsAre("libCloseCamera:"));
  EXPECT_THAT(sdkJournal(), ElementsAre("CameraList::Clear", "System::ReleaseInstance"));
}

TEST_F(Oskerrin, CloseThatTheSdkRefusesStillForgetsTheCamera) {
  open(kMono);
  spinControlFailCall("Camera::DeInit", "stuck", 5, 0, 1);
  EXPECT_EQ(PGRCloseCamera(env(), obj()), 16);
  EXPECT_THAT(log(), ElementsAre("Camera::DeInit: Caught exception 'stuck' @ line 5"));
  // The camera counts as closed even though the SDK kept it, so later methods will not use it. It
  // is not lost, however: the camera states below show it being deinitialised at the next open or
  // close.
  EXPECT_EQ(oskerrin.openedIndex, -1);
  EXPECT_EQ(oskerrin.openedCamera, nullptr);
}

// Properties.

struct PropertyCase {
  // The host's property number: 0 is gain, 1 exposure time, 2 gamma, 3 the red and 4 the blue
  // balance ratio, 5 black level. The numbers are shared with the write cases.
  int32_t id;
  int32_t value;  // as the host reads it on the colour camera after opening
  int32_t minimum;
  int32_t maximum;
};

class OskerrinPropertyRead : public OskerrinTest, public testing::WithParamInterface<PropertyCase> {};

TEST_P(OskerrinPropertyRead, ValueAndRangeAreScaledAndTruncated) {
  open(kColour);
  // The open leaves gamma switched off and it would read 0. Writing 80 switches it on, so that a
  // real value is there to be scaled.
  if (GetParam().id == 2) {
    ASSERT_EQ(O(libSetValue)(env(), obj(), 2, 80), 0);
  }
  EXPECT_EQ(O(libGetValue)(env(), obj(), GetParam().id), GetParam().value);
  EXPECT_EQ(O(libGetMin)(env(), obj(), GetParam().id), GetParam().minimum);
  EXPECT_EQ(O(libGetMax)(env(), obj(), GetParam().id), GetParam().maximum);
  EXPECT_THAT(log(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ids, OskerrinPropertyRead,
                         testing::Values(PropertyCase{0, 0, 0, 4799}, PropertyCase{1, 10000, 6, 30000000},
                                         PropertyCase{2, 80, 25, 400}, PropertyCase{3, 125, 25, 800},
                                         PropertyCase{4, 200, 25, 800}, PropertyCase{5, 0, 0, 312}));

struct WriteCase {
  int32_t id;
  // What the host sends, before it is divided by the factor of its property.
  int32_t value;
  const char* feature;
  // What the camera must hold afterwards, after the division and the clamping.
  double written;
  const char* selector;  // the balance ratio channel left selected, or null
};

class OskerrinPropertyWrite : public OskerrinTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(OskerrinPropertyWrite, HostValueIsDividedByItsFactorAndClampedIntoTheRange) {
  open(kColour);
  // A value outside the range is still a success: it is moved to the nearest limit without a log
  // line, so the host learns the real value only by reading it back.
  EXPECT_EQ(O(libSetValue)(env(), obj(), GetParam().id, GetParam().value), 0);
  EXPECT_DOUBLE_EQ(spinControlGetFloat(kColour, SPIN_MAP_CAMERA, GetParam().feature), GetParam().written);
  if (GetParam().selector != nullptr) {
    EXPECT_EQ(enumValue(kColour, SPIN_MAP_CAMERA, "BalanceRatioSelector"), GetParam().selector);
  }
  EXPECT_THAT(log(), IsEmpty());
}

// Traced through: a gain of 100000 becomes 1000.0 and is cut to 47.99, -5 becomes -0.05 and is
// lifted to 0, and an exposure of 1 is lifted to 6. The balance ratios share one node, so the
// channel has to be selected before the ratio is written.
INSTANTIATE_TEST_SUITE_P(Ids, OskerrinPropertyWrite,
                         testing::Values(WriteCase{0, 150, "Gain", 1.5, nullptr},
                                         WriteCase{0, 100000, "Gain", 47.99, nullptr},
                                         WriteCase{0, -5, "Gain", 0.0, nullptr},
                                         WriteCase{1, 2500, "ExposureTime", 2500.0, nullptr},
                                         WriteCase{1, 1, "ExposureTime", 6.0, nullptr},
                                         WriteCase{1, 2000000000, "ExposureTime", 30000000.0, nullptr},
                                         WriteCase{2, 150, "Gamma", 1.5, nullptr},
                                         WriteCase{3, 300, "BalanceRatioRaw", 3.0, "Red"},
                                         WriteCase{4, 50, "BalanceRatioRaw", 0.5, "Blue"},
                                         WriteCase{5, 25, "BlackLevel", 2.5, nullptr}));

// Hundredths that the host writes read back as written, though 0.29 x 100 falls just short of 29
// in binary floating point.
class OskerrinPropertyRoundTrip : public OskerrinTest,
                                  public testing::WithParamInterface<std::pair<int32_t, int32_t>> {};

TEST_P(OskerrinPropertyRoundTrip, ReadsBackTheValueWritten) {
  open(kColour);
  // A failed write ends the test here; comparing what is then read would only repeat the failure
  // in a misleading form.
  ASSERT_EQ(O(libSetValue)(env(), obj(), GetParam().first, GetParam().second), 0);
  EXPECT_EQ(O(libGetValue)(env(), obj(), GetParam().first), GetParam().second);
}

// The values are picked because their products land a hair short: 1.15 x 100 falls just below 115
// and 2.01 x 100 just below 201. Bare truncation would hand back 114 and 200, and a host that
// reads and rewrites a setting would see it creep downwards.
INSTANTIATE_TEST_SUITE_P(Ids, OskerrinPropertyRoundTrip,
                         testing::Values(std::pair{0, 29}, std::pair{0, 57}, std::pair{2, 29},
                                         std::pair{2, 115}, std::pair{3, 201}, std::pair{4, 57}));

TEST_F(Oskerrin, GainJustBelowOneAndAHalfReadsAs149) {
  open(kMono);
  // The counterpart of the round trips. 1.4999 x 100 is 149.99, which must stay 149: the allowance
  // made for binary rounding has to be tiny, and rounding to the nearest number would answer 150
  // here.
  spinControlSetFloat(kMono, SPIN_MAP_CAMERA, "Gain", 1.4999, 0.0, 47.99);
  EXPECT_EQ(O(libGetValue)(env(), obj(), 0), 149);
}

TEST_F(Oskerrin, ValuesBeyondTheIntRangeReachTheHostAsItsLimits) {
  open(kMono);
  // The last three arguments are the value, the minimum and the maximum. The exposure time is used
  // because it is passed unscaled: 5e9 and the limits of 1e12 either way lie outside 32 bits.
  // Converting such a double directly is undefined in C++, so the limit has to be applied before
  // the conversion.
  spinControlSetFloat(kMono, SPIN_MAP_CAMERA, "ExposureTime", 5e9, -1e12, 1e12);
  EXPECT_EQ(O(libGetValue)(env(), obj(), 1), 2147483647);
  // The smallest int is written as a subtraction because 2147483648 is not an int literal, and
  // negating it would not give an int.
  EXPECT_EQ(O(libGetMin)(env(), obj(), 1), -2147483647 - 1);
  EXPECT_EQ(O(libGetMax)(env(), obj(), 1), 2147483647);
}

TEST_F(Oskerrin, GammaValueZeroSwitchesGammaOffAndAnswersFailure) {
  open(kMono);
  // Writing a value also turns the gamma switch on, which the open had turned off.
  ASSERT_EQ(O(libSetValue)(env(), obj(), 2, 120), 0);
  EXPECT_EQ(spinControlGetBoolean(kMono, SPIN_MAP_CAMERA, "GammaEnabled"), 1);
  EXPECT_EQ(O(libGetValue)(env(), obj(), 2), 120);
  // Zero asks for gamma off. The switch does go off, as the lines below confirm, yet the answer is
  // 3 with the line of a refused write, and hosts have to expect that.
  EXPECT_EQ(O(libSetValue)(env(), obj(), 2, 0), 3);
  EXPECT_THAT(log(), ElementsAre("libSetValue: cannot set property 2"));
  EXPECT_EQ(spinControlGetBoolean(kMono, SPIN_MAP_CAMERA, "GammaEnabled"), 0);
  EXPECT_EQ(O(libGetValue)(env(), obj(), 2), 0);
  EXPECT_EQ(O(libGetMax)(env(), obj(), 2), 400);
  // Reading the value and the maximum while gamma is off adds no further line.
  EXPECT_EQ(log().size(), 1u);
}

struct UnknownIdCase {
  // The cases take in the number right after the known ones, a negative one and the smallest int,
  // which must not be used to index or scale anything.
  int32_t id;
  // Property 6 is reported as available although the value methods treat it as unknown, so the two
  // answers are pinned separately.
  bool available;
};

class OskerrinUnknownProperty : public OskerrinTest, public testing::WithParamInterface<UnknownIdCase> {};

TEST_P(OskerrinUnknownProperty, AnswersZeroOrFailureWithTheMethodsLinesAndNoCameraCall) {
  open(kColour);
  const int32_t id = GetParam().id;
  const std::string n = std::to_string(id);
  EXPECT_EQ(O(libIsAvailable)(env(), obj(), id), GetParam().available ? JNI_TRUE : JNI_FALSE);
  EXPECT_EQ(O(libGetValue)(env(), obj(), id), 0);
  EXPECT_EQ(O(libGetMin)(env(), obj(), id), 0);
  EXPECT_EQ(O(libGetMax)(env(), obj(), id), 0);
  EXPECT_EQ(O(libSetValue)(env(), obj(), id, 10), 3);
  // The four lines differ in wording and in punctuation, libGetMin having no colon. The exact
  // texts are what a reader of the log searches for, so they are compared whole.
  EXPECT_THAT(log(),
              ElementsAre("libGetValue: No value for property: " + n, "libGetMin unknown property " + n,
                          "libGetMax: unknown property " + n, "libSetValue: unknown property type " + n));
  EXPECT_THAT(sdkJournal(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ids, OskerrinUnknownProperty,
                         testing::Values(UnknownIdCase{6, true}, UnknownIdCase{7, false},
                                         UnknownIdCase{-1, false}, UnknownIdCase{-2147483647 - 1, false}));

TEST_F(Oskerrin, KnownPropertiesAreAvailableWithoutAskingTheCamera) {
  // No camera has been opened at this point: the answer depends on the number alone, and says
  // nothing of whether the camera has the feature.
  for (int32_t id = 0; id <= 5; ++id) EXPECT_TRUE(O(libIsAvailable)(env(), obj(), id)) << id;
  EXPECT_THAT(sdkJournal(), IsEmpty());
}

TEST_F(Oskerrin, PropertiesOfNoOpenCameraAnswerZeroOrFailureWithTheirLines) {
  // Reading a value without a camera gives the same line as reading an unknown number. The range
  // methods tell the two apart: they name the property they could not read.
  EXPECT_EQ(O(libGetValue)(env(), obj(), 0), 0);
  EXPECT_EQ(O(libGetMin)(env(), obj(), 1), 0);
  EXPECT_EQ(O(libGetMax)(env(), obj(), 3), 0);
  EXPECT_EQ(O(libSetValue)(env(), obj(), 5, 10), 3);
  // The maximum of a balance ratio reports under the prefix "libGetWB" instead of its own method's
  // name, so a search for "libGetMax" would not find this line.
  EXPECT_THAT(
      log(),
      ElementsAre("libGetValue: No value for property: 0", "libGetMin: cannot read property PGR_EXPOSURE",
                  "libGetWB: cannot read property PGR_WB_R", "libSetValue: cannot set property 5"));
  EXPECT_THAT(sdkJournal(), IsEmpty());
}

TEST_F(Oskerrin, MissingFeatureIsLoggedByTheReaderAndThenByTheMethod) {
  open(kMono);
  // The node is removed after the open, so the lines below come from the two host calls and not
  // from the start-up settings.
  spinControlRemoveNode(kMono, SPIN_MAP_CAMERA, "BlackLevel");
  EXPECT_EQ(O(libGetMin)(env(), obj(), 5), 0);
  EXPECT_EQ(O(libSetValue)(env(), obj(), 5, 10), 3);
  // Two lines for one failure: the inner function names the SDK feature, then the host method
  // names the property. Someone reading the log needs both to go from what the host asked for to
  // the missing node.
  EXPECT_THAT(log(),
              ElementsAre("Cannot read BlackLevel", "libGetBlackLevel: cannot read property PGR_BLACKLEVEL",
                          "Cannot write to BlackLevel", "libSetValue: cannot set property 5"));
}

TEST_F(Oskerrin, ReadOnlyGainCanBeReadButNotWritten) {
  open(kMono);
  spinControlSetAccess(kMono, SPIN_MAP_CAMERA, "Gain", nullptr, SPIN_ACCESS_RO);
  EXPECT_EQ(O(libGetMax)(env(), obj(), 0), 4799);
  // The access is checked before the write, so the line says that the node cannot be written, and
  // no exception line appears.
  EXPECT_EQ(O(libSetValue)(env(), obj(), 0, 100), 3);
  EXPECT_THAT(log(), ElementsAre("Cannot write Gain", "libSetValue: cannot set property 0"));
}

TEST_F(Oskerrin, BalanceRatioWithoutItsSelectorLogsOnlyTheSelectorsLineAndNeverTouchesTheRatio) {
  open(kMono);  // a mono camera has neither
  // -1 is outside what the camera could report for a ratio, so it shows whether an output was
  // touched.
  double value = -1, minimum = -1, maximum = -1;
  EXPECT_EQ(PGRGetBalanceRatio(env(), obj(), oskerrin.camera, PGR_WB_B, &value, &minimum, &maximum), 16);
  EXPECT_EQ(PGRSetBalanceRatio(env(), obj(), oskerrin.camera, PGR_WB_R, 2.0), 16);
  EXPECT_THAT(log(), ElementsAre("Cannot write BalanceRatioSelector", "Cannot write BalanceRatioSelector"));
  // Without the selector, the ratio would belong to whichever channel happened to be selected.
  // Stopping before the node is even looked up keeps a red value from being reported or written as
  // a blue one.
  EXPECT_THAT(sdkCalls("INodeMap::GetNode BalanceRatioRaw"), IsEmpty());
  EXPECT_EQ(value, -1);
  EXPECT_EQ(minimum, -1);
  EXPECT_EQ(maximum, -1);
}

TEST_F(Oskerrin, EveryChannelCodeButRedSelectsBlue) {
  open(kColour);
  for (int32_t channel : {5, 0, 99}) {
    EXPECT_EQ(PGRSelectBalanceRatio(env(), obj(), oskerrin.camera, channel), 0);
    EXPECT_EQ(enumValue(kColour, SPIN_MAP_CAMERA, "BalanceRatioSelector"), "Blue");
    // Red is selected again at the end of the round, so that the next code has to switch to blue
    // itself and cannot pass on a selection left over from the round before.
    EXPECT_EQ(PGRSelectBalanceRatio(env(), obj(), oskerrin.camera, PGR_WB_R), 0);
  }
}

TEST_F(Oskerrin, ReaderThatCatchesAnExceptionLogsItAndLeavesTheOutputsAlone) {
  open(kMono);
  // The minimum is one of three reads. Whichever of the others has succeeded by then, its result
  // must not show in the outputs: they are filled together or not at all.
  spinControlFailCall("IFloat::GetMin Gain", "read error", 77, 0, -1);
  double value = -1, minimum = -1, maximum = -1;
  EXPECT_EQ(PGRGetGain(env(), obj(), oskerrin.camera, &value, &minimum, &maximum), 16);
  EXPECT_THAT(log(), ElementsAre("IFloat::GetMin: Caught exception 'read error' @ line 77"));
  EXPECT_EQ(value, -1);
  EXPECT_EQ(minimum, -1);
  EXPECT_EQ(maximum, -1);
}

TEST_F(Oskerrin, WriterPrefersTheMinimumWhenTheCameraReportsItAboveTheMaximum) {
  open(kMono);
  spinControlSetFloat(kMono, SPIN_MAP_CAMERA, "Gain", 0.0, 5.0, 3.0);
  EXPECT_EQ(PGRSetGain(env(), obj(), oskerrin.camera, 4.0), 16);  // the camera refuses 5 outside 5..3
  // The first write is looked at, since it shows the value the clamping chose. With a minimum of 5
  // above a maximum of 3 there is no right answer for 4, and std::clamp would be undefined for
  // such limits, so the winner is fixed here.
  EXPECT_EQ(sdkCalls("IFloat::SetValue Gain").front(), "IFloat::SetValue Gain=5");
}

TEST_F(Oskerrin, TemperatureIsReadFromTheCameraOr16WhenItCannotBe) {
  open(kMono);
  EXPECT_FLOAT_EQ(O(libGetTemp)(env(), obj()), 41.5f);
  // The sensor is made unreadable while the camera stays open. This answers 16, not the 1 that is
  // given when no camera is open.
  spinControlSetAccess(kMono, SPIN_MAP_CAMERA, "DeviceTemperature", nullptr, SPIN_ACCESS_NA);
  EXPECT_FLOAT_EQ(O(libGetTemp)(env(), obj()), 16.0f);
  // The node gets its own access back, so the next read passes the access check and meets the
  // exception instead. Both ways of failing give the same 16 but leave different lines.
  spinControlSetAccess(kMono, SPIN_MAP_CAMERA, "DeviceTemperature", nullptr, SPIN_ACCESS_OWN);
  spinControlFailCall("IFloat::GetValue DeviceTemperature", "sensor", 3, 0, 1);
  EXPECT_FLOAT_EQ(O(libGetTemp)(env(), obj()), 16.0f);
  EXPECT_THAT(log(), ElementsAre("Cannot read DeviceTemperature",
                                 "IFloat::GetValue: Caught exception 'sensor' @ line 3"));
}

TEST_F(Oskerrin, GammaSwitchesFallBackToTheSecondNameButNameTheFirstInTheirLines) {
  open(kColour);
  EXPECT_EQ(EnableGamma(env(), obj(), oskerrin.camera), 0);
  // The missing first name is not worth a log line as long as the second one works. Only when
  // neither can be written does the function answer 16 and log.
  EXPECT_EQ(spinControlGetBoolean(kColour, SPIN_MAP_CAMERA, "GammaEnable"), 1);
  spinControlRemoveNode(kColour, SPIN_MAP_CAMERA, "GammaEnable");
  EXPECT_EQ(EnableGamma(env(), obj(), oskerrin.camera), 16);
  EXPECT_EQ(DisableGamma(env(), obj(), oskerrin.camera), 16);
  EXPECT_THAT(log(), ElementsAre("EnableGamma: Cannot write GammaEnabled",
                                 "DisableGamma: Cannot write GammaEnabled"));
}

TEST_F(Oskerrin, SwitchesOfAClosedCameraAnswerOneSilently) {
  open(kMono);
  O(libCloseCam)(env(), obj());
  forget();
  // The record still describes the mono camera after the close. What makes the calls below fail is
  // that it no longer matches an open camera, not that it is empty.
  const cameraRecord& cam = oskerrin.camera;
  EXPECT_EQ(PGRDisableAutoGain(env(), obj(), cam), 1);
  EXPECT_EQ(PGRDisableAutoWB(env(), obj(), cam), 1);
  EXPECT_EQ(PGRDisableAutoExposure(env(), obj(), cam), 1);
  EXPECT_EQ(PGRDisableFramerateControl(env(), obj(), cam), 1);
  EXPECT_EQ(PGROnBoardColorControl(env(), obj(), cam), 1);
  EXPECT_EQ(EnableGamma(env(), obj(), cam), 1);
  EXPECT_EQ(PGRDisableTrigger(env(), obj()), 1);
  EXPECT_EQ(PGRSetContinuousAcquisition(env(), obj()), 1);
  // The last two functions check the same mismatch but answer 2 and log it, each in its own words,
  // whereas the eight before them answer 1 without a line. Callers that compare the codes depend
  // on the difference.
  EXPECT_EQ(PGRSetAdcBitDepth12(env(), obj(), cam), 2);
  EXPECT_EQ(PGRSetMode7(env(), obj(), cam), 2);
  EXPECT_THAT(log(), ElementsAre("CameraID mismatch", "env,obj,CameraID mismatch"));
  EXPECT_THAT(sdkJournal(), IsEmpty());
}

// Link check.

struct LinkCase {
  int64_t linkSpeed;
  int64_t limit;
  // When false, the limit is made read-only after it has been set, so it can be read but not
  // raised.
  bool limitWritable;
  std::vector<std::string> lines;
  // The limit the record should hold afterwards: the raised one if the write went through,
  // otherwise the one that was read.
  int32_t storedLimit;
};

class OskerrinLinkCheck : public OskerrinTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(OskerrinLinkCheck, RaisesALimitBelowEightyPercentOfTheLinkSpeed) {
  open(kMono);
  // The new values differ from those the open has stored in the record, and that difference is
  // what makes the check log them.
  spinControlSetInteger(kMono, SPIN_MAP_DEVICE, "DeviceLinkSpeed", GetParam().linkSpeed, 0, 1000000000);
  spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "DeviceLinkThroughputLimit", GetParam().limit, 0, 1000000000);
  if (!GetParam().limitWritable) {
    spinControlSetAccess(kMono, SPIN_MAP_CAMERA, "DeviceLinkThroughputLimit", nullptr, SPIN_ACCESS_RO);
  }
  // The check works on a copy of the record, which it updates. The copy starts with the values of
  // the open and leaves the shared record as it was.
  cameraRecord cam = oskerrin.camera;
  PGRCheckLinkSpeed(env(), obj(), cam);
  EXPECT_EQ(log(), GetParam().lines);
  EXPECT_EQ(cam.throughputLimit, GetParam().storedLimit);
  // The camera reports 64 bits and the record holds 32. The cases stay small enough for the cast
  // to change nothing.
  EXPECT_EQ(cam.linkSpeed, static_cast<int32_t>(GetParam().linkSpeed));
}

// 80% of 500 is 400: a limit of 400 stays and 399 is raised, to the full speed and not to the
// threshold. For a speed of 3 the threshold is 2.4, cut to 2, so a limit of 2 stays although it is
// below 2.4, and 1 is raised to 3.
INSTANTIATE_TEST_SUITE_P(
    Limits, OskerrinLinkCheck,
    testing::Values(
        LinkCase{500, 400, true, {"Device Link Speed is '500'", "Throughput Link Speed Limit is '400'"}, 400},
        LinkCase{500,
                 399,
                 true,
                 {"Device Link Speed is '500'", "Throughput Link Speed Limit is '399'",
                  "Try to set ThroughputLimit to 500"},
                 500},
        LinkCase{500,
                 399,
                 false,
                 {"Device Link Speed is '500'", "Throughput Link Speed Limit is '399'",
                  "Cannot change DeviceLinkThroughputLimit to 500"},
                 399},
        LinkCase{3, 2, true, {"Device Link Speed is '3'", "Throughput Link Speed Limit is '2'"}, 2},
        LinkCase{3,
                 1,
                 true,
                 {"Device Link Speed is '3'", "Throughput Link Speed Limit is '1'",
                  "Try to set ThroughputLimit to 3"},
                 3}));

TEST_F(Oskerrin, SecondLinkCheckWithUnchangedValuesLogsNothing) {
  open(kMono);
  // The open has already run this check and left the speed, the link speed and the raised limit in
  // the record. Finding them unchanged, the second check stays quiet, so it can be repeated
  // without filling the log.
  PGRCheckLinkSpeed(env(), obj(), oskerrin.camera);
  EXPECT_THAT(log(), IsEmpty());
}

TEST_F(Oskerrin, UnreadableLinkSpeedKeepsTheRecordsSoAZeroThresholdWritesNoLimit) {
  // The link speed in the record stays at its initial 0, since there is nothing to read. 80% of 0
  // is 0 and no limit lies below that, so the 380000000 is left alone instead of being overwritten
  // with 0.
  spinControlSetAccess(kMono, SPIN_MAP_DEVICE, "DeviceLinkSpeed", nullptr, SPIN_ACCESS_NA);
  O(libNumberCams)(env(), obj());
  ASSERT_EQ(O(libInitCam)(env(), obj(), kMono), 0);
  const std::vector<std::string> lines = log();
  // The positions are one higher than in the log of a plain open, because the camera count line
  // was not forgotten here and stands at 0.
  EXPECT_EQ(lines[5], "USB Device Current speed is now 'SuperSpeed'");
  EXPECT_EQ(lines[6], "DeviceLinkSpeed node not available");
  EXPECT_EQ(lines[7], "Throughput Link Speed Limit is '380000000'");
  // The start-up mode follows directly on the limit, which shows that no attempt to raise it was
  // logged in between.
  EXPECT_EQ(lines[8], "libInitCam: Startup mode is 0");
  EXPECT_EQ(spinControlGetInteger(kMono, SPIN_MAP_CAMERA, "DeviceLinkThroughputLimit"), 380000000);
}

TEST_F(Oskerrin, LinkSpeedIsAlsoLookedForInTheCameraNodeMap) {
  open(kMono);
  // With the node gone from the device map, the one of the same name in the camera map is used.
  // 80% of 600000000 is 480000000, and the limit of 400000000 lies below it, so it is raised.
  spinControlRemoveNode(kMono, SPIN_MAP_DEVICE, "DeviceLinkSpeed");
  spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "DeviceLinkSpeed", 600000000, 0, 600000000);
  spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "DeviceLinkThroughputLimit", 400000000, 0, 600000000);
  PGRCheckLinkSpeed(env(), obj(), oskerrin.camera);
  EXPECT_THAT(log(),
              ElementsAre("Device Link Speed is '600000000'", "Throughput Link Speed Limit is '400000000'",
                          "Try to set ThroughputLimit to 600000000"));
}

TEST_F(Oskerrin, CurrentSpeedOfSixteenCharactersIsCutToFifteenAndLoggedAgainNextTime) {
  open(kMono);
  // The text has 17 characters and the record keeps 15 of them. The log gets the full text, so
  // only the stored copy is shortened.
  spinControlSetEnumeration(kMono, SPIN_MAP_DEVICE, "DeviceCurrentSpeed", "SuperSpeedPlus20G",
                            "SuperSpeedPlus20G");
  cameraRecord cam = oskerrin.camera;
  PGRCheckLinkSpeed(env(), obj(), cam);
  EXPECT_STREQ(cam.currentSpeed, "SuperSpeedPlus2");
  // The second call gets the same copy of the record. The full text is compared with the shortened
  // one and never equals it, so the line is repeated at each check for as long as the camera
  // reports a speed this long.
  PGRCheckLinkSpeed(env(), obj(), cam);
  EXPECT_THAT(log(), ElementsAre("USB Device Current speed is now 'SuperSpeedPlus20G'",
                                 "USB Device Current speed is now 'SuperSpeedPlus20G'"));
}

TEST_F(Oskerrin, ExceptionInTheLimitWriteEndsTheCheckWithTheReadLimitKept) {
  open(kMono);
  // 1000 is far below the 400000000 that the link speed calls for, so the check is sure to attempt
  // the write that raises. The link speed itself is unchanged since the open and leaves no line.
  spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "DeviceLinkThroughputLimit", 1000, 0, 1000000000);
  spinControlFailCall("IInteger::SetValue DeviceLinkThroughputLimit", "refused", 12, 0, 1);
  cameraRecord cam = oskerrin.camera;
  PGRCheckLinkSpeed(env(), obj(), cam);
  EXPECT_THAT(log(),
              ElementsAre("Throughput Link Speed Limit is '1000'", "Try to set ThroughputLimit to 500000000",
                          "IInteger::SetValue: Caught non-fatel exception 'refused' @ line 12"));
  // The record holds what was read before the write. Had it taken the new value ahead of the
  // write, it would claim a limit that the camera does not have.
  EXPECT_EQ(cam.throughputLimit, 1000);
}

// The camera state as the host meets it after a refused region, a failed change, a second camera
// or an open that failed: each answer comes from the camera as it is now.

class OskerrinCameraState;

struct CameraStateCase {
  // Also becomes the name of the test, so it has to be unique and made of letters and digits, as
  // googletest demands of parameter names.
  const char* situation;
  // A plain function pointer accepts only lambdas without a capture, so a case gets at the fixture
  // through the argument and carries its numbers in its own text.
  void (*arrange)(OskerrinCameraState&);  // brings the plug-in there; its log and journal are forgotten
  double (*act)(OskerrinCameraState&);    // the host's calls; the answer of the last
  // The host methods return ints, floats and truth values, which a double can all hold. The
  // comparison is exact, so a fraction must have an exact binary form, as 41.5 has.
  double answer;
  std::vector<std::string> lines;  // log lines of the act, in this order (others may come between)
  std::vector<std::string> calls;  // SDK calls of the act, in this order (others may come between)
  std::vector<std::string> never;  // prefixes of SDK calls the act must not make
};

// A failing case names itself by its situation.
void PrintTo(const CameraStateCase& c, std::ostream* os) {
  *os << c.situation;
}

// The using declarations lift the fixture's members to public, because the lambdas of the cases
// are not members of the class and could not call them otherwise.
class OskerrinCameraState : public OskerrinTest, public testing::WithParamInterface<CameraStateCase> {
 public:
  using OskerrinTest::env;
  using OskerrinTest::javaText;
  using OskerrinTest::jvm;
  using OskerrinTest::obj;
  using OskerrinTest::open;

  // The mono camera open, then unplugged: another camera takes list index 0 and its
  // initialisation fails, so the held handle is of a camera that was never initialised.
  void openThenFailAnotherAtTheSameIndex() {
    open(kMono);
    spinControlClearCameras();
    spinControlAddCamera("Kestrel KX-U3-04S2M", 640, 480, "None");
    // The enumeration swaps the list while the plug-in still holds the first camera as open under
    // index 0, so comparing the index alone would take the new camera for the old one.
    O(libNumberCams)(env(), obj());
    spinControlFailCall("Camera::Init", "device busy", 900, 0, 1);
    // A failed ASSERT leaves only this helper, not the test; the test body checks for that after
    // the arrangement.
    ASSERT_EQ(O(libInitCam)(env(), obj(), 0), 3);
  }

  // The mono camera open at 64 x 32, 8 bits, and acquiring.
  void startSmall() {
    open(kMono);
    // 64 x 32 at one byte per pixel makes a frame of 2048 bytes, which is what the acquiring cases
    // pass as the array size.
    ASSERT_EQ(O(libSetClip)(env(), obj(), 0, 0, 64, 32, JNI_FALSE), 0);
    ASSERT_EQ(O(libStartAcquisition)(env(), obj()), 0);
  }

  // A frame into an array of `bytes` bytes of 7; a refused frame must leave every byte so.
  jint acquire(jsize bytes) {
    jbyteArray frame = jvm.newByteArray(bytes, 7);
    const jint result = O(libAcquireSingleFrame)(env(), obj(), 0, frame, 0, JNI_FALSE);
    // The whole array is compared, so a copy that began before the frame was refused would show
    // even if it wrote a single byte.
    if (result != 0) {
      EXPECT_EQ(jvm.bytes(frame), std::vector<jbyte>(static_cast<size_t>(bytes), 7));
    }
    return result;
  }

  // A camera whose binning nodes are read-only at horizontal x vertical.
  static void fixBinning(int32_t camera, int64_t horizontal, int64_t vertical) {
    spinControlSetInteger(camera, SPIN_MAP_CAMERA, "BinningHorizontal", horizontal, 1, 4);
    spinControlSetInteger(camera, SPIN_MAP_CAMERA, "BinningVertical", vertical, 1, 4);
    // With both nodes read-only the open cannot bring the camera to 1 x 1, so the binning given
    // here is what the plug-in has to work with.
    spinControlSetAccess(camera, SPIN_MAP_CAMERA, "BinningHorizontal", nullptr, SPIN_ACCESS_RO);
    spinControlSetAccess(camera, SPIN_MAP_CAMERA, "BinningVertical", nullptr, SPIN_ACCESS_RO);
  }
};

// Whether `wanted` stands in `seen` in this order, with anything between.
testing::AssertionResult inOrder(const std::vector<std::string>& seen,
                                 const std::vector<std::string>& wanted) {
  size_t next = 0;
  for (const std::string& entry : seen) {
    // An entry seen settles at most one entry wanted, so a line listed twice has to occur twice.
    // That is how a case asks for two frames with the same wait.
    if (next < wanted.size() && entry == wanted[next]) ++next;
  }
  // An empty list of wanted entries succeeds at once, even against an empty log; cases use it when
  // the answer alone matters. Past this line there is at least one entry missing, so wanted[next]
  // exists.
  if (next == wanted.size()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "missing \"" << wanted[next] << "\" in order, among "
                                     << testing::PrintToString(seen);
}

TEST_P(OskerrinCameraState, AnswersFromTheCameraAsItIsNow) {
  const CameraStateCase& c = GetParam();
  c.arrange(*this);
  // An ASSERT inside the arrangement returns from the lambda alone. Without this check the act
  // would run on a plug-in that never reached the situation, and its failures would hide the real
  // one.
  if (HasFatalFailure()) return;
  // Drops what the arrangement logged and called, so that the expectations below are about the act
  // alone.
  forget();
  EXPECT_EQ(c.act(*this), c.answer);
  EXPECT_TRUE(inOrder(log(), c.lines));
  const std::vector<std::string> journal = sdkJournal();
  EXPECT_TRUE(inOrder(journal, c.calls));
  // The entries are matched by prefix, unlike the whole entries above: "IInteger::SetValue" rules
  // out a write to any integer node with any value, and "Camera::" any call on a camera.
  for (const std::string& prefix : c.never) EXPECT_THAT(plugintest::withPrefix(journal, prefix), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Situations, OskerrinCameraState,
    testing::Values(
        CameraStateCase{"RefusedRegionIsAFailure",
                        [](OskerrinCameraState& t) {
                          t.open(kMono);
                          // The call is named without its value, so the next write of Width raises
                          // whatever the number is, and the one after it would pass again.
                          spinControlFailCall("IInteger::SetValue Width", "refused", 7, 0, 1);
                        },
                        [](OskerrinCameraState& t) -> double {
                          // The inner code 16 goes to the log only; the host sees 3, its general
                          // answer for a failure.
                          return O(libSetClip)(t.env(), t.obj(), 0, 0, 640, 480, JNI_FALSE);
                        },
                        3,
                        {"IInteger::SetValue: Caught exception 'refused' @ line 7", "could not set clip 16"},
                        {"IInteger::SetValue Width=640"},
                        {}},
        CameraStateCase{"BinningDuringAcquisitionIsRefusedAndTheMaximaStayTheCameras",
                        [](OskerrinCameraState& t) { t.startSmall(); },
                        [](OskerrinCameraState& t) -> double {
                          // Binning changes the size of the frames, so it is refused while the
                          // camera streams, before any node is written. The maxima must then stay
                          // 1920 x 1200 and not be halved.
                          EXPECT_EQ(O(libSetBinning)(t.env(), t.obj(), 2), 3);
                          EXPECT_EQ(O(libGetMaxHeight)(t.env(), t.obj()), 1200);
                          // A frame of the old size still arrives, so the mode in force was not
                          // disturbed. The wait of 520 ms is twice the exposure of 10 ms plus 500.
                          EXPECT_EQ(t.acquire(64 * 32), 0);
                          return O(libGetMaxWidth)(t.env(), t.obj());
                        },
                        1920,
                        {"Error setting binning: 1", "Max height = 1200", "Max width = 1920"},
                        {"Camera::GetNextImage cam=0 timeout=520 stream=0"},
                        {"IInteger::SetValue"}},
        CameraStateCase{"BinningWithOneWritableNodeWritesNothingAndFails",
                        [](OskerrinCameraState& t) {
                          t.open(kMono);
                          // Both axes are checked before either is written. Writing the horizontal
                          // one first and then finding the vertical one locked would leave the
                          // camera at 2 x 1.
                          spinControlSetAccess(kMono, SPIN_MAP_CAMERA, "BinningVertical", nullptr,
                                               SPIN_ACCESS_RO);
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(O(libSetBinning)(t.env(), t.obj(), 2), 3);
                          return O(libGetMaxWidth)(t.env(), t.obj());
                        },
                        1920,
                        {"Error setting binning: 1", "Max width = 1920"},
                        {},
                        {"IInteger::SetValue"}},
        CameraStateCase{
            "BinningRefusedOnTheSecondAxisPutsTheFirstAxisAndTheRegionBack",
            [](OskerrinCameraState& t) {
              t.open(kMono);
              // Here both nodes look writable and the second write fails all the same, so the
              // checks beforehand cannot help and the horizontal 2 that has already been written
              // must be taken back.
              spinControlFailCall("IInteger::SetValue BinningVertical", "refused", 31, 0, 1);
            },
            [](OskerrinCameraState& t) -> double {
              EXPECT_EQ(O(libSetBinning)(t.env(), t.obj(), 2), 3);
              // Read from the camera, while the sizes below come through the host methods: camera
              // and record have to agree again on the full region. Width is written as well as the
              // binning, since a change of binning changes the region.
              EXPECT_EQ(spinControlGetInteger(kMono, SPIN_MAP_CAMERA, "BinningHorizontal"), 1);
              EXPECT_EQ(O(libGetHeight)(t.env(), t.obj()), 1200);
              return O(libGetWidth)(t.env(), t.obj());
            },
            1920,
            {"IInteger::SetValue: Caught exception 'refused' @ line 31", "Error setting binning: 1"},
            {"IInteger::SetValue BinningHorizontal=2", "IInteger::SetValue BinningVertical=2",
             "IInteger::SetValue BinningHorizontal=1", "IInteger::SetValue Width=1920"},
            {}},
        CameraStateCase{"CameraThatStaysBinnedOpensWithItsBinnedMaxima",
                        [](OskerrinCameraState& t) {
                          OskerrinCameraState::fixBinning(kMono, 2, 2);
                          // The maxima and the region are set to half of 1920 x 1200, as a camera
                          // fixed at 2 x 2 reports them. The open multiplies them back to the
                          // sensor size for the log, while the host gets the 960 x 600 it can
                          // really ask for.
                          spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "WidthMax", 960, 960, 960);
                          spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "HeightMax", 600, 600, 600);
                          spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "Width", 960, 16, 960);
                          spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "Height", 600, 8, 600);
                          O(libNumberCams)(t.env(), t.obj());
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), kMono), 0);
                          EXPECT_EQ(O(libGetMaxHeight)(t.env(), t.obj()), 600);
                          return O(libGetMaxWidth)(t.env(), t.obj());
                        },
                        960,
                        {"Sensor max Width and Height: 1920 x 1200", "Max height = 600", "Max width = 960"},
                        {},
                        {"IInteger::SetValue Binning"}},
        CameraStateCase{"CameraWithUnequalBinningHasNoSensorSizeOfTheEarlierCamera",
                        [](OskerrinCameraState& t) {
                          t.open(kColour);
                          O(libCloseCam)(t.env(), t.obj());
                          // The mono camera is changed only after the colour one has been opened
                          // and closed, so the sensor size of 2448 x 2048 is what a careless open
                          // would still find in the record.
                          OskerrinCameraState::fixBinning(kMono, 2, 1);
                          O(libNumberCams)(t.env(), t.obj());
                        },
                        [](OskerrinCameraState& t) -> double {
                          // Unequal factors are unsupported, yet the open succeeds. The sensor
                          // size is then given as 0 x 0, an honest "not known", instead of the
                          // size of the camera before.
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), kMono), 0);
                          return O(libGetMaxWidth)(t.env(), t.obj());
                        },
                        0,
                        {"libInitCam: Unsupported binning mode: 3", "Sensor max Width and Height: 0 x 0"},
                        {},
                        {}},
        CameraStateCase{"CameraWithoutAnExposureWaitsAsAtLoadNotAsTheEarlierCamera",
                        [](OskerrinCameraState& t) {
                          t.open(kColour);
                          // 1000 microseconds would give a wait of 2 x 1 + 500 = 502 ms if it were
                          // carried over. The mono camera has no exposure node, so it must wait
                          // 700 = 2 x 100 + 500, the value that stands before any camera is
                          // opened.
                          ASSERT_EQ(O(libSetValue)(t.env(), t.obj(), 1, 1000), 0);
                          O(libCloseCam)(t.env(), t.obj());
                          spinControlRemoveNode(kMono, SPIN_MAP_CAMERA, "ExposureTime");
                          t.startSmall();
                        },
                        [](OskerrinCameraState& t) -> double { return t.acquire(64 * 32); },
                        0,
                        {},
                        {"Camera::GetNextImage cam=0 timeout=700 stream=0"},
                        {}},
        CameraStateCase{"CameraOpenedAfterAnotherWaitsForFramesWithItsOwnExposure",
                        [](OskerrinCameraState& t) {
                          t.open(kColour);
                          ASSERT_EQ(O(libSetValue)(t.env(), t.obj(), 1, 1000), 0);
                          O(libCloseCam)(t.env(), t.obj());
                          // 1.5 seconds is much longer than the 1 ms left by the colour camera.
                          // With that camera's wait of 502 ms, the frames of this one would time
                          // out; its own exposure gives 2 x 1500 + 500 = 3500.
                          spinControlSetFloat(kMono, SPIN_MAP_CAMERA, "ExposureTime", 1500000.0, 6.0,
                                              30000000.0);
                          t.startSmall();
                        },
                        [](OskerrinCameraState& t) -> double { return t.acquire(64 * 32); },
                        0,
                        {},
                        {"Camera::GetNextImage cam=0 timeout=3500 stream=0"},
                        {}},
        CameraStateCase{"OpenWhoseExposureReadIsRefusedWaitsForFramesWithTheCamerasExposure",
                        [](OskerrinCameraState& t) {
                          spinControlSetFloat(kMono, SPIN_MAP_CAMERA, "ExposureTime", 1500000.0, 6.0,
                                              30000000.0);
                          // The read raises once, during the open, which succeeds without knowing
                          // the exposure. The first frame then has to read it again before it can
                          // choose its wait.
                          spinControlFailCall("IFloat::GetValue ExposureTime", "busy", 83, 0, 1);
                          t.startSmall();
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(t.acquire(64 * 32), 0);
                          // A second frame, to show that the value read for the first one is kept:
                          // both wait 3500 ms. The maximum is never asked for, so the wait is not
                          // simply the longest one possible.
                          return t.acquire(64 * 32);
                        },
                        0,
                        {},
                        {"IFloat::GetValue ExposureTime", "Camera::GetNextImage cam=0 timeout=3500 stream=0",
                         "Camera::GetNextImage cam=0 timeout=3500 stream=0"},
                        {"IFloat::GetMax"}},
        CameraStateCase{
            "RefusedRegionLeavesTheRegionInForce",
            [](OskerrinCameraState& t) {
              t.open(kMono);
              // A region smaller than the full sensor, so that a return to the right region can be
              // told from a return to the whole one.
              ASSERT_EQ(O(libSetClip)(t.env(), t.obj(), 0, 0, 320, 240, JNI_FALSE), 0);
            },
            [](OskerrinCameraState& t) -> double {
              // Offset 2 is off the camera's step of 4 for OffsetX.
              EXPECT_EQ(O(libSetClip)(t.env(), t.obj(), 2, 2, 320, 240, JNI_FALSE), 3);
              // The region is shrunk to 16 x 8 before the offsets are moved, because a camera's
              // largest offset depends on the size in force. The offset is then refused, and 320 x
              // 240 has to be written back, or the camera would stay at 16 x 8.
              EXPECT_EQ(O(libGetHeight)(t.env(), t.obj()), 240);
              EXPECT_EQ(spinControlGetInteger(kMono, SPIN_MAP_CAMERA, "OffsetX"), 0);
              return O(libGetWidth)(t.env(), t.obj());
            },
            320,
            {"could not set clip 16"},
            {"IInteger::SetValue Width=16", "IInteger::SetValue Height=8", "IInteger::SetValue OffsetX=2",
             "IInteger::SetValue Width=320", "IInteger::SetValue Height=240"},
            {"IInteger::SetValue OffsetY"}},
        CameraStateCase{
            "VideoModeRefusedAtTheRegionPutsTheFormatBack",
            [](OskerrinCameraState& t) {
              t.open(kMono);
              // The region read of the format change raises, after the format was written.
              spinControlFailCall("IInteger::GetValue Width", "gone", 44, 1, 1);
            },
            [](OskerrinCameraState& t) -> double {
              const jint result = O(libSetVideoMode)(t.env(), t.obj(), 2);
              // The format has to go back with the failure. Otherwise the camera would send two
              // bytes per pixel to a plug-in that still expects one.
              EXPECT_EQ(enumValue(kMono, SPIN_MAP_CAMERA, "PixelFormat"), "Mono8");
              return result;
            },
            3,
            {"Pixel Format set to 'Mono16'", "IInteger::GetValue: Caught exception 'gone' @ line 44",
             "could not set video mode: 2"},
            {"IEnumeration::SetIntValue PixelFormat=Mono16", "IEnumeration::SetIntValue PixelFormat=Mono8"},
            {}},
        CameraStateCase{"VideoModeAskedAgainOfACameraThatARefusedChangeLeftThereDeliversItsFrames",
                        [](OskerrinCameraState& t) {
                          t.open(kMono);
                          ASSERT_EQ(O(libSetClip)(t.env(), t.obj(), 0, 0, 64, 32, JNI_FALSE), 0);
                          // The change fails at the region and the format cannot be put back either.
                          spinControlFailCall("IInteger::GetValue Width", "gone", 44, 1, 1);
                          // Naming the value limits the failure to the write that puts Mono8 back;
                          // the write of Mono16 before it goes through. The camera is then left in
                          // a format that the host was told it did not get.
                          spinControlFailCall("IEnumeration::SetIntValue PixelFormat=Mono8", "refused", 45, 0,
                                              1);
                          ASSERT_EQ(O(libSetVideoMode)(t.env(), t.obj(), 2), 3);
                          ASSERT_EQ(enumValue(kMono, SPIN_MAP_CAMERA, "PixelFormat"), "Mono16");
                        },
                        [](OskerrinCameraState& t) -> double {
                          // The plug-in must find out from the camera that the format is already
                          // Mono16: the old mode is logged as mode=1, and no format is written.
                          // Trusting its own record, it would expect frames of the wrong size.
                          EXPECT_EQ(O(libSetVideoMode)(t.env(), t.obj(), 2), 0);
                          EXPECT_EQ(O(libStartAcquisition)(t.env(), t.obj()), 0);
                          // Two bytes per pixel now: 64 x 32 x 2 = 4096.
                          return t.acquire(64 * 32 * 2);
                        },
                        0,
                        {"old mode: (0,0) [64x32] mode=1 bin=0"},
                        {"Camera::GetNextImage cam=0 timeout=520 stream=0"},
                        {"IEnumeration::SetIntValue PixelFormat"}},
        CameraStateCase{
            "ReopenThatCannotReadTheNewCameraKeepsTheHeldCameraAndItsTexts",
            [](OskerrinCameraState& t) {
              t.open(kMono);
              // The texts of the new camera are read before the held one is given up. A failure at
              // this point therefore costs nothing: neither Init nor DeInit is called.
              spinControlFailCall("IString::GetValue DeviceVersion", "unplugged", 55, 0, 1);
            },
            [](OskerrinCameraState& t) -> double {
              EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), kColour), 3);
              // The texts of the new camera were read only in part. They must not reach the shared
              // record, which still has to describe the camera that is held.
              EXPECT_EQ(t.javaText(O(libGetCameraModel)(t.env(), t.obj())), "Kestrel KX-U3-23S6M");
              EXPECT_EQ(t.javaText(O(libGetCameraUniqueID)(t.env(), t.obj())), "Kestrel KX-U3-23S6M");
              return O(libGetTemp)(t.env(), t.obj());
            },
            41.5,
            {"IString::GetValue: Caught exception 'unplugged' @ line 55", "could not pull camera info"},
            {"IFloat::GetValue DeviceTemperature"},
            {"Camera::Init", "Camera::DeInit"}},
        CameraStateCase{"OpenThatFailsAfterInitialisingLetsTheCameraGo",
                        [](OskerrinCameraState& t) {
                          // The camera is found in Mono12p, which the open cannot turn into one of
                          // its modes. It fails while reading the region, a step that comes after
                          // Camera::Init.
                          spinControlSetEnumeration(kMono, SPIN_MAP_CAMERA, "PixelFormat",
                                                    "Mono8,Mono16,Mono12p", "Mono12p");
                          O(libNumberCams)(t.env(), t.obj());
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), kMono), 3);
                          // The failed open has to undo its own initialisation. A camera left
                          // initialised would be held by the plug-in without counting as open.
                          EXPECT_EQ(spinControlIsInitialized(kMono), 0);
                          return O(libStartAcquisition)(t.env(), t.obj());
                        },
                        3,
                        {"libInitCam: Error fetching existing ROI", "libStartAcquisition:"},
                        {"Camera::Init cam=0", "Camera::DeInit cam=0"},
                        {"Camera::BeginAcquisition"}},
        CameraStateCase{"CameraWhoseFailedOpenWouldNotDeinitialiseIsLetGoBeforeTheNextOpens",
                        [](OskerrinCameraState& t) {
                          spinControlSetEnumeration(kMono, SPIN_MAP_CAMERA, "PixelFormat",
                                                    "Mono8,Mono16,Mono12p", "Mono12p");
                          O(libNumberCams)(t.env(), t.obj());
                          // The DeInit that should clean up after the failed open raises too,
                          // once. The camera stays initialised, and the plug-in has to remember it
                          // in order to try again later.
                          spinControlFailCall("Camera::DeInit", "busy", 92, 0, 1);
                          ASSERT_EQ(O(libInitCam)(t.env(), t.obj(), kMono), 3);
                          ASSERT_EQ(spinControlIsInitialized(kMono), 1);
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), kColour), 0);
                          // The second attempt has worked, and the journal shows it before the
                          // Init of camera 1, so two cameras are never initialised side by side.
                          EXPECT_EQ(spinControlIsInitialized(kMono), 0);
                          return O(libGetMaxWidth)(t.env(), t.obj());
                        },
                        2448,
                        {"libInitCam: Init camera 1", "Max width = 2448"},
                        {"Camera::DeInit cam=0", "Camera::Init cam=1"},
                        {}},
        CameraStateCase{
            "FrameOfAnotherRegionIsRefused",
            [](OskerrinCameraState& t) { t.startSmall(); },
            [](OskerrinCameraState& t) -> double {
              // The camera sends 128 columns behind the plug-in's back.
              spinControlSetInteger(kMono, SPIN_MAP_CAMERA, "Width", 128, 16, 1920);
              // The frame now has 128 x 32 = 4096 bytes and the array holds 2048. The comparison
              // with the mode in force has to come before the copy, and acquire() checks that the
              // array was left as it was.
              return t.acquire(64 * 32);
            },
            3,
            {"image does not match the mode: image is 128 x 32 mode=0, mode in force is 64 x 32 mode=0",
             "image capture failed with code: 16"},
            {},
            {}},
        CameraStateCase{
            "FrameOfAnotherSampleDepthIsRefused",
            [](OskerrinCameraState& t) { t.startSmall(); },
            [](OskerrinCameraState& t) -> double {
              // Width and height still match here, and only the depth differs: two bytes per pixel
              // again make 4096 bytes for an array of 2048. Comparing the dimensions alone would
              // let this frame through.
              spinControlSetEnumeration(kMono, SPIN_MAP_CAMERA, "PixelFormat", "Mono8,Mono16,Mono12p",
                                        "Mono16");
              return t.acquire(64 * 32);
            },
            3,
            {"image does not match the mode: image is 64 x 32 mode=1, mode in force is 64 x 32 mode=0",
             "image capture failed with code: 16"},
            {},
            {}},
        CameraStateCase{"RefusedGammaLeavesGammaSwitchedOff",
                        [](OskerrinCameraState& t) {
                          t.open(kMono);
                          spinControlFailCall("IFloat::SetValue Gamma", "refused", 66, 0, 1);
                        },
                        [](OskerrinCameraState& t) -> double {
                          // Setting gamma takes two writes, the switch and then the value. The
                          // value is refused after the switch went on, so the switch is put back;
                          // otherwise gamma would be active at a value the host never chose.
                          EXPECT_EQ(O(libSetValue)(t.env(), t.obj(), 2, 150), 3);
                          EXPECT_EQ(spinControlGetBoolean(kMono, SPIN_MAP_CAMERA, "GammaEnabled"), 0);
                          return O(libGetValue)(t.env(), t.obj(), 2);
                        },
                        0,
                        {"libSetValue: cannot set property 2"},
                        {"IBoolean::SetValue GammaEnabled=1", "IBoolean::SetValue GammaEnabled=0"},
                        {}},
        CameraStateCase{"FailedBinningChangeKeepsTheFullSensor",
                        [](OskerrinCameraState& t) {
                          t.open(kColour);
                          // Removed after the open, so the open itself finds both axes. With one
                          // node gone the change is refused before the other is written, and the
                          // maxima stay those of the full sensor.
                          spinControlRemoveNode(kColour, SPIN_MAP_CAMERA, "BinningVertical");
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(O(libSetBinning)(t.env(), t.obj(), 2), 3);
                          O(libGetMaxHeight)(t.env(), t.obj());
                          return O(libGetMaxWidth)(t.env(), t.obj());
                        },
                        2448,
                        {"Error setting binning: 1", "Max height = 2048", "Max width = 2448"},
                        {},
                        {"IInteger::SetValue Binning"}},
        CameraStateCase{"CameraOpenedAfterTwoByTwoBinningHasTheFullSensor",
                        [](OskerrinCameraState& t) {
                          t.open(kColour);
                          // Leaves the colour camera binned and closed. Neither the factor of 2
                          // nor the halved maxima may reach the next camera, which would otherwise
                          // report 960 instead of 1920.
                          ASSERT_EQ(O(libSetBinning)(t.env(), t.obj(), 2), 0);
                          O(libCloseCam)(t.env(), t.obj());
                        },
                        [](OskerrinCameraState& t) -> double {
                          O(libNumberCams)(t.env(), t.obj());
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), kMono), 0);
                          O(libGetMaxHeight)(t.env(), t.obj());
                          return O(libGetMaxWidth)(t.env(), t.obj());
                        },
                        1920,
                        {"Sensor max Width and Height: 1920 x 1200", "Max height = 1200", "Max width = 1920"},
                        {"IInteger::SetValue BinningHorizontal=1"},
                        {}},
        CameraStateCase{
            "ReopeningEndsAndDeinitialisesTheHeldCameraBeforeTheNewOnesInit",
            [](OskerrinCameraState& t) {
              t.open(kMono);
              // Streaming and never closed by the host, so the open itself has to stop the stream
              // and let the camera go before it initialises the other one.
              ASSERT_EQ(O(libStartAcquisition)(t.env(), t.obj()), 0);
            },
            [](OskerrinCameraState& t) -> double { return O(libInitCam)(t.env(), t.obj(), kColour); },
            0,
            {"libInitCam 1", "libInitCam: Init camera 1", "Bayer pattern RG"},
            {"Camera::EndAcquisition cam=0", "Camera::DeInit cam=0", "Camera::Init cam=1"},
            {}},
        CameraStateCase{
            "ReopenThatCannotUnbinTheCameraReadsTheMaximaOfTheBinningInForce",
            [](OskerrinCameraState& t) {
              t.open(kMono);
              ASSERT_EQ(O(libSetBinning)(t.env(), t.obj(), 2), 0);
              // The open's 1x1 is refused: the camera stays at 2x2.
              spinControlFailCall("IInteger::SetValue BinningHorizontal", "refused", 91, 0, 1);
            },
            [](OskerrinCameraState& t) -> double {
              // Index and serial number are those of the camera just opened, and still the maxima
              // are read anew: they depend on the binning in force, which is 2 x 2 here. 960 x 2
              // and 600 x 2 give back the sensor size.
              EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), kMono), 0);
              EXPECT_EQ(O(libGetMaxHeight)(t.env(), t.obj()), 600);
              return O(libGetMaxWidth)(t.env(), t.obj());
            },
            960,
            {"Current max Width and Height: 960 x 600", "Sensor max Width and Height: 1920 x 1200"},
            {"IInteger::GetValue WidthMax", "IInteger::GetValue HeightMax"},
            {}},
        CameraStateCase{"LaterCameraAtTheSameIndexReadsItsOwnSensorSize",
                        [](OskerrinCameraState& t) {
                          t.open(kMono);
                          O(libCloseCam)(t.env(), t.obj());
                          spinControlClearCameras();
                          // Another camera takes over index 0 with a smaller sensor. Its serial
                          // number is what keeps the 1920 x 1200 remembered for that index from
                          // being used for it.
                          spinControlAddCamera("Kestrel KX-U3-04S2M", 640, 480, "None");
                          O(libNumberCams)(t.env(), t.obj());
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), 0), 0);
                          return O(libGetMaxWidth)(t.env(), t.obj());
                        },
                        640,
                        {"Sensor max Width and Height: 640 x 480", "Max width = 640"},
                        {"IInteger::GetValue WidthMax", "IInteger::GetValue HeightMax"},
                        {}},
        CameraStateCase{"UninitialisedCameraAtTheOpenIndexHasNoTemperature",
                        [](OskerrinCameraState& t) { t.openThenFailAnotherAtTheSameIndex(); },
                        [](OskerrinCameraState& t) -> double { return O(libGetTemp)(t.env(), t.obj()); },
                        1.0,
                        {},
                        {},
                        {"INodeMap::", "IFloat::"}},
        CameraStateCase{
            "UninitialisedCameraAtTheOpenIndexIsNotStopped",
            [](OskerrinCameraState& t) { t.openThenFailAnotherAtTheSameIndex(); },
            [](OskerrinCameraState& t) -> double { return O(libStopAcquisition)(t.env(), t.obj()); },
            1,
            {"libStopAcquisition:"},
            {},
            {"Camera::"}},
        CameraStateCase{
            "ExposureFarAboveTheMaximumWaitsForTheMaximum",
            [](OskerrinCameraState& t) {
              t.open(kMono);
              ASSERT_EQ(O(libSetClip)(t.env(), t.obj(), 0, 0, 64, 32, JNI_FALSE), 0);
              ASSERT_EQ(O(libStartAcquisition)(t.env(), t.obj()), 0);
            },
            [](OskerrinCameraState& t) -> double {
              // 2000000000 is clamped to 30000000 microseconds, and the wait follows the value
              // written: 2 x 30000 + 500 = 60500 ms. Had it followed the value asked for, the host
              // could have been kept waiting for over an hour.
              EXPECT_EQ(O(libSetValue)(t.env(), t.obj(), 1, 2000000000), 0);
              jbyteArray frame = t.jvm.newByteArray(64 * 32, 0);
              return O(libAcquireSingleFrame)(t.env(), t.obj(), 0, frame, 0, JNI_FALSE);
            },
            0,
            {},
            {"IFloat::SetValue ExposureTime=3e+07", "Camera::GetNextImage cam=0 timeout=60500 stream=0"},
            {}},
        CameraStateCase{"CameraOpenedAfterAnotherHasGammaOffAsTheOpenLeftIt",
                        [](OskerrinCameraState& t) {
                          t.open(kMono);
                          ASSERT_EQ(O(libSetValue)(t.env(), t.obj(), 2, 150), 0);
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), kColour), 0);
                          EXPECT_EQ(spinControlGetBoolean(kColour, SPIN_MAP_CAMERA, "GammaEnable"), 0);
                          // Gamma was on for the mono camera. The state belongs to the camera and
                          // not to the plug-in, so after the colour one is opened the answer is 0
                          // again.
                          return O(libGetValue)(t.env(), t.obj(), 2);
                        },
                        0,
                        {"libInitCam: Init camera 1"},
                        {"Camera::Init cam=1", "IBoolean::SetValue GammaEnable=0"},
                        {}},
        CameraStateCase{"ColourCameraWhoseFilterReadIsRefusedIsNotOpenedAsMono",
                        [](OskerrinCameraState& t) {
                          O(libNumberCams)(t.env(), t.obj());
                          // Raises once, so the first open fails and the second goes through.
                          spinControlFailCall("IEnumeration::ToString PixelColorFilter", "busy", 71, 0, 1);
                        },
                        [](OskerrinCameraState& t) -> double {
                          // A filter that exists but cannot be read leaves the question open.
                          // Taking the camera as mono would give the host an undecoded mosaic as
                          // if it were a plain image, so the open fails and lets the camera go.
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), kColour), 3);
                          EXPECT_EQ(spinControlIsInitialized(kColour), 0);
                          // No new enumeration is needed after a failed open: the list is still
                          // there, unlike after a close.
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), kColour), 0);
                          EXPECT_TRUE(O(libIsColorCam)(t.env(), t.obj()));
                          return O(libBayerPattern)(t.env(), t.obj());
                        },
                        BAYER_RG,
                        {"IEnumeration::ToString: Caught exception 'busy' @ line 71", "Bayer pattern RG"},
                        {"Camera::Init cam=1", "Camera::DeInit cam=1", "Camera::Init cam=1"},
                        {}},
        CameraStateCase{"CameraReopenedAfterACloseHasGammaOffAsTheOpenLeftIt",
                        [](OskerrinCameraState& t) {
                          t.open(kMono);
                          ASSERT_EQ(O(libSetValue)(t.env(), t.obj(), 2, 150), 0);
                          // The close does not switch gamma off on the camera. The next open has
                          // to do it and must also forget that gamma was on, which is why the last
                          // read makes no camera call.
                          O(libCloseCam)(t.env(), t.obj());
                          O(libNumberCams)(t.env(), t.obj());
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), kMono), 0);
                          EXPECT_EQ(spinControlGetBoolean(kMono, SPIN_MAP_CAMERA, "GammaEnabled"), 0);
                          return O(libGetValue)(t.env(), t.obj(), 2);
                        },
                        0,
                        {"libInitCam: Init camera 0"},
                        {"IBoolean::SetValue GammaEnabled=0"},
                        {"IFloat::GetValue Gamma"}},
        CameraStateCase{"ReopeningTheOpenCameraReadsGammaAsTheOpenSwitchedItOff",
                        [](OskerrinCameraState& t) {
                          t.open(kMono);
                          ASSERT_EQ(O(libSetValue)(t.env(), t.obj(), 2, 150), 0);
                        },
                        [](OskerrinCameraState& t) -> double {
                          // No close in between: the camera is deinitialised and initialised again
                          // under the same index, and its start-up settings are written anew.
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), kMono), 0);
                          EXPECT_EQ(spinControlGetBoolean(kMono, SPIN_MAP_CAMERA, "GammaEnabled"), 0);
                          return O(libGetValue)(t.env(), t.obj(), 2);
                        },
                        0,
                        {"libInitCam: Init camera 0"},
                        {"Camera::DeInit cam=0", "Camera::Init cam=0", "IBoolean::SetValue GammaEnabled=0"},
                        {}},
        CameraStateCase{"CameraFoundAtTheOpenIndexAfterAnEnumerationHasGammaOffAsTheOpenLeftIt",
                        [](OskerrinCameraState& t) {
                          t.open(kMono);
                          ASSERT_EQ(O(libSetValue)(t.env(), t.obj(), 2, 150), 0);
                          spinControlClearCameras();
                          spinControlAddCamera("Kestrel KX-U3-04S2M", 640, 480, "None");
                          // The count replaces the list while the old camera is still held, and
                          // nothing has told the plug-in that index 0 is now another camera.
                          ASSERT_EQ(O(libNumberCams)(t.env(), t.obj()), 1);
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), 0), 0);
                          EXPECT_EQ(spinControlGetBoolean(0, SPIN_MAP_CAMERA, "GammaEnabled"), 0);
                          return O(libGetValue)(t.env(), t.obj(), 2);
                        },
                        0,
                        {"Sensor max Width and Height: 640 x 480"},
                        {"IBoolean::SetValue GammaEnabled=0"},
                        {}},
        CameraStateCase{"CameraWithoutAGammaSwitchFoundAtTheOpenIndexReadsGammaAsAFirstOpenDoes",
                        [](OskerrinCameraState& t) {
                          t.open(kMono);
                          ASSERT_EQ(O(libSetValue)(t.env(), t.obj(), 2, 150), 0);
                          spinControlClearCameras();
                          spinControlAddCamera("Kestrel KX-U3-04S2M", 640, 480, "None");
                          // Removed from the camera that has just been added. The open then has no
                          // way to switch gamma off, and the state left by the earlier camera,
                          // which was on, must not be taken for this one's.
                          spinControlRemoveNode(0, SPIN_MAP_CAMERA, "GammaEnabled");
                          ASSERT_EQ(O(libNumberCams)(t.env(), t.obj()), 1);
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), 0), 0);
                          return O(libGetValue)(t.env(), t.obj(), 2);
                        },
                        0,
                        {"Sensor max Width and Height: 640 x 480"},
                        {"Camera::Init cam=0"},
                        {}},
        CameraStateCase{"RefusedGammaSwitchOffLeavesGammaInForce",
                        [](OskerrinCameraState& t) {
                          t.open(kMono);
                          ASSERT_EQ(O(libSetValue)(t.env(), t.obj(), 2, 150), 0);
                          // Set after gamma was written, so that it is the switching off that
                          // raises and not the switching on.
                          spinControlFailCall("IBoolean::SetValue GammaEnabled", "refused", 77, 0, 1);
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(O(libSetValue)(t.env(), t.obj(), 2, 0), 3);
                          EXPECT_EQ(spinControlGetBoolean(kMono, SPIN_MAP_CAMERA, "GammaEnabled"), 1);
                          // The answer has to follow the camera: gamma is still on there, so the
                          // 150 is read from it. Answering 0 would tell the host that the switch
                          // had worked.
                          return O(libGetValue)(t.env(), t.obj(), 2);
                        },
                        150,
                        {"IBoolean::SetValue: Caught exception 'refused' @ line 77",
                         "libSetValue: cannot set property 2"},
                        {"IBoolean::SetValue GammaEnabled=0", "IFloat::GetValue Gamma"},
                        {}},
        CameraStateCase{"RefusedGammaSwitchOnIsAFailureAndWritesNoGamma",
                        [](OskerrinCameraState& t) {
                          t.open(kMono);
                          spinControlFailCall("IBoolean::SetValue GammaEnabled", "refused", 78, 0, 1);
                        },
                        [](OskerrinCameraState& t) -> double {
                          // With the switch refused, the value is not written at all. A value
                          // stored behind a switch that is off would have no effect on the image
                          // and would only surface later.
                          EXPECT_EQ(O(libSetValue)(t.env(), t.obj(), 2, 150), 3);
                          EXPECT_EQ(spinControlGetBoolean(kMono, SPIN_MAP_CAMERA, "GammaEnabled"), 0);
                          return O(libGetValue)(t.env(), t.obj(), 2);
                        },
                        0,
                        {"IBoolean::SetValue: Caught exception 'refused' @ line 78",
                         "libSetValue: cannot set property 2"},
                        {"IBoolean::SetValue GammaEnabled=1"},
                        {"IFloat::SetValue Gamma", "IFloat::GetValue Gamma"}},
        CameraStateCase{"GammaOfACameraWhoseSwitchIsLockedOffIsAFailureAndWritesNoGamma",
                        [](OskerrinCameraState& t) {
                          spinControlSetBoolean(kMono, SPIN_MAP_CAMERA, "GammaEnabled", 0);
                          // The switch is locked in the off position before the open. Unlike the
                          // case before, no exception is raised: the access check finds the node
                          // read-only, hence the line of EnableGamma.
                          spinControlSetAccess(kMono, SPIN_MAP_CAMERA, "GammaEnabled", nullptr,
                                               SPIN_ACCESS_RO);
                          t.open(kMono);
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(O(libSetValue)(t.env(), t.obj(), 2, 150), 3);
                          return O(libGetValue)(t.env(), t.obj(), 2);
                        },
                        0,
                        {"EnableGamma: Cannot write GammaEnabled", "libSetValue: cannot set property 2"},
                        {},
                        {"IFloat::SetValue Gamma", "IFloat::GetValue Gamma"}},
        CameraStateCase{"RefusedGammaWhoseSwitchCannotGoOffAgainReadsTheGammaInForce",
                        [](OskerrinCameraState& t) {
                          t.open(kMono);
                          spinControlFailCall("IFloat::SetValue Gamma", "refused", 79, 0, 1);
                          // One write of the switch passes and the next raises. The first turns
                          // gamma on, the value is then refused, and the attempt to turn gamma off
                          // again fails too.
                          spinControlFailCall("IBoolean::SetValue GammaEnabled", "refused", 80, 1, 1);
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(O(libSetValue)(t.env(), t.obj(), 2, 150), 3);
                          EXPECT_EQ(spinControlGetBoolean(kMono, SPIN_MAP_CAMERA, "GammaEnabled"), 1);
                          // Gamma is on with the value the camera had all along, so 0.8 is read as
                          // 80. Neither the 150 asked for nor the 0 of a switch that went off
                          // would be true.
                          return O(libGetValue)(t.env(), t.obj(), 2);
                        },
                        80,
                        {"IFloat::SetValue: Caught exception 'refused' @ line 79",
                         "IBoolean::SetValue: Caught exception 'refused' @ line 80",
                         "libSetValue: cannot set property 2"},
                        {"IBoolean::SetValue GammaEnabled=1", "IBoolean::SetValue GammaEnabled=0",
                         "IFloat::GetValue Gamma"},
                        {}},
        CameraStateCase{"CloseWhoseDeinitialisationIsRefusedStillStopsTheStream",
                        [](OskerrinCameraState& t) {
                          t.startSmall();
                          spinControlFailCall("Camera::DeInit", "refused", 88, 0, 1);
                          O(libCloseCam)(t.env(), t.obj());
                          // Ending the stream is a separate step before the deinitialisation, so
                          // the refusal of the latter does not leave the camera sending frames
                          // that nobody collects.
                          EXPECT_EQ(spinControlIsStreaming(kMono), 0);
                          O(libNumberCams)(t.env(), t.obj());
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), kMono), 0);
                          // The camera starts again as usual with 16 stream buffers, so nothing is
                          // left of the earlier refusal.
                          return O(libStartAcquisition)(t.env(), t.obj());
                        },
                        0,
                        {"libStartAcquisition:"},
                        {"Camera::Init cam=0", "IInteger::SetValue StreamBufferCountManual=16",
                         "Camera::BeginAcquisition cam=0"},
                        {}},
        CameraStateCase{"CloseWhoseDeinitialisationIsRefusedLetsTheCameraGoAtTheNextOpenOfAnother",
                        [](OskerrinCameraState& t) {
                          t.startSmall();
                          spinControlFailCall("Camera::DeInit", "refused", 91, 0, 1);
                          // The close is refused by the camera, but the plug-in goes on as if
                          // closed and keeps the camera in mind for a later attempt.
                          O(libCloseCam)(t.env(), t.obj());
                          O(libNumberCams)(t.env(), t.obj());
                        },
                        [](OskerrinCameraState& t) -> double {
                          // The open of a different camera first lets the remaining one go, which
                          // succeeds now because the refusal was for one call.
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), kColour), 0);
                          return spinControlIsInitialized(kMono);
                        },
                        0,
                        {},
                        {"Camera::DeInit cam=0", "Camera::Init cam=1"},
                        {}},
        CameraStateCase{"CloseAfterAFailedOpenWhoseCameraWouldNotDeinitialiseLetsThatCameraGo",
                        [](OskerrinCameraState& t) {
                          t.open(kColour);
                          spinControlSetEnumeration(kMono, SPIN_MAP_CAMERA, "PixelFormat", "Mono8,Mono12p",
                                                    "Mono12p");
                          // The failure is tied to camera 0. The colour camera, which is held at
                          // this point, can be deinitialised normally when the open of the mono
                          // one replaces it.
                          spinControlFailCall("Camera::DeInit cam=0", "busy", 92, 0, 1);
                          ASSERT_EQ(O(libInitCam)(t.env(), t.obj(), kMono), 3);
                          ASSERT_EQ(spinControlIsInitialized(kMono), 1);
                        },
                        [](OskerrinCameraState& t) -> double {
                          // Neither camera counts as open any more, yet the one that would not
                          // deinitialise has to be let go here, before the system is released.
                          O(libCloseCam)(t.env(), t.obj());
                          return spinControlIsInitialized(kMono);
                        },
                        0,
                        {"libCloseCamera:"},
                        {"Camera::DeInit cam=0", "System::ReleaseInstance"},
                        {}},
        CameraStateCase{"CameraWhoseExposureIsBeyondTheHostsRangeWaitsAsForTheLongestTheHostCanAsk",
                        [](OskerrinCameraState& t) {
                          // 1e13 microseconds does not fit the host's int and is limited to
                          // 2147483647, which is 2147483 whole milliseconds. The wait is then 2 x
                          // 2147483 + 500 = 4295466 ms, where an unchecked conversion could have
                          // given any number.
                          spinControlSetFloat(kMono, SPIN_MAP_CAMERA, "ExposureTime", 1e13, 6.0, 1e13);
                          t.startSmall();
                        },
                        [](OskerrinCameraState& t) -> double { return t.acquire(64 * 32); },
                        0,
                        {},
                        {"Camera::GetNextImage cam=0 timeout=4295466 stream=0"},
                        {}},
        CameraStateCase{"CameraNeedingMoreBuffersThanAnEarlierCameraHadStartsWithItsLeast",
                        [](OskerrinCameraState& t) {
                          // The ranges do not overlap: the mono camera takes at most 2 buffers and
                          // the colour one at least 3. The usual 16 is cut down for the first, and
                          // the smaller count must be lifted for the second, whose stream would
                          // refuse a 2.
                          spinControlSetInteger(kMono, SPIN_MAP_STREAM, "StreamBufferCountManual", 2, 1, 2);
                          spinControlSetInteger(kColour, SPIN_MAP_STREAM, "StreamBufferCountManual", 4, 3,
                                                50);
                          t.startSmall();
                          ASSERT_EQ(O(libStopAcquisition)(t.env(), t.obj()), 0);
                          ASSERT_EQ(O(libInitCam)(t.env(), t.obj(), kColour), 0);
                        },
                        [](OskerrinCameraState& t) -> double {
                          const jint started = O(libStartAcquisition)(t.env(), t.obj());
                          // Checked on the camera as well, since the start should have really
                          // begun the stream and not just answered success.
                          EXPECT_EQ(spinControlIsStreaming(kColour), 1);
                          return started;
                        },
                        0,
                        {"libStartAcquisition:"},
                        {"IInteger::SetValue StreamBufferCountManual=3", "Camera::BeginAcquisition cam=1"},
                        {}},
        CameraStateCase{"FirstOpenWhoseGammaSwitchOffIsRefusedReadsTheGammaInForce",
                        [](OskerrinCameraState& t) {
                          // Raises during the open, which succeeds nonetheless, as it does for
                          // other start-up settings that fail.
                          spinControlFailCall("IBoolean::SetValue GammaEnabled", "refused", 81, 0, 1);
                          t.open(kMono);
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(spinControlGetBoolean(kMono, SPIN_MAP_CAMERA, "GammaEnabled"), 1);
                          // The open could not switch gamma off, so assuming that it is off would
                          // be wrong. The camera's value of 80 is what affects the image, and the
                          // host gets to see it.
                          return O(libGetValue)(t.env(), t.obj(), 2);
                        },
                        80,
                        {},
                        {"IFloat::GetValue Gamma"},
                        {}},
        CameraStateCase{"ReopenWhoseGammaSwitchOffIsRefusedReadsGammaOffAsTheCameraHasIt",
                        [](OskerrinCameraState& t) {
                          t.open(kMono);
                          // Gamma is already off from the first open when this write is refused.
                          // The refusal therefore changes nothing on the camera, and the answer
                          // must be 0, the opposite of the case before.
                          spinControlFailCall("IBoolean::SetValue GammaEnabled", "refused", 82, 0, 1);
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), kMono), 0);
                          EXPECT_EQ(spinControlGetBoolean(kMono, SPIN_MAP_CAMERA, "GammaEnabled"), 0);
                          return O(libGetValue)(t.env(), t.obj(), 2);
                        },
                        0,
                        {"IBoolean::SetValue: Caught exception 'refused' @ line 82"},
                        {"Camera::Init cam=0", "IBoolean::SetValue GammaEnabled=0"},
                        {}},
        CameraStateCase{
            "NegativeCameraIndexNamesNoCameraAndNeverReachesTheSdk",
            [](OskerrinCameraState& t) { ASSERT_EQ(O(libNumberCams)(t.env(), t.obj()), 2); },
            [](OskerrinCameraState& t) -> double { return O(libInitCam)(t.env(), t.obj(), -1); },
            3,
            {"libInitCam -1", "PGRGetCameraInfo: Invalid camera index -1\n", "could not pull camera info"},
            {},
            {"CameraList::GetByIndex"}},
        CameraStateCase{"HeldCameraThatWillNotDeinitialiseStaysOpenAndAcquiringWithoutASecondBesideIt",
                        [](OskerrinCameraState& t) {
                          t.startSmall();
                          // The held camera has to go before the new one is initialised. As it
                          // refuses once, the open is given up and the held camera must remain
                          // fully usable.
                          spinControlFailCall("Camera::DeInit", "busy", 89, 0, 1);
                        },
                        [](OskerrinCameraState& t) -> double {
                          EXPECT_EQ(O(libInitCam)(t.env(), t.obj(), kColour), 3);
                          EXPECT_EQ(spinControlIsInitialized(kColour), 0);
                          // The record still describes the held camera: the texts of the new one
                          // must not be stored before the exchange has gone through.
                          EXPECT_EQ(t.javaText(O(libGetCameraModel)(t.env(), t.obj())),
                                    "Kestrel KX-U3-23S6M");
                          // The stream was ended for the exchange and has to be started again when
                          // that fails, otherwise this frame would never come. The wait is still 2
                          // x 10 + 500 = 520 ms, so the exposure was kept too.
                          return t.acquire(64 * 32);
                        },
                        0,
                        {"Camera::DeInit: Caught exception 'busy' @ line 89", "could not init camera"},
                        {"Camera::EndAcquisition cam=0", "Camera::DeInit cam=0",
                         "Camera::BeginAcquisition cam=0", "Camera::GetNextImage cam=0 timeout=520 stream=0"},
                        {"Camera::Init cam=1"}}),
    [](const testing::TestParamInfo<CameraStateCase>& info) { return std::string(info.param.situation); });
