/*
 * Saves a message into a tree of compound storages and reads it back. SaveToStorage and
 * LoadFromStorage must agree on the layout: streams for subject, body, date and time at the root,
 * then the storages Originator, Recipients and Attachments, the last two holding one storage per
 * entry, named "0", "1" and so on. Saving gives up at the first failure and leaves what is already
 * written in root. Loading reports no result: it fills the item as far as it gets and calls
 * SetFullMessage only once the Attachments storage was found.
 */
#include "mail/saved_message.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/checked_format.h"
#include "core/text_store.h"
#include "mail/email_message.h"
#include "platform/ole/compound_storage.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kFileInUseText = 34548;   // "File %s is currently in use. ..."
constexpr int kFileInUseCaption = 5958;

// The closing zero byte is stored too, so an empty text still makes a stream of one byte; ReadText
// stops at that byte.
bool WriteText(Storage& storage, const std::string& name, const std::string& text) {
  return WriteTextStream(storage, name, text.c_str(), text.size() + 1);
}

// Twelve bytes in the machine's own byte order, which ReadWords copies back the same way.
bool WriteWords(Storage& storage, const std::string& name, int32_t a, int32_t b, int32_t c) {
  const int32_t words[3] = {a, b, c};
  return WriteTextStream(storage, name, words, sizeof words);
}

// The text up to the first zero byte; false when the stream is missing.
bool ReadText(const Storage& storage, const std::string& name, std::string* text) {
  const std::vector<uint8_t>* bytes = storage.Stream(name);
  if (bytes == nullptr) return false;
  const auto* begin = reinterpret_cast<const char*>(bytes->data());
  // Bounded by the stream's size, since a stream may come without a zero byte.
  text->assign(begin, strnlen(begin, bytes->size()));
  return true;
}

bool ReadWords(const Storage& storage, const std::string& name, int32_t* a, int32_t* b, int32_t* c) {
  const std::vector<uint8_t>* bytes = storage.Stream(name);
  if (bytes == nullptr) return false;
  // A short stream leaves the missing words zero, and of a long one only the first twelve bytes
  // count: eight bytes give *a and *b, with *c at 0.
  int32_t words[3] = {0, 0, 0};
  std::memcpy(words, bytes->data(), std::min(bytes->size(), sizeof words));
  *a = words[0];
  *b = words[1];
  *c = words[2];
  return true;
}

// Reads an attachment's file whole; a file that exists but cannot be opened now is
// taken for one another program holds, and the user may try again.
bool ReadAttachmentFile(HWND window, const std::string& path, std::vector<uint8_t>* out) {
  while (true) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      return !in.bad();
    }
    // errno is still the one from the failed open, so it must be read before anything else is
    // called. A file that does not exist fails at once, without a question to the user.
    if (errno != EACCES && errno != EBUSY && errno != ETXTBSY) return false;
    const std::string text = FormatText(GetText(kFileInUseText), path.c_str());
    const std::string caption = GetText(kFileInUseCaption);
    // Retry goes round the loop and opens the file afresh; any other answer makes SaveToStorage
    // fail as a whole.
    if (MessageBox(window, text, caption, MB_RETRYCANCEL | MB_ICONEXCLAMATION) != 4 /* IDRETRY */) return false;
  }
}

}  // namespace

// Takes any bytes, not just text: WriteWords and the recipient's Type go through here as well.
bool WriteTextStream(Storage& storage, const std::string& name, const void* bytes, size_t length) {
  const auto* begin = static_cast<const uint8_t*>(bytes);
  return storage.WriteStream(name, std::vector<uint8_t>(begin, begin + length)) == StorageStatus::kOk;
}

// A missing stream and an empty one look the same to the caller: 0 and an empty *out.
size_t ReadStream(const Storage& storage, const std::string& name, std::vector<uint8_t>* out) {
  const std::vector<uint8_t>* bytes = storage.Stream(name);
  if (bytes == nullptr) {
    out->clear();
    return 0;
  }
  *out = *bytes;
  return out->size();
}

bool SaveToStorage(HWND window, const EmailMessage& message, Storage& root) {
  const MailItem& item = message.GetMailItem();
  if (!WriteText(root, "Subject", item.subject) || !WriteText(root, "Body", item.body) ||
      !WriteWords(root, "Date", item.day, item.month, item.year) ||
      !WriteWords(root, "Time", item.hour, item.minute, item.second)) {
    return false;
  }
  Storage* originator = root.CreateStorage("Originator");
  if (originator == nullptr || !WriteText(*originator, "Name", item.originatorName) ||
      !WriteText(*originator, "Address", item.originatorAddress)) {
    return false;
  }
  Storage* recipients = root.CreateStorage("Recipients");
  if (recipients == nullptr) return false;
  for (size_t i = 0; i < item.recipients.size(); ++i) {
    const MailRecipient& recipient = item.recipients[i];
    // The numbers run without gaps, which LoadFromStorage needs because it stops at the first one
    // missing.
    Storage* one = recipients->CreateStorage(std::to_string(i));
    if (one == nullptr || !WriteText(*one, "Name", recipient.name)) return false;
    // Without an address neither Address nor Type is written, and the recipient comes back with
    // the default type.
    if (!recipient.address.empty()) {
      // The type is stored as decimal digits filled up with zero bytes to four: type 2 becomes "2"
      // and three zeros.
      char type[4] = {0, 0, 0, 0};
      std::snprintf(type, sizeof type, "%d", static_cast<int>(recipient.type));
      if (!WriteText(*one, "Address", recipient.address) || !WriteTextStream(*one, "Type", type, sizeof type)) {
        return false;
      }
    }
  }
  Storage* attachments = root.CreateStorage("Attachments");
  if (attachments == nullptr) return false;
  for (size_t i = 0; i < item.attachments.size(); ++i) {
    const MailAttachment& attachment = item.attachments[i];
    Storage* one = attachments->CreateStorage(std::to_string(i));
    if (one == nullptr || !WriteText(*one, "FileName", attachment.fileName)) return false;
    std::vector<uint8_t> data;
    // The file's contents go into the storage and its path does not, so the saved message does not
    // depend on the attachment's file afterwards.
    if (!ReadAttachmentFile(window, attachment.path, &data)) return false;
    if (one->WriteStream("Data", std::move(data)) != StorageStatus::kOk) return false;
  }
  return true;
}

void LoadFromStorage(const Storage& root, EmailMessage& message) {
  MailItem& item = message.GetMailItem();
  if (!ReadText(root, "Subject", &item.subject) || !ReadText(root, "Body", &item.body) ||
      !ReadWords(root, "Date", &item.day, &item.month, &item.year) ||
      !ReadWords(root, "Time", &item.hour, &item.minute, &item.second)) {
    return;
  }
  const Storage* originator = root.SubStorage("Originator");
  if (originator == nullptr || !ReadText(*originator, "Name", &item.originatorName) ||
      !ReadText(*originator, "Address", &item.originatorAddress)) {
    return;
  }
  const Storage* recipients = root.SubStorage("Recipients");
  if (recipients == nullptr) return;
  // Has no stored count to go by; the first number without a storage or a Name ends the list.
  for (int n = 0;; ++n) {
    const Storage* one = recipients->SubStorage(std::to_string(n));
    MailRecipient recipient;
    if (one == nullptr || !ReadText(*one, "Name", &recipient.name)) break;
    // The result is ignored because a recipient saved without an address has no such stream.
    ReadText(*one, "Address", &recipient.address);
    std::string type;
    if (ReadText(*one, "Type", &type)) recipient.type = std::atoi(type.c_str());
    AddMailRecipient(item, recipient);
  }
  const Storage* attachments = root.SubStorage("Attachments");
  if (attachments == nullptr) return;
  for (int n = 0;; ++n) {
    const Storage* one = attachments->SubStorage(std::to_string(n));
    std::string fileName;
    // data can only be set when one is, so the test of data below also covers the use of *one.
    const std::vector<uint8_t>* data = one == nullptr ? nullptr : one->Stream("Data");
    if (data == nullptr || !ReadText(*one, "FileName", &fileName)) break;
    // Each attachment gets a file of its own for this message. When none can be made the loop
    // ends, and the attachments before it stay.
    const std::string path = message.CreateAttachmentFile(fileName);
    if (path.empty()) break;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
    // Catches a failed open as well, since writing to a stream that is not open sets its error
    // state; the attachment is then not added.
    if (!out) break;
    AddMailAttachment(item, MailAttachment{path, path, fileName});
  }
  // Reached however the loop ended, so also when an attachment could not be written.
  message.SetFullMessage();
}
