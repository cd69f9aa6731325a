/*
 * Runs three modal screens that collect a date search, a text search or the contents of one
 * journal entry. Each run function keeps its state on the stack, points a file-level pointer at
 * it, loads the screen, binds the fields, runs it and clears the pointer. The matching dialog
 * procedure reaches the state through that pointer; on OK it validates, pulls in the fields and
 * ends the screen with 1. Only after that 1 does a run function fill the caller's filter or set
 * the note's date and time.
 */
#include "calendar/journal_dialogs.h"

#include <cstring>

#include "addressbook/windows/note_editor.h"
#include "calendar/journal_loader.h"
#include "core/error_report.h"
#include "core/fields/date_fields.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "data/record_heads.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"

namespace {

constexpr std::uint16_t kDateSearchHelp = 51277;
constexpr std::uint16_t kTextSearchHelp = 51278;
constexpr std::uint16_t kEntryHelp = 51279;
constexpr int kFromAfterTo = 32876;
constexpr int kTextFull = 380;
// Labels and fields of the dates that the all-dates box switches off.
constexpr int kFirstDateControl = 102;
// The range 102 to 105 takes in both date fields, 103 and 105, so one loop switches them together
// with 102 and 104.
constexpr int kLastDateControl = 105;
constexpr CalendarDate kLastDay{9999, 12, 31};
// The note's text field holds one character less than the text's room.
constexpr std::size_t kEntryTextRoom = sizeof(NoteRecord::text);

// Turns the checked radio into a note type by its position, not its id: the fifth radio gives
// kJournalSearchTypes[4], which is 5, because type 4 is left out. With no radio checked the answer
// is 0, the same as for all types.
int CheckedType(HWND window, const int (&radios)[5])
{
    for (int i = 0; i < 5; ++i)
        if (IsDlgButtonChecked(window, radios[i])) return kJournalSearchTypes[i];
    return 0;
}

// ---- Search Date Range -------------------------------------------------------------------

struct DateSearch {
    PVSCREEN screen = 0;
    CalendarDate from{};
    CalendarDate to{};
    DateFieldData fromField{};
    DateFieldData toField{};
    char text[kJournalSearchTextSize] = {};
    // Built in the procedure's OK branch, because the box and the radios can be read only while
    // the window exists.
    JournalFilter result;
};
// Points at a local of the run function, so it is set only while that function is active. While it
// is null the procedure passes commands on to the default handling.
DateSearch* dateSearch = nullptr;

void EnableDates(HWND window, bool enable)
{
    for (int id = kFirstDateControl; id <= kLastDateControl; ++id) EnableWindow(GetDlgItem(window, id), enable);
}

LRESULT DateSearchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(window);
        CheckDlgButton(window, kJournalDateTypeRadios[0], 1);
        CheckDlgButton(window, kJournalAllDatesBox, 0);
    } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && dateSearch) {
        if (LOWORD(wParam) == kJournalAllDatesBox) {
            EnableDates(window, !IsDlgButtonChecked(window, kJournalAllDatesBox));
        } else if (LOWORD(wParam) == IDOK) {
            if (PvValidateScreen(dateSearch->screen) != 0) return 0;
            PvGetAllFields(dateSearch->screen);
            JournalFilter& result = dateSearch->result;
            // OK can be pressed again after the message below, so each try starts from a fresh
            // filter.
            result = JournalFilter{};
            result.mode = JournalFilter::kDateWindow;
            if (IsDlgButtonChecked(window, kJournalAllDatesBox)) {
                // With all dates, from and to are ignored and their order is not checked; the
                // window runs from 0/0/0 to 31 December 9999.
                result.start = CalendarDate{0, 0, 0};
                result.end = kLastDay;
            } else {
                // Only a from date after the to date is refused; 5 May to 5 May passes. Returning
                // before PvEndScreen keeps the screen up for a correction.
                if (CompareDatesOrToday(&dateSearch->from, &dateSearch->to, true) > 0) {
                    ShowInfoMessage(kFromAfterTo);
                    return 0;
                }
                result.start = dateSearch->from;
                result.end = dateSearch->to;
            }
            result.noteType = CheckedType(window, kJournalDateTypeRadios);
            // Copies one byte less than the filter's field holds, so the last byte stays as the
            // fresh filter set it, even for a text of full length.
            std::memcpy(result.text, dateSearch->text, sizeof result.text - 1);
            PvEndScreen(dateSearch->screen, 1);
            return 0;
        }
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

// ---- Search Text -----------------------------------------------------------------------------

struct TextSearch {
    PVSCREEN screen = 0;
    char text[kJournalSearchTextSize] = {};
    int noteType = 0;
};
TextSearch* textSearch = nullptr;

LRESULT TextSearchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(window);
        CheckDlgButton(window, kJournalTextTypeRadios[0], 1);
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED && textSearch) {
        if (PvValidateScreen(textSearch->screen) != 0) return 0;
        PvGetAllFields(textSearch->screen);
        textSearch->noteType = CheckedType(window, kJournalTextTypeRadios);
        PvEndScreen(textSearch->screen, 1);
        return 0;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

// ---- The entry ---------------------------------------------------------------------------------

struct EntryScreen {
    PVSCREEN screen = 0;
    CalendarDate date{};
    ClockTime time{};
    DateFieldData dateField{};
    TimeFieldData timeField{};
};
EntryScreen* entryScreen = nullptr;

LRESULT EntryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(window);
        if (!SpellingAvailable()) {
            EnableWindow(GetDlgItem(window, kJournalSpellingButton), false);
        }
    } else if (message == WM_COMMAND && entryScreen) {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == kJournalEntryTextField && code == EN_MAXTEXT) {
            // The screen waits while the message is up.
            EnableWindow(window, false);
            ShowInfoMessage(kTextFull);
            EnableWindow(window, true);
            // The window is enabled first, since a control in a disabled window cannot take the
            // focus.
            SetFocus(GetDlgItem(window, kJournalEntryTextField));
            return 0;
        }
        if (id == kJournalEntryTextField && code == EN_SETFOCUS) {
            // An empty selection at 0 puts the caret at the start, so that the first key typed
            // does not replace a text selected on entering the field.
            SendMessage(GetDlgItem(window, kJournalEntryTextField), EM_SETSEL, 0, 0);
            return 0;
        }
        if (code == BN_CLICKED && id == kJournalSpellingButton) {
            SpellCheckEdit(window, kJournalEntryTextField);
            return 0;
        }
        if (code == BN_CLICKED && id == IDOK) {
            if (PvValidateScreen(entryScreen->screen) != 0) return 0;
            // Writes the text straight into the caller's note, as that field is bound to it; date
            // and time land in the state's copies.
            PvGetAllFields(entryScreen->screen);
            PvEndScreen(entryScreen->screen, 1);
            return 0;
        }
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

// The pointer is set before the load, so that the procedure has its state for commands sent while
// the screen is made. Every way out must clear it before the local state goes away.
int RunJournalDateSearchScreen(HWND owner, JournalFilter* filter)
{
    DateSearch state;
    state.from = state.to = GetTodayDate();
    dateSearch = &state;
    state.screen = PvLoadScreen(nullptr, kJournalDateSearchScreen, owner, &DateSearchProc);
    if (!state.screen) {
        dateSearch = nullptr;
        ReportDialogCreateFailure();
        return 0;
    }
    // Pushed only once the load has succeeded, so the early return above needs no pop.
    PushHelpContext(kDateSearchHelp);
    BindDateField(&state.from, &state.fromField, 1);
    BindDateField(&state.to, &state.toField, 1);
    PvBindField(state.screen, kJournalFromField, &state.fromField, sizeof state.fromField.text);
    PvBindField(state.screen, kJournalToField, &state.toField, sizeof state.toField.text);
    PvSetFieldCallback(state.screen, kJournalFromField, &DateFieldCallback);
    PvSetFieldCallback(state.screen, kJournalToField, &DateFieldCallback);
    PvBindField(state.screen, kJournalDateSearchText, state.text, sizeof state.text);
    PvSetHook(state.screen, &ScreenKeyHook);
    PvPutAllFields(state.screen);
    const INT_PTR result = PvRunModal(state.screen);
    PopHelpContext();
    dateSearch = nullptr;
    if (result == -1) ReportDialogCreateFailure();
    // A result of -1 has been reported and then counts as a cancel: 0, with the caller's filter
    // untouched.
    if (result != 1) return 0;
    *filter = state.result;
    return 1;
}

int RunJournalTextSearchScreen(HWND owner, JournalFilter* filter)
{
    TextSearch state;
    textSearch = &state;
    state.screen = PvLoadScreen(nullptr, kJournalTextSearchScreen, owner, &TextSearchProc);
    if (!state.screen) {
        textSearch = nullptr;
        ReportDialogCreateFailure();
        return 0;
    }
    PushHelpContext(kTextSearchHelp);
    PvBindField(state.screen, kJournalSearchTextField, state.text, sizeof state.text);
    PvSetHook(state.screen, &ScreenKeyHook);
    // No PvPutAllFields comes before this run, unlike in the other two screens: the one bound
    // field starts empty and has nothing to show.
    const INT_PTR result = PvRunModal(state.screen);
    PopHelpContext();
    textSearch = nullptr;
    if (result == -1) ReportDialogCreateFailure();
    if (result != 1) return 0;
    *filter = JournalFilter{};
    // No dates are set for a text search; they keep the values of the fresh filter assigned above.
    filter->mode = JournalFilter::kTextSearch;
    filter->noteType = state.noteType;
    std::memcpy(filter->text, state.text, sizeof filter->text - 1);
    return 1;
}

int RunJournalEntryScreen(HWND owner, NoteRecord* note)
{
    EntryScreen state;
    // The date and time lie unaligned in the packed record: the fields work on
    // copies, which go back into the note on OK.
    state.date = FieldValue(note->noteDateValue);
    state.time = FieldValue(note->noteTimeValue);
    entryScreen = &state;
    state.screen = PvLoadScreen(nullptr, kJournalEntryScreen, owner, &EntryProc);
    if (!state.screen) {
        entryScreen = nullptr;
        ReportDialogCreateFailure();
        return -1;
    }
    PushHelpContext(kEntryHelp);
    BindDateField(&state.date, &state.dateField, 1);
    BindTimeField(&state.time, &state.timeField);
    PvBindField(state.screen, kJournalEntryTextField, note->text, kEntryTextRoom);
    PvBindField(state.screen, kJournalEntryDateField, &state.dateField, sizeof state.dateField.text);
    PvSetFieldCallback(state.screen, kJournalEntryDateField, &DateFieldCallback);
    PvBindField(state.screen, kJournalEntryTimeField, &state.timeField, sizeof state.timeField.text);
    PvSetFieldCallback(state.screen, kJournalEntryTimeField, &TimeFieldCallback);
    PvSetHook(state.screen, &ScreenKeyHook);
    PvPutAllFields(state.screen);
    const INT_PTR result = PvRunModal(state.screen);
    PopHelpContext();
    entryScreen = nullptr;
    if (result == -1) {
        ReportDialogCreateFailure();
        return -1;
    }
    if (result != 1) return 0;
    // Reached only after OK, so a cancel leaves the note's date and time as they were.
    note->noteDateValue = state.date;
    note->noteTimeValue = state.time;
    return 1;
}
