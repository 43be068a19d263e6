// What the Pendrago tests share: the native methods by short name, the host's log and the SDK journal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_jni.h"
#include "flycapture2_control.h"
#include "plugin_test_support.h"
#include "qx_brennovar_tessaly_Pendrago.h"

// P(libInitCam) is Java_qx_brennovar_tessaly_Pendrago_libInitCam.
#define P(method) Java_qx_brennovar_tessaly_Pendrago_##method

using plugintest::Strings;

// Every call of the SDK since the journal was last cleared, as the stand-in recorded it.
inline Strings sdkJournal() {
  return plugintest::readJournal(fc2ControlJournalCount, fc2ControlJournalEntry, 400);
}

// The entries that start with prefix ("SetProperty", "WriteRegister camera=0 address=0x62C").
inline Strings sdkCalls(const std::string& prefix) {
  return plugintest::withPrefix(sdkJournal(), prefix);
}

// Journal positions of the entries that start with prefix.
inline std::vector<int32_t> sdkPositions(const std::string& prefix) {
  return plugintest::positionsOf(sdkJournal(), prefix);
}

// The host's log lines: "text" from logFromNative(String), "text|value" from (String, double).
using plugintest::hostLog;

// A fresh stand-in (default cameras, journal clock at zero) with a quick frame interval, so that
// frame requests return at once.
class PendragoFixture : public testing::Test {
 protected:
  void SetUp() override {
    fc2ControlReset();
    fc2ControlSetFrameIntervalMs(2.0);
  }

  JNIEnv* env() { return jvm.env(); }
  jobject obj() { return jvm.caller(); }

  // Forgets what the host and the SDK saw so far.
  void forget() {
    jvm.clearRecords();
    fc2ControlJournalClear();
  }

  fakejni::FakeJvm jvm;
};
