// Stands in for the command interpreter under wine: records the command line it was given.
// The launcher tests point COMSPEC at it, since wine's own cmd takes "start.bat" for START.
#include <windows.h>

#include <cstdio>

int main() {
  // Everything after the program's own name and the one blank that the C library puts after it.
  const char* line = GetCommandLineA();
  if (*line == '"') {
    ++line;
    while (*line != '\0' && *line != '"') ++line;
    if (*line == '"') ++line;
  } else {
    while (*line != '\0' && *line != ' ' && *line != '\t') ++line;
  }
  if (*line == ' ') ++line;

  FILE* record = std::fopen("comspec_command.txt", "wb");
  if (record == nullptr) return 90;
  std::fputs(line, record);
  std::fclose(record);
  std::printf("[ran]\n");
  // The launcher must not look at this.
  return 5;
}
