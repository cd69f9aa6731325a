/*
 * Opens the company library as a child window of the main frame, one at a time, and keeps the
 * frame's data windows disabled while it exists. One guarded pointer is the shared state: it tells
 * a repeated open from a first one and leads to the library whose documents must close. Opening
 * and the child's destruction form a pair, as the destroyed handler reverses what opening did to
 * the frame.
 */
#include "shell/company_library_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include "oledocs/library/library_frame.h"
#include "shell/command_owners.h"
#include "shell/main_frame.h"
#include "shell/shell_seams.h"

namespace {

// Becomes null by itself when the child is deleted, so nothing here has to reset it.
QPointer<QMdiSubWindow> openLibrary;

CDylFrameWnd* OpenFrame() {
  return openLibrary ? qobject_cast<CDylFrameWnd*>(openLibrary->widget()) : nullptr;
}

}  // namespace

int OpenCompanyLibrary(HWND mainFrame) {
  auto* frame = qobject_cast<CMainFrame*>(mainFrame.widget());
  if (frame == nullptr) return 0;
  QMdiArea* client = frame->MdiClient();
  if (client == nullptr) return 0;
  if (openLibrary) {
    client->setActiveSubWindow(openLibrary);
    return 1;
  }
  // QMdiArea by default maximises the next child activated after a maximised one, so the active
  // child is restored first.
  if (QMdiSubWindow* active = client->activeSubWindow(); active != nullptr && active->isMaximized())
    active->showNormal();
  auto* library = new CDylFrameWnd;
  // Neither maximised nor minimised: the window has no such boxes.
  QMdiSubWindow* child = client->addSubWindow(
      library, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
  // Closing must destroy the child, since the destroyed signal is what enables the data windows
  // again.
  child->setAttribute(Qt::WA_DeleteOnClose);
  child->setWindowTitle(QString::fromLocal8Bit(library->Caption()));
  library->setOuterWindow(child);
  child->show();
  library->RestorePlacement();
  openLibrary = child;
  frame->SetLibraryOpen(true, library->tree());
  frame->EnableDataWindows(false);
  frame->UpdateFrameMenuForChild();
  QPointer<CMainFrame> owner(frame);
  QObject::connect(child, &QObject::destroyed, frame, [owner] {
    if (!owner) return;
    owner->SetLibraryOpen(false);
    owner->EnableDataWindows(true);
    owner->UpdateFrameMenuForChild();
    // The windows the library held disabled could not take its place when it
    // closed: once its window is gone, the last of them used becomes active
    // again and the frame's menu follows what is open.
    QTimer::singleShot(0, owner, [owner] {
      if (!owner) return;
      QMdiArea* area = owner->MdiClient();
      if (area != nullptr && area->activeSubWindow() == nullptr) {
        const QList<QMdiSubWindow*> used = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        // In activation history order the last element is the most recently used window.
        if (!used.isEmpty()) area->setActiveSubWindow(used.last());
      }
      owner->UpdateFrameMenuForChild();
    });
  });
  library->tree()->setFocus();
  return 1;
}

bool CloseCompanyLibraryDocuments() {
  CDylFrameWnd* library = OpenFrame();
  return library == nullptr || library->CloseAllLibraryDocuments();
}

void InstallCompanyLibrarySeams() {
  SetCommandOwner(CommandOwner::kCompanyLibrary, [](HWND frame, UINT, LPARAM) { return OpenCompanyLibrary(frame); });
  Seams().closeLibraryDocuments = [] { return CloseCompanyLibraryDocuments(); };
}
