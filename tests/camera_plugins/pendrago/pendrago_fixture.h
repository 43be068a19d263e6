// What the Pendrago tests share: the native methods by short name, the host's log and the SDK journal.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "flycapture2_control.h"
#include "qx_brennovar_tessaly_Pendrago.h"

// P(libInitCam) is Java_qx_brennovar_tessaly_Pendrago_libInitCam.
#define P(method) Java_qx_brennovar_tessaly_Pendrago_##method

using Strings = std::vector<std::string>;

// Every call of the SDK since the journal was last cleared, as the stand-in recorded it.
inline Strings sdkJournal() {
  Strings entries;
  const int32_t count = fc2ControlJournalCount();
  for (int32_t i = 0; i < count; ++i) {
    char text[400];
    fc2ControlJournalEntry(i, text, sizeof text);
    entries.emplace_back(text);
  }
  return entries;
}

// The entries that start with prefix ("SetProperty", "WriteRegister camera=0 address=0x62C").
inline Strings sdkCalls(const std::string& prefix) {
  Strings found;
  for (const std::string& entry : sdkJournal()) {
    if (entry.compare(0, prefix.size(), prefix) == 0) found.push_back(entry);
  }
  return found;
}

// Journal positions of the entries that start with prefix.
inline std::vector<int32_t> sdkPositions(const std::string& prefix) {
  std::vector<int32_t> found;
  const Strings entries = sdkJournal();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].compare(0, prefix.size(), prefix) == 0) found.push_back(static_cast<int32_t>(i));
  }
  return found;
}

// The host's log lines: "text" from logFromNative(String), "text|value" from (String, double).
inline Strings hostLog(const fakejni::FakeJvm& jvm) {
  Strings lines;
  for (const fakejni::LogLine& line : jvm.logs()) {
    if (line.descriptor == fakejni::kLogDouble) {
      char value[32];
      std::snprintf(value, sizeof value, "%g", line.doubleValue);
      lines.push_back(line.text + "|" + value);
    } else {
      lines.push_back(line.text);
    }
  }
  return lines;
}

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
