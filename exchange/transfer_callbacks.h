#pragma once
// The transfers the data windows start: the Address Book list and the Hotlist
// hand the transfer driver their marked entries (and the Hotlist its tasks and
// appointments of no entry), the driver lets the user choose the destination
// folder and calls back to copy them there.

#include <cstdint>
#include <string>
#include <vector>

#include "data/record_heads.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

class FolderCommand;
struct TransferState;

// Where the marked rows came from.
inline constexpr int kTransferFromAddressBook = 1;
inline constexpr int kTransferFromHotlist = 2;

// What a window hands the driver: its marked entries and, from the Hotlist, the
// positions of its tasks and appointments of no entry.
struct EntryTransferRequest {
  int listKind = kTransferFromAddressBook;
  std::vector<EntryKey> entries;
  std::vector<int32_t> tasksWithoutEntry;
  std::vector<int32_t> appointmentsWithoutEntry;
};

// 1 when the path is the open folder (as canonical paths), else 0.
int IsCurrentFolderTarget(const char* path);
// The driver's transfer callback; arguments: an EntryTransferRequest. -1.
int TransferEntriesCallback(const FolderCommand* command, HWND parent, int temporary, const char* destination,
                            void* arguments);
// The options of one transfer: from a command's arguments 6 to 16, or from the
// option screen. False when the user did not confirm them.
bool GetTransferOptions(const FolderCommand* command, HWND owner, TransferState& state, std::string* noteText,
                        std::string* summaryPath);

// The marked entries of a list window's rows (each an entry id and contact
// number); rows of contacts give their entry.
EntryTransferRequest MarkedEntriesOfList(HWND list, int listKind);
// Starts the transfer of a list window's marked rows; with a command the
// destination, user and options come from its arguments. The driver's result.
int TransferMarkedEntries(const FolderCommand* command, HWND owner, HWND list, int listKind);
// The Address Book list's transfer event (0x1000).
void OnAddressBookTransferEvent(int code, HWND list, ItemNode* row, std::intptr_t arg1, std::intptr_t arg2);
// The Hotlist's transfer event.
void OnHotlistTransferEvent(HWND list);
