// Stand-ins for the Windows functions on POSIX systems.
#include "win_api.h"

#ifndef _WIN32
#include <chrono>
#include <thread>

void Sleep(DWORD milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
#endif
