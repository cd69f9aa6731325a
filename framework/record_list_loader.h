#pragma once
// A list loader over data files read through a private record context: it fills a
// list window in small steps in idle time while the user keeps working. The rows
// of each step are read into the loader's own list and moved to the window every
// 20 steps; the status line shows a growing row of dots meanwhile, and the main
// frame's busy animation runs for as long as any loader lives. Derived loaders say
// what is read and which rows are accepted.
#include "data/extended_get.h"
#include "data/record_context.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

#include <string>

inline constexpr int kRecordLoaderNoWindow = 9;
// The text shown with the progress dots (one %s for the dots).
inline constexpr int kRecordLoaderProgressText = 5913;
// The text shown while a whole fill sorts its list.
inline constexpr int kRecordLoaderSortingText = 5926;
inline constexpr int kRecordLoaderMovePeriod = 20;

class RecordListLoader : public RecordContext {
public:
    RecordListLoader(HWND list, int modeValue);
    ~RecordListLoader() override;

    // Opens the data files (status 9 without a window). With `synchronous`, steps at
    // once until the first rows reached the window (the fifth step); the rest of the
    // load goes on in idle time.
    virtual int Start(bool synchronous);
    // Completes the load at once (no state: the rows read so far go to the window
    // and it is sorted), then closes the data files.
    virtual void Fill(ItemListState* state, std::intptr_t argument);
    // One idle step; `kind` chooses the read mode (2 → 2, 3 → 3, 4 → 5, else 1).
    virtual int Step(int kind);
    virtual void FillHook(ItemListState* /*state*/, std::intptr_t /*argument*/) {}
    // Frees the rows left in the own list; with `save` the caller's list is kept.
    virtual void FreeList(bool save);
    // Shows the progress text with the next number of dots.
    virtual void ShowProgress();
    // Moves the accepted rows of the own list to the end of the current (window's)
    // list; returns the first moved node or null.
    virtual ItemNode* MoveAcceptedRows();
    virtual void OnRowsMoved(bool /*final*/) {}

    int GetStatus() const { return status_; }
    int GetStepCount() const { return stepCount_; }
    bool IsFirstFill() const { return firstFill_ != 0; }
    int GetMovedCount() const { return movedCount_; }
    HWND GetListWindow() const { return list_; }
    int GetModeValue() const { return modeValue_; }

protected:
    virtual void Prepare() = 0;
    virtual int OpenFiles() = 0;  // 0 on success
    virtual void CloseFiles() = 0;
    virtual int IsAlreadyListed(ItemNode* node) = 0;
    // Reads the next records into the current list; sets the status when the data
    // are exhausted.
    virtual void ReadBatch(int readMode) = 0;

    bool HasWindow() const;
    void ShowStatusText(const char* text);

    int status_ = 0;
    HWND list_;
    ItemListState own_;
    int firstFill_ = 1;
    int stepCount_ = 0;
    int movePeriod_ = kRecordLoaderMovePeriod;
    int progressTextId_ = kRecordLoaderProgressText;
    int modeValue_;
    ExtendedGetFilter* filter_ = nullptr;  // freed at the end of Fill
    int progressPending_ = 1;
    int movedCount_ = 0;
    int dotCounter_ = 1;
    ItemNode* firstMoved_ = nullptr;
};

// The read mode of a step kind.
int RecordLoaderReadMode(int kind);
