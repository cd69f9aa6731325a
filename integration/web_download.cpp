/*
 * Downloads a URL to a file and asks for a URL's content type. Both calls wait in a local event
 * loop until Qt's network answers, so other events of the thread are handled meanwhile. The
 * download hands each running total to the caller's step, which cancels by returning false.
 */
#include "integration/web_download.h"

#include "core/text_store.h"
#include "platform/files/file_replacement.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

constexpr int kBytesDownloadedText = 34542;
constexpr int kAnswerTimeoutMs = 30000;
constexpr const char* kAgent = "CrvQuarrion";

QNetworkRequest RequestFor(const QUrl& url) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, kAgent);
  // Follows redirects, but not from https to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  return request;
}

bool ErrorStatus(QNetworkReply* reply) {
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Status 0 means that there is no HTTP status, and then only the reply's own error counts.
  return reply->error() != QNetworkReply::NoError || (status != 0 && (status < 200 || status >= 300));
}

}  // namespace

std::string DownloadedBytesLine(std::uint64_t total) {
  char line[128];
  std::snprintf(line, sizeof line, GetText(kBytesDownloadedText), static_cast<unsigned long>(total));
  return line;
}

DownloadResult DownloadToFile(QNetworkAccessManager& network, const QUrl& url, const std::string& path,
                              const std::function<bool(std::uint64_t total)>& step, FileLinks links) {
  // A file of that name stays whole until the download is; a cancelled or failed
  // one leaves it as it was.
  FileReplacement file(path, links);
  if (!file.Open()) return DownloadResult::kNoFile;
  QNetworkReply* reply = network.get(RequestFor(url));
  std::uint64_t total = 0;
  // Called before any data arrives, so the caller can cancel at once.
  bool cancelled = !step(0);
  bool writeFailed = false;
  QEventLoop loop;
  auto drain = [&] {
    while (!cancelled && !writeFailed && reply->bytesAvailable() > 0) {
      // The body of an error page must not get into the file.
      if (ErrorStatus(reply)) return;
      const QByteArray block = reply->read(kDownloadBlock);
      if (block.isEmpty()) break;
      if (!file.Write(block.constData(), static_cast<size_t>(block.size()))) {
        writeFailed = true;
        break;
      }
      total += static_cast<std::uint64_t>(block.size());
      cancelled = !step(total);
    }
    // Aborting makes the reply finish, which ends the loop.
    if (cancelled || writeFailed) reply->abort();
  };
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, drain);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (cancelled) reply->abort();
  // A reply that has already finished sends no second signal, and the loop would never end.
  if (!reply->isFinished()) loop.exec();
  // Bytes may still be buffered when the reply finishes.
  if (!cancelled && !writeFailed) drain();
  const bool failed = writeFailed || ErrorStatus(reply);
  reply->deleteLater();
  // Tested before failure, since an aborted reply reports an error as well.
  if (cancelled) return DownloadResult::kCancelled;
  // After a failure Commit is not reached, and the old file stays.
  return !failed && file.Commit() ? DownloadResult::kDone : DownloadResult::kFailed;
}

std::string FetchContentType(QNetworkAccessManager& network, const QUrl& url) {
  QNetworkReply* reply = network.head(RequestFor(url));
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(kAnswerTimeoutMs);
  if (!reply->isFinished()) loop.exec();
  std::string type;
  // After a timeout the reply is still unfinished: it is aborted and the type stays empty.
  if (reply->isFinished() && !ErrorStatus(reply))
    type = reply->header(QNetworkRequest::ContentTypeHeader).toString().toStdString();
  else
    reply->abort();
  reply->deleteLater();
  return type;
}
