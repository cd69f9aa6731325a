// The texts of an opportunity's fields and the graph of the Opportunities list.

#include <string>
#include <vector>

#include <algorithm>
#include <map>

#include "data/field_definitions.h"
#include "data/field_values.h"
#include "framework/framework_seams.h"
#include "platform/ui/window_messages.h"
#include "opportunities/records/opportunity_graph.h"
#include "opportunities/records/tests/opportunity_fixture.h"
#include "printing/list_graph.h"

namespace opportunity_test {
namespace {

// Checks the texts made from an opportunity record and the counts behind the graph of the
// Opportunities list. The graph tests store records, load them into the list window, install the
// graph seam and call its count function with a GraphRequest. The keys already present in
// valueCounts say which values to count, and the same map carries the answer. The seam is reached
// through a global getter, so it outlives a single test unless it is emptied at teardown.
class GraphTest : public OpportunityTest {
protected:
    void TearDown() override
    {
        // An empty seam goes in before the base teardown, so the next test does not find this
        // one's graph still installed.
        SetOpportunityGraphSeam({});
        OpportunityTest::TearDown();
    }
};

TEST_F(GraphTest, FieldTextsNameStatusStrategyTeamAndLeader)
{
    OpportunityRecord r{};
    struct StatusCase {
        uint16_t status;
        const char* text;
    };
    // kOpportunityUpdated is the odd one: it has no wording, so its text is empty rather than a
    // fallback.
    for (const StatusCase& c : std::vector<StatusCase>{{kOpportunityNew, "New"},
                                                       {kOpportunityUpdated, ""},
                                                       {kOpportunityInProgress, "In Progress"},
                                                       {kOpportunityAbandoned, "Abandoned"}}) {
        r.Opportunity_Status = c.status;
        EXPECT_EQ(GetOpportunityStatusText(r), c.text) << c.status;
    }
    r.long98 = kNotUsingStrategy;
    EXPECT_EQ(GetOpportunityStrategyText(r), "(not using a strategy)");
    r.long98 = kNoStrategyChosen;
    EXPECT_EQ(GetOpportunityStrategyText(r), "(choose a strategy)");
    // An id that matches no strategy gives the same text as kNoStrategyChosen, so the text alone
    // cannot tell the two apart.
    r.long98 = 4711;  // no such strategy
    EXPECT_EQ(GetOpportunityStrategyText(r), "(choose a strategy)");
    r.Opportunity_Team_Identification = kSingleUserTeam;
    CopyTextField(r.Opportunity_Leader, kOwnerFieldSize, "BOB");
    EXPECT_EQ(GetOpportunitySalesTeamText(r), "(Single user)");
    EXPECT_EQ(GetOpportunityLeaderText(r), "BOB");
    // Team 7 exists in the test data and is shown by its name. Team 99 below does not, and gets
    // the "(no team)" text instead of an empty one.
    r.Opportunity_Team_Identification = 7;
    CopyTextField(r.Opportunity_Leader, kOwnerFieldSize, "CAROL");
    EXPECT_EQ(GetOpportunitySalesTeamText(r), "East");
    EXPECT_EQ(GetOpportunityLeaderText(r), "CAROL");
    r.Opportunity_Team_Identification = 99;
    EXPECT_EQ(GetOpportunitySalesTeamText(r), "(no team)");
}

TEST_F(GraphTest, TheListIsCountedByStatusTheMarkedRowsWhenAnyAre)
{
    // One New, two In Progress and one Won give different counts, so a count filed under the wrong
    // status shows up.
    AddOpportunity({"A-NEW", kOpportunityNew});
    AddOpportunity({"B-WORK", kOpportunityInProgress});
    AddOpportunity({"C-WORK", kOpportunityInProgress});
    AddOpportunity({"D-WON", kOpportunityWon});
    LoadOpportunityList(list, kMaskAll, false);
    InstallOpportunityGraph();
    const OpportunityGraphSeam& seam = GetOpportunityGraphSeam();
    ASSERT_TRUE(HasOpportunityGraphSeam());
    EXPECT_EQ(seam.values(kGraphOpportunityStatus),
              (std::vector<std::string>{"New", "In Progress", "Won", "Lost", "Abandoned"}));
    GraphRequest request;
    request.method = kGraphOpportunityStatus;
    // The zero entries are the request itself: a status without a key is left out even when rows
    // have it, as Won is here.
    for (const char* value : {"New", "In Progress", "Lost"}) request.valueCounts[value] = 0;
    seam.count(list, &request);
    EXPECT_EQ(request.valueCounts["New"], 1u);
    EXPECT_EQ(request.valueCounts["In Progress"], 2u);
    EXPECT_EQ(request.valueCounts["Lost"], 0u);
    // Looked up with count() because operator[] would insert the missing key and hide the
    // difference.
    EXPECT_EQ(request.valueCounts.count("Won"), 0u) << "only the chosen values are counted";
    // One marked row narrows the count to marked rows: In Progress falls from 2 to 1 and New from
    // 1 to 0.
    SelectRow("B-WORK", true);
    // Only the numbers are reset. The keys must stay, or the second call would have nothing to
    // count.
    for (auto& [value, count] : request.valueCounts) count = 0;
    seam.count(list, &request);
    EXPECT_EQ(request.valueCounts["In Progress"], 1u);
    EXPECT_EQ(request.valueCounts["New"], 0u);
}

TEST_F(GraphTest, ObjectivesAndTheOpportunitysOwnTableValuesAreCounted)
{
    AddOpportunity({"A-ONE", kOpportunityNew, 0, "ANN", 0, 0, "ACME", "Acme Ltd", "Fleet"});
    AddOpportunity({"B-TWO", kOpportunityNew, 0, "ANN", 0, 0, "ACME", "Acme Ltd", "Fleet"});
    AddOpportunity({"C-THREE", kOpportunityNew, 0, "ANN", 0, 0, "ACME", "Acme Ltd", "Service"});
    DefinitionRecord definition;
    InitDefinitionRecord(&definition);
    CopyTextField(definition.name, sizeof definition.name, "Industry");
    definition.valueFormat = 0;
    // Industry sets appliesTo and word20, while Colour further down sets neither. Only Industry is
    // expected in the dialog's field list.
    definition.appliesTo = 0x8000;
    definition.word20 = 1;
    ASSERT_EQ(InsertNewFieldDefinition(&definition), 0);
    const uint16_t retail = AddTableValueRecord(definition.fieldNumber, "Retail");
    const uint16_t banking = AddTableValueRecord(definition.fieldNumber, "Banking");
    ASSERT_NE(retail, 0);
    // A-ONE holds both values, C-THREE one, and the client entry's value is not theirs.
    const std::pair<const char*, uint16_t> values[] = {
        {"A-ONE", retail}, {"A-ONE", banking}, {"C-THREE", retail}, {"ACME", banking}};
    // Retail is held by A-ONE and C-THREE, Banking by A-ONE alone. If the ACME entry were counted
    // too, Banking would come to 2 instead of 1.
    for (const auto& [id, sub] : values) {
        FieldValueRecord value;
        InitFieldValueRecord(kNoFieldValue, &value);
        value.entry = MakeEntryKey(id, 0);
        value.fieldNumber = definition.fieldNumber;
        value.subNumber = sub;
        char key[256] = {};
        uint32_t length = kFieldValueRecordSize;
        ASSERT_EQ(InsertRecord(kFieldValueFile, &value, &length, key, 0, Main()), 0);
    }
    LoadOpportunityList(list, kMaskAll, false);
    InstallOpportunityGraph();
    // The counted map is used twice: its keys fill the request, and the whole map is then the
    // expected answer.
    struct Case {
        int method;
        uint16_t field;
        std::map<std::string, uint32_t> counted;
    };
    const Case cases[] = {
        {kGraphOpportunityObjective, 60200, {{"Fleet", 2}, {"Service", 1}, {"Other", 0}}},
        {kGraphOpportunityFieldValues, definition.fieldNumber, {{"Retail", 2}, {"Banking", 1}}},
    };
    // The field dialog offers the objective and the opportunities' Table fields
    // (not the Address Book's) before the record's own fields; a Table field
    // offers its values.
    AddDefaultFieldDefinition(60200);
    DefinitionRecord colour;
    InitDefinitionRecord(&colour);
    CopyTextField(colour.name, sizeof colour.name, "Colour");
    colour.valueFormat = 0;
    ASSERT_EQ(InsertNewFieldDefinition(&colour), 0);
    GetFrameworkSeams().rightsWord = [](int) { return 0xFu; };
    std::vector<std::string> fields, industryValues;
    {
        // The driver has to exist before the dialog is opened, since its callback works on the
        // open dialog. The callback fills the two vectors by reference, and they are checked after
        // the block.
        ScreenDriver driver({[&](HWND s) {
            const LRESULT count = SendDlgItemMessage(s, 1213, LB_GETCOUNT);
            // LB_GETTEXT takes no buffer size, so the 256 bytes must hold the longest entry.
            for (LRESULT i = 0; i < count; ++i) {
                char text[256] = {};
                SendDlgItemMessage(s, 1213, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                fields.push_back(text);
            }
            // LB_SETCURSEL does not notify the parent, so the LBN_SELCHANGE is sent by hand. Index
            // 1 is Industry, which the check on fields[1] confirms afterwards.
            SendDlgItemMessage(s, 1213, LB_SETCURSEL, 1);
            SendCommand(s, 1213, LBN_SELCHANGE, GetDlgItem(s, 1213));
            const LRESULT values = SendDlgItemMessage(s, 1211, LB_GETCOUNT);
            for (LRESULT i = 0; i < values; ++i) {
                char text[256] = {};
                SendDlgItemMessage(s, 1211, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                industryValues.push_back(text);
            }
        }});
        OpenOpportunityGraphDialog(HWND(), list);
    }
    // An assert, because the lines below index into the vector.
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[0], "Objective");
    EXPECT_EQ(fields[1], "Industry");
    EXPECT_EQ(std::count(fields.begin(), fields.end(), "Colour"), 0);
    EXPECT_EQ(industryValues, (std::vector<std::string>{"Retail", "Banking"}));
    // Whole maps are compared, so an added or lost key fails as well as a wrong number. A-ONE
    // counts under both Industry values, which is why two opportunities give a sum of three.
    for (const Case& c : cases) {
        GraphRequest request;
        request.method = c.method;
        request.fieldNumber = c.field;
        for (const auto& [value, count] : c.counted) request.valueCounts[value] = 0;
        GetOpportunityGraphSeam().count(list, &request);
        EXPECT_EQ(request.valueCounts, c.counted) << c.method;
    }
}

}  // namespace
}  // namespace opportunity_test
