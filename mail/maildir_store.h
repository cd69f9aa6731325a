#pragma once
// The store over the mail layer's own messages (a local Maildir): every header is
// read once into the store's own list, the message list is filled from it through
// the filter, and folders, moving and read marks are the program's bookkeeping.

#include <functional>
#include <memory>
#include <vector>

#include "mail/mail_store.h"

class MaildirStore : public MailStore {
 public:
  MaildirStore();
  ~MaildirStore() override;

  bool Open(MailStoreHost* host) override;
  void Close() override;
  void LoadSelectedFolder() override;
  void ReadMessage(ItemNode* row) override;
  void OpenSelectedMessage(ItemNode* row) override;
  void FreeFolderData(void*) override {}
  void DeliverNow() override { Refresh(); }
  bool ConfirmPermanentDelete() override;
  bool DeleteMessage(ItemNode* row) override;
  bool FetchFullMessage(ItemNode* row) override;
  bool GetFolderLabel(void*, void*, std::string*, int*, bool) override { return false; }
  int ReleaseFolderItem(MessageRow*) override { return 0; }
  bool IsReady() override { return true; }
  void Refresh() override;
  void Reload() override { LoadSelectedFolder(); }
  bool GetOwnAddress(ItemNode*, std::string*) override { return false; }
  void MoveMessageToFolder(void*, ItemNode*, bool) override {}
  void SendMailMessage(HWND parent, MailItem& item) override;
  bool MessageSource(ItemNode* row, std::string* bytes) override;
  void SetMessageStatus(ItemNode* row, int command) override;
  bool CanSetStatus() override { return true; }

  // Reads every header of the mail layer into the store's list, letting those that
  // pass the filter into the message list.
  void LoadMessages();
  // Fills the message list from the store's list; the number of rows.
  int RebuildList();
  void AppendMessage(std::unique_ptr<EmailMessage> message);
  // Destroys the message and forgets it.
  void RemoveMessage(EmailMessage* message);
  const std::vector<std::unique_ptr<EmailMessage>>& messages() const { return messages_; }


 private:
  MessageRow* NewRow(EmailMessage* message);
  void LetIntoList(EmailMessage* message);

  std::vector<std::unique_ptr<EmailMessage>> messages_;
};
