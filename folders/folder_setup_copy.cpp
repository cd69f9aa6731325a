/*
 * Fills a new folder with the set-up of an existing one, table by table, after finding out whether
 * the user must be asked first. Control runs from PrepareFolderCopy to CopyFolderSetup, which lets
 * the user choose a source and then runs the table copies in turn. Users come first, because that
 * step sets the database number for the target slot the later copies write through. The later
 * steps describe their table in a TableCopy; CopyTable opens the slots and CopyRecords moves the
 * records. A step returns 1 when the busy window's poll asks to stop, and 0 otherwise, even if its
 * table was skipped.
 */
#include "folders/folder_setup_copy.h"

#include <QDir>

#include <cstring>
#include <functional>
#include <vector>

#include "core/busy_windows.h"
#include "core/date_time.h"
#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/file_structure.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "data/record_heads.h"
#include "data/sales_process_records.h"
#include "data/user_file_record.h"
#include "folders/folder_directory.h"
#include "folders/open_folder.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kOlderFilesText = 2501;
constexpr int kFolderThereText = 901;
constexpr int kSourceUnreachableText = 3589;
constexpr int32_t kCopyingText = 3312;
constexpr int32_t kSavedDefinitionsLine2 = 3315;
constexpr int32_t kSampleFolderText = 3260;
constexpr int32_t kOwnSetupText = 4060;
constexpr int kSourceDialog = 336;
constexpr int kSourceCombo = 104;
constexpr int32_t kIdCounterDisplayText = 5;
constexpr uint32_t kIdCounterRecordLength = 16;
constexpr int32_t kUsersDisplay = 12;

// One table copy can need all four at once: the data file and the id counter file of both folders.
// The numbers must stay distinct, and the table copies must run one after another because they
// share these slots.
constexpr DataFileNumber kSourceSlot = 31;
constexpr DataFileNumber kTargetSlot = 32;
constexpr DataFileNumber kSourceCounterSlot = 33;
constexpr DataFileNumber kTargetCounterSlot = 34;

constexpr DataFileNumber kSavedDefinitionFile = 11;
// Where a document names its entry; a library document names none.
constexpr size_t kDocumentEntryOffset = 20;

FileTable& Main() { return MainFileTable(); }

// An empty directory stays empty, so it does not turn into the root path. A trailing backslash
// counts as a separator too and gets no slash after it.
std::string WithSeparator(std::string directory) {
  if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';
  return directory;
}

// Whether a directory holds a file of the pattern (case ignored, as the folders
// were named on a file system that ignores it).
bool HasFiles(const char* directory, const char* pattern) {
  QDir dir(NativePath(directory));
  // QDir ignores case in name filters unless QDir::CaseSensitive is set, so adding that flag to
  // the filter below would stop KVZ1.DAT from matching. A question mark stands for exactly one
  // character: kvz1.dat matches kvz?.dat and kvz10.dat does not.
  dir.setNameFilters({QString::fromLatin1(pattern)});
  dir.setFilter(QDir::Files);
  return !dir.entryList().isEmpty();
}

// How one table is read from the source and written to the target.
struct TableCopy {
  DataFileNumber file;
  int32_t lineText;
  int keyNumber = -1;          // -1: physical order
  // Zero means records are inserted whole. A table that sets a head needs a chunk length as well,
  // since the remainder is read in pieces of that size.
  uint32_t headLength = 0;     // chunked tables: the head inserted before the rest
  uint32_t chunkLength = 0;
  // Key buffer of the first read and whether a record read belongs to the copy;
  // a record that does not ends the pass. Several passes run in turn.
  struct Pass {
    std::vector<uint8_t> startKey;  // empty: from the first record by the key
    std::function<bool(const uint8_t* record, uint32_t length)> belongs;
  };
  // The default is a single pass without start key or test, which reads the whole table. A copy
  // that lists its own passes must replace this one, not add to it.
  std::vector<Pass> passes{Pass{}};
};

// Keeps the length the copy inserts (a head of a chunked record), and gives the
// record a RecordId of the new folder.
uint32_t KeepLengthPreWrite(DataFileNumber file, int operation, void* data, uint32_t length,
                            FileTable& table) {
  AssignRecordIdOnInsert(file, operation, data, table);
  return length;
}

// The dynamic slots one table copy set up, closed and freed when it ends; a slot
// that another operation holds is never touched.
class CopySlots {
 public:
  ~CopySlots() {
    FileTable& files = Main();
    // Reverse order lets the target data file go before the counter file it refers to. A file can
    // be open more than once, hence the loop until its open count is zero; only then is the slot
    // freed.
    for (auto slot = taken_.rbegin(); slot != taken_.rend(); ++slot) {
      while (files[*slot].openCount > 0) CloseDataFile(*slot, files);
      FreeDynamicFile(*slot, files);
    }
  }
  bool SetUp(DataFileNumber slot, int32_t displayText, uint32_t recordLength, DataFileNumber kindSource,
             DataFileNumber counter, const std::string& directory, const std::string& fileName) {
    FileTable& files = Main();
    // A slot that could not be set up is not put in taken_, which is what keeps the destructor
    // away from another operation's file.
    if (SetUpDynamicFile(slot, displayText, recordLength, kindSource, counter, -1, files) != 0) return false;
    taken_.push_back(slot);
    JoinFolderPath(files[slot].path, directory.c_str(), fileName.c_str());
    return true;
  }

 private:
  std::vector<DataFileNumber> taken_;
};

// Succeeds at once when the slot is already open, so callers may repeat it after a step that might
// have closed the file.
bool OpenSlot(DataFileNumber slot, int mode, const char* owner) {
  return Main()[slot].openCount > 0 || OpenDataFile(slot, mode, owner, 0, Main(), 0) == 0;
}

// Reads through the source as the copy says and inserts each record into the
// target; every record is counted in line 4 and the busy window polled.
int CopyRecords(HWND owner, const TableCopy& copy, uint32_t recordLength,
                const std::function<void(uint8_t* record, uint32_t length)>& prepare = nullptr) {
  FileTable& files = Main();
  std::vector<uint8_t> record(recordLength);
  long count = 0;
  for (const TableCopy::Pass& pass : copy.passes) {
    // The same buffer goes to each read of the pass, so it must outlive the loop below. It starts
    // as zeros for each pass, and a short start key is therefore followed by zero bytes.
    char key[256] = {};
    int operation;
    if (copy.keyNumber < 0) {
      operation = rm::kStepFirst;
    } else if (pass.startKey.empty()) {
      operation = rm::kGetFirst;
    } else {
      std::memcpy(key, pass.startKey.data(), std::min(pass.startKey.size(), sizeof key));
      operation = rm::kGetGreaterOrEqual;
    }
    for (;;) {
      // The call takes the buffer size and gives back a length in the same variable. Without this
      // reset a short record would shrink the buffer offered to the next read.
      uint32_t length = recordLength;
      int status = CallRecordManager(operation, files[kSourceSlot].positionBlock, record.data(), &length, key,
                                     copy.keyNumber < 0 ? 0 : copy.keyNumber);
      operation = copy.keyNumber < 0 ? rm::kStepNext : rm::kGetNext;
      // Both statuses end only this pass, so a start key that finds nothing does not keep the
      // later passes from running.
      if (status == rm::kStatusEndOfFile || status == rm::kStatusKeyNotFound) break;
          // A buffer that is too short is accepted because a chunked table needs only the head
          // from it; the rest is fetched from the source below.
          if (status != rm::kOk && status != rm::kStatusDataBufferTooShort) {
        ReportRecordError(status, 2, files[kSourceSlot].displayText);
        return 0;  // the table is skipped
      }
      // Ending at the first record that does not belong relies on the key order keeping the wanted
      // records together. In physical order such a test would cut the copy short.
      if (pass.belongs && !pass.belongs(record.data(), length)) break;
      if (prepare) prepare(record.data(), length);
      const bool chunked = copy.headLength > 0 && length > copy.headLength;
      uint32_t written = chunked ? copy.headLength : length;
      char targetKey[256] = {};
      status = InsertRecord(kTargetSlot, record.data(), &written, targetKey, 0, files);
          if (status != 0) return 0;
      if (chunked) {
        std::vector<uint8_t> chunk(copy.chunkLength);
        // Reads on from the end of the head until a chunk comes back short. With a head of 178 and
        // chunks of 12288, a 30000-byte record is read at offsets 178, 12466 and 24754; the last
        // read gives 5246 bytes, which ends the loop. A remainder that is an exact multiple of the
        // chunk length takes one more read, which finds nothing.
        for (uint32_t offset = copy.headLength;;) {
          uint32_t chunkLength = copy.chunkLength;
          if (ReadRecordChunkAt(kSourceSlot, chunk.data(), &chunkLength, 0, offset, files) != rm::kOk ||
              chunkLength == 0)
            break;
          if (AppendRecordChunk(kTargetSlot, chunk.data(), &chunkLength, targetKey, 0, kChunkAppendMode, files) !=
              rm::kOk)
            break;
          offset += chunkLength;
          if (chunkLength < copy.chunkLength) break;
        }
      }
      ++count;
      SetBusyText(4, FormatText("%ld", count).c_str());
      // The count runs on across the passes. The busy window is closed here before returning 1, so
      // callers must not end it again.
      if (PollBusy(HWND(), static_cast<int32_t>(count))) {
        EndBusy(owner);
        return 1;
      }
    }
  }
  return 0;
}

int CopyTable(HWND owner, const char* source, const char* target, const TableCopy& copy) {
  FileTable& files = Main();
  // The names live in the text store's shared buffers: each is kept at once.
  const std::string fileName = GetFixedFileName(copy.file);
  const std::string counterName = GetFixedFileName(kIdCounterFile);
  const std::string from = WithSeparator(source), to = WithSeparator(target);
  // A source without this table, or without its id counter file, is no error: the table is left
  // out and the next one is tried.
  if (!FileExists((from + fileName).c_str()) || !FileExists((from + counterName).c_str())) return 0;
  const int32_t display = GetFixedDisplayText(copy.file);
  const uint32_t recordLength = GetFixedRecordLength(copy.file);
  int result = 0;
  int existed = 0;
  // Its destructor runs on each way out, so slots set up before a failing step in the chain below
  // are given back too.
  CopySlots copySlots;
  // The order matters: paths are set before files are opened, the counter slots come before the
  // target data slot that names one of them, and each target is cloned from an open source before
  // it is opened itself. The chain stops at the first failure, which leaves the result 0 and skips
  // the table.
  const bool ready =
      copySlots.SetUp(kSourceCounterSlot, kIdCounterDisplayText, kIdCounterRecordLength, kIdCounterFile, -1, from,
                counterName) &&
      copySlots.SetUp(kTargetCounterSlot, kIdCounterDisplayText, kIdCounterRecordLength, kIdCounterFile, -1, to,
                counterName) &&
      copySlots.SetUp(kSourceSlot, display, recordLength, -1, -1, from, fileName) &&
      copySlots.SetUp(kTargetSlot, display, recordLength, copy.file, kTargetCounterSlot, to, fileName) &&
      OpenSlot(kSourceCounterSlot, rm::kOpenReadOnly, "") &&
      CloneFileStructure(kSourceCounterSlot, kTargetCounterSlot, -1, &existed, "", files) == 0 &&
      OpenSlot(kSourceSlot, rm::kOpenReadOnly, "") &&
      CloneFileStructure(kSourceSlot, kTargetSlot, -1, &existed, "", files) == 0 &&
      OpenSlot(kSourceSlot, rm::kOpenReadOnly, "") && OpenSlot(kTargetCounterSlot, rm::kOpenAccelerated, "") &&
      OpenSlot(kTargetSlot, rm::kOpenAccelerated, "");
  if (ready) {
    // The records keep the source's contents; only their ids are the new folder's.
    files[kTargetSlot].preWrite = KeepLengthPreWrite;
    SetBusyText(2, copy.file == kSavedDefinitionFile ? GetText(kSavedDefinitionsLine2) : "");
    SetBusyText(3, GetText(copy.lineText));
    result = CopyRecords(owner, copy, recordLength);
  }
  return result;
}

int16_t Int16At(const uint8_t* record, size_t offset) {
  int16_t value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

// Builds the first two bytes of a search key in the machine's own byte order, the same way Int16At
// reads a kind back from a record.
std::vector<uint8_t> KindKey(int16_t kind) {
  std::vector<uint8_t> key(sizeof kind);
  std::memcpy(key.data(), &kind, sizeof kind);
  return key;
}

}  // namespace

bool HasFolderFiles(const char* directory) {
  const std::string path = WithSeparator(directory ? directory : "");
  return HasFiles(path.c_str(), "kvz?.dat") || HasFiles(path.c_str(), "kvz?.crv");
}

bool HoldsCurrentFolder(const char* directory) {
  const std::string path = WithSeparator(directory ? directory : "");
  // A folder on a server has its files there, named by the directory's
  // connection file.
  const std::string native = NativePath(path.c_str()).toLocal8Bit().toStdString();
  return HasFiles(path.c_str(), "kvz?.crv") ||
         (IsServerFolder(native) && RecordManagerFileExists(native + GetFixedFileName(kUsersFile)));
}

// Asks at most one question. Older files alone bring the first one, whether or not a copy is
// offered; current files bring the second, and only when a copy is offered. A folder that already
// holds current files never reaches CopyFolderSetup, even if the user agrees to go on.
int PrepareFolderCopy(HWND owner, int offerCopy, const char* directory) {
  const std::string path = WithSeparator(directory ? directory : "");
  const bool older = HasFiles(path.c_str(), "kvz?.dat");
  // A set-up copied into a folder another computer made already would make its
  // users file anew.
  const bool current = HoldsCurrentFolder(path.c_str());
  // MB_DEFBUTTON2 makes Cancel the default, so pressing Enter does not accept the older files by
  // accident.
  if (older && !current && !AskOkCancel(kOlderFilesText, MB_DEFBUTTON2, path.c_str())) return kCopyStopped;
  if (!offerCopy) return kCopyGoOn;
  if (current) return AskOkCancel(kFolderThereText, 0, path.c_str()) ? kCopyGoOn : kCopyStopped;
  return owner ? CopyFolderSetup(owner, path.c_str()) : kCopyGoOn;
}

int CopyFolderSetup(HWND owner, const char* target) {
  std::string source;
  switch (ChooseSourceFolder(owner, &source)) {
    // No usable dialog means no copy, but the new folder is still made; only a cancelled dialog
    // gives kCopyCancelled.
    case -1: return kCopyGoOn;
    case 0: return kCopyCancelled;
    default: break;
  }
  // An empty path is the choice of the program's own set-up, so there is nothing to copy.
  if (source.empty()) return kCopyGoOn;
  if (!IsUsableDirectory(source.c_str())) {
    ShowInfoMessage(kSourceUnreachableText, source.c_str());
    return kCopyStopped;
  }
  BeginBusy(owner, nullptr, 0, 1);
  SetBusyText(1, GetText(kCopyingText));
  using Copy = int (*)(HWND, const char*, const char*);
  for (Copy copy : {CopyFolderUsers, CopyFolderIncomeExpense, CopyFolderDefinitions, CopyFolderSavedDefinitions,
                    CopyFolderDocuments, CopyFolderSteps, CopyFolderStrategies, CopyFolderSetupLinks}) {
    SetBusyText(4, "");
    // CopyRecords has closed the busy window by the time a step returns nonzero, so this exit
    // skips the EndBusy below.
    if (copy(owner, source.c_str(), target) != 0) return kCopyStopped;
  }
  EndBusy(owner);
  return kCopyGoOn;
}

// Gives 1 when the dialog was accepted, 0 when it was cancelled and -1 when it could not be shown.
// With 1 the path may still be empty, as it is for the program's own set-up, so callers must test
// it.
int ChooseSourceFolder(HWND owner, std::string* path) {
  path->clear();
  // The folder list and the copy command run the new-folder dialog with the
  // directory open already.
  const bool ownDirectory = Main()[kFolderDirectorySlot].openCount == 0;
  if (ownDirectory && OpenFolderDirectory(true) != 0) return -1;
  bool initialised = false;
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    HWND combo = GetDlgItem(dialog, kSourceCombo);
    if (message == WM_INITDIALOG) {
      initialised = true;
      int selected = -1;
      ForEachFolderEntry([&](const FolderDirectoryEntry& entry) {
        const std::string name = FieldText(entry.name);
        LRESULT index = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (index >= 0) {
          // The entry number travels with the item, because a position in the combo box says
          // nothing about the number in the directory.
          SendMessage(combo, CB_SETITEMDATA, index, entry.number);
          if (selected < 0 && name == GetText(kSampleFolderText)) selected = static_cast<int>(index);
        }
        return true;
      });
      // A first folder has nothing to copy from: it starts with the users and
      // set-up the program makes itself, which is always a choice.
      const LRESULT own = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetText(kOwnSetupText)));
      // Minus one marks the item that is no folder; the test for number >= 0 under IDOK then
      // leaves the path empty.
      if (own >= 0) SendMessage(combo, CB_SETITEMDATA, own, -1);
      // The sample folder is preselected if the directory has it, otherwise the first item. Adding
      // the own set-up item before this makes sure there is one even with an empty directory.
      SendMessage(combo, CB_SETCURSEL, selected < 0 ? 0 : selected);
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    if (LOWORD(wParam) == IDOK) {
      LRESULT index = SendMessage(combo, CB_GETCURSEL);
      const int number = index >= 0 ? static_cast<int>(SendMessage(combo, CB_GETITEMDATA, index)) : -1;
      FolderDirectoryEntry entry;
      if (number >= 0 && ReadFolderEntry(number, kNoLock, &entry) == 0) *path = FieldText(entry.path);
      EndDialog(dialog, IDOK);
      return 1;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(dialog, IDCANCEL);
      return 1;
    }
    return 0;
  };
  PushHelpContext(51383);
  // The procedure captures locals by reference. That holds because the dialog is modal: the call
  // returns only after the last use of them.
  INT_PTR result = DialogBoxParam(nullptr, ResourceId(kSourceDialog), owner, procedure, 0);
  PopHelpContext();
  if (ownDirectory) CloseFolderDirectory();
  // WM_INITDIALOG never arrived, so the dialog was not created. Without this flag the failure
  // would look like a cancel.
  if (!initialised) return -1;
  return result == IDOK ? 1 : 0;
}

// Copies the users table on its own path, not through CopyTable, because the file has an owner
// name and no id counter, and its system record must be changed on the way. If the source has no
// users file, the new folder gets a fresh one.
int CopyFolderUsers(HWND owner, const char* source, const char* target) {
  FileTable& files = Main();
  const std::string fileName = GetFixedFileName(kUsersFile);
  const std::string from = WithSeparator(source), to = WithSeparator(target);
  if (!FileExists((from + fileName).c_str())) {
    // The new folder's own users file, made as any new folder's: its database
    // number is the one the other tables' records get.
    if (OpenFolderByPath(to.c_str()) != kSecondUsersSlot) return 0;
    if (OpenDataFile(kSecondUsersSlot, rm::kOpenNormal, GetUsersFileOwnerName(), 0, files, 0) == 0) {
      UserFileRecord record;
      if (GetUserFileRecord(kSecondUsersSlot, "SYSTEM", kSystemRecordKind, kNoLock, &record) == 0)
        SetDatabaseNumber(kTargetSlot, record.system.databaseNumber);
      CloseDataFile(kSecondUsersSlot, files);
    }
    return 0;
  }
  int result = 0;
  int existed = 0;
  char usersOwner[16] = {};
  CopySlots copySlots;
  // The source's path must be set up before its owner name can be asked for, and the name is
  // needed for opening it. The target is cloned and opened without an owner and receives one after
  // the records are in.
  const bool ready = copySlots.SetUp(kSourceSlot, kUsersDisplay, kUserFileRecordSize, -1, -1, from, fileName) &&
                     copySlots.SetUp(kTargetSlot, kUsersDisplay, kUserFileRecordSize, -1, -1, to, fileName) &&
                     GetUsersFileOwner(usersOwner, kSourceSlot) == 1 && OpenSlot(kSourceSlot, rm::kOpenReadOnly, usersOwner) &&
                     CloneFileStructure(kSourceSlot, kTargetSlot, -1, &existed, "", files) == 0 &&
                     OpenSlot(kSourceSlot, rm::kOpenReadOnly, usersOwner) &&
                     OpenSlot(kTargetSlot, rm::kOpenAccelerated, "");
  if (ready) {
    SetBusyText(2, "");
    SetBusyText(3, GetText(3314));
    // A number made from the present time, so that the new folder does not carry on the source's.
    // It goes both to the target slot and into the copied system record, and the two must agree.
    const int32_t databaseNumber = static_cast<int32_t>(MakeTimeStamp());
    SetDatabaseNumber(kTargetSlot, databaseNumber);
    TableCopy copy{kUsersFile, 3314};
    result = CopyRecords(owner, copy, kUserFileRecordSize, [databaseNumber](uint8_t* data, uint32_t length) {
      // Only the system record is changed; user records pass through as they are. The length is
      // tested first so that a short record is neither read nor written past its end.
      if (length < sizeof(SystemRecord) || Int16At(data, 0) != kSystemRecordKind) return;
      SystemRecord system;
      // Copied out and back because the byte buffer promises no alignment for the structure.
      // Fields not set here keep the source's values.
      std::memcpy(&system, data, sizeof system);
      system.databaseNumber = databaseNumber;
      system.folderWord52 = 0;
      system.folderWord62 = 0;
      system.created = PackStoredDate(GetTodayDate());
      system.compatibilityLevel = 1;
      system.compatibilitySubLevel = 0;
      std::memcpy(data, &system, sizeof system);
    });
    // The copy opens with this program's owner name, whichever the source had.
    int status = SetFileOwner(kTargetSlot, GetUsersFileOwnerName(), files);
    if (status) ReportRecordError(status, 2, kUsersDisplay);
  }
  return result;
}

int CopyFolderIncomeExpense(HWND owner, const char* source, const char* target) {
  // With no key, head or pass given, the whole table is read once in physical order and each
  // record is inserted in one piece.
  return CopyTable(owner, source, target, TableCopy{kIncomeExpenseFile, 3316});
}

int CopyFolderDefinitions(HWND owner, const char* source, const char* target) {
  TableCopy copy{kDefinitionFile, 3313, 0};
  // Starts at the first key not below kind 1 and, having no test, runs on to the end of the table.
  copy.passes = {TableCopy::Pass{KindKey(1), nullptr}};
  return CopyTable(owner, source, target, copy);
}

int CopyFolderSavedDefinitions(HWND owner, const char* source, const char* target) {
  // Physical order with an 88-byte head. A 20000-byte record is inserted as its first 88 bytes and
  // then extended by 16384 and 3528 bytes.
  return CopyTable(owner, source, target, TableCopy{kSavedDefinitionFile, 3317, 0, 88, 16384});
}

int CopyFolderDocuments(HWND owner, const char* source, const char* target) {
  // By the entry key, the documents of no entry come first: the company library.
  TableCopy copy{kDocumentFile, 3321, 1, 178, 12288};
  // The empty start key begins at the first record by key 1. The first document whose entry field
  // starts with a nonzero byte ends the copy, so documents tied to an entry stay behind.
  copy.passes = {TableCopy::Pass{{}, [](const uint8_t* record, uint32_t length) {
                                   return length > kDocumentEntryOffset && record[kDocumentEntryOffset] == 0;
                                 }}};
  return CopyTable(owner, source, target, copy);
}

int CopyFolderSteps(HWND owner, const char* source, const char* target) {
  // One full pass in the order of key 2, so the steps are inserted in that order and not as they
  // lie in the source.
  return CopyTable(owner, source, target, TableCopy{kStepFile, 3565, 2});
}

int CopyFolderStrategies(HWND owner, const char* source, const char* target) {
  return CopyTable(owner, source, target, TableCopy{kStrategyFile, 3566});
}

int CopyFolderSetupLinks(HWND owner, const char* source, const char* target) {
  TableCopy copy{kStrategyStepLinkFile, 3567, 2};
  // The default pass would copy the whole table, and the passes added below would then insert the
  // same links a second time.
  copy.passes.clear();
  for (int16_t kind : {1, 6, 7, 2, 3, 4}) {
    // Each kind has its own pass, ended by the first record whose kind, in bytes 16 and 17,
    // differs; hence the minimum length of 18. If there are no links of kind 6, the search can
    // land on one of kind 7. The test ends that pass at once and the pass for 7 copies the record,
    // so it goes in only once.
    copy.passes.push_back(TableCopy::Pass{KindKey(kind), [kind](const uint8_t* record, uint32_t length) {
                                            return length >= 18 && Int16At(record, 16) == kind;
                                          }});
  }
  return CopyTable(owner, source, target, copy);
}
