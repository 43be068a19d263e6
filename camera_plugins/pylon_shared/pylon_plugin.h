// What both pylon plug-ins share beyond the camera family: results, limits, grab buffers, feature
// conversions.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "PylonIncludes.h"

// Result codes of the native methods.
constexpr jint kSuccess = 0;
constexpr jint kFailure = 3;

// How long a frame request waits for a grab result.
constexpr unsigned int kFrameWaitMs = 1500;
// Grab buffers per acquisition.
constexpr int kGrabBufferCount = 10;
// Entries of the camera's luminance look-up table.
constexpr jsize kLutEntries = 4096;

// One grab buffer: a block of PayloadSize bytes and the handle the stream grabber gave it (null
// once it is deregistered); requeueOwed while the grabber has refused to take it back.
struct GrabBuffer {
  std::unique_ptr<uint8_t[]> data;
  Pylon::StreamBufferHandle handle = nullptr;
  bool requeueOwed = false;
};

// Where the stream grabber's grab stands: not prepared; prepared but serving no frames (left
// over by a failed start or a refused stop, for the next start, stop or close to end); serving
// frames.
enum class GrabStage { Idle, Prepared, Running };

// A 64-bit feature value as the host's int: its low 32 bits.
jint lowBits(int64_t value);

// Which of a feature's numbers a read wants.
enum class Bound { Value, Min, Max };

// A feature's value, minimum or maximum as the host's int: an integer's low 32 bits, a float
// scaled and truncated.
jint readFeature(GenApi::IInteger& feature, Bound bound);
jint readFeature(GenApi::IFloat& feature, Bound bound, double scale = 1.0);

// Write value only when it lies within the feature's minimum and maximum, both included; the
// integer form widens the int with its sign.
void setFloatInRange(GenApi::IFloat& feature, double value);
void setIntegerInRange(GenApi::IInteger& feature, jint value);

// The host's int written in range, to whichever kind of feature a camera family has.
inline void setInRange(GenApi::IFloat& feature, jint value) {
  setFloatInRange(feature, value);
}
inline void setInRange(GenApi::IInteger& feature, jint value) {
  setIntegerInRange(feature, value);
}
