#include "toolbars/bar_profile.h"
#include "toolbars/frame_bars.h"
#include "toolbars/view_bars.h"
#include "framework/base_view.h"

#include <QMainWindow>
#include <QApplication>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

#include <QToolBar>

namespace {

// A main window with the frame's bars, made and restored from a profile as at a
// program start.
struct ShownFrame {
  ShownFrame(const BarProfile& profile) : bars(window) {
    window.resize(800, 600);
    EXPECT_TRUE(bars.CreateToolbars(profile, "Toolbars"));
    bars.LoadToolbarState(profile, "Toolbars");
    window.show();
    QApplication::processEvents();
  }
  QMainWindow window;
  FrameBars bars;
};

TEST(FrameBars, CustomBarCountIsClampedToThirty) {
  // Regression: a stored count above 30 gave custom bar 41 the Standard bar's id 360.
  struct Case {
    int stored, made;
  } const cases[] = {{-3, 0}, {0, 0}, {3, 3}, {30, 30}, {45, 30}};
  for (const Case& c : cases) {
    MemoryBarProfile profile;
    profile.WriteInt("Toolbars-Summary", "Number Of Custom Bars", c.stored);
    ShownFrame frame(profile);
    const auto custom = frame.bars.CustomBars();
    ASSERT_EQ(static_cast<int>(custom.size()), c.made) << c.stored;
    for (std::size_t i = 0; i < custom.size(); ++i) {
      EXPECT_EQ(custom[i]->BarId(), 320 + i);
      EXPECT_TRUE(custom[i]->IsCustomBar());
    }
    if (c.made) EXPECT_EQ(custom.back()->GetName(), "Custom " + std::to_string(c.made));
    EXPECT_EQ(frame.bars.FindBar(360), frame.bars.Standard());
  }
}

TEST(FrameBars, CustomBarNameTakesOnlyWhatItsTextAsksFor) {
  // Regression: the name text, a printf format from the message file, went to
  // snprintf unchecked, so a text asking for a string read the number as an address.
  struct Case {
    const char* text;
    const char* name;
  } const cases[] = {{"Custom %d", "Custom 2"}, {"Bar %s", "Bar ?"}, {"Bar %d of %d", "Bar 2 of "}};
  const ToolbarSeams saved = GetToolbarSeams();
  for (const Case& c : cases) {
    GetToolbarSeams().text = [&c](int number) { return number == 34218 ? std::string(c.text) : std::string(); };
    MemoryBarProfile profile;
    profile.WriteInt("Toolbars-Summary", "Number Of Custom Bars", 2);
    ShownFrame frame(profile);
    const auto custom = frame.bars.CustomBars();
    ASSERT_EQ(custom.size(), 2u) << c.text;
    EXPECT_EQ(custom[1]->GetName(), c.name) << c.text;
  }
  GetToolbarSeams() = saved;
}

TEST(FrameBars, FirstStartShowsTheBarsAtLargeSize) {
  MemoryBarProfile profile;
  ShownFrame frame(profile);
  EXPECT_FALSE(frame.bars.Standard()->isHidden());
  EXPECT_FALSE(frame.bars.StatusIndicator()->isHidden());
  EXPECT_EQ(frame.bars.Standard()->ButtonPixels(), 24);
  EXPECT_EQ(frame.window.toolBarArea(frame.bars.Standard()), Qt::TopToolBarArea);
  EXPECT_GT(frame.bars.Standard()->GetButtonCount(), 0);
}

TEST(FrameBars, VisibilityAndDockedSideSurviveARestart) {
  MemoryBarProfile profile;
  {
    ShownFrame first(profile);
    first.window.addToolBar(Qt::LeftToolBarArea, first.bars.Standard());
    EXPECT_TRUE(first.bars.OnBarToggle(200));  // hides the Status Indicator
    EXPECT_FALSE(first.bars.IsBarShown(200));
    first.bars.Standard()->ApplySizeCode(kSizeExtraLarge);
    first.bars.SaveToolbarState(profile, "Toolbars");
    // Saving leaves the bars as they were.
    EXPECT_FALSE(first.bars.Standard()->isHidden());
  }
  EXPECT_EQ(profile.GetString("Toolbars-Bar1", "Want Visible", ""), "No");
  ShownFrame second(profile);
  EXPECT_EQ(second.window.toolBarArea(second.bars.Standard()), Qt::LeftToolBarArea);
  EXPECT_FALSE(second.bars.Standard()->isHidden());
  EXPECT_TRUE(second.bars.StatusIndicator()->isHidden());
  EXPECT_EQ(second.bars.Standard()->GetSizeCode(), kSizeExtraLarge);
  EXPECT_FALSE(second.bars.OnBarToggle(197)) << "no bar has id 197: the command goes on";
}

// The tool-bar menu's "View" did nothing while the view bars sat in each window:
// it brings them into the tool-bar area, and then shows and hides them there.
TEST(FrameBars, TheViewItemBringsTheViewBarsIntoTheToolBarArea) {
  MemoryBarProfile profile;
  ShownFrame frame(profile);
  ASSERT_EQ(GetViewBarInWindows(), 1) << "a first start keeps them in each window";
  EXPECT_FALSE(frame.bars.IsBarShown(183));
  EXPECT_TRUE(frame.bars.OnBarToggle(183));
  EXPECT_EQ(GetViewBarInWindows(), 0);
  EXPECT_TRUE(frame.bars.IsBarShown(183));
  EXPECT_TRUE(frame.bars.OnBarToggle(183));
  EXPECT_FALSE(frame.bars.IsBarShown(183)) << "hidden in the tool-bar area";
  EXPECT_EQ(GetViewBarInWindows(), 0);
  EXPECT_TRUE(frame.bars.OnBarToggle(183));
  EXPECT_TRUE(frame.bars.IsBarShown(183));
  frame.bars.SharedViewBar()->SetPlacement(true);
}

// Qt's window state with one bar marked floating, as Qt saves a bar that the user
// dragged off the frame: after the bar's name come its shown byte, its position
// and preferred size, then two words of geometry whose lowest bit is "floating".
QByteArray FloatInState(QByteArray state, const QString& objectName) {
  QByteArray name;
  for (const QChar c : objectName) {
    name.append(char(c.unicode() >> 8));
    name.append(char(c.unicode() & 0xFF));
  }
  const qsizetype at = state.indexOf(name);
  if (at < 0) return {};
  const qsizetype geometry = at + name.size() + 1 + 4 + 4;
  const quint32 words[2] = {1u | (200u << 1) | (150u << 16), 300u | (40u << 16)};
  for (int w = 0; w < 2; ++w)
    for (int b = 0; b < 4; ++b) state[geometry + w * 4 + b] = char((words[w] >> (24 - 8 * b)) & 0xFF);
  return state;
}

TEST(FrameBars, FloatingBarSurvivesARestart) {
  MemoryBarProfile profile;
  {
    ShownFrame first(profile);
    const QByteArray floated = FloatInState(first.window.saveState(), "Bar360");
    ASSERT_FALSE(floated.isEmpty());
    ASSERT_TRUE(first.window.restoreState(floated));
    ASSERT_TRUE(first.bars.Standard()->isFloating());
    first.bars.SaveToolbarState(profile, "Toolbars");
  }
  EXPECT_EQ(profile.GetString("Toolbars-Bar0", "Floating", ""), "Yes");
  ShownFrame second(profile);
  EXPECT_TRUE(second.bars.Standard()->isFloating());
  EXPECT_FALSE(second.bars.Standard()->isHidden());
  CToolbarInfo info;
  second.bars.Standard()->GetInfo(info);
  EXPECT_EQ(info.docked, 0);
  EXPECT_EQ(info.PlacementText(), "Floating");
}

TEST(FrameBars, FloatingOrDockedChosenInThePropertiesSurvivesARestart) {
  // Fault guarded: the Toolbar Properties' Floating and Docked choices changed
  // nothing: the bar stayed where it was.
  MemoryBarProfile profile;
  for (const int docked : {0, 1}) {
    {
      ShownFrame frame(profile);
      CCrvToolBar* standard = frame.bars.Standard();
      if (!standard->isFloating()) frame.window.addToolBar(Qt::BottomToolBarArea, standard);
      CToolbarInfo info;
      standard->GetInfo(info);
      info.docked = docked;
      frame.bars.ApplyToolbarInfo(*standard, info);
      QApplication::processEvents();
      EXPECT_EQ(standard->isFloating(), docked == 0) << docked;
      EXPECT_FALSE(standard->isHidden()) << docked;
      EXPECT_EQ(frame.window.toolBarArea(standard), Qt::BottomToolBarArea) << docked << ": the side it was docked on";
      frame.bars.SaveToolbarState(profile, "Toolbars");
    }
    ShownFrame again(profile);
    EXPECT_EQ(again.bars.Standard()->isFloating(), docked == 0) << docked << " after a restart";
    EXPECT_FALSE(again.bars.Standard()->isHidden()) << docked << " after a restart";
  }
}

TEST(FrameBars, StartedMinimisedAFloatingBarWaitsForTheRestore) {
  MemoryBarProfile profile;
  {
    ShownFrame first(profile);
    ASSERT_TRUE(first.window.restoreState(FloatInState(first.window.saveState(), "Bar360")));
    first.bars.SaveToolbarState(profile, "Toolbars");
  }
  QMainWindow window;
  FrameBars bars(window);
  ASSERT_TRUE(bars.CreateToolbars(profile, "Toolbars"));
  bars.SetHideFloatingBars(true);
  bars.LoadToolbarState(profile, "Toolbars");
  EXPECT_TRUE(bars.Standard()->isFloating());
  EXPECT_TRUE(bars.Standard()->isHidden()) << "not shown over the desktop";
  EXPECT_TRUE(bars.Standard()->WantsVisible());
  EXPECT_FALSE(bars.StatusIndicator()->isHidden()) << "docked bars show with the frame";
  MemoryBarProfile saved;
  bars.SaveToolbarState(saved, "Toolbars");
  EXPECT_EQ(saved.GetString("Toolbars-Bar0", "Want Visible", ""), "Yes") << "an exit while minimised keeps it";
  bars.ShowHeldBackBars();
  EXPECT_FALSE(bars.Standard()->isHidden());
  EXPECT_FALSE(bars.HidesFloatingBars());
}

TEST(FrameBars, LoadingTheStateAgainKeepsShownBarsShown) {
  // Regression: a second load after the start-up read the bars' wishes from their
  // windows, which restoring Qt's state had just hidden.
  MemoryBarProfile profile;
  {
    ShownFrame first(profile);
    first.bars.SaveToolbarState(profile, "Toolbars");
  }
  ShownFrame second(profile);
  second.bars.LoadToolbarState(profile, "Toolbars");
  EXPECT_FALSE(second.bars.Standard()->isHidden());
  EXPECT_FALSE(second.bars.StatusIndicator()->isHidden());
}

TEST(FrameBars, DamagedLayoutKeepsTheFirstDocking) {
  MemoryBarProfile profile;
  profile.WriteInt("Toolbars-Summary", "Layout Parts", 1);
  profile.WriteString("Toolbars-Summary", "Layout 0", "zz00ff");
  ShownFrame frame(profile);
  EXPECT_EQ(frame.window.toolBarArea(frame.bars.Standard()), Qt::TopToolBarArea);
  EXPECT_FALSE(frame.bars.Standard()->isHidden());
}

// The shown bars of the top area.
std::vector<QToolBar*> TopBars(const ShownFrame& frame) {
  std::vector<QToolBar*> bars;
  for (QToolBar* bar : frame.window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
    if (frame.window.toolBarArea(bar) == Qt::TopToolBarArea && bar->isVisible()) bars.push_back(bar);
  return bars;
}

void Settle() {
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

// Regression: the bars stayed on one row, so those at the right were cut off by a
// narrow frame.
TEST(FrameBars, BarsWrapToAnotherRowWhenTheFrameIsNarrow) {
  MemoryBarProfile profile;
  ShownFrame frame(profile);
  for (int width : {700, 1000, 5000}) {
    frame.window.resize(width, 600);
    Settle();
    std::set<int> rows;
    for (QToolBar* bar : TopBars(frame)) {
      rows.insert(bar->y());
      EXPECT_GE(bar->width(), bar->sizeHint().width()) << width << " " << bar->windowTitle().toStdString();
      EXPECT_LE(bar->geometry().right(), width) << width << " " << bar->windowTitle().toStdString();
    }
    if (width == 5000) {
      EXPECT_EQ(rows.size(), 1u) << "wide enough for one row";
    } else {
      EXPECT_GT(rows.size(), 1u) << width;
    }
  }
  // The rows a narrow frame needed are not kept as the user's layout.
  frame.window.resize(700, 600);
  Settle();
  frame.bars.SaveToolbarState(profile, "Toolbars");
  ShownFrame wide(profile);
  wide.window.resize(5000, 600);
  Settle();
  std::set<int> rows;
  for (QToolBar* bar : TopBars(wide)) rows.insert(bar->y());
  EXPECT_EQ(rows.size(), 1u);
}

}  // namespace
