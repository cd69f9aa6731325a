/*
 * Runs one modal note screen at a time over SharedNote: RunNoteEditor resets the static state,
 * binds the fields, runs the screen and turns its result into 1 or 0. The text field is bound
 * straight to SharedNote, while date and time go through copies that StoreNoteDateAndTime puts
 * back after PvGetAllFields. Two tests for changes work side by side: the modified flag and the
 * remembered field texts decide whether closing asks, the checksum whether OK counts as a change.
 * OnStep brings another note into SharedNote and renews both.
 */
#include "addressbook/windows/note_editor.h"

#include <cstring>
#include <string>

#include "addressbook/windows/note_rows.h"
#include "addressbook/windows/notes_pane.h"
#include "core/collation.h"
#include "core/crc16.h"
#include "core/error_report.h"
#include "core/fields/date_fields.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/record_heads.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "folders/owner_lists.h"
#include "framework/window_operations.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kNewNoteTitle = 1653;
constexpr int kNoteTitle = 2345;
constexpr int kSaveQuestion = 2114;
constexpr int kNoDictionary = 2115;
constexpr int kSpellingCorrect = 2096;
constexpr int kTextLimitReached = 380;
constexpr std::uint16_t kHelpContext = 51220;
constexpr UINT kMessageShown = WM_USER + 0x130;
// Compared as texts by Changed. The note's text is left out because the modified flag follows it;
// the count must match EditorState::remembered and the loops up to 4.
constexpr int kRememberedFields[] = {kNoteOwnerField, kNoteTimeField, kNoteUserField, kNoteDateField};

SpellingChecker spelling;

// One editor at a time.
struct EditorState {
    PVSCREEN screen = 0;
    bool newNote = false;
    // Checksum of SharedNote as loaded; OnStep renews it, so it belongs to the note now on the
    // screen.
    std::uint16_t crc = 0;
    // When false, closing asks nothing, whatever was typed.
    bool editable = false;
    // Follows the note text alone, through EN_CHANGE.
    bool modified = false;
    // Yes to the save question: RunNoteEditor then returns 1 without looking at the checksum.
    bool savedByQuestion = false;
    // Set from OK on, so that a WM_CLOSE then gets the default handling and not the save question.
    bool closingByOk = false;
    std::string remembered[4];
    DateFieldData date{};
    TimeFieldData time{};
    // The note's date and time lie unaligned in the packed record: the fields
    // work on these copies, which go back into the note before it is compared or
    // written.
    CalendarDate noteDate{};
    ClockTime noteTime{};
    std::string entryName;
};
EditorState state;

// After a step only the copies need binding again: the screen's own bindings to state.date and
// state.time stay as RunNoteEditor made them.
void BindNoteDateAndTime()
{
    state.noteDate = FieldValue(SharedNote.noteDateValue);
    state.noteTime = FieldValue(SharedNote.noteTimeValue);
    BindDateField(&state.noteDate, &state.date, 1);
    BindTimeField(&state.noteTime, &state.time);
}

// Call it after PvGetAllFields; before that the copies may still hold the values from before the
// user's entry.
void StoreNoteDateAndTime()
{
    SharedNote.noteDateValue = state.noteDate;
    SharedNote.noteTimeValue = state.noteTime;
}

void Remember(HWND window)
{
    for (int i = 0; i < 4; ++i) state.remembered[i] = GetDlgItemText(window, kRememberedFields[i]).substr(0, 200);
}

// Both sides are cut to 200 characters, or a longer field text would look changed every time.
bool Changed(HWND window)
{
    if (state.modified) return true;
    for (int i = 0; i < 4; ++i)
        if (GetDlgItemText(window, kRememberedFields[i]).substr(0, 200) != state.remembered[i]) return true;
    return false;
}

bool FolderHasOtherUsers() { return SecurityOn != 0; }

void FillUserCombo(HWND window)
{
    HWND combo = GetDlgItem(window, kNoteUserField);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    char user[kOwnerFieldSize + 1] = {};
    std::memcpy(user, SharedNote.owner, kOwnerFieldSize);
    if (user[0] == '\0') std::memcpy(user, CurrentUserId, kOwnerFieldSize);
    // Only the administrator may put a note down to somebody else; the others
    // see the writer alone.
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(user));
    if (CollateCompare(CurrentUserId, MasterUserName) == 0)
        for (const std::string& id : CollectUserIds(user, false))
            SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(id.c_str()));
    // Index 0 is the writer, who was added first; this relies on the combo not sorting its items.
    SendMessage(combo, CB_SETCURSEL, 0, 0);
}

// An empty combo leaves the record's writer alone. With SecurityOn at 0 FillUserCombo is not run
// at all.
void ReadUserCombo(HWND window)
{
    const std::string user = GetDlgItemText(window, kNoteUserField);
    if (!user.empty()) CopyTextField(SharedNote.owner, kOwnerFieldSize, user.c_str());
}

void SetEditable(HWND window, bool editable)
{
    state.editable = editable;
    EnableWindow(GetDlgItem(window, IDOK), editable);
}

void FillOwnerAndUser(HWND window)
{
    if (FolderHasOtherUsers()) {
        char owner[kOwnerFieldSize + 1] = {};
        std::memcpy(owner, SharedNote.accessOwner, kOwnerFieldSize);
        EnableOwnerCombo(state.screen, kNoteOwnerField, owner, SharedNote.noteFlag, SecurityOn);
        FillUserCombo(window);
    } else {
        for (int id : {104, kNoteOwnerField, 110, kNoteUserField, 114}) {
            PvProtectField(state.screen, id);
            EnableWindow(GetDlgItem(window, id), false);
        }
    }
}

// A new note has no neighbours, so both buttons stay off for it, and OnStep never has to reset
// newNote.
void UpdateStepButtons(HWND window)
{
    EnableWindow(GetDlgItem(window, kNoteNextButton), !state.newNote && HasAdjacentNote(1));
    EnableWindow(GetDlgItem(window, kNotePreviousButton), !state.newNote && HasAdjacentNote(-1));
}

void SetTitle()
{
    if (state.entryName.empty()) return;
    // The text is itself the format and takes the entry's name; snprintf cuts a title longer than
    // 255 characters.
    const std::string format = Text(state.newNote ? kNewNoteTitle : kNoteTitle);
    char title[256];
    std::snprintf(title, sizeof title, format.c_str(), state.entryName.c_str());
    PvSetScreenTitle(state.screen, title);
}

// The owner chosen in the combo, under the refusal rules of the owner lists.
void TakeOwnerChoice()
{
    if (!FolderHasOtherUsers()) return;
    char owner[kOwnerFieldSize + 1] = {};
    std::memcpy(owner, SharedNote.accessOwner, kOwnerFieldSize);
    int privateFlag = SharedNote.noteFlag;
    // After a refusal neither owner nor flag goes back into the note, so the two stay in step.
    if (ReadOwnerChoice(state.screen, kNoteOwnerField, owner, &privateFlag)) {
        std::memcpy(SharedNote.accessOwner, owner, kOwnerFieldSize);
        SharedNote.noteFlag = static_cast<std::uint16_t>(privateFlag);
    }
}

// What OK does: false when a field refuses its text (the editor stays open).
bool Accept(HWND window)
{
    if (PvValidateScreen(state.screen) != 0) return false;
    // The order matters: PvGetAllFields fills the bound buffers, only then are the date and time
    // copies current, and the combos must be read before PvEndScreen ends the screen.
    PvGetAllFields(state.screen);
    StoreNoteDateAndTime();
    TakeOwnerChoice();
    ReadUserCombo(window);
    PvEndScreen(state.screen, 1);
    return true;
}

// Serves both Cancel and WM_CLOSE.
void OnCancel(HWND window)
{
    if (!state.editable || !Changed(window)) {
        PvEndScreen(state.screen, 0);
        return;
    }
    switch (AskYesNoCancel(kSaveQuestion, MB_ICONWARNING)) {
    case 1:
        // Taken back when a field refuses its text: the editor then stays open, and a later No
        // would otherwise still make RunNoteEditor return 1.
        state.savedByQuestion = true;
        if (!Accept(window)) state.savedByQuestion = false;
        break;
    case 0: PvEndScreen(state.screen, 0); break;
    default: SetFocus(GetDlgItem(window, kNoteTextField)); break;
    }
}

void OnStep(HWND window, int direction)
{
    if (PvValidateScreen(state.screen) != 0) return;
    PvGetAllFields(state.screen);
    StoreNoteDateAndTime();
    ReadUserCombo(window);
    // The same refusal rules as OK: the owner of another user's note stays.
    TakeOwnerChoice();
    // The checksum passed is that of the note as loaded, while SharedNote already holds the user's
    // entries. On false the fields are not refilled and the editor stays where it is.
    if (!MoveToAdjacentNote(direction, state.crc)) {
        UpdateStepButtons(window);
        return;
    }
    // From here SharedNote holds the other note. Its date and time must be bound before
    // PvPutAllFields shows the buffers.
    BindNoteDateAndTime();
    FillOwnerAndUser(window);
    PvPutAllFields(state.screen);
    SetEditable(window, (NotesRights() & kNotesRightChange) && !IsNoteProtected(SharedNote));
    UpdateStepButtons(window);
    SetTitle();
    SetFocus(GetDlgItem(window, kNoteTextField));
    // The new starting point is taken last: filling the fields can raise EN_CHANGE and set
    // modified, and Remember has to read the texts of the new note.
    state.crc = ComputeCrc16(sizeof SharedNote, &SharedNote);
    state.modified = false;
    Remember(window);
}

LRESULT NoteEditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        state.modified = state.savedByQuestion = state.closingByOk = false;
        CenterWindowOnScreen(window);
        SetEditable(window, state.newNote ||
                                ((NotesRights() & kNotesRightChange) && !IsNoteProtected(SharedNote)));
        FillOwnerAndUser(window);
        if (!spelling.available || !spelling.available()) {
            PvProtectField(state.screen, kNoteSpellingButton);
            EnableWindow(GetDlgItem(window, kNoteSpellingButton), false);
        }
        UpdateStepButtons(window);
        PushHelpContext(kHelpContext);
        SetCursor(nullptr);
        // Putting the texts into the fields when the screen starts is no change
        // of the user's.
        PostMessage(window, kMessageShown, 0, 0);
        break;
    // Posted by WM_INITDIALOG rather than sent, so it is handled only when the message loop gets
    // to it, after the notices that filling the fields sends directly.
    case kMessageShown:
        state.modified = false;
        return 0;
    case WM_CLOSE:
        if (!state.closingByOk) {
            OnCancel(window);
            return 0;
        }
        break;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == kNoteTextField && code == EN_CHANGE) {
            state.modified = true;
            break;
        }
        if (id == kNoteTextField && code == EN_MAXTEXT) {
            ShowInfoMessage(kTextLimitReached);
            SetFocus(GetDlgItem(window, kNoteTextField));
            break;
        }
        // Only clicks go on from here. Enter and Escape pass too, since the dialog manager reports
        // them as clicks on IDOK and IDCANCEL.
        if (code != BN_CLICKED) break;
        switch (id) {
        case IDOK:
            state.closingByOk = true;
            if (!Accept(window)) state.closingByOk = false;
            return 0;
        case IDCANCEL: OnCancel(window); return 0;
        case kNoteNextButton: OnStep(window, 1); return 0;
        case kNotePreviousButton: OnStep(window, -1); return 0;
        case kNoteSpellingButton: SpellCheckEdit(window, kNoteTextField); return 0;
        default: break;
        }
        break;
    }
    default: break;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

void SetSpellingChecker(SpellingChecker checker) { spelling = std::move(checker); }

bool SpellingAvailable() { return spelling.available && spelling.available(); }

int RunNoteEditor(HWND parent, bool newNote, const ItemNode* entry)
{
    // The reset comes before PvLoadScreen because NoteEditorProc reads this state, and the
    // checksum is taken before a field can change SharedNote.
    state = EditorState{};
    state.newNote = newNote;
    state.crc = ComputeCrc16(sizeof SharedNote, &SharedNote);
    state.entryName = entry ? entry->name : "";
    SetCursor(LoadStandardCursor(IDC_WAIT));
    state.screen = PvLoadScreen(nullptr, kNoteEditorTemplate, parent, &NoteEditorProc);
    if (!state.screen) {
        SetCursor(nullptr);
        return 0;
    }
    SetTitle();
    PvSetUserData(state.screen, 0);
    PvSetHook(state.screen, &ScreenKeyHook);
    BindNoteDateAndTime();
    PvBindField(state.screen, kNoteTextField, SharedNote.text, sizeof SharedNote.text);
    PvBindField(state.screen, kNoteDateField, &state.date, sizeof state.date.text);
    PvSetFieldCallback(state.screen, kNoteDateField, &DateFieldCallback);
    PvBindField(state.screen, kNoteTimeField, &state.time, sizeof state.time.text);
    PvSetFieldCallback(state.screen, kNoteTimeField, &TimeFieldCallback);
    PvPutAllFields(state.screen);
    Remember(PvGetScreenWindow(state.screen));
    INT_PTR result = PvRunModal(state.screen);
    state.screen = 0;
    if (result == -1) {
        ReportDialogCreateFailure();
        PopHelpContext();
        return 0;
    }
    // OK ends the screen with 1 even when nothing was altered; an equal checksum turns that into
    // 0. After a step the comparison concerns only the note stepped to.
    if (result != 0 && ComputeCrc16(sizeof SharedNote, &SharedNote) == state.crc) result = 0;
    PopHelpContext();
    return state.savedByQuestion ? 1 : static_cast<int>(result);
}

void SpellCheckEdit(HWND dialog, int fieldId)
{
    HWND edit = GetDlgItem(dialog, fieldId);
    if (!IsWindow(edit)) return;
    if (!spelling.available || !spelling.available()) {
        ShowInfoMessage(kNoDictionary);
        return;
    }
    // EM_GETSEL packs the start into the low 16 bits and the end into the high ones: a selection
    // from 5 to 12 comes as 0x000C0005 and is split into 5 and 12 again for EM_SETSEL below.
    const LRESULT selection = SendMessage(edit, EM_GETSEL, 0, 0);
    const auto misspelt = spelling.check(GetDlgItemText(dialog, fieldId));
    if (misspelt.empty()) {
        ShowInfoMessage(kSpellingCorrect);
    } else {
        // One line for each misspelt word, for example "teh: the ten".
        std::string report;
        for (const auto& [word, suggestions] : misspelt) {
            report += word + ":";
            for (const std::string& s : suggestions) report += " " + s;
            report += "\n";
        }
        // The report is an argument, not the format, so a percent sign in the text is shown as it
        // is.
        ShowInfoText("%s", report.c_str());
    }
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(selection & 0xFFFF), (selection >> 16) & 0xFFFF);
}
