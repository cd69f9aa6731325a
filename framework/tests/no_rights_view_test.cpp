// The notice shown in place of content the user may not see.

#include "framework/no_rights_view.h"

#include "core/file_paths.h"
#include "core/text_store.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Renders NoRightsPanel into an image and sends it a mouse press, then checks the pixels and what
// its parent window receives. SetUp sets the program folder and opens the text store before a
// panel exists, and TearDown undoes both in reverse order. Paint gives each check its own image,
// so two renderings of one panel can be compared as a whole.
class NoRightsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolder(CRV_PROGRAM_DIR);
    ASSERT_EQ(OpenTextStore(), 0);
  }
  void TearDown() override {
    CloseTextStore();
    SetProgramFolder(nullptr);
  }

  static QImage Paint(NoRightsPanel& panel) {
    QImage image(panel.size(), QImage::Format_RGB32);
    panel.render(&image);
    return image;
  }
};

TEST_F(NoRightsPanelTest, PaintsItsTextOnTheNoticeColourAndFollowsANewTextId) {
  NoRightsPanel panel;
  panel.resize(300, 80);
  EXPECT_EQ(panel.GetTextId(), kNoRightsText);
  const QImage rights = Paint(panel);
  const QColor notice(0, 128, 255);
  EXPECT_EQ(rights.pixelColor(0, 0), notice);
  EXPECT_EQ(rights.pixelColor(299, 79), notice);
  bool text = false;
  // Both loops stop at the first pixel that differs from the background, so one drawn pixel of
  // text is enough.
  for (int x = 10; x < 200 && !text; ++x)
    for (int y = 10; y < 30 && !text; ++y) text = rights.pixelColor(x, y) != notice;
  EXPECT_TRUE(text) << "the text is drawn from (10, 10)";

  panel.SetTextId(34260);
  EXPECT_NE(Paint(panel), rights) << "another text at the next paint";
}

TEST_F(NoRightsPanelTest, AClickDoesNotReachTheWindowsBehindIt) {
  // Qt passes a mouse press that a child widget ignores on to its parent, so a count above 0 would
  // mean the panel had let the click through.
  struct Owner : QWidget {
    int presses = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
  } owner;
  auto* panel = new NoRightsPanel(&owner);
  panel->resize(100, 40);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(panel, &press);
  EXPECT_EQ(owner.presses, 0);
  EXPECT_EQ(panel->focusPolicy(), Qt::NoFocus);
}

}  // namespace
