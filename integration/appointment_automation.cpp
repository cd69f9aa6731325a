/*
 * Gives other programs access to appointments by converting between AppointmentValues and the
 * stored record. A caller first has its path judged by DirectDataAccessFolder, builds the object
 * with the resulting folder text, and calls OpenFile before any record call. Modify, Get and
 * Delete each read the record into the context's buffer first, and the rights check and the field
 * copying then work on that buffer. Modify and Delete take a lock with the read and release it
 * again whether or not the change was made.
 */
#include "integration/appointment_automation.h"


#include "calendar/calendar_rights.h"
#include "core/collation.h"
#include "core/file_paths.h"
#include "data/appointment_records.h"
#include "data/calendar_hook_suppression.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_context.h"
#include "folders/folder_directory.h"
#include "folders/open_folder.h"
#include "oledocs/document_automation.h"
#include "platform/codepage/cp1252.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace {

// The most ANSI bytes Fill keeps of the text and of the code; longer values are cut, not refused.
constexpr std::size_t kTextRoom = 119;
constexpr std::size_t kCodeRoom = 3;

// The canonical path of an existing directory; empty for anything else.
QString CanonicalDirectory(const std::string& path) {
  QString native = AnsiToQString(path);
  native.replace('\\', '/');
  const QFileInfo info(native);
  if (native.isEmpty() || !info.exists() || !info.isDir()) return {};
  return info.canonicalFilePath();
}

// Gives an empty path when no folder is open. That never equals a client's canonical path, because
// DirectDataAccessFolder refuses empty ones beforehand.
QString OpenFolderDirectoryPath() {
  if (!FolderIsOpen || !GetCurrentFolderPath()) return {};
  QString path = AnsiToQString(GetCurrentFolderPath());
  path.replace('\\', '/');
  // The current folder's path may name its folder or a file in it.
  const QFileInfo info(path);
  return info.isDir() ? info.canonicalFilePath() : info.absoluteDir().canonicalPath();
}

bool KnownToFolderDirectory(const QString& canonical) {
  // The directory stays as it was when somebody else holds it open.
  const bool wasOpen = MainFileTable()[kFolderDirectorySlot].openCount > 0;
  if (!wasOpen && OpenFolderDirectory(false) != 0) return false;
  bool known = false;
  // The result is overwritten for every entry, so the callback answers false at a match to end the
  // walk there. An entry whose directory no longer exists gives an empty path and cannot match.
  ForEachFolderEntry([&](const FolderDirectoryEntry& entry) {
    known = CanonicalDirectory(FieldText(entry.path)) == canonical;
    return !known;
  });
  if (!wasOpen) CloseFolderDirectory();
  return known;
}

// The record id forms the first bytes of the key; the rest keeps what ClearAppointmentKey put
// there.
void KeyOf(int32_t id1, int32_t id2, char* key) {
  ClearAppointmentKey(key);
  RecordId id{};
  id.databaseNumber = id1;
  id.sequenceNumber = id2;
  std::memcpy(key, &id, sizeof id);
}

AppointmentRecord& Record(RecordContext& context) {
  return *static_cast<AppointmentRecord*>(context.RecordBuffer(kAppointmentFile));
}

}  // namespace

// Compares canonical paths, so links and different spellings of one directory come out equal. The
// output text is written only when the answer is true.
bool DirectDataAccessFolder(const std::string& path, std::string* folder) {
  const QString canonical = CanonicalDirectory(path);
  if (canonical.isEmpty()) return false;
  if (canonical == OpenFolderDirectoryPath()) {
    folder->clear();
    return true;
  }
  const std::string ansi = QStringToAnsi(canonical);
  // Only a folder of this generation answers for its security; without the
  // marker the switch cannot be read and the folder is refused.
  // (a server folder's marker is a table on its server: FileExists asks there too).
  if (!FileExists(QStringToAnsi(QDir(canonical).filePath(kFolderMarkerFile)).c_str())) return false;
  if (!KnownToFolderDirectory(canonical) || CheckFolderSecurity(ansi.c_str()) != 0) return false;
  *folder = ansi;
  return true;
}

AppointmentAutomation::AppointmentAutomation(std::string folder) : folder_(std::move(folder)) {
  context_ = folder_.empty() ? std::make_unique<RecordContext>() : std::make_unique<RecordContext>(folder_.c_str());
}

// Each CloseFile lowers every count that is above zero by one, so the loop ends even when the two
// counts differ.
AppointmentAutomation::~AppointmentAutomation() {
  // A client that never closed leaves no file open behind it.
  while (appointmentsOpen_ > 0 || entriesOpen_ > 0) CloseFile();
}

// Each successful open is counted separately, so a file opened twice needs two closes. When the
// second file fails, the first stays open and counted until CloseFile or the destructor closes it.
bool AppointmentAutomation::OpenFile() {
  // Over the open folder there is nothing to open while no folder is.
  if (folder_.empty() && !FolderIsOpen) return false;
  if (OpenDataFile(kAppointmentFile, 0, "", 0, context_->Table(), 1) != 0) return false;
  ++appointmentsOpen_;
  if (OpenDataFile(kEntryFile, 0, "", 0, context_->Table(), 1) != 0) return false;
  ++entriesOpen_;
  return true;
}

void AppointmentAutomation::CloseFile() {
  if (appointmentsOpen_ > 0) {
    CloseDataFile(kAppointmentFile, context_->Table());
    --appointmentsOpen_;
  }
  if (entriesOpen_ > 0) {
    CloseDataFile(kEntryFile, context_->Table());
    --entriesOpen_;
  }
}

bool AppointmentAutomation::FileOpen() const { return appointmentsOpen_ > 0; }

// Leaves the whole record in the context's buffer, where MayTouch, Fill and Get expect it. The
// length is set anew for each call because it is passed by address.
bool AppointmentAutomation::ReadById(int32_t id1, int32_t id2, int lock) {
  char key[kAppointmentKeySize];
  KeyOf(id1, id2, key);
  uint32_t length = kAppointmentRecordSize;
  return GetRecord(rm::kGetEqual, kAppointmentFile, &Record(*context_), &length, key, 3, lock, context_->Table()) == 0;
}

// Judges the record now in the buffer, so it must follow a successful ReadById.
bool AppointmentAutomation::MayTouch() const {
  // Another folder is only ever one without security: everybody may work on it.
  if (!folder_.empty()) return true;
  const AppointmentRecord& record = Record(*context_);
  // One byte longer than the field and zeroed, so the owner ends in a zero even when it fills the
  // field completely.
  char owner[kOwnerFieldSize + 1] = {};
  std::memcpy(owner, record.owner, kOwnerFieldSize);
  return MayWorkOnCalendarOf(owner);
}

void AppointmentAutomation::ReleaseLocks() {
  uint32_t none = 0;
  uint32_t length = sizeof none;
  UnlockRecord(kAppointmentFile, &none, &length, rm::kUnlockAll, context_->Table());
}

namespace {

// Overlays the given values on the buffer and leaves the other fields alone: Modify relies on this
// to keep them, and Add initialises the record first.
void Fill(AppointmentRecord& record, const AppointmentValues& values) {
  CalendarDate day{};
  ClockTime start{};
  CalendarDate ignored{};
  ClockTime end{};
  FromAutomationDate(values.start, &day, &start);
  // The end's date is read but dropped. An appointment from 3 May 10:00 to 4 May 11:00 is stored
  // as 3 May, 10:00 to 11:00; one from 3 May 22:00 to 4 May 01:00 has its end raised to 22:00.
  FromAutomationDate(values.end, &ignored, &end);
  // The appointment lies within its start day and never ends before it starts.
  if (CompareClockTimes(end, start) < 0) end = start;
  std::memcpy(&record.startDateValue, &day, sizeof day);
  std::memcpy(&record.startTimeValue, &start, sizeof start);
  std::memcpy(&record.endDateValue, &day, sizeof day);
  std::memcpy(&record.endTimeValue, &end, sizeof end);
  std::string text = QStringToAnsi(values.text);
  // Cut after the conversion, because the limit counts ANSI bytes and not QString characters.
  if (text.size() > kTextRoom) text.resize(kTextRoom);
  CopyTextField(record.text, sizeof record.text, text.c_str());
  record.alarmFlag = static_cast<uint16_t>(values.alarmFlag);
  // Without a given alarm the stored alarm date and time stay, while the alarm flag above is
  // written in either case.
  if (values.hasAlarm) {
    CalendarDate alarmDay{};
    ClockTime alarmTime{};
    FromAutomationDate(values.alarm, &alarmDay, &alarmTime);
    std::memcpy(&record.alarmDateValue, &alarmDay, sizeof alarmDay);
    std::memcpy(&record.alarmTimeValue, &alarmTime, sizeof alarmTime);
  }
  record.activityIcon = values.activityIcon;
  std::string code = QStringToAnsi(values.code);
  if (code.size() > kCodeRoom) code.resize(kCodeRoom);
  CopyTextField(record.code, sizeof record.code, code.c_str());
  record.completed = values.completed;
}

}  // namespace

// Initialises the buffer, fills it and makes the logged-in user the owner; no rights check is made
// here. Either id pointer may be null.
bool AppointmentAutomation::Add(const AppointmentValues& values, int32_t* id1, int32_t* id2) {
  if (!FileOpen()) return false;
  AppointmentRecord& record = Record(*context_);
  InitAppointmentRecord(&record);
  Fill(record, values);
  // Only a new appointment starts without an Address Book link.
  std::memset(&record.entry, 0, sizeof record.entry);
  CopyTextField(record.owner, sizeof record.owner, CurrentUserId);
  char key[kAppointmentKeySize] = {};
  uint32_t length = kAppointmentFilePart;
  int status;
  {
    // The suppression lasts only for this block, so it ends right after the insert, also when the
    // insert fails.
    CalendarHookSuppression quiet;
    status = InsertRecord(kAppointmentFile, &record, &length, key, 0, context_->Table());
  }
  if (status != 0) return false;
  RecordId id{};
  // The id is read from the start of the record after the insert.
  std::memcpy(&id, &record, sizeof id);
  if (id1) *id1 = id.databaseNumber;
  if (id2) *id2 = id.sequenceNumber;
  return true;
}

// Reads with a lock, so the fields that Fill leaves alone are current and cannot change before the
// update. A failed read returns before there is any lock to release.
bool AppointmentAutomation::Modify(int32_t id1, int32_t id2, const AppointmentValues& values) {
  if (!FileOpen() || !ReadById(id1, id2, kLockWait)) return false;
  bool done = false;
  if (MayTouch()) {
    AppointmentRecord& record = Record(*context_);
    Fill(record, values);
    char key[kAppointmentKeySize] = {};
    uint32_t length = kAppointmentFilePart;
    CalendarHookSuppression quiet;
    done = UpdateRecord(kAppointmentFile, &record, &length, key, 0, context_->Table()) == 0;
  }
  ReleaseLocks();
  return done;
}

bool AppointmentAutomation::Delete(int32_t id1, int32_t id2) {
  // The read comes first because the rights check needs the owner from the stored record.
  if (!FileOpen() || !ReadById(id1, id2, kLockWait)) return false;
  bool done = false;
  if (MayTouch()) {
    char key[kAppointmentKeySize] = {};
    uint32_t length = kAppointmentRecordSize;
    CalendarHookSuppression quiet;
    done = DeleteRecord(kAppointmentFile, &Record(*context_), &length, key, 0, context_->Table()) == 0;
  }
  ReleaseLocks();
  return done;
}

// The order of the tests matters, since MayTouch looks at the record that ReadById has just
// loaded. It reads without a lock, so there is nothing to release, and values stays untouched on
// failure.
bool AppointmentAutomation::Get(int32_t id1, int32_t id2, AppointmentValues* values) {
  if (!FileOpen() || !ReadById(id1, id2, kNoLock) || !MayTouch()) return false;
  const AppointmentRecord& record = Record(*context_);
  CalendarDate day{};
  ClockTime start{};
  CalendarDate endDay{};
  ClockTime end{};
  CalendarDate alarmDay{};
  ClockTime alarmTime{};
  std::memcpy(&day, &record.startDateValue, sizeof day);
  std::memcpy(&start, &record.startTimeValue, sizeof start);
  std::memcpy(&endDay, &record.endDateValue, sizeof endDay);
  std::memcpy(&end, &record.endTimeValue, sizeof end);
  std::memcpy(&alarmDay, &record.alarmDateValue, sizeof alarmDay);
  std::memcpy(&alarmTime, &record.alarmTimeValue, sizeof alarmTime);
  values->start = ToAutomationDate(day, start);
  values->end = ToAutomationDate(endDay, end);
  values->text = AnsiToQString(FieldText(record.text, sizeof record.text));
  // An empty identification in the entry link is what counts as unlinked.
  values->unlinked = FieldText(record.entry.IDentification, sizeof record.entry.IDentification).empty() ? 1 : 0;
  values->alarmFlag = static_cast<int16_t>(record.alarmFlag);
  // Set for every record read, so handing the values back to Modify writes the same alarm again.
  values->hasAlarm = true;
  values->alarm = ToAutomationDate(alarmDay, alarmTime);
  values->activityIcon = record.activityIcon;
  values->code = AnsiToQString(FieldText(record.code, sizeof record.code));
  values->completed = record.completed;
  return true;
}
