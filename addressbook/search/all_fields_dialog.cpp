/*
 * Runs the modal dialogs in which a user builds a search over many fields: criteria list, field
 * choice, value choice, saved searches and their names. Except for the name dialog, each keeps its
 * state in a run structure on the caller's stack, which the dialog procedure finds through a
 * global pointer set for the run. Criteria are SearchCriterion records on the nodes of an item
 * list, which passes to the caller's record when the criteria dialog ends. A new criterion goes
 * through the field choice, then through either the value check list or the value editor.
 */
#include "addressbook/search/all_fields_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "addressbook/search/field_value_criteria.h"
#include "addressbook/search/saved_searches.h"
#include "addressbook/search/search_dialogs.h"
#include "addressbook/list/open_files.h"
#include "core/amounts.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/multi_check_list_box.h"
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
constexpr int kDefinitionGoneMessage = 33132;
// Usage bit of the user-defined fields that belong to opportunities.
constexpr uint16_t kOpportunityFieldUsage = 0x8000;

// The id serves three ends: it is the number of the text that names the field, the low half of the
// row data, and the field number of the criterion. The length ends up in the low byte of fieldType
// and so must stay below 256.
struct EntryFieldChoice {
    int id;
    int length;  // of its text criterion
};
constexpr EntryFieldChoice kEntryFieldChoices[] = {
    {299, 40}, {300, 40}, {302, 60}, {303, 60}, {304, 40}, {305, 60}, {306, 40}, {307, 40},
    {308, 40}, {309, 40}, {310, 40}, {311, 40}, {312, 20}, {313, 40}, {314, 22}, {315, 6},
    {316, 22}, {317, 6},  {318, 22}, {319, 6},  {320, 22}, {321, 6},  {322, 24}, {332, 40},
};

// Goes back along `previous` instead of relying on `head` being the first node. An empty list
// gives null.
ItemNode* FirstNode(const ItemListState& list)
{
    ItemNode* node = list.head;
    while (node && node->previous) node = node->previous;
    return node;
}

// Turns a list box row into its node. An index past the end runs off the chain and gives null, and
// so does a negative one, as LB_GETCURSEL returns without a selection. The walk counts nodes while
// the list box shows only those with data, so rows and nodes agree as long as each node has data.
ItemNode* NodeAt(const ItemListState& list, LRESULT index)
{
    ItemNode* node = FirstNode(list);
    for (LRESULT i = 0; node && i < index; ++i) node = node->next;
    return index < 0 ? nullptr : node;
}

std::string DateText(const CalendarDate& date)
{
    // Month 0 marks a blank date, which gives an empty text.
    if (date.month == 0) return {};
    char out[64] = {};
    FormatDate(date, out, 0);
    return out;
}

// ---- Dialog 147 ---------------------------------------------------------------------------

struct CriteriaDialogRun {
    // The caller's record. The three check boxes are bound directly to its flags, whereas list,
    // match and combine are kept here and copied over at the end.
    AllFieldsSearchCriteria* criteria = nullptr;
    int command = 0;
    // The nodes belong to the run while the dialog is up, and to the caller's record afterwards.
    ItemListState list{};
    // `match` and `combine` hold the control id of the chosen radio, not a mode. The combine mode
    // is the id less kAllFieldsCombineBase.
    int32_t match = kMatchAllRadio;
    int32_t combine = kAllFieldsCombineBase + kCombineReplace;
    PVSCREEN screen = 0;
};

// Set before the screen is loaded and cleared after it has ended; CriteriaProc leaves commands to
// the default procedure while it is null.
CriteriaDialogRun* g_criteria = nullptr;

// Rebuilds the list box from the nodes, and is called after a change to the criteria because the
// rows hold finished text. A `select` outside the list, such as -1, leaves no row selected, since
// the reset has dropped the old selection.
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

// The caption names what a click would do, so a negated criterion offers to become positive. It
// depends on the selected row and is therefore updated after the list has been filled; without a
// selection the old caption stays.
void ShowNegateCaption(HWND dialog, const CriteriaDialogRun& run)
{
    ItemNode* node = NodeAt(run.list, Selected(dialog));
    if (!node || !node->data) return;
    const bool negated = static_cast<SearchCriterion*>(node->data)->negate != 0;
    SetDlgItemText(dialog, kNegateCriterionButton,
                   Text(negated ? kTextMakeCriterionPositive : kTextNegateCriterion).c_str());
}

// A trial load decides: any result other than 1 disables the button. It is repeated after the
// saved-search dialog has closed.
void UpdateLastSearchButton(HWND dialog)
{
    AllFieldsSearchCriteria probe;
    EnableWindow(GetDlgItem(dialog, kLastSearchButton), LoadLastSearch(probe, 1) == 1);
}

// The list and the header values of a loaded search replace the dialog's.
void TakeLoaded(HWND dialog, CriteriaDialogRun& run, AllFieldsSearchCriteria& loaded)
{
    // The old nodes are freed before the new list is taken over. Resetting `loaded` then leaves
    // the nodes with a single owner; otherwise the caller's FreeSearchCriteria would free the
    // nodes the dialog is now showing.
    FreeSavedItemList(&run.list);
    run.list = loaded.criteria;
    InitItemListState(&loaded.criteria);
    run.criteria->includeCompanies = loaded.includeCompanies;
    run.criteria->includeIndividuals = loaded.includeIndividuals;
    run.criteria->includeContacts = loaded.includeContacts;
    // The stored mode becomes a control id, so it is first brought into the range 0 to
    // kCombineReplace. A stored -1 would give the first radio, a number that is too high the last.
    run.combine = kAllFieldsCombineBase + std::min(std::max<int>(loaded.combineMode, 0), kCombineReplace);
    run.match = loaded.matchAll ? kMatchAllRadio : kMatchAnyRadio;
    // Gets the address of run.combine and comes before PvPutAllFields, so that the mode it leaves
    // there is the one displayed.
    OfferCombineRadios(run.screen, kAllFieldsCombineBase, &run.combine);
    PvPutAllFields(run.screen);
    FillCriteriaList(dialog, run, 0);
    UpdateCriteriaButtons(dialog, run);
    ShowNegateCaption(dialog, run);
}

// What the dialog shows now, as a criteria record over its list (not owned).
AllFieldsSearchCriteria CurrentCriteria(const CriteriaDialogRun& run)
{
    // A shallow copy that shares its nodes with run.list: it must neither be freed nor outlive
    // that list. The flags and radios are up to date only after PvGetAllFields, which the callers
    // run first.
    AllFieldsSearchCriteria current = *run.criteria;
    current.criteria = run.list;
    current.combineMode = run.combine - kAllFieldsCombineBase;
    current.matchAll = run.match == kMatchAllRadio ? 1 : 0;
    return current;
}

// Numbers the criteria 0, 1, 2 and so on in list order. It runs at OK, when additions, removals
// and loads are over and can leave no gaps.
void NumberCriteria(const CriteriaDialogRun& run)
{
    int sequence = 0;
    for (ItemNode* node = FirstNode(run.list); node; node = node->next)
        if (node->data) static_cast<SearchCriterion*>(node->data)->sequence = sequence++;
}

void AddCriterion(HWND dialog, CriteriaDialogRun& run)
{
    AddSearchCriteria(dialog, run.list, SearchFieldSet::kAddressBook);
    // Selects the last row. If nothing was added to an empty list, count - 1 is -1 and no row is
    // selected.
    FillCriteriaList(dialog, run, run.list.count - 1);
    UpdateCriteriaButtons(dialog, run);
    ShowNegateCaption(dialog, run);
}

void RemoveCriterion(HWND dialog, CriteriaDialogRun& run)
{
    const LRESULT index = Selected(dialog);
    ItemNode* node = NodeAt(run.list, index);
    if (!node) return;
    // DeleteItem works on the global item list, so the dialog's list is put in its place for the
    // deletion. The changed state must be stored back before the pop, or run.list would keep its
    // old count and could point at the deleted node. The pop brings the former global list back.
    PushItemList();
    LoadItemListState(&run.list);
    DeleteItem(node);
    StoreItemListState(&run.list);
    PopItemList();
    // The selection moves to the row above: removing row 2 selects row 1. Removing row 0 selects
    // the new row 0, or nothing when the list has become empty.
    FillCriteriaList(dialog, run, index > 0 ? index - 1 : (run.list.count > 0 ? 0 : -1));
    // The focus moves away before the next call disables the button that was just used.
    if (run.list.count == 0) SetFocus(GetDlgItem(dialog, kAddCriterionButton));
    UpdateCriteriaButtons(dialog, run);
    ShowNegateCaption(dialog, run);
}

// Needs no check for a missing selection: NodeAt then gives null, and EditCriterionValue returns 0
// for it. The rows are rebuilt only when the edit returned 1.
void EditSelected(HWND dialog, CriteriaDialogRun& run)
{
    const LRESULT index = Selected(dialog);
    if (EditCriterionValue(dialog, NodeAt(run.list, index)) == 1) FillCriteriaList(dialog, run, index);
}

// A failed validation returns with the dialog still open. After that the order counts: the fields
// are fetched because CurrentCriteria reads them, and the criteria are numbered so that the saved
// search carries their order. An empty list is not saved, so the previous last search remains
// available.
void OnOk(CriteriaDialogRun& run)
{
    if (PvValidateScreen(run.screen) != 0) return;
    PvGetAllFields(run.screen);
    NumberCriteria(run);
    if (run.list.count > 0) SaveLastSearch(CurrentCriteria(run));
    PvEndScreen(run.screen, IDOK);
}

LRESULT CriteriaProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    CriteriaDialogRun* run = g_criteria;
    switch (message) {
    case WM_INITDIALOG:
        CenterWindowOnScreen(dialog);
        // Takes away the wait cursor that AskAllFieldsCriteria put up before loading the screen.
        SetCursor(nullptr);
        break;
    case WM_COMMAND: {
        if (!run) break;
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == kCriteriaListBox) {
            if (code == LBN_SELCHANGE) ShowNegateCaption(dialog, *run);
            // A double click stands for the change button and so respects its disabled state.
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
                // The row text itself shows the negation, so the list has to be filled again and
                // the same row selected.
                FillCriteriaList(dialog, *run, index);
                ShowNegateCaption(dialog, *run);
            }
            return 0;
        }
        case kLoadSearchButton: {
            // The saved-search dialog can store the present search, so the check boxes and radios
            // are fetched before CurrentCriteria copies them.
            PvGetAllFields(run->screen);
            AllFieldsSearchCriteria loaded;
            if (ChooseSavedSearch(dialog, CurrentCriteria(*run), loaded, 0) != 0) TakeLoaded(dialog, *run, loaded);
            // TakeLoaded has emptied this list if it took it over, so the call frees nodes only
            // when they were not taken.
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
    // Reached by what was not answered above, Cancel included.
    return PvDefDialogProc(dialog, message, wParam, lParam);
}

// ---- Dialog 274 ---------------------------------------------------------------------------

class RowsTarget : public DefinitionListTarget {
 public:
    // Collects in a vector what FillFieldList adds to its target. AddItem returns the new row's
    // index, which SetItemData needs to attach the number. The vector is held by reference and
    // must outlive the target.
    explicit RowsTarget(std::vector<SearchFieldRow>& rows) : rows_(rows) {}
    int AddItem(const char* name) override
    {
        rows_.push_back({name ? name : "", 0});
        return static_cast<int>(rows_.size()) - 1;
    }
    void SetItemData(int index, uint32_t data) override { rows_[static_cast<size_t>(index)].data = data; }

 private:
    std::vector<SearchFieldRow>& rows_;
};

// What dialogs 274 and 275 share: a check list, the read-only summary of its
// checked rows beside it, and OK taking the checked rows.
struct CheckListRun {
    CheckListRun(int list, int summary) : listId(list), summaryId(summary) {}
    int listId;
    int summaryId;
    // Null until WM_INITDIALOG, because it attaches to the list's window and that must exist
    // first.
    std::unique_ptr<MultiCheckListBox> checks;
};

void AttachCheckList(HWND dialog, CheckListRun& run)
{
    run.checks = std::make_unique<MultiCheckListBox>();
    run.checks->Attach(GetDlgItem(dialog, run.listId));
}

void ShowCheckedSummary(HWND dialog, const CheckListRun& run)
{
    SetDlgItemText(dialog, run.summaryId, CheckedRowsSummary(GetDlgItem(dialog, run.listId), *run.checks).c_str());
}

// The first row selected and holding the caret, when there is one.
void SelectFirstRow(HWND list)
{
    if (SendMessage(list, LB_GETCOUNT, 0, 0) <= 0) return;
    // LB_SETSEL is the message for list boxes with multiple selection; LB_SETCURSEL works only on
    // those with a single one.
    SendMessage(list, LB_SETSEL, 1, 0);
    SendMessage(list, LB_SETCARETINDEX, 0, 0);
}

// The commands both dialogs answer alike: a changed check updates the summary,
// OK takes the checked rows and ends the dialog. True when handled.
bool CheckListCommand(HWND dialog, WPARAM wParam, const CheckListRun& run, void (*take)(HWND))
{
    if (LOWORD(wParam) == run.listId && HIWORD(wParam) == MultiCheckListBox::kCheckChangeNotification) {
        ShowCheckedSummary(dialog, run);
        return true;
    }
    if (LOWORD(wParam) == IDOK) {
        // The rows are taken before the screen is ended, while the list box and its checks can
        // still be read.
        take(dialog);
        PvEndScreen(PvGetScreen(dialog), IDOK);
        return true;
    }
    return false;
}

struct FieldsRun : CheckListRun {
    FieldsRun() : CheckListRun(kSearchFieldList, kSearchFieldSummary) {}
    // Only the value 1 allows the entry's own fields to show at opening, and then only while
    // ShowUserFieldsOnly is false.
    int startFlag = 1;
    SearchFieldSet set = SearchFieldSet::kAddressBook;
    // Read once at opening, so that switching the box does not read the definitions again.
    std::vector<SearchFieldRow> userRows;
    // A row's index here is its index in the list box, which is how the checks are matched to the
    // fields.
    std::vector<SearchFieldRow> rows;  // as the list shows them
    // The caller's vector, filled by TakeFields and thus only on OK.
    std::vector<std::pair<std::string, SearchCriterion>>* chosen = nullptr;
};
FieldsRun* g_fields = nullptr;

// Fills the list with the user-defined fields and, unless the box is set, the
// entry's own fields; rows checked before stay checked.
void FillSearchFields(HWND dialog, bool userOnly)
{
    FieldsRun& run = *g_fields;
    // Checks are remembered by row data, not by index, because rows shift when the entry fields
    // come or go. At the first fill `rows` is empty and nothing is remembered. A checked entry
    // field that gets hidden loses its check: it is no longer in `rows` when the box is cleared
    // again.
    std::vector<uint32_t> checked;
    for (size_t i = 0; i < run.rows.size(); ++i)
        if (run.checks->GetCheck(static_cast<int>(i)) == 1) checked.push_back(run.rows[i].data);
    run.rows = run.userRows;
    if (!userOnly && run.set == SearchFieldSet::kAddressBook)
        for (const SearchFieldRow& row : EntrySearchFieldRows()) run.rows.push_back(row);
    const HWND list = GetDlgItem(dialog, kSearchFieldList);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < run.rows.size(); ++i) {
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(run.rows[i].name.c_str()));
        if (std::find(checked.begin(), checked.end(), run.rows[i].data) != checked.end())
            run.checks->SetCheck(static_cast<int>(i), 1);
    }
    SelectFirstRow(list);
    ShowCheckedSummary(dialog, run);
}

bool UserOnlyBoxSet(HWND dialog)
{
    return SendDlgItemMessage(dialog, kUserFieldsOnlyBox, BM_GETCHECK) == BST_CHECKED;
}

void TakeFields(HWND dialog)
{
    FieldsRun& run = *g_fields;
    // For opportunities the box is forced on, so its state is not the user's choice and must not
    // become the remembered one.
    if (run.set == SearchFieldSet::kAddressBook) ShowUserFieldsOnly = UserOnlyBoxSet(dialog);
    for (size_t i = 0; i < run.rows.size(); ++i) {
        if (run.checks->GetCheck(static_cast<int>(i)) != 1) continue;
        SearchCriterion criterion{};
        // A row whose criterion cannot be made, for instance because its definition has gone, is
        // passed over while the other checked rows are still taken.
        if (SearchFieldCriterion(run.rows[i], criterion)) run.chosen->emplace_back(run.rows[i].name, criterion);
    }
}

LRESULT FieldProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        CenterWindowOnScreen(dialog);
        if (!g_fields) break;
        // Has to come before FillSearchFields, which sets checks and builds the summary through
        // this object.
        AttachCheckList(dialog, *g_fields);
        // An opportunity has no entry fields of its own to offer.
        const bool opportunity = g_fields->set == SearchFieldSet::kOpportunity;
        // The box starts clear only for the address book with startFlag 1 and ShowUserFieldsOnly
        // false; any other combination starts with user-defined fields alone.
        const bool userOnly = opportunity || !(g_fields->startFlag == 1 && !ShowUserFieldsOnly);
        SendDlgItemMessage(dialog, kUserFieldsOnlyBox, BM_SETCHECK, userOnly ? BST_CHECKED : BST_UNCHECKED);
        if (opportunity) EnableWindow(GetDlgItem(dialog, kUserFieldsOnlyBox), false);
        g_fields->userRows = UserSearchFieldRows(g_fields->set);
        FillSearchFields(dialog, userOnly);
        SetCursor(nullptr);
        break;
    }
    case WM_COMMAND:
        if (!g_fields) break;
        if (LOWORD(wParam) == kUserFieldsOnlyBox && HIWORD(wParam) == BN_CLICKED) {
            FillSearchFields(dialog, UserOnlyBoxSet(dialog));
            return 1;
        }
        if (CheckListCommand(dialog, wParam, *g_fields, &TakeFields)) return 1;
        break;
    default: break;
    }
    return PvDefDialogProc(dialog, message, wParam, lParam);
}

// ---- Dialog 275 ---------------------------------------------------------------------------

struct ValuesRun : CheckListRun {
    ValuesRun() : CheckListRun(kSearchValueList, kSearchValueSummary) {}
    std::string name;
    // The pattern for the result: TakeValues copies it for each checked row and then fills in the
    // value.
    SearchCriterion field{};
    // Runs parallel to the list box, and its size serves as the row count when values are taken or
    // all are selected.
    std::vector<uint16_t> subNumbers;  // of the list's rows
    std::vector<SearchCriterion>* chosen = nullptr;
};
ValuesRun* g_values = nullptr;

void FillSearchValues(HWND dialog)
{
    ValuesRun& run = *g_values;
    const HWND list = GetDlgItem(dialog, kSearchValueList);
    // AddSearchCriteria sends an entry field here only if it is the owner, so the rows are then
    // users and groups. For a user-defined field the rows are the values listed under its field
    // number.
    if (run.field.kind == kCriterionEntryField) {
        const bool seesOthers = (UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate) != 0;
        FillUserGroupList(list, seesOthers, 1);
        // The check list keeps its checks in the item data.
        const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
        // Users and groups have no sub-number. Their criterion carries the name in fromText, and
        // tableValue stays 0.
        run.subNumbers.assign(static_cast<size_t>(count), 0);
    } else {
        std::vector<SearchFieldRow> rows;
        RowsTarget target(rows);
        FillFieldList(static_cast<uint16_t>(run.field.fieldNumber), target);
        for (const SearchFieldRow& row : rows) {
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.name.c_str()));
            run.subNumbers.push_back(static_cast<uint16_t>(row.data));
        }
    }
    SelectFirstRow(list);
    ShowCheckedSummary(dialog, run);
}

void TakeValues(HWND dialog)
{
    ValuesRun& run = *g_values;
    const HWND list = GetDlgItem(dialog, kSearchValueList);
    SetCursor(LoadStandardCursor(IDC_WAIT));
    for (size_t i = 0; i < run.subNumbers.size(); ++i) {
        if (run.checks->GetCheck(static_cast<int>(i)) != 1) continue;
        SearchCriterion value = run.field;
        std::string text(256, '\0');
        // The list box writes the row and its terminator into the buffer. The snprintf below reads
        // up to that terminator and cuts what does not fit into fromText.
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        std::snprintf(value.fromText, sizeof value.fromText, "%s", text.c_str());
        value.tableValue = static_cast<int16_t>(run.subNumbers[i]);
        if (value.kind == kCriterionFieldValue) value.fieldType = 0;
        run.chosen->push_back(value);
    }
    SetCursor(nullptr);
}

LRESULT ValuesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        CenterWindowOnScreen(dialog);
        if (!g_values) break;
        AttachCheckList(dialog, *g_values);
        SetDlgItemText(dialog, kSearchValueField, g_values->name.c_str());
        FillSearchValues(dialog);
        SetCursor(nullptr);
        break;
    case WM_COMMAND:
        if (!g_values) break;
        if (LOWORD(wParam) == kSelectAllValues && HIWORD(wParam) == BN_CLICKED) {
            for (size_t i = 0; i < g_values->subNumbers.size(); ++i) g_values->checks->SetCheck(static_cast<int>(i), 1);
            // Rebuilt once after the loop, when the last row has been checked.
            ShowCheckedSummary(dialog, *g_values);
            return 1;
        }
        if (CheckListCommand(dialog, wParam, *g_values, &TakeValues)) return 1;
        break;
    default: break;
    }
    return PvDefDialogProc(dialog, message, wParam, lParam);
}

// ---- Dialogs 323 and 324 ------------------------------------------------------------------

struct SavedSearchRun {
    uint16_t kind = kAddressBookSearchKind;
    const SavedSearchHeaderBlock* header = nullptr;
    // `current` is what the new and replace buttons store, while `loaded` receives the search the
    // user picks. Both belong to the caller of ChooseSavedSearch.
    const AllFieldsSearchCriteria* current = nullptr;
    AllFieldsSearchCriteria* loaded = nullptr;
    int preselect = 0;
    // Stays 0 until LoadChosen has succeeded, and is what ChooseSavedSearch returns after OK.
    int number = 0;
    PVSCREEN screen = 0;
};
SavedSearchRun* g_saved = nullptr;

// Returns the selected row, negative if there is none, and optionally the number of its search,
// with 0 for none. The number is kept in the item data because a search's row can change whenever
// the list is refilled.
LRESULT SelectedSearch(HWND dialog, int* number)
{
    const LRESULT index = SendDlgItemMessage(dialog, kSavedSearchList, LB_GETCURSEL);
    if (number)
        *number = index < 0 ? 0
                            : static_cast<int>(SendDlgItemMessage(dialog, kSavedSearchList, LB_GETITEMDATA,
                                                                  static_cast<WPARAM>(index)));
    return index;
}

// Selects the search numbered `select`, or the first row if that number is not listed, as with 0.
// With no searches `chosen` stays -1, which clears the selection and disables the four buttons
// that need a search; the button for a new one stays usable.
void FillSavedSearches(HWND dialog, uint16_t kind, int select)
{
    SendDlgItemMessage(dialog, kSavedSearchList, LB_RESETCONTENT);
    LRESULT chosen = -1;
    for (const SavedSearchHead& head : ListSavedSearches(kind)) {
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

// The changes have already been written and closing the dialog does not take them back, so Cancel
// is renamed to Close.
void Changed(HWND dialog) { SetDlgItemText(dialog, IDCANCEL, Text(kTextCloseCaption).c_str()); }

// False keeps the dialog open, since both callers end the screen only on true. The number is noted
// last, after the criteria have been read and any prompts answered.
bool LoadChosen(HWND dialog, SavedSearchRun& run)
{
    int number = 0;
    if (SelectedSearch(dialog, &number) < 0 || !number) return false;
    int prompt = 0;
    if (LoadCriteria(run.kind, number, *run.loaded, &prompt, run.header) != 1) return false;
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
        if (run) FillSavedSearches(dialog, run->kind, run->preselect);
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
            // A new search is offered as private and without the prompt; the name dialog lets the
            // user change both.
            int32_t privateFlag = 1, prompt = 0;
            if (AskSavedSearchName(dialog, name, privateFlag, prompt) != 1) return 0;
            const int created = CreateSavedSearch(run->kind, name.c_str(), privateFlag, prompt);
            if (!created) return 0;
            // Saving takes two steps: CreateSavedSearch supplies the number, and the present
            // criteria are then stored under it. The refill selects the new search by that number.
            SaveCriteria(run->kind, created, *run->current, run->header);
            FillSavedSearches(dialog, run->kind, created);
            Changed(dialog);
            return 0;
        }
        case kReplaceSearchButton:
            if (SelectedSearch(dialog, &number) < 0) return 0;
            // The right to change the search is tested before the confirmation, so a user without
            // it is not asked a question that leads nowhere. Renaming and deleting test it as
            // well.
            if (!MayChangeSavedSearch(run->kind, number)) {
                ShowErrorMessage(kMsgNotSearchOwner);
                return 0;
            }
            if (!AskOkCancel(kTextConfirmReplaceSearch, 0)) return 0;
            if (SaveCriteria(run->kind, number, *run->current, run->header) == 1) Changed(dialog);
            return 0;
        case kRenameSearchButton: {
            if (SelectedSearch(dialog, &number) < 0) return 0;
            if (!MayChangeSavedSearch(run->kind, number)) {
                ShowErrorMessage(kMsgNotSearchOwner);
                return 0;
            }
            // The list box holds only name and number, so the flags are looked up again by number.
            // The name dialog changes head.name only on OK.
            SavedSearchHead head;
            for (const SavedSearchHead& h : ListSavedSearches(run->kind))
                if (h.number == number) head = h;
            int32_t privateFlag = head.privateFlag, prompt = head.prompt;
            if (AskSavedSearchName(dialog, head.name, privateFlag, prompt) != 1) return 0;
            if (RenameSavedSearch(run->kind, number, head.name.c_str(), privateFlag, prompt) == 1) {
                FillSavedSearches(dialog, run->kind, number);
                Changed(dialog);
            }
            return 0;
        }
        case kDeleteSearchButton: {
            const LRESULT index = SelectedSearch(dialog, &number);
            if (index < 0) return 0;
            if (!MayChangeSavedSearch(run->kind, number)) {
                ShowErrorMessage(kMsgNotSearchOwner);
                return 0;
            }
            if (!AskOkCancel(kTextConfirmDeleteSearch, 0)) return 0;
            if (DeleteSavedSearch(run->kind, number) == 1) {
                // The number of the row above is read before the refill empties the list. Deleting
                // row 2 thus selects the search of row 1. Deleting row 0 leaves 0 here, and
                // FillSavedSearches falls back to the first row.
                int before = 0;
                if (index > 0)
                    before = static_cast<int>(SendDlgItemMessage(dialog, kSavedSearchList, LB_GETITEMDATA,
                                                                 static_cast<WPARAM>(index - 1)));
                FillSavedSearches(dialog, run->kind, before);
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
    // The pop follows the modal run directly, ahead of the failure branch, so the help stack is
    // balanced on both ways out.
    PushHelpContext(help);
    const INT_PTR result = PvRunModal(screen);
    PopHelpContext();
    // -1 means that the dialog could not be created. It is reported here, and callers see the same
    // 0 as for Cancel.
    if (result == -1) {
        ReportDialogCreateFailure();
        return 0;
    }
    return result == IDOK ? 1 : 0;
}

// Runs dialog 274 or 275 over `run`, which its procedure finds in `slot` while
// it runs; 1 on OK.
template <class Run>
int RunCheckListScreen(Run*& slot, Run& run, int dialog, HWND owner, WindowProcedure proc)
{
    // Opened ahead of the screen and held in a local for the whole run, because definitions are
    // read both when the list is filled and when the checked rows are taken.
    OpenFiles files{kDefinitionFile};
    // The slot is filled before the load, so the procedure finds its run from the first message
    // on, and is cleared whether or not the screen could be loaded. A single pointer per dialog
    // means that neither dialog can run inside itself.
    slot = &run;
    const PVSCREEN screen = PvLoadScreen(nullptr, dialog, owner, proc);
    const int result = screen ? RunScreen(screen, kAllFieldsHelp) : 0;
    slot = nullptr;
    return result;
}

}  // namespace

// The high byte of fieldType selects the format, and for amounts the low byte is passed on to the
// formatting. An upper bound is added only if it differs from the lower one. With Bonn in both
// bounds, a field named City gives "City = Bonn", and "City /= [Bonn]" when negated.
std::string CriterionRowText(const char* name, const SearchCriterion& c)
{
    std::string value;
    switch (c.fieldType >> 8) {
    case kFieldTypeDate:
        value = DateText(c.fromDate);
        if (CompareDates(c.fromDate, c.toDate) != 0) value += Text(kTextRangeJoin) + DateText(c.toDate);
        break;
    case kFieldTypeAmount:
        value = FormatAmountText(c.fromAmount, c.fieldType & 0xFF, true);
        // A blank upper amount means a single value, so it is tested before the two amounts are
        // compared.
        if (!IsBlankAmount(c.toAmount) && c.toAmount != c.fromAmount)
            value += Text(kTextRangeJoin) + FormatAmountText(c.toAmount, c.fieldType & 0xFF, true);
        break;
    case kFieldTypeText:
        value = c.fromText;
        if (c.toText[0] && CollateCompare(c.fromText, c.toText) != 0) value += Text(kTextRangeJoin) + c.toText;
        break;
    default: value = c.fromText; break;
    }
    std::string row = name ? name : "";
    row += c.negate ? " /= [" + value + "]" : " = " + value;
    return row;
}

int EditCriterionValue(HWND owner, ItemNode* node)
{
    if (!node || !node->data) return 0;
    const auto& criterion = *static_cast<const SearchCriterion*>(node->data);
    // The owner is recognised by its number because its type does not tell it apart:
    // SearchFieldCriterion gives the entry fields the text type. Owner and table fields are picked
    // from a list, the others edited as a range.
    if (criterion.fieldNumber != kFieldOwner && (criterion.fieldType >> 8) != kFieldTypeTable)
        return EditFieldValueRange(owner, node);
    return ChooseTableValue(owner, node);
}

// Returns 1 on OK and 0 on Cancel or failure. Once the screen has run, the record holds the
// dialog's list even after Cancel, so the caller has to free it in both cases. If the screen
// cannot be loaded, the record keeps its old list, but its access and kind flags have already been
// set.
int AskAllFieldsCriteria(HWND owner, AllFieldsSearchCriteria& criteria, int command)
{
    CriteriaDialogRun run;
    run.criteria = &criteria;
    run.command = command;
    criteria.mayAccessOthers = (UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate) ? 1 : 0;
    criteria.includeIndividuals = criteria.includeCompanies = criteria.includeContacts = 1;
    run.combine = kAllFieldsCombineBase + std::min(std::max(LastCombineMode, 0), kCombineReplace);
    run.match = LastMatchAll ? kMatchAllRadio : kMatchAnyRadio;
    // The dialog starts with an empty list; criteria already in the record are not shown, and are
    // freed at the end.
    InitItemListState(&run.list);
    SetCursor(LoadStandardCursor(IDC_WAIT));
    g_criteria = &run;
    const PVSCREEN screen = PvLoadScreen(nullptr, kAllFieldsCriteriaDialog, owner, &CriteriaProc);
    if (!screen) {
        g_criteria = nullptr;
        SetCursor(nullptr);
        return 0;
    }
    run.screen = screen;
    const HWND window = PvGetScreenWindow(screen);
    // The screen keeps these addresses, so `criteria` and `run` must stay in place until RunScreen
    // returns.
    PvBindField(screen, kIncludeCompaniesBox, &criteria.includeCompanies, sizeof(int32_t));
    PvBindField(screen, kIncludeIndividualsBox, &criteria.includeIndividuals, sizeof(int32_t));
    PvBindField(screen, kIncludeContactsBox, &criteria.includeContacts, sizeof(int32_t));
    BindRadioGroup(screen, kAllFieldsCombineBase, 3, &run.combine);
    BindRadioGroup(screen, kMatchAllRadio, 2, &run.match);
    OfferCombineRadios(screen, kAllFieldsCombineBase, &run.combine);
    if (command == kCommandSearchAllFields) PvSetScreenTitle(screen, Text(kTextAllFieldsCaption));
    UpdateCriteriaButtons(window, run);
    UpdateLastSearchButton(window);
    const int result = RunScreen(screen, kAllFieldsHelp);
    g_criteria = nullptr;
    // The record's old nodes are freed first, then the dialog's list moves in. From here on the
    // nodes belong to the caller's record.
    FreeSearchCriteria(criteria.criteria);
    criteria.criteria = run.list;
    criteria.combineMode = run.combine - kAllFieldsCombineBase;
    criteria.matchAll = run.match == kMatchAllRadio ? 1 : 0;
    return result;
}

// Outlives the dialog: FieldProc reads it at opening and TakeFields writes it on OK, so Cancel
// keeps the former choice.
bool ShowUserFieldsOnly = false;

std::vector<SearchFieldRow> EntrySearchFieldRows()
{
    std::vector<SearchFieldRow> rows;
    // The flag marks the row as an entry field above the 16 bits of the number. Field 312 gives
    // 312 | kEntryFieldRow, from which SearchFieldCriterion gets 312 back with the mask 0xFFFF.
    for (const EntryFieldChoice& f : kEntryFieldChoices)
        rows.push_back({Text(f.id), static_cast<uint32_t>(f.id) | kEntryFieldRow});
    return rows;
}

std::vector<SearchFieldRow> UserSearchFieldRows(SearchFieldSet set)
{
    std::vector<SearchFieldRow> listed;
    RowsTarget target(listed);
    // Number 0 asks for the fields themselves; FillSearchValues passes a field's number to get its
    // values.
    FillFieldList(0, target);
    std::vector<SearchFieldRow> rows;
    for (SearchFieldRow& row : listed) {
        // The fields of opportunities are searched by the opportunities' own search
        // alone, and only they.
        if (ReadDefinitionName(static_cast<uint16_t>(row.data), 0, nullptr) != 0) continue;
        // Looks at DefinitionBuffer as the read just above has left it, so no other definition may
        // be read in between. A field whose definition cannot be read has already been left out.
        const bool opportunityField = (DefinitionBuffer.appliesTo & kOpportunityFieldUsage) != 0;
        if (opportunityField != (set == SearchFieldSet::kOpportunity)) continue;
        row.data |= kUserFieldRow;
        rows.push_back(std::move(row));
    }
    return rows;
}

bool SearchFieldCriterion(const SearchFieldRow& row, SearchCriterion& criterion)
{
    criterion = SearchCriterion{};
    const int number = static_cast<int>(row.data & 0xFFFF);
    if (row.data & kEntryFieldRow) {
        for (const EntryFieldChoice& f : kEntryFieldChoices) {
            if (f.id != number) continue;
            criterion.kind = kCriterionEntryField;
            criterion.fieldNumber = static_cast<int16_t>(number);
            // Type in the high byte, text length in the low one: field 312 has a length of 20 and
            // gives kFieldTypeText << 8 | 20.
            criterion.fieldType = static_cast<int16_t>(kFieldTypeText << 8 | f.length);
            return true;
        }
        return false;
    }
    const int status = ReadDefinitionName(static_cast<uint16_t>(number), 0, nullptr);
    // Only a missing definition is announced to the user; any other read error just returns false.
    if (status == rm::kStatusKeyNotFound) ShowInfoMessage(kDefinitionGoneMessage);
    if (status != 0) return false;
    criterion.kind = kCriterionFieldValue;
    criterion.fieldNumber = static_cast<int16_t>(number);
    criterion.fieldType = static_cast<int16_t>(DefinitionBuffer.valueFormat);
    return true;
}

// Appends the checked fields to `chosen` on OK and returns 1. After Cancel it returns 0 and the
// vector is as it was.
int ChooseSearchFields(HWND owner, int startFlag, std::vector<std::pair<std::string, SearchCriterion>>& chosen,
                       SearchFieldSet set)
{
    FieldsRun run;
    run.startFlag = startFlag;
    run.set = set;
    run.chosen = &chosen;
    return RunCheckListScreen(g_fields, run, kSearchFieldsDialog, owner, &FieldProc);
}

// Tells AddSearchCriteria whether values are picked from a check list, several at once, or a
// single value or range is asked for. EditCriterionValue draws the same line for later changes, so
// the two have to be kept in step.
bool SearchesChosenValues(const SearchCriterion& field)
{
    if (field.kind == kCriterionEntryField) return field.fieldNumber == kFieldOwner;
    return (field.fieldType >> 8) == kFieldTypeTable;
}

// Adds one criterion to `chosen` for each checked value, so two checked values of a field become
// two criteria.
int ChooseSearchValues(HWND owner, const std::string& name, const SearchCriterion& field,
                       std::vector<SearchCriterion>& chosen)
{
    ValuesRun run;
    run.name = name;
    run.field = field;
    run.chosen = &chosen;
    return RunCheckListScreen(g_values, run, kSearchValuesDialog, owner, &ValuesProc);
}

int ChooseSavedSearch(HWND owner, const AllFieldsSearchCriteria& current, AllFieldsSearchCriteria& loaded,
                      int preselect, uint16_t kind, const SavedSearchHeaderBlock* header)
{
    SavedSearchRun run;
    run.kind = kind;
    run.header = header;
    run.current = &current;
    run.loaded = &loaded;
    run.preselect = preselect;
    OpenFiles files{kSavedDefinitionFile, kDefinitionFile};
    // Without its files the dialog is not shown, and the caller gets 0 as for Cancel.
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
    // Closing the dialog after creating or replacing a search also gives 0, because nothing was
    // loaded.
    return result == 1 ? run.number : 0;
}

int AskSavedSearchName(HWND owner, std::string& name, int32_t& privateFlag, int32_t& prompt)
{
    // The screen is bound to local copies, and the caller's three values are replaced only on OK.
    // The buffer of 40 cuts a longer name to 39 characters.
    char text[kSearchNameSize] = {};
    std::snprintf(text, sizeof text, "%s", name.c_str());
    int32_t chosen = privateFlag ? kSearchPrivateRadio : kSearchSharedRadio;
    int32_t promptFlag = prompt;
    const PVSCREEN screen = PvLoadScreen(nullptr, kSavedSearchNameDialog, owner, &CenteredDialogProc);
    if (!screen) return 0;
    PvBindField(screen, kSearchNameField, text, sizeof text);
    BindRadioGroup(screen, kSearchSharedRadio, 2, &chosen);
    PvBindField(screen, kSearchPromptBox, &promptFlag, sizeof promptFlag);
    if (RunScreen(screen, kSearchNameHelp) != 1) return 0;
    name = text;
    privateFlag = chosen == kSearchPrivateRadio ? 1 : 0;
    prompt = promptFlag;
    return 1;
}

// Returns by how many criteria the list has grown, so dropped ones do not count. If the user picks
// the owner with two users checked, a text field that gets a value and another whose editor is
// cancelled, the result is 2 + 1 + 0 = 3.
int AddSearchCriteria(HWND owner, ItemListState& list, SearchFieldSet set)
{
    std::vector<std::pair<std::string, SearchCriterion>> chosen;
    if (ChooseSearchFields(owner, 1, chosen, set) != 1) return 0;
    const int before = list.count;
    for (const auto& [name, criterion] : chosen) {
        if (SearchesChosenValues(criterion)) {
            std::vector<SearchCriterion> values;
            ChooseSearchValues(owner, name, criterion, values);
            // Stops at the first value that cannot be stored. It is also true for no values at
            // all, so cancelling the value dialog just moves on to the next field.
            const bool stored = std::all_of(values.begin(), values.end(), [&](const SearchCriterion& value) {
                return AppendSearchCriterion(list, name.c_str(), value) != nullptr;
            });
            if (stored) continue;
            ShowErrorMessage(32774);
            // Gives up on the remaining fields as well, but keeps the criteria already added.
            break;
        }
        if (!AppendSearchCriterion(list, name.c_str(), criterion)) {
            ShowErrorMessage(32774);
            break;
        }
        // The editor works on a node, so the criterion is appended first and taken off again if no
        // value is given. The removal goes through the global item list, as in RemoveCriterion.
        ItemNode* added = NodeAt(list, list.count - 1);
        // A criterion is asked for its value at once; without one it is dropped.
        if (EditCriterionValue(owner, added) != 1) {
            PushItemList();
            LoadItemListState(&list);
            DeleteItem(added);
            StoreItemListState(&list);
            PopItemList();
        }
    }
    return list.count - before;
}
