// Korrindel's native methods: the host class Korrindel on top of pylon's GigE camera and stream grabber.
#include "qx_brennovar_tessaly_Korrindel.h"  // first: a wrong name or signature fails the build

#include <cstdint>

#include "PylonIncludes.h"
#include "korrindel_camera.h"
#include "plugin_log.h"
#include "pylon_camera.h"
#include "pylon_plugin.h"

using namespace Basler_GigECameraParams;

namespace {

const char* const kDeviceClass = "BaslerGigE";

jint readInteger(GenApi::IInteger& feature, Bound bound) {
  return lowBits(bound == Bound::Value ? feature.GetValue()
                 : bound == Bound::Min ? feature.GetMin()
                                       : feature.GetMax());
}

// The PropertyId table: ids 0 to 8, the exposure guard on id 1, the balance selector on 4 to 6.
jint readProperty(jint id, Bound bound) {
  if (!reachProperty(korrindel, id, 8)) return 0;
  Pylon::CBaslerGigECamera& camera = korrindel.camera;
  switch (id) {
    case 0:
      return readInteger(camera.GainRaw, bound);
    case 1:
      return readFloat(camera.ExposureTimeAbs, bound, 1.0);
    case 2:
      return readFloat(camera.Gamma, bound, 100.0);
    case 3:
      return readInteger(camera.BlackLevelRaw, bound);
    case 7:
      return readFloat(camera.AcquisitionFrameRateAbs, bound, 100.0);
    case 8:
      return readInteger(camera.SubstrateVoltage, bound);
    default:  // 4 to 6
      return readFloat(camera.BalanceRatioAbs, bound, 100.0);
  }
}

void writeProperty(jint id, jint value) {
  if (!reachProperty(korrindel, id, 8)) return;
  Pylon::CBaslerGigECamera& camera = korrindel.camera;
  const double scaled = value * 0.01;  // the host's hundredths
  switch (id) {
    case 0:
      setIntegerInRange(camera.GainRaw, value);
      break;
    case 1:
      setFloatInRange(camera.ExposureTimeAbs, value);
      break;
    case 2:
      setFloatInRange(camera.Gamma, scaled);
      break;
    case 3:
      setIntegerInRange(camera.BlackLevelRaw, value);
      break;
    case 7:
      setFloatInRange(camera.AcquisitionFrameRateAbs, scaled);
      break;
    case 8:
      setIntegerInRange(camera.SubstrateVoltage, value);
      break;
    default:  // 4 to 6
      setFloatInRange(camera.BalanceRatioAbs, scaled);
      break;
  }
}

jint shutter(Bound bound) {
  if (exposureGuard(korrindel)) return 0;
  return readFloat(korrindel.camera.ExposureTimeAbs, bound, 1.0);
}

}  // namespace

extern "C" {

// Link check, opening and closing.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libCheckLink(JNIEnv* env, jobject obj) {
  return guarded(kFailure,
                 [&] { return checkLink(env, obj, kDeviceClass, true, korrindel.pylonInitialisations); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libInitCam(JNIEnv* env, jobject obj) {
  return guarded(kFailure, [&]() -> jint {
    if (!openFirstCamera(korrindel, env, obj, kDeviceClass)) return kFailure;
    logMessage(env, obj, "remove limits");
    removeParameterLimits();
    logMessage(env, obj, "prepareAcquisition");
    prepareAcquisition();
    return kSuccess;
  });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libCloseCam(JNIEnv*, jobject) {
  guardedVoid([] { closeCamera(korrindel); });
}

// Acquisition and frames.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libStartAcquisition(JNIEnv* env, jobject obj,
                                                                               jint continuous) {
  return guarded(kFailure, [&]() -> jint {
    korrindel.continuousAcquisition = continuous;
    prepareAcquisition();
    const int64_t payloadSize = configureAcquisition(korrindel);
    logMessage(env, obj, "enable AutoPacketSize");
    korrindel.streamGrabber.AutoPacketSize.SetValue(true);
    startGrabbing(korrindel, payloadSize);
    return kSuccess;
  });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libStopAcquisition(JNIEnv*, jobject) {
  guardedVoid([] { stopAcquisition(korrindel); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libAcquireSingleFrame(JNIEnv* env, jobject obj,
                                                                                 jint, jbyteArray frame, jint,
                                                                                 jboolean) {
  return guarded(kFailure, [&] { return acquireFrame(korrindel, env, obj, frame); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetLostFrames(JNIEnv*, jobject) {
  return korrindel.lostFrames;
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetError(JNIEnv* env, jobject) {
  return newJavaString(env, korrindel.errorText);
}

// Region, format, binning, long exposure.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libSetClip(JNIEnv* env, jobject obj, jint x,
                                                                      jint y, jint width, jint height) {
  logMessageWithValue(env, obj, "set new image width", width);
  logMessageWithValue(env, obj, "set new image height", height);
  return guarded(kFailure, [&]() -> jint {
    Pylon::CBaslerGigECamera& camera = korrindel.camera;
    // Offsets first to 0, so that the new size fits whatever the old region was.
    camera.OffsetX.SetValue(0);
    camera.OffsetY.SetValue(0);
    camera.Width.SetValue(width);
    camera.Height.SetValue(height);
    camera.OffsetX.SetValue(x);
    camera.OffsetY.SetValue(y);
    return kSuccess;
  });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetWidth(JNIEnv*, jobject) {
  return guarded(0, [] { return lowBits(korrindel.camera.Width.GetValue()); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetHeight(JNIEnv*, jobject) {
  return guarded(0, [] { return lowBits(korrindel.camera.Height.GetValue()); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetMaxWidth(JNIEnv*, jobject) {
  return guarded(0, [] { return lowBits(korrindel.camera.WidthMax.GetValue()); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetMaxHeight(JNIEnv*, jobject) {
  return guarded(0, [] { return lowBits(korrindel.camera.HeightMax.GetValue()); });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libSetVideoMode(JNIEnv*, jobject, jint mode) {
  guardedVoid([&] {
    static const PixelFormatEnums mono[] = {PixelFormat_Mono8, PixelFormat_Mono12, PixelFormat_Mono16};
    setVideoModeFormat(korrindel.camera, mode, mono);
    removeParameterLimits();
  });
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Korrindel_libIsColorCam(JNIEnv*, jobject) {
  return guarded<jboolean>(JNI_FALSE, [] { return isColourCamera(korrindel.camera) ? JNI_TRUE : JNI_FALSE; });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libEnableBinning(JNIEnv*, jobject, jboolean on) {
  return guarded(kFailure, [&]() -> jint {
    enableBinning(korrindel.camera, on);
    return kSuccess;
  });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libEnableLongExposureMode(JNIEnv*, jobject,
                                                                                     jboolean on) {
  korrindel.longExposure = on != JNI_FALSE;
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libToggleLineInverter(JNIEnv*, jobject,
                                                                                 jboolean on) {
  guardedVoid([&] { korrindel.camera.LineInverter.SetValue(on != JNI_FALSE); });
}

// Properties by PropertyId.

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Korrindel_libIsAvailable(JNIEnv*, jobject, jint id) {
  return guarded<jboolean>(JNI_FALSE, [&]() -> jboolean {
    Pylon::CBaslerGigECamera& camera = korrindel.camera;
    bool available = false;
    switch (id) {
      case 0:
      case 1:
        available = true;
        break;
      case 2:
        available = GenApi::IsAvailable(camera.Gamma);
        break;
      case 3:
        available = GenApi::IsAvailable(camera.BlackLevelRaw);
        break;
      case 4:
      case 5:
      case 6:
        available = isColourCamera(camera);
        break;
      case 7:
        available = GenApi::IsAvailable(camera.AcquisitionFrameRateAbs) &&
                    GenApi::IsAvailable(camera.AcquisitionFrameRateEnable);
        break;
      case 8:
        available = GenApi::IsAvailable(camera.SubstrateVoltage);
        break;
      default:
        break;
    }
    return available ? JNI_TRUE : JNI_FALSE;
  });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetValue(JNIEnv*, jobject, jint id) {
  return guarded(0, [&] { return readProperty(id, Bound::Value); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetMin(JNIEnv*, jobject, jint id) {
  return guarded(0, [&] { return readProperty(id, Bound::Min); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetMax(JNIEnv*, jobject, jint id) {
  return guarded(0, [&] { return readProperty(id, Bound::Max); });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libSetValue(JNIEnv*, jobject, jint id,
                                                                       jint value) {
  guardedVoid([&] { writeProperty(id, value); });
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Korrindel_libIsEnabled(JNIEnv*, jobject, jint id) {
  return guarded<jboolean>(JNI_FALSE, [&]() -> jboolean {
    if (id == 2) return korrindel.camera.GammaEnable.GetValue() ? JNI_TRUE : JNI_FALSE;
    if (id == 7) return korrindel.camera.AcquisitionFrameRateEnable.GetValue() ? JNI_TRUE : JNI_FALSE;
    return JNI_TRUE;
  });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libSetEnabled(JNIEnv*, jobject, jint id,
                                                                         jboolean on) {
  guardedVoid([&] {
    if (id == 2) korrindel.camera.GammaEnable.SetValue(on != JNI_FALSE);
    if (id == 7) korrindel.camera.AcquisitionFrameRateEnable.SetValue(on != JNI_FALSE);
  });
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Korrindel_libIsOnOffSupported(JNIEnv*, jobject,
                                                                                   jint id) {
  return id == 2 || id == 7 ? JNI_TRUE : JNI_FALSE;
}

// Exposure and gain in the camera's own units.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetShutterRaw(JNIEnv*, jobject) {
  return guarded(0, [] { return shutter(Bound::Value); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetShutterMin(JNIEnv*, jobject) {
  return guarded(0, [] { return shutter(Bound::Min); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetShutterMax(JNIEnv*, jobject) {
  return guarded(0, [] { return shutter(Bound::Max); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libSetShutterRaw(JNIEnv*, jobject,
                                                                            jint microseconds) {
  guardedVoid([&] {
    if (!exposureGuard(korrindel)) setFloatInRange(korrindel.camera.ExposureTimeAbs, microseconds);
  });
  return 0;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetGainRaw(JNIEnv*, jobject) {
  return guarded(0, [] { return readInteger(korrindel.camera.GainRaw, Bound::Value); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetGainMin(JNIEnv*, jobject) {
  return guarded(0, [] { return readInteger(korrindel.camera.GainRaw, Bound::Min); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetGainMax(JNIEnv*, jobject) {
  return guarded(0, [] { return readInteger(korrindel.camera.GainRaw, Bound::Max); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libSetGainRaw(JNIEnv*, jobject, jint value) {
  guardedVoid([&] { setIntegerInRange(korrindel.camera.GainRaw, value); });
  return 0;
}

// Frame rate, gamma, time base, temperature, automatic exposure.

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libEnableFPS(JNIEnv*, jobject, jboolean on) {
  guardedVoid([&] { korrindel.camera.AcquisitionFrameRateEnable.SetValue(on != JNI_FALSE); });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libSetFPS(JNIEnv*, jobject,
                                                                     jfloat framesPerSecond) {
  guardedVoid([&] { setFloatInRange(korrindel.camera.AcquisitionFrameRateAbs, framesPerSecond); });
}

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetFPS(JNIEnv*, jobject) {
  return guarded(0.0f,
                 [] { return static_cast<jfloat>(korrindel.camera.AcquisitionFrameRateAbs.GetValue()); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libEnableGamma(JNIEnv*, jobject, jboolean on) {
  guardedVoid([&] { korrindel.camera.GammaEnable.SetValue(on != JNI_FALSE); });
  return 0;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Korrindel_libSupportsTimebase(JNIEnv*, jobject) {
  return guarded<jboolean>(JNI_FALSE, [] {
    return GenApi::IsImplemented(korrindel.camera.ExposureTimeBaseAbs) ? JNI_TRUE : JNI_FALSE;
  });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libSetExposureTimebase(JNIEnv*, jobject,
                                                                                  jfloat timebase) {
  guardedVoid([&] {
    if (GenApi::IsImplemented(korrindel.camera.ExposureTimeBaseAbs))
      korrindel.camera.ExposureTimeBaseAbs.SetValue(timebase);
  });
  return 0;
}

JNIEXPORT jdouble JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetExposureTimebase(JNIEnv*, jobject) {
  return guarded(0.0, [] {
    return GenApi::IsImplemented(korrindel.camera.ExposureTimeBaseAbs)
               ? korrindel.camera.ExposureTimeBaseAbs.GetValue()
               : 0.0;
  });
}

JNIEXPORT jdouble JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetTemperature(JNIEnv*, jobject) {
  return guarded(0.0, [] {
    return GenApi::IsImplemented(korrindel.camera.TemperatureAbs) ? korrindel.camera.TemperatureAbs.GetValue()
                                                                  : 0.0;
  });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libEnableAutoExposure(JNIEnv*, jobject,
                                                                                 jboolean on) {
  guardedVoid([&] { enableAutoExposure(korrindel.camera, on); });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libSetAutoExposureTargetValue(JNIEnv*, jobject,
                                                                                         jint value) {
  guardedVoid([&] {
    if (GenApi::IsImplemented(korrindel.camera.AutoTargetValue))
      korrindel.camera.AutoTargetValue.SetValue(value);
  });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetAutoExposureEnabled(JNIEnv*, jobject) {
  return guarded(0, [] { return autoExposureEnabled(korrindel.camera); });
}

// Look-up table.

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libSetLUT(JNIEnv* env, jobject,
                                                                     jshortArray table) {
  setLookUpTable(korrindel.camera, env, table);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libEnableLUT(JNIEnv*, jobject, jboolean on) {
  guardedVoid([&] { korrindel.camera.LUTEnable.SetValue(on != JNI_FALSE); });
  return 0;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetLUTEnabled(JNIEnv*, jobject) {
  return guarded(0, [] { return korrindel.camera.LUTEnable.GetValue() ? 1 : 0; });
}

// Camera texts.

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetCameraVendor(JNIEnv* env, jobject) {
  return cameraText(env, korrindel.camera.DeviceVendorName);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetCameraModel(JNIEnv* env, jobject) {
  return cameraText(env, korrindel.camera.DeviceModelName);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetCameraFirmwareVersion(JNIEnv* env,
                                                                                          jobject) {
  return cameraText(env, korrindel.camera.DeviceFirmwareVersion);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetCameraUniqueID(JNIEnv* env, jobject) {
  return cameraText(env, korrindel.camera.DeviceUserID);
}

}  // extern "C"
