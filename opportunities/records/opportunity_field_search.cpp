/*
 * Runs the modal screen on which the user builds a list of field criteria for an opportunity
 * search and returns it to the caller as a ready-made match function. RunEntryCriteriaSearchScreen
 * points `active` at a run on its own stack before loading the screen; the screen procedure and
 * its helpers work on that run's list. Accept is the step that writes to the caller's criteria,
 * and it copies the list first because the run's own nodes are freed when the screen ends. Saved
 * searches carry a small header block with the scope, match mode and status boxes, read from and
 * applied to the controls.
 */
#include "opportunities/records/opportunity_field_search.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/search/all_fields_dialog.h"
#include "addressbook/search/all_fields_search.h"
#include "addressbook/search/saved_searches.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "framework/item_list.h"
#include "framework/window_operations.h"
#include "opportunities/records/opportunity_search_screens.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr uint16_t kFieldSearchHelp = 55041;
constexpr int kTextNegated = 2709;
constexpr int kTextNotNegated = 2710;
// The order is that of the statusBoxes array and so of the stored header; reordering it would
// change what existing saved searches tick.
constexpr int kStatusBoxBits[5] = {kSearchStatusNew, kSearchStatusWorking, kSearchStatusWon, kSearchStatusLost,
                                   kSearchStatusAbandoned};

// The match mode the last accepted run chose: the next one starts with it.
bool lastMatchAll = true;

// Owns the criteria nodes in `list`; `criteria` belongs to the caller.
struct FieldSearchRun {
    OpportunitySearchCriteria* criteria = nullptr;
    PVSCREEN screen = 0;
    ItemListState list{};
};
// Null while no screen runs. A nested run puts the outer one back when it ends.
FieldSearchRun* active = nullptr;

// Rewinds to the first node, then steps forward, so the list's head need not be the first. An
// index past the end gives null, and so does a negative one such as LB_ERR when no row is
// selected.
ItemNode* NodeAt(const ItemListState& list, LRESULT index)
{
    ItemNode* node = list.head;
    while (node && node->previous) node = node->previous;
    for (LRESULT i = 0; node && i < index; ++i) node = node->next;
    return index < 0 ? nullptr : node;
}

LRESULT Selected(HWND screen) { return SendDlgItemMessage(screen, kFieldCriteriaList, LB_GETCURSEL); }

// Without a selected row the button keeps its previous caption.
void ShowNegateCaption(HWND screen)
{
    ItemNode* node = NodeAt(active->list, Selected(screen));
    if (!node || !node->data) return;
    const bool negated = static_cast<SearchCriterion*>(node->data)->negate != 0;
    SetDlgItemText(screen, kNegateButton, Text(negated ? kTextNegated : kTextNotNegated));
}

// Edit, remove and negate want a row; saving wants something to save.
void RefreshList(HWND screen, LRESULT select)
{
    // Row numbers serve as node positions in NodeAt, which holds as long as each node carries
    // data, since nodes without data get no row.
    SendDlgItemMessage(screen, kFieldCriteriaList, LB_RESETCONTENT);
    for (ItemNode* node = NodeAt(active->list, 0); node; node = node->next)
        if (node->data)
            SendDlgItemMessage(screen, kFieldCriteriaList, LB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(
                                   CriterionRowText(node->name, *static_cast<SearchCriterion*>(node->data)).c_str()));
    if (select >= 0 && select < active->list.count)
        SendDlgItemMessage(screen, kFieldCriteriaList, LB_SETCURSEL, static_cast<WPARAM>(select));
    const bool any = active->list.count > 0;
    for (int id : {kEditValueButton, kRemoveCriterionField, kNegateButton, kSaveSearchField})
        EnableWindow(GetDlgItem(screen, id), any);
    ShowNegateCaption(screen);
}

// Reads the controls rather than the caller's criteria, so a saved search stores what the screen
// shows, accepted or not.
FieldSearchHeader ScreenHeader(HWND screen)
{
    FieldSearchHeader header;
    header.scope = SearchScope(screen, kFirstFieldSearchScope, active->criteria->scope);
    header.matchAny = IsDlgButtonChecked(screen, kMatchAnyButton) ? 1 : 0;
    const int bits = SearchStatusBoxes(screen, kFirstFieldSearchStatusBox);
    for (size_t i = 0; i < header.statusBoxes.size(); ++i) header.statusBoxes[i] = (bits & kStatusBoxBits[i]) ? 1 : 0;
    return header;
}

void ApplyHeader(HWND screen, const FieldSearchHeader& header)
{
    // Works on a copy: loading a search changes the controls, while the caller's criteria wait for
    // Accept.
    OpportunitySearchCriteria shown = *active->criteria;
    // A stored scope outside the known range falls back to a new list.
    shown.scope = header.scope >= kScopeAddToList && header.scope <= kScopeNewList ? header.scope : kScopeNewList;
    // A saved search within the list replaces it while there is no list.
    if (shown.listEmpty && shown.scope == kScopeWithinList) shown.scope = kScopeNewList;
    SetSearchScope(screen, kFirstFieldSearchScope, shown);
    CheckDlgButton(screen, kMatchAllButton, header.matchAny ? 0 : 1);
    CheckDlgButton(screen, kMatchAnyButton, header.matchAny ? 1 : 0);
    // Boxes 1, 0, 1, 0, 0 become kSearchStatusNew | kSearchStatusWon.
    int bits = 0;
    for (size_t i = 0; i < header.statusBoxes.size(); ++i)
        if (header.statusBoxes[i]) bits |= kStatusBoxBits[i];
    SetSearchStatusBoxes(screen, kFirstFieldSearchStatusBox, bits);
}

// The block that goes with a search saved from this screen or loaded into it.
SavedSearchHeaderBlock HeaderBlock(HWND screen, FieldSearchHeader* loaded, bool* wasLoaded)
{
    // The save callback reads the controls when it is called, not now. The load callback writes
    // through the two pointers, so their targets must outlive the block.
    SavedSearchHeaderBlock block;
    block.size = kFieldSearchHeaderSize;
    block.save = [screen](uint8_t* bytes) { EncodeFieldSearchHeader(ScreenHeader(screen), bytes); };
    block.load = [loaded, wasLoaded](const uint8_t* bytes) {
        *loaded = DecodeFieldSearchHeader(bytes);
        *wasLoaded = true;
    };
    return block;
}

// Copies the list state but not the nodes, so the result must not go to FreeSearchCriteria.
AllFieldsSearchCriteria CurrentCriteria()
{
    AllFieldsSearchCriteria current;
    current.criteria = active->list;  // lent, not owned
    return current;
}

void LoadSearch(HWND screen)
{
    FieldSearchHeader header;
    bool headerRead = false;
    const SavedSearchHeaderBlock block = HeaderBlock(screen, &header, &headerRead);
    AllFieldsSearchCriteria loaded;
    if (ChooseSavedSearch(screen, CurrentCriteria(), loaded, 0, kOpportunitySearchKind, &block) != 0) {
        // The old nodes go only once a search has been chosen; a cancelled choice leaves the list
        // as it was.
        FreeSearchCriteria(active->list);
        active->list = loaded.criteria;
        // The nodes now belong to the run. Without this reset the free at the end would destroy
        // them.
        InitItemListState(&loaded.criteria);
        // If the load callback did not run, the controls keep their settings.
        if (headerRead) ApplyHeader(screen, header);
        RefreshList(screen, active->list.count > 0 ? 0 : -1);
    }
    FreeSearchCriteria(loaded.criteria);
}

// Stores the list under a name the user gives; his own search of that name is
// replaced.
void SaveSearch(HWND screen)
{
    std::string name;
    int32_t privateFlag = 1, prompt = 0;
    if (AskSavedSearchName(screen, name, privateFlag, prompt) != 1 || name.empty()) return;
    // 0 means no search of that name, so one is created; a second 0 ends without saving.
    int number = FindSavedSearchByName(kOpportunitySearchKind, name.c_str());
    if (!number) number = CreateSavedSearch(kOpportunitySearchKind, name.c_str(), privateFlag, prompt);
    if (!number) return;
    // Nothing here reads these two, but the block's load callback needs valid targets.
    FieldSearchHeader unused;
    bool unusedRead = false;
    const SavedSearchHeaderBlock block = HeaderBlock(screen, &unused, &unusedRead);
    SaveCriteria(kOpportunitySearchKind, number, CurrentCriteria(), &block);
}

void RemoveSelected(HWND screen)
{
    const LRESULT index = Selected(screen);
    ItemNode* node = NodeAt(active->list, index);
    if (!node) return;
    // DeleteItem takes no list, so the run's list is made current for the call and stored back
    // afterwards with its new head and count.
    PushItemList();
    LoadItemListState(&active->list);
    DeleteItem(node);
    StoreItemListState(&active->list);
    PopItemList();
    // The row above is selected: removing row 2 selects row 1. Removing row 0 selects the new row
    // 0, or nothing once the list is empty.
    RefreshList(screen, index > 0 ? index - 1 : (active->list.count > 0 ? 0 : -1));
    // The refresh has just disabled the remove button, and a disabled control holding the focus
    // would leave the keyboard without a target.
    if (active->list.count == 0) SetFocus(GetDlgItem(screen, kSelectFieldsButton));
}

void EditSelected(HWND screen)
{
    const LRESULT index = Selected(screen);
    if (EditCriterionValue(screen, NodeAt(active->list, index)) == 1) RefreshList(screen, index);
}

void Accept(HWND screen)
{
    OpportunitySearchCriteria& c = *active->criteria;
    // Numbers the criteria from 0 in list order before the copy below is made, so the copies carry
    // the numbers.
    int sequence = 0;
    for (ItemNode* node = NodeAt(active->list, 0); node; node = node->next)
        if (node->data) static_cast<SearchCriterion*>(node->data)->sequence = sequence++;
    const FieldSearchHeader header = ScreenHeader(screen);
    c.scope = header.scope;
    c.statusBits = SearchStatusBoxes(screen, kFirstFieldSearchStatusBox);
    const bool matchAll = header.matchAny == 0;
    lastMatchAll = matchAll;
    // The match function outlives this screen and its nodes, so it holds its own vector; copies of
    // the function share it.
    auto list = std::make_shared<std::vector<SearchCriterion>>(CriteriaOf(active->list));
    // The copies start with access undetermined, whatever the edited criteria held.
    for (SearchCriterion& criterion : *list) criterion.definitionAccess = kDefinitionAccessUnknown;
    // The mode is captured by value, so a later run that changes lastMatchAll does not alter this
    // search.
    c.fieldValuesMatch = [list, matchAll](const char* id, uint16_t number) {
        return IsEntryMatchingCriteria(MainFileTable(), id, number, *list, matchAll);
    };
    // 1 is the one result that the caller of the modal loop takes as accepted.
    PvEndScreen(active->screen, 1);
}

LRESULT ScreenProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!active) return PvDefDialogProc(screen, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(screen);
        SetSearchStatusBoxes(screen, kFirstFieldSearchStatusBox, active->criteria->statusBits);
        SetSearchScope(screen, kFirstFieldSearchScope, *active->criteria);
        CheckDlgButton(screen, kMatchAllButton, lastMatchAll ? 1 : 0);
        CheckDlgButton(screen, kMatchAnyButton, lastMatchAll ? 0 : 1);
        // The list starts empty, so this disables edit, remove, negate and save.
        RefreshList(screen, -1);
        SetFocus(GetDlgItem(screen, kSelectFieldsButton));
    } else if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == kFieldCriteriaList) {
            if (code == LBN_SELCHANGE) ShowNegateCaption(screen);
            // The edit button is enabled exactly when the list has criteria, so its state stands
            // in for that check.
            if (code == LBN_DBLCLK && IsWindowEnabled(GetDlgItem(screen, kEditValueButton))) EditSelected(screen);
            return 0;
        }
        if (code == BN_CLICKED) switch (id) {
            case kSelectFieldsButton:
                AddSearchCriteria(screen, active->list, SearchFieldSet::kOpportunity);
                // Selects the last criterion; with an empty list the index is -1 and nothing is
                // selected.
                RefreshList(screen, active->list.count - 1);
                return 0;
            case kEditValueButton: EditSelected(screen); return 0;
            case kRemoveCriterionField: RemoveSelected(screen); return 0;
            case kNegateButton: {
                const LRESULT index = Selected(screen);
                if (ItemNode* node = NodeAt(active->list, index); node && node->data) {
                    auto* criterion = static_cast<SearchCriterion*>(node->data);
                    criterion->negate = !criterion->negate;
                    // Rebuilds the row text as well as the button caption, keeping the selection.
                    RefreshList(screen, index);
                }
                return 0;
            }
            case kLoadSearchField: LoadSearch(screen); return 0;
            case kSaveSearchField: SaveSearch(screen); return 0;
            case IDOK: Accept(screen); return 0;
            // Other buttons, including Cancel, go on to the default procedure below.
            default: break;
            }
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

// Copies bytes because the block need not be aligned for an int; the byte order is the machine's
// own.
void PutInt(uint8_t* at, int32_t value) { std::memcpy(at, &value, sizeof value); }
int32_t GetInt(const uint8_t* at)
{
    int32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

// Writes consecutive 4-byte integers: scope at 0, match mode at 4, boxes from 8, so box 2 lies at
// byte 16. The caller provides a block large enough for all of them.
void EncodeFieldSearchHeader(const FieldSearchHeader& header, uint8_t* block)
{
    PutInt(block, header.scope);
    PutInt(block + 4, header.matchAny);
    for (size_t i = 0; i < header.statusBoxes.size(); ++i) PutInt(block + 8 + 4 * i, header.statusBoxes[i] ? 1 : 0);
}

// Any nonzero flag becomes 1. The scope is passed on unchecked; ApplyHeader limits it.
FieldSearchHeader DecodeFieldSearchHeader(const uint8_t* block)
{
    FieldSearchHeader header;
    header.scope = GetInt(block);
    header.matchAny = GetInt(block + 4) ? 1 : 0;
    for (size_t i = 0; i < header.statusBoxes.size(); ++i) header.statusBoxes[i] = GetInt(block + 8 + 4 * i) ? 1 : 0;
    return header;
}

int RunEntryCriteriaSearchScreen(HWND owner, OpportunitySearchCriteria* criteria)
{
    FieldSearchRun run;
    run.criteria = criteria;
    InitItemListState(&run.list);
    FieldSearchRun* outer = active;
    // Set before loading, since the screen procedure needs the run as soon as WM_INITDIALOG
    // arrives.
    active = &run;
    run.screen = PvLoadScreen(nullptr, kFieldValueSearchScreen, owner, &ScreenProc);
    if (!run.screen) {
        active = outer;
        ReportDialogCreateFailure();
        return 0;
    }
    PushHelpContext(kFieldSearchHelp);
    const INT_PTR result = PvRunModal(run.screen);
    PopHelpContext();
    active = outer;
    FreeSearchCriteria(run.list);
    // Any other ending counts as cancelled, with the caller's criteria unchanged.
    return result == 1 ? 1 : 0;
}
