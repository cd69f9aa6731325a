#include "calendar/calendar_dialogs.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "calendar/appointment_file.h"
#include "calendar/appointment_sharing.h"
#include "calendar/calendar_rights.h"
#include "calendar/calendar_settings.h"
#include "calendar/calendar_state.h"
#include "calendar/calendar_window.h"
#include "core/busy_windows.h"
#include "core/checked_format.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/date_fields.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "framework/window_operations.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/document.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "tasks/hotlist_upkeep.h"

namespace {

constexpr int kOtherCalendarTitle = 1449;
constexpr int kOwnCalendarTitle = 1450;
constexpr int kOtherDayTitle = 2094;
constexpr int kOwnDayTitle = 2095;
constexpr int kOtherHolidayTitle = 2567;
constexpr int kOwnHolidayTitle = 2568;

constexpr int kChooseUserScreen = 218;
constexpr std::uint16_t kChooseUserHelp = 51335;
constexpr int kUserList = 102;

constexpr int kGoToDateScreen = 299;
constexpr std::uint16_t kGoToDateHelp = 51357;
constexpr int kGoToDateField = 102;

constexpr int kDeleteRangeScreen = 214;
constexpr std::uint16_t kDeleteRangeHelp = 51284;
constexpr int kFirstDateField = 102;
constexpr int kLastDateField = 104;
constexpr int kDeleteRangeQuestion = 82;
constexpr int kDeleteDayQuestion = 83;
constexpr int kIncompleteRangeMessage = 33746;
constexpr int kFoundText = 397;
// The linked entry's change kind for a deleted appointment.
constexpr std::uint32_t kAppointmentDeletedKind = 0x100000;
// A busy window of "please wait" lines; the count goes on its second line.
constexpr int kBusyKind = 5;
constexpr int kBusyCountLine = 2;

bool ShowsOwnCalendar() { return CollateCompare(Calendar().userId, CurrentUserId) == 0; }

bool IsWholeDate(const CalendarDate& date) { return date.year != 0 && date.month != 0 && date.day != 0; }

std::string LongDate(const CalendarDate& date) {
    char text[kDateTextSize] = {};
    FormatLongDate(date, text);
    return text;
}

// The users file is open while the Calendar is; a screen or an operation reached
// without it opens it for its own look-ups.
class UsersFileOpen {
 public:
    UsersFileOpen() : open_(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0) == 0) {}
    ~UsersFileOpen() {
        if (open_) CloseDataFile(kUsersFile, MainFileTable());
    }
    UsersFileOpen(const UsersFileOpen&) = delete;
    UsersFileOpen& operator=(const UsersFileOpen&) = delete;
    bool open() const { return open_; }

 private:
    bool open_;
};

// Whether the logged-in user may work on `userId`'s calendar, asked in the
// operation however it was reached; a refusal is said.
bool MayWorkOnCalendar(const char* userId) {
    UsersFileOpen users;
    return RefuseUnlessMayWorkOnCalendarOf(userId);
}

// The users whose calendar the logged-in user may choose, in the users file's
// key order: each by his own scope, the logged-in user always.
std::vector<std::string> ChoosableUsers() {
    std::vector<std::string> users;
    UsersFileOpen file;
    if (!file.open()) return users;
    const auto record = std::make_unique<UserFileRecord>();
    char key[256] = {};
    std::uint32_t length = kUserFileRecordSize;
    for (int status = GetRecord(rm::kGetFirst, kUsersFile, record.get(), &length, key, 0, kNoLock, MainFileTable());
         status == 0;
         status = GetRecord(rm::kGetNext, kUsersFile, record.get(), &length, key, 0, kNoLock, MainFileTable())) {
        length = kUserFileRecordSize;
        if (record->head.kind != kUserRecordKind) continue;
        const std::string name(record->user.name, strnlen(record->user.name, kUserNameSize));
        if (ScopeLetsCurrentUserChoose(name.c_str(), CalendarUserListScope(*record))) users.push_back(name);
    }
    // The walk ends with the logged-in user's own settings in the shared buffer.
    GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, kNoLock, nullptr);
    return users;
}

// ---- The choice of the shown user (218) ----------------------------------------------

struct UserChoice {
    PVSCREEN screen = 0;
    std::vector<std::string> users;
};
UserChoice* userChoice = nullptr;

// The chosen user becomes the shown one when his calendar may be chosen now: the
// list was filled by the same rule, but his setting may have changed since.
bool TakeChosenUser(HWND window) {
    const LRESULT index = SendDlgItemMessage(window, kUserList, LB_GETCURSEL);
    if (index < 0 || index >= static_cast<LRESULT>(userChoice->users.size())) return false;
    const std::string& user = userChoice->users[static_cast<size_t>(index)];
    if (!MayWorkOnCalendar(user.c_str())) return false;
    CopyTextField(Calendar().userId, kOwnerFieldSize, user.c_str());
    if (IsWindow(Calendar().viewWindow)) PostMessage(Calendar().viewWindow, WM_CALENDAR_RELOAD, 0, 0);
    return true;
}

LRESULT UserChoiceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG && userChoice) {
        CenterWindowOnScreen(window);
        LRESULT selected = -1;
        for (const std::string& user : userChoice->users) {
            const LRESULT index =
                SendDlgItemMessage(window, kUserList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(user.c_str()));
            if (CollateCompare(user.c_str(), Calendar().userId) == 0) selected = index;
        }
        SendDlgItemMessage(window, kUserList, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    } else if (message == WM_COMMAND && userChoice &&
               ((LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) ||
                (LOWORD(wParam) == kUserList && HIWORD(wParam) == LBN_DBLCLK))) {
        if (TakeChosenUser(window)) PvEndScreen(userChoice->screen, IDOK);
        return 0;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

// ---- Dates ---------------------------------------------------------------------------

struct DateScreenField {
    int id;
    CalendarDate* date;
    DateFieldData data{};
};

LRESULT CentredScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) CenterWindowOnScreen(window);
    return PvDefDialogProc(window, message, wParam, lParam);
}

// A screen of date fields with the calendar drop-down, each bound to its date: 1
// OK, 0 cancel or failure.
int RunDateScreen(HWND owner, int screenNumber, std::uint16_t help, std::vector<DateScreenField>& fields) {
    const PVSCREEN screen = PvLoadScreen(nullptr, screenNumber, owner, &CentredScreenProc);
    if (!screen) {
        ReportDialogCreateFailure();
        return 0;
    }
    PushHelpContext(help);
    for (DateScreenField& field : fields) {
        BindDateField(field.date, &field.data, 1);
        PvBindField(screen, field.id, &field.data, sizeof field.data.text);
        PvSetFieldCallback(screen, field.id, &DateFieldCallback);
    }
    PvSetHook(screen, &ScreenKeyHook);
    const INT_PTR result = PvRunModal(screen);
    PopHelpContext();
    return result == IDOK ? 1 : 0;
}

// ---- Deleting a range ----------------------------------------------------------------

// Key 0 of the appointments file: owner, date, start.
struct AppointmentKey {
    char bytes[kAppointmentKeySize] = {};
    AppointmentKey(const char* owner, const CalendarDate& date, const ClockTime& start) {
        std::strncpy(bytes, owner, kOwnerFieldSize);
        const StoredDate packedDate = PackStoredDate(date);
        const StoredTime packedTime = PackStoredTime(start, StoredTime{});
        std::memcpy(bytes + kOwnerFieldSize, &packedDate, sizeof packedDate);
        std::memcpy(bytes + kOwnerFieldSize + sizeof packedDate, &packedTime, sizeof packedTime);
    }
};

// The next record of `owner` from the key on, up to `last`, that the run has not
// met yet; its position, 0 when there is none.
std::int32_t NextUnmetAppointment(AppointmentKey key, const std::string& owner, const CalendarDate& last,
                                  const std::set<std::int32_t>& met, AppointmentRecord* record) {
    std::uint32_t length = kAppointmentRecordSize;
    for (int status = GetRecord(rm::kGetGreaterOrEqual, kAppointmentFile, record, &length, key.bytes, 0, kNoLock,
                                MainFileTable());
         status == 0;
         status = GetRecord(rm::kGetNext, kAppointmentFile, record, &length, key.bytes, 0, kNoLock, MainFileTable())) {
        length = kAppointmentRecordSize;
        const std::string recordOwner(record->owner, strnlen(record->owner, sizeof record->owner));
        if (CollateCompare(recordOwner.c_str(), owner.c_str()) != 0 || CompareDates(record->startDateValue, last) > 0)
            return 0;
        const std::int32_t position = CurrentAppointmentPosition();
        if (met.count(position) == 0) return position;
    }
    return 0;
}

}  // namespace

// ---- Titles --------------------------------------------------------------------------

void UpdateCalendarTitle(int refresh) {
    CCalendarView* view = OpenCalendarView();
    if (!view) return;
    std::string title;
    if (Calendar().viewType == kCalendarDailyView)
        title = FormatDayViewTitle();
    else if (!ShowsOwnCalendar())
        title = FormatText(GetText(kOtherCalendarTitle), Calendar().userId);
    else
        title = GetText(kOwnCalendarTitle);
    if (CDocument* document = view->GetDocument()) document->SetTitle(title);
    // The view bar's user choice follows the shown user.
    if (refresh) view->SelectShownUser();
}

std::string FormatDayViewTitle() {
    const CalendarDate& day = Calendar().currentDate;
    const std::string date = LongDate(day);
    char holiday[kHolidayTextSize + 2] = {};
    const bool hasHoliday = GetHolidayText(holiday, day.year, day.month, day.day) != 0 && holiday[0];
    const std::string user = Calendar().userId;
    if (!ShowsOwnCalendar())
        return hasHoliday ? FormatText(GetText(kOtherHolidayTitle), user, date, holiday)
                          : FormatText(GetText(kOtherDayTitle), user, date);
    return hasHoliday ? FormatText(GetText(kOwnHolidayTitle), date, holiday) : FormatText(GetText(kOwnDayTitle), date);
}

// ---- Screens -------------------------------------------------------------------------

int ChooseShownUser(HWND owner) {
    UserChoice choice;
    choice.users = ChoosableUsers();
    UserChoice* outer = userChoice;
    userChoice = &choice;
    choice.screen = PvLoadScreen(nullptr, kChooseUserScreen, owner, &UserChoiceProc);
    if (!choice.screen) {
        userChoice = outer;
        ReportDialogCreateFailure();
        return 0;
    }
    PushHelpContext(kChooseUserHelp);
    const INT_PTR result = PvRunModal(choice.screen);
    PopHelpContext();
    userChoice = outer;
    if (result != IDOK) return 0;
    UpdateCalendarTitle(1);
    return 1;
}

int AskGoToDate(HWND owner, CalendarDate* date) {
    // Whatever the caller's date, the screen opens on today.
    CalendarDate chosen = GetTodayDate();
    std::vector<DateScreenField> fields{{kGoToDateField, &chosen}};
    if (!RunDateScreen(owner, kGoToDateScreen, kGoToDateHelp, fields) || !IsWholeDate(chosen)) return 0;
    if (date) *date = chosen;
    return 1;
}

int RunDeleteAppointmentsDialog(HWND owner, const CalendarDate& date) {
    CalendarDate first = date;
    CalendarDate last = date;
    std::vector<DateScreenField> fields{{kFirstDateField, &first}, {kLastDateField, &last}};
    if (!RunDateScreen(owner, kDeleteRangeScreen, kDeleteRangeHelp, fields)) return 0;
    return DeleteAppointmentsInRange(first, last);
}

int DeleteAppointmentsInRange(const CalendarDate& first, const CalendarDate& last) {
    if (!IsWholeDate(first) || !IsWholeDate(last)) {
        ShowInfoMessage(kIncompleteRangeMessage);
        return 0;
    }
    CalendarDate from = first;
    CalendarDate to = last;
    if (CompareDates(from, to) > 0) std::swap(from, to);
    const std::string user = Calendar().userId;
    if (!MayWorkOnCalendar(user.c_str())) return 0;
    const bool confirmed = CompareDates(from, to) == 0
                               ? AskOkCancel(kDeleteDayQuestion, MB_ICONQUESTION | MB_DEFBUTTON2, user, LongDate(from))
                               : AskOkCancel(kDeleteRangeQuestion, MB_ICONQUESTION | MB_DEFBUTTON2, user,
                                             LongDate(from), LongDate(to));
    if (!confirmed) return 0;

    BeginBusy(HWND(), {}, 0, kBusyKind);
    HWND busyWindow = GetBusyWindow();
    // The count of the records deleted, after each record the run met.
    auto step = [](int deleted) {
        SetBusyText(kBusyCountLine, FormatText(GetText(kFoundText), deleted).c_str());
        return PollBusy(HWND(), deleted) != 0;
    };
    // Every record the run met, deleted or not: one met again (after the run
    // started over, or moved by another user) is passed over, so that nothing is
    // asked twice and the run ends.
    std::set<std::int32_t> met;
    const auto scanned = std::make_unique<AppointmentRecord>();
    AppointmentKey next(user.c_str(), from, ClockTime{});
    int deleted = 0;
    bool cancelled = false;
    while (!cancelled) {
        const std::int32_t position = NextUnmetAppointment(next, user, to, met, scanned.get());
        if (!position) break;
        met.insert(position);
        // The next look goes on from this record's place in the key.
        next = AppointmentKey(user.c_str(), scanned->startDateValue, scanned->startTimeValue);
        const int status = ReadAppointmentAt(position, kLockNoWait);
        if (status != 0) {
            // Locked by another user, or gone meanwhile: passed over.
            cancelled = step(deleted);
            continue;
        }
        const bool linked = AppointmentBuffer.entry.IDentification[0] != '\0';
        const int before = deleted;
        const int handled =
            DeleteAppointmentWithCopies(user.c_str(), busyWindow, HWND(), kDeleteBusyCounter, &deleted, &AppointmentBuffer);
        if (handled == -1) break;
        if (linked)
            TouchEntryRecord(kAppointmentDeletedKind, AppointmentBuffer.entry.IDentification,
                             AppointmentBuffer.entry.Contact_Number, kNoLock);
        if (handled == -2) break;
        if (handled == 0) {
            if (const int removed = DeleteAppointment(&AppointmentBuffer)) {
                ReportRecordError(removed, 2, 0);
            } else {
                ++deleted;
                UpdateHotlistAppointment(kHotlistRowRemove, position);
            }
        } else if (deleted > before) {
            // Copies or a whole series went: records before this one may have
            // gone too, so the run looks again from the first day.
            next = AppointmentKey(user.c_str(), from, ClockTime{});
        }
        cancelled = step(deleted);
    }
    UnlockAppointments();
    EndBusy(HWND());
    if (deleted && IsWindow(Calendar().viewWindow)) PostMessage(Calendar().viewWindow, WM_CALENDAR_RELOAD, 0, 0);
    return 1;
}
