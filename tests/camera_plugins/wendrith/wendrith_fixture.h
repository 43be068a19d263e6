// What the Wendrith tests share: the native methods by short name, the host's log and the ArenaC journal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arenac_control.h"
#include "fake_jni.h"
#include "plugin_test_support.h"
#include "qx_brennovar_tessaly_Wendrith.h"

// W(libInitCam) is Java_qx_brennovar_tessaly_Wendrith_libInitCam.
#define W(method) Java_qx_brennovar_tessaly_Wendrith_##method

using plugintest::Strings;

// Every ArenaC call since the journal was last cleared, as the stand-in recorded it.
inline Strings sdkJournal() {
  return plugintest::readJournal(arenaControlJournalCount, arenaControlJournalEntry, 256);
}

// The entries that start with prefix ("acIntegerSetValue", "acFloatSetValue Gain").
inline Strings sdkCalls(const std::string& prefix) {
  return plugintest::withPrefix(sdkJournal(), prefix);
}

// Position of the first journal entry that starts with prefix, or -1.
inline int sdkIndexOf(const std::string& prefix) {
  return plugintest::indexOf(sdkJournal(), prefix);
}

// A feature's value as the stand-in's camera has it now; a feature it lacks fails the test.
inline std::string enumOf(int32_t camera, const char* name) {
  char text[64] = {0};
  EXPECT_EQ(arenaControlGetEnumeration(camera, name, text, sizeof text), 0) << name;
  return text;
}

inline double floatOf(int32_t camera, const char* name) {
  double value = -1.0;
  EXPECT_EQ(arenaControlGetFloat(camera, name, &value), 0) << name;
  return value;
}

inline int64_t integerOf(int32_t camera, const char* name) {
  int64_t value = -1;
  EXPECT_EQ(arenaControlGetInteger(camera, name, &value), 0) << name;
  return value;
}

// The host's log lines; Wendrith sends only logFromNative(String): a line from another overload
// carries "|value" and so never equals the text a test expects.
using plugintest::hostLog;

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
