// The host's frame array pinned for one frame: the direct form and the copy form.
#pragma once

#include <jni.h>

#include <cstddef>

#include "plugin_log.h"

// Direct form: the camera data reaches the array while it is pinned. The length is read at
// construction, before any pin; the destructor releases on every path that pinned, with mode 0,
// and only then sends the lines kept while the array was pinned.
//
//   PinnedFrameArray frame(env, obj, array);
//   if (frame.length() != expected) ...
//   jbyte* dst = frame.pin(useArrayElements);
//   if (dst == nullptr) return 3;              // "invalid memory" already logged
//   ... the SDK writes into dst; failures go to frame.log() ...
//   frame.release();                            // or leave it to the destructor
class PinnedFrameArray {
 public:
  // Which log function reports a pin that yields no pointer: the plug-ins that log only
  // formatted lines use logFormatted for it too.
  enum class PinFailureLog { Text, Formatted };

  // A null array has length 0 and pins to nullptr ("invalid memory"), without a JNI call.
  PinnedFrameArray(JNIEnv* env, jobject obj, jbyteArray array,
                   PinFailureLog failureLog = PinFailureLog::Text);
  ~PinnedFrameArray();
  PinnedFrameArray(const PinnedFrameArray&) = delete;
  PinnedFrameArray& operator=(const PinnedFrameArray&) = delete;

  // The array's length in elements (bytes), read before pinning.
  jsize length() const { return length_; }

  // Pins with GetByteArrayElements when useElements, else GetPrimitiveArrayCritical. Yields
  // nullptr after logging "invalid memory" when the JVM gives no pointer: nothing to release.
  jbyte* pin(bool useElements);

  // Lines to send after the release (no JNI call may be made while a critical pin is held).
  DeferredLog& log() { return log_; }

  // Releases the pin with mode 0, if one is held, then sends the kept lines. Idempotent.
  void release();

 private:
  JNIEnv* env_;
  jobject obj_;
  jbyteArray array_;
  jsize length_;
  jbyte* data_ = nullptr;
  bool elements_ = false;
  PinFailureLog failureLog_;
  DeferredLog log_;
};

// Copy form, its shared part: the frame already sits in an SDK buffer. Pins the array
// critically, copies count bytes (the caller has checked them against the array's length,
// read before this call) and releases with mode 0 right after the copy. False when the JVM gave
// no pointer; nothing was copied then.
bool copyIntoFrameArray(JNIEnv* env, jbyteArray array, const void* source, size_t count);
