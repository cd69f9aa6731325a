/*
 * Keeps one EmailMessage object per readable header and fills the host's message list with rows
 * that point to those objects. Opening or refreshing walks the mail layer's identifiers into
 * messages_; changing folder only rebuilds the rows from that vector, with no header read again.
 * The rows do not own their messages, so they have to go before the vector is cleared. A body is
 * read when a row is first opened.
 */
#include "mail/maildir_store.h"

#include <algorithm>
#include <optional>

#include "core/error_report.h"
#include "core/memory.h"
#include "mail/email_message.h"
#include "mail/desktop_mail.h"
#include "mail/mail_layer.h"
#include "mail/maildir.h"

#include <fstream>
#include <iterator>

namespace {

constexpr int kMapiFailureText = 33494;
constexpr int kConfirmDeleteText = 34473;

}  // namespace

MaildirStore::MaildirStore() = default;

MaildirStore::~MaildirStore() { messages_.clear(); }

bool MaildirStore::Open(MailStoreHost* host) {
  host_ = host;
  SetFilter(nullptr, false);
  // Runs after the filter is reset, because each header is tested against the filter as it is
  // loaded.
  LoadMessages();
  return true;
}

void MaildirStore::Close() {
  if (host_ != nullptr) {
    ItemListState* list = host_->MessageList();
    // The rows go first, since they hold plain pointers into messages_; the current row is reset
    // because its node is gone too.
    if (list != nullptr) FreeSavedItemList(list);
    if (ItemNode** current = host_->CurrentRow()) *current = nullptr;
  }
  messages_.clear();
}

MessageRow* MaildirStore::NewRow(EmailMessage* message) {
  auto* row = static_cast<MessageRow*>(AllocateMemory(sizeof(MessageRow)));
  if (row != nullptr) *row = MessageRow{kMessageRowKind, message};
  return row;
}

void MaildirStore::LetIntoList(EmailMessage* message) {
  MessageRow* row = NewRow(message);
  // AddMessageToList takes over the row unless it returns null, as for a message the filter keeps
  // out; then the row is still ours to free.
  if (row != nullptr && AddMessageToList(row, false) == nullptr) FreeMemory(row);
}

void MaildirStore::LoadMessages() {
  MailLayer& layer = MailLayer::Instance();
  std::string previous;
  std::string id;
  bool first = true;
  std::optional<BorrowedMessageList> list;
  if (host_ != nullptr && host_->MessageList() != nullptr) list.emplace(host_->MessageList());
  // Without a host or a list to borrow, the headers are still collected, only no rows are made.
  const bool borrowed = list && list->ok();
  while (layer.GetMessageIDs(first ? nullptr : &previous, &id)) {
    first = false;
    // Moves on before the header is read: a skipped message would otherwise be asked for again
    // without end.
    previous = id;
    auto message = std::make_unique<EmailMessage>();
    // A header that cannot be read is passed over.
    if (!layer.GetMessageHeader(id, message->GetMailItem())) continue;
    message->SetMessageId(id);
    if (entryLinker_) entryLinker_(*message, false);
    // The plain pointer stays valid after the move below, as neither moving the unique_ptr nor
    // growing the vector relocates the message itself.
    if (borrowed) LetIntoList(message.get());
    AppendMessage(std::move(message));
  }
  // The borrowed list is given back before the host hears of the change.
  list.reset();
  if (borrowed) host_->ListChanged();
}

// Of five stored messages with two passing the filter, this returns 2 and messages_ keeps all
// five. Zero can also mean that there was no list to fill.
int MaildirStore::RebuildList() {
  if (host_ == nullptr || host_->MessageList() == nullptr) return 0;
  int rows = 0;
  {
    BorrowedMessageList list(host_->MessageList());
    if (!list.ok()) return 0;
    FreeItemList();
    for (const auto& message : messages_) {
      if (entryLinker_) entryLinker_(*message, false);
      LetIntoList(message.get());
    }
    SortItemList();
    rows = GetItemCount();
  }
  // The old current node was freed with the previous rows.
  if (ItemNode** current = host_->CurrentRow()) *current = nullptr;
  host_->ListChanged();
  return rows;
}

void MaildirStore::LoadSelectedFolder() {
  if (host_ == nullptr) return;
  std::string shortcutFilter;
  const int slot = host_->SelectedFolderSlot(&shortcutFilter);
  // These two slots show no rows from this store, and the caption is left as it was.
  if (slot == kPersonalFolderSlot || slot == kCurrentEntrySlot) {
    ClearMessageList();
    return;
  }
  if (slot == kEntryInboxSlot) {
    // Without a text of its own, a single blank: too short to let anything pass.
    const std::string text = shortcutFilter.empty() ? std::string(" ") : shortcutFilter;
    SetFilter(&text, false);
  } else {
    SetFilter(nullptr, false);
  }
  RebuildList();
  UpdateFolderCaption();
}

void MaildirStore::ReadMessage(ItemNode* row) {
  EmailMessage* message = RowMessage(row);
  if (message == nullptr) return;
  // A true answer from the hook means it has dealt with the message, so no dialog opens.
  if (commerceOffer_ && commerceOffer_(*message)) return;
  if (FetchFullMessage(row)) OpenMessageDialog(row);
}

void MaildirStore::OpenSelectedMessage(ItemNode* row) { ReadMessage(row); }

bool MaildirStore::FetchFullMessage(ItemNode* row) {
  EmailMessage* message = RowMessage(row);
  if (message == nullptr) return false;
  if (message->fullMessage()) return true;
  if (MailLayer::Instance().GetFullMessage(message->GetMessageId(), *message)) {
    // Set only after a successful read, so a failed one is tried again next time.
    message->SetFullMessage();
    return true;
  }
  ShowErrorMessage(kMapiFailureText);
  return false;
}

bool MaildirStore::ConfirmPermanentDelete() { return AskYesNo(kConfirmDeleteText, 0) == 1; }

bool MaildirStore::DeleteMessage(ItemNode* row) {
  EmailMessage* message = RowMessage(row);
  if (message == nullptr) return false;
  // A message whose file stays is no deleted message: it stays listed.
  if (!MailLayer::Instance().DeleteMessage(message->GetMessageId())) return false;
  // Destroys the object the row points to; the row itself is not removed here and must not be used
  // to reach the message afterwards.
  RemoveMessage(message);
  return true;
}

void MaildirStore::AppendMessage(std::unique_ptr<EmailMessage> message) { messages_.push_back(std::move(message)); }

void MaildirStore::RemoveMessage(EmailMessage* message) {
  std::erase_if(messages_, [message](const std::unique_ptr<EmailMessage>& m) { return m.get() == message; });
}

void MaildirStore::Refresh() {
  ClearMessageList();
  messages_.clear();
  // Loads under the filter still in force; the folder selection that follows sets the right one
  // and rebuilds the rows.
  LoadMessages();
  LoadSelectedFolder();
}

void MaildirStore::SendMailMessage(HWND parent, MailItem& item) {
  MailLayer::Instance().SendMailMsgEx(parent, item, DesktopMailComposing() ? 1 : 0);
}

bool MaildirStore::MessageSource(ItemNode* row, std::string* bytes) {
  bytes->clear();
  EmailMessage* message = RowMessage(row);
  const MailAccount* account = MailLayer::Instance().account();
  if (message == nullptr || account == nullptr || account->kind != MailAccountKind::kMaildir ||
      !IsMaildirMessageId(message->GetMessageId()))
    return false;
  // The identifier was checked above, so the joined path stays below the Maildir: "cur/a" under
  // "/m" opens "/m/cur/a". An empty file counts as failure.
  std::ifstream in(account->maildir + "/" + message->GetMessageId(), std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !bytes->empty();
}

void MaildirStore::SetMessageStatus(ItemNode* row, int command) {
  if (EmailMessage* message = RowMessage(row)) SetLocalReadState(*message, command);
}
