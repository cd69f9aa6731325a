#include "shell/ole_document_seams.h"

#include "oledocs/document_insert.h"
#include "oledocs/document_layer.h"
#include "oledocs/links_dialog.h"
#include "framework/framework_seams.h"
#include "integration/paste_object_automation.h"
#include "oledocs/paste_object.h"
#include "printing/print_preview_window.h"
#include "shell/command_owners.h"
#include "shell/frame_handlers.h"
#include "shell/main_app.h"
#include "shell/main_frame.h"
#include "shell/shell_seams.h"

#include <QApplication>

void InstallOleDocumentSeams() {
  // What was there before (a test's watch on the start's order) still runs.
  auto previousInit = Seams().initOleDocuments;
  Seams().initOleDocuments = [previousInit] {
    const bool started = !previousInit || previousInit();
    InitOleDocuments();
    return started;
  };
  auto previousShutdown = Seams().shutdownOleDocuments;
  Seams().shutdownOleDocuments = [previousShutdown] {
    if (previousShutdown) previousShutdown();
    ShutdownOleDocuments();
  };
  Seams().warnDocumentsStillOpen = [] { return WarnDocumentsStillOpen(); };
  Seams().releaseTempRootStorage = [] { ReleaseTempRootStorage(); };
  SetCommandOwner(CommandOwner::kInsertObjectForEntry,
                  [](HWND frame, UINT, LPARAM) { return InsertObjectForEntry(frame); });
  // The owner slot of 10317 carries the Links dialog.
  SetCommandOwner(CommandOwner::kInsertObject, [](HWND frame, UINT, LPARAM) { return ShowEditLinksDialog(frame); });
  SetCommandOwner(CommandOwner::kShowCurrentDocument, [](HWND, UINT verb, LPARAM) {
    ShowCurrentDocument(static_cast<int>(verb));
    return 0;
  });
  SetCommandOwner(CommandOwner::kPasteObject, [](HWND frame, UINT, LPARAM) { return PasteObjectForEntry(frame); });
  auto previousRegister = Seams().registerDropTarget;
  Seams().registerDropTarget = [previousRegister](HWND frame) {
    if (previousRegister) previousRegister(frame);
    OleDropTarget::Register(frame);
  };
  DropRefusals refusals;
  refusals.libraryShown = [] {
    const CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr;
    return frame != nullptr && frame->IsLibraryOpen();
  };
  refusals.previewShown = [] {
    for (QWidget* widget : QApplication::allWidgets())
      if (qobject_cast<PrintPreviewWindow*>(widget) != nullptr && widget->isVisible()) return true;
    return false;
  };
  refusals.macroPlaying = [] {
    const auto& playing = GetFrameworkSeams().macroPlaying;
    return playing && playing();
  };
  SetDropRefusals(std::move(refusals));
  // The Paste Object dialog stores through the program's own automation objects.
  SetPasteObjectAutomation(MakePasteObjectAutomation());
  // The second pass of a checked "InsertOLEDocument": wParam the from-file flag,
  // lParam the command's arguments, which the command layer keeps until then.
  GetFrameMessageTargets().addDocument = [](HWND, UINT, WPARAM fromFile, LPARAM command) -> LRESULT {
    if (command == 0) return kAddDocumentNoEntry;
    return AddDocumentCommand(1, *reinterpret_cast<const DocumentCommand*>(command), fromFile != 0 ? 1 : 0);
  };
}
