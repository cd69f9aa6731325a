#pragma once
// The Opportunities window's list: its files, the list window with its columns
// and painter, the loading by status mask and visibility, the counted title, the
// marked rows kept, and the list's events (new, open, delete, print).

#include <cstdint>
#include <functional>
#include <string>

#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

inline constexpr int kOpportunityListId = 10011;
inline constexpr int kOpportunityPrintEvent = 512;
// The view's message that sets the counted title.
inline constexpr UINT WM_OPPORTUNITY_TITLE = 0x7F8;

// 0 when files 16, 26, 19, 1, 2, 6, 9, 10, 5, 15 (read only), 25, 22 and 27 are
// all open; 1 after closing again what this call opened.
int OpenOpportunityWindowFiles();
void CloseOpportunityWindowFiles(HWND list = HWND());

// The list window in the host (null when it cannot be made); its destroy
// handler closes the window's files.
HWND CreateOpportunityList(HWND host);

// Reloads the list with the opportunities of the mask that the logged-in user
// may see; with busy a cancellable busy window. 0.
int LoadOpportunityList(HWND list, int mask, bool busy);

// Whether a status (0 to 5) is one of the mask's.
bool StatusInMask(int mask, int status);
// The statuses the list's filter shows: the mask of its last load; every
// status after a search (the search chose the rows) and before any load.
int ListedStatusMask(HWND list);
void SetListedStatusMask(HWND list, int mask);

// The status text of the list's view: the loading (or updating) text with one
// dot more than last time.
void ShowLoadingDots(HWND list, bool loading);
// The view's counted title (text 3254 with the row count).
void UpdateOpportunitiesTitle(HWND list);
std::string OpportunitiesTitle(int rows);
// Removes every row that is not marked.
void KeepMarkedOpportunities(HWND list);

// The list's event procedure: 2 and 64 new, 16 open, 4 delete the marked rows,
// 512 print; any other event is not available here.
int OpportunityListEvent(int code, ItemNode** current, HWND list, std::intptr_t, std::intptr_t, void*);
// Print dialog 190, then the list's rows once per copy. 0 printed.
int PrintOpportunityList(HWND list);

// The rows as the current list for the life of the object; at its end they go
// back into the window, which is repainted.
class OpportunityListRun {
public:
    explicit OpportunityListRun(HWND list);
    ~OpportunityListRun();
    OpportunityListRun(const OpportunityListRun&) = delete;
    OpportunityListRun& operator=(const OpportunityListRun&) = delete;
    bool ok = false;
    struct ListWindowData* window = nullptr;
    int statusMask = 0;  // ListedStatusMask of the list

private:
    HWND list_;
    bool pushed_ = false;
};
// Removes a node of the running list; the current row moves to the next row,
// else the previous.
void RemoveOpportunityNode(struct ListWindowData* window, ItemNode* node);
// The row rebuilt from the opportunity buffer in place of `replaced` (null: a
// row added), its marks kept; the list sorted with it current. A row whose
// status the list's filter does not show leaves the list instead, unless it is
// `alwaysShown` (an opportunity the user has just made). False when out of
// memory (error 32774; the old row stays).
bool ReplaceOpportunityRow(OpportunityListRun& run, ItemNode* replaced, bool alwaysShown = false);

// What the window above the list follows: the filter a load stands for (the
// document's combo), set by the Opportunities window.
struct OpportunityListHookSet {
    std::function<void(HWND list, int mask)> filterLoaded;
};
OpportunityListHookSet& OpportunityListHooks();
