#pragma once
// The mail source behind the E-mail window: the window holds one store while it is
// open and reaches mail only through the store's operations. The base carries what
// every store shares: the message filter, the test that lets a message into the
// list, the caption, the commands on marked messages and the lock around the list.
//
// The message list is the list window's item list; each row's data is a
// MessageRow. All of it runs on the user-interface thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "framework/item_list.h"
#include "integration/automation_drivers.h"
#include "mail/message_filter.h"
#include "platform/ui/window_handle.h"

class EmailMessage;
struct MailItem;

inline constexpr int32_t kMessageRowKind = -239;

// The data block of one row of the message list.
struct MessageRow {
  int32_t kind;
  EmailMessage* message;
};

// Commands that set the read state.
inline constexpr int kMarkAsRead = 33476;
inline constexpr int kMarkAsUnread = 33477;

// Folder slots of the folder tree.
inline constexpr int kPersonalFolderSlot = 0;
inline constexpr int kInboxSlot = 1;
inline constexpr int kOutboxSlot = 2;
inline constexpr int kSentItemsSlot = 3;
inline constexpr int kDeletedItemsSlot = 4;
inline constexpr int kCurrentEntrySlot = 5;
inline constexpr int kEntryInboxSlot = 6;
inline constexpr int kEntryDeletedSlot = 8;
inline constexpr int kEntrySentSlot = 9;
// The root item of another account's store: at the top of the tree, in no slot.
inline constexpr int kStoreRootSlot = -2;

// What the E-mail window gives its store: the folder tree's selection, the list
// window's list, the view's choices and title, and the message screen.
class MailStoreHost {
 public:
  virtual ~MailStoreHost() = default;
  // False when the tree has no selected item.
  virtual bool HasSelectedFolder() = 0;
  // The selected folder's slot (-1 any other folder), and for a shortcut the filter
  // text kept with it.
  virtual int SelectedFolderSlot(std::string* shortcutFilter) = 0;
  virtual std::string SelectedFolderText() = 0;
  virtual std::string CurrentEntryItemText() = 0;
  virtual MailFilterChoices FilterChoices() = 0;
  // The list window's list record and its current row.
  virtual ItemListState* MessageList() = 0;
  virtual ItemNode** CurrentRow() = 0;
  virtual void ListChanged() = 0;  // reset the list window's view and repaint it
  virtual void SetCaption(const std::string& caption) = 0;
  virtual HWND Window() = 0;
  // The E-mail Message screen over a fetched message.
  virtual void ShowMessageScreen(EmailMessage& message, ItemNode* row) = 0;

  // The folder tree of a server store: a new item under `parent` (null: at the
  // top) with its slot (-1 for an ordinary folder) and the server's name of the
  // folder; its handle. The Maildir store has only the tree's fixed items.
  virtual void* InsertFolderItem(void* /*parent*/, const std::string& /*label*/, int /*slot*/,
                                 const std::string& /*folderName*/) {
    return nullptr;
  }
  // A new label for an item; folders with unread messages show in bold.
  virtual void UpdateFolderItem(void* /*item*/, const std::string& /*label*/, bool /*unread*/) {}
  // Takes an item of a folder the server no longer has out of the tree.
  virtual void RemoveFolderItem(void* /*item*/) {}
  // The server's name of the selected folder, empty for the fixed items.
  virtual std::string SelectedFolderName() { return {}; }
  // The selected item's handle; null when none.
  virtual void* SelectedFolderItem() { return nullptr; }
  // The list's second column: "Sent To" for sent mail, else "From".
  virtual void SetSenderHeading(bool /*sentTo*/) {}
};

// Works on the list window's list while it is borrowed as the current item list,
// and puts back whatever list was current before (errors 32772 and 32773 when
// the borrowing or the giving back fails).
class BorrowedMessageList {
 public:
  explicit BorrowedMessageList(ItemListState* list);
  ~BorrowedMessageList();
  BorrowedMessageList(const BorrowedMessageList&) = delete;
  BorrowedMessageList& operator=(const BorrowedMessageList&) = delete;
  bool ok() const { return ok_; }

 private:
  ItemListState* list_;
  bool ok_ = false;
};

class MailStore {
 public:
  // Each store has an application and a current-record object of its own: the
  // E-mail window reads the current Address Book entry's fields by name through
  // them, with the checks any client gets.
  MailStore();
  virtual ~MailStore();
  MailStore(const MailStore&) = delete;
  MailStore& operator=(const MailStore&) = delete;

  virtual bool Open(MailStoreHost* host) = 0;
  virtual void Close() = 0;
  virtual void LoadSelectedFolder() = 0;
  virtual void ReadMessage(ItemNode* row) = 0;
  virtual void OpenSelectedMessage(ItemNode* row) = 0;
  virtual void FreeFolderData(void* data) = 0;
  virtual void DeliverNow() = 0;
  virtual bool ConfirmPermanentDelete() = 0;
  virtual bool DeleteMessage(ItemNode* row) = 0;
  virtual bool FetchFullMessage(ItemNode* row) = 0;
  virtual bool GetFolderLabel(void* item, void* data, std::string* label, int* unread, bool plain) = 0;
  virtual int ReleaseFolderItem(MessageRow* row) = 0;
  virtual bool IsReady() = 0;
  virtual void Refresh() = 0;
  virtual void Reload() = 0;
  virtual bool GetOwnAddress(ItemNode* row, std::string* address) = 0;
  virtual void MoveMessageToFolder(void* target, ItemNode* row, bool move) = 0;
  virtual void SendMailMessage(HWND parent, MailItem& item) = 0;
  // The message as the server or the Maildir keeps it (for the desktop's reader).
  virtual bool MessageSource(ItemNode* row, std::string* bytes) = 0;
  virtual void SetMessageStatus(ItemNode* row, int command) = 0;
  virtual bool CanSetStatus() = 0;
  virtual void UpdateFolderCaption();
  // Relabels the tree's folders whose labels count unread messages; nothing for
  // a store whose labels count nothing.
  virtual void RelabelFolders() {}
  // Whether the list shows recipients rather than senders (sent mail).
  virtual bool ListsRecipients() const { return false; }
  // Whether the store has server folders, which keep every recipient of a
  // message and take messages moved between them.
  virtual bool HasServerFolders() const { return false; }
  // Whether messages of the shown folder may be dropped on the tree's item (a
  // folder of the same mail server).
  virtual bool TakesDropOn(void* /*item*/) const { return HasServerFolders(); }
  // Why the mail system could not be used (empty when it could, or unknown).
  virtual std::string LastError() const { return {}; }
  // Whether the server refused the login (a wrong password), as against one that
  // could not be reached or trusted.
  virtual bool LoginRefused() const { return false; }

  // The filter from the view's choices, today's date and a text filter (null:
  // none) compared with the sender or, for sent mail, the recipients.
  void SetFilter(const std::string* textFilter, bool matchRecipients);
  const MessageFilter& filter() const { return filter_; }
  // Lets the row into the current item list when its message passes the filter
  // (by subject, sorted or at the end); the new node, or null.
  ItemNode* AddMessageToList(MessageRow* row, bool sorted);
  void ClearMessageList();
  void DeleteMarkedMessages(ItemNode** current);
  void DeleteCurrentMessage();
  // Deletes a row's message from the mail system and the row from the list
  // (the current row moves on); false when the message stayed.
  bool DeleteMessageRow(ItemNode* row);
  void SetStatusOfMarkedMessages(ItemNode* row, int command);
  void OpenMessageDialog(ItemNode* row);
  // A new message (to the address when one is given), a reply, a reply to all and
  // a forward of a row's message, handed to SendMailMessage.
  void ComposeMessage(const std::string& address);
  void ReplyToMessage(ItemNode* row);
  void ReplyAllToMessage(ItemNode* row);
  void ForwardMessage(ItemNode* row);

  static EmailMessage* RowMessage(const ItemNode* row);

  // The E-mail window links each message to an Address Book entry: by its sender,
  // or for sent mail by its recipients; and offers an e-commerce message for
  // import before it is shown (true: taken).
  using EntryLinker = std::function<void(EmailMessage&, bool byRecipients)>;
  virtual void SetEntryLinker(EntryLinker linker) { entryLinker_ = std::move(linker); }
  virtual void SetCommerceOffer(std::function<bool(EmailMessage&)> offer) { commerceOffer_ = std::move(offer); }

  ApplicationDriver& applicationDriver() { return applicationDriver_; }
  CurrentRecordDriver& currentRecordDriver() { return currentRecordDriver_; }

 protected:
  // Both store kinds change the read state the same way: 33476 clears the unread
  // bit, 33477 sets it.
  static void SetLocalReadState(EmailMessage& message, int command);
  int CountListRows();

  MessageFilter filter_;
  MailStoreHost* host_ = nullptr;
  EntryLinker entryLinker_;
  std::function<bool(EmailMessage&)> commerceOffer_;
  std::recursive_mutex lock_;

 private:
  std::unique_ptr<AutomationObject> application_;
  std::unique_ptr<AutomationObject> currentRecord_;
  ApplicationDriver applicationDriver_;
  CurrentRecordDriver currentRecordDriver_;
};
