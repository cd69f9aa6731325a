/*
 * Carries the list side of a mail store: it lets messages in through the filter, deletes and marks
 * rows and builds the caption, while fetching, removing and sending messages go to the derived
 * store's virtual methods. The clear, delete and status commands borrow the window's list in an
 * inner block, so that it is given back before the host repaints and the caption counts the rows.
 * The delete commands also hold the recursive lock around that borrowing. Replies and forwards
 * fetch the message, decode it and hand the new item to SendMailMessage.
 */
#include "mail/mail_store.h"

#include "core/date_time.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "mail/email_message.h"
#include "mail/mime_analysis.h"
#include "mail/reply_forward.h"

namespace {

constexpr int kCannotDeleteText = 33471;

}  // namespace

// The drivers take plain pointers to the two objects, so the header declares the objects first:
// they are built before the drivers and destroyed after them.
MailStore::MailStore()
    : application_(MakeProgramAutomationObject(AutomationClass::kApplication)),
      currentRecord_(MakeProgramAutomationObject(AutomationClass::kCurrentRecord)),
      applicationDriver_(application_.get()),
      currentRecordDriver_(currentRecord_.get()) {}

MailStore::~MailStore() = default;

BorrowedMessageList::BorrowedMessageList(ItemListState* list) : list_(list) {
  // A null list leaves ok() false without a report; only a failed push is an error.
  ok_ = list_ != nullptr && PushItemList() != 0;
  if (list_ != nullptr && !ok_) ReportError(32772, 0, 2);
  if (ok_) LoadItemListState(list_);
}

BorrowedMessageList::~BorrowedMessageList() {
  if (!ok_) return;
  // The changed list goes into the window's record before the pop brings the former list back; the
  // other way round the record would receive the wrong list.
  StoreItemListState(list_);
  if (!PopItemList()) ReportError(32773, 0, 1);
}

EmailMessage* MailStore::RowMessage(const ItemNode* row) {
  if (row == nullptr || row->data == nullptr) return nullptr;
  const auto* data = static_cast<const MessageRow*>(row->data);
  // The kind is compared before the pointer is used, so a row tagged otherwise yields null.
  return data->kind == kMessageRowKind ? data->message : nullptr;
}

void MailStore::SetFilter(const std::string* textFilter, bool matchRecipients) {
  const MailFilterChoices choices = host_ ? host_->FilterChoices() : MailFilterChoices{};
  filter_ = MakeMessageFilter(choices, GetTodayDate(), textFilter ? *textFilter : std::string(), matchRecipients);
}

ItemNode* MailStore::AddMessageToList(MessageRow* row, bool sorted) {
  // A row turned away here is not freed: it is still the caller's.
  if (row == nullptr || row->message == nullptr || !MessagePassesFilter(filter_, *row->message)) return nullptr;
  row->kind = kMessageRowKind;
  const std::string& subject = row->message->GetSubject();
  return sorted ? InsertItemSorted(subject.c_str(), row) : AppendItem(subject.c_str(), row);
}

int MailStore::CountListRows() {
  // This reads the window's record, so it must run after another borrowing has ended: until then
  // that one's changes have not reached the record.
  BorrowedMessageList list(host_ ? host_->MessageList() : nullptr);
  return list.ok() ? GetItemCount() : 0;
}

void MailStore::UpdateFolderCaption() {
  if (host_ == nullptr || !host_->HasSelectedFolder()) return;
  std::string shortcutFilter;
  const int slot = host_->SelectedFolderSlot(&shortcutFilter);
  std::string label;
  int unread = 0;
  if (!GetFolderLabel(nullptr, nullptr, &label, &unread, true)) label = host_->SelectedFolderText();
  const std::string entry = host_->CurrentEntryItemText();
  host_->SetCaption(MailFolderCaption(slot, label, entry, host_->FilterChoices(), CountListRows()));
}

void MailStore::ClearMessageList() {
  if (host_ == nullptr) return;
  {
    BorrowedMessageList list(host_->MessageList());
    if (list.ok()) FreeItemList();
  }
  // The rows are gone, so the pointer to the current one must be cleared before the host redraws.
  if (ItemNode** current = host_->CurrentRow()) *current = nullptr;
  host_->ListChanged();
  UpdateFolderCaption();
}

void MailStore::DeleteMarkedMessages(ItemNode** current) {
  if (host_ == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!ConfirmPermanentDelete()) return;
  bool failed = false;
  {
    BorrowedMessageList list(host_->MessageList());
    if (!list.ok()) return;
    ItemNode* row = GetFirstItem();
    while (row != nullptr) {
      // Taken now, because the row may be deleted before the loop moves on.
      ItemNode* next = row->next;
      if ((row->flags & kItemMarked) != 0) {
        ItemNode* const saved = current ? *current : nullptr;
        // The current row moves off before the deletion and is put back when that fails. With rows
        // A, B, C, where B and C are marked and B is current, it goes to C, and then, C having no
        // next row, to A.
        if (current && *current == row) *current = row->next ? row->next : row->previous;
        if (DeleteMessage(row)) {
          DeleteItem(row);
        } else {
          if (current) *current = saved;
          failed = true;
        }
      }
      row = next;
    }
  }
  // One message covers all the failures, and it waits until the list has been given back.
  if (failed) ShowErrorMessage(kCannotDeleteText);
  host_->ListChanged();
  UpdateFolderCaption();
}

void MailStore::DeleteCurrentMessage() {
  if (host_ == nullptr || !CanSetStatus()) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  ItemNode** current = host_->CurrentRow();
  bool failed = false;
  {
    BorrowedMessageList list(host_->MessageList());
    if (!list.ok() || current == nullptr || *current == nullptr) return;
    ItemNode* row = *current;
    if (DeleteMessage(row)) {
      *current = DeleteItem(row);
    } else {
      failed = true;
    }
  }
  if (failed) ShowErrorMessage(kCannotDeleteText);
  host_->ListChanged();
  UpdateFolderCaption();
}

bool MailStore::DeleteMessageRow(ItemNode* row) {
  if (host_ == nullptr || row == nullptr) return false;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  ItemNode** current = host_->CurrentRow();
  bool deleted = false;
  {
    BorrowedMessageList list(host_->MessageList());
    if (!list.ok()) return false;
    // The message goes with its row: nothing may read it after this.
    if (DeleteMessage(row)) {
      ItemNode* next = DeleteItem(row);
      // The current row changes only when it was the one deleted.
      if (current && *current == row) *current = next;
      deleted = true;
    }
  }
  host_->ListChanged();
  UpdateFolderCaption();
  return deleted;
}

void MailStore::SetLocalReadState(EmailMessage& message, int command) {
  if (command == kMarkAsRead) message.SetFlags(message.GetFlags() & ~kMailUnread);
  if (command == kMarkAsUnread) message.SetFlags(message.GetFlags() | kMailUnread);
}

void MailStore::SetStatusOfMarkedMessages(ItemNode* row, int command) {
  if (host_ == nullptr) return;
  {
    BorrowedMessageList list(host_->MessageList());
    if (!list.ok()) return;
    // Marks win over the row passed in: with three rows marked and a fourth passed, the three
    // change and the fourth stays as it is.
    if (HasMarkedItems()) {
      for (ItemNode* node = GetFirstItem(); node != nullptr; node = node->next) {
        if ((node->flags & kItemMarked) != 0) SetMessageStatus(node, command);
      }
    } else if (row != nullptr) {
      SetMessageStatus(row, command);
    }
  }
  host_->ListChanged();
  // The folder's unread count changed with the marks.
  RelabelFolders();
  UpdateFolderCaption();
}

void MailStore::OpenMessageDialog(ItemNode* row) {
  EmailMessage* message = RowMessage(row);
  if (message == nullptr || !message->fullMessage() || host_ == nullptr) return;
  ParseMime(*message);
  // The screen is called while the unread bit is still set; the bit goes afterwards.
  host_->ShowMessageScreen(*message, row);
  message->SetFlags(message->GetFlags() & ~kMailUnread);
}

void MailStore::ComposeMessage(const std::string& address) {
  MailItem item = NewMessageItem(address);
  SendMailMessage(host_ ? host_->Window() : HWND(), item);
}

namespace {

enum class AnswerKind { kReply, kReplyAll, kForward };

void SendAnswer(MailStore& store, MailStoreHost* host, ItemNode* row, AnswerKind kind) {
  EmailMessage* message = MailStore::RowMessage(row);
  if (message == nullptr || !store.FetchFullMessage(row)) return;
  // Decoded attachments become files of the message, and the body plain text.
  ParseMime(*message);
  MailItem item;
  if (kind == AnswerKind::kForward) {
    item = ForwardItem(*message);
  } else {
    std::string own;
    // Only a reply to all looks up the own address; a plain reply passes an empty one.
    if (kind == AnswerKind::kReplyAll) store.GetOwnAddress(row, &own);
    item = ReplyItem(*message, kind == AnswerKind::kReplyAll, own);
  }
  store.SendMailMessage(host ? host->Window() : HWND(), item);
}

}  // namespace

void MailStore::ReplyToMessage(ItemNode* row) { SendAnswer(*this, host_, row, AnswerKind::kReply); }
void MailStore::ReplyAllToMessage(ItemNode* row) { SendAnswer(*this, host_, row, AnswerKind::kReplyAll); }
void MailStore::ForwardMessage(ItemNode* row) { SendAnswer(*this, host_, row, AnswerKind::kForward); }
