/*
 * Runs two check-list dialogs that attach user-defined fields to an entry. The field dialog offers
 * fields to add; on OK it walks the checked rows, opens the table dialog for a Table field and the
 * value editor for other types, and stores each given value with InsertFieldValue. The table
 * dialog stores its checked values the same way, unless an open editor handed it a pending list,
 * which then receives the choice instead. Both keep their rows in a vector in the list box's
 * order, so a list index is also a vector index.
 */
#include "preferences/field_pickers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "addressbook/entry/entry_field_values.h"
#include "addressbook/windows/categories_commands.h"
#include "addressbook/windows/field_value_editors.h"
#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/fields/multi_check_list_box.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/record_heads.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/window_messages.h"
#include "preferences/user_accounts.h"
#include "preferences/user_field_dialogs.h"
#include "preferences/user_field_store.h"

namespace {

constexpr int kCloseCaption = 900;
constexpr int kValueGoneMessage = 33132;
constexpr int kAddValueTitle = 207;

// Fills a check list with the rows' names and puts the caret on the first row.
void FillRows(HWND list, const std::vector<UserFieldRow>& rows) {
  // Names go in in vector order because the dialogs read rows_[i] for list index i. The reset also
  // drops the checks, so a caller that refills must set them again.
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (const UserFieldRow& row : rows) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.name.c_str()));
  if (!rows.empty()) {
    SendMessage(list, LB_SETSEL, 1, 0);
    SendMessage(list, LB_SETCARETINDEX, 0, 0);
  }
}

// The definition of a field as it is stored now: 0, or the status (4: another user
// deleted it, and the user is told).
int ReadCurrentDefinition(std::uint16_t field, DefinitionRecord* definition) {
  const int status = ReadDefinitionName(field, 0, nullptr);
  if (status == rm::kStatusKeyNotFound) ShowInfoMessage(kValueGoneMessage);
  // The read leaves its record in the shared DefinitionBuffer; the caller gets its own copy, which
  // later reads cannot change. On a failing status the caller's record stays untouched.
  if (status == 0) *definition = DefinitionBuffer;
  return status;
}

// A value the user gave: a date with any part, any number, a text that is not empty.
bool ValueGiven(int type, const FieldValueRecord& value) {
  // Just an empty text is turned down here. For the other types the result of the value editor,
  // which the caller tests first, decides alone.
  if (type == kTextField) return value.textValue[0] != '\0';
  return true;
}

// Common part of both dialogs: it ties the check list to the summary text, which is rebuilt from
// the list at each check change rather than kept up to date piece by piece.
class CheckListDialog : public CDialog {
 public:
  CheckListDialog(UINT templateId, QWidget* parent, int list, int summary)
      : CDialog(templateId, parent), listId_(list), summaryId_(summary) {}

  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == listId_ && HIWORD(wParam) == MultiCheckListBox::kCheckChangeNotification) {
      ShowSummary();
      return true;
    }
    return CDialog::OnCommand(wParam, lParam);
  }

 protected:
  bool AttachList() {
    // list_ has no value before this line, so a derived OnInitDialog must call AttachList before
    // it fills rows, sets checks or shows the summary.
    list_ = GetDlgItem(listId_);
    return checks_.Attach(list_);
  }
  void ShowSummary() { SetDlgItemText(GetSafeHwnd(), summaryId_, CheckedRowsSummary(list_, checks_)); }
  void EnableOk(bool enable) { EnableWindow(GetDlgItem(IDOK), enable); }
  // Used once a new field or value has been added from within the dialog: that addition is not
  // undone by leaving, so the button no longer promises to cancel.
  void CancelBecomesClose() { SetDlgItemText(GetSafeHwnd(), IDCANCEL, GetText(kCloseCaption)); }

  int listId_;
  int summaryId_;
  HWND list_;
  MultiCheckListBox checks_;
};

// Works in one of two modes, chosen by pending_. Over stored values, rows the entry holds are
// checked and disabled, and OK inserts the other checked rows. Over a pending list no row is
// disabled and OK inserts nothing.
class TableValuesDialog : public CheckListDialog {
 public:
  // With `pending` (an open editor's unsaved values) the dialog works on that list
  // alone; without it, on the values stored for the entry.
  TableValuesDialog(QWidget* parent, std::uint16_t field, std::string name, std::string entryId,
                    std::uint16_t contact, EditorFieldValues* pending = nullptr)
      : CheckListDialog(kTableValuesPicker, parent, kTableValuesList, kTableValuesSummary),
        field_(field),
        name_(std::move(name)),
        entryId_(std::move(entryId)),
        contact_(contact),
        pending_(pending) {}

  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    if (!AttachList()) return false;
    SetDlgItemText(GetSafeHwnd(), kTableValuesName, name_);
    // Must come before the OK button is set below, which looks at whether rows_ is empty.
    Reload({});
    // A new value needs the insert right; for the category field the user must be the master as
    // well.
    bool mayAdd = (FieldDefinitionRights() & kFieldInsertRight) != 0;
    if (field_ == kCategoryFieldNumber) mayAdd = mayAdd && CurrentUserIsMaster();
    EnableWindow(GetDlgItem(kTableValuesNewValue), mayAdd);
    // The reserved field's values are stored only with its own rights.
    EnableWindow(GetDlgItem(IDOK), field_ == kCategoryFieldNumber ? HoldsReservedFieldRights() : !rows_.empty());
    return true;
  }

  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kTableValuesNewValue && HIWORD(wParam) == BN_CLICKED) {
      AddValue();
      return true;
    }
    return CheckListDialog::OnCommand(wParam, lParam);
  }

  void OnOK() override {
    WaitCursorOn();
    std::vector<std::pair<std::string, std::uint16_t>> offered;
    std::set<std::uint16_t> chosen;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      // A disabled row is one the entry already holds, so skipping it keeps the same value from
      // being inserted twice.
      if (!checks_.GetCheck(i) || !checks_.IsEnabled(i)) continue;
      // Another user may have deleted the value meanwhile.
      const int status = ReadDefinitionName(field_, rows_[i].number, nullptr);
      if (status == rm::kStatusKeyNotFound) {
        ShowInfoMessage(kValueGoneMessage);
        continue;
      }
      // Unlike a deleted value, which is skipped, another error ends the loop. Rows inserted
      // before it stay stored, and the dialog still closes.
      if (status) break;
      if (pending_) {
        offered.emplace_back(rows_[i].name, rows_[i].number);
        chosen.insert(rows_[i].number);
        continue;
      }
      FieldValueRecord value;
      // A table value has no content of its own: the record carries the field number and the
      // number of the chosen value.
      InitFieldValueRecord(kNoFieldValue, &value);
      value.fieldNumber = field_;
      value.subNumber = rows_[i].number;
      if (InsertFieldValue(&value) != 0) break;
    }
    if (pending_) ApplyChosenTableValues(pending_, field_, offered, chosen);
    WaitCursorOff();
    CDialog::OnOK();
  }

 private:
  // Fills the list from the stored values, keeping the checks given so far.
  void Reload(const std::vector<std::uint16_t>& checked) {
    ListTableFieldValues(field_, &rows_);
    FillRows(list_, rows_);
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      const std::uint16_t sub = rows_[i].number;
      // With a pending list, EntryHoldsFieldValue is not asked, since the dialog was opened
      // without an entry. A row is checked if the list holds it or it was checked before the
      // refill.
      if (pending_) {
        if (PendingHolds(sub) || std::find(checked.begin(), checked.end(), sub) != checked.end())
          checks_.SetCheck(i, 1);
        continue;
      }
      // A value the entry holds cannot be unchecked here.
      if (EntryHoldsFieldValue(entryId_.c_str(), contact_, field_, sub)) {
        checks_.SetCheck(i, 1);
        // Disabling also marks the row for OnOK and AddValue, which pass over it. If the entry
        // holds value 3 and 5 was checked by hand, row 3 returns checked and shut, row 5 checked
        // and free.
        checks_.Enable(i, false);
      } else if (std::find(checked.begin(), checked.end(), sub) != checked.end()) {
        checks_.SetCheck(i, 1);
      }
    }
    ShowSummary();
  }

  bool PendingHolds(std::uint16_t sub) const {
    // For a table field, sequence is compared with the value's number. A value in state 1 does not
    // count as held.
    for (const EditorFieldValue& v : *pending_)
      if (v.fieldNumber == field_ && v.sequence == sub && v.state != 1) return true;
    return false;
  }

  void AddValue() {
    // Collects value numbers, not list positions, because a new value may shift the rows. Disabled
    // rows are left out: Reload finds them again from the entry.
    std::vector<std::uint16_t> checked;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
      if (checks_.GetCheck(i) && checks_.IsEnabled(i)) checked.push_back(rows_[i].number);
    // The list's item data hold the checks: it is filled again from the store.
    const std::uint16_t sub = AddTableValue(GetSafeHwnd(), list_, field_);
    // Zero means no value was added; the list is still refilled, with the earlier checks put back.
    if (!sub) {
      Reload(checked);
      return;
    }
    checked.push_back(sub);
    Reload(checked);
    CancelBecomesClose();
    // OK may have been shut because the list was empty, and now there is a row. For the category
    // field it depends on the user's rights, which adding a value does not change.
    if (field_ != kCategoryFieldNumber) EnableOk(true);
  }

  std::uint16_t field_;
  std::string name_;
  std::string entryId_;
  std::uint16_t contact_;
  EditorFieldValues* pending_;
  std::vector<UserFieldRow> rows_;
};

// Collects the fields to add first and asks for their values after OK, one checked row after
// another.
class AddUserFieldsDialog : public CheckListDialog {
 public:
  AddUserFieldsDialog(QWidget* parent, char kind, std::string entryId, std::uint16_t contact)
      : CheckListDialog(kAddFieldsPicker, parent, kAddFieldsList, kAddFieldsSummary),
        kind_(kind),
        entryId_(std::move(entryId)),
        contact_(contact) {}

  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    if (!AttachList()) return false;
    FieldsToAddToEntry(kind_, entryId_.c_str(), contact_, &rows_);
    FillRows(list_, rows_);
    ShowSummary();
    EnableOk(!rows_.empty());
    EnableWindow(GetDlgItem(kAddFieldsNewField), (FieldDefinitionRights() & kFieldInsertRight) != 0);
    return true;
  }

  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kAddFieldsNewField && HIWORD(wParam) == BN_CLICKED) {
      AddField();
      return true;
    }
    return CheckListDialog::OnCommand(wParam, lParam);
  }

  void OnOK() override {
    // The value dialogs opened in the loop are owned by this one, which therefore closes only
    // after the loop, in CDialog::OnOK.
    const HWND self = GetSafeHwnd();
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      if (!checks_.GetCheck(i)) continue;
      DefinitionRecord definition;
      if (ReadCurrentDefinition(rows_[i].number, &definition) != 0) continue;
      // The type comes from the definition just read, not from the row, which was filled when the
      // dialog opened.
      const int type = FieldTypeOf(definition);
      if (type == kTableField) {
        ShowTableFieldValuesDialog(self, rows_[i].number, rows_[i].name.c_str(), entryId_.c_str(), contact_);
        continue;
      }
      FieldValueRecord value;
      InitFieldValueRecord(type, &value);
      value.fieldNumber = rows_[i].number;
      // Cancelling the editor or leaving a text empty passes over this field alone; the loop goes
      // on to the next checked row.
      if (!EditFieldValueDialog(self, kAddValueTitle, true, definition, &value) || !ValueGiven(type, value)) continue;
      if (InsertFieldValue(&value) != 0) break;
    }
    CDialog::OnOK();
  }

 private:
  void AddField() {
    DefinitionRecord definition;
    InitDefinitionRecord(&definition);
    if (!RunNewUserFieldDialog(GetSafeHwnd(), kNewFieldFromEntry, &definition) || definition.name[0] == '\0') return;
    // The definition is stored at once, before OK, so it remains even if the dialog is then left
    // without adding the field to the entry.
    if (InsertNewFieldDefinition(&definition) != 0) return;
    std::vector<int> checked;
    // Positions are enough here because the new row goes on the end. With checks 1, 0, 1 the
    // refilled list has four rows: 0 to 2 get their checks back and row 3 starts unchecked.
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) checked.push_back(checks_.GetCheck(i));
    rows_.push_back({definition.fieldNumber, FieldText(definition.name, sizeof definition.name),
                     FieldTypeOf(definition), definition.appliesTo, false});
    FillRows(list_, rows_);
    for (int i = 0; i < static_cast<int>(checked.size()); ++i) checks_.SetCheck(i, checked[i]);
    // FillRows has selected row 0, so the selection is cleared (index -1 means all rows) before
    // the new last row gets selection and caret.
    const int added = static_cast<int>(rows_.size()) - 1;
    ::SendMessage(list_, LB_SETSEL, 0, -1);
    ::SendMessage(list_, LB_SETSEL, 1, added);
    ::SendMessage(list_, LB_SETCARETINDEX, static_cast<WPARAM>(added), 0);
    ShowSummary();
    CancelBecomesClose();
    EnableOk(true);
  }

  char kind_;
  std::string entryId_;
  std::uint16_t contact_;
  std::vector<UserFieldRow> rows_;
};

void RunAddUserFields(HWND parent, char entryType, const char* entryId, std::uint16_t contact) {
  ShowAddUserFieldsDialog(parent, entryType, entryId, contact);
}

}  // namespace

int ShowAddUserFieldsDialog(HWND owner, char entryKind, const char* entryId, std::uint16_t contact) {
  AddUserFieldsDialog dialog(owner.widget(), entryKind, entryId, contact);
  return static_cast<int>(dialog.DoModal());
}

int ShowTableFieldValuesDialog(HWND owner, std::uint16_t field, const char* fieldName, const char* entryId,
                               std::uint16_t contact) {
  TableValuesDialog dialog(owner.widget(), field, fieldName, entryId, contact);
  dialog.DoModal();
  // The result is the same after OK and Cancel, so a caller cannot tell from it whether values
  // were stored.
  return 0;
}

int ShowPendingTableValuesDialog(HWND owner, std::uint16_t field, const char* fieldName, EditorFieldValues* pending) {
  TableValuesDialog dialog(owner.widget(), field, fieldName, "", 0, pending);
  dialog.DoModal();
  return 0;
}

void InstallFieldPickers() {
  SetAddUserFieldsRunner(&RunAddUserFields);
  TableValuesPickerRunner = &ShowPendingTableValuesDialog;
}
