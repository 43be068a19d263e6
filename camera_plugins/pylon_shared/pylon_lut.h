// Both pylon plug-ins' look-up table: the host's 4096 entries written into the camera's luminance table.
#pragma once

#include <jni.h>

#include <cstdint>

#include "PylonIncludes.h"
#include "pylon_plugin.h"
#include "pylon_state.h"

// Writes the first 4096 entries of table into the luminance look-up table.
template <typename State>
void setLookUpTable(State& state, JNIEnv* env, jshortArray table) {
  // A table of fewer than 4096 entries is refused whole: no camera write, no Java exception.
  if (table == nullptr || env->GetArrayLength(table) < kLutEntries) {
    setErrorText(state, "LUT array holds fewer than 4096 entries");
    return;
  }
  jshort entries[kLutEntries];
  env->GetShortArrayRegion(table, 0, kLutEntries, entries);
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    setErrorText(state, "LUT array could not be read");
    return;
  }
  guardedVoid(state, [&] {
    auto& camera = state.camera;
    camera.LUTSelector.SetValue(EnumOf<decltype(camera.LUTSelector)>::LUTSelector_Luminance);
    for (jsize i = 0; i < kLutEntries; ++i) {
      camera.LUTIndex.SetValue(i);
      camera.LUTValue.SetValue(static_cast<int64_t>(entries[i]));
    }
  });
}
