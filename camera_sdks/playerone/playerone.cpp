// The Player One stand-in: simulated cameras behind the POA functions, and their test controls.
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

#include "PlayerOneCamera.h"
#include "call_journal.h"
#include "playerone_control.h"
#include "scene_renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

// One setting of a simulated camera. The value lives in the integer member for both int and bool
// configs and in the double member for float configs, so read it by `attributes.valueType`.
// `isAuto` is the plain mode; a raw word set through the controls is kept apart in
// `Camera::autoWords`.
struct Config {
  POAConfigAttributes attributes;
  POAConfigValue value;
  bool isAuto;
};

// Lets a `unique_ptr` own a scene, so that replacing a camera's scene or erasing the camera also
// destroys it.
struct SceneDeleter {
  void operator()(SceneState* scene) const { sceneDestroy(scene); }
};

// One simulated camera: its description, settings, region, running exposure and guide figures.
// Image calls need both `open` and `initialised`. The library holds each camera by `unique_ptr`,
// so a `Camera*` survives growth of the list but not clearing it.
struct Camera {
  POACameraProperties properties;
  bool readable = true;
  double fullFrameMs = 10.0;  // read-out of the full sensor in 8-bit samples
  SceneConfig sceneConfig;
  std::vector<Config> configs;
  std::map<POAConfig, POABool> writableWords;  // raw writable words set through the controls
  std::map<POAConfig, POABool> autoWords;      // raw auto words set through the controls

  bool open = false;
  bool initialised = false;
  // The region is in binned pixels, as is the start position, and stays 0 x 0 until
  // `POAInitCamera` sets the full sensor.
  int32_t width = 0;
  int32_t height = 0;
  int32_t startX = 0;
  int32_t startY = 0;
  int32_t bin = 1;
  int32_t format = POA_FORMAT_RAW8;

  bool exposing = false;
  bool singleShot = false;
  Clock::time_point nextFrameDue;  // when the frame being exposed completes
  bool frameWaiting = false;       // a completed frame that nobody has fetched yet
  // Counts since the last `POAStartExposure`: frames overwritten before anybody fetched them and
  // frames lost through `framesToDrop`.
  int32_t dropped = 0;

  // Null until the first `POAOpenCamera`. Closing the camera leaves the scene in place, so its
  // position can still be read afterwards; the next opening replaces it.
  std::unique_ptr<SceneState, SceneDeleter> scene;
  // The four guide arrays share one index, the config number minus `POA_GUIDE_NORTH`: 0 north, 1
  // south, 2 east, 3 west.
  Clock::time_point guideOn[4];
  bool guideActive[4] = {false, false, false, false};
  int32_t guidePulses[4] = {0, 0, 0, 0};
  double guideTotalMs[4] = {0, 0, 0, 0};
  int64_t framesDelivered = 0;
  int64_t imageWaits = 0;  // POAGetImageData calls that slept
};

// An injected failure for one function name. `skip` is used up first, then `count`.
struct Failure {
  POAStatus status;
  int32_t skip;
  int32_t count;  // -1: for ever
};

// The SDK's state. One lock guards it all; POAGetImageData lets go of it while it waits.
std::mutex lock;
// The position in this list is the enumeration index, and an id is that position plus
// `kFirstCameraId`. Cameras are only appended or all cleared, which keeps the two in step.
std::vector<std::unique_ptr<Camera>> cameras;
std::map<std::string, Failure> failures;
CallJournal journal;
// 0 means that the interval is worked out from the camera's settings.
double fixedIntervalMs = 0.0;
// One counter for all cameras: whichever camera completes a frame next uses it up.
int32_t framesToDrop = 0;
// A flag of its own rather than a test for an empty list, so that a list emptied by
// `poaControlClearCameras` stays empty.
bool defaultsMade = false;

// Ids start well away from the indexes, so a caller that passes an index as an id gets
// `POA_ERROR_INVALID_ID` instead of a camera.
constexpr int32_t kFirstCameraId = 100;

// Appends one config, readable and at its initial value. The limits come as doubles and are cut to
// whole numbers for int and bool configs.
void addConfig(Camera& camera, POAConfig id, int32_t type, bool writable, bool autoOk, double minimum,
               double maximum, double initial, const char* name) {
  // The empty braces matter: `isAuto` is not set below and has to start as false.
  Config c{};
  c.attributes.configId = id;
  c.attributes.valueType = type;
  c.attributes.isWritable = writable ? POA_TRUE : POA_FALSE;
  c.attributes.isReadable = POA_TRUE;
  c.attributes.isAutoSupported = autoOk ? POA_TRUE : POA_FALSE;
  if (type == POA_VALUE_FLOAT) {
    c.attributes.minValue.floatValue = minimum;
    c.attributes.maxValue.floatValue = maximum;
    c.attributes.defaultValue.floatValue = initial;
  } else {
    c.attributes.minValue.intValue = static_cast<int32_t>(minimum);
    c.attributes.maxValue.intValue = static_cast<int32_t>(maximum);
    c.attributes.defaultValue.intValue = static_cast<int32_t>(initial);
  }
  std::snprintf(c.attributes.name, sizeof c.attributes.name, "%s", name);
  std::snprintf(c.attributes.description, sizeof c.attributes.description, "%s of the camera", name);
  c.value = c.attributes.defaultValue;
  camera.configs.push_back(c);
}

// The configs in the order the camera lists them: not the order of their numbers, so a caller
// must look them up by number.
void makeConfigs(Camera& camera) {
  // Flags are tested by their low byte only, as `POABool` demands: 0x101 counts as true and 0x100
  // as false. The controls can put such words into the properties.
  const bool colour = camera.properties.isColorCamera & 0xFF;
  const bool guide = camera.properties.hasSt4Port & 0xFF;
  const bool cooled = camera.properties.hasCooler & 0xFF;
  // The list is rebuilt from nothing, so every value returns to its default and any `Config*`
  // taken earlier is no longer valid.
  camera.configs.clear();
  addConfig(camera, POA_GAIN, POA_VALUE_INT, true, true, 0, 600, 100, "Gain");
  addConfig(camera, POA_EXPOSURE, POA_VALUE_INT, true, true, 10, 2000000000, 10000, "Exposure");
  addConfig(camera, POA_TEMPERATURE, POA_VALUE_FLOAT, false, false, -50, 80, 20, "Temperature");
  addConfig(camera, POA_OFFSET, POA_VALUE_INT, true, false, 0, 255, 10, "Offset");
  addConfig(camera, POA_USB_BANDWIDTH, POA_VALUE_INT, true, false, 35, 100, 100, "USBBandwidth");
  if (colour) {
    addConfig(camera, POA_WB_RED, POA_VALUE_INT, true, false, -1200, 1200, 0, "WB_Red");
    addConfig(camera, POA_WB_GREEN, POA_VALUE_INT, true, false, -1200, 1200, 0, "WB_Green");
    addConfig(camera, POA_WB_BLUE, POA_VALUE_INT, true, false, -1200, 1200, 0, "WB_Blue");
  }
  addConfig(camera, POA_AUTO_MAX_GAIN, POA_VALUE_INT, true, false, 0, 600, 300, "AutoExpMaxGain");
  addConfig(camera, POA_AUTO_MAX_EXPOSURE, POA_VALUE_INT, true, false, 1, 60000, 500, "AutoExpMaxExpMS");
  addConfig(camera, POA_AUTO_TARGET, POA_VALUE_INT, true, false, 50, 200, 100, "AutoExpTargetBrightness");
  if (guide) {
    addConfig(camera, POA_GUIDE_NORTH, POA_VALUE_BOOL, true, false, 0, 1, 0, "GuideNorth");
    addConfig(camera, POA_GUIDE_SOUTH, POA_VALUE_BOOL, true, false, 0, 1, 0, "GuideSouth");
    addConfig(camera, POA_GUIDE_EAST, POA_VALUE_BOOL, true, false, 0, 1, 0, "GuideEast");
    addConfig(camera, POA_GUIDE_WEST, POA_VALUE_BOOL, true, false, 0, 1, 0, "GuideWest");
  }
  // Whole electrons per ADU at the lowest gain, in the integer member.
  addConfig(camera, POA_ELECTRONS_PER_ADU, POA_VALUE_INT, false, false, 0, 100, colour ? 2 : 3, "EGain");
  if (cooled) {
    addConfig(camera, POA_COOLER_POWER, POA_VALUE_INT, false, false, 0, 100, 0, "CoolerPower");
    addConfig(camera, POA_TARGET_TEMPERATURE, POA_VALUE_INT, true, false, -50, 50, 0, "TargetTemp");
    addConfig(camera, POA_COOLER, POA_VALUE_BOOL, true, false, 0, 1, 0, "CoolerOn");
    addConfig(camera, POA_HEATER, POA_VALUE_INT, true, false, 0, 100, 0, "LensHeater");
  }
  addConfig(camera, POA_FLIP, POA_VALUE_INT, true, false, 0, 3, 0, "Flip");
  addConfig(camera, POA_FRAME_LIMIT, POA_VALUE_INT, true, false, 0, 2000, 0, "FrameRateLimit");
  // The words set through the controls go on last, because the rebuild above has just replaced the
  // attributes they changed. The writable word is stored whole, so a caller sees its upper bytes
  // too; the auto word only counts where the config supports automatic mode.
  for (Config& c : camera.configs) {
    const auto word = camera.writableWords.find(c.attributes.configId);
    if (word != camera.writableWords.end()) c.attributes.isWritable = word->second;
    const auto automatic = camera.autoWords.find(c.attributes.configId);
    if (automatic != camera.autoWords.end())
      c.isAuto = (automatic->second & 0xFF) && (c.attributes.isAutoSupported & 0xFF);
  }
}

// Null when the camera has no such config, for example white balance on a mono camera. The pointer
// leads into `configs` and lasts until `makeConfigs` runs again.
Config* findConfig(Camera& camera, POAConfig id) {
  for (Config& c : camera.configs) {
    if (c.attributes.configId == id) return &c;
  }
  return nullptr;
}

// Adds a closed camera and returns its index; the caller holds the lock. A null `model` gives an
// empty name. `bins` may be null for factors 1 to 4, otherwise it must point to eight values,
// since all eight are copied.
int32_t addCameraLocked(const char* model, int32_t maxWidth, int32_t maxHeight, int32_t bitDepth,
                        int32_t bayerPattern, int32_t isUsb3, double pixelSizeUm, const int32_t* bins) {
  auto camera = std::make_unique<Camera>();
  const int32_t index = static_cast<int32_t>(cameras.size());
  POACameraProperties& p = camera->properties;
  std::memset(&p, 0, sizeof p);
  std::snprintf(p.cameraModelName, sizeof p.cameraModelName, "%s", model != nullptr ? model : "");
  p.cameraId = kFirstCameraId + index;
  p.maxWidth = maxWidth;
  p.maxHeight = maxHeight;
  p.bitDepth = bitDepth;
  // Colour is derived from the filter pattern, and the cooler below follows colour: a mono camera
  // added here has none.
  p.isColorCamera = bayerPattern == POA_BAYER_MONO ? POA_FALSE : POA_TRUE;
  p.isUsb3Speed = isUsb3 ? POA_TRUE : POA_FALSE;
  p.hasSt4Port = POA_TRUE;
  p.hasCooler = p.isColorCamera;
  p.bayerPattern = bayerPattern;
  p.pixelSizeUm = pixelSizeUm;
  static const int32_t defaultBins[8] = {1, 2, 3, 4, 0, 0, 0, 0};
  std::memcpy(p.bins, bins != nullptr ? bins : defaultBins, sizeof p.bins);
  std::snprintf(p.serialNumber, sizeof p.serialNumber, "SIM%05d", 1000 + index);
  std::snprintf(p.sensorModelName, sizeof p.sensorModelName, "SIM%dx%d", maxWidth, maxHeight);
  // Full-sensor read-out: about 120 MB/s over USB3, a third of it over USB2.
  camera->fullFrameMs = static_cast<double>(maxWidth) * maxHeight / (isUsb3 ? 250000.0 : 80000.0);
  // The seed grows with the index, so each camera gets its own, and the same one again after a
  // reset.
  camera->sceneConfig = sceneDefaultConfig(1000u + static_cast<uint32_t>(index), maxWidth, maxHeight);
  camera->sceneConfig.driftXPerFrame = 0.15;
  camera->sceneConfig.driftYPerFrame = -0.08;
  camera->sceneConfig.guideRatePxPerMs = 0.005;
  camera->sceneConfig.noiseLevel = 1.0;
  // Has to come after the properties are filled in: the colour, guide port and cooler flags decide
  // which configs exist.
  makeConfigs(*camera);
  cameras.push_back(std::move(camera));
  return index;
}

// Declared ahead because `resetLocked` closes the cameras before it drops them.
void closeCameraLocked(Camera& camera);

// Needs the lock held. Ids start again at 100, so an old id may name a new camera. That one is
// closed, and a thread still waiting in `POAGetImageData` then gets `POA_ERROR_NOT_OPENED`.
void resetLocked() {
  for (auto& camera : cameras) closeCameraLocked(*camera);
  cameras.clear();
  addCameraLocked("Halley-M", 1936, 1096, 12, POA_BAYER_MONO, 1, 2.9, nullptr);
  addCameraLocked("Encke-C", 3096, 2080, 12, POA_BAYER_RG, 1, 2.4, nullptr);
  failures.clear();
  journal.restart();
  fixedIntervalMs = 0.0;
  framesToDrop = 0;
  defaultsMade = true;
}

// The default cameras exist from the first call on, whichever function comes first.
void ensureDefaults() {
  if (!defaultsMade) resetLocked();
}

// Records the outcome of a call in its journal entry and hands the status back, so that every exit
// can log and return in one statement. The caller holds the lock.
int32_t finish(uint64_t sequence, int32_t status) {
  journal.setStatus(sequence, status);
  return status;
}

// True, with the status to return, when an injected failure hits this call.
bool injected(const char* function, POAStatus* status) {
  auto found = failures.find(function);
  if (found == failures.end()) return false;
  Failure& f = found->second;
  // With skip 2 and count 1, the first two calls pass here, the third fails and later ones pass
  // again. The used-up entry stays in the map with count 0. A count of -1 is never lowered and so
  // fails for ever.
  if (f.skip > 0) {
    --f.skip;
    return false;
  }
  if (f.count == 0) return false;
  if (f.count > 0) --f.count;
  *status = f.status;
  return true;
}

// Null for an id that names no camera. The difference is taken in 64 bits, so an id near the
// lowest 32-bit value cannot overflow. Id 101 gives index 1.
Camera* byId(int32_t id) {
  const int64_t index = static_cast<int64_t>(id) - kFirstCameraId;
  if (index < 0 || index >= static_cast<int64_t>(cameras.size())) return nullptr;
  return cameras[static_cast<size_t>(index)].get();
}

// The camera of an id, ready for image calls; otherwise the status that says why not.
POAStatus ready(int32_t id, Camera** camera) {
  *camera = byId(id);
  // The id is checked before the state, and on `POA_ERROR_INVALID_ID` the caller's pointer is
  // null. A camera that is open but not initialised counts as not opened.
  if (*camera == nullptr) return POA_ERROR_INVALID_ID;
  if (!(*camera)->open || !(*camera)->initialised) return POA_ERROR_NOT_OPENED;
  return POA_OK;
}

// Reads the integer member, so it suits int and bool configs, not `POA_TEMPERATURE`. `otherwise`
// stands in when the camera lacks the config, as with the cooler of a mono camera.
int32_t configInt(Camera& camera, POAConfig id, int32_t otherwise) {
  Config* c = findConfig(camera, id);
  return c != nullptr ? c->value.intValue : otherwise;
}

// The time between frames: the exposure, or the read-out of the region when that takes longer,
// or the frame-rate limit; a fixed interval from the controls overrides them.
double frameIntervalMs(Camera& camera) {
  if (fixedIntervalMs > 0.0) return fixedIntervalMs;
  // The exposure config is in microseconds: 10000 gives 10 ms.
  const double exposureMs = configInt(camera, POA_EXPOSURE, 10000) / 1000.0;
  // Read-out time depends on the sensor rows covered, not on the width. 274 rows at bin 1 of a
  // 1096-row sensor are a quarter, so 8.5 ms becomes about 2.1 ms; 137 rows at bin 2 cover the
  // same rows and take as long. RAW16 doubles it.
  const double rows =
      static_cast<double>(camera.height) * camera.bin / std::max(1, camera.properties.maxHeight);
  const double readoutMs = camera.fullFrameMs * rows * (camera.format == POA_FORMAT_RAW16 ? 2.0 : 1.0);
  // The floor of 0.1 ms keeps the interval above zero, which the loop in `catchUp` relies on to
  // move forward.
  double interval = std::max({exposureMs, readoutMs, 0.1});
  const int32_t limit = configInt(camera, POA_FRAME_LIMIT, 0);
  // The limit can only lengthen the interval: 30 frames per second means at least 33.3 ms, while a
  // 50 ms exposure stays at 50 ms.
  if (limit > 0) interval = std::max(interval, 1000.0 / limit);
  return interval;
}

// Brightness the renderer draws with: a 10 ms exposure at gain 100 is nominal; automatic
// exposure holds it there.
double brightness(Camera& camera) {
  Config* exposure = findConfig(camera, POA_EXPOSURE);
  Config* gain = findConfig(camera, POA_GAIN);
  if ((exposure != nullptr && exposure->isAuto) || (gain != nullptr && gain->isAuto)) return 1.0;
  // Linear in exposure and tenfold for every 200 gain steps: 20 ms at gain 100 gives 2.0, 10 ms at
  // gain 300 gives 10.0, and 10 ms at gain 0 about 0.32.
  const double us = exposure != nullptr ? exposure->value.intValue : 10000;
  const double g = gain != nullptr ? gain->value.intValue : 100;
  return us / 10000.0 * std::pow(10.0, (g - 100.0) / 200.0);
}

// Ends a pulse and books it: one more pulse, its real length in milliseconds, and the matching
// shift of the scene. The scene therefore moves in one step when the output goes off, not while it
// is on. Does nothing for an output that is off.
void endGuidePulse(Camera& camera, int32_t direction, Clock::time_point now) {
  if (!camera.guideActive[direction]) return;
  camera.guideActive[direction] = false;
  const double ms = std::chrono::duration<double, std::milli>(now - camera.guideOn[direction]).count();
  camera.guidePulses[direction] += 1;
  camera.guideTotalMs[direction] += ms;
  if (camera.scene) sceneGuidePulse(camera.scene.get(), direction, ms);
}

void closeCameraLocked(Camera& camera) {
  const Clock::time_point now = Clock::now();
  // Outputs left on are ended here, so their time still counts and still moves the scene.
  for (int32_t d = 0; d < 4; ++d) endGuidePulse(camera, d, now);
  for (Config& c : camera.configs) {
    // The config values go to 0 as well, to agree with the outputs that were just switched off.
    if (c.attributes.configId >= POA_GUIDE_NORTH && c.attributes.configId <= POA_GUIDE_WEST)
      c.value.intValue = 0;
  }
  camera.exposing = false;
  camera.open = false;
  camera.initialised = false;
}

// Frames that completed up to now: each moves the scene on; all but the newest are dropped.
void catchUp(Camera& camera, Clock::time_point now) {
  // The interval follows the settings in force now. The due time of the frame already being
  // exposed was fixed earlier, so a change of settings shows from the frame after it.
  const double interval = frameIntervalMs(camera);
  // With a frame due at 10 ms, an interval of 10 ms and a call at 35 ms, the frames of 10, 20 and
  // 30 ms complete: one waits, two count as dropped, and the next is due at 40 ms. A single shot
  // stops at its first frame that waits.
  while (camera.exposing && camera.nextFrameDue <= now && !(camera.singleShot && camera.frameWaiting)) {
    // A lost frame leaves `frameWaiting` alone. A frame completed earlier can still be fetched,
    // and a single shot that loses its frame goes on to expose another.
    if (framesToDrop > 0) {
      --framesToDrop;
      ++camera.dropped;
    } else {
      if (camera.frameWaiting) ++camera.dropped;
      camera.frameWaiting = true;
    }
    // The scene moves on for lost and overwritten frames too, so its drift follows the frames
    // exposed, not the frames fetched.
    if (camera.scene) sceneNextFrame(camera.scene.get());
    // Counts from the previous due time rather than from now, so that late calls do not slow the
    // frame rate down.
    camera.nextFrameDue +=
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(interval));
  }
}

POAStatus renderInto(Camera& camera, uint8_t* buffer, int32_t bufferSize) {
  SceneRegion region{camera.startX, camera.startY, camera.width, camera.height, camera.bin};
  SceneFormat format{};
  // The sum below needs the scene's Bayer layouts to follow one another in the order of the
  // `POA_BAYER_*` values. A mono camera, or a pattern outside RG to GB, is drawn as mono.
  const int32_t pattern = camera.properties.bayerPattern;
  format.layout =
      (camera.properties.isColorCamera & 0xFF) && pattern >= POA_BAYER_RG && pattern <= POA_BAYER_GB
          ? SCENE_BAYER_RG + pattern
          : SCENE_MONO;
  if (camera.format == POA_FORMAT_RAW16) {
    // 16-bit frames carry the sensor's bits at the top of each word.
    format.bytesPerSample = 2;
    const int32_t depth = camera.properties.bitDepth;
    // The depth is rounded up to one of 8, 10, 12 or 16 bits: 12 stays 12, 14 becomes 16.
    format.significantBits = depth <= 8 ? 8 : depth <= 10 ? 10 : depth <= 12 ? 12 : 16;
    format.msbAligned = 1;
  } else {
    format.bytesPerSample = 1;
    format.significantBits = 8;
  }
  format.brightness = brightness(camera);
  if (!camera.scene) return POA_ERROR_OPERATION_FAILED;
  const int32_t result =
      sceneRender(camera.scene.get(), &region, &format, buffer, static_cast<size_t>(bufferSize));
  return result == SCENE_OK ? POA_OK : POA_ERROR_OPERATION_FAILED;
}

// Bytes of one frame at the current region and format, the least a caller's buffer must hold: 1936
// x 1096 takes 2121856 in RAW8 and 4243712 in RAW16.
int32_t frameBytes(const Camera& camera) {
  return camera.width * camera.height * (camera.format == POA_FORMAT_RAW16 ? 2 : 1);
}

// Keeps the region inside the sensor at the current binning: the start moves back when needed.
void fitRegion(Camera& camera) {
  // Limits are in binned pixels and round down: 1936 at bin 3 gives 645. The size is cut first,
  // because the room left for the start depends on it: with width 400 the start can be at most
  // 245, so 300 moves back to 245.
  const int32_t maxW = camera.properties.maxWidth / camera.bin;
  const int32_t maxH = camera.properties.maxHeight / camera.bin;
  camera.width = std::max(1, std::min(camera.width, maxW));
  camera.height = std::max(1, std::min(camera.height, maxH));
  camera.startX = std::max(0, std::min(camera.startX, maxW - camera.width));
  camera.startY = std::max(0, std::min(camera.startY, maxH - camera.height));
}

// Two figures of a ready camera's region (size or start) into the caller's outputs.
POAStatus finishRegionRead(uint64_t call, int32_t cameraId, int32_t Camera::*first, int32_t* firstOut,
                           int32_t Camera::*second, int32_t* secondOut) {
  // Both outputs are checked before either is written, so a failing call leaves them as they were.
  // This also ends the journal entry, so callers return its result directly.
  Camera* camera = nullptr;
  const POAStatus status = ready(cameraId, &camera);
  if (status != POA_OK) return finish(call, status);
  if (firstOut == nullptr || secondOut == nullptr) return finish(call, POA_ERROR_NULL_POINTER);
  *firstOut = camera->*first;
  *secondOut = camera->*second;
  return finish(call, POA_OK);
}

// Opening steps of a POA function. It declares `guard` and `call` in the function's own scope, so
// it has to come first and only once, and the lock is held to the end. Name and format must be
// string literals, since they are joined into one. The entry is made before the failure check, so
// failed calls are in the journal too, and an injected failure returns before arguments are looked
// at.
#define POA_BEGIN(name, ...)                               \
  std::lock_guard<std::mutex> guard(lock);                 \
  ensureDefaults();                                        \
  const uint64_t call = journal.add(name " " __VA_ARGS__); \
  POAStatus injectedStatus = POA_OK;                       \
  if (injected(name, &injectedStatus)) return finish(call, injectedStatus)

}  // namespace

extern "C" {

POA_API int32_t POAGetCameraCount(void) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  // The steps of `POA_BEGIN` by hand, as there are no arguments to format. The journal gets the
  // count as its status, and an injected status is returned in the count's place.
  const uint64_t call = journal.add("POAGetCameraCount");
  POAStatus status = POA_OK;
  if (injected("POAGetCameraCount", &status)) return finish(call, status);
  return finish(call, static_cast<int32_t>(cameras.size()));
}

POA_API POAStatus POAGetCameraProperties(int32_t index, POACameraProperties* properties) {
  POA_BEGIN("POAGetCameraProperties", "index=%d", index);
  if (properties == nullptr) return finish(call, POA_ERROR_NULL_POINTER);
  if (index < 0 || index >= static_cast<int32_t>(cameras.size()))
    return finish(call, POA_ERROR_INVALID_INDEX);
  // This is the one call that takes the enumeration index; the id it reports is what the others
  // need.
  Camera& camera = *cameras[static_cast<size_t>(index)];
  if (!camera.readable) return finish(call, POA_ERROR_OPERATION_FAILED);
  *properties = camera.properties;
  return finish(call, POA_OK);
}

POA_API POAStatus POAOpenCamera(int32_t cameraId) {
  POA_BEGIN("POAOpenCamera", "id=%d", cameraId);
  Camera* camera = byId(cameraId);
  if (camera == nullptr) return finish(call, POA_ERROR_INVALID_ID);
  // Opening an open camera succeeds and changes nothing: exposure, scene and counters go on.
  if (!camera->open) {
    camera->open = true;
    camera->initialised = false;
    // The scene is made from `sceneConfig` here, so settings from `poaControlSetScene` show from
    // the next opening on. The counters restart here and not on closing, so they can be read after
    // the camera was closed.
    camera->scene.reset(sceneCreate(&camera->sceneConfig));
    for (int32_t d = 0; d < 4; ++d) {
      camera->guidePulses[d] = 0;
      camera->guideTotalMs[d] = 0.0;
    }
    camera->framesDelivered = 0;
    camera->imageWaits = 0;
  }
  return finish(call, camera->scene ? POA_OK : POA_ERROR_OPERATION_FAILED);
}

POA_API POAStatus POAInitCamera(int32_t cameraId) {
  POA_BEGIN("POAInitCamera", "id=%d", cameraId);
  Camera* camera = byId(cameraId);
  if (camera == nullptr) return finish(call, POA_ERROR_INVALID_ID);
  if (!camera->open) return finish(call, POA_ERROR_NOT_OPENED);
  // Until this is set, `ready` refuses the image and config calls. Initialising again stops a
  // running exposure and returns region, format and configs to their start values.
  camera->initialised = true;
  camera->exposing = false;
  camera->bin = 1;
  camera->format = POA_FORMAT_RAW8;
  camera->startX = 0;
  camera->startY = 0;
  camera->width = camera->properties.maxWidth;
  camera->height = camera->properties.maxHeight;
  makeConfigs(*camera);
  return finish(call, POA_OK);
}

POA_API POAStatus POACloseCamera(int32_t cameraId) {
  POA_BEGIN("POACloseCamera", "id=%d", cameraId);
  Camera* camera = byId(cameraId);
  if (camera == nullptr) return finish(call, POA_ERROR_INVALID_ID);
  // Closing a camera that is not open succeeds as well. A thread waiting for its image finds out
  // when it wakes and returns `POA_ERROR_NOT_OPENED`.
  closeCameraLocked(*camera);
  return finish(call, POA_OK);
}

POA_API POAStatus POAGetCameraState(int32_t cameraId, int32_t* state) {
  POA_BEGIN("POAGetCameraState", "id=%d", cameraId);
  // Works on closed cameras too, hence `byId` instead of `ready`. A single shot is reported as
  // exposing until its frame is fetched or the exposure is stopped, even when the frame is
  // complete.
  Camera* camera = byId(cameraId);
  if (camera == nullptr) return finish(call, POA_ERROR_INVALID_ID);
  if (state == nullptr) return finish(call, POA_ERROR_NULL_POINTER);
  *state = camera->exposing ? POA_STATE_EXPOSING : camera->open ? POA_STATE_OPENED : POA_STATE_CLOSED;
  return finish(call, POA_OK);
}

POA_API POAStatus POASetImageSize(int32_t cameraId, int32_t width, int32_t height) {
  POA_BEGIN("POASetImageSize", "id=%d width=%d height=%d", cameraId, width, height);
  Camera* camera = nullptr;
  const POAStatus status = ready(cameraId, &camera);
  if (status != POA_OK) return finish(call, status);
  // Sizes are in binned pixels and the products are taken in 64 bits, so that huge values cannot
  // wrap. At bin 2 on a 1936-pixel sensor, 968 is accepted and 969 is refused.
  if (width < 1 || height < 1 || static_cast<int64_t>(width) * camera->bin > camera->properties.maxWidth ||
      static_cast<int64_t>(height) * camera->bin > camera->properties.maxHeight) {
    return finish(call, POA_ERROR_OUT_OF_LIMIT);
  }
  camera->width = width;
  camera->height = height;
  // The new size may not fit at the old start; this moves the start back.
  fitRegion(*camera);
  return finish(call, POA_OK);
}

POA_API POAStatus POASetImageStartPos(int32_t cameraId, int32_t x, int32_t y) {
  POA_BEGIN("POASetImageStartPos", "id=%d x=%d y=%d", cameraId, x, y);
  Camera* camera = nullptr;
  const POAStatus status = ready(cameraId, &camera);
  if (status != POA_OK) return finish(call, status);
  // Checked against the size in force, which is why the size goes first: while the region spans
  // the full width, 0 is the only x accepted. A start that does not fit is refused, not moved.
  if (x < 0 || y < 0 || static_cast<int64_t>(x) + camera->width > camera->properties.maxWidth / camera->bin ||
      static_cast<int64_t>(y) + camera->height > camera->properties.maxHeight / camera->bin) {
    return finish(call, POA_ERROR_OUT_OF_LIMIT);
  }
  camera->startX = x;
  camera->startY = y;
  return finish(call, POA_OK);
}

POA_API POAStatus POAGetImageSize(int32_t cameraId, int32_t* width, int32_t* height) {
  POA_BEGIN("POAGetImageSize", "id=%d", cameraId);
  return finishRegionRead(call, cameraId, &Camera::width, width, &Camera::height, height);
}

POA_API POAStatus POAGetImageStartPos(int32_t cameraId, int32_t* x, int32_t* y) {
  POA_BEGIN("POAGetImageStartPos", "id=%d", cameraId);
  return finishRegionRead(call, cameraId, &Camera::startX, x, &Camera::startY, y);
}

POA_API POAStatus POASetImageBin(int32_t cameraId, int32_t factor) {
  POA_BEGIN("POASetImageBin", "id=%d factor=%d", cameraId, factor);
  Camera* camera = nullptr;
  const POAStatus status = ready(cameraId, &camera);
  if (status != POA_OK) return finish(call, status);
  bool supported = false;
  for (int32_t b : camera->properties.bins) {
    // The list ends at the first factor that is not positive; anything behind it is ignored.
    if (b <= 0) break;
    supported = supported || b == factor;
  }
  if (!supported) return finish(call, POA_ERROR_INVALID_ARGUMENT);
  // The region keeps covering the same part of the sensor, in the new pixels.
  camera->width = camera->width * camera->bin / factor;
  // Width, height and start are all scaled with the old factor, so `bin` changes only after them.
  // Multiplying first keeps the loss to one rounding: 1096 rows become 365 at bin 3, and going
  // back to bin 1 gives 1095, not 1096.
  camera->height = camera->height * camera->bin / factor;
  camera->startX = camera->startX * camera->bin / factor;
  camera->startY = camera->startY * camera->bin / factor;
  camera->bin = factor;
  fitRegion(*camera);
  return finish(call, POA_OK);
}

POA_API POAStatus POASetImageFormat(int32_t cameraId, int32_t format) {
  POA_BEGIN("POASetImageFormat", "id=%d format=%d", cameraId, format);
  Camera* camera = nullptr;
  const POAStatus status = ready(cameraId, &camera);
  if (status != POA_OK) return finish(call, status);
  if (format != POA_FORMAT_RAW8 && format != POA_FORMAT_RAW16)
    return finish(call, POA_ERROR_INVALID_ARGUMENT);
  // RAW16 doubles the frame size. A waiting `POAGetImageData` checks its buffer again for this
  // reason.
  camera->format = format;
  return finish(call, POA_OK);
}

POA_API POAStatus POAStartExposure(int32_t cameraId, int32_t singleShot) {
  POA_BEGIN("POAStartExposure", "id=%d single=%d", cameraId, singleShot);
  Camera* camera = nullptr;
  const POAStatus status = ready(cameraId, &camera);
  if (status != POA_OK) return finish(call, status);
  // Starting while an exposure runs begins afresh: the waiting frame and the dropped count are
  // forgotten.
  camera->exposing = true;
  camera->singleShot = singleShot != 0;
  camera->frameWaiting = false;
  camera->dropped = 0;
  // The first frame is complete one whole interval after the start.
  camera->nextFrameDue =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double, std::milli>(frameIntervalMs(*camera)));
  return finish(call, POA_OK);
}

POA_API POAStatus POAStopExposure(int32_t cameraId) {
  POA_BEGIN("POAStopExposure", "id=%d", cameraId);
  Camera* camera = nullptr;
  const POAStatus status = ready(cameraId, &camera);
  if (status != POA_OK) return finish(call, status);
  camera->exposing = false;
  // A completed frame that nobody fetched is thrown away, while the dropped count stays readable.
  // A thread waiting for an image gets `POA_ERROR_NOT_EXPOSING` once it wakes.
  camera->frameWaiting = false;
  return finish(call, POA_OK);
}

POA_API POAStatus POAGetImageData(int32_t cameraId, uint8_t* buffer, int32_t bufferSize, int32_t timeoutMs) {
  // A `unique_lock`, because the wait below has to let go of it; `POA_BEGIN` holds its guard
  // throughout, so its steps are written out here.
  std::unique_lock<std::mutex> guard(lock);
  ensureDefaults();
  const uint64_t call =
      journal.add("POAGetImageData id=%d size=%d timeout=%d", cameraId, bufferSize, timeoutMs);
  POAStatus status = POA_OK;
  if (injected("POAGetImageData", &status)) return finish(call, status);
  Camera* camera = nullptr;
  status = ready(cameraId, &camera);
  if (status != POA_OK) return finish(call, status);
  if (buffer == nullptr) return finish(call, POA_ERROR_NULL_POINTER);
  if (bufferSize < frameBytes(*camera)) return finish(call, POA_ERROR_BUFFER_SIZE);
  if (!camera->exposing && !camera->frameWaiting) return finish(call, POA_ERROR_NOT_EXPOSING);

  // A real wait: sleep, without the lock, until the next frame completes or the time-out ends.
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(std::max<int32_t>(timeoutMs, 0));
  bool slept = false;
  for (;;) {
    const Clock::time_point now = Clock::now();
    catchUp(*camera, now);
    if (camera->frameWaiting) break;
    if (!camera->exposing) return finish(call, POA_ERROR_NOT_EXPOSING);
    // Counts each call once, however many rounds it sleeps.
    if (!slept) {
      slept = true;
      ++camera->imageWaits;
    }
    // The next frame comes too late, so this sleeps for the rest of the time-out and gives up
    // without looking again. With a frame due in 100 ms and a time-out of 50 ms, the call returns
    // after 50 ms.
    if (camera->nextFrameDue > deadline) {
      guard.unlock();
      std::this_thread::sleep_until(deadline);
      // The lock is needed again, because `finish` writes to the journal.
      guard.lock();
      return finish(call, POA_ERROR_TIMEOUT);
    }
    // Copied while the lock is held, since another thread may change the camera during the sleep.
    // The old `camera` pointer may be dead after it, so the id is looked up anew.
    const Clock::time_point due = camera->nextFrameDue;
    guard.unlock();
    std::this_thread::sleep_until(due);
    guard.lock();
    // The camera may have been stopped, closed or changed meanwhile: look again.
    status = ready(cameraId, &camera);
    if (status != POA_OK) return finish(call, status);
    // The size or format may have changed during the sleep, and a larger frame would run past the
    // caller's buffer.
    if (bufferSize < frameBytes(*camera)) return finish(call, POA_ERROR_BUFFER_SIZE);
  }
  // The frame is used up before it is drawn, so it is gone even if drawing fails. It is drawn now,
  // with the settings and scene position of this moment.
  camera->frameWaiting = false;
  if (camera->singleShot) camera->exposing = false;
  status = renderInto(*camera, buffer, bufferSize);
  if (status == POA_OK) ++camera->framesDelivered;
  return finish(call, status);
}

POA_API POAStatus POAGetDroppedImagesCount(int32_t cameraId, int32_t* count) {
  POA_BEGIN("POAGetDroppedImagesCount", "id=%d", cameraId);
  Camera* camera = nullptr;
  const POAStatus status = ready(cameraId, &camera);
  if (status != POA_OK) return finish(call, status);
  if (count == nullptr) return finish(call, POA_ERROR_NULL_POINTER);
  // Brings the count up to date: frames complete only when somebody calls `catchUp`, not in the
  // background.
  catchUp(*camera, Clock::now());
  *count = camera->dropped;
  return finish(call, POA_OK);
}

POA_API POAStatus POAGetConfigsCount(int32_t cameraId, int32_t* count) {
  POA_BEGIN("POAGetConfigsCount", "id=%d", cameraId);
  Camera* camera = nullptr;
  const POAStatus status = ready(cameraId, &camera);
  if (status != POA_OK) return finish(call, status);
  if (count == nullptr) return finish(call, POA_ERROR_NULL_POINTER);
  *count = static_cast<int32_t>(camera->configs.size());
  return finish(call, POA_OK);
}

POA_API POAStatus POAGetConfigAttributes(int32_t cameraId, int32_t position,
                                         POAConfigAttributes* attributes) {
  POA_BEGIN("POAGetConfigAttributes", "id=%d position=%d", cameraId, position);
  Camera* camera = nullptr;
  const POAStatus status = ready(cameraId, &camera);
  if (status != POA_OK) return finish(call, status);
  if (attributes == nullptr) return finish(call, POA_ERROR_NULL_POINTER);
  // A position in the list, not a config number: position 0 is the gain, whose number is 1.
  if (position < 0 || position >= static_cast<int32_t>(camera->configs.size())) {
    return finish(call, POA_ERROR_INVALID_INDEX);
  }
  *attributes = camera->configs[static_cast<size_t>(position)].attributes;
  return finish(call, POA_OK);
}

POA_API POAStatus POAGetConfig(int32_t cameraId, POAConfig config, POAConfigValue* value, POABool* isAuto) {
  POA_BEGIN("POAGetConfig", "id=%d config=%d", cameraId, config);
  Camera* camera = nullptr;
  const POAStatus status = ready(cameraId, &camera);
  if (status != POA_OK) return finish(call, status);
  if (value == nullptr || isAuto == nullptr) return finish(call, POA_ERROR_NULL_POINTER);
  Config* c = findConfig(*camera, config);
  if (c == nullptr) return finish(call, POA_ERROR_INVALID_CONFIG);
  // The temperature is worked out at each read. With the cooler on and a target of -10 it reads
  // -10.0 at once; otherwise it reads 21.5.
  if (config == POA_TEMPERATURE) {
    // Cooled cameras settle at their target while the cooler runs; the others sit near ambient.
    const bool cooling = configInt(*camera, POA_COOLER, 0) != 0;
    c->value.floatValue = cooling ? configInt(*camera, POA_TARGET_TEMPERATURE, 0) : 21.5;
  }
  *value = c->value;
  // A raw word from the controls stands for the mode it describes.
  const auto word = camera->autoWords.find(config);
  // With a raw word of 0x101 and automatic mode on, the caller gets 0x101. Once `POASetConfig`
  // switches the mode off, the word no longer agrees with it and plain `POA_FALSE` is returned.
  if (word != camera->autoWords.end() && ((word->second & 0xFF) != 0) == c->isAuto) {
    *isAuto = word->second;
  } else {
    *isAuto = c->isAuto ? POA_TRUE : POA_FALSE;
  }
  return finish(call, POA_OK);
}

POA_API POAStatus POASetConfig(int32_t cameraId, POAConfig config, POAConfigValue value, POABool isAuto) {
  // The journal shows the integer member of the value, whatever the config's type.
  POA_BEGIN("POASetConfig", "id=%d config=%d value=%d auto=%d", cameraId, config, value.intValue, isAuto);
  Camera* camera = nullptr;
  const POAStatus status = ready(cameraId, &camera);
  if (status != POA_OK) return finish(call, status);
  Config* c = findConfig(*camera, config);
  if (c == nullptr) return finish(call, POA_ERROR_INVALID_CONFIG);
  if (!(c->attributes.isWritable & 0xFF)) return finish(call, POA_ERROR_READ_ONLY);
  // Asking for automatic mode on a config without it is not an error: the call is taken as a
  // manual setting, and the value has to be in range.
  const bool autoOn = (isAuto & 0xFF) && (c->attributes.isAutoSupported & 0xFF);
  if (c->attributes.valueType == POA_VALUE_FLOAT) {
    // Written as a negated "in range" so that a NaN, for which every comparison is false, is
    // refused as well.
    if (!(value.floatValue >= c->attributes.minValue.floatValue &&
          value.floatValue <= c->attributes.maxValue.floatValue)) {
      return finish(call, POA_ERROR_OUT_OF_LIMIT);
    }
  } else if (!autoOn && (value.intValue < c->attributes.minValue.intValue ||
                         value.intValue > c->attributes.maxValue.intValue)) {
    return finish(call, POA_ERROR_OUT_OF_LIMIT);
  }
  if (config >= POA_GUIDE_NORTH && config <= POA_GUIDE_WEST) {
    // The guide output moves the mount for as long as it is on.
    const int32_t direction = config - POA_GUIDE_NORTH;
    const Clock::time_point now = Clock::now();
    // Switching on an output that is already on does not restart its clock: on at 0 ms, on again
    // at 30 ms and off at 100 ms is one pulse of 100 ms.
    if (value.intValue != 0 && !camera->guideActive[direction]) {
      camera->guideActive[direction] = true;
      camera->guideOn[direction] = now;
    } else if (value.intValue == 0) {
      endGuidePulse(*camera, direction, now);
    }
  }
  if (!autoOn || c->attributes.valueType == POA_VALUE_FLOAT) c->value = value;
  c->isAuto = autoOn;
  return finish(call, POA_OK);
}

// Test controls.

POA_API void poaControlReset(void) {
  std::lock_guard<std::mutex> guard(lock);
  // No `ensureDefaults` first, since the reset makes the default cameras itself.
  resetLocked();
}

POA_API void poaControlClearCameras(void) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  for (auto& camera : cameras) closeCameraLocked(*camera);
  // The next camera added gets index 0 and id 100 again.
  cameras.clear();
}

POA_API int32_t poaControlAddCamera(const char* model, int32_t maxWidth, int32_t maxHeight, int32_t bitDepth,
                                    int32_t bayerPattern, int32_t isUsb3, double pixelSizeUm,
                                    const int32_t* bins) {
  std::lock_guard<std::mutex> guard(lock);
  // If this is the first call of all, the two default cameras come first and the new one gets
  // index 2. For a list of one's own, call `poaControlClearCameras` before.
  ensureDefaults();
  return addCameraLocked(model, maxWidth, maxHeight, bitDepth, bayerPattern, isUsb3, pixelSizeUm, bins);
}

POA_API int32_t poaControlCameraId(int32_t index) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  if (index < 0 || index >= static_cast<int32_t>(cameras.size())) return -1;
  return cameras[static_cast<size_t>(index)]->properties.cameraId;
}

POA_API void poaControlSetCameraReadable(int32_t index, int32_t readable) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  if (index >= 0 && index < static_cast<int32_t>(cameras.size())) {
    // Affects `POAGetCameraProperties` alone, which then fails with `POA_ERROR_OPERATION_FAILED`;
    // the camera can still be opened by its id.
    cameras[static_cast<size_t>(index)]->readable = readable != 0;
  }
}

POA_API void poaControlSetCameraFlags(int32_t index, int32_t isColorWord, int32_t isUsb3Word) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  if (index >= 0 && index < static_cast<int32_t>(cameras.size())) {
    // The words are stored whole, upper bytes included. The config list is not rebuilt here, so
    // white balance appears or goes away at the next `POAInitCamera`.
    cameras[static_cast<size_t>(index)]->properties.isColorCamera = isColorWord;
    cameras[static_cast<size_t>(index)]->properties.isUsb3Speed = isUsb3Word;
  }
}

POA_API void poaControlSetConfigWritableWord(int32_t index, POAConfig config, int32_t word) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  if (index < 0 || index >= static_cast<int32_t>(cameras.size())) return;
  Camera& camera = *cameras[static_cast<size_t>(index)];
  // Kept in the map as well as applied below, because `POAInitCamera` rebuilds the configs and
  // would lose it. It may be set for a config the camera does not have at the moment.
  camera.writableWords[config] = word;
  Config* c = findConfig(camera, config);
  if (c != nullptr) c->attributes.isWritable = word;
}

POA_API void poaControlSetConfigAutoWord(int32_t index, POAConfig config, int32_t word) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  if (index < 0 || index >= static_cast<int32_t>(cameras.size())) return;
  Camera& camera = *cameras[static_cast<size_t>(index)];
  camera.autoWords[config] = word;
  Config* c = findConfig(camera, config);
  // Switches the mode itself along with the word; without automatic support the mode stays off,
  // whatever the word says.
  if (c != nullptr) c->isAuto = (word & 0xFF) && (c->attributes.isAutoSupported & 0xFF);
}

POA_API void poaControlSetScene(int32_t index, uint32_t seed, double driftX, double driftY,
                                double guideRatePxPerMs, double noise) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  if (index < 0 || index >= static_cast<int32_t>(cameras.size())) return;
  // Changes only the recipe. A scene that exists already keeps its old settings until the camera
  // is closed and opened again.
  SceneConfig& c = cameras[static_cast<size_t>(index)]->sceneConfig;
  c.seed = seed;
  c.driftXPerFrame = driftX;
  c.driftYPerFrame = driftY;
  c.guideRatePxPerMs = guideRatePxPerMs;
  c.noiseLevel = noise;
}

POA_API void poaControlFailCall(const char* function, int32_t status, int32_t skip, int32_t count) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  // A second injection for the same name replaces the first, with its counters. A negative `skip`
  // counts as 0, any negative `count` as for ever, and a null name is ignored.
  if (function != nullptr) failures[function] = Failure{status, std::max(0, skip), count < 0 ? -1 : count};
}

POA_API void poaControlClearFailures(void) {
  std::lock_guard<std::mutex> guard(lock);
  failures.clear();
}

POA_API void poaControlSetFrameIntervalMs(double intervalMs) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  // Zero or less returns to the interval worked out from the settings. The frame being exposed
  // keeps its due time.
  fixedIntervalMs = intervalMs > 0.0 ? intervalMs : 0.0;
}

POA_API void poaControlDropFrames(int32_t count) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  // Replaces what is left of an earlier request instead of adding to it.
  framesToDrop = std::max(0, count);
}

POA_API int32_t poaControlJournalCount(void) {
  std::lock_guard<std::mutex> guard(lock);
  // The journal controls add no entries of their own, so reading the journal does not change it.
  return static_cast<int32_t>(journal.entries.size());
}

POA_API int32_t poaControlJournalEntry(int32_t index, char* text, int32_t capacity) {
  std::lock_guard<std::mutex> guard(lock);
  return journal.copyText(index, text, capacity);
}

POA_API int64_t poaControlJournalTimeUs(int32_t index) {
  std::lock_guard<std::mutex> guard(lock);
  const CallJournal::Entry* entry = journal.at(index);
  return entry != nullptr ? entry->timeUs : -1;
}

POA_API int32_t poaControlJournalStatus(int32_t index) {
  std::lock_guard<std::mutex> guard(lock);
  const CallJournal::Entry* entry = journal.at(index);
  return entry != nullptr ? entry->status : -1;
}

POA_API void poaControlJournalClear(void) {
  std::lock_guard<std::mutex> guard(lock);
  journal.clear();
}

POA_API int32_t poaControlTruePosition(int32_t cameraId, double* x, double* y) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Camera* camera = byId(cameraId);
  // Takes the camera id, not the index. It works after closing, as the scene is still there, but
  // not before the first opening; every refusal gives the same status.
  if (camera == nullptr || !camera->scene || x == nullptr || y == nullptr) return POA_ERROR_INVALID_ID;
  sceneTruePosition(camera->scene.get(), x, y);
  return POA_OK;
}

POA_API int32_t poaControlGuideOffset(int32_t cameraId, double* x, double* y) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Camera* camera = byId(cameraId);
  if (camera == nullptr || !camera->scene || x == nullptr || y == nullptr) return POA_ERROR_INVALID_ID;
  sceneGuideOffset(camera->scene.get(), x, y);
  return POA_OK;
}

POA_API int32_t poaControlGuidePulseCount(int32_t cameraId, int32_t direction) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Camera* camera = byId(cameraId);
  // Directions run 0 north, 1 south, 2 east, 3 west. A pulse counts once it has ended, so an
  // output that is still on is not included.
  if (camera == nullptr || direction < 0 || direction > 3) return 0;
  return camera->guidePulses[direction];
}

POA_API double poaControlGuideTotalMs(int32_t cameraId, int32_t direction) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Camera* camera = byId(cameraId);
  if (camera == nullptr || direction < 0 || direction > 3) return 0.0;
  return camera->guideTotalMs[direction];
}

POA_API int32_t poaControlImageRegion(int32_t cameraId, int32_t* x, int32_t* y, int32_t* width,
                                      int32_t* height) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Camera* camera = byId(cameraId);
  // Needs no open camera: before the first `POAInitCamera` the region reads as 0 x 0 at 0, 0.
  if (camera == nullptr || x == nullptr || y == nullptr || width == nullptr || height == nullptr)
    return POA_ERROR_INVALID_ID;
  *x = camera->startX;
  *y = camera->startY;
  *width = camera->width;
  *height = camera->height;
  return POA_OK;
}

POA_API int64_t poaControlFramesDelivered(int32_t cameraId) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Camera* camera = byId(cameraId);
  // Frames drawn successfully since the camera was last opened; 0 for an unknown id.
  return camera != nullptr ? camera->framesDelivered : 0;
}

POA_API int64_t poaControlImageWaits(int32_t cameraId) {
  std::lock_guard<std::mutex> guard(lock);
  ensureDefaults();
  Camera* camera = byId(cameraId);
  // Counts calls that had no frame ready on arrival, those that timed out included, since the
  // camera was last opened.
  return camera != nullptr ? camera->imageWaits : 0;
}

}  // extern "C"
