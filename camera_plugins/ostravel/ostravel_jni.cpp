// Ostravel's JNI entry points: the native methods of the host's class AltairCam.
#include "qx_brennovar_tessaly_AltairCam.h"

#include <cstdint>
#include <cstring>

#include "altaircam.h"
#include "frame_array.h"
#include "ostravel_camera.h"
#include "plugin_log.h"

namespace {

constexpr jint kSuccess = 0;
constexpr jint kFailure = 3;

// A camera is needed: without one the SDK is not called and the method gives its failure value.
bool cameraOpen() {
  return ostravel.cameraHandle != nullptr;
}

bool failed(AltaircamResult result) {
  return result < 0;
}

// An exposure in microseconds as a Java int: one beyond it (about 36 minutes) reads as the most
// the host can ask for, never as a negative exposure.
jint exposureToJava(uint32_t us) {
  return us > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<jint>(us);
}

jstring newString(JNIEnv* env, const char* text) {
  jstring str = env->NewStringUTF(text);
  if (str == nullptr) env->ExceptionClear();  // the host gets no string rather than an exception
  return str;
}

// Asks the open camera for 16-bit or 8-bit samples; a refusal is logged.
bool sendSampleDepth(JNIEnv* env, jobject obj, bool sixteenBit) {
  if (failed(Altaircam_put_Option(ostravel.cameraHandle, kOptionSampleDepth, sixteenBit ? 1 : 0))) {
    logMessage(env, obj, "could not set video mode");
    return false;
  }
  return true;
}

// Fan off and close, whatever the fan answers; the SDK's close also ends a running pull mode.
void releaseCamera() {
  if (!cameraOpen()) return;
  Altaircam_put_Option(ostravel.cameraHandle, kOptionFan, 0);
  Altaircam_Close(ostravel.cameraHandle);
  ostravel.cameraHandle = nullptr;
}

// Reads the white-balance triple whole; the kept triple changes only when the read succeeds.
bool readWhiteBalance() {
  if (!cameraOpen()) return false;
  int32_t gains[3] = {0, 0, 0};
  if (failed(Altaircam_get_WhiteBalanceGain(ostravel.cameraHandle, gains))) return false;
  std::memcpy(ostravel.whiteBalanceGains, gains, sizeof gains);
  ostravel.whiteBalanceKnown = true;
  return true;
}

// Sets the frame wait from the open camera's exposure; unchanged when it cannot be read.
void readExposure() {
  uint32_t exposureUs = 0;
  if (failed(Altaircam_get_ExpoTime(ostravel.cameraHandle, &exposureUs))) return;
  ostravel.frameTimeoutMs = frameTimeoutFor(exposureUs);
  ostravel.exposureKnown = true;
}

// The SDK's range of the gain (id 0) or the exposure (id 1); false when it cannot be read.
bool readSdkRange(jint id, jint* minimum, jint* maximum) {
  if (!cameraOpen()) return false;
  HAltaircam h = ostravel.cameraHandle;
  if (id == 0) {
    uint16_t lo = 0, hi = 0, def = 0;
    if (failed(Altaircam_get_ExpoAGainRange(h, &lo, &hi, &def))) return false;
    *minimum = lo;
    *maximum = hi;
    return true;
  }
  uint32_t lo = 0, hi = 0, def = 0;
  if (failed(Altaircam_get_ExpTimeRange(h, &lo, &hi, &def))) return false;
  *minimum = exposureToJava(lo);
  *maximum = exposureToJava(hi);
  return true;
}

// The readings that decide libIsAvailable of ids 0 to 6.
bool propertyReadable(jint id) {
  if (!cameraOpen()) return false;
  HAltaircam h = ostravel.cameraHandle;
  switch (id) {
    case 0:
    case 1: {
      jint lo = 0, hi = 0;
      return readSdkRange(id, &lo, &hi);
    }
    case 2: {
      int32_t gamma = 0;
      return !failed(Altaircam_get_Gamma(h, &gamma));
    }
    case 3:
    case 4:
      return readWhiteBalance();
    case 5: {
      int32_t brightness = 0;
      return !failed(Altaircam_get_Brightness(h, &brightness));
    }
    case 6: {
      uint16_t speed = 0;
      return !failed(Altaircam_get_Speed(h, &speed));
    }
    default:
      return false;
  }
}

// The line that libIsAvailable logs when property id (0 to 6) cannot be read.
constexpr const char* kUnsupportedLines[] = {"no gain supported !",         "no exposure supported !",
                                             "no gamma supported !",        "no whitebalance supported !",
                                             "no whitebalance supported !", "no brightness supported !",
                                             "no speed supported !"};

// The fixed range of ids 2 to 5; false for every other id.
bool fixedRange(jint id, jint* minimum, jint* maximum) {
  switch (id) {
    case 2:
      *minimum = 20;
      *maximum = 180;
      return true;
    case 3:
    case 4:
      *minimum = -127;
      *maximum = 127;
      return true;
    case 5:
      *minimum = -64;
      *maximum = 64;
      return true;
    default:
      return false;
  }
}

// One end of a property's range: the SDK's for ids 0 and 1, the fixed one of ids 2 to 5 while the
// SDK can read the property, else 0.
jint rangeEnd(jint id, bool minimum) {
  jint lo = 0, hi = 0;
  const bool known =
      id == 0 || id == 1 ? readSdkRange(id, &lo, &hi) : fixedRange(id, &lo, &hi) && propertyReadable(id);
  if (!known) return 0;
  return minimum ? lo : hi;
}

// Whether a host value fits the parameter of its setter: one that does not would reach the camera
// as another value (a gain of 65636 as 100, an exposure of -1 us as 71 minutes).
bool fitsSetterType(jint id, jint value) {
  switch (id) {
    case 0:
    case 6:
      return value >= 0 && value <= UINT16_MAX;
    case 1:
      return value >= 0;
    case 11:
      // Tenths of a degree, signed; the host may also give the target's 16-bit pattern (65436
      // for -10.0 degrees), which is only its low 16 bits.
      return value >= INT16_MIN && value <= UINT16_MAX;
    default:
      return true;
  }
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libNumberCams(JNIEnv*, jobject) {
  return enumerateDevices();
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libCheckLink(JNIEnv*, jobject) {
  return enumerateDevices() <= 0 ? 1 : 0;
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_AltairCam_libCamNames(JNIEnv* env, jobject) {
  enumerateDevices();
  char list[kCameraListBytes] = {};
  size_t used = 0;
  for (int32_t i = 0; i < ostravel.deviceCount; ++i) {
    char name[kModelNameBytes];
    const size_t length = convertDisplayName(ostravel.deviceList[i].displayName, name, sizeof name);
    // A name that does not fit whole with its separator is left out, and so is every later one:
    // the host takes a name's position in the list as the index to open.
    if (used + length + 2 > sizeof list - 1) break;
    std::memcpy(list + used, name, length);
    std::memcpy(list + used + length, "!!", 2);
    used += length + 2;
  }
  return newString(env, list);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libInitCam(JNIEnv* env, jobject obj, jint index) {
  // Nothing of the earlier camera describes this one: until this open has read or sent them,
  // sizes, region, sample depth, model flags, white balance and frame time-out read as unknown or
  // initial, and a frame request finds no buffer and is refused before the SDK could overrun the
  // host's array.
  ostravel.maxWidth = 0;
  ostravel.maxHeight = 0;
  ostravel.clipWidth = 0;
  ostravel.clipHeight = 0;
  ostravel.rawSamples = false;
  ostravel.sixteenBit = false;  // a camera starts in 8 bits
  ostravel.frameSize = 0;
  ostravel.imageBuffer.reset();
  ostravel.whiteBalanceKnown = false;
  ostravel.frameTimeoutMs = kInitialFrameTimeoutMs;
  ostravel.exposureKnown = false;
  ostravel.modelName[0] = '\0';
  // A camera still held is released as libCloseCam would: its handle is about to be replaced, and
  // left open it would keep its fan and pull mode running for the rest of the process.
  releaseCamera();
  ostravel.cameraIndex = index;
  takeModelFlags(index);
  // A negative index would reach the SDK as a huge unsigned one.
  ostravel.cameraHandle = index < 0 ? nullptr : Altaircam_OpenByIndex(static_cast<uint32_t>(index));
  if (ostravel.cameraHandle == nullptr) {
    logMessage(env, obj, "could not init camera");
    return kFailure;
  }
  HAltaircam h = ostravel.cameraHandle;
  int32_t width = 0;
  int32_t height = 0;
  if (failed(Altaircam_get_Resolution(h, 0, &width, &height))) {
    logMessage(env, obj, "could not retireve max image size");
    return kFailure;
  }
  ostravel.maxWidth = width;
  ostravel.maxHeight = height;
  // A newly opened camera delivers its whole sensor until libSetClip.
  ostravel.clipWidth = width;
  ostravel.clipHeight = height;
  if (failed(Altaircam_put_Option(h, kOptionRaw, 1))) {
    logMessage(env, obj, "could not set RAW mode");
    return kFailure;
  }
  ostravel.rawSamples = true;
  if (failed(Altaircam_put_AutoExpoEnable(h, 0))) logMessage(env, obj, "could not disable autooexposure");
  if (failed(Altaircam_put_Option(h, kOptionFan, 1))) logMessage(env, obj, "could not enable fan");
  // The host's 16-bit choice must reach the new camera: otherwise it would fill arrays sized for
  // 16-bit samples only half. A camera that refuses it delivers 8 bits, this camera only.
  if (ostravel.sixteenBitChosen) ostravel.sixteenBit = sendSampleDepth(env, obj, true);
  // The wait follows this camera's exposure, and a white-balance change keeps its other entries;
  // both are read before the buffer, since a camera refused for its buffer stays open and a later
  // sample depth can give it one.
  readExposure();
  readWhiteBalance();
  if (!allocImageBuffer(env, obj)) {
    logMessage(env, obj, "Could not allocate image buffer");
    return kFailure;
  }
  const bool listed = index >= 0 && index < ostravel.deviceCount;
  if (listed) {
    convertDisplayName(ostravel.deviceList[index].displayName, ostravel.modelName, sizeof ostravel.modelName);
  }
  return kSuccess;
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_AltairCam_libCloseCam(JNIEnv*, jobject) {
  releaseCamera();
  ostravel.imageBuffer.reset();
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libSetClip(JNIEnv* env, jobject obj, jint x,
                                                                      jint y, jint width, jint height) {
  if (!cameraOpen()) return kFailure;
  // Negative values would reach the SDK as huge ones: refused as the SDK refuses a value out of range.
  const bool representable = x >= 0 && y >= 0 && width >= 0 && height >= 0;
  const AltaircamResult result =
      !representable
          ? ALTAIRCAM_E_INVALIDARG
          : Altaircam_put_Roi(ostravel.cameraHandle, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                              static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  if (failed(result)) {
    logMessageWithValue(env, obj, "could not set clip -> HRESULT was: ", result);
    return kFailure;
  }
  // No width and no height is the SDK's way of asking for the whole sensor.
  const bool wholeSensor = width == 0 && height == 0;
  ostravel.clipWidth = wholeSensor ? ostravel.maxWidth : width;
  ostravel.clipHeight = wholeSensor ? ostravel.maxHeight : height;
  return kSuccess;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libEnableBinning(JNIEnv* env, jobject obj,
                                                                            jboolean) {
  if (!cameraOpen()) return kFailure;
  // Binning is the only read-out mode the host uses, whatever it asks for.
  if (failed(Altaircam_put_Mode(ostravel.cameraHandle, 1))) {
    logMessage(env, obj, "could not set binning");
    return kFailure;
  }
  return kSuccess;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libSetVideoMode(JNIEnv* env, jobject obj,
                                                                           jint mode) {
  if (!cameraOpen()) return kFailure;
  const bool before = ostravel.sixteenBit;
  if (!sendSampleDepth(env, obj, mode == 2)) return kFailure;
  ostravel.sixteenBit = mode == 2;
  if (!allocImageBuffer(env, obj)) {
    logMessage(env, obj, "Could not allocate image buffer");
    // The change is refused as a whole: the camera goes back to the depth the plug-in had, whose
    // buffer is still held. A camera that stays in the new depth has no buffer that fits it.
    if (ostravel.sixteenBit != before && sendSampleDepth(env, obj, before)) ostravel.sixteenBit = before;
    if (ostravel.sixteenBit != before) {
      ostravel.imageBuffer.reset();
      ostravel.frameSize = 0;
    }
    return kFailure;
  }
  ostravel.sixteenBitChosen = ostravel.sixteenBit;
  return kSuccess;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libGetMaxWidth(JNIEnv*, jobject) {
  return ostravel.maxWidth;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libGetMaxHeight(JNIEnv*, jobject) {
  return ostravel.maxHeight;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libGetWidth(JNIEnv*, jobject) {
  return ostravel.clipWidth;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libGetHeight(JNIEnv*, jobject) {
  return ostravel.clipHeight;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libStartAcquisition(JNIEnv* env, jobject obj) {
  if (!cameraOpen()) return kFailure;
  logMessage(env, obj, "starting acquisition");
  if (failed(Altaircam_StartPullModeWithCallback(ostravel.cameraHandle, onCameraEvent, nullptr))) {
    logMessage(env, obj, "Could not start image acquisition");
    return kFailure;
  }
  return kSuccess;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libStopAcquisition(JNIEnv* env, jobject obj) {
  if (!cameraOpen()) return kFailure;
  logMessage(env, obj, "stop capture");
  return Altaircam_Stop(ostravel.cameraHandle);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libAcquireSingleFrame(JNIEnv* env, jobject obj,
                                                                                 jint, jbyteArray frame, jint,
                                                                                 jboolean useArrayElements) {
  // The SDK writes a whole frame of the current region into the array, so a shorter array would
  // be overrun: it is refused before it is pinned.
  if (frame == nullptr) {
    logMessage(env, obj, "invalid payload size");
    return kFailure;
  }
  PinnedFrameArray array(env, obj, frame);
  if (array.length() < expectedFrameBytes()) {
    logMessage(env, obj, "invalid payload size");
    return kFailure;
  }
  // A wait shorter than the exposure would time out on every frame: asked before the pin.
  if (cameraOpen() && ostravel.imageBuffer != nullptr && frameGeometryKnown() && !ostravel.exposureKnown) {
    readExposure();
  }
  jbyte* data = array.pin(useArrayElements != JNI_FALSE);
  if (data == nullptr) return kFailure;  // "invalid memory" is logged
  // Without a buffer, or while the camera's frame size is not known, the SDK's frame could be
  // larger than the array: no SDK call may write into it.
  if (ostravel.imageBuffer == nullptr || !frameGeometryKnown()) {
    array.release();
    logMessage(env, obj, "invalid memory");
    return kFailure;
  }
  if (!cameraOpen()) return kFailure;  // the destructor releases the array
  AltaircamFrameInfoV3 info;
  std::memset(&info, 0, sizeof info);
  const AltaircamResult result = Altaircam_WaitImageV3(
      ostravel.cameraHandle, static_cast<uint32_t>(ostravel.frameTimeoutMs), data, 0, 8, 0, &info);
  if (result == kWaitTimedOut) {
    array.log().message("image timeout");
    return kFailure;
  }
  if (failed(result)) {
    array.log().message("image failed");
    return kFailure;
  }
  // A frame with other rows or columns than the region has not filled what the host was told.
  if (!frameFillsRegion(info.width, info.height)) {
    array.log().message("invalid payload size");
    return kFailure;
  }
  return kSuccess;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_AltairCam_libIsFrameReady(JNIEnv*, jobject) {
  return frameReady.load(std::memory_order_relaxed) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libGetLostFrames(JNIEnv*, jobject) {
  return 0;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_AltairCam_libIsAvailable(JNIEnv* env, jobject obj,
                                                                              jint id) {
  if (id == 11) return (modelFlags() & kFlagCooler) != 0 ? JNI_TRUE : JNI_FALSE;
  if (id < 0 || id > 6) return JNI_FALSE;
  if (!cameraOpen()) return JNI_FALSE;
  if (propertyReadable(id)) return JNI_TRUE;
  logMessage(env, obj, kUnsupportedLines[id]);
  return JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libGetValue(JNIEnv*, jobject, jint id) {
  if (!cameraOpen()) return 0;
  HAltaircam h = ostravel.cameraHandle;
  switch (id) {
    case 0: {
      uint16_t gain = 0;
      return failed(Altaircam_get_ExpoAGain(h, &gain)) ? 0 : gain;
    }
    case 1: {
      uint32_t us = 0;
      return failed(Altaircam_get_ExpoTime(h, &us)) ? 0 : exposureToJava(us);
    }
    case 2: {
      int32_t gamma = 0;
      return failed(Altaircam_get_Gamma(h, &gamma)) ? 0 : gamma;
    }
    case 3:
      return readWhiteBalance() ? ostravel.whiteBalanceGains[0] : 0;
    case 4:
      return readWhiteBalance() ? ostravel.whiteBalanceGains[2] : 0;
    case 5: {
      int32_t brightness = 0;
      return failed(Altaircam_get_Brightness(h, &brightness)) ? 0 : brightness;
    }
    case 6: {
      uint16_t speed = 0;
      return failed(Altaircam_get_Speed(h, &speed)) ? 0 : speed;
    }
    case 13:
      return Altaircam_get_MaxBitDepth(h);
    default:
      return 0;
  }
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libGetMin(JNIEnv*, jobject, jint id) {
  return rangeEnd(id, true);  // 6 starts at 0 without asking the SDK
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libGetMax(JNIEnv*, jobject, jint id) {
  if (id == 6) return cameraOpen() ? Altaircam_get_MaxSpeed(ostravel.cameraHandle) : 0;
  return rangeEnd(id, false);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libSetValue(JNIEnv*, jobject, jint id,
                                                                       jint value) {
  const bool hasSetter = (id >= 0 && id <= 6) || id == 11;
  if (!hasSetter) return kSuccess;  // nothing to set
  if (!cameraOpen()) return kFailure;
  if (!fitsSetterType(id, value)) return kFailure;
  HAltaircam h = ostravel.cameraHandle;
  AltaircamResult result = 0;
  switch (id) {
    case 0:
      result = Altaircam_put_ExpoAGain(h, static_cast<uint16_t>(value));
      break;
    case 1:
      result = Altaircam_put_ExpoTime(h, static_cast<uint32_t>(value));
      if (!failed(result)) {
        ostravel.frameTimeoutMs = frameTimeoutFor(static_cast<uint32_t>(value));
        ostravel.exposureKnown = true;
      }
      break;
    case 2:
      result = Altaircam_put_Gamma(h, value);
      break;
    case 3:
    case 4: {
      // The other two entries go as the camera has them: read first where the open could not,
      // and nothing is written while they cannot be read. The triple is kept only once the
      // camera took it, so that a refused entry does not travel again with the next change.
      if (!ostravel.whiteBalanceKnown && !readWhiteBalance()) return kFailure;
      int32_t gains[3];
      std::memcpy(gains, ostravel.whiteBalanceGains, sizeof gains);
      gains[id == 3 ? 0 : 2] = value;
      result = Altaircam_put_WhiteBalanceGain(h, gains);
      if (!failed(result)) std::memcpy(ostravel.whiteBalanceGains, gains, sizeof gains);
      break;
    }
    case 5:
      result = Altaircam_put_Brightness(h, value);
      break;
    case 6:
      result = Altaircam_put_Speed(h, static_cast<uint16_t>(value));
      break;
    case 11:
      result = Altaircam_put_Temperature(h, static_cast<int16_t>(static_cast<uint16_t>(value)));
      break;
  }
  return failed(result) ? kFailure : kSuccess;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libPulseGuide(JNIEnv*, jobject, jint direction,
                                                                         jint durationMs) {
  if (!cameraOpen()) return kFailure;
  // A negative length would reach the SDK as a pulse of weeks; a direction beyond the host's four
  // would reach it as another command (4 ends the running pulse) and answer success for no pulse.
  if (direction < 0 || direction > 3 || durationMs < 0) return kFailure;
  // The SDK times the pulse itself.
  return Altaircam_ST4PlusGuide(ostravel.cameraHandle, static_cast<uint32_t>(direction),
                                static_cast<uint32_t>(durationMs));
}

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_AltairCam_libGetTemp(JNIEnv*, jobject) {
  if ((modelFlags() & kFlagTemperature) == 0 || !cameraOpen()) return 0.0f;
  int16_t tenths = 0;
  if (failed(Altaircam_get_Temperature(ostravel.cameraHandle, &tenths))) return 0.0f;
  return static_cast<jfloat>(tenths / 10.0);
}

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_AltairCam_libGetPixelSize(JNIEnv*, jobject) {
  if (!cameraOpen()) return 0.0f;
  float x = 0.0f, y = 0.0f;
  if (failed(Altaircam_get_PixelSize(ostravel.cameraHandle, 0, &x, &y))) return 0.0f;
  return x;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_AltairCam_libBayerPattern(JNIEnv*, jobject) {
  if (!cameraOpen()) return -1;
  uint32_t code = 0, bits = 0;
  if (failed(Altaircam_get_RawFormat(ostravel.cameraHandle, &code, &bits))) return -1;
  return static_cast<jint>(code);
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_AltairCam_libIsColorCam(JNIEnv*, jobject) {
  return ostravel.cameraFlagsKnown && (modelFlags() & kFlagMono) == 0 ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_AltairCam_libIsUSB3(JNIEnv*, jobject) {
  const uint32_t flags = modelFlags();
  return (flags & kFlagUsb3) != 0 && (flags & kFlagUsb3OnUsb2) == 0 ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_AltairCam_libIsUSB3Camera(JNIEnv*, jobject) {
  return (modelFlags() & kFlagUsb3) != 0 ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_AltairCam_libGetCameraVendor(JNIEnv* env, jobject) {
  return newString(env, "Altair");
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_AltairCam_libGetCameraModel(JNIEnv* env, jobject) {
  return newString(env, ostravel.modelName);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_AltairCam_libGetCameraFirmwareVersion(JNIEnv* env,
                                                                                          jobject) {
  return newString(env, "?");
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_AltairCam_libGetCameraUniqueID(JNIEnv* env, jobject) {
  return newString(env, "?");
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_AltairCam_libGetErrorDesc(JNIEnv* env, jobject) {
  return newString(env, "");
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_AltairCam_libShowDialog(JNIEnv*, jobject) {}

}  // extern "C"
