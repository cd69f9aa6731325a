/*
 * Puts four modal questions about shared and repeating appointments to the user and turns each
 * screen's end into a small result code for the caller. Each entry function loads its template,
 * binds the controls to local variables where it has any, and hands the screen to one common
 * runner that also deals with a failed load. The screens work on shared state: the appointment in
 * AppointmentBuffer, and the calendar's copyToAllUsers flag, which the copy question sets and the
 * series question later shows. Only the answer to a shared appointment writes to the appointment
 * file; the other functions just report what was chosen.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include "calendar/appointment_file.h"
#include "calendar/appointment_sharing.h"
#include "calendar/calendar_rights.h"
#include "calendar/calendar_settings.h"
#include "calendar/calendar_state.h"
#include "calendar/date_time_chooser.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"
#include "preferences/page_settings.h"
#include "tasks/alarm_lead.h"
#include "tasks/hotlist_operations.h"
#include "tasks/task_dialog.h"

namespace {

// Screen 217: whether a change goes to every copy.
constexpr int kCopyScopeScreen = 217;
constexpr std::uint16_t kCopyScopeHelp = 51334;
constexpr int kCopyScopeQuestion = 103;
constexpr int kAllCopiesButton = 101;
// The program's own texts for the copy of an appointment (a drag that copies).
constexpr const char* kCopyCaption = "Copy Appointment with Other Users";
constexpr const char* kCopyQuestion = "Do you wish to copy this appointment for all";

// Screen 353: one occurrence or the whole series.
constexpr int kDeleteOccurrenceScreen = 353;
constexpr std::uint16_t kDeleteOccurrenceHelp = 51399;
constexpr int kOccurrenceText = 103;
constexpr int kWholeSeriesRadio = 105;
constexpr int kThisOccurrenceRadio = 106;
constexpr int kAlsoCopiesBox = 107;

// Screen 354: the answer to a shared appointment.
constexpr int kAnswerScreen = 354;
constexpr std::uint16_t kAnswerHelp = 51400;
constexpr int kFirstAnswerRadio = 104;  // 104 + response: not answered, accepted, declined, tentative
constexpr int kAnswerCount = 4;
constexpr int kAnswerText = 109;
constexpr int kAnswerTime = 111;
constexpr int kAnswerDate = 113;
constexpr int kAnswerEntry = 114;
constexpr int kFreeTimeButton = 115;
constexpr int kTimeJoinText = 79;
constexpr int kNoEntryText = 2741;
// Stored in the record's response field and also the offset of its radio button: 104 + 2 = 106.
// The two numberings must stay the same.
constexpr std::int16_t kResponseDeclined = 2;
constexpr std::uint16_t kAlarmSet = 1;
// The calendar settings behind "an alarm for new appointments", which counts as
// on until the Calendar page was first saved (as the appointment screen reads it).
constexpr std::uint16_t kAlarmForNewSetting = 1584;
constexpr std::uint16_t kCalendarPageSavedSetting = 1588;

// Screen 355: whether a change of one occurrence goes to the whole series.
constexpr int kSeriesChangeScreen = 355;
constexpr std::uint16_t kSeriesChangeHelp = 51401;
constexpr int kSeriesCopiesBox = 103;

std::string DateText(const CalendarDate& date) {
    char text[kDateTextSize] = {};
    FormatDate(date, text, kDateKeepFullYear);
    return text;
}

std::string TimeText(const ClockTime& time) {
    char text[kDateTextSize] = {};
    FormatTime(time, text, 0);
    return text;
}

// With the page never saved the first test already gives true, whatever setting 1584 holds. Once
// it is saved, 1584 decides: 0 means no alarm.
bool AlarmForNewAppointments() {
    const std::uint8_t* record = UserRecordBuffer.bytes;
    return ReadSetting(record, kCalendarPageSavedSetting, 2) == 0 || ReadSetting(record, kAlarmForNewSetting, 2) != 0;
}

// Runs a screen whose buttons end it: the screen's result, -1 when it could not
// be made (reported).
INT_PTR RunScreen(PVSCREEN screen, std::uint16_t help) {
    // Callers skip their binding for a null screen but still come here, so a failed load is
    // reported in one place. The -1 equals none of the results they compare with, so they treat it
    // like Cancel.
    if (screen == 0) {
        ReportDialogCreateFailure();
        return -1;
    }
    // Pushed only once the screen exists, so that each push has its pop.
    PushHelpContext(help);
    const INT_PTR result = PvRunModal(screen);
    PopHelpContext();
    return result;
}

// ---- 217 ----------------------------------------------------------------------------

LRESULT CopyScopeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(window);
        // Mode 1 is a drag that copies; otherwise the template's own caption and question stay.
        if (Calendar().appointmentCopyMode == 1) {
            SetWindowText(window, kCopyCaption);
            SetDlgItemText(window, kCopyScopeQuestion, kCopyQuestion);
        }
    } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        // Only the two answering buttons set the flag and end the screen here. Cancel goes on to
        // the default procedure and leaves copyToAllUsers as it was.
        switch (LOWORD(wParam)) {
            case IDOK:
                Calendar().copyToAllUsers = false;
                PvEndScreen(PvGetScreen(window), 1);
                return 0;
            case kAllCopiesButton:
                // Not 2: that is what Cancel ends the screen with.
                Calendar().copyToAllUsers = true;
                PvEndScreen(PvGetScreen(window), kAllCopiesButton);
                return 0;
            default:
                break;
        }
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

// ---- 353 ----------------------------------------------------------------------------

struct OccurrenceScreen {
    // The answers start with the single occurrence chosen, so OK without touching the radios does
    // not take the whole series.
    std::int32_t thisOne = 1;
    std::int32_t wholeSeries = 0;
    std::int32_t alsoCopies = 0;
    bool offerCopies = false;
};
// Points at a local of AskDeleteOccurrence, so it is valid only while that function runs.
OccurrenceScreen* occurrence = nullptr;

LRESULT DeleteOccurrenceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(window);
        EnableWindow(GetDlgItem(window, kAlsoCopiesBox), occurrence->offerCopies);
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

// ---- 354 ----------------------------------------------------------------------------

struct AnswerScreen {
    // Indexed by response value, with one element bound to each radio button.
    std::int32_t radio[kAnswerCount] = {};
    char text[sizeof AppointmentBuffer.text] = {};
};

// Fills the fixed texts from AppointmentBuffer, which must still hold the request when the screen
// is initialised.
void ShowAnswerTexts(HWND window) {
    const AppointmentRecord& a = AppointmentBuffer;
    std::string time = TimeText(a.startTimeValue);
    // An appointment without length shows one time only; 9:00 to 9:00 appears as a single 9:00,
    // while 9:00 to 10:00 shows both with the joining text between.
    if (CompareClockTimes(a.startTimeValue, a.endTimeValue) != 0)
        time += Text(kTimeJoinText) + TimeText(a.endTimeValue);
    SetDlgItemText(window, kAnswerTime, time);
    SetDlgItemText(window, kAnswerDate, DateText(a.startDateValue));
    std::string name;
    std::string company;
    // The order matters: without an identification no entry is looked up. A failed lookup or an
    // empty name also ends in the "no entry" text.
    if (a.entry.IDentification[0] == '\0' || !ReadEntryLinkNames(a.entry, &name, &company) || name.empty())
        name = Text(kNoEntryText);
    SetDlgItemText(window, kAnswerEntry, name);
}

// The request being answered, which the week shown by button 115 leaves out.
std::int32_t answeredPosition = 0;

// Button 115: the holder's week around the request, his busy times without the
// request itself; nothing is chosen there.
void ShowAnswerWeek(HWND window) {
    const AppointmentRecord& a = AppointmentBuffer;
    ChooserRequest request;
    request.date = a.startDateValue;
    request.start = a.startTimeValue;
    request.end = a.endTimeValue;
    request.startGiven = true;
    // The length is bounded by the field, so an owner that fills it without a terminating zero is
    // still read correctly.
    request.userId.assign(a.owner, strnlen(a.owner, sizeof a.owner));
    request.skipPosition = answeredPosition;
    request.interactive = false;
    ChooseDateTime(window, &request);
}

LRESULT AnswerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(window);
        ShowAnswerTexts(window);
    } else if (message == WM_COMMAND && LOWORD(wParam) == kFreeTimeButton && HIWORD(wParam) == BN_CLICKED) {
        ShowAnswerWeek(window);
        return 0;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

// The answer into the request at `position`: true when stored. The request's
// alarm becomes an ordinary one, or none for a declined appointment.
bool StoreAnswer(std::int32_t position, std::int16_t response) {
    // Read again with a lock because the screen may have been open for long. The answer is then
    // put into the record as it is stored now, not as it was when the question appeared.
    const int status = ReadAppointmentAt(position, kLockNoWait);
    if (IsAppointmentGone(status)) {
        // The message call releases the locks itself, so this branch does not unlock again.
        ShowMessageAndUnlock(kRecordGoneMessage, kAppointmentFile);
        return false;
    }
    if (status != 0) {
        UnlockAppointments();
        return false;
    }
    AppointmentRecord& a = AppointmentBuffer;
    a.response = response;
    if (response == kResponseDeclined || !AlarmForNewAppointments()) {
        // The alarm time is set to the start as well, so nothing of the request's own alarm time
        // stays in the record.
        a.alarmFlag = 0;
        a.alarmDateValue = a.startDateValue;
        a.alarmTimeValue = a.startTimeValue;
    } else {
        const AlarmLead lead = DefaultAlarmLead();
        a.alarmFlag = kAlarmSet;
        ComputeAlarmTime(lead.number, lead.unit, a.startDateValue, &a.alarmDateValue, a.startTimeValue,
                         &a.alarmTimeValue);
    }
    // The lock is held until the update is done and released whether or not it succeeded; only a
    // written record counts as answered.
    const int written = UpdateAppointment(&a);
    if (written != 0) ReportRecordError(written, 2, 0);
    UnlockAppointments();
    return written == 0;
}

// ---- 355 ----------------------------------------------------------------------------

LRESULT SeriesChangeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(window);
        // The box only says what the answer of the copy question decided.
        EnableWindow(GetDlgItem(window, kSeriesCopiesBox), false);
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

// Gives 0 for cancel, 1 for this appointment only and 2 for all copies. With sharing off, or for a
// restricted call, it gives 1 without asking and does not touch copyToAllUsers.
int AskCopyToOtherUsers(HWND owner, int restricted) {
    if (!ShareAppointmentsEnabled() || restricted) return 1;
    const INT_PTR result = RunScreen(PvLoadScreen(nullptr, kCopyScopeScreen, owner, &CopyScopeProc), kCopyScopeHelp);
    // The button's result 101 becomes 2 here. Cancel's own 2 and the -1 of a failed load both fall
    // through to 0.
    if (result == kAllCopiesButton) return 2;
    return result == IDOK ? 1 : 0;
}

// Gives 0 for cancel, 1 for this occurrence and 2 for the whole series. A null alsoCopies means
// the copies are not offered; otherwise it supplies the box's first state and receives the choice.
int AskDeleteOccurrence(HWND owner, const char* text, const CalendarDate& date, const ClockTime& start,
                        int* alsoCopies) {
    OccurrenceScreen s;
    s.offerCopies = alsoCopies != nullptr && ShareAppointmentsEnabled();
    s.alsoCopies = alsoCopies != nullptr && *alsoCopies != 0;
    // Set before the screen is loaded, because the procedure reads it on initialisation, and put
    // back afterwards so that an outer run of the same screen finds its own state again.
    OccurrenceScreen* outer = occurrence;
    occurrence = &s;
    const PVSCREEN screen = PvLoadScreen(nullptr, kDeleteOccurrenceScreen, owner, &DeleteOccurrenceProc);
    if (screen != 0) {
        const std::string shown = DateText(date) + " " + TimeText(start) + "\r\n" + (text != nullptr ? text : "");
        SetDlgItemText(PvGetScreenWindow(screen), kOccurrenceText, shown);
        PvBindField(screen, kThisOccurrenceRadio, &s.thisOne, sizeof s.thisOne);
        PvBindField(screen, kWholeSeriesRadio, &s.wholeSeries, sizeof s.wholeSeries);
        PvBindField(screen, kAlsoCopiesBox, &s.alsoCopies, sizeof s.alsoCopies);
    }
    const INT_PTR result = RunScreen(screen, kDeleteOccurrenceHelp);
    occurrence = outer;
    if (result != IDOK) return 0;
    // offerCopies is true only for a non-null pointer, so the write needs no test of its own.
    // After Cancel, or with sharing off, the caller's value stays.
    if (s.offerCopies) *alsoCopies = s.alsoCopies != 0 ? 1 : 0;
    return s.wholeSeries != 0 ? 2 : 1;
}

// Works on the current appointment, which must also be the one in AppointmentBuffer. Gives 1 only
// when the answer was stored; no current record, a refused right, Cancel and a failed write all
// give 0.
int AnswerSharedAppointment(HWND owner) {
    const std::int32_t position = CurrentAppointmentPosition();
    if (position == 0) return 0;
    // Only the holder of the copy answers it, or whoever may work on his calendar.
    const std::string holder(AppointmentBuffer.owner, strnlen(AppointmentBuffer.owner, sizeof AppointmentBuffer.owner));
    if (!RefuseUnlessMayWorkOnCalendarOf(holder.c_str())) return 0;

    AnswerScreen s;
    const std::int16_t given = AppointmentBuffer.response;
    // A stored 3 preselects the last radio; a value outside 1 to 3, such as -1 or 4, falls back to
    // "not answered".
    s.radio[given >= 1 && given < kAnswerCount ? given : 0] = 1;
    // The whole fixed field is copied and its last byte set to zero, so the bound text ends even
    // when the record's text fills the field.
    std::memcpy(s.text, AppointmentBuffer.text, sizeof s.text);
    s.text[sizeof s.text - 1] = '\0';
    answeredPosition = position;
    const PVSCREEN screen = PvLoadScreen(nullptr, kAnswerScreen, owner, &AnswerProc);
    if (screen != 0) {
        for (int i = 0; i < kAnswerCount; ++i)
            PvBindField(screen, kFirstAnswerRadio + i, &s.radio[i], sizeof s.radio[i]);
        PvBindField(screen, kAnswerText, s.text, sizeof s.text);
    }
    const INT_PTR result = RunScreen(screen, kAnswerHelp);
    // Cancel leaves the request as it is: the next alarm check asks again.
    if (result != IDOK) return 0;
    // Stays 0 when none of radios 1 to 3 is set. With radio[2] set it becomes 2, declined, and
    // StoreAnswer then turns the alarm off.
    std::int16_t response = 0;
    for (int i = 1; i < kAnswerCount; ++i)
        if (s.radio[i] != 0) response = static_cast<std::int16_t>(i);
    return StoreAnswer(position, response) ? 1 : 0;
}

// Gives 1 for OK and 0 for Cancel or a failed load. *answer is filled before the screen runs, so
// it is set even when the user cancels; it tells whether the copies are included, not what was
// pressed.
int ConfirmSharedAppointmentChange(HWND owner, int* answer) {
    std::int32_t copies = 0;
    const PVSCREEN screen = PvLoadScreen(nullptr, kSeriesChangeScreen, owner, &SeriesChangeProc);
    if (screen != 0 && answer != nullptr) {
        *answer = ShareAppointmentsEnabled() && Calendar().copyToAllUsers ? 1 : 0;
        // The box is bound to this local rather than to the caller's variable, and its value is
        // not read back.
        copies = *answer;
        PvBindField(screen, kSeriesCopiesBox, &copies, sizeof copies);
    }
    return RunScreen(screen, kSeriesChangeHelp) == IDOK ? 1 : 0;
}
