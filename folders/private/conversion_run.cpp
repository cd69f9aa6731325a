/*
 * Carries the shared machinery for turning older data files into current ones. A Run supplies
 * paths, busy display and field numbers made on first use. OldFile borrows a spare table slot to
 * read old records, FieldMover copies their fields under length checks, and InsertConverted and
 * InsertFieldValue store results. CurrentFilesGuard copies the live files beforehand so that
 * Restore can bring them back. TakeGroupDirectories has to run before an old path is built, or the
 * path lacks its directory.
 */
#include "folders/private/conversion_run.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/alarm_check_gate.h"
#include "core/busy_windows.h"
#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/config_file.h"
#include "data/creation_parameters.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "folders/folder_directory.h"
#include "platform/codepage/oem.h"
#include "platform/files/file_replacement.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/recordmanager/record_manager_layouts.h"
#include "platform/ui/message_box.h"

namespace conversion {

namespace fs = std::filesystem;

namespace {

FileTable& Main() { return MainFileTable(); }

// The directory of a path: everything up to and with its last separator.
std::string DirectoryPart(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

// The position in this list is also the index into a Run's directories_, so both are walked in the
// same order.
const std::vector<FileGroup>& FileGroups() {
  static const std::vector<FileGroup> groups = {
      {'A', 0, 1},  {'C', 1, 2},  {'D', 2, 3},  {'E', 3, 4},  {'H', 4, 6},  {'L', 5, 7},
      {'M', 11, 8}, {'N', 6, 9},  {'P', 7, 10}, {'S', 8, 11}, {'U', 9, 12}, {'X', 10, 13}};
  return groups;
}

// The pointer leads into the static list and stays valid; a file outside every group gives
// nullptr.
const FileGroup* GroupOfFile(DataFileNumber file) {
  for (const FileGroup& group : FileGroups())
    if (group.file == file) return &group;
  return nullptr;
}

// ---- Run ---------------------------------------------------------------------------

Run::Run(HWND owner, Generation generation, bool rebuildKeys)
    : owner_(owner), generation_(generation), rebuildKeys_(rebuildKeys) {}

void Run::TakeGroupDirectories() {
  directories_.clear();
  for (const FileGroup& group : FileGroups()) {
    // A null path still adds an empty entry, which keeps directories_ in step with the groups.
    const char* path = Main()[group.file].path;
    directories_.push_back(DirectoryPart(path ? path : ""));
  }
}

const std::string& Run::DirectoryOf(char letter) const {
  // Gives the returned reference something lasting to refer to when the letter is unknown or no
  // directories were taken.
  static const std::string none;
  const auto& groups = FileGroups();
  for (size_t i = 0; i < groups.size() && i < directories_.size(); ++i)
    if (groups[i].letter == letter) return directories_[i];
  return none;
}

// With directory "D:\DATA\" and letter A, the previous generation gives "D:\DATA\KVZA.DAT" and the
// other one "D:\DATA\WQA.DAT".
std::string Run::OldPath(char letter) const {
  return DirectoryOf(letter) + (generation_ == Generation::kPrevious ? "KVZ" : "WQ") + letter + ".DAT";
}

// Returns 0 to convert, 1 to keep the present file and -1 to cancel. Without a present file there
// is nothing to ask, so it answers 0.
int Run::AskReplaceTargetFile(DataFileNumber file) {
  if (!fs::exists(Main()[file].path)) return 0;
  const int32_t text = generation_ == Generation::kPrevious ? kReplaceText : kOldestReplaceText;
  const int answer = AskYesNoCancel(text, MB_ICONQUESTION | MB_DEFBUTTON2,
                                    std::string(GetText(Main()[file].displayText)));
  if (busyStarted_) SetBusyStepCount(0);
  if (answer == 1) return 0;  // Yes: convert, replacing the file
  if (answer == 0) return 1;  // No: keep this file as it is
  return -1;
}

uint16_t Run::ConvertedDateField(int which) {
  // Zero means not made yet, so a definition is added only when first wanted. If adding gives 0,
  // the next call tries again, and InsertFieldValue skips the value meanwhile.
  uint16_t& field = dateField_[which ? 1 : 0];
  if (!field)
    field = AddFieldDefinition(256, GetText(which ? kSecondDateFieldText : kFirstDateFieldText),
                               static_cast<uint16_t>(which ? 1 : 0));
  return field;
}

uint16_t Run::ConvertedTextField() {
  if (!textField_) textField_ = AddFieldDefinition(887, GetText(kTextFieldText), 0);
  return textField_;
}

// The callback holds this Run's address and reads converted_ at each step, so the Run must stay in
// place until EndBusyWindow.
void Run::BeginBusyWindow() {
  if (busyStarted_) return;
  BeginBusy(
      owner_,
      [this](int code, HWND, int32_t) {
        if (code == kBusyStep)
          SetBusyText(4, FormatText(GetText(kConvertedCountText), static_cast<long>(converted_)).c_str());
      },
      20, 6);
  busyStarted_ = true;
}

void Run::EndBusyWindow() {
  if (!busyStarted_) return;
  EndBusy(owner_);
  busyStarted_ = false;
}

// Counts the record even without a busy window, but can only return true while one is open.
bool Run::Poll() {
  ++converted_;
  return busyStarted_ && PollBusy(nullptr, converted_) != 0;
}

void Run::ShowFileName(int32_t displayText) {
  if (!busyStarted_) return;
  SetBusyText(2, GetText(displayText));
  // Clears the count left by the file before, which the callback writes to this same line.
  SetBusyText(4, "");
}

std::string Run::Text(std::string_view old) const {
  if (generation_ == Generation::kPrevious) return std::string(old);
  return OemToAnsi(old, oemCodePage);
}

// ---- OldFile -----------------------------------------------------------------------

OldFile::OldFile(Run& run, char letter, uint32_t bufferLength, int32_t displayText)
    : run_(run), path_(run.OldPath(letter)), displayText_(displayText), buffer_(bufferLength, 0) {}

// A slot that was set up but never opened is only freed; an open one must be closed before its
// slot goes.
OldFile::~OldFile() {
  if (slot_ < 0) return;
  if (open_) CloseDataFile(slot_, Main());
  FreeDynamicFile(slot_, Main());
}

// Takes the first dynamic slot that can be set up. Returns 0, a record manager status, or -1 when
// no slot was had, which has then been reported already. The slot is kept after a failed open
// until the destructor frees it.
int OldFile::Open(const char* ownerName) {
  for (DataFileNumber slot = kFirstDynamicSlot; slot < kFileTableSize; ++slot) {
    if (SetUpDynamicFile(slot, displayText_, static_cast<uint32_t>(buffer_.size()), -1, -1, -1, Main()) == 0) {
      slot_ = slot;
      break;
    }
  }
  if (slot_ < 0) {
    ReportError(kOutOfMemoryError, kOutOfMemoryError, 2, static_cast<long>(buffer_.size()));
    return -1;
  }
  CopyTextField(Main()[slot_].path, kFilePathSize, path_.c_str());
  if (!fs::exists(path_)) return rm::kStatusFileNotFound;
  int status = OpenDataFile(slot_, rm::kOpenNormal, ownerName ? ownerName : "", 0, Main(), 0);
  open_ = status == 0;
  return status;
}

uint32_t OldFile::StatedRecordLength() {
  if (!open_) return 0;
  uint8_t stat[rm::kStatBufferSize] = {};
  if (GetFileStat(slot_, stat, Main()) != 0) return 0;
  rm::FileSpecHeader head;
  std::memcpy(&head, stat, sizeof head);
  return head.recordLength;
}

// Both limits are inclusive. A length that could not be read arrives as 0, so any least above 0
// rejects it too.
bool OldFile::CheckRecordLength(uint32_t least, uint32_t most) {
  const uint32_t stated = StatedRecordLength();
  if (stated >= least && stated <= most) return true;
  ShowErrorMessage(kWrongLengthText, path_.c_str(), static_cast<long>(stated), static_cast<long>(least),
                   static_cast<long>(most));
  return false;
}

int OldFile::Read(const std::function<int(uint32_t*)>& call) {
  // Clearing first keeps the tail of a longer earlier record from showing behind a shorter one.
  std::fill(buffer_.begin(), buffer_.end(), 0);
  uint32_t length = static_cast<uint32_t>(buffer_.size());
  int status = call(&length);
  // A record too long for the buffer still counts as far as it fits: a reported 620 with a
  // 500-byte buffer gives 500. Other failures give 0, and the caller sees the status either way.
  length_ = status == 0 || status == rm::kStatusDataBufferTooShort ? std::min<uint32_t>(length, buffer_.size()) : 0;
  return status;
}

int OldFile::StepFirst() {
  return Read([&](uint32_t* length) { return StepFirstRecord(slot_, buffer_.data(), length, Main()); });
}

int OldFile::StepNext() {
  return Read([&](uint32_t* length) { return StepNextRecord(slot_, buffer_.data(), length, Main()); });
}

int OldFile::Get(int operation, int keyNumber) {
  return Read([&](uint32_t* length) {
    return GetRecord(operation, slot_, buffer_.data(), length, key_, keyNumber, kNoLock, Main());
  });
}

int OldFile::GetPosition(uint32_t* position) {
  // Uses its own small buffer so the record last read stays intact. The position is written even
  // on failure, so check the status first.
  uint32_t length = 4;
  uint8_t answer[8] = {};
  int status = GetRecordPosition(slot_, answer, &length, key_, 0, Main());
  std::memcpy(position, answer, 4);
  return status;
}

int OldFile::GetDirect(uint32_t position, int keyNumber) {
  return Read([&](uint32_t* length) {
    // The wanted position travels in the buffer's first four bytes. It has to be set inside the
    // call, because Read clears the buffer just before.
    std::memcpy(buffer_.data(), &position, 4);
    return GetRecordDirect(slot_, buffer_.data(), length, key_, keyNumber, kNoLock, Main());
  });
}

// ---- FieldMover --------------------------------------------------------------------

void FieldMover::Text(uint32_t from, uint32_t width, uint32_t to, uint32_t room) {
  if (to >= currentLength_ || room == 0) return;
  // Near the record's end the field shrinks: at 95 in a 100-byte record, a room of 20 becomes 5,
  // which is four characters and the closing zero.
  room = std::min(room, currentLength_ - to);
  std::string text = OldText(from, width);
  text = run_.Text(text);
  // Cut after the code page conversion, since it is the converted text that has to fit.
  if (text.size() > room - 1) text.resize(room - 1);
  std::memset(current_ + to, 0, room);
  std::memcpy(current_ + to, text.data(), text.size());
}

void FieldMover::Bytes(uint32_t from, uint32_t count, uint32_t to) {
  if (to >= currentLength_) return;
  count = std::min(count, currentLength_ - to);
  // Bytes past the old record's end become zero: with 10 old bytes, copying 4 from offset 8 gives
  // two real bytes and two zeros.
  for (uint32_t i = 0; i < count; ++i) current_[to + i] = from + i < oldLength_ ? old_[from + i] : 0;
}

void FieldMover::DateValue(uint32_t from, uint32_t to) {
  // The old form is two single bytes, then a word; the new one starts with the word, widened.
  // Bytes 05 03 CE 07 become 1998, 3, 5.
  CalendarDate date{static_cast<int32_t>(OldWord(from + 2)), OldByte(from + 1), OldByte(from)};
  SetDate(to, date);
}

void FieldMover::TimeValue(uint32_t from, uint32_t to) {
  // Taken from the last byte backwards; the first byte is left out, just as StoredTime zeroes it.
  ClockTime time{OldByte(from + 3), OldByte(from + 2), OldByte(from + 1)};
  SetTime(to, time);
}

void FieldMover::StoredTime(uint32_t from, uint32_t to) {
  Bytes(from, 4, to);
  if (to < currentLength_) current_[to] = 0;
}

void FieldMover::Triple(uint32_t from, uint32_t to) {
  for (uint32_t i = 0; i < 3; ++i) {
    // The signed cast keeps negative values: 0xFFFF becomes -1, not 65535. Sources lie two bytes
    // apart, targets four.
    const int32_t value = static_cast<int16_t>(OldWord(from + 2 * i));
    if (to + 4 * i + 4 <= currentLength_) std::memcpy(current_ + to + 4 * i, &value, 4);
  }
}

uint16_t FieldMover::OldWord(uint32_t at) const {
  uint16_t value = 0;
  // A word only half inside the record reads as 0, so fields missing from shorter old records come
  // out empty.
  if (at + 2 <= oldLength_) std::memcpy(&value, old_ + at, 2);
  return value;
}

uint8_t FieldMover::OldByte(uint32_t at) const { return at < oldLength_ ? old_[at] : 0; }

std::string FieldMover::OldText(uint32_t at, uint32_t width) const {
  if (at >= oldLength_) return {};
  width = std::min(width, oldLength_ - at);
  const char* start = reinterpret_cast<const char*>(old_ + at);
  // Ends at the first zero or at the field's width, so a completely filled field needs no closing
  // zero.
  return std::string(start, strnlen(start, width));
}

void FieldMover::SetWord(uint32_t at, uint16_t value) {
  // A value that does not fit whole is dropped, never written in part; the other setters do the
  // same.
  if (at + 2 <= currentLength_) std::memcpy(current_ + at, &value, 2);
}

void FieldMover::SetLong(uint32_t at, uint32_t value) {
  if (at + 4 <= currentLength_) std::memcpy(current_ + at, &value, 4);
}

void FieldMover::SetDate(uint32_t at, const CalendarDate& date) {
  if (at + sizeof date <= currentLength_) std::memcpy(current_ + at, &date, sizeof date);
}

void FieldMover::SetTime(uint32_t at, const ClockTime& time) {
  if (at + sizeof time <= currentLength_) std::memcpy(current_ + at, &time, sizeof time);
}

// ---- CurrentFilesGuard -------------------------------------------------------------

bool CurrentFilesGuard::Save(const std::vector<DataFileNumber>& files) {
  const std::string first = Main()[kEntryFile].path ? Main()[kEntryFile].path : "";
  directory_ = DirectoryPart(first) + "CONVERT.KEEP";
  std::error_code error;
  // Leftovers under this name go first, so the directory holds copies from this call alone. The
  // creation below overwrites error, so only its outcome is tested.
  fs::remove_all(directory_, error);
  fs::create_directories(directory_, error);
  if (error) {
    ShowErrorMessage(kCopyFailedText, directory_.c_str());
    directory_.clear();
    return false;
  }
  for (DataFileNumber file : files) {
    const char* live = Main()[file].path;
    if (!live || !live[0]) continue;
    // Whether the file existed decides what Restore does: copy it back, or delete what the run
    // made in its place.
    Kept kept{live, directory_ + "/" + std::to_string(file) + ".KEEP", fs::exists(live)};
    if (kept.existed) fs::copy_file(kept.live, kept.copy, fs::copy_options::overwrite_existing, error);
    if (error) {
      ShowErrorMessage(kCopyFailedText, kept.live.c_str());
      // One failed copy gives up the whole set, so a later Restore cannot bring back just some of
      // the files.
      Discard();
      return false;
    }
    kept_.push_back(kept);
  }
  return true;
}

void CurrentFilesGuard::Restore() {
  // Files must be closed before they are replaced or removed, as Windows may refuse either on an
  // open file.
  CloseAllDataFiles();
  for (const Kept& kept : kept_) {
    std::error_code error;
    if (kept.existed) {
      // Whole or not at all: a cut here must not leave the folder a torn file.
      ReplaceFileWithCopy(kept.copy, kept.live);
    } else {
      // The record manager's side files beside a file the run made go with it.
      fs::remove(kept.live, error);
      for (const char* side : {"-lock", "-wal", "-shm"}) fs::remove(kept.live + side, error);
    }
  }
  Discard();
}

void CurrentFilesGuard::Discard() {
  // Without a directory there is nothing to remove, so repeated calls are harmless.
  if (!directory_.empty()) {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }
  directory_.clear();
  kept_.clear();
}

// Leaving scope without Restore keeps the converted files and drops only the copies.
CurrentFilesGuard::~CurrentFilesGuard() { Discard(); }

// ---- Records -----------------------------------------------------------------------

int RecreateFile(DataFileNumber file) {
  FileTable& table = Main();
  std::error_code ignored;
  fs::remove(table[file].path, ignored);
  // The table's own create function takes precedence; files without one are built from their
  // parameters.
  return table[file].create ? table[file].create(file, table) : CreateFileFromParameters(file, table);
}

int InsertConverted(DataFileNumber file, void* record, uint32_t length, const OldFile& from) {
  char key[256] = {};
  int status = InsertRecord(file, record, &length, key, 0, Main());
  // A duplicate key is returned without a message, leaving the caller to decide. Other failures
  // name the old file, not the target.
  if (status != 0 && status != rm::kStatusDuplicateKey)
    ShowErrorMessage(kInsertFailedText, from.path().c_str(), status);
  return status;
}

int InsertFieldValue(const uint8_t* entryKey, uint16_t field, const CalendarDate* date, const char* text) {
  // Field 0 means no definition could be had; the value is skipped and counts as success.
  if (!field) return 0;
  FieldValueRecord value;
  InitFieldValueRecord(date ? kDateFieldValue : kTextFieldValue, &value);
  std::memcpy(value.entry.IDentification, entryKey, sizeof value.entry.IDentification);
  value.entry.IDentification[sizeof value.entry.IDentification - 1] = 0;
  // The contact number lies at offset 24 of the key, so entryKey must have at least 26 readable
  // bytes.
  std::memcpy(&value.entry.Contact_Number, entryKey + 24, 2);
  value.fieldNumber = field;
  value.subNumber = 0;
  // A date takes precedence and text is then ignored; without a date, text must be given.
  if (date) {
    value.dateMemory = *date;
  } else {
    CopyTextField(value.textValue, sizeof value.textValue, text);
  }
  uint32_t length = kFieldValueRecordSize;
  char key[256] = {};
  int status = InsertRecord(kFieldValueFile, &value, &length, key, 0, Main());
  // A value already stored under the same key stays and counts as success.
  return status == rm::kStatusDuplicateKey ? 0 : status;
}

// Runs the steps in order, each counting from zero, and stops at the first nonzero result.
// Finished steps are not undone here.
bool RunSteps(Run& run, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (run.busyStarted()) SetBusyStepCount(0);
    run.ResetCount();
    if (step.run() != 0) return false;
  }
  return true;
}

// Closes the files first, then clears the title, default directory and current folder, so none
// still points to the converted folder.
void CloseConversion() {
  CloseAllDataFiles();
  SetMainWindowTitle("");
  SaveDefaultDirectory("", "");
  SetCurrentFolderPath("");
  SetCurrentFolderName("");
}

}  // namespace conversion
