// What the Wendrith tests share: the native methods by short name, the host's log and the ArenaC journal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arenac_control.h"
#include "fake_jni.h"
#include "qx_brennovar_tessaly_Wendrith.h"

// W(libInitCam) is Java_qx_brennovar_tessaly_Wendrith_libInitCam.
#define W(method) Java_qx_brennovar_tessaly_Wendrith_##method

using Strings = std::vector<std::string>;

// Every ArenaC call since the journal was last cleared, as the stand-in recorded it.
inline Strings sdkJournal() {
  Strings entries;
  const int32_t count = arenaControlJournalCount();
  for (int32_t i = 0; i < count; ++i) {
    char text[256];
    arenaControlJournalEntry(i, text, sizeof text);
    entries.emplace_back(text);
  }
  return entries;
}

// The entries that start with prefix ("acIntegerSetValue", "acFloatSetValue Gain").
inline Strings sdkCalls(const std::string& prefix) {
  Strings found;
  for (const std::string& entry : sdkJournal()) {
    if (entry.compare(0, prefix.size(), prefix) == 0) found.push_back(entry);
  }
  return found;
}

// Position of the first journal entry that starts with prefix, or -1.
inline int sdkIndexOf(const std::string& prefix) {
  const Strings entries = sdkJournal();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
  }
  return -1;
}

// The host's log lines; Wendrith sends only logFromNative(String), which each entry checks.
inline Strings hostLog(const fakejni::FakeJvm& jvm) {
  Strings lines;
  for (const fakejni::LogLine& line : jvm.logs()) {
    lines.push_back(line.descriptor == fakejni::kLogText ? line.text : "<other overload> " + line.text);
  }
  return lines;
}

inline bool logged(const fakejni::FakeJvm& jvm, const std::string& text) {
  for (const std::string& line : hostLog(jvm)) {
    if (line == text) return true;
  }
  return false;
}

// A fresh stand-in (default cameras, journal clock at zero) with a quick frame interval; the
// plug-in's system is closed first, so every test starts from no open camera.
class WendrithFixture : public testing::Test {
 protected:
  void SetUp() override {
    W(libCloseCam)(env(), obj());
    arenaControlReset();
    arenaControlSetFrameIntervalMs(2.0);
    forget();
  }

  void TearDown() override {
    W(libCloseCam)(env(), obj());
    EXPECT_TRUE(jvm.violations().empty()) << jvm.violations().front();
  }

  JNIEnv* env() { return jvm.env(); }
  jobject obj() { return jvm.caller(); }
  std::string text(jstring s) { return jvm.text(s); }

  // Forgets what the host and the SDK saw so far.
  void forget() {
    jvm.clearRecords();
    arenaControlJournalClear();
  }

  fakejni::FakeJvm jvm;
};
