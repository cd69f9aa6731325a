/*
 * Runs the frame around copying entries from the open folder into another one: it opens both sets
 * of files, keeps the counts and leaves a report. RecordTransfer puts the target's files into
 * dynamic slots of the same file table that holds the open folder's files, so a copy step
 * addresses either side by number alone. Results then go to CountTransferResult, which also gives
 * added entries the template notes and values through ApplyNewEntryDefaults. FinishRecordTransfer
 * undoes the setup and passes the counts to the summary. The open folder's users file stays open
 * from first to last, because rights and options are read from it.
 */
#include "exchange/transfer_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <memory>
#include <vector>

#include "core/checked_format.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "data/new_folder.h"
#include "data/record_context.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/file_structure.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "exchange/transfer_summary.h"
#include "folders/access.h"
#include "folders/folder_command.h"
#include "folders/login.h"
#include "platform/files/file_replacement.h"

// RecordTransfer fills the state it is given but does not set this pointer. Until it points at
// that state, counting and the new-entry defaults return without doing anything.
TransferState* CurrentTransfer = nullptr;

namespace {

FileTable& Main() { return MainFileTable(); }

// The fields of entry records a duplicate is compared by. Places are offsets in
// EntryRecord; the texts are the labels of the change notes.
#define TEXT_ROW(field, member, text) \
  EntryFieldRow{field, offsetof(EntryRecord, member), sizeof(EntryRecord::member), FieldCompare::kText, text}
// A phone takes 66 bytes and two field numbers: 22 bytes at its start and 22 bytes at 44; the 22
// bytes between them are not compared. PHONE_ROWS(1, 316) gives fields 17 and 18 at phones + 66
// and phones + 110, labelled 316 and 317.
#define PHONE_ROWS(n, text)                                                                                    \
  EntryFieldRow{15 + 2 * (n), offsetof(EntryRecord, phones) + 66 * (n), 22, FieldCompare::kText, text},       \
      EntryFieldRow{16 + 2 * (n), offsetof(EntryRecord, phones) + 66 * (n) + 44, 22, FieldCompare::kText, (text) + 1}
#define ADDRESS_ROWS                                                                                             \
  TEXT_ROW(7, address1, 306), TEXT_ROW(8, address2, 307), TEXT_ROW(9, address3, 308), TEXT_ROW(10, address4, 309), \
      TEXT_ROW(11, city, 310), TEXT_ROW(12, state, 311), TEXT_ROW(13, postalCode, 312), TEXT_ROW(14, country, 313)
#define PHONES PHONE_ROWS(0, 314), PHONE_ROWS(1, 316), PHONE_ROWS(2, 318), PHONE_ROWS(3, 320)
// The rows shared by companies, individuals and contacts are defined once, so a field number, and
// with it a mask bit, means the same for each kind.
constexpr EntryFieldRow kOwnerFlagRow{24, offsetof(EntryRecord, privateFlag), 2, FieldCompare::kOwnerFlag, 323};
constexpr EntryFieldRow kAddressRow{25, offsetof(EntryRecord, listRowWord), 2, FieldCompare::kAddressReference, 1445};
constexpr EntryFieldRow kOwnerRow{28, offsetof(EntryRecord, owner), kOwnerFieldSize, FieldCompare::kText, 332};

// A company's name lies in Last_Name but is listed as field 6 with label 1435, the same as an
// individual's Company field, so one mask bit covers the company name in both kinds.
const EntryFieldRow kCompanyRows[] = {
    ADDRESS_ROWS, PHONES, kOwnerFlagRow, kAddressRow, kOwnerRow,
    EntryFieldRow{6, offsetof(EntryRecord, Last_Name), 80, FieldCompare::kText, 1435}};
// Rows do not stand in the order of their field numbers: fields 3, 1 and 2 come last. Find a row
// by its field member, not by its index.
const EntryFieldRow kIndividualRows[] = {
    TEXT_ROW(0, MrMs, 299), TEXT_ROW(4, Position, 303), TEXT_ROW(5, salutation, 304), TEXT_ROW(6, Company, 1435),
    ADDRESS_ROWS, PHONES, kOwnerFlagRow, kAddressRow, kOwnerRow, TEXT_ROW(3, Last_Name, 302),
    TEXT_ROW(1, First_Name, 300), TEXT_ROW(2, middleInitial, 301)};
// Contacts have no rows for names or address fields, so a comparison through this table does not
// see a difference there.
const EntryFieldRow kContactRows[] = {
    TEXT_ROW(0, MrMs, 299), TEXT_ROW(4, Position, 303), TEXT_ROW(5, salutation, 304), PHONES, kAddressRow,
    EntryFieldRow{26, offsetof(EntryRecord, contactOption), 2, FieldCompare::kFlag, 1438},
    EntryFieldRow{27, offsetof(EntryRecord, splitOffContact), 2, FieldCompare::kFlag, 1439}, kOwnerFlagRow, kOwnerRow};
const EntryFieldRow kCompanyAddressRows[] = {ADDRESS_ROWS};
const EntryFieldRow kIndividualAddressRows[] = {TEXT_ROW(6, Company, 1435), ADDRESS_ROWS};
// The sizes count the expanded macros, for example 3 texts, 8 phone rows, the address row, 2 flags
// and 2 owner rows make 16 for contacts. Adding a row means changing the number here.
static_assert(std::size(kCompanyRows) == 20 && std::size(kIndividualRows) == 26 && std::size(kContactRows) == 16 &&
              std::size(kCompanyAddressRows) == 8 && std::size(kIndividualAddressRows) == 9);

// Indexed by EntryFieldTableKind, so the order here must follow that enum.
const EntryFieldTable kFieldTables[] = {
    {kCompanyRows, std::size(kCompanyRows)},
    {kIndividualRows, std::size(kIndividualRows)},
    {kContactRows, std::size(kContactRows)},
    {kCompanyAddressRows, std::size(kCompanyAddressRows)},
    {kIndividualAddressRows, std::size(kIndividualAddressRows)}};

// Pairs a target slot with the open folder's file that lends it its fixed name, record length and
// structure. The counter and log slots have no such pair and are set up separately.
struct SlotFile {
  DataFileNumber slot;
  DataFileNumber source;
  bool counter;  // shares the target's id counter
};
// In the order they are opened.
constexpr SlotFile kSlotFiles[] = {
    {kTargetEntrySlot, kEntryFile, true},        {kTargetValueSlot, kFieldValueFile, false},
    {kTargetTaskSlot, kTaskFile, true},          {kTargetDocumentSlot, kDocumentFile, true},
    {kTargetNoteSlot, kNoteFile, true},          {kTargetAppointmentSlot, kAppointmentFile, true},
    {kTargetUsersSlot, kUsersFile, false},       {kTargetDefinitionSlot, kDefinitionFile, true}};
// The users file is left out because it is opened before these and closed after them.
constexpr DataFileNumber kSourceFiles[] = {kEntryFile, kFieldValueFile, kTaskFile, kDocumentFile,
                                           kNoteFile, kAppointmentFile, kDefinitionFile};

// Copies the bytes because the offset need not be aligned for a 16-bit read. The caller keeps
// offset + 2 within the record.
int16_t WordAt(const UserFileRecord& record, size_t offset) {
  int16_t value;
  std::memcpy(&value, record.bytes + offset, sizeof value);
  return value;
}

// Must run while the users file is open, which is why the cleanup paths call it just before
// closing that file.
void ReadCurrentUser() { GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, 0, nullptr); }

const char* OwnerNameOf(DataFileNumber source) { return source == kUsersFile ? GetUsersFileOwnerName() : ""; }

// Whether the target holds anything under an entry key in a slot of the
// field-value or note layout: the template of new entries.
bool HasRecordsOf(DataFileNumber slot, const char* id) {
  // At most 23 characters are copied into the zeroed key, so it stays terminated even for a longer
  // id.
  char key[256] = {};
  std::strncpy(key, id, 23);
  // The buffer is sized from the slot's own record length, so the slot has to be set up before
  // this is called.
  std::vector<uint8_t> record(Main()[slot].recordLength + 16);
  uint32_t length = static_cast<uint32_t>(record.size());
  // Notes are found by entry through key 3, field values through key 0.
  const int keyNumber = slot == kTargetNoteSlot ? 3 : 0;
  if (GetRecord(rm::kGetGreaterOrEqual, slot, record.data(), &length, key, keyNumber, kNoLock, Main()) != 0)
    return false;
  const size_t idOffset = slot == kTargetNoteSlot ? offsetof(NoteRecord, entry) : 0;
  // The search returns the first record at or after the key, which may belong to the next entry.
  // Only a matching id proves that the entry itself has records.
  return CollateCompareN(reinterpret_cast<const char*>(record.data()) + idOffset, id, 24) == 0;
}

// Gives the bit that is tested against a definition's appliesTo. Companies, individuals and
// contacts have 1, 2 and 4, kind 5 has all three (7), and addresses get 0, which matches no
// definition.
int16_t FlagsOfKind(const EntryRecord& entry) {
  switch (entry.RecType[0]) {
    case '1': return 1;
    case '2': return 2;
    case '3': return 4;
    case '5': return 7;
    default: return 0;
  }
}

}  // namespace

const EntryFieldTable& GetEntryFieldTable(EntryFieldTableKind kind) { return kFieldTables[kind]; }

// For addresses the second character decides: "42" gets the individual address table, any other
// "4" the company one. The result points into static tables, so it stays valid and is not freed.
const EntryFieldTable* EntryFieldTableOf(const EntryRecord& record) {
  switch (record.RecType[0]) {
    case '1': return &kFieldTables[kCompanyFields];
    case '2': return &kFieldTables[kIndividualFields];
    case '3': return &kFieldTables[kContactFields];
    case '4': return &kFieldTables[record.RecType[1] == '2' ? kIndividualAddressFields : kCompanyAddressFields];
    default: return nullptr;
  }
}

bool RunningUserMaySee(int privateFlag, const char* owner, size_t ownerWidth) {
  // The owner field may fill its whole width without a terminator. The zeroed copy is one byte
  // longer, so the text passed on always ends.
  char text[kOwnerFieldSize + 1] = {};
  std::memcpy(text, owner, std::min<size_t>(ownerWidth, kOwnerFieldSize));
  // The rights come from the shared user buffer, not from a fresh read, so that buffer must hold
  // the running user's record when this is called.
  const int others = UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate;
  return CanAccessOwner(kCurrentGroupTable, CurrentUserId, privateFlag, text, others, SecurityOn) == 1;
}

// Needs the users file open. When the settings record cannot be read, the state keeps the values
// it had, which after RecordTransfer's reset are all zero.
void LoadTransferOptions(TransferState& state) {
  auto record = std::make_unique<UserFileRecord>();
  if (GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, 0, record.get()) != 0) return;
  std::memcpy(&state.takeOverMask, record->bytes + 1012, sizeof state.takeOverMask);
  state.noteTextSet = WordAt(*record, 1028) != 0;
  // The cast to unsigned comes first so that a word with its top bit set is not sign-extended; the
  // mask then keeps the five table bits. A stored 0xFFFF becomes 31.
  state.tablesMask = static_cast<uint16_t>(WordAt(*record, 1030)) & kTransferAllTables;
  state.recordChangesInNotes = WordAt(*record, 1032) != 0;
  state.replaceDuplicates = WordAt(*record, 1034) != 0;
  state.synchroniseByStamps = WordAt(*record, 1036) != 0;
  state.stampTransferredEntries = WordAt(*record, 1060);
  state.reservedFieldSetting = record->bytes[1102];
}

// ---- Rights -----------------------------------------------------------------------

namespace {

// Reads the user's record and demands the low four bits in each of the first `words` rights words,
// at most six. A word of 0x1F passes, 0x07 does not. An unreadable record is refused with the same
// message as missing rights.
int CheckTransferRights(DataFileNumber usersFile, const char* userId, int words) {
  auto record = std::make_unique<UserFileRecord>();
  if (GetUserFileRecord(usersFile, userId, kUserRecordKind, 0, record.get()) == 0) {
    // The six rights words lie at 994, 998, 1000, 1002, 1006 and 1008.
    constexpr size_t kRightsOffsets[] = {994, 998, 1000, 1002, 1006, 1008};
    bool granted = true;
    for (int i = 0; i < words; ++i) granted = granted && (WordAt(*record, kRightsOffsets[i]) & 0x0F) == 0x0F;
    if (granted) return 0;
  }
  ShowInfoMessage(kNoTransferRightsText);
  return -1;
}

}  // namespace

// Handed to FolderLogin as its callback, so it takes no arguments and looks up the user through
// the target's users slot.
int CheckTargetTransferRights() {
  return CheckTransferRights(kTargetUsersSlot, GetFileUserId(kTargetUsersSlot), 6);
}

// Asks for the first five words only; the one at 1008 matters just for a target that is logged in
// to.
int CheckCurrentTransferRights() { return CheckTransferRights(kUsersFile, CurrentUserId, 5); }

// ---- Setting up and finishing ---------------------------------------------------------

void ReleaseTransferTarget() {
  FileTable& files = Main();
  // Works on a half-finished setup too: a slot that was never opened skips the closing loop and is
  // just freed. A slot opened more than once is closed until its count is zero before it is freed.
  for (DataFileNumber slot = kTargetEntrySlot; slot <= kTargetLogSlot; ++slot) {
    while (files[slot].openCount > 0) CloseDataFile(slot, files);
    FreeDynamicFile(slot, files);
  }
  SetSecondDefinitionsFile(-1);
}

// The order is fixed by what each step needs: options from the users file, then the folder on
// disk, the source files, the slots, the login and the opening of the target. Failures before
// `fail` is defined release by hand what is open by then.
int RecordTransfer(const FolderCommand* command, HWND owner, const char* targetPath, char* targetUser,
                   TransferState& state, int mode) {
  // Wipes the whole state, so anything the caller wants in it, such as the start time, has to be
  // set after this call.
  state = TransferState{};
  targetUser[0] = 0;
  FileTable& files = Main();
  // The open folder's users file stays open for the whole transfer: the owner
  // rules and the settings of the running user are read from it.
  if (OpenDataFile(kUsersFile, rm::kOpenNormal, GetUsersFileOwnerName(), 0, files, 0) != 0) return -1;
  LoadTransferOptions(state);
  auto system = std::make_unique<UserFileRecord>();
  // The system record chooses the open mode of the target's files. It needs both a successful read
  // and a transferWord of 1 to get the accelerated mode.
  const int openMode = GetUserFileRecord(kUsersFile, GetText(73), kSystemRecordKind, 0, system.get()) == 0 &&
                               system->system.transferWord == 1
                           ? rm::kOpenAccelerated
                           : rm::kOpenNormal;
  ReadCurrentUser();
  // A folder receives entries directly; a directory without any of a folder's
  // files becomes a new folder, filled in bulk. A directory that holds some of
  // them but not the entries is something else, and is left alone.
  char entries[kFilePathSize] = {};
  const std::string entryFileName = GetFixedFileName(kEntryFile);
  JoinFolderPath(entries, targetPath, entryFileName.c_str());
  if (mode != kTransferIntoOpenFolder && !FileExists(entries)) {
    // Empty means that none of the eight listed files is there; other files in the directory do
    // not count.
    bool empty = true;
    for (const SlotFile& s : kSlotFiles) {
      char path[kFilePathSize] = {};
      JoinFolderPath(path, targetPath, GetFixedFileName(s.source));
      empty = empty && !FileExists(path);
    }
    // A command reaches only folders that exist, and makes none.
    bool made = !command && empty && CreateDirectoryPath(targetPath, true) == 0;
    if (made) {
      // The new folder's files as a new folder of the program gets them, with the
      // first records of its users and settings.
      // (Files a context does not serve are not the folder's; what counts is that
      // the entries and the users are there.)
      RecordContext folder(targetPath);
      // The context lives only inside this block, so it is gone before the same files are opened
      // through the slots.
      if (folder.IsUsable()) CreateMissingDataFiles(folder.Table());
      char users[kFilePathSize] = {};
      JoinFolderPath(users, targetPath, GetFixedFileName(kUsersFile));
      made = folder.IsUsable() && FileExists(entries) && FileExists(users);
    }
    if (!made) {
      CloseDataFile(kUsersFile, files);
      ShowInfoMessage(kNotAFolderYetText, targetPath);
      return -1;
    }
    state.newTarget = 1;
  }
  for (DataFileNumber file : kSourceFiles) {
    // On failure only the files before the failed one are closed, since the failed one and those
    // after it were not opened.
    if (OpenDataFile(file, rm::kOpenNormal, "", 0, files, 0) != 0) {
      for (DataFileNumber opened : kSourceFiles) {
        if (opened == file) break;
        CloseDataFile(opened, files);
      }
      CloseDataFile(kUsersFile, files);
      return -1;
    }
  }
  // Usable only from here on, because it closes every source file and so counts on all of them
  // being open. It returns -1 so that a failing step can end with one statement.
  auto fail = [&] {
    ReleaseTransferTarget();
    for (DataFileNumber file : kSourceFiles) CloseDataFile(file, files);
    ReadCurrentUser();
    CloseDataFile(kUsersFile, files);
    return -1;
  };
  // Slots left over from earlier use are freed when nobody has them open, so that the setup below
  // can take them.
  for (DataFileNumber slot = kTargetEntrySlot; slot <= kTargetLogSlot; ++slot)
    if (files[slot].openCount == 0) FreeDynamicFile(slot, files);
  int existed = 0;
  // Comes before the loop because each slot set up there names the counter slot, the log slot or
  // both.
  if (SetUpSecondDatabaseLogFiles(kTargetCounterSlot, kTargetLogSlot, targetPath, &existed,
                                  mode == kTransferIntoOpenFolder ? 0 : 1) != 0)
    return fail();
  for (const SlotFile& s : kSlotFiles) {
    const std::string name = GetFixedFileName(s.source);
    if (SetUpDynamicFile(s.slot, GetFixedDisplayText(s.source), GetFixedRecordLength(s.source), s.source,
                         s.counter ? kTargetCounterSlot : -1, kTargetLogSlot, files) != 0)
      return fail();
    JoinFolderPath(files[s.slot].path, targetPath, name.c_str());
  }
  SetSecondDefinitionsFile(kTargetDefinitionSlot);
  if (mode == kTransferIntoOpenFolder) {
    // The open folder itself receives what an import holds: its own user, its own
    // database, and full transfer rights of that user.
    CopyTextField(targetUser, kUserNameSize + 1, CurrentUserId);
    SetSecondFolderUserId(CurrentUserId);
    SetDatabaseNumber(kTargetEntrySlot, GetDatabaseNumber(kEntryFile));
    SetChangeLogging(kTargetEntrySlot, IsChangeLogging(kEntryFile));
    // An import skips the login and with it the rights callback, so the rights are checked here.
    if (CheckCurrentTransferRights() != 0) return fail();
  } else {
    bool cloned = true;
    // The && stops the cloning at the first failure; the later files are then not touched. Cloning
    // comes before the login because the login works on the target's users file.
    for (const SlotFile& s : kSlotFiles)
      cloned = cloned && CloneFileStructure(s.source, s.slot, -1, &existed, OwnerNameOf(s.source), files) == 0;
    if (!cloned) return fail();
    char password[kUserNameSize + 1] = {};
    if (FolderLogin(command, owner, kTargetUsersSlot, targetUser, password, CheckTargetTransferRights) != 0)
      return fail();
    std::memset(password, 0, sizeof password);
  }
  for (const SlotFile& s : kSlotFiles) {
    // The users file is always opened in normal mode, whatever the system record asks for the
    // others.
    const int slotMode = s.source == kUsersFile ? rm::kOpenNormal : openMode;
    if (OpenDataFile(s.slot, slotMode, OwnerNameOf(s.source), 0, files, 0) != 0) return fail();
  }
  // The template of new entries of the user who runs the transfer, as the target
  // holds it: whether its values and notes are there to be copied at all.
  const std::string templateId = std::string(GetText(402)) + CurrentUserId;
  const int values = HasRecordsOf(kTargetValueSlot, templateId.c_str());
  const int notes = HasRecordsOf(kTargetNoteSlot, templateId.c_str());
  // Each template is probed once and the answer is stored for all four kinds;
  // ApplyNewEntryDefaults picks one by kind index.
  for (int i = 0; i < 4; ++i) {
    state.templateValues[i] = values;
    state.templateNotes[i] = notes;
  }
  return 0;
}

// Releases in the reverse order of the setup: target, source files, running user's record, users
// file. An unconfirmed transfer, an import or a command without a summary path leaves no summary
// and still returns true.
bool FinishRecordTransfer(HWND owner, const FolderCommand* command, const char* targetUser,
                          TransferState& state, bool confirmed, const std::string& summaryPath, int mode) {
  ReleaseTransferTarget();
  FileTable& files = Main();
  for (DataFileNumber file : kSourceFiles) CloseDataFile(file, files);
  ReadCurrentUser();
  CloseDataFile(kUsersFile, files);
  bool written = true;
  if (confirmed && mode != 2) {
    if (command) {
      std::string error;
      if (!summaryPath.empty() && !WriteTransferSummaryFile(summaryPath, state, targetUser, true, &error)) {
        command->SetError(error);
        written = false;
      }
    } else {
      RunTransferSummaryDialog(owner, state, targetUser, true);
    }
  }
  return written;
}

// ---- Counting and the defaults of new entries -------------------------------------------

void CountTransferResult(const char* kind, int result, const char* targetUser) {
  TransferState* state = CurrentTransfer;
  if (!state || !kind) return;
  // Kinds 3 and 4 have groups of their own; everything else counts as an entry.
  TransferCounts& counts = kind[0] == '3' ? state->contacts : kind[0] == '4' ? state->addresses : state->entries;
  switch (result) {
    // A new id is also an addition: result 1 for a contact raises newIds and contacts.added,
    // result 3 only the latter.
    case 1: ++state->newIds; [[fallthrough]];
    case 3:
      ++counts.added;
      // The defaults are taken for the record in EntryBuffer, so the entry just written must still
      // be there when its result is counted. Addresses get none.
      if (kind[0] == '1' || kind[0] == '2' || kind[0] == '3') ApplyNewEntryDefaults(EntryBuffer, targetUser);
      break;
    case 2: ++counts.skipped; break;
    case 4:
    case 6: ++counts.updated; break;
    case 7: ++counts.deleted; break;
    default: break;
  }
}

void ApplyNewEntryDefaults(const EntryRecord& entry, const char* targetUser) {
  TransferState* state = CurrentTransfer;
  if (!state || !targetUser) return;
  int kind;
  switch (entry.RecType[0]) {
    case '1': kind = 0; break;
    case '2': kind = 1; break;
    // The second character tells the parent: "32" is a contact of an individual (3), any other
    // contact one of a company (2).
    case '3': kind = entry.RecType[1] == '2' ? 3 : 2; break;
    default: return;
  }
  const std::string templateId = std::string(GetText(402)) + targetUser;
  FileTable& files = Main();
  const EntryKey target = entry.key;
  // Notes of the template go to companies and individuals only.
  if (state->templateNotes[kind] && kind < 2) {
    auto note = std::make_unique<NoteRecord>();
    char key[256] = {};
    std::strncpy(key, templateId.c_str(), 23);
    // The positions are gathered first and the copies written afterwards, so that no insert into
    // this slot falls between two steps of the walk.
    std::vector<int32_t> positions;
    uint32_t length = kNoteRecordSize;
    // The walk ends at the first note of another id or of a contact, so only notes of the template
    // entry itself are taken.
    for (int s = GetRecord(rm::kGetGreaterOrEqual, kTargetNoteSlot, note.get(), &length, key, 3, kNoLock, files);
         s == 0 && CollateCompareN(note->entry.IDentification, templateId.c_str(), 24) == 0 &&
         note->entry.Contact_Number == 0;
         s = GetRecord(rm::kGetNext, kTargetNoteSlot, note.get(), &length, key, 3, kNoLock, files)) {
      int32_t position = 0;
      uint32_t four = 4;
      if (GetRecordPosition(kTargetNoteSlot, &position, &four, key, 3, files) == 0) positions.push_back(position);
      // The length is passed by address, so it is set again to the full record size before each
      // call.
      length = kNoteRecordSize;
    }
    for (int32_t position : positions) {
      // A direct read takes the wanted position from the first four bytes of the record buffer,
      // which the record then overwrites.
      std::memcpy(note.get(), &position, sizeof position);
      length = kNoteRecordSize;
      if (GetRecordDirect(kTargetNoteSlot, note.get(), &length, key, 3, kNoLock, files) != 0) continue;
      // The copy must not carry the template note's id. It also gets today's date and time below
      // instead of the template's.
      std::memset(&note->id, 0, sizeof note->id);
      note->entry = target;
      note->noteDateValue = GetTodayDate();
      note->noteTimeValue = GetCurrentClockTime();
      length = kNoteRecordSize;
      char insertKey[256] = {};
      InsertRecord(kTargetNoteSlot, note.get(), &length, insertKey, 0, files);
    }
  }
  if (state->templateValues[kind]) {
    const int16_t kindBit = FlagsOfKind(entry);
    // Unlike the notes, whole records are kept here, so the second loop needs no further read of
    // the values.
    std::vector<FieldValueRecord> values;
    FieldValueRecord value{};
    char key[256] = {};
    std::strncpy(key, templateId.c_str(), 23);
    uint32_t length = kFieldValueRecordSize;
    for (int s = GetRecord(rm::kGetGreaterOrEqual, kTargetValueSlot, &value, &length, key, 0, kNoLock, files);
         s == 0 && CollateCompareN(value.entry.IDentification, templateId.c_str(), 24) == 0 &&
         value.entry.Contact_Number == 0;
         s = GetRecord(rm::kGetNext, kTargetValueSlot, &value, &length, key, 0, kNoLock, files)) {
      values.push_back(value);
      length = kFieldValueRecordSize;
    }
    for (FieldValueRecord& v : values) {
      DefinitionRecord definition{};
      char definitionKey[256] = {};
      // The definition key is three 16-bit words: the definition kind, the field number and 0. For
      // field 5 they are kFieldDefinition, 5, 0.
      const uint16_t parts[3] = {kFieldDefinition, v.fieldNumber, 0};
      std::memcpy(definitionKey, parts, sizeof parts);
      uint32_t definitionLength = kDefinitionRecordSize;
      // A template value is copied only when the target defines its field and the field applies to
      // this kind. With appliesTo 3 a contact (bit 4) gets nothing, a company (bit 1) does.
      if (GetRecord(rm::kGetEqual, kTargetDefinitionSlot, &definition, &definitionLength, definitionKey, 0, kNoLock,
                    files) != 0 ||
          (definition.appliesTo & kindBit) == 0)
        continue;
      v.entry = target;
      length = kFieldValueRecordSize;
      char insertKey[256] = {};
      InsertRecord(kTargetValueSlot, &v, &length, insertKey, 0, files);
    }
  }
}

// ---- Notes ----------------------------------------------------------------------------

int32_t WriteHistoryNote(DataFileNumber file, const char* entryId, uint16_t contactNumber,
                         const std::string& text, int32_t position) {
  // Empty text writes nothing and returns -1, the same result as a failed write.
  if (text.empty()) return -1;
  FileTable& files = Main();
  auto note = std::make_unique<NoteRecord>();
  char key[256] = {};
  uint32_t length = kNoteRecordSize;
  int status;
  if (position >= 0) {
    std::memcpy(note.get(), &position, sizeof position);
    // Read under a lock because the text is extended and written back; another change in between
    // would be lost.
    status = GetRecordDirect(file, note.get(), &length, key, 0, kLockWait, files);
    if (status != 0) return -1;
    // New text goes behind the old. The note keeps its entry key, so entryId and contactNumber
    // have no effect in this branch, while date and time move to the latest addition.
    std::string joined = FieldText(note->text) + text;
    CopyTextField(note->text, sizeof note->text, joined.c_str());
    note->noteDateValue = GetTodayDate();
    note->noteTimeValue = GetCurrentClockTime();
    length = kNoteRecordSize;
    status = UpdateRecord(file, note.get(), &length, key, 0, files);
  } else {
    InitNoteRecord(note.get());
    note->entry = MakeEntryKey(entryId, contactNumber);
    note->noteType = 4;
    note->noteDateValue = GetTodayDate();
    note->noteTimeValue = GetCurrentClockTime();
    CopyTextField(note->text, sizeof note->text, text.c_str());
    status = InsertRecord(file, note.get(), &length, key, 0, files);
  }
  if (status != 0) return -1;
  int32_t written = -1;
  uint32_t four = 4;
  // Asks for the position of the record just written, so no other call on this file may come in
  // between. Passing the result back as `position` adds later text to the same note.
  if (GetRecordPosition(file, &written, &four, key, 0, files) != 0) written = -1;
  uint32_t unlockLength = 4;
  UnlockRecord(file, &written, &unlockLength, -1, files);
  return written;
}

int AddTransferNote(const char* entryId, const char* noteText) {
  std::string text = GetText(kTransferNoteHeadText);
  text += noteText;
  text += GetText(31);
  // Goes to the open folder's note file, under the entry itself (contact 0). The -1 makes each
  // call a new note.
  return WriteHistoryNote(kNoteFile, entryId, 0, text, -1) >= 0 ? 0 : -1;
}

// ---- The summary file -------------------------------------------------------------------

std::string FormatTransferSummary(const TransferState& state, const char* runningUser, const char* targetUser,
                                  bool direct) {
  // The lines carry no labels, so a reader knows them only by their order: 4 names and times, 10
  // count lines, the new ids and 10 options make 25. Inserting or moving a line changes the
  // meaning of those after it.
  char start[64] = {}, end[64] = {};
  FormatTimeText(start, state.startTime.hour, state.startTime.minute, state.startTime.second, kTimeWithSeconds);
  FormatTimeText(end, state.endTime.hour, state.endTime.minute, state.endTime.second, kTimeWithSeconds);
  auto yesNo = [](long set) { return std::string(GetText(set ? kOptionSetText : kOptionClearText)); };
  // Options that matter only in a direct transfer print the not-applicable text otherwise, which
  // keeps the number of lines the same.
  auto directOnly = [&](long set) { return direct ? yesNo(set) : std::string(GetText(kOptionNotApplicableText)); };
  // The order is added, updated, skipped, deleted: 3 added and 1 skipped print as "3,0,1,0". Where
  // a group does not report one of these, the caller passes 0 to keep four numbers.
  auto counts = [](long a, long b, long c, long d) { return FormatText("%ld,%ld,%ld,%ld\r\n", a, b, c, d); };
  std::string out;
  for (const std::string& line : {std::string(runningUser), std::string(targetUser), std::string(start),
                                  std::string(end)})
    out += line + "\r\n";
  const TransferState& s = state;
  out += counts(s.entries.added, s.entries.updated, s.entries.skipped, 0);
  out += counts(s.contacts.added, s.contacts.updated, s.contacts.skipped, s.contacts.deleted);
  out += counts(s.addresses.added, s.addresses.updated, s.addresses.skipped, s.addresses.deleted);
  out += counts(s.values.added, s.values.updated, s.values.skipped, s.values.deleted);
  out += counts(s.documents.added, 0, s.documents.skipped, s.documents.deleted);
  out += counts(s.notes.added, 0, s.notes.skipped, s.notes.deleted);
  out += counts(s.appointments.added, s.appointments.updated, s.appointments.skipped, s.appointments.deleted);
  out += counts(s.tasks.added, s.tasks.updated, s.tasks.skipped, s.tasks.deleted);
  out += counts(s.definitionsAdded, 0, 0, 0);
  out += counts(s.tableValuesAdded, 0, 0, 0);
  out += FormatText("%ld\r\n", static_cast<long>(s.newIds));
  out += yesNo(s.noteTextSet) + "\r\n";
  out += directOnly(s.recordChangesInNotes) + "\r\n";
  // The options follow this list and not the bit values: documents (8) come before notes (2).
  for (uint32_t bit : {kTransferFieldValues, kTransferDocuments, kTransferNotes, kTransferAppointments, kTransferTasks})
    out += yesNo(s.tablesMask & bit) + "\r\n";
  out += directOnly(s.replaceDuplicates) + "\r\n";
  out += directOnly(s.synchroniseByStamps) + "\r\n";
  out += yesNo(s.stampTransferredEntries) + "\r\n";
  return out;
}

// An empty path counts as success and leaves *error alone; for any other path error must not be
// null.
bool WriteTransferSummaryFile(const std::string& path, const TransferState& state, const char* targetUser,
                              bool direct, std::string* error) {
  if (path.empty()) return true;
  // The name is made canonical, and only a regular file (or a free name) is
  // replaced: never a directory, a device or the file behind a symbolic link.
  QFileInfo given(NativePath(path.c_str()));
  // Qt returns an empty canonical path when the directory does not exist, so that case ends here;
  // the directory is not created.
  const QString directory = QFileInfo(given.absolutePath()).canonicalFilePath();
  if (directory.isEmpty()) {
    *error = FormatText(GetText(kSummaryNotWrittenText), path.c_str());
    return false;
  }
  // Links in the directory part are resolved by now, but the last name is kept as given so that a
  // link there can still be recognised.
  QFileInfo target(QDir(directory).filePath(given.fileName()));
  // The link test stands on its own because exists() follows links and is false for one whose
  // destination is gone. A path ending in a separator has no file name and is refused as well.
  if (given.fileName().isEmpty() || target.isSymLink() || (target.exists() && !target.isFile())) {
    *error = FormatText(GetText(kSummaryNotWrittenText), path.c_str());
    return false;
  }
  const std::string text = FormatTransferSummary(state, CurrentUserId, targetUser, direct);
  const bool written = ReplaceFileContents(QFile::encodeName(target.absoluteFilePath()).toStdString(), text);
  if (!written) *error = FormatText(GetText(kSummaryNotWrittenText), path.c_str());
  return written;
}
