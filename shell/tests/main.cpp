// The shell's tests start the program's windows headless, with a QApplication of
// their own.
//
// Started with CRV_SHELL_CHILD set, the executable is instead the program itself,
// run as a user runs it (its start-up, its message loop, its exit), and ended by
// one of its exit commands once it is up (see ChooseExit). Its exit code is the
// program's.

#include "core/file_paths.h"
#include "platform/ui/menus.h"
#include "platform/ui/window_messages.h"
#include "shell/frame_messages.h"
#include "shell/main_app.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "shell/help_tours.h"
#include "shell/splash_window.h"
#include "shell/tip_of_the_day.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The pop-up of the frame's menu bar that holds a command.
QMenu* PopupHolding(CMainFrame& frame, QAction* item) {
  for (QAction* top : frame.menuBar()->actions())
    if (top->menu() && top->menu()->actions().contains(item)) return top->menu();
  return nullptr;
}

// One step of what the user does, repeated until the program is gone (a busy
// machine may not have shown the menu yet): "menu" opens File and clicks Exit;
// "keys" opens File as Alt+F does and types X; "command" sends the framework's
// Exit command.
void StepTowardsExit(const QByteArray& how) {
  auto* frame = qobject_cast<CMainFrame*>(MainFrameWindow.widget());
  if (!frame || !frame->isVisible()) return;
  if (how == "command") {
    PostMessage(MainFrameWindow, WM_COMMAND, ID_APP_EXIT, 0);
    return;
  }
  QAction* exit = FindMenuCommand(frame->menuBar(), kExitCommand);
  QMenu* file = exit ? PopupHolding(*frame, exit) : nullptr;
  if (!file) return;
  if (!file->isVisible()) {
    frame->menuBar()->setActiveAction(file->menuAction());
    return;
  }
  if (how == "keys") {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(file, &press);
    return;
  }
  const QPoint at = file->actionGeometry(exit).center();
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent click(type, at, file->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(file, &click);
  }
}

int RunProgramUntilExit(const QByteArray& how) {
  SetProgramFolder(CRV_PROGRAM_DIR);
  SetSplashMinimumDisplayTime(0);
  CMainApp app;
  QTimer steps;
  QObject::connect(&steps, &QTimer::timeout, [how] { StepTowardsExit(how); });
  steps.start(200);
  return app.RunProgram();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The program's windows never reach the machine's own session bus from a test:
  // without an address its server for other programs stays off.
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  QApplication application(argc, argv);
  // Nobody is there to close the dialogs the program offers after its start: they
  // answer as cancelled without showing.
  SetTipDialogRunner([](TipOfTheDayDialog&) -> INT_PTR { return IDCANCEL; });
  SetHelpToursRunner([](HelpToursDialog&) -> INT_PTR { return IDCANCEL; });
  const QByteArray child = qgetenv("CRV_SHELL_CHILD");
  if (!child.isEmpty()) return RunProgramUntilExit(child);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
