// The member tables of the automation objects: dispatch ids, the command row a
// member runs and the argument list it hands over, and the optional-argument
// rules with their exceptions.

#include "integration/automation_drivers.h"
#include "integration/automation_members.h"
#include "integration/automation_object.h"
#include "integration/tests/integration_fixture.h"

#include <string>
#include <vector>

namespace {

// Wraps the value as a 16-bit short. A bare integer literal would make a 32-bit QVariant, which
// the conversion rejects for a 16-bit parameter, as the mismatch cases below show.
QVariant Short(int value) { return QVariant::fromValue(static_cast<short>(value)); }

// One member call and the command it must turn into. The member is looked up by class and id
// alone; the name is only a label for failure messages, so it may describe the case freely.
struct BuildCase {
  AutomationClass objectClass;
  int id;
  const char* name;
  QVariantList arguments;
  // Index into the DDE command table. It is checked twice, against the member's own row and
  // against the row that the built command name finds.
  int row;
  std::vector<std::string> expected;  // the name first, then the arguments
};

// Adds nothing to its base. It gives the TEST_F cases a suite name apart from AutomationMembers,
// because googletest does not let TEST and TEST_F share one suite.
class AutomationMembersTest : public IntegrationTextsTest {};

// Ids are 1-based positions, so a member inserted in the middle of a table shifts the id of each
// one after it, and a caller holding the old number would reach a different member. The cases pin
// both the table sizes and chosen id and name pairs to catch that.
TEST(AutomationMembers, DispatchIdsArePositionsAndNamesFollowTheTables) {
  const struct {
    AutomationClass objectClass;
    // Size of the whole table of the class, repeated in each case of that class; a member added to
    // a table means changing all of them.
    std::size_t count;
    int id;
    const char* name;
  } cases[] = {
      {AutomationClass::kApplication, 30, 1, "GetActiveWindow"},
      {AutomationClass::kApplication, 30, 9, "OpenDatabase"},
      {AutomationClass::kApplication, 30, 23, "CrvYield"},
      {AutomationClass::kApplication, 30, 26, "GetLastError"},
      {AutomationClass::kApplication, 30, 30, "GetDirectDataAccessObject"},
      {AutomationClass::kCurrentRecord, 42, 1, "GetApplicationObject"},
      {AutomationClass::kCurrentRecord, 42, 14, "AddAppointment"},
      {AutomationClass::kCurrentRecord, 42, 35, "SearchByPhone"},
      {AutomationClass::kCurrentRecord, 42, 39, "CrvYield"},
      {AutomationClass::kCurrentRecord, 42, 42, "IsSearchInProgress"},
      {AutomationClass::kNewInstance, 2, 2, "GetCurrentRecordObject"},
      {AutomationClass::kAttach, 2, 1, "GetApplicationObject"},
      {AutomationClass::kDocumentQuery, 10, 9, "OpenDocumentRecord"},
      {AutomationClass::kDocumentRoot, 2, 2, "CloseDocumentRecord"},
      {AutomationClass::kDocumentStorage, 16, 15, "ReadArrayFromStorage"},
      {AutomationClass::kOpportunity, 100, 6, "AddStrategy"},
      {AutomationClass::kOpportunity, 100, 7, "ModifyStrategy"},
      {AutomationClass::kOpportunity, 100, 12, "ModifyStep"},
      {AutomationClass::kOpportunity, 100, 13, "AddStep"},
      {AutomationClass::kOpportunity, 100, 44, "DeleteRoleStanding"},
      {AutomationClass::kOpportunity, 100, 45, "ReadFirstStrategyStepLink"},
      {AutomationClass::kOpportunity, 100, 74, "AddRoleStandingLink"},
      {AutomationClass::kOpportunity, 100, 86, "DuplicateRole"},
      {AutomationClass::kOpportunity, 100, 89, "Unlock"},
      {AutomationClass::kOpportunity, 100, 93, "IsRoleNameNotUnique"},
      {AutomationClass::kOpportunity, 100, 100, "SetOppCompLostTo"},
  };
  for (const auto& c : cases) {
    const auto& members = AutomationMembers(c.objectClass);
    ASSERT_EQ(members.size(), c.count);
    // The entry at index k carries id k + 1, so OpenDatabase with id 9 sits at index 8.
    for (std::size_t k = 0; k < members.size(); ++k) EXPECT_EQ(members[k].id, static_cast<int>(k) + 1);
    const AutomationMember* member = FindAutomationMember(c.objectClass, c.id);
    ASSERT_NE(member, nullptr);
    EXPECT_STREQ(member->name, c.name);
    // Compares pointers, not names: the lower-case "opendatabase" must lead to the very table
    // entry that id 9 gives, so the lookup by name ignores case.
    EXPECT_EQ(FindAutomationMember(c.objectClass, QString(c.name).toLower()), member) << c.name;
  }
  // The two ids just outside the table of 30: 31 is one past the end, and 0 would be index -1 if
  // the lookup subtracted one without a range check.
  EXPECT_EQ(FindAutomationMember(AutomationClass::kApplication, 31), nullptr);
  EXPECT_EQ(FindAutomationMember(AutomationClass::kApplication, 0), nullptr);
}

// Takes each call through the two steps before execution: ConvertAutomationArguments checks the
// types and fills in what was left out, then the member's build function arranges the result as
// the command's argument list. No command runs here.
TEST_F(AutomationMembersTest, MembersHandTheirRowTheArgumentListTheCommandReads) {
  const QString none;
  // In the two reordering cases the numbers from 5 up equal their own position in the call, so the
  // expected list shows where each one went. For AddAppointment, 6 and 7 land right after the two
  // times, 8 comes ninth, and the 0 passed fifth comes last; left out, that fifth argument becomes
  // 1. Member and command names can differ too: StartEditor builds StartTemplate.
  const BuildCase cases[] = {
      {AutomationClass::kApplication, 9, "OpenDatabase: the defaults are empty", {"Open"}, 12,
       {"OpenDatabase", "Open", "", "", "", ""}},
      {AutomationClass::kApplication, 10, "AddNewCategory with its defaults", {"Field", "Text", "Region"}, 21,
       {"InsertNewCategory", "Field", "Text", "Region", "0", "0", "1", "1", "1"}},
      {AutomationClass::kApplication, 14, "CatalogList with a file: the flag is 1",
       {"Copy", "Mine", "list.txt", Short(2)}, 33, {"CatalogList", "Copy", "1", "Mine", "list.txt", "2", "0"}},
      {AutomationClass::kApplication, 14, "CatalogList without a file: flag 0", {"Delete", "Mine"}, 33,
       {"CatalogList", "Delete", "0", "Mine", "", "0", "0"}},
      {AutomationClass::kApplication, 15, "ListOfCategories headings: the file alone", {"Headings", "ignored", "f.txt"},
       22, {"ListOfCategories", "Headings", "f.txt"}},
      {AutomationClass::kApplication, 15, "ListOfCategories items: field and file", {"items", "Colour", "f.txt"}, 22,
       {"ListOfCategories", "items", "Colour", "f.txt"}},
      {AutomationClass::kApplication, 17, "SetCloseAlert", {Short(2), "Busy"}, 27, {"SetCloseAlert", "2", "Busy"}},
      {AutomationClass::kApplication, 18, "RunMacro with its default", {"Daily"}, 26, {"RunMacro", "Daily", "1"}},
      {AutomationClass::kApplication, 19, "StartEditor", {}, 24, {"StartTemplate"}},
      {AutomationClass::kApplication, 20, "ShowBuildListDlg writes the truth keyword", {true}, 30,
       {"ShowListBuild", "True"}},
      {AutomationClass::kApplication, 20, "ShowBuildListDlg false", {false}, 30, {"ShowListBuild", "False"}},
      {AutomationClass::kApplication, 22, "CloseDatabase", {}, 31, {"CloseDatabase"}},
      {AutomationClass::kCurrentRecord, 13, "a name with a comma stays one argument", {"Company", "Acme, Inc"}, 6,
       {"InitAndCreateRecord", "Company", "Acme, Inc", "", ""}},
      {AutomationClass::kCurrentRecord, 12, "ExecuteUpdate", {true}, 2, {"ExecuteUpdate", "True"}},
      {AutomationClass::kCurrentRecord, 14, "AddAppointment reorders and blanks the date's comma",
       {"Mon, Jan 5 2027", "09:00", "10:00", "Review", Short(0), Short(6), Short(7), Short(8), "ABC", Short(10)}, 19,
       {"InsertAppointment", "Mon  Jan 5 2027", "09:00", "10:00", "6", "7", "Review", "ABC", "10", "8", "0"}},
      {AutomationClass::kCurrentRecord, 14, "AddAppointment links by default",
       {"1/5/2027", "09:00", "10:00", "Review"}, 19,
       {"InsertAppointment", "1/5/2027", "09:00", "10:00", "0", "0", "Review", "", "0", "0", "1"}},
      {AutomationClass::kCurrentRecord, 15, "AddHotListTask reorders",
       {"1/5/2027", "09:00", "Call", Short(0), Short(5), Short(6), Short(7), "XY", Short(9)}, 20,
       {"InsertHotlistTask", "1/5/2027", "09:00", "Call", "XY", "9", "7", "0", "5", "6"}},
      {AutomationClass::kCurrentRecord, 16, "AddNoteFromClipboard", {"Plain"}, 5,
       {"InsertNotefromClipboard", "Plain", "0", ""}},
      {AutomationClass::kCurrentRecord, 17, "AddOLEDocument converts its numbers",
       {"File", "a.txt", "Doc", QVariant(3), QString("4")}, 35,
       {"InsertOLEDocument", "File", "a.txt", "Doc", "3", "4", "0", "0", "0", ""}},
      {AutomationClass::kCurrentRecord, 25, "SortOnColumn", {Short(3)}, 29, {"SortOnColumn", "3"}},
      {AutomationClass::kCurrentRecord, 29, "SearchByClientID", {"ACME"}, 3,
       {"SearchBy", "ClientIDContNo", "ACME", "0", "2"}},
      {AutomationClass::kCurrentRecord, 30, "SearchByLastName", {"Brown"}, 3,
       {"SearchBy", "LastName", "Brown", "2", "1", "1"}},
      {AutomationClass::kCurrentRecord, 33, "SearchByCompany names its keyword", {"Company", "Acme"}, 3,
       {"SearchBy", "Company", "Acme", "2", "1", "1", "1"}},
      {AutomationClass::kCurrentRecord, 35, "SearchByPhone 7 searches phone 1", {Short(7), "555"}, 3,
       {"SearchBy", "Phone1", "555", "2", "1", "1", "1"}},
      {AutomationClass::kCurrentRecord, 35, "SearchByPhone 3", {Short(3), "555"}, 3,
       {"SearchBy", "Phone3", "555", "2", "1", "1", "1"}},
      {AutomationClass::kCurrentRecord, 36, "SearchByLastChangeDate", {"1/1/2026", "2/1/2026"}, 3,
       {"SearchBy", "LastChangeDate", "1/1/2026", "2/1/2026", "2", "1", "1", "1"}},
      {AutomationClass::kCurrentRecord, 38, "SearchByNotes", {"call"}, 3,
       {"SearchBy", "Notes", "call", "", "", "0", "2", "1", "1", "1"}},
  };
  for (const BuildCase& c : cases) {
    const AutomationMember* member = FindAutomationMember(c.objectClass, c.id);
    ASSERT_NE(member, nullptr) << c.name;
    AutomationArguments converted;
    const AutomationException e = ConvertAutomationArguments(*member, c.arguments, &converted);
    ASSERT_FALSE(e.raised) << c.name << ": " << e.text.toStdString();
    ASSERT_NE(member->build, nullptr) << c.name;
    EXPECT_EQ(member->row, c.row) << c.name;
    // Builds from the converted arguments, not from c.arguments, so defaults are already present:
    // OpenDatabase called with "Open" alone still yields five values, four of them empty.
    const DdeArguments args = member->build(converted);
    // Name and values are joined into one list, so a single comparison covers the command name,
    // the order and the number of arguments, and a failure prints the whole command.
    std::vector<std::string> got{args.name};
    got.insert(got.end(), args.values.begin(), args.values.end());
    EXPECT_EQ(got, c.expected) << c.name;
    // The name finds the same row as a group sent as text would.
    EXPECT_EQ(FindDdeCommandRow(static_cast<DdeTopicKind>(GetDdeCommandRow(c.row).topic), args.name + "()"), c.row)
        << c.name;
  }
}

// Types are matched strictly for most of these parameters: neither the text "1" nor a 32-bit 2
// passes as a 16-bit number. Positions count from 1 over the whole call, required arguments
// included, so the bad third value after "Brown" and a valid short is reported as 3.
TEST_F(AutomationMembersTest, WronglyTypedOptionalArgumentsRaiseTheMismatchOfTheirPosition) {
  const struct {
    AutomationClass objectClass;
    int id;
    QVariantList arguments;
    int code;      // 0: nothing raised
    int position;  // of the mismatch
  } cases[] = {
      // The text "1" where a 16-bit number is expected.
      {AutomationClass::kApplication, 18, {"Daily", QString("1")}, 1, 2},
      {AutomationClass::kCurrentRecord, 30, {"Brown", Short(2), QString("1")}, 1, 3},
      // A 32-bit number is not a 16-bit one.
      {AutomationClass::kCurrentRecord, 30, {"Brown", QVariant(2)}, 1, 2},
      {AutomationClass::kCurrentRecord, 13, {"Company", "Acme", "ACME", Short(4)}, 1, 4},
      // AddNote: any type as the private flag, but the owner must be a text.
      {AutomationClass::kCurrentRecord, 4, {"text", QString("x")}, 0, 0},
      {AutomationClass::kCurrentRecord, 4, {"text", Short(0), Short(5)}, 1, 3},
      // AddOLEDocument converts what converts.
      {AutomationClass::kCurrentRecord, 17, {"File", "a", "b", QString("x")}, 1, 4},
      {AutomationClass::kCurrentRecord, 17, {"File", "a", "b", true}, 0, 0},
      // Every optional argument left out.
      {AutomationClass::kCurrentRecord, 27, {"AddressBook"}, 0, 0},
      {AutomationClass::kCurrentRecord, 37, {"Colour", "Red"}, 0, 0},
  };
  for (const auto& c : cases) {
    const AutomationMember* member = FindAutomationMember(c.objectClass, c.id);
    AutomationArguments converted;
    const AutomationException e = ConvertAutomationArguments(*member, c.arguments, &converted);
    // The code counts only when the exception is raised; otherwise 0 is compared, which is how the
    // cases write a call that must pass.
    EXPECT_EQ(e.raised ? e.code : 0, c.code) << member->name;
    if (!c.code) continue;
    EXPECT_EQ(e.position, c.position) << member->name;
    // The position is reported twice, as a field and inside the text, and both must agree. The
    // text is matched exactly, with a tab between the title and the message.
    EXPECT_EQ(e.text.toStdString(),
              "Corvantix (OLE Automation)\tType mismatch in parameter " + std::to_string(c.position) + ".")
        << member->name;
  }
}

// Whether these arguments are required depends on the value of the first one, so the member itself
// has to check. Member 14 needs its third argument for "write" but is accepted with two for
// "Delete", as the cases above show.
TEST_F(AutomationMembersTest, MembersThatCheckTheirOwnArgumentsRaiseBeforeAnythingRuns) {
  auto application = MakeProgramAutomationObject(AutomationClass::kApplication);
  // A marker value, read back through member 26 at the end. It survives only if none of the calls
  // in between stores an error code of its own.
  application->Session().lastError = 77;

  AutomationReply write = application->Invoke(14, {"write", "Mine"});
  EXPECT_TRUE(write.exception.raised);
  EXPECT_EQ(write.exception.code, 3);
  // Only the start of the text is compared, so whatever follows the first sentence may change
  // without failing here.
  EXPECT_TRUE(write.exception.text.startsWith("Parameter number 3 is missing."));

  AutomationReply headings = application->Invoke(15, {"headings"});
  EXPECT_TRUE(headings.exception.raised);
  EXPECT_EQ(headings.exception.position, 3);
  // An invalid QVariant stands for an argument left out in the middle. It keeps "f.txt" in third
  // place, so the missing field is reported as position 2.
  AutomationReply items = application->Invoke(15, {"items", QVariant(), "f.txt"});
  EXPECT_EQ(items.exception.position, 2);
  // Another kind runs nothing.
  AutomationReply other = application->Invoke(15, {"others", QVariant(), "f.txt"});
  EXPECT_FALSE(other.exception.raised);

  // A number this member does not serve is no exception: the caller gets a null object and has to
  // test for it.
  AutomationReply direct = application->Invoke(30, {QVariant(5)});
  EXPECT_FALSE(direct.exception.raised);
  EXPECT_EQ(direct.object, nullptr);
  EXPECT_EQ(application->Invoke(26, {}).value.toInt(), 77) << "nothing ran";
}

// Objects of one program work on the same session, so making another one has a side effect on the
// first: the last error goes back to 0.
TEST_F(AutomationMembersTest, ProgramObjectsShareOneBlockAndStartWithNoFolderOpen) {
  auto application = MakeProgramAutomationObject(AutomationClass::kApplication);
  // The driver is given a bare pointer while application keeps the ownership, so application is
  // declared first and outlives it.
  ApplicationDriver driver(application.get());
  driver.StartEditor();
  // Has to be read before the next object is requested, since that request clears the code.
  EXPECT_EQ(driver.GetLastError(), kDdeNoFolder);
  auto record = driver.GetCurrentRecordObject();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->SessionPointer(), application->SessionPointer());
  EXPECT_EQ(record->Session().block.lastError, 0) << "a new object resets the block";
  EXPECT_EQ(CurrentRecordDriver(record.get()).GetListCount(), 0);
  // Compares addresses: the window handle must lead to the block inside the shared session, not to
  // a copy of it.
  EXPECT_EQ(FindAutomationConversation(record->Session().block.window), &record->Session().block);
}

TEST(DdeGroups, AGroupBecomesTheListItsArgumentReaderSees) {
  // The doubled backslash is one backslash in the group text. It makes the following comma part of
  // the argument, so the list has three values and not four.
  const DdeArguments args = ParseDdeGroup("InitAndCreateRecord(Company,Acme\\, Inc,ACME)");
  EXPECT_EQ(args.name, "InitAndCreateRecord");
  EXPECT_EQ(args.values, (std::vector<std::string>{"Company", "Acme, Inc", "ACME"}));
  // Missing and empty are different results: without parentheses there are no values, while
  // "Cmd()" has one empty value.
  EXPECT_TRUE(ParseDdeGroup("CloseDatabase").values.empty());
  EXPECT_EQ(ParseDdeGroup("Cmd()").values, std::vector<std::string>{""});
  // An argument counts only once a comma or the closing parenthesis ends it: "a" is ended by the
  // comma, "b" by nothing, so it is dropped.
  EXPECT_EQ(ParseDdeGroup("Cmd(a,b").values, std::vector<std::string>{"a"}) << "an unended argument is missing";
}

}  // namespace

namespace {

// The block keeps the last command's arguments and text after the call, so the password has to be
// blanked there even when the open fails. Both ways in are tried, a member call and an EXECUTE
// text.
TEST_F(AutomationMembersTest, AFolderPasswordIsNeverKeptInTheBlock) {
  auto application = MakeProgramAutomationObject(AutomationClass::kApplication);
  // No main frame answers here: the open fails as a refused one would.
  const AutomationReply reply = application->Invoke(9, {"Open", "", "/nowhere", "MASTER", "Se,cret"});
  EXPECT_FALSE(reply.exception.raised);
  EXPECT_EQ(application->Invoke(26, {}).value.toInt(), kDdeOpenFailed);
  const DdeConversation& block = application->Session().block;
  EXPECT_EQ(block.textBuffer.find("Se,cret"), std::string::npos);
  // The password's slot is emptied, not removed, so the count stays at five; the check also guards
  // the indexing below.
  ASSERT_EQ(block.arguments.values.size(), 5u);
  // The value next to the password must survive, which shows that only the one slot is cleared.
  EXPECT_EQ(block.arguments.values[3], "MASTER");
  EXPECT_TRUE(block.arguments.values[4].empty());

  // The same by a group of an EXECUTE text.
  DdeConversation conversation;
  conversation.topic = kApplicationTopic;
  // The empty argument between the two commas holds the second place, which keeps the password
  // fifth, at index 4.
  ExecuteDdeCommands(conversation, HWND(), "[OpenDatabase(Open,,/nowhere,MASTER,secret)]");
  EXPECT_EQ(conversation.lastError, kDdeOpenFailed);
  EXPECT_EQ(conversation.textBuffer.find("secret"), std::string::npos);
  // at() throws if the list is shorter, so a removed slot fails the test just as a kept password
  // does.
  EXPECT_TRUE(conversation.arguments.values.at(4).empty());
}

}  // namespace
