/*
 * Builds the Hotlist window: its list with columns, painter and events, and the document, view and
 * frame around it. Creating the view opens the data files, creates the list, registers the view in
 * the window table and sends itself a rebuild message, which runs the range loader on the list.
 * Commands, the filter combo and list events end in the same range and row operations, and the
 * range chosen is shared through CurrentHotlistRange. Other code finds the open Hotlist through
 * the window table slot, so that slot is set before the first build and cleared on destruction.
 * Each successful OpenHotlistFiles needs one CloseHotlistFiles.
 */
#include "tasks/hotlist_window.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <string>
#include <vector>

#include "addressbook/list/address_book_files.h"
#include "addressbook/windows/address_book_window.h"
#include "addressbook/windows/list_popup_menu.h"
#include "addressbook/windows/view_bar.h"
#include "core/error_report.h"
#include "core/fields/list_appearance.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "framework/data_window_operations.h"
#include "framework/frame_placement.h"
#include "framework/list_column_fit.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/document.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/frames.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "tasks/hotlist_operations.h"
#include "tasks/hotlist_print.h"
#include "tasks/hotlist_range.h"
#include "tasks/hotlist_rows.h"
#include "tasks/hotlist_upkeep.h"
#include "tasks/list_bitmaps.h"

namespace {

constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;
constexpr int kUnknownEventMessage = 33246;
constexpr int kPlacementText = 916;
constexpr int kFilterLabelText = 34308;
// The text of a range kind is this number plus the kind, so these texts must keep the order of the
// kinds, as must kFilterNames.
constexpr int kFirstFilterText = 34690;  // Today ... Custom
constexpr int kViewBarHeight = 30;
constexpr int kComboWidth = 120;
constexpr int kEveryEvent = 0xFFFF;
constexpr int kListEventPrintCode = 512;
constexpr int kTransferEvent = 0x1000;
// Null until a handler is registered; the menu command for the transfer is disabled while it is
// null.
HotlistTransferHandler transferHandler = nullptr;
constexpr COLORREF kHeadingColour = 0xFF0000;
constexpr int kHotlistPhoneColumn = 6;
// Indexed by column, not in numerical order: column 3 (text) takes 1960 and column 4 (name) 1959.
constexpr int kHeadingTexts[kHotlistColumnCount] = {1956, 1957, 1958, 1960, 1959, 2097, 2098, 1961};
// Offsets from the end of the date column, whose width DefineHotlistColumns adds. With compact
// dates column 2 ends at 13 + 16 = 29, otherwise at 23 + 16 = 39.
constexpr int kColumnEdges[kHotlistColumnCount] = {0, 11, 16, 36, 48, 60, 74, 79};
constexpr std::uint32_t kColumnFlags[kHotlistColumnCount] = {131, 131, 131, 131, 131, 131, 67, 33};
// 0x1000: the rows are marked to be put out (File > Output Tasks, the transfer).
constexpr std::uint32_t kListOptions = 0x2 | 0x4 | 0x10 | 0x20 | 0x40 | 0x100 | 0x400 | 0x1000 | 0x2000;
// Shown when the text store yields an empty name for a kind.
constexpr const char* kFilterNames[] = {"Today", "Tomorrow", "Yesterday", "This Week", "Next Week", "Custom"};

// Loads each bitmap on first use and keeps it. Only the first letter selects the slot: a name with
// C uses the check mark's, any other the alarm's, so a third bitmap needs a slot of its own.
HBITMAP NamedBitmap(const char* name)
{
    static HBITMAP check = nullptr;
    static HBITMAP alarm = nullptr;
    HBITMAP& slot = name[0] == 'C' ? check : alarm;
    if (!slot) slot = LoadBitmap(nullptr, ResourceId::Named(name));
    return slot;
}

// Walks the columns from left to right; `left` carries the start of the next cell. Each icon moves
// only its cell's left edge, so the text follows it within the same column.
void PaintHotlistRow(HWND, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int lineHeight,
                     const ListColumn* columns, int)
{
    const HotlistItem* item = HotlistRow(node);
    if (!item) return;
    // In a row several lines high an icon keeps the height of one text line, beside the first line
    // of the text.
    const int iconHeight = std::min(lineHeight, height);
    int left = xOffset + charWidth;
    const UINT format = DT_NOPREFIX | (height > lineHeight ? DT_WORDBREAK : DT_SINGLELINE);
    for (int column = 0; column < kHotlistColumnCount; ++column) {
        // The stored edges do not include horizontal scrolling, so xOffset is added. Without
        // column data each cell is 40 pixels wide.
        const int right = columns ? columns[column].rightEdgePx + xOffset : left + 40;
        RECT cell{left, y, right, y + height};
        std::string text = HotlistCellText(node, column);
        if (column == 0 && item->icon > 0) {
            HBITMAP icon = GetListBitmap(item->icon);
            DrawFittedBitmap(dc, icon, left, y, iconHeight, right);
            // The gap is one and a half characters: with a charWidth of 8 the text starts 12
            // pixels after the icon.
            cell.left += FittedBitmapWidth(icon, iconHeight) + charWidth * 3 / 2;
        }
        if (column == 1 && !text.empty()) {
            // A one-digit hour is shifted so that its colon stands under the others'.
            const int hour = item->time.hour;
            // A letter of AM or PM in the text shows that the 12-hour form is in use.
            const bool twelve = text.find_first_of("AaPp") != std::string::npos;
            // The stored hour is 0 to 23. In the 12-hour form 15 reads as 3 and is shifted, while
            // 0 reads as 12 and 22 as 10, so neither is. In the 24-hour form 0 to 9 are shifted.
            const bool oneDigit = twelve ? (hour >= 1 && hour <= 9) || (hour >= 13 && hour <= 21) : hour <= 9;
            if (oneDigit) {
                SIZE wide{}, narrow{};
                GetTextExtentPoint32(dc, "99:99", 5, &wide);
                GetTextExtentPoint32(dc, "9:99", 4, &narrow);
                // The difference between the two widths is one digit in the current font.
                cell.left += wide.cx - narrow.cx;
            }
        }
        if (column == 3 && item->alarm == 1) {
            HBITMAP alarm = NamedBitmap("ALARM");
            DrawFittedBitmap(dc, alarm, left, y, iconHeight, right);
            cell.left += FittedBitmapWidth(alarm, iconHeight) + charWidth;
        }
        if (column == kHotlistCompletedColumn) {
            // The cell text "X" serves the other users of HotlistCellText; on screen the check
            // mark stands for it.
            if (item->completed) DrawFittedBitmap(dc, NamedBitmap("CHECK"), left, y, iconHeight, right);
        } else if (column == 6) {
            DrawText(dc, text.c_str(), -1, &cell, format | DT_RIGHT);
        } else {
            DrawText(dc, text.c_str(), -1, &cell, format);
        }
        // Half a character separates a column from the next.
        left = right + charWidth / 2;
    }
}

void DefineHotlistColumns(HWND list)
{
    SetListColumnCount(list, kHotlistColumnCount);
    // Only the date column depends on the date format, so the other columns keep their widths and
    // move by 10 as a whole.
    const int base = CompactDates ? 13 : 23;
    for (int c = 0; c < kHotlistColumnCount; ++c) {
        const char* heading = GetText(kHeadingTexts[c]);
        DefineListColumn(list, c, base + kColumnEdges[c], kHeadingColour, heading ? heading : "", kColumnFlags[c],
                         c == kHotlistCompletedColumn ? NamedBitmap("CHECK") : nullptr);
    }
}

// Receives what FireListWindowEvent sends and what the list itself reports. The column matters
// only for an open: in the completed column it completes items, elsewhere it opens the row's item.
int HotlistListEvent(int code, ItemNode** current, HWND list, std::intptr_t, std::intptr_t column, void*)
{
    HWND host = GetParent(list);
    switch (code) {
    case kListEventNew: NewHotlistTask(host, list, current, kListEventNew); break;
    case kListEventDrop: NewHotlistTask(host, list, current, kListEventDrop); break;
    case kListEventCommand4: DeleteHotlistItems(list, current); break;
    case kListEventOpen:
        if (column == kHotlistCompletedColumn) CompleteHotlistItems(list);
        else OpenHotlistItem(host, list, current);
        break;
    case kListEventPrintCode: RunHotlistPrint(list); break;
    case kTransferEvent:
        if (transferHandler) transferHandler(list);
        // 0 counts the current item list as it stands, without saving it or loading the window's
        // list again.
        UpdateHotlistTitle(0);
        break;
    default: ShowInfoMessage(kUnknownEventMessage); break;
    }
    return -1;
}

}  // namespace

void SetHotlistTransferHandler(HotlistTransferHandler handler) { transferHandler = handler; }
HotlistTransferHandler GetHotlistTransferHandler() { return transferHandler; }

// ---- Document ------------------------------------------------------------------------

CHotlistDoc::CHotlistDoc()
{
    documentKind_ = kDocumentHotlist;
    descriptionId_ = kHotlistWindowCommand;
    // The range outlives the window, so a newly opened Hotlist starts with the kind used last.
    listSettings_[0] = CurrentHotlistRange().kind;
}

bool CHotlistDoc::OnNewDocument()
{
    if (!CBaseOleDocument::OnNewDocument()) return false;
    buttons_ = {0, kBuildHotlistCommand, kViewInAddressBookCommand, kRefreshHotlistCommand};
    viewBarBitmaps_[0] = 209;
    viewBarBitmaps_[1] = 233;
    viewBarBitmaps_[2] = 232;
    return true;
}

// The kind is stored as item data, and the selection is looked up by it and not by index. A
// negative filter selects nothing. Answers the number of entries, 0 without a combo.
int CHotlistDoc::FillRangeCombo(QComboBox* combo)
{
    if (!combo) return 0;
    combo->clear();
    for (int kind = kRangeToday; kind <= kRangeCustom; ++kind) {
        std::string name = ProgramString(kFirstFilterText + kind);
        combo->addItem(AnsiToQString((name.empty() ? kFilterNames[kind] : name).c_str()), kind);
    }
    combo->setCurrentIndex(Filter() < 0 ? -1 : combo->findData(Filter()));
    return combo->count();
}

// ---- View ----------------------------------------------------------------------------

CHotlistView::CHotlistView()
{
    SetViewKind(kKindHotlist);
    MapMessage(WM_HOTLIST_LIST_EVENT, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
        // The low word is the clicked column, which decides what an open does.
        HWND list = HandleFromParam(static_cast<std::intptr_t>(lParam));
        // The high word is the event code and the low word the column. A message without a list
        // handle is meant for this view's own list.
        FireListWindowEvent(HIWORD(wParam), list ? list : list_, 0, LOWORD(wParam), nullptr);
        return 0;
    });
    MapMessage(WM_LIST_EVENT, [this](WPARAM, LPARAM lParam) -> LRESULT {
        OnEntryChanged(static_cast<int>(lParam));
        return 0;
    });
    MapMessage(WM_HOTLIST_REBUILD, [this](WPARAM, LPARAM) -> LRESULT {
        // The range is reset only for the first build; later rebuilds, such as those after a login
        // or a folder change, keep what the user chose.
        if (HotlistFirstBuild()) {
            ResetHotlistRange();
            HotlistFirstBuild() = false;
        }
        // Set before the command runs, because the loader is started by that command.
        HotlistSynchronousStart() = true;
        RunRangeCommand(kRefreshHotlistCommand);
        return 0;
    });
    MapMessage(WM_HOTLIST_NEW_TASK, [this](WPARAM, LPARAM) -> LRESULT {
        // Takes the route of an entry dropped on the list, so HotlistListEvent starts the new
        // task. It is posted, and so runs after the present message is done.
        PostMessage(WM_HOTLIST_LIST_EVENT, MAKEWPARAM(0, kListEventDrop), HandleToParam(list_));
        return 0;
    });
    MapMessage(WM_ACTIVATE_DATA_WINDOW, [this](WPARAM, LPARAM) -> LRESULT {
        ActivateDataWindow(GetSafeHwnd());
        return 1;
    });
    MapMessage(WM_QUERY_SHOWN, [this](WPARAM, LPARAM) -> LRESULT {
        // The view can sit several widgets deep, so the parents are searched for the MDI window.
        // Not minimized counts as shown, and so does a view outside any MDI window.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (qobject_cast<QMdiSubWindow*>(w)) return w->isMinimized() ? 0 : 1;
        return 1;
    });
    MapMessage(WM_LIST_QUERY_DRAG, [](WPARAM, LPARAM) -> LRESULT { return 1; });
    for (int command : {kBuildHotlistCommand, kRefreshHotlistCommand, kViewInAddressBookCommand, kCompleteCommand,
                        kChangeCodeCommand, kRemoveRowsCommand, kToggleOverdueCommand, kHotlistPrintCommand})
        MapUpdate(static_cast<UINT>(command), [this, command](CCmdUI* ui) {
            ui->Enable(IsCommandEnabled(command) != 0);
            if (command == kToggleOverdueCommand) ui->SetCheck(CurrentHotlistRange().includeOverdue ? 1 : 0);
        });
    MapUpdateRange(kFirstRangeCommand, kLastRangeCommand, [](CCmdUI* ui) {
        ui->Enable(true);
        // Only the command of the current kind is checked: the kind is the command's distance from
        // kFirstRangeCommand.
        ui->SetCheck(CurrentHotlistRange().kind == static_cast<int>(ui->m_nID) - kFirstRangeCommand ? 1 : 0);
    });
    MapListPrintUpdates(*this);
    MapUpdate(10177, [](CCmdUI* ui) { ui->Enable(transferHandler != nullptr); });
}

CHotlistView::~CHotlistView() = default;

CHotlistDoc* CHotlistView::GetHotlistDocument() const { return dynamic_cast<CHotlistDoc*>(GetDocument()); }

// An answer of -1 gives the window up. The files come first because the build reads them; if the
// list cannot be created they are closed again here.
int CHotlistView::OnCreate()
{
    if (CBaseView::OnCreate() == -1) return -1;
    if (OpenHotlistFiles() != 0) return -1;
    SetViewKind(kKindHotlist);
    LoadListBitmap(kAllListBitmaps);
    list_ = CreateHotlistList(GetSafeHwnd());
    if (!list_) {
        CloseHotlistFiles(HWND());
        return -1;
    }
    SetListRightClickHandler(list_, &ShowListPopupMenu);
    // Must come before the rebuild message: OpenHotlistView finds the view only through this slot,
    // and the title update depends on it.
    SetWindowTableSlot(kKindHotlist, GetSafeHwnd());
    // Sent and not posted, so the first build has been started before OnCreate returns.
    SendMessage(WM_HOTLIST_REBUILD, 1, 0);
    return 0;
}

void CHotlistView::OnInitialUpdate()
{
    CBaseView::OnInitialUpdate();
    if (auto* frame = dynamic_cast<CHotlistWnd*>(GetParentFrame())) frame->ApplySavedPlacement();
    // Creates combo_ and label_, which the next lines fill. The placement is applied earlier, so
    // the final layout uses the frame's restored size.
    BuildViewBar();
    if (CHotlistDoc* document = GetHotlistDocument()) {
        document->FillRangeCombo(combo_);
        const std::string label = document->GetCaption1();
        label_->setText(AnsiToQString((label.empty() ? ProgramString(kFilterLabelText) : label).c_str()));
    }
    UpdateHotlistTitle(1);
    LayoutView(width(), height());
}

void CHotlistView::BuildViewBar()
{
    // A second call must not create another bar.
    if (bar_) return;
    const ChoiceViewBar made = BuildChoiceViewBar(
        this, viewBar_ ? viewBar_.widget() : nullptr, "HotlistViewBar", {0, 0, kHotlistFilterComboId, kComboWidth},
        {kBuildHotlistCommand, kViewInAddressBookCommand, kRefreshHotlistCommand},
        [this](int, int kind) { SelectRangeKind(kind); });
    bar_ = made.bar;
    label_ = made.label;
    combo_ = made.combo;
    viewBarHeight_ = kViewBarHeight;
}

int CHotlistView::LayoutView(int width, int height)
{
    // The bar takes the top 30 pixels only when it lies directly in the view; when it was given
    // viewBar_ as its host, the base class lays out the window.
    if (!bar_ || viewBar_) return CBaseView::LayoutView(width, height);
    bar_->setGeometry(0, 0, width, kViewBarHeight);
    if (list_) LayoutListWindow(GetSafeHwnd(), width, height, kViewBarHeight);
    return 1;
}

// -1 means no filter, and also "not found", which leaves the combo without a selection.
int CHotlistView::FindFilterIndex(int kind) const { return combo_ && kind != -1 ? combo_->findData(kind) : -1; }

void CHotlistView::SelectFilterFromDocument()
{
    CHotlistDoc* document = GetHotlistDocument();
    if (combo_ && document) combo_->setCurrentIndex(FindFilterIndex(document->Filter()));
}

// Called by the combo. A fixed kind is recorded in the document before its build is started.
void CHotlistView::SelectRangeKind(int kind)
{
    CurrentHotlistRange().kind = kind;
    CHotlistDoc* document = GetHotlistDocument();
    if (kind == kRangeCustom) {
        // A custom range can end with -1. The document then keeps its former filter, and the next
        // line sets the combo back to it, since the user's choice has already changed what the
        // combo shows.
        if (RunRangeCommand(kBuildHotlistCommand) != -1 && document) document->SetFilter(kRangeCustom);
        SelectFilterFromDocument();
        return;
    }
    if (document) document->SetFilter(kind);
    SelectFilterFromDocument();
    RunRangeCommand(kFirstRangeCommand + kind);
}

int CHotlistView::RunRangeCommand(int command) { return RunHotlistRangeCommand(list_, command); }

void CHotlistView::EndBuild(bool keep)
{
    HotlistRangeLoader* loader = GetHotlistLoader();
    // There is one loader for the program; a build that fills another list is left running.
    if (!loader || loader->GetListWindow() != list_) return;
    // An ended build counts as stopped: it writes no reminder marker.
    ItemListState discard;
    InitItemListState(&discard);
    EndHotlistLoader(keep ? nullptr : &discard);
}

void CHotlistView::OnActivateView(bool activate, CView* activated, CView* deactivated)
{
    if (activate) {
        UpdateHotlistTitle(1);
        // From now on the windows that follow the current entry read it from the Hotlist's current
        // row.
        SetCurrentEntryView(GetSafeHwnd());
        SetMainListView(GetSafeHwnd());
        // Posted so that the followers are told after the activation is complete; it arrives in
        // OnEntryChanged with code 0.
        PostMessage(WM_LIST_EVENT, 0, 0);
    }
    CBaseView::OnActivateView(activate, activated, deactivated);
}

void CHotlistView::OnEntryChanged(int eventCode)
{
    // As the Address Book's: the windows that follow the entry, the tool windows
    // and other programs' hot links.
    RelayCurrentEntry(GetSafeHwnd(), eventCode,
                      {kKindContacts, kKindUserFields, kKindNotes, kKindDocuments, kKindEmail, kKindRelatedEntries});
}

// Shared commands are tried first, then the Hotlist's own, then the ranges, then the list window,
// and the base class last. The first to handle a command ends the search.
bool CHotlistView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int command = LOWORD(wParam);
    if (RunOpenFollowingCommand(command, 10050)) return true;
    if (RunListPrintMenuCommand(GetSafeHwnd(), command, 1)) return true;
    switch (command) {
    case kChangeCodeCommand: ChangeHotlistItemCode(list_, GetMainFrameWindow()); return true;
    case kCompleteCommand: CompleteHotlistItems(list_); return true;
    // Printing goes through the list's event procedure, so the menu and the list start it the same
    // way.
    case kHotlistPrintCommand: FireListWindowEvent(kListEventPrintCode, list_, kEveryEvent, 0, nullptr); return true;
    case 10177: FireListWindowEvent(kTransferEvent, list_, kEveryEvent, 0, nullptr); return true;
    case kRemoveRowsCommand:
        // The typed search text refers to rows that may be about to go.
        ClearListTypeAhead(list_);
        RemoveMarkedHotlistRows(list_);
        // The current row may have been among those removed, so the followers are told to read the
        // entry again.
        OnEntryChanged(0);
        return true;
    // Changes only the setting: the rows stay as they are until the next build uses it.
    case kToggleOverdueCommand: CurrentHotlistRange().includeOverdue = !CurrentHotlistRange().includeOverdue; return true;
    case kViewInAddressBookCommand: ViewHotlistItemInAddressBook(); return true;
    case kBuildHotlistCommand:
        // -1 means no build was made; the document and the combo then keep their former filter.
        if (RunRangeCommand(command) != -1) {
            if (CHotlistDoc* document = GetHotlistDocument()) document->SetFilter(kRangeCustom);
            SelectFilterFromDocument();
        }
        return true;
    case kRefreshHotlistCommand: RunRangeCommand(command); return true;
    default: break;
    }
    if (command >= kFirstRangeCommand && command <= kLastRangeCommand) {
        RunRangeCommand(command);
        // The reverse of SelectRangeKind: the kind is won back from the command number, so that
        // the combo follows a choice made in the menu.
        if (CHotlistDoc* document = GetHotlistDocument()) document->SetFilter(command - kFirstRangeCommand);
        SelectFilterFromDocument();
        return true;
    }
    // An answer other than 0 means that the list has handled the command.
    if (list_ && ::SendMessage(list_, WM_COMMAND, static_cast<WPARAM>(command), 0) != 0) return true;
    return CBaseView::OnCommand(wParam, lParam);
}

int CHotlistView::IsCommandEnabled(int command)
{
    switch (command) {
    case kBuildHotlistCommand:
    case kRefreshHotlistCommand:
    case kToggleOverdueCommand:
    case kHotlistPrintCommand: return 1;
    case kViewInAddressBookCommand: {
        // The reference can be null, and so can the row it refers to, as in an empty list; the row
        // must also have an entry to show.
        ItemNode** current = GetListWindowCurrentItemRef(list_);
        return CanOpenAddressBook() && current && HotlistRowHasEntry(*current);
    }
    case kCompleteCommand:
    case kChangeCodeCommand:
    case kRemoveRowsCommand: {
        // These commands act on rows, so an empty list disables them.
        ItemNode** current = GetListWindowCurrentItemRef(list_);
        return current && *current ? 1 : 0;
    }
    case 33311:
    case 33312:
    case 33314:
    case 33315: return 1;
    default: return CBaseView::IsCommandEnabled(command);
    }
}

int CHotlistView::OnViewBarNotify(int code)
{
    switch (code) {
    case kUserLoggedIn:
        // Posted, so the build starts only after the notification has been delivered. While a
        // folder is being replaced nothing is built; the rebuild waits for kFolderOpened.
        PostMessage(WM_HOTLIST_REBUILD, 1, 0);
        OnEntryChanged(kEveryEvent);
        return 1;
    case kFolderReplacing: OnEntryChanged(kEveryEvent); return 1;
    case kFolderOpened: PostMessage(WM_HOTLIST_REBUILD, 1, 0); return 1;
    default: return CBaseView::OnViewBarNotify(code);
    }
}

void CHotlistView::OnDestroy()
{
    // A running build still fills this view's list, so it is ended before anything is taken down.
    EndBuild(false);
    CBaseView::OnDestroy();
    HWND self = GetSafeHwnd();
    // Each slot is cleared only while it still names this view: OnClose may already have handed
    // the last two to the Address Book.
    if (GetWindowTableSlot(kKindHotlist) == self) SetWindowTableSlot(kKindHotlist, HWND());
    if (GetCurrentEntryView() == self) SetCurrentEntryView(HWND());
    if (GetMainListView() == self) SetMainListView(HWND());
    ReleaseListBitmap(kAllListBitmaps);
    // Gives back the opens made in OnCreate, last of all, when nothing here reads records any
    // more.
    CloseHotlistFiles(list_);
}

void CHotlistView::focusInEvent(QFocusEvent* event)
{
    CBaseView::focusInEvent(event);
    // The view has no keyboard use of its own; the focus passes to the list so that keys reach the
    // rows.
    if (list_ && list_.widget()) list_.widget()->setFocus();
}

// ---- Frame ---------------------------------------------------------------------------

CHotlistWnd::CHotlistWnd() { windowCommandId = kHotlistWindowCommand; }

int CHotlistWnd::NotifyActiveView(int code)
{
    // A trial open in the new folder, made before the view hears of it and starts a rebuild. If it
    // fails the frame closes and the view is not notified.
    if (code == kFolderOpened && OpenHotlistFiles() != 0) {
        close();
        return 0;
    }
    if (code == kFolderOpened) CloseHotlistFiles(HWND());  // the view keeps its own open
    return CBaseMDIChildWnd::NotifyActiveView(code);
}

void CHotlistWnd::OnClose()
{
    // The Address Book is the source of the current entry again.
    if (HWND book = GetWindowTableSlot(kKindAddressBook)) {
        SetCurrentEntryView(book);
        SetMainListView(book);
    }
    // The build is ended while the view can still be found through its slot.
    if (auto* view = OpenHotlistView()) view->EndBuild(false);
    CBaseMDIChildWnd::OnClose();
}

void CHotlistWnd::ApplySavedPlacement()
{
    if (PlaceFrameAsSaved(this, kPlacementText)) showMinimized();
}

CDocTemplate* CreateHotlistTemplate(int resource)
{
    return new CMultiDocTemplate(
        static_cast<UINT>(resource), [] { return new CHotlistDoc; }, [] { return new CHotlistWnd; },
        [] { return new CHotlistView; });
}

// ---- The open Hotlist ----------------------------------------------------------------

CHotlistView* OpenHotlistView() { return dynamic_cast<CHotlistView*>(GetWindowTableSlot(kKindHotlist).widget()); }

HWND HotlistListWindow() { return GetKindListWindow(kKindHotlist); }

void SetHotlistTitleText(const std::string& title)
{
    CHotlistView* view = OpenHotlistView();
    if (!view) return;
    // The title goes to the document if there is one, otherwise straight to the window.
    if (CDocument* document = view->GetDocument()) document->SetTitle(title);
    else SetWindowText(view->GetSafeHwnd(), title.c_str());
}

// With `reload` the window's rows are loaded in place of the current list, which is restored at
// the end; nothing is stored back, as the rows are only read. With 0 the current list must already
// be the Hotlist's. A caller that has borrowed the list must end the borrow before asking for a
// reload.
void UpdateHotlistTitle(int reload)
{
    HWND list = HotlistListWindow();
    if (reload) {
        if (!PushItemList()) {
            ReportError(kPushFailed, 0, 2);
            return;
        }
        if (!list) {
            // The save has already been made, so it must be undone even though there is no window
            // to count.
            if (!PopItemList()) ReportError(kPopFailed, 0, 1);
            return;
        }
        LoadListWindowList(list);
    }
    int rows = 0, open = 0;
    std::vector<std::string> phones;
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
        // A row without data counts as a row but not as open. Five rows of which two are completed
        // give 5 and 3.
        ++rows;
        if (const HotlistItem* item = HotlistRow(node)) {
            if (!item->completed) ++open;
            phones.emplace_back(item->phoneLine);
        }
    }
    // A number broken over two lines of a taller row reads as two: the phone column
    // takes the widest number listed.
    if (const ListWindowData* data = list ? GetListWindowData(list) : nullptr)
        FitListColumnToTexts(list, kHotlistPhoneColumn, data->charWidth / 2, phones);
    SetHotlistTitleText(HotlistTitleText(rows, open));
    if (reload && !PopItemList()) ReportError(kPopFailed, 0, 1);
}

// Works under a saved item list, since resetting the list and setting its comparisons would
// otherwise change the caller's. Null when the host is no window, the save fails or the list
// cannot be created.
HWND CreateHotlistList(HWND host)
{
    if (!IsWindow(host)) return HWND();
    RegisterListWindowClasses();
    if (!PushItemList()) return HWND();
    ResetItemList();
    SetItemListCompare(&CompareHotlistItems);
    SetItemTypeAheadCompare(&HotlistTypeAhead);
    ListWindowCreation creation;
    creation.creationHook = &LoadListSettingsOnCreation;
    creation.columnSetup = &DefineHotlistColumns;
    creation.compare = &CompareHotlistItems;
    creation.painter = &PaintHotlistRow;
    creation.eventProc = &HotlistListEvent;
    creation.headerLines = 1;
    creation.columnCount = kHotlistColumnCount;
    creation.controlId = kKindHotlist;
    creation.options = kListOptions;
    HWND list = CreateListWindow(host, creation);
    if (list) CreateListGridPen(list, 0);
    // A failed restore is only reported; the new list window is returned all the same.
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    return list;
}

// Either all files are open (0) or those opened here are closed again (1), so a caller closes
// nothing after a failure.
int OpenHotlistFiles()
{
    int opened = 0;
    for (DataFileNumber file : {kTaskFile, kAppointmentFile}) {
        if (OpenDataFile(file, 0, "", 0, MainFileTable(), 0) != 0) {
            // `opened` is 1 only when the task file succeeded and the appointment file failed.
            // When the task file itself fails it is 0 and there is nothing to close.
            if (opened) CloseDataFile(kTaskFile, MainFileTable());
            return 1;
        }
        ++opened;
    }
    if (OpenAddressBookFiles() != 0) {
        CloseDataFile(kAppointmentFile, MainFileTable());
        CloseDataFile(kTaskFile, MainFileTable());
        return 1;
    }
    return 0;
}

// Call it once for each successful open. The frame's trial open and the view's lasting one are
// separate, and each has its own close. The window argument is not used.
void CloseHotlistFiles(HWND)
{
    CloseDataFile(kTaskFile, MainFileTable());
    CloseDataFile(kAppointmentFile, MainFileTable());
    CloseAddressBookFiles();
}
