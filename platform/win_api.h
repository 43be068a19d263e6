// The few Windows functions the deliverables call; on other systems, small stand-ins of our own.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cstdint>

typedef uint32_t DWORD;

// Blocks the calling thread for the given number of milliseconds.
void Sleep(DWORD milliseconds);
#endif
