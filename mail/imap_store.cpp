/*
 * Shows the folders and messages of an IMAP account in a host window, with messages_ holding the
 * listed messages by UID and the list's rows pointing into it. Loading a folder selects it, reads
 * its UIDs and then its rows in batches, fills the list and last starts a watcher. The watcher
 * compares the server with what it knew on a connection and thread of its own, and queues
 * differences to the store's thread, where TakeNews and FollowFolders apply them. Whoever changes
 * the shown folder stops the watcher first and clears the list's rows before the messages they
 * point to.
 */
#include "mail/imap_store.h"

#include <QMetaObject>
#include <QObject>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "core/error_report.h"
#include "core/event_sounds.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "mail/desktop_mail.h"
#include "mail/email_message.h"
#include "mail/mail_layer.h"
#include "mail/mail_passwords.h"
#include "mail/maildir.h"

namespace {

// A full batch leads to another round, so a folder of exactly 60 messages is read as 30, 30 and 0.
constexpr int kBatchSize = 30;
constexpr int kConfirmDeleteText = 34473;
constexpr int kCannotMoveText = 33471;
constexpr int kMapiFailureText = 33494;
constexpr int kUnreachableText = 34721;
constexpr int kLoginRefusedText = 34722;
constexpr int kOpenUnreachableText = 34736;
constexpr int kMessageNotGivenText = 34737;
constexpr int kPersonalInboxText = 33451;
constexpr int kEntryInboxText = 33439;
constexpr int kEntrySentText = 33440;
constexpr int kEntryDeletedText = 33441;
constexpr auto kNewMailQuiet = std::chrono::seconds(30);
constexpr int kPollMilliseconds = 30 * 1000;
// An IDLE is ended and begun again now and then, so that news the TLS layer
// holds back is read in time and the server does not drop the connection.
constexpr int kIdleMilliseconds = 60 * 1000;
// How soon a message that was still being delivered is read again.
constexpr int kUnwrittenMilliseconds = 3 * 1000;

// The values of `from` that `in` lacks, in ascending order. Both must be sorted ascending, as
// set_difference requires: {3, 5, 9} against {5} gives {3, 9}.
std::vector<uint32_t> Missing(const std::vector<uint32_t>& from, const std::vector<uint32_t>& in) {
  std::vector<uint32_t> out;
  std::set_difference(from.begin(), from.end(), in.begin(), in.end(), std::back_inserter(out));
  return out;
}

// Reads the rows of `uids` in the order given. 65 UIDs are fetched as 30, 30 and 5, and an empty
// list succeeds without asking the server, leaving a single size of 0. `sizes` is added to, not
// cleared, so the caller empties it. On failure `rows` may hold the batches that came before.
bool FetchInBatches(ImapSession& session, const std::vector<uint32_t>& uids, std::vector<ImapRow>* rows,
                    std::vector<int>* sizes) {
  rows->clear();
  size_t at = 0;
  while (true) {
    const size_t count = std::min<size_t>(kBatchSize, uids.size() - at);
    if (sizes != nullptr) sizes->push_back(static_cast<int>(count));
    if (count > 0) {
      std::vector<ImapRow> batch;
      if (!session.FetchRows(std::vector<uint32_t>(uids.begin() + at, uids.begin() + at + count), &batch)) return false;
      for (ImapRow& row : batch) rows->push_back(std::move(row));
    }
    at += count;
    // The list is read until a batch comes back short.
    if (count < static_cast<size_t>(kBatchSize)) return true;
  }
}

}  // namespace

// The watcher: a connection of its own on a thread of its own, waiting on the
// shown folder.
class ImapWatcher {
 public:
  using News = std::function<void(std::vector<ImapRow>, std::vector<uint32_t>)>;
  using Folders = std::function<void(std::vector<ImapFolderInfo>)>;

  // unwritten: listed messages that were still being delivered (read again).
  ImapWatcher(ImapEndpoint endpoint, std::string folder, std::vector<uint32_t> known, std::vector<uint32_t> unwritten,
              std::vector<std::string> folderNames, News news, Folders folders)
      : endpoint_(std::move(endpoint)),
        folder_(std::move(folder)),
        known_(std::move(known)),
        unwritten_(std::move(unwritten)),
        folderNames_(std::move(folderNames)),
        news_(std::move(news)),
        folders_(std::move(folders)) {
    // Without a pipe both ends are -1. poll passes over a negative descriptor, so a stop is then
    // noticed when the wait's time runs out.
    if (pipe(stopPipe_) != 0) stopPipe_[0] = stopPipe_[1] = -1;
    thread_ = std::thread([this] { Run(); });
  }
  // Blocks until the thread has ended, which includes any server command it is in the middle of.
  ~ImapWatcher() {
    // Set before the byte is written, so that a Wait woken by the pipe finds the stop already
    // asked for.
    stop_ = true;
    // The byte is never read out again: the pipe stays readable, and a Wait that begins after the
    // stop returns at once too.
    if (stopPipe_[1] >= 0) {
      const char byte = 1;
      [[maybe_unused]] const ssize_t written = write(stopPipe_[1], &byte, 1);
    }
    if (thread_.joinable()) thread_.join();
    // Closed after the join, because the thread polls the read end until it finishes.
    for (int fd : stopPipe_)
      if (fd >= 0) close(fd);
    std::fill(endpoint_.password.begin(), endpoint_.password.end(), '\0');
  }

 private:
  // Waits for the server (fd, or none) or the stop; false when stopping.
  bool Wait(int fd, int milliseconds) {
    // The stop pipe stands first so that a count of 1 leaves out the server's socket when there is
    // none.
    pollfd fds[2] = {{stopPipe_[0], POLLIN, 0}, {fd, POLLIN, 0}};
    const int count = fd >= 0 ? 2 : 1;
    while (true) {
      const int ready = poll(fds, count, milliseconds);
      // A signal is no news: the wait starts over with its full time.
      if (ready < 0 && errno == EINTR) continue;
      break;
    }
    // Server input, a timeout and a failed poll all give true. The callers need no distinction,
    // since they ask the server again in each case.
    return !stop_;
  }

  // Finds what came and went by comparing sorted UID lists: with {1, 2, 3} known and {2, 3, 4} on
  // the server, 4 is added and 1 removed. known_ must be sorted on entry. False means that the
  // server failed, and Run then ends.
  bool Compare(ImapSession& session) {
    std::vector<uint32_t> uids;
    if (!session.SearchAll(&uids)) return false;
    std::sort(uids.begin(), uids.end());
    std::vector<uint32_t> added = Missing(uids, known_);
    std::vector<uint32_t> removed = Missing(known_, uids);
    // Messages still being delivered when last read are read again, until the
    // server has their header.
    for (uint32_t uid : unwritten_)
      if (std::binary_search(uids.begin(), uids.end(), uid)) added.push_back(uid);
    // Put in order again after the unwritten UIDs were appended, and freed of duplicates so that
    // each message is fetched once.
    std::sort(added.begin(), added.end());
    added.erase(std::unique(added.begin(), added.end()), added.end());
    std::vector<ImapRow> rows;
    if (!added.empty() && !FetchInBatches(session, added, &rows, nullptr)) return false;
    // Taken over after the fetch has succeeded, so known_ never counts a message as reported whose
    // row could not be read.
    known_ = std::move(uids);
    // Rebuilt from the rows just read: a message still without a header stays in, while one that
    // was filled in or removed drops out.
    unwritten_.clear();
    for (const ImapRow& row : rows)
      if (row.unwritten) unwritten_.push_back(row.uid);
    // A row that is still unwritten is passed on again as well; FillUnwrittenRow leaves it as it
    // is.
    if (!rows.empty() || !removed.empty()) news_(std::move(rows), std::move(removed));
    return true;
  }

  // IDLE and STATUS tell of the shown folder only: the folder list is read
  // again on every wake.
  bool CompareFolders(ImapSession& session) {
    std::vector<ImapFolderInfo> folders;
    if (!session.ListFolders(&folders)) return false;
    std::vector<std::string> names;
    for (const ImapFolderInfo& folder : folders) names.push_back(folder.name);
    // Sorted so that a server listing the same folders in another order does not count as a
    // change.
    std::sort(names.begin(), names.end());
    // Names alone are compared; the full list goes to the store when a name was added or lost.
    if (names != folderNames_) {
      folderNames_ = std::move(names);
      folders_(std::move(folders));
    }
    return true;
  }

  // The thread's whole life: connect, compare once, then wait and compare until stopped. A failure
  // at any step ends it without another attempt; the store makes a new watcher the next time it
  // loads a folder.
  void Run() {
    ImapSession session;
    // A watcher that cannot reach the server leaves the window as it is: the user
    // still has Refresh and Deliver Now.
    if (!session.Connect(endpoint_) || !session.Examine(folder_)) return;
    // Missing needs ascending order. Compare keeps it from here on, as it stores its own sorted
    // list.
    std::sort(known_.begin(), known_.end());
    // Compared before the first wait, to catch messages that came or went between the store's
    // reading of the list and this connection's opening of the folder.
    if (!Compare(session)) return;
    const bool idle = session.HasCapability("IDLE");
    ImapFolderStatus last;
    if (!idle) session.Status(folder_, &last);
    while (!stop_) {
      // Stays true with IDLE, so each wake compares the UIDs, also one by timeout. Without IDLE
      // the counts from STATUS decide.
      bool changed = true;
      if (idle) {
        if (!session.StartIdle()) return;
        // Bytes already taken into the connection's buffer no longer make the socket readable, so
        // waiting on it would leave them unnoticed until the timeout.
        const bool go = session.HasBufferedInput() ||
                        Wait(session.IdleFd(), unwritten_.empty() ? kIdleMilliseconds : kUnwrittenMilliseconds);
        // EndIdle comes first in the condition so that IDLE is ended properly even when the wait
        // was broken off by a stop.
        if (!session.EndIdle() || !go) return;
      } else {
        if (!Wait(-1, unwritten_.empty() ? kPollMilliseconds : kUnwrittenMilliseconds)) return;
        ImapFolderStatus now;
        if (!session.Status(folder_, &now)) return;
        // Unwritten messages force a comparison, because their header can arrive without changing
        // any of the three counts.
        changed = now.messages != last.messages || now.uidNext != last.uidNext || now.unseen != last.unseen ||
                  !unwritten_.empty();
        last = now;
      }
      if (stop_) return;
      if (!CompareFolders(session)) return;
      if (changed && !Compare(session)) return;
    }
  }

  ImapEndpoint endpoint_;
  std::string folder_;
  // UIDs as of the last comparison. Once the thread has started, this and the two lists below are
  // used by it alone and need no lock.
  std::vector<uint32_t> known_;
  std::vector<uint32_t> unwritten_;
  std::vector<std::string> folderNames_;  // sorted
  News news_;
  Folders folders_;
  // Read end, then write end.
  int stopPipe_[2] = {-1, -1};
  // Atomic because the destroying thread sets it while the watcher's thread reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// receiver_ belongs to the thread that creates the store, so calls queued to it run there. Qt
// drops those still pending when it is destroyed, which keeps them from reaching a store that is
// gone.
ImapMailStore::ImapMailStore(MailAccount account, std::string password)
    : account_(std::move(account)), password_(std::move(password)), receiver_(std::make_unique<QObject>()) {
  newMailSound_ = [] { PlayEventSound(kSoundEmailArrived); };
}

ImapMailStore::~ImapMailStore() {
  // First of all, since the watcher's callbacks hold `this` and receiver_.
  StopWatcher();
  messages_.clear();
  unwritten_.clear();
  std::fill(password_.begin(), password_.end(), '\0');
}

// Built anew for each connection, so that a password replaced by AskPasswordAgain counts from the
// next one on.
ImapEndpoint ImapMailStore::Endpoint() const {
  ImapEndpoint endpoint;
  endpoint.host = account_.imapHost;
  endpoint.port = account_.imapPort;
  endpoint.user = account_.imapUser;
  endpoint.password = password_;
  endpoint.caFile = account_.caFile;
  return endpoint;
}

// Makes a connection if there is none. True speaks for the login, not for the folder's selection;
// and a connection that died unnoticed still passes here until a command uses it.
bool ImapMailStore::EnsureConnected() {
  if (session_.connected()) return true;
  if (!session_.Connect(Endpoint())) return false;
  // A new connection has no folder selected, and the UID commands work on the selected one, so the
  // shown folder is opened again.
  if (!shownFolder_.empty()) session_.Select(shownFolder_, &readOnly_);
  return true;
}

// The UID is kept as decimal text in the message's ID, where AddRow puts it. 0 stands for a row
// without a message, as IMAP gives no message that UID.
uint32_t ImapMailStore::RowUid(const ItemNode* row) {
  EmailMessage* message = RowMessage(row);
  if (message == nullptr) return 0;
  return static_cast<uint32_t>(std::strtoul(message->GetMessageId().c_str(), nullptr, 10));
}

// Connects, finds the special folders and builds the tree. Without a host it stops once the
// folders are known, leaving a store that can be used without a window.
bool ImapMailStore::Open(MailStoreHost* host) {
  host_ = host;
  SetFilter(nullptr, false);
  if (!session_.Connect(Endpoint()) || !session_.ListFolders(&folders_)) return false;
  // Done before any item is inserted, because InsertFolder picks slots and labels by these names.
  // Where several folders are marked as sent or trash, the first one listed counts.
  for (const ImapFolderInfo& folder : folders_) {
    if (folder.inbox) inboxFolder_ = folder.name;
    if (folder.sent && sentFolder_.empty()) sentFolder_ = folder.name;
    if (folder.trash && trashFolder_.empty()) trashFolder_ = folder.name;
  }
  if (host_ == nullptr) return true;
  // The account's root, then each folder under its parent (the server lists
  // parents first, or the folder goes under the root).
  rootItem_ = host_->InsertFolderItem(nullptr, account_.name, otherAccount_ ? kStoreRootSlot : kPersonalFolderSlot,
                                      std::string());
  // The Inbox first, as the fixed item of the default account's stands first.
  for (const ImapFolderInfo& folder : folders_)
    if (folder.name == inboxFolder_) InsertFolder(folder);
  // The order matters: a folder finds its parent's item if that was inserted before it.
  for (const ImapFolderInfo& folder : folders_)
    if (folder.name != inboxFolder_) InsertFolder(folder);
  if (otherAccount_) {
    RelabelFolders();
    return true;
  }
  // These entries are second ways to folders that also stand in the tree. They are not put in
  // folderItems_, so RelabelFolders leaves their text alone.
  host_->InsertFolderItem(nullptr, GetText(kEntryInboxText), kEntryInboxSlot, inboxFolder_);
  if (!sentFolder_.empty()) host_->InsertFolderItem(nullptr, GetText(kEntrySentText), kEntrySentSlot, sentFolder_);
  if (!trashFolder_.empty())
    host_->InsertFolderItem(nullptr, GetText(kEntryDeletedText), kEntryDeletedSlot, trashFolder_);
  RelabelFolders();
  return true;
}

// Relies on the names of the Inbox, sent and trash folders being set. The Inbox gets the program's
// own text as its label, the others the server's name made readable.
void ImapMailStore::InsertFolder(const ImapFolderInfo& folder) {
  int slot = -1;
  std::string label = folder.shown;
  if (folder.name == inboxFolder_) {
    slot = kInboxSlot;
    label = GetText(kPersonalInboxText);
  } else if (folder.name == sentFolder_) {
    slot = kSentItemsSlot;
  } else if (folder.name == trashFolder_) {
    slot = kDeletedItemsSlot;
  }
  // Another account's folders are ordinary folders of the tree.
  if (otherAccount_) slot = -1;
  // An empty parent, or one not inserted yet, is not found and puts the folder directly under the
  // root.
  const auto parent = folderItems_.find(folder.parent);
  void* item = host_->InsertFolderItem(parent != folderItems_.end() ? parent->second : rootItem_, label, slot, folder.name);
  // Remembered by the server's name, under which child folders look for their parent and
  // RelabelFolders asks for the count.
  if (item != nullptr) folderItems_[folder.name] = item;
}

// Brings the tree in line with a newly read folder list. The Inbox, sent and trash folders are
// exempt both ways: their items are neither removed when the list lacks them nor inserted here.
void ImapMailStore::FollowFolders(std::vector<ImapFolderInfo> folders) {
  if (host_ == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto listed = [&folders](const std::string& name) {
    return std::any_of(folders.begin(), folders.end(), [&name](const ImapFolderInfo& f) { return f.name == name; });
  };
  auto fixed = [this](const std::string& name) {
    return name == inboxFolder_ || name == sentFolder_ || name == trashFolder_;
  };
  std::vector<std::string> gone;
  for (const auto& [name, item] : folderItems_)
    if (!fixed(name) && !listed(name)) gone.push_back(name);
  // A folder's item goes with its parent's: the deeper (longer) names first, so
  // that no item is taken out after its parent took it along.
  std::sort(gone.begin(), gone.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  // The folder on show is gone, so its list is emptied before the tree changes. The rows go first,
  // as they point to the messages cleared after them, and the current row is reset because it
  // would point to a freed one.
  if (std::find(gone.begin(), gone.end(), shownFolder_) != gone.end()) {
    StopWatcher();
    ClearMessageList();
    messages_.clear();
    unwritten_.clear();
    shownFolder_.clear();
    if (ItemNode** current = host_->CurrentRow()) *current = nullptr;
    host_->ListChanged();
  }
  for (const std::string& name : gone) {
    // Fetched before the entry is erased, since the host still needs the item to remove it.
    void* item = folderItems_[name];
    folderItems_.erase(name);
    host_->RemoveFolderItem(item);
  }
  for (const ImapFolderInfo& folder : folders)
    if (folderItems_.count(folder.name) == 0 && !fixed(folder.name)) InsertFolder(folder);
  // Replaced before relabelling, as GetFolderLabel looks up the readable names here.
  folders_ = std::move(folders);
  RelabelFolders();
  UpdateFolderCaption();
}

// Frees the host's rows, then the messages they point to, then drops the connection.
void ImapMailStore::Close() {
  StopWatcher();
  if (host_ != nullptr) {
    ItemListState* list = host_->MessageList();
    if (list != nullptr) FreeSavedItemList(list);
    if (ItemNode** current = host_->CurrentRow()) *current = nullptr;
  }
  messages_.clear();
  unwritten_.clear();
  session_.Disconnect();
}

std::string ImapMailStore::FolderOfSlot(int slot, std::string* shortcut, bool* matchRecipients) {
  *matchRecipients = slot == kSentItemsSlot || slot == kEntrySentSlot;
  // The fixed slots give the names found by Open, which are empty if the server has no such
  // folder; LoadSelectedFolder then shows an empty list.
  switch (slot) {
    case kInboxSlot:
    case kEntryInboxSlot:
      return inboxFolder_;
    case kSentItemsSlot:
    case kEntrySentSlot:
      return sentFolder_;
    case kDeletedItemsSlot:
    case kEntryDeletedSlot:
      return trashFolder_;
    case kPersonalFolderSlot:
    case kCurrentEntrySlot:
      return {};
    // An ordinary folder of the tree: the host knows its name, and a leftover shortcut text must
    // not filter it.
    default:
      shortcut->clear();
      return host_->SelectedFolderName();
  }
}

// Adds a message and its row; the caller must have borrowed the host's list. messages_ owns the
// message and the row merely points to it, so a row has to go before its message does. With
// `sorted` false the caller sorts once at the end.
EmailMessage* ImapMailStore::AddRow(ImapRow&& row, bool sorted) {
  // Null for a UID already listed, so news that repeats a message adds no second row and sounds no
  // arrival.
  if (messages_.count(row.uid) != 0) return nullptr;
  if (row.unwritten) unwritten_.insert(row.uid);
  auto message = std::make_unique<EmailMessage>();
  message->GetMailItem() = std::move(row.item);
  message->SetMessageId(std::to_string(row.uid));
  if (entryLinker_) entryLinker_(*message, matchRecipients_);
  EmailMessage* kept = message.get();
  messages_[row.uid] = std::move(message);
  auto* data = static_cast<MessageRow*>(AllocateMemory(sizeof(MessageRow)));
  if (data != nullptr) {
    *data = MessageRow{kMessageRowKind, kept};
    if (AddMessageToList(data, sorted) == nullptr) FreeMemory(data);
  }
  return kept;
}

// Empties the list and fills it from the folder selected in the host. shownFolder_ stays empty
// until everything has been read, so a failure on the way leaves no folder on show and no watcher
// running.
void ImapMailStore::LoadSelectedFolder() {
  if (host_ == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Before anything is cleared, so that no watcher goes on reporting on the folder being left.
  StopWatcher();
  std::string shortcut;
  const int slot = host_->SelectedFolderSlot(&shortcut);
  bool matchRecipients = false;
  const std::string folder = FolderOfSlot(slot, &shortcut, &matchRecipients);
  ClearMessageList();
  messages_.clear();
  unwritten_.clear();
  // Emptied before EnsureConnected, which would otherwise select the old folder again on a new
  // connection.
  shownFolder_.clear();
  shownSlot_ = slot;
  batchSizes_.clear();
  if (folder.empty() || !EnsureConnected()) {
    UpdateFolderCaption();
    return;
  }
  host_->SetSenderHeading(matchRecipients);
  matchRecipients_ = matchRecipients;
  // Depends on the entry slots being numbered from kEntryInboxSlot upwards; the comparison treats
  // every slot from there on as a filtered entry.
  if (slot >= kEntryInboxSlot) {
    // Without a text of its own, a single blank: too short to let anything pass.
    const std::string text = shortcut.empty() ? std::string(" ") : shortcut;
    SetFilter(&text, matchRecipients);
  } else {
    SetFilter(nullptr, matchRecipients);
  }
  std::vector<uint32_t> uids;
  std::vector<ImapRow> rows;
  // The order is fixed by the protocol: the search and the fetches work on the folder that Select
  // opened.
  if (!session_.Select(folder, &readOnly_) || !session_.SearchAll(&uids) ||
      !FetchInBatches(session_, uids, &rows, &batchSizes_)) {
    ShowErrorMessage(kMapiFailureText);
    UpdateFolderCaption();
    return;
  }
  shownFolder_ = folder;
  {
    BorrowedMessageList list(host_->MessageList());
    if (list.ok()) {
      for (ImapRow& row : rows) AddRow(std::move(row), false);
      SortItemList();
    }
  }
  if (ItemNode** current = host_->CurrentRow()) *current = nullptr;
  host_->ListChanged();
  UpdateFolderCaption();
  // Last, because the watcher starts from copies of the messages, the unwritten UIDs and the
  // folder names as they now stand.
  StartWatcher();
}

// Gives the watcher its own copies of all it needs, so its thread reads nothing of the store's. No
// folder shown means no watcher.
void ImapMailStore::StartWatcher() {
  if (shownFolder_.empty()) return;
  std::vector<uint32_t> known;
  for (const auto& [uid, message] : messages_) known.push_back(uid);
  std::vector<uint32_t> unwritten(unwritten_.begin(), unwritten_.end());
  std::vector<std::string> names;
  for (const ImapFolderInfo& info : folders_) names.push_back(info.name);
  std::sort(names.begin(), names.end());
  QObject* receiver = receiver_.get();
  const std::string folder = shownFolder_;
  // Both callbacks run on the watcher's thread and do no more than queue a call to the receiver's.
  // The news carries the folder's name along, so that TakeNews can tell whether it still applies.
  watcher_ = std::make_unique<ImapWatcher>(
      Endpoint(), folder, std::move(known), std::move(unwritten), std::move(names),
      [this, receiver, folder](std::vector<ImapRow> added, std::vector<uint32_t> removed) {
        QMetaObject::invokeMethod(
            receiver,
            [this, folder, added = std::move(added), removed = std::move(removed)]() mutable {
              TakeNews(folder, std::move(added), std::move(removed));
            },
            Qt::QueuedConnection);
      },
      [this, receiver](std::vector<ImapFolderInfo> folders) {
        QMetaObject::invokeMethod(
            receiver, [this, folders = std::move(folders)]() mutable { FollowFolders(std::move(folders)); },
            Qt::QueuedConnection);
      });
}

void ImapMailStore::StopWatcher() {
  // Waits for the watcher's thread to end.
  watcher_.reset();
  // News already on its way to the interface's thread is for the folder it was
  // about; TakeNews passes it over when another folder is shown.
}

// Takes the row out first and the message after it, as the row is found by its pointer to the
// message. It borrows the list itself, so callers do so in a block of their own.
void ImapMailStore::RemoveUid(uint32_t uid) {
  auto found = messages_.find(uid);
  if (found == messages_.end()) return;
  EmailMessage* message = found->second.get();
  {
    BorrowedMessageList list(host_->MessageList());
    if (list.ok()) {
      ItemNode** current = host_->CurrentRow();
      for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next) {
        if (RowMessage(node) != message) continue;
        ItemNode* next = DeleteItem(node);
        // If the current row was deleted, the node returned by DeleteItem becomes current. `node`
        // is merely compared as an address here and not read.
        if (current != nullptr && *current == node) *current = next;
        break;
      }
    }
  }
  messages_.erase(found);
  unwritten_.erase(uid);
}

// Applies the watcher's findings on the store's thread: removals first, then additions and rows
// whose header has come in the meantime.
void ImapMailStore::TakeNews(const std::string& folder, std::vector<ImapRow> added, std::vector<uint32_t> removed) {
  if (host_ == nullptr || folder != shownFolder_) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (uint32_t uid : removed) RemoveUid(uid);
  bool newMail = false;
  {
    BorrowedMessageList list(host_->MessageList());
    if (list.ok()) {
      for (ImapRow& row : added) {
        // Listed earlier without a header: its row is completed in place and is not a new arrival.
        if (unwritten_.count(row.uid) != 0 && messages_.count(row.uid) != 0) {
          FillUnwrittenRow(std::move(row));
          continue;
        }
        // Read before the row is moved into AddRow.
        const bool unread = (row.item.flags & kMailUnread) != 0;
        if (AddRow(std::move(row), true) != nullptr && unread) newMail = true;
      }
    }
  }
  if (newMail) {
    // A burst of arrivals sounds once: each arrival restarts the quiet time.
    const auto now = std::chrono::steady_clock::now();
    // With arrivals at 0, 20, 45 and 80 seconds the sound plays at 0 and 80: the gaps of 20 and 25
    // seconds are too short, the 35 before the last is long enough.
    if (!lastNewMail_ || now - *lastNewMail_ > kNewMailQuiet) {
      if (newMailSound_) newMailSound_();
    }
    lastNewMail_ = now;
  }
  host_->ListChanged();
  RelabelFolders();
  UpdateFolderCaption();
}

// Completes a row that was listed before its header was there. If the header is still lacking, the
// UID stays in unwritten_ for the next reading.
void ImapMailStore::FillUnwrittenRow(ImapRow&& row) {
  if (row.unwritten) return;
  unwritten_.erase(row.uid);
  const auto found = messages_.find(row.uid);
  // Once opened, the row has what the whole message says.
  if (found == messages_.end() || found->second->fullMessage()) return;
  EmailMessage& message = *found->second;
  // Saved because the move below replaces the whole item, flags included. The row's own flags
  // stand, as the user may have marked it read meanwhile; from the server comes just the
  // attachment bit.
  const int32_t flags = message.GetFlags();
  const int32_t attachments = row.item.flags & kMailHasAttachments;
  message.GetMailItem() = std::move(row.item);
  message.SetFlags(flags | attachments);
  if (entryLinker_) entryLinker_(message, matchRecipients_);
}

// commerceOffer_ may take the message over, in which case it is neither fetched nor marked as read
// here.
void ImapMailStore::ReadMessage(ItemNode* row) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  EmailMessage* message = RowMessage(row);
  if (message == nullptr) return;
  if (commerceOffer_ && commerceOffer_(*message)) return;
  if (FetchFullMessage(row)) OpenMessageDialog(row);
  RelabelFolders();
  UpdateFolderCaption();
}

// The same way as ReadMessage, but without offering the message to commerceOffer_ first.
void ImapMailStore::OpenSelectedMessage(ItemNode* row) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (FetchFullMessage(row)) OpenMessageDialog(row);
  RelabelFolders();
  UpdateFolderCaption();
}

// Downloads the message the first time it is opened and uses the loaded one afterwards. On failure
// the user has been told why and false is returned.
bool ImapMailStore::FetchFullMessage(ItemNode* row) {
  EmailMessage* message = RowMessage(row);
  if (message == nullptr) return false;
  if (!message->fullMessage()) {
    std::string bytes;
    bool fetched = EnsureConnected() && session_.FetchMessage(RowUid(row), &bytes);
    // A server that went away shows only when the connection is used, which drops
    // it: one more try on a new connection finds a server that is back.
    if (!fetched && !session_.connected()) fetched = EnsureConnected() && session_.FetchMessage(RowUid(row), &bytes);
    if (!fetched) {
      // The user learns why: the server is gone (or refused the login) or it
      // answered without the message.
      const int text = session_.loginRefused()  ? kLoginRefusedText
                       : !session_.connected() ? kOpenUnreachableText
                                               : kMessageNotGivenText;
      ShowErrorMessage(text, account_.imapHost, session_.error());
      return false;
    }
    // Kept aside because reading the message writes into this same object.
    const int32_t flags = message->GetFlags();
    // The whole message fills in the rest. Its own sender and subject stand: the
    // server's envelope may have none for it (see ImapSession's rows); the listed
    // ones stay where the message itself has none.
    MailItem& item = message->GetMailItem();
    // A copy, not a reference: `item` is about to be overwritten. The three clears below keep the
    // listing's details from standing beside those of the message itself.
    const MailItem listed = item;
    item.recipients.clear();
    item.attachments.clear();
    item.body.clear();
    if (!ReadInternetMessage(bytes, true, *message)) {
      ShowErrorMessage(kMapiFailureText);
      return false;
    }
    if (item.subject.empty()) item.subject = listed.subject;
    // Name and address are put back as a pair, and only if the message has neither, so that one
    // sender's name never joins another's address.
    if (item.originatorName.empty() && item.originatorAddress.empty()) {
      item.originatorName = listed.originatorName;
      item.originatorAddress = listed.originatorAddress;
    }
    // The flags from before, plus the attachment bit if the full message shows attachments that
    // the listing did not.
    message->SetFlags(flags | (message->GetFlags() & kMailHasAttachments));
    // Set after a successful reading, so that a failed one is tried again at the next opening.
    // From now on FillUnwrittenRow leaves the row alone.
    message->SetFullMessage();
  }
  // Opening a message reads it, also when it was loaded before.
  SetMessageStatus(row, kMarkAsRead);
  // True even if the server did not take the read mark, since the message can be shown all the
  // same.
  return true;
}

void ImapMailStore::DeliverNow() { Refresh(); }

bool ImapMailStore::ConfirmPermanentDelete() {
  if (shownSlot_ != kDeletedItemsSlot && shownSlot_ != kEntryDeletedSlot) return true;
  return AskYesNo(kConfirmDeleteText, 0) == 1;
}

// Expunges the message in the deleted items, or if the account has no trash folder; from elsewhere
// it is moved to the trash.
bool ImapMailStore::DeleteMessage(ItemNode* row) {
  EmailMessage* message = RowMessage(row);
  if (message == nullptr || !EnsureConnected() || shownFolder_.empty()) return false;
  const uint32_t uid = RowUid(row);
  bool ok = false;
  if (shownSlot_ == kDeletedItemsSlot || shownSlot_ == kEntryDeletedSlot || trashFolder_.empty() ||
      shownFolder_ == trashFolder_) {
    ok = session_.Expunge({uid});
  } else {
    ok = session_.Move({uid}, trashFolder_);
  }
  // Frees the message but leaves its row in the list: the row's pointer to it must not be used
  // after this.
  if (ok) messages_.erase(uid);
  RelabelFolders();
  return ok;
}

// Asks the server for the folder's unseen count. `data` is the server's folder name as a C string,
// or null for the shown folder. On failure the outputs are left untouched.
bool ImapMailStore::GetFolderLabel(void* item, void* data, std::string* label, int* unread, bool plain) {
  std::string folder = data != nullptr ? std::string(static_cast<const char*>(data)) : shownFolder_;
  (void)item;
  if (folder.empty() || !EnsureConnected()) return false;
  ImapFolderStatus status;
  if (!session_.Status(folder, &status)) return false;
  std::string name = folder;
  for (const ImapFolderInfo& info : folders_)
    if (info.name == folder) name = info.shown;
  // After the lookup, so that the program's text for the Inbox wins over the server's name.
  if (folder == inboxFolder_) name = GetText(kPersonalInboxText);
  *unread = static_cast<int>(status.unseen);
  // Three unseen messages in Work give "Work (3)", or "Work" if `plain` is set; `unread` is 3
  // either way.
  if (status.unseen == 0 || plain) {
    *label = name;
  } else {
    *label = name + " (" + std::to_string(status.unseen) + ")";
  }
  return true;
}

void ImapMailStore::RelabelFolders() {
  if (host_ == nullptr) return;
  // The server may count the selected folder as this connection last saw it:
  // a NOOP brings the connection's view up to date first.
  if (session_.connected() && !shownFolder_.empty()) session_.Noop();
  // One STATUS command per folder, so the time taken grows with the number of folders. A folder
  // the server gives no count for keeps the label it has.
  for (const auto& [name, item] : folderItems_) {
    std::string label;
    int unread = 0;
    if (GetFolderLabel(item, const_cast<char*>(name.c_str()), &label, &unread, false))
      host_->UpdateFolderItem(item, label, unread > 0);
  }
}

// Reads the folder list as a test of the connection, then updates the tree and loads the selected
// folder anew. Nothing on show changes until the list has been read.
void ImapMailStore::Refresh() {
  std::vector<ImapFolderInfo> folders;
  bool listed = EnsureConnected() && session_.ListFolders(&folders);
  // A server that went away shows only when the connection is used, which drops
  // it: one more try on a new connection finds a server that is back.
  if (!listed && !session_.connected()) listed = EnsureConnected() && session_.ListFolders(&folders);
  // A password the server no longer takes (changed since the window opened) is
  // asked again rather than tried again on every Check Mail.
  bool asked = false;
  // Ends when the list is read, when the failure is something other than a refused login, or when
  // the user gives no password.
  while (!listed && session_.loginRefused()) {
    ShowErrorMessage(kLoginRefusedText, account_.imapHost, session_.error());
    if (!AskPasswordAgain()) return;
    asked = true;
    listed = EnsureConnected() && session_.ListFolders(&folders);
  }
  // Confirmed after the server has accepted it, and only if it was newly asked for.
  if (asked && listed) ConfirmMailPassword(account_.name);
  if (!listed) {
    // The rows stay as they were, and the user learns that they may be old.
    ShowErrorMessage(kUnreachableText, account_.imapHost, session_.error());
    return;
  }
  // The tree comes first, as the folder on show may no longer exist.
  FollowFolders(std::move(folders));
  LoadSelectedFolder();
  RelabelFolders();
}

bool ImapMailStore::AskPasswordAgain() {
  MailLayer& layer = MailLayer::Instance();
  // Another account's password is asked when the window opens next; the refused
  // one is not kept to be tried again.
  if (layer.account() == nullptr || layer.account()->name != account_.name) {
    ForgetMailPassword(account_.name);
    return false;
  }
  // The new password is not handed back by the dialog call but looked up by the account's name
  // afterwards, and is empty if none is stored. The old one is overwritten before that.
  const bool given = layer.AskPasswordAgain(host_ != nullptr ? host_->Window() : HWND());
  std::fill(password_.begin(), password_.end(), '\0');
  password_ = LookUpMailPassword(account_.name).value_or(std::string());
  return given;
}

// Updates the tree and its labels without loading the message list again. Unlike Refresh it shows
// no message on failure.
void ImapMailStore::RefreshFolders() {
  if (!EnsureConnected()) return;
  std::vector<ImapFolderInfo> folders;
  if (session_.ListFolders(&folders)) FollowFolders(std::move(folders));
  RelabelFolders();
}

// True for the root and the folders of the tree. The entry items made by Open are not recorded and
// give false.
bool ImapMailStore::OwnsFolderItem(const void* item) const {
  if (item == nullptr) return false;
  if (item == rootItem_) return true;
  return std::any_of(folderItems_.begin(), folderItems_.end(), [item](const auto& f) { return f.second == item; });
}

// Gives up the list but keeps the connection for later.
void ImapMailStore::LeaveFolder() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  StopWatcher();
  // The host's list is left alone if this store has no folder on show in it.
  if (host_ != nullptr && !shownFolder_.empty()) ClearMessageList();
  messages_.clear();
  unwritten_.clear();
  // With no folder shown, TakeNews drops news that is still queued.
  shownFolder_.clear();
  shownSlot_ = -1;
}

bool ImapMailStore::GetOwnAddress(ItemNode*, std::string* address) {
  *address = account_.address;
  return !address->empty();
}

// Marked rows take precedence; `row` counts when none is marked. A target equal to the shown
// folder gives false without a message to the user.
bool ImapMailStore::MoveMessagesToFolder(const std::string& target, ItemNode* row, bool move) {
  if (host_ == nullptr || target.empty() || !EnsureConnected() || shownFolder_.empty()) return false;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::vector<uint32_t> uids;
  {
    BorrowedMessageList list(host_->MessageList());
    if (!list.ok()) return false;
    for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next)
      if ((node->flags & kItemMarked) != 0) uids.push_back(RowUid(node));
  }
  if (uids.empty() && row != nullptr) uids.push_back(RowUid(row));
  // 0 comes from rows without a message and is no valid UID to send.
  uids.erase(std::remove(uids.begin(), uids.end(), 0u), uids.end());
  if (uids.empty() || target == shownFolder_) return false;
  const bool ok = move ? session_.Move(uids, target) : session_.Copy(uids, target);
  if (!ok) {
    ShowErrorMessage(kCannotMoveText);
    return false;
  }
  if (move) {
    // A copy leaves the rows as they are; a move takes them out here rather than waiting for the
    // watcher to report them gone.
    for (uint32_t uid : uids) RemoveUid(uid);
    host_->ListChanged();
  }
  RelabelFolders();
  UpdateFolderCaption();
  return true;
}

void ImapMailStore::MoveMessageToFolder(void* target, ItemNode* row, bool move) {
  if (target != nullptr) MoveMessagesToFolder(static_cast<const char*>(target), row, move);
}

void ImapMailStore::SendMailMessage(HWND parent, MailItem& item) {
  MailLayer::Instance().SendMailMsgEx(parent, item, DesktopMailComposing() ? 1 : 0);
}

// Fetches the bytes from the server each time, also for a message already opened, and leaves it
// unread. They are empty if the row has no message.
bool ImapMailStore::MessageSource(ItemNode* row, std::string* bytes) {
  bytes->clear();
  const uint32_t uid = RowUid(row);
  return uid != 0 && EnsureConnected() && session_.FetchMessage(uid, bytes);
}

// Any command other than kMarkAsRead takes the \Seen flag away.
void ImapMailStore::SetMessageStatus(ItemNode* row, int command) {
  EmailMessage* message = RowMessage(row);
  if (message == nullptr || !CanSetStatus()) return;
  // The server goes first: the row changes when the server has accepted the flag, so the two do
  // not drift apart.
  if (session_.SetSeen({RowUid(row)}, command == kMarkAsRead)) SetLocalReadState(*message, command);
}
