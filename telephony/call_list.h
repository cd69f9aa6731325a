#pragma once
// The calls of one day that the logged-in user logged as call notes (by the
// phone dialer or the caller-ID window): who was called or called, at which
// number, for how long and with which result; and the totals of a printout.

#include <cstdint>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "data/record_heads.h"

struct CallListRow {
  EntryKey entry{};
  ClockTime time{};
  std::string name;
  std::string company;
  std::string number;    // at most 29 characters
  std::string duration;  // as the note wrote it, at most 19
  std::string result;    // at most 19
  std::uint32_t position = 0;  // of the note in the notes file
  bool notDialled = false;     // incoming, or logged without dialling
};

struct ParsedCallNote {
  std::string number;
  std::string duration;
  std::string result;
  bool dialled = true;
};
// Reads the number, duration and result out of a call note's text by the labels
// the dialer and the caller-ID window write.
ParsedCallNote ParseCallNote(const std::string& text);

// The user's own call notes of the day that the user may see and whose entry is
// there, in the order of the notes file's date key. 0, or the status that
// stopped the reading.
int LoadCallListRows(const CalendarDate& day, std::vector<CallListRow>* rows);

// The totals of a printout: calls not dialled and dialled, and of the timed
// ones the shortest, longest and total duration.
struct CallDurations {
  int count = 0;
  std::int64_t shortest = 0, longest = 0, total = 0;
  void Add(std::int64_t seconds);
  // The total over the count, to the nearest second.
  std::int64_t Average() const;
};
struct CallTotals {
  int notDialled = 0;
  int dialled = 0;
  CallDurations timedNotDialled, timedDialled;
};
// Counts the call; an empty or unreadable duration counts the call, not its time.
void CountCallDuration(CallTotals& totals, const CallListRow& row);
// A duration text ("1:02:05", any separator, hours and minutes optional) in
// seconds; -1 when it is none.
std::int64_t ParseDurationText(const std::string& text);
// The totals as lines of text, labels at column 2, values right-aligned to 10
// characters after column 23.
std::vector<std::string> CallTotalsLines(const CallTotals& totals);
