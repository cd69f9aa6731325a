// The note and last-change searches over a fixture folder with notes of every
// type, private notes of another user and web-shop markers, compared with plain
// filters over every record written here; the notes search filter the Notes
// window reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "addressbook/search/last_change_search.h"
#include "addressbook/search/note_search.h"
#include "addressbook/list/tests/list_folder_fixture.h"
#include "core/collation.h"
#include "data/record_calls.h"
#include "data/record_context.h"
#include "folders/access.h"

namespace list_test {
namespace {

std::string Id(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

std::string RowOf(const std::string& id, uint16_t contact) { return id + "/" + std::to_string(contact); }

// The plain text test: the text occurs somewhere in the value, case and accents
// ignored as the collation orders them.
bool Holds(const std::string& value, const std::string& text)
{
    if (text.empty()) return true;
    for (size_t at = 0; at + 1 <= value.size(); ++at)
        if (CollateCompareN(value.c_str() + at, text.c_str(), static_cast<int>(text.size())) == 0) return true;
    return false;
}

std::vector<NoteRecord> ReadNotes()
{
    std::vector<NoteRecord> notes;
    RecordContext context;
    if (OpenDataFile(kNoteFile, 0, "", 0, context.Table(), 0) != 0) return notes;
    static NoteRecord note;
    uint32_t length = sizeof note;
    for (int s = StepFirstRecord(kNoteFile, &note, &length, context.Table()); s == 0;
         s = StepNextRecord(kNoteFile, &note, &length, context.Table())) {
        notes.push_back(note);
        length = sizeof note;
    }
    CloseDataFile(kNoteFile, context.Table());
    return notes;
}

class NoteSearchTest : public ListFolderTest {
 protected:
    void SetUp() override
    {
        ListFolderTest::SetUp();
        if (HasFatalFailure()) return;
        // The web-shop markers are texts of the message file.
        CloseTextStore();
        MessageFileWriter messages;
        std::string error, bytes;
        for (const auto& [number, text] : data_test::kMessages) ASSERT_TRUE(messages.Add(number, text, &error));
        ASSERT_TRUE(messages.Add(kTextWebOrderMarker, "Corvantix Web Order", &error)) << error;
        ASSERT_TRUE(messages.Add(kTextWebInquiryMarker, "Corvantix Web Inquiry", &error)) << error;
        ASSERT_TRUE(messages.Build("note search messages\r\n", &bytes, &error)) << error;
        ASSERT_TRUE(WriteBinaryFile(ProgramPath(kMessageFile), bytes, &error)) << error;
        ASSERT_EQ(OpenTextStore(), 0);
        entries = ReadEntryRecords();
        AddNotes();
        notes = ReadNotes();
        FreeNoteSearchFilter();
    }
    void TearDown() override
    {
        FreeNoteSearchFilter();
        SetKindListSettingHook(nullptr);
        ListFolderTest::TearDown();
    }

    // Notes of every type on every third entry, in 2016 (the fixture's are of
    // 2015 and of type 0), a private note of another user on some, and web-shop
    // markers in mixed case.
    void AddNotes()
    {
        RecordContext context;
        ASSERT_EQ(OpenDataFile(kNoteFile, 0, "", 0, context.Table(), 0), 0);
        static NoteRecord note;
        int n = 0;
        for (const EntryRecord& e : entries) {
            if (e.RecType[0] == '4' || n++ % 3 != 0) continue;
            for (uint16_t type = 1; type <= 5; ++type) {
                InitNoteRecord(&note);
                note.entry = e.key;
                note.noteType = type;
                note.noteDateValue = CalendarDate{2016, static_cast<int>(type + n % 7), 1 + n % 27};
                note.noteTimeValue = ClockTime{8 + type, 15, 0};
                const std::string text = type == 4 && n % 2 ? "order by CORVANTIX web order #12"
                                         : type == 2       ? "asked about the Corvantix Web Inquiry form"
                                                           : "follow-up call about prices";
                std::strncpy(note.text, text.c_str(), sizeof note.text - 1);
                if (type == 5 && n % 2 == 0) {
                    note.noteFlag = 1;
                    std::strcpy(note.accessOwner, "EVE");
                    std::strcpy(note.text, "secret prices for EVE only");
                }
                uint32_t length = kNoteRecordSize;
                char key[256] = {};
                ASSERT_EQ(InsertRecord(kNoteFile, &note, &length, key, 0, context.Table()), 0);
            }
        }
        CloseDataFile(kNoteFile, context.Table());
    }

    // One note more, written as the Notes window writes one; owner: a private
    // note of that user.
    static void AddNote(const EntryKey& entry, uint16_t type, CalendarDate date, const char* text,
                        const char* owner = nullptr)
    {
        RecordContext context;
        ASSERT_EQ(OpenDataFile(kNoteFile, 0, "", 0, context.Table(), 0), 0);
        static NoteRecord note;
        InitNoteRecord(&note);
        note.entry = entry;
        note.noteType = type;
        note.noteDateValue = date;
        note.noteTimeValue = ClockTime{10, 0, 0};
        std::strncpy(note.text, text, sizeof note.text - 1);
        if (owner) {
            note.noteFlag = 1;
            std::strcpy(note.accessOwner, owner);
        }
        uint32_t length = kNoteRecordSize;
        char key[256] = {};
        ASSERT_EQ(InsertRecord(kNoteFile, &note, &length, key, 0, context.Table()), 0);
        CloseDataFile(kNoteFile, context.Table());
    }

    // Makes every n-th entry (alternate addresses left out) private to another user.
    void HideEveryNthEntry(int n)
    {
        MakeEntriesPrivate([n](int i) { return i % n == 0 ? "ANN" : nullptr; });
        entries = ReadEntryRecords();
    }

    const EntryRecord* FindEntry(const std::string& id, uint16_t contact) const
    {
        for (const EntryRecord& e : entries)
            if (Id(e.key.IDentification, 24) == id && e.key.Contact_Number == contact) return &e;
        return nullptr;
    }

    static bool Included(const NoteSearchCriteria& c, char kind)
    {
        return kind == '1' ? c.includeCompanies : kind == '2' ? c.includeIndividuals : kind == '3' && c.includeContacts;
    }

    // The plain answer: every note of the range, of the type, that the user may
    // see and that holds the text, for its entry, or for the entry's company or
    // individual when contacts are left out.
    std::set<std::string> Expected(const NoteSearchCriteria& c) const
    {
        std::set<std::string> rows;
        for (const NoteRecord& note : notes) {
            if (!c.allDates &&
                (CompareDates(note.noteDateValue, c.from) < 0 || CompareDates(note.noteDateValue, c.to) > 0))
                continue;
            if (c.noteType != kNoteTypeAny && note.noteType != c.noteType - kNoteTypeAny) continue;
            if (note.noteFlag && std::string(note.accessOwner) != "MASTER") continue;
            if (!Holds(Id(note.text, sizeof note.text), c.text)) continue;
            uint16_t contact = note.entry.Contact_Number;
            if (contact != 0 && !c.includeContacts) contact = 0;
            const std::string id = Id(note.entry.IDentification, 24);
            const EntryRecord* entry = FindEntry(id, contact);
            if (!entry || !Included(c, entry->RecType[0])) continue;
            if (CanAccessRecordOwner(entry->privateFlag, entry->owner, 0) != 1) continue;
            rows.insert(RowOf(id, contact));
        }
        return rows;
    }

    template <typename Search>
    void RunToEnd(Search& search)
    {
        search.Run(0);
        while (search.Step(4) == kStatusRunning) {
        }
        search.Finish(0);
    }

    std::set<std::string> Run(const NoteSearchCriteria& c, int selector = kPlainNoteSearch, int* read = nullptr)
    {
        NoteSearch search(&window, c, selector);
        RunToEnd(search);
        if (read) *read = search.notesRead;
        strategy = search.strategy;
        return AsSet(window.Rows());
    }

    std::vector<EntryRecord> entries;
    std::vector<NoteRecord> notes;
    int strategy = -1;  // of the last run
};

NoteSearchCriteria Criteria(const char* text, int type, CalendarDate from, CalendarDate to, bool contacts,
                            bool companies = true, bool individuals = true)
{
    NoteSearchCriteria c;
    std::strncpy(c.text, text, sizeof c.text - 1);
    c.noteType = type;
    c.from = from;
    c.to = to;
    c.includeContacts = contacts;
    c.includeCompanies = companies;
    c.includeIndividuals = individuals;
    return c;
}

TEST_F(NoteSearchTest, FindsWhatAPlainFilterFinds)
{
    const CalendarDate y2015{2015, 1, 1}, end2015{2015, 12, 31}, y2016{2016, 1, 1}, end2016{2016, 12, 31};
    struct Case {
        const char* name;
        NoteSearchCriteria criteria;
        bool findsSome;
        int strategy;
    };
    NoteSearchCriteria everything = Criteria("", kNoteTypeAny, {}, {}, false);
    everything.allDates = 1;
    NoteSearchCriteria callsEver = Criteria("call", 111, {}, {}, true);
    callsEver.allDates = 1;
    const Case cases[] = {
        // More notes than 2.5 per entry in the range: the entries are scanned.
        {"every note, contacts for their parents", everything, true, 1},
        {"a type in 2016", Criteria("", 112, y2016, end2016, true), true, 0},
        {"a type in 2015 (the fixture's notes are all type 0)", Criteria("", 113, y2015, end2015, true), false, 0},
        {"a text in any type, case ignored", Criteria("PRICES", kNoteTypeAny, y2016, end2016, false), true, 0},
        {"a text of another user's private notes", Criteria("EVE only", kNoteTypeAny, y2016, end2016, true), false,
         0},
        {"a month only", Criteria("", kNoteTypeAny, {2016, 3, 1}, {2016, 3, 31}, true), true, 0},
        {"companies only", Criteria("call", 111, y2016, end2016, false, true, false), true, 0},
        {"a range before every note", Criteria("", kNoteTypeAny, {2001, 1, 1}, {2001, 2, 1}, true), false, 0},
        // Over all dates the notes file is read in its own order: a note of another
        // type is passed over, not taken for the end of the scan.
        {"a type and a text over all dates", callsEver, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = Expected(c.criteria);
        EXPECT_EQ(Run(c.criteria), expected);
        EXPECT_EQ(!expected.empty(), c.findsSome);
        EXPECT_EQ(strategy, c.strategy);
    }
}

// The entries a note scan finds are taken once each after it, in one pass over
// the entry file when they are many and by key when they are few: neither way
// lists an entry twice for its several notes, shows an entry the user may not
// see or one named only by another user's private note, or misses the file's
// first entry.
TEST_F(NoteSearchTest, EachNotedEntryIsListedOnceAndHiddenOnesStayHidden)
{
    HideEveryNthEntry(7);
    int n = 0;
    for (const EntryRecord& e : entries) {
        if (e.RecType[0] == '4') continue;
        // "walrus" on all but every ninth entry (the file's first among them),
        // "zebra" on every ninth; each with three notes, and the other entries with
        // only another user's private note holding the word.
        const char* word = n++ % 9 == 4 ? "zebra" : "walrus";
        for (uint16_t type : {1, 3, 3})
            AddNote(e.key, type, {2017, 2, 1 + n % 20}, (std::string("saw a ") + word + " today").c_str());
        AddNote(e.key, 2, {2017, 2, 2}, word[0] == 'z' ? "private walrus" : "private zebra", "EVE");
    }
    notes = ReadNotes();
    struct Case {
        const char* word;
        bool contacts;
        bool scansEntries;  // most entries are named
    };
    const Case cases[] = {{"walrus", false, true}, {"walrus", true, true}, {"zebra", false, false},
                          {"zebra", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + (c.contacts ? " with contacts" : ""));
        NoteSearchCriteria criteria = Criteria(c.word, kNoteTypeAny, {}, {}, c.contacts);
        criteria.allDates = 1;
        criteria.combineMode = kCombineReplace;
        NoteSearch search(&window, criteria);
        RunToEnd(search);
        EXPECT_EQ(search.strategy, 0);
        if (c.scansEntries)
            EXPECT_EQ(search.entryReads, 0);
        else
            EXPECT_GT(search.entryReads, 0);
        const std::vector<std::string> rows = window.Rows();
        const std::set<std::string> expected = Expected(criteria);
        EXPECT_EQ(rows.size(), expected.size()) << "an entry listed twice";
        EXPECT_EQ(AsSet(rows), expected);
        int hidden = 0;
        for (const EntryRecord& e : entries)
            if (e.privateFlag && expected.count(RowOf(Id(e.key.IDentification, 24), e.key.Contact_Number))) ++hidden;
        EXPECT_EQ(hidden, 0);
        if (c.scansEntries) {
            const EntryRecord& first = entries.front();
            EXPECT_TRUE(expected.count(RowOf(Id(first.key.IDentification, 24), 0))) << "the file's first entry";
        }
    }
}

TEST_F(NoteSearchTest, TheWebShopSearchesLookForTheirMarkersInNotesOfAnyType)
{
    for (int selector : {kWebOrderSearch, kWebInquirySearch}) {
        NoteSearchCriteria c = Criteria("ignored", 113, {}, {}, false);
        c.allDates = 1;
        NoteSearchCriteria reference = c;
        reference.noteType = kNoteTypeAny;
        std::strcpy(reference.text, selector == kWebOrderSearch ? "Corvantix Web Order" : "Corvantix Web Inquiry");
        const auto expected = Expected(reference);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(Run(c, selector), expected) << selector;
    }
}

TEST_F(NoteSearchTest, WithinTheListOnlyTheRowsNotesAreRead)
{
    Search(kCombineNewList);
    window.Mark({0, 1, 2});
    const std::vector<std::string> all = window.Rows();
    const std::set<std::string> marked{all[0], all[1], all[2]};
    NoteSearchCriteria c = Criteria("", kNoteTypeAny, {}, {}, true);
    c.allDates = 1;
    c.combineMode = kCombineWithin;
    std::set<std::string> expected;
    for (const std::string& row : Expected(c))
        if (marked.count(row)) expected.insert(row);
    int read = 0;
    EXPECT_EQ(Run(c, kPlainNoteSearch, &read), expected);
    EXPECT_EQ(strategy, 2);
    int ownNotes = 0;
    for (const NoteRecord& note : notes)
        for (const std::string& row : marked)
            if (RowOf(Id(note.entry.IDentification, 24), note.entry.Contact_Number) == row) ++ownNotes;
    EXPECT_LE(read, ownNotes + 3) << "the walk reads the marked rows' notes, not the file";
}

TEST_F(NoteSearchTest, TodayInAFolderOfOlderNotesReadsNoNote)
{
    int read = -1;
    EXPECT_TRUE(Run(Criteria("", kNoteTypeAny, {}, {}, true), kPlainNoteSearch, &read).empty());
    EXPECT_EQ(strategy, 0);
    EXPECT_EQ(read, 0);
}

TEST_F(NoteSearchTest, TheFilterKeepsTheCriteriaAndSwitchesTheNotesWindow)
{
    static std::vector<std::pair<int, int>> settings;
    settings.clear();
    SetKindListSettingHook([](int kind, int value, bool) { settings.emplace_back(kind, value); });
    EXPECT_EQ(IsNoteSearchActive(), 0);
    Run(Criteria("call", 111, {2016, 1, 1}, {2016, 6, 30}, true));
    EXPECT_EQ(settings, (std::vector<std::pair<int, int>>{{kNotesWindowKind, kNotesFilterOn}}));
    char text[kNoteSearchTextSize] = {};
    CalendarDate from{}, to{};
    EXPECT_EQ(GetNoteSearchFilter(text, &from, &to), 1);
    EXPECT_STREQ(text, "call");
    EXPECT_EQ(CompareDates(to, {2016, 6, 30}), 0);

    static NoteRecord note;
    InitNoteRecord(&note);
    struct Case { uint16_t type; CalendarDate date; const char* text; int verdict; };
    const Case cases[] = {
        {1, {2016, 2, 2}, "a CALL back", 0},
        {2, {2020, 1, 1}, "call", 3},  // the type decides before the date
        {1, {2017, 1, 1}, "call", 1},
        {1, {2016, 2, 2}, "meeting", 2},
    };
    for (const Case& c : cases) {
        note.noteType = c.type;
        note.noteDateValue = c.date;
        std::strcpy(note.text, c.text);
        EXPECT_EQ(NoteMatchesSearchFilter(note), c.verdict) << c.text;
    }

    SwitchOffNoteSearchFilter();
    EXPECT_EQ(GetNoteSearchFilter(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(IsNoteSearchActive(), 1);
    EXPECT_EQ(settings.back(), std::make_pair(kNotesWindowKind, kNotesFilterOff));
    ToggleNoteSearchFilter(1);
    EXPECT_EQ(GetNoteSearchFilter(nullptr, nullptr, nullptr), 1);
    FreeNoteSearchFilter();
    EXPECT_EQ(IsNoteSearchActive(), 0);
}

TEST(FindTextPosition, FindsTheFirstPlaceThroughTheCollation)
{
    struct Case { const char* value; const char* text; int at; };
    const Case cases[] = {{"Follow-up CALL", "call", 10}, {"abc", "", -1}, {"abc", "abcd", -1}, {"aXbXc", "x", 1}};
    for (const Case& c : cases) EXPECT_EQ(FindTextPosition(c.value, c.text), c.at) << c.value << " / " << c.text;
}

// ---- Last change -------------------------------------------------------------------

class LastChangeSearchTest : public NoteSearchTest {
 protected:
    // The plain answer: the latest of the entry's own change and its call and
    // e-mail notes (its contacts' too, for a company or individual) lies in the
    // range, dates only.
    std::set<std::string> Expected(const LastChangeSearchCriteria& c) const
    {
        std::set<std::string> rows;
        for (const EntryRecord& e : entries) {
            const char kind = e.RecType[0];
            if (!(kind == '1' ? c.includeCompanies : kind == '2' ? c.includeIndividuals : kind == '3' && c.includeContacts))
                continue;
            const std::string id = Id(e.key.IDentification, 24);
            CalendarDate latest = UnpackStoredDate(e.changeDate);
            for (const NoteRecord& note : notes) {
                if (Id(note.entry.IDentification, 24) != id) continue;
                if (e.key.Contact_Number != 0 && note.entry.Contact_Number != e.key.Contact_Number) continue;
                if (note.noteType != 1 && note.noteType != 4) continue;
                CalendarDate date;
                std::memcpy(&date, &note.noteDateValue, sizeof date);
                if (CompareDates(date, latest) > 0) latest = date;
            }
            if (CompareDates(latest, c.from) >= 0 && CompareDates(latest, c.to) <= 0) rows.insert(RowOf(id, e.key.Contact_Number));
        }
        return rows;
    }

    std::set<std::string> Run(const LastChangeSearchCriteria& c)
    {
        LastChangeSearch search(&window, c);
        RunToEnd(search);
        notesWalked = search.notesWalked;
        notesScanned = search.notesScanned;
        return AsSet(window.Rows());
    }

    // The call and e-mail notes dated on or after the day.
    int CallsAndEmailsFrom(CalendarDate from) const
    {
        int count = 0;
        for (const NoteRecord& note : notes)
            if ((note.noteType == 1 || note.noteType == 4) && CompareDates(note.noteDateValue, from) >= 0) ++count;
        return count;
    }

    // Of the last run.
    int notesWalked = -1;
    bool notesScanned = false;
};

// The calls and e-mails from the range's start are read by their key while they
// are few; where they are many the notes file is read whole, in its own order,
// and the answer is the same.
TEST_F(LastChangeSearchTest, FindsWhatAPlainFilterFinds)
{
    struct Case { const char* name; CalendarDate from, to; bool contacts, findsSome, scansTheNotes; };
    const Case cases[] = {
        {"the day of the entries' own changes", {2015, 1, 1}, {2015, 1, 1}, true, true, true},
        {"2015 up to 2016", {2015, 1, 1}, {2016, 12, 31}, false, true, true},
        {"the months of the later notes", {2016, 3, 1}, {2016, 9, 30}, true, true, true},
        {"before anything", {2010, 1, 1}, {2010, 12, 31}, true, false, true},
        {"the last months of the later notes", {2016, 9, 1}, {2016, 12, 31}, true, true, false},
        {"after everything", {2018, 1, 1}, {2018, 12, 31}, true, false, false},
    };
    ASSERT_LT(CallsAndEmailsFrom({2016, 9, 1}) * 32, static_cast<int>(notes.size()));
    ASSERT_GT(CallsAndEmailsFrom({2016, 9, 1}), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LastChangeSearchCriteria criteria;
        criteria.from = c.from;
        criteria.to = c.to;
        criteria.includeContacts = c.contacts;
        const auto expected = Expected(criteria);
        EXPECT_EQ(Run(criteria), expected);
        EXPECT_EQ(!expected.empty(), c.findsSome);
        EXPECT_EQ(notesScanned, c.scansTheNotes);
        if (!c.scansTheNotes) {
            EXPECT_EQ(notesWalked, CallsAndEmailsFrom(c.from));
        }
    }
}

// The calls and e-mails of every entry are gathered in one pass over the notes
// before the entries are read: a contact's note still counts for its entry and
// not for its sibling contacts, a call after the range still outweighs one in
// it, other note types still count for nothing, and hidden entries stay hidden.
TEST_F(LastChangeSearchTest, CallsAndEmailsCountForTheirEntryAndItsContactsOnly)
{
    HideEveryNthEntry(5);
    // A second contact beside the first visible one, for a sibling that must not
    // take its sibling's call.
    {
        EntryRecord sibling{};
        for (const EntryRecord& e : entries)
            if (e.RecType[0] == '3' && !e.privateFlag) {
                sibling = e;
                break;
            }
        ASSERT_EQ(sibling.RecType[0], '3');
        sibling.key.Contact_Number = static_cast<uint16_t>(sibling.key.Contact_Number + 50);
        ASSERT_EQ(OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 0), 0);
        uint32_t length = kEntryFilePartSize;
        EntryKey key = sibling.key;
        ASSERT_EQ(InsertRecord(kEntryFile, &sibling, &length, &key, 0, MainFileTable()), 0);
        CloseDataFile(kEntryFile, MainFileTable());
        entries = ReadEntryRecords();
    }
    // Companies and individuals the user may see: two with two contacts first,
    // each with its contacts after it; and one the user may not see.
    std::vector<std::vector<EntryKey>> families;
    const EntryRecord* hidden = nullptr;
    for (const EntryRecord& e : entries) {
        if (e.RecType[0] != '1' && e.RecType[0] != '2') continue;
        if (e.privateFlag) {
            hidden = &e;
            continue;
        }
        std::vector<EntryKey> family{e.key};
        for (const EntryRecord& c : entries)
            if (c.RecType[0] == '3' && !c.privateFlag &&
                Id(c.key.IDentification, 24) == Id(e.key.IDentification, 24))
                family.push_back(c.key);
        families.push_back(family);
    }
    std::stable_sort(families.begin(), families.end(),
                     [](const std::vector<EntryKey>& a, const std::vector<EntryKey>& b) { return a.size() > b.size(); });
    ASSERT_GE(families.size(), 4u);
    ASSERT_GE(families[0].size(), 3u);
    ASSERT_GE(families[1].size(), 2u);
    ASSERT_NE(hidden, nullptr);
    const CalendarDate inside{2017, 3, 10}, after{2017, 4, 2};
    AddNote(hidden->key, 1, inside, "called");
    // An e-mail to a contact in the range.
    AddNote(families[0][1], 4, inside, "mailed");
    // A call in the range, and a contact's call after it.
    AddNote(families[1][0], 1, inside, "called");
    AddNote(families[1][1], 1, after, "called later");
    // A call in the range, then an e-mail after it.
    AddNote(families[2][0], 1, inside, "called");
    AddNote(families[2][0], 4, after, "mailed later");
    // A meeting in the range is no call.
    AddNote(families[3][0], 2, inside, "met");
    notes = ReadNotes();

    const auto row = [](const EntryKey& key) { return RowOf(Id(key.IDentification, 24), key.Contact_Number); };
    for (bool contacts : {false, true}) {
        SCOPED_TRACE(contacts ? "with contacts" : "without contacts");
        LastChangeSearchCriteria criteria;
        criteria.from = {2017, 3, 1};
        criteria.to = {2017, 3, 31};
        criteria.includeContacts = contacts;
        std::set<std::string> expected;
        for (const std::string& r : Expected(criteria)) {
            const size_t slash = r.find('/');
            const EntryRecord* e = FindEntry(r.substr(0, slash), static_cast<uint16_t>(std::stoi(r.substr(slash + 1))));
            if (e && CanAccessRecordOwner(e->privateFlag, e->owner, 0) == 1) expected.insert(r);
        }
        const std::set<std::string> found = Run(criteria);
        EXPECT_EQ(found, expected);
        const auto shown = [&](const EntryKey& key) { return found.count(row(key)) > 0; };
        EXPECT_TRUE(shown(families[0][0]));
        EXPECT_EQ(shown(families[0][1]), contacts);
        EXPECT_FALSE(shown(families[0][2]));
        EXPECT_FALSE(shown(hidden->key));
        EXPECT_FALSE(shown(families[1][0]));
        EXPECT_FALSE(shown(families[2][0]));
        EXPECT_FALSE(shown(families[3][0]));
    }
}

TEST_F(LastChangeSearchTest, TimesBoundTheRangeToTheMinute)
{
    // The entries changed on 2015-01-01 between 9:00 and 17:59; a range of that day
    // up to 12:30 keeps those changed at 12:30:xx and drops those of 12:31 on.
    LastChangeSearchCriteria c;
    c.from = c.to = {2015, 1, 1};
    c.useTimes = 1;
    c.toTime = {12, 30, 0};
    c.includeContacts = 1;
    LastChangeSearchCriteria day = c;
    day.useTimes = 0;
    std::set<std::string> expected;
    for (const std::string& row : Expected(day))
        for (const EntryRecord& e : entries) {
            const ClockTime at = UnpackStoredTime(e.changeTime);
            if (RowOf(Id(e.key.IDentification, 24), e.key.Contact_Number) == row && at.hour * 60 + at.minute <= 12 * 60 + 30)
                expected.insert(row);
        }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Run(c), expected);
}

}  // namespace
}  // namespace list_test
