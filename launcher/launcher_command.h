// The command line that a launcher hands to the command interpreter: templates, checks and build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The command is built in a buffer of this size, so it holds at most 499 characters.
constexpr size_t launcherCommandSize = 500;
constexpr int32_t launcherMaxArguments = 4;

// One build's application word and command templates, indexed by the number of arguments; each
// "%s" takes the next argument, text for text.
struct LauncherTemplates {
  const char* applicationWord;
  const char* commands[launcherMaxArguments + 1];
};

extern const LauncherTemplates vantorelTemplates;
extern const LauncherTemplates lumbrackTemplates;

enum LauncherRefusal : int32_t {
  launcherNotRefused = 0,
  launcherTooManyArguments,
  launcherUnsafeArgument,
  launcherCommandTooLong,
};

struct LauncherCommandResult {
  LauncherRefusal refusal;
  int32_t argumentCount;    // the arguments given, program name not counted
  int32_t argumentNumber;   // unsafe argument: its position, counted from 1
  unsigned char character;  // unsafe argument: the first character that is not passed on
  size_t length;            // command too long: the characters it would need
};

// True for a character that the command interpreter would not take as plain text: a command
// separator, a redirection, a quote, an escape, a substitution or a control character.
bool isUnsafeLauncherCharacter(unsigned char character);

// Builds the command for these arguments into `command` (always terminated). On a refusal the
// buffer holds an empty text and nothing may be echoed or run.
LauncherCommandResult buildLauncherCommand(const LauncherTemplates& templates, int32_t argumentCount,
                                           const char* const* arguments,
                                           char (&command)[launcherCommandSize]);

// The one line that tells the user what was refused and why (without a line end).
std::string launcherRefusalText(const LauncherCommandResult& result);
