// The native methods both pylon plug-ins share, written once; each entry-point file includes this once.
//
// Before the include, that file defines PYLON_CLASS, the host class as a bare name (Korrindel),
// of which the export names are made, and a record Plugin of what differs per camera family:
//   state()                        the plug-in's state record;
//   kDeviceClass                   the transport layer's device class;
//   kLogLinkSteps                  whether libCheckLink logs its steps;
//   afterOpen(env, obj)            the set-up between the lines "remove limits" and "prepareAcquisition";
//   prepareAcquisition(long)       the trigger set-up, in long-exposure mode or not, at opening and
//                                  at every start (and to bring it back after a refused start);
//   beforeGrab(env, obj)           what a start sets on the stream grabber beyond its buffer limits;
//   isAvailable(id)                whether the camera has property id, for the ids beyond gain,
//                                  exposure, gamma and colour balance;
//   property(id, use)              the PropertyId table: calls use(feature, hundredths) with the
//                                  feature of id, after the exposure guard and the balance selector,
//                                  unless id has none (hundredths: a float the host sees times 100);
//   exposure(camera), gain(camera), autoTarget(camera)    the features behind the shutter, gain
//                                  and automatic-exposure target methods.
// The class's JNI header, which that file includes first, checks every name and signature here.

#include <jni.h>

#include <cstdint>
#include <type_traits>

#include "PylonIncludes.h"
#include "plugin_log.h"
#include "plugin_text.h"
#include "pylon_acquisition.h"
#include "pylon_features.h"
#include "pylon_lut.h"
#include "pylon_plugin.h"
#include "pylon_state.h"

#define PYLON_NATIVE_NAME(cls, method) Java_qx_brennovar_tessaly_##cls##_##method
#define PYLON_NATIVE_OF(cls, method) PYLON_NATIVE_NAME(cls, method)
#define PYLON_NATIVE(method) PYLON_NATIVE_OF(PYLON_CLASS, method)

namespace {

// A feature's value, minimum or maximum; 0, with the reason in the error text, when it fails.
template <typename Feature>
jint readGuarded(Feature& feature, Bound bound) {
  return guarded(Plugin::state(), 0, [&] { return readFeature(feature, bound); });
}

jint readShutter(Bound bound) {
  auto& state = Plugin::state();
  return exposureGuard(state) ? 0 : readFeature(Plugin::exposure(state.camera), bound);
}

// The PropertyId table's read and write, over the feature and scale that Plugin::property gives
// an id: floats in hundredths are read times 100 and written times 0.01, everything else as it is.
jint readProperty(jint id, Bound bound) {
  jint result = 0;
  Plugin::property(id, [&](auto& feature, bool hundredths) {
    if constexpr (std::is_base_of_v<GenApi::IFloat, std::decay_t<decltype(feature)>>) {
      result = readFeature(feature, bound, hundredths ? 100.0 : 1.0);
    } else {
      result = readFeature(feature, bound);
    }
  });
  return result;
}

void writeProperty(jint id, jint value) {
  Plugin::property(id, [&](auto& feature, bool hundredths) {
    if constexpr (std::is_base_of_v<GenApi::IFloat, std::decay_t<decltype(feature)>>) {
      setFloatInRange(feature, hundredths ? value * 0.01 : value);
    } else {
      setIntegerInRange(feature, value);
    }
  });
}

}  // namespace

extern "C" {

// Link check and opening.

JNIEXPORT jint JNICALL PYLON_NATIVE(libCheckLink)(JNIEnv* env, jobject obj) {
  auto& state = Plugin::state();
  return guarded(state, kFailure,
                 [&] { return checkLink(state, env, obj, Plugin::kDeviceClass, Plugin::kLogLinkSteps); });
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libInitCam)(JNIEnv* env, jobject obj) {
  auto& state = Plugin::state();
  return guarded(state, kFailure, [&]() -> jint {
    const bool opened = openFirstCamera(state, env, obj, Plugin::kDeviceClass, [&] {
      logMessage(env, obj, "remove limits");
      Plugin::afterOpen(env, obj);
      logMessage(env, obj, "prepareAcquisition");
      Plugin::prepareAcquisition(state.longExposure);
      state.preparedLongExposure = state.longExposure;
    });
    return opened ? kSuccess : kFailure;
  });
}

// Acquisition and frames.

JNIEXPORT jint JNICALL PYLON_NATIVE(libStartAcquisition)(JNIEnv* env, jobject obj, jint continuous) {
  auto& state = Plugin::state();
  return guarded(state, kFailure, [&] {
    return startAcquisition(
        state, continuous, [](bool longExposure) { Plugin::prepareAcquisition(longExposure); },
        [&] { Plugin::beforeGrab(env, obj); });
  });
}

JNIEXPORT void JNICALL PYLON_NATIVE(libStopAcquisition)(JNIEnv*, jobject) {
  auto& state = Plugin::state();
  guardedVoid(state, [&] { stopAcquisition(state); });
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libAcquireSingleFrame)(JNIEnv* env, jobject obj, jint, jbyteArray frame,
                                                           jint, jboolean) {
  auto& state = Plugin::state();
  return guarded(state, kFailure, [&] { return acquireFrame(state, env, obj, frame); });
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libGetLostFrames)(JNIEnv*, jobject) {
  return Plugin::state().lostFrames;
}

JNIEXPORT jstring JNICALL PYLON_NATIVE(libGetError)(JNIEnv* env, jobject) {
  return newJavaString(env, Plugin::state().errorText);
}

// Region, colour, binning, long exposure, line inverter.

JNIEXPORT jint JNICALL PYLON_NATIVE(libGetWidth)(JNIEnv*, jobject) {
  return readGuarded(Plugin::state().camera.Width, Bound::Value);
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libGetHeight)(JNIEnv*, jobject) {
  return readGuarded(Plugin::state().camera.Height, Bound::Value);
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libGetMaxWidth)(JNIEnv*, jobject) {
  return readGuarded(Plugin::state().camera.WidthMax, Bound::Value);
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libGetMaxHeight)(JNIEnv*, jobject) {
  return readGuarded(Plugin::state().camera.HeightMax, Bound::Value);
}

JNIEXPORT jboolean JNICALL PYLON_NATIVE(libIsColorCam)(JNIEnv*, jobject) {
  auto& state = Plugin::state();
  return guarded<jboolean>(state, JNI_FALSE, [&] { return isColourCamera(state) ? JNI_TRUE : JNI_FALSE; });
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libEnableBinning)(JNIEnv*, jobject, jboolean on) {
  auto& state = Plugin::state();
  return guarded(state, kFailure, [&]() -> jint {
    if (refusedWhileAcquiring(state)) return kFailure;
    enableBinning(state, on);
    return kSuccess;
  });
}

JNIEXPORT void JNICALL PYLON_NATIVE(libEnableLongExposureMode)(JNIEnv*, jobject, jboolean on) {
  Plugin::state().longExposure = on != JNI_FALSE;
}

JNIEXPORT void JNICALL PYLON_NATIVE(libToggleLineInverter)(JNIEnv*, jobject, jboolean on) {
  auto& state = Plugin::state();
  guardedVoid(state, [&] { state.camera.LineInverter.SetValue(on != JNI_FALSE); });
}

// Properties by PropertyId.

JNIEXPORT jboolean JNICALL PYLON_NATIVE(libIsAvailable)(JNIEnv*, jobject, jint id) {
  auto& state = Plugin::state();
  return guarded<jboolean>(state, JNI_FALSE, [&] {
    bool available = false;
    switch (id) {
      case 0:
      case 1:
        available = true;
        break;
      case 2:
        available = GenApi::IsAvailable(state.camera.Gamma);
        break;
      case 4:
      case 5:
      case 6:
        available = isColourCamera(state);
        break;
      default:
        available = Plugin::isAvailable(id);
        break;
    }
    return available ? JNI_TRUE : JNI_FALSE;
  });
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libGetValue)(JNIEnv*, jobject, jint id) {
  return guarded(Plugin::state(), 0, [&] { return readProperty(id, Bound::Value); });
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libGetMin)(JNIEnv*, jobject, jint id) {
  return guarded(Plugin::state(), 0, [&] { return readProperty(id, Bound::Min); });
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libGetMax)(JNIEnv*, jobject, jint id) {
  return guarded(Plugin::state(), 0, [&] { return readProperty(id, Bound::Max); });
}

JNIEXPORT void JNICALL PYLON_NATIVE(libSetValue)(JNIEnv*, jobject, jint id, jint value) {
  guardedVoid(Plugin::state(), [&] { writeProperty(id, value); });
}

// Exposure and gain in the camera's own units; the exposure under the exposure guard.

JNIEXPORT jint JNICALL PYLON_NATIVE(libGetShutterRaw)(JNIEnv*, jobject) {
  return guarded(Plugin::state(), 0, [] { return readShutter(Bound::Value); });
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libGetShutterMin)(JNIEnv*, jobject) {
  return guarded(Plugin::state(), 0, [] { return readShutter(Bound::Min); });
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libGetShutterMax)(JNIEnv*, jobject) {
  return guarded(Plugin::state(), 0, [] { return readShutter(Bound::Max); });
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libSetShutterRaw)(JNIEnv*, jobject, jint microseconds) {
  auto& state = Plugin::state();
  return guardedChange(state, [&] {
    if (!exposureGuard(state)) setInRange(Plugin::exposure(state.camera), microseconds);
  });
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libGetGainRaw)(JNIEnv*, jobject) {
  return readGuarded(Plugin::gain(Plugin::state().camera), Bound::Value);
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libGetGainMin)(JNIEnv*, jobject) {
  return readGuarded(Plugin::gain(Plugin::state().camera), Bound::Min);
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libGetGainMax)(JNIEnv*, jobject) {
  return readGuarded(Plugin::gain(Plugin::state().camera), Bound::Max);
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libSetGainRaw)(JNIEnv*, jobject, jint value) {
  auto& state = Plugin::state();
  return guardedChange(state, [&] { setInRange(Plugin::gain(state.camera), value); });
}

// Automatic exposure.

JNIEXPORT void JNICALL PYLON_NATIVE(libEnableAutoExposure)(JNIEnv*, jobject, jboolean on) {
  auto& state = Plugin::state();
  guardedVoid(state, [&] { enableAutoExposure(state, on); });
}

JNIEXPORT void JNICALL PYLON_NATIVE(libSetAutoExposureTargetValue)(JNIEnv*, jobject, jint value) {
  auto& state = Plugin::state();
  guardedVoid(state, [&] {
    // Unscaled and without a range check, to an integer or a float feature alike.
    auto& target = Plugin::autoTarget(state.camera);
    if (GenApi::IsImplemented(target)) target.SetValue(value);
  });
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libGetAutoExposureEnabled)(JNIEnv*, jobject) {
  auto& state = Plugin::state();
  return guarded(state, 0, [&] { return autoExposureEnabled(state); });
}

// Look-up table.

JNIEXPORT void JNICALL PYLON_NATIVE(libSetLUT)(JNIEnv* env, jobject, jshortArray table) {
  setLookUpTable(Plugin::state(), env, table);
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libEnableLUT)(JNIEnv*, jobject, jboolean on) {
  auto& state = Plugin::state();
  return guardedChange(state, [&] { state.camera.LUTEnable.SetValue(on != JNI_FALSE); });
}

JNIEXPORT jint JNICALL PYLON_NATIVE(libGetLUTEnabled)(JNIEnv*, jobject) {
  auto& state = Plugin::state();
  return guarded(state, 0, [&] { return state.camera.LUTEnable.GetValue() ? 1 : 0; });
}

// Camera texts.

JNIEXPORT jstring JNICALL PYLON_NATIVE(libGetCameraVendor)(JNIEnv* env, jobject) {
  return cameraText(Plugin::state(), env, Plugin::state().camera.DeviceVendorName);
}

JNIEXPORT jstring JNICALL PYLON_NATIVE(libGetCameraModel)(JNIEnv* env, jobject) {
  return cameraText(Plugin::state(), env, Plugin::state().camera.DeviceModelName);
}

JNIEXPORT jstring JNICALL PYLON_NATIVE(libGetCameraFirmwareVersion)(JNIEnv* env, jobject) {
  return cameraText(Plugin::state(), env, Plugin::state().camera.DeviceFirmwareVersion);
}

JNIEXPORT jstring JNICALL PYLON_NATIVE(libGetCameraUniqueID)(JNIEnv* env, jobject) {
  return cameraText(Plugin::state(), env, Plugin::state().camera.DeviceUserID);
}

}  // extern "C"

#undef PYLON_NATIVE
#undef PYLON_NATIVE_OF
#undef PYLON_NATIVE_NAME
