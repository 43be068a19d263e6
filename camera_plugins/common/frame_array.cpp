// Pinning, filling and releasing the host's frame array.
#include "frame_array.h"

#include <cstring>

// Moves camera data into a Java byte array, either by lending out a pinned pointer until release
// or by one short pin around a memcpy. In the lending form, lines logged during the pin wait in
// log_ until the array is released.
PinnedFrameArray::PinnedFrameArray(JNIEnv* env, jobject obj, jbyteArray array, PinFailureLog failureLog)
    : env_(env),
      obj_(obj),
      array_(array),
      length_(array != nullptr ? env->GetArrayLength(array) : 0),
      failureLog_(failureLog) {}

PinnedFrameArray::~PinnedFrameArray() {
  release();
}

jbyte* PinnedFrameArray::pin(bool useElements) {
  // Remembered for release(), since each kind of pin must be given back by its own JNI call.
  elements_ = useElements;
  if (array_ == nullptr) {
    data_ = nullptr;
  } else if (useElements) {
    data_ = env_->GetByteArrayElements(array_, nullptr);
  } else {
    data_ = static_cast<jbyte*>(env_->GetPrimitiveArrayCritical(array_, nullptr));
  }
  if (data_ == nullptr) {
    if (array_ != nullptr) {
      // Cleared before logging, as the log's JNI calls must not run with an exception pending.
      env_->ExceptionClear();  // an OutOfMemoryError may be pending; the result code reports it
    }
    if (failureLog_ == PinFailureLog::Formatted) {
      logFormatted(env_, obj_, "invalid memory");
    } else {
      logMessage(env_, obj_, "invalid memory");
    }
  }
  return data_;
}

void PinnedFrameArray::release() {
  if (data_ != nullptr) {
    if (elements_) {
      env_->ReleaseByteArrayElements(array_, data_, 0);
    } else {
      env_->ReleasePrimitiveArrayCritical(array_, data_, 0);
    }
    // Makes a second release(), such as the destructor's, skip the JNI call.
    data_ = nullptr;
  }
  // Outside the check, so kept lines go out even when no pin was held.
  log_.flush(env_, obj_);
}

bool copyIntoFrameArray(JNIEnv* env, jbyteArray array, const void* source, size_t count) {
  void* target = env->GetPrimitiveArrayCritical(array, nullptr);
  if (target == nullptr) {
    env->ExceptionClear();
    return false;
  }
  std::memcpy(target, source, count);
  env->ReleasePrimitiveArrayCritical(array, target, 0);
  return true;
}
