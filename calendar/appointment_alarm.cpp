#include "calendar/appointment_alarm.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "addressbook/entry/entry_dependants.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/windows/entry_drops.h"
#include "calendar/appointment_dialog.h"
#include "calendar/appointment_file.h"
#include "calendar/calendar_state.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/data_window_operations.h"
#include "framework/item_list.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "tasks/hotlist_upkeep.h"
#include "tasks/task_alarm_dialog.h"

namespace {

constexpr int kAlarmScreen = 213;
constexpr std::uint16_t kAlarmHelp = 51283;
constexpr int kEditButton = 102;
constexpr int kTimeText = 104;
constexpr int kDateText = 106;
constexpr int kEntryText = 107;
constexpr int kAppointmentText = 108;
constexpr int kGoToEntryButton = 109;
constexpr int kAlarmOffButton = 110;
constexpr int kUntilText = 79;
constexpr int kNoEntryText = 2741;
// The linked entry's change kind for a changed appointment.
constexpr std::uint32_t kAppointmentChangedKind = 0x80000;

struct AlarmScreen {
    PVSCREEN screen = 0;
    bool mayGoToEntry = false;
    std::int32_t position = 0;
};
AlarmScreen alarmScreen;

bool HasEntry(const AppointmentRecord& a) { return a.entry.IDentification[0] != '\0'; }

bool ShowsOwnCalendar() { return CollateCompare(Calendar().userId, CurrentUserId) == 0; }

// The linked entry read into a record of its own: EntryBuffer and the Address
// Book file's record are the alarm check's to keep. Null when it cannot be read.
std::unique_ptr<EntryRecord> ReadLinkedEntry() {
    const EntryKey& key = AppointmentBuffer.entry;
    if (!HasEntry(AppointmentBuffer)) return nullptr;
    auto entry = std::make_unique<EntryRecord>();
    if (ReadEntryRecord(key.IDentification, key.Contact_Number, entry.get(), kNoLock) != 0) return nullptr;
    return entry;
}

std::string TimeText(const ClockTime& time) {
    char text[kDateTextSize] = {};
    FormatTime(time, text, 0);
    return text;
}

void ShowAlarmTexts(HWND window) {
    const AppointmentRecord& a = AppointmentBuffer;
    // An end of 0:00 is no end: the appointment takes its start's slot.
    std::string time = TimeText(a.startTimeValue);
    const bool hasEnd = a.endTimeValue.hour != 0 || a.endTimeValue.minute != 0;
    const bool sameAsStart = a.endTimeValue.hour == a.startTimeValue.hour && a.endTimeValue.minute == a.startTimeValue.minute;
    if (hasEnd && !sameAsStart)
        time += std::string(GetText(kUntilText)) + TimeText(a.endTimeValue);
    SetDlgItemText(window, kTimeText, time);
    char date[kDateTextSize] = {};
    FormatLongDate(a.startDateValue, date);
    SetDlgItemText(window, kDateText, date);
    std::string name;
    if (const auto entry = ReadLinkedEntry()) {
        char formatted[325] = {};
        FormatEntryName(entry.get(), formatted, 0);
        name = formatted;
    }
    SetDlgItemText(window, kEntryText, name.empty() ? std::string(GetText(kNoEntryText)) : name);
    SetDlgItemText(window, kAppointmentText, std::string(a.text, strnlen(a.text, sizeof a.text)));
}

void EnableAlarmButtons(HWND window) {
    EnableWindow(GetDlgItem(window, kEditButton), ShowsOwnCalendar());
    EnableWindow(GetDlgItem(window, kGoToEntryButton),
                 HasEntry(AppointmentBuffer) && alarmScreen.mayGoToEntry && GoToAlarmEntry(0) == 1);
    EnableWindow(GetDlgItem(window, kAlarmOffButton), AppointmentBuffer.alarmFlag != 0);
}

// The open calendar and the Hotlist show the appointment in AppointmentBuffer as
// it is now; the day view reads it from the buffer, so this goes before the
// buffer changes again.
void TellViews(std::int32_t position) {
    if (IsWindow(Calendar().viewWindow))
        SendMessage(Calendar().viewWindow, WM_CALENDAR_APPOINTMENT_CHANGED, kAppointmentChanged, position);
    UpdateHotlistAppointment(kHotlistRowRebuild, position);
}

void EditAlarmAppointment(HWND window) {
    if (ReadAppointmentAt(alarmScreen.position, kLockWait) != 0) {
        UnlockAppointments();
        return;
    }
    char owner[sizeof AppointmentBuffer.owner];
    std::memcpy(owner, AppointmentBuffer.owner, sizeof owner);
    RecurrencePattern pattern;
    if (RunAppointmentDialog(window, 1, 1, 0, &pattern, CurrentUserId, 1, 0) == 1) {
        std::memcpy(AppointmentBuffer.owner, owner, sizeof owner);
        ShowAlarmTexts(window);
        if (const int status = UpdateAppointment(&AppointmentBuffer)) ReportRecordError(status, 2, 0);
        else TellViews(alarmScreen.position);
    }
    ReadAppointmentAt(alarmScreen.position, kNoLock);
    ShowAlarmTexts(window);
    EnableAlarmButtons(window);
    UnlockAppointments();
}

// The alarm goes off for good. False when the record could not be read (another
// user holds it locked): the screen stays as it is.
bool TurnAlarmOff() {
    const int status = ReadAppointmentAt(alarmScreen.position, kLockWait);
    if (status != 0) {
        UnlockAppointments();
        return !IsAppointmentLocked(status);
    }
    if (HasEntry(AppointmentBuffer))
        TouchEntryRecord(kAppointmentChangedKind, AppointmentBuffer.entry.IDentification,
                         AppointmentBuffer.entry.Contact_Number, kNoLock);
    AppointmentBuffer.alarmFlag = 0;
    const int written = UpdateAppointment(&AppointmentBuffer);
    UnlockAppointments();
    if (written != 0) {
        ReportRecordError(written, 2, 0);
        return true;
    }
    // Another user's calendar on show does not hold this appointment.
    if (ShowsOwnCalendar()) TellViews(alarmScreen.position);
    return true;
}

LRESULT AlarmScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(window);
        PushHelpContext(kAlarmHelp);
        ShowAlarmTexts(window);
        EnableAlarmButtons(window);
    } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case kEditButton: EditAlarmAppointment(window); return 0;
        case kGoToEntryButton: GoToAlarmEntry(1); return 0;
        case kAlarmOffButton:
            if (TurnAlarmOff()) PvEndScreen(alarmScreen.screen, 0);
            return 0;
        case IDOK:
            // A cancelled snooze leaves the alarm up.
            if (RunSnoozeDialog(window) == 1) PvEndScreen(alarmScreen.screen, 1);
            return 0;
        case IDCANCEL: PvEndScreen(alarmScreen.screen, 0); return 0;
        default: break;
        }
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

int ShowAppointmentAlarm(HWND owner) {
    const AlarmScreen outer = alarmScreen;
    alarmScreen = AlarmScreen{};
    HWND frame = GetMainFrameWindow();
    alarmScreen.mayGoToEntry = (!IsWindow(frame) || IsWindowEnabled(frame)) && CanOpenAddressBook() != 0;
    alarmScreen.position = CurrentAppointmentPosition();
    alarmScreen.screen = PvLoadScreen(nullptr, kAlarmScreen, owner, &AlarmScreenProc);
    if (alarmScreen.screen == 0) {
        alarmScreen = outer;
        ReportDialogCreateFailure();
        return 0;
    }
    // The text is shown, never edited here.
    PvProtectField(alarmScreen.screen, kAppointmentText);
    const INT_PTR result = PvRunModal(alarmScreen.screen);
    PopHelpContext();
    alarmScreen = outer;
    return result == 1 ? 1 : 0;
}

int GoToAlarmEntry(int go) {
    const auto entry = ReadLinkedEntry();
    if (!entry) return 0;
    const int othersRight = UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate;
    if (CanAccessRecordOwner(entry->privateFlag, entry->owner, othersRight) == 0) return 0;
    if (go) {
        // An Address Book row of the entry: its key is all the Address Book needs
        // to find or add it.
        EntryKey data = AppointmentBuffer.entry;
        ShowEntryRowInAddressBook(LooseItemNode(&data).get());
    }
    return 1;
}
