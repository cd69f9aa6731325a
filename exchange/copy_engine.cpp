/*
 * Copies entries with their contacts, notes, documents, tasks and appointments into a target
 * folder's files, from the open folder or from images held by an import. TransferEntriesDirect
 * runs through the marked entries: CopyEntry first places or merges the entry and its contacts,
 * then the related tables follow. Placing the contacts builds a list of items that maps source
 * contact numbers to target ones, so it has to be finished before related records are copied.
 * Options and counters live in the current transfer state, which the functions here share. The
 * Collect functions prepare records for a new folder and hand them back instead of writing them.
 */
#include "exchange/copy_engine.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

#include "calendar/calendar_rights.h"
#include "core/busy_windows.h"
#include "core/checked_format.h"
#include "core/collation.h"
#include "core/crc16.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/document_records.h"
#include "data/extended_get.h"
#include "data/field_values.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "data/task_records.h"
#include "data/user_file_record.h"
#include "exchange/field_value_transfer.h"
#include "exchange/transfer_state.h"
#include "folders/access.h"

namespace {

FileTable& Main() { return MainFileTable(); }
// The pointer is dereferenced without a test, so a transfer state must be set up before the
// functions that use it are called.
TransferState& State() { return *CurrentTransfer; }

constexpr int32_t kTargetOnlyText = 1405;
constexpr int32_t kQuoteText = 1411;
constexpr int32_t kChangedToText = 1412;
constexpr int32_t kAddedText = 1413;
constexpr int32_t kRemovedText = 1414;
constexpr int32_t kNotTakenText = 1415;
constexpr int32_t kKeptText = 1416;
constexpr int32_t kNoAddressText = 1417;
constexpr int32_t kPublicText = 1418;
constexpr int32_t kPrivateText = 1419;
constexpr int32_t kFlagOnText = 1420;
constexpr int32_t kFlagOffText = 1421;
constexpr int32_t kEntryIdLabelText = 322;
constexpr int32_t kTransferredText = 1480;
// Document contents are read and appended in pieces of this many bytes. With full reads, a
// document of 30000 bytes is fetched at offsets 0, 12288 and 24576.
constexpr uint32_t kDocumentChunk = 12288;

// Each text copied at once: the store hands every text out in one shared buffer.
std::string Txt(int32_t number) { return GetText(number); }

// Ids are compared over their 24 byte field by collation, not byte by byte. The walks below use
// this to notice that they have left the records of an entry.
bool SameId(const char* a, const char* b) { return CollateCompareN(a, b, 24) == 0; }
std::string IdText(const char* field) { return FieldText(field, 24); }

// The key buffer must have 256 bytes. The id is cut at 23 characters, so byte 23 stays zero, and
// the two byte contact number follows at offset 24. The zero fill matters because the unused rest
// of the id is part of the key as well.
void MakeKey(char* key, const char* id, uint16_t contact) {
  std::memset(key, 0, 256);
  std::strncpy(key, id, 23);
  std::memcpy(key + 24, &contact, sizeof contact);
}

// Contact number 0 addresses the entry itself, higher numbers its contacts and addresses. The
// position is written only after a successful read and becomes -1 when it can't be found out. A
// caller that doesn't need it passes null.
int ReadEntryRecord(DataFileNumber file, const char* id, uint16_t contact, EntryRecord* out, int32_t* position) {
  char key[256];
  MakeKey(key, id, contact);
  uint32_t length = kEntryRecordSize;
  int status = GetRecord(rm::kGetEqual, file, out, &length, key, 0, kNoLock, Main());
  if (status == 0 && position) {
    uint32_t four = 4;
    if (GetRecordPosition(file, position, &four, key, 0, Main()) != 0) *position = -1;
  }
  return status;
}

// Asks for the key only, so the scratch record is just there to satisfy the call. A status other
// than 0 counts as "not there".
bool TargetHasRecord(const char* id, uint16_t contact) {
  char key[256];
  MakeKey(key, id, contact);
  auto scratch = std::make_unique<EntryRecord>();
  uint32_t length = kEntryRecordSize;
  return GetRecord(rm::kGetEqual, kTargetEntrySlot, scratch.get(), &length, key, 0, kKeyOnly, Main()) == 0;
}

// The checksum starts at the kind character and covers 1683 bytes for kind '3' and 2403 for the
// others. Two checksums can only be compared between records of the same kind, which
// PlaceContactInTarget makes sure of before it looks at them.
uint16_t RecordCrc(const EntryRecord& record) {
  const size_t span = record.RecType[0] == '3' ? 1683 : 2403;
  return ComputeCrc16(span, reinterpret_cast<const uint8_t*>(&record) + offsetof(EntryRecord, RecType));
}

std::string DisplayName(const EntryRecord& record) {
  char name[325] = {};
  FormatEntryName(&record, name, 0);
  return name;
}

bool StampOption() { return State().stampTransferredEntries != 0; }

// Gives the record the target user's owner (false: refused), the target id when
// replaceId (keeping the former one), and the stamps of the option.
bool ResolveTransferOwner(EntryRecord& record, const char* targetId, const char* targetUser, bool replaceId) {
  // The owner field may fill its whole width without a closing zero, so it is copied into a buffer
  // one byte longer before it is used as a string.
  char owner[kOwnerFieldSize + 1] = {};
  std::memcpy(owner, record.owner, kOwnerFieldSize);
  int privateFlag = record.privateFlag;
  char resolved[kOwnerFieldSize + 1] = {};
  // Up to here the record is untouched, so a refusal leaves it exactly as the caller passed it.
  if (ResolveRecordOwner(record.privateFlag, owner, targetUser, &privateFlag, resolved, kTargetUsersSlot) < 0)
    return false;
  std::memcpy(record.owner, resolved, kOwnerFieldSize);
  record.privateFlag = static_cast<int16_t>(privateFlag);
  // The old id must be saved before the field is cleared. An id that already matches the target's
  // is left alone, so the former id doesn't become a copy of the present one.
  if (replaceId && !SameId(record.key.IDentification, targetId)) {
    CopyTextField(record.reservedText, sizeof record.reservedText, IdText(record.key.IDentification).c_str());
    std::memset(record.key.IDentification, 0, sizeof record.key.IDentification);
    std::strncpy(record.key.IDentification, targetId, 23);
  }
  // With the option on, the transfer stamp is made equal to the change stamp. If this record is
  // later the source of a synchronising transfer, DecideDuplicateAction sees two equal stamps and
  // skips it until its change stamp moves on.
  if (StampOption()) {
    std::memcpy(&record.secondDateValue, &record.changeDateValue, sizeof(CalendarDate));  // packed fields
    std::memcpy(&record.secondTimeValue, &record.changeTimeValue, sizeof(ClockTime));  // packed fields
    // The list of changed fields starts afresh with the new stamp, since it counts from the last
    // transfer.
    record.changedFieldMask = 0;
    record.changeFlags = kStampedByTransfer;
  } else {
    record.changeFlags &= ~kNotStampedBit;
  }
  return true;
}

// The record id is blanked in the caller's record too, so the value from the source file isn't
// carried into the target. The status is handed back raw, because callers treat a duplicate key
// differently from other failures.
int InsertTargetEntry(EntryRecord& record) {
  char key[256] = {};
  uint32_t length = kEntryRecordSize;
  std::memset(&record.id, 0, sizeof record.id);
  return InsertRecord(kTargetEntrySlot, &record, &length, key, 0, Main());
}

FieldMaskPair GetEntryMasks(const EntryRecord& record) {
  const TransferState& s = State();
  // The record's own masks count only when a transfer stamped it, its transfer date is filled in,
  // and the run synchronises by stamps without replacing duplicates. In the other cases the caller
  // works with a default-constructed pair.
  if ((record.changeFlags & kStampedByTransfer) && record.secondDateValue.month && !s.replaceDuplicates &&
      s.synchroniseByStamps)
    return {record.changedFieldMask, record.changeFlags};
  return {};
}

void WriteEntryHistoryNote(const EntryRecord& record, const char* sourceId, const char* targetId, int state) {
  std::string text = Txt(kTransferNoteHeadText) + DisplayName(record) + Txt(kTransferredText) +
                     Txt(31);
  // Only an entry that had to take a new id gets the extra line that names the id it had in the
  // source and the one it has now.
  if (state == kAddedUnderNewId)
    text += Txt(31) + Txt(kEntryIdLabelText) + " : " + Txt(kQuoteText) + sourceId +
            Txt(kChangedToText) + targetId + Txt(kQuoteText);
  WriteHistoryNote(kTargetNoteSlot, targetId, 0, text, -1);
}

// ---- Comparing fields ---------------------------------------------------------------

std::string TrimLeading(const char* field, size_t width) {
  std::string text = FieldText(field, width);
  // A field of nothing but blanks gives npos here, and erasing up to npos empties the string. A
  // blank field therefore compares equal to an empty one.
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// Copies the word out instead of casting a pointer, since the offset into the packed record need
// not be aligned.
int16_t WordOf(const EntryRecord& record, size_t offset) {
  int16_t value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof value);
  return value;
}

// Compares the rows of a table whose bit the changed-fields mask holds, takes
// the source's value over where the take-over mask says so, and writes the
// differences into the record's change note. True when anything differs.
bool CompareEntryFields(const EntryFieldTable& table, const EntryRecord& image, EntryRecord& target,
                        const FieldMaskPair& masks, TargetContactItem& item, const TargetContactItems& items) {
  const TransferState& s = State();
  bool differs = false;
  std::string note;
  // The heading is added with the first line, so a comparison without differences leaves the note
  // empty and nothing is written at the end. With the recording option off, the note stays empty
  // as well.
  auto line = [&](const EntryFieldRow& row, const std::string& body) {
    if (!s.recordChangesInNotes) return;
    if (note.empty())
      note = Txt(kTransferNoteHeadText) + item.name +
             (item.state == kOnlyInTarget ? Txt(kTargetOnlyText) : "") + "\r\n\r\n";
    note += Txt(row.labelText) + " : " + body + Txt(31);
  };
  auto* targetBytes = reinterpret_cast<uint8_t*>(&target);
  const auto* imageBytes = reinterpret_cast<const uint8_t*>(&image);
  for (size_t i = 0; i < table.count; ++i) {
    const EntryFieldRow& row = table.rows[i];
    // Rows outside the mask are neither compared nor reported. The field number is used as a shift
    // count on 32 bits, so the table must keep it below 32.
    if (!(masks.changed & (1u << row.field))) continue;
    bool takeOver = (s.takeOverMask >> row.field) & 1;
    std::string sourceText, targetText;
    bool equal;
    switch (row.compare) {
      case FieldCompare::kText:
        sourceText = TrimLeading(reinterpret_cast<const char*>(imageBytes + row.offset), row.width);
        targetText = TrimLeading(reinterpret_cast<const char*>(targetBytes + row.offset), row.width);
        equal = sourceText == targetText;
        break;
      // Both words are read as target contact numbers. The callers therefore map the source's
      // reference with MapContactNumber before they come here; without that, equal numbers could
      // mean different contacts.
      case FieldCompare::kAddressReference: {
        const uint16_t from = static_cast<uint16_t>(WordOf(image, row.offset));
        const uint16_t to = static_cast<uint16_t>(WordOf(target, row.offset));
        auto nameOf = [&](uint16_t number) -> std::string {
          // A reference of 0, or one to a number that isn't in the list, is shown in the note with
          // the text for no address.
          for (const TargetContactItem& other : items)
            if (number && other.targetNumber == number) return other.name;
          return Txt(kNoAddressText);
        };
        sourceText = nameOf(from);
        targetText = nameOf(to);
        equal = from == to;
        // In a replacing merge, contacts still marked as only in the target are deleted. A
        // reference to such a contact is overwritten whatever the take-over mask says, because it
        // would otherwise point at a record that is gone.
        for (const TargetContactItem& other : items)
          if (!items.empty() && items.front().state == kActionReplace && to && other.targetNumber == to &&
              other.state == kOnlyInTarget)
            takeOver = true;
        break;
      }
      case FieldCompare::kOwnerFlag:
        sourceText = Txt(WordOf(image, row.offset) ? kPrivateText : kPublicText);
        targetText = Txt(WordOf(target, row.offset) ? kPrivateText : kPublicText);
        // Only the flag decides whether the row is equal. Two private records of different owners
        // show no difference here.
        equal = WordOf(image, row.offset) == WordOf(target, row.offset);
        break;
      case FieldCompare::kFlag:
        sourceText = Txt(WordOf(image, row.offset) ? kFlagOnText : kFlagOffText);
        targetText = Txt(WordOf(target, row.offset) ? kFlagOnText : kFlagOffText);
        equal = WordOf(image, row.offset) == WordOf(target, row.offset);
        break;
    }
    if (item.state == kOnlyInTarget) {
      line(row, targetText + Txt(kQuoteText));
      continue;
    }
    if (equal) continue;
    differs = true;
    if (takeOver) {
      // The comparison ignored leading blanks, but the copy takes the raw bytes over the full
      // width. A name that differs only by blanks in front counts as equal and keeps the target's
      // form.
      std::memcpy(targetBytes + row.offset, imageBytes + row.offset, row.width);
      // A record that becomes private needs the source's owner along with the flag, otherwise it
      // would be private to whoever owned it before.
      if (row.compare == FieldCompare::kOwnerFlag && WordOf(image, row.offset) == 1)
        std::memcpy(target.owner, image.owner, kOwnerFieldSize);
      // Fields from number 24 on are taken over but leave no trace in the changed-field mask.
      if (row.field < 24) target.changedFieldMask |= 1u << row.field;
      // An old value gives a line with the quoted old text followed by either the new text or the
      // word for removed. Without an old value, the line only says what was added.
      if (!targetText.empty())
        line(row, Txt(kQuoteText) + targetText + Txt(sourceText.empty() ? kRemovedText : kChangedToText) +
                      sourceText + (sourceText.empty() ? "" : Txt(kQuoteText)));
      else
        line(row, sourceText + Txt(kAddedText));
    } else {
      // The target keeps its value. The line names the source's text as not taken, or the target's
      // as kept when the source has nothing there.
      line(row, (sourceText.empty() ? targetText : sourceText) +
                    Txt(sourceText.empty() ? kKeptText : kNotTakenText));
    }
  }
  // The note belongs to the contact number of the target record. The position that comes back is
  // stored in the item and handed in again if the same item is noted once more.
  if (!note.empty())
    item.notePosition = WriteHistoryNote(kTargetNoteSlot, IdText(target.key.IDentification).c_str(),
                                         target.key.Contact_Number, note, item.notePosition);
  return differs;
}

// Writes the source's stamps and the fields taken over into the target record
// (read at item.position), under the application lock of its key.
void UpdateTargetEntry(const EntryRecord& image, EntryRecord& target, const FieldMaskPair& masks,
                       TargetContactItem& item, const TargetContactItems& items, int action) {
  const char kind[2] = {target.RecType[0], 0};
  // Starts as true so that a record without changed fields to compare, or of a kind without a
  // field table, still goes on to have its stamps written.
  bool differs = true;
  if (masks.changed != 0)
    if (const EntryFieldTable* table = EntryFieldTableOf(target))
      differs = CompareEntryFields(*table, image, target, masks, item, items);
  // Without a difference the write is saved, except for kinds '1' and '2' and when the stamp
  // option is on. In those cases the new stamps alone are reason enough to write.
  if (!differs && target.RecType[0] != '1' && target.RecType[0] != '2' && !StampOption()) {
    CountTransferResult(kind, kActionSkip, nullptr);
    return;
  }
  // The change stamp comes from the source even when some fields were not taken over, so a later
  // run can recognise by x equal to t1 that this version has already arrived.
  std::memcpy(&target.changeDateValue, &image.changeDateValue, sizeof(CalendarDate));  // packed fields
  std::memcpy(&target.changeTimeValue, &image.changeTimeValue, sizeof(ClockTime));  // packed fields
  if (StampOption()) {
    std::memcpy(&target.secondDateValue, &image.changeDateValue, sizeof(CalendarDate));  // packed fields
    std::memcpy(&target.secondTimeValue, &image.changeTimeValue, sizeof(ClockTime));  // packed fields
    // This also drops the bits CompareEntryFields has just set, because a freshly stamped record
    // starts with no changed fields.
    target.changedFieldMask = 0;
    target.changeFlags = kStampedByTransfer;
  } else {
    target.changeFlags = masks.flags;
  }
  // Only the entry's own record carries the numbering of its contacts. MergeEntryContacts raised
  // both values in the image while it inserted, and this is where they reach the file.
  if (target.key.Contact_Number == 0) {
    target.highestContact = image.highestContact;
    target.contactMark = image.contactMark;
  }
  FileTable& files = Main();
  const EntryKey key = target.key;
  // The application lock is taken before the record is touched. If it can't be had, the record
  // counts as skipped and stays as it was.
  if (LockEntryKey(kTargetValueSlot, &key, kLockWait, files) != 0) {
    CountTransferResult(kind, kActionSkip, nullptr);
    return;
  }
  auto current = std::make_unique<EntryRecord>();
  // The direct read expects the position in the first bytes of the data buffer, so the position
  // found earlier is planted there.
  std::memcpy(current.get(), &item.position, sizeof item.position);
  char keyBuffer[256] = {};
  uint32_t length = kEntryRecordSize;
  // This read locks the record and makes it the current one for the update. What it brings into
  // the buffer is not used; the prepared target record is written over it.
  int status = GetRecordDirect(kTargetEntrySlot, current.get(), &length, keyBuffer, 0, kLockWait, files);
  if (status == 0) {
    // The read may have changed the length, so it is set again to the full record size for the
    // write.
    length = kEntryRecordSize;
    status = UpdateRecord(kTargetEntrySlot, &target, &length, keyBuffer, 0, files);
  }
  // A successful write is counted as 6 for a replaced record and as 4 for an updated one; a failed
  // one falls under skipped.
  CountTransferResult(kind, status == 0 ? (action == kActionReplace ? 6 : 4) : kActionSkip, nullptr);
  ReleaseEntryKeyLock(kTargetValueSlot, &key, files);
}

// ---- Placing the entry -------------------------------------------------------------------

bool IsSameEntryInTarget(const char* id, const EntryRecord& source, EntryRecord* found, int32_t* position) {
  // An id that exists in the target isn't enough unless the option says to match by id. Otherwise
  // last name, first name, middle initial and the first character of the name kind must agree too.
  // The found record is filled only on a match, while the position is already set by the read.
  auto target = std::make_unique<EntryRecord>();
  if (ReadEntryRecord(kTargetEntrySlot, id, 0, target.get(), position) != 0) return false;
  const bool same = State().matchById ||
                    (CollateCompare(FieldText(target->Last_Name).c_str(), FieldText(source.Last_Name).c_str()) == 0 &&
                     CollateCompare(FieldText(target->First_Name).c_str(), FieldText(source.First_Name).c_str()) == 0 &&
                     CollateCompare(FieldText(target->middleInitial).c_str(),
                                    FieldText(source.middleInitial).c_str()) == 0 &&
                     target->nameKind[0] == source.nameKind[0]);
  if (same) *found = *target;
  return same;
}

// The entry that an earlier transfer gave a new id: the same name and kind, and
// the source's id as its former id.
bool FindByFormerId(const EntryRecord& source, EntryRecord* found, int32_t* position) {
  // Key 1 begins with the two byte name kind, followed by the last name. The walk starts at the
  // first entry of that kind and name.
  char key[256] = {};
  std::memcpy(key, source.nameKind, 2);
  std::strncpy(key + 2, source.Last_Name, 39);
  auto record = std::make_unique<EntryRecord>();
  uint32_t length = kEntryRecordSize;
  const std::string name = FieldText(source.Last_Name);
  for (int s = GetRecord(rm::kGetGreaterOrEqual, kTargetEntrySlot, record.get(), &length, key, 1, kNoLock, Main());
       s == 0; s = GetRecord(rm::kGetNext, kTargetEntrySlot, record.get(), &length, key, 1, kNoLock, Main())) {
    length = kEntryRecordSize;
    // The key keeps equal names together, so the first record with another name or kind ends the
    // search.
    if (CollateCompare(FieldText(record->Last_Name).c_str(), name.c_str()) != 0 ||
        record->nameKind[0] != source.nameKind[0])
      break;
    // The same name is common, so the former id has to be the source's id as well. Contact number
    // 0 restricts the search to entries, leaving out their contacts.
    if (record->key.Contact_Number == 0 && SameId(record->reservedText, source.key.IDentification) &&
        CollateCompare(FieldText(record->First_Name).c_str(), FieldText(source.First_Name).c_str()) == 0 &&
        CollateCompare(FieldText(record->middleInitial).c_str(), FieldText(source.middleInitial).c_str()) == 0 &&
        record->RecType[0] == source.RecType[0]) {
      *found = *record;
      uint32_t four = 4;
      if (GetRecordPosition(kTargetEntrySlot, position, &four, key, 1, Main()) != 0) *position = -1;
      return true;
    }
  }
  return false;
}

// Decides where an entry goes and inserts it if it is new. For an entry added under its own id the
// target key is not set here, so the caller must have filled it with the source id beforehand. The
// source record is changed on the way: owner, stamps and possibly the id.
int PlaceEntryInTarget(EntryRecord& source, EntryKey* target, const char* targetUser, EntryRecord* found,
                       int32_t* position) {
  const std::string sourceId = IdText(source.key.IDentification);
  const std::string former = IdText(source.reservedText);
  // An entry that once received a new id is looked up by its former one. With own id B and former
  // id A, the target is searched for A; if an entry A is there but is someone else, the insert
  // under B is tried.
  const std::string lookup = former.empty() ? sourceId : former;
  // ResolveTransferOwner alters the record before the insert. The copy makes it possible to start
  // over when the insert fails on a duplicate key.
  const EntryRecord original = source;
  int state = kAddedUnderOwnId;
  if (TargetHasRecord(lookup.c_str(), 0)) {
    if (IsSameEntryInTarget(lookup.c_str(), source, found, position)) {
      state = kEqualInTarget;
      *target = MakeEntryKey(lookup.c_str(), 0);
    } else if (former.empty()) {
      // The id is taken by a different entry. Before another id is made up, the target is searched
      // for a copy that an earlier run stored under a new id, or the entry would multiply with
      // each transfer.
      if (FindByFormerId(source, found, position)) {
        state = kEqualInTarget;
        *target = MakeEntryKey(IdText(found->key.IDentification).c_str(), 0);
      } else {
        state = kAddedUnderNewId;
      }
    }
  }
  if (state == kAddedUnderOwnId) {
    if (!ResolveTransferOwner(source, sourceId.c_str(), targetUser, false)) return kOwnerRefused;
    const int status = InsertTargetEntry(source);
    // The own id can still be taken, for instance when only the former id was looked up. The
    // record is put back to its first state and checked against the holder of that id: either it
    // is the same entry, or a new id is needed.
    if (status == rm::kStatusDuplicateKey) {
      source = original;
      if (IsSameEntryInTarget(sourceId.c_str(), source, found, position)) {
        state = kEqualInTarget;
        *target = MakeEntryKey(sourceId.c_str(), 0);
      } else {
        state = kAddedUnderNewId;
      }
    } else if (status != 0) {
      return kNotWritten;
    }
  }
  if (state == kAddedUnderNewId) {
    const std::string id = MakeNewEntryId();
    // An empty id means that the counter couldn't be read, and nothing has been inserted at this
    // point.
    if (id.empty()) return kNotWritten;
    // The source id is kept in the new record. FindByFormerId depends on it to recognise the entry
    // in the next transfer.
    CopyTextField(source.reservedText, sizeof source.reservedText, sourceId.c_str());
    std::memset(source.key.IDentification, 0, sizeof source.key.IDentification);
    std::strncpy(source.key.IDentification, id.c_str(), 23);
    // The new id is already in place, so no replacement is asked for. The record is either
    // untouched or restored when it gets here, so its owner is resolved once.
    if (!ResolveTransferOwner(source, id.c_str(), targetUser, false)) return kOwnerRefusedNewId;
    if (InsertTargetEntry(source) != 0) return kNotWritten;
    *target = MakeEntryKey(id.c_str(), 0);
  }
  if (state == kEqualInTarget) {
    // Only asks whether the owner would be accepted, on a throwaway copy. The merge resolves the
    // owner for itself later.
    EntryRecord probe = source;
    if (!ResolveTransferOwner(probe, IdText(target->IDentification).c_str(), targetUser, false))
      return kEqualOwnerRefused;
  }
  if (State().recordChangesInNotes && (state == kAddedUnderOwnId || state == kAddedUnderNewId))
    WriteEntryHistoryNote(source, sourceId.c_str(), IdText(target->IDentification).c_str(), state);
  return state;
}

// ---- Contacts and addresses ---------------------------------------------------------------

// Reads the records of an entry from contact number `from` on while they stay
// below `to`; visit answers false to stop.
template <typename Visit>
int ForEachEntryRecord(DataFileNumber file, const char* id, uint16_t from, uint32_t to, Visit visit) {
  char key[256];
  // The upper bound is included: from 1 to 0xFFFF visits every contact and address but not the
  // entry, and from 0 the entry comes first.
  MakeKey(key, id, from);
  auto record = std::make_unique<EntryRecord>();
  uint32_t length = kEntryRecordSize;
  int s = GetRecord(rm::kGetGreaterOrEqual, file, record.get(), &length, key, 0, kNoLock, Main());
  for (; s == 0; s = GetRecord(rm::kGetNext, file, record.get(), &length, key, 0, kNoLock, Main())) {
    length = kEntryRecordSize;
    // Key 0 is sorted by id and contact number, so the first record beyond the range ends the
    // walk.
    if (!SameId(record->key.IDentification, id) || record->key.Contact_Number > to) break;
    int32_t position = -1;
    uint32_t four = 4;
    GetRecordPosition(file, &position, &four, key, 0, Main());
    if (!visit(*record, position)) break;
    // The visit may have read elsewhere in the file: find the way on again.
    MakeKey(key, id, record->key.Contact_Number);
    length = kEntryRecordSize;
    // If the record just visited has gone, the next greater one takes its place and is visited
    // here. Going straight back to the loop would step past it unseen.
    if (GetRecord(rm::kGetEqual, file, record.get(), &length, key, 0, kNoLock, Main()) != 0) {
      s = GetRecord(rm::kGetGreater, file, record.get(), &length, key, 0, kNoLock, Main());
      if (s != 0) break;
      length = kEntryRecordSize;
      if (!SameId(record->key.IDentification, id) || record->key.Contact_Number > to) break;
      position = -1;
      GetRecordPosition(file, &position, &four, key, 0, Main());
      if (!visit(*record, position)) break;
    }
  }
  // Running off the end of the file is the normal way to finish when the entry is the last one, so
  // it is reported as success.
  return s == rm::kStatusEndOfFile ? 0 : s;
}

// Where the contacts and addresses of the entry being copied come from: the open
// folder's entry file, or the images an import holds (the first is the entry).
using RecordVisit = std::function<bool(const EntryRecord&)>;
using SourceRecords = std::function<void(uint16_t from, uint32_t to, const RecordVisit& visit)>;

// The id is captured by value, so the returned function doesn't depend on the caller's string.
SourceRecords FileSource(const std::string& id) {
  return [id](uint16_t from, uint32_t to, const RecordVisit& visit) {
    ForEachEntryRecord(kEntryFile, id.c_str(), from, to, [&](const EntryRecord& record, int32_t) { return visit(record); });
  };
}

// The images are captured by reference and must outlive the returned function. The first image is
// the entry itself and is left out, as a file walk from contact 1 would do.
SourceRecords ImageSource(const std::vector<EntryRecord>& images) {
  return [&images](uint16_t from, uint32_t to, const RecordVisit& visit) {
    std::vector<const EntryRecord*> records;
    for (size_t i = 1; i < images.size(); ++i) {
      const uint16_t number = images[i].key.Contact_Number;
      if (number >= from && number <= to) records.push_back(&images[i]);
    }
    // Brings the images into the order a file walk would give, by contact number. Records with
    // equal numbers keep the order they had in the import.
    std::stable_sort(records.begin(), records.end(), [](const EntryRecord* a, const EntryRecord* b) {
      return a->key.Contact_Number < b->key.Contact_Number;
    });
    for (const EntryRecord* record : records)
      if (!visit(*record)) break;
  };
}

// Each refusal raises the counter, so this is to be asked once for a record and not as a harmless
// test.
bool VisibleToRunningUser(const EntryRecord& record) {
  if (RunningUserMaySee(record.privateFlag, record.owner, kOwnerFieldSize)) return true;
  ++State().accessRefused;
  return false;
}

// The contacts and addresses of a new entry; every one written is counted added.
void CopyEntryContacts(const SourceRecords& source, const char* targetId, const char* targetUser,
                       TargetContactItems* items) {
  // A working copy of the entry whose number marks move on with each insert. Only the copy moves;
  // it serves MakeNewContactNumber and is not written back here.
  EntryRecord targetEntry{};
  ReadEntryRecord(kTargetEntrySlot, targetId, 0, &targetEntry, nullptr);
  source(1, 0xFFFF, [&](const EntryRecord& found) {
    // True means go on with the next record: a contact that can't be seen, is refused or gets no
    // number is left out and the others still go. Only a failed insert ends the walk.
    if (!VisibleToRunningUser(found)) return true;
    EntryRecord record = found;
    const char kind = record.RecType[0];
    const uint16_t sourceNumber = record.key.Contact_Number;
    if (!ResolveTransferOwner(record, targetId, targetUser, true)) return true;
    const int number = MakeNewContactNumber(targetId, sourceNumber, kind, targetEntry);
    if (number < 0) return true;
    record.key.Contact_Number = static_cast<uint16_t>(number);
    // The reference to another contact must name its number in the target. It can be translated
    // only if that contact is already in the list; otherwise the number stays as it is.
    const int mapped = MapContactNumber(*items, record.listRowWord);
    if (kind == '3' && record.listRowWord && mapped >= 0) record.listRowWord = static_cast<int16_t>(mapped);
    if (InsertTargetEntry(record) != 0) return false;
    // The two marks work differently: highestContact is the last number used, contactMark the next
    // one to try. A contact numbered 7 sets the first to 7, while an address with number n sets
    // the second to n + 1, held at 0xFFFF.
    if (kind == '3') targetEntry.highestContact = std::max<uint16_t>(targetEntry.highestContact, record.key.Contact_Number);
    else targetEntry.contactMark = std::max<uint16_t>(targetEntry.contactMark, std::min(number + 1, 0xFFFF));
    const char kindText[2] = {kind, 0};
    // The written record is put in the shared buffer before it is counted, the same order as for
    // the entry itself.
    EntryBuffer = record;
    CountTransferResult(kindText, kNewInTarget, targetUser);
    TargetContactItem item;
    item.state = kNewInTarget;
    item.sourceNumber = sourceNumber;
    item.targetNumber = record.key.Contact_Number;
    item.kind = kind;
    item.name = DisplayName(record);
    items->push_back(item);
    return true;
  });
}

void LoadTargetContacts(const char* targetId, const char* targetUser, TargetContactItems* items) {
  ForEachEntryRecord(kTargetEntrySlot, targetId, 1, 0xFFFF, [&](const EntryRecord& record, int32_t position) {
    // Contacts whose owner would be refused don't enter the list. They are then neither matched
    // nor deleted, and a replacing merge leaves them where they are.
    EntryRecord probe = record;
    if (!ResolveTransferOwner(probe, targetId, targetUser, false)) return true;
    TargetContactItem item;
    // Every contact starts as only in the target. The state changes when a source record is
    // matched to it; what still has this state after the merge has no counterpart.
    item.state = kOnlyInTarget;
    item.sourceNumber = item.targetNumber = record.key.Contact_Number;
    item.change = ChangeStampOf(record);
    item.transfer = TransferStampOf(record);
    item.kind = record.RecType[0];
    item.position = position;
    // Computed now so that PlaceContactInTarget can tell an unchanged contact without reading its
    // record again.
    item.crc = RecordCrc(record);
    item.name = DisplayName(record);
    items->push_back(item);
    return true;
  });
}

// Deletes the records of an entry's contacts from a related table of the target.
void PurgeRecordsOfContacts(DataFileNumber slot, int keyNumber, size_t idOffset, const char* targetId,
                            const std::set<uint16_t>& contacts, int32_t* deleted) {
  FileTable& files = Main();
  // The size comes from the open file's record length, with 16 bytes to spare, so the same code
  // serves notes, appointments, tasks and documents.
  std::vector<uint8_t> record(files[slot].recordLength + 16);
  char key[256] = {};
  std::strncpy(key, targetId, 23);
  uint32_t length = static_cast<uint32_t>(record.size());
  // Documents have a variable length and need their own read call; the other tables use the plain
  // one.
  auto get = slot == kTargetDocumentSlot ? GetVariableRecord : GetRecord;
  for (int s = get(rm::kGetGreaterOrEqual, slot, record.data(), &length, key, keyNumber, kLockWait, files); s == 0;
       s = get(rm::kGetNext, slot, record.data(), &length, key, keyNumber, kLockWait, files)) {
    const char* id = reinterpret_cast<const char*>(record.data()) + idOffset;
    // The chosen key begins with the entry id, so the first foreign id ends the walk. The contact
    // number lies directly behind the 24 bytes of the id.
    if (!SameId(id, targetId)) break;
    uint16_t contact;
    std::memcpy(&contact, record.data() + idOffset + 24, sizeof contact);
    length = static_cast<uint32_t>(record.size());
    if (contacts.count(contact) && DeleteRecord(slot, record.data(), &length, key, keyNumber, files) == 0)
      ++*deleted;
    length = static_cast<uint32_t>(record.size());
  }
  UnlockAllRecords(slot, files);
}

void DeleteReplacedContacts(const char* targetId, TargetContactItems& items) {
  // Collects what the merge left unmatched. This has to run after both passes of
  // MergeEntryContacts, because before them every target contact still looks unmatched.
  std::set<uint16_t> removed;
  for (const TargetContactItem& item : items)
    if (item.state == kOnlyInTarget) removed.insert(item.targetNumber);
  if (removed.empty()) return;
  TransferState& s = State();
  // The related records go first, then the field values, and the contact itself last. If something
  // fails midway, the contact is still there and no records are left without one.
  PurgeRecordsOfContacts(kTargetNoteSlot, 0, offsetof(NoteRecord, entry), targetId, removed, &s.notes.deleted);
  PurgeRecordsOfContacts(kTargetAppointmentSlot, 1, offsetof(AppointmentRecord, entry), targetId, removed,
                         &s.appointments.deleted);
  PurgeRecordsOfContacts(kTargetTaskSlot, 3, offsetof(TaskRecord, entry), targetId, removed, &s.tasks.deleted);
  PurgeRecordsOfContacts(kTargetDocumentSlot, 1, offsetof(DocumentRecord, entry), targetId, removed,
                         &s.documents.deleted);
  FileTable& files = Main();
  for (const TargetContactItem& item : items) {
    if (item.state != kOnlyInTarget) continue;
    const EntryKey key = MakeEntryKey(targetId, item.targetNumber);
    // A contact whose lock can't be had is passed over; its record and its field values stay.
    if (LockEntryKey(kTargetValueSlot, &key, kLockWait, files) != 0) continue;
    // With changes recorded, the entry's note says what went with the contact.
    std::string note;
    if (s.recordChangesInNotes)
      note = Txt(kTransferNoteHeadText) + item.name + Txt(kTargetOnlyText) + "\r\n\r\n";
    bool valuesGone = true;
    FieldValueRecord value{};
    char valueKey[256];
    MakeKey(valueKey, targetId, item.targetNumber);
    uint32_t length = kFieldValueRecordSize;
    for (int st = GetRecord(rm::kGetGreaterOrEqual, kTargetValueSlot, &value, &length, valueKey, 0, kLockWait, files);
         st == 0; st = GetRecord(rm::kGetNext, kTargetValueSlot, &value, &length, valueKey, 0, kLockWait, files)) {
      if (!SameId(value.entry.IDentification, targetId) || value.entry.Contact_Number != item.targetNumber) break;
      length = kFieldValueRecordSize;
      // The lock row lives among the field values and belongs to the lock taken above. It is left
      // for ReleaseEntryKeyLock to deal with.
      if (value.fieldNumber == kEntryLockFieldNumber) continue;
      if (DeleteRecord(kTargetValueSlot, &value, &length, valueKey, 0, files) == 0) {
        ++s.values.deleted;
        // The line is built from the value just deleted, whose content is still in the buffer.
        if (s.recordChangesInNotes) note += FieldValueNoteLine(value, kRemovedText);
      } else {
        // One value that couldn't be deleted is enough to keep the contact record, so that no
        // value remains without its contact.
        valuesGone = false;
      }
      length = kFieldValueRecordSize;
    }
    UnlockAllRecords(kTargetValueSlot, files);
    auto record = std::make_unique<EntryRecord>();
    std::memcpy(record.get(), &item.position, sizeof item.position);
    char entryKey[256] = {};
    length = kEntryRecordSize;
    if (valuesGone &&
        GetRecordDirect(kTargetEntrySlot, record.get(), &length, entryKey, 0, kLockWait, files) == 0) {
      length = kEntryRecordSize;
      if (DeleteRecord(kTargetEntrySlot, record.get(), &length, entryKey, 0, files) == 0) {
        const char kind[2] = {item.kind, 0};
        // Deleted contacts are counted under result 7.
        CountTransferResult(kind, 7, nullptr);
        // The contact no longer exists, so the note is filed under contact number 0, the entry
        // itself.
        if (s.recordChangesInNotes) WriteHistoryNote(kTargetNoteSlot, targetId, 0, note, -1);
      }
    }
    ReleaseEntryKeyLock(kTargetValueSlot, &key, files);
  }
}

// Places a contact or address of a merged entry: 2 an equal one is there, 4 one of
// the same name differs (the target record is in *target), 3 inserted, 9 or 11
// the owner is refused.
int PlaceContactInTarget(const EntryRecord& source, const char* targetId, const FieldMaskPair& masks, int action,
                         const char* targetUser, TargetContactItems& items, const EntryRecord& targetEntry,
                         EntryRecord* target, size_t* matched) {
  const std::string name = DisplayName(source);
  const uint16_t crc = RecordCrc(source);
  // Index 0 stands for the entry, so the search begins at 1. An index of 0 in *matched can
  // therefore mean that no item was found.
  for (size_t i = 1; i < items.size(); ++i) {
    TargetContactItem& item = items[i];
    // An item matched before no longer has the state it needs here. Two source contacts of the
    // same name are thus paired with two different target contacts, or the second one is inserted
    // as new.
    if (item.state != kOnlyInTarget || item.kind != source.RecType[0] ||
        CollateCompare(item.name.c_str(), name.c_str()) != 0)
      continue;
    *matched = i;
    int answer = kActionSkip;
    // Different checksums matter only when the masks name changed fields. A replacing merge goes
    // on to the update even when the checksums agree.
    if ((masks.changed != 0 && crc != item.crc) || action == kActionReplace) {
      answer = kActionUpdate;
      std::memcpy(target, &item.position, sizeof item.position);
      char key[256] = {};
      uint32_t length = kEntryRecordSize;
      if (GetRecordDirect(kTargetEntrySlot, target, &length, key, 0, kNoLock, Main()) != 0) return kNotWritten;
      EntryRecord probe = source;
      // The owner is tried out on a copy before anything is decided, and the item keeps its state
      // if it is refused.
      if (!ResolveTransferOwner(probe, targetId, targetUser, true)) return kEqualOwnerRefused;
    }
    item.state = answer;
    item.sourceNumber = source.key.Contact_Number;
    return answer;
  }
  EntryRecord record = source;
  const uint16_t sourceNumber = source.key.Contact_Number;
  if (!ResolveTransferOwner(record, targetId, targetUser, true)) return kOwnerRefused;
  // The number is looked for in the target file, starting from the marks of the entry as it was
  // before the merge. Numbers given out since then are found taken and passed over.
  const int number = MakeNewContactNumber(targetId, sourceNumber, source.RecType[0], targetEntry);
  if (number < 0) return kNotWritten;
  record.key.Contact_Number = static_cast<uint16_t>(number);
  const int status = InsertTargetEntry(record);
  // Nothing was inserted and no item was added, so *matched stays 0, which MergeEntryContacts
  // tests for.
  if (status == rm::kStatusDuplicateKey) return kActionSkip;
  if (status != 0) return kNotWritten;
  TargetContactItem item;
  item.state = kNewInTarget;
  item.sourceNumber = sourceNumber;
  item.targetNumber = record.key.Contact_Number;
  item.kind = record.RecType[0];
  item.name = name;
  // Adding to the vector may move its elements. That is why the caller receives an index and
  // fetches the item afterwards instead of holding a reference across this call.
  items.push_back(item);
  *matched = items.size() - 1;
  *target = record;
  return kNewInTarget;
}

void MergeEntryContacts(EntryRecord& image, const SourceRecords& source, const char* targetId, uint16_t from, uint32_t to,
                        int action, const FieldMaskPair& masks, const char* targetUser, TargetContactItems& items,
                        const EntryRecord& targetEntry) {
  const TransferState& s = State();
  source(from, to, [&](const EntryRecord& found) {
    if (!VisibleToRunningUser(found)) return true;
    EntryRecord record = found;
    const char kind[2] = {record.RecType[0], 0};
    // The reference is translated before the checksum and the field comparison, so that both sides
    // speak of target numbers.
    if (record.RecType[0] == '3' && record.listRowWord) {
      const int mapped = MapContactNumber(items, record.listRowWord);
      if (mapped >= 0) record.listRowWord = static_cast<int16_t>(mapped);
    }
    auto target = std::make_unique<EntryRecord>();
    size_t matched = 0;
    const int answer =
        PlaceContactInTarget(record, targetId, masks, action, targetUser, items, targetEntry, target.get(), &matched);
    const Stamp x = ChangeStampOf(record), y = TransferStampOf(record);
    switch (answer) {
      case kActionSkip: {
        CountTransferResult(kind, kActionSkip, nullptr);
        // An index of 0 says the insert met a duplicate key and there is no item to update.
        // Otherwise only the state of the item is set again; no record is written in this branch.
        if (matched) {
          TargetContactItem& item = items[matched];
          item.state = DecideDuplicateAction(x, y, item.change, item.transfer, action, s.replaceDuplicates,
                                             s.synchroniseByStamps);
        }
        break;
      }
      case kActionUpdate: {
        TargetContactItem& item = items[matched];
        // The stamps of the target come from the record just read, not from the list, because that
        // is the record about to be changed.
        const int decided = DecideDuplicateAction(x, y, ChangeStampOf(*target), TransferStampOf(*target), action,
                                                  s.replaceDuplicates, s.synchroniseByStamps);
        item.state = decided;
        if (decided == kActionSkip) {
          CountTransferResult(kind, kActionSkip, nullptr);
        } else {
          // The earlier check worked on a copy. This call changes the record for real, so that
          // UpdateTargetEntry takes over the resolved owner.
          ResolveTransferOwner(record, targetId, targetUser, true);
          // The contact may have another number in the target, and the record written has to keep
          // it.
          record.key.Contact_Number = target->key.Contact_Number;
          UpdateTargetEntry(record, *target, masks, item, items, decided);
        }
        break;
      }
      case kNewInTarget: {
        const uint16_t number = target->key.Contact_Number;
        // The marks are raised in the image of the entry, not in the file. They are stored when
        // MergeEntry writes the entry as its last step.
        if (record.RecType[0] == '3') image.highestContact = std::max(image.highestContact, number);
        else image.contactMark = std::max<uint16_t>(image.contactMark, std::min(number + 1, 0xFFFF));
        EntryBuffer = *target;
        CountTransferResult(kind, kNewInTarget, targetUser);
        break;
      }
      // Refused owners and failed writes end up here: the contact counts as skipped and the walk
      // goes on.
      default: CountTransferResult(kind, kActionSkip, nullptr); break;
    }
    return true;
  });
}

int MergeEntry(EntryRecord& image, const SourceRecords& source, const char* targetId, int action,
               const FieldMaskPair& masks, const char* targetUser, TargetContactItems& items) {
  const std::string sourceId = IdText(image.key.IDentification);
  auto target = std::make_unique<EntryRecord>();
  int32_t position = -1;
  if (ReadEntryRecord(kTargetEntrySlot, targetId, 0, target.get(), &position) != 0) return kNotWritten;
  TargetContactItem self;
  self.state = action;
  self.change = ChangeStampOf(*target);
  self.transfer = TransferStampOf(*target);
  self.kind = target->RecType[0];
  self.position = position;
  self.name = DisplayName(*target);
  // The entry must be the first item. The contact search begins behind it, and CompareEntryFields
  // reads the action of the merge from the front of the list.
  items.push_back(self);
  // The numbering belongs to the target. The source's marks are dropped so that they can't lower
  // those of an entry that already has more contacts.
  image.highestContact = target->highestContact;
  image.contactMark = target->contactMark;
  LoadTargetContacts(targetId, targetUser, &items);
  // The addresses with the high numbers go before the contacts. A contact may refer to such an
  // address, and the reference can only be translated once the address is in the list.
  MergeEntryContacts(image, source, targetId, kFirstAlternateNumber, 0xFFFF, action, masks, targetUser, items,
                     *target);
  MergeEntryContacts(image, source, targetId, 1, kLastContactNumber, action, masks, targetUser, items, *target);
  // Comes after both passes, when the items still marked as only in the target really have no
  // counterpart in the source.
  if (action == kActionReplace) DeleteReplacedContacts(targetId, items);
  // The contacts were worked on in the same file in the meantime. Reading again gives the final
  // write the present content and position of the entry.
  if (ReadEntryRecord(kTargetEntrySlot, targetId, 0, target.get(), &position) != 0) return kNotWritten;
  items.front().position = position;
  if (image.listRowWord) {
    const int mapped = MapContactNumber(items, image.listRowWord);
    if (mapped >= 0) image.listRowWord = static_cast<int16_t>(mapped);
  }
  // The entry found under another id keeps the link to the source's.
  if (!SameId(targetId, sourceId.c_str()))
    CopyTextField(target->reservedText, sizeof target->reservedText, sourceId.c_str());
  // The answer isn't needed, as PlaceEntryInTarget has already turned away entries whose owner is
  // refused. The call is made for the owner, id and stamps it puts into the image.
  ResolveTransferOwner(image, targetId, targetUser, true);
  UpdateTargetEntry(image, *target, masks, items.front(), items, action);
  return action;
}

// Contacts of an entry whose duplicate is skipped: matched by name and kind, so
// that their notes still find them.
void MatchTargetContacts(const SourceRecords& source, const char* targetId, const char* targetUser,
                         TargetContactItems& items) {
  // A placeholder for the entry, so that the contacts start at index 1 as in a merge.
  TargetContactItem self;
  self.state = kActionSkip;
  items.push_back(self);
  LoadTargetContacts(targetId, targetUser, &items);
  source(1, 0xFFFF, [&](const EntryRecord& record) {
    const std::string name = DisplayName(record);
    for (size_t i = 1; i < items.size(); ++i)
      if (items[i].state == kOnlyInTarget && items[i].kind == record.RecType[0] &&
          CollateCompare(items[i].name.c_str(), name.c_str()) == 0) {
        // Marking the item takes it out of the search for the next source contact and lets
        // MapContactNumber use it, since that function ignores items found only in the target.
        items[i].state = kActionSkip;
        items[i].sourceNumber = record.key.Contact_Number;
        break;
      }
    return true;
  });
}

// ---- Related records -------------------------------------------------------------------

bool EntryExisted(int state) { return state == kActionSkip || state == kActionUpdate || state == kActionReplace; }

// Reads the records of an entry from a related table by a key that begins with the
// entry id; visit gets each record, its position and answers false to stop.
template <typename Visit>
int ForEachRelated(DataFileNumber file, int keyNumber, size_t idOffset, const char* id, std::vector<uint8_t>& record,
                   Visit visit) {
  // The buffer belongs to the caller and each record is placed in it before visit is called.
  // Callers keep typed pointers into it, so its storage must not move during the walk.
  FileTable& files = Main();
  char key[256] = {};
  std::strncpy(key, id, 23);
  uint32_t length = static_cast<uint32_t>(record.size());
  if (file == kDocumentFile || file == kTargetDocumentSlot) {
    // Documents are read whole first and visited afterwards: a read back by
    // position takes a document longer than one read for a damaged record.
    std::vector<std::pair<std::vector<uint8_t>, int32_t>> found;
    int s = GetVariableRecord(rm::kGetGreaterOrEqual, file, record.data(), &length, key, keyNumber, kNoLock, files);
    // A buffer that is too short is no error for documents: the head has arrived, and the contents
    // are fetched piece by piece elsewhere.
    for (; s == 0 || s == rm::kStatusDataBufferTooShort;
         s = GetVariableRecord(rm::kGetNext, file, record.data(), &length, key, keyNumber, kNoLock, files)) {
      length = static_cast<uint32_t>(record.size());
      if (!SameId(reinterpret_cast<const char*>(record.data()) + idOffset, id)) {
        // Leaving the entry's records is turned into the end of file status, so both ways of
        // finishing return 0 below.
        s = rm::kStatusEndOfFile;
        break;
      }
      int32_t position = -1;
      uint32_t four = 4;
      GetRecordPosition(file, &position, &four, key, keyNumber, files);
      found.emplace_back(record, position);
    }
    for (auto& [bytes, position] : found) {
      // The copies have the same size as the buffer they came from, so this fills the buffer in
      // place and the caller's pointers into it still hold.
      record = bytes;
      if (!visit(position)) return 0;
    }
    return s == rm::kStatusEndOfFile ? 0 : s;
  }
  auto get = GetRecord;
  int s = get(rm::kGetGreaterOrEqual, file, record.data(), &length, key, keyNumber, kNoLock, files);
  for (; s == 0 || s == rm::kStatusDataBufferTooShort;
       s = get(rm::kGetNext, file, record.data(), &length, key, keyNumber, kNoLock, files)) {
    length = static_cast<uint32_t>(record.size());
    if (!SameId(reinterpret_cast<const char*>(record.data()) + idOffset, id)) return 0;
    int32_t position = -1;
    uint32_t four = 4;
    GetRecordPosition(file, &position, &four, key, keyNumber, files);
    if (!visit(position)) return 0;
    // The visit may have moved the file elsewhere: back to where the walk stood.
    std::memcpy(record.data(), &position, sizeof position);
    length = static_cast<uint32_t>(record.size());
    // Reads the visited record again by its position so that the next step continues behind it.
    // The position was planted in the first bytes of the buffer just before.
    int back = GetRecordDirect(file, record.data(), &length, key, keyNumber, kNoLock, files);
    // Without the way back the walk can't go on properly, so the status is returned instead of
    // reading from an unknown place.
    if (back != 0 && back != rm::kStatusDataBufferTooShort) return back;
    length = static_cast<uint32_t>(record.size());
  }
  return s == rm::kStatusEndOfFile ? 0 : s;
}

// The contact number follows the 24 bytes of the entry id in each of the related tables.
uint16_t ContactAt(const std::vector<uint8_t>& record, size_t idOffset) {
  uint16_t contact;
  std::memcpy(&contact, record.data() + idOffset + 24, sizeof contact);
  return contact;
}

// The target number of a related record's contact; false when its contact was
// not transferred.
bool MapRelatedContact(std::vector<uint8_t>& record, size_t idOffset, const TargetContactItems& items) {
  const uint16_t contact = ContactAt(record, idOffset);
  // Without a list there is nothing to translate, so the record goes with the number it has.
  if (items.empty()) return true;
  const int mapped = MapContactNumber(items, contact);
  // The contact was left out, refused or not inserted. Its record is dropped, since it would refer
  // to a contact that the target doesn't have.
  if (mapped < 0) return false;
  const uint16_t number = static_cast<uint16_t>(mapped);
  // Changes the caller's buffer, so a copy of the record should be passed. A note of contact 5
  // that became contact 9 leaves here with 9.
  std::memcpy(record.data() + idOffset + 24, &number, sizeof number);
  return true;
}

// Clears the 24 bytes first so that nothing of a longer id remains behind a shorter one. The
// contact number behind them is not touched.
void SetEntryId(std::vector<uint8_t>& record, size_t idOffset, const char* id) {
  std::memset(record.data() + idOffset, 0, 24);
  std::strncpy(reinterpret_cast<char*>(record.data()) + idOffset, id, 23);
}

// The owner rule of owned related records; false: refused.
bool ResolveRelatedOwner(int16_t* privateFlag, char* owner, const char* targetUser) {
  char text[kOwnerFieldSize + 1] = {};
  std::memcpy(text, owner, kOwnerFieldSize);
  int flag = *privateFlag;
  char resolved[kOwnerFieldSize + 1] = {};
  // Flag and owner are written back only when the owner is accepted, so both stay as they were
  // after a refusal.
  if (ResolveRecordOwner(*privateFlag, text, targetUser, &flag, resolved, kTargetUsersSlot) < 0) return false;
  std::memcpy(owner, resolved, kOwnerFieldSize);
  *privateFlag = static_cast<int16_t>(flag);
  return true;
}

// Tasks and appointments belong to a user's lists: with another user logged in
// to the target only the running user's go (and become the target user's), and
// never those of a user whose calendar the running user may not see.
bool TakeUserRecord(char* owner, const char* targetUser) {
  const std::string user = FieldText(owner, kOwnerFieldSize);
  const bool own = CollateCompare(user.c_str(), CurrentUserId) == 0;
  // Another user is logged in to the target. Records of other owners are dropped without being
  // counted as refused, and the running user's own are rewritten to the target user in the
  // caller's buffer.
  if (CollateCompare(targetUser, CurrentUserId) != 0) {
    if (!own) return false;
    CopyTextField(owner, kOwnerFieldSize, targetUser);
    return true;
  }
  if (own || MayWorkOnCalendarOf(user.c_str())) return true;
  // Only a calendar the running user may not see counts as refused access.
  ++State().accessRefused;
  return false;
}

// Relies on the record id being the first field of the record, which is where the position for
// direct reads is planted as well.
void ClearRecordId(std::vector<uint8_t>& record) { std::memset(record.data(), 0, sizeof(RecordId)); }

// The length is passed on its own because the buffers carry 16 spare bytes that must not be
// stored.
int InsertRelated(DataFileNumber slot, std::vector<uint8_t>& record, uint32_t length) {
  char key[256] = {};
  return InsertRecord(slot, record.data(), &length, key, 0, Main());
}

// Deletes the listed target records at their positions.
void DeleteListed(DataFileNumber slot, const std::vector<int32_t>& positions, int32_t* deleted) {
  FileTable& files = Main();
  std::vector<uint8_t> record(files[slot].recordLength + 16);
  for (int32_t position : positions) {
    std::memcpy(record.data(), &position, sizeof position);
    char key[256] = {};
    uint32_t length = static_cast<uint32_t>(record.size());
    int s = GetRecordDirect(slot, record.data(), &length, key, 0, kLockWait, files);
    // The record at this position is already gone, which is what the deletion wanted, so the next
    // one follows. Other failures end the run, except a short buffer, which a long document
    // causes.
    if (s == rm::kStatusInvalidRecordAddress) continue;
    if (s != 0 && s != rm::kStatusDataBufferTooShort) break;
    length = static_cast<uint32_t>(record.size());
    if (DeleteRecord(slot, record.data(), &length, key, 0, files) == 0) ++*deleted;
  }
  UnlockAllRecords(slot, files);
}

// Compares target numbers. With the last argument set, only contacts without a counterpart in the
// source count. Contacts that never came into the list, such as those with a refused owner, give
// false, and this protects their records from deletion.
bool ContactHasItem(const TargetContactItems& items, uint16_t contact, bool onlyTargetOnly) {
  for (const TargetContactItem& item : items)
    if (item.targetNumber == contact && (!onlyTargetOnly || item.state == kOnlyInTarget)) return true;
  return false;
}

}  // namespace

// ---- Stamps and decisions --------------------------------------------------------------

int CompareStamps(const Stamp& a, const Stamp& b) {
  // The fields are compared from the year down to the second and the first difference decides.
  // With the same day, 14:05:09 against 14:04:59 gives 1 at the minutes, and the seconds are no
  // longer looked at.
  const int32_t left[] = {a.date.year, a.date.month, a.date.day, a.time.hour, a.time.minute, a.time.second};
  const int32_t right[] = {b.date.year, b.date.month, b.date.day, b.time.hour, b.time.minute, b.time.second};
  for (int i = 0; i < 6; ++i)
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  return 0;
}

// The first stamp says when the record was last changed, the second when it was last transferred.
// The decision about duplicates rests on comparing these two on both sides.
Stamp ChangeStampOf(const EntryRecord& record) { return {record.changeDateValue, record.changeTimeValue}; }
Stamp TransferStampOf(const EntryRecord& record) { return {record.secondDateValue, record.secondTimeValue}; }

int DecideDuplicateAction(const Stamp& x, const Stamp& y, const Stamp& t1, const Stamp& t2, int state, bool replace,
                          bool sync) {
  // x and y are the source's change and transfer stamps, t1 and t2 the target's. Replacing without
  // synchronising needs no comparison. If both options are set, the stamps decide, unless the
  // entry around the contact is being replaced already.
  if (replace && (!sync || state == kActionReplace)) return kActionReplace;
  int e = replace ? 1 : 0;
  int s = 0;
  // The source hasn't changed since its own last transfer, so a synchronising run has nothing to
  // bring.
  if (sync && CompareStamps(x, y) == 0) return kActionSkip;
  // The target already holds this very version of the source.
  if (CompareStamps(x, t1) == 0) {
    if (sync) return kActionSkip;
    s = 1;
  }
  // The target still has the state the source had at its last transfer, so it hasn't been changed
  // since and can be replaced.
  if (CompareStamps(y, t1) == 0) {
    if (sync) return kActionReplace;
    ++e;
  }
  // The target received this version before and may have been changed afterwards, so the source
  // brings nothing new.
  if (CompareStamps(x, t2) == 0) {
    if (sync) return kActionSkip;
    ++s;
  }
  if (sync) return replace ? kActionReplace : kActionUpdate;
  // Without synchronising, s counts the signs that the source is known to the target and e those
  // that the target is unchanged. Only y equal to t1 gives 0 < 1 and replaces; no match at all
  // updates; x equal to t1 gives s = 1 and skips, even if y equals t1 too.
  if (s < e) return kActionReplace;
  if (s == 0) return kActionUpdate;
  return kActionSkip;
}

int MapContactNumber(const TargetContactItems& items, uint16_t sourceNumber) {
  int mapped = -1;
  // Items only in the target are left out, because their source number is just their own target
  // number and says nothing about a source contact. If several items fit, the last one counts; -1
  // means the contact was not transferred.
  for (const TargetContactItem& item : items)
    if (item.state != kOnlyInTarget && item.sourceNumber == sourceNumber) mapped = item.targetNumber;
  return mapped;
}

std::string MakeNewEntryId() {
  FileTable& files = Main();
  auto system = std::make_unique<UserFileRecord>();
  // The counter for new ids is in the system record of the target. It is read with a lock, so that
  // two stations don't draw the same number, and an empty id is returned when it can't be read.
  if (GetUserFileRecord(kTargetUsersSlot, GetText(73), kSystemRecordKind, kLockWait, system.get()) != 0) return {};
  const CalendarDate today = GetTodayDate();
  const unsigned long database = static_cast<uint32_t>(GetDatabaseNumber(kTargetEntrySlot));
  std::string id;
  do {
    // Counted as an unsigned 16 bit number, so it passes from 65535 to 0 without a signed
    // overflow. The format leaves five digits for it.
    system->system.folderWord52 = static_cast<int16_t>(static_cast<uint16_t>(system->system.folderWord52) + 1);
    // Six digits of the date, five of the counter, ten of the database number and the C make 22
    // characters, which fits the 23 that an id may have. Counter 42 and database 7 end the id in
    // 00042, 0000000007 and C.
    id = FormatText("%2.2d%2.2d%2.2d%5.5u%10.10luC", today.year % 100, today.month, today.day,
                    static_cast<unsigned>(static_cast<uint16_t>(system->system.folderWord52)), database);
  } while (TargetHasRecord(id.c_str(), 0));
  char key[256] = {};
  uint32_t length = kUserFileRecordSize;
  // The counter is saved once, after the loop has found a free id, so the numbers passed over
  // aren't tried again by the next call.
  UpdateRecord(kTargetUsersSlot, system.get(), &length, key, 0, files);
  UnlockAllRecords(kTargetUsersSlot, files);
  return id;
}

int MakeNewContactNumber(const char* targetId, uint16_t sourceNumber, char kind, const EntryRecord& targetEntry) {
  // A contact keeps its number if the target has it free, so most references need no change.
  if (!TargetHasRecord(targetId, sourceNumber)) return sourceNumber;
  uint32_t number;
  uint32_t last;
  if (kind == '3') {
    // Contacts go on behind the highest number in use: with 3 taken and the highest at 7, the
    // search tries 8 first. Other kinds start at their mark, but not below the first number
    // reserved for them.
    number = static_cast<uint32_t>(targetEntry.highestContact) + 1;
    last = kLastContactNumber;
  } else {
    number = std::max<uint32_t>(kFirstAlternateNumber, targetEntry.contactMark);
    last = 0xFFFE;
  }
  // The counter has 32 bits, so it can pass the last number and end the loop instead of wrapping
  // to 0. Without a free number the answer is -1.
  for (; number <= last; ++number)
    if (!TargetHasRecord(targetId, static_cast<uint16_t>(number))) return static_cast<int>(number);
  return -1;
}

int CopyEntry(const EntryKey& sourceKey, EntryKey* target, const char* targetUser, FieldMaskPair* masks,
              TargetContactItems* items) {
  TransferState& s = State();
  // The id is copied before anything else, because the caller may pass the same key object as
  // source and as target.
  const std::string sourceId = IdText(sourceKey.IDentification);
  auto source = std::make_unique<EntryRecord>();
  if (ReadEntryRecord(kEntryFile, sourceId.c_str(), 0, source.get(), nullptr) != 0) {
    ++s.entries.skipped;
    return kNotWritten;
  }
  if (!VisibleToRunningUser(*source)) {
    ++s.entries.skipped;
    return kNotWritten;
  }
  *masks = GetEntryMasks(*source);
  // The stamps have to be taken before the entry is placed, since the stamp option overwrites the
  // transfer stamp in the record.
  const Stamp x = ChangeStampOf(*source), y = TransferStampOf(*source);
  auto found = std::make_unique<EntryRecord>();
  int32_t position = -1;
  const EntryRecord original = *source;
  const int state = PlaceEntryInTarget(*source, target, targetUser, found.get(), &position);
  const char kind[2] = {source->RecType[0], 0};
  switch (state) {
    case kAddedUnderNewId:
    case kAddedUnderOwnId: {
      // The record is in the form it was written in, with the resolved owner and possibly a new
      // id.
      EntryBuffer = *source;
      CountTransferResult(kind, state, targetUser);
      // The first item stands for the entry itself, also for a new one, so that the contacts begin
      // at index 1.
      TargetContactItem self;
      self.state = kNewInTarget;
      self.kind = source->RecType[0];
      items->push_back(self);
      CopyEntryContacts(FileSource(sourceId), IdText(target->IDentification).c_str(), targetUser, items);
      return state;
    }
    case kEqualInTarget: {
      const int action = DecideDuplicateAction(x, y, ChangeStampOf(*found), TransferStampOf(*found), state,
                                               s.replaceDuplicates, s.synchroniseByStamps);
      const std::string targetId = IdText(target->IDentification);
      if (action == kActionSkip) {
        ++s.entries.skipped;
        // Notes are carried over even if the entry is skipped. The contacts are only matched by
        // name for this, without changing them, so that each note finds its contact number in the
        // target.
        if (s.tablesMask & kTransferNotes) {
          MatchTargetContacts(FileSource(sourceId), targetId.c_str(), targetUser, *items);
          CopyEntryNotes(sourceId.c_str(), targetId.c_str(), kActionSkip, !SameId(targetId.c_str(), sourceId.c_str()),
                         targetUser, *items);
        }
        return kActionSkip;
      }
      // The merge starts from the source as it was read, not from the record that placing it may
      // have changed.
      EntryRecord image = original;
      return MergeEntry(image, FileSource(sourceId), targetId.c_str(), action, *masks, targetUser, *items);
    }
    case kOwnerRefused:
    case kOwnerRefusedNewId:
    case kEqualOwnerRefused:
      // Neither the entry nor its contacts are written.
      ++s.ownerRefused;
      ++s.entries.skipped;
      return kNotWritten;
    default:
      ++s.entries.skipped;
      return kNotWritten;
  }
}

int ImportEntry(const std::vector<EntryRecord>& images, EntryKey* target, const char* targetUser,
                TargetContactItems* items) {
  TransferState& s = State();
  if (images.empty()) return kNotWritten;
  // A copy, because placing the entry changes the record while the images must stay as they were
  // imported.
  EntryRecord source = images.front();
  *target = MakeEntryKey(IdText(source.key.IDentification).c_str(), 0);
  const FieldMaskPair masks = GetEntryMasks(source);
  auto found = std::make_unique<EntryRecord>();
  int32_t position = -1;
  // Decides by the same rules as CopyEntry. The target key was set to the entry's own id above,
  // which is the value that stands if it is added under that id.
  const int state = PlaceEntryInTarget(source, target, targetUser, found.get(), &position);
  const char kind[2] = {source.RecType[0], 0};
  switch (state) {
    case kAddedUnderNewId:
    case kAddedUnderOwnId: {
      EntryBuffer = source;
      CountTransferResult(kind, state, targetUser);
      TargetContactItem self;
      self.state = kNewInTarget;
      self.kind = source.RecType[0];
      items->push_back(self);
      CopyEntryContacts(ImageSource(images), IdText(target->IDentification).c_str(), targetUser, items);
      return state;
    }
    case kEqualInTarget: {
      // An import updates what is there, or replaces it when the option says so.
      const int action = s.replaceDuplicates ? kActionReplace : kActionUpdate;
      // Taken from the images again, as the copy used for placing may carry another owner, id and
      // stamps.
      EntryRecord image = images.front();
      return MergeEntry(image, ImageSource(images), IdText(target->IDentification).c_str(), action, masks, targetUser,
                        *items);
    }
    case kOwnerRefused:
    case kOwnerRefusedNewId:
    case kEqualOwnerRefused:
      ++s.ownerRefused;
      ++s.entries.skipped;
      return kNotWritten;
    default:
      ++s.entries.skipped;
      return kNotWritten;
  }
}

int TransferEntriesDirect(HWND owner, const char* noteText, const std::vector<EntryKey>& marked,
                          const char* targetUser) {
  TransferState& s = State();
  s.startTime = GetCurrentClockTime();
  const int stampsBefore = EntryChangeStampEnabled;
  // Switched off for the whole run and put back at the end, together with the shared entry buffer.
  // A new way out of this function has to pass both places; the loop leaves only by break for this
  // reason.
  EntryChangeStampEnabled = 0;
  // The shared entry buffer carries each written record to the defaults of new
  // entries; the window's entry in it comes back afterwards.
  const auto savedEntry = std::make_unique<EntryRecord>(EntryBuffer);
  if (owner) BeginProgress(owner, true, static_cast<uint32_t>(marked.size()));
  std::set<std::string> handled;
  uint32_t step = 0;
  for (const EntryKey& key : marked) {
    // A cancel takes effect between two entries, so an entry that was begun is finished with its
    // related records.
    if (owner && StepProgress(++step)) break;
    std::string upper = IdText(key.IDentification);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // An entry may be marked several times, for instance through several of its contacts. The id
    // in capitals serves as its name, so the entry is handled once.
    if (!handled.insert(upper).second) continue;
    // Contact number 0 means the whole entry. The own id is the default that remains if the entry
    // is added without a new one.
    EntryKey target = MakeEntryKey(IdText(key.IDentification).c_str(), 0);
    FieldMaskPair masks;
    TargetContactItems items;
    // The same object is source key and result here. That works because CopyEntry copies the id
    // out before it sets the target.
    const int result = CopyEntry(target, &target, targetUser, &masks, &items);
    // After a skip the notes have already been dealt with inside CopyEntry. The other tables are
    // not copied for a skipped entry.
    if (result == kNotWritten || result == kActionSkip) continue;
    const std::string sourceId = IdText(key.IDentification);
    const std::string targetId = IdText(target.IDentification);
    const bool idChanged = !SameId(sourceId.c_str(), targetId.c_str());
    const bool isNew = result == kAddedUnderNewId || result == kAddedUnderOwnId;
    // A new entry takes its related records along in any case. For a merged one, the flags of the
    // source must show a change in the group of bits for that table.
    auto changed = [&](uint32_t bits) { return isNew || (masks.flags & bits) != 0; };
    if ((s.tablesMask & kTransferFieldValues) && changed(0x1C0u))
      CopyEntryFieldValues(sourceId.c_str(), targetId.c_str(), result, idChanged, targetUser, items);
    // Notes don't depend on the flags; CopyEntryNotes finds out by comparison which ones are
    // missing.
    if (s.tablesMask & kTransferNotes)
      CopyEntryNotes(sourceId.c_str(), targetId.c_str(), result, idChanged, targetUser, items);
    if ((s.tablesMask & kTransferAppointments) && changed(0x1C0000u))
      CopyEntryAppointments(sourceId.c_str(), targetId.c_str(), result, idChanged, targetUser, items);
    if ((s.tablesMask & kTransferTasks) && changed(0x38000u))
      CopyEntryTasks(sourceId.c_str(), targetId.c_str(), result, idChanged, targetUser, items);
    if ((s.tablesMask & kTransferDocuments) && changed(0xE00u))
      CopyEntryDocuments(sourceId.c_str(), targetId.c_str(), result, idChanged, targetUser, items);
    // The text of the run is noted under the id of the source entry, and only for entries that
    // were actually written.
    if (s.noteTextSet && noteText && noteText[0]) AddTransferNote(sourceId.c_str(), noteText);
  }
  EntryChangeStampEnabled = stampsBefore;
  EntryBuffer = *savedEntry;
  s.endTime = GetCurrentClockTime();
  if (owner) EndProgress(owner, true);
  return 0;
}

// ---- Notes -------------------------------------------------------------------------

namespace {

// What is needed to recognise a note without keeping its text, and the position for deleting it
// later.
struct ListedNote {
  uint16_t crc, contact, type;
  uint32_t length;
  StoredDate date;
  StoredTime time;
  int32_t position;
};

ListedNote DescribeNote(const NoteRecord& note, int32_t position) {
  // The checksum covers the text up to its end, so leftovers behind it in the field don't make
  // equal notes differ.
  const size_t length = FieldTextLength(note.text, sizeof note.text);
  return {ComputeCrc16(length, note.text), note.entry.Contact_Number, note.noteType, static_cast<uint32_t>(length),
          PackStoredDate(note.noteDateValue), PackStoredTime(note.noteTimeValue, {}), position};
}

bool SameNote(const ListedNote& a, const ListedNote& b) {
  // The time is compared by hour, minute and second; anything else the stored time holds doesn't
  // matter.
  return a.crc == b.crc && a.length == b.length && a.contact == b.contact && a.type == b.type &&
         std::memcmp(&a.date, &b.date, sizeof a.date) == 0 && a.time.hour == b.time.hour &&
         a.time.minute == b.time.minute && a.time.second == b.time.second;
}

}  // namespace

int CopyEntryNotes(const char* sourceId, const char* targetId, int state, bool idChanged, const char* targetUser,
                   const TargetContactItems& items) {
  TransferState& s = State();
  std::vector<uint8_t> record(kNoteRecordSize + 16);
  auto* note = reinterpret_cast<NoteRecord*>(record.data());
  const size_t idOffset = offsetof(NoteRecord, entry);
  std::vector<ListedNote> listed;
  // The target's notes are listed first. A source note found in this list is a duplicate, and what
  // remains in the list at the end exists only in the target.
  if (EntryExisted(state))
    ForEachRelated(kTargetNoteSlot, 0, idOffset, targetId, record, [&](int32_t position) {
      listed.push_back(DescribeNote(*note, position));
      return true;
    });
  std::vector<std::vector<uint8_t>> toWrite;
  const int status = ForEachRelated(kNoteFile, 0, idOffset, sourceId, record, [&](int32_t) {
    if (!RunningUserMaySee(note->noteFlag, note->accessOwner, kOwnerFieldSize)) {
      ++s.accessRefused;
      return true;
    }
    // The walk's buffer is needed again for the next record, so the contact number is changed in a
    // copy.
    std::vector<uint8_t> copy = record;
    // Must come before the comparison, because the listed notes carry target contact numbers.
    if (!MapRelatedContact(copy, idOffset, items)) return true;
    const auto* mapped = reinterpret_cast<const NoteRecord*>(copy.data());
    const ListedNote described = DescribeNote(*mapped, -1);
    auto same = std::find_if(listed.begin(), listed.end(), [&](const ListedNote& l) { return SameNote(l, described); });
    if (same != listed.end()) {
      // A listed note answers for one source note only. If the source has the same note twice and
      // the target once, one is skipped and the other added.
      listed.erase(same);
      ++s.notes.skipped;
      return true;
    }
    // The notes are collected first and written when the walk through the source is finished.
    toWrite.push_back(std::move(copy));
    return true;
  });
  for (std::vector<uint8_t>& copy : toWrite) {
    auto* n = reinterpret_cast<NoteRecord*>(copy.data());
    if (idChanged) SetEntryId(copy, idOffset, targetId);
    // The flag is unsigned in the note and signed in the owner rule, so it goes through a local
    // variable and back.
    int16_t flag = static_cast<int16_t>(n->noteFlag);
    if (!ResolveRelatedOwner(&flag, n->accessOwner, targetUser)) continue;
    n->noteFlag = static_cast<uint16_t>(flag);
    ClearRecordId(copy);
    if (InsertRelated(kTargetNoteSlot, copy, kNoteRecordSize) == 0) ++s.notes.added;
  }
  if (state == kActionReplace) {
    std::vector<int32_t> positions;
    // Only notes of contacts that have no counterpart in the source are deleted. Other notes that
    // just the target has stay, even in a replacing merge.
    for (const ListedNote& l : listed)
      if (ContactHasItem(items, l.contact, true)) positions.push_back(l.position);
    DeleteListed(kTargetNoteSlot, positions, &s.notes.deleted);
  }
  // Reports how the reading of the source ended. Notes refused or not inserted show only in the
  // counters.
  return status;
}

// ---- Documents ---------------------------------------------------------------------

namespace {

// Describes a document of the target for comparison. The checksum is filled in after the list is
// complete.
struct ListedDocument {
  uint16_t contact;
  std::string title;
  int32_t length;
  uint16_t crc;
  int32_t position;
};

uint16_t DocumentCrc(DataFileNumber file, int32_t position, int32_t contentsLength) {
  std::vector<uint8_t> chunk(kDocumentChunk);
  uint32_t crc = 0;
  // A negative length is treated as 0 and gives checksum 0. A failed or empty read ends the loop,
  // which also keeps it from running forever, and the checksum then covers the part read so far.
  for (uint32_t offset = 0; offset < static_cast<uint32_t>(std::max(contentsLength, 0));) {
    uint32_t length = kDocumentChunk;
    if (ReadRecordChunkAt(file, chunk.data(), &length, static_cast<uint32_t>(position), kDocumentHeadSize + offset,
                          Main()) != 0 ||
        length == 0)
      break;
    // Each piece continues the checksum of the one before, so the result doesn't depend on how the
    // contents were divided.
    crc = ContinueCrc16(crc, nullptr, chunk.data(), length);
    offset += length;
  }
  return static_cast<uint16_t>(crc);
}

}  // namespace

int CopyEntryDocuments(const char* sourceId, const char* targetId, int state, bool idChanged,
                       const char* targetUser, const TargetContactItems& items) {
  TransferState& s = State();
  FileTable& files = Main();
  std::vector<uint8_t> record(kDocumentRecordSize + 16);
  auto* document = reinterpret_cast<DocumentRecord*>(record.data());
  const size_t idOffset = offsetof(DocumentRecord, entry);
  std::vector<ListedDocument> listed;
  if (EntryExisted(state)) {
    std::vector<std::pair<ListedDocument, int32_t>> heads;
    ForEachRelated(kTargetDocumentSlot, 1, idOffset, targetId, record, [&](int32_t position) {
      listed.push_back({document->entry.Contact_Number, FieldText(document->title), document->contentsLength, 0,
                        position});
      return true;
    });
    // Done after the walk, because reading the contents piece by piece moves about in the same
    // file.
    for (ListedDocument& l : listed) l.crc = DocumentCrc(kTargetDocumentSlot, l.position, l.length);
  }
  struct Source {
    std::vector<uint8_t> head;
    int32_t position;
  };
  std::vector<Source> toWrite;
  const int status = ForEachRelated(kDocumentFile, 1, idOffset, sourceId, record, [&](int32_t position) {
    if (!RunningUserMaySee(static_cast<int16_t>(document->word46), document->owner, kOwnerFieldSize)) {
      ++s.accessRefused;
      return true;
    }
    // Only the head is kept, with the position through which the contents are read later. Large
    // documents don't have to be held in memory.
    std::vector<uint8_t> head(record.begin(), record.end());
    if (!MapRelatedContact(head, idOffset, items)) return true;
    toWrite.push_back({std::move(head), position});
    return true;
  });
  for (Source& source : toWrite) {
    auto* head = reinterpret_cast<DocumentRecord*>(source.head.data());
    const uint16_t crc = DocumentCrc(kDocumentFile, source.position, head->contentsLength);
    const std::string title = FieldText(head->title);
    // Contact, title, length and checksum of the contents must all agree. Date and owner are not
    // looked at.
    auto same = std::find_if(listed.begin(), listed.end(), [&](const ListedDocument& l) {
      return l.contact == head->entry.Contact_Number && l.title == title && l.length == head->contentsLength &&
             l.crc == crc;
    });
    if (same != listed.end()) {
      listed.erase(same);
      ++s.documents.skipped;
      continue;
    }
    if (idChanged) SetEntryId(source.head, idOffset, targetId);
    int16_t flag = static_cast<int16_t>(head->word46);
    if (!ResolveRelatedOwner(&flag, head->owner, targetUser)) continue;
    head->word46 = static_cast<uint16_t>(flag);
    ClearRecordId(source.head);
    // The document number of the source is not carried over, just like the record id.
    head->documentNumber = 0;
    char key[256] = {};
    // Only the head is inserted here. The contents follow in pieces, so documents of any length
    // get by with one buffer.
    uint32_t length = kDocumentHeadSize;
    if (InsertRecord(kTargetDocumentSlot, head, &length, key, 0, files) != 0) continue;
    std::vector<uint8_t> chunk(kDocumentChunk);
    bool whole = true;
    for (uint32_t offset = 0; offset < static_cast<uint32_t>(std::max(int32_t{head->contentsLength}, 0));) {
      uint32_t read = kDocumentChunk;
      if (ReadRecordChunkAt(kDocumentFile, chunk.data(), &read, static_cast<uint32_t>(source.position),
                            kDocumentHeadSize + offset, files) != 0 ||
          read == 0) {
        whole = false;
        break;
      }
      // The append names no record; it goes to the one just inserted. Nothing else may read or
      // write in the target's document file between the insert and the last piece.
      if (AppendRecordChunk(kTargetDocumentSlot, chunk.data(), &read, key, 0, kChunkAppendMode, files) != 0) {
        whole = false;
        break;
      }
      // Moves on by what was actually read, which may be less than a full piece at the end.
      offset += read;
    }
    // A document counts as added only if the last piece was written too.
    if (whole) ++s.documents.added;
  }
  if (state == kActionReplace) {
    std::vector<int32_t> positions;
    // Unlike with notes, it is enough that the contact is in the list. A replacing merge removes
    // each document of these contacts that the source doesn't have.
    for (const ListedDocument& l : listed)
      if (ContactHasItem(items, l.contact, false)) positions.push_back(l.position);
    DeleteListed(kTargetDocumentSlot, positions, &s.documents.deleted);
  }
  return status;
}

// ---- Tasks and appointments ----------------------------------------------------------------

namespace {

// How one of the two user tables is compared: the head span from the user field
// that must match, and where the text is.
struct UserTable {
  DataFileNumber source;
  DataFileNumber slot;
  // The number of the key that begins with the entry id; the walks through an entry's records
  // depend on that order.
  int entryKey;
  size_t idOffset;
  size_t textOffset;
  size_t textWidth;
  uint32_t recordLength;
  // A pointer to the member of the transfer state that counts for this table, so that the shared
  // code raises the right counters.
  TransferCounts TransferState::*counts;
  // The words that, with the contact and the user, say it is the same record.
  size_t headKeys[3];
  // A width of 0 marks an unused place, which SameHead passes over.
  size_t headKeyWidths[3];
};

// The values are given by position and have to follow the order of the fields above. Both tables
// keep the user field at byte 8, which the shared code takes for granted.
const UserTable kTasks{kTaskFile, kTargetTaskSlot, 3, offsetof(TaskRecord, entry), offsetof(TaskRecord, text), 120,
                       kTaskRecordSize, &TransferState::tasks,
                       {offsetof(TaskRecord, word54), offsetof(TaskRecord, taskDate), offsetof(TaskRecord, taskTime)},
                       {2, 4, 4}};
const UserTable kAppointments{kAppointmentFile, kTargetAppointmentSlot, 1, offsetof(AppointmentRecord, entry),
                              offsetof(AppointmentRecord, text), 120, kAppointmentRecordSize,
                              &TransferState::appointments,
                              {offsetof(AppointmentRecord, startDate), offsetof(AppointmentRecord, startTime), 0},
                              {4, 4, 0}};

struct ListedUserRecord {
  std::vector<uint8_t> record;
  int32_t position;
};

size_t TextLength(const UserTable& table, const std::vector<uint8_t>& record) {
  // The text is measured within its field, so the two checksums leave out whatever lies behind its
  // end.
  return FieldTextLength(reinterpret_cast<const char*>(record.data()) + table.textOffset, table.textWidth);
}

// The CRC over the head from the user field: for tasks 260 bytes, for
// appointments the head up to the text and the text.
uint16_t HeadCrc(const UserTable& table, const std::vector<uint8_t>& record) {
  // For an appointment the span grows with its text: 20 characters give 174 bytes, counted from
  // byte 8. The record id in front is left out, since it differs between the two files.
  const size_t span = table.slot == kTargetTaskSlot ? 260 : TextLength(table, record) + 154;
  return ComputeCrc16(span, record.data() + 8);
}

uint16_t TextCrc(const UserTable& table, const std::vector<uint8_t>& record) {
  return ComputeCrc16(TextLength(table, record), record.data() + table.textOffset);
}

bool SameHead(const UserTable& table, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // The entry id isn't compared, because both sides are already known to belong to the same entry.
  // The contact number and the user must agree first.
  if (std::memcmp(a.data() + table.idOffset + 24, b.data() + table.idOffset + 24, 2) != 0) return false;
  if (CollateCompareN(reinterpret_cast<const char*>(a.data()) + 8, reinterpret_cast<const char*>(b.data()) + 8,
                      kOwnerFieldSize) != 0)
    return false;
  // Byte by byte comparison of date and time works only on records that went through PackStamps.
  for (int i = 0; i < 3; ++i)
    if (table.headKeyWidths[i] &&
        std::memcmp(a.data() + table.headKeys[i], b.data() + table.headKeys[i], table.headKeyWidths[i]) != 0)
      return false;
  return true;
}

// The stored date and time of a record read are packed again from the unpacked
// forms the hooks keep, so both sides compare alike.
void PackStamps(const UserTable& table, std::vector<uint8_t>& record) {
  if (table.slot == kTargetTaskSlot) {
    auto* task = reinterpret_cast<TaskRecord*>(record.data());
    task->taskDate = PackStoredDate(task->taskDateValue);
    task->taskTime = PackStoredTime(task->taskTimeValue, {});
  } else {
    auto* appointment = reinterpret_cast<AppointmentRecord*>(record.data());
    appointment->startDate = PackStoredDate(appointment->startDateValue);
    appointment->startTime = PackStoredTime(appointment->startTimeValue, {});
  }
}

int CopyUserRecords(const UserTable& table, const char* sourceId, const char* targetId, int state, bool idChanged,
                    const char* targetUser, const TargetContactItems& items) {
  TransferState& s = State();
  TransferCounts& counts = s.*(table.counts);
  FileTable& files = Main();
  std::vector<uint8_t> record(table.recordLength + 16);
  std::vector<ListedUserRecord> listed;
  // The listed records are packed just like the source records below; otherwise equal ones would
  // not be recognised.
  if (EntryExisted(state))
    ForEachRelated(table.slot, table.entryKey, table.idOffset, targetId, record, [&](int32_t position) {
      std::vector<uint8_t> copy = record;
      PackStamps(table, copy);
      listed.push_back({std::move(copy), position});
      return true;
    });
  std::vector<std::vector<uint8_t>> sources;
  const int status = ForEachRelated(table.source, table.entryKey, table.idOffset, sourceId, record, [&](int32_t) {
    std::vector<uint8_t> copy = record;
    // May write the target user into the record. It comes before the comparison, so that the user
    // field is checked as it would be stored.
    if (!TakeUserRecord(reinterpret_cast<char*>(copy.data()) + 8, targetUser)) return true;
    if (!MapRelatedContact(copy, table.idOffset, items)) return true;
    // The id is set on all collected records before the loop below, as the updates there write the
    // source record in full.
    if (idChanged) SetEntryId(copy, table.idOffset, targetId);
    PackStamps(table, copy);
    sources.push_back(std::move(copy));
    return true;
  });
  for (std::vector<uint8_t>& source : sources) {
    const uint16_t headCrc = HeadCrc(table, source);
    const uint16_t textCrc = TextCrc(table, source);
    const size_t textLength = TextLength(table, source);
    auto equal = listed.end(), sameText = listed.end();
    for (auto l = listed.begin(); l != listed.end(); ++l) {
      if (!SameHead(table, l->record, source)) continue;
      // Everything agrees, so there is nothing to do. The search stops, even if a record with the
      // same text was noted before.
      if (HeadCrc(table, l->record) == headCrc && TextLength(table, l->record) == textLength) {
        equal = l;
        break;
      }
      // The key fields and the text agree but something else in the head differs. The first such
      // record is remembered while the search for a fully equal one goes on.
      if (sameText == listed.end() && TextCrc(table, l->record) == textCrc && TextLength(table, l->record) == textLength)
        sameText = l;
    }
    if (equal != listed.end()) {
      listed.erase(equal);
      ++counts.skipped;
      continue;
    }
    if (sameText != listed.end()) {
      // Fetches the present record with a lock. Its position goes into the first bytes of the
      // buffer, as the direct read expects.
      std::vector<uint8_t> current(record.size());
      std::memcpy(current.data(), &sameText->position, sizeof sameText->position);
      char key[256] = {};
      uint32_t length = static_cast<uint32_t>(current.size());
      if (GetRecordDirect(table.slot, current.data(), &length, key, 0, kLockWait, files) == 0) {
        // The record keeps the id it has in the target; everything else comes from the source.
        std::memcpy(source.data(), current.data(), sizeof(RecordId));
        length = table.recordLength;
        if (UpdateRecord(table.slot, source.data(), &length, key, 0, files) == 0) ++counts.updated;
      }
      UnlockAllRecords(table.slot, files);
      // Taken off the list even if the update failed, so that a replacing merge doesn't delete the
      // record afterwards.
      listed.erase(sameText);
      continue;
    }
    ClearRecordId(source);
    if (InsertRelated(table.slot, source, table.recordLength) == 0) ++counts.added;
  }
  if (state == kActionReplace) {
    std::vector<int32_t> positions;
    // As with documents, each record left over for a listed contact is deleted in a replacing
    // merge, not only those of contacts missing in the source.
    for (const ListedUserRecord& l : listed)
      if (ContactHasItem(items, ContactAt(l.record, table.idOffset), false)) positions.push_back(l.position);
    DeleteListed(table.slot, positions, &counts.deleted);
  }
  return status;
}

int CopyUserRecordWithoutEntry(const UserTable& table, const char* targetUser, int32_t position) {
  TransferState& s = State();
  TransferCounts& counts = s.*(table.counts);
  FileTable& files = Main();
  std::vector<uint8_t> source(table.recordLength + 16);
  // The position is planted at the start of the buffer to tell the direct read which source record
  // is meant.
  std::memcpy(source.data(), &position, sizeof position);
  char key[256] = {};
  uint32_t length = static_cast<uint32_t>(source.size());
  int status = GetRecordDirect(table.source, source.data(), &length, key, 0, kNoLock, files);
  if (status != 0) return status;
  // A record that isn't to be taken is no error, so the answer is 0. Only a failed read of the
  // source gives another status.
  if (!TakeUserRecord(reinterpret_cast<char*>(source.data()) + 8, targetUser)) return 0;
  // The record goes to the target user here in each case, also when it belongs to another user
  // whose calendar is open to the running one.
  CopyTextField(reinterpret_cast<char*>(source.data()) + 8, kOwnerFieldSize, targetUser);
  PackStamps(table, source);
  // Key 0 of both tables: user, date and time.
  std::vector<uint8_t> record(source.size());
  std::memset(key, 0, sizeof key);
  // Twelve bytes of user and eight of date and time, taken from byte 8 on. PackStamps has to run
  // before, because the packed date and time are part of the key.
  std::memcpy(key, source.data() + 8, 12 + 8);
  const uint16_t headCrc = HeadCrc(table, source);
  length = static_cast<uint32_t>(record.size());
  for (int s2 = GetRecord(rm::kGetGreaterOrEqual, table.slot, record.data(), &length, key, 0, kNoLock, files);
       s2 == 0; s2 = GetRecord(rm::kGetNext, table.slot, record.data(), &length, key, 0, kNoLock, files)) {
    length = static_cast<uint32_t>(record.size());
    PackStamps(table, record);
    // The key order keeps records with the same user, date and time together, so the first
    // different one ends the search and the record is inserted.
    if (std::memcmp(record.data() + 8, source.data() + 8, 12 + 8) != 0) break;
    // An empty entry id marks a record without an entry. Those of entries may share the same time
    // and are passed over.
    const bool noEntry = reinterpret_cast<const char*>(record.data())[table.idOffset] == 0;
    if (!noEntry || TextCrc(table, record) != TextCrc(table, source)) continue;
    // Same user, time and text, and the rest of the head agrees as well: the record is already
    // there.
    if (HeadCrc(table, record) == headCrc) {
      ++counts.skipped;
      return 0;
    }
    // Text and time agree, but the rest differs. The record is read again by its position, this
    // time with a lock, and overwritten with the source's content under its own id.
    int32_t at = -1;
    uint32_t four = 4;
    GetRecordPosition(table.slot, &at, &four, key, 0, files);
    std::memcpy(record.data(), &at, sizeof at);
    length = static_cast<uint32_t>(record.size());
    if (GetRecordDirect(table.slot, record.data(), &length, key, 0, kLockWait, files) == 0) {
      std::memcpy(source.data(), record.data(), sizeof(RecordId));
      length = table.recordLength;
      if (UpdateRecord(table.slot, source.data(), &length, key, 0, files) == 0) ++counts.updated;
    }
    UnlockAllRecords(table.slot, files);
    // The first fitting record settles the matter, whether the update worked or not, so no second
    // copy is inserted.
    return 0;
  }
  ClearRecordId(source);
  if (InsertRelated(table.slot, source, table.recordLength) == 0) ++counts.added;
  return 0;
}

}  // namespace

int CopyEntryTasks(const char* sourceId, const char* targetId, int state, bool idChanged, const char* targetUser,
                   const TargetContactItems& items) {
  // Passes the description of the task table to the code shared with appointments.
  return CopyUserRecords(kTasks, sourceId, targetId, state, idChanged, targetUser, items);
}

int CopyEntryAppointments(const char* sourceId, const char* targetId, int state, bool idChanged,
                          const char* targetUser, const TargetContactItems& items) {
  return CopyUserRecords(kAppointments, sourceId, targetId, state, idChanged, targetUser, items);
}

int CopyTaskWithoutEntry(const char* targetUser, int32_t position) {
  return CopyUserRecordWithoutEntry(kTasks, targetUser, position);
}

int CopyAppointmentWithoutEntry(const char* targetUser, int32_t position) {
  return CopyUserRecordWithoutEntry(kAppointments, targetUser, position);
}

// ---- What a transfer into a new folder writes ---------------------------------------------

int CollectNewTargetEntry(const char* id, const char* targetUser, std::vector<EntryRecord>* records) {
  records->clear();
  bool refused = false;
  // Starts at contact 0, so the entry comes first and its refusal is known before any contact is
  // looked at.
  const int status = ForEachEntryRecord(kEntryFile, id, 0, 0xFFFF, [&](const EntryRecord& source, int32_t) {
    EntryRecord record = source;
    if (!RunningUserMaySee(record.privateFlag, record.owner, kOwnerFieldSize)) {
      ++State().accessRefused;
      // A refused entry takes its contacts with it and ends the walk. A refused contact is merely
      // left out.
      if (record.key.Contact_Number == 0) refused = true;
      return !refused;
    }
    // The id is kept, since no replacement is asked for, and so are the contact numbers. Owner and
    // stamps are set as in a normal transfer.
    if (!ResolveTransferOwner(record, id, targetUser, false)) {
      if (record.key.Contact_Number == 0) {
        ++State().ownerRefused;
        refused = true;
      }
      return !refused;
    }
    records->push_back(record);
    return true;
  });
  // A caller that gets an empty list with status 0 has nothing to write for this entry.
  if (refused) records->clear();
  return status;
}

int CollectNewTargetRelated(uint32_t table, const char* id, const char* targetUser,
                            std::vector<std::vector<uint8_t>>* records, std::vector<int32_t>* positions) {
  // The two lists run side by side: the position at an index belongs to the source of the record
  // at the same index.
  records->clear();
  positions->clear();
  if (table == kTransferNotes) {
    std::vector<uint8_t> record(kNoteRecordSize + 16);
    auto* note = reinterpret_cast<NoteRecord*>(record.data());
    return ForEachRelated(kNoteFile, 0, offsetof(NoteRecord, entry), id, record, [&](int32_t position) {
      if (!RunningUserMaySee(note->noteFlag, note->accessOwner, kOwnerFieldSize)) {
        ++State().accessRefused;
        return true;
      }
      std::vector<uint8_t> copy = record;
      auto* n = reinterpret_cast<NoteRecord*>(copy.data());
      int16_t flag = static_cast<int16_t>(n->noteFlag);
      if (!ResolveRelatedOwner(&flag, n->accessOwner, targetUser)) return true;
      n->noteFlag = static_cast<uint16_t>(flag);
      ClearRecordId(copy);
      // The record is cut off behind the text and its closing zero. A text of 40 characters leaves
      // 41 bytes from the text offset on.
      copy.resize(kNoteTextOffset + FieldTextLength(n->text, sizeof n->text) + 1);
      records->push_back(std::move(copy));
      positions->push_back(position);
      return true;
    });
  }
  if (table == kTransferDocuments) {
    std::vector<uint8_t> record(kDocumentRecordSize + 16);
    auto* document = reinterpret_cast<DocumentRecord*>(record.data());
    // A plain walk: nothing else reads the file between its steps, and a read back
    // by position would take a document longer than one read for a damaged one.
    FileTable& files = Main();
    char key[256] = {};
    std::strncpy(key, id, 23);
    uint32_t length = static_cast<uint32_t>(record.size());
    int s = GetVariableRecord(rm::kGetGreaterOrEqual, kDocumentFile, record.data(), &length, key, 1, kNoLock, files);
    for (; s == 0 || s == rm::kStatusDataBufferTooShort;
         s = GetVariableRecord(rm::kGetNext, kDocumentFile, record.data(), &length, key, 1, kNoLock, files)) {
      length = static_cast<uint32_t>(record.size());
      // The key begins with the entry id, so a foreign id means that all documents of the entry
      // have been seen.
      if (!SameId(document->entry.IDentification, id)) return 0;
      if (!RunningUserMaySee(static_cast<int16_t>(document->word46), document->owner, kOwnerFieldSize)) {
        ++State().accessRefused;
        continue;
      }
      int32_t position = -1;
      uint32_t four = 4;
      GetRecordPosition(kDocumentFile, &position, &four, key, 1, files);
      // Only the head is handed over. The contents stay in the source file and can be read through
      // the position that goes with it.
      std::vector<uint8_t> head(record.begin(), record.begin() + kDocumentHeadSize);
      auto* h = reinterpret_cast<DocumentRecord*>(head.data());
      int16_t flag = static_cast<int16_t>(h->word46);
      if (!ResolveRelatedOwner(&flag, h->owner, targetUser)) continue;
      h->word46 = static_cast<uint16_t>(flag);
      records->push_back(std::move(head));
      positions->push_back(position);
    }
    return s == rm::kStatusEndOfFile ? 0 : s;
  }
  // Notes and documents have been dealt with above, so a table number other than that of the tasks
  // is treated as appointments.
  const UserTable& user = table == kTransferTasks ? kTasks : kAppointments;
  std::vector<uint8_t> record(user.recordLength + 16);
  return ForEachRelated(user.source, user.entryKey, user.idOffset, id, record, [&](int32_t position) {
    // Leaves out the 16 spare bytes of the reading buffer, so that the copy has the size of a
    // stored record.
    std::vector<uint8_t> copy(record.begin(), record.begin() + user.recordLength);
    if (!TakeUserRecord(reinterpret_cast<char*>(copy.data()) + 8, targetUser)) return true;
    // Packing comes before the record is shortened, since it works on the record at its full
    // length.
    PackStamps(user, copy);
    ClearRecordId(copy);
    // Cut behind the text and its closing zero, as with the notes; whatever the field held after
    // that is dropped.
    copy.resize(user.textOffset + TextLength(user, copy) + 1);
    records->push_back(std::move(copy));
    positions->push_back(position);
    return true;
  });
}
