// Camera values as the host's ints.
#include "plugin_number.h"

#include <cmath>

jint truncateToJavaInt(double value) {
  if (std::isnan(value)) return 0;
  const double nearest = std::nearbyint(value);
  if (std::fabs(value - nearest) <= 1e-12 * std::fmax(1.0, std::fabs(value))) value = nearest;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<jint>(value);  // toward zero
}
