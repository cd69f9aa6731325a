#include "addressbook/windows/note_purge.h"

#include <cstring>

#include "addressbook/windows/note_rows.h"
#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/fields/date_fields.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "framework/list_loader.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kStartField = 101;
constexpr int kEndField = 102;
constexpr int kAllKindsRadio = 105;
constexpr int kKindRadios[] = {107, 108, 110, 111, 112};
constexpr std::uint16_t kHelpContext = 51369;
constexpr int kStartAfterEnd = 32876;
constexpr int kAllKindsText = 2677;
constexpr int kPurgeQuestion = 2676;
constexpr int kPurgeBusyText = 2712;
constexpr int kNoDeleteRight = 2713;

struct PurgeScreen {
    PVSCREEN screen = 0;
    PurgeRange* range = nullptr;
    DateFieldData start{};
    DateFieldData end{};
    int radio = kAllKindsRadio;
};
PurgeScreen purgeScreen;

LRESULT PurgeScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(window);
        PushHelpContext(kHelpContext);
        SetCursor(nullptr);
        CheckDlgButton(window, kAllKindsRadio, 1);
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        if (PvValidateScreen(purgeScreen.screen) != 0) return 0;
        PvGetAllFields(purgeScreen.screen);
        PurgeRange& range = *purgeScreen.range;
        if (CompareDatesOrToday(&range.start, &range.end, false) > 0) {
            ShowInfoMessage(kStartAfterEnd);
            return 0;
        }
        purgeScreen.radio = kAllKindsRadio;
        for (int id : kKindRadios)
            if (IsDlgButtonChecked(window, id)) purgeScreen.radio = id;
        PvEndScreen(purgeScreen.screen, 1);
        return 0;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

std::string KindName(int kind)
{
    const char* text = GetText(kind < 1 ? kAllKindsText : kFirstNoteTypeText + kind - 1);
    return text ? text : "";
}

std::string DateText(const CalendarDate& date)
{
    char text[kDateTextSize] = {};
    FormatDateText(text, date.year, date.month, date.day, 1);
    return text;
}

void UnlockAll()
{
    std::uint32_t none = 0;
    std::uint32_t length = sizeof none;
    UnlockRecord(kNoteFile, &none, &length, rm::kUnlockAll, MainFileTable());
}

}  // namespace

int RunNotePurgeScreen(HWND owner, PurgeRange* range)
{
    SetCursor(LoadStandardCursor(IDC_WAIT));
    purgeScreen = PurgeScreen{};
    purgeScreen.range = range;
    purgeScreen.screen = PvLoadScreen(nullptr, kNotePurgeScreen, owner, &PurgeScreenProc);
    if (!purgeScreen.screen) {
        SetCursor(nullptr);
        return 0;
    }
    range->start = range->end = CalendarDate{-1, -1, -1};
    BindDateField(&range->start, &purgeScreen.start, 1);
    BindDateField(&range->end, &purgeScreen.end, 1);
    PvBindField(purgeScreen.screen, kStartField, &purgeScreen.start, sizeof purgeScreen.start.text);
    PvBindField(purgeScreen.screen, kEndField, &purgeScreen.end, sizeof purgeScreen.end.text);
    PvSetFieldCallback(purgeScreen.screen, kStartField, &DateFieldCallback);
    PvSetFieldCallback(purgeScreen.screen, kEndField, &DateFieldCallback);
    PvSetHook(purgeScreen.screen, &ScreenKeyHook);
    const INT_PTR result = PvRunModal(purgeScreen.screen);
    purgeScreen.screen = 0;
    PopHelpContext();
    if (result == -1) {
        ReportDialogCreateFailure();
        return 0;
    }
    range->option = -1;
    for (int i = 0; i < 5; ++i)
        if (purgeScreen.radio == kKindRadios[i]) range->option = i + 1;
    return result == 1 ? 1 : 0;
}

int PurgeNotes(const PurgeRange& range, const std::function<bool(int)>& cancelled)
{
    if (!(NotesRights() & kNotesRightDelete)) return -1;
    static NoteRecord note;
    char key[kNoteKeySize] = {};
    const StoredDate start = PackStoredDate(range.start);
    int keyNumber = 1;
    if (range.option >= 1) {
        keyNumber = 2;
        const std::uint16_t type = static_cast<std::uint16_t>(range.option);
        std::memcpy(key, &type, sizeof type);
        std::memcpy(key + sizeof type, &start, sizeof start);
    } else {
        std::memcpy(key, &start, sizeof start);
    }
    int deleted = 0;
    int operation = rm::kGetGreaterOrEqual;
    for (;;) {
        std::uint32_t length = sizeof note;
        const int status = GetVariableRecord(operation, kNoteFile, &note, &length, key, keyNumber, kLockNoWait,
                                             MainFileTable());
        operation = rm::kGetNext;
        if (status != 0 || CompareDates(note.noteDateValue, range.end) > 0 ||
            (range.option >= 1 && note.noteType != range.option)) {
            UnlockAll();
            break;
        }
        // A Journal note, a note the user may not see and a private note the
        // protect setting keeps from others all stay.
        if (!IsJournalNote(note) && MaySeeNote(note) && !IsNoteProtected(note)) {
            std::uint32_t headLength = kNoteTextOffset;
            char deleteKey[kNoteKeySize];
            std::memcpy(deleteKey, key, sizeof deleteKey);
            if (DeleteRecord(kNoteFile, &note, &headLength, deleteKey, keyNumber, MainFileTable()) == 0) ++deleted;
        }
        UnlockAll();
        if (cancelled && cancelled(deleted)) break;
    }
    UnlockAll();
    return deleted;
}

int DeleteNotesByDateRange(HWND owner)
{
    if (!(NotesRights() & kNotesRightDelete)) {
        ShowInfoMessage(kNoDeleteRight);
        return 0;
    }
    if (OpenDataFile(kNoteFile, 0, "", 0, MainFileTable(), 0) != 0) return 0;
    PurgeRange range;
    if (RunNotePurgeScreen(owner, &range) == 1) {
        CompareDatesOrToday(&range.start, &range.end, true);
        const std::string kind = KindName(range.option);
        const std::string start = DateText(range.start);
        const std::string end = DateText(range.end);
        if (AskOkCancel(kPurgeQuestion, 0, kind.c_str(), start.c_str(), end.c_str())) {
            BeginBusy(owner, {}, 1, 1);
            if (const char* line = GetText(kPurgeBusyText)) SetBusyText(1, line);
            PurgeNotes(range, [](int deleted) { return PollBusy(HWND(), deleted) != 0; });
            EndBusy(owner);
            if (HWND notes = GetWindowTableSlot(kKindNotes))
                SendMessage(notes, WM_LOADER_STEP, static_cast<WPARAM>(HandleToParam(GetCurrentEntryView())),
                            kLoaderForceRestart);
        }
    }
    CloseDataFile(kNoteFile, MainFileTable());
    return 0;
}
