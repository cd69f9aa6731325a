#pragma once
// E-mail messages as documents of Address Book entries: a document of kind 3 whose
// compound file holds the message whole (saved_message.h). The Save Document
// screen (368) names it and chooses its owner; the Documents window shows a saved
// message again in the E-mail Message screen.

#include <cstdint>
#include <string>

#include "platform/ui/window_handle.h"

class EmailMessage;

inline constexpr int kSaveDocumentTemplate = 368;
inline constexpr int kSaveDocumentNameField = 1197;
inline constexpr int kSaveDocumentOwnerCombo = 1201;
// The kind text of a saved message.
inline constexpr char kEmailDocumentKindText[] = "E-mail Message";
// The longest name the screen offers and takes.
inline constexpr size_t kProposedNameLimit = 30;

// The name the screen offers: the subject cut to 30 characters, or "New
// Document" (1625) for a message without one.
std::string ProposedDocumentName(const EmailMessage& message);

// Saves the message as a document of the entry it is linked to, dated with the
// message's date and time: the document's number, or 0 when the entry is gone
// (the user is told, 33132) or the document could not be made or written (none
// is left behind).
int32_t SaveMessageAsDocument(EmailMessage& message, const std::string& name, int ownerMode,
                              const char* owner);

// The Save Document screen over a message linked to an entry: true when the
// message was saved. With show 0 no screen comes up: the message is saved at once
// under the proposed name, shared. Nothing is shown (false) when no user is there.
struct SaveDocumentChoice {
  std::string name;
  int ownerMode = 0;
  std::string owner;
};
// The name and owner the message was saved under go to *chosen (when given).
bool RunSaveDocumentDialog(HWND owner, EmailMessage& message, int show, SaveDocumentChoice* chosen = nullptr);

// Reads saved e-mail document `number` into an empty message; false when it is
// not a saved message the user may see and open.
bool LoadSavedEmailDocument(int32_t number, EmailMessage* message);
// The Documents window opens a saved message: 1 when it was shown.
int ShowSavedEmailDocument(int32_t number);
