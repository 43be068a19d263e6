// The stand-in SDKs' call journal.
#include "call_journal.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

uint64_t CallJournal::add(const char* format, ...) {
  char text[320];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The steady clock keeps entry times in order even when the system time is changed.
  const int64_t us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - epoch).count();
  entries.push_back({text, us, 0});
  if (entries.size() > kLimit) {
    entries.pop_front();
    // After 100001 adds to a fresh journal, first is 1 and the newest number is 1 + 100000 - 1 =
    // 100000.
    ++first;
  }
  return first + entries.size() - 1;
}

void CallJournal::setStatus(uint64_t sequence, int32_t status) {
  // With first = 5 and three entries kept, only 5 to 7 pass; other numbers are ignored.
  if (sequence >= first && sequence - first < entries.size()) {
    entries[static_cast<size_t>(sequence - first)].status = status;
  }
}

void CallJournal::clear() {
  // With first = 5 and three entries, first becomes 8, the number the next add returns.
  first += entries.size();
  entries.clear();
}

void CallJournal::restart() {
  clear();
  epoch = std::chrono::steady_clock::now();
}

// The pointer is valid only until add or clear drops that entry.
const CallJournal::Entry* CallJournal::at(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= entries.size()) return nullptr;
  return &entries[static_cast<size_t>(index)];
}

int32_t CallJournal::copyText(int32_t index, char* text, int32_t capacity) const {
  const Entry* entry = at(index);
  if (entry == nullptr) return -1;
  if (text != nullptr && capacity > 0) {
    // One byte is reserved for the terminator: capacity 4 copies at most 3 bytes.
    const size_t n = std::min(entry->text.size(), static_cast<size_t>(capacity) - 1);
    std::memcpy(text, entry->text.data(), n);
    text[n] = '\0';
  }
  return static_cast<int32_t>(entry->text.size());
}
