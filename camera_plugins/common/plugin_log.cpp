// The log channel into the host: logFromNative looked up on every call, as the host expects.
#include "plugin_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "plugin_text.h"

namespace {

// The formatted log buffer: absent until the first formatted line, then only ever grown.
char* logBuffer = nullptr;
int32_t logBufferBytes = 0;
constexpr int32_t logBufferStep = 512;

// Looks up logFromNative with the given descriptor on the object's class. A host class without
// that overload leaves NoSuchMethodError pending: clear it, so the line is dropped and the
// plug-in goes on without calling through a missing method.
jmethodID findLogMethod(JNIEnv* env, jobject obj, const char* descriptor) {
  jclass cls = env->GetObjectClass(obj);
  if (cls == nullptr) {
    env->ExceptionClear();
    return nullptr;
  }
  jmethodID method = env->GetMethodID(cls, "logFromNative", descriptor);
  if (method == nullptr) {
    env->ExceptionClear();
  }
  return method;
}

// Whatever logFromNative throws stays on the Java side: a plug-in raises no exception.
void clearHostException(JNIEnv* env) {
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
  }
}

void sendString(JNIEnv* env, jobject obj, jmethodID method, const char* text) {
  jstring str = env->NewStringUTF(text);
  if (str == nullptr) {
    env->ExceptionClear();
    return;
  }
  env->CallVoidMethod(obj, method, str);
  clearHostException(env);
  env->DeleteLocalRef(str);
}

// One text line, with the value (if any) as logFromNative's second Java argument: the string
// first, then the look-up, the call and the string's deletion, on every call.
template <typename... Value>
void sendLine(JNIEnv* env, jobject obj, const char* text, const char* descriptor, Value... value) {
  jstring str = env->NewStringUTF(text);
  if (str == nullptr) {
    env->ExceptionClear();
    return;
  }
  jmethodID method = findLogMethod(env, obj, descriptor);
  if (method != nullptr) {
    env->CallVoidMethod(obj, method, str, value...);
    clearHostException(env);
  }
  env->DeleteLocalRef(str);
}

}  // namespace

void logMessage(JNIEnv* env, jobject obj, const char* text) {
  sendLine(env, obj, text, "(Ljava/lang/String;)V");
}

void logMessageWithValue(JNIEnv* env, jobject obj, const char* text, jint value) {
  sendLine(env, obj, text, "(Ljava/lang/String;I)V", value);
}

void logMessageWithDouble(JNIEnv* env, jobject obj, const char* text, double value) {
  sendLine(env, obj, text, "(Ljava/lang/String;D)V", value);
}

void logFormatted(JNIEnv* env, jobject obj, const char* format, ...) {
  jmethodID method = findLogMethod(env, obj, "(Ljava/lang/String;)V");
  if (method == nullptr) {
    return;
  }
  if (logBuffer == nullptr) {
    logBuffer = static_cast<char*>(std::malloc(logBufferStep));
    if (logBuffer == nullptr) {
      return;  // dropped; the next line tries again
    }
    logBufferBytes = logBufferStep;
  }
  va_list args;
  va_start(args, format);
  for (;;) {
    va_list attempt;
    va_copy(attempt, args);
    int length = std::vsnprintf(logBuffer, static_cast<size_t>(logBufferBytes), format, attempt);
    va_end(attempt);
    if (length < 0) {
      break;  // the format itself is bad: nothing sensible to send
    }
    if (length < logBufferBytes) {
      // Lines carry SDK texts (messages, entry names) that need not be modified UTF-8, which is
      // all NewStringUTF may be given; checked in place, so valid text goes out unchanged.
      copySdkText(logBuffer, static_cast<size_t>(logBufferBytes), logBuffer, static_cast<size_t>(length));
      sendString(env, obj, method, logBuffer);
      break;
    }
    // The text was cut: grow by one step and format again from the same arguments.
    char* grown =
        static_cast<char*>(std::realloc(logBuffer, static_cast<size_t>(logBufferBytes) + logBufferStep));
    if (grown == nullptr) {
      break;  // dropped; the buffer keeps its size and contents
    }
    logBuffer = grown;
    logBufferBytes += logBufferStep;
  }
  va_end(args);
}

int32_t logBufferSize() {
  return logBufferBytes;
}

void DeferredLog::message(const char* text) {
  lines_.push_back({Kind::Text, text, 0, 0.0});
}

void DeferredLog::messageWithValue(const char* text, jint value) {
  lines_.push_back({Kind::WithValue, text, value, 0.0});
}

void DeferredLog::messageWithDouble(const char* text, double value) {
  lines_.push_back({Kind::WithDouble, text, 0, value});
}

void DeferredLog::formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length >= 0) {
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(&text[0], text.size() + 1, format, args);
    lines_.push_back({Kind::Formatted, std::move(text), 0, 0.0});
  }
  va_end(args);
}

void DeferredLog::flush(JNIEnv* env, jobject obj) {
  for (const Line& line : lines_) {
    switch (line.kind) {
      case Kind::Text:
        logMessage(env, obj, line.text.c_str());
        break;
      case Kind::WithValue:
        logMessageWithValue(env, obj, line.text.c_str(), line.value);
        break;
      case Kind::WithDouble:
        logMessageWithDouble(env, obj, line.text.c_str(), line.doubleValue);
        break;
      case Kind::Formatted:
        logFormatted(env, obj, "%s", line.text.c_str());
        break;
    }
  }
  lines_.clear();
}
