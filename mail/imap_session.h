#pragma once
// One connection to an IMAP server, over libetpan's IMAP client (which parses the
// server's answers itself, literals included). Nothing here touches the screen:
// the E-mail window's store uses one session on the interface's thread and its
// watcher another on a thread of its own.
//
// The connection is protected with TLS from the start on port 993 and with
// STARTTLS wherever the server offers it; the server's certificate chain is
// checked against the system's certificates (and the account's own file of
// certificates) and must name the host. A password is passed to the server and
// kept nowhere, and goes over an unprotected connection only to this computer.
//
// Listing never marks a message read: fetches use BODY.PEEK, and only SetSeen
// changes the \Seen flag.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mail/mail_item.h"

struct mailimap;

struct ImapEndpoint {
  std::string host;
  int port = 993;
  std::string user;
  std::string password;
  std::string caFile;  // more certificates to trust; empty: the system's only
};

struct ImapFolderInfo {
  std::string name;   // the server's name, as commands need it
  std::string shown;  // the name as the user reads it (Windows-1252)
  std::string parent; // the server's name of the folder above, empty at the top
  bool inbox = false;
  bool sent = false;
  bool trash = false;
  bool selectable = true;
};

// One row of a folder's list: what UID FETCH (UID FLAGS INTERNALDATE ENVELOPE,
// then BODYSTRUCTURE) gives, in the program's texts.
struct ImapRow {
  uint32_t uid = 0;
  bool seen = false;
  // The server had no header for it yet: it is still being delivered, and is to
  // be read again.
  bool unwritten = false;
  // subject, sender, recipients, date and time (local), the unread bit and
  // whether it has attachments
  MailItem item;
};

// How a connection protects the login.
enum class ImapProtection {
  kTlsFromStart,  // port 993
  kStartTls,      // the server offers STARTTLS
  kNone,          // neither, to this computer: nothing travels over a network
  kRefused,       // neither, to another computer: no login is sent
};
ImapProtection ChooseImapProtection(const std::string& host, int port, bool offersStartTls);
// What the user is told when a server offers no protection (kRefused).
std::string UnprotectedServerReason(const std::string& host);

struct ImapFolderStatus {
  uint32_t messages = 0;
  uint32_t unseen = 0;
  uint32_t uidNext = 0;
};

class ImapSession {
 public:
  ImapSession();
  ~ImapSession();
  ImapSession(const ImapSession&) = delete;
  ImapSession& operator=(const ImapSession&) = delete;

  // Connects, protects the connection and logs in; false with error() set.
  bool Connect(const ImapEndpoint& endpoint);
  void Disconnect();
  bool connected() const { return imap_ != nullptr; }
  // Whether the connection is protected by TLS.
  bool secure() const { return secure_; }
  const std::string& error() const { return error_; }
  // Whether the last Connect failed because the server refused the login.
  bool loginRefused() const { return loginRefused_; }
  bool HasCapability(const char* name);

  bool ListFolders(std::vector<ImapFolderInfo>* folders);
  // SELECT; readOnly tells whether the server lets the folder be changed.
  bool Select(const std::string& folder, bool* readOnly = nullptr);
  // EXAMINE: the folder opened for reading only (the watcher's way).
  bool Examine(const std::string& folder);
  const std::string& selected() const { return selected_; }
  bool SearchAll(std::vector<uint32_t>* uids);
  bool FetchRows(const std::vector<uint32_t>& uids, std::vector<ImapRow>* rows);
  // The whole message, without setting \Seen.
  bool FetchMessage(uint32_t uid, std::string* bytes);
  bool SetSeen(const std::vector<uint32_t>& uids, bool seen);
  // UID MOVE where the server has it, else UID COPY, \Deleted and UID EXPUNGE.
  bool Move(const std::vector<uint32_t>& uids, const std::string& target);
  bool Copy(const std::vector<uint32_t>& uids, const std::string& target);
  // \Deleted and UID EXPUNGE of these messages only.
  bool Expunge(const std::vector<uint32_t>& uids);
  bool Status(const std::string& folder, ImapFolderStatus* status);
  bool Append(const std::string& folder, const std::string& bytes, bool seen);

  // IDLE: starts it, the socket to wait on, and ends it (reading what came).
  bool StartIdle();
  int IdleFd();
  // Whether the server's words already wait in the connection's buffer.
  bool HasBufferedInput() const;
  bool EndIdle();
  // NOOP, to hear of changes from a server without IDLE.
  bool Noop();

 private:
  bool Check(int result, const char* what);
  // UID FETCH of each message's header, or of the whole message, without
  // setting \Seen: the bytes by UID of those the server still has.
  bool FetchSections(const std::vector<uint32_t>& uids, bool headerOnly, std::map<uint32_t, std::string>* bytes);
  // Reads the rows with an empty envelope from their headers; their UIDs.
  std::vector<uint32_t> ReadBlankEnvelopesFromHeaders(std::vector<ImapRow>& rows);
  // Marks the rows (but those of `blank`) whose BODYSTRUCTURE has attachments.
  void MarkRowsWithAttachments(std::vector<ImapRow>& rows, const std::vector<uint32_t>& blank);
  bool VerifyCertificate(const std::string& host, const std::string& caFile);

  mailimap* imap_ = nullptr;
  bool secure_ = false;
  std::string selected_;
  std::string error_;
  bool loginRefused_ = false;
};

// A folder name in IMAP's modified UTF-7 as the user reads it (Windows-1252).
std::string DecodeImapFolderName(const std::string& name);
