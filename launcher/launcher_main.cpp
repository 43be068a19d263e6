// The console launcher: checks for start.bat in the working folder and runs it with the
// application word and up to four arguments; the build picks Vantorel's or Lumbrack's templates.
#include <iostream>

#include "launcher_command.h"
#include "launcher_platform.h"

#if defined(LAUNCHER_LUMBRACK)
static const LauncherTemplates& launcherTemplates = lumbrackTemplates;
#elif defined(LAUNCHER_VANTOREL)
static const LauncherTemplates& launcherTemplates = vantorelTemplates;
#else
#error "define LAUNCHER_VANTOREL or LAUNCHER_LUMBRACK"
#endif

int main(int argc, char** argv) {
  std::cout << argc << std::endl;

  // Any entry of that name counts, a folder included; only a failed test means missing.
  if (GetFileAttributesA("start.bat") == INVALID_FILE_ATTRIBUTES) {
    std::cout << "         !    Missing start file 'start.bat'     !" << std::endl;
    std::cout
        << "Check your installation and make sure to start Vantorel.exe only from inside the Vantorel folder"
        << std::endl;
    std::cout << std::endl;
    std::cout << "hit any key to exit" << std::endl;
    std::cin.get();
    return 0;
  }

  // A program started with an empty argument vector (possible on POSIX) has no arguments either.
  const int32_t argumentCount = argc > 1 ? argc - 1 : 0;
  char command[launcherCommandSize];
  const LauncherCommandResult result =
      buildLauncherCommand(launcherTemplates, argumentCount, argv + 1, command);
  if (result.refusal != launcherNotRefused) {
    std::cout << launcherRefusalText(result) << std::endl;
    return 1;
  }

  if (argumentCount > 0) std::cout << command;
  // The echo must reach the console before anything the script writes.
  std::cout.flush();
  runThroughCommandInterpreter(command);
  return 0;
}
