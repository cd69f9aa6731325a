// The printout of a sales strategy: its steps, activities, factors and standings.

#include <QProcess>
#include <QTemporaryDir>

#include "opportunities/records/opportunity_setup_records.h"
#include "opportunities/records/opportunity_standings.h"
#include "opportunities/records/strategy_print.h"
#include "opportunities/records/tests/opportunity_fixture.h"
#include "printing/print_job.h"

namespace opportunity_test {
namespace {

class StrategyPrintTest : public OpportunityTest {
protected:
    static constexpr DataFileNumber kFiles[] = {kStepFile, kStrategyStepLinkFile, kStrategyFile,
                                                kStepActivityLinkFile, kActivityFile, kFactorRoleFile,
                                                kStrategyFactorRoleLinkFile, kStandingFile, kStandingLinkFile};
    void SetUp() override
    {
        OpportunityTest::SetUp();
        // A failed ASSERT in the base set-up returns only from that function, so the failure has
        // to be asked for here before going on.
        if (HasFatalFailure()) return;
        for (DataFileNumber file : kFiles) ASSERT_EQ(OpenDataFile(file, 0, "", 0, Main(), 0), 0);
        const uint16_t rights = 0xF;
        // Grants all four setup rights, at the same offset in the user record as the standings
        // tests use; the records below are made through calls that may be refused without them.
        std::memcpy(reinterpret_cast<char*>(&UserRecordBuffer.user) + 1096, &rights, sizeof rights);
        // Every printer entry gets a font, paper and margins, so the layout does not depend on
        // which entry the printout picks.
        for (auto& s : UserRecordBuffer.user.printers) {
            std::snprintf(s.fontFace, sizeof s.fontFace, "Arial");
            s.fontPoints = 10;
            s.paperSize = 1;
            s.topMargin = s.bottomMargin = s.leftMargin = s.rightMargin = 50;
        }
    }
    void TearDown() override
    {
        FreePrintJob();
        for (DataFileNumber file : kFiles) CloseDataFile(file, Main());
        OpportunityTest::TearDown();
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; a failure is
    // recorded and the test runs on.
    static int32_t Make(SetupKind kind, const char* name)
    {
        int32_t number = 0;
        EXPECT_EQ(NewSetupRecord(kind, name, &number), 0) << name;
        return number;
    }
    // Prints into an RTF file in the temporary folder and turns it into plain text with the
    // external program unrtf, which must be on the path. The tests then search that text.
    std::string Print(int32_t strategy)
    {
        ReportOutput output;
        output.mode = kPrintToRtfFile;
        output.rtfPath = (folder_.path() + "/strategy.rtf").toStdString();
        EXPECT_EQ(PrintStrategySetupTo(HWND(), strategy, output), 1);
        QProcess unrtf;
        unrtf.start("unrtf", {"--text", QString::fromStdString(output.rtfPath)});
        // Waits without a time limit, so the output below is complete; it answers false if the
        // program could not be started.
        EXPECT_TRUE(unrtf.waitForFinished(-1));
        return unrtf.readAllStandardOutput().toStdString();
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    // The folder and the printout in it are removed with the fixture object, after each test.
    QTemporaryDir folder_;
};

TEST_F(StrategyPrintTest, DurationTextsRaiseAStepToADayAndLeaveAnEmptyActivityBlank)
{
    // 5400 / 3600 is 1.5, shown with two decimals.
    EXPECT_EQ(StrategyDurationText(5400, DurationUse::kActivity), "1.50 Hours");
    EXPECT_EQ(StrategyDurationText(0, DurationUse::kActivity), "");
    EXPECT_EQ(StrategyDurationText(0, DurationUse::kStep), StrategyDurationText(86400, DurationUse::kStep));
    // An hour is under the one-day floor of a step, so it reads like an activity of a full day.
    EXPECT_EQ(StrategyDurationText(3600, DurationUse::kStep), StrategyDurationText(86400, DurationUse::kActivity));
    // A strategy of 0 is neither blank nor raised to a day. Only the number is compared, leaving
    // the unit open.
    EXPECT_EQ(StrategyDurationText(0, DurationUse::kStrategy).substr(0, 5), "0.00 ");
}

TEST_F(StrategyPrintTest, FactorsByNameAndStandingsByValueDownThenName)
{
    const int32_t strategy = Make(SetupKind::kStrategy, "Direct");
    const int32_t step = Make(SetupKind::kStep, "Qualify");
    ASSERT_EQ(AddStepToStrategy(strategy, step, nullptr), 0);
    const int32_t call = Make(SetupKind::kActivity, "Call");
    ActivityFields fields;
    fields.taskText = "Call the buyer";
    fields.duration = 5400;
    bool saved = false;
    ASSERT_EQ(SaveActivity(call, fields, &saved), 0);
    ASSERT_EQ(AddActivityToStepLink(step, call), 0);
    // Zeta is made and linked before Alpha, so the order by name cannot come from the order of
    // entry.
    const int32_t zeta = Make(SetupKind::kFactor, "Zeta fit");
    const int32_t alpha = Make(SetupKind::kFactor, "Alpha budget");
    ASSERT_EQ(AddStrategyFactorRole(strategy, zeta, SetupKind::kFactor), 0);
    ASSERT_EQ(AddStrategyFactorRole(strategy, alpha, SetupKind::kFactor), 0);
    int32_t number = 0;
    // Entered in the exact reverse of the expected order. Fair and High share the value 80 and are
    // told apart by name; Low follows with 20.
    ASSERT_EQ(AddStanding(alpha, kFactorStandingKind, "Low", 20, &number), 0);
    ASSERT_EQ(AddStanding(alpha, kFactorStandingKind, "High", 80, &number), 0);
    ASSERT_EQ(AddStanding(alpha, kFactorStandingKind, "Fair", 80, &number), 0);
    const std::string text = Print(strategy);
    EXPECT_TRUE(Has(text, "Qualify")) << text;
    EXPECT_TRUE(Has(text, "Activities of Qualify"));
    EXPECT_TRUE(Has(text, "1.50 Hours"));
    EXPECT_LT(text.find("Alpha budget"), text.find("Zeta fit"));
    EXPECT_LT(text.find("Fair"), text.find("High"));
    EXPECT_LT(text.find("High"), text.find("Low"));
}

}  // namespace
}  // namespace opportunity_test
