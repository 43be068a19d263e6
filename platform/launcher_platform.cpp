// The launcher's platform operations: Windows' system() there; lstat and /bin/sh elsewhere.
#include "launcher_platform.h"

#ifdef _WIN32
#include <cstdlib>

int runThroughCommandInterpreter(const char* commandLine) {
  return std::system(commandLine);
}

#else
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

DWORD GetFileAttributesA(const char* fileName) {
  struct stat entry;
  if (lstat(fileName, &entry) != 0) return INVALID_FILE_ATTRIBUTES;
  return S_ISDIR(entry.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

int runThroughCommandInterpreter(const char* commandLine) {
  // Runs of blanks separate words and produce no empty words, as for a batch file's parameters.
  std::vector<std::string> words;
  for (const char* p = commandLine; *p != '\0';) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    const char* start = p;
    while (*p != '\0' && *p != ' ') ++p;
    words.emplace_back(start, p);
  }
  if (words.empty()) return -1;
  // The script is looked for in the working folder only, as the command interpreter finds it there
  // first; sh would otherwise search PATH for a name without a slash.
  if (words[0].find('/') == std::string::npos) words[0] = "./" + words[0];

  std::vector<char*> argv;
  static char shell[] = "/bin/sh";
  argv.push_back(shell);
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);

  pid_t child = 0;
  if (posix_spawn(&child, shell, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}
#endif
