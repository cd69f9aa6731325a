#pragma once
// The incremental list loader of a window that follows the current Address Book
// entry (Contacts, Notes, Documents, Related Entries ...). The window's list is
// filled a batch at a time in idle time, so that moving through the Address Book
// never waits for it. A concrete loader says how to open its files, read the next
// rows and title the window; this base steps, hands rows over to the list window
// and refreshes it.
//
// Hand-over cadence: every batch is read into the loader's own list; the rows reach
// the window on the first batch, then once every 21 batches, and when reading ends
// (when the list is sorted once). A step reads nothing while input is waiting.
#include "data/extended_get.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

#include <cstdint>
#include <functional>

// Status values: 0 while rows remain; any other value ends reading.
inline constexpr int kLoaderReading = 0;
inline constexpr int kLoaderNothingToLoad = 9;
// Flags of Step that make BeginEntry restart the listing whatever the entry.
inline constexpr int kLoaderForceRestart = 0xFFFF;
// Batches read between two hand-overs after the first.
inline constexpr int kLoaderBatchesPerHandOver = 20;
// Room for an entry id's text: up to 23 characters and a NUL. (An entry row's
// data holds the id packed: framework/entry_row_head.h.)
inline constexpr int kEntryIdLength = 24;

class ListLoader {
public:
    // keyBuffer receives the followed entry's id (kEntryIdLength bytes and a NUL);
    // contactNumber, when given, its 16-bit contact number.
    ListLoader(char* keyBuffer, std::uint16_t* contactNumber);
    virtual ~ListLoader();
    ListLoader(const ListLoader&) = delete;
    ListLoader& operator=(const ListLoader&) = delete;

    // One step (the view's WM_LOADER_STEP: wParam the source view, lParam the flags).
    virtual int Step(HWND list, HWND sourceView, int flags);
    // One batch; also what the idle processing runs for each open following window.
    // Returns the status: 0 while rows remain.
    virtual int LoadBatch(HWND list, int unused = 0);
    virtual int Open() { return OpenFiles(); }
    // Closes everything; the next step prepares and opens again.
    virtual void Reset();
    // A forced step for the source view's current entry.
    virtual int Restart(HWND list) { return Step(list, GetSourceView(), kLoaderForceRestart); }
    // Starts the listing for the source view's current entry: takes its id (and
    // contact number), empties the batch and the window's list. Concrete loaders
    // restart only when the entry changed, or always for kLoaderForceRestart, and
    // set firstBatch_ again when the new entry's first rows are to show at once.
    virtual int BeginEntry(HWND list, HWND sourceView, int flags);
    // The first node of the current list.
    virtual ItemNode* GetFirstItem();
    // The view whose list holds the current entry.
    virtual HWND GetSourceView();

    int GetStatus() const { return status_; }
    int GetRowsListed() const { return rowsListed_; }
    bool IsOpened() const { return opened_ != 0; }
    HWND GetLastSourceView() const { return sourceView_; }

protected:
    virtual void Prepare() = 0;
    virtual int OpenFiles() = 0;  // 0 on success
    virtual void CloseFiles() = 0;
    // Reads the next rows into the current list (the batch list while it runs) and
    // sets the status to nonzero when reading has ended.
    virtual void ReadBatch(HWND list, int flag) = 0;
    virtual void UpdateTitle(HWND list) = 0;
    // Nonzero when the row must not reach the window.
    virtual int IsAlreadyListed(ItemNode* node) = 0;

    int status_ = kLoaderNothingToLoad;
    int titlePending_ = 0;
    ItemListState batch_;
    char* keyBuffer_;
    std::uint16_t* contactNumber_;
    ItemNode** sourceCurrent_ = nullptr;
    ExtendedGetFilter* readDescriptor_ = nullptr;  // the concrete loader's multi-record read; freed by Reset
    int firstRead_ = 1;
    int rowsListed_ = 0;
    int firstBatch_ = 1;
    int opened_ = 0;
    int batchCounter_ = 0;
    ItemNode* firstShown_ = nullptr;
    HWND sourceView_;

private:
    void HandOver(HWND list);
    // A step was asked for while a macro played: it comes again when the macro ends.
    bool stepWaiting_ = false;
};

// Holds a list window's rows for the life of the object: a long operation that
// reads them and lets messages through meanwhile (a print job) keeps them, as a
// change of the current entry would have the list's loader free them. The steps
// asked for meanwhile wait; the last of them runs when the hold ends. Holds nest.
class ListRowsHold {
public:
    explicit ListRowsHold(HWND list);
    ~ListRowsHold();
    ListRowsHold(const ListRowsHold&) = delete;
    ListRowsHold& operator=(const ListRowsHold&) = delete;

private:
    HWND list_;
};
bool ListRowsHeld(HWND list);
// Takes the loader steps asked for while a keystroke macro played, each list's
// last one, for the entries current now; the macro's end calls it.
void StepListsAfterMacro();

// Moves the nodes of a stored list, in order, to the end of the current list,
// leaving behind those that `stays` accepts; returns the first node moved, or null.
ItemNode* MoveRowsFromSavedList(ItemListState* from, const std::function<bool(ItemNode*)>& stays);

// The list window of a data view (the view a following window's loader takes
// its entry from): its first child that is a list window, since a view may make
// its view bar or its panes first; else its first child.
HWND GetViewListWindow(HWND view);
