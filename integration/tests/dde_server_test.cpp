// The server on a private session bus: a client of the test's own opens
// conversations, requests, pokes, keeps hot links and runs commands.

#include "core/main_frame_seams.h"
#include "data/file_table.h"
#include "framework/window_table.h"
#include "integration/dde_commands.h"
#include "integration/dde_server.h"
#include "integration/tests/entry_folder_fixture.h"
#include "integration/tests/private_bus.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

using integration_test::EntryFolderTest;

// What the client hears: the Data signals of its conversations.
class DataListener : public QObject {
  Q_OBJECT
 public:
  struct Notice {
    QString item;
    QString value;
    bool deferred;
  };
  std::vector<Notice> notices;
 public slots:
  // The parameter types must match the SLOT text used to connect, because that connection is made
  // by name at run time.
  void Data(const QString& item, const QString& value, bool deferred) { notices.push_back({item, value, deferred}); }
};

class DdeServerTest : public EntryFolderTest {
 protected:
  void SetUp() override {
    EntryFolderTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so this one has to check
    // before it builds on a folder that may be missing.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(bus_.Start()) << "dbus-daemon did not start";
    frame_ = std::make_unique<QWidget>();
    frame_->setWindowTitle("Corvantix - Alpha");
    QWidget* frame = frame_.get();
    // The source keeps a plain pointer to the frame, which is why TearDown clears it before the
    // frame is destroyed.
    SetMainFrameWindowSource([frame] { return HWND(frame); });
    // The current-entry view and its list, which record how they are moved.
    view_ = std::make_unique<QWidget>();
    list_ = new QWidget(view_.get());
    // Notes the code of each vertical scroll message and passes every message on, so that the
    // tests can compare the moves of the list in order.
    SubclassWindow(HWND(list_), [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message == WM_VSCROLL) scrolls_.push_back(static_cast<int>(wParam));
      return DefWindowProc(window, message, wParam, lParam);
    });
    SetCurrentEntryView(HWND(view_.get()));
    server_ = MakeServer("server", frame_.get(), false, "org.corvantix.CRVWIN.iAlpha");
    ASSERT_NE(server_, nullptr);
    // The client has a connection of its own, so the server sees it as a separate caller with a
    // separate bus name.
    client_ = std::make_unique<QDBusConnection>(bus_.Connect("client"));
    ASSERT_TRUE(client_->isConnected());
  }
  void TearDown() override {
    // The servers go first, as they were given the frame and a source that reads this fixture. The
    // view is unregistered before it is deleted, and list_ is its child, so it is deleted with it.
    servers_.clear();
    SetCurrentEntryView(HWND());
    view_.reset();
    SetMainFrameWindowSource(nullptr);
    frame_.reset();
    EntryFolderTest::TearDown();
  }

  // Sets the instance name and the entry source before Start. The fixture owns the server; the
  // pointer returned is valid until servers_ is cleared, and it is null when Start fails.
  DdeServer* MakeServer(const QString& connection, QWidget* frame, bool readOnly, const QString& name) {
    auto server = std::make_unique<DdeServer>(bus_.Connect(connection), frame, readOnly);
    server->SetInstanceName(name);
    // Reads currentId_ at the time of each question, so a test changes the current entry by
    // assigning the field, and an empty text means there is none.
    server->SetCurrentEntrySource([this](std::string* id, int* contact) {
      *id = currentId_;
      *contact = 0;
      return !currentId_.empty();
    });
    if (!server->Start()) return nullptr;
    servers_.push_back(std::move(server));
    return servers_.back().get();
  }

  // A call that lets this thread's servers answer while it waits.
  QDBusMessage Call(const QString& service, const QString& path, const char* interface, const char* method,
                    const QList<QVariant>& arguments, QDBusConnection* from = nullptr) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    // Server and client share this thread. BlockWithGui keeps the event loop running during the
    // wait; a plain blocking call would keep the server from answering until the 20 seconds had
    // passed.
    return (from ? from : client_.get())->call(call, QDBus::BlockWithGui, 20000);
  }
  // The conversation's path, empty when refused.
  QString Initiate(const QString& topic, const QString& service = kDdeServiceName) {
    const QDBusMessage reply = Call(service, "/", kDdeServerInterface, "Initiate", {QString("CRVWIN"), topic});
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    return qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
  }
  QDBusMessage Ask(const QString& path, const char* method, const QList<QVariant>& arguments,
                   QDBusConnection* from = nullptr) {
    return Call(kDdeServiceName, path, kDdeConversationInterface, method, arguments, from);
  }
  // Failures get the prefix "error: ", so an expected empty answer cannot be confused with a
  // refused request.
  static std::string Answer(const QDBusMessage& reply) {
    return (reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString()
                                                       : "error: " + reply.errorMessage())
        .toStdString();
  }
  // Changes the data file directly, without passing through the server, so the server finds the
  // new city when UpdateHotLinks looks for it.
  void SetCity(const char* id, const char* city) {
    EntryRecord entry = ReadEntry(id, 0);
    CopyTextField(entry.city, sizeof entry.city, city);
    uint32_t length = kEntryRecordSize;
    char key[256] = {};
    EntryKey k = MakeEntryKey(id, 0);
    EntryRecord locked{};
    uint32_t readLength = kEntryRecordSize;
    // The locked read goes into a record of its own. Reading into entry would overwrite the new
    // city before the update could store it.
    ASSERT_EQ(GetRecord(rm::kGetEqual, kEntryFile, &locked, &readLength, &k, 0, kLockWait, Main()), 0);
    ASSERT_EQ(UpdateRecord(kEntryFile, &entry, &length, key, 0, Main()), 0);
  }

  PrivateBus bus_;
  std::unique_ptr<QWidget> frame_;
  std::unique_ptr<QWidget> view_;
  QWidget* list_ = nullptr;
  std::vector<int> scrolls_;
  std::vector<std::unique_ptr<DdeServer>> servers_;
  DdeServer* server_ = nullptr;
  std::unique_ptr<QDBusConnection> client_;
  std::string currentId_ = "ACME";
};

TEST_F(DdeServerTest, EntryTopicsNeedAnOpenFolder) {
  // The entry and list topics are refused without a folder, while the application topic still
  // opens. With the folder open, letter case does not matter, and an unknown topic or another
  // application name is refused.
  FolderIsOpen = 0;
  EXPECT_TRUE(Initiate("Entry").isEmpty());
  EXPECT_TRUE(Initiate("List").isEmpty());
  EXPECT_FALSE(Initiate("Application").isEmpty());
  FolderIsOpen = 1;
  EXPECT_FALSE(Initiate("entry").isEmpty());
  EXPECT_FALSE(Initiate("").isEmpty()) << "no topic is the entry topic";
  EXPECT_TRUE(Initiate("Nonsense").isEmpty());
  const QDBusMessage other = Call(kDdeServiceName, "/", kDdeServerInterface, "Initiate",
                                  {QString("OTHERAPP"), QString("Entry")});
  EXPECT_EQ(other.type(), QDBusMessage::ErrorMessage);
}

TEST_F(DdeServerTest, RequestPokeAndTheLastError) {
  const QString path = Initiate("Entry");
  ASSERT_FALSE(path.isEmpty());
  EXPECT_EQ(Answer(Ask(path, "Request", {QString("City")})), "Springfield");

  const QDBusMessage unresolved = Ask(path, "Request", {QString("No Such Field")});
  EXPECT_EQ(unresolved.type(), QDBusMessage::ErrorMessage);
  // A refused request leaves its code in the conversation, where the LastError item can fetch it
  // afterwards.
  EXPECT_EQ(Answer(Ask(path, "Request", {QString("LastError")})), "-3 The field name cannot be resolved.");

  EXPECT_EQ(Ask(path, "Poke", {QString("City"), QString("Zürich")}).type(), QDBusMessage::ReplyMessage);
  const EntryRecord entry = ReadEntry("ACME", 0);
  // The text crosses the bus as Unicode and is converted on the way into the file, where the "ü"
  // takes the single byte FC. The request below converts it back.
  EXPECT_STREQ(entry.city, "Z\xFCrich") << "stored in Windows-1252";
  // A poke also has to mark the field as changed; for City that is bit 11 of the mask.
  EXPECT_EQ(entry.changedFieldMask & (1u << 11), 1u << 11);
  EXPECT_EQ(Answer(Ask(path, "Request", {QString("City")})), "Zürich");

  // Without a current entry City cannot be answered, but LastError still can, since it depends on
  // the conversation alone.
  currentId_.clear();
  EXPECT_EQ(Ask(path, "Request", {QString("City")}).type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(Answer(Ask(path, "Request", {QString("LastError")})), "-1 There is no current Address Book entry.");
}

TEST_F(DdeServerTest, HotLinksSignalRealChangesOnly) {
  const QString path = Initiate("Entry");
  ASSERT_FALSE(path.isEmpty());
  DataListener listener;
  ASSERT_TRUE(client_->connect(QString(), path, kDdeConversationInterface, "Data", &listener,
                               SLOT(Data(QString, QString, bool))));
  // The city is "Springfield" when the link is set up. The first update differs from that in
  // letter case alone, so it must stay silent.
  EXPECT_EQ(Ask(path, "Advise", {QString("City"), 0u}).type(), QDBusMessage::ReplyMessage);

  SetCity("ACME", "SPRINGFIELD");
  server_->UpdateHotLinks();
  Ask(path, "Request", {QString("City")});  // the signal, if any, comes before this answer
  EXPECT_TRUE(listener.notices.empty()) << "a change of letter case only";

  SetCity("ACME", "Springfeld");
  server_->UpdateHotLinks();
  Ask(path, "Request", {QString("City")});
  // One notice in all: "Springfeld" is a real change, and the earlier update added none.
  ASSERT_EQ(listener.notices.size(), 1u);
  EXPECT_EQ(listener.notices[0].item, "City");
  EXPECT_EQ(listener.notices[0].value, "Springfeld");

  // Ending a link that was never set up is an error, while an empty item name ends the links of
  // the conversation. The change to "Ogdenville" therefore leaves the count at 1.
  EXPECT_EQ(Ask(path, "Unadvise", {QString("Country")}).type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(Answer(Ask(path, "Request", {QString("LastError")})), "-6 The item is not advised.");
  EXPECT_EQ(Ask(path, "Unadvise", {QString("")}).type(), QDBusMessage::ReplyMessage);
  SetCity("ACME", "Ogdenville");
  server_->UpdateHotLinks();
  Ask(path, "Request", {QString("City")});
  EXPECT_EQ(listener.notices.size(), 1u) << "no link is active any more";
}

TEST_F(DdeServerTest, CommandsRunAndStopAtTheFirstFailingGroup) {
  const QString path = Initiate("Entry");
  ASSERT_FALSE(path.isEmpty());
  const QDBusMessage reply = Ask(path, "Execute", {QString("[ScrollList(Down)][Bogus][ScrollList(Up)]")});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(reply.arguments().value(0).toUInt() & kDdeAckPositive, 0u);
  // Down ran and Up did not, because the unknown group between them ended the text. The call
  // itself still gets a normal reply, so a client has to look at the positive bit.
  EXPECT_EQ(scrolls_, std::vector<int>{SB_LINEDOWN});
  EXPECT_EQ(Answer(Ask(path, "Request", {QString("LastError")})), "-16 There is no such command.");

  const QString list = Initiate("List");
  ASSERT_FALSE(list.isEmpty());
  // On the list topic a request can be an action: PreviousEntry moves the list up one line and
  // answers with an empty text. With the frame disabled such a request is refused.
  EXPECT_EQ(Answer(Ask(list, "Request", {QString("PreviousEntry")})), "");
  EXPECT_EQ(scrolls_, (std::vector<int>{SB_LINEDOWN, SB_LINEUP}));
  frame_->setEnabled(false);
  EXPECT_EQ(Ask(list, "Request", {QString("NextEntry")}).type(), QDBusMessage::ErrorMessage) << "busy";
  frame_->setEnabled(true);
}

TEST_F(DdeServerTest, TheCloseAlertWaitsBehindAConversationWindowOfTheMainFrame) {
  const QString path = Initiate("Application");
  ASSERT_FALSE(path.isEmpty());
  Ask(path, "Execute", {QString("[SetCloseAlert(2,Save the order first)]")});
  std::vector<QWidget*> windows;
  // Looks for the conversation's window the way the shell would, among the children of the frame
  // by class name, and then asks the server for the conversation behind it.
  for (QWidget* child : frame_->findChildren<QWidget*>())
    if (GetClassName(HWND(child)) == "CRVWINServer") windows.push_back(child);
  ASSERT_EQ(windows.size(), 1u) << "the shell's close check walks these";
  DdeConversationObject* conversation = server_->FindByWindow(windows[0]);
  ASSERT_NE(conversation, nullptr);
  EXPECT_EQ(conversation->Block().closeAlert, 2);
  EXPECT_EQ(conversation->Block().closeAlertText, "Save the order first");
  Ask(path, "Terminate", {});
  // No event loop runs around the test, so objects marked for later deletion stay until their
  // delete events are sent explicitly. The counts below would otherwise still include the
  // conversation.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(server_->ConversationCount(), 0);
  EXPECT_TRUE(frame_->findChildren<QWidget*>().empty()) << "the window went with the conversation";
}

TEST_F(DdeServerTest, AConversationAnswersItsOwnClientAlone) {
  const QString path = Initiate("Entry");
  ASSERT_FALSE(path.isEmpty());
  // The stranger knows the correct path, so the refusal must rest on who is calling. The city is
  // read from the file afterwards to show that the refused poke stored nothing.
  QDBusConnection stranger = bus_.Connect("stranger");
  const QDBusMessage foreign = Ask(path, "Request", {QString("City")}, &stranger);
  EXPECT_EQ(foreign.type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(foreign.errorName(), kDdeAccessError);
  EXPECT_EQ(Ask(path, "Poke", {QString("City"), QString("Nowhere")}, &stranger).type(), QDBusMessage::ErrorMessage);
  EXPECT_STREQ(ReadEntry("ACME", 0).city, "Springfield");

  ASSERT_EQ(server_->ConversationCount(), 1);
  // Connections are counted handles: the name is released and client_ is dropped too, so that no
  // handle keeps the client on the bus.
  QDBusConnection::disconnectFromBus("client");
  client_.reset();
  QElapsedTimer waited;
  // The news that a client has gone arrives as an event, so the loop keeps processing events, for
  // at most ten seconds, until the conversation is gone.
  waited.start();
  while (server_->ConversationCount() > 0 && waited.elapsed() < 10000) QCoreApplication::processEvents();
  EXPECT_EQ(server_->ConversationCount(), 0) << "the client left the bus";
}

TEST_F(DdeServerTest, TheReadOnlyServerAnswersRequestsAlone) {
  // The ordinary server from SetUp is removed first, because the new one uses the same instance
  // name and has to answer under the plain service name.
  servers_.clear();
  server_ = MakeServer("readonly", frame_.get(), true, "org.corvantix.CRVWIN.iAlpha");
  ASSERT_NE(server_, nullptr);
  const QString path = Initiate("Entry");
  ASSERT_FALSE(path.isEmpty());
  EXPECT_EQ(Answer(Ask(path, "Request", {QString("City")})), "Springfield");
  EXPECT_EQ(Ask(path, "Advise", {QString("City"), 0u}).type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(Ask(path, "Poke", {QString("City"), QString("Nowhere")}).type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(Ask(path, "Execute", {QString("[SetCategoryDelimiter(;)]")}).type(), QDBusMessage::ErrorMessage);
  // Read from the file, so that a poke which reported an error but still stored its text would be
  // noticed.
  EXPECT_STREQ(ReadEntry("ACME", 0).city, "Springfield");

  const QString list = Initiate("List");
  ASSERT_FALSE(list.isEmpty());
  frame_->setEnabled(false);
  // The ordinary server refuses this request while the frame is disabled. Here it is answered, and
  // the list moves down one line, as the scroll record shows.
  EXPECT_EQ(Answer(Ask(list, "Request", {QString("NextEntry")})), "") << "no busy test here";
  frame_->setEnabled(true);
  EXPECT_EQ(scrolls_, std::vector<int>{SB_LINEDOWN});
}

TEST_F(DdeServerTest, PlainTopicsGoToTheInstanceActivatedLastTitledOnesByTitle) {
  QWidget secondFrame;
  secondFrame.setWindowTitle("Corvantix - Beta");
  DdeServer* second = MakeServer("second", &secondFrame, false, "org.corvantix.CRVWIN.iBeta");
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(server_->OwnsServiceName()) << "the first instance took the plain name";
  // Stands for the second instance being activated: the plain service name passes from the first
  // server to this one.
  second->TakeServiceName();
  EXPECT_TRUE(second->OwnsServiceName());

  EXPECT_FALSE(Initiate("Entry").isEmpty());
  EXPECT_EQ(second->ConversationCount(), 1);
  EXPECT_EQ(server_->ConversationCount(), 0);
  // The first instance can still be reached under its own name, but it refuses a topic without a
  // title while the other one holds the plain name.
  EXPECT_TRUE(Initiate("Entry", "org.corvantix.CRVWIN.iAlpha").isEmpty()) << "not the instance on top";

  // A title after the colon must equal the window title of the frame that is asked. Alpha accepts
  // its own title even when it is not on top, and Beta refuses Alpha's.
  EXPECT_FALSE(Initiate("Entry:Corvantix - Alpha", "org.corvantix.CRVWIN.iAlpha").isEmpty());
  EXPECT_TRUE(Initiate("Entry:Corvantix - Alpha", "org.corvantix.CRVWIN.iBeta").isEmpty());
  EXPECT_FALSE(Initiate("Application:Corvantix - Beta", "org.corvantix.CRVWIN.iBeta").isEmpty());
  EXPECT_TRUE(Initiate("List:Corvantix - Beta", "org.corvantix.CRVWIN.iBeta").isEmpty())
      << "the list topic has no title";
  EXPECT_EQ(server_->ConversationCount(), 1);
  // Refused calls leave no conversation behind. The second instance holds the plain entry topic
  // and its titled application topic, and the first holds the one titled entry topic.
  EXPECT_EQ(second->ConversationCount(), 2);
}

}  // namespace

#include "dde_server_test.moc"
