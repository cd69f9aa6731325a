// Idle processing: which loaders are stepped, with which stage, and what runs
// only when nothing is pending.

#include "shell/tests/shell_fixture.h"

#include "framework/base_view.h"
#include "platform/ui/app.h"
#include "platform/ui/control_bars.h"
#include "platform/ui/window_messages.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Reports whatever run-time class name it is given, so one type can pose as any of the views the
// idle pass looks up by class. The name is held by value because RunTimeClassName returns a
// pointer into it, which stays valid as long as the view does.
class NamedView : public CBaseView {
 public:
  explicit NamedView(std::string className) : className_(std::move(className)) {}
  const char* RunTimeClassName() const override { return className_.c_str(); }

 private:
  std::string className_;
};

// The stage falls as more loaders have work: up to 1 pending gives 4, 2 gives 3, 3 and 4 give 2, 5
// gives 1, and 6 gives 0. The case of 11 checks that the stage stays at 0 and does not go below
// it.
TEST(IdleStage, FollowsTheNumberOfLoadersWithWork) {
  const std::pair<int, int> cases[] = {{0, 4}, {1, 4}, {2, 3}, {3, 2}, {4, 2}, {5, 1}, {6, 0}, {11, 0}};
  for (const auto& [pending, stage] : cases) EXPECT_EQ(IdleStageForPending(pending), stage) << pending;
}

class IdleTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // The program's start-up wiring fills the idle steps; the test's own go in
    // after it.
    frame_ = Start();
    ASSERT_NE(frame_, nullptr);
    // A busy view answers 0 and a finished one 1. The Hotlist, Journal and search steps use the
    // opposite sense: there 1 means that work is left.
    Seams().stepListLoader = [this](QWidget* view, int kind, int stage) {
      steps_.push_back({names_[view], kind, stage});
      return busy_.count(view) ? 0 : 1;
    };
    // Indexing the map gives null for a frame that OpenFrame did not register, so such a frame
    // counts as having no active view.
    Seams().activeViewOfFrame = [this](QWidget* frame) -> QWidget* { return frameViews_[frame]; };
    Seams().stepCurrentSearch = [this](int stage) {
      searchStages_.push_back(stage);
      return searchRuns_;
    };
    // The comma expression counts the call and answers 0.
    Seams().stepMarkedEntryRefresh = [this] { return ++markedRefreshes_, 0; };
    // The passes of the start itself do not count.
    searchStages_.clear();
    markedRefreshes_ = 0;
  }

  // A data-window frame with its active view.
  QWidget* OpenFrame(DataFrameClass frameClass, const std::string& viewName, bool busy) {
    auto* frame = new QWidget(frame_->MdiClient());
    auto* view = new QWidget(frame);
    frameViews_[frame] = view;
    names_[view] = viewName;
    if (busy) busy_.insert(view);
    frame_->SetDataFrame(frameClass, frame);
    return view;
  }
  // A view of that run-time class inside the split or tab window. Nothing tells
  // the frame of it: the idle pass finds it by its class, as it finds the panes
  // the split window makes.
  QWidget* TabView(const std::string& className, bool visible, bool busy) {
    auto* view = new NamedView(className);
    // Setting a parent hides a Qt widget, so the visibility has to be set after it. The parent
    // also takes ownership of the view.
    view->setParent(frame_);
    view->setVisible(visible);
    names_[view] = className;
    if (busy) busy_.insert(view);
    return view;
  }

  struct Step {
    std::string view;
    int kind;
    int stage;
    friend bool operator==(const Step&, const Step&) = default;
  };

  // A plain pointer that nothing clears when the frame dies; a test that closes the frame sets it
  // to null itself.
  CMainFrame* frame_ = nullptr;
  std::map<QWidget*, QWidget*> frameViews_;
  std::map<QWidget*, std::string> names_;
  std::set<QWidget*> busy_;
  std::vector<Step> steps_;
  std::vector<int> searchStages_;
  int searchRuns_ = 0;
  int markedRefreshes_ = 0;
};

// The tab window's views come first, then the own frames in a fixed order that differs from the
// order they were opened in. Every step still carries stage 4, because the count of busy loaders
// taken in this pass (documents and notes, so 2) sets stage 3 only for the next one.
TEST_F(IdleTest, OwnFramesAreSteppedInOrderAndTheStageFollowsTheBusyOnes) {
  app_->SetSplitterMode(0);
  OpenFrame(DataFrameClass::kDocuments, "documents", true);
  OpenFrame(DataFrameClass::kNotes, "notes", true);
  OpenFrame(DataFrameClass::kCategory, "categories", false);
  OpenFrame(DataFrameClass::kRelatedEntries, "related", false);
  QWidget* tabWindow = new QWidget(frame_);
  frame_->SetDataFrame(DataFrameClass::kTabWindow, tabWindow);
  TabView("CContactView", true, false);
  TabView("CRelatedEntriesView", true, false);

  steps_.clear();
  app_->OnIdle(0);
  const std::vector<Step> expected = {
      {"CContactView", 1, 4}, {"CRelatedEntriesView", 11, 4}, {"related", 11, 4},
      {"notes", 3, 4},        {"categories", 2, 4},           {"documents", 4, 4},
  };
  EXPECT_EQ(steps_, expected);
  EXPECT_EQ(app_->IdleStage(), 3) << "two loaders still busy";
  EXPECT_EQ(markedRefreshes_, 0) << "nothing else runs while loaders are busy";
}

TEST_F(IdleTest, PassesAfterTheMainFrameClosedReachNoWindow) {
  // The main window is checked before Pump, so it must be forgotten while the close message is
  // handled and not by some later event.
  SendMessage(HWND(frame_), WM_CLOSE);
  EXPECT_EQ(AfxGetMainWnd(), nullptr) << "forgotten as soon as it is destroyed";
  Pump();
  frame_ = nullptr;
  EXPECT_EQ(app_->Frame(), nullptr);
  EXPECT_TRUE(app_->OnIdle(0));
  EXPECT_FALSE(app_->OnIdle(1));
}

TEST_F(IdleTest, SixBusyLoadersGiveStageZeroAndTheNextPassUsesIt) {
  app_->SetSplitterMode(0);
  OpenFrame(DataFrameClass::kRelatedEntries, "related", true);
  OpenFrame(DataFrameClass::kNotes, "notes", true);
  OpenFrame(DataFrameClass::kCategory, "categories", true);
  OpenFrame(DataFrameClass::kDocuments, "documents", true);
  // Four busy frames plus the Hotlist and Journal loaders, which report work left with 1, make the
  // six pending loaders that give stage 0.
  Seams().stepHotlistLoader = [](int) { return 1; };
  Seams().stepJournalLoader = [](int) { return 1; };
  EXPECT_TRUE(app_->OnIdle(0));
  EXPECT_EQ(app_->IdleStage(), 0);
  steps_.clear();
  app_->OnIdle(1);
  // Stops the test before front() is called on an empty vector.
  ASSERT_FALSE(steps_.empty());
  EXPECT_EQ(steps_.front().stage, 0);
}

TEST_F(IdleTest, WithNothingPendingTheStatusLineAndMarkedRowsAreServed) {
  frame_->StatusBar()->SetPaneText(1, "stale");
  // Only the pass with count 0 asks for another one; the marked rows are refreshed in both passes.
  EXPECT_TRUE(app_->OnIdle(0)) << "the framework's first pass asks for more";
  EXPECT_EQ(markedRefreshes_, 1);
  EXPECT_EQ(frame_->StatusPaneText(1), "") << "the status line was refreshed";
  EXPECT_FALSE(app_->OnIdle(1));
  EXPECT_EQ(markedRefreshes_, 2);
}

TEST_F(IdleTest, HiddenViewsOfTheSplitWindowGetTheLeastWork) {
  app_->SetSplitterMode(1);
  frame_->SetDataFrame(DataFrameClass::kSplit, new QWidget(frame_));
  TabView("CClientView", false, false);
  TabView("CContactView", true, true);
  TabView("CNotesView", false, true);
  std::vector<int> hotlistStages;
  Seams().stepHotlistLoader = [&](int stage) { return hotlistStages.push_back(stage), 0; };
  searchRuns_ = 1;
  // The search and the Hotlist get stage 1 although the pass itself runs at stage 4, as the step
  // of the visible Contacts view shows. Afterwards two loaders are pending, the search and
  // Contacts, since the Hotlist step answered 0; that gives stage 3.
  app_->OnIdle(0);
  EXPECT_EQ(searchStages_, std::vector<int>{1}) << "the Address Book list is not visible";
  EXPECT_EQ(hotlistStages, std::vector<int>{1}) << "no visible Hotlist view";
  // A hidden tab's view is not stepped at all; the visible one is.
  EXPECT_EQ(steps_, (std::vector<Step>{{"CContactView", 1, 4}}));
  EXPECT_EQ(app_->IdleStage(), 3) << "the search and the Contacts loader still run";
}

TEST_F(IdleTest, IdleRefreshOffOrADisabledFrameStepsNothing) {
  OpenFrame(DataFrameClass::kNotes, "notes", true);
  std::vector<bool> pauses;
  Seams().pauseAnimations = [&](bool pause) { pauses.push_back(pause); };
  app_->SetIdleRefresh(0);
  app_->OnIdle(0);
  EXPECT_TRUE(steps_.empty());
  app_->SetIdleRefresh(1);
  // The pass with idle refresh off may have counted a refresh, so the count starts again for the
  // disabled frame.
  markedRefreshes_ = 0;
  frame_->setEnabled(false);
  app_->OnIdle(0);
  EXPECT_TRUE(steps_.empty());
  // The list covers both passes, so exactly one call is expected in total, and it must ask for a
  // pause.
  EXPECT_EQ(pauses, std::vector<bool>{true});
  EXPECT_EQ(markedRefreshes_, 0) << "a disabled frame refreshes no rows";
}

// Fault guarded: with the view bar outside the tool-bar area every idle pass told
// every data window again that its placement had changed.
TEST_F(IdleTest, TheViewBarPlacementIsToldOncePerChange) {
  std::vector<std::string> told;
  int inToolbar = 0;
  Seams().viewBarInToolbar = [&] { return inToolbar; };
  Seams().showSharedViewBar = [&](CMainFrame&, int hide) { told.push_back(hide ? "hide" : "show"); };
  Seams().broadcastToDataWindows = [&](int code) { told.push_back("broadcast " + std::to_string(code)); };
  const struct {
    int inToolbar;
    std::vector<std::string> told;
  } passes[] = {
      {0, {}},
      {0, {}},
      {1, {"show"}},
      {1, {}},
      {0, {"hide", "broadcast 2054"}},
      {0, {}},
  };
  // The first pass tells the windows where the bar stands.
  app_->OnIdle(0);
  int pass = 0;
  for (const auto& p : passes) {
    // The seam captures this variable by reference, so the new value is what the next idle pass
    // sees. Only a change against the previous pass may be told: 0 to 1 shows the bar, 1 to 0
    // hides it and broadcasts 2054, and a repeated value tells nothing.
    inToolbar = p.inToolbar;
    told.clear();
    app_->OnIdle(0);
    EXPECT_EQ(told, p.told) << "pass " << pass++;
  }
}

}  // namespace
