#include "integration/planner_link.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <gtest/gtest.h>

#include "platform/ui/message_box.h"

#include <string>
#include <vector>

#include "core/private_sockets.h"
#include "folders/tests/folders_fixture.h"
#include "printing/print_dialogs_planner.h"

namespace {

// A planner of the test's own: it records each command and, when it answers,
// answers it with one line.
class FakePlanner {
 public:
  // In the user's runtime folder, where the link looks; or, for `shared`, under
  // the plain name in the shared temporary folder, where any account may listen.
  explicit FakePlanner(bool answers, bool shared = false) : answers_(answers) {
    name_ = "crv-planner-" + std::to_string(QCoreApplication::applicationPid()) + "-" + std::to_string(++count_);
    const QString where = shared ? QString::fromStdString(name_) : PrivateSocketPath(QString::fromStdString(name_));
    QLocalServer::removeServer(where);
    server_.listen(where);
    QObject::connect(&server_, &QLocalServer::newConnection, [this] {
      QLocalSocket* socket = server_.nextPendingConnection();
      ++connections;
      QObject::connect(socket, &QLocalSocket::readyRead, [this, socket] {
        while (socket->canReadLine()) {
          commands.push_back(socket->readLine().trimmed().toStdString());
          if (answers_) {
            socket->write("OK\n");
            socket->flush();
          }
        }
      });
    });
  }
  const std::string& name() const { return name_; }
  std::vector<std::string> commands;
  int connections = 0;

 private:
  static inline int count_ = 0;
  bool answers_;
  std::string name_;
  QLocalServer server_;
};

class PlannerLinkTest : public folders_test::FoldersTest {
 protected:
  void SetUp() override {
    FoldersTest::SetUp();
    if (HasFatalFailure()) return;
    planner_ = Folder("planner");
    QFile ini(QString::fromStdString(PlannerSettingsPath()));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(("[BCL]\r\nDirectory=" + planner_ + "\r\n").c_str());
  }
  void TearDown() override {
    EndPlannerLink();
    FoldersTest::TearDown();
  }
  // Lets the event loop run until the link is idle again (or a second passed).
  void WaitForIdle() {
    QElapsedTimer timer;
    timer.start();
    while (GetPlannerLinkStatus().state != kPlannerIdle && timer.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  void Pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  QStringList Files() const { return QDir(QString::fromStdString(planner_)).entryList(QDir::Files); }
  static std::vector<PlannerCalendarItem> Items() {
    PlannerCalendarItem item;
    item.appointment = true;
    item.date = {2024, 5, 6};
    item.listText = "Review";
    return {item};
  }
  std::string planner_;
};

TEST_F(PlannerLinkTest, ACalendarExportGoesThroughBothCommandsAndLeavesNoFile) {
  EXPECT_EQ(GetPlannerDirectory(), planner_ + "/");
  FakePlanner planner(true);
  SetPlannerServiceName(planner.name());
  StartPlannerCalendarExport(HWND(), Items());
  EXPECT_EQ(GetPlannerLinkStatus().state, kPlannerLaunchSent);
  const std::string base = GetPlannerLinkStatus().baseName;
  EXPECT_TRUE(Files().contains(QString::fromStdString(base + ".CAL"))) << "the files are there for the planner";
  // Fault guarded: the export was readable by every account on the computer.
  for (const QString& name : Files())
    EXPECT_FALSE(QFileInfo(QDir(QString::fromStdString(planner_)).filePath(name)).permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther))
        << name.toStdString();
  WaitForIdle();
  EXPECT_EQ(GetPlannerLinkStatus().state, kPlannerIdle);
  ASSERT_EQ(planner.commands.size(), 2u);
  EXPECT_EQ(planner.commands[0], "[OPENDB " + planner_ + "/" + base + "]");
  EXPECT_EQ(planner.commands[1], "[7014]");
  EXPECT_TRUE(Files().isEmpty()) << Files().join(",").toStdString();
}

TEST_F(PlannerLinkTest, StaleAnswersAndSecondStartsChangeNothing) {
  FakePlanner planner(false);
  SetPlannerServiceName(planner.name());
  StartPlannerCalendarExport(HWND(), Items());
  ASSERT_EQ(GetPlannerLinkStatus().state, kPlannerLaunchSent);
  const uint32_t pending = GetPlannerLinkStatus().pending;
  StepPlannerLink(HWND(), kPlannerCompletionTag, pending + 7);
  StepPlannerLink(HWND(), 1, pending);
  EXPECT_EQ(GetPlannerLinkStatus().state, kPlannerLaunchSent);
  boxes_.clear();
  StartPlannerCalendarExport(HWND(), Items());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("still busy"), std::string::npos);
  Pump(200);
  EXPECT_EQ(planner.commands.size(), 1u);
  EndPlannerLink();
  EXPECT_EQ(GetPlannerLinkStatus().state, kPlannerIdle);
  EXPECT_TRUE(Files().isEmpty());
}

// Fault guarded: the link connected to a plain name in the shared temporary
// folder, where another account could pose as the planner and be sent the export.
TEST_F(PlannerLinkTest, AListenerOutsideTheUsersRuntimeFolderIsNotThePlanner) {
  FakePlanner impostor(true, /*shared=*/true);
  SetPlannerServiceName(impostor.name());
  std::vector<std::string> boxes;
  const MessageBoxAnswerSink previous = SetMessageBoxAnswerSink([&](const MessageBoxRequest& r) {
    boxes.push_back(r.text);
    return 1;
  });
  StartPlannerCalendarExport(HWND(), Items());
  Pump(200);
  SetMessageBoxAnswerSink(previous);
  EXPECT_EQ(impostor.connections, 0);
  EXPECT_TRUE(impostor.commands.empty());
  EXPECT_EQ(GetPlannerLinkStatus().state, kPlannerIdle);
  EXPECT_TRUE(Files().isEmpty()) << Files().join(",").toStdString();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("did not take"), std::string::npos) << boxes[0];
}

// The files hold contact data: without a planner they go again.
// Fault guarded: with no planner to take the export, OK did nothing the user
// could see.
TEST_F(PlannerLinkTest, APlannerThatNeverAnswersLeavesNoFileAndTheUserIsTold) {
  std::vector<std::string> boxes;
  const MessageBoxAnswerSink previous = SetMessageBoxAnswerSink([&](const MessageBoxRequest& r) {
    boxes.push_back(r.text);
    return 1;
  });
  SetPlannerServiceName("crv-planner-nobody-listens");
  StartPlannerCalendarExport(HWND(), Items());
  SetMessageBoxAnswerSink(previous);
  EXPECT_EQ(GetPlannerLinkStatus().state, kPlannerIdle);
  EXPECT_TRUE(Files().isEmpty()) << Files().join(",").toStdString();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("did not take"), std::string::npos) << boxes[0];
}

}  // namespace
