#include "calendar/appointment_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/list/entry_rows.h"
#include "addressbook/windows/history_notes.h"
#include "calendar/appointment_buffer.h"
#include "calendar/appointment_conflicts.h"
#include "calendar/appointment_file.h"
#include "calendar/appointment_sharing.h"
#include "calendar/appointment_users.h"
#include "calendar/calendar_settings.h"
#include "calendar/folder_users.h"
#include "calendar/calendar_rights.h"
#include "calendar/calendar_state.h"
#include "calendar/date_time_chooser.h"
#include "core/alarm_check_gate.h"
#include "core/error_report.h"
#include "core/fields/date_fields.h"
#include "core/fields/field_manager.h"
#include "core/fields/number_fields.h"
#include "core/checked_format.h"
#include "core/collation.h"
#include "core/fields/date_text.h"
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
#include "platform/ui/owner_draw.h"
#include "platform/ui/window_geometry.h"
#include "platform/resources/resource_module.h"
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
constexpr int kKeptAreaEdge = 111;
// Texts.
constexpr int kLinkCaption = 420;
constexpr int kEmptyText = 952;
constexpr int kEndBeforeStartText = 33748;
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

// One user of list 122: the item data is his index here.
struct ScreenUser {
    std::string id;
    int16_t response = 0;    // of his copy
    bool holdsCopy = false;  // he holds a copy of the stored appointment
};

// The width of the answer's cell at the left of a users list item.
constexpr int kAnswerCellWidth = 20;
constexpr int16_t kResponseAccepted = 1;
constexpr int16_t kResponseThird = 3;

// The working record of one run of the screen.
struct AppointmentScreen {
    PVSCREEN screen = 0;
    // The caller's flags.
    bool restricted = false;
    bool noNotes = false;
    bool fixedLink = false;
    // The record as it came, and what the rules compare with it.
    AppointmentRecord opened{};
    bool isNew = false;
    bool recurrenceDropped = false;
    // Where the stored record is (0 for a new one).
    std::int32_t storedPosition = 0;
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
    // The start as the time fields last took it: only a start the user moved
    // takes the end along.
    ClockTime startTaken{};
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
    // Sharing: whose calendar it is, the other users of the folder in list 122,
    // the group and start at opening, the selected users at opening and at OK
    // (the names themselves: a sum of checksums could hide a change), the notify
    // box and the choice for the copies.
    std::string calendarUser;
    std::vector<ScreenUser> users;
    int16_t groupAtOpening = 0;
    ClockTime startAtOpening{};
    std::vector<std::string> openingSelection;
    std::vector<std::string> okSelection;
    std::int32_t notify = 0;
    int copyChoice = 1;
    RecurrencePattern* pattern = nullptr;
    DateFieldData dateField{};
    TimeFieldData startField{};
    TimeFieldData endField{};
    IntegerFieldData leadField{};
};
AppointmentScreen* current = nullptr;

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
    *key = MakeEntryKey(RowEntryId(row->data).c_str(), RowContactNumber(row->data));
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

// Users besides the built-in master: only then is there anybody to share with.
bool HasOtherUsers(const AppointmentScreen& s) {
    return std::any_of(s.users.begin(), s.users.end(),
                       [](const ScreenUser& user) { return CollateCompare(user.id.c_str(), MasterUserName) != 0; });
}

// List 122: every other user of the folder; those holding a copy of the stored
// appointment are selected and show their answers.
void FillAppointmentUsersList(HWND window, AppointmentScreen& s) {
    HWND list = GetDlgItem(window, kUsersList);
    int holders = 0;
    s.openingSelection.clear();
    // The scan must leave the appointment the screen was opened on current.
    const AppointmentPlace place;
    const auto copy = std::make_unique<AppointmentRecord>();
    for (size_t i = 0; i < s.users.size(); ++i) {
        ScreenUser& user = s.users[i];
        const auto item = static_cast<int>(
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(user.id.c_str())));
        if (item < 0) continue;
        SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(i));
        if (s.isNew || s.groupAtOpening == 0) continue;
        int16_t response = 0;
        if (FindSharedAppointmentCopy(user.id.c_str(), s.dateAtOpening, s.startAtOpening, s.groupAtOpening, 0,
                                      copy.get(), &response) != 1)
            continue;
        user.response = response;
        user.holdsCopy = true;
        SendMessage(list, LB_SETSEL, 1, static_cast<LPARAM>(item));
        s.openingSelection.push_back(user.id);
        ++holders;
    }
    SetCopyHolderCount(holders);
}

const ScreenUser* UserOfItem(HWND list, const AppointmentScreen& s, int item) {
    const auto index = static_cast<size_t>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(item), 0));
    return index < s.users.size() ? &s.users[index] : nullptr;
}

// An item of list 122: the copy's answer in a cell at the left (a check mark
// accepted, "x" declined, "?" the third answer), then the user.
void DrawAppointmentUserItem(const DRAWITEMSTRUCT& item, const AppointmentScreen& s) {
    if (item.itemID == 0xFFFFFFFF) return;
    const ScreenUser* user = UserOfItem(item.hwndItem, s, static_cast<int>(item.itemID));
    if (user == nullptr) return;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    FillRect(dc, &area, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkMode(dc, TRANSPARENT);
    RECT cell{area.left, area.top, area.left + kAnswerCellWidth, area.bottom};
    if (user->response == kResponseAccepted) {
        if (HBITMAP check = LoadBitmap(GetResourceModule(), ResourceId::Named("CHECK1"))) {
            BITMAP size{};
            GetObject(check, sizeof size, &size);
            HDC source = CreateCompatibleDC(dc);
            HBITMAP previous = SelectObject(source, check);
            const int x = cell.left + (kAnswerCellWidth - size.bmWidth) / 2;
            const int y = cell.top + (cell.bottom - cell.top - size.bmHeight) / 2;
            TransparentBlt(dc, x, y, size.bmWidth, size.bmHeight, source, 0, 0, size.bmWidth, size.bmHeight,
                           RGB(255, 0, 255));
            SelectObject(source, previous);
            DeleteDC(source);
            DeleteObject(check);
        }
    } else if (user->response == kResponseDeclined || user->response == kResponseThird) {
        const char* mark = user->response == kResponseDeclined ? "x" : "?";
        DrawText(dc, mark, 1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    RECT name{area.left + kAnswerCellWidth, area.top, area.right, area.bottom};
    DrawText(dc, user->id.c_str(), static_cast<int>(user->id.size()), &name,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &area);
}

// Changes of the date, the start or the users may tell the holders: only while
// the appointment can move or gains users at all.
bool SharingLocked(const AppointmentScreen& s) {
    return s.restricted || (s.opened.shareGroup != 0 && !ShareAppointmentsEnabled());
}

// The date or start as typed now differs from the opening's.
bool HasAppointmentMoved(HWND window, const AppointmentScreen& s) {
    if (s.isNew) return true;
    if (SharingLocked(s)) return false;
    const std::string dateText = GetDlgItemText(window, kDateField);
    const std::string startText = GetDlgItemText(window, kStartField);
    if (dateText.empty() || startText.empty()) return false;
    int year = s.dateAtOpening.year, month = s.dateAtOpening.month, day = s.dateAtOpening.day;
    if (ParseDateTextEx(dateText.c_str(), &year, &month, &day) != 0) return false;
    ClockTime start = s.startAtOpening;
    if (!ValidateTimeField(&start, startText.c_str(), nullptr, 0)) return false;
    return CompareDates(CalendarDate{year, month, day}, s.dateAtOpening) != 0 ||
           start.hour != s.startAtOpening.hour || start.minute != s.startAtOpening.minute;
}

// A selected user of list 122 holds no copy yet.
bool HasNewlySelectedUsers(HWND window, const AppointmentScreen& s) {
    if (s.isNew) return true;
    if (SharingLocked(s)) return false;
    HWND list = GetDlgItem(window, kUsersList);
    const auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int item = 0; item < count; ++item) {
        if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(item), 0) <= 0) continue;
        const ScreenUser* user = UserOfItem(list, s, item);
        if (user && !user->holdsCopy) return true;
    }
    return false;
}

void UpdateNotifyCheckBox(HWND window, const AppointmentScreen& s) {
    const bool offer = HasOtherUsers(s) && ShareAppointmentsEnabled() &&
                       (HasAppointmentMoved(window, s) || HasNewlySelectedUsers(window, s));
    if (!offer) CheckDlgButton(window, kNotifyBox, 0);
    EnableField(window, kNotifyBox, offer);
}

// AppointmentUserList from the selection of list 122 at OK: false when the list
// could not be made.
bool BuildAppointmentUserList(HWND window, AppointmentScreen& s, bool notify) {
    if (ClearAppointmentUserList() != 0) return false;
    HWND list = GetDlgItem(window, kUsersList);
    const bool moved = HasAppointmentMoved(window, s);
    const auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    s.okSelection.clear();
    int selected = 0;
    for (int item = 0; item < count; ++item) {
        if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(item), 0) <= 0) continue;
        const ScreenUser* user = UserOfItem(list, s, item);
        if (user == nullptr) continue;
        const bool tell = notify && (!user->holdsCopy || moved);
        if (AppendAppointmentUser(AppointmentUser{user->id, user->response, tell}) != 0) return false;
        s.okSelection.push_back(user->id);
        ++selected;
    }
    SetUsersSelected(selected > 0);
    return true;
}

// Without anybody to share with, the users column goes: the screen loses its
// width and OK and Cancel move into it.
void NarrowWithoutUsers(HWND window) {
    RECT list{};
    RECT edge{};
    if (!GetWindowRect(GetDlgItem(window, kUsersList), &list) ||
        !GetWindowRect(GetDlgItem(window, kKeptAreaEdge), &edge))
        return;
    const int width = list.right - edge.right;
    if (width <= 0) return;
    for (int id : {kUsersLabel, kUsersList, kNotifyBox}) ShowWindow(GetDlgItem(window, id), false);
    for (int id : {IDOK, IDCANCEL}) {
        HWND button = GetDlgItem(window, id);
        RECT frame{};
        if (!GetWindowRect(button, &frame)) continue;
        POINT corner{frame.left, frame.top};
        ScreenToClient(window, &corner);
        MoveWindow(button, corner.x - width, corner.y, frame.right - frame.left, frame.bottom - frame.top);
    }
    RECT frame{};
    if (GetWindowRect(window, &frame))
        MoveWindow(window, frame.left, frame.top, frame.right - frame.left - width, frame.bottom - frame.top);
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
    const bool others = HasOtherUsers(s);
    if (others) {
        FillAppointmentUsersList(window, s);
    } else {
        SetCopyHolderCount(0);
    }
    if (!shared && s.restricted) {
        EnableField(window, kUsersLabel, false);
        EnableField(window, kNotifyBox, false);
        PvProtectField(s.screen, kNotifyBox);
        PvProtectField(s.screen, kUsersList);
    }
    // A shared appointment keeps its moment, link and series where its copies
    // could not follow: in a restricted edit or while sharing is off.
    if (shared && (s.restricted || !ShareAppointmentsEnabled())) {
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
    if (s.isNew || !shared || !others) {
        EnableField(window, kResponseGroup, false);
        for (int i = 0; i < kResponseCount; ++i) {
            EnableField(window, kFirstResponseRadio + i, false);
            PvProtectField(s.screen, kFirstResponseRadio + i);
        }
    }
    EnableLead(window, s.alarm != 0);
    ShowWindow(GetDlgItem(window, kTextListButton), false);
    if (!ShareAppointmentsEnabled() || !others) {
        for (int id : {kUsersLabel, kUsersList, kNotifyBox}) EnableField(window, id, false);
        if (!others) {
            PvProtectField(s.screen, kUsersList);
            PvProtectField(s.screen, kNotifyBox);
            NarrowWithoutUsers(window);
        }
    }
    UpdateNotifyCheckBox(window, s);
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
        CompareDateValues(s.start.hour, s.start.minute, s.start.second, s.end.hour, s.end.minute, s.end.second) > 0) {
        // An end typed before the start was taken as the start, and the appointment
        // saved with no length at all: the end's own check refuses it, and it stays
        // to be mended. Only a start the user moved later takes the end along; the
        // unchanged start's check (OK checks the start first, and so does the focus
        // leaving it for the end) leaves the end to its own.
        if (static_cast<int>(wParam) == kEndField) {
            PvReportFieldError(s.screen, kEndField, GetText(kEndBeforeStartText));
            return -1;
        }
        if (CompareClockTimes(s.start, s.startTaken) != 0) s.end = s.start;
    }
    s.startTaken = s.start;
    ShowTimeField(s.screen, kStartField, s.startField);
    ShowTimeField(s.screen, kEndField, s.endField);
    return result;
}

// The conflict checks of OK with the sharing choice (1 the calendar's user, 2
// also the chosen users): true when the screen may end. An appointment that
// keeps its day and start and goes to no other calendar is not checked again.
bool AcceptConflicts(const AppointmentScreen& s, int choice) {
    const bool sameMoment = CompareDates(s.date, s.opened.startDateValue) == 0 &&
                            s.start.hour == s.opened.startTimeValue.hour &&
                            s.start.minute == s.opened.startTimeValue.minute;
    if (!s.isNew && sameMoment && !Calendar().copyToAllUsers) return true;
    AppointmentDialogCheck check;
    check.date = s.date;
    check.start = s.start;
    check.end = s.end;
    // An empty end stands for one time slot, as the record will be stored.
    if (NoTime(check.end)) {
        check.end = ClockTime{s.start.hour, s.start.minute, 0};
        AddMinutes(nullptr, &check.end, GetTimeSlotMinutes(), true);
    }
    check.calendarUser = s.calendarUser;
    check.stored = s.storedPosition != 0;
    check.storedPosition = s.storedPosition;
    check.shareGroupAtOpening = static_cast<int16_t>(s.opened.shareGroup);
    if (choice == 2)
        for (const AppointmentUser& user : AppointmentUsers()) check.selectedUsers.push_back(user.userId);
    return CheckAppointmentDialogConflicts(check, choice) == 0;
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
    if (!BuildAppointmentUserList(window, s, IsDlgButtonChecked(window, kNotifyBox) != 0)) return false;
    // Whether the change goes to the holders' copies.
    if (!UsersSelected()) {
        s.copyChoice = 1;
        Calendar().copyToAllUsers = false;
    } else if (!s.isNew && GetCopyHolderCount() > 0) {
        s.copyChoice = AskCopyScope(window, s.restricted ? 1 : 0);
        if (s.copyChoice == 0) return false;
    } else {
        s.copyChoice = 2;
        Calendar().copyToAllUsers = true;
    }
    if (s.copyChoice == 1) s.okSelection = s.openingSelection;
    if (!AcceptConflicts(s, s.copyChoice)) return false;
    s.icon = SelectedActivityIcon(GetDlgItem(window, kIconList));
    s.leadUnit = SelectedAlarmLeadUnit(GetDlgItem(window, kUnitCombo));
    const auto status = static_cast<int>(SendDlgItemMessage(window, kStatusCombo, CB_GETCURSEL));
    s.status = status >= 0 && status < kStatusCount ? status : 0;
    return true;
}

// Button 130: the series starts on the date typed so far (parsed here: the field
// keeps only its text until it is validated), and the field then shows the
// first occurrence. A stored appointment shows its series without changing it.
void RunRepeatScreen(HWND window, AppointmentScreen& s) {
    if (PvValidateField(s.screen, kDateField) != 0) return;
    if (RunRecurrenceDialog(window, s.pattern, &s.date, s.isNew ? 0 : 1) != 1) return;
    BindDateField(&s.date, &s.dateField, 1);
    PvPutField(s.screen, kDateField);
}

// Button 123: the week of the typed date with the busy times of the calendar's
// user and of the selected users; the chosen day and times go into the fields.
void RunFreeTimeChooser(HWND window, AppointmentScreen& s) {
    if (PvValidateField(s.screen, kDateField) != 0) return;
    ChooserRequest request;
    request.date = s.date;
    request.startGiven = ReadTimeField(s.screen, kStartField, s.startField) && !NoTime(s.start);
    request.start = s.start;
    request.userId = s.calendarUser;
    request.skipPosition = s.storedPosition;
    HWND list = GetDlgItem(window, kUsersList);
    const auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int item = 0; item < count; ++item) {
        if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(item), 0) <= 0) continue;
        if (const ScreenUser* user = UserOfItem(list, s, item)) request.users.push_back(user->id);
    }
    if (ChooseDateTime(window, &request) != 1) return;
    s.date = request.date;
    s.start = request.start;
    s.startTaken = s.start;
    s.end = request.end;
    BindDateField(&s.date, &s.dateField, 1);
    PvPutField(s.screen, kDateField);
    ShowTimeField(s.screen, kStartField, s.startField);
    ShowTimeField(s.screen, kEndField, s.endField);
    UpdateNotifyCheckBox(window, s);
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
            break;
        case WM_MEASUREITEM:
        case WM_DRAWITEM:
            if (message == WM_DRAWITEM && wParam == kUsersList) {
                DrawAppointmentUserItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), s);
                return 1;
            }
            if (HandleActivityIconListMessage(kIconList, message, wParam, lParam)) return 1;
            break;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if (id == kAlarmBox && code == BN_CLICKED) {
                EnableLead(window, IsDlgButtonChecked(window, kAlarmBox) != 0);
                break;
            }
            if (((id == kDateField || id == kStartField) && code == EN_CHANGE) ||
                (id == kUsersList && code == LBN_SELCHANGE)) {
                UpdateNotifyCheckBox(window, s);
                break;
            }
            if (id == kRepeatButton && code == BN_CLICKED) {
                RunRepeatScreen(window, s);
                break;
            }
            if (id == kChooserButton && code == BN_CLICKED) {
                RunFreeTimeChooser(window, s);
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
    s.startTaken = s.start;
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
    PvBindField(s.screen, kNotifyBox, &s.notify, sizeof s.notify);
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

// The screen's values back into AppointmentBuffer after OK.
void StoreAppointment(const AppointmentScreen& s, const RecurrencePattern& pattern) {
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
    if (!s.isNew && s.groupAtOpening != 0 && ShareAppointmentsEnabled() && GetCopyHolderCount() > 0)
        RemoveCopiesOfDeselectedUsers(s.calendarUser.c_str(), s.dateAtOpening, s.startAtOpening, s.groupAtOpening);
    a.activityIcon = static_cast<int16_t>(s.icon);
    SetAppointmentAlarmFromLead(std::clamp(s.leadNumber, 0, kMaxAlarmLeadNumber), s.leadUnit);
    if (s.linkChecked && !s.noLinkChecked && HasEntry(s.link)) {
        a.entry = s.link;
    } else {
        a.entry = EntryKey{};
    }
    if (s.recurrenceDropped) {
        ClearRecurrence(a);
    } else if (s.isNew && pattern.kind != kRecurrenceNone) {
        a.recurrenceKind = pattern.kind;
        a.recurrenceChoice1 = pattern.choice1;
        a.recurrenceChoice2 = pattern.choice2;
        a.weekdaysOnly = pattern.weekdaysOnly;
        a.avoidWeekend = pattern.avoidWeekend;
        // The chosen first date, not the first occurrence it was moved to: a
        // yearly series counts its years from that day.
        a.seriesFirstDate = PackStoredDate(pattern.firstDate.month != 0 ? pattern.firstDate : a.startDateValue);
        a.seriesLastDate = PackStoredDate(pattern.lastDate);
        a.recurrenceId = DrawUnusedAppointmentNumber(AppointmentNumber::kRecurrenceId);
    }
    // A new appointment never takes over the group of the one it was made from:
    // copies are found by their group.
    if (UsersSelected()) {
        if (s.isNew || a.shareGroup == 0)
            a.shareGroup = static_cast<uint16_t>(DrawUnusedAppointmentNumber(AppointmentNumber::kShareGroup));
    } else if (s.isNew) {
        a.shareGroup = 0;
    }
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
    s.opened = AppointmentBuffer;
    s.restricted = restricted != 0;
    s.noNotes = noNotes != 0;
    s.fixedLink = fixedLink != 0;
    if (stored != 0) s.storedPosition = CurrentAppointmentPosition();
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
    s.calendarUser = calendarUser;
    s.pattern = pattern;
    s.groupAtOpening = static_cast<int16_t>(AppointmentBuffer.shareGroup);
    if (!s.isNew) s.startAtOpening = AppointmentBuffer.startTimeValue;
    SetUsersSelected(false);
    for (const std::string& id : OtherFolderUserIds(calendarUser.c_str())) s.users.push_back(ScreenUser{id});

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
    StoreAppointment(s, *pattern);
    if (s.recurrenceDropped) pattern->kind = -1;
    // The whole record, not a checksum of it: a real change whose checksum happens
    // to equal the old one's must still rewrite the series.
    if (s.okSelection == s.openingSelection && OnlyResponseChanged(s.opened, AppointmentBuffer)) pattern->kind = -1;
    AnnounceAppointment(s);
    return 1;
}
