// The web viewer's downloads from a loopback HTTP server of the test's own.

#include "integration/tests/entry_folder_fixture.h"
#include "integration/tests/loopback_server.h"
#include "integration/web_download.h"
#include "platform/files/tests/replacement_cuts.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrl>

#include <string>
#include <vector>

namespace {

using integration_test::LoopbackServer;

using WebDownloadTest = integration_test::EntryFolderTest;

TEST_F(WebDownloadTest, TheRunningTotalIsShownAndACancelLeavesNothing) {
  LoopbackServer server;
  QByteArray body(3000, 'p');
  server.responses["/list/prospectx.mel"] = {200, "application/x-mel", body};
  server.responses["/page.htm"] = {200, "text/html", "<p>x.mel</p>"};
  QNetworkAccessManager network;
  QTemporaryDir dir;
  const std::string path = dir.filePath("out.mel").toStdString();

  std::vector<std::uint64_t> totals;
  EXPECT_EQ(DownloadToFile(network, server.Url("/list/prospectx.mel"), path,
                           [&](std::uint64_t total) {
                             totals.push_back(total);
                             return true;
                           }),
            DownloadResult::kDone);
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), body);
  file.close();
  ASSERT_GE(totals.size(), 4u);
  EXPECT_EQ(totals.front(), 0u);
  EXPECT_EQ(totals.back(), 3000u);
  for (std::size_t i = 1; i < totals.size(); ++i) {
    EXPECT_GT(totals[i], totals[i - 1]);
    EXPECT_LE(totals[i] - totals[i - 1], kDownloadBlock) << "one block at a time";
  }
  EXPECT_EQ(DownloadedBytesLine(3000), "3000 bytes downloaded.");

  // Cancelled after the first block, or refused by the server: no partial file, and
  // the file an earlier download left stays whole.
  int calls = 0;
  const std::string fresh = dir.filePath("fresh.mel").toStdString();
  for (const std::string& target : {path, fresh}) {
    calls = 0;
    EXPECT_EQ(DownloadToFile(network, server.Url("/list/prospectx.mel"), target,
                             [&](std::uint64_t) { return ++calls < 2; }),
              DownloadResult::kCancelled);
    EXPECT_EQ(FileBytes(target), target == path ? body.toStdString() : "(none)");
    EXPECT_EQ(DownloadToFile(network, server.Url("/gone.mel"), target, [](std::uint64_t) { return true; }),
              DownloadResult::kFailed);
    EXPECT_EQ(FileBytes(target), target == path ? body.toStdString() : "(none)");
  }
  // Regression: a download was written over the file of its name in place, so a
  // failure while it came in left neither the old file nor the new one.
  server.responses["/list/newer.mel"] = {200, "application/x-mel", QByteArray(2000, 'n')};
  ExpectEveryCutLeavesAWholeFile(
      path, "an older list",
      [&] { DownloadToFile(network, server.Url("/list/newer.mel"), path, [](std::uint64_t) { return true; }); },
      CutBy::kFailingHere);
  EXPECT_EQ(DownloadToFile(network, server.Url("/list/prospectx.mel"), dir.filePath("no/such/out.mel").toStdString(),
                           [](std::uint64_t) { return true; }),
            DownloadResult::kNoFile);

  // The type decides whether an "x.mel" link is a prospect file.
  EXPECT_EQ(FetchContentType(network, server.Url("/list/prospectx.mel")), "application/x-mel");
  EXPECT_EQ(FetchContentType(network, server.Url("/page.htm")), "text/html");
  EXPECT_EQ(FetchContentType(network, server.Url("/gone.mel")), "");
}

}  // namespace
