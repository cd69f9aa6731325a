/*
 * Checks which number a dial request sends to the provider. DialFromEntry picks the number by the
 * kind it is given and passes it to the current provider, whose dial and hang-up functions here
 * only write a line to the log. The tests compare that log or ask FindPhoneByLabel directly.
 */
#include "telephony/dial_command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "telephony/dialable_forms.h"
#include "telephony/telephony_providers.h"

namespace {

class DialCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& provider : TelephonyProviderTable) provider = TelephonyProvider{};
    // A provider that only records; the modem's forms and no dialling rules.
    TelephonyProviderTable[kModemProvider].dial = [this](int line, const char* n) {
      log.push_back("dial " + std::to_string(line) + " " + n);
      return 0;
    };
    TelephonyProviderTable[kModemProvider].hangUp = [this](int, int relink, int mode) {
      log.push_back("hang up " + std::to_string(relink) + " " + std::to_string(mode));
      return 0;
    };
    CurrentTelephonyProvider = kModemProvider;
    // Default rules add no area code, prefix or suffix, so the log shows the numbers as they were
    // picked.
    SetDialingRulesSource([] { return DialingRules{}; });
    SetPhone(0, "555-0001", "Home");
    SetPhone(1, "555-0002", "Work");
    SetPhone(2, "555-0003", "Fax");
  }
  void TearDown() override {
    for (auto& provider : TelephonyProviderTable) provider = TelephonyProvider{};
    CurrentTelephonyProvider = 0;
    SetDialingRulesSource(nullptr);
  }
  void SetPhone(int i, const char* number, const char* label) {
    // strncpy fills the rest of the field with zeros, but a text as long as the field would get no
    // terminating zero.
    std::strncpy(entry.phones[i].number, number, sizeof entry.phones[i].number);
    std::strncpy(entry.phones[i].extension, label, sizeof entry.phones[i].extension);
  }
  EntryRecord entry{};
  std::vector<std::string> log;
};

TEST_F(DialCommandTest, EachKindDialsItsNumber) {
  // Kind 2 takes the second telephone, index 1. A label that is not found still dials, with an
  // empty number, and BUY-CALL goes out with its letters.
  DialFromEntry(entry, 2, "");
  DialFromEntry(entry, kDialPhoneByLabel, "Fax");
  DialFromEntry(entry, kDialPhoneByLabel, "Cottage");
  DialFromEntry(entry, kDialNumber, "BUY-CALL");
  DialFromEntry(entry, kDialHangUp, "");
  EXPECT_EQ(log, (std::vector<std::string>{"dial 1 555-0002", "dial 1 555-0003", "dial 1 ", "dial 1 BUY-CALL",
                                           "hang up 1 2"}));
}

TEST_F(DialCommandTest, LabelsAreFoundWithinTheirWidth) {
  SetPhone(3, "555-0004", "Mobile");
  EXPECT_EQ(FindPhoneByLabel(entry, "Mobile"), "555-0004");
  // A label has to match as a whole, not just at its beginning.
  EXPECT_EQ(FindPhoneByLabel(entry, "Mob"), "");
  std::memset(entry.phones[3].number, '7', sizeof entry.phones[3].number);  // no terminating zero
  // The field is 22 characters wide; a read that looked for a zero would run on into the bytes
  // after it.
  EXPECT_EQ(FindPhoneByLabel(entry, "Mobile"), std::string(22, '7'));
}

}  // namespace
