// What every plug-in's tests read the same way: a stand-in SDK's call journal and the host's log lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fake_jni.h"

namespace plugintest {

using Strings = std::vector<std::string>;

// A stand-in's journal controls: how many entries it holds, and entry i copied into text.
using JournalCountFn = int32_t (*)();
using JournalEntryFn = int32_t (*)(int32_t index, char* text, int32_t capacity);

// Every entry of the journal, oldest first; each is read into capacity bytes, as the stand-in cuts it.
inline Strings readJournal(JournalCountFn count, JournalEntryFn entry, int32_t capacity) {
  Strings entries;
  std::vector<char> text(static_cast<size_t>(capacity));
  const int32_t n = count();
  for (int32_t i = 0; i < n; ++i) {
    entry(i, text.data(), capacity);
    entries.emplace_back(text.data());
  }
  return entries;
}

inline bool startsWith(const std::string& entry, const std::string& prefix) {
  return entry.compare(0, prefix.size(), prefix) == 0;
}

// The entries that start with prefix, in order.
inline Strings withPrefix(const Strings& entries, const std::string& prefix) {
  Strings found;
  for (const std::string& entry : entries) {
    if (startsWith(entry, prefix)) found.push_back(entry);
  }
  return found;
}

// Positions of the entries that start with prefix.
inline std::vector<int32_t> positionsOf(const Strings& entries, const std::string& prefix) {
  std::vector<int32_t> found;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (startsWith(entries[i], prefix)) found.push_back(static_cast<int32_t>(i));
  }
  return found;
}

// Position of the first entry that starts with prefix, or -1.
inline int32_t indexOf(const Strings& entries, const std::string& prefix) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (startsWith(entries[i], prefix)) return static_cast<int32_t>(i);
  }
  return -1;
}

// The host's log lines, each showing the overload it came through: "text" from
// logFromNative(String), "text|value" from (String, int) and from (String, double) (as %g), so
// that a line sent through another overload than expected never equals the expected text.
inline Strings hostLog(const fakejni::FakeJvm& jvm) {
  Strings lines;
  for (const fakejni::LogLine& line : jvm.logs()) {
    if (line.descriptor == fakejni::kLogInt) {
      lines.push_back(line.text + "|" + std::to_string(line.intValue));
    } else if (line.descriptor == fakejni::kLogDouble) {
      char value[32];
      std::snprintf(value, sizeof value, "%g", line.doubleValue);
      lines.push_back(line.text + "|" + value);
    } else {
      lines.push_back(line.text);
    }
  }
  return lines;
}

}  // namespace plugintest
