// Tests of the launcher's command building: both template sets, the refusals and their texts.
#include "launcher_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds the command as its own string, so it stays readable after the character buffer inside
// build is gone.
struct Built {
  LauncherCommandResult result;
  std::string command;
};

// Runs buildLauncherCommand the way a main function would, with a count and an array of C strings.
// The pointers in argv refer into args, so args must stay unchanged until the call returns; with
// no arguments the count is 0 and argv.data() may be null.
Built build(const LauncherTemplates& templates, const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  Built built;
  char command[launcherCommandSize];
  // A stale text in the buffer must not survive a refusal.
  std::string("stale text").copy(command, 10);
  // copy writes the 10 characters without a terminator, so it is added here. If a refusal left the
  // buffer alone, the command would read back as "stale text" and the comparisons with "" would
  // fail.
  command[10] = '\0';
  built.result = buildLauncherCommand(templates, static_cast<int32_t>(args.size()), argv.data(), command);
  // The assignment reads up to the first NUL, so a refusal that clears just the first character
  // gives an empty string.
  built.command = command;
  return built;
}

// One row of the table below. The name becomes part of the test's name, so it must be unique
// within the suite and hold only letters, digits and underscores.
struct TemplateCase {
  const char* name;
  const LauncherTemplates* templates;
  std::vector<std::string> args;
  const char* expected;
};

class LauncherTemplate : public ::testing::TestWithParam<TemplateCase> {};

// The length leaves out the terminating NUL: "start.bat Vantorel a " counts 21, which is 20
// characters of the template and one of the argument.
TEST_P(LauncherTemplate, BuildsTheCommandWithItsExactBlanks) {
  const TemplateCase& c = GetParam();
  Built built = build(*c.templates, c.args);
  EXPECT_EQ(built.result.refusal, launcherNotRefused);
  EXPECT_EQ(built.command, c.expected);
  EXPECT_EQ(built.result.length, built.command.size());
}

// The two sets differ in their blanks, so the expected texts are written out in full and not
// computed. The empty argument shows how they add up: two blanks before it and one after it leave
// three before x. The row with "%s%n%PATH%" would fail if inserted text were ever read again as a
// pattern.
INSTANTIATE_TEST_SUITE_P(
    BothBuilds, LauncherTemplate,
    ::testing::Values(
        TemplateCase{"VantorelWithoutArguments", &vantorelTemplates, {}, "start.bat Vantorel"},
        TemplateCase{"VantorelOneArgumentEndsWithABlank", &vantorelTemplates, {"a"}, "start.bat Vantorel a "},
        TemplateCase{"VantorelTwoArguments", &vantorelTemplates, {"a", "b"}, "start.bat Vantorel a b"},
        TemplateCase{
            "VantorelThreeArguments", &vantorelTemplates, {"a", "b", "c"}, "start.bat Vantorel a b c"},
        TemplateCase{"VantorelFourArgumentsInOrder",
                     &vantorelTemplates,
                     {"1", "2", "3", "4"},
                     "start.bat Vantorel 1 2 3 4"},
        TemplateCase{"LumbrackWithoutArgumentsEndsWithABlank", &lumbrackTemplates, {}, "start.bat Lumbrack "},
        TemplateCase{
            "LumbrackOneArgumentAfterTwoBlanks", &lumbrackTemplates, {"a"}, "start.bat Lumbrack  a "},
        TemplateCase{"LumbrackTwoArguments", &lumbrackTemplates, {"a", "b"}, "start.bat Lumbrack  a b"},
        TemplateCase{
            "LumbrackThreeArguments", &lumbrackTemplates, {"a", "b", "c"}, "start.bat Lumbrack  a b c"},
        TemplateCase{"LumbrackFourArgumentsInOrder",
                     &lumbrackTemplates,
                     {"1", "2", "3", "4"},
                     "start.bat Lumbrack  1 2 3 4"},
        TemplateCase{"ArgumentWithBlanksIsInsertedUnchanged",
                     &vantorelTemplates,
                     {"my  file.ser"},
                     "start.bat Vantorel my  file.ser "},
        TemplateCase{"PercentSignsStayAsTyped",
                     &vantorelTemplates,
                     {"50%", "%s%n%PATH%"},
                     "start.bat Vantorel 50% %s%n%PATH%"},
        TemplateCase{"EmptyArgumentLeavesItsBlanks", &lumbrackTemplates, {"", "x"}, "start.bat Lumbrack   x"},
        TemplateCase{"HarmlessPunctuationPasses",
                     &vantorelTemplates,
                     {"C:\\Users\\me\\cap-1.ser", "a=b,c!d~#@+[]{}?*"},
                     "start.bat Vantorel C:\\Users\\me\\cap-1.ser a=b,c!d~#@+[]{}?*"},
        TemplateCase{"BytesAboveAsciiPass",
                     &vantorelTemplates,
                     {"caf\xe9", "\xc3\xa9t\xc3\xa9"},
                     "start.bat Vantorel caf\xe9 \xc3\xa9t\xc3\xa9"}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.name); });

// Every character that would make the command interpreter do something other than pass text on.
TEST(LauncherUnsafeArgument, EachSpecialCharacterIsRefusedWithItsPositionAndNothingIsBuilt) {
  const std::string special = "&|<>^\"'`$;()";
  for (char ch : special) {
    // Positions count from 1, as argumentNumber does, hence the minus 1 when the argument is
    // replaced.
    for (int32_t position = 1; position <= 4; ++position) {
      std::vector<std::string> args = {"one", "two", "three", "four"};
      // The character sits between two letters, so it has to be found inside an argument and not
      // just at its ends. The other three arguments stay plain words, which leaves one possible
      // answer for the position.
      args[position - 1] = std::string("x") + ch + "y";
      // Odd positions go through one template set and even ones through the other, so each
      // character meets both.
      Built built = build(position % 2 ? vantorelTemplates : lumbrackTemplates, args);
      EXPECT_EQ(built.result.refusal, launcherUnsafeArgument) << ch << " in argument " << position;
      EXPECT_EQ(built.result.argumentNumber, position) << ch;
      EXPECT_EQ(built.result.character, static_cast<unsigned char>(ch));
      EXPECT_EQ(built.command, "") << ch;
    }
  }
}

TEST(LauncherUnsafeArgument, ControlCharactersAreRefusedAndPrintableOnesAreNot) {
  // Code 0 is left out because it would end the C string after "a". The counter is wider than a
  // byte, so it can reach 256 and end the loop.
  for (int32_t code = 1; code < 256; ++code) {
    const std::string arg = std::string("a") + static_cast<char>(code) + "b";
    Built built = build(vantorelTemplates, {arg});
    // The blank, 0x20, is the first code that is not a control character; 0x7F is the one control
    // character above the printable range.
    const bool control = code < 0x20 || code == 0x7F;
    const bool special = std::string("&|<>^\"'`$;()").find(static_cast<char>(code)) != std::string::npos;
    EXPECT_EQ(built.result.refusal == launcherUnsafeArgument, control || special)
        << "character code " << code;
    // The predicate is asked directly as well, so it and the builder cannot drift apart on any
    // code from 1 to 255.
    EXPECT_EQ(isUnsafeLauncherCharacter(static_cast<unsigned char>(code)), control || special) << code;
  }
}

// Arguments 2 and 3 are both unsafe, with different characters, so the number and the character
// together show which one stopped the build.
TEST(LauncherUnsafeArgument, TheFirstUnsafeArgumentIsTheOneReported) {
  Built built = build(vantorelTemplates, {"fine", "a|b", "c&d"});
  EXPECT_EQ(built.result.argumentNumber, 2);
  EXPECT_EQ(built.result.character, '|');
}

// The fifth argument holds an ampersand, so checking characters before the count would give
// launcherUnsafeArgument here instead.
TEST(LauncherArgumentCount, FiveArgumentsAreRefusedWithoutLookingAtThem) {
  Built built = build(vantorelTemplates, {"a", "b", "c", "d", "e&f"});
  EXPECT_EQ(built.result.refusal, launcherTooManyArguments);
  EXPECT_EQ(built.result.argumentCount, 5);
  EXPECT_EQ(built.command, "");
}

// The fixed length counts the blanks but not the placeholders. At least one argument is needed,
// since the test always fills the first.
struct LengthCase {
  const char* name;
  const LauncherTemplates* templates;
  size_t fixedLength;  // the template's own characters
  int32_t argumentCount;
};

class LauncherCommandLength : public ::testing::TestWithParam<LengthCase> {};

// Arguments that fill the command to exactly 499 characters, then one character more.
TEST_P(LauncherCommandLength, FourHundredNinetyNineCharactersFitAndFiveHundredAreRefused) {
  const LengthCase& c = GetParam();
  // One byte of the buffer is kept for the NUL. With a fixed length of 20 this leaves 479
  // characters for the arguments.
  const size_t room = launcherCommandSize - 1 - c.fixedLength;
  std::vector<std::string> args(c.argumentCount, "");
  // Each further argument takes one character, so the first gets the rest. For a fixed length of
  // 22 and four arguments that is 477 - 3 = 474, and 22 + 474 + 3 makes 499.
  args[0] = std::string(room - (c.argumentCount - 1), 'x');
  for (int32_t i = 1; i < c.argumentCount; ++i) args[i] = "y";

  Built fits = build(*c.templates, args);
  EXPECT_EQ(fits.result.refusal, launcherNotRefused);
  EXPECT_EQ(fits.command.size(), 499u);

  // With a single argument this lengthens the long one, otherwise the last "y" becomes "yz";
  // either way the total is 500.
  args.back() += "z";
  Built tooLong = build(*c.templates, args);
  EXPECT_EQ(tooLong.result.refusal, launcherCommandTooLong);
  // A refused command still reports the length it would have had.
  EXPECT_EQ(tooLong.result.length, 500u);
  EXPECT_EQ(tooLong.command, "");
}

// The fixed lengths follow from the templates: "start.bat Vantorel" has 18 characters, plus two
// blanks around one argument or four before and between four arguments. The other set has one
// blank more in both cases.
INSTANTIATE_TEST_SUITE_P(BothBuilds, LauncherCommandLength,
                         ::testing::Values(LengthCase{"VantorelOneArgument", &vantorelTemplates, 20, 1},
                                           LengthCase{"VantorelFourArguments", &vantorelTemplates, 22, 4},
                                           LengthCase{"LumbrackOneArgument", &lumbrackTemplates, 21, 1},
                                           LengthCase{"LumbrackFourArguments", &lumbrackTemplates, 23, 4}),
                         [](const ::testing::TestParamInfo<LengthCase>& info) {
                           return std::string(info.param.name);
                         });

// The length must be the full sum, 4 x 100000 + 23 = 400023, so measuring may not stop once the
// limit is passed.
TEST(LauncherCommandLength, ArgumentsFarLongerThanTheBufferAreMeasuredNotCopied) {
  const std::string big(100000, 'q');
  Built built = build(lumbrackTemplates, {big, big, big, big});
  EXPECT_EQ(built.result.refusal, launcherCommandTooLong);
  EXPECT_EQ(built.result.length, 4 * big.size() + 23);
}

TEST(LauncherRefusalText, EachRefusalSaysWhatWasRefusedAndWhy) {
  EXPECT_EQ(launcherRefusalText(build(vantorelTemplates, {"a", "b", "c", "d", "e", "f"}).result),
            "Refused to run start.bat: 6 arguments given, but at most 4 can be passed on");
  EXPECT_EQ(launcherRefusalText(build(vantorelTemplates, {"ok", "a & b"}).result),
            "Refused to run start.bat: argument 2 contains '&', which could change what the command "
            "interpreter runs");
  // A control character is reported by its code, which keeps the message on one line even when the
  // argument holds a line break.
  EXPECT_EQ(launcherRefusalText(build(lumbrackTemplates, {"new\nline"}).result),
            "Refused to run start.bat: argument 1 contains the control character 0x0A, which could change "
            "what the command interpreter runs");
  // 600 characters and the 20 of the one-argument template give the 620 in the text.
  EXPECT_EQ(launcherRefusalText(build(vantorelTemplates, {std::string(600, 'x')}).result),
            "Refused to run start.bat: the command would be 620 characters long, but at most 499 fit");
  EXPECT_EQ(launcherRefusalText(build(vantorelTemplates, {"fine"}).result), "");
}

}  // namespace
