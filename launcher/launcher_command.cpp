// Builds the launcher's command line from its templates and refuses what it cannot pass on safely.
#include "launcher_command.h"

#include <cstdio>
#include <cstring>

// Lumbrack's templates keep their own spacing: two blanks before the first argument and a trailing
// blank without arguments. start.bat has always been called this way; the script relies on it.
const LauncherTemplates vantorelTemplates = {
    "Vantorel",
    {"start.bat Vantorel", "start.bat Vantorel %s ", "start.bat Vantorel %s %s",
     "start.bat Vantorel %s %s %s", "start.bat Vantorel %s %s %s %s"}};

const LauncherTemplates lumbrackTemplates = {
    "Lumbrack",
    {"start.bat Lumbrack ", "start.bat Lumbrack  %s ", "start.bat Lumbrack  %s %s",
     "start.bat Lumbrack  %s %s %s", "start.bat Lumbrack  %s %s %s %s"}};

bool isUnsafeLauncherCharacter(unsigned char character) {
  if (character < 0x20 || character == 0x7F) return true;
  // A percent sign is passed on as typed: users' file names carry it, and it is echoed unchanged.
  return std::strchr("&|<>^\"'`$;()", character) != nullptr;
}

LauncherCommandResult buildLauncherCommand(const LauncherTemplates& templates, int32_t argumentCount,
                                           const char* const* arguments,
                                           char (&command)[launcherCommandSize]) {
  LauncherCommandResult result = {launcherNotRefused, argumentCount, 0, 0, 0};
  command[0] = '\0';
  if (argumentCount < 0 || argumentCount > launcherMaxArguments) {
    result.refusal = launcherTooManyArguments;
    return result;
  }
  for (int32_t i = 0; i < argumentCount; ++i) {
    for (const char* p = arguments[i]; *p != '\0'; ++p) {
      if (isUnsafeLauncherCharacter(static_cast<unsigned char>(*p))) {
        result.refusal = launcherUnsafeArgument;
        result.argumentNumber = i + 1;
        result.character = static_cast<unsigned char>(*p);
        return result;
      }
    }
  }

  // The whole length first, so that a command that does not fit is refused rather than cut.
  const char* pattern = templates.commands[argumentCount];
  size_t length = 0;
  int32_t next = 0;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      length += std::strlen(arguments[next++]);
      ++p;
    } else {
      ++length;
    }
  }
  if (length >= launcherCommandSize) {
    result.refusal = launcherCommandTooLong;
    result.length = length;
    return result;
  }

  char* out = command;
  next = 0;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      size_t n = std::strlen(arguments[next]);
      std::memcpy(out, arguments[next++], n);
      out += n;
      ++p;
    } else {
      *out++ = *p;
    }
  }
  *out = '\0';
  result.length = length;
  return result;
}

std::string launcherRefusalText(const LauncherCommandResult& result) {
  const std::string refused = "Refused to run start.bat: ";
  const std::string why = ", which could change what the command interpreter runs";
  switch (result.refusal) {
    case launcherTooManyArguments:
      return refused + std::to_string(result.argumentCount) + " arguments given, but at most " +
             std::to_string(launcherMaxArguments) + " can be passed on";
    case launcherUnsafeArgument: {
      const std::string argument = "argument " + std::to_string(result.argumentNumber);
      if (result.character < 0x20 || result.character == 0x7F) {
        // Named by its code, so that the line itself stays printable.
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(result.character));
        return refused + argument + " contains the control character " + code + why;
      }
      return refused + argument + " contains '" + static_cast<char>(result.character) + "'" + why;
    }
    case launcherCommandTooLong:
      return refused + "the command would be " + std::to_string(result.length) +
             " characters long, but at most " + std::to_string(launcherCommandSize - 1) + " fit";
    default:
      return std::string();
  }
}
