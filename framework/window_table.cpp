/*
 * Keeps one handle for each open view window and answers questions in both directions: from a
 * window kind to its view and list, and from a window back to its kind. Slots 0 to 11 are indexed
 * by kind, and slots 12 and 13 point at the views that the item lookups start from. Lists are not
 * stored; they are found again on each call by walking the view's child widgets. Reading a view's
 * current item switches the current item list for a moment, so that lookup is wrapped in a push
 * and a pop.
 */
#include "framework/window_table.h"

#include "core/error_report.h"
#include "core/main_frame_seams.h"
#include "framework/framework_seams.h"
#include "framework/list_loader.h"
#include "framework/list_window.h"

#include <QWidget>

#include <array>

namespace {

std::array<HWND, kWindowTableSlots>& Table()
{
    // Built on the first call, so the table can be used from any static initialiser too.
    static std::array<HWND, kWindowTableSlots> table;
    return table;
}

// Indexed by WindowKind, so the order must follow the enum: entry 5, the Calendar, is 32771.
constexpr std::array<int, kWindowKindCount> kOpeningCommands = {
    32774, 32775, 32773, 32776, 32777, 32771, 32778, 32779, 32772, 32825, 34605, 34156};

int CalendarView()
{
    const auto& seam = GetFrameworkSeams().calendarViewType;
    return seam ? seam() : 0;
}

// Only the monthly and two-month views answer false; the 0 that stands for an unset seam answers
// true.
bool CalendarShowsList()
{
    const int view = CalendarView();
    return view != kCalendarMonthly && view != kCalendarTwoMonth;
}

// Searches the twelve kind slots only, so a view held just in slot 12 or 13 gives -1. The null
// test is needed because empty slots are null and would match a null window.
int SlotHolding(HWND window)
{
    if (!window)
        return -1;
    for (int kind = 0; kind < kWindowKindCount; ++kind)
        if (Table()[kind] == window)
            return kind;
    return -1;
}

ItemNode* CurrentItemOfView(HWND view)
{
    if (!view)
        return nullptr;
    // When the push fails nothing was saved, so the function leaves before the pop.
    if (!PushItemList()) {
        ReportError(32772, 0, 2);
        return nullptr;
    }
    ItemNode* node = nullptr;
    if (HWND list = GetViewListWindow(view)) {
        if (ItemNode** current = BindListWindowList(list))
            node = *current;
    }
    // A failed pop is only reported; the node found before it is still returned.
    if (!PopItemList())
        ReportError(32773, 0, 1);
    return node;
}

}  // namespace

int WindowKindCommand(int kind)
{
    return kind >= 0 && kind < kWindowKindCount ? kOpeningCommands[kind] : 0;
}

int WindowKindOfCommand(int command)
{
    for (int kind = 0; kind < kWindowKindCount; ++kind)
        if (kOpeningCommands[kind] == command)
            return kind;
    return -1;
}

HWND GetWindowTableSlot(int slot)
{
    return slot >= 0 && slot < kWindowTableSlots ? Table()[slot] : HWND();
}

void SetWindowTableSlot(int slot, HWND window)
{
    if (slot >= 0 && slot < kWindowTableSlots)
        Table()[slot] = window;
}

HWND GetCurrentEntryView() { return Table()[kCurrentEntryViewSlot]; }
void SetCurrentEntryView(HWND window) { Table()[kCurrentEntryViewSlot] = window; }
HWND GetMainListView() { return Table()[kMainListViewSlot]; }
void SetMainListView(HWND window) { Table()[kMainListViewSlot] = window; }

void ClearWindowTable()
{
    Table().fill(HWND());
}

ItemNode* GetCurrentEntryItem() { return CurrentItemOfView(GetCurrentEntryView()); }
ItemNode* GetMainListItem() { return CurrentItemOfView(GetMainListView()); }

HWND GetFirstChildWindow(HWND window)
{
    // Children that are windows in their own right, such as dialogs parented to this widget, are
    // passed over.
    QWidget* widget = window.widget();
    if (widget == nullptr)
        return {};
    for (QObject* child : widget->children())
        if (auto* childWidget = qobject_cast<QWidget*>(child); childWidget != nullptr && !childWidget->isWindow())
            return childWidget;
    return {};
}

HWND GetViewListChild(HWND view)
{
    QWidget* widget = view.widget();
    if (widget == nullptr)
        return {};
    // A view that lays other panes beside its list (the E-mail view's bar and
    // folder tree) raises the list over them, which puts it after them.
    for (QObject* child : widget->children())
        if (auto* childWidget = qobject_cast<QWidget*>(child); childWidget != nullptr && !childWidget->isWindow() &&
                                                               GetListWindowData(HWND(childWidget)) != nullptr)
            return HWND(childWidget);
    return GetFirstChildWindow(view);
}

HWND GetKindListWindow(int kind)
{
    if (kind < 0 || kind >= kWindowKindCount)
        return {};
    HWND view = Table()[kind];
    if (!view)
        return {};
    // For the two nested kinds this is the first of three steps down: view, child, grandchild,
    // then the list. Other kinds look for a list window among the view's direct children.
    HWND list = kind == kKindCalendar || kind == kKindIncomeExpense ? GetFirstChildWindow(view) : GetViewListChild(view);
    if (kind == kKindCalendar || kind == kKindIncomeExpense)
        list = GetFirstChildWindow(GetFirstChildWindow(list));
    return list;
}

int GetViewWindowKind(HWND window)
{
    const int kind = SlotHolding(window);
    if (kind == kKindCalendar && !CalendarShowsList())
        return -1;
    return kind;
}

// Compares the handle with the list of each kind in turn. The null test comes first because a kind
// without an open view has a null list, which would match.
int GetListWindowKind(HWND list)
{
    if (!list)
        return -1;
    for (int kind = 0; kind < kWindowKindCount; ++kind) {
        if (GetKindListWindow(kind) != list)
            continue;
        if (kind == kKindCalendar && !CalendarShowsList())
            return -1;
        return kind;
    }
    if (CalendarView() == kCalendarDaily) {
        const auto& daily = GetFrameworkSeams().dailyCalendarWindow;
        if (daily && GetFirstChildWindow(daily()) == list)
            return kKindCalendar;
    }
    return -1;
}

int GetActiveWindowKind()
{
    if (!GetMainFrameWindow())
        return -1;
    const auto& active = GetFrameworkSeams().activeDataView;
    return active ? SlotHolding(active()) : -1;
}

int GetWindowKindChecked(HWND window)
{
    if (!GetMainFrameWindow())
        return -1;
    return SlotHolding(window);
}
