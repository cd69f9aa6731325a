#include "mail/account_stores.h"

#include <algorithm>

#include "mail/mail_passwords.h"

AccountStores::AccountStores(std::unique_ptr<MailStore> defaultStore,
                             std::vector<std::unique_ptr<ImapMailStore>> others)
    : default_(std::move(defaultStore)), others_(std::move(others)), shown_(default_.get()) {
  for (auto& other : others_) other->SetOtherAccount();
  // The roots go into the tree sorted by the accounts' names.
  std::sort(others_.begin(), others_.end(),
            [](const auto& a, const auto& b) { return a->account().name < b->account().name; });
}

AccountStores::~AccountStores() = default;

bool AccountStores::Open(MailStoreHost* host) {
  host_ = host;
  if (!default_->Open(host)) return false;
  // Another account's store that cannot be opened is passed over; it made no item.
  std::vector<std::unique_ptr<ImapMailStore>> opened;
  for (auto& other : others_) {
    const std::string& name = other->account().name;
    if (!other->Open(host)) {
      // A refused password is asked again next time, not tried again.
      if (other->LoginRefused()) ForgetMailPassword(name);
      continue;
    }
    // A password the user just gave is kept now that the server took it.
    ConfirmMailPassword(name);
    opened.push_back(std::move(other));
  }
  others_ = std::move(opened);
  return true;
}

void AccountStores::Close() {
  for (auto& other : others_) other->Close();
  default_->Close();
  shown_ = default_.get();
}

MailStore& AccountStores::OwnerOf(const void* item) const {
  for (const auto& other : others_)
    if (other->OwnsFolderItem(item)) return *other;
  return *default_;
}

void AccountStores::LoadSelectedFolder() {
  if (host_ == nullptr) return;
  MailStore& owner = OwnerOf(host_->SelectedFolderItem());
  if (&owner != shown_) {
    // The rows in the list are the other store's: it lets them go first.
    if (auto* imap = dynamic_cast<ImapMailStore*>(shown_)) imap->LeaveFolder();
    else shown_->ClearMessageList();
    shown_ = &owner;
  }
  owner.LoadSelectedFolder();
}

// The stores whose folders are not shown follow their servers' folders; only the
// shown one loads its list, or another store would fill it with its own folder of
// that name.
void AccountStores::RefreshHiddenStores() {
  if (shown_ != default_.get())
    if (auto* imap = dynamic_cast<ImapMailStore*>(default_.get())) imap->RefreshFolders();
  for (auto& other : others_)
    if (other.get() != shown_) other->RefreshFolders();
}

void AccountStores::DeliverNow() {
  RefreshHiddenStores();
  shown_->DeliverNow();
}

void AccountStores::Refresh() {
  RefreshHiddenStores();
  shown_->Refresh();
}

void AccountStores::Reload() {
  RefreshHiddenStores();
  shown_->Reload();
}

bool AccountStores::GetFolderLabel(void* item, void* data, std::string* label, int* unread, bool plain) {
  return OwnerOf(item).GetFolderLabel(item, data, label, unread, plain);
}

void AccountStores::RelabelFolders() {
  default_->RelabelFolders();
  for (auto& other : others_) other->RelabelFolders();
}

bool AccountStores::TakesDropOn(void* item) const {
  return &OwnerOf(item) == shown_ && shown_->TakesDropOn(item);
}

void AccountStores::SetEntryLinker(EntryLinker linker) {
  default_->SetEntryLinker(linker);
  for (auto& other : others_) other->SetEntryLinker(linker);
  MailStore::SetEntryLinker(std::move(linker));
}

void AccountStores::SetCommerceOffer(std::function<bool(EmailMessage&)> offer) {
  default_->SetCommerceOffer(offer);
  for (auto& other : others_) other->SetCommerceOffer(offer);
  MailStore::SetCommerceOffer(std::move(offer));
}
