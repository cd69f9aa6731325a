// The opportunity object's library members: rights tested before any file is
// touched, records of each kind read, added, changed, copied and deleted by the
// kind table's rules, and the locks an object takes given back by Unlock.

#include "opportunities/records/opportunity_automation.h"

#include "addressbook/list/fixture/record_lock_child.h"
#include "data/sales_process_records.h"

#include <map>
#include <memory>
#include "opportunities/records/tests/opportunity_fixture.h"

namespace opportunity_test {
namespace {

// Drives OpportunityAutomation through its library records, the links between them and the fields
// of the selected opportunity, checking answers and stored results. The library tests write a
// rights word into the shared user record, construct an object, open the library files, add
// records and link them by the ids Add returns. Reading the numbers back then shows which totals
// followed. ReadFirst and ReadNext leave a current record behind, which a Modify with id 0 acts
// on. The field tests need a list window with a selected row instead.
constexpr int kAllRights = 0xF;

class OpportunityAutomationTest : public OpportunityTest {
protected:
    // Overwrites the 16-bit rights word at byte 1096 of the shared user record; memcpy avoids an
    // unaligned access. Call it before constructing the object under test: an object that already
    // exists goes on with the rights it had, which the tests with limited rights rely on to keep
    // reading through object_.
    static void SetLibraryRights(uint16_t rights)
    {
        std::memcpy(reinterpret_cast<char*>(&UserRecordBuffer.user) + 1096, &rights, sizeof rights);
    }
    // The description follows from the name, so Named("Call") carries "About Call". What the
    // numbers mean, and how many there are, depends on the kind: four for a step, five for a
    // strategy, six for an activity.
    static LibraryRecordValues Named(const char* name, std::vector<double> numbers = {})
    {
        LibraryRecordValues v;
        v.name = name;
        v.description = std::string("About ") + name;
        v.numbers = std::move(numbers);
        return v;
    }
};

// The library is not opened here, so a refusal can only come from the rights test. Duplicate
// answers with the refusal of Add, and IsInUse with that of a read.
TEST_F(OpportunityAutomationTest, EveryRefusalComesBeforeAnyFileIsTouched)
{
    SetLibraryRights(0);
    OpportunityAutomation object;
    LibraryRecordValues v;
    // A value other than 0, so that a write by Add or Duplicate would be noticed.
    int32_t id = 5;
    EXPECT_EQ(object.ReadFirst(LibraryRecordKind::kStrategy, false, &v), kLibraryReadRefused);
    EXPECT_EQ(object.Read(LibraryRecordKind::kStep, 1, &v), kLibraryReadRefused);
    EXPECT_EQ(object.Add(LibraryRecordKind::kStep, Named("Call"), &id), kLibraryAddRefused);
    EXPECT_EQ(object.Modify(LibraryRecordKind::kStep, 1, Named("Call")), kLibraryModifyRefused);
    EXPECT_EQ(object.Delete(LibraryRecordKind::kStep, 1), kLibraryDeleteRefused);
    EXPECT_EQ(object.Duplicate(LibraryRecordKind::kStep, &id, "Copy"), kLibraryAddRefused);
    EXPECT_EQ(object.IsInUse(LibraryRecordKind::kStep, 1), kLibraryReadRefused);
    EXPECT_EQ(object.NameNotUnique(LibraryRecordKind::kStep, "Call"), 0) << "a name check without the right finds nothing";
    EXPECT_EQ(id, 5) << "no output written";

    // With the right but the library closed, the record manager answers.
    SetLibraryRights(kAllRights);
    // A new object, because the first one was built while the rights were 0. This read passes the
    // rights test and fails later, with a status above 0.
    OpportunityAutomation opened;
    EXPECT_GT(opened.ReadFirst(LibraryRecordKind::kStep, false, &v), 0);
}

TEST_F(OpportunityAutomationTest, RecordsFollowTheKindTable)
{
    SetLibraryRights(kAllRights);
    OpportunityAutomation object;
    // Opening answers 1 for success, whereas closing and the record calls answer 0.
    ASSERT_EQ(object.OpenStratLibFiles(), 1);
    LibraryRecordValues v;
    EXPECT_EQ(object.ReadFirst(LibraryRecordKind::kStrategy, false, &v), rm::kStatusEndOfFile)
        << "only the library's lock record";

    // A step lasts a day at least; its totals are the links' to keep.
    int32_t shortStep = 0, longStep = 0;
    // The third number is the step's duration in seconds. 3600 is raised to one day, 86400, while
    // the 172800 of the next step is kept. The 5, 7 and 9.5 are dropped to 0 because those places
    // hold totals.
    ASSERT_EQ(object.Add(LibraryRecordKind::kStep, Named("Call", {5, 7, 3600, 9.5}), &shortStep), 0);
    ASSERT_EQ(object.Add(LibraryRecordKind::kStep, Named("Visit", {0, 0, 172800, 0}), &longStep), 0);
    ASSERT_EQ(object.Read(LibraryRecordKind::kStep, shortStep, &v), 0);
    EXPECT_EQ(v.numbers, (std::vector<double>{0, 0, 86400, 0}));
    EXPECT_EQ(*v.description, "About Call");
    ASSERT_EQ(object.Read(LibraryRecordKind::kStep, longStep, &v), 0);
    EXPECT_EQ(v.numbers[2], 172800);
    LibraryRecordValues keep;
    // -1 means "leave as it is" for one number, so a caller can change a single place and fill the
    // others with -1.
    keep.numbers = {-1, -1, -1, -1};
    ASSERT_EQ(object.Modify(LibraryRecordKind::kStep, longStep, keep), 0);
    ASSERT_EQ(object.Read(LibraryRecordKind::kStep, longStep, &v), 0);
    EXPECT_EQ(v.numbers[2], 172800) << "-1 keeps the duration";
    EXPECT_EQ(*v.name, "Visit") << "no name given keeps the name";

    // Strategies: a blank name is refused; a modify of id 0 changes the one read last.
    int32_t strategy = 0, other = 0;
    // Three spaces count as no name at all.
    EXPECT_EQ(object.Add(LibraryRecordKind::kStrategy, Named("   "), &strategy), kLibraryNameMissing);
    ASSERT_EQ(object.Add(LibraryRecordKind::kStrategy, Named("Direct"), &strategy), 0);
    ASSERT_EQ(object.Add(LibraryRecordKind::kStrategy, Named("Partner"), &other), 0);
    ASSERT_EQ(object.ReadFirst(LibraryRecordKind::kStrategy, false, &v), 0);
    EXPECT_EQ(v.id, strategy);
    // The walk now stands on Partner, so the Modify with id 0 below renames that one and not
    // Direct.
    ASSERT_EQ(object.ReadNext(LibraryRecordKind::kStrategy, false, &v), 0);
    LibraryRecordValues renamed;
    renamed.name = "Partner sales";
    renamed.numbers = {-1, -1, -1, -1, -1};
    ASSERT_EQ(object.Modify(LibraryRecordKind::kStrategy, 0, renamed), 0);
    ASSERT_EQ(object.Read(LibraryRecordKind::kStrategy, other, &v), 0);
    EXPECT_EQ(*v.name, "Partner sales");
    // The check ignores case and answers with the id of the record holding the name, not with a
    // plain yes.
    EXPECT_EQ(object.NameNotUnique(LibraryRecordKind::kStrategy, "partner SALES"), other);
    // The id goes both ways: the source on the way in, the new record on the way out. The refused
    // call must leave it alone, since the next call uses it as the source again.
    int32_t copy = strategy;
    EXPECT_EQ(object.Duplicate(LibraryRecordKind::kStrategy, &copy, "DIRECT"), kLibraryNameTaken)
        << "a name differing only in case";
    ASSERT_EQ(object.Duplicate(LibraryRecordKind::kStrategy, &copy, "Direct again"), 0);
    EXPECT_NE(copy, strategy);

    // Factors: the built-in ones are neither deleted nor copied; the walk ends at
    // the last factor although roles follow in the same file.
    int32_t role = 0;
    // Added before the walk so that a record of another kind lies behind the factors; without it
    // the end of the walk would prove nothing.
    ASSERT_EQ(object.Add(LibraryRecordKind::kRole, Named("Buyer"), &role), 0);
    std::vector<int32_t> factors;
    int32_t builtIn = 0;
    for (int status = object.ReadFirst(LibraryRecordKind::kFactor, false, &v); status == 0;
         status = object.ReadNext(LibraryRecordKind::kFactor, false, &v)) {
        factors.push_back(v.id);
        // A first number other than 0 marks a built-in factor. The last one found is used below.
        if (v.numbers[0] != 0) builtIn = v.id;
    }
    // Asking once more after the end still gives end of file and does not slip on to the role.
    EXPECT_EQ(object.ReadNext(LibraryRecordKind::kFactor, false, &v), rm::kStatusEndOfFile);
    ASSERT_NE(builtIn, 0) << "a new folder's built-in factors";
    // The answer is 0 although nothing is deleted, so only the read that follows shows that the
    // factor was kept. Copying one, by contrast, is refused with a status of its own.
    EXPECT_EQ(object.Delete(LibraryRecordKind::kFactor, builtIn), 0);
    EXPECT_EQ(object.Read(LibraryRecordKind::kFactor, builtIn, &v), 0) << "still there";
    int32_t factorCopy = builtIn;
    EXPECT_EQ(object.Duplicate(LibraryRecordKind::kFactor, &factorCopy, "Timing 2"), kBuiltInFactorCopy);

    // Deleting a step.
    EXPECT_EQ(object.IsInUse(LibraryRecordKind::kStep, shortStep), 0);
    // The step is linked to no strategy, so it goes at once and its key is no longer found.
    ASSERT_EQ(object.Delete(LibraryRecordKind::kStep, shortStep), 0);
    EXPECT_EQ(object.Read(LibraryRecordKind::kStep, shortStep, &v), rm::kStatusKeyNotFound);
    EXPECT_EQ(object.CloseStratLibFiles(), 0);
}

TEST_F(OpportunityAutomationTest, UnlockGivesBackEveryLockTheProgramHoldsInTheKindsFile)
{
    SetLibraryRights(kAllRights);
    // Only reader opens the library. The other object works on the same open files, which lets the
    // test show whose lock it is.
    OpportunityAutomation reader, other;
    ASSERT_EQ(reader.OpenStratLibFiles(), 1);
    int32_t step = 0;
    ASSERT_EQ(reader.Add(LibraryRecordKind::kStep, Named("Call"), &step), 0);
    LibraryRecordValues v;
    // The true asks for the record to be locked as it is read.
    ASSERT_EQ(reader.ReadFirst(LibraryRecordKind::kStep, true, &v), 0);
    uint32_t position = 0, length = sizeof position;
    char key[256] = {};
    // Taken right after the read, while the step is still the current record of its file. The
    // position tells the outside holder which record to try.
    ASSERT_EQ(GetRecordPosition(kStepFile, &position, &length, key, 0, Main()), 0);
    const std::string path = Main()[kStepFile].path;
    {
        // Held() is false when somebody else has the record. The block ends the attempt before the
        // next step.
        record_lock_test::RecordLockHolder outside(path, static_cast<int32_t>(position));
        EXPECT_FALSE(outside.Held()) << "the read holds the step";
    }
    // Kinds of other files, and numbers that are no kind, let it be.
    for (int kind : {5, 12, 13, 0})
        EXPECT_EQ(other.Unlock(kind), 0) << kind;
    {
        record_lock_test::RecordLockHolder outside(path, static_cast<int32_t>(position));
        EXPECT_FALSE(outside.Held()) << "still held";
    }
    // Another object of the program lets the step go: the lock is the program's.
    EXPECT_EQ(other.Unlock(11), 0);
    // Not in a block of its own, so this lock is still held from outside while reader closes the
    // library.
    record_lock_test::RecordLockHolder outside(path, static_cast<int32_t>(position));
    EXPECT_TRUE(outside.Held()) << outside.error();
    EXPECT_EQ(reader.CloseStratLibFiles(), 0) << "its own list of locks is no longer in the way";
}

}  // namespace
}  // namespace opportunity_test

namespace opportunity_test {
namespace {

// Opens the library with all rights for each test and closes it afterwards. The helpers work
// through object_, which keeps its full rights even when a test narrows the rights word for
// another object.
class OpportunityLinksTest : public OpportunityAutomationTest {
protected:
    void SetUp() override
    {
        OpportunityAutomationTest::SetUp();
        // A failed assert in the base SetUp only returns from that function, so the failure has to
        // be looked for here before going on.
        if (HasFatalFailure()) return;
        SetLibraryRights(kAllRights);
        // Constructed here and not as a plain member, which would be built before SetUp has
        // written the rights.
        object_ = std::make_unique<OpportunityAutomation>();
        ASSERT_EQ(object_->OpenStratLibFiles(), 1);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when there may be no object yet. The library is
        // closed before the base takes its files down.
        if (object_) object_->CloseStratLibFiles();
        object_.reset();
        OpportunityAutomationTest::TearDown();
    }
    // Uses EXPECT because an assert cannot leave a function that returns a value. After a failed
    // Add the id is normally still 0, and the failure is already recorded under the record's name.
    int32_t Make(LibraryRecordKind kind, const char* name, std::vector<double> numbers = {})
    {
        int32_t id = 0;
        EXPECT_EQ(object_->Add(kind, Named(name, std::move(numbers)), &id), 0) << name;
        return id;
    }
    std::vector<double> Numbers(LibraryRecordKind kind, int32_t id)
    {
        LibraryRecordValues v;
        EXPECT_EQ(object_->Read(kind, id, &v), 0);
        return v.numbers;
    }
    // The steps of a strategy with their positions.
    std::map<int32_t, int> Orders(int32_t strategy)
    {
        std::map<int32_t, int> orders;
        int32_t first = strategy, second = 0;
        int16_t order = 0;
        for (int status = object_->LinkReadFirst(LibraryLinkKind::kStrategyStep, false, &first, &second, &order);
             status == 0; status = object_->LinkReadNext(LibraryLinkKind::kStrategyStep, false, &first, &second, &order))
            orders[second] = order;
        return orders;
    }
    std::unique_ptr<OpportunityAutomation> object_;
};

TEST_F(OpportunityLinksTest, PositionsStayWithoutGapsOrDoubles)
{
    const int32_t strategy = Make(LibraryRecordKind::kStrategy, "Direct");
    const int32_t a = Make(LibraryRecordKind::kStep, "A"), b = Make(LibraryRecordKind::kStep, "B"),
                  c = Make(LibraryRecordKind::kStep, "C"), d = Make(LibraryRecordKind::kStep, "D"),
                  e = Make(LibraryRecordKind::kStep, "E");
    for (auto [step, order] : {std::pair{a, 1}, {b, 2}, {c, 3}})
        ASSERT_EQ(object_->LinkAdd(LibraryLinkKind::kStrategyStep, strategy, step, static_cast<int16_t>(order)), 0);
    // Position 2 is taken, so b moves from 2 to 3 and c from 3 to 4, while a, lying before it,
    // stays at 1.
    ASSERT_EQ(object_->LinkAdd(LibraryLinkKind::kStrategyStep, strategy, d, 2), 0);
    EXPECT_EQ(Orders(strategy), (std::map<int32_t, int>{{a, 1}, {b, 3}, {c, 4}, {d, 2}})) << "an add at 2";
    // Moving c from 4 to 1 pushes those in between up by one: a from 1 to 2, d from 2 to 3 and b
    // from 3 to 4.
    ASSERT_EQ(object_->LinkModify(LibraryLinkKind::kStrategyStep, strategy, c, 1), 0);
    EXPECT_EQ(Orders(strategy), (std::map<int32_t, int>{{a, 2}, {b, 4}, {c, 1}, {d, 3}})) << "4 moved to 1";
    // Position 0 is stored as given and shifts nobody.
    ASSERT_EQ(object_->LinkAdd(LibraryLinkKind::kStrategyStep, strategy, e, 0), 0);
    EXPECT_EQ(Orders(strategy), (std::map<int32_t, int>{{a, 2}, {b, 4}, {c, 1}, {d, 3}, {e, 0}})) << "an add at 0";
    // A step can be linked to the same strategy only once; the pair is the key.
    EXPECT_EQ(object_->LinkAdd(LibraryLinkKind::kStrategyStep, strategy, e, 0), rm::kStatusDuplicateKey);
    // A delete renumbers nothing: with a gone from 2, the others stay at 0, 1, 3 and 4.
    ASSERT_EQ(object_->LinkDelete(LibraryLinkKind::kStrategyStep, strategy, a), 0);
    EXPECT_EQ(Orders(strategy), (std::map<int32_t, int>{{b, 4}, {c, 1}, {d, 3}, {e, 0}})) << "the rest keep theirs";
    // Ids of 0 are refused before a link is looked for.
    int32_t none = 0;
    EXPECT_EQ(object_->LinkReadFirst(LibraryLinkKind::kStrategyStep, false, &none, &none, nullptr), kLibraryIdMissing);
}

TEST_F(OpportunityLinksTest, TotalsFollowEveryLinkAndChange)
{
    // One step is shared by two strategies, so a change to it has to reach both.
    const int32_t first = Make(LibraryRecordKind::kStrategy, "Direct"), second = Make(LibraryRecordKind::kStrategy, "Partner");
    const int32_t step = Make(LibraryRecordKind::kStep, "Call", {0, 0, 86400, 0});
    const int32_t other = Make(LibraryRecordKind::kStep, "Visit");
    ASSERT_EQ(object_->LinkAdd(LibraryLinkKind::kStrategyStep, first, step, 1), 0);
    ASSERT_EQ(object_->LinkAdd(LibraryLinkKind::kStrategyStep, second, step, 1), 0);
    // A strategy's numbers are, in order, its steps, their activities, the activities' duration,
    // the steps' duration and the amount. One step of a day without activities gives 1, 0, 0,
    // 86400, 0.
    EXPECT_EQ(Numbers(LibraryRecordKind::kStrategy, first), (std::vector<double>{1, 0, 0, 86400, 0}));

    const int32_t activity = Make(LibraryRecordKind::kActivity, "Phone", {1, 0, 7200, 50, 0, 0});
    ASSERT_EQ(object_->LinkAdd(LibraryLinkKind::kStepActivity, step, activity, 1), 0);
    // The activity's 7200 and 50 are added to the step, whose own 86400 stays apart in the third
    // place. Both strategies then show the same 7200 and 50, with an activity count of 1.
    EXPECT_EQ(Numbers(LibraryRecordKind::kStep, step), (std::vector<double>{1, 7200, 86400, 50}));
    for (int32_t strategy : {first, second})
        EXPECT_EQ(Numbers(LibraryRecordKind::kStrategy, strategy), (std::vector<double>{1, 1, 7200, 86400, 50}));

    // A step's own duration reaches its strategies' step duration alone.
    LibraryRecordValues longer;
    // Three days instead of one. In the strategies only the fourth number moves, from 86400 to
    // 259200.
    longer.numbers = {-1, -1, 259200, -1};
    ASSERT_EQ(object_->Modify(LibraryRecordKind::kStep, step, longer), 0);
    for (int32_t strategy : {first, second})
        EXPECT_EQ(Numbers(LibraryRecordKind::kStrategy, strategy), (std::vector<double>{1, 1, 7200, 259200, 50}));

    // An activity changed after it was read (id 0) carries its change too.
    LibraryRecordValues v;
    ASSERT_EQ(object_->ReadFirst(LibraryRecordKind::kActivity, false, &v), 0);
    LibraryRecordValues cheaper;
    cheaper.numbers = {-1, -1, -1, 20, -1, -1};
    // The amount falls from 50 to 20 and is carried up two levels, to the step and on to its
    // strategy.
    ASSERT_EQ(object_->Modify(LibraryRecordKind::kActivity, 0, cheaper), 0);
    EXPECT_EQ(Numbers(LibraryRecordKind::kStep, step)[3], 20);
    EXPECT_EQ(Numbers(LibraryRecordKind::kStrategy, second)[4], 20);

    // A client's walk over the steps goes on after a link moved the file.
    ASSERT_EQ(object_->ReadFirst(LibraryRecordKind::kStep, false, &v), 0);
    EXPECT_EQ(v.id, step);
    // Carrying the totals reads and writes the step file between the two reads of the walk.
    // ReadNext must still go on from the step the client saw last, and not from where the link
    // left the file.
    ASSERT_EQ(object_->LinkAdd(LibraryLinkKind::kStrategyStep, first, other, 2), 0);
    ASSERT_EQ(object_->ReadNext(LibraryRecordKind::kStep, false, &v), 0);
    EXPECT_EQ(v.id, other);

    ASSERT_EQ(object_->LinkDelete(LibraryLinkKind::kStepActivity, step, activity), 0);
    // The second strategy is checked because it holds only this step; the first one also has the
    // other step by now. The step itself still counts, so its 259200 remains.
    EXPECT_EQ(Numbers(LibraryRecordKind::kStrategy, second), (std::vector<double>{1, 0, 0, 259200, 0}));
}

TEST_F(OpportunityLinksTest, ALinkMadeIsAnsweredWithZeroWhateverItsTotalsWalkFound)
{
    // A step or activity that is not in the library: the link is made, the walk
    // that carries its totals finds nothing to read.
    const int32_t strategy = Make(LibraryRecordKind::kStrategy, "Direct");
    const int32_t step = Make(LibraryRecordKind::kStep, "Call");
    // An id the test never creates, so the link points to nothing.
    constexpr int32_t kMissing = 424242;
    const struct {
        LibraryLinkKind kind;
        int32_t first, second;
    } cases[] = {{LibraryLinkKind::kStrategyStep, strategy, kMissing}, {LibraryLinkKind::kStepActivity, step, kMissing}};
    for (const auto& c : cases) {
        // The answer tells about the link alone. A caller cannot learn from a 0 that totals were
        // carried.
        EXPECT_EQ(object_->LinkAdd(c.kind, c.first, c.second, 1), 0) << static_cast<int>(c.kind);
        int16_t order = 0;
        EXPECT_EQ(object_->LinkRead(c.kind, c.first, c.second, &order), 0) << "the link is there";
        EXPECT_EQ(order, 1);
        EXPECT_EQ(object_->LinkDelete(c.kind, c.first, c.second), 0) << "and goes again, its walk failing too";
    }
    // The walks that found nothing have left no step counted in the strategy.
    EXPECT_EQ(Numbers(LibraryRecordKind::kStrategy, strategy), (std::vector<double>{0, 0, 0, 0, 0}));
}

TEST_F(OpportunityLinksTest, TotalsStayAsTheyWereForACallerWhoMayNotReadAndChangeTheLibrary)
{
    const int32_t strategy = Make(LibraryRecordKind::kStrategy, "Direct");
    const int32_t step = Make(LibraryRecordKind::kStep, "Call", {0, 0, 172800, 0});
    const int32_t activity = Make(LibraryRecordKind::kActivity, "Phone", {1, 0, 7200, 50, 0, 0});
    ASSERT_EQ(object_->LinkAdd(LibraryLinkKind::kStepActivity, step, activity, 1), 0);
    // Both sets of numbers are taken before the rights are narrowed, as the state that must not
    // move.
    const std::vector<double> stepTotals = Numbers(LibraryRecordKind::kStep, step);
    const std::vector<double> empty = Numbers(LibraryRecordKind::kStrategy, strategy);

    // Rights to add, delete and read but not to change: the links come and go,
    // the totals do not follow them.
    constexpr unsigned kReadRight = 0x1, kAddRight = 0x2, kModifyRight = 0x4, kDeleteRight = 0x8;
    // The first set lacks the right to change, the second the right to read. Carrying totals needs
    // both, so the result is the same in either case.
    for (unsigned rights : {kAddRight | kDeleteRight | kReadRight, kAddRight | kDeleteRight | kModifyRight}) {
        SetLibraryRights(static_cast<uint16_t>(rights));
        // Built after the rights were narrowed, so it works under them. It opens no files itself
        // and uses those object_ has open.
        OpportunityAutomation limited;
        const int32_t other = Make(LibraryRecordKind::kActivity, "Visit", {1, 0, 3600, 10, 0, 0});
        EXPECT_EQ(limited.LinkAdd(LibraryLinkKind::kStrategyStep, strategy, step, 1), 0) << rights;
        EXPECT_EQ(limited.LinkAdd(LibraryLinkKind::kStepActivity, step, other, 2), 0) << rights;
        // The strategy now has a linked step and still shows the numbers of an empty one.
        EXPECT_EQ(Numbers(LibraryRecordKind::kStrategy, strategy), empty) << rights;
        EXPECT_EQ(Numbers(LibraryRecordKind::kStep, step), stepTotals) << rights;
        // Links and activity are taken away again so that the second pass starts from the same
        // library.
        EXPECT_EQ(limited.LinkDelete(LibraryLinkKind::kStepActivity, step, other), 0) << rights;
        EXPECT_EQ(limited.LinkDelete(LibraryLinkKind::kStrategyStep, strategy, step), 0) << rights;
        EXPECT_EQ(Numbers(LibraryRecordKind::kStrategy, strategy), empty) << rights;
        EXPECT_EQ(Numbers(LibraryRecordKind::kStep, step), stepTotals) << rights;
        EXPECT_EQ(limited.Delete(LibraryRecordKind::kActivity, other), 0) << rights;
    }
    // A change of a step by a caller who may change but not read the library is
    // kept; the strategy holding the step does not hear of it.
    ASSERT_EQ(object_->LinkAdd(LibraryLinkKind::kStrategyStep, strategy, step, 1), 0);
    const std::vector<double> held = Numbers(LibraryRecordKind::kStrategy, strategy);
    SetLibraryRights(static_cast<uint16_t>(kModifyRight));
    OpportunityAutomation changer;
    LibraryRecordValues longer;
    longer.numbers = {-1, -1, 259200, -1};
    // The step goes to 259200 while the strategy keeps the 172800 it had taken in, because this
    // caller may not read.
    EXPECT_EQ(changer.Modify(LibraryRecordKind::kStep, step, longer), 0);
    EXPECT_EQ(Numbers(LibraryRecordKind::kStep, step)[2], 259200);
    EXPECT_EQ(Numbers(LibraryRecordKind::kStrategy, strategy), held);
}

TEST_F(OpportunityLinksTest, ADeleteTakesItsLinksAndTheirTotalsWithIt)
{
    const int32_t strategy = Make(LibraryRecordKind::kStrategy, "Direct");
    const int32_t step = Make(LibraryRecordKind::kStep, "Call");
    const int32_t role = Make(LibraryRecordKind::kRole, "Buyer");
    // The second number of an activity is the id of its role, carried as a double like the others.
    const int32_t activity = Make(LibraryRecordKind::kActivity, "Phone", {1, double(role), 3600, 10, 0, 0});
    ASSERT_EQ(object_->LinkAdd(LibraryLinkKind::kStepActivity, step, activity, 1), 0);
    ASSERT_EQ(object_->LinkAdd(LibraryLinkKind::kStrategyStep, strategy, step, 1), 0);
    ASSERT_EQ(object_->LinkAdd(LibraryLinkKind::kStrategyRole, strategy, role, 100), 0);
    // Being linked is not being in use. That takes an opportunity following a strategy which leads
    // to the record.
    EXPECT_EQ(object_->IsInUse(LibraryRecordKind::kStep, step), 0) << "no opportunity follows the strategy";
    {
        OpportunityShape following{"OPP9"};
        // This one opportunity makes all four records count as used: the strategy directly, the
        // step and the role through its links, and the activity through the step.
        following.strategy = strategy;
        AddOpportunity(following);
        const struct {
            LibraryRecordKind kind;
            int32_t id;
        } used[] = {{LibraryRecordKind::kStrategy, strategy}, {LibraryRecordKind::kStep, step},
                    {LibraryRecordKind::kActivity, activity}, {LibraryRecordKind::kRole, role}};
        for (const auto& u : used) EXPECT_EQ(object_->IsInUse(u.kind, u.id), 1) << static_cast<int>(u.kind);
        // The delete below is the library's own to allow; the follower goes first.
        auto record = std::make_unique<OpportunityRecord>();
        char key[26] = {};
        CopyTextField(key, 24, "OPP9");
        uint32_t length = kOpportunityRecordSize;
        // The read comes before the delete, which is handed the record, length and key that the
        // read has filled.
        ASSERT_EQ(GetRecord(rm::kGetEqual, kOpportunityFile, record.get(), &length, key, 1, kNoLock, Main()), 0);
        ASSERT_EQ(DeleteRecord(kOpportunityFile, record.get(), &length, key, 1, Main()), 0);
    }

    // The deletes go from the bottom up, and after each one the level above is checked: the
    // activity loses its role, the step its activity totals, the strategy its step.
    ASSERT_EQ(object_->Delete(LibraryRecordKind::kRole, role), 0);
    EXPECT_EQ(Numbers(LibraryRecordKind::kActivity, activity)[1], 0) << "the activity names no role now";
    ASSERT_EQ(object_->Delete(LibraryRecordKind::kActivity, activity), 0);
    // The step keeps its own duration of one day; only what came from the activity is gone.
    EXPECT_EQ(Numbers(LibraryRecordKind::kStep, step), (std::vector<double>{0, 0, 86400, 0}));
    ASSERT_EQ(object_->Delete(LibraryRecordKind::kStep, step), 0);
    EXPECT_EQ(Numbers(LibraryRecordKind::kStrategy, strategy), (std::vector<double>{0, 0, 0, 0, 0}));
    EXPECT_TRUE(Orders(strategy).empty());
}

TEST_F(OpportunityLinksTest, ACopyTakesTheLinksAndStandingsOfItsSource)
{
    const int32_t strategy = Make(LibraryRecordKind::kStrategy, "Direct");
    const int32_t step = Make(LibraryRecordKind::kStep, "Call");
    ASSERT_EQ(object_->LinkAdd(LibraryLinkKind::kStrategyStep, strategy, step, 1), 0);
    int32_t copy = strategy;
    ASSERT_EQ(object_->Duplicate(LibraryRecordKind::kStrategy, &copy, "Direct 2"), 0);
    // The copy is linked to the very same step at the same position. The step itself is not
    // copied.
    EXPECT_EQ(Orders(copy), (std::map<int32_t, int>{{step, 1}}));
    EXPECT_EQ(Numbers(LibraryRecordKind::kStrategy, copy), Numbers(LibraryRecordKind::kStrategy, strategy))
        << "the totals come along";

    const int32_t role = Make(LibraryRecordKind::kRole, "Buyer");
    const int32_t standing = Make(LibraryRecordKind::kRoleStanding, "Friendly", {80});
    ASSERT_EQ(object_->LinkAdd(LibraryLinkKind::kRoleStanding, role, standing, 0), 0);
    int32_t roleCopy = role;
    // Unlike a strategy's steps, the standings of a role are copied as new records, so changing
    // one later does not touch the source role's.
    ASSERT_EQ(object_->Duplicate(LibraryRecordKind::kRole, &roleCopy, "Buyer 2"), 0);
    int32_t first = roleCopy, second = 0;
    // Null is accepted for the position when the caller does not want it.
    ASSERT_EQ(object_->LinkReadFirst(LibraryLinkKind::kRoleStanding, false, &first, &second, nullptr), 0);
    EXPECT_NE(second, standing) << "a standing of its own";
    LibraryRecordValues v;
    ASSERT_EQ(object_->Read(LibraryRecordKind::kRoleStanding, second, &v), 0);
    EXPECT_EQ(*v.name, "Friendly");
    EXPECT_EQ(object_->IsInUse(LibraryRecordKind::kRoleStanding, second), 0);
}

TEST_F(OpportunityLinksTest, AStandingGoesWithItsLinkUnlessItIsBuiltIn)
{
    const int32_t role = Make(LibraryRecordKind::kRole, "Buyer");
    const int32_t standing = Make(LibraryRecordKind::kRoleStanding, "Friendly", {80});
    ASSERT_EQ(object_->LinkAdd(LibraryLinkKind::kRoleStanding, role, standing, 0), 0);
    int32_t first = role, second = 0;
    ASSERT_EQ(object_->LinkReadFirst(LibraryLinkKind::kRoleStanding, false, &first, &second, nullptr), 0);
    EXPECT_EQ(second, standing);
    // For this kind the delete removes the standing itself along with the link, as the read below
    // shows. Unlinking a step or an activity leaves its record in the library.
    ASSERT_EQ(object_->LinkDelete(LibraryLinkKind::kRoleStanding, role, standing), 0);
    LibraryRecordValues v;
    EXPECT_EQ(object_->Read(LibraryRecordKind::kRoleStanding, standing, &v), rm::kStatusKeyNotFound);
}

}  // namespace
}  // namespace opportunity_test

namespace opportunity_test {
namespace {

// Sets up one opportunity with one linked competitor, BETA, and a loaded list in which its row is
// selected. The field members find their opportunity through that list.
class OpportunityFieldsTest : public OpportunityTest {
protected:
    void SetUp() override
    {
        OpportunityTest::SetUp();
        if (HasFatalFailure()) return;
        OpportunityShape free{"OPP1"};
        free.strategy = -1;
        free.objective = "Free";
        AddOpportunity(free);
        AddLink("OPP1", kCompetitorLinkKind, 1, "BETA");
        ASSERT_EQ(LoadOpportunityList(list, kMaskAll, false), 0);
        SelectRow("Free");
        // The source captures this fixture, so TearDown has to remove it before the fixture is
        // gone.
        SetOpportunityListSource([this] { return list; });
    }
    void TearDown() override
    {
        SetOpportunityListSource(nullptr);
        OpportunityTest::TearDown();
    }
    // A plain member is enough here. It is built before the list exists, but the window is asked
    // for through the source at the time of a call.
    OpportunityAutomation object_;
};

TEST_F(OpportunityFieldsTest, FieldsAreReadAndSetByTheRecordDialogsRules)
{
    // An unknown field name also answers 0 and leaves the string alone, so a caller has to notice
    // the unchanged value itself.
    std::string value = "kept";
    EXPECT_EQ(object_.GetOpportunityFieldValue("opportunity_status", &value), 0);
    EXPECT_EQ(value, "kept") << "names are compared exactly";
    EXPECT_EQ(object_.GetOpportunityFieldValue("Opportunity_Status", &value), 0);
    EXPECT_EQ(value, "2");
    EXPECT_EQ(object_.GetOpportunityFieldValue("Opportunity_Status", nullptr), kOpportunityValueRefused);

    // The rows run in order on one stored record and build on each other. The start date
    // 1999-07-04 set first is what makes a close on 07/03 invalid and one on 07/04, the same day,
    // valid. Dates are year first, with dashes or slashes but not dots. A probability may reach
    // 100 but not 101.
    const struct {
        const char* field;
        const char* value;
        int answer;
    } cases[] = {
        {"Opportunity_Start_Date", "1999-07-04", 0},
        {"Opportunity_Start_Date", "07/04/1999", kOpportunityDateInvalid},
        {"Opportunity_Start_Date", "1999.07.04", kOpportunityDateInvalid},
        {"Opportunity_Projected_Close_Date", "1999/07/03", kOpportunityDateInvalid},
        {"Opportunity_Projected_Close_Date", "1999/07/04", 0},
        {"Opportunity_Probability_Of_Close", "101", kOpportunityValueRefused},
        {"Opportunity_Probability_Of_Close", "100", 0},
        {"Opportunity_Team_Identification", "0", 0},  // the current team: nothing rewritten
        {"Opportunity_Team_Identification", "11", kOpportunityValueRefused},  // no such team
        {"Opportunity_Reason_Identification", "1", kOpportunityValueRefused},  // in progress
        {"Opportunity_Status", "0", kOpportunityValueRefused},
        {"Opportunity_Objective", "Bigger deal", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(object_.SetOpportunityFieldValue(c.field, c.value), c.answer) << c.field << " " << c.value;
    // Read back from the file, so this shows what was stored and not merely answered. Date 0 is
    // the start and date 2 the projected close.
    const OpportunityRecord stored = Stored("OPP1");
    EXPECT_EQ(OpportunityDate(stored, 0).year, 1999);
    EXPECT_EQ(OpportunityDate(stored, 2).day, 4);
    EXPECT_EQ(int{stored.Opportunity_Probability_Of_Close}, 100);
    EXPECT_EQ(std::string(stored.Opportunity_Objective), "Bigger deal");
    EXPECT_EQ(object_.SetOpportunityFieldValue("Opportunity_Team_Identification", "7"), 0);
    EXPECT_EQ(int{Stored("OPP1").Opportunity_Team_Identification}, 7);

    EXPECT_EQ(object_.SetOppCompLostTo("ACME", 0), kOpportunityValueRefused) << "no competitor of this opportunity";
    // The competitor is found regardless of case, and the id is stored as the link has it, BETA.
    EXPECT_EQ(object_.SetOppCompLostTo("beta", 0), 0);
    EXPECT_EQ(std::string(Stored("OPP1").Competitor_Lost_Identification), "BETA");

    // Somebody who neither leads it nor is "MASTER" changes no status.
    LogIn("BOB");
    // Built after the login, so that it belongs to BOB. The refusal is the one for missing rights,
    // not the one for a bad value.
    OpportunityAutomation other;
    EXPECT_EQ(other.SetOpportunityFieldValue("Opportunity_Status", "3"), kLibraryModifyRefused);

    // The row shows the change; the window closed answers -301.
    object_.UpdateOpportunityWindow();
    EXPECT_EQ(Rows(), std::vector<std::string>{"Bigger deal"});
    // Without a window there is no selected row and so no current opportunity, although the record
    // is still in the file.
    SetOpportunityListSource([] { return HWND(); });
    EXPECT_EQ(object_.GetOpportunityFieldValue("Opportunity_Status", &value), kNoCurrentOpportunity);
}

}  // namespace
}  // namespace opportunity_test
