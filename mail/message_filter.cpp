/*
 * Turns the view choices of the message list into a filter, tests single messages against it and
 * words the caption for the same choices. The filter is built once for a given day, with relative
 * choices such as this week resolved to fixed first and last dates. A date or text left unset in
 * it sets no limit of its own, and the test relies on that. The caption is worded from the choices
 * themselves, not from the filter, so a new choice has to be handled on both sides.
 */
#include "mail/mail_text.h"
#include "mail/message_filter.h"


#include "core/checked_format.h"
#include "core/text_store.h"
#include "mail/email_message.h"

namespace {

constexpr int kInquiryMarkerText = 33410;  // "Corvantix Web Inquiry"
constexpr int kOrderMarkerText = 33412;    // "Corvantix Web Order"
constexpr int kCaptionFormatText = 33449;  // "E-mail [%s%s (%s: %d)]"
constexpr int kEntryCaptionText = 33468;   // "E-mail [%s]"
constexpr int kAllDatesWord = 33422;       // "All", then Today, Yesterday, This Week, This Month
constexpr int kUnreadWord = 33454;         // " Unread"
constexpr int kPossessiveWord = 33455;     // "'s"
constexpr int kOrdersWord = 33479;
constexpr int kAllCommerceWord = 33481;    // "All E-Commerce Messages"
constexpr int kInquiriesWord = 33486;
constexpr int kMessagesWord = 33496;

// Takes the date by value because the day arithmetic changes its argument in place; the caller's
// date stays as it is.
CalendarDate Shifted(CalendarDate date, int days) {
  AddDaysToCalendarDate(&date, days);
  return date;
}

}  // namespace

MessageFilter MakeMessageFilter(const MailFilterChoices& choices, const CalendarDate& today,
                                const std::string& textFilter, bool matchRecipients) {
  MessageFilter filter;
  switch (choices.dateChoice) {
    case kShowToday:
      filter.fromDate = filter.toDate = today;
      break;
    case kShowYesterday:
      filter.fromDate = filter.toDate = Shifted(today, -1);
      break;
    case kShowThisWeek: {
      // Monday to Sunday of this week; Sunday counts as the seventh day.
      int weekday = DayOfWeek(today.year, today.month, today.day);
      // DayOfWeek gives 0 for Sunday. On a Wednesday (3) the range runs from 2 days back to 4 days
      // ahead; on a Sunday (7) from 6 days back to today.
      if (weekday == 0) weekday = 7;
      filter.fromDate = Shifted(today, -(weekday - 1));
      filter.toDate = Shifted(today, 7 - weekday);
      break;
    }
    case kShowThisMonth:
      filter.fromDate = CalendarDate{today.year, today.month, 1};
      filter.toDate = CalendarDate{today.year, today.month, DaysInMonth(today.month, today.year)};
      break;
    // All dates, or an unknown choice, leaves both bounds unset.
    default:
      break;
  }
  filter.unreadOnly = choices.unreadOnly;
  // An empty text stays unset; if it were stored, the test's minimum length would reject every
  // message.
  if (!textFilter.empty()) filter.textFilter = textFilter;
  filter.matchRecipients = matchRecipients;
  switch (choices.commerceChoice) {
    case kShowInquiries:
      filter.commerceKind = 0;
      filter.inquiryText = GetText(kInquiryMarkerText);
      break;
    case kShowOrders:
      filter.commerceKind = 1;
      filter.orderText = GetText(kOrderMarkerText);
      break;
    case kShowCommerce:
      filter.commerceKind = 2;
      filter.inquiryText = GetText(kInquiryMarkerText);
      filter.orderText = GetText(kOrderMarkerText);
      break;
    default:
      filter.commerceKind = -1;
      break;
  }
  return filter;
}

// The conditions are joined by "and", and the first one that fails decides. Both date bounds are
// inclusive, so today's filter, with equal bounds, passes exactly that day.
bool MessagePassesFilter(const MessageFilter& filter, const EmailMessage& message) {
  if (filter.unreadOnly && (message.GetFlags() & kMailUnread) == 0) return false;
  const CalendarDate date = message.GetDate();
  if (filter.fromDate && CompareDates(date, *filter.fromDate) < 0) return false;
  if (filter.toDate && CompareDates(date, *filter.toDate) > 0) return false;
  if (filter.textFilter) {
    const std::string wanted = UpperAscii(*filter.textFilter);
    // A text of one or two characters lets no message through, rather than being ignored.
    if (wanted.size() < 3) return false;
    const std::string compared =
        UpperAscii(filter.matchRecipients ? message.FormatRecipientAddresses() : message.GetOriginatorAddress());
    if (compared.find(wanted) == std::string::npos) return false;
  }
  const std::string& subject = message.GetSubject();
  // An unset marker text counts as found. Unlike the address comparison, this search respects
  // case.
  auto holds = [&subject](const std::optional<std::string>& text) {
    return !text || subject.find(*text) != std::string::npos;
  };
  switch (filter.commerceKind) {
    case 0:
      return holds(filter.inquiryText);
    case 1:
      return holds(filter.orderText);
    case 2:
      // The helper above does not fit here: with one text unset it would answer true and let every
      // message pass. A set text must be found, unless neither is set.
      return (filter.inquiryText && subject.find(*filter.inquiryText) != std::string::npos) ||
             (filter.orderText && subject.find(*filter.orderText) != std::string::npos) ||
             (!filter.inquiryText && !filter.orderText);
    default:
      return true;
  }
}

std::string FilterDescription(const MailFilterChoices& choices) {
  // The date commands and their words are numbered in the same order, so the offset of one selects
  // the other: 33417 - 33413 = 4 gives text 33426. A choice outside the range falls back to the
  // first word.
  const int dateIndex = choices.dateChoice >= kShowAllDates && choices.dateChoice <= kShowThisMonth
                            ? choices.dateChoice - kShowAllDates
                            : 0;
  std::string text = GetText(kAllDatesWord + dateIndex);
  // Today with unread only becomes "Today's Unread " before the kind is added; "All" takes no
  // possessive.
  if (dateIndex != 0) text += GetText(kPossessiveWord);
  if (choices.unreadOnly) text += GetText(kUnreadWord);
  text += ' ';
  switch (choices.commerceChoice) {
    case kShowInquiries:
      text += GetText(kInquiriesWord);
      break;
    case kShowOrders:
      text += GetText(kOrdersWord);
      break;
    case kShowCommerce: {
      const std::string all = GetText(kAllCommerceWord);
      // Drops the leading "All " because the date word already opens the text: "All E-Commerce
      // Messages" adds "E-Commerce Messages". A text of four characters or fewer adds nothing.
      text += all.size() > 4 ? all.substr(4) : std::string();
      break;
    }
    default:
      text += GetText(kMessagesWord);
      break;
  }
  return text;
}

std::string MailFolderCaption(int slot, const std::string& folderLabel, const std::string& entryLabel,
                              const MailFilterChoices& choices, int rowCount) {
  // The current entry's caption shows only the folder label, without filter or count.
  if (slot == 5) return FormatText(GetText(kEntryCaptionText), folderLabel);
  std::string prefix;
  if (slot == 6 || slot == 8 || slot == 9) prefix = entryLabel + GetText(kPossessiveWord) + " ";
  const std::string description = FilterDescription(choices);
  // The arguments must follow the format's order. Entry "Smith", folder "Inbox" and 12 rows give
  // "E-mail [Smith's Inbox (All Messages: 12)]" for an entry shortcut without filters.
  return FormatText(GetText(kCaptionFormatText), prefix, folderLabel, description, rowCount);
}
