// Halvesk's native methods: the host class Halvesk on top of pylon's USB3 Vision camera and stream grabber.
#include "qx_brennovar_tessaly_Halvesk.h"  // first: a wrong name or signature fails the build

#include "PylonIncludes.h"
#include "halvesk_camera.h"
#include "plugin_log.h"
#include "pylon_camera.h"
#include "pylon_plugin.h"

using namespace Basler_UsbCameraParams;

namespace {

const char* const kDeviceClass = "BaslerUsb";

// The PropertyId table: ids 0 to 6, all floats, the exposure guard on id 1, the balance selector on
// 4 to 6.
jint readProperty(jint id, Bound bound) {
  if (!reachProperty(halvesk, id, 6)) return 0;
  Pylon::CBaslerUsbCamera& camera = halvesk.camera;
  switch (id) {
    case 0:
      return readFloat(camera.Gain, bound, 1.0);
    case 1:
      return readFloat(camera.ExposureTime, bound, 1.0);
    case 2:
      return readFloat(camera.Gamma, bound, 100.0);
    case 3:
      return readFloat(camera.BlackLevel, bound, 1.0);
    default:  // 4 to 6
      return readFloat(camera.BalanceRatio, bound, 100.0);
  }
}

void writeProperty(jint id, jint value) {
  if (!reachProperty(halvesk, id, 6)) return;
  Pylon::CBaslerUsbCamera& camera = halvesk.camera;
  const double scaled = value * 0.01;  // the host's hundredths
  switch (id) {
    case 0:
      setFloatInRange(camera.Gain, value);
      break;
    case 1:
      setFloatInRange(camera.ExposureTime, value);
      break;
    case 2:
      setFloatInRange(camera.Gamma, scaled);
      break;
    case 3:
      setFloatInRange(camera.BlackLevel, value);
      break;
    default:  // 4 to 6
      setFloatInRange(camera.BalanceRatio, scaled);
      break;
  }
}

jint shutter(Bound bound) {
  if (exposureGuard(halvesk)) return 0;
  return readFloat(halvesk.camera.ExposureTime, bound, 1.0);
}

}  // namespace

extern "C" {

// Link check, opening and closing.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libCheckLink(JNIEnv* env, jobject obj) {
  // Quietly: this link check logs nothing.
  return guarded(kFailure,
                 [&] { return checkLink(env, obj, kDeviceClass, false, halvesk.pylonInitialisations); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libInitCam(JNIEnv* env, jobject obj) {
  return guarded(kFailure, [&]() -> jint {
    if (!openFirstCamera(halvesk, env, obj, kDeviceClass)) return kFailure;
    logMessage(env, obj, "remove limits");
    // USB3 Vision cameras start with automatic exposure and gain; the host sets both itself.
    if (GenApi::IsImplemented(halvesk.camera.ExposureAuto))
      halvesk.camera.ExposureAuto.SetValue(ExposureAuto_Off);
    if (GenApi::IsImplemented(halvesk.camera.GainAuto)) halvesk.camera.GainAuto.SetValue(GainAuto_Off);
    logMessage(env, obj, "prepareAcquisition");
    prepareAcquisition();
    return kSuccess;
  });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libCloseCam(JNIEnv*, jobject) {
  guardedVoid([] {
    const bool hadCamera = halvesk.camera.IsAttached();
    closeCamera(halvesk);
    // Ends one of the initialisations that this plug-in's libCheckLink left in force, and only
    // such a one: pylon may serve other users in the process, which hold their own.
    if (hadCamera && halvesk.pylonInitialisations > 0) {
      --halvesk.pylonInitialisations;
      Pylon::PylonTerminate(true);
    }
  });
}

// Acquisition and frames.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libStartAcquisition(JNIEnv*, jobject,
                                                                             jint continuous) {
  return guarded(kFailure, [&]() -> jint {
    halvesk.continuousAcquisition = continuous;
    prepareAcquisition();
    // No packet size to set on a USB3 Vision stream.
    startGrabbing(halvesk, configureAcquisition(halvesk));
    return kSuccess;
  });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libStopAcquisition(JNIEnv*, jobject) {
  guardedVoid([] { stopAcquisition(halvesk); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libAcquireSingleFrame(JNIEnv* env, jobject obj, jint,
                                                                               jbyteArray frame, jint,
                                                                               jboolean) {
  return guarded(kFailure, [&] { return acquireFrame(halvesk, env, obj, frame); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetLostFrames(JNIEnv*, jobject) {
  return halvesk.lostFrames;
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetError(JNIEnv* env, jobject) {
  return newJavaString(env, halvesk.errorText);
}

// Region, format, binning, long exposure.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libSetClip(JNIEnv* env, jobject obj, jint x, jint y,
                                                                    jint width, jint height) {
  logMessageWithValue(env, obj, "set new image offsetX", x);
  logMessageWithValue(env, obj, "set new image offsetY", y);
  logMessageWithValue(env, obj, "set new image width", width);
  logMessageWithValue(env, obj, "set new image height", height);
  return guarded(kFailure, [&]() -> jint {
    Pylon::CBaslerUsbCamera& camera = halvesk.camera;
    // Only logged: the host's values go to the camera unadjusted.
    logMessageWithValue(env, obj, "increment width", lowBits(camera.Width.GetInc()));
    logMessageWithValue(env, obj, "increment height", lowBits(camera.Height.GetInc()));
    // Offsets first to 0, so that the new size fits whatever the old region was.
    if (GenApi::IsWritable(camera.OffsetX)) camera.OffsetX.SetValue(0);
    if (GenApi::IsWritable(camera.OffsetY)) camera.OffsetY.SetValue(0);
    camera.Width.SetValue(width);
    camera.Height.SetValue(height);
    if (GenApi::IsWritable(camera.OffsetX)) camera.OffsetX.SetValue(x);
    if (GenApi::IsWritable(camera.OffsetY)) camera.OffsetY.SetValue(y);
    return kSuccess;
  });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetWidth(JNIEnv*, jobject) {
  return guarded(0, [] { return lowBits(halvesk.camera.Width.GetValue()); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetHeight(JNIEnv*, jobject) {
  return guarded(0, [] { return lowBits(halvesk.camera.Height.GetValue()); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetMaxWidth(JNIEnv*, jobject) {
  return guarded(0, [] { return lowBits(halvesk.camera.WidthMax.GetValue()); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetMaxHeight(JNIEnv*, jobject) {
  return guarded(0, [] { return lowBits(halvesk.camera.HeightMax.GetValue()); });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libSetVideoMode(JNIEnv*, jobject, jint mode) {
  guardedVoid([&] {
    // 12-bit samples, two bytes each, for both deeper modes.
    static const PixelFormatEnums mono[] = {PixelFormat_Mono8, PixelFormat_Mono12, PixelFormat_Mono12};
    setVideoModeFormat(halvesk.camera, mode, mono);
  });
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Halvesk_libIsColorCam(JNIEnv*, jobject) {
  return guarded<jboolean>(JNI_FALSE, [] { return isColourCamera(halvesk.camera) ? JNI_TRUE : JNI_FALSE; });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libEnableBinning(JNIEnv*, jobject, jboolean on) {
  return guarded(kFailure, [&]() -> jint {
    enableBinning(halvesk.camera, on);
    return kSuccess;
  });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libEnableLongExposureMode(JNIEnv*, jobject,
                                                                                   jboolean on) {
  halvesk.longExposure = on != JNI_FALSE;
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libToggleLineInverter(JNIEnv*, jobject,
                                                                               jboolean on) {
  guardedVoid([&] { halvesk.camera.LineInverter.SetValue(on != JNI_FALSE); });
}

// Properties by PropertyId.

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Halvesk_libIsAvailable(JNIEnv*, jobject, jint id) {
  return guarded<jboolean>(JNI_FALSE, [&]() -> jboolean {
    Pylon::CBaslerUsbCamera& camera = halvesk.camera;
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
        available = GenApi::IsAvailable(camera.BlackLevel);
        break;
      case 4:
      case 5:
      case 6:
        available = isColourCamera(camera);
        break;
      default:
        break;
    }
    return available ? JNI_TRUE : JNI_FALSE;
  });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetValue(JNIEnv*, jobject, jint id) {
  return guarded(0, [&] { return readProperty(id, Bound::Value); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetMin(JNIEnv*, jobject, jint id) {
  return guarded(0, [&] { return readProperty(id, Bound::Min); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetMax(JNIEnv*, jobject, jint id) {
  return guarded(0, [&] { return readProperty(id, Bound::Max); });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libSetValue(JNIEnv*, jobject, jint id, jint value) {
  guardedVoid([&] { writeProperty(id, value); });
}

// USB3 Vision cameras have no on/off switches for gamma or frame rate: every property is on.

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Halvesk_libIsEnabled(JNIEnv*, jobject, jint) {
  return JNI_TRUE;
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libSetEnabled(JNIEnv*, jobject, jint, jboolean) {}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Halvesk_libIsOnOffSupported(JNIEnv*, jobject, jint) {
  return JNI_FALSE;
}

// Exposure and gain in the camera's own units.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetShutterRaw(JNIEnv*, jobject) {
  return guarded(0, [] { return shutter(Bound::Value); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetShutterMin(JNIEnv*, jobject) {
  return guarded(0, [] { return shutter(Bound::Min); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetShutterMax(JNIEnv*, jobject) {
  return guarded(0, [] { return shutter(Bound::Max); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libSetShutterRaw(JNIEnv*, jobject,
                                                                          jint microseconds) {
  guardedVoid([&] {
    if (!exposureGuard(halvesk)) setFloatInRange(halvesk.camera.ExposureTime, microseconds);
  });
  return 0;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetGainRaw(JNIEnv*, jobject) {
  return guarded(0, [] { return readFloat(halvesk.camera.Gain, Bound::Value, 1.0); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetGainMin(JNIEnv*, jobject) {
  return guarded(0, [] { return readFloat(halvesk.camera.Gain, Bound::Min, 1.0); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetGainMax(JNIEnv*, jobject) {
  return guarded(0, [] { return readFloat(halvesk.camera.Gain, Bound::Max, 1.0); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libSetGainRaw(JNIEnv*, jobject, jint value) {
  guardedVoid([&] { setFloatInRange(halvesk.camera.Gain, value); });
  return 0;
}

// Frame rate, gamma and exposure time base have no features here; temperature, automatic exposure.

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libEnableFPS(JNIEnv*, jobject, jboolean) {}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libSetFPS(JNIEnv*, jobject, jfloat) {}

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetFPS(JNIEnv*, jobject) {
  return 0.0f;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libEnableGamma(JNIEnv*, jobject, jboolean) {
  return 0;
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Halvesk_libSupportsTimebase(JNIEnv*, jobject) {
  return JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libSetExposureTimebase(JNIEnv*, jobject, jfloat) {
  return 0;
}

JNIEXPORT jdouble JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetExposureTimebase(JNIEnv*, jobject) {
  return 0.0;
}

JNIEXPORT jdouble JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetTemperature(JNIEnv*, jobject) {
  return guarded(0.0, [] {
    Pylon::CBaslerUsbCamera& camera = halvesk.camera;
    if (!GenApi::IsImplemented(camera.DeviceTemperature) ||
        !GenApi::IsImplemented(camera.DeviceTemperatureSelector)) {
      return 0.0;
    }
    camera.DeviceTemperatureSelector.SetValue(DeviceTemperatureSelector_Coreboard);
    return camera.DeviceTemperature.GetValue();
  });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libEnableAutoExposure(JNIEnv*, jobject,
                                                                               jboolean on) {
  guardedVoid([&] { enableAutoExposure(halvesk.camera, on); });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libSetAutoExposureTargetValue(JNIEnv*, jobject,
                                                                                       jint value) {
  guardedVoid([&] {
    if (GenApi::IsImplemented(halvesk.camera.AutoTargetBrightness)) {
      halvesk.camera.AutoTargetBrightness.SetValue(static_cast<double>(value));
    }
  });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetAutoExposureEnabled(JNIEnv*, jobject) {
  return guarded(0, [] { return autoExposureEnabled(halvesk.camera); });
}

// Look-up table.

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libSetLUT(JNIEnv* env, jobject, jshortArray table) {
  setLookUpTable(halvesk.camera, env, table);
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libEnableLUT(JNIEnv*, jobject, jboolean on) {
  guardedVoid([&] { halvesk.camera.LUTEnable.SetValue(on != JNI_FALSE); });
  return 0;
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetLUTEnabled(JNIEnv*, jobject) {
  return guarded(0, [] { return halvesk.camera.LUTEnable.GetValue() ? 1 : 0; });
}

// Camera texts.

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetCameraVendor(JNIEnv* env, jobject) {
  return cameraText(env, halvesk.camera.DeviceVendorName);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetCameraModel(JNIEnv* env, jobject) {
  return cameraText(env, halvesk.camera.DeviceModelName);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetCameraFirmwareVersion(JNIEnv* env,
                                                                                        jobject) {
  return cameraText(env, halvesk.camera.DeviceFirmwareVersion);
}

JNIEXPORT jstring JNICALL Java_qx_brennovar_tessaly_Halvesk_libGetCameraUniqueID(JNIEnv* env, jobject) {
  return cameraText(env, halvesk.camera.DeviceUserID);
}

}  // extern "C"
