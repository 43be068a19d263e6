// Camera values as the host's ints: the one conversion every plug-in shares.
#pragma once

#include <jni.h>

// A camera value (often scaled by 100 or 10 for the host) as a Java int: truncated toward zero,
// held to the int range, 0 when it is not a number. A value that stands for a whole number but
// falls just short of it through the scaling (0.29 x 100 is 28.999999999999996) is that number,
// or the host would read back less than it set.
jint truncateToJavaInt(double value);
