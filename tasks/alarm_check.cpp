#include "tasks/alarm_check.h"

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "core/collation.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/main_timer_tick.h"
#include "data/appointment_records.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/id_counter.h"
#include "data/file_table.h"
#include "data/folder_openings.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "tasks/alarm_lead.h"
#include "tasks/task_alarm_dialog.h"
#include "tasks/task_buffer.h"

namespace {

constexpr size_t kOwnerSize = sizeof TaskBuffer.owner;
constexpr int kTaskAlarmKey = 5;

// The remembered failure to open the appointment or task file, and the folder
// opening it belongs to: a folder opened since gets its own try.
struct RememberedOpen {
  int status = 0;
  int folderOpening = 0;
};
RememberedOpen rememberedOpens[2];

RememberedOpen& Remembered(DataFileNumber file) {
  RememberedOpen& r = rememberedOpens[file == kAppointmentFile ? 0 : 1];
  if (r.folderOpening != FolderOpenings) r = RememberedOpen{0, FolderOpenings};
  return r;
}

// What the check found of one file and must give back.
struct PreparedFile {
  DataFileNumber file;
  size_t recordSize;
  bool openedHere = false;
  bool hadPlace = false;
  int keyNumber = 0;
  uint32_t position = 0;
  std::vector<uint8_t> beforeImage;
};

bool IsOpen(DataFileNumber file) { return MainFileTable()[file].openCount > 0; }

bool Prepare(PreparedFile& p) {
  FileDescriptor& d = MainFileTable()[p.file];
  if (IsOpen(p.file)) {
    p.keyNumber = d.currentKeyNumber;
    uint32_t length = sizeof p.position;
    char key[256] = {};
    p.hadPlace =
        GetRecordPosition(p.file, &p.position, &length, key, p.keyNumber, MainFileTable()) == 0;
    if (d.beforeImage != nullptr && d.recordLength != 0) {
      const auto* image = static_cast<const uint8_t*>(d.beforeImage);
      p.beforeImage.assign(image, image + d.recordLength);
    }
    return true;
  }
  const bool remembered = p.file == kAppointmentFile || p.file == kTaskFile;
  if (remembered && Remembered(p.file).status != 0) return false;
  const int status = OpenDataFile(p.file, 0, "", 0, MainFileTable(), 1);
  if (remembered) Remembered(p.file).status = status;
  p.openedHere = status == 0;
  return p.openedHere;
}

// Puts the file back at its record (read into a scratch record: the shared
// buffers are restored from their copies) and its before-image.
void Restore(PreparedFile& p, bool reread) {
  if (p.openedHere) {
    CloseDataFile(p.file, MainFileTable());
    return;
  }
  if (reread && p.hadPlace) {
    std::vector<uint8_t> scratch(std::max<size_t>(p.recordSize, sizeof p.position));
    std::memcpy(scratch.data(), &p.position, sizeof p.position);
    auto length = static_cast<uint32_t>(scratch.size());
    char key[256] = {};
    GetRecordDirect(p.file, scratch.data(), &length, key, p.keyNumber, kNoLock, MainFileTable());
  }
  FileDescriptor& d = MainFileTable()[p.file];
  if (!p.beforeImage.empty() && d.beforeImage != nullptr)
    std::memcpy(d.beforeImage, p.beforeImage.data(), p.beforeImage.size());
}

constexpr int kAppointmentAlarmKey = 2;
// The alarm states of an appointment, as key 2 of the appointments file orders
// them after the owner.
constexpr uint16_t kAppointmentAlarmOn = 1;
constexpr uint16_t kAnswerRequested = 2;
constexpr uint16_t kTaskAlarmOn = 1;

AlarmCheckCalendarSeams alarmCheckCalendarSeams;

// One kind of alarm the check offers: the user's records of one alarm state on a
// key that orders them by owner, state and alarm moment.
struct AlarmWalk {
  DataFileNumber file;
  int keyNumber;
  void* buffer;  // the shared buffer the screen works on
  uint32_t recordSize;
  uint16_t state;
  std::function<bool()> isTheUsers;  // the buffer holds a record of the user in this state
  std::function<bool()> isDue;
  std::function<int(HWND)> show;  // 1 when the user snoozed
};

int Get(const AlarmWalk& walk, int operation, char* key) {
  uint32_t length = walk.recordSize;
  if (walk.file == kTaskFile)
    return GetVariableRecord(operation, walk.file, walk.buffer, &length, key, walk.keyNumber, kNoLock,
                             MainFileTable());
  return GetRecord(operation, walk.file, walk.buffer, &length, key, walk.keyNumber, kNoLock, MainFileTable());
}

uint32_t CurrentPosition(const AlarmWalk& walk) {
  uint32_t position = 0;
  uint32_t length = sizeof position;
  char key[256] = {};
  if (GetRecordPosition(walk.file, &position, &length, key, walk.keyNumber, MainFileTable()) != 0) return 0;
  return position;
}

// Shows the due records of the walk one after the other. A screen may change or
// re-key its record (an answer, an edit, the alarm turned off), after which a
// walk going on from the record would start from its new place in the key and
// pass over others that are due; so after each screen the walk seeks its first
// record again and passes over the ones already shown, which also keeps a
// record left as it was from coming back. Answers whether a screen was shown;
// *snoozed when one answered with a snooze, which ends the walk.
bool Offer(const AlarmWalk& walk, HWND frame, bool* snoozed) {
  std::set<uint32_t> shown;
  while (!*snoozed) {
    char key[256] = {};
    CopyTextField(key, kOwnerSize, CurrentUserId);
    std::memcpy(key + kOwnerSize, &walk.state, sizeof walk.state);
    uint32_t position = 0;
    int status = Get(walk, rm::kGetGreaterOrEqual, key);
    while (status == 0 && walk.isTheUsers() && shown.count(position = CurrentPosition(walk)) != 0)
      status = Get(walk, rm::kGetNext, key);
    // The key puts the alarms in the order of their moments: the first one not due
    // ends the walk.
    if (status != 0 || !walk.isTheUsers() || !walk.isDue()) break;
    shown.insert(position);
    PlayAlarmSound();
    BeginMessageBox();
    *snoozed = walk.show(frame) == 1;
    EndMessageBox();
  }
  return !shown.empty();
}

bool IsUsersAppointment(uint16_t state) {
  const AppointmentRecord& a = AppointmentBuffer;
  return CollateCompareN(a.owner, CurrentUserId, sizeof a.owner) == 0 && a.alarmFlag == state;
}

// The answer requests (all of them: answering is no snooze), then the
// appointment alarms, then the task alarms; a snooze ends the check. Answers
// whether any screen was shown.
bool OfferAlarms(HWND frame, const CalendarDate& today, const ClockTime& now) {
  const AlarmCheckCalendarSeams& calendar = alarmCheckCalendarSeams;
  bool snoozed = false;
  bool shown = false;
  if (calendar.answerSharedAppointment) {
    bool answersNeverSnooze = false;
    const AlarmWalk answers{kAppointmentFile,
                            kAppointmentAlarmKey,
                            &AppointmentBuffer,
                            kAppointmentRecordSize,
                            kAnswerRequested,
                            [] { return IsUsersAppointment(kAnswerRequested); },
                            [] { return true; },
                            [&calendar](HWND owner) {
                              calendar.answerSharedAppointment(owner);
                              return 0;
                            }};
    shown = Offer(answers, frame, &answersNeverSnooze) || shown;
  }
  if (calendar.showAppointmentAlarm) {
    const AlarmWalk appointments{
        kAppointmentFile,
        kAppointmentAlarmKey,
        &AppointmentBuffer,
        kAppointmentRecordSize,
        kAppointmentAlarmOn,
        [] { return IsUsersAppointment(kAppointmentAlarmOn); },
        [&] { return IsAlarmDue(AppointmentBuffer.alarmDateValue, AppointmentBuffer.alarmTimeValue, today, now); },
        calendar.showAppointmentAlarm};
    shown = Offer(appointments, frame, &snoozed) || shown;
  }
  const AlarmWalk tasks{kTaskFile,
                        kTaskAlarmKey,
                        &TaskBuffer,
                        kTaskRecordSize,
                        kTaskAlarmOn,
                        [] {
                          return CollateCompareN(TaskBuffer.owner, CurrentUserId, kOwnerSize) == 0 &&
                                 TaskBuffer.alarmFlag == kTaskAlarmOn;
                        },
                        [&] { return IsAlarmDue(TaskBuffer.alarmDateValue, TaskBuffer.alarmTimeValue, today, now); },
                        &ShowTaskAlarm};
  shown = Offer(tasks, frame, &snoozed) || shown;
  return shown;
}

}  // namespace

void CheckAlarms(HWND frame) {
  const CalendarDate today = GetTodayDate();
  const ClockTime now = GetCurrentClockTime();
  PreparedFile files[] = {{kEntryFile, kEntryRecordSize},
                          {kDefinitionFile, kDefinitionRecordSize},
                          {kAppointmentFile, kAppointmentRecordSize},
                          {kTaskFile, kTaskRecordSize}};
  const auto savedEntry = std::make_unique<EntryRecord>(EntryBuffer);
  const auto savedAppointment = std::make_unique<AppointmentRecord>(AppointmentBuffer);
  const auto savedTask = std::make_unique<TaskRecord>(TaskBuffer);
  size_t prepared = 0;
  while (prepared < std::size(files) && Prepare(files[prepared])) ++prepared;
  bool shown = false;
  if (prepared == std::size(files)) shown = OfferAlarms(frame, today, now);
  for (size_t i = prepared; i-- > 0;) {
    PreparedFile& p = files[i];
    const bool changesPlace = p.file == kAppointmentFile || p.file == kTaskFile;
    Restore(p, changesPlace || shown);
  }
  EntryBuffer = *savedEntry;
  AppointmentBuffer = *savedAppointment;
  TaskBuffer = *savedTask;
}

void SetAlarmCheckCalendarSeams(const AlarmCheckCalendarSeams& seams) { alarmCheckCalendarSeams = seams; }
const AlarmCheckCalendarSeams& GetAlarmCheckCalendarSeams() { return alarmCheckCalendarSeams; }

void InstallAlarmCheck() { GetMainTimerSeams().runAlarmCheck = &CheckAlarms; }
