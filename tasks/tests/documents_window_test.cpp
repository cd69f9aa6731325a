// The Documents window over a folder whose documents file holds documents of
// several kinds, contacts and owners for two entries: what its loader lists for
// the current entry, the order of its rows, and the rights its delete and
// properties operations check themselves.

#include "tasks/documents_window.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/search/document_search.h"
#include "addressbook/windows/note_rows.h"
#include "core/date_time.h"
#include "core/fields/date_text.h"
#include "core/fields/tests/program_dates.h"
#include "core/memory.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/tests/records_fixture.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "framework/tests/loader_fixture.h"
#include "framework/window_table.h"
#include "platform/ui/document.h"
#include "platform/ui/message_box.h"
#include "tasks/document_dialogs.h"
#include "tasks/tests/task_fixture.h"
#include "tasks/document_records.h"

namespace {

struct SampleDocument {
  const char* entry;
  uint16_t contact;
  const char* name;
  uint16_t type;
  int day;  // of December 2026
  const char* owner;
  // With 1 the document is private to its owner: user ANN sees Bob's only while addressBookRights
  // holds kRightSeesOthersPrivate.
  uint16_t ownerMode;
};

// The dates do not follow the order of creation, so a list in record order cannot pass for one
// sorted newest first: the Offer of the 10th is created first, yet belongs fourth among ACME's own
// rows. The name Offer occurs twice on purpose, and the contact's memo and OTHER's document show
// what a listing must leave out.
const std::vector<SampleDocument> kDocuments = {
    {"ACME", 0, "Offer", kOleDocument, 10, "ANN", 0},
    {"ACME", 0, "Acme letter", kEditorDocument, 11, "ANN", 0},
    {"ACME", 1, "Contact memo", kOleDocument, 12, "ANN", 0},
    {"ACME", 0, "Mail", kMailDocument, 13, "ANN", 0},
    {"ACME", 0, "Offer", kOleDocument, 14, "ANN", 0},
    {"ACME", 0, "Bob private", kOleDocument, 9, "BOB", 1},
    {"ACME", 0, "Sheet", kAutomationDocument, 8, "ANN", 0},
    {"OTHER", 0, "Other doc", kOleDocument, 14, "ANN", 0},
};

// Tests withdraw a single right by masking its bit out of this word.
constexpr unsigned kAllDocumentsRights = 0xF;

// Gives each test a fresh folder with the sample entries and documents, ANN as the user, and
// recorded message boxes. A test calls MakeBook before it uses host_ or selects a book row.
class DocumentsWindowTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so the failure has to
    // be checked here before going on.
    if (HasFatalFailure()) return;
    UseProgramModules();
    if (HasFatalFailure()) return;
    previousDialogs_ = UseProgramDatesAndDialogs();
    savedUser_ = CurrentUserId;
    CopyTextField(CurrentUserId, sizeof CurrentUserId, "ANN");
    ResetFrameworkSeams();
    // The lambda reads the fields at the time of each call, so a test can change the rights
    // between loading a list and running an operation. Words other than 0 and 5 grant nothing.
    GetFrameworkSeams().rightsWord = [this](int word) {
      return word == 0 ? addressBookRights : word == 5 ? documentsRights : 0u;
    };
    SecurityOn = 0;
    SetProtectOthersPrivateRecords(false);
    ASSERT_TRUE(RegisterListWindowClasses());
    WNDCLASS host;
    host.lpszClassName = "TestDocumentsHost";
    host.lpfnWndProc = &PlainHostProc;
    RegisterClass(host);
    // The window table and the item list are global; starting both empty keeps a previous test's
    // windows and rows out of this one.
    ClearWindowTable();
    ResetItemList();
    for (DataFileNumber file : {kEntryFile, kDocumentFile}) ASSERT_EQ(Open(file), 0);
    AddEntry("ACME", 0);
    AddEntry("ACME", 1);
    AddEntry("OTHER", 0);
    for (const SampleDocument& sample : kDocuments) AddDocument(sample);
    // Each box is answered at once with boxAnswer, IDOK unless a test changes it, and its text is
    // kept, so a test can check that the user was asked or told something.
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes.push_back(request.text);
      return boxAnswer;
    });
  }
  void TearDown() override {
    // The installed sink captures this fixture, so it has to be replaced before the fixture goes
    // away.
    SetMessageBoxAnswerSink(previousSink_);
    SetDialogResourceModule(previousDialogs_);
    SetDocumentPropertiesRun({});
    // Deletes the book, the host and the lists below it, as they are children of this widget. In a
    // test that never called MakeBook the pointer is null and nothing happens.
    delete top_;
    ClearWindowTable();
    ResetItemList();
    FreeDocumentSearchFilter();
    for (DataFileNumber file : {kEntryFile, kDocumentFile}) CloseDataFile(file, Main());
    CopyTextField(CurrentUserId, sizeof CurrentUserId, savedUser_.c_str());
    ResetFrameworkSeams();
    RecordsTest::TearDown();
  }

  // Contact 0 stands for the entry itself and gets record type '1'; any other number makes a
  // contact of that entry with type '3'.
  void AddEntry(const char* id, uint16_t contact) {
    static EntryRecord entry;
    // The record is static and shared by all calls, so it is initialised again each time;
    // otherwise fields of the previous entry would stay in it.
    InitEntryRecord(&entry);
    entry.key = MakeEntryKey(id, contact);
    entry.RecType[0] = contact ? '3' : '1';
    CopyTextField(entry.owner, sizeof entry.owner, "ANN");
    uint32_t length = kEntryRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kEntryFile, &entry, &length, key, 0, Main()), 0);
  }
  void AddDocument(const SampleDocument& sample) {
    const CalendarDate date{2026, 12, sample.day};
    const ClockTime time{9, 0, 0};
    NewDocumentRecord document;
    document.name = sample.name;
    document.entryId = sample.entry;
    document.contactNumber = sample.contact;
    document.type = sample.type;
    document.owner = sample.owner;
    document.ownerMode = sample.ownerMode;
    document.kindText = sample.type == kMailDocument ? "Email Message" : "PNG image";
    // The record takes pointers to the local date and time, so both must live until
    // CreateDocumentRecord has returned.
    document.date = &date;
    document.time = &time;
    uint32_t position = 0;
    const int32_t number = CreateDocumentRecord(document, &position);
    // A number of 0 means that nothing was created. The assertion leaves before the unlock, which
    // needs the position of a created record.
    ASSERT_NE(number, 0) << sample.name;
    UnlockDocumentRecord(position);
    // A repeated name overwrites the earlier number: after SetUp, numbers["Offer"] is the document
    // of the 14th, not that of the 10th.
    numbers[sample.name] = number;
  }

  // The stand-in Address Book: its list holds ACME, ACME's contact 1 and OTHER.
  HWND MakeBook() {
    // Calling it again replaces the earlier book and host, so handles a test kept from the first
    // call are no longer valid.
    delete top_;
    top_ = new QWidget;
    top_->resize(900, 300);
    book_ = MakeStandInBook(top_, "TestDocumentsHost");
    host_ = CreateWindowEx(0, "TestDocumentsHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, HWND(top_), 2);
    return book_;
  }
  // Rows count from 0: ACME, ACME's contact 1, OTHER. An index past them, such as 3, leaves no
  // current entry.
  void SelectBookRow(int index) {
    SelectStandInBookRow(book_, index);
  }
  // Step lets the loader look at the book's current entry, then batches are read until the status
  // is no longer kLoaderReading. The limit of 200 batches turns a loader that never finishes into
  // a failed comparison instead of a hanging test.
  static void LoadAll(EntryDocumentsLoader& loader, HWND list, HWND book, int flags) {
    loader.Step(list, book, flags);
    for (int guard = 0; guard < 200 && loader.GetStatus() == kLoaderReading; ++guard) loader.LoadBatch(list);
  }
  // A new Documents list showing every document of the book's current entry.
  HWND LoadAllDocuments(EntryDocumentsLoader& loader, HWND book) {
    HWND list = CreateDocumentsList(host_);
    // Restart sets the filter and Show All before the first step; with Show All off, the documents
    // of ACME's contacts stay out of the list.
    loader.Restart(list, kDocumentsAll, false);
    LoadAll(loader, list, book, kLoaderForceRestart);
    return list;
  }
  // The names of the list's rows, in list order.
  static std::vector<std::string> RowNames(HWND list) {
    std::vector<std::string> names;
    // The window's rows are loaded into the global item list, so the caller's list is pushed first
    // and popped at the end. The names are copied into strings because the nodes must not be used
    // after the pop.
    PushItemList();
    LoadListWindowList(list);
    for (ItemNode* node = GetFirstItem(); node; node = node->next) names.push_back(node->name);
    PopItemList();
    return names;
  }
  void MakeCurrent(HWND list, const char* name) {
    PushItemList();
    ListWindowData* window = LoadListWindowList(list);
    // The loop does not stop at the first match, so among equal names the last row wins: "Offer"
    // selects the older one, of the 10th. If no row has the name, the current row stays as it was.
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
      if (std::strcmp(node->name, name) == 0) window->current = node;
    // The change was made to the loaded copy of the window's list data; without storing it back
    // the window would keep its old current row.
    StoreListWindowList(list);
    PopItemList();
  }
  // Looks in the data file itself, not in the list, so a test can tell a deleted record from a row
  // that merely vanished. The key is the document number in the first four bytes, and any status
  // other than 0 counts as absent.
  bool Exists(const char* name) {
    DocumentRecord record;
    std::memset(&record, 0, sizeof record);
    char key[256] = {};
    const int32_t number = numbers[name];
    std::memcpy(key, &number, sizeof number);
    uint32_t length = sizeof record;
    return GetVariableRecord(rm::kGetEqual, kDocumentFile, &record, &length, key, 0, kNoLock, Main()) == 0;
  }

  // By default ANN may see others' private records, so "Bob private" is listed until a test clears
  // this.
  unsigned addressBookRights = kRightSeesOthersPrivate;
  unsigned documentsRights = kAllDocumentsRights;
  std::vector<std::string> boxes;
  int boxAnswer = IDOK;
  std::map<std::string, int32_t> numbers;
  QWidget* top_ = nullptr;
  // This and host_ get their values in MakeBook.
  HWND book_;
  HWND host_;

 private:
  std::string savedUser_;
  MessageBoxAnswerSink previousSink_;
  const ResourceModule* previousDialogs_ = nullptr;
};

struct LoaderCase {
  const char* name;
  int filter;
  bool showAll;
  unsigned addressBookRights;
  std::vector<std::string> expected;  // newest first
};

// The expected names follow from the dates in kDocuments. For the object filter with Show All, the
// 14th, 12th, 10th, 9th and 8th remain: Mail of the 13th and Acme letter of the 11th are other
// kinds, and the memo of the 12th comes in through Show All. "Other doc" is expected nowhere, as
// it belongs to another entry.
const LoaderCase kLoaderCases[] = {
    {"AllOfTheEntryItself", kDocumentsAll, false, kRightSeesOthersPrivate,
     {"Offer", "Mail", "Acme letter", "Offer", "Bob private", "Sheet"}},
    {"ShowAllListsEveryContactsDocuments", kDocumentsAll, true, kRightSeesOthersPrivate,
     {"Offer", "Mail", "Contact memo", "Acme letter", "Offer", "Bob private", "Sheet"}},
    {"AnotherUsersPrivateDocumentNeedsTheRight", kDocumentsAll, false, 0,
     {"Offer", "Mail", "Acme letter", "Offer", "Sheet"}},
    {"EditorDocuments", kDocumentsCorvantix, false, kRightSeesOthersPrivate, {"Acme letter"}},
    {"OleObjectsWithAutomationDocuments", kDocumentsOleObjects, true, kRightSeesOthersPrivate,
     {"Offer", "Contact memo", "Offer", "Bob private", "Sheet"}},
    {"EMail", kDocumentsEmail, false, kRightSeesOthersPrivate, {"Mail"}},
    // Without a search filter "Document Search" lists as "All" does.
    {"SearchWithoutAFilter", kDocumentsSearch, false, kRightSeesOthersPrivate,
     {"Offer", "Mail", "Acme letter", "Offer", "Bob private", "Sheet"}},
};

class EntryDocumentsLoaderTest : public DocumentsWindowTest, public ::testing::WithParamInterface<LoaderCase> {};

TEST_P(EntryDocumentsLoaderTest, ListsTheEntrysDocumentsOfTheFilter) {
  const LoaderCase& c = GetParam();
  // Set before loading, because it is the loader that leaves out private documents while it reads.
  addressBookRights = c.addressBookRights;
  HWND book = MakeBook();
  HWND list = CreateDocumentsList(host_);
  ASSERT_TRUE(list);
  EntryDocumentsLoader loader;
  loader.Restart(list, c.filter, c.showAll);
  LoadAll(loader, list, book, kLoaderForceRestart);
  EXPECT_EQ(RowNames(list), c.expected);
  EXPECT_STREQ(DocumentsShownEntryId, "ACME");
  // The loader is a local object, while the list window lives until TearDown, so its reading is
  // ended here.
  loader.Reset();
}

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Filters, EntryDocumentsLoaderTest, ::testing::ValuesIn(kLoaderCases),
                         [](const ::testing::TestParamInfo<LoaderCase>& info) { return info.param.name; });

// Fault guarded: a document longer than the record buffer ended the listing.
TEST_F(DocumentsWindowTest, ADocumentLongerThanTheBufferDoesNotEndTheList) {
  // Reads the record with a lock and makes it the file's current record. GetRecordPosition is
  // given no document number and reports on that record, so no other read of the file may come
  // between the two.
  ASSERT_EQ(ReadDocumentByNumber(numbers["Acme letter"], 1), 0);
  uint32_t position = 0;
  uint32_t length = sizeof position;
  char key[256] = {};
  ASSERT_EQ(GetRecordPosition(kDocumentFile, &position, &length, key, 0, Main()), 0);
  // Content of 40000 bytes makes this record far longer than the others. It sits third in the
  // list, so an early end would lose the older Offer, "Bob private" and "Sheet" as well.
  const std::vector<uint8_t> content(40000, 0x41);
  uint32_t written = 0;
  ASSERT_EQ(WriteDocumentContent(0, content.data(), static_cast<uint32_t>(content.size()), &written, position), 0);
  // The length is stored separately from the content, and the lock taken by the read is held until
  // both are written.
  ASSERT_EQ(StoreDocumentLength(position, written, 0), 0);
  UnlockDocumentRecord(position);
  HWND book = MakeBook();
  EntryDocumentsLoader loader;
  HWND list = LoadAllDocuments(loader, book);
  EXPECT_EQ(RowNames(list), (std::vector<std::string>{"Offer", "Mail", "Acme letter", "Offer", "Bob private", "Sheet"}));
  loader.Reset();
}

TEST_F(DocumentsWindowTest, WithoutACurrentEntryTheListIsEmptyAndTitledSo) {
  HWND book = MakeBook();
  EntryDocumentsLoader loader;
  HWND list = LoadAllDocuments(loader, book);
  ASSERT_FALSE(RowNames(list).empty());

  SelectBookRow(3);  // no row
  // Without the force flag the loader has to notice by itself that the book's current entry
  // changed; a forced restart would hide a missed change.
  LoadAll(loader, list, book, 0);
  EXPECT_TRUE(RowNames(list).empty());
  EXPECT_EQ(GetWindowText(GetParent(list)), "Documents - no entry selected");
  EXPECT_STREQ(DocumentsShownEntryId, "");
  EXPECT_EQ(DocumentsShownContact, kNoDocumentsContact);

  // Going from no entry back to a real one shows that the empty state is not final: rows, title
  // and shown entry must all follow.
  SelectBookRow(2);  // OTHER
  LoadAll(loader, list, book, 0);
  EXPECT_EQ(RowNames(list), (std::vector<std::string>{"Other doc"}));
  EXPECT_EQ(GetWindowText(GetParent(list)), "Documents - Other");
  loader.Reset();
}

// Works on the global item list directly, without a window or a data file, so the comparison
// function is tested alone.
TEST_F(DocumentsWindowTest, SortingByNameReversesTheNamesAndPutsTheNewestFirstAmongEqualNames) {
  ResetItemList();
  struct Row {
    const char* name;
    int day;
  };
  // The three Offers are added with days 1, 5 and 4, neither ascending nor descending, so a sort
  // that just keeps or reverses the order of equal names fails.
  for (const Row& r : {Row{"Alpha", 3}, Row{"Offer", 1}, Row{"Offer", 5}, Row{"Zulu", 2}, Row{"Offer", 4}}) {
    DocumentRecord record;
    std::memset(&record, 0, sizeof record);
    CopyTextField(record.title, sizeof record.title, r.name);
    record.documentDateValue = CalendarDate{2026, 12, r.day};
    record.documentNumber = r.day;
    ASSERT_TRUE(AppendDocumentRow(record));
  }
  // The sort column is global and CompareDocumentRows depends on it, so the previous value is put
  // back for later tests.
  const int saved = GetItemSortColumn();
  SetItemSortColumn(3);
  SortItemList(&CompareDocumentRows);
  // Names and days are copied out before FreeItemList, since the nodes and their row data end
  // there.
  std::vector<std::pair<std::string, int>> order;
  for (ItemNode* node = GetFirstItem(); node; node = node->next)
    order.emplace_back(node->name, static_cast<const DocumentRow*>(node->data)->date.day);
  SetItemSortColumn(saved);
  FreeItemList();
  EXPECT_EQ(order, (std::vector<std::pair<std::string, int>>{
                       {"Zulu", 2}, {"Offer", 5}, {"Offer", 4}, {"Offer", 1}, {"Alpha", 3}}));
}

// The search filter belongs to the folder: once a folder change has freed it the
// window falls back from "Document Search" to "All".
TEST_F(DocumentsWindowTest, DocumentSearchFallsBackToAllAfterAFolderChange) {
  HWND book = MakeBook();
  // The view is a child of top_ and also owned by this pointer. It is destroyed at the end of the
  // test, before TearDown deletes top_, and a destroyed child leaves its parent's list, so it is
  // not deleted twice.
  auto view = std::make_unique<CDocumentsView>();
  view->setParent(top_);
  view->resize(400, 300);
  auto document = std::make_unique<CDocumentsDoc>();
  document->AddView(view.get());
  // The view is driven by hand here: OnCreate and OnInitialUpdate are called directly, and
  // OnDestroy and RemoveView must match them at the end.
  ASSERT_EQ(view->OnCreate(), 0);
  view->OnInitialUpdate();
  document->SetFilter(kDocumentsSearch);
  FreeDocumentSearchFilter();
  view->OnViewBarNotify(1042);
  HWND list = view->GetListWindow();
  ::SendMessage(HWND(view.get()), WM_LOADER_STEP, static_cast<WPARAM>(HandleToParam(book)), kLoaderForceRestart);
  for (int guard = 0; guard < 200 && view->GetDocumentsLoader()->GetStatus() == kLoaderReading; ++guard)
    view->GetDocumentsLoader()->LoadBatch(list);
  // The filter is held in the document, the loader and the combo box. All three must agree on
  // "All", and the search item must be gone from the combo, or the window would name one filter
  // and list by another.
  EXPECT_EQ(document->Filter(), kDocumentsAll);
  EXPECT_EQ(view->GetDocumentsLoader()->GetFilter(), kDocumentsAll);
  EXPECT_EQ(view->FindFilterItem(kDocumentsSearch), -1);
  EXPECT_EQ(view->FilterCombo()->currentText().toStdString(), "All");
  view->OnDestroy();
  document->RemoveView(view.get());
}

struct DeleteCase {
  const char* name;
  unsigned documentsRights;
  const char* row;
  bool deleted;
};

// In the second case one bit is missing from the documents rights; in the third those rights are
// complete and access to the record itself is what fails.
const DeleteCase kDeleteCases[] = {
    {"WithTheDeleteRight", kAllDocumentsRights, "Acme letter", true},
    // Fault guarded: deleting asked only OK or Cancel, whatever the user's rights.
    {"WithoutTheDeleteRight", kAllDocumentsRights & ~kDocumentsRightRemove, "Acme letter", false},
    // Another user's private document the user may not see stays.
    {"AnotherUsersPrivateDocument", kAllDocumentsRights, "Bob private", false},
};

class DeleteDocumentsTest : public DocumentsWindowTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteDocumentsTest, TheOperationChecksTheRightsItself) {
  const DeleteCase& c = GetParam();
  HWND book = MakeBook();
  EntryDocumentsLoader loader;
  HWND list = LoadAllDocuments(loader, book);
  MakeCurrent(list, c.row);
  // The list was made with the right; the user lost it meanwhile, or never had
  // the access to the record.
  documentsRights = c.documentsRights;
  // Cleared after loading on purpose: without this right from the start, "Bob private" would not
  // be listed and MakeCurrent would find no row to select.
  if (std::strcmp(c.row, "Bob private") == 0) addressBookRights = 0;
  const int deleted = DeleteMarkedDocuments(list);
  // Compared with 0 because a refusal may be reported as 0 or as a negative result; the test
  // accepts both.
  EXPECT_EQ(deleted > 0, c.deleted);
  EXPECT_EQ(Exists(c.row), !c.deleted);
  const auto names = RowNames(list);
  // Record and row are checked separately: a deletion must remove both, and a refusal must keep
  // both. Of the six rows loaded, five are left after a deletion.
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string(c.row)) == 0, c.deleted);
  // Fault guarded: a delete that kept every row left the list window empty.
  EXPECT_EQ(names.size(), c.deleted ? 5u : 6u);
  EXPECT_FALSE(boxes.empty()) << "the user is asked, or told why not";
  loader.Reset();
}

INSTANTIATE_TEST_SUITE_P(Rights, DeleteDocumentsTest, ::testing::ValuesIn(kDeleteCases),
                         [](const ::testing::TestParamInfo<DeleteCase>& info) { return info.param.name; });

TEST_F(DocumentsWindowTest, ChangingPropertiesNeedsTheChangeRight) {
  HWND book = MakeBook();
  EntryDocumentsLoader loader;
  HWND list = LoadAllDocuments(loader, book);
  MakeCurrent(list, "Acme letter");
  int screens = 0;
  // Stands in for the screen: it counts its calls, changes the title and reports OK, so whatever
  // reaches the file comes from EditDocumentProperties storing the record.
  SetDocumentPropertiesRun([&screens](HWND, DocumentRecord& record) {
    ++screens;
    CopyTextField(record.title, sizeof record.title, "Renamed letter");
    return 1;
  });

  documentsRights = kAllDocumentsRights & ~kDocumentsRightChange;
  EXPECT_EQ(EditDocumentProperties(list), -1);
  EXPECT_EQ(screens, 0) << "the screen is not shown without the right";
  // Read again from the file, because the refused call could have changed the record without
  // touching the row. DocumentBuffer holds the record of the latest read, so it is checked
  // straight after it.
  ASSERT_EQ(ReadDocumentByNumber(numbers["Acme letter"], 0), 0);
  EXPECT_STREQ(DocumentBuffer()->title, "Acme letter");

  documentsRights = kAllDocumentsRights;
  EXPECT_EQ(EditDocumentProperties(list), 1);
  // The count covers both calls, so 1 also confirms that the refused one showed no screen.
  EXPECT_EQ(screens, 1);
  ASSERT_EQ(ReadDocumentByNumber(numbers["Acme letter"], 0), 0);
  EXPECT_STREQ(DocumentBuffer()->title, "Renamed letter");
  const auto names = RowNames(list);
  EXPECT_NE(std::find(names.begin(), names.end(), "Renamed letter"), names.end());
  // The record's lock was given back: another read with a lock does not wait.
  EXPECT_EQ(ReadDocumentByNumber(numbers["Acme letter"], 1), 0);
  loader.Reset();
}

// The templates are the editor documents of no entry the user may see; the
// entry's documents and other kinds are left out.
TEST_F(DocumentsWindowTest, TheTemplateListHoldsEditorDocumentsOfNoEntryTheUserMaySee) {
  // Private, but owned by the current user, so it must be listed even with the right to others'
  // private records cleared below.
  AddDocument({"", 0, "Template mine", kEditorDocument, 1, "ANN", 1});
  AddDocument({"", 0, "Template of Bob", kEditorDocument, 2, "BOB", 1});
  AddDocument({"", 0, "Library object", kLibraryDocument, 3, "ANN", 0});
  MakeBook();
  HWND box = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY, 0, 0, 200, 200,
                            host_, 5);
  ASSERT_TRUE(box);
  addressBookRights = 0;
  const int count = FillDocumentListBox(box, true, true);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    // LB_GETTEXT is not told the size of the buffer, so it must be large enough for the longest
    // title in the box.
    char text[64] = {};
    SendMessage(box, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    names.push_back(text);
  }
  // The new folder's standard documents are templates too; the list holds no
  // entry's document, no library document and not Bob's private template.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names.front(), "(No template)");
  EXPECT_NE(std::find(names.begin(), names.end(), "Template mine"), names.end());
  for (const char* absent : {"Template of Bob", "Library object", "Acme letter", "Offer"})
    EXPECT_EQ(std::find(names.begin(), names.end(), absent), names.end()) << absent;
  // Start values that differ from the expected results, so the checks below prove that the call
  // wrote both.
  int type = 0;
  int32_t number = -1;
  EXPECT_EQ(GetDocumentListBoxSelection(box, &type, &number), 0);
  EXPECT_EQ(type, kEditorDocument);
  EXPECT_EQ(number, 0);
  // The names were collected in box order, so the position in the vector is the item's index in
  // the box.
  const auto mine = std::find(names.begin(), names.end(), "Template mine") - names.begin();
  GetDocumentListBoxItem(box, static_cast<int>(mine), &type, &number);
  EXPECT_EQ(number, numbers["Template mine"]);
}

// Each kind opens in its own program: an OLE object through the document
// objects; the others tell what they wait for, and never start what a stored
// kind text names.
TEST_F(DocumentsWindowTest, OpeningARowGoesToTheProgramOfItsKind) {
  HWND book = MakeBook();
  EntryDocumentsLoader loader;
  HWND list = LoadAllDocuments(loader, book);
  std::vector<int32_t> opened;
  // The lambda refers to the local vector and replaces a global seam, so the seams are reset once
  // the loop is done. A position of 0 would mean that the row was opened without its record having
  // been found.
  GetDocumentsObjectSeams().open = [&opened](const DocumentRecord& record, uint32_t position) {
    EXPECT_NE(position, 0u);
    opened.push_back(int32_t{record.documentNumber});
    return 1;
  };
  // "Sheet" is expected to name "PNG image" because that is the kind text AddDocument stores for
  // documents other than mail: the stored text is shown to the user, not run.
  const struct {
    const char* row;
    const char* told;  // part of the message, or null when the object opens
  } kCases[] = {
      {"Offer", nullptr},
      {"Mail", "e-mail library"},
      {"Sheet", "PNG image"},
      {"Acme letter", "document editor"},
  };
  for (const auto& c : kCases) {
    // Both records are emptied for each case, so the counts below belong to one opening.
    boxes.clear();
    opened.clear();
    MakeCurrent(list, c.row);
    ItemNode** current = GetListWindowCurrentItemRef(list);
    ASSERT_TRUE(current && *current);
    const int result = OpenDocumentRow(list, *current);
    if (!c.told) {
      EXPECT_EQ(result, 1) << c.row;
      EXPECT_EQ(opened.size(), 1u) << c.row;
      EXPECT_TRUE(boxes.empty()) << c.row;
    } else {
      EXPECT_EQ(result, 0) << c.row;
      EXPECT_TRUE(opened.empty()) << c.row;
      // Fatal, because boxes.front() on the next line needs an element.
      ASSERT_EQ(boxes.size(), 1u) << c.row;
      EXPECT_NE(boxes.front().find(c.told), std::string::npos) << boxes.front();
    }
  }
  GetDocumentsObjectSeams() = DocumentsObjectSeams{};

  // A document another user deleted meanwhile loses its row, with a message.
  ASSERT_EQ(ReadDocumentByNumber(numbers["Mail"], 0), 0);
  uint32_t length = kDocumentRecordSize;
  char key[256] = {};
  ASSERT_EQ(DeleteRecord(kDocumentFile, DocumentBuffer(), &length, key, 0, Main()), 0);
  boxes.clear();
  MakeCurrent(list, "Mail");
  EXPECT_EQ(OpenDocumentRow(list, *GetListWindowCurrentItemRef(list)), 0);
  const auto names = RowNames(list);
  EXPECT_EQ(std::find(names.begin(), names.end(), "Mail"), names.end());
  // One row fewer than the six loaded: the others must survive the removal.
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(boxes.size(), 1u);
  loader.Reset();
}

// The document store reaches the open window: its current row's number, and a
// changed document's row shown again.
TEST_F(DocumentsWindowTest, TheStoresHooksReachTheOpenWindow) {
  HWND book = MakeBook();
  EntryDocumentsLoader loader;
  HWND list = LoadAllDocuments(loader, book);
  InstallDocumentsWindowHooks();
  EXPECT_EQ(GetCurrentDocumentNumber(), 0) << "no Documents window is open";
  // The hooks find the open window through this slot. It holds host_, the parent in which the list
  // was created.
  SetWindowTableSlot(kKindDocuments, host_);
  MakeCurrent(list, "Acme letter");
  EXPECT_EQ(GetCurrentDocumentNumber(), numbers["Acme letter"]);

  const int32_t offer = numbers["Offer"];  // the newer of the two
  EXPECT_EQ(UpdateDocumentRecord(offer, "ACME", 0, 0, 0, 0, "JPEG image", 0, 0), offer);
  std::vector<std::string> kinds;
  // Collects the kind text of each row that carries the document's number, so one comparison
  // covers two faults: a row added a second time gives two elements, and a row left alone gives
  // the old text.
  PushItemList();
  LoadListWindowList(list);
  for (ItemNode* node = GetFirstItem(); node; node = node->next)
    if (static_cast<const DocumentRow*>(node->data)->number == offer)
      kinds.push_back(static_cast<const DocumentRow*>(node->data)->kindText);
  PopItemList();
  EXPECT_EQ(kinds, (std::vector<std::string>{"JPEG image"})) << "one row, shown again with its new kind";
  EXPECT_EQ(RowNames(list).size(), 6u);

  // The slot and the hooks are global; left in place, they would let a later test's store calls
  // reach a window that no longer exists.
  SetWindowTableSlot(kKindDocuments, HWND());
  SetCurrentDocumentNumberSource(nullptr);
  SetDocumentsWindowRefresh(nullptr);
  SetDocumentPropertiesRun({});
  loader.Reset();
}

// Fault guarded: the kind cell of an open object showed only the object's
// drawing, which is nothing where the desktop has no icon of its type, so a
// document just inserted had an empty kind until the list was rebuilt.
TEST_F(DocumentsWindowTest, TheKindCellOfAnOpenObjectKeepsItsKindText) {
  DocumentRecord record;
  std::memset(&record, 0, sizeof record);
  CopyTextField(record.title, sizeof record.title, "Offer");
  record.documentType = kOleDocument;
  record.documentNumber = 7;
  CopyTextField(DocumentKindText(record), kDocumentKindTextSize, "PDF document");
  ResetItemList();
  ItemNode* node = AppendDocumentRow(record);
  ASSERT_TRUE(node);
  // Without columns each cell is 40 pixels wide; the kind cell starts at 96.
  constexpr int kKindLeft = 96;
  constexpr int kKindRight = 136;
  const struct {
    const char* what;
    int open;
    int drawnWidth;  // what the object's drawing takes at the cell's left
  } kCases[] = {{"closed", 0, 0}, {"open, nothing to draw", 1, 0}, {"open, drawn", 1, 14}};
  for (const auto& c : kCases) {
    GetDocumentsObjectSeams().isOpen = [&c](int32_t) { return c.open; };
    GetDocumentsObjectSeams().drawOpen = [&c](int32_t, HDC, const RECT&) { return c.drawnWidth; };
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 20);
    ASSERT_TRUE(bitmap);
    HBITMAP old = SelectObject(dc, bitmap);
    RECT all{0, 0, 200, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    PaintDocumentRow(HWND(), node, 0, 0, dc, 8, 18, 18, nullptr, 0);
    // The bitmap is taken out of the device context before it is read and deleted; GDI does not
    // delete a bitmap that is still selected.
    SelectObject(dc, old);
    const QImage& image = bitmap->image;
    // With a drawing 14 pixels wide the cell splits at 96 + 14 = 110: columns 96 to 109 must stay
    // blank and the text must show in 110 to 135. With a width of 0 the first part is empty and
    // the whole cell is for text.
    int inked = 0;
    int beforeText = 0;
    for (int y = 0; y < 18; ++y)
      for (int x = kKindLeft; x < kKindRight; ++x)
        if (qGray(image.pixel(x, y)) < 128) ++(x < kKindLeft + c.drawnWidth ? beforeText : inked);
    EXPECT_GT(inked, 0) << c.what << ": the kind text is drawn";
    EXPECT_EQ(beforeText, 0) << c.what << ": the text follows the object's drawing";
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  GetDocumentsObjectSeams() = DocumentsObjectSeams{};
  FreeItemList();
}

// Fault guarded: a new or changed document went into the open list whatever
// the list's Show All, filter and the user's access, and the next reload
// (another entry and back, a filter) took it out again. What the store's
// refresh shows is what the window's own reading lists.
TEST_F(DocumentsWindowTest, ARefreshedRowIsOneTheNextReloadListsToo) {
  // Each case pairs what the window shows with a new document. For example, a company document
  // seen from contact 1 is listed with Show All on, while contact 1's document seen from the
  // company with Show All off is not.
  const struct {
    const char* what;
    bool showAll;
    int bookRow;       // 0 ACME, 1 ACME's contact 1
    uint16_t contact;  // of the new document
    int filter;
    const char* owner;
    uint16_t ownerMode;
    bool listed;
  } kCases[] = {
      {"another contact's, Show All off", false, 0, 1, kDocumentsAll, "ANN", 0, false},
      {"the company's, seen from a contact with Show All on", true, 1, 0, kDocumentsAll, "ANN", 0, true},
      {"the company's, Show All off", false, 0, 0, kDocumentsAll, "ANN", 0, true},
      {"the contact's own, Show All off", false, 1, 1, kDocumentsAll, "ANN", 0, true},
      {"an object while e-mail is listed", false, 0, 0, kDocumentsEmail, "ANN", 0, false},
      {"an object while objects are listed", false, 0, 0, kDocumentsOleObjects, "ANN", 0, true},
      {"another user's private one", false, 0, 0, kDocumentsAll, "BOB", 1, false},
  };
  addressBookRights = 0;  // without the right to see others' private records
  HWND book = MakeBook();
  InstallDocumentsWindowHooks();
  int made = 0;
  for (const auto& c : kCases) {
    SelectBookRow(c.bookRow);
    // Each case has a window of its own, the open Documents window.
    HWND view = CreateWindowEx(0, "TestDocumentsHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, HWND(top_), 3);
    // Set before the document is created, so that the store's refresh finds this case's window.
    SetWindowTableSlot(kKindDocuments, view);
    EntryDocumentsLoader loader;
    HWND list = CreateDocumentsList(view);
    loader.Restart(list, c.filter, c.showAll);
    LoadAll(loader, list, book, kLoaderForceRestart);
    // Documents of earlier cases stay in the folder, so a new name for each case keeps the count
    // to this case's document.
    const std::string name = "New " + std::to_string(++made);
    AddDocument({"ACME", c.contact, name.c_str(), kOleDocument, 15, c.owner, c.ownerMode});
    ASSERT_EQ(UpdateDocumentRecord(numbers[name], "ACME", c.contact, 0, 1, 0, "PDF document", 0, 0), numbers[name]);
    // Taken before any reload, so the new name can be here only through the refresh.
    const auto refreshed = RowNames(list);
    EXPECT_EQ(std::count(refreshed.begin(), refreshed.end(), name), c.listed ? 1 : 0) << c.what;
    LoadAll(loader, list, book, kLoaderForceRestart);
    // Whole lists are compared, so the refreshed row must also stand at the place the reload gives
    // it, and no other row may differ.
    EXPECT_EQ(RowNames(list), refreshed) << c.what;
    loader.Reset();
    // The slot is cleared before the window is destroyed, so the table never names a window that
    // is gone.
    SetWindowTableSlot(kKindDocuments, HWND());
    DestroyWindow(view);
  }
  SetCurrentDocumentNumberSource(nullptr);
  SetDocumentsWindowRefresh(nullptr);
  SetDocumentPropertiesRun({});
}

// The properties screen changes the record it is given only on OK.
TEST_F(DocumentsWindowTest, ThePropertiesScreenChangesTheNameOnlyOnOk) {
  using tasks_test::ScreenDriver;
  DocumentRecord record;
  std::memset(&record, 0, sizeof record);
  CopyTextField(record.title, sizeof record.title, "Before");
  record.documentDateValue = {2026, 12, 10};
  record.documentTimeValue = {9, 0, 0};
  CopyTextField(record.owner, sizeof record.owner, "ANN");
  {
    // Each driver lives in its own block, so its handler is gone before the next screen is run.
    ScreenDriver driver({[](HWND screen) {
      SetDlgItemText(screen, 102, "Typed, then cancelled");
      ScreenDriver::Click(screen, IDCANCEL);
    }});
    EXPECT_EQ(RunDocumentPropertiesDialog({}, record), 0);
  }
  EXPECT_STREQ(record.title, "Before");
  {
    ScreenDriver driver({[](HWND screen) {
      SetDlgItemText(screen, 102, "After");
      ScreenDriver::Click(screen, IDOK);
    }});
    EXPECT_EQ(RunDocumentPropertiesDialog({}, record), 1);
    // Shows that the screen really appeared and was answered, rather than the call returning 1
    // without it.
    EXPECT_EQ(driver.Handled(), 1);
  }
  EXPECT_STREQ(record.title, "After");
  // OK writes the name and must leave a date the user did not touch as it was.
  EXPECT_EQ(int32_t{record.documentDateValue.day}, 10);
}

// Needs no folder or window, as DocumentTypePasses decides from the filter and the type alone. The
// object filter takes two types, OLE and automation documents.
TEST(DocumentsFilterTest, TypesOfEachFilter) {
  struct Case {
    int filter;
    uint16_t type;
    bool passes;
  };
  const Case cases[] = {
      {kDocumentsCorvantix, kEditorDocument, true}, {kDocumentsCorvantix, kOleDocument, false},
      {kDocumentsOleObjects, kOleDocument, true},   {kDocumentsOleObjects, kAutomationDocument, true},
      {kDocumentsOleObjects, kMailDocument, false}, {kDocumentsEmail, kMailDocument, true},
      {kDocumentsEmail, kEditorDocument, false},    {kDocumentsAll, kMailDocument, true},
      // Types outside 1 to 4 pass every filter.
      {kDocumentsEmail, kLibraryDocument, true},    {kDocumentsCorvantix, 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(DocumentTypePasses(c.filter, c.type), c.passes) << c.filter << " " << c.type;
}

}  // namespace
