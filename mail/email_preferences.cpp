/*
 * Supplies the E-mail preferences page as callbacks on a settings page, and runs three modal
 * dialogs: the account editor, the first-use notice and the choice of account at start. The page's
 * combo selection is an index into listedAccounts, so the list and the index must be renewed
 * together, as FillAccounts does; saving turns the index back into a name in the user record. The
 * account editor writes its account to the settings at once, whether or not the page is saved
 * afterwards. AccountForMailStart later reads the same record fields to decide which account to
 * use.
 */
#include "mail/email_preferences.h"

#include <cstring>
#include <vector>

#include "core/error_report.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "data/user_file_record.h"
#include "framework/list_window.h"
#include "mail/email_window.h"
#include "preferences/settings_page.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

namespace {

using K = SettingKind;

constexpr int kEmailPageTemplate = 442;
constexpr int kAdvancedTemplate = 473;
constexpr int kRequirementsTemplate = 427;
constexpr int kChooseAccountTemplate = 2952;
constexpr std::uint16_t kEmailHelpContext = 51500;
constexpr int kReopenWindowText = 34669;
// Text that gives the registry key under which the EmailWarning value is read and written.
constexpr int kWarningKeyText = 906;

// Controls of the E-mail page.
constexpr int kSignatureEdit = 1000;
constexpr int kAdvancedButton = 1007;
constexpr int kAccountCombo = 1018;
constexpr int kOverrideBox = 1282;
constexpr int kDesktopReadBox = 1284;
constexpr int kDesktopComposeBox = 1285;
constexpr int kPromptRadio = 1288;
constexpr int kAlwaysRadio = 1289;

// Each row ties a place in the user record to its control. For the radio pair the last list gives
// the stored value of each button in turn: kPromptRadio stores 0 and kAlwaysRadio 1, which is the
// value the loaded callback and AccountForMailStart test for. The account name has no row, because
// the combo holds only an index; the saving callback writes the name itself.
const SettingControl kEmailSettings[] = {
    {K::kCheck, kAddSignatureOffset, 2, {1016}, {}},
    {K::kCheck, kDeleteAfterSavingOffset, 2, {1283}, {}},
    {K::kCheck, kDesktopComposeOffset, 2, {kDesktopComposeBox}, {}},
    {K::kCheck, kDesktopReadOffset, 2, {kDesktopReadBox}, {}},
    {K::kCheck, kSuppressSignatureOffset, 2, {1015}, {}},
    {K::kCheck, kMaildirOverrideOffset, 2, {kOverrideBox}, {}},
    {K::kCheck, kUnreadBlueOffset, 2, {1287}, {}},
    {K::kText, kSignatureOffset, kSignatureWidth, {kSignatureEdit}, {}},
    {K::kRadio, kAccountChoiceOffset, 2, {kPromptRadio, kAlwaysRadio}, {0, 1}},
};

// The account names the page's combo lists, in its order.
std::vector<std::string> listedAccounts;

// The name field need not end in a zero, so the length is bounded by its width. The field runs
// from 1606 for 128 bytes and the signature starts at 1734, so an unbounded read of a full field
// would run on into the signature.
std::string StoredAccountName(const UserFileRecord& record) {
  const auto* text = reinterpret_cast<const char*>(record.bytes + kAccountNameOffset);
  return std::string(text, strnlen(text, kAccountNameWidth));
}

// Takes the state from the controls themselves, not from page.fields or the record, so it must run
// after a box or radio shows its new state.
void EnableFor(SettingsPage& page) {
  HWND screen = PvGetScreenWindow(page.screen);
  const bool maildir = IsDlgButtonChecked(screen, kOverrideBox) != 0;
  for (int id : {kDesktopReadBox, kDesktopComposeBox})
    if (HWND control = GetDlgItem(screen, id)) EnableWindow(control, !maildir);
  const bool always = IsDlgButtonChecked(screen, kAlwaysRadio) != 0;
  // The combo is of use only when "always" is chosen and there is a name to pick.
  if (HWND combo = GetDlgItem(screen, kAccountCombo)) EnableWindow(combo, always && !listedAccounts.empty());
  if (listedAccounts.empty())
    for (int id : {kPromptRadio, kAlwaysRadio})
      if (HWND radio = GetDlgItem(screen, id)) EnableWindow(radio, false);
}

// Picks the selection in order: the stored name, the default account, the first account. With
// accounts A and B and the stored name C, the list becomes A, B, C and the selection is 2. The
// index stays -1 only when there are no accounts and no stored name.
void FillAccounts(SettingsPage& page, const std::string& stored) {
  listedAccounts.clear();
  for (const MailAccount& account : ReadMailAccounts()) listedAccounts.push_back(account.name);
  int selected = -1;
  for (size_t i = 0; i < listedAccounts.size(); ++i)
    if (listedAccounts[i] == stored) selected = static_cast<int>(i);
  // A stored name that no longer has an account is still offered, last.
  if (selected < 0 && !stored.empty()) {
    listedAccounts.push_back(stored);
    selected = static_cast<int>(listedAccounts.size()) - 1;
  }
  // Reached only with an empty stored name, since any other was either found or has just been
  // appended.
  if (selected < 0) {
    const std::string fallback = DefaultMailAccountName();
    for (size_t i = 0; i < listedAccounts.size(); ++i)
      if (listedAccounts[i] == fallback) selected = static_cast<int>(i);
  }
  // The default account's name may be empty or missing from the list; the first account stands in
  // then.
  if (selected < 0 && !listedAccounts.empty()) selected = 0;
  FillChoiceList(page.screen, kAccountCombo, listedAccounts);
  page.fields.choices[kAccountCombo] = selected;
}

// The Advanced button: the selected account (or a new one) in the editor; a
// Maildir account ticks the override, as its reading and composing are the
// program's own.
void RunAdvanced(SettingsPage& page) {
  HWND screen = PvGetScreenWindow(page.screen);
  // The user may have picked another account since the fields were filled, so the combo is read
  // again first.
  GetChoices(page.screen, page.fields);
  // The count test matters: operator[] on a missing key would insert 0 and so pick the first
  // account.
  const int index = page.fields.choices.count(kAccountCombo) ? page.fields.choices[kAccountCombo] : -1;
  MailAccount account;
  // An index outside the list leaves the account's name empty, which the editor treats as a new
  // account.
  if (index >= 0 && index < static_cast<int>(listedAccounts.size())) {
    // A listed name without stored settings, such as the one FillAccounts appends, opens with its
    // name and default values.
    if (auto stored = ReadMailAccount(listedAccounts[index])) account = *stored;
    else account.name = listedAccounts[index];
  }
  if (!RunAccountEditor(screen, &account)) return;
  // The editor may have added or renamed an account, so the list is read afresh and the selection
  // follows the new name; PutChoices then shows it in the combo.
  FillAccounts(page, account.name);
  PutChoices(page.screen, page.fields);
  if (account.kind == MailAccountKind::kMaildir && !IsDlgButtonChecked(screen, kOverrideBox)) {
    CheckDlgButton(screen, kOverrideBox, 1);
    // The control and the page's fields are set together so that they agree; EnableFor below reads
    // the control.
    page.fields.checks[kOverrideBox] = 1;
  }
  EnableFor(page);
}

// ---- The account editor ------------------------------------------------------------

constexpr int kNameField = 101;
constexpr int kImapRadio = 102;
constexpr int kMaildirRadio = 103;
constexpr int kDisplayNameField = 105;
constexpr int kAddressField = 107;
constexpr int kImapHostField = 109;
constexpr int kImapPortField = 111;
constexpr int kImapUserField = 113;
constexpr int kMaildirField = 115;
constexpr int kSmtpHostField = 117;
constexpr int kSmtpPortField = 119;
constexpr int kSmtpUserField = 121;
constexpr int kSecurityCombo = 123;
constexpr int kCaFileField = 125;
constexpr int kFaxDomainField = 127;
// The senders whose e-commerce messages may import entries, separated by ";".
constexpr int kEcommerceSendersField = 130;

// Greys the fields of the kind not chosen. A greyed field keeps its text and is still read on OK,
// so changing the kind and back loses nothing. The SMTP fields serve both kinds and are left
// alone.
void EnableAccountKind(HWND dialog) {
  const bool imap = IsDlgButtonChecked(dialog, kImapRadio) != 0;
  for (int id : {kImapHostField, kImapPortField, kImapUserField})
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, imap);
  if (HWND control = GetDlgItem(dialog, kMaildirField)) EnableWindow(control, !imap);
}

// Accepts 1 to 65535 and gives the fallback otherwise. "2525" and "2525x" both give 2525, as
// reading stops at the first character that is no digit; "", "abc", "0" and "70000" give the
// fallback.
int NumberOf(const std::string& text, int fallback) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  return end != text.c_str() && value > 0 && value < 65536 ? static_cast<int>(value) : fallback;
}

}  // namespace

// Works on a copy, so *account changes only after OK and a successful write; on Cancel or a failed
// write the caller's account keeps its old values.
bool RunAccountEditor(HWND owner, MailAccount* account) {
  MailAccount edited = *account;
  const INT_PTR result = DialogBoxParam(
      nullptr, kAdvancedTemplate, owner,
      [&edited](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
          SetDlgItemText(dialog, kNameField, edited.name);
          CheckDlgButton(dialog, edited.kind == MailAccountKind::kImap ? kImapRadio : kMaildirRadio, 1);
          SetDlgItemText(dialog, kDisplayNameField, edited.displayName);
          SetDlgItemText(dialog, kAddressField, edited.address);
          SetDlgItemText(dialog, kImapHostField, edited.imapHost);
          SetDlgItemText(dialog, kImapPortField, std::to_string(edited.imapPort));
          SetDlgItemText(dialog, kImapUserField, edited.imapUser);
          SetDlgItemText(dialog, kMaildirField, edited.maildir);
          SetDlgItemText(dialog, kSmtpHostField, edited.smtpHost);
          SetDlgItemText(dialog, kSmtpPortField, std::to_string(edited.smtpPort));
          SetDlgItemText(dialog, kSmtpUserField, edited.smtpUser);
          HWND security = GetDlgItem(dialog, kSecurityCombo);
          // The position in this list is cast to SmtpSecurity and back, so the order of the texts
          // must follow the values of that type.
          for (const char* choice : {"TLS when the server offers it", "STARTTLS required", "TLS (smtps)"})
            SendMessage(security, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice));
          SendMessage(security, CB_SETCURSEL, static_cast<WPARAM>(edited.smtpSecurity), 0);
          SetDlgItemText(dialog, kCaFileField, edited.caFile);
          SetDlgItemText(dialog, kFaxDomainField, edited.faxDomain);
          SetDlgItemText(dialog, kEcommerceSendersField, edited.ecommerceSenders);
          // Needs the radio button set above, as it reads the kind from the dialog.
          EnableAccountKind(dialog);
          return 1;
        }
        if (message != WM_COMMAND) return 0;
        switch (LOWORD(wParam)) {
          case kImapRadio:
          case kMaildirRadio:
            EnableAccountKind(dialog);
            return 1;
          case IDOK: {
            // Starts from a fresh account rather than from the edited one: a member added to
            // MailAccount must also be read here, or OK resets it to its default.
            MailAccount account;
            account.name = GetDlgItemText(dialog, kNameField);
            // An empty name, or one with a slash or backslash, is refused: the dialog stays open
            // with the focus on the name.
            if (account.name.empty() || account.name.find_first_of("\\/") != std::string::npos) {
              SetFocus(GetDlgItem(dialog, kNameField));
              return 1;
            }
            account.kind = IsDlgButtonChecked(dialog, kImapRadio) ? MailAccountKind::kImap : MailAccountKind::kMaildir;
            account.displayName = GetDlgItemText(dialog, kDisplayNameField);
            account.address = GetDlgItemText(dialog, kAddressField);
            account.imapHost = GetDlgItemText(dialog, kImapHostField);
            account.imapPort = NumberOf(GetDlgItemText(dialog, kImapPortField), 993);
            account.imapUser = GetDlgItemText(dialog, kImapUserField);
            account.maildir = GetDlgItemText(dialog, kMaildirField);
            account.smtpHost = GetDlgItemText(dialog, kSmtpHostField);
            account.smtpPort = NumberOf(GetDlgItemText(dialog, kSmtpPortField), 587);
            account.smtpUser = GetDlgItemText(dialog, kSmtpUserField);
            // The combo answers -1 when nothing is selected; that and any other value outside 0 to
            // 2 become kStartTlsWhenOffered.
            const auto security = static_cast<int>(SendMessage(GetDlgItem(dialog, kSecurityCombo), CB_GETCURSEL, 0, 0));
            account.smtpSecurity = security >= 0 && security <= 2 ? static_cast<SmtpSecurity>(security)
                                                                  : SmtpSecurity::kStartTlsWhenOffered;
            account.caFile = GetDlgItemText(dialog, kCaFileField);
            account.faxDomain = GetDlgItemText(dialog, kFaxDomainField);
            account.ecommerceSenders = GetDlgItemText(dialog, kEcommerceSendersField);
            edited = account;
            EndDialog(dialog, IDOK);
            return 1;
          }
          case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return 1;
          default:
            return 0;
        }
      },
      0);
  // Covers Cancel and also a dialog that could not be shown.
  if (result != IDOK) return false;
  // Renaming an account moves its settings.
  if (!account->name.empty() && account->name != edited.name) DeleteMailAccount(account->name);
  if (!WriteMailAccount(edited)) return false;
  // The first account written becomes the default without a question, as does one that is the only
  // account left.
  if (DefaultMailAccountName().empty() || ReadMailAccounts().size() == 1) SetDefaultMailAccountName(edited.name);
  *account = edited;
  return true;
}

// OK and Cancel both let the user go on; the answer is false only when the dialog itself fails
// with -1.
bool ShowEmailRequirementsIfNeeded(HWND owner) {
  const std::string key = GetText(kWarningKeyText);
  if (ReadRegistryDword(kUserScope, key.c_str(), "EmailWarning", 0) == 1) return true;
  // A notice no one can see would only hold the program up.
  if (BoxesUnattended()) return true;
  bool dontShow = false;
  const INT_PTR result = DialogBoxParam(
      nullptr, kRequirementsTemplate, owner,
      [&dontShow](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
          // The box is read for either button and before EndDialog, while the dialog's controls
          // still exist.
          dontShow = IsDlgButtonChecked(dialog, 1015) != 0;
          EndDialog(dialog, LOWORD(wParam));
          return 1;
        }
        return message == WM_INITDIALOG ? 1 : 0;
      },
      0);
  if (dontShow) WriteRegistryDword(kUserScope, key.c_str(), "EmailWarning", 1);
  return result != -1;
}

// A name fixed in the preferences is returned without a check that the account still exists. With
// at most one account, or with no user there to answer, the result is the empty name and nothing
// is asked.
std::optional<std::string> AccountForMailStart(HWND owner) {
  const std::uint8_t* record = UserRecordBuffer.bytes;
  if (ReadSetting(record, kAccountChoiceOffset, 2) == 1) {
    const std::string named = StoredAccountName(UserRecordBuffer);
    if (!named.empty()) return named;
  }
  const std::vector<MailAccount> accounts = ReadMailAccounts();
  if (accounts.size() <= 1 || BoxesUnattended()) return std::string();
  std::vector<std::string> names;
  for (const MailAccount& account : accounts) names.push_back(account.name);
  std::string chosen;
  const std::string preferred = DefaultMailAccountName();
  const INT_PTR result = DialogBoxParam(
      nullptr, kChooseAccountTemplate, owner,
      [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        HWND combo = GetDlgItem(dialog, 102);
        if (message == WM_INITDIALOG) {
          // Names go in by the order of the vector, because the combo's index is used on that
          // vector at OK. If the default account is not among them, the first is preselected.
          int selected = 0;
          for (size_t i = 0; i < names.size(); ++i) {
            SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i].c_str()));
            if (names[i] == preferred) selected = static_cast<int>(i);
          }
          SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
          return 1;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
          const auto index = static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0));
          if (index >= 0 && index < static_cast<int>(names.size())) chosen = names[index];
          EndDialog(dialog, IDOK);
          return 1;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
          EndDialog(dialog, IDCANCEL);
          return 1;
        }
        return 0;
      },
      0);
  // A dialog that could not be shown counts as cancelled too.
  if (result != IDOK) return std::nullopt;
  return chosen;
}

// The callbacks capture nothing and share their state through the page and listedAccounts. Loading
// has to come before commands and saving, which index into that list.
void InstallEmailPreferencePage() {
  auto page = NewSettingsPage(PrefPage::kEmail, kEmailPageTemplate, kEmailHelpContext, kEmailSettings);
  page->prepare = [](SettingsPage& p) {
    if (HWND signature = PvGetFieldWindow(p.screen, kSignatureEdit))
      SendMessage(signature, EM_LIMITTEXT, kSignatureWidth - 1, 0);
  };
  page->loaded = [](SettingsPage& p, const UserFileRecord& record) {
    FillAccounts(p, StoredAccountName(record));
    // These states come from the record, unlike in EnableFor, so they are right whether or not the
    // boxes have been set by now.
    const bool maildir = ReadSetting(record.bytes, kMaildirOverrideOffset, 2) != 0;
    const bool always = ReadSetting(record.bytes, kAccountChoiceOffset, 2) == 1;
    HWND screen = PvGetScreenWindow(p.screen);
    for (int id : {kDesktopReadBox, kDesktopComposeBox})
      if (HWND control = GetDlgItem(screen, id)) EnableWindow(control, !maildir);
    if (HWND combo = GetDlgItem(screen, kAccountCombo)) EnableWindow(combo, always && !listedAccounts.empty());
  };
  page->command = [](SettingsPage& p, int id, int code) {
    if (code != BN_CLICKED) return;
    if (id == kAdvancedButton) RunAdvanced(p);
    else if (id == kOverrideBox || id == kPromptRadio || id == kAlwaysRadio) EnableFor(p);
  };
  page->saving = [](SettingsPage& p, UserFileRecord& record) {
    // The signature keeps a terminating zero: 299 characters at most, also when
    // its text was put into the box by other means than typing.
    if (auto text = p.fields.texts.find(kSignatureEdit); text != p.fields.texts.end() && text->second.size() >= kSignatureWidth)
      text->second[kSignatureWidth - 1] = '\0';
    const auto found = p.fields.choices.find(kAccountCombo);
    const int index = found == p.fields.choices.end() ? -1 : found->second;
    char* name = reinterpret_cast<char*>(record.bytes + kAccountNameOffset);
    // The whole field is cleared first, so that no tail of a longer earlier name stays behind. At
    // most 127 characters are copied, which leaves the last byte zero; without a valid selection
    // the stored name is empty.
    std::memset(name, 0, kAccountNameWidth);
    if (index >= 0 && index < static_cast<int>(listedAccounts.size()))
      std::strncpy(name, listedAccounts[index].c_str(), kAccountNameWidth - 1);
  };
  page->applied = [](SettingsPage&, const UserFileRecord& before) {
    // An open window chose its kind of store when it was created, so a changed override takes
    // effect only in a window opened later. The message appears only for the user's own record, as
    // another user's setting does not touch this window.
    if (ReadSetting(before.bytes, kMaildirOverrideOffset, 2) != ReadSetting(UserRecordBuffer.bytes, kMaildirOverrideOffset, 2) &&
        EditingOwnRecord())
      ShowInfoMessage(kReopenWindowText);
    if (CEmailView* view = OpenEmailView())
      if (view->GetListWindow()) RepaintListWindow(view->GetListWindow(), false);
  };
  RegisterPreferencePage(PrefPage::kEmail, MakeSettingsPage(page));
}
