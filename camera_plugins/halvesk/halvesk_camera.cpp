// Halvesk's state and shared helpers: error text, ranges, trigger set-up, grab buffers, frame copy.
#include "halvesk_camera.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "frame_array.h"
#include "plugin_log.h"

HalveskState halvesk;

using namespace Basler_UsbCameraParams;

namespace {

bool continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Length of the well-formed character at text (1 to 3 bytes, as modified UTF-8 has them), or 0.
size_t characterLength(const unsigned char* text) {
  const unsigned char lead = text[0];
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(text[1]) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(text[1]) || !continuation(text[2])) return 0;
    if (lead == 0xE0 && text[1] < 0xA0) return 0;  // overlong
    return 3;
  }
  return 0;  // a stray continuation byte, or a form the JVM does not take (4 bytes)
}

}  // namespace

void copyValidText(char* target, size_t capacity, const char* text) {
  if (capacity == 0) return;
  size_t used = 0;
  const unsigned char* source = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
  while (*source != 0) {
    size_t length = characterLength(source);
    const unsigned char* from = source;
    if (length == 0) {
      from = reinterpret_cast<const unsigned char*>("?");
      length = 1;
      source += 1;
    } else {
      source += length;
    }
    if (used + length >= capacity) break;  // only whole characters
    std::memcpy(target + used, from, length);
    used += length;
  }
  target[used] = '\0';
}

void setErrorText(const char* text) {
  copyValidText(halvesk.errorText, sizeof halvesk.errorText, text);
}

jint truncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<jint>::max())) return std::numeric_limits<jint>::max();
  if (value <= static_cast<double>(std::numeric_limits<jint>::min())) return std::numeric_limits<jint>::min();
  return static_cast<jint>(value);  // truncates toward zero
}

jint lowBits(int64_t value) {
  return static_cast<jint>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

void setFloatInRange(GenApi::IFloat& feature, double value) {
  const double minimum = feature.GetMin();
  const double maximum = feature.GetMax();
  if (minimum <= value && value <= maximum) feature.SetValue(value);
}

void prepareAcquisition() {
  Pylon::CBaslerUsbCamera& camera = halvesk.camera;
  if (GenApi::IsAvailable(camera.TriggerSelector.GetEntry(TriggerSelector_FrameStart))) {
    camera.TriggerSelector.SetValue(TriggerSelector_FrameStart);
    if (halvesk.longExposure) {
      camera.TriggerMode.SetValue(TriggerMode_On);
      camera.TriggerSource.SetValue(TriggerSource_Line1);
      camera.LineSelector.SetValue(LineSelector_Line1);
    } else {
      camera.TriggerMode.SetValue(TriggerMode_Off);
    }
  }
  camera.ExposureMode.SetValue(halvesk.longExposure ? ExposureMode_TriggerWidth : ExposureMode_Timed);
}

PixelFormatEnums bestBayer8Format() {
  static const PixelFormatEnums preferred[] = {PixelFormat_BayerBG8, PixelFormat_BayerGB8,
                                               PixelFormat_BayerGR8};
  for (PixelFormatEnums format : preferred) {
    if (GenApi::IsAvailable(halvesk.camera.PixelFormat.GetEntry(format))) return format;
  }
  return PixelFormat_BayerRG8;
}

void selectBalanceRatio(jint id) {
  Pylon::CBaslerUsbCamera& camera = halvesk.camera;
  if (!GenApi::IsImplemented(camera.BalanceRatioSelector)) return;
  switch (id) {
    case 4:
      camera.BalanceRatioSelector.SetValue(BalanceRatioSelector_Red);
      break;
    case 5:
      camera.BalanceRatioSelector.SetValue(BalanceRatioSelector_Blue);
      break;
    case 6:
      camera.BalanceRatioSelector.SetValue(BalanceRatioSelector_Green);
      break;
    default:
      break;
  }
}

bool exposureGuard() {
  return halvesk.longExposure || halvesk.camera.ExposureMode.GetValue() == ExposureMode_TriggerWidth;
}

void copyFrameToArray(JNIEnv* env, jobject obj, const Pylon::GrabResult& result, jbyteArray frame) {
  if (frame == nullptr) {  // nothing to pin: as a failed pin
    ++halvesk.lostFrames;
    logMessage(env, obj, "invalid memory");
    return;
  }
  const jsize length = env->GetArrayLength(frame);
  const size_t payload = result.GetPayloadSize();
  if (payload < static_cast<size_t>(length)) {
    ++halvesk.lostFrames;
    logMessageWithValue(env, obj, "invalid payload size", static_cast<jint>(payload));
    logMessageWithValue(env, obj, "expected payload size", length);
    return;
  }
  // A longer payload is cut to the array's length.
  if (!copyIntoFrameArray(env, frame, result.Buffer(), static_cast<size_t>(length))) {
    ++halvesk.lostFrames;
    logMessage(env, obj, "invalid memory");
  }
}

void releaseGrabBuffers(bool deregister) {
  std::vector<GrabBuffer>& buffers = halvesk.grabBuffers;
  size_t released = 0;
  try {
    for (; released < buffers.size(); ++released) {
      if (deregister) halvesk.streamGrabber.DeregisterBuffer(buffers[released].handle);
      buffers[released].data.reset();
    }
  } catch (...) {
    // The records not yet deregistered stay for the next attempt.
    buffers.erase(buffers.begin(), buffers.begin() + static_cast<std::ptrdiff_t>(released));
    throw;
  }
  buffers.clear();
}

jstring newJavaString(JNIEnv* env, const char* text) {
  const char* source = text != nullptr ? text : "";
  std::string checked(std::strlen(source) + 1, '\0');
  copyValidText(&checked[0], checked.size(), source);
  jstring result = env->NewStringUTF(checked.c_str());
  if (result == nullptr) env->ExceptionClear();
  return result;
}
