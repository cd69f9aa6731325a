/*
 * Lists, reads, removes and stores messages as files of a Maildir, and turns their bytes into mail
 * items with GMime. Header reads and whole reads share one parse; a whole read also walks the MIME
 * parts, takes the first plain text as the body and writes other parts out as attachment files. An
 * id is "new/" or "cur/" with a file name, and the functions that take one check that form before
 * joining it to the folder's path. A message to store is written under tmp, synced and then
 * renamed into cur, so that a listing does not meet it half written.
 */
#include "mail/mail_text.h"
#include "mail/maildir.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QStringList>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <gmime/gmime.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <unistd.h>

#include "mail/email_message.h"
#include "platform/codepage/cp1252.h"

namespace {

std::string Ansi(const char* utf8) { return utf8 ? QStringToAnsi(QString::fromUtf8(utf8)) : std::string(); }

// The text an HTML part (UTF-8) shows, in lines ended by CR LF as the bodies'
// are. What the HTML names (pictures, style sheets, other files) is never
// loaded: a received message does not make the program read anything.
std::string HtmlToPlainText(const char* html) {
  QTextDocument document;
  document.setResourceProvider([](const QUrl&) { return QVariant(); });
  document.setHtml(QString::fromUtf8(html));
  QString text = document.toPlainText();
  // Non-breaking blanks become plain ones before the trimming below, so that they too go from the
  // ends of lines.
  text.replace(QChar(0xA0), QLatin1Char(' '));
  text.remove(QChar::ObjectReplacementCharacter);  // where a picture stood
  // Blanks the HTML's own line breaks leave at the ends of lines go.
  QStringList lines = text.split(QLatin1Char('\n'));
  // A line of blanks becomes empty but stays in the list, which keeps the distance between
  // paragraphs.
  for (QString& line : lines) {
    qsizetype end = line.size();
    while (end > 0 && (line[end - 1] == QLatin1Char(' ') || line[end - 1] == QLatin1Char('\t'))) --end;
    line.truncate(end);
  }
  return QStringToAnsi(lines.join(QStringLiteral("\r\n")));
}

// A limit of 0 reads the whole file. A file that cannot be opened gives the same empty text as an
// empty one, and both callers take that as failure.
std::string ReadFile(const std::string& path, size_t headerOnlyLimit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  if (headerOnlyLimit == 0) return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The header ends at the first empty line; the body is not needed for the list.
  std::string text;
  std::string line;
  // The limit is tested before a line is read, so the result can pass it by one line.
  while (text.size() < headerOnlyLimit && std::getline(in, line)) {
    text += line;
    text += '\n';
    // std::getline drops the line feed but leaves a carriage return, so the empty line of a CR LF
    // file arrives as "\r".
    if (line.empty() || line == "\r") break;
  }
  return text;
}

// One address in Windows-1252; as MailboxAt fills it, the name is empty only when the address is
// empty too.
struct FirstMailbox {
  std::string name;
  std::string address;
};

// An index past the end, or a null list, gives two empty texts. A group has a name but no address.
FirstMailbox MailboxAt(InternetAddressList* list, int index) {
  FirstMailbox out;
  if (list == nullptr || index >= internet_address_list_length(list)) return out;
  InternetAddress* address = internet_address_list_get_address(list, index);
  out.name = Ansi(internet_address_get_name(address));
  if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
    out.address = Ansi(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
  }
  if (out.name.empty()) out.name = out.address;
  return out;
}

void AddRecipients(InternetAddressList* list, int32_t type, MailItem& item) {
  if (list == nullptr) return;
  for (int i = 0; i < internet_address_list_length(list); ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (!INTERNET_ADDRESS_IS_MAILBOX(address)) continue;  // groups are not expanded
    const FirstMailbox box = MailboxAt(list, i);
    AddMailRecipient(item, MailRecipient{box.name, box.address, 0, 0, type});
  }
}

// What VisitPart carries from one part to the next. A failure is only noted here, so the walk goes
// on and the remaining parts are still saved.
struct PartWalk {
  EmailMessage* message;
  bool haveBody = false;
  bool failed = false;
  int unnamed = 0;
  // The text of the first HTML part that is no attachment: the body of a message
  // without a plain text part.
  std::optional<std::string> htmlText;
};

std::string PartBytes(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (content == nullptr) return {};
  GMimeStream* stream = g_mime_stream_mem_new();
  // Writing through the wrapper undoes the transfer encoding: a base64 part holding "SGk=" comes
  // out as "Hi".
  g_mime_data_wrapper_write_to_stream(content, stream);
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  // The byte array belongs to the stream, so it is copied before the stream is released.
  std::string out(reinterpret_cast<const char*>(bytes->data), bytes->len);
  g_object_unref(stream);
  return out;
}

// The part's type as "type/subtype" in small letters; empty when either half
// holds anything but a MIME token's characters.
std::string PartType(GMimeContentType* type) {
  if (type == nullptr) return {};
  const char* media = g_mime_content_type_get_media_type(type);
  const char* sub = g_mime_content_type_get_media_subtype(type);
  if (media == nullptr || sub == nullptr || *media == '\0' || *sub == '\0') return {};
  std::string out = std::string(media) + "/" + sub;
  for (char& c : out) {
    const bool token = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       std::string_view("!#$&^_.+-/").find(c) != std::string_view::npos;
    // Capitals fail the token test but are lowered instead of refused: "Text/HTML" gives
    // "text/html", while a blank in either half empties the result.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    else if (!token) return {};
  }
  return out;
}

void SaveAttachment(PartWalk& walk, const std::string& shownName, const std::string& bytes,
                    const std::string& contentType) {
  const std::string path = walk.message->CreateAttachmentFile(shownName);
  if (path.empty()) {
    walk.failed = true;
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    walk.failed = true;
    return;
  }
  AddMailAttachment(walk.message->GetMailItem(), MailAttachment{path, path, shownName, contentType});
}

// Sorts one part into its place: an enclosed message is saved whole as an .eml file, the first
// plain text that is no attachment becomes the body, and what remains is saved as a file. The
// order of the tests matters, since a part taken as the body must not reach the saving at the end.
void VisitPart(GMimeObject* /*parent*/, GMimeObject* object, gpointer data) {
  auto& walk = *static_cast<PartWalk*>(data);
  if (GMIME_IS_MESSAGE_PART(object)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    if (inner == nullptr) return;
    char* text = g_mime_object_to_string(GMIME_OBJECT(inner), nullptr);
    const std::string subject = Ansi(g_mime_message_get_subject(inner));
    SaveAttachment(walk, (subject.empty() ? std::string("message") : AttachmentBaseName(subject)) + ".eml",
                   text ? text : "", "message/rfc822");
    g_free(text);
    return;
  }
  // Multiparts are only containers; their children arrive in calls of their own.
  if (!GMIME_IS_PART(object)) return;
  GMimePart* part = GMIME_PART(object);
  const char* fileName = g_mime_part_get_filename(part);
  GMimeContentType* type = g_mime_object_get_content_type(object);
  const bool plain = type && g_mime_content_type_is_type(type, "text", "plain");
  // Once a body is found, further plain text parts fall through and are saved as attachments.
  if (plain && !walk.haveBody && !g_mime_part_is_attachment(part)) {
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
    walk.message->GetMailItem().body = Ansi(text);
    g_free(text);
    walk.haveBody = true;
    return;
  }
  const bool html = type && g_mime_content_type_is_type(type, "text", "html");
  // There is no return in this branch: the HTML's text is kept in case no plain text turns up, and
  // the part itself goes on to be saved.
  if (html && !walk.htmlText && !g_mime_part_is_attachment(part)) {
    char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
    walk.htmlText = HtmlToPlainText(text ? text : "");
    g_free(text);
  }
  std::string name = Ansi(fileName);
  // The number counts only parts without a usable name: a first such HTML part becomes
  // "part1.html" and a PNG after it "part2.png".
  if (AttachmentBaseName(name).empty()) {
    const char* subtype = type ? g_mime_content_type_get_media_subtype(type) : nullptr;
    name = "part" + std::to_string(++walk.unnamed) + "." + (subtype ? subtype : "dat");
  }
  SaveAttachment(walk, name, PartBytes(part), PartType(type));
}

// Only an S after ":2," counts: "cur/1.host:2,RS" is seen, "cur/S1.host:2,R" is not. Files under
// new are unread whatever their names hold.
bool IsSeen(const std::string& id) {
  if (id.rfind("new/", 0) == 0) return false;
  const size_t info = id.find(":2,");
  return info != std::string::npos && id.find('S', info + 3) != std::string::npos;
}

}  // namespace

bool IsMaildirMessageId(const std::string& id) {
  // The size test leaves at least one character after the four of the prefix, which the look at
  // file[0] below needs.
  if (id.size() <= 4 || (id.rfind("new/", 0) != 0 && id.rfind("cur/", 0) != 0)) return false;
  const std::string file = id.substr(4);
  // Without separators the name stays inside new or cur once joined to the path; the test for a
  // leading dot also refuses "..".
  return file.find('/') == std::string::npos && file.find('\\') == std::string::npos && file[0] != '.';
}

// Both folders are merged by the name after the four-character prefix, so "cur/100.a" comes before
// "new/200.b" although new is read first. The names are compared as text, not as numbers. A folder
// that does not exist adds nothing.
std::vector<std::string> ListMaildirMessages(const std::string& maildir) {
  std::vector<std::string> ids;
  for (const char* sub : {"new", "cur"}) {
    const QDir folder(QString::fromStdString(maildir + "/" + sub));
    for (const QString& file : folder.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
      ids.push_back(std::string(sub) + "/" + file.toStdString());
    }
  }
  // Delivery order: the file names begin with the time of delivery.
  std::stable_sort(ids.begin(), ids.end(),
                   [](const std::string& a, const std::string& b) { return a.substr(4) < b.substr(4); });
  return ids;
}

namespace {

// Null when GMime can make no message of the bytes; otherwise the caller must release the result
// with g_object_unref. The parser and the stream are released here.
GMimeMessage* ParseInternetMessage(const std::string& bytes) {
  StartGMime();
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* parsed = g_mime_parser_construct_message(parser, nullptr);
  g_object_unref(parser);
  g_object_unref(stream);
  return parsed;
}

void ReadHeaderFields(GMimeMessage* parsed, bool recipients, MailItem& item) {
  item.subject = Ansi(g_mime_message_get_subject(parsed));
  const FirstMailbox from = MailboxAt(g_mime_message_get_from(parsed), 0);
  item.originatorName = from.name;
  item.originatorAddress = from.address;
  const char* ownId = g_mime_message_get_message_id(parsed);
  // GMime gives the id without its brackets. They are put back so that MessageIdList can test it:
  // an id with a blank inside ends up empty.
  item.internetId = ownId ? MessageIdList("<" + std::string(ownId) + ">") : std::string();
  const char* thread = g_mime_object_get_header(GMIME_OBJECT(parsed), "References");
  // In-Reply-To stands in only when there is no References header at all.
  if (thread == nullptr) thread = g_mime_object_get_header(GMIME_OBJECT(parsed), "In-Reply-To");
  item.references = thread ? MessageIdList(thread) : std::string();
  // Without a date the time fields stay as they were, and ReadMaildirHeader recognizes that by a
  // year of 0.
  if (GDateTime* date = g_mime_message_get_date(parsed)) {
    // The fields hold local time: a message dated 23:30 UTC reads as 01:30 of the next day where
    // the clock is two hours ahead. Only this converted copy is released, since the date itself
    // belongs to the message.
    GDateTime* local = g_date_time_to_local(date);
    item.year = g_date_time_get_year(local);
    item.month = g_date_time_get_month(local);
    item.day = g_date_time_get_day_of_month(local);
    item.hour = g_date_time_get_hour(local);
    item.minute = g_date_time_get_minute(local);
    item.second = g_date_time_get_second(local);
    g_date_time_unref(local);
  }
  if (recipients) {
    AddRecipients(g_mime_message_get_to(parsed), kRecipientTo, item);
    AddRecipients(g_mime_message_get_cc(parsed), kRecipientCc, item);
  }
}

}  // namespace

bool ReadInternetHeader(const std::string& header, MailItem& item) {
  GMimeMessage* parsed = ParseInternetMessage(header);
  if (parsed == nullptr) return false;
  ReadHeaderFields(parsed, true, item);
  g_object_unref(parsed);
  return true;
}

// With whole false only the header fields are filled, without recipients. With whole true a false
// answer can still come with a filled message: a part that could not be written does not undo what
// was read.
bool ReadInternetMessage(const std::string& bytes, bool whole, EmailMessage& message) {
  GMimeMessage* parsed = ParseInternetMessage(bytes);
  if (parsed == nullptr) return false;
  MailItem& item = message.GetMailItem();
  ReadHeaderFields(parsed, whole, item);
  bool ok = true;
  if (whole) {
    PartWalk walk{&message};
    g_mime_message_foreach(parsed, VisitPart, &walk);
    ok = !walk.failed;
    // A message sent as HTML only reads as the HTML's text; the HTML itself stays
    // an attachment, for its pictures and layout.
    if (!walk.haveBody && walk.htmlText) item.body = *walk.htmlText;
    if (!item.attachments.empty()) item.flags |= kMailHasAttachments;
  }
  g_object_unref(parsed);
  return ok;
}

bool ReadMaildirHeader(const std::string& maildir, const std::string& id, MailItem& item) {
  if (!IsMaildirMessageId(id)) return false;
  const std::string path = maildir + "/" + id;
  const std::string header = ReadFile(path, 256 * 1024);
  if (header.empty()) return false;
  // Parsing into a scratch message leaves the caller's item untouched when the read fails.
  EmailMessage scratch;
  if (!ReadInternetMessage(header, false, scratch)) return false;
  item = scratch.GetMailItem();
  // A message without a date takes the time its file was last changed, so that the list has
  // something to show.
  if (item.year == 0) {
    SetMailItemTime(item, QFileInfo(QString::fromStdString(path)).lastModified());
  }
  // The read state stands in the file's name and folder, not in the message, so it is added after
  // the parse.
  if (!IsSeen(id)) item.flags |= kMailUnread;
  return true;
}

bool ReadMaildirMessage(const std::string& maildir, const std::string& id, EmailMessage& message) {
  if (!IsMaildirMessageId(id)) return false;
  const std::string bytes = ReadFile(maildir + "/" + id, 0);
  if (bytes.empty()) return false;
  // Kept so that reading the whole message changes nothing but the attachment bit: one that was
  // unread before is still unread after.
  const int32_t flags = message.GetFlags();
  // The header fields the list read stay; the whole message fills in the rest.
  MailItem& item = message.GetMailItem();
  // The read adds recipients and attachments one by one, so whatever an earlier read left must go
  // first.
  item.recipients.clear();
  item.attachments.clear();
  item.body.clear();
  const bool ok = ReadInternetMessage(bytes, true, message);
  message.SetFlags(flags | (message.GetFlags() & kMailHasAttachments));
  return ok;
}

bool RemoveMaildirMessage(const std::string& maildir, const std::string& id) {
  if (!IsMaildirMessageId(id)) return false;
  return ::unlink((maildir + "/" + id).c_str()) == 0;
}

bool StoreInMaildir(const std::string& maildir, const std::string& bytes, bool seen) {
  static std::atomic<unsigned> counter{0};
  const std::string host = QHostInfo::localHostName().toStdString();
  // Seconds, process id and a counter make up the name, as in "1700000000.P42Q3.myhost". The
  // counter keeps apart two messages stored in the same second, and the leading time gives the
  // order ListMaildirMessages sorts by.
  const std::string unique = std::to_string(QDateTime::currentSecsSinceEpoch()) + ".P" +
                             std::to_string(::getpid()) + "Q" + std::to_string(++counter) + "." +
                             (host.empty() ? std::string("localhost") : host);
  const std::string temporary = maildir + "/tmp/" + unique;
  // O_EXCL makes the call fail on an existing name instead of overwriting that file, and mode 0600
  // keeps the message to its owner.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A short write counts as failure. The sync comes before the rename, so that the final name does
  // not appear ahead of its data.
  const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
  ::close(fd);
  // The message goes straight to cur, where the name can carry flags: IsSeen finds the S of ":2,S"
  // and takes ":2," as unread.
  const std::string final = maildir + "/cur/" + unique + (seen ? ":2,S" : ":2,");
  // A failed write is not renamed, and either failure removes the temporary file.
  if (!written || std::rename(temporary.c_str(), final.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}
