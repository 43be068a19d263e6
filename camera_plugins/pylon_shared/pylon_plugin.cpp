// Both pylon plug-ins' helpers that need no camera: error text, conversions, Java strings, link check.
#include "pylon_plugin.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "plugin_log.h"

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

jint truncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<jint>::max())) return std::numeric_limits<jint>::max();
  if (value <= static_cast<double>(std::numeric_limits<jint>::min())) return std::numeric_limits<jint>::min();
  return static_cast<jint>(value);  // truncates toward zero
}

jint lowBits(int64_t value) {
  return static_cast<jint>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

jint readFloat(GenApi::IFloat& feature, Bound bound, double scale) {
  const double value = bound == Bound::Value ? feature.GetValue()
                       : bound == Bound::Min ? feature.GetMin()
                                             : feature.GetMax();
  return truncateToInt(value * scale);
}

void setFloatInRange(GenApi::IFloat& feature, double value) {
  const double minimum = feature.GetMin();
  const double maximum = feature.GetMax();
  if (minimum <= value && value <= maximum) feature.SetValue(value);
}

jstring newJavaString(JNIEnv* env, const char* text) {
  const char* source = text != nullptr ? text : "";
  std::string checked(std::strlen(source) + 1, '\0');
  copyValidText(&checked[0], checked.size(), source);
  jstring result = env->NewStringUTF(checked.c_str());
  if (result == nullptr) env->ExceptionClear();
  return result;
}

jstring cameraText(JNIEnv* env, GenApi::IString& feature) {
  const bool present =
      guarded(false, [&] { return GenApi::IsAvailable(feature) && !feature.GetValue().empty(); });
  if (present) {
    jstring text = guarded<jstring>(nullptr, [&] { return newJavaString(env, feature.GetValue().c_str()); });
    if (text != nullptr) return text;
  }
  return newJavaString(env, "");
}

jint checkLink(JNIEnv* env, jobject obj, const char* deviceClass, bool logSteps) {
  if (logSteps) logMessage(env, obj, "PylonInitialize");
  Pylon::PylonInitialize();
  // Ends one initialisation on return, so that each check leaves exactly one in force.
  Pylon::PylonAutoInitTerm autoInitTerm;
  if (logSteps) logMessage(env, obj, "CTlFactory::GetInstance");
  Pylon::CTlFactory& factory = Pylon::CTlFactory::GetInstance();
  if (logSteps) logMessage(env, obj, "CTlFactory::GetInstance");
  Pylon::ITransportLayer* layer = factory.CreateTl(deviceClass);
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
}
