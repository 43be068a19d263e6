// Both pylon plug-ins' helpers that need no camera record: conversions, ranged feature writes.
#include "pylon_plugin.h"

#include "plugin_number.h"

jint lowBits(int64_t value) {
  // Going through unsigned types drops the high bits by modulo arithmetic instead of clamping:
  // 4294967297 gives 1, and 3000000000 gives -1294967296.
  return static_cast<jint>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

jint readFeature(GenApi::IInteger& feature, Bound bound) {
  return lowBits(bound == Bound::Value ? feature.GetValue()
                 : bound == Bound::Min ? feature.GetMin()
                                       : feature.GetMax());
}

jint readFeature(GenApi::IFloat& feature, Bound bound, double scale) {
  const double value = bound == Bound::Value ? feature.GetValue()
                       : bound == Bound::Min ? feature.GetMin()
                                             : feature.GetMax();
  // Scaling comes before truncation so that hundredths survive: 1.25 with scale 100 gives 125, not
  // 100.
  return truncateToJavaInt(value * scale);
}

void setFloatInRange(GenApi::IFloat& feature, double value) {
  const double minimum = feature.GetMin();
  const double maximum = feature.GetMax();
  // An out-of-range value is dropped without an exception, so guardedChange still answers
  // kSuccess; NaN fails both comparisons and is never written.
  if (minimum <= value && value <= maximum) feature.SetValue(value);
}

void setIntegerInRange(GenApi::IInteger& feature, jint value) {
  const int64_t wide = value;
  const int64_t minimum = feature.GetMin();
  const int64_t maximum = feature.GetMax();
  // Compared in 64 bits because limits may exceed a jint: a maximum of 4294967295 cut to 32 bits
  // would be -1 and shut out 5.
  if (minimum <= wide && wide <= maximum) feature.SetValue(wide);
}
