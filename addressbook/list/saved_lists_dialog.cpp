/*
 * Runs the dialog of saved lists and the small dialog that asks for a list's name and type.
 * Renaming, deleting, importing, exporting and the last-used mark take effect at once while the
 * dialog stays open. Showing a list, saving over one and saving a new one need the list window, so
 * they are only noted in the caller's SavedListChoice, and RunSavedListsDialog carries them out
 * after the dialog has closed.
 */
#include "addressbook/list/saved_lists_dialog.h"

#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/saved_entry_lists.h"
#include "addressbook/list/saved_list_files.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "addressbook/list/private/module_text.h"
#include "addressbook/list/private/ok_cancel_dialog.h"
#include "core/text_store.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr std::uint16_t kListsHelp = 51242;
constexpr std::uint16_t kNameHelp = 51243;

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }

// Lives on the stack of AskSavedListChoice for as long as the dialog is open. The dialog handle is
// set anew with each message, before any method runs. The lists themselves are not kept here: each
// list box item carries its list's number as item data.
struct ListsDialog {
    HWND dialog;
    SavedListChoice* choice = nullptr;

    HWND List() const { return GetDlgItem(dialog, kSavedListField); }
    int Selection() const { return static_cast<int>(SendMessage(List(), LB_GETCURSEL)); }
    int SelectedNumber() const
    {
        // LB_GETCURSEL answers -1 when nothing is selected; that becomes number 0, which the
        // methods below treat as no list.
        const int index = Selection();
        return index < 0 ? 0 : static_cast<int>(SendMessage(List(), LB_GETITEMDATA, index));
    }
    // Reads the lists afresh and selects the one with this number, as positions may have changed.
    // When the number is not found, as with 0 at the start, select stays -1, which clears the
    // selection.
    void Fill(int number) const
    {
        SendMessage(List(), LB_RESETCONTENT);
        int select = -1;
        for (const SavedListHead& head : ListVisibleSavedLists()) {
            const LRESULT index = SendMessage(List(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(head.name.c_str()));
            if (index < 0) break;
            SendMessage(List(), LB_SETITEMDATA, index, head.number);
            if (head.number == number) select = static_cast<int>(index);
        }
        SendMessage(List(), LB_SETCURSEL, select);
        UpdateButtons();
    }
    // Must be called after each selection made in code, since LB_SETCURSEL sends no LBN_SELCHANGE.
    // New and Import are not in the list, because they need no selected list and must work when
    // there are none.
    void UpdateButtons() const
    {
        const bool selected = Selection() >= 0;
        for (int id : {IDOK, kSavedListReplaceButton, kSavedListRenameButton, kSavedListDeleteButton,
                       kSavedListLastUsedBox, kSavedListExportButton})
            Enable(dialog, id, selected);
        CheckDlgButton(dialog, kSavedListLastUsedBox,
                       selected && SelectedNumber() == GetLastUsedListNumber() ? BST_CHECKED : BST_UNCHECKED);
    }
    // Once something has been changed the button can no longer take it back, so its caption turns
    // from cancelling to closing.
    void Changed() const { SetDlgItemText(dialog, IDCANCEL, GetText(kTextCloseCaption)); }
    // The number is read while the list box still exists. EndDialog's 1 tells AskSavedListChoice
    // that a choice was made, against 0 for the cancel button.
    void End(int action)
    {
        choice->action = action;
        choice->number = SelectedNumber();
        Changed();
        EndDialog(dialog, 1);
    }

    void New()
    {
        std::string name;
        int type = 0;
        // Asked before the dialog ends, so that cancelling the name leads back to the lists.
        if (!AskListName(dialog, &name, &type)) return;
        choice->name = name;
        choice->type = type;
        End(kSavedListSaveNew);
    }
    void Replace()
    {
        if (!SelectedNumber()) return;
        // The second button is the default, so pressing Enter does not overwrite the list.
        if (!AskOkCancel(kTextReplaceListQuestion, MB_DEFBUTTON2)) return;
        End(kSavedListSaveOver);
    }
    void Rename()
    {
        const int number = SelectedNumber();
        SavedListHead head;
        // The head supplies the present name and type to start from, and the owner for a refusal.
        if (!number || ReadSavedList(number, &head, nullptr) != 0) return;
        std::string name = head.name;
        int type = head.type;
        if (!AskListName(dialog, &name, &type)) return;
        const int status = RenameSavedList(number, name, type);
        // Called with whatever status came back, 0 included, so it has to pick out the refusal
        // itself.
        ReportSavedListRefusal(status, head.owner);
        if (status != 0) return;
        Fill(number);
        Changed();
    }
    void Delete()
    {
        const int number = SelectedNumber();
        if (!number || !AskOkCancel(kTextDeleteListQuestion, MB_DEFBUTTON2)) return;
        SavedListHead head;
        // Read before deleting, as the owner's name cannot be had from the list afterwards. If the
        // read fails, the owner stays empty.
        ReadSavedList(number, &head, nullptr);
        const int status = DeleteSavedList(number);
        ReportSavedListRefusal(status, head.owner);
        if (status != 0) return;
        const int index = Selection();
        SendMessage(List(), LB_DELETESTRING, index);
        // The selection moves to the list above, or stays at the top: deleting index 2 selects 1,
        // deleting index 0 selects the new 0. When none is left, the focus goes to the list box
        // before UpdateButtons disables the delete button, which would otherwise keep it.
        if (SendMessage(List(), LB_GETCOUNT) > 0) SendMessage(List(), LB_SETCURSEL, index > 0 ? index - 1 : 0);
        else SetFocus(List());
        UpdateButtons();
        EndCurrentSearch(0);
        Changed();
    }
    void LastUsed()
    {
        const bool ticked = IsDlgButtonChecked(dialog, kSavedListLastUsedBox) != 0;
        // Clearing the tick stores 0, which stands for no last-used list.
        SetLastUsedListNumber(ticked ? SelectedNumber() : 0);
        Changed();
    }
    FileDialogRequest FileRequest(bool save) const
    {
        FileDialogRequest request{dialog};
        request.save = save;
        request.filter = StringModuleText(kTextListFileFilter);
        request.defaultExtension = "txt";
        // The overwrite question is asked by the file dialog, because WriteListFile replaces a
        // file named this way without asking.
        request.flags = save ? (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY) : (OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
        return request;
    }
    void Export()
    {
        const int number = SelectedNumber();
        if (!number) return;
        const std::optional<std::string> path = GetSaveFileName(FileRequest(true));
        // No call to Changed, since exporting leaves the saved lists as they were.
        if (path) ExportSavedList(number, *path, ListFileNamer::kDialog);
    }
    void Import()
    {
        const std::optional<std::string> path = GetOpenFileName(FileRequest(false));
        if (!path) return;
        std::string name;
        int type = 0;
        if (!AskListName(dialog, &name, &type)) return;
        // Number 0 makes this a new list, never one saved over. An unreadable file is reported by
        // the call itself, through its default argument.
        const int number = ImportSavedListFile(0, name, type, *path);
        if (!number) return;
        Fill(number);
        Changed();
    }
};

}  // namespace

// name and type go in as the starting values and are overwritten only when a name is accepted, so
// callers keep theirs on cancel.
int AskListName(HWND owner, std::string* name, int* type)
{
    const auto init = [&](HWND dialog) {
        SendMessage(GetDlgItem(dialog, kListNameField), EM_LIMITTEXT, kSavedListNameLength);
        SetDlgItemText(dialog, kListNameField, *name);
        CheckDlgButton(dialog, *type ? kListPrivateRadio : kListSharedRadio, BST_CHECKED);
    };
    const auto accept = [&](HWND dialog) {
        // EM_LIMITTEXT limits typing but not text set by the program, so a longer starting name is
        // cut to 39 characters here.
        const std::string typed = GetDlgItemText(dialog, kListNameField).substr(0, kSavedListNameLength);
        if (typed.empty()) {
            SetFocus(GetDlgItem(dialog, kListNameField));
            return false;
        }
        *name = typed;
        *type = IsDlgButtonChecked(dialog, kListPrivateRadio) ? 1 : 0;
        return true;
    };
    return RunOkCancelDialog(owner, kListNameDialog, kNameHelp, init, accept);
}

int AskSavedListChoice(HWND owner, SavedListChoice* choice)
{
    *choice = SavedListChoice{};
    ListsDialog state;
    state.choice = choice;
    // Captures state by reference, which holds because DialogBoxParam returns only after the
    // dialog has ended.
    auto procedure = [&state](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        state.dialog = dialog;
        if (message == WM_INITDIALOG) {
            state.Fill(0);
            return 1;
        }
        if (message != WM_COMMAND) return 0;
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        switch (id) {
        case kSavedListField:
            if (code == LBN_SELCHANGE) state.UpdateButtons();
            else if (code == LBN_DBLCLK && state.SelectedNumber()) state.End(kSavedListShow);
            return 1;
        case IDOK:
            if (state.SelectedNumber()) state.End(kSavedListShow);
            return 1;
        case IDCANCEL: EndDialog(dialog, 0); return 1;
        case kSavedListNewButton: state.New(); return 1;
        case kSavedListReplaceButton: state.Replace(); return 1;
        case kSavedListRenameButton: state.Rename(); return 1;
        case kSavedListDeleteButton: state.Delete(); return 1;
        case kSavedListLastUsedBox: state.LastUsed(); return 1;
        case kSavedListExportButton: state.Export(); return 1;
        case kSavedListImportButton: state.Import(); return 1;
        default: return 0;
        }
    };
    PushHelpContext(kListsHelp);
    const INT_PTR result = DialogBoxParam(nullptr, ResourceId(kSavedListsDialog), owner, procedure, 0);
    // Stands before the result is looked at, so the help context is also restored when the dialog
    // could not be created.
    PopHelpContext();
    if (result < 0) ReportDialogCreateFailure();
    return result == 1 ? 1 : 0;
}

int RunSavedListsDialog(HWND owner, EntryListWindow& window)
{
    SavedListChoice choice;
    if (!AskSavedListChoice(owner, &choice)) return 0;
    int status = 0;
    // A copy, since SaveListAsNew puts the new list's number in it.
    int number = choice.number;
    switch (choice.action) {
    case kSavedListSaveOver: status = SaveListOver(window, number); break;
    case kSavedListSaveNew: status = SaveListAsNew(window, choice.name, choice.type, &number); break;
    case kSavedListShow: status = LoadSavedListNow(window, number); break;
    default: return 0;
    }
    // Only this refusal gets a message here; any other failure just answers 0, the same as a
    // cancelled dialog.
    if (status == kSavedListNotOwner) {
        SavedListHead head;
        ReadSavedList(number, &head, nullptr);
        ReportSavedListRefusal(status, head.owner);
    }
    return status == 0 ? 1 : 0;
}
