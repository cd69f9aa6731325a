/*
 * Asks how an e-mail to the entries of a list shall be addressed and hands the answer to a sender
 * installed from elsewhere. SendEmailToSelectedEntries runs the dialog and, once it is accepted,
 * calls that sender. RunEmailRecipientsDialog counts the list's entries into the shared `state`
 * before loading the screen, because ScreenProc reads it from its first message on. UpdateControls
 * then brings dependent controls in line after each choice that affects them. As `state` is shared
 * by the whole file, two of these dialogs can't run at once.
 */
#include "printing/email_recipients.h"

#include "printing/report_dialogs.h"

#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_operations.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kCurrentRadio = 105, kListedRadio = 106, kNoEntryRadio = 107;
constexpr int kMassRadio = 113, kOneMessageRadio = 114;
constexpr int kToRadio = 116, kCcRadio = 117, kBccRadio = 118;
constexpr int kNoteText = 119, kKeepCopyBox = 120;
constexpr int kMarkedText = 4047, kTooManyText = 4052;
constexpr int kMostRecipients = 999;
constexpr uint16_t kHelpContext = 51395;

// Reset at the start of each run. `out` points to the caller's structure and is written when OK is
// pressed.
struct Screen {
  PVSCREEN screen = 0;
  int count = 0;
  int marked = 0;
  bool singleEntry = false;
  bool noEntryDisabled = false;
  EmailRecipients* out = nullptr;
} state;

EmailRecipientsSender sender;

bool Checked(HWND window, int id) { return IsDlgButtonChecked(window, id) != 0; }
void Enable(HWND window, int id, bool on) { EnableWindow(GetDlgItem(window, id), on); }
// Goes through the whole group, so exactly the button with `id` ends up checked.
void Select(HWND window, int id, std::initializer_list<int> group) {
  for (int other : group) CheckDlgButton(window, other, other == id);
}

// Works from the top down: the choice of entries may force the mass mailing button, and the lower
// half reads that button to set the rest. Swapping the halves would leave the lower controls one
// step behind.
void UpdateControls(HWND window) {
  SetDlgItemText(window, kNoteText, "");
  const bool noEntry = Checked(window, kNoEntryRadio);
  if (noEntry) {
    Select(window, kMassRadio, {kMassRadio, kOneMessageRadio});
    Enable(window, kMassRadio, false);
    Enable(window, kOneMessageRadio, false);
  } else {
    Enable(window, kMassRadio, true);
    Enable(window, kOneMessageRadio, true);
    // Marked entries take precedence over the whole list. With 1200 listed and 5 marked, 5 count
    // and one message stays possible; 999 still pass, 1000 force a mass mailing.
    const int concerned = state.marked ? state.marked : state.count;
    // One message cannot name that many recipients.
    if (Checked(window, kListedRadio) && concerned > kMostRecipients) {
      Select(window, kMassRadio, {kMassRadio, kOneMessageRadio});
      Enable(window, kOneMessageRadio, false);
      SetDlgItemText(window, kNoteText, GetText(kTooManyText));
    }
  }
  // A copy can be kept only with a mass mailing that has entries, and To, Cc or Bcc can be chosen
  // only for one message. What is disabled is also reset, as OK reads the buttons whether enabled
  // or not.
  if (Checked(window, kMassRadio)) {
    Enable(window, kKeepCopyBox, !noEntry);
    if (noEntry) CheckDlgButton(window, kKeepCopyBox, 0);
    Select(window, kToRadio, {kToRadio, kCcRadio, kBccRadio});
    for (int id : {kToRadio, kCcRadio, kBccRadio}) Enable(window, id, false);
  } else {
    Enable(window, kKeepCopyBox, false);
    CheckDlgButton(window, kKeepCopyBox, 0);
    for (int id : {kToRadio, kCcRadio, kBccRadio}) Enable(window, id, !noEntry && !state.noEntryDisabled);
  }
  if (state.singleEntry) Enable(window, kListedRadio, false);
  if (state.noEntryDisabled) Enable(window, kNoEntryRadio, false);
}

LRESULT ScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    PushHelpContext(kHelpContext);
    // The defaults must be set before UpdateControls, which derives the other controls from them.
    Select(window, kCurrentRadio, {kCurrentRadio, kListedRadio, kNoEntryRadio});
    Select(window, kMassRadio, {kMassRadio, kOneMessageRadio});
    Select(window, kToRadio, {kToRadio, kCcRadio, kBccRadio});
    if (state.marked) SetDlgItemText(window, kListedRadio, GetText(kMarkedText));
    UpdateControls(window);
    PVSCREEN screen = PvGetScreen(window);
    if (state.singleEntry) PvProtectField(screen, kListedRadio);
    if (state.noEntryDisabled) PvProtectField(screen, kNoEntryRadio);
    SetCursor(nullptr);
  } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = LOWORD(wParam);
    // Clicks on the recipient kinds and the copy box are left out, as no other control depends on
    // them.
    if (id == kCurrentRadio || id == kListedRadio || id == kNoEntryRadio || id == kMassRadio ||
        id == kOneMessageRadio)
      UpdateControls(window);
    if (id == IDOK) {
      EmailRecipients& out = *state.out;
      // The second button serves two meanings: with marked entries it stands for those, otherwise
      // for the whole list.
      if (Checked(window, kNoEntryRadio)) out.selection = kEmailNoEntry;
      else if (Checked(window, kListedRadio)) out.selection = state.marked ? kEmailMarkedEntries : kEmailListedEntries;
      else out.selection = kEmailCurrentEntry;
      // 2 is Cc, 3 is Bcc, and To gives 1.
      out.recipientKind = Checked(window, kCcRadio) ? 2 : Checked(window, kBccRadio) ? 3 : 1;
      out.massMailing = Checked(window, kMassRadio) ? 1 : 0;
      out.keepCopy = Checked(window, kKeepCopyBox);
      // The answers are stored before the screen ends, and returning here keeps the default
      // procedure from handling OK a second time.
      PvEndScreen(state.screen, 1);
      return 0;
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

int RunEmailRecipientsDialog(HWND owner, HWND list, EmailRecipients* out, bool singleEntry, bool noEntryDisabled) {
  *out = EmailRecipients{};
  state = Screen{};
  state.out = out;
  state.singleEntry = singleEntry;
  state.noEntryDisabled = noEntryDisabled;
  // The list is bound on a pushed item list, so the caller's current one comes back with the pop.
  // The pop is needed even when binding fails.
  if (list && PushItemList()) {
    if (BindListWindowList(list)) {
      state.count = GetItemCount();
      for (ItemNode* node = GetFirstItem(); node; node = node->next) state.marked += (node->flags & kItemMarked) != 0;
    }
    PopItemList();
  }
  // Without a list or entries no dialog is shown, yet the result is 1, as if accepted, with `out`
  // at its defaults.
  if (!list || state.count == 0) return 1;
  // Set after the test for an empty list, which would otherwise never be noticed for a single
  // entry.
  if (singleEntry) state.count = 1;
  SetCursor(LoadStandardCursor(IDC_WAIT));
  state.screen = PvLoadScreen(nullptr, kEmailRecipientsScreen, owner, &ScreenProc);
  return RunReportScreen(&state.screen) == 1 ? 1 : 0;
}

void SetEmailRecipientsSender(EmailRecipientsSender next) { sender = std::move(next); }
bool HasEmailRecipientsSender() { return static_cast<bool>(sender); }

bool SendEmailToSelectedEntries(HWND owner, HWND list, bool singleEntry, bool noEntryDisabled) {
  EmailRecipients recipients;
  if (!RunEmailRecipientsDialog(owner, list, &recipients, singleEntry, noEntryDisabled)) return false;
  // Tested first, because calling an empty std::function throws; without a sender the result is
  // false.
  return sender && sender(owner, list, recipients);
}
