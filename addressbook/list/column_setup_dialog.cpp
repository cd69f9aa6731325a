/*
 * Runs the dialogs in which a user picks, creates, copies, changes or deletes stored column
 * set-ups, and the command that applies the pick to a list. RunColumnSetupCommand gets a set-up
 * number from the set-up dialog or from a name lookup, hands it to the caller's apply function,
 * then keeps it as the user's. The set-up dialog opens the chooser, which edits a
 * ColumnChooserModel in memory; the model becomes a stored body only after the chooser returns 1.
 * Stored changes take effect at once, so cancelling the set-up dialog cancels the choice but not
 * them.
 */
#include "addressbook/list/column_setup_dialog.h"

#include <cstdlib>

#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/help_context.h"
#include "addressbook/list/private/module_text.h"
#include "addressbook/list/private/ok_cancel_dialog.h"
#include "core/text_store.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

// Holds the list kind of the latest command: set before the lookup or dialog starts and left in
// place afterwards.
int ColumnSetupListKind = 0;

namespace {

constexpr std::uint16_t kSetupHelp = 51241;
constexpr std::uint16_t kChooserHelp = 51352;
constexpr std::uint16_t kHeadingHelp = 51353;
constexpr int kHiddenCheckBox = 103;
// Three digits at most, in step with the limit of 3 characters set on the width field.
constexpr int kWidestHeadingWidth = 999;
// The stored forms of the separator choices after the field's own label.
constexpr const char* kSeparators[] = {", ", "  ", " ", "", "-", "/"};

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }

// For list boxes only, as a combo box needs CB_GETCURSEL. Without a selection the result is
// LB_ERR, -1, which callers test as a negative index.
int Selection(HWND dialog, int id) { return static_cast<int>(SendMessage(GetDlgItem(dialog, id), LB_GETCURSEL)); }

// Returns the place the list box gave the item, or a negative value when it could not add it. The
// data is attached to that returned place, so it stays right where the list box decides the order
// itself.
int AddListItem(HWND list, const std::string& text, int data, int at = -1)
{
    const LRESULT index = at < 0 ? SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()))
                                 : SendMessage(list, LB_INSERTSTRING, at, reinterpret_cast<LPARAM>(text.c_str()));
    if (index >= 0) SendMessage(list, LB_SETITEMDATA, index, data);
    return static_cast<int>(index);
}

// ---- Dialog 151 -----------------------------------------------------------------------

struct SetupDialog {
    HWND dialog;
    int listKind = 0;
    // Set by Choose alone; 0 stands for no choice and is what the command takes as cancelled.
    int chosen = 0;

    HWND List() const { return GetDlgItem(dialog, kSetupListField); }
    // The number comes from the item's data and not from its place, so the order of the list does
    // not matter. 0 means that nothing is selected.
    int SelectedNumber() const
    {
        const int index = Selection(dialog, kSetupListField);
        return index < 0 ? 0 : static_cast<int>(SendMessage(List(), LB_GETITEMDATA, index));
    }
    void UpdateButtons() const
    {
        // The New button is left out because it needs no selection. This must run after code that
        // moves the selection, since setting it by message sends no LBN_SELCHANGE.
        const bool selected = Selection(dialog, kSetupListField) >= 0;
        for (int id : {IDOK, kSetupChangeButton, kSetupDeleteButton, kSetupCopyButton}) Enable(dialog, id, selected);
    }
    // Rebuilds the list and selects the set-up with this number. If it is not listed, selectFirst
    // decides between the first item and no selection; a select value of -1 clears the selection.
    void Fill(int number, bool selectFirst) const
    {
        SendMessage(List(), LB_RESETCONTENT);
        int select = -1;
        for (const ColumnSetupHead& head : ListVisibleColumnSetups()) {
            const int index = AddListItem(List(), head.name, head.number);
            if (index < 0) break;
            if (select < 0 && head.number == number) select = index;
        }
        if (select < 0 && selectFirst && SendMessage(List(), LB_GETCOUNT) > 0) select = 0;
        SendMessage(List(), LB_SETCURSEL, select);
    }
    // Gives the Cancel button its closing caption, because from here on leaving the dialog no
    // longer takes back what was done.
    void Changed() const { SetDlgItemText(dialog, IDCANCEL, GetText(kTextCloseCaption)); }
    void ShowStored(int number) const
    {
        Fill(number, false);
        UpdateButtons();
        Changed();
    }

    // A new set-up starts as private. Nothing is stored until the chooser is accepted, and the
    // list is refilled only after status 0, with the new number selected.
    void New()
    {
        std::string name;
        int privateFlag = 1;
        ColumnChooserModel model;
        if (!ChooseColumnFields(dialog, &name, &privateFlag, &model, true)) return;
        int number = 0;
        const int status = StoreNewColumnSetup(name, privateFlag, model.ToBody(), &number);
        ReportColumnSetupRefusal(status, {});
        if (status == 0) ShowStored(number);
    }
    // Both commands start from the stored body. A copy goes under a new number owned by the
    // current user, so it needs no right to change the original; a change keeps the number.
    void ChangeOrCopy(bool copy)
    {
        const int number = SelectedNumber();
        ColumnSetupHead head;
        ColumnSetupBody body;
        if (!number || ReadColumnSetup(number, &head, &body) != 0) return;
        ColumnChooserModel model;
        model.Load(body);
        std::string name = head.name;
        int privateFlag = head.privateFlag;
        // Another user's set-up is refused before the user spends work on it.
        if (!copy && !MayChangeColumnSetup(head)) {
            ReportColumnSetupRefusal(kColumnSetupNotOwner, head.owner);
            return;
        }
        // The last argument is false for a copy too: true would make the chooser start a new model
        // and lose the columns just loaded.
        if (!ChooseColumnFields(dialog, &name, &privateFlag, &model, false)) return;
        // For a change this stays the old number; for a copy StoreNewColumnSetup replaces it, so
        // the list then selects the copy.
        int stored = number;
        const int status = copy ? StoreNewColumnSetup(name, privateFlag, model.ToBody(), &stored)
                                : ChangeStoredColumnSetup(number, name, privateFlag, model.ToBody());
        ReportColumnSetupRefusal(status, head.owner);
        if (status == 0) ShowStored(stored);
    }
    void Delete()
    {
        const int number = SelectedNumber();
        if (!number) return;
        if (!AskOkCancel(kTextDeleteSetupQuestion, MB_DEFBUTTON2)) return;
        ColumnSetupHead head;
        // Read before the deletion, for the owner's name that a refusal message may need; the body
        // is not wanted.
        ReadColumnSetup(number, &head, nullptr);
        const int status = DeleteStoredColumnSetup(number);
        if (status != 0) {
            ReportColumnSetupRefusal(status, head.owner);
            return;
        }
        const int index = Selection(dialog, kSetupListField);
        SendMessage(List(), LB_DELETESTRING, index);
        const int count = static_cast<int>(SendMessage(List(), LB_GETCOUNT));
        // Selects the item before the deleted one: after deleting place 2, place 1 is selected;
        // after deleting place 0, the new first item. With an empty list the focus goes to the
        // list box, because UpdateButtons is about to disable the Delete button that may hold it.
        if (count > 0) SendMessage(List(), LB_SETCURSEL, index > 0 ? index - 1 : 0);
        else SetFocus(List());
        UpdateButtons();
        Changed();
    }
    void Choose()
    {
        chosen = SelectedNumber();
        if (!chosen) return;
        Changed();
        EndDialog(dialog, 1);
    }
};

int RunSetupDialog(HWND owner, int setupNumber, int listKind)
{
    SetupDialog state;
    state.listKind = listKind;
    // The state is captured by reference, which holds because the modal call returns before this
    // function does. The handle is set on each message, as the first ones arrive while
    // DialogBoxParam is still running.
    auto procedure = [&state, setupNumber](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        state.dialog = dialog;
        if (message == WM_INITDIALOG) {
            // Hiding alone would leave the control's keyboard mnemonic working, so it is disabled
            // as well.
            ShowWindow(GetDlgItem(dialog, kHiddenCheckBox), false);
            Enable(dialog, kHiddenCheckBox, false);
            state.Fill(setupNumber, true);
            state.UpdateButtons();
            return 1;
        }
        if (message != WM_COMMAND) return 0;
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        switch (id) {
        case kSetupListField:
            if (code == LBN_SELCHANGE) state.UpdateButtons();
            else if (code == LBN_DBLCLK) state.Choose();
            return 1;
        case IDOK: state.Choose(); return 1;
        case IDCANCEL: EndDialog(dialog, 0); return 1;
        case kSetupNewButton: state.New(); return 1;
        case kSetupChangeButton: state.ChangeOrCopy(false); return 1;
        case kSetupCopyButton: state.ChangeOrCopy(true); return 1;
        case kSetupDeleteButton: state.Delete(); return 1;
        default: return 0;
        }
    };
    PushHelpContext(kSetupHelp);
    const INT_PTR result = DialogBoxParam(nullptr, ResourceId(kColumnSetupDialog), owner, procedure, 0);
    PopHelpContext();
    if (result < 0) ReportDialogCreateFailure();
    // 1 comes only from Choose; cancelling and a failed creation both give 0.
    return result == 1 ? state.chosen : 0;
}

// ---- Dialog 258 -----------------------------------------------------------------------

struct ChooserDialog {
    HWND dialog;
    ColumnChooserModel* model = nullptr;
    // Add uses the place in the field list directly as an index into this vector, so the list must
    // keep the same order.
    std::vector<ChooserField> offered;
    // Set just before EndDialog. A late CBN_KILLFOCUS while the dialog closes must not write to
    // the model any more.
    bool ending = false;

    HWND Item(int id) const { return GetDlgItem(dialog, id); }
    ChooserColumn& Column() const { return model->columns[model->current]; }
    int SelectedField() const { return Selection(dialog, kChooserColumnFields); }

    // The number shown counts from 1: index 2 with the heading City gives "3  City". A column
    // without fields shows the numbered text even if it has a heading.
    std::string ColumnCaption(int index) const
    {
        const ChooserColumn& column = model->columns[index];
        const std::string heading =
            column.fields.empty() ? FormatText(GetText(kTextColumnNumber), index + 1) : column.heading;
        return std::to_string(index + 1) + "  " + heading;
    }
    void FillColumns() const
    {
        SendMessage(Item(kChooserColumnList), LB_RESETCONTENT);
        for (int i = 0; i < kChooserColumns; ++i) AddListItem(Item(kChooserColumnList), ColumnCaption(i), i);
        // Refilling drops the selection, so it is set again from the model. The message sends no
        // LBN_SELCHANGE and therefore does not lead back into SelectColumn.
        SendMessage(Item(kChooserColumnList), LB_SETCURSEL, model->current);
    }
    void FillFieldList() const
    {
        for (size_t i = 0; i < offered.size(); ++i)
            AddListItem(Item(kChooserFieldList), offered[i].name, static_cast<int>(i));
    }
    void Preview() const
    {
        std::string text;
        for (const std::string& line : model->PreviewLines(model->current)) text += line + "\n";
        SetDlgItemText(dialog, kChooserPreview, text);
        // OK is available only while the model yields at least one line per row; the IDOK case
        // tests the same condition again.
        Enable(dialog, IDOK, model->RowLines() > 0);
    }
    // The label choices of the selected field: its own label first, then the
    // separators; the edit shows the label it has.
    void ShowLabelChoices() const
    {
        // The place in the list box is also the index into the column's fields, so that list must
        // match the model before this is called. A label can be edited only when the column has
        // more than one field.
        const int place = SelectedField();
        const int count = static_cast<int>(Column().fields.size());
        Enable(dialog, kChooserLabelCombo, count > 1);
        Enable(dialog, kChooserRemoveButton, place >= 0);
        HWND combo = Item(kChooserLabelCombo);
        SendMessage(combo, CB_RESETCONTENT);
        if (place < 0) {
            SetDlgItemText(dialog, kChooserLabelCombo, "");
            return;
        }
        const ChooserField& field = Column().fields[place];
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DefaultFieldLabel(field).c_str()));
        // The order matters: item 0 is the field's own label and item n is separator n - 1, which
        // is how the CBN_SELCHANGE case reads the index.
        for (int i = 0; i < 6; ++i) {
            const std::string shown = StringModuleText(kTextFirstSeparatorName + i);
            SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        }
        // Comes after the reset and the additions, since CB_RESETCONTENT also clears the edit. A
        // separator appears here in its stored form, not by its name.
        SetDlgItemText(dialog, kChooserLabelCombo, field.label);
    }
    // The stored text of a label: a separator's shown name stands for the separator.
    static std::string StoredLabel(const std::string& shown)
    {
        // The shown names and kSeparators run in parallel: the name at offset 5 gives "/". Text
        // that matches no name is kept as typed, so a separator read back from the edit in its
        // stored form passes through unchanged.
        for (int i = 0; i < 6; ++i)
            if (shown == StringModuleText(kTextFirstSeparatorName + i)) return kSeparators[i];
        return shown.substr(0, kChooserLabelLength);
    }
    void StoreLabel(const std::string& shown)
    {
        if (ending) return;
        // The label goes to the selected field of the current column, so this has to run before
        // either of the two changes.
        model->SetLabel(SelectedField(), StoredLabel(shown));
        Preview();
    }
    // Redraws everything that depends on the current column and selects its first field. Callers
    // that want another field selected do so afterwards and call ShowLabelChoices again.
    void ShowColumn()
    {
        HWND fields = Item(kChooserColumnFields);
        SendMessage(fields, LB_RESETCONTENT);
        for (size_t i = 0; i < Column().fields.size(); ++i)
            AddListItem(fields, Column().fields[i].name, static_cast<int>(i));
        if (!Column().fields.empty()) SendMessage(fields, LB_SETCURSEL, 0);
        ShowLabelChoices();
        FillColumns();
        Preview();
    }
    void SelectColumn(int index)
    {
        if (index < 0 || index >= kChooserColumns) return;
        // Must precede the change of model->current; otherwise the text in the edit would land in
        // the newly selected column.
        StoreLabel(GetDlgItemText(dialog, kChooserLabelCombo));
        model->current = index;
        ShowColumn();
    }
    void Add()
    {
        const int pick = Selection(dialog, kChooserFieldList);
        if (pick < 0) return;
        // The selected field's place, or -1, goes along as the position. A negative answer means
        // the field was not taken, and the message is shown with the display left as it was.
        const int place = model->Add(offered[static_cast<size_t>(pick)], SelectedField());
        if (place < 0) {
            ShowInfoMessage(kMessageColumnFull);
            return;
        }
        ShowColumn();
        SendMessage(Item(kChooserColumnFields), LB_SETCURSEL, place);
        ShowLabelChoices();
    }
    void Remove()
    {
        const int next = model->Remove(SelectedField());
        ShowColumn();
        if (next >= 0) {
            SendMessage(Item(kChooserColumnFields), LB_SETCURSEL, next);
            ShowLabelChoices();
        } else {
            // With no field left to select, ShowLabelChoices has disabled the Remove button, so
            // the focus moves on: to Add when a field is picked in the field list, else to that
            // list.
            SetFocus(Item(Selection(dialog, kChooserFieldList) >= 0 ? kChooserAddButton : kChooserFieldList));
        }
    }
    void Move(int direction)
    {
        // Saves the typed label first, as ShowColumn reloads the edit from the model.
        StoreLabel(GetDlgItemText(dialog, kChooserLabelCombo));
        if (!model->Move(direction)) {
            PlayEventSound(0);
            return;
        }
        ShowColumn();
    }
    void Heading()
    {
        // Works on copies, so a cancelled heading dialog leaves the column as it was. Only the
        // column list shows the heading, hence no new preview.
        std::string heading = Column().heading;
        int width = Column().width;
        if (AskColumnHeading(dialog, &heading, &width)) {
            Column().heading = heading;
            Column().width = width;
            FillColumns();
        }
    }
};

}  // namespace

// Returns 1 when accepted. The model is edited in place and may have changed even when 0 is
// returned, so a caller must then drop it; *name and *privateFlag are written on acceptance only.
int ChooseColumnFields(HWND owner, std::string* name, int* privateFlag, ColumnChooserModel* model, bool newSetup)
{
    if (newSetup) model->StartNew();
    ChooserDialog state;
    state.model = model;
    state.offered = OfferedChooserFields();
    auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        state.dialog = dialog;
        if (message == WM_INITDIALOG) {
            SendMessage(GetDlgItem(dialog, kChooserNameField), EM_LIMITTEXT, kColumnSetupNameLength);
            SendMessage(GetDlgItem(dialog, kChooserLabelCombo), CB_LIMITTEXT, kChooserLabelLength);
            SetDlgItemText(dialog, kChooserNameField, *name);
            CheckDlgButton(dialog, *privateFlag ? kChooserPrivateRadio : kChooserSharedRadio, BST_CHECKED);
            state.FillFieldList();
            Enable(dialog, kChooserAddButton, false);
            // Column() indexes with model->current, so it must be set before ShowColumn.
            model->current = 0;
            state.ShowColumn();
            SetFocus(GetDlgItem(dialog, kChooserNameField));
            return 1;
        }
        if (message != WM_COMMAND) return 0;
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        switch (id) {
        case kChooserColumnList:
            if (code == LBN_SELCHANGE) state.SelectColumn(Selection(dialog, kChooserColumnList));
            else if (code == LBN_DBLCLK) state.Heading();
            return 1;
        case kChooserFieldList:
            if (code == LBN_SELCHANGE) Enable(dialog, kChooserAddButton, Selection(dialog, kChooserFieldList) >= 0);
            else if (code == LBN_DBLCLK) state.Add();
            return 1;
        case kChooserColumnFields:
            if (code == LBN_SELCHANGE) {
                state.ShowLabelChoices();
                state.Preview();
            } else if (code == LBN_DBLCLK) {
                state.Remove();
            }
            return 1;
        case kChooserLabelCombo:
            if (code == CBN_SELCHANGE) {
                // The edit does not yet hold the picked text when CBN_SELCHANGE arrives, so the
                // label is worked out from the index: item 3 is the name at offset 2, stored as
                // one space.
                const int item = static_cast<int>(SendMessage(GetDlgItem(dialog, kChooserLabelCombo), CB_GETCURSEL));
                const int place = state.SelectedField();
                if (item == 0 && place >= 0) state.StoreLabel(DefaultFieldLabel(model->columns[model->current].fields[place]));
                else if (item > 0) state.StoreLabel(StringModuleText(kTextFirstSeparatorName + item - 1));
            } else if (code == CBN_KILLFOCUS) {
                // A click in the column's field list takes the focus before it moves the
                // selection, so the typed text still goes to the field it was meant for.
                state.StoreLabel(GetDlgItemText(dialog, kChooserLabelCombo));
            }
            return 1;
        case kChooserAddButton: state.Add(); return 1;
        case kChooserRemoveButton: state.Remove(); return 1;
        case kChooserHeadingButton: state.Heading(); return 1;
        case kChooserMoveLeft: state.Move(-1); return 1;
        case kChooserMoveRight: state.Move(1); return 1;
        case IDOK: {
            // Enter can accept the dialog while the label combo still has the focus, so no
            // CBN_KILLFOCUS has stored the text yet.
            state.StoreLabel(GetDlgItemText(dialog, kChooserLabelCombo));
            if (model->RowLines() == 0) return 1;
            // A set-up that would not fit its record is refused here, before the
            // caller writes anything; the dialog stays open for the user to cut it.
            if (!ColumnSetupBodyFits(model->ToBody())) {
                ShowInfoMessage(kMessageSetupTooLarge);
                return 1;
            }
            *name = GetDlgItemText(dialog, kChooserNameField).substr(0, kColumnSetupNameLength);
            *privateFlag = IsDlgButtonChecked(dialog, kChooserPrivateRadio) ? 1 : 0;
            state.ending = true;
            EndDialog(dialog, 1);
            return 1;
        }
        case IDCANCEL:
            state.ending = true;
            EndDialog(dialog, 0);
            return 1;
        default: return 0;
        }
    };
    PushHelpContext(kChooserHelp);
    const INT_PTR result = DialogBoxParam(nullptr, ResourceId(kColumnChooserDialog), owner, procedure, 0);
    PopHelpContext();
    if (result < 0) ReportDialogCreateFailure();
    return result == 1 ? 1 : 0;
}

// *heading and *width change only when the input is accepted; a refused width keeps the dialog
// open with the focus on that field.
int AskColumnHeading(HWND owner, std::string* heading, int* width)
{
    const auto init = [&](HWND dialog) {
        SendMessage(GetDlgItem(dialog, kHeadingTextField), EM_LIMITTEXT, kChooserLabelLength);
        // The limit applies to typing, not to text set by the program: a width of 1200 would
        // appear in full and then be refused by accept.
        SendMessage(GetDlgItem(dialog, kHeadingWidthField), EM_LIMITTEXT, 3);
        SetDlgItemText(dialog, kHeadingTextField, *heading);
        SetDlgItemText(dialog, kHeadingWidthField, std::to_string(*width));
    };
    const auto accept = [&](HWND dialog) {
        const std::string typed = GetDlgItemText(dialog, kHeadingWidthField);
        char* end = nullptr;
        const long value = std::strtol(typed.c_str(), &end, 10);
        // strtol gives 0 for an empty text with the end at its terminator, so empty input needs
        // its own test. "12x" fails at the x, and "-5" fits the three characters but fails the
        // range test.
        if (typed.empty() || *end != '\0' || value < 0 || value > kWidestHeadingWidth) {
            SetFocus(GetDlgItem(dialog, kHeadingWidthField));
            return false;
        }
        *heading = GetDlgItemText(dialog, kHeadingTextField).substr(0, kChooserLabelLength);
        *width = static_cast<int>(value);
        return true;
    };
    return RunOkCancelDialog(owner, kColumnHeadingDialog, kHeadingHelp, init, accept);
}

int RunColumnSetupCommand(HWND owner, int setupNumber, int listKind, const std::string* commandName,
                          const ApplyColumnSetupFunction& apply)
{
    ColumnSetupListKind = listKind;
    // With a command name no dialog opens, and owner and setupNumber are not used. A name that is
    // not found gives 0, just as a cancelled dialog does.
    const int chosen = commandName ? FindColumnSetupByName(*commandName) : RunSetupDialog(owner, setupNumber, listKind);
    if (!chosen) return 0;
    // apply may be empty; the choice is then only kept for the user. Otherwise the list gets its
    // columns before the number is remembered.
    if (apply) apply(chosen);
    RememberUserColumnSetup(listKind, chosen);
    return 1;
}

// Returns 0 on success and -100 for an empty name or one that no visible set-up has, the reverse
// of RunColumnSetupCommand, where 0 means nothing was chosen.
int SetListColumnsByCommand(const std::string& name, int listKind, const ApplyColumnSetupFunction& apply)
{
    constexpr int kBadName = -100;
    if (name.empty()) return kBadName;
    return RunColumnSetupCommand(HWND(), 0, listKind, &name, apply) ? 0 : kBadName;
}
