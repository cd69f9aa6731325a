/*
 * Runs label, address list and Categories pane printing against entry and note files that the
 * fixture opens for each test. Tests insert their entries with AddEntry, call the printing code
 * and check the contacts chosen, the notes written or the order of texts in the RTF file produced.
 * The printing code reads global state, such as the user record, the current item list and the
 * dialog runner, so tests set it first and put it back afterwards. Rows for a list window are
 * built in the current item list before the window is created.
 */
#include "framework/entry_row_head.h"
#include "printing_fixture.h"

#include "addressbook/windows/note_rows.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "data/id_counter.h"
#include "folders/access.h"
#include "framework/list_window.h"
#include "platform/ui/window_classes.h"
#include "addressbook/windows/categories_pane.h"
#include "addressbook/windows/field_value_rows.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/entry_blocks.h"
#include "printing/list_print_dialogs.h"
#include "printing/pane_printing.h"
#include "printing/print_dialogs.h"
#include "printing/labels.h"
#include "printing/rtf_writer.h"

#include <QWidget>
#include <fstream>
#include <sstream>

#include <cstring>

namespace {

// A folder with the company ACME and its contacts, and the user's history-note
// mode of labels.
class MailingEntriesTest : public printing_test::PrintingTest {
 protected:
  // A fatal failure in the base SetUp only leaves that function, so it is tested here before going
  // on. The rights lookup reads notesRights at the time of each call, which lets a test change the
  // user's rights midway; words other than 3 give no rights.
  void SetUp() override {
    PrintingTest::SetUp();
    if (HasFatalFailure()) return;
    ResetFrameworkSeams();
    GetFrameworkSeams().rightsWord = [this](int word) { return word == 3 ? notesRights : 0u; };
    for (DataFileNumber file : {kEntryFile, kNoteFile})
      ASSERT_EQ(OpenDataFile(file, 0, "", 0, MainFileTable(), 0), 0);
    // Tests change the history-note mode in this global record, so TearDown copies it back for the
    // next test.
    savedUser_ = UserRecordBuffer;
  }
  void TearDown() override {
    UserRecordBuffer = savedUser_;
    for (DataFileNumber file : {kEntryFile, kNoteFile}) CloseDataFile(file, MainFileTable());
    // Drops the rights lookup, which holds a pointer to this fixture, before the fixture is
    // destroyed.
    ResetFrameworkSeams();
    PrintingTest::TearDown();
  }

  // Contact 0 is the company itself and a higher number one of its contacts. The name is made of
  // both, as in "ACME 2", so a test can find each record in printed text. Giving an owner makes
  // the record private to that user.
  void AddEntry(const char* id, uint16_t contact, bool mailing, const char* phone = "", const char* owner = "") {
    static EntryRecord entry;
    InitEntryRecord(&entry);
    entry.key = MakeEntryKey(id, contact);
    entry.RecType[0] = contact ? '3' : '1';
    entry.RecType[1] = contact ? '1' : 0;
    entry.nameKind[0] = 'C';
    entry.splitOffContact = mailing ? 1 : 0;
    std::snprintf(entry.Last_Name, sizeof entry.Last_Name, "%s %u", id, contact);
    std::snprintf(entry.phones[0].number, sizeof entry.phones[0].number, "%s", phone);
    std::snprintf(entry.phones[0].extension, sizeof entry.phones[0].extension, "%s", phone[0] ? "Office" : "");
    if (owner[0]) {
      entry.privateFlag = 1;
      std::snprintf(entry.owner, sizeof entry.owner, "%s", owner);
    }
    uint32_t length = kEntryRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kEntryFile, &entry, &length, key, 0, MainFileTable()), 0);
  }

  // The contact numbers NextMailingEntry gives for the row of an entry.
  std::vector<int> Mailed(const char* id, bool contactsAllowed, bool includeContacts) {
    // A row of a list in its smallest form: zeroed data that carries only the entry id.
    char* data = static_cast<char*>(AllocateMemory(32));
    std::memset(data, 0, 32);
    SetRowEntryId(data, id);
    ItemNode row{};
    row.data = data;
    std::vector<int> contacts;
    // NextMailingEntry keeps its place in these two between calls, so they are set once, before
    // the loop, and never reset inside it.
    uint16_t contact = 0;
    bool done = false;
    // A result other than 0 ends the loop. The limit of 10 makes a walk that never ends fail the
    // comparison instead of hanging the test.
    while (NextMailingEntry(contactsAllowed, includeContacts, &contact, &done, &row) == 0 && contacts.size() < 10)
      contacts.push_back(EntryBuffer.key.Contact_Number);
    FreeMemory(data);
    return contacts;
  }

  int Notes() {
    int keys = 0;
    return static_cast<int>(GetNoteCount(&keys));
  }

  unsigned notesRights = kNotesRightOpen | kNotesRightAdd;

 private:
  UserFileRecord savedUser_;
};

}  // namespace

// The address list prints each entry's block with its telephone numbers and, when
// asked, the contacts the user may see under their heading.
TEST_F(MailingEntriesTest, TheAddressListPrintsEachEntryWithTheContactsTheUserMaySee) {
  const std::string savedUser = CurrentUserId;
  // Security is on and the user is ANN, so contact 2, private to BOB, must be left out while
  // contacts 1 and 3 are printed.
  std::snprintf(CurrentUserId, sizeof CurrentUserId, "ANN");
  SecurityOn = 1;
  AddEntry("ACME", 0, false, "555-0100");
  AddEntry("ACME", 1, false);
  AddEntry("ACME", 2, false, "", "BOB");
  AddEntry("ACME", 3, false);
  WNDCLASS host;
  host.lpszClassName = "TestAddressListHost";
  host.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); };
  RegisterClass(host);
  ASSERT_TRUE(RegisterListWindowClasses());
  QWidget top;
  HWND view = CreateWindowEx(0, "TestAddressListHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, HWND(&top), 1);
  ResetItemList();
  char* data = static_cast<char*>(AllocateMemory(32));
  std::memset(data, 0, 32);
  SetRowEntryId(data, "ACME");
  AppendItem("ACME 0", data);
  ListWindowCreation creation;
  creation.columnCount = 1;
  HWND list = CreateListWindow(view, creation);
  // The rows now belong to the list window, so the current list is emptied without freeing them.
  ResetItemList();

  const std::string path = DataPath() + "/addresses.rtf";
  // The request holds only a pointer to this string, which must therefore live until RunPrintJob
  // returns.
  std::string rtfPath = path;
  PrintJobRequest request;
  request.mode = kPrintToRtfFile;
  request.rtfPath = &rtfPath;
  request.standardHeader = false;
  request.body = PrintAddressListReport;
  request.parameters = AddressListParameters{list, 1, true, true};
  const int result = RunPrintJob(std::move(request));
  // The user and the security switch are global and are put back before the result is asserted,
  // since a failed ASSERT leaves the test at once.
  std::snprintf(CurrentUserId, sizeof CurrentUserId, "%s", savedUser.c_str());
  SecurityOn = 0;
  // Frees the window's rows through the current list: save that list, load the window's, free it,
  // store the empty list back so the window keeps no freed rows, then restore the saved one.
  PushItemList();
  LoadListWindowList(list);
  FreeItemList();
  StoreListWindowList(list);
  PopItemList();
  ASSERT_EQ(result, 0);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string rtf = text.str();
  const auto entry = rtf.find("ACME 0");
  const auto phone = rtf.find("555-0100");
  const auto heading = rtf.find(GetText(576));
  const auto first = rtf.find("ACME 1"), third = rtf.find("ACME 3");
  ASSERT_NE(entry, std::string::npos);
  EXPECT_NE(phone, std::string::npos);
  ASSERT_NE(heading, std::string::npos);
  EXPECT_LT(entry, heading);
  EXPECT_LT(heading, first);
  EXPECT_LT(first, third);
  EXPECT_EQ(rtf.find("ACME 2"), std::string::npos) << "a private contact of another user";
}

// Contacts marked for mailing each get their label instead of their company; with
// none marked, or without asking for contacts, the company gets it.
TEST_F(MailingEntriesTest, IncludingContactsGivesOneLabelPerContactMarkedForMailing) {
  // ACME has marked contacts 1 and 3 and an unmarked 2, BETA has only an unmarked contact, and
  // CORP has none. With both flags true ACME gives 1 and 3; if either is false it gives 0, the
  // company.
  AddEntry("ACME", 0, false);
  AddEntry("ACME", 1, true);
  AddEntry("ACME", 2, false);
  AddEntry("ACME", 3, true);
  AddEntry("BETA", 0, false);
  AddEntry("BETA", 1, false);
  AddEntry("CORP", 0, false);
  struct Case {
    const char* id;
    bool allowed, include;
    std::vector<int> contacts;
  } cases[] = {
      {"ACME", true, true, {1, 3}},
      {"ACME", true, false, {0}},
      {"ACME", false, true, {0}},
      {"BETA", true, true, {0}},
      {"CORP", true, true, {0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Mailed(c.id, c.allowed, c.include), c.contacts) << c.id << " " << c.allowed << c.include;
}

// Regression: a note on the "MASTER" entry was written for a user without the
// right to add notes.
TEST_F(MailingEntriesTest, PrintingWritesHistoryNotesOnlyForAUserWhoMayAddNotes) {
  struct Case {
    int mode;
    bool mayAdd;
    int notes;
  } cases[] = {
      {0, true, 0}, {1, true, 1}, {2, true, 1}, {3, true, 2}, {1, false, 0}, {2, false, 0}, {3, false, 0},
  };
  // Notes stay in the file from case to case, so the count is checked against a running total: 0,
  // 1, 2 and 4 with the right, then 4 for the three cases without it.
  int expected = 0;
  for (const Case& c : cases) {
    UserRecordBuffer.user.words982[1] = static_cast<int16_t>(c.mode);
    notesRights = c.mayAdd ? (kNotesRightOpen | kNotesRightAdd) : kNotesRightOpen;
    // The return value is the number of notes written, and the count of the note file below
    // confirms it.
    EXPECT_EQ(WritePrintHistoryNotes(kPrintKindLabels, "Label printed", "Doe, Jane", "ACME", 0), c.notes)
        << "mode " << c.mode << (c.mayAdd ? " with" : " without") << " the right";
    expected += c.notes;
    EXPECT_EQ(Notes(), expected) << "mode " << c.mode;
  }
}

// The Categories pane prints the entry's address and then its values under the
// column headings, with the options of its dialog and the entries asked for.
TEST_F(MailingEntriesTest, TheCategoriesPanePrintsTheEntryAndItsValues) {
  AddEntry("ACME", 0, false, "555-0100");
  WNDCLASS host;
  host.lpszClassName = "TestValuesHost";
  host.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); };
  RegisterClass(host);
  ASSERT_TRUE(RegisterListWindowClasses());
  QWidget top;
  HWND view = CreateWindowEx(0, "TestValuesHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, HWND(&top), 1);
  ResetItemList();
  for (const auto& [name, value] : {std::pair{"Region", "North"}, std::pair{"Rating", "Gold"}}) {
    // The row is handed to the list with AppendItem and is freed with the list at the end of the
    // test.
    FieldValueRow* row = AllocateFieldValueRow();
    row->type = kRowTextValue;
    std::snprintf(row->fieldName, sizeof row->fieldName, "%s", name);
    std::snprintf(row->valueText, sizeof row->valueText, "%s", value);
    AppendItem(name, row);
  }
  ListWindowCreation creation;
  creation.columnCount = 2;
  HWND list = CreateListWindow(view, creation);
  SetListColumnCount(list, 2);
  DefineListColumn(list, 0, 20, 0, "Field", 0, nullptr);
  DefineListColumn(list, 1, 50, 0, "Value", 0, nullptr);
  ResetItemList();
  // The pane takes the entry whose address it prints from this global, which is cleared again
  // after printing.
  std::snprintf(FieldValuesPaneEntry.id, sizeof FieldValuesPaneEntry.id, "ACME");
  FieldValuesPaneEntry.contact = 0;

  const std::string path = DataPath() + "/values.rtf";
  std::vector<UINT> asked;
  // Stands in for the user at each dialog: it notes which one was asked, chooses a button, presses
  // OK and hands back the dialog's result.
  const PrintDialogRunner previous = SetPrintDialogRunner([&](CDialog& dialog) -> INT_PTR {
    asked.push_back(dialog.GetTemplateId());
    if (!dialog.Create()) return -1;
    HWND self = dialog.GetSafeHwnd();
    // The RTF file of the copies dialog; all listed entries of the scope question.
    const int button = dialog.GetTemplateId() == kPrintCopiesDialog ? 108 : 103;
    CheckDlgButton(self, button, BST_CHECKED);
    // CheckDlgButton sets the button without notifying the dialog, so the click is sent as a
    // message of its own.
    SendMessage(self, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    SendMessage(self, WM_COMMAND, IDOK, 0);
    return dialog.result();
  });
  const RtfFileQuestion question = SetRtfFileQuestion([&](HWND, int, std::string* out) {
    *out = path;
    return true;
  });
  const int result = PrintFieldValuesPane(list, HWND());
  // Both replacements refer to local variables of this test, so the earlier ones are put back
  // before an assertion can leave it.
  SetRtfFileQuestion(question);
  SetPrintDialogRunner(previous);
  ClearFieldValuesPaneEntry();
  PushItemList();
  LoadListWindowList(list);
  FreeItemList();
  StoreListWindowList(list);
  PopItemList();
  ASSERT_EQ(result, 0);
  // Each dialog is asked once, the copies before the scope.
  EXPECT_EQ(asked, (std::vector<UINT>{kPrintCopiesDialog, kPrintScopeDialog}));
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string rtf = text.str();
  // In RTF \cell ends a table cell, so this finds the column heading "Field" as a full cell and
  // not the word elsewhere in the file.
  const auto entry = rtf.find("ACME 0"), heading = rtf.find("Field\\cell");
  ASSERT_NE(entry, std::string::npos);
  ASSERT_NE(heading, std::string::npos);
  EXPECT_LT(entry, heading);
  EXPECT_LT(heading, rtf.find("Region\\cell"));
  EXPECT_NE(rtf.find("North\\cell"), std::string::npos);
  EXPECT_NE(rtf.find("Gold\\cell"), std::string::npos);
}
