// The compose screen: recipients as "Name <address>" separated by ";", the
// subject, the text and the attached files.

#include <string>
#include <vector>

#include "core/checked_format.h"
#include "core/text_store.h"
#include "mail/mail_text.h"
#include "mail/email_message.h"
#include "mail/mail_layer.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kComposeTemplate = 2950;
constexpr int kPasswordTemplate = 2951;
constexpr int kToField = 102;
constexpr int kCcField = 104;
constexpr int kBccField = 106;
constexpr int kSubjectField = 108;
constexpr int kBodyField = 109;
constexpr int kAttachmentList = 111;
constexpr int kAttachButton = 112;
constexpr int kRemoveButton = 113;
constexpr int kPasswordPrompt = 101;
constexpr int kPasswordField = 103;
constexpr int kPasswordNeededText = 34703;

// Takes spaces and tabs off both ends. Text made only of blanks gives an empty string, which
// ParseRecipients relies on to drop empty pieces.
std::string Trimmed(std::string text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Writes the recipients of one type in the form ParseRecipients reads back, leaving the other
// types out. A recipient named Ann with address x, followed by a nameless y, becomes "Ann <x>; y".
std::string RecipientText(const MailItem& item, int32_t type) {
  std::string text;
  for (const MailRecipient& r : item.recipients) {
    if (r.type != type) continue;
    const std::string address = WithoutSmtpPrefix(r.address);
    if (!text.empty()) text += "; ";
    // ParseRecipients stores the address as the name when none was typed. The comparison keeps
    // such a recipient from coming back as "x <x>" the next time the item is shown.
    text += r.name.empty() || r.name == address ? address : r.name + " <" + address + ">";
  }
  return text;
}

// Appends to *out and never clears it, so that the three address fields can be gathered into one
// list. The addresses are not checked here.
void ParseRecipients(const std::string& text, int32_t type, std::vector<MailRecipient>* out) {
  size_t start = 0;
  // For "a;b" the pieces start at 0 and 2, then start becomes 4, past the size of 3, and the loop
  // ends. After a closing ";" start equals the size, which gives one more piece, empty and
  // skipped.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string piece = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) continue;
    MailRecipient r;
    r.type = type;
    // The last brackets of the piece are taken, so a name may hold brackets itself: "A <b> <c>"
    // gives the name "A <b>" and the address "c". Without a proper pair the whole piece is the
    // address.
    const size_t open = piece.rfind('<');
    const size_t close = piece.rfind('>');
    if (open != std::string::npos && close != std::string::npos && close > open) {
      r.address = Trimmed(piece.substr(open + 1, close - open - 1));
      r.name = Trimmed(piece.substr(0, open));
      // One pair of quotes around the name is dropped. The size test keeps a name that is a single
      // quote from counting as both the opening and the closing one.
      if (r.name.size() >= 2 && r.name.front() == '"' && r.name.back() == '"') r.name = r.name.substr(1, r.name.size() - 2);
    } else {
      r.address = piece;
    }
    if (r.name.empty()) r.name = r.address;
    out->push_back(r);
  }
}

// What the open dialog works on. The attachments are a copy that goes back to the item only on OK,
// so Cancel leaves the item as it was; the item itself must outlive the dialog.
struct Compose {
  MailItem* item;
  std::vector<MailAttachment> attachments;
};

// Refills the whole list box after each change. Its rows must stand in the order of c.attachments,
// because the Remove button uses the selected row's number as an index into that vector.
void FillAttachments(HWND window, const Compose& c) {
  HWND list = GetDlgItem(window, kAttachmentList);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (const MailAttachment& a : c.attachments) {
    const std::string shown = a.fileName.empty() ? AttachmentBaseName(a.path) : a.fileName;
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
  // The button depends on there being attachments, not on a selected row, so its handler has to
  // cope with no selection.
  EnableWindow(GetDlgItem(window, kRemoveButton), !c.attachments.empty());
}

// Returns 1 for the messages it handled and 0 for the rest, which are left to the dialog's default
// handling.
INT_PTR ComposeProc(Compose& c, HWND window, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(window, kToField, RecipientText(*c.item, kRecipientTo));
      SetDlgItemText(window, kCcField, RecipientText(*c.item, kRecipientCc));
      SetDlgItemText(window, kBccField, RecipientText(*c.item, kRecipientBcc));
      SetDlgItemText(window, kSubjectField, c.item->subject);
      SetDlgItemText(window, kBodyField, c.item->body);
      FillAttachments(window, c);
      return 1;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kAttachButton: {
          FileDialogRequest request;
          request.owner = window;
          if (std::optional<std::string> file = GetOpenFileName(request)) {
            c.attachments.push_back(MailAttachment{*file, *file, AttachmentBaseName(*file)});
            FillAttachments(window, c);
          }
          return 1;
        }
        case kRemoveButton: {
          // LB_GETCURSEL gives a negative value when no row is selected; the range test then
          // leaves the attachments alone.
          const auto selected = static_cast<int>(SendMessage(GetDlgItem(window, kAttachmentList), LB_GETCURSEL, 0, 0));
          if (selected >= 0 && selected < static_cast<int>(c.attachments.size())) {
            c.attachments.erase(c.attachments.begin() + selected);
            FillAttachments(window, c);
          }
          return 1;
        }
        case IDOK: {
          // The three fields are read into a new list that replaces the item's recipients as a
          // whole, in the order To, Cc, Bcc. Nothing is validated before the dialog closes, and an
          // empty list is accepted too.
          std::vector<MailRecipient> recipients;
          ParseRecipients(GetDlgItemText(window, kToField), kRecipientTo, &recipients);
          ParseRecipients(GetDlgItemText(window, kCcField), kRecipientCc, &recipients);
          ParseRecipients(GetDlgItemText(window, kBccField), kRecipientBcc, &recipients);
          c.item->recipients = std::move(recipients);
          c.item->subject = GetDlgItemText(window, kSubjectField);
          c.item->body = GetDlgItemText(window, kBodyField);
          c.item->attachments = c.attachments;
          EndDialog(window, IDOK);
          return 1;
        }
        case IDCANCEL:
          EndDialog(window, IDCANCEL);
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

}  // namespace

// True only after OK; after any other result the item is unchanged.
bool RunComposeDialog(HWND parent, MailItem& item) {
  // Without anyone to write the message nothing is sent.
  if (BoxesUnattended()) return false;
  // The dialog procedure holds c by reference. That works because DialogBoxParam returns only when
  // the dialog has ended.
  Compose c{&item, item.attachments};
  const INT_PTR result = DialogBoxParam(nullptr, kComposeTemplate, parent,
                                        [&c](HWND window, UINT message, WPARAM wParam, LPARAM) {
                                          return ComposeProc(c, window, message, wParam);
                                        },
                                        0);
  return result == IDOK;
}

// An empty optional means that nobody answered or the user cancelled. OK with an empty field gives
// an empty string instead, so callers must test the optional and not the text.
std::optional<std::string> AskMailPassword(HWND parent, const std::string& account) {
  if (BoxesUnattended()) return std::nullopt;
  std::string password;
  const std::string prompt = GetText(kPasswordNeededText);
  const INT_PTR result = DialogBoxParam(
      nullptr, kPasswordTemplate, parent,
      [&](HWND window, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
          SetDlgItemText(window, kPasswordPrompt, FormatText(prompt, account));
          return 1;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
          password = GetDlgItemText(window, kPasswordField);
          // The field is emptied before the dialog closes, so that the password does not stay
          // behind in the control's text.
          SetDlgItemText(window, kPasswordField, "");
          EndDialog(window, IDOK);
          return 1;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
          EndDialog(window, IDCANCEL);
          return 1;
        }
        return 0;
      },
      0);
  if (result != IDOK) return std::nullopt;
  return password;
}
