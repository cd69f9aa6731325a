/*
 * Turns a recurrence pattern into dates and stores one appointment record per date, for the owner
 * and for the users who share the series. FirstOccurrence settles where a walk begins and
 * NextOccurrence steps it until a nonzero result says the last date is passed; counting and
 * writing both run on this pair. SaveAppointmentForUsers starts the writing and needs the
 * appointment, with its series number set, in the global AppointmentBuffer. SeriesWriter keeps a
 * copy of it and refills the buffer for each user and date, so the buffer is put back when the
 * walk is over.
 */
#include "calendar/recurrence.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "calendar/appointment_conflicts.h"
#include "calendar/appointment_file.h"
#include "calendar/appointment_users.h"
#include "calendar/calendar_settings.h"
#include "calendar/calendar_state.h"
#include "core/alarm_check_gate.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "framework/item_list.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "tasks/hotlist_operations.h"
#include "tasks/hotlist_upkeep.h"

namespace {

constexpr int kNewSeriesBusyText = 1101;
constexpr int kRewrittenSeriesBusyText = 5941;
constexpr int kLockedOccurrencesText = 1378;
constexpr int kListPushFailed = 32772;
constexpr int kListPopFailed = 32773;
// What a change of an appointment means for its entry (TouchEntryRecord).
constexpr std::uint32_t kEntryAppointmentAdded = 0x40000;
constexpr std::uint32_t kEntryAppointmentChanged = 0x80000;
// Tells an entry task list of a new row (the record position).
constexpr UINT kAddEntryTaskNode = 1051;
// Values of an appointment's response. A listed user's new copy starts with 0 instead, neither
// accepted nor declined.
constexpr int16_t kAccepted = 1;
constexpr int16_t kDeclined = 2;
// A weekly series repeats every 1 to 26 weeks.
constexpr int kMostWeeks = 26;

// 0 is Sunday and 6 is Saturday; the weekend shifts below count on this.
int Weekday(const CalendarDate& date) { return DayOfWeek(date.year, date.month, date.day); }
bool OnWeekend(const CalendarDate& date) {
    const int weekday = Weekday(date);
    return weekday == 0 || weekday == 6;
}
CalendarDate DaysLater(CalendarDate date, int days) {
    AddDaysToCalendarDate(&date, days);
    return date;
}
void StepMonth(int* year, int* month) {
    if (++*month > 12) {
        *month = 1;
        ++*year;
    }
}
// Compares months only, so the last date's own month is still tried. Whether the day found there
// is too late is left to the CompareDates at the end of FirstOccurrence.
bool MonthAfter(int year, int month, const CalendarDate& last) {
    return year > last.year || (year == last.year && month > last.month);
}

// The occurrence of a monthly pattern in the month; false when the month has
// none (too short for the day, too few working days).
bool MonthlyOccurrence(const RecurrencePattern& p, int year, int month, CalendarDate* out) {
    const int days = DaysInMonth(month, year);
    // Without this, a month that has no days would start the backward searches below at day 0.
    if (days == 0) return false;
    // The stored choice counts from 0: 0 is the 1st, 30 the 31st, and 31 stands for the last day
    // whatever the month's length. The clamp makes a value out of range still give a usable day.
    const int choice = std::clamp<int>(p.choice1, 0, 31);
    if (p.kind == kRecurrenceMonthlyByDay && p.choice2 == 0) {
        // In April a choice of 30 asks for day 31 and finds none, while a choice of 31 gives April
        // 30.
        const int day = choice == 31 ? days : choice + 1;
        if (day > days) return false;
        *out = CalendarDate{year, month, day};
        return true;
    }
    if (p.kind == kRecurrenceMonthlyByDay) {
        // The last working day is at most two steps back from the month's end.
        if (choice == 31) {
            CalendarDate date{year, month, days};
            while (OnWeekend(date)) --date.day;
            *out = date;
            return true;
        }
        // A month with fewer working days than asked for has no occurrence, as a
        // month too short for a calendar day has none.
        int counted = 0;
        for (int day = 1; day <= days; ++day) {
            const CalendarDate date{year, month, day};
            // The count only moves on working days, because && stops before it on a weekend. With
            // choice 0 in a month that begins on a Saturday, days 1 and 2 are passed over and day
            // 3 is the first hit.
            if (!OnWeekend(date) && ++counted == choice + 1) {
                *out = date;
                return true;
            }
        }
        return false;
    }
    const int weekday = std::clamp<int>(p.choice2, 0, 6);
    // Choices 0 to 3 are the first to the fourth such weekday; 4 and above mean the last one,
    // found by going back at most six days from the month's end.
    if (p.choice1 >= 4) {
        CalendarDate date{year, month, days};
        while (Weekday(date) != weekday) --date.day;
        *out = date;
        return true;
    }
    // Days from the 1st to the wanted weekday, with 7 added so that the remainder is not negative.
    // If the 1st is a Wednesday (3) and Monday (1) is wanted, (1 - 3 + 7) % 7 = 5 gives the 6th.
    // The fourth is then at latest 7 + 21 = 28, which every month has.
    const int first = 1 + (weekday - DayOfWeek(year, month, 1) + 7) % 7;
    *out = CalendarDate{year, month, first + 7 * std::clamp<int>(p.choice1, 0, 3)};
    return true;
}

// The (count)-th day after `date` (or from it, with `fromItself`) on the weekday.
CalendarDate NthWeekday(CalendarDate date, int weekday, int count, bool fromItself) {
    // From a Monday, with Monday wanted and a count of 2, leaving out the day itself gives the
    // date 14 days later. The count must be at least 1 and the weekday 0 to 6, or the loop would
    // find no match to stop at; the callers clamp both.
    if (!fromItself) date = DaysLater(date, 1);
    for (int matches = 0;; date = DaysLater(date, 1)) {
        if (Weekday(date) == weekday && ++matches == count) return date;
    }
}

// The choice counts from 0, so 0 is every week and 25 is every 26 weeks. The result is never below
// 1, as NthWeekday needs.
int WeeksApart(const RecurrencePattern& p) { return std::clamp<int>(p.choice1, 0, kMostWeeks - 1) + 1; }

// An owner field may be filled to its full width with no terminating zero, so the length is
// bounded by the field size. Null gives an empty name.
std::string UserText(const char* user) {
    return user != nullptr ? std::string(user, strnlen(user, kOwnerFieldSize)) : std::string();
}

bool SameUser(const char* a, const std::string& b) { return CollateCompareN(a, b.c_str(), kOwnerFieldSize) == 0; }

// The first occurrence of the user's day with the series, and its position.
bool FindOccurrenceAt(const char* userId, const CalendarDate& date, int16_t recurrenceId, AppointmentRecord* record,
                      std::int32_t* position) {
    // 0 is the number of an appointment outside any series; searching for it would hit the day's
    // ordinary appointments.
    if (recurrenceId == 0) return false;
    bool found = false;
    ForEachAppointmentOnDay(UserText(userId).c_str(), date, [&](const AppointmentRecord& stored, std::int32_t at) {
        // Returning true goes on to the day's next appointment, false ends the search.
        if (stored.recurrenceId != recurrenceId) return true;
        *record = stored;
        *position = at;
        found = true;
        return false;
    });
    return found;
}

void ReleaseAppointment(std::int32_t position) {
    std::uint32_t length = sizeof position;
    UnlockRecord(kAppointmentFile, &position, &length, rm::kUnlockOne, MainFileTable());
}

// The series as the writer walks it: the anniversary of a yearly series is its
// first date, which a stored occurrence may not carry.
RecurrencePattern WalkedPattern(const RecurrencePattern& pattern, const AppointmentRecord& occurrence) {
    RecurrencePattern walked = pattern;
    // Month 0 marks a date that is not set. The series' first date stored in the occurrence is
    // tried next, then the occurrence's own start date.
    if (walked.firstDate.month == 0) {
        walked.firstDate = UnpackStoredDate(occurrence.seriesFirstDate);
        if (walked.firstDate.month == 0) walked.firstDate = occurrence.startDateValue;
    }
    return walked;
}

// One run of SaveAppointmentForUsers over the dates of the series.
class SeriesWriter {
 public:
    // Must be constructed while AppointmentBuffer still holds the caller's appointment: the
    // template, the walked pattern and the owner are all taken from it here.
    SeriesWriter(int refreshKind, int isNew, HWND entryList, const RecurrencePattern& pattern, int16_t shareGroup)
        : refreshKind_(refreshKind),
          isNew_(isNew != 0),
          entryList_(entryList),
          kept_(std::make_unique<AppointmentRecord>(AppointmentBuffer)),
          pattern_(WalkedPattern(pattern, AppointmentBuffer)),
          shareGroup_(shareGroup),
          owner_(UserText(AppointmentBuffer.owner)) {
        const AppointmentRecord& a = *kept_;
        // The alarm's distance from the start is kept rather than its date, so that each
        // occurrence can be given its own alarm.
        lead_ = MinutesBetween(a.alarmDateValue, a.alarmTimeValue, a.startDateValue, a.startTimeValue);
        // With any of these conditions unmet the list stays empty and only the owner's calendar is
        // written. The owner is left out of the list because he is written separately.
        if (shareGroup_ != 0 && (isNew_ || Calendar().copyToAllUsers) && ShareAppointmentsEnabled()) {
            for (const AppointmentUser& user : AppointmentUsers())
                if (!SameUser(user.userId.c_str(), owner_)) users_.push_back(user.userId);
        }
    }

    // A new series walks on from the caller's own date, which is already stored. A rewrite begins
    // at the series' first date instead, so that occurrences before the edited one are changed
    // too.
    void Run() {
        const CalendarDate own = kept_->startDateValue;
        const CalendarDate last = GetRecurrenceEnd(pattern_);
        CalendarDate date = isNew_ ? own : pattern_.firstDate;
        if (!isNew_ && FirstOccurrence(pattern_, &date, last) != 0) return;
        // For a new series the first pass steps at once; for a rewrite it handles the date
        // FirstOccurrence found before any step is taken.
        for (bool first = !isNew_;; first = false) {
            if (!first) {
                const CalendarDate before = date;
                int adjustedDay = 0;
                int skip = 0;
                if (NextOccurrence(pattern_, &date, last, &adjustedDay, &skip) != 0) break;
                // No pattern stands still; a date that did would never end the walk.
                if (CompareDates(date, before) <= 0) break;
                // A skipped date is only a resting place of the walk, such as a weekend day in a
                // working-day series, and the next step starts from it.
                if (skip != 0) continue;
            }
            // The edited occurrence was stored by the caller; the rewrite passes over it wherever
            // it falls in the series.
            if (!isNew_ && CompareDates(date, own) == 0) continue;
            if (StepBusy(HWND()) != 0) break;
            // The owner and all listed users are asked before anything is written for the date, so
            // a refusal cannot leave the date in some calendars only.
            const int free = CheckFreeTime(date);
            if (free < 0) break;
            if (free == 0) continue;
            if (!WriteOwnersOccurrence(date) || !WriteUsersOccurrences(date)) break;
        }
    }

    int LockedCount() const { return locked_; }

 private:
    // The occurrence of the date in AppointmentBuffer for `user`.
    void PrepareOccurrence(const CalendarDate& date, const std::string& user) {
        // Starting from the template each time keeps the id, answer and alarm flag set for the
        // previous user or date from carrying over.
        AppointmentBuffer = *kept_;
        AppointmentRecord& a = AppointmentBuffer;
        CopyTextField(a.owner, kOwnerFieldSize, user.c_str());
        a.startDateValue = date;
        a.endDateValue = date;
        CalendarDate alarmDate = date;
        ClockTime alarmTime = a.startTimeValue;
        // The date is passed along because the alarm can fall on the day before: a start at 00:10
        // with a lead of 15 minutes gives 23:55 of the previous day.
        SubtractMinutes(&alarmDate, &alarmTime, lead_);
        a.alarmDateValue = alarmDate;
        a.alarmTimeValue = alarmTime;
    }

    // The owner's answer: 1 write, 0 leave the date out, -1 stop. A listed user
    // whose calendar is taken stops the whole write, whether he says No or
    // Cancel: a series in his calendar with holes nobody chose would be worse.
    int CheckFreeTime(const CalendarDate& date) {
        // The check is given no user or date, so both have to be in AppointmentBuffer before it is
        // called.
        PrepareOccurrence(date, owner_);
        const int owner = CheckUserFreeTime(0, isNew_ ? 1 : 0);
        if (owner != 1) return owner;
        for (const std::string& user : users_) {
            PrepareOccurrence(date, user);
            if (CheckUserFreeTime(1, isNew_ ? 1 : 0) != 1) return -1;
        }
        return 1;
    }

    // Counts records, not dates: each listed user's copy adds one, and an occurrence that turns
    // out to be locked is counted as well.
    void ShowCount() {
        ++count_;
        SetBusyText(4, std::to_string(count_).c_str());
    }

    // The entry is touched once per run, since all occurrences come from the same template and so
    // carry the same entry. An empty identification means that the appointment has no entry.
    void TouchEntry(std::uint32_t change) {
        const AppointmentRecord& a = AppointmentBuffer;
        if (touched_ || a.entry.IDentification[0] == '\0') return;
        touched_ = true;
        TouchEntryRecord(change, a.entry.IDentification, a.entry.Contact_Number, kNoLock);
    }

    bool Insert() {
        std::int32_t position = 0;
        const int status = InsertAppointment(&AppointmentBuffer, &position);
        if (status != 0) {
            ReportRecordError(status, 2, 0);
            return false;
        }
        TouchEntry(kEntryAppointmentAdded);
        // The list window may be null or have been closed during the walk.
        if (IsWindow(entryList_)) SendMessage(entryList_, kAddEntryTaskNode, 0, static_cast<LPARAM>(position));
        return true;
    }

    // Writes AppointmentBuffer over the user's stored occurrence of the date.
    // 1 written, 0 none there, -1 left as it was (another user holds it).
    int Rewrite(const CalendarDate& date, bool owner) {
        const std::string user = UserText(AppointmentBuffer.owner);
        const auto stored = std::make_unique<AppointmentRecord>();
        bool locked = false;
        // A result of 0 alone does not tell whether the date is empty or its record is held by
        // someone else; the locked flag does, and only held records are counted for the closing
        // message.
        if (FindOccurrence(user.c_str(), date, kept_->recurrenceId, 1, stored.get(), &locked) == 0) {
            if (!locked) return 0;
            ++locked_;
            return -1;
        }
        // Taken right after the locked read, while that record is still the current one; the
        // unlock and the hotlist need it.
        const std::int32_t position = CurrentAppointmentPosition();
        // The template carries the id of the caller's occurrence, while each stored occurrence has
        // its own, which must survive the rewrite.
        AppointmentBuffer.id = stored->id;
        // A user's copy keeps his answer.
        if (!owner) {
            AppointmentBuffer.response = stored->response;
            // A user who declined is not to be reminded, even if the changed appointment has an
            // alarm.
            if (stored->response == kDeclined) AppointmentBuffer.alarmFlag = 0;
        }
        const int status = UpdateAppointment(&AppointmentBuffer);
        // Released before the status is looked at, so that a failed update does not leave the
        // record locked.
        ReleaseAppointment(position);
        if (status != 0) {
            ReportRecordError(status, 2, 0);
            // Not 0, which would make WriteUsersOccurrences insert a second copy beside the one
            // that could not be updated.
            return -1;
        }
        TouchEntry(kEntryAppointmentChanged);
        // With this refresh kind only the owner's occurrences are marked in the hotlist; otherwise
        // the row of each rewritten occurrence is rebuilt, listed users' included.
        if (refreshKind_ == kSeriesRefreshHotlist) {
            if (owner) SetHotlistItemState(1, position);
        } else {
            UpdateHotlistAppointment(kHotlistRowRebuild, position);
        }
        return 1;
    }

    bool WriteOwnersOccurrence(const CalendarDate& date) {
        PrepareOccurrence(date, owner_);
        ShowCount();
        if (isNew_) {
            // The owner of a shared appointment counts as having accepted it; the other users' new
            // copies start unanswered.
            if (shareGroup_ != 0) AppointmentBuffer.response = kAccepted;
            Insert();
        } else {
            Rewrite(date, true);
        }
        return true;
    }

    // false when the user cancelled in the busy window.
    bool WriteUsersOccurrences(const CalendarDate& date) {
        for (const std::string& user : users_) {
            // Asked before each user, not just each date, so that a cancel does not have to wait
            // for a long user list.
            if (StepBusy(HWND()) != 0) return false;
            ShowCount();
            PrepareOccurrence(date, user);
            if (!isNew_) {
                const int rewritten = Rewrite(date, false);
                // Both 1 (written) and -1 (held or failed) mean the user already has a record of
                // the date, so nothing is inserted.
                if (rewritten != 0) continue;
            }
            // A new series, or a user who holds no occurrence of the date yet (he
            // was added to the appointment).
            AppointmentBuffer.response = 0;
            Insert();
        }
        return true;
    }

    int refreshKind_;
    bool isNew_;
    HWND entryList_;
    // The caller's appointment as it stood at construction, the template for every occurrence.
    std::unique_ptr<AppointmentRecord> kept_;
    RecurrencePattern pattern_;
    int16_t shareGroup_;
    std::string owner_;
    std::vector<std::string> users_;
    int32_t lead_ = 0;
    // The occurrence the caller stored counts as the first.
    int count_ = 1;
    int locked_ = 0;
    bool touched_ = false;
};

}  // namespace

// Returns 0 with *date moved to the first occurrence, or 1 with *date untouched when that would
// lie after lastDate or the kind is not known.
int FirstOccurrence(const RecurrencePattern& pattern, CalendarDate* date, const CalendarDate& lastDate) {
    CalendarDate found = *date;
    switch (pattern.kind) {
        case kRecurrenceDaily:
            // A series of working days that is begun on a weekend begins on the
            // Monday after, never before the day the user chose.
            if (pattern.weekdaysOnly != 0) {
                if (Weekday(found) == 6) found = DaysLater(found, 2);
                else if (Weekday(found) == 0) found = DaysLater(found, 1);
            }
            break;
        case kRecurrenceWeekly:
            found = NthWeekday(found, std::clamp<int>(pattern.choice2, 0, 6), WeeksApart(pattern), true);
            break;
        case kRecurrenceMonthlyByDay:
        case kRecurrenceMonthlyByWeekday: {
            int year = date->year;
            int month = date->month;
            for (;; StepMonth(&year, &month)) {
                // Ends the search when no month up to the last date fits.
                if (MonthAfter(year, month, lastDate)) return 1;
                CalendarDate candidate{};
                // An occurrence before the starting date does not count: from the 20th, with the
                // 10th wanted, the walk goes on to the 10th of the next month.
                if (MonthlyOccurrence(pattern, year, month, &candidate) && CompareDates(candidate, *date) >= 0) {
                    found = candidate;
                    break;
                }
            }
            break;
        }
        case kRecurrenceYearly:
            // A February 29 in a year without one becomes February 28.
            found.day = std::min(found.day, DaysInMonth(found.month, found.year));
            if (pattern.avoidWeekend != 0) {
                // Saturday moves back to Friday and Sunday on to Monday, so the result may lie a
                // day before the date given.
                if (Weekday(found) == 6) found = DaysLater(found, -1);
                else if (Weekday(found) == 0) found = DaysLater(found, 1);
            }
            break;
        default:
            return 1;
    }
    if (CompareDates(found, lastDate) > 0) return 1;
    *date = found;
    return 0;
}

// Counts dates, not records, and needs the pattern's own first and last dates to be set. Skipped
// dates are stepped over without being counted.
long CountOccurrences(const RecurrencePattern& pattern)
{
    CalendarDate date = pattern.firstDate;
    if (FirstOccurrence(pattern, &date, pattern.lastDate) != 0) return 0;
    long count = 1;
    for (;;) {
        const CalendarDate before = date;
        int adjustedDay = 0;
        int skip = 0;
        if (NextOccurrence(pattern, &date, pattern.lastDate, &adjustedDay, &skip) != 0) break;
        // As in the writing walk: a pattern that stood still would never end.
        if (CompareDates(date, before) <= 0) break;
        if (skip == 0) ++count;
    }
    return count;
}

// Steps from the previous date to the next and returns 1 once it lies after lastDate; *date is
// then already moved, unlike in FirstOccurrence. *skip is 1 for a date that is no occurrence, and
// *adjustedDay gets the wanted day when the date had to differ from it, otherwise 0. Both may be
// null.
int NextOccurrence(const RecurrencePattern& pattern, CalendarDate* date, const CalendarDate& lastDate,
                   int* adjustedDay, int* skip) {
    int adjusted = 0;
    int skipped = 0;
    CalendarDate next = *date;
    switch (pattern.kind) {
        case kRecurrenceDaily:
            next = DaysLater(next, 1);
            // Weekend days are handed back as skipped instead of being jumped: after a Friday come
            // Saturday and Sunday with skip set, then Monday.
            if (pattern.weekdaysOnly != 0 && OnWeekend(next)) skipped = 1;
            break;
        case kRecurrenceWeekly:
            next = NthWeekday(next, std::clamp<int>(pattern.choice2, 0, 6), WeeksApart(pattern), false);
            break;
        case kRecurrenceMonthlyByDay:
        case kRecurrenceMonthlyByWeekday: {
            CalendarDate candidate{};
            // The current month can still hold an occurrence when the last step stopped on its
            // first day. For the 31st, January 31 finds nothing in February and goes to March 1
            // with skip set; the next call then finds March 31 here.
            if (MonthlyOccurrence(pattern, next.year, next.month, &candidate) && CompareDates(candidate, next) > 0) {
                next = candidate;
                break;
            }
            int year = next.year;
            int month = next.month;
            StepMonth(&year, &month);
            if (MonthlyOccurrence(pattern, year, month, &candidate)) {
                next = candidate;
                break;
            }
            // The month has no such day: the walk goes on from the next month's
            // first day, which is no occurrence.
            StepMonth(&year, &month);
            next = CalendarDate{year, month, 1};
            skipped = 1;
            break;
        }
        case kRecurrenceYearly: {
            // From the anniversary, not from the day an occurrence was moved to: a
            // Saturday's Friday must not become next year's anniversary.
            const CalendarDate anniversary = pattern.firstDate.month != 0 ? pattern.firstDate : next;
            int year = next.year;
            // A weekend shift may have carried the date over New Year. An anniversary of January
            // 1, 2022, a Saturday, was moved to December 31, 2021; the year is first corrected to
            // 2022 and then raised to 2023. The next line does the reverse for a December 31 moved
            // to January 1.
            if (anniversary.month == 1 && next.month == 12) ++year;
            if (anniversary.month == 12 && next.month == 1) --year;
            ++year;
            const int wanted = anniversary.day;
            // The day is cut to the month's length from the anniversary each time, so a February
            // 29 series falls on the 28th in common years and returns to the 29th in leap years.
            next = CalendarDate{year, anniversary.month, std::min(wanted, DaysInMonth(anniversary.month, year))};
            if (next.day != wanted) adjusted = wanted;
            if (pattern.avoidWeekend != 0 && OnWeekend(next)) {
                adjusted = wanted;
                next = DaysLater(next, Weekday(next) == 6 ? -1 : 1);
            }
            break;
        }
        default:
            // An unknown kind, or none, ends the walk at once with *date unchanged.
            if (adjustedDay) *adjustedDay = 0;
            if (skip) *skip = 0;
            return 1;
    }
    *date = next;
    if (adjustedDay) *adjustedDay = adjusted;
    if (skip) *skip = skipped;
    return CompareDates(next, lastDate) > 0 ? 1 : 0;
}

CalendarDate GetRecurrenceEnd(const RecurrencePattern& pattern) { return pattern.lastDate; }

RecurrencePattern StoredRecurrencePattern(const AppointmentRecord& record) {
    RecurrencePattern pattern;
    // Without a series number the kind is none whatever the record's other fields hold, and
    // SaveAppointmentForUsers then writes no series.
    pattern.kind = record.recurrenceId != 0 ? record.recurrenceKind : kRecurrenceNone;
    pattern.choice1 = record.recurrenceChoice1;
    pattern.choice2 = record.recurrenceChoice2;
    pattern.weekdaysOnly = record.weekdaysOnly;
    pattern.avoidWeekend = record.avoidWeekend;
    pattern.firstDate = UnpackStoredDate(record.seriesFirstDate);
    pattern.lastDate = UnpackStoredDate(record.seriesLastDate);
    return pattern;
}

// Returns 1 when the occurrence was found and, with a nonzero lock, is now locked; the caller then
// has to release it. *locked is set only when another user holds the record, so it tells that case
// from a missing one.
int FindOccurrence(const char* userId, const CalendarDate& date, int16_t recurrenceId, int lock,
                   AppointmentRecord* record, bool* locked) {
    if (locked) *locked = false;
    std::int32_t position = 0;
    if (!FindOccurrenceAt(userId, date, recurrenceId, record, &position)) return 0;
    if (lock == 0) return 1;
    // The search took no lock, so the record is read again by position to get one. This also
    // refreshes *record in case it was changed in between, and a record held elsewhere is reported
    // at once instead of waited for.
    const int status = ReadAppointmentAt(position, kLockNoWait, record);
    if (status == 0) return 1;
    if (IsAppointmentGone(status)) {
        ShowMessageAndUnlock(kRecordGoneMessage, kAppointmentFile);
    } else if (IsAppointmentLocked(status)) {
        if (locked) *locked = true;
    } else {
        ReportRecordError(status, 2, 0);
    }
    return 0;
}

// Returns 1 once the series was walked, even if the user stopped it early or some occurrences were
// locked, and 0 when there was no series to write. AppointmentBuffer comes back as it was passed
// in.
int SaveAppointmentForUsers(int refreshKind, int isNew, HWND busyOwner, const RecurrencePattern& pattern,
                            int16_t shareGroup, HWND entryList, const ClockTime& startBefore) {
    // The item list is set aside for the duration of the save; each path after this point must
    // reach PopItemList below.
    if (!PushItemList()) {
        ReportError(kListPushFailed, 0, 2);
        return 0;
    }
    int written = 0;
    // Without a series number the occurrences could never be found again.
    if (pattern.kind != kRecurrenceNone && AppointmentBuffer.recurrenceId != 0) {
        const std::string owner = UserText(AppointmentBuffer.owner);
        if (isNew == 0 && ShareAppointmentsEnabled() && Calendar().copyToAllUsers)
            RemoveSeriesOfDeselectedUsers(owner.c_str(), AppointmentBuffer.recurrenceId, startBefore);
        SeriesWriter writer(refreshKind, isNew, entryList, pattern, shareGroup);
        // The writer leaves its last prepared occurrence in the buffer, while the caller still
        // needs his own.
        const auto kept = std::make_unique<AppointmentRecord>(AppointmentBuffer);
        int locked = 0;
        {
            // The alarm hold ends with this block, before the message below can wait for the user.
            const AlarmCheckHold holdAlarms;
            const AppointmentPlace place;
            BeginBusy(busyOwner, {}, 0, 5);
            SetBusyText(1, "");
            SetBusyText(2, GetText(isNew != 0 ? kNewSeriesBusyText : kRewrittenSeriesBusyText));
            SetBusyText(3, "");
            writer.Run();
            EndBusy(busyOwner);
            locked = writer.LockedCount();
        }
        AppointmentBuffer = *kept;
        // Said once at the end, not per occurrence: the rest of the series was
        // written meanwhile.
        if (locked > 0) ShowInfoMessage(kLockedOccurrencesText, locked);
        written = 1;
    }
    // The user list serves one save, so it is emptied even when no series was written.
    if (shareGroup != 0) ClearAppointmentUserList();
    if (!PopItemList()) ReportError(kListPopFailed, 0, 1);
    return written;
}

// Deletes the series' occurrences of users who are neither the owner nor in the current user list.
// Only records starting at the given hour and minute are taken, which is why the caller passes
// that time separately instead of relying on the possibly changed appointment in the buffer.
void RemoveSeriesOfDeselectedUsers(const char* ownerId, int16_t recurrenceId, const ClockTime& start) {
    // With 0, every appointment that belongs to no series would match.
    if (recurrenceId == 0) return;
    const std::string owner = UserText(ownerId);
    const AppointmentPlace place;
    std::vector<std::int32_t> positions;
    {
        const auto record = std::make_unique<AppointmentRecord>();
        char key[kAppointmentKeySize] = {};
        std::uint32_t length = kAppointmentRecordSize;
        for (int status =
                 GetRecord(rm::kGetFirst, kAppointmentFile, record.get(), &length, key, 0, kNoLock, MainFileTable());
             status == 0;
             status = GetRecord(rm::kGetNext, kAppointmentFile, record.get(), &length, key, 0, kNoLock,
                                MainFileTable())) {
            // The call takes the buffer size in and gives the record's length back, so it is set
            // again before the next read, ahead of any continue.
            length = kAppointmentRecordSize;
            if (record->recurrenceId != recurrenceId || SameUser(record->owner, owner)) continue;
            if (record->startTimeValue.hour != start.hour || record->startTimeValue.minute != start.minute) continue;
            if (IsInAppointmentUserList(UserText(record->owner).c_str()) != 0) continue;
            positions.push_back(CurrentAppointmentPosition());
        }
    }
    // Deleted after the walk, so that no deletion moves the walk's place.
    const auto record = std::make_unique<AppointmentRecord>();
    for (const std::int32_t position : positions) {
        // Read again with a lock, since the record may have changed hands since the walk; one that
        // is gone or held by another user is passed over.
        if (position == 0 || ReadAppointmentAt(position, kLockNoWait, record.get()) != 0) continue;
        if (const int status = DeleteAppointment(record.get()); status != 0) {
            ReportRecordError(status, 2, 0);
            // Only a failed deletion leaves a locked record behind.
            ReleaseAppointment(position);
        }
    }
}
