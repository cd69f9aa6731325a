/*
 * Lets the user set the value of one search criterion in a modal dialog. Both entry points work
 * alike: they copy the item's SearchCriterion, point a file-level pointer at the copy, load and
 * run the screen, and write the copy back only when the run ended with IDOK. The dialog procedures
 * reach the copy through that pointer, so it must be set before the screen is loaded and stay
 * valid until the run is over. A range is checked by AcceptRange while the dialog is still open;
 * partly entered dates are completed after it has closed.
 */
#include "addressbook/search/field_value_criteria.h"

#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "addressbook/search/search_criteria.h"
#include "core/amounts.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/fields/date_fields.h"
#include "core/fields/field_manager.h"
#include "core/fields/number_fields.h"
#include "core/help_context.h"
#include "core/search_patterns.h"
#include "data/field_definitions.h"
#include "data/record_calls.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "framework/window_operations.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr std::uint16_t kRangeHelp = 51222;
constexpr std::uint16_t kChoiceHelp = 51223;
constexpr int kBadRange = 32876;
constexpr int kAmountLimit = 22;
// With its end byte a text of 39 characters takes 40 bytes, the width AcceptRange has the range
// checked with.
constexpr int kTextLimit = 39;
constexpr int kRangeCheckWidth = 40;
constexpr int kRightSeesOthersPrivate = 0x200;

// The high byte of fieldType. The low byte depends on it: the longest text, the decimals of an
// amount, or for a date 0 when a year is required.
enum Type { kTable = 0, kDate = 1, kAmount = 2, kText = 3 };

// State of one run of the range dialog. It lives on the stack of EditFieldValueRange, and
// criterion points to the edited copy there, not to the item's data.
struct RangeRun {
    SearchCriterion* criterion = nullptr;
    int type = kText;
    int textLimit = kTextLimit;
};
// Set only while a dialog is loaded and run. There is one pointer for each kind of dialog, so a
// second range dialog opened during the first would take its place.
RangeRun* g_range = nullptr;
SearchCriterion* g_choice = nullptr;

// A lone point or comma counts as empty, so a field holding just a separator is not taken for a
// typed 0. Without a line edit behind the id the answer is false.
bool IsEmptyAmountText(HWND dialog, int id)
{
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, id).widget());
    if (!edit) return false;
    const QString text = edit->text().trimmed();
    return text.isEmpty() || text == "." || text == ",";
}

void LayOutRangeFields(HWND dialog, const RangeRun& run)
{
    const int pairs[3][2] = {{kRangeTextFrom, kRangeTextTo}, {kRangeDateFrom, kRangeDateTo},
                             {kRangeAmountFrom, kRangeAmountTo}};
    // Index into pairs; whatever is neither a date nor an amount takes the text pair.
    const int shown = run.type == kDate ? 1 : run.type == kAmount ? 2 : 0;
    for (int p = 0; p < 3; ++p)
        for (int side = 0; side < 2; ++side) {
            QWidget* field = GetDlgItem(dialog, pairs[p][side]).widget();
            QWidget* place = GetDlgItem(dialog, pairs[0][side]).widget();
            if (!field) continue;
            if (p == shown) {
                // The positions of the text pair serve every type: the shown pair moves there and
                // the other two are hidden.
                if (place && field != place) field->setGeometry(place->geometry());
                field->show();
                if (auto* edit = qobject_cast<QLineEdit*>(field))
                    edit->setMaxLength(p == 2 ? kAmountLimit : p == 0 ? run.textLimit : edit->maxLength());
            } else {
                field->hide();
            }
        }
}

// OK: the run time's checks, then the range's own order.
bool AcceptRange(HWND dialog, PVSCREEN screen, RangeRun& run)
{
    // Whether an amount was left empty is read before the run time formats the
    // fields' texts.
    const bool fromEmpty = IsEmptyAmountText(dialog, kRangeAmountFrom);
    const bool toEmpty = IsEmptyAmountText(dialog, kRangeAmountTo);
    // After a failed check RangeProc leaves the dialog open for another try. The checks below need
    // the fields read back first, as they look at the copy and not at the controls.
    if (PvValidateScreen(screen) != 0) return false;
    PvGetAllFields(screen);
    SearchCriterion& c = *run.criterion;
    switch (run.type) {
    case kDate:
        if (CompareDatesOrToday(&c.fromDate, &c.toDate, false) > 0) {
            ShowErrorMessage(kBadRange);
            return false;
        }
        return true;
    case kAmount:
        // An empty field and a typed 0 can both arrive as 0; the texts noted above tell them
        // apart. The empty one becomes kBlankSortValue, the typed 0 stays 0.
        if (fromEmpty && (c.fromAmount == 0 || IsBlankAmount(c.fromAmount))) c.fromAmount = kBlankSortValue;
        if (toEmpty && (c.toAmount == 0 || IsBlankAmount(c.toAmount))) c.toAmount = kBlankSortValue;
        // A blank bound is left out of the order check: 100 to blank passes here, 100 to 50 is
        // refused.
        if (c.fromAmount != kBlankSortValue && c.toAmount != kBlankSortValue && c.fromAmount > c.toAmount) {
            ShowErrorMessage(kBadRange);
            return false;
        }
        return true;
    default: return ValidateSearchRange(c.fromText, c.toText, kRangeCheckWidth) == 1;
    }
}

INT_PTR RangeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    const PVSCREEN screen = PvGetScreen(dialog);
    switch (message) {
    case WM_INITDIALOG:
        CenterWindowOnScreen(dialog);
        if (g_range) LayOutRangeFields(dialog, *g_range);
        // EditFieldValueRange pops this context once the run is over.
        PushHelpContext(kRangeHelp);
        SetCursor(nullptr);
        break;
    case WM_COMMAND:
        // OK is answered here and not passed on to PvDefDialogProc, so a refused range does not
        // end the dialog.
        if (LOWORD(wParam) == IDOK) {
            if (g_range && AcceptRange(dialog, screen, *g_range)) PvEndScreen(screen, IDOK);
            return 1;
        }
        break;
    default: break;
    }
    return PvDefDialogProc(dialog, message, wParam, lParam);
}

// Stores the selected row in the copy: its item data as the value to test, its text for the next
// opening to select again. With no row selected the copy stays as it is, and OK still ends the
// dialog.
void TakeChoice(HWND dialog)
{
    const LRESULT index = SendDlgItemMessage(dialog, kChoiceList, LB_GETCURSEL);
    if (index < 0 || !g_choice) return;
    g_choice->tableValue = static_cast<std::int16_t>(SendDlgItemMessage(dialog, kChoiceList, LB_GETITEMDATA, index));
    std::string text(256, '\0');
    SendDlgItemMessage(dialog, kChoiceList, LB_GETTEXT, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(text.data()));
    std::snprintf(g_choice->fromText, sizeof g_choice->fromText, "%s", text.c_str());
}

INT_PTR ChoiceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    const PVSCREEN screen = PvGetScreen(dialog);
    switch (message) {
    case WM_INITDIALOG:
        CenterWindowOnScreen(dialog);
        if (g_choice) {
            const bool seesOthers = (UserRightsWord(0) & kRightSeesOthersPrivate) != 0;
            if (g_choice->fieldNumber == kFieldOwner)
                FillUserGroupList(GetDlgItem(dialog, kChoiceList), seesOthers, 1);
            else
                FillTableValueList(dialog, kChoiceList, static_cast<std::uint16_t>(g_choice->fieldNumber), 0);
            // LB_SELECTSTRING compares the beginning of the rows, from the top with -1, so a text
            // that TakeChoice had to cut can still find its row.
            if (g_choice->fromText[0])
                SendDlgItemMessage(dialog, kChoiceList, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(g_choice->fromText));
        }
        PushHelpContext(kChoiceHelp);
        SetCursor(nullptr);
        break;
    case WM_COMMAND:
        // A double click on a row counts as OK. The list also sends other notifications under its
        // id, hence the test of the high word.
        if (LOWORD(wParam) == IDOK || (LOWORD(wParam) == kChoiceList && HIWORD(wParam) == LBN_DBLCLK)) {
            TakeChoice(dialog);
            PvEndScreen(screen, IDOK);
            return 1;
        }
        break;
    default: break;
    }
    return PvDefDialogProc(dialog, message, wParam, lParam);
}

// Year 0 marks a date of month and day only, the form DateValueTest compares as an anniversary.
CalendarDate TodayFor(bool needsYear)
{
    CalendarDate today = GetTodayDate();
    if (!needsYear) today.year = 0;
    return today;
}

}  // namespace

int FillTableValueList(HWND dialog, int listId, std::uint16_t fieldNumber, std::uint16_t selected)
{
    char key[kDefinitionKeySize] = {};
    ClearDefinitionKey(key);
    const std::uint16_t kind = kTableValueDefinition;
    // The key starts with the two-byte kind and the two-byte field number. The first read lands on
    // the first record at or after it, and the loop ends at a record of another kind or field, or
    // at any status other than 0.
    std::memcpy(key, &kind, 2);
    std::memcpy(key + 2, &fieldNumber, 2);
    DefinitionRecord record;
    uint32_t length = sizeof record;
    int count = 0;
    LRESULT chosen = -1;
    int status = GetRecord(rm::kGetGreaterOrEqual, kDefinitionFile, &record, &length, key, 0, kNoLock, MainFileTable());
    while (status == 0 && record.kind == kTableValueDefinition && record.fieldNumber == fieldNumber) {
        // One byte longer than the stored name, so a name that fills its field still ends in a
        // zero.
        char name[sizeof record.name + 1] = {};
        std::memcpy(name, record.name, sizeof record.name);
        const LRESULT index = SendDlgItemMessage(dialog, listId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        if (index >= 0) {
            SendDlgItemMessage(dialog, listId, LB_SETITEMDATA, static_cast<WPARAM>(index), record.subNumber);
            if (selected && record.subNumber == selected) chosen = index;
        }
        ++count;
        // The length is passed by address and may come back changed, so each read starts again
        // from the full record size.
        length = sizeof record;
        status = GetRecord(rm::kGetNext, kDefinitionFile, &record, &length, key, 0, kNoLock, MainFileTable());
    }
    if (chosen >= 0) SendDlgItemMessage(dialog, listId, LB_SETCURSEL, static_cast<WPARAM>(chosen));
    return count;
}

int EditFieldValueRange(HWND owner, ItemNode* item)
{
    if (!item || !item->data) return 0;
    auto* criterion = static_cast<SearchCriterion*>(item->data);
    SearchCriterion edited = *criterion;
    RangeRun run;
    run.criterion = &edited;
    // For example 0x0202 is an amount with 2 decimals, 0x031E a text of up to 30 characters and
    // 0x0100 a date that needs a year.
    run.type = (edited.fieldType >> 8) & 0xFF;
    const int low = edited.fieldType & 0xFF;
    // For dates the low byte 0 says the field needs a year.
    const bool needsYear = low == 0;
    // A low byte of 0 sets no limit of its own and gives 39; 80 is also brought down to 39.
    run.textLimit = low > 0 ? std::min(low, kTextLimit) : kTextLimit;
    SetCursor(LoadStandardCursor(IDC_WAIT));
    g_range = &run;
    const PVSCREEN screen = PvLoadScreen(nullptr, kFieldValueRangeDialog, owner, &RangeProc);
    if (!screen) {
        g_range = nullptr;
        SetCursor(nullptr);
        return 0;
    }
    PvSetUserData(screen, edited.fieldType);
    PvSetScreenTitle(screen, item->name);
    // The screen is given the addresses of these, so they are declared outside the switch to
    // outlive PvRunModal.
    DateFieldData fromDate{}, toDate{};
    NumberFieldData fromAmount{}, toAmount{};
    switch (run.type) {
    case kAmount: {
        char decimals[32];
        std::snprintf(decimals, sizeof decimals, " @DECP(%d)", low);
        for (int id : {kRangeAmountFrom, kRangeAmountTo})
            PvSetFieldTag(screen, id, PvGetFieldTag(screen, id) + decimals);
        PrepareNumberFieldText(screen, kRangeAmountFrom, &edited.fromAmount, &fromAmount);
        PrepareNumberFieldText(screen, kRangeAmountTo, &edited.toAmount, &toAmount);
        PvBindField(screen, kRangeAmountFrom, &fromAmount, sizeof fromAmount.text);
        PvBindField(screen, kRangeAmountTo, &toAmount, sizeof toAmount.text);
        PvSetFieldCallback(screen, kRangeAmountFrom, &NumberFieldCallback);
        PvSetFieldCallback(screen, kRangeAmountTo, &NumberFieldCallback);
        break;
    }
    case kDate:
        // Month 0 means that no date has been set yet; the dialog then offers today.
        if (edited.fromDate.month == 0) edited.fromDate = TodayFor(needsYear);
        if (edited.toDate.month == 0) edited.toDate = TodayFor(needsYear);
        BindDateField(&edited.fromDate, &fromDate, needsYear ? 1 : 0);
        BindDateField(&edited.toDate, &toDate, needsYear ? 1 : 0);
        PvBindField(screen, kRangeDateFrom, &fromDate, sizeof fromDate.text);
        PvBindField(screen, kRangeDateTo, &toDate, sizeof toDate.text);
        PvSetFieldCallback(screen, kRangeDateFrom, &DateFieldCallback);
        PvSetFieldCallback(screen, kRangeDateTo, &DateFieldCallback);
        break;
    default:
        // Cuts a longer stored text to the limit, so that it fits the size bound below, which
        // counts the end byte.
        edited.fromText[run.textLimit] = 0;
        edited.toText[run.textLimit] = 0;
        PvBindField(screen, kRangeTextFrom, edited.fromText, static_cast<size_t>(run.textLimit) + 1);
        PvBindField(screen, kRangeTextTo, edited.toText, static_cast<size_t>(run.textLimit) + 1);
        break;
    }
    PvSetHook(screen, &ScreenKeyHook);
    const INT_PTR result = PvRunModal(screen);
    g_range = nullptr;
    PopHelpContext();
    if (result == -1) {
        ReportDialogCreateFailure();
        return 0;
    }
    if (result != IDOK) return 0;
    if (run.type == kDate) {
        const CalendarDate today = GetTodayDate();
        // The start is completed before the end, because a missing end is taken from the start.
        if (edited.fromDate.month == 0) edited.fromDate.month = today.month, edited.fromDate.day = today.day;
        if (edited.toDate.month == 0) edited.toDate.month = edited.fromDate.month, edited.toDate.day = edited.fromDate.day;
        // Either both dates leave with a year or neither does. With today in 2024, a start without
        // a year and an end in 2025 give the start 2024; if both lack one and none is needed, both
        // stay 0.
        if (edited.fromDate.year == 0 && (edited.toDate.year != 0 || needsYear)) edited.fromDate.year = today.year;
        if (edited.toDate.year == 0 && (edited.fromDate.year != 0 || needsYear)) edited.toDate.year = edited.fromDate.year;
    } else if (run.type == kAmount) {
        CompareAmountRange(&edited.fromAmount, &edited.toAmount, true);
    }
    *criterion = edited;
    return 1;
}

int ChooseTableValue(HWND owner, ItemNode* item)
{
    if (!item || !item->data) return 0;
    auto* criterion = static_cast<SearchCriterion*>(item->data);
    SearchCriterion chosen = *criterion;
    SetCursor(LoadStandardCursor(IDC_WAIT));
    // ChoiceProc fills the list and preselects a row from this copy, so a cancelled choice leaves
    // the item's data untouched.
    g_choice = &chosen;
    const PVSCREEN screen = PvLoadScreen(nullptr, kTableValueChoiceDialog, owner, &ChoiceProc);
    if (!screen) {
        g_choice = nullptr;
        SetCursor(nullptr);
        return 0;
    }
    PvSetScreenTitle(screen, item->name);
    SetDlgItemText(PvGetScreenWindow(screen), kChoiceLabel, item->name);
    PvSetHook(screen, &ScreenKeyHook);
    const INT_PTR result = PvRunModal(screen);
    g_choice = nullptr;
    PopHelpContext();
    if (result == -1) {
        ReportDialogCreateFailure();
        return 0;
    }
    if (result != IDOK) return 0;
    *criterion = chosen;
    return 1;
}
