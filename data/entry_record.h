#pragma once
// The Address Book entry record (data file 1): companies, individuals and their
// contacts. The first 2,038 bytes are stored; the rest of the 2,411-byte buffer is
// the memory part that the hooks fill and fold back.

#include <cstddef>
#include <cstdint>

#include "data/file_table.h"
#include "data/record_heads.h"

#pragma pack(push, 1)

// One phone: the number as typed, its digits from the end (key 6 indexes those of
// the first phone, so numbers are found from their last digits), the extension.
struct EntryPhone {
  char number[22];
  char reversedDigits[22];
  char extension[22];  // at most 5 characters
};
static_assert(sizeof(EntryPhone) == 66);

struct EntryRecord {
  RecordId id;                 // 0
  char RecType[2];             // 8: "1" company, "2" individual, "31"/"32" contacts
  char owner[kOwnerFieldSize]; // 10
  int16_t privateFlag;         // 22
  EntryKey key;                // 24
  char nameKind[2];            // 50: "C" company name at 52, "I" a person's last name
  char Last_Name[80];          // 52: never stored empty (one blank instead)
  int16_t listRowWord;         // 132
  StoredDate changeDate;       // 134
  StoredTime changeTime;       // 138
  StoredDate secondDate;       // 142
  StoredTime secondTime;       // 146
  uint16_t contactMark;        // 150: raised by TouchEntryRecord for change kind 1
  EntryPhone phones[4];        // 152
  uint16_t highestContact;     // 416: raised by TouchEntryRecord for change kind 8
  int16_t splitOffContact;     // 418 (field 328)
  int16_t contactOption;       // 420 (field 329)
  char First_Name[80];         // 422 (field 300)
  char middleInitial[80];      // 502 (field 301)
  char MrMs[80];               // 582 (field 299)
  char Position[80];           // 662 (field 303)
  char salutation[80];         // 742 (field 304)
  char address1[80];           // 822 (field 306)
  char Company[80];            // 902 (field 305)
  char address2[80];           // 982
  char address3[80];           // 1062
  char address4[80];           // 1142
  char city[80];               // 1222
  char state[80];              // 1302
  char country[80];            // 1382
  char postalCode[80];         // 1462
  uint32_t changedFieldMask;   // 1542
  uint32_t changeFlags;        // 1546
  char reservedText[24];       // 1550
  uint8_t reserved[464];       // 1574
  // Memory part.
  char displayName[325];       // 2038
  CalendarDate changeDateValue;   // 2363
  CalendarDate secondDateValue;   // 2375
  ClockTime changeTimeValue;      // 2387
  ClockTime secondTimeValue;      // 2399
};

#pragma pack(pop)

inline constexpr uint32_t kEntryRecordSize = 2411;
// Contact numbers of an entry's records: 0 the entry itself, 1 to 59,999 its
// contacts, 60,000 and above its alternate addresses.
inline constexpr uint16_t kLastContactNumber = 59999;
inline constexpr uint16_t kFirstAlternateNumber = 60000;
inline constexpr uint32_t kEntryFilePartSize = 2038;
static_assert(sizeof(EntryRecord) == kEntryRecordSize);
static_assert(offsetof(EntryRecord, owner) == 10);
static_assert(offsetof(EntryRecord, privateFlag) == 22);
static_assert(offsetof(EntryRecord, key) == 24);
static_assert(offsetof(EntryRecord, nameKind) == 50);
static_assert(offsetof(EntryRecord, Last_Name) == 52);
static_assert(offsetof(EntryRecord, listRowWord) == 132);
static_assert(offsetof(EntryRecord, changeDate) == 134);
static_assert(offsetof(EntryRecord, secondTime) == 146);
static_assert(offsetof(EntryRecord, contactMark) == 150);
static_assert(offsetof(EntryRecord, phones) == 152);
static_assert(offsetof(EntryRecord, phones[0].reversedDigits) == 174);
static_assert(offsetof(EntryRecord, phones[3]) == 350);
static_assert(offsetof(EntryRecord, highestContact) == 416);
static_assert(offsetof(EntryRecord, First_Name) == 422);
static_assert(offsetof(EntryRecord, Company) == 902);
static_assert(offsetof(EntryRecord, city) == 1222);
static_assert(offsetof(EntryRecord, postalCode) == 1462);
static_assert(offsetof(EntryRecord, changedFieldMask) == 1542);
static_assert(offsetof(EntryRecord, changeFlags) == 1546);
static_assert(offsetof(EntryRecord, reservedText) == 1550);
static_assert(offsetof(EntryRecord, reserved) == 1574);
static_assert(offsetof(EntryRecord, displayName) == 2038);
static_assert(offsetof(EntryRecord, changeDateValue) == 2363);
static_assert(offsetof(EntryRecord, secondDateValue) == 2375);
static_assert(offsetof(EntryRecord, changeTimeValue) == 2387);
static_assert(offsetof(EntryRecord, secondTimeValue) == 2399);

// Change kinds passed to TouchEntryRecord: single bits.
enum EntryChangeKind : uint32_t {
  kEntryChangeContactMark = 1,
  kEntryChangeHighestContact = 8,
  kEntryChangeFirstNoteBit = 4096,
};
inline constexpr uint32_t kEntryChangeFlagTouched = 0x40000000u;

// The program-wide buffer of file 1.
extern EntryRecord EntryBuffer;

// Zeroes 2,411 bytes and sets the defaults of a new entry; returns 0.
int InitEntryRecord(void* record);

// Display name modes: 0 "Smith, J. K.", 1 "J. K. Smith", 2 "J. K.". out must hold
// 325 bytes.
void FormatEntryName(const void* record, char* out, int mode);
// 1 when the text holds anything besides punctuation and white space.
int HasSignificantText(const char* text);

// Whether the entry exists: a key-only get equal on key 0 (EntryBuffer keeps its
// contents). An empty id gives -1 without a call; ask shows message 1349 when the
// entry is missing.
int FindEntryByKey(const char* id, uint16_t contactNumber, int ask);

// Re-writes the entry (and, for the kinds that concern contacts, the contact) of a
// key so that its change flags record a change of data that depends on it.
int TouchEntryRecord(uint32_t changeKind, const char* id, uint16_t contactNumber, int lockType);

// The digits of a phone text from its end, nothing else ("1-2 x3" gives "321").
void ReverseDigits(const char* phone, char* out, size_t outSize);

// Hooks of file 1.
int EntryPreOpenHook(DataFileNumber file, FileTable& table);
void EntryCloseHook(DataFileNumber file, FileTable& table);
int EntryPostOpenHook(DataFileNumber file, FileTable& table);
void EntryPostReadHook(DataFileNumber file, int operation, void* record, FileTable& table);
uint32_t EntryPreWriteHook(DataFileNumber file, int operation, void* record, uint32_t length,
                           FileTable& table);
void EntryConflictHook(void* newRecord, const void* storedRecord, FileTable& table);

// The switch that stamps every written entry with the time of its change; data
// transfer and conversion turn it off to keep stored dates.
extern int EntryChangeStampEnabled;
