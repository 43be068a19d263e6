// What the Oskerrin tests share: native methods by short name, the host's log, the SDK journal.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_jni.h"
#include "oskerrin_camera.h"
#include "plugin_test_support.h"
#include "qx_brennovar_tessaly_Oskerrin.h"
#include "spinnaker_control.h"

// O(libInitCam) is Java_qx_brennovar_tessaly_Oskerrin_libInitCam.
#define O(method) Java_qx_brennovar_tessaly_Oskerrin_##method

// The default cameras of the stand-in.
constexpr int32_t kMono = 0;
constexpr int32_t kColour = 1;

// Every call of the SDK since the journal was last cleared, as the stand-in recorded it.
inline std::vector<std::string> sdkJournal() {
  return plugintest::readJournal(spinControlJournalCount, spinControlJournalEntry, 512);
}

// The SDK calls that start with prefix ("IInteger::SetValue", "Camera::GetNextImage").
inline std::vector<std::string> sdkCalls(const std::string& prefix) {
  return plugintest::withPrefix(sdkJournal(), prefix);
}

inline std::string enumValue(int32_t camera, int32_t map, const char* name) {
  char text[128];
  spinControlGetEnumeration(camera, map, name, text, sizeof text);
  return text;
}

// A fresh stand-in (default cameras, quick frames) and a plug-in in its state at load.
class OskerrinTest : public testing::Test {
 protected:
  void SetUp() override {
    spinControlReset();
    spinControlSetFrameIntervalMs(2.0);
    oskerrin = OskerrinState{};
  }

  void TearDown() override {
    // Whatever a test did: no JNI misuse, no exception left for the host, every line as text.
    EXPECT_TRUE(jvm.violations().empty()) << jvm.violations().front();
    EXPECT_FALSE(jvm.exceptionPending());
    for (const fakejni::LogLine& line : jvm.logs())
      EXPECT_EQ(line.descriptor, fakejni::kLogText) << line.text;
    oskerrin = OskerrinState{};
  }

  JNIEnv* env() { return jvm.env(); }
  jobject obj() { return jvm.caller(); }

  // Forgets what the host and the SDK saw so far.
  void forget() {
    jvm.clearRecords();
    spinControlJournalClear();
  }

  // Enumerates and opens a camera, then forgets the log and journal of doing so.
  void open(int32_t index) {
    O(libNumberCams)(env(), obj());
    ASSERT_EQ(O(libInitCam)(env(), obj(), index), 0) << testing::PrintToString(jvm.logTexts());
    forget();
  }

  std::vector<std::string> log() const { return jvm.logTexts(); }

  std::string javaText(jstring str) const { return jvm.text(str); }

  fakejni::FakeJvm jvm;
};
