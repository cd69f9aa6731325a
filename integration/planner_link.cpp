/*
 * Runs one planner export at a time as a small state machine kept in a single static Link. Start
 * has the files written, connects to the planner over a local socket, starting its helper if
 * needed, and sends the launch command. Each line the planner answers is queued to
 * StepPlannerLink, which first sends the task command and, on the next answer, ends the export.
 * Whichever way a connected export ends, its files are deleted and the link returns to idle.
 */
#include "integration/planner_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "addressbook/list/entry_rows.h"
#include "addressbook/windows/address_book_list.h"
#include "core/busy_windows.h"
#include "addressbook/search/entry_searches.h"
#include "core/error_report.h"
#include "core/main_frame_seams.h"
#include "core/private_sockets.h"
#include "core/text_store.h"
#include "platform/resources/resource_module.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "printing/list_print.h"
#include "printing/list_print_dialogs.h"
#include "printing/print_dialogs_planner.h"

namespace {

constexpr int kLaunchCommandText = 2220;
constexpr int kNotTakenText = 2221;
constexpr int kBusyText = 2294;
constexpr int kNotWrittenText = 3549;
constexpr int kProgressTitleText = 2295;
constexpr int kProgressText = 2296;
// Limits only the wait for a helper that was just started; a first attempt that fails goes
// straight to starting it.
constexpr int kConnectWaitMs = 10000;
constexpr const char* kHelperProgram = "BCLWDDE";
constexpr const char* kDefaultService = "BCLW";
constexpr int kPlannerSection = 2179;
constexpr int kTitleKey = 2213;
constexpr const char* kContactTask = "7011";
constexpr const char* kCalendarTask = "7014";

// The state of the one export. Reset clears the status and the socket only: the folder and service
// remain, and nextTransaction keeps counting, so an answer still queued from an earlier export
// does not match the new one's id.
struct Link {
  PlannerLinkStatus status;
  std::string folder;
  std::string service;  // set by tests; else the setting
  std::unique_ptr<QLocalSocket> socket;
  uint32_t nextTransaction = 0;
  std::string pendingLine;
};

Link& TheLink() {
  static Link link;
  return link;
}

// Signals are cut before the abort so that closing the socket calls no handler, and deleteLater
// leaves the object alive for code still running on it. The base name goes with the status, so
// DeleteFiles has to be called before this.
void Reset() {
  Link& link = TheLink();
  if (link.socket) {
    link.socket->disconnect();
    link.socket->abort();
    link.socket.release()->deleteLater();
  }
  link.status = PlannerLinkStatus{};
}

void DeleteFiles() {
  Link& link = TheLink();
  DeletePlannerExportFiles(link.folder, link.status.baseName);
}

// The planner listens in the user's private runtime folder, and only a listener
// running as the user is taken for it: the contacts and the calendar go to it.
bool TryConnect(QLocalSocket& socket, const std::string& service) {
  const QString path = PrivateSocketPath(QString::fromStdString(service));
  if (path.isEmpty()) return false;
  socket.connectToServer(path);
  // Waits at most 100 ms, which keeps each round of the loop in ConnectPlanner short.
  if (!socket.waitForConnected(100)) return false;
  if (PeerIsThisUser(socket.socketDescriptor())) return true;
  // Drops the connection so that the same socket can be used for the next attempt.
  socket.abort();
  return false;
}

// A connection to the planner's service, starting its helper when nothing answers.
bool ConnectPlanner() {
  Link& link = TheLink();
  link.socket = std::make_unique<QLocalSocket>();
  const std::string service = link.service.empty() ? GetPlannerServiceName() : link.service;
  if (TryConnect(*link.socket, service)) return true;
  // The folder already ends in a separator when it is not empty, so the program name is simply
  // added.
  const QString helper = QString::fromLocal8Bit((link.folder + kHelperProgram).c_str());
  if (!QFile::exists(helper) || !QProcess::startDetached(helper, {})) return false;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < kConnectWaitMs) {
    // Keeps the windows responding during the wait. A round takes up to about 200 ms, a connection
    // attempt and a pause, until ten seconds have passed.
    QCoreApplication::processEvents();
    if (TryConnect(*link.socket, service)) return true;
    QThread::msleep(100);
  }
  return false;
}

// Sends "[command]" as one line; the id the answer will carry, 0 when not sent.
uint32_t SendPlannerCommand(const std::string& command) {
  Link& link = TheLink();
  if (!link.socket || link.socket->state() != QLocalSocket::ConnectedState) return 0;
  const QByteArray line = QByteArray::fromStdString("[" + command + "]\n");
  if (link.socket->write(line) != line.size() || !link.socket->flush()) return 0;
  return ++link.nextTransaction;
}

// Each line the planner sends answers the oldest command; the answer reaches the
// link through the event loop, as the completion message reaches the frame.
void Listen() {
  Link& link = TheLink();
  QLocalSocket* socket = link.socket.get();
  // The socket is also the context object, so the handler ends with it.
  QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
    while (socket->canReadLine()) {
      // The text of the answer is dropped; only its arrival counts.
      socket->readLine();
      // The id is taken when the line arrives. If two lines come at once, both are queued with the
      // same id; the first moves pending on and the second is then ignored.
      const uint32_t transaction = TheLink().status.pending;
      // Queued and not called directly, because the step may call Reset, which would tear down the
      // socket while this loop is still reading from it.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [transaction] { StepPlannerLink(HWND(), kPlannerCompletionTag, transaction); }, Qt::QueuedConnection);
    }
  });
}

// Common path of both exports; write makes the files and must clean up after itself when it
// returns false. The result is 0 on every path, so whether an export is under way is seen from the
// link's state.
int Start(int mode, const std::function<bool(const std::string& folder, const std::string& base, std::string*)>& write) {
  Link& link = TheLink();
  if (link.status.state != kPlannerIdle) {
    ShowInfoMessage(kBusyText);
    return 0;
  }
  // Clears what an earlier export left before the new folder, mode and base name are stored.
  Reset();
  link.folder = GetPlannerDirectory();
  link.status.mode = mode;
  const std::string base = TakePlannerBaseName(link.folder, static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch()));
  if (base.empty()) return 0;
  link.status.baseName = base;
  std::string error;
  if (!write(link.folder, base, &error)) {
    // The writer deleted what it wrote; a cancel is no failure to report.
    if (!error.empty()) ShowInfoMessage(kNotWrittenText, error.c_str());
    // Only the status needs clearing, as no socket has been made since the Reset above.
    link.status = PlannerLinkStatus{};
    return 0;
  }
  // Files that no planner takes are not left behind: they hold contact data. The
  // user is told, or OK would seem to have done nothing.
  if (!ConnectPlanner()) {
    ShowInfoMessage(kNotTakenText, (link.folder + base).c_str());
    DeleteFiles();
    Reset();
    return 0;
  }
  Listen();
  char command[512] = {};
  // The planner is given the folder and base name without an extension, since the export's files
  // share them.
  std::snprintf(command, sizeof command, GetText(kLaunchCommandText), (link.folder + base).c_str());
  link.status.state = kPlannerLaunchSent;
  link.status.pending = SendPlannerCommand(command);
  if (!link.status.pending) {
    // A failed send is treated like a failed connection: the user is told, then the files go while
    // the base name is still known.
    ShowInfoMessage(kNotTakenText, (link.folder + base).c_str());
    DeleteFiles();
    Reset();
  }
  return 0;
}

}  // namespace

const PlannerLinkStatus& GetPlannerLinkStatus() { return TheLink().status; }

void SetPlannerServiceName(const std::string& name) { TheLink().service = name; }

// Reads the settings file anew at each call. A file that cannot be opened gives empty text, and so
// the default name; a name with a slash or backslash also falls back to the default.
std::string GetPlannerServiceName() {
  QFile file(QString::fromLocal8Bit(PlannerSettingsPath().c_str()));
  std::string text;
  if (file.open(QIODevice::ReadOnly)) text = file.readAll().toStdString();
  const std::string name = ProfileValue(text, "BCL", "Service", kDefaultService).substr(0, 64);
  // A name, not a path: the service lives where the desktop keeps local sockets.
  return name.empty() || name.find_first_of("/\\") != std::string::npos ? std::string(kDefaultService) : name;
}

std::string GetPlannerDirectory() {
  QFile file(QString::fromLocal8Bit(PlannerSettingsPath().c_str()));
  std::string text;
  if (file.open(QIODevice::ReadOnly)) text = file.readAll().toStdString();
  // The cut to 128 comes before the separator is added, so the result can be 129 characters long
  // and still ends in one.
  std::string folder = ProfileValue(text, "BCL", "Directory", "").substr(0, 128);
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

// When the module or the resource is not found the result is empty; BuildPlannerDictionary then
// returns nothing and the export fails at its first file.
std::vector<uint8_t> PlannerDictionaryResource() {
  const ResourceModule* module = GetResourceModule();
  if (!module) return {};
  const auto bytes = module->Find(ResourceId(300), ResourceId::Named("bclDICFile"));
  if (!bytes) return {};
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

int StartPlannerContactExport(HWND owner, const std::vector<std::pair<std::string, uint16_t>>& entries,
                              const std::vector<std::string>& fieldNames, const std::string& title) {
  if (entries.empty()) return 0;
  return Start(1, [&](const std::string& folder, const std::string& base, std::string* error) {
    BeginProgressWithTitle(owner, true, static_cast<uint32_t>(entries.size()), kProgressTitleText);
    ResetProgress(static_cast<uint32_t>(entries.size()), kProgressText);
    // A step result other than 0 from StepProgress cancels the export. EndProgress follows on
    // success, failure and cancel alike, so the progress display is closed before any message or
    // connection attempt.
    const bool done = WritePlannerContactExport(folder, base, PlannerDictionaryResource(), entries, fieldNames, title,
                                                error, [](size_t step) { return StepProgress(static_cast<uint32_t>(step)) == 0; });
    EndProgress(owner, true);
    return done;
  });
}

int StartPlannerCalendarExport(HWND, const std::vector<PlannerCalendarItem>& items) {
  return Start(2, [&](const std::string& folder, const std::string& base, std::string* error) {
    return WritePlannerCalendarExport(folder, base, PlannerDictionaryResource(), items, error);
  });
}

// Moves the export on by one answer: launch sent, task sent, idle. A stale answer, a foreign tag
// or the id 0 changes nothing.
void StepPlannerLink(HWND mainWindow, uint32_t tag, uint32_t transaction) {
  Link& link = TheLink();
  if (tag != kPlannerCompletionTag || transaction != link.status.pending || transaction == 0) return;
  switch (link.status.state) {
    case kPlannerLaunchSent:
      link.status.state = kPlannerTaskSent;
      // Pending takes the new id, so from here only the answer to the task is accepted. If the
      // send fails, the export ends without a message.
      link.status.pending = SendPlannerCommand(link.status.mode == 1 ? kContactTask : kCalendarTask);
      if (!link.status.pending) {
        DeleteFiles();
        Reset();
      }
      return;
    case kPlannerTaskSent:
      if (QWidget* window = mainWindow.widget()) {
        window->raise();
        window->activateWindow();
      }
      // The answer to the task is the sign that the files are no longer needed.
      DeleteFiles();
      Reset();
      return;
    default:
      return;
  }
}

// Ends an export that still waits for an answer; its files are deleted even though the planner has
// not finished.
void EndPlannerLink() {
  if (TheLink().status.state == kPlannerIdle) return;
  DeleteFiles();
  Reset();
}

int StartPlannerExportOfChosenEntries(HWND owner, const std::vector<std::string>& fieldNames) {
  AddressBookListWindow* book = GetAddressBookList();
  // Without an open address book list there are no chosen rows, so the entry selected in the
  // active view is exported.
  if (!book || !book->Handle()) return StartPlannerExportOfSelectedEntry(owner, fieldNames);
  const HWND list = book->Handle();
  if (!AskPrintScope(GetMainFrameWindow(), list)) return 0;
  std::vector<std::pair<std::string, uint16_t>> chosen;
  for (ItemNode* node : ListRowsToPrint(list, true))
    chosen.push_back({FieldText(RowEntryId(node->data).c_str(), kEntryIdSize), RowContactNumber(node->data)});
  PrintCurrentEntryOnly = 0;
  // The title the planner's set-up stored for the printout.
  return StartPlannerContactExport(owner, chosen, fieldNames, ReadPlannerSetting(kPlannerSection, kTitleKey));
}

int StartPlannerExportOfSelectedEntry(HWND owner, const std::vector<std::string>& fieldNames) {
  const auto& identity = GetFrameworkSeams().selectedEntryIdentity;
  std::string id;
  int contact = 0;
  // Nothing is exported when no identity function is set, when it finds no entry, or when the id
  // is empty.
  if (!identity || !identity(GetActiveView(), &id, &contact) || id.empty()) return 0;
  return StartPlannerContactExport(owner, {{id, static_cast<uint16_t>(contact)}}, fieldNames, "");
}
