/*
 * Feeds a list window from data files in small steps, switching the item list module's current
 * list between the caller's, the loader's own and the window's. A step pushes the caller's list,
 * reads a batch into own_, moves the accepted rows to the window when the step count reaches a
 * multiple of movePeriod_, and pops the caller's list again. Start comes first, since it opens the
 * files; Fill ends the load and closes them.
 */
#include "framework/record_list_loader.h"

#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "framework/list_loader.h"
#include "framework/list_window.h"
#include "platform/ui/cursors.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

#include <string>

namespace {

// The header message that re-reads the heading strip (wParam 1: repaint now).
constexpr UINT kHeaderRefresh = 1029;
// dotCounter_ runs from 0 to 11 and shows one dot more than its value, so a row has 1 to 12 dots.
constexpr int kDotCycle = 12;
// The first step of a synchronous start; the fifth step after it is a multiple of
// the move period and moves the first rows.
constexpr int kSynchronousFirstStep = 15;

void RunIdleOnce()
{
    RunApplicationIdle();
}

}  // namespace

int RecordLoaderReadMode(int kind)
{
    switch (kind) {
    case 2: return 2;
    case 3: return 3;
    case 4: return 5;
    default: return 1;
    }
}

RecordListLoader::RecordListLoader(HWND list, int modeValue) : list_(list), modeValue_(modeValue)
{
    InitItemListState(&own_);
    StartActivityAnimation();
}

RecordListLoader::~RecordListLoader()
{
    FreeSavedItemList(&own_);
    if (filter_)
        FreeExtendedGetFilter(filter_);
    StopActivityAnimation();
}

bool RecordListLoader::HasWindow() const
{
    return IsWindow(list_);
}

void RecordListLoader::ShowStatusText(const char* text)
{
    SetViewStatusText(GetParent(list_), text);
}

int RecordListLoader::Start(bool synchronous)
{
    status_ = kRecordLoaderNoWindow;
    firstFill_ = 1;
    if (HasWindow()) {
        status_ = OpenFiles();
        if (status_ == 0)
            Prepare();
        movedCount_ = GetItemCount();
    }
    if (synchronous && status_ == 0) {
        stepCount_ = kSynchronousFirstStep;
        // If the data end before the fifth step, the status ends the loop with firstFill_ still 1,
        // and Fill later resets the view instead of updating it.
        while (firstFill_ == 1 && status_ == 0)
            Step(4);
        OnRowsMoved(true);
    }
    return status_;
}

int RecordListLoader::Step(int kind)
{
    if (!HasWindow() || status_ != 0)
        return status_;
    if (!PushItemList()) {
        ReportError(32772, 0, 2);
        return status_;
    }
    if (progressPending_)
        ShowProgress();
    const int mode = RecordLoaderReadMode(kind);
    // ReadBatch adds to the current list, so own_ is made current for it and stored back with the
    // new rows.
    LoadItemListState(&own_);
    ReadBatch(mode);
    StoreItemListState(&own_);
    progressPending_ = 0;
    // A synchronous start counts from 15, so this extra idle run comes only after the first step
    // of an idle load.
    if (stepCount_ == 0)
        RunIdleOnce();
    ++stepCount_;
    if (stepCount_ % movePeriod_ == 0) {
        // The window's list must be current before the move, as the rows are appended to the
        // current list.
        ItemNode** current = BindListWindowList(list_);
        ItemNode* moved = MoveAcceptedRows();
        if (firstFill_) {
            *current = moved ? moved : GetFirstItem();
            StoreListWindowList(list_);
            ResetListWindowView(list_, *current, true, true);
            firstFill_ = 0;
        } else {
            if (moved) {
                if (!*current)
                    *current = firstMoved_ ? firstMoved_ : moved;
                StoreListWindowList(list_);
                UpdateListWindowIfChanged(list_, *current, moved, false);
            }
            if (HWND header = GetListHeaderWindow(list_))
                SendMessage(header, kHeaderRefresh, 1, 0);
        }
        current = GetListWindowCurrentItemRef(list_);
        // Records the window's current row after a move; Fill compares with it to see whether the
        // current row has changed since.
        if (!firstMoved_)
            firstMoved_ = *current;
        OnRowsMoved(false);
        ShowProgress();
        // Drops the rows that were refused. The caller's list is already pushed, so no second push
        // is asked for.
        FreeList(false);
        RunIdleOnce();
    }
    if (!PopItemList())
        ReportError(32773, 0, 1);
    return status_;
}

ItemNode* RecordListLoader::MoveAcceptedRows()
{
    // A window that holds only this loader's rows takes every row without asking.
    const bool onlyOurs = GetItemCount() == movedCount_;
    return MoveRowsFromSavedList(&own_, [this, onlyOurs](ItemNode* node) {
        // True leaves the node in own_, where FreeList frees it; false lets it move and counts it.
        if (!onlyOurs && IsAlreadyListed(node))
            return true;
        ++movedCount_;
        return false;
    });
}

void RecordListLoader::Fill(ItemListState* state, std::intptr_t argument)
{
    if (HasWindow()) {
        if (!PushItemList()) {
            ReportError(32772, 0, 2);
        } else {
            // With a state, rows not yet moved are dropped and FillHook gets the state; without
            // one they are moved and the window's list is sorted.
            if (state) {
                FreeList(false);
                FillHook(state, argument);
            } else {
                ItemNode** current = BindListWindowList(list_);
                MoveAcceptedRows();
                ShowStatusText(GetText(kRecordLoaderSortingText));
                HCURSOR previous = SetCursor(LoadStandardCursor(IDC_WAIT));
                SortItemList();
                SetCursor(previous);
                ShowStatusText("");
                FillHook(nullptr, argument);
                if (!*current)
                    *current = GetFirstItem();
                const auto& activeView = GetFrameworkSeams().activeDataView;
                const bool active = activeView && activeView() == GetParent(list_);
                // In the active view the first sorted row becomes current, unless the current row
                // is no longer the one Step recorded; then it stays.
                if (active && (!firstMoved_ || *current == firstMoved_))
                    *current = GetFirstItem();
                StoreListWindowList(list_);
                if (firstFill_) {
                    ResetListWindowView(list_, *current, true, false);
                } else {
                    UpdateListWindow(list_, *current, true, true);
                    if (HWND header = GetListHeaderWindow(list_))
                        SendMessage(header, kHeaderRefresh, 0, 0);
                }
                OnRowsMoved(false);
                FreeList(false);
            }
            if (!PopItemList())
                ReportError(32773, 0, 1);
        }
    }
    ShowStatusText("");
    CloseFiles();
    if (filter_) {
        FreeExtendedGetFilter(filter_);
        // Cleared so that the destructor does not free it again.
        filter_ = nullptr;
    }
}

void RecordListLoader::ShowProgress()
{
    const std::string dots(dotCounter_ < 0 ? 0 : static_cast<std::size_t>(dotCounter_ + 1), '.');
    const std::string text = FormatText(GetText(progressTextId_), dots.c_str());
    if (++dotCounter_ == kDotCycle)
        dotCounter_ = 0;
    ShowStatusText(text.c_str());
}

void RecordListLoader::FreeList(bool save)
{
    if (save && !PushItemList()) {
        ReportError(32772, 0, 2);
        // Without a push there is nothing to pop, so the closing pop is skipped; the rows are
        // freed all the same.
        save = false;
    }
    LoadItemListState(&own_);
    FreeItemList();
    // Stores the emptied list, or own_ would still refer to freed nodes.
    StoreItemListState(&own_);
    if (save && !PopItemList())
        ReportError(32773, 0, 1);
}
