/*
 * Checks the toolbar base class, its size and placement record and the drawing of button pictures.
 * Settings go through a profile held in memory, where a summary gives the number of bars and each
 * numbered section names its bar by id. Command rules are replaced through the global toolbar
 * seams, which a guard puts back after the test. Pictures come from a generated strip whose
 * colours can be computed, so single pixels tell what was drawn.
 */
#include "toolbars/bar_profile.h"
#include "toolbars/button_drawing.h"
#include "toolbars/crv_tool_bar.h"

#include <QAction>
#include <QMainWindow>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A strip of square pictures, each filled with its own colour on a magenta
// background corner.
QImage Strip(int count, int pixels) {
  QImage strip(count * pixels, pixels, QImage::Format_RGB32);
  strip.fill(QColor(255, 0, 255));
  // A margin of 3 pixels stays magenta: in a 16-pixel picture 3 to 12 are filled, so (0, 0) is
  // background and (8, 8) is picture. Red is ten times the index, 0 for the first picture.
  for (int i = 0; i < count; ++i)
    for (int y = 3; y < pixels - 3; ++y)
      for (int x = 3; x < pixels - 3; ++x) strip.setPixel(i * pixels + x, y, qRgb(10 * i, 100, 200));
  return strip;
}

// Copies the global seams and writes them back at the end of the test, so that hooks capturing the
// test's locals do not outlive them.
class ToolbarSeamsGuard {
 public:
  ToolbarSeamsGuard() : saved_(GetToolbarSeams()) {}
  ~ToolbarSeamsGuard() { GetToolbarSeams() = saved_; }

 private:
  ToolbarSeams saved_;
};

// Text is matched without regard to case, and an unknown text falls back to code 1. A code outside
// the range reads as Unknown Size, which therefore turns into 1 when read back.
TEST(ToolbarInfo, SizeTextsAndCodes) {
  struct Case {
    std::string text;
    int code;
  } const cases[] = {{"Standard", 0}, {"standard", 0}, {"Large", 1}, {"Unknown Size", 1},
                     {"Huge", 1},     {"extra large", 2}, {"EXTRA LARGE", 2}};
  for (const Case& c : cases) EXPECT_EQ(CToolbarInfo::SizeFromText(c.text), c.code) << c.text;
  EXPECT_EQ(CToolbarInfo::SizeText(5), "Unknown Size");
  EXPECT_EQ(CToolbarInfo::SizeText(2), "Extra Large");
  CToolbarInfo info;
  info.inWindow = 1;
  EXPECT_EQ(info.PlacementText(), "In Window");
  EXPECT_EQ(info.PositionText(), "View");
  info.inWindow = 0;
  info.docked = 7;
  EXPECT_EQ(info.PlacementText(), "Unknown Position");
  CToolbarInfo other = info;
  EXPECT_EQ(info.Differs(other), 0);
  other.name = "x";
  EXPECT_EQ(info.Differs(other), 1);
  other.Reset();
  EXPECT_EQ(other.docked, 1);
  EXPECT_EQ(other.sizeChangeable, 1);
  EXPECT_TRUE(other.name.empty());
}

// The two setters treat an unknown code differently: 5 ends at 16 pixels through SetSizeCode and
// at 32 through StoreSizeCode.
TEST(CrvToolBar, SizeCodesAndStoredSize) {
  CCrvToolBar bar(360);
  bar.SetSizeCode(5);
  EXPECT_EQ(bar.ButtonPixels(), 16);
  bar.StoreSizeCode(5);
  EXPECT_EQ(bar.ButtonPixels(), 32);
  bar.SetSizeCode(1);
  EXPECT_EQ(bar.GetSizeCode(), 1);
}

// With the flag off SetName is ignored and the default name stays, while LoadSettings takes the
// stored name and leaves the flag off.
TEST(CrvToolBar, NameFlagGuardsRenaming) {
  CCrvToolBar bar(360);
  bar.SetNameTitle(false);
  bar.SetName("Other");
  EXPECT_EQ(bar.GetName(), "Crv Toolbar");
  // The stored name applies all the same.
  MemoryBarProfile profile;
  profile.WriteInt("Toolbars-Summary", "Bars", 1);
  profile.WriteInt("Toolbars-Bar0", "BarID", 360);
  profile.WriteString("Toolbars-Bar0", "Name", "Stored");
  bar.LoadSettings(profile, "Toolbars");
  EXPECT_EQ(bar.GetName(), "Stored");
  EXPECT_FALSE(bar.IsNameTitle());
}

// Id 0 finds no section even though Bar0 holds a 0, so bars without an id cannot share one. Bar
// 360 is not listed at all.
TEST(CrvToolBar, StateSectionNeedsTheBarsOwnNonZeroId) {
  MemoryBarProfile profile;
  profile.WriteInt("Toolbars-Summary", "Bars", 2);
  profile.WriteInt("Toolbars-Bar0", "BarID", 0);
  profile.WriteInt("Toolbars-Bar1", "BarID", 256);
  CCrvToolBar zero(0), action(256), standard(360);
  EXPECT_EQ(zero.FindStateSection(profile, "Toolbars"), "");
  EXPECT_EQ(action.FindStateSection(profile, "Toolbars"), "Toolbars-Bar1");
  // No section: nothing written, first-start values read.
  standard.SaveSettings(profile, "Toolbars");
  EXPECT_FALSE(profile.Has("Toolbars-Bar0", "Name"));
  // Switched off first, so that finding tooltips on afterwards proves the load set the default
  // instead of leaving the value alone.
  standard.SetTooltips(false);
  standard.LoadSettings(profile, "Toolbars");
  EXPECT_TRUE(standard.HasTooltips());
}

TEST(CrvToolBar, OwnValuesSavedAndRead) {
  MemoryBarProfile profile;
  profile.WriteInt("Toolbars-Summary", "Bars", 1);
  profile.WriteInt("Toolbars-Bar0", "BarID", 154);
  CCrvToolBar bar(154);
  bar.EnableBackgroundColor(true);
  bar.SetBackgroundColor(0x00336699);
  bar.SetName("Icons");
  bar.SetTooltips(false);
  bar.SetWantVisible(false);
  bar.hide();
  bar.SaveSettings(profile, "Toolbars");
  EXPECT_EQ(profile.GetString("Toolbars-Bar0", "Tooltips", ""), "No");
  EXPECT_EQ(profile.GetString("Toolbars-Bar0", "Want Visible", ""), "No");
  EXPECT_EQ(profile.GetString("Toolbars-Bar0", "Position", ""), "Toolbar");

  CCrvToolBar again(154);
  again.EnableBackgroundColor(true);
  // Overwrites the saved No with an oddly cased yes, which must still be read as yes.
  profile.WriteString("Toolbars-Bar0", "Tooltips", "yES");
  again.LoadSettings(profile, "Toolbars");
  EXPECT_EQ(again.GetName(), "Icons");
  EXPECT_TRUE(again.HasTooltips());
  EXPECT_EQ(again.BackgroundColor(), 0x00336699u);
  MainFrameStartupFlag = 1;
  EXPECT_FALSE(again.IsWantVisible());
  // The flag is global, so it goes back to 0 for the tests that follow.
  MainFrameStartupFlag = 0;
}

TEST(CrvToolBar, ButtonsFollowTheCommandRules) {
  ToolbarSeamsGuard guard;
  int refusals = 0;
  // Covers the three answers: 0 refuses 33048, 1 allows 33047, and -1, no rule, leaves 34111
  // enabled.
  GetToolbarSeams().commandAllowed = [](unsigned command) { return command == 33048 ? 0 : command == 33047 ? 1 : -1; };
  GetToolbarSeams().refuse = [&] { ++refusals; };
  QMainWindow frame;
  auto* bar = new CCrvToolBar(360, &frame);
  frame.addToolBar(bar);
  // Four entries need only three pictures, since the separator takes none. It still counts as a
  // position, so 34111 is button 3.
  bar->SetBitmapButtons({33047, 33048, 0, 34111}, Strip(3, 16), 16);
  bar->SetSizeCode(0);
  CCmdTarget routing;
  bar->OnUpdateCmdUI(&routing, false);
  EXPECT_TRUE(bar->GetButtonAction(0)->isEnabled());
  EXPECT_FALSE(bar->GetButtonAction(1)->isEnabled()) << "a greyed command's button is disabled";
  EXPECT_TRUE(bar->GetButtonAction(3)->isEnabled());
  // A click that arrives before the idle update is refused all the same.
  bar->GetButtonAction(1)->setEnabled(true);
  bar->GetButtonAction(1)->trigger();
  EXPECT_EQ(refusals, 1);
  bar->GetButtonAction(0)->trigger();
  EXPECT_EQ(refusals, 1);
}

// The bar has no buttons, so no point can hit one: the index is -1 and the drop query answers 0.
TEST(CrvToolBar, DropQueryOverGapOrEmptyBarAnswersNothing) {
  QMainWindow frame;
  auto* bar = new CCrvToolBar(360, &frame);
  frame.addToolBar(bar);
  EXPECT_EQ(bar->ButtonFromPoint(QPoint(1, 1)), -1);
  EXPECT_EQ(bar->QueryDrop(QPoint(1, 1)), 0);
}

// Asking for picture 2 of a strip of two gives a null image. Leaving out the corner pixel's colour
// or naming magenta has the same effect here: white shows through at (0, 0), and (8, 8) gets the
// picture.
TEST(ButtonDrawing, TransparentColourIsLeftOut) {
  const QImage strip = Strip(2, 16);
  EXPECT_EQ(ScaleButtonBitmap(strip, 1, 16, 32).size(), QSize(32, 32));
  EXPECT_TRUE(ScaleButtonBitmap(strip, 2, 16, 16).isNull());
  QImage target(16, 16, QImage::Format_RGB32);
  for (const long colour : {kCornerPixelColour, 0x00FF00FFL}) {
    target.fill(Qt::white);
    QPainter painter(&target);
    DrawTransparentBitmap(painter, strip.copy(0, 0, 16, 16), 0, 0, colour);
    painter.end();
    EXPECT_EQ(target.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(8, 8), qRgb(0, 100, 200));
  }
  target.fill(Qt::white);
  QPainter painter(&target);
  // The plain copy leaves nothing out, so the magenta corner replaces the white ground.
  DrawTransparentBitmap(painter, strip.copy(0, 0, 16, 16), 0, 0, kPlainCopy);
  painter.end();
  EXPECT_EQ(target.pixel(0, 0), qRgb(255, 0, 255));
}

}  // namespace
