// The FlyCapture2 stand-in's test controls: the simulated cameras set up, scripted and observed.
#include "flycapture2_control.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "flycapture2_internal.h"

using namespace fc2sim;

namespace {

// The device at an index, lock held; null when there is none.
Device* at(int32_t index) {
  // The range check is done on the signed index, so a negative value is turned away before the
  // cast to size_t could make it huge. The returned pointer is borrowed from the device list, so
  // callers use it only while they still hold the lock.
  Library& lib = library();
  if (index < 0 || index >= static_cast<int32_t>(lib.devices.size())) return nullptr;
  return lib.devices[static_cast<size_t>(index)].get();
}

// Scope guard for nearly every control below. The guard member is initialised before the
// constructor body runs, so ensureDefaults works under the lock, which is then held until the
// control returns. The mutex is not recursive, so code holding a Locked must not call another
// control.
struct Locked {
  Locked() : guard(library().lock) { ensureDefaults(); }
  std::lock_guard<std::mutex> guard;
};

// A null text leaves the target as it was, so a caller can change one string and keep the others.
// Longer text is cut to capacity - 1 characters plus the terminator, and the "%s" format keeps
// percent signs in the text literal.
void copyText(char* target, size_t capacity, const char* text) {
  if (text != nullptr) std::snprintf(target, capacity, "%s", text);
}

}  // namespace

extern "C" {

FLYCAPTURE2_API void fc2ControlReset(void) {
  // Takes the lock directly instead of through Locked, so ensureDefaults is not run just before
  // the state is reset.
  std::lock_guard<std::mutex> guard(library().lock);
  resetLocked();
}

FLYCAPTURE2_API void fc2ControlClearCameras(void) {
  Locked locked;
  Library& lib = library();
  // The second value of each entry is the index of the camera the object is connected to. It is
  // set to -1 before the devices go, otherwise an old index would match whichever camera is added
  // at that position next. The objects themselves stay registered and still count as live.
  for (auto& object : lib.objects) object.second = -1;
  lib.devices.clear();
}

FLYCAPTURE2_API int32_t fc2ControlAddCamera(const char* model, int32_t interfaceType, int32_t maxWidth,
                                            int32_t maxHeight, int32_t isColour, int32_t busSpeed,
                                            uint32_t serialNumber) {
  Locked locked;
  return addDeviceLocked(model, static_cast<InterfaceType>(interfaceType), maxWidth, maxHeight, isColour != 0,
                         static_cast<BusSpeed>(busSpeed), serialNumber);
}

FLYCAPTURE2_API void fc2ControlSetCameraTexts(int32_t index, const char* vendor, const char* sensorInfo,
                                              const char* firmware) {
  Locked locked;
  Device* device = at(index);
  if (device == nullptr) return;
  copyText(device->info.vendorName, sizeof device->info.vendorName, vendor);
  copyText(device->info.sensorInfo, sizeof device->info.sensorInfo, sensorInfo);
  copyText(device->info.firmwareVersion, sizeof device->info.firmwareVersion, firmware);
}

FLYCAPTURE2_API void fc2ControlSetModes(int32_t index, uint32_t modeMask) {
  Locked locked;
  if (Device* device = at(index)) device->modeMask = modeMask;
}

FLYCAPTURE2_API void fc2ControlSetPixelFormats(int32_t index, uint32_t formats) {
  Locked locked;
  if (Device* device = at(index)) device->pixelFormats = formats;
}

FLYCAPTURE2_API void fc2ControlSetPacketInfo(int32_t index, uint32_t recommended, uint32_t maximum,
                                             uint32_t unit, uint32_t startLimit) {
  Locked locked;
  Device* device = at(index);
  if (device == nullptr) return;
  device->packetRecommended = recommended;
  device->packetMax = maximum;
  device->packetUnit = unit;
  device->startLimit = startLimit;
}

FLYCAPTURE2_API void fc2ControlSetProperty(int32_t index, int32_t type, int32_t present,
                                           int32_t autoSupported, int32_t onOffSupported,
                                           int32_t absSupported, uint32_t minimum, uint32_t maximum,
                                           float absMin, float absMax, uint32_t valueA, uint32_t valueB) {
  Locked locked;
  Device* device = at(index);
  // The type is used directly as an array index below, so it must lie in 0 to kPropertyTypes - 1.
  if (device == nullptr || type < 0 || type >= kPropertyTypes) return;
  PropertySlot& slot = device->properties[type];
  const auto propertyType = static_cast<FlyCapture2::PropertyType>(type);
  // Both halves of the slot are rebuilt first, so nothing set by an earlier call survives. For an
  // absent property the call ends there and the remaining arguments are ignored.
  slot.info = FlyCapture2::PropertyInfo(propertyType);
  slot.value = FlyCapture2::Property(propertyType);
  if (present == 0) return;
  slot.info.present = true;
  slot.info.autoSupported = autoSupported != 0;
  slot.info.manualSupported = true;
  slot.info.onOffSupported = onOffSupported != 0;
  slot.info.absValSupported = absSupported != 0;
  slot.info.readOutSupported = true;
  slot.info.min = minimum;
  slot.info.max = maximum;
  slot.info.absMin = absMin;
  slot.info.absMax = absMax;
  slot.value.present = true;
  slot.value.onOff = true;
  slot.value.valueA = valueA;
  slot.value.valueB = valueB;
  slot.value.absValue = absMin;
  // Maps valueA linearly from the integer range onto the absolute range: with minimum 0, maximum
  // 1000, absMin 0 and absMax 20, a valueA of 250 gives 5. The test prevents a division by zero
  // and an unsigned subtraction that would wrap; when it fails, absValue stays at absMin. A valueA
  // above maximum is not clamped and lands beyond absMax.
  if (maximum > minimum && valueA >= minimum) {
    slot.value.absValue = absMin + static_cast<float>(static_cast<double>(valueA - minimum) *
                                                      (absMax - absMin) / (maximum - minimum));
  }
}

FLYCAPTURE2_API int32_t fc2ControlGetProperty(int32_t index, int32_t type, uint32_t* valueA, uint32_t* valueB,
                                              float* absValue, int32_t* onOff, int32_t* autoMode) {
  Locked locked;
  Device* device = at(index);
  if (device == nullptr || type < 0 || type >= kPropertyTypes) return 0;
  const PropertySlot& slot = device->properties[type];
  // A property that is not present is reported like a missing camera: 0 is returned and the
  // outputs are left untouched. Otherwise each output is optional and a null pointer skips it.
  if (!slot.info.present) return 0;
  if (valueA != nullptr) *valueA = slot.value.valueA;
  if (valueB != nullptr) *valueB = slot.value.valueB;
  if (absValue != nullptr) *absValue = slot.value.absValue;
  if (onOff != nullptr) *onOff = slot.value.onOff ? 1 : 0;
  if (autoMode != nullptr) *autoMode = slot.value.autoManualMode ? 1 : 0;
  return 1;
}

FLYCAPTURE2_API void fc2ControlSetTriggerInfo(int32_t index, int32_t present, int32_t onOffSupported,
                                              int32_t softwareSupported) {
  Locked locked;
  Device* device = at(index);
  if (device == nullptr) return;
  device->triggerInfo.present = present != 0;
  device->triggerInfo.onOffSupported = onOffSupported != 0;
  device->triggerInfo.softwareTriggerSupported = softwareSupported != 0;
}

FLYCAPTURE2_API int32_t fc2ControlGetTriggerMode(int32_t index, int32_t* onOff, uint32_t* source,
                                                 uint32_t* mode) {
  Locked locked;
  Device* device = at(index);
  if (device == nullptr) return 0;
  if (onOff != nullptr) *onOff = device->trigger.onOff ? 1 : 0;
  if (source != nullptr) *source = device->trigger.source;
  if (mode != nullptr) *mode = device->trigger.mode;
  return 1;
}

FLYCAPTURE2_API void fc2ControlSetRegister(int32_t index, uint32_t address, uint32_t value) {
  Locked locked;
  // Creates the register on first use and overwrites it afterwards.
  if (Device* device = at(index)) device->registers[address] = value;
}

FLYCAPTURE2_API uint32_t fc2ControlGetRegister(int32_t index, uint32_t address) {
  Locked locked;
  Device* device = at(index);
  if (device == nullptr) return 0;
  // Uses find rather than the subscript operator so that reading does not create an entry. A
  // register never written reads as 0, which is also the answer for a missing camera.
  const auto found = device->registers.find(address);
  return found != device->registers.end() ? found->second : 0;
}

FLYCAPTURE2_API void fc2ControlSetScene(int32_t index, uint32_t seed, double driftX, double driftY,
                                        double noise) {
  Locked locked;
  Device* device = at(index);
  if (device == nullptr) return;
  device->sceneConfig.seed = seed;
  device->sceneConfig.driftXPerFrame = driftX;
  device->sceneConfig.driftYPerFrame = driftY;
  device->sceneConfig.noiseLevel = noise;
  // The scene is built from the stored configuration, so it has to be recreated once all the
  // fields above are set. The new scene is created before the old one is released.
  device->scene.reset(sceneCreate(&device->sceneConfig));
}

FLYCAPTURE2_API void fc2ControlFailCall(const char* function, int32_t type, int32_t skip, int32_t count) {
  Locked locked;
  if (function == nullptr) return;
  // Failures are keyed by function name, so a second call for the same function replaces the
  // first. A negative skip becomes 0 and any negative count is stored as -1: skip -2 with count -5
  // is kept as 0 and -1.
  library().failures[function] =
      Failure{static_cast<FlyCapture2::ErrorType>(type), std::max(0, skip), count < 0 ? -1 : count};
}

FLYCAPTURE2_API void fc2ControlClearFailures(void) {
  Locked locked;
  library().failures.clear();
}

FLYCAPTURE2_API void fc2ControlSetGrabTimeoutMs(int32_t timeoutMs) {
  Locked locked;
  library().grabTimeoutMs = timeoutMs < 0 ? -1 : timeoutMs;
}

FLYCAPTURE2_API void fc2ControlSetFrameIntervalMs(double intervalMs) {
  Locked locked;
  // Zero, negative and NaN intervals all fail the comparison and are stored as 0.0.
  library().fixedIntervalMs = intervalMs > 0.0 ? intervalMs : 0.0;
}

FLYCAPTURE2_API void fc2ControlDropFrames(int32_t count) {
  Locked locked;
  // Replaces the number still pending rather than adding to it; negative counts become 0.
  library().framesToDrop = std::max(0, count);
}

FLYCAPTURE2_API void fc2ControlScriptFrames(int32_t kind, int32_t count, int32_t sizeDelta) {
  Locked locked;
  // One script is held at a time, so a new call discards what was left of the previous one. The
  // count is clamped to 0 or more, while sizeDelta keeps its sign.
  library().script = Scripted{kind, std::max(0, count), sizeDelta};
}

FLYCAPTURE2_API int32_t fc2ControlJournalCount(void) {
  Locked locked;
  // The lock is released on return, so the count may be out of date by the time an entry is read.
  return static_cast<int32_t>(library().journal.entries.size());
}

FLYCAPTURE2_API int32_t fc2ControlJournalEntry(int32_t index, char* text, int32_t capacity) {
  Locked locked;
  return library().journal.copyText(index, text, capacity);
}

FLYCAPTURE2_API int64_t fc2ControlJournalTimeUs(int32_t index) {
  Locked locked;
  const CallJournal::Entry* entry = library().journal.at(index);
  return entry != nullptr ? entry->timeUs : -1;
}

FLYCAPTURE2_API int32_t fc2ControlJournalStatus(int32_t index) {
  Locked locked;
  const CallJournal::Entry* entry = library().journal.at(index);
  // An index without an entry gives -1, which cannot be told apart from an entry whose own status
  // is -1.
  return entry != nullptr ? entry->status : -1;
}

FLYCAPTURE2_API void fc2ControlJournalClear(void) {
  Locked locked;
  Library& lib = library();
  lib.journal.clear();
}

FLYCAPTURE2_API int64_t fc2ControlFramesDelivered(int32_t index) {
  Locked locked;
  Device* device = at(index);
  return device != nullptr ? device->framesDelivered : 0;
}

FLYCAPTURE2_API double fc2ControlLastExposureMs(int32_t index) {
  Locked locked;
  Device* device = at(index);
  return device != nullptr ? device->deliveredExposureMs : 0.0;
}

FLYCAPTURE2_API int32_t fc2ControlTruePosition(int32_t index, double* x, double* y) {
  Locked locked;
  Device* device = at(index);
  // Unlike the getters above, both outputs are required, and success is 0 with -1 for failure
  // rather than 1 and 0.
  if (device == nullptr || !device->scene || x == nullptr || y == nullptr) return -1;
  sceneTruePosition(device->scene.get(), x, y);
  return 0;
}

FLYCAPTURE2_API int32_t fc2ControlIsCapturing(int32_t index) {
  Locked locked;
  Device* device = at(index);
  // A camera counts as capturing while it has an owner; a missing camera reports 0.
  return device != nullptr && device->owner != nullptr ? 1 : 0;
}

FLYCAPTURE2_API int32_t fc2ControlConnections(int32_t index) {
  Locked locked;
  int32_t count = 0;
  for (const auto& object : library().objects) count += object.second == index ? 1 : 0;
  // Disconnected objects carry -1, so without this test an index of -1 would return their number
  // as if they were connections.
  return index >= 0 ? count : 0;
}

FLYCAPTURE2_API int32_t fc2ControlLiveObjects(void) {
  Locked locked;
  // Counts every registered object, including those connected to no camera.
  return static_cast<int32_t>(library().objects.size());
}

}  // extern "C"
