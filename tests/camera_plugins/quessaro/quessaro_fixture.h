// What the Quessaro tests share: the native methods by short name, the host's log and the SDK journal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_jni.h"
#include "playerone_control.h"
#include "qx_brennovar_tessaly_Quessaro.h"

// Q(libInitCam) is Java_qx_brennovar_tessaly_Quessaro_libInitCam.
#define Q(method) Java_qx_brennovar_tessaly_Quessaro_##method

// Every call of the SDK since the journal was last cleared, as the stand-in recorded it.
inline std::vector<std::string> sdkJournal() {
  std::vector<std::string> entries;
  const int32_t count = poaControlJournalCount();
  for (int32_t i = 0; i < count; ++i) {
    char text[256];
    poaControlJournalEntry(i, text, sizeof text);
    entries.emplace_back(text);
  }
  return entries;
}

// The entries that start with prefix ("POASetConfig", "POAGetImageData id=100").
inline std::vector<std::string> sdkCalls(const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& entry : sdkJournal()) {
    if (entry.compare(0, prefix.size(), prefix) == 0) found.push_back(entry);
  }
  return found;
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
