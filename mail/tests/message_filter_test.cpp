/*
 * Checks how the user's choices become a MessageFilter, which messages that filter lets through,
 * and how the folder caption words the same choices. MakeMessageFilter turns a date choice into a
 * first and last day counted from a given today, so the tests pass fixed dates and never depend on
 * the clock. MessagePassesFilter then judges one message against the finished filter. The tests
 * are tables of cases, and each failure prints the case it came from.
 */
#include "mail/message_filter.h"

#include <gtest/gtest.h>

#include "mail/email_message.h"
#include "mail_test_support.h"

namespace {

class MessageFilterTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenProgramTexts(); }

  static void Dated(EmailMessage& message, int year, int month, int day) {
    message.GetMailItem().year = year;
    message.GetMailItem().month = month;
    message.GetMailItem().day = day;
  }
};

// Both ends of a range are inclusive, so a single day has equal ends. 16 December 2026 is a
// Wednesday, which puts its week at Monday the 14th to Sunday the 20th. February 2024 checks the
// leap day.
TEST_F(MessageFilterTest, DateChoices) {
  const CalendarDate wednesday{2026, 12, 16};
  struct Case {
    int choice;
    CalendarDate today;
    CalendarDate from;
    CalendarDate to;
  };
  const std::vector<Case> cases = {
      {kShowToday, wednesday, wednesday, wednesday},
      {kShowYesterday, wednesday, {2026, 12, 15}, {2026, 12, 15}},
      {kShowThisWeek, wednesday, {2026, 12, 14}, {2026, 12, 20}},
      // A Sunday is the week's last day; a Monday its first.
      {kShowThisWeek, {2026, 12, 20}, {2026, 12, 14}, {2026, 12, 20}},
      {kShowThisWeek, {2026, 12, 14}, {2026, 12, 14}, {2026, 12, 20}},
      {kShowThisMonth, {2024, 2, 10}, {2024, 2, 1}, {2024, 2, 29}},
  };
  for (const Case& c : cases) {
    const MessageFilter filter = MakeMessageFilter({c.choice, false, kShowAllMessages}, c.today, "", false);
    // Both ends are dereferenced below, so the test must stop here if either is unset.
    ASSERT_TRUE(filter.fromDate && filter.toDate) << c.choice;
    EXPECT_EQ(CompareDates(*filter.fromDate, c.from), 0) << c.choice << " " << c.today.day;
    EXPECT_EQ(CompareDates(*filter.toDate, c.to), 0) << c.choice << " " << c.today.day;
  }
  // Default choices with an empty text set no date limit and no text filter at all.
  const MessageFilter all = MakeMessageFilter({}, wednesday, "", false);
  EXPECT_FALSE(all.fromDate || all.toDate || all.textFilter);
}

TEST_F(MessageFilterTest, WhatPasses) {
  const CalendarDate today{2026, 12, 16};
  // The two messages differ in date, unread flag, sender, recipients and subject, so each case can
  // separate them by one property. The words for order and inquiry stand in the subjects alone.
  EmailMessage order;
  Dated(order, 2026, 12, 16);
  order.GetMailItem().subject = "Corvantix Web Order 17";
  order.GetMailItem().originatorAddress = "shop@example.com";
  order.SetFlags(kMailUnread);
  AddMailRecipient(order.GetMailItem(), {"Me", "me@corvantix.test", 0, 0, kRecipientTo});
  EmailMessage old;
  Dated(old, 2026, 11, 30);
  old.GetMailItem().subject = "Corvantix Web Inquiry";
  old.GetMailItem().originatorAddress = "ann@example.org";

  struct Case {
    const char* what;
    MailFilterChoices choices;
    std::string text;
    bool matchRecipients;
    bool orderPasses;
    bool oldPasses;
  };
  const std::vector<Case> cases = {
      {"everything", {}, "", false, true, true},
      {"unread only", {kShowAllDates, true, kShowAllMessages}, "", false, true, false},
      {"today", {kShowToday, false, kShowAllMessages}, "", false, true, false},
      {"one-character text", {}, "e", false, false, false},
      {"two-character text", {}, "ex", false, false, false},
      {"three characters, any case", {}, "SHO", false, true, false},
      {"recipients", {}, "corvantix", true, true, false},
      {"orders", {kShowAllDates, false, kShowOrders}, "", false, true, false},
      {"inquiries", {kShowAllDates, false, kShowInquiries}, "", false, false, true},
      {"both kinds", {kShowAllDates, false, kShowCommerce}, "", false, true, true},
  };
  for (const Case& c : cases) {
    const MessageFilter filter = MakeMessageFilter(c.choices, today, c.text, c.matchRecipients);
    EXPECT_EQ(MessagePassesFilter(filter, order), c.orderPasses) << c.what;
    EXPECT_EQ(MessagePassesFilter(filter, old), c.oldPasses) << c.what;
  }
}

// The words come in a fixed order: date choice, unread, then kind of message. The count is printed
// as passed in, even when it is 0.
TEST_F(MessageFilterTest, Captions) {
  EXPECT_EQ(MailFolderCaption(1, "Inbox", "", {}, 12), "E-mail [Inbox (All Messages: 12)]");
  EXPECT_EQ(MailFolderCaption(1, "Inbox", "", {kShowToday, true, kShowOrders}, 2),
            "E-mail [Inbox (Today's Unread E-Commerce Orders: 2)]");
  EXPECT_EQ(MailFolderCaption(1, "Inbox", "", {kShowThisWeek, false, kShowCommerce}, 0),
            "E-mail [Inbox (This Week's E-Commerce Messages: 0)]");
  // The first argument decides the form: 6 puts the entry's name in front of the folder, while 5
  // shows the name alone and drops both the choices and the count.
  EXPECT_EQ(MailFolderCaption(6, "Inbox", "Acme", {}, 3), "E-mail [Acme's Inbox (All Messages: 3)]");
  EXPECT_EQ(MailFolderCaption(5, "Acme", "Acme", {}, 0), "E-mail [Acme]");
}

}  // namespace
