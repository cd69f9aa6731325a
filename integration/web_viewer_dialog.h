#pragma once
// The web viewer's dialog (3353, commands 10009 and 10318, Wizard Options'
// "Download New Wizards"): the online service's pages with Close. Its prospect
// files are downloaded under a busy window that can cancel between blocks; the
// user imports one into the open folder at once or saves it as a ".MEL" file.

#include "platform/ui/window_handle.h"

#include <string>

class QNetworkAccessManager;
class QUrl;

inline constexpr int kWebViewerDialog = 3353;

// Runs the viewer on startPage (empty: the service's start page of the
// settings). True when a wizard was installed while it ran.
bool RunWebViewerDialog(HWND owner, const std::string& startPage);

enum class ProspectOutcome { kImport, kSaved, kNothing };
// The prospect file at link: Yes to question 34537 downloads it into a new
// "KVZ" temporary ".MEL" file whose path goes to *path for the import, No asks where to
// save it (".MEL") and says where it went (34539). A cancelled or failed
// download leaves no file and shows nothing.
ProspectOutcome DownloadProspectFile(HWND owner, QNetworkAccessManager& network, const QUrl& link,
                                     std::string* path);
