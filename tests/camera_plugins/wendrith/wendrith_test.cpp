// Wendrith's camera list, opening, features, properties, region, binning and pixel format on the fake JNI.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "wendrith_camera.h"
#include "wendrith_fixture.h"

namespace {

// The start value of -1 is neither false nor true, so a read that fails and leaves the value alone
// cannot match an expected 0 or 1. The feature name is added to the failure text because the
// helper is called for many features in a row.
int32_t booleanOf(int32_t camera, const char* name) {
  int32_t value = -1;
  EXPECT_EQ(arenaControlGetBoolean(camera, name, &value), 0) << name;
  return value;
}

// GoogleTest accepts only letters, digits and underscores in the name of a parameterised test, so
// each other character of the case text becomes an underscore: "no camera" gives "no_camera". Two
// texts that differ just in such characters would give the same name, and duplicate names in one
// suite are refused.
std::string testName(const char* what) {
  std::string name;
  // The cast matters because std::isalnum takes the value of an unsigned char; a plain char may be
  // negative, which is undefined behaviour there.
  for (const char* c = what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

class Wendrith : public WendrithFixture {
 protected:
  // Opens the camera at the index and then drops the log lines and SDK calls of the opening, so
  // that a test can compare the whole log or journal with just what its own step produced.
  // ASSERT_EQ ends this helper, not the test that called it.
  void open(jint index = 0) {
    ASSERT_EQ(W(libInitCam)(env(), obj(), index), 0);
    forget();
  }

  // Region and sample format are set before the stream starts, so neither call has to stop and
  // restart it. The default of 64 x 48 in video mode 0, which is Mono8 at one byte a pixel, fits
  // the arrays of 64 * 48 = 3072 bytes that the frame tests hand over.
  void openStreaming(jint width = 64, jint height = 48) {
    open();
    W(libSetClip)(env(), obj(), 0, 0, width, height, JNI_FALSE);
    W(libSetVideoMode)(env(), obj(), 0);
    ASSERT_EQ(W(libStartAcquisition)(env(), obj()), 0);
    forget();
  }

  // The map belongs to the device that is open at the moment of the call, so a camera must be
  // open, and the result must be fetched again after the device is closed or replaced.
  acNodeMap nodeMap() {
    acNodeMap map = nullptr;
    EXPECT_EQ(acDeviceGetNodeMap(arenaCamera.device, &map), 0);
    return map;
  }
};

// Camera list.

struct ListCase {
  // One camera list and the single string the host must get for it. The case text also becomes the
  // test's name through testName.
  const char* what;
  std::vector<std::string> models;
  int32_t unreadableModel;  // index of a camera whose model cannot be read, or -1
  std::string expected;
  // Whether the log must say that the name buffer is full. The value is compared both ways, so a
  // list that fits must not log the line.
  bool reachedMax;
};

// Builds on the plain fixture because the list is read with no camera open.
class WendrithCameraList : public WendrithFixture, public testing::WithParamInterface<ListCase> {};

TEST_P(WendrithCameraList, NamesTheModelsInListOrderSeparatedByTwoBangs) {
  // The fixture starts with cameras of its own, Polaris-M and Vega-C. They are replaced before the
  // first library call, since that call opens the system and its device list is then kept until
  // close.
  arenaControlClearCameras();
  for (const std::string& model : GetParam().models) {
    arenaControlAddCamera("Lucid Vision Labs", model.c_str(), 640, 480, 0, 30.0);
  }
  if (GetParam().unreadableModel >= 0) {
    // The fourth argument is the number of calls that work first, the last one how many then fail.
    // As the models are read in list order, skipping as many reads as the index hits that one
    // camera: for index 1 the first model is read, the second fails and the third is read again.
    arenaControlFailCall("acSystemGetDeviceModel", nullptr, AC_ERR_IO, GetParam().unreadableModel, 1);
  }
  const std::string names = text(W(libCamNames)(env(), obj()));
  EXPECT_EQ(names, GetParam().expected);
  // The text must leave room for its terminating zero in 1024 bytes, hence less than and not
  // equal.
  EXPECT_LT(names.size(), 1024u);
  EXPECT_EQ(logged(jvm, "Reached max length of camera name buffer"), GetParam().reachedMax);
  // The result is the reverse of a yes or no: 1 means that no camera was found, 0 that there is at
  // least one. An unreadable model does not count as a missing camera.
  EXPECT_EQ(W(libCheckLink)(env(), obj()), GetParam().models.empty() ? 1 : 0);
}

// Long names fill the list quickly, and two different letters keep the two limit cases apart in a
// failure text. The constants stand above the suite that uses them because objects in one source
// file are initialised from top to bottom.
const std::string k63a(63, 'a');
const std::string k63b(63, 'b');

std::vector<std::string> repeated(const std::string& name, size_t count) {
  return std::vector<std::string>(count, name);
}

// Builds the expected list text with the separator between names but neither before the first nor
// after the last: joined("M", 3) gives "M!!M!!M", and a count of 0 gives an empty text.
std::string joined(const std::string& name, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += (i > 0 ? "!!" : "") + name;
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, WendrithCameraList,
    testing::Values(
        ListCase{"no camera", {}, -1, "", false},
        ListCase{"one camera", {"Polaris-M"}, -1, "Polaris-M", false},
        ListCase{"three cameras", {"model1", "model2", "model3"}, -1, "model1!!model2!!model3", false},
        ListCase{"an unreadable camera keeps its place", {"A-M", "B-M", "C-M"}, 1, "A-M!!!!C-M", false},
        ListCase{"an unreadable first camera keeps its place", {"A-M", "B-M"}, 0, "!!B-M", false},
        // 15 names of 63 bytes make 973 bytes; a 16th would need 973 + 2 + 63 + 1 bytes.
        ListCase{"names that would reach 1024 bytes are left out", repeated(k63a, 17), -1, joined(k63a, 15),
                 true},
        ListCase{"a short name after the limit is left out too",
                 [] {
                   // The list is built in a lambda that is called on the spot, as the long names
                   // have to be followed by a different one.
                   auto m = repeated(k63b, 15);
                   m.push_back(k63b);
                   // After 15 long names the text has 973 bytes, so "Z" with its separator and the
                   // terminating zero would still fit at 977. It must be missing all the same: the
                   // list ends at the first name that does not fit, so that the position of a name
                   // remains the index of its camera.
                   m.push_back("Z");
                   return m;
                 }(),
                 -1, joined(k63b, 15), true}),
    [](const testing::TestParamInfo<ListCase>& info) { return testName(info.param.what); });

TEST_F(Wendrith, TheListOfAnUnreadableCameraLogsTheSdkError) {
  // Skipping one read makes the second of the fixture's two cameras unreadable. Its place stays in
  // the list as an empty name, which is why the expected text ends in the separator.
  arenaControlFailCall("acSystemGetDeviceModel", nullptr, AC_ERR_IO, 1, 1);
  EXPECT_EQ(text(W(libCamNames)(env(), obj())), "Polaris-M!!");
  // The first part of the line is the plug-in's own prefix and the rest is the SDK's error text,
  // so the name of the call appears twice. The code -1010 is AC_ERR_IO.
  EXPECT_TRUE(logged(jvm, "acSystemGetDeviceModel failed: acSystemGetDeviceModel failed: injected -1010"));
}

TEST_F(Wendrith, SystemOpensOnceAndKeepsItsDeviceListUntilClose) {
  EXPECT_EQ(W(libNumberCams)(env(), obj()), 2);
  // The camera is added after the first count. The device list was taken when the system was
  // opened, so the count, the link check and the names must still show two cameras.
  arenaControlAddCamera("Lucid Vision Labs", "Late-M", 640, 480, 0, 30.0);
  EXPECT_EQ(W(libNumberCams)(env(), obj()), 2) << "a camera connected later is seen after close";
  EXPECT_EQ(W(libCheckLink)(env(), obj()), 0);
  EXPECT_EQ(text(W(libCamNames)(env(), obj())), "Polaris-M!!Vega-C");
  EXPECT_EQ(sdkCalls("acOpenSystem").size(), 1u);
  EXPECT_EQ(sdkCalls("acSystemUpdateDevices").size(), 1u);
  // Comparing the whole entry also pins the time the search for devices may take. The size check
  // above shows that the three kinds of query shared one search.
  EXPECT_EQ(sdkCalls("acSystemUpdateDevices"), Strings{"acSystemUpdateDevices timeout=100"});
  EXPECT_EQ(arenaControlSystemsOpen(), 1);

  // Closing also closes the system although no camera was open. The next count therefore opens it
  // again, searches anew and finds the third camera.
  W(libCloseCam)(env(), obj());
  EXPECT_EQ(arenaControlSystemsOpen(), 0);
  EXPECT_EQ(W(libNumberCams)(env(), obj()), 3);
}

TEST_F(Wendrith, NumberCamsLogsTheCountOnlyWhenItChanges) {
  arenaControlClearCameras();
  // The last logged count outlives a single test. Reading 0 here gives it a known value, so that
  // the later 3 is a change whatever ran before.
  W(libNumberCams)(env(), obj());  // 0, whatever was logged before
  // Without this close the empty device list would be kept, and the three cameras added next would
  // not be seen.
  W(libCloseCam)(env(), obj());
  for (int i = 0; i < 3; ++i) arenaControlAddCamera("V", "M", 640, 480, 0, 30.0);
  forget();
  EXPECT_EQ(W(libNumberCams)(env(), obj()), 3);
  EXPECT_EQ(W(libNumberCams)(env(), obj()), 3);
  // Two calls, one line: the second count equals the one logged before and adds nothing.
  EXPECT_EQ(hostLog(jvm), Strings{"Number of cameras is 3"});
}

TEST_F(Wendrith, FailingEnumerationGivesNoCameraWithTheSdkError) {
  // The injection fails one call. The link check gets no system and must answer 1, as it does for
  // an empty list.
  arenaControlFailCall("acOpenSystem", nullptr, AC_ERR_IO, 0, 1);
  EXPECT_EQ(W(libCheckLink)(env(), obj()), 1);
  EXPECT_EQ(hostLog(jvm), Strings{"ArenaInit OpenSystem Failed: acOpenSystem failed: injected -1010"});
  forget();
  // The failed open left no system behind, so this second query opens it normally and gets as far
  // as the device count, which fails now. The host sees an empty list, with the reason in the log.
  arenaControlFailCall("acSystemGetNumDevices", nullptr, AC_ERR_IO, 0, 1);
  EXPECT_EQ(text(W(libCamNames)(env(), obj())), "");
  EXPECT_EQ(hostLog(jvm),
            Strings{"ArenaGetNumOfConnectedCameras failed: acSystemGetNumDevices failed: injected -1010"});
}

// Opening.

TEST_F(Wendrith, InitCamOpensWithoutEnumerationAppliesTheWorkingSettingsAndReports) {
  // There is no forget between opening and checking, because the log and the calls of the opening
  // itself are the subject here.
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  const Strings expected = {
      "libInitCam 0",
      "Using max packet size 9000 bytes",
      "ArenaGetGain: cur=0.000000 min=0.000000 max=48.000000",
      "ArenaGetExposure: cur=10000.000000 min=1000.000000 max=10000000.000000",
      "ArenaGetGamma: cur=0.500000 min=0.200000 max=4.000000",
      "Camera ROI @ (0,0) size 1440 x 1080",
      "Current max Width and Height: 1440 x 1080",
      "Sensor Width and Height: 1440 x 1080",
      "Bayer pattern None 4",
      "ExposureInterval = 45.000000",
  };
  // The whole log is compared, so order and number of lines count as well. Gamma is logged as 0.5,
  // the camera's value before the working settings are applied; the check further down expects 1.0
  // in the camera afterwards.
  EXPECT_EQ(hostLog(jvm), expected);
  EXPECT_EQ(sdkCalls("acOpenSystem").size(), 1u);
  EXPECT_EQ(sdkCalls("acSystemCreateDevice"), Strings{"acSystemCreateDevice index=0"});

  EXPECT_EQ(enumOf(0, "ADCBitDepth"), "Bits12");
  EXPECT_EQ(enumOf(0, "GainAuto"), "Off");
  EXPECT_EQ(enumOf(0, "ExposureAuto"), "Off");
  EXPECT_EQ(booleanOf(0, "AcquisitionFrameRateEnable"), 1);
  EXPECT_EQ(booleanOf(0, "GammaEnable"), 1);
  EXPECT_DOUBLE_EQ(floatOf(0, "Gamma"), 1.0);
  EXPECT_EQ(enumOf(0, "StreamBufferHandlingMode"), "OldestFirstOverwrite");
  EXPECT_EQ(booleanOf(0, "StreamPacketResendEnable"), 1);
  EXPECT_EQ(booleanOf(0, "StreamAutoNegotiatePacketSize"), 1);
  EXPECT_EQ(integerOf(0, "DeviceStreamChannelPacketSize"), 9000);
  EXPECT_EQ(integerOf(0, "BinningHorizontal"), 1);
  EXPECT_EQ(enumOf(0, "BinningSelector"), "Sensor");
  // The measurement raises the frame rate for a moment, as the journals of the replacing tests
  // show, so the rate and the exposure found at the start must be back at the end.
  EXPECT_DOUBLE_EQ(floatOf(0, "AcquisitionFrameRate"), 60.0) << "measuring the interval puts it back";
  EXPECT_DOUBLE_EQ(floatOf(0, "ExposureTime"), 10000.0);
  EXPECT_EQ(arenaControlStreaming(0), 0) << "configured, not started";

  EXPECT_EQ(text(W(libGetCameraVendor)(env(), obj())), "Lucid Vision Labs");
  EXPECT_EQ(text(W(libGetCameraModel)(env(), obj())), "Polaris-M");
  // The unique ID is expected to be the model text, so two cameras of the same model would report
  // the same one.
  EXPECT_EQ(text(W(libGetCameraUniqueID)(env(), obj())), "Polaris-M");
  EXPECT_EQ(text(W(libGetCameraFirmwareVersion)(env(), obj())), "1.72.0.0");
  EXPECT_EQ(text(W(libGetErrorDesc)(env(), obj())), "");
  EXPECT_EQ(W(libGetMaxWidth)(env(), obj()), 1440);
  EXPECT_EQ(W(libGetMaxHeight)(env(), obj()), 1080);
  EXPECT_EQ(W(libGetWidth)(env(), obj()), 1440);
  EXPECT_EQ(W(libGetHeight)(env(), obj()), 1080);
}

TEST_F(Wendrith, EveryCameraIsMonoWithoutSensorData) {
  ASSERT_EQ(W(libInitCam)(env(), obj(), 1), 0);  // the colour camera
  // The second camera is the colour one, and the plug-in must still report mono. The pattern 4 is
  // the value logged as "None" at open.
  EXPECT_EQ(W(libIsColorCam)(env(), obj()), JNI_FALSE);
  EXPECT_EQ(W(libBayerPattern)(env(), obj()), 4);
  EXPECT_EQ(W(libIsUSB3)(env(), obj()), JNI_FALSE);
  EXPECT_EQ(W(libIsUSB3Camera)(env(), obj()), JNI_FALSE);
  // A zero stands for unknown in the pixel size and in the electrons per unit: the plug-in has no
  // such data to give.
  EXPECT_EQ(W(libGetPixelSize)(env(), obj()), 0.0f);
  EXPECT_EQ(W(libGetElectronsPerADU)(env(), obj()), 0.0f);
  EXPECT_EQ(W(libGetLostFrames)(env(), obj()), 0);
  EXPECT_FLOAT_EQ(W(libGetTemp)(env(), obj()), 43.25f);
  forget();
  EXPECT_EQ(W(libGetMaxBinning)(env(), obj()), 2);
  EXPECT_EQ(hostLog(jvm), Strings{"libGetMaxBinning: 2"});
  W(libPulseGuide)(env(), obj(), 0, 100);
  W(libShowDialog)(env(), obj());
  // The journal was emptied before the binning query, so this also shows that the maximum of 2 is
  // answered without asking the camera.
  EXPECT_EQ(sdkJournal(), Strings{}) << "no guide port to drive";
}

TEST_F(Wendrith, TemperatureIsZeroWhenItCannotBeRead) {
  open();
  // Two ways lead to 0. Here the read itself fails, and the injection is used up by this one call.
  // Next the feature is marked as not implemented, and the result must be the same.
  arenaControlFailCall("acFloatGetValue", "DeviceTemperature", AC_ERR_IO, 0, 1);
  EXPECT_EQ(W(libGetTemp)(env(), obj()), 0.0f);
  arenaControlSetAccess(0, "DeviceTemperature", AC_ACCESS_MODE_NI);
  EXPECT_EQ(W(libGetTemp)(env(), obj()), 0.0f);
}

// One SDK call that fails during libInitCam, and what the host gets to see. A result of 3 means
// that the opening was given up; 0 means that the failure was logged or passed over and the camera
// opened.
struct InitFailure {
  const char* what;
  const char* function;
  const char* feature;
  Strings log;  // the lines from the failure on
  jint result;
  int32_t skip = 0;  // calls of the function on the feature that work first
};

class WendrithInitFailure : public Wendrith, public testing::WithParamInterface<InitFailure> {};

TEST_P(WendrithInitFailure, IsReportedInTheLog) {
  arenaControlFailCall(GetParam().function, GetParam().feature, AC_ERR_IO, GetParam().skip, 1);
  EXPECT_EQ(W(libInitCam)(env(), obj(), 0), GetParam().result);
  Strings lines = hostLog(jvm);
  const auto first = std::find(lines.begin(), lines.end(), GetParam().log.front());
  // Stops here when the first expected line is missing, since the comparison below starts at that
  // line and would have nothing to start from.
  ASSERT_NE(first, lines.end()) << "no line " << GetParam().log.front();
  // Only as many lines as the case lists are compared, beginning at the failure. Lines before it
  // are left open, and so are those after it, which lets a case where the opening goes on name a
  // single line.
  const Strings tail(first, std::min(lines.end(), first + static_cast<long>(GetParam().log.size())));
  EXPECT_EQ(tail, GetParam().log);
  // The count of open devices is checked where the creation of the device fails. The region and
  // binning cases fail later, when a device has already been created, and are judged by result and
  // log.
  if (GetParam().result != 0 && std::string(GetParam().function) == "acSystemCreateDevice") {
    EXPECT_EQ(arenaControlDevicesOpen(), 0);
  }
}

// The cases follow the opening from front to back: system, camera texts, device, region and
// binning end it with 3. A failure while the exposure interval is measured or Gamma is tested for
// writing does not, as the camera can be used without them.
INSTANTIATE_TEST_SUITE_P(
    Failures, WendrithInitFailure,
    testing::Values(
        InitFailure{"system cannot open",
                    "acOpenSystem",
                    nullptr,
                    {"ArenaInit OpenSystem Failed: acOpenSystem failed: injected -1010",
                     "could not pull camera info for camera 0"},
                    3},
        InitFailure{"vendor unreadable",
                    "acSystemGetDeviceVendor",
                    nullptr,
                    {"acSystemGetDeviceVendor failed: acSystemGetDeviceVendor failed: injected -1010",
                     "could not pull camera info for camera 0"},
                    3},
        InitFailure{
            "device cannot be created",
            "acSystemCreateDevice",
            nullptr,
            {"ArenaOpenCamera: acSystemCreateDevice failed: acSystemCreateDevice failed: injected -1010",
             "could not Open camera"},
            3},
        InitFailure{"region unreadable",
                    "acNodeMapGetIntegerValue",
                    "OffsetY",
                    {"ArenaGetROIFormat: acNodeMap failed: acNodeMapGetIntegerValue failed: injected -1010",
                     "libInitCam: Error fetching existing ROI"},
                    3},
        InitFailure{
            "binning unreadable",
            "acNodeMapGetIntegerValue",
            "BinningVertical",
            {"ArenaGetROIFormat: cannot get binning status: acNodeMapGetIntegerValue failed: injected -1010",
             "libInitCam: Error fetching existing ROI"},
            3,
            1},  // the first read is the one that keeps the binning before 1x1 is written
        InitFailure{"exposure interval unreadable goes on",
                    "acFloatGetValue",
                    "ExposureInterval",
                    {"ArenaMeasureExposureInterval failed: acFloatGetValue failed: injected -1010"},
                    0},
        InitFailure{"gain not writable goes on",
                    "acIsWritable",
                    "Gamma",
                    {"Camera ROI @ (0,0) size 1440 x 1080"},
                    0}),
    [](const testing::TestParamInfo<InitFailure>& info) { return testName(info.param.what); });

TEST_F(Wendrith, ASecondInitCamReplacesTheCameraAndAFailedOneLeavesNoneOpen) {
  open(0);
  ASSERT_EQ(W(libInitCam)(env(), obj(), 1), 0);
  EXPECT_EQ(arenaControlDevicesOpen(), 1);
  EXPECT_EQ(text(W(libGetCameraModel)(env(), obj())), "Vega-C");
  // The old device goes before the new one is created. The count of one open device above confirms
  // that the first was really destroyed and not just left behind.
  EXPECT_LT(sdkIndexOf("acSystemDestroyDevice"), sdkIndexOf("acSystemCreateDevice index=1"));
  // The creation fails after the device of camera 1 has already been given up, so there is no
  // camera to fall back on: no device is open and the handle must be null.
  arenaControlFailCall("acSystemCreateDevice", nullptr, AC_ERR_IO, 0, 1);
  EXPECT_EQ(W(libInitCam)(env(), obj(), 0), 3);
  EXPECT_EQ(arenaControlDevicesOpen(), 0);
  EXPECT_EQ(arenaCamera.device, nullptr);
}

TEST_F(Wendrith, TheSameCameraWhoseDeviceWillNotGoIsStillHeldAndOpensAtTheNextTry) {
  open(0);
  // The destruction of the old device fails once. The plug-in must then keep its handle, because
  // dropping it would leave a device open that nothing could close any more.
  arenaControlFailCall("acSystemDestroyDevice", nullptr, AC_ERR_IO, 0, 1);
  EXPECT_EQ(W(libInitCam)(env(), obj(), 0), 3);
  EXPECT_EQ(arenaControlDevicesOpen(), 1);
  EXPECT_EQ(W(libGetWidth)(env(), obj()), 1440) << "the camera is still ours";
  forget();
  // The injection is used up, so the held device can now be destroyed and created again. One
  // destroy call since the last forget and one open device show that none was leaked on the way.
  EXPECT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  EXPECT_EQ(arenaControlDevicesOpen(), 1);
  EXPECT_EQ(sdkCalls("acSystemDestroyDevice").size(), 1u);
  W(libCloseCam)(env(), obj());
  EXPECT_EQ(arenaControlDevicesOpen(), 0);
  EXPECT_EQ(arenaCamera.device, nullptr);
}

// The first of `expected` that is missing from `entries` in that order, or "" when all are there.
std::string missingInOrder(const Strings& entries, const Strings& expected) {
  // Counts how many of the expected entries were matched so far. Other entries may lie between the
  // matches, but the order must hold: for the entries a, x, b the list a, b is complete, while for
  // b, a the result is "a", as no a follows the b.
  size_t next = 0;
  for (const std::string& entry : entries) {
    if (next < expected.size() && entry == expected[next]) ++next;
  }
  return next < expected.size() ? expected[next] : "";
}

// libInitCam of another camera while camera 0 is open and streaming with an exposure of 20 ms.
struct ReplaceCase {
  const char* what;
  // Called after SetUp, so an injection strikes the replacing open and not the first one. The
  // lambdas in the list capture nothing and therefore convert to this plain function pointer.
  void (*arrange)();  // injections and camera settings before the call
  jint index;
  jint result;
  Strings log;  // in this order; all of the call's lines when exactLog
  bool exactLog;
  Strings journal;        // these SDK calls in this order
  Strings journalAbsent;  // no SDK call that starts so
  // Devices open after the call: 0 just for the case in which the old one was destroyed and the
  // new one could not be created.
  int32_t devicesOpen;
  const char* vendor;
  const char* model;
  jint exposure;          // libGetValue for id 1 afterwards
  // This also tells whether camera 0 must still be streaming. When a replacement succeeds it is
  // null as well, because opening a camera does not start its stream.
  const char* frameWait;  // the acDeviceGetBuffer call of the next frame; nullptr: no stream to fetch from
  void (*check)();        // what else must hold afterwards, or nullptr
};

// GoogleTest finds this function by the type of its argument and uses it to print the case in a
// failure; without it the raw bytes of the struct would be shown.
void PrintTo(const ReplaceCase& c, std::ostream* os) {
  *os << c.what;
}

class WendrithReplacingOpen : public Wendrith, public testing::WithParamInterface<ReplaceCase> {
 protected:
  void SetUp() override {
    Wendrith::SetUp();
    // The index must be 2, behind the fixture's own two cameras, because the cases ask for the new
    // camera by that number. It is added before the first opening, which fixes the device list.
    ASSERT_EQ(arenaControlAddCamera("Other Vendor", "Other-M", 640, 480, 0, 30.0), 2);
    openStreaming();
    // 20000 differs from the 10000 a camera opens with, so the exposure read back afterwards tells
    // whether the old or the new camera's settings are in force.
    ASSERT_EQ(W(libSetValue)(env(), obj(), 1, 20000), 0);
    forget();
  }
};

TEST_P(WendrithReplacingOpen, CommitsTheNewCameraOnlyOnceItIsOpen) {
  const ReplaceCase& c = GetParam();
  if (c.arrange != nullptr) c.arrange();
  EXPECT_EQ(W(libInitCam)(env(), obj(), c.index), c.result);
  const Strings lines = hostLog(jvm);
  if (c.exactLog) {
    EXPECT_EQ(lines, c.log);
  } else {
    EXPECT_EQ(missingInOrder(lines, c.log), "") << "missing from the log, in order";
  }
  const Strings journal = sdkJournal();
  EXPECT_EQ(missingInOrder(journal, c.journal), "") << "missing from the SDK journal, in order";
  // The index is below zero when no entry starts with the prefix, so this requires that the call
  // was not made.
  for (const std::string& prefix : c.journalAbsent) EXPECT_LT(sdkIndexOf(prefix), 0) << prefix;
  EXPECT_EQ(arenaControlDevicesOpen(), c.devicesOpen);
  // One field of the case decides both this check and the frame fetched below: if camera 0 is
  // still ours, its stream must be running again even when it was stopped on the way.
  EXPECT_EQ(arenaControlStreaming(0), c.frameWait != nullptr ? 1 : 0)
      << "the old stream runs while it is ours";
  EXPECT_EQ(text(W(libGetCameraVendor)(env(), obj())), c.vendor);
  EXPECT_EQ(text(W(libGetCameraModel)(env(), obj())), c.model);
  // After a failed opening the old exposure is still reported, even with no device left to ask.
  // The plug-in answers from the value it keeps, and a failed replacement must not overwrite it.
  EXPECT_EQ(W(libGetValue)(env(), obj(), 1), c.exposure);
  if (c.check != nullptr) c.check();

  forget();
  jbyteArray array = jvm.newByteArray(64 * 48);
  // Fetching a frame shows whether the stream can really be used and not merely whether a flag is
  // set. Without a stream the call must return 3 at once, with the two lines below in the log.
  const jint frame = W(libAcquireSingleFrame)(env(), obj(), nullptr, array, 0, JNI_FALSE);
  if (c.frameWait != nullptr) {
    EXPECT_EQ(frame, 0);
    EXPECT_EQ(sdkCalls("acDeviceGetBuffer"), Strings{c.frameWait});
  } else {
    EXPECT_EQ(frame, 3);
    EXPECT_EQ(hostLog(jvm), (Strings{"Video is not running", "image capture failed with code: -1008"}));
  }
}

// Camera 2 at 20 frames per second of up to 30, and the exposure of 10 ms it opens with.
void cameraTwoAtTwentyFramesPerSecond() {
  // The rate in force lies below the maximum of 30, so raising it to measure the interval is
  // visible. At 30 frames per second the longest exposure is 1e6 / 30 - 45 = 33288.333333, the
  // value the journal of the failed interval read must show.
  arenaControlSetFloat(2, "AcquisitionFrameRate", 20.0, 0.1, 30.0);
}

void expectRateAndExposureBack() {
  // Both values must be back: left at 30 frames per second with the longest exposure, the camera
  // would not match the 10000 the host is told.
  EXPECT_DOUBLE_EQ(floatOf(2, "AcquisitionFrameRate"), 20.0);
  EXPECT_DOUBLE_EQ(floatOf(2, "ExposureTime"), 10000.0);
}

// The cases differ in how far the opening gets. Vendor and model are read before the old camera is
// touched, so a failure there leaves the stream undisturbed. From the stop of the old stream on,
// the outcome depends on whether the old device could be destroyed: if not, it is started again;
// if so, it is gone for good.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, WendrithReplacingOpen,
    testing::Values(
        ReplaceCase{
            "a camera that is not there leaves the open one whole",
            nullptr,
            5,
            3,
            {"libInitCam 5",
             "acSystemGetDeviceVendor failed: acSystemGetDeviceVendor failed: no device at that index",
             "could not pull camera info for camera 5"},
            true,
            {},
            {"acDeviceStopStream", "acSystemDestroyDevice", "acSystemCreateDevice"},
            1,
            "Lucid Vision Labs",
            "Polaris-M",
            20000,
            "acDeviceGetBuffer timeout=540",
            [] { EXPECT_EQ(arenaCamera.cameraIndex, 0); }},
        ReplaceCase{
            "an unreadable model mixes no texts of two cameras",
            [] { arenaControlFailCall("acSystemGetDeviceModel", nullptr, AC_ERR_IO, 0, 1); },
            2,
            3,
            {"libInitCam 2", "acSystemGetDeviceModel failed: acSystemGetDeviceModel failed: injected -1010",
             "could not pull camera info for camera 2"},
            true,
            {"acSystemGetDeviceVendor index=2 length=64"},
            {"acDeviceStopStream", "acSystemDestroyDevice", "acSystemCreateDevice"},
            1,
            "Lucid Vision Labs",
            "Polaris-M",
            20000,
            "acDeviceGetBuffer timeout=540",
            nullptr},
        ReplaceCase{
            "a device that cannot be created leaves none after stopping the old stream",
            [] { arenaControlFailCall("acSystemCreateDevice", nullptr, AC_ERR_IO, 0, 1); },
            2,
            3,
            {"libInitCam 2",
             "ArenaOpenCamera: acSystemCreateDevice failed: acSystemCreateDevice failed: injected -1010",
             "could not Open camera"},
            true,
            {"acDeviceStopStream ", "acSystemDestroyDevice ", "acSystemCreateDevice index=2"},
            {},
            0,
            "Lucid Vision Labs",
            "Polaris-M",
            20000,
            nullptr,
            [] {
              // The handle was destroyed and must not be kept, and the streaming flag has to be
              // cleared with it, or a later start would take the stream for running.
              EXPECT_EQ(arenaCamera.device, nullptr);
              EXPECT_EQ(arenaCamera.streaming, 0);
            }},
        ReplaceCase{
            "an old device that will not go stays open and streaming, and no other is opened",
            [] { arenaControlFailCall("acSystemDestroyDevice", nullptr, AC_ERR_IO, 0, 1); },
            2,
            3,
            {"libInitCam 2",
             "ArenaOpenCamera: acSystemDestroyDevice failed: acSystemDestroyDevice failed: injected -1010",
             "could not Open camera"},
            true,
            {"acDeviceStopStream ", "acSystemDestroyDevice ",
             "acDeviceStartStreamNumBuffersAndFlags buffers=16 flags=0"},
            {"acSystemCreateDevice"},
            1,
            "Lucid Vision Labs",
            "Polaris-M",
            20000,
            "acDeviceGetBuffer timeout=540",
            [] {
              // The device could not be destroyed and is still open, so handle and index stay
              // those of camera 0, and the journal must show its stream started again with 16
              // buffers.
              EXPECT_NE(arenaCamera.device, nullptr);
              EXPECT_EQ(arenaCamera.cameraIndex, 0);
            }},
        ReplaceCase{"a replacing open stops the old stream before it destroys the device",
                    nullptr,
                    2,
                    0,
                    {"libInitCam 2", "Bayer pattern None 4", "ExposureInterval = 45.000000"},
                    false,
                    {"acDeviceStopStream ", "acSystemDestroyDevice ", "acSystemCreateDevice index=2"},
                    {},
                    1,
                    "Other Vendor",
                    "Other-M",
                    10000,
                    nullptr,
                    [] { EXPECT_EQ(arenaCamera.cameraIndex, 2); }},
        ReplaceCase{
            "a failed interval read puts frame rate and exposure back",
            [] {
              cameraTwoAtTwentyFramesPerSecond();
              // At this point the frame rate and the exposure have both been raised for the
              // measurement. The expected journal has the rate written back first and the exposure
              // after it.
              arenaControlFailCall("acFloatGetValue", "ExposureInterval", AC_ERR_IO, 0, 1);
            },
            2,
            0,
            {"Bayer pattern None 4",
             "ArenaMeasureExposureInterval failed: acFloatGetValue failed: injected -1010"},
            false,
            {"acFloatSetValue AcquisitionFrameRate=30.000000", "acFloatSetValue ExposureTime=33288.333333",
             "acFloatGetValue ExposureInterval", "acFloatSetValue AcquisitionFrameRate=20.000000",
             "acFloatSetValue ExposureTime=10000.000000"},
            {},
            1,
            "Other Vendor",
            "Other-M",
            10000,
            nullptr,
            expectRateAndExposureBack},
        ReplaceCase{"an unreadable exposure maximum puts the frame rate back",
                    [] {
                      cameraTwoAtTwentyFramesPerSecond();
                      // This read comes after the rate was raised but before the exposure is
                      // written. So just the rate has to be put back, and the case forbids a write
                      // of the exposure.
                      arenaControlFailCall("acFloatGetMax", "ExposureTime", AC_ERR_IO, 0, 1);
                    },
                    2,
                    0,
                    {"Bayer pattern None 4",
                     "ArenaMeasureExposureInterval failed: acFloatGetMax failed: injected -1010"},
                    false,
                    {"acFloatSetValue AcquisitionFrameRate=30.000000", "acFloatGetMax ExposureTime",
                     "acFloatSetValue AcquisitionFrameRate=20.000000"},
                    {"acFloatSetValue ExposureTime"},
                    1,
                    "Other Vendor",
                    "Other-M",
                    10000,
                    nullptr,
                    expectRateAndExposureBack}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return testName(info.param.what); });

// The calls that need a device, with none open: answered as for a missing camera, without ArenaC.
struct NoDeviceCase {
  const char* what;
  // The library calls return different number types, which are all widened to double here so that
  // one table can hold them. The zeros and threes expected are exact in it.
  double (*call)(JNIEnv*, jobject);
  double result;
  Strings log;
};

void PrintTo(const NoDeviceCase& c, std::ostream* os) {
  *os << c.what;
}

class WendrithWithoutDevice : public Wendrith, public testing::WithParamInterface<NoDeviceCase> {};

TEST_P(WendrithWithoutDevice, AnswersAsForAMissingCameraWithoutCallingTheSdk) {
  const NoDeviceCase& c = GetParam();
  // Having no device can mean that none was opened yet or that one was lost. The second state can
  // hold leftovers of the first camera, so both must give the same answers. The untouched state
  // has to come first, since the other one opens a camera.
  for (const char* state : {"no camera opened", "a failed replacing open"}) {
    SCOPED_TRACE(state);
    if (std::string(state) == "a failed replacing open") {
      open(0);
      arenaControlFailCall("acSystemCreateDevice", nullptr, AC_ERR_IO, 0, 1);
      // Camera 0 is destroyed before the creation of camera 1 fails, which leaves the plug-in
      // without a device although it had one.
      ASSERT_EQ(W(libInitCam)(env(), obj(), 1), 3);
      forget();
    }
    EXPECT_EQ(c.call(env(), obj()), c.result);
    EXPECT_EQ(hostLog(jvm), c.log);
    // An empty journal means that the plug-in noticed the missing device itself, rather than
    // passing a null handle to the SDK and reporting its error.
    EXPECT_EQ(sdkJournal(), Strings{});
  }
}

// Reads answer 0 and writes 3. The property ids are 0 for gain, 1 for exposure, 2 for gamma and 5
// for black level. The exposure write logs a line of its own before the general one, and the
// failed temperature and region reads log nothing.
INSTANTIATE_TEST_SUITE_P(
    Calls, WendrithWithoutDevice,
    testing::Values(
        NoDeviceCase{"acquisition start",
                     [](JNIEnv* e, jobject o) -> double { return W(libStartAcquisition)(e, o); },
                     3,
                     {"libStartAcquisition:", "Start Acquisition failed: no camera is open\n"}},
        NoDeviceCase{
            "temperature", [](JNIEnv* e, jobject o) -> double { return W(libGetTemp)(e, o); }, 0.0, {}},
        NoDeviceCase{"black level read",
                     [](JNIEnv* e, jobject o) -> double { return W(libGetValue)(e, o, 5); },
                     0,
                     {"libGetValue: No value for property: 5"}},
        NoDeviceCase{"black level maximum",
                     [](JNIEnv* e, jobject o) -> double { return W(libGetMax)(e, o, 5); },
                     0,
                     {"libGetMax: No value for property: 5"}},
        NoDeviceCase{"gain write",
                     [](JNIEnv* e, jobject o) -> double { return W(libSetValue)(e, o, 0, 100); },
                     3,
                     {"libSetValue: cannot set property 0"}},
        NoDeviceCase{"exposure write",
                     [](JNIEnv* e, jobject o) -> double { return W(libSetValue)(e, o, 1, 20000); },
                     3,
                     {"Exposure set failed\n", "libSetValue: cannot set property 1"}},
        NoDeviceCase{"gamma write",
                     [](JNIEnv* e, jobject o) -> double { return W(libSetValue)(e, o, 2, 150); },
                     3,
                     {"libSetValue: cannot set property 2"}},
        NoDeviceCase{"black level write",
                     [](JNIEnv* e, jobject o) -> double { return W(libSetValue)(e, o, 5, 10); },
                     3,
                     {"libSetValue: cannot set property 5"}},
        NoDeviceCase{
            "region width", [](JNIEnv* e, jobject o) -> double { return W(libGetWidth)(e, o); }, 0, {}},
        NoDeviceCase{
            "region height", [](JNIEnv* e, jobject o) -> double { return W(libGetHeight)(e, o); }, 0, {}}),
    [](const testing::TestParamInfo<NoDeviceCase>& info) { return testName(info.param.what); });

TEST_F(Wendrith, CloseEndsStreamDeviceAndSystemButKeepsTheTexts) {
  openStreaming();
  W(libCloseCam)(env(), obj());
  EXPECT_EQ(hostLog(jvm), Strings{"libCloseCamera:"});
  // The system owns the device and the device owns the stream, so they are ended from the inside
  // out. The whole journal is compared, so closing may not make other SDK calls.
  const Strings expected = {"acDeviceStopStream ", "acSystemDestroyDevice ", "acCloseSystem "};
  EXPECT_EQ(sdkJournal(), expected);
  EXPECT_EQ(arenaControlSystemsOpen(), 0);
  EXPECT_EQ(arenaControlDevicesOpen(), 0);
  // The texts are copies held by the plug-in: the host can still ask for the model once the device
  // is gone.
  EXPECT_EQ(text(W(libGetCameraModel)(env(), obj())), "Polaris-M");
  jbyteArray array = jvm.newByteArray(64 * 48);
  EXPECT_EQ(W(libAcquireSingleFrame)(env(), obj(), nullptr, array, 0, JNI_FALSE), 3);
  EXPECT_TRUE(logged(jvm, "Video is not running"));
}

TEST_F(Wendrith, CameraTextsThatAreNotUtf8ReachTheHostWithQuestionMarks) {
  arenaControlClearCameras();
  // The vendor is valid UTF-8 and must pass unchanged. In the model the byte FF cannot occur in
  // UTF-8, and the last byte starts a sequence that does not go on; each becomes one question
  // mark. The literal is split after \xFF because the letters d and e that follow are hexadecimal
  // digits and would be taken into the escape.
  arenaControlAddCamera("Lucid \xC3\xA9",
                        "Mo\xFF"
                        "del\xC3",
                        640, 480, 0, 30.0);
  EXPECT_EQ(text(W(libCamNames)(env(), obj())), "Mo?del?");
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  EXPECT_EQ(text(W(libGetCameraVendor)(env(), obj())), "Lucid \xC3\xA9");
}

// Features by name.

struct IntegerCase {
  const char* what;
  // The range and step of the feature, the value that is asked for, and the value that must arrive
  // in the camera.
  int64_t minimum, maximum, increment, value, written;
};

class WendrithIntegerNode : public Wendrith, public testing::WithParamInterface<IntegerCase> {};

TEST_P(WendrithIntegerNode, WritesTheValueMovedOntoTheGridAndIntoTheRange) {
  open();
  const IntegerCase& c = GetParam();
  arenaControlSetInteger(0, "TestInteger", c.minimum, c.minimum, c.maximum, c.increment);
  forget();
  EXPECT_EQ(ArenaSetIntegerNode(nodeMap(), "TestInteger", c.value), 0);
  EXPECT_EQ(integerOf(0, "TestInteger"), c.written);
  // The journal must hold one write with the corrected value. The grid is applied before the SDK
  // is called, not by trying a value and repairing a refusal.
  EXPECT_EQ(sdkCalls("acIntegerSetValue"),
            Strings{"acIntegerSetValue TestInteger=" + std::to_string(c.written)});
  EXPECT_TRUE(jvm.logs().empty());
}

// The grid starts at the minimum, not at 0: 30 with minimum 8 and step 16 is 8 + 1 * 16 = 24. The
// limit is applied before the grid: 1440 is cut to 1436, which is 1420 above the minimum of 16, so
// 177 whole steps of 8 give 1432. A step of 0 means no grid and must not be used as a divisor.
INSTANTIATE_TEST_SUITE_P(Grid, WendrithIntegerNode,
                         testing::Values(IntegerCase{"down onto the grid", 0, 4096, 4, 1023, 1020},
                                         IntegerCase{"grid from the minimum", 8, 4096, 16, 30, 24},
                                         IntegerCase{"below the minimum", 8, 4096, 16, 3, 8},
                                         IntegerCase{"above the maximum", 0, 1000, 4, 5000, 1000},
                                         IntegerCase{"above a maximum off the grid", 16, 1436, 8, 1440, 1432},
                                         IntegerCase{"no increment takes every value", 0, 100, 0, 37, 37},
                                         IntegerCase{"negative minimum", -100, 100, 10, 15, 10}),
                         [](const testing::TestParamInfo<IntegerCase>& info) {
                           return testName(info.param.what);
                         });

TEST_F(Wendrith, IntegerFeatureThatIsReadOnlyIsRefusedWithoutAWrite) {
  open();
  arenaControlSetInteger(0, "TestInteger", 0, 0, 100, 1);
  arenaControlSetAccess(0, "TestInteger", AC_ACCESS_MODE_RO);
  forget();
  EXPECT_EQ(ArenaSetIntegerNode(nodeMap(), "TestInteger", 5), -1001);
  EXPECT_TRUE(sdkCalls("acIntegerSetValue").empty());
  // The access is tested before the range is read, so a feature that cannot be written costs no
  // further calls.
  EXPECT_TRUE(sdkCalls("acIntegerGetMin").empty());
}

// A format text the camera reports, with the mode7 flag at that time, and the status and image
// type it must be turned into.
struct ReadFormatCase {
  const char* text;
  int32_t mode7;
  int32_t status;
  int32_t code;
};

class WendrithReadFormat : public Wendrith, public testing::WithParamInterface<ReadFormatCase> {};

TEST_P(WendrithReadFormat, MapsThePixelFormatTextToItsImageType) {
  open();
  arenaControlSetEnumeration(0, "PixelFormat", GetParam().text);
  // The flag is set directly in the shared camera state, as the test is about the mapping alone.
  // It belongs to the input: Mono10p is type 0 with the flag off and type 2 with it on.
  arenaCamera.mode7 = GetParam().mode7;
  // 99 is no result in the table. For the unknown format this shows that -1 is really stored, and
  // not that the variable was left as it was.
  int32_t code = 99;
  EXPECT_EQ(ArenaGetImageFormat(env(), obj(), &arenaCamera, &code), GetParam().status);
  EXPECT_EQ(code, GetParam().code);
  if (GetParam().status != 0) {
    EXPECT_EQ(hostLog(jvm), Strings{std::string("ArenaGetImageFormat: unknown PixelFormatEntry '") +
                                    GetParam().text + "'\n"});
  } else {
    EXPECT_TRUE(jvm.logs().empty());
  }
  // The camera state is global and outlives this test object, so the flag must not stay set for
  // whatever runs next.
  arenaCamera.mode7 = 0;
}

// The odd spellings show that upper and lower case do not matter. RGB8 stands for a format without
// an image type: status -1001, type -1 and a log line that quotes the text.
INSTANTIATE_TEST_SUITE_P(
    Formats, WendrithReadFormat,
    testing::Values(ReadFormatCase{"Mono8", 0, 0, 0}, ReadFormatCase{"mOnO10P", 0, 0, 0},
                    ReadFormatCase{"MONO10p", 1, 0, 2}, ReadFormatCase{"Mono10", 0, 0, 1},
                    ReadFormatCase{"Mono12Packed", 0, 0, 5}, ReadFormatCase{"Mono16", 1, 0, 6},
                    ReadFormatCase{"BayerBG16", 0, 0, 14}, ReadFormatCase{"RGB8", 0, -1001, -1}));

struct WriteFormatCase {
  int32_t code;
  int32_t mode7;
  const char* entry;  // nullptr: refused
  const char* depth;  // nullptr: "ADCBitDepth" left alone
};

class WendrithWriteFormat : public Wendrith, public testing::WithParamInterface<WriteFormatCase> {};

TEST_P(WendrithWriteFormat, WritesTheEntryAndTheConverterDepthOfTheCode) {
  open();
  const WriteFormatCase& c = GetParam();
  // Setting an entry through the control also adds it to those the camera offers, so the order
  // matters at the end: the loop finishes with Mono8, the format the camera has when the call
  // under test begins.
  arenaControlSetEnumeration(0, "PixelFormat", "BayerGR8");  // offered, so every entry can be written
  for (const char* entry : {"Mono12Packed", "BayerRG16", "BayerGR16", "BayerGB8", "BayerGB16", "BayerBG8",
                            "BayerBG16", "BayerRG8", "Mono8"}) {
    arenaControlSetEnumeration(0, "PixelFormat", entry);
  }
  // A known depth to start from. The Bayer cases expect it to be still there, which would prove
  // nothing if the depth were unknown.
  arenaControlSetEnumeration(0, "ADCBitDepth", "Bits12");
  arenaCamera.mode7 = c.mode7;
  forget();
  const int32_t status = ArenaSetImageFormat(env(), obj(), &arenaCamera, c.code);
  // Put back before the checks, because the branch for refused codes returns early.
  arenaCamera.mode7 = 0;
  if (c.entry == nullptr) {
    EXPECT_EQ(status, -1019);
    EXPECT_EQ(hostLog(jvm), Strings{"ArenaSetROIFormat: unknown image type " + std::to_string(c.code)});
    // An unknown code must be refused before the camera is touched, so that neither format nor
    // depth is half changed.
    EXPECT_TRUE(sdkJournal().empty());
    return;
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(enumOf(0, "PixelFormat"), c.entry);
  EXPECT_EQ(enumOf(0, "ADCBitDepth"), c.depth != nullptr ? c.depth : "Bits12");
  Strings expected = {std::string("ArenaSetImageFormat: Pixel Format '") + c.entry + "' requested",
                      std::string("ArenaSetImageFormat: Pixel Format set to '") + c.entry + "'"};
  if (c.depth != nullptr) {
    // Adding 4 skips the word "Bits" of the entry, as the log gives just the number: "Bits10"
    // becomes "10".
    expected.push_back("ArenaSetImageFormat: ADC Depth " + std::string(c.depth + 4) + " requested");
  } else {
    expected.push_back("ArenaSetImageFormat: ADC depth unchanged");
    EXPECT_TRUE(sdkCalls("acNodeMapSetEnumerationValue ADCBitDepth").empty());
  }
  EXPECT_EQ(hostLog(jvm), expected);
}

// mode7 turns type 0 from Mono8 into Mono10p and raises the depth of the Mono16 entry from 10 to
// 12 bits. The Bayer types leave the depth alone. 15 and -1 lie just outside the types 0 to 14.
INSTANTIATE_TEST_SUITE_P(
    Codes, WendrithWriteFormat,
    testing::Values(WriteFormatCase{0, 0, "Mono8", "Bits8"}, WriteFormatCase{0, 1, "Mono10p", "Bits10"},
                    WriteFormatCase{2, 0, "Mono8", "Bits8"}, WriteFormatCase{1, 1, "Mono10", "Bits10"},
                    WriteFormatCase{3, 0, "Mono12", "Bits10"}, WriteFormatCase{4, 1, "Mono12p", "Bits12"},
                    WriteFormatCase{6, 0, "Mono16", "Bits10"}, WriteFormatCase{6, 1, "Mono16", "Bits12"},
                    WriteFormatCase{9, 0, "BayerGR8", nullptr}, WriteFormatCase{14, 1, "BayerBG16", nullptr},
                    WriteFormatCase{15, 0, nullptr, nullptr}, WriteFormatCase{-1, 0, nullptr, nullptr}));

TEST_F(Wendrith, ImageFormatThatTheCameraRefusesIsLoggedWithTheSdkError) {
  open();
  // Unlike the test above, nothing has added the entry to the camera's list, so the SDK refuses
  // it. The request is still logged first, and the failure line names the entry.
  EXPECT_NE(ArenaSetImageFormat(env(), obj(), &arenaCamera, 5), 0);  // Mono12Packed is not offered
  EXPECT_EQ(hostLog(jvm), (Strings{"ArenaSetImageFormat: Pixel Format 'Mono12Packed' requested",
                                   "ArenaSetImageFormat: set pixel format Mono12Packed failed: "
                                   "acNodeMapSetEnumerationValue failed: no such entry"}));
}

// Properties.

TEST_F(Wendrith, GainCrossesTimesAHundredAndIsClampedIntoItsRange) {
  open();
  EXPECT_EQ(W(libGetValue)(env(), obj(), 0), 0);
  EXPECT_EQ(W(libGetMin)(env(), obj(), 0), 0);
  EXPECT_EQ(W(libGetMax)(env(), obj(), 0), 4800);
  // The host counts gain in hundredths: 1250 is written as 12.5, and the camera's range of 0 to 48
  // reads as 0 to 4800.
  EXPECT_EQ(W(libSetValue)(env(), obj(), 0, 1250), 0);
  EXPECT_DOUBLE_EQ(floatOf(0, "Gain"), 12.5);
  EXPECT_EQ(W(libGetValue)(env(), obj(), 0), 1250);
  // 9999 would be 99.99 and is written as 48, the maximum; -20 ends at 0. Both count as success
  // and log nothing, so the host learns the real value just by reading it back.
  EXPECT_EQ(W(libSetValue)(env(), obj(), 0, 9999), 0);
  EXPECT_EQ(W(libGetValue)(env(), obj(), 0), 4800);
  EXPECT_EQ(W(libSetValue)(env(), obj(), 0, -20), 0);
  EXPECT_EQ(W(libGetValue)(env(), obj(), 0), 0);
  EXPECT_TRUE(jvm.logs().empty());
}

struct GammaCase {
  jint host;
  double written;
};

class WendrithGamma : public Wendrith, public testing::WithParamInterface<GammaCase> {};

// A host value of 0 or less means neutral gamma, 1.0, rather than the lowest value. Others are
// divided by 100 and then limited: 10 would be 0.1 and becomes 0.2, 900 would be 9.0 and becomes
// 4.0.
TEST_P(WendrithGamma, HostValueOverAHundredOrOneWhenNotPositive) {
  open();
  EXPECT_EQ(W(libGetValue)(env(), obj(), 2), 100) << "set to 1.0 at open";
  EXPECT_EQ(W(libSetValue)(env(), obj(), 2, GetParam().host), 0);
  EXPECT_DOUBLE_EQ(floatOf(0, "Gamma"), GetParam().written);
  // Adding 0.5 rounds to the nearest whole number before the cast cuts the fraction: 0.2 * 100 +
  // 0.5 is 20.5, which gives 20.
  EXPECT_EQ(W(libGetValue)(env(), obj(), 2), static_cast<jint>(GetParam().written * 100.0 + 0.5));
}

INSTANTIATE_TEST_SUITE_P(Values, WendrithGamma,
                         testing::Values(GammaCase{0, 1.0}, GammaCase{-5, 1.0}, GammaCase{250, 2.5},
                                         GammaCase{10, 0.2}, GammaCase{900, 4.0}));

TEST_F(Wendrith, BlackLevelIsReadFromTheCameraAtEveryRequestTimesTen) {
  open();
  EXPECT_EQ(W(libGetValue)(env(), obj(), 5), 50);
  EXPECT_EQ(W(libGetMax)(env(), obj(), 5), 1000);
  EXPECT_EQ(W(libSetValue)(env(), obj(), 5, 123), 0);
  // Black level is scaled by 10 and not by 100, so 123 is 12.3. That value has no exact double,
  // hence the small tolerance.
  EXPECT_NEAR(floatOf(0, "BlackLevel"), 12.3, 1e-9);
  // Changes the level in the camera behind the plug-in's back. Reading 75 and not 123 shows that
  // the value is fetched anew instead of remembered.
  arenaControlSetFloat(0, "BlackLevel", 7.5, 0.0, 100.0);
  EXPECT_EQ(W(libGetValue)(env(), obj(), 5), 75);
  arenaControlFailCall("acFloatGetMax", "BlackLevel", AC_ERR_IO, 0, 1);
  forget();
  EXPECT_EQ(W(libGetMax)(env(), obj(), 5), 0);
  EXPECT_EQ(hostLog(jvm), Strings{"libGetMax: No value for property: 5"});
}

TEST_F(Wendrith, ExposureRangeIsAMillisecondUpToTheSlowestFramePeriod) {
  open();
  // The lower limit is a fixed 1000 microseconds. The upper limit of 10000000 is one frame period
  // at 0.1 frames per second, 1e6 / 0.1, and not the shorter exposure that the present frame rate
  // would allow.
  EXPECT_EQ(W(libGetMin)(env(), obj(), 1), 1000) << "whatever the camera's own minimum";
  EXPECT_EQ(W(libGetMax)(env(), obj(), 1), 10000000);
  EXPECT_EQ(W(libGetValue)(env(), obj(), 1), 10000);
}

TEST_F(Wendrith, ExposureSetsTheFrameRateFirstFromTheExposureInterval) {
  // The interval has to be in place before the camera is opened, because it is measured there and
  // used for later exposures.
  arenaControlSetFloat(0, "ExposureInterval", 100.0, 0.0, 1e6);
  arenaControlSetFloat(0, "AcquisitionFrameRate", 60.0, 0.1, 200.0);
  open();
  EXPECT_EQ(W(libSetValue)(env(), obj(), 1, 10000), 0);
  const Strings writes = sdkCalls("acFloatSetValue");
  ASSERT_EQ(writes.size(), 2u);
  // The rate is 1e6 / (exposure + interval) = 1e6 / (10000 + 100) = 99.009901. It goes first
  // because the camera's longest exposure follows from the rate in force; a longer exposure would
  // be out of range until the rate is lowered.
  EXPECT_EQ(writes[0], "acFloatSetValue AcquisitionFrameRate=99.009901");
  EXPECT_EQ(writes[1], "acFloatSetValue ExposureTime=10000.000000");

  // A rate above the camera's fastest is clamped, and the exposure still written.
  forget();
  // 1e6 / (1000 + 100) is about 909 frames per second, above the camera's 200, so 200 is written.
  // The short exposure fits into that frame period all the same.
  EXPECT_EQ(W(libSetValue)(env(), obj(), 1, 1000), 0);
  EXPECT_EQ(sdkCalls("acFloatSetValue"), (Strings{"acFloatSetValue AcquisitionFrameRate=200.000000",
                                                  "acFloatSetValue ExposureTime=1000.000000"}));
  EXPECT_EQ(W(libGetValue)(env(), obj(), 1), 1000);
}

TEST_F(Wendrith, ExposureThatCannotBeWrittenIsLoggedOrRefused) {
  open();
  arenaControlSetAccess(0, "ExposureTime", AC_ACCESS_MODE_RO);
  // Kept for comparison: the rate is changed before the exposure, so a refused exposure must bring
  // the old rate back.
  const double rate = floatOf(0, "AcquisitionFrameRate");
  EXPECT_EQ(W(libSetValue)(env(), obj(), 1, 20000), 3) << "the camera kept its exposure";
  EXPECT_EQ(hostLog(jvm), (Strings{"ArenaSetExposure: ExposureTime node not writable\n",
                                   "Exposure set failed\n", "libSetValue: cannot set property 1"}));
  EXPECT_DOUBLE_EQ(floatOf(0, "AcquisitionFrameRate"), rate) << "the frame rate of the exposure in force";
  EXPECT_EQ(W(libGetValue)(env(), obj(), 1), 10000);
  arenaControlSetAccess(0, "ExposureTime", AC_ACCESS_MODE_RW);
  forget();
  // The feature now passes the access test and the write itself fails, so the line about the node
  // is missing from the log. The effect must be the same: result 3, the old exposure reported and
  // the old rate in the camera.
  arenaControlFailCall("acFloatSetValue", "ExposureTime", AC_ERR_IO, 0, 1);
  EXPECT_EQ(W(libSetValue)(env(), obj(), 1, 20000), 3);
  EXPECT_EQ(hostLog(jvm), (Strings{"Exposure set failed\n", "libSetValue: cannot set property 1"}));
  EXPECT_EQ(W(libGetValue)(env(), obj(), 1), 10000) << "a failed write stores nothing";
  EXPECT_DOUBLE_EQ(floatOf(0, "AcquisitionFrameRate"), rate);
  forget();
  // Without its limits the frame rate cannot be clamped, so the exposure is refused as a whole
  // instead of being written at a rate that may not suit it.
  arenaControlFailCall("acFloatGetMin", "AcquisitionFrameRate", AC_ERR_IO, 0, 1);
  EXPECT_EQ(W(libSetValue)(env(), obj(), 1, 20000), 3);
  EXPECT_EQ(hostLog(jvm), (Strings{" ArenaSetExposure: Cannot read min/max AcquisitionFramerateNode",
                                   "Exposure set failed\n", "libSetValue: cannot set property 1"}));
}

TEST_F(Wendrith, ExposureMaximumWithoutAUsableSlowestRateIsTheFeaturesOwn) {
  // A slowest rate of 0 has no finite frame period, so the usual maximum of 1e6 divided by that
  // rate cannot be formed. The camera's own maximum is used instead, 16621.67, which crosses as
  // 16621.
  arenaControlSetFloat(0, "AcquisitionFrameRate", 60.0, 0.0, 60.0);
  open();
  EXPECT_EQ(W(libGetMax)(env(), obj(), 1), 16621) << "1e6 / 60 - 45 at the fastest rate";
}

TEST_F(Wendrith, GainThatCannotBeWrittenIsLoggedOrRefused) {
  open();
  arenaControlSetAccess(0, "Gain", AC_ACCESS_MODE_RO);
  EXPECT_EQ(W(libSetValue)(env(), obj(), 0, 100), 3);
  EXPECT_EQ(hostLog(jvm),
            (Strings{"ArenaSetGain: Gain node not writable\n", "libSetValue: cannot set property 0"}));
  // A feature that is not writable is noticed by its access mode, without trying a write.
  EXPECT_TRUE(sdkCalls("acFloatSetValue").empty());
  arenaControlSetAccess(0, "Gain", AC_ACCESS_MODE_RW);
  forget();
  arenaControlFailCall("acFloatGetMax", "Gain", AC_ERR_IO, 0, 1);
  EXPECT_EQ(W(libSetValue)(env(), obj(), 0, 100), 3);
  EXPECT_EQ(hostLog(jvm),
            (Strings{" ArenaSetGain: Cannot read min/max", "libSetValue: cannot set property 0"}));
  forget();
  // Gamma is checked with its own range read, and the log line it shares with gain is expected
  // word for word.
  arenaControlFailCall("acFloatGetMin", "Gamma", AC_ERR_IO, 0, 1);
  EXPECT_EQ(W(libSetValue)(env(), obj(), 2, 150), 3);
  EXPECT_EQ(hostLog(jvm),
            (Strings{" ArenaSetGain: Cannot read min/max", "libSetValue: cannot set property 2"}));
  forget();
  arenaControlSetAccess(0, "BlackLevel", AC_ACCESS_MODE_RO);
  EXPECT_EQ(W(libSetValue)(env(), obj(), 5, 10), 3);
  EXPECT_EQ(hostLog(jvm), (Strings{"ArenaSetBlackLevel: BlackLevelNode node not writable\n",
                                   "libSetValue: cannot set property 5"}));
}

TEST_F(Wendrith, PropertyIdsZeroToSixAreAvailableAndOnlyTheFirstSixWritable) {
  open();
  for (jint id : {-1, 7, 100}) EXPECT_EQ(W(libIsAvailable)(env(), obj(), id), JNI_FALSE) << id;
  // Available means that the id lies within 0 to 6. It does not promise that the property does
  // anything, as the loops below show for 3, 4 and 6.
  for (jint id = 0; id <= 6; ++id) EXPECT_EQ(W(libIsAvailable)(env(), obj(), id), JNI_TRUE) << id;
  for (jint id : {3, 4}) {
    forget();
    // The ids 3 and 4 take a value and drop it: the write succeeds, the read gives 0, and neither
    // the camera nor the log hears of it.
    EXPECT_EQ(W(libSetValue)(env(), obj(), id, 77), 0);
    EXPECT_EQ(W(libGetValue)(env(), obj(), id), 0);
    EXPECT_TRUE(sdkJournal().empty()) << id;
    EXPECT_TRUE(jvm.logs().empty()) << id;
  }
  for (jint id : {6, 7, -1}) {
    forget();
    // Id 6 counts as available but is treated here like the unknown 7 and -1. The write logs one
    // line, and the two reads log two each, one from the lookup and one from the caller.
    EXPECT_EQ(W(libSetValue)(env(), obj(), id, 1), 3);
    EXPECT_EQ(W(libGetValue)(env(), obj(), id), 0);
    EXPECT_EQ(W(libGetMin)(env(), obj(), id), 0);
    const std::string n = std::to_string(id);
    EXPECT_EQ(
        hostLog(jvm),
        (Strings{"libSetValue: unknown property type " + n, "getArenaProperty: No values for property: " + n,
                 "libGetValue: No value for property: " + n, "getArenaProperty: No values for property: " + n,
                 "libGetMin: No value for property: " + n}));
    EXPECT_TRUE(sdkJournal().empty());
  }
}

TEST_F(Wendrith, PropertyValuesBeyondAnIntSaturate) {
  // The maximum of 1e12 times 100 is 1e14, far beyond a 32-bit integer. Converting such a double
  // to an int is undefined in C++, so the value must be limited first; the host gets the largest
  // int.
  arenaControlSetFloat(0, "Gain", 0.0, 0.0, 1e12);
  open();
  EXPECT_EQ(W(libGetMax)(env(), obj(), 0), 2147483647);
}

// Host values whose hundredth has no exact double: scaled back they fall just short of the whole
// number, which truncation would turn into one less than the host set.
struct RoundTripCase {
  jint id;
  jint host;
};

class WendrithScaledRoundTrip : public Wendrith, public testing::WithParamInterface<RoundTripCase> {};

// For 29 the camera holds 0.29, and 0.29 * 100 is 28.999999999999996 as a double. Cutting the
// fraction would report 28, and a host that writes back what it reads would let the value creep
// down.
TEST_P(WendrithScaledRoundTrip, ReadsBackTheValueTheHostSet) {
  open();
  ASSERT_EQ(W(libSetValue)(env(), obj(), GetParam().id, GetParam().host), 0);
  EXPECT_EQ(W(libGetValue)(env(), obj(), GetParam().id), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(GainAndGamma, WendrithScaledRoundTrip,
                         testing::Values(RoundTripCase{0, 29}, RoundTripCase{0, 57}, RoundTripCase{0, 1606},
                                         RoundTripCase{2, 29}, RoundTripCase{2, 115}, RoundTripCase{2, 201}));

TEST_F(Wendrith, CameraValuesCrossAsTheirWholeHundredthsAndRealFractionsAreCut) {
  // These values and limits come from the camera and not from the host, so the correction must
  // work without knowing what the host once wrote. Limits one too low would keep the host from
  // reaching the ends of the range.
  arenaControlSetFloat(0, "Gain", 0.29, 0.0, 0.57);
  arenaControlSetFloat(0, "Gamma", 1.0, 0.29, 1.15);
  open();
  EXPECT_EQ(W(libGetValue)(env(), obj(), 0), 29);
  EXPECT_EQ(W(libGetMax)(env(), obj(), 0), 57);
  EXPECT_EQ(W(libGetMin)(env(), obj(), 2), 29);
  EXPECT_EQ(W(libGetMax)(env(), obj(), 2), 115);
  // 1.2345 * 10 is 12.345 and crosses as 12. The correction is meant for the tiny error of a
  // double and does not hide a real fraction.
  arenaControlSetFloat(0, "BlackLevel", 1.2345, 0.0, 100.0);
  EXPECT_EQ(W(libGetValue)(env(), obj(), 5), 12) << "a fraction of the host's step is cut";
}

// Region.

struct ClipCase {
  const char* what;
  jint x, y, width, height;
  // The list is compared as a whole, so a write of a value that does not change makes the case
  // fail too.
  Strings writes;  // acIntegerSetValue entries, in order
};

class WendrithClipOrder : public Wendrith, public testing::WithParamInterface<ClipCase> {};

TEST_P(WendrithClipOrder, WritesOffsetAndSizeInTheOrderThatKeepsTheRegionInside) {
  open();
  // A region in the middle of the 1440 x 1080 sensor, so that the cases can move and resize it in
  // both directions.
  W(libSetClip)(env(), obj(), 400, 300, 640, 480, JNI_FALSE);
  forget();
  const ClipCase& c = GetParam();
  EXPECT_EQ(W(libSetClip)(env(), obj(), c.x, c.y, c.width, c.height, JNI_FALSE), 0);
  EXPECT_EQ(sdkCalls("acIntegerSetValue"), c.writes);
  EXPECT_EQ(W(libGetWidth)(env(), obj()), c.width);
  EXPECT_EQ(W(libGetHeight)(env(), obj()), c.height);
}

// At no step may offset plus size leave the sensor. Up and taller shows why: a height of 900 at
// offset 300 would end at 1200, beyond 1080, so the offset goes to 100 first. When the region
// shrinks and moves away from the origin, the size goes first.
INSTANTIATE_TEST_SUITE_P(
    Moves, WendrithClipOrder,
    testing::Values(ClipCase{"unchanged", 400, 300, 640, 480, {}},
                    ClipCase{"right and narrower",
                             500,
                             300,
                             320,
                             480,
                             {"acIntegerSetValue Width=320", "acIntegerSetValue OffsetX=500"}},
                    ClipCase{"left and wider",
                             100,
                             300,
                             1000,
                             480,
                             {"acIntegerSetValue OffsetX=100", "acIntegerSetValue Width=1000"}},
                    ClipCase{"down and lower",
                             400,
                             500,
                             640,
                             200,
                             {"acIntegerSetValue Height=200", "acIntegerSetValue OffsetY=500"}},
                    ClipCase{"up and taller",
                             400,
                             100,
                             640,
                             900,
                             {"acIntegerSetValue OffsetY=100", "acIntegerSetValue Height=900"}},
                    ClipCase{"size only",
                             400,
                             300,
                             320,
                             240,
                             {"acIntegerSetValue Width=320", "acIntegerSetValue Height=240"}}),
    [](const testing::TestParamInfo<ClipCase>& info) { return testName(info.param.what); });

TEST_F(Wendrith, ClipLogsTheOldAndNewRegionAndRewritesTheExposure) {
  open();
  ASSERT_EQ(W(libSetValue)(env(), obj(), 1, 20000), 0);
  forget();
  // The exposure is written again after the region although the host did not change it, and the
  // log gives the value of 20000 set above and not the one from opening.
  EXPECT_EQ(W(libSetClip)(env(), obj(), 8, 4, 320, 240, JNI_FALSE), 0);
  EXPECT_EQ(hostLog(jvm), (Strings{"libSetClip: mode7=0", "Current ROI (0,0,1440,1080)",
                                   "Set new ROI: (8,4,320,240)", "libSetClip: Reset exp to 20000.000000"}));
  EXPECT_EQ(sdkCalls("acFloatSetValue ExposureTime"), Strings{"acFloatSetValue ExposureTime=20000.000000"});
  // The region is read as it is, then read again, sizes first, right before it is changed.
  const Strings reads = sdkCalls("acNodeMapGetIntegerValue");
  const Strings expected = {
      "acNodeMapGetIntegerValue Width",           "acNodeMapGetIntegerValue Height",
      "acNodeMapGetIntegerValue OffsetX",         "acNodeMapGetIntegerValue OffsetY",
      "acNodeMapGetIntegerValue BinningVertical", "acNodeMapGetIntegerValue BinningHorizontal",
      "acNodeMapGetIntegerValue Height",          "acNodeMapGetIntegerValue Width",
      "acNodeMapGetIntegerValue OffsetY",         "acNodeMapGetIntegerValue OffsetX",
      "acNodeMapGetIntegerValue BinningVertical", "acNodeMapGetIntegerValue BinningHorizontal"};
  EXPECT_EQ(reads, expected);
}

TEST_F(Wendrith, ClipValuesOffTheGridAreMovedOntoIt) {
  open();
  // 9, 5, 323 and 241 become 8, 4, 320 and 240. The call still succeeds, so the host has to read
  // the size back to learn what it got.
  EXPECT_EQ(W(libSetClip)(env(), obj(), 9, 5, 323, 241, JNI_FALSE), 0);
  EXPECT_EQ(W(libGetWidth)(env(), obj()), 320);
  EXPECT_EQ(W(libGetHeight)(env(), obj()), 240);
  EXPECT_EQ(integerOf(0, "OffsetX"), 8);
  EXPECT_EQ(integerOf(0, "OffsetY"), 4);
}

TEST_F(Wendrith, ClipWhileStreamingStopsAndRestartsOnlyForAChange) {
  openStreaming(64, 48);
  // The region and mode7 are those already in force. Stopping the stream would cost frames for
  // nothing, yet the exposure is still written again.
  EXPECT_EQ(W(libSetClip)(env(), obj(), 0, 0, 64, 48, JNI_FALSE), 0);
  EXPECT_TRUE(sdkCalls("acDeviceStopStream").empty());
  EXPECT_TRUE(sdkCalls("acDeviceStartStream").empty());
  EXPECT_TRUE(logged(jvm, "libSetClip: Reset exp to 10000.000000"));
  EXPECT_EQ(sdkCalls("acFloatSetValue ExposureTime"), Strings{"acFloatSetValue ExposureTime=10000.000000"});

  forget();
  EXPECT_EQ(W(libSetClip)(env(), obj(), 0, 0, 128, 96, JNI_FALSE), 0);
  const int stop = sdkIndexOf("acDeviceStopStream");
  const int write = sdkIndexOf("acIntegerSetValue Width=128");
  const int start = sdkIndexOf("acDeviceStartStreamNumBuffersAndFlags buffers=16 flags=0");
  // A missing stop would have an index below zero and would pass the order check that follows, so
  // its presence is tested first.
  ASSERT_GE(stop, 0);
  EXPECT_LT(stop, write);
  EXPECT_LT(write, start);
  EXPECT_EQ(arenaControlStreaming(0), 1);
  EXPECT_EQ(arenaCamera.streaming, 1);
}

TEST_F(Wendrith, Mode7SwitchesMono8ToMono10pWithTenBitsAndBack) {
  openStreaming(64, 48);
  // The region is unchanged and just the last argument differs. The image type remains 0; mode7
  // alone decides that this now means Mono10p with 10 bits.
  EXPECT_EQ(W(libSetClip)(env(), obj(), 0, 0, 64, 48, JNI_TRUE), 0);
  EXPECT_EQ(enumOf(0, "PixelFormat"), "Mono10p");
  EXPECT_EQ(enumOf(0, "ADCBitDepth"), "Bits10");
  EXPECT_TRUE(logged(jvm, "libSetClip: Set image format to 0, mode7=1"));
  EXPECT_EQ(sdkCalls("acDeviceStopStream").size(), 1u) << "a mode7 change alone stops the stream";
  EXPECT_EQ(arenaControlStreaming(0), 1);
  EXPECT_EQ(W(libSetClip)(env(), obj(), 0, 0, 64, 48, JNI_FALSE), 0);
  EXPECT_EQ(enumOf(0, "PixelFormat"), "Mono8");
  EXPECT_EQ(enumOf(0, "ADCBitDepth"), "Bits8");
}

TEST_F(Wendrith, ClipFailuresAreLoggedAndOnlyARefusedWriteFails) {
  open();
  // The width is refused by the camera, so the region is not what the host asked for and the call
  // must fail with 3.
  arenaControlFailCall("acIntegerSetValue", "Width", AC_ERR_IO, 0, 1);
  EXPECT_EQ(W(libSetClip)(env(), obj(), 0, 0, 320, 240, JNI_FALSE), 3);
  EXPECT_TRUE(
      logged(jvm, "ArenaSetROIFormat: Cannot set ROI x=0 w=320: acIntegerSetValue failed: injected -1010"));
  EXPECT_TRUE(logged(jvm, "could not set clip -1010"));

  forget();
  // Here the old region cannot be read. That is no reason to fail: it is taken as different, the
  // new region is written, and the call returns 0.
  arenaControlFailCall("acNodeMapGetIntegerValue", "Width", AC_ERR_IO, 0, 1);
  EXPECT_EQ(W(libSetClip)(env(), obj(), 0, 0, 320, 240, JNI_FALSE), 0);
  EXPECT_TRUE(
      logged(jvm, "ArenaGetROIFormat: acNodeMap failed: acNodeMapGetIntegerValue failed: injected -1010"));
  EXPECT_TRUE(logged(jvm, "Set new ROI: (0,0,320,240)")) << "an unread region counts as different";
  EXPECT_EQ(W(libGetWidth)(env(), obj()), 320);
}

// Binning.

TEST_F(Wendrith, BinningTwoHalvesTheMaximumAndASecondCallChangesNothing) {
  open();
  EXPECT_EQ(W(libSetBinning)(env(), obj(), 2), 0);
  EXPECT_EQ(integerOf(0, "BinningHorizontal"), 2);
  EXPECT_EQ(integerOf(0, "BinningVertical"), 2);
  EXPECT_EQ(W(libGetMaxWidth)(env(), obj()), 720);
  EXPECT_EQ(W(libGetMaxHeight)(env(), obj()), 540);
  forget();
  // The binning is compared with the one in force, and an equal value ends the call after its log
  // line without a write.
  EXPECT_EQ(W(libSetBinning)(env(), obj(), 2), 0);
  EXPECT_EQ(hostLog(jvm), (Strings{"libSetBinning(2)", "libSetBinning: Binning unchanged (2)"}));
  EXPECT_TRUE(sdkCalls("acIntegerSetValue").empty());
  for (jint other : {1, 3}) {
    // Back to 2 at the start of each round, so that the next call is a real change. Both 1 and 3
    // then lead to 1x1: a factor the plug-in does not offer is treated as no binning, not as an
    // error.
    W(libSetBinning)(env(), obj(), 2);
    EXPECT_EQ(W(libSetBinning)(env(), obj(), other), 0);
    EXPECT_EQ(integerOf(0, "BinningHorizontal"), 1) << other;
    EXPECT_EQ(W(libGetMaxWidth)(env(), obj()), 1440) << other;
  }
}

TEST_F(Wendrith, BinningWhileStreamingRestartsAndAFailureIsLogged) {
  openStreaming();
  EXPECT_EQ(W(libSetBinning)(env(), obj(), 2), 0);
  // The binning changes the size of the frames, so both directions are written between the stop
  // and the new start of the stream.
  EXPECT_LT(sdkIndexOf("acDeviceStopStream"), sdkIndexOf("acIntegerSetValue BinningVertical=2"));
  EXPECT_LT(sdkIndexOf("acIntegerSetValue BinningHorizontal=2"), sdkIndexOf("acDeviceStartStream"));
  EXPECT_EQ(arenaControlStreaming(0), 1);
  forget();
  // The vertical write fails, yet the horizontal one must still be made. The failure is not lost:
  // the call returns 3.
  arenaControlFailCall("acIntegerSetValue", "BinningVertical", AC_ERR_IO, 0, 1);
  EXPECT_EQ(W(libSetBinning)(env(), obj(), 1), 3);
  EXPECT_TRUE(logged(jvm, "Error setting binning: 0"));
  EXPECT_TRUE(sdkCalls("acIntegerSetValue BinningHorizontal=1").size() == 1u) << "both written, results ORed";
}

// Sample depth.

TEST_F(Wendrith, VideoModeZeroOnAMono16CameraWritesMono8AndRestartsTheStream) {
  openStreaming();
  // Mode 2 stands for Mono16, with a depth of 10 bits as mode7 is off. It sets the camera up with
  // a format other than the one mode 0 wants.
  ASSERT_EQ(W(libSetVideoMode)(env(), obj(), 2), 0);
  EXPECT_EQ(enumOf(0, "PixelFormat"), "Mono16");
  EXPECT_EQ(enumOf(0, "ADCBitDepth"), "Bits10");
  forget();
  EXPECT_EQ(W(libSetVideoMode)(env(), obj(), 0), 0);
  EXPECT_EQ(enumOf(0, "PixelFormat"), "Mono8");
  EXPECT_EQ(enumOf(0, "ADCBitDepth"), "Bits8");
  // The format decides how many bytes a frame has, so the stream is stopped before the write and
  // started after it.
  EXPECT_LT(sdkIndexOf("acDeviceStopStream"), sdkIndexOf("acNodeMapSetEnumerationValue PixelFormat=Mono8"));
  EXPECT_LT(sdkIndexOf("acNodeMapSetEnumerationValue PixelFormat=Mono8"), sdkIndexOf("acDeviceStartStream"));
  EXPECT_EQ(arenaControlStreaming(0), 1);
  EXPECT_EQ(hostLog(jvm).back(), "libSetClip: Reset exp to 10000.000000") << "as read at open";
}

TEST_F(Wendrith, VideoModeOtherThanZeroOrTwoAndTheCurrentModeChangeNothing) {
  open();
  // Brings the camera to mode 0 first, so that the 0 at the end of the loop is the mode already in
  // force. The unknown modes must return 0 as well and leave the format alone.
  W(libSetVideoMode)(env(), obj(), 0);
  for (jint mode : {1, 3, -1, 0}) {
    forget();
    EXPECT_EQ(W(libSetVideoMode)(env(), obj(), mode), 0);
    EXPECT_EQ(hostLog(jvm), Strings{"libSetVideoMode(" + std::to_string(mode) + ")"});
    EXPECT_TRUE(sdkCalls("acNodeMapSetEnumerationValue").empty()) << mode;
  }
}

TEST_F(Wendrith, VideoModeWithAnUnknownFormatWritesTheWantedOne) {
  open();
  // A format without an image type cannot be compared with the wanted one. It counts as different,
  // so Mono8 is written and the call succeeds in spite of the logged failure to read.
  arenaControlSetEnumeration(0, "PixelFormat", "Coord3D_C16");
  EXPECT_EQ(W(libSetVideoMode)(env(), obj(), 0), 0);
  const Strings lines = hostLog(jvm);
  // The checks below index into the log, so a shorter log has to end the test here.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "ArenaGetImageFormat: unknown PixelFormatEntry 'Coord3D_C16'\n");
  EXPECT_EQ(lines[2], "Failed to Get Image Format");
  EXPECT_EQ(enumOf(0, "PixelFormat"), "Mono8");
  forget();
  arenaControlFailCall("acNodeMapSetEnumerationValue", "PixelFormat", AC_ERR_IO, 0, 1);
  // Mode 2 asks for type 6, Mono16, and the camera refuses the write. Unlike the unreadable format
  // this makes the call fail, and the log names both the type and the mode.
  EXPECT_EQ(W(libSetVideoMode)(env(), obj(), 2), 3);
  EXPECT_TRUE(logged(jvm, "asking for type 6 failed"));
  EXPECT_TRUE(logged(jvm, "could not set video mode: 2"));
}

// Stream start.

TEST_F(Wendrith, StartAcquisitionStartsOnceAndAFailedStartIsTriedAgain) {
  open();
  arenaControlFailCall("acDeviceStartStreamNumBuffersAndFlags", nullptr, AC_ERR_IO, 0, 1);
  EXPECT_EQ(W(libStartAcquisition)(env(), obj()), 3);
  EXPECT_EQ(hostLog(jvm), (Strings{"libStartAcquisition:",
                                   "Start Acquisition failed: acDeviceStartStreamNumBuffersAndFlags failed: "
                                   "injected -1010\n"}));
  // The flag may be set only once the SDK has started the stream. If it were set earlier, the next
  // start would take the stream for running and do nothing.
  EXPECT_EQ(arenaCamera.streaming, 0);
  EXPECT_EQ(W(libStartAcquisition)(env(), obj()), 0);
  // Stopping logs a line and succeeds, but the stream goes on. The start that follows finds it
  // running and makes no SDK call, which leaves two start calls in the journal: the failed one and
  // the one that worked.
  EXPECT_EQ(W(libStopAcquisition)(env(), obj()), 0);
  EXPECT_EQ(arenaControlStreaming(0), 1) << "stop leaves the stream running";
  EXPECT_EQ(W(libStartAcquisition)(env(), obj()), 0);
  EXPECT_EQ(sdkCalls("acDeviceStartStream").size(), 2u) << "the failed one and one more";
  EXPECT_TRUE(logged(jvm, "libStopAcquisition:"));
}

}  // namespace
