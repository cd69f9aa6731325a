#pragma once
// What the conversions of the two older folder generations share: the run's
// state, an old data file read through a dynamic slot, moving old fields into a
// current record, the copies of the current files that let a failed run leave
// the folder as it was, and the questions both ask.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "data/file_table.h"
#include "platform/ui/window_handle.h"

namespace conversion {

// One of the folder's twelve file groups: its letter, its current data file and
// the text number of that file's name for users.
struct FileGroup {
  char letter;
  DataFileNumber file;
  int32_t displayText;
};
const std::vector<FileGroup>& FileGroups();
const FileGroup* GroupOfFile(DataFileNumber file);

enum class Generation { kPrevious, kOldest };

// The texts of the run.
inline constexpr int32_t kWrongPasswordText = 72;
inline constexpr int32_t kCheckingRecordsText = 956;
inline constexpr int32_t kConvertedCountText = 957;
inline constexpr int32_t kOldestReplaceText = 969;
inline constexpr int32_t kOldestCompleteText = 1011;
inline constexpr int32_t kCompleteText = 2450;
inline constexpr int32_t kReplaceText = 2451;
inline constexpr int32_t kSpaceText = 2455;
inline constexpr int32_t kFirstDateFieldText = 2477;
inline constexpr int32_t kSecondDateFieldText = 2478;
inline constexpr int32_t kTextFieldText = 2479;
inline constexpr int32_t kNoOldFilesText = 5749;
inline constexpr int32_t kOutOfMemoryError = 32777;
// Failures the run names the old file in (messages of our own).
inline constexpr int32_t kMissingOldFileText = 37200;
inline constexpr int32_t kWrongLengthText = 37201;
inline constexpr int32_t kInsertFailedText = 37202;
inline constexpr int32_t kRolledBackText = 37203;
inline constexpr int32_t kCopyFailedText = 37204;

// The state of one conversion run.
class Run {
 public:
  Run(HWND owner, Generation generation, bool rebuildKeys);

  HWND owner() const { return owner_; }
  Generation generation() const { return generation_; }
  bool rebuildKeys() const { return rebuildKeys_; }

  // Takes the group directories from the folder made current by SetDataDirectory.
  void TakeGroupDirectories();
  // The directory of a group (with its trailing separator) and the path of its old
  // data file ("KVZ?.DAT" or "WQ?.DAT").
  const std::string& DirectoryOf(char letter) const;
  std::string OldPath(char letter) const;

  // The replace question for a current file: 0 convert (replacing it), 1 skip it,
  // -1 stop the run. A file that does not exist is converted without a question.
  int AskReplaceTargetFile(DataFileNumber file);

  // The user-defined fields that take over retired entry fields, made once per
  // run at the first value that needs them: which 0 or 1 for the two date fields.
  // 0 when the definition could not be made.
  uint16_t ConvertedDateField(int which);
  uint16_t ConvertedTextField();

  // The busy window, opened by the users step.
  void BeginBusyWindow();
  void EndBusyWindow();
  bool busyStarted() const { return busyStarted_; }
  // One converted record counted; true when the user asked to stop.
  bool Poll();
  void ResetCount() { converted_ = 0; }
  void ShowFileName(int32_t displayText);

  // Texts of the old files turned into the data files' code page (the oldest
  // generation's are in an OEM code page).
  std::string Text(std::string_view old) const;

  bool skipFieldValues = false;
  // The oldest generation: the six extra entry dates' fields and the flags that
  // say whether each is a full date, the names of the two company text fields and
  // the fields made for them.
  uint16_t extraDateField[6] = {};
  int32_t extraDateFlag[6] = {};
  std::string companyTextName[2];
  uint16_t companyTextField[2] = {};
  int oemCodePage = 850;

 private:
  HWND owner_;
  Generation generation_;
  bool rebuildKeys_;
  bool busyStarted_ = false;
  int32_t converted_ = 0;
  std::vector<std::string> directories_;
  uint16_t dateField_[2] = {};
  uint16_t textField_ = 0;
};

// An old data file opened through a dynamic slot, its records read into a
// buffer that is cleared before every read.
class OldFile {
 public:
  OldFile(Run& run, char letter, uint32_t bufferLength, int32_t displayText);
  ~OldFile();
  OldFile(const OldFile&) = delete;
  OldFile& operator=(const OldFile&) = delete;

  // 0, or the record manager's status (12 when the file is missing; other
  // failures are reported).
  int Open(const char* ownerName);
  // The record length the file states; 0 when it cannot be read.
  uint32_t StatedRecordLength();
  // Checks the stated length against the layout's bounds; reports the file when
  // they do not hold. True when they hold.
  bool CheckRecordLength(uint32_t least, uint32_t most);

  int StepFirst();
  int StepNext();
  int Get(int operation, int keyNumber);  // the key buffer is key()
  int GetPosition(uint32_t* position);
  int GetDirect(uint32_t position, int keyNumber);

  uint8_t* data() { return buffer_.data(); }
  const uint8_t* data() const { return buffer_.data(); }
  uint32_t length() const { return length_; }  // of the last read
  char* key() { return key_; }
  const std::string& path() const { return path_; }
  DataFileNumber slot() const { return slot_; }

 private:
  int Read(const std::function<int(uint32_t*)>& call);

  Run& run_;
  std::string path_;
  DataFileNumber slot_ = -1;
  int32_t displayText_;
  std::vector<uint8_t> buffer_;
  uint32_t length_ = 0;
  char key_[256] = {};
  bool open_ = false;
};

// Moves old fields into a current record. Every read stays within the old
// record as read (bytes beyond it count as zero) and every text within both its
// old width and the current field's room.
class FieldMover {
 public:
  FieldMover(const Run& run, const uint8_t* old, uint32_t oldLength, uint8_t* current,
             uint32_t currentLength)
      : run_(run), old_(old), oldLength_(oldLength), current_(current), currentLength_(currentLength) {}

  // A zero-ended text of at most `width` bytes into a field of `room` bytes.
  void Text(uint32_t from, uint32_t width, uint32_t to, uint32_t room);
  void Bytes(uint32_t from, uint32_t count, uint32_t to);
  void Word(uint32_t from, uint32_t to) { Bytes(from, 2, to); }
  void Long(uint32_t from, uint32_t to) { Bytes(from, 4, to); }
  // A 4-byte date (day, month, 16-bit year) into a CalendarDate, and a 4-byte
  // time (hundredths, second, minute, hour) into a ClockTime.
  void DateValue(uint32_t from, uint32_t to);
  void TimeValue(uint32_t from, uint32_t to);
  // The 4-byte time copied with its hundredths 0.
  void StoredTime(uint32_t from, uint32_t to);
  // Three 16-bit numbers (year, month, day or hour, minute, second) into the
  // three 32-bit numbers of a CalendarDate or ClockTime.
  void Triple(uint32_t from, uint32_t to);

  uint16_t OldWord(uint32_t at) const;
  uint8_t OldByte(uint32_t at) const;
  std::string OldText(uint32_t at, uint32_t width) const;
  void SetWord(uint32_t at, uint16_t value);
  void SetLong(uint32_t at, uint32_t value);
  void SetDate(uint32_t at, const CalendarDate& date);
  void SetTime(uint32_t at, const ClockTime& time);

 private:
  const Run& run_;
  const uint8_t* old_;
  uint32_t oldLength_;
  uint8_t* current_;
  uint32_t currentLength_;
};

// Copies of the folder's current data files taken before the run: a run that
// does not end well puts them back, so the folder holds what it held.
class CurrentFilesGuard {
 public:
  // Copies every current file of `files` that exists; false (reported) when a
  // copy fails, nothing changed.
  bool Save(const std::vector<DataFileNumber>& files);
  // Every file back as it was; files the run made are removed.
  void Restore();
  // The copies removed.
  void Discard();
  ~CurrentFilesGuard();

 private:
  struct Kept {
    std::string live;
    std::string copy;
    bool existed;
  };
  std::string directory_;
  std::vector<Kept> kept_;
};

// Makes a current file afresh: the file of that name goes (a copy is kept by
// the guard) and the file is created as a new folder's is. 0 or the status.
int RecreateFile(DataFileNumber file);

// Inserts a record into a current file; status 5 (duplicate) is answered as 5,
// any other failure is reported with the old file's path and answered as it is.
int InsertConverted(DataFileNumber file, void* record, uint32_t length, const OldFile& from);

// Inserts a user-defined field value for the entry at `entry` (24-byte id and
// contact number, as in the entry record): a date, or a text when date is null.
int InsertFieldValue(const uint8_t* entryKey, uint16_t field, const CalendarDate* date,
                     const char* text);

// A switch of the data layer held at a value for a while, then put back.
class SwitchHold {
 public:
  SwitchHold(int& value, int held) : value_(value), saved_(value) { value_ = held; }
  ~SwitchHold() { value_ = saved_; }
  SwitchHold(const SwitchHold&) = delete;
  SwitchHold& operator=(const SwitchHold&) = delete;

 private:
  int& value_;
  int saved_;
};

// The whole run around the steps: the closing steps always run.
struct Step {
  const char* name;
  std::function<int()> run;
};
// Runs the steps in order while each gives 0; true when all did.
bool RunSteps(Run& run, const std::vector<Step>& steps);

// The closing steps of every run: every data file closed, no folder current.
void CloseConversion();

}  // namespace conversion
