#pragma once
// The web viewer's downloads: a file fetched block by block into a local file,
// the caller told the running total after every block and able to cancel
// between blocks, and the content type a server gives a link.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/files/file_replacement.h"

class QNetworkAccessManager;
class QUrl;

// The block read at a time.
constexpr std::size_t kDownloadBlock = 1024;

enum class DownloadResult { kDone, kNoFile, kFailed, kCancelled };

// Fetches url into path. step is called with 0 before the first block and with
// the running total after each; it returns false to cancel. A cancelled or failed
// download (no connection, an error status) deletes its partial file. A path that
// is a symbolic link is refused unless links says the user named it.
DownloadResult DownloadToFile(QNetworkAccessManager& network, const QUrl& url, const std::string& path,
                              const std::function<bool(std::uint64_t total)>& step,
                              FileLinks links = FileLinks::kRefuse);

// The content type the server reports for url (a HEAD request); empty when it
// does not answer within half a minute or answers with an error.
std::string FetchContentType(QNetworkAccessManager& network, const QUrl& url);

// Line 4 of the download's busy window: "%lu bytes downloaded." with the total.
std::string DownloadedBytesLine(std::uint64_t total);
