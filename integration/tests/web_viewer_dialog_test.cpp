// The web viewer's dialog and its prospect files, from a loopback server of the
// test's own: the dialog shows the start page, and a prospect file is taken for
// the import (Yes), saved where the user says (No), or not fetched at all when
// the user cancels the Save As.

#include "integration/tests/entry_folder_fixture.h"
#include "integration/tests/loopback_server.h"
#include "integration/web_viewer_dialog.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

namespace {

using integration_test::LoopbackServer;

// The Save As answer: a path, or Cancel.
class SaveAsAnswer : public CommonDialogSink {
 public:
  std::optional<std::string> answer;
  std::vector<FileDialogRequest> asked;
  std::optional<std::string> AnswerFile(const FileDialogRequest& request) override {
    asked.push_back(request);
    return answer;
  }
};

class WebViewerDialogTest : public integration_test::EntryFolderTest {
 protected:
  void SetUp() override {
    EntryFolderTest::SetUp();
    if (HasFatalFailure()) return;
    module_ = SetDialogResourceModule(GetResourceModule());
    mode_ = SetUnattendedMode(UnattendedMode::kOff);
    previousSink_ = SetCommonDialogSink(&saveAs_);
    server_.responses["/list/prospectx.mel"] = {200, "application/x-mel", QByteArray(3000, 'p')};
  }
  void TearDown() override {
    SetCommonDialogSink(previousSink_);
    SetMessageBoxAnswerSink(nullptr);
    SetUnattendedMode(mode_);
    SetDialogResourceModule(module_);
    EntryFolderTest::TearDown();
  }
  // Answers the prospect question with `answer`; every box's text is kept.
  void Answer(int answer) {
    SetMessageBoxAnswerSink([this, answer](const MessageBoxRequest& request) {
      said_.push_back(request.text);
      return answer;
    });
  }
  static QByteArray Read(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  LoopbackServer server_;
  QNetworkAccessManager network_;
  SaveAsAnswer saveAs_;
  std::vector<std::string> said_;
  QTemporaryDir folder_;
  const ResourceModule* module_ = nullptr;
  UnattendedMode mode_{};
  CommonDialogSink* previousSink_ = nullptr;
};

TEST_F(WebViewerDialogTest, AProspectFileIsImportedSavedOrNotFetched) {
  const QUrl link = server_.Url("/list/prospectx.mel");
  std::string path;

  // No, then Cancel in the Save As: nothing is fetched and nothing more is said.
  Answer(IDNO);
  EXPECT_EQ(DownloadProspectFile(HWND(), network_, link, &path), ProspectOutcome::kNothing);
  EXPECT_TRUE(server_.requested.empty());
  EXPECT_EQ(said_.size(), 1u) << "only the question";
  ASSERT_EQ(saveAs_.asked.size(), 1u);
  EXPECT_EQ(saveAs_.asked[0].defaultExtension, "MEL");
  EXPECT_NE(saveAs_.asked[0].filter.find("*.mel"), std::string::npos);

  // No, and a place to save it: the file is there and the user is told.
  said_.clear();
  const std::string saved = folder_.filePath("mine.mel").toStdString();
  saveAs_.answer = saved;
  EXPECT_EQ(DownloadProspectFile(HWND(), network_, link, &path), ProspectOutcome::kSaved);
  EXPECT_EQ(Read(saved), QByteArray(3000, 'p'));
  ASSERT_EQ(said_.size(), 2u);
  EXPECT_NE(said_[1].find("have been saved"), std::string::npos) << said_[1];
  EXPECT_TRUE(path.empty()) << "nothing to import";

  // Yes: a temporary "KVZ" file for the import, and no Save As.
  said_.clear();
  saveAs_.asked.clear();
  Answer(IDYES);
  EXPECT_EQ(DownloadProspectFile(HWND(), network_, link, &path), ProspectOutcome::kImport);
  EXPECT_TRUE(saveAs_.asked.empty());
  EXPECT_EQ(QFileInfo(QString::fromStdString(path)).fileName().left(3), "KVZ");
  EXPECT_EQ(QFileInfo(QString::fromStdString(path)).suffix(), "MEL") << "the import knows it by its extension";
  EXPECT_EQ(Read(path), QByteArray(3000, 'p'));
  EXPECT_EQ(said_.size(), 1u);
  QFile::remove(QString::fromStdString(path));

  // A file the server does not have leaves nothing behind.
  Answer(IDNO);
  const std::string missing = folder_.filePath("missing.mel").toStdString();
  saveAs_.answer = missing;
  EXPECT_EQ(DownloadProspectFile(HWND(), network_, server_.Url("/list/gonex.mel"), &path), ProspectOutcome::kNothing);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
}

TEST_F(WebViewerDialogTest, TheDialogShowsTheStartPageAndCloses) {
  server_.responses["/start.htm"] = {200, "text/html", "<p>Welcome to the service</p>"};
  std::string shown;
  // The dialog loads its page from its own loop, so the test looks from a timer
  // of that loop rather than waiting inside one of its events.
  QElapsedTimer waited;
  waited.start();
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    auto* browser = dialog ? dialog->findChild<QTextBrowser*>() : nullptr;
    if (!browser) return;
    if (!browser->toPlainText().contains("Welcome") && waited.elapsed() < 20000) return;
    look.stop();
    shown = browser->toPlainText().toStdString();
    const HWND d(dialog);
    SendCommand(d, IDOK, BN_CLICKED, GetDlgItem(d, IDOK));  // Enter does nothing
    SendCommand(d, 1007, BN_CLICKED, GetDlgItem(d, 1007));
  });
  look.start(20);
  EXPECT_FALSE(RunWebViewerDialog(HWND(), server_.Url("/start.htm").toString().toStdString()));
  EXPECT_NE(shown.find("Welcome to the service"), std::string::npos) << shown;
}

}  // namespace
