// The ArenaC stand-in: simulated LUCID cameras with GenICam node maps, a buffered stream and test controls.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "arenac.h"
#include "arenac_control.h"
#include "call_journal.h"
#include "scene_renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

// The kind of a node decides which fields of Node carry its value: the int fields for Integer, the
// float fields for Float, text with entries for Enumeration, boolValue for Boolean and text alone
// for String. The typed API functions compare it before they read or write and answer
// AC_ERR_INVALID_PARAMETER on a mismatch.
enum class Kind { Integer, Float, Enumeration, Boolean, String };

struct Camera;

// One feature of a camera. The address of a Node is the acNode handle a caller holds, so a node
// has to stay where it is for as long as its camera exists; NodeMap therefore keeps nodes through
// unique_ptr.
struct Node {
  std::string name;
  Kind kind = Kind::Integer;
  AC_ACCESS_MODE access = AC_ACCESS_MODE_RW;
  bool lockedWhileStreaming = false;  // transport-layer parameters: read-only while the stream runs
  int64_t intValue = 0;
  int64_t intMin = 0;
  int64_t intMax = 0;
  int64_t intInc = 1;
  double floatValue = 0.0;
  double floatMin = 0.0;
  double floatMax = 0.0;
  std::vector<std::string> entries;
  std::string text;  // enumeration entry or string value
  bool boolValue = false;
  // Back pointer used to find the streaming state in accessOf and to recompute limits from a bare
  // node handle. addNode copies it from the map, so the map's own camera pointer must be set
  // first.
  Camera* camera = nullptr;
};

struct NodeMap {
  std::map<std::string, std::unique_ptr<Node>> nodes;
  Camera* camera = nullptr;
};

// A frame buffer of the stream, whose address is the acBuffer handle. It belongs to its camera and
// is reused from frame to frame; data only grows, and filled tells how many of its bytes count for
// the current frame.
struct Buffer {
  std::vector<uint8_t> data;
  size_t filled = 0;
  size_t width = 0;
  size_t height = 0;
  uint64_t pixelFormat = 0;
  bool incomplete = false;
  // True from the moment acDeviceGetBuffer hands the buffer out until it is requeued or the device
  // is destroyed or created again. bufferOf accepts a handle only while this is set, and a lent
  // buffer is not chosen for a new frame.
  bool lent = false;
  Camera* camera = nullptr;
};

// A frame prepared by arenaControlScriptFrame. Zero in width, height or pixelFormat means no
// override, and a negative filledSize means the size follows from the data or the rendered
// picture.
struct Script {
  int32_t width = 0;
  int32_t height = 0;
  uint64_t pixelFormat = 0;
  std::vector<uint8_t> data;
  bool hasData = false;
  int64_t filledSize = -1;
  bool incomplete = false;
};

// A completed frame waiting in the stream: rendered when it is handed out, or scripted.
struct Pending {
  bool scripted = false;
  Script script;
};

// Lets unique_ptr release a scene through sceneDestroy, so resetting Camera::scene or destroying
// the camera frees it without a separate call.
struct SceneDeleter {
  void operator()(SceneState* scene) const { sceneDestroy(scene); }
};

// The whole state of one simulated camera. It lives on the heap behind a unique_ptr because its
// address is the acDevice handle, the addresses of device and stream are the node map handles, and
// nodes and device lists point back at it; growing the camera list moves none of these.
struct Camera {
  std::string vendor;
  std::string model;
  int32_t sensorWidth = 0;
  int32_t sensorHeight = 0;
  bool colour = false;
  double maxFrameRate = 30.0;
  NodeMap device;
  NodeMap stream;
  SceneConfig sceneConfig{};

  bool open = false;
  bool streaming = false;
  // When the next frame completes. Frames are not produced by a thread of their own: catchUp
  // compares this time with the clock and makes up for whatever fell due in between.
  Clock::time_point nextFrameDue;
  // Completed frames not yet fetched, oldest first. catchUp keeps no more of them than there are
  // buffers free to receive them.
  std::deque<Pending> waiting;
  Buffer buffers[16];
  size_t bufferCount = 0;
  std::unique_ptr<SceneState, SceneDeleter> scene;
  int64_t framesDelivered = 0;
};

// An opened system with its own snapshot of the cameras. It stays empty until
// acSystemUpdateDevices runs, and a camera added later shows up only after another update. The
// pointers are not owned, so systems must be dropped before the cameras they refer to.
struct System {
  std::vector<Camera*> devices;  // the device list of the last update
};

// A rule for making calls fail: the first skip matching calls pass, the next count calls return
// status, and after that calls pass again. With skip 2 and count 1, calls one and two go through,
// the third fails and the fourth goes through.
struct Failure {
  AC_ERROR status;
  int32_t skip;
  int32_t count;  // -1: for ever
};

// The SDK's state. One lock guards it all; acDeviceGetBuffer lets go of it while it waits.
std::mutex lock;
std::vector<std::unique_ptr<Camera>> cameras;
std::vector<std::unique_ptr<System>> systems;
std::map<std::string, Failure> failures;
// Scripted frames wait in one queue for all cameras: whichever streaming camera completes a frame
// first takes the front entry.
std::deque<Script> script;
CallJournal journal;
// Zero means the frame period is computed from the camera's features; a positive value replaces
// that period for all cameras.
double fixedIntervalMs = 0.0;
bool defaultsMade = false;
// Kept per thread, so a failure on one thread does not replace the message another thread is about
// to read.
thread_local std::string lastError;

// Has to match the length of Camera::buffers, since the start call checks the requested count
// against this constant and the loops then index the array up to that count.
constexpr size_t kMaxBuffers = 16;

// Creates the node and stores it under its name. Assigning to an existing name destroys the
// earlier node and with it any handle to it, which is why the test controls add a node only after
// a search has found none.
Node& addNode(NodeMap& map, const char* name, Kind kind, AC_ACCESS_MODE access) {
  auto node = std::make_unique<Node>();
  node->name = name;
  node->kind = kind;
  node->access = access;
  node->camera = map.camera;
  Node& ref = *node;
  map.nodes[name] = std::move(node);
  return ref;
}

void addInteger(NodeMap& map, const char* name, AC_ACCESS_MODE access, int64_t value, int64_t minimum,
                int64_t maximum, int64_t increment, bool locked = false) {
  Node& n = addNode(map, name, Kind::Integer, access);
  n.intValue = value;
  n.intMin = minimum;
  n.intMax = maximum;
  n.intInc = increment;
  n.lockedWhileStreaming = locked;
}

void addFloat(NodeMap& map, const char* name, AC_ACCESS_MODE access, double value, double minimum,
              double maximum) {
  Node& n = addNode(map, name, Kind::Float, access);
  n.floatValue = value;
  n.floatMin = minimum;
  n.floatMax = maximum;
}

void addEnumeration(NodeMap& map, const char* name, std::vector<std::string> entries, const char* value,
                    bool locked = false) {
  Node& n = addNode(map, name, Kind::Enumeration, AC_ACCESS_MODE_RW);
  n.entries = std::move(entries);
  n.text = value;
  n.lockedWhileStreaming = locked;
}

void addBoolean(NodeMap& map, const char* name, bool value) {
  addNode(map, name, Kind::Boolean, AC_ACCESS_MODE_RW).boolValue = value;
}

void addString(NodeMap& map, const char* name, const char* value) {
  addNode(map, name, Kind::String, AC_ACCESS_MODE_RO).text = value;
}

Node* nodeOf(NodeMap& map, const std::string& name) {
  auto found = map.nodes.find(name);
  return found == map.nodes.end() ? nullptr : found->second.get();
}

// Reads a device feature without access checks. A missing node, or one of another kind, yields the
// fallback, so the internal calculations go on working when a feature is absent.
int64_t intOf(Camera& camera, const char* name, int64_t otherwise) {
  Node* n = nodeOf(camera.device, name);
  return n != nullptr && n->kind == Kind::Integer ? n->intValue : otherwise;
}

double floatOf(Camera& camera, const char* name, double otherwise) {
  Node* n = nodeOf(camera.device, name);
  return n != nullptr && n->kind == Kind::Float ? n->floatValue : otherwise;
}

// The limits that follow from other features: the region from the binning, the exposure from
// the frame rate. Run before every access, so a read always sees them up to date.
void refreshLimits(Camera& camera) {
  // Taking at least 1 keeps the divisions below defined even if a test control has set the binning
  // to zero or less.
  const int64_t binH = std::max<int64_t>(1, intOf(camera, "BinningHorizontal", 1));
  const int64_t binV = std::max<int64_t>(1, intOf(camera, "BinningVertical", 1));
  // Dividing and multiplying again rounds down to the grid of the region: multiples of 4 for the
  // width, 2 for the height. A 2048-line sensor binned by 3 gives 2048 / 3 = 682 lines, which is
  // already even; 683 would become 682.
  const int64_t widthMax = camera.sensorWidth / binH / 4 * 4;
  const int64_t heightMax = camera.sensorHeight / binV / 2 * 2;
  Node* wm = nodeOf(camera.device, "WidthMax");
  Node* hm = nodeOf(camera.device, "HeightMax");
  if (wm != nullptr) wm->intValue = wm->intMin = wm->intMax = widthMax;
  if (hm != nullptr) hm->intValue = hm->intMin = hm->intMax = heightMax;
  Node* w = nodeOf(camera.device, "Width");
  Node* h = nodeOf(camera.device, "Height");
  Node* x = nodeOf(camera.device, "OffsetX");
  Node* y = nodeOf(camera.device, "OffsetY");
  // The order matters: the width is cut to the binned sensor, the offset is then cut to the space
  // left, and the two maxima follow from the settled values. With a 1440-pixel sensor, Width 800
  // and OffsetX 400, binning by 2 gives a limit of 720, so the width becomes 720 and the offset 0.
  // Going back to no binning raises the maximum again but leaves the width at 720.
  if (w != nullptr && x != nullptr) {
    w->intValue = std::min(w->intValue, widthMax);
    x->intValue = std::min(x->intValue, widthMax - w->intValue);
    w->intMax = widthMax - x->intValue;
    x->intMax = widthMax - w->intValue;
  }
  if (h != nullptr && y != nullptr) {
    h->intValue = std::min(h->intValue, heightMax);
    y->intValue = std::min(y->intValue, heightMax - h->intValue);
    h->intMax = heightMax - y->intValue;
    y->intMax = heightMax - h->intValue;
  }
  Node* rate = nodeOf(camera.device, "AcquisitionFrameRate");
  Node* exposure = nodeOf(camera.device, "ExposureTime");
  Node* enable = nodeOf(camera.device, "AcquisitionFrameRateEnable");
  if (rate != nullptr && exposure != nullptr && rate->floatValue > 0.0) {
    const double interval = floatOf(camera, "ExposureInterval", 0.0);
    const bool limited = enable == nullptr || enable->boolValue;
    // An enabled frame rate limits the exposure to one frame period less the ExposureInterval. At
    // 60 frames per second and an interval of 45 this is 1000000 / 60 - 45, about 16621.7
    // microseconds. With the rate switched off the limit is 1e7.
    double longest = limited ? 1e6 / rate->floatValue - interval : 1e7;
    // The upper limit is kept from falling below the node's minimum, so the range never turns
    // inside out at high frame rates.
    longest = std::max(exposure->floatMin, std::min(longest, 1e7));
    exposure->floatMax = longest;
    // The stored value is cut down, not just its limit. A longer exposure does not come back by
    // itself when the frame rate is lowered later.
    exposure->floatValue = std::min(exposure->floatValue, longest);
  }
}

void makeNodes(Camera& camera) {
  camera.device.nodes.clear();
  camera.stream.nodes.clear();
  // Set before any node is added, because addNode copies this pointer into each node.
  camera.device.camera = &camera;
  camera.stream.camera = &camera;
  NodeMap& d = camera.device;
  const int64_t sw = camera.sensorWidth;
  const int64_t sh = camera.sensorHeight;
  addInteger(d, "SensorWidth", AC_ACCESS_MODE_RO, sw, sw, sw, 1);
  addInteger(d, "SensorHeight", AC_ACCESS_MODE_RO, sh, sh, sh, 1);
  addInteger(d, "WidthMax", AC_ACCESS_MODE_RO, sw, sw, sw, 1);
  addInteger(d, "HeightMax", AC_ACCESS_MODE_RO, sh, sh, sh, 1);
  // Width and Height start as the full sensor rounded down to the increment, which leaves no room
  // for an offset. The maxima given here for the region are first values that refreshLimits
  // replaces at the end of this method.
  addInteger(d, "Width", AC_ACCESS_MODE_RW, sw / 4 * 4, 16, sw, 4, true);
  addInteger(d, "Height", AC_ACCESS_MODE_RW, sh / 2 * 2, 16, sh, 2, true);
  addInteger(d, "OffsetX", AC_ACCESS_MODE_RW, 0, 0, 0, 4, true);
  addInteger(d, "OffsetY", AC_ACCESS_MODE_RW, 0, 0, 0, 2, true);
  addEnumeration(d, "BinningSelector", {"Sensor", "Digital"}, "Sensor", true);
  addInteger(d, "BinningHorizontal", AC_ACCESS_MODE_RW, 1, 1, 4, 1, true);
  addInteger(d, "BinningVertical", AC_ACCESS_MODE_RW, 1, 1, 4, 1, true);
  std::vector<std::string> formats = {"Mono8", "Mono10", "Mono10p", "Mono12", "Mono12p", "Mono16"};
  if (camera.colour) {
    // Only a colour camera offers the Bayer formats; on a mono camera setting one is refused as an
    // unknown entry.
    formats.insert(formats.end(), {"BayerRG8", "BayerRG16"});
  }
  addEnumeration(d, "PixelFormat", formats, camera.colour ? "BayerRG8" : "Mono8", true);
  addEnumeration(d, "ADCBitDepth", {"Bits8", "Bits10", "Bits12"}, "Bits10", true);
  addEnumeration(d, "GainAuto", {"Off", "Once", "Continuous"}, "Continuous");
  addEnumeration(d, "ExposureAuto", {"Off", "Once", "Continuous"}, "Continuous");
  addBoolean(d, "AcquisitionFrameRateEnable", false);
  addBoolean(d, "GammaEnable", false);
  addFloat(d, "Gain", AC_ACCESS_MODE_RW, 0.0, 0.0, 48.0);
  addFloat(d, "Gamma", AC_ACCESS_MODE_RW, 0.5, 0.2, 4.0);
  addFloat(d, "BlackLevel", AC_ACCESS_MODE_RW, 5.0, 0.0, 100.0);
  addFloat(d, "ExposureTime", AC_ACCESS_MODE_RW, 10000.0, 24.0, 1e7);
  addFloat(d, "AcquisitionFrameRate", AC_ACCESS_MODE_RW, camera.maxFrameRate, 0.1, camera.maxFrameRate);
  addFloat(d, "ExposureInterval", AC_ACCESS_MODE_RO, camera.colour ? 64.0 : 45.0, 0.0, 1e6);
  addString(d, "DeviceFirmwareVersion", "1.72.0.0");
  addFloat(d, "DeviceTemperature", AC_ACCESS_MODE_RO, camera.colour ? 43.25 : 38.5, -40.0, 125.0);
  addInteger(d, "DeviceStreamChannelPacketSize", AC_ACCESS_MODE_RW, 1500, 576, 9000, 4, true);
  NodeMap& s = camera.stream;
  addBoolean(s, "StreamPacketResendEnable", false);
  addEnumeration(s, "StreamBufferHandlingMode", {"OldestFirst", "OldestFirstOverwrite", "NewestOnly"},
                 "OldestFirst", true);
  addBoolean(s, "StreamAutoNegotiatePacketSize", false);
  refreshLimits(camera);
}

// Appends a camera and returns its index, which is the number the test controls use. Null texts
// become empty strings, a sensor side below 16 is raised to 16, the minimum of Width and Height,
// and a frame rate of 0.1 or less becomes 30 because 0.1 is the lower end of AcquisitionFrameRate.
// The caller must hold the lock.
int32_t addCameraLocked(const char* vendor, const char* model, int32_t width, int32_t height, bool colour,
                        double maxFrameRate) {
  auto camera = std::make_unique<Camera>();
  const int32_t index = static_cast<int32_t>(cameras.size());
  camera->vendor = vendor != nullptr ? vendor : "";
  camera->model = model != nullptr ? model : "";
  camera->sensorWidth = std::max(16, width);
  camera->sensorHeight = std::max(16, height);
  camera->colour = colour;
  camera->maxFrameRate = maxFrameRate > 0.1 ? maxFrameRate : 30.0;
  // The index goes into the seed, so cameras added one after the other get different scene seeds.
  camera->sceneConfig =
      sceneDefaultConfig(3000u + static_cast<uint32_t>(index), camera->sensorWidth, camera->sensorHeight);
  camera->sceneConfig.driftXPerFrame = 0.2;
  camera->sceneConfig.driftYPerFrame = 0.1;
  camera->sceneConfig.noiseLevel = 1.0;
  makeNodes(*camera);
  cameras.push_back(std::move(camera));
  return index;
}

// Ends the stream and drops the frames not yet fetched. Buffers the caller still holds stay lent,
// so they can be read and requeued after the stop.
void stopStreamLocked(Camera& camera) {
  camera.streaming = false;
  camera.waiting.clear();
}

// Clearing the systems also removes their device lists, which hold plain pointers to cameras. Both
// callers clear the cameras right after this, so the order keeps those lists from pointing at
// destroyed cameras.
void closeEverythingLocked() {
  for (auto& camera : cameras) {
    stopStreamLocked(*camera);
    camera->open = false;
  }
  systems.clear();
}

// Returns to the starting state: two cameras at index 0 (mono) and 1 (colour), no failures, no
// script, a fresh journal and computed frame periods. Handles obtained earlier refer to objects
// that no longer exist, and the lookups no longer find them.
void resetLocked() {
  closeEverythingLocked();
  cameras.clear();
  addCameraLocked("Lucid Vision Labs", "Polaris-M", 1440, 1080, false, 60.0);
  addCameraLocked("Lucid Vision Labs", "Vega-C", 2448, 2048, true, 24.0);
  failures.clear();
  script.clear();
  journal.restart();
  fixedIntervalMs = 0.0;
  defaultsMade = true;
}

// Builds the starting cameras on first use, whichever function is called first. It acts once only,
// so a camera list emptied on purpose stays empty.
void ensureDefaults() {
  if (!defaultsMade) resetLocked();
}

// Records the status in the journal and, for a failure, the text of acGetLastErrorMessage.
AC_ERROR finish(uint64_t sequence, const char* function, AC_ERROR status, const char* why = nullptr) {
  // The entry is addressed by its sequence number and not as the last one, because
  // acDeviceGetBuffer releases the lock while it waits and other calls may have been added to the
  // journal since.
  journal.setStatus(sequence, status);
  // A success leaves the previous text in place, so the message still describes the last failure
  // on this thread even after calls that worked. snprintf cuts the text to 255 characters.
  if (status != AC_ERR_SUCCESS) {
    char text[256];
    std::snprintf(text, sizeof text, "%s failed: %s", function, why != nullptr ? why : "error");
    lastError = text;
  }
  return status;
}

// Decides whether a rule from arenaControlFailCall applies to this call and uses it up. Keys have
// the form function|feature; an empty feature part matches the function for any feature.
bool injected(const char* function, const char* feature, AC_ERROR* status) {
  auto hit = [&](const std::string& key) {
    auto found = failures.find(key);
    if (found == failures.end()) return false;
    Failure& f = found->second;
    // A skipped call uses up one step of the rule and passes. When this was the rule for one
    // feature, the function-wide rule is still tried afterwards.
    if (f.skip > 0) {
      --f.skip;
      return false;
    }
    // A count of 0 is a spent rule that stays in the map without effect; a negative count is not
    // lowered and so fails for ever.
    if (f.count == 0) return false;
    if (f.count > 0) --f.count;
    *status = f.status;
    return true;
  };
  // The rule for the feature goes first, and when it fires the function-wide rule keeps its
  // counters unchanged.
  if (feature != nullptr && hit(std::string(function) + "|" + feature)) return true;
  return hit(std::string(function) + "|");
}

AC_ERROR injectedFinish(uint64_t call, const char* function, AC_ERROR status) {
  char why[64];
  std::snprintf(why, sizeof why, "injected %d", status);
  return finish(call, function, status, why);
}

// Handles are compared by address and not followed until a match is found, so a stale or made-up
// handle gives null instead of a read through a bad pointer.
System* systemOf(acSystem handle) {
  for (auto& s : systems) {
    if (s.get() == handle) return s.get();
  }
  return nullptr;
}

// Only open cameras match, so a handle stops working when its device is destroyed. The handle is
// the camera's address, which means that opening the same camera again yields the same value.
Camera* deviceOf(acDevice handle) {
  for (auto& c : cameras) {
    if (c.get() == handle && c->open) return c.get();
  }
  return nullptr;
}

// A node map handle is the address of the device or stream member inside a camera. It therefore
// works as long as that camera is open, without any release by the caller.
NodeMap* mapOf(acNodeMap handle) {
  for (auto& c : cameras) {
    if (!c->open) continue;
    if (&c->device == handle) return &c->device;
    if (&c->stream == handle) return &c->stream;
  }
  return nullptr;
}

// Searches every node of every open camera for the address. This costs a walk through the maps on
// each call but lets a handle of a closed device be refused.
Node* nodeHandle(acNode handle) {
  for (auto& c : cameras) {
    if (!c->open) continue;
    for (NodeMap* map : {&c->device, &c->stream}) {
      for (auto& entry : map->nodes) {
        if (entry.second.get() == handle) return entry.second.get();
      }
    }
  }
  return nullptr;
}

// Tests only that the buffer is lent, not that a stream is running, so frames taken before a stop
// can still be queried.
Buffer* bufferOf(acBuffer handle) {
  for (auto& c : cameras) {
    for (Buffer& b : c->buffers) {
      if (&b == handle && b.lent) return &b;
    }
  }
  return nullptr;
}

// The effective access mode: a read-write node marked as locked turns read-only while its camera
// streams and is writable again after the stop. Region, binning and pixel format are such nodes,
// gain and exposure are not.
AC_ACCESS_MODE accessOf(const Node& node) {
  if (node.access == AC_ACCESS_MODE_RW && node.lockedWhileStreaming && node.camera != nullptr &&
      node.camera->streaming) {
    return AC_ACCESS_MODE_RO;
  }
  return node.access;
}

bool readable(const Node& node) {
  const AC_ACCESS_MODE mode = accessOf(node);
  return mode == AC_ACCESS_MODE_RO || mode == AC_ACCESS_MODE_RW;
}

bool writable(const Node& node) {
  const AC_ACCESS_MODE mode = accessOf(node);
  return mode == AC_ACCESS_MODE_WO || mode == AC_ACCESS_MODE_RW;
}

// On entry length is the size of the buffer, on return the bytes written including the terminator.
// Longer text is cut: a nine-letter name in a buffer of 5 yields four letters, the terminator and
// length 5. With a capacity of 0 nothing is written and length stays 0. The pointers must not be
// null; the callers check.
void copyText(const std::string& text, char* buffer, size_t* length) {
  const size_t capacity = *length;
  if (capacity == 0) return;
  const size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  *length = n + 1;
}

// Maps the text of the PixelFormat node to its numeric code. An unknown name, which
// arenaControlSetEnumeration can put there, gives 0; render then produces 8-bit mono samples and
// reports 0 as the format.
uint64_t pfncOf(const std::string& name) {
  static const std::pair<const char*, uint64_t> table[] = {
      {"Mono8", AC_PFNC_Mono8},         {"Mono10", AC_PFNC_Mono10},
      {"Mono10p", AC_PFNC_Mono10p},     {"Mono12", AC_PFNC_Mono12},
      {"Mono12p", AC_PFNC_Mono12p},     {"Mono12Packed", AC_PFNC_Mono12Packed},
      {"Mono16", AC_PFNC_Mono16},       {"BayerRG8", AC_PFNC_BayerRG8},
      {"BayerRG16", AC_PFNC_BayerRG16}, {"BayerGR8", AC_PFNC_BayerGR8},
      {"BayerGR16", AC_PFNC_BayerGR16}, {"BayerGB8", AC_PFNC_BayerGB8},
      {"BayerGB16", AC_PFNC_BayerGB16}, {"BayerBG8", AC_PFNC_BayerBG8},
      {"BayerBG16", AC_PFNC_BayerBG16}};
  for (const auto& entry : table) {
    if (name == entry.first) return entry.second;
  }
  return 0;
}

// Bits per pixel of a PFNC value: its second byte.
size_t bitsOf(uint64_t pfnc) {
  return static_cast<size_t>((pfnc >> 16) & 0xFF);
}

// Rounds the total bit count of the image up to whole bytes, with no padding per row. Three 10-bit
// pixels are 30 bits and take (30 + 7) / 8 = 4 bytes.
size_t packedBytes(size_t width, size_t height, uint64_t pfnc) {
  return (width * height * bitsOf(pfnc) + 7) / 8;
}

// The time from one frame to the next: the longer of the frame-rate period and the exposure plus
// its interval. At 60 frames per second, 10000 microseconds of exposure and an interval of 45, it
// is 16.67 ms; an exposure of 100000 makes it 100.045 ms. A fixed interval set by a test overrides
// both.
double periodMs(Camera& camera) {
  if (fixedIntervalMs > 0.0) return fixedIntervalMs;
  const double rate = std::max(0.1, floatOf(camera, "AcquisitionFrameRate", camera.maxFrameRate));
  const double exposureUs =
      floatOf(camera, "ExposureTime", 10000.0) + floatOf(camera, "ExposureInterval", 0.0);
  return std::max(1000.0 / rate, exposureUs / 1000.0);
}

Clock::duration durationMs(double ms) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

// Frames that completed up to now join the waiting ones; beyond the free buffers the oldest is
// overwritten, as "OldestFirstOverwrite" does.
void catchUp(Camera& camera, Clock::time_point now) {
  // Only buffers of the current stream count here. Those still held from before a restart take up
  // room as well, since starting a stream does not take them back.
  size_t lent = 0;
  for (size_t i = 0; i < camera.bufferCount; ++i) lent += camera.buffers[i].lent ? 1 : 0;
  const size_t room = camera.bufferCount - lent;
  while (camera.streaming && camera.nextFrameDue <= now) {
    Pending p;
    // The script entry is taken when the frame is accounted for, not when it is fetched. If
    // several frames are overdue, they take several entries at once, and entries beyond the free
    // buffers are dropped oldest first.
    if (!script.empty()) {
      p.scripted = true;
      p.script = std::move(script.front());
      script.pop_front();
    }
    // With every buffer lent there is nowhere to put a frame, so it is lost. acDeviceGetBuffer
    // then runs into its time-out unless a buffer is requeued meanwhile.
    if (room > 0) {
      camera.waiting.push_back(std::move(p));
      while (camera.waiting.size() > room) camera.waiting.pop_front();
    }
    // The scene advances for lost and scripted frames too, so the picture moves with elapsed
    // frames and not with fetched ones.
    if (camera.scene) sceneNextFrame(camera.scene.get());
    // The next time counts from the previous due time and not from now, so a late call does not
    // shift the rhythm. This step also ends the loop once the due time has passed now.
    camera.nextFrameDue += durationMs(periodMs(camera));
  }
}

// Light factor for the renderer, 1.0 at 10000 microseconds and no gain. Exposure acts linearly and
// gain in decibels: 5000 microseconds with a gain of 20 gives 0.5 * 10 = 5.0.
double brightness(Camera& camera) {
  const double exposure = floatOf(camera, "ExposureTime", 10000.0);
  const double gain = floatOf(camera, "Gain", 0.0);
  return exposure / 10000.0 * std::pow(10.0, gain / 20.0);
}

// Packs 16-bit samples of `bits` significant bits, least significant bit first.
void pack(const uint16_t* samples, size_t count, size_t bits, uint8_t* out) {
  // The loop below only sets bits, so the output has to start at zero. Two 12-bit samples 0xABC
  // and 0x123 come out as the bytes BC 3A 12: the second sample starts in the upper half of the
  // middle byte. The input must not overlap the output, because this clearing would wipe it.
  std::memset(out, 0, (count * bits + 7) / 8);
  size_t bit = 0;
  for (size_t i = 0; i < count; ++i) {
    for (size_t b = 0; b < bits; ++b, ++bit) {
      if ((samples[i] >> b) & 1u) out[bit / 8] = static_cast<uint8_t>(out[bit / 8] | (1u << (bit % 8)));
    }
  }
}

// Fills the buffer with the camera's current picture in its current region and pixel format.
void render(Camera& camera, Buffer& buffer) {
  // The features are read now, when the frame is handed out, so a gain or exposure changed while
  // the frame was waiting already shows in it.
  const size_t width = static_cast<size_t>(intOf(camera, "Width", 0));
  const size_t height = static_cast<size_t>(intOf(camera, "Height", 0));
  Node* formatNode = nodeOf(camera.device, "PixelFormat");
  const std::string name = formatNode != nullptr ? formatNode->text : "Mono8";
  const uint64_t pfnc = pfncOf(name);
  buffer.width = width;
  buffer.height = height;
  buffer.pixelFormat = pfnc;
  buffer.incomplete = false;
  SceneRegion region{static_cast<int32_t>(intOf(camera, "OffsetX", 0)),
                     static_cast<int32_t>(intOf(camera, "OffsetY", 0)), static_cast<int32_t>(width),
                     static_cast<int32_t>(height),
                     static_cast<int32_t>(std::max<int64_t>(1, intOf(camera, "BinningHorizontal", 1)))};
  SceneFormat format{};
  // All Bayer names are drawn with the same RG layout, the one used by the formats that a colour
  // camera offers by default.
  format.layout = name.compare(0, 5, "Bayer") == 0 ? SCENE_BAYER_RG : SCENE_MONO;
  const size_t bits = bitsOf(pfnc);
  const bool packed = pfnc == AC_PFNC_Mono10p || pfnc == AC_PFNC_Mono12p || pfnc == AC_PFNC_Mono12Packed;
  format.bytesPerSample = bits <= 8 ? 1 : 2;
  // Formats of up to 8 bits use one byte per sample and the others two. A packed format is first
  // drawn with its own bit count in 16-bit samples and packed afterwards; the remaining wide
  // formats use all 16 bits.
  format.significantBits = bits <= 8 ? 8 : packed ? static_cast<int32_t>(bits) : 16;
  // Mono10 and Mono12 occupy 16 bits per pixel in their format code, so the bit count alone would
  // treat them like Mono16; their samples have to be limited to 10 and 12 bits.
  if (pfnc == AC_PFNC_Mono10) format.significantBits = 10;
  if (pfnc == AC_PFNC_Mono12) format.significantBits = 12;
  format.msbAligned = 0;
  format.brightness = brightness(camera);
  const size_t rendered = sceneFrameBytes(&region, &format);
  const size_t filled = packed ? packedBytes(width, height, pfnc) : rendered;
  // The storage must hold the unpacked picture as well as the final one, since a packed frame is
  // first drawn into the same memory. It is never shrunk, so frames of the same size cause no new
  // allocation.
  if (buffer.data.size() < std::max(rendered, filled)) buffer.data.resize(std::max(rendered, filled));
  if (!camera.scene || rendered == 0 ||
      sceneRender(camera.scene.get(), &region, &format, buffer.data.data(), buffer.data.size()) != SCENE_OK) {
    // If nothing could be drawn, the buffer is blanked so that no earlier frame shows through, and
    // the frame is still delivered but marked incomplete.
    std::fill(buffer.data.begin(), buffer.data.end(), 0);
    buffer.incomplete = true;
  } else if (packed) {
    // The samples move to a separate vector because pack writes its result over the memory they
    // were drawn into.
    std::vector<uint16_t> samples(width * height);
    std::memcpy(samples.data(), buffer.data.data(), samples.size() * 2);
    pack(samples.data(), samples.size(), bits, buffer.data.data());
  }
  buffer.filled = filled;
}

// Without data of its own, a scripted frame is the normal picture with some properties replaced;
// with data, the given bytes are used instead and nothing is drawn.
void fillFromScript(Camera& camera, Buffer& buffer, Script& s) {
  if (!s.hasData) {
    render(camera, buffer);
  }
  if (s.width > 0) buffer.width = static_cast<size_t>(s.width);
  if (s.height > 0) buffer.height = static_cast<size_t>(s.height);
  if (s.pixelFormat != 0) buffer.pixelFormat = s.pixelFormat;
  if (s.hasData) {
    if (buffer.data.size() < s.data.size()) buffer.data.resize(s.data.size());
    std::copy(s.data.begin(), s.data.end(), buffer.data.begin());
    buffer.filled = s.data.size();
  }
  // The reported size may differ from the real data on purpose, for instance 40 for 100 bytes to
  // imitate a short frame. If it is larger, the storage grows to that size, so a caller who reads
  // as many bytes as reported stays within the buffer.
  if (s.filledSize >= 0) {
    buffer.filled = static_cast<size_t>(s.filledSize);
    if (buffer.data.size() < buffer.filled) buffer.data.resize(buffer.filled);
  }
  // The script has the last word here, even over the mark that render may have set.
  buffer.incomplete = s.incomplete;
}

Camera* cameraAt(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(cameras.size())) return nullptr;
  return cameras[static_cast<size_t>(index)].get();
}

// Looks in the device map first and then in the stream map, so the test controls need only a
// feature name. A bad index or a null name gives null.
Node* controlNode(int32_t index, const char* name) {
  Camera* camera = cameraAt(index);
  if (camera == nullptr || name == nullptr) return nullptr;
  Node* n = nodeOf(camera->device, name);
  return n != nullptr ? n : nodeOf(camera->stream, name);
}

// Common start of an API function: it takes the lock for the rest of the function, writes the
// journal entry and applies an injected failure before any argument is checked. It leaves the
// variables guard and call behind in the caller's scope. The name and the first variadic argument
// must be string literals, as they are joined into one format string.
#define AC_BEGIN(name, feature, ...)                                                                 \
  std::lock_guard<std::mutex> guard(lock);                                                           \
  ensureDefaults();                                                                                  \
  const uint64_t call = journal.add(name " " __VA_ARGS__);                                           \
  {                                                                                                  \
    AC_ERROR injectedStatus = AC_ERR_SUCCESS;                                                        \
    if (injected(name, feature, &injectedStatus)) return injectedFinish(call, name, injectedStatus); \
  }

// Returns from the enclosing function, which must have call and function in scope, and records the
// status and message on the way.
#define FAIL(status, why) return finish(call, function, status, why)

// Sizes in journal lines: %zu is not known to every C library the stand-in is built with.
unsigned long long ull(size_t value) {
  return static_cast<unsigned long long>(value);
}

// Passing a null pointer for %s is undefined, so null names are written to the journal as a
// readable word.
const char* safe(const char* text) {
  return text != nullptr ? text : "(null)";
}

// The node of a name in a map, for the by-name functions.
AC_ERROR lookUp(acNodeMap hNodeMap, const char* name, Node** node, const char** why) {
  NodeMap* map = mapOf(hNodeMap);
  if (map == nullptr) {
    *why = "invalid node map handle";
    return AC_ERR_INVALID_HANDLE;
  }
  if (name == nullptr) {
    *why = "null name";
    return AC_ERR_INVALID_PARAMETER;
  }
  // Brings derived values and limits up to date before the node is handed on, so that for example
  // WidthMax reflects a binning that was just changed.
  refreshLimits(*map->camera);
  Node* n = nodeOf(*map, name);
  // A node set to AC_ACCESS_MODE_NI counts as missing, which lets a test make a feature disappear
  // through arenaControlSetAccess without deleting it. Other modes are found here and checked by
  // the caller.
  if (n == nullptr || n->access == AC_ACCESS_MODE_NI) {
    *why = "no such node";
    return AC_ERR_INVALID_PARAMETER;
  }
  *node = n;
  return AC_ERR_SUCCESS;
}

// The node of a handle, refreshed, of the kind wanted.
AC_ERROR nodeFor(acNode handle, Kind kind, Node** node, const char** why) {
  Node* n = nodeHandle(handle);
  if (n == nullptr) {
    *why = "invalid node handle";
    return AC_ERR_INVALID_HANDLE;
  }
  refreshLimits(*n->camera);
  if (n->kind != kind) {
    *why = "node of another type";
    return AC_ERR_INVALID_PARAMETER;
  }
  *node = n;
  return AC_ERR_SUCCESS;
}

// Finds the feature name behind a handle for the journal and for failure rules. An unknown handle
// gives null, and then only a function-wide rule can match.
const char* nodeName(acNode handle) {
  Node* n = nodeHandle(handle);
  return n != nullptr ? n->name.c_str() : nullptr;
}

// Shared body of the three float getters; which selects the value (0), the minimum (1) or the
// maximum (2). The limits are subject to the same read access as the value.
AC_ERROR floatRead(const char* function, acNode hNode, double* out, int which) {
  const char* feature = nodeName(hNode);
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  const uint64_t call = journal.add("%s %s", function, safe(feature));
  AC_ERROR status = AC_ERR_SUCCESS;
  if (injected(function, feature, &status)) return injectedFinish(call, function, status);
  Node* n = nullptr;
  const char* why = nullptr;
  status = nodeFor(hNode, Kind::Float, &n, &why);
  if (status != AC_ERR_SUCCESS) FAIL(status, why);
  if (out == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null output");
  if (!readable(*n)) FAIL(AC_ERR_ACCESS_DENIED, "not readable");
  *out = which == 0 ? n->floatValue : which == 1 ? n->floatMin : n->floatMax;
  return finish(call, function, AC_ERR_SUCCESS);
}

// Shared body of the integer getters by handle; which selects the minimum (0), the maximum (1) or
// the increment (2). The value itself is read by name through acNodeMapGetIntegerValue.
AC_ERROR integerRead(const char* function, acNode hNode, int64_t* out, int which) {
  const char* feature = nodeName(hNode);
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  const uint64_t call = journal.add("%s %s", function, safe(feature));
  AC_ERROR status = AC_ERR_SUCCESS;
  if (injected(function, feature, &status)) return injectedFinish(call, function, status);
  Node* n = nullptr;
  const char* why = nullptr;
  status = nodeFor(hNode, Kind::Integer, &n, &why);
  if (status != AC_ERR_SUCCESS) FAIL(status, why);
  if (out == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null output");
  if (!readable(*n)) FAIL(AC_ERR_ACCESS_DENIED, "not readable");
  *out = which == 0 ? n->intMin : which == 1 ? n->intMax : n->intInc;
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_ERROR deviceText(const char* function, acSystem hSystem, size_t index, char* pBuf, size_t* pBufLen,
                    bool vendor) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  const uint64_t call =
      journal.add("%s index=%llu length=%llu", function, ull(index), ull(pBufLen != nullptr ? *pBufLen : 0));
  AC_ERROR status = AC_ERR_SUCCESS;
  if (injected(function, nullptr, &status)) return injectedFinish(call, function, status);
  System* system = systemOf(hSystem);
  if (system == nullptr) FAIL(AC_ERR_INVALID_HANDLE, "invalid system handle");
  if (pBuf == nullptr || pBufLen == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null output");
  // The index refers to the list of the last acSystemUpdateDevices on this system, so before the
  // first update every index is out of range.
  if (index >= system->devices.size()) FAIL(AC_ERR_INVALID_INDEX, "no device at that index");
  Camera* camera = system->devices[index];
  copyText(vendor ? camera->vendor : camera->model, pBuf, pBufLen);
  return finish(call, function, AC_ERR_SUCCESS);
}

// Shared body of the buffer queries: get extracts one property once the handle has proved to be a
// lent buffer. After a requeue the same handle is refused, although the buffer object still
// exists.
template <typename T, typename Get>
AC_ERROR bufferQuery(const char* function, acBuffer hBuffer, T* out, Get get) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  const uint64_t call = journal.add("%s", function);
  AC_ERROR status = AC_ERR_SUCCESS;
  if (injected(function, nullptr, &status)) return injectedFinish(call, function, status);
  Buffer* buffer = bufferOf(hBuffer);
  if (buffer == nullptr) FAIL(AC_ERR_INVALID_HANDLE, "invalid buffer handle");
  if (out == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null output");
  *out = get(*buffer);
  return finish(call, function, AC_ERR_SUCCESS);
}

}  // namespace

extern "C" {

// The system.

AC_API AC_ERROR acOpenSystem(acSystem* phSystem) {
  static const char* const function = "acOpenSystem";
  AC_BEGIN("acOpenSystem", nullptr, "");
  if (phSystem == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null output");
  systems.push_back(std::make_unique<System>());
  *phSystem = systems.back().get();
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acCloseSystem(acSystem hSystem) {
  static const char* const function = "acCloseSystem";
  AC_BEGIN("acCloseSystem", nullptr, "");
  System* system = systemOf(hSystem);
  if (system == nullptr) FAIL(AC_ERR_INVALID_HANDLE, "invalid system handle");
  // Devices still open with the system close with it.
  for (auto& camera : cameras) {
    if (camera->open) {
      stopStreamLocked(*camera);
      camera->open = false;
      camera->scene.reset();
    }
  }
  // The search cannot miss, as systemOf has just found the same object under the same lock;
  // erasing at the end position would be undefined.
  systems.erase(std::find_if(systems.begin(), systems.end(), [&](auto& s) { return s.get() == system; }));
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acSystemUpdateDevices(acSystem hSystem, uint64_t timeoutMs) {
  static const char* const function = "acSystemUpdateDevices";
  AC_BEGIN("acSystemUpdateDevices", nullptr, "timeout=%llu", static_cast<unsigned long long>(timeoutMs));
  System* system = systemOf(hSystem);
  if (system == nullptr) FAIL(AC_ERR_INVALID_HANDLE, "invalid system handle");
  system->devices.clear();
  for (auto& camera : cameras) system->devices.push_back(camera.get());
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acSystemGetNumDevices(acSystem hSystem, size_t* pNumDevices) {
  static const char* const function = "acSystemGetNumDevices";
  AC_BEGIN("acSystemGetNumDevices", nullptr, "");
  System* system = systemOf(hSystem);
  if (system == nullptr) FAIL(AC_ERR_INVALID_HANDLE, "invalid system handle");
  if (pNumDevices == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null output");
  *pNumDevices = system->devices.size();
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acSystemGetDeviceVendor(acSystem hSystem, size_t index, char* pBuf, size_t* pBufLen) {
  return deviceText("acSystemGetDeviceVendor", hSystem, index, pBuf, pBufLen, true);
}

AC_API AC_ERROR acSystemGetDeviceModel(acSystem hSystem, size_t index, char* pBuf, size_t* pBufLen) {
  return deviceText("acSystemGetDeviceModel", hSystem, index, pBuf, pBufLen, false);
}

AC_API AC_ERROR acSystemCreateDevice(acSystem hSystem, size_t index, acDevice* phDevice) {
  static const char* const function = "acSystemCreateDevice";
  AC_BEGIN("acSystemCreateDevice", nullptr, "index=%llu", ull(index));
  System* system = systemOf(hSystem);
  if (system == nullptr) FAIL(AC_ERR_INVALID_HANDLE, "invalid system handle");
  if (phDevice == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null output");
  if (index >= system->devices.size()) FAIL(AC_ERR_INVALID_INDEX, "no device at that index");
  Camera* camera = system->devices[index];
  // A camera can be open once at a time, no matter which system asks, because the open state
  // belongs to the camera and not to the system.
  if (camera->open) FAIL(AC_ERR_RESOURCE_IN_USE, "device already open");
  camera->open = true;
  camera->streaming = false;
  camera->waiting.clear();
  camera->scene.reset(sceneCreate(&camera->sceneConfig));
  camera->framesDelivered = 0;
  // Buffers still lent from an earlier session are taken back, so the new session starts with all
  // of them free.
  for (Buffer& b : camera->buffers) b.lent = false;
  *phDevice = camera;
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acSystemDestroyDevice(acSystem hSystem, acDevice hDevice) {
  static const char* const function = "acSystemDestroyDevice";
  AC_BEGIN("acSystemDestroyDevice", nullptr, "");
  if (systemOf(hSystem) == nullptr) FAIL(AC_ERR_INVALID_HANDLE, "invalid system handle");
  Camera* camera = deviceOf(hDevice);
  if (camera == nullptr) FAIL(AC_ERR_INVALID_HANDLE, "invalid device handle");
  stopStreamLocked(*camera);
  // Unlike stopping the stream, destroying the device also ends the loans, and buffer handles the
  // caller still holds become invalid.
  for (Buffer& b : camera->buffers) b.lent = false;
  camera->open = false;
  camera->scene.reset();
  return finish(call, function, AC_ERR_SUCCESS);
}

// Node maps.

AC_API AC_ERROR acDeviceGetNodeMap(acDevice hDevice, acNodeMap* phNodeMap) {
  static const char* const function = "acDeviceGetNodeMap";
  AC_BEGIN("acDeviceGetNodeMap", nullptr, "");
  Camera* camera = deviceOf(hDevice);
  if (camera == nullptr) FAIL(AC_ERR_INVALID_HANDLE, "invalid device handle");
  if (phNodeMap == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null output");
  *phNodeMap = &camera->device;
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acDeviceGetTLStreamNodeMap(acDevice hDevice, acNodeMap* phNodeMap) {
  static const char* const function = "acDeviceGetTLStreamNodeMap";
  AC_BEGIN("acDeviceGetTLStreamNodeMap", nullptr, "");
  Camera* camera = deviceOf(hDevice);
  if (camera == nullptr) FAIL(AC_ERR_INVALID_HANDLE, "invalid device handle");
  if (phNodeMap == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null output");
  *phNodeMap = &camera->stream;
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acNodeMapGetNode(acNodeMap hNodeMap, const char* pNodeName, acNode* phNode) {
  static const char* const function = "acNodeMapGetNode";
  AC_BEGIN("acNodeMapGetNode", pNodeName, "%s", safe(pNodeName));
  Node* n = nullptr;
  const char* why = nullptr;
  const AC_ERROR status = lookUp(hNodeMap, pNodeName, &n, &why);
  if (status != AC_ERR_SUCCESS) FAIL(status, why);
  if (phNode == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null output");
  *phNode = n;
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acNodeMapGetNodeAndAccessMode(acNodeMap hNodeMap, const char* pNodeName, acNode* phNode,
                                              AC_ACCESS_MODE* pAccessMode) {
  static const char* const function = "acNodeMapGetNodeAndAccessMode";
  AC_BEGIN("acNodeMapGetNodeAndAccessMode", pNodeName, "%s", safe(pNodeName));
  Node* n = nullptr;
  const char* why = nullptr;
  const AC_ERROR status = lookUp(hNodeMap, pNodeName, &n, &why);
  if (status != AC_ERR_SUCCESS) FAIL(status, why);
  if (phNode == nullptr || pAccessMode == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null output");
  *phNode = n;
  *pAccessMode = accessOf(*n);
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acNodeMapGetIntegerValue(acNodeMap hNodeMap, const char* pNodeName, int64_t* pValue) {
  static const char* const function = "acNodeMapGetIntegerValue";
  AC_BEGIN("acNodeMapGetIntegerValue", pNodeName, "%s", safe(pNodeName));
  Node* n = nullptr;
  const char* why = nullptr;
  const AC_ERROR status = lookUp(hNodeMap, pNodeName, &n, &why);
  if (status != AC_ERR_SUCCESS) FAIL(status, why);
  if (n->kind != Kind::Integer) FAIL(AC_ERR_INVALID_PARAMETER, "not an integer node");
  if (pValue == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null output");
  if (!readable(*n)) FAIL(AC_ERR_ACCESS_DENIED, "not readable");
  *pValue = n->intValue;
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acNodeMapGetEnumerationValue(acNodeMap hNodeMap, const char* pNodeName, char* pBuf,
                                             size_t* pBufLen) {
  static const char* const function = "acNodeMapGetEnumerationValue";
  AC_BEGIN("acNodeMapGetEnumerationValue", pNodeName, "%s length=%llu", safe(pNodeName),
           ull(pBufLen != nullptr ? *pBufLen : 0));
  Node* n = nullptr;
  const char* why = nullptr;
  const AC_ERROR status = lookUp(hNodeMap, pNodeName, &n, &why);
  if (status != AC_ERR_SUCCESS) FAIL(status, why);
  if (n->kind != Kind::Enumeration) FAIL(AC_ERR_INVALID_PARAMETER, "not an enumeration node");
  if (pBuf == nullptr || pBufLen == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null output");
  if (!readable(*n)) FAIL(AC_ERR_ACCESS_DENIED, "not readable");
  copyText(n->text, pBuf, pBufLen);
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acNodeMapSetEnumerationValue(acNodeMap hNodeMap, const char* pNodeName, const char* pEntry) {
  static const char* const function = "acNodeMapSetEnumerationValue";
  AC_BEGIN("acNodeMapSetEnumerationValue", pNodeName, "%s=%s", safe(pNodeName), safe(pEntry));
  Node* n = nullptr;
  const char* why = nullptr;
  const AC_ERROR status = lookUp(hNodeMap, pNodeName, &n, &why);
  if (status != AC_ERR_SUCCESS) FAIL(status, why);
  if (n->kind != Kind::Enumeration) FAIL(AC_ERR_INVALID_PARAMETER, "not an enumeration node");
  if (pEntry == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null entry");
  if (!writable(*n)) FAIL(AC_ERR_ACCESS_DENIED, "not writable");
  // Entries must match exactly, including case. The access check comes before this one, so a
  // locked node answers AC_ERR_ACCESS_DENIED even for an unknown entry.
  if (std::find(n->entries.begin(), n->entries.end(), pEntry) == n->entries.end())
    FAIL(AC_ERR_INVALID_PARAMETER, "no such entry");
  n->text = pEntry;
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acNodeMapSetBooleanValue(acNodeMap hNodeMap, const char* pNodeName, bool8_t value) {
  static const char* const function = "acNodeMapSetBooleanValue";
  AC_BEGIN("acNodeMapSetBooleanValue", pNodeName, "%s=%d", safe(pNodeName), value != 0 ? 1 : 0);
  Node* n = nullptr;
  const char* why = nullptr;
  const AC_ERROR status = lookUp(hNodeMap, pNodeName, &n, &why);
  if (status != AC_ERR_SUCCESS) FAIL(status, why);
  if (n->kind != Kind::Boolean) FAIL(AC_ERR_INVALID_PARAMETER, "not a boolean node");
  if (!writable(*n)) FAIL(AC_ERR_ACCESS_DENIED, "not writable");
  n->boolValue = value != 0;
  // Switching AcquisitionFrameRateEnable changes the longest exposure, and the stored exposure is
  // cut at once if it no longer fits.
  refreshLimits(*n->camera);
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acNodeMapGetStringValue(acNodeMap hNodeMap, const char* pNodeName, char* pBuf,
                                        size_t* pBufLen) {
  static const char* const function = "acNodeMapGetStringValue";
  AC_BEGIN("acNodeMapGetStringValue", pNodeName, "%s length=%llu", safe(pNodeName),
           ull(pBufLen != nullptr ? *pBufLen : 0));
  Node* n = nullptr;
  const char* why = nullptr;
  const AC_ERROR status = lookUp(hNodeMap, pNodeName, &n, &why);
  if (status != AC_ERR_SUCCESS) FAIL(status, why);
  if (n->kind != Kind::String) FAIL(AC_ERR_INVALID_PARAMETER, "not a string node");
  if (pBuf == nullptr || pBufLen == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null output");
  if (!readable(*n)) FAIL(AC_ERR_ACCESS_DENIED, "not readable");
  copyText(n->text, pBuf, pBufLen);
  return finish(call, function, AC_ERR_SUCCESS);
}

// Nodes.

AC_API AC_ERROR acIsWritable(acNode hNode, bool8_t* pIsWritable) {
  static const char* const function = "acIsWritable";
  const char* feature = nodeName(hNode);
  AC_BEGIN("acIsWritable", feature, "%s", safe(feature));
  Node* n = nodeHandle(hNode);
  if (n == nullptr) FAIL(AC_ERR_INVALID_HANDLE, "invalid node handle");
  if (pIsWritable == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null output");
  *pIsWritable = writable(*n) ? 1 : 0;
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acFloatGetValue(acNode hNode, double* pValue) {
  return floatRead("acFloatGetValue", hNode, pValue, 0);
}
AC_API AC_ERROR acFloatGetMin(acNode hNode, double* pMinimum) {
  return floatRead("acFloatGetMin", hNode, pMinimum, 1);
}
AC_API AC_ERROR acFloatGetMax(acNode hNode, double* pMaximum) {
  return floatRead("acFloatGetMax", hNode, pMaximum, 2);
}

AC_API AC_ERROR acFloatSetValue(acNode hNode, double value) {
  static const char* const function = "acFloatSetValue";
  const char* feature = nodeName(hNode);
  AC_BEGIN("acFloatSetValue", feature, "%s=%f", safe(feature), value);
  Node* n = nullptr;
  const char* why = nullptr;
  const AC_ERROR status = nodeFor(hNode, Kind::Float, &n, &why);
  if (status != AC_ERR_SUCCESS) FAIL(status, why);
  if (!writable(*n)) FAIL(AC_ERR_ACCESS_DENIED, "not writable");
  // Written as a negated range test so that NaN, for which both comparisons are false, is rejected
  // as well.
  if (!(value >= n->floatMin && value <= n->floatMax)) FAIL(AC_ERR_INVALID_PARAMETER, "value out of range");
  n->floatValue = value;
  // Setting one value can change others: with the frame rate enabled, raising it may shorten
  // ExposureTime in the same call.
  refreshLimits(*n->camera);
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acIntegerGetMin(acNode hNode, int64_t* pMinimum) {
  return integerRead("acIntegerGetMin", hNode, pMinimum, 0);
}
AC_API AC_ERROR acIntegerGetMax(acNode hNode, int64_t* pMaximum) {
  return integerRead("acIntegerGetMax", hNode, pMaximum, 1);
}
AC_API AC_ERROR acIntegerGetInc(acNode hNode, int64_t* pIncrement) {
  return integerRead("acIntegerGetInc", hNode, pIncrement, 2);
}

AC_API AC_ERROR acIntegerSetValue(acNode hNode, int64_t value) {
  static const char* const function = "acIntegerSetValue";
  const char* feature = nodeName(hNode);
  AC_BEGIN("acIntegerSetValue", feature, "%s=%lld", safe(feature), static_cast<long long>(value));
  Node* n = nullptr;
  const char* why = nullptr;
  const AC_ERROR status = nodeFor(hNode, Kind::Integer, &n, &why);
  if (status != AC_ERR_SUCCESS) FAIL(status, why);
  if (!writable(*n)) FAIL(AC_ERR_ACCESS_DENIED, "not writable");
  // The limits of size and offset depend on each other, so the order of calls counts. With Width
  // at its full extent the maximum of OffsetX is 0: reduce the width first, then move the region.
  // To enlarge it again, lower the offset first.
  if (value < n->intMin || value > n->intMax) FAIL(AC_ERR_INVALID_PARAMETER, "value out of range");
  // Steps count from the minimum and not from zero. For Width with minimum 16 and increment 4,
  // 1436 passes since 1420 divides by 4, while 1438 leaves 2 and is refused.
  if (n->intInc > 1 && (value - n->intMin) % n->intInc != 0)
    FAIL(AC_ERR_INVALID_PARAMETER, "value off the grid");
  n->intValue = value;
  refreshLimits(*n->camera);
  return finish(call, function, AC_ERR_SUCCESS);
}

// The stream.

AC_API AC_ERROR acDeviceStartStreamNumBuffersAndFlags(acDevice hDevice, size_t numBuffers, uint32_t flags) {
  static const char* const function = "acDeviceStartStreamNumBuffersAndFlags";
  AC_BEGIN("acDeviceStartStreamNumBuffersAndFlags", nullptr, "buffers=%llu flags=%u", ull(numBuffers),
           static_cast<unsigned>(flags));
  Camera* camera = deviceOf(hDevice);
  if (camera == nullptr) FAIL(AC_ERR_INVALID_HANDLE, "invalid device handle");
  if (camera->streaming) FAIL(AC_ERR_RESOURCE_IN_USE, "stream already started");
  if (numBuffers == 0 || numBuffers > kMaxBuffers) FAIL(AC_ERR_INVALID_PARAMETER, "buffer count");
  camera->bufferCount = numBuffers;
  camera->streaming = true;
  camera->waiting.clear();
  // The first frame is ready only after one full period, as if its exposure began at the start of
  // the stream.
  camera->nextFrameDue = Clock::now() + durationMs(periodMs(*camera));
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acDeviceStopStream(acDevice hDevice) {
  static const char* const function = "acDeviceStopStream";
  AC_BEGIN("acDeviceStopStream", nullptr, "");
  Camera* camera = deviceOf(hDevice);
  if (camera == nullptr) FAIL(AC_ERR_INVALID_HANDLE, "invalid device handle");
  stopStreamLocked(*camera);
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acDeviceGetBuffer(acDevice hDevice, uint64_t timeoutMs, acBuffer* phBuffer) {
  static const char* const function = "acDeviceGetBuffer";
  std::unique_lock<std::mutex> guard(lock);
  ensureDefaults();
  const uint64_t call =
      journal.add("acDeviceGetBuffer timeout=%llu", static_cast<unsigned long long>(timeoutMs));
  AC_ERROR status = AC_ERR_SUCCESS;
  if (injected(function, nullptr, &status)) {
    // An injected time-out takes its time, as the real one does.
    if (status == AC_ERR_TIMEOUT) {
      // The lock is released during the sleep so that other threads can go on using the API, and
      // taken again because injectedFinish writes to the journal. The sleep is capped at 60
      // seconds.
      guard.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint64_t>(timeoutMs, 60000)));
      guard.lock();
    }
    return injectedFinish(call, function, status);
  }
  Camera* camera = deviceOf(hDevice);
  if (camera == nullptr) FAIL(AC_ERR_INVALID_HANDLE, "invalid device handle");
  if (phBuffer == nullptr) FAIL(AC_ERR_INVALID_PARAMETER, "null output");
  if (!camera->streaming) FAIL(AC_ERR_NOT_INITIALIZED, "stream not started");
  // The cap, about twelve days, keeps a huge time-out such as the largest 64-bit value from
  // overflowing the clock arithmetic.
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(std::min<uint64_t>(timeoutMs, 1u << 30));
  for (;;) {
    // Frames are collected before the deadline is tested, so a time-out of 0 still returns a frame
    // that is already complete.
    catchUp(*camera, Clock::now());
    if (!camera->waiting.empty()) break;
    // Sleeps until the next frame or the deadline, whichever comes first. The time is computed
    // while the lock is held; after waking the loop checks again, since another thread may have
    // taken the frame.
    const Clock::time_point wake = std::min(camera->nextFrameDue, deadline);
    if (Clock::now() >= deadline) FAIL(AC_ERR_TIMEOUT, "timeout");
    guard.unlock();
    std::this_thread::sleep_until(wake);
    guard.lock();
    // While the lock was free the device may have been closed or its camera deleted, so the old
    // pointer must not be used and the handle is looked up again. A stopped stream is reported
    // separately as AC_ERR_ABORT.
    camera = deviceOf(hDevice);
    if (camera == nullptr) FAIL(AC_ERR_INVALID_HANDLE, "device destroyed while waiting");
    if (!camera->streaming) FAIL(AC_ERR_ABORT, "stream stopped while waiting");
  }
  Buffer* buffer = nullptr;
  for (size_t i = 0; i < camera->bufferCount && buffer == nullptr; ++i) {
    if (!camera->buffers[i].lent) buffer = &camera->buffers[i];
  }
  if (buffer == nullptr) FAIL(AC_ERR_TIMEOUT, "every buffer is held by the caller");
  Pending pending = std::move(camera->waiting.front());
  camera->waiting.pop_front();
  buffer->camera = camera;
  if (pending.scripted) {
    fillFromScript(*camera, *buffer, pending.script);
  } else {
    render(*camera, *buffer);
  }
  // Marked as lent only after it is filled, all under the lock, so no query can reach a
  // half-written frame.
  buffer->lent = true;
  ++camera->framesDelivered;
  *phBuffer = buffer;
  return finish(call, function, AC_ERR_SUCCESS);
}

AC_API AC_ERROR acDeviceRequeueBuffer(acDevice hDevice, acBuffer hBuffer) {
  static const char* const function = "acDeviceRequeueBuffer";
  AC_BEGIN("acDeviceRequeueBuffer", nullptr, "");
  Camera* camera = deviceOf(hDevice);
  if (camera == nullptr) FAIL(AC_ERR_INVALID_HANDLE, "invalid device handle");
  Buffer* buffer = bufferOf(hBuffer);
  // A buffer lent by another camera is refused too. Requeuing twice fails the second time, because
  // the buffer is then no longer lent.
  if (buffer == nullptr || buffer->camera != camera)
    FAIL(AC_ERR_INVALID_HANDLE, "buffer not lent by this device");
  buffer->lent = false;
  return finish(call, function, AC_ERR_SUCCESS);
}

// Buffers and images.

AC_API AC_ERROR acBufferIsIncomplete(acBuffer hBuffer, bool8_t* pIsIncomplete) {
  // The reason for an incomplete buffer is what the SDK tells next.
  return bufferQuery("acBufferIsIncomplete", hBuffer, pIsIncomplete, [](Buffer& b) {
    // The call itself succeeds, and finish leaves the message alone on success, so this text is
    // what acGetLastErrorMessage returns afterwards.
    if (b.incomplete) lastError = "acBufferIsIncomplete: packets missing from the frame";
    return static_cast<bool8_t>(b.incomplete ? 1 : 0);
  });
}

AC_API AC_ERROR acBufferGetSizeFilled(acBuffer hBuffer, size_t* pSizeFilled) {
  return bufferQuery("acBufferGetSizeFilled", hBuffer, pSizeFilled, [](Buffer& b) { return b.filled; });
}

AC_API AC_ERROR acImageGetWidth(acBuffer hBuffer, size_t* pWidth) {
  return bufferQuery("acImageGetWidth", hBuffer, pWidth, [](Buffer& b) { return b.width; });
}

AC_API AC_ERROR acImageGetHeight(acBuffer hBuffer, size_t* pHeight) {
  return bufferQuery("acImageGetHeight", hBuffer, pHeight, [](Buffer& b) { return b.height; });
}

AC_API AC_ERROR acImageGetPixelFormat(acBuffer hBuffer, uint64_t* pPixelFormat) {
  return bufferQuery("acImageGetPixelFormat", hBuffer, pPixelFormat, [](Buffer& b) { return b.pixelFormat; });
}

AC_API AC_ERROR acImageGetData(acBuffer hBuffer, uint8_t** ppData) {
  // The pointer leads into the buffer's own storage. After a requeue a later frame may overwrite
  // or reallocate it, so the caller has to copy what it wants to keep.
  return bufferQuery("acImageGetData", hBuffer, ppData, [](Buffer& b) { return b.data.data(); });
}

// Does not go through finish, so reading the message neither changes it nor can be made to fail by
// an injected rule. The text is that of the calling thread.
AC_API AC_ERROR acGetLastErrorMessage(char* pMessageBuf, size_t* pBufLen) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  journal.add("acGetLastErrorMessage length=%llu", ull(pBufLen != nullptr ? *pBufLen : 0));
  if (pMessageBuf == nullptr || pBufLen == nullptr) return AC_ERR_INVALID_PARAMETER;
  copyText(lastError, pMessageBuf, pBufLen);
  return AC_ERR_SUCCESS;
}

// Test controls.

AC_API void arenaControlReset(void) {
  std::lock_guard<std::mutex> guard(lock);
  resetLocked();
}

AC_API void arenaControlClearCameras(void) {
  std::lock_guard<std::mutex> guard(lock);
  // Run first even though the cameras are removed at once: otherwise the next call would find the
  // defaults not yet made and bring them back.
  ensureDefaults();
  closeEverythingLocked();
  cameras.clear();
}

AC_API int32_t arenaControlAddCamera(const char* vendor, const char* model, int32_t sensorWidth,
                                     int32_t sensorHeight, int32_t colour, double maxFrameRate) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  return addCameraLocked(vendor, model, sensorWidth, sensorHeight, colour != 0, maxFrameRate);
}

AC_API void arenaControlSetFloat(int32_t index, const char* name, double value, double minimum,
                                 double maximum) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Camera* camera = cameraAt(index);
  if (camera == nullptr || name == nullptr) return;
  Node* n = controlNode(index, name);
  // A name found in neither map becomes a new read-write float feature of the device, so a test
  // can add features that makeNodes does not create.
  if (n == nullptr) n = &addNode(camera->device, name, Kind::Float, AC_ACCESS_MODE_RW);
  n->floatValue = value;
  n->floatMin = minimum;
  n->floatMax = maximum;
  // A new ExposureTime is stored as given for the moment. The next access that refreshes the
  // limits computes its maximum again and cuts the value if needed; the minimum given here is
  // kept.
  if (std::string(name) != "ExposureTime") refreshLimits(*camera);
}

AC_API void arenaControlSetInteger(int32_t index, const char* name, int64_t value, int64_t minimum,
                                   int64_t maximum, int64_t increment) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Camera* camera = cameraAt(index);
  if (camera == nullptr || name == nullptr) return;
  Node* n = controlNode(index, name);
  if (n == nullptr) n = &addNode(camera->device, name, Kind::Integer, AC_ACCESS_MODE_RW);
  n->intValue = value;
  n->intMin = minimum;
  n->intMax = maximum;
  n->intInc = increment;
}

AC_API void arenaControlSetEnumeration(int32_t index, const char* name, const char* value) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Node* n = controlNode(index, name);
  if (n == nullptr || value == nullptr) return;
  // Sets the text without regard to access mode or a running stream. A text that is not among the
  // entries is added to them, so the API accepts it from then on.
  n->text = value;
  if (std::find(n->entries.begin(), n->entries.end(), n->text) == n->entries.end())
    n->entries.push_back(value);
}

AC_API void arenaControlSetAccess(int32_t index, const char* name, int32_t accessMode) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Node* n = controlNode(index, name);
  if (n != nullptr) n->access = accessMode;
}

AC_API int32_t arenaControlGetFloat(int32_t index, const char* name, double* value) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Node* n = controlNode(index, name);
  if (n == nullptr || n->kind != Kind::Float || value == nullptr) return AC_ERR_INVALID_PARAMETER;
  // Refreshes as the API would, so the test sees the value after any cut by the limits. The access
  // mode is ignored, and neither the journal nor the failure rules are touched.
  refreshLimits(*n->camera);
  *value = n->floatValue;
  return AC_ERR_SUCCESS;
}

AC_API int32_t arenaControlGetInteger(int32_t index, const char* name, int64_t* value) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Node* n = controlNode(index, name);
  if (n == nullptr || n->kind != Kind::Integer || value == nullptr) return AC_ERR_INVALID_PARAMETER;
  refreshLimits(*n->camera);
  *value = n->intValue;
  return AC_ERR_SUCCESS;
}

AC_API int32_t arenaControlGetBoolean(int32_t index, const char* name, int32_t* value) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Node* n = controlNode(index, name);
  if (n == nullptr || n->kind != Kind::Boolean || value == nullptr) return AC_ERR_INVALID_PARAMETER;
  *value = n->boolValue ? 1 : 0;
  return AC_ERR_SUCCESS;
}

AC_API int32_t arenaControlGetEnumeration(int32_t index, const char* name, char* text, int32_t capacity) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Node* n = controlNode(index, name);
  if (n == nullptr || (n->kind != Kind::Enumeration && n->kind != Kind::String) || text == nullptr ||
      capacity <= 0) {
    return AC_ERR_INVALID_PARAMETER;
  }
  // Works on a copy of the capacity, so the caller does not learn whether the text was cut.
  size_t length = static_cast<size_t>(capacity);
  copyText(n->text, text, &length);
  return AC_ERR_SUCCESS;
}

AC_API void arenaControlFailCall(const char* function, const char* feature, int32_t status, int32_t skip,
                                 int32_t count) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  if (function == nullptr) return;
  // A second rule for the same function and feature replaces the first together with its counters.
  // A null feature is stored as an empty one and then covers every feature of that function.
  failures[std::string(function) + "|" + (feature != nullptr ? feature : "")] = {status, skip, count};
}

AC_API void arenaControlClearFailures(void) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  failures.clear();
}

AC_API void arenaControlSetFrameIntervalMs(double intervalMs) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  fixedIntervalMs = intervalMs > 0.0 ? intervalMs : 0.0;
  for (auto& camera : cameras) {
    // A stream already waiting for a distant frame is brought forward to the new period, while a
    // frame due sooner keeps its time. Without this, an interval of 5 ms would take effect only
    // after the old period had run out.
    if (camera->streaming)
      camera->nextFrameDue = std::min(camera->nextFrameDue, Clock::now() + durationMs(periodMs(*camera)));
  }
}

AC_API void arenaControlScriptFrame(int32_t width, int32_t height, uint64_t pixelFormat, const uint8_t* data,
                                    size_t dataBytes, int64_t filledSize, int32_t incomplete) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Script s;
  s.width = width;
  s.height = height;
  s.pixelFormat = pixelFormat;
  s.hasData = data != nullptr;
  s.filledSize = filledSize;
  s.incomplete = incomplete != 0;
  // The bytes are copied, so the caller may free its data after the call.
  if (data != nullptr) s.data.assign(data, data + dataBytes);
  script.push_back(std::move(s));
  // Frames completed before and not yet fetched go, so that the scripted ones come next.
  for (auto& camera : cameras) camera->waiting.clear();
}

AC_API void arenaControlClearScript(void) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  script.clear();
}

AC_API void arenaControlSetScene(int32_t index, uint32_t seed, double driftX, double driftY, double noise) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Camera* camera = cameraAt(index);
  if (camera == nullptr) return;
  // Changes the configuration that acSystemCreateDevice passes to sceneCreate, so set it before
  // the device is opened.
  camera->sceneConfig.seed = seed;
  camera->sceneConfig.driftXPerFrame = driftX;
  camera->sceneConfig.driftYPerFrame = driftY;
  camera->sceneConfig.noiseLevel = noise;
}

AC_API int32_t arenaControlSystemsOpen(void) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  return static_cast<int32_t>(systems.size());
}

AC_API int32_t arenaControlDevicesOpen(void) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  int32_t open = 0;
  for (auto& camera : cameras) open += camera->open ? 1 : 0;
  return open;
}

AC_API int32_t arenaControlStreaming(int32_t index) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Camera* camera = cameraAt(index);
  return camera != nullptr && camera->streaming ? 1 : 0;
}

AC_API int32_t arenaControlBuffersLent(int32_t index) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Camera* camera = cameraAt(index);
  if (camera == nullptr) return 0;
  int32_t lent = 0;
  // Goes through all the buffers and not just those of the current stream, so one still held from
  // an earlier stream with more buffers is counted too.
  for (Buffer& b : camera->buffers) lent += b.lent ? 1 : 0;
  return lent;
}

AC_API int64_t arenaControlFramesDelivered(int32_t index) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Camera* camera = cameraAt(index);
  return camera != nullptr ? camera->framesDelivered : 0;
}

AC_API int32_t arenaControlJournalCount(void) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  return static_cast<int32_t>(journal.entries.size());
}

AC_API int32_t arenaControlJournalEntry(int32_t index, char* text, int32_t capacity) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  return journal.copyText(index, text, capacity);
}

AC_API int64_t arenaControlJournalTimeUs(int32_t index) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  const CallJournal::Entry* entry = journal.at(index);
  // Gives -1 for an index without an entry, whereas the status query below gives 0 in that case.
  return entry != nullptr ? entry->timeUs : -1;
}

AC_API int32_t arenaControlJournalStatus(int32_t index) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  const CallJournal::Entry* entry = journal.at(index);
  return entry != nullptr ? entry->status : 0;
}

AC_API void arenaControlJournalClear(void) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  journal.clear();
}

}  // extern "C"
