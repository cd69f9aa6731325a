#pragma once
// Small steps on the appointments file (data file 7) that the calendar's
// operations share: reading a record by its position, the position of the
// current record, writing and deleting, releasing the locks, walking one user's
// appointments of a day, and keeping the file's current record across a scan.

#include <cstdint>
#include <functional>

#include "core/date_time.h"
#include "data/appointment_records.h"

inline constexpr int kAppointmentGoneStatus = 43;
inline constexpr int kAppointmentGoneStatusToo = 82;
inline constexpr int kAppointmentLockedStatus = 84;
inline constexpr int kAppointmentLockedStatusToo = 85;

// Another user holds the record locked.
bool IsAppointmentLocked(int status);
// The record no longer exists.
bool IsAppointmentGone(int status);

// Reads the record at `position` (key 0) into `record`; the record manager's status.
int ReadAppointmentAt(std::int32_t position, int lock, AppointmentRecord* record = &AppointmentBuffer);
// The position of the file's current record, 0 when there is none.
std::int32_t CurrentAppointmentPosition();
// Inserts `record`; the status, and its position in *position (0 when it failed).
// Failures are the caller's to report.
int InsertAppointment(AppointmentRecord* record, std::int32_t* position = nullptr);
// Writes `record` over the file's current record (read with a lock); the status.
int UpdateAppointment(AppointmentRecord* record);
// Deletes the file's current record; the status.
int DeleteAppointment(AppointmentRecord* record);
// Releases every lock held on the appointments file.
void UnlockAppointments();

// Calls `visit` with each appointment of `owner` on `date` in key order (start
// time), read into a record of its own, until it answers false. Leaves the file
// on the last record read: callers that must keep the current record hold an
// AppointmentPlace.
void ForEachAppointmentOnDay(const char* owner, const CalendarDate& date,
                             const std::function<bool(const AppointmentRecord&, std::int32_t position)>& visit);
// The same for the days from `first` to `last`, in date and start order.
void ForEachAppointmentInRange(const char* owner, const CalendarDate& first, const CalendarDate& last,
                               const std::function<bool(const AppointmentRecord&, std::int32_t position)>& visit);

// Remembers the appointments file's current record and reads it again (into a
// record of its own, without a lock) when it goes, so that a scan between leaves
// the caller's record current.
class AppointmentPlace {
 public:
    AppointmentPlace();
    ~AppointmentPlace();
    AppointmentPlace(const AppointmentPlace&) = delete;
    AppointmentPlace& operator=(const AppointmentPlace&) = delete;
    std::int32_t position() const { return position_; }

 private:
    std::int32_t position_ = 0;
};
