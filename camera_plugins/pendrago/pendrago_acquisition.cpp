// Pendrago's native methods for acquisition, frames, trigger, properties, registers, errors and texts.
#include "qx_brennovar_tessaly_Pendrago.h"  // first: a wrong name or signature fails the build

#include <cstdint>
#include <cstdio>

#include "frame_array.h"
#include "pendrago_camera.h"
#include "plugin_log.h"
#include "win_api.h"

using namespace FlyCapture2;

namespace {

// True when the camera took the trigger.
bool fireSoftwareTrigger(JNIEnv* env, jobject obj) {
  CameraBase* camera = pendrago.currentCamera.get();
  if (camera == nullptr || recordFailed(camera->WriteRegister(0x62C, 0x80000000u, false))) {
    logMessage(env, obj, "Firing software trigger failed !");
    return false;
  }
  return true;
}

// The image has the region and pixel format that the host was told of, and data of that size
// exactly: bytes beyond it would fill an array the host made larger.
bool hasSettingsInUse(const Image& image) {
  unsigned int width = pendrago.format7Settings.width;
  unsigned int height = pendrago.format7Settings.height;
  PixelFormat format = pendrago.format7Settings.pixelFormat;
  if (pendrago.isGigE) {
    width = pendrago.gigEImageSettings.width;
    height = pendrago.gigEImageSettings.height;
    format = pendrago.gigEImageSettings.pixelFormat;
  }
  const uint64_t bytesPerPixel = format == PIXEL_FORMAT_MONO16 || format == PIXEL_FORMAT_RAW16 ? 2 : 1;
  return image.GetCols() == width && image.GetRows() == height && image.GetPixelFormat() == format &&
         image.GetDataSize() == static_cast<uint64_t>(width) * height * bytesPerPixel;
}

// The copy form: the length is read before the array is pinned, and a frame that does not fill
// the array exactly, or is not of the settings in use, is refused without pinning it. True when
// the frame was copied.
bool copyFrameToArray(JNIEnv* env, const Image& image, jbyteArray frame) {
  if (frame != nullptr) {
    const jsize length = env->GetArrayLength(frame);
    const unsigned char* data = image.GetData();
    const unsigned int size = image.GetDataSize();
    if (data != nullptr && static_cast<int64_t>(size) == static_cast<int64_t>(length) &&
        hasSettingsInUse(image) && copyIntoFrameArray(env, frame, data, size)) {
      return true;
    }
  }
  ++pendrago.lostFrames;
  return false;
}

// The property records of a PropertyId; an id that names no property reaches no camera call and
// reads as one the camera lacks.
PropertyInfo infoOf(jint id) {
  PropertyType type = BRIGHTNESS;
  if (!propertyTypeOf(id, &type)) return PropertyInfo();
  return fetchPropertyInfoByType(type);
}

// False, with the record of a property the camera lacks, when the id names none.
bool fetchProperty(jint id, Property* property) {
  PropertyType type = BRIGHTNESS;
  if (!propertyTypeOf(id, &type)) {
    *property = Property();
    return false;
  }
  *property = fetchPropertyByType(type);
  // True says that the id names a property, not that the camera has it; the record's present field
  // tells that.
  return true;
}

Property propertyOf(jint id) {
  Property property;
  fetchProperty(id, &property);
  return property;
}

jboolean truth(bool value) {
  return value ? JNI_TRUE : JNI_FALSE;
}

// Writes that the register features make, unrecorded; true when the camera took the write.
bool writeRegister(unsigned int address, unsigned int value) {
  CameraBase* camera = pendrago.currentCamera.get();
  return camera != nullptr && !failed(camera->WriteRegister(address, value, false));
}

// The flag of register feature 13, 14 or 15.
bool* registerFeatureFlag(jint id) {
  switch (id) {
    case 13:
      return &pendrago.registerFeature13;
    case 14:
      return &pendrago.registerFeature14;
    case 15:
      return &pendrago.registerFeature15;
    default:
      return nullptr;
  }
}

// A register feature behind 0x1A00 and 0x1A04: the first write selects it, the second sets it. A
// value is written only to the feature selected. True when the camera took both.
bool setSelectedFeature(JNIEnv* env, jobject obj, unsigned int feature, const char* log, unsigned int value) {
  const bool selected = writeRegister(0x1A00, feature);
  if (env != nullptr) logMessage(env, obj, log);
  return selected && writeRegister(0x1A04, value);
}

// Switches register feature 13, 14 or 15 of the current camera; its flag follows only a switch
// the camera took. The progress lines go to the host when there is one (env not null).
void setRegisterFeature(JNIEnv* env, jobject obj, jint id, bool on) {
  bool taken = false;
  switch (id) {
    case 13:
      taken = setSelectedFeature(env, obj, 0x80, "writing register 0x80", on ? 0xF8 : 0xF4);
      break;
    case 14:
      taken = setSelectedFeature(env, obj, 0x2C, "writing register 0x2C", on ? 0x00 : 0x02);
      break;
    case 15:
      if (env != nullptr) logMessage(env, obj, "writing register 0x820");
      taken = writeRegister(0x820, on ? 0x8200007Fu : 0xC2000040u);
      break;
    default:
      return;
  }
  if (taken) *registerFeatureFlag(id) = on;
}

jint setProperty(const Property& property) {
  return writeProperty(property) ? kSuccess : kFailure;
}

}  // namespace

void sendRegisterFeatures() {
  for (jint id = 13; id <= 15; ++id) {
    bool* flag = registerFeatureFlag(id);
    if (!*flag) continue;
    *flag = false;  // until this camera takes it
    setRegisterFeature(nullptr, nullptr, id, true);
  }
}

extern "C" {

// Acquisition and frames.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libStartAcquisition(JNIEnv*, jobject) {
  // A time-out the open could not bound is bounded now, before any frame is awaited; a capture
  // whose every wait might never end is not started.
  CameraBase* camera = pendrago.currentCamera.get();
  if (camera != nullptr && !pendrago.capturing && !grabTimeoutBounded()) {
    FC2Config config;
    if (recordFailed(camera->GetConfiguration(&config))) return kFailure;
    pendrago.cameraConfig = config;
    if (!boundGrabTimeout(camera, true)) return kFailure;
  }
  // The camera refuses a second start: a trial capture left running becomes the host's as it is.
  if (pendrago.trialCaptureRunning) {
    pendrago.trialCaptureRunning = false;
    pendrago.capturing = true;
    return kSuccess;
  }
  return startCapture();
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libStopAcquisition(JNIEnv*, jobject) {
  // A refused stop leaves capturing set, so frames can still be requested after kFailure.
  return stopCapture();
}

// One frame per call: the wait happens in RetrieveBuffer, before the array is pinned; the array
// is pinned critically only for the one copy.
JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libAcquireSingleFrame(JNIEnv* env, jobject obj,
                                                                                jint, jbyteArray frame, jint,
                                                                                jboolean) {
  CameraBase* camera = pendrago.currentCamera.get();
  if (!pendrago.capturing || camera == nullptr || !camera->IsConnected()) {
    ++pendrago.lostFrames;
    return kFailure;
  }
  if (pendrago.triggerEnabled) {
    // Trigger mode 1: the exposure lasts from the first write to the second, and each request
    // must leave it closed, or every later request would close the exposure of the one before and
    // open one that nobody closes. Without the opening write there is nothing to close; a refused
    // closing write is sent once more.
    if (fireSoftwareTrigger(env, obj)) {
      Sleep(static_cast<DWORD>(pendrago.triggerDelayMs > 0 ? pendrago.triggerDelayMs : 0));
      if (!fireSoftwareTrigger(env, obj)) fireSoftwareTrigger(env, obj);
    }
  }
  Image image;
  if (recordFailed(camera->RetrieveBuffer(&image))) {
    ++pendrago.lostFrames;
    return kFailure;
  }
  return copyFrameToArray(env, image, frame) ? kSuccess : kFailure;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetLostFrames(JNIEnv*, jobject) {
  return static_cast<jint>(pendrago.lostFrames);
}

// Software trigger.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libEnableTriggerMode(JNIEnv* env, jobject obj,
                                                                               jboolean on) {
  const bool enable = on != JNI_FALSE;
  TriggerMode settings = pendrago.triggerSettings;
  settings.onOff = enable;
  if (enable) {
    settings.mode = 1;
    settings.parameter = 0;
    settings.source = 7;  // software
  }
  // Frame requests trigger only when the camera took the mode: triggers to a free-running camera
  // slow every frame, and a triggered camera that gets none never delivers.
  CameraBase* camera = pendrago.currentCamera.get();
  if (camera == nullptr || recordFailed(camera->SetTriggerMode(&settings, false))) {
    logMessage(env, obj, "Setting trigger mode failed !");
    return kFailure;
  }
  pendrago.triggerSettings = settings;
  pendrago.triggerEnabled = enable;
  return kSuccess;
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Pendrago_libSetTriggerDelay(JNIEnv*, jobject,
                                                                             jint milliseconds) {
  pendrago.triggerDelayMs = milliseconds;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Pendrago_libSupportsTrigger(JNIEnv* env, jobject obj) {
  CameraBase* camera = pendrago.currentCamera.get();
  // The answer goes into the shared triggerSettings, so a later libEnableTriggerMode starts from
  // the camera's own settings and replaces just the fields it sets.
  if (camera == nullptr || recordFailed(camera->GetTriggerMode(&pendrago.triggerSettings))) {
    logMessage(env, obj, "Could not resolve trigger mode !");
    return JNI_FALSE;
  }
  TriggerModeInfo info;
  if (recordFailed(camera->GetTriggerModeInfo(&info))) {
    logMessage(env, obj, "Could not resolve trigger mode info !");
    return JNI_FALSE;
  }
  if (!info.present) {
    logMessage(env, obj, "Trigger option not supported !");
    return JNI_FALSE;
  }
  if (!info.onOffSupported) {
    logMessage(env, obj, "Trigger on/off not supported !");
    return JNI_FALSE;
  }
  if (!info.softwareTriggerSupported) {
    logMessage(env, obj, "Software trigger not supported !");
    return JNI_FALSE;
  }
  return JNI_TRUE;
}

// Properties by PropertyId: each call reads the camera's records anew.

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Pendrago_libIsAvailable(JNIEnv*, jobject, jint id) {
  return truth(infoOf(id).present);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetValue(JNIEnv*, jobject, jint id) {
  const Property property = propertyOf(id);
  // Ids 5 and 11 both name white balance, one record with two values: 5 reads valueA and 11 reads
  // valueB.
  return static_cast<jint>(id == 11 ? property.valueB : property.valueA);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetMin(JNIEnv*, jobject, jint id) {
  return static_cast<jint>(infoOf(id).min);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetMax(JNIEnv*, jobject, jint id) {
  return static_cast<jint>(infoOf(id).max);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libSetValue(JNIEnv*, jobject, jint id, jint value) {
  // Raw values are unsigned: a negative one would reach the camera as a huge one.
  if (value < 0) return kFailure;
  Property property;
  if (!fetchProperty(id, &property)) return kFailure;
  property.absControl = false;
  if (id == 11) {
    property.valueB = static_cast<unsigned int>(value);
  } else {
    property.valueA = static_cast<unsigned int>(value);
  }
  return setProperty(property);
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Pendrago_libIsAbsSupported(JNIEnv*, jobject, jint id) {
  const PropertyInfo info = infoOf(id);
  return truth(info.present && info.absValSupported);
}

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetAbsValue(JNIEnv*, jobject, jint id) {
  return propertyOf(id).absValue;
}

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetAbsMin(JNIEnv*, jobject, jint id) {
  return infoOf(id).absMin;
}

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetAbsMax(JNIEnv*, jobject, jint id) {
  return infoOf(id).absMax;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libSetAbsValue(JNIEnv*, jobject, jint id,
                                                                         jfloat value) {
  Property property;
  if (!fetchProperty(id, &property)) return kFailure;
  // The flag and the value go together: without absControl the camera would use the integer values
  // and ignore absValue.
  property.absControl = true;
  property.absValue = value;
  return setProperty(property);
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Pendrago_libIsAutoSupported(JNIEnv*, jobject, jint id) {
  const PropertyInfo info = infoOf(id);
  return truth(info.present && info.autoSupported);
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Pendrago_libIsAutoEnabled(JNIEnv*, jobject, jint id) {
  const Property property = propertyOf(id);
  return truth(property.present && property.autoManualMode);
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Pendrago_libSetAuto(JNIEnv*, jobject, jint id, jboolean on) {
  const bool automatic = on != JNI_FALSE;
  Property property = propertyOf(id);
  // Nothing is written for a property the camera lacks, which also covers negative ids and a
  // missing camera, or when the mode is already the one asked for.
  if (!property.present || property.autoManualMode == automatic) return;
  property.autoManualMode = automatic;
  setProperty(property);
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Pendrago_libIsOnOffSupported(JNIEnv*, jobject, jint id) {
  const PropertyInfo info = infoOf(id);
  return truth(info.present && info.onOffSupported);
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Pendrago_libIsEnabled(JNIEnv*, jobject, jint id) {
  if (const bool* flag = registerFeatureFlag(id)) return truth(*flag);
  const Property property = propertyOf(id);
  return truth(property.present && property.onOff);
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Pendrago_libSetEnabled(JNIEnv* env, jobject obj, jint id,
                                                                        jboolean on) {
  const bool enable = on != JNI_FALSE;
  if (registerFeatureFlag(id) != nullptr) {
    setRegisterFeature(env, obj, id, enable);
    return;
  }
  Property property = propertyOf(id);
  if (!property.present || property.onOff == enable) return;
  property.onOff = enable;
  setProperty(property);
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Pendrago_libToggleY16Endianess(JNIEnv*, jobject,
                                                                                jboolean on) {
  CameraBase* camera = pendrago.currentCamera.get();
  if (camera == nullptr) return;
  unsigned int value = 0;
  // Without the register's value, writing it back would clear its other bits.
  if (failed(camera->ReadRegister(0x1048, &value))) return;
  // Changes bit 0 and keeps the other 31: 0x80000000 becomes 0x80000001 when on, and goes back to
  // 0x80000000 when off.
  value = on != JNI_FALSE ? (value | 1u) : (value & ~1u);
  camera->WriteRegister(0x1048, value, false);
}

// Error details of the last recorded call.

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetErrorDesc(JNIEnv* env, jobject) {
  return sdkString(env, pendrago.lastError.GetDescription());
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetErrorFilename(JNIEnv* env, jobject) {
  return sdkString(env, pendrago.lastError.GetFilename());
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetErrorLine(JNIEnv*, jobject) {
  return static_cast<jint>(pendrago.lastError.GetLine());
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetErrorCause(JNIEnv* env, jobject) {
  // The local copy keeps the cause alive while its description is turned into a Java string.
  const Error cause = pendrago.lastError.GetCause();
  return sdkString(env, cause.GetDescription());
}

// Camera texts, from the last camera opened or looked up.

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetCameraVendor(JNIEnv* env, jobject) {
  // The field is a fixed-size array, so its size is passed to bound the read even if no terminator
  // is found in it.
  return sdkString(env, pendrago.cameraInfo.vendorName, sizeof pendrago.cameraInfo.vendorName);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetCameraModel(JNIEnv* env, jobject) {
  return sdkString(env, pendrago.cameraInfo.modelName, sizeof pendrago.cameraInfo.modelName);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetCameraFirmwareVersion(JNIEnv* env,
                                                                                         jobject) {
  return sdkString(env, pendrago.cameraInfo.firmwareVersion, sizeof pendrago.cameraInfo.firmwareVersion);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetCCDInfo(JNIEnv* env, jobject) {
  return sdkString(env, pendrago.cameraInfo.sensorInfo, sizeof pendrago.cameraInfo.sensorInfo);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Pendrago_libGetCameraUniqueID(JNIEnv* env, jobject) {
  char text[256];
  // The serial number is printed as signed: 4294967295 gives -1. A sign and ten digits are far
  // below 256 bytes.
  std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(pendrago.cameraInfo.serialNumber));
  return newJavaString(env, text);
}

// Does nothing, but has to exist: a Java call to a native method without an implementation throws
// UnsatisfiedLinkError.
JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Pendrago_libShowDialog(JNIEnv*, jobject) {}

}  // extern "C"
