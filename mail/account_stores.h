#pragma once
// The E-mail window's store when the user has more than one account: the default
// account's store keeps the tree's slots (its Inbox, Sent Items and Deleted
// Items, the current entry's section) and every other IMAP account shows as a
// store of its own under a root item of its name, with its server's folders
// below. Whatever the window asks goes to the store of the folder it shows; a
// folder of another store shown makes the one before let its rows go. Messages
// move only between folders of one server; everything is sent by the default
// account. An account whose server cannot be reached is left out of the tree.

#include <memory>
#include <vector>

#include "mail/imap_store.h"
#include "mail/mail_store.h"

class AccountStores : public MailStore {
 public:
  AccountStores(std::unique_ptr<MailStore> defaultStore, std::vector<std::unique_ptr<ImapMailStore>> others);
  ~AccountStores() override;

  bool Open(MailStoreHost* host) override;
  void Close() override;
  void LoadSelectedFolder() override;
  void ReadMessage(ItemNode* row) override { Shown().ReadMessage(row); }
  void OpenSelectedMessage(ItemNode* row) override { Shown().OpenSelectedMessage(row); }
  void FreeFolderData(void* data) override { Shown().FreeFolderData(data); }
  void DeliverNow() override;
  bool ConfirmPermanentDelete() override { return Shown().ConfirmPermanentDelete(); }
  bool DeleteMessage(ItemNode* row) override { return Shown().DeleteMessage(row); }
  bool FetchFullMessage(ItemNode* row) override { return Shown().FetchFullMessage(row); }
  bool GetFolderLabel(void* item, void* data, std::string* label, int* unread, bool plain) override;
  int ReleaseFolderItem(MessageRow* row) override { return Shown().ReleaseFolderItem(row); }
  bool IsReady() override { return default_->IsReady(); }
  void Refresh() override;
  void Reload() override;
  bool GetOwnAddress(ItemNode* row, std::string* address) override { return Shown().GetOwnAddress(row, address); }
  void MoveMessageToFolder(void* target, ItemNode* row, bool move) override {
    Shown().MoveMessageToFolder(target, row, move);
  }
  void SendMailMessage(HWND parent, MailItem& item) override { default_->SendMailMessage(parent, item); }
  bool MessageSource(ItemNode* row, std::string* bytes) override { return Shown().MessageSource(row, bytes); }
  void SetMessageStatus(ItemNode* row, int command) override { Shown().SetMessageStatus(row, command); }
  bool CanSetStatus() override { return Shown().CanSetStatus(); }
  void UpdateFolderCaption() override { Shown().UpdateFolderCaption(); }
  void RelabelFolders() override;
  bool ListsRecipients() const override { return Shown().ListsRecipients(); }
  bool HasServerFolders() const override { return Shown().HasServerFolders(); }
  bool TakesDropOn(void* item) const override;
  std::string LastError() const override { return default_->LastError(); }
  bool LoginRefused() const override { return default_->LoginRefused(); }
  void SetEntryLinker(EntryLinker linker) override;
  void SetCommerceOffer(std::function<bool(EmailMessage&)> offer) override;

  // The stores of the other accounts that opened, in the tree's order.
  const std::vector<std::unique_ptr<ImapMailStore>>& others() const { return others_; }

 private:
  // The store whose folder the list shows, and the one an item belongs to.
  MailStore& Shown() const { return *shown_; }
  MailStore& OwnerOf(const void* item) const;
  void RefreshHiddenStores();

  std::unique_ptr<MailStore> default_;
  std::vector<std::unique_ptr<ImapMailStore>> others_;
  MailStore* shown_;
};
