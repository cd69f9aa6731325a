#pragma once
// Deleting the marked entries of the Address Book or Contacts list with
// everything that hangs on them: user-defined field values (but the entry's own
// lock record), notes, related-entry links, documents, appointments, hotlist tasks
// and, for a company or an individual, its contacts and alternate addresses.
//
// An entry goes whole or stays whole: every record it would take is first found,
// tested for access and locked; only when all of them are held does the deletion
// start. A record another user holds is reported (retry, skip or cancel) and
// nothing of that entry is deleted. The delete right (first rights word, 0x8) is
// checked here, whoever calls.

#include <cstdint>

#include "addressbook/entry/entry_dependants.h"
#include "addressbook/list/entry_list_window.h"
#include "framework/item_list.h"

// Answers of CheckEntryBeforeDelete.
inline constexpr int kDeleteTheEntry = 0;
inline constexpr int kSkipTheEntry = 1;
inline constexpr int kCancelTheDelete = 2;
inline constexpr int kEntryNoLongerExists = 4;

// Answers of the record-in-use question (dialog 128).
inline constexpr int kInUseRetry = 0;
inline constexpr int kInUseSkip = 1;
inline constexpr int kInUseCancel = 2;


inline constexpr int kTextBusyDeleting = 427;
inline constexpr int kTextConfirmDeleteMany = 429;
inline constexpr int kTextAskDeleteMany = 435;
inline constexpr int kTextEntryInUse = 437;
inline constexpr int kTextCurrentContactRefused = 739;
inline constexpr int kTextParentRowRefused = 740;
inline constexpr int kTextConfirmDeleteOne = 6022;
inline constexpr int kTextAskDeleteOne = 6046;
inline constexpr int kTextNoDeleteRight = 33513;
inline constexpr int kTextEntriesKept = 33514;

// The question asked when another user holds a record of the row named: one of
// kInUseRetry, kInUseSkip, kInUseCancel. The default asks with dialog 128; tests
// put their own answers here (null restores the dialog).
using RecordInUseQuestion = int (*)(const char* rowName);
void SetRecordInUseQuestion(RecordInUseQuestion question);
int AskRecordInUse(const char* rowName);

// The first question of a delete (dialog 129, text 6022 for one row, else 429
// with the count): true for OK. Tests may put their own answer here (null
// restores the dialog).
using ConfirmDeleteQuestion = bool (*)(int markedCount);
void SetConfirmDeleteQuestion(ConfirmDeleteQuestion question);
bool ConfirmDeleteEntries(int markedCount);

// The outside delete hook of the list's view (an automation client may refuse):
// 1 allows deleting the entry {id, contact number}. Null, the default, allows all.
// The integration library's outside hooks fill it.
using EntryDeleteHook = int (*)(EntryListWindow* window, const char* entryId, uint16_t contactNumber);
void SetEntryDeleteHook(EntryDeleteHook hook);
EntryDeleteHook GetEntryDeleteHook();

// 1 when the last entry examined was allowed by the delete hook, 0 when refused.
extern int LastDeleteHookAnswer;

// What the window kinds that are told about a delete do; the shell fills them.
struct DeleteNotifications {
    // An appointment was deleted: the Calendar window refreshes (message 2053).
    void (*appointmentsChanged)() = nullptr;
    // The Contacts window re-reads its entry's contacts (message 1031).
    void (*contactsChanged)() = nullptr;
    // An entry's rows leave the open Hotlist.
    void (*hotlistEntryRemoved)(const char* entryId, uint16_t contactNumber) = nullptr;
};
void SetDeleteNotifications(const DeleteNotifications& notifications);

// The delete command of the Address Book list (fromAddressBook 1) or of the
// Contacts list (0): asks, deletes the marked rows and tells the other windows.
// The result bits of DeleteMarkedEntryNodes.
uint32_t DeleteSelectedEntries(EntryListWindow* window, int fromAddressBook);
// The second question and the deletion itself, row by row.
uint32_t DeleteMarkedEntryNodes(EntryListWindow* window, int markedCount, int fromAddressBook);
// Reads the row's entry under its entry-key lock, asks the delete hook and tests
// the owner; another user's lock asks AskRecordInUse.
int CheckEntryBeforeDelete(EntryListWindow* window, ItemNode* row);
// Deletes the entry {id, contact number} and its dependants, all or nothing
// (withDocuments 0 leaves its documents). entryGone: the entry itself no longer
// exists; its left-over dependants are then deleted only where the user may see
// them. 0, kStatusRecordLocked / kStatusFileLocked when another user holds one,
// kDependantNotAccessible, or the status of a failed read.
int DeleteEntryAndDependants(const char* entryId, uint16_t contactNumber, uint32_t* resultBits,
                             int withDocuments, int entryGone);
// Takes back a new entry that was cancelled: the entry {id, 0}, its contacts,
// alternate addresses and every dependant under the id, whether the id was
// generated or typed, and its lock record. 0, or the status of the first failure
// (another user holding one of them: nothing is removed).
int DiscardNewEntry(const char* entryId);

// The field values of a key (also an opportunity's), lock records kept; a
// contact number of 0 takes those of every contact number. 0 or a status.
int DeleteFieldValuesOfKey(const char* id, uint16_t number);

// List upkeep after a delete, each on the window's list or on the parked rows of
// the current list state (the current row moves to the next row, else the previous).
void RemoveContactNodesOfEntry(EntryListWindow* window, const char* entryId);
void RemoveContactNodesFromParkedRows(const char* entryId);
void RemoveEntryNodeFromAddressBookWindow(const char* entryId, uint16_t contactNumber);
void RemoveEntryNodeFromParkedRows(const char* entryId, uint16_t contactNumber);
// Deletes one row of the window's list, moving its current row when it is this one.
void DeleteWindowRow(EntryListWindow* window, ItemNode* row);
