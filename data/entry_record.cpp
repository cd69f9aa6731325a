/*
 * Reads, names, marks and stores the entry records of data file 1, where an entry and its contacts
 * share an id and differ by contact number. The hooks keep the stored part and the memory part of
 * a record in step: dates and times are unpacked after a read and packed before a write, when the
 * reversed phone digits are also derived anew. TouchEntryRecord records in an entry's flags that
 * dependent data changed. It works through the shared EntryBuffer and puts the caller's contents
 * back afterwards.
 */
#include "data/entry_record.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/date_time.h"
#include "core/error_report.h"
#include "data/id_counter.h"
#include "data/record_calls.h"

EntryRecord EntryBuffer;
int EntryChangeStampEnabled = 1;

namespace {

constexpr int kEntryRecordIdKey = 7;

// Change kinds that concern the company or individual only, never its contact.
bool TouchesCompanyOnly(uint32_t changeKind) {
  switch (changeKind) {
    case 1: case 2: case 4: case 8: case 16: case 32: return true;
    default: return false;
  }
}

// A record with a contact number counts as a person whatever its nameKind, unless its RecType
// begins with 4 or 5.
bool IsPerson(const EntryRecord& r) {
  return (r.nameKind[0] == 'I' || r.key.Contact_Number != 0) && r.RecType[0] != '4' &&
         r.RecType[0] != '5';
}

// Every row of a list makes its name through here: copies into a text of at most
// `size` - 1 bytes that keeps its own length, not a formatted print.
class NameText {
 public:
  NameText(char* out, size_t size) : out_(out), size_(size) { out_[0] = 0; }

  void Add(const char* text, size_t length) {
    // Keeps the subtraction below from wrapping around and leaves room for the terminator: a size
    // of 325 takes 324 characters, and the rest is dropped silently.
    if (used_ + 1 >= size_) return;
    const size_t n = std::min(length, size_ - used_ - 1);
    std::memcpy(out_ + used_, text, n);
    used_ += n;
    out_[used_] = 0;
  }
  void Add(const char* text) { Add(text, std::strlen(text)); }

 private:
  char* out_;
  size_t size_;
  size_t used_ = 0;
};

// The length of a fixed-width text of the record, read within its width.
template <size_t N>
size_t FieldLength(const char (&field)[N]) {
  return strnlen(field, N);
}

// Reads one record into EntryBuffer, marks it and writes it back. EntryBuffer is overwritten, so
// the caller has to save it first. With contactNumber 0 the record is the entry itself, and
// raiseTo may lift one of its two contact counters.
int TouchOne(uint32_t changeKind, const char* id, uint16_t contactNumber, uint16_t raiseTo,
             int lockType) {
  FileTable& table = MainFileTable();
  InitEntryRecord(&EntryBuffer);
  char key[kKeyBufferSize] = {};
  const EntryKey entry = MakeEntryKey(id, contactNumber);
  std::memcpy(key, &entry, sizeof entry);
  uint32_t length = kEntryRecordSize;
  int status = GetRecord(rm::kGetEqual, kEntryFile, &EntryBuffer, &length, key, 0,
                         lockType ? lockType : kNoBias, table);
  if (status) return status;
  if (contactNumber == 0) {
    // The counters only rise: with highestContact at 12, a raiseTo of 9 leaves it alone and 13
    // replaces it.
    if (changeKind == kEntryChangeHighestContact && raiseTo > EntryBuffer.highestContact)
      EntryBuffer.highestContact = raiseTo;
    if (changeKind == kEntryChangeContactMark && raiseTo > EntryBuffer.contactMark)
      EntryBuffer.contactMark = raiseTo;
  }
  // Flags add up over several touches; kind 8 on a clear field gives 0x40000008.
  EntryBuffer.changeFlags |= changeKind | kEntryChangeFlagTouched;
  // The read took the length by pointer, so it is set again before the update.
  length = kEntryRecordSize;
  status = UpdateRecord(kEntryFile, &EntryBuffer, &length, key, 0, table);
  // Runs after a failed update as well, and the status returned stays that of the update.
  UnlockRecord(kEntryFile, nullptr, nullptr, rm::kUnlockAll, table);
  return status;
}

}  // namespace

int InitEntryRecord(void* record) {
  auto* r = static_cast<EntryRecord*>(record);
  // Zeroing first also terminates the one-character texts set below and leaves the second date and
  // time blank.
  std::memset(r, 0, sizeof *r);
  r->RecType[0] = '1';
  r->nameKind[0] = 'I';
  r->changeDateValue = GetTodayDate();
  r->changeTimeValue = GetCurrentClockTime();
  r->listRowWord = 0;
  // Equals kFirstAlternateNumber, so only a number above 60,000 raises the mark.
  r->contactMark = 60000;
  r->highestContact = 0;
  r->contactOption = 1;
  return 0;
}

// A first name of one letter is treated as an initial and gets a period. "John", "K", "Smith"
// gives "Smith, John K." in mode 0, "John K. Smith" in mode 1 and "John K." in mode 2. A record
// that is no person yields its Last_Name, or an empty text in mode 2.
void FormatEntryName(const void* record, char* out, int mode) {
  const auto& r = *static_cast<const EntryRecord*>(record);
  NameText text(out, sizeof r.displayName);
  const size_t nameLength = FieldLength(r.Last_Name);
  if (!IsPerson(r)) {
    if (mode != 2) text.Add(r.Last_Name, nameLength);
    return;
  }
  const size_t firstLength = FieldLength(r.First_Name);
  const size_t initialLength = FieldLength(r.middleInitial);
  const bool hasInitial = initialLength != 0;
  switch (mode) {
    case 0:
      text.Add(r.Last_Name, nameLength);
      text.Add(", ");
      text.Add(r.First_Name, firstLength);
      text.Add(firstLength == 1 ? ". " : " ");
      text.Add(r.middleInitial, initialLength);
      if (hasInitial) text.Add(".");
      break;
    case 1:
      text.Add(r.First_Name, firstLength);
      if (firstLength == 1) text.Add(". ");
      else if (firstLength > 1) text.Add(" ");
      text.Add(r.middleInitial, initialLength);
      if (hasInitial) text.Add(". ");
      text.Add(r.Last_Name, nameLength);
      break;
    default:
      text.Add(r.First_Name, firstLength);
      if (firstLength == 1) text.Add(". ");
      else if (firstLength > 1) text.Add(" ");
      text.Add(r.middleInitial, initialLength);
      if (hasInitial) text.Add(".");
      break;
  }
}

// Looks at the first 79 characters only. ", " gives 0 and "Tel." gives 1; null and empty texts
// give 0.
int HasSignificantText(const char* text) {
  if (!text) return 0;
  for (int i = 0; i < 79 && text[i]; ++i) {
    // The character tests are undefined for negative values, which a plain char above 127 can
    // have.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::ispunct(c) && !std::isspace(c)) return 1;
  }
  return 0;
}

// outSize must be at least 1 for the terminator. When the digits do not fit, the leading ones of
// the phone are lost and its last digits stay, which are the ones a search starts from.
void ReverseDigits(const char* phone, char* out, size_t outSize) {
  size_t n = 0;
  for (size_t i = std::strlen(phone); i > 0 && n + 1 < outSize; --i) {
    char c = phone[i - 1];
    if (c >= '0' && c <= '9') out[n++] = c;
  }
  out[n] = 0;
}

int FindEntryByKey(const char* id, uint16_t contactNumber, int ask) {
  if (!id || !id[0]) return -1;
  // Zeroed first, so that the bytes behind the entry key are defined.
  char key[kKeyBufferSize] = {};
  const EntryKey entry = MakeEntryKey(id, contactNumber);
  std::memcpy(key, &entry, sizeof entry);
  uint32_t length = kEntryRecordSize;
  int status = GetRecord(rm::kGetEqual, kEntryFile, &EntryBuffer, &length, key, 0, kKeyOnly,
                         MainFileTable());
  if (status && ask) ShowInfoMessage(1349);
  return status;
}

// Touches the entry first and then, if that worked and the kind concerns contacts, the contact.
// Kind 8 with contact 12 rewrites just the entry, raising highestContact to 12 if it was lower;
// kind 4096 with contact 12 rewrites both. An empty id is no error here and returns 0.
int TouchEntryRecord(uint32_t changeKind, const char* id, uint16_t contactNumber, int lockType) {
  if (!id || !id[0]) return 0;
  FileTable& table = MainFileTable();
  FileDescriptor& d = table[kEntryFile];
  // The caller's entry and the before image of its own locked read survive the touch.
  EntryRecord saved = EntryBuffer;
  std::vector<uint8_t> savedImage;
  if (IsChangeLogging(kEntryFile) && d.beforeImage)
    savedImage.assign(static_cast<uint8_t*>(d.beforeImage),
                      static_cast<uint8_t*>(d.beforeImage) + d.recordLength);

  const bool companyOnly = contactNumber == 0 || TouchesCompanyOnly(changeKind);
  int status = TouchOne(changeKind, id, 0, contactNumber, lockType);
  if (status == 0 && !companyOnly)
    status = TouchOne(changeKind, id, contactNumber, contactNumber, lockType);
  if ((status == rm::kStatusKeyNotFound || status == rm::kStatusInvalidRecordAddress) &&
      changeKind == kEntryChangeFirstNoteBit)
    ShowInfoMessage(1350);

  // Reached after success and failure alike, so the caller's record comes back in either case.
  EntryBuffer = saved;
  if (!savedImage.empty() && d.beforeImage)
    std::memcpy(d.beforeImage, savedImage.data(), savedImage.size());
  return status;
}

// ---- Hooks -------------------------------------------------------------------------

int EntryPreOpenHook(DataFileNumber file, FileTable& table) {
  if (AllocateFileWorkBuffer(file, kEntryRecordSize, table)) return -1;
  int status = PreOpenGlue(file, table);
  // A failure after the allocation gives the buffer back here, so that a failed hook leaves
  // nothing behind.
  if (status) FreeFileWorkBuffer(file, table);
  return status;
}

void EntryCloseHook(DataFileNumber file, FileTable& table) {
  CloseGlue(file, table);
  FreeFileWorkBuffer(file, table);
}

int EntryPostOpenHook(DataFileNumber file, FileTable& table) {
  return AdjustIdCounter(file, kEntryRecordIdKey, table);
}

void EntryPostReadHook(DataFileNumber file, int operation, void* record, FileTable& table) {
  auto* r = static_cast<EntryRecord*>(record);
  // Must mirror the packing in EntryPreWriteHook: a value left out here would be written back from
  // whatever the memory part held.
  r->changeDateValue = UnpackStoredDate(r->changeDate);
  r->secondDateValue = UnpackStoredDate(r->secondDate);
  r->changeTimeValue = UnpackStoredTime(r->changeTime);
  r->secondTimeValue = UnpackStoredTime(r->secondTime);
  KeepBeforeImage(file, operation, record, table);
}

uint32_t EntryPreWriteHook(DataFileNumber file, int operation, void* record, uint32_t,
                           FileTable& table) {
  auto* r = static_cast<EntryRecord*>(record);
  if (r->Last_Name[0] == 0) CopyTextField(r->Last_Name, sizeof r->Last_Name, " ");
  // Has to come before the packing below, which takes the date and time from these values. With
  // the switch off, the values from the last read go back unchanged.
  if (EntryChangeStampEnabled) {
    r->changeDateValue = GetTodayDate();
    r->changeTimeValue = GetCurrentClockTime();
  }
  for (auto& phone : r->phones) {
    // One byte longer than the field, so a number that fills all 22 bytes still ends in a zero for
    // ReverseDigits.
    char number[sizeof phone.number + 1] = {};
    std::memcpy(number, phone.number, sizeof phone.number);
    char reversed[sizeof phone.reversedDigits];
    ReverseDigits(number, reversed, sizeof reversed);
    CopyTextField(phone.reversedDigits, sizeof phone.reversedDigits, reversed);
  }
  r->changeDate = PackStoredDate(r->changeDateValue);
  r->secondDate = PackStoredDate(r->secondDateValue);
  r->changeTime = PackStoredTime(r->changeTimeValue, r->changeTime);
  r->secondTime = PackStoredTime(r->secondTimeValue, r->secondTime);
  if (operation == rm::kUpdate) {
    // Bytes behind a text's end would count as a change of the field in the log
    // and in the keys.
    ZeroBehindTerminator(r->Last_Name, sizeof r->Last_Name);
    for (auto& phone : r->phones) {
      ZeroBehindTerminator(phone.number, sizeof phone.number);
      ZeroBehindTerminator(phone.reversedDigits, sizeof phone.reversedDigits);
      ZeroBehindTerminator(phone.extension, sizeof phone.extension);
    }
    char* texts = reinterpret_cast<char*>(r) + offsetof(EntryRecord, First_Name);
    // Relies on 14 adjacent texts of 80 bytes: from First_Name at 422 to the end of postalCode at
    // 422 + 14 * 80 = 1542. A field added or resized in between must change this loop.
    for (int i = 0; i < 14; ++i) ZeroBehindTerminator(texts + 80 * i, 80);
    ZeroBehindTerminator(r->reservedText, sizeof r->reservedText);
  } else if (operation == rm::kInsert) {
    AssignRecordId(file, record, table);
  }
  // The length passed in is ignored: the stored part has a fixed size, and the memory part behind
  // it stays out of the file.
  return kEntryFilePartSize;
}

// Chooses what the stored record keeps when a new one meets it. Bit 1 of the mode preserves owner
// and private flag, for contacts only; bit 2 preserves the list-row word; mode 3 does both.
void EntryConflictHook(void* newRecord, const void* storedRecord, FileTable&) {
  auto* target = static_cast<EntryRecord*>(newRecord);
  const auto* stored = static_cast<const EntryRecord*>(storedRecord);
  const int mode = GetEntryMergeMode();
  if ((mode & 1) && target->key.Contact_Number != 0) {
    std::memcpy(target->owner, stored->owner, sizeof target->owner);
    target->privateFlag = stored->privateFlag;
  }
  if (mode & 2) target->listRowWord = stored->listRowWord;
}
