/*
 * Shows and edits an opportunity's user-defined field values eight rows at a time, all through one
 * shared page state. A layout reads stored values only when the reload flag is set and otherwise
 * refills the rows from memory. Typed text goes the other way: the row check takes it from the
 * controls into the values and flags what changed, and saving or clicking the all-fields box
 * writes the values. Scrolling, adding a field and that box check the rows first, because a layout
 * overwrites what they show. Setting the context resets the state, so it comes before the page's
 * first message.
 */
#include "opportunities/records/opportunity_fields_page.h"

#include <algorithm>
#include <memory>
#include <string>

#include <QWidget>

#include "core/date_time.h"
#include "core/error_report.h"
#include "core/fields/date_text.h"
#include "core/fields/number_fields.h"
#include "data/field_definitions.h"
#include "data/opportunity_records.h"
#include "framework/framework_seams.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/sales_teams.h"
#include "platform/ui/messages.h"
#include "platform/ui/tabbed_dialog.h"
#include "platform/ui/window_messages.h"
#include "preferences/field_pickers.h"
#include "preferences/user_field_dialogs.h"
#include "preferences/user_field_store.h"

namespace {

constexpr int kBadDateText = 32995;
constexpr int kTableLimit = 119;
constexpr int kDateLimit = 18;
constexpr int kNumberLimit = 22;
constexpr unsigned kCategoriesWord = 1;
constexpr unsigned kDefinitionsWord = 2;

// The scroll position counts field rows, not indexes into the values, because a table field may
// hold several values and still takes one row. The flag for the first layout lets an empty
// opportunity switch to all fields once only.
struct PageState {
    OpportunityFieldsContext* context = nullptr;
    EditorFieldValues values;
    bool reload = true;
    bool allFields = false;
    bool firstLayout = true;
    int position = 0;
    HWND subclassedPage;
};
PageState pageState;

OpportunityRecord& Record() { return *CurrentOpportunity(); }

unsigned RightsWord(unsigned word)
{
    // Without an installed seam the word is 0, so each right tested on this page is refused.
    auto& seam = GetFrameworkSeams().rightsWord;
    return seam ? seam(static_cast<int>(word)) : 0;
}

// The flag is read through the dialog's pointer at each call, so a change of it counts from the
// next check on. Without a context or a flag the opportunity counts as open.
bool Closed() { return pageState.context && pageState.context->closed && *pageState.context->closed; }
// A closed opportunity's values are its leader's or "MASTER"'s to change.
bool MayEditValues()
{
    // One of the bits 2, 4 or 8 is enough to edit values; defining a new field asks for bit 2 in
    // particular.
    if ((RightsWord(kCategoriesWord) & 0xE) == 0) return false;
    return !Closed() || IsPrivilegedForLeader(Record().Opportunity_Leader);
}

void Enable(HWND page, int id, bool enable) { EnableWindow(GetDlgItem(page, id), enable); }
void Show(HWND page, int id, bool show) { ShowWindow(GetDlgItem(page, id), show); }

// With position 3, screen row 2 asks for the start of field row 5. A negative result means the row
// has no field, so callers test it before they index the values.
int RowValue(int row) { return FieldValueRowStart(pageState.values, pageState.position + row); }

void Reload()
{
    const std::string id = RecordText(Record().Opportunity_Identification, 24);
    const uint16_t contact = Record().Opportunity_Contact_Number;
    LoadEntryFieldValues(id.c_str(), contact, kOpportunityFieldUsage, true, pageState.allFields, &pageState.values);
    pageState.reload = false;
}

void FocusRow(HWND page, int row)
{
    if (QWidget* w = GetDlgItem(page, kFirstFieldValue + 2 * row).widget()) w->setFocus();
}

// The check of one row's value; false after showing why.
bool ValidateRow(HWND page, int row)
{
    const int index = RowValue(row);
    // Empty and disabled rows pass unchecked, so a user who may not edit is never held on the page
    // by a stored value.
    if (index < 0 || !IsWindowEnabled(GetDlgItem(page, kFirstFieldValue + 2 * row))) return true;
    EditorFieldValue& v = pageState.values[static_cast<size_t>(index)];
    const int edit = kFirstFieldValue + 2 * row;
    std::string text = GetDlgItemText(page, edit);
    switch (v.type) {
    case kDateValue: {
        if (text.size() > 38) text.resize(38);
        CalendarDate date{0, 0, 0};
        if (!ValidateDateValue(&date, text.c_str(), 0)) {
            FocusRow(page, row);
            ShowInfoMessage(kBadDateText);
            return false;
        }
        char shown[64] = {};
        // A date with month 0 is no date: the text stays empty and the row is shown blank.
        if (date.month) FormatLongDate(date, shown);
        if (text != shown) SetDlgItemText(page, edit, shown);
        // The parts of the date are compared, not the texts, so typing the same date in another
        // form does not count as a change.
        if (date.year != v.date.year || date.month != v.date.month || date.day != v.date.day) {
            v.date = date;
            v.changed = 1;
        }
        v.text = shown;
        return true;
    }
    case kNumberValue: {
        const double bound = NumberFieldBound(v.attribute);
        // The check starts from the stored number and the result is compared with it, so the same
        // number typed another way leaves the value unflagged.
        double value = v.number;
        char message[512] = {};
        if (!ValidateNumberRange(GetDlgItem(page, edit), &value, v.attribute, -bound, bound, message, sizeof message)) {
            FocusRow(page, row);
            ShowInfoText("%s", message);
            return false;
        }
        if (value != v.number) {
            v.number = value;
            v.changed = 1;
        }
        // The text is fetched again because the check was given the control itself, and the one
        // read above may no longer be what it shows.
        v.text = GetDlgItemText(page, edit);
        return true;
    }
    case kTextValue:
        if (text.size() > kTableLimit) text.resize(kTableLimit);
        if (text != v.text) {
            v.text = text;
            v.changed = 1;
        }
        return true;
    // Table values are not typed here. Their dialog puts its choices straight into the page's
    // values, which leaves nothing to take from the control.
    default: return true;
    }
}

bool ValidateRows(HWND page)
{
    // Stops at the first bad row, which has the focus by then. The rows above it have already been
    // taken into the values and stay there.
    for (int row = 0; row < kOpportunityFieldRows; ++row)
        if (!ValidateRow(page, row)) return false;
    return true;
}

void WriteValues()
{
    if (!MayEditValues()) return;
    bool changed = false;
    // One changed value is enough to hand over the whole set. With none changed the dialog is not
    // told of a save either.
    for (const EditorFieldValue& v : pageState.values) changed = changed || v.changed;
    if (!changed) return;
    const std::string id = RecordText(Record().Opportunity_Identification, 24);
    int status = 0;
    WriteEntryFieldValues(&pageState.values, id.c_str(), Record().Opportunity_Contact_Number, &status);
    if (pageState.context && pageState.context->markSaved) pageState.context->markSaved();
    for (EditorFieldValue& v : pageState.values) v.changed = 0;
}

void ChooseTableValues(HWND page, int row)
{
    const int index = RowValue(row);
    if (index < 0 || !MayEditValues()) return;
    const EditorFieldValue& v = pageState.values[static_cast<size_t>(index)];
    // The name is copied because the dialog gets the same vector that v points into. If the vector
    // grows, v is left dangling, and for that reason it is not used after the call.
    const std::string name = v.name;
    // The choice joins the page's values; they are written with the others.
    ShowPendingTableValuesDialog(page, v.fieldNumber, name.c_str(), &pageState.values);
    // RowValue finds a field by its place in the list, so a new choice has to be sorted in beside
    // its field's other values before the rows are filled.
    SortEditorFieldValues(&pageState.values);
    LayoutOpportunityFields(page, 0);
}

void SubclassRows(HWND page)
{
    // The page's edits are subclassed once. Every layout comes through here, and without this test
    // each would wrap the procedures one level deeper.
    if (pageState.subclassedPage == page) return;
    pageState.subclassedPage = page;
    for (int row = 0; row < kOpportunityFieldRows; ++row) {
        const HWND edit = GetDlgItem(page, kFirstFieldValue + 2 * row);
        // The procedure to call next is known only when SubclassWindow returns, after the lambda
        // was made, so both share this holder.
        auto previous = std::make_shared<WindowProcedure>();
        *previous = SubclassWindow(edit, [page, row, previous](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            // The field is looked up at each message, because scrolling, sorting and reloading
            // change which one the row shows.
            const int index = RowValue(row);
            if (index >= 0 && pageState.values[static_cast<size_t>(index)].type == kTableValue) {
                // In a table row any character but Tab, the Insert and Delete keys, a double click
                // and a right click open the choice. The message is then swallowed, so the edit
                // does not act on it as well.
                const bool opens = m == WM_CHAR ? wp != '\t'
                                   : m == WM_KEYDOWN ? wp == VK_INSERT || wp == VK_DELETE
                                                     : m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDOWN;
                if (opens) {
                    ChooseTableValues(page, row);
                    return 0;
                }
            }
            return CallWindowProc(*previous, w, m, wp, lp);
        });
    }
}

void NewField(HWND page)
{
    if (!ValidateRows(page)) return;
    if (!(RightsWord(kCategoriesWord) & 2) || !(RightsWord(kDefinitionsWord) & 2)) return;
    DefinitionRecord definition;
    InitDefinitionRecord(&definition);
    if (!RunNewUserFieldDialog(page, kNewFieldFromOpportunity, &definition) || !definition.name[0]) return;
    if (InsertNewFieldDefinition(&definition) != 0) return;
    // The new field joins the values in memory with no reload, so edits not yet written are kept.
    pageState.values.push_back(
        EmptyFieldValue(definition.fieldNumber, definition.name, definition.valueFormat, definition.appliesTo));
    SortEditorFieldValues(&pageState.values);
    LayoutOpportunityFields(page, kLayoutSetUp);
}

void Scroll(HWND page, int code, int thumb)
{
    // The last position still fills all the rows: 11 fields give 3, so a page down from 0 asks for
    // 8 and is clamped to 3. With 8 fields or fewer it is 0.
    const int last = std::max(0, CountFieldValueRows(pageState.values) - kOpportunityFieldRows);
    int next = pageState.position;
    switch (code) {
    case SB_LINEUP: --next; break;
    case SB_LINEDOWN: ++next; break;
    case SB_PAGEUP: next -= kOpportunityFieldRows; break;
    case SB_PAGEDOWN: next += kOpportunityFieldRows; break;
    case SB_TOP: next = 0; break;
    case SB_BOTTOM: next = last; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = thumb; break;
    default: return;
    }
    next = std::clamp(next, 0, last);
    // The rows are checked before they show other fields, since their text would be lost. A bad
    // value leaves the position where it was.
    if (next != pageState.position && ValidateRows(page)) pageState.position = next;
    // The bar is set from the position kept, not the one asked for, so a refused move puts the
    // thumb back.
    SendDlgItemMessage(page, kFieldsScrollBar, SBM_SETPOS, static_cast<WPARAM>(pageState.position), 1);
    LayoutOpportunityFields(page, 0);
}

}  // namespace

void SetOpportunityFieldsContext(OpportunityFieldsContext* context)
{
    // The whole state is replaced, which also forgets the subclassed page, so the next dialog's
    // edits get their own procedures.
    pageState = PageState{};
    pageState.context = context;
}

const EditorFieldValues& OpportunityFieldValues() { return pageState.values; }
int OpportunityFieldScrollPosition() { return pageState.position; }

void LayoutOpportunityFields(HWND page, int mode)
{
    if (pageState.reload) {
        Reload();
        // Only the first layout may switch to all fields. If the user clears the box later, an
        // opportunity without values shows empty rows.
        if (pageState.firstLayout && pageState.values.empty() && !pageState.allFields) {
            // An opportunity without values shows what it could hold.
            pageState.allFields = true;
            CheckDlgButton(page, kAllFieldsCheck, 1);
            Reload();
        }
        pageState.firstLayout = false;
    }
    const int count = CountFieldValueRows(pageState.values);
    if (mode == kLayoutSetUp) {
        pageState.position = 0;
        if (count > kOpportunityFieldRows) {
            SendDlgItemMessage(page, kFieldsScrollBar, SBM_SETRANGE, 0, count - kOpportunityFieldRows);
            SendDlgItemMessage(page, kFieldsScrollBar, SBM_SETPOS, 0, 1);
            Show(page, kFieldsScrollBar, true);
        } else {
            SendDlgItemMessage(page, kFieldsScrollBar, SBM_SETRANGE, 0, 0);
            Show(page, kFieldsScrollBar, false);
        }
        const unsigned categories = RightsWord(kCategoriesWord);
        Enable(page, kNewFieldButton, (categories & 2) && (RightsWord(kDefinitionsWord) & 2));
        Enable(page, kAllFieldsCheck, (categories & 2) != 0);
        if (HWND dialog = GetParent(page)) {
            // OK follows the categories right alone, not the closed flag, so a closed
            // opportunity's dialog can still be accepted; its value rows are disabled instead.
            if (HWND ok = _DlgTabbedDlg_Button(dialog, IDOK)) EnableWindow(ok, (categories & 0xE) != 0);
        }
    }
    // The number of rows may have dropped since the last layout: position 4 of 12 fields becomes 1
    // when 9 are left.
    pageState.position = std::clamp(pageState.position, 0, std::max(0, count - kOpportunityFieldRows));
    const bool editable = MayEditValues();
    for (int row = 0; row < kOpportunityFieldRows; ++row) {
        // Labels and edits alternate in number, so row 0 uses 502 and 503 and row 7 uses 516 and
        // 517.
        const int label = kFirstFieldLabel + 2 * row, edit = kFirstFieldValue + 2 * row;
        const int index = RowValue(row);
        const bool shown = index >= 0;
        Show(page, label, shown);
        Show(page, edit, shown);
        Enable(page, label, shown && editable);
        Enable(page, edit, shown && editable);
        if (!shown) continue;
        EditorFieldValue& v = pageState.values[static_cast<size_t>(index)];
        SetDlgItemText(page, label, v.name + ":");
        SendDlgItemMessage(page, edit, EM_SETREADONLY, v.type == kTableValue ? 1 : 0);
        switch (v.type) {
        case kTableValue:
            SendDlgItemMessage(page, edit, EM_LIMITTEXT, kTableLimit);
            SetDlgItemText(page, edit, JoinedTableValues(pageState.values, index));
            break;
        case kDateValue: {
            char text[64] = {};
            if (v.date.month) FormatLongDate(v.date, text);
            SendDlgItemMessage(page, edit, EM_LIMITTEXT, kDateLimit);
            SetDlgItemText(page, edit, text);
            break;
        }
        case kNumberValue:
            // The 0 is for show: the value is not flagged, so it does not cause a write by itself.
            if (v.text.empty()) v.text = "0";
            SendDlgItemMessage(page, edit, EM_LIMITTEXT, kNumberLimit);
            SetDlgItemText(page, edit, v.text);
            break;
        default:
            // A text field's attribute is its length limit, at most 119: 40 allows 40 characters,
            // while 0 means no limit of its own and allows 119.
            SendDlgItemMessage(page, edit, EM_LIMITTEXT,
                               v.attribute ? std::min<int>(v.attribute, kTableLimit) : kTableLimit);
            SetDlgItemText(page, edit, v.text);
            break;
        }
    }
    SubclassRows(page);
}

int SaveOpportunityFields(HWND page)
{
    if (!ValidateRows(page)) return 0;
    WriteValues();
    return 1;
}

bool OpportunityFieldsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        CheckDlgButton(page, kAllFieldsCheck, pageState.allFields ? 1 : 0);
        pageState.reload = true;
        LayoutOpportunityFields(page, kLayoutSetUp);
        return true;
    }
    if (message == WM_VSCROLL && GetDlgCtrlID(HandleFromParam(lParam)) == kFieldsScrollBar) {
        Scroll(page, LOWORD(wParam), HIWORD(wParam));
        return true;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return false;
    if (LOWORD(wParam) == kNewFieldButton) {
        NewField(page);
        return true;
    }
    if (LOWORD(wParam) == kAllFieldsCheck) {
        // The click has already turned the box, so a bad value sets it back to match the fields
        // still shown.
        if (!ValidateRows(page)) {
            CheckDlgButton(page, kAllFieldsCheck, pageState.allFields ? 1 : 0);
            return true;
        }
        // Edits are written before the reload, which reads the stored values again and would lose
        // them.
        WriteValues();
        pageState.allFields = IsDlgButtonChecked(page, kAllFieldsCheck) != 0;
        pageState.reload = true;
        LayoutOpportunityFields(page, kLayoutSetUp);
        return true;
    }
    return false;
}
