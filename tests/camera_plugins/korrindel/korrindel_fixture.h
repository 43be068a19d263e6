// What the Korrindel tests share: the native methods by short name and the fixture over them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "pylon_control.h"
#include "pylon_fixture.h"
#include "qx_brennovar_tessaly_Korrindel.h"

// K(libInitCam) is Java_qx_brennovar_tessaly_Korrindel_libInitCam.
#define K(method) Java_qx_brennovar_tessaly_Korrindel_##method

// The native methods the pylon tests call, and the GigE cameras they open.
struct KorrindelPlugin {
  PYLON_TEST_NATIVES(K)
  // The first GigE camera: index 0 of the default list, as of a list of its own.
  static constexpr int32_t kFirstCamera = 0;
  static int32_t addColourCamera() {
    return pylonControlAddCamera("BaslerGigE", "aGX1920-40gc", 1920, 1200, 2);
  }
  static void resetState() {}  // keeps pylon initialised, as the stand-in's reset does not
  // What the refusal tests both pylon plug-ins share need of its first camera and features.
  static constexpr jint kSensorWidth = 1280;
  static constexpr jint kSensorHeight = 1024;
  static constexpr const char* kMono8 = "Mono8";
  static constexpr const char* kDeepMono = "Mono16";
  static constexpr const char* kExposureWrite = "ExposureTimeAbs.SetValue";
  static constexpr const char* kGainWrite = "GainRaw.SetValue";
  static constexpr const char* kOpenSetUpWrite = "RemoveLimits.SetValue";
};

using KorrindelFixture = PylonFixture<KorrindelPlugin>;
