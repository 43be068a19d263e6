// What both pylon plug-ins' tests share: the SDK journal, the host's log, a fixture over either one.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "plugin_test_support.h"
#include "pylon_control.h"

// Every call of the SDK since the journal was last cleared.
inline std::vector<std::string> sdkJournal() {
  return plugintest::readJournal(pylonControlJournalCount, pylonControlJournalEntry, 512);
}

// The entries that start with prefix ("RegisterBuffer", "PixelFormat.SetValue").
inline std::vector<std::string> sdkCalls(const std::string& prefix) {
  return plugintest::withPrefix(sdkJournal(), prefix);
}

// The SDK's feature writes and commands, in order ("Width.SetValue 640", "AcquisitionStart.Execute").
inline std::vector<std::string> sdkWrites() {
  std::vector<std::string> found;
  for (const std::string& entry : sdkJournal()) {
    if (entry.find(".SetValue ") != std::string::npos || entry.find(".Execute") != std::string::npos) {
      found.push_back(entry);
    }
  }
  return found;
}

inline std::string entryOf(int32_t camera, const char* feature) {
  char text[64];
  pylonControlGetEntry(camera, feature, text, sizeof text);
  return text;
}

// The host's log lines: "text" from logFromNative(String), "text|value" from (String, int).
using plugintest::hostLog;

// The native methods the pylon tests call, in a plug-in's record: N(libInitCam) names the
// plug-in's export.
#define PYLON_TEST_NATIVES(N)                                                   \
  static constexpr auto checkLink = &N(libCheckLink);                           \
  static constexpr auto initCam = &N(libInitCam);                               \
  static constexpr auto closeCam = &N(libCloseCam);                             \
  static constexpr auto startAcquisition = &N(libStartAcquisition);             \
  static constexpr auto stopAcquisition = &N(libStopAcquisition);               \
  static constexpr auto acquireSingleFrame = &N(libAcquireSingleFrame);         \
  static constexpr auto getLostFrames = &N(libGetLostFrames);                   \
  static constexpr auto enableLongExposureMode = &N(libEnableLongExposureMode); \
  static constexpr auto getError = &N(libGetError);                             \
  static constexpr auto setClip = &N(libSetClip);                               \
  static constexpr auto getMaxWidth = &N(libGetMaxWidth);                       \
  static constexpr auto enableBinning = &N(libEnableBinning);                   \
  static constexpr auto setVideoMode = &N(libSetVideoMode);                     \
  static constexpr auto setShutterRaw = &N(libSetShutterRaw);                   \
  static constexpr auto getShutterRaw = &N(libGetShutterRaw);                   \
  static constexpr auto getValue = &N(libGetValue);                             \
  static constexpr auto setGainRaw = &N(libSetGainRaw);                         \
  static constexpr auto enableLUT = &N(libEnableLUT);

// A fresh stand-in with a quick frame interval, pylon initialised by a link check, and the
// plug-in's process-wide modes back at their defaults. The plug-in lets go of its camera after
// each test, so that the next reset finds no device in use.
//
// Plugin is a record of the plug-in's native methods (PYLON_TEST_NATIVES), the
// stand-in's index of the camera it opens (kFirstCamera), addColourCamera, which puts a
// colour camera of the plug-in's family into an emptied list and returns its index, and
// resetState, which brings what the plug-in keeps of the stand-in back to a fresh stand-in's.
template <typename Plugin>
class PylonFixture : public testing::Test {
 protected:
  void SetUp() override {
    Plugin::resetState();
    pylonControlReset();
    pylonControlSetFrameIntervalMs(2.0);
    Plugin::enableLongExposureMode(env(), obj(), JNI_FALSE);
    ASSERT_EQ(0, Plugin::checkLink(env(), obj()));
    forget();
  }

  void TearDown() override {
    pylonControlClearFailures();
    pylonControlSuspendFrames(0);
    Plugin::stopAcquisition(env(), obj());
    Plugin::closeCam(env(), obj());
    Plugin::enableLongExposureMode(env(), obj(), JNI_FALSE);
    EXPECT_EQ(0, pylonControlDevicesAlive()) << "the plug-in kept a device";
  }

  // Opens the first camera of the plug-in's family; a colour one of its own list when asked.
  // Returns the camera's index in the stand-in's list.
  int32_t open(bool colour = false) {
    int32_t camera = Plugin::kFirstCamera;
    if (colour) {
      pylonControlClearCameras();
      camera = Plugin::addColourCamera();
    }
    EXPECT_EQ(0, Plugin::initCam(env(), obj())) << error();
    forget();
    return camera;
  }

  void start(jint continuous = 1) {
    ASSERT_EQ(0, Plugin::startAcquisition(env(), obj(), continuous)) << error();
    forget();
  }

  std::string error() { return jvm.text(Plugin::getError(env(), obj())); }

  JNIEnv* env() { return jvm.env(); }
  jobject obj() { return jvm.caller(); }

  void forget() {
    jvm.clearRecords();
    pylonControlJournalClear();
  }

  fakejni::FakeJvm jvm;
};
