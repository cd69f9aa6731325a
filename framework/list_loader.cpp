/*
 * Fills a list window in batches with rows belonging to the current entry of a source view. Step
 * opens the files when needed, lets BeginEntry empty the old rows and reads a first batch; further
 * LoadBatch calls continue until the status leaves kLoaderReading. Rows gather in a private list,
 * and HandOver moves them to the window while the caller's item list waits on the stack. Steps
 * that come while the rows are held or a macro plays are recorded in two static tables and sent
 * again later.
 */
#include "framework/list_loader.h"

#include "core/error_report.h"
#include "framework/entry_row_head.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/cursors.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

#include <QWidget>

#include <algorithm>
#include <utility>
#include <cstring>
#include <vector>

namespace {

// Without an installed seam no input counts as waiting, so loading goes on.
bool InputWaiting()
{
    const auto& seam = GetFrameworkSeams().inputWaiting;
    return seam && seam();
}

bool MacroPlaying()
{
    const auto& seam = GetFrameworkSeams().macroPlaying;
    return seam && seam();
}

// Sorts the current list with its node compare under the wait cursor.
void SortWithWaitCursor()
{
    HCURSOR previous = SetCursor(LoadStandardCursor(IDC_WAIT));
    SetItemListSorted(0);
    SortItemList();
    SetCursor(previous);
}

// The held lists: how often each is held, and the step that waits for it.
struct HeldList {
    HWND list;
    int holds = 0;
    // While this is false, the source view and flags below hold no request.
    bool stepWaiting = false;
    HWND sourceView;
    int flags = 0;
};
std::vector<HeldList>& HeldLists()
{
    static std::vector<HeldList> held;
    return held;
}
// The steps asked for while a macro played, one per list.
std::vector<HeldList>& StepsAfterMacro()
{
    static std::vector<HeldList> steps;
    return steps;
}
// The pointer leads into the vector, so it is good only until a hold is added or removed.
HeldList* FindHeld(HWND list)
{
    for (HeldList& h : HeldLists())
        if (h.list == list)
            return &h;
    return nullptr;
}

}  // namespace

ListRowsHold::ListRowsHold(HWND list) : list_(list)
{
    if (HeldList* held = FindHeld(list))
        ++held->holds;
    else
        HeldLists().push_back(HeldList{list, 1, false, HWND(), 0});
}

ListRowsHold::~ListRowsHold()
{
    auto& lists = HeldLists();
    const auto at = std::find_if(lists.begin(), lists.end(), [this](const HeldList& h) { return h.list == list_; });
    // With two holds on a list, the first to end leaves a count of 1 and returns; the second
    // brings it to 0 and goes on to release the list.
    if (at == lists.end() || --at->holds > 0)
        return;
    // The record is copied and erased before the message goes out. Were it still in the table,
    // Step would find the list held and merely record the request again.
    const HeldList ended = *at;
    lists.erase(at);
    if (ended.stepWaiting && IsWindow(list_))
        SendMessage(GetParent(list_), WM_LOADER_STEP, static_cast<WPARAM>(HandleToParam(ended.sourceView)),
                    ended.flags);
}

void StepListsAfterMacro()
{
    // Each step may start another wait if a macro plays again meanwhile.
    const std::vector<HeldList> waiting = std::exchange(StepsAfterMacro(), {});
    // The loop runs over a vector taken out of the static table, so a step that registers again
    // does not alter what is being iterated. Lists destroyed in the meantime are skipped.
    for (const HeldList& step : waiting)
        if (IsWindow(step.list))
            SendMessage(GetParent(step.list), WM_LOADER_STEP, static_cast<WPARAM>(HandleToParam(step.sourceView)),
                        step.flags);
}

bool ListRowsHeld(HWND list)
{
    return FindHeld(list) != nullptr;
}

ItemNode* MoveRowsFromSavedList(ItemListState* from, const std::function<bool(ItemNode*)>& stays)
{
    ItemNode* first = nullptr;
    ItemNode* node = from->head;
    // Walks back to the node without a predecessor, so the move starts at the front even if head
    // points further along.
    while (node && node->previous)
        node = node->previous;
    while (node) {
        // The successor is read first, because moving the node changes its links. For rows A, B, C
        // where B stays, A and C are moved in that order and A is returned.
        ItemNode* next = node->next;
        if (!stays(node)) {
            MoveItemFromSavedList(node, from);
            if (!first)
                first = node;
        }
        node = next;
    }
    return first;
}

HWND GetViewListWindow(HWND view)
{
    return view ? GetViewListChild(view) : HWND{};
}

// Both pointers are kept and written to by BeginEntry, so the caller's buffers must outlive the
// loader.
ListLoader::ListLoader(char* keyBuffer, std::uint16_t* contactNumber)
    : keyBuffer_(keyBuffer), contactNumber_(contactNumber)
{
    InitItemListState(&batch_);
}

ListLoader::~ListLoader()
{
    // Files are not closed here: by now the derived part is gone and CloseFiles could not reach
    // it. Closing is the work of Reset.
    FreeSavedItemList(&batch_);
}

HWND ListLoader::GetSourceView()
{
    return GetCurrentEntryView();
}

ItemNode* ListLoader::GetFirstItem()
{
    // The leading :: picks the global function; without it the method would call itself.
    return ::GetFirstItem();
}

int ListLoader::Step(HWND list, HWND sourceView, int flags)
{
    if (HeldList* held = FindHeld(list)) {
        // A forced step stays forced whatever step follows it while waiting.
        const bool forced = held->stepWaiting && held->flags == kLoaderForceRestart;
        // Only the request is noted. Files, rows and status stay untouched, since BeginEntry would
        // free the rows the holder is reading.
        held->stepWaiting = true;
        held->sourceView = sourceView;
        held->flags = forced ? kLoaderForceRestart : flags;
        return status_;
    }
    if (!opened_) {
        Prepare();
        // A failed open leaves opened_ at 0, so the next step tries again.
        if (Open() == 0)
            opened_ = 1;
    }
    if (MacroPlaying()) {
        // Nothing is read while a macro plays; the first batch after it takes
        // the step, for the entry that is current then.
        status_ = kLoaderReading;
        sourceView_ = sourceView;
        stepWaiting_ = true;
        auto& waiting = StepsAfterMacro();
        const auto at = std::find_if(waiting.begin(), waiting.end(), [list](const HeldList& h) { return h.list == list; });
        if (at == waiting.end())
            waiting.push_back(HeldList{list, 0, true, sourceView, flags});
        else
            *at = HeldList{list, 0, true, sourceView, flags};
        return status_;
    }
    // Must be cleared before LoadBatch, which returns at once while it is set.
    stepWaiting_ = false;
    if (!IsWindow(sourceView)) {
        status_ = kLoaderNothingToLoad;
    } else {
        if (opened_)
            BeginEntry(list, sourceView, flags);
        // With input waiting, the first batch is left to a later LoadBatch call.
        if (status_ == kLoaderReading && !InputWaiting())
            LoadBatch(list, 0);
    }
    sourceView_ = sourceView;
    return status_;
}

int ListLoader::BeginEntry(HWND list, HWND sourceView, int /*flags*/)
{
    ItemNode** sourceCurrent = GetListWindowCurrentItemRef(GetViewListWindow(sourceView));
    const ItemNode* entry = sourceCurrent ? *sourceCurrent : nullptr;
    // Without a current entry the key buffer keeps its former contents, yet the lists below are
    // emptied all the same.
    if (entry && entry->data && keyBuffer_) {
        std::memcpy(keyBuffer_, RowEntryId(entry->data).c_str(), kEntryIdLength);
        keyBuffer_[kEntryIdLength] = '\0';
        if (contactNumber_)
            *contactNumber_ = RowContactNumber(entry->data);
    }
    FreeSavedItemList(&batch_);
    if (ListWindowData* window = GetListWindowData(list)) {
        FreeSavedItemList(&window->list);
        // These pointers, like firstShown_ below, refer to nodes just freed.
        window->current = nullptr;
        window->topNode = nullptr;
    }
    firstShown_ = nullptr;
    batchCounter_ = 0;
    return 1;
}

int ListLoader::LoadBatch(HWND list, int /*unused*/)
{
    // Batches before the waiting step would list the entry current before the macro.
    if (stepWaiting_)
        return status_;
    HWND source = GetSourceView();
    if (!source)
        return status_;
    sourceCurrent_ = GetListWindowCurrentItemRef(GetViewListWindow(source));
    if (!sourceCurrent_ || !*sourceCurrent_)
        return status_;
    if (status_ == kLoaderReading) {
        if (!PushItemList()) {
            ReportError(32772, 0, 2);
        } else {
            // ReadBatch adds to whatever list is current, so the batch is loaded first and stored
            // again before HandOver loads the window's list in its place.
            LoadItemListState(&batch_);
            // The batch's rows are the window's: rows left behind in it are freed
            // as the window frees its own.
            if (ListWindowData* window = GetListWindowData(list))
                SetItemFreeCallback(window->list.freeData);
            ReadBatch(list, 1);
            StoreItemListState(&batch_);
            // The first batch hands over with the counter at 0. The next 20 raise it to 20, and
            // the one after them meets the limit and hands over again.
            const bool handOver = status_ != kLoaderReading || firstBatch_ || batchCounter_ == kLoaderBatchesPerHandOver;
            if (!handOver) {
                ++batchCounter_;
            } else if (GetListWindowData(list)) {
                HandOver(list);
                // What remains in the batch now are the rows IsAlreadyListed kept back.
                FreeSavedItemList(&batch_);
            }
            if (!PopItemList())
                ReportError(32773, 0, 1);
        }
    }
    // Done after the pop, so UpdateTitle runs with the caller's list current again.
    if (titlePending_) {
        UpdateTitle(list);
        titlePending_ = 0;
    }
    return status_;
}

// The rows of the batch list go to the end of the window's list (the rows already
// listed stay behind in the batch); on the last batch the list is sorted once.
void ListLoader::HandOver(HWND list)
{
    ListWindowData* window = LoadListWindowList(list);
    // The window's list is current at this point, so the moved rows join its end.
    ItemNode* firstMoved = MoveRowsFromSavedList(&batch_, [this](ItemNode* node) { return IsAlreadyListed(node) != 0; });
    const bool ended = status_ != kLoaderReading;
    if (ended)
        SortWithWaitCursor();
    if (!window->current) {
        window->current = ::GetFirstItem();
        if (!firstShown_)
            firstShown_ = window->current;
    }
    StoreListWindowList(list);
    if (firstBatch_) {
        ResetListWindowView(list, window->current, true, true);
        firstBatch_ = 0;
    } else {
        if (ended) {
            // If the current row is still the one first shown, it moves to the top of the sorted
            // list. If C came first and A and B later, the current row goes from C to A; a row
            // chosen by the user stays.
            if (window->current == firstShown_) {
                LoadListWindowList(list);
                window->current = ::GetFirstItem();
            }
            UpdateListWindow(list, window->current, true, true);
        } else {
            UpdateListWindowIfChanged(list, window->current, firstMoved, true);
        }
        if (HWND header = GetListHeaderWindow(list))
            SendMessage(header, WM_LIST_HEADER_REFRESH, 1, 0);
    }
    titlePending_ = 1;
    if (batchCounter_ == kLoaderBatchesPerHandOver)
        batchCounter_ = 0;
    if (ended) {
        // GetItemCount counts the current list, so the window's list is loaded once more before
        // the total is taken.
        LoadListWindowList(list);
        rowsListed_ = GetItemCount();
    }
}

void ListLoader::Reset()
{
    if (!PushItemList()) {
        ReportError(32772, 0, 2);
        opened_ = 0;
        return;
    }
    if (readDescriptor_) {
        FreeExtendedGetFilter(readDescriptor_);
        readDescriptor_ = nullptr;
    }
    FreeSavedItemList(&batch_);
    CloseFiles();
    if (!PopItemList())
        ReportError(32773, 0, 1);
    opened_ = 0;
}
