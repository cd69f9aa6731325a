/*
 * Copies chosen column set-ups, macros, documents, field definitions and lookup lists from the
 * program's own files into the database of another folder. The selection screen leaves the kind
 * and the item numbers in transferKind and transferItems, and the transfer driver's callbacks use
 * them to check the destination and to run TransferLibraryItems. PrepareLibraryTarget has to
 * succeed before an item is copied, because the copy routines write through kLibraryTargetSlot of
 * the shared main file table; ReleaseLibraryTarget gives the slots back afterwards. The copy
 * routines add to one pair of counts, copied and already present, which the closing message shows.
 */
#include "exchange/library_items.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/crc16.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "data/document_records.h"
#include "data/field_definitions.h"
#include "data/file_structure.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "data/saved_lists.h"
#include "data/user_file_record.h"
#include "exchange/transfer_destination.h"
#include "exchange/transfer_state.h"
#include "core/help_context.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"
#include "exchange/transfer_package.h"
#include "folders/folder_directory.h"
#include "folders/login.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

// Slots of the main file table that a transfer borrows together with kLibraryTargetSlot and
// kLibraryUsersSlot. All four are set up and released as one group.
constexpr DataFileNumber kCounterSlot = 31;
constexpr DataFileNumber kLogSlot = 32;
constexpr int kSomePresentText = 1387;
constexpr int kAllCopiedText = 1388;
constexpr uint16_t kMacroKind = 1;
constexpr uint32_t kChunk = 12288;
// Highest reserved field number whose permission word is looked up in fieldPermissions; reserved
// fields above it are not copied.
constexpr uint16_t kLastReservedWithFlags = 59949;
// Lookup lists are stored as field definitions too; only the number tells them apart. 59999 is
// listed among the fields, 60000 among the lookup lists.
constexpr uint16_t kFirstLookupList = 60000;
// Bit of appliesTo that has to agree in two definitions before FindTargetField takes them for the
// same field.
constexpr uint16_t kApplyNeverMatched = 0x8000;

FileTable& Main() { return MainFileTable(); }

// Gives the slot of the program's own file for a kind. Column set-ups and macros share one file,
// and so do fields and lookup lists, so code that walks a file must also filter by record kind or
// number range.
DataFileNumber SourceFileOf(LibraryItemKind kind) {
  switch (kind) {
    case LibraryItemKind::kColumnSetups:
    case LibraryItemKind::kMacros: return kSavedDefinitionFile;
    case LibraryItemKind::kDocuments: return kDocumentFile;
    default: return kDefinitionFile;
  }
}

bool IsDefinitionKind(LibraryItemKind kind) {
  return kind == LibraryItemKind::kFields || kind == LibraryItemKind::kLookupLists;
}

// The owner field has a fixed width, so FieldText gets that width before the comparison. The
// comparison follows the collation rules, not the bytes.
bool SameUser(const char* owner, size_t width, const char* user) {
  return CollateCompare(FieldText(owner, width).c_str(), user) == 0;
}

// A field's definition rights of the user logged in to the target: the low four
// bits of the field values' rights word.
int CheckTargetDefinitionRights() {
  // All four low bits are needed: 0x1F passes, while 0x17 leaves 0x07 after the mask and is
  // refused with a message. PrepareLibraryTarget hands this check to the login for fields and
  // lookup lists only.
  auto record = std::make_unique<UserFileRecord>();
  if (GetUserFileRecord(kLibraryUsersSlot, GetFileUserId(kLibraryUsersSlot), kUserRecordKind, 0, record.get()) == 0 &&
      (record->user.rights[2] & 0x0F) == 0x0F)
    return 0;
  ShowInfoMessage(kNoTransferRightsText);
  return -1;
}

// Key 0 of a definition file is three 16-bit words: kind, number, sub-number. A field itself has
// sub-number 0; value 3 of field 12 is found under the table value kind, 12, 3. The result is the
// record manager's status, 0 when found.
int ReadDefinitionIn(DataFileNumber file, uint16_t kind, uint16_t number, uint16_t sub, DefinitionRecord* out) {
  char key[256] = {};
  const uint16_t parts[3] = {kind, number, sub};
  std::memcpy(key, parts, sizeof parts);
  uint32_t length = kDefinitionRecordSize;
  return GetRecord(rm::kGetEqual, file, out, &length, key, 0, kNoLock, Main());
}

int InsertIn(DataFileNumber file, void* record, uint32_t length) {
  char key[256] = {};
  // The source's record id must not travel into the target, so the leading RecordId is cleared.
  // This changes the caller's buffer: pass a copy if the original is still needed.
  std::memset(record, 0, sizeof(RecordId));
  return InsertRecord(file, record, &length, key, 0, Main());
}

// Works out who owns the copy in the target by looking in the target's users file. The flag and
// the owner are replaced together, and only on success; on false both keep their source values and
// the callers drop the item. The owner must point to a full field of kOwnerFieldSize bytes.
bool ResolveOwner(int16_t* privateFlag, char* owner, const char* targetUser) {
  char text[kOwnerFieldSize + 1] = {};
  std::memcpy(text, owner, kOwnerFieldSize);
  int flag = *privateFlag;
  char resolved[kOwnerFieldSize + 1] = {};
  if (ResolveRecordOwner(*privateFlag, text, targetUser, &flag, resolved, kLibraryUsersSlot) < 0) return false;
  std::memcpy(owner, resolved, kOwnerFieldSize);
  *privateFlag = static_cast<int16_t>(flag);
  return true;
}

}  // namespace

// Any command not listed here means column set-ups.
LibraryItemKind LibraryItemKindOf(unsigned command) {
  switch (command) {
    case 10179: return LibraryItemKind::kDocuments;
    case 10180: return LibraryItemKind::kFields;
    case 10181: return LibraryItemKind::kMacros;
    case 10182: return LibraryItemKind::kLookupLists;
    default: return LibraryItemKind::kColumnSetups;
  }
}

// ---- The target ----------------------------------------------------------------------------

void ReleaseLibraryTarget() {
  FileTable& files = Main();
  // A slot may have been opened more than once, so it is closed until its count reaches 0 and only
  // then freed. After an early failure some slots were not opened at all, and for those the
  // closing loop does nothing.
  for (DataFileNumber slot : {kCounterSlot, kLogSlot, kLibraryTargetSlot, kLibraryUsersSlot}) {
    while (files[slot].openCount > 0) CloseDataFile(slot, files);
    FreeDynamicFile(slot, files);
  }
  SetSecondDefinitionsFile(-1);
  ClearGroupTable(kTargetGroupTable);
  // This reads the program's own users file, so a caller keeps kUsersFile open until the release
  // is done.
  GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, 0, nullptr);
}

// Sets up the target's files, logs the user in there and opens them. On 0 the caller must call
// ReleaseLibraryTarget later; on -1 that has already happened. The buffer for targetUser needs
// kUserNameSize + 1 characters and holds an empty string until the login fills it.
int PrepareLibraryTarget(LibraryItemKind kind, HWND owner, const std::string& targetPath, char* targetUser) {
  targetUser[0] = 0;
  FileTable& files = Main();
  const DataFileNumber source = SourceFileOf(kind);
  // Slots left set up but closed by earlier work are freed first, so that the set-up below starts
  // with empty ones.
  for (DataFileNumber slot : {kCounterSlot, kLogSlot, kLibraryTargetSlot, kLibraryUsersSlot})
    if (files[slot].openCount == 0) FreeDynamicFile(slot, files);
  auto fail = [] {
    ReleaseLibraryTarget();
    return -1;
  };
  int existed = 0;
  if (SetUpSecondDatabaseLogFiles(kCounterSlot, kLogSlot, targetPath.c_str(), &existed, 1) != 0) return fail();
  // The target slot takes the record length and file name of the source file, so records can be
  // copied between the two without conversion.
  if (SetUpDynamicFile(kLibraryTargetSlot, GetFixedDisplayText(source), GetFixedRecordLength(source), source,
                       kCounterSlot, kLogSlot, files) != 0 ||
      SetUpDynamicFile(kLibraryUsersSlot, GetFixedDisplayText(kUsersFile), GetFixedRecordLength(kUsersFile),
                       kUsersFile, -1, kLogSlot, files) != 0)
    return fail();
  // The paths must stand in the slots before the files are cloned and opened, since those calls
  // get only slot numbers.
  JoinFolderPath(files[kLibraryTargetSlot].path, targetPath.c_str(), GetFixedFileName(source));
  JoinFolderPath(files[kLibraryUsersSlot].path, targetPath.c_str(), GetFixedFileName(kUsersFile));
  if (IsDefinitionKind(kind)) SetSecondDefinitionsFile(kLibraryTargetSlot);
  if (CloneFileStructure(source, kLibraryTargetSlot, -1, &existed, "", files) != 0 ||
      CloneFileStructure(kUsersFile, kLibraryUsersSlot, -1, &existed, GetUsersFileOwnerName(), files) != 0)
    return fail();
  // The password is needed for the login alone and is wiped from the stack once the login has
  // succeeded.
  char password[kUserNameSize + 1] = {};
  if (FolderLogin(nullptr, owner, kLibraryUsersSlot, targetUser, password,
                  IsDefinitionKind(kind) ? &CheckTargetDefinitionRights : nullptr) != 0)
    return fail();
  std::memset(password, 0, sizeof password);
  if (OpenDataFile(kLibraryTargetSlot, rm::kOpenNormal, "", 0, files, 0) != 0 ||
      OpenDataFile(kLibraryUsersSlot, rm::kOpenNormal, GetUsersFileOwnerName(), 0, files, 0) != 0)
    return fail();
  // The group table and the owner mode depend on the target's user name, so they come after the
  // login. ReleaseLibraryTarget clears the group table again.
  LoadGroupTable(kTargetGroupTable, kLibraryUsersSlot, targetUser);
  SetOwnerMode(2, targetUser, targetPath.c_str(), 0, 0);
  return 0;
}

// ---- Column set-ups and macros ----------------------------------------------------------------

void CopySavedDefinitionToTarget(uint16_t kind, uint16_t number, const char* targetUser, LibraryTransferCounts* counts) {
  // The buffers are as large as the longest record read here; a record that is longer still counts
  // as read, with its leading part in the buffer.
  std::vector<uint8_t> source(kSavedDefinitionRecordSize + 16), target(kSavedDefinitionRecordSize + 16);
  auto read = [](DataFileNumber file, uint16_t k, uint16_t n, std::vector<uint8_t>& into, uint32_t* length) {
    char key[256] = {};
    const uint16_t parts[2] = {k, n};
    std::memcpy(key, parts, sizeof parts);
    *length = kSavedDefinitionRecordSize;
    const int s = GetVariableRecord(rm::kGetEqual, file, into.data(), length, key, 0, kNoLock, Main());
    return s == 0 || s == rm::kStatusDataBufferTooShort;
  };
  uint32_t length = 0, targetLength = 0;
  if (!read(kSavedDefinitionFile, kind, number, source, &length)) return;
  auto* item = reinterpret_cast<SavedDefinitionRecord*>(source.data());
  // The item counts as present when the target holds, under the same kind and number, one of the
  // same name that is public or belongs to the target's user. Then nothing is written.
  if (read(kLibraryTargetSlot, kind, number, target, &targetLength)) {
    const auto* there = reinterpret_cast<const SavedDefinitionRecord*>(target.data());
    if (CollateCompare(FieldText(there->name).c_str(), FieldText(item->name).c_str()) == 0 &&
        (there->privateFlag == 0 || SameUser(there->owner, sizeof there->owner, targetUser))) {
      ++counts->present;
      return;
    }
  }
  // The source's number when the target does not use it, else a free one.
  uint16_t n = number;
  while (n < 0xFFFF && read(kLibraryTargetSlot, kind, n, target, &targetLength)) n = static_cast<uint16_t>(n == number ? 1 : n + 1);
  CopyTextField(item->owner, sizeof item->owner, targetUser);
  // A number that looked free may be taken before the insert. A duplicate key therefore moves on
  // to the next number, for example from 7 to 8; another error gives up and the item is not
  // counted.
  for (int attempt = 0; attempt < 1000 && n < 0xFFFF; ++attempt, ++n) {
    item->kind = kind;
    item->number = n;
    // InsertIn clears the record id in the buffer it gets, so each attempt works on a fresh copy.
    std::vector<uint8_t> copy = source;
    const int status = InsertIn(kLibraryTargetSlot, copy.data(), std::max<uint32_t>(length, kSavedDefinitionHeadSize));
    if (status == 0) {
      ++counts->copied;
      return;
    }
    if (status != rm::kStatusDuplicateKey) return;
  }
}

// ---- Documents --------------------------------------------------------------------------------

namespace {

// Checksum of a document's contents, which follow the fixed head in the record. A document of
// 30,000 bytes is read at offsets 0, 12,288 and 24,576, with the checksum and its running count
// carried from chunk to chunk. A size of zero or less reads nothing and gives 0.
uint16_t ContentsCrc(DataFileNumber file, uint32_t position, int32_t size) {
  std::vector<uint8_t> chunk(kChunk);
  uint32_t crc = 0, count = 0;
  for (uint32_t offset = 0; offset < static_cast<uint32_t>(std::max(size, 0));) {
    uint32_t read = kChunk;
    if (ReadRecordChunkAt(file, chunk.data(), &read, position, kDocumentHeadSize + offset, Main()) != 0 || read == 0)
      break;
    crc = ContinueCrc16(crc, &count, chunk.data(), read);
    offset += read;
  }
  return static_cast<uint16_t>(crc);
}

// Physical position of the record last read in the file. Call it straight after that read, because
// another read in the same file changes which record is current.
uint32_t PositionOfCurrent(DataFileNumber file, int keyNumber) {
  uint32_t position = 0, four = 4;
  char key[256] = {};
  GetRecordPosition(file, &position, &four, key, keyNumber, Main());
  return position;
}

}  // namespace

// Lists the library documents that the target's user owns or that are public, each with title,
// size and checksum, for CopyDocumentToTarget to compare with.
std::vector<LibraryDocument> ListTargetLibraryDocuments(const char* targetUser) {
  std::vector<LibraryDocument> listed;
  std::vector<uint8_t> record(kDocumentRecordSize + 16);
  auto* d = reinterpret_cast<DocumentRecord*>(record.data());
  std::vector<std::pair<LibraryDocument, uint32_t>> found;
  // An all-zero key starts at the documents without an entry id. Key 1 sorts these first, so the
  // first record with an id ends the walk.
  char key[256] = {};
  uint32_t length = kDocumentRecordSize;
  int s = GetVariableRecord(rm::kGetGreaterOrEqual, kLibraryTargetSlot, record.data(), &length, key, 1, kNoLock, Main());
  for (; s == 0 || s == rm::kStatusDataBufferTooShort;
       s = GetVariableRecord(rm::kGetNext, kLibraryTargetSlot, record.data(), &length, key, 1, kNoLock, Main())) {
    length = kDocumentRecordSize;
    if (d->entry.IDentification[0]) break;
    if (d->word46 != 0 && !SameUser(d->owner, sizeof d->owner, targetUser)) continue;
    found.push_back({{FieldText(d->title), d->contentsLength, 0}, PositionOfCurrent(kLibraryTargetSlot, 1)});
  }
  // The checksums are worked out in a second pass, from the saved positions. Reading contents
  // during the walk would come between the Get Next calls, which depend on the current record.
  for (auto& [document, position] : found) {
    document.crc = ContentsCrc(kLibraryTargetSlot, position, document.size);
    listed.push_back(document);
  }
  return listed;
}

void CopyDocumentToTarget(int32_t documentNumber, const char* targetUser, std::vector<LibraryDocument>* listed,
                          LibraryTransferCounts* counts) {
  std::vector<uint8_t> record(kDocumentRecordSize + 16);
  auto* d = reinterpret_cast<DocumentRecord*>(record.data());
  char key[256] = {};
  std::memcpy(key, &documentNumber, sizeof documentNumber);
  uint32_t length = kDocumentRecordSize;
  // The buffer holds only the first part of a long document, so a too-short status is expected
  // here. The contents are copied in chunks further down.
  const int s = GetVariableRecord(rm::kGetEqual, kDocumentFile, record.data(), &length, key, 0, kNoLock, Main());
  if (s != 0 && s != rm::kStatusDataBufferTooShort) return;
  const uint32_t position = PositionOfCurrent(kDocumentFile, 0);
  const std::string title = FieldText(d->title);
  const int32_t size = d->contentsLength;
  // The checksum means reading the whole document, so it is worked out only when the target has a
  // document with this exact title.
  const bool named = std::any_of(listed->begin(), listed->end(), [&](const LibraryDocument& l) { return l.title == title; });
  if (named) {
    const uint16_t crc = ContentsCrc(kDocumentFile, position, size);
    auto twin = std::find_if(listed->begin(), listed->end(), [&](const LibraryDocument& l) {
      return l.title == title && l.size == size && l.crc == crc;
    });
    if (twin != listed->end()) {
      // A target document can stand for one source document only. With two identical documents in
      // the source and one in the target, the first counts as present and the second is copied.
      listed->erase(twin);
      ++counts->present;
      return;
    }
  }
  int16_t flag = static_cast<int16_t>(d->word46);
  if (!ResolveOwner(&flag, d->owner, targetUser)) return;
  d->word46 = static_cast<uint16_t>(flag);
  // The source's document number and record id belong to the source file and are not carried over.
  d->documentNumber = 0;
  std::memset(record.data(), 0, sizeof(RecordId));
  char targetKey[256] = {};
  // Only the head is inserted; the contents are then appended to the new record chunk by chunk.
  // The source is read by its saved position, so the insert in the target does not disturb it.
  uint32_t headLength = kDocumentHeadSize;
  if (InsertRecord(kLibraryTargetSlot, record.data(), &headLength, targetKey, 0, Main()) != 0) return;
  std::vector<uint8_t> chunk(kChunk);
  for (uint32_t offset = 0; offset < static_cast<uint32_t>(std::max(size, 0));) {
    uint32_t read = kChunk;
    if (ReadRecordChunkAt(kDocumentFile, chunk.data(), &read, position, kDocumentHeadSize + offset, Main()) != 0 ||
        read == 0)
      break;
    if (AppendRecordChunk(kLibraryTargetSlot, chunk.data(), &read, targetKey, 0, kChunkAppendMode, Main()) != 0) break;
    offset += read;
  }
  ++counts->copied;
}

// ---- Fields and lookup lists ------------------------------------------------------------------

namespace {

bool TargetUses(uint16_t kind, uint16_t number, uint16_t sub) {
  DefinitionRecord scratch{};
  return ReadDefinitionIn(kLibraryTargetSlot, kind, number, sub, &scratch) == 0;
}

// A field of the same name and type in the target, by key 1.
uint16_t FindTargetField(const DefinitionRecord& source) {
  char key[256] = {};
  // Key 1 is the name in 32 bytes followed by the kind. Copying at most 31 characters into the
  // zeroed buffer keeps the name terminated.
  std::strncpy(key, FieldText(source.name).c_str(), 31);
  const uint16_t kind = kFieldDefinition;
  std::memcpy(key + 32, &kind, sizeof kind);
  DefinitionRecord d{};
  uint32_t length = kDefinitionRecordSize;
  for (int s = GetRecord(rm::kGetGreaterOrEqual, kLibraryTargetSlot, &d, &length, key, 1, kNoLock, Main()); s == 0;
       s = GetRecord(rm::kGetNext, kLibraryTargetSlot, &d, &length, key, 1, kNoLock, Main())) {
    length = kDefinitionRecordSize;
    // Records of one name stand together in this key, so the first different name means that no
    // match is left.
    if (CollateCompare(FieldText(d.name).c_str(), FieldText(source.name).c_str()) != 0) break;
    // Bits of appliesTo other than the highest may differ. 0x8001 and 0x8004 match, since their
    // difference 0x0005 lacks that bit; 0x8001 and 0x0001 do not.
    if (d.kind == kFieldDefinition && d.valueFormat == source.valueFormat &&
        ((d.appliesTo ^ source.appliesTo) & kApplyNeverMatched) == 0)
      return d.fieldNumber;
  }
  return 0;
}

// Searches from the first number up to, but not including, the second. 0 means that none is free,
// which works because 0 is not in the ranges the caller asks for.
uint16_t FirstFreeFieldNumber(uint16_t from, uint32_t below) {
  for (uint32_t n = from; n < below; ++n)
    if (!TargetUses(kFieldDefinition, static_cast<uint16_t>(n), 0)) return static_cast<uint16_t>(n);
  return 0;
}

}  // namespace

// Adds one table value to a field that the target already has. Values are matched by name, since
// the same text may have another number there.
void CopyTableValueToTarget(uint16_t sourceField, uint16_t sourceValue, uint16_t targetField, LibraryTransferCounts* counts) {
  DefinitionRecord value{};
  if (ReadDefinitionIn(kDefinitionFile, kTableValueDefinition, sourceField, sourceValue, &value) != 0) return;
  // A value of that name for the field is there already.
  for (uint32_t sub = 1; sub < 0xFFFF; ++sub) {
    DefinitionRecord there{};
    const int s = ReadDefinitionIn(kLibraryTargetSlot, kTableValueDefinition, targetField, static_cast<uint16_t>(sub), &there);
    if (s != 0) {
      // Numbers of deleted values leave gaps, so a missing number does not end the search up to
      // 2000. Above that the first gap does.
      if (sub > 2000) break;
      continue;
    }
    if (CollateCompare(FieldText(there.name).c_str(), FieldText(value.name).c_str()) == 0) {
      ++counts->present;
      return;
    }
  }
  uint16_t sub = sourceValue;
  // The source's value number is kept if it is free, else the lowest free one is taken: with 1, 2
  // and 4 in use, value 4 becomes 3.
  if (TargetUses(kTableValueDefinition, targetField, sub))
    for (sub = 1; sub < 0xFFFF && TargetUses(kTableValueDefinition, targetField, sub); ++sub) {}
  value.fieldNumber = targetField;
  value.subNumber = sub;
  if (InsertIn(kLibraryTargetSlot, &value, kDefinitionRecordSize) == 0) ++counts->copied;
}

// Copies a field or lookup list with its table values, or adds only the missing values when the
// target has a matching field.
void CopyDefinitionToTarget(uint16_t number, const char* targetUser, LibraryTransferCounts* counts) {
  // Reserved fields go across only when the target's user is MASTER and the current user has all
  // four low permission bits for that field in the program's own users file. Otherwise the item is
  // passed over without being counted.
  if (number >= kFirstReservedFieldNumber && number <= kLastReservedFieldNumber) {
    if (CollateCompare(targetUser, "MASTER") != 0 || number > kLastReservedWithFlags) return;
    auto record = std::make_unique<UserFileRecord>();
    if (GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, 0, record.get()) != 0) return;
    if ((record->user.fieldPermissions[number - kFirstReservedFieldNumber] & 0x0F) != 0x0F) return;
  }
  DefinitionRecord source{};
  if (ReadDefinitionIn(kDefinitionFile, kFieldDefinition, number, 0, &source) != 0) return;
  int16_t privateFlag = source.privateFlag;  // packed: resolved through a copy
  if (!ResolveOwner(&privateFlag, source.owner, targetUser)) return;
  source.privateFlag = privateFlag;
  // The first reserved field is recognised by its number, whatever its name in the target. Other
  // fields are looked up by name and type, and may have another number there.
  uint16_t target = number == kFirstReservedFieldNumber
                        ? (TargetUses(kFieldDefinition, number, 0) ? number : 0)
                        : FindTargetField(source);
  const bool isNew = target == 0;
  if (isNew) {
    // A new field keeps its source number when possible. If 60005 is taken, the search starts at
    // 60000, so a lookup list stays in the range that marks it as one; an ordinary field gets a
    // free number below the reserved ones.
    if (number == kFirstReservedFieldNumber || !TargetUses(kFieldDefinition, number, 0)) target = number;
    else if (number >= kFirstLookupList) target = FirstFreeFieldNumber(kFirstLookupList, 0xFFFF);
    else target = FirstFreeFieldNumber(1, kFirstReservedFieldNumber);
    if (!target) return;
    DefinitionRecord copy = source;
    copy.kind = kFieldDefinition;
    copy.fieldNumber = target;
    copy.subNumber = 0;
    if (InsertIn(kLibraryTargetSlot, &copy, kDefinitionRecordSize) != 0) return;
  }
  // Only a format with a zero high byte has table values. 0x0200 gives 2 and counts as a single
  // item; 0x0005 gives 0 and goes on, and then the values are counted instead of the field.
  if ((source.valueFormat >> 8) != 0) {
    ++(isNew ? counts->copied : counts->present);
    return;
  }
  // Every table value of the source field.
  std::vector<uint16_t> subs;
  char key[256] = {};
  const uint16_t parts[3] = {kTableValueDefinition, number, 0};
  std::memcpy(key, parts, sizeof parts);
  DefinitionRecord d{};
  uint32_t length = kDefinitionRecordSize;
  // The numbers are gathered before anything is copied, because copying reads the same file and
  // would move the place from which Get Next continues.
  for (int s = GetRecord(rm::kGetGreaterOrEqual, kDefinitionFile, &d, &length, key, 0, kNoLock, Main());
       s == 0 && d.kind == kTableValueDefinition && d.fieldNumber == number;
       s = GetRecord(rm::kGetNext, kDefinitionFile, &d, &length, key, 0, kNoLock, Main())) {
    length = kDefinitionRecordSize;
    subs.push_back(d.subNumber);
  }
  for (uint16_t sub : subs) {
    // A field just added starts from the source's values, so they keep their numbers and need no
    // search by name. Only the field number changes to the target's.
    if (isNew) {
      DefinitionRecord value{};
      if (ReadDefinitionIn(kDefinitionFile, kTableValueDefinition, number, sub, &value) != 0) continue;
      value.fieldNumber = target;
      if (InsertIn(kLibraryTargetSlot, &value, kDefinitionRecordSize) == 0) ++counts->copied;
    } else {
      CopyTableValueToTarget(number, sub, target, counts);
    }
  }
}

// ---- The transfer -------------------------------------------------------------------------------

LibraryTransferCounts TransferLibraryItems(LibraryItemKind kind, HWND owner, const std::string& targetPath,
                                           const std::vector<int32_t>& items) {
  LibraryTransferCounts counts;
  FileTable& files = Main();
  const DataFileNumber source = SourceFileOf(kind);
  if (OpenDataFile(kUsersFile, rm::kOpenNormal, GetUsersFileOwnerName(), 0, files, 0) != 0) return counts;
  // The user's own record is read while only the program's database is in play, before the login
  // to the target.
  GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, 0, nullptr);
  if (OpenDataFile(source, rm::kOpenNormal, "", 0, files, 0) != 0) {
    CloseDataFile(kUsersFile, files);
    return counts;
  }
  char targetUser[kUserNameSize + 1] = {};
  if (PrepareLibraryTarget(kind, owner, targetPath, targetUser) == 0) {
    std::vector<LibraryDocument> listed;
    // The list is made once, before the first copy, so documents added by this transfer are not
    // taken for matches.
    if (kind == LibraryItemKind::kDocuments) listed = ListTargetLibraryDocuments(targetUser);
    // Cancel is taken between items: an item reaches the target whole or not at
    // all, and the items copied before it stay (they are counted).
    BeginProgress(owner, true, static_cast<uint32_t>(items.size()));
    uint32_t done = 0;
    for (int32_t item : items) {
      if (ProgressCancelled()) break;
      switch (kind) {
        case LibraryItemKind::kColumnSetups:
          CopySavedDefinitionToTarget(kColumnSetupKind, static_cast<uint16_t>(item), targetUser, &counts);
          break;
        case LibraryItemKind::kMacros:
          CopySavedDefinitionToTarget(kMacroKind, static_cast<uint16_t>(item), targetUser, &counts);
          break;
        case LibraryItemKind::kDocuments: CopyDocumentToTarget(item, targetUser, &listed, &counts); break;
        default: CopyDefinitionToTarget(static_cast<uint16_t>(item), targetUser, &counts); break;
      }
      if (StepProgress(++done)) break;
    }
    EndProgress(owner, true);
    // The target is released before the program's own files are closed, since the release still
    // reads kUsersFile.
    ReleaseLibraryTarget();
  }
  CloseDataFile(source, files);
  CloseDataFile(kUsersFile, files);
  if (counts.present) ShowInfoMessage(kSomePresentText, counts.copied, counts.present);
  else ShowInfoMessage(kAllCopiedText, counts.copied);
  return counts;
}

// Answers 1 when the chosen folder is the one in use, where the items would be copied onto
// themselves. The item file and the users file are checked separately because they can lie in
// different folders; an empty path answers 0.
int IsLibraryTargetCurrent(LibraryItemKind kind, const char* path) {
  if (!path || !path[0]) return 0;
  const char* open = Main()[SourceFileOf(kind)].path;
  const char* users = Main()[kUsersFile].path;
  for (const char* file : {open, users}) {
    if (!file || !file[0]) continue;
    const std::string folder = ProgramPath(QFileInfo(NativePath(file)).absolutePath());
    if (IsSameFolderPath(path, folder.c_str())) return 1;
  }
  return 0;
}

// ---- Screen 158 -------------------------------------------------------------------------------

std::vector<std::pair<std::string, int32_t>> ListLibraryItems(LibraryItemKind kind) {
  std::vector<std::pair<std::string, int32_t>> items;
  FileTable& files = Main();
  const DataFileNumber file = SourceFileOf(kind);
  if (OpenDataFile(file, rm::kOpenNormal, "", 0, files, 0) != 0) return items;
  // Taken from the current user's record in memory, so that record must be loaded before the list
  // is made.
  const int others = UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate;
  auto visible = [&](int16_t privateFlag, const char* owner) {
    return CanAccessOwner(kCurrentGroupTable, CurrentUserId, privateFlag, owner, others, SecurityOn) != 0;
  };
  char key[256] = {};
  if (file == kSavedDefinitionFile) {
    const uint16_t wanted = kind == LibraryItemKind::kMacros ? kMacroKind : kColumnSetupKind;
    std::memcpy(key, &wanted, sizeof wanted);
    std::vector<uint8_t> record(kSavedDefinitionRecordSize + 16);
    const auto* r = reinterpret_cast<const SavedDefinitionRecord*>(record.data());
    uint32_t length = kSavedDefinitionRecordSize;
    // The key starts with the kind, so the walk begins at the first record of the wanted kind and
    // ends at the first of another.
    for (int s = GetVariableRecord(rm::kGetGreaterOrEqual, file, record.data(), &length, key, 0, kNoLock, files);
         (s == 0 || s == rm::kStatusDataBufferTooShort) && r->kind == wanted;
         s = GetVariableRecord(rm::kGetNext, file, record.data(), &length, key, 0, kNoLock, files)) {
      length = kSavedDefinitionRecordSize;
      if (visible(r->privateFlag, r->owner)) items.push_back({FieldText(r->name), r->number});
    }
  } else if (file == kDocumentFile) {
    std::vector<uint8_t> record(kDocumentRecordSize + 16);
    const auto* d = reinterpret_cast<const DocumentRecord*>(record.data());
    uint32_t length = kDocumentRecordSize;
    for (int s = GetVariableRecord(rm::kGetGreaterOrEqual, file, record.data(), &length, key, 1, kNoLock, files);
         (s == 0 || s == rm::kStatusDataBufferTooShort) && !d->entry.IDentification[0];
         s = GetVariableRecord(rm::kGetNext, file, record.data(), &length, key, 1, kNoLock, files)) {
      length = kDocumentRecordSize;
      if (visible(static_cast<int16_t>(d->word46), d->owner)) items.push_back({FieldText(d->title), d->documentNumber});
    }
  } else {
    // Sub-number 0 and the field kind lead to the definitions themselves, in order of number.
    // Fields run up to 59999, reserved ones included; lookup lists run from 60000 to 65534.
    const uint16_t from = kind == LibraryItemKind::kLookupLists ? kFirstLookupList : 0;
    const uint32_t to = kind == LibraryItemKind::kLookupLists ? 65535 : kFirstLookupList;
    const uint16_t parts[3] = {kFieldDefinition, from, 0};
    std::memcpy(key, parts, sizeof parts);
    DefinitionRecord d{};
    uint32_t length = kDefinitionRecordSize;
    for (int s = GetRecord(rm::kGetGreaterOrEqual, file, &d, &length, key, 0, kNoLock, files);
         s == 0 && d.kind == kFieldDefinition && d.fieldNumber < to;
         s = GetRecord(rm::kGetNext, file, &d, &length, key, 0, kNoLock, files)) {
      length = kDefinitionRecordSize;
      if (visible(d.privateFlag, d.owner)) items.push_back({FieldText(d.name), d.fieldNumber});
    }
  }
  CloseDataFile(file, files);
  return items;
}

namespace {

constexpr int kSelectedItemsScreen = 158;
constexpr int kLabelField = 101;
constexpr int kItemList = 102;
constexpr int kCloseText = 900;

struct KindTexts {
  int title, label, help;
};
KindTexts TextsOf(LibraryItemKind kind) {
  switch (kind) {
    case LibraryItemKind::kDocuments: return {1423, 1428, 51320};
    case LibraryItemKind::kFields: return {1424, 1429, 51321};
    case LibraryItemKind::kMacros: return {1425, 1430, 51322};
    case LibraryItemKind::kLookupLists: return {1426, 1431, 51323};
    default: return {1422, 1427, 51319};
  }
}

// Fields and lookup lists share one mail text.
int MailTextOf(LibraryItemKind kind) {
  switch (kind) {
    case LibraryItemKind::kDocuments: return 3654;
    case LibraryItemKind::kMacros: return 3656;
    case LibraryItemKind::kFields:
    case LibraryItemKind::kLookupLists: return 3658;
    default: return 3651;
  }
}

struct SelectedItemsScreen {
  PVSCREEN screen = 0;
  LibraryItemKind kind = LibraryItemKind::kColumnSetups;
} selected;

// The driver's callbacks get no item data of their own, so the selection is kept here. It is
// filled in before TransferDriver starts.
LibraryItemKind transferKind = LibraryItemKind::kColumnSetups;
std::vector<int32_t> transferItems;

int ValidateLibraryTarget(const char* path) { return IsLibraryTargetCurrent(transferKind, path); }

int TransferLibraryCallback(const FolderCommand*, HWND parent, int temporary, const char* destination, void*) {
  TransferLibraryItems(transferKind, parent, destination, transferItems);
  // By e-mail the items travel in a package of the target's new files.
  if (temporary) MailTransferFolder(parent, destination, MailTextOf(transferKind));
  return -1;
}

// Fills the list when the screen opens and starts the transfer on OK. After OK it returns without
// the default procedure, so the user can go on with another selection.
LRESULT SelectedItemsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    const KindTexts texts = TextsOf(selected.kind);
    SetWindowText(window, GetText(texts.title));
    SetDlgItemText(window, kLabelField, GetText(texts.label));
    HWND list = GetDlgItem(window, kItemList);
    for (const auto& [name, number] : ListLibraryItems(selected.kind)) {
      // The index returned is used for the item number because a sorted list may put the name
      // elsewhere than at the end. A negative index means that the name was not added.
      const LRESULT index = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      if (index >= 0) SendMessage(list, LB_SETITEMDATA, index, number);
    }
    PushHelpContext(texts.help);
  } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
    HWND list = GetDlgItem(window, kItemList);
    transferItems.clear();
    const LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
      if (SendMessage(list, LB_GETSEL, i, 0) > 0)
        transferItems.push_back(static_cast<int32_t>(SendMessage(list, LB_GETITEMDATA, i, 0)));
    // With nothing selected, OK does nothing and the screen stays as it is.
    if (transferItems.empty()) return 0;
    transferKind = selected.kind;
    if (TransferDriver(nullptr, window, &ValidateLibraryTarget, &TransferLibraryCallback, nullptr))
      SetDlgItemText(window, IDCANCEL, GetText(kCloseText));
    return 0;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

int RunSelectedItemsCommand(HWND frame, unsigned command) {
  const LibraryItemKind kind = LibraryItemKindOf(command);
  if (kind == LibraryItemKind::kMacros) {
    // Never while a macro plays: its keys would land in the copy.
    const auto& playing = GetFrameworkSeams().macroPlaying;
    if (playing && playing()) return 0;
  }
  // The kind must be set before the screen is loaded, because the dialog's first message already
  // reads it for the texts and the list.
  selected = SelectedItemsScreen{0, kind};
  selected.screen = PvLoadScreen(nullptr, kSelectedItemsScreen, frame, &SelectedItemsProc);
  if (!selected.screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  PvRunModal(selected.screen);
  // Takes back the help context that the screen pushed when it opened. When the screen could not
  // be loaded, the function has returned before this.
  PopHelpContext();
  selected.screen = 0;
  return 0;
}
