// The history notes the program writes by itself, and the purge of notes by
// date.

#include "addressbook/windows/history_notes.h"
#include "addressbook/windows/note_purge.h"
#include "addressbook/windows/spelling.h"
#include "addressbook/windows/tests/notes_fixture.h"
#include "core/tests/busy_test_support.h"
#include "data/document_records.h"
#include "data/user_file_record.h"
#include "framework/framework_seams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <cstdio>

namespace notes_test {
namespace {

// Reads the note file directly to see what the history writer and the purge left in it.
// StoredNotes walks the file and puts the entry id before each text, so a test can tell an entry's
// notes from the user's own, and Count counts lines by their start. The history tests compare
// counts before and after a call, while the purge tests look for texts by name. The documents get
// a fixture of their own further down, with the same pattern of filling, purging and reading back.
class StoredNotesTest : public NotesTest {
 protected:
    // The notes of the file, as "entry: text".
    std::vector<std::string> StoredNotes()
    {
        std::vector<std::string> notes;
        static NoteRecord note;
        char key[256] = {};
        uint32_t length = sizeof note;
        // Reads in the order of key 0 from the first record until a status other than 0, which the
        // end of the file also gives. The length is reset after each read because the call may
        // have replaced it with the record's own size.
        for (int status = GetVariableRecord(rm::kGetFirst, kNoteFile, &note, &length, key, 0, kNoLock, Main());
             status == 0; status = GetVariableRecord(rm::kGetNext, kNoteFile, &note, &length, key, 0, kNoLock, Main())) {
            notes.push_back(std::string(note.entry.IDentification) + ": " + note.text);
            length = sizeof note;
        }
        return notes;
    }
    int Count(const std::string& prefix)
    {
        const auto notes = StoredNotes();
        // rfind with position 0 can match at the very start only, so this tests for a prefix
        // without searching the rest of the line.
        return static_cast<int>(std::count_if(notes.begin(), notes.end(),
                                              [&](const std::string& n) { return n.rfind(prefix, 0) == 0; }));
    }
};

// Setting 1 writes to the entry, 2 to the user, and 3 to both. Lacking the add right stops the
// entry's note but not the user's, so setting 3 then still gives one note.
TEST_F(StoredNotesTest, HistoryNoteGoesWhereTheSettingSays)
{
    struct Case {
        const char* name;
        int setting;
        unsigned rights;
        int onEntry;
        int onUser;
    } cases[] = {
        {"None", 0, kAllNotesRights, 0, 0},
        {"Entry", 1, kAllNotesRights, 1, 0},
        {"User", 2, kAllNotesRights, 0, 1},
        {"Both", 3, kAllNotesRights, 1, 1},
        {"EntryWithoutAddRight", 1, kAllNotesRights & ~kNotesRightAdd, 0, 0},
        {"BothWithoutAddRightKeepsTheUsers", 3, kAllNotesRights & ~kNotesRightAdd, 0, 1},
    };
    for (const Case& c : cases) {
        notesRights = c.rights;
        // The source refers to the loop's case, so it is replaced in each round and cleared after
        // the loop, before the cases go out of scope.
        SetHistorySettingSource([&c](int) { return c.setting; });
        // Notes of earlier cases stay in the file, so the checks use the growth of the count and
        // not the count itself.
        const int entryBefore = Count("ACME: Appointment: ");
        const int userBefore = Count("ANN: Appointment: ");
        AddHistoryNote(kHistoryAppointment, c.name, "ACME", 0, "", CalendarDate{2026, 12, 15}, ClockTime{9, 30, 0}, 0,
                       nullptr);
        EXPECT_EQ(Count("ACME: Appointment: ") - entryBefore, c.onEntry) << c.name;
        EXPECT_EQ(Count("ANN: Appointment: ") - userBefore, c.onUser) << c.name;
    }
    SetHistorySettingSource({});
}

// The setting asks for both places. A task saved with no entry gives one user note with "(no
// subject)" for the empty subject, and a kind that the writer does not know gives no note in
// either place.
TEST_F(StoredNotesTest, HistoryNoteWithoutSubjectOrEntry)
{
    SetHistorySettingSource([](int) { return 3; });
    AddHistoryNote(kHistoryTaskSaved, "", "", 0, "", CalendarDate{0, 0, 0}, ClockTime{0, 0, 0}, 0, nullptr);
    EXPECT_EQ(Count("ANN: Task saved: (no subject)"), 1) << "a task without an entry goes to the user's notes only";
    AddHistoryNote(1, "unknown kind", "ACME", 0, "", CalendarDate{0, 0, 0}, ClockTime{0, 0, 0}, 0, nullptr);
    EXPECT_EQ(Count("ACME: unknown kind") + Count("ANN: unknown kind"), 0);
    SetHistorySettingSource({});
}

// The size of `gone` is also the expected return value of the purge, so that list must be
// complete; `kept` needs to name just the notes worth checking.
struct PurgeCase {
    const char* name;
    CalendarDate start;
    CalendarDate end;
    int kind;
    unsigned addressBookRights;
    bool protect;
    std::vector<std::string> gone;
    std::vector<std::string> kept;
};

// Kind -1 takes notes of all kinds and 5 takes one kind. The second case spans the whole year and
// still removes a single note, so the kind and not the date decides there. The last two differ in
// why "bob private" stays: first the right to see it is missing, then the protection is on
// although the right is held.
const PurgeCase kPurgeCases[] = {
    {"AllKindsOfTwoDays", {2026, 12, 13}, {2026, 12, 14}, -1, kRightSeesOthersPrivate, false,
     {"today manual", "yesterday manual", "history today", "contact note", "bob private", "other entry"},
     {"last month", "tomorrow", "journal"}},
    {"OneKindStopsAtTheTypeBoundary", {2026, 1, 1}, {2026, 12, 31}, 5, kRightSeesOthersPrivate, false,
     {"history today"}, {"today manual", "tomorrow", "last month"}},
    {"PrivateNoteUnseenWithoutTheRight", {2026, 12, 14}, {2026, 12, 14}, -1, 0, false,
     {"today manual", "history today", "contact note", "other entry"}, {"bob private", "journal"}},
    {"ProtectedPrivateNoteStays", {2026, 12, 14}, {2026, 12, 14}, -1, kRightSeesOthersPrivate, true,
     {"today manual", "history today", "contact note", "other entry"}, {"bob private", "journal"}},
};

class NotePurgeTest : public StoredNotesTest, public ::testing::WithParamInterface<PurgeCase> {};

TEST_P(NotePurgeTest, DeletesWhatTheUserMay)
{
    const PurgeCase& c = GetParam();
    // Stored under the user id ANN and not under an entry; no case lists it as gone, so deleting
    // it would also make the returned count wrong.
    AddNote({"ANN", 0, "journal", 14, 7, 0, "ANN", 0});
    addressBookRights = c.addressBookRights;
    // This switch is process-wide, so the test turns it off again at its end.
    SetProtectOthersPrivateRecords(c.protect);
    PurgeRange range;
    range.start = c.start;
    range.end = c.end;
    range.option = c.kind;
    const int deleted = PurgeNotes(range, {});
    EXPECT_EQ(deleted, static_cast<int>(c.gone.size()));
    const auto notes = StoredNotes();
    // Compares the end of each line, because StoredNotes puts the entry id in front: "ACME: today
    // manual" matches "today manual".
    auto has = [&](const std::string& text) {
        return std::any_of(notes.begin(), notes.end(), [&](const std::string& n) {
            return n.size() >= text.size() && n.compare(n.size() - text.size(), text.size(), text) == 0;
        });
    };
    for (const std::string& text : c.gone) EXPECT_FALSE(has(text)) << text;
    for (const std::string& text : c.kept) EXPECT_TRUE(has(text)) << text;
    SetProtectOthersPrivateRecords(false);
}

INSTANTIATE_TEST_SUITE_P(Ranges, NotePurgeTest, ::testing::ValuesIn(kPurgeCases),
                         [](const ::testing::TestParamInfo<PurgeCase>& info) { return info.param.name; });

// A refused purge returns -1, which a caller can tell from 0, a purge that found nothing to
// delete.
TEST_F(StoredNotesTest, PurgeNeedsTheDeleteRight)
{
    notesRights = kAllNotesRights & ~kNotesRightDelete;
    PurgeRange range;
    range.start = {2000, 1, 1};
    range.end = {2030, 12, 31};
    const size_t before = StoredNotes().size();
    EXPECT_EQ(PurgeNotes(range, {}), -1);
    EXPECT_EQ(StoredNotes().size(), before);
}

// Documents of ACME, BOB and the company library around today, in a folder whose
// documents file also holds the standard documents (of no entry, dated today).
struct SampleDocument {
    const char* entry;
    const char* owner;
    // Copied to word46 of the record; the purge cases treat documents with 1 here as private to
    // their owner.
    uint16_t privateFlag;
    int day;  // of December 2026, or of November for negative days
    const char* title;
};
// Three of these are meant to survive every case of the purge table: "library" belongs to no
// entry, and "last month" and "tomorrow" lie outside 1 to 14 December. The other four differ in
// owner and privacy, which is what the cases vary.
const SampleDocument kDocuments[] = {
    {"ACME", "ANN", 0, 14, "ann public"},   {"ACME", "BOB", 0, 14, "bob public"},
    {"ACME", "BOB", 1, 14, "bob private"},  {"ACME", "ANN", 1, 13, "ann private"},
    {"", "ANN", 0, 14, "library"},          {"ACME", "ANN", 0, -20, "last month"},
    {"ACME", "ANN", 0, 15, "tomorrow"},
};

class DocumentPurgeTest : public NotesTest {
 protected:
    void SetUp() override
    {
        NotesTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Open(kDocumentFile), 0);
        std::strcpy(MasterUserName, "MASTER");
        // Word 0 answers with the address book rights, word 5 with the document rights, and other
        // words with none. It reads the members through `this`, so a test can change them between
        // two calls.
        GetFrameworkSeams().rightsWord = [this](int word) {
            return word == 0 ? addressBookRights : word == 5 ? documentsRights : 0u;
        };
        for (const SampleDocument& sample : kDocuments) {
            static DocumentRecord document;
            InitDocumentRecord(&document);
            document.entry = MakeEntryKey(sample.entry, 0);
            CopyTextField(document.owner, sizeof document.owner, sample.owner);
            document.word46 = sample.privateFlag;
            // A day of 14 gives 14 December 2026, and -20 gives 20 November 2026.
            document.documentDateValue =
                sample.day > 0 ? CalendarDate{2026, 12, sample.day} : CalendarDate{2026, 11, -sample.day};
            CopyTextField(document.title, sizeof document.title, sample.title);
            // Writes the head of the record and no document body; Titles reads with the same
            // length, which is enough for the title.
            uint32_t length = kDocumentHeadSize;
            char key[256] = {};
            ASSERT_EQ(InsertRecord(kDocumentFile, &document, &length, key, 0, Main()), 0);
        }
        // Must follow the inserts: the standard documents are what remains of all titles after
        // taking off the seven samples.
        standardDocuments_ = Titles().size() - std::size(kDocuments);
    }
    void TearDown() override
    {
        // Closes the document file that this SetUp opened before the base class takes down the
        // rest.
        CloseDataFile(kDocumentFile, Main());
        NotesTest::TearDown();
    }
    // Walks the document file by key 0 and returns the title of every record, the standard
    // documents included.
    std::vector<std::string> Titles()
    {
        std::vector<std::string> titles;
        static DocumentRecord document;
        char key[256] = {};
        uint32_t length = kDocumentHeadSize;
        for (int status = GetVariableRecord(rm::kGetFirst, kDocumentFile, &document, &length, key, 0, kNoLock, Main());
             status == 0;
             status = GetVariableRecord(rm::kGetNext, kDocumentFile, &document, &length, key, 0, kNoLock, Main())) {
            titles.push_back(document.title);
            length = kDocumentHeadSize;
        }
        return titles;
    }

    unsigned documentsRights = kAllNotesRights;
    size_t standardDocuments_ = 0;
};

// Holds the user and settings of one purge; allDocuments goes into the range's option, and `gone`
// must be complete because its size is the expected count.
struct DocumentPurgeCase {
    const char* name;
    const char* user;
    unsigned addressBookRights;
    int allDocuments;
    bool protect;
    std::vector<std::string> gone;
};

// ANN gets the same three documents whether she asks for her own view or for all, so the option
// gives her nothing more and "bob private" stays. MASTER with the option takes all four, but only
// the two public ones when the right to see others' private records is missing or the protection
// is on.
const DocumentPurgeCase kDocumentPurgeCases[] = {
    {"UserTakesWhatTheyMaySee", "ANN", kRightSeesOthersPrivate, 0, false, {"ann public", "bob public", "ann private"}},
    // Regression: the all-documents choice is the administrator's alone, whoever
    // calls the purge.
    {"AllAskedByAnotherUserIsRefused", "ANN", kRightSeesOthersPrivate, 1, false,
     {"ann public", "bob public", "ann private"}},
    {"AdministratorTakesEveryOwner", "MASTER", kRightSeesOthersPrivate, 1, false,
     {"ann public", "bob public", "bob private", "ann private"}},
    {"AdministratorWithoutTheOthersRight", "MASTER", 0, 1, false, {"ann public", "bob public"}},
    {"ProtectedPrivateDocumentsStay", "MASTER", kRightSeesOthersPrivate, 1, true, {"ann public", "bob public"}},
};

class DocumentPurgeCasesTest : public DocumentPurgeTest, public ::testing::WithParamInterface<DocumentPurgeCase> {};

TEST_P(DocumentPurgeCasesTest, DeletesTheDocumentsOfEntriesTheUserMay)
{
    const DocumentPurgeCase& c = GetParam();
    CopyTextField(CurrentUserId, sizeof CurrentUserId, c.user);
    addressBookRights = c.addressBookRights;
    SetProtectOthersPrivateRecords(c.protect);
    PurgeRange range;
    range.start = {2026, 12, 1};
    range.end = {2026, 12, 14};
    range.option = c.allDocuments;
    EXPECT_EQ(PurgeDocuments(range, {}), static_cast<int>(c.gone.size()));
    const auto titles = Titles();
    for (const SampleDocument& sample : kDocuments) {
        // Checks each sample in both directions: a listed title must be missing from the file, and
        // one that is not listed must still be there.
        const bool gone = std::find(c.gone.begin(), c.gone.end(), sample.title) != c.gone.end();
        EXPECT_EQ(std::find(titles.begin(), titles.end(), sample.title) == titles.end(), gone) << sample.title;
    }
    // The standard documents belong to no entry: they outlive every purge.
    EXPECT_EQ(titles.size(), std::size(kDocuments) - c.gone.size() + standardDocuments_);
    SetProtectOthersPrivateRecords(false);
}

INSTANTIATE_TEST_SUITE_P(Owners, DocumentPurgeCasesTest, ::testing::ValuesIn(kDocumentPurgeCases),
                         [](const ::testing::TestParamInfo<DocumentPurgeCase>& info) { return info.param.name; });

// The callback receives the number deleted so far and stops the purge by returning true. Stopping
// at 1 must return 1 and leave exactly one document fewer, so what was deleted before the cancel
// stays deleted.
TEST_F(DocumentPurgeTest, NeedsTheDeleteRightAndStopsWhenCancelled)
{
    PurgeRange range;
    range.start = {2000, 1, 1};
    range.end = {2030, 12, 31};
    documentsRights = kAllNotesRights & ~kDocumentsRightDelete;
    const size_t before = Titles().size();
    EXPECT_EQ(PurgeDocuments(range, {}), -1);
    EXPECT_EQ(Titles().size(), before);
    // Gives the right back, as the second half needs a purge that really runs.
    documentsRights = kAllNotesRights;
    EXPECT_EQ(PurgeDocuments(range, [](int deleted) { return deleted == 1; }), 1);
    EXPECT_EQ(Titles().size(), before - 1);
}

// The purge runs under the busy window that counts what went; it showed the
// sorting window's lines ("Choose Cancel to stop sorting.").
TEST_F(DocumentPurgeTest, ThePurgeCommandRunsUnderTheCountingBusyWindow)
{
    // The range screen takes the month of the sample documents.
    std::function<void(int)> takeScreen = [&takeScreen](int tries) {
        // Fills in the range screen once it is the active modal window: 101 gets the first date
        // and 102 the last, both written by FormatDate. Until then it queues itself again with one
        // try less, and after the 1000 tries it gives up.
        if (QWidget* screen = QApplication::activeModalWidget()) {
            char date[32] = {};
            FormatDate({2026, 12, 1}, date, 0);
            SetDlgItemText(HWND(screen), 101, date);
            FormatDate({2026, 12, 31}, date, 0);
            SetDlgItemText(HWND(screen), 102, date);
            if (auto* ok = qobject_cast<QAbstractButton*>(GetDlgItem(HWND(screen), IDOK).widget())) ok->click();
        } else if (tries > 0) {
            QTimer::singleShot(0, [&takeScreen, tries] { takeScreen(tries - 1); });
        }
    };
    // Queued before the command, which blocks in the range screen. The lambda is held by
    // reference, so takeScreen has to outlive the timers, and it does as a local of this test.
    QTimer::singleShot(0, [&takeScreen] { takeScreen(1000); });
    std::vector<std::string> lines;
    // Keeps the lines that the busy window shows and returns true to have Cancel pressed;
    // Pressed() below confirms that the window really came up.
    BusyCancelPress press([&lines](const std::vector<std::string>& shown) {
        lines = shown;
        return true;
    });
    EXPECT_EQ(DeleteDocumentsByDateRange(HWND()), 0);
    EXPECT_TRUE(press.Pressed());
    // Stops the test here if the number of lines is wrong, because the next check reads the third
    // one.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "Choose Cancel to stop.");
}

// Nothing is queued to answer a range screen here, so the command has to return after its one
// message box without opening one.
TEST_F(DocumentPurgeTest, CommandWithoutTheDeleteRightSaysSoAndAsksNothing)
{
    documentsRights = kAllNotesRights & ~kDocumentsRightDelete;
    const size_t before = Titles().size();
    EXPECT_EQ(DeleteDocumentsByDateRange(HWND()), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("right to delete documents"), std::string::npos) << boxes[0];
    EXPECT_EQ(Titles().size(), before);
}

// Needs an installed dictionary and is skipped without one. The checker returns pairs of a wrong
// word and its suggestions, and the sentence holds just one such word.
TEST(SpellingTest, MisspeltWordGetsSuggestions)
{
    const SpellingChecker checker = MakeHunspellChecker();
    if (!checker.available()) GTEST_SKIP() << "no spelling dictionary is installed; the check was not run";
    const auto misspelt = checker.check("This sentense is fine otherwise.");
    ASSERT_EQ(misspelt.size(), 1u);
    EXPECT_EQ(misspelt[0].first, "sentense");
    const auto& suggestions = misspelt[0].second;
    EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), "sentence"), suggestions.end());
}

}  // namespace
}  // namespace notes_test

namespace notes_test {
namespace {

// The limit applies to the old text and the added text together. With four characters to add, 9186
// + 4 = 9190 still fits and is appended, while 9187 + 4 = 9191 is refused and the note stays as it
// was.
TEST_F(StoredNotesTest, ActivityIsAppendedWhileTheNoteHasRoom)
{
    struct Case {
        const char* name;
        size_t length;  // of the note's text
        bool appended;
    } cases[] = {{"SumJustBelowTheLimit", 9190 - 4, true}, {"SumAtTheLimit", 9191 - 4, false}};
    for (const Case& c : cases) {
        static NoteRecord note;
        InitNoteRecord(&note);
        note.entry = MakeEntryKey("ACME", 0);
        note.noteDateValue = {2026, 12, 14};
        std::memset(note.text, 'n', c.length);
        note.text[c.length] = '\0';
        // Counts the bytes before the text and the text itself, without the terminating zero.
        uint32_t length = kNoteTextOffset + static_cast<uint32_t>(c.length);
        char key[256] = {};
        ASSERT_EQ(InsertRecord(kNoteFile, &note, &length, key, 0, Main()), 0);
        uint32_t position = 0;
        length = sizeof position;
        // Asks for the position of the current record, which is the one just inserted, so no other
        // read of this file may come between the two calls.
        ASSERT_EQ(GetRecordPosition(kNoteFile, &position, &length, key, 0, Main()), 0);
        // Presents the new note as the one the timer has open, with 0 for no second note. The
        // position is captured by value, so the source does not depend on the loop's variable.
        SetTimerNotePositions([position](uint32_t* first, uint32_t* second) {
            *first = position;
            *second = 0;
        });
        // A changed value's line is the caller's text: four characters here.
        AppendActivityToOpenNotes(1, "ACME", 0, CalendarDate{2026, 12, 15}, ClockTime{0, 0, 0}, "abcd");
        static NoteRecord back;
        // A direct read takes the wanted position from the first bytes of the record buffer and
        // then overwrites them with the record.
        std::memcpy(&back, &position, sizeof position);
        length = sizeof back;
        ASSERT_EQ(GetRecordDirect(kNoteFile, &back, &length, key, 0, kNoLock, Main()), 0);
        // Text longer than what was inserted means that something was appended; an equal length
        // means the note was left alone.
        EXPECT_EQ(std::strlen(back.text) > c.length, c.appended) << c.name;
    }
    SetTimerNotePositions({});
}

// No note positions are set here, so there is no open note for either kind, 2 or 0, and both calls
// must return 0.
TEST_F(StoredNotesTest, NothingToAppendToWithoutDialerOrTimer)
{
    EXPECT_EQ(AppendActivityToOpenNotes(2, "ACME", 0, CalendarDate{2026, 12, 15}, ClockTime{9, 0, 0}, "Lunch"), 0);
    EXPECT_EQ(AppendActivityToOpenNotes(0, "ACME", 0, CalendarDate{2026, 12, 15}, ClockTime{9, 0, 0}, "Lunch"), 0);
}

}  // namespace
}  // namespace notes_test
