#include "calendar/appointment_sharing.h"

#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "calendar/appointment_buffer.h"
#include "calendar/appointment_file.h"
#include "calendar/appointment_users.h"
#include "calendar/calendar_state.h"
#include "calendar/folder_users.h"
#include "calendar/recurrence.h"
#include "core/alarm_check_gate.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "tasks/alarm_lead.h"
#include "tasks/hotlist_operations.h"
#include "tasks/hotlist_upkeep.h"

namespace {

// Texts of the string module.
constexpr int kCopyingText = 1101;
constexpr int kUpdatingText = 1375;
constexpr int kDeleteWithCopiesQuestion = 5953;
constexpr int kNotifyCopiesQuestion = 34627;
constexpr int kRemoveDeselectedQuestion = 34632;
// Of the message file: how many occurrences another user held.
constexpr int kOccurrencesLeftMessage = 33745;

// An answer request's alarm lies this far before its start, so that the alarm
// check offers it at once and the holder sees it until he answers.
constexpr int32_t kAnswerRequestLeadWeeks = 999;
constexpr uint16_t kAnswerRequested = 2;
constexpr std::uint32_t kEntryAppointmentAdded = 0x40000;
constexpr int kHotlistItemRemoved = 2;

SharingScreenAnswers screenAnswers;

std::string OwnerText(const char* owner) { return std::string(owner, strnlen(owner, kOwnerFieldSize)); }

bool LinksEntry(const AppointmentRecord& a) { return a.entry.IDentification[0] != '\0'; }

bool SameStart(const ClockTime& a, const ClockTime& b) { return a.hour == b.hour && a.minute == b.minute; }

// Releases the lock of one record only: the caller may hold its own record
// locked while the copies are worked on.
void UnlockAppointmentAt(std::int32_t position) {
    std::uint32_t length = sizeof position;
    UnlockRecord(kAppointmentFile, &position, &length, rm::kUnlockOne, MainFileTable());
}

// The record's alarm as an answer request: far before the start, state 2.
void MakeAnswerRequest(AppointmentRecord& a) {
    ComputeAlarmTime(kAnswerRequestLeadWeeks, kLeadWeeks, a.startDateValue, &a.alarmDateValue, a.startTimeValue,
                     &a.alarmTimeValue);
    a.alarmFlag = kAnswerRequested;
    a.response = 0;
}

void ClearSeries(AppointmentRecord& a) {
    a.recurrenceId = 0;
    a.recurrenceKind = a.recurrenceChoice1 = a.recurrenceChoice2 = 0;
    a.weekdaysOnly = a.avoidWeekend = 0;
    a.seriesFirstDate = StoredDate{};
    a.seriesLastDate = StoredDate{};
}

// What a copy writer changes in AppointmentBuffer and gives back afterwards.
class BufferFields {
 public:
    BufferFields() : kept_(AppointmentBuffer) {}
    ~BufferFields() {
        AppointmentRecord& a = AppointmentBuffer;
        a.id = kept_.id;
        std::memcpy(a.owner, kept_.owner, sizeof a.owner);
        a.alarmDateValue = kept_.alarmDateValue;
        a.alarmTimeValue = kept_.alarmTimeValue;
        a.alarmFlag = kept_.alarmFlag;
        a.response = kept_.response;
        a.recurrenceId = kept_.recurrenceId;
        a.recurrenceKind = kept_.recurrenceKind;
        a.recurrenceChoice1 = kept_.recurrenceChoice1;
        a.recurrenceChoice2 = kept_.recurrenceChoice2;
        a.weekdaysOnly = kept_.weekdaysOnly;
        a.avoidWeekend = kept_.avoidWeekend;
        a.seriesFirstDate = kept_.seriesFirstDate;
        a.seriesLastDate = kept_.seriesLastDate;
    }
    BufferFields(const BufferFields&) = delete;
    BufferFields& operator=(const BufferFields&) = delete;

 private:
    AppointmentRecord kept_;
};

// The busy window of a copy writer: a text on its second line, the user on its
// fourth.
class CopyBusy {
 public:
    CopyBusy(HWND owner, int text) : owner_(owner) {
        BeginBusy(owner, {}, 0, 5);
        SetBusyText(1, "");
        const char* line = GetText(text);
        SetBusyText(2, line ? line : "");
        SetBusyText(3, "");
    }
    ~CopyBusy() { EndBusy(owner_); }
    CopyBusy(const CopyBusy&) = delete;
    CopyBusy& operator=(const CopyBusy&) = delete;

    // True when the user cancelled.
    bool Step(const std::string& user) {
        SetBusyText(4, user.c_str());
        return StepBusy(HWND()) != 0;
    }

 private:
    HWND owner_;
};

// Touches the linked entry once per run, for the first copy inserted.
class EntryTouch {
 public:
    void Added(const AppointmentRecord& a) {
        if (done_ || !LinksEntry(a)) return;
        done_ = true;
        TouchEntryRecord(kEntryAppointmentAdded, a.entry.IDentification, a.entry.Contact_Number, 0);
    }

 private:
    bool done_ = false;
};

// The copy of AppointmentBuffer for `user` inserted; failures are reported and
// the caller goes on with the next user.
void InsertCopyFor(const std::string& user, bool notify, EntryTouch& touch) {
    CopyTextField(AppointmentBuffer.owner, kOwnerFieldSize, user.c_str());
    if (notify) MakeAnswerRequest(AppointmentBuffer);
    std::int32_t position = 0;
    if (const int status = InsertAppointment(&AppointmentBuffer, &position)) {
        ReportRecordError(status, 2, 0);
        return;
    }
    touch.Added(AppointmentBuffer);
}

AppointmentNumberSource numberSource = nullptr;

int16_t Draw() {
    if (numberSource) return static_cast<int16_t>(numberSource());
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> values(1, 0xFFFF);
    return static_cast<int16_t>(static_cast<uint16_t>(values(generator)));
}

// The busy window of DeleteAppointmentWithCopies' caller, out of the way while a
// question is up.
class CallerBusyHidden {
 public:
    explicit CallerBusyHidden(int busyMode) {
        if (busyMode == kDeleteBusyNone) return;
        window_ = GetBusyWindow();
        if (IsWindow(window_)) ShowWindow(window_, false);
    }
    ~CallerBusyHidden() {
        if (IsWindow(window_)) ShowWindow(window_, true);
    }
    CallerBusyHidden(const CallerBusyHidden&) = delete;
    CallerBusyHidden& operator=(const CallerBusyHidden&) = delete;

 private:
    HWND window_;
};

// A record deleted for DeleteAppointmentWithCopies: counted, the caller's lists
// told, the caller's busy window stepped. True when the user cancelled there.
bool CountDeleted(int busyMode, std::int32_t position, int* deleted) {
    if (deleted) ++*deleted;
    switch (busyMode) {
        case kDeleteBusyCounter:
        case kDeleteBusyList:
            // An open Hotlist must not keep a row of a record that went.
            UpdateHotlistAppointment(kHotlistRowRemove, position);
            break;
        case kDeleteBusyHotlist:
            SetHotlistItemState(kHotlistItemRemoved, position);
            break;
        default:
            return false;
    }
    return StepBusy(HWND()) != 0;
}

// Deletes the record just read with a lock into `record` (the file's current
// record): true when it went.
bool DeleteCurrent(AppointmentRecord* record) {
    if (const int status = DeleteAppointment(record)) {
        ReportRecordError(status, 2, 0);
        return false;
    }
    return true;
}

}  // namespace

void SetSharingScreenAnswers(const SharingScreenAnswers& answers) { screenAnswers = answers; }
void SetAppointmentNumberSource(AppointmentNumberSource source) { numberSource = source; }

int AskCopyScope(HWND owner, int restricted) {
    return screenAnswers.askCopyToOtherUsers ? screenAnswers.askCopyToOtherUsers(owner, restricted)
                                             : AskCopyToOtherUsers(owner, restricted);
}

int AskDeleteOccurrenceScope(HWND owner, const char* text, const CalendarDate& date, const ClockTime& start,
                             int* alsoCopies) {
    return screenAnswers.askDeleteOccurrence ? screenAnswers.askDeleteOccurrence(owner, text, date, start, alsoCopies)
                                             : AskDeleteOccurrence(owner, text, date, start, alsoCopies);
}

int ConfirmSeriesChange(HWND owner, int* answer) {
    return screenAnswers.confirmSharedAppointmentChange ? screenAnswers.confirmSharedAppointmentChange(owner, answer)
                                                        : ConfirmSharedAppointmentChange(owner, answer);
}

int16_t DrawUnusedAppointmentNumber(AppointmentNumber field) {
    // One pass over the file gathers the numbers in use; a drawn number is
    // checked against them, so that two appointments made in the same moment
    // never share a group or a series by chance.
    std::set<int16_t> taken;
    {
        const AppointmentPlace place;
        const auto record = std::make_unique<AppointmentRecord>();
        std::uint32_t length = kAppointmentRecordSize;
        for (int status = StepFirstRecord(kAppointmentFile, record.get(), &length, MainFileTable()); status == 0;
             status = StepNextRecord(kAppointmentFile, record.get(), &length, MainFileTable())) {
            length = kAppointmentRecordSize;
            taken.insert(field == AppointmentNumber::kShareGroup ? static_cast<int16_t>(record->shareGroup)
                                                                 : record->recurrenceId);
        }
    }
    // 65,535 numbers and far fewer appointments: the loop ends, but a full file
    // must not hang the program.
    for (int tries = 0; tries < 1 << 20; ++tries) {
        const int16_t number = Draw();
        if (number != 0 && !taken.contains(number)) return number;
    }
    return 0;
}

int FindSharedAppointmentCopy(const char* userId, const CalendarDate& date, const ClockTime& start,
                              int16_t shareGroup, int lock, AppointmentRecord* record, int16_t* response) {
    if (shareGroup == 0) return 0;
    std::int32_t found = 0;
    ForEachAppointmentOnDay(userId, date, [&](const AppointmentRecord& a, std::int32_t position) {
        if (!SameStart(a.startTimeValue, start)) {
            // Key order: past the start no copy can follow.
            return CompareDateValues(a.startTimeValue.hour, a.startTimeValue.minute, 0, start.hour, start.minute, 0) <
                   0;
        }
        if (static_cast<int16_t>(a.shareGroup) != shareGroup) return true;
        *record = a;
        found = position;
        return false;
    });
    if (found == 0) return 0;
    if (lock) {
        const int status = ReadAppointmentAt(found, kLockNoWait, record);
        if (IsAppointmentGone(status)) {
            ShowInfoMessage(kRecordGoneMessage);
            return 0;
        }
        if (IsAppointmentLocked(status)) return -1;
        if (status != 0) return 0;
    }
    if (response) *response = record->response;
    return 1;
}

int HasCopiesForOtherUsers(const char* userId, const CalendarDate& date, const ClockTime& start, int16_t shareGroup) {
    if (shareGroup == 0) return 0;
    const AppointmentPlace place;
    const auto copy = std::make_unique<AppointmentRecord>();
    for (const std::string& user : OtherFolderUserIds(OwnerText(userId).c_str()))
        if (FindSharedAppointmentCopy(user.c_str(), date, start, shareGroup, 0, copy.get()) == 1) return 1;
    return 0;
}

void CollectAppointmentUsers(const char* userId, const CalendarDate& date, const ClockTime& start,
                             int16_t shareGroup) {
    ClearAppointmentUserList();
    if (shareGroup == 0 || !ShareAppointmentsEnabled()) return;
    bool notify = false;
    if (Calendar().appointmentCopyMode == 1) notify = AskYesNo(kNotifyCopiesQuestion, MB_ICONQUESTION) == 1;
    const AppointmentPlace place;
    const auto copy = std::make_unique<AppointmentRecord>();
    for (const std::string& user : OtherFolderUserIds(OwnerText(userId).c_str())) {
        if (FindSharedAppointmentCopy(user.c_str(), date, start, shareGroup, 0, copy.get()) != 1) continue;
        AppendAppointmentUser(AppointmentUser{user, 0, notify});
    }
}

void CopyAppointmentToUsers(HWND busyOwner, HWND) {
    if (!ShareAppointmentsEnabled()) return;
    const std::vector<AppointmentUser> users = AppointmentUsers();
    if (users.empty()) return;
    const AlarmCheckHold holdAlarms;
    CopyBusy busy(busyOwner, kCopyingText);
    EntryTouch touch;
    for (const AppointmentUser& user : users) {
        if (busy.Step(user.userId)) break;
        // The owner stays the last user's, as callers expect; the alarm and the
        // answer go back for the next copy and the owner's own record.
        const AppointmentRecord kept = AppointmentBuffer;
        InsertCopyFor(user.userId, user.notify, touch);
        const std::string owner = OwnerText(AppointmentBuffer.owner);
        AppointmentBuffer = kept;
        CopyTextField(AppointmentBuffer.owner, kOwnerFieldSize, owner.c_str());
    }
}

void UpdateAppointmentCopies(HWND busyOwner, const CalendarDate& dateBefore, const ClockTime& startBefore,
                             const char* ownerId, int series) {
    if (!ShareAppointmentsEnabled() || !Calendar().copyToAllUsers) return;
    const int16_t group = static_cast<int16_t>(AppointmentBuffer.shareGroup);
    if (group == 0) return;
    const std::vector<AppointmentUser> users = AppointmentUsers();
    if (users.empty()) return;
    const AppointmentPlace place;
    const AlarmCheckHold holdAlarms;
    const bool moved = CompareDates(AppointmentBuffer.startDateValue, dateBefore) != 0 ||
                       !SameStart(AppointmentBuffer.startTimeValue, startBefore);
    CopyBusy busy(busyOwner, kUpdatingText);
    EntryTouch touch;
    const auto copy = std::make_unique<AppointmentRecord>();
    for (const AppointmentUser& user : users) {
        if (busy.Step(user.userId)) break;
        const BufferFields restore;
        const int found = FindSharedAppointmentCopy(user.userId.c_str(), dateBefore, startBefore, group, 1, copy.get());
        if (found < 0) continue;  // another user works on it: left as it is
        if (found == 0) {
            AppointmentBuffer.response = 0;
            if (!series) ClearSeries(AppointmentBuffer);
            InsertCopyFor(user.userId, user.notify, touch);
            continue;
        }
        const std::int32_t position = CurrentAppointmentPosition();
        if (moved && user.notify) {
            MakeAnswerRequest(AppointmentBuffer);
        } else {
            AppointmentBuffer.response = copy->response;
        }
        CopyTextField(AppointmentBuffer.owner, kOwnerFieldSize, user.userId.c_str());
        AppointmentBuffer.id = copy->id;
        if (const int status = UpdateAppointment(&AppointmentBuffer)) ReportRecordError(status, 2, 0);
        UnlockAppointmentAt(position);
    }
    CopyTextField(AppointmentBuffer.owner, kOwnerFieldSize, OwnerText(ownerId).c_str());
}

void RemoveCopiesOfDeselectedUsers(const char* ownerId, const CalendarDate& date, const ClockTime& start,
                                   int16_t shareGroup) {
    if (shareGroup == 0 || !ShareAppointmentsEnabled()) return;
    const AppointmentPlace place;
    bool asked = false;
    const auto copy = std::make_unique<AppointmentRecord>();
    for (const std::string& user : OtherFolderUserIds(OwnerText(ownerId).c_str())) {
        if (IsInAppointmentUserList(user.c_str())) continue;
        // Every copy of the user at that moment with the group goes; one another
        // user holds is passed over.
        for (;;) {
            const int found = FindSharedAppointmentCopy(user.c_str(), date, start, shareGroup, 0, copy.get());
            if (found != 1) break;
            if (!asked) {
                if (!AskOkCancel(kRemoveDeselectedQuestion, MB_ICONQUESTION)) return;
                asked = true;
            }
            if (FindSharedAppointmentCopy(user.c_str(), date, start, shareGroup, 1, copy.get()) != 1) break;
            const std::int32_t position = CurrentAppointmentPosition();
            const bool gone = DeleteCurrent(copy.get());
            UnlockAppointmentAt(position);
            if (!gone) break;
        }
    }
}

int DeleteAppointmentWithCopies(const char* userId, HWND, HWND busyOwner, int busyMode, int* deleted,
                                AppointmentRecord* record) {
    if (record->recurrenceId == 0 && record->shareGroup == 0) return 0;
    const std::string owner = OwnerText(userId);
    const CalendarDate date = record->startDateValue;
    const ClockTime start = record->startTimeValue;
    const auto group = static_cast<int16_t>(record->shareGroup);
    const std::int32_t recordPosition = CurrentAppointmentPosition();
    const bool sharing = ShareAppointmentsEnabled();
    const bool copies = group != 0 && HasCopiesForOtherUsers(owner.c_str(), date, start, group);
    const std::string text(record->text, strnlen(record->text, sizeof record->text));

    bool wholeSeries = false;
    bool withCopies = false;
    {
        const CallerBusyHidden hidden(busyMode);
        if (record->recurrenceId == 0) {
            if (!sharing || !copies) return 0;
            char dateText[kDateTextSize] = {};
            char timeText[kDateTextSize] = {};
            FormatDate(date, dateText, 0);
            FormatTime(start, timeText, 0);
            if (AskYesNo(kDeleteWithCopiesQuestion, MB_ICONQUESTION | MB_DEFBUTTON2, text.c_str(), dateText,
                         timeText) != 1)
                return 0;
            withCopies = true;
        } else {
            int alsoCopies = 0;
            const bool offerCopies = sharing && group != 0 && copies;
            const int answer =
                AskDeleteOccurrenceScope(busyOwner, text.c_str(), date, start, offerCopies ? &alsoCopies : nullptr);
            if (answer == 0) return -1;
            if (answer == 1 && !(offerCopies && alsoCopies)) return 0;
            wholeSeries = answer == 2;
            withCopies = offerCopies && alsoCopies;
        }
    }

    if (withCopies) CollectAppointmentUsers(owner.c_str(), date, start, group);
    const std::vector<AppointmentUser> users = withCopies ? AppointmentUsers() : std::vector<AppointmentUser>{};
    bool cancelled = false;
    bool any = false;
    const auto copy = std::make_unique<AppointmentRecord>();

    if (!wholeSeries) {
        // The record, then every copy; a cancel is remembered, but the copies
        // still go, so that none stays behind without its appointment.
        if (DeleteCurrent(record)) {
            any = true;
            cancelled = CountDeleted(busyMode, recordPosition, deleted);
        }
        for (const AppointmentUser& user : users) {
            if (FindSharedAppointmentCopy(user.userId.c_str(), date, start, group, 1, copy.get()) != 1) continue;
            const std::int32_t position = CurrentAppointmentPosition();
            if (!DeleteCurrent(copy.get())) {
                UnlockAppointmentAt(position);
                continue;
            }
            any = true;
            if (CountDeleted(busyMode, position, deleted)) cancelled = true;
        }
    } else {
        const RecurrencePattern pattern = StoredRecurrencePattern(*record);
        const int16_t series = record->recurrenceId;
        std::vector<std::string> holders{owner};
        for (const AppointmentUser& user : users) holders.push_back(user.userId);
        int lockedCount = 0;
        CalendarDate at = UnpackStoredDate(record->seriesFirstDate);
        const CalendarDate last = UnpackStoredDate(record->seriesLastDate);
        // The first date is the one chosen, which need not be an occurrence.
        FirstOccurrence(pattern, &at, last);
        bool skip = false;
        int adjustedDay = 0;
        // A date that is no occurrence is stepped over; a bound on the steps keeps
        // a damaged pattern from running for ever.
        for (int steps = 0; !cancelled && steps < 100000; ++steps) {
            if (!skip) {
                for (const std::string& holder : holders) {
                    bool locked = false;
                    if (FindOccurrence(holder.c_str(), at, series, 1, copy.get(), &locked) != 1) {
                        if (locked) ++lockedCount;
                        continue;
                    }
                    const std::int32_t position = CurrentAppointmentPosition();
                    if (!DeleteCurrent(copy.get())) {
                        UnlockAppointmentAt(position);
                        continue;
                    }
                    any = true;
                    if (CountDeleted(busyMode, position, deleted)) {
                        cancelled = true;
                        break;
                    }
                }
            }
            // A yearly date moved off a weekend counts on from its own day.
            if (adjustedDay != 0) at.day = adjustedDay;
            int skipNext = 0;
            if (NextOccurrence(pattern, &at, last, &adjustedDay, &skipNext) != 0) break;
            skip = skipNext != 0;
        }
        if (lockedCount > 0) ShowInfoMessage(kOccurrencesLeftMessage, lockedCount);
    }
    if (withCopies) ClearAppointmentUserList();
    if (cancelled) return any ? -2 : -1;
    return 1;
}
