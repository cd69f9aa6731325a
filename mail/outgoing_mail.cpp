/*
 * Turns a mail item into MIME text with GMime and submits that text through libcurl. The two
 * halves meet only in plain strings: BuildOutgoingMessage yields the text, EnvelopeRecipients the
 * addresses, and SendBySmtp takes both, so a Bcc recipient is in the envelope but in no header.
 * Recipient addresses are checked by EnvelopeRecipients, while SendBySmtp puts them into the SMTP
 * commands as given, so the list must come from there and must not be empty. Failures come back as
 * an empty result or false, with the reason in *error.
 */
#include "mail/mail_text.h"
#include "mail/outgoing_mail.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMimeDatabase>

#include <curl/curl.h>
#include <gmime/gmime.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "core/checked_format.h"
#include "core/text_store.h"
#include "mail/email_message.h"
#include "platform/codepage/cp1252.h"

namespace {

constexpr int kBadAddressText = 34719;

// The characters of an address's mailbox besides letters and digits (the atoms
// of Internet mail, and the dots between them).
constexpr std::string_view kMailboxMarks = "!#$%&'*+-/=?^_`{|}~.";

// Compares ranges instead of calling isalnum, so the answer does not depend on the locale and a
// Windows-1252 letter does not pass.
bool IsAsciiLetterOrDigit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A host name's characters, or an address literal's ("[192.0.2.7]", "[IPv6:...]").
bool IsDomainCharacter(unsigned char c, bool literal) {
  if (IsAsciiLetterOrDigit(c) || c == '-' || c == '.' || c == '_') return true;
  // A colon is allowed only between the brackets of a literal, where IPv6 text needs it.
  return literal && c == ':';
}

std::string Utf8(const std::string& ansi) { return AnsiToQString(ansi).toUtf8().toStdString(); }

// Gives up one reference instead of freeing the object: whatever GMime container has taken its own
// reference keeps the object alive.
template <typename T>
struct GObjectDeleter {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// Everything but Cc comes out as To, so a Bcc recipient must be skipped before this is called.
GMimeAddressType AddressType(int32_t type) {
  return type == kRecipientCc ? GMIME_ADDRESS_TYPE_CC : GMIME_ADDRESS_TYPE_TO;
}

// The attachment as a base64 part named after the file the user sees.
GMimePart* AttachmentPart(const MailAttachment& attachment, std::string* error) {
  // The bytes come from path; fileName only supplies the name the recipient sees.
  std::ifstream in(attachment.path, std::ios::binary);
  if (!in) {
    *error = "The attachment " + attachment.path + " cannot be read.";
    return nullptr;
  }
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string shown = Utf8(AttachmentBaseName(attachment.fileName.empty() ? attachment.path : attachment.fileName));
  // The type it came as, else the one its name and contents show.
  std::string type = attachment.contentType;
  // A stored type without a slash, the empty one included, counts as no type. fromRawData does not
  // copy, which is fine here because bytes outlives the lookup.
  if (type.find('/') == std::string::npos)
    type = QMimeDatabase()
               .mimeTypeForFileNameAndData(QString::fromStdString(shown), QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())))
               .name()
               .toStdString();
  // A message or multipart part may not be base64 encoded: it goes as plain bytes.
  if (type.rfind("message/", 0) == 0 || type.rfind("multipart/", 0) == 0) type.clear();
  // "image/png" splits into "image" and "png"; a "message/rfc822" cleared above has no slash left
  // and goes out as application/octet-stream.
  const size_t slash = type.find('/');
  const std::string media = slash == std::string::npos ? std::string("application") : type.substr(0, slash);
  const std::string subtype = slash == std::string::npos ? std::string("octet-stream") : type.substr(slash + 1);
  GMimePart* part = g_mime_part_new_with_type(media.c_str(), subtype.c_str());
  // The memory stream takes a copy of the bytes, so the part stays valid after the local string is
  // gone.
  GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  // DEFAULT says that the wrapped bytes are not encoded yet; the base64 set on the part below is
  // what they are encoded to when the message is written out.
  GObjectPtr<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(part, content.get());
  g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
  g_mime_part_set_filename(part, shown.c_str());
  // The caller owns this reference and must release it.
  return part;
}

// The libcurl read callback. source points to a string_view of what is still unsent; each call
// copies out at most one buffer and moves the view on. A 40000-byte message read through
// 16384-byte buffers goes as 16384, 16384 and 7232 bytes, and then 0, which libcurl takes as the
// end of the mail.
size_t ReadMessageBytes(char* buffer, size_t size, size_t count, void* source) {
  auto* rest = static_cast<std::string_view*>(source);
  const size_t n = std::min(size * count, rest->size());
  std::memcpy(buffer, rest->data(), n);
  rest->remove_prefix(n);
  return n;
}

}  // namespace

std::string BuildOutgoingMessage(const MailAccount& account, const MailItem& item, std::string* error) {
  StartGMime();
  GObjectPtr<GMimeMessage> message(g_mime_message_new(TRUE));
  const std::string fromName = Utf8(account.displayName);
  // A null name makes the header carry the bare address instead of an empty display name.
  g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, fromName.empty() ? nullptr : fromName.c_str(),
                             account.address.c_str());
  for (const MailRecipient& recipient : item.recipients) {
    // A header line would show the Bcc recipients to everyone else; they are reached through
    // EnvelopeRecipients alone.
    if (recipient.type == kRecipientBcc) continue;
    const std::string name = Utf8(recipient.name);
    const std::string address = WithoutSmtpPrefix(recipient.address);
    g_mime_message_add_mailbox(message.get(), AddressType(recipient.type), name.empty() ? nullptr : name.c_str(),
                               address.c_str());
  }
  g_mime_message_set_subject(message.get(), Utf8(item.subject).c_str(), "utf-8");
  GDateTime* now = g_date_time_new_now_local();
  g_mime_message_set_date(message.get(), now);
  g_date_time_unref(now);
  const size_t at = account.address.find('@');
  const std::string domain = at == std::string::npos ? std::string("localhost") : account.address.substr(at + 1);
  char* id = g_mime_utils_generate_message_id(domain.c_str());
  g_mime_message_set_message_id(message.get(), id);
  // GMime allocated the id and the message keeps its own copy, so it is freed here.
  g_free(id);
  // Only well-formed Message-IDs go into these headers (they came from received mail).
  if (const std::string answered = MessageIdList(item.inReplyTo); !answered.empty())
    g_mime_object_set_header(GMIME_OBJECT(message.get()), "In-Reply-To", answered.c_str(), nullptr);
  if (const std::string thread = MessageIdList(item.references); !thread.empty())
    g_mime_object_set_header(GMIME_OBJECT(message.get()), "References", thread.c_str(), nullptr);

  GMimeTextPart* text = g_mime_text_part_new_with_subtype("plain");
  g_mime_text_part_set_text(text, Utf8(item.body).c_str());
  // Without attachments the text part is the whole content; otherwise it becomes the first part of
  // a multipart/mixed.
  if (item.attachments.empty()) {
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(text));
    // The message now holds its own reference, so the one from creation is dropped. The parts
    // added to the multipart below are treated the same way.
    g_object_unref(text);
  } else {
    GObjectPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    g_mime_multipart_add(mixed.get(), GMIME_OBJECT(text));
    g_object_unref(text);
    for (const MailAttachment& attachment : item.attachments) {
      GMimePart* part = AttachmentPart(attachment, error);
      // AttachmentPart has already set *error. The smart pointers release the half-built message
      // and multipart.
      if (part == nullptr) return {};
      g_mime_multipart_add(mixed.get(), GMIME_OBJECT(part));
      g_object_unref(part);
    }
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
  }
  // The default options are shared and read-only, so a clone is changed. SMTP wants CR LF at line
  // ends, hence the DOS newline format.
  GMimeFormatOptions* options = g_mime_format_options_clone(g_mime_format_options_get_default());
  g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
  g_mime_format_options_set_param_encoding_method(options, GMIME_PARAM_ENCODING_METHOD_RFC2231);
  char* bytes = g_mime_object_to_string(GMIME_OBJECT(message.get()), options);
  g_mime_format_options_free(options);
  std::string out = bytes ? bytes : "";
  g_free(bytes);
  return out;
}

// Both spellings are four characters long, which EnvelopeRecipients relies on when it cuts them
// off.
bool IsFaxAddress(const std::string& address) { return address.rfind("FAX:", 0) == 0 || address.rfind("fax:", 0) == 0; }

std::string AddressFault(const std::string& address) {
  // The bytes are read as unsigned: with a signed char, values from 0x80 up would be negative and
  // be reported as control characters.
  for (const unsigned char c : address) {
    // Tested before the general control range, which would otherwise swallow both characters and
    // give the vaguer phrase.
    if (c == '\r' || c == '\n') return "it holds a line break";
    if (c < 0x20 || c == 0x7F) return "it holds a control character";
    if (c == ' ') return "it holds a space";
    // Sent as it is, a Windows-1252 letter would reach the server as a byte of no
    // character set.
    if (c >= 0x80) return "it holds a letter outside ASCII";
  }
  const size_t at = address.rfind('@');
  if (at == std::string::npos || at == 0 || at + 1 == address.size())
    return "it is not a mailbox and a domain joined by @";
  const std::string_view mailbox(address.data(), at);
  std::string_view domain(address.data() + at + 1, address.size() - at - 1);
  // The brackets are taken off before the characters are checked. "[]" is too short to be a
  // literal, keeps its brackets and is refused for the first of them.
  const bool literal = domain.size() > 2 && domain.front() == '[' && domain.back() == ']';
  if (literal) domain = domain.substr(1, domain.size() - 2);
  auto refused = [](char c) { return std::string("it holds the character ") + c + ", which no address holds"; };
  // Quotes and angle brackets are not among the marks, so quoted mailboxes are refused, and no
  // address can close early the <...> that SendBySmtp puts around it.
  for (const char c : mailbox)
    if (!IsAsciiLetterOrDigit(static_cast<unsigned char>(c)) && kMailboxMarks.find(c) == std::string_view::npos)
      return refused(c);
  for (const char c : domain)
    if (!IsDomainCharacter(static_cast<unsigned char>(c), literal)) return refused(c);
  return {};
}

std::string BadAddressMessage(const std::string& whose, const std::string& fault) {
  const char* text = GetText(kBadAddressText);
  return FormatText(text ? text : "", whose, fault);
}

std::string FirstBadRecipientAddress(const MailItem& item) {
  for (const MailRecipient& recipient : item.recipients) {
    const std::string address = WithoutSmtpPrefix(recipient.address);
    if (address.empty() || IsFaxAddress(address)) continue;
    if (std::string fault = AddressFault(address); !fault.empty())
      return BadAddressMessage(recipient.name.empty() ? address : recipient.name, fault);
  }
  return {};
}

// All or nothing: each failure returns an empty list, dropping the addresses gathered so far.
std::vector<std::string> EnvelopeRecipients(const MailAccount& account, const MailItem& item, std::string* error) {
  std::vector<std::string> recipients;
  for (const MailRecipient& recipient : item.recipients) {
    std::string address = WithoutSmtpPrefix(recipient.address);
    if (IsFaxAddress(address)) {
      if (account.faxDomain.empty()) {
        *error = "The account " + account.name + " has no fax gateway, so " + recipient.name + " cannot be faxed.";
        return {};
      }
      std::string digits;
      for (char c : address.substr(4)) {
        if (c >= '0' && c <= '9') digits += c;
      }
      if (digits.empty()) {
        *error = "The fax number of " + recipient.name + " has no digits.";
        return {};
      }
      address = digits + "@" + account.faxDomain;
    }
    // Tested before AddressFault so that a missing address is reported as missing and not as a
    // malformed one.
    if (address.empty() || address.find('@') == std::string::npos) {
      *error = "The recipient " + recipient.name + " has no e-mail address.";
      return {};
    }
    // A fax address passes through here too, which also checks the gateway domain from the
    // account.
    if (std::string fault = AddressFault(address); !fault.empty()) {
      *error = BadAddressMessage(recipient.name.empty() ? address : recipient.name, fault);
      return {};
    }
    recipients.push_back(address);
  }
  if (recipients.empty()) *error = "The message has no recipient.";
  return recipients;
}

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  QHostAddress address;
  return address.setAddress(QString::fromStdString(host)) && address.isLoopback();
}

bool SendBySmtp(const MailAccount& account, const std::string& password, const std::string& message,
                const std::vector<std::string>& recipients, std::string* error) {
  // libcurl's global setup must run once before the first handle is made, even when two threads
  // send at the same time.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (account.smtpHost.empty()) {
    *error = "The account " + account.name + " names no SMTP server.";
    return false;
  }
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    *error = "The mail connection could not be prepared.";
    return false;
  }
  // With smtps the connection is encrypted before the first SMTP command; with smtp, TLS can only
  // come in later through STARTTLS.
  const bool tlsFromStart = account.smtpSecurity == SmtpSecurity::kTls;
  const std::string url = std::string(tlsFromStart ? "smtps://" : "smtp://") + account.smtpHost + ":" +
                          std::to_string(account.smtpPort);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // A login goes only over TLS, except to this computer.
  const bool login = !account.smtpUser.empty();
  const bool requireTls = account.smtpSecurity == SmtpSecurity::kStartTlsRequired ||
                          (login && !IsLoopbackHost(account.smtpHost));
  // ALL makes the transfer fail when the server offers no TLS, TRY goes on without it. A login to
  // a remote host thus gets ALL, whatever the account's setting.
  curl_easy_setopt(c, CURLOPT_USE_SSL, requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY);
  // Takes the place of libcurl's default certificate bundle for this transfer.
  if (!account.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, account.caFile.c_str());
  if (login) {
    curl_easy_setopt(c, CURLOPT_USERNAME, account.smtpUser.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
  }
  const std::string from = "<" + account.address + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  // libcurl copies string options but only points to this list, so it is freed after
  // curl_easy_perform and not before.
  curl_slist* rcpt = nullptr;
  for (const std::string& r : recipients) rcpt = curl_slist_append(rcpt, ("<" + r + ">").c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
  // The callback advances this view through its address, so both it and message must last until
  // the transfer ends.
  std::string_view rest = message;
  curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadMessageBytes);
  curl_easy_setopt(c, CURLOPT_READDATA, &rest);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  // Both limits are in seconds; the 300 cover the whole transfer, connecting included.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 300L);
  // Keeps libcurl from using signals for its timeouts, which do not go well with threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Starts empty because libcurl may fail without writing a detail; the general text for the
  // result code is used then.
  char detail[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  const CURLcode result = curl_easy_perform(c);
  curl_slist_free_all(rcpt);
  if (result != CURLE_OK) {
    *error = detail[0] ? detail : curl_easy_strerror(result);
    return false;
  }
  return true;
}
