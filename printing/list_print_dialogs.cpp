#include "printing/list_print_dialogs.h"

#include "core/error_report.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/list_print.h"
#include "printing/print_dialogs.h"
#include "printing/print_job.h"

#include <QFileDialog>

#include <algorithm>
#include <cstdlib>

namespace {

std::function<void(HWND, int)>& PageSetup() {
  static std::function<void(HWND, int)> run;
  return run;
}

RtfFileQuestion& Question() {
  static RtfFileQuestion question;
  return question;
}

bool AskRtfFile(HWND dialog, int mode, std::string* path) {
  if (Question()) return Question()(dialog, mode, path);
  const QString name = QFileDialog::getSaveFileName(dialog.widget(), QString(), QString(), "RTF (*.rtf)");
  if (name.isEmpty()) return false;
  *path = name.toLocal8Bit().toStdString();
  return true;
}

// ---- Print scope -------------------------------------------------------------------------

constexpr int kCurrentEntryButton = 102;
constexpr int kAllEntriesButton = 103;

class PrintScopeDialog : public CDialog {
 public:
  explicit PrintScopeDialog(QWidget* parent) : CDialog(kPrintScopeDialog, parent) {}
  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    CheckDlgButton(GetSafeHwnd(), kCurrentEntryButton, BST_CHECKED);
    CheckDlgButton(GetSafeHwnd(), kAllEntriesButton, BST_UNCHECKED);
    return true;
  }
  void OnOK() override {
    allEntries = IsDlgButtonChecked(GetSafeHwnd(), kAllEntriesButton) == BST_CHECKED;
    CDialog::OnOK();
  }
  bool allEntries = false;
};

// ---- List report ---------------------------------------------------------------------------

constexpr PrintOutputButtons kListReportOutput = {113, 116, 114, 115};
constexpr int kCopiesLabel = 104, kCopiesField = 105, kDraftBox = 106, kNoHeaderBox = 107;
constexpr int kListReportPageSetup = 117;
constexpr int kTitleField = 102, kTableButton = 109, kRecordButton = 110, kFieldNamesBox = 111, kTotalsBox = 118;

class ListReportDialog : public CDialog {
 public:
  ListReportDialog(QWidget* parent, ListReportOptions* options) : CDialog(kListReportDialog, parent), o_(options) {}
  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    HWND self = GetSafeHwnd();
    CheckDlgButton(self, kListReportOutput.printer, BST_CHECKED);
    SetDlgItemText(self, kCopiesField, std::to_string(std::max(1, o_->output.copies)));
    SetDlgItemText(self, kTitleField, o_->title);
    CheckDlgButton(self, o_->layout == 1 ? kRecordButton : kTableButton, BST_CHECKED);
    EnableWindow(GetDlgItem(kFieldNamesBox), o_->layout == 1);
    CheckDlgButton(self, kDraftBox, o_->output.draft ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(self, kNoHeaderBox, o_->output.noHeader ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(self, kTotalsBox, o_->totals ? BST_CHECKED : BST_UNCHECKED);
    return true;
  }
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
      HWND self = GetSafeHwnd();
      ApplyOutputChoice(self, kListReportOutput, id, kCopiesLabel, kCopiesField, kDraftBox);
      if (id == kListReportPageSetup) RunPrintPageSetup(self, kPrintKindReports);
      if (id == kTableButton || id == kRecordButton) {
        EnableWindow(GetDlgItem(kFieldNamesBox), id == kRecordButton);
        if (id == kTableButton) CheckDlgButton(self, kFieldNamesBox, BST_UNCHECKED);
      }
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override {
    HWND self = GetSafeHwnd();
    ListReportOptions read = *o_;
    if (!ReadReportOutput(self, kListReportOutput, kCopiesField, kDraftBox, kNoHeaderBox, &read.output)) return;
    read.title = GetDlgItemText(self, kTitleField);
    read.layout = IsDlgButtonChecked(self, kRecordButton) == BST_CHECKED ? 1 : 0;
    read.fieldNames = read.layout == 1 && IsDlgButtonChecked(self, kFieldNamesBox) == BST_CHECKED;
    read.totals = IsDlgButtonChecked(self, kTotalsBox) == BST_CHECKED;
    *o_ = read;
    CDialog::OnOK();
  }

 private:
  ListReportOptions* o_;
};

// ---- Copies and list options ----------------------------------------------------------

struct CopiesControls {
  PrintOutputButtons output;
  int label, copies, draft, noHeader, pageSetup;
};
constexpr CopiesControls kCopiesControls = {{110, 111, 108, 109}, 102, 103, 104, 105, 106};
constexpr CopiesControls kListOptionsControls = {{112, 115, 113, 114}, 102, 103, 104, 105, 110};
constexpr uint16_t kPrintCopiesHelpContext = 51265, kListPrintOptionsHelpContext = 51267;
constexpr int kFirstLayoutButton = 107, kSecondLayoutButton = 108, kExtraOptionBox = 109;

class PrintCopiesDialog : public CDialog {
 public:
  PrintCopiesDialog(UINT id, QWidget* parent, const CopiesControls& c, PrintCopiesOptions* options, bool layout,
                    bool extraOption, bool noPreview)
      : CDialog(id, parent), c_(c), o_(options), layout_(layout), extra_(extraOption), noPreview_(noPreview) {}

  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    HWND self = GetSafeHwnd();
    CheckDlgButton(self, c_.output.printer, BST_CHECKED);
    SetDlgItemText(self, c_.copies, "1");
    if (noPreview_) EnableWindow(GetDlgItem(c_.output.preview), false);
    if (layout_) {
      CheckDlgButton(self, kFirstLayoutButton, BST_CHECKED);
      EnableWindow(GetDlgItem(kExtraOptionBox), false);
      if (!o_->detailLabel.empty()) SetDlgItemText(self, kSecondLayoutButton, o_->detailLabel);
      if (!o_->extraLabel.empty()) SetDlgItemText(self, kExtraOptionBox, o_->extraLabel);
    }
    return true;
  }
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
      HWND self = GetSafeHwnd();
      ApplyOutputChoice(self, c_.output, id, c_.label, c_.copies, c_.draft);
      if (id == c_.pageSetup) RunPrintPageSetup(self, kPrintKindReports);
      if (layout_ && (id == kFirstLayoutButton || id == kSecondLayoutButton)) {
        const bool offered = extra_ && id == kSecondLayoutButton;
        EnableWindow(GetDlgItem(kExtraOptionBox), offered);
        if (!offered) CheckDlgButton(self, kExtraOptionBox, BST_UNCHECKED);
      }
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override {
    HWND self = GetSafeHwnd();
    PrintCopiesOptions read = *o_;
    if (!ReadReportOutput(self, c_.output, c_.copies, c_.draft, c_.noHeader, &read.output)) return;
    if (layout_) {
      read.layout = IsDlgButtonChecked(self, kSecondLayoutButton) == BST_CHECKED ? 1 : 0;
      read.extraOption = extra_ && read.layout == 1 && IsDlgButtonChecked(self, kExtraOptionBox) == BST_CHECKED;
    }
    *o_ = read;
    CDialog::OnOK();
  }

 private:
  CopiesControls c_;
  PrintCopiesOptions* o_;
  bool layout_, extra_, noPreview_;
};

}  // namespace

int RunPrintCopiesDialog(HWND owner, PrintCopiesOptions* options, bool noPreview) {
  PrintCopiesDialog dialog(kPrintCopiesDialog, owner.widget(), kCopiesControls, options, false, false, noPreview);
  return RunPrintOptionDialog(dialog, kPrintCopiesHelpContext);
}

int RunListPrintOptionsDialog(HWND owner, PrintCopiesOptions* options, bool offerExtraOption, bool noPreview) {
  return RunListLayoutChoiceDialog(kListPrintOptionsDialog, kListPrintOptionsHelpContext, owner, options,
                                   offerExtraOption, noPreview);
}

int RunListLayoutChoiceDialog(UINT templateId, uint16_t helpContext, HWND owner, PrintCopiesOptions* options,
                              bool offerExtraOption, bool noPreview) {
  PrintCopiesDialog dialog(templateId, owner.widget(), kListOptionsControls, options, true, offerExtraOption,
                           noPreview);
  return RunPrintOptionDialog(dialog, helpContext);
}

RtfFileQuestion SetRtfFileQuestion(RtfFileQuestion question) {
  RtfFileQuestion previous = std::move(Question());
  Question() = std::move(question);
  return previous;
}

void UpdatePrintOutputControls(HWND screen, int labelId, int copiesId, int optionId, bool enableCopies,
                               bool enableOption) {
  if (copiesId) {
    SendDlgItemMessage(screen, copiesId, EM_SETREADONLY, enableCopies ? 0 : 1);
    if (!enableCopies) SetDlgItemText(screen, copiesId, "1");
  }
  if (optionId && !enableOption) CheckDlgButton(screen, optionId, BST_UNCHECKED);
  if (labelId) EnableWindow(GetDlgItem(screen, labelId), enableCopies);
  if (optionId) EnableWindow(GetDlgItem(screen, optionId), enableOption);
}

void ApplyOutputChoice(HWND screen, const PrintOutputButtons& b, int clicked, int labelId, int copiesId,
                       int draftId) {
  if (clicked == b.printer) UpdatePrintOutputControls(screen, labelId, copiesId, draftId, true, true);
  if (clicked == b.preview) UpdatePrintOutputControls(screen, labelId, copiesId, draftId, false, true);
  if (clicked == b.rtfFile || clicked == b.rtfMail)
    UpdatePrintOutputControls(screen, labelId, copiesId, draftId, false, false);
}

bool ReadReportOutput(HWND screen, const PrintOutputButtons& buttons, int copiesId, int draftId, int noHeaderId,
                      ReportOutput* output) {
  ReportOutput read = *output;
  if (!ReadPrintOutputChoice(screen, buttons, &read.mode, &read.rtfPath)) return false;
  read.copies = std::max(1, std::atoi(GetDlgItemText(screen, copiesId).c_str()));
  read.draft = IsDlgButtonChecked(screen, draftId) == BST_CHECKED;
  read.noHeader = IsDlgButtonChecked(screen, noHeaderId) == BST_CHECKED;
  *output = read;
  return true;
}

bool ReadPrintOutputChoice(HWND screen, const PrintOutputButtons& buttons, int* mode, std::string* rtfPath) {
  int chosen = kPrintToPrinter;
  if (IsDlgButtonChecked(screen, buttons.preview) == BST_CHECKED) chosen = kPrintPreview;
  if (IsDlgButtonChecked(screen, buttons.rtfFile) == BST_CHECKED) chosen = kPrintToRtfFile;
  if (IsDlgButtonChecked(screen, buttons.rtfMail) == BST_CHECKED) chosen = kPrintRtfByMail;
  if (chosen == kPrintToRtfFile || chosen == kPrintRtfByMail) {
    std::string path;
    if (!AskRtfFile(screen, chosen, &path)) return false;
    *rtfPath = path;
  }
  *mode = chosen;
  return true;
}

void SetPrintPageSetup(std::function<void(HWND, int)> run) { PageSetup() = std::move(run); }

void RunPrintPageSetup(HWND owner, int kind) {
  if (PageSetup()) PageSetup()(owner, kind);
}

int RunPrintOptionDialog(CDialog& dialog, uint16_t helpContext) {
  const INT_PTR result = RunPrintDialog(dialog, helpContext);
  if (result == -1) {
    ReportDialogCreateFailure();
    return 0;
  }
  return result == IDOK ? 1 : 0;
}

int RunReportCopies(HWND owner, HWND scopeOwner, HWND list, const ReportOutput& output, const std::string& title,
                    PageHeaderCallback header, PageBodyCallback body, const std::any& parameters) {
  std::string rtfPath = output.rtfPath;
  for (int copy = 0; copy < output.copies; ++copy) {
    if (copy == 0 && !AskPrintScope(scopeOwner, list)) return 1;
    PrintJobRequest request;
    request.mode = output.mode;
    request.rtfPath = &rtfPath;
    request.owner = owner;
    request.kind = kPrintKindReports;
    request.standardHeader = !output.noHeader;
    request.draft = output.draft;
    request.title1 = title;
    request.header = header;
    request.body = body;
    request.parameters = parameters;
    if (const int result = RunPrintJob(std::move(request)); result != 0) return result;
  }
  return 0;
}

int AskPrintScope(HWND owner, HWND list) {
  if (GetListWindowData(list) && PushItemList()) {
    LoadListWindowList(list);
    const bool noQuestion = HasMarkedItems() || GetItemCount() == 1;
    PopItemList();
    if (noQuestion) return 1;
  }
  PrintScopeDialog dialog(owner.widget());
  if (!RunPrintOptionDialog(dialog, kPrintScopeHelpContext)) return 0;
  PrintCurrentEntryOnly = dialog.allEntries ? 0 : 1;
  return 1;
}

int RunListReportDialog(HWND owner, ListReportOptions* options) {
  ListReportDialog dialog(owner.widget(), options);
  return RunPrintOptionDialog(dialog, kListReportHelpContext);
}
