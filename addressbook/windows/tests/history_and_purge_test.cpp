// The history notes the program writes by itself, and the purge of notes by
// date.

#include "addressbook/windows/history_notes.h"
#include "addressbook/windows/note_purge.h"
#include "addressbook/windows/spelling.h"
#include "addressbook/windows/tests/notes_fixture.h"

#include <algorithm>
#include <cstdio>

namespace notes_test {
namespace {

class StoredNotesTest : public NotesTest {
 protected:
    // The notes of the file, as "entry: text".
    std::vector<std::string> StoredNotes()
    {
        std::vector<std::string> notes;
        static NoteRecord note;
        char key[256] = {};
        uint32_t length = sizeof note;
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
        return static_cast<int>(std::count_if(notes.begin(), notes.end(),
                                              [&](const std::string& n) { return n.rfind(prefix, 0) == 0; }));
    }
};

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
        SetHistorySettingSource([&c](int) { return c.setting; });
        const int entryBefore = Count("ACME: Appointment: ");
        const int userBefore = Count("ANN: Appointment: ");
        AddHistoryNote(kHistoryAppointment, c.name, "ACME", 0, "", CalendarDate{2026, 12, 15}, ClockTime{9, 30, 0}, 0,
                       nullptr);
        EXPECT_EQ(Count("ACME: Appointment: ") - entryBefore, c.onEntry) << c.name;
        EXPECT_EQ(Count("ANN: Appointment: ") - userBefore, c.onUser) << c.name;
    }
    SetHistorySettingSource({});
}

TEST_F(StoredNotesTest, HistoryNoteWithoutSubjectOrEntry)
{
    SetHistorySettingSource([](int) { return 3; });
    AddHistoryNote(kHistoryTaskSaved, "", "", 0, "", CalendarDate{0, 0, 0}, ClockTime{0, 0, 0}, 0, nullptr);
    EXPECT_EQ(Count("ANN: Task saved: (no subject)"), 1) << "a task without an entry goes to the user's notes only";
    AddHistoryNote(1, "unknown kind", "ACME", 0, "", CalendarDate{0, 0, 0}, ClockTime{0, 0, 0}, 0, nullptr);
    EXPECT_EQ(Count("ACME: unknown kind") + Count("ANN: unknown kind"), 0);
    SetHistorySettingSource({});
}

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
    AddNote({"ANN", 0, "journal", 14, 7, 0, "ANN", 0});
    addressBookRights = c.addressBookRights;
    SetProtectOthersPrivateRecords(c.protect);
    PurgeRange range;
    range.start = c.start;
    range.end = c.end;
    range.option = c.kind;
    const int deleted = PurgeNotes(range, {});
    EXPECT_EQ(deleted, static_cast<int>(c.gone.size()));
    const auto notes = StoredNotes();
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
        uint32_t length = kNoteTextOffset + static_cast<uint32_t>(c.length);
        char key[256] = {};
        ASSERT_EQ(InsertRecord(kNoteFile, &note, &length, key, 0, Main()), 0);
        uint32_t position = 0;
        length = sizeof position;
        ASSERT_EQ(GetRecordPosition(kNoteFile, &position, &length, key, 0, Main()), 0);
        SetTimerNotePositions([position](uint32_t* first, uint32_t* second) {
            *first = position;
            *second = 0;
        });
        // A changed value's line is the caller's text: four characters here.
        AppendActivityToOpenNotes(1, "ACME", 0, CalendarDate{2026, 12, 15}, ClockTime{0, 0, 0}, "abcd");
        static NoteRecord back;
        std::memcpy(&back, &position, sizeof position);
        length = sizeof back;
        ASSERT_EQ(GetRecordDirect(kNoteFile, &back, &length, key, 0, kNoLock, Main()), 0);
        EXPECT_EQ(std::strlen(back.text) > c.length, c.appended) << c.name;
    }
    SetTimerNotePositions({});
}

TEST_F(StoredNotesTest, NothingToAppendToWithoutDialerOrTimer)
{
    EXPECT_EQ(AppendActivityToOpenNotes(2, "ACME", 0, CalendarDate{2026, 12, 15}, ClockTime{9, 0, 0}, "Lunch"), 0);
    EXPECT_EQ(AppendActivityToOpenNotes(0, "ACME", 0, CalendarDate{2026, 12, 15}, ClockTime{9, 0, 0}, "Lunch"), 0);
}

}  // namespace
}  // namespace notes_test
