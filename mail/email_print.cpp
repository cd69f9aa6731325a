/*
 * Prints one e-mail message: a dialog fills a PrintEmailChoice, PrintEmailCopies runs a print job
 * for each copy, and the job calls PrintEmailPage to produce the contents. The page callback is
 * not handed a message but takes it from ShownEmailMessage, so that must be set before the job
 * starts and stay valid as long as pages are drawn. The helpers report a cancelled job in two
 * ways: those returning int give nonzero, those returning bool give false.
 */
#include "mail/email_print.h"

#include <QPen>

#include <algorithm>
#include <any>
#include <memory>
#include <string>

#include "core/checked_format.h"
#include "core/text_store.h"
#include "mail/email_message.h"
#include "mail/email_message_dialog.h"
#include "mail/mail_store.h"
#include "mail/mime_analysis.h"
#include "mail/reply_forward.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "preferences/printer_pages.h"
#include "printing/print_helpers.h"
#include "printing/print_job.h"
#include "printing/rtf_writer.h"

namespace {

constexpr int kCopiesField = 1000;
constexpr int kDraftBox = 1015;
constexpr int kNoHeadingBox = 1254;
constexpr int kPrinterRadio = 1255;
constexpr int kFileRadio = 1256;
constexpr int kPreviewRadio = 1257;
constexpr int kPageSetupButton = 1007;
constexpr int kMostCopies = 999;

constexpr int kRtfNameText = 33489;
constexpr int kRtfFilterText = 33491;
constexpr int kRtfExtensionText = 33492;
constexpr int kJobTitleText = 34593;
constexpr int kFromLine = 34589;
constexpr int kSentLine = 34590;
constexpr int kToLine = 34591;
constexpr int kCcLine = 34668;
constexpr int kSubjectLine = 34592;
constexpr int kAttachmentsHeading = 34666;

// Holds one copy at a time; the next preview replaces it. The shown message still points here
// after PrintEmailCopies has returned.
std::unique_ptr<EmailMessage> previewCopy;

// The numbers are also the distance of each button from kPrinterRadio, which the dialog uses to
// check the right one. The printer is the answer when neither other button is set.
int ChosenDestination(HWND dialog) {
  if (IsDlgButtonChecked(dialog, kFileRadio)) return 1;
  if (IsDlgButtonChecked(dialog, kPreviewRadio)) return 2;
  return 0;
}

// A file or the preview is one copy, and the copies cannot be edited then.
void FollowDestination(HWND dialog) {
  const bool printer = ChosenDestination(dialog) == 0;
  // The earlier number is not kept: going from the printer with 5 copies to the preview and back
  // leaves 1.
  if (!printer) SetDlgItemInt(dialog, kCopiesField, 1);
  EnableWindow(GetDlgItem(dialog, kCopiesField), printer);
}

INT_PTR PrintScreenProc(PrintEmailChoice& c, HWND dialog, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessage(dialog, kCopiesField, EM_LIMITTEXT, 3);
      // Relies on the three radio ids being consecutive: 1255 plus destination 2 is the preview
      // button, 1257.
      CheckDlgButton(dialog, kPrinterRadio + c.destination, 1);
      CheckDlgButton(dialog, kDraftBox, c.draft);
      CheckDlgButton(dialog, kNoHeadingBox, c.noHeading);
      SetDlgItemInt(dialog, kCopiesField, c.copies);
      FollowDestination(dialog);
      return 1;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kPrinterRadio:
        case kFileRadio:
        case kPreviewRadio: FollowDestination(dialog); return 1;
        case kPageSetupButton: RunReportPageSetup(dialog, 1); return 1;
        case IDOK: {
          bool translated = false;
          const int copies = GetDlgItemInt(dialog, kCopiesField, &translated);
          c.destination = ChosenDestination(dialog);
          // An unreadable number counts as 1, 0 is raised to 1, and a file or the preview always
          // gets 1.
          c.copies = c.destination != 0 ? 1 : std::clamp(translated ? copies : 1, 1, kMostCopies);
          c.draft = IsDlgButtonChecked(dialog, kDraftBox) != 0;
          c.noHeading = IsDlgButtonChecked(dialog, kNoHeadingBox) != 0;
          // A path already in the choice is used without asking.
          if (c.destination == 1 && c.rtfPath.empty()) {
            FileDialogRequest request;
            request.owner = dialog;
            request.save = true;
            request.defaultExtension = Text(kRtfExtensionText);
            request.fileName = Text(kRtfNameText);
            request.filter = Text(kRtfFilterText);
            std::optional<std::string> path = GetSaveFileName(request);
            // Without a file the screen stays.
            if (!path || path->empty()) return 1;
            c.rtfPath = *path;
          }
          EndDialog(dialog, IDOK);
          return 1;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
        default: return 0;
      }
    default: return 0;
  }
}

// Prints the text piece by piece to the right margin, a line after each (in RTF
// files without paragraph marks); false when the job was cancelled.
bool PrintTextLines(const QFont& font, PrintDc* dc, int kind, const std::string& text) {
  // The printing routine takes the text by non-const pointer, so it works on a copy.
  std::string buffer = text;
  int offset = 0;
  const int lineStep = RtfModeActive() ? -1 : 1;
  // The printing routine moves the offset on; a negative offset ends the text as reaching its end
  // does.
  while (offset >= 0 && offset < static_cast<int>(buffer.size())) {
    if (PrintWrappedTextPiece(&font, dc, kind, true, &buffer, 0, &offset)) return false;
    if (AdvancePrintLines(&font, dc, kind, lineStep)) return false;
  }
  return true;
}

// Each line after the first goes one line further down in an RTF file.
int PrintHeaderLine(const QFont& font, PrintDc* dc, int kind, const std::string& line, bool first) {
  if (!first && RtfModeActive() && AdvancePrintLines(&font, dc, kind, 1)) return 1;
  return PrintTextLine(&font, dc, kind, line.c_str());
}

int PrintEmailHeader(const EmailMessage& m, const QFont& font, PrintDc* dc, int kind) {
  if (AdvancePrintLines(&font, dc, kind, 2)) return 1;
  if (PrintHeaderLine(font, dc, kind, FormatText(Text(kFromLine), m.GetOriginatorName()), true)) return 1;
  const std::string sent = MessageSentText(m);
  // The date and time are split at the last blank: "12/05/2003 14:30" gives "12/05/2003" and
  // "14:30". Without a blank, npos + 1 is 0 and both places receive the whole text.
  const size_t blank = sent.rfind(' ');
  if (PrintHeaderLine(font, dc, kind, FormatText(Text(kSentLine), sent.substr(0, blank), sent.substr(blank + 1)), false))
    return 1;
  if (PrintHeaderLine(font, dc, kind, FormatText(Text(kToLine), m.FormatRecipientNames(kRecipientTo)), false)) return 1;
  const std::string cc = m.FormatRecipientNames(kRecipientCc);
  if (!cc.empty() && PrintHeaderLine(font, dc, kind, FormatText(Text(kCcLine), cc), false)) return 1;
  if (PrintHeaderLine(font, dc, kind, FormatText(Text(kSubjectLine), m.GetSubject()), false)) return 1;
  return AdvancePrintLines(&font, dc, kind, 1);
}

bool PrintEmailBody(const EmailMessage& m, const QFont& font, PrintDc* dc, int kind) {
  // An empty body counts as printed, so that the attachments still follow.
  if (m.GetBody().empty()) return true;
  if (AdvancePrintLines(&font, dc, kind, 1)) return false;
  if (!PrintTextLines(font, dc, kind, m.GetBody())) return false;
  return AdvancePrintLines(&font, dc, kind, 1) == 0;
}

void PrintEmailAttachments(const EmailMessage& m, const QFont& font, const QFont& emphasis, PrintDc* dc, int kind) {
  if (m.GetAttachmentCount() == 0 || AdvancePrintLines(&font, dc, kind, 2)) return;
  if (PrintText(&emphasis, dc, kind, Text(kAttachmentsHeading))) return;
  if (AdvancePrintLines(&font, dc, kind, 1)) return;
  std::string names;
  // Runs from the last attachment to the first: names a and b give "<<b>><<a>>". They form one
  // text, which wraps as a whole.
  for (int i = m.GetAttachmentCount() - 1; i >= 0; --i) names += "<<" + m.GetAttachmentName(i) + ">>";
  PrintTextLines(font, dc, kind, names);
}

// Prints nothing when no message is set or only part of it has been fetched.
int PrintEmailPage(PrintDc* dc, int kind, int, const QFont& font, std::any&) {
  const EmailMessage* m = ShownEmailMessage();
  if (m == nullptr || !m->fullMessage()) return 0;
  const QFont heading = CreatePrintFont(kind, dc->device, true, false, false, 1.0);
  const QFont emphasis = CreatePrintFont(kind, dc->device, true, true, false, 1.0);
  const QPen pen = CreatePrintPen(kind, 2);
  if (RtfModeActive()) SetRtfFontForPrintKind(kind, true, false, false);
  const int stopped = PrintEmailHeader(*m, heading, dc, kind);
  // Set back before the test below, so that the heading's font does not stay in force when the job
  // stops in the header.
  if (RtfModeActive()) SetRtfFontForPrintKind(kind, false, false, false);
  if (stopped) return 1;
  DrawHorizontalRule(dc, &pen);
  // A job cancelled in the body prints no attachments.
  if (PrintEmailBody(*m, font, dc, kind)) PrintEmailAttachments(*m, font, emphasis, dc, kind);
  return 0;
}

}  // namespace

bool RunPrintEmailDialog(HWND owner, PrintEmailChoice* choice) {
  if (BoxesUnattended()) return false;
  const INT_PTR result = DialogBoxParam(nullptr, kPrintEmailTemplate, owner,
                                        [choice](HWND dialog, UINT message, WPARAM wParam, LPARAM) {
                                          return PrintScreenProc(*choice, dialog, message, wParam);
                                        },
                                        0);
  return result == IDOK;
}

int PrintEmailCopies(HWND owner, EmailMessage& message, const PrintEmailChoice& choice, bool fromScreen) {
  // Works on the message's own item, and before the loop, so that the preview's copy has the
  // expanded tabs too.
  ExpandBodyTabs(message.GetMailItem());
  // Limited again here, because the choice need not have come from the dialog.
  const int copies = choice.destination == 0 ? std::clamp(choice.copies, 1, kMostCopies) : 1;
  int done = 0;
  for (int copy = 1; copy <= copies; ++copy) {
    // The request holds only a pointer to this path, so each job gets its own copy and leaves the
    // caller's choice alone.
    std::string rtfPath = choice.rtfPath;
    PrintJobRequest request;
    // Destination 0 becomes mode 1 and destination 1 becomes mode 2; the preview has its own
    // constant.
    request.mode = choice.destination == 2 ? kPrintPreview : choice.destination + 1;
    request.rtfPath = &rtfPath;
    request.owner = owner;
    request.disableMainFrame = !fromScreen;
    request.kind = kPrintKindOther;
    request.standardHeader = !choice.noHeading;
    request.draft = choice.draft;
    request.title1 = Text(kJobTitleText);
    request.body = &PrintEmailPage;
    // The page prints the message the screen shows. The preview lays its pages
    // out after the job has begun, for as long as it is open: it shows a copy of
    // the message's texts, which outlives the message.
    const bool preview = request.mode == kPrintPreview;
    if (preview) {
      previewCopy = std::make_unique<EmailMessage>();
      previewCopy->GetMailItem() = message.GetMailItem();
      // Without this mark PrintEmailPage would take the copy for an incomplete message and print
      // nothing.
      previewCopy->SetFullMessage();
    }
    SetShownEmailMessage(preview ? previewCopy.get() : &message);
    const int result = RunPrintJob(std::move(request));
    // The caller owns the message, so no pointer to it is kept after the job. For the preview the
    // pointer stays, as it leads to previewCopy.
    if (!preview) SetShownEmailMessage(nullptr);
    if (result != 0) break;
    ++done;
  }
  return done;
}

void PrintEmailMessage(HWND owner, EmailMessage& message) {
  PrintEmailChoice choice;
  if (!RunPrintEmailDialog(owner, &choice)) return;
  PrintEmailCopies(owner, message, choice);
}

// The dialog comes before the fetch, so that cancelling costs no transfer. The message is parsed
// after it is complete and before any page is printed.
void PrintEmailMessageOfList(HWND owner, MailStore& store, ItemNode* row) {
  EmailMessage* message = MailStore::RowMessage(row);
  if (message == nullptr) return;
  PrintEmailChoice choice;
  if (!RunPrintEmailDialog(owner, &choice)) return;
  if (!store.FetchFullMessage(row)) return;
  ParseMime(*message);
  PrintEmailCopies(owner, *message, choice, false);
}
