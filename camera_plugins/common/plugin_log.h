// The log channel into the host: each function sends one line to logFromNative of the calling object.
#pragma once

#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

// A text line: logFromNative(String).
void logMessage(JNIEnv* env, jobject obj, const char* text);

// A text and an int, the int sent as the second Java argument: logFromNative(String, int).
void logMessageWithValue(JNIEnv* env, jobject obj, const char* text, jint value);

// A text and a double, the double sent as the second Java argument: logFromNative(String, double).
void logMessageWithDouble(JNIEnv* env, jobject obj, const char* text, double value);

// A printf-style line formatted into the plug-in's growable log buffer: logFromNative(String).
void logFormatted(JNIEnv* env, jobject obj, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Current size of the formatted log buffer in bytes: 0 until the first formatted line.
int32_t logBufferSize();

// Lines that arise while a Java array is pinned: no JNI call may be made then, so they are kept
// in order and sent once the array is released. Texts are copied, since an SDK's text may not
// outlive the call; they are sent as data, never as a format.
class DeferredLog {
 public:
  void message(const char* text);
  void messageWithValue(const char* text, jint value);
  void messageWithDouble(const char* text, double value);
  void formatted(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  bool empty() const {
    return lines_.empty();
  }
  // Sends every kept line through the log function of its kind, then forgets them.
  void flush(JNIEnv* env, jobject obj);

 private:
  enum class Kind { Text, WithValue, WithDouble, Formatted };
  struct Line {
    Kind kind;
    std::string text;
    jint value;
    double doubleValue;
  };
  std::vector<Line> lines_;
};
