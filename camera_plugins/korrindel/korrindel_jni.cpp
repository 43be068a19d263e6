// Korrindel's native methods: the host class Korrindel on top of pylon's GigE camera and stream grabber.
#include "qx_brennovar_tessaly_Korrindel.h"  // first: a wrong name or signature fails the build

#include <cstdint>

#include "PylonIncludes.h"
#include "korrindel_camera.h"
#include "plugin_log.h"
#include "pylon_acquisition.h"
#include "pylon_features.h"
#include "pylon_plugin.h"
#include "pylon_state.h"

using namespace Basler_GigECameraParams;

namespace {

// What the natives both pylon plug-ins share need of Korrindel: its GigE feature names and steps.
struct Plugin {
  static KorrindelState& state() { return korrindel; }

  static constexpr const char* kDeviceClass = "BaslerGigE";
  // Halvesk sets this to false, so the two plug-ins differ in what their link check logs.
  static constexpr bool kLogLinkSteps = true;

  static void afterOpen(JNIEnv*, jobject) { removeParameterLimits(); }
  // The leading :: picks the free function from korrindel_camera.h. Without it the name would find
  // this member first, and the call would recurse without end.
  static void prepareAcquisition(bool longExposure) { ::prepareAcquisition(longExposure); }
  // The log line goes out before the write, so it still reaches the host when the stream grabber
  // refuses the setting with an exception.
  static void beforeGrab(JNIEnv* env, jobject obj) {
    logMessage(env, obj, "enable AutoPacketSize");
    korrindel.streamGrabber.AutoPacketSize.SetValue(true);
  }

  // Black level, frame rate (with its switch) and substrate voltage where the camera has them.
  static bool isAvailable(jint id) {
    Pylon::CBaslerGigECamera& camera = korrindel.camera;
    if (id == 3) return GenApi::IsAvailable(camera.BlackLevelRaw);
    // The rate counts as available only together with its switch, because id 7 is served by both
    // nodes: property() hands out the rate, libSetEnabled writes the switch.
    if (id == 7) {
      return GenApi::IsAvailable(camera.AcquisitionFrameRateAbs) &&
             GenApi::IsAvailable(camera.AcquisitionFrameRateEnable);
    }
    // Every id other than 3, 7 and 8 gives false without a look at the camera. Id 2 does too,
    // although property() reaches Gamma, so false here does not mean that property() has no node
    // for the id.
    return id == 8 && GenApi::IsAvailable(camera.SubstrateVoltage);
  }

  // Ids 0 to 8: the exposure guard on id 1, the balance selector on 4 to 6.
  template <typename Use>
  static void property(jint id, Use&& use) {
    // When this refuses, use is never called, so a caller must have its result preset. The default
    // case below also leans on the upper bound of 8: an id of 9 let through would end at the
    // balance ratio.
    if (!reachProperty(korrindel, id, 8)) return;
    Pylon::CBaslerGigECamera& camera = korrindel.camera;
    switch (id) {
      case 0:
        // GainRaw is an integer node and ExposureTimeAbs a float one, so use must accept both
        // kinds, as a generic lambda does. It must also return void, since its result is returned
        // from a void function.
        return use(camera.GainRaw, false);
      case 1:
        return use(camera.ExposureTimeAbs, false);
      case 2:
        return use(camera.Gamma, true);
      case 3:
        return use(camera.BlackLevelRaw, false);
      case 7:
        return use(camera.AcquisitionFrameRateAbs, true);
      case 8:
        return use(camera.SubstrateVoltage, false);
      // Ids 4, 5 and 6 share one node. Which colour it reads or writes depends on the balance
      // selector, which must be set before use runs.
      default:  // 4 to 6
        return use(camera.BalanceRatioAbs, true);
    }
  }

  static GenApi::IFloat& exposure(Pylon::CBaslerGigECamera& camera) { return camera.ExposureTimeAbs; }
  // Gain and auto target are integer nodes here but floats in Halvesk, so code shared by both
  // plug-ins cannot assume one value type.
  static GenApi::IInteger& gain(Pylon::CBaslerGigECamera& camera) { return camera.GainRaw; }
  static GenApi::IInteger& autoTarget(Pylon::CBaslerGigECamera& camera) { return camera.AutoTargetValue; }
};

}  // namespace

// Must be defined before the include, which is expanded on the spot, and must match the class name
// in the Java_ functions below.
#define PYLON_CLASS Korrindel
#include "pylon_natives.h"

extern "C" {

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libCloseCam(JNIEnv*, jobject) {
  // pylon stays initialised for the rest of the process.
  guardedVoid(korrindel, [] { closeCamera(korrindel); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libSetClip(JNIEnv* env, jobject obj, jint x,
                                                                      jint y, jint width, jint height) {
  logMessageWithValue(env, obj, "set new image width", width);
  logMessageWithValue(env, obj, "set new image height", height);
  return guarded(korrindel, kFailure, [&] {
    // Halvesk passes true here to write the offsets only where the camera allows it; this plug-in
    // does not ask for that condition.
    return setRegion(korrindel, Region{x, y, width, height}, false);
  });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libSetVideoMode(JNIEnv*, jobject, jint mode) {
  guardedVoid(korrindel, [&] {
    static const PixelFormatEnums mono[] = {PixelFormat_Mono8, PixelFormat_Mono12, PixelFormat_Mono16};
    setVideoModeFormat(korrindel, mode, mono);
    // Comes after the format change and in the same body, so an exception from that change skips
    // it.
    removeParameterLimits();
  });
}

// Gamma and frame rate have on/off switches.

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Korrindel_libIsEnabled(JNIEnv*, jobject, jint id) {
  // The type is spelled out because JNI_FALSE is a plain int constant, from which a jboolean would
  // not be deduced.
  return guarded<jboolean>(korrindel, JNI_FALSE, [&]() -> jboolean {
    if (id == 2) return korrindel.camera.GammaEnable.GetValue() ? JNI_TRUE : JNI_FALSE;
    if (id == 7) return korrindel.camera.AcquisitionFrameRateEnable.GetValue() ? JNI_TRUE : JNI_FALSE;
    // A property without a switch counts as on: id 0 gives true here and false from
    // libIsOnOffSupported.
    return JNI_TRUE;
  });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libSetEnabled(JNIEnv*, jobject, jint id,
                                                                         jboolean on) {
  // Ids other than 2 and 7 write nothing.
  guardedVoid(korrindel, [&] {
    if (id == 2) korrindel.camera.GammaEnable.SetValue(on != JNI_FALSE);
    if (id == 7) korrindel.camera.AcquisitionFrameRateEnable.SetValue(on != JNI_FALSE);
  });
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Korrindel_libIsOnOffSupported(JNIEnv*, jobject,
                                                                                   jint id) {
  // Decided by the id alone, with no camera access and so no guard; true does not tell whether the
  // attached camera has the switch.
  return id == 2 || id == 7 ? JNI_TRUE : JNI_FALSE;
}

// Frame rate, gamma, time base, temperature.

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libEnableFPS(JNIEnv*, jobject, jboolean on) {
  // The same switch that libSetEnabled writes for id 7, so the later of the two calls wins.
  guardedVoid(korrindel, [&] { korrindel.camera.AcquisitionFrameRateEnable.SetValue(on != JNI_FALSE); });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Korrindel_libSetFPS(JNIEnv*, jobject,
                                                                     jfloat framesPerSecond) {
  // Writes the rate only; the switch keeps its state until libEnableFPS or libSetEnabled changes
  // it.
  guardedVoid(korrindel, [&] { setFloatInRange(korrindel.camera.AcquisitionFrameRateAbs, framesPerSecond); });
}

JNIEXPORT jfloat JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetFPS(JNIEnv*, jobject) {
  return guarded(korrindel, 0.0f,
                 [] { return static_cast<jfloat>(korrindel.camera.AcquisitionFrameRateAbs.GetValue()); });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libEnableGamma(JNIEnv*, jobject, jboolean on) {
  // The same switch as id 2 of libSetEnabled, but here the host gets a result code back.
  return guardedChange(korrindel, [&] { korrindel.camera.GammaEnable.SetValue(on != JNI_FALSE); });
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Korrindel_libSupportsTimebase(JNIEnv*, jobject) {
  return guarded<jboolean>(korrindel, JNI_FALSE, [] {
    return GenApi::IsImplemented(korrindel.camera.ExposureTimeBaseAbs) ? JNI_TRUE : JNI_FALSE;
  });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Korrindel_libSetExposureTimebase(JNIEnv*, jobject,
                                                                                  jfloat timebase) {
  return guardedChange(korrindel, [&] {
    // Without this node nothing is written and the body ends normally, just as after a successful
    // write; libSupportsTimebase tells the two cases apart.
    if (GenApi::IsImplemented(korrindel.camera.ExposureTimeBaseAbs))
      korrindel.camera.ExposureTimeBaseAbs.SetValue(timebase);
  });
}

JNIEXPORT jdouble JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetExposureTimebase(JNIEnv*, jobject) {
  return guarded(korrindel, 0.0, [] {
    return GenApi::IsImplemented(korrindel.camera.ExposureTimeBaseAbs)
               ? korrindel.camera.ExposureTimeBaseAbs.GetValue()
               : 0.0;
  });
}

JNIEXPORT jdouble JNICALL Java_qx_brennovar_tessaly_Korrindel_libGetTemperature(JNIEnv*, jobject) {
  return guarded(korrindel, 0.0, [] {
    // 0.0 also stands for a camera without this node, so the host cannot tell it from a true
    // reading of zero degrees.
    return GenApi::IsImplemented(korrindel.camera.TemperatureAbs) ? korrindel.camera.TemperatureAbs.GetValue()
                                                                  : 0.0;
  });
}

}  // extern "C"
