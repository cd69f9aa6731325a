/*
 * Runs the modal screen for one message. RunEmailMessageDialog puts a MessageScreen on its stack
 * and hands it to ScreenProc with each window message; InitScreen fills and rearranges the
 * controls, and the buttons then act on that same state. Whether a store was given decides the
 * path of an answer: with one, the screen closes and the store answers for the row, and without
 * one AnswerHere composes the mail. Attachment actions go from the selected list row through
 * FocusedAttachment to the message's own index.
 */
#include "mail/email_message_dialog.h"

#include <QListWidget>

#include <cstdio>
#include <fstream>

#include "core/checked_format.h"
#include "core/date_time.h"
#include "core/text_store.h"
#include "mail/attachment_launch.h"
#include "mail/email_message.h"
#include "mail/email_print.h"
#include "mail/imap_store.h"
#include "mail/mail_layer.h"
#include "mail/mail_store.h"
#include "mail/mass_mailing.h"
#include "mail/reply_forward.h"
#include "platform/files/file_replacement.h"
#include "platform/ui/app.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "printing/print_job.h"

namespace {

// The launch text is put before the file's path and the invalid path text after it, so their
// wording must fit those places.
constexpr int kLaunchFailedText = 34524;
constexpr int kInvalidPathText = 34526;
constexpr int kCaptionText = 34476;
// Description and pattern are separated by "|", and "||" ends the list.
constexpr const char* kAllFilesFilter = "All Files (*.*)|*.*||";

// Not owned: whoever sets it must clear it before the message is destroyed.
EmailMessage* shown = nullptr;

// State of one run of the screen. A null store marks a saved message, and row is then not used.
// The attachments stand in the same order as the rows of the list box.
struct MessageScreen {
  EmailMessage* message;
  MailStore* store;
  ItemNode* row;
  std::vector<AttachmentListRow> attachments;
};

// Window rectangles come in screen coordinates, while MoveWindow on a child expects those of the
// dialog's client area, hence the mapping.
RECT ClientRectOf(HWND dialog, int id) {
  RECT r{};
  HWND control = GetDlgItem(dialog, id);
  GetWindowRect(control, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  MapWindowPoints(HWND(), dialog, corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Changes the place only; the control's present size is read back and passed on.
void MoveControl(HWND dialog, int id, int x, int y) {
  const RECT r = ClientRectOf(dialog, id);
  MoveWindow(GetDlgItem(dialog, id), x, y, r.right - r.left, r.bottom - r.top);
}

void Hide(HWND dialog, int id) {
  ShowWindow(GetDlgItem(dialog, id), false);
  EnableWindow(GetDlgItem(dialog, id), false);
}

// List rows run opposite to the message's attachments: with three of them, row 0 is index 2.
// Without a selection LB_GETCURSEL is negative, and the result is -1.
int FocusedAttachment(HWND dialog, const MessageScreen& s) {
  const auto selected = static_cast<int>(SendDlgItemMessage(dialog, kMessageAttachmentList, LB_GETCURSEL));
  if (selected < 0 || selected >= static_cast<int>(s.attachments.size())) return -1;
  return s.attachments[static_cast<size_t>(selected)].index;
}

// Depends on the list's selection, so it must run again whenever that may have changed. With no
// attachments the list and its label are disabled too.
void UpdateAttachmentButtons(HWND dialog, const MessageScreen& s) {
  const bool focused = FocusedAttachment(dialog, s) >= 0;
  EnableWindow(GetDlgItem(dialog, kMessageSaveAsButton), focused);
  EnableWindow(GetDlgItem(dialog, kMessageAttachmentLabel), focused);
  EnableWindow(GetDlgItem(dialog, kMessageAttachmentList), focused);
  // This program opens no message window beside the screen: nothing to step through.
  EnableWindow(GetDlgItem(dialog, kMessageNextButton), false);
  EnableWindow(GetDlgItem(dialog, kMessagePreviousButton), false);
}

// Each attachment's icon beside its name, in rows of the icons' size.
void ShowAttachmentIcons(HWND dialog, const MessageScreen& s) {
  // Without a Qt list behind the handle, the names are simply shown without icons.
  auto* list = qobject_cast<QListWidget*>(GetDlgItem(dialog, kMessageAttachmentList).widget());
  if (list == nullptr) return;
  list->setIconSize(QSize(kAttachmentIconSize, kAttachmentIconSize));
  for (int i = 0; i < list->count() && i < static_cast<int>(s.attachments.size()); ++i)
    list->item(i)->setIcon(AttachmentIcon(s.attachments[static_cast<size_t>(i)].fileName));
}

void InitScreen(HWND dialog, MessageScreen& s) {
  SetCursor(LoadStandardCursor(IDC_WAIT));
  const EmailMessage& m = *s.message;
  Hide(dialog, kMessageNextButton);
  Hide(dialog, kMessagePreviousButton);
  SetDlgItemText(dialog, kMessageFromField, m.GetOriginatorName());
  // Reply All needs the recipients only a server store keeps.
  if (s.store && !s.store->HasServerFolders())
    EnableWindow(GetDlgItem(dialog, kMessageReplyAllButton), false);
  // Either a name or an address is enough to keep Reply available.
  if (m.GetOriginatorName().empty() && m.GetOriginatorAddress().empty()) {
    EnableWindow(GetDlgItem(dialog, kMessageReplyButton), false);
    EnableWindow(GetDlgItem(dialog, kMessageReplyAllButton), false);
  }
  if (s.store == nullptr) {
    // A saved message has no list to reply to all from: Forward and Print move up.
    const RECT replyAll = ClientRectOf(dialog, kMessageReplyAllButton);
    // Both places are read before anything moves, since Print takes the place that Forward leaves.
    const RECT forward = ClientRectOf(dialog, kMessageForwardButton);
    Hide(dialog, kMessageReplyAllButton);
    MoveControl(dialog, kMessageForwardButton, replyAll.left, replyAll.top);
    MoveControl(dialog, kMessagePrintButton, forward.left, forward.top);
  }
  SetDlgItemText(dialog, kMessageToField, m.FormatRecipientNames(kRecipientTo));
  SetDlgItemText(dialog, kMessageSubjectField, m.GetSubject());
  SetDlgItemText(dialog, kMessageBodyField, ShownBodyText(m.GetBody()));
  const std::string cc = m.FormatRecipientNames(kRecipientCc);
  SetDlgItemText(dialog, kMessageCcField, cc);
  // The rectangles below are taken before the controls move. With the Cc field at 60 and the
  // subject at 84, rise is 24: the body starts 24 higher and is 24 taller, so its bottom edge
  // stays put.
  if (cc.empty()) {
    // No Cc row: the subject moves up into it and the text grows by as much.
    const RECT ccLabel = ClientRectOf(dialog, kMessageCcLabel);
    const RECT ccField = ClientRectOf(dialog, kMessageCcField);
    const RECT subjectField = ClientRectOf(dialog, kMessageSubjectField);
    const RECT subjectLabel = ClientRectOf(dialog, kMessageSubjectLabel);
    const int rise = subjectField.top - ccField.top;
    Hide(dialog, kMessageCcField);
    Hide(dialog, kMessageCcLabel);
    MoveControl(dialog, kMessageSubjectLabel, subjectLabel.left, ccLabel.top);
    MoveControl(dialog, kMessageSubjectField, subjectField.left, ccField.top);
    const RECT body = ClientRectOf(dialog, kMessageBodyField);
    MoveWindow(GetDlgItem(dialog, kMessageBodyField), body.left, body.top - rise, body.right - body.left,
               body.bottom - body.top + rise);
  }
  SetDlgItemText(dialog, kMessageSentField, MessageSentText(m));
  // Box rows and s.attachments are matched by position alone, so the box has to keep the order in
  // which the names are added.
  s.attachments = AttachmentListRows(m);
  for (const AttachmentListRow& row : s.attachments)
    SendDlgItemMessage(dialog, kMessageAttachmentList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.fileName.c_str()));
  ShowAttachmentIcons(dialog, s);
  // Row 0, the message's last attachment, starts out selected. UpdateAttachmentButtons has to come
  // after this, or it would find no selection and disable the list and Save As.
  if (!s.attachments.empty()) {
    SendDlgItemMessage(dialog, kMessageAttachmentList, LB_SETCURSEL, 0);
    SetFocus(GetDlgItem(dialog, kMessageAttachmentList));
  }
  UpdateAttachmentButtons(dialog, s);
  SetCursor(HCURSOR());
}

void Launch(HWND dialog, const MessageScreen& s) {
  const int index = FocusedAttachment(dialog, s);
  if (index < 0) return;
  EmailMessage& m = *s.message;
  // A refusal has told the user already; a failure to open is told here.
  if (!LaunchAttachment(dialog, m, index) && !AttachmentCouldRun(m.GetAttachmentName(index), m.GetAttachmentPath(index)))
    MessageBox(dialog, Text(kLaunchFailedText) + m.GetAttachmentPath(index), Text(kCaptionText), MB_OK | MB_ICONSTOP);
}

// The dialog starts with the attachment's name. No path, or an empty one, ends without copying;
// the copy's result is not needed because SaveAttachmentAs reports its own failures.
void SaveFocusedAs(HWND dialog, const MessageScreen& s) {
  const int index = FocusedAttachment(dialog, s);
  if (index < 0) return;
  FileDialogRequest request;
  request.owner = dialog;
  request.save = true;
  request.filter = kAllFilesFilter;
  request.fileName = s.message->GetAttachmentName(index);
  std::optional<std::string> path = GetSaveFileName(request);
  if (path && !path->empty()) SaveAttachmentAs(dialog, *s.message, index, *path);
}

// A reply or forward written from the screen (a saved message): the compose
// screen lets the user address and send it.
void AnswerHere(HWND dialog, const EmailMessage& m, bool forward) {
  // The answer is a separate item, built before the screen is told to close. A forward goes
  // straight to SendMailMsg, while a reply gets there only if SendEmailToSelectedEntries returns
  // true. Both get a null owner, as the dialog is closing.
  MailItem item = forward ? ForwardItem(m) : ReplyItem(m, false, {});
  EndDialog(dialog, IDOK);
  if (forward || SendEmailToSelectedEntries(HWND(), item)) MailLayer::Instance().SendMailMsg(HWND(), item);
}

// Returns 1 for a command it has handled and 0 for what is left to the default handling.
// WM_INITDIALOG is different: its result is about focus.
INT_PTR ScreenProc(MessageScreen& s, HWND dialog, UINT message, WPARAM wParam) {
  // A preview started from the screen hides it, but the screen's modal run goes
  // on; while the preview is up each message here gives the program an idle
  // pass, so that the frame's tool bars and indicators follow the preview.
  if (PrintPreviewActive())
    if (CWinApp* app = AfxGetApp()) app->CWinApp::OnIdle(0);
  switch (message) {
    case WM_SHOWWINDOW:
      // Hidden behind a preview, the screen takes no keys meant for the preview.
      EnableWindow(dialog, wParam != 0);
      return 0;
    case WM_INITDIALOG:
      InitScreen(dialog, s);
      // InitScreen has put the focus on the list when there are attachments, and 0 keeps it there;
      // 1 lets the dialog choose its first control.
      return s.attachments.empty() ? 1 : 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // Enter on the attachment list opens the attachment rather than closing.
          if (GetFocus() == GetDlgItem(dialog, kMessageAttachmentList)) {
            Launch(dialog, s);
            return 1;
          }
          EndDialog(dialog, IDOK);
          return 1;
        // Cancel ends with IDOK as well; RunEmailMessageDialog doesn't look at the result.
        case IDCANCEL: EndDialog(dialog, IDOK); return 1;
        case kMessageReplyButton:
          if (s.store) {
            // The screen closes before the store takes over. s belongs to RunEmailMessageDialog,
            // which is still running, so store and row can be used after EndDialog.
            EndDialog(dialog, IDOK);
            s.store->ReplyToMessage(s.row);
          } else {
            AnswerHere(dialog, *s.message, false);
          }
          return 1;
        case kMessageReplyAllButton:
          // Without a store the command does nothing; InitScreen has hidden the button in that
          // case.
          if (s.store) {
            EndDialog(dialog, IDOK);
            s.store->ReplyAllToMessage(s.row);
          }
          return 1;
        case kMessageForwardButton:
          if (s.store) {
            EndDialog(dialog, IDOK);
            s.store->ForwardMessage(s.row);
          } else {
            AnswerHere(dialog, *s.message, true);
          }
          return 1;
        case kMessagePrintButton: PrintEmailMessage(dialog, *s.message); return 1;
        case kMessageSaveAsButton: SaveFocusedAs(dialog, s); return 1;
        case kMessageAttachmentList:
          // Any other notification from the list may mean a changed selection, so the buttons are
          // brought up to date.
          if (HIWORD(wParam) == LBN_DBLCLK) Launch(dialog, s);
          else UpdateAttachmentButtons(dialog, s);
          return 1;
        default: return 0;
      }
    default: return 0;
  }
}

}  // namespace

EmailMessage* ShownEmailMessage() { return shown; }
void SetShownEmailMessage(EmailMessage* message) { shown = message; }

std::string ShownBodyText(const std::string& body) {
  // A body one character over the limit is still shown whole: 32,766 stay as they are, while
  // 32,767 are cut to 32,765. The count is in bytes of the string.
  return body.size() > kShownBodyLimit + 1 ? body.substr(0, kShownBodyLimit) : body;
}

// The caller must have loaded the message and called SetFullMessage, or no screen opens. The call
// returns when the screen closes, which is why the procedure may hold s by reference. The message,
// store and row must outlive the call.
void RunEmailMessageDialog(HWND owner, EmailMessage& message, MailStore* store, ItemNode* row) {
  shown = &message;
  if (!message.fullMessage() || BoxesUnattended()) return;
  MessageScreen s{&message, store, row, {}};
  DialogBoxParam(nullptr, kEmailMessageTemplate, owner,
                 [&s](HWND dialog, UINT msg, WPARAM wParam, LPARAM) { return ScreenProc(s, dialog, msg, wParam); }, 0);
  // The message may go with the screen: nothing keeps pointing at it.
  shown = nullptr;
}

bool SaveAttachmentAs(HWND owner, const EmailMessage& message, int index, const std::string& target) {
  // An index out of range is refused without a message box, unlike the file errors below.
  if (index < 0 || index >= message.GetAttachmentCount()) return false;
  const std::string& source = message.GetAttachmentPath(index);
  // The source is opened before the target is touched, so a missing attachment file leaves the
  // target alone.
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    MessageBox(owner, source + Text(kInvalidPathText), Text(kCaptionText), MB_OK | MB_ICONSTOP);
    return false;
  }
  // A file of the target's name stays whole until the copy is.
  FileReplacement out(target, FileLinks::kFollow);
  if (!out.Open()) {
    MessageBox(owner, target + Text(kInvalidPathText), Text(kCaptionText), MB_OK | MB_ICONSTOP);
    return false;
  }
  char piece[4096];
  bool written = true;
  // The last, short read fails but still delivers bytes, so gcount decides. A file of 10,000 bytes
  // goes out as 4096, 4096 and 1808, then a read of 0 ends the loop.
  while (written && (in.read(piece, sizeof piece) || in.gcount() > 0))
    written = out.Write(piece, static_cast<size_t>(in.gcount()));
  // Reaching the end of the file sets no bad bit, so bad() singles out a real read error. Commit
  // comes last in the test and is reached only when everything was read and written.
  if (!written || in.bad() || !out.Commit()) {
    MessageBox(owner, target + Text(kInvalidPathText), Text(kCaptionText), MB_OK | MB_ICONSTOP);
    return false;
  }
  return true;
}
