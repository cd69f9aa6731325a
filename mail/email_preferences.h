#pragma once
// E-mail's settings: the E-mail page of the Preferences (signature, unread colour,
// the desktop mail program for reading and composing, the account to use), the
// account editor behind its Advanced button, the notice of what e-mail needs, and
// the account chosen when the mail system starts.

#include <optional>
#include <string>

#include "mail/mail_accounts.h"
#include "platform/ui/window_handle.h"

// Offsets of the e-mail settings in the user record.
inline constexpr int kAddSignatureOffset = 1592;
inline constexpr int kDeleteAfterSavingOffset = 1594;
inline constexpr int kDesktopComposeOffset = 1596;
inline constexpr int kDesktopReadOffset = 1598;
inline constexpr int kSuppressSignatureOffset = 1600;
inline constexpr int kMaildirOverrideOffset = 1602;
inline constexpr int kUnreadBlueOffset = 1604;
inline constexpr int kAccountNameOffset = 1606;
inline constexpr int kAccountNameWidth = 128;
inline constexpr int kSignatureOffset = 1734;
inline constexpr int kSignatureWidth = 300;
inline constexpr int kAccountChoiceOffset = 2034;

// Registers the E-mail page with the Preferences sheet.
void InstallEmailPreferencePage();

// Edits an account (a new one when its name is empty): true on OK, with the
// account written to the settings.
bool RunAccountEditor(HWND owner, MailAccount* account);

// The notice before the first use of e-mail, unless the user turned it off; true
// when the user may go on.
bool ShowEmailRequirementsIfNeeded(HWND owner);

// The account the user's settings name for the start of the mail system: the one
// to always use, or the user's choice among several (nullopt: cancelled). An
// empty name stands for the default account.
std::optional<std::string> AccountForMailStart(HWND owner);
