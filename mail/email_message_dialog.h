#pragma once
// The E-mail Message screen (2953): one fully fetched message with its sender,
// date, recipients, subject, text and attachments. From it the user replies,
// replies to all, forwards, prints, opens an attachment with the desktop's
// program for its type or saves it under another name. The E-mail window opens
// it over a message of its list; the Documents window over a message saved as a
// document, which has no list to answer from: it has no Reply All, and its Reply
// and Forward are written here.

#include <string>

#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

class EmailMessage;
class MailStore;

inline constexpr int kEmailMessageTemplate = 2953;

// Controls of the screen.
inline constexpr int kMessageNextButton = 1008;
inline constexpr int kMessagePreviousButton = 1257;
inline constexpr int kMessageReplyButton = 1007;
inline constexpr int kMessageReplyAllButton = 1202;
inline constexpr int kMessageForwardButton = 1203;
inline constexpr int kMessagePrintButton = 1204;
inline constexpr int kMessageSaveAsButton = 1217;
inline constexpr int kMessageFromField = 1145;
inline constexpr int kMessageSentField = 1166;
inline constexpr int kMessageToField = 1146;
inline constexpr int kMessageCcField = 1157;
inline constexpr int kMessageCcLabel = 1147;
inline constexpr int kMessageSubjectField = 1154;
inline constexpr int kMessageSubjectLabel = 1153;
inline constexpr int kMessageBodyField = 1140;
inline constexpr int kMessageAttachmentList = 1155;
inline constexpr int kMessageAttachmentLabel = 1156;

// The most of a body the screen shows: longer texts show their first 32,765
// characters.
inline constexpr size_t kShownBodyLimit = 32765;

// The message the screen shows and the printout prints; null when none.
EmailMessage* ShownEmailMessage();
void SetShownEmailMessage(EmailMessage* message);

// The body as the screen shows it.
std::string ShownBodyText(const std::string& body);

// Shows the message: with a store and its row the answers go through the list;
// without (a saved document) they are written here. A message that is not fully
// fetched shows nothing. Nothing is shown when no user is there to see it.
void RunEmailMessageDialog(HWND owner, EmailMessage& message, MailStore* store, ItemNode* row);

// Copies an attachment's file to a path the user chose: false, after telling the
// user (34526), when either file cannot be opened or written.
bool SaveAttachmentAs(HWND owner, const EmailMessage& message, int index, const std::string& target);
