// The automation objects on a private session bus: clients of the test's own
// create objects, call members with typed and optional arguments, see the
// exceptions, share the program's one block and release their objects.

#include "core/lock_wait_window.h"
#include "core/main_frame_seams.h"
#include "data/data_seams.h"
#include "data/file_table.h"
#include "integration/automation_bus.h"
#include "integration/tests/entry_folder_fixture.h"
#include "integration/tests/library_holder.h"
#include "integration/tests/private_bus.h"
#include "folders/folder_seams.h"
#include "framework/framework_seams.h"
#include "oledocs/document_insert.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QWidget>

#include <filesystem>
#include <memory>

namespace {

using integration_test::EntryFolderTest;

// Runs the automation server inside the test process on a private bus and drives it from two
// client connections, so a call crosses real D-Bus messages while the test can still look into the
// server and the program's globals. SetUp puts a bare widget and a counting seam in place of the
// main frame and the closing of data windows. The tests create objects by program ID, call them by
// the returned path and then compare replies, hold counts and the shared session block. The second
// fixture adds a rival process that holds the sales library's lock. Globals and seams outlive a
// test, so what a test changes affects the next one unless it is put back.
class AutomationBusTest : public EntryFolderTest {
 protected:
  void SetUp() override {
    EntryFolderTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so the failure has to
    // be asked for here before anything is built on it.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(bus_.Start()) << "dbus-daemon did not start";
    frame_ = std::make_unique<QWidget>();
    QWidget* frame = frame_.get();
    // The source hands out a raw pointer to the widget, which is why TearDown clears the source
    // before it deletes the frame.
    SetMainFrameWindowSource([frame] { return HWND(frame); });
    server_ = std::make_unique<AutomationBus>(bus_.Connect("server"), AutomationStart::kAutomation);
    ASSERT_TRUE(server_->Start());
    server_->SetLastRelease([this] { ++lastReleases_; });
    // The whole set is kept for TearDown, and the copy changes one entry, so the other folder
    // seams go on working as the base fixture left them.
    previousFolderSeams_ = GetFolderWindowSeams();
    FolderWindowSeams seams = previousFolderSeams_;
    // The counter is static so that the seam's lambda needs no capture; being static it also
    // survives from test to test and has to start at 0 here.
    dataWindowCloses = 0;
    seams.closeAllDataWindows = [] { ++dataWindowCloses; };
    SetFolderWindowSeams(seams);
    // Two separate connections get two unique bus names, and by these the server tells one client
    // from another although both live in this process.
    first_ = std::make_unique<QDBusConnection>(bus_.Connect("first"));
    second_ = std::make_unique<QDBusConnection>(bus_.Connect("second"));
  }
  void TearDown() override {
    // The server goes first, while the frame and the counting seam are still there for whatever
    // its destruction sets off; its release callback also points into this fixture.
    server_.reset();
    SetFolderWindowSeams(previousFolderSeams_);
    SetMainFrameWindowSource(nullptr);
    frame_.reset();
    EntryFolderTest::TearDown();
  }

  QDBusMessage Call(QDBusConnection& from, const QString& path, const QString& interface, const QString& member,
                    const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kAutomationServiceName, path, interface, member);
    call.setArguments(arguments);
    // Client and server share this process, so the wait has to keep handling events: BlockWithGui
    // lets the server's side run, where a plain block could sit out the 20 seconds without an
    // answer.
    return from.call(call, QDBus::BlockWithGui, 20000);
  }
  QString Create(QDBusConnection& from, const char* progId) {
    // A refusal is recorded as a failure but does not stop the test. The cast of a reply without
    // an object path then gives an empty path, which is what callers check with isEmpty().
    const QDBusMessage reply = Call(from, kAutomationPath, kAutomationInterface, "CreateObject", {QString(progId)});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    return qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
  }
  // Packs the optional values into one argument, the array of variants that closes a signature
  // such as ssssav. The fixed parameters stay outside it as arguments of their own.
  static QVariant Optional(const QVariantList& values) { return OptionalArguments(values); }
  QDBusMessage App(QDBusConnection& from, const QString& path, const char* member, const QList<QVariant>& arguments = {}) {
    return Call(from, path, "org.corvantix.Automation.Application", member, arguments);
  }
  QDBusMessage Record(QDBusConnection& from, const QString& path, const char* member,
                      const QList<QVariant>& arguments = {}) {
    return Call(from, path, "org.corvantix.Automation.CurrentRecord", member, arguments);
  }
  // Asks the server directly instead of going over the bus, so tests can compare the addresses of
  // session blocks. It gives null when no object lives at the path.
  AutomationSession* SessionOf(const QString& path) {
    AutomationObject* object = server_->ObjectAt(path);
    return object ? &object->Session() : nullptr;
  }

  // Members are destroyed in reverse order, so the bus declared first outlasts the server and the
  // connections that run over it.
  PrivateBus bus_;
  std::unique_ptr<QWidget> frame_;
  std::unique_ptr<AutomationBus> server_;
  std::unique_ptr<QDBusConnection> first_;
  std::unique_ptr<QDBusConnection> second_;
  int lastReleases_ = 0;
  FolderWindowSeams previousFolderSeams_;
  static inline int dataWindowCloses = 0;
};

TEST_F(AutomationBusTest, AClientCreatesAnObjectAndCallsItsMembers) {
  // An unknown program ID is refused with a bus error. The hold count of 1 after the next, good
  // creation shows that the refused one left nothing behind.
  EXPECT_TRUE(Call(*first_, kAutomationPath, kAutomationInterface, "CreateObject", {QString("Corvantix.Nothing")})
                  .errorName() == "org.freedesktop.DBus.Error.InvalidArgs");
  const QString app = Create(*first_, "Corvantix.Application");
  ASSERT_FALSE(app.isEmpty());
  EXPECT_EQ(server_->Holds(), 1);
  EXPECT_EQ(App(*first_, app, "GetCurrentUser").arguments().value(0).toString(), "MASTER");

  // The flag is a global of the program. The checks up to its restoration are EXPECTs, which carry
  // on after a failure, so the old value is put back even when one of them fails.
  const int wasOpen = FolderIsOpen;
  FolderIsOpen = 0;
  // The optional list may be left out whole.
  EXPECT_EQ(App(*first_, app, "StartEditor").type(), QDBusMessage::ReplyMessage);
  // A command that fails in the program still gets an ordinary reply; its error number waits in
  // the session until GetLastError fetches it. Bus errors are kept for calls that cannot be
  // carried out as sent.
  EXPECT_EQ(App(*first_, app, "GetLastError").arguments().value(0).toInt(), kDdeNoFolder);
  const QDBusMessage open =
      App(*first_, app, "OpenDatabase", {QString("Bogus"), Optional({QString(""), QString("/nowhere")})});
  EXPECT_EQ(open.type(), QDBusMessage::ReplyMessage);
  // Bogus is argument 1, and the error says so by its number, replacing the no-folder error that
  // StartEditor left.
  EXPECT_EQ(App(*first_, app, "GetLastError").arguments().value(0).toInt(), DdeArgumentError(1));
  FolderIsOpen = wasOpen;

  // An object hands out others of the same client.
  const QDBusMessage made = App(*first_, app, "GetCurrentRecordObject");
  const QString record = qvariant_cast<QDBusObjectPath>(made.arguments().value(0)).path();
  EXPECT_TRUE(record.startsWith("/Automation/"));
  // An object handed out by another counts as a hold of its own, so the application object and the
  // record make 2.
  EXPECT_EQ(server_->Holds(), 2);
  EXPECT_EQ(Record(*first_, record, "GetListCount").arguments().value(0).toInt(), 0);
  // The failure comes back as text in the place of the field's value, so a client has to tell it
  // from real data by its wording.
  EXPECT_EQ(Record(*first_, record, "GetFieldValue", {QString("City")}).arguments().value(0).toString(), "Error0")
      << "an empty list";
  // Numbers returned by reference follow the result.
  const QDBusMessage validate = App(*first_, app, "ValidateUserInDatabase",
                                    {QString("/nowhere"), QString("MASTER"), QString("")});
  ASSERT_EQ(validate.type(), QDBusMessage::ReplyMessage);
  // The b is the result and the six n are 16-bit numbers. They are sent even when the result is
  // false, so the reply keeps one shape.
  EXPECT_EQ(validate.signature(), "bnnnnnn");
  EXPECT_FALSE(validate.arguments().value(0).toBool());
}

TEST_F(AutomationBusTest, WrongTypesAreRefusedWithTheirPosition) {
  const QString app = Create(*first_, "Corvantix.Application");
  // Positions run on from the fixed parameters into the optional list: Daily is parameter 1, so
  // the text in the first optional place, where a number belongs, is parameter 2.
  const QDBusMessage text = App(*first_, app, "RunMacro", {QString("Daily"), Optional({QString("1")})});
  EXPECT_EQ(text.errorName().toStdString(), kTypeMismatchError);
  // The title and the message travel in one error text with a tab between them.
  EXPECT_EQ(text.errorMessage(), "Corvantix (OLE Automation)\tType mismatch in parameter 2.");
  // The list supplies parameter 2 and ends there, so the first one found missing is parameter 3.
  const QDBusMessage write = App(*first_, app, "CatalogList", {QString("write"), Optional({QString("Mine")})});
  EXPECT_EQ(write.errorName(), "org.corvantix.Automation.Error.MissingArgument");
  EXPECT_TRUE(write.errorMessage().startsWith("Parameter number 3 is missing."));
  const QDBusMessage headings = App(*first_, app, "ListOfCategories", {QString("headings"), Optional({})});
  // The list is empty, yet the message names parameter 3 and not 2: which parameters are demanded
  // depends on the word given first.
  EXPECT_TRUE(headings.errorMessage().endsWith("parameter 3."));
  // A fixed parameter of the wrong type does not match the member's signature.
  const QDBusMessage fixed = App(*first_, app, "ActivateWindow", {5});
  EXPECT_EQ(fixed.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
  const QDBusMessage direct = App(*first_, app, "GetDirectDataAccessObject", {Optional({5})});
  ASSERT_EQ(direct.type(), QDBusMessage::ReplyMessage);
  // D-Bus has no null object path. The root path takes its place, and a client has to compare with
  // it before calling the object.
  EXPECT_EQ(qvariant_cast<QDBusObjectPath>(direct.arguments().value(0)).path(), "/") << "no object";
}

TEST_F(AutomationBusTest, OneBlockServesEveryClientAndTheProgramsOwnObjects) {
  const QString firstRecord = Create(*first_, "Corvantix.CurrentRecord");
  ASSERT_EQ(Record(*first_, firstRecord, "SetUpdateMode", {QString("Deferred")}).type(),
            QDBusMessage::ReplyMessage);
  AutomationSession* block = SessionOf(firstRecord);
  // Objects made over the bus use the very block the program uses for its own, so the comparison
  // is of addresses and not of contents.
  ASSERT_EQ(block, ProgramAutomationSession().get());
  EXPECT_EQ(block->block.updateMode, 1);
  // Planted directly in the block, so that the check after the second client's creation can tell a
  // block that was cleared from one that had nothing pending.
  block->block.pending.push_back(PendingChange{});

  // Another client's new object starts the one conversation afresh.
  const QString secondRecord = Create(*second_, "Corvantix.CurrentRecord");
  EXPECT_EQ(SessionOf(secondRecord), block);
  // The block keeps its address but its contents start over: the Deferred mode set by the first
  // client is back to 0 although that client's object still lives.
  EXPECT_EQ(block->block.updateMode, 0);
  EXPECT_TRUE(block->block.pending.empty());

  // The error is the last command's, whoever ran it.
  const int wasOpen = FolderIsOpen;
  FolderIsOpen = 0;
  const QString firstApp = Create(*first_, "Corvantix.Application");
  const QString secondApp = Create(*second_, "Corvantix.Application");
  // The second client causes the error and the first one reads it. The next step swaps the roles
  // and uses a different error, so a value left over from before cannot pass for the new one.
  Record(*second_, secondRecord, "StartDocument");
  EXPECT_EQ(App(*first_, firstApp, "GetLastError").arguments().value(0).toInt(), kDdeNoFolder);
  App(*first_, firstApp, "OpenDatabase", {QString("Bogus"), Optional({QString(""), QString("/nowhere")})});
  EXPECT_EQ(App(*second_, secondApp, "GetLastError").arguments().value(0).toInt(), DdeArgumentError(1));
  std::unique_ptr<AutomationObject> own = MakeProgramAutomationObject(AutomationClass::kApplication);
  // This object is invoked without the bus, yet its error replaces the argument error in the same
  // block, which the second client then reads over the bus.
  own->Invoke(QString("StartEditor"), {});
  EXPECT_EQ(App(*second_, secondApp, "GetLastError").arguments().value(0).toInt(), kDdeNoFolder)
      << "a command of the program's own object";
  FolderIsOpen = wasOpen;

  // Objects answer the client that made them and no other.
  EXPECT_EQ(Record(*second_, firstRecord, "GetListCount").errorName(), "org.freedesktop.DBus.Error.AccessDenied");
}

TEST_F(AutomationBusTest, ObjectsGoWithTheirReleaseOrTheirClient) {
  const QString app = Create(*first_, "Corvantix.Application");
  const QString attach = Create(*second_, "Corvantix.AttachToCurrentInstance");
  const QDBusMessage made =
      Call(*second_, attach, "org.corvantix.Automation.AttachToCurrentInstance", "GetApplicationObject", {});
  ASSERT_EQ(made.type(), QDBusMessage::ReplyMessage);
  // One object of the first client, plus the attach object and the application object it handed
  // out to the second.
  EXPECT_EQ(server_->Holds(), 3);
  EXPECT_EQ(App(*first_, app, "Release").type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(server_->Holds(), 2);
  EXPECT_EQ(App(*first_, app, "GetLastError").errorName(), "org.freedesktop.DBus.Error.UnknownObject");
  // The callback is for the last object of all clients together, and two of the second client's
  // are still held.
  EXPECT_EQ(lastReleases_, 0);
  EXPECT_EQ(dataWindowCloses, 0) << "another client's application object still holds the program";
  // The client leaves the bus without releasing anything.
  const QString leaving = second_->baseService();
  QDBusConnection::disconnectFromBus("second");
  // QDBusConnection is a counted handle: disconnectFromBus drops Qt's named entry, but the
  // connection stays open until this copy goes as well.
  second_.reset();
  QElapsedTimer waited;
  // News of the departure reaches the server through the event loop, so the loop turns it until
  // the holds are gone or 10 seconds have passed.
  waited.start();
  while (server_->Holds() > 0 && waited.elapsed() < 10000) QCoreApplication::processEvents();
  EXPECT_FALSE(first_->interface()->isServiceRegistered(leaving).value());
  EXPECT_EQ(server_->Holds(), 0);
  // Two objects went with the client, but the callback ran once, when the count came to 0.
  EXPECT_EQ(lastReleases_, 1);
  EXPECT_EQ(dataWindowCloses, 1) << "the last object that held the program took the data windows with it";
}

TEST_F(AutomationBusTest, TheLastObjectHoldingTheProgramClosesTheDataWindowsAndTheBlockGoesWithItsObjects) {
  const QString app = Create(*first_, "Corvantix.Application");
  const QString library = Create(*second_, "Corvantix.ZIR");
  const QString attach = Create(*second_, "Corvantix.AttachToCurrentInstance");
  // A QPointer turns null when its widget is deleted, so the test can go on asking about the
  // window after the block has let it go.
  const QPointer<QWidget> window = ProgramAutomationSession()->window;
  ASSERT_TRUE(window);
  EXPECT_NE(FindAutomationConversation(HWND(window.data())), nullptr);
  // A hook's objects are lent for one call: taking them back ends no hold.
  const QString lent = server_->Lend(first_->baseService(), MakeProgramAutomationObject(AutomationClass::kApplication));
  server_->Withdraw(lent);
  EXPECT_EQ(dataWindowCloses, 0);

  App(*first_, app, "Release");
  EXPECT_EQ(dataWindowCloses, 0) << "the opportunity object holds the program too";
  // The library and attach objects of the second client are still alive here, so neither of them
  // keeps the block's window.
  EXPECT_FALSE(window) << "the block's window went with the last application object";
  // An object the program makes later has the window again.
  std::unique_ptr<AutomationObject> own = MakeProgramAutomationObject(AutomationClass::kCurrentRecord);
  // The window is made anew with the next object that uses the block, so a handle to the old
  // window must not be kept across the gap.
  EXPECT_TRUE(ProgramAutomationSession()->window);

  Call(*second_, attach, "org.corvantix.Automation.AttachToCurrentInstance", "Release", {});
  EXPECT_EQ(dataWindowCloses, 0) << "the attach object holds nothing";
  Call(*second_, library, "org.corvantix.Automation.ZIR", "Release", {});
  // The last object that holds the program is released, and the data windows close although the
  // program's own record object still exists: that one keeps the block and not the program's hold.
  EXPECT_EQ(dataWindowCloses, 1);
  EXPECT_TRUE(ProgramAutomationSession()->window) << "the opportunity object leaves the block alone";
  // The record object was the last user of the block, so the window goes for the second time.
  own.reset();
  EXPECT_FALSE(ProgramAutomationSession()->window);
}

TEST_F(AutomationBusTest, IntrospectionIsMadeFromTheTables) {
  const QString record = Create(*first_, "Corvantix.CurrentRecord");
  const QDBusMessage reply =
      Call(*first_, record, "org.freedesktop.DBus.Introspectable", "Introspect", {});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  const QString xml = reply.arguments().value(0).toString();
  EXPECT_TRUE(xml.contains("<interface name=\"org.corvantix.Automation.CurrentRecord\">"));
  EXPECT_TRUE(xml.contains("<method name=\"AddAppointment\">"));
  // Release has no arguments in either direction, so its element is written closed, without
  // children.
  EXPECT_TRUE(xml.contains("<method name=\"Release\"/>"));
  // Members are found by class and number, so renumbering the table breaks this lookup.
  const AutomationMember* appointment = FindAutomationMember(AutomationClass::kCurrentRecord, 14);
  // Four texts followed by the array of variants for the optional values; a call has to carry
  // exactly these types.
  EXPECT_EQ(AutomationInputSignature(*appointment), "ssssav");
  const AutomationMember* validate = FindAutomationMember(AutomationClass::kApplication, 25);
  EXPECT_EQ(AutomationInputSignature(*validate), "sss");
  // The same signature as the reply of ValidateUserInDatabase in the first test, which ties the
  // table to what is really sent.
  EXPECT_EQ(AutomationOutputSignature(*validate), "bnnnnnn");
}

TEST_F(AutomationBusTest, TheNewInstanceNameServesOneClient) {
  // The fixture's server has to leave the bus first. Otherwise it would still own the ordinary
  // automation name, and the last check of this test could not hold.
  server_.reset();
  server_ = std::make_unique<AutomationBus>(bus_.Connect("instance"), AutomationStart::kNewInstance);
  ASSERT_TRUE(server_->Start());
  QDBusConnectionInterface* names = first_->interface();
  EXPECT_TRUE(names->isServiceRegistered(kNewInstanceServiceName).value());
  // Built by hand because the Call helper addresses the ordinary automation service name, which
  // nobody owns here.
  QDBusMessage call = QDBusMessage::createMethodCall(kNewInstanceServiceName, kAutomationPath, kAutomationInterface,
                                                     "CreateObject");
  call << QString("Corvantix.CreateNewInstance");
  EXPECT_EQ(first_->call(call, QDBus::BlockWithGui, 20000).type(), QDBusMessage::ReplyMessage);
  // Serving one CreateObject gives the name up while the process goes on. The object made stays
  // reachable by the connection's unique name.
  EXPECT_FALSE(names->isServiceRegistered(kNewInstanceServiceName).value())
      << "the next client starts another instance";
  EXPECT_FALSE(names->isServiceRegistered(kAutomationServiceName).value());
}

// The document library's objects reach a client as objects of their own: a
// record made for an entry, its storages and typed values, a query that finds
// the record again and opens it; nothing answers once its record is closed.
TEST_F(AutomationBusTest, DocumentRecordsAreMadeFilledFoundAndReadByAClient) {
  // With all bits set, no right can be the reason for a refusal, so a false or an empty path below
  // comes from the documents themselves.
  GetFrameworkSeams().rightsWord = [](int) { return 0xFFFFu; };
  SetDocumentEntrySource([] { return MakeEntryKey("BETA", 0); });
  auto path = [](const QDBusMessage& reply) {
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    return qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
  };
  auto call = [this](const QString& object, const char* interface, const char* member,
                     const QList<QVariant>& arguments = {}) {
    return Call(*first_, object, QString("org.corvantix.Automation.") + interface, member, arguments);
  };
  auto storage = [&](const QString& object, const char* member, const QList<QVariant>& arguments = {}) {
    return call(object, "DocumentRecordStorage", member, arguments);
  };
  auto truth = [](const QDBusMessage& reply) { return reply.arguments().value(0).toBool(); };
  // Wraps the value so that it travels as a variant; without the wrapper a list of int would
  // arrive with its own type, ai, and not fit the signature.
  auto array = [](const QVariant& value) { return QVariant::fromValue(QDBusVariant(value)); };

  const QString app = Create(*first_, "Corvantix.Application");
  // The first two arguments name the entry, in the same text and number form as the key made above
  // for BETA.
  const QString record = path(App(*first_, app, "CreateDocumentRecord2",
                                  {QString("ACME"), 0, QString("Settings"), QString("Acme.Settings"),
                                   QString("Shown name"), QString(""), false}));
  ASSERT_NE(record, "/");
  const QString root = path(call(record, "DocumentRootStorage", "RootStorage"));
  ASSERT_NE(root, "/");
  EXPECT_TRUE(truth(storage(root, "WriteStringToStorage", {QString("Name"), QString("Acme, Inc")})));
  EXPECT_TRUE(truth(storage(root, "WriteDateToStorage", {QString("When"), QString("2026-12-16T09:30:00")})));
  // Dates are taken in the ISO form alone of the two tried. The refused call leaves the stored
  // date as it was, which the read further down confirms.
  EXPECT_EQ(storage(root, "WriteDateToStorage", {QString("When"), QString("16.12.2026")}).errorName().toStdString(),
            kTypeMismatchError);
  EXPECT_TRUE(truth(storage(root, "WriteArrayToStorage", {QString("Numbers"), array(QVariant::fromValue(QList<int>{1, 2, 3}))})));
  // A variant that holds a single number is a well-formed call, so the answer is false and not a
  // type error.
  EXPECT_FALSE(truth(storage(root, "WriteArrayToStorage", {QString("Single"), array(5)}))) << "no array";
  const QString sub = path(storage(root, "CreateStorage", {QString("Sub")}));
  ASSERT_NE(sub, "/");
  EXPECT_TRUE(truth(storage(sub, "WriteLongToStorage", {QString("Count"), 7})));
  EXPECT_EQ(storage(root, "ReadDateFromStorage", {QString("When")}).arguments().value(0).toString(),
            "2026-12-16T09:30:00");
  const QDBusMessage read =
      storage(root, "ReadArrayFromStorage", {QString("Numbers"), array(QVariant::fromValue(QList<int>{0, 0}))});
  ASSERT_EQ(read.signature(), "bv");
  EXPECT_TRUE(truth(read));
  // The second output is a variant around a list that Qt delivers still marshalled, so it is
  // unwrapped first and then read out with qdbus_cast.
  EXPECT_EQ(qdbus_cast<QList<int>>(read.arguments().value(1).value<QDBusVariant>().variant()),
            (QList<int>{1, 2})) << "as many as the array given holds";
  EXPECT_TRUE(truth(call(record, "DocumentRootStorage", "CloseDocumentRecord")));
  // Closing the record reaches down to storages opened from it. Their objects still answer on the
  // bus, but a write reports false and a read gives an empty text.
  EXPECT_FALSE(truth(storage(sub, "WriteLongToStorage", {QString("Count"), 8}))) << "the record is closed";
  EXPECT_EQ(storage(root, "ReadStringFromStorage", {QString("Name")}).arguments().value(0).toString(), "");

  const QString query = path(App(*first_, app, "GetDocumentRecordQuery"));
  ASSERT_TRUE(truth(call(query, "DocumentRecordQuery", "StartQuery2", {QString("ACME"), 0, QString("Acme.Settings")})));
  const QDBusMessage fetched = call(query, "DocumentRecordQuery", "FetchNext");
  // The b tells whether a record was found, and the i is the value that OpenDocumentRecord takes.
  ASSERT_EQ(fetched.signature(), "bi");
  ASSERT_TRUE(truth(fetched));
  EXPECT_EQ(call(query, "DocumentRecordQuery", "Description").arguments().value(0).toString(), "Settings");
  EXPECT_FALSE(truth(call(query, "DocumentRecordQuery", "FetchNext")));
  // The value from the first fetch is used after the second fetch has run off the end, so it does
  // not depend on where the query stands.
  const QString again = path(call(query, "DocumentRecordQuery", "OpenDocumentRecord", {fetched.arguments().value(1)}));
  // The query ends before the record is used, and the reads below still work: an opened record
  // does not need its query.
  call(query, "DocumentRecordQuery", "EndQuery");
  ASSERT_NE(again, "/");
  const QString againRoot = path(call(again, "DocumentRootStorage", "RootStorage"));
  EXPECT_EQ(storage(againRoot, "ReadStringFromStorage", {QString("Name")}).arguments().value(0).toString(),
            "Acme, Inc");
  const QString againSub = path(storage(againRoot, "OpenStorage", {QString("Sub")}));
  EXPECT_EQ(storage(againSub, "ReadLongFromStorage", {QString("Count")}).arguments().value(0).toInt(), 7);
  EXPECT_TRUE(truth(call(again, "DocumentRootStorage", "CloseDocumentRecord")));

  // The current-record object makes one for the current entry.
  const QString current = Create(*first_, "Corvantix.CurrentRecord");
  const QString made = path(Record(*first_, current, "CreateDocumentRecord",
                                   {QString("Notes"), QString("Acme.Notes"), QString("Shown"), QString(""), false}));
  EXPECT_NE(made, "/");
  EXPECT_TRUE(truth(call(made, "DocumentRootStorage", "CloseDocumentRecord")));
  // An unknown entry gives the root path in an ordinary reply, not a bus error.
  EXPECT_EQ(path(App(*first_, app, "CreateDocumentRecord2",
                     {QString("NOBODY"), 0, QString("x"), QString("x"), QString("x"), QString(""), false})),
            "/") << "no such entry";
  // The source is global and would go on naming BETA in later tests.
  SetDocumentEntrySource({});
}

// The opportunity object on the bus: its members in their own types, outputs
// as out-arguments, texts refused when the program's code page lacks a letter.
TEST_F(AutomationBusTest, TheOpportunityObjectKeepsTheSalesLibraryForAClient) {
  // Writes the word into the raw bytes of the user record with memcpy, which asks nothing of the
  // alignment at those offsets.
  auto rights = [](uint16_t word) {
    // The library's rights word and the opportunities' beside it.
    std::memcpy(reinterpret_cast<char*>(&UserRecordBuffer.user) + 1096, &word, sizeof word);
    std::memcpy(reinterpret_cast<char*>(&UserRecordBuffer.user) + 1098, &word, sizeof word);
  };
  // Set before the object is created, because the object takes its rights when it is made or when
  // it opens the library.
  rights(0xF);
  const QString zir = Create(*first_, "Corvantix.ZIR");
  ASSERT_FALSE(zir.isEmpty());
  auto call = [&](const char* member, const QList<QVariant>& arguments = {}) {
    return Call(*first_, zir, "org.corvantix.Automation.ZIR", member, arguments);
  };
  auto result = [](const QDBusMessage& reply) { return reply.arguments().value(0).toInt(); };
  // A plain int would be sent as the 32-bit type i, while these parameters are the 16-bit type n,
  // so the short has to be kept in the variant.
  const QVariant shortZero = QVariant::fromValue(short(0));

  EXPECT_GT(result(call("ReadFirstStep", {false})), 0) << "the library is not open: a record-manager status";
  // Opening reports success as 1, while AddStep and the closing call report it as 0; a shared
  // success check would misread one of them.
  ASSERT_EQ(result(call("OpenStratLibFiles")), 1);
  const QDBusMessage added =
      call("AddStep", {QString("Call"), QString("First call"), shortZero, 0, 3600, 0.0});
  // The result comes first and the new step's number second, and that number is how the later
  // calls refer to the step.
  ASSERT_EQ(added.signature(), "ii") << added.errorMessage().toStdString();
  EXPECT_EQ(result(added), 0);
  const int step = added.arguments().value(1).toInt();
  EXPECT_NE(step, 0);
  const QDBusMessage read = call("ReadStep", {step});
  ASSERT_EQ(read.signature(), "issniid");
  EXPECT_EQ(read.arguments().value(1).toString(), "Call");
  // The step was added with 3600 seconds and comes back with 24 * 3600 = 86400. Index 5 is the
  // duration, since the result stands at 0 and the step's fields follow in the order AddStep takes
  // them.
  EXPECT_EQ(read.arguments().value(5).toInt(), 86400) << "a step lasts a day at least";
  // Case is ignored, and the answer is the number of the step that has the name, not a plain yes.
  EXPECT_EQ(result(call("IsStepNameNotUnique", {QString("CALL")})), step);
  const QDBusMessage foreign =
      call("AddStep", {QString::fromUtf8("Call \u260E"), QString(""), shortZero, 0, 0, 0.0});
  EXPECT_EQ(foreign.errorName().toStdString(), kTypeMismatchError) << "a letter Windows-1252 lacks is refused";
  EXPECT_EQ(result(call("GetOpportunityFieldValue", {QString("Opportunity_Status")})), kNoCurrentOpportunity)
      << "the Opportunities window is closed";
  // A link's outputs come back in their order.
  const QDBusMessage strategy = call("AddStrategy", {QString("Direct"), QString(""), shortZero, shortZero, 0, 0, 0.0});
  const int direct = strategy.arguments().value(1).toInt();
  EXPECT_EQ(result(call("AddStrategyStepLink", {direct, step, QVariant::fromValue(short(1))})), 0);
  const QDBusMessage linked = call("ReadFirstStrategyStepLink", {false, direct, 0});
  ASSERT_EQ(linked.signature(), "iiin");
  EXPECT_EQ(linked.arguments().value(2).toInt(), step);
  EXPECT_EQ(linked.arguments().value(3).toInt(), 1);
  const QDBusMessage totals = call("ReadStrategy", {direct});
  // The strategy was added with zeros; linking the step updated its stored totals, so one step of
  // 86400 seconds shows as count 1 and duration 86400.
  EXPECT_EQ(totals.arguments().value(3).toInt(), 1) << "the strategy counts its step";
  EXPECT_EQ(totals.arguments().value(6).toInt(), 86400) << "and its duration";
  EXPECT_EQ(result(call("Unlock", {QVariant::fromValue(short(11))})), 0);
  EXPECT_EQ(result(call("CloseStratLibFiles")), 0);

  // The rights are those of the user when the object was made or the library opened.
  rights(0);
  const QString refused = Create(*first_, "Corvantix.ZIR");
  EXPECT_EQ(Call(*first_, refused, "org.corvantix.Automation.ZIR", "ReadFirstStep", {false}).arguments().value(0).toInt(),
            kLibraryReadRefused);
}

// Two users of the sales library: the other one, a process of its own, holds its
// lock; a user who may only read opens it beside him, one who may change it waits
// in the record-lock wait and gets 0 when he cancels it.
class LibraryLockTest : public AutomationBusTest {
 protected:
  // Fits the window's function to the seam, which also passes a data file number that the window
  // has no use for.
  static int BeginWait(DataFileNumber, int status, int kind) { return BeginLockWaitWindow(status, kind); }

  void SetUp() override {
    AutomationBusTest::SetUp();
    if (HasFatalFailure()) return;
    // The wait's dialog is the program's own screen.
    previousDialogs_ = SetDialogResourceModule(GetResourceModule());
    SetLockWaitSeam(LockWaitSeam{&BeginWait, &PollLockWaitWindow, &EndLockWaitWindow});
    // The user at the wait's dialog cancels it as soon as it shows.
    SetLockWaitTiming({{}, [this](int milliseconds, const int* cancel) {
                         const HWND dialog = GetLockWaitDialog();
                         if (dialog && IsWindowVisible(dialog)) {
                           // Counts the rounds that find the dialog visible. A cancel that takes
                           // effect ends the wait in that round, so one wait adds 1.
                           ++dialogsShown_;
                           SendCommand(dialog, IDCANCEL, BN_CLICKED, GetDlgItem(dialog, IDCANCEL));
                         }
                         // A wait that never shows its dialog would never end: the
                         // other user goes, and the test says so.
                         if (++polls_ == 100) {
                           ADD_FAILURE() << "the wait's dialog did not show";
                           // The lock goes with the process that holds it, which lets the waiting
                           // call finish.
                           holder_.Kill();
                         }
                         // Stops early once the cancel flag is set, so a cancelled wait does not
                         // use up the rest of its interval.
                         PumpMessagesFor(milliseconds, [cancel] { return *cancel != 0; });
                       }});
  }
  void TearDown() override {
    // The rival process is ended first, before the seams and the base fixture's folder that it
    // works in are taken away. The timing seam captures this fixture and has to be cleared here
    // too.
    holder_.Kill();
    SetLockWaitTiming({});
    SetLockWaitSeam(LockWaitSeam{});
    SetDialogResourceModule(previousDialogs_);
    AutomationBusTest::TearDown();
  }
  static void Rights(uint16_t word) {
    std::memcpy(reinterpret_cast<char*>(&UserRecordBuffer.user) + 1096, &word, sizeof word);
    std::memcpy(reinterpret_cast<char*>(&UserRecordBuffer.user) + 1098, &word, sizeof word);
  }
  // Gives 1 when the library was opened and 0 when the wait for its lock was cancelled.
  int Open(const QString& object) {
    return Call(*first_, object, "org.corvantix.Automation.ZIR", "OpenStratLibFiles", {}).arguments().value(0).toInt();
  }
  int Close(const QString& object) {
    return Call(*first_, object, "org.corvantix.Automation.ZIR", "CloseStratLibFiles", {}).arguments().value(0).toInt();
  }

  integration_test::LibraryHolder holder_;
  int dialogsShown_ = 0;
  int polls_ = 0;
  const ResourceModule* previousDialogs_ = nullptr;
};

TEST_F(LibraryLockTest, AReaderOpensBesideTheHolderAndAChangerGetsNothingWhenHeCancelsTheWait) {
  // The library's files and its lock record are there before the other user comes.
  Rights(0xF);
  const QString changer = Create(*first_, "Corvantix.ZIR");
  ASSERT_EQ(Open(changer), 1);
  ASSERT_EQ(Close(changer), 0);

  // The other process has to find the same program files as this one, so their folder is taken
  // from the path of one file the program uses.
  const std::string programFolder = std::filesystem::path(ProgramPath(kErrorFile)).parent_path().string();
  holder_ = integration_test::StartLibraryHolder(programFolder, DataPath());
  // Waiting for this line puts the two processes in order: once it has come, the lock is held, and
  // the opens below meet it without a sleep.
  ASSERT_EQ(holder_.ReadLine(), "open 1") << "the other user holds the library";

  Rights(0x1);  // reading only
  const QString reader = Create(*first_, "Corvantix.ZIR");
  EXPECT_EQ(Open(reader), 1);
  EXPECT_EQ(dialogsShown_, 0) << "a reader takes no lock and waits for none";
  const QDBusMessage first = Call(*first_, reader, "org.corvantix.Automation.ZIR", "ReadFirstStrategy", {false});
  EXPECT_EQ(first.arguments().value(0).toInt(), 9) << "only the lock record, which no walk shows";
  EXPECT_EQ(Close(reader), 0);

  Rights(0xF);
  // A new object again, because the reader made before has the reading right alone.
  const QString second = Create(*first_, "Corvantix.ZIR");
  EXPECT_EQ(Open(second), 0) << "the wait was cancelled";
  EXPECT_EQ(dialogsShown_, 1) << "the wait showed its dialog";
  EXPECT_FALSE(GetLockWaitDialog());

  // Ends the other process in the orderly way and checks its exit code; its lock has to be gone
  // before the next open.
  EXPECT_EQ(holder_.End(), 0);
  // The same object opens now, so a cancelled wait leaves nothing in it that would hinder another
  // try.
  EXPECT_EQ(Open(second), 1) << "the other user has gone";
  // Still 1: with the lock free, the open went through without a wait.
  EXPECT_EQ(dialogsShown_, 1);
  EXPECT_EQ(Close(second), 0);
}

}  // namespace
