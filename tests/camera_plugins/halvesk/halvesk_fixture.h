// What the Halvesk tests share: the native methods by short name and the fixture over them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "halvesk_camera.h"
#include "pylon_control.h"
#include "pylon_fixture.h"
#include "qx_brennovar_tessaly_Halvesk.h"

// H(libInitCam) is Java_qx_brennovar_tessaly_Halvesk_libInitCam.
#define H(method) Java_qx_brennovar_tessaly_Halvesk_##method

// The camera Halvesk opens: the first USB camera, index 2 of the default list.
constexpr int32_t kDefaultUsbMono = 2;

// The native methods the fixture calls, and the USB cameras it opens.
struct HalveskPlugin {
  static constexpr auto checkLink = &H(libCheckLink);
  static constexpr auto initCam = &H(libInitCam);
  static constexpr auto closeCam = &H(libCloseCam);
  static constexpr auto startAcquisition = &H(libStartAcquisition);
  static constexpr auto stopAcquisition = &H(libStopAcquisition);
  static constexpr auto enableLongExposureMode = &H(libEnableLongExposureMode);
  static constexpr auto getError = &H(libGetError);
  static constexpr int32_t kFirstCamera = kDefaultUsbMono;
  static int32_t addColourCamera() {
    return pylonControlAddCamera("BaslerUsb", "aUX2448-75uc", 2448, 2048, 2);
  }
  // A fresh stand-in has no initialisation left, so neither has the plug-in: its count of its
  // own starts again with the stand-in's.
  static void resetState() { halvesk.pylonInitialisations = 0; }
};

using HalveskFixture = PylonFixture<HalveskPlugin>;
