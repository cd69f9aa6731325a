/*
 * Files mail messages as documents of Address Book entries, copies a sender's address into an
 * entry's e-mail field and makes new entries from senders. A dropped message row enters through
 * DropEmailRow, which picks the path by the target window; Address Book and Contacts drops ask in
 * a dialog first, while the menu and Documents paths go straight to saving. The message's linked
 * entry carries the target between the steps: it is set before the save dialog or the address
 * update runs, and the saving paths put the old one back unless the message was deleted. The
 * dialog's choices live in a plain state struct that is computed apart from the controls.
 */
#include "mail/entry_mail.h"

#include <cstring>
#include <algorithm>
#include <memory>
#include <vector>

#include "addressbook/entry/entry_add_edit.h"
#include "addressbook/entry/entry_editor.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/windows/contact_operations.h"
#include "core/main_frame_seams.h"
#include "exchange/import_writer.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "mail/email_window.h"
#include "tasks/documents_window_rows.h"
#include "addressbook/windows/entry_drops.h"
#include "addressbook/windows/field_value_writer.h"
#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/collation.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "mail/email_message.h"
#include "mail/email_preferences.h"
#include "mail/entry_lookup.h"
#include "mail/mail_store.h"
#include "mail/mail_text.h"
#include "mail/message_documents.h"
#include "oledocs/document_insert.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "preferences/page_settings.h"

namespace {

constexpr int kReplaceLabelText = 33453;
constexpr int kSetLabelText = 33470;
constexpr int kSaveLabelText = 33452;
constexpr int kDropLabelText = 33495;
constexpr int kSavedSummaryText = 33480;
// Counted after the ampersands are doubled.
constexpr size_t kNameLimit = 110;
// Longest address read from an entry, and the width used when the field's definition gives none.
constexpr size_t kAddressLimit = 119;
constexpr uint32_t kEntryChangeFieldValues = 128;
constexpr int kOpenAddressBookCommand = 10010;
constexpr int kContactOfCompany = 3;

// Shared by the whole program and empty until SetEntryKindChooser is called; while it is empty, a
// request that must ask for the kind adds no entry.
EntryKindChooser kindChooser;

// The framework's rights words: 0 the Address Book's (994), 1 the field values' (998).
constexpr int kEntriesWord = 0;
constexpr int kValuesWord = 1;

bool DeleteAfterSaving() { return ReadSetting(UserRecordBuffer.bytes, kDeleteAfterSavingOffset, 2) != 0; }

// The e-mail field the user may see: its number, or 0.
uint16_t UsableEmailField() {
  // The name buffer is only there because the call needs one; callers here want the number, and
  // take 0 as "no address may be read or written".
  char name[64] = {};
  const uint16_t field = GetEmailFieldNumber(name);
  return field != 0 && CanSeeDefinition(field) ? field : 0;
}

bool ReadDefinition(uint16_t field, DefinitionRecord* out) {
  uint8_t key[256] = {};
  const uint16_t parts[3] = {kFieldDefinition, field, 0};
  std::memcpy(key, parts, sizeof parts);
  uint32_t length = sizeof *out;
  return GetRecord(rm::kGetEqual, kDefinitionFile, out, &length, key, 0, kNoLock, MainFileTable()) == 0;
}

// With kLockWait the caller must unlock the entry file afterwards, as UpdateEntryEmailAddress
// does; with kNoLock there is nothing to release.
bool ReadEntry(const EntryKey& key, EntryRecord* out, int lock) {
  uint8_t keyBuffer[256] = {};
  std::memcpy(keyBuffer, &key, sizeof key);
  uint32_t length = sizeof *out;
  return GetRecord(rm::kGetEqual, kEntryFile, out, &length, keyBuffer, 0, lock, MainFileTable()) == 0;
}

void SetCheckedEnabled(HWND dialog, int id, bool enabled, bool checked) {
  EnableWindow(GetDlgItem(dialog, id), enabled);
  CheckDlgButton(dialog, id, checked ? 1 : 0);
}

// Redraws every control from the state, so it is called after each change. The radio buttons both
// follow the one option value, 0 for the dropped-on entry and 1 for a new entry.
void ShowState(HWND dialog, const AddEmailState& s) {
  SetCheckedEnabled(dialog, kAddEmailReplaceBox, s.replaceEnabled, s.replaceChecked);
  EnableWindow(GetDlgItem(dialog, kAddEmailReplaceLabel), s.replaceEnabled);
  SetCheckedEnabled(dialog, kAddEmailSaveBox, s.saveEnabled, s.saveChecked);
  SetCheckedEnabled(dialog, kAddEmailDropRadio, s.dropEnabled, s.option == 0);
  SetCheckedEnabled(dialog, kAddEmailAddRadio, s.addEnabled, s.option == 1);
  EnableWindow(GetDlgItem(dialog, IDOK), s.okEnabled);
}

}  // namespace

// In both rights words used here, bit 0x2 allows inserting; bit 0x4 of the field values' word
// allows changing. The two are kept apart because a first address is an insert and a later one a
// change.
AddEmailRights CurrentAddEmailRights() {
  AddEmailRights r;
  r.insertEntries = (UserRightsWord(kEntriesWord) & 0x2) != 0;
  const unsigned values = UserRightsWord(kValuesWord);
  r.insertValues = (values & 0x2) != 0;
  r.changeValues = (values & 0x4) != 0;
  r.insertDocuments = MayAddDocuments();
  return r;
}

// Starts on the new entry (1) only when the user can neither file documents nor write field
// values, since both boxes of choice 0 would then be disabled.
int DefaultAddChoice(const AddEmailRights& rights) {
  if (rights.insertDocuments) return 0;
  if (!rights.insertValues && !rights.changeValues) return 1;
  return 0;
}

// The definition's bits stand for the entry kinds '1', '2' and '3' as 1, 2 and 4. With appliesTo 5
// the field holds for kinds '1' and '3' but not '2'; a kind outside these three is accepted.
bool EmailFieldAppliesToKind(uint16_t appliesTo, char kind) {
  switch (kind) {
    case '1': return (appliesTo & 1) != 0;
    case '2': return (appliesTo & 2) != 0;
    case '3': return (appliesTo & 4) != 0;
    default: return true;
  }
}

namespace {

// The replace box by the rights: inserting a first address or changing one.
bool MayReplace(const AddEmailRights& rights, const AddEmailState& s) {
  // This outranks the rights: DropEmailOnEntry sets it when the entry already has the sender's
  // address or the field does not apply to its kind.
  if (s.cannotReplace) return false;
  return s.entryHasNoAddress ? rights.insertValues : rights.changeValues;
}

// Under option 0, OK needs at least one ticked box, as there would be nothing to do otherwise.
// Option 1 needs no box, so its OK state is left alone.
void FollowBoxes(AddEmailState* s) {
  if (s->option == 0) s->okEnabled = s->replaceChecked || s->saveChecked;
}

}  // namespace

// Expects option, fieldUsable, entryHasNoAddress and cannotReplace to be filled in already. A user
// who may only add documents gets the replace box disabled and clear, the save box enabled and
// ticked, and OK enabled.
void InitAddEmailState(const AddEmailRights& rights, AddEmailState* s) {
  s->replaceEnabled = MayReplace(rights, *s) && s->fieldUsable;
  s->addEnabled = rights.insertEntries;
  s->saveEnabled = rights.insertDocuments;
  s->dropEnabled = s->replaceEnabled || s->saveEnabled;
  // With neither box available, the choice moves to the new entry if the user may add one.
  if (!s->dropEnabled && s->addEnabled) s->option = 1;
  s->replaceChecked = s->replaceEnabled;
  s->saveChecked = s->saveEnabled;
  s->okEnabled = s->addEnabled || s->saveEnabled || s->replaceEnabled;
  // Skipped when nothing is allowed, so OK stays disabled.
  if (s->okEnabled) FollowBoxes(s);
}

// Choosing the new entry disables both boxes but keeps their ticks, so they are there again when
// the user switches back. This is why a tick alone does not mean that the action was chosen.
void ChooseAddEmailOption(const AddEmailRights& rights, int option, AddEmailState* s) {
  s->option = option;
  if (option == 1) {
    s->replaceEnabled = false;
    s->saveEnabled = false;
    s->okEnabled = true;
    return;
  }
  s->replaceEnabled = MayReplace(rights, *s);
  s->saveEnabled = rights.insertDocuments;
  // Starts from disabled; FollowBoxes enables OK again if a kept tick allows it.
  s->okEnabled = false;
  FollowBoxes(s);
}

void TickAddEmailBox(bool replace, bool checked, AddEmailState* s) {
  (replace ? s->replaceChecked : s->saveChecked) = checked;
  s->okEnabled = s->replaceChecked || s->saveChecked;
}

// Dialog controls take a single ampersand as a shortcut mark and show a doubled one as a plain
// character, so "A&B" becomes "A&&B". A pair is not split at the limit: after 109 characters an
// ampersand would make 111, so the text ends there.
std::string DoubleAmpersands(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (out.size() + (c == '&' ? 2 : 1) > kNameLimit) break;
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

// A name of blanks only gives an empty text, because npos plus 1 wraps to 0. The two replace texts
// take their arguments in different orders: sender then entry name when setting, entry name, old
// address and sender when replacing.
AddEmailLabels MakeAddEmailLabels(const std::string& name, const std::string& currentAddress,
                                  const std::string& senderAddress) {
  // List rows pad their names with blanks.
  const std::string shown = DoubleAmpersands(name.substr(0, name.find_last_not_of(' ') + 1));
  AddEmailLabels labels;
  labels.save = FormatText(Text(kSaveLabelText), shown);
  labels.drop = FormatText(Text(kDropLabelText), shown);
  // An address of one or two characters is no address.
  labels.replace = currentAddress.size() < 3 ? FormatText(Text(kSetLabelText), senderAddress, shown)
                                             : FormatText(Text(kReplaceLabelText), shown, currentAddress, senderAddress);
  return labels;
}

// The state is edited in place while the dialog runs, even if the user then cancels, so callers
// may act on it only when this returns true. An unattended run counts as a cancel.
bool RunAddEmailDialog(HWND owner, const AddEmailLabels& labels, const AddEmailRights& rights, AddEmailState* state) {
  if (BoxesUnattended()) return false;
  const INT_PTR result = DialogBoxParam(
      nullptr, kAddEmailTemplate, owner,
      [&](HWND dialog, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
          // The replace text is long: it wraps in the label beside its box.
          SetDlgItemText(dialog, kAddEmailReplaceLabel, labels.replace);
          SetDlgItemText(dialog, kAddEmailSaveBox, labels.save);
          SetDlgItemText(dialog, kAddEmailDropRadio, labels.drop);
          ShowState(dialog, *state);
          return 1;
        }
        if (msg != WM_COMMAND) return 0;
        switch (LOWORD(wParam)) {
          case kAddEmailDropRadio:
          case kAddEmailAddRadio:
            // The state is changed first and then shown, so the rules about which controls are
            // enabled stay in the state functions.
            ChooseAddEmailOption(rights, LOWORD(wParam) == kAddEmailAddRadio ? 1 : 0, state);
            ShowState(dialog, *state);
            return 1;
          case kAddEmailReplaceBox:
          case kAddEmailSaveBox:
            TickAddEmailBox(LOWORD(wParam) == kAddEmailReplaceBox, IsDlgButtonChecked(dialog, LOWORD(wParam)) != 0,
                            state);
            ShowState(dialog, *state);
            return 1;
          case IDOK:
            EndDialog(dialog, IDOK);
            return 1;
          case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return 1;
          default: return 0;
        }
      },
      0);
  return result == IDOK;
}

// Three things must hold: the key has an identification, the entry still exists, and the access
// check gives exactly 1.
bool CanAccessEntryByKey(const EntryKey& entry) {
  const std::string id = EntryKeyId(entry);
  if (id.empty()) return false;
  if (FindEntryByKey(id.c_str(), entry.Contact_Number, 0) != 0) return false;
  return CanAccessEntry(id.c_str(), entry.Contact_Number, SecurityOn, 0, CurrentUserId, -1) == 1;
}

// Writes the sender's address to the entry in message.linkedEntry(), so callers set that first. An
// existing value is updated, a missing one inserted, and any other read status writes nothing. The
// result is true only when a record was written.
bool UpdateEntryEmailAddress(EmailMessage& message) {
  const EntryKey key = message.linkedEntry();
  const std::string id = EntryKeyId(key);
  const uint16_t field = UsableEmailField();
  if (field == 0 || id.empty()) return false;
  DefinitionRecord definition{};
  if (!ReadDefinition(field, &definition)) return false;
  auto entry = std::make_unique<EntryRecord>();
  // Taken after the checks that can return early, so those leave no lock behind. The lock is held
  // until the value is written.
  if (!ReadEntry(key, entry.get(), kLockWait)) return false;
  bool written = false;
  if (EmailFieldAppliesToKind(definition.appliesTo, entry->RecType[0])) {
    // The low byte of the format is the field's width, capped to leave room for a terminator. A
    // width of 60 cuts the address to 60 characters; a width of 0 falls back to kAddressLimit.
    const size_t width = std::min<size_t>(definition.valueFormat & 0xFF, sizeof FieldValueRecord{}.textValue - 1);
    const std::string address = WithoutSmtpPrefix(message.GetOriginatorAddress()).substr(0, width ? width : kAddressLimit);
    uint8_t valueKey[256] = {};
    std::memcpy(valueKey, &key, sizeof key);
    const uint16_t parts[2] = {field, 0};
    std::memcpy(valueKey + sizeof key, parts, sizeof parts);
    FieldValueRecord value{};
    uint32_t length = sizeof value;
    const int status =
        GetRecord(rm::kGetEqual, kFieldValueFile, &value, &length, valueKey, 0, kLockWait, MainFileTable());
    if (status == 0) {
      // Cleared to its full width, or the end of a longer old address would remain behind a
      // shorter new one.
      std::memset(value.textValue, 0, sizeof value.textValue);
      std::memcpy(value.textValue, address.data(), address.size());
      length = kFieldValueFilePart;
      written = UpdateRecord(kFieldValueFile, &value, &length, valueKey, 0, MainFileTable()) == 0;
    } else if (status == rm::kStatusKeyNotFound) {
      InitFieldValueRecord(kTextFieldValue, &value);
      value.entry = key;
      value.fieldNumber = field;
      value.subNumber = 0;
      std::memset(value.textValue, 0, sizeof value.textValue);
      std::memcpy(value.textValue, address.data(), address.size());
      length = kFieldValueFilePart;
      written = InsertRecord(kFieldValueFile, &value, &length, valueKey, 0, MainFileTable()) == 0;
    }
    // Reached after a failed write as well, so the value record's lock is released either way.
    uint32_t none = 0;
    UnlockRecord(kFieldValueFile, &none, &none, rm::kUnlockAll, MainFileTable());
    // Done while the entry is still locked, and only for a value that was really written.
    if (written) TouchEntryRecord(kEntryChangeFieldValues, id.c_str(), key.Contact_Number, kNoLock);
  }
  uint32_t none = 0;
  UnlockRecord(kEntryFile, &none, &none, rm::kUnlockAll, MainFileTable());
  // The row is refreshed only after both files are unlocked.
  if (written) RefreshEntryRowForFieldValues(id.c_str(), key.Contact_Number);
  return written;
}

// Points the message at the entry for the time of the save, since the save dialog and the address
// update are given only the message. Returns whether a document was stored, even if deleting the
// message afterwards fails.
bool LinkEmailToEntryByKey(MailStore& store, ItemNode* row, const EntryKey& entry) {
  EmailMessage* message = MailStore::RowMessage(row);
  if (message == nullptr || !CanAccessEntryByKey(entry)) return false;
  // However it was reached (a menu, a drop), saving files a document.
  if (!MayAddDocuments()) {
    ShowInfoMessage(kNoAddRightText);
    return false;
  }
  const EntryKey saved = message->linkedEntry();
  message->linkedEntry() = entry;
  bool deleted = false;
  bool stored = false;
  if (store.FetchFullMessage(row)) {
    const uint16_t field = UsableEmailField();
    // Read before the dialog, so the test below goes by the address the entry had when the save
    // began.
    const std::string current = field ? ReadUserFieldText(entry, field, kAddressLimit) : std::string();
    stored = RunSaveDocumentDialog(HWND(), *message, 1);
    if (stored) {
      // Saving fills in a missing address but does not replace one. It comes before the deletion
      // because it still needs the message.
      if (field && current.size() < 3 && CurrentAddEmailRights().insertValues) UpdateEntryEmailAddress(*message);
      if (DeleteAfterSaving()) deleted = store.DeleteMessageRow(row);
    }
  }
  // After a deletion the message may be gone with its row, so it is not touched again.
  if (!deleted) message->linkedEntry() = saved;
  return stored;
}

bool SaveToCurrentEntry(MailStore& store, ItemNode* row) {
  const EntryKey entry = CurrentDocumentEntry();
  return LinkEmailToEntryByKey(store, row, entry);
}

bool SaveToLinkedEntry(MailStore& store, ItemNode* row) {
  EmailMessage* message = MailStore::RowMessage(row);
  if (message == nullptr || message->linkedEntryName().empty()) return false;
  // A copy, because the callee takes a reference and overwrites the message's own linked entry
  // while it works.
  const EntryKey entry = message->linkedEntry();
  return LinkEmailToEntryByKey(store, row, entry);
}

// Walks the whole list from its head, whichever row is current, and offers each message that has a
// linked entry. If three are offered, two saved and one of those deleted, the summary shows 2 and
// 1. Without a current row the summary shows two zeros.
int SaveAllAsDocuments(MailStore& store, ItemNode** current) {
  if (!MayAddDocuments()) {
    ShowInfoMessage(kNoAddRightText);
    return 0;
  }
  int saved = 0, deleted = 0;
  ItemNode* row = current ? *current : nullptr;
  while (row && row->previous) row = row->previous;
  while (row) {
    // Taken before the row can be deleted below.
    ItemNode* next = row->next;
    EmailMessage* message = MailStore::RowMessage(row);
    if (message && !message->linkedEntryName().empty()) {
      // A message that can't be fetched ends the run; the summary still counts what was done
      // before it.
      if (!store.FetchFullMessage(row)) break;
      if (RunSaveDocumentDialog(HWND(), *message, 0)) {
        ++saved;
        if (DeleteAfterSaving() && store.DeleteMessage(row)) {
          ItemNode* following = DeleteItem(row);
          // The caller's current row must not stay on a deleted item.
          if (current && *current == row) *current = following;
          ++deleted;
        }
      }
    }
    row = next;
  }
  MessageBox(HWND(), FormatText(Text(kSavedSummaryText), saved, deleted), Text(34476), MB_OK | MB_ICONINFORMATION);
  return saved;
}

void SetEntryKindChooser(EntryKindChooser chooser) { kindChooser = std::move(chooser); }
bool HasEntryKindChooser() { return static_cast<bool>(kindChooser); }

// Without askKind the new entry is a contact of the given company, which needs both the list and
// the company row. The sender's address is stored afterwards, and only if the user may insert
// field values; the entry is kept and true returned either way.
bool AddEntryFromSender(HWND owner, EmailMessage& message, bool askKind, HWND contactsList, const ItemNode* company) {
  const AddEmailRights rights = CurrentAddEmailRights();
  if (!rights.insertEntries) return false;
  int kind = kContactOfCompany;
  if (askKind) {
    // A negative kind means that no choice was made, and nothing is added.
    kind = kindChooser ? kindChooser(owner) : -1;
    if (kind < 0) return false;
  }
  // A message without a sender name uses the address as the name to split.
  const std::string sender = message.GetOriginatorName().empty() ? WithoutSmtpPrefix(message.GetOriginatorAddress())
                                                                 : message.GetOriginatorName();
  auto parsed = std::make_unique<EntryRecord>();
  SplitFullName(sender, parsed.get(), 0, nullptr, nullptr);
  const std::string last = FieldText(parsed->Last_Name, sizeof parsed->Last_Name);
  const std::string first = FieldText(parsed->First_Name, sizeof parsed->First_Name);
  const std::string initial = FieldText(parsed->middleInitial, sizeof parsed->middleInitial);
  ItemNode* added = nullptr;
  if (kind == kContactOfCompany) {
    if (!contactsList || !company) return false;
    ContactNames names{last, first, initial};
    if (!AddContactWithNames(contactsList, owner, company, &names)) return false;
    if (ItemNode** current = GetListWindowCurrentItemRef(contactsList)) added = *current;
  } else {
    EntryListWindow* book = GetAddressBookListWindow();
    // The command is sent, not posted, so it has been handled by the time the window is looked up
    // again.
    if (!book) {
      ::SendMessage(GetMainFrameWindow(), WM_COMMAND, kOpenAddressBookCommand, 0);
      book = GetAddressBookListWindow();
    }
    if (!book) return false;
    // Indexed by the chooser's answer, 0 to 2; an answer of 3 has taken the contact branch above.
    const int types[] = {kRequestIndividual, kRequestCompany, kRequestCompanyContact};
    int stored = 0;
    AddEntry(book, owner, types[kind], 1, last.c_str(), first.c_str(), initial.c_str(), &stored);
    // The new entry is found as the list's current row, which is trusted only when something was
    // stored.
    if (stored) added = book->CurrentRow();
  }
  if (!added || !added->data) return false;
  if (rights.insertValues) {
    // UpdateEntryEmailAddress writes to the linked entry, so the link is moved to the new entry
    // and left there on return.
    message.linkedEntry() = MakeEntryKey(RowEntryId(added->data).c_str(), RowContactNumber(added->data));
    UpdateEntryEmailAddress(message);
  }
  // Posted, so the reload waits until the callers have finished with their message and row.
  if (CEmailView* view = OpenEmailView()) view->PostMessage(WM_EMAIL_RELOAD, 0, 0);
  return true;
}

// Gathers the entry's address and the user's rights, lets the dialog decide, then carries out the
// choice. A cancelled dialog writes nothing and only restores the link. A drop on empty space adds
// an entry in the Address Book but does nothing in the Contacts.
void DropEmailOnEntry(MailStore& store, ItemNode* messageRow, HWND list, const ItemNode* target, bool addressBook) {
  EmailMessage* message = MailStore::RowMessage(messageRow);
  if (message == nullptr) return;
  const EntryKey saved = message->linkedEntry();
  if (target == nullptr || target->data == nullptr) {
    // Nothing under the drop: the sender becomes a new entry of a kind the user chooses.
    if (addressBook) AddEntryFromSender(HWND(), *message, true, HWND(), nullptr);
    message->linkedEntry() = saved;
    return;
  }
  const EntryKey entry = MakeEntryKey(RowEntryId(target->data).c_str(), RowContactNumber(target->data));
  if (!CanAccessEntryByKey(entry)) return;
  message->linkedEntry() = entry;
  const AddEmailRights rights = CurrentAddEmailRights();
  const uint16_t field = UsableEmailField();
  const std::string current = field ? ReadUserFieldText(entry, field, kAddressLimit) : std::string();
  const std::string sender = WithoutSmtpPrefix(message->GetOriginatorAddress());
  AddEmailState state;
  state.fieldUsable = field != 0;
  state.entryHasNoAddress = current.size() < 3;
  // Replacing an address with one that collates as equal would change nothing, so it isn't
  // offered.
  state.cannotReplace = !current.empty() && CollateCompare(current.c_str(), sender.c_str()) == 0;
  DefinitionRecord definition{};
  auto record = std::make_unique<EntryRecord>();
  // If the definition or the entry can't be read, the box isn't barred here;
  // UpdateEntryEmailAddress reads both again and refuses then.
  if (field && ReadDefinition(field, &definition) && ReadEntry(entry, record.get(), kNoLock) &&
      !EmailFieldAppliesToKind(definition.appliesTo, record->RecType[0]))
    state.cannotReplace = true;
  state.option = DefaultAddChoice(rights);
  InitAddEmailState(rights, &state);
  const AddEmailLabels labels = MakeAddEmailLabels(target->name, current, sender);
  bool deleted = false;
  bool addressWritten = false;
  if (RunAddEmailDialog(HWND(), labels, rights, &state)) {
    if (state.option == 1) {
      message->linkedEntry() = saved;
      // From the Address Book the user is asked for the kind; from the Contacts the sender becomes
      // a contact of the company of the target row.
      AddEntryFromSender(HWND(), *message, addressBook, addressBook ? HWND() : list, target);
      return;
    }
    // Written before the save, because saving can end with the message deleted.
    if (state.replaceChecked && state.replaceEnabled) addressWritten = UpdateEntryEmailAddress(*message);
    // The order matters: the message is deleted only after it was fetched in full, its document
    // was stored and the preference asks for it.
    if (state.saveChecked && state.saveEnabled && rights.insertDocuments && store.FetchFullMessage(messageRow) &&
        RunSaveDocumentDialog(HWND(), *message, 1) && DeleteAfterSaving())
      deleted = store.DeleteMessageRow(messageRow);
  }
  if (!deleted) message->linkedEntry() = saved;
  if (addressWritten)
    if (CEmailView* view = OpenEmailView()) view->PostMessage(WM_EMAIL_RELOAD, 0, 0);
}

// Tells in advance whether a message row may be dropped on the Documents window; DropEmailRow and
// LinkEmailToEntryByKey test the same conditions again at the drop itself.
bool EmailDocumentDropAllowed() {
  return CurrentMailStore() != nullptr && MailStore::RowMessage(GetDragItem()) != nullptr &&
         DocumentsShownEntryId[0] != '\0' && MayAddDocuments();
}

// The dragged row is taken from the drag state, not from a parameter, so this must run while the
// drag item is still set. Other target kinds are ignored.
void DropEmailRow(int targetKind, HWND list, const ItemNode* target) {
  MailStore* store = CurrentMailStore();
  ItemNode* dragged = GetDragItem();
  if (store == nullptr || MailStore::RowMessage(dragged) == nullptr) return;
  switch (targetKind) {
    case kKindAddressBook: DropEmailOnEntry(*store, dragged, list, target, true); break;
    case kKindContacts: DropEmailOnEntry(*store, dragged, list, target, false); break;
    // The target row plays no part here. When the window shows no particular contact, the key gets
    // contact number 0.
    case kKindDocuments:
      // The entry whose documents the window shows.
      if (DocumentsShownEntryId[0] != '\0')
        LinkEmailToEntryByKey(*store, dragged,
                              MakeEntryKey(DocumentsShownEntryId,
                                           DocumentsShownContact == kNoDocumentsContact ? 0 : DocumentsShownContact));
      break;
    default: break;
  }
}

// The entry is checked again because it may have been deleted, or closed to the user, since the
// message was linked.
bool ShowLinkedEntryInAddressBook(ItemNode* row) {
  EmailMessage* message = MailStore::RowMessage(row);
  if (message == nullptr || message->linkedEntryName().empty()) return false;
  const EntryKey entry = message->linkedEntry();
  if (!CanAccessEntryByKey(entry)) return false;
  return BringEntryUpInAddressBook(entry);
}
