/*
 * Shows the field values of the entry that is current in a source view, as a two-column list with
 * hidden rows kept aside. FieldValuesPaneEntry names the entry on show and is shared by the
 * reload, the loader and the commands; comparing it with the source's current row decides whether
 * anything must be read. ReloadFieldValuesPane reads an entry in one go, while
 * EntryCategoriesLoader positions in BeginEntry and appends a few rows for each ReadBatch call.
 * Window events are handed on to the edit, add and delete commands, and the painter and grouping
 * hook rely on values of one field being adjacent.
 */
#include "addressbook/windows/categories_pane.h"

#include <QMdiSubWindow>
#include <QWidget>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "addressbook/windows/categories_commands.h"
#include "addressbook/windows/categories_window.h"
#include "addressbook/list/entry_rows.h"
#include "core/fields/list_appearance.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/record_calls.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/window_messages.h"

// An empty id with kNoPaneContact means that no entry is shown; ClearFieldValuesPaneEntry restores
// this state.
PaneEntryKey FieldValuesPaneEntry{{}, kNoPaneContact};

namespace {

constexpr std::uint32_t kPaneOptions = 0x610;
constexpr std::uint32_t kPaneOptionsAdd = 0x652;
constexpr std::uint32_t kPaneOptionsDelete = 0x24;
// A COLORREF holds blue in its third byte, so this value is pure blue and not red.
constexpr COLORREF kHeadingColour = 0xFF0000;
constexpr std::uint32_t kColumnFlags = 0x82;
constexpr int kTextNoMemoryForRows = 33271;
// This value also contains the kRefreshTitle bit, so it has to be tested by equality before the
// bit is looked at.
constexpr int kForceReload = 0xFFFF;
constexpr int kRefreshTitle = 0x10;
constexpr int kPushFailed = 32772;
constexpr int kPopFailed = 32773;

const FieldValueRow* RowOf(const ItemNode* node)
{
    return node ? static_cast<const FieldValueRow*>(node->data) : nullptr;
}

void DefineFieldValueColumns(HWND list)
{
    DefineListColumn(list, 0, 24, kHeadingColour, GetText(kTextFieldNameHeading), kColumnFlags, nullptr);
    DefineListColumn(list, 1, 49, kHeadingColour, GetText(kTextValueHeading), kColumnFlags, nullptr);
}

// The current node of the source view's list, or null.
ItemNode* SourceEntry(HWND sourceView)
{
    // The result is null unless the row carries an entry id, so callers may ask it for id and
    // contact number without a further check.
    ItemNode** current = GetListWindowCurrentItemRef(GetViewListWindow(sourceView));
    ItemNode* node = current ? *current : nullptr;
    return node && node->data && RowHasEntryId(node->data) ? node : nullptr;
}

bool IsPaneEntry(const ItemNode* entry)
{
    // Both parts must agree, because several contacts can share one entry id. The ids are compared
    // by collation, not byte by byte.
    return CollateCompare(RowEntryId(entry->data).c_str(), FieldValuesPaneEntry.id) == 0 &&
           RowContactNumber(entry->data) == FieldValuesPaneEntry.contact;
}

void TakePaneEntry(const ItemNode* entry)
{
    std::memcpy(FieldValuesPaneEntry.id, RowEntryId(entry->data).c_str(), kEntryIdLength);
    FieldValuesPaneEntry.id[kEntryIdLength] = 0;
    FieldValuesPaneEntry.contact = RowContactNumber(entry->data);
}

// The list window stores the current list as its own when it resets its view:
// its list is made current around the reset.
void ResetPaneView(HWND list, ItemNode* node)
{
    if (!PushItemList()) {
        ReportError(kPushFailed, 0, 2);
        return;
    }
    // Push, load, reset and pop belong together: without the load, the reset would store some
    // other list as the pane's own.
    LoadListWindowList(list);
    ResetListWindowView(list, node, true, true);
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
}

// Frees the visible and the hidden rows and shows the empty pane.
void EmptyPane(HWND list)
{
    ListWindowData* window = GetListWindowData(list);
    if (!window) return;
    // Both lists are freed before the two node pointers are cleared and the view is reset, so
    // neither the reset nor a later paint, which reads topNode, meets a freed node.
    FreeSavedItemList(&window->secondList);
    FreeSavedItemList(&window->list);
    window->current = nullptr;
    window->topNode = nullptr;
    ResetPaneView(list, nullptr);
}

bool SameTitle(HWND list, const std::string& title)
{
    HWND view = GetParent(list);
    // Only the first 149 characters count, so titles that differ from character 150 on are taken
    // as equal.
    return GetWindowText(view).substr(0, 149) == title.substr(0, 149);
}

std::string EntryTitle(const char* entryName)
{
    char title[400];
    // The buffer limits the result to 399 characters and its terminator; a longer entry name is
    // cut, and a null one becomes empty text.
    std::snprintf(title, sizeof title, GetText(kTextEntryValuesTitle), entryName ? entryName : "");
    return title;
}

}  // namespace

void ClearFieldValuesPaneEntry()
{
    std::memset(FieldValuesPaneEntry.id, 0, sizeof FieldValuesPaneEntry.id);
    FieldValuesPaneEntry.contact = kNoPaneContact;
}

unsigned CategoriesRightsWord()
{
    const auto& rights = GetFrameworkSeams().rightsWord;
    // While no rights function is installed the word is 0, so every right tested in it is missing
    // and the commands do nothing.
    return rights ? rights(1) : 0;
}

unsigned ThirdRightsWord()
{
    const auto& rights = GetFrameworkSeams().rightsWord;
    return rights ? rights(2) : 0;
}

void SetFieldValuesPaneTitle(HWND list, const char* entryName)
{
    // A null name selects the title for no entry, whereas an empty name still gives the entry
    // title with nothing filled in.
    const std::string title = entryName ? EntryTitle(entryName) : std::string(GetText(kTextNoEntryTitle));
    HWND view = GetParent(list);
    if (!view) return;
    SetWindowText(view, title);
    // The frame carries the title the user sees.
    for (QWidget* w = view.widget(); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
            // Only a frame of the view's own: a window holding it as a page (the
            // split window) keeps its title.
            if (frame->widget() == view.widget()) SetWindowText(HWND(frame), title);
            break;
        }
}

HWND CreateFieldValuesPane(HWND view)
{
    if (!IsWindow(view)) return HWND();
    RegisterListWindowClasses();
    // The new list is set up as the current one, so the caller's list is put aside first and
    // restored before the result is looked at.
    PushItemList();
    ResetItemList();
    SetItemListCompare(&CompareFieldValueRowsByName);
    SetItemTypeAheadCompare(&FieldValueTypeAhead);
    ListWindowCreation creation;
    creation.creationHook = &LoadListSettingsOnCreation;
    creation.columnSetup = &DefineFieldValueColumns;
    creation.compare = &CompareFieldValueRowsByName;
    creation.painter = &PaintFieldValueRow;
    creation.eventProc = &FieldValuesPaneEvent;
    creation.headerLines = 1;
    creation.columnCount = 2;
    creation.controlId = kFieldValuesPaneId;
    const unsigned rights = CategoriesRightsWord();
    creation.options = (rights & kCategoriesAddRight) && (ThirdRightsWord() & kThirdWordAddRight) ? kPaneOptionsAdd
                                                                                                  : kPaneOptions;
    // The add options replace the base word, while the delete bits are added to whichever was
    // chosen: 0x610 becomes 0x634, and 0x652 becomes 0x676.
    if (rights & kCategoriesDeleteRight) creation.options |= kPaneOptionsDelete;
    HWND list = CreateListWindow(view, creation);
    PopItemList();
    if (!list) return HWND();
    CreateListGridPen(list, PS_SOLID);
    SetListRowGroupHook(list, &FieldValueRowGrouping);
    if (ListWindowData* window = GetListWindowData(list)) {
        // The hidden list needs its own initial state and the same order as the visible one, as
        // rows move between the two.
        InitItemListState(&window->secondList);
        window->secondList.compare = &CompareFieldValueRowsByName;
    }
    ShowWindow(list, true);
    // The new pane is empty, so a remembered entry must not stay: the next load would take it as
    // already shown and read nothing.
    ClearFieldValuesPaneEntry();
    return list;
}

HWND GetFieldValuesPane()
{
    // Null while the slot holds no window; InsertFieldValue then refuses to store.
    HWND view = GetWindowTableSlot(kKindUserFields);
    return view ? GetViewListWindow(view) : HWND();
}

void PaintFieldValueRow(HWND list, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height,
                        int lineHeight, const ListColumn* columns, int /*row*/)
{
    const FieldValueRow* row = RowOf(node);
    if (!row) return;
    // A table field's name shows once, on its first row, and again on the top row
    // of the visible area so that a scrolled-in value still says its field.
    const FieldValueRow* previous = RowOf(node->previous);
    const ListWindowData* window = GetListWindowData(list);
    const bool top = window && window->topNode == node;
    const bool continuation = previous && previous->fieldNumber == row->fieldNumber && !top;
    // A row higher than one text line is wrapped, any other is drawn on a single line. DT_NOPREFIX
    // keeps an ampersand in a name or value visible.
    const UINT format = DT_NOPREFIX | (height > lineHeight ? DT_WORDBREAK : DT_SINGLELINE);
    // Each cell starts one character width after its column's left edge and ends a pixel before
    // its right edge. With an offset of 0, a width of 8 and a first column ending at 200, the name
    // runs from 8 to 199 and the value starts at 208.
    RECT name{xOffset + charWidth, y, columns[0].rightEdgePx + xOffset - 1, y + height};
    if (!continuation) DrawText(dc, row->fieldName, -1, &name, format);
    char value[120];
    FieldValueRowText(*row, value, sizeof value);
    RECT cell{columns[0].rightEdgePx + xOffset + charWidth, y, columns[1].rightEdgePx + xOffset - 1, y + height};
    DrawText(dc, value, -1, &cell, format);
}

int FieldValueRowGrouping(std::intptr_t nodeOrDelta, ItemNode* /*current*/, int phase)
{
    // Only phase 0 examines a row; phase 1 always answers 1 and other phases -1.
    if (phase == 1) return 1;
    if (phase != 0) return -1;
    const auto* node = reinterpret_cast<const ItemNode*>(nodeOrDelta);
    const FieldValueRow* row = RowOf(node);
    const FieldValueRow* previous = node ? RowOf(node->previous) : nullptr;
    // Answers 1 for a table value that follows a row of the same field. Table rows of fields 7, 7
    // and 9 give 0, 1 and 0. Rows of one field must therefore be adjacent, which the sort by name
    // has to provide.
    return row && previous && row->type == kRowTableValue && previous->fieldNumber == row->fieldNumber ? 1 : 0;
}

int FieldValuesPaneEvent(int code, ItemNode** current, HWND list, std::intptr_t arg1, std::intptr_t /*arg2*/,
                         void* /*further*/)
{
    HWND parent = GetParent(list);
    switch (code) {
    case kListEventOpen: EditFieldValueRow(parent, list, current); break;
    case kListEventNew:
    case kListEventDrop:
        // Adding needs an entry on show that can still be found in the file; otherwise the event
        // passes without a message.
        if (FieldValuesPaneEntry.id[0] &&
            FindEntryByKey(FieldValuesPaneEntry.id, FieldValuesPaneEntry.contact, 1) == 0)
            AddFieldValues(list, parent, current);
        break;
    case kListEventCommand4: DeleteMarkedFieldValues(list, current); break;
    case kPrintPaneEvent: {
        // Printing belongs to the printing library; without it the command is grey.
        if (FieldValuesPanePrinter print = GetFieldValuesPanePrinter())
            print(list, HandleFromParam(arg1));
        break;
    }
    default: ShowInfoMessage(kTextPaneEventNotHandled); break;
    }
    return -1;
}

int ReloadFieldValuesPane(HWND list, HWND sourceView, int code)
{
    ListWindowData* window = GetListWindowData(list);
    if (!window) return 0;
    ItemNode* entry = SourceEntry(sourceView);
    if (!entry) {
        ClearFieldValuesPaneEntry();
        EmptyPane(list);
        SetFieldValuesPaneTitle(list, nullptr);
        return 0;
    }
    // The entry is already on show, so no record is read and at most the title is renewed. Changed
    // values of the same entry appear only with kForceReload.
    if (code != kForceReload && IsPaneEntry(entry)) {
        if (code & kRefreshTitle) SetFieldValuesPaneTitle(list, entry->name);
        return 0;
    }
    // The entry is noted before the pane is emptied and filled, because the rows are read by the
    // id and contact kept in FieldValuesPaneEntry.
    TakePaneEntry(entry);
    EmptyPane(list);
    PushItemList();
    LoadListWindowList(list);
    int status = 0;
    RecordContext context;
    if (OpenDataFile(kFieldValueFile, 0, "", 0, context.Table(), 0) == 0) {
        // The opens are nested so that each close matches an open that succeeded.
        if (OpenDataFile(kDefinitionFile, 0, "", 0, context.Table(), 0) == 0) {
            status = AppendEntryFieldValueRows(FieldValuesPaneEntry.id, FieldValuesPaneEntry.contact, context.Table());
            if (status == kTextNoMemoryForRows) ReportError(kTextNoMemoryForRows, 0, 2);
            CloseDataFile(kDefinitionFile, context.Table());
        }
        CloseDataFile(kFieldValueFile, context.Table());
    }
    SetItemListSorted(0);
    SortItemList();
    // The first row after sorting becomes current, or null for an entry without values. It has to
    // be set before the view is reset on it.
    window->current = GetFirstItem();
    StoreListWindowList(list);
    ResetListWindowView(list, window->current, true, true);
    PopItemList();
    SetFieldValuesPaneTitle(list, entry->name);
    return status;
}

// --- The loader -------------------------------------------------------------

EntryCategoriesLoader::EntryCategoriesLoader() : ListLoader(FieldValuesPaneEntry.id, &FieldValuesPaneEntry.contact) {}

EntryCategoriesLoader::~EntryCategoriesLoader()
{
    // CloseFiles also clears the shared pane entry, so destroying the loader makes the pane forget
    // which entry it shows.
    CloseFiles();
    FreeExtendedGetFilter(batchFilter_);
}

int EntryCategoriesLoader::Restart(HWND list, int filter)
{
    // Kept before the base restarts, so rows read from then on are tested against the new filter.
    filter_ = filter;
    return ListLoader::Restart(list);
}

int EntryCategoriesLoader::OpenFiles()
{
    status_ = kLoaderNothingToLoad;
    int status = OpenDataFile(kFieldValueFile, 0, "", 0, context_.Table(), 0);
    if (status != 0) return status;
    status = OpenDataFile(kDefinitionFile, 0, "", 0, context_.Table(), 0);
    // Either both files are open afterwards or neither: when the second open fails, the first file
    // is closed and the second's status returned.
    if (status != 0) CloseDataFile(kFieldValueFile, context_.Table());
    return status;
}

void EntryCategoriesLoader::CloseFiles()
{
    // A file counts as open when the context has a buffer for it, so this may run again from the
    // destructor after an earlier close.
    if (context_.RecordBuffer(kFieldValueFile)) CloseDataFile(kFieldValueFile, context_.Table());
    if (context_.RecordBuffer(kDefinitionFile)) CloseDataFile(kDefinitionFile, context_.Table());
    ClearFieldValuesPaneEntry();
    status_ = kLoaderNothingToLoad;
}

int EntryCategoriesLoader::BeginEntry(HWND list, HWND sourceView, int flags)
{
    ListWindowData* window = GetListWindowData(list);
    ItemNode* entry = SourceEntry(sourceView);
    if (entry && window) {
        if (flags == kForceReload || !IsPaneEntry(entry)) {
            FreeSavedItemList(&window->secondList);
            ListLoader::BeginEntry(list, sourceView, flags);
            // The key is built after the base call and from FieldValuesPaneEntry, whose id and
            // contact the constructor gave to the base. Its part behind the entry stays cleared,
            // so the search starts at the entry's lowest key.
            ClearFieldValueKey(key_);
            EntryKey start{};
            std::memcpy(start.IDentification, FieldValuesPaneEntry.id, sizeof start.IDentification);
            start.Contact_Number = FieldValuesPaneEntry.contact;
            std::memcpy(key_, &start, sizeof start);
            uint32_t length = sizeof record_;
            // A greater-or-equal read may land on another entry's record when this one has no
            // values; ReadBatch finds that out by comparing the record.
            status_ = GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &record_, &length, key_, 0, kNoLock,
                                context_.Table());
            if (status_ != 0) ResetPaneView(list, nullptr);
            // The records of the entry id, five a call, two of another entry
            // ending it; only the stored part of each comes back.
            FreeExtendedGetFilter(batchFilter_);
            batchFilter_ = CreateExtendedGetFilter(kCategoriesRecordsPerStep, 2);
            AddEntryIdTerm(batchFilter_, 0, start.IDentification, rm::kConnectorLast);
            AddExtractorField(batchFilter_, 0, offsetof(FieldValueRecord, unused164));
            batchEnded_ = false;
            // An entry without values still shows its empty pane and title.
            if (status_ == rm::kStatusEndOfFile || status_ == rm::kStatusKeyNotFound) {
                status_ = kLoaderNothingToLoad;
                SetFieldValuesPaneTitle(list, entry->name);
            }
            // Marks that record_ already holds the record read above, so ReadBatch uses it before
            // fetching another.
            firstRecord_ = 1;
            firstBatch_ = 1;
            firstRead_ = 1;
        } else if (flags & kRefreshTitle) {
            const std::string title = EntryTitle(entry->name);
            // The title is set only when it differs, which spares the window a needless change.
            if (!SameTitle(list, title)) SetFieldValuesPaneTitle(list, entry->name);
        }
    } else if (window) {
        status_ = kLoaderNothingToLoad;
        ClearFieldValuesPaneEntry();
        EmptyPane(list);
        SetFieldValuesPaneTitle(list, nullptr);
    }
    return status_;
}

void EntryCategoriesLoader::ReadBatch(HWND list, int /*flag*/)
{
    if (status_ != kLoaderReading) return;
    ListWindowData* window = GetListWindowData(list);
    // The limit counts records, not rows: of five records with two the user may not see, the call
    // adds three rows. status_ stays at reading, so the next call goes on from there.
    for (int read = 0; read < kCategoriesRecordsPerStep; ++read) {
        const bool first = firstRecord_ != 0;
        uint32_t position = 0;
        if (!first) {
            const int status = NextBatchedRecord(rm::kExtendedGetNext, kFieldValueFile, batchFilter_, &batchEnded_,
                                                 &record_, &position, key_, 0, context_.Table());
            if (status != 0) {
                // The end of the file finishes the load normally; any other status is kept in
                // status_ and stops later calls too.
                status_ = status == rm::kStatusEndOfFile ? kLoaderNothingToLoad : status;
                return;
            }
        }
        firstRecord_ = 0;
        // The first record of another entry, or a lock record, ends the entry.
        if (CollateCompare(record_.entry.IDentification, FieldValuesPaneEntry.id) != 0 ||
            record_.entry.Contact_Number != FieldValuesPaneEntry.contact ||
            record_.fieldNumber >= kFirstNonValueField) {
            // The batch filter selects by entry id alone, so a record of the same id with another
            // contact number does reach this test and ends the load.
            status_ = kLoaderNothingToLoad;
            return;
        }
        int access = 0;
        FieldValueRow* row = BuildFieldValueRow(first, record_, context_.Table(), &access);
        // A batched record brings its position along, which the row needs for later direct reads.
        // The first record came from a plain read, so its row keeps the position
        // BuildFieldValueRow gave it.
        if (row && !first) row->position = position;
        ItemNode* node = nullptr;
        if (row && access == 1) node = AppendItem(FieldValuesPaneEntry.id, row);
        else if (row) {
            FreeMemory(row);
            continue;
        }
        // Reached with no node either because no row could be built or because the append failed;
        // only in the second case is there a row to free.
        if (!node) {
            if (row) FreeMemory(row);
            ReportError(kTextNoMemoryForRows, 0, 2);
            status_ = kLoaderNothingToLoad;
            return;
        }
        if (window && !FilterShowsRow(filter_, *row)) {
            // A row hidden by the filter is not a new one, so its mark is cleared before
            // RestoreHiddenRowsAfterChange can look at it.
            row->fresh = 0;
            MoveItemToSavedList(node, &window->secondList);
        }
    }
}

void EntryCategoriesLoader::UpdateTitle(HWND list)
{
    HWND source = GetSourceView();
    // The name is taken from the source view's current row at the time of the call, and without
    // such a row the title for no entry is set.
    ItemNode* entry = SourceEntry(source);
    SetFieldValuesPaneTitle(list, entry ? entry->name : nullptr);
}

int EntryCategoriesLoader::IsAlreadyListed(ItemNode* node)
{
    const FieldValueRow* row = RowOf(node);
    // Position 0 identifies no record, so such a row is never reported as listed. Otherwise equal
    // positions mean the same stored record, and the node itself is left out of the search.
    if (!row || row->position == 0) return 0;
    for (ItemNode* listed = GetFirstItem(); listed; listed = listed->next)
        if (listed != node && RowOf(listed) && RowOf(listed)->position == row->position) return 1;
    return 0;
}
