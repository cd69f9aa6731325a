/*
 * Runs a property sheet of two pages, each embedding a screen of two edits, and checks how the
 * keyboard focus moves between the fields and the sheet's own buttons. The fixture builds and
 * shows the sheet before a test and destroys it afterwards, running the queue both times. A page
 * numbers its fields from its first id, so the pages hold 101, 102 and 201, 202.
 */
#include "core/fields/screen_property_sheet.h"
#include "core/fields/tests/fields_fixture.h"
#include "core/fields/tests/widget_support.h"

#include <QLineEdit>
#include <memory>

namespace {

DialogControl Edit(int id, int y) {
  DialogControl c;
  c.id = id;
  c.class_name = "EDIT";
  c.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  c.x = 10;
  c.y = y;
  c.cx = 80;
  c.cy = 12;
  return c;
}

// A page whose screen holds two edits.
class TwoFieldPage : public CProtoViewPage {
 public:
  explicit TwoFieldPage(int firstId) : firstId_(firstId) {}
  bool OnInitDialog() override {
    DialogTemplate t;
    t.style = DS_SETFONT | WS_CHILD;
    t.cx = 120;
    t.cy = 60;
    t.font_name = "MS Sans Serif";
    t.font_point_size = 8;
    t.controls = {Edit(firstId_, 5), Edit(firstId_ + 1, 25)};
    // The page's window is passed as the screen's parent, so the screen is loaded here and not in
    // the constructor.
    screen = PvLoadScreenIndirect(t, GetSafeHwnd(), {});
    EmbedScreen(screen);
    return true;
  }
  QWidget* Field(int n) { return PvGetFieldWindow(screen, firstId_ + n).widget(); }
  PVSCREEN screen = 0;

 private:
  int firstId_;
};

class ScreenSheetTest : public FieldsTest {
 protected:
  void SetUp() override {
    FieldsTest::SetUp();
    sheet = std::make_unique<CProtoViewSheet>("Sheet");
    // The fixture never deletes the pages; these pointers are for looking into them while the
    // sheet lives.
    first = new TwoFieldPage(101);
    second = new TwoFieldPage(201);
    sheet->AddPage(first);
    sheet->AddPage(second);
    ASSERT_TRUE(sheet->Create());
    ASSERT_TRUE(ShowActive(sheet.get()));
    RunQueue();
  }
  void TearDown() override {
    sheet.reset();
    RunQueue();
    FieldsTest::TearDown();
  }
  QWidget* Ok() { return GetDlgItem(HWND(sheet.get()), IDOK).widget(); }

  std::unique_ptr<CProtoViewSheet> sheet;
  TwoFieldPage* first = nullptr;
  TwoFieldPage* second = nullptr;
};

TEST_F(ScreenSheetTest, TabCrossesBetweenTheScreenAndTheSheetButtons) {
  EXPECT_EQ(DialogHelpBlocked, 1);
  EXPECT_EQ(QApplication::focusWidget(), first->Field(0)) << "a shown page focuses its screen's first field";
  first->Field(1)->setFocus();
  Press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Ok()) << "Tab from the last field lands on OK";
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), first->Field(1)) << "Shift+Tab from OK lands on the last field";

  // Going backwards must leave the screen for some sheet control other than OK, and Tab from there
  // must lead back in.
  first->Field(0)->setFocus();
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  QWidget* beforeOk = QApplication::focusWidget();
  EXPECT_NE(beforeOk, first->Field(0));
  EXPECT_NE(beforeOk, Ok());
  Press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), first->Field(0)) << "Tab from the control before OK enters the screen";
}

TEST_F(ScreenSheetTest, AnotherPageFocusesItsFirstFieldAndFocusScreenFieldMovesWithin) {
  ASSERT_TRUE(sheet->SetActivePage(1));
  RunQueue();
  EXPECT_EQ(QApplication::focusWidget(), second->Field(0));
  EXPECT_EQ(FocusScreenField(second->screen, 202), 1);
  EXPECT_EQ(QApplication::focusWidget(), second->Field(1));
  // The focus is in the second page's screen, so the first screen refuses although it has a field
  // 101.
  EXPECT_EQ(FocusScreenField(first->screen, 101), 0) << "only while the focus is inside that screen";
}

TEST(ScreenSheetLife, HelpIsBlockedWhileASheetExists) {
  {
    // The sheet is never created as a window: constructing it is enough to block help, and leaving
    // the scope releases it.
    CProtoViewSheet sheet("Sheet");
    EXPECT_EQ(DialogHelpBlocked, 1);
  }
  EXPECT_EQ(DialogHelpBlocked, 0);
}

}  // namespace
