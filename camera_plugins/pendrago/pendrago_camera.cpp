// Pendrago's state and shared camera operations: look-up, capture, properties, Format7 packet sizes.
#include "pendrago_camera.h"

#include <cstring>
#include <limits>

using namespace FlyCapture2;

// Keeps the plug-in's one state object and the operations that change it. The kind of interface is
// determined first, then newCurrentCamera makes the matching object, which is connected before
// anything is asked of it. Format7 settings go through validateFormat7, which fills the packet
// figures; packetSize derives a size from them, and applyImageSettings sends size and settings to
// the camera. Calls that go through recordFailed leave their result in lastError, while capturing
// tells packetSize whether a trial capture is possible.
PendragoState pendrago;

bool failed(const Error& error) {
  return error != PGRERROR_OK;
}

bool recordFailed(const Error& error) {
  // Success is stored as well, so lastError describes the latest recorded call and not the latest
  // failure.
  pendrago.lastError = error;
  return failed(error);
}

GigECamera* getGigECam() {
  return dynamic_cast<GigECamera*>(pendrago.currentCamera.get());
}

Camera* getCam() {
  return dynamic_cast<Camera*>(pendrago.currentCamera.get());
}

Mode mapMode(int32_t mode) {
  switch (mode) {
    case 1:
      return MODE_1;
    case 7:
      return MODE_7;
    case 8:
      return MODE_8;
    default:
      return MODE_0;
  }
}

bool isSickFlea3() {
  // The terminator takes part in the comparison, so a longer model name that begins alike does not
  // match.
  return pendrago.sickModeEnabled && strncmp(pendrago.cameraInfo.modelName, "Flea3 FL3-FW-03S1M",
                                             sizeof pendrago.cameraInfo.modelName) == 0;
}

PixelFormat eightBitFormat() {
  return pendrago.cameraInfo.isColorCamera ? PIXEL_FORMAT_RAW8 : PIXEL_FORMAT_MONO8;
}

PixelFormat sixteenBitFormat() {
  return pendrago.cameraInfo.isColorCamera ? PIXEL_FORMAT_RAW16 : PIXEL_FORMAT_MONO16;
}

bool grabTimeoutBounded() {
  const int timeout = pendrago.cameraConfig.grabTimeout;
  return timeout >= 0 && timeout <= kLongestGrabTimeoutMs;
}

bool boundGrabTimeout(CameraBase* camera, bool record) {
  if (grabTimeoutBounded()) return true;
  FC2Config config = pendrago.cameraConfig;
  config.grabTimeout = kLongestGrabTimeoutMs;
  const Error error = camera->SetConfiguration(&config);
  if (record ? recordFailed(error) : failed(error)) return false;
  pendrago.cameraConfig = config;
  return true;
}

jint startCapture() {
  CameraBase* camera = pendrago.currentCamera.get();
  // A refused start changes nothing: a capture that runs goes on (a second start is refused).
  if (camera == nullptr || recordFailed(camera->StartCapture(nullptr, nullptr))) return kFailure;
  pendrago.capturing = true;
  return kSuccess;
}

jint stopCapture() {
  CameraBase* camera = pendrago.currentCamera.get();
  if (camera == nullptr || recordFailed(camera->StopCapture())) return kFailure;
  pendrago.capturing = false;
  pendrago.trialCaptureRunning = false;
  return kSuccess;
}

PropertyInfo fetchPropertyInfoByType(PropertyType type) {
  PropertyInfo info;
  info.type = type;
  if (CameraBase* camera = pendrago.currentCamera.get()) recordFailed(camera->GetPropertyInfo(&info));
  return info;
}

Property fetchPropertyByType(PropertyType type) {
  Property property;
  property.type = type;
  // A present property implies a current camera, so the pointer needs no test of its own.
  // GetProperty's result is not recorded.
  if (fetchPropertyInfoByType(type).present) pendrago.currentCamera->GetProperty(&property);
  return property;
}

bool writeProperty(const Property& property) {
  CameraBase* camera = pendrago.currentCamera.get();
  return camera != nullptr && property.present && !failed(camera->SetProperty(&property, false));
}

bool propertyTypeOf(jint id, PropertyType* type) {
  static const PropertyType types[] = {GAIN,          SHUTTER,       GAMMA,     FRAME_RATE,
                                       AUTO_EXPOSURE, WHITE_BALANCE, HUE,       SATURATION,
                                       TEMPERATURE,   BRIGHTNESS,    SHARPNESS, WHITE_BALANCE};
  // Ids 0 to 11 index the table, and greater ones give WHITE_BALANCE. A negative id leaves *type
  // untouched.
  if (id < 0) return false;
  *type = id < static_cast<jint>(sizeof types / sizeof types[0]) ? types[id] : WHITE_BALANCE;
  return true;
}

bool validateFormat7(const Format7ImageSettings& settings) {
  Camera* camera = getCam();
  if (camera == nullptr) return false;
  bool valid = false;
  if (recordFailed(camera->ValidateFormat7Settings(&settings, &valid, &pendrago.format7PacketInfo)))
    return false;
  return valid;
}

namespace {

unsigned int maxPacketSize() {
  const unsigned int recommended = pendrago.format7PacketInfo.recommendedBytesPerPacket;
  // Fixed sizes replace the recommended one just for the sick Flea3 on an S400 bus, by mode and,
  // in modes 0 and 7, by pixel format.
  if (!isSickFlea3() || pendrago.cameraInfo.maximumBusSpeed != BUSSPEED_S400) return recommended;
  const PixelFormat format = pendrago.format7Settings.pixelFormat;
  switch (pendrago.format7Settings.mode) {
    case MODE_0:
    case MODE_7:
      if (format == PIXEL_FORMAT_MONO8 || format == PIXEL_FORMAT_RAW8) return 4032;
      if (format == PIXEL_FORMAT_MONO16 || format == PIXEL_FORMAT_RAW16) return 3948;
      return recommended;
    case MODE_1:
      return 2200;
    default:
      return recommended;
  }
}

// The Format7 configuration that the camera had before the trials of a packet-size search
// reached it, put back when the configuration searched for is refused in the end.
struct SearchTrials {
  bool written = false;
  bool known = false;
  Format7ImageSettings settings;
  unsigned int packet = 0;
};
SearchTrials searchTrials;

unsigned int packetSizeSearch() {
  // A camera that captures cannot start a trial capture, and a failed trial would end ours: keep
  // the packet size that carries the running capture.
  if (pendrago.capturing || pendrago.trialCaptureRunning) return currentPacketSize();
  const unsigned int unit = pendrago.format7PacketInfo.unitBytesPerPacket;
  unsigned int size = pendrago.format7PacketInfo.recommendedBytesPerPacket;
  Camera* camera = getCam();
  if (camera == nullptr) return size;
  if (size > unit)
    searchTrials.known = readFormat7Configuration(&searchTrials.settings, &searchTrials.packet);
  // The largest packet, from the recommended one down, with which a capture starts.
  while (size > unit) {
    if (failed(camera->SetFormat7Configuration(&pendrago.format7Settings, size))) {
      size -= unit;
      continue;
    }
    searchTrials.written = true;
    if (startCapture() != kSuccess) {
      size -= unit;
      continue;
    }
    if (stopCapture() != kSuccess) {
      pendrago.capturing = false;  // the host did not start it
      pendrago.trialCaptureRunning = true;
    }
    return size;
  }
  return size;
}

}  // namespace

bool readFormat7Configuration(Format7ImageSettings* settings, unsigned int* packetSize) {
  Camera* camera = getCam();
  float percentage = 0.0f;
  return camera != nullptr && !failed(camera->GetFormat7Configuration(settings, packetSize, &percentage));
}

unsigned int currentPacketSize() {
  Format7ImageSettings settings;
  unsigned int size = 0;
  readFormat7Configuration(&settings, &size);
  return size;
}

unsigned int packetSize() {
  const unsigned int unit = pendrago.format7PacketInfo.unitBytesPerPacket;
  // Zero figures mean that no validation has filled them; the unit is also a divisor below.
  if (pendrago.format7PacketInfo.recommendedBytesPerPacket == 0 || unit == 0) return 0;
  if (pendrago.packetSizeMode == 0) return packetSizeSearch();
  constexpr uint64_t kLargest = std::numeric_limits<unsigned int>::max();
  if (pendrago.packetSizeMode == 100) {
    if (!pendrago.longExposure) return maxPacketSize();
    // Computed in 64 bits, because doubling can exceed an unsigned int: a unit of 3000000000 would
    // need 6000000000, so the result stays 3000000000.
    const uint64_t twice = 2 * static_cast<uint64_t>(unit);
    return static_cast<unsigned int>(twice <= kLargest ? twice : kLargest / unit * unit);
  }
  // In single precision, as the camera's own tools compute it; truncated toward zero.
  const float share =
      static_cast<float>(pendrago.packetSizeMode) / 100.0f * static_cast<float>(maxPacketSize());
  if (!(share >= static_cast<float>(unit))) return unit;  // below one unit, negative modes included
  // A share beyond what a packet size can hold keeps the largest multiple that can.
  const uint64_t size = share >= 4294967296.0f ? kLargest : static_cast<uint64_t>(share);
  // Rounds down to whole units: mode 33 of 4000 bytes is about 1320, and with a unit of 16 that is
  // 82 units, or 1312.
  return static_cast<unsigned int>(size / unit * unit);
}

bool applyImageSettings() {
  if (pendrago.isGigE) {
    GigECamera* camera = getGigECam();
    return camera != nullptr && !failed(camera->SetGigEImageSettings(&pendrago.gigEImageSettings));
  }
  Camera* camera = getCam();
  if (camera == nullptr) return false;
  searchTrials = SearchTrials();
  const unsigned int size = packetSize();
  if (!failed(camera->SetFormat7Configuration(&pendrago.format7Settings, size))) return true;
  // Refused after trials of the search were taken: the camera gets back what it had.
  if (searchTrials.written && searchTrials.known)
    camera->SetFormat7Configuration(&searchTrials.settings, searchTrials.packet);
  return false;
}

CameraBase* newCurrentCamera() {
  pendrago.currentCamera.reset();  // the object it replaces goes first, and its capture with it
  pendrago.capturing = false;
  pendrago.trialCaptureRunning = false;
  // Nothing of the camera before holds for the next one: until it reports its own, it is unknown.
  pendrago.cameraInfo = CameraInfo();
  pendrago.format7Info = Format7Info();
  pendrago.format7Settings = Format7ImageSettings();
  pendrago.format7PacketInfo = Format7PacketInfo();
  pendrago.gigEImageSettingsInfo = GigEImageSettingsInfo();
  pendrago.gigEImageSettings = GigEImageSettings();
  pendrago.cameraConfig = FC2Config();
  pendrago.binningEnabled = false;
  if (pendrago.isGigE) {
    pendrago.currentCamera.reset(new GigECamera());
  } else {
    pendrago.currentCamera.reset(new Camera());
  }
  return pendrago.currentCamera.get();
}

namespace {

// A camera that was only looked up is let go also when it refused a step: a disconnect, not
// recorded, so that lastError keeps the refusal; an object that will not disconnect is replaced by
// a new one, whose release lets go of the camera.
jint lookUpRefused(CameraBase* camera, bool disconnect) {
  if (!disconnect || failed(camera->Disconnect())) {
    pendrago.currentCamera.reset();
    if (pendrago.isGigE) {
      pendrago.currentCamera.reset(new GigECamera());
    } else {
      pendrago.currentCamera.reset(new Camera());
    }
  }
  return kCameraRefused;
}

}  // namespace

jint getCameraInfo(unsigned int index) {
  BusManager busManager;
  PGRGuid guid;
  if (recordFailed(busManager.GetCameraFromIndex(index, &guid))) return kCameraRefused;
  InterfaceType type = INTERFACE_UNKNOWN;
  if (recordFailed(busManager.GetInterfaceTypeFromGuid(&guid, &type))) return kCameraRefused;
  pendrago.isGigE = type == INTERFACE_GIGE;
  CameraBase* camera = newCurrentCamera();
  if (recordFailed(camera->Connect(&guid))) return kCameraRefused;
  if (recordFailed(camera->GetCameraInfo(&pendrago.cameraInfo))) return lookUpRefused(camera, true);
  if (recordFailed(camera->Disconnect())) return lookUpRefused(camera, false);
  return kSuccess;
}

bool buildCameraNameList(char* text, size_t capacity) {
  // Names and separators are copied without terminators; the zeros behind them end the text.
  std::memset(text, 0, capacity);
  unsigned int count = 0;
  {
    BusManager busManager;
    if (failed(busManager.GetNumOfCameras(&count))) return false;
  }
  size_t used = 0;
  for (unsigned int index = 0; index < count; ++index) {
    if (getCameraInfo(index) != kSuccess) continue;  // left out without a word
    char name[sizeof pendrago.cameraInfo.modelName];
    copySdkText(name, sizeof name, pendrago.cameraInfo.modelName, sizeof pendrago.cameraInfo.modelName);
    const size_t length = std::strlen(name);
    // With 500 bytes and 480 used, a name of 17 fits (499), one of 18 does not (500). Later,
    // shorter names are still tried.
    if (used + length + 2 >= capacity) continue;  // the terminator must still fit
    std::memcpy(text + used, name, length);
    std::memcpy(text + used + length, "!!", 2);
    used += length + 2;
  }
  return true;
}

// The default sourceBytes sets no real limit, so it suits terminated texts; fixed-size fields pass
// their own size.
jstring sdkString(JNIEnv* env, const char* text, size_t sourceBytes) {
  char checked[1024];
  copySdkText(checked, sizeof checked, text, sourceBytes);
  return newJavaString(env, checked);
}
