// The Insert Object dialog (640): a new object from the user's Templates folder
// or a file, embedded or linked, shown as its content or as an icon, with the
// program's own part, the document's name and owner.

#include <QFileDialog>

#include <cstring>

#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "core/checked_format.h"
#include "tasks/hotlist_rows.h"
#include "data/entry_record.h"
#include "data/record_heads.h"
#include "folders/owner_lists.h"
#include "framework/window_operations.h"
#include "oledocs/document_insert.h"
#include "oledocs/document_layer.h"
#include "oledocs/document_verbs.h"
#include "platform/ole/object_templates.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kScreen = 640;
constexpr int kCreateNewButton = 120;
constexpr int kFromFileButton = 121;
constexpr int kTemplateList = 122;
constexpr int kFileField = 123;
constexpr int kBrowseButton = 124;
constexpr int kLinkBox = 125;
constexpr int kIconBox = 126;
constexpr int kNameField = 103;
constexpr int kOwnerCombo = 107;
// Limit of the name field itself; TakeChoice has its own bound of 31.
constexpr int kNameLimit = 30;

// State of one run of the dialog. It lives on the stack of RunInsertObjectDialog, and the choice
// it points to belongs to the caller.
struct InsertRun {
  PVSCREEN screen = 0;
  std::string templates;             // the Templates folder
  std::vector<std::string> files;    // its files, as listed
  InsertObjectChoice* choice = nullptr;
};
// The run InsertObjectProc works on, because the procedure is a plain function and gets no pointer
// to its run. Null while no dialog is up, which also lets RunInsertObjectDialog refuse a second
// one.
InsertRun* running = nullptr;
std::string templatesFolder;

void EnableChoices(HWND dialog) {
  const bool fromFile = IsDlgButtonChecked(dialog, kFromFileButton) == BST_CHECKED;
  EnableWindow(GetDlgItem(dialog, kTemplateList), !fromFile);
  EnableWindow(GetDlgItem(dialog, kFileField), fromFile);
  EnableWindow(GetDlgItem(dialog, kBrowseButton), fromFile);
  // A new object is a copy of its template: there is nothing to link to.
  EnableWindow(GetDlgItem(dialog, kLinkBox), fromFile);
}

// Takes the dialog's choice: false (the dialog stays) when something is missing.
bool TakeChoice(HWND dialog, InsertRun& run) {
  // Fields are written as they are checked, so a false answer can leave the choice half filled. It
  // counts once the dialog has ended with IDOK.
  InsertObjectChoice& choice = *run.choice;
  choice.fromFile = IsDlgButtonChecked(dialog, kFromFileButton) == BST_CHECKED;
  if (choice.fromFile) {
    choice.fileName = GetDlgItemText(dialog, kFileField);
    if (choice.fileName.empty()) {
      SetFocus(GetDlgItem(dialog, kFileField));
      return false;
    }
  } else {
    const LRESULT index = SendDlgItemMessage(dialog, kTemplateList, LB_GETCURSEL);
    // The list answers a negative index when nothing is selected. The index is used directly on
    // run.files, so the list box must keep the order in which WM_INITDIALOG added the names.
    if (index < 0 || static_cast<size_t>(index) >= run.files.size()) {
      SetFocus(GetDlgItem(dialog, kTemplateList));
      return false;
    }
    choice.fileName = run.templates + "/" + run.files[static_cast<size_t>(index)];
  }
  // Disabling the link box does not clear its check mark, so a mark left from the file mode must
  // not turn a new object into a link.
  choice.link = choice.fromFile && IsDlgButtonChecked(dialog, kLinkBox) == BST_CHECKED;
  choice.asIcon = IsDlgButtonChecked(dialog, kIconBox) == BST_CHECKED;
  std::string name = GetDlgItemText(dialog, kNameField);
  // One byte less than DocumentObject::description, whose 32 bytes include the terminating zero.
  if (name.size() > 31) name.resize(31);
  if (name.empty()) {
    ShowInfoMessage(kEmptyDocumentNameText);
    SetFocus(GetDlgItem(dialog, kNameField));
    return false;
  }
  choice.name = name;
  char owner[kOwnerFieldSize + 1] = {};
  int privateFlag = 0;
  ReadOwnerCombo(GetDlgItem(dialog, kOwnerCombo), owner, &privateFlag);
  choice.owner = owner;
  choice.privateFlag = privateFlag;
  return true;
}

LRESULT InsertObjectProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  InsertRun* run = running;
  // A message that comes before the run is set or after it is cleared gets the default handling.
  if (run == nullptr) return PvDefDialogProc(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(dialog);
    for (const std::string& file : run->files)
      SendDlgItemMessage(dialog, kTemplateList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(file.c_str()));
    // Without templates there is nothing new to make.
    const bool templates = !run->files.empty();
    EnableWindow(GetDlgItem(dialog, kCreateNewButton), templates);
    CheckDlgButton(dialog, templates ? kCreateNewButton : kFromFileButton, BST_CHECKED);
    if (templates) SendDlgItemMessage(dialog, kTemplateList, LB_SETCURSEL, 0);
    SendDlgItemMessage(dialog, kNameField, EM_LIMITTEXT, kNameLimit);
    SetDlgItemText(dialog, kNameField, GetText(kNewDocumentNameText));
    // Starts with no owner text and private flag 0.
    FillOwnerCombo(GetDlgItem(dialog, kOwnerCombo), "", 0, 0);
    EnableChoices(dialog);
    SetFocus(GetDlgItem(dialog, kNameField));
    return 0;
  }
  // Notifications of the list and the edit fields, and the Cancel button, fall through to the
  // default procedure.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case kCreateNewButton:
      case kFromFileButton: EnableChoices(dialog); return 0;
      case kBrowseButton: {
        const QString file = QFileDialog::getOpenFileName(dialog.widget());
        if (!file.isEmpty()) SetDlgItemText(dialog, kFileField, file.toStdString());
        return 0;
      }
      case IDOK:
        // The screen ends only with a complete choice; otherwise TakeChoice has put the focus on
        // the control that needs attention.
        if (TakeChoice(dialog, *run)) PvEndScreen(run->screen, IDOK);
        return 0;
      default: break;
    }
  }
  return PvDefDialogProc(dialog, message, wParam, lParam);
}

}  // namespace

// Replaces the user's Templates folder for later runs; an empty text brings the user's folder
// back.
void SetInsertObjectTemplatesFolder(const std::string& folder) { templatesFolder = folder; }

// Runs the dialog modally and answers true for IDOK alone. The choice is filled through the run
// while the dialog is up.
bool RunInsertObjectDialog(HWND owner, const std::string& caption, InsertObjectChoice* choice) {
  if (running != nullptr) return false;
  InsertRun run;
  run.templates = templatesFolder.empty() ? UserTemplatesFolder() : templatesFolder;
  run.files = TemplateFiles(run.templates);
  run.choice = choice;
  // Set before the screen is loaded, with the file list already read, so that a message sent
  // during loading finds a complete run. Every way out from here must clear it, because it points
  // to a local variable.
  running = &run;
  run.screen = PvLoadScreen(nullptr, kScreen, owner, &InsertObjectProc);
  if (run.screen == 0) {
    running = nullptr;
    ReportDialogCreateFailure();
    return false;
  }
  PvSetScreenTitle(run.screen, caption);
  PushHelpContext(kInsertObjectHelp);
  // F1 asks for the dialog's help.
  PvSetHook(run.screen, &ScreenKeyHook);
  const INT_PTR result = PvRunModal(run.screen);
  PopHelpContext();
  running = nullptr;
  return result == IDOK;
}

// Answers 0 when the entry cannot be found, the user may not add documents or the dialog is
// cancelled, and 1 otherwise, also when there is no current entry. The checks come before the
// dialog, so that nobody fills it in for nothing.
int InsertObjectForEntry(HWND owner) {
  const EntryKey entry = CurrentDocumentEntry();
  if (entry.IDentification[0] == '\0') return 1;
  if (FindEntryByKey(entry.IDentification, entry.Contact_Number, 1) != 0) return 0;
  if (!MayAddDocuments()) {
    ShowInfoMessage(kNoAddRightText);
    return 0;
  }
  EntryDisplayNames names;
  GetEntryDisplayNamesKeepingPlace(entry, &names);
  // The caption carries the name of the entry that will receive the document.
  const std::string caption = FormatText(GetText(kInsertObjectCaptionText), names.name);
  InsertObjectChoice choice;
  if (!RunInsertObjectDialog(owner, caption, &choice)) return 0;
  DocumentObject* object = InsertChosenObject(entry, choice);
  // A new object goes to its program at once and reaches the database at its
  // first save; a file is stored already.
  if (object != nullptr && !choice.fromFile) DoDocumentVerb(object, kShowVerb);
  return 1;
}
