/*
 * Runs the option dialogs that come before printing labels, envelopes and the address list report,
 * with smaller ones for the first label on a sheet and for address text. Labels and envelopes
 * share one class and differ by a table of control numbers: OnInitDialog copies the caller's
 * options into the controls and settles which are usable, and OnOK reads them back. The start
 * position and the return address are kept by their own nested dialogs as soon as those are
 * confirmed, not by the OnOK of the dialog that opened them.
 */
#include "printing/mailing_dialogs.h"

#include "addressbook/windows/note_rows.h"
#include "core/error_report.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "platform/codepage/cp1252.h"
#include "platform/resources/dialog_template.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_messages.h"
#include "printing/list_print_dialogs.h"
#include "printing/mailing_address.h"
#include "printing/print_dialogs.h"
#include "printing/print_job.h"
#include "printing/report_entries.h"

#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kTextNoLabelSheet = 454;
constexpr int kTextCurrentLabel = 453;
constexpr int kTextLabelsCaption = 2105;
constexpr int kTextEnvelopesCaption = 2106;
constexpr int kTextReturnAddressKey = 5945;
constexpr int kTextReturnAddressCaption = 5947;
constexpr int kTextReturnAddressFlag = 5948;
constexpr int kTextReturnAddressPrompt = 5949;
constexpr int kTextMoreOptions = 5950;
constexpr int kTextFewerOptions = 5951;
constexpr int kTextTooManyLines = 5683;
constexpr int kFirstFieldText = 299, kLastFieldText = 332;
constexpr uint16_t kLabelsHelp = 51259, kEnvelopesHelp = 51258, kAddressTextHelp = 51355, kReturnAddressHelp = 51402,
                   kAddressReportHelp = 51263, kStartPositionHelp = 51260;
// The array starts at 982 and counts in 16-bit words, so 984 gives index 1 and 986 index 2.
constexpr int kLabelNoteModeWord = (984 - 982) / 2;
constexpr int kEnvelopeNoteModeWord = (986 - 982) / 2;

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }

// The control numbers of the two dialogs.
struct MailingControls {
  // These numbers are the same in both dialogs; most of those on the next line move, so 119 is the
  // start button for labels but the field list for envelopes. Zero means the dialog has no such
  // control, so such a number must be tested before use.
  int noteLabel = 108, noteText = 109, postalForm = 111, contacts = 112, barcode = 113;
  int returnAddress, extraLine, fieldCombo, startButton, returnButton, pageSetup, moreLess;
};
constexpr MailingControls kLabelControls = {108, 109, 111, 112, 113, 0, 116, 118, 119, 0, 120, 121};
constexpr MailingControls kEnvelopeControls = {108, 109, 111, 112, 113, 114, 117, 119, 0, 120, 121, 122};
constexpr int kCopies = 103, kDraft = 104, kPrinter = 106, kPreview = 107;

// Serves both kinds by reaching the controls that differ through c_. A null title leaves the
// caption as it is, an empty one marks a typed address and locks several fields, and a filled one
// goes into the caption. Title, options and answer are only pointed to and must outlive the
// dialog.
class MailingDialog : public CDialog {
 public:
  MailingDialog(UINT id, QWidget* parent, int kind, const std::string* title, bool contactsAllowed,
                MailingPrintOptions* options, MailingDialogAnswer* answer)
      : CDialog(id, parent),
        c_(kind == kPrintKindLabels ? kLabelControls : kEnvelopeControls),
        kind_(kind),
        title_(title),
        contactsAllowed_(contactsAllowed),
        o_(options),
        a_(answer) {}

  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    HWND self = GetSafeHwnd();
    typed_ = title_ && title_->empty();
    if (title_ && !title_->empty())
      SetWindowText(self, FormatText(GetText(kind_ == kPrintKindLabels ? kTextLabelsCaption : kTextEnvelopesCaption),
                                     title_->c_str()));
    SetDlgItemText(self, kCopies, std::to_string(std::max(1, o_->copies)));
    Check(self, kDraft, a_->draft);
    Check(self, a_->mode == kPrintPreview ? kPreview : kPrinter, true);
    SetDlgItemText(self, c_.noteText, o_->noteText);
    SetDlgItemText(self, c_.extraLine, o_->extraLine);
    Check(self, c_.postalForm, o_->postalForm);
    Check(self, c_.contacts, o_->includeContacts && contactsAllowed_);
    if (c_.returnAddress) Check(self, c_.returnAddress, o_->returnAddress);
    // Fields that stay off whatever the more-options button does.
    const int16_t noteMode =
        UserRecordBuffer.user.words982[kind_ == kPrintKindLabels ? kLabelNoteModeWord : kEnvelopeNoteModeWord];
    // A history note needs both a non-zero mode word for this kind of print and the right to add
    // notes; if either is missing, the note's label and text are locked.
    const bool notesAllowed = noteMode != 0 && (NotesRights() & kNotesRightAdd);
    if (!notesAllowed || typed_) locked_ |= {c_.noteLabel, c_.noteText};
    if (typed_) locked_ |= {c_.postalForm, c_.extraLine, c_.fieldCombo};
    if (!contactsAllowed_) locked_ |= {c_.contacts};
    // The bars are drawn on the page, so the code needs no bar-code font.
    if (typed_) locked_ |= {c_.barcode};
    // For typed labels every field of the lower part except contacts is locked, so the button is
    // turned off. Envelopes keep it, since their return address controls remain usable.
    if (typed_ && kind_ == kPrintKindLabels) Enable(self, c_.moreLess, false);
    // Needed for the note's label and text, which are not in LowerPart; the other locked controls
    // get their state from ShowLowerPart below.
    for (int id : locked_.ids) Enable(self, id, false);
    if (!typed_) FillFieldCombo();
    ShowLowerPart(false);
    return true;
  }

  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    const int id = LOWORD(wParam);
    HWND self = GetSafeHwnd();
    if (HIWORD(wParam) == BN_CLICKED) {
      if (id == kPrinter || id == kPreview)
        UpdatePrintOutputControls(self, 0, kCopies, 0, id == kPrinter, true);
      if (id == c_.moreLess) {
        ShowLowerPart(!expanded_);
        return true;
      }
      // The second test matters for envelopes, whose startButton is 0: without it a click message
      // carrying id 0 would open the label position dialog. The return button below is guarded the
      // same way for labels.
      if (id == c_.startButton && c_.startButton) {
        RunLabelStartPositionDialog(self, &o_->startPosition);
        return true;
      }
      if (id == c_.returnButton && c_.returnButton) {
        RunAddressTextDialog(self, kReturnAddress);
        return true;
      }
      if (id == c_.pageSetup) {
        RunPrintPageSetup(self, kind_);
        return true;
      }
    }
    return CDialog::OnCommand(wParam, lParam);
  }

  // Locked fields give empty or false whatever their controls hold. A lower part that is merely
  // switched off by the more-options button still counts: its controls keep their contents and are
  // read as usual.
  void OnOK() override {
    HWND self = GetSafeHwnd();
    o_->copies = std::max(1, std::atoi(GetDlgItemText(self, kCopies).c_str()));
    a_->draft = Checked(self, kDraft);
    a_->mode = Checked(self, kPreview) ? kPrintPreview : kPrintToPrinter;
    o_->noteText = Enabled(c_.noteText) ? GetDlgItemText(self, c_.noteText) : std::string();
    o_->postalForm = !locked_.has(c_.postalForm) && Checked(self, c_.postalForm);
    o_->includeContacts = contactsAllowed_ && Checked(self, c_.contacts);
    o_->barcode = !locked_.has(c_.barcode) && Checked(self, c_.barcode);
    o_->extraLine = locked_.has(c_.extraLine) ? std::string() : GetDlgItemText(self, c_.extraLine);
    o_->contactsAllowed = contactsAllowed_;
    // Zero means no field line. It stays so for a typed address, whose list was never filled, and
    // for no selection; the blank first row carries 0 as well.
    o_->printField = 0;
    if (!typed_) {
      const LRESULT selected = SendDlgItemMessage(self, c_.fieldCombo, CB_GETCURSEL);
      if (selected != CB_ERR)
        o_->printField = static_cast<uint32_t>(SendDlgItemMessage(self, c_.fieldCombo, CB_GETITEMDATA, selected));
    }
    // Envelopes only. The flag is stored here so that RunEnvelopePrintDialog finds it as the
    // starting state next time.
    if (c_.returnAddress) {
      o_->returnAddress = Checked(self, c_.returnAddress);
      WriteRegistryDword(kUserScope, GetText(kTextReturnAddressKey), GetText(kTextReturnAddressFlag),
                         o_->returnAddress ? 1 : 0);
    }
    CDialog::OnOK();
  }

 private:
  // Control numbers that stay off for the life of the dialog. Repeats do no harm, since has only
  // asks whether a number is present, and zeros are dropped because they stand for a control the
  // dialog lacks.
  struct Locked {
    std::vector<int> ids;
    Locked& operator|=(std::initializer_list<int> more) {
      for (int id : more)
        if (id) ids.push_back(id);
      return *this;
    }
    bool has(int id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
  };

  bool Enabled(int id) { return !locked_.has(id); }

  std::vector<int> LowerPart() const {
    std::vector<int> ids = {c_.postalForm, c_.contacts, c_.barcode, c_.extraLine, c_.fieldCombo};
    if (c_.returnAddress) ids.insert(ids.end(), {c_.returnAddress, c_.returnButton});
    return ids;
  }

  // The lower part of the options is shown on request; its fields stay off while
  // it is hidden, and the locked ones for good.
  void ShowLowerPart(bool expanded) {
    HWND self = GetSafeHwnd();
    expanded_ = expanded;
    // Only the enabled state changes, so what the user ticked or typed survives folding the part
    // away.
    for (int id : LowerPart()) Enable(self, id, expanded && !locked_.has(id));
    SetDlgItemText(self, c_.moreLess, GetText(expanded ? kTextFewerOptions : kTextMoreOptions));
  }

  void FillFieldCombo() {
    HWND self = GetSafeHwnd();
    SendDlgItemMessage(self, c_.fieldCombo, CB_RESETCONTENT);
    // The data is attached to the index CB_ADDSTRING returns rather than to a running count, so it
    // stays with its name even if the list sorts its rows.
    auto add = [&](const std::string& name, uint32_t data) {
      const LRESULT at = SendDlgItemMessage(self, c_.fieldCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      SendDlgItemMessage(self, c_.fieldCombo, CB_SETITEMDATA, at, static_cast<LPARAM>(data));
    };
    add("", 0);
    // Built-in fields carry the text number in the high word and 0xFFFF in the low one: 299
    // (0x12B) becomes 0x012BFFFF. With 324 to 331 skipped, 299 to 323 and 332 remain, 26 rows.
    for (int number = kFirstFieldText; number <= kLastFieldText; ++number)
      if (number < 324 || number > 331) add(GetText(number), (static_cast<uint32_t>(number) << 16) | 0xFFFF);
    // The user-defined fields of entries (not those of opportunities).
    constexpr uint16_t kOpportunityFieldBit = 0x8000;
    // The right is tested first, so the file is opened, and later closed, only when its fields may
    // be shown. Without the right, or when the open fails, the list ends with the built-in fields.
    if (HasWindowRight(kCategoriesRightsWord) && OpenReportFile(kDefinitionFile, 1) == 0) {
      for (const DefinitionRecord& d : VisibleFieldDefinitions())
        if (!(d.appliesTo & kOpportunityFieldBit))
          add(RecordText(d.name), UserFieldCode(d.fieldNumber, d.valueFormat));
      CloseDataFile(kDefinitionFile, MainFileTable());
    }
    SendDlgItemMessage(self, c_.fieldCombo, CB_SETCURSEL, 0);
  }

  MailingControls c_;
  int kind_;
  const std::string* title_;
  bool contactsAllowed_;
  MailingPrintOptions* o_;
  MailingDialogAnswer* a_;
  bool typed_ = false;
  bool expanded_ = false;
  Locked locked_;
};

// id and kind must belong together: id picks the dialog template, kind the control numbers looked
// up in it.
int RunMailingDialog(UINT id, uint16_t help, HWND owner, int kind, const std::string* title, bool contactsAllowed,
                     MailingPrintOptions* options, MailingDialogAnswer* answer) {
  MailingDialog dialog(id, owner.widget(), kind, title, contactsAllowed, options, answer);
  return RunPrintOptionDialog(dialog, help);
}

// ---- Start position --------------------------------------------------------------------

constexpr int kFirstCell = 3;

// Draws the sheet as a grid of push buttons created at run time and numbered row by row from 1.
// across and rows must be at least 1, because OnInitDialog divides by them;
// RunLabelStartPositionDialog sees to that. The cell with the current-label text is the one
// chosen_ names.
class StartPositionDialog : public CDialog {
 public:
  StartPositionDialog(QWidget* parent, int position, int across, int rows, bool firstRowOnly)
      : CDialog(kLabelStartDialog, parent),
        position_(position),
        across_(across),
        rows_(rows),
        firstRowOnly_(firstRowOnly) {}

  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    HWND self = GetSafeHwnd();
    const QSize client = size();
    const int width = std::max(1, client.width() / across_);
    // The grid takes the upper seven eighths of the height: 400 pixels and 10 rows give 350 / 10 =
    // 35 per row. The floor of 1 keeps cells from vanishing in a tiny window.
    const int height = std::max(1, client.height() * 7 / 8 / rows_);
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < across_; ++c) {
        // With 3 across, row 1 and column 2, both counted from 0, give position 6 and control id
        // 8.
        const int position = r * across_ + c + 1;
        CreateWindowEx(0, kButtonClass, "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, c * width + 1, r * height + 1,
                       width - 1, height - 1, self, position + kFirstCell - 1);
        if (firstRowOnly_ && r > 0) Enable(self, position + kFirstCell - 1, false);
      }
    Show(position_, true);
    return true;
  }

  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    const int id = LOWORD(wParam);
    const int position = id - kFirstCell + 1;
    if (HIWORD(wParam) == BN_CLICKED && position >= 1 && position <= across_ * rows_ && id != IDOK &&
        id != IDCANCEL) {
      if (position != chosen_ && !(firstRowOnly_ && position > across_)) {
        // The old cell is cleared first, while chosen_ still names it; the second call overwrites
        // chosen_.
        Show(chosen_, false);
        Show(position, true);
      }
      return true;
    }
    return CDialog::OnCommand(wParam, lParam);
  }

  int Chosen() const { return chosen_; }

 private:
  void Show(int position, bool current) {
    SetDlgItemText(GetSafeHwnd(), position + kFirstCell - 1, current ? std::string(GetText(kTextCurrentLabel)) : std::string());
    if (current) chosen_ = position;
  }

  int position_;
  int across_, rows_;
  bool firstRowOnly_;
  int chosen_ = 1;
};

// ---- Address text ------------------------------------------------------------------------

constexpr int kAddressPrompt = 101, kAddressEdit = 102, kAddressPageSetup = 103;

// A positive kind is also the print kind given to page setup, and a negative one has no page
// setup. Only kReturnAddress loads and saves the stored lines; the other kinds are not prefilled
// here.
class AddressTextDialog : public CDialog {
 public:
  AddressTextDialog(QWidget* parent, int kind) : CDialog(kAddressTextDialog, parent), kind_(kind) {}

  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    HWND self = GetSafeHwnd();
    if (kind_ < 0) Enable(self, kAddressPageSetup, false);
    if (kind_ == kReturnAddress) {
      SetWindowText(self, GetText(kTextReturnAddressCaption));
      SetDlgItemText(self, kAddressPrompt, GetText(kTextReturnAddressPrompt));
      std::string text;
      for (const std::string& line : ReadReturnAddressLines()) {
        // A blank stands for an empty line between others.
        if (line != " ") text += line;
        text += "\r\n";
      }
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      SetDlgItemText(self, kAddressEdit, text);
    }
    return true;
  }

  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kAddressPageSetup && HIWORD(wParam) == BN_CLICKED && kind_ > 0) {
      RunPrintPageSetup(GetSafeHwnd(), kind_);
      return true;
    }
    return CDialog::OnCommand(wParam, lParam);
  }

  void OnOK() override {
    std::string text = GetDlgItemText(GetSafeHwnd(), kAddressEdit);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The test is <= so that a last empty line counts: empty text yields one empty line, and A
    // followed by a line break yields A and an empty one. After the last line start is size + 1,
    // which ends the loop.
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      start = end + 1;
    }
    if (kind_ == kReturnAddress) {
      // Returning without CDialog::OnOK leaves the dialog open with its text, so the user can
      // shorten it; nothing has been stored yet.
      if (lines.size() > kMailingAddressLines) {
        ShowInfoMessage(kTextTooManyLines, kMailingAddressLines);
        return;
      }
      // An empty line before the last is kept as a blank, so that it survives.
      for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].empty()) lines[i] = " ";
      WriteReturnAddressLines(lines);
    } else {
      // Typed addresses go on as raw text; the lines split above and the limit on them serve the
      // return address only.
      FillMailingAddressFromText(text);
    }
    CDialog::OnOK();
  }

 private:
  int kind_;
};

// ---- Address list report -------------------------------------------------------------------

constexpr PrintOutputButtons kAddressReportOutput = {110, 113, 111, 112};
constexpr int kReportCopiesLabel = 102, kReportCopies = 103, kReportDraft = 104, kReportNoHeader = 105,
              kReportContacts = 106, kReportSamePage = 107, kReportPageSetup = 108;

class AddressReportDialog : public CDialog {
 public:
  AddressReportDialog(QWidget* parent, bool contactsAllowed, AddressReportOptions* options)
      : CDialog(kAddressReportDialog, parent), contactsAllowed_(contactsAllowed), o_(options) {}

  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    HWND self = GetSafeHwnd();
    Check(self, kAddressReportOutput.printer, true);
    SetDlgItemText(self, kReportCopies, "1");
    Enable(self, kReportContacts, contactsAllowed_);
    return true;
  }
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
      HWND self = GetSafeHwnd();
      if (id == kReportPageSetup) RunPrintPageSetup(self, kPrintKindReports);
      ApplyOutputChoice(self, kAddressReportOutput, id, kReportCopiesLabel, kReportCopies, kReportDraft);
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override {
    HWND self = GetSafeHwnd();
    // Reads into a copy, so that output settings ReadReportOutput refuses leave the caller's
    // options as they were; the early return also skips CDialog::OnOK.
    AddressReportOptions read = *o_;
    if (!ReadReportOutput(self, kAddressReportOutput, kReportCopies, kReportDraft, kReportNoHeader, &read.output))
      return;
    read.withContacts = contactsAllowed_ && Checked(self, kReportContacts);
    read.pageBreaks = Checked(self, kReportSamePage);
    *o_ = read;
    CDialog::OnOK();
  }

 private:
  bool contactsAllowed_;
  AddressReportOptions* o_;
};

}  // namespace

int RunLabelPrintDialog(HWND owner, const std::string* title, bool contactsAllowed, MailingPrintOptions* options,
                        MailingDialogAnswer* answer) {
  const LabelSheetSettings sheet = UserRecordBuffer.user.labelSheet;
  if (sheet.across == 0 && sheet.down == 0) {
    ShowInfoMessage(kTextNoLabelSheet);
    return 0;
  }
  return RunMailingDialog(kLabelOptionsDialog, kLabelsHelp, owner, kPrintKindLabels, title, contactsAllowed, options,
                          answer);
}

int RunEnvelopePrintDialog(HWND owner, const std::string* title, bool contactsAllowed, MailingPrintOptions* options,
                           MailingDialogAnswer* answer) {
  // The stored flag replaces whatever the caller set, and does so before the dialog opens, because
  // OnInitDialog ticks the box from options.
  options->returnAddress = ReadRegistryDword(kUserScope, GetText(kTextReturnAddressKey),
                                             GetText(kTextReturnAddressFlag), 0) != 0;
  return RunMailingDialog(kEnvelopeOptionsDialog, kEnvelopesHelp, owner, kPrintKindEnvelopes, title, contactsAllowed,
                          options, answer);
}

int RunLabelStartPositionDialog(HWND owner, int* position) {
  const LabelSheetSettings sheet = UserRecordBuffer.user.labelSheet;
  const PrinterSetting labels = UserRecordBuffer.user.printers[kPrintKindLabels];
  // Without labels across there is no grid to draw, and the width calculation in the dialog would
  // divide by zero.
  if (sheet.across <= 0) return 0;
  // Label types 1 to 8 get a grid of 10 rows of which just the first can be clicked; other types
  // use the sheet's own row count, at least 1.
  const bool firstRowOnly = labels.labelType >= 1 && labels.labelType <= 8;
  const int rows = firstRowOnly ? 10 : std::max<int>(1, sheet.down);
  // std::clamp needs an upper bound no lower than 1, which the checks above ensure. With 3 across
  // and 8 down, a position of 40 becomes 24 and 0 becomes 1.
  StartPositionDialog dialog(owner.widget(), std::clamp(*position, 1, sheet.across * rows), sheet.across, rows,
                             firstRowOnly);
  if (!RunPrintOptionDialog(dialog, kStartPositionHelp)) return 0;
  *position = dialog.Chosen();
  return 1;
}

int RunAddressTextDialog(HWND owner, int kind) {
  AddressTextDialog dialog(owner.widget(), kind);
  return RunPrintOptionDialog(dialog, kind == kReturnAddress ? kReturnAddressHelp : kAddressTextHelp);
}

// With contactsAllowed false the contacts box is turned off and OK also forces withContacts to
// false.
int RunAddressReportDialog(HWND owner, bool contactsAllowed, AddressReportOptions* options) {
  AddressReportDialog dialog(owner.widget(), contactsAllowed, options);
  return RunPrintOptionDialog(dialog, kAddressReportHelp);
}
