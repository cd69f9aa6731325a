/*
 * Hosts the web viewer in a modal dialog and downloads the prospect files its links lead to.
 * RunWebViewerDialog creates the viewer while the dialog initialises, connects its hooks to
 * message boxes, programs and the integration seams, and fetches the start page from a timer. A
 * prospect link goes through DownloadProspectFile, which asks whether to import or save and
 * downloads under the busy window. For an import the dialog ends first; the viewer is then
 * destroyed, and only after that is the file handed to the import seam.
 */
#include "integration/web_viewer_dialog.h"

#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/programs.h"
#include "core/text_store.h"
#include "integration/integration_seams.h"
#include "integration/web_download.h"
#include "integration/web_viewer.h"
#include "integration/wizard_bar.h"
#include "integration/wizard_bar_window.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

constexpr int kBrowserPlace = 1164;
constexpr int kCloseButton = 1007;
constexpr int kProspectQuestion = 34537;
constexpr int kProspectFilter = 34538;
constexpr int kProspectSaved = 34539;
constexpr int kCaptionText = 34536;
constexpr int kDownloadingText = 6037;
constexpr int kWaitText = 393;
constexpr int kProspectFileName = 1078;
constexpr int32_t kDownloadSteps = 1023;
constexpr int kBusyWithCancel = 1;

// Whether a test answers boxes or a user is there; without either a question
// could only end the program, so nothing is asked and nothing done.
bool SomeoneAnswers() {
  // The sink can only be read by replacing it, so it is taken out, tested and put straight back.
  // The test comes before the move, since a moved-from sink no longer tells whether it was set.
  MessageBoxAnswerSink sink = SetMessageBoxAnswerSink(nullptr);
  const bool answered = static_cast<bool>(sink);
  SetMessageBoxAnswerSink(std::move(sink));
  return answered || !BoxesUnattended();
}

// The download under the busy window: line 3 the file, line 4 the running total;
// Cancel is seen between blocks.
DownloadResult DownloadWithBusyWindow(HWND owner, QNetworkAccessManager& network, const QUrl& link,
                                      const std::string& path, FileLinks links) {
  BeginBusy(owner, nullptr, kDownloadSteps, kBusyWithCancel);
  SetBusyText(1, GetText(kDownloadingText));
  SetBusyText(2, GetText(kWaitText));
  SetBusyText(3, path.c_str());
  // Runs once with 0 before the first block and again after each block. Pumping messages here lets
  // the busy window repaint and notice Cancel; a non-zero result makes the step return false,
  // which cancels the download.
  const DownloadResult result = DownloadToFile(network, link, path, [](std::uint64_t total) {
    SetBusyText(4, DownloadedBytesLine(total).c_str());
    return PumpBusyMessages() == 0;
  }, links);
  // Reached for every result, so the busy window is closed after a failure or a cancel too.
  EndBusy(owner);
  return result;
}

// The user's own folder for the pages the viewer generates: the program folder
// may not be writable.
std::string GeneratedPagesFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("Web").toStdString();
}

}  // namespace

// Sets *path only when it returns kImport; for the other outcomes the caller's string is
// untouched. The file then belongs to the caller.
ProspectOutcome DownloadProspectFile(HWND owner, QNetworkAccessManager& network, const QUrl& link,
                                     std::string* path) {
  if (!SomeoneAnswers()) return ProspectOutcome::kNothing;
  const bool import = MessageBox(owner, GetText(kProspectQuestion), GetText(kCaptionText),
                                 MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
  std::string target;
  if (import) {
    // The import knows a prospect file by its extension.
    QTemporaryFile file(QDir(QDir::tempPath()).filePath("KVZXXXXXX.MEL"));
    // The object goes out of scope at the end of this block, before the download starts. Without
    // this call it would delete the file and give up the name it reserved. Qt replaces the six
    // X's, giving a name such as "KVZaB3dEf.MEL".
    file.setAutoRemove(false);
    if (!file.open()) return ProspectOutcome::kNothing;
    target = file.fileName().toStdString();
  } else {
    FileDialogRequest request{owner};
    request.save = true;
    request.fileName = GetText(kProspectFileName);
    request.filter = GetText(kProspectFilter);
    request.defaultExtension = "MEL";
    const std::optional<std::string> chosen = GetSaveFileName(request);
    // Closing the file dialog without a choice ends quietly, with nothing downloaded.
    if (!chosen || chosen->empty()) return ProspectOutcome::kNothing;
    target = *chosen;
  }
  // A file the user chose may be a link to where the user wants it.
  if (DownloadWithBusyWindow(owner, network, link, target, import ? FileLinks::kRefuse : FileLinks::kFollow) !=
      DownloadResult::kDone) {
    // The temporary file exists, empty, before the download begins, so it is removed here even if
    // the download never got as far as writing to it.
    QFile::remove(QString::fromStdString(target));
    return ProspectOutcome::kNothing;
  }
  if (import) {
    *path = target;
    return ProspectOutcome::kImport;
  }
  MessageBox(owner, GetText(kProspectSaved), GetText(kCaptionText), MB_OK | MB_ICONINFORMATION);
  return ProspectOutcome::kSaved;
}

// Returns false at once when boxes are unattended, since nobody could close the modal dialog.
bool RunWebViewerDialog(HWND owner, const std::string& startPage) {
  if (BoxesUnattended()) return false;
  // Both variables outlive the dialog: the procedure and the hooks capture them by reference and
  // fill them while it runs, and the code after DialogBoxParam reads them.
  std::unique_ptr<WebViewer> viewer;
  std::string imported;
  auto procedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      WebViewer::Hooks hooks;
      // Local files go to the document opener and everything else to the web address opener,
      // matching the two kinds of target Act passes.
      hooks.open = [](const QUrl& target) {
        return target.isLocalFile() ? OpenDocumentFile(target.toLocalFile().toStdString().c_str())
                                    : OpenWebAddress(target.toString().toStdString().c_str());
      };
      hooks.writeMail = [dialog](const std::string& address) {
        if (const auto& write = GetIntegrationSeams().writeMail) write(dialog, address);
      };
      hooks.notice = [dialog](int text) {
        MessageBox(dialog, GetText(text), GetText(kCaptionText), MB_OK | MB_ICONINFORMATION);
      };
      // Captures viewer by reference because it is still empty at this point; it is set before any
      // link can be clicked.
      hooks.prospect = [&, dialog](const QUrl& file) {
        // A file imported at once: the viewer closes before the import starts.
        if (DownloadProspectFile(dialog, viewer->Network(), file, &imported) == ProspectOutcome::kImport)
          EndDialog(dialog, IDOK);
      };
      QWidget* window = dialog.widget();
      viewer = std::make_unique<WebViewer>(window, WebServiceAddress(), std::move(hooks));
      viewer->wizardsFolder = ProgramWizardsFolder();
      viewer->keyring = WizardKeyringPath();
      viewer->dataFolder = GeneratedPagesFolder();
      viewer->templatePath =
          QDir(QString::fromStdString(GetProgramFolderPath())).filePath("Images/template.htm").toStdString();
      // The dialog template marks the browser's position with a placeholder control. The browser
      // takes over its geometry and the placeholder is hidden.
      if (QWidget* place = GetDlgItem(dialog, kBrowserPlace).widget()) {
        viewer->Browser()->setGeometry(place->geometry());
        place->hide();
      }
      const QUrl start =
          startPage.empty() ? WebServiceAddress() : QUrl(QString::fromLatin1(startPage.c_str()));
      // Fetched once the dialog shows.
      QTimer::singleShot(0, viewer->Browser(), [&viewer, start] {
        if (viewer && start.isValid() && !start.isEmpty()) viewer->Navigate(start);
      });
      return 1;
    }
    if (message != WM_COMMAND) return 0;
    switch (LOWORD(wParam)) {
      case kCloseButton:
      // Escape arrives as IDCANCEL and so closes the dialog just as the Close button does.
      case IDCANCEL: EndDialog(dialog, IDCANCEL); return 1;
      case IDOK: return 1;  // Enter does nothing
      default: return 0;
    }
  };
  const INT_PTR result = DialogBoxParam(nullptr, ResourceId(kWebViewerDialog), owner, procedure, 0);
  // A negative result means the dialog could not be created. The viewer may then be null, which
  // the next line allows for.
  if (result < 0) ReportDialogCreateFailure();
  // Read before the reset, because the flag lives in the viewer.
  const bool installed = viewer && viewer->WizardInstalled();
  viewer.reset();
  if (!imported.empty()) {
    if (const auto& import = GetIntegrationSeams().importReceivedFile) import(owner, imported);
  }
  // The open bar lists the new wizard; a bar opened later reads the list anyway.
  if (installed) {
    if (WizardBarWindow* bar = WizardBarWindow::Current()) bar->Reload();
  }
  return installed;
}
