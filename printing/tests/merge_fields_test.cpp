// The merge fields letters, the document editor, e-mail and the command layer ask
// for: the entry's own fields by their names, user-defined fields, the list of the
// current entry, and the mailing address block.

#include "printing/tests/report_fixture.h"

#include "data/user_file_record.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/mailing_address.h"
#include "printing/merge_fields.h"

#include <QListWidget>
#include <QWidget>

#include "fixed_fields.h"

namespace {

using reports_test::ReportsTest;

class MergeFieldsTest : public ReportsTest {
 protected:
  // Jane Doe of Doe Industries, an individual.
  static MergeEntry Individual() {
    MergeEntry e;
    InitEntryRecord(&e.record);
    e.record.key = MakeEntryKey("DOE", 0);
    e.record.RecType[0] = '2';
    e.record.nameKind[0] = 'I';
    Put(e.record.Last_Name, "Doe");
    Put(e.record.First_Name, "Jane");
    Put(e.record.Company, "Doe Industries");
    Put(e.record.salutation, "Dear <");
    Put(e.record.address1, "12 Main St.");
    Put(e.record.city, "Springfield");
    Put(e.record.postalCode, "62701");
    Put(e.record.owner, "ANN");
    return e;
  }
  static MergeEntry Company() {
    MergeEntry e = Individual();
    e.record.RecType[0] = '1';
    e.record.nameKind[0] = 'C';
    Put(e.record.Last_Name, "Acme Tools");
    Put(e.record.First_Name, "");
    return e;
  }
  static std::string Ask(const MergeEntry* entry, const std::string& name, MergeFieldOptions o = {}) {
    return ResolveMergeField(o, entry, name);
  }
  void AddTableField() {
    auto add = [this](uint16_t field, uint16_t sub, const char* name, uint16_t format) {
      DefinitionRecord d;
      InitDefinitionRecord(&d);
      d.kind = sub ? kTableValueDefinition : kFieldDefinition;
      d.fieldNumber = field;
      d.subNumber = sub;
      d.valueFormat = format;
      d.appliesTo = 7;
      CopyTextField(d.name, sizeof d.name, name);
      uint32_t length = kDefinitionRecordSize;
      char key[256] = {};
      ASSERT_EQ(InsertRecord(kDefinitionFile, &d, &length, key, 0, Main()), 0);
    };
    add(2, 0, "Colour", 0);
    add(2, 2, "Red", 0);
    add(2, 3, "Blue", 0);
    for (uint16_t sub : {2, 3}) {
      FieldValueRecord v;
      InitFieldValueRecord(kNoFieldValue, &v);
      v.entry = MakeEntryKey("ACME", 0);
      v.fieldNumber = 2;
      v.subNumber = sub;
      uint32_t length = kFieldValueRecordSize;
      char key[256] = {};
      ASSERT_EQ(InsertRecord(kFieldValueFile, &v, &length, key, 0, Main()), 0);
    }
  }
};

}  // namespace

// The salutation's marks, the company and last-name rules by kind, and the names
// that need no entry against those that do.
TEST_F(MergeFieldsTest, BuiltInFieldsFollowTheEntryKind) {
  struct Case {
    const char* salutation;
    const char* expected;
  } salutations[] = {
      {"Dear Sir or Madam", "Dear Sir or Madam"},  // no marks: unchanged
      {"Dear <", "Dear Jane"},
      {"Dear < <", "Dear Jane <"},  // only the first "<"
      {"Hi < >!", "Hi Jane Doe!"},
      {"> and <", "Doe and Jane"},  // in the order they stand
      {"<>", "JaneDoe"},
  };
  for (const Case& c : salutations) {
    MergeEntry e = Individual();
    Put(e.record.salutation, c.salutation);
    EXPECT_EQ(Ask(&e, "Salutation"), c.expected) << c.salutation;
  }

  const MergeEntry person = Individual(), company = Company();
  EXPECT_EQ(Ask(&person, "Last Name"), "Doe");
  EXPECT_EQ(Ask(&company, "Last Name"), "") << "a company has no last name";
  EXPECT_EQ(Ask(&company, "Company"), "Acme Tools") << "a company's company is its name";
  EXPECT_EQ(Ask(&company, "Company Name"), "Acme Tools") << "the second name of the company field";
  EXPECT_EQ(Ask(&person, "Company"), "Doe Industries");
  EXPECT_EQ(Ask(&person, "Entry Kind"), "2");
  EXPECT_EQ(Ask(&person, "ID"), "DOE");
  EXPECT_EQ(Ask(&person, "Use Company Name"), "In") << "not a contact";
  EXPECT_EQ(Ask(&person, "Owner"), "Public");
  // The list shows blanks as underscores, and such a name still names the field.
  EXPECT_EQ(Ask(&person, "First_Name"), "Jane");
  EXPECT_EQ(Ask(&person, "first name"), "Jane");
  // The entry record's own column names, as the program's own automation
  // clients (the e-mail window, the Paste Object dialog) ask by them.
  EXPECT_EQ(Ask(&company, "RecType"), "1");
  EXPECT_EQ(Ask(&person, "IDentification"), "DOE");
  EXPECT_EQ(Ask(&person, "Mr/Ms"), Ask(&person, "Title"));
}

// A contact that takes its company's name answers it as its company; the address
// comes from the company.
TEST_F(MergeFieldsTest, AContactTakesItsCompanysNameAndAddress) {
  MergeEntry contact;
  ASSERT_EQ(ReadAddressBookRecord("ACME", 1, &contact), 0);
  EXPECT_TRUE(contact.hasCompanyName);
  EXPECT_EQ(Ask(&contact, "Company"), "Acme Tools");
  EXPECT_EQ(Ask(&contact, "Parent Name"), "") << "only for a contact of an individual";
  EXPECT_EQ(Ask(&contact, "Use Company Name"), "TRUE");
  EXPECT_EQ(Ask(&contact, "Contact Number"), "1");
  EXPECT_EQ(Ask(&contact, "City"), "Springfield");
  EXPECT_EQ(FormatEntryNameByKey("ACME", 1), "Smith, Ann");
  EXPECT_EQ(FormatEntryNameByKey("", 0), "");
  MergeEntry missing;
  EXPECT_NE(ReadAddressBookRecord("NOBODY", 0, &missing), 0);
}

// The fax number is the number of the first phone described as a fax, and its
// dialable form loses the punctuation.
TEST_F(MergeFieldsTest, TheFaxIsFoundByItsDescription) {
  MergeEntry e = Individual();
  EXPECT_EQ(Ask(&e, "Fax"), "") << "no phone described as a fax";
  Put(e.record.phones[0].number, "555-0100");
  Put(e.record.phones[0].extension, "Office");
  Put(e.record.phones[2].number, "(555) 0199");
  Put(e.record.phones[2].extension, "fax machine");
  Put(e.record.phones[3].number, "555-0111");
  Put(e.record.phones[3].extension, "Telefax");
  EXPECT_EQ(Ask(&e, "Fax"), "(555) 0199");
  EXPECT_EQ(Ask(&e, "Fax Dial Number"), "5550199");
}

// The address block answers only a caller that allows it, and then stays within
// the 400 bytes of an answer, ending at a line's end.
TEST_F(MergeFieldsTest, TheAddressBlockIsAllowedAndBounded) {
  MergeEntry e = Individual();
  char dst[kMergeFieldValueSize] = "kept";
  EXPECT_EQ(MergeFieldResolver({}, &e, "Mailing Address", dst), 1);
  EXPECT_STREQ(dst, "kept") << "not allowed: the answer is left alone";
  MergeFieldOptions allowed;
  allowed.allowAddress = true;
  EXPECT_EQ(Ask(&e, "Mailing Address", allowed), "Jane Doe\r\nDoe Industries\r\n12 Main St.\r\nSpringfield  62701");

  // Thirteen full lines cannot fit: the block ends with the last whole line.
  const std::string long79(79, 'x');
  for (auto* field : {e.record.First_Name, e.record.Last_Name, e.record.Position, e.record.Company,
                      e.record.address1, e.record.address2, e.record.address3, e.record.address4,
                      e.record.city, e.record.state, e.record.country, e.record.postalCode})
    std::memcpy(field, long79.c_str(), 80);
  const std::string block = FormatMergeAddress(e);
  const std::vector<std::string> lines = ComposeMailingAddress(e.record, false, "", {}, {}, "", nullptr);
  std::string whole;
  std::size_t kept = 0;
  while (kept < lines.size() && whole.size() + 2 + lines[kept].size() <= kMergeFieldValueSize - 1) {
    if (kept > 0) whole += "\r\n";
    whole += lines[kept];
    ++kept;
  }
  ASSERT_LT(kept, lines.size()) << "the case must not fit";
  EXPECT_EQ(block, whole) << "whole lines, as many as fit";
  EXPECT_LE(block.size(), kMergeFieldValueSize - 1);
  EXPECT_EQ(Ask(&e, "Mailing Address", allowed), block);
}

// Without an entry only the clock and the list answer; everything else is -1,
// and a notify window hears every result.
TEST_F(MergeFieldsTest, NamesThatNeedAnEntryAnswerMinusOneWithoutOne) {
  QWidget window;
  std::vector<WPARAM> heard;
  const WindowProcedure previous = SubclassWindow(HWND(&window), [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == kMergeFieldAnsweredMessage) {
      heard.push_back(wp);
      return 0;
    }
    return 0;
  });
  MergeFieldOptions o;
  o.notifyWindow = HWND(&window);
  char dst[kMergeFieldValueSize] = {};
  EXPECT_EQ(MergeFieldResolver(o, nullptr, "First Name", dst), -1);
  EXPECT_EQ(MergeFieldResolver(o, nullptr, "Region", dst), -1);
  EXPECT_EQ(MergeFieldResolver(o, nullptr, "Date", dst), 1);
  EXPECT_STREQ(dst, "14 December 2026") << "long form";
  EXPECT_EQ(MergeFieldResolver(o, nullptr, "GetListCount", dst), 1);
  EXPECT_STREQ(dst, "0") << "no list holds a current entry";
  QCoreApplication::processEvents();
  EXPECT_EQ(heard, (std::vector<WPARAM>{static_cast<WPARAM>(-1), static_cast<WPARAM>(-1), 1, 1}));
  RestoreWindowProc(HWND(&window), previous);
}

// The counts, the mark and the position come from the list that holds the
// current entry.
TEST_F(MergeFieldsTest, ListNamesAnswerFromTheCurrentEntrysList) {
  QWidget view;
  view.resize(200, 100);
  ResetItemList();
  for (const char* name : {"Acme", "Beta", "Gamma"}) AppendItem(name, nullptr);
  GetItemAt(0)->flags |= kItemMarked;
  GetItemAt(2)->flags |= kItemMarked;
  ListWindowCreation creation;
  creation.firstCurrent = GetItemAt(2);
  ASSERT_TRUE(CreateListWindow(HWND(&view), creation));
  SetCurrentEntryView(HWND(&view));
  const MergeEntry e = Individual();
  EXPECT_EQ(Ask(nullptr, "GetListCount"), "3");
  EXPECT_EQ(Ask(nullptr, "GetListMarkedCount"), "2");
  EXPECT_EQ(Ask(nullptr, "IsMarked"), "TRUE");
  EXPECT_EQ(Ask(&e, "List Position"), "3");
  SetCurrentEntryView(HWND());
}

// User-defined fields by name: one value, or a table's values joined; a cache
// keeps the definitions of a run; no such field leaves the answer empty.
TEST_F(MergeFieldsTest, UserDefinedFieldsAnswerByTheirNames) {
  ASSERT_NO_FATAL_FAILURE(AddTableField());
  MergeEntry acme;
  ASSERT_EQ(ReadAddressBookRecord("ACME", 0, &acme), 0);
  MergeFieldCache cache;
  MergeFieldOptions o;
  o.cache = &cache;
  char dst[kMergeFieldValueSize] = "old";
  EXPECT_EQ(MergeFieldResolver(o, &acme, "Region", dst), 1);
  EXPECT_STREQ(dst, "North");
  EXPECT_EQ(MergeFieldResolver(o, &acme, "Unknown Field", dst), 0);
  EXPECT_STREQ(dst, "");
  EXPECT_EQ(Ask(&acme, "Colour", o), "Red") << "one value when no separator is given";
  o.separator = " / ";
  EXPECT_EQ(Ask(&acme, "Colour", o), "Red / Blue");
  o.separator = nullptr;
  QWidget window;
  o.notifyWindow = HWND(&window);
  EXPECT_EQ(Ask(&acme, "Colour", o), "Red,Blue") << "a notify window joins with the default separator";
  EXPECT_EQ(cache.fields.count("Region"), 1u);
  EXPECT_EQ(cache.fields.count("Colour"), 1u);
  // A name the DDE conversation answers goes to it instead.
  MergeConversation conversation = [](const std::string& id, uint16_t, const char* name, char* out) {
    std::snprintf(out, kMergeFieldValueSize, "%s of %s", name, id.c_str());
    return 7;
  };
  MergeFieldOptions dde;
  dde.conversation = &conversation;
  EXPECT_EQ(MergeFieldResolver(dde, &acme, "Region", dst), 7);
  EXPECT_STREQ(dst, "Region of ACME");
}

// The list a user picks names from: the entry's fields without the unlisted ones,
// the address block only when allowed, the owner before the user-defined fields,
// the date and the time last.
TEST_F(MergeFieldsTest, TheFieldListEndsWithTheOwnerThenUserFieldsThenTheClock) {
  const std::vector<std::string> names = MergeFieldNames(false);
  ASSERT_GE(names.size(), 30u);
  EXPECT_EQ(names.front(), "Title");
  EXPECT_EQ(std::count(names.begin(), names.end(), "Name"), 0) << "324 is never listed";
  EXPECT_EQ(std::count(names.begin(), names.end(), "Mailing_Address"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Use_Company_Name"), 0);
  const auto owner = std::find(names.begin(), names.end(), "Owner");
  ASSERT_NE(owner, names.end());
  EXPECT_EQ(*(owner - 1), "Fax");
  EXPECT_EQ(*(owner + 1), "Region");
  EXPECT_EQ(names[names.size() - 2], "Date");
  EXPECT_EQ(names.back(), "Time");
  const std::vector<std::string> withAddress = MergeFieldNames(true);
  EXPECT_EQ(withAddress.size(), names.size() + 1);
  EXPECT_EQ(std::count(withAddress.begin(), withAddress.end(), "Mailing_Address"), 1);
  EXPECT_EQ(std::count(withAddress.begin(), withAddress.end(), "First_Name"), 1);
}

// The owner field: the shared owner's text, a group's description, a deleted
// group's name, a user's id.
TEST_F(MergeFieldsTest, TheOwnerFieldNamesGroupsAndDeletedGroups) {
  ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
  static UserFileRecord record;
  InitUserFileRecord(kUserRecordKind, &record);
  CopyTextField(record.user.name, sizeof record.user.name, "ANN");
  uint32_t length = kUserFileRecordSize;
  char key[256] = {};
  ASSERT_EQ(InsertRecord(kUsersFile, &record, &length, key, 0, MainFileTable()), 0);
  char groupKey[12] = {};
  ASSERT_EQ(AddGroupRecord(kUsersFile, &record, "Sales Team", "SALES", groupKey), 0);
  ASSERT_EQ(AddGroupMember(kUsersFile, &record, groupKey, "ANN"), 0);
  ASSERT_EQ(LoadGroupTable(kCurrentGroupTable, kUsersFile, "ANN"), 0);

  MergeEntry e = Individual();
  e.record.privateFlag = 1;
  EXPECT_EQ(Ask(&e, "Owner"), "ANN");
  EXPECT_EQ(Ask(&e, "Private"), "Private");
  std::memcpy(e.record.owner, groupKey, sizeof e.record.owner);
  EXPECT_EQ(Ask(&e, "Owner"), "Sales Team");
  char gone[kOwnerFieldSize] = {};
  std::memcpy(gone, groupKey, sizeof gone);
  std::memcpy(gone + 1, "GONE\xEB\xEB", 6);
  std::memcpy(e.record.owner, gone, sizeof e.record.owner);
  EXPECT_EQ(Ask(&e, "Owner"), "GONE (Deleted)");
  ClearGroupTable(kCurrentGroupTable);
  CloseDataFile(kUsersFile, MainFileTable());
}
