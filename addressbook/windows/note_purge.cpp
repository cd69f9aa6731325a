/*
 * Deletes notes or documents dated within a range. Both commands run through RunPurgeCommand: it
 * checks the right, opens the file, shows the range screen, asks for confirmation and runs the
 * purge in a busy window. PurgeNotes and PurgeDocuments each supply a start key and a judging
 * function to PurgeInKeyOrder, which walks the file in date order until a record lies beyond the
 * range. The screen's choices travel through the static purgeScreen into PurgeRange, whose option
 * means a note type in one purge and every owner's documents in the other.
 */
#include "addressbook/windows/note_purge.h"

#include <cstring>
#include <string>

#include "addressbook/windows/note_rows.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/date_fields.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/document_records.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "framework/list_busy.h"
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
constexpr int kAllDocumentsBox = 103;
constexpr int kAllKindsRadio = 105;
// The position gives the note type: 107 is type 1, 108 type 2, 110 type 3, 111 type 4 and 112 type
// 5. A change of order here changes which notes are deleted.
constexpr int kKindRadios[] = {107, 108, 110, 111, 112};
constexpr std::uint16_t kNotesHelpContext = 51369;
constexpr std::uint16_t kDocumentsHelpContext = 51370;
constexpr int kStartAfterEnd = 32876;
constexpr int kAllKindsText = 2677;
constexpr int kNotesQuestion = 2676;
constexpr int kDocumentsQuestion = 2678;
constexpr int kNotesBusyText = 2712;
constexpr int kDocumentsBusyText = 2713;
constexpr int kNoNotesDeleteRight = 33570;
constexpr int kNoDocumentsDeleteRight = 33571;
// The framework's numbering of the rights words: 5 is the Documents'.
constexpr int kDocumentsRightsWord = 5;

// Shared by PurgeScreenProc and the functions that run the screen. The radio and allDocuments are
// read after the screen has ended, so they must not be reset before that; only one range screen
// can run at a time.
struct PurgeScreen {
    PVSCREEN screen = 0;
    PurgeRange* range = nullptr;
    bool documents = false;
    DateFieldData start{};
    DateFieldData end{};
    int radio = kAllKindsRadio;
    bool allDocuments = false;
};
PurgeScreen purgeScreen;

LRESULT PurgeScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(window);
        PushHelpContext(purgeScreen.documents ? kDocumentsHelpContext : kNotesHelpContext);
        SetCursor(nullptr);
        if (!purgeScreen.documents) {
            CheckDlgButton(window, kAllKindsRadio, 1);
        } else if (!MayPurgeAllDocuments()) {
            // The box is closed to a user who may not purge for every owner; PurgeDocuments tests
            // the same condition again.
            PVSCREEN screen = PvGetScreen(window);
            PvDisableField(screen, kAllDocumentsBox);
            PvProtectField(screen, kAllDocumentsBox);
        }
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        // Both refusals return without ending the screen, so the user can correct the dates.
        if (PvValidateScreen(purgeScreen.screen) != 0) return 0;
        PvGetAllFields(purgeScreen.screen);
        PurgeRange& range = *purgeScreen.range;
        if (CompareDatesOrToday(&range.start, &range.end, false) > 0) {
            ShowInfoMessage(kStartAfterEnd);
            return 0;
        }
        // Starting from the all-kinds radio covers the case that none of the five is checked.
        purgeScreen.radio = kAllKindsRadio;
        for (int id : kKindRadios)
            if (IsDlgButtonChecked(window, id)) purgeScreen.radio = id;
        purgeScreen.allDocuments = IsDlgButtonChecked(window, kAllDocumentsBox) != 0;
        PvEndScreen(purgeScreen.screen, 1);
        return 0;
    }
    return PvDefDialogProc(window, message, wParam, lParam);
}

// Runs a range screen; the dates in *range, the screen's result (1 OK).
int RunPurgeScreen(HWND owner, PurgeRange* range, bool documents)
{
    SetCursor(LoadStandardCursor(IDC_WAIT));
    // Filled before PvLoadScreen, because the procedure reads documents on WM_INITDIALOG.
    purgeScreen = PurgeScreen{};
    purgeScreen.range = range;
    purgeScreen.documents = documents;
    purgeScreen.screen =
        PvLoadScreen(nullptr, documents ? kDocumentPurgeScreen : kNotePurgeScreen, owner, &PurgeScreenProc);
    if (!purgeScreen.screen) {
        SetCursor(nullptr);
        return 0;
    }
    range->start = range->end = CalendarDate{-1, -1, -1};
    // The fields keep the addresses of the two dates, so the range must live until PvRunModal
    // returns.
    BindDateField(&range->start, &purgeScreen.start, 1);
    BindDateField(&range->end, &purgeScreen.end, 1);
    PvBindField(purgeScreen.screen, kStartField, &purgeScreen.start, sizeof purgeScreen.start.text);
    PvBindField(purgeScreen.screen, kEndField, &purgeScreen.end, sizeof purgeScreen.end.text);
    PvSetFieldCallback(purgeScreen.screen, kStartField, &DateFieldCallback);
    PvSetFieldCallback(purgeScreen.screen, kEndField, &DateFieldCallback);
    PvSetHook(purgeScreen.screen, &ScreenKeyHook);
    const INT_PTR result = PvRunModal(purgeScreen.screen);
    purgeScreen.screen = 0;
    // Matches the push on WM_INITDIALOG.
    PopHelpContext();
    if (result == -1) {
        ReportDialogCreateFailure();
        return 0;
    }
    return result == 1 ? 1 : 0;
}

// Kinds below 1 give the text for all kinds; kind 3 gives kFirstNoteTypeText + 2.
std::string KindName(int kind)
{
    const char* text = GetText(kind < 1 ? kAllKindsText : kFirstNoteTypeText + kind - 1);
    // A std::string cannot be made from a null pointer, so a text not found becomes an empty name.
    return text ? text : "";
}

std::string DateText(const CalendarDate& date)
{
    char text[kDateTextSize] = {};
    FormatDateText(text, date.year, date.month, date.day, 1);
    return text;
}

void UnlockAll(DataFileNumber file)
{
    std::uint32_t none = 0;
    std::uint32_t length = sizeof none;
    UnlockRecord(file, &none, &length, rm::kUnlockAll, MainFileTable());
}

enum class Verdict { kStop, kKeep, kDelete };

// The loop both purges share: from the key's first record on, each record is read
// locked, judged, perhaps deleted, and every lock of the file released before the
// next, so that other users wait only for the record in hand.
int PurgeInKeyOrder(DataFileNumber file, int keyNumber, char* key, std::size_t keySize, void* record,
                    std::uint32_t readLength, std::uint32_t deleteLength, const std::function<Verdict()>& judge,
                    const std::function<bool(int)>& cancelled)
{
    int deleted = 0;
    // The first read looks for the first key not below the start key; each later one takes the
    // next record in the same key's order.
    int operation = rm::kGetGreaterOrEqual;
    for (;;) {
        // Set anew each time, since the read gets the length by address and may change it.
        std::uint32_t length = readLength;
        const int status = GetVariableRecord(operation, file, record, &length, key, keyNumber, kLockWait,
                                             MainFileTable());
        operation = rm::kGetNext;
        // After a failed read, such as at the end of the file, the buffer holds no new record to
        // judge, so the loop stops.
        const Verdict verdict = status == 0 ? judge() : Verdict::kStop;
        if (verdict == Verdict::kStop) break;
        if (verdict == Verdict::kDelete) {
            std::uint32_t headLength = deleteLength;
            // The deletion gets a copy of the key, so the original stays as the last read left it
            // for the next kGetNext. A record that cannot be deleted is not counted, and the loop
            // goes on.
            std::string deleteKey(key, keySize);
            if (DeleteRecord(file, record, &headLength, deleteKey.data(), keyNumber, MainFileTable()) == 0) ++deleted;
        }
        UnlockAll(file);
        // Asked after kept records too, so that a long run without deletions can also be stopped.
        if (cancelled && cancelled(deleted)) break;
    }
    // The record that ended the loop with kStop is still locked at this point.
    UnlockAll(file);
    return deleted;
}

// The two commands at the end fill this by position, so the order of the fields matters. purge
// returns the number deleted, or -1 without the right.
struct PurgeCommand {
    DataFileNumber file;
    unsigned rights;
    unsigned deleteRight;
    int noRightMessage;
    bool documents;
    int busyText;
    int windowKind;
    int (*purge)(const PurgeRange&, const std::function<bool(int)>&);
};

// The screen, the question, the purge in a busy window and the window of the
// purged records listing again.
int RunPurgeCommand(HWND owner, const PurgeCommand& command)
{
    if (!(command.rights & command.deleteRight)) {
        ShowInfoMessage(command.noRightMessage);
        return 0;
    }
    // Opened before the screen, so that the user is not asked for a range when the file cannot be
    // used.
    if (OpenDataFile(command.file, 0, "", 0, MainFileTable(), 0) != 0) return 0;
    PurgeRange range;
    const int screen =
        command.documents ? RunDocumentPurgeScreen(owner, &range) : RunNotePurgeScreen(owner, &range);
    if (screen == 1) {
        // The result is ignored: the call is there for what it does to the dates, and has to come
        // before they are shown in the question and handed to the purge.
        CompareDatesOrToday(&range.start, &range.end, true);
        const std::string start = DateText(range.start);
        const std::string end = DateText(range.end);
        const bool confirmed = command.documents
                                   ? AskOkCancel(kDocumentsQuestion, 0, start.c_str(), end.c_str())
                                   : AskOkCancel(kNotesQuestion, 0, KindName(range.option).c_str(), start.c_str(),
                                                 end.c_str());
        if (confirmed) {
            BeginFoundBusy(owner);
            if (const char* line = GetText(command.busyText)) SetBusyText(1, line);
            command.purge(range, [](int deleted) { return PollBusy(HWND(), deleted) != 0; });
            EndBusy(owner);
            // Also done after a cancelled purge, since records may already be gone by then. A
            // window that is not open needs nothing.
            if (HWND window = GetWindowTableSlot(command.windowKind))
                SendMessage(window, WM_LOADER_STEP, static_cast<WPARAM>(HandleToParam(GetCurrentEntryView())),
                            kLoaderForceRestart);
        }
    }
    CloseDataFile(command.file, MainFileTable());
    return 0;
}

}  // namespace

// Without a rights source the word is 0, which refuses the purge.
unsigned DocumentsRights()
{
    const auto& rights = GetFrameworkSeams().rightsWord;
    return rights ? rights(kDocumentsRightsWord) : 0;
}

bool MayPurgeAllDocuments()
{
    return CollateCompare(CurrentUserId, MasterUserName) == 0 && SeesOthersPrivateRecords();
}

int RunNotePurgeScreen(HWND owner, PurgeRange* range)
{
    const int result = RunPurgeScreen(owner, range, false);
    // -1 stands for all kinds. It stays when the radio is still kAllKindsRadio, as it is when the
    // screen could not be loaded.
    range->option = -1;
    for (int i = 0; i < 5; ++i)
        if (purgeScreen.radio == kKindRadios[i]) range->option = i + 1;
    return result;
}

int RunDocumentPurgeScreen(HWND owner, PurgeRange* range)
{
    const int result = RunPurgeScreen(owner, range, true);
    range->option = purgeScreen.allDocuments ? 1 : 0;
    return result;
}

// Returns the number of notes deleted, or -1 without the right to delete. The caller must have
// opened the note file.
int PurgeNotes(const PurgeRange& range, const std::function<bool(int)>& cancelled)
{
    if (!(NotesRights() & kNotesRightDelete)) return -1;
    // Static because of its size; the cancelled callback must therefore not start another
    // PurgeNotes.
    static NoteRecord note;
    char key[kNoteKeySize] = {};
    const StoredDate start = PackStoredDate(range.start);
    int keyNumber = 1;
    // Key 2 has the type in front of the date, key 1 starts with the date. For type 3 from 1 March
    // the walk begins at the first type 3 note of that day and stops at a later date than the end
    // or at the first note of type 4, without passing over other kinds.
    if (range.option >= 1) {
        keyNumber = 2;
        const std::uint16_t type = static_cast<std::uint16_t>(range.option);
        std::memcpy(key, &type, sizeof type);
        std::memcpy(key + sizeof type, &start, sizeof start);
    } else {
        std::memcpy(key, &start, sizeof start);
    }
    // The zero bytes after the date place the start at the beginning of its day.
    return PurgeInKeyOrder(
        kNoteFile, keyNumber, key, sizeof key, &note, sizeof note, kNoteTextOffset,
        [&] {
            if (CompareDates(note.noteDateValue, range.end) > 0 ||
                (range.option >= 1 && note.noteType != range.option))
                return Verdict::kStop;
            // A Journal note, a note the user may not see and a private note the
            // protect setting keeps from others all stay.
            if (IsJournalNote(note) || !MaySeeNote(note) || IsNoteProtected(note)) return Verdict::kKeep;
            return Verdict::kDelete;
        },
        cancelled);
}

int PurgeDocuments(const PurgeRange& range, const std::function<bool(int)>& cancelled)
{
    if (!(DocumentsRights() & kDocumentsRightDelete)) return -1;
    // Only the administrator may take every owner's documents, whatever the
    // caller asked for.
    const bool everyOwner = range.option == 1 && MayPurgeAllDocuments();
    static DocumentRecord document;
    char key[kDocumentKeySize] = {};
    const StoredDate start = PackStoredDate(range.start);
    std::memcpy(key, &start, sizeof start);
    // Key 2 starts with the document's date, so the first one past the end date ends the walk.
    return PurgeInKeyOrder(
        kDocumentFile, 2, key, sizeof key, &document, kDocumentHeadSize, kDocumentRecordSize,
        [&] {
            // Only the head is read, so the read hook leaves the date packed.
            if (CompareDates(UnpackStoredDate(document.documentDate), range.end) > 0) return Verdict::kStop;
            // A document of no entry belongs to the company library.
            if (document.entry.IDentification[0] == '\0') return Verdict::kKeep;
            // Tested before everyOwner, so a protected private document stays even when every
            // owner's documents are taken.
            if (IsPrivateRecordProtected(document.word46, document.owner)) return Verdict::kKeep;
            if (everyOwner) return Verdict::kDelete;
            // The extra byte gives CanAccessOwner a terminated id even when the owner fills the
            // whole field. Any answer other than 1 keeps the document.
            char owner[kOwnerFieldSize + 1] = {};
            std::memcpy(owner, document.owner, kOwnerFieldSize);
            return CanAccessOwner(kCurrentGroupTable, CurrentUserId, document.word46, owner, 0, SecurityOn) == 1
                       ? Verdict::kDelete
                       : Verdict::kKeep;
        },
        cancelled);
}

// The rights are read as the command starts; PurgeNotes tests them again for callers that come to
// it directly.
int DeleteNotesByDateRange(HWND owner)
{
    return RunPurgeCommand(owner, {kNoteFile, NotesRights(), kNotesRightDelete, kNoNotesDeleteRight, false,
                                   kNotesBusyText, kKindNotes, &PurgeNotes});
}

int DeleteDocumentsByDateRange(HWND owner)
{
    return RunPurgeCommand(owner, {kDocumentFile, DocumentsRights(), kDocumentsRightDelete, kNoDocumentsDeleteRight,
                                   true, kDocumentsBusyText, kKindDocuments, &PurgeDocuments});
}
