// Saved searches of the all-fields search in a fixture folder: a criteria list
// stored and loaded again, each user's last search, who may change a search,
// and the lists the record cannot hold.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "addressbook/search/converted_searches.h"
#include "addressbook/search/saved_searches.h"
#include "addressbook/list/tests/list_folder_fixture.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/user_file_record.h"
#include "platform/ui/message_box.h"

namespace list_test {
namespace {

// Runs the saved-search calls against a fixture folder while switching the program's current user
// between an owner, another user and the master user. The tests build a list in criteria, store it
// under a search number, read it back into loaded and compare the two. SetUp installs a message
// file that holds the refusal texts and routes message boxes into boxes, so a refused call is
// checked by its text instead of waiting for an answer. CurrentUserId and the message-box sink
// outlive a single test, so TearDown puts both back.
class SavedSearchesTest : public ListFolderTest {
 protected:
    void SetUp() override
    {
        ListFolderTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the steps below would run on a half-built folder.
        if (HasFatalFailure()) return;
        std::memcpy(savedUser_, CurrentUserId, sizeof savedUser_);
        // The refusals' texts, beside the data layer's own.
        CloseTextStore();
        // The message file is written anew as a whole, so the data layer's messages are added
        // again with the two refusals. The store is closed before the file is replaced and opened
        // only afterwards.
        MessageFileWriter messages;
        std::string error;
        for (const auto& [number, text] : data_test::kMessages) ASSERT_TRUE(messages.Add(number, text, &error));
        // The %d takes the number of criteria; the test of the too long list looks for that number
        // in the box.
        ASSERT_TRUE(messages.Add(kMsgTooManyCriteria, "too many criteria: %d", &error)) << error;
        ASSERT_TRUE(messages.Add(kMsgNotSearchOwner, "not the owner", &error)) << error;
        std::string bytes;
        ASSERT_TRUE(messages.Build("saved search messages\r\n", &bytes, &error)) << error;
        ASSERT_TRUE(WriteBinaryFile(ProgramPath(kMessageFile), bytes, &error)) << error;
        ASSERT_EQ(OpenTextStore(), 0);
        // The answer is given at once, so no box waits for a user. The lambda holds this fixture's
        // address and must not stay installed after the fixture is gone.
        previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
        BecomeUser("JOE");
    }
    void TearDown() override
    {
        SetMessageBoxAnswerSink(previousSink_);
        std::memcpy(CurrentUserId, savedUser_, sizeof savedUser_);
        // TearDown also runs when a test stopped at a failed ASSERT, so the lists are freed here
        // and not at the end of each test.
        FreeSearchCriteria(criteria.criteria);
        FreeSearchCriteria(loaded.criteria);
        ListFolderTest::TearDown();
    }

    static void BecomeUser(const char* user)
    {
        // Clearing the whole array keeps the tail of a longer previous name from staying behind a
        // shorter one. It also supplies the terminator, which the copy below leaves out, so a name
        // must be shorter than the array.
        std::memset(CurrentUserId, 0, sizeof CurrentUserId);
        std::memcpy(CurrentUserId, user, std::strlen(user));
    }

    void Add(const SearchCriterion& c, const char* name = "")
    {
        SearchCriterion numbered = c;
        // The count before appending serves as the sequence, so the first criterion gets 0, the
        // second 1, and so on. The round trip compares these numbers.
        numbered.sequence = criteria.criteria.count;
        ASSERT_NE(AppendSearchCriterion(criteria.criteria, name, numbered), nullptr);
    }
    SearchCriterion Text(const char* from, const char* to, int negate = 0) const
    {
        SearchCriterion c{};
        c.kind = kCriterionFieldValue;
        c.fieldNumber = static_cast<int16_t>(counts.textField);
        // The field type sits in the high byte, which is why readers take it out with >> 8.
        c.fieldType = static_cast<int16_t>(kFieldTypeText << 8 | 40);
        c.negate = negate;
        std::strcpy(c.fromText, from);
        std::strcpy(c.toText, to);
        return c;
    }

    static const char* FirstRowName(const AllFieldsSearchCriteria& c)
    {
        // The head may point at any node of the list, so the first one is found by walking back.
        // An empty list gives "", and the returned name lives only as long as its node.
        ItemNode* node = c.criteria.head;
        while (node && node->previous) node = node->previous;
        return node ? node->name : "";
    }

    std::string Message(int number) const
    {
        // A std::string must not be built from a null pointer, so a missing text becomes an empty
        // string that callers can test for.
        const char* text = GetText(number);
        return text ? text : "";
    }

    AllFieldsSearchCriteria criteria;
    // Loaded into repeatedly without being freed in between; each load is expected to replace what
    // the list held before.
    AllFieldsSearchCriteria loaded;
    std::vector<std::string> boxes;

 private:
    char savedUser_[sizeof CurrentUserId] = {};
    MessageBoxAnswerSink previousSink_;
};

// Covers a table value, a date range, a negated text range and two entry fields in one list, so
// that each form of criterion passes through the stored record beside the others.
TEST_F(SavedSearchesTest, ACriteriaListComesBackAsItWasSaved)
{
    SearchCriterion table{};
    table.kind = kCriterionFieldValue;
    table.fieldNumber = static_cast<int16_t>(counts.tableField);
    table.tableValue = 3;
    table.fieldType = kFieldTypeTable << 8;
    SearchCriterion date{};
    date.kind = kCriterionFieldValue;
    date.fieldNumber = static_cast<int16_t>(counts.dateField);
    date.fieldType = kFieldTypeDate << 8;
    date.fromDate = {2003, 5, 1};
    date.toDate = {2004, 6, 30};
    SearchCriterion city{};
    city.kind = kCriterionEntryField;
    city.fieldNumber = kFieldCity;
    city.fieldType = kFieldTypeText << 8 | 40;
    std::strcpy(city.fromText, "B..D");
    SearchCriterion owner = city;
    owner.fieldNumber = kFieldOwner;
    std::strcpy(owner.fromText, "JOE");
    Add(table);
    Add(date);
    Add(Text("A1", "A2", 1));
    Add(city);
    Add(owner);
    // Only the companies flag is switched off, while the individuals flag is expected back as 1.
    // Mixing up the two in the record would show.
    criteria.includeCompanies = 0;
    criteria.combineMode = kCombineWithin;
    criteria.matchAll = 0;

    const int number = CreateSavedSearch(kAddressBookSearchKind, "Northern customers", 0, 0);
    ASSERT_NE(number, 0);
    ASSERT_EQ(SaveCriteria(kAddressBookSearchKind, number, criteria), 1);
    ASSERT_EQ(LoadCriteria(kAddressBookSearchKind, number, loaded), 1);
    EXPECT_EQ(loaded.includeCompanies, 0);
    EXPECT_EQ(loaded.includeIndividuals, 1);
    EXPECT_EQ(loaded.combineMode, kCombineWithin);
    EXPECT_EQ(loaded.matchAll, 0);
    const std::vector<SearchCriterion> before = CriteriaOf(criteria.criteria);
    const std::vector<SearchCriterion> after = CriteriaOf(loaded.criteria);
    // This has to be fatal, because the loop below indexes the loaded list by the size of the
    // saved one.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].kind, before[i].kind);
        EXPECT_EQ(after[i].fieldNumber, before[i].fieldNumber);
        EXPECT_EQ(after[i].fieldType, before[i].fieldType);
        EXPECT_EQ(after[i].negate, before[i].negate);
        EXPECT_EQ(after[i].sequence, before[i].sequence);
        EXPECT_EQ(after[i].tableValue, before[i].tableValue);
        EXPECT_EQ(CompareDates(after[i].fromDate, before[i].fromDate), 0);
        EXPECT_EQ(CompareDates(after[i].toDate, before[i].toDate), 0);
        // Only entry-field and text criteria carry their value in the texts. Table and date
        // criteria are compared by tableValue and the two dates above.
        if (before[i].kind == kCriterionEntryField || (before[i].fieldType >> 8) == kFieldTypeText) {
            EXPECT_STREQ(after[i].fromText, before[i].fromText);
            EXPECT_STREQ(after[i].toText, before[i].toText);
        }
    }
    // The loaded items are named by their fields.
    EXPECT_STREQ(FirstRowName(loaded), "Region");

    // Replaced by a shorter list, nothing of the longer one is left.
    FreeSearchCriteria(criteria.criteria);
    Add(Text("A3", ""));
    // Saving under the same number replaces the stored five criteria, so the next load must give
    // one and not five.
    ASSERT_EQ(SaveCriteria(kAddressBookSearchKind, number, criteria), 1);
    ASSERT_EQ(LoadCriteria(kAddressBookSearchKind, number, loaded), 1);
    ASSERT_EQ(loaded.criteria.count, 1);
    EXPECT_STREQ(CriteriaOf(loaded.criteria)[0].fromText, "A3");
    EXPECT_TRUE(boxes.empty());
}

// Saving accepts a criterion on an unknown field; the check comes at loading. The load still
// returns 1 but stops at the unknown field, so A3 is dropped too, although its own field exists. A
// converted search behaves differently: it leaves out just the criterion concerned.
TEST_F(SavedSearchesTest, ACriterionOnAFieldThatIsGoneEndsTheLoadedList)
{
    Add(Text("A1", ""));
    SearchCriterion gone = Text("A2", "");
    gone.fieldNumber = 999;
    Add(gone);
    Add(Text("A3", ""));
    const int number = CreateSavedSearch(kAddressBookSearchKind, "Partly gone", 1, 0);
    ASSERT_EQ(SaveCriteria(kAddressBookSearchKind, number, criteria), 1);
    ASSERT_EQ(LoadCriteria(kAddressBookSearchKind, number, loaded), 1);
    ASSERT_EQ(loaded.criteria.count, 1);
    EXPECT_STREQ(CriteriaOf(loaded.criteria)[0].fromText, "A1");
}

// Regression: anybody could replace, rename or delete another user's search, and
// renaming one made the renaming user its owner.
TEST_F(SavedSearchesTest, OnlyTheOwnerOrTheMasterUserChangesASearchAndRenamingKeepsTheOwner)
{
    Add(Text("A1", ""));
    // Created while JOE is the current user, which is what makes him the owner.
    const int shared = CreateSavedSearch(kAddressBookSearchKind, "Shared by Joe", 0, 0);
    ASSERT_EQ(SaveCriteria(kAddressBookSearchKind, shared, criteria), 1);

    BecomeUser("ANN");
    const std::string refusal = Message(kMsgNotSearchOwner);
    // An empty text would let the comparison with the box pass without proving that the right
    // refusal was shown.
    ASSERT_FALSE(refusal.empty());
    struct Attempt {
        const char* what;
        std::function<int()> run;
    };
    // The order matters only if a refusal fails: the deletion comes last, so the earlier attempts
    // still have a search to act on.
    const Attempt attempts[] = {
        {"replace", [&] { return SaveCriteria(kAddressBookSearchKind, shared, criteria); }},
        {"rename", [&] { return RenameSavedSearch(kAddressBookSearchKind, shared, "Ann's now", 0, 0); }},
        {"delete", [&] { return DeleteSavedSearch(kAddressBookSearchKind, shared); }},
    };
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.what);
        boxes.clear();
        EXPECT_EQ(a.run(), 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], refusal);
    }
    EXPECT_FALSE(MayChangeSavedSearch(kAddressBookSearchKind, shared));
    // Ann still sees and loads it.
    ASSERT_EQ(LoadCriteria(kAddressBookSearchKind, shared, loaded), 1);

    BecomeUser(MasterUserName);
    EXPECT_TRUE(MayChangeSavedSearch(kAddressBookSearchKind, shared));
    // The last argument comes back as prompt in the listed head.
    ASSERT_EQ(RenameSavedSearch(kAddressBookSearchKind, shared, "Renamed by the master", 0, 1), 1);
    const std::vector<SavedSearchHead> heads = ListSavedSearches(kAddressBookSearchKind);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].name, "Renamed by the master");
    // The master user renamed the search, yet the owner stays JOE, and so he can still delete it
    // below.
    EXPECT_EQ(heads[0].owner, "JOE");
    EXPECT_EQ(heads[0].prompt, 1);

    BecomeUser("JOE");
    EXPECT_EQ(DeleteSavedSearch(kAddressBookSearchKind, shared), 1);
    EXPECT_TRUE(ListSavedSearches(kAddressBookSearchKind).empty());
}

TEST_F(SavedSearchesTest, EachUserHasALastSearchOfTheirOwnThatOthersDoNotSee)
{
    Add(Text("A1", ""));
    EXPECT_EQ(LoadLastSearch(loaded, 1), 0);
    // JOE's last search has one criterion and ANN's gets two, so the counts tell whose search a
    // later load returned.
    ASSERT_NE(SaveLastSearch(criteria), 0);
    BecomeUser("ANN");
    EXPECT_EQ(LoadLastSearch(loaded, 1), 0);
    EXPECT_TRUE(ListSavedSearches(kAddressBookSearchKind).empty()) << "a private search of another user";
    FreeSearchCriteria(criteria.criteria);
    Add(Text("A2", ""));
    Add(Text("A3", ""));
    ASSERT_NE(SaveLastSearch(criteria), 0);
    ASSERT_EQ(LoadLastSearch(loaded, 0), 1);
    EXPECT_EQ(loaded.criteria.count, 2);
    BecomeUser("JOE");
    // ANN's save in between must not have touched JOE's search, so one criterion with A1 comes
    // back.
    ASSERT_EQ(LoadLastSearch(loaded, 0), 1);
    ASSERT_EQ(loaded.criteria.count, 1);
    EXPECT_STREQ(CriteriaOf(loaded.criteria)[0].fromText, "A1");
    // Saving again replaces the user's one last search.
    ASSERT_NE(SaveLastSearch(criteria), 0);
    // JOE now has saved twice, the second time with the two criteria still in the list, and must
    // still own a single entry.
    ASSERT_EQ(ListSavedSearches(kAddressBookSearchKind).size(), 1u);
    // Regression: the name was looked up where its number is not kept, which
    // showed a missing-text message and stored the search without a name.
    EXPECT_EQ(ListSavedSearches(kAddressBookSearchKind)[0].name, "*Last Search");
}

// Regression: a list longer than the record holds was cut to what fitted.
TEST_F(SavedSearchesTest, AListTooLongForTheRecordIsRefusedAndTheSavedOneKept)
{
    Add(Text("A1", ""));
    const int number = CreateSavedSearch(kAddressBookSearchKind, "Long", 0, 0);
    ASSERT_EQ(SaveCriteria(kAddressBookSearchKind, number, criteria), 1);
    // Each text criterion takes 252 bytes of the 16,384 the record holds.
    while (criteria.criteria.count < 70) Add(Text("A9", ""));
    // Seventy criteria need 70 * 252 = 17,640 bytes, more than the 16,384 available. The encoder
    // answers with an empty string instead of a shortened record.
    EXPECT_TRUE(EncodeSavedCriteria(criteria).empty());
    boxes.clear();
    EXPECT_EQ(SaveCriteria(kAddressBookSearchKind, number, criteria), 0);
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    EXPECT_NE(boxes[0].find("70"), std::string::npos) << boxes[0];
    // The refusal must come before anything is written, so the list saved first is still there
    // unchanged.
    ASSERT_EQ(LoadCriteria(kAddressBookSearchKind, number, loaded), 1);
    ASSERT_EQ(loaded.criteria.count, 1);
    EXPECT_STREQ(CriteriaOf(loaded.criteria)[0].fromText, "A1");
    // What fits is stored whole.
    FreeSearchCriteria(criteria.criteria);
    while (criteria.criteria.count < 64) Add(Text("A8", ""));
    // Sixty-four criteria take 64 * 252 = 16,128 bytes, which leaves 256 bytes of the record for
    // everything else.
    ASSERT_EQ(SaveCriteria(kAddressBookSearchKind, number, criteria), 1);
    ASSERT_EQ(LoadCriteria(kAddressBookSearchKind, number, loaded), 1);
    EXPECT_EQ(loaded.criteria.count, 64);
}

}  // namespace
}  // namespace list_test

namespace list_test {
namespace {

// The four criteria name their fields in different ways: by an offset into the entry record, by a
// user field number, by a number without a field, and by an entry field number. Storing has to
// turn the usable ones into ordinary criteria.
TEST_F(SavedSearchesTest, ASearchOfAnOlderFolderIsStoredUnderItsOldOwnerWithTheFieldsThatStillExist)
{
    ConvertedSearch search;
    search.name = "Springfield";
    search.owner = "EVE";
    search.criteria = {
        {ConvertedSearchCriterion::kEntryOffset, static_cast<int>(offsetof(EntryRecord, city)), {"Spring", "Springz"}},
        {ConvertedSearchCriterion::kUserField, counts.textField, {"Gold"}},
        {ConvertedSearchCriterion::kUserField, 9999, {"no such field"}},
        {ConvertedSearchCriterion::kEntryField, kFieldPostalCode, {"12345"}},
    };
    // Success is 0 here, unlike SaveCriteria and LoadCriteria, which return 1.
    ASSERT_EQ(StoreConvertedSearch(search), 0);
    // The search is stored for EVE, but the current user must be the same afterwards as before the
    // call.
    EXPECT_STREQ(CurrentUserId, "JOE") << "the converting user is put back";
    BecomeUser("EVE");
    const int number = FindSavedSearchByName(kAddressBookSearchKind, "Springfield");
    ASSERT_NE(number, 0) << "the search belongs to its old owner";
    ASSERT_EQ(LoadCriteria(kAddressBookSearchKind, number, loaded), 1);
    // This local vector hides the fixture's member of the same name for the rest of the test.
    const std::vector<SearchCriterion> criteria = CriteriaOf(loaded.criteria);
    ASSERT_EQ(criteria.size(), 3u) << "a criterion on a field that is gone is left out";
    EXPECT_EQ(criteria[0].kind, kCriterionEntryField);
    // The offset of city has been translated into the field number that the search works with.
    EXPECT_EQ(criteria[0].fieldNumber, kFieldCity);
    EXPECT_STREQ(criteria[0].fromText, "Spring");
    EXPECT_STREQ(criteria[0].toText, "Springz");
    EXPECT_EQ(criteria[1].kind, kCriterionFieldValue);
    EXPECT_EQ(criteria[1].fieldNumber, counts.textField);
    EXPECT_STREQ(criteria[1].fromText, "Gold");
    // A single value is stored as both ends of a range. As the upper end holds every value that
    // begins with it, Gold to Gold finds the values starting with Gold.
    EXPECT_STREQ(criteria[1].toText, "Gold");
    EXPECT_EQ(criteria[2].fieldNumber, kFieldPostalCode);
}

}  // namespace
}  // namespace list_test
