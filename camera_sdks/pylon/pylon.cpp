// The pylon stand-in: simulated GigE and USB3 Vision cameras behind the pylon objects, and their test
// controls.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PylonIncludes.h"
#include "pylon_control.h"
#include "scene_renderer.h"

using GenApi::EAccessMode;

namespace {

using Clock = std::chrono::steady_clock;

// Selects which of a Node's value fields apply. The typed accessors do not check it. It decides
// how resolve spells a selector's current value and whether pylonControlGetEntry accepts the
// feature.
enum class Kind { Integer, Float, Boolean, Command, String, Enumeration };

// One enumeration entry in both numberings: key is the typed enum's constant, value the camera's
// number. The handle lives inside the entry, so the pointer GetEntryByKey gives out sees later
// changes of access.
struct Entry {
  int32_t key;
  const char* symbol;
  int64_t value;  // the camera's own number for the entry
  GenApi::IEnumEntry handle;
};

// One feature of any kind. The fields of all kinds lie side by side and just those of the node's
// own kind carry meaning, so a Node can be copied whole when resolve needs one more selected
// instance.
struct Node {
  Kind kind = Kind::Integer;
  EAccessMode access = GenApi::RW;
  int64_t i = 0, imin = 0, imax = 0, inc = 1;
  double f = 0, fmin = 0, fmax = 0;
  bool b = false;
  std::string s;
  std::vector<Entry> entries;
  int32_t key = 0;
  const char* selector = nullptr;  // a feature with one value per entry (or index) of this selector
  // A range that RemoveLimits[limitParam] widens.
  const char* limitParam = nullptr;
  // The range that applies while the limit named by limitParam is lifted; see integerMin,
  // integerMax, floatMin and floatMax. Unused while limitParam is null.
  int64_t wideImin = 0, wideImax = 0;
  double wideFmin = 0, wideFmax = 0;
};

// Lets unique_ptr own a scene that has to be released through sceneDestroy rather than delete.
struct SceneDeleter {
  void operator()(SceneState* scene) const { sceneDestroy(scene); }
};

struct Camera;

}  // namespace

namespace GenApi {
// The features behind one proxy object. Either camera or grabber is set, and accessOf uses that to
// choose which locking rules apply. The nodes sit in a std::map because references to them are
// held while resolve inserts further ones, and map insertion leaves existing references valid.
struct NodeMapData {
  Camera* camera = nullptr;  // null for a stream grabber's own features
  Pylon::StreamGrabberData* grabber = nullptr;
  std::string prefix;  // how the journal names this map's features
  std::map<std::string, Node> nodes;
};
}  // namespace GenApi

namespace Pylon {

// A block the caller has registered. The memory stays the caller's: it is written to here but not
// freed, and DeregisterBuffer hands the pointer back.
struct Registered {
  void* buffer;
  size_t size;
  bool queued;
};

// A finished or cancelled buffer waiting for RetrieveResult. The handle and address are taken when
// it finishes, so the result can still be delivered after the buffer has left the queue.
struct ReadyResult {
  EGrabStatus status;
  uintptr_t handle;
  const void* buffer;
  size_t payload;
  uint32_t errorCode;
};

// State of one stream grabber. The steps build on each other: open, then prepared, then
// registered, then queued. A handle moves from queue to ready when a frame completes or the grab
// is cancelled, and RetrieveResult takes it out of ready.
struct StreamGrabberData {
  Camera* camera = nullptr;
  GenApi::NodeMapData nodes;
  bool open = false;
  bool prepared = false;
  // Starts at 1 so that no handle equals a null pointer. It is not set back by resetGrabber, so a
  // handle from an earlier grab does not match a buffer registered later.
  uintptr_t nextHandle = 1;
  std::map<uintptr_t, Registered> registered;
  // Handles in the order they were queued; frames fill them first in, first out. Each handle here
  // is also a key of registered, with its queued flag set.
  std::deque<uintptr_t> queue;
  std::deque<ReadyResult> ready;
};

// Life of the one device object of a camera. alive spans CreateDevice to destroyDevice, and open
// lies within it.
struct DeviceData {
  Camera* camera = nullptr;
  bool alive = false;
  bool open = false;
  CDeviceInfo info;
};

// The friend through which GrabResult's private fields are written. It sets all five, so nothing
// of an earlier result stays in an object the caller reuses.
struct GrabResultAccess {
  static void fill(GrabResult& result, const ReadyResult& ready) {
    result.status_ = ready.status;
    result.handle_ = reinterpret_cast<StreamBufferHandle>(ready.handle);
    result.buffer_ = ready.buffer;
    result.payloadSize_ = ready.payload;
    result.errorCode_ = ready.errorCode;
  }
};

}  // namespace Pylon

namespace {

// One simulated camera with everything the proxies point into. The interface objects hold
// addresses of its own members, so a Camera must not move in memory; the lists therefore hold it
// by unique_ptr.
struct Camera {
  std::string deviceClass;
  std::string model;
  std::string serial;
  int32_t sensorWidth = 0;
  int32_t sensorHeight = 0;
  // Zero means a monochrome sensor; otherwise one of the SCENE_BAYER_ patterns. It decides the
  // offered pixel formats and whether white balance features exist.
  int32_t bayer = 0;
  bool usb = false;
  bool retired = false;  // removed from the list; kept so that stale pointers stay harmless
  GenApi::NodeMapData nodes;
  Pylon::DeviceData device;
  Pylon::IPylonDevice deviceInterface{&device};
  Pylon::StreamGrabberData grabber;
  Pylon::IStreamGrabber grabberInterface{&grabber};
  SceneConfig sceneConfig{};
  std::unique_ptr<SceneState, SceneDeleter> scene;

  bool acquiring = false;
  int32_t framesArmed = 0;  // single-frame mode: frames left to take; -1 continuous
  // When the next frame completes. Set when acquisition starts and moved on by Wait, so it has
  // meaning only while acquiring.
  Clock::time_point nextDue;
  // Frames completed over the camera's lifetime, failed ones included and cancelled buffers not.
  // Creating the device again does not restart the count.
  int64_t framesDelivered = 0;
};

// A failure to inject into one call: the first skip calls pass, then count calls throw. A negative
// count does not run out, and a zero count means no more throws.
struct Failure {
  int32_t kind;
  std::string description;
  int32_t skip;
  int32_t count;
};

// The outcome forced on one coming frame. A negative payload keeps the frame's natural size.
struct ScriptedFrame {
  bool grabbed;
  int64_t payload;
};

// State shared by all cameras from here on, including the injected failures, the scripted frames
// and the signal counters. A camera's position in this list is the index the controls use and the
// internal id in its CDeviceInfo.
std::vector<std::unique_ptr<Camera>> cameras;
std::vector<std::unique_ptr<Camera>> retiredCameras;
std::map<std::string, Failure> failures;
std::deque<std::string> journal;
std::deque<ScriptedFrame> scripted;
int32_t initCount = 0;
bool gigePresent = true;
bool usbPresent = true;
// Zero means the interval follows from the camera's own features; see frameInterval.
double frameIntervalMs = 0;
bool framesSuspended = false;
int32_t signalsWithoutResult = 0;  // waits still to signal with nothing to retrieve
int32_t emptyRetrieves = 0;        // retrieves owed a false by such a signal
int64_t grabResultCalls = 0;
int32_t devicesAlive = 0;
constexpr size_t kJournalLimit = 200000;

// Journals without a chance of failure. Calls that use this instead of enter, such as
// GetAccessMode, Detach and PylonTerminate, cannot be made to throw by pylonControlFailCall. Past
// the limit the oldest entry goes, which shifts the index of those that remain.
void record(const std::string& entry) {
  journal.push_back(entry);
  if (journal.size() > kJournalLimit) journal.pop_front();
}

// Kind 1 gives a LogicalErrorException, 2 an AccessException and any other number the plain
// GenericException. Injected failures use the same numbers. The source position in the exception
// is that of the throw here, not of the caller.
[[noreturn]] void raise(int32_t kind, const std::string& text) {
  switch (kind) {
    case 1:
      throw GenICam::LogicalErrorException(text.c_str(), __FILE__, __LINE__);
    case 2:
      throw GenICam::AccessException(text.c_str(), __FILE__, __LINE__);
    default:
      throw GenICam::GenericException(text.c_str(), __FILE__, __LINE__);
  }
}

// Journals the call and throws when a failure was injected into it. The call's name is the
// entry up to its first blank.
void enter(const std::string& entry) {
  // Recorded before the failure is looked up, so a call that throws still shows in the journal.
  // Most callers run enter before they change state, which leaves that state as it was when an
  // injected failure strikes.
  record(entry);
  // Without a blank, find gives npos and substr takes the whole entry. "RegisterBuffer 4096" is
  // looked up as "RegisterBuffer", "Width.SetValue 640" as "Width.SetValue".
  const std::string name = entry.substr(0, entry.find(' '));
  auto it = failures.find(name);
  if (it == failures.end()) return;
  Failure& failure = it->second;
  // With skip 2 and count 1, the first two calls count skip down to 0 and pass, the third throws
  // and sets count to 0, and the fourth passes at the test below.
  if (failure.skip > 0) {
    --failure.skip;
    return;
  }
  if (failure.count == 0) return;
  if (failure.count > 0) --failure.count;
  raise(failure.kind, failure.description);
}

// Seventeen significant digits identify a double uniquely, so the journal shows exactly what was
// written. The price is text such as 0.10000000000000001 for 0.1, which a comparison with journal
// entries has to expect.
std::string formatDouble(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// ---- Feature tables ----

struct EntryDef {
  int32_t key;
  const char* symbol;
  int64_t value;
};

using namespace Basler_GigECameraParams;

const EntryDef kPixelFormats[] = {
    {PixelFormat_Mono8, "Mono8", 0x01080001},         {PixelFormat_Mono12, "Mono12", 0x01100005},
    {PixelFormat_Mono16, "Mono16", 0x01100007},       {PixelFormat_BayerRG8, "BayerRG8", 0x01080009},
    {PixelFormat_BayerBG8, "BayerBG8", 0x0108000B},   {PixelFormat_BayerGB8, "BayerGB8", 0x0108000A},
    {PixelFormat_BayerGR8, "BayerGR8", 0x01080008},   {PixelFormat_BayerRG12, "BayerRG12", 0x0110000D},
    {PixelFormat_BayerBG12, "BayerBG12", 0x01100013},
};
const EntryDef kParameterSelectors[] = {{ParameterSelector_Gain, "Gain", 0},
                                        {ParameterSelector_Framerate, "Framerate", 1},
                                        {ParameterSelector_ExposureTime, "ExposureTime", 2}};
// Key and camera number differ here: FrameStart is key 1 but value 6, so GetKey returns 1 and
// GetIntValue returns 6.
const EntryDef kTriggerSelectors[] = {{TriggerSelector_AcquisitionStart, "AcquisitionStart", 0},
                                      {TriggerSelector_FrameStart, "FrameStart", 6}};
const EntryDef kTriggerModes[] = {{TriggerMode_Off, "Off", 0}, {TriggerMode_On, "On", 1}};
const EntryDef kTriggerSources[] = {{TriggerSource_Software, "Software", 0},
                                    {TriggerSource_Line1, "Line1", 1}};
const EntryDef kLineSelectors[] = {{LineSelector_Line1, "Line1", 0}, {LineSelector_Out1, "Out1", 1}};
const EntryDef kExposureModes[] = {{ExposureMode_Timed, "Timed", 1},
                                   {ExposureMode_TriggerWidth, "TriggerWidth", 2}};
const EntryDef kAcquisitionModes[] = {{AcquisitionMode_SingleFrame, "SingleFrame", 1},
                                      {AcquisitionMode_Continuous, "Continuous", 3}};
const EntryDef kBalanceRatioSelectors[] = {{BalanceRatioSelector_Red, "Red", 0},
                                           {BalanceRatioSelector_Green, "Green", 1},
                                           {BalanceRatioSelector_Blue, "Blue", 2}};
const EntryDef kLutSelectors[] = {{LUTSelector_Luminance, "Luminance", 0}};
// Serves both ExposureAuto and GainAuto. That works because both enums number Off, Once and
// Continuous alike as 0, 1 and 2; an entry inserted in just one of them would break the sharing.
const EntryDef kAutoModes[] = {
    {ExposureAuto_Off, "Off", 0}, {ExposureAuto_Once, "Once", 1}, {ExposureAuto_Continuous, "Continuous", 2}};
const EntryDef kTemperatureSelectors[] = {{DeviceTemperatureSelector_Coreboard, "Coreboard", 0},
                                          {DeviceTemperatureSelector_Sensor, "Sensor", 1}};

// Defines or redefines a feature in place. The returned reference lets the caller add a selector
// or a widened range, and it stays valid while more features are added.
Node& addInteger(GenApi::NodeMapData& map, const char* name, int64_t value, int64_t min, int64_t max,
                 int64_t inc = 1, EAccessMode access = GenApi::RW) {
  Node& node = map.nodes[name];
  node.kind = Kind::Integer;
  node.i = value, node.imin = min, node.imax = max, node.inc = inc;
  node.access = access;
  return node;
}

Node& addFloat(GenApi::NodeMapData& map, const char* name, double value, double min, double max,
               EAccessMode access = GenApi::RW) {
  Node& node = map.nodes[name];
  node.kind = Kind::Float;
  node.f = value, node.fmin = min, node.fmax = max;
  node.access = access;
  return node;
}

Node& addBoolean(GenApi::NodeMapData& map, const char* name, bool value) {
  Node& node = map.nodes[name];
  node.kind = Kind::Boolean;
  node.b = value;
  return node;
}

void addCommand(GenApi::NodeMapData& map, const char* name) {
  Node& node = map.nodes[name];
  node.kind = Kind::Command;
  // Write-only also keeps commands clear of the locks in accessOf, which demote just RW features.
  // AcquisitionStop can therefore run while the camera acquires.
  node.access = GenApi::WO;
}

void addString(GenApi::NodeMapData& map, const char* name, const std::string& text) {
  Node& node = map.nodes[name];
  node.kind = Kind::String;
  node.s = text;
  node.access = GenApi::RO;
}

// Takes the table by reference to array so that its length comes from the type. Every entry starts
// out as RW; setEntryAccess then withdraws those the camera does not offer.
template <size_t N>
Node& addEnumeration(GenApi::NodeMapData& map, const char* name, const EntryDef (&defs)[N], int32_t current) {
  Node& node = map.nodes[name];
  node.kind = Kind::Enumeration;
  // Entries are rebuilt from nothing here and not added to later, so pointers to them stay valid
  // for as long as the feature is not defined again.
  node.entries.clear();
  node.entries.reserve(N);
  for (const EntryDef& def : defs) {
    node.entries.push_back(
        Entry{def.key, def.symbol, def.value, GenApi::IEnumEntry(GenApi::RW, def.symbol, def.value)});
  }
  node.key = current;
  return node;
}

Entry* findEntry(Node& node, int32_t key) {
  for (Entry& entry : node.entries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

Entry* findEntry(Node& node, const char* symbol) {
  for (Entry& entry : node.entries) {
    if (std::strcmp(entry.symbol, symbol) == 0) return &entry;
  }
  return nullptr;
}

// Assigns the handle in place instead of replacing the entry, so an IEnumEntry pointer already
// given out reports the new access. An unknown symbol is ignored.
void setEntryAccess(Node& node, const char* symbol, EAccessMode access) {
  if (Entry* entry = findEntry(node, symbol)) {
    entry->handle = GenApi::IEnumEntry(access, entry->symbol, entry->value);
  }
}

// The 8-bit format of a sensor's pattern, or null for a pattern that has none. defineFeatures uses
// the result unchecked, relying on pylonControlAddCamera to have turned other values into 0.
const char* bayerFormat(int32_t bayer) {
  switch (bayer) {
    case SCENE_BAYER_RG:
      return "BayerRG8";
    case SCENE_BAYER_BG:
      return "BayerBG8";
    case SCENE_BAYER_GR:
      return "BayerGR8";
    case SCENE_BAYER_GB:
      return "BayerGB8";
    default:
      return nullptr;
  }
}

// The features a camera of its family has, at their power-on values.
void defineFeatures(Camera& cam) {
  // The sensor size, pattern, family and model must be set before this runs, since ranges, offered
  // entries and strings are all derived from them.
  GenApi::NodeMapData& map = cam.nodes;
  map.nodes.clear();
  map.camera = &cam;
  map.prefix = "";
  addInteger(map, "WidthMax", cam.sensorWidth, cam.sensorWidth, cam.sensorWidth, 1, GenApi::RO);
  addInteger(map, "HeightMax", cam.sensorHeight, cam.sensorHeight, cam.sensorHeight, 1, GenApi::RO);
  // USB cameras step the region by 4 columns and 2 rows, GigE cameras by single pixels. For Width,
  // Height and the two offsets the maximum stored here is not the one applied: integerMax works it
  // out from binning and the rest of the region.
  addInteger(map, "Width", cam.sensorWidth, 16, cam.sensorWidth, cam.usb ? 4 : 1);
  addInteger(map, "Height", cam.sensorHeight, 16, cam.sensorHeight, cam.usb ? 2 : 1);
  addInteger(map, "OffsetX", 0, 0, 0, cam.usb ? 4 : 1);
  addInteger(map, "OffsetY", 0, 0, 0, cam.usb ? 2 : 1);
  addInteger(map, "BinningHorizontal", 1, 1, 4);
  addInteger(map, "BinningVertical", 1, 1, 4);
  // Zero stands for "compute it": integerValue derives the payload from region and format until a
  // control stores a positive number.
  addInteger(map, "PayloadSize", 0, 0, INT64_MAX, 1, GenApi::RO);

  // BayerRG8 is a first value for any colour sensor; once the entries have been sorted out, the
  // key moves to the sensor's own pattern.
  Node& format =
      addEnumeration(map, "PixelFormat", kPixelFormats, cam.bayer ? PixelFormat_BayerRG8 : PixelFormat_Mono8);
  for (Entry& entry : format.entries) {
    const bool mono = std::strncmp(entry.symbol, "Mono", 4) == 0;
    bool offered = cam.bayer == 0 ? mono : false;
    if (cam.bayer != 0) {
      // A colour sensor offers its own pattern at 8 and 12 bits, and Mono8.
      const char* own = bayerFormat(cam.bayer);
      // own is, for example, "BayerBG8". Its first 7 characters, "BayerBG", also match
      // "BayerBG12", whose rest is "12", so that is offered too. Patterns GR and GB have no 12-bit
      // entry in the table and offer their 8-bit format and Mono8.
      offered = std::strcmp(entry.symbol, "Mono8") == 0 || std::strcmp(entry.symbol, own) == 0 ||
                (std::strncmp(entry.symbol, own, 7) == 0 && std::strcmp(entry.symbol + 7, "12") == 0);
    }
    if (!offered) setEntryAccess(format, entry.symbol, GenApi::NI);
  }
  if (cam.bayer != 0) format.key = findEntry(format, bayerFormat(cam.bayer))->key;

  addEnumeration(map, "TriggerSelector", kTriggerSelectors, TriggerSelector_FrameStart);
  if (cam.usb) setEntryAccess(map.nodes["TriggerSelector"], "AcquisitionStart", GenApi::NI);
  // Each trigger selector entry keeps a mode of its own. The node defined here is the template
  // that resolve copies to "TriggerMode[FrameStart]" at first use.
  addEnumeration(map, "TriggerMode", kTriggerModes, TriggerMode_Off).selector = "TriggerSelector";
  addEnumeration(map, "TriggerSource", kTriggerSources, TriggerSource_Software).selector = "TriggerSelector";
  addEnumeration(map, "LineSelector", kLineSelectors, LineSelector_Line1);
  addBoolean(map, "LineInverter", false).selector = "LineSelector";
  addEnumeration(map, "ExposureMode", kExposureModes, ExposureMode_Timed);
  addEnumeration(map, "AcquisitionMode", kAcquisitionModes, AcquisitionMode_Continuous);
  addCommand(map, "AcquisitionStart");
  addCommand(map, "AcquisitionStop");
  addFloat(map, "Gamma", 1.0, 0.0, 3.99998);
  addEnumeration(map, "ExposureAuto", kAutoModes, ExposureAuto_Off);
  addEnumeration(map, "LUTSelector", kLutSelectors, LUTSelector_Luminance);
  addInteger(map, "LUTIndex", 0, 0, 4095);
  addInteger(map, "LUTValue", 0, 0, 4095).selector = "LUTIndex";
  addBoolean(map, "LUTEnable", false);
  addString(map, "DeviceVendorName", "Basler");
  addString(map, "DeviceModelName", cam.model);
  addString(map, "DeviceFirmwareVersion",
            cam.usb ? "V2.1-4;U;acA_USB3;V1.9-0;0" : "V3.13.7;61;63;acA_GigE;V2.4-3");
  addString(map, "DeviceUserID", "");
  if (cam.bayer != 0) {
    addEnumeration(map, "BalanceRatioSelector", kBalanceRatioSelectors, BalanceRatioSelector_Red);
    const char* ratio = cam.usb ? "BalanceRatio" : "BalanceRatioAbs";
    addFloat(map, ratio, 1.0, 0.0, 15.98438).selector = "BalanceRatioSelector";
    // Each colour starts from its own white balance.
    const std::string name(ratio);
    // These instances exist from the start, so resolve finds them and does not copy the template's
    // 1.0. With Red selected, a first read gives 1.25.
    addFloat(map, (name + "[Red]").c_str(), 1.25, 0.0, 15.98438);
    addFloat(map, (name + "[Green]").c_str(), 1.0, 0.0, 15.98438);
    addFloat(map, (name + "[Blue]").c_str(), 1.75, 0.0, 15.98438);
  }

  if (!cam.usb) {
    addEnumeration(map, "ParameterSelector", kParameterSelectors, ParameterSelector_Gain);
    addBoolean(map, "RemoveLimits", false).selector = "ParameterSelector";
    // Normally 36 to 512; once RemoveLimits is set with Gain selected, 0 to 1023.
    Node& gain = addInteger(map, "GainRaw", 36, 36, 512);
    gain.limitParam = "Gain", gain.wideImin = 0, gain.wideImax = 1023;
    addInteger(map, "BlackLevelRaw", 0, 0, 255);
    addInteger(map, "SubstrateVoltage", 64, 0, 127);
    addInteger(map, "AutoTargetValue", 50, 50, 205);
    addFloat(map, "ExposureTimeAbs", 20000.0, 35.0, 1.0e7);
    Node& rate = addFloat(map, "AcquisitionFrameRateAbs", 30.0, 0.1, 60.0);
    rate.limitParam = "Framerate", rate.wideFmin = 0.01, rate.wideFmax = 500.0;
    addFloat(map, "ExposureTimeBaseAbs", 20.0, 1.0, 2000.0);
    addFloat(map, "TemperatureAbs", 41.5, -50.0, 120.0, GenApi::RO);
    addBoolean(map, "GammaEnable", false);
    addBoolean(map, "AcquisitionFrameRateEnable", false);
  } else {
    addFloat(map, "Gain", 0.0, 0.0, 24.0);
    addFloat(map, "ExposureTime", 20000.0, 28.0, 1.0e7);
    addFloat(map, "BlackLevel", 0.0, 0.0, 31.9375);
    addEnumeration(map, "DeviceTemperatureSelector", kTemperatureSelectors, DeviceTemperatureSelector_Sensor);
    addFloat(map, "DeviceTemperature", 0.0, -50.0, 120.0, GenApi::RO).selector = "DeviceTemperatureSelector";
    addFloat(map, "DeviceTemperature[Coreboard]", 47.25, -50.0, 120.0, GenApi::RO);
    addFloat(map, "DeviceTemperature[Sensor]", 38.5, -50.0, 120.0, GenApi::RO);
    addFloat(map, "AutoTargetBrightness", 0.3, 0.19608, 0.80392);
    addEnumeration(map, "GainAuto", kAutoModes, GainAuto_Off);
  }

  // The stream grabber's features form a map of their own, with a prefix that sets them apart in
  // the journal: "StreamGrabber.MaxBufferSize.SetValue 4096".
  GenApi::NodeMapData& grab = cam.grabber.nodes;
  grab.nodes.clear();
  grab.camera = nullptr;
  grab.grabber = &cam.grabber;
  grab.prefix = "StreamGrabber.";
  addInteger(grab, "MaxBufferSize", 131072, 1, INT64_MAX);
  addInteger(grab, "MaxNumBuffer", 16, 1, 1024);
  if (!cam.usb) addBoolean(grab, "AutoPacketSize", false);
}

// ---- Feature access ----

int64_t nodeInteger(Camera& cam, const char* name) {
  auto it = cam.nodes.nodes.find(name);
  return it == cam.nodes.nodes.end() ? 0 : it->second.i;
}

// The symbol of an enumeration's current entry, or an empty string when the feature or the entry
// is missing. It ignores selectors, so it suits features without one, such as PixelFormat.
const char* currentSymbol(Camera& cam, const char* name) {
  auto it = cam.nodes.nodes.find(name);
  if (it == cam.nodes.nodes.end()) return "";
  Entry* entry = findEntry(it->second, it->second.key);
  return entry != nullptr ? entry->symbol : "";
}

// 12-bit samples take two bytes each, the same as 16-bit ones, so Mono12 needs twice the memory of
// Mono8.
int32_t bytesPerPixel(const char* format) {
  return std::strstr(format, "12") != nullptr || std::strstr(format, "16") != nullptr ? 2 : 1;
}

// The columns left after binning, rounded down: 1280 at binning 3 gives 426. The lower bound of 1
// keeps the division defined when a control stores a binning of 0.
int64_t binnedWidth(Camera& cam) {
  return cam.sensorWidth / std::max<int64_t>(1, nodeInteger(cam, "BinningHorizontal"));
}
int64_t binnedHeight(Camera& cam) {
  return cam.sensorHeight / std::max<int64_t>(1, nodeInteger(cam, "BinningVertical"));
}

// Looks for the selected instance, for example "RemoveLimits[Gain]". It comes into being when the
// feature is first touched with that selector, so a missing node means the limits are still in
// force.
bool limitsRemoved(GenApi::NodeMapData& map, const char* param) {
  auto it = map.nodes.find(std::string("RemoveLimits[") + param + "]");
  return it != map.nodes.end() && it->second.b;
}

// The node a name refers to, after its selector; null when the map has no such feature.
Node* resolve(GenApi::NodeMapData* map, const char* name) {
  if (map == nullptr) return nullptr;
  auto it = map->nodes.find(name);
  if (it == map->nodes.end()) return nullptr;
  Node& base = it->second;
  if (base.selector == nullptr) return &base;
  auto sel = map->nodes.find(base.selector);
  if (sel == map->nodes.end()) return &base;
  std::string key = std::string(name) + "[";
  if (sel->second.kind == Kind::Enumeration) {
    Entry* entry = findEntry(sel->second, sel->second.key);
    key += entry != nullptr ? entry->symbol : "";
  } else {
    key += std::to_string(sel->second.i);
  }
  key += "]";
  auto selected = map->nodes.find(key);
  // First use of this instance: it starts as a copy of the template, so it takes over the
  // template's value, range and access at this moment. Later changes to the template's value do
  // not reach it.
  if (selected == map->nodes.end()) {
    Node copy = base;
    // The copy is already the selected instance. With a selector left on it, a lookup by its full
    // name would add a second pair of brackets.
    copy.selector = nullptr;
    selected = map->nodes.emplace(key, copy).first;
  }
  return &selected->second;
}

// Camera features need a living, open device that is still in the list. Stream grabber features
// need just the attachment, so their limits can be set before the grabber is opened.
bool deviceUsable(GenApi::NodeMapData* map) {
  if (map == nullptr) return false;
  if (map->camera != nullptr)
    return map->camera->device.alive && map->camera->device.open && !map->camera->retired;
  return map->grabber != nullptr;
}

// The access a caller sees now, as opposed to the one stored in the node. NI is decided before the
// state of the device, so a feature the camera lacks reports NI even while the device is closed,
// whereas an existing one reports NA.
EAccessMode accessOf(GenApi::NodeMapData* map, const char* name) {
  Node* node = resolve(map, name);
  if (node == nullptr || node->access == GenApi::NI) return GenApi::NI;
  if (!deviceUsable(map)) return GenApi::NA;
  EAccessMode mode = node->access;
  Camera* cam = map->camera;
  // The lock covers the names listed below. The offsets are not among them, so the region can be
  // moved during acquisition but not resized.
  if (cam != nullptr && cam->acquiring && mode == GenApi::RW) {
    // The sensor's geometry and format are locked while it acquires.
    static const char* const locked[] = {"Width", "Height", "PixelFormat", "BinningHorizontal",
                                         "BinningVertical"};
    for (const char* lockedName : locked) {
      if (std::strcmp(name, lockedName) == 0) return GenApi::RO;
    }
  }
  // PrepareGrab freezes the grabber's features: MaxBufferSize and MaxNumBuffer have to be set
  // before it, and they open up again after FinishGrab or Close.
  if (map->grabber != nullptr && map->grabber->prepared && mode == GenApi::RW) return GenApi::RO;
  return mode;
}

// A detached proxy has no map and therefore no prefix, so its features are journalled under their
// bare names.
std::string featureName(GenApi::NodeMapData* const* map, const char* name) {
  return (*map != nullptr ? (*map)->prefix : std::string()) + name;
}

// Returns the resolved node or throws an AccessException that names the obstacle. The final
// resolve cannot give null, because a missing node has already been reported as NI.
Node& readable(GenApi::NodeMapData* map, const char* name) {
  const EAccessMode mode = accessOf(map, name);
  if (mode == GenApi::NI) raise(2, std::string("Node '") + name + "' is not implemented");
  if (mode == GenApi::NA) raise(2, std::string("Node '") + name + "' is not available");
  if (mode == GenApi::WO) raise(2, std::string("Node '") + name + "' is not readable");
  return *resolve(map, name);
}

// The counterpart of readable for writes. RO covers features that are read-only by nature as well
// as those locked by a running acquisition or a prepared grab.
Node& writable(GenApi::NodeMapData* map, const char* name) {
  const EAccessMode mode = accessOf(map, name);
  if (mode == GenApi::NI) raise(2, std::string("Node '") + name + "' is not implemented");
  if (mode == GenApi::NA) raise(2, std::string("Node '") + name + "' is not available");
  if (mode == GenApi::RO) raise(2, std::string("Node '") + name + "' is not writable");
  return *resolve(map, name);
}

int64_t integerMin(GenApi::NodeMapData* map, const Node& node) {
  if (node.limitParam != nullptr && limitsRemoved(*map, node.limitParam)) return node.wideImin;
  return node.imin;
}

int64_t integerMax(GenApi::NodeMapData* map, const char* name, const Node& node) {
  Camera* cam = map->camera;
  if (cam != nullptr) {
    // Size and offset limit each other so that their sum fits the binned sensor. At 1280 columns
    // with OffsetX 200, Width may reach 1080; with Width 640, OffsetX may reach 640. A caller that
    // enlarges the region therefore lowers the offset first.
    if (std::strcmp(name, "Width") == 0) return binnedWidth(*cam) - nodeInteger(*cam, "OffsetX");
    if (std::strcmp(name, "Height") == 0) return binnedHeight(*cam) - nodeInteger(*cam, "OffsetY");
    if (std::strcmp(name, "OffsetX") == 0) return binnedWidth(*cam) - nodeInteger(*cam, "Width");
    if (std::strcmp(name, "OffsetY") == 0) return binnedHeight(*cam) - nodeInteger(*cam, "Height");
  }
  if (node.limitParam != nullptr && limitsRemoved(*map, node.limitParam)) return node.wideImax;
  return node.imax;
}

// Values that depend on other features are worked out at reading time, so binning, region and
// format cannot leave them outdated.
int64_t integerValue(GenApi::NodeMapData* map, const char* name, const Node& node) {
  Camera* cam = map->camera;
  if (cam != nullptr) {
    if (std::strcmp(name, "WidthMax") == 0) return binnedWidth(*cam);
    if (std::strcmp(name, "HeightMax") == 0) return binnedHeight(*cam);
    if (std::strcmp(name, "PayloadSize") == 0 && node.i <= 0) {
      // 1280 x 1024 in Mono8 gives 1310720 bytes, and in Mono12 2621440. A positive number stored
      // by pylonControlSetInteger takes precedence.
      return nodeInteger(*cam, "Width") * nodeInteger(*cam, "Height") *
             bytesPerPixel(currentSymbol(*cam, "PixelFormat"));
    }
  }
  return node.i;
}

double floatMin(GenApi::NodeMapData* map, const Node& node) {
  return node.limitParam != nullptr && limitsRemoved(*map, node.limitParam) ? node.wideFmin : node.fmin;
}
double floatMax(GenApi::NodeMapData* map, const Node& node) {
  return node.limitParam != nullptr && limitsRemoved(*map, node.limitParam) ? node.wideFmax : node.fmax;
}

// A new binning keeps the region inside the binned sensor.
void fitRegion(Camera& cam) {
  auto& nodes = cam.nodes.nodes;
  const int64_t w = binnedWidth(cam), h = binnedHeight(cam);
  // Sizes shrink before offsets because each offset limit uses the new size. With 1280 columns,
  // Width 600 and OffsetX 400, binning 2 gives w = 640: Width stays 600 and OffsetX drops to 40.
  // Going back to binning 1 does not enlarge the region again.
  nodes["Width"].i = std::min(nodes["Width"].i, w);
  nodes["Height"].i = std::min(nodes["Height"].i, h);
  nodes["OffsetX"].i = std::min(nodes["OffsetX"].i, w - nodes["Width"].i);
  nodes["OffsetY"].i = std::min(nodes["OffsetY"].i, h - nodes["Height"].i);
}

// Exposure in microseconds under the family's own feature name.
double exposureUs(Camera& cam) {
  auto& nodes = cam.nodes.nodes;
  auto it = nodes.find(cam.usb ? "ExposureTime" : "ExposureTimeAbs");
  return it == nodes.end() ? 20000.0 : it->second.f;
}

double frameInterval(Camera& cam) {
  // An interval set through the controls overrides everything the camera's features would give.
  if (frameIntervalMs > 0) return frameIntervalMs;
  const double readout = 5.0 + 0.01 * static_cast<double>(nodeInteger(cam, "Height"));
  // The longer of exposure and readout sets the pace. At 1024 rows and 20000 us, readout is 15.24
  // ms and the interval 20 ms. With the frame rate enabled at 30, it grows to 33.3 ms; a rate
  // faster than the sensor's pace changes nothing.
  double interval = std::max(exposureUs(cam) / 1000.0, readout);
  auto& nodes = cam.nodes.nodes;
  auto enable = nodes.find("AcquisitionFrameRateEnable");
  auto rate = nodes.find("AcquisitionFrameRateAbs");
  if (enable != nodes.end() && enable->second.b && rate != nodes.end() && rate->second.f > 0) {
    interval = std::max(interval, 1000.0 / rate->second.f);
  }
  return interval;
}

// chrono does not convert fractional milliseconds to the clock's integral ticks implicitly, hence
// the explicit cast, which truncates.
Clock::duration millis(double ms) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

void startAcquisition(Camera& cam) {
  const bool single = std::strcmp(currentSymbol(cam, "AcquisitionMode"), "SingleFrame") == 0;
  // Starting again while acquiring keeps the schedule, so repeated start commands do not postpone
  // the next frame. They do arm the single frame again.
  if (!cam.acquiring) cam.nextDue = Clock::now() + millis(frameInterval(cam));
  cam.acquiring = true;
  cam.framesArmed = single ? 1 : -1;
}

// Side effects of a write or command, matched by feature name. It has to run after the new value
// is stored, since fitRegion reads the binning from the node. Features of a stream grabber have
// none.
void afterWrite(GenApi::NodeMapData* map, const char* name) {
  Camera* cam = map->camera;
  if (cam == nullptr) return;
  if (std::strcmp(name, "BinningHorizontal") == 0 || std::strcmp(name, "BinningVertical") == 0)
    fitRegion(*cam);
  if (std::strcmp(name, "AcquisitionStart") == 0) startAcquisition(*cam);
  if (std::strcmp(name, "AcquisitionStop") == 0) {
    cam->acquiring = false;
    cam->framesArmed = 0;
  }
}

// ---- Frames ----

SceneFormat sceneFormatOf(Camera& cam, double brightness) {
  const char* symbol = currentSymbol(cam, "PixelFormat");
  SceneFormat format{SCENE_MONO, 1, 8, 0, brightness};
  if (std::strncmp(symbol, "Bayer", 5) == 0) {
    // Characters 5 and 6 of the symbol follow "Bayer" and name the pattern. A pattern other than
    // RG, BG or GR counts as GB.
    const char pattern[3] = {symbol[5], symbol[6], 0};
    format.layout = std::strcmp(pattern, "RG") == 0   ? SCENE_BAYER_RG
                    : std::strcmp(pattern, "BG") == 0 ? SCENE_BAYER_BG
                    : std::strcmp(pattern, "GR") == 0 ? SCENE_BAYER_GR
                                                      : SCENE_BAYER_GB;
  }
  if (bytesPerPixel(symbol) == 2) {
    format.bytesPerSample = 2;
    format.significantBits = std::strstr(symbol, "16") != nullptr ? 16 : 12;
  }
  return format;
}

// Brightness relative to the power-on settings, which give 1.0. On USB the gain is in decibels, so
// 20 gives a factor of 10. On GigE each 200 steps above 36 add 1.0, so GainRaw 236 doubles the
// brightness. The floor of 0.02 keeps very short exposures from going to zero or below.
double brightnessOf(Camera& cam) {
  auto& nodes = cam.nodes.nodes;
  double gain = 1.0;
  if (cam.usb) {
    gain = std::pow(10.0, nodes["Gain"].f / 20.0);
  } else {
    gain = 1.0 + static_cast<double>(nodes["GainRaw"].i - 36) / 200.0;
  }
  return std::max(0.02, exposureUs(cam) / 20000.0 * gain);
}

// Fills the first queued buffer with the frame that has just completed.
void completeFrame(Camera& cam) {
  Pylon::StreamGrabberData& grabber = cam.grabber;
  const uintptr_t handle = grabber.queue.front();
  grabber.queue.pop_front();
  // The handle is sure to be registered: QueueBuffer takes only registered ones and
  // DeregisterBuffer refuses queued ones.
  Pylon::Registered& buffer = grabber.registered[handle];
  buffer.queued = false;
  // The scene moves on for failed frames as well, so a lost frame shows as a jump in the motion
  // between its neighbours.
  if (cam.scene) sceneNextFrame(cam.scene.get());

  Pylon::ReadyResult result{Pylon::Grabbed, handle, buffer.buffer, 0, 0};
  // Without a script the frame succeeds at its natural size. Scripts are used up one per completed
  // frame, in the order given, whichever camera completes it.
  ScriptedFrame script{true, -1};
  if (!scripted.empty()) {
    script = scripted.front();
    scripted.pop_front();
  }
  const int64_t binning = std::max<int64_t>(1, nodeInteger(cam, "BinningHorizontal"));
  SceneRegion region{static_cast<int32_t>(nodeInteger(cam, "OffsetX")),
                     static_cast<int32_t>(nodeInteger(cam, "OffsetY")),
                     static_cast<int32_t>(nodeInteger(cam, "Width")),
                     static_cast<int32_t>(nodeInteger(cam, "Height")), static_cast<int32_t>(binning)};
  const SceneFormat format = sceneFormatOf(cam, brightnessOf(cam));
  const size_t natural = sceneFrameBytes(&region, &format);
  if (!script.grabbed) {
    result.status = Pylon::Failed;
    result.errorCode = 0xE1000014;  // the frame's packets did not all arrive
  } else if (natural == 0 || natural > buffer.size || !cam.scene ||
             sceneRender(cam.scene.get(), &region, &format, buffer.buffer, buffer.size) != SCENE_OK) {
    result.status = Pylon::Failed;
    result.errorCode = 0xE1000005;  // the buffer is too small for the frame
  } else {
    // A scripted payload replaces the size reported, not the image written: 1000 reports a short
    // frame although the whole picture was rendered. It is capped at the buffer's size so that a
    // reader trusting it stays inside the block.
    result.payload = natural;
    if (script.payload >= 0)
      result.payload = std::min<size_t>(static_cast<size_t>(script.payload), buffer.size);
  }
  // Failed frames are delivered too, with a payload of 0, so the caller gets the buffer back and
  // can queue it again.
  grabber.ready.push_back(result);
  ++cam.framesDelivered;
  // Single-frame mode arms 1, so acquisition ends by itself here. Continuous mode holds -1, which
  // the first test leaves untouched.
  if (cam.framesArmed > 0 && --cam.framesArmed == 0) cam.acquiring = false;
}

// Everything a frame needs: a started camera, a prepared grab, a queued buffer and delivery not
// suspended. Acquisition may start before buffers are queued; frames then wait for the first one.
bool frameSourceReady(Camera& cam) {
  return cam.acquiring && cam.grabber.prepared && !cam.grabber.queue.empty() && !framesSuspended;
}

// The grabber may write into a registered block until its deregistration: every block still
// registered is read and written back here, so that one freed too early shows under a
// sanitizer although no frame completes into it.
void touchRegistered(Pylon::StreamGrabberData& grabber) {
  for (auto& entry : grabber.registered) {
    const Pylon::Registered& block = entry.second;
    // An empty block has no last byte, and size - 1 would wrap around to a huge index.
    if (block.size == 0) continue;
    // volatile keeps the compiler from dropping a write that stores back the value just read.
    volatile uint8_t* bytes = static_cast<volatile uint8_t*>(block.buffer);
    bytes[0] = bytes[0];
    bytes[block.size - 1] = bytes[block.size - 1];
  }
}

// Returns the camera behind a device or throws. Retired cameras are kept in memory, so a pointer
// from before the list was cleared can still be examined here.
Camera* liveCamera(Pylon::DeviceData* device) {
  if (device == nullptr || device->camera == nullptr || !device->alive || device->camera->retired) {
    raise(1, "The device has been removed or destroyed");
  }
  return device->camera;
}

// The common precondition of the grabber calls: attached, and the device still alive. The call's
// name goes into the message. It does not ask for an open device, which the callers check where it
// matters.
Camera* grabberCamera(Pylon::StreamGrabberData* grabber, const char* call) {
  if (grabber == nullptr) raise(1, std::string(call) + ": the stream grabber is not attached");
  if (grabber->camera == nullptr || grabber->camera->retired || !grabber->camera->device.alive) {
    raise(1, std::string(call) + ": the device has been removed or destroyed");
  }
  return grabber->camera;
}

// Drops all buffers and pending results without handing them back, so the caller has to keep its
// own record of the blocks it allocated. Feature values and the handle counter survive.
void resetGrabber(Pylon::StreamGrabberData& grabber) {
  grabber.open = false;
  grabber.prepared = false;
  grabber.registered.clear();
  grabber.queue.clear();
  grabber.ready.clear();
}

void destroyDevice(Camera& cam) {
  // Returning early on a second call keeps devicesAlive from being counted down twice for one
  // device. Feature values are left alone, so a device created again finds the settings of the
  // last one.
  if (!cam.device.alive) return;
  resetGrabber(cam.grabber);
  cam.acquiring = false;
  cam.device.open = false;
  cam.device.alive = false;
  --devicesAlive;
}

Camera* cameraAt(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= cameras.size()) return nullptr;
  return cameras[static_cast<size_t>(index)].get();
}

void addDefaultCameras() {
  // Indices 0 to 3: a mono and a colour camera of each family, GigE first. pylonControlReset
  // restores the same list.
  pylonControlAddCamera("BaslerGigE", "aGX1280-60gm", 1280, 1024, 0);
  pylonControlAddCamera("BaslerGigE", "aGX1920-40gc", 1920, 1200, SCENE_BAYER_BG);
  pylonControlAddCamera("BaslerUsb", "aUX1920-160um", 1920, 1200, 0);
  pylonControlAddCamera("BaslerUsb", "aUX2448-75uc", 2448, 2048, SCENE_BAYER_BG);
}

// Fills the camera list during static initialisation. Objects of one source file are initialised
// in order of definition, so this has to stay below the cameras list it appends to.
struct DefaultsAtLoad {
  DefaultsAtLoad() { addDefaultCameras(); }
} defaultsAtLoad;

}  // namespace

// ---- GenICam exceptions ----

namespace GenICam {

GenericException::GenericException(const char* description, const char* sourceFileName,
                                   unsigned int sourceLine)
    : description_(description != nullptr ? description : ""),
      sourceFileName_(sourceFileName != nullptr ? sourceFileName : ""),
      sourceLine_(sourceLine) {
  // Composed once, so what() can return a pointer that lives as long as the exception and does not
  // need to allocate. The form is "description : file@line".
  what_ = description_ + " : " + sourceFileName_ + "@" + std::to_string(sourceLine_);
}
GenericException::~GenericException() throw() = default;
const char* GenericException::GetDescription() const throw() {
  return description_.c_str();
}
const char* GenericException::GetSourceFileName() const throw() {
  return sourceFileName_.c_str();
}
unsigned int GenericException::GetSourceLine() const throw() {
  return sourceLine_;
}
const char* GenericException::what() const throw() {
  return what_.c_str();
}

LogicalErrorException::LogicalErrorException(const char* description, const char* sourceFileName,
                                             unsigned int sourceLine)
    : GenericException(description, sourceFileName, sourceLine) {}

AccessException::AccessException(const char* description, const char* sourceFileName, unsigned int sourceLine)
    : GenericException(description, sourceFileName, sourceLine) {}

}  // namespace GenICam

// ---- GenApi features ----

namespace GenApi {

// Keeps the address of the owner's map pointer, not the map. Attaching and detaching change that
// one pointer and thereby move all the owner's features at once.
IBase::IBase(NodeMapData* const* nodeMap, const char* name) : nodeMap_(nodeMap), name_(name) {}

EAccessMode IBase::GetAccessMode() const {
  // record, not enter: asking for the access mode cannot be made to fail, and it answers NI on a
  // detached owner instead of throwing.
  record(featureName(nodeMap_, name_) + ".GetAccessMode");
  return accessOf(*nodeMap_, name_);
}

// Both flags are accepted and ignored, as in the other getters: the value is read from the node
// each time, with no cache to bypass.
int64_t IInteger::GetValue(bool, bool) {
  enter(featureName(nodeMap_, name_) + ".GetValue");
  Node& node = readable(*nodeMap_, name_);
  return integerValue(*nodeMap_, name_, node);
}

int64_t IInteger::GetMin() {
  enter(featureName(nodeMap_, name_) + ".GetMin");
  Node& node = readable(*nodeMap_, name_);
  return integerMin(*nodeMap_, node);
}

int64_t IInteger::GetMax() {
  enter(featureName(nodeMap_, name_) + ".GetMax");
  Node& node = readable(*nodeMap_, name_);
  return integerMax(*nodeMap_, name_, node);
}

int64_t IInteger::GetInc() {
  enter(featureName(nodeMap_, name_) + ".GetInc");
  return readable(*nodeMap_, name_).inc;
}

void IInteger::SetValue(int64_t value, bool verify) {
  enter(featureName(nodeMap_, name_) + ".SetValue " + std::to_string(value));
  Node& node = writable(*nodeMap_, name_);
  // Clearing verify skips the range and increment checks. The access check above still applies.
  if (verify) {
    const int64_t min = integerMin(*nodeMap_, node), max = integerMax(*nodeMap_, name_, node);
    if (value < min || value > max) {
      raise(0, "Value = " + std::to_string(value) +
                   " must be equal or greater than Min = " + std::to_string(min) +
                   " and equal or smaller than Max = " + std::to_string(max) + " : node '" + name_ + "'");
    }
    // The increment counts from the minimum, not from zero. For a USB Width with minimum 16 and
    // increment 4, 18 leaves a remainder of 2 and is refused, while 20 passes.
    if (node.inc > 1 && (value - min) % node.inc != 0) {
      raise(0, "Value = " + std::to_string(value) + " must be a multiple of the increment " +
                   std::to_string(node.inc) + " : node '" + name_ + "'");
    }
  }
  node.i = value;
  afterWrite(*nodeMap_, name_);
}

double IFloat::GetValue(bool, bool) {
  enter(featureName(nodeMap_, name_) + ".GetValue");
  return readable(*nodeMap_, name_).f;
}

double IFloat::GetMin() {
  enter(featureName(nodeMap_, name_) + ".GetMin");
  return floatMin(*nodeMap_, readable(*nodeMap_, name_));
}

double IFloat::GetMax() {
  enter(featureName(nodeMap_, name_) + ".GetMax");
  return floatMax(*nodeMap_, readable(*nodeMap_, name_));
}

void IFloat::SetValue(double value, bool verify) {
  enter(featureName(nodeMap_, name_) + ".SetValue " + formatDouble(value));
  Node& node = writable(*nodeMap_, name_);
  // Written as the negation of "inside the range" so that NaN, for which every comparison is
  // false, is refused too.
  if (verify && !(value >= floatMin(*nodeMap_, node) && value <= floatMax(*nodeMap_, node))) {
    raise(0, "Value = " + formatDouble(value) +
                 " must be equal or greater than Min = " + formatDouble(floatMin(*nodeMap_, node)) +
                 " and equal or smaller than Max = " + formatDouble(floatMax(*nodeMap_, node)) + " : node '" +
                 name_ + "'");
  }
  node.f = value;
  afterWrite(*nodeMap_, name_);
}

bool IBoolean::GetValue(bool, bool) {
  enter(featureName(nodeMap_, name_) + ".GetValue");
  return readable(*nodeMap_, name_).b;
}

void IBoolean::SetValue(bool value, bool) {
  enter(featureName(nodeMap_, name_) + ".SetValue " + (value ? "true" : "false"));
  writable(*nodeMap_, name_).b = value;
  afterWrite(*nodeMap_, name_);
}

void ICommand::Execute(bool) {
  enter(featureName(nodeMap_, name_) + ".Execute");
  // Called for its access check alone; a command has no value to store. The effect comes from
  // afterWrite.
  writable(*nodeMap_, name_);
  afterWrite(*nodeMap_, name_);
}

GenICam::gcstring IString::GetValue(bool, bool) {
  enter(featureName(nodeMap_, name_) + ".GetValue");
  return readable(*nodeMap_, name_).s;
}

void IEnumeration::SetKey(int32_t key, bool) {
  // The entry is looked up ahead of enter so that the journal can show its symbol. An unknown key
  // is journalled as a number and refused below.
  Node* node = resolve(*nodeMap_, name_);
  Entry* entry = node != nullptr ? findEntry(*node, key) : nullptr;
  enter(featureName(nodeMap_, name_) + ".SetValue " +
        (entry != nullptr ? entry->symbol : std::to_string(key)));
  Node& target = writable(*nodeMap_, name_);
  // The feature may be writable while this entry is not offered, such as a Bayer format on a mono
  // sensor. Both cases end in an AccessException, but the message here names the entry.
  if (entry == nullptr || !IsAvailable(entry->handle.GetAccessMode())) {
    raise(2, std::string("Entry '") + (entry != nullptr ? entry->symbol : std::to_string(key).c_str()) +
                 "' of node '" + name_ + "' is not available");
  }
  target.key = key;
  afterWrite(*nodeMap_, name_);
}

int32_t IEnumeration::GetKey(bool, bool) {
  enter(featureName(nodeMap_, name_) + ".GetValue");
  return readable(*nodeMap_, name_).key;
}

int64_t IEnumeration::GetIntValue(bool, bool) {
  enter(featureName(nodeMap_, name_) + ".GetIntValue");
  Node& node = readable(*nodeMap_, name_);
  Entry* entry = findEntry(node, node.key);
  return entry != nullptr ? entry->value : 0;
}

// Needs no open device, since it goes to the entry without passing through readable. An entry
// marked NI comes back as null, while one marked NA comes back as a handle for the caller to test.
IEnumEntry* IEnumeration::GetEntryByKey(int32_t key) {
  Node* node = resolve(*nodeMap_, name_);
  Entry* entry = node != nullptr ? findEntry(*node, key) : nullptr;
  enter(featureName(nodeMap_, name_) + ".GetEntry " +
        (entry != nullptr ? entry->symbol : std::to_string(key)));
  if (entry == nullptr || entry->handle.GetAccessMode() == NI) return nullptr;
  return &entry->handle;
}

}  // namespace GenApi

// ---- pylon objects ----

namespace Pylon {

void PylonInitialize() {
  record("PylonInitialize");
  ++initCount;
}

void PylonTerminate(bool shutDownLogging) {
  record(std::string("PylonTerminate ") + (shutDownLogging ? "true" : "false"));
  // Stops at zero, so surplus terminations do not have to be made up for by later initialisations.
  if (initCount > 0) --initCount;
}

CTlFactory& CTlFactory::GetInstance() {
  enter("CTlFactory::GetInstance");
  if (initCount <= 0) raise(1, "pylon is not initialized: call PylonInitialize first");
  static CTlFactory factory;
  return factory;
}

ITransportLayer* CTlFactory::CreateTl(const String_t& deviceClass) {
  enter("CreateTl " + deviceClass);
  if (initCount <= 0) raise(1, "pylon is not initialized: call PylonInitialize first");
  // One layer object per family for the life of the process. Callers share it, which is why
  // ReleaseTl has nothing to free and repeated calls return the same pointer.
  static ITransportLayer gige("BaslerGigE");
  static ITransportLayer usb("BaslerUsb");
  if (deviceClass == "BaslerGigE") return gigePresent ? &gige : nullptr;
  if (deviceClass == "BaslerUsb") return usbPresent ? &usb : nullptr;
  return nullptr;
}

void CTlFactory::ReleaseTl(ITransportLayer* layer) {
  record(std::string("ReleaseTl ") + (layer != nullptr ? layer->GetDeviceClass() : "null"));
}

int ITransportLayer::EnumerateDevices(DeviceInfoList_t& list, bool addToList) {
  if (!addToList) list.clear();
  int found = 0;
  for (const auto& cam : cameras) {
    if (cam->deviceClass != deviceClass_) continue;
    list.push_back(
        CDeviceInfo(cam->deviceClass, cam->model, cam->serial, static_cast<int32_t>(&cam - &cameras[0])));
    ++found;
  }
  // Journalled last because the entry contains the count. An injected failure therefore strikes
  // when the list has already been filled.
  enter("EnumerateDevices " + std::string(deviceClass_) + " " + std::to_string(found));
  return found;
}

IPylonDevice* ITransportLayer::CreateDevice(const CDeviceInfo& info) {
  enter("CreateDevice " + info.GetModelName());
  Camera* cam = cameraAt(info.GetInternalId());
  // The id alone is not enough. The class must match this layer and the serial number the camera,
  // so information from the other family's layer is refused, as is a default CDeviceInfo with id
  // -1.
  if (cam == nullptr || cam->deviceClass != deviceClass_ || cam->serial != info.GetSerialNumber()) {
    raise(0, "No device is available or no device contains the provided device info properties");
  }
  // Each camera has one device object; a second one is refused until the first is destroyed.
  if (cam->device.alive) raise(0, "The device is controlled by another application");
  cam->device.alive = true;
  cam->device.open = false;
  cam->device.info = info;
  cam->grabber.camera = cam;
  resetGrabber(cam->grabber);
  // A new scene per device, so the picture starts from the beginning while the features keep their
  // values. Changes made by pylonControlSetScene reach sceneCreate here.
  cam->scene.reset(sceneCreate(&cam->sceneConfig));
  ++devicesAlive;
  return &cam->deviceInterface;
}

void ITransportLayer::DestroyDevice(IPylonDevice* device) {
  record("DestroyDevice");
  if (device == nullptr || device->data() == nullptr || device->data()->camera == nullptr) return;
  // Ends the device's life without freeing the IPylonDevice, which is a member of the Camera. The
  // pointer stays readable, but liveCamera refuses it.
  destroyDevice(*device->data()->camera);
}

// Builds the mode list in the fixed order of names, whatever order the caller combined them in:
// "Open Control|Stream|Event". The order of names has to match EDeviceAccessMode.
void IPylonDevice::Open(AccessModeSet mode) {
  std::string modes;
  const char* names[] = {"Control", "Stream", "Event", "Exclusive"};
  for (int m = 0; m < 4; ++m) {
    if (mode.contains(static_cast<EDeviceAccessMode>(m)))
      modes += (modes.empty() ? "" : "|") + std::string(names[m]);
  }
  enter("Open " + modes);
  liveCamera(data_);
  if (data_->open) raise(1, "The device is already open");
  data_->open = true;
}

void IPylonDevice::Close() {
  enter("Close");
  if (data_ == nullptr || !data_->alive) return;
  data_->open = false;
  if (data_->camera != nullptr) {
    // Closing the device ends acquisition and the grab with it, so buffers still registered are
    // forgotten and grabber calls made afterwards find it closed.
    data_->camera->acquiring = false;
    resetGrabber(data_->camera->grabber);
  }
}

bool IPylonDevice::IsOpen() const {
  return data_ != nullptr && data_->alive && data_->open;
}

uint32_t IPylonDevice::GetNumStreamGrabberChannels() const {
  return 1;
}

// Requires an open device. The interface returned belongs to the camera, and the caller must not
// delete it.
IStreamGrabber* IPylonDevice::GetStreamGrabber(uint32_t index) {
  enter("GetStreamGrabber " + std::to_string(index));
  Camera* cam = liveCamera(data_);
  if (!data_->open) raise(1, "The device is not open");
  if (index != 0) raise(1, "Stream grabber index out of range");
  return &cam->grabberInterface;
}

const CDeviceInfo& IPylonDevice::GetDeviceInfo() const {
  return data_->info;
}

// ---- Camera proxy ----

CPylonCameraProxy::CPylonCameraProxy() : device_(nullptr), owned_(false), nodeMap_(nullptr) {}

// Leaves the device alone: at process exit the SDK may already be gone.
CPylonCameraProxy::~CPylonCameraProxy() {}

void CPylonCameraProxy::Attach(IPylonDevice* device, bool takeOwnership) {
  enter("Attach");
  if (device_ != nullptr) raise(1, "The camera object is already attached to a device");
  if (device == nullptr) raise(1, "Attach: the device is null");
  liveCamera(device->data());
  device_ = device;
  owned_ = takeOwnership;
  // From here on all feature members of this object reach the camera, since they hold the address
  // of nodeMap_. Set last, so an attachment refused above leaves the object unbound.
  nodeMap_ = &device->data()->camera->nodes;
}

bool CPylonCameraProxy::IsAttached() const {
  return device_ != nullptr;
}

void CPylonCameraProxy::DestroyDevice() {
  record("CameraProxy.DestroyDevice");
  if (device_ == nullptr) return;
  // A device attached without ownership is released but left alive, and whoever created it still
  // has to destroy it. In both cases the features report not implemented afterwards.
  if (owned_ && device_->data() != nullptr && device_->data()->camera != nullptr) {
    destroyDevice(*device_->data()->camera);
  }
  device_ = nullptr;
  nodeMap_ = nullptr;
}

void CPylonCameraProxy::Open(AccessModeSet mode) {
  if (device_ == nullptr) {
    // Journalled here because the attached path does so inside IPylonDevice::Open; either way the
    // call appears once.
    enter("Open");
    raise(1, "The camera object is not attached to a device");
  }
  device_->Open(mode);
}

void CPylonCameraProxy::Close() {
  if (device_ == nullptr) {
    enter("Close");
    return;
  }
  device_->Close();
}

bool CPylonCameraProxy::IsOpen() const {
  return device_ != nullptr && device_->IsOpen();
}
IPylonDevice* CPylonCameraProxy::GetDevice() const {
  return device_;
}
// Answers from the attachment alone, without journal entry or exception, so it can be asked before
// opening.
uint32_t CPylonCameraProxy::GetNumStreamGrabberChannels() const {
  return device_ != nullptr ? 1 : 0;
}

IStreamGrabber* CPylonCameraProxy::GetStreamGrabber(uint32_t index) const {
  if (device_ == nullptr) {
    enter("GetStreamGrabber " + std::to_string(index));
    raise(1, "The camera object is not attached to a device");
  }
  return device_->GetStreamGrabber(index);
}

// Every member gets the address of this object's own nodeMap_, which is why the proxies cannot be
// copied: a copied feature would keep following the object it came from. A misspelt name does not
// stop the build; the feature then reports not implemented.
CBaslerCameraCommon::CBaslerCameraCommon()
    : Width(&nodeMap_, "Width"),
      Height(&nodeMap_, "Height"),
      OffsetX(&nodeMap_, "OffsetX"),
      OffsetY(&nodeMap_, "OffsetY"),
      WidthMax(&nodeMap_, "WidthMax"),
      HeightMax(&nodeMap_, "HeightMax"),
      BinningHorizontal(&nodeMap_, "BinningHorizontal"),
      BinningVertical(&nodeMap_, "BinningVertical"),
      PayloadSize(&nodeMap_, "PayloadSize"),
      PixelFormat(&nodeMap_, "PixelFormat"),
      TriggerSelector(&nodeMap_, "TriggerSelector"),
      TriggerMode(&nodeMap_, "TriggerMode"),
      TriggerSource(&nodeMap_, "TriggerSource"),
      LineSelector(&nodeMap_, "LineSelector"),
      LineInverter(&nodeMap_, "LineInverter"),
      ExposureMode(&nodeMap_, "ExposureMode"),
      AcquisitionMode(&nodeMap_, "AcquisitionMode"),
      AcquisitionStart(&nodeMap_, "AcquisitionStart"),
      AcquisitionStop(&nodeMap_, "AcquisitionStop"),
      BalanceRatioSelector(&nodeMap_, "BalanceRatioSelector"),
      Gamma(&nodeMap_, "Gamma"),
      ExposureAuto(&nodeMap_, "ExposureAuto"),
      LUTSelector(&nodeMap_, "LUTSelector"),
      LUTIndex(&nodeMap_, "LUTIndex"),
      LUTValue(&nodeMap_, "LUTValue"),
      LUTEnable(&nodeMap_, "LUTEnable"),
      DeviceVendorName(&nodeMap_, "DeviceVendorName"),
      DeviceModelName(&nodeMap_, "DeviceModelName"),
      DeviceFirmwareVersion(&nodeMap_, "DeviceFirmwareVersion"),
      DeviceUserID(&nodeMap_, "DeviceUserID") {}

CBaslerGigECamera::CBaslerGigECamera()
    : ParameterSelector(&nodeMap_, "ParameterSelector"),
      RemoveLimits(&nodeMap_, "RemoveLimits"),
      GainRaw(&nodeMap_, "GainRaw"),
      BlackLevelRaw(&nodeMap_, "BlackLevelRaw"),
      SubstrateVoltage(&nodeMap_, "SubstrateVoltage"),
      AutoTargetValue(&nodeMap_, "AutoTargetValue"),
      ExposureTimeAbs(&nodeMap_, "ExposureTimeAbs"),
      BalanceRatioAbs(&nodeMap_, "BalanceRatioAbs"),
      AcquisitionFrameRateAbs(&nodeMap_, "AcquisitionFrameRateAbs"),
      ExposureTimeBaseAbs(&nodeMap_, "ExposureTimeBaseAbs"),
      TemperatureAbs(&nodeMap_, "TemperatureAbs"),
      GammaEnable(&nodeMap_, "GammaEnable"),
      AcquisitionFrameRateEnable(&nodeMap_, "AcquisitionFrameRateEnable") {}

CBaslerUsbCamera::CBaslerUsbCamera()
    : Gain(&nodeMap_, "Gain"),
      ExposureTime(&nodeMap_, "ExposureTime"),
      BlackLevel(&nodeMap_, "BlackLevel"),
      BalanceRatio(&nodeMap_, "BalanceRatio"),
      DeviceTemperature(&nodeMap_, "DeviceTemperature"),
      AutoTargetBrightness(&nodeMap_, "AutoTargetBrightness"),
      DeviceTemperatureSelector(&nodeMap_, "DeviceTemperatureSelector"),
      GainAuto(&nodeMap_, "GainAuto") {}

// ---- Stream grabber proxy ----

CPylonStreamGrabberProxy::CPylonStreamGrabberProxy()
    : MaxBufferSize(&nodeMap_, "MaxBufferSize"),
      MaxNumBuffer(&nodeMap_, "MaxNumBuffer"),
      grabber_(nullptr),
      nodeMap_(nullptr),
      waitObject_(&grabber_) {}

CPylonGigEStreamGrabber::CPylonGigEStreamGrabber() : AutoPacketSize(&nodeMap_, "AutoPacketSize") {}
CPylonUsbStreamGrabber::CPylonUsbStreamGrabber() {}

// Unlike the camera proxy, attaching again is allowed and simply replaces the grabber. Open is a
// separate step.
void CPylonStreamGrabberProxy::Attach(IStreamGrabber* grabber) {
  enter("StreamGrabber.Attach");
  if (grabber == nullptr) raise(1, "Attach: the stream grabber is null");
  grabber_ = grabber->data();
  nodeMap_ = &grabber_->nodes;
}

bool CPylonStreamGrabberProxy::IsAttached() const {
  return grabber_ != nullptr;
}

// Lets go without closing: the grabber's state and buffers stay as they are, and attaching to it
// again finds them.
void CPylonStreamGrabberProxy::Detach() {
  record("StreamGrabber.Detach");
  grabber_ = nullptr;
  nodeMap_ = nullptr;
}

// The device has to be open first. A grabber opens once; Close or closing the device makes it
// ready for the next time.
void CPylonStreamGrabberProxy::Open() {
  enter("StreamGrabber.Open");
  Camera* cam = grabberCamera(grabber_, "Open");
  if (!cam->device.open) raise(1, "Open: the device is not open");
  if (grabber_->open) raise(1, "Open: the stream grabber is already open");
  grabber_->open = true;
}

// May be called in any state, even detached, and discards whatever grab is in progress. The
// orderly way is CancelGrab, retrieving the results, deregistering the buffers and FinishGrab, and
// then this.
void CPylonStreamGrabberProxy::Close() {
  enter("StreamGrabber.Close");
  if (grabber_ == nullptr) return;
  resetGrabber(*grabber_);
}

bool CPylonStreamGrabberProxy::IsOpen() const {
  return grabber_ != nullptr && grabber_->open;
}

// Comes after Open and before RegisterBuffer, and locks the grabber's features until the grab is
// finished.
void CPylonStreamGrabberProxy::PrepareGrab() {
  enter("StreamGrabber.PrepareGrab");
  grabberCamera(grabber_, "PrepareGrab");
  if (!grabber_->open) raise(1, "PrepareGrab: the stream grabber is not open");
  if (grabber_->prepared) raise(1, "PrepareGrab: the grab is already prepared");
  grabber_->prepared = true;
}

StreamBufferHandle CPylonStreamGrabberProxy::RegisterBuffer(void* buffer, size_t bufferSize) {
  enter("RegisterBuffer " + std::to_string(bufferSize));
  grabberCamera(grabber_, "RegisterBuffer");
  if (!grabber_->prepared) raise(1, "RegisterBuffer: the grab is not prepared");
  if (buffer == nullptr) raise(1, "RegisterBuffer: the buffer is null");
  const int64_t maxSize = grabber_->nodes.nodes["MaxBufferSize"].i;
  const int64_t maxNumber = grabber_->nodes.nodes["MaxNumBuffer"].i;
  // The limits are the feature values at this moment. The power-on MaxBufferSize of 131072 is less
  // than a 1280 x 1024 Mono8 frame of 1310720 bytes, so a caller has to raise it before
  // PrepareGrab.
  if (static_cast<int64_t>(bufferSize) > maxSize)
    raise(1, "RegisterBuffer: the buffer is larger than MaxBufferSize");
  if (static_cast<int64_t>(grabber_->registered.size()) >= maxNumber) {
    raise(1, "RegisterBuffer: MaxNumBuffer buffers are registered already");
  }
  const uintptr_t handle = grabber_->nextHandle++;
  grabber_->registered[handle] = Registered{buffer, bufferSize, false};
  // The handle is a running number dressed as a pointer. It must not be dereferenced, and it says
  // nothing of the buffer's address.
  return reinterpret_cast<StreamBufferHandle>(handle);
}

const void* CPylonStreamGrabberProxy::DeregisterBuffer(StreamBufferHandle handle) {
  const uintptr_t h = reinterpret_cast<uintptr_t>(handle);
  enter("DeregisterBuffer " + std::to_string(h));
  grabberCamera(grabber_, "DeregisterBuffer");
  // Runs before the handle is even looked up, over all registered blocks. A caller must therefore
  // keep every block allocated until its own deregistration, not merely until the grab ends.
  touchRegistered(*grabber_);
  auto it = grabber_->registered.find(h);
  if (it == grabber_->registered.end()) raise(1, "DeregisterBuffer: unknown buffer handle");
  // A queued buffer may still receive a frame. It leaves the queue when its frame completes or
  // through CancelGrab.
  if (it->second.queued) raise(1, "DeregisterBuffer: the buffer is still queued");
  const void* buffer = it->second.buffer;
  grabber_->registered.erase(it);
  return buffer;
}

// Also used to hand a buffer back after its result was retrieved. The context argument is ignored;
// results identify a buffer by handle and address.
void CPylonStreamGrabberProxy::QueueBuffer(StreamBufferHandle handle, const void*) {
  const uintptr_t h = reinterpret_cast<uintptr_t>(handle);
  enter("QueueBuffer " + std::to_string(h));
  grabberCamera(grabber_, "QueueBuffer");
  auto it = grabber_->registered.find(h);
  if (!grabber_->prepared || it == grabber_->registered.end()) raise(1, "QueueBuffer: unknown buffer handle");
  if (it->second.queued) raise(1, "QueueBuffer: the buffer is already queued");
  it->second.queued = true;
  grabber_->queue.push_back(h);
}

bool CPylonStreamGrabberProxy::RetrieveResult(GrabResult& result) {
  enter("RetrieveResult");
  grabberCamera(grabber_, "RetrieveResult");
  // Settles the debt of a signal that Wait gave without a result. This comes first, so the false
  // is delivered even if a result has become ready meanwhile. On false the caller's result object
  // is unchanged.
  if (emptyRetrieves > 0) {
    --emptyRetrieves;
    return false;
  }
  if (grabber_->ready.empty()) return false;
  GrabResultAccess::fill(result, grabber_->ready.front());
  grabber_->ready.pop_front();
  return true;
}

void CPylonStreamGrabberProxy::CancelGrab() {
  enter("CancelGrab");
  grabberCamera(grabber_, "CancelGrab");
  touchRegistered(*grabber_);
  if (!grabber_->prepared) return;  // nothing queued to cancel
  // Each queued buffer comes back as a Canceled result behind those already finished, so the
  // caller retrieves until false and then holds every buffer again. Acquisition itself goes on;
  // with the queue empty, no frame completes.
  for (uintptr_t h : grabber_->queue) {
    Registered& buffer = grabber_->registered[h];
    buffer.queued = false;
    grabber_->ready.push_back(ReadyResult{Canceled, h, buffer.buffer, 0, 0});
  }
  grabber_->queue.clear();
}

void CPylonStreamGrabberProxy::FinishGrab() {
  enter("FinishGrab");
  grabberCamera(grabber_, "FinishGrab");
  if (!grabber_->prepared) return;  // finished already
  // Buffers have to be deregistered first. Results not yet retrieved are dropped once this check
  // has passed, and the grabber can be prepared again.
  if (!grabber_->registered.empty()) raise(1, "FinishGrab: buffers are still registered");
  grabber_->prepared = false;
  grabber_->ready.clear();
}

WaitObject& CPylonStreamGrabberProxy::GetWaitObject() {
  return waitObject_;
}

// Frames are produced here, on the caller's thread and at most one per call: no frame completes
// between waits, however much time passes. A result that is already waiting returns true at once.
bool WaitObject::Wait(unsigned int timeoutMs) const {
  enter("WaitObject.Wait " + std::to_string(timeoutMs));
  StreamGrabberData* grabber = *grabber_;
  if (grabber == nullptr || grabber->camera == nullptr || !grabber->camera->device.alive) return false;
  if (signalsWithoutResult > 0) {
    // Reports ready and remembers that the next RetrieveResult owes a false, which is how a caller
    // gets to see a signal with nothing behind it.
    --signalsWithoutResult;
    ++emptyRetrieves;
    return true;
  }
  if (!grabber->ready.empty()) return true;
  Camera& cam = *grabber->camera;
  // Suspended frames return false immediately, without spending the timeout.
  if (framesSuspended) return false;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // No frame can complete within the timeout, so the whole of it is slept through, as a wait on a
  // silent camera would. The frame's due time stays as it was for a later call.
  if (!frameSourceReady(cam) || cam.nextDue > deadline) {
    std::this_thread::sleep_until(deadline);
    return false;
  }
  std::this_thread::sleep_until(cam.nextDue);
  // Keeps the pace without building up a backlog. With an interval of 20 ms, a frame due at 100
  // and taken at 105 puts the next at 120; taken at 190, the next is due at 190 rather than 120,
  // so missed frames do not arrive in a burst.
  cam.nextDue = std::max(cam.nextDue + millis(frameInterval(cam)), Clock::now());
  completeFrame(cam);
  return true;
}

#if PYLON_VERSION_MINOR >= 2
// Here and in the three members below, each call is counted, which shows whether a caller's
// results go through the library. One object constructed, copied once and both destroyed adds 4.
// Built as 6.1, the header's inline versions apply and the count stays 0.
GrabResult::GrabResult() {
  ++grabResultCalls;
}
GrabResult::GrabResult(const GrabResult& other)
    : status_(other.status_),
      handle_(other.handle_),
      buffer_(other.buffer_),
      payloadSize_(other.payloadSize_),
      errorCode_(other.errorCode_) {
  ++grabResultCalls;
}
GrabResult& GrabResult::operator=(const GrabResult& other) {
  ++grabResultCalls;
  status_ = other.status_;
  handle_ = other.handle_;
  buffer_ = other.buffer_;
  payloadSize_ = other.payloadSize_;
  errorCode_ = other.errorCode_;
  return *this;
}
GrabResult::~GrabResult() {
  ++grabResultCalls;
}
#endif

}  // namespace Pylon

// ---- Test controls ----

extern "C" {

// Returns to the state after loading. The camera list goes first, which ends living devices and
// brings devicesAlive down, and the default cameras then start again at index 0. Proxies still
// attached find their device gone.
void pylonControlReset(void) {
  pylonControlClearCameras();
  addDefaultCameras();
  gigePresent = usbPresent = true;
  failures.clear();
  scripted.clear();
  journal.clear();
  initCount = 0;
  frameIntervalMs = 0;
  framesSuspended = false;
  signalsWithoutResult = emptyRetrieves = 0;
  grabResultCalls = 0;
}

void pylonControlClearCameras(void) {
  for (auto& cam : cameras) {
    destroyDevice(*cam);
    // Moved aside rather than deleted: proxies and callers may still hold pointers into the
    // camera. The flag makes calls on them fail in liveCamera, grabberCamera and deviceUsable.
    cam->retired = true;
    retiredCameras.push_back(std::move(cam));
  }
  cameras.clear();
}

int32_t pylonControlAddCamera(const char* deviceClass, const char* model, int32_t width, int32_t height,
                              int32_t bayer) {
  auto cam = std::make_unique<Camera>();
  cam->deviceClass = deviceClass != nullptr ? deviceClass : "";
  cam->usb = cam->deviceClass == "BaslerUsb";
  cam->model = model != nullptr ? model : "";
  // At least 16, the minimum that Width and Height are defined with; a smaller sensor would leave
  // them an empty range.
  cam->sensorWidth = std::max(16, width);
  cam->sensorHeight = std::max(16, height);
  cam->bayer = bayer >= SCENE_BAYER_RG && bayer <= SCENE_BAYER_GB ? bayer : 0;
  const int32_t index = static_cast<int32_t>(cameras.size());
  // Derived from the index, so the cameras of one list have distinct serials and a rebuilt list
  // repeats them: index 2 is 22500102.
  cam->serial = std::to_string(22500100 + index);
  cam->device.camera = cam.get();
  cam->grabber.camera = cam.get();
  // The seed differs by index, so cameras of the same size are not given the same scene.
  cam->sceneConfig =
      sceneDefaultConfig(1009u + static_cast<uint32_t>(index), cam->sensorWidth, cam->sensorHeight);
  cam->sceneConfig.driftXPerFrame = 0.35;
  cam->sceneConfig.driftYPerFrame = -0.2;
  cam->sceneConfig.noiseLevel = 1.0;
  defineFeatures(*cam);
  cameras.push_back(std::move(cam));
  return index;
}

// Affects later CreateTl calls. A layer handed out before keeps working, and names of other
// classes are ignored.
void pylonControlSetTransportLayer(const char* deviceClass, int32_t present) {
  if (deviceClass == nullptr) return;
  if (std::strcmp(deviceClass, "BaslerGigE") == 0) gigePresent = present != 0;
  if (std::strcmp(deviceClass, "BaslerUsb") == 0) usbPresent = present != 0;
}

}  // extern "C"

namespace {

// The node a control names, created from its selected feature's template when needed.
Node* controlNode(int32_t index, const char* feature) {
  Camera* cam = cameraAt(index);
  if (cam == nullptr || feature == nullptr) return nullptr;
  auto& nodes = cam->nodes.nodes;
  auto it = nodes.find(feature);
  if (it != nodes.end()) return &it->second;
  const char* bracket = std::strchr(feature, '[');
  if (bracket != nullptr) {
    auto base = nodes.find(std::string(feature, bracket));
    if (base != nodes.end()) {
      Node copy = base->second;
      copy.selector = nullptr;
      return &nodes.emplace(feature, copy).first->second;
    }
  }
  auto grab = cam->grabber.nodes.nodes.find(feature);
  return grab != cam->grabber.nodes.nodes.end() ? &grab->second : nullptr;
}

// A number outside the access modes NI to RW counts as not implemented.
EAccessMode accessFrom(int32_t mode) {
  return mode >= GenApi::NI && mode <= GenApi::RW ? static_cast<EAccessMode>(mode) : GenApi::NI;
}

}  // namespace

extern "C" {

void pylonControlSetAccess(int32_t index, const char* feature, int32_t accessMode) {
  Camera* cam = cameraAt(index);
  if (cam == nullptr || feature == nullptr) return;
  Node* node = controlNode(index, feature);
  if (node == nullptr) {
    // A feature this camera family lacks can be given to it, implemented from now on.
    node = &cam->nodes.nodes[feature];
  }
  node->access = accessFrom(accessMode);
  // A selected feature's entries share the template's access unless set one by one.
  const std::string prefix = std::string(feature) + "[";
  for (auto& [name, other] : cam->nodes.nodes) {
    if (name.compare(0, prefix.size(), prefix) == 0) other.access = node->access;
  }
}

void pylonControlSetEntryAccess(int32_t index, const char* feature, const char* entry, int32_t accessMode) {
  Node* node = controlNode(index, feature);
  if (node == nullptr || entry == nullptr) return;
  setEntryAccess(*node, entry, accessFrom(accessMode));
}

void pylonControlSetInteger(int32_t index, const char* feature, int64_t value, int64_t min, int64_t max,
                            int64_t inc) {
  Node* node = controlNode(index, feature);
  if (node == nullptr) return;
  // An increment of zero or less becomes 1. No check is made that the value lies in the range, so
  // a test can set up a contradictory feature.
  node->i = value, node->imin = min, node->imax = max, node->inc = inc > 0 ? inc : 1;
  node->wideImin = min, node->wideImax = max;  // the range as set, limits lifted or not
}

void pylonControlSetFloat(int32_t index, const char* feature, double value, double min, double max) {
  Node* node = controlNode(index, feature);
  if (node == nullptr) return;
  node->f = value, node->fmin = min, node->fmax = max;
  node->wideFmin = min, node->wideFmax = max;
}

void pylonControlSetString(int32_t index, const char* feature, const char* text) {
  Node* node = controlNode(index, feature);
  if (node == nullptr) return;
  node->s = text != nullptr ? text : "";
}

// Goes through integerValue, so WidthMax and PayloadSize show what a client would read, but
// without access checks or a journal entry.
int64_t pylonControlGetInteger(int32_t index, const char* feature) {
  Camera* cam = cameraAt(index);
  Node* node = controlNode(index, feature);
  if (cam == nullptr || node == nullptr) return 0;
  return integerValue(&cam->nodes, feature, *node);
}

double pylonControlGetFloat(int32_t index, const char* feature) {
  Node* node = controlNode(index, feature);
  return node != nullptr ? node->f : 0.0;
}

int32_t pylonControlGetBoolean(int32_t index, const char* feature) {
  Node* node = controlNode(index, feature);
  return node != nullptr && node->b ? 1 : 0;
}

// Returns the symbol's full length even when text is too short and was cut, so a caller can
// compare it with capacity. -1 means no such feature, or one that is not an enumeration.
int32_t pylonControlGetEntry(int32_t index, const char* feature, char* text, int32_t capacity) {
  Node* node = controlNode(index, feature);
  if (node == nullptr || node->kind != Kind::Enumeration) return -1;
  Entry* entry = findEntry(*node, node->key);
  const char* symbol = entry != nullptr ? entry->symbol : "";
  if (text != nullptr && capacity > 0) std::snprintf(text, static_cast<size_t>(capacity), "%s", symbol);
  return static_cast<int32_t>(std::strlen(symbol));
}

// The name is the journal entry up to its first blank, for example "QueueBuffer" or
// "StreamGrabber.Open". A new failure for the same call replaces the old one together with its
// counters.
void pylonControlFailCall(const char* call, int32_t kind, const char* description, int32_t skip,
                          int32_t count) {
  if (call == nullptr) return;
  failures[call] = Failure{kind, description != nullptr ? description : "", std::max(0, skip), count};
}

void pylonControlClearFailures(void) {
  failures.clear();
}

void pylonControlSetFrameIntervalMs(double intervalMs) {
  frameIntervalMs = intervalMs > 0 ? intervalMs : 0;
}

void pylonControlSuspendFrames(int32_t on) {
  framesSuspended = on != 0;
}

// Sets the number of such signals rather than adding to it. Falses already owed to RetrieveResult
// are not withdrawn.
void pylonControlSignalWithoutResult(int32_t count) {
  signalsWithoutResult = std::max(0, count);
}

void pylonControlScriptFrame(int32_t grabbed, int64_t payloadBytes) {
  scripted.push_back(ScriptedFrame{grabbed != 0, payloadBytes});
}

// Changes the configuration alone; a running scene is replaced when the device is next created.
void pylonControlSetScene(int32_t index, uint32_t seed, double driftX, double driftY, double noise) {
  Camera* cam = cameraAt(index);
  if (cam == nullptr) return;
  cam->sceneConfig.seed = seed;
  cam->sceneConfig.driftXPerFrame = driftX;
  cam->sceneConfig.driftYPerFrame = driftY;
  cam->sceneConfig.noiseLevel = noise;
}

int32_t pylonControlJournalCount(void) {
  return static_cast<int32_t>(journal.size());
}

// Returns the entry's full length without the terminator, or -1 outside the journal. With a null
// text it just measures, so a caller can size its buffer first.
int32_t pylonControlJournalEntry(int32_t index, char* text, int32_t capacity) {
  if (index < 0 || static_cast<size_t>(index) >= journal.size()) return -1;
  const std::string& entry = journal[static_cast<size_t>(index)];
  if (text != nullptr && capacity > 0)
    std::snprintf(text, static_cast<size_t>(capacity), "%s", entry.c_str());
  return static_cast<int32_t>(entry.size());
}

void pylonControlJournalClear(void) {
  journal.clear();
}

int32_t pylonControlInitCount(void) {
  return initCount;
}
int32_t pylonControlDevicesAlive(void) {
  return devicesAlive;
}

int32_t pylonControlDeviceOpen(int32_t index) {
  Camera* cam = cameraAt(index);
  return cam != nullptr && cam->device.alive && cam->device.open ? 1 : 0;
}

int32_t pylonControlGrabberOpen(int32_t index) {
  Camera* cam = cameraAt(index);
  return cam != nullptr && cam->grabber.open ? 1 : 0;
}

// Reaches 0 when every buffer has been deregistered, but also when closing discards them, so it
// does not by itself prove an orderly end of the grab.
int32_t pylonControlRegisteredBuffers(int32_t index) {
  Camera* cam = cameraAt(index);
  return cam != nullptr ? static_cast<int32_t>(cam->grabber.registered.size()) : 0;
}

int32_t pylonControlQueuedBuffers(int32_t index) {
  Camera* cam = cameraAt(index);
  return cam != nullptr ? static_cast<int32_t>(cam->grabber.queue.size()) : 0;
}

int32_t pylonControlAcquiring(int32_t index) {
  Camera* cam = cameraAt(index);
  return cam != nullptr && cam->acquiring ? 1 : 0;
}

int64_t pylonControlFramesDelivered(int32_t index) {
  Camera* cam = cameraAt(index);
  return cam != nullptr ? cam->framesDelivered : 0;
}

int64_t pylonControlGrabResultCalls(void) {
  return grabResultCalls;
}

// The minor version this library was built with. A client compiled with another value of the macro
// would disagree with it on who implements GrabResult's special members.
int32_t pylonControlVersionMinor(void) {
  return PYLON_VERSION_MINOR;
}

}  // extern "C"
