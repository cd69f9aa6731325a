// Writing, changing and deleting notes from the pane, and the rights and
// protection each operation checks itself.

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include "addressbook/windows/note_editor.h"
#include "addressbook/windows/tests/notes_fixture.h"
#include "core/crc16.h"
#include "data/user_file_record.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/tests/test_support.h"

namespace notes_test {
namespace {

// Adds a notes pane and its loader to the fixture. list_ has no usable value until ShowAcme has
// run, and every helper that works on rows relies on it.
class NotesPaneTest : public NotesTest {
 protected:
    // The pane listing ACME (contact 0) with every note of every date and kind.
    HWND ShowAcme()
    {
        // The order matters: MakeBook replaces the windows and creates the host, the pane is made
        // inside that host, and the host is entered in the window table before the loader fills
        // the list.
        MakeBook();
        list_ = CreateNotesPane(notesHost_);
        SetWindowTableSlot(kKindNotes, notesHost_);
        // Restarting and then loading to the end means that the caller gets a complete list and
        // need not pump batches itself.
        loader_.Restart(list_, kNotesAll, false, true);
        LoadAll(loader_, list_, book_, kLoaderForceRestart);
        return list_;
    }
    void TearDown() override
    {
        // The loader is reset while the windows it worked on still exist; the base class deletes
        // them afterwards.
        loader_.Reset();
        NotesTest::TearDown();
    }
    // Matches by the start of the text, so "today manual" still finds the note after an earlier
    // case has turned it into "today manual OwnNote". If several rows match, the last one becomes
    // current; if none does, the current row stays as it was.
    void MakeCurrent(const std::string& text)
    {
        PushItemList();
        ListWindowData* window = LoadListWindowList(list_);
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            if (std::string(static_cast<const NoteRow*>(node->data)->text).rfind(text, 0) == 0) window->current = node;
        // The changed list has to be stored back into the window before the pop, or the new
        // current row would be lost.
        StoreListWindowList(list_);
        PopItemList();
    }
    void Mark(const std::vector<std::string>& texts)
    {
        PushItemList();
        LoadListWindowList(list_);
        // Here the whole text must match, unlike in MakeCurrent. Marks are added to the flags and
        // existing ones are left alone.
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            for (const std::string& text : texts)
                if (text == static_cast<const NoteRow*>(node->data)->text) node->flags |= kItemMarked;
        StoreListWindowList(list_);
        PopItemList();
    }
    // The notes of the file, as (entry/contact: text).
    std::vector<std::string> StoredNotes()
    {
        std::vector<std::string> notes;
        static NoteRecord note;
        char key[256] = {};
        uint32_t length = sizeof note;
        // Walks the file in the order of key 0. Any status other than 0 ends the loop, the end of
        // the file included.
        for (int status = GetVariableRecord(rm::kGetFirst, kNoteFile, &note, &length, key, 0, kNoLock, Main());
             status == 0; status = GetVariableRecord(rm::kGetNext, kNoteFile, &note, &length, key, 0, kNoLock, Main())) {
            notes.push_back(std::string(note.entry.IDentification) + "/" + std::to_string(note.entry.Contact_Number) +
                            ": " + note.text);
            // The length goes in as the buffer size and comes back as the size of the record read.
            // Without this reset, a long note after a short one would not fit the stated length.
            length = sizeof note;
        }
        return notes;
    }
    // Compares the whole line, for example "ACME/0: written", and reads the file afresh on each
    // call, so it sees what has been written since.
    bool Stored(const std::string& line)
    {
        for (const std::string& note : StoredNotes())
            if (note == line) return true;
        return false;
    }

    HWND list_;
    EntryNotesLoader loader_;
};

TEST_F(NotesPaneTest, NewNoteTakesEntryAndContactFromThePane)
{
    ShowAcme();
    // The Address Book has moved on to OTHER since the pane listed ACME.
    SelectBookRow(2);
    // Replaces the dialog: the function leaves its text in the global SharedNote and returns 1, as
    // if OK had been pressed.
    SetNoteEditorRun([](HWND, bool newNote, const ItemNode*) {
        EXPECT_TRUE(newNote);
        CopyTextField(SharedNote.text, sizeof SharedNote.text, "written");
        return 1;
    });
    // The entry must come from the pane. If the code asked the Address Book instead, the note
    // would be stored under OTHER and the next check would fail.
    EXPECT_EQ(AddNoteFromPane(list_), 1);
    EXPECT_TRUE(Stored("ACME/0: written"));
    ItemNode** current = GetListWindowCurrentItemRef(list_);
    // Both the reference and the row it refers to may be null, so both are checked before the new
    // note is read as the current row.
    ASSERT_TRUE(current && *current);
    EXPECT_STREQ(static_cast<const NoteRow*>((*current)->data)->text, "written");
}

TEST_F(NotesPaneTest, AddingNeedsTheAddRightAndText)
{
    // The editor still answers 1 in the last two cases, so the refusal of an empty text or a
    // missing right has to come from AddNoteFromPane itself.
    struct Case {
        const char* name;
        unsigned rights;
        const char* text;
        int answer;
        bool written;
    } cases[] = {
        {"Written", kAllNotesRights, "a note", 1, true},
        {"EditorCancelled", kAllNotesRights, "a note", 0, false},
        {"EmptyText", kAllNotesRights, "", 1, false},
        {"NoAddRight", kAllNotesRights & ~kNotesRightAdd, "a note", 1, false},
    };
    ShowAcme();
    for (const Case& c : cases) {
        notesRights = c.rights;
        SetNoteEditorRun([&c](HWND, bool, const ItemNode*) {
            CopyTextField(SharedNote.text, sizeof SharedNote.text, c.text);
            return c.answer;
        });
        // Counts are compared because the note written by the first case stays in the file, and
        // looking for its text would succeed in the later cases too.
        const size_t before = StoredNotes().size();
        EXPECT_EQ(AddNoteFromPane(list_), c.written ? 1 : 0) << c.name;
        EXPECT_EQ(StoredNotes().size(), before + (c.written ? 1 : 0)) << c.name;
    }
}

TEST_F(NotesPaneTest, EditingWritesOnlyAChangeTheUserMayMake)
{
    // The user is ANN, so "bob private" is another user's note. It may be changed with the full
    // rights while protection is off and is refused once protection is on.
    struct Case {
        const char* name;
        const char* note;
        unsigned rights;
        bool protect;
        bool written;
    } cases[] = {
        {"OwnNote", "today manual", kAllNotesRights, false, true},
        {"NoChangeRight", "today manual", kAllNotesRights & ~kNotesRightChange, false, false},
        {"OthersPrivateUnprotected", "bob private", kAllNotesRights, false, true},
        {"OthersPrivateProtected", "bob private", kAllNotesRights, true, false},
    };
    for (const Case& c : cases) {
        // The pane is built again for each case, so its rows show the texts that earlier cases
        // have written.
        ShowAcme();
        notesRights = c.rights;
        SetProtectOthersPrivateRecords(c.protect);
        MakeCurrent(c.note);
        // The case's name makes the text unique. A note changed by an earlier case can therefore
        // not satisfy the check for this one.
        const std::string changed = std::string(c.note) + " " + c.name;
        SetNoteEditorRun([&changed](HWND, bool newNote, const ItemNode*) {
            EXPECT_FALSE(newNote);
            CopyTextField(SharedNote.text, sizeof SharedNote.text, changed.c_str());
            return 1;
        });
        EXPECT_EQ(EditCurrentNote(list_), c.written ? 1 : 0) << c.name;
        EXPECT_EQ(Stored("ACME/0: " + changed), c.written) << c.name;
        // The loader lets go of this case's list before the next ShowAcme destroys the windows.
        // Rights and protection return to the baseline for the next case.
        loader_.Reset();
        notesRights = kAllNotesRights;
        SetProtectOthersPrivateRecords(false);
    }
}

TEST_F(NotesPaneTest, DeletingKeepsProtectedNotesAndNeedsTheRight)
{
    // ProtectedStays marks two notes in one call and expects one to go and one to stay, so
    // protection has to be applied note by note and not to the whole deletion.
    struct Case {
        const char* name;
        unsigned rights;
        bool protect;
        int answer;
        std::vector<std::string> kept;
        std::vector<std::string> gone;
    } cases[] = {
        {"Both", kAllNotesRights, false, IDOK, {}, {"today manual", "bob private"}},
        {"ProtectedStays", kAllNotesRights, true, IDOK, {"bob private"}, {"today manual"}},
        {"Cancelled", kAllNotesRights, false, IDCANCEL, {"today manual", "bob private"}, {}},
        {"NoDeleteRight", kAllNotesRights & ~kNotesRightDelete, false, IDOK, {"today manual", "bob private"}, {}},
    };
    for (const Case& c : cases) {
        // A fresh file for each case.
        for (const SampleNote& sample : kNotes)
            if (!Stored(std::string(sample.entry) + "/" + std::to_string(sample.contact) + ": " + sample.text)) AddNote(sample);
        // Listed only after the missing notes are back. The case Both removes two of them, and
        // ProtectedStays needs them in the file and in the pane.
        ShowAcme();
        notesRights = c.rights;
        SetProtectOthersPrivateRecords(c.protect);
        boxAnswer = c.answer;
        Mark({"today manual", "bob private"});
        DeleteMarkedNotes(list_);
        for (const std::string& text : c.kept) {
            EXPECT_TRUE(Stored("ACME/0: " + text)) << c.name << ": " << text;
        }
        for (const std::string& text : c.gone) {
            EXPECT_FALSE(Stored("ACME/0: " + text)) << c.name << ": " << text;
            // The row must leave the open list as well as the file, without a reload in between.
            const auto rows = RowTexts(list_);
            EXPECT_EQ(std::find(rows.begin(), rows.end(), text), rows.end()) << c.name << ": " << text;
        }
        loader_.Reset();
        notesRights = kAllNotesRights;
        SetProtectOthersPrivateRecords(false);
        boxAnswer = IDOK;
    }
}

TEST_F(NotesPaneTest, NoteOfAnotherEntryDoesNotShow)
{
    ShowAcme();
    const size_t before = RowTexts(list_).size();
    // MakeNote only builds a record and nothing is inserted into the file, so the row counts
    // depend solely on what AddNoteToNotesPane does with it.
    NoteRecord other = MakeNote({"OTHER", 0, "elsewhere", 14, 12, 5, "ANN", 0});
    AddNoteToNotesPane("OTHER", 0, other, 1234);
    EXPECT_EQ(RowTexts(list_).size(), before);
    // The same kind of note for the listed entry does appear, which shows that the first one was
    // turned away because of its entry.
    NoteRecord mine = MakeNote({"ACME", 0, "history written", 14, 12, 5, "ANN", 0});
    AddNoteToNotesPane("ACME", 0, mine, 1235);
    const auto rows = RowTexts(list_);
    EXPECT_EQ(rows.size(), before + 1);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "history written"), rows.end());
}

// Regression: the Date heading showed the up arrow over a list running newest first.
TEST_F(NotesPaneTest, HeadingArrowPointsTheWayTheDatesRun)
{
    ShowAcme();
    struct Case {
        int command;  // 0: as loaded; 10315 sort by the column, 10316 the other way
        bool newestFirst;
    };
    // The cases run in this order on one list. The first checks the state after loading, and each
    // command then has to reverse what the one before it left.
    for (const Case& c : {Case{0, true}, Case{10315, false}, Case{10316, true}}) {
        if (c.command) SendMessage(list_, WM_COMMAND, c.command, 0);
        PushItemList();
        ListWindowData* window = LoadListWindowList(list_);
        // The arrow is tested for the date order, so the list must be sorted by column 0 before
        // the comparison means anything.
        ASSERT_TRUE(window->list.sorted && window->list.sortColumn == 0) << c.command;
        const ItemNode* first = GetFirstItem();
        const ItemNode* last = first;
        while (last && last->next) last = last->next;
        // Compares the two ends of the list. Newest first puts 15 December at the top and 20
        // November at the bottom, which gives a positive result.
        const int order = CompareDates(static_cast<const NoteRow*>(first->data)->date,
                                       static_cast<const NoteRow*>(last->data)->date);
        StoreListWindowList(list_);
        PopItemList();
        EXPECT_EQ(order > 0, c.newestFirst) << c.command;
        // The row order and the arrow's direction are checked separately, so a failure tells which
        // of the two is wrong.
        EXPECT_EQ(IsListSortReversed(list_) == 1, c.newestFirst) << c.command << ": the arrow points down";
    }
}

// ---- The note editor --------------------------------------------------------------------

class NoteEditorTest : public NotesPaneTest {
 protected:
    // Runs the editor on the current note of the pane (or a new note) while
    // `drive` works the dialog; a dialog still open afterwards is cancelled.
    int RunEditor(bool newNote, std::function<void(HWND)> drive)
    {
        if (!newNote) {
            ListWindowData* window = GetListWindowData(list_);
            const uint32_t position = static_cast<const NoteRow*>(window->current->data)->position;
            std::memset(&SharedNote, 0, sizeof SharedNote);
            // The row's file position is passed in the first four bytes of the same buffer that
            // then receives the record. The buffer is cleared first, so nothing of the previous
            // note remains.
            std::memcpy(&SharedNote, &position, sizeof position);
            uint32_t length = sizeof SharedNote;
            char key[256] = {};
            EXPECT_EQ(GetRecordDirect(kNoteFile, &SharedNote, &length, key, 0, kNoLock, Main()), 0);
        } else {
            // A new note has no record to read, so it starts from an initialised one with the
            // test's date and 10:00, matching the frozen clock.
            InitNoteRecord(&SharedNote);
            SharedNote.noteDateValue = GetTodayDate();
            SharedNote.noteTimeValue = ClockTime{10, 0, 0};
        }
        // The editor pumps messages while it fills its lists, before it is up:
        // the driver waits for it.
        std::function<void(int)> attempt = [&attempt, drive](int tries) {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog && tries > 0) {
                // A zero timer returns to the event loop, so the editor can go on filling its
                // lists before the next try. After 100 retries without a dialog the assertion
                // below fails.
                QTimer::singleShot(0, [&attempt, tries] { attempt(tries - 1); });
                return;
            }
            ASSERT_NE(dialog, nullptr);
            ShowActive(dialog);
            RunQueue(2);
            drive(HWND(dialog));
            RunQueue(2);
            // drive may already have closed the dialog with a button. It is cancelled only if it
            // is still the active one, so the result of an earlier OK is kept.
            if (QApplication::activeModalWidget() == dialog) Click(HWND(dialog), IDCANCEL);
            RunQueue(2);
            // A dialog that refuses to close fails the case instead of hanging it.
            if (QApplication::activeModalWidget() == dialog) {
                ADD_FAILURE() << "the editor stayed open";
                PvEndScreen(PvGetScreen(HWND(dialog)), 0);
            }
        };
        // Queued before the call below, since that call does not return until the dialog has
        // ended. For the same reason the timers can refer to attempt, a local variable, while the
        // editor runs.
        QTimer::singleShot(0, [&attempt] { attempt(100); });
        return RunNoteEditor(HWND(), newNote, nullptr);
    }
    static void Click(HWND dialog, int id)
    {
        // The cast gives null both for a missing control and for one that is not a button, and the
        // assertion reports its id.
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id).widget());
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    static void Type(HWND dialog, const char* text)
    {
        QWidget* edit = GetDlgItem(dialog, kNoteTextField).widget();
        // The text is inserted at the cursor of a plain or rich edit, so the existing note is
        // kept. For other controls the fallback sets the whole text.
        if (auto* plain = qobject_cast<QPlainTextEdit*>(edit)) plain->insertPlainText(text);
        else if (auto* rich = qobject_cast<QTextEdit*>(edit)) rich->insertPlainText(text);
        else SetWindowText(GetDlgItem(dialog, kNoteTextField), text);
    }
};

TEST_F(NoteEditorTest, SaveRules)
{
    // An example: after typing, Cancel asks once; Yes gives result 1 and No gives 0. OK never
    // asks, and without a change it gives 0. Without the right to change there is no question
    // either, but a new note can still be written.
    struct Case {
        const char* name;
        bool newNote;
        unsigned rights;
        bool type;
        int button;
        int answer;  // of the save question
        int result;
        int questions;
    } cases[] = {
        {"OkWithoutChangeWritesNothing", false, kAllNotesRights, false, IDOK, IDYES, 0, 0},
        {"OkAfterAChange", false, kAllNotesRights, true, IDOK, IDYES, 1, 0},
        {"CancelAfterAChangeAsksYes", false, kAllNotesRights, true, IDCANCEL, IDYES, 1, 1},
        {"CancelAfterAChangeAsksNo", false, kAllNotesRights, true, IDCANCEL, IDNO, 0, 1},
        {"CancelWithoutChangeAsksNothing", false, kAllNotesRights, false, IDCANCEL, IDYES, 0, 0},
        {"NoChangeRightNoQuestion", false, kAllNotesRights & ~kNotesRightChange, true, IDCANCEL, IDYES, 0, 0},
        {"NewNoteStaysEditable", true, kAllNotesRights & ~kNotesRightChange, true, IDOK, IDYES, 1, 0},
    };
    ShowAcme();
    MakeCurrent("today manual");
    for (const Case& c : cases) {
        notesRights = c.rights;
        boxAnswer = c.answer;
        // Emptied for each case, because the number of boxes is compared with the questions
        // expected from this case alone.
        boxes.clear();
        bool okEnabled = false;
        const int result = RunEditor(c.newNote, [&](HWND dialog) {
            // Read while the dialog is up and before anything is typed or clicked, since the
            // control is gone once the editor has closed.
            okEnabled = IsWindowEnabled(GetDlgItem(dialog, IDOK));
            if (c.type) Type(dialog, "more ");
            Click(dialog, c.button);
        });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(static_cast<int>(boxes.size()), c.questions) << c.name;
        // OK is available for a new note whatever the change right says, and for an existing note
        // only with that right.
        EXPECT_EQ(okEnabled, c.newNote || (c.rights & kNotesRightChange) != 0) << c.name;
    }
}

TEST_F(NoteEditorTest, StepKeepsTheOwnerOfAnotherUsersNote)
{
    // Regression: the next button stored the owner combo's text without the
    // refusal rules of OK, so a private note of another user became public.
    SecurityOn = 1;
    ShowAcme();
    MakeCurrent("bob private");
    // The result is ignored. What counts is the record in the file after the step, which the loop
    // below reads back.
    RunEditor(false, [](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kNoteOwnerField);
        SendMessage(combo, CB_SETCURSEL, 0, 0);  // the public choice
        // The typed text gives the editor a change to deal with when the next button is clicked,
        // besides the new choice in the owner list.
        Type(dialog, "seen ");
        Click(dialog, kNoteNextButton);
    });
    static NoteRecord note;
    char key[256] = {};
    uint32_t length = sizeof note;
    bool found = false;
    for (int status = GetVariableRecord(rm::kGetFirst, kNoteFile, &note, &length, key, 0, kNoLock, Main()); status == 0;
         status = GetVariableRecord(rm::kGetNext, kNoteFile, &note, &length, key, 0, kNoLock, Main())) {
        // Reset before the continue, so skipped records do not leave a shortened length for the
        // next read.
        length = sizeof note;
        // Searched for anywhere in the text, because the typed "seen " may stand in front of it.
        if (std::string(note.text).find("bob private") == std::string::npos) continue;
        found = true;
        EXPECT_EQ(note.noteFlag, 1);
        // The length is bounded by the field size, as a name that fills the field need not end in
        // a zero.
        EXPECT_EQ(std::string(note.accessOwner, strnlen(note.accessOwner, kOwnerFieldSize)), "BOB");
    }
    // Without this the test would pass even if the note had vanished and the loop had checked
    // nothing.
    EXPECT_TRUE(found);
    SecurityOn = 0;
}

TEST_F(NoteEditorTest, OnlyTheAdministratorMayPutANoteDownToAnyUser)
{
    // Regression: the administrator was offered only the note's user and himself,
    // not every user of the folder.
    ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
    // The three users are added before the editor runs, so the administrator's list can be filled
    // from them. The record is static and is initialised again for each user.
    for (const char* id : {"ANN", "BOB", "CAROL"}) {
        static UserFileRecord record;
        InitUserFileRecord(kUserRecordKind, &record);
        CopyTextField(record.user.name, sizeof record.user.name, id);
        uint32_t length = kUserFileRecordSize;
        char key[256] = {};
        InsertRecord(kUsersFile, &record, &length, key, 0, Main());
    }
    SecurityOn = 1;
    ShowAcme();
    MakeCurrent("bob private");
    struct Case {
        // ANN sees just the note's own user. MASTER sees the three users of the file and also
        // itself, although no record was added for it here.
        const char* user;
        std::vector<std::string> listed;
    } cases[] = {{"ANN", {"BOB"}}, {"MASTER", {"BOB", "ANN", "CAROL", "MASTER"}}};
    for (const Case& c : cases) {
        CopyTextField(CurrentUserId, sizeof CurrentUserId, c.user);
        std::vector<std::string> listed;
        RunEditor(false, [&](HWND dialog) {
            auto* combo = qobject_cast<QComboBox*>(GetDlgItem(dialog, kNoteUserField).widget());
            // A fatal assertion inside the lambda leaves only the lambda. The list then stays
            // empty, and the check after the run stops the test before its first element is read.
            ASSERT_NE(combo, nullptr);
            for (int i = 0; i < combo->count(); ++i) listed.push_back(combo->itemText(i).toStdString());
            EXPECT_EQ(combo->currentIndex(), 0) << "the note's user is chosen";
        });
        ASSERT_FALSE(listed.empty()) << c.user;
        EXPECT_EQ(listed[0], "BOB") << c.user;
        // The first place is fixed, as the note's user must lead. The others are sorted on both
        // sides, so their order in the combo does not matter.
        std::sort(listed.begin() + 1, listed.end());
        std::vector<std::string> expected = c.listed;
        std::sort(expected.begin() + 1, expected.end());
        EXPECT_EQ(listed, expected) << c.user;
    }
    // The user and the security switch are global, so they are put back before the users file is
    // closed.
    CopyTextField(CurrentUserId, sizeof CurrentUserId, "ANN");
    SecurityOn = 0;
    CloseDataFile(kUsersFile, Main());
}

}  // namespace
}  // namespace notes_test
