/*
 * Converts between the fixed byte forms of record fields and the program's texts, dates and times.
 * Texts are measured within their field's width, so a field without a terminator can still be
 * read, and copying a text zeroes the rest of the field, so equal texts give equal bytes. A field
 * without a value is a separate form, filled with 0xFF.
 */
#include "data/record_heads.h"

#include <cstring>

void ClearEntryKey(void* key) { std::memset(key, 0, sizeof(EntryKey)); }

EntryKey MakeEntryKey(const char* id, uint16_t contactNumber) {
  EntryKey key{};
  CopyTextField(key.IDentification, sizeof key.IDentification, id);
  key.Contact_Number = contactNumber;
  return key;
}

std::string EntryKeyId(const EntryKey& key) {
  return std::string(key.IDentification, strnlen(key.IDentification, sizeof key.IDentification));
}

StoredDate PackStoredDate(CalendarDate date) {
  // Day and year are dropped too: year 2000, month 0, day 5 is stored as three zeros, which is not
  // the blank date.
  if (date.month == 0) return StoredDate{0, 0, 0};
  return StoredDate{static_cast<uint8_t>(date.day), static_cast<uint8_t>(date.month),
                    static_cast<uint16_t>(date.year)};
}

CalendarDate UnpackStoredDate(StoredDate stored) {
  return CalendarDate{stored.year, stored.month, stored.day};
}

StoredTime PackStoredTime(ClockTime time, StoredTime previous) {
  return StoredTime{previous.hundredths, static_cast<uint8_t>(time.second),
                    static_cast<uint8_t>(time.minute), static_cast<uint8_t>(time.hour)};
}

ClockTime UnpackStoredTime(StoredTime stored) {
  return ClockTime{stored.hour, stored.minute, stored.second};
}

void FillBlank(void* field, size_t width) { std::memset(field, 0xFF, width); }

bool IsBlankField(const void* field, size_t width) {
  const auto* bytes = static_cast<const uint8_t*>(field);
  for (size_t i = 0; i < width; ++i) {
    if (bytes[i] != 0xFF) return false;
  }
  // A field of width 0 does not count as blank.
  return width > 0;
}

void CopyTextField(char* field, size_t width, const char* text) {
  if (width == 0) return;
  // One byte is kept for the terminator: 30 characters into a width of 24 copy 23. A null text
  // clears the field.
  size_t n = text ? strnlen(text, width - 1) : 0;
  if (n) std::memmove(field, text, n);
  std::memset(field + n, 0, width - n);
}

void ZeroBehindTerminator(char* field, size_t width) {
  size_t n = strnlen(field, width);
  if (n < width) std::memset(field + n, 0, width - n);
}

size_t FieldTextLength(const char* field, size_t width) { return strnlen(field, width); }

std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }
