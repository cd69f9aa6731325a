/*
 * Wraps record manager calls on the appointments file into steps that work on the file's current
 * record. A read or an insert sets that record, and updates, deletes and position queries then
 * apply to it, so the order of calls matters. The range walk seeks by owner and date, then steps
 * on from the current record. AppointmentPlace brackets such a walk to bring the earlier record
 * back.
 */
#include "calendar/appointment_file.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/collation.h"
#include "data/record_calls.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

// The field may be filled to its last byte without a terminator, so the length is bounded by the
// field size.
std::string OwnerText(const char* owner) { return std::string(owner, strnlen(owner, kOwnerFieldSize)); }

}  // namespace

bool IsAppointmentLocked(int status) {
    return status == kAppointmentLockedStatus || status == kAppointmentLockedStatusToo;
}

bool IsAppointmentGone(int status) { return status == kAppointmentGoneStatus || status == kAppointmentGoneStatusToo; }

int ReadAppointmentAt(std::int32_t position, int lock, AppointmentRecord* record) {
    // The position travels in the first bytes of the record buffer, so it is copied in after the
    // clearing. The earlier contents are lost even when the read fails.
    std::memset(record, 0, sizeof *record);
    std::memcpy(record, &position, sizeof position);
    std::uint32_t length = kAppointmentRecordSize;
    char key[kAppointmentKeySize] = {};
    return GetRecordDirect(kAppointmentFile, record, &length, key, 0, lock, MainFileTable());
}

std::int32_t CurrentAppointmentPosition() {
    std::int32_t position = 0;
    std::uint32_t length = sizeof position;
    char key[kAppointmentKeySize] = {};
    if (GetRecordPosition(kAppointmentFile, &position, &length, key, 0, MainFileTable()) != 0) return 0;
    return position;
}

int InsertAppointment(AppointmentRecord* record, std::int32_t* position) {
    std::uint32_t length = kAppointmentFilePart;
    char key[kAppointmentKeySize] = {};
    const int status = InsertRecord(kAppointmentFile, record, &length, key, 0, MainFileTable());
    if (position) *position = status == 0 ? CurrentAppointmentPosition() : 0;
    return status;
}

int UpdateAppointment(AppointmentRecord* record) {
    std::uint32_t length = kAppointmentFilePart;
    char key[kAppointmentKeySize] = {};
    return UpdateRecord(kAppointmentFile, record, &length, key, 0, MainFileTable());
}

int DeleteAppointment(AppointmentRecord* record) {
    std::uint32_t length = kAppointmentRecordSize;
    char key[kAppointmentKeySize] = {};
    return DeleteRecord(kAppointmentFile, record, &length, key, 0, MainFileTable());
}

void UnlockAppointments() {
    std::uint32_t none = 0;
    std::uint32_t length = sizeof none;
    UnlockRecord(kAppointmentFile, &none, &length, rm::kUnlockAll, MainFileTable());
}

void ForEachAppointmentOnDay(const char* owner, const CalendarDate& date,
                             const std::function<bool(const AppointmentRecord&, std::int32_t position)>& visit) {
    ForEachAppointmentInRange(owner, date, date, visit);
}

void ForEachAppointmentInRange(const char* owner, const CalendarDate& first, const CalendarDate& last,
                               const std::function<bool(const AppointmentRecord&, std::int32_t position)>& visit) {
    char key[kAppointmentKeySize];
    ClearAppointmentKey(key);
    std::strncpy(key, owner, kOwnerFieldSize);
    // The rest of the key stays cleared, so the search starts at the owner's earliest appointment
    // on `first` or, if that day is empty, at the next record.
    const StoredDate packed = PackStoredDate(first);
    std::memcpy(key + kOwnerFieldSize, &packed, sizeof packed);
    const std::string user = OwnerText(owner);
    const auto record = std::make_unique<AppointmentRecord>();
    std::uint32_t length = kAppointmentRecordSize;
    for (int status = GetRecord(rm::kGetGreaterOrEqual, kAppointmentFile, record.get(), &length, key, 0, kNoLock,
                                MainFileTable());
         status == 0;
         status = GetRecord(rm::kGetNext, kAppointmentFile, record.get(), &length, key, 0, kNoLock, MainFileTable())) {
        // The length is passed by address and may come back changed, so the full size is restored
        // before the next read.
        length = kAppointmentRecordSize;
        // Records come by owner, then date, so the first one outside ends the walk: for 3 to 5
        // May, one on 6 May stops it.
        if (CollateCompare(OwnerText(record->owner).c_str(), user.c_str()) != 0 ||
            CompareDates(record->startDateValue, last) > 0)
            break;
        // The next read goes on from the file's current record, so a visitor that moves it must
        // put it back.
        if (!visit(*record, CurrentAppointmentPosition())) break;
    }
}

AppointmentPlace::AppointmentPlace() : position_(CurrentAppointmentPosition()) {}

AppointmentPlace::~AppointmentPlace() {
    if (position_ == 0) return;
    // A scratch record keeps AppointmentBuffer, the default target, untouched.
    const auto scratch = std::make_unique<AppointmentRecord>();
    ReadAppointmentAt(position_, kNoLock, scratch.get());
}
