// Camera texts made safe for NewStringUTF, and Java strings that leave no exception pending.
#include "plugin_text.h"

#include <cstring>
#include <string>

namespace {

bool continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Length of the character at text[i] (of length bytes) that the JVM takes as it is, or 0.
size_t acceptedSequence(const unsigned char* text, size_t i, size_t length) {
  const unsigned char c = text[i];
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return i + 1 < length && continuation(text[i + 1]) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF && i + 2 < length && continuation(text[i + 1]) && continuation(text[i + 2])) {
    if (c == 0xE0 && text[i + 1] < 0xA0) return 0;   // overlong
    if (c == 0xED && text[i + 1] >= 0xA0) return 0;  // surrogate
    return 3;
  }
  return 0;  // a stray continuation byte, or a four-byte form the JVM does not take
}

}  // namespace

size_t copySdkText(char* target, size_t capacity, const char* source, size_t sourceBytes) {
  if (capacity == 0) return 0;
  if (source == nullptr) {
    target[0] = '\0';
    return 0;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(source);
  const size_t length = strnlen(source, sourceBytes);
  size_t out = 0;
  for (size_t i = 0; i < length && out + 1 < capacity;) {
    const size_t run = acceptedSequence(bytes, i, length);
    if (run > 0 && out + run < capacity) {
      std::memmove(target + out, source + i, run);  // target may be source: checked in place
      out += run;
      i += run;
    } else if (run > 0) {
      break;  // a character that does not fit whole is not cut
    } else {
      target[out++] = '?';
      i += 1;
    }
  }
  target[out] = '\0';
  return out;
}

size_t copySdkText(char* target, size_t capacity, const char* source) {
  return copySdkText(target, capacity, source, static_cast<size_t>(-1));
}

jstring newJavaString(JNIEnv* env, const char* text) {
  jstring result = env->NewStringUTF(text != nullptr ? text : "");
  if (result == nullptr) env->ExceptionClear();
  return result;
}

jstring newCheckedJavaString(JNIEnv* env, const char* text) {
  const char* source = text != nullptr ? text : "";
  std::string checked(std::strlen(source) + 1, '\0');
  copySdkText(&checked[0], checked.size(), source);
  return newJavaString(env, checked.c_str());
}
