#include "calendar/appointment_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "addressbook/list/entry_rows.h"
#include "addressbook/windows/history_notes.h"
#include "calendar/appointment_buffer.h"
#include "calendar/appointment_sharing.h"
#include "calendar/calendar_rights.h"
#include "calendar/calendar_state.h"
#include "core/alarm_check_gate.h"
#include "core/error_report.h"
#include "core/fields/date_fields.h"
#include "core/fields/field_manager.h"
#include "core/fields/number_fields.h"
#include "core/checked_format.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "core/text_utilities.h"
#include "data/appointment_records.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "preferences/page_settings.h"
#include "tasks/activity_icons.h"
#include "tasks/alarm_lead.h"
#include "tasks/list_bitmaps.h"

namespace {

constexpr int kAppointmentScreen = 215;
constexpr std::uint16_t kHelpContext = 51332;
// Controls of the screen.
constexpr int kDateLabel = 102;
constexpr int kDateField = 103;
constexpr int kStartLabel = 104;
constexpr int kStartField = 105;
constexpr int kEndLabel = 106;
constexpr int kEndField = 107;
constexpr int kAlarmBox = 108;
constexpr int kLeadField = 109;
constexpr int kUnitCombo = 110;
constexpr int kTextField = 113;
constexpr int kCodeField = 115;
constexpr int kCompletedBox = 116;
constexpr int kIconList = 118;
constexpr int kLinkRadio = 119;
constexpr int kNoLinkRadio = 120;
constexpr int kUsersLabel = 121;
constexpr int kUsersList = 122;
constexpr int kChooserButton = 123;
constexpr int kResponseGroup = 124;
constexpr int kNotifyBox = 125;
constexpr int kFirstResponseRadio = 126;  // 126 + response
constexpr int kResponseCount = 4;
constexpr int kRepeatButton = 130;
constexpr int kLeadLabel = 131;
constexpr int kCompanyText = 132;
constexpr int kTextListButton = 133;
constexpr int kStatusCombo = 134;
// Texts.
constexpr int kLinkCaption = 420;
constexpr int kEmptyText = 952;
constexpr int kNewAppointmentTitle = 1655;
constexpr int kFirstStatusText = 2734;  // busy, out of the office
constexpr int kStatusCount = 2;
constexpr int kLeaveSeriesQuestion = 5942;
constexpr size_t kLinkCaptionLength = 119;
// Calendar settings of the user's record: the Calendar page's "alarm for new
// appointments" box, which counts as on until the page was first saved.
constexpr std::uint16_t kAlarmForNewSetting = 1584;
constexpr std::uint16_t kCalendarPageSavedSetting = 1588;
// What a change of an appointment means for its entry (TouchEntryRecord).
constexpr std::uint32_t kEntryAppointmentAdded = 0x40000;
constexpr std::uint32_t kEntryAppointmentChanged = 0x80000;
// A declined answer turns the alarm off.
constexpr int16_t kResponseDeclined = 2;

// The working record of one run of the screen.
struct AppointmentScreen {
    PVSCREEN screen = 0;
    // The caller's flags.
    bool restricted = false;
    bool noNotes = false;
    bool fixedLink = false;
    RecurrencePattern* pattern = nullptr;  // the series button 130 edits
    // The record as it came, and what the rules compare with it.
    AppointmentRecord opened{};
    bool isNew = false;
    bool recurrenceDropped = false;
    CalendarDate dateAtOpening{};
    int presetText = 0;
    // The link: the chosen radio, the entry offered and its name.
    int radio = kLinkRadio;
    EntryKey link{};
    std::string entryName;
    // The fields work on these copies: the record keeps packed values too.
    CalendarDate date{};
    ClockTime start{};
    ClockTime end{};
    char text[sizeof AppointmentBuffer.text] = {};
    char code[sizeof AppointmentBuffer.code] = {};
    std::int32_t completed = 0;
    std::int32_t alarm = 0;
    std::int32_t leadNumber = 0;
    std::int32_t leadUnit = kLeadMinutes;
    std::int32_t icon = 0;
    std::int32_t status = 0;
    std::int32_t linkChecked = 0;
    std::int32_t noLinkChecked = 0;
    std::int32_t responseChecked[kResponseCount] = {};
    DateFieldData dateField{};
    TimeFieldData startField{};
    TimeFieldData endField{};
    IntegerFieldData leadField{};
};
AppointmentScreen* current = nullptr;

std::string Text(int number) {
    const char* text = GetText(number);
    return text != nullptr ? text : "";
}

void EnableField(HWND window, int id, bool enable) { EnableWindow(GetDlgItem(window, id), enable); }

void DisableAndProtect(const AppointmentScreen& s, HWND window, std::initializer_list<int> ids) {
    for (int id : ids) {
        EnableField(window, id, false);
        PvProtectField(s.screen, id);
    }
}

void EnableLead(HWND window, bool enable) {
    for (int id : {kLeadField, kUnitCombo, kLeadLabel}) EnableField(window, id, enable);
}

bool AlarmForNewAppointments() {
    const std::uint8_t* record = UserRecordBuffer.bytes;
    return ReadSetting(record, kCalendarPageSavedSetting, 2) == 0 || ReadSetting(record, kAlarmForNewSetting, 2) != 0;
}

bool HasEntry(const EntryKey& key) { return key.IDentification[0] != '\0'; }

// The current Address Book entry, when one is.
bool CurrentEntryKey(EntryKey* key) {
    const ItemNode* row = GetCurrentEntryItem();
    if (row == nullptr || row->data == nullptr) return false;
    *key = MakeEntryKey(RowEntryId(row->data), RowContactNumber(row->data));
    return HasEntry(*key);
}

void FillAppointmentEntryLink(HWND window, AppointmentScreen& s) {
    const bool hadKey = HasEntry(s.link);
    EntryKey currentEntry{};
    if (!hadKey && !s.fixedLink && CurrentEntryKey(&currentEntry)) {
        s.link = currentEntry;
        // An appointment that exists without a link was left so on purpose.
        if (!s.isNew) s.radio = kNoLinkRadio;
    }
    if (hadKey) s.radio = kLinkRadio;
    std::string company;
    if (HasEntry(s.link) && !ReadEntryLinkNames(s.link, &s.entryName, &company)) s.entryName.clear();
    SetDlgItemText(window, kCompanyText, company);
    if (s.presetText != 0) {
        CopyTextField(s.text, sizeof s.text, Text(s.presetText).c_str());
        PvPutField(s.screen, kTextField);
        s.radio = kLinkRadio;
    }
    if (!s.entryName.empty()) {
        char name[kLinkCaptionLength + 1] = {};
        DoubleAmpersands(s.entryName.c_str(), name, sizeof name);
        std::string caption = FormatText(Text(kLinkCaption), std::string(name));
        if (caption.size() > kLinkCaptionLength) caption.resize(kLinkCaptionLength);
        SetDlgItemText(window, kLinkRadio, caption);
    } else {
        s.radio = kNoLinkRadio;
        for (int id : {kLinkRadio, kNoLinkRadio, kCompanyText}) EnableField(window, id, false);
    }
    s.linkChecked = s.radio == kLinkRadio;
    s.noLinkChecked = s.radio == kNoLinkRadio;
    PvPutField(s.screen, kLinkRadio);
    PvPutField(s.screen, kNoLinkRadio);
}

void InitScreen(HWND window, AppointmentScreen& s) {
    LoadListBitmap(kAllListBitmaps);
    CenterWindowOnScreen(window);
    HWND icons = GetDlgItem(window, kIconList);
    FillActivityIconList(icons, s.icon);
    FillAlarmLeadUnitCombo(GetDlgItem(window, kUnitCombo), s.leadUnit);
    for (int i = 0; i < kStatusCount; ++i) {
        const std::string status = Text(kFirstStatusText + i);
        SendDlgItemMessage(window, kStatusCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(status.c_str()));
    }
    SendDlgItemMessage(window, kStatusCombo, CB_SETCURSEL, std::clamp(s.status, 0, kStatusCount - 1), 0);

    const bool shared = s.opened.shareGroup != 0;
    if (!shared && s.restricted) {
        EnableField(window, kUsersLabel, false);
        EnableField(window, kNotifyBox, false);
        PvProtectField(s.screen, kNotifyBox);
        PvProtectField(s.screen, kUsersList);
    }
    // A copy that another user's appointment made keeps its moment, link and
    // series; only that user changes them. Changing shared appointments comes with
    // their sharing, which is off until then.
    if (shared) {
        DisableAndProtect(s, window, {kUsersLabel, kNotifyBox, kRepeatButton, kChooserButton, kDateLabel, kStartLabel,
                                      kEndLabel, kLinkRadio, kCompanyText, kNoLinkRadio});
        for (int id : {kDateField, kStartField, kEndField}) PvProtectField(s.screen, id);
    }
    FillAppointmentEntryLink(window, s);
    PushHelpContext(kHelpContext);
    PvFocusFirstField(s.screen);
    if (s.fixedLink) {
        for (int id : {kLinkRadio, kNoLinkRadio, kCompanyText}) EnableField(window, id, false);
    }
    // Only the holder of a copy of another user's appointment answers it.
    if (s.isNew || !shared) {
        EnableField(window, kResponseGroup, false);
        for (int i = 0; i < kResponseCount; ++i) {
            EnableField(window, kFirstResponseRadio + i, false);
            PvProtectField(s.screen, kFirstResponseRadio + i);
        }
    }
    EnableLead(window, s.alarm != 0);
    ShowWindow(GetDlgItem(window, kTextListButton), false);
    // The users to share with, the free-time chooser and series come later; their
    // help tags say so.
    for (int id : {kUsersLabel, kUsersList, kNotifyBox, kRepeatButton, kChooserButton}) EnableField(window, id, false);
    SetCursor(nullptr);
}

// Reads the text of a time field into its time; false when it holds no time.
bool ReadTimeField(PVSCREEN screen, int id, TimeFieldData& field) {
    PvGetField(screen, id);
    ClockTime time = *field.time;
    if (!ValidateTimeField(&time, field.text, nullptr, 0)) return false;
    *field.time = time;
    return true;
}

void ShowTimeField(PVSCREEN screen, int id, TimeFieldData& field) {
    FormatTimeField(field.time, field.text);
    PvPutField(screen, id);
}

bool NoTime(const ClockTime& time) { return time.hour == 0 && time.minute == 0; }

// Start and end: a start after the end moves the end to the start. An empty end
// stands for one time slot after the start and is never "earlier".
LRESULT AppointmentTimeFieldCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = TimeFieldCallback(field, message, wParam, lParam);
    if (message != PVM_VALIDATE || result != 0 || current == nullptr) return result;
    AppointmentScreen& s = *current;
    if (!ReadTimeField(s.screen, kStartField, s.startField) || !ReadTimeField(s.screen, kEndField, s.endField))
        return result;
    if (!NoTime(s.end) &&
        CompareDateValues(s.start.hour, s.start.minute, s.start.second, s.end.hour, s.end.minute, s.end.second) > 0)
        s.end = s.start;
    ShowTimeField(s.screen, kStartField, s.startField);
    ShowTimeField(s.screen, kEndField, s.endField);
    return result;
}

// The checks of OK; true when the screen may end.
bool ValidateAppointmentDialog(HWND window, AppointmentScreen& s) {
    PvGetField(s.screen, kTextField);
    if (s.text[0] == '\0') {
        ShowInfoMessage(kEmptyText);
        PvSetFocusField(s.screen, kTextField);
        return false;
    }
    PvGetAllFields(s.screen);
    if (s.opened.recurrenceId != 0 && !IsNoDate(s.dateAtOpening) && CompareDates(s.date, s.dateAtOpening) != 0) {
        if (AskYesNo(kLeaveSeriesQuestion, MB_DEFBUTTON2) != 1) return false;
        s.recurrenceDropped = true;
    }
    s.icon = SelectedActivityIcon(GetDlgItem(window, kIconList));
    s.leadUnit = SelectedAlarmLeadUnit(GetDlgItem(window, kUnitCombo));
    const auto status = static_cast<int>(SendDlgItemMessage(window, kStatusCombo, CB_GETCURSEL));
    s.status = status >= 0 && status < kStatusCount ? status : 0;
    return true;
}

// Button 130: the series starts on the date typed so far. A stored appointment
// shows its series without changing it; a copy of another user's appointment
// keeps it as its owner made it, as does every shared one while sharing is off.
bool RepeatAllowed(const AppointmentScreen& s) {
    return s.opened.shareGroup == 0 || (!s.restricted && ShareAppointmentsEnabled());
}

void RunRepeatScreen(HWND window, AppointmentScreen& s) {
    if (PvValidateField(s.screen, kDateField) != 0) return;
    if (RunRecurrenceDialog(window, s.pattern, &s.date, s.isNew ? 0 : 1) != 1) return;
    BindDateField(&s.date, &s.dateField, 1);
    PvPutField(s.screen, kDateField);
}

// OK and a double click on an icon: every field is checked first.
void Accept(HWND window, AppointmentScreen& s) {
    if (PvValidateScreen(s.screen) != 0) return;
    if (ValidateAppointmentDialog(window, s)) PvEndScreen(s.screen, IDOK);
}

LRESULT AppointmentScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    AppointmentScreen& s = *current;
    switch (message) {
        case WM_INITDIALOG:
            InitScreen(window, s);
            EnableField(window, kRepeatButton, RepeatAllowed(s));
            break;
        case WM_MEASUREITEM:
        case WM_DRAWITEM:
            if (HandleActivityIconListMessage(kIconList, message, wParam, lParam)) return 1;
            break;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if (id == kRepeatButton && code == BN_CLICKED) {
                RunRepeatScreen(window, s);
                return 0;
            }
            if (id == kAlarmBox && code == BN_CLICKED) {
                EnableLead(window, IsDlgButtonChecked(window, kAlarmBox) != 0);
                break;
            }
            if ((id == IDOK && code == BN_CLICKED) || (id == kIconList && code == LBN_DBLCLK)) {
                Accept(window, s);
                return 0;
            }
            break;
        }
        default:
            break;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

void BindFields(AppointmentScreen& s) {
    BindDateField(&s.date, &s.dateField, 1);
    BindTimeField(&s.start, &s.startField);
    BindTimeField(&s.end, &s.endField);
    PvBindField(s.screen, kDateField, &s.dateField, sizeof s.dateField.text);
    PvSetFieldCallback(s.screen, kDateField, &DateFieldCallback);
    PvBindField(s.screen, kStartField, &s.startField, sizeof s.startField.text);
    PvSetFieldCallback(s.screen, kStartField, &AppointmentTimeFieldCallback);
    PvBindField(s.screen, kEndField, &s.endField, sizeof s.endField.text);
    PvSetFieldCallback(s.screen, kEndField, &AppointmentTimeFieldCallback);
    PvBindField(s.screen, kTextField, s.text, sizeof s.text);
    PvBindField(s.screen, kCodeField, s.code, sizeof s.code);
    PvBindField(s.screen, kCompletedBox, &s.completed, sizeof s.completed);
    PvBindField(s.screen, kLinkRadio, &s.linkChecked, sizeof s.linkChecked);
    PvBindField(s.screen, kNoLinkRadio, &s.noLinkChecked, sizeof s.noLinkChecked);
    PvBindField(s.screen, kAlarmBox, &s.alarm, sizeof s.alarm);
    for (int i = 0; i < kResponseCount; ++i)
        PvBindField(s.screen, kFirstResponseRadio + i, &s.responseChecked[i], sizeof s.responseChecked[i]);
    PrepareIntegerFieldText(s.screen, kLeadField, &s.leadNumber, &s.leadField);
    PvBindField(s.screen, kLeadField, &s.leadField, sizeof s.leadField.text);
    PvSetFieldCallback(s.screen, kLeadField, &IntegerFieldCallback);
    PvSetHook(s.screen, &ScreenKeyHook);
}

int16_t ChosenResponse(const AppointmentScreen& s) {
    for (int i = kResponseCount - 1; i > 0; --i)
        if (s.responseChecked[i]) return static_cast<int16_t>(i);
    return 0;
}

void ClearRecurrence(AppointmentRecord& a) {
    a.recurrenceId = 0;
    a.recurrenceKind = a.recurrenceChoice1 = a.recurrenceChoice2 = 0;
    a.weekdaysOnly = a.avoidWeekend = 0;
    a.seriesFirstDate = StoredDate{};
    a.seriesLastDate = StoredDate{};
}

// A new appointment that repeats carries its pattern and a series number of its own.
void StoreNewSeries(const RecurrencePattern& pattern, AppointmentRecord& a) {
    a.recurrenceKind = pattern.kind;
    a.recurrenceChoice1 = pattern.choice1;
    a.recurrenceChoice2 = pattern.choice2;
    a.weekdaysOnly = pattern.weekdaysOnly;
    a.avoidWeekend = pattern.avoidWeekend;
    a.seriesFirstDate = PackStoredDate(a.startDateValue);
    a.seriesLastDate = PackStoredDate(pattern.lastDate);
    a.recurrenceId = DrawUnusedAppointmentNumber(AppointmentNumber::kRecurrenceId);
}

// The screen's values back into AppointmentBuffer after OK.
void StoreAppointment(const AppointmentScreen& s) {
    AppointmentRecord& a = AppointmentBuffer;
    a.startDateValue = s.date;
    a.endDateValue = s.date;
    a.startTimeValue = s.start;
    a.endTimeValue = s.end;
    if (NoTime(a.endTimeValue)) SetDefaultAppointmentEnd();
    std::memcpy(a.text, s.text, sizeof a.text);
    a.text[sizeof a.text - 1] = '\0';
    std::memset(a.code, 0, sizeof a.code);
    for (size_t i = 0; i + 1 < sizeof a.code && s.code[i] != '\0'; ++i)
        a.code[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s.code[i])));
    a.timeStatus = static_cast<int16_t>(s.status + 1);
    a.completed = s.completed != 0;
    a.alarmFlag = s.alarm != 0;
    a.response = ChosenResponse(s);
    if (a.response == kResponseDeclined) a.alarmFlag = 0;
    a.activityIcon = static_cast<int16_t>(s.icon);
    SetAppointmentAlarmFromLead(std::clamp(s.leadNumber, 0, kMaxAlarmLeadNumber), s.leadUnit);
    if (s.isNew && s.pattern->kind != kRecurrenceNone) StoreNewSeries(*s.pattern, a);
    if (s.linkChecked && !s.noLinkChecked && HasEntry(s.link)) {
        a.entry = s.link;
    } else {
        a.entry = EntryKey{};
    }
    if (s.recurrenceDropped) ClearRecurrence(a);
    // Sharing with users chosen here comes later: a new appointment is private.
    if (s.isNew) a.shareGroup = 0;
}

// What the appointment's change means for its entry and the notes.
void AnnounceAppointment(const AppointmentScreen& s) {
    AppointmentRecord& a = AppointmentBuffer;
    const char* id = a.entry.IDentification;
    const std::uint16_t contact = a.entry.Contact_Number;
    if (HasEntry(a.entry)) {
        TouchEntryRecord(s.isNew ? kEntryAppointmentAdded : kEntryAppointmentChanged, id, contact, kNoLock);
        if (!s.noNotes)
            AppendActivityToOpenNotes(kActivityAppointment, id, contact, a.startDateValue, a.startTimeValue, a.text);
    }
    const char* name = HasEntry(a.entry) ? s.entryName.c_str() : "";
    if (s.isNew)
        AddHistoryNote(kHistoryAppointmentSaved, a.text, id, contact, name, a.startDateValue, a.startTimeValue, 0,
                       nullptr);
    if (s.opened.completed == 0 && a.completed != 0) {
        a.alarmFlag = 0;
        AddHistoryNote(kHistoryAppointment, a.text, id, contact, name, a.startDateValue, a.startTimeValue, 0, nullptr);
    }
}

void FillPatternFromRecord(const AppointmentRecord& a, RecurrencePattern* pattern) {
    pattern->kind = a.recurrenceKind;
    pattern->choice1 = a.recurrenceChoice1;
    pattern->choice2 = a.recurrenceChoice2;
    pattern->weekdaysOnly = a.weekdaysOnly;
    pattern->avoidWeekend = a.avoidWeekend;
    pattern->firstDate = UnpackStoredDate(a.seriesFirstDate);
    pattern->lastDate = UnpackStoredDate(a.seriesLastDate);
}

std::string OwnerOf(const AppointmentRecord& a) {
    char owner[sizeof a.owner + 1] = {};
    std::memcpy(owner, a.owner, sizeof a.owner);
    return owner;
}

}  // namespace

int RunAppointmentDialog(HWND owner, int restricted, int stored, int entryType, RecurrencePattern* pattern,
                         const char* userId, int noNotes, int fixedLink) {
    RecurrencePattern ignored;
    if (pattern == nullptr) pattern = &ignored;
    *pattern = RecurrencePattern{};
    // The screen changes nothing by itself, but whoever opens it means to: another
    // user's calendar is refused here, however the screen was reached.
    const std::string calendarUser = userId != nullptr && userId[0] != '\0' ? userId : CurrentUserId;
    const std::string recordOwner = OwnerOf(AppointmentBuffer);
    if (!RefuseUnlessMayWorkOnCalendarOf(calendarUser.c_str())) return 0;
    if (!recordOwner.empty() && recordOwner != calendarUser && !RefuseUnlessMayWorkOnCalendarOf(recordOwner.c_str()))
        return 0;

    AppointmentScreen s;
    s.pattern = pattern;
    s.opened = AppointmentBuffer;
    s.restricted = restricted != 0;
    s.noNotes = noNotes != 0;
    s.fixedLink = fixedLink != 0;
    s.isNew = AppointmentBuffer.text[0] == '\0';
    const bool unlinkedType = entryType == kAppointmentEntryNew || entryType == kAppointmentEntryEdit ||
                              entryType == kAppointmentEntryNewCommand;
    s.radio = unlinkedType ? kNoLinkRadio : kLinkRadio;
    s.link = AppointmentBuffer.entry;
    if (!s.isNew) {
        s.status = std::max(AppointmentBuffer.timeStatus - 1, 0);
        s.dateAtOpening = AppointmentBuffer.startDateValue;
        if (AppointmentBuffer.recurrenceId != 0) FillPatternFromRecord(AppointmentBuffer, pattern);
    } else {
        s.status = 1;
    }
    s.presetText = Calendar().presetTextNumber;
    Calendar().presetTextNumber = 0;

    const AppointmentRecord& a = AppointmentBuffer;
    s.alarm = a.alarmFlag == 1 || ((a.alarmFlag == 2 || s.isNew) && AlarmForNewAppointments());
    s.leadNumber = GetAppointmentAlarmLead(&s.leadUnit);
    if (a.alarmFlag == 2) {
        const AlarmLead lead = DefaultAlarmLead();
        s.leadNumber = lead.number;
        s.leadUnit = lead.unit;
    }
    s.date = a.startDateValue;
    s.start = a.startTimeValue;
    s.end = a.endTimeValue;
    std::memcpy(s.text, a.text, sizeof s.text);
    s.text[sizeof s.text - 1] = '\0';
    std::memcpy(s.code, a.code, sizeof s.code);
    s.code[sizeof s.code - 1] = '\0';
    s.completed = a.completed != 0;
    s.icon = a.activityIcon >= 0 && a.activityIcon < kActivityIconCount ? a.activityIcon : 0;
    const int response = a.response >= 0 && a.response < kResponseCount ? a.response : 0;
    s.responseChecked[response] = 1;

    // No alarm of the same appointment may come up, and be edited, over the screen.
    const AlarmCheckHold holdAlarms;
    AppointmentScreen* outer = current;
    current = &s;
    SetCursor(LoadStandardCursor(IDC_WAIT));
    s.screen = PvLoadScreen(nullptr, kAppointmentScreen, owner, &AppointmentScreenProc);
    if (s.screen == 0) {
        current = outer;
        SetCursor(nullptr);
        ReportDialogCreateFailure();
        return 0;
    }
    if (s.isNew) PvSetScreenTitle(s.screen, Text(kNewAppointmentTitle));
    BindFields(s);
    const INT_PTR result = PvRunModal(s.screen);
    current = outer;
    ReleaseListBitmap(kAllListBitmaps);
    PopHelpContext();
    if (result != IDOK) {
        AppointmentBuffer = s.opened;
        if (result == -1) ReportDialogCreateFailure();
        return 0;
    }
    StoreAppointment(s);
    if (s.recurrenceDropped) pattern->kind = -1;
    // The whole record, not a checksum of it: a real change whose checksum happens
    // to equal the old one's must still rewrite the series.
    if (OnlyResponseChanged(s.opened, AppointmentBuffer)) pattern->kind = -1;
    AnnounceAppointment(s);
    return 1;
}
