#pragma once
// The holiday file KVZHOL.NAM in the program folder (data file 14): dated
// holidays and holidays of every year, one 34-byte record each under one unique
// key on the date. The Holiday Editor is its only writer and opens it
// exclusively; the Calendar holds it open read-only for the holiday texts of its
// days. Both go through the position block of file 14 in the main file table,
// never at the same time (the editor's command waits until the Calendar is
// closed).
//
// The access layer keeps one state for the editor and its details dialog: the
// current holiday (record buffer), the date of the record last read (key
// buffer) and the holiday shown before an Add or Update (saved copy). They keep
// their contents between runs of the editor.

#include <cstddef>
#include <cstdint>

// ---- The record ----------------------------------------------------------------------

// Year 9999 stands for every year; its key sorts after every dated holiday.
inline constexpr int kEveryYear = 9999;
inline constexpr uint32_t kHolidayRecordSize = 34;
inline constexpr int kHolidayTextSize = 30;
// The longest name a holiday takes (its terminator fills the field).
inline constexpr int kHolidayTextMax = kHolidayTextSize - 1;

// date: year * 65536 + month * 256 + day, little-endian, so that key order is
// year, month, day.
#pragma pack(push, 1)
struct HolidayRecord {
  uint32_t date;
  char text[kHolidayTextSize];
};
#pragma pack(pop)
static_assert(sizeof(HolidayRecord) == kHolidayRecordSize);
static_assert(offsetof(HolidayRecord, text) == 4);

inline constexpr uint32_t MakeHolidayDate(int year, int month, int day) {
  return static_cast<uint32_t>(year) * 65536u + static_cast<uint32_t>(month) * 256u + static_cast<uint32_t>(day);
}
inline constexpr int HolidayYear(uint32_t date) { return static_cast<int>(date >> 16); }
inline constexpr int HolidayMonth(uint32_t date) { return static_cast<int>((date >> 8) & 0xFF); }
inline constexpr int HolidayDay(uint32_t date) { return static_cast<int>(date & 0xFF); }

// Creates an empty holiday file at path (a program path); 0 or the record
// manager's status (59 when a file is already there, which is left alone).
int CreateHolidayFile(const char* path);

// ---- The editor's state ----------------------------------------------------------------

struct HolidayFileState {
  HolidayRecord record{};  // the current holiday
  uint32_t key = 0;        // the date of the record last read
  HolidayRecord saved{};   // the holiday shown before an Add or Update
};
HolidayFileState& HolidayBuffers();

// ---- The access layer ------------------------------------------------------------------
// Results as the editor needs them: 1 done, 0 not (after the named message);
// GetNextHoliday and GetPreviousHoliday answer the record manager's status.

// Exclusive open of file 14. Without a path for it: message 42204; when the file
// cannot be opened (missing, or open elsewhere): 42202.
int OpenHolidayFile();
// 1, or 0 after message 42205.
int CloseHolidayFile();
// Reads the first holiday into the record buffer; silent.
int GetFirstHoliday();
// With report: 42210 at the end of the file, 42209 on any other failure.
int GetNextHoliday(bool report);
// With report: 42211 at the beginning of the file, 42212 on any other failure.
int GetPreviousHoliday(bool report);
// The first holiday on or after the key buffer's date into the record buffer;
// with report a failure shows 42213.
int FindHolidayOnOrAfter(bool report);
// The holiday of exactly date into buffer (the key buffer takes the date first);
// silent.
int FindHolidayOnDate(uint32_t date, HolidayRecord* buffer);
// The holiday of exactly date into buffer with a key of its own: the key buffer
// keeps the date of the record last read, so that FindHolidayOnOrAfter can put
// the file back on it after a search; silent.
int PeekHoliday(uint32_t date, HolidayRecord* buffer);
// Stores the record buffer. A holiday of the same date already there is
// replaced (the save turns into an update of that record); 42207 on failure.
int InsertHoliday();
// Rewrites the current holiday from the record buffer. Without a current record
// the save turns into an insert; with a changed date the stored record is
// deleted and the record buffer inserted (the stored one is put back when that
// fails). Each turn is taken once per save; 42208 on failure.
int UpdateHoliday();
// Deletes the current holiday; 42206 on failure.
int DeleteHoliday();
// The stored current holiday into buffer; 42213 on failure.
int RereadCurrentHoliday(HolidayRecord* buffer);

// ---- The Calendar's read-only use ------------------------------------------------------

// Opens the holiday file read-only and keeps the status in the calendar state. A
// program folder without the file gives no holidays and no message.
int OpenHolidayFileForReading();
void CloseHolidayFileForReading();
// Puts the day's holiday text into text (at least 30 bytes; empty when none):
// a holiday of every year before a dated one. 1 found, 0 not, and 0 while the
// user hides holidays or the holiday file is not open.
int GetHolidayText(char* text, int year, int month, int day);
