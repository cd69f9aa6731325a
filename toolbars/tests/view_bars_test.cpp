#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/menus.h"
#include "toolbars/bar_profile.h"
#include "toolbars/frame_bars.h"
#include "toolbars/view_bars.h"
#include "addressbook/windows/view_bar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <map>
#include <gtest/gtest.h>

namespace {

// A data view with a list window and a view bar made as the program makes it,
// holding a caption's combo and a button.
class PlainView : public CBaseView {
 public:
  explicit PlainView(QWidget* parent) {
    setParent(parent);
    resize(400, 300);
    RegisterListWindowClasses();
    ResetItemList();
    ListWindowCreation creation;
    creation.columnCount = 1;
    list = CreateListWindow(GetSafeHwnd(), creation);
    ResetItemList();
    OnInitialUpdate();
    host = qobject_cast<ViewBarHost*>(GetViewBar().widget());
    if (host) {
      combo = new QComboBox(host);
      host->Row()->addWidget(combo);
      button = new QToolButton(host);
      button->setObjectName(QStringLiteral("33222"));
      host->Row()->addWidget(button);
      host->show();
    }
  }
  int ListTop() const { return list.widget()->y(); }
  HWND list;
  ViewBarHost* host = nullptr;
  QComboBox* combo = nullptr;
  QToolButton* button = nullptr;
};

// A main window with the shared view bar and two data views, the view bars first
// in each window.
struct ViewFrame {
  ViewFrame() {
    SetViewBarInWindows(1);
    GetFrameworkSeams().createViewBar = [](HWND view, bool visible) {
      auto* host = new ViewBarHost(view.widget());
      host->setVisible(visible);
      return HWND(host);
    };
    window.resize(800, 600);
    shared = new CMDIToolsBar(&window);
    window.addToolBar(Qt::TopToolBarArea, shared);
    shared->QToolBar::setVisible(false);
    auto* centre = new QWidget(&window);
    window.setCentralWidget(centre);
    first = new PlainView(centre);
    second = new PlainView(centre);
    shared->activeView = [this] { return active; };
    shared->broadcast = [this](int code) {
      codes.push_back(code);
      for (PlainView* view : {first, second}) view->OnViewBarNotify(code);
    };
    window.show();
    QApplication::processEvents();
    for (PlainView* view : {first, second}) view->LayoutViewBar();
  }
  ~ViewFrame() {
    SetViewBarInWindows(1);
    GetFrameworkSeams().createViewBar = nullptr;
  }
  QMainWindow window;
  CMDIToolsBar* shared = nullptr;
  PlainView* first = nullptr;
  PlainView* second = nullptr;
  CBaseView* active = nullptr;
  std::vector<int> codes;
};

TEST(ViewBars, EachViewShowsItsBarAboveItsList) {
  ViewFrame frame;
  PlainView& view = *frame.first;
  ASSERT_NE(view.host, nullptr);
  EXPECT_EQ(view.host->parentWidget(), &view);
  EXPECT_FALSE(view.host->isHidden());
  EXPECT_EQ(view.host->geometry(), QRect(0, 0, view.width(), view.GetViewBarHeight()));
  EXPECT_EQ(view.ListTop(), view.GetViewBarHeight());
  EXPECT_TRUE(frame.shared->isHidden());
  // Binding the shared bar in this placement moves nothing.
  frame.shared->SetView(&view);
  EXPECT_EQ(view.host->parentWidget(), &view);
}

// Regression: a window moved over a data view left its picture in the view bar's
// free part: the bar painted no background of its own, and the view behind it
// paints none either.
TEST(ViewBars, TheBarPaintsItsWholeArea) {
  ViewFrame frame;
  PlainView& view = *frame.first;
  ASSERT_NE(view.host, nullptr);
  const QColor stale(255, 0, 255);
  QImage picture(view.size(), QImage::Format_RGB32);
  picture.fill(stale);
  view.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  const QPoint freePart(view.host->width() - 3, view.host->height() / 2);
  ASSERT_FALSE(view.host->childrenRect().contains(freePart));
  EXPECT_NE(picture.pixelColor(view.host->mapTo(&view, freePart)), stale);
}

TEST(ViewBars, InTheToolbarAreaTheActiveViewsBarMovesIntoTheSharedBar) {
  ViewFrame frame;
  PlainView& first = *frame.first;
  PlainView& second = *frame.second;
  frame.active = &first;
  frame.shared->SetPlacement(false);
  EXPECT_EQ(frame.codes, std::vector<int>{kViewBarsInToolArea});
  EXPECT_EQ(GetViewBarInWindows(), 0);
  EXPECT_FALSE(frame.shared->isHidden());
  EXPECT_EQ(frame.shared->HeldBar(), first.host);
  EXPECT_TRUE(frame.shared->isAncestorOf(first.host));
  EXPECT_FALSE(first.host->isHidden());
  EXPECT_EQ(first.ListTop(), 0) << "the list fills the view";
  // The other view's bar stays hidden in its view, whatever the view asks.
  second.host->show();
  EXPECT_TRUE(second.host->isHidden());
  EXPECT_EQ(second.ListTop(), 0);

  // Activating the other view swaps the bars; the first goes home hidden.
  frame.shared->SetView(&second);
  EXPECT_EQ(frame.shared->HeldBar(), second.host);
  EXPECT_EQ(first.host->parentWidget(), &first);
  EXPECT_TRUE(first.host->isHidden());
  // The same view again changes nothing.
  frame.shared->SetView(&second);
  EXPECT_EQ(frame.shared->HeldBar(), second.host);

  // Back in each window: every bar at the top of its view, the shared bar hidden.
  frame.codes.clear();
  frame.shared->SetPlacement(true);
  EXPECT_EQ(frame.codes, std::vector<int>{kViewBarsInWindows});
  EXPECT_EQ(frame.shared->HeldBar(), nullptr);
  EXPECT_TRUE(frame.shared->isHidden());
  for (PlainView* view : {&first, &second}) {
    EXPECT_EQ(view->host->parentWidget(), view);
    EXPECT_FALSE(view->host->isHidden());
    EXPECT_EQ(view->ListTop(), view->GetViewBarHeight());
  }
}

TEST(ViewBars, TheSharedBarShowsWhenTheToolbarPlacementIsChosenAfterAStart) {
  // Regression: the start's showing of the bars read the hidden shared bar as
  // unwanted, so choosing the tool-bar placement later showed nothing.
  SetViewBarInWindows(1);
  MemoryBarProfile profile;
  QMainWindow window;
  FrameBars bars(window);
  ASSERT_TRUE(bars.CreateToolbars(profile, "Toolbars"));
  bars.LoadToolbarState(profile, "Toolbars");
  bars.ShowBarsAsWanted(true);
  CMDIToolsBar* shared = bars.SharedViewBar();
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(shared->isHidden());
  shared->SetPlacement(false);
  EXPECT_FALSE(shared->isHidden());
  shared->SetPlacement(true);
  EXPECT_TRUE(shared->isHidden());
}

TEST(ViewBars, AViewClosedWhileItsBarIsSharedTakesItsBarAlong) {
  ViewFrame frame;
  frame.active = frame.first;
  frame.shared->SetPlacement(false);
  QPointer<ViewBarHost> host = frame.first->host;
  delete frame.first;
  frame.first = frame.second;  // the broadcasts reach the view still open
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(host.isNull());
  EXPECT_EQ(frame.shared->HeldBar(), nullptr);
  frame.shared->SetView(frame.second);
  EXPECT_EQ(frame.shared->HeldBar(), frame.second->host);
}

TEST(ViewBars, ViewsSwitchTheirBarsToolTipsAndButtons) {
  ViewFrame frame;
  PlainView& view = *frame.first;
  view.OnViewBarNotify(kToolTipsOff);
  EXPECT_FALSE(view.host->HasTooltips());
  view.OnViewBarNotify(kToolTipsOn);
  EXPECT_TRUE(view.host->HasTooltips());
  // The shared bar's setting reaches every view through the broadcast.
  CToolbarInfo info;
  frame.shared->GetInfo(info);
  info.tooltips = 0;
  frame.shared->SetInfo(info);
  EXPECT_FALSE(frame.first->host->HasTooltips());
  EXPECT_FALSE(frame.second->host->HasTooltips());
  // A button is found by its command.
  EXPECT_EQ(SendMessage(HWND(view.host), 1025, 33222, 0), 1);
  EXPECT_FALSE(view.button->isEnabled());
  EXPECT_EQ(SendMessage(HWND(view.host), 1025, 33223, 1), 0) << "no such button";
}

TEST(ViewBars, ContextMenuOffersBothPlacementsWithTheOneInForceChecked) {
  QWidget target;
  for (const bool inWindows : {true, false}) {
    bool windowsChecked = false, toolbarChecked = false;
    const auto previous = SetPopupMenuAnswerSink([&](QMenu* menu) -> UINT {
      windowsChecked = FindMenuCommand(menu, kViewBarInWindowsCommand)->isChecked();
      toolbarChecked = FindMenuCommand(menu, kViewBarInToolbarCommand)->isChecked();
      return kViewBarInToolbarCommand;
    });
    EXPECT_EQ(ShowViewBarMenu(QPoint(10, 10), inWindows, HWND(&target)), kViewBarInToolbarCommand);
    SetPopupMenuAnswerSink(previous);
    EXPECT_EQ(windowsChecked, inWindows);
    EXPECT_EQ(toolbarChecked, !inWindows);
  }
}

// Counts the mouse presses that reach it.
class PressCounter : public QWidget {
 public:
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    QWidget::mousePressEvent(event);
  }
};

TEST(ViewBars, RightPressOpensThePlacementMenuAndStopsThere) {
  // Regression: the press went on to the workspace behind the window, which
  // opened its background menu instead.
  PressCounter behind;
  ViewBarHost host(&behind);
  QWidget target;
  host.menuTarget = [&target] { return HWND(&target); };
  int menus = 0;
  const auto previous = SetPopupMenuAnswerSink([&](QMenu* menu) -> UINT {
    ++menus;
    EXPECT_NE(FindMenuCommand(menu, kViewBarInToolbarCommand), nullptr);
    return 0;
  });
  for (const Qt::MouseButton button : {Qt::RightButton, Qt::LeftButton}) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), host.mapToGlobal(QPointF(5, 5)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(&host, &press);
  }
  SetPopupMenuAnswerSink(previous);
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(behind.presses, 1) << "only the left press goes on";
}

// A strip of square pictures, each one colour on the magenta ground the bars
// leave out.
QImage Strip(const std::vector<QColor>& colours, int pixels) {
  QImage strip(pixels * static_cast<int>(colours.size()), pixels, QImage::Format_RGB32);
  strip.fill(QColor(255, 0, 255));
  for (std::size_t i = 0; i < colours.size(); ++i)
    for (int y = 2; y < pixels - 2; ++y)
      for (int x = 2; x < pixels - 2; ++x) strip.setPixelColor(static_cast<int>(i) * pixels + x, y, colours[i]);
  return strip;
}

TEST(ViewBars, ButtonsShowTheirPicturesByTheirPlaceInTheList) {
  // Fault guarded: the view bars' buttons showed their captions as words instead
  // of the pictures of the window's bitmap.
  QWidget view;
  ViewBarHost host(&view);
  std::map<std::int32_t, QToolButton*> buttons;
  for (const std::int32_t command : {33202, 33223, 33222}) {
    auto* button = new QToolButton(&host);
    button->setObjectName(QString::number(command));
    button->setText(QStringLiteral("Caption %1").arg(command));
    host.Row()->addWidget(button);
    buttons[command] = button;
  }
  // 33202 is no button of the list: it keeps its caption.
  host.SetButtonPictures({0, 33223, 0, 33222}, Strip({Qt::red, Qt::blue}, 16), 24);
  host.show();
  QApplication::processEvents();
  const struct {
    std::int32_t command;
    QColor middle;  // null: no picture
  } cases[] = {{33223, Qt::red}, {33222, Qt::blue}, {33202, QColor()}};
  for (const auto& c : cases) {
    QToolButton* button = buttons[c.command];
    EXPECT_EQ(host.PictureOf(c.command).isNull(), !c.middle.isValid()) << c.command;
    if (!c.middle.isValid()) continue;
    EXPECT_EQ(button->size(), QSize(31, 30)) << c.command << ": sized as the bars size a 24-pixel button";
    EXPECT_EQ(button->toolTip(), button->text()) << c.command << ": the caption becomes the tip";
    const QImage drawn = button->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(drawn.rect().center()), c.middle) << c.command;
  }
}

TEST(ViewBars, EveryWindowsBitmapHoldsAPictureForEachOfItsButtons) {
  // Fault guarded: the windows named view-bar bitmaps that the resources did not hold.
  CloseTextStore();
  SetProgramFolder(CRV_PROGRAM_DIR);
  ASSERT_EQ(OpenTextStore(), 0);
  const ResourceModule* previous = SetDialogResourceModule(GetResourceModule());
  const struct {
    const char* window;
    int bitmaps[3];  // 16, 24 and 32 pixels
    int pictures;
  } cases[] = {{"Address Book", {204, 231, 230}, 2}, {"Notes and Categories", {259, 260, 261}, 2},
               {"Contacts", {354, 353, 352}, 3}, {"Opportunities", {425, 424, 423}, 6}};
  for (const auto& c : cases) {
    for (int i = 0; i < 3; ++i) {
      const int pixels = 16 + 8 * i;
      HBITMAP bitmap = LoadBitmap(nullptr, ResourceId(static_cast<std::uint32_t>(c.bitmaps[i])));
      ASSERT_TRUE(bitmap) << c.window << " " << pixels;
      EXPECT_EQ(bitmap->image.size(), QSize(pixels * c.pictures, pixels)) << c.window << " " << pixels;
      // No square is left blank: each holds something besides the magenta ground.
      for (int picture = 0; picture < c.pictures; ++picture) {
        bool drawn = false;
        for (int y = 0; y < pixels && !drawn; ++y)
          for (int x = 0; x < pixels && !drawn; ++x)
            drawn = (bitmap->image.pixel(picture * pixels + x, y) & 0xFFFFFFu) != 0xFF00FFu;
        EXPECT_TRUE(drawn) << c.window << " " << pixels << " picture " << picture;
      }
      DeleteObject(bitmap);
    }
  }
  SetDialogResourceModule(previous);
  CloseTextStore();
}

TEST(ViewBars, OnlyTheBarOfTheViewInUseWearsTheActiveLook) {
  QWidget view;
  ViewBarHost host(&view);
  host.resize(100, 20);
  bool applies = true;
  ViewBarHost::ActiveLookApplies() = [&applies](const ViewBarHost&) { return applies; };
  const QColor caption = host.palette().color(QPalette::Active, QPalette::Highlight);
  const struct {
    bool allowed;
    bool applies;
    bool active;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const auto& c : cases) {
    host.SetActiveLook(c.allowed);
    applies = c.applies;
    const QImage drawn = host.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(50, 10) == caption, c.active) << c.allowed << c.applies;
  }
  ViewBarHost::ActiveLookApplies() = nullptr;
}

// Regression: Escape in a window's own bar left the keyboard in the bar; only the
// shared bar gave it back to the main window.
TEST(ViewBars, EscapeInAWindowsOwnBarGivesTheKeyboardToTheMainWindow) {
  ViewFrame frame;
  PlainView& view = *frame.first;
  frame.window.activateWindow();
  view.combo->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(view.combo->hasFocus());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(view.combo, &escape);
  EXPECT_FALSE(view.combo->hasFocus());
}

// Regression: the bar in use painted its captions black on the caption colour
// and its button runs had no plates.
TEST(ViewBars, TheActiveLookWritesInTheCaptionTextColourAndFramesTheButtonRuns) {
  QWidget view;
  ViewBarHost host(&view);
  auto* label = new QLabel(QStringLiteral("Columns:"), &host);
  host.Row()->addWidget(label);
  std::vector<QToolButton*> buttons;
  for (const char* command : {"33202", "33222"}) {
    auto* button = new QToolButton(&host);
    button->setObjectName(QString::fromLatin1(command));
    host.Row()->addWidget(button);
    buttons.push_back(button);
  }
  host.Row()->addStretch(1);
  host.resize(300, 28);
  const QPalette plain = host.palette();
  bool applies = true;
  ViewBarHost::ActiveLookApplies() = [&applies](const ViewBarHost&) { return applies; };
  for (const bool active : {true, false}) {
    applies = active;
    const QImage drawn = host.grab().toImage();
    const QColor text = label->palette().color(QPalette::WindowText);
    EXPECT_EQ(text, plain.color(QPalette::Active, active ? QPalette::HighlightedText : QPalette::WindowText)) << active;
    const QRect run = buttons[0]->geometry().united(buttons[1]->geometry());
    const QPoint plate(run.left() - 2, run.center().y());
    if (active) {
      EXPECT_EQ(drawn.pixelColor(plate), plain.color(QPalette::Active, QPalette::Button)) << "the run's plate";
    }
  }
  ViewBarHost::ActiveLookApplies() = nullptr;
}

// Regression: the split window's pane bars showed no icon: the buttons began at
// the bar's left edge.
TEST(ViewBars, ABarThatShowsItsIconLeavesItsRoom) {
  QWidget view;
  ViewBarHost host(&view);
  auto* button = new QToolButton(&host);
  host.Row()->addWidget(button);
  host.Row()->addStretch(1);
  host.resize(200, 28);
  for (const bool icon : {true, false}) {
    ViewBarHost::IconApplies() = [icon](const ViewBarHost&) { return icon; };
    SendMessage(HWND(&host), 1057, 0, 0);
    host.Row()->activate();
    EXPECT_EQ(button->x() >= ViewBarHost::kIconIndent, icon) << icon;
  }
  ViewBarHost::IconApplies() = nullptr;
}

// Regression: after a folder was closed and opened again, the panes' icons were
// drawn over "Columns:" and "Filter:": the icon came to apply after the bar had
// been laid out, and nothing made room for it.
TEST(ViewBars, AnIconThatComesToApplyAfterTheLayoutGetsItsRoomBeforeItIsDrawn) {
  QWidget view;
  view.resize(200, 60);
  ViewBarHost host(&view);
  auto* label = new QLabel(QStringLiteral("Columns:"), &host);
  host.Row()->addWidget(label);
  host.Row()->addStretch(1);
  host.resize(200, 28);
  ViewBarHost::IconApplies() = [](const ViewBarHost&) { return false; };
  SendMessage(HWND(&host), 1057, 0, 0);
  host.Row()->activate();
  ASSERT_LT(label->x(), ViewBarHost::kIconIndent);
  ViewBarHost::IconApplies() = [](const ViewBarHost&) { return true; };
  view.show();
  host.grab();
  QCoreApplication::sendPostedEvents();
  host.Row()->activate();
  EXPECT_GE(label->x(), ViewBarHost::kIconIndent);
  ViewBarHost::IconApplies() = nullptr;
}

TEST(ViewBars, ASeparatorPartsTheRunsOfButtons) {
  QWidget top;
  PlainView view(&top);
  ViewBarHost host(&view);
  AddViewBarButtons(&host, &view, {0, 33202, 0, 33222, 33223});
  std::vector<QString> order;
  for (int i = 0; i < host.Row()->count(); ++i)
    if (QWidget* widget = host.Row()->itemAt(i)->widget()) order.push_back(widget->objectName());
  EXPECT_EQ(order, (std::vector<QString>{"33202", "ViewBarSeparator", "33222", "33223"}));
}

// Regression: with no data window active the shared bar was empty.
TEST(ViewBars, WithoutADataWindowTheSharedBarOffersColumnSetupAndSearchAllFields) {
  ViewFrame frame;
  frame.shared->SetPlacement(false);
  frame.shared->QToolBar::setVisible(true);
  QApplication::processEvents();
  for (const char* command : {"33202", "33404"}) {
    auto* button = frame.shared->findChild<QToolButton*>(QString::fromLatin1(command));
    ASSERT_NE(button, nullptr) << command;
    EXPECT_TRUE(button->isVisibleTo(frame.shared)) << command;
    EXPECT_FALSE(button->isEnabled()) << command << ": no window to run it on";
  }
  auto* combo = frame.shared->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->isEnabled());
  // A data window's bar takes the place of these and gives it back.
  frame.shared->SetView(frame.first);
  EXPECT_FALSE(frame.shared->findChild<QToolButton*>(QStringLiteral("33404"))->isVisibleTo(frame.shared));
  frame.shared->SetView(nullptr);
  EXPECT_TRUE(frame.shared->findChild<QToolButton*>(QStringLiteral("33404"))->isVisibleTo(frame.shared));
  frame.shared->SetPlacement(true);
}

TEST(ViewBars, PlacementIsSavedAsThePositionOfTheSharedBar) {
  struct Case {
    const char* stored;  // null: no section (a first start)
    int inWindows;
  } const cases[] = {{nullptr, 1}, {"Toolbar", 0}, {"View", 1}};
  for (const Case& c : cases) {
    MemoryBarProfile profile;
    profile.WriteInt("Toolbars-Summary", "Bars", 1);
    profile.WriteInt("Toolbars-Bar0", "BarID", c.stored ? 183 : 999);
    if (c.stored) profile.WriteString("Toolbars-Bar0", "Position", c.stored);
    SetViewBarInWindows(1 - c.inWindows);
    CMDIToolsBar bar;
    bar.LoadSettings(profile, "Toolbars");
    EXPECT_EQ(GetViewBarInWindows(), c.inWindows) << (c.stored ? c.stored : "none");
    profile.WriteInt("Toolbars-Bar0", "BarID", 183);
    bar.SaveSettings(profile, "Toolbars");
    EXPECT_EQ(profile.GetString("Toolbars-Bar0", "Position", ""), c.inWindows ? "View" : "Toolbar");
  }
  SetViewBarInWindows(1);
}

}  // namespace
