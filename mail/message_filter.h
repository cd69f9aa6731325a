#pragma once
// The filter of the E-mail window's message list, the test that lets a message
// into the list, and the caption that describes what the list shows.

#include <optional>
#include <string>

#include "core/date_time.h"

class EmailMessage;

// The view bar's choices, as the E-mail window's commands name them.
inline constexpr int kShowAllDates = 33413;
inline constexpr int kShowToday = 33414;
inline constexpr int kShowYesterday = 33415;
inline constexpr int kShowThisWeek = 33416;
inline constexpr int kShowThisMonth = 33417;
inline constexpr int kShowInquiries = 33482;
inline constexpr int kShowOrders = 33483;
inline constexpr int kShowCommerce = 33484;
inline constexpr int kShowAllMessages = 33487;

struct MailFilterChoices {
  int dateChoice = kShowAllDates;
  bool unreadOnly = false;
  int commerceChoice = kShowAllMessages;
};

struct MessageFilter {
  bool unreadOnly = false;
  // The text filter is compared with the recipients' addresses (sent mail) rather
  // than the sender's.
  bool matchRecipients = false;
  std::optional<CalendarDate> fromDate;
  std::optional<CalendarDate> toDate;
  std::optional<std::string> textFilter;
  std::optional<std::string> inquiryText;
  std::optional<std::string> orderText;
  int commerceKind = -1;  // 0 inquiries, 1 orders, 2 both, -1 every message

  void Clear() { *this = MessageFilter{}; }
};

// Builds the filter from the window's choices on the given day. The week runs
// from Monday to Sunday.
MessageFilter MakeMessageFilter(const MailFilterChoices& choices, const CalendarDate& today,
                                const std::string& textFilter, bool matchRecipients);

// Whether a message passes: unread, within the dates, holding the text filter (3
// characters at least, without case), and of the e-commerce kind asked for.
bool MessagePassesFilter(const MessageFilter& filter, const EmailMessage& message);

// "All Messages", "Today's Unread E-Commerce Orders", ...: what the caption says
// the list shows.
std::string FilterDescription(const MailFilterChoices& choices);

// The E-mail window's caption. slot is the folder slot of the selected folder
// (5 the current entry, 6/8/9 its shortcuts); entryLabel the text of the entry's
// item (for the shortcuts' prefix).
std::string MailFolderCaption(int slot, const std::string& folderLabel, const std::string& entryLabel,
                              const MailFilterChoices& choices, int rowCount);
