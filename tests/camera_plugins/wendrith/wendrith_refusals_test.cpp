// Wendrith when the camera refuses: device lists that recover, opens that forget the earlier camera, changes
// that fail whole.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "wendrith_camera.h"
#include "wendrith_fixture.h"

namespace {

// Makes single SDK calls fail, or alters the simulated cameras, and checks that the plug-in either
// finishes a change or puts everything back. The tests share one pattern: bring the camera to a
// known state, arm the injection, call a native method once, then compare what the host is told
// with what the camera holds, and often fetch a frame to prove the stream still works. An injected
// failure counts matching calls from the moment it is armed, so where it is armed decides which
// call it hits. Leftover injections are cleared before the state is read, or the reading itself
// could fail. They cover, in turn, device lists, opening over another camera, refused settings,
// exposure against frame rate, and closing.
std::string caseName(const char* what) {
  std::string name;
  for (const char* c = what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

// The first of `expected` that is missing from `entries` in that order, or "" when all are there.
std::string missingInOrder(const Strings& entries, const Strings& expected) {
  // Walks the entries once and moves on to the next expected text only at an exact match, so other
  // entries may lie between and a text expected twice must occur twice. Whole entries are
  // compared, not prefixes, which is why rows write "acDeviceStopStream " with its trailing space.
  // With nothing expected the result is empty, which counts as found.
  size_t next = 0;
  for (const std::string& entry : entries) {
    if (next < expected.size() && entry == expected[next]) ++next;
  }
  return next < expected.size() ? expected[next] : "";
}

using WendrithDeviceList = WendrithFixture;

// A failed device update must not be remembered as a list of no cameras. The first call answers 0
// and closes its system, and the second opens another and finds both cameras. The link check, the
// names and the open then use that list, so the count of updates stays at two: the failed one and
// the good one.
TEST_F(WendrithDeviceList, AFailedUpdateIsReadAfreshAtTheNextCall) {
  arenaControlFailCall("acSystemUpdateDevices", nullptr, AC_ERR_TIMEOUT, 0, 1);
  EXPECT_EQ(W(libNumberCams)(env(), obj()), 0);
  EXPECT_TRUE(logged(jvm, "ArenaInit UpdateDevices Failed: acSystemUpdateDevices failed: injected -1011"));
  EXPECT_EQ(arenaControlSystemsOpen(), 0) << "the system of the failed update is closed";
  EXPECT_EQ(W(libNumberCams)(env(), obj()), 2);
  EXPECT_EQ(W(libCheckLink)(env(), obj()), 0);
  // The names come as one string with "!!" between them.
  EXPECT_EQ(text(W(libCamNames)(env(), obj())), "Polaris-M!!Vega-C");
  EXPECT_EQ(W(libInitCam)(env(), obj(), 1), 0);
  EXPECT_EQ(sdkCalls("acSystemUpdateDevices").size(), 2u) << "once more, then kept until close";
  EXPECT_EQ(arenaControlSystemsOpen(), 1);
}

// Both the update and the close that should follow it fail once. The plug-in then has to keep the
// handle, or the system would stay open with nobody able to close it. The next call updates on
// that same system, so acOpenSystem appears once in the journal, and the host's close at the end
// brings the count to zero.
TEST_F(WendrithDeviceList, AFailedUpdateWhoseSystemWillNotCloseIsUpdatedOnTheSameSystem) {
  arenaControlFailCall("acSystemUpdateDevices", nullptr, AC_ERR_TIMEOUT, 0, 1);
  arenaControlFailCall("acCloseSystem", nullptr, AC_ERR_IO, 0, 1);
  EXPECT_EQ(W(libNumberCams)(env(), obj()), 0);
  EXPECT_EQ(W(libNumberCams)(env(), obj()), 2);
  EXPECT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  EXPECT_EQ(sdkCalls("acOpenSystem").size(), 1u) << "no second system beside the one kept";
  EXPECT_EQ(arenaControlSystemsOpen(), 1);
  W(libCloseCam)(env(), obj());
  EXPECT_EQ(arenaControlSystemsOpen(), 0);
}

// A camera list replaced under the plug-in takes the SDK's system with it: the next enumeration
// or open finds the new list on a new system, instead of no camera until the host closes.
class WendrithReplacedList : public WendrithFixture, public testing::WithParamInterface<bool> {};

// Runs with a streaming camera and with a list that was merely read, because in the first case the
// plug-in also holds a device and a stream that belong to the vanished system.
TEST_P(WendrithReplacedList, IsSeenWithoutAClose) {
  const bool cameraOpen = GetParam();
  // Camera 1 is opened on purpose: the new list has a single camera at index 0, so an index or a
  // size carried over from the old one would show.
  if (cameraOpen) {
    ASSERT_EQ(W(libInitCam)(env(), obj(), 1), 0);
    ASSERT_EQ(W(libStartAcquisition)(env(), obj()), 0);
  } else {
    ASSERT_EQ(W(libNumberCams)(env(), obj()), 2);
  }
  // Replacing the list invalidates the system the plug-in holds. The journals are emptied after
  // it, and no close is called before the next enumeration.
  arenaControlClearCameras();
  arenaControlAddCamera("Other Vendor", "Solo-M", 640, 480, 0, 30.0);
  forget();
  EXPECT_EQ(W(libNumberCams)(env(), obj()), 1);
  EXPECT_EQ(W(libCheckLink)(env(), obj()), 0);
  EXPECT_EQ(text(W(libCamNames)(env(), obj())), "Solo-M");
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  EXPECT_EQ(text(W(libGetCameraModel)(env(), obj())), "Solo-M");
  EXPECT_EQ(W(libGetWidth)(env(), obj()), 640);
  // One system and one device: the old pair is gone and has not been joined by a second.
  EXPECT_EQ(arenaControlSystemsOpen(), 1);
  EXPECT_EQ(arenaControlDevicesOpen(), 1);
  ASSERT_EQ(W(libStartAcquisition)(env(), obj()), 0);
  // One byte for each of the 640 * 480 pixels. Delivery of this frame shows that stream and region
  // both belong to the new camera.
  jbyteArray frame = jvm.newByteArray(640 * 480);
  EXPECT_EQ(W(libAcquireSingleFrame)(env(), obj(), nullptr, frame, 0, JNI_FALSE), 0);
}

INSTANTIATE_TEST_SUITE_P(Lists, WendrithReplacedList, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "camera_open" : "no_camera_open");
                         });

// The SDK calling a system it still knows an invalid handle: that system is closed before a new one
// opens, so that its camera is not left open in it, out of every later open's reach.
TEST_F(WendrithDeviceList, ASystemCalledInvalidThatStillLivesIsClosedBeforeANewOne) {
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  ASSERT_EQ(W(libStartAcquisition)(env(), obj()), 0);
  // Refuses one query with the error for an invalid handle, although the system lives on. The
  // plug-in cannot tell this from a replaced list by the code alone, so it has to attempt the
  // close in either case.
  arenaControlFailCall("acSystemGetNumDevices", nullptr, AC_ERR_INVALID_HANDLE, 0, 1);
  // The recovery happens within this one call: the system is closed, another is opened and its two
  // cameras are counted.
  EXPECT_EQ(W(libNumberCams)(env(), obj()), 2);
  EXPECT_EQ(arenaControlSystemsOpen(), 1);
  EXPECT_EQ(W(libInitCam)(env(), obj(), 0), 0) << "the camera opens again";
  EXPECT_EQ(arenaControlDevicesOpen(), 1);
  W(libCloseCam)(env(), obj());
  EXPECT_EQ(arenaControlSystemsOpen(), 0);
  EXPECT_EQ(arenaControlDevicesOpen(), 0);
}

// A camera opened after another reports nothing of the earlier one: each row takes a feature away
// from the new camera and reads what depended on it.
struct ForgetCase {
  // Text for the test name and for a failure message.
  const char* what;
  const char* missing;  // feature the new camera lacks
  // A plain function pointer, so the rows can use lambdas without captures. Each result is
  // returned as double, whatever the native method's own type, to fit one column.
  double (*read)(fakejni::FakeJvm&);
  double expected;
};

void PrintTo(const ForgetCase& c, std::ostream* os) {
  *os << c.what;
}

class WendrithOpenAfterAnother : public WendrithFixture, public testing::WithParamInterface<ForgetCase> {};

// Opens camera 1, which has all the features, then opens the poorer camera over it without a
// close. If the second open kept a field it could not read, the value of camera 1 would show
// through where 0 is expected.
TEST_P(WendrithOpenAfterAnother, ReportsWhatTheNewCameraCannotTellAsUnknown) {
  const ForgetCase& c = GetParam();
  const int32_t bare = arenaControlAddCamera("Other Vendor", "Bare-M", 640, 480, 0, 30.0);
  // The feature is marked as not implemented before the camera is opened, so the open itself has
  // to cope with its absence and still answer 0.
  arenaControlSetAccess(bare, c.missing, AC_ACCESS_MODE_NI);
  ASSERT_EQ(W(libInitCam)(env(), obj(), 1), 0);  // 2448 x 2048, gain up to 48
  // Gives the earlier camera a gain setting other than zero, so that a value left over could not
  // pass for the expected 0.
  ASSERT_EQ(W(libSetValue)(env(), obj(), 0, 1250), 0);
  ASSERT_EQ(W(libInitCam)(env(), obj(), bare), 0);
  EXPECT_EQ(c.read(jvm), c.expected);
  // Confirms that the new camera is the one open; a failed open could also have left zeros behind.
  EXPECT_EQ(text(W(libGetCameraModel)(env(), obj())), "Bare-M");
}

// Turns the text into its length, so that an empty version fits the double column as 0.
double firmwareLength(fakejni::FakeJvm& j) {
  return static_cast<double>(j.text(W(libGetCameraFirmwareVersion)(j.env(), j.caller())).size());
}

// The last argument of libGetValue, libGetMax and libGetMin selects the setting: 0 is gain, 1
// exposure, 2 gamma. The row for the exposure minimum takes away the frame rate and not the
// exposure, because the plug-in's answer depends on that feature.
INSTANTIATE_TEST_SUITE_P(
    Features, WendrithOpenAfterAnother,
    testing::Values(
        ForgetCase{"no gain reads no gain value", "Gain",
                   [](fakejni::FakeJvm& j) -> double { return W(libGetValue)(j.env(), j.caller(), 0); }, 0},
        ForgetCase{"no gain has no gain maximum", "Gain",
                   [](fakejni::FakeJvm& j) -> double { return W(libGetMax)(j.env(), j.caller(), 0); }, 0},
        ForgetCase{"no gamma reads no gamma value", "Gamma",
                   [](fakejni::FakeJvm& j) -> double { return W(libGetValue)(j.env(), j.caller(), 2); }, 0},
        ForgetCase{"no gamma has no gamma maximum", "Gamma",
                   [](fakejni::FakeJvm& j) -> double { return W(libGetMax)(j.env(), j.caller(), 2); }, 0},
        ForgetCase{"no exposure has no exposure maximum", "ExposureTime",
                   [](fakejni::FakeJvm& j) -> double { return W(libGetMax)(j.env(), j.caller(), 1); }, 0},
        ForgetCase{"no frame rate has no exposure minimum", "AcquisitionFrameRate",
                   [](fakejni::FakeJvm& j) -> double { return W(libGetMin)(j.env(), j.caller(), 1); }, 0},
        ForgetCase{"no maximum width has none", "WidthMax",
                   [](fakejni::FakeJvm& j) -> double { return W(libGetMaxWidth)(j.env(), j.caller()); }, 0},
        ForgetCase{"no maximum height has none", "HeightMax",
                   [](fakejni::FakeJvm& j) -> double { return W(libGetMaxHeight)(j.env(), j.caller()); }, 0},
        ForgetCase{"no firmware text has an empty one", "DeviceFirmwareVersion", firmwareLength, 0}),
    [](const testing::TestParamInfo<ForgetCase>& info) { return caseName(info.param.what); });

// Camera 0 is opened first and the failure armed after it, so that the refused region read belongs
// to camera 1. By then camera 0 has been let go and the device of camera 1 exists, so it has to be
// ended before the open answers 3; otherwise it would stay open while the host believes there is
// none.
TEST_F(WendrithFixture, AnOpenWhoseRegionCannotBeReadLetsTheNewDeviceGo) {
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  arenaControlFailCall("acNodeMapGetIntegerValue", "OffsetY", AC_ERR_IO, 0, 1);
  EXPECT_EQ(W(libInitCam)(env(), obj(), 1), 3);
  EXPECT_TRUE(logged(jvm, "libInitCam: Error fetching existing ROI"));
  EXPECT_EQ(arenaControlDevicesOpen(), 0) << "the host takes it for not opened";
  EXPECT_EQ(arenaCamera.device, nullptr);
  EXPECT_EQ(text(W(libGetCameraModel)(env(), obj())), "Polaris-M") << "as when the device cannot be created";
  // The failure was armed for one call, so this open reads its region normally.
  EXPECT_EQ(W(libInitCam)(env(), obj(), 1), 0) << "the next open begins clean";
  EXPECT_EQ(arenaControlDevicesOpen(), 1);
}

// As above, but the SDK also refuses to end the new device. The handle must then be kept, since
// dropping it would leave a device open that nobody can end.
TEST_F(WendrithFixture, AnOpenWhoseRegionCannotBeReadKeepsANewDeviceThatWillNotGo) {
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  arenaControlFailCall("acNodeMapGetIntegerValue", "OffsetY", AC_ERR_IO, 0, 1);
  // Lets the first call through, which ends camera 0, and refuses the second, which is the attempt
  // to undo the open of camera 1.
  arenaControlFailCall("acSystemDestroyDevice", nullptr, AC_ERR_IO, 1, 1);  // the new camera's
  EXPECT_EQ(W(libInitCam)(env(), obj(), 1), 3);
  EXPECT_EQ(arenaControlDevicesOpen(), 1);
  EXPECT_NE(arenaCamera.device, nullptr) << "still held, so that it can be ended";
  EXPECT_EQ(W(libGetWidth)(env(), obj()), 2448) << "the record describes the device it holds";
  EXPECT_EQ(W(libInitCam)(env(), obj(), 1), 0) << "the next open ends it and opens the camera afresh";
  EXPECT_EQ(arenaControlDevicesOpen(), 1);
  EXPECT_EQ(text(W(libGetCameraModel)(env(), obj())), "Vega-C");
}

// A change that the camera refuses, on camera 0 streaming a 64 x 48 Mono8 region: the result, the
// sizes the host reads afterwards, the SDK calls, and frames into the array the host asked for.
struct RefusalCase {
  // Text for the test name and for a failure message.
  const char* what;
  void (*arrange)();  // the injection
  // Gets env and caller as arguments because a lambda without captures cannot reach the fixture.
  jint (*change)(JNIEnv*, jobject);
  Strings journal;           // these SDK calls, in this order
  Strings log;               // these lines, in this order
  // The region the host is told afterwards. After a refused write it is still 64 by 48; where the
  // change was made and just the restart failed, it is the new one.
  jint width, height;        // libGetWidth, libGetHeight afterwards
  jint maxWidth, maxHeight;  // libGetMaxWidth, libGetMaxHeight afterwards
  size_t askedBytes;         // the frame the host asked for (0: none), refused before the array is touched
  bool streaming;            // the stream runs afterwards, and serves frames of the region in force
  void (*check)();           // what else must hold, or nullptr
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.what;
}

class WendrithRefusedChange : public WendrithFixture, public testing::WithParamInterface<RefusalCase> {
 protected:
  // Puts the camera into the one state that the rows are written against, and empties the journals
  // last, so that the order checks begin with the change itself. The sizes 64, 48, 1440 and 1080
  // that recur in the rows are this region and the sensor of camera 0.
  void SetUp() override {
    WendrithFixture::SetUp();
    ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
    ASSERT_EQ(W(libSetClip)(env(), obj(), 0, 0, 64, 48, JNI_FALSE), 0);
    ASSERT_EQ(W(libSetVideoMode)(env(), obj(), 0), 0);
    ASSERT_EQ(W(libStartAcquisition)(env(), obj()), 0);
    forget();
  }

  jint acquire(jbyteArray array) {
    return W(libAcquireSingleFrame)(env(), obj(), nullptr, array, 0, JNI_FALSE);
  }
};

// The order matters. The change is called with the failure armed, the journals are read before
// later calls add to them, and the failures are cleared before the state is read. The sizes told
// to the host, the flags, the row's own check and the frames then have to agree with one another.
TEST_P(WendrithRefusedChange, FailsAndLeavesTheCameraAsItWas) {
  const RefusalCase& c = GetParam();
  c.arrange();
  EXPECT_EQ(c.change(env(), obj()), 3);
  EXPECT_EQ(missingInOrder(sdkJournal(), c.journal), "") << "missing from the SDK journal, in order";
  EXPECT_EQ(missingInOrder(hostLog(jvm), c.log), "") << "missing from the log, in order";
  arenaControlClearFailures();
  EXPECT_EQ(W(libGetWidth)(env(), obj()), c.width);
  EXPECT_EQ(W(libGetHeight)(env(), obj()), c.height);
  EXPECT_EQ(W(libGetMaxWidth)(env(), obj()), c.maxWidth);
  EXPECT_EQ(W(libGetMaxHeight)(env(), obj()), c.maxHeight);
  // The plug-in's own flag and the simulated camera's stream are checked separately, since a
  // failed restart could leave the two in disagreement.
  EXPECT_EQ(arenaCamera.streaming, c.streaming ? 1 : 0);
  EXPECT_EQ(arenaControlStreaming(0), c.streaming ? 1 : 0);
  if (c.check != nullptr) c.check();
  // The host may have sized its array for the change it wanted. An array for 320 * 240 = 76800
  // bytes does not match the 3072 bytes of the region in force, so the request must answer 3 and
  // leave each byte at 0x11.
  if (c.askedBytes != 0) {
    forget();
    jbyteArray asked = jvm.newByteArray(c.askedBytes, 0x11);
    EXPECT_EQ(acquire(asked), 3);
    for (jbyte b : jvm.bytes(asked)) ASSERT_EQ(b, 0x11) << "a refused frame leaves the array untouched";
  }
  if (c.streaming) {
    // Sized from what the host was told, one byte a pixel, so this request succeeds only if the
    // reported size, the pixel format and the stream fit together.
    jbyteArray inForce = jvm.newByteArray(static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
    EXPECT_EQ(acquire(inForce), 0) << "the camera still serves the frames in force";
  }
}

// Refuses the next matching call and no more, so the write that puts the earlier value back gets
// through. A null feature matches calls that name none, such as the stream start.
void refuse(const char* function, const char* feature) {
  arenaControlFailCall(function, feature, AC_ERR_IO, 0, 1);
}

// The rows show two kinds of failure. Where a write or a needed read is refused, the values
// already written are written back and the stream starts again: a height refused after Width=320
// is followed by Width=64. Where everything was written and just the restart is refused, the
// change stays in force, the call still answers 3 and no stream runs: 2x2 binning then reports
// maxima of 720 by 540, half of 1440 by 1080. An empty log list asks for no particular line.
INSTANTIATE_TEST_SUITE_P(
    Changes, WendrithRefusedChange,
    testing::Values(
        RefusalCase{"16 bit samples with the pixel format refused",
                    [] { refuse("acNodeMapSetEnumerationValue", "PixelFormat"); },
                    [](JNIEnv* e, jobject o) { return W(libSetVideoMode)(e, o, 2); },
                    {"acDeviceStopStream ", "acNodeMapSetEnumerationValue PixelFormat=Mono16",
                     "acDeviceStartStreamNumBuffersAndFlags buffers=16 flags=0"},
                    {"asking for type 6 failed", "could not set video mode: 2"},
                    64,
                    48,
                    1440,
                    1080,
                    2 * 64 * 48,
                    true,
                    [] { EXPECT_EQ(enumOf(0, "PixelFormat"), "Mono8"); }},
        RefusalCase{"a region whose width is refused",
                    [] { refuse("acIntegerSetValue", "Width"); },
                    [](JNIEnv* e, jobject o) { return W(libSetClip)(e, o, 0, 0, 320, 240, JNI_FALSE); },
                    {"acIntegerSetValue Width=320"},
                    {"could not set clip -1010"},
                    64,
                    48,
                    1440,
                    1080,
                    320 * 240,
                    true,
                    [] { EXPECT_TRUE(sdkCalls("acIntegerSetValue Height").empty()); }},
        RefusalCase{
            "a region whose height is refused after its width was written",
            [] { refuse("acIntegerSetValue", "Height"); },
            [](JNIEnv* e, jobject o) { return W(libSetClip)(e, o, 0, 0, 320, 240, JNI_FALSE); },
            {"acIntegerSetValue Width=320", "acIntegerSetValue Height=240", "acIntegerSetValue Width=64",
             "acDeviceStartStreamNumBuffersAndFlags buffers=16 flags=0"},
            {"could not set clip -1010"},
            64,
            48,
            1440,
            1080,
            320 * 240,
            true,
            nullptr},
        RefusalCase{
            "a region moved right whose offset is refused after its width was written",
            [] { refuse("acIntegerSetValue", "OffsetX"); },
            [](JNIEnv* e, jobject o) { return W(libSetClip)(e, o, 16, 0, 32, 48, JNI_FALSE); },
            {"acIntegerSetValue Width=32", "acIntegerSetValue OffsetX=16", "acIntegerSetValue Width=64"},
            {"could not set clip -1010"},
            64,
            48,
            1440,
            1080,
            32 * 48,
            true,
            [] { EXPECT_EQ(integerOf(0, "OffsetX"), 0); }},
        RefusalCase{"2x2 binning with the horizontal write refused",
                    [] { refuse("acIntegerSetValue", "BinningHorizontal"); },
                    [](JNIEnv* e, jobject o) { return W(libSetBinning)(e, o, 2); },
                    {"acIntegerSetValue BinningVertical=2", "acIntegerSetValue BinningHorizontal=2",
                     "acIntegerSetValue BinningVertical=1"},
                    {"Error setting binning: 1"},
                    64,
                    48,
                    1440,
                    1080,
                    0,
                    true,
                    [] { EXPECT_EQ(integerOf(0, "BinningVertical"), 1); }},
        RefusalCase{"2x2 binning with the vertical write refused",
                    [] { refuse("acIntegerSetValue", "BinningVertical"); },
                    [](JNIEnv* e, jobject o) { return W(libSetBinning)(e, o, 2); },
                    {"acIntegerSetValue BinningVertical=2", "acIntegerSetValue BinningHorizontal=2",
                     "acIntegerSetValue BinningHorizontal=1"},
                    {"Error setting binning: 1"},
                    64,
                    48,
                    1440,
                    1080,
                    0,
                    true,
                    [] { EXPECT_EQ(integerOf(0, "BinningHorizontal"), 1); }},
        RefusalCase{"2x2 binning on a camera that bins only horizontally",
                    [] { arenaControlSetInteger(0, "BinningVertical", 1, 1, 1, 1); },
                    [](JNIEnv* e, jobject o) { return W(libSetBinning)(e, o, 2); },
                    {"acIntegerSetValue BinningVertical=1", "acIntegerSetValue BinningHorizontal=2",
                     "acIntegerSetValue BinningHorizontal=1"},
                    {"Error setting binning: 1"},
                    64,
                    48,
                    1440,
                    1080,
                    0,
                    true,
                    [] { EXPECT_EQ(integerOf(0, "BinningHorizontal"), 1); }},
        RefusalCase{"2x2 binning on a camera that cannot bin",
                    [] {
                      // With both features limited to 1, the requested 2 is cut to 1 before it is
                      // written, as the journal entries of this row show. Each write succeeds, so
                      // the refusal has to come from comparing the result with the request.
                      arenaControlSetInteger(0, "BinningVertical", 1, 1, 1, 1);
                      arenaControlSetInteger(0, "BinningHorizontal", 1, 1, 1, 1);
                    },
                    [](JNIEnv* e, jobject o) { return W(libSetBinning)(e, o, 2); },
                    {"acIntegerSetValue BinningVertical=1", "acIntegerSetValue BinningHorizontal=1"},
                    {"Error setting binning: 1"},
                    64,
                    48,
                    1440,
                    1080,
                    0,
                    true,
                    nullptr},
        RefusalCase{"2x2 binning whose new maximum width cannot be read",
                    [] { refuse("acNodeMapGetIntegerValue", "WidthMax"); },
                    [](JNIEnv* e, jobject o) { return W(libSetBinning)(e, o, 2); },
                    {"acIntegerSetValue BinningVertical=2", "acIntegerSetValue BinningHorizontal=2",
                     "acIntegerSetValue BinningVertical=1", "acIntegerSetValue BinningHorizontal=1"},
                    {"Error setting binning: 1"},
                    64,
                    48,
                    1440,
                    1080,
                    0,
                    true,
                    nullptr},
        RefusalCase{"mode7 with the region refused puts the pixel format back",
                    [] { refuse("acIntegerSetValue", "Width"); },
                    [](JNIEnv* e, jobject o) { return W(libSetClip)(e, o, 0, 0, 320, 240, JNI_TRUE); },
                    {"acNodeMapSetEnumerationValue PixelFormat=Mono10p", "acIntegerSetValue Width=320",
                     "acNodeMapSetEnumerationValue PixelFormat=Mono8",
                     "acNodeMapSetEnumerationValue ADCBitDepth=Bits12"},
                    {"libSetClip: Set image format to 0, mode7=1", "could not set clip -1010"},
                    64,
                    48,
                    1440,
                    1080,
                    320 * 240,
                    true,
                    [] {
                      // The earlier format has to come back through two features. The bit depth is
                      // checked apart from the format because writing the format back from a table
                      // could choose another depth than the one in force before the change.
                      EXPECT_EQ(enumOf(0, "PixelFormat"), "Mono8");
                      EXPECT_EQ(enumOf(0, "ADCBitDepth"), "Bits12")
                          << "the depth set at open, not the table's";
                      // The flag has to be taken back as well, or the plug-in would go on treating
                      // the Mono8 stream as the packed mode.
                      EXPECT_EQ(arenaCamera.mode7, 0);
                    }},
        RefusalCase{"mode7 with the pixel format refused keeps mode7 off and the region",
                    [] { refuse("acNodeMapSetEnumerationValue", "PixelFormat"); },
                    [](JNIEnv* e, jobject o) { return W(libSetClip)(e, o, 0, 0, 320, 240, JNI_TRUE); },
                    {"acNodeMapSetEnumerationValue PixelFormat=Mono10p"},
                    {"libSetClip: could not get set image format"},
                    64,
                    48,
                    1440,
                    1080,
                    320 * 240,
                    true,
                    [] {
                      // The format is written before the region, so its refusal ends the change at
                      // once: the flag stays off and no Width, Height or offset is written at all.
                      EXPECT_EQ(arenaCamera.mode7, 0);
                      EXPECT_TRUE(sdkCalls("acIntegerSetValue").empty());
                    }},
        RefusalCase{"a region whose stream cannot start again",
                    [] { refuse("acDeviceStartStreamNumBuffersAndFlags", nullptr); },
                    [](JNIEnv* e, jobject o) { return W(libSetClip)(e, o, 0, 0, 32, 24, JNI_FALSE); },
                    {"acDeviceStopStream ", "acIntegerSetValue Width=32",
                     "acDeviceStartStreamNumBuffersAndFlags buffers=16 flags=0"},
                    {"Set new ROI: (0,0,32,24)"},
                    32,
                    24,
                    1440,
                    1080,
                    0,
                    false,
                    nullptr},
        RefusalCase{"binning whose stream cannot start again",
                    [] { refuse("acDeviceStartStreamNumBuffersAndFlags", nullptr); },
                    [](JNIEnv* e, jobject o) { return W(libSetBinning)(e, o, 2); },
                    {"acDeviceStopStream ", "acIntegerSetValue BinningHorizontal=2",
                     "acDeviceStartStreamNumBuffersAndFlags buffers=16 flags=0"},
                    {},
                    64,
                    48,
                    720,
                    540,
                    0,
                    false,
                    nullptr},
        RefusalCase{"a sample depth whose stream cannot start again",
                    [] { refuse("acDeviceStartStreamNumBuffersAndFlags", nullptr); },
                    [](JNIEnv* e, jobject o) { return W(libSetVideoMode)(e, o, 2); },
                    {"acDeviceStopStream ", "acNodeMapSetEnumerationValue PixelFormat=Mono16",
                     "acDeviceStartStreamNumBuffersAndFlags buffers=16 flags=0"},
                    {},
                    64,
                    48,
                    1440,
                    1080,
                    0,
                    false,
                    nullptr}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return caseName(info.param.what); });

// The exposure that the host reads is the camera's, after a refused exposure and after an open: on
// camera 0 at one second, a frame rate above one frame per second would cut it short.
struct ExposureCase {
  // Text for the test name and for a failure message.
  const char* what;
  // May be null, for the row that needs no failure.
  void (*arrange)();  // the injection
  jint (*change)(JNIEnv*, jobject);
  // 3 for a refused exposure, 0 for the open that succeeds; the checks on exposure and rate are
  // the same for both.
  jint result;
  Strings journalAbsent;  // no SDK call that starts so
};

void PrintTo(const ExposureCase& c, std::ostream* os) {
  *os << c.what;
}

class WendrithExposureInForce : public WendrithFixture, public testing::WithParamInterface<ExposureCase> {
 protected:
  // One second in microseconds, the unit of the host's exposure.
  static constexpr jint kLong = 1000000;
};

// Sets one second, notes the frame rate that goes with it, then runs the row's change. Afterwards
// three figures must be unchanged: the exposure told to the host, the camera's exposure and the
// camera's frame rate. Checking the rate catches a shorter exposure that raised it first and was
// then refused without lowering it again.
TEST_P(WendrithExposureInForce, StaysTheOneTheHostIsTold) {
  const ExposureCase& c = GetParam();
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  ASSERT_EQ(W(libSetValue)(env(), obj(), 1, kLong), 0);
  const double rate = floatOf(0, "AcquisitionFrameRate");
  forget();
  if (c.arrange != nullptr) c.arrange();
  EXPECT_EQ(c.change(env(), obj()), c.result);
  // The index is -1 when no entry starts with the prefix.
  for (const std::string& prefix : c.journalAbsent) EXPECT_LT(sdkIndexOf(prefix), 0) << prefix;
  arenaControlClearFailures();
  // One row makes the exposure read-only. Access is given back before the values are read, so that
  // all rows are judged under the same conditions.
  arenaControlSetAccess(0, "ExposureTime", AC_ACCESS_MODE_RW);
  EXPECT_EQ(W(libGetValue)(env(), obj(), 1), kLong);
  EXPECT_DOUBLE_EQ(floatOf(0, "ExposureTime"), kLong) << "the camera kept the exposure it had";
  EXPECT_DOUBLE_EQ(floatOf(0, "AcquisitionFrameRate"), rate);
}

// Asks for 10 ms. Being shorter than the second in force it allows a faster frame rate, so both
// features are due to change and a failure can fall between them.
jint shortExposure(JNIEnv* e, jobject o) {
  return W(libSetValue)(e, o, 1, 10000);
}

// The frame rate is written before the exposure, and the rows fail the sequence at different
// points. A read-only exposure must be noticed before the rate is touched, and a refused rate must
// end the change before the exposure is written. A refused exposure comes after the rate has been
// written, so the rate has to be put back.
INSTANTIATE_TEST_SUITE_P(
    Situations, WendrithExposureInForce,
    testing::Values(
        ExposureCase{"a shorter exposure whose write is refused",
                     [] { arenaControlFailCall("acFloatSetValue", "ExposureTime", AC_ERR_IO, 0, 1); },
                     shortExposure,
                     3,
                     {}},
        ExposureCase{"a shorter exposure whose range cannot be read",
                     [] { arenaControlFailCall("acFloatGetMax", "ExposureTime", AC_ERR_IO, 0, 1); },
                     shortExposure,
                     3,
                     {}},
        ExposureCase{"a shorter exposure on a read-only exposure writes no frame rate",
                     [] { arenaControlSetAccess(0, "ExposureTime", AC_ACCESS_MODE_RO); },
                     shortExposure,
                     3,
                     {"acFloatSetValue AcquisitionFrameRate"}},
        ExposureCase{"a shorter exposure whose frame rate is refused writes no exposure",
                     [] { arenaControlFailCall("acFloatSetValue", "AcquisitionFrameRate", AC_ERR_IO, 0, 1); },
                     shortExposure,
                     3,
                     {"acFloatSetValue ExposureTime"}},
        ExposureCase{"the same camera opened again",
                     nullptr,
                     [](JNIEnv* e, jobject o) { return W(libInitCam)(e, o, 0); },
                     0,
                     {}}),
    [](const testing::TestParamInfo<ExposureCase>& info) { return caseName(info.param.what); });

// A negative exposure from the host is raised to the camera's shortest: the frame rate must be the
// one that exposure allows, not one worked out from the negative figure (down to a frame in ten
// seconds, while the frame wait is half a second).
class WendrithExposureBelowRange : public WendrithFixture, public testing::WithParamInterface<jint> {};

// A value below the range is raised and not refused, so the call answers 0 and the host reads 24
// back. At 24 us the camera can run at its full 60 frames per second, about 17 ms a frame, well
// within the wait of 500 ms.
TEST_P(WendrithExposureBelowRange, RunsAtTheRateOfTheExposureWritten) {
  arenaControlSetFrameIntervalMs(0.0);  // the camera's own frame period
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  EXPECT_EQ(W(libSetValue)(env(), obj(), 1, GetParam()), 0);
  EXPECT_EQ(W(libGetValue)(env(), obj(), 1), 24) << "the camera's shortest exposure";
  EXPECT_DOUBLE_EQ(floatOf(0, "AcquisitionFrameRate"), 60.0);
  ASSERT_EQ(W(libStartAcquisition)(env(), obj()), 0);
  jbyteArray frame = jvm.newByteArray(1440 * 1080);
  EXPECT_EQ(W(libAcquireSingleFrame)(env(), obj(), nullptr, frame, 0, JNI_FALSE), 0)
      << "a frame arrives within the wait";
}

// The smallest int is written as -2147483647 - 1 because 2147483648 by itself does not fit an int.
// It is the extreme case for any arithmetic on the host's figure, as its positive counterpart does
// not exist in that type.
INSTANTIATE_TEST_SUITE_P(HostValues, WendrithExposureBelowRange, testing::Values(-100, -2147483647 - 1),
                         [](const testing::TestParamInfo<jint>& info) {
                           return info.param == -100 ? std::string("minus_100") : std::string("int_minimum");
                         });

// An exposure above the camera's longest (ten seconds here, while the slowest frame rate allows 100)
// is cut to it: the frame rate must be the one that exposure allows, not a frame in 50 seconds while
// the frame wait is 20.5 seconds.
TEST_F(WendrithFixture, AnExposureCutToTheCamerasLongestRunsAtItsRate) {
  // Lowers the slowest rate to 0.01 frames per second, one frame in 100 seconds. The maximum
  // offered to the host follows from this rate, hence the 100000000 us expected below, while the
  // exposure feature itself still ends at ten seconds.
  arenaControlSetFloat(0, "AcquisitionFrameRate", 60.0, 0.01, 60.0);
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  ASSERT_EQ(W(libGetMax)(env(), obj(), 1), 100000000) << "the host may ask for 50 seconds";
  EXPECT_EQ(W(libSetValue)(env(), obj(), 1, 50000000), 0);
  // The value is read back, not assumed, and the checks below use it: the wait is worked out from
  // the exposure in force.
  const jint exposure = W(libGetValue)(env(), obj(), 1);
  EXPECT_LT(exposure, 50000000) << "cut to the camera's longest";
  const double periodMs = 1e3 / floatOf(0, "AcquisitionFrameRate");
  // The right side is the frame wait in milliseconds. For ten seconds it is 10000000 / 500 + 500 =
  // 20500, while a rate worked out from the 50 seconds asked for would give a period of 50000 ms
  // and every request would time out.
  EXPECT_LT(periodMs, exposure / 500 + 500) << "frames arrive within the wait";
  EXPECT_DOUBLE_EQ(floatOf(0, "ExposureTime"), exposure);
}

// The interval measurement at open runs the camera at its fastest rate: when the camera will not
// go back to its own rate (or exposure), the cut exposure is the one in force and the one the
// host is told.
class WendrithMeasurementNotUndone : public WendrithFixture,
                                     public testing::WithParamInterface<const char*> {};

// Starts from half a second at one frame per second, slow enough that the measurement has to
// change both. The open still answers 0 when one of them cannot be put back, so the host's figure
// must come from the camera as it is then and not from the values noted before the measurement.
TEST_P(WendrithMeasurementNotUndone, ReportsTheExposureInForce) {
  arenaControlSetFloat(0, "ExposureTime", 500000.0, 24.0, 1e7);
  arenaControlSetFloat(0, "AcquisitionFrameRate", 1.0, 0.1, 60.0);
  // The first write of each is the measurement's own; the second puts the camera's value back.
  arenaControlFailCall("acFloatSetValue", GetParam(), AC_ERR_IO, 1, 1);
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  const jint exposure = W(libGetValue)(env(), obj(), 1);
  // The host's exposure is a whole number of microseconds, so the camera's value is cut in the
  // same way before the two are compared.
  EXPECT_EQ(exposure, static_cast<jint>(floatOf(0, "ExposureTime")));
  EXPECT_LT(1e3 / floatOf(0, "AcquisitionFrameRate"), exposure / 500 + 500)
      << "frames arrive within the wait";
}

// The feature names consist of letters alone, so they can serve as test names unchanged.
INSTANTIATE_TEST_SUITE_P(Features, WendrithMeasurementNotUndone,
                         testing::Values("AcquisitionFrameRate", "ExposureTime"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

// The reason that a refused region names, where the plug-in refused without the SDK failing: the
// SDK's last error text is then an earlier failure's.
struct ReasonCase {
  // Text for the test name and for a failure message.
  const char* what;
  // Unlike the other tables this one passes env and caller, because some rows have to call native
  // methods to bring about the state.
  void (*arrange)(JNIEnv*, jobject);
  jint x, y, width, height;
  std::string line;
};

void PrintTo(const ReasonCase& c, std::ostream* os) {
  *os << c.what;
}

class WendrithRefusalReason : public WendrithFixture, public testing::WithParamInterface<ReasonCase> {};

// Sets a region that works, arranges the obstacle, then asks for another. The journals are emptied
// between the two, so the line found can only come from the refused request.
TEST_P(WendrithRefusalReason, NamesWhatRefusedTheRegion) {
  const ReasonCase& c = GetParam();
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  ASSERT_EQ(W(libSetClip)(env(), obj(), 0, 0, 64, 48, JNI_FALSE), 0);
  c.arrange(env(), obj());
  forget();
  EXPECT_EQ(W(libSetClip)(env(), obj(), c.x, c.y, c.width, c.height, JNI_FALSE), 3);
  EXPECT_TRUE(logged(jvm, c.line)) << c.line;
}

// The line names the axis, the values asked for and the feature at fault. In the second row the
// width stays at 64 and only the height changes, so the refusal has to name the height. In the
// last row there is no camera whose region could be read, and the line has to say that instead of
// naming a feature.
INSTANTIATE_TEST_SUITE_P(
    Regions, WendrithRefusalReason,
    testing::Values(
        ReasonCase{"a width locked by a stream that would not stop",
                   [](JNIEnv* e, jobject o) {
                     // Width is locked while the camera streams. With the stop refused the stream
                     // keeps running, so the region write meets a feature that cannot be written,
                     // although no write was ever rejected by the SDK.
                     ASSERT_EQ(W(libStartAcquisition)(e, o), 0);
                     arenaControlFailCall("acDeviceStopStream", nullptr, AC_ERR_IO, 0, 1);
                   },
                   0, 0, 32, 24, "ArenaSetROIFormat: Cannot set ROI x=0 w=32: Width node not writable"},
        ReasonCase{"a read-only height after an unrelated failure",
                   [](JNIEnv* e, jobject o) {
                     // Makes an unrelated temperature read fail first, so that the SDK's last
                     // error text speaks of the temperature. The reason logged for the height must
                     // not be taken from there.
                     arenaControlFailCall("acFloatGetValue", "DeviceTemperature", AC_ERR_IO, 0, 1);
                     W(libGetTemp)(e, o);
                     arenaControlSetAccess(0, "Height", AC_ACCESS_MODE_RO);
                   },
                   0, 0, 64, 24, "ArenaSetROIFormat: Cannot set ROI y=0 h=24: Height node not writable"},
        ReasonCase{"no camera after a replacing open that failed",
                   [](JNIEnv* e, jobject o) {
                     // Opening another camera lets the present one go before the new device is
                     // created. When the creation fails, neither is open.
                     arenaControlFailCall("acSystemCreateDevice", nullptr, AC_ERR_IO, 0, 1);
                     ASSERT_EQ(W(libInitCam)(e, o, 1), 3);
                   },
                   0, 0, 32, 24, "ArenaSetROIFormat: ArenaGetROIFormat failed: no camera is open"}),
    [](const testing::TestParamInfo<ReasonCase>& info) { return caseName(info.param.what); });

// A camera that opens at a frame rate slower than its exposure needs, a frame every two seconds
// while the wait for its 10 ms exposure is 520 ms: the rate follows the exposure at open, so that
// frames arrive within the wait.
TEST_F(WendrithFixture, AnOpenAtASlowFrameRateDeliversFramesWithinTheWait) {
  arenaControlSetFrameIntervalMs(0.0);  // the camera's own frame period
  arenaControlSetFloat(0, "AcquisitionFrameRate", 0.5, 0.1, 60.0);
  // Opens camera 1 first, so that camera 0 is reached by an open that replaces another, with a
  // different camera's figures in the record.
  ASSERT_EQ(W(libInitCam)(env(), obj(), 1), 0);
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  // The rate is what gives way: the exposure has to stay at the camera's own 10000 us both for the
  // host and in the camera.
  EXPECT_EQ(W(libGetValue)(env(), obj(), 1), 10000) << "the camera's own exposure";
  EXPECT_DOUBLE_EQ(floatOf(0, "ExposureTime"), 10000.0);
  ASSERT_EQ(W(libStartAcquisition)(env(), obj()), 0);
  jbyteArray frame = jvm.newByteArray(1440 * 1080);
  // At the initial half frame per second the next frame could take two seconds and miss the 520 ms
  // wait, so a delivered frame proves that the open raised the rate.
  EXPECT_EQ(W(libAcquireSingleFrame)(env(), obj(), nullptr, frame, 0, JNI_FALSE), 0);
}

// An exposure that the open could not read (one refused read): the frame wait must still follow
// it, not the half second of an unknown exposure, and the frame rate must still fit that wait (as
// the open makes it), or every frame fails until the host writes an exposure.
struct UnreadExposureCase {
  // Text for the test name and for a failure message.
  const char* what;
  // The SDK call to refuse; together with the feature below it picks out one read or one look-up.
  const char* function;
  const char* feature;
  // Frames per second before the open. 0.6 means a frame about every 1667 ms.
  double rate;
  // Microseconds. 1.5e6 leads to a wait of 3500 ms, long enough for the 0.6 rate, where the 500 ms
  // of an unknown exposure would not be.
  double exposure;
  bool startRefusedToo = false;  // the start's read is refused too: the frame request reads it
};

void PrintTo(const UnreadExposureCase& c, std::ostream* os) {
  *os << c.what;
}

class WendrithUnreadExposure : public WendrithFixture,
                               public testing::WithParamInterface<UnreadExposureCase> {};

// The failure is armed before the open and strikes once there, yet the open answers 0. The
// exposure therefore has to be read again later, at the start or at the latest by the frame
// request, before the wait is worked out. The frame is fetched at the camera's real pace, so a
// wait that is too short really fails.
TEST_P(WendrithUnreadExposure, IsReadBeforeTheFrameWait) {
  const UnreadExposureCase& c = GetParam();
  arenaControlSetFrameIntervalMs(0.0);  // the camera's own frame period
  arenaControlSetFloat(0, "AcquisitionFrameRate", c.rate, 0.1, 60.0);
  arenaControlSetFloat(0, "ExposureTime", c.exposure, 24.0, 1e7);
  arenaControlFailCall(c.function, c.feature, AC_ERR_IO, 0, 1);
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  // The open has used up the first failure, so this one strikes at the start and leaves the read
  // to the frame request.
  if (c.startRefusedToo) arenaControlFailCall(c.function, c.feature, AC_ERR_IO, 0, 1);
  ASSERT_EQ(W(libStartAcquisition)(env(), obj()), 0);
  jbyteArray frame = jvm.newByteArray(1440 * 1080, 0x11);
  EXPECT_EQ(W(libAcquireSingleFrame)(env(), obj(), nullptr, frame, 0, JNI_FALSE), 0)
      << "the frame arrives within the wait";
  // The host has to be told the exposure that was read late, and the camera must not have been
  // given another one to make the frame fit.
  EXPECT_EQ(W(libGetValue)(env(), obj(), 1), static_cast<jint>(c.exposure)) << "the camera's own exposure";
  EXPECT_DOUBLE_EQ(floatOf(0, "ExposureTime"), c.exposure);
}

// In the first four rows the rate suits the exposure and the wait has to be lengthened to 3500 ms.
// In the last one the exposure of 10000 us gives a wait of 520 ms while frames come every 2000 ms,
// so here the rate has to be raised once the exposure is known.
INSTANTIATE_TEST_SUITE_P(
    Refusals, WendrithUnreadExposure,
    testing::Values(
        UnreadExposureCase{"exposure value refused", "acFloatGetValue", "ExposureTime", 0.6, 1.5e6},
        UnreadExposureCase{"frame rate look-up refused", "acNodeMapGetNode", "AcquisitionFrameRate", 0.6,
                           1.5e6},
        UnreadExposureCase{"exposure look-up refused", "acNodeMapGetNode", "ExposureTime", 0.6, 1.5e6},
        UnreadExposureCase{"exposure value refused at open and start", "acFloatGetValue", "ExposureTime", 0.6,
                           1.5e6, true},
        UnreadExposureCase{"exposure value refused at a slow frame rate", "acFloatGetValue", "ExposureTime",
                           0.5, 10000.0}),
    [](const testing::TestParamInfo<UnreadExposureCase>& info) { return caseName(info.param.what); });

// A close that the SDK refuses (the system's close, with or without the device's end) leaves
// nothing open for good: the next open gets the camera on the one system, and the next close ends
// them both. A system that the SDK no longer knows (its camera list replaced) is let go all the same.
struct CloseCase {
  // Text for the test name and for a failure message.
  const char* what;
  void (*arrange)();
};

void PrintTo(const CloseCase& c, std::ostream* os) {
  *os << c.what;
}

class WendrithRefusedClose : public WendrithFixture, public testing::WithParamInterface<CloseCase> {};

// Arranges the refusal while the camera streams, so that the close has a stream, a device and a
// system to end. The close has no result to check; what counts is that the following open works,
// that there is again one system and one device, and that a second close, with no failure armed,
// ends both.
TEST_P(WendrithRefusedClose, LeavesNothingOpenForGood) {
  ASSERT_EQ(W(libInitCam)(env(), obj(), 0), 0);
  ASSERT_EQ(W(libStartAcquisition)(env(), obj()), 0);
  GetParam().arrange();
  W(libCloseCam)(env(), obj());
  arenaControlClearFailures();
  EXPECT_EQ(W(libNumberCams)(env(), obj()), 2);
  EXPECT_EQ(W(libInitCam)(env(), obj(), 0), 0) << "the camera opens again";
  // A count of two would mean that a system was opened beside the one that refused to close.
  EXPECT_EQ(arenaControlSystemsOpen(), 1);
  EXPECT_EQ(arenaControlDevicesOpen(), 1);
  ASSERT_EQ(W(libStartAcquisition)(env(), obj()), 0);
  jbyteArray frame = jvm.newByteArray(1440 * 1080);
  // A frame of the full sensor, 1440 * 1080 bytes, shows that the reopened camera streams and is
  // not merely listed as open.
  EXPECT_EQ(W(libAcquireSingleFrame)(env(), obj(), nullptr, frame, 0, JNI_FALSE), 0);
  W(libCloseCam)(env(), obj());
  EXPECT_EQ(arenaControlSystemsOpen(), 0);
  EXPECT_EQ(arenaControlDevicesOpen(), 0);
}

// A refused close has to be tried again later, so the handle must be kept. A system that vanished
// with its camera list cannot be closed at all, and keeping its handle would block each later
// open, so that one has to be dropped.
INSTANTIATE_TEST_SUITE_P(
    Refusals, WendrithRefusedClose,
    testing::Values(CloseCase{"system refused",
                              [] { arenaControlFailCall("acCloseSystem", nullptr, AC_ERR_IO, 0, 1); }},
                    CloseCase{"device and system refused",
                              [] {
                                // Each of the two calls is refused once: the device survives the
                                // close, and so does the system it belongs to.
                                arenaControlFailCall("acSystemDestroyDevice", nullptr, AC_ERR_IO, 0, 1);
                                arenaControlFailCall("acCloseSystem", nullptr, AC_ERR_IO, 0, 1);
                              }},
                    CloseCase{"system gone with its camera list",
                              [] {
                                // Puts in a new list of two cameras, with camera 0 again at 1440
                                // by 1080, so that the count and the frame size checked in the
                                // test hold for this row too. The system known to the plug-in went
                                // with the old list.
                                arenaControlClearCameras();
                                arenaControlAddCamera("Lucid Vision Labs", "Polaris-M", 1440, 1080, 0, 60.0);
                                arenaControlAddCamera("Lucid Vision Labs", "Vega-C", 2448, 2048, 1, 24.0);
                              }}),
    [](const testing::TestParamInfo<CloseCase>& info) { return caseName(info.param.what); });

}  // namespace
