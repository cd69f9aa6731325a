#include "preferences/user_field_dialogs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "addressbook/windows/field_value_editors.h"
#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/extended_get.h"
#include "data/field_definitions.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"
#include "folders/owner_lists.h"
#include "framework/window_operations.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "preferences/user_field_lists.h"
#include "preferences/user_field_store.h"

namespace {

constexpr std::uint16_t kNewFieldHelp = 51300;
constexpr std::uint16_t kFieldValueHelp = 51308;
constexpr int kNewValueCaption = 939;
constexpr int kEditFieldCaption = 5691;
constexpr int kShorterTextQuestion = 209;
constexpr int kCloseCaptionText = 900;

// Controls of screen 238.
constexpr int kNameField = 102;
constexpr int kEntryFieldChoice = 104;
constexpr int kOpportunityChoice = 105;
constexpr int kTableChoice = 107;
constexpr int kDateChoice = 108;
constexpr int kTextChoice = 109;
constexpr int kNumericChoice = 110;
constexpr int kUsageLabel = 111;
constexpr int kUsageBoxes[3] = {112, 113, 114};
constexpr int kHotlistBox = 116;
constexpr int kAnnualBox = 117;
constexpr int kLengthLabel = 118;
constexpr int kLengthField = 119;
constexpr int kDecimalsLabel = 120;
constexpr int kDecimalsField = 121;
constexpr int kOwnerLabel = 122;
constexpr int kOwnerCombo = 123;
// Control of screen 247.
constexpr int kValueField = 102;

struct NewFieldRun {
  int mode = kNewFieldFromDefinitions;
  DefinitionRecord* definition = nullptr;
  // Changing a stored field: its type stays, its values start from it.
  bool editing = false;
  bool copy = false;
};
NewFieldRun* g_newField = nullptr;

int ChosenType(HWND dialog) {
  if (IsDlgButtonChecked(dialog, kDateChoice) == BST_CHECKED) return kDateField;
  if (IsDlgButtonChecked(dialog, kTextChoice) == BST_CHECKED) return kTextField;
  if (IsDlgButtonChecked(dialog, kNumericChoice) == BST_CHECKED) return kNumericField;
  return kTableField;
}

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }

// What may be set follows the type and whether the field belongs to entries.
void UpdateNewFieldControls(HWND dialog) {
  const int type = ChosenType(dialog);
  const bool entryField = IsDlgButtonChecked(dialog, kEntryFieldChoice) == BST_CHECKED;
  Enable(dialog, kHotlistBox, type == kDateField && entryField);
  Enable(dialog, kAnnualBox, type == kDateField && entryField);
  Enable(dialog, kLengthLabel, type == kTextField);
  Enable(dialog, kLengthField, type == kTextField);
  Enable(dialog, kDecimalsLabel, type == kNumericField);
  Enable(dialog, kDecimalsField, type == kNumericField);
  Enable(dialog, kUsageLabel, entryField);
  for (int box : kUsageBoxes) Enable(dialog, box, entryField);
}

void TakeNewField(HWND dialog, const NewFieldRun& run) {
  DefinitionRecord& d = *run.definition;
  const std::string name = GetDlgItemText(dialog, kNameField).substr(0, kDefinitionNameLength);
  std::memset(d.name, 0, sizeof d.name);
  CopyTextField(d.name, kDefinitionNameLength + 1, name.c_str());
  const bool opportunity = IsDlgButtonChecked(dialog, kOpportunityChoice) == BST_CHECKED;
  const int type = ChosenType(dialog);
  if (opportunity) {
    d.appliesTo = kOpportunityFieldUsage;
  } else {
    d.appliesTo = 0;
    for (int i = 0; i < 3; ++i)
      if (IsDlgButtonChecked(dialog, kUsageBoxes[i]) == BST_CHECKED) d.appliesTo |= static_cast<uint16_t>(1u << i);
  }
  const bool dated = type == kDateField && !opportunity;
  d.valueFormat = NewFieldValueFormat(type, GetDlgItemInt(dialog, kLengthField), GetDlgItemInt(dialog, kDecimalsField),
                                      dated && IsDlgButtonChecked(dialog, kAnnualBox) == BST_CHECKED);
  d.role = dated && IsDlgButtonChecked(dialog, kHotlistBox) == BST_CHECKED ? 1 : 0;
  if (IsWindowEnabled(GetDlgItem(dialog, kOwnerCombo))) {
    int privateFlag = d.privateFlag;
    ReadOwnerCombo(GetDlgItem(dialog, kOwnerCombo), d.owner, &privateFlag);
    d.privateFlag = static_cast<int16_t>(privateFlag);
  }
}

INT_PTR NewFieldProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const PVSCREEN screen = PvGetScreen(dialog);
  switch (message) {
  case WM_INITDIALOG: {
    CenterWindowOnScreen(dialog);
    PushHelpContext(kNewFieldHelp);
    if (!g_newField) break;
    const NewFieldRun& run = *g_newField;
    const DefinitionRecord& d = *run.definition;
    const bool opportunity =
        run.editing ? d.appliesTo == kOpportunityFieldUsage : run.mode == kNewFieldFromOpportunity;
    CheckDlgButton(dialog, opportunity ? kOpportunityChoice : kEntryFieldChoice, BST_CHECKED);
    Enable(dialog, kOpportunityChoice, !run.editing && run.mode != kNewFieldFromEntry);
    Enable(dialog, kEntryFieldChoice, !run.editing && !opportunity);
    for (int i = 0; i < 3; ++i)
      CheckDlgButton(dialog, kUsageBoxes[i], !opportunity && (d.appliesTo & (1u << i)) ? BST_CHECKED : 0);
    SendDlgItemMessage(dialog, kNameField, EM_LIMITTEXT, kDefinitionNameLength);
    if (run.editing) {
      // A copy is stored as a new field and keeps the new-field caption.
      if (!run.copy) SetWindowText(dialog, GetText(kEditFieldCaption));
      static constexpr int kTypeChoices[4] = {kTableChoice, kDateChoice, kNumericChoice, kTextChoice};
      const int type = std::min<int>(FieldTypeOf(d), kTextField);
      CheckDlgButton(dialog, kTypeChoices[type], BST_CHECKED);
      for (int choice : kTypeChoices) Enable(dialog, choice, false);
      char name[sizeof d.name + 1] = {};
      std::memcpy(name, d.name, sizeof d.name);
      SetDlgItemText(dialog, kNameField, name);
      const int attribute = FieldAttributeOf(d);
      SetDlgItemInt(dialog, kLengthField,
                    type == kTextField ? (attribute ? attribute : kLongestTextField) : kDefaultTextFieldLength);
      SetDlgItemInt(dialog, kDecimalsField, type == kNumericField ? attribute : 0);
      CheckDlgButton(dialog, kAnnualBox, type == kDateField && attribute == 1 ? BST_CHECKED : 0);
      CheckDlgButton(dialog, kHotlistBox, type == kDateField && d.role == 1 ? BST_CHECKED : 0);
      // The reserved field keeps the entry kinds it was made for.
      if (d.fieldNumber == kCategoryFieldNumber)
        for (int box : kUsageBoxes) Enable(dialog, box, false);
    } else {
      CheckDlgButton(dialog, kTableChoice, BST_CHECKED);
      SetDlgItemInt(dialog, kLengthField, kDefaultTextFieldLength);
      SetDlgItemInt(dialog, kDecimalsField, 0);
    }
    char owner[sizeof d.owner + 1] = {};
    if (run.editing) std::memcpy(owner, d.owner, sizeof d.owner);
    FillOwnerCombo(GetDlgItem(dialog, kOwnerCombo), owner, run.editing ? d.privateFlag : 0, 0);
    Enable(dialog, kOwnerLabel, IsWindowEnabled(GetDlgItem(dialog, kOwnerCombo)));
    UpdateNewFieldControls(dialog);
    if (run.editing && d.fieldNumber == kCategoryFieldNumber)
      for (int box : kUsageBoxes) Enable(dialog, box, false);
    SetCursor(nullptr);
    break;
  }
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case kEntryFieldChoice:
    case kOpportunityChoice:
    case kTableChoice:
    case kDateChoice:
    case kTextChoice:
    case kNumericChoice: UpdateNewFieldControls(dialog); break;
    case IDOK:
      if (g_newField) {
        // A shorter text cuts stored values: asked first, and declining puts the
        // stored length back with the dialog still open.
        const DefinitionRecord& d = *g_newField->definition;
        const int stored = FieldAttributeOf(d) ? FieldAttributeOf(d) : kLongestTextField;
        if (g_newField->editing && FieldTypeOf(d) == kTextField &&
            GetDlgItemInt(dialog, kLengthField) < stored && !AskOkCancel(kShorterTextQuestion, MB_DEFBUTTON2)) {
          SetDlgItemInt(dialog, kLengthField, stored);
          return 1;
        }
        TakeNewField(dialog, *g_newField);
      }
      PvEndScreen(screen, IDOK);
      return 1;
    default: break;
    }
    break;
  default: break;
  }
  return PvDefDialogProc(dialog, message, wParam, lParam);
}

struct ValueRun {
  int mode = 0;
  int limit = kDefinitionNameLength;
  std::string* text = nullptr;
};
ValueRun* g_valueRun = nullptr;

INT_PTR FieldValueProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const PVSCREEN screen = PvGetScreen(dialog);
  switch (message) {
  case WM_INITDIALOG:
    CenterWindowOnScreen(dialog);
    PushHelpContext(kFieldValueHelp);
    if (g_valueRun) {
      SendDlgItemMessage(dialog, kValueField, EM_LIMITTEXT, g_valueRun->limit);
      SetDlgItemText(dialog, kValueField, g_valueRun->text->substr(0, g_valueRun->limit));
      if (g_valueRun->mode == 1) SetWindowText(dialog, GetText(kNewValueCaption));
    }
    SetCursor(nullptr);
    break;
  case WM_COMMAND:
    if (LOWORD(wParam) == IDOK) {
      if (g_valueRun) *g_valueRun->text = GetDlgItemText(dialog, kValueField).substr(0, g_valueRun->limit);
      PvEndScreen(screen, IDOK);
      return 1;
    }
    break;
  default: break;
  }
  return PvDefDialogProc(dialog, message, wParam, lParam);
}

// Loads and runs a screen whose procedure reads `run` while it is up.
template <typename Run>
INT_PTR RunScreen(HWND owner, int number, WindowProcedure procedure, Run** slot, Run* run) {
  SetCursor(LoadStandardCursor(IDC_WAIT));
  *slot = run;
  const PVSCREEN screen = PvLoadScreen(nullptr, number, owner, procedure);
  if (!screen) {
    *slot = nullptr;
    SetCursor(nullptr);
    ReportDialogCreateFailure();
    return 0;
  }
  PvSetHook(screen, &ScreenKeyHook);
  const INT_PTR result = PvRunModal(screen);
  *slot = nullptr;
  PopHelpContext();
  if (result == -1) {
    ReportDialogCreateFailure();
    return 0;
  }
  return result;
}

// ---- The table values editor (screen 241) ------------------------------------------

constexpr std::uint16_t kValuesFromDefinitionsHelp = 51303;
constexpr std::uint16_t kValuesFromLookupHelp = 51407;
constexpr int kValuesFieldName = 102;
constexpr int kValuesList = 103;
constexpr int kValuesAdd = 104;
constexpr int kValuesEdit = 105;
constexpr int kValuesDelete = 106;
constexpr int kLimitedCaption = 5675;
constexpr int kDeleteValueQuestion = 943;
constexpr int kValueDeleteQuestion = 3777;
constexpr int kCategoryDeleteQuestion = 3778;
constexpr int kValueGoneMessage = 33132;
constexpr int kValueInUseMessage = 37100;

struct ValuesRun {
  uint16_t field = 0;
  bool fromLookup = false;
  int limit = kDefinitionNameLength;
  bool changed = false;
  int result = 0;
};
ValuesRun* g_values = nullptr;

void UpdateValueButtons(HWND dialog) {
  if (!g_values) return;
  const bool any = SendDlgItemMessage(dialog, kValuesList, LB_GETCOUNT) > 0;
  const unsigned rights = FieldDefinitionRights();
  const bool reservedLocked = IsReservedFieldNumber(g_values->field) && !MaySeeFieldNumber(g_values->field);
  const bool lookup = g_values->fromLookup;
  Enable(dialog, kValuesAdd, !reservedLocked && (lookup || (rights & kFieldInsertRight)));
  Enable(dialog, kValuesEdit, !reservedLocked && any && (lookup || (rights & kFieldModifyRight)));
  Enable(dialog, kValuesDelete, !reservedLocked && any && (lookup || (rights & kFieldDeleteRight)));
}

void FillValues(HWND dialog, uint16_t selectSub, int selectIndex) {
  std::vector<UserFieldRow> rows;
  ListTableFieldValues(g_values->field, &rows);
  SendDlgItemMessage(dialog, kValuesList, LB_RESETCONTENT);
  int selected = std::max(0, std::min(selectIndex, static_cast<int>(rows.size()) - 1));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LRESULT index =
        SendDlgItemMessage(dialog, kValuesList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rows[i].name.c_str()));
    SendDlgItemMessage(dialog, kValuesList, LB_SETITEMDATA, index, rows[i].number);
    if (selectSub && rows[i].number == selectSub) selected = static_cast<int>(i);
  }
  if (!rows.empty()) SendDlgItemMessage(dialog, kValuesList, LB_SETCURSEL, selected);
  UpdateValueButtons(dialog);
}

uint16_t SelectedValue(HWND dialog, int* index) {
  *index = static_cast<int>(SendDlgItemMessage(dialog, kValuesList, LB_GETCURSEL));
  if (*index < 0) return 0;
  return static_cast<uint16_t>(SendDlgItemMessage(dialog, kValuesList, LB_GETITEMDATA, *index));
}

void ValueChanged(HWND dialog) {
  g_values->changed = true;
  SetDlgItemText(dialog, IDCANCEL, GetText(kCloseCaptionText));
  RefreshUserFieldLists();
}

std::string ListItemText(HWND dialog, int index) {
  const LRESULT length = SendDlgItemMessage(dialog, kValuesList, LB_GETTEXTLEN, index);
  if (length < 0) return {};
  std::string item(static_cast<std::size_t>(length) + 1, '\0');
  SendDlgItemMessage(dialog, kValuesList, LB_GETTEXT, index, reinterpret_cast<LPARAM>(item.data()));
  return item.c_str();
}

void EditValue(HWND dialog) {
  int index = 0;
  const uint16_t sub = SelectedValue(dialog, &index);
  if (!sub) return;
  std::string text = ListItemText(dialog, index);
  if (!RunFieldValueDialog(dialog, 0, g_values->limit, &text) || text.empty()) return;
  const int status = RenameTableValue(g_values->field, sub, text);
  if (status == rm::kStatusKeyNotFound) ShowInfoMessage(kValueGoneMessage);
  else if (status == rm::kStatusRecordLocked) ShowInfoMessage(kValueInUseMessage);
  else if (status == 0) ValueChanged(dialog);
  FillValues(dialog, sub, index);
}

void DeleteValue(HWND dialog) {
  int index = 0;
  const uint16_t sub = SelectedValue(dialog, &index);
  if (!sub) return;
  // The question is about the one value, never the whole field.
  const int question = g_values->fromLookup                         ? kDeleteValueQuestion
                       : g_values->field == kCategoryFieldNumber ? kCategoryDeleteQuestion
                                                                  : kValueDeleteQuestion;
  if (!AskOkCancel(question, MB_DEFBUTTON2, ListItemText(dialog, index).c_str())) return;
  long deleted = 0;
  // From a lookup field the entries keep what they chose; from the definitions
  // the value goes from every entry.
  const int status = DeleteTableValue(g_values->field, sub, !g_values->fromLookup, &deleted);
  if (status == rm::kStatusKeyNotFound) ShowInfoMessage(kValueGoneMessage);
  else if (status == rm::kStatusRecordLocked) ShowInfoMessage(kValueInUseMessage);
  else if (status == 0) ValueChanged(dialog);
  FillValues(dialog, 0, index > 0 ? index - 1 : 0);
}

INT_PTR ValuesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const PVSCREEN screen = PvGetScreen(dialog);
  switch (message) {
  case WM_INITDIALOG: {
    CenterWindowOnScreen(dialog);
    if (!g_values) break;
    PushHelpContext(g_values->fromLookup ? kValuesFromLookupHelp : kValuesFromDefinitionsHelp);
    char name[sizeof DefinitionBuffer.name + 1] = {};
    std::memcpy(name, DefinitionBuffer.name, sizeof DefinitionBuffer.name);
    SetDlgItemText(dialog, kValuesFieldName, name);
    if (g_values->limit != kDefinitionNameLength) SetWindowText(dialog, GetText(kLimitedCaption));
    FillValues(dialog, 0, 0);
    SetCursor(nullptr);
    break;
  }
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case kValuesList:
      if (HIWORD(wParam) == LBN_SELCHANGE) UpdateValueButtons(dialog);
      if (HIWORD(wParam) == LBN_DBLCLK && IsWindowEnabled(GetDlgItem(dialog, kValuesEdit))) EditValue(dialog);
      return 1;
    case kValuesAdd:
      if (IsWindowEnabled(GetDlgItem(dialog, kValuesAdd)) &&
          AddTableValue(dialog, GetDlgItem(dialog, kValuesList), g_values->field, g_values->limit)) {
        ValueChanged(dialog);
        UpdateValueButtons(dialog);
      }
      return 1;
    case kValuesEdit:
      if (IsWindowEnabled(GetDlgItem(dialog, kValuesEdit))) EditValue(dialog);
      return 1;
    case kValuesDelete:
      if (IsWindowEnabled(GetDlgItem(dialog, kValuesDelete))) DeleteValue(dialog);
      return 1;
    case IDOK:
    case IDCANCEL:
      // Cancel after a change still answers the value chosen: the change stays.
      if (LOWORD(wParam) == IDOK || g_values->changed) {
        const LRESULT index = SendDlgItemMessage(dialog, kValuesList, LB_GETCURSEL);
        g_values->result = index >= 0 ? static_cast<int>(index) + 1 : 0;
      }
      PvEndScreen(screen, LOWORD(wParam));
      return 1;
    default: break;
    }
    break;
  default: break;
  }
  return PvDefDialogProc(dialog, message, wParam, lParam);
}

// ---- The definitions dialog (screen 240) ---------------------------------------------

constexpr std::uint16_t kDefinitionsHelp = 51302;
constexpr int kFieldList = 102;
constexpr int kAddButton = 103;
constexpr int kEditButton = 104;
constexpr int kDeleteButton = 105;
constexpr int kTableValuesButton = 106;
constexpr int kCopyButton = 107;
constexpr int kCloseCaption = 900;
constexpr int kDeleteQuestion = 70;
constexpr int kDeleteReservedQuestion = 3776;
constexpr int kFieldGoneMessage = 33132;
constexpr int kFieldInUseMessage = 37100;
constexpr int kNotChangedMessage = 37101;

struct DefinitionsRun {
  std::vector<UserFieldRow> rows;
};
DefinitionsRun* g_definitions = nullptr;

int SelectedRow(HWND dialog) {
  const LRESULT index = SendDlgItemMessage(dialog, kFieldList, LB_GETCURSEL);
  if (!g_definitions || index < 0 || index >= static_cast<LRESULT>(g_definitions->rows.size())) return -1;
  return static_cast<int>(index);
}

void UpdateDefinitionButtons(HWND dialog) {
  const unsigned rights = FieldDefinitionRights();
  const int row = SelectedRow(dialog);
  Enable(dialog, kAddButton, rights & kFieldInsertRight);
  Enable(dialog, kCopyButton, row >= 0 && (rights & kFieldInsertRight));
  Enable(dialog, kEditButton, row >= 0 && (rights & kFieldModifyRight));
  Enable(dialog, kDeleteButton, row >= 0 && (rights & kFieldDeleteRight));
  Enable(dialog, kTableValuesButton, row >= 0 && g_definitions->rows[row].type == kTableField);
}

// Lists the fields again and selects `number` (the first row when it is gone).
void FillDefinitions(HWND dialog, uint16_t number) {
  if (!g_definitions) return;
  ListUserFieldDefinitions(&g_definitions->rows);
  SendDlgItemMessage(dialog, kFieldList, LB_RESETCONTENT);
  int selected = 0;
  for (std::size_t i = 0; i < g_definitions->rows.size(); ++i) {
    const UserFieldRow& row = g_definitions->rows[i];
    SendDlgItemMessage(dialog, kFieldList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.name.c_str()));
    if (row.number == number) selected = static_cast<int>(i);
  }
  if (!g_definitions->rows.empty()) SendDlgItemMessage(dialog, kFieldList, LB_SETCURSEL, selected);
  UpdateDefinitionButtons(dialog);
}

// The open lists follow every change at once: the dialog stays over them.
void MarkChanged(HWND dialog) {
  SetDlgItemText(dialog, IDCANCEL, GetText(kCloseCaption));
  RefreshUserFieldLists();
}

void AddDefinition(HWND dialog) {
  DefinitionRecord definition;
  InitDefinitionRecord(&definition);
  if (!RunNewUserFieldDialog(dialog, kNewFieldFromDefinitions, &definition) || !definition.name[0]) return;
  if (const int status = InsertNewFieldDefinition(&definition)) {
    ShowMessage(kNotChangedMessage, 0, status);
    return;
  }
  MarkChanged(dialog);
  FillDefinitions(dialog, definition.fieldNumber);
}

// Edit changes the stored field; Copy stores a changed copy as a new field with
// the table's values.
void EditOrCopyDefinition(HWND dialog, bool copy) {
  const int row = SelectedRow(dialog);
  if (row < 0) return;
  const uint16_t number = g_definitions->rows[row].number;
  const uint8_t type = ReadFieldType(number, !copy);
  if (type == kUnreadableFieldType) {
    UnlockAllRecords(kDefinitionFile, MainFileTable());
    ShowInfoMessage(kFieldGoneMessage);
    FillDefinitions(dialog, number);
    return;
  }
  DefinitionRecord definition = DefinitionBuffer;
  NewFieldRun run;
  run.definition = &definition;
  run.editing = true;
  run.copy = copy;
  int status = 0;
  if (RunScreen(dialog, kNewFieldScreen, &NewFieldProc, &g_newField, &run) == IDOK && definition.name[0]) {
    if (copy) {
      status = InsertNewFieldDefinition(&definition);
      if (!status && type == kTableField) status = CopyTableFieldValues(number, definition.fieldNumber);
    } else {
      char key[256] = {};
      uint32_t length = kDefinitionRecordSize;
      status = UpdateRecord(kDefinitionFile, &definition, &length, key, 0, MainFileTable());
    }
    if (status) ShowMessage(kNotChangedMessage, 0, status);
    else MarkChanged(dialog);
  }
  UnlockAllRecords(kDefinitionFile, MainFileTable());
  FillDefinitions(dialog, copy && !status ? definition.fieldNumber : number);
}

void DeleteDefinition(HWND dialog) {
  const int row = SelectedRow(dialog);
  if (row < 0) return;
  const uint16_t number = g_definitions->rows[row].number;
  // One question covers the field and every value entries hold for it.
  if (!AskOkCancel(number == kCategoryFieldNumber ? kDeleteReservedQuestion : kDeleteQuestion, MB_DEFBUTTON2)) return;
  long deleted = 0;
  const int status = DeleteUserFieldWithValues(number, nullptr, &deleted);
  if (status == rm::kStatusRecordLocked) ShowInfoMessage(kFieldInUseMessage);
  else if (status == rm::kStatusKeyNotFound) ShowInfoMessage(kFieldGoneMessage);
  else if (status) ShowMessage(kNotChangedMessage, 0, status);
  else MarkChanged(dialog);
  const uint16_t before = row > 0 ? g_definitions->rows[row - 1].number : 0;
  FillDefinitions(dialog, status ? number : before);
}

void OpenTableValues(HWND dialog) {
  const int row = SelectedRow(dialog);
  if (row < 0) return;
  const uint16_t number = g_definitions->rows[row].number;
  if (ReadFieldType(number, true) == kTableField) {
    RunTableValuesEditor(dialog, 0, number, 0);
    MarkChanged(dialog);
  }
  UnlockAllRecords(kDefinitionFile, MainFileTable());
}

INT_PTR DefinitionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const PVSCREEN screen = PvGetScreen(dialog);
  switch (message) {
  case WM_INITDIALOG:
    CenterWindowOnScreen(dialog);
    PushHelpContext(kDefinitionsHelp);
    FillDefinitions(dialog, 0);
    SetCursor(nullptr);
    break;
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case kFieldList:
      if (HIWORD(wParam) == LBN_SELCHANGE) UpdateDefinitionButtons(dialog);
      if (HIWORD(wParam) == LBN_DBLCLK) {
        if (IsWindowEnabled(GetDlgItem(dialog, kTableValuesButton))) OpenTableValues(dialog);
        else if (IsWindowEnabled(GetDlgItem(dialog, kEditButton))) EditOrCopyDefinition(dialog, false);
      }
      return 1;
    case kAddButton:
      if (IsWindowEnabled(GetDlgItem(dialog, kAddButton))) AddDefinition(dialog);
      return 1;
    case kEditButton:
      if (IsWindowEnabled(GetDlgItem(dialog, kEditButton))) EditOrCopyDefinition(dialog, false);
      return 1;
    case kCopyButton:
      if (IsWindowEnabled(GetDlgItem(dialog, kCopyButton))) EditOrCopyDefinition(dialog, true);
      return 1;
    case kDeleteButton:
      if (IsWindowEnabled(GetDlgItem(dialog, kDeleteButton))) DeleteDefinition(dialog);
      return 1;
    case kTableValuesButton:
      if (IsWindowEnabled(GetDlgItem(dialog, kTableValuesButton))) OpenTableValues(dialog);
      return 1;
    case IDOK:
      PvEndScreen(screen, 1);
      return 1;
    default: break;
    }
    break;
  default: break;
  }
  return PvDefDialogProc(dialog, message, wParam, lParam);
}

}  // namespace

uint16_t NewFieldValueFormat(int type, int length, int decimals, bool annual) {
  int attribute = 0;
  switch (type) {
  case kDateField: attribute = annual ? 1 : 0; break;
  case kTextField: attribute = std::clamp(length, 1, kLongestTextField); break;
  case kNumericField: attribute = std::clamp(decimals, 0, kMostFieldDecimals); break;
  default: type = kTableField; break;
  }
  return static_cast<uint16_t>((type << 8) | attribute);
}

int RunNewUserFieldDialog(HWND owner, int mode, DefinitionRecord* definition) {
  NewFieldRun run;
  run.mode = mode;
  run.definition = definition;
  return RunScreen(owner, kNewFieldScreen, &NewFieldProc, &g_newField, &run) == IDOK;
}

int RunUserFieldDefinitions(HWND owner) {
  if (!(FieldDefinitionRights() & kFieldViewRight)) return 0;
  const int opened[] = {kUsersFile, kDefinitionFile, kFieldValueFile};
  int count = 0;
  for (int file : opened) {
    const char* ownerName = file == kUsersFile ? GetUsersFileOwnerName() : "";
    if (OpenDataFile(file, rm::kOpenNormal, ownerName, 0, MainFileTable(), 0)) break;
    ++count;
  }
  INT_PTR result = 0;
  if (count == 3) {
    DefinitionsRun run;
    result = RunScreen(owner, kDefinitionsScreen, &DefinitionsProc, &g_definitions, &run);
  }
  while (count > 0) CloseDataFile(opened[--count], MainFileTable());
  return result == 1 ? 1 : 0;
}

int RunTableValuesEditor(HWND owner, int fromLookup, uint16_t field, int textLimit) {
  ValuesRun run;
  run.field = field;
  run.fromLookup = fromLookup != 0;
  run.limit = textLimit <= 0 || textLimit > kDefinitionNameLength ? kDefinitionNameLength : textLimit;
  RunScreen(owner, kTableValuesScreen, &ValuesProc, &g_values, &run);
  return run.result;
}

int AskNewTableValueText(HWND owner, uint16_t, int textLimit, std::string* text) {
  text->clear();
  return RunFieldValueDialog(owner, 1, textLimit, text);
}

int RunFieldValueDialog(HWND owner, int mode, int textLimit, std::string* text) {
  ValueRun run;
  run.mode = mode;
  run.limit = textLimit <= 0 || textLimit > kDefinitionNameLength ? kDefinitionNameLength : textLimit;
  run.text = text;
  return RunScreen(owner, kFieldValueScreen, &FieldValueProc, &g_valueRun, &run) == IDOK;
}
