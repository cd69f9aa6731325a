#include "framework/entry_row_head.h"
#include "mail/account_stores.h"
#include "mail/email_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>

#include "core/file_paths.h"
#include "core/programs.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "data/tests/records_fixture.h"
#include "framework/list_window.h"
#include "platform/ui/window_classes.h"
#include "framework/item_list.h"
#include "core/memory.h"
#include "framework/base_view.h"
#include "framework/window_table.h"
#include "mail/mail_layer.h"
#include "mail_test_support.h"
#include "platform/registry/registry.h"
#include "platform/ui/app.h"
#include "platform/ui/document.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "platform/ui/frames.h"
#include "mail/maildir.h"
#include "mail/entry_lookup.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/user_file_record.h"
#include "mail/email_list.h"
#include "mail/email_preferences.h"
#include "mail/imap_store.h"
#include "mail/mail_passwords.h"
#include "platform/ui/cursors.h"
#include "preferences/page_settings.h"
#include "test_dovecot.h"
#include "framework/framework_seams.h"
#include "mail/entry_mail.h"
#include "mail/email_message_dialog.h"
#include "mail/message_documents.h"
#include "oledocs/document_insert.h"
#include "mail/email_message.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "data/record_calls.h"
#include "tasks/document_records.h"
#include "tasks/documents_window_list.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

class TestMainFrame : public CMDIFrameWnd {};

void Pump() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Once a modal screen is up, hands it to `act`, which closes it.
void WhenScreenShows(std::function<void(HWND)> act) {
  QTimer::singleShot(10, [act = std::move(act)]() mutable {
    QWidget* screen = QApplication::activeModalWidget();
    if (screen == nullptr) {
      WhenScreenShows(std::move(act));
      return;
    }
    act(HWND(screen));
  });
}

// The files a message saved as a document of an entry touches.
constexpr DataFileNumber kSavingFiles[] = {kEntryFile, kFieldValueFile, kDefinitionFile, kDocumentFile};

// Gives `host` a list window of one entry row, `id` shown as `name`.
void AddOneEntryRowList(HWND host, const char* id, const char* name) {
  ASSERT_TRUE(PushItemList());
  ResetItemList();
  char* data = static_cast<char*>(AllocateMemory(40));
  std::memset(data, 0, 40);
  SetRowEntryId(data, id);
  AppendItem(name, data);
  ListWindowCreation creation;
  creation.columnCount = 1;
  CreateListWindow(host, creation);
  ResetItemList();
  ASSERT_TRUE(PopItemList());
}

class EmailWindowTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    if (HasFatalFailure()) return;
    // The window's texts are the program's own.
    CloseTextStore();
    SetProgramFolder(CRV_PROGRAM_DIR);
    ASSERT_EQ(OpenTextStore(), 0);
    ASSERT_TRUE(registry_.isValid());
    SetRegistryFolder(registry_.path());
    ASSERT_TRUE(mail_.isValid());
    maildir_ = mail_.path().toStdString();
    for (const char* sub : {"new", "cur", "tmp"}) QDir().mkpath(QString::fromStdString(maildir_ + "/" + sub));
    MailAccount account;
    account.name = "local";
    account.maildir = maildir_;
    MailLayer::Instance().StartWithAccount(account);
    ClearWindowTable();
    app_ = std::make_unique<CWinApp>();
    main_ = new TestMainFrame;
    app_->m_pMainWnd = main_;
    app_->AddDocTemplate(CreateEmailTemplate(146));
    main_->resize(900, 600);
    main_->show();
    SetMainFrameWindowSource([this] { return HWND(main_); });
  }
  void TearDown() override {
    if (CEmailView* view = OpenEmailView()) Close(view);
    SetMainFrameWindowSource({});
    delete main_;
    app_.reset();
    Pump();
    ClearWindowTable();
    MailLayer::Instance().StopMailSystem();
    RecordsTest::TearDown();
  }

  CEmailView* OpenWindow() {
    app_->GetDocTemplates().front()->OpenDocumentFile({});
    Pump();
    return OpenEmailView();
  }
  static void Close(CEmailView* view) {
    if (CFrameWnd* frame = view->GetParentFrame()) frame->SendMessage(WM_CLOSE, 0, 0);
    Pump();
  }
  void Deliver(const std::string& file, const std::string& subject, const std::string& date) {
    WriteWholeFile(maildir_ + "/" + file, "From: Ann <ann@example.com>\r\nSubject: " + subject + "\r\nDate: " + date +
                                              "\r\n\r\nText\r\n");
  }
  static std::string Caption(CEmailView* view) { return view->GetDocument()->GetTitle(); }
  // The files a message is saved with, open, and the entry SMITH ("Smith & Sons")
  // with `address` in its e-mail field.
  void OpenSmithWithAddress(const char* address) {
    for (DataFileNumber file : kSavingFiles) ASSERT_EQ(Open(file), 0);
    ASSERT_EQ(EnsureEmailFieldDefinition(Main()), 0);
    char fieldName[64] = {};
    const uint16_t field = GetEmailFieldNumber(fieldName);
    InsertTestEntry("SMITH", 0, "Smith & Sons");
    FieldValueRecord value{};
    InitFieldValueRecord(kTextFieldValue, &value);
    value.entry = MakeEntryKey("SMITH", 0);
    value.fieldNumber = field;
    CopyTextField(value.textValue, sizeof value.textValue, address);
    uint32_t length = kFieldValueRecordSize;
    char key[kFieldValueKeySize] = {};
    ASSERT_EQ(InsertRecord(kFieldValueFile, &value, &length, key, 0, Main()), 0);
  }

  QTemporaryDir registry_;
  QTemporaryDir mail_;
  std::string maildir_;
  std::unique_ptr<CWinApp> app_;
  TestMainFrame* main_ = nullptr;
};

TEST_F(EmailWindowTest, TreeWidthAndItsShare) {
  EXPECT_EQ(ReadFolderTreeWidth(), 180);
  WriteFolderTreeWidth(1);
  EXPECT_EQ(ReadFolderTreeWidth(), 180);
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  QWidget* frame = view->GetParentFrame()->GetWidget();
  // The view fills its frame: the frame is sized so that the view is 600 and then
  // 300 wide.
  auto viewWidth = [&](int width) {
    frame->resize(frame->width() + width - view->width(), 500);
    Pump();
    ASSERT_EQ(view->width(), width);
  };
  EXPECT_EQ(view->FolderTreeWidth(), 180);
  viewWidth(600);
  const int tree = view->FolderTreeWidth();
  viewWidth(300);
  EXPECT_NEAR(view->FolderTreeWidth(), tree / 2, 2);
  Close(view);
  EXPECT_NEAR(ReadFolderTreeWidth(), tree / 2, 2);
}

TEST_F(EmailWindowTest, FiltersNameWhatTheListShows) {
  Deliver("new/1700000001.a", "One", "Mon, 14 Dec 2026 10:00:00 +0000");
  Deliver("cur/1700000002.b:2,S", "Two", "Tue, 01 Dec 2026 10:00:00 +0000");
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->Store(), nullptr);
  EXPECT_EQ(Caption(view), "E-mail [Inbox (All Messages: 2)]");
  view->UnreadBox()->setChecked(true);
  Pump();
  EXPECT_EQ(Caption(view), "E-mail [Inbox (All Unread Messages: 1)]");
  view->UnreadBox()->setChecked(false);
  view->SendMessage(WM_COMMAND, kShowOrders, 0);
  Pump();
  EXPECT_EQ(Caption(view), "E-mail [Inbox (All E-Commerce Orders: 0)]");
  view->SendMessage(WM_COMMAND, kShowAllMessages, 0);
  // The current entry's Inbox with no entry filters on one blank: nothing shows.
  view->SelectFolderSlot(kEntryInboxSlot);
  Pump();
  EXPECT_EQ(GetListWindowData(view->GetListWindow())->list.count, 0);
  EXPECT_EQ(view->CurrentEntryItemText(), "No Address Book Entry");
}

// The list settings are read from and written to the message list, which lies
// after the view's bar and folder tree.
TEST_F(EmailWindowTest, TheWindowsListIsTheMessageList) {
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(GetKindListWindow(kKindEmail), view->GetListWindow());
}

TEST_F(EmailWindowTest, DeleteTakesTheCurrentMessage) {
  Deliver("new/1700000001.a", "One", "Mon, 14 Dec 2026 10:00:00 +0000");
  Deliver("new/1700000002.a", "Two", "Mon, 14 Dec 2026 11:00:00 +0000");
  std::vector<std::string> boxes;
  auto previous = SetMessageBoxAnswerSink([&boxes](const MessageBoxRequest& request) {
    boxes.push_back(request.text);
    return 6;
  });
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  HWND list = view->GetListWindow();
  ASSERT_EQ(GetListWindowData(list)->list.count, 2);
  view->SendMessage(WM_COMMAND, kDeleteMessagesCommand, 0);
  Pump();
  SetMessageBoxAnswerSink(previous);
  EXPECT_EQ(GetListWindowData(list)->list.count, 1);
  EXPECT_EQ(ListMaildirMessages(maildir_).size(), 1u);
  EXPECT_EQ(boxes.size(), 1u);
}

// Save All keeps every message whose sender is an entry's address as a document of
// that entry, and with the preference to delete saved mail the message goes.
TEST_F(EmailWindowTest, SaveAllKeepsLinkedMessagesAsDocuments) {
  for (DataFileNumber file : kSavingFiles) ASSERT_EQ(Open(file), 0);
  ASSERT_EQ(EnsureEmailFieldDefinition(Main()), 0);
  char fieldName[64] = {};
  const uint16_t field = GetEmailFieldNumber(fieldName);
  ASSERT_NE(field, 0);
  InsertTestEntry("ACME", 0, "Acme Ltd");
  FieldValueRecord value{};
  InitFieldValueRecord(kTextFieldValue, &value);
  value.entry = MakeEntryKey("ACME", 0);
  value.fieldNumber = field;
  CopyTextField(value.textValue, sizeof value.textValue, "ann@example.com");
  uint32_t length = kFieldValueRecordSize;
  char key[kFieldValueKeySize] = {};
  ASSERT_EQ(InsertRecord(kFieldValueFile, &value, &length, key, 0, Main()), 0);
  GetFrameworkSeams().rightsWord = [](int) { return 0xFFFFu; };
  Deliver("new/1700000001.a", "Prices", "Mon, 14 Dec 2026 10:00:00 +0000");
  WriteWholeFile(maildir_ + "/new/1700000002.a",
                 "From: Bob <bob@other.example>\r\nSubject: Hello\r\nDate: Mon, 14 Dec 2026 11:00:00 +0000\r\n\r\nHi\r\n");
  std::vector<std::string> boxes;
  auto previous = SetMessageBoxAnswerSink([&boxes](const MessageBoxRequest& request) {
    boxes.push_back(request.text);
    return 1;
  });
  auto documents = [this] {
    std::vector<std::string> titles;
    auto record = std::make_unique<DocumentRecord>();
    char documentKey[256] = {};
    uint32_t size = kDocumentRecordSize;
    int status = GetRecord(rm::kGetFirst, kDocumentFile, record.get(), &size, documentKey, 0, kNoLock, Main());
    while (status == 0) {
      if (record->documentType == kMailDocument)
        titles.push_back(std::string(record->entry.IDentification) + " " + record->title);
      size = kDocumentRecordSize;
      status = GetRecord(rm::kGetNext, kDocumentFile, record.get(), &size, documentKey, 0, kNoLock, Main());
    }
    return titles;
  };
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  HWND list = view->GetListWindow();
  ASSERT_EQ(GetListWindowData(list)->list.count, 2);
  view->SendMessage(WM_COMMAND, kSaveAllCommand, 0);
  Pump();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "1 messages were saved as Documents, 0 messages were deleted.");
  EXPECT_EQ(documents(), (std::vector<std::string>{"ACME Prices"}));

  WriteSetting(UserRecordBuffer.bytes, kDeleteAfterSavingOffset, 2, 1);
  view->SendMessage(WM_COMMAND, kSaveAllCommand, 0);
  Pump();
  WriteSetting(UserRecordBuffer.bytes, kDeleteAfterSavingOffset, 2, 0);
  SetMessageBoxAnswerSink(previous);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "1 messages were saved as Documents, 1 messages were deleted.");
  EXPECT_EQ(GetListWindowData(list)->list.count, 1);
  EXPECT_EQ(ListMaildirMessages(maildir_).size(), 1u);
  EXPECT_EQ(documents().size(), 2u);
  Close(view);
  GetFrameworkSeams().rightsWord = nullptr;
  for (DataFileNumber file : kSavingFiles) CloseDataFile(file, Main());
}

// A message dropped on an entry whose address is the sender's in other letters:
// the screen offers no replacement, ticks the save box and shows the entry's
// name with its ampersand; OK and the Save Document screen keep the message as a
// document of the entry, and the message keeps its own link.
TEST_F(EmailWindowTest, DroppedMessageIsSavedForTheEntry) {
  ASSERT_NO_FATAL_FAILURE(OpenSmithWithAddress("ANN@Example.com"));
  GetFrameworkSeams().rightsWord = [](int) { return 0xFFFFu; };
  const ResourceModule* previousDialogs = SetDialogResourceModule(GetResourceModule());
  const UnattendedMode previousMode = SetUnattendedMode(UnattendedMode::kOff);
  Deliver("new/1700000001.a", "Prices", "Mon, 14 Dec 2026 10:00:00 +0000");
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  ItemNode** current = view->CurrentRow();
  ASSERT_TRUE(current && *current);
  EmailMessage* message = MailStore::RowMessage(*current);
  const EntryKey ownLink = message->linkedEntry();

  // The Address Book row dropped on: its data begins with the entry's key.
  std::vector<char> block(sizeof(ItemNode) + sizeof "Smith & Sons", 0);
  auto* target = reinterpret_cast<ItemNode*>(block.data());
  std::strcpy(target->name, "Smith & Sons");
  char data[40] = {};
  SetRowEntryId(data, "SMITH");
  target->data = data;

  bool replaceEnabled = true, saveChecked = false, saveScreen = false;
  std::string saveLabel, dropLabel;
  std::function<void()> answer = [&] {
    QWidget* screen = QApplication::activeModalWidget();
    if (!screen) {
      QTimer::singleShot(10, answer);
      return;
    }
    const HWND dialog(screen);
    if (GetDlgItem(dialog, kAddEmailReplaceBox).widget()) {
      replaceEnabled = IsWindowEnabled(GetDlgItem(dialog, kAddEmailReplaceBox));
      saveChecked = IsDlgButtonChecked(dialog, kAddEmailSaveBox) != 0;
      saveLabel = GetDlgItemText(dialog, kAddEmailSaveBox);
      dropLabel = GetDlgItemText(dialog, kAddEmailDropRadio);
      SendCommand(dialog, IDOK, BN_CLICKED, GetDlgItem(dialog, IDOK));
      QTimer::singleShot(10, answer);
    } else {
      saveScreen = true;
      SendCommand(dialog, IDOK, BN_CLICKED, GetDlgItem(dialog, IDOK));
    }
  };
  QTimer::singleShot(10, answer);
  DropEmailOnEntry(*view->Store(), *current, HWND(), target, true);
  SetUnattendedMode(previousMode);
  SetDialogResourceModule(previousDialogs);
  EXPECT_FALSE(replaceEnabled);
  EXPECT_TRUE(saveChecked);
  EXPECT_EQ(saveLabel, "&Save this E-mail as a document for Smith && Sons");
  EXPECT_EQ(dropLabel, "&Drop to Smith && Sons");
  EXPECT_TRUE(saveScreen);
  auto record = std::make_unique<DocumentRecord>();
  char documentKey[256] = {};
  uint32_t size = kDocumentRecordSize;
  std::vector<std::string> saved;
  int status = GetRecord(rm::kGetFirst, kDocumentFile, record.get(), &size, documentKey, 0, kNoLock, Main());
  while (status == 0) {
    if (record->documentType == kMailDocument) saved.push_back(record->entry.IDentification);
    size = kDocumentRecordSize;
    status = GetRecord(rm::kGetNext, kDocumentFile, record.get(), &size, documentKey, 0, kNoLock, Main());
  }
  EXPECT_EQ(saved, std::vector<std::string>{"SMITH"});
  EXPECT_EQ(std::memcmp(&message->linkedEntry(), &ownLink, sizeof ownLink), 0);
  Close(view);
  GetFrameworkSeams().rightsWord = nullptr;
  for (DataFileNumber file : kSavingFiles) CloseDataFile(file, Main());
}

// Fault guarded: a message dropped on the Documents list did nothing, the list
// refusing every message. The list takes a message while it shows an entry and
// the user may add documents; the drop files the message as a document of that
// entry after the Save Document screen, as Save to <entry> does. Refused, or
// without the right, nothing is filed, and the operation itself says why.
TEST_F(EmailWindowTest, AMessageDroppedOnTheDocumentsListIsFiledForItsEntry) {
  for (DataFileNumber file : kSavingFiles) ASSERT_EQ(Open(file), 0);
  InsertTestEntry("NEWCO", 0, "New Company");
  bool mayAdd = true;
  GetFrameworkSeams().rightsWord = [&mayAdd](int word) { return word == 5 && !mayAdd ? 0xFFFDu : 0xFFFFu; };
  GetFrameworkSeams().mailStoreOpen = [] { return CurrentMailStore() != nullptr; };
  GetFrameworkSeams().emailAllowsDocumentDrop = &EmailDocumentDropAllowed;
  GetFrameworkSeams().dropEmailRow = &DropEmailRow;
  const ResourceModule* previousDialogs = SetDialogResourceModule(GetResourceModule());
  const UnattendedMode previousMode = SetUnattendedMode(UnattendedMode::kOff);
  std::vector<std::string> boxes;
  auto previousSink = SetMessageBoxAnswerSink([&boxes](const MessageBoxRequest& request) {
    boxes.push_back(request.text);
    return 1;
  });
  Deliver("new/1700000001.a", "Prices", "Mon, 14 Dec 2026 10:00:00 +0000");
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  ItemNode** current = view->CurrentRow();
  ASSERT_TRUE(current && *current);

  // The Address Book's list with its entry, and the Documents window's list.
  WNDCLASS hostClass;
  hostClass.lpszClassName = "DocumentsDropHost";
  // As the Documents view, the host lets a drop make its window the active one
  // and hands its list's events to the list's event procedure.
  hostClass.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_ACTIVATE_DATA_WINDOW) return 1;
    if (m == WM_ENTRY_LIST_EVENT)
      return FireListWindowEvent(HIWORD(wp), HandleFromParam(static_cast<std::intptr_t>(lp)), 0xFFFF, 0, nullptr);
    return DefWindowProc(w, m, wp, lp);
  };
  RegisterClass(hostClass);
  const HWND bookHost = CreateWindowEx(0, "DocumentsDropHost", "", WS_CHILD, 0, 0, 300, 200, HWND(main_), 1);
  const HWND documentsHost = CreateWindowEx(0, "DocumentsDropHost", "", WS_CHILD, 0, 0, 300, 200, HWND(main_), 2);
  AddOneEntryRowList(bookHost, "NEWCO", "New Company");
  ASSERT_FALSE(HasFatalFailure());
  SetWindowTableSlot(kKindAddressBook, bookHost);
  const HWND documents = CreateDocumentsList(documentsHost);
  ASSERT_TRUE(documents);
  SetWindowTableSlot(kKindDocuments, documentsHost);
  ASSERT_EQ(GetListWindowKind(documents), kKindDocuments);

  const HWND messages = view->GetListWindow();
  SetDragItem(messages, *current);
  SetDragSourceKindValue(kKindEmail);
  auto mailDocuments = [this] {
    int count = 0;
    auto record = std::make_unique<DocumentRecord>();
    char documentKey[256] = {};
    uint32_t size = kDocumentRecordSize;
    int status = GetRecord(rm::kGetFirst, kDocumentFile, record.get(), &size, documentKey, 0, kNoLock, Main());
    for (; status == 0; status = GetRecord(rm::kGetNext, kDocumentFile, record.get(), &size, documentKey, 0,
                                           kNoLock, Main())) {
      if (record->documentType == kMailDocument && std::string(record->entry.IDentification) == "NEWCO") ++count;
      size = kDocumentRecordSize;
    }
    return count;
  };
  const LPARAM point = MAKELPARAM(40, 10);
  const auto query = [&] {
    return SendMessage(documents, WM_DRAG_QUERY_DROP, static_cast<WPARAM>(HandleToParam(messages)), point);
  };
  const struct {
    const char* what;
    const char* shownEntry;
    bool mayAdd;
    bool accepted;
  } cases[] = {{"no entry shown", "", true, false},
               {"no right to add documents", "NEWCO", false, false},
               {"the entry shown, the right held", "NEWCO", true, true}};
  for (const auto& c : cases) {
    std::snprintf(DocumentsShownEntryId, sizeof DocumentsShownEntryId, "%s", c.shownEntry);
    DocumentsShownContact = 0;
    mayAdd = c.mayAdd;
    EXPECT_EQ(query(), c.accepted ? 1 : 0) << c.what;
  }

  bool saveScreen = false;
  std::function<void()> answer = [&] {
    QWidget* screen = QApplication::activeModalWidget();
    if (!screen) {
      QTimer::singleShot(10, answer);
      return;
    }
    saveScreen = GetDlgItemText(HWND(screen), kSaveDocumentNameField) == "Prices";
    SendCommand(HWND(screen), IDOK, BN_CLICKED, GetDlgItem(HWND(screen), IDOK));
  };
  QTimer::singleShot(10, answer);
  SendMessage(documents, WM_DRAG_DROP, 0, point);
  Pump();
  EXPECT_TRUE(saveScreen);
  EXPECT_EQ(mailDocuments(), 1);

  // The right taken away after the list accepted: the drop files nothing and says
  // why (nobody there to answer a screen from here on).
  SetUnattendedMode(previousMode);
  mayAdd = false;
  boxes.clear();
  DropEmailRow(kKindDocuments, documents, nullptr);
  EXPECT_EQ(mailDocuments(), 1);
  EXPECT_EQ(boxes, std::vector<std::string>{"You do not have the right to add documents."});

  ClearDragItem();
  SetDragSourceKindValue(-1);
  DocumentsShownEntryId[0] = '\0';
  DocumentsShownContact = kNoDocumentsContact;
  SetWindowTableSlot(kKindDocuments, HWND());
  SetWindowTableSlot(kKindAddressBook, HWND());
  SetMessageBoxAnswerSink(previousSink);
  SetDialogResourceModule(previousDialogs);
  Close(view);
  for (const HWND host : {documentsHost, bookHost}) DestroyWindow(host);
  GetFrameworkSeams().rightsWord = nullptr;
  GetFrameworkSeams().mailStoreOpen = nullptr;
  GetFrameworkSeams().emailAllowsDocumentDrop = nullptr;
  GetFrameworkSeams().dropEmailRow = nullptr;
  for (DataFileNumber file : kSavingFiles) CloseDataFile(file, Main());
}

// An Address Book entry row dropped on the message list starts a message to the
// entry's address, from the Address Book, Contacts and Related Entries windows;
// a row of another window starts none.
TEST_F(EmailWindowTest, AnEntryDroppedOnTheListStartsAMessageToIt) {
  ASSERT_NO_FATAL_FAILURE(OpenSmithWithAddress("orders@smith.example"));
  GetFrameworkSeams().mailStoreOpen = [] { return CurrentMailStore() != nullptr; };
  std::vector<MailItem> composed;
  MailLayer::Instance().SetComposeHook([&composed](MailItem& item) {
    composed.push_back(item);
    return false;
  });
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);

  // The dragged row: an entry row of another window's list.
  WNDCLASS hostClass;
  hostClass.lpszClassName = "DropSourceHost";
  hostClass.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); };
  RegisterClass(hostClass);
  const HWND sourceHost = CreateWindowEx(0, "DropSourceHost", "", WS_CHILD, 0, 0, 300, 200, HWND(main_), 1);
  AddOneEntryRowList(sourceHost, "SMITH", "Smith & Sons");
  ASSERT_FALSE(HasFatalFailure());
  const HWND source = GetFirstChildWindow(sourceHost);
  ASSERT_TRUE(source);
  SetDragItem(source, GetListWindowData(source)->list.head);

  const HWND list = view->GetListWindow();
  const LPARAM point = MAKELPARAM(40, 10);
  const struct {
    int sourceKind;
    bool composed;
  } cases[] = {{kViewAddressBook, true}, {kViewContacts, true}, {kViewRelatedEntries, true}, {kViewNotes, false}};
  for (const auto& c : cases) {
    composed.clear();
    SetDragSourceKindValue(c.sourceKind);
    EXPECT_EQ(SendMessage(list, WM_DRAG_QUERY_DROP, static_cast<WPARAM>(HandleToParam(source)), point), 1)
        << c.sourceKind;
    SendMessage(list, WM_DRAG_DROP, 0, point);
    Pump();
    ASSERT_EQ(composed.size(), c.composed ? 1u : 0u) << c.sourceKind;
    if (!c.composed) continue;
    ASSERT_EQ(composed[0].recipients.size(), 1u);
    EXPECT_EQ(composed[0].recipients[0].address, "orders@smith.example");
    EXPECT_EQ(composed[0].recipients[0].type, kRecipientTo);
  }
  ClearDragItem();
  SetDragSourceKindValue(-1);
  MailLayer::Instance().SetComposeHook({});
  GetFrameworkSeams().mailStoreOpen = nullptr;
  Close(view);
  for (DataFileNumber file : kSavingFiles) CloseDataFile(file, Main());
}

// Saving a message for the Address Book's current entry, which has no address
// yet: the Save Document screen, then the sender's address becomes the entry's.
TEST_F(EmailWindowTest, SaveToCurrentEntryGivesItTheSendersAddress) {
  for (DataFileNumber file : kSavingFiles) ASSERT_EQ(Open(file), 0);
  ASSERT_EQ(EnsureEmailFieldDefinition(Main()), 0);
  char fieldName[64] = {};
  const uint16_t field = GetEmailFieldNumber(fieldName);
  InsertTestEntry("NEWCO", 0, "New Company");
  GetFrameworkSeams().rightsWord = [](int) { return 0xFFFFu; };
  SetDocumentEntrySource([] { return MakeEntryKey("NEWCO", 0); });
  const ResourceModule* previousDialogs = SetDialogResourceModule(GetResourceModule());
  const UnattendedMode previousMode = SetUnattendedMode(UnattendedMode::kOff);
  Deliver("new/1700000001.a", "Prices", "Mon, 14 Dec 2026 10:00:00 +0000");
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  std::string offered;
  std::function<void()> answer = [&] {
    QWidget* screen = QApplication::activeModalWidget();
    if (!screen) {
      QTimer::singleShot(10, answer);
      return;
    }
    offered = GetDlgItemText(HWND(screen), kSaveDocumentNameField);
    SendCommand(HWND(screen), IDOK, BN_CLICKED, GetDlgItem(HWND(screen), IDOK));
  };
  QTimer::singleShot(10, answer);
  view->SendMessage(WM_COMMAND, kSaveToCurrentEntryCommand, 0);
  Pump();
  SetUnattendedMode(previousMode);
  SetDialogResourceModule(previousDialogs);
  EXPECT_EQ(offered, "Prices");
  EXPECT_EQ(ReadUserFieldText(MakeEntryKey("NEWCO", 0), field, 119), "ann@example.com");
  Close(view);
  SetDocumentEntrySource({});
  GetFrameworkSeams().rightsWord = nullptr;
  for (DataFileNumber file : kSavingFiles) CloseDataFile(file, Main());
}

// The message screen over a message of the list answers through the list: Reply
// writes to the sender; Reply All waits for a store that keeps recipients.
TEST_F(EmailWindowTest, MessageScreenRepliesThroughTheList) {
  const ResourceModule* previousDialogs = SetDialogResourceModule(GetResourceModule());
  const UnattendedMode previousMode = SetUnattendedMode(UnattendedMode::kOff);
  std::vector<MailItem> composed;
  MailLayer::Instance().SetComposeHook([&composed](MailItem& item) {
    composed.push_back(item);
    return false;
  });
  Deliver("new/1700000001.a", "Prices", "Mon, 14 Dec 2026 10:00:00 +0000");
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  ItemNode** current = view->CurrentRow();
  ASSERT_TRUE(current && *current);
  ASSERT_TRUE(view->Store()->FetchFullMessage(*current));
  bool replyAll = true, reply = false;
  std::function<void()> answer = [&] {
    QWidget* screen = QApplication::activeModalWidget();
    if (!screen) {
      QTimer::singleShot(10, answer);
      return;
    }
    const HWND dialog(screen);
    replyAll = IsWindowEnabled(GetDlgItem(dialog, kMessageReplyAllButton));
    reply = IsWindowEnabled(GetDlgItem(dialog, kMessageReplyButton));
    SendCommand(dialog, kMessageReplyButton, BN_CLICKED, GetDlgItem(dialog, kMessageReplyButton));
  };
  QTimer::singleShot(10, answer);
  view->ShowMessageScreen(*MailStore::RowMessage(*current), *current);
  SetUnattendedMode(previousMode);
  SetDialogResourceModule(previousDialogs);
  MailLayer::Instance().SetComposeHook({});
  EXPECT_FALSE(replyAll);
  EXPECT_TRUE(reply);
  ASSERT_EQ(composed.size(), 1u);
  EXPECT_EQ(composed[0].subject, "RE: Prices");
  ASSERT_EQ(composed[0].recipients.size(), 1u);
  EXPECT_EQ(composed[0].recipients[0].address, "ann@example.com");
  Close(view);
}

// Regression: with the preference to read with the desktop's mail program, a
// message the desktop could not be given (no file for it, or no program took
// it) showed nothing at all. The program's own screen shows it then.
TEST_F(EmailWindowTest, AMessageTheDesktopCannotOpenShowsInTheProgramsScreen) {
  const ResourceModule* previousDialogs = SetDialogResourceModule(GetResourceModule());
  const UnattendedMode previousMode = SetUnattendedMode(UnattendedMode::kOff);
  const uint32_t override = ReadSetting(UserRecordBuffer.bytes, kMaildirOverrideOffset, 2);
  WriteSetting(UserRecordBuffer.bytes, kMaildirOverrideOffset, 2, 0);
  WriteSetting(UserRecordBuffer.bytes, kDesktopReadOffset, 2, 1);
  std::vector<std::string> offered;
  UrlOpener previousOpener = SetUrlOpener([&offered](const QUrl& address) {
    offered.push_back(address.toLocalFile().toStdString());
    return false;
  });
  Deliver("new/1700000001.a", "Prices", "Mon, 14 Dec 2026 10:00:00 +0000");
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  ItemNode** current = view->CurrentRow();
  ASSERT_TRUE(current && *current);
  ASSERT_TRUE(view->Store()->FetchFullMessage(*current));
  std::string subject;
  std::function<void()> answer = [&] {
    QWidget* screen = QApplication::activeModalWidget();
    if (!screen) {
      QTimer::singleShot(10, answer);
      return;
    }
    subject = GetDlgItemText(HWND(screen), kMessageSubjectField);
    SendCommand(HWND(screen), IDCANCEL, BN_CLICKED, GetDlgItem(HWND(screen), IDCANCEL));
  };
  QTimer::singleShot(10, answer);
  view->ShowMessageScreen(*MailStore::RowMessage(*current), *current);
  SetUrlOpener(previousOpener);
  WriteSetting(UserRecordBuffer.bytes, kDesktopReadOffset, 2, 0);
  WriteSetting(UserRecordBuffer.bytes, kMaildirOverrideOffset, 2, override);
  SetUnattendedMode(previousMode);
  SetDialogResourceModule(previousDialogs);
  EXPECT_EQ(subject, "Prices");
  Close(view);
}

// The menus ask the view: every command on a message is offered while there is
// one (Process Selected E-Commerce Messages was greyed for want of an answer).
TEST_F(EmailWindowTest, TheMenusOfferTheMessageCommandsWhileThereIsAMessage) {
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  const UINT kCommands[] = {33500, 10026, kMarkAsRead, kMarkAsUnread, 33490, 33408};
  auto offered = [view](UINT command) {
    CCmdUI ui(command);
    return ui.DoUpdate(view) && ui.enableChanged && ui.enabled;
  };
  for (UINT command : kCommands) EXPECT_FALSE(offered(command)) << command << " with no message";
  Deliver("new/1700000001.a", "One", "Mon, 14 Dec 2026 10:00:00 +0000");
  view->SendMessage(WM_COMMAND, kEmailRefreshCommand, 0);
  Pump();
  ASSERT_EQ(GetListWindowData(view->GetListWindow())->list.count, 1);
  for (UINT command : kCommands) EXPECT_TRUE(offered(command)) << command << " with a message";
}

TEST_F(EmailWindowTest, StatusPicturesAndTheMoveCursorAreInTheResources) {
  for (int number : {kStatusUnreadAttached, kStatusUnread, kStatusReadAttached, kStatusRead, 367}) {
    HBITMAP bitmap = LoadBitmap(GetResourceModule(), ResourceId(static_cast<uint32_t>(number)));
    EXPECT_NE(bitmap, nullptr) << number;
    if (bitmap) DeleteObject(bitmap);
  }
  EXPECT_NE(LoadCursorResource(GetResourceModule(), ResourceId::Named("HANDMOVE")), nullptr);
}

// The window over an IMAP account on the test's own Dovecot.
class EmailWindowImapTest : public EmailWindowTest {
 protected:
  void SetUp() override {
    EmailWindowTest::SetUp();
    if (HasFatalFailure()) return;
    const std::string reason = server_.Start(false);
    if (!reason.empty()) GTEST_SKIP() << "no test IMAP server: " << reason;
    ASSERT_TRUE(other_.Connect(server_.Endpoint())) << other_.error();
    MailAccount account;
    account.name = "work";
    account.kind = MailAccountKind::kImap;
    account.address = "ann@example.com";
    account.imapHost = "127.0.0.1";
    account.imapPort = server_.port();
    account.imapUser = TestDovecot::kUser;
    MailLayer::Instance().StartWithAccount(account);
    SetSecretStoreEnabled(false);
    RememberMailPassword(account.name, TestDovecot::kPassword);
    WriteSetting(UserRecordBuffer.bytes, kMaildirOverrideOffset, 2, 0);
  }
  void TearDown() override {
    WriteSetting(UserRecordBuffer.bytes, kMaildirOverrideOffset, 2, 0);
    EmailWindowTest::TearDown();
    MailLayer::Instance().SetPasswordHook(nullptr);
    if (collecting_) SetMessageBoxAnswerSink(previousSink_);
  }
  // Every message box is answered OK and its text kept in boxes_.
  void CollectBoxes() {
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes_.push_back(request.text);
      return 1;
    });
    collecting_ = true;
  }
  // The window over the Inbox, once it lists `rows` messages.
  CEmailView* OpenListing(int rows) {
    CEmailView* view = OpenWindow();
    if (view == nullptr) ADD_FAILURE() << "no E-mail window";
    else EXPECT_EQ(RowCount(view), rows);
    return view;
  }
  static int RowCount(CEmailView* view) { return GetListWindowData(view->GetListWindow())->list.count; }
  void Put(int count, const std::string& folder = "INBOX") {
    for (int i = 0; i < count; ++i)
      ASSERT_TRUE(other_.Append(folder, TestDovecot::Message("bob@example.com", "Note " + std::to_string(i), i), false));
  }
  uint32_t Count(const std::string& folder) {
    ImapFolderStatus status;
    EXPECT_TRUE(other_.Status(folder, &status));
    return status.messages;
  }
  static QPoint Centre(CEmailView* view, int slot) {
    QTreeWidgetItem* item = view->SlotItem(slot);
    return item ? view->FolderTree()->visualItemRect(item).center() : QPoint(-1, -1);
  }

  TestDovecot server_;
  ImapSession other_;
  std::vector<std::string> boxes_;
  MessageBoxAnswerSink previousSink_;
  bool collecting_ = false;
};

TEST_F(EmailWindowImapTest, ShowsTheServersFoldersWithTheirCounts) {
  Put(2);
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(dynamic_cast<ImapMailStore*>(view->Store()), nullptr);
  ASSERT_NE(view->SlotItem(kInboxSlot), nullptr);
  EXPECT_EQ(view->SlotItem(kInboxSlot)->text(0), "Inbox (2)");
  EXPECT_TRUE(view->SlotItem(kInboxSlot)->font(0).bold());
  ASSERT_NE(view->SlotItem(kSentItemsSlot), nullptr);
  EXPECT_EQ(view->SlotItem(kSentItemsSlot)->text(0), "Sent");
  ASSERT_NE(view->SlotItem(kDeletedItemsSlot), nullptr);
  EXPECT_EQ(view->SlotItem(kDeletedItemsSlot)->text(0), "Trash");
  EXPECT_EQ(GetListWindowData(view->GetListWindow())->list.count, 2);
  EXPECT_EQ(Caption(view), "E-mail [Inbox (All Messages: 2)]");
}

// The password the window logged in with is written nowhere: not in the settings
// (accounts among them) and not in the folder's files, the users file among them.
TEST_F(EmailWindowImapTest, ThePasswordStaysOutOfTheSettingsAndTheUsersFile) {
  MailAccount account = *MailLayer::Instance().account();
  account.smtpHost = "127.0.0.1";
  account.smtpUser = TestDovecot::kUser;
  ASSERT_TRUE(WriteMailAccount(account));
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(dynamic_cast<ImapMailStore*>(view->Store()), nullptr);
  ASSERT_NE(view->SlotItem(kInboxSlot), nullptr) << "the login failed";
  Close(view);
  std::vector<std::string> files;
  for (const QString& root : {registry_.path(), QString::fromStdString(DataPath())}) {
    QDirIterator walk(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) files.push_back(walk.next().toStdString());
  }
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files)
    EXPECT_EQ(ReadWholeFile(file).find(TestDovecot::kPassword), std::string::npos) << file;
}

TEST_F(EmailWindowImapTest, TheOverrideReadsTheMailLayersOwnMessages) {
  // The user's record is read when the window opens its files: the setting is
  // made once they are open.
  ASSERT_EQ(OpenEmailWindowFiles(), 0);
  WriteSetting(UserRecordBuffer.bytes, kMaildirOverrideOffset, 2, 1);
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(dynamic_cast<ImapMailStore*>(view->Store()), nullptr);
  EXPECT_EQ(view->SlotItem(kSentItemsSlot), nullptr);
  Close(view);
  CloseEmailWindowFiles(HWND());
}

TEST_F(EmailWindowImapTest, RowsDraggedOntoAFolderMoveOrCopy) {
  Put(2);
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  HWND list = view->GetListWindow();
  ListWindowData* data = GetListWindowData(list);
  ASSERT_EQ(data->list.count, 2);
  const auto previousActive = GetFrameworkSeams().activeDataView;
  GetFrameworkSeams().activeDataView = [view] { return view->GetSafeHwnd(); };
  ASSERT_EQ(GetActiveWindowKind(), kKindEmail);
  SetDragSourceKindValue(kKindEmail);
  SetDragItem(list, data->list.head);
  // The shown folder and the entry section refuse; Trash takes the row.
  EXPECT_FALSE(view->QueryFolderDrop(Centre(view, kInboxSlot)));
  EXPECT_FALSE(view->QueryFolderDrop(Centre(view, kEntryInboxSlot)));
  EXPECT_TRUE(view->QueryFolderDrop(Centre(view, kDeletedItemsSlot)));
  EXPECT_EQ(view->DropTarget(), view->SlotItem(kDeletedItemsSlot));
  // With Ctrl the row is copied.
  EXPECT_TRUE(view->DropOnFolder(Centre(view, kSentItemsSlot), true));
  EXPECT_EQ(view->DropTarget(), nullptr);
  EXPECT_EQ(Count("Sent"), 1u);
  EXPECT_EQ(data->list.count, 2);
  EXPECT_TRUE(view->DropOnFolder(Centre(view, kDeletedItemsSlot), false));
  ClearDragItem();
  EXPECT_EQ(Count("Trash"), 1u);
  EXPECT_EQ(Count("INBOX"), 1u);
  EXPECT_EQ(GetListWindowData(list)->list.count, 1);
  EXPECT_EQ(view->SlotItem(kDeletedItemsSlot)->text(0), "Trash (1)");
  GetFrameworkSeams().activeDataView = previousActive;
}

// Another account's server: its store shows under a root of the account's name,
// lists its own folders and takes no row of the default account's folders.
// Regression: a wrong password was kept for the whole run, and each opening of
// the window tried it again without a word. The refusal is told, the password is
// asked again at once, and the next opening asks too until one is taken.
TEST_F(EmailWindowImapTest, ARefusedPasswordIsAskedAgainNotKept) {
  HoldMailPassword("work", "wrong");
  std::vector<std::string> boxes;
  auto previous = SetMessageBoxAnswerSink([&boxes](const MessageBoxRequest& request) {
    boxes.push_back(request.text);
    return 1;
  });
  std::vector<std::optional<std::string>> answers = {std::nullopt, "still wrong", TestDovecot::kPassword};
  size_t asked = 0;
  MailLayer::Instance().SetPasswordHook([&](const std::string& account) -> std::optional<std::string> {
    EXPECT_EQ(account, "work");
    return asked < answers.size() ? answers[asked++] : std::nullopt;
  });

  // Refused, asked again, cancelled: no mail, and the wrong password is gone.
  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Store(), nullptr);
  EXPECT_EQ(asked, 1u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("did not accept the password"), std::string::npos) << boxes[0];
  EXPECT_FALSE(LookUpMailPassword("work").has_value());
  Close(view);

  // Opened again: asked before trying, refused, asked again, taken.
  view = OpenWindow();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(asked, 3u);
  EXPECT_EQ(boxes.size(), 2u);
  ASSERT_NE(dynamic_cast<ImapMailStore*>(view->Store()), nullptr);
  EXPECT_EQ(LookUpMailPassword("work").value_or(""), TestDovecot::kPassword);
  Close(view);
  SetMessageBoxAnswerSink(previous);
}

// Regression: a password the server stopped taking during the session (changed
// by its administrator) made Check Mail say that the server could not be
// reached, and the old password was tried again on every Check Mail. The refusal
// is told, the password asked again, and the new one lists the mail and is kept.
TEST_F(EmailWindowImapTest, APasswordRefusedOnCheckMailIsAskedAgain) {
  Put(2);
  CollectBoxes();
  const std::string changed = "Changed-5-ann";
  std::vector<std::optional<std::string>> answers = {"still the old one", changed};
  size_t asked = 0;
  MailLayer::Instance().SetPasswordHook([&](const std::string& account) -> std::optional<std::string> {
    EXPECT_EQ(account, "work");
    return asked < answers.size() ? answers[asked++] : std::nullopt;
  });
  CEmailView* view = OpenListing(2);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(asked, 0u);

  // The old sessions end with the server's restart; the next login meets the new password.
  ASSERT_TRUE(server_.ChangePassword(changed));
  other_.Disconnect();
  server_.Stop();
  ASSERT_EQ(server_.Restart(), "");
  ASSERT_TRUE(other_.Connect(server_.Endpoint())) << other_.error();
  ASSERT_TRUE(other_.Append("INBOX", TestDovecot::Message("bob@example.com", "After the change", 9), false));

  view->SendMessage(WM_COMMAND, kDeliverNowCommand, 0);
  Pump();
  EXPECT_EQ(asked, 2u);
  ASSERT_EQ(boxes_.size(), 2u);
  for (const std::string& box : boxes_) EXPECT_NE(box.find("did not accept the password"), std::string::npos) << box;
  EXPECT_EQ(RowCount(view), 3);
  EXPECT_EQ(LookUpMailPassword("work").value_or(""), changed);
}

// Regression: once Check Mail had found the server gone, Check Mail itself was
// greyed (the store counted itself ready only while connected), so the user
// could not try again when the server was back; and the first Check Mail after a
// server came back still said it could not be reached (the old connection's
// unreadable end was not taken as its end). Check Mail stays offered, says that
// the server cannot be reached and keeps the rows, and lists anew as soon as the
// server answers.
TEST_F(EmailWindowImapTest, CheckMailSaysTheServerIsGoneAndStaysOfferedUntilItIsBack) {
  Put(2);
  CollectBoxes();
  CEmailView* view = OpenListing(2);
  ASSERT_NE(view, nullptr);
  auto offered = [view] {
    CCmdUI ui(kDeliverNowCommand);
    return ui.DoUpdate(view) && ui.enableChanged && ui.enabled;
  };
  // Check Mail, after which the list shows `rows` messages and the user has read
  // `box` (nothing when empty).
  auto checkMail = [&](int rows, const std::string& box) {
    ASSERT_TRUE(offered()) << "Check Mail is greyed";
    boxes_.clear();
    view->SendMessage(WM_COMMAND, kDeliverNowCommand, 0);
    Pump();
    if (box.empty()) {
      EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_NE(boxes_[0].find(box), std::string::npos) << boxes_[0];
    }
    EXPECT_EQ(RowCount(view), rows);
  };
  const std::string gone = "The mail server 127.0.0.1 cannot be reached";
  other_.Disconnect();
  server_.Stop();
  // The rows as last seen stay, however often the user tries.
  checkMail(2, gone);
  checkMail(2, gone);

  ASSERT_EQ(server_.Restart(), "");
  ASSERT_TRUE(other_.Connect(server_.Endpoint())) << other_.error();
  ASSERT_TRUE(other_.Append("INBOX", TestDovecot::Message("bob@example.com", "Back again", 7), false));
  checkMail(3, "");
  EXPECT_EQ(view->SlotItem(kInboxSlot)->text(0), "Inbox (3)");

  // Gone and back while the window waited: the first Check Mail lists again.
  other_.Disconnect();
  server_.Stop();
  ASSERT_EQ(server_.Restart(), "");
  ASSERT_TRUE(other_.Connect(server_.Endpoint())) << other_.error();
  ASSERT_TRUE(other_.Append("INBOX", TestDovecot::Message("bob@example.com", "Back once more", 8), false));
  checkMail(4, "");
}

// Opening a message the window has not read yet while the server is away tells
// the user that the server cannot be reached, and why; once it is back the
// message opens.
TEST_F(EmailWindowImapTest, OpeningAMessageWhileTheServerIsGoneSaysSo) {
  Put(1);
  CollectBoxes();
  CEmailView* view = OpenListing(1);
  ASSERT_NE(view, nullptr);
  ItemNode* row = GetListWindowData(view->GetListWindow())->list.head;
  ASSERT_NE(row, nullptr);
  other_.Disconnect();
  server_.Stop();
  boxes_.clear();
  EXPECT_FALSE(view->Store()->FetchFullMessage(row));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].rfind("The mail server 127.0.0.1 cannot be reached, so the message cannot be opened now.\n", 0),
            0u)
      << boxes_[0];
  EXPECT_GT(boxes_[0].size(), std::string("The mail server 127.0.0.1 cannot be reached, so the message cannot be opened now.\n").size())
      << "no reason given";

  ASSERT_EQ(server_.Restart(), "");
  boxes_.clear();
  EXPECT_TRUE(view->Store()->FetchFullMessage(row));
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_NE(MailStore::RowMessage(row)->GetBody().find("Body of Note 0."), std::string::npos);
  Close(view);
}

// The list shows which messages carry attachments before any is opened, as
// opening them finds: a plain message has none, one with a PDF, an HTML-only
// one (its HTML) and a text sent as an attachment have.
TEST_F(EmailWindowImapTest, TheListMarksMessagesWithAttachmentsBeforeTheyAreOpened) {
  const std::string head = "From: bob@example.com\r\nTo: ann@example.com\r\nMIME-Version: 1.0\r\nSubject: ";
  const struct {
    std::string message;
    bool attachments;
  } cases[] = {
      {TestDovecot::Message("bob@example.com", "Plain", 1), false},
      {TestDovecot::MessageWithPdf(2048, 2), true},
      {head + "Only HTML\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Hello</p>\r\n", true},
      {head + "Text attached\r\nContent-Type: multipart/mixed; boundary=XX\r\n\r\n--XX\r\n"
              "Content-Type: text/plain\r\n\r\nSee the notes.\r\n--XX\r\nContent-Type: text/plain; name=notes.txt\r\n"
              "Content-Disposition: attachment; filename=notes.txt\r\n\r\nThe notes.\r\n--XX--\r\n",
       true},
  };
  for (const auto& c : cases) ASSERT_TRUE(other_.Append("INBOX", c.message, false)) << other_.error();
  CollectBoxes();
  CEmailView* view = OpenListing(static_cast<int>(std::size(cases)));
  ASSERT_NE(view, nullptr);
  std::map<std::string, bool> listed, opened;
  std::vector<ItemNode*> rows;
  for (ItemNode* node = GetListWindowData(view->GetListWindow())->list.head; node != nullptr; node = node->next)
    rows.push_back(node);
  for (ItemNode* row : rows) {
    listed[EmailRowText(row, 2)] = (MailStore::RowMessage(row)->GetFlags() & kMailHasAttachments) != 0;
  }
  for (ItemNode* row : rows) {
    ASSERT_TRUE(view->Store()->FetchFullMessage(row));
    opened[EmailRowText(row, 2)] = (MailStore::RowMessage(row)->GetFlags() & kMailHasAttachments) != 0;
  }
  const std::map<std::string, bool> expected = {{"Plain", false},
                                                {std::string(TestDovecot::kPdfSubject).substr(0, 79), true},
                                                {"Only HTML", true},
                                                {"Text attached", true}};
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(opened, expected);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  Close(view);
}

// What the user sees of one message: its row's sender and subject, whether Reply
// is offered on it, and the message screen opened from the list.
struct SeenMessage {
  std::string from;
  std::string subject;
  bool reply = false;
  std::string screenFrom;
  std::string screenSubject;
  bool screenReply = false;
  std::string attachment;
  qint64 attachmentSize = -1;
};

// A message with a ten-megabyte attachment, as a desktop mail program writes it,
// keeps its sender and subject in the list, on Reply and in the message screen,
// whether it was on the server when the window opened or came while it was open,
// and after Check Mail; its attachment arrives whole. (Reported lost; a small
// attachment stands beside it to compare.)
TEST_F(EmailWindowImapTest, AMessageWithATenMegabyteAttachmentKeepsItsSenderAndSubjectEverywhere) {
  constexpr qint64 kSmall = 20 * 1024;
  constexpr qint64 kLarge = 10 * 1024 * 1024;
  ASSERT_TRUE(other_.Append("INBOX", TestDovecot::MessageWithPdf(kSmall, 1), false)) << other_.error();
  ASSERT_TRUE(other_.Append("INBOX", TestDovecot::MessageWithPdf(kLarge, 2), false)) << other_.error();
  const ResourceModule* previousDialogs = SetDialogResourceModule(GetResourceModule());
  const UnattendedMode previousMode = SetUnattendedMode(UnattendedMode::kOff);
  CollectBoxes();
  CEmailView* view = OpenListing(2);
  ASSERT_NE(view, nullptr);
  auto* store = dynamic_cast<ImapMailStore*>(view->Store());
  ASSERT_NE(store, nullptr);
  HWND list = view->GetListWindow();
  // The third comes while the window shows the Inbox: the watcher lists it.
  for (int i = 0; i < 500 && !store->watching(); ++i) Pump();
  ASSERT_TRUE(other_.Append("INBOX", TestDovecot::MessageWithPdf(kLarge, 3), false)) << other_.error();
  QElapsedTimer waited;
  waited.start();
  while (RowCount(view) < 3 && waited.elapsed() < 60000) {
    Pump();
    QThread::msleep(20);
  }
  ASSERT_EQ(RowCount(view), 3) << "the arriving message was not listed";

  auto rowsOf = [&]() {
    std::vector<ItemNode*> rows;
    for (ItemNode* node = GetListWindowData(list)->list.head; node != nullptr; node = node->next) rows.push_back(node);
    return rows;
  };
  std::vector<SeenMessage> seen;
  for (ItemNode* row : rowsOf()) {
    SeenMessage message;
    *view->CurrentRow() = row;
    message.from = EmailRowText(row, 1);
    message.subject = EmailRowText(row, 2);
    message.reply = view->IsCommandEnabled(33406) != 0;
    WhenScreenShows([&](HWND dialog) {
      message.screenFrom = GetDlgItemText(dialog, kMessageFromField);
      message.screenSubject = GetDlgItemText(dialog, kMessageSubjectField);
      message.screenReply = IsWindowEnabled(GetDlgItem(dialog, kMessageReplyButton));
      if (EmailMessage* shown = ShownEmailMessage(); shown && shown->GetAttachmentCount() == 1) {
        message.attachment = shown->GetAttachmentName(0);
        message.attachmentSize = QFileInfo(QString::fromStdString(shown->GetAttachmentPath(0))).size();
      }
      SendCommand(dialog, IDCANCEL, BN_CLICKED, GetDlgItem(dialog, IDCANCEL));
    });
    // As a double click on the row does.
    FireListWindowEvent(kListEventOpen, list, 0, 0, nullptr);
    Pump();
    seen.push_back(message);
  }
  std::vector<qint64> sizes;
  for (const SeenMessage& message : seen) {
    EXPECT_EQ(message.from, TestDovecot::kPdfSender);
    EXPECT_EQ(message.subject, std::string(TestDovecot::kPdfSubject).substr(0, 79));
    EXPECT_TRUE(message.reply);
    EXPECT_EQ(message.screenFrom, TestDovecot::kPdfSender);
    EXPECT_EQ(message.screenSubject, TestDovecot::kPdfSubject);
    EXPECT_TRUE(message.screenReply);
    EXPECT_EQ(message.attachment, TestDovecot::kPdfName);
    sizes.push_back(message.attachmentSize);
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<qint64>{kSmall, kLarge, kLarge}));

  // Check Mail lists the folder again from the server.
  view->SendMessage(WM_COMMAND, kDeliverNowCommand, 0);
  Pump();
  ASSERT_EQ(RowCount(view), 3);
  for (ItemNode* row : rowsOf()) {
    EXPECT_EQ(EmailRowText(row, 1), TestDovecot::kPdfSender);
    EXPECT_STREQ(row->name, TestDovecot::kPdfSubject);
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  SetUnattendedMode(previousMode);
  SetDialogResourceModule(previousDialogs);
  Close(view);
}

// Regression: a message the server first saw while it was still being written
// into the Maildir (its file empty: a delivery taking time over a large
// attachment) keeps an empty envelope on the server, and the row showed no
// sender and no subject; so did the message screen, with Reply greyed, though
// the whole message read from the server has them. The row reads them from the
// message's header, and the screen from the whole message.
TEST_F(EmailWindowImapTest, AMessageTheServerFirstSawEmptyShowsItsSenderAndSubject) {
  // Another program's session shows the Inbox, and looks at the new message
  // while its file is still empty.
  ASSERT_TRUE(other_.Select("INBOX"));
  const std::string path = server_.InboxMaildir() + "/new/1797500000.M1P1.delivery";
  std::ofstream delivery(path, std::ios::binary);
  ASSERT_TRUE(delivery.is_open()) << path;
  ::chmod(path.c_str(), 0644);
  ASSERT_TRUE(other_.Noop());
  std::vector<uint32_t> uids;
  ASSERT_TRUE(other_.SearchAll(&uids));
  ASSERT_EQ(uids.size(), 1u);
  std::vector<ImapRow> early;
  ASSERT_TRUE(other_.FetchRows(uids, &early));
  ASSERT_EQ(early.size(), 1u);
  ASSERT_EQ(early[0].item.subject, "") << "the server read the message before it was written";
  const std::string written = TestDovecot::MessageWithPdf(256 * 1024, 4);
  delivery.write(written.data(), static_cast<std::streamsize>(written.size()));
  delivery.close();
  ASSERT_TRUE(delivery.good());

  const ResourceModule* previousDialogs = SetDialogResourceModule(GetResourceModule());
  const UnattendedMode previousMode = SetUnattendedMode(UnattendedMode::kOff);
  CollectBoxes();
  CEmailView* view = OpenListing(1);
  ASSERT_NE(view, nullptr);
  ItemNode* row = GetListWindowData(view->GetListWindow())->list.head;
  ASSERT_NE(row, nullptr);
  *view->CurrentRow() = row;
  EXPECT_EQ(EmailRowText(row, 1), TestDovecot::kPdfSender);
  EXPECT_EQ(EmailRowText(row, 2), TestDovecot::kPdfSubject);
  EXPECT_TRUE(view->IsCommandEnabled(33406)) << "Reply";
  SeenMessage seen;
  WhenScreenShows([&](HWND dialog) {
    seen.screenFrom = GetDlgItemText(dialog, kMessageFromField);
    seen.screenSubject = GetDlgItemText(dialog, kMessageSubjectField);
    seen.screenReply = IsWindowEnabled(GetDlgItem(dialog, kMessageReplyButton));
    if (EmailMessage* shown = ShownEmailMessage(); shown && shown->GetAttachmentCount() == 1)
      seen.attachment = shown->GetAttachmentName(0);
    SendCommand(dialog, IDCANCEL, BN_CLICKED, GetDlgItem(dialog, IDCANCEL));
  });
  FireListWindowEvent(kListEventOpen, view->GetListWindow(), 0, 0, nullptr);
  Pump();
  EXPECT_EQ(seen.screenFrom, TestDovecot::kPdfSender);
  EXPECT_EQ(seen.screenSubject, TestDovecot::kPdfSubject);
  EXPECT_TRUE(seen.screenReply);
  EXPECT_EQ(seen.attachment, TestDovecot::kPdfName);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  SetUnattendedMode(previousMode);
  SetDialogResourceModule(previousDialogs);
}

// The same while the window is open: the watcher lists the new message while
// its file is still empty on the server, and the row fills in once it is written.
TEST_F(EmailWindowImapTest, AMessageListedWhileStillBeingDeliveredFillsInOnceWritten) {
  CEmailView* view = OpenListing(0);
  ASSERT_NE(view, nullptr);
  const std::string path = server_.InboxMaildir() + "/new/1797500001.M2P2.delivery";
  std::ofstream delivery(path, std::ios::binary);
  ASSERT_TRUE(delivery.is_open()) << path;
  ::chmod(path.c_str(), 0644);
  auto pumpUntil = [](const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 60000) {
      Pump();
      QThread::msleep(20);
    }
    return done();
  };
  ASSERT_TRUE(pumpUntil([view] { return RowCount(view) == 1; })) << "the new message was not listed";
  ItemNode* row = GetListWindowData(view->GetListWindow())->list.head;
  EXPECT_EQ(EmailRowText(row, 2), "") << "listed after it was written: the test shows nothing";
  const std::string written = TestDovecot::MessageWithPdf(64 * 1024, 5);
  delivery.write(written.data(), static_cast<std::streamsize>(written.size()));
  delivery.close();
  ASSERT_TRUE(delivery.good());
  EXPECT_TRUE(pumpUntil([view] {
    ItemNode* head = GetListWindowData(view->GetListWindow())->list.head;
    return head != nullptr && EmailRowText(head, 2) == TestDovecot::kPdfSubject;
  })) << "the row was not filled in";
  row = GetListWindowData(view->GetListWindow())->list.head;
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(EmailRowText(row, 1), TestDovecot::kPdfSender);
  *view->CurrentRow() = row;
  EXPECT_TRUE(view->IsCommandEnabled(33406)) << "Reply";
  EXPECT_EQ(RowCount(view), 1);
}

TEST_F(EmailWindowImapTest, EveryAccountShowsAsAStoreOfItsOwn) {
  TestDovecot home;
  ASSERT_EQ(home.Start(false), "");
  ImapSession homeSession;
  ASSERT_TRUE(homeSession.Connect(home.Endpoint())) << homeSession.error();
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(homeSession.Append("INBOX", TestDovecot::Message("eve@example.com", "Home " + std::to_string(i), i), false));
  MailAccount account = *MailLayer::Instance().account();
  ASSERT_TRUE(WriteMailAccount(account));
  account.name = "home";
  account.imapPort = home.port();
  ASSERT_TRUE(WriteMailAccount(account));
  RememberMailPassword("home", TestDovecot::kPassword);
  // An account whose server cannot be reached is left out; the others open.
  account.name = "away";
  account.imapPort = 1;
  ASSERT_TRUE(WriteMailAccount(account));
  RememberMailPassword("away", TestDovecot::kPassword);
  // One whose server refuses its password is left out, and the password is not
  // kept to be tried again.
  account.name = "refused";
  account.imapPort = home.port();
  ASSERT_TRUE(WriteMailAccount(account));
  RememberMailPassword("refused", "not-the-password");
  Put(2);

  CEmailView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  auto* stores = dynamic_cast<AccountStores*>(view->Store());
  ASSERT_NE(stores, nullptr);
  ASSERT_EQ(stores->others().size(), 1u);
  EXPECT_FALSE(LookUpMailPassword("refused").has_value());
  QTreeWidget* tree = view->FolderTree();
  QTreeWidgetItem* root = nullptr;
  QStringList tops;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    tops << tree->topLevelItem(i)->text(0);
    if (tree->topLevelItem(i)->text(0) == "home") root = tree->topLevelItem(i);
  }
  ASSERT_NE(root, nullptr) << tops.join(",").toStdString();
  EXPECT_EQ(tree->indexOfTopLevelItem(root), 1) << "after the default store, above the entry's section";
  ASSERT_GT(root->childCount(), 0);
  QTreeWidgetItem* homeInbox = root->child(0);
  EXPECT_EQ(homeInbox->text(0), "Inbox (3)");
  EXPECT_EQ(view->SlotItem(kInboxSlot)->text(0), "Inbox (2)") << "the default account keeps the slots";

  HWND list = view->GetListWindow();
  EXPECT_EQ(GetListWindowData(list)->list.count, 2);
  tree->setCurrentItem(homeInbox);
  ASSERT_EQ(GetListWindowData(list)->list.count, 3);
  EXPECT_EQ(MailStore::RowMessage(GetListWindowData(list)->list.head)->GetSubject().rfind("Home", 0), 0u);
  // The other server's rows go nowhere on the default server.
  const auto previousActive = GetFrameworkSeams().activeDataView;
  GetFrameworkSeams().activeDataView = [view] { return view->GetSafeHwnd(); };
  SetDragSourceKindValue(kKindEmail);
  SetDragItem(list, GetListWindowData(list)->list.head);
  EXPECT_FALSE(view->QueryFolderDrop(Centre(view, kDeletedItemsSlot)));
  ClearDragItem();
  GetFrameworkSeams().activeDataView = previousActive;
  // Back to the default account's Inbox: its own rows again, the other's let go.
  tree->setCurrentItem(view->SlotItem(kInboxSlot));
  ASSERT_EQ(GetListWindowData(list)->list.count, 2);
  EXPECT_EQ(MailStore::RowMessage(GetListWindowData(list)->list.head)->GetSubject().rfind("Note", 0), 0u);
  EXPECT_FALSE(stores->others()[0]->watching());
  Close(view);
}

}  // namespace

namespace {

class EntryLookupTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    if (HasFatalFailure()) return;
    for (DataFileNumber file : {kEntryFile, kFieldValueFile, kDefinitionFile}) ASSERT_EQ(Open(file), 0);
    ASSERT_EQ(EnsureEmailFieldDefinition(Main()), 0);
    char name[64] = {};
    field_ = GetEmailFieldNumber(name);
    ASSERT_NE(field_, 0);
  }
  void TearDown() override {
    for (DataFileNumber file : {kEntryFile, kFieldValueFile, kDefinitionFile}) CloseDataFile(file, Main());
    RecordsTest::TearDown();
  }
  void AddAddress(const char* id, uint16_t contact, const char* address) {
    FieldValueRecord value{};
    InitFieldValueRecord(kTextFieldValue, &value);
    value.entry = MakeEntryKey(id, contact);
    value.fieldNumber = field_;
    CopyTextField(value.textValue, sizeof value.textValue, address);
    uint32_t length = kFieldValueRecordSize;
    char key[kFieldValueKeySize] = {};
    ASSERT_EQ(InsertRecord(kFieldValueFile, &value, &length, key, 0, Main()), 0);
  }
  uint16_t field_ = 0;
};

TEST_F(EntryLookupTest, TheFirstEntryTheUserMaySeeWins) {
  InsertTestEntry("ACME", 0, "Acme Ltd");
  InsertTestEntry("BETA", 0, "Beta plc");
  AddAddress("ACME", 0, "sales@example.com");
  AddAddress("BETA", 0, "Sales@Example.com");
  std::string name;
  EntryKey key{};
  ASSERT_TRUE(FindEntryByEmailAddress("sales@example.com", &name, &key));
  EXPECT_EQ(name, "Acme Ltd");
  EXPECT_STREQ(key.IDentification, "ACME");
  EXPECT_FALSE(FindEntryByEmailAddress("sales@example.org", &name, &key));
  EXPECT_TRUE(name.empty());
  EXPECT_FALSE(FindEntryByEmailAddress("", &name, &key));
}

}  // namespace
