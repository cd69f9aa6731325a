#pragma once
// Before an e-mail is written to Address Book entries: who receives it (the
// current entry, the marked or listed entries, or no entry), whether each entry
// gets its own message or one message names them all as To, Cc or Bcc, and whether
// a copy is kept with each entry. The sending itself goes through the mail seam.

#include "platform/ui/window_handle.h"

#include <functional>

inline constexpr int kEmailRecipientsScreen = 261;

enum EmailSelection {
  kEmailNoDialog = -1,
  kEmailCurrentEntry = 1,
  kEmailMarkedEntries = 2,
  kEmailListedEntries = 3,
  kEmailNoEntry = 4,
};

struct EmailRecipients {
  int selection = kEmailNoDialog;
  int recipientKind = 1;  // 1 To, 2 Cc, 3 Bcc
  int massMailing = 0;    // 1 a message per entry, 0 one message
  bool keepCopy = false;
};

// 0 cancelled or failed, non-zero to go on. Without a list, or with an empty one,
// no screen runs: selection -1, To, one message.
int RunEmailRecipientsDialog(HWND owner, HWND list, EmailRecipients* out, bool singleEntry, bool noEntryDisabled);

// The e-mail subsystem fills this when it is built; until then nothing is sent.
using EmailRecipientsSender = std::function<bool(HWND owner, HWND list, const EmailRecipients& recipients)>;
void SetEmailRecipientsSender(EmailRecipientsSender sender);
bool HasEmailRecipientsSender();
// The dialog, then the sender; false when cancelled or nothing could send.
bool SendEmailToSelectedEntries(HWND owner, HWND list, bool singleEntry, bool noEntryDisabled);
