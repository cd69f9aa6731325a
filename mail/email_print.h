#pragma once
// Printing one e-mail message: the Print E-mail Message screen (441) chooses the
// printer, an RTF file or the preview, the copies, draft quality and whether the
// standard heading is left off; each copy is one print job whose page shows the
// header lines, a rule, the text and the attachments' names.

#include <string>

#include "platform/ui/window_handle.h"

class EmailMessage;
class MailStore;
struct ItemNode;

inline constexpr int kPrintEmailTemplate = 441;

// What the screen chose.
struct PrintEmailChoice {
  int destination = 0;  // 0 printer, 1 RTF file, 2 preview
  int copies = 1;       // 1 to 999; always 1 for a file or the preview
  bool draft = false;
  bool noHeading = false;
  std::string rtfPath;  // the file chosen for destination 1
};

// The screen: true after OK with the choice. Nothing is shown (false) when no
// user is there.
bool RunPrintEmailDialog(HWND owner, PrintEmailChoice* choice);

// The jobs of a choice: one per copy on the printer, one for a file or the
// preview; a job that fails or is cancelled ends the rest. The number of jobs
// that ran to their end. `fromScreen`: the owner is the message's modal screen,
// which gives way to the preview while it shows; a list stays as it is.
int PrintEmailCopies(HWND owner, EmailMessage& message, const PrintEmailChoice& choice, bool fromScreen = true);

// The screen's Print button and the list's print command: the screen, then the
// jobs. From the list the whole message is fetched first.
void PrintEmailMessage(HWND owner, EmailMessage& message);
void PrintEmailMessageOfList(HWND owner, MailStore& store, ItemNode* row);
