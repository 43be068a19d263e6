// The journal of calls that every stand-in SDK keeps for the tests' control headers.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

// One entry per SDK call: its text with the arguments, its time since the last restart and its
// status. The oldest entries go beyond the limit; a sequence number stays valid as they go, so a
// call can note itself first and set its status once it knows it. Not synchronised: each
// stand-in calls it under its own lock.
struct CallJournal {
  struct Entry {
    std::string text;
    int64_t timeUs;
    int32_t status;
  };

  std::deque<Entry> entries;
  uint64_t first = 0;  // sequence number of entries.front()
  std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
  static constexpr size_t kLimit = 100000;

  // Adds an entry of the printf-style text (at most 319 bytes); gives its sequence number.
  uint64_t add(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

  // Sets the status of the entry with this sequence number, if it is still kept.
  void setStatus(uint64_t sequence, int32_t status);

  // Forgets every entry; sequence numbers go on, so a call in progress sets no stranger's status.
  void clear();

  // clear(), and times count from now.
  void restart();

  // Entry index (0: the oldest kept), or nullptr when there is none.
  const Entry* at(int32_t index) const;

  // Copies entry index's text into text (cut to capacity, always terminated; nothing written
  // when text is null or capacity is not positive); its full length, or -1 when there is no such
  // entry.
  int32_t copyText(int32_t index, char* text, int32_t capacity) const;
};
