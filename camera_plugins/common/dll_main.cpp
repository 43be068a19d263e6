// The library's entry point: nothing to set up or tear down at load, unload or thread attach.
#ifdef _WIN32
#include "win_api.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}
#endif
