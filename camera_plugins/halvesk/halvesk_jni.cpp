// Halvesk's native methods: the host class Halvesk on top of pylon's USB3 Vision camera and stream grabber.
#include "qx_brennovar_tessaly_Halvesk.h"  // first: a wrong name or signature fails the build

#include <cstdint>
#include <limits>
#include <new>

#include "PylonIncludes.h"
#include "halvesk_camera.h"
#include "plugin_log.h"

using namespace Basler_UsbCameraParams;

namespace {

const char* const kDeviceClass = "BaslerUsb";
constexpr jsize kLutEntries = 4096;

enum class Bound { Value, Min, Max };

jint readFloat(GenApi::IFloat& feature, Bound bound, double scale) {
  const double value = bound == Bound::Value ? feature.GetValue()
                       : bound == Bound::Min ? feature.GetMin()
                                             : feature.GetMax();
  return truncateToInt(value * scale);
}

// The PropertyId table: ids 0 to 6, all floats, the exposure guard on id 1, the balance selector on
// 4 to 6.
jint readProperty(jint id, Bound bound) {
  if (id < 0 || id > 6) return 0;
  if (id == 1 && exposureGuard()) return 0;
  selectBalanceRatio(id);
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
  if (id < 0 || id > 6) return;
  if (id == 1 && exposureGuard()) return;
  selectBalanceRatio(id);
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
  if (exposureGuard()) return 0;
  return readFloat(halvesk.camera.ExposureTime, bound, 1.0);
}

// A camera text, or an empty text when the camera has none or cannot give it.
jstring cameraText(JNIEnv* env, GenApi::IString& feature) {
  const bool present =
      guarded(false, [&] { return GenApi::IsAvailable(feature) && !feature.GetValue().empty(); });
  if (present) {
    jstring text = guarded<jstring>(nullptr, [&] { return newJavaString(env, feature.GetValue().c_str()); });
    if (text != nullptr) return text;
  }
  return newJavaString(env, "");
}

}  // namespace

extern "C" {

// Link check, opening and closing.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libCheckLink(JNIEnv*, jobject) {
  return guarded(kFailure, [&]() -> jint {
    Pylon::PylonInitialize();
    // Ends one initialisation on return, so that each check leaves exactly one in force.
    Pylon::PylonAutoInitTerm autoInitTerm;
    Pylon::CTlFactory& factory = Pylon::CTlFactory::GetInstance();
    Pylon::ITransportLayer* layer = factory.CreateTl(kDeviceClass);
    if (layer == nullptr) {
      setErrorText("No transport layer");
      return 2;
    }
    Pylon::DeviceInfoList_t devices;
    if (layer->EnumerateDevices(devices) == 0) {
      setErrorText("No cam available");
      return 1;
    }
    return 0;
  });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libInitCam(JNIEnv* env, jobject obj) {
  return guarded(kFailure, [&]() -> jint {
    Pylon::ITransportLayer* layer = Pylon::CTlFactory::GetInstance().CreateTl(kDeviceClass);
    if (layer == nullptr) {
      setErrorText("No transport layer");
      return kFailure;
    }
    Pylon::DeviceInfoList_t devices;
    if (layer->EnumerateDevices(devices) == 0) {
      setErrorText("No cam available");
      return kFailure;
    }
    logMessage(env, obj, "init cam instance");
    Pylon::IPylonDevice* device = layer->CreateDevice(devices[0]);
    try {
      halvesk.camera.Attach(device, true);
    } catch (...) {
      layer->DestroyDevice(device);  // refused: nobody else would ever let go of it
      throw;
    }
    logMessage(env, obj, "open cam");
    halvesk.camera.Open(Pylon::AccessModeSet(Pylon::Stream) | Pylon::Control | Pylon::Event);
    logMessage(env, obj, "init grabber");
    halvesk.streamGrabber.Attach(halvesk.camera.GetStreamGrabber(0));
    logMessage(env, obj, "open grabber");
    halvesk.streamGrabber.Open();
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
    halvesk.streamGrabber.Close();
    // The grabber has let go of the grab buffers of an acquisition that was never stopped.
    releaseGrabBuffers(false);
    halvesk.camera.Close();
    // Letting go of the device lets a later libInitCam open a camera again.
    halvesk.streamGrabber.Detach();
    halvesk.camera.DestroyDevice();
    // Ends one of the initialisations that libCheckLink left in force.
    Pylon::PylonTerminate(true);
  });
}

// Acquisition and frames.

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libStartAcquisition(JNIEnv*, jobject,
                                                                             jint continuous) {
  return guarded(kFailure, [&]() -> jint {
    Pylon::CBaslerUsbCamera& camera = halvesk.camera;
    Pylon::CPylonUsbStreamGrabber& grabber = halvesk.streamGrabber;
    halvesk.continuousAcquisition = continuous;
    prepareAcquisition();
    camera.AcquisitionMode.SetValue(continuous != 0 ? AcquisitionMode_Continuous
                                                    : AcquisitionMode_SingleFrame);
    camera.ExposureMode.SetValue(halvesk.longExposure ? ExposureMode_TriggerWidth : ExposureMode_Timed);
    const int64_t payloadSize = camera.PayloadSize.GetValue();
    grabber.MaxBufferSize.SetValue(payloadSize);
    grabber.MaxNumBuffer.SetValue(kGrabBufferCount);
    grabber.PrepareGrab();
    // Records that a failed start left behind are released before the list starts again.
    releaseGrabBuffers(true);
    halvesk.grabBuffers.reserve(kGrabBufferCount);
    for (int i = 0; i < kGrabBufferCount; ++i) {
      GrabBuffer buffer;
      if (payloadSize >= 0 &&
          static_cast<uint64_t>(payloadSize) <= std::numeric_limits<std::ptrdiff_t>::max()) {
        buffer.data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(payloadSize)]);
      }
      if (buffer.data == nullptr) {
        throw GenICam::GenericException("Not enough memory to allocate image buffer", __FILE__, __LINE__);
      }
      buffer.handle = grabber.RegisterBuffer(buffer.data.get(), static_cast<size_t>(payloadSize));
      halvesk.grabBuffers.push_back(std::move(buffer));
    }
    for (const GrabBuffer& buffer : halvesk.grabBuffers) grabber.QueueBuffer(buffer.handle);
    if (continuous != 0) camera.AcquisitionStart.Execute();
    return kSuccess;
  });
}

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libStopAcquisition(JNIEnv*, jobject) {
  guardedVoid([] {
    halvesk.camera.AcquisitionStop.Execute();
    halvesk.streamGrabber.CancelGrab();
    Pylon::GrabResult result;
    while (halvesk.streamGrabber.RetrieveResult(result)) {
    }
    releaseGrabBuffers(true);
    halvesk.streamGrabber.FinishGrab();
  });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libAcquireSingleFrame(JNIEnv* env, jobject obj, jint,
                                                                               jbyteArray frame, jint,
                                                                               jboolean) {
  return guarded(kFailure, [&]() -> jint {
    if (halvesk.continuousAcquisition == 0) halvesk.camera.AcquisitionStart.Execute();
    if (!halvesk.streamGrabber.GetWaitObject().Wait(kFrameWaitMs)) return kSuccess;  // no frame: not counted
    Pylon::GrabResult result;
    if (!halvesk.streamGrabber.RetrieveResult(result)) return kSuccess;
    if (result.Status() == Pylon::Grabbed) {
      copyFrameToArray(env, obj, result, frame);
    } else {
      ++halvesk.lostFrames;
    }
    halvesk.streamGrabber.QueueBuffer(result.Handle());
    return kSuccess;
  });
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
    Pylon::CBaslerUsbCamera& camera = halvesk.camera;
    if (mode >= 0 && mode <= 2) {
      if (GenApi::IsImplemented(camera.BalanceRatioSelector)) {
        camera.PixelFormat.SetValue(bestBayer8Format());  // colour: 8-bit raw Bayer in every mode
      } else {
        // 12-bit samples, two bytes each, for both deeper modes.
        static const PixelFormatEnums mono[] = {PixelFormat_Mono8, PixelFormat_Mono12, PixelFormat_Mono12};
        camera.PixelFormat.SetValue(mono[mode]);
      }
    }
  });
}

JNIEXPORT jboolean JNICALL Java_qx_brennovar_tessaly_Halvesk_libIsColorCam(JNIEnv*, jobject) {
  return guarded<jboolean>(JNI_FALSE, [] {
    return GenApi::IsImplemented(halvesk.camera.BalanceRatioSelector) ? JNI_TRUE : JNI_FALSE;
  });
}

JNIEXPORT jint JNICALL Java_qx_brennovar_tessaly_Halvesk_libEnableBinning(JNIEnv*, jobject, jboolean on) {
  return guarded(kFailure, [&]() -> jint {
    const int64_t factor = on != JNI_FALSE ? 2 : 1;
    halvesk.camera.BinningHorizontal.SetValue(factor);
    halvesk.camera.BinningVertical.SetValue(factor);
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
        available = GenApi::IsImplemented(camera.BalanceRatioSelector);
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
    if (!exposureGuard()) setFloatInRange(halvesk.camera.ExposureTime, microseconds);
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
  guardedVoid([&] {
    if (GenApi::IsImplemented(halvesk.camera.ExposureAuto)) {
      halvesk.camera.ExposureAuto.SetValue(on != JNI_FALSE ? ExposureAuto_Continuous : ExposureAuto_Off);
    }
  });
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
  return guarded(0, [] {
    return GenApi::IsImplemented(halvesk.camera.ExposureAuto)
               ? lowBits(halvesk.camera.ExposureAuto.GetIntValue())
               : 0;
  });
}

// Look-up table.

JNIEXPORT void JNICALL Java_qx_brennovar_tessaly_Halvesk_libSetLUT(JNIEnv* env, jobject, jshortArray table) {
  // A table of fewer than 4096 entries is refused whole: no camera write, no Java exception.
  if (table == nullptr || env->GetArrayLength(table) < kLutEntries) {
    setErrorText("LUT array holds fewer than 4096 entries");
    return;
  }
  jshort entries[kLutEntries];
  env->GetShortArrayRegion(table, 0, kLutEntries, entries);
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    setErrorText("LUT array could not be read");
    return;
  }
  guardedVoid([&] {
    Pylon::CBaslerUsbCamera& camera = halvesk.camera;
    camera.LUTSelector.SetValue(LUTSelector_Luminance);
    for (jsize i = 0; i < kLutEntries; ++i) {
      camera.LUTIndex.SetValue(i);
      camera.LUTValue.SetValue(static_cast<int64_t>(entries[i]));
    }
  });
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
