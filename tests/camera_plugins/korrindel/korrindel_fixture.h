// What the Korrindel tests share: the native methods by short name and the fixture over them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "pylon_control.h"
#include "pylon_fixture.h"
#include "qx_brennovar_tessaly_Korrindel.h"

// K(libInitCam) is Java_qx_brennovar_tessaly_Korrindel_libInitCam.
#define K(method) Java_qx_brennovar_tessaly_Korrindel_##method

// The native methods the fixture calls, and the GigE cameras it opens.
struct KorrindelPlugin {
  static constexpr auto checkLink = &K(libCheckLink);
  static constexpr auto initCam = &K(libInitCam);
  static constexpr auto closeCam = &K(libCloseCam);
  static constexpr auto startAcquisition = &K(libStartAcquisition);
  static constexpr auto stopAcquisition = &K(libStopAcquisition);
  static constexpr auto enableLongExposureMode = &K(libEnableLongExposureMode);
  static constexpr auto getError = &K(libGetError);
  // The first GigE camera: index 0 of the default list, as of a list of its own.
  static constexpr int32_t kFirstCamera = 0;
  static int32_t addColourCamera() {
    return pylonControlAddCamera("BaslerGigE", "aGX1920-40gc", 1920, 1200, 2);
  }
  static void resetState() {}  // keeps pylon initialised, as the stand-in's reset does not
};

using KorrindelFixture = PylonFixture<KorrindelPlugin>;
