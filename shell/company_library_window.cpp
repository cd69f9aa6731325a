#include "shell/company_library_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "oledocs/library/library_frame.h"
#include "shell/command_owners.h"
#include "shell/main_frame.h"
#include "shell/shell_seams.h"

namespace {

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
  if (QMdiSubWindow* active = client->activeSubWindow(); active != nullptr && active->isMaximized())
    active->showNormal();
  auto* library = new CDylFrameWnd;
  // Neither maximised nor minimised: the window has no such boxes.
  QMdiSubWindow* child = client->addSubWindow(
      library, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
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
