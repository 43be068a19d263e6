// The recording fake JNIEnv: a function table whose used entries journal and check every call.
#include "fake_jni.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace fakejni {

// Stands in for a Java VM so that native code can run against a JNI function table made of
// recording functions. Each handle given out is really a pointer to one of these objects, owned by
// the FakeJvm. The table's entries find their FakeJvm from the env pointer, journal the call and
// note broken JNI rules as violations, then do a small version of the real work. Table slots with
// no such function abort the program. Tests prepare arrays and faults through the FakeJvm methods
// at the end and read the journal, logs and violations afterwards.
struct FakeJvm::Object {
  enum class Kind { Class, Instance, String, ByteArray, ShortArray, Throwable } kind;
  std::string text;  // string contents, class or exception name
  std::vector<jbyte> bytes;
  std::vector<jshort> shorts;
  std::vector<jbyte> elementsCopy;  // what GetByteArrayElements handed out
  // Only objects made as local references may be passed to DeleteLocalRef.
  bool local = false;
  // A deleted object is marked and not freed, so that a later use of its handle can be recognised
  // and reported.
  bool deleted = false;
};

namespace {

// Method IDs of the three overloads: addresses of these tokens.
char logTextToken, logIntToken, logDoubleToken;

// An entry of the table that the plug-ins must never use: fail loudly, naming the slot.
template <size_t Slot>
void JNICALL unexpectedCall() {
  // The slot number is part of the function's type, so each slot has a trap of its own that can
  // say which entry was called.
  std::fprintf(stderr, "fake JNIEnv: unexpected call of JNI function table slot %zu\n", Slot);
  std::abort();
}

// Expands to one assignment per slot number, so entry n of the table receives the trap for n.
template <size_t... Slots>
void fillTraps(void** table, std::index_sequence<Slots...>) {
  ((table[Slots] = reinterpret_cast<void*>(&unexpectedCall<Slots>)), ...);
}

}  // namespace

// The functions are static because the JNI table holds plain function pointers. Most entries
// follow one pattern: find the FakeJvm, call enter(), check the handles with use(), then act.
struct FakeJvm::Impl {
  // env() hands out the address of the env member inside the holder. The cast back works only as
  // long as env is the holder's first member.
  static FakeJvm& self(JNIEnv* env) { return *reinterpret_cast<Holder*>(env)->self; }

  // Every call starts here: journal it, and flag calls that a JVM forbids in this state.
  static void enter(FakeJvm& jvm, const std::string& entry, bool allowedInCritical = false,
                    bool allowedWithException = false) {
    // The entry is recorded before any check, and a violation does not stop the call, so one test
    // run can show several.
    jvm.journal_.push_back(entry);
    // Just these two calls count as looking for an exception. ExceptionClear straight after
    // CallVoidMethod is reported too.
    bool checks = entry == "ExceptionCheck" || entry == "ExceptionOccurred";
    if (jvm.mustCheckException_ && !checks) {
      jvm.violations_.push_back("JNI call without checking for an exception after CallVoidMethod: " + entry);
    }
    // Cleared by whichever call comes next, so one missing check is reported once and not for
    // every later call.
    jvm.mustCheckException_ = false;
    if (jvm.criticalHeld_ > 0 && !allowedInCritical) {
      jvm.violations_.push_back("JNI call while a critical pin is held: " + entry);
    }
    if (jvm.pendingException_ != nullptr && !allowedWithException) {
      jvm.violations_.push_back("JNI call with an exception pending: " + entry);
    }
  }

  static Object* make(FakeJvm& jvm, Object::Kind kind, std::string text, bool local) {
    // Objects are held by pointer, so handles stay valid while the list grows. They are kept even
    // after a local reference is deleted.
    jvm.objects_.push_back(std::make_unique<Object>());
    Object* o = jvm.objects_.back().get();
    o->kind = kind;
    o->text = std::move(text);
    o->local = local;
    // Counted here and in DeleteLocalRef, so that a test can compare the references made with
    // those deleted.
    if (local) {
      ++jvm.localRefsMade_;
    }
    return o;
  }

  // Reports a bad handle but still returns it. A null comes back as null, so callers that read the
  // object must test for it, while a deleted object can still be read.
  static Object* use(FakeJvm& jvm, void* handle, const char* what) {
    Object* o = static_cast<Object*>(handle);
    if (o == nullptr) {
      jvm.violations_.push_back(std::string("null reference passed to ") + what);
    } else if (o->deleted) {
      jvm.violations_.push_back(std::string("deleted local reference passed to ") + what);
    }
    return o;
  }

  static void raise(FakeJvm& jvm, const char* name) {
    // The exception is not made as a local reference, so raising one does not change the count of
    // references the native code has to delete.
    jvm.pendingException_ = make(jvm, Object::Kind::Throwable, name, false);
  }

  static jclass JNICALL GetObjectClass(JNIEnv* env, jobject obj) {
    FakeJvm& jvm = self(env);
    enter(jvm, "GetObjectClass");
    use(jvm, obj, "GetObjectClass");
    ++jvm.localRefsMade_;  // a new local reference each time, as in a JVM
    // The same class object is returned whatever object was passed. Only the count goes up, which
    // DeleteLocalRef balances with a case of its own.
    return reinterpret_cast<jclass>(jvm.callerClass_);
  }

  static jmethodID JNICALL GetMethodID(JNIEnv* env, jclass cls, const char* name, const char* sig) {
    FakeJvm& jvm = self(env);
    enter(jvm, std::string("GetMethodID ") + name + " " + sig);
    use(jvm, cls, "GetMethodID");
    bool removed = false;
    // A descriptor taken away with removeLogOverload() is treated as if the Java class did not
    // have that overload.
    for (const std::string& d : jvm.removedOverloads_) {
      removed = removed || d == sig;
    }
    if (std::strcmp(name, "logFromNative") == 0 && !removed) {
      // The address of the token serves as the method ID. callVoid() later compares against the
      // same addresses to learn which arguments to expect.
      if (std::strcmp(sig, kLogText) == 0) return reinterpret_cast<jmethodID>(&logTextToken);
      if (std::strcmp(sig, kLogInt) == 0) return reinterpret_cast<jmethodID>(&logIntToken);
      if (std::strcmp(sig, kLogDouble) == 0) return reinterpret_cast<jmethodID>(&logDoubleToken);
    }
    // As in a JVM, a failed lookup returns null and also leaves an exception pending, which the
    // native code has to clear before most other calls.
    raise(jvm, "java/lang/NoSuchMethodError");
    return nullptr;
  }

  static void callVoid(FakeJvm& jvm, jobject obj, jmethodID method, va_list args) {
    use(jvm, obj, "CallVoidMethod");
    LogLine line;
    Object* str = nullptr;
    // The method ID decides which types are read from the argument list. They must be read in the
    // order of the overload: the string first, then the number.
    if (method == reinterpret_cast<jmethodID>(&logTextToken)) {
      line.descriptor = kLogText;
      str = use(jvm, va_arg(args, jstring), "logFromNative");
    } else if (method == reinterpret_cast<jmethodID>(&logIntToken)) {
      line.descriptor = kLogInt;
      str = use(jvm, va_arg(args, jstring), "logFromNative");
      line.intValue = va_arg(args, jint);
    } else if (method == reinterpret_cast<jmethodID>(&logDoubleToken)) {
      line.descriptor = kLogDouble;
      str = use(jvm, va_arg(args, jstring), "logFromNative");
      line.doubleValue = va_arg(args, jdouble);
    } else {
      jvm.violations_.push_back("CallVoidMethod with an unknown method ID");
      // With an unknown ID the types of the arguments are unknown as well, so none is read and
      // nothing is logged.
      return;
    }
    if (str != nullptr && str->kind == Object::Kind::String) {
      line.text = str->text;
    } else {
      // The line is still logged below, with an empty text.
      jvm.violations_.push_back("logFromNative called without a String");
    }
    // A second journal entry, after the one for CallVoidMethod itself, so the order of log lines
    // among other JNI calls can be checked.
    jvm.journal_.push_back("logFromNative " + line.descriptor + " " + line.text);
    jvm.logs_.push_back(line);
    // Raised after the line has been recorded, so the log keeps the text of a call that threw.
    if (jvm.throwFromLog_) {
      raise(jvm, "java/lang/IllegalStateException");
    }
  }

  static void JNICALL CallVoidMethod(JNIEnv* env, jobject obj, jmethodID method, ...) {
    FakeJvm& jvm = self(env);
    enter(jvm, "CallVoidMethod");
    va_list args;
    va_start(args, method);
    callVoid(jvm, obj, method, args);
    va_end(args);
    // Set after the call, since enter() clears the flag at the start. The next JNI call then has
    // to be an exception check.
    jvm.mustCheckException_ = true;
  }

  // The C++ wrapper in jni.h sends env->CallVoidMethod(...) through this slot, while C-style calls
  // through the table use the other. Both are journalled under the same name, so tests need not
  // care which was used.
  static void JNICALL CallVoidMethodV(JNIEnv* env, jobject obj, jmethodID method, va_list args) {
    FakeJvm& jvm = self(env);
    enter(jvm, "CallVoidMethod");
    va_list copy;
    // Reading the arguments uses the list up, so that is done on a copy.
    va_copy(copy, args);
    callVoid(jvm, obj, method, copy);
    va_end(copy);
    jvm.mustCheckException_ = true;
  }

  static jstring JNICALL NewStringUTF(JNIEnv* env, const char* utf) {
    FakeJvm& jvm = self(env);
    // The text is part of the journal entry, and a null is written out as a word because a
    // std::string cannot be built from it.
    enter(jvm, std::string("NewStringUTF ") + (utf ? utf : "(null)"));
    if (utf == nullptr) {
      jvm.violations_.push_back("NewStringUTF of a null text");
      return nullptr;
    }
    return reinterpret_cast<jstring>(make(jvm, Object::Kind::String, utf, true));
  }

  static const char* JNICALL GetStringUTFChars(JNIEnv* env, jstring str, jboolean* isCopy) {
    FakeJvm& jvm = self(env);
    enter(jvm, "GetStringUTFChars");
    if (isCopy) *isCopy = JNI_FALSE;
    Object* o = use(jvm, str, "GetStringUTFChars");
    // Points straight at the object's own text, hence JNI_FALSE for the copy flag. The pointer is
    // valid as long as the object exists.
    return o ? o->text.c_str() : nullptr;
  }

  static void JNICALL ReleaseStringUTFChars(JNIEnv* env, jstring, const char*) {
    // Like the other releasing calls, this one is allowed while an exception is pending, so
    // clean-up after a failure is not reported.
    enter(self(env), "ReleaseStringUTFChars", false, true);
  }

  static jsize JNICALL GetStringUTFLength(JNIEnv* env, jstring str) {
    FakeJvm& jvm = self(env);
    enter(jvm, "GetStringUTFLength");
    Object* o = use(jvm, str, "GetStringUTFLength");
    return o ? static_cast<jsize>(o->text.size()) : 0;
  }

  static void JNICALL DeleteLocalRef(JNIEnv* env, jobject obj) {
    FakeJvm& jvm = self(env);
    enter(jvm, "DeleteLocalRef", false, true);
    Object* o = reinterpret_cast<Object*>(obj);
    // Deleting a null reference is accepted silently.
    if (o == nullptr) {
      return;
    }
    // The class object is shared by all calls of GetObjectClass, so it is only counted and never
    // marked deleted. Marking it would make the next, correct use look like a fault.
    if (o == jvm.callerClass_) {
      ++jvm.localRefsDeleted_;
      return;
    }
    // Catches a second deletion as well as arrays and the caller, which are not made as local
    // references.
    if (!o->local || o->deleted) {
      jvm.violations_.push_back("DeleteLocalRef of a reference that is not a live local one");
      return;
    }
    o->deleted = true;
    ++jvm.localRefsDeleted_;
  }

  static jsize JNICALL GetArrayLength(JNIEnv* env, jarray array) {
    FakeJvm& jvm = self(env);
    enter(jvm, "GetArrayLength");
    Object* o = use(jvm, array, "GetArrayLength");
    if (o == nullptr) return 0;
    // Objects other than short arrays are measured by their bytes.
    return static_cast<jsize>(o->kind == Object::Kind::ShortArray ? o->shorts.size() : o->bytes.size());
  }

  // Uses up one planned failure per call. After failPins(1) the first pin returns null with an
  // OutOfMemoryError pending, and the second succeeds.
  static bool takePinFailure(FakeJvm& jvm) {
    if (jvm.pinFailures_ > 0) {
      --jvm.pinFailures_;
      raise(jvm, "java/lang/OutOfMemoryError");
      return true;
    }
    return false;
  }

  static void* JNICALL GetPrimitiveArrayCritical(JNIEnv* env, jarray array, jboolean* isCopy) {
    FakeJvm& jvm = self(env);
    // Nested critical pins are allowed by JNI.
    enter(jvm, "GetPrimitiveArrayCritical", true);
    Object* o = use(jvm, array, "GetPrimitiveArrayCritical");
    // The null test comes first, so a null array does not use up a planned failure. No pin is
    // counted on either path.
    if (o == nullptr || takePinFailure(jvm)) return nullptr;
    if (isCopy) *isCopy = JNI_FALSE;
    // Two counts are kept: this one covers both kinds of pin, while the critical one alone makes
    // enter() report other JNI calls.
    ++jvm.pinsHeld_;
    ++jvm.criticalHeld_;
    // A JVM pins an empty array too: give it a pointer, as for GetByteArrayElements.
    static jlong emptyArray = 0;
    // The pointer leads to the array's own storage, so what native code writes is in the array at
    // once.
    void* data = o->kind == Object::Kind::ShortArray ? static_cast<void*>(o->shorts.data())
                                                     : static_cast<void*>(o->bytes.data());
    // An empty vector may give a null pointer, which the native code would take for a failed pin.
    return data != nullptr ? data : &emptyArray;
  }

  static void JNICALL ReleasePrimitiveArrayCritical(JNIEnv* env, jarray array, void*, jint mode) {
    FakeJvm& jvm = self(env);
    // Allowed both while a critical pin is held, since it ends one, and with an exception pending.
    // The mode is put in the journal but changes nothing, as the data was never copied.
    enter(jvm, "ReleasePrimitiveArrayCritical mode=" + std::to_string(mode), true, true);
    use(jvm, array, "ReleasePrimitiveArrayCritical");
    // Without a pin to end, the function stops here so that the counts do not go below zero.
    if (jvm.criticalHeld_ == 0) {
      jvm.violations_.push_back("ReleasePrimitiveArrayCritical without a critical pin");
      return;
    }
    --jvm.criticalHeld_;
    --jvm.pinsHeld_;
  }

  static jbyte* JNICALL GetByteArrayElements(JNIEnv* env, jbyteArray array, jboolean* isCopy) {
    FakeJvm& jvm = self(env);
    enter(jvm, "GetByteArrayElements");
    Object* o = use(jvm, array, "GetByteArrayElements");
    if (o == nullptr || takePinFailure(jvm)) return nullptr;
    if (isCopy) *isCopy = JNI_TRUE;
    ++jvm.pinsHeld_;
    // Native code works on a copy, so its changes reach the array only through
    // ReleaseByteArrayElements. A release with the wrong mode therefore shows in the array's
    // contents.
    o->elementsCopy = o->bytes;
    o->elementsCopy.push_back(0);  // so that an empty array still gives a pointer
    return o->elementsCopy.data();
  }

  static void JNICALL ReleaseByteArrayElements(JNIEnv* env, jbyteArray array, jbyte* elems, jint mode) {
    FakeJvm& jvm = self(env);
    enter(jvm, "ReleaseByteArrayElements mode=" + std::to_string(mode), false, true);
    Object* o = use(jvm, array, "ReleaseByteArrayElements");
    // The copy has at least its one extra byte while handed out, so an empty copy means nothing is
    // held. This also catches a second release of the same elements.
    if (o == nullptr || o->elementsCopy.empty() || elems != o->elementsCopy.data()) {
      jvm.violations_.push_back("ReleaseByteArrayElements of elements that were not handed out");
      return;
    }
    // Mode 0 copies back and ends the pin, JNI_COMMIT copies back and keeps it, and JNI_ABORT ends
    // it without copying. The length is that of the array, which leaves out the extra byte.
    if ((mode == 0 || mode == JNI_COMMIT) && !o->bytes.empty()) {
      std::memcpy(o->bytes.data(), o->elementsCopy.data(), o->bytes.size());
    }
    if (mode != JNI_COMMIT) {
      o->elementsCopy.clear();
      --jvm.pinsHeld_;
    }
  }

  static void JNICALL GetShortArrayRegion(JNIEnv* env, jshortArray array, jsize start, jsize len,
                                          jshort* buf) {
    FakeJvm& jvm = self(env);
    enter(jvm, "GetShortArrayRegion " + std::to_string(start) + " " + std::to_string(len));
    Object* o = use(jvm, array, "GetShortArrayRegion");
    if (o == nullptr) return;
    // Negative values are ruled out before the casts, and the sum is made in size_t so that it
    // cannot overflow a jsize. With four elements, start 2 and length 3 give 5 and raise the
    // exception, while start 4 and length 0 are accepted.
    if (start < 0 || len < 0 || static_cast<size_t>(start) + static_cast<size_t>(len) > o->shorts.size()) {
      raise(jvm, "java/lang/ArrayIndexOutOfBoundsException");
      return;
    }
    std::memcpy(buf, o->shorts.data() + start, static_cast<size_t>(len) * sizeof(jshort));
  }

  static jboolean JNICALL ExceptionCheck(JNIEnv* env) {
    FakeJvm& jvm = self(env);
    enter(jvm, "ExceptionCheck", false, true);
    // Only looks: the exception stays pending until it is cleared.
    return jvm.pendingException_ != nullptr ? JNI_TRUE : JNI_FALSE;
  }

  static void JNICALL ExceptionClear(JNIEnv* env) {
    FakeJvm& jvm = self(env);
    enter(jvm, "ExceptionClear", false, true);
    jvm.pendingException_ = nullptr;
  }

  static jthrowable JNICALL ExceptionOccurred(JNIEnv* env) {
    FakeJvm& jvm = self(env);
    enter(jvm, "ExceptionOccurred", false, true);
    if (jvm.pendingException_ == nullptr) return nullptr;
    // Each call makes a new local reference with the same name, which the native code has to
    // delete. The pending exception itself stays in place.
    return reinterpret_cast<jthrowable>(
        make(jvm, Object::Kind::Throwable, jvm.pendingException_->text, true));
  }

  static void JNICALL ExceptionDescribe(JNIEnv* env) {
    FakeJvm& jvm = self(env);
    enter(jvm, "ExceptionDescribe", false, true);
    jvm.pendingException_ = nullptr;  // as in a JVM, describing clears it
  }
};

FakeJvm::FakeJvm() : table_(std::make_unique<JNINativeInterface_>()) {
  constexpr size_t slots = sizeof(JNINativeInterface_) / sizeof(void*);
  static_assert(sizeof(JNINativeInterface_) % sizeof(void*) == 0, "the table holds only pointers");
  void* entries[slots];
  // Every slot gets a trap first, and the assignments below replace those that have a function
  // here. Setting the traps later would wipe those functions out.
  fillTraps(entries, std::make_index_sequence<slots>());
  // Copied as raw memory because the table's members have many different function types, while the
  // traps are held as plain pointers.
  std::memcpy(table_.get(), entries, sizeof(entries));
  JNINativeInterface_& t = *table_;
  t.GetObjectClass = &Impl::GetObjectClass;
  t.GetMethodID = &Impl::GetMethodID;
  t.CallVoidMethod = &Impl::CallVoidMethod;
  t.CallVoidMethodV = &Impl::CallVoidMethodV;
  t.NewStringUTF = &Impl::NewStringUTF;
  t.GetStringUTFChars = &Impl::GetStringUTFChars;
  t.ReleaseStringUTFChars = &Impl::ReleaseStringUTFChars;
  t.GetStringUTFLength = &Impl::GetStringUTFLength;
  t.DeleteLocalRef = &Impl::DeleteLocalRef;
  t.GetArrayLength = &Impl::GetArrayLength;
  t.GetPrimitiveArrayCritical = &Impl::GetPrimitiveArrayCritical;
  t.ReleasePrimitiveArrayCritical = &Impl::ReleasePrimitiveArrayCritical;
  t.GetByteArrayElements = &Impl::GetByteArrayElements;
  t.ReleaseByteArrayElements = &Impl::ReleaseByteArrayElements;
  t.GetShortArrayRegion = &Impl::GetShortArrayRegion;
  t.ExceptionCheck = &Impl::ExceptionCheck;
  t.ExceptionClear = &Impl::ExceptionClear;
  t.ExceptionOccurred = &Impl::ExceptionOccurred;
  t.ExceptionDescribe = &Impl::ExceptionDescribe;
  holder_.env.functions = table_.get();
  // Lets the static functions find this FakeJvm. It is the object's own address, so the env
  // pointer belongs to this one object and must not outlive it.
  holder_.self = this;
  // Class and caller are made as non-local, so they do not count as references the native code has
  // to delete.
  callerClass_ = Impl::make(*this, Object::Kind::Class, "qx/brennovar/tessaly/Camera", false);
  callerObject_ = Impl::make(*this, Object::Kind::Instance, "caller", false);
}

// Defined here because the objects can only be destroyed where their type is complete.
FakeJvm::~FakeJvm() = default;

JNIEnv* FakeJvm::env() {
  return &holder_.env;
}

jobject FakeJvm::caller() {
  return reinterpret_cast<jobject>(callerObject_);
}

jbyteArray FakeJvm::newByteArray(size_t length, jbyte fill) {
  // Made as non-local, so the array is not in the reference counts and a DeleteLocalRef on it is
  // reported.
  Object* o = Impl::make(*this, Object::Kind::ByteArray, "", false);
  o->bytes.assign(length, fill);
  return reinterpret_cast<jbyteArray>(o);
}

std::vector<jbyte>& FakeJvm::bytes(jbyteArray array) {
  // A reference to the live contents, so a test can both fill the array and see what native code
  // wrote. The handle must not be null.
  return reinterpret_cast<Object*>(array)->bytes;
}

jshortArray FakeJvm::newShortArray(const std::vector<jshort>& values) {
  Object* o = Impl::make(*this, Object::Kind::ShortArray, "", false);
  o->shorts = values;
  return reinterpret_cast<jshortArray>(o);
}

std::string FakeJvm::text(jstring str) const {
  const Object* o = reinterpret_cast<const Object*>(str);
  // Null and objects of another kind give a fixed text instead of a crash, so a failed test shows
  // what went wrong.
  return o != nullptr && o->kind == Object::Kind::String ? o->text : std::string("(not a string)");
}

void FakeJvm::removeLogOverload(const std::string& descriptor) {
  // Affects lookups from now on. A method ID that was obtained earlier still works.
  removedOverloads_.push_back(descriptor);
}

void FakeJvm::failPins(int count) {
  // Sets the number of failures still to come, replacing what was left of an earlier one. Both
  // kinds of pin draw on it.
  pinFailures_ = count;
}

void FakeJvm::throwFromLog(bool on) {
  throwFromLog_ = on;
}

std::vector<std::string> FakeJvm::logTexts() const {
  std::vector<std::string> texts;
  for (const LogLine& line : logs_) texts.push_back(line.text);
  return texts;
}

// Gives the first entry at or after the given position that begins with the prefix, or -1. Passing
// one result as the start of the next search checks the order of two calls.
int FakeJvm::indexOf(const std::string& prefix, size_t from) const {
  for (size_t i = from; i < journal_.size(); ++i) {
    if (journal_[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::string> FakeJvm::calls(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& entry : journal_) {
    // Arguments follow the name in an entry, so a bare function name finds its calls whatever they
    // were given. It also finds longer names that begin the same way.
    if (entry.compare(0, prefix.size(), prefix) == 0) found.push_back(entry);
  }
  return found;
}

void FakeJvm::clearRecords() {
  // Only the records go. Pins held, a pending exception, the reference counts and planned faults
  // all carry on.
  journal_.clear();
  logs_.clear();
  violations_.clear();
}

}  // namespace fakejni
