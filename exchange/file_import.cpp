#include "exchange/file_import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "addressbook/list/entry_rows.h"
#include "addressbook/list/open_files.h"
#include "addressbook/entry/entry_dependants.h"
#include "addressbook/entry/split_entry.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/main_frame_seams.h"
#include "core/fields/date_text.h"
#include "core/fields/number_text.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"
#include "exchange/delimited_text.h"
#include "exchange/exchange_state.h"
#include "folders/access.h"
#include "oledocs/document_owner.h"
#include "platform/codepage/oem.h"
#include "platform/dbase/dbase_reader.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kMessageDamagedFile = 1137;   // the dBASE file or its memo file is damaged
constexpr int kRightNoOwnerChoice = 0x100;  // "may not choose owners" of rights word 0
constexpr int kCategoriesRights = 1;        // the rights word of field values
constexpr int kNotesRights = 3;             // the rights word of notes
constexpr int kRightAddRecords = 0x2;

// Source rows of either kind, as the import walks them.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // 0 a record, 1 the end, 2 a record refused as too long, 3 a record refused
  // because a quote of it never closes.
  virtual int Next() = 0;
  // The next value; false when the record has no more fields.
  virtual bool Field(std::string* value) = 0;
  // The row as a line of the reject file (without its line end).
  virtual std::string RejectLine() = 0;
};

class DelimitedSource : public RecordSource {
 public:
  DelimitedSource(QFile& file, char separator, DelimitedEncoding encoding) : reader_(file, separator, encoding) {}
  int Next() override {
    switch (reader_.ReadImportRecord()) {
      case DelimitedReadResult::kRecord: return 0;
      case DelimitedReadResult::kTooLong: return 2;
      case DelimitedReadResult::kUnclosedQuote: return 3;
      default: return 1;
    }
  }
  bool Field(std::string* value) override { return reader_.ReadImportField(value) >= 0; }
  std::string RejectLine() override { return reader_.RecordText(); }

 private:
  DelimitedReader reader_;
};

class DbaseSource : public RecordSource {
 public:
  DbaseSource(DbHandle table, DbHandle memo, bool foxPro, bool oem)
      : table_(table), memo_(memo), foxPro_(foxPro), oem_(oem) {}
  int Next() override {
    for (;;) {
      const int status = DBGetRecord(table_, record_++);
      if (status == kDbDeletedRecord) continue;
      if (status) return 1;
      field_ = 0;
      values_.clear();
      return 0;
    }
  }
  bool Field(std::string* value) override {
    DbFieldDescription d;
    if (DBGetFieldDescription(table_, field_, &d) != 0) return false;
    const int index = field_++;
    value->clear();
    if ((d.type == 'M' || d.type == 'm') && memo_) {
      std::int32_t block = 0;
      if (DBGetFieldData(table_, index, &block) == 0 && block > 0) {
        const int status = foxPro_ ? DBfpGetMemoRecord(memo_, block, value) : DBxbGetMemoRecord(memo_, block, value);
        if (status) value->clear();
        // The record buffer holds at most this much of a memo.
        if (value->size() > kImportRecordBufferSize) value->resize(kImportRecordBufferSize);
      }
    } else {
      if (DBGetStrField(table_, index, value) < 0) return false;
      while (!value->empty() && value->back() == ' ') value->pop_back();
    }
    if (oem_) *value = OemToAnsi(*value);
    values_.push_back(*value);
    return true;
  }
  std::string RejectLine() override {
    // The whole row: the values not yet read are read too.
    std::string value;
    while (Field(&value)) {}
    std::string line = FormatDelimitedLine(values_, kKindQuotedComma);
    line.resize(line.size() - 2);
    return line;
  }

 private:
  DbHandle table_, memo_;
  bool foxPro_, oem_;
  std::int32_t record_ = 1;
  int field_ = 0;
  std::vector<std::string> values_;
};

// The memo file beside a dBASE table: the name with its extension replaced, in the
// case of the table's own extension first.
std::string MemoPath(const std::string& table, bool foxPro) {
  const std::size_t dot = table.rfind('.');
  const std::size_t slash = table.find_last_of("/\\");
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? table.substr(0, dot) : table;
  const bool lower = dot != std::string::npos && std::islower(static_cast<unsigned char>(table[dot + 1]));
  const std::string upper = foxPro ? ".FPT" : ".DBT";
  const std::string small = foxPro ? ".fpt" : ".dbt";
  const std::string first = stem + (lower ? small : upper), second = stem + (lower ? upper : small);
  return QFile::exists(QString::fromLocal8Bit(first.c_str())) ? first : second;
}

class RejectFile {
 public:
  // 0, or 1 when the file cannot be made or written (the import then stops).
  int Write(const std::string& importName, const std::string& line) {
    if (!file_.isOpen()) {
      const std::size_t dot = importName.rfind('.');
      const std::size_t slash = importName.find_last_of("/\\");
      const std::string stem =
          dot != std::string::npos && (slash == std::string::npos || dot > slash) ? importName.substr(0, dot) : importName;
      bool made = false;
      for (char c = '0'; c <= 'Z' && !made; ++c) {
        name_ = stem + ".er" + c;
        const QString path = QString::fromLocal8Bit(name_.c_str());
        if (QFile::exists(path)) continue;
        file_.setFileName(path);
        made = file_.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (!made) break;
      }
      if (!made) {
        name_.clear();
        ShowErrorMessage(kMessageRejectFileFailed);
        return 1;
      }
    }
    const std::string bytes = AnsiToOem(line + GetText(31));
    const qint64 written = file_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (written != static_cast<qint64>(bytes.size())) {
      ReportExchangeWriteError(written);
      return 1;
    }
    return 0;
  }
  const std::string& Name() const { return name_; }
  void Close() { file_.close(); }

 private:
  QFile file_;
  std::string name_;
};

// Owner rules of target 332.
void MapOwner(EntryRecord& e, std::string value) {
  while (!value.empty() && value.back() == ' ') value.pop_back();
  value = value.substr(0, 39);
  auto mine = [&] {
    CopyTextField(e.owner, sizeof e.owner, CurrentUserId);
    e.privateFlag = 0;
  };
  if (value.empty() || (UserRecordBuffer.user.rights[0] & kRightNoOwnerChoice)) return mine();
  char group[64] = {};
  if (GetGroupNameByDescription(value.c_str(), group) == 0 && group[0]) {
    CopyTextField(e.owner, sizeof e.owner, group);
    e.privateFlag = 1;
    return;
  }
  const char* publicText = GetText(kTextPublicOwner);
  if (!publicText || !*publicText || CollateCompare(value.c_str(), publicText) == 0) return mine();
  value = value.substr(0, 11);
  char groupKey[64] = {};
  if (FindGroupByShortName(value.c_str(), groupKey) == 0) {
    CopyTextField(e.owner, sizeof e.owner, value.c_str());
    e.privateFlag = 1;
    return;
  }
  CopyTextField(e.owner, sizeof e.owner, value.c_str());
  const int check = CheckDocumentOwner(value.c_str(), 1);
  e.privateFlag = (check == 0 || check == 1 || check == 3 || check == 4) ? 0 : 1;
}

constexpr int kTextSystemRecordName = 73;

void CloseCompletely(DataFileNumber file) {
  FileTable& files = MainFileTable();
  // A close the record manager refuses leaves the count; stop rather than spin.
  while (files[file].openCount > 0)
    if (CloseDataFile(file, files) != 0) return;
}

// Puts back the counts of before the import; false when a file did not open.
bool ReopenAsBefore(const ImportFileCounts& counts) {
  FileTable& files = MainFileTable();
  int16_t wanted[kImportDataFileCount] = {};
  for (std::size_t i = 0; i < kImportDataFileCount; ++i) {
    // Opens made during the import (a window opened meanwhile) stay counted; only
    // the import's own open is given back.
    const int count = counts.before[i] + files[kImportDataFiles[i]].openCount - (counts.reopened[i] ? 1 : 0);
    wanted[i] = static_cast<int16_t>(std::max(count, 0));
    CloseCompletely(kImportDataFiles[i]);
  }
  bool all = true;
  for (std::size_t i = 0; i < kImportDataFileCount; ++i) {
    if (wanted[i] == 0) continue;
    if (OpenDataFile(kImportDataFiles[i], 0, "", 0, files, 0) == 0) files[kImportDataFiles[i]].openCount = wanted[i];
    else all = false;
  }
  return all;
}

void PostCloseFolder() { PostMessage(GetMainFrameWindow(), WM_COMMAND, kCommandCloseFolder, 0); }

// The import proper, between the preparation and the restore of the data files.
ImportResult ImportPreparedFile(ExchangeState& state);

}  // namespace

int PrepareImportFiles(ImportFileCounts* counts) {
  *counts = {};
  {
    OpenFiles users{kUsersFile};
    if (!users.ok) return 0;
    auto record = std::make_unique<UserFileRecord>();
    if (GetUserFileRecord(kUsersFile, GetText(kTextSystemRecordName), kSystemRecordKind, kNoLock, record.get()) != 0)
      return 0;
    // The user's rights as they stand now; a failed read keeps those of the login
    // rather than an emptied record.
    if (GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, kNoLock, record.get()) == 0)
      UserRecordBuffer = *record;
  }
  FileTable& files = MainFileTable();
  for (std::size_t i = 0; i < kImportDataFileCount; ++i) {
    counts->before[i] = std::max<int16_t>(files[kImportDataFiles[i]].openCount, 0);
    CloseCompletely(kImportDataFiles[i]);
  }
  bool retried = false, failed = false;
  for (std::size_t i = 0; i < kImportDataFileCount && !failed; ++i) {
    int status = OpenDataFile(kImportDataFiles[i], 0, "", 0, files, 0);
    if (status != 0 && !retried) {
      retried = true;
      status = OpenDataFile(kImportDataFiles[i], 0, "", 0, files, 0);
    }
    counts->reopened[i] = status == 0;
    failed = status != 0;
  }
  if (!failed && !retried) return 1;
  // The windows that had the files open find them as they were, also while the
  // folder closes (or when its close is refused).
  const bool restored = ReopenAsBefore(*counts);
  if (failed || !restored) PostCloseFolder();
  *counts = {};
  return 0;
}

void RestoreImportFiles(const ImportFileCounts& counts) {
  if (!ReopenAsBefore(counts)) PostCloseFolder();
}

void ReportExchangeWriteError(long long written) {
  ShowErrorMessage(written < 0 ? kMessageWriteFailed : kMessageShortWrite);
}

std::string CopyImportText(std::string_view source, std::size_t n, bool properCase) {
  std::string text(source.substr(0, n));
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  text = text.substr(b, e - b);
  if (properCase) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (!std::isalpha(c)) continue;
      const bool starts = i == 0 || std::strchr(" './", text[i - 1]) != nullptr;
      text[i] = static_cast<char>(starts ? std::toupper(c) : std::tolower(c));
    }
  }
  return text;
}

int MapImportField(ImportRow& row, std::string_view value, uint32_t flags, std::size_t mapIndex) {
  const ExchangeState& state = CurrentExchange();
  const ExchangeMapEntry& m = state.map[mapIndex];
  EntryRecord& e = row.entry;
  const bool pc = state.properCase;
  if (!IsBuiltInTarget(m)) {
    if (value.empty()) return 0;
    return AddPendingFieldValue(row, static_cast<uint16_t>(m.target), static_cast<uint16_t>(m.targetWord), value);
  }
  auto put = [&](char* field, std::size_t n, bool cased) {
    CopyTextField(field, 80, CopyImportText(value, n, cased && pc).c_str());
  };
  switch (m.target) {
    case kTargetNote:
      if (!value.empty()) AddPendingNote(row, value);
      return 0;
    case kTargetFullName: SplitFullName(CopyImportText(value, 149, pc), &e, 0, nullptr, nullptr); return 0;
    case kTargetSkip: return 0;
    case kTargetParentFullName:
      SplitFullName(CopyImportText(value, 149, pc), &e, 1, &row.scratch, &row.parentFirstName);
      return 0;
    case kTargetParentName: row.scratch = CopyImportText(value, 59, pc); return 0;
    case kTargetTitle: put(e.MrMs, 39, true); return 0;
    case kTargetFirstName: put(e.First_Name, 39, true); return 0;
    case kTargetInitial: put(e.middleInitial, 1, true); return 0;
    case kTargetLastName: put(e.Last_Name, 59, true); return 0;
    case kTargetPosition: put(e.Position, 59, true); return 0;
    case kTargetSalutation: put(e.salutation, 39, true); return 0;
    case kTargetCompany: {
      const std::string company = CopyImportText(value, 59, pc);
      if (flags & kRowEntryMode2) {
        row.parentCompany = company;
      } else {
        row.scratch = company;
        if (!MapHasTarget(state.map, kTargetFullName) && !MapHasTarget(state.map, kTargetLastName))
          CopyTextField(e.Last_Name, 80, company.c_str());
      }
      return 0;
    }
    case 306: put(e.address1, 39, true); return 0;
    case 307: put(e.address2, 39, true); return 0;
    case 308: put(e.address3, 39, true); return 0;
    case 309: put(e.address4, 39, true); return 0;
    case kTargetCity: put(e.city, 39, true); return 0;
    case kTargetState: put(e.state, 39, false); return 0;
    case kTargetPostalCode: {
      std::string code = CopyImportText(value, 19, false);
      for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      CopyTextField(e.postalCode, 80, code.c_str());
      return 0;
    }
    case kTargetCountry: put(e.country, 39, true); return 0;
    case kTargetId: CopyTextField(e.key.IDentification, sizeof e.key.IDentification, std::string(value.substr(0, 23)).c_str()); return 0;
    case kTargetPrivate: {
      const std::string text = CopyImportText(value, 39, false);
      e.privateFlag = CollateCompare(text.c_str(), GetText(kTextPrivate)) == 0 &&
                              !(UserRecordBuffer.user.rights[0] & kRightNoOwnerChoice) ? 1 : 0;
      if (!e.owner[0]) CopyTextField(e.owner, sizeof e.owner, CurrentUserId);
      return 0;
    }
    case kTargetOwner: MapOwner(e, std::string(value)); return 0;
    default:
      if (m.target >= kTargetPhone1 && m.target <= kTargetExtension4) {
        EntryPhone& phone = e.phones[(m.target - kTargetPhone1) / 2];
        if ((m.target - kTargetPhone1) % 2 == 0) {
          const std::string number = FormatPhoneNumber(CopyImportText(value, 21, false), GetPhoneMask());
          CopyTextField(phone.number, sizeof phone.number, number.c_str());
          ReverseDigits(phone.number, phone.reversedDigits, sizeof phone.reversedDigits);
        } else {
          CopyTextField(phone.extension, sizeof phone.extension, CopyImportText(value, 5, false).c_str());
        }
      }
      return 0;
  }
}

ImportResult RunFileImport() {
  ExchangeState& state = CurrentExchange();
  state.recordsRead = state.rejected = 0;
  state.rejectFileName.clear();
  // The operation checks the rights itself, however it was reached: entries, and the
  // field values (categories rights word) and notes (notes rights word) it would add.
  if (!HoldsEntryRight(kRightAddEntries, kTextNoAddRight)) return {};
  bool values = false, notes = false;
  for (const ExchangeMapEntry& m : state.map) {
    values |= !IsBuiltInTarget(m);
    notes |= IsBuiltInTarget(m) && m.target == kTargetNote;
  }
  if ((values && !(UserRecordBuffer.user.rights[kCategoriesRights] & kRightAddRecords)) ||
      (notes && !(UserRecordBuffer.user.rights[kNotesRights] & kRightAddRecords))) {
    ShowMessage(kTextNoAddRight, 2);
    return {};
  }
  ImportFileCounts counts;
  if (!PrepareImportFiles(&counts)) return {};
  const ImportResult result = ImportPreparedFile(state);
  RestoreImportFiles(counts);
  return result;
}

namespace {

ImportResult ImportPreparedFile(ExchangeState& state) {
  ImportResult result;

  const bool dbase = IsDbaseKind(state.kind);
  std::unique_ptr<RecordSource> source;
  QFile text(QString::fromLocal8Bit(state.fileName.c_str()));
  DbHandle table = 0, memo = 0;
  bool foxPro = false;
  if (dbase) {
    const bool dbase4 = state.kind == kKindDbase4;
    int status = DBOpenFile(&table, state.fileName, dbase4 ? kDbModeDbase4 : kDbModeDbase3);
    if (status == kDbWrongVersion && dbase4) {
      status = DBOpenFile(&table, state.fileName, kDbModeFoxPro);
      foxPro = status == 0;
    }
    if (status) {
      if (status != kDbNotOpen) ShowErrorMessage(kMessageDamagedFile, state.fileName.c_str());
      ShowInfoMessage(kMessageImportedCounts, 0ul, 0ul);
      return result;
    }
    const std::string memoPath = MemoPath(state.fileName, foxPro);
    const int memoStatus = foxPro ? DBfpOpenMemo(&memo, memoPath, 0) : DBxbOpenMemo(&memo, memoPath, dbase4 ? 2 : 1);
    if (memoStatus == kDbNotOpen) memo = 0;
    // A memo file whose header is damaged refuses the table; a single memo block that
    // cannot be read only empties its own value (the source reads it so), so one bad
    // block does not lose the rows around it.
    if (memoStatus != 0 && memoStatus != kDbNotOpen) {
      ShowErrorMessage(kMessageDamagedFile, state.fileName.c_str());
      if (memo) DBxbCloseMemo(memo);
      DBCloseFile(table);
      ShowInfoMessage(kMessageImportedCounts, 0ul, 0ul);
      return result;
    }
    SetDateOrderOverride(2);
    source = std::make_unique<DbaseSource>(table, memo, foxPro, state.oem);
  } else {
    if (!text.open(QIODevice::ReadOnly)) {
      ShowInfoMessage(kMessageImportedCounts, 0ul, 0ul);
      return result;
    }
    const DelimitedFileCheck check = CheckDelimitedFile(text);
    if (!check.text) {
      ShowErrorMessage(kMessageNotText, state.fileName.c_str());
      return result;
    }
    // The import goes on; the user learns which letters it could not keep.
    if (!check.missing.empty())
      ShowInfoMessage(kMessageMissingCharacters, state.fileName.c_str(), MissingCharacterList(check.missing).c_str());
    source = std::make_unique<DelimitedSource>(text, DelimitedSeparator(state.kind), ChosenEncoding(check, state.oem));
  }
  result.started = true;

  QTemporaryFile listFile(QDir::temp().filePath("KVZXXXXXX"));
  listFile.open();
  const uint32_t flags = BuildRowFlags(state);
  ImportDefaults defaults;
  LoadImportDefaults(flags, &defaults);
  BeginBusy(nullptr, nullptr, 0, 8);
  SetBusyText(1, GetText(kTextImportBusy));
  RejectFile reject;
  ImportRow row;

  bool stop = false;
  if (state.skipFirstRecord && !dbase && source->Next() != 0) stop = true;
  while (!stop && !BusyCancelled()) {
    const int next = source->Next();
    if (next == 1) break;
    ++state.recordsRead;
    char line[64];
    std::snprintf(line, sizeof line, "%lu", state.recordsRead);
    SetBusyText(3, line);
    if (next == 2) {
      // A record longer than the buffer cannot be taken apart: it is refused.
      ShowErrorMessage(kMessageRecordTooLong, state.recordsRead);
      ++state.rejected;
      continue;
    }
    if (next == 3) {
      // A record whose quote never closes ended at its line end: it is refused, to
      // the reject file when there is one.
      if (state.rejectMode == 1) {
        if (reject.Write(state.fileName, source->RejectLine()) != 0) break;
      } else {
        ShowErrorMessage(kMessageUnclosedQuote, state.recordsRead);
      }
      ++state.rejected;
      continue;
    }
    if (state.rejected) {
      std::snprintf(line, sizeof line, GetText(kTextImportRejectedCount), state.rejected);
      SetBusyText(4, line);
    }
    row.Clear();
    if (flags & kRowEntryMode2) row.entry.splitOffContact = 1;
    bool written = false;
    int answer = 0;
    for (std::size_t i = 0; i < state.map.size() && answer == 0; ++i) {
      std::string value;
      if (!source->Field(&value)) break;
      answer = MapImportField(row, value, flags, i);
    }
    if (answer == 0) {
      answer = WriteImportedEntry(row, flags, defaults, listFile);
      written = answer == 0;
    }
    if (written) continue;
    if (answer == kImportStop || answer == kImportNoMemory) {
      --state.recordsRead;
      break;
    }
    if (answer == kImportToRejectFile && reject.Write(state.fileName, source->RejectLine()) != 0) break;
    // Refused, or not written for a status of the record manager: either way not imported.
    ++state.rejected;
  }
  EndBusy(nullptr);

  result.imported = state.recordsRead - state.rejected;
  result.rejected = state.rejected;
  listFile.flush();
  std::string listName;
  if (result.imported > 0) {
    char date[64] = {}, time[32] = {};
    const CalendarDate today = GetTodayDate();
    const ClockTime now = GetCurrentClockTime();
    FormatDateText(date, today.year, today.month, today.day, 0);
    FormatTimeText(time, now.hour, now.minute, 0, 0);
    char name[256];
    std::snprintf(name, sizeof name, GetText(kTextImportedListName), date, time);
    // Imports within one minute each keep a list of their own.
    listName = UniqueSavedListName(name);
    result.savedList = SaveImportedList(listFile.fileName().toLocal8Bit().toStdString(), listName);
  }
  listFile.close();

  if (dbase) {
    SetDateOrderOverride(-1);
    if (memo) DBxbCloseMemo(memo);
    DBCloseFile(table);
  }
  reject.Close();
  result.rejectFileName = reject.Name();
  state.rejectFileName = reject.Name();
  if (!reject.Name().empty())
    ShowInfoMessage(kMessageImportedWithRejectFile, result.imported, result.rejected, reject.Name().c_str());
  else
    ShowInfoMessage(kMessageImportedCounts, result.imported, result.rejected);
  return result;
}

}  // namespace
