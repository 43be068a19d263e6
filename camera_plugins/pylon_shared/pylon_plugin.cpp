// Both pylon plug-ins' helpers that need no camera record: conversions, ranged feature writes.
#include "pylon_plugin.h"

#include <cmath>
#include <limits>

// Narrows camera feature values to the host's int and writes host values back within the feature's
// limits. Float reads saturate here after scaling, while integer reads wrap. The writers fetch the
// limits on each call and drop an outside value without telling the caller.
jint truncateToInt(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<jint>::max())) return std::numeric_limits<jint>::max();
  if (value <= static_cast<double>(std::numeric_limits<jint>::min())) return std::numeric_limits<jint>::min();
  return static_cast<jint>(value);  // truncates toward zero
}

jint lowBits(int64_t value) {
  // 4294967301, which is 2^32 + 5, gives 5.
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
  // Scaling before truncating keeps the fraction: 1.5 at scale 1000 gives 1500, not 1000.
  return truncateToInt(value * scale);
}

void setFloatInRange(GenApi::IFloat& feature, double value) {
  const double minimum = feature.GetMin();
  const double maximum = feature.GetMax();
  // NaN fails this test, so it is not written.
  if (minimum <= value && value <= maximum) feature.SetValue(value);
}

void setIntegerInRange(GenApi::IInteger& feature, jint value) {
  const int64_t wide = value;
  const int64_t minimum = feature.GetMin();
  const int64_t maximum = feature.GetMax();
  if (minimum <= wide && wide <= maximum) feature.SetValue(wide);
}
