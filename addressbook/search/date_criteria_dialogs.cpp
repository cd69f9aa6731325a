/*
 * Asks the user for the criteria of note, web shop, last-change and document searches in modal
 * dialogs with a date range. Each Ask function edits a copy of the caller's criteria, points a
 * DateDialogRun at that copy and passes RunDateDialog a function that binds the fields. While the
 * dialog runs, DateDialogProc sends OK to OnOk, which refuses a reversed range, and clicks on the
 * all-dates box to OnAllDatesBox. The copy replaces the caller's criteria only after OK, though
 * the web shop dialog sets its search text and note type either way. The bound variables are
 * locals of the Ask functions and must outlive the modal run.
 */
#include "addressbook/search/date_criteria_dialogs.h"

#include "addressbook/search/entry_searches.h"
#include "addressbook/search/search_dialogs.h"
#include "core/error_report.h"
#include "core/fields/date_fields.h"
#include "core/fields/field_manager.h"
#include "core/fields/screen_property_sheet.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "framework/window_operations.h"
#include "platform/ui/cursors.h"

#include <cstring>
#include <functional>

namespace {

constexpr ClockTime kEndOfDay{23, 59, 59};
// Starting value of both dates in the dialogs that have an all-dates box; the last-change dialog
// starts from GetTodayDate instead.
constexpr CalendarDate kShownAsToday{-1, -1, -1};

// One run of a date criteria dialog: what OK checks and what the all-dates box
// switches.
struct DateDialogRun {
    // Zero except between loading the template and the end of the modal run; DateDialogProc
    // ignores clicks while it is zero.
    PVSCREEN screen = 0;
    CalendarDate* from = nullptr;
    CalendarDate* to = nullptr;
    // Null in a dialog without the box, and OnOk then checks the range every time.
    int32_t* allDates = nullptr;
    int allDatesBox = 0;
    int toggleFirst = 0;  // the fields the box disables, judged by judgeField
    int toggleLast = 0;
    int judgeField = 0;
    // The last-change dialog's times; an empty end time is the end of the day.
    ClockTime* fromTime = nullptr;
    ClockTime* toTime = nullptr;
    // Null in dialogs without times. Both data pointers must be set together, because TimesGiven
    // tests only this one before reading the two texts.
    TimeFieldData* fromTimeData = nullptr;
    TimeFieldData* toTimeData = nullptr;
};

// One filled time is enough: an end time typed alone already makes the search use times.
bool TimesGiven(const DateDialogRun& run)
{
    return run.fromTimeData && (run.fromTimeData->text[0] || run.toTimeData->text[0]);
}

// Needs toTimeData to be set, so OnOk calls it only after TimesGiven has returned true. With the
// end left empty, a range starting at 08:30 runs to 23:59:59.
ClockTime EndTime(const DateDialogRun& run)
{
    return run.toTimeData->text[0] ? *run.toTime : kEndOfDay;
}

// Reads the direction from the judge field's window rather than from the box: if that field is
// enabled, the whole range is disabled, otherwise the whole range is enabled. The state is read
// once before the loop, since the judge field may itself lie in the range and change halfway
// through.
void OnAllDatesBox(DateDialogRun& run)
{
    const bool enabled = IsWindowEnabled(PvGetFieldWindow(run.screen, run.judgeField));
    for (int id = run.toggleFirst; id <= run.toggleLast; ++id)
        enabled ? PvDisableField(run.screen, id) : PvEnableField(run.screen, id);
}

void OnOk(DateDialogRun& run)
{
    // Moving the focus to OK settles a drop-down's text into its field.
    FocusScreenField(run.screen, IDOK);
    // A failed validation leaves the dialog open and the range unchecked.
    if (PvValidateScreen(run.screen) != 0) return;
    // The bound variables must be refreshed before they are read below, the all-dates flag
    // included.
    PvGetAllFields(run.screen);
    if (!run.allDates || !*run.allDates) {
        // The comparison gets pointers to copies, so anything it writes there reaches the time
        // check below but not the bound dates.
        CalendarDate from = *run.from, to = *run.to;
        // Equal dates are accepted, so a range of a single day is valid.
        bool reversed = CompareDatesOrToday(&from, &to, false) > 0;
        // Times matter when the dates alone do not settle it: on one day, 14:00 to 09:30 is
        // reversed, while 14:00 with an empty end is compared with 23:59:59 and passes.
        if (!reversed && TimesGiven(run))
            reversed = CompareDateTimes(from, *run.fromTime, to, EndTime(run), 1) > 0;
        if (reversed) {
            // Returning without ending the screen keeps the dialog and its entries, so the user
            // can correct the range.
            ShowInfoMessage(kRangeStartAfterEnd);
            return;
        }
    }
    PvEndScreen(run.screen, IDOK);
}

// Window procedure shared by the four dialogs, with their differences held in run. OK is fully
// handled here and skips the default procedure, so the dialog closes with IDOK only once OnOk
// accepts the input. A click on the all-dates box switches the fields and still goes on to the
// default procedure.
LRESULT DateDialogProc(DateDialogRun& run, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        CenterWindowOnScreen(window);
        // Takes away the wait cursor that RunDateDialog set before loading the template.
        SetCursor(nullptr);
        break;
    case WM_COMMAND: {
        if (HIWORD(wParam) != BN_CLICKED || !run.screen) break;
        const int id = LOWORD(wParam);
        if (id == IDOK) {
            OnOk(run);
            return 0;
        }
        if (run.allDatesBox && id == run.allDatesBox) OnAllDatesBox(run);
        break;
    }
    default: break;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

void BindFlag(PVSCREEN screen, int id, int32_t* flag)
{
    PvBindField(screen, id, flag, sizeof(int32_t));
    PvSetFieldCallback(screen, id, &SearchDialogHelpCallback);
}

// Clears the buffer before binding, so the field starts empty even when the criteria passed in
// still hold an earlier text.
void BindText(PVSCREEN screen, int id, char* text, size_t size)
{
    std::memset(text, 0, size);
    PvBindField(screen, id, text, size);
    PvSetFieldCallback(screen, id, &SearchDialogHelpCallback);
}

// Ties the date to its data block first, then binds the block's address with the size of its text
// alone, which relies on the text lying at the start of the block. Both objects must live until
// the dialog has ended.
void BindDate(PVSCREEN screen, int id, CalendarDate* date, DateFieldData* data)
{
    BindDateField(date, data, 1);
    PvBindField(screen, id, data, sizeof data->text);
    PvSetFieldCallback(screen, id, &DateFieldCallback);
}

void BindTime(PVSCREEN screen, int id, ClockTime* time, TimeFieldData* data)
{
    BindTimeField(time, data);
    PvBindField(screen, id, data, sizeof data->text);
    PvSetFieldCallback(screen, id, &TimeFieldCallback);
}

// The three kind boxes: companies, individuals and contacts in that order.
void BindKinds(PVSCREEN screen, int companiesBox, int32_t& companies, int32_t& individuals, int32_t& contacts)
{
    // The three boxes need consecutive ids: a base of 117 puts companies at 117, individuals at
    // 118 and contacts at 119.
    BindFlag(screen, companiesBox, &companies);
    BindFlag(screen, companiesBox + 1, &individuals);
    BindFlag(screen, companiesBox + 2, &contacts);
}

// A range with an all-dates box that switches the fields first..last.
DateDialogRun RangeRun(CalendarDate& from, CalendarDate& to, int32_t& allDates, int box, int first, int last,
                       int judge)
{
    // The time pointers stay null, so OnOk compares only dates for a run made here. The run keeps
    // the addresses of the arguments, which therefore have to outlive it.
    DateDialogRun run;
    run.from = &from;
    run.to = &to;
    run.allDates = &allDates;
    run.allDatesBox = box;
    run.toggleFirst = first;
    run.toggleLast = last;
    run.judgeField = judge;
    return run;
}

// Radios b, b + 1, ... bound to one integer holding the chosen one's number.
void BindRadios(PVSCREEN screen, int first, int last, int32_t* chosen)
{
    for (int id = first; id <= last; ++id) {
        PvBindField(screen, id, chosen, sizeof(int32_t));
        PvSetFieldCallback(screen, id, &SearchDialogRadioCallback);
    }
}

// Loads the template, lets `bind` bind its fields, offers the combine modes and
// runs it; 1 after OK. combine receives the chosen mode on OK.
int RunDateDialog(HWND owner, int templateNumber, std::uint16_t helpContext, DateDialogRun& run, int radioBase,
                  int32_t& combine, const std::function<void(PVSCREEN, HWND)>& bind)
{
    // The wait cursor must be cleared on each way out: here when loading fails, otherwise when the
    // dialog is initialised.
    SetCursor(LoadStandardCursor(IDC_WAIT));
    const PVSCREEN screen =
        PvLoadScreen(nullptr, templateNumber, owner,
                     [&run](HWND w, UINT m, WPARAM wp, LPARAM lp) { return DateDialogProc(run, w, m, wp, lp); });
    if (!screen) {
        SetCursor(nullptr);
        return 0;
    }
    run.screen = screen;
    const HWND window = PvGetScreenWindow(screen);
    PvSetHook(screen, &ScreenKeyHook);
    // The radios work with ids and the criteria with a mode counted from 0. With a base of 115,
    // mode 2 preselects radio 117, and on OK 117 - 115 gives 2 again.
    int32_t chosen = radioBase + LastCombineMode;
    BindRadios(screen, radioBase, radioBase + 2, &chosen);
    // The caller's fields have to be bound before the modal run starts, as OnOk reads the range
    // through them.
    bind(screen, window);
    OfferSearchCombineModes(screen, window, radioBase, chosen);
    PushHelpContext(helpContext);
    const INT_PTR result = PvRunModal(screen);
    // Popped before the result is examined, so the help context is restored after OK, cancel and a
    // failed start alike.
    PopHelpContext();
    run.screen = 0;
    // A result of -1 means the dialog could not be run; it is reported, and the caller sees the
    // same 0 as for a cancel.
    if (result == -1) {
        ReportDialogCreateFailure();
        return 0;
    }
    // On cancel the combine mode is left as it was.
    if (result != IDOK) return 0;
    combine = chosen - radioBase;
    return 1;
}

}  // namespace

// Every run starts afresh with all three kinds ticked, any note type and an empty text; of the
// fields set up here, only what the dialog does not reset is taken from the caller. Returns 1
// after OK, and on 0 the caller's criteria are unchanged.
int AskNotesCriteria(HWND owner, NoteSearchCriteria& criteria)
{
    NoteSearchCriteria edited = criteria;
    edited.includeIndividuals = edited.includeCompanies = edited.includeContacts = 1;
    edited.allDates = 0;
    edited.noteType = kNoteTypeAny;
    edited.from = edited.to = kShownAsToday;
    DateFieldData from{}, to{};
    DateDialogRun run =
        RangeRun(edited.from, edited.to, edited.allDates, kNotesAllDatesBox, 104, kNotesToField, kNotesFromField);
    const int done = RunDateDialog(owner, kNotesCriteriaDialog, 51235, run, kNotesCombineBase, edited.combineMode,
                                   [&](PVSCREEN screen, HWND) {
                                       BindText(screen, kNotesTextField, edited.text, sizeof edited.text);
                                       BindDate(screen, kNotesFromField, &edited.from, &from);
                                       BindDate(screen, kNotesToField, &edited.to, &to);
                                       BindFlag(screen, kNotesAllDatesBox, &edited.allDates);
                                       // The six type radios write their choice straight into
                                       // noteType, without the base subtraction that RunDateDialog
                                       // does for the combine mode.
                                       BindRadios(screen, kNotesAnyTypeRadio, kNotesAnyTypeRadio + 5,
                                                  &edited.noteType);
                                       BindKinds(screen, 117, edited.includeCompanies, edited.includeIndividuals,
                                                 edited.includeContacts);
                                   });
    if (done) criteria = edited;
    return done;
}

int AskEcommerceCriteria(HWND owner, NoteSearchCriteria& criteria, int selector)
{
    // Any other selector returns before the criteria are touched, so they do not even receive a
    // marker text.
    if (selector != kWebOrderSearch && selector != kWebInquirySearch) return 0;
    NoteSearchCriteria edited = criteria;
    // This dialog binds no kind boxes, so all three kinds stay included.
    edited.includeIndividuals = edited.includeCompanies = edited.includeContacts = 1;
    edited.allDates = 0;
    edited.from = edited.to = kShownAsToday;
    DateFieldData from{}, to{};
    DateDialogRun run = RangeRun(edited.from, edited.to, edited.allDates, kWebShopAllDatesBox, 102, kWebShopToField,
                                 kWebShopFromField);
    const int done = RunDateDialog(owner, kWebShopCriteriaDialog, 51408, run, 108, edited.combineMode,
                                   [&](PVSCREEN screen, HWND) {
                                       PvSetScreenTitle(screen, GetText(selector == kWebOrderSearch
                                                                            ? kTextWebOrdersCaption
                                                                            : kTextWebInquiriesCaption));
                                       BindDate(screen, kWebShopFromField, &edited.from, &from);
                                       BindDate(screen, kWebShopToField, &edited.to, &to);
                                       BindFlag(screen, kWebShopAllDatesBox, &edited.allDates);
                                   });
    // After a cancel the dates, kinds and combine mode keep their old values, while the text and
    // note type are still replaced below.
    if (done) criteria = edited;
    // The marker is the search's text whether or not the dialog was confirmed.
    criteria.noteType = kNoteTypeAny;
    const char* marker = GetText(selector == kWebOrderSearch ? kTextWebOrderMarker : kTextWebInquiryMarker);
    // Clearing the whole buffer and copying at most one byte less than its size guarantees a
    // terminating zero, even for a marker that is too long.
    std::memset(criteria.text, 0, sizeof criteria.text);
    std::strncpy(criteria.text, marker ? marker : "", sizeof criteria.text - 1);
    return done;
}

int AskLastChangeCriteria(HWND owner, LastChangeSearchCriteria& criteria, int captionKind)
{
    LastChangeSearchCriteria edited = criteria;
    edited.includeIndividuals = edited.includeCompanies = edited.includeContacts = 1;
    edited.from = edited.to = GetTodayDate();
    // Both times start empty: the whole first and last day.
    edited.fromTime = edited.toTime = ClockTime{0, 0, 0};
    DateFieldData from{}, to{};
    TimeFieldData fromTime{}, toTime{};
    // Built by hand rather than with RangeRun, as this dialog has no all-dates box; allDates stays
    // null and the range is checked on every OK.
    DateDialogRun run;
    run.from = &edited.from;
    run.to = &edited.to;
    run.fromTime = &edited.fromTime;
    run.toTime = &edited.toTime;
    run.fromTimeData = &fromTime;
    run.toTimeData = &toTime;
    const int done = RunDateDialog(
        owner, kLastChangeCriteriaDialog, 51236, run, 115, edited.combineMode, [&](PVSCREEN screen, HWND) {
            PvSetUserData(screen, captionKind);
            PvSetScreenTitle(screen, GetText(captionKind == kLastChangeSearchCaptionKind
                                                 ? kTextLastChangeSearchCaption
                                                 : kTextLastChangeCaption));
            BindDate(screen, kLastChangeFromField, &edited.from, &from);
            BindTime(screen, kLastChangeFromTimeField, &edited.fromTime, &fromTime);
            BindDate(screen, kLastChangeToField, &edited.to, &to);
            BindTime(screen, kLastChangeToTimeField, &edited.toTime, &toTime);
            BindKinds(screen, 111, edited.includeCompanies, edited.includeIndividuals, edited.includeContacts);
        });
    if (!done) return 0;
    // The texts typed for the times are still held in the local data blocks, so they can be
    // examined after the dialog has ended.
    edited.useTimes = TimesGiven(run) ? 1 : 0;
    // OnOk only compares with the substituted end time and does not store it, so it is stored
    // here. A start of 08:30 alone gives useTimes 1 and an end of 23:59:59; with both times empty,
    // useTimes is 0 and the end is still 23:59:59.
    edited.toTime = EndTime(run);
    criteria = edited;
    return 1;
}

// Works like the notes dialog but with two texts, content and name, both emptied before they are
// shown. Returns 1 after OK; on 0 the caller's criteria are unchanged.
int AskDocumentCriteria(HWND owner, DocumentSearchCriteria& criteria)
{
    DocumentSearchCriteria edited = criteria;
    edited.includeIndividuals = edited.includeCompanies = edited.includeContacts = 1;
    edited.reserved = 0;
    edited.allDates = 0;
    edited.from = edited.to = kShownAsToday;
    DateFieldData from{}, to{};
    // The all-dates box switches every id from 107 to the end date field, following the state of
    // the start date field.
    DateDialogRun run = RangeRun(edited.from, edited.to, edited.allDates, kDocumentAllDatesBox, 107, kDocumentToField,
                                 kDocumentFromField);
    const int done = RunDateDialog(owner, kDocumentCriteriaDialog, 51368, run, 117, edited.combineMode,
                                   [&](PVSCREEN screen, HWND) {
                                       BindText(screen, kDocumentContentField, edited.contentText,
                                                sizeof edited.contentText);
                                       BindText(screen, kDocumentNameField, edited.nameText, sizeof edited.nameText);
                                       BindDate(screen, kDocumentFromField, &edited.from, &from);
                                       BindDate(screen, kDocumentToField, &edited.to, &to);
                                       BindFlag(screen, kDocumentAllDatesBox, &edited.allDates);
                                       // The kind boxes take ids 113 to 115, clear of the combine
                                       // radios at 117 to 119.
                                       BindKinds(screen, 113, edited.includeCompanies, edited.includeIndividuals,
                                                 edited.includeContacts);
                                   });
    if (done) criteria = edited;
    return done;
}
