/*
 * Checks how a mail sender's address reaches an entry, from the choices on screen to the stored
 * field. The AddEmailScreen tests work on plain values: rights go through DefaultAddChoice and
 * InitAddEmailState, and later clicks change the same AddEmailState. The EntryAddressTest tests
 * use data files: the fixture opens them, makes sure the e-mail field is defined and inserts a
 * company and a contact. They then write through UpdateEntryEmailAddress and read the field back
 * from the data, so a result counts once it is stored.
 */
#include "mail/entry_mail.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/record_calls.h"
#include "data/tests/records_fixture.h"
#include "framework/framework_seams.h"
#include "mail/email_message.h"
#include "mail/entry_lookup.h"
#include "mail_test_support.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

// The screen's controls as the rights and the entry leave them.
TEST(AddEmailScreen, RightsDecideTheOptions) {
  const struct {
    const char* what;
    AddEmailRights rights;
    bool noAddress, cannotReplace, fieldUsable;
    bool replace, save, drop, add, ok;
    int option;
  } cases[] = {
      {"every right", {true, true, true, true}, false, false, true, true, true, true, true, true, 0},
      {"no right at all", {false, false, false, false}, false, false, true, false, false, false, false, false, 1},
      {"the sender's address already", {true, true, true, true}, false, true, true, false, true, true, true, true, 0},
      {"only new entries", {true, false, false, false}, false, false, true, false, false, false, true, true, 1},
      {"a first address may be inserted", {false, true, false, false}, true, false, true, true, false, true, false, true, 0},
      {"an address may not be changed", {false, true, false, false}, false, false, true, false, false, false, false, false,
       0},
      {"no e-mail field to write", {true, true, true, false}, true, false, false, false, false, false, true, true, 1},
  };
  // The option is set before InitAddEmailState because okEnabled depends on it. With the rights
  // {true, false, false, false} the option is 1 and OK is enabled through adding alone. With
  // {false, true, false, false} and an address already present the option is 0, no box is usable
  // and OK is disabled.
  for (const auto& c : cases) {
    AddEmailState s;
    s.entryHasNoAddress = c.noAddress;
    s.cannotReplace = c.cannotReplace;
    s.fieldUsable = c.fieldUsable;
    s.option = DefaultAddChoice(c.rights);
    InitAddEmailState(c.rights, &s);
    EXPECT_EQ(s.replaceEnabled, c.replace) << c.what;
    // A usable box starts out ticked, so enabled and checked share one expected value.
    EXPECT_EQ(s.replaceChecked, c.replace) << c.what;
    EXPECT_EQ(s.saveEnabled, c.save) << c.what;
    EXPECT_EQ(s.saveChecked, c.save) << c.what;
    EXPECT_EQ(s.dropEnabled, c.drop) << c.what;
    EXPECT_EQ(s.addEnabled, c.add) << c.what;
    EXPECT_EQ(s.okEnabled, c.ok) << c.what;
    EXPECT_EQ(s.option, c.option) << c.what;
  }
}

TEST(AddEmailScreen, OkFollowsTheChoices) {
  const AddEmailRights all{true, true, true, true};
  AddEmailState s;
  InitAddEmailState(all, &s);
  // Option 1 turns both boxes off but leaves OK on, since adding is allowed. Going back to option
  // 0 must bring both boxes back.
  ChooseAddEmailOption(all, 1, &s);
  EXPECT_FALSE(s.replaceEnabled);
  EXPECT_FALSE(s.saveEnabled);
  EXPECT_TRUE(s.okEnabled);
  ChooseAddEmailOption(all, 0, &s);
  EXPECT_TRUE(s.replaceEnabled);
  EXPECT_TRUE(s.saveEnabled);
  EXPECT_TRUE(s.okEnabled);
  TickAddEmailBox(true, false, &s);
  EXPECT_TRUE(s.okEnabled);
  // Under option 0 one ticked box is enough for OK; with neither ticked there is nothing to do.
  TickAddEmailBox(false, false, &s);
  EXPECT_FALSE(s.okEnabled);
  TickAddEmailBox(false, true, &s);
  EXPECT_TRUE(s.okEnabled);
}

TEST(AddEmailScreen, DefaultChoiceAndFieldKinds) {
  EXPECT_EQ(DefaultAddChoice({false, false, false, true}), 0);
  EXPECT_EQ(DefaultAddChoice({true, false, false, false}), 1);
  EXPECT_EQ(DefaultAddChoice({true, true, false, false}), 0);
  // A non-zero appliesTo is a bit mask: 1 stands for kind '1', 2 for '2' and 4 for '3', so 7
  // accepts '3'. Zero is no restriction, which is why it accepts '4'.
  const struct {
    uint16_t appliesTo;
    char kind;
    bool applies;
  } kinds[] = {{1, '1', true}, {1, '3', false}, {1, '2', false}, {2, '2', true},
               {4, '3', true}, {4, '1', false}, {0, '4', true}, {7, '3', true}};
  for (const auto& k : kinds)
    EXPECT_EQ(EmailFieldAppliesToKind(k.appliesTo, k.kind), k.applies) << k.appliesTo << " " << k.kind;
}

TEST(AddEmailScreen, LabelsShowAmpersandsAndShortAddresses) {
  OpenProgramTexts();
  EXPECT_EQ(DoubleAmpersands("Smith & Sons"), "Smith && Sons");
  // Doubling 120 ampersands would give 240 characters; the result is cut at 110.
  EXPECT_EQ(DoubleAmpersands(std::string(120, '&')).size(), 110u);
  const AddEmailLabels replace = MakeAddEmailLabels("Smith & Sons", "old@example.com", "new@example.com");
  EXPECT_EQ(replace.save, "&Save this E-mail as a document for Smith && Sons");
  EXPECT_EQ(replace.drop, "&Drop to Smith && Sons");
  EXPECT_EQ(replace.replace,
            "&Update the E-mail address of Smith && Sons, which is currently 'old@example.com' with the message "
            "sender's E-mail address, which is 'new@example.com'");
  // A list row's name ends in a blank: the labels end the name at its last letter.
  const AddEmailLabels row = MakeAddEmailLabels("Baker, Lars ", "old@example.com", "new@example.com");
  EXPECT_EQ(row.drop, "&Drop to Baker, Lars");
  // A comma follows the name in this label, so an untrimmed blank would show up as "Lars ,".
  EXPECT_EQ(row.replace.find("Lars ,"), std::string::npos) << row.replace;
  // One or two characters are no address: the label offers to set one.
  for (const char* current : {"", "a", "ab"})
    EXPECT_EQ(MakeAddEmailLabels("Ann", current, "ann@example.com").replace,
              "S&et 'ann@example.com' as the E-mail address for Ann?")
        << current;
}

// Gives each test open data files with a defined e-mail field and two entries under ACME: contact
// number 0 is the company, 1 a person in it.
class EntryAddressTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only, so the failure has to be
    // checked here before files are opened.
    if (HasFatalFailure()) return;
    for (DataFileNumber file : {kEntryFile, kFieldValueFile, kDefinitionFile}) ASSERT_EQ(Open(file), 0);
    // The definition must exist before its number is asked for; field number 0 means there is no
    // such field.
    ASSERT_EQ(EnsureEmailFieldDefinition(Main()), 0);
    char name[64] = {};
    field_ = GetEmailFieldNumber(name);
    ASSERT_NE(field_, 0);
    InsertTestEntry("ACME", 0, "Acme Ltd");
    InsertTestEntry("ACME", 1, "Smith");
  }
  void TearDown() override {
    for (DataFileNumber file : {kEntryFile, kFieldValueFile, kDefinitionFile}) CloseDataFile(file, Main());
    RecordsTest::TearDown();
  }
  // The e-mail field's definition applies to these entry kinds only.
  void LimitField(uint16_t appliesTo) {
    // The key starts with three 16-bit parts, the record type, the field number and 0; the
    // remaining bytes stay zero.
    uint8_t key[256] = {};
    const uint16_t parts[3] = {kFieldDefinition, field_, 0};
    std::memcpy(key, parts, sizeof parts);
    DefinitionRecord d{};
    uint32_t length = sizeof d;
    // The record is read first so that the update changes appliesTo and writes the other members
    // back as they were.
    ASSERT_EQ(GetRecord(rm::kGetEqual, kDefinitionFile, &d, &length, key, 0, kNoLock, Main()), 0);
    d.appliesTo = appliesTo;
    length = kDefinitionRecordSize;
    ASSERT_EQ(UpdateRecord(kDefinitionFile, &d, &length, key, 0, Main()), 0);
  }
  // Reads the stored value, not the message, and gives an empty string where nothing was written.
  std::string Address(const char* id, uint16_t contact) {
    return ReadUserFieldText(MakeEntryKey(id, contact), field_, 119);
  }
  uint16_t field_ = 0;
};

// The sender's address goes into the entry's field, a new value first and then
// over the old one; a field for companies only leaves a contact alone.
TEST_F(EntryAddressTest, SenderAddressIsWrittenWhereTheFieldApplies) {
  EmailMessage message;
  // The "SMTP:" prefix is not part of the address and must be gone from the stored value.
  message.GetMailItem().originatorAddress = "SMTP:ann@example.com";
  message.linkedEntry() = MakeEntryKey("ACME", 0);
  ASSERT_TRUE(UpdateEntryEmailAddress(message));
  EXPECT_EQ(Address("ACME", 0), "ann@example.com");
  message.GetMailItem().originatorAddress = "sales@example.org";
  ASSERT_TRUE(UpdateEntryEmailAddress(message));
  EXPECT_EQ(Address("ACME", 0), "sales@example.org");

  // Mask 1 covers companies, so the same call that worked for contact number 0 must now fail for
  // number 1 and leave its field empty.
  LimitField(1);
  message.linkedEntry() = MakeEntryKey("ACME", 1);
  EXPECT_FALSE(UpdateEntryEmailAddress(message));
  EXPECT_EQ(Address("ACME", 1), "");
  // No entry, no write.
  message.linkedEntry() = EntryKey{};
  EXPECT_FALSE(UpdateEntryEmailAddress(message));
}

TEST_F(EntryAddressTest, EntriesAreReachedOnlyWhenTheyExist) {
  EXPECT_TRUE(CanAccessEntryByKey(MakeEntryKey("ACME", 1)));
  // Contact 7 was not inserted: a valid company id alone does not make an entry reachable.
  EXPECT_FALSE(CanAccessEntryByKey(MakeEntryKey("ACME", 7)));
  EXPECT_FALSE(CanAccessEntryByKey(EntryKey{}));
}

}  // namespace
