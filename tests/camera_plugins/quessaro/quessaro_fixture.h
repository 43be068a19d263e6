// What the Quessaro tests share: the native methods by short name, the host's log and the SDK journal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_jni.h"
#include "playerone_control.h"
#include "plugin_test_support.h"
#include "qx_brennovar_tessaly_Quessaro.h"

// Q(libInitCam) is Java_qx_brennovar_tessaly_Quessaro_libInitCam.
#define Q(method) Java_qx_brennovar_tessaly_Quessaro_##method

// Every call of the SDK since the journal was last cleared, as the stand-in recorded it.
inline plugintest::Strings sdkJournal() {
  return plugintest::readJournal(poaControlJournalCount, poaControlJournalEntry, 256);
}

// The entries that start with prefix ("POASetConfig", "POAGetImageData id=100").
inline plugintest::Strings sdkCalls(const std::string& prefix) {
  return plugintest::withPrefix(sdkJournal(), prefix);
}

// The host's log lines: "text" from logFromNative(String), "text|value" from (String, int).
using plugintest::hostLog;

// A fresh stand-in (default cameras, journal clock at zero) with a quick frame interval, so that
// frame requests return at once.
class QuessaroFixture : public testing::Test {
 protected:
  void SetUp() override {
    poaControlReset();
    poaControlSetFrameIntervalMs(2.0);
  }

  JNIEnv* env() { return jvm.env(); }
  jobject obj() { return jvm.caller(); }

  // Forgets what the host and the SDK saw so far.
  void forget() {
    jvm.clearRecords();
    poaControlJournalClear();
  }

  fakejni::FakeJvm jvm;
};
