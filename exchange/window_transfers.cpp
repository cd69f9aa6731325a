/*
 * Copies journal notes, income and expense accounts or appointments from the calendar's windows
 * into another folder. A window event gathers rows into a request and gives it to TransferDriver
 * with one of the transfer functions. That function readies the destination, opens it through a
 * WindowTarget, copies record by record, and afterwards tells the counts and mails a temporary
 * destination. The WindowTarget sits in a block of its own so that its files are closed before the
 * folder is mailed. The transfer functions return -1 whatever happened; the outcome is in
 * lastCounts, which LastWindowTransfer hands out.
 */
#include "exchange/window_transfers.h"

#include <QDir>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "calendar/calendar_rights.h"
#include "calendar/calendar_state.h"
#include "calendar/day_rows.h"
#include "calendar/expense_register.h"
#include "calendar/journal_items.h"
#include "calendar/transfer_handlers.h"
#include "calendar/week_rows.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/crc16.h"
#include "core/file_paths.h"
#include "core/error_report.h"
#include "core/fields/date_fields.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/extended_get.h"
#include "data/file_structure.h"
#include "data/id_counter.h"
#include "data/income_expense_records.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "data/new_folder.h"
#include "data/record_context.h"
#include "exchange/transfer_callbacks.h"
#include "exchange/transfer_package.h"
#include "folders/folder_command.h"
#include "folders/login.h"
#include "folders/folder_directory.h"
#include "framework/list_window.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"

namespace {

FileTable& Main() { return MainFileTable(); }

constexpr int kTransferredFailedText = 1370;
constexpr int kTransferredText = 1371;
constexpr int kAppointmentsText = 1379;
constexpr int kTotalsLockedText = 1381;
constexpr int kOthersAccountText = 1382;
constexpr int kNoMailTransferText = 1385;
constexpr int32_t kAppointmentsMailText = 3652;
constexpr int32_t kJournalMailText = 3655;
constexpr int32_t kIncomeExpenseMailText = 3657;
constexpr int kRangeOrderText = 32876;
constexpr int kRangeScreen = 164;
constexpr int kFromField = 102;
constexpr int kToField = 104;
constexpr int kRangeHelp = 51330;

// Shared by the transfers and set to zero when one starts, so it describes the latest run.
WindowTransferCounts lastCounts;

// A dynamic slot for the target's file, and the fixed file of the running folder whose name,
// record length and structure it takes over.
struct TargetFile {
  DataFileNumber slot;
  DataFileNumber source;
};

// The few files of a window transfer in dynamic slots: the data files, the users
// file, the id counter and the change log of the target, the login there.
class WindowTarget {
 public:
  // Opens nothing yet. The slots given must differ from one another, as each is set up for another
  // file.
  WindowTarget(std::vector<TargetFile> files, DataFileNumber users, DataFileNumber counter, DataFileNumber log)
      : files_(std::move(files)), users_(users), counter_(counter), log_(log) {}
  // Undoes whatever Open got done, also after it stopped halfway. A slot is closed until its open
  // count is 0 and then freed.
  ~WindowTarget() {
    FileTable& table = Main();
    for (DataFileNumber slot = kFirstDynamicSlot; slot < kFileTableSize; ++slot) {
      if (!taken_[slot]) continue;
      while (table[slot].openCount > 0) CloseDataFile(slot, table);
      FreeDynamicFile(slot, table);
    }
    // One close for the one open that Open made of each source file.
    for (DataFileNumber source : opened_) CloseDataFile(source, table);
    // The login in Open worked on the target's users file; this reads the running user's record
    // from the running folder's own users file again.
    GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, 0, nullptr);
  }

  // 0 when the target is ready and logged in to; targetUser gets its user.
  int Open(const FolderCommand* command, HWND owner, const char* path, char* targetUser) {
    FileTable& table = Main();
    std::vector<DataFileNumber> used{users_, counter_, log_};
    for (const TargetFile& f : files_) used.push_back(f.slot);
    // Clears slots that are set up but not open. One that is still open is left alone here.
    for (DataFileNumber slot : used)
      if (table[slot].openCount == 0) FreeDynamicFile(slot, table);
    int existed = 0;
    // Counter and log come first because the other files are set up with these two slot numbers.
    if (SetUpSecondDatabaseLogFiles(counter_, log_, path, &existed, 1) != 0) return -1;
    // Marked as soon as they are set up, so the destructor frees them if a later step fails.
    taken_[counter_] = taken_[log_] = true;
    std::vector<TargetFile> all = files_;
    all.push_back(TargetFile{users_, kUsersFile});
    for (const TargetFile& f : all) {
      // The users file differs from the data files: it gets -1 in place of a counter slot and is
      // opened with its owner name.
      const bool users = f.source == kUsersFile;
      if (SetUpDynamicFile(f.slot, GetFixedDisplayText(f.source), GetFixedRecordLength(f.source), f.source,
                           users ? -1 : counter_, log_, table) != 0)
        return -1;
      taken_[f.slot] = true;
      const std::string name = GetFixedFileName(f.source);
      JoinFolderPath(table[f.slot].path, path, name.c_str());
      const char* ownerName = users ? GetUsersFileOwnerName() : "";
      // Opened because CloneFileStructure works from the source file; noted in opened_ so that the
      // destructor closes it.
      if (OpenDataFile(f.source, 0, ownerName, 0, table, 0) != 0) return -1;
      opened_.push_back(f.source);
      if (CloneFileStructure(f.source, f.slot, -1, &existed, ownerName, table) != 0) return -1;
    }
    char password[kUserNameSize + 1] = {};
    // Needs the users file set up above and fills targetUser. The data files are opened after a
    // successful login.
    if (FolderLogin(command, owner, users_, targetUser, password, nullptr) != 0) return -1;
    for (const TargetFile& f : files_)
      if (OpenDataFile(f.slot, 0, "", 0, table, 0) != 0) return -1;
    return 0;
  }

 private:
  std::vector<TargetFile> files_;
  DataFileNumber users_, counter_, log_;
  // Indexed by slot number; true from the moment the slot is set up for this target.
  bool taken_[kFileTableSize] = {};
  std::vector<DataFileNumber> opened_;
};

// A transfer by e-mail goes into a new private directory, which first becomes a
// folder of its own (with its users and settings); it is packed and mailed after
// the transfer. True when the destination is ready.
bool ReadyForMail(const FolderCommand* command, int temporary, const char* destination) {
  // An ordinary destination needs no preparation.
  if (!temporary) return true;
  bool ready = destination && destination[0] && QDir().mkpath(QString::fromLocal8Bit(destination));
  // The context ends with this block, before the transfer opens files in the same directory.
  if (ready) {
    // (Files a context does not serve are not the folder's: what counts is that
    // the users are there to log in to.)
    RecordContext folder(destination);
    if (folder.IsUsable()) CreateMissingDataFiles(folder.Table());
    char users[kFilePathSize] = {};
    JoinFolderPath(users, destination, GetFixedFileName(kUsersFile));
    ready = folder.IsUsable() && FileExists(users);
  }
  if (ready) return true;
  // A transfer run by a command hands its error to the command instead of showing a message.
  if (command) command->SetError(GetText(kNoMailTransferText));
  else ShowInfoMessage(kNoMailTransferText);
  return false;
}

// Mails what went into the private directory (nothing went: nothing is sent).
void MailWhatWent(HWND parent, int temporary, const char* destination, int32_t messageText) {
  // Updated appointments count as well as new records. Has to run after the WindowTarget is gone.
  if (temporary && lastCounts.transferred + lastCounts.updated > 0)
    MailTransferFolder(parent, destination, messageText);
}

// Silent under a command. Otherwise a single failure is enough to choose the text that gives both
// counts.
void TellCounts(const FolderCommand* command) {
  if (command) return;
  if (lastCounts.failed) ShowInfoMessage(kTransferredFailedText, lastCounts.transferred, lastCounts.failed);
  else ShowInfoMessage(kTransferredText, lastCounts.transferred);
}

// ---- Appointments ------------------------------------------------------------------

constexpr DataFileNumber kAppointmentSlot = 29;

// Copies one appointment of no entry into the target user's calendar there: an
// appointment of the same moment and text is updated, any other inserted. 1
// inserted, 2 updated, 0 not copied, -1 failed.
int CopyAppointmentRecord(AppointmentRecord source, const char* targetUser) {
  // The record is passed by value, so the changes below do not reach the caller's copy.
  if (source.entry.IDentification[0]) return 0;
  FileTable& files = Main();
  CopyTextField(source.owner, sizeof source.owner, targetUser);
  // Date and time are packed from their value fields because the comparison below works on the
  // stored form.
  source.startDate = PackStoredDate(source.startDateValue);
  source.startTime = PackStoredTime(source.startTimeValue, {});
  char key[256] = {};
  // These 20 bytes are both the start key and the test for a match, so owner, date and time must
  // be in place before this line. Records that agree in them follow one another under key 0, and
  // the walk can stop at the first that differs.
  std::memcpy(key, reinterpret_cast<const uint8_t*>(&source) + 8, 20);
  AppointmentRecord found{};
  uint32_t length = kAppointmentRecordSize;
  const std::string text = FieldText(source.text);
  for (int s = GetRecord(rm::kGetGreaterOrEqual, kAppointmentSlot, &found, &length, key, 0, kNoLock, files); s == 0;
       s = GetRecord(rm::kGetNext, kAppointmentSlot, &found, &length, key, 0, kNoLock, files)) {
    // The read takes the length by pointer, so it is set again before the next one.
    length = kAppointmentRecordSize;
    found.startDate = PackStoredDate(found.startDateValue);
    found.startTime = PackStoredTime(found.startTimeValue, {});
    if (std::memcmp(reinterpret_cast<const uint8_t*>(&found) + 8, reinterpret_cast<const uint8_t*>(&source) + 8,
                    20) != 0)
      break;
    // Several appointments can share a moment. Those of an entry, or with another text, are passed
    // over and the walk goes on.
    if (found.entry.IDentification[0] || FieldText(found.text) != text) continue;
    // The walk reads without a lock. The match is therefore read again by its position, this time
    // locked, before it is changed.
    int32_t position = -1;
    uint32_t four = 4;
    GetRecordPosition(kAppointmentSlot, &position, &four, key, 0, files);
    AppointmentRecord current{};
    // A direct read expects the wanted position in the first four bytes of the record buffer.
    std::memcpy(&current, &position, sizeof position);
    length = kAppointmentRecordSize;
    int status = GetRecordDirect(kAppointmentSlot, &current, &length, key, 0, kLockWait, files);
    if (status == 0) {
      // The target's record keeps its own id; the rest of the written part comes from the source.
      source.id = current.id;
      length = kAppointmentFilePart;
      status = UpdateRecord(kAppointmentSlot, &source, &length, key, 0, files);
    }
    // Released whether the update worked or not.
    UnlockAllRecords(kAppointmentSlot, files);
    return status == 0 ? 2 : -1;
  }
  // No match was found: the source's id is cleared and the appointment goes in as a new record.
  std::memset(&source.id, 0, sizeof source.id);
  length = kAppointmentFilePart;
  std::memset(key, 0, sizeof key);
  return InsertRecord(kAppointmentSlot, &source, &length, key, 0, files) == 0 ? 1 : -1;
}

// Runs the copy over the appointments `next` hands out (false at the end).
template <typename Next>
int TransferAppointments(const FolderCommand* command, HWND parent, int temporary, const char* destination,
                         Next next) {
  // The body shared by the three appointment transfers, which differ in how next finds records.
  // next fills the record it is given.
  lastCounts = {};
  if (!ReadyForMail(command, temporary, destination)) return -1;
  {
    // Slot 29 holds the appointments; 30, 31 and 32 are the users file, the id counter and the
    // change log.
    WindowTarget target({{kAppointmentSlot, kAppointmentFile}}, 30, 31, 32);
    char targetUser[kUserNameSize + 1] = {};
    if (target.Open(command, parent, destination, targetUser) == 0) {
      AppointmentRecord appointment{};
      while (next(&appointment)) {
        // Only appointments of a calendar the running user may work on leave.
        if (!MayWorkOnCalendarOf(FieldText(appointment.owner).c_str())) continue;
        const int result = CopyAppointmentRecord(appointment, targetUser);
        // A failed copy ends the run, and what was copied before it stays and is counted. A result
        // of 0 is passed over without being counted.
        if (result < 0) break;
        if (result == 1) ++lastCounts.transferred;
        if (result == 2) ++lastCounts.updated;
      }
    }
  }
  // Also shown when the target could not be opened, with both counts 0.
  if (!command) ShowInfoMessage(kAppointmentsText, lastCounts.transferred, lastCounts.updated);
  MailWhatWent(parent, temporary, destination, kAppointmentsMailText);
  return -1;
}

bool ReadAppointmentAt(int32_t position, AppointmentRecord* out) {
  // The position goes in through the first bytes of the record that the read then fills.
  std::memcpy(out, &position, sizeof position);
  char key[256] = {};
  uint32_t length = kAppointmentRecordSize;
  return GetRecordDirect(kAppointmentFile, out, &length, key, 0, kNoLock, Main()) == 0;
}

// ---- Screen 164 ---------------------------------------------------------------------

struct RangeScreen {
  // Kept at file level because the dialog procedure needs the screen and the dates, and the fields
  // stay bound to these addresses while it runs.
  PVSCREEN screen = 0;
  CalendarDate from{}, to{};
  DateFieldData fromField{}, toField{};
};
RangeScreen range;

LRESULT RangeScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    PushHelpContext(kRangeHelp);
  } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
    // The order matters: invalid fields keep the screen open, valid ones are fetched, and then the
    // two dates can be compared.
    if (PvValidateScreen(range.screen) != 0) return 0;
    PvGetAllFields(range.screen);
    // Equal dates pass, which makes a range of a single day.
    if (CompareDatesOrToday(&range.from, &range.to, false) > 0) {
      ShowInfoMessage(kRangeOrderText);
      return 0;
    }
    // RunAppointmentRangeDialog takes 1, and no other result, as a confirmed range.
    PvEndScreen(range.screen, 1);
    return 0;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

const WindowTransferCounts& LastWindowTransfer() { return lastCounts; }

// The three names make the same test; they exist to be passed to TransferDriver, one per kind of
// transfer.
int IsCurrentFolderJournal(const char* path) { return IsCurrentFolderTarget(path); }
int IsCurrentFolderIncomeExpense(const char* path) { return IsCurrentFolderTarget(path); }
int IsCurrentFolderAppointments(const char* path) { return IsCurrentFolderTarget(path); }

// First lists the target user's journal notes in the target, then goes through the requested
// positions and inserts the notes that have no counterpart in that list. Duplicates, unreadable
// positions and notes of others count as failed, and the run goes on after each of them.
int TransferJournalEntries(const FolderCommand* command, HWND parent, int temporary, const char* destination,
                           void* arguments) {
  lastCounts = {};
  auto* request = static_cast<JournalTransferRequest*>(arguments);
  if (!request || !ReadyForMail(command, temporary, destination)) return -1;
  constexpr DataFileNumber kNoteSlot = 29;
  {
    WindowTarget target({{kNoteSlot, kNoteFile}}, 30, 31, 32);
    char targetUser[kUserNameSize + 1] = {};
    if (target.Open(command, parent, destination, targetUser) == 0) {
      FileTable& files = Main();
      // What identifies a note when looking for duplicates: checksum and length of the text plus
      // date and time. The texts themselves are not kept or compared.
      struct Listed {
        uint16_t crc;
        size_t length;
        StoredDate date;
        StoredTime time;
      };
      auto describe = [](const NoteRecord& note) {
        const size_t length = FieldTextLength(note.text, sizeof note.text);
        return Listed{ComputeCrc16(length, note.text), length, PackStoredDate(note.noteDateValue),
                      PackStoredTime(note.noteTimeValue, {})};
      };
      // The time is compared by hour, minute and second, so a further part of it would make no
      // difference.
      auto same = [](const Listed& a, const Listed& b) {
        return a.crc == b.crc && a.length == b.length && std::memcmp(&a.date, &b.date, sizeof a.date) == 0 &&
               a.time.hour == b.time.hour && a.time.minute == b.time.minute && a.time.second == b.time.second;
      };
      std::vector<Listed> listed;
      // One buffer on the heap, used in turn for the walk through the target and for the source
      // notes.
      auto note = std::make_unique<NoteRecord>();
      char key[256] = {};
      // The key is zero-filled and takes at most 23 characters, so it stays terminated within the
      // 24 compared below.
      std::strncpy(key, targetUser, 23);
      uint32_t length = kNoteRecordSize;
      for (int s = GetRecord(rm::kGetGreaterOrEqual, kNoteSlot, note.get(), &length, key, 0, kNoLock, files); s == 0;
           s = GetRecord(rm::kGetNext, kNoteSlot, note.get(), &length, key, 0, kNoLock, files)) {
        length = kNoteRecordSize;
        // Notes are sorted by this id under key 0, so the first other id ends the walk.
        if (CollateCompareN(note->entry.IDentification, targetUser, 24) != 0) break;
        // Notes others wrote on an entry that carries the user's id are not his.
        if (IsJournalNoteOf(*note, targetUser)) listed.push_back(describe(*note));
      }
      for (int32_t position : request->positions) {
        std::memcpy(note.get(), &position, sizeof position);
        length = kNoteRecordSize;
        if (GetRecordDirect(kNoteFile, note.get(), &length, key, 0, kNoLock, files) != 0) {
          ++lastCounts.failed;
          continue;
        }
        // Only the running user's own journal notes go, whatever positions were asked for.
        if (!IsUsersJournalNote(*note)) {
          ++lastCounts.failed;
          continue;
        }
        const Listed described = describe(*note);
        bool duplicate = false;
        // A match is taken off the list, so one note in the target stands for one note of the
        // request. With one copy there and two equal notes marked, the first counts as failed and
        // the second is inserted.
        for (auto l = listed.begin(); l != listed.end(); ++l)
          if (same(*l, described)) {
            listed.erase(l);
            duplicate = true;
            break;
          }
        if (duplicate) {
          ++lastCounts.failed;
          continue;
        }
        // The note becomes the target user's own: entry key and both owner fields change, and the
        // source's id is cleared.
        note->entry = MakeEntryKey(targetUser, 0);
        CopyTextField(note->owner, sizeof note->owner, targetUser);
        CopyTextField(note->accessOwner, sizeof note->accessOwner, targetUser);
        std::memset(&note->id, 0, sizeof note->id);
        length = kNoteRecordSize;
        char insertKey[256] = {};
        if (InsertRecord(kNoteSlot, note.get(), &length, insertKey, 0, files) == 0) ++lastCounts.transferred;
        else ++lastCounts.failed;
      }
    }
  }
  TellCounts(command);
  MailWhatWent(parent, temporary, destination, kJournalMailText);
  return -1;
}

// Copies each account and then its record for the month shown. An account already in the target is
// kept as it is there, while its month record is replaced. Each account adds one to either
// transferred or failed, except those with an empty code, which are passed over.
int TransferIncomeExpense(const FolderCommand* command, HWND parent, int temporary, const char* destination,
                          void* arguments) {
  lastCounts = {};
  auto* request = static_cast<RegisterTransferRequest*>(arguments);
  if (!request || !ReadyForMail(command, temporary, destination)) return -1;
  constexpr DataFileNumber kAccountSlot = 29, kMonthSlot = 30;
  {
    // Two data files take slots 29 and 30, so users file, counter and log move up to 31, 32 and
    // 33.
    WindowTarget target({{kAccountSlot, kIncomeExpenseFile}, {kMonthSlot, kIncomeExpenseTotalFile}}, 31, 32, 33);
    char targetUser[kUserNameSize + 1] = {};
    if (target.Open(command, parent, destination, targetUser) == 0) {
      FileTable& files = Main();
      for (const RegisterTransferRequest::Account& a : request->accounts) {
        if (!a.code[0]) continue;
        char key[256] = {};
        const uint16_t kind = static_cast<uint16_t>(a.kind);
        // The key is 18 bytes: the kind in two, then the code in 16, of which at most 15 are
        // filled and the rest stay zero.
        std::memcpy(key, &kind, sizeof kind);
        std::strncpy(key + 2, a.code, 15);
        IncomeExpenseRecord account{};
        uint32_t length = kIncomeExpenseRecordSize;
        // An account that cannot be read and one the running user may not use are counted alike.
        if (GetRecord(rm::kGetEqual, kIncomeExpenseFile, &account, &length, key, 0, kNoLock, files) != 0 ||
            !MayUseAccount(account)) {
          ++lastCounts.failed;
          continue;
        }
        IncomeExpenseRecord copy = account;
        // The owner is replaced when word20 is not 0; otherwise the source's owner field goes over
        // unchanged.
        if (copy.word20 != 0) CopyTextField(copy.owner, sizeof copy.owner, targetUser);
        std::memset(&copy.id, 0, sizeof copy.id);
        length = kIncomeExpenseRecordSize;
        char insertKey[256] = {};
        int status = InsertRecord(kAccountSlot, &copy, &length, insertKey, 0, files);
        // The account exists in the target. That is accepted and leads on to its month record,
        // unless it belongs to another user: then both are left alone.
        if (status == rm::kStatusDuplicateKey) {
          IncomeExpenseRecord there{};
          length = kIncomeExpenseRecordSize;
          std::memcpy(insertKey, key, 18);
          // Needs a readable record, word20 not 0 and a filled owner field that differs from the
          // target user. If one of these is missing, the account does not count as someone else's.
          if (GetRecord(rm::kGetEqual, kAccountSlot, &there, &length, insertKey, 0, kNoLock, files) == 0 &&
              there.word20 != 0 && there.owner[0] && std::strncmp(there.owner, targetUser, kOwnerFieldSize) != 0) {
            if (!command) ShowInfoMessage(kOthersAccountText, std::string(a.code));
            ++lastCounts.failed;
            continue;
          }
          status = 0;
        }
        if (status != 0) {
          ++lastCounts.failed;
          continue;
        }
        // The shown month's record of the account.
        char monthKey[256] = {};
        // The month key has 24 bytes: record type at 0, kind at 2, code at 4, year at 20 and month
        // at 22. For March 2024 the last two hold 2024 and 3.
        const uint16_t head[2] = {static_cast<uint16_t>(kMonthRecordType), kind};
        std::memcpy(monthKey, head, sizeof head);
        std::strncpy(monthKey + 4, a.code, 15);
        const uint16_t period[2] = {static_cast<uint16_t>(request->year), static_cast<uint16_t>(request->month)};
        std::memcpy(monthKey + 20, period, sizeof period);
        IncomeExpenseTotalRecord month{};
        length = kIncomeExpenseTotalRecordSize;
        char readKey[256];
        // Reads get a copy of the key, as monthKey is needed unchanged for the target as well.
        std::memcpy(readKey, monthKey, sizeof readKey);
        // Without a record for this month the account alone makes the transfer complete.
        if (GetRecord(rm::kGetEqual, kIncomeExpenseTotalFile, &month, &length, readKey, 0, kNoLock, files) != 0) {
          ++lastCounts.transferred;
          continue;
        }
        IncomeExpenseTotalRecord there{};
        length = kIncomeExpenseTotalRecordSize;
        std::memcpy(readKey, monthKey, sizeof readKey);
        // Asks for the lock without waiting, so a record in use elsewhere comes back as a status
        // handled below.
        status = GetRecord(rm::kGetEqual, kMonthSlot, &there, &length, readKey, 0, kLockNoWait, files);
        // Set before the branches, as both the update and the insert write it.
        CopyTextField(month.owner, sizeof month.owner, targetUser);
        if (status == 0) {
          // The update replaces the target's totals with the source's and does not add them up;
          // the target's id is kept.
          month.id = there.id;
          length = kIncomeExpenseTotalRecordSize;
          status = UpdateRecord(kMonthSlot, &month, &length, readKey, 0, files);
        } else if (status == rm::kStatusRecordLocked || status == rm::kStatusFileLocked) {
          // The status stays as it is, so the account is counted as failed further down.
          if (!command) ShowInfoMessage(kTotalsLockedText, std::string(a.code));
        } else {
          std::memset(&month.id, 0, sizeof month.id);
          length = kIncomeExpenseTotalRecordSize;
          char monthInsert[256] = {};
          // Reached for the remaining statuses, such as no record for the month in the target.
          status = InsertRecord(kMonthSlot, &month, &length, monthInsert, 0, files);
        }
        UnlockAllRecords(kMonthSlot, files);
        if (status == 0) ++lastCounts.transferred;
        else ++lastCounts.failed;
      }
    }
  }
  TellCounts(command);
  MailWhatWent(parent, temporary, destination, kIncomeExpenseMailText);
  return -1;
}

// Walks the requested user's appointments in key order, beginning at the first day. The lambda is
// called once per record; key and started live outside it because they carry the place in the file
// from one call to the next.
int TransferAppointmentRange(const FolderCommand* command, HWND parent, int temporary, const char* destination,
                             void* arguments) {
  auto* request = static_cast<AppointmentRangeRequest*>(arguments);
  if (!request) return -1;
  bool started = false;
  char key[256] = {};
  const std::string user = FieldText(request->userId);
  const StoredDate to = PackStoredDate(request->to);
  // True for a date after the last day, compared by year, then month, then day. With 31 March as
  // the end, 1 April is later by its month although its day is smaller.
  auto later = [&](const StoredDate& d) {
    if (d.year != to.year) return d.year > to.year;
    if (d.month != to.month) return d.month > to.month;
    return d.day > to.day;
  };
  return TransferAppointments(command, parent, temporary, destination, [&](AppointmentRecord* out) {
    uint32_t length = kAppointmentRecordSize;
    int status;
    if (!started) {
      started = true;
      // At most 11 characters of the user, then the date at offset 12, so the walk starts at the
      // first day and not at the user's oldest appointment.
      std::strncpy(key, user.c_str(), 11);
      const StoredDate from = PackStoredDate(request->from);
      std::memcpy(key + 12, &from, sizeof from);
      status = GetRecord(rm::kGetGreaterOrEqual, kAppointmentFile, out, &length, key, 0, kNoLock, Main());
    } else {
      // CopyAppointmentRecord works on the target's slot in between, not on this file.
      status = GetRecord(rm::kGetNext, kAppointmentFile, out, &length, key, 0, kNoLock, Main());
    }
    // A failed read, the end of the file included, or the first record of another owner ends the
    // walk.
    if (status != 0 || CollateCompare(FieldText(out->owner).c_str(), user.c_str()) != 0) return false;
    // The last day itself still belongs to the range. Dates ascend within an owner, so nothing
    // after this record can qualify.
    if (later(PackStoredDate(out->startDateValue))) return false;
    // Only a progress that is up may stop the walk: the flag of one cancelled earlier
    // stays set after it closed.
    if (GetProgressWindow() && StepProgress(0)) return false;
    return true;
  });
}

int TransferListedAppointments(const FolderCommand* command, HWND parent, int temporary, const char* destination,
                               void* arguments) {
  auto* request = static_cast<AppointmentListRequest*>(arguments);
  if (!request) return -1;
  size_t at = 0;
  // Hands out the listed positions in order. One that cannot be read is passed over without being
  // counted, because at has already moved on.
  return TransferAppointments(command, parent, temporary, destination, [&](AppointmentRecord* out) {
    while (at < request->positions.size())
      if (ReadAppointmentAt(request->positions[at++], out)) return true;
    return false;
  });
}

int TransferWeekAppointments(const FolderCommand* command, HWND parent, int temporary, const char* destination,
                             void* arguments) {
  auto* request = static_cast<AppointmentWeekRequest*>(arguments);
  if (!request) return -1;
  std::vector<int32_t> positions;
  // Flattens the rows into one list, row by row and day by day; a position of 0 marks a day
  // without an appointment.
  for (const auto& row : request->rows)
    for (int32_t position : row)
      if (position) positions.push_back(position);
  // A local request is enough, since the transfer is finished when the call returns.
  AppointmentListRequest listed{positions};
  return TransferListedAppointments(command, parent, temporary, destination, &listed);
}

// Returns 1 and sets *from and *to after a confirmed range. In every other case it returns 0 and
// leaves them as they were.
int RunAppointmentRangeDialog(HWND owner, CalendarDate date, CalendarDate* from, CalendarDate* to) {
  range = RangeScreen{};
  range.from = range.to = date;
  range.screen = PvLoadScreen(nullptr, kRangeScreen, owner, &RangeScreenProc);
  if (!range.screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  // The dates are tied to the field data and the field data to the controls. This is done before
  // the modal run, in which the OK button reads the dates back.
  BindDateField(&range.from, &range.fromField, 1);
  BindDateField(&range.to, &range.toField, 1);
  PvBindField(range.screen, kFromField, &range.fromField, sizeof range.fromField.text);
  PvBindField(range.screen, kToField, &range.toField, sizeof range.toField.text);
  PvSetFieldCallback(range.screen, kFromField, &DateFieldCallback);
  PvSetFieldCallback(range.screen, kToField, &DateFieldCallback);
  const INT_PTR result = PvRunModal(range.screen);
  range.screen = 0;
  // Matches the push made on WM_INITDIALOG.
  PopHelpContext();
  if (result == -1) {
    ReportDialogCreateFailure();
    return 0;
  }
  if (result != 1) return 0;
  *from = range.from;
  *to = range.to;
  return 1;
}

// ---- The windows' transfer events -------------------------------------------------------

namespace {

// Calls visit with every node of a list window's list.
template <typename Visit>
void ForEachRow(HWND list, Visit visit) {
  // The bind changes which list GetFirstItem works on, so the previous one is pushed first and
  // popped afterwards, even if the bind fails. Without a successful push no row is visited.
  if (!PushItemList()) return;
  if (BindListWindowList(list))
    for (ItemNode* node = GetFirstItem(); node; node = node->next) visit(*node);
  PopItemList();
}

}  // namespace

void OnJournalTransferEvent(HWND list) {
  JournalTransferRequest request;
  ForEachRow(list, [&](const ItemNode& node) {
    // Rows without data are left out even when marked.
    if ((node.flags & kItemMarked) && node.data) request.positions.push_back(static_cast<int32_t>(JournalRow(&node)->position));
  });
  // With nothing marked the driver is not started.
  if (!request.positions.empty())
    TransferDriver(nullptr, GetParent(list), &IsCurrentFolderJournal, &TransferJournalEntries, &request);
}

void OnRegisterTransferEvent(HWND list) {
  RegisterTransferRequest request;
  // The period the register shows decides which month record goes with the accounts.
  request.year = ExpenseRegisterPeriod().year;
  request.month = ExpenseRegisterPeriod().month;
  // Every account row of the window goes, marked or not; the heading and total
  // rows never.
  ForEachRow(list, [&](const ItemNode& node) {
    const RegisterRow* row = RegisterRowOf(&node);
    if (!row || row->type != kAccountRow || !row->code[0]) return;
    RegisterTransferRequest::Account account{row->kind, {}};
    // The account was created with a zeroed code, so copying one character less than its size
    // leaves it terminated.
    std::strncpy(account.code, row->code, sizeof account.code - 1);
    request.accounts.push_back(account);
  });
  if (!request.accounts.empty())
    TransferDriver(nullptr, GetParent(list), &IsCurrentFolderIncomeExpense, &TransferIncomeExpense, &request);
}

void OnDayListTransferEvent(HWND list) {
  AppointmentListRequest request;
  ForEachRow(list, [&](const ItemNode& node) {
    const auto* row = static_cast<const DayRow*>(node.data);
    // Day rows can stand for no stored appointment; those have no position above 0.
    if ((node.flags & kItemMarked) && row && row->position > 0) request.positions.push_back(row->position);
  });
  if (!request.positions.empty())
    TransferDriver(nullptr, GetParent(list), &IsCurrentFolderAppointments, &TransferListedAppointments, &request);
}

void OnWeekListTransferEvent(HWND list) {
  AppointmentWeekRequest request;
  ForEachRow(list, [&](const ItemNode& node) {
    const WeekRow* row = WeekRowOf(&node);
    if (!(node.flags & kItemMarked) || !row) return;
    std::array<int32_t, 7> positions{};
    // The mark applies to the row, so all seven days are taken over; days without an appointment
    // are dropped later, in TransferWeekAppointments.
    for (int day = 0; day < 7; ++day) positions[day] = row->cells[day].position;
    request.rows.push_back(positions);
  });
  if (!request.rows.empty())
    TransferDriver(nullptr, GetParent(list), &IsCurrentFolderAppointments, &TransferWeekAppointments, &request);
}

void OnMonthRangeTransfer(HWND owner) {
  AppointmentRangeRequest request;
  // A cancelled dialog gives 0 and ends the event here.
  if (!RunAppointmentRangeDialog(owner, Calendar().currentDate, &request.from, &request.to)) return;
  // The user is the one whose calendar is shown, who need not be the running user;
  // TransferAppointments checks the right to each appointment.
  std::strncpy(request.userId, Calendar().userId, sizeof request.userId - 1);
  TransferDriver(nullptr, owner, &IsCurrentFolderAppointments, &TransferAppointmentRange, &request);
}

// Hands the five event functions to the calendar code in one struct, so that code reaches them
// through pointers and not by name.
void InstallCalendarTransfers() {
  CalendarTransferHandlers handlers;
  handlers.journal = &OnJournalTransferEvent;
  handlers.register_ = &OnRegisterTransferEvent;
  handlers.dayList = &OnDayListTransferEvent;
  handlers.weekList = &OnWeekListTransferEvent;
  handlers.monthRange = &OnMonthRangeTransfer;
  SetCalendarTransferHandlers(handlers);
}
