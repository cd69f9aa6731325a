/*
 * Builds the world an opportunity test runs in and takes it down again. SetUp runs in a fixed
 * order: settings folder, modules, clock, users, login, entries, teams, the window's files, the
 * message box sink and last the list window, because each step uses what the ones before it opened
 * or stored. Helpers then write raw records straight into the data files, read them back, and
 * reach the list's rows through the shared item list. Much of the state is global (CurrentUserId,
 * UserRecordBuffer, SecurityOn, clock, sinks), so TearDown has to put it back for the next test.
 */
#pragma once
// A new folder for the opportunities' tests: the program's own string module,
// screens and messages; the users ANN (member of team 7, leader there), BOB
// (member of team 8) and CAROL beside MASTER; ANN logged in with every
// opportunity right; the company ACME with a contact, the company BETA and a
// Default Entry; teams 7 "East" and 8 "West" written directly into file 15; the
// Opportunities window's files open and a list window in a plain host. Every
// message box is answered and recorded; modal screens are driven by
// tasks_test::ScreenDriver.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/fields/tests/program_dates.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/opportunity_records.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "data/tests/records_fixture.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "opportunities/records/analysis_seams.h"
#include "opportunities/records/opportunity_dialog.h"
#include "opportunities/records/opportunity_list.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/sales_teams.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/registry/registry.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tabbed_dialog.h"
#include "platform/ui/window_classes.h"
#include "tasks/tests/task_fixture.h"

namespace opportunity_test {

using tasks_test::ScreenDriver;

// Monday 10 March 2025, 10:00:00 UTC.
inline constexpr int64_t kMondayTen = int64_t{1741600800} * 1000;
// A day in seconds, as step dates count it.
inline constexpr uint32_t kSecondsADay = 86400;
// The flag that marks an opportunity's own user-defined fields.
inline constexpr uint16_t kOpportunityFields = 0x8000;

// Leaves each message to the default handling: the host exists to give the list window a parent.
inline LRESULT PlainHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

// The fields a test may choose for a stored opportunity. Tests fill it by position, as in
// {"CHOOSING", status, 0, "ANN", strategy, 60}, so a new field belongs at the end; anywhere else
// it would shift the values of existing callers.
struct OpportunityShape {
    const char* id;
    uint16_t status = kOpportunityInProgress;
    uint16_t team = 0;
    const char* leader = "ANN";
    int32_t strategy = 0;
    uint16_t probability = 0;
    const char* entry = "ACME";
    const char* name = "Acme Ltd";
    const char* objective = "";
    CalendarDate close{};
};

class OpportunityTest : public records_test::RecordsTest {
protected:
    // The asserts here leave just this method, or just the helper they stand in, which is why
    // HasFatalFailure is asked after calls that may have failed inside.
    void SetUp() override
    {
        RecordsTest::SetUp();
        if (HasFatalFailure()) return;
        // Screens keep choices in the user's settings: every test keeps them in a
        // folder of its own, never in the real ones.
        ASSERT_TRUE(registry_.isValid());
        // Comes before anything that could read or write a setting; TearDown sets the folder back
        // before registry_ deletes it.
        SetRegistryFolder(registry_.path());
        UseProgramModules();
        if (HasFatalFailure()) return;
        SetDataDirectory(DataPath().c_str());
        // The dialog module in force until now is kept so that TearDown can hand it back.
        previousDialogs_ = UseProgramDatesAndDialogs();
        // Time stamps wait for the clock to move on: it moves a little at each reading.
        SetClockSource([this] { return now_ += 16; });
        ResetFrameworkSeams();
        ResetOpportunityAnalysisSeams();
        ResetLoadingDots();
        SecurityOn = 0;
        ClearWindowTable();
        InsertTestUser("ANN");
        InsertTestUser("BOB");
        InsertTestUser("CAROL");
        // ANN must have been inserted first, since LogIn reads her stored record.
        LogIn("ANN");
        ASSERT_EQ(Open(kEntryFile), 0);
        InsertTestEntry("ACME", 0, "Acme Ltd");
        InsertTestEntry("ACME", 1, "Ada Acme");
        InsertTestEntry("BETA", 0, "Beta plc");
        InsertDefaultEntry();
        // Opened just for writing the teams and closed again before the window opens its own set
        // of files.
        ASSERT_EQ(OpenDataFile(kSalesTeamFile, 0, "", 0, Main(), 0), 0);
        AddTeam(7, "East");
        AddMember(7, 1, "ANN", true);
        AddMember(7, 2, "CAROL", false);
        AddTeam(8, "West");
        AddMember(8, 1, "BOB", false);
        AddTeam(9, "North");
        AddMember(9, 1, "CAROL", false);
        CloseDataFile(kSalesTeamFile, Main());
        ASSERT_EQ(Open(kTaskFile), 0);
        ASSERT_EQ(OpenOpportunityWindowFiles(), 0);
        // The text is recorded first; then the answer comes from the front of the queue, or from
        // boxAnswer once the queue is empty. With answers {IDNO} the first box gets IDNO and later
        // ones IDOK. The lambda holds this, so it must be removed before the fixture goes.
        previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text);
            if (answers.empty()) return boxAnswer;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        ASSERT_TRUE(RegisterListWindowClasses());
        WNDCLASS host;
        host.lpszClassName = "TestOpportunityHost";
        host.lpfnWndProc = &PlainHostProc;
        RegisterClass(host);
        ResetItemList();
        top_ = new QWidget;
        top_->resize(900, 400);
        // The host is a child of top_, and the list a child of the host, so TearDown deletes top_
        // alone.
        view_ = CreateWindowEx(0, "TestOpportunityHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 880, 300, HWND(top_), 1);
        list = CreateOpportunityList(view_);
        ASSERT_TRUE(list);
        // The list's destroy handler closed nothing yet: the window's set stays
        // open until TearDown.
    }
    // Undoes SetUp roughly backwards. The base class comes last because the files closed here lie
    // in its folder.
    void TearDown() override
    {
        // The windows go first, while the files and the message box sink they may still use are in
        // place.
        delete top_;
        ResetItemList();
        CloseOpportunityWindowFiles();
        CloseDataFile(kTaskFile, Main());
        CloseDataFile(kEntryFile, Main());
        SetMessageBoxAnswerSink(previousSink_);
        SetDialogResourceModule(previousDialogs_);
        ClearWindowTable();
        std::strcpy(CurrentUserId, "MASTER");
        // The clock lambda reads now_ through this, so it must not outlive the fixture.
        SetClockSource({});
        ResetFrameworkSeams();
        ResetOpportunityAnalysisSeams();
        SetRegistryFolder(QString());
        RecordsTest::TearDown();
    }

    // Makes the user the logged-in one, his record in the shared user buffer.
    void LogIn(const char* name, uint16_t rights = 255)
    {
        // Sets the global user id before the record is read; the two must name the same user, or
        // checks on id and on rights would disagree.
        CopyTextField(CurrentUserId, sizeof CurrentUserId, name);
        ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
        ASSERT_EQ(GetUserFileRecord(kUsersFile, name, kUserRecordKind, kNoLock, nullptr), 0);
        CloseDataFile(kUsersFile, Main());
        // Must follow the read, which fills UserRecordBuffer and would overwrite the rights. The
        // default 255 sets the low eight bits.
        SetRights(rights);
    }
    // The array starts at byte 1090 and holds two-byte words, so byte 1098 is word (1098 - 1090) /
    // 2 = 4.
    void SetRights(uint16_t rights) { UserRecordBuffer.user.words1090[(1098 - 1090) / 2] = static_cast<int16_t>(rights); }

    void InsertDefaultEntry()
    {
        // Static storage outlives the call and is shared by later tests in the same run, so the
        // record is initialised again each time before it is filled.
        static EntryRecord entry;
        InitEntryRecord(&entry);
        entry.key = MakeEntryKey("DEFAULT", 0);
        entry.RecType[0] = '5';
        CopyTextField(entry.nameKind, sizeof entry.nameKind, "C");
        CopyTextField(entry.Last_Name, sizeof entry.Last_Name, "Default");
        uint32_t length = kEntryRecordSize;
        char key[256] = {};
        ASSERT_EQ(InsertRecord(kEntryFile, &entry, &length, key, 0, Main()), 0);
    }

    // Teams and members share one file and one record layout; word2 tells them apart and word4
    // carries the team number in both. A team's word6 stays 0.
    void AddTeam(uint16_t team, const char* name)
    {
        SalesTeamRecord record{};
        record.word0 = 1;
        record.word2 = kTeamRecordKind;
        record.word4 = team;
        CopyTextField(record.name, sizeof record.name, name);
        char key[256] = {};
        uint32_t length = kSalesTeamRecordSize;
        ASSERT_EQ(InsertRecord(kSalesTeamFile, &record, &length, key, 0, Main()), 0);
    }
    // The member number counts within its team and is what an activity's assignee refers to: 2 in
    // team 7 is CAROL, while 1 in team 9 is also CAROL.
    void AddMember(uint16_t team, uint16_t member, const char* user, bool leader)
    {
        SalesTeamRecord record{};
        record.word0 = 1;
        record.word2 = kMemberRecordKind;
        record.word4 = team;
        record.word6 = member;
        CopyTextField(record.userId, sizeof record.userId, user);
        CopyTextField(record.name, sizeof record.name, user);
        const int32_t flag = leader ? 1 : 0;
        // The leader flag is a four-byte integer at the very start of rest; copying its bytes
        // avoids any demand on the alignment of that field.
        std::memcpy(record.rest, &flag, sizeof flag);
        char key[256] = {};
        uint32_t length = kSalesTeamRecordSize;
        ASSERT_EQ(InsertRecord(kSalesTeamFile, &record, &length, key, 0, Main()), 0);
    }

    // Writes the record directly, past the program's own dialogs and checks. A list that is
    // already loaded has to be loaded again before it can show the new row.
    void AddOpportunity(const OpportunityShape& shape)
    {
        auto record = std::make_unique<OpportunityRecord>();
        InitOpportunityRecord(record.get());
        CopyTextField(record->Opportunity_Identification, 24, shape.id);
        CopyTextField(record->Client_Identification, 24, shape.entry);
        CopyTextField(record->Opportunity_Leader, kOwnerFieldSize, shape.leader);
        CopyTextField(record->Opportunity_Name, 80, shape.name);
        // An empty objective falls back to the id, so that Rows and SelectRow, which go by
        // objective, can still tell the rows apart: "CHOOSING" without an objective is found as
        // "CHOOSING".
        CopyTextField(record->Opportunity_Objective, 254, shape.objective[0] ? shape.objective : shape.id);
        record->Opportunity_Status = shape.status;
        record->Opportunity_Team_Identification = shape.team;
        record->long98 = shape.strategy;
        record->Opportunity_Probability_Of_Close = shape.probability;
        // The third date of the record is the close date; a shape that leaves it out stores a zero
        // date.
        record->dateValues[2] = shape.close;
        char key[256] = {};
        uint32_t length = kOpportunityRecordSize;
        ASSERT_EQ(InsertRecord(kOpportunityFile, record.get(), &length, key, 1, Main()), 0);
    }

    // An option record of file 27 (kind 9 a probability range, 10 to 12 a won,
    // lost or abandoned reason); its number (given, or made when 0).
    int32_t AddOpportunityOption(uint16_t kind, const char* name, uint32_t number = 0)
    {
        auto option = std::make_unique<OpportunityOptionRecord>();
        InitOpportunityOptionRecord(option.get());
        option->kind = kind;
        option->number = number;
        CopyTextField(option->name, sizeof option->name, name);
        char key[64] = {};
        uint32_t length = sizeof *option;
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value. The
        // insert works on the option itself, so its number is read back afterwards.
        EXPECT_EQ(InsertSetupRecord(kOpportunityOptionFile, option.get(), &length, key, 0, Main()), 0);
        return static_cast<int32_t>(option->number);
    }

    // Any status other than 0 gives false, a failed read as much as a record that is not there.
    bool OpportunityStored(const char* id)
    {
        auto record = std::make_unique<OpportunityRecord>();
        char key[26] = {};
        CopyTextField(key, 24, id);
        uint32_t length = kOpportunityRecordSize;
        return GetRecord(rm::kGetEqual, kOpportunityFile, record.get(), &length, key, 1, kNoLock, Main()) == 0;
    }
    // Returns a copy read without a lock. Changing it changes nothing in the file until it is
    // written back, as ReportsTest::Add does.
    OpportunityRecord Stored(const char* id)
    {
        auto record = std::make_unique<OpportunityRecord>();
        char key[26] = {};
        CopyTextField(key, 24, id);
        uint32_t length = kOpportunityRecordSize;
        EXPECT_EQ(GetRecord(rm::kGetEqual, kOpportunityFile, record.get(), &length, key, 1, kNoLock, Main()), 0);
        return *record;
    }
    // Walks the file record by record, whatever its keys, until a status other than 0; an error
    // therefore ends the count just as the end of the file does.
    int CountRecords(DataFileNumber file)
    {
        std::vector<uint8_t> buffer(4096);
        uint32_t length = static_cast<uint32_t>(buffer.size());
        int count = 0;
        for (int s = StepFirstRecord(file, buffer.data(), &length, Main()); s == 0;
             s = StepNextRecord(file, buffer.data(), &length, Main())) {
            ++count;
            // The length is passed by pointer, so the full size is set again before each step;
            // otherwise a short record could leave too little room for the next.
            length = static_cast<uint32_t>(buffer.size());
        }
        return count;
    }
    // What first means depends on the kind: a step, factor or role number, for example. The entry
    // id goes into the first 24 bytes of unused44.
    void AddLink(const char* id, uint16_t kind, int32_t first, const char* entry = "BETA")
    {
        auto link = std::make_unique<OpportunityLinkRecord>();
        InitOpportunityLinkRecord(link.get());
        CopyTextField(link->linkedId, 24, id);
        link->long34 = first;
        link->linkKind = kind;
        CopyTextField(reinterpret_cast<char*>(link->unused44), 24, entry);
        CopyTextField(link->text, sizeof link->text, "comment");
        char key[256] = {};
        uint32_t length = kOpportunityLinkRecordSize;
        ASSERT_EQ(InsertRecord(kOpportunityLinkFile, link.get(), &length, key, 1, Main()), 0);
    }
    std::vector<OpportunityLinkRecord> LinksOf(const char* id)
    {
        std::vector<OpportunityLinkRecord> links;
        auto link = std::make_unique<OpportunityLinkRecord>();
        uint32_t length = kOpportunityLinkRecordSize;
        for (int s = StepFirstRecord(kOpportunityLinkFile, link.get(), &length, Main()); s == 0;
             s = StepNextRecord(kOpportunityLinkFile, link.get(), &length, Main())) {
            // Compares at most 24 characters, the room the id has in the record.
            if (std::strncmp(link->linkedId, id, 24) == 0) links.push_back(*link);
            length = kOpportunityLinkRecordSize;
        }
        return links;
    }

    // The rows as the list holds them: their objectives in list order.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        // The item list is one shared current list. Pushing sets the caller's aside while the
        // window's list is loaded and read, and the pop brings it back; nothing is stored, so the
        // window stays as it was.
        PushItemList();
        LoadListWindowList(list);
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            rows.push_back(OpportunityRow(node)->objective);
        PopItemList();
        return rows;
    }
    // Makes the row with the objective current (and marked when asked).
    void SelectRow(const std::string& objective, bool mark = false)
    {
        PushItemList();
        ListWindowData* window = LoadListWindowList(list);
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            if (objective == OpportunityRow(node)->objective) {
                // The loop does not stop at a match: with equal objectives the last one becomes
                // current and, if asked, all of them are marked. Without a match nothing changes.
                window->current = node;
                if (mark) node->flags |= kItemMarked;
            }
        // Writes the current row and the marks back to the window; without this the pop would drop
        // the changes.
        StoreListWindowList(list);
        PopItemList();
    }
    // The record dialog's page, brought forward (unless the page shown refuses
    // to be left).
    static HWND Page(HWND sheet, int page)
    {
        // The outcome of the selection is not looked at, so the caller gets the handle of the page
        // asked for even when another one stays in front.
        _DlgTabbedDlg_SelectPage(sheet, page);
        return _DlgTabbedDlg_Page(sheet, page);
    }
    // Sets a status radio of the Status page as a click does.
    static void Check(HWND page, int radio)
    {
        // Setting the buttons does not by itself notify the page, so the click message follows,
        // once the whole group already shows the new choice.
        for (int id : {kNewRadio, kUpdatedRadio, kInProgressRadio, kWonRadio, kLostRadio, kAbandonedRadio})
            CheckDlgButton(page, id, id == radio ? 1 : 0);
        SendMessage(page, WM_COMMAND, MAKEWPARAM(radio, BN_CLICKED), 0);
    }

    // Searches the boxes recorded since SetUp, not just the last one. Clear boxes first when a
    // test must know that a text appeared after a certain step.
    bool BoxShown(const std::string& part) const
    {
        for (const std::string& box : boxes)
            if (box.find(part) != std::string::npos) return true;
        return false;
    }

    HWND list;
    std::vector<std::string> boxes;
    // Answers for the next boxes, first in, first out; each is used once.
    std::deque<int> answers;
    int boxAnswer = IDOK;

private:
    QTemporaryDir registry_;
    QWidget* top_ = nullptr;
    HWND view_;
    // Milliseconds. It grows by 16 before each reading is returned, so no two readings are equal.
    int64_t now_ = kMondayTen;
    MessageBoxAnswerSink previousSink_;
    const ResourceModule* previousDialogs_ = nullptr;
};

}  // namespace opportunity_test
