#pragma once
// E-commerce messages: inquiries and orders from the user's web shop, known by
// their subjects, carrying Address Book data as ".mel" attachments that are
// imported into the open folder and shown as a saved list. A subject alone proves
// nothing about who sent a message: only messages from the senders the user
// listed with the account are offered for processing and processed; any other
// message with such a subject opens as ordinary mail.

#include <string>

#include "data/user_file_record.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

class EmailMessage;
struct MailAccount;

// The E-Commerce Message screen (474) naming the sender: true after OK with the
// option chosen, 0 process the selected e-commerce messages (the first choice), 1
// open the message. Nothing is shown (false) when no user is there.
inline constexpr int kProcessOption = 0;
inline constexpr int kOpenOption = 1;
bool RunEcommerceMessageDialog(HWND owner, const std::string& sender, int* option);

// The subject names an inquiry (33410) or an order (33412).
bool IsEcommerceSubject(const std::string& subject);
// The address is on the account's list of e-commerce senders (case ignored).
bool IsListedEcommerceSender(const MailAccount& account, const std::string& address);
// An e-commerce message the user trusts: its subject and its sender.
bool IsTrustedEcommerceMessage(const MailAccount* account, const EmailMessage& message);
// A file name with the extension ".mel" (case ignored).
bool IsEcommerceAttachmentName(const std::string& fileName);
// The rights processing needs: the lowest four bits of the words at 994, 998,
// 1000, 1002 and 1006 of the user's record.
bool HasEcommerceRights(const UserFileRecord& user);

// The entry-list file without repeated lines, in a new temporary file whose path
// goes to *result: 0; -1 when the source cannot be opened or the result made, -2 a
// read error, -3 a write error. Whole lines are compared (an entry key and its
// contact number), empty lines dropped.
int RemoveDuplicateLines(const std::string& source, std::string* result);

class MailStore;
// Command 33500: imports the ".mel" attachments of the marked trusted e-commerce
// messages (the current row when none is marked) and offers the imported entries
// as a saved list. True when an attachment was found.
bool ProcessEcommerceMessages(MailStore& store, ItemNode** current);
