#pragma once
// The program's object for one e-mail message: the mail item, the identifier by
// which its store finds it again, and the Address Book entry it belongs to.
//
// Attachment files that the message makes itself (decoded parts, attachments of a
// saved message read back) live in a folder of the message's own that only the
// user can read, and the message deletes those files, and only those, when it
// goes. Files the user attached to a message being written are never touched.

#include <QIcon>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/record_heads.h"
#include "mail/mail_item.h"

struct CalendarDate;

class EmailMessage {
 public:
  EmailMessage();
  ~EmailMessage();
  EmailMessage(const EmailMessage&) = delete;
  EmailMessage& operator=(const EmailMessage&) = delete;

  // Set once body, recipients and attachments are loaded; never cleared.
  bool fullMessage() const { return fullMessage_; }
  void SetFullMessage() { fullMessage_ = true; }

  MailItem& GetMailItem() { return *item_; }
  const MailItem& GetMailItem() const { return *item_; }
  // Releases the current item as the destructor does and takes the new one.
  void ReplaceMailItem(std::unique_ptr<MailItem> item);

  void SetMessageId(std::string id) { messageId_ = std::move(id); }
  const std::string& GetMessageId() const { return messageId_; }

  const std::string& GetSubject() const { return item_->subject; }
  const std::string& GetBody() const { return item_->body; }
  const std::string& GetOriginatorName() const { return item_->originatorName; }
  const std::string& GetOriginatorAddress() const { return item_->originatorAddress; }
  int32_t GetFlags() const { return item_->flags; }
  void SetFlags(int32_t flags) { item_->flags = flags; }
  CalendarDate GetDate() const;
  void GetTime(int* hour, int* minute, int* second) const;

  int GetAttachmentCount() const { return static_cast<int>(item_->attachments.size()); }
  const std::string& GetAttachmentPath(int i) const { return item_->attachments.at(i).path; }
  void SetAttachmentPath(int i, std::string path);
  const std::string& GetAttachmentName(int i) const { return item_->attachments.at(i).fileName; }

  // Null past the end. The address comes without a leading "SMTP:" (compared with
  // case, at the start only).
  const char* GetRecipientName(int i) const;
  const char* GetRecipientAddress(int i) const;
  // The names of the recipients of one type (-1 all), last recipient first, joined
  // with "; "; the addresses likewise.
  std::string FormatRecipientNames(int type) const;
  std::string FormatRecipientAddresses() const;
  // Sort keys of the list's date and time columns: "yyyymmdd" and "hhmmss".
  std::string FormatDateKey() const;
  std::string FormatTimeKey() const;

  std::string& linkedEntryName() { return linkedEntryName_; }
  EntryKey& linkedEntry() { return linkedEntry_; }
  int32_t& bodyPosition() { return bodyPosition_; }

  // A new, empty file for an attachment shown as `shownName`, in the message's own
  // folder: the name without any folder part or control character, and when that
  // name is taken, the first free "base~n.ext" (base cut to 6 characters). Empty
  // when no name can be formed or the file cannot be made. The message owns the
  // file from now on.
  std::string CreateAttachmentFile(std::string_view shownName);
  // Renames attachment i's file, when the message made it, to end in the
  // extension of the attachment's name (from the name's first '.'), so that the
  // desktop opens it with the program for the name's type: a clash while the file
  // was made may have cut it off. The file keeps its base name and its folder, and
  // no other file is replaced ("base~n" when the name is taken). False when the
  // rename failed; the file then keeps its old name.
  bool GiveAttachmentFileItsExtension(int i);
  // Deletes the attachment files the message made; the attachments stay listed.
  void DeleteAttachmentFiles();
  // Forgets a file it made without deleting it (after it has been removed).
  void DropOwnedFile(const std::string& path);

 private:
  const std::string& AttachmentFolder();

  bool fullMessage_ = false;
  std::unique_ptr<MailItem> item_;
  std::string messageId_;
  std::string linkedEntryName_;
  int32_t bodyPosition_ = 0;
  EntryKey linkedEntry_{};
  std::string folder_;  // made on first use
  std::vector<std::string> ownedFiles_;
};

// The part of a file name an attachment may be stored under: what follows the last
// "/", "\" or ":", without control characters. Empty when nothing usable is left
// (nothing, or only dots).
std::string AttachmentBaseName(std::string_view name);

// The icon shown for an attachment: the file's own icon for ".EXE" and ".ICO", else
// the desktop theme's icon for the type the name suggests, else the default
// application's: the theme's, or the program's own picture of one (named bitmap
// kDefaultApplicationPicture of the resource module), or without the module the
// style's file icon. The message screen's
// attachment list shows them at kAttachmentIconSize pixels square.
inline constexpr const char* kDefaultApplicationPicture = "DEFAULTAPP";
inline constexpr int kAttachmentIconSize = 18;
QIcon AttachmentIcon(std::string_view fileName);

// What the attachment list shows, in the order it is filled: the last attachment
// first, each with its index in the message.
struct AttachmentListRow {
  std::string fileName;
  int index = 0;
};
std::vector<AttachmentListRow> AttachmentListRows(const EmailMessage& message);
