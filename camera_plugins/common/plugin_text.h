// Texts for the host: camera texts made safe for NewStringUTF, and Java strings that never throw.
#pragma once

#include <jni.h>

#include <cstddef>

// Copies a camera SDK's text into target (capacity bytes, always terminated). At most
// sourceBytes bytes of source are read, fewer when a terminator comes first, so a fixed-size SDK
// field without one cannot be overrun. Every byte that does not start a character of one to
// three bytes as NewStringUTF takes it (no overlong forms, no surrogates) becomes '?'; a
// character that does not fit whole ends the copy, so nothing is cut inside one. A null source
// copies as empty. Target may be source itself (the text is then checked in place: nothing
// grows). Gives the length written.
size_t copySdkText(char* target, size_t capacity, const char* source, size_t sourceBytes);

// The same for a terminated text.
size_t copySdkText(char* target, size_t capacity, const char* source);

// A Java string of an ASCII or already checked text; nullptr, with nothing pending, when the JVM
// has no memory for it.
jstring newJavaString(JNIEnv* env, const char* text);

// A Java string of a camera SDK's terminated text of any length, checked as copySdkText does.
jstring newCheckedJavaString(JNIEnv* env, const char* text);
