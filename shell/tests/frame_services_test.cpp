// The main frame's services and events: the current view, the data windows around
// the company library, the paste check, the library's keys, and the messages of a
// minimised start and of menu help.

#include "shell/frame_commands.h"
#include "shell/tests/shell_fixture.h"

#include "platform/ui/window_messages.h"
#include "shell/frame_messages.h"
#include "shell/frame_toolbars.h"
#include "framework/base_view.h"
#include "toolbars/frame_bars.h"
#include "toolbars/view_bars.h"

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>
#include <string>
#include <functional>

namespace {

class FrameServices : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    frame_ = Start();
    ASSERT_NE(frame_, nullptr) << BoxTexts();
  }
  CMainFrame* frame_ = nullptr;
};

TEST_F(FrameServices, TheCurrentViewIsForgottenWithItsWindowButItsKindStays) {
  auto* view = new QWidget(frame_);
  EXPECT_EQ(frame_->SetCurrentView(view, 3), -1);
  EXPECT_EQ(frame_->GetCurrentView(), view);
  delete view;
  EXPECT_EQ(frame_->GetCurrentView(), nullptr);
  EXPECT_EQ(frame_->GetCurrentViewKind(), 3);
  EXPECT_EQ(frame_->SetCurrentView(nullptr, 0), 3);
}

TEST_F(FrameServices, CustomBarsTakeTheNextIdAndNameRightOfTheStandardBarUpToThirty) {
  // Fault guarded: a custom bar made after the start had no Toolbars menu item
  // (its command went nowhere), and nothing stopped a 31st bar.
  auto* standard = qobject_cast<QToolBar*>(frame_->Bar(360));
  ASSERT_NE(standard, nullptr);
  for (int n = 1; n <= 30; ++n) {
    CUserBar* bar = frame_->CreateCustomToolbar();
    ASSERT_NE(bar, nullptr) << n;
    EXPECT_EQ(bar->BarId(), 319u + n);
    EXPECT_EQ(bar->GetName(), "Custom " + std::to_string(n));
    EXPECT_EQ(frame_->Bar(319 + n), bar) << n;
    if (n != 4) continue;
    // The fourth, shown, sits in the Standard bar's row just after it, in a frame
    // wide enough that the row need not wrap.
    frame_->resize(4000, frame_->height());
    bar->QToolBar::setVisible(true);
    Pump();
    EXPECT_EQ(frame_->toolBarArea(bar), frame_->toolBarArea(standard));
    EXPECT_EQ(bar->y(), standard->y());
    EXPECT_GT(bar->x(), standard->x());
    frame_->SendMessage(WM_COMMAND, 323, 0);
    EXPECT_TRUE(bar->isHidden()) << "its Toolbars menu item hides it";
    frame_->SendMessage(WM_COMMAND, 323, 0);
    EXPECT_FALSE(bar->isHidden()) << "and shows it again";
  }
  EXPECT_EQ(frame_->CreateCustomToolbar(), nullptr) << "no 31st custom bar";
  EXPECT_EQ(FrameBarsOf(*frame_)->CustomBars().size(), 30u);
}

// A data view with the view bar the program gives every view.
class BarredView : public CBaseView {
 public:
  explicit BarredView(QWidget* parent) {
    setParent(parent);
    OnInitialUpdate();
  }
  ViewBarHost* Bar() const { return qobject_cast<ViewBarHost*>(GetViewBar().widget()); }
};

TEST_F(FrameServices, TheViewThatGivesUpTheViewBarDrawsItsOwnBarPlainly) {
  BarredView first(frame_), second(frame_);
  ASSERT_NE(first.Bar(), nullptr);
  ASSERT_NE(second.Bar(), nullptr);
  const struct {
    BarredView* current;
    bool firstActive, secondActive;
  } steps[] = {{&first, true, true}, {&second, false, true}, {&first, true, false}, {&first, true, false}};
  for (const auto& step : steps) {
    frame_->SetCurrentView(step.current, step.current == &first ? 1 : 2);
    EXPECT_EQ(first.Bar()->HasActiveLook(), step.firstActive) << (step.current == &first ? "first" : "second");
    EXPECT_EQ(second.Bar()->HasActiveLook(), step.secondActive) << (step.current == &first ? "first" : "second");
  }
}

TEST_F(FrameServices, TheLibraryDisablesTheDataWindowsItCovers) {
  QMdiSubWindow* notes = frame_->MdiClient()->addSubWindow(new QWidget);
  QMdiSubWindow* contacts = frame_->MdiClient()->addSubWindow(new QWidget);
  frame_->SetDataFrame(DataFrameClass::kNotes, notes);
  frame_->SetDataFrame(DataFrameClass::kContact, contacts);
  for (const bool enable : {false, true}) {
    frame_->EnableDataWindows(enable);
    EXPECT_EQ(notes->isEnabled(), enable);
    EXPECT_TRUE(contacts->isEnabled()) << "Contacts stays as it is";
  }
}

TEST_F(FrameServices, PasteIsAvailableForTextOrFilesAndNeverInTheLibrary) {
  QClipboard* clipboard = QApplication::clipboard();
  const struct {
    const char* name;
    std::function<QMimeData*()> data;
    bool library;
    bool available;
  } cases[] = {
      {"text", [] { auto* d = new QMimeData; d->setText("note"); return d; }, false, true},
      {"a file", [] { auto* d = new QMimeData; d->setUrls({QUrl::fromLocalFile("/tmp/x.txt")}); return d; }, false, true},
      {"an embedded object",
       [] { auto* d = new QMimeData; d->setData("Embedded Object", "x"); return d; }, false, true},
      {"a picture only", [] { auto* d = new QMimeData; d->setData("image/png", "x"); return d; }, false, false},
      {"text in the library", [] { auto* d = new QMimeData; d->setText("note"); return d; }, true, false},
  };
  for (const auto& c : cases) {
    clipboard->setMimeData(c.data());
    frame_->SetLibraryOpen(c.library);
    EXPECT_EQ(frame_->IsPasteAvailable(), c.available) << c.name;
  }
  frame_->SetLibraryOpen(false);
  clipboard->clear();
}

// Fault guarded: opening the library a second time kept the empty key table as the
// one to go back to, so the keys stayed dead after the library closed.
TEST_F(FrameServices, LeavingTheLibraryBringsTheKeysBackHoweverOftenItWasOpened) {
  FolderIsOpen = 0;
  const AcceleratorChoice before = frame_->ChooseAcceleratorTable();
  frame_->SetLibraryOpen(true);
  frame_->SetLibraryOpen(true);
  EXPECT_EQ(frame_->ChooseAcceleratorTable(), AcceleratorChoice::kEmptyAccTable);
  frame_->SetLibraryOpen(false);
  EXPECT_EQ(frame_->ChooseAcceleratorTable(), before);
  EXPECT_NE(before, AcceleratorChoice::kEmptyAccTable);
}

TEST_F(FrameServices, MenuHelpIsAnsweredAndAMinimisedStartEnds) {
  EXPECT_EQ(SendMessage(HWND(frame_), WM_COMMANDHELP, 0, 0), 1);
  frame_->SetStartupRunning(1);
  SendMessage(HWND(frame_), kMinimizeRequestMessage, 0, 0);
  EXPECT_TRUE(frame_->isMinimized());
  EXPECT_EQ(frame_->StartupRunning(), 0);
}

}  // namespace
