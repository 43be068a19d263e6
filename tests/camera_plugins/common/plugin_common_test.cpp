// The log channel and the frame-array pinning forms, seen from the host's side of JNI.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "frame_array.h"
#include "plugin_log.h"
#include "plugin_number.h"
#include "plugin_text.h"

using fakejni::FakeJvm;

namespace {

// The formatted log buffer is process-wide and only grows, so its whole life is one test.
TEST(LogFormatted, BufferStartsAt512AndGrowsBy512SendingEveryTextWhole) {
  FakeJvm jvm;
  // Holds only while nothing in this process has formatted a line yet, so this test must run ahead
  // of any other that reaches logFormatted.
  ASSERT_EQ(logBufferSize(), 0) << "no buffer before the first formatted line";

  const std::string t511(511, 'a');
  logFormatted(jvm.env(), jvm.caller(), "%s", t511.c_str());
  EXPECT_EQ(logBufferSize(), 512) << "511 bytes fit the first buffer with their terminator";

  // 512 characters plus the terminator need 513 bytes, one more than the first buffer holds, so a
  // single step of 512 takes it to 1024.
  const std::string t512(512, 'b');
  logFormatted(jvm.env(), jvm.caller(), "%s", t512.c_str());
  EXPECT_EQ(logBufferSize(), 1024) << "512 bytes need a grown buffer";

  logFormatted(jvm.env(), jvm.caller(), "short %d", 7);
  EXPECT_EQ(logBufferSize(), 1024) << "the buffer never shrinks";

  const std::string t1100(1100, 'c');
  logFormatted(jvm.env(), jvm.caller(), "%s", t1100.c_str());
  EXPECT_EQ(logBufferSize(), 1536) << "1100 bytes grow it twice more";

  ASSERT_EQ(jvm.logs().size(), 4u);
  EXPECT_EQ(jvm.logs()[0].text, t511);
  EXPECT_EQ(jvm.logs()[1].text, t512);
  EXPECT_EQ(jvm.logs()[2].text, "short 7");
  EXPECT_EQ(jvm.logs()[3].text, t1100) << "never cut";
  for (const auto& line : jvm.logs()) EXPECT_EQ(line.descriptor, fakejni::kLogText);
  EXPECT_EQ(jvm.localRefsDeleted(), 4) << "each string's local reference is deleted";
  EXPECT_TRUE(jvm.violations().empty());

  // The method is looked up before any formatting, once per line.
  jvm.clearRecords();
  logFormatted(jvm.env(), jvm.caller(), "x=%d", 1);
  // The order matters as much as the calls: logFormatted finds the method before it makes the
  // string, while logMessage makes the string first. A later test tells the two apart by exactly
  // this difference.
  const std::vector<std::string> expected = {
      "GetObjectClass", "GetMethodID logFromNative (Ljava/lang/String;)V", "NewStringUTF x=1",
      "CallVoidMethod", "logFromNative (Ljava/lang/String;)V x=1",         "ExceptionCheck",
      "DeleteLocalRef"};
  EXPECT_EQ(jvm.journal(), expected);
}

TEST(LogMessage, LooksUpTheMethodOnEveryCallAndDeletesOnlyTheString) {
  FakeJvm jvm;
  logMessage(jvm.env(), jvm.caller(), "could not init camera");
  logMessage(jvm.env(), jvm.caller(), "second");
  const std::vector<std::string> one = {"NewStringUTF could not init camera",
                                        "GetObjectClass",
                                        "GetMethodID logFromNative (Ljava/lang/String;)V",
                                        "CallVoidMethod",
                                        "logFromNative (Ljava/lang/String;)V could not init camera",
                                        "ExceptionCheck",
                                        "DeleteLocalRef"};
  // Seven entries per call make 14 for the two. Stopping here on a mismatch also keeps the begin()
  // + 7 below within the journal.
  ASSERT_EQ(jvm.journal().size(), 2 * one.size());
  EXPECT_EQ(std::vector<std::string>(jvm.journal().begin(), jvm.journal().begin() + 7), one);
  EXPECT_EQ(jvm.calls("GetMethodID").size(), 2u) << "no method is cached between calls";
  // Each call makes one string and one class reference and deletes only the string, so two calls
  // make 4 and delete 2. In JNI the remaining references are freed when the native method returns
  // to Java.
  EXPECT_EQ(jvm.localRefsMade(), 4) << "two strings and two class references";
  EXPECT_EQ(jvm.localRefsDeleted(), 2) << "the class references are left to the JVM";
  EXPECT_TRUE(jvm.violations().empty());
}

TEST(LogMessage, ValueAndDoubleTravelAsTheSecondJavaArgument) {
  FakeJvm jvm;
  logMessageWithValue(jvm.env(), jvm.caller(), "buffer size: ", 640 * 480);
  logMessageWithDouble(jvm.env(), jvm.caller(), "exposure: ", 12.5);
  ASSERT_EQ(jvm.logs().size(), 2u);
  EXPECT_EQ(jvm.logs()[0].descriptor, fakejni::kLogInt);
  EXPECT_EQ(jvm.logs()[0].text, "buffer size: ") << "the number is not part of the text";
  EXPECT_EQ(jvm.logs()[0].intValue, 307200);
  EXPECT_EQ(jvm.logs()[1].descriptor, fakejni::kLogDouble);
  EXPECT_EQ(jvm.logs()[1].text, "exposure: ");
  EXPECT_EQ(jvm.logs()[1].doubleValue, 12.5);
  EXPECT_TRUE(jvm.violations().empty());
}

// Pairs a log function with the Java overload it depends on. The lambdas below capture nothing, so
// they convert to the plain function pointer.
struct MissingOverloadCase {
  const char* name;
  const char* descriptor;
  void (*log)(JNIEnv*, jobject);
};

class MissingOverload : public ::testing::TestWithParam<MissingOverloadCase> {};

TEST_P(MissingOverload, DropsTheLineClearsTheErrorAndNeverCallsThroughIt) {
  FakeJvm jvm;
  // In JNI a failed GetMethodID returns null and leaves an exception pending, so a log function
  // has two duties here: not to call through the null id, and to clear the exception before it
  // returns.
  jvm.removeLogOverload(GetParam().descriptor);
  GetParam().log(jvm.env(), jvm.caller());
  EXPECT_TRUE(jvm.logs().empty());
  EXPECT_EQ(jvm.indexOf("CallVoidMethod"), -1);
  EXPECT_FALSE(jvm.exceptionPending());
  // Compared as a difference because the functions work in different orders. logMessage already
  // has its string when the lookup fails, giving 2 made and 1 deleted; one that looks up first can
  // stop at 1 made and 0 deleted.
  EXPECT_EQ(jvm.localRefsMade() - 1, jvm.localRefsDeleted()) << "only the class reference stays";
  // front() is evaluated only when the expectation fails, since gtest puts the streamed message in
  // the failing branch; it is therefore never called on an empty list.
  EXPECT_TRUE(jvm.violations().empty()) << jvm.violations().front();
}

INSTANTIATE_TEST_SUITE_P(
    EachLogFunction, MissingOverload,
    ::testing::Values(MissingOverloadCase{"Text", fakejni::kLogText,
                                          [](JNIEnv* e, jobject o) { logMessage(e, o, "t"); }},
                      MissingOverloadCase{"WithValue", fakejni::kLogInt,
                                          [](JNIEnv* e, jobject o) { logMessageWithValue(e, o, "t", 1); }},
                      MissingOverloadCase{"WithDouble", fakejni::kLogDouble,
                                          [](JNIEnv* e, jobject o) { logMessageWithDouble(e, o, "t", 1.0); }},
                      MissingOverloadCase{"Formatted", fakejni::kLogText,
                                          [](JNIEnv* e, jobject o) { logFormatted(e, o, "t %d", 1); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogMessage, AnExceptionThrownByTheHostsLoggerDoesNotEscape) {
  FakeJvm jvm;
  // The host's logger now throws on its calls. Each function has to clear that exception itself,
  // because JNI allows very few calls while one is pending and the next line would already break
  // the rule.
  jvm.throwFromLog(true);
  logMessage(jvm.env(), jvm.caller(), "one");
  logMessageWithValue(jvm.env(), jvm.caller(), "two", 2);
  logFormatted(jvm.env(), jvm.caller(), "three");
  EXPECT_EQ(jvm.logTexts(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_FALSE(jvm.exceptionPending());
  EXPECT_TRUE(jvm.violations().empty()) << jvm.violations().front();
}

TEST(DeferredLog, SendsKeptLinesInOrderAndTextsAsDataNotFormats) {
  FakeJvm jvm;
  DeferredLog log;
  // Keeping a line takes no JNIEnv, so it can be done where JNI calls are forbidden. Nothing
  // reaches the host until flush.
  log.message("image timeout");
  log.messageWithValue("image capture failed with code: ", -5);
  // The text is formatted once, when it is kept. Were the result used as a format again at the
  // flush, its "%n" would be read as a conversion with no argument behind it.
  log.formatted("%s: %d%%", "camera 50% %n", 3);
  log.flush(jvm.env(), jvm.caller());
  ASSERT_EQ(jvm.logs().size(), 3u);
  EXPECT_EQ(jvm.logs()[0].text, "image timeout");
  EXPECT_EQ(jvm.logs()[1].descriptor, fakejni::kLogInt);
  EXPECT_EQ(jvm.logs()[1].intValue, -5);
  EXPECT_EQ(jvm.logs()[2].text, "camera 50% %n: 3%") << "a '%' in a camera text is sent as it is";
  EXPECT_TRUE(log.empty());
}

// useElements is the flag handed to pin; the two names are the JNI calls that must then appear in
// the journal.
struct PinCase {
  const char* name;
  bool useElements;
  const char* pinCall;
  const char* releaseCall;
};

// Plain TESTs further down share this suite name without a clash, because the parameterised ones
// are registered under the prefix BothPins/.
class DirectForm : public ::testing::TestWithParam<PinCase> {};

TEST_P(DirectForm, ReadsLengthFirstPinsByFlagAndReleasesWithMode0BeforeLogging) {
  FakeJvm jvm;
  jbyteArray array = jvm.newByteArray(8);
  {
    PinnedFrameArray frame(jvm.env(), jvm.caller(), array);
    EXPECT_EQ(frame.length(), 8);
    jbyte* data = frame.pin(GetParam().useElements);
    ASSERT_NE(data, nullptr);
    // The first and last bytes are written, so a release that brought back only part of the array
    // would show.
    data[0] = 42;
    data[7] = 7;
    // The line is kept in the frame's own deferred log while the array is pinned; the destructor
    // releases the array first and sends the line afterwards.
    frame.log().message("image failed");
  }  // released on the way out, however the call ends
  // JNI may hand out a copy instead of the array itself. Release mode 0 copies the data back and
  // frees the copy, whereas JNI_ABORT would lose the frame.
  EXPECT_EQ(jvm.bytes(array)[0], 42) << "the frame reached the host's array";
  EXPECT_EQ(jvm.bytes(array)[7], 7);
  const int length = jvm.indexOf("GetArrayLength");
  const int pin = jvm.indexOf(GetParam().pinCall);
  const int release = jvm.indexOf(std::string(GetParam().releaseCall) + " mode=0");
  const int line = jvm.indexOf("NewStringUTF image failed");
  // indexOf gives -1 for a call that was not made. With length known to be at least 0, the rising
  // chain below also proves that the pin, the release and the line were all found.
  ASSERT_GE(length, 0);
  EXPECT_LT(length, pin);
  EXPECT_LT(pin, release);
  EXPECT_LT(release, line) << "the line goes out after the release";
  EXPECT_EQ(jvm.pinsHeld(), 0);
  EXPECT_TRUE(jvm.violations().empty()) << jvm.violations().front();
}

TEST_P(DirectForm, APinThatYieldsNoPointerLogsInvalidMemoryAndReleasesNothing) {
  FakeJvm jvm;
  jbyteArray array = jvm.newByteArray(8);
  jvm.failPins(1);
  {
    PinnedFrameArray frame(jvm.env(), jvm.caller(), array);
    EXPECT_EQ(frame.pin(GetParam().useElements), nullptr);
  }
  EXPECT_EQ(jvm.logTexts(), (std::vector<std::string>{"invalid memory"}));
  // The shortened name covers both release calls, so one check serves both parameters.
  EXPECT_EQ(jvm.indexOf("Release"), -1);
  EXPECT_TRUE(jvm.violations().empty()) << jvm.violations().front();
}

INSTANTIATE_TEST_SUITE_P(BothPins, DirectForm,
                         ::testing::Values(PinCase{"Elements", true, "GetByteArrayElements",
                                                   "ReleaseByteArrayElements"},
                                           PinCase{"Critical", false, "GetPrimitiveArrayCritical",
                                                   "ReleasePrimitiveArrayCritical"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DirectForm, ANullArrayHasNoLengthPinsToNothingAndMakesNoArrayCall) {
  // Both ways of reporting a failed pin must give the same text and leave the null array
  // untouched, as JNI's array functions do not accept null.
  for (auto failureLog :
       {PinnedFrameArray::PinFailureLog::Text, PinnedFrameArray::PinFailureLog::Formatted}) {
    FakeJvm jvm;
    {
      PinnedFrameArray frame(jvm.env(), jvm.caller(), nullptr, failureLog);
      EXPECT_EQ(frame.length(), 0);
      EXPECT_EQ(frame.pin(true), nullptr);
    }
    EXPECT_EQ(jvm.logTexts(), (std::vector<std::string>{"invalid memory"}));
    EXPECT_EQ(jvm.indexOf("GetArrayLength"), -1);
    EXPECT_EQ(jvm.indexOf("GetByteArrayElements"), -1);
    EXPECT_TRUE(jvm.violations().empty()) << jvm.violations().front();
  }
}

TEST(DirectForm, AFormattedPlugInReportsAFailedPinThroughTheFormattedLog) {
  FakeJvm jvm;
  jvm.failPins(1);
  {
    PinnedFrameArray frame(jvm.env(), jvm.caller(), jvm.newByteArray(4),
                           PinnedFrameArray::PinFailureLog::Formatted);
    EXPECT_EQ(frame.pin(false), nullptr);
  }
  // The formatted member looks the method up before it makes the string.
  const int lookup = jvm.indexOf("GetMethodID");
  ASSERT_GE(lookup, 0);
  // The text is the same for both log functions, so only the order of lookup and string shows
  // which one was used.
  EXPECT_LT(lookup, jvm.indexOf("NewStringUTF invalid memory"));
  EXPECT_EQ(jvm.logTexts(), (std::vector<std::string>{"invalid memory"}));
  EXPECT_TRUE(jvm.violations().empty()) << jvm.violations().front();
}

TEST(DirectForm, ALogLineDuringACriticalPinIsAViolationTheFakeCatches) {
  // The fake must see what -Xcheck:jni sees, or the tests above prove nothing.
  FakeJvm jvm;
  jbyteArray array = jvm.newByteArray(4);
  PinnedFrameArray frame(jvm.env(), jvm.caller(), array);
  ASSERT_NE(frame.pin(false), nullptr);
  // logMessage goes straight to JNI, unlike frame.log(), and JNI forbids other JNI calls between a
  // critical pin and its release.
  logMessage(jvm.env(), jvm.caller(), "too early");
  frame.release();
  EXPECT_FALSE(jvm.violations().empty());
}

TEST(CopyForm, PinsCriticallyCopiesAndReleasesWithMode0) {
  FakeJvm jvm;
  jbyteArray array = jvm.newByteArray(4);
  // Two bytes longer than the array, so the first copy also shows that the given length is obeyed:
  // 5 and 6 must not arrive.
  const unsigned char payload[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(copyIntoFrameArray(jvm.env(), array, payload, 4));
  EXPECT_EQ(jvm.bytes(array), (std::vector<jbyte>{1, 2, 3, 4}));
  EXPECT_EQ(jvm.journal(),
            (std::vector<std::string>{"GetPrimitiveArrayCritical", "ReleasePrimitiveArrayCritical mode=0"}));
  EXPECT_EQ(jvm.pinsHeld(), 0);

  jvm.failPins(1);
  // The source would be 3, 4, 5, 6, which differs from what the array holds, so any copying would
  // be visible below.
  EXPECT_FALSE(copyIntoFrameArray(jvm.env(), array, payload + 2, 4));
  EXPECT_EQ(jvm.bytes(array), (std::vector<jbyte>{1, 2, 3, 4})) << "nothing copied";
  // The search starts at entry 2 because entries 0 and 1 are the pin and release of the successful
  // copy.
  EXPECT_EQ(jvm.indexOf("ReleasePrimitiveArrayCritical", 2), -1);
  EXPECT_FALSE(jvm.exceptionPending());
  EXPECT_TRUE(jvm.violations().empty()) << jvm.violations().front();
}

}  // namespace

namespace {

// sourceBytes limits how much of the source may be read, and capacity is the target's size
// including the terminator.
struct TextCase {
  const char* name;
  std::string source;
  size_t sourceBytes;
  size_t capacity;
  std::string expected;
};

class SdkText : public ::testing::TestWithParam<TextCase> {};

TEST_P(SdkText, ReachesTheHostAsTextTheJvmTakesNeverCutInsideACharacter) {
  const TextCase& c = GetParam();
  // Filled with 'x' so that a missing terminator would show up as extra characters in the
  // comparison.
  std::vector<char> target(c.capacity, 'x');
  const size_t written = copySdkText(target.data(), target.size(), c.source.data(), c.sourceBytes);
  EXPECT_EQ(std::string(target.data()), c.expected);
  // The returned count leaves out the terminator: "abcdefgh" into 5 bytes gives "abcd" and 4.
  EXPECT_EQ(written, c.expected.size());
}

// The largest size_t, for sources that end at their own terminator rather than at a field size.
const size_t kAll = static_cast<size_t>(-1);

// Each refused byte becomes its own '?', so a refused three-byte form gives three. A valid
// character is copied whole or not at all: after "ab", a three-byte one would need 2 + 3 + 1 = 6
// bytes, and with a capacity of 5 the copy ends at "ab". Four-byte forms are refused because the
// modified UTF-8 that NewStringUTF takes has none.
INSTANTIATE_TEST_SUITE_P(
    Cases, SdkText,
    ::testing::Values(TextCase{"AsciiStaysAsItIs", "Halley-M", kAll, 16, "Halley-M"},
                      TextCase{"TwoAndThreeByteCharactersStay", "\xC3\xA9t\xE2\x82\xAC", kAll, 16,
                               "\xC3\xA9t\xE2\x82\xAC"},
                      TextCase{"ALatin1ByteBecomesAQuestionMark", "caf\xE9!", kAll, 16, "caf?!"},
                      TextCase{"AStrayContinuationByteBecomesAQuestionMark", "a\x80z", kAll, 16, "a?z"},
                      TextCase{"AnOverlongFormIsRefusedBytewise", "\xE0\x80\xAF", kAll, 16, "???"},
                      TextCase{"ASurrogateIsRefusedBytewise", "\xED\xA0\x80", kAll, 16, "???"},
                      TextCase{"AFourByteFormIsRefusedBytewise", "\xF0\x9F\x98\x80", kAll, 16, "????"},
                      TextCase{"ACharacterThatDoesNotFitWholeEndsTheCopy", "ab\xE2\x82\xAC", kAll, 5, "ab"},
                      TextCase{"AsciiFillsTheBufferUpToItsTerminator", "abcdefgh", kAll, 5, "abcd"},
                      TextCase{"AFieldWithoutTerminatorIsReadOnlyToItsSize", std::string("MODEL\xFFtail", 10),
                               5, 16, "MODEL"},
                      TextCase{"ACharacterCutByTheFieldsEndIsRefused", "ab\xC3\xA9", 3, 16, "ab?"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SdkText, ANullSourceCopiesAsEmptyAndAZeroCapacityWritesNothing) {
  char target[4] = {'x', 'x', 'x', 'x'};
  // The null source wins over the stated size of 8: nothing is read, and the target still gets its
  // terminator.
  EXPECT_EQ(copySdkText(target, sizeof target, nullptr, 8), 0u);
  EXPECT_EQ(target[0], '\0');
  target[0] = 'x';
  // With no capacity there is no room even for the terminator, so the 'x' put back above must
  // survive.
  EXPECT_EQ(copySdkText(target, 0, "abc"), 0u);
  EXPECT_EQ(target[0], 'x');
}

TEST(SdkText, CheckedJavaStringsCarryTheCheckedText) {
  FakeJvm jvm;
  jstring str = newCheckedJavaString(jvm.env(), "Vega \xFF-C");
  EXPECT_EQ(jvm.text(str), "Vega ?-C");
  EXPECT_EQ(jvm.text(newJavaString(jvm.env(), nullptr)), "") << "a null text is empty";
  EXPECT_TRUE(jvm.violations().empty());
}

}  // namespace

namespace {

// Formatted lines carry SDK texts: they reach NewStringUTF checked as camera texts are, in place
// in the log buffer, a long line as much as a short one.
TEST(LogFormatted, SdkTextsInALineReachTheHostAsTextTheJvmTakes) {
  struct Case {
    const char* what;
    std::string argument;
    std::string expected;
  };
  const std::string longPrefix(600, 'p');
  const Case cases[] = {
      {"a Latin-1 message",
       "Pr\xFC"
       "fung",
       "Pr?fung"},
      {"a sequence cut at the end of the text", "Mono\xC3", "Mono?"},
      {"a stray continuation byte", "a\x80z", "a?z"},
      {"a surrogate", "\xED\xA0\x80!",
       "??"
       "?!"},
      {"an invalid byte past the first buffer", longPrefix + "\xE9", longPrefix + "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeJvm jvm;
    logFormatted(jvm.env(), jvm.caller(), "set pixel format %s failed", c.argument.c_str());
    ASSERT_EQ(jvm.logs().size(), 1u);
    EXPECT_EQ(jvm.logs()[0].text, "set pixel format " + c.expected + " failed");
    EXPECT_TRUE(jvm.violations().empty());
  }
  // Valid UTF-8 and the format's own bytes go out as they are.
  FakeJvm jvm;
  logFormatted(jvm.env(), jvm.caller(), "%s \xC3\xA9t\xE2\x82\xAC %d%%", "Caf\xC3\xA9", 5);
  ASSERT_EQ(jvm.logs().size(), 1u);
  EXPECT_EQ(jvm.logs()[0].text, "Caf\xC3\xA9 \xC3\xA9t\xE2\x82\xAC 5%");
}

}  // namespace

// Camera values as host ints: whole hundredths that fall just short through the scaling are the
// whole number, real fractions are cut toward zero, the int range holds, and NaN is 0.
TEST(TruncateToJavaInt, TruncatesRealFractionsButNotAFloatingPointShortfall) {
  const struct {
    double value;
    jint expected;
  } cases[] = {
      {0.29 * 100.0, 29},
      {0.57 * 100.0, 57},
      {2.01 * 100.0, 201},
      {-0.29 * 100.0, -29},
      {12.345, 12},
      {-12.9, -12},
      {0.999999, 0},
      {28.9999, 28},
      {3e9, 2147483647},
      {-3e9, -2147483647 - 1},
      {1e9 + 0.5, 1000000000},
      {std::nan(""), 0},
      {std::numeric_limits<double>::infinity(), 2147483647},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncateToJavaInt(c.value), c.expected) << c.value;
  }
}
