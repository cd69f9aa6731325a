/*
 * Runs the modal dialogs in which a user puts together, stores and reloads a search of several
 * criteria. Each dialog keeps its state in a struct on its caller's stack, and the dialog
 * procedures reach that struct through a file-wide pointer set before the screen loads and cleared
 * once it ends. Check boxes and radio groups are bound to variables, so PvGetAllFields must run
 * before those variables are read and PvPutAllFields after they are changed. The criteria
 * themselves live in a linked item list whose ownership passes between the dialog, a loaded search
 * and the caller.
 */
#include "addressbook/list/all_fields_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "addressbook/list/field_value_criteria.h"
#include "addressbook/list/saved_searches.h"
#include "addressbook/list/search_dialogs.h"
#include "addressbook/list/private/open_files.h"
#include "core/amounts.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/saved_lists.h"
#include "folders/access.h"
#include "framework/window_operations.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/cursors.h"

namespace {

constexpr std::uint16_t kAllFieldsHelp = 51237;
constexpr std::uint16_t kSavedSearchesHelp = 51373;
constexpr std::uint16_t kSearchNameHelp = 51374;
constexpr std::size_t kSearchNameSize = 40;
// Item data of the field chooser: entry fields are told from user-defined
// fields by this bit.
constexpr LPARAM kEntryFieldBit = 0x10000;

// The id serves twice: as the number of the text that names the field in the chooser, and as the
// criterion's field number once it is chosen.
struct EntryFieldChoice {
    int id;
    int length;  // of its text criterion
};
constexpr EntryFieldChoice kEntryFieldChoices[] = {
    {299, 40}, {300, 40}, {302, 60}, {303, 60}, {304, 40}, {305, 60}, {306, 40}, {307, 40},
    {308, 40}, {309, 40}, {310, 40}, {311, 40}, {312, 20}, {313, 40}, {314, 22}, {315, 6},
    {316, 22}, {317, 6},  {318, 22}, {319, 6},  {320, 22}, {321, 6},  {322, 24}, {332, 40},
};

// Walks back from head along the previous links, so it finds the start wherever in the chain head
// points. Null for an empty list.
ItemNode* FirstNode(const ItemListState& list)
{
    ItemNode* node = list.head;
    while (node && node->previous) node = node->previous;
    return node;
}

// The node at a zero-based position, or null for a position past the end or below 0. List box
// messages return a negative index when nothing is selected, so their result can be passed in
// directly. Row and position agree only while the box shows the nodes in list order, one row for
// each.
ItemNode* NodeAt(const ItemListState& list, LRESULT index)
{
    ItemNode* node = FirstNode(list);
    for (LRESULT i = 0; node && i < index; ++i) node = node->next;
    return index < 0 ? nullptr : node;
}

std::string Text(int number)
{
    const char* text = GetText(number);
    return text ? text : "";
}

std::string DateText(const CalendarDate& date)
{
    // A month of 0 marks a date that is not set; it shows as nothing.
    if (date.month == 0) return {};
    char out[64] = {};
    FormatDate(date, out, 0);
    return out;
}

// ---- Dialog 147 ---------------------------------------------------------------------------

struct CriteriaDialogRun {
    // The caller's record. The check boxes write into it directly, while the list and both radio
    // groups stay in this struct until the dialog ends.
    AllFieldsSearchCriteria* criteria = nullptr;
    int command = 0;
    // Owned here while the dialog runs, then handed to the caller's criteria on OK and on Cancel
    // alike.
    ItemListState list{};
    // This and combine hold the id of the chosen radio button, not the search's own value: combine
    // mode 1 is 115 + 1 = 116.
    int32_t match = kMatchAllRadio;
    int32_t combine = kAllFieldsCombineBase + kCombineReplace;
    PVSCREEN screen = 0;
};

CriteriaDialogRun* g_criteria = nullptr;

// Rebuilds all rows, which also drops the selection. A select outside the list, such as -1 after
// the last criterion went, leaves no row selected.
void FillCriteriaList(HWND dialog, const CriteriaDialogRun& run, LRESULT select)
{
    SendDlgItemMessage(dialog, kCriteriaListBox, LB_RESETCONTENT);
    for (ItemNode* node = FirstNode(run.list); node; node = node->next)
        if (node->data)
            SendDlgItemMessage(dialog, kCriteriaListBox, LB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(
                                   CriterionRowText(node->name, *static_cast<SearchCriterion*>(node->data)).c_str()));
    if (select >= 0 && select < run.list.count)
        SendDlgItemMessage(dialog, kCriteriaListBox, LB_SETCURSEL, static_cast<WPARAM>(select));
}

LRESULT Selected(HWND dialog) { return SendDlgItemMessage(dialog, kCriteriaListBox, LB_GETCURSEL); }

void UpdateCriteriaButtons(HWND dialog, const CriteriaDialogRun& run)
{
    const bool any = run.list.count > 0;
    for (int id : {kChangeCriterionButton, kRemoveCriterionButton, kNegateCriterionButton})
        EnableWindow(GetDlgItem(dialog, id), any);
}

// The caption tells what a click will do, so a negated criterion offers to become positive.
// Without a selected row the caption stays as it was.
void ShowNegateCaption(HWND dialog, const CriteriaDialogRun& run)
{
    ItemNode* node = NodeAt(run.list, Selected(dialog));
    if (!node || !node->data) return;
    const bool negated = static_cast<SearchCriterion*>(node->data)->negate != 0;
    SetDlgItemText(dialog, kNegateCriterionButton,
                   Text(negated ? kTextMakeCriterionPositive : kTextNegateCriterion).c_str());
}

void UpdateLastSearchButton(HWND dialog)
{
    AllFieldsSearchCriteria probe;
    EnableWindow(GetDlgItem(dialog, kLastSearchButton), LoadLastSearch(probe, 1) == 1);
}

// The list and the header values of a loaded search replace the dialog's.
void TakeLoaded(HWND dialog, CriteriaDialogRun& run, AllFieldsSearchCriteria& loaded)
{
    FreeSavedItemList(&run.list);
    run.list = loaded.criteria;
    // The nodes now belong to run.list. Emptying the loaded state without freeing them lets the
    // caller run FreeSearchCriteria on it in any case without destroying the list just taken over.
    InitItemListState(&loaded.criteria);
    run.criteria->includeCompanies = loaded.includeCompanies;
    run.criteria->includeIndividuals = loaded.includeIndividuals;
    run.criteria->includeContacts = loaded.includeContacts;
    // A stored mode outside the known range is pulled to its nearest end, so the id names a button
    // of the group: -1 becomes 0 and selects 115.
    run.combine = kAllFieldsCombineBase + std::min(std::max<int>(loaded.combineMode, 0), kCombineReplace);
    run.match = loaded.matchAll ? kMatchAllRadio : kMatchAnyRadio;
    // Gets the mode by address and so can change it; it therefore comes before PvPutAllFields,
    // which shows the variables in the controls.
    OfferCombineRadios(run.screen, kAllFieldsCombineBase, &run.combine);
    PvPutAllFields(run.screen);
    FillCriteriaList(dialog, run, 0);
    UpdateCriteriaButtons(dialog, run);
    ShowNegateCaption(dialog, run);
}

// What the dialog shows now, as a criteria record over its list (not owned).
AllFieldsSearchCriteria CurrentCriteria(const CriteriaDialogRun& run)
{
    // The bound values are as fresh as the last PvGetAllFields, so callers read the controls
    // first. The copy shares its nodes with run.list and must not be freed.
    AllFieldsSearchCriteria current = *run.criteria;
    current.criteria = run.list;
    current.combineMode = run.combine - kAllFieldsCombineBase;
    current.matchAll = run.match == kMatchAllRadio ? 1 : 0;
    return current;
}

// Gives the criteria their places in the list, counted from 0; a node without data uses up no
// number. A removal can leave a gap, so OK runs this just before the search is stored.
void NumberCriteria(const CriteriaDialogRun& run)
{
    int sequence = 0;
    for (ItemNode* node = FirstNode(run.list); node; node = node->next)
        if (node->data) static_cast<SearchCriterion*>(node->data)->sequence = sequence++;
}

void AddCriterion(HWND dialog, CriteriaDialogRun& run)
{
    SearchCriterion criterion{};
    std::string name;
    if (ChooseSearchField(dialog, criterion, name) != 1) return;
    if (!AppendSearchCriterion(run.list, name.c_str(), criterion)) {
        ShowErrorMessage(32774);
        return;
    }
    // A new criterion goes to the end of the list, so the last position finds the node to edit.
    ItemNode* added = NodeAt(run.list, run.list.count - 1);
    // A criterion is asked for its value at once; without one it is dropped.
    if (EditCriterionValue(dialog, added) != 1) {
        // DeleteItem takes a node but no list, so run.list has to be made the current one first
        // and stored back afterwards to pick up the change. The push and pop around this put back
        // whatever list was current before.
        PushItemList();
        LoadItemListState(&run.list);
        DeleteItem(added);
        StoreItemListState(&run.list);
        PopItemList();
    }
    // Selects the last row in both outcomes: the new criterion, or the one before it when the new
    // one was dropped. If the list is empty again this passes -1.
    FillCriteriaList(dialog, run, run.list.count - 1);
    UpdateCriteriaButtons(dialog, run);
    ShowNegateCaption(dialog, run);
}

void RemoveCriterion(HWND dialog, CriteriaDialogRun& run)
{
    const LRESULT index = Selected(dialog);
    ItemNode* node = NodeAt(run.list, index);
    if (!node) return;
    PushItemList();
    LoadItemListState(&run.list);
    DeleteItem(node);
    StoreItemListState(&run.list);
    PopItemList();
    // The row above takes over the selection, so removing row 2 selects row 1. Removing row 0
    // selects the new first row, or nothing when the list is empty.
    FillCriteriaList(dialog, run, index > 0 ? index - 1 : (run.list.count > 0 ? 0 : -1));
    // The Remove button is about to be disabled and would otherwise keep the keyboard focus while
    // it can no longer be used.
    if (run.list.count == 0) SetFocus(GetDlgItem(dialog, kAddCriterionButton));
    UpdateCriteriaButtons(dialog, run);
    ShowNegateCaption(dialog, run);
}

void EditSelected(HWND dialog, CriteriaDialogRun& run)
{
    const LRESULT index = Selected(dialog);
    // With no row selected NodeAt gives null, which EditCriterionValue answers with 0. The rows
    // are rebuilt only after a real change, and the same one is selected again.
    if (EditCriterionValue(dialog, NodeAt(run.list, index)) == 1) FillCriteriaList(dialog, run, index);
}

void OnOk(CriteriaDialogRun& run)
{
    // A failed check leaves the dialog open with nothing read or stored.
    if (PvValidateScreen(run.screen) != 0) return;
    PvGetAllFields(run.screen);
    NumberCriteria(run);
    // An OK with an empty list ends the dialog but leaves the stored last search as it was.
    if (run.list.count > 0) SaveLastSearch(CurrentCriteria(run));
    PvEndScreen(run.screen, IDOK);
}

LRESULT CriteriaProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null once the dialog's run is over. Commands are then passed on to the default procedure, as
    // are the messages and buttons not handled here, Cancel among them.
    CriteriaDialogRun* run = g_criteria;
    switch (message) {
    case WM_INITDIALOG:
        CenterWindowOnScreen(dialog);
        SetCursor(nullptr);
        break;
    case WM_COMMAND: {
        if (!run) break;
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == kCriteriaListBox) {
            if (code == LBN_SELCHANGE) ShowNegateCaption(dialog, *run);
            // A double click is a shortcut for the Change button and follows its enabled state.
            if (code == LBN_DBLCLK && IsWindowEnabled(GetDlgItem(dialog, kChangeCriterionButton)))
                EditSelected(dialog, *run);
            return 0;
        }
        if (code != BN_CLICKED) break;
        switch (id) {
        case kAddCriterionButton: AddCriterion(dialog, *run); return 0;
        case kChangeCriterionButton: EditSelected(dialog, *run); return 0;
        case kRemoveCriterionButton: RemoveCriterion(dialog, *run); return 0;
        case kNegateCriterionButton: {
            const LRESULT index = Selected(dialog);
            if (ItemNode* node = NodeAt(run->list, index); node && node->data) {
                auto* criterion = static_cast<SearchCriterion*>(node->data);
                criterion->negate = !criterion->negate;
                // The sign is part of the row's text, so the rows are rebuilt. This also restores
                // the selection that ShowNegateCaption reads next.
                FillCriteriaList(dialog, *run, index);
                ShowNegateCaption(dialog, *run);
            }
            return 0;
        }
        case kLoadSearchButton: {
            // Brings the check boxes and radio choices into the variables first, since the
            // saved-search dialog can store the current criteria under a new or an existing name.
            PvGetAllFields(run->screen);
            AllFieldsSearchCriteria loaded;
            if (ChooseSavedSearch(dialog, CurrentCriteria(*run), loaded, 0) != 0) TakeLoaded(dialog, *run, loaded);
            // Runs whether or not a search was taken: after TakeLoaded the list is empty,
            // otherwise this releases what may have been loaded.
            FreeSearchCriteria(loaded.criteria);
            UpdateLastSearchButton(dialog);
            return 0;
        }
        case kLastSearchButton: {
            PvGetAllFields(run->screen);
            AllFieldsSearchCriteria loaded;
            if (LoadLastSearch(loaded, 0) == 1) TakeLoaded(dialog, *run, loaded);
            FreeSearchCriteria(loaded.criteria);
            return 0;
        }
        case IDOK: OnOk(*run); return 0;
        default: break;
        }
        break;
    }
    default: break;
    }
    return PvDefDialogProc(dialog, message, wParam, lParam);
}

// ---- Dialog 274 ---------------------------------------------------------------------------

class ListBoxTarget : public DefinitionListTarget {
 public:
    explicit ListBoxTarget(HWND list) : list_(list) {}
    int AddItem(const char* name) override
    {
        return static_cast<int>(SendMessage(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name)));
    }
    void SetItemData(int index, uint32_t data) override
    {
        // The data goes in unchanged, without kEntryFieldBit added; ChooseSearchField relies on
        // this to recognize a user-defined field.
        SendMessage(list_, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
    }

 private:
    HWND list_;
};

struct FieldChoice {
    // The item data of the chosen row, -1 while nothing is chosen.
    LPARAM chosen = -1;
    std::string name;
};
FieldChoice* g_field = nullptr;

void TakeField(HWND dialog)
{
    const LRESULT index = SendDlgItemMessage(dialog, kSearchFieldList, LB_GETCURSEL);
    if (index < 0 || !g_field) return;
    g_field->chosen = SendDlgItemMessage(dialog, kSearchFieldList, LB_GETITEMDATA, static_cast<WPARAM>(index));
    std::string text(256, '\0');
    SendDlgItemMessage(dialog, kSearchFieldList, LB_GETTEXT, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(text.data()));
    // Copying through c_str() ends the name at its terminator; a plain assignment would carry
    // along the zeros that fill the buffer.
    g_field->name = text.c_str();
}

LRESULT FieldProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        CenterWindowOnScreen(dialog);
        const HWND list = GetDlgItem(dialog, kSearchFieldList);
        for (const EntryFieldChoice& f : kEntryFieldChoices) {
            // The item data is set at the index the list box returns, not at a running count, so
            // it stays with its name even if the box sorts its rows.
            const LRESULT index = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(f.id).c_str()));
            if (index >= 0)
                SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(index), f.id | kEntryFieldBit);
        }
        ListBoxTarget target(list);
        FillFieldList(0, target);
        SetCursor(nullptr);
        break;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || (LOWORD(wParam) == kSearchFieldList && HIWORD(wParam) == LBN_DBLCLK)) {
            TakeField(dialog);
            // With no row selected nothing was taken, and the dialog stays open.
            if (g_field && g_field->chosen >= 0) PvEndScreen(PvGetScreen(dialog), IDOK);
            return 1;
        }
        break;
    default: break;
    }
    return PvDefDialogProc(dialog, message, wParam, lParam);
}

// ---- Dialogs 323 and 324 ------------------------------------------------------------------

struct SavedSearchRun {
    const AllFieldsSearchCriteria* current = nullptr;
    AllFieldsSearchCriteria* loaded = nullptr;
    // A saved search's number, not a row. 0 stands for no preference and leads to the first row.
    int preselect = 0;
    // Stays 0 until LoadChosen has loaded a search completely, so it also serves as the success
    // flag of ChooseSavedSearch.
    int number = 0;
    PVSCREEN screen = 0;
};
SavedSearchRun* g_saved = nullptr;

// Returns the selected row and, through number, the search stored behind it. Without a selection
// the row is negative and the number 0.
LRESULT SelectedSearch(HWND dialog, int* number)
{
    const LRESULT index = SendDlgItemMessage(dialog, kSavedSearchList, LB_GETCURSEL);
    if (number)
        *number = index < 0 ? 0
                            : static_cast<int>(SendDlgItemMessage(dialog, kSavedSearchList, LB_GETITEMDATA,
                                                                  static_cast<WPARAM>(index)));
    return index;
}

// Finds the row to select by search number, because row positions can shift when searches are
// added, renamed or deleted. If that number is not listed the first row is taken. An empty list
// clears the selection and disables the four buttons that need one, which leaves New usable.
void FillSavedSearches(HWND dialog, int select)
{
    SendDlgItemMessage(dialog, kSavedSearchList, LB_RESETCONTENT);
    LRESULT chosen = -1;
    for (const SavedSearchHead& head : ListSavedSearches(kAddressBookSearchKind)) {
        const LRESULT index =
            SendDlgItemMessage(dialog, kSavedSearchList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(head.name.c_str()));
        if (index < 0) continue;
        SendDlgItemMessage(dialog, kSavedSearchList, LB_SETITEMDATA, static_cast<WPARAM>(index), head.number);
        if (head.number == select) chosen = index;
    }
    const LRESULT count = SendDlgItemMessage(dialog, kSavedSearchList, LB_GETCOUNT);
    if (chosen < 0 && count > 0) chosen = 0;
    SendDlgItemMessage(dialog, kSavedSearchList, LB_SETCURSEL, static_cast<WPARAM>(chosen));
    for (int id : {IDOK, kReplaceSearchButton, kRenameSearchButton, kDeleteSearchButton})
        EnableWindow(GetDlgItem(dialog, id), chosen >= 0);
}

// Called after a change that is already stored. Cancel would not take it back, so that button now
// reads as a close button.
void Changed(HWND dialog) { SetDlgItemText(dialog, IDCANCEL, Text(kTextCloseButton).c_str()); }

// Loads the selected search into the caller's record. On false the dialog stays open and
// run.number keeps its value.
bool LoadChosen(HWND dialog, SavedSearchRun& run)
{
    int number = 0;
    if (SelectedSearch(dialog, &number) < 0 || !number) return false;
    int prompt = 0;
    if (LoadCriteria(kAddressBookSearchKind, number, *run.loaded, &prompt) != 1) return false;
    // A search saved with its prompt asks for every criterion's value as it loads.
    if (prompt)
        for (ItemNode* node = FirstNode(run.loaded->criteria); node; node = node->next)
            EditCriterionValue(dialog, node);
    run.number = number;
    return true;
}

LRESULT SavedSearchProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SavedSearchRun* run = g_saved;
    switch (message) {
    case WM_INITDIALOG:
        CenterWindowOnScreen(dialog);
        FillSavedSearches(dialog, run ? run->preselect : 0);
        SetCursor(nullptr);
        break;
    case WM_COMMAND: {
        if (!run) break;
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        int number = 0;
        if (id == kSavedSearchList) {
            if (code == LBN_DBLCLK && LoadChosen(dialog, *run)) PvEndScreen(PvGetScreen(dialog), IDOK);
            return 0;
        }
        if (code != BN_CLICKED) break;
        switch (id) {
        case IDOK:
            if (LoadChosen(dialog, *run)) PvEndScreen(PvGetScreen(dialog), IDOK);
            return 0;
        case kNewSearchButton: {
            std::string name;
            // A new search is offered as private and without a prompt until the user chooses
            // otherwise.
            int32_t privateFlag = 1, prompt = 0;
            if (AskSavedSearchName(dialog, name, privateFlag, prompt) != 1) return 0;
            // The search is created first because its number is needed to store the criteria under
            // it. The refill then selects it by that number.
            const int created = CreateSavedSearch(kAddressBookSearchKind, name.c_str(), privateFlag, prompt);
            if (!created) return 0;
            SaveCriteria(kAddressBookSearchKind, created, *run->current);
            FillSavedSearches(dialog, created);
            Changed(dialog);
            return 0;
        }
        case kReplaceSearchButton:
            if (SelectedSearch(dialog, &number) < 0) return 0;
            // The permission is checked before the question, so a user who may not change the
            // search is not asked to confirm. Rename and Delete follow the same order.
            if (!MayChangeSavedSearch(kAddressBookSearchKind, number)) {
                ShowErrorMessage(kMsgNotSearchOwner);
                return 0;
            }
            if (!AskOkCancel(kTextConfirmReplaceSearch, 0)) return 0;
            if (SaveCriteria(kAddressBookSearchKind, number, *run->current) == 1) Changed(dialog);
            return 0;
        case kRenameSearchButton: {
            if (SelectedSearch(dialog, &number) < 0) return 0;
            if (!MayChangeSavedSearch(kAddressBookSearchKind, number)) {
                ShowErrorMessage(kMsgNotSearchOwner);
                return 0;
            }
            SavedSearchHead head;
            // The list box holds just names and numbers, so the flags the name dialog starts with
            // are looked up again in the stored searches.
            for (const SavedSearchHead& h : ListSavedSearches(kAddressBookSearchKind))
                if (h.number == number) head = h;
            int32_t privateFlag = head.privateFlag, prompt = head.prompt;
            if (AskSavedSearchName(dialog, head.name, privateFlag, prompt) != 1) return 0;
            if (RenameSavedSearch(kAddressBookSearchKind, number, head.name.c_str(), privateFlag, prompt) == 1) {
                FillSavedSearches(dialog, number);
                Changed(dialog);
            }
            return 0;
        }
        case kDeleteSearchButton: {
            const LRESULT index = SelectedSearch(dialog, &number);
            if (index < 0) return 0;
            if (!MayChangeSavedSearch(kAddressBookSearchKind, number)) {
                ShowErrorMessage(kMsgNotSearchOwner);
                return 0;
            }
            if (!AskOkCancel(kTextConfirmDeleteSearch, 0)) return 0;
            if (DeleteSavedSearch(kAddressBookSearchKind, number) == 1) {
                // The number of the row above is read before the refill empties the box. Deleting
                // row 3 selects the search from row 2; deleting row 0 passes 0, which selects the
                // new first row.
                int before = 0;
                if (index > 0)
                    before = static_cast<int>(SendDlgItemMessage(dialog, kSavedSearchList, LB_GETITEMDATA,
                                                                 static_cast<WPARAM>(index - 1)));
                FillSavedSearches(dialog, before);
                Changed(dialog);
            }
            return 0;
        }
        default: break;
        }
        break;
    }
    default: break;
    }
    return PvDefDialogProc(dialog, message, wParam, lParam);
}

// Runs a loaded screen modally; 1 on OK.
int RunScreen(PVSCREEN screen, std::uint16_t help)
{
    PvSetHook(screen, &ScreenKeyHook);
    PushHelpContext(help);
    // Returns when the dialog has ended, so the variables bound to the screen may live on the
    // caller's stack.
    const INT_PTR result = PvRunModal(screen);
    PopHelpContext();
    // The dialog could not be created. It is reported here, and callers get the same 0 as for
    // Cancel.
    if (result == -1) {
        ReportDialogCreateFailure();
        return 0;
    }
    return result == IDOK ? 1 : 0;
}

}  // namespace

std::string CriterionRowText(const char* name, const SearchCriterion& c)
{
    std::string value;
    // The high byte of fieldType is the kind of value, the low byte a detail of it, such as a
    // text's length or an amount's format.
    switch (c.fieldType >> 8) {
    case kFieldTypeDate:
        value = DateText(c.fromDate);
        if (CompareDates(c.fromDate, c.toDate) != 0) value += Text(kTextRangeJoin) + DateText(c.toDate);
        break;
    case kFieldTypeAmount:
        value = FormatAmountText(c.fromAmount, c.fieldType & 0xFF, true);
        // A blank upper end, or one equal to the lower, means a single amount and shows no range.
        if (!IsBlankAmount(c.toAmount) && c.toAmount != c.fromAmount)
            value += Text(kTextRangeJoin) + FormatAmountText(c.toAmount, c.fieldType & 0xFF, true);
        break;
    case kFieldTypeText:
        value = c.fromText;
        // The ends are compared by collation, so two spellings that sort as equal are shown as one
        // value.
        if (c.toText[0] && CollateCompare(c.fromText, c.toText) != 0) value += Text(kTextRangeJoin) + c.toText;
        break;
    // Other kinds, table fields among them, show their first text alone.
    default: value = c.fromText; break;
    }
    std::string row = name ? name : "";
    row += c.negate ? " /= [" + value + "]" : " = " + value;
    return row;
}

int EditCriterionValue(HWND owner, ItemNode* node)
{
    // Lets callers pass the result of NodeAt unchecked.
    if (!node || !node->data) return 0;
    const auto& criterion = *static_cast<const SearchCriterion*>(node->data);
    // The owner is recognized by its field number, whatever its type says.
    if (criterion.fieldNumber != kFieldOwner && (criterion.fieldType >> 8) != kFieldTypeTable)
        return EditFieldValueRange(owner, node);
    return ChooseTableValue(owner, node);
}

int AskAllFieldsCriteria(HWND owner, AllFieldsSearchCriteria& criteria, int command)
{
    CriteriaDialogRun run;
    run.criteria = &criteria;
    run.command = command;
    criteria.mayAccessOthers = (UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate) ? 1 : 0;
    criteria.includeIndividuals = criteria.includeCompanies = criteria.includeContacts = 1;
    // The mode left by the last search is clamped as in TakeLoaded before it becomes a button id.
    run.combine = kAllFieldsCombineBase + std::min(std::max(LastCombineMode, 0), kCombineReplace);
    run.match = LastMatchAll ? kMatchAllRadio : kMatchAnyRadio;
    InitItemListState(&run.list);
    SetCursor(LoadStandardCursor(IDC_WAIT));
    // Set before the screen loads so that the procedure finds the run from its first message on.
    g_criteria = &run;
    const PVSCREEN screen = PvLoadScreen(nullptr, kAllFieldsCriteriaDialog, owner, &CriteriaProc);
    if (!screen) {
        g_criteria = nullptr;
        SetCursor(nullptr);
        return 0;
    }
    run.screen = screen;
    const HWND window = PvGetScreenWindow(screen);
    PvBindField(screen, kIncludeCompaniesBox, &criteria.includeCompanies, sizeof(int32_t));
    PvBindField(screen, kIncludeIndividualsBox, &criteria.includeIndividuals, sizeof(int32_t));
    PvBindField(screen, kIncludeContactsBox, &criteria.includeContacts, sizeof(int32_t));
    // Three buttons from 115 to 117 share one variable; the match choice below uses 108 and 109 in
    // the same way.
    BindRadioGroup(screen, kAllFieldsCombineBase, 3, &run.combine);
    BindRadioGroup(screen, kMatchAllRadio, 2, &run.match);
    OfferCombineRadios(screen, kAllFieldsCombineBase, &run.combine);
    if (command == kCommandSearchAllFields) PvSetScreenTitle(screen, Text(kTextAllFieldsCaption));
    UpdateCriteriaButtons(window, run);
    UpdateLastSearchButton(window);
    const int result = RunScreen(screen, kAllFieldsHelp);
    // The run ends with this function, so the pointer must not outlive it.
    g_criteria = nullptr;
    // The caller's old list is freed before the dialog's replaces it, also on Cancel; from here
    // the caller owns the nodes. If the screen fails to load, the function returns earlier and the
    // old list stays in place.
    FreeSearchCriteria(criteria.criteria);
    criteria.criteria = run.list;
    criteria.combineMode = run.combine - kAllFieldsCombineBase;
    criteria.matchAll = run.match == kMatchAllRadio ? 1 : 0;
    return result;
}

int ChooseSearchField(HWND owner, SearchCriterion& criterion, std::string& name)
{
    FieldChoice choice;
    // Held until the function returns, because GetRecord below still reads the definition file
    // after the dialog has closed.
    OpenFiles files{kDefinitionFile};
    g_field = &choice;
    const PVSCREEN screen = PvLoadScreen(nullptr, kSearchFieldsDialog, owner, &FieldProc);
    if (!screen) {
        g_field = nullptr;
        return 0;
    }
    const int result = RunScreen(screen, kAllFieldsHelp);
    g_field = nullptr;
    if (result != 1 || choice.chosen < 0) return 0;
    // From here the outputs are overwritten, even if the definition lookup then fails; they count
    // only when 1 is returned.
    criterion = SearchCriterion{};
    name = choice.name;
    if (choice.chosen & kEntryFieldBit) {
        const int id = static_cast<int>(choice.chosen & ~kEntryFieldBit);
        criterion.kind = kCriterionEntryField;
        criterion.fieldNumber = static_cast<int16_t>(id);
        // Packs kind and length into one number, as CriterionRowText takes it apart: field 312
        // gets the text kind in the high byte and 20 in the low one.
        for (const EntryFieldChoice& f : kEntryFieldChoices)
            if (f.id == id) criterion.fieldType = static_cast<int16_t>(kFieldTypeText << 8 | f.length);
        return 1;
    }
    criterion.kind = kCriterionFieldValue;
    criterion.fieldNumber = static_cast<int16_t>(choice.chosen);
    DefinitionRecord definition{};
    // The key names the record type and then the field number, with the remaining words zero. A
    // user-defined field's type is not known to the chooser and must come from its definition
    // record.
    uint16_t key[17] = {kFieldDefinition, static_cast<uint16_t>(choice.chosen), 0};
    uint32_t length = sizeof definition;
    if (GetRecord(rm::kGetEqual, kDefinitionFile, &definition, &length, key, 0, kNoLock, MainFileTable()) != 0)
        return 0;
    criterion.fieldType = static_cast<int16_t>(definition.valueFormat);
    return 1;
}

int ChooseSavedSearch(HWND owner, const AllFieldsSearchCriteria& current, AllFieldsSearchCriteria& loaded,
                      int preselect)
{
    SavedSearchRun run;
    run.current = &current;
    run.loaded = &loaded;
    run.preselect = preselect;
    OpenFiles files{kSavedDefinitionFile, kDefinitionFile};
    // Without its files the dialog is not shown, and the caller gets 0 as if nothing had been
    // chosen.
    if (!files.ok) return 0;
    g_saved = &run;
    const PVSCREEN screen = PvLoadScreen(nullptr, kSavedSearchesDialog, owner, &SavedSearchProc);
    if (!screen) {
        g_saved = nullptr;
        return 0;
    }
    run.screen = screen;
    const int result = RunScreen(screen, kSavedSearchesHelp);
    g_saved = nullptr;
    // Leaving by Cancel gives 0, yet searches created, replaced, renamed or deleted meanwhile stay
    // so.
    return result == 1 ? run.number : 0;
}

int AskSavedSearchName(HWND owner, std::string& name, int32_t& privateFlag, int32_t& prompt)
{
    char text[kSearchNameSize] = {};
    // The buffer includes the terminator, so a longer name is cut to 39 characters.
    std::snprintf(text, sizeof text, "%s", name.c_str());
    // The flag becomes a button id for the radio group, 106 for private and 105 for shared, and is
    // turned back after OK.
    int32_t chosen = privateFlag ? kSearchPrivateRadio : kSearchSharedRadio;
    int32_t promptFlag = prompt;
    const PVSCREEN screen = PvLoadScreen(nullptr, kSavedSearchNameDialog, owner, &CenteredDialogProc);
    if (!screen) return 0;
    PvBindField(screen, kSearchNameField, text, sizeof text);
    BindRadioGroup(screen, kSearchSharedRadio, 2, &chosen);
    PvBindField(screen, kSearchPromptBox, &promptFlag, sizeof promptFlag);
    // The dialog works on local copies, so Cancel leaves the caller's name and flags untouched.
    if (RunScreen(screen, kSearchNameHelp) != 1) return 0;
    name = text;
    privateFlag = chosen == kSearchPrivateRadio ? 1 : 0;
    prompt = promptFlag;
    return 1;
}
