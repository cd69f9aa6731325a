/*
 * Runs the address book's entry list: creates its window, paints its rows, turns commands into
 * searches or edits and keeps the counts in the caption. A search is built as an EntryListBuilder,
 * becomes CurrentSearch and takes its first step at once. Rows live in the window's record but are
 * changed through the shared current item list, so an operation pushes the caller's list, loads,
 * works, stores and pops. Repaints requested by list code wait in the event loop until the rows
 * are stored. g_listWindow owns the wrapper object from creation until the list's destroy handler
 * runs.
 */
#include "addressbook/windows/address_book_list.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <cstring>
#include <memory>

#include "addressbook/list/column_setup.h"
#include "addressbook/entry/combine_entries.h"
#include "addressbook/search/date_criteria_dialogs.h"
#include "addressbook/search/duplicate_entries.h"
#include "addressbook/entry/entry_add_edit.h"
#include "addressbook/entry/entry_delete.h"
#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/search/entry_retrievals.h"
#include "addressbook/search/entry_searches.h"
#include "addressbook/list/list_all_search.h"
#include "addressbook/list/list_state.h"
#include "addressbook/list/open_files.h"
#include "addressbook/search/search_by_command.h"
#include "addressbook/search/all_fields_dialog.h"
#include "addressbook/search/search_dialogs.h"
#include "addressbook/entry/split_entry.h"
#include "addressbook/windows/entry_drops.h"
#include "core/fields/list_appearance.h"
#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "framework/window_table.h"
#include "platform/ui/dialog.h"
#include "framework/list_loader.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

// Set here once a search was started or an exact lookup was run; a cancelled dialog or a refused
// command text leaves the earlier value.
int LastSearchCommand = 0;

namespace {

constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;
constexpr UINT kRefreshList = 1030;
// Cumulative right edges in characters, not widths: the four default columns are 30, 16, 10 and 13
// characters wide.
constexpr int kDefaultRightEdges[] = {30, 46, 56, 69};
constexpr uint32_t kDefaultColumnFlags = 129;
// A COLORREF keeps blue in its high byte, so this value is pure blue, not red.
constexpr COLORREF kHeadingColour = 0xFF0000;
constexpr int kTextEntryTypeUnknown = 34613;
constexpr int kListEventDelete = 4;

// Owned here and handed out as a raw pointer, which becomes invalid when
// OnAddressBookListDestroyed resets it.
std::unique_ptr<AddressBookListWindow> g_listWindow;
AddressBookEventHandler g_eventHandler = nullptr;

// Qt keeps override cursors on a stack, so instances may nest as long as each set has one restore.
// Copying is barred because a copy would restore a second time.
class WaitCursor {
 public:
    WaitCursor()
    {
        if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (qApp) QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The list window's own operations make its list current: the caller's list is
// kept around them.
template <typename Work>
void KeepingCurrentList(Work work)
{
    // When the push fails the work is skipped altogether, so whatever it was to produce keeps its
    // initial value; CreateAddressBookList tests its handle after the call.
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    work();
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
}

// The view's caption, which its frame shows too.
void ShowViewCaption(HWND view, const std::string& title)
{
    SetWindowText(view, title);
    // Climbs from the view's widget and stops at the first MDI sub-window, so only the nearest
    // enclosing frame takes the caption.
    for (QWidget* w = view.widget(); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
            SetWindowText(HWND(frame), title);
            break;
        }
}

// The head pointer is not relied on to be the topmost row: the walk follows the previous links
// back to the row that has none. An empty list gives null.
ItemNode* FirstRow(ItemListState& list)
{
    ItemNode* node = list.head;
    while (node && node->previous) node = node->previous;
    return node;
}

// Column definitions come from CurrentListState while pixel edges come from the window, so both
// must describe the same list when this runs.
void PaintEntryRow(HWND list, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height,
                   int lineHeight, const ListColumn* columns, int /*row*/)
{
    if (!node || !node->data) return;
    // Both column arrays are indexed by c, so the smaller of the two counts bounds the loop.
    const int count = std::min<int>(GetListColumnCount(list), CurrentListState->columnCount);
    int left = 0;
    for (int c = 0; c < count; ++c) {
        const int right = columns[c].rightEdgePx;
        const ColumnDefinition& column = CurrentListState->columns[c];
        // The cell is inset by one character on the left and one pixel on the right: with edges
        // 100 and 180, charWidth 8 and no offset, it spans 108 to 179.
        RECT cell{left + xOffset + charWidth, y, right + xOffset - 1, y + height};
        const UINT align = (columns[c].flags & kColumnRightAligned) ? DT_RIGHT : DT_LEFT;
        if ((column.source & kSourceMask) == kSourceCombined) {
            // A combined column's fields, line by line as their labels lay them out.
            int top = y;
            for (const std::string& line : LayOutCombinedParts(CombinedColumnParts(node->data, c, node->name))) {
                // Lines starting at or below the row's bottom are dropped and the last one is
                // clipped: with height 30 and lineHeight 14, the third line starts at 28 and gets
                // 2 pixels.
                if (top >= y + height) break;
                RECT lineCell{cell.left, top, cell.right, std::min(top + lineHeight, y + height)};
                DrawText(dc, line.c_str(), static_cast<int>(line.size()), &lineCell,
                         DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
                top += lineHeight;
            }
            // The continue bypasses the assignment at the loop's end, so the next column's left
            // edge has to be set here as well.
            left = right;
            continue;
        }
        // Zero-filled, so a name cut at 255 characters stays terminated and a column whose value
        // is not found is drawn as empty text.
        char text[256] = {};
        if (column.flags & kColumnNoValue) {
            // A column without a stored value shows the row's name: the display
            // name the row was built with.
            std::strncpy(text, node->name, sizeof text - 1);
        } else if (const uint8_t* end = nullptr, *value = FindColumnValue(node->data, c, &end); value) {
            uint32_t kind = 0;
            ValueText(value, end, text, column, &kind);
        }
        DrawText(dc, text, static_cast<int>(std::strlen(text)), &cell,
                 align | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        left = right;
    }
}

// Destroy handler of the list. Saved rows, column setup and data files are released for whichever
// handle is passed, but the search and the wrapper are touched only if the destroyed window is the
// one the wrapper stands for.
void OnAddressBookListDestroyed(HWND list)
{
    // A search still filling the window takes rows from the pool: it ends first.
    const bool ours = g_listWindow && g_listWindow->Handle() == list;
    if (ours && CurrentSearch && CurrentSearch->listWindow == g_listWindow.get()) EndCurrentSearch(1);
    FreeSavedItemList(&CurrentListState->items);
    InitItemListState(&CurrentListState->items);
    // Assigned after the initialisation, so the emptied list can free the data of rows added to it
    // later.
    CurrentListState->items.freeData = FreeEntryNodeData;
    ClearListStateColumns(CurrentListState);
    CloseAddressBookFiles();
    if (ours) {
        // The registered pointer is cleared before the wrapper is deleted, so that nobody can pick
        // up a pointer to a freed object.
        SetAddressBookListWindow(nullptr);
        g_listWindow.reset();
    }
}

void AddressBookListNotify(ItemNode* node, ItemNode* other, int code)
{
    if (code != kItemListFreed && code != kItemDeleted && code != kItemMovedOut) return;
    if (MarkedRefresh.busy) return;
    // The refresh of stale rows walks the list: a row it would visit next that
    // leaves the list hands the walk on to its follower.
    if (code == kItemListFreed) {
        MarkedRefresh.next = nullptr;
    } else if (other && other == MarkedRefresh.next) {
        MarkedRefresh.next = node;
    }
}

EntryListWindow* ListOfView(HWND view)
{
    if (!g_listWindow) return nullptr;
    // Only the list's direct parent matches. For another view the result is null, and
    // RunAddressBookCommand answers -1.
    return GetParent(g_listWindow->Handle()) == view ? g_listWindow.get() : nullptr;
}

// The builder becomes the running search and takes its first step at once.
void StartBuilder(std::unique_ptr<EntryListBuilder> builder)
{
    if (!builder) return;
    // The assignment overwrites the pointer to an earlier search, so callers must have called
    // EndCurrentSearch before they get here.
    CurrentSearch = builder.release();
    CurrentSearch->Run(0);
}

// Asks for a search's criteria (the dialog preselects the last combine mode) and
// starts the search made from them; false when the dialog was cancelled.
template <typename Criteria, typename Ask, typename Make>
bool AskAndStart(const Ask& ask, const Make& make)
{
    Criteria criteria;
    criteria.combineMode = LastCombineMode;
    if (ask(criteria) != 1) return false;
    // Reached only after the dialog was confirmed, so cancelling leaves a running search at work.
    // It ends before make is called, so the new builder is constructed with no other search
    // active.
    EndCurrentSearch(0);
    StartBuilder(make(criteria));
    return true;
}

// Counterpart of AskAndStart for searches without criteria. The old search ends before the new
// builder is constructed.
template <typename Builder, typename... Args>
void StartSearch(EntryListWindow& window, Args&&... args)
{
    EndCurrentSearch(0);
    StartBuilder(std::make_unique<Builder>(&window, std::forward<Args>(args)...));
}

}  // namespace

// ---- The list window seen by the list code -------------------------------------------

bool AddressBookListWindow::IsAlive() const { return IsWindow(list_) && GetListWindowData(list_); }

ItemListState& AddressBookListWindow::List()
{
    ListWindowData* data = GetListWindowData(list_);
    // Without a record a member list stands in, so callers such as FirstRow can take the reference
    // without a null test. Changes made to it reach no window.
    return data ? data->list : empty_;
}

ItemNode* AddressBookListWindow::CurrentRow() const
{
    ListWindowData* data = GetListWindowData(list_);
    return data ? data->current : nullptr;
}

void AddressBookListWindow::SetCurrentRow(ItemNode* row)
{
    if (ListWindowData* data = GetListWindowData(list_)) data->current = row;
}

void AddressBookListWindow::ForgetRows()
{
    // All three pointers refer to nodes of the list, so they are cleared together; one left behind
    // would dangle once the rows are freed.
    if (ListWindowData* data = GetListWindowData(list_)) {
        data->current = nullptr;
        data->topNode = nullptr;
        data->typeAheadNode = nullptr;
    }
}

int AddressBookListWindow::PageRows() const
{
    ListWindowData* data = GetListWindowData(list_);
    return data ? data->pageRows : 0;
}

// The list code calls these while the rows it works on are the current item list,
// not yet stored back into the window's record; the list window's own operations
// would store the current list into the window. So they run from the event loop,
// once the list code has stored the rows, on the row then current.
void AddressBookListWindow::ResetView(ItemNode*) { RequestRepaint(kPendingResetView); }

void AddressBookListWindow::ResetTop(ItemNode*) { RequestRepaint(kPendingResetTop); }

void AddressBookListWindow::Update() { RequestRepaint(kPendingUpdate); }

void AddressBookListWindow::RequestRepaint(int what)
{
    // Requests gather as bits and share one queued call, so ResetTop followed by Update before the
    // event loop runs causes a single repaint. Without an application object the bits stay until a
    // later request can be queued.
    pending_ |= what;
    if (scheduled_ || !qApp) return;
    scheduled_ = true;
    // The lambda does not capture this, since the wrapper may be gone when the call arrives.
    // QPointer turns null if the widget was deleted, and the handle comparison rejects a list
    // created in the meantime.
    QPointer<QWidget> widget = list_.widget();
    QMetaObject::invokeMethod(
        qApp,
        [widget] {
            if (widget && g_listWindow && g_listWindow->Handle().widget() == widget) g_listWindow->RunPendingRepaint();
        },
        Qt::QueuedConnection);
}

void AddressBookListWindow::RunPendingRepaint()
{
    // Flag and bits are reset before any work, so a request made during the repaint queues a new
    // call instead of being lost.
    scheduled_ = false;
    const int what = pending_;
    pending_ = 0;
    if (!IsAlive()) return;
    if (what & kPendingCounts) UpdateAddressBookTitle(GetParent(list_), 1, 0, 0);
    // A request for the counts alone ends here, and the rows are not repainted.
    if (!(what & ~kPendingCounts)) return;
    KeepingCurrentList([&] {
        // The window's operations store the current list into the window: its
        // own rows are made current first.
        LoadListWindowList(list_);
        ItemNode* row = CurrentRow();
        // One branch runs even if several bits are set: a view reset outranks a top reset, and
        // that outranks a plain update.
        if (what & kPendingResetView)
            ResetListWindowView(list_, row, true, false);
        else if (what & kPendingResetTop)
            ResetListWindowTop(list_, row, true, false);
        else
            // The rows may have been sorted: the top row is found again by its place.
            UpdateListWindow(list_, nullptr, true, false);
    });
}

void AddressBookListWindow::RefreshHeader(int /*what*/)
{
    if (HWND header = GetListHeaderWindow(list_)) InvalidateRect(header, nullptr, true);
}

void AddressBookListWindow::SetTitle(const std::string& title)
{
    HWND view = GetParent(list_);
    if (!view) return;
    // A builder clears its progress title when it ends: the counts come back once
    // it has stored its rows.
    if (title.empty() && view == GetWindowTableSlot(kKindAddressBook)) {
        RequestRepaint(kPendingCounts);
        return;
    }
    ShowViewCaption(view, title);
}

void AddressBookListWindow::UpdateCountsTitle() { UpdateAddressBookTitle(GetParent(list_), 1, 0, 0); }

void AddressBookListWindow::NotifyCurrentEntryChanged() { SendMessage(GetParent(list_), kRefreshList, 0, 0); }
void AddressBookListWindow::NotifyCurrentEntryEdited()
{
    // Same message as in NotifyCurrentEntryChanged, but with the restart flag where that one
    // passes 0.
    SendMessage(GetParent(list_), kRefreshList, 0, kLoaderForceRestart);
}

bool AddressBookListWindow::ParentIsCurrentEntryView() const { return GetParent(list_) == GetCurrentEntryView(); }

void AddressBookListWindow::SetColumnCount(int count) { SetListColumnCount(list_, count); }

void AddressBookListWindow::DefineColumn(int index, const std::string& heading, int widthChars, uint32_t colour,
                                         uint32_t flags)
{
    const ListColumn* columns = GetListColumnEdges(list_);
    // Columns are stored by their cumulative right edge, so they must be defined from left to
    // right: a width of 12 after a column ending at 30 gives the edge 42. Column 0 starts at 0.
    const int left = index > 0 && columns ? columns[index - 1].rightEdge : 0;
    DefineListColumn(list_, index, left + widthChars, colour, heading.c_str(), flags, nullptr);
}

int AddressBookListWindow::ColumnWidthChars(int index) const
{
    const ListColumn* columns = GetListColumnEdges(list_);
    if (!columns || index < 0 || index >= GetListColumnCount(list_)) return 0;
    // Reverses the sum made in DefineColumn: edges 30 and 46 give column 1 a width of 16.
    return columns[index].rightEdge - (index > 0 ? columns[index - 1].rightEdge : 0);
}

std::string AddressBookListWindow::ColumnHeading(int index) const
{
    std::string heading;
    GetListColumnHeading(list_, index, &heading);
    return heading;
}

int AddressBookListWindow::LinesPerRow() const { return GetListRowLines(list_); }

void AddressBookListWindow::SetLinesPerRow(int lines) { SetListRowLines(list_, lines); }

AddressBookListWindow* GetAddressBookList() { return g_listWindow.get(); }

// ---- Creation ------------------------------------------------------------------------

void DefineDefaultAddressBookColumns(HWND list)
{
    SetListColumnCount(list, 4);
    for (int c = 0; c < 4; ++c) {
        // The heading texts are numbered consecutively, so column 2 takes kTextFirstDefaultHeading
        // + 2. A text that is not found leaves the heading empty.
        const char* heading = GetText(kTextFirstDefaultHeading + c);
        DefineListColumn(list, c, kDefaultRightEdges[c], kHeadingColour, heading ? heading : "", kDefaultColumnFlags,
                         nullptr);
    }
}

// Stale rows are loaded before the sort, so that it compares their present values. A list other
// than the address book's is left alone.
void PrepareAddressBookColumnSort(HWND list, int column)
{
    AddressBookListWindow* window = GetAddressBookList();
    if (!window || window->Handle() != list) return;
    LoadStaleRowsForSort(window, column);
}

void ResetAddressBookColumns(HWND list)
{
    AddressBookListWindow* window = GetAddressBookList();
    if (!window || window->Handle() != list) return;
    // Follows the order used at creation: the state is reset, the default columns are defined, and
    // the column setup is loaded last so that it has the final say over the defaults.
    ClearListStateColumns(CurrentListState);
    if (!ResetListState(1)) return;
    DefineDefaultAddressBookColumns(list);
    LoadColumnSetupForList(*window, kAddressBookList);
    window->Update();
}

namespace {

// The list repaints from any nested event loop, also one run while another list's
// state is current (a question asked during an operation on the Contacts list).
void PaintBookRow(HWND list, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int lineHeight,
                  const ListColumn* columns, int row)
{
    WithListState(CurrentListState,
                  [&] { PaintEntryRow(list, node, xOffset, y, dc, charWidth, height, lineHeight, columns, row); });
}

}  // namespace

// Returns an empty handle if the host is no window, the list state cannot be reset or the window
// is not created. The rights word only decides which options the list gets.
HWND CreateAddressBookList(HWND hostView, unsigned rightsWord)
{
    WaitCursor wait;
    if (!IsWindow(hostView) || !ResetListState(0)) return HWND();
    RegisterListWindowClasses();
    HWND list;
    KeepingCurrentList([&] {
        // The current list is emptied and given its row callbacks and notification before the
        // window is created. The caller's own list is on the stack meanwhile and comes back with
        // the pop.
        ResetItemList();
        UseEntryRowCallbacks();
        SetItemListNotify(&AddressBookListNotify);
        ListWindowCreation creation;
        creation.creationHook = &LoadListSettingsOnCreation;
        creation.columnSetup = &DefineDefaultAddressBookColumns;
        creation.compare = &CompareEntryNodes;
        creation.painter = &PaintBookRow;
        creation.eventProc = &AddressBookListEvent;
        creation.headerLines = 1;
        creation.columnCount = 4;
        creation.controlId = kAddressBookListId;
        std::uint32_t options = kAddressBookListOptions;
        // The add right replaces the basic options with a set of its own, while the delete right
        // adds to whichever set was chosen. The add test must come first, or its assignment would
        // overwrite the delete options.
        if (rightsWord & kAddressBookRightAdd) options = kAddressBookListOptionsAdd;
        if (rightsWord & kAddressBookRightDelete) options |= kAddressBookListOptionsDelete;
        creation.options = options;
        list = CreateListWindow(hostView, creation);
    });
    if (!list) return HWND();
    CreateListGridPen(list, 0);
    SetListDestroyHandler(list, &OnAddressBookListDestroyed);
    // The wrapper has to exist before the column setup is loaded, because the setup works through
    // it. The list is shown only after that, with its columns in place.
    g_listWindow = std::make_unique<AddressBookListWindow>(list);
    SetAddressBookListWindow(g_listWindow.get());
    LoadColumnSetupForList(*g_listWindow, kAddressBookList);
    ShowWindow(list, true);
    return list;
}

// ---- Commands ------------------------------------------------------------------------

namespace {

AddressBookSearchDialogs ProgramSearchDialogs()
{
    AddressBookSearchDialogs dialogs;
    dialogs.lastName = &AskLastNameCriteria;
    dialogs.entryId = &AskEntryIdCriteria;
    dialogs.field = &AskFieldSearchCriteria;
    // One slot serves three commands: the selector picks the notes dialog or the web-shop dialog.
    dialogs.notes = [](HWND owner, NoteSearchCriteria& criteria, int selector) {
        return selector == kPlainNoteSearch ? AskNotesCriteria(owner, criteria)
                                            : AskEcommerceCriteria(owner, criteria, selector);
    };
    dialogs.lastChange = [](HWND owner, LastChangeSearchCriteria& criteria) {
        return AskLastChangeCriteria(owner, criteria, kLastChangeSearchCaptionKind);
    };
    dialogs.documents = &AskDocumentCriteria;
    dialogs.allFields = &AskAllFieldsCriteria;
    return dialogs;
}

}  // namespace

// The table is filled at the first call and shared by reference, so a caller can replace single
// dialogs. ResetAddressBookSearchDialogs puts the program's own ones back.
AddressBookSearchDialogs& GetAddressBookSearchDialogs()
{
    static AddressBookSearchDialogs dialogs = ProgramSearchDialogs();
    return dialogs;
}

void ResetAddressBookSearchDialogs() { GetAddressBookSearchDialogs() = ProgramSearchDialogs(); }

// A command whose dialog slot is empty counts as unknown, and RunAddressBookCommand returns -1 for
// it. That holds for a search with a command text too, although it shows no dialog, because this
// test comes first.
bool IsAddressBookTableCommand(int command)
{
    const AddressBookSearchDialogs& dialogs = GetAddressBookSearchDialogs();
    if (IsFieldSearchCommand(command)) return bool(dialogs.field);
    switch (command) {
    case kCommandLastNameSearch: return bool(dialogs.lastName);
    case kCommandEntryIdSearch: return bool(dialogs.entryId);
    case kCommandSearchNotes:
    case kCommandSearchWebOrders:
    case kCommandSearchWebInquiries: return bool(dialogs.notes);
    case kCommandSearchLastChange: return bool(dialogs.lastChange);
    case kCommandSearchDocuments: return bool(dialogs.documents);
    case kCommandFindExactEntry: return true;
    case kCommandSearchAllFields:
    case kCommandCategoriesSearch: return bool(dialogs.allFields);
    case kCommandListCompaniesIndividuals:
    case kCommandListContacts:
    case kCommandListAll:
    case kCommandRetrieveContacts:
    case kCommandRetrieveParents:
    case kCommandSplitEntry:
    case kCommandCombineEntries:
    case kCommandFindDuplicates:
    case kCommandEditDefaultEntry:
    case kCommandGlobalEdit:
    case kCommandRelateEntries:
    case kCommandUndoSearch:
    case kCommandResetHistory:
    case kCommandKeepMarked:
    case kCommandClearList:
    case kCommandEndSearch: return true;
    default: return false;
    }
}

namespace {

// The command whose keyword a command text names: the web-shop searches are note
// searches for their markers.
int SearchKindOf(int command)
{
    switch (command) {
    // The categories search runs as an all-fields search, so a text naming either one satisfies a
    // command for the other.
    case kCommandCategoriesSearch: return kCommandSearchAllFields;
    case kCommandSearchWebOrders:
    case kCommandSearchWebInquiries: return kCommandSearchNotes;
    default: return command;
    }
}

// A search whose criteria come from a command text: no dialog is shown, and the
// result of reading the text goes back to the conversation. false when the text
// was refused.
bool RunSearchByConversation(EntryListWindow* window, int command, SearchConversation& conversation)
{
    SearchByRequest request;
    int read = ReadSearchByCommand(conversation.commandText, request);
    // A readable text of another kind is refused: a last-name command whose text reads as an entry
    // ID search gives kSearchByWrongKind. The result is stored before the first return, so a
    // refusal reports its reason as well.
    if (read == kSearchByRead && SearchKindOf(request.command) != SearchKindOf(command)) read = kSearchByWrongKind;
    conversation.result = read;
    if (read != kSearchByRead) return false;
    std::unique_ptr<EntryListBuilder> search;
    if (IsFieldSearchCommand(request.command)) {
        search = MakeFieldSearch(window, request.command, request.field);
    } else {
        switch (request.command) {
        case kCommandLastNameSearch: search = std::make_unique<LastNameSearch>(window, request.lastName); break;
        case kCommandEntryIdSearch: search = std::make_unique<EntryIdSearch>(window, request.entryId); break;
        case kCommandFindExactEntry:
            // This kind makes no builder, so it returns before the part below that attaches the
            // conversation to one.
            EndCurrentSearch(0);
            FindEntryByIdAndContact(window, request.exact);
            return true;
        case kCommandSearchAllFields:
        case kCommandCategoriesSearch: {
            AllFieldsSearchCriteria criteria;
            {
                // The inner scope keeps the definition file in use only while the criteria text is
                // read.
                OpenFiles files{kDefinitionFile};
                ReadFieldCriterionCommand(request.categories, criteria);
            }
            search = std::make_unique<AllFieldsSearch>(window, kCommandSearchAllFields, criteria);
            // The criteria list is released as soon as the search is constructed, so the
            // constructor must have taken over what it needs from it.
            FreeSearchCriteria(criteria.criteria);
            break;
        }
        // The command, not the text, says whether a web-shop marker is sought.
        case kCommandSearchNotes: search = MakeNoteSearch(window, command, request.notes); break;
        case kCommandSearchLastChange: search = MakeLastChangeSearch(window, request.lastChange); break;
        default: break;
        }
    }
    if (!search) return false;
    // Set before StartBuilder, since the builder takes its first step there. The conversation
    // belongs to the caller and is not copied here.
    search->conversation = &conversation;
    // The earlier search ends only now that a new one exists, so a refused text leaves it running.
    EndCurrentSearch(0);
    StartBuilder(std::move(search));
    return true;
}

}  // namespace

// Returns -1 if the view has no list or the command is not handled here, and 0 otherwise. A
// cancelled dialog also gives 0, but leaves LastSearchCommand and the title as they were.
int RunAddressBookCommand(HWND view, HWND owner, int command, void* conversation)
{
    EntryListWindow* window = ListOfView(view);
    if (!window || !IsAddressBookTableCommand(command)) return -1;
    // A search from the command layer never waits on a dialog: a kind without a
    // keyword of its own is refused by the text's keyword.
    if (conversation && (IsSearchByCommand(SearchKindOf(command)) || IsFieldSearchCommand(command))) {
        if (RunSearchByConversation(window, command, *static_cast<SearchConversation*>(conversation)))
            LastSearchCommand = SearchKindOf(command);
        // The title is recounted and 0 returned even when the text was refused; the caller learns
        // of the refusal from the conversation's result.
        UpdateAddressBookTitle(view, 1, 0, 0);
        return 0;
    }
    const AddressBookSearchDialogs& dialogs = GetAddressBookSearchDialogs();
    // Field searches are recognised by a function instead of one case label each, so they are
    // dealt with ahead of the switch.
    if (IsFieldSearchCommand(command)) {
        if (!AskAndStart<FieldSearchCriteria>(
                [&](FieldSearchCriteria& c) { return dialogs.field(owner, c, command); },
                [&](const FieldSearchCriteria& c) { return MakeFieldSearch(window, command, c); }))
            return 0;
        LastSearchCommand = command;
        UpdateAddressBookTitle(view, 1, 0, 0);
        return 0;
    }
    switch (command) {
    case kCommandLastNameSearch:
        if (!AskAndStart<LastNameSearchCriteria>(
                [&](LastNameSearchCriteria& c) { return dialogs.lastName(owner, c); },
                [&](const LastNameSearchCriteria& c) { return std::make_unique<LastNameSearch>(window, c); }))
            return 0;
        LastSearchCommand = command;
        break;
    case kCommandEntryIdSearch:
        if (!AskAndStart<EntryIdSearchCriteria>(
                [&](EntryIdSearchCriteria& c) { return dialogs.entryId(owner, c); },
                [&](const EntryIdSearchCriteria& c) { return std::make_unique<EntryIdSearch>(window, c); }))
            return 0;
        LastSearchCommand = command;
        break;
    case kCommandSearchNotes:
    case kCommandSearchWebOrders:
    case kCommandSearchWebInquiries: {
        // The dialog learns the kind of note search from this selector, while MakeNoteSearch gets
        // the command itself.
        const int selector = command == kCommandSearchNotes        ? kPlainNoteSearch
                             : command == kCommandSearchWebOrders ? kWebOrderSearch
                                                                  : kWebInquirySearch;
        if (!AskAndStart<NoteSearchCriteria>(
                [&](NoteSearchCriteria& c) { return dialogs.notes(owner, c, selector); },
                [&](const NoteSearchCriteria& c) { return MakeNoteSearch(window, command, c); }))
            return 0;
        LastSearchCommand = command;
        break;
    }
    case kCommandSearchLastChange:
        if (!AskAndStart<LastChangeSearchCriteria>(
                [&](LastChangeSearchCriteria& c) { return dialogs.lastChange(owner, c); },
                [&](const LastChangeSearchCriteria& c) { return MakeLastChangeSearch(window, c); }))
            return 0;
        LastSearchCommand = command;
        break;
    case kCommandSearchDocuments:
        if (!AskAndStart<DocumentSearchCriteria>(
                [&](DocumentSearchCriteria& c) { return dialogs.documents(owner, c); },
                [&](const DocumentSearchCriteria& c) { return MakeDocumentSearch(window, c); }))
            return 0;
        LastSearchCommand = command;
        break;
    case kCommandSearchAllFields:
    case kCommandCategoriesSearch: {
        AllFieldsSearchCriteria criteria;
        criteria.combineMode = LastCombineMode;
        const int confirmed = dialogs.allFields(owner, criteria, kCommandSearchAllFields);
        if (confirmed == 1) {
            EndCurrentSearch(0);
            StartBuilder(std::make_unique<AllFieldsSearch>(window, kCommandSearchAllFields, criteria));
        }
        // The criteria list has to be freed whether the dialog was confirmed or cancelled, a step
        // AskAndStart does not have. That is why the outcome is tested a second time after it.
        FreeSearchCriteria(criteria.criteria);
        if (confirmed != 1) return 0;
        LastSearchCommand = kCommandSearchAllFields;
        break;
    }
    case kCommandFindExactEntry:
        // Without a command text there is no entry to find: the list keeps its rows.
        EndCurrentSearch(0);
        FindEntryByIdAndContact(window, ExactEntryCriteria{});
        LastSearchCommand = command;
        break;
    // This case and those after it do not set LastSearchCommand, so it still names the last
    // criteria search or exact lookup.
    case kCommandListAll: StartSearch<ListAllSearch>(*window, kListAllEntries); break;
    case kCommandListCompaniesIndividuals: StartSearch<ListAllSearch>(*window, kListCompaniesIndividuals); break;
    case kCommandListContacts: StartSearch<ListAllSearch>(*window, kListContacts); break;
    case kCommandRetrieveContacts: StartSearch<RetrieveContactsSearch>(*window); break;
    case kCommandRetrieveParents: StartSearch<RetrieveParentsSearch>(*window); break;
    case kCommandSplitEntry:
        EndCurrentSearch(0);
        SplitCompanyEntry(window);
        break;
    case kCommandCombineEntries:
        EndCurrentSearch(0);
        CombineEntries(window);
        break;
    case kCommandFindDuplicates:
        EndCurrentSearch(0);
        FindDuplicateEntries(*window);
        break;
    case kCommandEditDefaultEntry: EditDefaultEntry(window, owner); break;
    // The user's edit restriction is checked with the command's permission, before
    // the command reaches the list.
    case kCommandGlobalEdit: GlobalEditEntries(window, owner); break;
    case kCommandRelateEntries: RelateMarkedEntries(owner); break;
    case kCommandUndoSearch:
        EndCurrentSearch(0);
        // The notes and documents windows show all again once the search that
        // filtered them is undone.
        SwitchOffNoteSearchFilter();
        SwitchOffDocumentSearchFilter();
        UndoLastSearch(*window);
        StartMarkedEntryRefresh();
        break;
    case kCommandResetHistory: ResetSearchHistory(*window, 0); break;
    case kCommandKeepMarked:
        EndCurrentSearch(0);
        ResetSearchHistory(*window, 1);
        break;
    case kCommandClearList:
        EndCurrentSearch(0);
        ClearEntryList(*window);
        break;
    case kCommandEndSearch: EndCurrentSearch(0); break;
    default: return -1;
    }
    UpdateAddressBookTitle(view, 1, 0, 0);
    return 0;
}

// ---- Title ---------------------------------------------------------------------------

void UpdateAddressBookTitle(HWND view, int countRows, int notify, int loadList)
{
    // The message goes out before the view is checked, so it also reaches a view other than the
    // registered address book view. The caption is changed for that one alone.
    if (notify) SendMessage(view, kRefreshList, 0, 0);
    if (!view || view != GetWindowTableSlot(kKindAddressBook)) return;
    EntryListWindow* window = ListOfView(view);
    int counts[3] = {};
    if (countRows && window) {
        // Counting walks the window's record; loadList asks for it to be the
        // current list afterwards, as callers that go on with it expect.
        for (ItemNode* node = FirstRow(window->List()); node; node = node->next) {
            if (!node->data) continue;
            const char kind = RowKind(node->data);
            // The kind is a digit character used as an index: '2' raises counts[1]. Rows of other
            // kinds are left out of all three counts.
            if (kind >= '1' && kind <= '3') ++counts[kind - '1'];
        }
    }
    // There is no push or pop around this load: the window's list stays current after the return,
    // in place of whatever list the caller had.
    if (loadList && window) LoadItemListState(&window->List());
    const std::string title = countRows ? AddressBookCountsTitle(counts[0], counts[1], counts[2])
                                        : AddressBookCountsTitle(0, 0, 0);
    ShowViewCaption(view, title);
}

// Empties the list kept in CurrentListState, not the rows in the window's record, which is why
// ResetSearchHistory can call it and go on with the window's rows. FreeItemList works on the
// current list, so the emptied list has to be stored back; otherwise the state would still refer
// to freed rows.
void ClearAddressBookList()
{
    KeepingCurrentList([] {
        LoadItemListState(&CurrentListState->items);
        FreeItemList();
        StoreItemListState(&CurrentListState->items);
    });
}

// ---- Events --------------------------------------------------------------------------

void SetAddressBookEventHandler(AddressBookEventHandler handler) { g_eventHandler = handler; }

namespace {
// Optional: while it is null, contact rows open through EditEntryRow like the others.
ContactRowEditor g_contactRowEditor = nullptr;
}  // namespace

void SetContactRowEditor(ContactRowEditor editor) { g_contactRowEditor = editor; }
AddressBookEventHandler GetAddressBookEventHandler() { return g_eventHandler; }

namespace {

// QWidget::window() gives the top-level ancestor, so the edit dialogs are owned by the window
// around the list, not by the list itself.
HWND OwnerOfList(HWND list) { return list.widget() ? HWND(list.widget()->window()) : HWND(); }

}  // namespace

// Delete, new and open are carried out only for the registered address book list. The title is
// refreshed and -1 returned for every code, whether or not something was done.
int AddressBookListEvent(int code, ItemNode** current, HWND list, std::intptr_t arg1, std::intptr_t arg2,
                         void* /*further*/)
{
    WaitCursor wait;
    switch (code) {
    case kListEventDelete:
        if (AddressBookListWindow* window = GetAddressBookList(); window && window->Handle() == list)
            DeleteSelectedEntries(window, 1);
        break;
    case kListEventNew: {
        // arg2 is the kind the new-entry commands ask for (0 from the list itself).
        int added = 0;
        if (AddressBookListWindow* window = GetAddressBookList(); window && window->Handle() == list)
            AddEntry(window, OwnerOfList(list), static_cast<int>(arg2), 0, nullptr, nullptr, nullptr, &added);
        break;
    }
    case kListEventOpen:
        if (AddressBookListWindow* window = GetAddressBookList();
            window && window->Handle() == list && current && *current) {
            // A nonzero contact number sends the row to the editor set with SetContactRowEditor.
            // The data pointer is tested first because the number is read from it.
            if (g_contactRowEditor && (*current)->data && RowContactNumber((*current)->data) != 0)
                g_contactRowEditor(window, OwnerOfList(list), *current);
            else
                EditEntryRow(window, OwnerOfList(list), *current);
        }
        break;
    case kListEventDrop:
    case 0x1000:
        // Both codes are passed on with their arguments unchanged. Without a handler nothing
        // happens except the title refresh below.
        if (g_eventHandler) g_eventHandler(code, list, current ? *current : nullptr, arg1, arg2);
        break;
    default: break;
    }
    UpdateAddressBookTitle(GetParent(list), 1, 0, 0);
    return -1;
}

// ---- Search history ------------------------------------------------------------------

void ResetSearchHistory(EntryListWindow& window, int keepMarkedOnly)
{
    // The list kept in CurrentListState is emptied first. Then each row that stays and has data
    // gets its history set to 0, in both modes; keepMarkedOnly only adds the deletion of unmarked
    // rows.
    ClearAddressBookList();
    KeepingCurrentList([&] {
        LoadItemListState(&window.List());
        for (ItemNode* node = GetFirstItem(); node;) {
            // Read before a possible DeleteItem, after which the node's links can no longer be
            // used.
            ItemNode* next = node->next;
            if (keepMarkedOnly && !(node->flags & kItemMarked)) {
                // The window's record must not keep pointing at a deleted row. After the loop the
                // first remaining row takes its place, or null if no row is left.
                if (window.CurrentRow() == node) window.SetCurrentRow(nullptr);
                DeleteItem(node);
            } else if (node->data) {
                RowHistory(node->data) = 0;
            }
            node = next;
        }
        if (!window.CurrentRow()) window.SetCurrentRow(GetFirstItem());
        StoreItemListState(&window.List());
    });
    // FirstRow reads the list stored in the window, so this call has to follow StoreItemListState.
    window.ResetView(FirstRow(window.List()));
}

// ---- Entry types ---------------------------------------------------------------------

int EntryTypeCode(const char* kindText)
{
    if (!kindText) return 0;
    switch (kindText[0]) {
    case '1': return 1;
    case '2': return 2;
    // Only kind 3 is split by its second character: "31" gives 3, "32" gives 4 and anything else
    // after the 3 gives 0. The split shifts the later kinds by one, so '4' becomes 5.
    case '3': return kindText[1] == '1' ? 3 : kindText[1] == '2' ? 4 : 0;
    case '4': return 5;
    case '5': return 6;
    default: return 0;
    }
}

// Works on the shared EntryBuffer, so the entry in question must have been read into it before the
// call.
int GetEntryTypeText(std::string* out)
{
    const int code = EntryTypeCode(EntryBuffer.RecType);
    // The type texts are numbered consecutively from code 1, so code 3 takes kTextEntryTypeFirst +
    // 2. Code 0 takes the text for an unknown type, and the function then returns 0 although the
    // output is filled.
    const char* text = GetText(code ? kTextEntryTypeFirst + code - 1 : kTextEntryTypeUnknown);
    *out = text ? text : "";
    return code ? 1 : 0;
}

// ---- Arguments of the command layer ----------------------------------------------------

int ValidateSearchArguments(int command, const CommandArguments& arguments)
{
    // Each command has its own positions for the mode and the flags. The check returns the
    // position of the first argument that is missing or out of range, the mode before the flags,
    // and -1 if all of them pass.
    struct Layout {
        int modeAt, firstFlag, lastFlag;  // no flags: firstFlag > lastFlag
    };
    auto layoutOf = [](int c) -> Layout {
        switch (c) {
        case 10063:
        case 10108:
        case 10109:
        case 10111: return {3, 4, 5};
        case 10096:
        case 10101:
        case 10102:
        case 10103:
        case 10104:
        case 10107:
        case 10110:
        case 10112:
        case 10114:
        case 10115:
        case 10116:
        case 10121:
        case 10122:
        case 10400: return {3, 4, 6};
        case 10105:
        case 10106:
        case 33404: return {6, 7, 9};
        case 10184: return {4, 5, 7};
        case 10215: return {4, 1, 0};
        default: return {3, 1, 0};
        }
    };
    const Layout layout = layoutOf(command);
    long value = 0;
    if (!arguments.ArgumentLong(layout.modeAt, &value) || value < 0 || value > 2) return layout.modeAt;
    // With the layout {3, 4, 6} the mode is read at 3 and flags at 4, 5 and 6; a value of 2 at
    // position 5 makes the function return 5.
    for (int at = layout.firstFlag; at <= layout.lastFlag; ++at)
        if (!arguments.ArgumentLong(at, &value) || (value != 0 && value != 1)) return at;
    return -1;
}

// Unlike PaintBookRow, this does not go through WithListState, so the caller must already have the
// address book's list state current.
void PaintAddressBookRow(HWND list, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height,
                         int lineHeight, const ListColumn* columns, int row)
{
    PaintEntryRow(list, node, xOffset, y, dc, charWidth, height, lineHeight, columns, row);
}
