/*
 * Runs SplitCompanyEntry on a small address book and checks the records under the new id, the rows
 * shown, the messages and that the old entry stays. In most tests AnswerSplit stands in for the
 * dialog: a test sets answerId and answerBox, makes a row current, calls the split, and can then
 * read in lastRequest what the dialog was offered. EntryDialogsTest takes that runner out again,
 * so the dialogs from the resource module open, and a timer callback works their controls while
 * the call under test waits.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "addressbook/entry/combine_entries.h"
#include "addressbook/entry/entry_alternate_addresses.h"
#include "addressbook/entry/entry_copies.h"
#include "addressbook/entry/entry_delete.h"
#include "addressbook/entry/new_entry_keys.h"
#include "addressbook/entry/split_entry.h"
#include "addressbook/entry/tests/entry_operations_fixture.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/window_messages.h"

namespace list_test {
namespace {

// The runner is a plain function, so the tests talk to it through these variables. SetUp resets
// the two answers but not lastRequest; a test that must prove the dialog was not reached clears it
// first.
SplitRequest lastRequest;
const char* answerId = "NEWID";
int answerBox = 0;
int AnswerSplit(HWND, SplitRequest& request)
{
    // The copy is taken before the answers are filled in, so lastRequest keeps the id the split
    // proposed and not the one typed here.
    lastRequest = request;
    CopyTextField(request.newId, sizeof request.newId, answerId);
    request.splitCompany = answerBox;
    return IDOK;
}

class SplitEntryTest : public EntryOperationsTest {
 protected:
    void SetUp() override
    {
        EntryOperationsTest::SetUp();
        if (HasFatalFailure()) return;
        answerId = "NEWID";
        answerBox = 0;
        // Installed before any split runs, since a real dialog would wait for a user. TearDown
        // takes it out again so that it does not stay in place for other tests.
        SetSplitDialogRunner(&AnswerSplit);
        // Ann Smith of Acme, an individual with two contacts and an alternate
        // address, and a record of every kind.
        AddEntry("ANN", 0, '2', "Smith", "Acme");
        AddEntry("ANN", 1, '3', "Assistant", "Acme", "MASTER", 0, '2');
        AddEntry("ANN", 2, '3', "Driver", "Acme", "MASTER", 0, '2');
        AddEntry("ANN", 60001, '4', "Smith", "Acme");
        AddNote("ANN", 0, "ann's note");
        AddNote("ANN", 1, "assistant's note");
        AddNote("ANN", 0, "Bob's private note", 2, 0, "BOB", 1);
        AddTask("ANN", 0, "ann's task");
        AddAppointment("ANN", 2, "driver's appointment");
        AddValue("ANN", 0, counts.textField, "V1");
        AddValue("ANN", 60001, counts.textField, "V2");
        AddDocument("ANN", 0, "Letter", std::string(20000, 'x'));
        // The split works on the current row, so the entries must be listed before ANN/0 can be
        // made current.
        ListAndMark({});
        MakeCurrent("ANN/0");
    }
    void TearDown() override
    {
        SetSplitDialogRunner(nullptr);
        EntryOperationsTest::TearDown();
    }
};

TEST_F(SplitEntryTest, WithTheCompanyBoxTheCompanyIsMadeAndThePersonBecomesContactOne)
{
    // With the box the company takes number 0 and each contact moves up by one: Ann 0 to 1, the
    // assistant 1 to 2, the driver 2 to 3. Their notes, tasks and appointments must move along.
    // The alternate address 60001 is not a contact and does not move.
    answerBox = 1;
    ASSERT_EQ(SplitCompanyEntry(&window), 1);
    EXPECT_TRUE(lastRequest.companyAllowed);
    EXPECT_STREQ(lastRequest.oldId, "ANN");

    const EntryRecord company = ReadEntry("NEWID", 0);
    EXPECT_EQ(company.RecType[0], '1');
    EXPECT_STREQ(company.Last_Name, "Acme");
    EXPECT_STREQ(company.Company, "");
    EXPECT_STREQ(company.First_Name, "");
    EXPECT_STREQ(company.nameKind, "C");
    EXPECT_STREQ(company.city, "Boston");

    const EntryRecord person = ReadEntry("NEWID", 1);
    // The two characters are the record's own kind, 3 for a contact, and the kind of its main
    // entry, now 1 for a company. The old contacts were added with 2 in the second place, so it
    // has to be rewritten for them too.
    EXPECT_EQ(std::string(person.RecType, 2), "31");
    EXPECT_STREQ(person.Last_Name, "Smith");
    EXPECT_STREQ(person.city, "") << "the person has no address of its own";
    EXPECT_STREQ(person.Company, "");
    EXPECT_EQ(person.splitOffContact, 1);
    EXPECT_EQ(person.contactOption, 1);

    EXPECT_STREQ(ReadEntry("NEWID", 2).Last_Name, "Assistant") << "old contacts move up by one";
    EXPECT_EQ(ReadEntry("NEWID", 2).RecType[1], '1');
    EXPECT_STREQ(ReadEntry("NEWID", 3).Last_Name, "Driver");
    EXPECT_STREQ(ReadEntry("NEWID", 60001).Company, "") << "the alternate address keeps its number";

    EXPECT_EQ(CountOf(kNoteDependants, "NEWID", 1), 1) << "Ann's notes belong to contact 1";
    EXPECT_EQ(CountOf(kTaskDependants, "NEWID", 1), 1);
    EXPECT_EQ(CountOf(kNoteDependants, "NEWID", 2), 1);
    EXPECT_EQ(CountOf(kAppointmentDependants, "NEWID", 3), 1);
    EXPECT_EQ(CountOf(kFieldValueDependants, "NEWID", 60001), 1) << "alternate addresses keep their values";
    EXPECT_EQ(CountOf(kDocumentDependants, "NEWID", 1), 1);
    // With these rights the count takes in Bob's private note, as the 3 under ANN below shows. The
    // 2 under NEWID therefore means that the note was not copied, not that the count left it out.
    UserRecordBuffer.user.rights[0] = 0x02FF;
    EXPECT_EQ(CountOf(kNoteDependants, "NEWID"), 2) << "Bob's private note is not copied";

    EXPECT_STREQ(ReadEntry("ANN", 0).Company, "Acme") << "the entry split stays";
    EXPECT_EQ(CountOf(kNoteDependants, "ANN"), 3);
    EXPECT_TRUE(Shown("NEWID/0"));
    ASSERT_NE(window.current, nullptr);
    EXPECT_EQ(std::string(RowEntryId(window.current->data).c_str()) + "/" +
                  std::to_string(RowContactNumber(window.current->data)),
              "NEWID/1");
}

TEST_F(SplitEntryTest, DocumentsAreCopiedWithTheirWholeContent)
{
    ASSERT_EQ(SplitCompanyEntry(&window), 1);
    // Equal checksums show that the whole text arrived, and different positions show that the copy
    // is a record of its own and not the original found again.
    DoomedRecords documents;
    ASSERT_EQ(CollectDependants(kDocumentDependants, "NEWID", 0, true, documents), 0);
    ASSERT_EQ(documents.size(), 1u);
    DoomedRecords original;
    ASSERT_EQ(CollectDependants(kDocumentDependants, "ANN", 0, true, original), 0);
    EXPECT_EQ(DocumentContentCrc(documents[0].position), DocumentContentCrc(original[0].position));
    EXPECT_NE(documents[0].position, original[0].position);
}

TEST_F(SplitEntryTest, WithoutTheBoxTheCopyKeepsItsNumbers)
{
    ASSERT_EQ(SplitCompanyEntry(&window), 1);
    const EntryRecord copy = ReadEntry("NEWID", 0);
    EXPECT_EQ(copy.RecType[0], '2');
    EXPECT_STREQ(copy.Company, "Acme");
    EXPECT_STREQ(ReadEntry("NEWID", 1).Last_Name, "Assistant");
    EXPECT_EQ(CountOf(kNoteDependants, "NEWID", 1), 1);
    EXPECT_EQ(CountOf(kNoteDependants, "NEWID"), 2) << "with every contact number";
    EXPECT_EQ(CountOf(kAppointmentDependants, "NEWID", 2), 1);
    EXPECT_EQ(window.current != nullptr && std::string(RowEntryId(window.current->data).c_str()) == "NEWID", true);
}

TEST_F(SplitEntryTest, AnIdInUseOrEmptyIsRefusedAndNothingIsMade)
{
    // The runner answers OK both times, so the refusal must come from the split's own check of the
    // id. The file counts are taken anew in each round and must not change.
    for (const char* id : {"ANN", ""}) {
        answerId = id;
        const auto before = CountFiles();
        EXPECT_EQ(SplitCompanyEntry(&window), 0) << id;
        EXPECT_EQ(CountFiles(), before) << id;
    }
}

TEST_F(SplitEntryTest, TheCompanyBoxIsOfferedOnlyToAnIndividualWithACompany)
{
    // CO is a company already and SOLO is an individual without one, so neither has a company to
    // split off. The list is built again to give both a row.
    AddEntry("CO", 0, '1', "Company");
    AddEntry("SOLO", 0, '2', "Alone");
    ListAndMark({});
    for (const char* row : {"CO/0", "SOLO/0"}) {
        MakeCurrent(row);
        // The box is answered as ticked although it was not offered. The split must ignore that
        // answer, so no contact 1 may appear under the new id.
        answerBox = 1;
        answerId = row[0] == 'C' ? "NEWCO" : "NEWSOLO";
        ASSERT_EQ(SplitCompanyEntry(&window), 1) << row;
        EXPECT_FALSE(lastRequest.companyAllowed) << row;
        EXPECT_FALSE(EntryExists(answerId, 1)) << "no split-off person: " << row;
    }
}

// Regression: a split moved contact 59999 into the alternate addresses' numbers.
TEST_F(SplitEntryTest, AContactAtTheLastNumberStopsTheCompanySplit)
{
    // The company split adds one to each contact number, so 59999 would become 60000. The split
    // has to stop before it writes anything, hence the equal file counts.
    AddEntry("ANN", 59999, '3', "Last", "Acme", "MASTER", 0, '2');
    answerBox = 1;
    const auto before = CountFiles();
    EXPECT_EQ(SplitCompanyEntry(&window), 0);
    EXPECT_EQ(CountFiles(), before);
}

// Regression: a split ran for a user without the right to add entries when it
// arrived other than by the menu.
TEST_F(SplitEntryTest, SplittingNeedsTheRightToAddEntries)
{
    struct Case {
        int16_t rights;
        bool allowed;
    };
    // 0x00FD is 0x00FF without the bit 0x0002, and the second case has that bit alone. Together
    // they show that this one right decides, whatever the others are.
    for (const Case& c : {Case{0x00FD, false}, Case{0x0002, true}}) {
        SCOPED_TRACE(c.rights);
        UserRecordBuffer.user.rights[0] = c.rights;
        lastRequest = SplitRequest{};
        const auto before = CountFiles();
        boxes.clear();
        EXPECT_EQ(SplitCompanyEntry(&window), c.allowed ? 1 : 0);
        // Copied before the checks below call other helpers, so that only the split's own messages
        // are compared.
        const std::vector<std::string> said = boxes;
        EXPECT_EQ(EntryExists("NEWID", 0), c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(CountFiles(), before);
            EXPECT_STREQ(lastRequest.oldId, "") << "refused before the dialog";
            EXPECT_EQ(said, std::vector<std::string>{Said(kTextNoAddRight)}) << "a message says why";
        }
    }
}

// Fault guarded: splitting made alternate addresses under the new id without
// the right to add alternate addresses.
TEST_F(SplitEntryTest, AlternateAddressesAreCopiedOnlyWithTheRightToAddThem)
{
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "with the right" : "without the right");
        alternateRights = allowed ? 0x00FF : 0x00FF & ~kAlternateRightCreate;
        // Each round needs its own id, because the first copy stays and an id in use is refused.
        // The current row is set again as well, since a split moves it to the new entry.
        answerId = allowed ? "NEWID2" : "NEWID1";
        MakeCurrent("ANN/0");
        boxes.clear();
        ASSERT_EQ(SplitCompanyEntry(&window), 1);
        EXPECT_EQ(EntryExists(answerId, 60001), allowed);
        // The value V2 hangs on the alternate address. Without the address it must stay behind
        // too, or it would belong to a number that does not exist under the new id.
        EXPECT_EQ(CountOf(kFieldValueDependants, answerId, 60001), allowed ? 1 : 0) << "what hangs on it stays";
        EXPECT_TRUE(EntryExists(answerId, 2)) << "the contacts are copied all the same";
        const bool said = std::find(boxes.begin(), boxes.end(), Said(kMessageNoAlternateViewRight + 1)) != boxes.end();
        EXPECT_EQ(said, !allowed);
    }
}

// Regression: the records of a contact the user may not see were copied to a
// contact number that does not exist under the new id.
TEST_F(SplitEntryTest, WhatHangsOnAContactTheUserMayNotSeeIsNotCopied)
{
    // This contact belongs to BOB and is private, so the current user does not see it. It gets a
    // note, a task and a value, so that each kind of record could be left without its contact.
    AddEntry("ANN", 3, '3', "Hidden", "Acme", "BOB", 1, '2');
    AddNote("ANN", 3, "about the hidden one", 6, 0);
    AddTask("ANN", 3, "call the hidden one");
    AddValue("ANN", 3, counts.textField, "H3");
    // Without the box the hidden contact's records would land on number 3, with it on number 4.
    // The loop over 1 to 9 covers both cases and checks each number that has no contact.
    for (const int box : {0, 1}) {
        SCOPED_TRACE(box);
        MakeCurrent("ANN/0");
        answerBox = box;
        answerId = box ? "NEWBOX" : "NEWPLAIN";
        boxes.clear();
        ASSERT_EQ(SplitCompanyEntry(&window), 1);
        EXPECT_EQ(CountOf(kNoteDependants, answerId), 2) << "ann's and the assistant's notes";
        EXPECT_EQ(CountOf(kTaskDependants, answerId), 1) << "ann's task only";
        // Contact number 0 would count every contact number.
        for (uint16_t number = 1; number < 10; ++number) {
            if (EntryExists(answerId, number)) continue;
            EXPECT_EQ(CountOf(kNoteDependants, answerId, number), 0) << number;
            EXPECT_EQ(CountOf(kTaskDependants, answerId, number), 0) << number;
            EXPECT_EQ(CountOf(kFieldValueDependants, answerId, number), 0) << number;
        }
        EXPECT_EQ(boxes, std::vector<std::string>{Said(kTextHiddenNotCopied)}) << "what stayed behind is said";
    }
}

TEST_F(SplitEntryTest, TheProposedIdComesFromTheCounter)
{
    // The counter is kept in the users file, which SplitEntryTest::SetUp does not open itself. The
    // proposed id is expected to carry 1, the first number after 0.
    ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
    ASSERT_EQ(SplitCompanyEntry(&window), 1);
    char expected[24];
    FormatNewEntryId(expected, {2026, 12, 14}, 1, static_cast<uint32_t>(GetDatabaseNumber(kEntryFile)), 'C');
    EXPECT_STREQ(lastRequest.newId, expected);
    CloseDataFile(kUsersFile, Main());
}

// The dialogs themselves, run from the program's resource module.
class EntryDialogsTest : public SplitEntryTest {
 protected:
    void SetUp() override
    {
        SplitEntryTest::SetUp();
        if (HasFatalFailure()) return;
        // Must come after the base SetUp, which has just installed AnswerSplit. Without a runner
        // the split opens its own dialog.
        SetSplitDialogRunner(nullptr);
        std::string error;
        module_ = ResourceModule::Load(std::string(CRV_PROGRAM_DIR) + "/KVRES32.res", &error);
        ASSERT_TRUE(module_) << error;
        // Only a plain pointer is handed over, so module_ must outlive its use. TearDown puts the
        // previous module back first, and module_ is freed later with the fixture.
        previous_ = SetDialogResourceModule(module_.get());
    }
    void TearDown() override
    {
        SetDialogResourceModule(previous_);
        SplitEntryTest::TearDown();
    }
    // Must be called before the function that opens the dialog, because that call blocks. The
    // timer fires once the dialog's event loop runs. The callback is copied into the timer, as
    // this function has returned by then; what it captures by reference lives in the test, which
    // is still waiting.
    template <typename Work>
    static void WhenShown(Work work)
    {
        QTimer::singleShot(0, [work] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            work(dialog);
        });
    }
    static void Click(QWidget* dialog, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(HWND(dialog), id).widget());
        // The cast gives null if the control is missing or is not a button, so a wrong id ends in
        // a failure message instead of a crash.
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    std::unique_ptr<ResourceModule> module_;
    const ResourceModule* previous_ = nullptr;
};

TEST_F(EntryDialogsTest, TheSplitDialogTakesTheTypedIdAndTheCompanyBox)
{
    std::string shownOld;
    bool boxEnabled = false;
    // The old id and the state of the box are read here, while the dialog is open, and checked
    // after it has closed. A click toggles the box, so the company made below also shows that it
    // started unticked.
    WhenShown([&](QWidget* dialog) {
        shownOld = GetDlgItemText(HWND(dialog), 102);
        boxEnabled = GetDlgItem(HWND(dialog), 105).widget()->isEnabled();
        qobject_cast<QLineEdit*>(GetDlgItem(HWND(dialog), 104).widget())->setText("TYPED");
        Click(dialog, 105);
        Click(dialog, IDOK);
    });
    ASSERT_EQ(SplitCompanyEntry(&window), 1);
    EXPECT_EQ(shownOld, "ANN");
    EXPECT_TRUE(boxEnabled);
    EXPECT_STREQ(ReadEntry("TYPED", 0).Last_Name, "Acme");
    EXPECT_STREQ(ReadEntry("TYPED", 1).Last_Name, "Smith");
}

TEST_F(EntryDialogsTest, CancelInTheSplitDialogMakesNothing)
{
    WhenShown([](QWidget* dialog) {
        // The id typed would be accepted, so only Cancel can be the reason that nothing is made.
        qobject_cast<QLineEdit*>(GetDlgItem(HWND(dialog), 104).widget())->setText("TYPED");
        Click(dialog, IDCANCEL);
    });
    const auto before = CountFiles();
    EXPECT_EQ(SplitCompanyEntry(&window), 0);
    EXPECT_EQ(CountFiles(), before);
}

TEST_F(EntryDialogsTest, TheDeleteConfirmationAnswersOkOrCancel)
{
    for (const int button : {IDOK, IDCANCEL}) {
        // The timer fires once, so it is set again for each dialog.
        WhenShown([&](QWidget* dialog) { Click(dialog, button); });
        EXPECT_EQ(ConfirmDeleteEntries(3), button == IDOK) << button;
    }
}

TEST_F(EntryDialogsTest, TheInUseDialogAnswersRetrySkipOrCancel)
{
    const struct {
        // Control ids count per dialog: 102 is the skip button here, while in the split dialog it
        // shows the old id.
        int button;
        int answer;
    } cases[] = {{IDOK, kInUseRetry}, {102, kInUseSkip}, {IDCANCEL, kInUseCancel}};
    for (const auto& c : cases) {
        WhenShown([&](QWidget* dialog) { Click(dialog, c.button); });
        EXPECT_EQ(AskRecordInUse("Smith, Ann"), c.answer) << c.button;
    }
}

}  // namespace
}  // namespace list_test
