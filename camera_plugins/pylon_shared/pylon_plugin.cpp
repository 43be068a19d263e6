// Both pylon plug-ins' helpers that need no camera: error text, conversions, Java strings, link check.
#include "pylon_plugin.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "plugin_log.h"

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

jstring cameraText(JNIEnv* env, GenApi::IString& feature) {
  const bool present =
      guarded(false, [&] { return GenApi::IsAvailable(feature) && !feature.GetValue().empty(); });
  if (present) {
    jstring text =
        guarded<jstring>(nullptr, [&] { return newCheckedJavaString(env, feature.GetValue().c_str()); });
    if (text != nullptr) return text;
  }
  return newJavaString(env, "");
}

jint checkLink(JNIEnv* env, jobject obj, const char* deviceClass, bool logSteps, int32_t& initialisations) {
  if (logSteps) logMessage(env, obj, "PylonInitialize");
  Pylon::PylonInitialize();
  ++initialisations;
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
