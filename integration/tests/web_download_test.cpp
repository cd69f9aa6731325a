// The web viewer's downloads from a loopback HTTP server of the test's own.

#include "integration/tests/entry_folder_fixture.h"
#include "integration/web_download.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <map>
#include <string>
#include <vector>

namespace {

// Answers every request with the response its path names (the body left out
// for HEAD).
class LoopbackServer {
 public:
  struct Response {
    int status = 200;
    std::string type = "application/octet-stream";
    QByteArray body;
  };
  LoopbackServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QUrl Url(const std::string& path) const {
    return QUrl(QString("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QString::fromStdString(path)));
  }
  std::map<std::string, Response> responses;

 private:
  void Answer(QTcpSocket* socket) {
    const QByteArray request = socket->readAll();
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    if (words.size() < 2) return;
    const auto found = responses.find(words[1].toStdString());
    Response response = found == responses.end() ? Response{404, "text/plain", "missing"} : found->second;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\nContent-Type: " +
                     QByteArray::fromStdString(response.type) +
                     "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                     "\r\nConnection: close\r\n\r\n";
    if (words[0] != "HEAD") out += response.body;
    socket->write(out);
    socket->disconnectFromHost();
  }
  QTcpServer server_;
};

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

  // Cancelled after the first block, or refused by the server: no partial file.
  int calls = 0;
  EXPECT_EQ(DownloadToFile(network, server.Url("/list/prospectx.mel"), path, [&](std::uint64_t) { return ++calls < 2; }),
            DownloadResult::kCancelled);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
  EXPECT_EQ(DownloadToFile(network, server.Url("/gone.mel"), path, [](std::uint64_t) { return true; }),
            DownloadResult::kFailed);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
  EXPECT_EQ(DownloadToFile(network, server.Url("/list/prospectx.mel"), dir.filePath("no/such/out.mel").toStdString(),
                           [](std::uint64_t) { return true; }),
            DownloadResult::kNoFile);

  // The type decides whether an "x.mel" link is a prospect file.
  EXPECT_EQ(FetchContentType(network, server.Url("/list/prospectx.mel")), "application/x-mel");
  EXPECT_EQ(FetchContentType(network, server.Url("/page.htm")), "text/html");
  EXPECT_EQ(FetchContentType(network, server.Url("/gone.mel")), "");
}

}  // namespace
