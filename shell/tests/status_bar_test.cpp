// The status bar: its panes by the date and time settings, the user pane, the
// counted busy animation and its settings beside the bar state.

#include "shell/tests/shell_fixture.h"

#include "data/id_counter.h"
#include "shell/status_bar.h"
#include "toolbars/bar_profile.h"

#include <cstring>

namespace {

// Builds a status bar without a parent window and drives it with in-memory profiles in place of
// the saved settings. A profile's Summary section holds the number of bars, and the bar finds its
// own numbered section by the BarID entry; Show Date and Show Time there decide which panes exist.
// The bar also reads process-wide state (its sources, the user id and the folder flag), which the
// fixture puts back after each test. One test gives up this bar and runs the whole program twice,
// to follow the settings across a restart.
constexpr int kStatusBarId = 59393;

class StatusBarTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_EQ(OpenTextStore(), 0);
    savedSources_ = GetStatusBarSources();
    std::memcpy(savedUser_, CurrentUserId, sizeof savedUser_);
    bar_ = std::make_unique<CKvzStatusBar>(nullptr);
    SetDlgCtrlID(HWND(bar_.get()), kStatusBarId);
  }
  void TearDown() override {
    // The bar goes first, while the sources it reads are still those the test set. In the restart
    // test it is already null and this does nothing.
    bar_.reset();
    FolderIsOpen = 0;
    GetStatusBarSources() = savedSources_;
    std::memcpy(CurrentUserId, savedUser_, sizeof savedUser_);
    ShellFixture::TearDown();
  }

  // A bar state that lists the status bar as its second bar.
  void ListTheBar(MemoryBarProfile& profile) {
    // Sections count from 0, so 2 bars means Bar0 and Bar1. Bar0 carries another id, which makes
    // the bar search by BarID instead of taking the first section.
    profile.WriteInt("Toolbars-Summary", "Bars", 2);
    profile.WriteInt("Toolbars-Bar0", "BarID", 360);
    profile.WriteInt("Toolbars-Bar1", "BarID", kStatusBarId);
  }

  std::unique_ptr<CKvzStatusBar> bar_;
  StatusBarSources savedSources_;
  char savedUser_[sizeof CurrentUserId] = {};
};

// The count goes to 2, 1 and 0, stays at 0 on the extra end, then rises to 1. Had the extra end
// left -1, the last begin would only reach 0 and nothing would play.
TEST_F(StatusBarTest, NestedBusyBeginsNeedAsManyEnds) {
  bar_->CreateBusyAnimation();
  ASSERT_NE(bar_->BusyAnimation(), nullptr);
  bar_->BeginBusyAnimation();
  bar_->BeginBusyAnimation();
  EXPECT_EQ(bar_->BusyCount(), 2);
  bar_->EndBusyAnimation();
  EXPECT_TRUE(bar_->IsAnimationPlaying()) << "one begin is still open";

  bar_->PauseBusyAnimation();
  EXPECT_TRUE(bar_->IsAnimationPaused());
  EXPECT_FALSE(bar_->IsAnimationPlaying());
  bar_->ResumeBusyAnimation();
  EXPECT_TRUE(bar_->IsAnimationPlaying());

  bar_->EndBusyAnimation();
  EXPECT_FALSE(bar_->IsAnimationPlaying());
  bar_->EndBusyAnimation();
  EXPECT_EQ(bar_->BusyCount(), 0) << "an extra end never goes below 0";
  bar_->BeginBusyAnimation();
  EXPECT_TRUE(bar_->IsAnimationPlaying()) << "the next begin starts it again";
  EXPECT_FALSE(bar_->IsAnimationPaused());
}

struct PaneCase {
  const char* name;
  bool listed;            // the bar state has the bar's section
  const char* showDate;   // entries of the section; null: missing
  const char* showTime;
  std::vector<UINT> panes;
};

// A missing section and a missing entry differ: without a section both panes show, but in a
// section that exists an absent entry counts as off.
const PaneCase kPaneCases[] = {
    {"no saved section shows date and time", false, nullptr, nullptr, {0, kUserPaneId, kDatePaneId, kTimePaneId}},
    {"a missing entry hides its pane", true, nullptr, "Yes", {0, kUserPaneId, kTimePaneId}},
    {"both on", true, "Yes", "Yes", {0, kUserPaneId, kDatePaneId, kTimePaneId}},
    {"both off", true, "No", "No", {0, kUserPaneId}},
};

class StatusBarPanes : public StatusBarTest, public ::testing::WithParamInterface<PaneCase> {};

TEST_P(StatusBarPanes, FollowTheSavedSettings) {
  const PaneCase& c = GetParam();
  MemoryBarProfile profile;
  if (c.listed) ListTheBar(profile);
  if (c.showDate) profile.WriteString("Toolbars-Bar1", "Show Date", c.showDate);
  if (c.showTime) profile.WriteString("Toolbars-Bar1", "Show Time", c.showTime);
  bar_->LoadSettings(profile, "Toolbars");
  std::vector<UINT> panes;
  for (int i = 0; i < bar_->GetCount(); ++i) panes.push_back(bar_->GetItemID(i));
  EXPECT_EQ(panes, c.panes) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Settings, StatusBarPanes, ::testing::ValuesIn(kPaneCases));

TEST_F(StatusBarTest, SettingsGoBackWhereTheyCameFrom) {
  MemoryBarProfile profile;
  ListTheBar(profile);
  profile.WriteString("Toolbars-Bar1", "Show Date", "Yes");
  profile.WriteString("Toolbars-Bar1", "Show Time", "Yes");
  bar_->LoadSettings(profile, "Toolbars");
  ASSERT_TRUE(bar_->OnBarCommand(kShowDateCommand));
  EXPECT_FALSE(bar_->IsDateShown());
  EXPECT_EQ(bar_->GetItemID(2), kTimePaneId) << "the time moves into pane 2";
  bar_->SaveSettings(profile, "Toolbars");
  EXPECT_EQ(profile.GetString("Toolbars-Bar1", "Show Date", ""), "No");
  EXPECT_EQ(profile.GetString("Toolbars-Bar1", "Show Time", ""), "Yes");

  MemoryBarProfile unlisted;
  bar_->SaveSettings(unlisted, "Toolbars");
  EXPECT_FALSE(unlisted.Has("Toolbars-Bar1", "Show Date")) << "no section of the bar: nothing written";
}

TEST_F(StatusBarTest, TheBarStateGetsTheBarsSectionOnceAfterTheToolBars) {
  MemoryBarProfile profile;
  profile.WriteInt("Toolbars-Summary", "Bars", 2);
  profile.WriteInt("Toolbars-Bar0", "BarID", 360);
  profile.WriteInt("Toolbars-Bar1", "BarID", 361);
  // Two bars use the indexes 0 and 1, so the new section gets index 2 and the count becomes 3.
  EXPECT_EQ(bar_->AddToBarState(profile, "Toolbars"), "Toolbars-Bar2");
  EXPECT_EQ(profile.GetInt("Toolbars-Bar2", "BarID", 0), kStatusBarId);
  EXPECT_EQ(profile.GetInt("Toolbars-Summary", "Bars", 0), 3);
  EXPECT_EQ(profile.GetInt("Toolbars-Bar1", "BarID", 0), 361) << "the tool bars' sections stay";

  EXPECT_EQ(bar_->AddToBarState(profile, "Toolbars"), "Toolbars-Bar2") << "listed already: no second section";
  EXPECT_EQ(profile.GetInt("Toolbars-Summary", "Bars", 0), 3);
}

// Regression: the bars' saved state did not list the status bar, so its settings
// were dropped at the exit and the date and time came back at every start.
TEST_F(StatusBarTest, ItsSettingsSurviveARestartOfTheProgram) {
  bar_.reset();
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  CKvzStatusBar* bar = FrameStatusBar(*frame);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->IsDateShown()) << "nothing saved yet: the date shows";
  ASSERT_TRUE(bar->IsTimeShown());
  bar->OnBarCommand(kShowDateCommand);
  ASSERT_FALSE(bar->IsDateShown());

  // The first run has to end completely before the second Start: the close is pumped through, then
  // the program exits and is destroyed. Both the frame and the bar pointer belong to that run and
  // are fetched anew afterwards.
  frame->SendMessage(WM_CLOSE);
  Pump();
  app_->ExitInstance();
  app_.reset();
  Pump();
  frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  bar = FrameStatusBar(*frame);
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->IsDateShown());
  // This also proves that Show Time was written: in a section without that entry the time would be
  // hidden.
  EXPECT_TRUE(bar->IsTimeShown());
}

TEST_F(StatusBarTest, TheUserPaneNamesTheUserUnlessAnotherTextStandsThere) {
  GetStatusBarSources().extraUserCount = [] { return 1; };
  std::memcpy(CurrentUserId, "ANNA", 5);
  bar_->SetPaneText(1, "stale");
  bar_->Refresh(1);
  EXPECT_EQ(bar_->GetPaneText(1), "") << "no folder open";

  FolderIsOpen = 1;
  bar_->Refresh(1);
  EXPECT_EQ(bar_->GetPaneText(1), "User: ANNA");
  // Refresh replaces an empty text by the user's name but keeps a foreign one. With no folder open
  // it clears the pane whatever stands there, as "stale" showed above.
  bar_->SetPaneText(1, "Searching Address Book...");
  bar_->Refresh(1);
  EXPECT_EQ(bar_->GetPaneText(1), "Searching Address Book...");

  GetStatusBarSources().extraUserCount = [] { return 0; };
  // The pane is emptied first, because the search text would be kept and hide what the user count
  // does.
  bar_->SetPaneText(1, "");
  bar_->Refresh(1);
  EXPECT_EQ(bar_->GetPaneText(1), "") << "a folder without users of its own names nobody";
}

}  // namespace
