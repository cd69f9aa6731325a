/*
 * Recognises web shop messages by subject and sender and imports the Address Book data attached to
 * them. ProcessEcommerceMessages runs the whole path: it checks the user's rights, picks the rows,
 * fetches and parses each accepted message and imports its ".mel" files. The imports share one
 * temporary list file, which is freed of repeated lines and then saved as a list the user may open
 * at once. Each row is tested for subject and sender again there, whatever a caller has checked
 * before.
 */
#include "mail/ecommerce.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/saved_entry_lists.h"
#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "exchange/import_writer.h"
#include "exchange/received_files.h"
#include "integration/user_rights.h"
#include "mail/email_message.h"
#include "mail/mail_accounts.h"
#include "mail/mail_layer.h"
#include "mail/mail_store.h"
#include "mail/mail_text.h"
#include "mail/mime_analysis.h"
#include "framework/data_window_operations.h"
#include "framework/window_table.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kInquiryText = 33410;
constexpr int kOrderText = 33412;
constexpr int kNoRightsText = 1372;
constexpr int kImportCountsText = 5734;
constexpr int kShowSavedListText = 5929;
constexpr int kEcommerceTemplate = 474;
constexpr int kEcommerceSenderText = 1331;
constexpr int kEcommerceProcessRadio = 1332;
constexpr int kEcommerceOpenRadio = 1333;
constexpr int kEcommerceSenderQuestion = 34709;

// Changes only A to Z, whatever the locale; other bytes stay as they are.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// The marker may stand anywhere in the subject, so a reply or forward that keeps it counts too;
// case matters. An empty marker is passed over because it would be found in every subject.
bool IsEcommerceSubject(const std::string& subject) {
  for (int text : {kInquiryText, kOrderText}) {
    const char* marker = GetText(text);
    if (marker != nullptr && *marker != '\0' && subject.find(marker) != std::string::npos) return true;
  }
  return false;
}

// Compares whole addresses, trimmed and in lower case; a part of an address or a bare domain does
// not match a longer one.
bool IsListedEcommerceSender(const MailAccount& account, const std::string& address) {
  const std::string wanted = Lower(Trimmed(WithoutSmtpPrefix(address)));
  // Without this an empty sender would match the empty item in a list such as "a;;b".
  if (wanted.empty()) return false;
  std::string item;
  // Runs one step past the end, where a ";" is supplied, so that the last item is compared as
  // well. In "a; b" the items are tested at positions 1 and 4.
  for (size_t at = 0; at <= account.ecommerceSenders.size(); ++at) {
    const char c = at < account.ecommerceSenders.size() ? account.ecommerceSenders[at] : ';';
    if (c == ';' || c == ',') {
      if (Lower(Trimmed(item)) == wanted) return true;
      item.clear();
    } else {
      item += c;
    }
  }
  return false;
}

// Once the screen is to be shown, *option holds the process choice, and only OK changes it. After
// false its value means nothing, and with nobody present it is not even set.
bool RunEcommerceMessageDialog(HWND owner, const std::string& sender, int* option) {
  if (BoxesUnattended()) return false;
  *option = kProcessOption;
  const INT_PTR result = DialogBoxParam(
      nullptr, kEcommerceTemplate, owner,
      [&](HWND dialog, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
          SetDlgItemText(dialog, kEcommerceSenderText, FormatText(GetText(kEcommerceSenderQuestion), sender));
          CheckDlgButton(dialog, kEcommerceProcessRadio, *option == kProcessOption);
          CheckDlgButton(dialog, kEcommerceOpenRadio, *option == kOpenOption);
          return 1;
        }
        if (msg != WM_COMMAND) return 0;
        if (LOWORD(wParam) == IDOK) {
          *option = IsDlgButtonChecked(dialog, kEcommerceOpenRadio) ? kOpenOption : kProcessOption;
          EndDialog(dialog, IDOK);
          return 1;
        }
        if (LOWORD(wParam) == IDCANCEL) {
          EndDialog(dialog, IDCANCEL);
          return 1;
        }
        return 0;
      },
      0);
  return result == IDOK;
}

// The account must be tested first, as the sender check dereferences it. Without an account no
// message qualifies.
bool IsTrustedEcommerceMessage(const MailAccount* account, const EmailMessage& message) {
  return account != nullptr && IsEcommerceSubject(message.GetSubject()) &&
         IsListedEcommerceSender(*account, message.GetOriginatorAddress());
}

// There must be something before the extension: "a.mel" passes, ".mel" alone does not.
bool IsEcommerceAttachmentName(const std::string& fileName) {
  return fileName.size() > 4 && Lower(fileName.substr(fileName.size() - 4)) == ".mel";
}

// All four low bits must be set in each of the five words; higher bits are ignored. 0x1F passes,
// 0x0E does not.
bool HasEcommerceRights(const UserFileRecord& user) {
  for (int word : {1, 2, 3, 4, 5})
    if ((UserRightsWord(user, word) & 0x0F) != 0x0F) return false;
  return true;
}

// Keeps the first of equal lines and the order of the file. *result is set only on success, and
// the file it names is then the caller's to delete.
int RemoveDuplicateLines(const std::string& source, std::string* result) {
  QFile in(QString::fromLocal8Bit(source.c_str()));
  if (!in.open(QIODevice::ReadOnly)) return -1;
  char path[kMaxPathLength] = {};
  MakeTempFileName("KVZ", 0, path);
  QFile out(QString::fromLocal8Bit(path));
  if (path[0] == '\0' || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
  std::set<std::string> seen;
  while (!in.atEnd()) {
    const QByteArray read = in.readLine();
    // An empty read counts as a failure only when the file reports an error; a blank line still
    // carries its line end here.
    if (read.isEmpty() && in.error() != QFileDevice::NoError) return -2;
    std::string line = read.toStdString();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Line ends are gone by now, so the same line ended by CR LF and by LF counts as a repeat.
    // What is kept is written with LF.
    if (line.empty() || !seen.insert(line).second) continue;
    line += '\n';
    if (out.write(line.data(), static_cast<qint64>(line.size())) != static_cast<qint64>(line.size())) return -3;
  }
  out.close();
  // Buffered data may reach the disk only at the close, so the error is asked for again after it.
  if (out.error() != QFileDevice::NoError) return -3;
  *result = path;
  return 0;
}

// Returns whether a ".mel" attachment was found, even when its import added and updated nothing.
bool ProcessEcommerceMessages(MailStore& store, ItemNode** current) {
  UserFileRecord user{};
  // The user's record is read afresh; if that fails, the copy in memory decides.
  if (!HasEcommerceRights(ReadLoggedInUserRecord(&user) == 0 ? user : UserRecordBuffer)) {
    ShowErrorMessage(kNoRightsText);
    return false;
  }
  const MailAccount* account = MailLayer::Instance().account();
  char listPath[kMaxPathLength] = {};
  MakeTempFileName("KVZ", 0, listPath);
  // The rows to process: the marked ones, else the current one.
  std::vector<ItemNode*> rows;
  for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next)
    if ((node->flags & kItemMarked) != 0) rows.push_back(node);
  if (rows.empty() && current != nullptr && *current != nullptr) rows.push_back(*current);
  bool found = false;
  int32_t added = 0;
  int32_t updated = 0;
  std::string listName;
  for (ItemNode* row : rows) {
    EmailMessage* message = MailStore::RowMessage(row);
    // Marked rows that are not shop messages from a listed sender are skipped without a word.
    if (message == nullptr || !IsTrustedEcommerceMessage(account, *message)) continue;
    // A failed fetch ends the loop, but what earlier rows imported is still reported and saved
    // below.
    if (!store.FetchFullMessage(row)) break;
    // The attachments are read from the parsed message, so the order is fetch, parse, then look at
    // the names.
    ParseMime(*message);
    for (int i = 0; i < message->GetAttachmentCount(); ++i) {
      if (!IsEcommerceAttachmentName(message->GetAttachmentName(i))) continue;
      found = true;
      const ReceivedImportResult result = ImportECommerceAttachment(message->GetAttachmentPath(i), listPath);
      added += result.added;
      updated += result.updated;
      // Counts add up over all attachments, while of several list names the last one that is not
      // empty is used.
      if (!result.listName.empty()) listName = result.listName;
    }
  }
  if (found) {
    ShowInfoMessage(kImportCountsText, added, updated);
    if (added != 0 || updated != 0) {
      std::string unique;
      if (RemoveDuplicateLines(listPath, &unique) == 0) {
        const std::string name = listName.empty() ? std::string("E-Commerce") : listName;
        // The number is needed to load the list; one that is not above 0 means there is nothing to
        // offer.
        const int number = SaveImportedList(unique, name);
        std::remove(unique.c_str());
        // The open Address Book shows the saved list when the user wants it now.
        EntryListWindow* book = GetAddressBookListWindow();
        // The question comes last in the test, so it is asked only when a list was saved and an
        // Address Book is open.
        if (number > 0 && book && AskOkCancel(kShowSavedListText, 0, name)) {
          if (HWND view = GetMainListView()) ActivateDataWindow(view);
          LoadSavedListNow(*book, number);
        }
      }
    }
  } else {
    QApplication::beep();
  }
  std::remove(listPath);
  return found;
}
