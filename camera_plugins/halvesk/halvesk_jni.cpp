// Halvesk's native methods: the host class Halvesk on top of pylon's USB3 Vision camera and stream grabber.
#include "qx_brennovar_tessaly_Halvesk.h"  // first: a wrong name or signature fails the build

#include "PylonIncludes.h"
#include "halvesk_camera.h"
#include "plugin_log.h"
#include "pylon_acquisition.h"
#include "pylon_features.h"
#include "pylon_plugin.h"
#include "pylon_state.h"

using namespace Basler_UsbCameraParams;

namespace {

// What the natives both pylon plug-ins share need of Halvesk: its USB3 Vision feature names and steps.
struct Plugin {
  static HalveskState& state() { return halvesk; }

  static constexpr const char* kDeviceClass = "BaslerUsb";
  static constexpr bool kLogLinkSteps = false;  // this link check logs nothing

  // No limits to lift; USB3 Vision cameras start with automatic exposure and gain, and the host
  // sets both itself.
  static void afterOpen(JNIEnv*, jobject) {
    Pylon::CBaslerUsbCamera& camera = halvesk.camera;
    if (GenApi::IsImplemented(camera.ExposureAuto)) camera.ExposureAuto.SetValue(ExposureAuto_Off);
    if (GenApi::IsImplemented(camera.GainAuto)) camera.GainAuto.SetValue(GainAuto_Off);
  }
  static void prepareAcquisition(bool longExposure) { ::prepareAcquisition(longExposure); }
  static void beforeGrab(JNIEnv*, jobject) {}  // no packet size on a USB3 Vision stream

  // The black level where the camera has it; no ids beyond the colour balance.
  static bool isAvailable(jint id) { return id == 3 && GenApi::IsAvailable(halvesk.camera.BlackLevel); }

  // Ids 0 to 6, all floats: the exposure guard on id 1, the balance selector on 4 to 6.
  template <typename Use>
  static void property(jint id, Use&& use) {
    if (!reachProperty(halvesk, id, 6)) return;
    Pylon::CBaslerUsbCamera& camera = halvesk.camera;
    switch (id) {
      case 0:
        return use(camera.Gain, false);
      case 1:
        return use(camera.ExposureTime, false);
      case 2:
        return use(camera.Gamma, true);
      case 3:
        return use(camera.BlackLevel, false);
      default:  // 4 to 6
        return use(camera.BalanceRatio, true);
    }
  }

  static GenApi::IFloat& exposure(Pylon::CBaslerUsbCamera& camera) { return camera.ExposureTime; }
  static GenApi::IFloat& gain(Pylon::CBaslerUsbCamera& camera) { return camera.Gain; }
  static GenApi::IFloat& autoTarget(Pylon::CBaslerUsbCamera& camera) { return camera.AutoTargetBrightness; }
};

}  // namespace

#define PYLON_CLASS Halvesk
#include "pylon_natives.h"

extern "C" {

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libCloseCam(JNIEnv*, jobject) {
  const bool hadCamera = halvesk.camera.IsAttached();
  guardedVoid(halvesk, [] { closeCamera(halvesk); });
  // Ends one of the initialisations that this plug-in's libCheckLink left in force, and only
  // such a one: pylon may serve other users in the process, which hold their own. A close that
  // met a refusal has let go of the camera all the same.
  if (hadCamera && halvesk.pylonInitialisations > 0) {
    --halvesk.pylonInitialisations;
    guardedVoid(halvesk, [] { Pylon::PylonTerminate(true); });
  }
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libSetClip(JNIEnv* env, jobject obj, jint x, jint y,
                                                                    jint width, jint height) {
  logMessageWithValue(env, obj, "set new image offsetX", x);
  logMessageWithValue(env, obj, "set new image offsetY", y);
  logMessageWithValue(env, obj, "set new image width", width);
  logMessageWithValue(env, obj, "set new image height", height);
  return guarded(halvesk, kFailure, [&]() -> jint {
    Pylon::CBaslerUsbCamera& camera = halvesk.camera;
    // Only logged: the host's values go to the camera unadjusted.
    logMessageWithValue(env, obj, "increment width", lowBits(camera.Width.GetInc()));
    logMessageWithValue(env, obj, "increment height", lowBits(camera.Height.GetInc()));
    // Offsets only where the camera lets them be written.
    return setRegion(halvesk, Region{x, y, width, height}, true);
  });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libSetVideoMode(JNIEnv*, jobject, jint mode) {
  guardedVoid(halvesk, [&] {
    // 12-bit samples, two bytes each, for both deeper modes.
    static const PixelFormatEnums mono[] = {PixelFormat_Mono8, PixelFormat_Mono12, PixelFormat_Mono12};
    setVideoModeFormat(halvesk, mode, mono);
  });
}

// USB3 Vision cameras have no on/off switches for gamma or frame rate: every property is on.

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Halvesk_libIsEnabled(JNIEnv*, jobject, jint) {
  return JNI_TRUE;
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libSetEnabled(JNIEnv*, jobject, jint, jboolean) {}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Halvesk_libIsOnOffSupported(JNIEnv*, jobject, jint) {
  return JNI_FALSE;
}

// Frame rate, gamma and exposure time base have no features here; temperature.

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
  return guarded(halvesk, 0.0, [] {
    Pylon::CBaslerUsbCamera& camera = halvesk.camera;
    if (!GenApi::IsImplemented(camera.DeviceTemperature) ||
        !GenApi::IsImplemented(camera.DeviceTemperatureSelector)) {
      return 0.0;
    }
    camera.DeviceTemperatureSelector.SetValue(DeviceTemperatureSelector_Coreboard);
    return camera.DeviceTemperature.GetValue();
  });
}

}  // extern "C"
