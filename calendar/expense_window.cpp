/*
 * Shows the income and expense register for one month and runs the screens that add an account,
 * edit its daily amounts or pick the period. The view holds a body window, the body a host and the
 * host the list; size and focus pass down that chain, whose handles sit in one shared
 * ExpenseWindowState. ExpenseRegisterPeriod holds the month and year: commands change it first,
 * then refresh headings, rows and month combo from it. Register files must be open before the body
 * is created, since creating it loads the rows at once. Work on list rows runs between
 * PushItemList and PopItemList.
 */
#include "calendar/expense_window.h"

#include "calendar/transfer_handlers.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QDeadlineTimer>
#include <QMdiSubWindow>

#include <algorithm>
#include <cstring>
#include <string>

#include "addressbook/windows/address_book_window.h"
#include "addressbook/windows/list_popup_menu.h"
#include "addressbook/windows/personal_window.h"
#include "addressbook/windows/view_bar.h"
#include "calendar/expense_print.h"
#include "calendar/expense_register.h"
#include "core/error_report.h"
#include "core/fields/list_appearance.h"
#include "core/fields/number_text.h"
#include "core/help_context.h"
#include "core/date_time.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "framework/data_window_operations.h"
#include "framework/frame_placement.h"
#include "framework/list_window.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/document.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/frames.h"
#include "platform/ui/menus.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;
constexpr int kUnknownEventMessage = 33246;
constexpr int kPlacementText = 917;
constexpr int kFilterLabelText = 34308;
constexpr int kTitleText = 34176;
constexpr int kBodyId = 10027;
constexpr int kViewBarHeight = 30;
constexpr int kLabelWidth = 40;
constexpr int kComboWidth = 96;
constexpr int kEveryEvent = 0xFFFF;
constexpr int kPrintEvent = 512;
constexpr int kTransferEvent = 0x1000;
constexpr int kPrintCommand = 10041;
constexpr int kTransferCommand = 10177;
// A COLORREF keeps blue in its high byte and red in its low one, so 0xFF0000 is blue here, not
// red.
constexpr COLORREF kPureBlue = 0xFF0000;
constexpr std::uint32_t kColumnFlags = 0x42;
// Right edges, not widths, so they must rise: the label column spans 0 to 35 and the two amount
// columns 23 each, 35 to 58 and 58 to 81.
constexpr int kColumnEdges[] = {35, 58, 81};
// Printing leaves the marks as they are, so that an unmarked register prints whole
// (after the scope question) rather than only its current row.
constexpr std::uint32_t kListOptions = 0xD216 | kListEvent512OnMarked;
constexpr UINT kQueryShown = 1093;
constexpr int kFirstTip = 40400;
constexpr int kTipCount = 11;

// Screens, their help and their fields.
constexpr int kAccountMonthScreen = 203;
constexpr int kNewAccountScreen = 204;
constexpr int kMonthYearScreen = 205;
constexpr std::uint16_t kAccountMonthHelp = 51273;
constexpr std::uint16_t kNewAccountHelp = 51274;
constexpr std::uint16_t kMonthYearHelp = 51275;
constexpr int kCodeField = 103;
constexpr int kDescriptionField = 105;
constexpr int kIncomeChoice = 107;
constexpr int kExpenseChoice = 108;
constexpr int kPublicChoice = 110;
constexpr int kPrivateChoice = 111;
// Control ids hold within one screen only: 103 is the code field of the new account screen and the
// day list here, so a constant must not be used in another screen's procedure.
constexpr int kDayList = 103;
constexpr int kAmountField = 105;
constexpr int kAddButton = 106;
constexpr int kSubtractButton = 107;
constexpr int kReplaceButton = 108;
constexpr int kMonthDescriptionField = 111;
constexpr int kMonthIncomeChoice = 113;
constexpr int kMonthExpenseChoice = 114;
constexpr int kMonthPublicChoice = 116;
constexpr int kMonthPrivateChoice = 117;
constexpr int kYearCombo = 102;
constexpr int kMonthCombo = 104;
constexpr int kYearsAbove = 120;
constexpr int kYearsBelow = 79;

// Stays empty until SetExpenseWindowMenuSeam is called; until then menu changes are dropped
// without an error.
std::function<void(unsigned, unsigned)> windowMenuSeam;

// The item is greyed when a register view is created and enabled again when that view is
// destroyed. A flag of 0 means enabled.
void EnableExpenseMenuItem(bool enable)
{
    if (windowMenuSeam) windowMenuSeam(kExpensesWindowMenuCommand, enable ? 0u : MF_GRAYED);
}

// One set of handles for the whole program, outermost window first. The procedures compare their
// own window with the stored handle before acting, so a window that is not the recorded one
// neither moves nor clears another's children.
struct ExpenseWindowState {
    HWND view;
    HWND body;
    HWND host;
    HWND list;
};
ExpenseWindowState& State()
{
    static ExpenseWindowState state;
    return state;
}

// Takes months from 1 to 12 and relies on the twelve names having consecutive text ids; month 3
// reads the first id plus 2. A missing text gives an empty string, because a std::string must not
// be built from null.
std::string MonthName(int month)
{
    const char* text = GetText(kTextFirstMonthName + month - 1);
    return text ? std::string(text) : std::string();
}

// The stored text serves as the printf format and must take exactly one int. A missing or empty
// text falls back to the bare number, and a result over 79 characters is cut.
std::string YearHeading(int year)
{
    const char* format = GetText(kTextYearHeading);
    char text[80];
    std::snprintf(text, sizeof text, format && *format ? format : "%d", year);
    return text;
}

// Heading rows show only a label. Account rows are indented five characters and other rows have a
// right-aligned label; both go on to the two amounts. Text wraps only when the row is taller than
// one line.
void PaintExpenseRow(HWND, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int lineHeight,
                     const ListColumn* columns, int)
{
    const RegisterRow* row = RegisterRowOf(node);
    if (!row || !columns) return;
    const UINT format = DT_NOPREFIX | (height > lineHeight ? DT_WORDBREAK : DT_SINGLELINE);
    const std::string label = RegisterRowLabel(*row);
    // Half a character is kept free at the right edge so that text does not touch the grid line.
    // With an edge at 200 and a character width of 8, the cell ends at 196.
    RECT cell{xOffset, y, xOffset + columns[0].rightEdgePx - charWidth / 2, y + height};
    switch (row->type) {
    case kHeadingRow:
        cell.left += charWidth;
        DrawText(dc, label.c_str(), -1, &cell, format);
        // Returns rather than breaks, so that a heading shows no amounts.
        return;
    case kAccountRow:
        cell.left += charWidth * 5;
        DrawText(dc, label.c_str(), -1, &cell, format);
        break;
    default: DrawText(dc, label.c_str(), -1, &cell, format | DT_RIGHT); break;
    }
    const double amounts[] = {row->monthTotal, row->yearToDate};
    // Each amount cell starts at the right edge of the column before it, so the columns array must
    // hold three entries. Column 1 takes the month's total and column 2 the year to date.
    for (int column = 1; column <= 2; ++column) {
        RECT amount{xOffset + columns[column - 1].rightEdgePx, y, xOffset + columns[column].rightEdgePx - charWidth / 2,
                    y + height};
        const std::string text = FormatNumberText(amounts[column - 1], 2, kNumberGroups);
        DrawText(dc, text.c_str(), -1, &amount, format | DT_RIGHT);
    }
}

// Runs as the list's column setup during creation, so the register period must be set before the
// list is made or the headings name the wrong month.
void DefineExpenseColumns(HWND list)
{
    SetListColumnCount(list, 3);
    const RegisterPeriod& period = ExpenseRegisterPeriod();
    const char* label = GetText(kTextLabelHeading);
    const std::string headings[] = {label ? label : "", MonthName(period.month), YearHeading(period.year)};
    for (int c = 0; c < 3; ++c)
        DefineListColumn(list, c, kColumnEdges[c], kPureBlue, headings[c].c_str(), kColumnFlags, nullptr);
}

// Needed after month steps that start in the list, as StepRegisterMonth leaves the view's combo
// untouched.
void SyncMonthCombo()
{
    if (CIncomeExpenseView* view = OpenIncomeExpenseView()) view->SelectRegisterMonth();
}

// Receives the list's own keys and menu choices as well as the print and transfer events that
// OnCommand fires at it, so both routes end in the same action. Code 1 answers 0; the other codes
// answer -1, even when nothing was done.
int ExpenseListEvent(int code, ItemNode** current, HWND list, std::intptr_t, std::intptr_t, void*)
{
    HWND host = GetParent(list);
    switch (code) {
    case 1: return 0;
    case kListEventNew: RunNewAccountScreen(host, list); break;
    case kListEventCommand4:
        // The reload is skipped when no account was deleted, which leaves the rows as they were.
        if (DeleteMarkedAccounts(list, current) > 0) ReloadExpenseRegister();
        break;
    case kListEventOpen: {
        bool reload = false;
        // The screen updates the list itself where it can and sets reload only when the rows must
        // be read afresh.
        RunAccountMonthScreen(host, list, current ? *current : nullptr, &reload);
        if (reload) ReloadExpenseRegister();
        break;
    }
    case kListEventCtrlLeft:
    case kListEventCtrlRight:
        StepRegisterMonth(code == kListEventCtrlLeft ? 1 : 0);
        SyncMonthCombo();
        break;
    case kPrintEvent: RunExpensePrint(host, list); break;
    // The transfer handler is optional. Without one the event is reported like an unknown code;
    // the view's update handler also disables the command in that case.
    case kTransferEvent:
        if (GetCalendarTransferHandlers().register_) GetCalendarTransferHandlers().register_(list);
        else ShowInfoMessage(kUnknownEventMessage);
        break;
    default: ShowInfoMessage(kUnknownEventMessage); break;
    }
    return -1;
}

// Loads the rows into a freshly pushed item list and then creates the window over them. A null
// result means that the classes, the push, the load or the window creation failed, and the item
// list that was current before is put back.
HWND CreateExpenseList(HWND host)
{
    if (!IsWindow(host) || !RegisterListWindowClasses()) return HWND();
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return HWND();
    }
    ResetItemList();
    HWND list;
    // Zero means success. On failure no window is attempted and list stays null, which leads to
    // the cleanup branch below.
    if (LoadExpenseRegister(HWND(), 0, nullptr) == 0) {
        ListWindowCreation creation;
        creation.creationHook = &LoadListSettingsOnCreation;
        creation.columnSetup = &DefineExpenseColumns;
        creation.compare = &CompareRegisterRows;
        creation.painter = &PaintExpenseRow;
        creation.eventProc = &ExpenseListEvent;
        creation.headerLines = 1;
        creation.initialLines = 1;
        creation.columnCount = 3;
        // The control id names the kind whose stored list settings it takes.
        creation.controlId = kKindIncomeExpense;
        creation.options = kListOptions;
        list = CreateListWindow(host, creation);
    }
    if (list) {
        CreateListGridPen(list, PS_SOLID);
        SetListRightClickHandler(list, &ShowListPopupMenu);
        UpdateListWindowHScroll(list, true);
        ShowWindow(list, true);
    } else {
        // Frees the loaded rows while their item list is still the current one; after the pop the
        // call would act on the caller's list.
        FreeItemList();
    }
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    return list;
}

LRESULT ExpenseHostProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam)
{
    ExpenseWindowState& s = State();
    switch (message) {
    case WM_CREATE:
        s.host = host;
        // Must come before the list is created, because both the rows and the column headings are
        // taken from the period.
        ResetRegisterPeriodToToday();
        // A register that cannot load leaves the host without a list.
        s.list = CreateExpenseList(host);
        return 0;
    case WM_SIZE:
        if (s.list && s.host == host) LayoutListWindow(host, LOWORD(lParam), HIWORD(lParam), 0);
        return 0;
    case WM_SETFOCUS:
        if (s.list && s.host == host) SetFocus(s.list);
        return 0;
    // The host draws nothing itself, but the area must be validated or Windows would go on sending
    // WM_PAINT.
    case WM_PAINT: ValidateRect(host, nullptr); return 0;
    case WM_ERASEBKGND:
        // A result of 1 tells Windows that the background is done; 0 leaves it marked for erasing.
        return s.list && EraseListHostBackground(host, s.list, reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_ENTRY_LIST_EVENT: {
        HWND list = HandleFromParam(static_cast<std::intptr_t>(lParam));
        // The high word of wParam is the event code and the low word is passed along with it. A
        // zero lParam means the register's own list.
        FireListWindowEvent(HIWORD(wParam), list ? list : s.list, HandleToParam(GetMainFrameWindow()), LOWORD(wParam),
                            nullptr);
        return 0;
    }
    case kQueryShown: {
        // Climbs from the host to the MDI window around it and answers 0 only if that one is
        // minimized. Outside an MDI window, as on a personal page, the register counts as shown.
        for (QWidget* w = host.widget(); w; w = w->parentWidget())
            if (qobject_cast<QMdiSubWindow*>(w)) return w->isMinimized() ? 0 : 1;
        return 1;
    }
    case WM_DESTROY:
        if (s.host == host) {
            s.host = HWND();
            s.list = HWND();
        }
        // Balances the open made in the view's OnCreate, so the files stay open for as long as the
        // host exists.
        CloseExpenseFiles();
        return 0;
    default: return DefWindowProc(host, message, wParam, lParam);
    }
}

// Stands between view and host: it keeps the host at its own full size, hands focus on and turns
// login and folder messages into a reload.
LRESULT ExpenseBodyProc(HWND body, UINT message, WPARAM wParam, LPARAM lParam)
{
    ExpenseWindowState& s = State();
    switch (message) {
    case WM_CREATE: {
        s.body = body;
        RECT client{};
        GetClientRect(body, &client);
        // Creating the host runs its WM_CREATE at once, which loads the register. If the host
        // fails, -1 makes the body's creation fail too, and the view's OnCreate then gives up.
        return CreateWindowEx(0, kExpenseHostClass, "", WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom, body,
                              kBodyId)
                   ? 0
                   : -1;
    }
    case WM_SIZE:
        if (s.host && s.body == body) MoveWindow(s.host, 0, 0, LOWORD(lParam), HIWORD(lParam), true);
        return 0;
    case WM_SETFOCUS:
        if (s.host && s.body == body) SetFocus(s.host);
        return 0;
    case WM_PAINT: ValidateRect(body, nullptr); return 0;
    // OnViewBarNotify sends these on from the view. The rows are read again for the same month and
    // year, since the period is not touched.
    case kUserLoggedIn:
    case kFolderOpened:
        ReloadExpenseRegister();
        return 0;
    case WM_DESTROY:
        if (s.body == body) s.body = HWND();
        return 0;
    default: return DefWindowProc(body, message, wParam, lParam);
    }
}

bool RegisterExpenseClasses()
{
    // Set only after both classes are registered, so a failed attempt is tried again the next time
    // a view is created.
    static bool registered = false;
    if (registered) return true;
    if (!RegisterListWindowClasses()) return false;
    // The shell names both classes at start; their procedures are the register's.
    UnregisterClass(kExpenseBodyClass);
    UnregisterClass(kExpenseHostClass);
    for (auto [name, procedure] :
         {std::pair{kExpenseBodyClass, &ExpenseBodyProc}, std::pair{kExpenseHostClass, &ExpenseHostProc}}) {
        WNDCLASS c;
        c.style = CS_HREDRAW | CS_VREDRAW;
        c.lpfnWndProc = procedure;
        c.lpszClassName = name;
        if (!RegisterClass(c)) return false;
    }
    registered = true;
    return true;
}

// ---- Screens -------------------------------------------------------------------------

struct NewAccountChoice {
    int kind = kExpenseKind;
    bool isPrivate = true;
};
// Points at a local of RunNewAccountScreen while the screen is up and is null otherwise. The
// dialog procedure has no other way to reach the caller's data and must test it before use.
NewAccountChoice* newAccount = nullptr;

// Handles only the two pairs of choices; code and description travel through the fields bound in
// RunNewAccountScreen. Every message still goes on to PvDefDialogProc, so OK is read here before
// the default handling sees it.
LRESULT NewAccountProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG && newAccount) {
        CenterWindowOnScreen(window);
        CheckDlgButton(window, newAccount->kind == kIncomeKind ? kIncomeChoice : kExpenseChoice, 1);
        CheckDlgButton(window, newAccount->isPrivate ? kPrivateChoice : kPublicChoice, 1);
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED && newAccount) {
        newAccount->kind = IsDlgButtonChecked(window, kIncomeChoice) ? kIncomeKind : kExpenseKind;
        newAccount->isPrivate = !IsDlgButtonChecked(window, kPublicChoice);
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

// Borrowed from RunAccountMonthScreen in the same way as newAccount, and null whenever that screen
// is not up.
AccountMonthEdit* monthEdit = nullptr;

// Days count from 1 but amounts from 0, so day 1 shows amounts[0]. The tab separates the date from
// the amount.
std::string DayLine(const IncomeExpenseTotalRecord& month, int day)
{
    char date[kDateTextSize] = {};
    FormatDateText(date, month.year, month.month, day, kDateLongForm);
    return std::string(date) + "\t" + FormatNumberText(month.amounts[day - 1], 2, kNumberGroups);
}

// Rebuilds the whole list, which also drops the selection, and then selects the given day. Days
// are 1-based and list indexes 0-based: day 15 is index 14. February of a common year gets 28
// lines.
void FillDayList(HWND window, const IncomeExpenseTotalRecord& month, int selected)
{
    SendDlgItemMessage(window, kDayList, LB_RESETCONTENT);
    const int days = DaysInMonth(month.month, month.year);
    for (int day = 1; day <= days; ++day) {
        const std::string line = DayLine(month, day);
        SendDlgItemMessage(window, kDayList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    SendDlgItemMessage(window, kDayList, LB_SETCURSEL, static_cast<WPARAM>(selected - 1));
}

// Works on the copy in monthEdit. The amount buttons change only that copy, and
// RunAccountMonthScreen later finishes or cancels the edit, so leaving the screen without OK drops
// them all.
LRESULT AccountMonthProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG && monthEdit) {
        CenterWindowOnScreen(window);
        const char* format = GetText(kTextAccountMonthCaption);
        char caption[120];
        std::snprintf(caption, sizeof caption, format && *format ? format : "%s", monthEdit->account.name);
        SetWindowText(window, caption);
        const CalendarDate today = GetTodayDate();
        const int days = DaysInMonth(monthEdit->month.month, monthEdit->month.year);
        // Starts on today's day number whatever month is shown, held to that month's length: on
        // the 31st, a register for April opens on day 30.
        FillDayList(window, monthEdit->month, today.day > days ? days : today.day);
        SetDlgItemText(window, kMonthDescriptionField, AccountDescription(monthEdit->account));
        CheckDlgButton(window, monthEdit->account.kind == kIncomeKind ? kMonthIncomeChoice : kMonthExpenseChoice, 1);
        // Any nonzero word20 means a private account, and OK writes it back as 1 or 0.
        CheckDlgButton(window, monthEdit->account.word20 ? kMonthPrivateChoice : kMonthPublicChoice, 1);
    } else if (message == WM_COMMAND && monthEdit && HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        if (id == kAddButton || id == kSubtractButton || id == kReplaceButton) {
            // The list holds one line per day in order, so the selected index plus 1 is the day.
            const int day = static_cast<int>(SendDlgItemMessage(window, kDayList, LB_GETCURSEL)) + 1;
            double amount = 0;
            const std::string typed = GetDlgItemText(window, kAmountField);
            // A nonzero result means the text is no number. Returning 0 keeps the click from the
            // default procedure and leaves the screen open with the typed text in place.
            if (ParseNumberText(typed, &amount, 2) != 0) {
                // The day keeps its amount.
                ShowInfoMessage(kTextAmountRefused);
                return 0;
            }
            if (!NumberTextWithinLimit(typed, 2)) {
                // Taken, it would have been cut to the limit: the day keeps its
                // amount and the user learns what an amount may be.
                const std::string limit = FormatNumberText(AmountLimitFor(2), 2, kNumberGroups);
                ShowInfoText(GetText(kTextAmountRange), ("-" + limit).c_str(), limit.c_str());
                return 0;
            }
            ChangeDayAmount(&monthEdit->month, day, amount,
                            id == kAddButton        ? DayChange::kAdd
                            : id == kSubtractButton ? DayChange::kSubtract
                                                    : DayChange::kReplace);
            // Refilled so that the changed amount appears, with the same day still selected for
            // the next entry.
            FillDayList(window, monthEdit->month, day);
            return 0;
        }
        // The description and choices are copied only on OK. There is no return here, because the
        // default procedure must still receive the click.
        if (id == IDOK) {
            SetAccountDescription(&monthEdit->account, GetDlgItemText(window, kMonthDescriptionField));
            monthEdit->account.kind = IsDlgButtonChecked(window, kMonthIncomeChoice) ? kIncomeKind : kExpenseKind;
            monthEdit->account.word20 = IsDlgButtonChecked(window, kMonthPublicChoice) ? 0 : 1;
        }
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

// Writes the chosen period straight into the register's shared period, so nothing is left to copy
// when the screen closes; the caller only has to refresh what it shows.
LRESULT MonthYearProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const RegisterPeriod& period = ExpenseRegisterPeriod();
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(window);
        SendDlgItemMessage(window, kYearCombo, CB_LIMITTEXT, 5);
        // Years run from newest to oldest. For a period in 2024 the list goes from 2144 down to
        // 1945, 200 entries, and 2024 stands at index 120, which is why kYearsAbove also serves as
        // the selection index.
        for (int year = period.year + kYearsAbove; year >= period.year - kYearsBelow; --year) {
            const std::string text = std::to_string(year);
            SendDlgItemMessage(window, kYearCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        SendDlgItemMessage(window, kYearCombo, CB_SETCURSEL, kYearsAbove);
        SetDlgItemText(window, kYearCombo, std::to_string(period.year));
        for (int month = 1; month <= 12; ++month) {
            const std::string name = MonthName(month);
            SendDlgItemMessage(window, kMonthCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        }
        SendDlgItemMessage(window, kMonthCombo, CB_SETCURSEL, static_cast<WPARAM>(period.month - 1));
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        int year = period.year;
        // Checked before anything is stored, so a refused year leaves the month unchanged as well.
        if (!ParseRegisterYear(GetDlgItemText(window, kYearCombo), &year)) {
            // The screen stays with what was typed; the register keeps its year.
            ShowInfoMessage(kTextYearRefused);
            return 0;
        }
        const int month = static_cast<int>(SendDlgItemMessage(window, kMonthCombo, CB_GETCURSEL)) + 1;
        ExpenseRegisterPeriod().year = year;
        // With nothing selected the combo answers -1, which makes month 0; the register then keeps
        // its month while the new year still counts.
        if (month >= 1 && month <= 12) ExpenseRegisterPeriod().month = month;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

// ---- Document ------------------------------------------------------------------------

CIncomeExpenseDoc::CIncomeExpenseDoc()
{
    documentKind_ = kDocumentIncomeExpense;
    descriptionId_ = kExpensesWindowDescription;
    // Kept 0-based like the combo's index, while the period counts from 1: March is stored as 2.
    listSettings_[0] = ExpenseRegisterPeriod().month - 1;
}

bool CIncomeExpenseDoc::OnNewDocument()
{
    if (!CBaseOleDocument::OnNewDocument()) return false;
    buttons_ = {0, kPreviousMonthCommand, kNextMonthCommand, kMonthAndYearCommand};
    viewBarBitmaps_[0] = 212;
    viewBarBitmaps_[1] = 239;
    viewBarBitmaps_[2] = 238;
    return true;
}

// Refills the combo from scratch, so it can be called again without doubling the months. Returns
// the number of entries, or 0 without a combo.
int CIncomeExpenseDoc::FillMonthCombo(QComboBox* combo)
{
    if (!combo) return 0;
    combo->clear();
    for (int month = 1; month <= 12; ++month) combo->addItem(AnsiToQString(MonthName(month).c_str()), month - 1);
    combo->setCurrentIndex(ExpenseRegisterPeriod().month - 1);
    return combo->count();
}

// ---- View ----------------------------------------------------------------------------

CIncomeExpenseView::CIncomeExpenseView()
{
    SetViewKind(kKindIncomeExpense);
    firstTipId_ = kFirstTip;
    lastTipId_ = kFirstTip + kTipCount;
    // The clock's milliseconds pick the first tip, so it varies from one opening to the next. A
    // reading of 1000 leaves 10 after division by 11 and gives tip 40410; the result stays within
    // 40400 to 40410.
    nextTipId_ = kFirstTip + static_cast<int>(QDeadlineTimer::current().deadline() % kTipCount);
    MapMessage(WM_ACTIVATE_DATA_WINDOW, [this](WPARAM, LPARAM) -> LRESULT {
        ActivateDataWindow(GetSafeHwnd());
        return 1;
    });
    for (int command : {kPreviousMonthCommand, kNextMonthCommand, kMonthAndYearCommand, kPrintCommand})
        MapUpdate(static_cast<UINT>(command),
                  [this, command](CCmdUI* ui) { ui->Enable(IsCommandEnabled(command) != 0); });
    // Kept apart from the commands above because it needs an installed transfer handler as well as
    // a list.
    MapUpdate(kTransferCommand, [](CCmdUI* ui) {
        ui->Enable(ExpenseListWindow() && GetCalendarTransferHandlers().register_ != nullptr);
    });
}

CIncomeExpenseView::~CIncomeExpenseView() = default;

// The order matters: classes and files first, then the view's handle, then the body, whose
// creation builds the host and the list before it returns. The window slot and the menu change
// only once all that has worked. Returning -1 refuses the view.
int CIncomeExpenseView::OnCreate()
{
    if (CBaseView::OnCreate() == -1) return -1;
    if (!RegisterExpenseClasses() || OpenExpenseFiles() != 0) return -1;
    SetViewKind(kKindIncomeExpense);
    State().view = GetSafeHwnd();
    body_ = CreateWindowEx(0, kExpenseBodyClass, "", WS_CHILD | WS_VISIBLE, 0, 0, width(), height(), GetSafeHwnd(),
                           kBodyId);
    // No body means that this view will not be used, so the open made above is given back here.
    if (!body_) {
        CloseExpenseFiles();
        return -1;
    }
    // From here on OpenIncomeExpenseView can find this view.
    SetWindowTableSlot(kKindIncomeExpense, GetSafeHwnd());
    EnableExpenseMenuItem(false);
    return 0;
}

void CIncomeExpenseView::OnInitialUpdate()
{
    CBaseView::OnInitialUpdate();
    // On a personal page there is no register frame around the view, so the cast gives null and no
    // placement is applied.
    if (auto* frame = dynamic_cast<CIncomeExpenseWnd*>(GetParentFrame())) frame->ApplySavedPlacement();
    // Must precede the document's part, which fills the combo and sets the label made here.
    BuildViewBar();
    auto* document = dynamic_cast<CIncomeExpenseDoc*>(GetDocument());
    if (document) {
        document->SetListSetting(ExpenseRegisterPeriod().month - 1, 1);
        document->FillMonthCombo(combo_);
        // The document's own caption wins; the standard filter label stands in when it is empty.
        const std::string label = document->GetCaption1();
        label_->setText(AnsiToQString((label.empty() ? ProgramString(kFilterLabelText) : label).c_str()));
        const char* title = GetText(kTitleText);
        document->SetTitle(title && *title ? title : "Expenses");
    }
    LayoutView(width(), height());
}

void CIncomeExpenseView::OnActivateView(bool activate, CView* activated, CView* deactivated)
{
    // A tip comes when the user turns to the register from another kind of window.
    if (activate && activated != deactivated) ShowNextTip(0);
    if (activate) ShowRegisterInPersonalWindow(this, kPersonalExpensesKind);
    CBaseView::OnActivateView(activate, activated, deactivated);
}

void CIncomeExpenseView::BuildViewBar()
{
    // The bar is built once, so a repeated call keeps the combo and its connection.
    if (bar_) return;
    const ChoiceViewBar made =
        BuildChoiceViewBar(this, viewBar_ ? viewBar_.widget() : nullptr, "ExpenseViewBar",
                           {kExpenseMonthLabel, kLabelWidth, kExpenseMonthCombo, kComboWidth},
                           {kPreviousMonthCommand, kNextMonthCommand, kMonthAndYearCommand},
                           [this](int index, int) { OnMonthChosen(index); });
    bar_ = made.bar;
    label_ = made.label;
    combo_ = made.combo;
    viewBarHeight_ = kViewBarHeight;
}

int CIncomeExpenseView::LayoutView(int width, int height)
{
    // The list sits in the body rather than in the view, so the base view's layout
    // does not move it: the body starts below whichever bar the window shows.
    int top = 0;
    // The register places its own bar when the window has no shared view bar. Otherwise the base
    // view does the layout, and room is left only if view bars are set to show in windows and this
    // one is visible.
    if (bar_ && !viewBar_) {
        bar_->setGeometry(0, 0, width, kViewBarHeight);
        top = kViewBarHeight;
    } else {
        CBaseView::LayoutView(width, height);
        if (viewBar_ && GetViewBarInWindows() == 1 && IsViewBarVisible()) top = viewBarHeight_;
    }
    // In a view 400 high with the bar shown, the body gets 370. A view only 20 high would give
    // -10, so the height is held at 0.
    if (body_) MoveWindow(body_, 0, top, width, std::max(0, height - top), true);
    return 1;
}

// Copies the period into the combo and the document, never the other way. Should setting the index
// call OnMonthChosen, the month already matches the period there and a second identical
// setCurrentIndex changes nothing, so the calls end.
void CIncomeExpenseView::SelectRegisterMonth()
{
    if (combo_) combo_->setCurrentIndex(ExpenseRegisterPeriod().month - 1);
    if (auto* document = dynamic_cast<CIncomeExpenseDoc*>(GetDocument()))
        document->SetListSetting(ExpenseRegisterPeriod().month - 1, 1);
}

void CIncomeExpenseView::OnMonthChosen(int index)
{
    const int month = index + 1;
    // Covers an index of -1, which a combo without a selection reports, and a choice of the month
    // already shown. Both only bring the combo back in line, without reading the register again.
    if (month < 1 || month > 12 || month == ExpenseRegisterPeriod().month) {
        SelectRegisterMonth();
        return;
    }
    // Set before the headings and the reload, since both read the period.
    ExpenseRegisterPeriod().month = month;
    SetRegisterColumnHeadings(ExpenseListWindow());
    ReloadExpenseRegister();
    SelectRegisterMonth();
    // Reaches the list by way of focusInEvent, which passes focus to the host, and the host passes
    // it on.
    setFocus();
}

bool CIncomeExpenseView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int command = LOWORD(wParam);
    HWND list = ExpenseListWindow();
    switch (command) {
    case kPreviousMonthCommand:
    case kNextMonthCommand:
        // StepRegisterMonth takes care of headings, rows and focus; only the combo and the
        // document are left to update.
        StepRegisterMonth(command == kPreviousMonthCommand ? 1 : 0);
        SelectRegisterMonth();
        return true;
    case kMonthAndYearCommand:
        // The screen has changed only the period, so headings, rows and combo are refreshed here.
        // When it is cancelled nothing is read again.
        if (RunMonthYearScreen(GetSafeHwnd())) {
            SetRegisterColumnHeadings(list);
            ReloadExpenseRegister();
            SelectRegisterMonth();
            if (State().host) SetFocus(State().host);
        }
        return true;
    case kPrintCommand:
        // Fired at the list instead of printed directly, so that ExpenseListEvent handles it like
        // any other list event.
        if (list) FireListWindowEvent(kPrintEvent, list, kEveryEvent, 0, nullptr);
        return true;
    case kTransferCommand:
        if (list) FireListWindowEvent(kTransferEvent, list, kEveryEvent, 0, nullptr);
        return true;
    default: break;
    }
    // Other commands go to the list first; a nonzero answer means that it took the command, and
    // only the rest reach the base view.
    if (list && ::SendMessage(list, WM_COMMAND, static_cast<WPARAM>(command), 0) != 0) return true;
    return CBaseView::OnCommand(wParam, lParam);
}

int CIncomeExpenseView::IsCommandEnabled(int command)
{
    switch (command) {
    case kPreviousMonthCommand:
    case kNextMonthCommand:
    case kMonthAndYearCommand:
    // These commands act on the list, so they are off when the register could not load one.
    case kPrintCommand: return ExpenseListWindow() ? 1 : 0;
    default: return CBaseView::IsCommandEnabled(command);
    }
}

// Returns 1 once the body has been told. Without a body, or for other codes, the base view
// answers.
int CIncomeExpenseView::OnViewBarNotify(int code)
{
    if ((code == kUserLoggedIn || code == kFolderOpened) && body_) {
        ::SendMessage(body_, static_cast<UINT>(code), 0, 0);
        return 1;
    }
    return CBaseView::OnViewBarNotify(code);
}

void CIncomeExpenseView::OnDestroy()
{
    CBaseView::OnDestroy();
    HWND self = GetSafeHwnd();
    // Slot and handle are cleared only if they still name this view, so that a register opened in
    // the meantime keeps its entries.
    if (GetWindowTableSlot(kKindIncomeExpense) == self) SetWindowTableSlot(kKindIncomeExpense, HWND());
    if (State().view == self) State().view = HWND();
    EnableExpenseMenuItem(true);
}

void CIncomeExpenseView::focusInEvent(QFocusEvent* event)
{
    CBaseView::focusInEvent(event);
    // Focus given to the view would stop there, so it is handed to the host and from there to the
    // list.
    if (State().host && State().view == GetSafeHwnd()) SetFocus(State().host);
}

// ---- Frame ---------------------------------------------------------------------------

CIncomeExpenseWnd::CIncomeExpenseWnd() { windowCommandId = kExpensesWindowDescription; }

int CIncomeExpenseWnd::NotifyActiveView(int code)
{
    if (code == kFolderOpened) {
        // A trial open after a folder change: if the register's files cannot be opened there, the
        // window closes. If they can, this extra open is given back at once.
        if (OpenExpenseFiles() != 0) {
            close();
            return 0;
        }
        CloseExpenseFiles();  // the view keeps its own open
        EnableExpenseMenuItem(false);
    }
    return CBaseMDIChildWnd::NotifyActiveView(code);
}

void CIncomeExpenseWnd::ApplySavedPlacement()
{
    QMdiArea* area = mdiArea();
    // A true result means that the frame was saved minimized. Otherwise it is maximized if the
    // active window is another one that is maximized, so that the new window matches it.
    if (PlaceFrameAsSaved(this, kPlacementText)) showMinimized();
    else if (area && area->activeSubWindow() && area->activeSubWindow() != this &&
             area->activeSubWindow()->isMaximized())
        showMaximized();
}

void SetExpenseWindowMenuSeam(std::function<void(unsigned command, unsigned flags)> enableItem)
{
    windowMenuSeam = std::move(enableItem);
}

CDocTemplate* CreateIncomeExpenseTemplate(int resource)
{
    return new CMultiDocTemplate(
        static_cast<UINT>(resource), [] { return new CIncomeExpenseDoc; }, [] { return new CIncomeExpenseWnd; },
        [] { return new CIncomeExpenseView; });
}

void InstallExpensePersonalPage()
{
    // Uses the same document and view as the MDI window but no frame, so view code must cope with
    // a parent that is not a CIncomeExpenseWnd.
    SetPersonalPageMaker(kPersonalSelectExpenses,
                        {[] { return new CIncomeExpenseDoc; }, [] { return new CIncomeExpenseView; }});
}

// ---- The open register ---------------------------------------------------------------

CIncomeExpenseView* OpenIncomeExpenseView()
{
    // Gives null when the slot is empty or holds another kind of window, so callers must test the
    // result.
    return dynamic_cast<CIncomeExpenseView*>(GetWindowTableSlot(kKindIncomeExpense).widget());
}

// Tied to the view as well as the list: once the view has cleared its handle in OnDestroy, callers
// get null even if the list's handle is still recorded.
HWND ExpenseListWindow() { return State().view ? State().list : HWND(); }

// Only the month and year columns depend on the period; the label heading in column 0 stays as
// DefineExpenseColumns set it.
void SetRegisterColumnHeadings(HWND list)
{
    if (!list) return;
    const RegisterPeriod& period = ExpenseRegisterPeriod();
    SetListColumnHeading(list, 1, MonthName(period.month).c_str(), true);
    SetListColumnHeading(list, 2, YearHeading(period.year).c_str(), true);
}

// Reads the rows again for the current period. Without a list it does nothing, so it may be called
// at any time. Headings and combo are not touched; callers that change the period refresh those
// themselves.
void ReloadExpenseRegister()
{
    HWND list = ExpenseListWindow();
    if (!list) return;
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    // The push keeps the load from disturbing whatever item list was current. The list's
    // current-item reference is passed in because the reload replaces the rows it may point to.
    LoadExpenseRegister(list, 1, GetListWindowCurrentItemRef(list));
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    RepaintListWindow(list, false);
}

// Nonzero steps back, zero forward. The period moves even when no list is open; the combo is left
// to the caller.
void StepRegisterMonth(int previous)
{
    MoveRegisterMonth(previous != 0);
    HWND list = ExpenseListWindow();
    if (!list) return;
    SetRegisterColumnHeadings(list);
    ReloadExpenseRegister();
    if (State().host) SetFocus(State().host);
}

// Returns 1 once the account has been stored, and 0 if the screen was cancelled, the code was left
// empty or the insert failed. In those cases the list is not touched.
int RunNewAccountScreen(HWND owner, HWND list)
{
    NewAccountChoice choice;
    // One byte more than the field's limit, so that a code of full length keeps its terminator.
    char code[kExpenseCodeLength + 1] = {};
    char description[kExpenseDescriptionLength + 1] = {};
    // Set before the screen is loaded so that its procedure can use it from the first message, and
    // cleared on each way out because choice is a local.
    newAccount = &choice;
    PVSCREEN screen = PvLoadScreen(nullptr, kNewAccountScreen, owner, &NewAccountProc);
    if (!screen) {
        newAccount = nullptr;
        ReportDialogCreateFailure();
        return 0;
    }
    PushHelpContext(kNewAccountHelp);
    PvBindField(screen, kCodeField, code, kExpenseCodeLength);
    PvBindField(screen, kDescriptionField, description, kExpenseDescriptionLength);
    const INT_PTR result = PvRunModal(screen);
    PopHelpContext();
    newAccount = nullptr;
    if (result != 1 || code[0] == '\0') return 0;
    if (InsertExpenseAccount(choice.kind, code, description, choice.isPrivate) != 0) return 0;
    IncomeExpenseRecord account{};
    InitIncomeExpenseRecord(&account);
    account.kind = static_cast<uint16_t>(choice.kind);
    std::strncpy(account.name, code, kExpenseCodeLength);
    SetAccountDescription(&account, description);
    // The account is already stored here, so the new row is a matter of display only and the
    // result is 1 either way. The list's rows are loaded into the pushed item list, extended and
    // stored back.
    if (list && PushItemList()) {
        LoadListWindowList(list);
        ItemNode* node = AppendAccountRow(account);
        StoreListWindowList(list);
        // Makes the new account the current row, and the reset view below is given the same node.
        if (node)
            if (ItemNode** current = GetListWindowCurrentItemRef(list)) *current = node;
        ResetListWindowView(list, node, true, true);
        if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    }
    return 1;
}

// Returns 1 when the edit was finished and 0 when none took place. The reload flag is separate: it
// can be set with either result and tells the caller to read the whole register again.
int RunAccountMonthScreen(HWND owner, HWND list, ItemNode* node, bool* reload)
{
    *reload = false;
    RegisterRow* row = RegisterRowOf(node);
    // Heading and total rows have no month to edit, as only account rows carry isAccount.
    if (!row || !row->isAccount) return 0;
    AccountMonthEdit edit;
    // A refusal leaves the list alone. Any outcome besides started and refused asks for a reload,
    // since the rows shown may no longer match the register.
    switch (BeginAccountMonthEdit(row->kind, row->code, &edit)) {
    case EditStart::kStarted: break;
    case EditStart::kRefused: return 0;
    default: *reload = true; return 0;
    }
    monthEdit = &edit;
    PVSCREEN screen = PvLoadScreen(nullptr, kAccountMonthScreen, owner, &AccountMonthProc);
    if (!screen) {
        monthEdit = nullptr;
        // An edit that was begun must be either finished or cancelled, so each early exit from
        // here on calls this.
        CancelAccountMonthEdit();
        ReportDialogCreateFailure();
        return 0;
    }
    PushHelpContext(kAccountMonthHelp);
    const INT_PTR result = PvRunModal(screen);
    PopHelpContext();
    monthEdit = nullptr;
    if (result != 1) {
        CancelAccountMonthEdit();
        return 0;
    }
    if (list && PushItemList()) {
        LoadListWindowList(list);
        // Runs while the list's rows are loaded, because it works on this row of theirs.
        FinishAccountMonthEdit(&edit, row, reload);
        if (!*reload) {
            // The sorted mark is cleared before sorting, as the edit may have changed what the row
            // is ordered by, such as its kind. A requested reload makes both the sort and the
            // repaint pointless.
            SetItemListSorted(0);
            SortItemList(&CompareRegisterRows);
        }
        StoreListWindowList(list);
        if (!PopItemList()) ReportError(kPopFailed, 0, 1);
        if (!*reload) RepaintListWindow(list, false);
    } else {
        // Without a list to update, the edit must still be finished or the user's changes would be
        // lost.
        FinishAccountMonthEdit(&edit, row, reload);
    }
    return 1;
}

// A result of 1 means that MonthYearProc has already stored the new period; the caller must then
// refresh headings, rows and combo.
int RunMonthYearScreen(HWND owner)
{
    PVSCREEN screen = PvLoadScreen(nullptr, kMonthYearScreen, owner, &MonthYearProc);
    if (!screen) {
        ReportDialogCreateFailure();
        return 0;
    }
    PushHelpContext(kMonthYearHelp);
    const INT_PTR result = PvRunModal(screen);
    PopHelpContext();
    return result == 1 ? 1 : 0;
}
