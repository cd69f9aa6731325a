#pragma once
// The contacts pane: the list window of the Contacts window. It shows the entry
// selected in the main list (its own row, contact number 0) and that entry's
// contacts with the Address Book's columns, row painting and type-ahead, under a
// list state of its own (ContactsListState). Its loader follows the main list's
// current entry and reads the entry's records of file 1 in idle time through a
// record context of its own, so the shared entry buffer is never disturbed by
// idle loading.
//
// The contact operations other windows use (adding, editing the entry or a
// contact from a list) live in contact_operations.h.

#include <cstdint>
#include <functional>
#include <string>

#include "addressbook/windows/address_book_list.h"
#include "addressbook/list/list_state.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "data/record_context.h"
#include "framework/list_loader.h"
#include "platform/ui/window_handle.h"

inline constexpr int kContactsListId = 10050;
inline constexpr int kRelatedEntriesListId = 32828;
// The Related Entries list: how entries are related, and the question before
// links are removed (one %d).
inline constexpr int kMessageRelateByDragging = 33532;
inline constexpr int kMessageAskUnlink = 33533;
inline constexpr int kMessageUnlinkNotAllowed = 33534;
// Texts of the pane's title: no entry chosen, and the entry's name (one %s).
inline constexpr int kTextContactsNoEntry = 211;
inline constexpr int kTextContactsOfEntry = 217;
// The pane answers other list events with this message.
inline constexpr int kMessageContactsEventNotServed = 33246;

// Runs work with the Contacts list state as the current list state; the state
// in use before (the Address Book's) comes back afterwards. Changes work makes
// to the columns are kept in the Contacts list state when keep is set.
void WithContactsListState(const std::function<void()>& work, bool keep = false);

// The adapter the list code works through for the Contacts list window: its
// title goes to the hosting view, and it has no entry counts.
class ContactsListWindow : public AddressBookListWindow {
 public:
    explicit ContactsListWindow(HWND list) : AddressBookListWindow(list) {}
    void SetTitle(const std::string& title) override;
    void UpdateCountsTitle() override {}
};

// The Contacts list window in hostView (the first child of the view), or null.
// rightsWord is the user's Address Book rights word: adding and deleting
// entries open the list's add and delete events.
HWND CreateContactsPane(HWND hostView, unsigned rightsWord);
// The adapter of the pane while it exists, else null.
ContactsListWindow* GetContactsList();

// The list state a pane's rows are built, painted, printed and freed with:
// the Contacts or the Related Entries list state; null for any other list.
ListState* PaneListStateOf(HWND list);

// The list window of the Related Entries window in hostView, or null; its
// adapter while it exists.
HWND CreateRelatedEntriesPane(HWND hostView, unsigned rightsWord);
ContactsListWindow* GetRelatedEntriesList();
// Its list events: 16 edits the row's entry, 4 removes the links of the marked
// rows to the current entry after a question, 2 says how entries are related.
int RelatedEntriesPaneEvent(int code, ItemNode** current, HWND list, std::intptr_t arg1, std::intptr_t arg2,
                            void* further);
// Removes the links from the current entry to the marked rows' entries, and
// those rows.
void UnlinkMarkedRows(HWND list);

// The pane's row order: the entry's own row first in either direction, the
// contacts by the Address Book's compare under the Contacts list state.
int CompareContactNodes(const ItemNode* a, const ItemNode* b);
// The pane's list events: 2 (and 64) add a contact, 16 edits the current row,
// 4 deletes the marked contacts; anything else says that the pane does not
// serve it.
int ContactsPaneEvent(int code, ItemNode** current, HWND list, std::intptr_t arg1, std::intptr_t arg2,
                      void* further);

// The title of the pane for an entry's display name (empty: no entry chosen).
std::string ContactsPaneTitle(const char* name);

// Follows the main list's current entry: one row for the entry, one per contact
// the user may see; records of contact number 60,000 and above (alternate
// addresses) never show. After the entry's first record the record manager
// reads the rest in batches, keeping only the entry's contacts.
class EntryContactsLoader : public ListLoader {
 public:
    EntryContactsLoader();
    ~EntryContactsLoader() override;

    int BeginEntry(HWND list, HWND sourceView, int flags) override;
    ItemNode* GetFirstItem() override;
    HWND GetSourceView() override;
    // The id of the entry listed (empty when none).
    const char* ShownEntryId() const { return shownId_; }

 protected:
    void Prepare() override {}
    int OpenFiles() override;
    void CloseFiles() override;
    void ReadBatch(HWND list, int flag) override;
    void UpdateTitle(HWND) override {}
    int IsAlreadyListed(ItemNode* node) override;

 private:
    int ReadNext(EntryRecord* into);
    void MakeFilter();

    static constexpr int kRecordsPerBatch = 5;
    ExtendedGetFilter* filter_ = nullptr;
    bool lastBatch_ = false;
    char shownId_[kEntryIdLength + 1] = {};
    std::uint16_t sourceContact_ = 0;
    RecordContext context_;
    EntryRecord record_{};
    char key_[256] = {};
    bool firstPending_ = false;
};

// Reloads the pane at once for the main list's current entry and makes the row
// of that contact number current (else the first row).
void ReloadContactsPaneNow(std::uint16_t contactNumber);
