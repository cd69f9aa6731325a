// Entry fields by name: the field table, pending changes and their writing as one
// group.

#include "integration/dde_commands.h"
#include "integration/entry_fields.h"
#include "integration/tests/entry_folder_fixture.h"

namespace {

using integration_test::EntryFolderTest;

// Each test starts from the freshly built folder of the base class. The tests poke through a
// DdeConversation and then check either its pending list or the records read back from the files.
class EntryFieldsTest : public EntryFolderTest {};

// Update mode 1 keeps each accepted poke in the pending list, so the row's offset, room, bit and
// kind can be compared without a write. The same name may resolve differently by entry: "Company"
// lands at offset 902 for BETA, but at 52 for contact 1 of ACME.
TEST_F(EntryFieldsTest, TheFieldTableChoosesRecordOffsetRoomAndMaskBit) {
  const struct {
    const char* name;
    const char* id;
    uint16_t contact;
    int offset;  // -1: the change is accepted and records nothing
    int room;
    // -1 stands for a change that sets no bit, as for "first name"; 0 is a real bit number, used
    // by "Title".
    int maskBit;
    int kind;
  } cases[] = {
      {"Title", "BETA", 0, 582, 40, 0, kChangeMainRecord},
      {"first name", "BETA", 0, 422, 40, -1, kChangeMainRecord},
      {"Position", "ACME", 1, 662, 60, 4, kChangeContactRecord},
      {"Company", "BETA", 0, 902, 60, 6, kChangeMainRecord},
      {"Company Name", "BETA", 0, 902, 60, 6, kChangeMainRecord},
      {"Company", "ACME", 1, 52, 60, -1, kChangeMainRecord},  // the company's own name
      {"Address 1", "ACME", 0, 822, 40, 7, kChangeMainRecord},
      {"Address 2", "ACME", 0, 982, 40, 8, kChangeMainRecord},
      {"City", "ACME", 0, 1222, 40, 11, kChangeMainRecord},
      {"Zip Code", "ACME", 0, 1462, 20, 13, kChangeMainRecord},
      {"Phone 2", "ACME", 1, 218, 22, 17, kChangeContactRecord},
      {"Extension 3", "ACME", 0, 328, 6, 20, kChangeMainRecord},
      {"Extension 4", "ACME", 0, 394, 6, 22, kChangeMainRecord},
      {"Use Own Address", "ACME", 1, 418, 2, 27, kChangeContactRecord},
      {"Use Company Name", "ACME", 1, 420, 2, 26, kChangeContactRecord},
      {"Use Own Address", "ACME", 0, -1, 0, 0, 0},  // contacts only
      {"Title", "ACME", 0, -1, 0, 0, 0},            // people only
  };
  for (const auto& c : cases) {
    DdeConversation conversation = On(c.id, c.contact);
    conversation.updateMode = 1;
    // Fields with a room of 2 hold a yes or no and take a word such as "TRUE"; "x" would not do,
    // just as "maybe" is refused with kDdeConversion at the end of this test.
    const std::string value = c.room == 2 ? "TRUE" : "x";
    EXPECT_TRUE(PokeFieldValue(conversation, c.name, value)) << c.name;
    EXPECT_EQ(conversation.lastError, 0) << c.name;
    // These rows must leave before front() is called below, because their pending list is empty.
    if (c.offset < 0) {
      EXPECT_TRUE(conversation.pending.empty()) << c.name;
      continue;
    }
    // An ASSERT, since front() on an empty vector is undefined.
    ASSERT_EQ(conversation.pending.size(), 1u) << c.name;
    const PendingChange& p = conversation.pending.front();
    EXPECT_EQ(p.offset, c.offset) << c.name;
    EXPECT_EQ(p.room, c.room) << c.name;
    EXPECT_EQ(p.maskBit, c.maskBit) << c.name;
    EXPECT_EQ(p.kind, c.kind) << c.name;
  }

  DdeConversation conversation = On("ACME", 0);
  conversation.updateMode = 1;
  for (const char* refused : {"ID", "Private", "Mailing Address", "Owner"}) {
    // Cleared before each poke, so that the code checked comes from this name and not from the one
    // before.
    conversation.lastError = 0;
    EXPECT_FALSE(PokeFieldValue(conversation, refused, "x"));
    EXPECT_EQ(conversation.lastError, kDdeNoField) << refused;
  }
  conversation.lastError = 0;
  EXPECT_FALSE(PokeFieldValue(conversation, "Company", ""));
  EXPECT_EQ(conversation.lastError, kDdeEmptyValue) << "a company's name is never empty";
  conversation.lastError = 0;
  EXPECT_FALSE(PokeFieldValue(conversation, "No Such Field", "x"));
  EXPECT_EQ(conversation.lastError, kDdeNoField);
  // A whole new conversation replaces the old one, so the update mode has to be set again. It
  // stands on contact 1 because the company itself takes "Use Own Address" without recording
  // anything, as the table above shows.
  conversation = On("ACME", 1);
  conversation.updateMode = 1;
  EXPECT_FALSE(PokeFieldValue(conversation, "Use Own Address", "maybe"));
  EXPECT_EQ(conversation.lastError, kDdeConversion);
}

// The update mode is left at its default, in which a poke writes at once: nothing is pending and
// the record read back already has the new city.
TEST_F(EntryFieldsTest, APokeOfTheCityRewritesItAndSetsItsMaskBit) {
  DdeConversation conversation = On("ACME", 0);
  ASSERT_TRUE(PokeFieldValue(conversation, "City", "Shelbyville"));
  EXPECT_EQ(conversation.lastError, 0);
  EXPECT_TRUE(conversation.pending.empty());
  const EntryRecord entry = ReadEntry("ACME", 0);
  EXPECT_STREQ(entry.city, "Shelbyville");
  // Bit 11 is the one the field table gives for City. With the next check the mask must be exactly
  // 2048.
  EXPECT_EQ(entry.changedFieldMask & (1u << 11), 1u << 11);
  EXPECT_EQ(entry.changedFieldMask & ~(1u << 11), 0u) << "no other field's bit";
}

TEST_F(EntryFieldsTest, ATableFieldTakesItsValuesInOrder) {
  DdeConversation conversation = On("BETA", 0);
  ASSERT_TRUE(PokeFieldValue(conversation, "Colour", "Red,Blue,Green"));
  // Red, Blue, Green come back as Blue, Green, Red. Values() does not sort, so this is the order
  // in which the loaded values stand.
  EXPECT_EQ(Values("BETA", 0, 3), (std::vector<std::string>{"Blue", "Green", "Red"}));

  // The field is found whatever the letter case of its name.
  ASSERT_TRUE(PokeFieldValue(conversation, "colour", "Green,Red"));
  EXPECT_EQ(Values("BETA", 0, 3), (std::vector<std::string>{"Green", "Red"}))
      << "two values rewritten, the third deleted";

  // The separator belongs to the conversation, so changing it here affects the pokes that follow.
  // The unknown word does not make the poke fail, and the earlier Green and Red are gone
  // afterwards.
  conversation.listSeparator = ";";
  ASSERT_TRUE(PokeFieldValue(conversation, "Colour", "Blue;Purple"));
  EXPECT_EQ(Values("BETA", 0, 3), (std::vector<std::string>{"Blue"})) << "a word the table lacks is skipped";

  EXPECT_FALSE(PokeFieldValue(conversation, "Renewal", "no date at all"));
  EXPECT_EQ(conversation.lastError, kDdeConversion);
}

TEST_F(EntryFieldsTest, PendingChangesWaitForTheUpdateCommand) {
  DdeConversation conversation = On("ACME", 0);
  // The command must leave the same mode 1 that other tests set directly.
  ExecuteDdeCommands(conversation, HWND(), "[SetUpdateMode(Deferred)]");
  ASSERT_EQ(conversation.lastError, 0);
  ASSERT_EQ(conversation.updateMode, 1);
  ASSERT_TRUE(PokeFieldValue(conversation, "City", "First"));
  ASSERT_TRUE(PokeFieldValue(conversation, "City", "Second"));
  ASSERT_TRUE(PokeFieldValue(conversation, "Region", "North"));
  // Three pokes leave two changes, one for City and one for Region, because a field has at most
  // one pending change here.
  EXPECT_EQ(conversation.pending.size(), 2u) << "the second poke of the city replaced the first";
  EXPECT_STREQ(ReadEntry("ACME", 0).city, "Springfield") << "nothing written yet";

  // FALSE drops the pending changes without writing them, so the pokes have to be repeated before
  // the update below.
  ExecuteDdeCommands(conversation, HWND(), "[ExecuteUpdate(FALSE)]");
  EXPECT_EQ(conversation.lastError, 0);
  EXPECT_TRUE(conversation.pending.empty());
  EXPECT_STREQ(ReadEntry("ACME", 0).city, "Springfield");
  EXPECT_TRUE(Values("ACME", 0, 1).empty());

  ASSERT_TRUE(PokeFieldValue(conversation, "City", "Second"));
  ASSERT_TRUE(PokeFieldValue(conversation, "Region", "North"));
  const uint16_t status = ExecuteDdeCommands(conversation, HWND(), "[ExecuteUpdate(true)]");
  // Just the positive bit is compared, so other bits in the status do not matter.
  EXPECT_EQ(status & kDdeAckPositive, kDdeAckPositive);
  EXPECT_STREQ(ReadEntry("ACME", 0).city, "Second");
  EXPECT_EQ(Values("ACME", 0, 1), std::vector<std::string>{"North"});

  ExecuteDdeCommands(conversation, HWND(), "[SetUpdateMode(sometimes)]");
  // A word that names no mode is reported as an error in argument 1.
  EXPECT_EQ(conversation.lastError, DdeArgumentError(1));
}

TEST_F(EntryFieldsTest, AWriteFailingHalfWayLeavesTheEntryAsItWas) {
  // The contact's address lives in a linked record that is gone: the values and
  // the contact's own fields, written before it, go back as well.
  DdeConversation conversation = On("ACME", 1);
  // The folder holds only contacts 0 and 1 of ACME, so a link to 7 finds nothing. Only the
  // conversation's copy is changed, not the stored record.
  conversation.entry.listRowWord = 7;
  conversation.updateMode = 1;
  // The three pokes cover three places of storage: a user-defined value, the contact's own record
  // and the linked address. The last one fails, after the others have been written.
  ASSERT_TRUE(PokeFieldValue(conversation, "Region", "North"));
  ASSERT_TRUE(PokeFieldValue(conversation, "Position", "Buyer"));
  ASSERT_TRUE(PokeFieldValue(conversation, "City", "Elsewhere"));
  EXPECT_FALSE(ApplyPendingChanges(conversation, true));
  EXPECT_EQ(conversation.lastError, kDdeNotFound);
  // The list is emptied after a failure too, so trying again means poking again.
  EXPECT_TRUE(conversation.pending.empty());
  // AddEntry never fills Position, so an empty text is its state before the update.
  EXPECT_STREQ(ReadEntry("ACME", 1).Position, "");
  EXPECT_TRUE(Values("ACME", 1, 1).empty());
  EXPECT_STREQ(ReadEntry("ACME", 0).city, "Springfield");
}

TEST_F(EntryFieldsTest, RightsReadAfreshRefuseTheWholeUpdate) {
  const struct {
    std::vector<int> rights;
    const char* field;
    int code;
  } cases[] = {
      {{0x1, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, "City", kDdeRights},
      {{0xFFFF, 0x7, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, "Region", kDdeFieldValuesRight},
      {{0xFFFF, 0xFFFF, 0x1, 0xFFFF, 0xFFFF, 0xFFFF}, "Colour", kDdeCategoriesRight},
  };
  for (const auto& c : cases) {
    // The rights go into the users file and not into the conversation, so each refusal shows that
    // the poke looked at the stored rights.
    SetRights(c.rights);
    DdeConversation conversation = On("ACME", 0);
    PokeFieldValue(conversation, c.field, "Red");
    EXPECT_EQ(conversation.lastError, c.code) << c.field;
    EXPECT_STREQ(ReadEntry("ACME", 0).city, "Springfield");
  }
  // The fifth word lands in rights[6]. The code expected below is the one for the missing right
  // and not kDdeNotFound, although the folder has no contact 2.
  SetRights({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x1, 0xFFFF});
  DdeConversation conversation = On("ACME", 1);
  conversation.entry.listRowWord = 2;
  // The return value alone does not tell whether the change was written; lastError has to be
  // looked at as well.
  EXPECT_TRUE(PokeFieldValue(conversation, "City", "Elsewhere"))
      << "an entry field's change is taken even when it cannot be written";
  EXPECT_EQ(conversation.lastError, kDdeContactsRight);
}

}  // namespace
