// The launcher's platform operations: the existence test of a file-system entry and the run of a
// command line through the command interpreter; Windows' own there, small stand-ins elsewhere.
#pragma once

#include "win_api.h"

#ifndef _WIN32
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(0xFFFFFFFFu))
#define FILE_ATTRIBUTE_DIRECTORY (static_cast<DWORD>(0x10u))
#define FILE_ATTRIBUTE_NORMAL (static_cast<DWORD>(0x80u))

// Attributes of the entry of that name, relative to the working folder, or INVALID_FILE_ATTRIBUTES
// when there is none. Like Windows, it does not follow a symbolic link: the link itself counts.
DWORD GetFileAttributesA(const char* fileName);
#endif

// Runs the command line through the command interpreter and waits until it ends; returns the
// interpreter's status, or -1 when it could not be started. On Windows this is the C library's
// system(). Elsewhere the first word names a script in the working folder, which /bin/sh runs with
// the remaining words as its parameters, split at blanks as the Windows command interpreter splits
// a batch file's parameters.
int runThroughCommandInterpreter(const char* commandLine);
