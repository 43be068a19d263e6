// A recording fake of the JVM's JNIEnv for the C++ tests: journals every call, pins, log lines.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fakejni {

// The three logFromNative overloads a plug-in may call.
constexpr const char* kLogText = "(Ljava/lang/String;)V";
constexpr const char* kLogInt = "(Ljava/lang/String;I)V";
constexpr const char* kLogDouble = "(Ljava/lang/String;D)V";

// One logFromNative call as the host saw it.
struct LogLine {
  std::string descriptor;  // which overload: kLogText, kLogInt or kLogDouble
  std::string text;
  int64_t intValue = 0;    // the second Java argument of the int overload
  double doubleValue = 0;  // the second Java argument of the double overload
};

class FakeJvm {
 public:
  FakeJvm();
  ~FakeJvm();
  FakeJvm(const FakeJvm&) = delete;
  FakeJvm& operator=(const FakeJvm&) = delete;

  JNIEnv* env();
  // The Java object that makes the native call and receives the log lines.
  jobject caller();

  // Host arrays. Elements pins hand out a copy that is written back on release (as a JVM may);
  // critical pins hand out the array itself.
  jbyteArray newByteArray(size_t length, jbyte fill = 0);
  std::vector<jbyte>& bytes(jbyteArray array);
  jshortArray newShortArray(const std::vector<jshort>& values);

  // The text of a Java string that the plug-in made (a String result, for example).
  std::string text(jstring str) const;

  // Behaviour to inject.
  void removeLogOverload(const std::string& descriptor);  // GetMethodID finds no such method
  void failPins(int count);    // the next count pins (either form) yield no pointer
  void throwFromLog(bool on);  // logFromNative raises an exception after recording the line

  // What the plug-in did.
  const std::vector<std::string>& journal() const { return journal_; }  // one entry per call
  const std::vector<LogLine>& logs() const { return logs_; }
  std::vector<std::string> logTexts() const;
  // Calls made while a critical pin was held, or with an exception pending, and other misuse.
  const std::vector<std::string>& violations() const { return violations_; }
  int localRefsMade() const { return localRefsMade_; }
  int localRefsDeleted() const { return localRefsDeleted_; }
  int pinsHeld() const { return pinsHeld_; }  // pins not yet released
  bool exceptionPending() const { return pendingException_ != nullptr; }
  // Position of the first journal entry that starts with prefix, or -1.
  int indexOf(const std::string& prefix, size_t from = 0) const;
  // Journal entries that start with prefix.
  std::vector<std::string> calls(const std::string& prefix) const;
  void clearRecords();  // forget journal, logs and violations; keeps objects and settings

  struct Object;  // internal

  // Entry points used by the function table; not for tests.
  struct Impl;

 private:
  friend struct Impl;
  struct Holder {
    JNIEnv_ env;
    FakeJvm* self;
  };
  Holder holder_;
  std::unique_ptr<JNINativeInterface_> table_;
  std::vector<std::unique_ptr<Object>> objects_;
  Object* callerObject_ = nullptr;
  Object* callerClass_ = nullptr;
  Object* pendingException_ = nullptr;
  std::vector<std::string> removedOverloads_;
  int pinFailures_ = 0;
  bool throwFromLog_ = false;
  bool mustCheckException_ = false;
  std::vector<std::string> journal_;
  std::vector<LogLine> logs_;
  std::vector<std::string> violations_;
  int localRefsMade_ = 0;
  int localRefsDeleted_ = 0;
  int pinsHeld_ = 0;
  int criticalHeld_ = 0;
};

}  // namespace fakejni
