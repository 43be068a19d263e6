// Quessaro's native methods: the host class Quessaro on top of the Player One POA functions.
#include "qx_brennovar_tessaly_Quessaro.h"  // first: a wrong name or signature fails the build

#include <cstring>

#include "PlayerOneCamera.h"
#include "frame_array.h"
#include "plugin_log.h"
#include "quessaro_camera.h"
#include "win_api.h"

namespace {

// The SDK carries its flags, in records and outputs alike, in the low byte of an int.
jboolean lowByteFlag(POABool value) {
  return (value & 0xFF) != 0 ? JNI_TRUE : JNI_FALSE;
}

jboolean usb3() {
  return lowByteFlag(quessaro.cameraProperties.isUsb3Speed);
}

jstring unknownText(JNIEnv* env) {
  return newJavaString(env, "?");
}

// Asks the camera for 16-bit or 8-bit samples.
bool sendSampleDepth(bool sixteenBit) {
  return POASetImageFormat(quessaro.cameraId, sixteenBit ? POA_FORMAT_RAW16 : POA_FORMAT_RAW8) == POA_OK;
}

// Asks the camera for a bin factor.
bool sendBinning(int32_t factor) {
  return POASetImageBin(quessaro.cameraId, factor) == POA_OK;
}

// What a change of the frame's geometry came to in the camera.
enum class Change {
  kTaken,
  kRefused,      // the camera has the geometry of before
  kLeftChanged,  // refused part-way, and what was written could not be written back
};

// Region, binning and sample depth decide the frames, and frameSize is fixed only at a start: a
// change while the camera exposes would give frames that frameSize does not describe. So the
// capture stops first, and the host's next start fixes frameSize; a refused change lets the
// capture run on as before. When the camera's state cannot be read or its capture not stopped,
// nothing is changed. A setting asked for again leaves the frames as they are, so the capture
// runs on through it. True when the change was taken.
template <typename Apply>
bool changeGeometry(bool framesChange, Apply apply) {
  if (!framesChange) return apply() == Change::kTaken;
  int32_t state = POA_STATE_CLOSED;
  if (POAGetCameraState(quessaro.cameraId, &state) != POA_OK) return false;
  const bool exposing = state == POA_STATE_EXPOSING;
  if (exposing && POAStopExposure(quessaro.cameraId) != POA_OK) return false;
  const Change change = apply();
  if (change == Change::kRefused && exposing) POAStartExposure(quessaro.cameraId, 0);
  return change == Change::kTaken;
}

// A close that the SDK answers with "no camera with that id" finds the camera gone (unplugged,
// or no longer listed): nothing is held any more.
bool closedOrGone(POAStatus status) {
  return status == POA_OK || status == POA_ERROR_INVALID_ID;
}

// A camera still held is let go as libStopAcquisition and libCloseCam would: once its id is
// replaced, the host has no way left to stop it. False when it cannot be closed; it stays held,
// and a capture it ran goes on as before the open was asked for. A capture that cannot be seen
// is not stopped but left for the close to end, so that a refused close cannot leave it stopped.
bool releaseHeldCamera() {
  if (!quessaro.cameraHeld) return true;
  int32_t state = POA_STATE_CLOSED;
  const bool stateKnown = POAGetCameraState(quessaro.cameraId, &state) == POA_OK;
  const bool exposing = stateKnown && state == POA_STATE_EXPOSING;
  if (stateKnown) POAStopExposure(quessaro.cameraId);
  if (!closedOrGone(POACloseCamera(quessaro.cameraId))) {
    if (exposing) POAStartExposure(quessaro.cameraId, 0);
    return false;
  }
  quessaro.cameraHeld = false;
  return true;
}

// Size of the camera list's text buffer, terminator included.
constexpr size_t kCameraListBytes = 500;

}  // namespace

extern "C" {

// Camera list and opening.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libNumberCams(JNIEnv*, jobject) {
  return POAGetCameraCount();
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Quessaro_libCamNames(JNIEnv* env, jobject) {
  char names[kCameraListBytes];
  buildCameraNameList(names, sizeof names);
  return newJavaString(env, names);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libCheckLink(JNIEnv*, jobject) {
  return POAGetCameraCount() <= 0 ? 1 : 0;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libInitCam(JNIEnv* env, jobject obj, jint index) {
  POACameraProperties properties{};
  if (POAGetCameraProperties(index, &properties) != POA_OK || !releaseHeldCamera()) {
    logMessage(env, obj, "could not init camera");
    return kFailure;
  }
  // The frame size, its block and the wait described the earlier camera's frames: frames are
  // refused until a start fixes them for this one.
  quessaro.frameSize = 0;
  quessaro.imageBuffer.reset();
  quessaro.frameTimeoutMs = kFrameTimeoutUntilExposureMs;
  quessaro.frameLimitFps = 0;
  quessaro.cameraProperties = properties;
  quessaro.cameraId = properties.cameraId;
  if (POAOpenCamera(quessaro.cameraId) != POA_OK) {
    logMessage(env, obj, "could not init camera");
    return kFailure;
  }
  if (POAInitCamera(quessaro.cameraId) != POA_OK) {
    // So that the next open begins clean; one that cannot be closed stays held, for the next
    // open or libCloseCam to let go.
    quessaro.cameraHeld = !closedOrGone(POACloseCamera(quessaro.cameraId));
    return kFailure;
  }
  quessaro.cameraHeld = true;
  // Binning and sample depth keep their values across openings, but the camera starts at bin 1
  // in 8 bits: told nothing, it would send frames that frameSize does not describe. Whatever it
  // refuses falls back to what it really has.
  if (quessaro.sixteenBit && !sendSampleDepth(true)) {
    logMessage(env, obj, "could not set video mode");
    quessaro.sixteenBit = false;
  }
  if (quessaro.binning != 1 && !sendBinning(quessaro.binning)) quessaro.binning = 1;
  // The frame wait follows this camera's own exposure; unread, it stays at the wait of a camera
  // whose exposure is not known yet.
  POAConfigValue exposure;
  std::memset(&exposure, 0, sizeof exposure);
  POABool automatic = POA_FALSE;
  if (POAGetConfig(quessaro.cameraId, POA_EXPOSURE, &exposure, &automatic) == POA_OK) {
    quessaro.frameTimeoutMs = frameTimeoutFor(exposure.intValue, lowByteFlag(automatic) == JNI_TRUE);
  }
  // And its frame-rate limit, which may space frames further apart than the exposure does.
  POAConfigValue limit;
  std::memset(&limit, 0, sizeof limit);
  if (POAGetConfig(quessaro.cameraId, POA_FRAME_LIMIT, &limit, &automatic) == POA_OK) {
    quessaro.frameLimitFps = limit.intValue;
  }
  return kSuccess;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libCloseCam(JNIEnv*, jobject) {
  const POAStatus status = POACloseCamera(quessaro.cameraId);
  if (closedOrGone(status)) quessaro.cameraHeld = false;
  return status;
}

// Region, binning and sample depth.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libSetClip(JNIEnv* env, jobject obj, jint x, jint y,
                                                                     jint width, jint height) {
  // Size first, then position. A refused position writes the region in force back: its size,
  // then its start, which the camera may have moved to fit the new size in.
  int32_t oldWidth = 0;
  int32_t oldHeight = 0;
  int32_t oldX = 0;
  int32_t oldY = 0;
  const auto apply = [&] {
    if (POASetImageSize(quessaro.cameraId, width, height) != POA_OK) return Change::kRefused;
    if (POASetImageStartPos(quessaro.cameraId, x, y) == POA_OK) return Change::kTaken;
    const bool restored = POASetImageSize(quessaro.cameraId, oldWidth, oldHeight) == POA_OK &&
                          POASetImageStartPos(quessaro.cameraId, oldX, oldY) == POA_OK;
    return restored ? Change::kRefused : Change::kLeftChanged;
  };
  const bool taken = POAGetImageSize(quessaro.cameraId, &oldWidth, &oldHeight) == POA_OK &&
                     POAGetImageStartPos(quessaro.cameraId, &oldX, &oldY) == POA_OK &&
                     changeGeometry(true, apply);
  if (!taken) {
    logMessage(env, obj, "could not set clip");
    return kFailure;
  }
  return kSuccess;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libSetBinning(JNIEnv*, jobject, jint factor) {
  if (factor <= 0) return kFailure;  // binning divides the maximum size
  // A refused factor is not in force: the maxima and frame sizes keep following the camera.
  if (!changeGeometry(factor != quessaro.binning,
                      [&] { return sendBinning(factor) ? Change::kTaken : Change::kRefused; }))
    return kFailure;
  quessaro.binning = factor;
  return kSuccess;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetMaxBinning(JNIEnv*, jobject) {
  jint count = 0;
  for (int32_t factor : quessaro.cameraProperties.bins) {
    if (factor <= 0) break;
    ++count;
  }
  return count;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetMaxWidth(JNIEnv*, jobject) {
  return quessaro.cameraProperties.maxWidth / quessaro.binning;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetMaxHeight(JNIEnv*, jobject) {
  return quessaro.cameraProperties.maxHeight / quessaro.binning;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetWidth(JNIEnv*, jobject) {
  int32_t width = 0;
  int32_t height = 0;
  return POAGetImageSize(quessaro.cameraId, &width, &height) == POA_OK ? width : 0;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetHeight(JNIEnv*, jobject) {
  int32_t width = 0;
  int32_t height = 0;
  return POAGetImageSize(quessaro.cameraId, &width, &height) == POA_OK ? height : 0;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libSetVideoMode(JNIEnv* env, jobject obj,
                                                                          jint mode) {
  // Only mode 2 asks for 16-bit samples; every other mode gives 8-bit ones. A refused depth is
  // not in force: frameSize keeps describing the samples that the camera really sends.
  const bool sixteenBit = mode == 2;
  if (!changeGeometry(sixteenBit != quessaro.sixteenBit,
                      [&] { return sendSampleDepth(sixteenBit) ? Change::kTaken : Change::kRefused; })) {
    logMessage(env, obj, "could not set video mode");
    return kFailure;
  }
  quessaro.sixteenBit = sixteenBit;
  return kSuccess;
}

// Acquisition and frames.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libStartAcquisition(JNIEnv* env, jobject obj) {
  if (!allocImageBuffer(env, obj)) {
    logMessage(env, obj, "Could not allocate image buffer");
    return kFailure;
  }
  logMessage(env, obj, "starting acquisition");
  // 0: continuous capture, one frame per libAcquireSingleFrame until stopped.
  return POAStartExposure(quessaro.cameraId, 0) == POA_OK ? kSuccess : kFailure;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libStopAcquisition(JNIEnv* env, jobject obj) {
  logMessage(env, obj, "stop capture");
  return POAStopExposure(quessaro.cameraId);
}

// One length test, one pin, one SDK call that writes the frame straight into the host's array,
// one release: nothing is copied or allocated here.
JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libAcquireSingleFrame(JNIEnv* env, jobject obj,
                                                                                jint, jbyteArray frameArray,
                                                                                jint,
                                                                                jboolean useArrayElements) {
  if (frameArray == nullptr) {  // no array to measure or pin
    logMessage(env, obj, "invalid memory");
    return kFailure;
  }
  PinnedFrameArray frame(env, obj, frameArray);
  if (frame.length() != quessaro.frameSize) {
    logMessage(env, obj, "invalid payload size");
    return kFailure;
  }
  jbyte* data = frame.pin(useArrayElements != JNI_FALSE);
  if (data == nullptr) return kFailure;  // "invalid memory" is logged
  if (!quessaro.imageBuffer) {
    frame.log().message("invalid memory");  // sent once the array is released
    return kFailure;
  }
  // The wait for the frame happens here, with the array pinned.
  const POAStatus status =
      POAGetImageData(quessaro.cameraId, reinterpret_cast<uint8_t*>(data), quessaro.frameSize, frameWaitMs());
  frame.release();
  if (status != POA_OK) {
    logMessageWithValue(env, obj, "image capture failed with code: ", status);
    return kFailure;
  }
  return kSuccess;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetLostFrames(JNIEnv*, jobject) {
  int32_t count = 0;
  return POAGetDroppedImagesCount(quessaro.cameraId, &count) == POA_OK ? count : 0;
}

// Settings by PropertyId. An id without a config reaches no SDK call.

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Quessaro_libIsAvailable(JNIEnv*, jobject,
                                                                             jint propertyId) {
  POAConfig config = 0;
  POAConfigAttributes attributes{};
  if (!mapControlToConfig(propertyId, &config) || !findConfigAttributes(config, &attributes))
    return JNI_FALSE;
  return lowByteFlag(attributes.isWritable);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetValue(JNIEnv*, jobject, jint propertyId) {
  POAConfig config = 0;
  if (!mapControlToConfig(propertyId, &config)) return 0;
  POAConfigValue value;
  std::memset(&value, 0, sizeof value);
  POABool automatic = POA_FALSE;
  return POAGetConfig(quessaro.cameraId, config, &value, &automatic) == POA_OK ? value.intValue : 0;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetMin(JNIEnv*, jobject, jint propertyId) {
  POAConfig config = 0;
  POAConfigAttributes attributes{};
  if (!mapControlToConfig(propertyId, &config) || !findConfigAttributes(config, &attributes)) return 0;
  return attributes.minValue.intValue;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetMax(JNIEnv*, jobject, jint propertyId) {
  POAConfig config = 0;
  POAConfigAttributes attributes{};
  if (!mapControlToConfig(propertyId, &config) || !findConfigAttributes(config, &attributes)) return 0;
  return attributes.maxValue.intValue;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libSetValue(JNIEnv*, jobject, jint propertyId,
                                                                      jint value, jboolean automatic) {
  POAConfig config = 0;
  if (!mapControlToConfig(propertyId, &config)) return kFailure;
  const bool isAuto = automatic != JNI_FALSE;
  POAConfigValue setting;
  std::memset(&setting, 0, sizeof setting);
  setting.intValue = value;
  if (POASetConfig(quessaro.cameraId, config, setting, isAuto ? POA_TRUE : POA_FALSE) != POA_OK)
    return kFailure;
  // The frame wait follows the exposure that the camera took; a refused one leaves it as it was.
  if (propertyId == 1) quessaro.frameTimeoutMs = frameTimeoutFor(value, isAuto);
  if (config == POA_FRAME_LIMIT) quessaro.frameLimitFps = value;
  return kSuccess;
}

// Sensor data.

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetTemp(JNIEnv*, jobject) {
  POAConfigValue value;
  std::memset(&value, 0, sizeof value);
  POABool automatic = POA_FALSE;
  if (POAGetConfig(quessaro.cameraId, POA_TEMPERATURE, &value, &automatic) != POA_OK) return 0.0f;
  return static_cast<jfloat>(value.floatValue);
}

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetElectronsPerADU(JNIEnv*, jobject) {
  POAConfigValue value;
  std::memset(&value, 0, sizeof value);
  POABool automatic = POA_FALSE;
  if (POAGetConfig(quessaro.cameraId, POA_ELECTRONS_PER_ADU, &value, &automatic) != POA_OK) return 0.0f;
  return static_cast<jfloat>(value.intValue);  // the SDK gives this config in its integer member
}

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetPixelSize(JNIEnv*, jobject) {
  return static_cast<jfloat>(quessaro.cameraProperties.pixelSizeUm);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetBitDepth(JNIEnv*, jobject) {
  return quessaro.cameraProperties.bitDepth;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Quessaro_libIsColorCam(JNIEnv*, jobject) {
  return lowByteFlag(quessaro.cameraProperties.isColorCamera);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Quessaro_libBayerPattern(JNIEnv*, jobject) {
  return quessaro.cameraProperties.bayerPattern;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Quessaro_libIsUSB3(JNIEnv*, jobject) {
  return usb3();
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Quessaro_libIsUSB3Camera(JNIEnv*, jobject) {
  return usb3();
}

// Guide pulses: the ST-4 output of the direction is on for as long as this thread sleeps.

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Quessaro_libPulseGuide(JNIEnv* env, jobject obj,
                                                                        jint direction, jint durationMs) {
  if (direction < 0 || direction > 3) {
    logMessageWithValue(env, obj, "guide pulse refused, no such direction: ", direction);
    return;
  }
  if (durationMs < 0) {
    logMessageWithValue(env, obj, "guide pulse refused, negative duration: ", durationMs);
    return;
  }
  logMessageWithValue(env, obj, "start guiding -> direction: ", direction);
  const POAConfig config = POA_GUIDE_NORTH + direction;
  POAConfigValue on;
  std::memset(&on, 0, sizeof on);
  on.intValue = 1;
  const POAStatus started = POASetConfig(quessaro.cameraId, config, on, POA_FALSE);
  Sleep(static_cast<DWORD>(durationMs));
  POAConfigValue off;
  std::memset(&off, 0, sizeof off);
  const POAStatus stopped = POASetConfig(quessaro.cameraId, config, off, POA_FALSE);
  // An output left on drives the mount on until the next pulse of its direction ends: a refused
  // switch-off is sent once more.
  const POAStatus stoppedAgain =
      stopped == POA_OK ? POA_OK : POASetConfig(quessaro.cameraId, config, off, POA_FALSE);
  if (started != POA_OK) logMessageWithValue(env, obj, "guiding start failed with: ", started);
  if (stopped != POA_OK) logMessageWithValue(env, obj, "guiding stop failed with: ", stopped);
  if (stoppedAgain != POA_OK) logMessageWithValue(env, obj, "guiding stop failed with: ", stoppedAgain);
}

// Camera texts.

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetCameraVendor(JNIEnv* env, jobject) {
  return newJavaString(env, "PlayerOne");
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetCameraModel(JNIEnv* env, jobject) {
  char model[sizeof quessaro.cameraProperties.cameraModelName];
  copySdkText(model, sizeof model, quessaro.cameraProperties.cameraModelName,
              sizeof quessaro.cameraProperties.cameraModelName);
  return newJavaString(env, model);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetCameraFirmwareVersion(JNIEnv* env,
                                                                                         jobject) {
  return unknownText(env);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetCameraUniqueID(JNIEnv* env, jobject) {
  return unknownText(env);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Quessaro_libGetErrorDesc(JNIEnv* env, jobject) {
  return newJavaString(env, "");  // failures go to the log instead
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Quessaro_libShowDialog(JNIEnv*, jobject) {}

}  // extern "C"
