// Korrindel's camera state record and the helpers its native methods share.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "PylonIncludes.h"

// One grab buffer: a block of PayloadSize bytes and the handle the stream grabber gave it.
struct GrabBuffer {
  std::unique_ptr<uint8_t[]> data;
  Pylon::StreamBufferHandle handle = nullptr;
};

// Process-wide, as the host expects: one camera per plug-in, whichever Java object calls.
struct KorrindelState {
  Pylon::CBaslerGigECamera camera;
  Pylon::CPylonGigEStreamGrabber streamGrabber;
  std::vector<GrabBuffer> grabBuffers;  // of the current acquisition, in registration order
  int32_t continuousAcquisition = 2;    // 0: one AcquisitionStart per frame request
  bool longExposure = false;
  int32_t lostFrames = 0;
  char errorText[256] = "";  // the last failure's description, never cleared
};

extern KorrindelState korrindel;

// Result codes of the native methods.
constexpr jint kSuccess = 0;
constexpr jint kFailure = 3;

// How long a frame request waits for a grab result.
constexpr unsigned int kFrameWaitMs = 1500;
// Grab buffers per acquisition.
constexpr int kGrabBufferCount = 10;

// Keeps text as errorText: at most 255 bytes, cut only between whole characters, with bytes
// that do not form UTF-8 replaced by '?', so that the host always gets a valid string.
void setErrorText(const char* text);

// Copies text into target (capacity bytes, terminator included) as libGetError and the camera
// texts hand it to NewStringUTF: cut between whole characters, malformed bytes as '?'.
void copyValidText(char* target, size_t capacity, const char* text);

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

// Writes value only when it lies within the feature's minimum and maximum, both included.
void setFloatInRange(GenApi::IFloat& feature, double value);
void setIntegerInRange(GenApi::IInteger& feature, jint value);

// Trigger and exposure-mode set-up for the next acquisition.
void prepareAcquisition();
// Lifts the camera's own limits of gain and frame rate where it offers that.
void removeParameterLimits();
// The first 8-bit Bayer format the camera offers, BayerRG8 when it offers none of the others.
Basler_GigECameraParams::PixelFormatEnums bestBayer8Format();
// Points BalanceRatioSelector at the colour of ids 4 to 6, on colour cameras.
void selectBalanceRatio(jint id);
// Exposure of id 1 is the trigger signal's business: in long-exposure mode or TriggerWidth.
bool exposureGuard();

// Copies one grabbed frame into the host's array, or counts it as lost.
void copyFrameToArray(JNIEnv* env, jobject obj, const Pylon::GrabResult& result, jbyteArray frame);

// Deregisters (when asked) and frees every grab buffer, in list order; the list ends empty
// unless a deregistration fails, which leaves that record and the ones after it.
void releaseGrabBuffers(bool deregister);

// A Java string of text, checked as copyValidText does; nullptr with nothing pending when the
// JVM has no memory for it.
jstring newJavaString(JNIEnv* env, const char* text);
