#pragma once
// What every record layout of a folder's data files shares: the RecordId head, the
// EntryKey link to an Address Book entry, the owner text, and the stored forms of
// dates, times and blank values.
//
// All integers in the files are little-endian; the layouts below are read and
// written in place, so the program only runs on little-endian machines.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/date_time.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "record layouts are stored in the machine's byte order");

#pragma pack(push, 1)

// 8 bytes at offset 0 of most records; the unique key of the files that have it.
struct RecordId {
  int32_t databaseNumber;  // the folder the record was made in
  int32_t sequenceNumber;  // from the id counter of the file's id kind
};
static_assert(sizeof(RecordId) == 8);

// The key of an Address Book entry, and the link from every dependent record.
struct EntryKey {
  char IDentification[24];  // at most 23 characters, compared through "UPPER"
  uint16_t Contact_Number;  // 0 for the company or individual itself
};
static_assert(sizeof(EntryKey) == 26);
static_assert(offsetof(EntryKey, Contact_Number) == 24);

// A stored date: the record manager's date form (day, month, year), sortable as
// a date key segment. 0xFFFFFFFF is a blank date.
struct StoredDate {
  uint8_t day;
  uint8_t month;
  uint16_t year;
};
static_assert(sizeof(StoredDate) == 4);

// A stored time: the record manager's time form.
struct StoredTime {
  uint8_t hundredths;
  uint8_t second;
  uint8_t minute;
  uint8_t hour;
};
static_assert(sizeof(StoredTime) == 4);

#pragma pack(pop)

// A copy of a record field. Layouts put multi-byte fields at any offset, and a
// reference to one (a const T& parameter, an assertion, std::max) would be a
// misaligned reference; the copy is made through the packed layout.
template <typename T>
constexpr T FieldValue(T field) {
  return field;
}

// The owner of a record: a user id, "MASTER", or a group's key name.
inline constexpr int kOwnerFieldSize = 12;

// Group key names: this byte, the group name padded to six characters with
// kGroupNamePad, and the continuation digits "00".
inline constexpr char kGroupKeyLead = '\xE2';
inline constexpr char kGroupNamePad = '\xEB';

// Zeroes the 24 text bytes and the contact number.
void ClearEntryKey(void* key);
// The EntryKey of an entry's text (cut to 23 characters) and contact number.
EntryKey MakeEntryKey(const char* id, uint16_t contactNumber);
// The entry's id text, read within its 24 bytes.
std::string EntryKeyId(const EntryKey& key);

// The stored date {day, month, year} of a date; a date without a month stores 0.
StoredDate PackStoredDate(CalendarDate date);
// Bytes taken unsigned, so a blank stored date unpacks to {65535, 255, 255}.
CalendarDate UnpackStoredDate(StoredDate stored);
// Hour, minute and second replaced; the stored hundredths are kept.
StoredTime PackStoredTime(ClockTime time, StoredTime previous);
ClockTime UnpackStoredTime(StoredTime stored);

// A field that holds no value is all 0xFF, so keys declared with the null flags
// leave the record out of their index.
void FillBlank(void* field, size_t width);
bool IsBlankField(const void* field, size_t width);

// Copies a zero-terminated text into a fixed field of `width` bytes, cut to
// width - 1 characters; the bytes behind the terminator become zero.
void CopyTextField(char* field, size_t width, const char* text);
// Zeroes every byte of the field behind its terminator (the whole field holds no
// terminator: nothing changes).
void ZeroBehindTerminator(char* field, size_t width);
// Length of the text in a fixed field (width when it holds no terminator).
size_t FieldTextLength(const char* field, size_t width);
// The text of a fixed field, read within its width: up to its terminator, or every
// byte when the field is full (a record from a file need not end its texts).
std::string FieldText(const char* field, size_t width);
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}
