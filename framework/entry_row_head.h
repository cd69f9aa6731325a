#pragma once
// The head of an entry row's data block (rows of the Address Book, Contacts and
// Related Entries lists; the whole layout is in addressbook/list/entry_rows.h).
// It lives here because the windows that follow the current entry read it too.
//
// The entry id takes 11 bytes where its text took 24, since a list of a million
// rows holds a million of them:
//   byte 0  0 no id; 1 a generated id of 21 ASCII digits and one closing
//           character; 2 any other id
//   kind 1: bytes 1-9 the 21 digits as one number, big-endian (so the bytes
//           order as the digits do), byte 10 the closing character
//   kind 2: bytes 1-8 the address of the id's text in a table that keeps every
//           distinct text for the program's life, so that a block copied byte for
//           byte still names its id; bytes 9-10 zero
// The address means nothing outside this process: whatever leaves it (files, the
// clipboard, drag data) takes the decoded text.
//
// A Hotlist row is the current row of an entry view too, and starts with its id
// as text (24 bytes) and its contact number at 24. No id text starts with byte 1
// or 2, so any other first byte marks such a row and the readers below take it
// as that.

#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr int kRowIdSize = 11;
inline constexpr int kRowContactOffset = 11;
inline constexpr int kRowKindOffset = 13;
inline constexpr int kRowHistoryOffset = 14;
inline constexpr int kRowStaleOffset = 15;
inline constexpr int kRowValuesOffset = 16;
// The longest id a row keeps; a longer text is cut.
inline constexpr int kRowIdMaxLength = 23;

// A row's id as text, zero-filled to its 24 bytes. It converts to const char*
// only while it is a named object: a pointer taken from the temporary that
// RowEntryId returns would outlive the text.
struct RowIdText {
    char text[kRowIdMaxLength + 1];
    const char* c_str() const { return text; }
    char operator[](int i) const { return text[i]; }
    operator const char*() const& { return text; }
    operator const char*() const&& = delete;
};

RowIdText RowEntryId(const void* data);
// Writes the first 23 characters of id (or fewer, up to its NUL) into the first
// kRowIdSize bytes of data.
void SetRowEntryId(void* data, const char* id);
// Where a row holding its id as text keeps its contact number.
inline constexpr int kTextRowContactOffset = 24;
// Whether the row is laid out as above (else it holds its id as text).
inline bool IsPackedIdRow(const void* data) { return static_cast<const std::uint8_t*>(data)[0] <= 2; }
inline std::uint16_t RowContactNumber(const void* data)
{
    std::uint16_t number;
    const int at = IsPackedIdRow(data) ? kRowContactOffset : kTextRowContactOffset;
    std::memcpy(&number, static_cast<const std::uint8_t*>(data) + at, sizeof number);
    return number;
}
inline void SetRowContactNumber(void* data, std::uint16_t number)
{
    std::memcpy(static_cast<std::uint8_t*>(data) + kRowContactOffset, &number, sizeof number);
}
// Whether the row has an id (no decoding).
inline bool RowHasEntryId(const void* data) { return static_cast<const std::uint8_t*>(data)[0] != 0; }

// The order CollateCompare gives the two rows' id texts (-1, 0 or 1).
int CompareRowEntryIds(const void* a, const void* b);

// CollateCompare(RowEntryId(data), id), for one row (RowIdProbe for many).
int CompareRowEntryId(const void* data, const char* id);

// One id compared with many rows: packed once, so that a row with a generated id
// is compared without decoding it.
class RowIdProbe {
public:
    // id must stay alive and unchanged while the probe is used.
    explicit RowIdProbe(const char* id);
    // CollateCompare(RowEntryId(data), id): -1, 0 or 1.
    int Compare(const void* data) const;
    // Whether the row's id is the same text, byte for byte (strncmp over 24).
    bool Same(const void* data) const;

private:
    const char* id_;
    std::uint8_t packed_[kRowIdSize] = {};
};
