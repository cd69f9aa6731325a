#pragma once
// The store over an IMAP account. The folder tree shows the server's folders
// (the Inbox, the \Sent and the \Trash folder in the slots of Inbox, Sent Items
// and Deleted Items; there is no Outbox); the list shows the selected folder's
// messages, read in batches of 30. Listing never marks a message read; opening
// one does.
//
// While a folder is shown, a watcher on a connection and a thread of its own waits
// on the server (IDLE, or a 30-second STATUS poll where the server lacks it) and
// hands what changed to the interface's thread through queued calls, where rows
// are added and removed and the folders relabelled; the interface never waits on
// the server for news. The watcher also lists the server's folders each time it
// wakes (at least once a minute), so folders made or deleted by another program
// come and go in the tree; Refresh lists them at once.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mail/imap_session.h"
#include "mail/mail_accounts.h"
#include "mail/mail_store.h"

class ImapWatcher;
class QObject;

class ImapMailStore : public MailStore {
 public:
  // The password is the one the mail system started with; it is passed to the
  // server on each connection and wiped when the store goes.
  ImapMailStore(MailAccount account, std::string password);
  ~ImapMailStore() override;

  // The store of an account other than the default one: its root goes at the top
  // of the tree in no slot, its folders take no slots and it adds nothing to the
  // current entry's section. Set before Open.
  void SetOtherAccount() { otherAccount_ = true; }
  const MailAccount& account() const { return account_; }
  // Whether the tree item is this store's root or one of its folders.
  bool OwnsFolderItem(const void* item) const;
  // Another store's folder is shown now: this one lets its rows and its watcher go.
  void LeaveFolder();
  // Follows the server's folders and relabels them, without loading the list.
  void RefreshFolders();

  bool Open(MailStoreHost* host) override;
  void Close() override;
  void LoadSelectedFolder() override;
  void ReadMessage(ItemNode* row) override;
  void OpenSelectedMessage(ItemNode* row) override;
  void FreeFolderData(void*) override {}
  void DeliverNow() override;
  bool ConfirmPermanentDelete() override;
  bool DeleteMessage(ItemNode* row) override;
  bool FetchFullMessage(ItemNode* row) override;
  bool GetFolderLabel(void* item, void* data, std::string* label, int* unread, bool plain) override;
  int ReleaseFolderItem(MessageRow*) override { return 0; }
  // Check Mail is always offered: it is how the store connects anew to a server
  // that went away.
  bool IsReady() override { return true; }
  void Refresh() override;
  void Reload() override { Refresh(); }
  bool GetOwnAddress(ItemNode* row, std::string* address) override;
  // target: the server's name of the folder (a null-terminated text).
  void MoveMessageToFolder(void* target, ItemNode* row, bool move) override;
  void SendMailMessage(HWND parent, MailItem& item) override;
  bool MessageSource(ItemNode* row, std::string* bytes) override;
  void SetMessageStatus(ItemNode* row, int command) override;
  bool CanSetStatus() override { return session_.connected() && !readOnly_; }
  bool ListsRecipients() const override { return matchRecipients_; }
  bool HasServerFolders() const override { return true; }
  std::string LastError() const override { return session_.error(); }
  bool LoginRefused() const override { return session_.loginRefused(); }

  // The server's names of the folders in the Inbox, Sent and Trash slots.
  const std::string& sentFolder() const { return sentFolder_; }
  const std::string& trashFolder() const { return trashFolder_; }
  const std::vector<ImapFolderInfo>& folders() const { return folders_; }
  // The number of rows each UID FETCH of the last listing asked for.
  const std::vector<int>& batchSizes() const { return batchSizes_; }
  // The shown folder's server name; empty when none.
  const std::string& shownFolder() const { return shownFolder_; }
  static uint32_t RowUid(const ItemNode* row);
  // Moves or copies the marked rows (else the given one) into the folder.
  bool MoveMessagesToFolder(const std::string& target, ItemNode* row, bool move);
  // Relabels every folder item of the tree from the server's counts.
  void RelabelFolders() override;

  // New mail plays this (sound event 5 unless tests say otherwise).
  void SetNewMailSound(std::function<void()> sound) { newMailSound_ = std::move(sound); }
  // Whether the watcher is waiting on the server.
  bool watching() const { return watcher_ != nullptr; }

  // What the watcher found: rows that came, messages that went.
  void TakeNews(const std::string& folder, std::vector<ImapRow> added, std::vector<uint32_t> removed);
  // The server's folders as now listed: new ones go into the tree under their
  // parent, the items of gone ones leave it (a shown folder that went leaves the
  // list empty). The Inbox, Sent and Trash slots stay.
  void FollowFolders(std::vector<ImapFolderInfo> folders);

 private:
  ImapEndpoint Endpoint() const;
  bool EnsureConnected();
  // The server refused the password: the user is asked for it again (the
  // default account's, through the mail layer); false when none was given.
  bool AskPasswordAgain();
  std::string FolderOfSlot(int slot, std::string* shortcut, bool* matchRecipients);
  EmailMessage* AddRow(ImapRow&& row, bool sorted);
  // A row listed while its message was still being delivered takes what the
  // watcher read since.
  void FillUnwrittenRow(ImapRow&& row);
  void InsertFolder(const ImapFolderInfo& folder);
  void RemoveUid(uint32_t uid);
  void StartWatcher();
  void StopWatcher();

  MailAccount account_;
  std::string password_;
  ImapSession session_;
  std::vector<ImapFolderInfo> folders_;
  std::map<std::string, void*> folderItems_;  // server name -> tree item
  void* rootItem_ = nullptr;
  std::string inboxFolder_ = "INBOX";
  std::string sentFolder_;
  std::string trashFolder_;
  std::string shownFolder_;
  int shownSlot_ = -1;
  bool readOnly_ = false;
  bool otherAccount_ = false;
  bool matchRecipients_ = false;
  std::map<uint32_t, std::unique_ptr<EmailMessage>> messages_;
  std::set<uint32_t> unwritten_;  // listed before the server had their header
  std::vector<int> batchSizes_;
  std::unique_ptr<ImapWatcher> watcher_;
  std::unique_ptr<QObject> receiver_;
  std::function<void()> newMailSound_;
  std::optional<std::chrono::steady_clock::time_point> lastNewMail_;
};
