#pragma once
// Sending e-mail to Address Book entries (command 10299, and a reply written from
// a saved message): the recipients screen chooses the entries of the active
// window's list and whether they are named in one message or each gets a message
// of its own. One message gets the entries' addresses as recipients and goes to
// the compose screen; a mass mailing sends each entry its own message through the
// mail layer, to its fax number at the account's fax gateway where it has no
// e-mail address, writes history notes as the user's setting asks and can keep a
// copy as a document of each entry. A mailing that cannot start or a message that
// was not sent is reported.

#include <string>
#include <vector>

#include "data/record_heads.h"
#include "mail/mail_item.h"
#include "platform/ui/window_handle.h"

struct EmailRecipients;

inline constexpr int kSendEmailCommand = 10299;

// One entry of a mailing: its key and the name its row shows.
struct MailingEntry {
  EntryKey key{};
  std::string name;
};

// The rows of a list window the recipients screen chose: 1 the current row, 2 the
// marked rows, 3 every row, in list order. Rows whose data begins with an entry
// key (Address Book, Contacts, Hotlist); with secondKey opportunity rows, whose
// entry follows the opportunity's own key.
std::vector<MailingEntry> ChosenListEntries(HWND list, int selection, bool secondKey = false);

// The entry's e-mail address; empty when it has none, the folder has no e-mail
// field the user may see, or the user may not read field values.
std::string EntryEmailAddress(const EntryKey& key);
// "FAX:" and the entry's fax number; empty when it has none.
std::string EntryFaxAddress(const EntryKey& key);

// Asks 4046 when some of the entries (more than one) have no e-mail address: true
// to go on.
bool ConfirmEntriesWithoutAddress(HWND parent, const std::vector<MailingEntry>& entries);

// Adds a recipient of the screen's kind (1 To, 2 Cc, 3 Bcc) with the address as
// its name and address.
void AddRecipientText(const std::string& address, MailItem& item, int recipientKind);

// What a mass mailing did.
struct MailingResult {
  bool started = false;
  int sent = 0;
  int withoutAddress = 0;
  int total = 0;
  int notes = 0;
  int copies = 0;
};
// One message per entry, written once by the user in the compose screen over the
// draft; the summary (6006, 6007, 6008 or 6012) tells the user. A cancelled
// screen sends nothing and tells nothing.
MailingResult SendMassMailing(HWND parent, const std::vector<MailingEntry>& entries, const MailItem& draft,
                              bool keepCopy);

// The history notes of a message sent to an entry, as the user's setting (word at
// 982) asks: 1 a note for the entry, 2 one under the user's id, 3 both; none for a
// user who may not add notes. The number written.
int WriteMailHistoryNotes(const std::string& text, const MailingEntry& entry);

// Prepares the message for the active window's entries: non-zero when the caller
// sends the message itself (with the entries' addresses added); 0 when there is
// nothing more to do (sent by mass mailing, cancelled or failed).
int SendEmailToSelectedEntries(HWND parent, MailItem& item);
// The same once the recipients screen has chosen, for the list's entries.
int SendToChosenEntries(HWND parent, HWND list, const EmailRecipients& choice, MailItem& item);

// Command 10299: the E-mail requirements notice, a new message (with the
// signature), the entries, then the compose screen.
void RunSendEmailCommand(HWND frame);
