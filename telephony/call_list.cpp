/*
 * Turns the call notes of one day into rows for a list and adds up their durations for a printout.
 * LoadCallListRows walks the notes file by type and date, drops notes the user does not own or may
 * not see, resolves the entry behind each one and has ParseCallNote take number, duration and
 * result out of the free text. CountCallDuration later feeds such rows into a CallTotals, and
 * CallTotalsLines formats it. The labels come from the text store, so parsing depends on the same
 * texts the notes were written with.
 */
#include "telephony/call_list.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "addressbook/list/entry_reads.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/windows/note_rows.h"
#include "core/collation.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "telephony/call_clock.h"

namespace {

constexpr int kNumberLabelText = 630;
constexpr int kResultLabelText = 632;
constexpr int kNotDialledText = 633;
constexpr int kDurationLabelText = 645;
constexpr int kCallerNumberLabelText = 1635;
constexpr int kLabelText = 2405;
constexpr int kOtherDurationLabelText = 6038;
constexpr int kTotalsHeadingText = 647;
constexpr int kNotDialledCallsText = 2623;
constexpr int kDialledCallsText = 2624;
constexpr int kAllCallsText = 653;
constexpr int kDurationsText = 654;
constexpr int kShortestText = 655;
constexpr int kLongestText = 656;
constexpr int kTotalText = 657;
constexpr int kAverageText = 658;
constexpr int kBothKindsText = 659;
constexpr std::uint16_t kCallNoteType = 2;
constexpr int kTypeDateKey = 2;
constexpr std::size_t kNumberWidth = 29;
constexpr std::size_t kValueWidth = 19;
constexpr std::size_t kNameWidth = 110;

// The value after a label: leading blanks skipped, up to the end, a carriage
// return, the width, a blank (when asked) or the stop character.
std::string CopyNoteValue(const std::string& text, std::size_t from, std::size_t width, bool stopAtBlank,
                          char stop = '\0') {
  while (from < text.size() && text[from] == ' ') ++from;
  std::string value;
  for (std::size_t i = from; i < text.size() && value.size() < width; ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n' || (stopAtBlank && c == ' ') || (stop && c == stop)) break;
    value += c;
  }
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

// Where the value after the label begins; npos when the label is not there.
std::size_t After(const std::string& text, const std::string& label) {
  // find would match an empty label at 0, and every note would then seem to carry the field.
  if (label.empty()) return std::string::npos;
  const std::size_t at = text.find(label);
  return at == std::string::npos ? at : at + label.size();
}

std::string Field(const char* text, std::size_t width) { return std::string(text, strnlen(text, width)); }

// The name and company of the call's entry; false when the entry is gone or
// the user may not see it.
bool ResolveCallEntry(const EntryKey& key, CallListRow& row) {
  auto entry = std::make_unique<EntryRecord>();
  if (!ReadEntryByKey(MainFileTable(), key.IDentification, key.Contact_Number, rm::kGetEqual, *entry)) return false;
  if (!CanAccessRecordOwner(entry->privateFlag, entry->owner, SeesOthersPrivateRecords() ? 1 : 0)) return false;
  char name[sizeof entry->displayName + 1] = {};
  FormatEntryName(entry.get(), name, 0);
  row.name = Field(name, kNameWidth);
  // An entry of type 1 with contact number 0 is its own company, so name and company are equal;
  // the details printout relies on that to leave the company out of its heading.
  if (entry->RecType[0] == '1' && key.Contact_Number == 0) {
    row.company = row.name;
  } else if (entry->RecType[0] == '3' || key.Contact_Number != 0) {
    // A contact's company is the name of the entry it belongs to.
    auto parent = std::make_unique<EntryRecord>();
    if (ReadEntryByKey(MainFileTable(), key.IDentification, 0, rm::kGetEqual, *parent)) {
      char parentName[sizeof parent->displayName + 1] = {};
      FormatEntryName(parent.get(), parentName, 0);
      row.company = Field(parentName, kNameWidth);
    }
  } else {
    row.company = Field(entry->Company, sizeof entry->Company);
  }
  return true;
}

std::string Pad(const std::string& text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string blanks(width - text.size(), ' ');
  return right ? blanks + text : text + blanks;
}

// "  label              :     value"
std::string TotalsLine(int indent, std::size_t labelWidth, const std::string& label, const std::string& value) {
  // The callers pair indent 2 with width 20 and indent 4 with width 18, so the colon falls at
  // column 22 in both and the values line up.
  std::string line(static_cast<std::size_t>(indent), ' ');
  line += Pad(label, labelWidth, false);
  line += ":";
  line += Pad(value, 10, true);
  return line;
}

void DurationBlock(std::vector<std::string>& lines, int labelText, int count, const CallDurations& d) {
  lines.push_back(TotalsLine(2, 20, Text(labelText), std::to_string(count)));
  const std::pair<int, std::int64_t> values[] = {
      {kShortestText, d.shortest}, {kLongestText, d.longest}, {kTotalText, d.total}, {kAverageText, d.Average()}};
  for (const auto& [text, seconds] : values) lines.push_back(TotalsLine(4, 18, Text(text), DurationText(seconds)));
}

}  // namespace

ParsedCallNote ParseCallNote(const std::string& text) {
  ParsedCallNote parsed;
  // The number label is tried first and the caller label only when it is missing. Without either,
  // number stays empty and dialled keeps its default of true.
  if (std::size_t at = After(text, Text(kNumberLabelText)); at != std::string::npos) {
    const std::string label = Text(kLabelText);
    // The second character of text 2405 ends the number, so what follows it on the same line is
    // not taken along; a shorter text sets no stop.
    parsed.number = CopyNoteValue(text, at, kNumberWidth, false, label.size() > 1 ? label[1] : '\0');
    const std::string notDialled = Text(kNotDialledText);
    // A number that begins with text 633 marks a call logged without dialling; the text itself
    // stays in number and is shown in the list.
    parsed.dialled = parsed.number.compare(0, notDialled.size(), notDialled) != 0;
  } else if (std::size_t at = After(text, Text(kCallerNumberLabelText)); at != std::string::npos) {
    parsed.number = CopyNoteValue(text, at, kNumberWidth, true);
    parsed.dialled = false;
  }
  std::size_t at = After(text, Text(kDurationLabelText));
  if (at == std::string::npos) at = After(text, Text(kOtherDurationLabelText));
  if (at != std::string::npos) parsed.duration = CopyNoteValue(text, at, kValueWidth, true);
  if (std::size_t result = After(text, Text(kResultLabelText)); result != std::string::npos)
    parsed.result = CopyNoteValue(text, result, kValueWidth, false);
  return parsed;
}

int LoadCallListRows(const CalendarDate& day, std::vector<CallListRow>* rows) {
  rows->clear();
  auto note = std::make_unique<NoteRecord>();
  std::uint8_t key[64] = {};
  const std::uint16_t type = kCallNoteType;
  // The key starts with the note type in two bytes and the date right behind it, so the first read
  // lands on the day's first call note, or on the next record in key order when there is none.
  std::memcpy(key, &type, sizeof type);
  const StoredDate date = PackStoredDate(day);
  std::memcpy(key + sizeof type, &date, sizeof date);
  std::uint32_t length = sizeof(NoteRecord);
  int status = GetVariableRecord(rm::kGetGreaterOrEqual, kNoteFile, note.get(), &length, key, kTypeDateKey, kNoLock,
                                 MainFileTable());
  for (; status == 0; length = sizeof(NoteRecord),
                      status = GetVariableRecord(rm::kGetNext, kNoteFile, note.get(), &length, key, kTypeDateKey,
                                                 kNoLock, MainFileTable())) {
    // Records come in key order, so the first other type or date ends the day. status is still 0
    // then, which the return counts as success.
    if (note->noteType != kCallNoteType || CompareDates(note->noteDateValue, day) != 0) break;
    if (CollateCompare(Field(note->owner, sizeof note->owner).c_str(), Field(CurrentUserId, sizeof CurrentUserId).c_str()) != 0)
      continue;
    if (!CanAccessRecordOwner(note->noteFlag, note->accessOwner, SeesOthersPrivateRecords() ? 1 : 0)) continue;
    CallListRow row;
    row.entry = note->entry;
    if (!ResolveCallEntry(row.entry, row)) continue;
    std::memcpy(&row.time, &note->noteTimeValue, sizeof row.time);
    // The position lets the window and the printout read the note again later; the row does not
    // keep its text.
    std::uint32_t positionLength = sizeof row.position;
    GetRecordPosition(kNoteFile, &row.position, &positionLength, key, kTypeDateKey, MainFileTable());
    const ParsedCallNote parsed = ParseCallNote(Field(note->text, sizeof note->text));
    row.number = parsed.number;
    row.duration = parsed.duration;
    row.result = parsed.result;
    row.notDialled = !parsed.dialled;
    rows->push_back(std::move(row));
  }
  // Running off the end of the file or finding no key just means no more calls; other statuses go
  // to the caller, with the rows read so far left in place.
  return status == rm::kStatusEndOfFile || status == rm::kStatusKeyNotFound || status == 0 ? 0 : status;
}

void CallDurations::Add(std::int64_t seconds) {
  // The first duration sets both bounds, as comparing with the initial 0 would keep shortest at 0
  // for good.
  shortest = count == 0 ? seconds : std::min(shortest, seconds);
  longest = count == 0 ? seconds : std::max(longest, seconds);
  total += seconds;
  ++count;
}

// Adding half the count before dividing rounds to the nearest second, halves up: 7 seconds over 2
// calls give (14 + 2) / 4 = 4.
std::int64_t CallDurations::Average() const { return count == 0 ? 0 : (total * 2 + count) / (2 * count); }

// value is -1 until a digit is seen, so a leading, doubled or trailing separator gives -1. The
// text 1:02:05 leaves 1, 2 and 5, folded as (1 * 60 + 2) * 60 + 5 = 3725.
std::int64_t ParseDurationText(const std::string& text) {
  std::vector<std::int64_t> parts;
  std::int64_t value = -1;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
    } else {
      if (value < 0) return -1;
      parts.push_back(value);
      value = -1;
    }
  }
  if (value < 0 || parts.size() > 2) return -1;
  parts.push_back(value);
  std::int64_t seconds = 0;
  for (std::int64_t part : parts) seconds = seconds * 60 + part;
  return seconds;
}

void CountCallDuration(CallTotals& totals, const CallListRow& row) {
  (row.notDialled ? totals.notDialled : totals.dialled)++;
  const std::int64_t seconds = row.duration.empty() ? -1 : ParseDurationText(row.duration);
  if (seconds < 0) return;
  (row.notDialled ? totals.timedNotDialled : totals.timedDialled).Add(seconds);
}

std::vector<std::string> CallTotalsLines(const CallTotals& totals) {
  std::vector<std::string> lines{"", Text(kTotalsHeadingText)};
  lines.push_back(TotalsLine(2, 20, Text(kNotDialledCallsText), std::to_string(totals.notDialled)));
  lines.push_back(TotalsLine(2, 20, Text(kDialledCallsText), std::to_string(totals.dialled)));
  lines.push_back(TotalsLine(2, 20, Text(kAllCallsText), std::to_string(totals.notDialled + totals.dialled)));
  const CallDurations& in = totals.timedNotDialled;
  const CallDurations& out = totals.timedDialled;
  if (in.count == 0 && out.count == 0) return lines;
  lines.push_back("");
  lines.push_back(Text(kDurationsText));
  if (in.count) DurationBlock(lines, kNotDialledCallsText, in.count, in);
  if (out.count) DurationBlock(lines, kDialledCallsText, out.count, out);
  if (in.count && out.count) {
    // Counts and totals are added and the average is taken anew, since the two averages cannot
    // simply be averaged: one call of 60 seconds and two totalling 30 give 90 / 3 = 30, not 37.5.
    CallDurations both = in;
    both.count += out.count;
    both.shortest = std::min(in.shortest, out.shortest);
    both.longest = std::max(in.longest, out.longest);
    both.total += out.total;
    DurationBlock(lines, kBothKindsText, both.count, both);
  }
  return lines;
}
