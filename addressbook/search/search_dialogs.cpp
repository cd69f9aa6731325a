#include "addressbook/search/search_dialogs.h"

#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/fields/lookup_fields.h"
#include "core/fields/screen_property_sheet.h"
#include "core/help_context.h"
#include "core/range_text.h"
#include "core/search_patterns.h"
#include "core/text_store.h"
#include "framework/window_operations.h"
#include "platform/ui/cursors.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

enum class RangeKind { kNone, kText, kLimited, kEntryId };

// What a template shows and how its fields are numbered.
struct CriteriaLayout {
    int templateNumber;
    std::uint16_t helpContext;
    int companiesBox;  // 0: the template has none
    int individualsBox;
    int contactsBox;
    int radioBase;
    int rangeButton;
    bool lookup;
};

constexpr CriteriaLayout kLastNameLayout{kLastNameCriteriaDialog, 51226, 0, 104, 105, 107, 110, false};
constexpr CriteriaLayout kEntryIdLayout{kEntryIdCriteriaDialog, 51233, 104, 105, 106, 108, 111, false};
constexpr CriteriaLayout kCityLayout{kCityCriteriaDialog, 51229, 104, 105, 106, 108, 111, true};
constexpr CriteriaLayout kStateLayout{kStateCriteriaDialog, 51230, 104, 105, 106, 108, 111, true};
constexpr CriteriaLayout kPostalCodeLayout{kPostalCodeCriteriaDialog, 51231, 104, 105, 106, 108, 111, false};
constexpr CriteriaLayout kCompanyLayout{kCompanyCriteriaDialog, 51238, 104, 105, 106, 108, 111, true};
constexpr CriteriaLayout kFieldLayout{kFieldCriteriaDialog, 51239, 104, 105, 106, 108, 111, true};

// The field searches by command. The shared dialog (149) takes its label, caption
// and lookup tag from texts (0: the template's own); the company box is cleared
// and locked where only people carry the field.
struct FieldCommandDialog {
    int command;
    const CriteriaLayout* layout;
    int labelText;
    int captionText;
    int tagText;
    RangeKind range;
    int rangeSize;
    int checkSize;
    bool companiesLocked;
    int32_t startContacts;
};

constexpr FieldCommandDialog kFieldCommandDialogs[] = {
    {kCommandSearchCompany, &kCompanyLayout, 0, 0, 0, RangeKind::kText, 40, 40, false, 0},
    {kCommandSearchCity, &kCityLayout, 0, 0, 0, RangeKind::kLimited, 40, 40, false, 1},
    {kCommandSearchState, &kStateLayout, 0, 0, 0, RangeKind::kLimited, 40, 40, false, 1},
    {kCommandSearchPostalCode, &kPostalCodeLayout, 0, 0, 0, RangeKind::kLimited, 20, 20, false, 1},
    {kCommandSearchPhone1, &kFieldLayout, 289, 290, 0, RangeKind::kLimited, 22, 22, false, 1},
    {kCommandSearchFirstName, &kFieldLayout, 279, 280, 0, RangeKind::kText, 40, 40, true, 1},
    {kCommandSearchPosition, &kFieldLayout, 281, 282, 947, RangeKind::kLimited, 40, 40, true, 1},
    {kCommandSearchAddress1, &kFieldLayout, 0, 0, 948, RangeKind::kLimited, 40, 40, false, 1},
    {kCommandSearchAddress2, &kFieldLayout, 283, 284, 949, RangeKind::kLimited, 40, 40, false, 1},
    {kCommandSearchCountry, &kFieldLayout, 285, 286, 950, RangeKind::kLimited, 40, 40, false, 1},
    {kCommandSearchAnyPhone, &kFieldLayout, 2694, 2695, 0, RangeKind::kLimited, 40, 40, false, 1},
    {kCommandSearchPhone2, &kFieldLayout, 291, 292, 0, RangeKind::kLimited, 22, 22, false, 1},
    {kCommandSearchPhone3, &kFieldLayout, 293, 294, 0, RangeKind::kLimited, 22, 22, false, 1},
    {kCommandSearchPhone4, &kFieldLayout, 295, 296, 0, RangeKind::kLimited, 22, 22, false, 1},
    {kCommandSearchAddress3, &kFieldLayout, 385, 386, 0, RangeKind::kLimited, 40, 40, false, 1},
    {kCommandSearchAddress4, &kFieldLayout, 387, 388, 0, RangeKind::kLimited, 40, 40, false, 1},
    {kCommandSearchOwner, &kFieldLayout, 287, 288, 951, RangeKind::kNone, 40, 40, false, 1},
};

const FieldCommandDialog* FindFieldCommandDialog(int command)
{
    for (const FieldCommandDialog& row : kFieldCommandDialogs)
        if (row.command == command)
            return &row;
    return nullptr;
}

// One run of a criteria dialog: the layout, the variables its fields are bound
// to, and what the range button and OK do with the text.
struct CriteriaRun {
    const CriteriaLayout* layout = nullptr;
    int32_t* companies = nullptr;
    int32_t* individuals = nullptr;
    int32_t* contacts = nullptr;
    int32_t combine = 0;  // the field number of the chosen radio while the dialog runs
    char* text = nullptr;
    std::size_t textSize = 0;
    RangeKind range = RangeKind::kText;
    int rangeSize = kTextRangePartSize;  // L: the range dialog's part buffers
    int checkSize = kTextRangePartSize;  // the parts OK checks
    bool companiesLocked = false;
    PVSCREEN screen = 0;
};

std::map<int, PVSCREEN>& RunningScreens()
{
    static std::map<int, PVSCREEN> screens;
    return screens;
}

// Holds a template's screen in RunningScreens for one modal run.
class RunningScreen {
 public:
    RunningScreen(int templateNumber, PVSCREEN screen) : template_(templateNumber)
    {
        RunningScreens()[templateNumber] = screen;
    }
    ~RunningScreen() { RunningScreens().erase(template_); }
    RunningScreen(const RunningScreen&) = delete;
    RunningScreen& operator=(const RunningScreen&) = delete;

 private:
    int template_;
};

LRESULT HelpOnFocusCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETFOCUS)
        ShowFieldHelpText(field);
    return PvCallFieldDefault(field, message, wParam, lParam);
}

LRESULT LookupTextCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETFOCUS)
        ShowFieldHelpText(field);
    return ScreenEditFieldCallback(field, message, wParam, lParam);
}

// The three combine radios share one variable that holds the number of the
// chosen radio, so each shows itself checked when the number is its own and
// stores its own number when it is the checked one.
LRESULT CombineRadioCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* chosen = reinterpret_cast<int32_t*>(lParam);
    const int id = static_cast<int>(wParam);
    switch (message) {
    case PVM_VARIABLE_TO_TEXT:
        if (chosen && *chosen == id)
            SendMessage(field, BM_SETCHECK, 1);
        return 0;
    case PVM_TEXT_TO_VARIABLE:
        if (chosen && SendMessage(field, BM_GETCHECK) != 0)
            *chosen = id;
        return 0;
    case WM_SETFOCUS:
        ShowFieldHelpText(field);
        break;
    default:
        break;
    }
    return PvCallFieldDefault(field, message, wParam, lParam);
}


// The from..to dialogs: both fields bound to the caller's part buffers, which the
// run time fills only on OK.
int RunRangeDialog(HWND owner, int templateNumber, std::uint16_t helpContext, char* from, char* to,
                   std::size_t size, bool limited)
{
    if (!from || !to || size < 2)
        return 0;
    SetCursor(LoadStandardCursor(IDC_WAIT));
    const PVSCREEN screen = PvLoadScreen(nullptr, templateNumber, owner, &CenteredDialogProc);
    if (!screen) {
        SetCursor(nullptr);
        return 0;
    }
    PvSetHook(screen, &ScreenKeyHook);
    if (limited)
        PvSetUserData(screen, static_cast<std::intptr_t>(size - 1));
    // Binding limits each field to size - 1 characters.
    PvBindField(screen, kRangeFromField, from, size);
    PvBindField(screen, kRangeToField, to, size);
    PvSetFieldCallback(screen, kRangeFromField, &HelpOnFocusCallback);
    PvSetFieldCallback(screen, kRangeToField, &HelpOnFocusCallback);
    PushHelpContext(helpContext);
    const RunningScreen running(templateNumber, screen);
    const INT_PTR result = PvRunModal(screen);
    PopHelpContext();
    if (result == -1) {
        ReportDialogCreateFailure();
        return 0;
    }
    return result == IDOK ? 1 : 0;
}

int RunRangeOf(const CriteriaRun& run, HWND owner, char* from, char* to)
{
    switch (run.range) {
    case RangeKind::kText: return AskTextRange(owner, from, to);
    case RangeKind::kLimited: return AskLimitedTextRange(owner, from, to, run.rangeSize);
    case RangeKind::kEntryId: return AskEntryIdRange(owner, from, to);
    case RangeKind::kNone: break;
    }
    return 0;
}

// The range button: the text split into its two parts goes into the range dialog
// and comes back joined.
void OnRangeButton(CriteriaRun& run, HWND window)
{
    if (run.range == RangeKind::kNone)
        return;
    bool focusMoved = false;
    if (run.layout->lookup && IsFocusInLookupCombo()) {
        // Leaving the combo writes its text back into the field first.
        SetFocus(GetDlgItem(window, run.layout->rangeButton));
        focusMoved = true;
    }
    PvGetField(run.screen, kCriteriaTextField);
    const auto size = static_cast<std::size_t>(run.rangeSize);
    std::vector<char> from(size), to(size);
    SplitRangeText(from.data(), to.data(), run.text, size);
    if (RunRangeOf(run, window, from.data(), to.data()) == 1) {
        JoinRangeText(from.data(), to.data(), run.text, std::min(run.textSize, 2 * size + 4));
        PvPutField(run.screen, kCriteriaTextField);
    }
    if (focusMoved)
        SetFocus(PvGetFieldWindow(run.screen, kCriteriaTextField));
}

// OK: the run time's field checks, then the range check on the text's two parts.
// The dialog stays open after either refuses.
void OnOk(CriteriaRun& run)
{
    // Moving the focus to OK settles a lookup combo's text into the field. The
    // range is checked whether or not the focus could be moved: an unchecked
    // range must not reach the search.
    if (run.layout->lookup)
        FocusScreenField(run.screen, IDOK);
    if (PvValidateScreen(run.screen) != 0)
        return;
    PvGetAllFields(run.screen);
    const auto size = static_cast<std::size_t>(run.checkSize);
    std::vector<char> from(size), to(size);
    SplitRangeText(from.data(), to.data(), run.text, size);
    if (ValidateSearchRange(from.data(), to.data(), run.checkSize) == 1)
        PvEndScreen(run.screen, IDOK);
}

LRESULT CriteriaDialogProc(CriteriaRun& run, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        CenterWindowOnScreen(window);
        SetCursor(nullptr);
        break;
    case WM_FIELD_OPEN_DROPDOWN:
        if (run.layout->lookup) {
            const HWND field = HandleFromParam(static_cast<std::intptr_t>(wParam));
            OpenLookupListPopUp(window, PvGetScreen(window), field, lParam, window);
            return 1;
        }
        break;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (run.layout->lookup && id == kLookupComboId && OnLookupComboNotify(wParam, HandleFromParam(lParam)))
            return 0;
        if (HIWORD(wParam) != BN_CLICKED)
            break;
        if (id == run.layout->rangeButton) {
            OnRangeButton(run, window);
            return 0;
        }
        if (id == IDOK && run.screen) {
            OnOk(run);
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

// The middle radio names the marked entries when there are any, and an empty
// list has nothing to search within.
void OfferCombineModes(CriteriaRun& run, HWND)
{
    OfferCombineRadios(run.screen, run.layout->radioBase, &run.combine);
}

// Steps 1 to 5 of every criteria dialog; `customise` adapts the loaded screen
// (captions, tag texts) before it runs. 1 after OK.
template <typename Customise>
int RunCriteriaDialog(HWND owner, CriteriaRun& run, Customise customise)
{
    const CriteriaLayout& layout = *run.layout;
    SetCursor(LoadStandardCursor(IDC_WAIT));
    const PVSCREEN screen = PvLoadScreen(nullptr, layout.templateNumber, owner,
                                         [&run](HWND w, UINT m, WPARAM wp, LPARAM lp) {
                                             return CriteriaDialogProc(run, w, m, wp, lp);
                                         });
    if (!screen) {
        SetCursor(nullptr);
        return 0;
    }
    run.screen = screen;
    const HWND window = PvGetScreenWindow(screen);
    PvSetHook(screen, &ScreenKeyHook);
    run.combine = layout.radioBase + LastCombineMode;
    std::memset(run.text, 0, run.textSize);
    PvBindField(screen, kCriteriaTextField, run.text, run.textSize);
    const int boxes[] = {layout.companiesBox, layout.individualsBox, layout.contactsBox};
    int32_t* flags[] = {run.companies, run.individuals, run.contacts};
    for (int i = 0; i < 3; ++i)
        if (boxes[i] && flags[i]) {
            PvBindField(screen, boxes[i], flags[i], sizeof(int32_t));
            PvSetFieldCallback(screen, boxes[i], &HelpOnFocusCallback);
        }
    PvSetFieldCallback(screen, layout.rangeButton, &HelpOnFocusCallback);
    BindRadioGroup(screen, layout.radioBase, 3, &run.combine);
    customise(screen, window);
    if (layout.lookup) {
        // The text field becomes a lookup field from its first focus on.
        HookScreenEdits(screen);
        PvSetFieldCallback(screen, kCriteriaTextField, &LookupTextCallback);
    } else {
        PvSetFieldCallback(screen, kCriteriaTextField, &HelpOnFocusCallback);
    }
    if (run.companiesLocked && layout.companiesBox) {
        *run.companies = 0;
        PvDisableField(screen, layout.companiesBox);
    }
    if (run.range == RangeKind::kNone)
        PvDisableField(screen, layout.rangeButton);
    OfferCombineModes(run, window);
    PushHelpContext(layout.helpContext);

    const RunningScreen running(layout.templateNumber, screen);
    const INT_PTR result = PvRunModal(screen);
    run.screen = 0;
    if (result == -1) {
        PopHelpContext();
        ReportDialogCreateFailure();
        return 0;
    }
    run.combine -= layout.radioBase;
    PopHelpContext();
    return result == IDOK ? 1 : 0;
}

// Runs the dialog on a copy of the record that starts with every kind but
// possibly the contacts included; the caller's record gets the copy on OK only.
template <typename Criteria, typename Customise>
int AskCriteria(HWND owner, Criteria& criteria, CriteriaRun run, int32_t startContacts, Customise customise)
{
    Criteria edited = criteria;
    if constexpr (requires { edited.includeCompanies; }) {
        edited.includeCompanies = 1;
        run.companies = &edited.includeCompanies;
    }
    edited.includeIndividuals = 1;
    edited.includeContacts = startContacts;
    run.individuals = &edited.includeIndividuals;
    run.contacts = &edited.includeContacts;
    run.text = edited.text;
    run.textSize = sizeof edited.text;
    if (RunCriteriaDialog(owner, run, customise) != 1)
        return 0;
    edited.combineMode = run.combine;
    criteria = edited;
    return 1;
}

void KeepTemplate(PVSCREEN, HWND) {}

// The dialog of a field search command; `templateNumber` 0 takes whichever the
// command has, otherwise the command must belong to that template.
int AskFieldCommandCriteria(HWND owner, FieldSearchCriteria& criteria, int command, int templateNumber)
{
    const FieldCommandDialog* row = FindFieldCommandDialog(command);
    if (!row || (templateNumber != 0 && row->layout->templateNumber != templateNumber))
        return 0;
    CriteriaRun run;
    run.layout = row->layout;
    run.range = row->range;
    run.rangeSize = row->rangeSize;
    run.checkSize = row->checkSize;
    run.companiesLocked = row->companiesLocked;
    const auto customise = [row](PVSCREEN screen, HWND window) {
        if (row->layout != &kFieldLayout)
            return;
        PvSetUserData(screen, row->command);
        if (row->labelText)
            SetDlgItemText(window, kCriteriaLabelField, GetText(row->labelText));
        if (row->captionText)
            PvSetScreenTitle(screen, GetText(row->captionText));
        if (row->tagText)
            PvSetFieldTag(screen, kCriteriaTextField, GetText(row->tagText));
    };
    return AskCriteria(owner, criteria, run, row->startContacts, customise);
}

}  // namespace

int AskLastNameCriteria(HWND owner, LastNameSearchCriteria& criteria)
{
    CriteriaRun run;
    run.layout = &kLastNameLayout;
    return AskCriteria(owner, criteria, run, 1, &KeepTemplate);
}

int AskEntryIdCriteria(HWND owner, EntryIdSearchCriteria& criteria)
{
    CriteriaRun run;
    run.layout = &kEntryIdLayout;
    run.range = RangeKind::kEntryId;
    run.rangeSize = kEntryIdRangePartSize;
    run.checkSize = kEntryIdRangePartSize;
    return AskCriteria(owner, criteria, run, 1, &KeepTemplate);
}

int AskCityCriteria(HWND owner, FieldSearchCriteria& criteria)
{
    return AskFieldCommandCriteria(owner, criteria, kCommandSearchCity, kCityCriteriaDialog);
}

int AskStateCriteria(HWND owner, FieldSearchCriteria& criteria)
{
    return AskFieldCommandCriteria(owner, criteria, kCommandSearchState, kStateCriteriaDialog);
}

int AskPostalCodeCriteria(HWND owner, FieldSearchCriteria& criteria)
{
    return AskFieldCommandCriteria(owner, criteria, kCommandSearchPostalCode, kPostalCodeCriteriaDialog);
}

int AskCompanyCriteria(HWND owner, FieldSearchCriteria& criteria)
{
    return AskFieldCommandCriteria(owner, criteria, kCommandSearchCompany, kCompanyCriteriaDialog);
}

int AskFieldCriteria(HWND owner, FieldSearchCriteria& criteria, int command)
{
    return AskFieldCommandCriteria(owner, criteria, command, kFieldCriteriaDialog);
}

int AskFieldSearchCriteria(HWND owner, FieldSearchCriteria& criteria, int command)
{
    return AskFieldCommandCriteria(owner, criteria, command, 0);
}

int AskTextRange(HWND owner, char* from, char* to)
{
    return RunRangeDialog(owner, kTextRangeDialog, 51227, from, to, kTextRangePartSize, false);
}

int AskLimitedTextRange(HWND owner, char* from, char* to, int size)
{
    if (size < 2)
        return 0;
    return RunRangeDialog(owner, kLimitedTextRangeDialog, 51232, from, to, static_cast<std::size_t>(size), true);
}

int AskEntryIdRange(HWND owner, char* from, char* to)
{
    return RunRangeDialog(owner, kEntryIdRangeDialog, 51234, from, to, kEntryIdRangePartSize, false);
}

LRESULT CenteredDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(window);
        SetCursor(nullptr);
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

void BindRadioGroup(PVSCREEN screen, int first, int count, int32_t* chosen)
{
    for (int i = 0; i < count; ++i) {
        PvBindField(screen, first + i, chosen, sizeof *chosen);
        PvSetFieldCallback(screen, first + i, &CombineRadioCallback);
    }
}

void OfferCombineRadios(PVSCREEN screen, int base, int32_t* chosen)
{
    const int within = base + kCombineWithin;
    int count = 0;
    const bool marked = HasMarkedAddressBookEntries(&count);
    if (marked)
        SetDlgItemText(PvGetScreenWindow(screen), within, GetText(kTextWithinMarkedEntries));
    if (count == 0) {
        PvDisableField(screen, within);
        if (*chosen == within)
            *chosen = base + kCombineReplace;
    }
}

PVSCREEN RunningSearchDialog(int templateNumber)
{
    const auto& screens = RunningScreens();
    const auto found = screens.find(templateNumber);
    return found == screens.end() ? 0 : found->second;
}

LRESULT SearchDialogHelpCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam)
{
    return HelpOnFocusCallback(field, message, wParam, lParam);
}

LRESULT SearchDialogRadioCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CombineRadioCallback(field, message, wParam, lParam);
}

void OfferSearchCombineModes(PVSCREEN screen, HWND window, int radioBase, int32_t& chosen)
{
    const CriteriaLayout layout{0, 0, 0, 0, 0, radioBase, 0, false};
    CriteriaRun run;
    run.layout = &layout;
    run.screen = screen;
    run.combine = chosen;
    OfferCombineModes(run, window);
    chosen = run.combine;
}
