#pragma once
// E-mail messages and Address Book entries: saving a message as a document of an
// entry (the current one, the one it is linked to, or every linked message at
// once), a message dropped on an entry with the Add E-mail Message to Address
// Book screen (450), writing the sender's address into an entry's e-mail field,
// and showing a message's entry in the Address Book. Every operation checks the
// user's rights and the entry's access test itself.

#include <cstdint>
#include <functional>
#include <string>

#include "data/record_heads.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

class EmailMessage;
class MailStore;

inline constexpr int kAddEmailTemplate = 450;
inline constexpr int kAddEmailDropRadio = 1317;
inline constexpr int kAddEmailAddRadio = 1277;
inline constexpr int kAddEmailReplaceBox = 1298;
inline constexpr int kAddEmailReplaceLabel = 1299;
inline constexpr int kAddEmailSaveBox = 1276;

// Commands of the E-mail view.
inline constexpr int kShowLinkedEntryCommand = 33378;
inline constexpr int kSaveToCurrentEntryCommand = 33379;
inline constexpr int kSaveToLinkedEntryCommand = 33380;
inline constexpr int kSaveAllCommand = 33475;

// The rights the screen follows (user-record words 994, 998 and 1008).
struct AddEmailRights {
  bool insertEntries = false;
  bool insertValues = false;
  bool changeValues = false;
  bool insertDocuments = false;
};
AddEmailRights CurrentAddEmailRights();

// What the screen starts with and how it follows the user's choices.
struct AddEmailState {
  // Given by the caller.
  bool entryHasNoAddress = false;
  bool cannotReplace = false;  // the sender's address already, or the field does not apply
  bool fieldUsable = true;     // an e-mail field exists and the user may see it
  int option = 0;              // 0 drop, 1 add
  // The controls.
  bool replaceEnabled = false, replaceChecked = false;
  bool saveEnabled = false, saveChecked = false;
  bool dropEnabled = true, addEnabled = true, okEnabled = true;
};
void InitAddEmailState(const AddEmailRights& rights, AddEmailState* state);
// The user chose Drop (0) or Add (1), or ticked or cleared a box.
void ChooseAddEmailOption(const AddEmailRights& rights, int option, AddEmailState* state);
void TickAddEmailBox(bool replace, bool checked, AddEmailState* state);

// 0 (drop) when the user may insert documents; 1 (add) when he may neither insert
// nor change field values; else 0.
int DefaultAddChoice(const AddEmailRights& rights);
// Whether the e-mail field (its definition's entry kinds) applies to an entry
// kind: "1" companies, "2" individuals, "3" contacts; other kinds always.
bool EmailFieldAppliesToKind(uint16_t appliesTo, char kind);

// The labels the screen shows for a drop on an entry named `name` (ampersands
// doubled) with its current address: replace, save and drop.
struct AddEmailLabels {
  std::string replace, save, drop;
};
AddEmailLabels MakeAddEmailLabels(const std::string& name, const std::string& currentAddress,
                                  const std::string& senderAddress);
// The name with every '&' doubled, at most 110 characters.
std::string DoubleAmpersands(const std::string& name);

// The screen over a state and its labels: OK with the state as the user left it.
// Nothing is shown (false) when no user is there.
bool RunAddEmailDialog(HWND owner, const AddEmailLabels& labels, const AddEmailRights& rights,
                       AddEmailState* state);

// The entry exists and the user may see it; an empty id is no entry.
bool CanAccessEntryByKey(const EntryKey& entry);

// Writes the sender's address (cut to the field's length) into the e-mail field
// of the entry the message is linked to, when the field applies to the entry's
// kind: true when written. The entry is touched as changed (128), its Address
// Book row re-read, and the Categories window told.
bool UpdateEntryEmailAddress(EmailMessage& message);

// Saves a row's message as a document of an entry after the Save Document screen:
// when the entry has no address and the user may write one, the sender's address
// goes into it; with the preference to delete saved mail the message is deleted.
// The message's own link is put back unless it was deleted. True when saved.
bool LinkEmailToEntryByKey(MailStore& store, ItemNode* row, const EntryKey& entry);
bool SaveToCurrentEntry(MailStore& store, ItemNode* row);
bool SaveToLinkedEntry(MailStore& store, ItemNode* row);
// Every row with a linked entry saved at once under its proposed name; the
// summary 33480 tells how many were saved and deleted. The saved count.
int SaveAllAsDocuments(MailStore& store, ItemNode** current);

// A message row dropped on an entry row of the Address Book or the Contacts list
// (`list`): the Add E-mail Message to Address Book screen decides. Dropped on the
// Address Book with no row under it, the sender becomes a new entry.
void DropEmailOnEntry(MailStore& store, ItemNode* messageRow, HWND list, const ItemNode* target, bool addressBook);
// The framework's question whether the message row being dragged may be dropped
// on the Documents list: a message of the open E-mail window, a Documents list
// that shows an entry, and a user who may add documents.
bool EmailDocumentDropAllowed();
// The framework's drop of a dragged message row on a list of another window
// (Address Book 0, Contacts 1, Documents 4): the open E-mail window's message.
void DropEmailRow(int targetKind, HWND list, const ItemNode* target);

// Who asks the kind of an entry made from a sender (the Save Address Book Entry
// As screen, filled by the program's wiring): 0 individual, 1 company, 2 contact
// for a new company, -1 cancelled. Unset: nothing is made.
using EntryKindChooser = std::function<int(HWND owner)>;
void SetEntryKindChooser(EntryKindChooser chooser);
bool HasEntryKindChooser();
// Makes an entry from the message's sender: with askKind the user chooses its
// kind, else it is a contact of the company row `company` in the Contacts list.
// The new entry gets the sender's address and the message is linked to it. True
// when an entry was added.
bool AddEntryFromSender(HWND owner, EmailMessage& message, bool askKind, HWND contactsList, const ItemNode* company);

// Command 33378: the current message's entry as the Address Book's current row.
bool ShowLinkedEntryInAddressBook(ItemNode* row);
