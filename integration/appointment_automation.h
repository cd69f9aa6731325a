#pragma once
// The appointment object other programs (and the calendar hook) work on: it reads,
// adds, changes and deletes calendar appointments by their record id, through a
// record context of its own over the open folder or over another folder, so the
// windows' positions and buffers stay as they were.
//
// Another folder is taken only when the folder directory knows it and its
// security is off: nobody logs in to it through this object. Every read, change
// and delete of the open folder asks whether the logged-in user may work on the
// appointment owner's calendar. Writes never reach the outside calendar hook.

#include "core/date_time.h"

#include <QString>

#include <memory>
#include <string>

class RecordContext;

// The record fields the members give and take. Dates are OLE dates.
struct AppointmentValues {
  double start = 0;
  double end = 0;
  QString text;
  int16_t unlinked = 0;     // read: 1 when no Address Book entry is linked
  int16_t alarmFlag = 0;    // offset 74
  bool hasAlarm = false;    // written only when given
  double alarm = 0;
  int16_t activityIcon = 0; // offset 82
  QString code;             // offset 76, 3 characters
  int16_t completed = 0;    // offset 80
};

class AppointmentAutomation {
 public:
  // folder: empty for the open folder, else the canonical path of another folder
  // (see DirectDataAccessFolder).
  explicit AppointmentAutomation(std::string folder);
  ~AppointmentAutomation();
  AppointmentAutomation(const AppointmentAutomation&) = delete;
  AppointmentAutomation& operator=(const AppointmentAutomation&) = delete;

  // Opens the appointments file and then the Address Book file in the context;
  // false when either fails (the second is not tried after the first).
  bool OpenFile();
  void CloseFile();

  bool Add(const AppointmentValues& values, int32_t* id1, int32_t* id2);
  // Keeps the record's Address Book link, owner and the fields it is not given.
  bool Modify(int32_t id1, int32_t id2, const AppointmentValues& values);
  bool Get(int32_t id1, int32_t id2, AppointmentValues* values);
  bool Delete(int32_t id1, int32_t id2);

 private:
  bool FileOpen() const;
  bool ReadById(int32_t id1, int32_t id2, int lock);
  bool MayTouch() const;
  void ReleaseLocks();

  std::string folder_;
  std::unique_ptr<RecordContext> context_;
  int appointmentsOpen_ = 0;
  int entriesOpen_ = 0;
};

// The folder a direct data access object may work on for a client's text: the
// open folder's own path gives "" (the open folder); another folder gives its
// canonical path when the folder directory lists it and its security is off.
// False for everything else (nothing is opened, no login is asked for).
bool DirectDataAccessFolder(const std::string& path, std::string* folder);
