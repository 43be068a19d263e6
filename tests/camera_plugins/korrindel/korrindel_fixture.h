// What the Korrindel tests share: the native methods by short name, the host's log and the SDK journal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_jni.h"
#include "pylon_control.h"
#include "qx_brennovar_tessaly_Korrindel.h"

// K(libInitCam) is Java_qx_brennovar_tessaly_Korrindel_libInitCam.
#define K(method) Java_qx_brennovar_tessaly_Korrindel_##method

// Every call of the SDK since the journal was last cleared.
inline std::vector<std::string> sdkJournal() {
  std::vector<std::string> entries;
  const int32_t count = pylonControlJournalCount();
  for (int32_t i = 0; i < count; ++i) {
    char text[512];
    pylonControlJournalEntry(i, text, sizeof text);
    entries.emplace_back(text);
  }
  return entries;
}

// The entries that start with prefix ("RegisterBuffer", "PixelFormat.SetValue").
inline std::vector<std::string> sdkCalls(const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& entry : sdkJournal()) {
    if (entry.compare(0, prefix.size(), prefix) == 0) found.push_back(entry);
  }
  return found;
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
inline std::vector<std::string> hostLog(const fakejni::FakeJvm& jvm) {
  std::vector<std::string> lines;
  for (const fakejni::LogLine& line : jvm.logs()) {
    if (line.descriptor == fakejni::kLogInt) {
      lines.push_back(line.text + "|" + std::to_string(line.intValue));
    } else {
      lines.push_back(line.text);
    }
  }
  return lines;
}

// A fresh stand-in with a quick frame interval, pylon initialised by a link check, and the
// plug-in's process-wide modes back at their defaults. The plug-in lets go of its camera after
// each test, so that the next reset finds no device in use.
class KorrindelFixture : public testing::Test {
 protected:
  void SetUp() override {
    pylonControlReset();
    pylonControlSetFrameIntervalMs(2.0);
    K(libEnableLongExposureMode)(env(), obj(), JNI_FALSE);
    ASSERT_EQ(0, K(libCheckLink)(env(), obj()));
    forget();
  }

  void TearDown() override {
    pylonControlClearFailures();
    pylonControlSuspendFrames(0);
    K(libStopAcquisition)(env(), obj());
    K(libCloseCam)(env(), obj());
    K(libEnableLongExposureMode)(env(), obj(), JNI_FALSE);
    EXPECT_EQ(0, pylonControlDevicesAlive()) << "the plug-in kept a device";
  }

  // Opens the first GigE camera (index 0 of the list in both cases); a colour one first when asked.
  void open(bool colour = false) {
    if (colour) {
      pylonControlClearCameras();
      pylonControlAddCamera("BaslerGigE", "aGX1920-40gc", 1920, 1200, 2);
    }
    ASSERT_EQ(0, K(libInitCam)(env(), obj())) << error();
    forget();
  }

  void start(jint continuous = 1) {
    ASSERT_EQ(0, K(libStartAcquisition)(env(), obj(), continuous)) << error();
    forget();
  }

  std::string error() { return jvm.text(K(libGetError)(env(), obj())); }

  JNIEnv* env() { return jvm.env(); }
  jobject obj() { return jvm.caller(); }

  void forget() {
    jvm.clearRecords();
    pylonControlJournalClear();
  }

  fakejni::FakeJvm jvm;
};
