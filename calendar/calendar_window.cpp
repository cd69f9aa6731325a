/*
 * Runs the Calendar window: a document that fills the view bar's combos, a view that hosts one
 * daily, weekly, monthly or two-month window at a time, and the MDI frame around them. They share
 * the state behind Calendar(): the shown user, the current date, the view type, the view window
 * and the pane that has the focus. Menu and bar commands arrive at the view's OnCommand, which
 * turns them into list events, view switches, period steps or dialogs. The files are opened before
 * a view window is built and closed when the view is destroyed. Code outside the window comes in
 * through the free functions near the end, which look up the open view in the window table.
 */
#include "calendar/calendar_window.h"

#include "calendar/transfer_handlers.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardItemModel>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "addressbook/windows/entry_drops.h"
#include "addressbook/windows/view_bar.h"
#include "calendar/calendar_dialogs.h"
#include "calendar/calendar_rights.h"
#include "calendar/calendar_settings.h"
#include "calendar/calendar_state.h"
#include "calendar/day_operations.h"
#include "calendar/day_rows.h"
#include "calendar/day_task_pane.h"
#include "calendar/day_view.h"
#include "calendar/month_view.h"
#include "calendar/two_month_view.h"
#include "calendar/week_view.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/main_frame_seams.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/open_folder.h"
#include "framework/data_window_operations.h"
#include "framework/frame_placement.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/document.h"
#include "platform/ui/frames.h"
#include "platform/ui/menus.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "preferences/display_pages.h"
#include "tasks/entry_task_list.h"
#include "tasks/hotlist_window.h"
#include "tasks/list_bitmaps.h"

namespace {

constexpr int kPlacementText = 914;
// An entry id of a row: 24 characters and the terminator.
constexpr int kEntryIdTextSize = 25;
constexpr int kTitleText = 34618;
constexpr int kViewLabelText = 34321;
constexpr int kUserLabelText = 34441;
constexpr int kFirstViewNameText = 34399;  // Daily, Weekly, Monthly, Bi-monthly, Today
constexpr int kNotThisWindowText = 33246;
// PaneSubKey joins these two texts with a backslash to form the registry sub key under which the
// task pane's hidden flag is kept.
constexpr int kPaneSubKeyTexts[2] = {906, 907};
constexpr int kPaneValueText = 2723;
constexpr int kScheduleText = 2298;
// The first tip shown is picked from this range by the clock when the view is constructed.
constexpr int kFirstTip = 40300;
constexpr int kLastTip = 40346;
constexpr int kViewBarHeight = 30;
constexpr int kViewComboWidth = 92;
constexpr int kUserComboWidth = 112;
constexpr int kLabelWidth = 35;
constexpr int kUserLabelWidth = 32;
constexpr int kPreferencesCalendarPage = 3;
constexpr int kEveryEvent = 0xFFFF;
constexpr int kScheduleForEntryCommand = 10234;
constexpr int kScheduleCallCommand = 10311;
constexpr int kNewAppointmentCommand = 10176;
// The control id by which the code tells, from Calendar().focusList, whether the day list or the
// task pane has the focus.
constexpr int kDayListControl = 1;
// List events of the day list.
constexpr int kEventNew = 2;
constexpr int kEventDelete = 4;
constexpr int kEventOpen = 16;
constexpr int kEventDropped = 64;
constexpr int kEventPrint = 512;
constexpr int kEventTransfer = 0x1000;

// The period buttons of the view bar, as the view's own bar names them, and the
// commands they carry in the frame's copy of the bar for each view.
constexpr int kPreviousPeriodButton = 34085;
constexpr int kNextPeriodButton = 34091;
constexpr struct {
    int view;
    int previous;
    int next;
} kPeriodCommands[] = {{kCalendarDailyView, 34085, 34091},
                       {kCalendarWeeklyView, 34086, 34092},
                       {kCalendarMonthlyView, 34087, 34093},
                       {kCalendarTwoMonthView, 34088, 34094}};
// A dynamic property of the two period buttons. The click handler reads it at the moment of the
// click, so UpdateFrameViewButtons can change what a button sends without connecting it anew.
constexpr const char* kCommandProperty = "command";

// The rows of the view combo, in order. Row i takes its text from kFirstViewNameText + i, so
// Weekly is 34400 and Today 34403; a row moved here without its text would carry the wrong
// command. The names serve when the program text is empty.
constexpr struct {
    int command;
    const char* name;
} kViewTypes[] = {{kCalendarDailyView, "Daily"},
                  {kCalendarWeeklyView, "Weekly"},
                  {kCalendarMonthlyView, "Monthly"},
                  {kCalendarTwoMonthView, "Bi-monthly"},
                  {kCalendarTodayCommand, "Today"}};

// A static inside the function is built at its first use, so the hooks can be set or read without
// regard to the order in which other statics are initialized. Callers test each hook before
// calling it, as it may be empty.
CalendarFrameSeams& FrameSeams() {
    static CalendarFrameSeams seams;
    return seams;
}

// The entry the current row of a list of the daily view (the day list's or the
// day task pane's) links to.
bool DayRowEntry(HWND list, char* entryId, int* contact) {
    // An appointment or task without an entry id counts as no link, although DayViewItemEntry
    // accepts it.
    EntryKey entry{};
    if (!DayViewItemEntry(list, &entry) || !entry.IDentification[0]) return false;
    // The id field need not be trusted to end in a zero: strnlen stops at its size and the
    // terminator is added afterwards. The caller's buffer must have room for the id and that
    // terminator.
    const size_t length = strnlen(entry.IDentification, sizeof entry.IDentification);
    std::memcpy(entryId, entry.IDentification, length);
    entryId[length] = '\0';
    *contact = entry.Contact_Number;
    return true;
}

// DayRowEntry is the source until SetDayItemEntrySource puts another in its place; passing null
// there brings DayRowEntry back.
DayItemEntrySource& EntrySource() {
    static DayItemEntrySource source = &DayRowEntry;
    return source;
}

// The open command is greyed while a Calendar is open and given back when its frame closes.
// Without the hook this does nothing.
void EnableOpenCommand(bool enabled) {
    if (const auto& enable = FrameSeams().enableWindowMenuItem) enable(kOpenCalendarCommand, enabled ? 0 : MF_GRAYED);
}


// Today is left out on purpose of the test: it is a command that ends in the daily view, and
// SwitchView refuses whatever is not accepted here.
bool IsViewCommand(int command) {
    return command == kCalendarDailyView || command == kCalendarWeeklyView || command == kCalendarMonthlyView ||
           command == kCalendarTwoMonthView;
}

bool IsMonthView(int viewType) { return viewType == kCalendarMonthlyView || viewType == kCalendarTwoMonthView; }

// The view the user's calendar settings start with; another value starts none.
int StartViewType() {
    switch (CalendarStartView()) {
    case 0: return kCalendarMonthlyView;
    case 1: return kCalendarDailyView;
    case 2: return kCalendarWeeklyView;
    case 3: return kCalendarTwoMonthView;
    // OnCreate takes 0 as the sign to build no view window.
    default: return 0;
    }
}

// The owner of the Calendar's screens: the main frame, as for its menu commands.
HWND OwnerWindow() {
    // A handle whose window is gone becomes a null owner, so that a dialog is not given a dead
    // parent.
    HWND frame = GetMainFrameWindow();
    return IsWindow(frame) ? frame : HWND();
}

// Whether the day list's Delete has an appointment to work on: a marked row, or
// without marks the current row (the list marks it for the event), holding one.
bool DayListHasAppointmentToDelete(HWND list) {
    // Only a day list that has the focus can answer no. With the focus in the task pane, or
    // without list data to look at, the answer is yes and OnCommand sends the ordinary delete
    // event.
    if (!list || !Calendar().focusList || GetDlgCtrlID(Calendar().focusList) != kDayListControl) return true;
    const ListWindowData* data = GetListWindowData(list);
    if (!data) return true;
    // The scan starts from whichever node is at hand and walks back to the first, so that marked
    // rows above the current one are found too.
    const ItemNode* first = data->list.head ? data->list.head : data->current;
    while (first && first->previous) first = first->previous;
    bool marked = false;
    for (const ItemNode* node = first; node; node = node->next)
        if (node->flags & kItemMarked) {
            marked = true;
            // One marked row with an appointment is enough. A position of zero belongs to the
            // empty rows of the times between appointments.
            if (const DayRow* row = DayRowOf(node); row && row->position) return true;
        }
    // Marks take precedence over the current row: with two empty times marked and the current row
    // on an appointment the answer is still no, and the range dialog is offered.
    if (marked) return false;
    const DayRow* row = DayRowOf(data->current);
    return row && row->position;
}

std::string PaneSubKey() { return std::string(GetText(kPaneSubKeyTexts[0])) + "\\" + GetText(kPaneSubKeyTexts[1]); }

// Gives the program text of that number, or the fallback when the text is empty, so that a caption
// or combo row is not left blank.
std::string TextOr(int number, const char* fallback) {
    const std::string text = ProgramString(number);
    return text.empty() ? fallback : text;
}

// Closing the drop-down without a choice gives the combo back its view.
class ViewChoiceCombo : public QComboBox {
 public:
    using QComboBox::QComboBox;
    // Called from hidePopup while chosen is still false; BuildViewBar sets it to put the combo
    // back on the shown view.
    std::function<void()> closedWithoutChoice;
    // Cleared at each opening, so that a choice made earlier does not suppress the callback when
    // the list is later closed without one.
    bool chosen = false;
    void showPopup() override {
        chosen = false;
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (!chosen && closedWithoutChoice) closedWithoutChoice();
    }
};

}  // namespace

// The parent of the list decides how its current row is read: as a task under the task pane,
// otherwise as a day row. Without a list or a current row it returns false and leaves the entry
// untouched; after that the entry is cleared first, so a later false leaves it empty. A true
// result can still carry an empty id, which DayRowEntry sorts out.
bool DayViewItemEntry(HWND list, EntryKey* entry) {
    ItemNode** current = list ? GetListWindowCurrentItemRef(list) : nullptr;
    if (!current || !*current) return false;
    *entry = EntryKey{};
    // The task pane's rows are tasks; the day list's are appointments and the
    // empty rows of the times between them.
    if (DayTaskPaneWindow() && GetParent(list) == DayTaskPaneWindow()) {
        const EntryTaskNode* row = EntryTaskRow(*current);
        if (!row) return false;
        // At most one byte less than the field is copied. As the whole entry was zeroed before,
        // the id ends in a zero even when the source fills its own field.
        std::memcpy(entry->IDentification, row->entryId,
                    std::min(sizeof entry->IDentification - 1, strnlen(row->entryId, sizeof row->entryId)));
        entry->Contact_Number = row->contactNumber;
        return true;
    }
    const DayRow* row = DayRowOf(*current);
    // An empty time between appointments has position zero and links to nothing.
    if (!row || !row->position) return false;
    std::memcpy(entry->IDentification, row->entryKey,
                std::min(sizeof entry->IDentification - 1, strnlen(row->entryKey, sizeof row->entryKey)));
    entry->Contact_Number = static_cast<std::uint16_t>(row->contactNumber);
    return true;
}

// Answers for the daily view alone, and for the pane that has the focus: an appointment's entry
// from the day list, a task's from the task pane. On false the caller's entry stays as it was,
// since it is written only after the source has succeeded.
bool ChosenCalendarEntry(EntryKey* entry) {
    if (!OpenCalendarView() || Calendar().viewType != kCalendarDailyView || !Calendar().focusList) return false;
    char id[kEntryIdTextSize] = {};
    int contact = 0;
    if (!EntrySource() || !EntrySource()(GetFirstChildWindow(Calendar().focusList), id, &contact)) return false;
    *entry = MakeEntryKey(id, static_cast<uint16_t>(contact));
    return true;
}

// The whole set is replaced, so a hook left empty in the new set is gone even if the old set had
// it.
void SetCalendarFrameSeams(CalendarFrameSeams seams) { FrameSeams() = std::move(seams); }
void SetDayItemEntrySource(DayItemEntrySource source) { EntrySource() = source ? source : &DayRowEntry; }

// ---- Document ------------------------------------------------------------------------

CCalendarDoc::CCalendarDoc() {
    documentKind_ = kDocumentCalendar;
    descriptionId_ = kCalendarWindowCommand;
}

bool CCalendarDoc::OnNewDocument() {
    if (!CBaseOleDocument::OnNewDocument()) return false;
    viewBarBitmaps_[0] = 210;
    viewBarBitmaps_[1] = 235;
    viewBarBitmaps_[2] = 234;
    viewBitmaps_[0] = 302;
    // The bar builds its buttons from this list. 34085 and 34091 must stay the ids of the two
    // period buttons, because BuildViewBar and UpdateFrameViewButtons find them by those numbers.
    buttons_ = {0, 34085, 34091, kCalendarGoToDateCommand, kCalendarViewEntryCommand};
    caption1_ = TextOr(kViewLabelText, "View:");
    caption2_ = TextOr(kUserLabelText, "User: ");
    offersUserCombo_ = true;
    return true;
}

// Each row carries its command as item data; OnViewTypeSelected sends that command and
// FindComboItemByData searches for it. Filling an empty combo makes Qt select the first row, so
// callers run SyncViewTypeCombo afterwards.
int CCalendarDoc::FillViewTypeCombo(QComboBox* combo) {
    if (!combo) return 0;
    combo->clear();
    for (int i = 0; i < static_cast<int>(std::size(kViewTypes)); ++i) {
        combo->addItem(AnsiToQString(TextOr(kFirstViewNameText + i, kViewTypes[i].name).c_str()), kViewTypes[i].command);
    }
    return combo->count();
}

// Lists the users whose calendar the current user may choose and selects the shown one. If that
// user is not among them, the logged-in user takes the place. When the users file does not open,
// the combo stays empty, the shown user is unchanged and the stored index is -1.
int CCalendarDoc::FillUserCombo(QComboBox* combo) {
    if (!combo) return 0;
    combo->clear();
    int selected = -1;
    if (OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0) == 0) {
        auto record = std::make_unique<UserFileRecord>();
        char key[256] = {};
        uint32_t length = kUserFileRecordSize;
        for (int status = GetRecord(rm::kGetFirst, kUsersFile, record.get(), &length, key, 0, kNoLock, MainFileTable());
             status == 0;
             status = GetRecord(rm::kGetNext, kUsersFile, record.get(), &length, key, 0, kNoLock, MainFileTable())) {
            // Stays ahead of the continue statements below: a skipped record would otherwise leave
            // the next read with the length of the last one instead of the full record size.
            length = kUserFileRecordSize;
            if (record->head.kind != kUserRecordKind) continue;
            // One byte longer than the field, so that a name filling all of kUserNameSize still
            // ends in a zero.
            char name[kUserNameSize + 1] = {};
            std::memcpy(name, record->user.name, kUserNameSize);
            if (!ScopeLetsCurrentUserChoose(name, CalendarUserListScope(*record))) continue;
            combo->addItem(AnsiToQString(name), 0);
            if (std::strncmp(name, Calendar().userId, sizeof Calendar().userId) == 0) {
                // The index counts combo rows, not file records. If the first of three users is
                // refused and the third is the shown one, the combo holds two rows and the index
                // is 1.
                selected = combo->count() - 1;
                SetListSetting(selected, 2);
            }
        }
        // Every walk over the users file ends with the logged-in user's record in
        // the shared user buffer.
        GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, kNoLock, nullptr);
        CloseDataFile(kUsersFile, MainFileTable());
    }
    // Reached when the shown user has no row, for instance because that calendar may not be
    // chosen. The search is then for the logged-in user, with the collating comparison instead of
    // the exact one.
    if (selected < 0) {
        for (int i = 0; i < combo->count() && selected < 0; ++i)
            if (CollateCompare(QStringToAnsi(combo->itemText(i)).c_str(), CurrentUserId) == 0) selected = i;
        // The shared user id changes only when a row was found for the logged-in user, so the
        // combo and the id agree. Without one, -1 is stored and leaves the combo without a
        // selection.
        if (selected >= 0) CopyTextField(Calendar().userId, kOwnerFieldSize, CurrentUserId);
        SetListSetting(selected, 2);
    }
    combo->setCurrentIndex(selected);
    return combo->count();
}

// Tries the shown user, then the logged-in user, then falls back on row 0; an empty combo gives
// -1. The two fallbacks store the index as the list setting but do not change whose calendar is
// shown.
int CCalendarDoc::FindShownUserIndex(QComboBox* combo) {
    if (!combo || combo->count() == 0) return -1;
    for (int i = 0; i < combo->count(); ++i)
        if (QStringToAnsi(combo->itemText(i)) == Calendar().userId) return i;
    for (int i = 0; i < combo->count(); ++i)
        if (CollateCompare(QStringToAnsi(combo->itemText(i)).c_str(), CurrentUserId) == 0) {
            SetListSetting(i, 2);
            return i;
        }
    SetListSetting(0, 2);
    return 0;
}

// ---- View ----------------------------------------------------------------------------

CCalendarView::CCalendarView() {
    SetViewKind(kCalendarViewKind);
    firstTipId_ = kFirstTip;
    lastTipId_ = kLastTip;
    // The offset runs from 0 to 45. A clock reading of 100, for example, leaves 100 % 46 = 8 and
    // starts with tip 40308.
    nextTipId_ = kFirstTip + static_cast<int>(ReadClockMilliseconds() % (kLastTip - kFirstTip));
    // Requests of other windows go on to the shown view window.
    for (UINT message : {WM_CALENDAR_RELOAD, WM_CALENDAR_REFRESH_VIEW, WM_CALENDAR_APPOINTMENT_CHANGED})
        MapMessage(message, [message](WPARAM wParam, LPARAM lParam) -> LRESULT {
            // Sent and not posted, so the view window has dealt with the request before the caller
            // goes on. Its result is dropped and 1 is returned even when there is no view window.
            if (Calendar().viewWindow) ::SendMessage(Calendar().viewWindow, message, wParam, lParam);
            return 1;
        });
    MapMessage(WM_CALENDAR_SCHEDULE_AT, [](WPARAM, LPARAM) -> LRESULT {
        if (!Calendar().viewWindow) return 1;
        // These two views have a list, which is told of the request as a drop from the Calendar's
        // own window: the event stands in the high word of wParam, so 64 becomes 0x400000. The
        // month views get the schedule message itself. Both are posted and run after this handler
        // has returned.
        if (Calendar().viewType == kCalendarDailyView || Calendar().viewType == kCalendarWeeklyView) {
            // Moves the target to the day list even when the task pane had the focus, as an
            // appointment can't be placed among tasks.
            if (Calendar().dayList) Calendar().focusList = Calendar().dayList;
            ::PostMessage(GetFirstChildWindow(Calendar().viewWindow), WM_CALENDAR_LIST_EVENT,
                          MAKEWPARAM(0, kEventDropped), HandleToParam(GetKindListWindow(kKindCalendar)));
        } else {
            ::PostMessage(Calendar().viewWindow, WM_CALENDAR_SCHEDULE_AT, 0, 0);
        }
        return 1;
    });
    MapMessage(WM_CALENDAR_REPAINT_BAR, [this](WPARAM, LPARAM) -> LRESULT {
        // LayoutView posts this message as its last step, so the labels and combos are repainted
        // once the new geometry is in place.
        for (QWidget* control : {static_cast<QWidget*>(viewLabel_), static_cast<QWidget*>(viewCombo_),
                                 static_cast<QWidget*>(userLabel_), static_cast<QWidget*>(userCombo_)})
            if (control) control->update();
        return 1;
    });
    // The day list's current row changed: View in Address Book follows its link.
    MapMessage(WM_LIST_EVENT, [this](WPARAM, LPARAM) -> LRESULT {
        UpdateBarButtons();
        return 0;
    });
    MapMessage(WM_ACTIVATE_DATA_WINDOW, [this](WPARAM, LPARAM) -> LRESULT {
        ActivateDataWindow(GetSafeHwnd());
        return 1;
    });
    // The commands the shown view runs; their operations check the user's rights
    // themselves. The views and commands of later steps have no update handler,
    // so that the menus grey them with their reason.
    for (int command : {kCalendarDailyView, kCalendarWeeklyView, kCalendarMonthlyView, kCalendarTwoMonthView,
                        kCalendarTodayCommand, kCalendarViewEntryCommand, kCalendarGoToDateCommand,
                        kCalendarChooseUserCommand, 10021, 10024, 10025, 10026, 10041, 10151, kNewAppointmentCommand,
                        10405, kDayTaskPaneCommand})
        MapUpdate(static_cast<UINT>(command), [this, command](CCmdUI* ui) {
            ui->Enable(IsCommandEnabled(command) != 0);
            if (IsViewCommand(command)) ui->SetCheck(Calendar().viewType == command ? 1 : 0);
            // The stored flag says hidden while the check mark says shown, hence the reversal.
            if (command == kDayTaskPaneCommand) ui->SetCheck(Calendar().dayTaskPaneHidden ? 0 : 1);
        });
    MapUpdateRange(34085, 34088, [](CCmdUI* ui) { ui->Enable(Calendar().viewWindow ? true : false); });
    // Transferring appointments to another folder: the daily list's marked ones,
    // the weekly list's marked rows, or a range of days from a month view.
    MapUpdate(10177, [](CCmdUI* ui) {
        // The command is enabled only when a transfer handler for the shown view is installed. The
        // last branch also answers when no view is shown.
        const CalendarTransferHandlers& transfers = GetCalendarTransferHandlers();
        const int view = Calendar().viewType;
        ui->Enable(view == kCalendarDailyView ? transfers.dayList != nullptr
                   : view == kCalendarWeeklyView ? transfers.weekList != nullptr
                                                 : transfers.monthRange != nullptr);
    });
    MapUpdateRange(34091, 34094, [](CCmdUI* ui) { ui->Enable(Calendar().viewWindow ? true : false); });
}

CCalendarView::~CCalendarView() = default;

CCalendarDoc* CCalendarView::GetCalendarDocument() const { return dynamic_cast<CCalendarDoc*>(GetDocument()); }

// Callers must pass one of the four view commands; the switch creates nothing for other values.
// Calendar().viewType still names the old view while the new window is created, since the callers
// change it afterwards, so pendingViewType says which view is coming.
HWND CCalendarView::CreateViewWindow(int viewType) {
    Calendar().pendingViewType = viewType;
    HWND window;
    switch (viewType) {
    case kCalendarDailyView: window = CreateDayView(GetSafeHwnd()); break;
    case kCalendarWeeklyView: window = CreateWeekView(GetSafeHwnd()); break;
    case kCalendarMonthlyView: window = CreateSingleMonthView(GetSafeHwnd()); break;
    case kCalendarTwoMonthView: window = CreateTwoMonthView(GetSafeHwnd()); break;
    default: break;
    }
    // The view window comes first among the view's children: the framework finds
    // the day's list through the first child.
    if (QWidget* widget = window.widget()) widget->lower();
    return window;
}

void CCalendarView::FocusDayList() {
    if (!Calendar().dayList) return;
    // Commands go by focusList and keys by the widget focus, so both are set together.
    Calendar().focusList = Calendar().dayList;
    if (QWidget* list = Calendar().dayList.widget()) list->setFocus();
}

int CCalendarView::OnCreate() {
    if (CBaseView::OnCreate() == -1) return -1;
    // Comes before the bitmaps and the view window, so that a failure here ends the creation with
    // nothing of them to undo.
    if (OpenCalendarFiles() != 0) return -1;
    SetViewKind(kCalendarViewKind);
    // The default 0 shows the pane for a user who has no stored value.
    Calendar().dayTaskPaneHidden = ReadRegistryDword(kUserScope, PaneSubKey().c_str(), GetText(kPaneValueText), 0);
    ShowOwnCalendar();
    // The date and the two-month anchor are set before CreateViewWindow, so that a view built
    // there finds them ready.
    Calendar().currentDate = GetTodayDate();
    Calendar().twoMonthAnchor = Calendar().currentDate;
    LoadListBitmap(kAllListBitmaps);
    const int startView = StartViewType();
    if (startView) {
        Calendar().viewWindow = CreateViewWindow(startView);
        Calendar().viewType = startView;
    }
    if (startView == kCalendarDailyView) FocusDayList();
    else if (Calendar().viewWindow) ::SetFocus(Calendar().viewWindow);
    // From here on OpenCalendarView finds this view. The entry is made after the steps that can
    // fail, so an unsuccessful creation does not leave one behind.
    SetWindowTableSlot(kKindCalendar, GetSafeHwnd());
    UpdateCalendarTitle(1);
    return 0;
}

void CCalendarView::OnInitialUpdate() {
    CBaseView::OnInitialUpdate();
    if (auto* frame = dynamic_cast<CCalendarWnd*>(GetParentFrame())) frame->ApplySavedPlacement();
    // Must come before the document fills the combos and the captions are set, because the labels
    // are used below without a test.
    BuildViewBar();
    if (CCalendarDoc* document = GetCalendarDocument()) {
        document->SetTitle(TextOr(kTitleText, "Calendar"));
        document->FillViewTypeCombo(viewCombo_);
        viewLabel_->setText(AnsiToQString(document->GetCaption1().c_str()));
        document->FillUserCombo(userCombo_);
        userLabel_->setText(AnsiToQString(document->GetCaption2().c_str()));
    }
    // Has to follow the filling of the combo, which leaves its first row selected whatever view is
    // shown.
    SyncViewTypeCombo();
    UpdateUserComboState(0);
    UpdateBarButtons();
    UpdateFrameViewButtons(Calendar().viewType, 1);
    // The title names the shown day and whose calendar it is.
    UpdateCalendarTitle(1);
    LayoutView(width(), height());
}

void CCalendarView::BuildViewBar() {
    // The bar is built once; a repeated call would otherwise add a second set of controls.
    if (bar_) return;
    bar_ = MakeViewBar(this, viewBar_ ? viewBar_.widget() : nullptr, "CalendarViewBar");
    viewLabel_ = new QLabel(bar_);
    viewLabel_->setObjectName(QString::number(kCalendarViewLabel));
    viewLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    viewLabel_->setMinimumWidth(kLabelWidth);
    auto* viewCombo = new ViewChoiceCombo(bar_);
    viewCombo_ = viewCombo;
    // The controls are named by their ids written as text, the form in which the bar's buttons are
    // looked up too.
    viewCombo_->setObjectName(QString::number(kCalendarViewTypeCombo));
    viewCombo_->setFixedWidth(kViewComboWidth);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // SyncViewTypeCombo can set the row without starting a view switch.
    connect(viewCombo_, qOverload<int>(&QComboBox::activated), this, [this, viewCombo](int index) {
        viewCombo->chosen = true;
        OnViewTypeSelected(index, viewCombo_->itemData(index).toInt());
    });
    viewCombo->closedWithoutChoice = [this] { OnViewTypeCancelled(); };
    userLabel_ = new QLabel(bar_);
    userLabel_->setObjectName(QString::number(kCalendarUserLabel));
    userLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    userLabel_->setMinimumWidth(kUserLabelWidth);
    userCombo_ = new QComboBox(bar_);
    userCombo_->setObjectName(QString::number(kCalendarUserCombo));
    userCombo_->setFixedWidth(kUserComboWidth);
    connect(userCombo_, qOverload<int>(&QComboBox::activated), this, [this](int index) { OnUserSelected(index); });
    // The order of the calls below is the order on the bar from left to right.
    if (auto* layout = qobject_cast<QHBoxLayout*>(bar_->layout())) {
        layout->addWidget(viewLabel_);
        layout->addWidget(viewCombo_);
        // The frame's copy of the bar offers the four views as buttons of their
        // own, the shown one pressed; the view's own bar has the combo alone.
        AddViewBarButtons(bar_, this, {kCalendarDailyView, kCalendarWeeklyView, kCalendarMonthlyView,
                                       kCalendarTwoMonthView});
        frameSeparator_ = new QFrame(bar_);
        frameSeparator_->setFrameShape(QFrame::VLine);
        frameSeparator_->setFrameShadow(QFrame::Sunken);
        layout->addWidget(frameSeparator_);
        if (CCalendarDoc* document = GetCalendarDocument())
            AddViewBarButtons(bar_, this, document->GetViewBarButtons());
        // The period buttons send the command they carry now: in the frame's copy
        // that is the shown view's own.
        for (int slot : {kPreviousPeriodButton, kNextPeriodButton})
            if (auto* button = bar_->findChild<QToolButton*>(QString::number(slot))) {
                button->setProperty(kCommandProperty, slot);
                // Drops the click connection the button came with, so that one click sends one
                // command, the one held in the property.
                QObject::disconnect(button, &QToolButton::clicked, nullptr, nullptr);
                connect(button, &QToolButton::clicked, this, [this, button] {
                    // The command goes to this view itself and ends in OnCommand, just as one from
                    // the menu does.
                    SendMessage(WM_COMMAND, static_cast<WPARAM>(button->property(kCommandProperty).toInt()), 0);
                });
            }
        // The view buttons must be checkable, or the setChecked call in UpdateFrameViewButtons
        // would have no effect.
        for (const auto& view : kPeriodCommands)
            if (auto* button = bar_->findChild<QToolButton*>(QString::number(view.view))) button->setCheckable(true);
        layout->addWidget(userLabel_);
        layout->addWidget(userCombo_);
        layout->addStretch(1);
    }
    // The tool-bar library moves the bar into the frame's tool-bar area and back.
    bar_->installEventFilter(this);
    bar_->show();
    viewBarHeight_ = kViewBarHeight;
}

bool CCalendarView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bar_ && event->type() == QEvent::ParentChange) {
        // By the time of this event the bar has its new parent, so the test for its place gives
        // the new answer and the buttons and commands can be set for it.
        UpdateFrameViewButtons(Calendar().viewType, 1);
        // The view takes the bar's room when it leaves, and gives it back.
        LayoutView(width(), height());
    }
    if (watched == bar_ && (event->type() == QEvent::HideToParent || event->type() == QEvent::ShowToParent))
        LayoutView(width(), height());
    // The bar is only watched: the event is not consumed here and the base class decides whether
    // it goes on.
    return CBaseView::eventFilter(watched, event);
}

// Adapts the bar to its place and to the given view. It takes the view type as an argument because
// SwitchView calls it before Calendar().viewType is changed. A missing bar or button gives 0 and
// ends the work at that point.
int CCalendarView::UpdateFrameViewButtons(int viewType, int pressed) {
    if (!bar_) return 0;
    // While the bar sits in the frame's tool-bar area it is the frame's copy.
    const bool inFrame = !isAncestorOf(bar_);
    // In the view's own bar the buttons keep these commands. In the frame the shown view's pair
    // replaces them, so for the weekly view they send 34086 and 34092. OnCommand accepts either
    // pair and steps the view that is shown.
    int previous = kPreviousPeriodButton, next = kNextPeriodButton;
    for (const auto& view : kPeriodCommands) {
        auto* button = bar_->findChild<QToolButton*>(QString::number(view.view));
        if (!button) return 0;
        button->setVisible(inFrame);
        button->setChecked(pressed && view.view == viewType);
        if (inFrame && view.view == viewType) {
            previous = view.previous;
            next = view.next;
        }
    }
    if (frameSeparator_) frameSeparator_->setVisible(inFrame);
    for (auto [slot, command] : {std::pair{kPreviousPeriodButton, previous}, std::pair{kNextPeriodButton, next}}) {
        auto* button = bar_->findChild<QToolButton*>(QString::number(slot));
        if (!button) return 0;
        // The command and the caption change while the object name stays the slot number, so the
        // next findChild by slot still succeeds.
        button->setProperty(kCommandProperty, command);
        CaptionViewBarButton(bar_, slot, command);
    }
    return 1;
}

int CCalendarView::LayoutView(int width, int height) {
    // The bar takes room only while it sits in this window: moved into the frame's
    // tool-bar area (or hidden) it leaves the whole window to the view.
    const bool barHere = bar_ && isAncestorOf(bar_) && !bar_->isHidden();
    // The base class does the layout when it has a bar window of its own or when the bar is not
    // built yet; otherwise the bar is placed here along the top edge.
    if (!bar_ || viewBar_) {
        CBaseView::LayoutView(width, height);
    } else if (barHere) {
        bar_->setGeometry(0, 0, width, kViewBarHeight);
    }
    // With no base bar window and a height of 400, a bar in this window puts the view at 30 with a
    // height of 370; a bar moved to the frame gives it 0 and 400. A window lower than the bar gets
    // height 0, not a negative one.
    const int top = !barHere ? 0 : viewBar_ ? viewBarHeight_ : kViewBarHeight;
    // The rectangle is in this view's coordinates, so it is applied only to a window that is a
    // direct child.
    if (QWidget* window = Calendar().viewWindow.widget(); window && window->parentWidget() == this)
        window->setGeometry(0, top, width, std::max(0, height - top));
    PostMessage(WM_CALENDAR_REPAINT_BAR);
    return 1;
}

void CCalendarView::UpdateBarButtons() {
    if (!bar_) return;
    // The bar's buttons follow the commands' state.
    for (int command : {34085, 34091, kCalendarGoToDateCommand, kCalendarViewEntryCommand})
        if (QWidget* button = bar_->findChild<QWidget*>(QString::number(command))) {
            // Go to Date works without a view, View in Address Book follows the full test in
            // IsCommandEnabled, and the two period buttons need a view window to step. The Address
            // Book button is shown in the daily view only, where a row can link to an entry.
            const bool enabled = command == kCalendarGoToDateCommand   ? true
                                 : command == kCalendarViewEntryCommand ? IsCommandEnabled(command) != 0
                                                                        : Calendar().viewWindow ? true : false;
            button->setEnabled(enabled);
            button->setVisible(command != kCalendarViewEntryCommand || Calendar().viewType == kCalendarDailyView);
        }
}

// Returns -1 when no row carries the command, which is why -1 is not accepted as a value to look
// for.
int CCalendarView::FindComboItemByData(int data) const {
    if (!viewCombo_ || data == -1) return -1;
    for (int i = 0; i < viewCombo_->count(); ++i)
        if (viewCombo_->itemData(i).toInt() == data) return i;
    return -1;
}

void CCalendarView::SyncViewTypeCombo() {
    if (!viewCombo_) return;
    const int index = FindComboItemByData(Calendar().viewType);
    // Rows 0 to 3 are the views and row 4 is Today, which is not a view and so is not left
    // selected. A view type without a row gives -1 and keeps the present selection.
    if (index >= 0 && index < 4) viewCombo_->setCurrentIndex(index);
    UpdateBarButtons();
}

void CCalendarView::OnViewTypeSelected(int, int data) {
    if (CCalendarDoc* document = GetCalendarDocument()) document->SetListSetting(data, 1);
    // The choice runs as the frame's command, as from the menu; the combo shows
    // the view again (Today is no view of its own).
    if (HWND frame = GetMainFrameWindow()) ::PostMessage(frame, WM_COMMAND, static_cast<WPARAM>(data), 0);
    else SendMessage(WM_COMMAND, static_cast<WPARAM>(data), 0);
    // With a main frame the command was only posted, so the combo goes back to the old view here
    // and SwitchView moves it on when the command runs. Without a frame the switch has already
    // taken place.
    SyncViewTypeCombo();
}

void CCalendarView::OnViewTypeCancelled() { SyncViewTypeCombo(); }

int CCalendarView::OnUserSelected(int index) {
    if (!userCombo_ || index < 0) return 1;
    const std::string user = QStringToAnsi(userCombo_->itemText(index));
    // The combo lists only the calendars the user may choose; the choice asks again,
    // as a calendar is shown only by that rule however it was chosen.
    if (user.empty() || !MayWorkOnCalendarOf(user.c_str())) return 1;
    // The new user must be in the shared state before the reload is posted and the title is drawn,
    // as neither call carries the name.
    CopyTextField(Calendar().userId, kOwnerFieldSize, user.c_str());
    if (CCalendarDoc* document = GetCalendarDocument()) document->SetListSetting(index, 2);
    if (Calendar().viewWindow) {
        ::PostMessage(Calendar().viewWindow, WM_CALENDAR_RELOAD, 0, 0);
        UpdateCalendarTitle(1);
    }
    return 1;
}

void CCalendarView::SelectShownUser() {
    if (CCalendarDoc* document = GetCalendarDocument(); document && userCombo_)
        userCombo_->setCurrentIndex(document->FindShownUserIndex(userCombo_));
}

void CCalendarView::RefillViewBarCombos() {
    if (CCalendarDoc* document = GetCalendarDocument()) {
        document->FillViewTypeCombo(viewCombo_);
        document->FillUserCombo(userCombo_);
    }
    // Refilling has reset the combo's row, so it is matched to the shown view again.
    SyncViewTypeCombo();
    UpdateUserComboState(1);
}

void CCalendarView::UpdateUserComboState(int) {
    CCalendarDoc* document = GetCalendarDocument();
    // Counted now rather than taken from the folder's opening: users added since
    // (in the Preferences) count at once.
    bool offered = false;
    // Without an open folder the file is not tried at all. A closed folder, a file that does not
    // open and a count of zero all lead to a hidden user combo.
    if (FolderIsOpen && OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0) == 0) {
        offered = CountUsers(kUsersFile) != 0;
        CloseDataFile(kUsersFile, MainFileTable());
    }
    if (document) document->SetOffersUserCombo(offered);
    for (QWidget* control : {static_cast<QWidget*>(userLabel_), static_cast<QWidget*>(userCombo_)})
        if (control) {
            control->setVisible(offered);
            control->setEnabled(offered);
        }
}

// Replaces the view window and returns 1, or 0 for a command that is no view. With keepDate the
// date is left alone: Today and Go to Date have just set it, and the selected day of the week
// being left would overwrite it.
int CCalendarView::SwitchView(int viewType, bool keepDate) {
    // The same view is left as it is only while its window exists. When the Calendar started
    // without a view, the switch goes ahead.
    if (viewType == Calendar().viewType && Calendar().viewWindow) return 1;
    if (!IsViewCommand(viewType)) return 0;
    // Leaving the week, the calendar goes on from its selected day.
    if (!keepDate && Calendar().viewType == kCalendarWeeklyView && viewType != kCalendarWeeklyView && WeekListWindow())
        Calendar().currentDate = WeekViewSelectedDate();
    // Back to the two-month view on the second month of the pair shown last
    // time: the same pair again.
    if (viewType == kCalendarTwoMonthView && Calendar().viewType != kCalendarMonthlyView) {
        // The anchor is the first month of the pair. With March as anchor and a current date in
        // April, the next month matches and the date returns to March, so March and April are
        // shown again instead of April and May. Coming from the monthly view this is skipped and
        // the shown month begins the pair.
        CalendarDate next = Calendar().twoMonthAnchor;
        NextMonthOf(&next.year, &next.month, &next.day);
        if (next.year == Calendar().currentDate.year && next.month == Calendar().currentDate.month)
            Calendar().currentDate = Calendar().twoMonthAnchor;
    }
    // The old window goes only now, after the week's selected day has been read from it.
    if (Calendar().viewWindow) DestroyWindow(Calendar().viewWindow);
    // The lists belonged to the destroyed window. They are cleared before the new one is created,
    // because FocusDayList below relies on the handle that the new daily view has put here.
    Calendar().dayList = HWND();
    Calendar().focusList = HWND();
    Calendar().viewWindow = CreateViewWindow(viewType);
    LayoutView(width(), height());
    UpdateFrameViewButtons(viewType, 1);
    // Set before the combo and the title are updated, as both read the view type from the shared
    // state.
    Calendar().viewType = viewType;
    SyncViewTypeCombo();
    UpdateCalendarTitle(1);
    if (viewType == kCalendarDailyView) FocusDayList();
    else if (Calendar().viewWindow) ::SetFocus(Calendar().viewWindow);
    // Taken after the date was adjusted above, so the anchor is the month the pair really starts
    // with.
    if (viewType == kCalendarTwoMonthView) Calendar().twoMonthAnchor = Calendar().currentDate;
    return 1;
}

// In the daily view this is the list inside the focused pane, so the same command works on
// appointments or on tasks. Otherwise, or when that pane has no child, it is the first child two
// levels below the view window.
HWND CCalendarView::CurrentList() const {
    if (Calendar().viewType == kCalendarDailyView && Calendar().focusList)
        if (HWND list = GetFirstChildWindow(Calendar().focusList)) return list;
    return GetFirstChildWindow(GetFirstChildWindow(Calendar().viewWindow));
}

// The month views get the first look at the appointment commands, then come the commands handled
// here, the view switches and the period steps. What is left is offered to the list and at last to
// the base class. True means that the command is dealt with, even if there was nothing to do.
bool CCalendarView::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int command = LOWORD(wParam);
    const bool listView = Calendar().viewType == kCalendarDailyView || Calendar().viewType == kCalendarWeeklyView;
    HWND list = CurrentList();
    // Without a list the event is dropped silently, which lets the cases below fire without
    // testing first.
    auto fire = [list](int event, std::intptr_t argument) {
        if (list) FireListWindowEvent(event, list, kEveryEvent, argument, nullptr);
    };
    // The month views run the appointment commands on their selected day themselves.
    if (IsMonthView(Calendar().viewType)) {
        switch (command) {
        case 10024:
        case kNewAppointmentCommand:
        case 10026:
        case 10041:
        case 10177:
            if (Calendar().viewWindow) ::SendMessage(Calendar().viewWindow, WM_COMMAND, static_cast<WPARAM>(command), 0);
            return true;
        // Open on a month view leads to the daily view of the current date, as there is no list
        // row to open.
        case 10025: SwitchView(kCalendarDailyView); return true;
        default: break;
        }
    }
    switch (command) {
    case 10021: ShowInfoMessage(kNotThisWindowText); return true;
    case 10024:
    case kNewAppointmentCommand: fire(kEventNew, command); return true;
    case 10025: fire(kEventOpen, 0); return true;
    case 10026:
        // The day's Delete deletes its marked appointments; on a day list without
        // one to delete it offers the appointments of a range of days instead.
        if (Calendar().viewType == kCalendarDailyView && !DayListHasAppointmentToDelete(list))
            RunDeleteAppointmentsDialog(OwnerWindow(), Calendar().currentDate);
        else fire(kEventDelete, 0);
        return true;
    case 10041: fire(kEventPrint, 0); return true;
    case 10177: fire(kEventTransfer, 0); return true;
    case kCalendarTodayCommand:
        Calendar().currentDate = GetTodayDate();
        // SwitchView returns at once for the view already shown, so a daily view has to be told to
        // load the new date. Any other view is left for the daily one with keepDate set, or the
        // week's selected day would replace today.
        if (Calendar().viewType == kCalendarDailyView && Calendar().viewWindow)
            ::SendMessage(Calendar().viewWindow, WM_CALENDAR_RELOAD_DAY, 0, 0);
        else SwitchView(kCalendarDailyView, true);
        return true;
    case 10405:
        if (const auto& run = FrameSeams().runPreferences) run(kPreferencesCalendarPage);
        // The work days and the week's columns may have changed on the page.
        if (Calendar().viewType == kCalendarWeeklyView) SetWeekHeadingsStale();
        else if (IsMonthView(Calendar().viewType)) RepaintMonthViews();
        return true;
    case 10151:
        // The focused pane of the day completes its marked rows.
        if (Calendar().viewType == kCalendarDailyView && Calendar().focusList) {
            if (GetDlgCtrlID(Calendar().focusList) == kDayListControl) {
                if (HWND dayList = GetFirstChildWindow(Calendar().focusList)) CompleteMarkedAppointments(dayList);
            } else if (Calendar().focusList == DayTaskPaneWindow()) {
                CompleteMarkedTasks(DayTaskPaneWindow());
            }
        }
        return true;
    case kDayTaskPaneCommand:
        Calendar().dayTaskPaneHidden = Calendar().dayTaskPaneHidden ? 0 : 1;
        // Written at each change and in any view, since OnCreate reads it back. The pane itself
        // exists only in the daily view, so just that view is updated at once.
        WriteRegistryDword(kUserScope, PaneSubKey().c_str(), GetText(kPaneValueText), Calendar().dayTaskPaneHidden);
        if (Calendar().viewType == kCalendarDailyView) ShowDayTaskPane(Calendar().dayTaskPaneHidden);
        return true;
    case kCalendarViewEntryCommand:
        if (Calendar().viewType == kCalendarDailyView) ShowCurrentItemInAddressBook(true);
        return true;
    case kCalendarChooseUserCommand:
        // The screen shows the chosen calendar and names it in the title itself.
        ChooseShownUser(OwnerWindow());
        return true;
    case kCalendarGoToDateCommand: {
        CalendarDate date{};
        // A cancelled dialog leaves the current date and the view as they are.
        if (!AskGoToDate(OwnerWindow(), &date)) return true;
        Calendar().currentDate = date;
        if (Calendar().viewType == kCalendarDailyView && Calendar().viewWindow)
            ::SendMessage(Calendar().viewWindow, WM_CALENDAR_RELOAD_DAY, 0, 0);
        else SwitchView(kCalendarDailyView, true);
        return true;
    }
    default: break;
    }
    if (IsViewCommand(command)) {
        SwitchView(command);
        return true;
    }
    // Accepts 34085 to 34088 as steps back and 34091 to 34094 as steps forward; 34089 and 34090
    // between them are not taken. The shown view sets the length of the step, not the command:
    // 34087 sent while the week is shown goes back a week.
    if (command >= 34085 && command <= 34094 && (command <= 34088 || command >= 34091)) {
        const int back = command <= 34088 ? 1 : 0;
        switch (Calendar().viewType) {
        case kCalendarDailyView: StepDayView(back); break;
        case kCalendarWeeklyView: StepWeekView(back); break;
        case kCalendarMonthlyView: StepSingleMonth(back); break;
        case kCalendarTwoMonthView: StepTwoMonths(back); break;
        default: break;
        }
        return true;
    }
    // A nonzero answer means that the list has handled the command; only otherwise does the base
    // class get it.
    if (listView && list && ::SendMessage(list, WM_COMMAND, static_cast<WPARAM>(command), 0) != 0) return true;
    return CBaseView::OnCommand(wParam, lParam);
}

int CCalendarView::IsCommandEnabled(int command) {
    switch (command) {
    case kCalendarDailyView:
    case kCalendarWeeklyView:
    case kCalendarMonthlyView:
    case kCalendarTwoMonthView:
    case kCalendarTodayCommand:
    case kCalendarGoToDateCommand:
    case kCalendarChooseUserCommand:
    case 10021:
    case 10405: return 1;
    case 10024:
    case 10025:
    case 10026:
    case 10041:
    case 10151:
    case kNewAppointmentCommand: return Calendar().viewWindow ? 1 : 0;
    case kDayTaskPaneCommand: return Calendar().viewType == kCalendarDailyView && Calendar().viewWindow ? 1 : 0;
    case kCalendarViewEntryCommand: {
        EntryKey entry{};
        // The same conditions as in ShowCurrentItemInAddressBook, so the command is offered where
        // it would succeed. A missing access hook counts as no access.
        if (!CanOpenAddressBook() || !ChosenCalendarEntry(&entry)) return 0;
        const auto& mayAccess = GetFrameworkSeams().mayAccessEntry;
        return mayAccess && mayAccess(EntryKeyId(entry), entry.Contact_Number) ? 1 : 0;
    }
    default: return CBaseView::IsCommandEnabled(command);
    }
}

void CCalendarView::OnActivateView(bool activate, CView* activated, CView* deactivated) {
    if (activate) {
        // No new tip when the view is activated again after itself, only when the activation comes
        // from elsewhere.
        if (deactivated != this) ShowNextTip(0);
        // The focus returns to the pane that last had it, which may be the task pane, and not
        // simply to the day list.
        if (Calendar().viewType == kCalendarDailyView && Calendar().focusList) {
            if (QWidget* focus = Calendar().focusList.widget()) focus->setFocus();
        } else {
            setFocus();
        }
    }
    CBaseView::OnActivateView(activate, activated, deactivated);
    if (activate) {
        UpdateFrameViewButtons(Calendar().viewType, 1);
        SyncViewTypeCombo();
    }
}

void CCalendarView::focusInEvent(QFocusEvent* event) {
    CBaseView::focusInEvent(event);
    // The view hands the focus to the window that takes the keys. It keeps it only when there is
    // no pane or view window to pass it to.
    if (Calendar().viewType == kCalendarDailyView && Calendar().focusList) {
        if (QWidget* focus = Calendar().focusList.widget()) focus->setFocus();
    } else if (Calendar().viewType != kCalendarDailyView && Calendar().viewWindow) {
        // The other views pass the focus on to their list or grid.
        ::SetFocus(Calendar().viewWindow);
    }
}

int CCalendarView::OnViewBarNotify(int code) {
    switch (code) {
    case WM_CALENDAR_FOLDER_CLOSED:
    case 1042:
        // 1042 is also the code on which the frame reopens the files for a new folder; both codes
        // reach the view window as the same message. The combos are refilled after it, and that
        // can change the shown user, so the title is drawn last.
        if (Calendar().viewWindow) ::SendMessage(Calendar().viewWindow, WM_CALENDAR_FOLDER_CLOSED, 0, 0);
        RefillViewBarCombos();
        UpdateCalendarTitle(1);
        return 1;
    case kCurrentEntryChanged: UpdateBarButtons(); return 1;
    default: return CBaseView::OnViewBarNotify(code);
    }
}

void CCalendarView::OnDestroy() {
    CBaseView::OnDestroy();
    HWND self = GetSafeHwnd();
    ShowOwnCalendar();
    // The shared state outlives this view. Handles left in it would make the tests of viewWindow
    // and focusList succeed for windows that are gone.
    Calendar().dayList = HWND();
    Calendar().focusList = HWND();
    Calendar().viewWindow = HWND();
    ClearCalendarAppearanceMarks();
    // The slot is emptied only if it still names this view, so that the entry of another one is
    // not lost.
    if (GetWindowTableSlot(kKindCalendar) == self) SetWindowTableSlot(kKindCalendar, HWND());
    // Undoes the opening made in OnCreate, as the release below undoes the loading of the bitmaps.
    CloseCalendarFiles(self);
    ReleaseListBitmap(kAllListBitmaps);
}

// ---- Frame ---------------------------------------------------------------------------

CCalendarWnd::CCalendarWnd() { windowCommandId = kCalendarWindowCommand; }

int CCalendarWnd::NotifyActiveView(int code) {
    if (code == 1042 && OpenCalendarView()) {
        // The files follow the new folder; the view keeps its own open.
        if (OpenCalendarFiles() != 0) {
            CloseMdiDataWindow(HWND(this));
            EnableOpenCommand(false);
            return 0;
        }
        // Takes back the opening made just above, with a null window where the view's own would
        // stand, so that openings and closings stay paired.
        CloseCalendarFiles(HWND());
        EnableOpenCommand(false);
    }
    return CBaseMDIChildWnd::NotifyActiveView(code);
}

void CCalendarWnd::OnClose() {
    CBaseMDIChildWnd::OnClose();
    EnableOpenCommand(true);
}

LRESULT CCalendarWnd::BeforeClose(WPARAM, LPARAM) {
    // The command is given back here as well as in OnClose. Doing it twice is harmless, as it
    // merely sets the state of the menu item.
    EnableOpenCommand(true);
    return 0;
}

void CCalendarWnd::OnDestroy() { CBaseMDIChildWnd::OnDestroy(); }

void CCalendarWnd::ApplySavedPlacement() {
    // The saved placement is applied first; a true result is taken as the sign that the window was
    // saved minimized.
    if (PlaceFrameAsSaved(this, kPlacementText)) showMinimized();
}

CDocTemplate* CreateCalendarTemplate(int resource) {
    return new CMultiDocTemplate(
        static_cast<UINT>(resource), [] { return new CCalendarDoc; }, [] { return new CCalendarWnd; },
        [] { return new CCalendarView; });
}

// ---- The open Calendar ---------------------------------------------------------------

CCalendarView* OpenCalendarView() {
    // OnCreate fills the slot and OnDestroy empties it, so a non-null result stands for an open
    // Calendar. An empty slot or a window of another type gives null.
    return dynamic_cast<CCalendarView*>(GetWindowTableSlot(kKindCalendar).widget());
}

// The view type is kept in the shared state and not in the view, so it counts only while a
// Calendar is open.
int OpenCalendarViewType() { return OpenCalendarView() ? Calendar().viewType : 0; }

// The hotlist files decide the result: if they fail, 1 is returned and the holiday file is not
// tried. The holiday file's own outcome is not checked, so the Calendar opens without it.
int OpenCalendarFiles() {
    if (OpenHotlistFiles() != 0) return 1;
    OpenHolidayFileForReading();
    return 0;
}

int CloseCalendarFiles(HWND view) {
    CloseHotlistFiles(view);
    CloseHolidayFileForReading();
    return 0;
}

// Both messages are posted, so a frame can ask for its own closing, as NotifyActiveView does, and
// still finish its handler. The frame gets its notice ahead of the client's destroy request. A
// window that is not an MDI child is ignored.
void CloseMdiDataWindow(HWND frame) {
    auto* child = dynamic_cast<CMDIChildWnd*>(frame.widget());
    if (!child) return;
    ::PostMessage(frame, WM_FRAME_DESTROYING, 0, 0);
    if (CMDIFrameWnd* main = child->GetMDIFrame())
        ::PostMessage(HWND(main->MDIGetClient()), WM_MDIDESTROY, static_cast<WPARAM>(HandleToParam(frame)), 0);
}

int SendCommandToCalendar(int command) {
    // When the Calendar is the active view, the entry of its current row is shown in the Address
    // Book first. A nonzero result means that this was refused, and the command ends here.
    if (ShowCurrentItemInAddressBook() != 0) return 0;
    if (CCalendarView* view = OpenCalendarView()) ActivateDataWindow(view->GetSafeHwnd());
    else if (HWND frame = GetMainFrameWindow()) ::SendMessage(frame, WM_COMMAND, kOpenCalendarCommand, 0);
    if (Calendar().dayList) {
        Calendar().focusList = Calendar().dayList;
        if (QWidget* list = Calendar().dayList.widget()) list->setFocus();
    }
    // Every other command sets 0, so that a text preset by an earlier call does not turn up in a
    // later appointment.
    Calendar().presetTextNumber =
        command == kScheduleForEntryCommand || command == kScheduleCallCommand ? kScheduleText : 0;
    CCalendarView* view = OpenCalendarView();
    if (!view) return 0;
    // Command 10311 goes on as a new appointment, 10176, through the frame. Command 10234 and the
    // others become a schedule request to the view, which treats it as a drop on the day list or
    // passes it to the month view.
    if (command == kScheduleCallCommand) {
        if (HWND frame = GetMainFrameWindow()) ::PostMessage(frame, WM_COMMAND, kNewAppointmentCommand, 0);
    } else {
        view->SendMessage(WM_CALENDAR_SCHEDULE_AT, static_cast<WPARAM>(command), 0);
    }
    return 0;
}

// Returns 1 only when the showing is refused, because the Address Book can't be opened or the user
// may not see the entry. It returns 0 when the entry was shown and also when there is nothing to
// do, as with an inactive Calendar or a row without an entry.
int ShowCurrentItemInAddressBook(bool bringUp) {
    CCalendarView* view = OpenCalendarView();
    if (!view || GetActiveView() != view->GetSafeHwnd()) return 0;
    if (!CanOpenAddressBook()) return 1;
    EntryKey data{};
    if (!ChosenCalendarEntry(&data)) return 0;
    // The access test belongs to the operation, however it was reached.
    const auto& mayAccess = GetFrameworkSeams().mayAccessEntry;
    // Without an access hook the entry counts as not accessible, and the user hears the sound for
    // an action that is not allowed.
    if (!mayAccess || !mayAccess(EntryKeyId(data), data.Contact_Number)) {
        PlayEventSound(kSoundActionNotAllowed);
        return 1;
    }
    // The view's own command asks for the Address Book to be brought up; SendCommandToCalendar
    // uses the default and takes the other way.
    if (bringUp) {
        BringEntryUpInAddressBook(data);
        return 0;
    }
    // A row of the entry's key serves the Address Book's own showing.
    LooseItemNode row(&data);
    ShowEntryRowInAddressBook(row.get());
    return 0;
}

void FollowCalendarSettings(const UserFileRecord& before, const UserFileRecord& after) {
    if (!OpenCalendarView() || !Calendar().viewWindow) return;
    // Only the differences between the two records matter here, and each view looks at those that
    // affect what it draws.
    const CalendarSettingsChange change = CompareCalendarSettings(before, after);
    switch (Calendar().viewType) {
    case kCalendarWeeklyView:
        // A change of the work days and the switch that hides the others both alter which columns
        // the week has, so they are passed on as one flag.
        FollowWeekSettings(change.workDays || change.weekHidesNonWorkDays, change.hideHolidays);
        break;
    case kCalendarDailyView:
        if (change.hideHolidays) UpdateCalendarTitle(1);
        // The task pane lists the earlier days' tasks or leaves them by this word.
        if (change.carryForwardTasks) PostMessage(Calendar().viewWindow, WM_CALENDAR_REFRESH_VIEW, 0, 0);
        break;
    default:
        // The first day of the week shifts the whole grid of a month. The same branch runs when no
        // view type matches the cases above.
        if (change.workDays || change.firstDayOfWeek || change.hideHolidays) RepaintMonthViews();
        break;
    }
}

void InstallCalendarWindowSeams() {
    SetCalendarSettingsFollower(&FollowCalendarSettings);
    // These hooks look up the open view at each call, so they can be installed before a Calendar
    // exists and stay valid after it has closed.
    GetFrameworkSeams().calendarViewType = [] { return OpenCalendarViewType(); };
    GetFrameworkSeams().dailyCalendarWindow = [] {
        // Outside the daily view, or without an open Calendar, the caller gets a null handle.
        return OpenCalendarView() && Calendar().viewType == kCalendarDailyView ? Calendar().dayList : HWND();
    };
}
