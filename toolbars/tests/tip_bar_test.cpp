// The Smart Tip bar's tips, their spacing and the click on its bulb; the Action
// bar's sizes and drops.

#include "toolbars/tip_bar.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A bar whose clock the test moves.
struct TipBar {
  // The clock reads now through this, so a test moves time by changing now once the bar exists.
  // The size is set here because the tests that never name one still need a bar with a laid-out
  // box.
  TipBar() {
    bar.clock = [this] { return now; };
    bar.SetButtonSize(24);
  }
  // Stands before bar, so it is set before the bar is built and is still there while the bar is
  // destroyed.
  int64_t now = 1800000000;  // 2027
  MainToolBar bar;
};

// A second tip that follows a shown general tip by secondsLater. If shown is false, the first tip
// must stay.
struct SpacingCase {
  const char* name;
  int kind;
  bool force;
  int secondsLater;
  bool shown;
};

// The spacing between general tips is two minutes, counted from the last one shown: at 119 seconds
// the new tip is refused, at 120 it is taken. Force lifts the wait, and so does a kind other than
// general, which is why the remaining rows use one second.
const SpacingCase kSpacingCases[] = {
    {"a general tip within two minutes of the last waits", kGeneralTip, false, 119, false},
    {"a general tip two minutes later shows", kGeneralTip, false, 120, true},
    {"a forced general tip shows at once", kGeneralTip, true, 1, true},
    {"a list-selection tip shows at once", 2, false, 1, true},
    {"a dragging tip shows at once", 3, false, 1, true},
    {"a tip without a kind shows at once", kNoTipKind, false, 1, true},
};

// Each case builds its own bar, so no case inherits the time of an earlier tip. The first tip is
// general and unforced and must still show, as there is nothing before it to keep a distance from.
TEST(SmartTipBar, OnlyGeneralTipsKeepTheirSpacing) {
  for (const SpacingCase& c : kSpacingCases) {
    TipBar tips;
    tips.bar.SetTipText("first", false, kGeneralTip);
    ASSERT_EQ(tips.bar.TipText(), "first") << "the first general tip always shows";
    tips.now += c.secondsLater;
    tips.bar.SetTipText("second", c.force, c.kind);
    // A refused tip must leave both the old text and the old kind. In the 119-second row the two
    // tips are of the same kind, so there the text alone tells them apart.
    EXPECT_EQ(tips.bar.TipText() == "second", c.shown) << c.name;
    EXPECT_EQ(tips.bar.TipKind(), c.shown ? c.kind : kGeneralTip) << c.name;
  }
}

TEST(SmartTipBar, TheTipFontNameIsReadAsTheProgramsOwnBytes) {
  // Regression: the face name, Windows-1252 bytes, was read as UTF-8, so an
  // accented name became a replacement character.
  const ToolbarSeams saved = GetToolbarSeams();
  // Byte E9 is the accented e in Windows-1252 but no valid UTF-8 when a space follows it. The bar
  // has to read the face name while TipBar is being built, because the seams are put back before
  // the font is checked. Restoring them that early also keeps a failed check from leaving this
  // text source to later tests.
  GetToolbarSeams().text = [](int number) { return number == 34371 ? std::string("Caf\xE9 Sans") : std::string(); };
  TipBar tips;
  GetToolbarSeams() = saved;
  EXPECT_EQ(tips.bar.TipBox()->font().family(), QString::fromUtf8("Caf\u00e9 Sans"));
}

// The empty tip is forced and has another kind, so neither force nor kind may carry it past the
// test for emptiness. The old kind must stay as well, since a click on the bulb goes by it.
TEST(SmartTipBar, AnEmptyTextChangesNothing) {
  TipBar tips;
  tips.bar.SetTipText("kept", true, 2);
  tips.bar.SetTipText("", true, 3);
  EXPECT_EQ(tips.bar.TipText(), "kept");
  EXPECT_EQ(tips.bar.TipKind(), 2);
}

// Both texts are broken by hand, so the line count depends on neither the font nor the width of
// the box: two lines leave the scroll bar off, a third turns it on.
TEST(SmartTipBar, TheScrollBarServesOnlyATextOfMoreThanTwoLines) {
  TipBar tips;
  tips.bar.SetTipText("one\ntwo", true, 2);
  EXPECT_FALSE(tips.bar.TipScrollEnabled());
  tips.bar.SetTipText("one\ntwo\nthree", true, 2);
  EXPECT_TRUE(tips.bar.TipScrollEnabled());
}

// Regression: a face with more leading than the box was made for showed a line
// and a half, so the tip seemed to end mid-sentence.
TEST(SmartTipBar, TwoWholeLinesOfTheTipFitTheBox) {
  TipBar tips;
  tips.bar.show();
  for (int pixels : {16, 24, 32}) {
    tips.bar.SetButtonSize(pixels);
    tips.bar.SetTipText("You can sort the list by any column: click its heading once for one way and again for "
                        "the other, and the arrow in the heading shows which way the rows run now.",
                        true, 2);
    QTextEdit* box = tips.bar.TipBox();
    QTextDocument* document = box->document();
    // The size itself is not used. Asking for it makes the document finish its layout, without
    // which the line count and line positions read below could be missing or out of date.
    document->documentLayout()->documentSize();
    const QTextLayout* layout = document->begin().layout();
    // The text must wrap to three lines or more at every size. With fewer, the scroll bar would
    // rightly be off and the check of the second line would prove little.
    ASSERT_GE(layout->lineCount(), 3) << pixels;
    const QTextLine second = layout->lineAt(1);
    const qreal top = document->documentLayout()->blockBoundingRect(document->begin()).top();
    // A line's y counts from its block, so the block's top is added to get the second line's lower
    // edge in the document. That edge may touch the bottom of the viewport but not pass it.
    EXPECT_LE(top + second.y() + second.height(), box->viewport()->height()) << pixels;
    EXPECT_TRUE(tips.bar.TipScrollEnabled()) << pixels;
  }
}

// The bar and box sizes expected for one button size, in pixels. The box is 35 narrower than the
// bar in each of the rows below.
struct SizeCase {
  int pixels;
  QSize bar, box;
  bool largeFont;
};

// One bar goes through the sizes in turn, so each layout is reached by a change from another one.
// The last row, 20, is none of the three known sizes and must get the layout of 24, here coming
// down from the wider bar of 32.
TEST(SmartTipBar, EachButtonSizeHasItsLayoutAndTheTipStays) {
  const SizeCase cases[] = {{16, {350, 32}, {315, 26}, false},
                            {24, {350, 40}, {315, 32}, true},
                            {32, {430, 40}, {395, 32}, true},
                            {20, {350, 40}, {315, 32}, true}};
  TipBar tips;
  // The accented byte makes the check stricter: a new size that sent the text through a wrong
  // encoding would change it, while plain ASCII would come through unharmed.
  tips.bar.SetTipText("Caf\xE9 tip", true, 2);
  for (const SizeCase& c : cases) {
    tips.bar.SetButtonSize(c.pixels);
    EXPECT_EQ(tips.bar.BarSize(), c.bar) << c.pixels;
    EXPECT_EQ(tips.bar.TipBox()->size(), c.box) << c.pixels;
    EXPECT_EQ(tips.bar.UsesLargeFont(), c.largeFont) << c.pixels;
    EXPECT_EQ(tips.bar.TipText(), "Caf\xE9 tip") << "the tip survives the new size";
  }
}

// One click and the requests it must cause. The frame is asked for a kind of tip, the view just
// for its next one, so the frame's requests are kept as a list and the view's as a count.
struct ClickCase {
  const char* name;
  QPoint at;
  bool ctrl;
  int shownKind;  // the kind of the tip shown before the click
  bool viewActive;
  std::vector<int> frameKinds;  // the frame's tips asked for
  int viewTips;
};

// Ctrl goes before the kind shown: with kind 2 on the bar the frame is still asked for a general
// tip. The last two rows mark the bulb's edge, where 26 is inside and 27 is outside.
const ClickCase kClickCases[] = {
    {"Ctrl brings a general tip", {10, 10}, true, 2, true, {kGeneralTip}, 0},
    {"the kind shown brings its next tip", {10, 10}, false, 3, true, {3}, 0},
    {"a tip without a kind asks the active view", {10, 10}, false, kNoTipKind, true, {}, 1},
    {"without a view a general tip", {10, 10}, false, kNoTipKind, false, {kGeneralTip}, 0},
    {"the bulb's far corner still counts", {26, 26}, false, 2, true, {2}, 0},
    {"beside the bulb nothing happens", {27, 10}, false, 2, true, {}, 0},
};

TEST(SmartTipBar, AClickOnTheBulbBringsTheNextTip) {
  for (const ClickCase& c : kClickCases) {
    TipBar tips;
    std::vector<int> frameKinds;
    int viewTips = 0;
    tips.bar.showNextFrameTip = [&](int kind) { frameKinds.push_back(kind); };
    // The result tells the bar whether a view took the request. With no active view it is false,
    // and the bar must then ask the frame for a general tip, or the click would do nothing.
    tips.bar.showNextViewTip = [&] {
      if (!c.viewActive) return false;
      ++viewTips;
      return true;
    };
    // Sets the kind that the click goes by.
    tips.bar.SetTipText("shown", true, c.shownKind);
    tips.bar.ClickAt(c.at, c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
    EXPECT_EQ(frameKinds, c.frameKinds) << c.name;
    EXPECT_EQ(viewTips, c.viewTips) << c.name;
  }
}

// ---- The Action bar -------------------------------------------------------------------------

TEST(ActionBar, SizeCodesLoadTheirButtonSets) {
  // The code picks the bitmap set as 256 plus the code, while the pixel sizes 16, 24 and 32 come
  // with the loaded set. The number of buttons must not depend on the size.
  const std::pair<int, int> cases[] = {{kSizeStandard, 16}, {kSizeLarge, 24}, {kSizeExtraLarge, 32}};
  for (const auto& [code, pixels] : cases) {
    FrameToolBar bar;
    EXPECT_EQ(bar.ApplySizeCode(code), 1);
    EXPECT_EQ(ActionBarBitmapSet(code), 256 + code);
    EXPECT_EQ(bar.ButtonPixels(), pixels);
    EXPECT_EQ(bar.GetButtonCount(), 10) << "eight buttons and two separators";
  }
}

// A dragged item dropped on an Action button, with what decides on it: the active window's kind
// and two rights of the user. The command sent can differ from the button's own.
struct DropCase {
  const char* name;
  unsigned button;
  int activeKind;
  bool mail, mayAddNotes;
  unsigned sent;  // 0: refused
};

// Phone and timer are the two buttons whose command is exchanged, such as 32794 for 10212. The
// last two rows grant both rights, so their refusal can come from nothing but the active window's
// kind, 10, or the unknown button.
const DropCase kDropCases[] = {
    {"phone takes the older core's command", 32794, 0, false, false, 10212},
    {"timer takes the older core's command", 34146, 0, false, false, 10237},
    {"a letter", 33314, 0, false, false, 33314},
    {"a fax", 33315, 0, false, false, 33315},
    {"an envelope", 33311, 0, false, false, 33311},
    {"a label", 33312, 0, false, false, 33312},
    {"e-mail without a mail system is refused", 34147, 0, false, false, 0},
    {"e-mail with a mail system", 34147, 0, true, false, 34147},
    {"a note without the right to add notes is refused", 33403, 0, true, false, 0},
    {"a note with the right", 33403, 0, true, true, 33403},
    {"nothing while the E-mail window is active", 33314, 10, true, true, 0},
    {"a command of no Action button is refused", 33047, 0, true, true, 0},
};

TEST(ActionBar, DropsByButton) {
  for (const DropCase& c : kDropCases) {
    FrameToolBar bar;
    std::vector<unsigned> sent;
    bar.activeViewKind = [&] { return c.activeKind; };
    bar.mailSystemsInstalled = [&] { return c.mail; };
    bar.userMayAddNotes = [&] { return c.mayAddNotes; };
    bar.sendCommand = [&](unsigned command) { sent.push_back(command); };
    // The question and the drop must agree, or the cursor would promise a drop that is then
    // refused. The list is compared after both calls and holds at most one command, so asking must
    // send nothing.
    EXPECT_EQ(bar.CanDropOnCommand(c.button), c.sent != 0) << c.name;
    EXPECT_EQ(bar.DropOnCommand(c.button), c.sent != 0 ? 1 : 0) << c.name;
    EXPECT_EQ(sent, c.sent ? std::vector<unsigned>{c.sent} : std::vector<unsigned>{}) << c.name;
  }
}

}  // namespace
