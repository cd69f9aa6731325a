// Outside hooks as services the test registers on a private bus: the methods a
// hook offers decide what it is asked, a hook offering none is dropped, its answer
// to a delete keeps the entry, a hook that never answers gets its default after
// the bound, and a hook may call the program back while it is asked. The
// calendar hook hears of appointments the calendar writes, never of those the
// appointment object writes.

#include "addressbook/entry/entry_delete.h"
#include "addressbook/windows/entry_view_hooks.h"
#include "calendar/appointment_file.h"
#include "framework/list_window.h"
#include "core/main_frame_seams.h"
#include "data/data_seams.h"
#include "integration/automation_bus.h"
#include "integration/outside_hooks.h"
#include "integration/tests/entry_folder_fixture.h"
#include "integration/tests/private_bus.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QWidget>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// A hook: the methods it offers and what it does with a call (null: answers TRUE).
class TestHook : public QDBusVirtualObject {
 public:
  using Handler = std::function<bool(const QDBusMessage&, QDBusConnection&)>;
  // A handler that returns false keeps the call unanswered; with no handler each call is answered
  // with the current value of answer.
  TestHook(QDBusConnection connection, QStringList methods, Handler handler = nullptr)
      : connection_(std::move(connection)), methods_(std::move(methods)), handler_(std::move(handler)) {}

  // Qt puts this text into its introspection reply, so it is the hook's whole offer: bare method
  // names, without argument types. handleMessage does not check names against it, so a call to a
  // method that was not offered would still show up in calls.
  QString introspect(const QString&) const override {
    QString xml = "  <interface name=\"org.example.Hook\">\n";
    for (const QString& m : methods_) xml += QString("    <method name=\"%1\"/>\n").arg(m);
    return xml + "  </interface>\n";
  }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
    // Returning false hands introspection and the other standard D-Bus calls back to Qt. Counted
    // here, they would spoil the exact call lists the tests compare.
    if (message.interface().startsWith("org.freedesktop.DBus.")) return false;
    calls << message.member();
    // Set on every call and not emptied with calls, so after calls.clear() it still holds the
    // previous message until the next one comes.
    last = message;
    // True without a reply means the message is dealt with. False would let Qt send an error reply
    // at once, and the caller would never have to wait out its bound.
    if (handler_ && !handler_(message, connection_)) return true;  // no answer
    // The answer is read when the call comes in, so a test can change it between two questions to
    // the same hook.
    connection_.send(message.createReply(QVariant(answer)));
    return true;
  }

  QStringList calls;
  QDBusMessage last;
  bool answer = true;

 private:
  QDBusConnection connection_;
  QStringList methods_;
  Handler handler_;
};

// Program and hook sit on two connections to one private bus, both inside the test process. SetUp
// points the program's seams at the outside-hook functions, Serve connects one hook, and the tests
// then either call the driver directly or install it and go through the seams as the views, the
// entry lists and the calendar do.
class OutsideHooksTest : public integration_test::EntryFolderTest {
 protected:
  // The order matters: the bus must run before anything connects to it, the main window source is
  // set before the server starts, and the server must exist before Serve passes it to a driver.
  void SetUp() override {
    EntryFolderTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // rest would run on a half-built folder.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(bus_.Start()) << "dbus-daemon did not start";
    frame_ = std::make_unique<QWidget>();
    QWidget* frame = frame_.get();
    // The source keeps a plain pointer to the widget, which is why TearDown clears the source
    // before it destroys the frame.
    SetMainFrameWindowSource([frame] { return HWND(frame); });
    server_ = std::make_unique<AutomationBus>(bus_.Connect("server"), AutomationStart::kUser);
    ASSERT_TRUE(server_->Start());
    hookBus_ = std::make_unique<QDBusConnection>(bus_.Connect("hook"));
    // The silent hook runs into this bound twice in one test, so its length goes straight into the
    // test's running time.
    SetOutsideHookAnswerBound(500);
    SetEntryDeleteHook(&AskOutsideDeleteHook);
    SetEntryViewHookQuestion(&AskOutsideViewHook);
    SetEntryViewNoticeSink(&TellOutsideCurrentRecordHook);
    SetCalendarHookSeam(&TellOutsideCalendarHook);
  }
  // Takes things down from the users to the used: the installed hooks go first, then the seams
  // that would ask them, then the server they were connected through. googletest also runs this
  // after a failed SetUp, when server_ and frame_ may still be null; reset() accepts that.
  void TearDown() override {
    ReleaseOutsideHooks();
    SetEntryDeleteHook(nullptr);
    SetEntryViewHookQuestion(nullptr);
    SetEntryViewNoticeSink(nullptr);
    SetCalendarHookSeam(nullptr);
    SetOutsideHookAnswerBound(0);
    server_.reset();
    SetMainFrameWindowSource(nullptr);
    frame_.reset();
    EntryFolderTest::TearDown();
  }

  // Registers the hook under its own name; the driver connected to it.
  std::unique_ptr<OutsideHook> Serve(TestHook& hook, HookKind kind, const QString& name) {
    // The hook must be on the bus before Connect looks for it. The path is the same for each hook,
    // so a test that serves a second one has to unregister the first. The caller keeps the hook
    // object alive and owns the returned driver, which is null when the hook is dropped.
    EXPECT_TRUE(hookBus_->registerVirtualObject("/Hook", &hook, QDBusConnection::SingleNode));
    EXPECT_TRUE(hookBus_->registerService(name));
    return OutsideHook::Connect(kind, *server_, name, "/Hook");
  }

  // Declared first and so destroyed last, after the connections that were made on it.
  PrivateBus bus_;
  std::unique_ptr<QWidget> frame_;
  std::unique_ptr<AutomationBus> server_;
  std::unique_ptr<QDBusConnection> hookBus_;
};

// Each case offers one known method and asks for the same or the other one. The unknown extra
// method shows that an offer may hold names the program has no use for without the hook being
// dropped.
TEST_F(OutsideHooksTest, OnlyTheOfferedMethodsAreCalled) {
  struct Case {
    const char* offered;
    const char* asked;
    bool called;
  } cases[] = {{"ContactInsert", "ContactInsert", true},
               {"ContactInsert", "ContactEdit", false},
               {"ContactEdit", "ContactEdit", true},
               {"ContactEdit", "ContactInsert", false}};
  for (const Case& c : cases) {
    // A fresh hook for each case starts with an empty call list, so the count below belongs to
    // this case alone.
    TestHook hook(*hookBus_, {c.offered, "SomethingElse"});
    auto driver = Serve(hook, HookKind::kAddressBook, "org.example.Only");
    ASSERT_NE(driver, nullptr);
    // The hook would answer TRUE, so FALSE can only be the default given without asking.
    EXPECT_EQ(driver->Call(c.asked, {HookMainWindowNumber(), true, 0}).toBool(), c.called)
        << c.offered << " asked " << c.asked << ": the default is FALSE";
    EXPECT_EQ(hook.calls.size(), c.called ? 1 : 0);
    if (c.called) {
      // The driver puts two object paths before the arguments it is given: window number, true and
      // 0 become i, b and i, which makes ooibi.
      EXPECT_EQ(hook.last.signature(), "ooibi") << "the program's two objects first";
      EXPECT_EQ(server_->Holds(), 0) << "lent objects never hold the program";
    }
    // The name and the path are used again in the next round, and the hook object ends with this
    // one, so both must be free by then.
    hookBus_->unregisterService("org.example.Only");
    hookBus_->unregisterObject("/Hook");
  }
  // The objects lent for a call live only as long as that call, so the first object path leads
  // nowhere once all four cases are through.
  EXPECT_EQ(server_->ObjectAt("/Automation/1"), nullptr) << "the lent objects were taken back";
}

// Goes through the installed hook the way a view does. The event and whether there is a current
// entry choose the method: new and drop events lead to an insert, open leads to an edit, and open
// with no current entry asks nothing.
TEST_F(OutsideHooksTest, TheViewsAskTheHookBeforeInsertingOrEditing) {
  TestHook hook(*hookBus_, {"ContactInsert", "AddressBookInsert", "AddressBookEdit"});
  InstallOutsideHook(HookKind::kAddressBook, Serve(hook, HookKind::kAddressBook, "org.example.Views"));
  struct Case {
    EntryViewHookView view;
    int event;
    bool hasCurrent;
    const char* method;  // null: not asked, the view goes on
  } cases[] = {
      {EntryViewHookView::kContacts, kListEventNew, false, "ContactInsert"},
      {EntryViewHookView::kContacts, kListEventDrop, false, "ContactInsert"},
      {EntryViewHookView::kContacts, kListEventOpen, true, nullptr},  // ContactEdit not offered
      {EntryViewHookView::kAddressBook, kListEventNew, false, "AddressBookInsert"},
      {EntryViewHookView::kAddressBook, 10325, false, "AddressBookInsert"},
      {EntryViewHookView::kAddressBook, kListEventOpen, false, nullptr},  // no current entry
      {EntryViewHookView::kAddressBook, kListEventOpen, true, "AddressBookEdit"},
  };
  for (const Case& c : cases) {
    hook.calls.clear();
    // The hook answers TRUE throughout, so the result is true exactly when it was asked. An event
    // without an offered method gives false and the call list stays empty.
    EXPECT_EQ(AskEntryViewHook(c.view, c.event, c.hasCurrent), c.method != nullptr) << c.event;
    EXPECT_EQ(hook.calls, c.method ? QStringList{c.method} : QStringList{}) << c.event;
  }
  hook.calls.clear();
  AskEntryViewHook(EntryViewHookView::kAddressBook, 10326, false);
  // Index 3 is the fourth argument; the two lent objects take 0 and 1.
  EXPECT_EQ(hook.last.arguments().value(3).value<short>(), 4) << "an individual is kind 4";
  ReleaseOutsideHooks();
  EXPECT_FALSE(AskEntryViewHook(EntryViewHookView::kContacts, kListEventNew, false)) << "no hook, no question";
}

// Notices carry no question, so the test looks only at which method is called and with what. Each
// one has reached the hook by the time TellEntryViewHook returns, which lets the checks follow
// directly.
TEST_F(OutsideHooksTest, TheCurrentRecordHookHearsOfTheViews) {
  TestHook hook(*hookBus_, {"AddressBookRefresh", "ContactWindowActivate", "ContactWindowCreate"});
  InstallOutsideHook(HookKind::kCurrentRecord, Serve(hook, HookKind::kCurrentRecord, "org.example.Current"));
  // The key is a zero-filled name of 24 bytes followed by a two-byte contact number in the
  // machine's byte order. Here that is ACME with contact 1, and the hook receives the two as
  // separate arguments, the text at index 2 and the number at index 3.
  char key[26] = {};
  std::memcpy(key, "ACME", 4);
  const uint16_t contact = 1;
  std::memcpy(key + 24, &contact, sizeof contact);
  TellEntryViewHook(EntryViewHookView::kAddressBook, EntryViewNotice::kRefresh, key);
  ASSERT_EQ(hook.calls, QStringList{"AddressBookRefresh"});
  EXPECT_EQ(hook.last.signature(), "oosiibi");
  EXPECT_EQ(hook.last.arguments().value(2).toString(), "ACME");
  EXPECT_EQ(hook.last.arguments().value(3).toInt(), 1);
  EXPECT_TRUE(hook.last.arguments().value(5).toBool()) << "the list has an entry";
  // A null key still notifies the hook; only the flag at index 5 turns FALSE to say that the list
  // has no entry.
  TellEntryViewHook(EntryViewHookView::kAddressBook, EntryViewNotice::kRefresh, nullptr);
  EXPECT_FALSE(hook.last.arguments().value(5).toBool());
  TellEntryViewHook(EntryViewHookView::kContacts, EntryViewNotice::kCreate);
  // There is no method of its own for this: a deactivation goes out as ContactWindowActivate with
  // FALSE as the first argument after the two objects.
  TellEntryViewHook(EntryViewHookView::kContacts, EntryViewNotice::kDeactivate);
  TellEntryViewHook(EntryViewHookView::kContacts, EntryViewNotice::kDestroy);  // not offered
  // The list was not cleared in between, so it shows all four delivered notices in order. The
  // destroy notice leaves no trace because its method was not offered.
  EXPECT_EQ(hook.calls, (QStringList{"AddressBookRefresh", "AddressBookRefresh", "ContactWindowCreate",
                                     "ContactWindowActivate"}));
  EXPECT_FALSE(hook.last.arguments().value(2).toBool()) << "deactivated";
}

// Connect gives null both for a hook that is there but offers nothing known and for a name nobody
// has registered. Neither case calls a method on the hook; only its offer is read.
TEST_F(OutsideHooksTest, AHookOfferingNoKnownMethodIsDropped) {
  TestHook hook(*hookBus_, {"Unrelated"});
  EXPECT_EQ(Serve(hook, HookKind::kAddressBook, "org.example.None"), nullptr);
  EXPECT_EQ(OutsideHook::Connect(HookKind::kCalendar, *server_, "org.example.Absent", "/Hook"), nullptr);
  EXPECT_TRUE(hook.calls.isEmpty());
}

// Covers deletes at three levels: the question by method name, the entry lists' delete seam that
// picks the method itself, and a driver whose hook stays silent.
TEST_F(OutsideHooksTest, ADeleteAnsweredFalseKeepsTheEntryAndSilenceGivesTheDefault) {
  TestHook hook(*hookBus_, {"AddressBookDelete", "ContactDelete"});
  InstallOutsideHook(HookKind::kAddressBook, Serve(hook, HookKind::kAddressBook, "org.example.Keeper"));
  ASSERT_NE(GetOutsideHook(HookKind::kAddressBook), nullptr);
  hook.answer = false;
  EXPECT_FALSE(AskOutsideHook(HookKind::kAddressBook, "AddressBookDelete",
                              {HookMainWindowNumber(), QString("ACME"), 0, true, 0}));
  EXPECT_EQ(hook.last.arguments().value(3).toString(), "ACME");
  hook.answer = true;
  EXPECT_TRUE(AskOutsideHook(HookKind::kAddressBook, "ContactDelete",
                             {HookMainWindowNumber(), QString("ACME"), 1, true, 0}));
  // The entry lists' delete question: a contact goes to ContactDelete.
  hook.calls.clear();
  hook.answer = false;
  // The seam's last argument is the contact number: 1 leads to ContactDelete, 0 to
  // AddressBookDelete for the entry itself. A FALSE from the hook comes back as 0, which keeps the
  // record.
  EXPECT_EQ(GetEntryDeleteHook()(nullptr, "ACME", 1), 0) << "the contact stays";
  EXPECT_EQ(GetEntryDeleteHook()(nullptr, "BETA", 0), 0) << "the entry stays";
  EXPECT_EQ(hook.calls, (QStringList{"ContactDelete", "AddressBookDelete"}));
  EXPECT_EQ(hook.last.arguments().value(3).toString(), "BETA");
  ReleaseOutsideHooks();
  // The default for a delete is TRUE, so nothing is blocked when no hook is installed. The empty
  // argument list does not matter, as nobody is called.
  EXPECT_TRUE(AskOutsideHook(HookKind::kAddressBook, "AddressBookDelete", {}))
      << "without a hook a delete goes on";

  // A hook that never answers: the default after the bound, and the program goes on.
  hookBus_->unregisterService("org.example.Keeper");
  hookBus_->unregisterObject("/Hook");
  // The handler returns false for every call, so the hook records the question but sends no reply.
  TestHook silent(*hookBus_, {"AddressBookDelete", "AddressBookEdit"},
                  [](const QDBusMessage&, QDBusConnection&) { return false; });
  auto driver = Serve(silent, HookKind::kAddressBook, "org.example.Silent");
  ASSERT_NE(driver, nullptr);
  // The same silence gives TRUE for the delete and FALSE for the edit, because the default belongs
  // to the method.
  EXPECT_TRUE(driver->Call("AddressBookDelete", {HookMainWindowNumber(), QString("ACME"), 0, true, 0}).toBool());
  EXPECT_FALSE(driver->Call("AddressBookEdit", {HookMainWindowNumber(), true, 0}).toBool());
  // Both calls did reach the hook, so the two results come from the bound running out and not from
  // methods that were never asked.
  EXPECT_EQ(silent.calls.size(), 2);
}

// The hook is still inside its handler, with the program waiting for its answer, when it calls an
// object of that same program. This works only if the program goes on serving calls while it
// waits.
TEST_F(OutsideHooksTest, AHookMayCallTheProgramBackWhileItIsAsked) {
  QString fetched;
  TestHook hook(*hookBus_, {"AddressBookEdit"}, [&](const QDBusMessage& message, QDBusConnection& connection) {
    // Index 1 is the second lent object, the current record. The sender's bus name in the message
    // says where to find it, so the hook needs no name known beforehand.
    const QString record = qvariant_cast<QDBusObjectPath>(message.arguments().value(1)).path();
    QDBusMessage call = QDBusMessage::createMethodCall(message.service(), record,
                                                       "org.corvantix.Automation.CurrentRecord", "GetFieldValue");
    call.setArguments({QString("City")});
    // BlockWithGui keeps the event loop running during the wait. The object called lives in this
    // same process and needs that loop to answer.
    fetched = connection.call(call, QDBus::BlockWithGui, 5000).arguments().value(0).toString();
    return true;
  });
  auto driver = Serve(hook, HookKind::kAddressBook, "org.example.Caller");
  ASSERT_NE(driver, nullptr);
  // TRUE is the hook's own answer; the default for an edit would be FALSE.
  EXPECT_TRUE(driver->Call("AddressBookEdit", {HookMainWindowNumber(), true, 0}).toBool());
  EXPECT_EQ(fetched, "Error0") << "the current-record object answered (no list is open)";
}

// The same file is written on two paths: through InsertAppointment, which tells the hook, and
// through the appointment object, which does not. The handler reads the new appointment back, so
// the record must already be stored when the hook hears of it.
TEST_F(OutsideHooksTest, TheCalendarHookHearsOfTheCalendarsWritesOnly) {
  // The flag is global to the program, so the earlier value is put back at the end for the tests
  // that follow.
  const int wasOpen = FolderIsOpen;
  FolderIsOpen = 1;
  QString appointmentText;
  TestHook hook(*hookBus_, {"InsertAppointment", "ModifyAppointment"},
                [&](const QDBusMessage& message, QDBusConnection& connection) {
                  // The appointment object lent for the call reads what was written.
                  const QString object = qvariant_cast<QDBusObjectPath>(message.arguments().value(2)).path();
                  auto call = [&](const char* member, const QVariantList& arguments) {
                    QDBusMessage m = QDBusMessage::createMethodCall(message.service(), object,
                                                                    "org.corvantix.Automation.AppointmentData", member);
                    m.setArguments(arguments);
                    return connection.call(m, QDBus::BlockWithGui, 5000);
                  };
                  call("OpenFile", {});
                  // The arguments at index 4 and 5 are handed on unchanged to find the
                  // appointment; its text is the fourth value of the reply.
                  appointmentText =
                      call("GetAppointment", {message.arguments().value(4), message.arguments().value(5)})
                          .arguments()
                          .value(3)
                          .toString();
                  call("CloseFile", {});
                  return true;
                });
  InstallOutsideHook(HookKind::kCalendar, Serve(hook, HookKind::kCalendar, "org.example.Calendar"));
  ASSERT_EQ(OpenDataFile(kAppointmentFile, 0, "", 0, Main(), 0), 0);
  AppointmentRecord record{};
  InitAppointmentRecord(&record);
  record.startDateValue = CalendarDate{2027, 3, 1};
  record.endDateValue = CalendarDate{2027, 3, 1};
  CopyTextField(record.text, sizeof record.text, "Planning");
  ASSERT_EQ(InsertAppointment(&record), 0);
  EXPECT_EQ(hook.calls, QStringList{"InsertAppointment"});
  // Three object paths and then four numbers, so the numbers start at index 3.
  EXPECT_EQ(hook.last.signature(), "oooiiii");
  EXPECT_EQ(appointmentText, "Planning");

  // AddAppointment must succeed here, since a write that failed would leave the count at 1 as well
  // and prove nothing.
  auto object = AutomationObject::ForAppointments(ProgramAutomationSession(), true, std::string());
  ASSERT_TRUE(object->Invoke("OpenFile", {}).value.toBool());
  ASSERT_TRUE(object->Invoke("AddAppointment", {QString("2027-03-02T09:00:00"), QString("2027-03-02T10:00:00"),
                                                QString("Quiet")})
                  .value.toBool());
  object->Invoke("CloseFile", {});
  EXPECT_EQ(hook.calls.size(), 1) << "the appointment object's write is not reported";
  CloseDataFile(kAppointmentFile, Main());
  FolderIsOpen = wasOpen;
}

}  // namespace
