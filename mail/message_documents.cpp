/*
 * Stores an e-mail message as a document of the entry it is linked to, and reads such a document
 * back into a message. The dialog procedure and the silent path both end in the same save, which
 * checks that the entry still exists, parses the message's MIME parts, creates a document object
 * and writes the message into that object's storage. Only a committed object yields a document
 * number; a failed write is undone. Reading goes the other way, from document record to object to
 * message, and keeps both data files open until the message is loaded.
 */
#include "mail/message_documents.h"

#include <cstring>
#include <memory>

#include "core/date_time.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "folders/owner_lists.h"
#include "mail/email_message.h"
#include "mail/email_message_dialog.h"
#include "mail/mime_analysis.h"
#include "mail/saved_message.h"
#include "oledocs/document_automation.h"
#include "oledocs/document_layer.h"
#include "oledocs/document_object.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "tasks/document_records.h"

namespace {

constexpr int kEntryGoneText = 33132;
constexpr int kNewDocumentNameText = 1625;
constexpr size_t kNameLimit = 256;

// The field may be filled to its last byte without a terminator, so the length is bounded by the
// field's size.
std::string LinkedId(EmailMessage& message) {
  const EntryKey& key = message.linkedEntry();
  return std::string(key.IDentification, strnlen(key.IDentification, sizeof key.IDentification));
}

// Shared by the dialog procedure and its caller: the caller sets the message, the procedure fills
// in the rest before the dialog ends.
struct SaveScreen {
  EmailMessage* message;
  SaveDocumentChoice choice;
  bool saved = false;
};

INT_PTR SaveScreenProc(SaveScreen& s, HWND dialog, UINT msg, WPARAM wParam) {
  switch (msg) {
    case WM_INITDIALOG:
      SendDlgItemMessage(dialog, kSaveDocumentNameField, EM_LIMITTEXT, kProposedNameLimit);
      // The proposed name never exceeds the limit set just before, so it fits the field whole.
      SetDlgItemText(dialog, kSaveDocumentNameField, ProposedDocumentName(*s.message));
      FillOwnerCombo(GetDlgItem(dialog, kSaveDocumentOwnerCombo), "", 0, 1);
      return 1;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kSaveDocumentNameField:
          // OK is available only while the name is not empty, so the screen cannot save a nameless
          // document.
          if (HIWORD(wParam) == EN_CHANGE)
            EnableWindow(GetDlgItem(dialog, IDOK), !GetDlgItemText(dialog, kSaveDocumentNameField).empty());
          return 1;
        case IDOK: {
          std::string name = GetDlgItemText(dialog, kSaveDocumentNameField).substr(0, kNameLimit);
          char owner[kOwnerFieldSize + 1] = {};
          int privateFlag = 0;
          ReadOwnerCombo(GetDlgItem(dialog, kSaveDocumentOwnerCombo), owner, &privateFlag);
          s.choice = SaveDocumentChoice{name, privateFlag, owner};
          // The dialog closes on failure as well. The choice is filled in before the save, so only
          // the saved flag tells whether it took effect.
          s.saved = SaveMessageAsDocument(*s.message, name, privateFlag, owner) != 0;
          EndDialog(dialog, s.saved ? IDOK : IDCANCEL);
          return 1;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
        default: return 0;
      }
    default: return 0;
  }
}

}  // namespace

std::string ProposedDocumentName(const EmailMessage& message) {
  if (message.GetSubject().empty()) {
    // The text is tested first because a std::string must not be built from a null pointer.
    const char* text = GetText(kNewDocumentNameText);
    return text ? text : "";
  }
  return message.GetSubject().substr(0, kProposedNameLimit);
}

// Works in the order check, parse, create, write, commit. The message is not const because parsing
// replaces its body and can add attachments to it. A failure returns 0, but only a missing entry
// is reported to the user here.
int32_t SaveMessageAsDocument(EmailMessage& message, const std::string& name, int ownerMode, const char* owner) {
  const std::string id = LinkedId(message);
  const uint16_t contact = message.linkedEntry().Contact_Number;
  // A message with no linked entry or one that is not held in full is refused before any file is
  // opened.
  if (id.empty() || !message.fullMessage()) return 0;
  SetCursor(LoadStandardCursor(IDC_WAIT));
  if (OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 1) != 0) return 0;
  const int found = FindEntryByKey(id.c_str(), contact, 0);
  // The file is closed before the result is looked at, so it is not held open while the message
  // box waits for the user.
  CloseDataFile(kEntryFile, MainFileTable());
  if (found != 0) {
    ShowInfoMessage(kEntryGoneText);
    return 0;
  }
  // Parsing comes after the entry check, so a refused save leaves the message as it was, and
  // before the write, so the document holds the parsed body and attachments.
  ParseMime(message);
  NewDocumentObject document;
  document.date = message.GetDate();
  int hour = 0, minute = 0, second = 0;
  message.GetTime(&hour, &minute, &second);
  document.time = ClockTime{hour, minute, second};
  // A message without a date is dated today.
  if (document.date.month < 1 || document.date.month > 12) document.date = CalendarDate{0, 0, 0};
  // Cut one byte short of the record's title field, which leaves room for the terminator.
  const std::string description = name.substr(0, sizeof DocumentRecord{}.title - 1);
  document.description = description.c_str();
  document.kindText = kEmailDocumentKindText;
  document.entryId = id.c_str();
  document.contactNumber = contact;
  document.ownerMode = static_cast<uint16_t>(ownerMode);
  document.owner = owner ? owner : "";
  document.type = kMailDocument;
  int32_t number = 0;
  std::unique_ptr<DocumentObject> object = CreateDocumentObject(document, &number);
  if (!object) return 0;
  Storage* root = DocumentObjectRoot(object.get());
  // The steps depend on each other from left to right: without a root nothing is written, and
  // without a complete write nothing is committed.
  if (root && SaveToStorage(HWND(), message, *root) && CommitDocumentObject(*object) == StorageStatus::kOk) {
    CloseDocumentObject(std::move(object), true);
    return number;
  }
  // Nothing half-written stays in the entry's documents.
  const uint32_t position = object->position;
  ReleaseDocumentObject(std::move(object), true);
  DiscardDocumentRecord(position);
  CloseDocumentObjectFiles();
  return 0;
}

// With show 0 the save runs before the test for an absent user, so it also works unattended; only
// the screen itself is refused then.
bool RunSaveDocumentDialog(HWND owner, EmailMessage& message, int show, SaveDocumentChoice* chosen) {
  if (show == 0) {
    SaveDocumentChoice choice{ProposedDocumentName(message), 0, ""};
    if (SaveMessageAsDocument(message, choice.name, 0, "") == 0) return false;
    if (chosen) *chosen = choice;
    return true;
  }
  if (BoxesUnattended()) return false;
  SaveScreen s{&message, {}};
  // The call returns only once the dialog has ended, so the procedure can safely hold a reference
  // to the local state.
  DialogBoxParam(nullptr, kSaveDocumentTemplate, owner,
                 [&s](HWND dialog, UINT msg, WPARAM wParam, LPARAM) { return SaveScreenProc(s, dialog, msg, wParam); },
                 0);
  // The choice is handed out only after a successful save; after a cancel or a failure the
  // caller's value stays untouched.
  if (s.saved && chosen) *chosen = s.choice;
  return s.saved;
}

// Both files must be open before the record is read, and each way out closes those already opened.
// The kind and the user's right to see the record are checked before the document object is
// opened.
bool LoadSavedEmailDocument(int32_t number, EmailMessage* message) {
  if (!MayOpenDocuments()) return false;
  if (OpenDataFile(kDocumentFile, 0, "", 0, MainFileTable(), 1) != 0) return false;
  if (OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 1) != 0) {
    CloseDataFile(kDocumentFile, MainFileTable());
    return false;
  }
  bool loaded = false;
  DocumentRecord* head = DocumentBuffer();
  if (head && ReadDocumentByNumber(number, 1) == 0) {
    uint32_t position = 0;
    uint32_t positionLength = sizeof position;
    char positionKey[256] = {};
    GetRecordPosition(kDocumentFile, &position, &positionLength, positionKey, 0, MainFileTable());
    if (head->documentType == kMailDocument && MaySeeDocumentRecord(*head)) {
      // As with a message's linked entry, the key text may have no terminator.
      const std::string id(head->entry.IDentification, strnlen(head->entry.IDentification, sizeof head->entry.IDentification));
      auto object = OpenDocumentObject(head->title, id.c_str(), head->entry.Contact_Number, number, position,
                                       head->word46, static_cast<uint32_t>(head->contentsLength), false);
      if (object) {
        if (const Storage* root = DocumentObjectRoot(object.get())) {
          LoadFromStorage(*root, *message);
          // Set after the load, so the message is linked to the entry named in the document
          // record, whatever the load left there.
          message->linkedEntry() = head->entry;
          // Opening the object is not enough: the load counts only when the message ends up
          // complete.
          loaded = message->fullMessage();
        }
        ReleaseDocumentObject(std::move(object), false);
        CloseDocumentObjectFiles();
      }
    }
    // Runs for each record that was read, including one refused for its kind or for the user's
    // rights, so that it does not stay locked.
    UnlockDocumentRecord(position);
  }
  CloseDataFile(kEntryFile, MainFileTable());
  CloseDataFile(kDocumentFile, MainFileTable());
  return loaded;
}

// The result tells whether the message could be loaded; what the user does in the screen does not
// change it.
int ShowSavedEmailDocument(int32_t number) {
  EmailMessage message;
  if (!LoadSavedEmailDocument(number, &message)) return 0;
  RunEmailMessageDialog(HWND(), message, nullptr, nullptr);
  return 1;
}
