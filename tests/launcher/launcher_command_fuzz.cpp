// Fuzz target: arbitrary launcher arguments never overflow the command buffer, and a built command
// is exactly the template with the arguments in place and holds no unsafe character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher_command.h"

namespace {

// The command as plain string work builds it, without any limit.
std::string expectedCommand(const char* pattern, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += args[next++];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

void check(const LauncherTemplates& templates, const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  char command[launcherCommandSize];
  const int32_t count = static_cast<int32_t>(args.size());
  const LauncherCommandResult result = buildLauncherCommand(templates, count, argv.data(), command);

  if (result.refusal != launcherNotRefused) {
    if (command[0] != '\0') std::abort();
    if (launcherRefusalText(result).empty()) std::abort();
    if (result.refusal == launcherTooManyArguments && count <= launcherMaxArguments) std::abort();
    if (result.refusal == launcherUnsafeArgument) {
      const std::string& bad = args[result.argumentNumber - 1];
      if (bad.find(static_cast<char>(result.character)) == std::string::npos) std::abort();
      if (!isUnsafeLauncherCharacter(result.character)) std::abort();
    }
    if (result.refusal == launcherCommandTooLong &&
        expectedCommand(templates.commands[count], args).size() < launcherCommandSize) {
      std::abort();
    }
    return;
  }
  if (count > launcherMaxArguments) std::abort();
  const std::string expected = expectedCommand(templates.commands[count], args);
  if (expected.size() >= launcherCommandSize || expected != command || result.length != expected.size()) {
    std::abort();
  }
  for (char ch : expected) {
    if (isUnsafeLauncherCharacter(static_cast<unsigned char>(ch))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Arguments are separated by NUL bytes, as they arrive on a command line; at most six of them.
  std::vector<std::string> args;
  if (size > 0) {
    args.emplace_back();
    for (size_t i = 0; i < size; ++i) {
      if (data[i] == 0) {
        if (args.size() == 6) break;
        args.emplace_back();
      } else {
        args.back() += static_cast<char>(data[i]);
      }
    }
  }
  check(vantorelTemplates, args);
  check(lumbrackTemplates, args);
  return 0;
}
