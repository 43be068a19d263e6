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

// The native methods the pylon tests call, and the USB cameras they open.
struct HalveskPlugin {
  PYLON_TEST_NATIVES(H)
  static constexpr int32_t kFirstCamera = kDefaultUsbMono;
  static int32_t addColourCamera() {
    return pylonControlAddCamera("BaslerUsb", "aUX2448-75uc", 2448, 2048, 2);
  }
  // A fresh stand-in has no initialisation left, so neither has the plug-in: its count of its
  // own starts again with the stand-in's.
  static void resetState() { halvesk.pylonInitialisations = 0; }
  // What the refusal tests both pylon plug-ins share need of its first camera and features.
  static constexpr jint kSensorWidth = 1920;
  static constexpr jint kSensorHeight = 1200;
  static constexpr const char* kMono8 = "Mono8";
  static constexpr const char* kDeepMono = "Mono12";
  static constexpr const char* kExposureWrite = "ExposureTime.SetValue";
  static constexpr const char* kGainWrite = "Gain.SetValue";
  static constexpr const char* kOpenSetUpWrite = "GainAuto.SetValue";
};

using HalveskFixture = PylonFixture<HalveskPlugin>;
