/*
 * Runs an IMAP session over libetpan: it connects, logs in, and turns the server's answers into
 * folder, row and message data in the program's own texts. Connect must succeed first, and the
 * message operations work on the folder last opened by Select or Examine. The session's methods
 * share one libetpan handle and one error text; results pass through Check, which drops the handle
 * when the connection is no longer usable, so a later call finds a null handle and returns false.
 * Messages are addressed by UID throughout, not by their position in the folder.
 */
#include "mail/imap_session.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <gmime/gmime.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <libetpan/libetpan.h>

#include <algorithm>
#include <map>
#include <memory>

#include "mail/mail_text.h"
#include "mail/maildir.h"
#include "mail/outgoing_mail.h"
#include "platform/codepage/cp1252.h"

namespace {

// In seconds, handed to libetpan for each new session in Connect; it bounds how long a silent
// server can hold up a network call.
constexpr time_t kNetworkTimeoutSeconds = 60;

// Text from the server is brought to UTF-16 first and leaves through this one conversion, so
// names, subjects and folder titles all reach the program in the same encoding.
std::string Ansi(const QString& text) { return QStringToAnsi(text); }

// A header text as the envelope gives it (encoded words and all) in the
// program's texts.
std::string DecodeHeaderText(const char* raw) {
  if (raw == nullptr || *raw == '\0') return {};
  StartGMime();
  // A null option set means GMime's default parsing. The returned string belongs to the caller and
  // is released with g_free, which accepts null, so the fallback to the raw text needs no separate
  // path.
  char* decoded = g_mime_utils_header_decode_text(nullptr, raw);
  std::string out = Ansi(QString::fromUtf8(decoded ? decoded : raw));
  g_free(decoded);
  return out;
}

// Joins mailbox and host as "mailbox@host". Without a host the mailbox alone is returned, and
// without a mailbox the result is empty, which ReadEnvelope then also uses as the sender's name if
// none was given.
std::string AddressOf(const mailimap_address* address) {
  if (address == nullptr || address->ad_mailbox_name == nullptr) return {};
  std::string out = address->ad_mailbox_name;
  if (address->ad_host_name != nullptr) out += std::string("@") + address->ad_host_name;
  return Ansi(QString::fromUtf8(out.c_str()));
}

// Appends one recipient of the given type for every complete address in the list. A recipient
// without a display name shows its address instead, so the name is empty only if the address is
// too.
void AddAddresses(clist* list, int32_t type, MailItem& item) {
  if (list == nullptr) return;
  for (clistiter* at = clist_begin(list); at != nullptr; at = clist_next(at)) {
    const auto* address = static_cast<mailimap_address*>(clist_content(at));
    // Group syntax comes as a start without a host and an end without a mailbox.
    if (address->ad_mailbox_name == nullptr || address->ad_host_name == nullptr) continue;
    MailRecipient recipient;
    recipient.address = AddressOf(address);
    recipient.name = DecodeHeaderText(address->ad_personal_name);
    if (recipient.name.empty()) recipient.name = recipient.address;
    recipient.type = type;
    AddMailRecipient(item, recipient);
  }
}

// Copies subject, sender, To and Cc into the item. Only the first From address counts, since the
// item holds a single originator. Each level of the envelope may be null when the server sent NIL,
// hence the checks before every list. The envelope's date is left to FetchRows, which applies it
// in a fixed order.
void ReadEnvelope(const mailimap_envelope* envelope, MailItem& item) {
  if (envelope == nullptr) return;
  item.subject = DecodeHeaderText(envelope->env_subject);
  if (envelope->env_from != nullptr && envelope->env_from->frm_list != nullptr &&
      clist_begin(envelope->env_from->frm_list) != nullptr) {
    const auto* from = static_cast<mailimap_address*>(clist_content(clist_begin(envelope->env_from->frm_list)));
    item.originatorAddress = AddressOf(from);
    item.originatorName = DecodeHeaderText(from->ad_personal_name);
    if (item.originatorName.empty()) item.originatorName = item.originatorAddress;
  }
  if (envelope->env_to != nullptr) AddAddresses(envelope->env_to->to_list, kRecipientTo, item);
  if (envelope->env_cc != nullptr) AddAddresses(envelope->env_cc->cc_list, kRecipientCc, item);
}

// Sets the item's time from a Date header and leaves the time as it was when the text is empty or
// cannot be parsed. FetchRows relies on that: the arrival time set earlier survives a bad header.
void SetWrittenDate(const QString& header, MailItem& item) {
  // Comments such as "(UTC)" after the zone are not part of the date.
  QString text = header.trimmed();
  // "Mon, 1 Jan 2024 10:00:00 +0000 (UTC)" is cut before the bracket and trimmed again. A bracket
  // at position 0 is not cut, as nothing would be left to parse.
  const int comment = text.indexOf('(');
  if (comment > 0) text = text.left(comment).trimmed();
  const QDateTime at = QDateTime::fromString(text, Qt::RFC2822Date);
  if (!at.isValid()) return;
  SetMailItemTime(item, at);
}

void ReadInternalDate(const mailimap_date_time* date, MailItem& item) {
  if (date == nullptr) return;
  // The zone comes as written: +0130 is 130.
  const int zone = date->dt_zone;
  // Hours and minutes are split from the decimal form: 130 gives 1 * 60 + 30 = 90 minutes, or 5400
  // seconds. Division and remainder both keep the sign in C++, so -330 gives -180 - 30 = -210
  // minutes, or -12600 seconds.
  const int offsetSeconds = (zone / 100 * 60 + zone % 100) * 60;
  const QDateTime at(QDate(date->dt_year, date->dt_month, date->dt_day),
                     QTime(date->dt_hour, date->dt_min, date->dt_sec), QTimeZone(offsetSeconds));
  SetMailItemTime(item, at);
}

// Looks for the system flag \Seen. Other flags of a fetch answer, \Recent among them, have a
// different outer type and carry no fl_flag to look at, so the outer type is tested first.
bool HasSeenFlag(const mailimap_msg_att_dynamic* dynamic) {
  if (dynamic == nullptr || dynamic->att_list == nullptr) return false;
  for (clistiter* at = clist_begin(dynamic->att_list); at != nullptr; at = clist_next(at)) {
    const auto* flag = static_cast<mailimap_flag_fetch*>(clist_content(at));
    if (flag->fl_type == MAILIMAP_FLAG_FETCH_OTHER && flag->fl_flag != nullptr &&
        flag->fl_flag->fl_type == MAILIMAP_FLAG_SEEN)
      return true;
  }
  return false;
}

// Counts the parts of a BODYSTRUCTURE that reading the whole message makes
// attachments of: every part but the first plain text one that is not marked as
// an attachment, which becomes the body (*haveBody once it is found).
int CountAttachmentParts(const mailimap_body* body, bool* haveBody) {
  if (body == nullptr) return 0;
  if (body->bd_type == MAILIMAP_BODY_MPART) {
    const mailimap_body_type_mpart* multi = body->bd_data.bd_body_mpart;
    if (multi == nullptr || multi->bd_list == nullptr) return 0;
    int count = 0;
    for (clistiter* at = clist_begin(multi->bd_list); at != nullptr; at = clist_next(at))
      count += CountAttachmentParts(static_cast<const mailimap_body*>(clist_content(at)), haveBody);
    return count;
  }
  const mailimap_body_type_1part* one = body->bd_data.bd_body_1part;
  if (one == nullptr) return 0;
  // The disposition is extension data, which a server may leave out. A part without it is not
  // taken as marked, so a first plain text part still becomes the body.
  const mailimap_body_fld_dsp* disposition = one->bd_ext_1part ? one->bd_ext_1part->bd_disposition : nullptr;
  const bool markedAttachment =
      disposition != nullptr && disposition->dsp_type != nullptr && UpperAscii(disposition->dsp_type) == "ATTACHMENT";
  const bool plain = one->bd_type == MAILIMAP_BODY_TYPE_1PART_TEXT && one->bd_data.bd_type_text != nullptr &&
                     one->bd_data.bd_type_text->bd_media_text != nullptr &&
                     UpperAscii(one->bd_data.bd_type_text->bd_media_text) == "PLAIN";
  if (plain && !*haveBody && !markedAttachment) {
    *haveBody = true;
    return 0;
  }
  return 1;
}

// Lets a UID set be released on every return path; libetpan only borrows the set during a command,
// so the caller keeps ownership.
struct SetDeleter {
  void operator()(mailimap_set* set) const { mailimap_set_free(set); }
};
using UidSet = std::unique_ptr<mailimap_set, SetDeleter>;

// Adds each UID as a range of its own, without sorting or joining neighbours. An empty list gives
// an empty set, which is no valid argument for a UID command; callers therefore mostly return
// before building one.
UidSet MakeSet(const std::vector<uint32_t>& uids) {
  UidSet set(mailimap_set_new_empty());
  for (uint32_t uid : uids) mailimap_set_add_single(set.get(), uid);
  return set;
}

// Gives a LIST attribute without its backslash and in capitals, so "\Sent" and "\SENT" both
// compare equal to "SENT". Anything that is not an extension flag gives an empty text, which
// matches none of the names tested in ListFolders.
std::string FlagText(const mailimap_mbx_list_oflag* flag) {
  if (flag == nullptr || flag->of_type != MAILIMAP_MBX_LIST_OFLAG_FLAG_EXT || flag->of_flag_ext == nullptr) return {};
  std::string text = flag->of_flag_ext;
  if (!text.empty() && text[0] == '\\') text.erase(0, 1);
  return UpperAscii(text);
}

// Called by libetpan while it sets up TLS, before the handshake, so that a server with several
// names can choose the right certificate. The data pointer is the endpoint's host text, which must
// stay alive until the connect call returns.
void SetServerName(mailstream_ssl_context* context, void* data) {
  mailstream_ssl_set_server_name(context, static_cast<char*>(data));
}

}  // namespace

// Decodes IMAP's modified UTF-7, where '&' opens a base64 run of big-endian UTF-16 and '-' closes
// it. "&AOk-" holds the bytes 00 E9 and becomes "é"; "&-" is a plain ampersand. The result is for
// showing only: commands to the server need the name as it was listed.
std::string DecodeImapFolderName(const std::string& name) {
  QString out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '&') {
      out += QChar(static_cast<unsigned char>(name[i]));
      continue;
    }
    const size_t end = name.find('-', i + 1);
    // A run that is never closed cannot be decoded, so the rest of the name is shown as it stands.
    if (end == std::string::npos) {
      out += QString::fromLatin1(name.substr(i).c_str());
      break;
    }
    if (end == i + 1) {
      out += '&';
    } else {
      // The modified alphabet writes ',' where base64 has '/', because '/' is a common folder
      // delimiter. It must be put back before decoding, as Qt's decoder would skip the comma and
      // shift all later bits.
      QByteArray base64 = QByteArray::fromStdString(name.substr(i + 1, end - i - 1)).replace(',', '/');
      const QByteArray utf16 = QByteArray::fromBase64(base64);
      // Takes two bytes per UTF-16 unit; an odd byte at the end is dropped by the k + 1 test.
      // Surrogate pairs simply pass through as two units.
      for (qsizetype k = 0; k + 1 < utf16.size(); k += 2)
        out += QChar(static_cast<char16_t>((static_cast<unsigned char>(utf16[k]) << 8) | static_cast<unsigned char>(utf16[k + 1])));
    }
    // Leaves the index on the closing '-', which the loop's increment then steps over.
    i = end;
  }
  return Ansi(out);
}

// Port 993 wins over everything else, then STARTTLS. Without either, only a loopback host may be
// used in the clear. For example, port 143 on a remote host gives kStartTls when it is offered and
// kRefused when it is not.
ImapProtection ChooseImapProtection(const std::string& host, int port, bool offersStartTls) {
  if (port == 993) return ImapProtection::kTlsFromStart;
  if (offersStartTls) return ImapProtection::kStartTls;
  return IsLoopbackHost(host) ? ImapProtection::kNone : ImapProtection::kRefused;
}

std::string UnprotectedServerReason(const std::string& host) {
  return "The server " + host +
         " offers no protected connection (neither TLS on port 993 nor STARTTLS), so the password is not sent to "
         "it. Ask the server's administrator for its TLS port, or use port 993.";
}

ImapSession::ImapSession() = default;

ImapSession::~ImapSession() { Disconnect(); }

// Turns a libetpan result into true or false and records the failure under the command's name.
// Three codes count as success because connecting also reports whether the greeting left the
// session logged in. A plain refusal by the server, such as a NO to SELECT, keeps the connection;
// after the codes listed below imap_ is null, so callers must not touch it after a false result
// without checking.
bool ImapSession::Check(int result, const char* what) {
  if (result == MAILIMAP_NO_ERROR || result == MAILIMAP_NO_ERROR_AUTHENTICATED ||
      result == MAILIMAP_NO_ERROR_NON_AUTHENTICATED)
    return true;
  // The text is built before any Disconnect because imap_response belongs to the handle that
  // Disconnect frees.
  error_ = std::string(what) + " failed (" + std::to_string(result) + ")";
  if (imap_ != nullptr && imap_->imap_response != nullptr) error_ += std::string(": ") + imap_->imap_response;
  // A connection that broke is no connection: the next operation connects anew.
  // A server that went away (and may be back) shows as much as a cut stream, an
  // answer that cannot be read (its last words, or none), a BYE or a session
  // that left its state: after any of them nothing more can be read in step.
  if (result == MAILIMAP_ERROR_STREAM || result == MAILIMAP_ERROR_CONNECTION_REFUSED ||
      result == MAILIMAP_ERROR_PARSE || result == MAILIMAP_ERROR_FATAL || result == MAILIMAP_ERROR_BAD_STATE)
    Disconnect();
  return false;
}

// Checks the server's chain against the system's authorities plus the optional PEM file, for this
// host name and for use as a TLS server. It needs a live TLS stream, and Connect calls it before
// the password is sent. On failure it only sets error_; closing the connection is left to the
// caller.
bool ImapSession::VerifyCertificate(const std::string& host, const std::string& caFile) {
  carray* chain = mailstream_get_certificate_chain(imap_->imap_stream);
  if (chain == nullptr || carray_count(chain) == 0) {
    if (chain != nullptr) mailstream_certificate_chain_free(chain);
    error_ = "the server showed no certificate";
    return false;
  }
  std::vector<gnutls_x509_crt_t> certificates;
  bool ok = true;
  for (unsigned i = 0; i < carray_count(chain); ++i) {
    const auto* der = static_cast<MMAPString*>(carray_get(chain, i));
    gnutls_x509_crt_t certificate = nullptr;
    gnutls_datum_t datum{reinterpret_cast<unsigned char*>(der->str), static_cast<unsigned int>(der->len)};
    // One certificate that cannot be read rejects the whole chain. The loop stops there, and those
    // already imported are still released at the end.
    if (gnutls_x509_crt_init(&certificate) < 0 || gnutls_x509_crt_import(certificate, &datum, GNUTLS_X509_FMT_DER) < 0) {
      if (certificate != nullptr) gnutls_x509_crt_deinit(certificate);
      ok = false;
      break;
    }
    certificates.push_back(certificate);
  }
  mailstream_certificate_chain_free(chain);
  // Starts as failure, so that only a completed verification which reports no problem at all,
  // status 0, lets the connection through.
  unsigned status = 1;
  if (ok) {
    gnutls_x509_trust_list_t trust = nullptr;
    gnutls_x509_trust_list_init(&trust, 0);
    gnutls_x509_trust_list_add_system_trust(trust, 0, 0);
    if (!caFile.empty()) gnutls_x509_trust_list_add_trust_file(trust, caFile.c_str(), nullptr, GNUTLS_X509_FMT_PEM, 0, 0);
    // With these two entries the verification also covers the name and the permitted use, not just
    // the signatures. Without the host name entry, a valid certificate issued for some other
    // server would pass.
    gnutls_typed_vdata_st purpose[2] = {};
    purpose[0].type = GNUTLS_DT_DNS_HOSTNAME;
    purpose[0].data = reinterpret_cast<unsigned char*>(const_cast<char*>(host.c_str()));
    purpose[1].type = GNUTLS_DT_KEY_PURPOSE_OID;
    purpose[1].data = reinterpret_cast<unsigned char*>(const_cast<char*>(GNUTLS_KP_TLS_WWW_SERVER));
    if (gnutls_x509_trust_list_verify_crt2(trust, certificates.data(), static_cast<unsigned>(certificates.size()), purpose,
                                           2, 0, &status, nullptr) < 0)
      status = 1;
    // The 1 also frees the authorities loaded into the list. The server's own certificates are not
    // part of it and are released one by one below.
    gnutls_x509_trust_list_deinit(trust, 1);
  }
  for (gnutls_x509_crt_t certificate : certificates) gnutls_x509_crt_deinit(certificate);
  if (status != 0) {
    error_ = "the server's certificate could not be verified for " + host;
    return false;
  }
  return true;
}

// Opens a fresh session in a fixed order: transport, protection, certificate, login, capabilities.
// Any earlier session is closed first, and a failure of the connection, the certificate or the
// login leaves no handle behind, with the reason in error_. The last capability query does not
// decide the result.
bool ImapSession::Connect(const ImapEndpoint& endpoint) {
  Disconnect();
  error_.clear();
  loginRefused_ = false;
  imap_ = mailimap_new(0, nullptr);
  if (imap_ == nullptr) {
    error_ = "out of memory";
    return false;
  }
  mailimap_set_timeout(imap_, kNetworkTimeoutSeconds);
  const auto port = static_cast<uint16_t>(endpoint.port);
  char* host = const_cast<char*>(endpoint.host.c_str());
  // STARTTLS cannot be known before connecting, so false is passed and only the answer
  // kTlsFromStart matters here. The real choice for other ports follows once the server has listed
  // its capabilities.
  if (ChooseImapProtection(endpoint.host, endpoint.port, false) == ImapProtection::kTlsFromStart) {
    if (!Check(mailimap_ssl_connect_with_callback(imap_, endpoint.host.c_str(), port, SetServerName, host), "connect"))
      return (Disconnect(), false);
    secure_ = true;
  } else {
    if (!Check(mailimap_socket_connect(imap_, endpoint.host.c_str(), port), "connect")) return (Disconnect(), false);
    mailimap_capability_data* capabilities = nullptr;
    // The query makes libetpan remember the list, which HasCapability then reads; the copy handed
    // out is not needed and is freed at once.
    if (mailimap_capability(imap_, &capabilities) == MAILIMAP_NO_ERROR) mailimap_capability_data_free(capabilities);
    switch (ChooseImapProtection(endpoint.host, endpoint.port, HasCapability("STARTTLS"))) {
      case ImapProtection::kStartTls:
        if (!Check(mailimap_socket_starttls_with_callback(imap_, SetServerName, host), "STARTTLS"))
          return (Disconnect(), false);
        secure_ = true;
        break;
      case ImapProtection::kRefused:
        Disconnect();
        // Set after Disconnect so that the user reads why the server was turned down; no login has
        // been attempted at this point.
        error_ = UnprotectedServerReason(endpoint.host);
        return false;
      case ImapProtection::kTlsFromStart:
      case ImapProtection::kNone:
        break;
    }
  }
  if (secure_ && !VerifyCertificate(endpoint.host, endpoint.caFile)) {
    const std::string reason = error_;
    Disconnect();
    error_ = reason;
    return false;
  }
  const int login = mailimap_login(imap_, endpoint.user.c_str(), endpoint.password.c_str());
  if (!Check(login, "LOGIN")) {
    // Separates a login the server rejected from one that failed because the connection broke. The
    // result code is kept in a variable since Check passes on only true or false.
    loginRefused_ = login == MAILIMAP_ERROR_LOGIN;
    const std::string reason = error_;
    Disconnect();
    error_ = reason;
    return false;
  }
  // Asked again because servers may announce more after login than before it. Expunge and Move
  // depend on this list to find UIDPLUS and MOVE.
  mailimap_capability_data* capabilities = nullptr;
  if (mailimap_capability(imap_, &capabilities) == MAILIMAP_NO_ERROR) mailimap_capability_data_free(capabilities);
  return true;
}

// Closes and frees the session and may be called at any time, also twice. The member is cleared
// before the logout, whose result is ignored because the handle goes away either way. error_ is
// left alone, so a failure recorded by Check can still be read afterwards.
void ImapSession::Disconnect() {
  if (imap_ == nullptr) return;
  mailimap* imap = imap_;
  imap_ = nullptr;
  if (imap->imap_stream != nullptr) mailimap_logout(imap);
  mailimap_free(imap);
  secure_ = false;
  selected_.clear();
}

// Answers from the list libetpan remembers, without asking the server, and is false while
// disconnected.
bool ImapSession::HasCapability(const char* name) {
  return imap_ != nullptr && mailimap_has_extension(imap_, const_cast<char*>(name)) != 0;
}

// Lists every folder of the account. The name stays exactly as the server wrote it, because
// Select, Copy and the other commands need that form; only the shown text is decoded.
bool ImapSession::ListFolders(std::vector<ImapFolderInfo>* folders) {
  folders->clear();
  if (imap_ == nullptr) return false;
  clist* list = nullptr;
  if (!Check(mailimap_list(imap_, "", "*", &list), "LIST")) return false;
  for (clistiter* at = clist_begin(list); at != nullptr; at = clist_next(at)) {
    const auto* mailbox = static_cast<mailimap_mailbox_list*>(clist_content(at));
    if (mailbox->mb_name == nullptr) continue;
    ImapFolderInfo folder;
    folder.name = mailbox->mb_name;
    const char delimiter = mailbox->mb_delimiter;
    folder.inbox = UpperAscii(folder.name) == "INBOX";
    // With '/' as delimiter, "INBOX/Work" gives the parent "INBOX" and the shown text "Work". A
    // delimiter of 0 means the server has no hierarchy, so the whole name is shown and the parent
    // is empty. The parent stays encoded and can thus be compared with another folder's name.
    const size_t cut = delimiter != 0 ? folder.name.rfind(delimiter) : std::string::npos;
    folder.parent = cut == std::string::npos ? std::string() : folder.name.substr(0, cut);
    folder.shown = DecodeImapFolderName(cut == std::string::npos ? folder.name : folder.name.substr(cut + 1));
    // That a folder cannot be opened may arrive as a dedicated selection flag or as a general
    // attribute, so both places are checked. Such a folder is still listed, since it can be the
    // parent of others.
    if (const mailimap_mbx_list_flags* flags = mailbox->mb_flag) {
      if (flags->mbf_type == MAILIMAP_MBX_LIST_FLAGS_SFLAG && flags->mbf_sflag == MAILIMAP_MBX_LIST_SFLAG_NOSELECT)
        folder.selectable = false;
      for (clistiter* f = flags->mbf_oflags ? clist_begin(flags->mbf_oflags) : nullptr; f != nullptr; f = clist_next(f)) {
        const std::string text = FlagText(static_cast<mailimap_mbx_list_oflag*>(clist_content(f)));
        if (text == "SENT") folder.sent = true;
        if (text == "TRASH") folder.trash = true;
        if (text == "NOSELECT" || text == "NONEXISTENT") folder.selectable = false;
      }
    }
    folders->push_back(std::move(folder));
  }
  mailimap_list_result_free(list);
  return true;
}

// Opens a folder for reading and changing. The server may still grant it read-only, which the
// caller learns through readOnly if it passes a pointer.
bool ImapSession::Select(const std::string& folder, bool* readOnly) {
  if (imap_ == nullptr) return false;
  if (!Check(mailimap_select(imap_, folder.c_str()), "SELECT")) {
    // A failed SELECT leaves no folder open on the server, not even the previous one, so the
    // remembered name must go as well.
    selected_.clear();
    return false;
  }
  selected_ = folder;
  if (readOnly != nullptr)
    *readOnly = imap_->imap_selection_info != nullptr && imap_->imap_selection_info->sel_perm == MAILIMAP_MAILBOX_READONLY;
  return true;
}

// Opens the folder read-only, so looking at it changes nothing on the server. It replaces the
// selected folder just as Select does.
bool ImapSession::Examine(const std::string& folder) {
  if (imap_ == nullptr) return false;
  if (!Check(mailimap_examine(imap_, folder.c_str()), "EXAMINE")) {
    selected_.clear();
    return false;
  }
  selected_ = folder;
  return true;
}

// Collects the UIDs of all messages in the selected folder, in the order the server gives them.
bool ImapSession::SearchAll(std::vector<uint32_t>* uids) {
  uids->clear();
  if (imap_ == nullptr) return false;
  clist* result = nullptr;
  mailimap_search_key* key = mailimap_search_key_new_all();
  const int answer = mailimap_uid_search(imap_, nullptr, key, &result);
  mailimap_search_key_free(key);
  if (!Check(answer, "UID SEARCH")) return false;
  for (clistiter* at = clist_begin(result); at != nullptr; at = clist_next(at))
    uids->push_back(*static_cast<uint32_t*>(clist_content(at)));
  mailimap_search_result_free(result);
  return true;
}

// Reads the list rows for the given UIDs in up to three fetches: flags, dates and envelopes first,
// then headers for blank envelopes, then structures for the attachment marks. Only the first
// decides the result; if a later one fails, the rows are kept as they are. Rows follow the
// server's order, and a UID that no longer exists simply has no row.
bool ImapSession::FetchRows(const std::vector<uint32_t>& uids, std::vector<ImapRow>* rows) {
  rows->clear();
  if (imap_ == nullptr) return false;
  if (uids.empty()) return true;
  mailimap_fetch_type* type = mailimap_fetch_type_new_fetch_att_list_empty();
  mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid());
  mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_flags());
  mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_internaldate());
  mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_envelope());
  UidSet set = MakeSet(uids);
  clist* result = nullptr;
  const int answer = mailimap_uid_fetch(imap_, set.get(), type, &result);
  mailimap_fetch_type_free(type);
  if (!Check(answer, "UID FETCH")) return false;
  for (clistiter* at = clist_begin(result); at != nullptr; at = clist_next(at)) {
    const auto* message = static_cast<mailimap_msg_att*>(clist_content(at));
    ImapRow row;
    // Kept aside until all items are read, because the server may send envelope and arrival time
    // in either order and the written date has to be applied last.
    QString written;
    for (clistiter* i = clist_begin(message->att_list); i != nullptr; i = clist_next(i)) {
      const auto* item = static_cast<mailimap_msg_att_item*>(clist_content(i));
      if (item->att_type == MAILIMAP_MSG_ATT_ITEM_DYNAMIC) {
        row.seen = HasSeenFlag(item->att_data.att_dyn);
        continue;
      }
      const mailimap_msg_att_static* field = item->att_data.att_static;
      if (field == nullptr) continue;
      if (field->att_type == MAILIMAP_MSG_ATT_UID) row.uid = field->att_data.att_uid;
      if (field->att_type == MAILIMAP_MSG_ATT_ENVELOPE) ReadEnvelope(field->att_data.att_env, row.item);
      if (field->att_type == MAILIMAP_MSG_ATT_INTERNALDATE) ReadInternalDate(field->att_data.att_internal_date, row.item);
      if (field->att_type == MAILIMAP_MSG_ATT_ENVELOPE && field->att_data.att_env != nullptr &&
          field->att_data.att_env->env_date != nullptr)
        written = QString::fromLatin1(field->att_data.att_env->env_date);
    }
    // The row shows when the message was written, as it does once the whole
    // message is read and as the Maildir rows do; the server's arrival time
    // stands in for a message without a readable Date.
    SetWrittenDate(written, row.item);
    // Untagged answers about other messages can come with the fetch.
    if (row.uid == 0) continue;
    if (!row.seen) row.item.flags |= kMailUnread;
    rows->push_back(std::move(row));
  }
  mailimap_fetch_list_free(result);
  // Must come before the marking, which needs to know which messages to leave out.
  const std::vector<uint32_t> blank = ReadBlankEnvelopesFromHeaders(*rows);
  MarkRowsWithAttachments(*rows, blank);
  return true;
}

void ImapSession::MarkRowsWithAttachments(std::vector<ImapRow>& rows, const std::vector<uint32_t>& blank) {
  // The list shows which messages carry attachments before any is opened. A
  // message the server saw before it was written is not asked about: the
  // server would take the structure of the empty file for good, and the
  // message would be cut when it is read whole. Its mark comes when it is read.
  std::vector<uint32_t> uids;
  for (const ImapRow& row : rows)
    if (std::find(blank.begin(), blank.end(), row.uid) == blank.end()) uids.push_back(row.uid);
  // The header fetch just before may have lost the connection, so the handle is checked again
  // here.
  if (uids.empty() || imap_ == nullptr) return;
  mailimap_fetch_type* type = mailimap_fetch_type_new_fetch_att_list_empty();
  mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid());
  mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_bodystructure());
  UidSet set = MakeSet(uids);
  clist* result = nullptr;
  const int answer = mailimap_uid_fetch(imap_, set.get(), type, &result);
  mailimap_fetch_type_free(type);
  // Without the structures the rows stay unmarked.
  if (!Check(answer, "UID FETCH")) return;
  // Answers are matched to rows by UID, as the server need not send them in the order of the rows.
  std::map<uint32_t, bool> marked;
  for (clistiter* at = clist_begin(result); at != nullptr; at = clist_next(at)) {
    const auto* message = static_cast<mailimap_msg_att*>(clist_content(at));
    uint32_t uid = 0;
    bool attachments = false;
    for (clistiter* i = clist_begin(message->att_list); i != nullptr; i = clist_next(i)) {
      const auto* item = static_cast<mailimap_msg_att_item*>(clist_content(i));
      if (item->att_type != MAILIMAP_MSG_ATT_ITEM_STATIC || item->att_data.att_static == nullptr) continue;
      const mailimap_msg_att_static* field = item->att_data.att_static;
      if (field->att_type == MAILIMAP_MSG_ATT_UID) uid = field->att_data.att_uid;
      // Starts as false for each structure, since every message has a body of its own to find.
      bool haveBody = false;
      if (field->att_type == MAILIMAP_MSG_ATT_BODYSTRUCTURE)
        attachments = CountAttachmentParts(field->att_data.att_bodystructure, &haveBody) > 0;
    }
    if (uid != 0) marked[uid] = attachments;
  }
  mailimap_fetch_list_free(result);
  for (ImapRow& row : rows)
    if (const auto found = marked.find(row.uid); found != marked.end() && found->second)
      row.item.flags |= kMailHasAttachments;
}

// Takes a row as blank only when subject, sender and recipients are all missing. The UIDs are
// returned even when their headers could be read, because MarkRowsWithAttachments must skip them
// in either case.
std::vector<uint32_t> ImapSession::ReadBlankEnvelopesFromHeaders(std::vector<ImapRow>& rows) {
  // A server that looked at a message while it was still being delivered (its
  // file empty) keeps an empty envelope for it, though the header it serves now
  // is whole: such rows read their fields from the header itself.
  std::vector<uint32_t> blank;
  for (const ImapRow& row : rows)
    if (row.item.subject.empty() && row.item.originatorAddress.empty() && row.item.recipients.empty())
      blank.push_back(row.uid);
  std::map<uint32_t, std::string> headers;
  // Without the headers the rows stay as the envelope gave them.
  if (blank.empty() || !FetchSections(blank, true, &headers)) return blank;
  for (ImapRow& row : rows) {
    if (std::find(blank.begin(), blank.end(), row.uid) == blank.end()) continue;
    const auto header = headers.find(row.uid);
    // No header at all: the file is still empty on the server.
    if (header == headers.end() || header->second.find_first_not_of(" \t\r\n") == std::string::npos)
      row.unwritten = true;
    else
      ReadInternetHeader(header->second, row.item);
  }
  return blank;
}

// Fetches either the header or the whole message for each UID. It uses BODY.PEEK, so reading does
// not mark a message as seen on the server. UIDs without an answer are missing from the map, and
// that alone is not a failure.
bool ImapSession::FetchSections(const std::vector<uint32_t>& uids, bool headerOnly,
                                std::map<uint32_t, std::string>* bytes) {
  bytes->clear();
  if (imap_ == nullptr) return false;
  if (uids.empty()) return true;
  mailimap_fetch_type* type = mailimap_fetch_type_new_fetch_att_list_empty();
  mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid());
  // A null section part stands for the entire message, header included.
  mailimap_section* section = headerOnly ? mailimap_section_new_header() : mailimap_section_new(nullptr);
  mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_body_peek_section(section));
  UidSet set = MakeSet(uids);
  clist* result = nullptr;
  // The section now belongs to the fetch type and is freed with it.
  const int answer = mailimap_uid_fetch(imap_, set.get(), type, &result);
  mailimap_fetch_type_free(type);
  if (!Check(answer, "UID FETCH")) return false;
  for (clistiter* at = clist_begin(result); at != nullptr; at = clist_next(at)) {
    const auto* message = static_cast<mailimap_msg_att*>(clist_content(at));
    uint32_t uid = 0;
    const mailimap_msg_att_body_section* body = nullptr;
    for (clistiter* i = clist_begin(message->att_list); i != nullptr; i = clist_next(i)) {
      const auto* item = static_cast<mailimap_msg_att_item*>(clist_content(i));
      if (item->att_type != MAILIMAP_MSG_ATT_ITEM_STATIC || item->att_data.att_static == nullptr) continue;
      const mailimap_msg_att_static* field = item->att_data.att_static;
      if (field->att_type == MAILIMAP_MSG_ATT_UID) uid = field->att_data.att_uid;
      if (field->att_type == MAILIMAP_MSG_ATT_BODY_SECTION && field->att_data.att_body_section != nullptr &&
          field->att_data.att_body_section->sec_body_part != nullptr)
        body = field->att_data.att_body_section;
    }
    // Untagged answers about other messages can come with the fetch.
    if (uid != 0 && body != nullptr && bytes->count(uid) == 0) (*bytes)[uid].assign(body->sec_body_part, body->sec_length);
  }
  mailimap_fetch_list_free(result);
  return true;
}

bool ImapSession::FetchMessage(uint32_t uid, std::string* bytes) {
  bytes->clear();
  std::map<uint32_t, std::string> fetched;
  if (!FetchSections({uid}, false, &fetched)) return false;
  // Asking for a UID that has been removed is no error in IMAP; the answer is just empty. That
  // case is told apart here and gets its own error text.
  const auto found = fetched.find(uid);
  if (found == fetched.end()) {
    error_ = "the message is no longer on the server";
    return false;
  }
  *bytes = std::move(found->second);
  return true;
}

bool ImapSession::SetSeen(const std::vector<uint32_t>& uids, bool seen) {
  if (imap_ == nullptr) return false;
  if (uids.empty()) return true;
  mailimap_flag_list* flags = mailimap_flag_list_new_empty();
  mailimap_flag_list_add(flags, mailimap_flag_new_seen());
  // The silent form spares an answer with the new flags for every message. The store object takes
  // over the flag list, so freeing it below releases both.
  mailimap_store_att_flags* store = seen ? mailimap_store_att_flags_new_add_flags_silent(flags)
                                         : mailimap_store_att_flags_new_remove_flags_silent(flags);
  UidSet set = MakeSet(uids);
  const int answer = mailimap_uid_store(imap_, set.get(), store);
  mailimap_store_att_flags_free(store);
  return Check(answer, "UID STORE");
}

// Copies within the server, from the selected folder to the target, which is given by its encoded
// name.
bool ImapSession::Copy(const std::vector<uint32_t>& uids, const std::string& target) {
  if (imap_ == nullptr) return false;
  UidSet set = MakeSet(uids);
  return Check(mailimap_uid_copy(imap_, set.get(), target.c_str()), "UID COPY");
}

// Removes messages in two steps: mark them \Deleted, then expunge just these UIDs. The mark has to
// come first, because UID EXPUNGE removes only messages that carry it.
bool ImapSession::Expunge(const std::vector<uint32_t>& uids) {
  if (imap_ == nullptr) return false;
  if (uids.empty()) return true;
  mailimap_flag_list* flags = mailimap_flag_list_new_empty();
  mailimap_flag_list_add(flags, mailimap_flag_new_deleted());
  mailimap_store_att_flags* store = mailimap_store_att_flags_new_add_flags_silent(flags);
  UidSet set = MakeSet(uids);
  const int answer = mailimap_uid_store(imap_, set.get(), store);
  mailimap_store_att_flags_free(store);
  if (!Check(answer, "UID STORE")) return false;
  // Without UIDPLUS an EXPUNGE would also remove what others marked deleted: the
  // messages then stay marked, as every mail program shows them.
  if (!HasCapability("UIDPLUS")) {
    error_ = "the server cannot remove single messages (no UIDPLUS)";
    return false;
  }
  return Check(mailimap_uid_expunge(imap_, set.get()), "UID EXPUNGE");
}

// Uses the server's own MOVE where there is one, otherwise copies and then removes. Nothing is
// removed unless the copy succeeded. In the second way false can also mean that the copies are
// already in the target while the originals remain, marked deleted.
bool ImapSession::Move(const std::vector<uint32_t>& uids, const std::string& target) {
  if (imap_ == nullptr) return false;
  if (uids.empty()) return true;
  if (HasCapability("MOVE")) {
    UidSet set = MakeSet(uids);
    return Check(mailimap_uid_move(imap_, set.get(), target.c_str()), "UID MOVE");
  }
  return Copy(uids, target) && Expunge(uids);
}

// Asks for a folder's counts without selecting it, so the open folder stays as it is. The result
// is reset first; a value the server leaves out keeps its default.
bool ImapSession::Status(const std::string& folder, ImapFolderStatus* status) {
  *status = ImapFolderStatus{};
  if (imap_ == nullptr) return false;
  mailimap_status_att_list* attributes = mailimap_status_att_list_new_empty();
  mailimap_status_att_list_add(attributes, MAILIMAP_STATUS_ATT_MESSAGES);
  mailimap_status_att_list_add(attributes, MAILIMAP_STATUS_ATT_UNSEEN);
  mailimap_status_att_list_add(attributes, MAILIMAP_STATUS_ATT_UIDNEXT);
  mailimap_mailbox_data_status* result = nullptr;
  const int answer = mailimap_status(imap_, folder.c_str(), attributes, &result);
  mailimap_status_att_list_free(attributes);
  if (!Check(answer, "STATUS")) return false;
  for (clistiter* at = clist_begin(result->st_info_list); at != nullptr; at = clist_next(at)) {
    const auto* info = static_cast<mailimap_status_info*>(clist_content(at));
    if (info->st_att == MAILIMAP_STATUS_ATT_MESSAGES) status->messages = info->st_value;
    if (info->st_att == MAILIMAP_STATUS_ATT_UNSEEN) status->unseen = info->st_value;
    if (info->st_att == MAILIMAP_STATUS_ATT_UIDNEXT) status->uidNext = info->st_value;
  }
  mailimap_mailbox_data_status_free(result);
  return true;
}

// Stores a complete message in a folder, which need not be the selected one. No date is passed, so
// the server uses the time of arrival; without the seen flag the message counts as unread.
bool ImapSession::Append(const std::string& folder, const std::string& bytes, bool seen) {
  if (imap_ == nullptr) return false;
  mailimap_flag_list* flags = mailimap_flag_list_new_empty();
  if (seen) mailimap_flag_list_add(flags, mailimap_flag_new_seen());
  const int answer = mailimap_append(imap_, folder.c_str(), flags, nullptr, bytes.data(), bytes.size());
  mailimap_flag_list_free(flags);
  return Check(answer, "APPEND");
}

// From here until EndIdle the connection only listens: another command in between would break the
// exchange, as the server expects DONE first.
bool ImapSession::StartIdle() { return imap_ != nullptr && Check(mailimap_idle(imap_), "IDLE"); }

// The descriptor to wait on while idling, or -1 without a connection.
int ImapSession::IdleFd() { return imap_ != nullptr ? mailimap_idle_get_fd(imap_) : -1; }

// Tells whether the stream has already read bytes that nobody has consumed. Waiting on the
// descriptor would not report them, so this has to be asked before going to sleep.
bool ImapSession::HasBufferedInput() const {
  return imap_ != nullptr && imap_->imap_stream != nullptr && imap_->imap_stream->read_buffer_len > 0;
}

bool ImapSession::EndIdle() { return imap_ != nullptr && Check(mailimap_idle_done(imap_), "DONE"); }

// Does nothing on the server but gives it a chance to report changes, and shows whether the
// connection still lives: if it broke, Check drops the handle.
bool ImapSession::Noop() { return imap_ != nullptr && Check(mailimap_noop(imap_), "NOOP"); }
