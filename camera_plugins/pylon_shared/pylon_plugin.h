// What both pylon plug-ins share beyond the camera family: results, error text, guards, link check.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "PylonIncludes.h"
#include "plugin_text.h"

// Result codes of the native methods.
constexpr jint kSuccess = 0;
constexpr jint kFailure = 3;

// How long a frame request waits for a grab result.
constexpr unsigned int kFrameWaitMs = 1500;
// Grab buffers per acquisition.
constexpr int kGrabBufferCount = 10;
// Entries of the camera's luminance look-up table.
constexpr jsize kLutEntries = 4096;

// One grab buffer: a block of PayloadSize bytes and the handle the stream grabber gave it.
struct GrabBuffer {
  std::unique_ptr<uint8_t[]> data;
  Pylon::StreamBufferHandle handle = nullptr;
};

// Where the stream grabber's grab stands: not prepared; prepared by a start that has not
// completed (a failed one); started.
enum class GrabStage { Idle, Prepared, Running };

// Keeps text as the plug-in's errorText: at most 255 bytes, cut only between whole characters,
// with bytes that do not form UTF-8 replaced by '?', so that the host always gets a valid
// string. Each plug-in defines it over its own state record.
void setErrorText(const char* text);

// Runs body; no exception leaves it: an SDK failure (or any other) leaves its description in
// errorText and gives onFailure.
template <typename T, typename Body>
T guarded(T onFailure, Body&& body) {
  try {
    return body();
  } catch (const GenICam::GenericException& e) {
    setErrorText(e.GetDescription());
  } catch (const std::exception& e) {
    setErrorText(e.what());
  }
  return onFailure;
}

template <typename Body>
void guardedVoid(Body&& body) {
  guarded(0, [&] {
    body();
    return 0;
  });
}

// A feature value as the host's int: truncated toward zero, held to the int's range (NaN: 0).
jint truncateToInt(double value);
// A 64-bit feature value as the host's int: its low 32 bits.
jint lowBits(int64_t value);

// Which of a feature's numbers a read wants.
enum class Bound { Value, Min, Max };

// A float feature's value, minimum or maximum, scaled, as the host's int.
jint readFloat(GenApi::IFloat& feature, Bound bound, double scale);

// Writes value only when it lies within the feature's minimum and maximum, both included.
void setFloatInRange(GenApi::IFloat& feature, double value);

// A camera text, or an empty text when the camera has none or cannot give it.
jstring cameraText(JNIEnv* env, GenApi::IString& feature);

// Initialises pylon, leaving one initialisation in force, and looks for cameras of deviceClass:
// 0 one is reachable, 1 none ("No cam available"), 2 no transport layer ("No transport layer").
// With logSteps, each step is logged before it is taken; initialisations counts the
// initialisation left in force. SDK failures propagate.
jint checkLink(JNIEnv* env, jobject obj, const char* deviceClass, bool logSteps, int32_t& initialisations);
