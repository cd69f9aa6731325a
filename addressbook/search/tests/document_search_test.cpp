// The document search over a fixture folder with documents of entries (long
// ones read in chunks, private ones of another user) and the folder's standard
// documents, which belong to no entry; compared with a plain filter over the
// documents written here. The documents filter judges names as the search does.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "addressbook/search/document_search.h"
#include "addressbook/search/note_search.h"
#include "addressbook/list/tests/list_folder_fixture.h"
#include "core/collation.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "data/record_context.h"

namespace list_test {
namespace {

// A text of `size` bytes whose only "NEEDLE-TEXT" starts at `at` (none for -1).
std::string Filler(size_t size, long at)
{
    // The phrase is repeated until it is long enough and then cut to the exact size.
    std::string text;
    while (text.size() < size) text += "lorem ipsum dolor ";
    text.resize(size);
    // The needle overwrites filler and is cut at the end of the text, so the size never changes.
    // With size 12292 and start 12281 there are 11 bytes left, just enough for its 11 letters.
    if (at >= 0) text.replace(static_cast<size_t>(at), std::min<size_t>(11, size - at), std::string("NEEDLE-TEXT").substr(0, std::min<size_t>(11, size - at)));
    return text;
}

// What AddDocuments stored, kept in plain form. Expected filters these copies, so its result does
// not depend on the search under test.
struct WrittenDocument {
    std::string row;  // "id/contact" of its entry
    char kind;
    std::string title;
    CalendarDate date;
    std::string contents;
    bool othersPrivate;
};

// "report" stands at the beginning of one title and at the end of two, in different case, so a
// prefix and a "*" search find different documents and both depend on the collation.
const char* const kTitles[] = {"Q1 report", "Report draft", "letter to client", "annual REPORT", "Notes"};

class DocumentSearchTest : public ListFolderTest {
 protected:
    void SetUp() override
    {
        ListFolderTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only. Without this check
        // the documents would be added to a folder that may not be there.
        if (HasFatalFailure()) return;
        // The filter outlives the search that set it, so it is dropped here and again in TearDown
        // to keep one test's filter out of the next.
        FreeDocumentSearchFilter();
        AddDocuments();
    }
    void TearDown() override
    {
        FreeDocumentSearchFilter();
        ListFolderTest::TearDown();
    }

    void AddDocuments()
    {
        RecordContext context;
        ASSERT_EQ(OpenDataFile(kDocumentFile, 0, "", 0, context.Table(), 0), 0);
        static DocumentRecord document;
        int n = 0;
        for (const EntryRecord& e : ReadEntryRecords()) {
            // Since n++ comes last in the condition, n counts only records of the kinds 1 to 3.
            // Every second of these gets a document, and below this line n is odd: 1, 3, 5 and so
            // on. All properties of a document follow from n, which makes the set repeatable.
            if (e.RecType[0] < '1' || e.RecType[0] > '3' || n++ % 2 != 0) continue;
            WrittenDocument w;
            // The length is bounded because an identification that fills its 24 bytes has no
            // terminator.
            w.row = std::string(e.key.IDentification, strnlen(e.key.IDentification, 24)) + "/" +
                    std::to_string(e.key.Contact_Number);
            w.kind = e.RecType[0];
            w.title = kTitles[n % 5];
            // The day is at most 28 and so valid in any month. For n = 15 the date is 16 April
            // 2016.
            w.date = CalendarDate{2016, 1 + n % 12, 1 + n % 28};
            // Some long documents: the needle straddles the first chunk's end, or
            // only its beginning ends the contents.
            const size_t size = n % 7 == 1 ? 20000 : n % 7 == 3 ? 12288 + 4 : 300;
            // With n = 1 the needle starts at 12283 of 20000 bytes, 5 letters before offset 12288
            // and 6 after it. With n = 3 it starts at 12281, 7 letters before and 4 after. With n
            // = 5 it lies inside a short text, and the remaining documents have none.
            const long at = n % 7 == 1 ? 12288 - 5 : n % 7 == 3 ? 12288 - 7 : n % 7 == 5 ? 100 : -1;
            w.contents = Filler(size, at);
            w.othersPrivate = n % 9 == 4;
            // One static record serves all documents, so it is initialised again before the fields
            // of the next one are set.
            InitDocumentRecord(&document);
            document.entry = e.key;
            document.documentDateValue = w.date;
            std::strncpy(document.title, w.title.c_str(), sizeof document.title - 1);
            // Another owner together with word46 makes the document private to that user. Expected
            // leaves these out. As n is odd, n = 13 is the first.
            if (w.othersPrivate) {
                std::memset(document.owner, 0, sizeof document.owner);
                std::strcpy(document.owner, "EVE");
                document.word46 = 1;
            }
            // The record carries the beginning of the contents, while contentsLength states the
            // full size from the start. The rest is appended below.
            const uint32_t first = std::min<uint32_t>(static_cast<uint32_t>(size), sizeof document.contents);
            std::memcpy(document.contents, w.contents.data(), first);
            document.contentsLength = static_cast<int32_t>(size);
            // Only the head and the bytes in use are written, not the whole structure.
            uint32_t length = kDocumentHeadSize + first;
            char key[256] = {};
            ASSERT_EQ(InsertRecord(kDocumentFile, &document, &length, key, 1, context.Table()), 0);
            // Appends the rest in pieces no larger than the contents field. Contents that fit into
            // the record skip the loop.
            for (uint32_t done = first; done < size;) {
                uint32_t piece = std::min<uint32_t>(static_cast<uint32_t>(size) - done, sizeof document.contents);
                ASSERT_EQ(AppendRecordChunk(kDocumentFile, w.contents.data() + done, &piece, key, 1, kChunkAppendMode,
                                            context.Table()),
                          0);
                done += piece;
            }
            // Noted only after the inserts succeeded, so Expected never counts a document that was
            // not stored.
            written.push_back(w);
        }
        CloseDataFile(kDocumentFile, context.Table());
    }

    // The plain name test: "*tail" ends with tail, anything else begins the name.
    static bool NameMet(const std::string& pattern, const std::string& title)
    {
        if (pattern.empty()) return true;
        if (pattern[0] == '*') {
            const std::string tail = pattern.substr(1);
            // The size is compared first because the subtraction below is unsigned and would wrap
            // for a title shorter than the tail.
            return title.size() >= tail.size() &&
                   CollateCompare(title.substr(title.size() - tail.size()).c_str(), tail.c_str()) == 0;
        }
        return CollateCompareN(title.c_str(), pattern.c_str(), static_cast<int>(pattern.size())) == 0;
    }

    // Tries each position with the collation, so "needle-text" finds "NEEDLE-TEXT". The loop
    // condition adds instead of subtracting, so a text longer than the value simply finds nothing.
    static bool Holds(const std::string& value, const std::string& text)
    {
        if (text.empty()) return true;
        for (size_t at = 0; at + text.size() <= value.size(); ++at)
            if (CollateCompareN(value.c_str() + at, text.c_str(), static_cast<int>(text.size())) == 0) return true;
        return false;
    }

    std::set<std::string> Expected(const DocumentSearchCriteria& c) const
    {
        std::set<std::string> rows;
        for (const WrittenDocument& w : written) {
            // Both ends of the range belong to it.
            if (!c.allDates && (CompareDates(w.date, c.from) < 0 || CompareDates(w.date, c.to) > 0)) continue;
            if (w.othersPrivate || !NameMet(c.nameText, w.title) || !Holds(w.contents, c.contentText)) continue;
            // Kind 1 follows the companies flag, kind 2 the individuals flag and the remaining
            // kind 3 the contacts flag.
            if (!(w.kind == '1' ? c.includeCompanies : w.kind == '2' ? c.includeIndividuals : c.includeContacts)) continue;
            rows.insert(w.row);
        }
        return rows;
    }

    // Drives the search to its end: Run starts it, Step is repeated while it reports running, and
    // Finish comes before the rows are read from the window.
    std::set<std::string> Run(const DocumentSearchCriteria& c)
    {
        DocumentSearch search(&window, c);
        search.Run(0);
        while (search.Step(4) == kStatusRunning) {
        }
        search.Finish(0);
        return AsSet(window.Rows());
    }

    std::vector<WrittenDocument> written;
};

DocumentSearchCriteria Criteria(const char* name, const char* content, CalendarDate from, CalendarDate to,
                                bool allDates = false)
{
    DocumentSearchCriteria c;
    std::strncpy(c.nameText, name, sizeof c.nameText - 1);
    std::strncpy(c.contentText, content, sizeof c.contentText - 1);
    c.from = from;
    c.to = to;
    c.allDates = allDates;
    return c;
}

TEST_F(DocumentSearchTest, FindsWhatAPlainFilterFinds)
{
    const CalendarDate y2016{2016, 1, 1}, end2016{2016, 12, 31};
    struct Case {
        const char* name;
        DocumentSearchCriteria criteria;
        // Two empty sets would also be equal, so each case states whether it must find something.
        bool findsSome;
    };
    // The month case relies on the dates derived from n: n = 3, 15 and 27 fall in April. No title
    // here begins with "Fax", so a row found for it could only come from a standard document.
    const Case cases[] = {
        {"every document of the range", Criteria("", "", y2016, end2016), true},
        {"all dates", Criteria("", "", {}, {}, true), true},
        {"a month", Criteria("", "", {2016, 4, 1}, {2016, 4, 30}), true},
        {"a name's beginning", Criteria("report", "", y2016, end2016), true},
        {"a name's end", Criteria("*report", "", y2016, end2016), true},
        {"a text across the chunks' border, and not a text cut at the end", Criteria("", "needle-text", {}, {}, true),
         true},
        {"the standard documents belong to no entry", Criteria("Fax", "", {}, {}, true), false},
        {"before every document", Criteria("", "", {2001, 1, 1}, {2001, 12, 31}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = Expected(c.criteria);
        EXPECT_EQ(Run(c.criteria), expected);
        EXPECT_EQ(!expected.empty(), c.findsSome);
    }
}

// Fault guarded: the documents filter took the name as a prefix only, so a
// "*report" search listed entries whose documents the Documents window then hid.
TEST_F(DocumentSearchTest, TheFilterJudgesNamesAsTheSearchDoes)
{
    // The hook's lambda captures nothing and so can write only to a static. The clear removes what
    // an earlier run of the test in the same process left.
    static std::vector<std::pair<int, int>> settings;
    settings.clear();
    SetKindListSettingHook([](int kind, int value, bool) { settings.emplace_back(kind, value); });
    Run(Criteria("*report", "", {}, {}, true));
    // The search must switch on the filter of the documents window, once and without touching
    // other settings.
    EXPECT_EQ(settings, (std::vector<std::pair<int, int>>{{kDocumentsWindowKind, kDocumentsFilterOn}}));
    SetKindListSettingHook(nullptr);
    RecordContext context;
    static DocumentRecord document;
    for (const char* title : kTitles) {
        InitDocumentRecord(&document);
        std::strcpy(document.title, title);
        // 0 lets the document through and 3 rejects it by name. NameMet is the same yardstick the
        // search is held to.
        EXPECT_EQ(DocumentMatchesSearchFilter(document, context.Table()), NameMet("*report", title) ? 0 : 3) << title;
    }
    EXPECT_EQ(GetDocumentSearchFilter(nullptr, nullptr, nullptr), 1);
    SwitchOffDocumentSearchFilter();
    // Switching the filter off makes it read as 0, yet the search still counts as active. The two
    // states are separate, and TearDown clears them.
    EXPECT_EQ(GetDocumentSearchFilter(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(IsDocumentSearchActive(), 1);
}

}  // namespace
}  // namespace list_test
