// The library's dialogs of the program's own module: Insert New Document (143),
// the search (144) and the document's properties (145).

#include <QFileInfo>
#include <QLabel>

#include <cstring>
#include <filesystem>

#include "core/date_time.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "folders/access.h"
#include "folders/owner_lists.h"
#include "oledocs/library/library_tree_ctrl.h"
#include "platform/ole/object_templates.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/keyed_picture.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kInsertTemplate = 143;
constexpr int kSearchTemplate = 144;
constexpr int kPropertiesTemplate = 145;

// Insert New Document.
constexpr int kInsertName = 103;
constexpr int kOwnerLabel = 1264;
constexpr int kOwnerList = 1027;
constexpr int kCreateNewRadio = 2100;
constexpr int kFromFileRadio = 2101;
constexpr int kLinkBox = 2102;
constexpr int kTypeList = 2103;
constexpr int kBrowseButton = 2106;
constexpr int kFileEdit = 2107;
constexpr int kOpenAfterBox = 1318;
constexpr int kResultText = 1016;
constexpr int kResultPicture = 1021;
// Picture modes: the places of the result pictures.
constexpr int kPictureNew = 0;
constexpr int kPictureFile = 1;
constexpr int kPictureLink = 2;
// Search.
constexpr int kPatternEdit = 1304;
constexpr int kEntireLibraryRadio = 1305;
constexpr int kCurrentFolderRadio = 1306;
// Properties.
constexpr int kPropertiesName = 1026;
constexpr int kPropertiesType = 1022;
constexpr int kCreatedField = 1024;
constexpr int kAccessedField = 1025;

constexpr int kNameRequiredText = 42045;
constexpr int kResultLinkText = 42059;
constexpr int kResultNewText = 42060;
constexpr int kResultFileText = 42061;
constexpr int kLinkBoxText = 42062;
constexpr int kDocumentNameTakenText = 42063;
constexpr int kSearchPatternText = 42066;
constexpr int kNoProgramText = 42072;
// Longest name and search pattern, used both as the limit of the edit field and as the cut when
// the text is read.
constexpr int kLabelLength = 78;
constexpr int kFileLength = 259;

// The state of the "open after" box at the last accepted insert, kept for the next dialog while
// the program runs. Cancelling leaves it alone.
bool openAfterInsert = true;

// Strips spaces at both ends but no other white space. For "  Plan A " first is 2 and the last
// other character is at 7, so 7 - 2 + 1 = 6 characters remain. A text of spaces alone becomes
// empty, which the callers refuse as a missing name.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The owner list's choice as a library owner: "Public" or the owner it names.
std::string ChosenOwner(HWND dialog) {
  const HWND combo = GetDlgItem(dialog, kOwnerList);
  char owner[kOwnerFieldSize + 1] = {};
  int privateFlag = 0;
  ReadOwnerCombo(combo, owner, &privateFlag);
  // The condition covers both tests: a choice that is not private, or one without a name, is
  // stored as the public owner.
  return privateFlag == 0 || owner[0] == '\0' ? std::string(kLibraryPublicOwner) : std::string(owner);
}

// The reverse of ChosenOwner: the public owner becomes an empty text with private flag 0, and any
// other owner is passed by name with flag 1.
void FillOwners(HWND dialog, const std::string& owner, bool groupMode) {
  const HWND combo = GetDlgItem(dialog, kOwnerList);
  const bool isPublic = owner == kLibraryPublicOwner;
  FillOwnerCombo(combo, isPublic ? "" : owner.c_str(), isPublic ? 0 : 1, groupMode ? SecurityOn : 0);
  // Outside group mode the list is for display. Neither dialog reads it then: an insert takes the
  // public owner and the properties keep the document's own.
  if (!groupMode) {
    EnableWindow(combo, false);
    EnableWindow(GetDlgItem(dialog, kOwnerLabel), false);
  }
}

// Filled by position in RunLibraryInsertDialog, so the order of the fields matters.
struct InsertRun {
  LibraryInsertChoice* choice;
  bool groupMode;
  std::vector<std::string> templates;
  std::string templatesFolder;
};

// The result picture sits where the hidden field 1021 marks, at its own size.
void ShowResultPicture(HWND dialog, int mode) {
  auto* place = qobject_cast<QLabel*>(GetDlgItem(dialog, kResultPicture).widget());
  const ResourceModule* module = LibraryModule();
  // Without the label or the resource module the dialog still works, just without a picture.
  if (place == nullptr || module == nullptr) return;
  // The mode is the index into the bitmap table, so the kPicture constants must keep the table's
  // order.
  const QPixmap picture = LoadKeyedPicture(module, ResourceId(static_cast<uint32_t>(kLibraryResultBitmaps[mode])));
  place->setPixmap(picture);
  place->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A picture that could not be loaded empties the label but leaves its size unchanged.
  if (!picture.isNull()) place->resize(picture.size());
  place->show();
}

// Brings the result text, the picture and the enabled controls in line with the buttons; it runs
// at the start and after each click on one of them.
void ShowInsertResult(HWND dialog) {
  const bool fromFile = IsDlgButtonChecked(dialog, kFromFileRadio) == BST_CHECKED;
  const bool link = IsDlgButtonChecked(dialog, kLinkBox) == BST_CHECKED;
  // The link box counts only in file mode. With the box checked, switching to a new document gives
  // kPictureNew, and switching back gives kPictureLink again, because the mark is kept.
  const int mode = !fromFile ? kPictureNew : link ? kPictureLink : kPictureFile;
  SetDlgItemText(dialog, kResultText, GetText(mode == kPictureNew ? kResultNewText
                                              : mode == kPictureLink ? kResultLinkText
                                                                     : kResultFileText));
  ShowResultPicture(dialog, mode);
  EnableWindow(GetDlgItem(dialog, kTypeList), !fromFile);
  EnableWindow(GetDlgItem(dialog, kFileEdit), fromFile);
  EnableWindow(GetDlgItem(dialog, kBrowseButton), fromFile);
  EnableWindow(GetDlgItem(dialog, kLinkBox), fromFile);
}

// Answers 1 for a command it handled and 0 for the rest. A refused OK also answers 1, and the
// dialog stays open with the focus on the field to correct.
LRESULT InsertProc(InsertRun& run, HWND dialog, UINT message, WPARAM wParam) {
  if (message == WM_INITDIALOG) {
    SendDlgItemMessage(dialog, kInsertName, EM_LIMITTEXT, kLabelLength);
    SendDlgItemMessage(dialog, kFileEdit, EM_LIMITTEXT, kFileLength);
    SetDlgItemText(dialog, kLinkBox, GetText(kLinkBoxText));
    ShowWindow(GetDlgItem(dialog, kLinkBox), true);
    // File mode is the start even when there are templates. No template is selected here, so OK in
    // new mode needs a click in the list first.
    CheckDlgButton(dialog, kFromFileRadio, BST_CHECKED);
    for (const std::string& file : run.templates)
      SendDlgItemMessage(dialog, kTypeList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(file.c_str()));
    if (run.templates.empty()) EnableWindow(GetDlgItem(dialog, kCreateNewRadio), false);
    FillOwners(dialog, kLibraryPublicOwner, run.groupMode);
    CheckDlgButton(dialog, kOpenAfterBox, openAfterInsert ? BST_CHECKED : BST_UNCHECKED);
    ShowInsertResult(dialog);
    SetFocus(GetDlgItem(dialog, kInsertName));
    // 0 tells the dialog that the focus has already been set; with 1 the system would put it on
    // its default control.
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  switch (LOWORD(wParam)) {
    case kCreateNewRadio:
    case kFromFileRadio:
    case kLinkBox: ShowInsertResult(dialog); return 1;
    case kBrowseButton: {
      FileDialogRequest request;
      request.owner = dialog;
      if (auto file = GetOpenFileName(request)) SetDlgItemText(dialog, kFileEdit, *file);
      return 1;
    }
    case IDOK: {
      LibraryInsertChoice& choice = *run.choice;
      // Cut first and trimmed afterwards, so leading spaces use up part of the 78 characters: two
      // spaces before 78 letters leave 76 letters.
      choice.name = Trimmed(GetDlgItemText(dialog, kInsertName).substr(0, kLabelLength));
      if (choice.name.empty()) {
        ShowInfoMessage(kNameRequiredText);
        SetFocus(GetDlgItem(dialog, kInsertName));
        return 1;
      }
      choice.fromFile = IsDlgButtonChecked(dialog, kFromFileRadio) == BST_CHECKED;
      // Tested together with the file mode, since the disabled box may still be checked.
      choice.link = choice.fromFile && IsDlgButtonChecked(dialog, kLinkBox) == BST_CHECKED;
      if (choice.fromFile) {
        choice.file = GetDlgItemText(dialog, kFileEdit).substr(0, kFileLength);
        if (!IsInsertableFile(choice.file)) {
          ShowInfoMessage(kNoProgramText, FileTitleOf(choice.file, false).c_str());
          SetFocus(GetDlgItem(dialog, kFileEdit));
          return 1;
        }
      } else {
        const LRESULT index = SendDlgItemMessage(dialog, kTypeList, LB_GETCURSEL);
        // Catches the negative answer of a list without a selection before the index is used on
        // run.templates.
        if (index < 0 || index >= static_cast<LRESULT>(run.templates.size())) {
          SetFocus(GetDlgItem(dialog, kTypeList));
          return 1;
        }
        // List rows and run.templates must run in the same order, as the list position picks the
        // file.
        choice.templatePath = run.templatesFolder + "/" + run.templates[static_cast<size_t>(index)];
      }
      choice.owner = run.groupMode ? ChosenOwner(dialog) : std::string(kLibraryPublicOwner);
      // Remembered only here, after all checks have passed.
      openAfterInsert = IsDlgButtonChecked(dialog, kOpenAfterBox) == BST_CHECKED;
      choice.openAfter = openAfterInsert;
      EndDialog(dialog, IDOK);
      return 1;
    }
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
    default: return 0;
  }
}

// Writes the two results on an accepted OK alone; after Cancel the caller's variables are as they
// were.
LRESULT SearchProc(std::string* pattern, bool* current, HWND dialog, UINT message, WPARAM wParam) {
  if (message == WM_INITDIALOG) {
    SendDlgItemMessage(dialog, kPatternEdit, EM_LIMITTEXT, kLabelLength);
    SetDlgItemText(dialog, kPatternEdit, LastLibrarySearch());
    CheckDlgButton(dialog, kEntireLibraryRadio, BST_CHECKED);
    CheckDlgButton(dialog, kCurrentFolderRadio, BST_UNCHECKED);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  switch (LOWORD(wParam)) {
    case IDOK: {
      // Not trimmed, unlike the names: a pattern of one space is accepted.
      const std::string text = GetDlgItemText(dialog, kPatternEdit).substr(0, kLabelLength);
      if (text.empty()) {
        ShowInfoMessage(kSearchPatternText);
        SetFocus(GetDlgItem(dialog, kPatternEdit));
        return 1;
      }
      // Becomes the text the next search dialog starts with.
      LastLibrarySearch() = text;
      *pattern = text;
      *current = IsDlgButtonChecked(dialog, kCurrentFolderRadio) == BST_CHECKED;
      EndDialog(dialog, IDOK);
      return 1;
    }
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
    default: return 0;
  }
}

std::string DateText(CalendarDate date) {
  char text[80] = {};
  FormatDateText(text, date.year, date.month, date.day, 9);
  return text;
}

// Borrowed pointers for one run of the dialog. The item and its document must stay in the tree
// until the modal call returns.
struct PropertiesRun {
  LibraryTreeCtrl* tree;
  QTreeWidgetItem* item;
  LibraryDocument* document;
  LibraryPropertiesResult* result;
  bool groupMode;
};

// Shows the document's properties and collects the wanted changes in the result. The document
// itself is not changed here; that is left to the caller.
LRESULT PropertiesProc(PropertiesRun& run, HWND dialog, UINT message, WPARAM wParam) {
  LibraryDocument& document = *run.document;
  if (message == WM_INITDIALOG) {
    FillOwners(dialog, document.owner(), run.groupMode);
    SendDlgItemMessage(dialog, kPropertiesName, EM_LIMITTEXT, kLabelLength);
    SetDlgItemText(dialog, kPropertiesName, document.name());
    SetDlgItemText(dialog, kPropertiesType, document.typeName());
    SetDlgItemText(dialog, kCreatedField, DateText(document.createdDate()));
    std::string accessed;
    // Year 0 stands for no access date, and the field then stays empty.
    if (document.accessedDate().year != 0) {
      char time[40] = {};
      const ClockTime t = document.accessedTime();
      FormatTimeText(time, t.hour, t.minute, t.second, 1);
      accessed = DateText(document.accessedDate()) + "  " + time;
    }
    SetDlgItemText(dialog, kAccessedField, accessed);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  switch (LOWORD(wParam)) {
    case IDOK: {
      // The owner and the name are stored before the last check, so the result is meaningful only
      // when the dialog ends with IDOK.
      LibraryPropertiesResult& result = *run.result;
      result.owner = run.groupMode ? ChosenOwner(dialog) : document.owner();
      const std::string name = Trimmed(GetDlgItemText(dialog, kPropertiesName).substr(0, kLabelLength));
      if (name.empty()) {
        ShowInfoMessage(kNameRequiredText);
        SetFocus(GetDlgItem(dialog, kPropertiesName));
        return 1;
      }
      result.name = name;
      // An unchanged name skips the search for duplicates, so the owner can be changed even if a
      // sibling already has the same name.
      if (name != document.name()) {
        QTreeWidgetItem* folder = run.item->parent();
        // Compares the shown text of each sibling, folders included, and leaves out the item
        // itself. The comparison is exact, so "Plan" and "plan" may stand side by side. An item
        // without a parent has no siblings to check here.
        for (int i = 0; folder != nullptr && i < folder->childCount(); ++i) {
          if (folder->child(i) != run.item && folder->child(i)->text(0).toStdString() == name) {
            ShowInfoMessage(kDocumentNameTakenText);
            SetFocus(GetDlgItem(dialog, kPropertiesName));
            return 1;
          }
        }
        // Set but never cleared here, so the caller has to pass a result in which it is still
        // false.
        result.nameChanged = true;
      }
      result.ownerChanged = result.owner != document.owner();
      EndDialog(dialog, IDOK);
      return 1;
    }
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
    default: return 0;
  }
}

}  // namespace

// Loads the dialogs' resource module on first use and keeps it. The pointer belongs to this
// function and ends when another path makes it load again, so callers should ask anew instead of
// storing it.
const ResourceModule* LibraryModule() {
  static std::unique_ptr<ResourceModule> module;
  static std::string loadedFrom;
  const std::string path = TextStoreFilePath(kLibraryModuleFile);
  // A failed load leaves the module null, so the next call tries again, even with the same path.
  if (module == nullptr || loadedFrom != path) {
    std::string error;
    module = ResourceModule::Load(std::filesystem::path(path), &error);
    loadedFrom = path;
  }
  return module.get();
}

// Gives out a reference so that SearchProc can both read and replace the text; it lasts as long as
// the program runs.
std::string& LastLibrarySearch() {
  static std::string last;
  return last;
}

// Group mode follows the security setting at the moment of the call.
bool LibraryGroupMode() { return SecurityOn != 0; }

bool RunLibraryInsertDialog(HWND owner, LibraryInsertChoice* choice, bool groupMode) {
  InsertRun run{choice, groupMode, {}, UserTemplatesFolder()};
  // Without a folder the list stays empty, and InsertProc then disables the button for a new
  // document.
  if (!run.templatesFolder.empty()) run.templates = TemplateFiles(run.templatesFolder);
  // The lambda may hold the local run by reference because the call returns only after the dialog
  // has ended.
  const INT_PTR result = DialogBoxParam(LibraryModule(), kInsertTemplate, owner,
                                        [&run](HWND dialog, UINT message, WPARAM wParam, LPARAM) {
                                          return InsertProc(run, dialog, message, wParam);
                                        },
                                        0);
  return result == IDOK;
}

bool RunLibrarySearchDialog(HWND owner, std::string* pattern, bool* currentFolderOnly) {
  const INT_PTR result = DialogBoxParam(LibraryModule(), kSearchTemplate, owner,
                                        [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) {
                                          return SearchProc(pattern, currentFolderOnly, dialog, message, wParam);
                                        },
                                        0);
  return result == IDOK;
}

bool RunLibraryPropertiesDialog(HWND owner, LibraryTreeCtrl& tree, QTreeWidgetItem* item,
                                LibraryPropertiesResult* result) {
  LibraryTreeNode* node = tree.NodeOf(item);
  // A folder or an unknown item has no document: the answer is false and no dialog appears.
  if (node == nullptr || node->document == nullptr) return false;
  // Group mode is read once, so the owner list and the OK handling agree for the whole run.
  PropertiesRun run{&tree, item, node->document.get(), result, LibraryGroupMode()};
  const INT_PTR answer = DialogBoxParam(LibraryModule(), kPropertiesTemplate, owner,
                                        [&run](HWND dialog, UINT message, WPARAM wParam, LPARAM) {
                                          return PropertiesProc(run, dialog, message, wParam);
                                        },
                                        0);
  return answer == IDOK;
}
