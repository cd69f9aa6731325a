// The previous generation's files (KVZ?.DAT) and how each old field reaches the
// current records.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/collation.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/creation_parameters.h"
#include "data/data_seams.h"
#include "data/document_records.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/file_structure.h"
#include "data/id_counter.h"
#include "data/income_expense_records.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "data/saved_lists.h"
#include "data/task_records.h"
#include "data/appointment_records.h"
#include "data/user_file_record.h"
#include "folders/folder_conversion.h"
#include "folders/private/conversion_steps.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/recordmanager/record_manager_layouts.h"

namespace conversion {

namespace fs = std::filesystem;

namespace {

// The steps open, write and close the current folder's files through this one table. A file opened
// by RunFileProcedure is therefore already open for the loop it calls, which reaches it here
// without being handed the table.
FileTable& Main() { return MainFileTable(); }

constexpr int32_t kFolderPasswordTexts[] = {2452, 2453, 2454};
constexpr int32_t kOlderUsersOwnerText = 37250;

// The conversion loops reuse one buffer for all records of a file, so it is zeroed first and
// nothing of the previous record survives. The record type's own initializer then sets its
// defaults; a file number without a case keeps plain zeros. Call it before fields are moved, since
// it wipes the whole buffer. The buffer is not resized, so a FieldMover already built on it stays
// valid.
void InitFor(DataFileNumber file, std::vector<uint8_t>& record) {
  std::fill(record.begin(), record.end(), 0);
  void* data = record.data();
  switch (file) {
    case kIncomeExpenseFile: InitIncomeExpenseRecord(data); break;
    case 3: InitIncomeExpenseTotalRecord(data); break;
    case kEntryFile: InitEntryRecord(data); break;
    case kTaskFile: InitTaskRecord(data); break;
    case kDocumentFile: InitDocumentRecord(data); break;
    case kNoteFile: InitNoteRecord(data); break;
    case kAppointmentFile: InitAppointmentRecord(data); break;
    case 8: ClearSavedListBuffer(data); break;
    case kDefinitionFile: InitDefinitionRecord(data); break;
    case 11: InitSavedDefinitionRecord(data); break;
    default: break;
  }
}

// A duplicate key counts as success: the record already in the file stays and the old one is
// passed over. A caller that has to tell the two apart must call InsertRecord itself. The length
// is capped at the buffer size so that no bytes beyond the buffer are written out.
int Insert(DataFileNumber file, std::vector<uint8_t>& record, uint32_t length, const OldFile& old) {
  int status = InsertConverted(file, record.data(), std::min<uint32_t>(length, record.size()), old);
  return status == rm::kStatusDuplicateKey ? 0 : status;
}

// ---- Users -------------------------------------------------------------------------

constexpr uint32_t kOldUserLength = 1566;

// Builds the users file's key: two bytes of kind, then the name. The buffer must hold 256 bytes;
// clearing all of it both terminates a name cut at kUserNameSize - 1 and leaves no remains of an
// earlier key behind the name.
void MakeUsersKey(char* key, int16_t kind, const char* name) {
  std::memset(key, 0, 256);
  std::memcpy(key, &kind, 2);
  std::strncpy(key + 2, name, kUserNameSize - 1);
}

// The current users file read for its system record: the database number taken
// from it.
int TakeDatabaseNumber() {
  // Opens the users file itself, so a caller that has it open closes it first.
  FileTable& table = Main();
  int status = OpenDataFile(kUsersFile, rm::kOpenNormal, GetUsersFileOwnerName(), 0, table, 0);
  if (status) return status;
  // Kind 1 is the system record. If it can't be read, the entry file's database number stays as it
  // was.
  if (GetUserFileRecord(kUsersFile, GetText(73), 1, kNoLock, &UserRecordBuffer) == 0)
    SetDatabaseNumber(kEntryFile, UserRecordBuffer.system.databaseNumber);
  // This read comes last so that the shared UserRecordBuffer is left with the administrator's
  // record, not the system record read above.
  GetUserFileRecord(kUsersFile, MasterUserName, 2, kNoLock, &UserRecordBuffer);
  CloseDataFile(kUsersFile, table);
  return 0;
}

// Writes the current record of {kind, name} from the old record's bytes; adjust
// runs on the record before it is written.
int WriteUserRecord(const OldFile& old, int16_t kind, const char* name,
                    const std::function<void(UserFileRecord&)>& adjust) {
  FileTable& table = Main();
  // The record is read with a lock first, because the status decides between update and insert
  // below: 0 means it exists, key not found means it must be added. Other statuses end the call
  // before anything is changed.
  int status = GetUserFileRecord(kUsersFile, name, kind, kLockWait, &UserRecordBuffer);
  if (status != 0 && status != rm::kStatusKeyNotFound) return status;
  // Only the part the old record really has is laid over the buffer, at most 1566 bytes. Whatever
  // the buffer holds behind it is left alone, so fields that exist only in the current record
  // don't receive old bytes.
  std::memcpy(UserRecordBuffer.bytes, old.data(), std::min<uint32_t>(old.length(), kOldUserLength));
  adjust(UserRecordBuffer);
  uint32_t length = kUserFileRecordSize;
  char key[256] = {};
  int written = status == 0 ? UpdateRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, table)
                            : InsertRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, table);
  // The unlock runs whether or not the write succeeded, and the status returned is that of the
  // write.
  uint32_t unlockLength = 0;
  UnlockRecord(kUsersFile, &UserRecordBuffer, &unlockLength, -2, table);
  return written;
}

// A user record of an older folder: its clear password becomes the current salted
// hashes at once, and the clear text is not kept.
void HashClearPassword(UserFileRecord& record) {
  // The additional byte terminates a password that fills the whole field. The field is cleared
  // before hashing, so an empty password leaves it all zero and no hash is made.
  char clear[kUserPasswordSize + 1] = {};
  std::memcpy(clear, record.user.password, kUserPasswordSize);
  std::memset(record.user.password, 0, sizeof record.user.password);
  if (clear[0]) SetUserPassword(&record, clear);
  std::memset(clear, 0, sizeof clear);
}

// The system record is fetched by its key first, then the file is walked in key order for the user
// records of kind 2. Records of other kinds are passed over in that walk. The result is 0 at the
// end, 1 when Poll asks to stop, or the status of a failed write.
int ConvertUserRecords(Run& run, OldFile& old) {
  char key[256];
  MakeUsersKey(old.key(), 1, GetText(73));
  int status = old.Get(rm::kGetEqual, 0);
  if (status == 0) {
    // A folder needs a database number of its own: record ids carry it, and 0 is
    // no folder's.
    status = WriteUserRecord(old, 1, GetText(73), [](UserFileRecord& record) {
      if (record.system.databaseNumber == 0) record.system.databaseNumber = static_cast<int32_t>(MakeTimeStamp());
    });
    if (status) return status;
  }
  (void)key;
  std::memset(old.key(), 0, 256);
  status = old.Get(rm::kGetFirst, 0);
  while (status == 0) {
    int16_t kind = 0;
    std::memcpy(&kind, old.data(), 2);
    if (kind == 2) {
      if (run.Poll()) return 1;
      char name[kUserNameSize + 1] = {};
      std::memcpy(name, old.data() + 2, kUserNameSize);
      // Cuts the name to the same length that MakeUsersKey uses, and guarantees a terminator.
      name[kUserNameSize - 1] = 0;
      int written = WriteUserRecord(old, 2, name, [&](UserFileRecord& record) {
        uint32_t flags = 0;
        std::memcpy(&flags, record.bytes + 1012, 4);
        // Bits 27 to 30 of the old flags move down to bits 24 to 27, while bits 28 to 31 also keep
        // their old values. Example: 0x48000000 shifted by 27 gives 9; clearing bits 24 to 27
        // leaves 0x40000000, and the result is 0x49000000.
        const uint32_t moved = (flags >> 27) & 0xF;
        flags = (flags & ~0x0F000000u) | (moved << 24);
        std::memcpy(record.bytes + 1012, &flags, 4);
        const uint32_t ports[] = {402, 724, 885};
        for (int i = 0; i < 3; ++i) {
          char port[12] = {};
          // The ports are taken from the old buffer, not from the record, because CopyTextField is
          // writing into the record at the same time. Eleven bytes at most go into the zeroed
          // twelve, so the text is terminated.
          std::memcpy(port, old.data() + ports[i], std::min<uint32_t>(11, kOldUserLength - ports[i]));
          CopyTextField(record.user.ports[i], sizeof record.user.ports[i], port);
        }
        // The administrator gets every right, the windows' as well as the fields': an old
        // record without them would lock everybody out of the folder's security.
        if (CollateCompare(name, MasterUserName) == 0) {
          std::memset(record.user.fieldPermissions, 0xFF, sizeof record.user.fieldPermissions);
          std::memset(record.user.rights, 0xFF, sizeof record.user.rights);
        }
        // Runs inside adjust, before WriteUserRecord writes the record. At this point the password
        // field still holds the clear bytes copied from the old record.
        HashClearPassword(record);
      });
      if (written) return written;
    }
    status = old.Get(rm::kGetNext, 0);
  }
  return 0;
}

// ---- Entries -----------------------------------------------------------------------

void MoveEntry(FieldMover& m, const uint8_t* old) {
  // Moves one old entry into the current layout. Arguments run from the old offset to the new one,
  // and the texts also give a length on both sides. The first byte of the old record selects which
  // field groups exist, because the groups don't apply to all kinds. A skipped group keeps what
  // InitFor put there. MovedEntryFieldOffset repeats many of these moves for saved searches, so a
  // changed destination must be changed there as well.
  const char kind = static_cast<char>(old[0]);
  m.Bytes(0, 1, 8);
  m.Bytes(1, 1, 9);
  m.Text(2, 12, 10, 12);
  m.Word(14, 22);
  m.Text(16, 12, 24, 24);
  m.Word(28, 48);
  m.Text(30, 2, 50, 2);
  m.Text(32, 40, 52, 80);
  m.Word(72, 132);
  m.DateValue(74, 2363);
  m.TimeValue(78, 2387);
  m.DateValue(82, 2375);
  m.TimeValue(86, 2399);
  m.Word(90, 150);
  if (kind != '4') {
    // Four pairs of fields, 50 bytes apart in the old record and 66 in the current one. For n = 2
    // the pair at 192 and 236 goes to 284 and 328. The fourth pair ends at 292, where the retired
    // dates begin.
    for (uint32_t n = 0; n < 4; ++n) {
      m.Text(92 + 50 * n, 44, 152 + 66 * n, 22);
      m.Text(136 + 50 * n, 6, 196 + 66 * n, 22);
    }
  }
  m.Word(300, 416);
  m.Word(302, 418);
  m.Word(304, 420);
  if (kind != '4') {
    m.Text(306, 40, 422, 80);
    m.Text(346, 2, 502, 80);
    m.Text(348, 40, 582, 80);
    m.Text(388, 40, 662, 80);
    m.Text(428, 40, 742, 80);
  }
  if (kind != '3') {
    m.Text(548, 40, 822, 80);
    // The same old field has two destinations: 902 when either of the first two bytes is '2',
    // otherwise 982.
    m.Text(588, 40, kind == '2' || old[1] == '2' ? 902 : 982, 80);
    const uint32_t from[] = {628, 668, 708, 748, 788};
    const uint32_t to[] = {1062, 1142, 1222, 1302, 1382};
    for (int i = 0; i < 5; ++i) m.Text(from[i], 40, to[i], 80);
    m.Text(828, 28, 1462, 80);
  }
  m.Text(856, 365, 1550, 24);
  m.SetLong(1542, 0xFFFFFFFFu);
  m.SetLong(1546, 0x80000000u);
}

// The retired entry fields become user-defined values of the entry just inserted.
int InsertRetiredEntryValues(Run& run, const OldFile& old, const uint8_t* current) {
  // Must run only after the entry was really inserted, because the values are attached to the
  // entry's key. That key is passed as the address of offset 24 in the current record, where
  // MoveEntry put the old text from 16, with the old word from 28 behind it at 48.
  const uint8_t* data = old.data();
  const uint32_t dates[] = {292, 296};
  for (int i = 0; i < 2; ++i) {
    const uint32_t at = dates[i];
    // A date is four bytes, the last two being the year. A zero second byte means no date was
    // entered, and a record too short to hold all four bytes is treated the same way; neither gets
    // a value.
    if (at + 4 > old.length() || data[at + 1] == 0) continue;
    uint16_t year = 0;
    std::memcpy(&year, data + at + 2, 2);
    // The old order is reversed here. Bytes 15 and 3 followed by the year 1998 become {1998, 3,
    // 15}.
    CalendarDate date{year, data[at + 1], data[at]};
    if (int status = InsertFieldValue(current + 24, run.ConvertedDateField(i), &date, nullptr)) return status;
  }
  if (468 < old.length() && data[468]) {
    // The text may fill its 40 bytes without a terminator, or be cut off by the end of the record,
    // so the scan stops at whichever limit comes first.
    std::string text(reinterpret_cast<const char*>(data + 468), strnlen(reinterpret_cast<const char*>(data + 468),
                                                                           std::min<uint32_t>(40, old.length() - 468)));
    if (int status = InsertFieldValue(current + 24, run.ConvertedTextField(), nullptr, text.c_str())) return status;
  }
  return 0;
}

}  // namespace

// A text that isn't found gives an empty string instead of null, so the result can be passed on as
// a C string without a check.
const char* OlderUsersOwnerName() {
  const char* name = GetText(kOlderUsersOwnerText);
  return name ? name : "";
}

// Tells a saved search where an entry field now lies, so its criterion keeps pointing at the same
// data. Example: 92 gives 152, as in MoveEntry. An offset without a pair is returned unchanged.
uint16_t MovedEntryFieldOffset(uint16_t old) {
  static const uint16_t moves[][2] = {
      {14, 22},   {16, 24},   {32, 52},    {92, 152},   {136, 196},  {142, 218},  {186, 262},
      {192, 284}, {236, 328}, {242, 350},  {286, 394},  {306, 422},  {346, 502},  {348, 582},
      {388, 662}, {428, 742}, {548, 822},  {588, 982},  {628, 1062}, {668, 1142}, {708, 1222},
      {748, 1302}, {788, 1382}, {828, 1462}};
  for (const auto& move : moves)
    if (move[0] == old) return move[1];
  return old;
}

// Calls convert for the records that could be read, in key order or in the file's physical order.
// With stopAtFailedRead false, a record that is too long for the buffer or has a damaged variable
// part is passed over and the walk goes on behind it. The first other nonzero status, such as the
// end of the file, ends the loop. A nonzero result of convert stops at once and is returned; a
// stop asked for by Poll gives 1.
int ReadEveryRecord(Run& run, OldFile& old, bool byKey, bool stopAtFailedRead, const std::function<int()>& convert) {
  std::memset(old.key(), 0, 256);
  int status = byKey ? old.Get(rm::kGetFirst, 0) : old.StepFirst();
  while (status == 0 || (!stopAtFailedRead && (status == rm::kStatusDataBufferTooShort ||
                                               status == rm::kStatusVariablePartDamaged))) {
    if (run.Poll()) return 1;
    if (status == 0) {
      if (int result = convert()) return result;
    }
    status = byKey ? old.Get(rm::kGetNext, 0) : old.StepNext();
  }
  return 0;
}

// The frame shared by the file steps: ask, create the target files, open them, set the
// supplemental indexes aside if wanted, open and check the old file, run the procedure's loop,
// build the indexes again and close. The loop can rely on its target files being open and gets one
// zeroed buffer of the target's fixed length. The result is 0 when done or declined, 1 for a stop
// or an unusable old file, otherwise a record manager status.
int RunFileProcedure(Run& run, const FileProcedure& p) {
  FileTable& table = Main();
  if (p.askAndCreate) {
    const int answer = run.AskReplaceTargetFile(p.target);
    // Answer 1 keeps the existing target, which counts as a finished step. A negative answer gives
    // 1, the same result as a stop.
    if (answer == 1) return 0;
    if (answer < 0) return 1;
  }
  std::vector<uint8_t> current(GetFixedRecordLength(p.target), 0);
  std::vector<DataFileNumber> opened;
  // Closes in reverse order of opening and empties the list, so only files that were really opened
  // are closed, and a second call does nothing.
  auto closeAll = [&] {
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) CloseDataFile(*it, table);
    opened.clear();
  };
  std::vector<DataFileNumber> created = p.askAndCreate ? std::vector<DataFileNumber>{p.target} : std::vector<DataFileNumber>{};
  created.insert(created.end(), p.alsoCreate.begin(), p.alsoCreate.end());
  // All files are created before the first one is opened. The comma in the return closes what is
  // open and then yields the status.
  for (DataFileNumber file : created)
    if (int status = RecreateFile(file)) return closeAll(), status;
  std::vector<DataFileNumber> toOpen{p.target};
  toOpen.insert(toOpen.end(), p.alsoCreate.begin(), p.alsoCreate.end());
  toOpen.insert(toOpen.end(), p.alsoOpen.begin(), p.alsoOpen.end());
  for (DataFileNumber file : toOpen) {
    if (int status = OpenDataFile(file, rm::kOpenAccelerated, "", 0, table, 0)) return closeAll(), status;
    opened.push_back(file);
  }
  std::vector<uint8_t> stat(rm::kStatBufferSize, 0);
  // Dropping the supplemental indexes spares the record manager from updating them at each insert.
  // The file's statistics are read before the drop because they are the only description from
  // which the indexes can be made again.
  const bool rebuild = run.rebuildKeys() && run.generation() == Generation::kPrevious;
  if (rebuild) {
    if (GetFileStat(p.target, stat.data(), table) != 0)
      stat.clear();
    else
      DropSupplementalIndexes(p.target, stat.data(), stat.size(), 1, table);
  }
  int result = 0;
  {
    const FileGroup* group = GroupOfFile(p.target);
    // The old file lives only in this block, so it is gone before the indexes are built.
    OldFile old(run, p.letter, p.oldLength, group ? group->displayText : 0);
    int status = old.Open("");
    if (status == rm::kStatusFileNotFound) {
      ShowErrorMessage(kMissingOldFileText, old.path().c_str());
      return closeAll(), 1;
    }
    if (status) return closeAll(), status;
    // A file whose stated record length lies outside the expected range isn't read at all, since
    // the loops pick fields by fixed offsets.
    if (!old.CheckRecordLength(p.leastStated, p.mostStated)) return closeAll(), 1;
    if (group) run.ShowFileName(group->displayText);
    result = p.loop(old, current);
  }
  if (result == 0 && rebuild && !stat.empty())
    result = CreateSupplementalIndexes(p.target, stat.data(), stat.size(), 1, kCheckingRecordsText, table);
  closeAll();
  return result;
}

// Unlike the other files, the users file carries the folder's password, so this step has its own
// sequence. The password is asked even if the user keeps the current users file, because the
// remaining steps still read the old folder. Nothing is created or written until it has been
// accepted.
int ConvertPreviousUsers(Run& run) {
  FileTable& table = Main();
  const bool hadCurrent = fs::exists(table[kUsersFile].path);
  const int answer = run.AskReplaceTargetFile(kUsersFile);
  if (answer < 0) return 1;
  const bool keepCurrent = answer == 1;
  OldFile old(run, 'U', kOldUserLength, 12);
  int status = old.Open(OlderUsersOwnerName());
  if (status == rm::kStatusFileNotFound) {
    ShowErrorMessage(kMissingOldFileText, old.path().c_str());
    return 1;
  }
  if (status) return status;
  if (!old.CheckRecordLength(16, kOldUserLength)) return 1;

  // The old folder's password, when it has one, before anything is written.
  MakeUsersKey(old.key(), 1, GetText(73));
  const bool haveSystem = old.Get(rm::kGetEqual, 0) == 0;
  int32_t protection = 0;
  if (haveSystem) std::memcpy(&protection, old.data() + 48, 4);
  // Only the low 16 bits decide whether a password is asked. A missing system record leaves the
  // value 0, and then there is no question.
  if (protection & 0xFFFF) {
    MakeUsersKey(old.key(), 2, MasterUserName);
    char masterPassword[kUserPasswordSize + 1] = {};
    if (old.Get(rm::kGetEqual, 0) == 0) std::memcpy(masterPassword, old.data() + 14, kUserPasswordSize);
    // Room for 12 characters and the terminator.
    char typed[13] = {};
    const bool given = AskFolderPassword(run.owner().widget(), typed, kFolderPasswordTexts[0], kFolderPasswordTexts[1],
                                         kFolderPasswordTexts[2]) == 1;
    // The comparison has to come before the two buffers are cleared, since its outcome is needed
    // afterwards.
    const bool right = given && CollateCompare(typed, masterPassword) == 0;
    std::memset(typed, 0, sizeof typed);
    std::memset(masterPassword, 0, sizeof masterPassword);
    // A cancelled dialog ends the step silently; a wrong password shows a message first. Both give
    // 1, and there is no second try here.
    if (!given) return 1;
    if (!right) {
      ShowInfoMessage(kWrongPasswordText);
      return 1;
    }
  }
  run.BeginBusyWindow();
  // The kept file isn't converted, but its database number is still needed for the entries that
  // later steps write.
  if (keepCurrent) return TakeDatabaseNumber();
  (void)hadCurrent;
  if ((status = RecreateFile(kUsersFile))) return status;
  if ((status = OpenDataFile(kUsersFile, rm::kOpenNormal, GetUsersFileOwnerName(), 0, table, 0))) return status;
  const int result = ConvertUserRecords(run, old);
  // Closed on success and on failure alike. TakeDatabaseNumber then opens the file again and picks
  // up the number that ConvertUserRecords has just written.
  CloseDataFile(kUsersFile, table);
  if (result) return result;
  return TakeDatabaseNumber();
}

// Builds the list without running anything. The steps hold a reference to run, so it must outlive
// the list. The order matters: the definitions file is made before the steps that open it, and
// entries come before field values because that step creates the field-values file and decides
// whether it is to be filled.
std::vector<Step> PreviousSteps(Run& run) {
  std::vector<Step> steps;
  steps.push_back({"users", [&run] { return ConvertPreviousUsers(run); }});

  steps.push_back({"definitions", [&run] {
    FileProcedure p{'X', kDefinitionFile, 44, 44, 44};
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) {
      return ReadEveryRecord(run, old, false, false, [&]() -> int {
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        InitFor(kDefinitionFile, current);
        // Six words move up by 8 bytes: 0 to 8, 2 to 10, and so on up to 10 to 18.
        for (uint32_t i = 0; i < 6; ++i) m.Word(2 * i, 8 + 2 * i);
        m.Text(12, 32, 102, 30);
        const uint16_t kind = m.OldWord(0), number = m.OldWord(2);
        // Definition 60013 is not carried over; returning 0 goes on to the next record. Definition
        // 60014 of kind 1 is kept, but its name is replaced by the program's own text.
        if (number == 60013) return 0;
        if (kind == 1 && number == 60014) CopyTextField(reinterpret_cast<char*>(current.data() + 102), 30, GetText(98));
        return Insert(kDefinitionFile, current, kDefinitionRecordSize, old);
      });
    };
    return RunFileProcedure(run, p);
  }});

  steps.push_back({"entries", [&run] {
    // The entries step also makes the field-values file; the user decides on each.
    const int entries = run.AskReplaceTargetFile(kEntryFile);
    if (entries < 0) return 1;
    if (entries == 1) {
      // If the existing entries stay, the old field values must not be added to them, so the later
      // step is switched off too.
      run.skipFieldValues = true;
      return 0;
    }
    const int values = run.AskReplaceTargetFile(kFieldValueFile);
    if (values < 0) return 1;
    run.skipFieldValues = values == 1;
    // The questions were asked above, so the procedure is told not to ask again and lists the
    // files to create itself.
    FileProcedure p{'C', kEntryFile, 1221, 1221, 1221, false, {kEntryFile, kFieldValueFile}, {kDefinitionFile}};
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) {
      // Held outside the record callback so that the switch stays at 0 for the whole walk, not
      // just for one entry.
      SwitchHold hold(EntryChangeStampEnabled, 0);
      return ReadEveryRecord(run, old, false, false, [&]() -> int {
        InitFor(kEntryFile, current);
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        MoveEntry(m, old.data());
        uint32_t length = kEntryRecordSize;
        char key[256] = {};
        // InsertRecord is called directly because Insert reports a duplicate as success. The
        // retired values would then be added to an entry that was already there.
        int status = InsertRecord(kEntryFile, current.data(), &length, key, 0, Main());
        if (status == rm::kStatusDuplicateKey) return 0;
        if (status) {
          ShowErrorMessage(kInsertFailedText, old.path().c_str(), status);
          return status;
        }
        return InsertRetiredEntryValues(run, old, current.data());
      });
    };
    return RunFileProcedure(run, p);
  }});

  steps.push_back({"field values", [&run] {
    if (run.skipFieldValues) return 0;
    // Neither asks nor creates: the entries step made this file and has already put the retired
    // entry fields into it. Creating it again would lose them.
    FileProcedure p{'D', kFieldValueFile, 72, 72, 72, false};
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) {
      return ReadEveryRecord(run, old, false, false, [&]() -> int {
        std::fill(current.begin(), current.end(), 0);
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        m.Text(0, 12, 0, 24);
        m.Word(12, 24);
        m.Word(14, 26);
        m.Word(16, 28);
        m.Word(18, 30);
        m.DateValue(20, 244);
        m.Bytes(24, 8, 36);
        // When the first value byte is 0xFF, the whole 120-byte area is filled with 0xFF before
        // the old 40 bytes are laid over its start. Bytes 84 to 163 therefore stay 0xFF instead of
        // zero. The fill has to come first, or it would overwrite the copied value.
        if (m.OldByte(32) == 0xFF) std::memset(current.data() + 44, 0xFF, 120);
        m.Bytes(32, 40, 44);
        return Insert(kFieldValueFile, current, kFieldValueRecordSize, old);
      });
    };
    return RunFileProcedure(run, p);
  }});

  steps.push_back({"notes", [&run] {
    FileProcedure p{'N', kNoteFile, 9278, 38, 9278};
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) {
      return ReadEveryRecord(run, old, false, false, [&]() -> int {
        InitFor(kNoteFile, current);
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        m.Text(0, 12, 8, 12);
        m.Text(12, 12, 20, 24);
        m.Word(24, 44);
        m.Word(26, 46);
        m.Word(28, 48);
        m.DateValue(30, 9338);
        m.TimeValue(34, 9350);
        m.Text(38, 9278 - 38, 122, 9216);
        TakeWriterAsNoteOwner(reinterpret_cast<NoteRecord*>(current.data()));
        // The record is stored only as far as its text reaches: 122 bytes before the text, the
        // text itself and its terminator. Five characters give 5 + 123 = 128.
        const uint32_t length = static_cast<uint32_t>(strnlen(reinterpret_cast<char*>(current.data() + 122), 9215)) + 123;
        return Insert(kNoteFile, current, length, old);
      });
    };
    return RunFileProcedure(run, p);
  }});

  steps.push_back({"tasks", [&run] {
    FileProcedure p{'H', kTaskFile, 222, 54, 222, true, {}, {kDefinitionFile}};
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) {
      return ReadEveryRecord(run, old, false, false, [&]() -> int {
        InitFor(kTaskFile, current);
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        m.Text(0, 12, 8, 12);
        // The old task has one date and one time. Each goes to three places in the current record,
        // so all three start out equal.
        m.DateValue(12, 388);
        m.DateValue(12, 436);
        m.DateValue(12, 460);
        m.TimeValue(16, 400);
        m.TimeValue(16, 448);
        m.TimeValue(16, 472);
        m.Text(20, 12, 28, 24);
        m.Word(32, 52);
        m.DateValue(36, 412);
        m.TimeValue(40, 424);
        m.Word(46, 66);
        m.Text(48, 4, 68, 4);
        m.Word(52, 72);
        m.Text(54, 222 - 54, 268, 120);
        m.SetWord(108, 0);
        m.SetWord(110, 0);
        // A task with 1 here was tied to a retired entry date. It now gets type 3 and the number
        // of the user-defined field that took over the old date at 296, the same field
        // InsertRetiredEntryValues fills. For other values the two words are copied as they are.
        if (m.OldWord(34) == 1) {
          m.SetWord(54, 3);
          m.SetWord(64, run.ConvertedDateField(1));
        } else {
          m.Word(34, 54);
          m.Word(44, 64);
        }
        // 268 bytes before the text, plus text and terminator; the longest text of 119 characters
        // gives 388.
        const uint32_t length = static_cast<uint32_t>(strnlen(reinterpret_cast<char*>(current.data() + 268), 119)) + 269;
        return Insert(kTaskFile, current, length, old);
      });
    };
    return RunFileProcedure(run, p);
  }});

  steps.push_back({"documents", [&run] {
    // The documents file is made without the standard documents of a new folder.
    SwitchHold standard(StandardDocumentsEnabled, 0);
    FileProcedure p{'L', kDocumentFile, 12364, 76, 12364};
    // An old document is a head, piece 0, followed by further pieces with the same document
    // number. They are read in key order, so the pieces come right behind their head. The head
    // becomes one current record, and the contents of all pieces are appended to it in turn.
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) -> int {
      // Taken once, so all documents converted in this run get the same date and time.
      const CalendarDate today = GetTodayDate();
      ClockTime now{};
      int hundredths = 0;
      GetTimeOfDay(&now.hour, &now.minute, &now.second, &hundredths);
      std::memset(old.key(), 0, 256);
      int status = old.Get(rm::kGetGreaterOrEqual, 0);
      while (status == 0) {
        if (run.Poll()) return 1;
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        if (m.OldWord(34) != 0) {  // a piece no head claims
          status = old.Get(rm::kGetNext, 0);
          continue;
        }
        InitFor(kDocumentFile, current);
        m.Text(0, 12, 8, 12);
        m.Text(12, 12, 20, 24);
        m.Word(24, 44);
        m.Word(26, 46);
        m.Word(28, 48);
        m.SetLong(50, 0);
        m.Text(36, 34, 54, 32);
        m.Long(70, 86);
        m.SetDate(offsetof(DocumentRecord, documentDateValue), today);
        m.SetTime(offsetof(DocumentRecord, documentTimeValue), now);
        uint32_t documentNumber = 0;
        std::memcpy(&documentNumber, old.data() + 30, 4);
        uint32_t length = kDocumentHeadSize;
        char key[256] = {};
        int inserted = InsertRecord(kDocumentFile, current.data(), &length, key, 0, Main());
        if (inserted == rm::kStatusDuplicateKey) {
          // The first call received the length by pointer, so it is set again before the second
          // try.
          length = kDocumentHeadSize;
          inserted = InsertRecord(kDocumentFile, current.data(), &length, key, 0, Main());
        }
        // A head that is still a duplicate is no error. The loop below then reads past its pieces
        // without appending them.
        if (inserted && inserted != rm::kStatusDuplicateKey) {
          ShowErrorMessage(kInsertFailedText, old.path().c_str(), inserted);
          return inserted;
        }
        // The head's contents and every following piece of the same document.
        do {
          if (inserted == 0) {
            uint16_t pieceLength = 0;
            std::memcpy(&pieceLength, old.data() + 74, 2);
            uint32_t available = old.length() > 76 ? old.length() - 76 : 0;
            // The stated piece length is limited to the bytes actually read behind the 76-byte
            // piece header. A record of 1076 bytes stating 1200 yields 1000.
            uint32_t chunk = std::min<uint32_t>(pieceLength, available);
            if (chunk > 0) {
              int appended = AppendRecordChunk(kDocumentFile, old.data() + 76, &chunk, key, 0, kChunkAppendMode, Main());
              if (appended) {
                ShowErrorMessage(kInsertFailedText, old.path().c_str(), appended);
                return appended;
              }
            }
          }
          status = old.Get(rm::kGetNext, 0);
          uint32_t next = 0;
          if (status == 0) std::memcpy(&next, old.data() + 30, 4);
          uint16_t piece = 0;
          if (status == 0) std::memcpy(&piece, old.data() + 34, 2);
          // On leaving, the buffer and status already belong to the next document or the end of
          // the file. The outer loop therefore goes on without reading again; another read there
          // would skip a head.
          if (status != 0 || next != documentNumber || piece == 0) break;
        } while (true);
      }
      return 0;
    };
    return RunFileProcedure(run, p);
  }});

  steps.push_back({"saved definitions", [&run] {
    FileProcedure p{'M', 11, 2130, 82, 2130, true, {}, {kDefinitionFile}};
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) -> int {
      std::memset(old.key(), 0, 256);
      int status = old.Get(rm::kGetFirst, 0);
      while (status == 0) {
        if (run.Poll()) return 1;
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        // A nonzero word here marks a continuation piece. Those are consumed together with their
        // head below, so one met at this point has no head being converted.
        if (m.OldWord(4) != 0) {
          status = old.Get(rm::kGetNext, 0);
          continue;
        }
        InitFor(11, current);
        m.Word(0, 8);
        m.Word(2, 10);
        m.Bytes(6, 4, 12);
        m.StoredTime(10, 16);
        m.Text(14, 12, 20, 12);
        m.Word(26, 32);
        m.Bytes(28, 40, 34);
        m.Bytes(68, 14, 74);
        const uint16_t kind = m.OldWord(0), number = m.OldWord(2);
        uint32_t textLength = 0;
        std::memcpy(&textLength, old.data() + 66, 4);
        char key[256] = {};
        // Saved searches have a different form today and are built anew from the old record, so
        // they aren't inserted as definitions.
        if (kind == kOldSavedSearchKind) {
          if (int converted = ConvertOldSavedSearch(run, old, current)) return converted;
          status = old.Get(rm::kGetNext, 0);
          continue;
        }
        uint32_t length = kSavedDefinitionHeadSize;
        int inserted = InsertRecord(11, current.data(), &length, key, 0, Main());
        if (inserted && inserted != rm::kStatusDuplicateKey) {
          ShowErrorMessage(kInsertFailedText, old.path().c_str(), inserted);
          return inserted;
        }
        // The head states the length of the whole text across its pieces; it is limited to what
        // the current record can hold.
        uint32_t left = std::min<uint32_t>(textLength, sizeof(SavedDefinitionRecord::text));
        do {
          if (inserted == 0 && left > 0 && old.length() > 82) {
            // A piece carries up to 2048 bytes of text behind its 82-byte header. A text of 3000
            // bytes takes 2048 from the first piece and 952 from the second, after which left is 0
            // and later pieces are only read past.
            uint32_t chunk = std::min<uint32_t>({left, 2048, old.length() - 82});
            left -= chunk;
            if (int appended = AppendRecordChunk(11, old.data() + 82, &chunk, key, 0, kChunkAppendMode, Main())) {
              ShowErrorMessage(kInsertFailedText, old.path().c_str(), appended);
              return appended;
            }
          }
          status = old.Get(rm::kGetNext, 0);
          if (status != 0) break;
          FieldMover next(run, old.data(), old.length(), current.data(), current.size());
          // The walk ends at the first record that isn't a continuation of the same definition.
          // That record is already in the buffer, and the outer loop starts with it.
          if (next.OldWord(2) != number || next.OldWord(0) != kind || next.OldWord(4) == 0) break;
        } while (true);
      }
      return 0;
    };
    return RunFileProcedure(run, p);
  }});

  steps.push_back({"appointments", [&run] {
    FileProcedure p{'P', kAppointmentFile, 222, 54, 222};
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) {
      return ReadEveryRecord(run, old, false, false, [&]() -> int {
        InitFor(kAppointmentFile, current);
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        m.Text(0, 12, 8, 12);
        // One old date serves as start, alarm and end date, while the three times are separate in
        // the old record at 16, 20 and 24.
        m.DateValue(12, offsetof(AppointmentRecord, startDateValue));
        m.DateValue(12, offsetof(AppointmentRecord, alarmDateValue));
        m.DateValue(12, offsetof(AppointmentRecord, endDateValue));
        m.TimeValue(16, offsetof(AppointmentRecord, startTimeValue));
        m.TimeValue(20, offsetof(AppointmentRecord, alarmTimeValue));
        m.TimeValue(24, offsetof(AppointmentRecord, endTimeValue));
        m.Text(28, 12, 44, 24);
        m.Word(40, 68);
        m.Word(42, 70);
        m.Word(44, 72);
        m.Word(46, 74);
        m.Text(48, 4, 76, 4);
        m.Word(52, 80);
        m.Text(54, 222 - 54, 162, 120);
        return Insert(kAppointmentFile, current, kAppointmentRecordSize, old);
      });
    };
    return RunFileProcedure(run, p);
  }});

  steps.push_back({"income and expense register", [&run] {
    FileProcedure p{'A', kIncomeExpenseFile, 68, 68, 68};
    // The fields keep their order and sizes and simply move up by 8 bytes, leaving the start of
    // the record to InitFor.
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) {
      return ReadEveryRecord(run, old, false, false, [&]() -> int {
        InitFor(kIncomeExpenseFile, current);
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        m.Text(0, 12, 8, 12);
        m.Word(12, 20);
        m.Word(14, 22);
        m.Text(16, 16, 24, 16);
        m.Text(32, 26, 40, 26);
        m.Word(58, 66);
        m.Long(60, 68);
        m.Long(64, 72);
        return Insert(kIncomeExpenseFile, current, kIncomeExpenseRecordSize, old);
      });
    };
    return RunFileProcedure(run, p);
  }});

  steps.push_back({"income and expense totals", [&run] {
    FileProcedure p{'E', 3, 302, 302, 302};
    // Here too the fields move up by 8 bytes. The last block of 256 bytes starts at 46 and so ends
    // exactly at the old record length of 302.
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) {
      return ReadEveryRecord(run, old, false, false, [&]() -> int {
        InitFor(3, current);
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        m.Text(0, 12, 8, 12);
        m.Word(12, 20);
        m.Word(14, 22);
        m.Word(16, 24);
        m.Text(18, 16, 26, 16);
        m.Word(34, 42);
        m.Word(36, 44);
        m.Bytes(38, 8, 46);
        m.Bytes(46, 256, 54);
        return Insert(3, current, kIncomeExpenseTotalRecordSize, old);
      });
    };
    return RunFileProcedure(run, p);
  }});

  steps.push_back({"saved lists", [&run] {
    FileProcedure p{'S', 8, 7070, 70, 7070};
    p.loop = [&run](OldFile& old, std::vector<uint8_t>& current) -> int {
      std::memset(old.key(), 0, 256);
      int status = old.Get(rm::kGetFirst, 0);
      while (status == 0) {
        FieldMover m(run, old.data(), old.length(), current.data(), current.size());
        // The key starts with the kind, so all heads, kind 1, come before the item records, kind
        // 2. The first other kind ends the walk.
        if (m.OldWord(0) != 1) break;
        if (run.Poll()) return 1;
        InitFor(8, current);
        const uint16_t number = m.OldWord(2);
        m.Word(2, 8);
        m.Bytes(6, 4, 10);
        m.StoredTime(10, 14);
        m.Text(14, 12, 18, 12);
        m.Word(26, 30);
        m.Text(28, 40, 32, 40);
        uint32_t position = 0;
        // The items are looked up through the same old file, which moves its position away from
        // the head. The position is kept here so the walk over the heads can resume.
        old.GetPosition(&position);
        char key[256] = {};
        uint32_t length = kSavedListHeadSize;
        int inserted = InsertRecord(8, current.data(), &length, key, 0, Main());
        if (inserted == rm::kStatusDuplicateKey) {
          if (old.GetDirect(position, 0) != 0) return 0;
          status = old.Get(rm::kGetNext, 0);
          continue;
        }
        if (inserted) {
          ShowErrorMessage(kInsertFailedText, old.path().c_str(), inserted);
          return inserted;
        }
        // The items of the list: one chunk per old item record.
        int32_t total = 0;
        char* itemKey = old.key();
        std::memset(itemKey, 0, 256);
        const uint16_t itemKind = 2;
        std::memcpy(itemKey, &itemKind, 2);
        std::memcpy(itemKey + 2, &number, 2);
        // With kind 2, the list's number and zeros behind them, the key stands before the list's
        // item records, so this finds the first of them, or a foreign record that the check in the
        // loop rejects.
        int itemStatus = old.Get(rm::kGetGreaterOrEqual, 0);
        while (itemStatus == 0) {
          FieldMover item(run, old.data(), old.length(), current.data(), current.size());
          if (item.OldWord(0) != 2 || item.OldWord(2) != number) break;
          // An old item takes 14 bytes. The count is limited to the whole items that were really
          // read: a record of 98 bytes has room for (98 - 70) / 14 = 2, even if it states 3.
          const uint32_t room = old.length() > 70 ? (old.length() - 70) / 14 : 0;
          const uint32_t count = std::min<uint32_t>(item.OldWord(68), room);
          std::vector<EntryKey> items(count);
          for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* from = old.data() + 70 + 14 * i;
            std::memset(&items[i], 0, sizeof items[i]);
            // The old identification can fill all 12 bytes without a terminator, so one is set
            // behind it. The number follows in the last two bytes of the item.
            std::memcpy(items[i].IDentification, from, 12);
            items[i].IDentification[12] = 0;
            uint16_t contact = 0;
            std::memcpy(&contact, from + 12, 2);
            items[i].Contact_Number = contact;
          }
          if (count > 0) {
            uint32_t bytes = count * static_cast<uint32_t>(sizeof(EntryKey));
            if (int appended = AppendRecordChunk(8, items.data(), &bytes, key, 0, kChunkAppendMode, Main())) {
              ShowErrorMessage(kInsertFailedText, old.path().c_str(), appended);
              return appended;
            }
          }
          total += static_cast<int32_t>(count);
          itemStatus = old.Get(rm::kGetNext, 0);
        }
        const int32_t itemBytes = total * static_cast<int32_t>(sizeof(EntryKey));
        // The head was inserted before its items were counted, so the number of items and their
        // size in bytes are filled in afterwards, at 72 and 76.
        if (int written = WriteRecordChunkAt(8, &total, 4, key, 0, 72, Main())) return written;
        if (int written = WriteRecordChunkAt(8, &itemBytes, 4, key, 0, 76, Main())) return written;
        // Back to the head, so that the next head follows it.
        if (old.GetDirect(position, 0) != 0) return 0;
        status = old.Get(rm::kGetNext, 0);
      }
      return 0;
    };
    return RunFileProcedure(run, p);
  }});
  return steps;
}

}  // namespace conversion

namespace conversion {

namespace {

// The values of a criterion: each a 16-bit length and its bytes (a text ended
// by its terminator), read within the criterion.
std::vector<std::string> CriterionValues(const uint8_t* area, uint32_t size) {
  // A length that runs past the criterion is cut to what is left, and a single leftover byte is
  // ignored. The length includes the terminator, which strnlen drops: length 2 with "A" and its
  // terminator gives "A". Length 0 gives an empty value.
  std::vector<std::string> values;
  uint32_t at = 0;
  while (at + 2 <= size) {
    uint16_t length = 0;
    std::memcpy(&length, area + at, 2);
    at += 2;
    length = static_cast<uint16_t>(std::min<uint32_t>(length, size - at));
    const char* text = reinterpret_cast<const char*>(area + at);
    values.emplace_back(text, strnlen(text, length));
    at += length;
  }
  return values;
}

}  // namespace

// Rebuilds an old search from its record and hands it to WriteConvertedSearch. The mover has no
// target buffer, so only its reading calls may be used here. A failure is reported here, and the
// caller just passes the status on.
int ConvertOldSavedSearch(Run& run, const OldFile& old, std::vector<uint8_t>&) {
  const uint8_t* data = old.data();
  const uint32_t end = old.length();
  FieldMover m(run, data, end, nullptr, 0);
  ConvertedSearch search;
  search.owner = run.Text(m.OldText(14, 12));
  search.privateFlag = static_cast<int16_t>(m.OldWord(26));
  search.name = run.Text(m.OldText(28, 38));
  const uint16_t count = m.OldWord(82);
  uint32_t at = 84;
  constexpr uint32_t kHead = 23;
  // Criteria follow each other from 84: a 23-byte head whose last two bytes state the length of
  // the values, then the values. With 10 bytes of values the next one starts at 84 + 23 + 10 =
  // 117. The loop stops early if a head doesn't fit the record, which also keeps the subtraction
  // for area from going below zero.
  for (uint16_t i = 0; i < count && at + kHead <= end; ++i) {
    uint16_t valueLength = 0;
    std::memcpy(&valueLength, data + at + 21, 2);
    const uint32_t area = std::min<uint32_t>(valueLength, end - at - kHead);
    ConvertedSearchCriterion criterion;
    const uint16_t offset = m.OldWord(at);
    // The retired entry fields are now user-defined fields, so a criterion on them must point to
    // the fields that received their data: 292 to the first date field, 296 to the second, 468 to
    // the text field.
    if (offset == 292 || offset == 296) {
      criterion.kind = ConvertedSearchCriterion::kUserField;
      criterion.number = run.ConvertedDateField(offset == 296);
    } else if (offset == 468) {
      criterion.kind = ConvertedSearchCriterion::kUserField;
      criterion.number = run.ConvertedTextField();
    } else if (offset == 0) {
      criterion.kind = ConvertedSearchCriterion::kUserField;
      // Offset 0 means the criterion was already on a user-defined field; its number is at 16 in
      // the criterion's head.
      criterion.number = m.OldWord(at + 16);
    } else {
      criterion.kind = ConvertedSearchCriterion::kEntryOffset;
      criterion.number = MovedEntryFieldOffset(offset);
    }
    criterion.values = CriterionValues(data + at + kHead, area);
    // The values are converted only after they were split, because the stated lengths count the
    // bytes of the old text.
    for (std::string& value : criterion.values) value = run.Text(value);
    search.criteria.push_back(std::move(criterion));
    at += kHead + area;
  }
  const int status = WriteConvertedSearch(search);
  if (status) ShowErrorMessage(kInsertFailedText, old.path().c_str(), status);
  return status;
}

}  // namespace conversion
