/*
 * Runs the data window operations against a real main frame holding two child windows, with the
 * host's callbacks replaced by lambdas that record or answer from fixture fields. Each test starts
 * from a fresh frame, calls the free functions by window handle or by kind number, and then checks
 * the widgets, the recorded values or the returned number. The callbacks are process-wide settings
 * that capture the fixture, so teardown has to clear them before the frame goes.
 */
#include "framework/data_window_operations.h"

#include "core/main_frame_seams.h"
#include "platform/ui/frames.h"
#include "platform/ui/view.h"
#include "platform/ui/window_geometry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Stands in for a real data view: the kind and class name are fixed at construction, and calls
// made through the interface leave traces in public fields.
class TestView : public CView, public DataViewInterface {
 public:
  TestView(int kind, const char* className) : kind_(kind), className_(className) {}
  int WindowKind() const override { return kind_; }
  void SetStatusText(const std::string& text) override { status = text; }
  // The address of loaderTag serves only as a unique identity for comparing pointers. No
  // ListLoader exists there, so the result must not be dereferenced.
  ListLoader* GetListLoader() override { return reinterpret_cast<ListLoader*>(&loaderTag); }
  const char* RunTimeClassName() const override { return className_; }
  // Returning 0 is a refusal; the counter lets a test tell a refusal from a hook that was not
  // asked.
  int AskHookBeforeDelete(const void*, int) override {
    ++hookAsked;
    return 0;
  }

  std::string status;
  int loaderTag = 0;
  int hookAsked = 0;

 private:
  int kind_;
  const char* className_;
};

// A main frame with two data windows: Contacts (kind 1) and Notes (kind 3), each
// view with a list window inside.
class DataWindowOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = std::make_unique<CMDIFrameWnd>();
    contacts = AddWindow(1, "CContactView");
    notes = AddWindow(3, "CNotesView");
    main_->show();
    // The lambda looks at main_ on each call, so a test can reset the frame midway and the source
    // then answers a null handle.
    SetMainFrameWindowSource([this] { return main_ ? HWND(main_.get()) : HWND(); });
    MainFrameHost host;
    // Only kind 1 is answered here, yet the loader test still finds the Notes loader, so that
    // lookup does not depend on this callback.
    host.kindFrameWindow = [this](int kind) { return kind == 1 ? HWND(contactsFrame.data()) : HWND(); };
    host.setStatusPaneText = [this](int pane, const std::string& text) {
      panes[pane] = text;
      return 1;
    };
    host.listWindowOfKind = [this](int kind) { return kind == 1 ? HWND(contactsList.data()) : HWND(); };
    // Stores the new value and hands back the old one: from 0, swapping in 1 gives 0, and swapping
    // in 0 then gives 1.
    host.swapTimerValue = [this](int32_t value) { return std::exchange(timerValue, value); };
    SetMainFrameHost(host);
  }

  void TearDown() override {
    SetMainFrameHost({});
    SetMainFrameWindowSource({});
    main_.reset();
  }

  // The label must exist before findChild looks for it. Any kind other than 1 is recorded as the
  // Notes list, so a third window would overwrite notesList.
  TestView* AddWindow(int kind, const char* className) {
    auto* frame = new CMDIChildWnd;
    auto* view = new TestView(kind, className);
    new QLabel(view);  // the list window
    frame->OnCreateClient(view);
    main_->AddChildFrame(frame);
    frame->SetActiveView(view);
    frame->show();
    if (kind == 1) {
      contactsFrame = frame;
      contactsList = view->findChild<QLabel*>();
    } else {
      notesList = view->findChild<QLabel*>();
    }
    return view;
  }

  void Flush() {
    QCoreApplication::processEvents();
    // processEvents alone does not carry out deleteLater requests made outside a running event
    // loop, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::unique_ptr<CMDIFrameWnd> main_;
  TestView* contacts = nullptr;
  TestView* notes = nullptr;
  // QPointer turns null when its widget is destroyed, which the callbacks rely on; the raw view
  // pointers above do not.
  QPointer<CMDIChildWnd> contactsFrame;
  QPointer<QWidget> contactsList;
  QPointer<QWidget> notesList;
  std::map<int, std::string> panes;
  int32_t timerValue = 0;
};

TEST_F(DataWindowOperationsTest, ActivatingAWindowMakesItsViewTheActiveOneAndRestoresAnIconicFrame) {
  ASSERT_EQ(ActivateDataWindow(HWND(contacts)), 1);
  EXPECT_EQ(GetActiveView(), HWND(contacts));
  EXPECT_EQ(GetActiveViewKind(), 1);
  contactsFrame->showMinimized();
  ASSERT_TRUE(IsIconic(HWND(contactsFrame.data())));
  ASSERT_EQ(ActivateDataWindow(HWND(notes)), 1);
  EXPECT_EQ(GetActiveViewKind(), 3);
  EXPECT_EQ(ActivateDataWindow(HWND(contacts)), 1);
  EXPECT_FALSE(IsIconic(HWND(contactsFrame.data())));
  EXPECT_EQ(ActivateDataWindow(HWND(contactsList.data())), 0) << "a window that is no view";
  EXPECT_EQ(ActivateDataWindow(HWND()), 0);
}

TEST_F(DataWindowOperationsTest, KindFramesAndLoadersAreFoundOnlyWhileTheirWindowIsOpen) {
  EXPECT_EQ(GetKindFrameWindow(1), HWND(contactsFrame.data()));
  EXPECT_EQ(GetKindListLoader(1), reinterpret_cast<ListLoader*>(&contacts->loaderTag));
  EXPECT_EQ(GetKindListLoader(3), reinterpret_cast<ListLoader*>(&notes->loaderTag));
  EXPECT_EQ(GetKindListLoader(5), nullptr) << "the Calendar has no following loader";
  QPointer<QWidget> closing = contactsFrame.data();
  CloseDataWindow(HWND(contacts));
  // The frame leaves the child list at once, before Flush lets any postponed destruction happen.
  EXPECT_EQ(main_->GetChildFrames().size(), 1u);
  EXPECT_EQ(GetKindListLoader(1), nullptr);
  Flush();
  // If Flush already destroyed the frame, the QPointer is null and the delete does nothing.
  delete closing.data();  // when the event loop has not got round to it yet
  EXPECT_EQ(GetKindFrameWindow(1), HWND()) << "a destroyed frame is no frame";
  CloseFrameWindow(HWND(main_->GetChildFrames().front()));
  Flush();
  EXPECT_TRUE(main_->GetChildFrames().empty());
}

TEST_F(DataWindowOperationsTest, StatusTextsAndTheEntryHookGoWhereTheyBelong) {
  SetStatusText(1, "Ready");
  EXPECT_EQ(panes[1], "Ready");
  SetViewStatusText(HWND(notes), "12 notes");
  EXPECT_EQ(notes->status, "12 notes");
  EXPECT_EQ(AskEntryHookBeforeDelete(HWND(notesList.data()), nullptr, 0), 1) << "a Notes list is not asked";
  EXPECT_EQ(notes->hookAsked, 0);
  EXPECT_EQ(AskEntryHookBeforeDelete(HWND(contactsList.data()), nullptr, 0), 0) << "the Contacts view's hook refuses";
  EXPECT_EQ(contacts->hookAsked, 1);
  EXPECT_EQ(SwapMainFrameTimerValue(1), 0);
  EXPECT_EQ(SwapMainFrameTimerValue(0), 1);
}

TEST_F(DataWindowOperationsTest, WithoutAMainFrameEveryOperationGivesItsNeutralValue) {
  main_.reset();
  EXPECT_EQ(GetActiveView(), HWND());
  EXPECT_EQ(GetActiveViewKind(), -1);
  EXPECT_EQ(GetKindFrameWindow(1), HWND());
  EXPECT_EQ(GetKindListLoader(1), nullptr);
  // A return of 0 proves little, since the callback would also give the old 0; timerValue staying
  // 0 instead of becoming 5 shows it was not called.
  EXPECT_EQ(SwapMainFrameTimerValue(5), 0);
  EXPECT_EQ(timerValue, 0) << "nothing reached a frame that is gone";
  EXPECT_EQ(ShowNextSmartTip(1), 0);
  EXPECT_EQ(IsMainFrameBusy(), 0);
  SetStatusText(1, "lost");
  EXPECT_TRUE(panes.empty());
}

}  // namespace
