// The program itself on a private session bus, started by the bus for its
// clients (offscreen): the single-use new-instance name, the hold of clients on
// an instance started for them, and the attach name of an instance the user
// started. Each wait is bounded; none measures speed.

#include "integration/automation_bus.h"
#include "integration/dde_commands.h"
#include "integration/dde_server.h"
#include "integration/tests/private_bus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>

namespace {

// Has a private bus start the real program through service files, or starts it as the user would,
// and then follows the processes from outside. Creating an object on a service name yields both
// the object's path and the unique name of the instance behind it. Later calls go to that unique
// name, since a call to the service name might reach or start another instance. Whether an
// instance has ended is judged by its unique name leaving the bus, and its error output is
// gathered in a file. Settings, folders and registry files live in a temporary home that has to be
// filled before a program starts.
const QString kProgram = QString(CRV_PROGRAM_DIR) + "/crvwin";

class AutomationLifetimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    const QString services = home_.filePath("services");
    ASSERT_TRUE(QDir().mkpath(services));
    // The programs the bus starts write their error output where the test reads it.
    WriteService(services, kAutomationServiceName, "/Automation");
    WriteService(services, kNewInstanceServiceName, "/Embedding");
    environment_ = QProcessEnvironment::systemEnvironment();
    // The programs need no display this way, so the tests also run on a machine without a screen.
    environment_.insert("QT_QPA_PLATFORM", "offscreen");
    environment_.insert("HOME", home_.path());
    environment_.insert("XDG_CONFIG_HOME", home_.filePath("config"));
    environment_.insert("XDG_RUNTIME_DIR", home_.path());
    // Like the home folders above, this keeps the registry files of the started programs apart
    // from those of the user who runs the tests.
    environment_.insert("CRV_REGISTRY_DIR", home_.filePath("registry"));
    // A runtime folder is expected to be open to its owner alone, and Qt complains of other
    // permissions.
    QFile::setPermissions(home_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The environment goes to the bus because the daemon is the one that starts the programs, and
    // they inherit from it.
    ASSERT_TRUE(bus_.Start(services, environment_)) << "dbus-daemon did not start";
    client_ = std::make_unique<QDBusConnection>(bus_.Connect("client"));
    ASSERT_TRUE(client_->isConnected());
  }
  void TearDown() override {
    // Covers the program started as the user's own; instances started by the bus are no children
    // of this QProcess. It is asked to end first and killed after 10 seconds.
    if (user_.state() != QProcess::NotRunning) {
      user_.terminate();
      if (!user_.waitForFinished(10000)) user_.kill();
    }
  }

  void WriteService(const QString& folder, const char* name, const char* argument) {
    QFile file(QDir(folder).filePath(QString(name) + ".service"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The shell is there for the redirection, and exec replaces it with the program, so the
    // process ID the bus reports is the program's own. The output is appended because several
    // instances can share the file.
    file.write(QString("[D-BUS Service]\nName=%1\nExec=/bin/sh -c \"exec '%2' %3 2>>'%4'\"\n")
                   .arg(name, kProgram, argument, home_.filePath("errors.txt"))
                   .toUtf8());
  }

  QDBusMessage Call(QDBusConnection& from, const QString& service, const QString& path, const QString& interface,
                    const QString& member, const QList<QVariant>& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, member);
    call.setArguments(arguments);
    // A plain block will do here, since the answer comes from another process. The minute leaves
    // room for the bus to start the program before the call is delivered.
    return from.call(call, QDBus::Block, 60000);
  }
  // The object's path; its owner's unique name in *owner.
  QString Create(QDBusConnection& from, const QString& service, const char* progId, QString* owner = nullptr) {
    const QDBusMessage reply =
        Call(from, service, kAutomationPath, kAutomationInterface, "CreateObject", {QString(progId)});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // The reply's sender is the unique name, such as :1.7, even when the call went to a service
    // name. It stays tied to this one process.
    if (owner) *owner = reply.service();
    return qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
  }
  uint ProcessOf(const QString& uniqueName) {
    return client_->interface()->servicePid(uniqueName).value();
  }
  // The condition is tried before the clock is looked at, so one that holds already returns at
  // once. Between tries it handles events, which tests with objects of their own on the bus depend
  // on.
  bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
      if (waited.elapsed() > 60000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
      QThread::msleep(50);
    }
    return true;
  }
  // A bus does not give a unique name out twice in its lifetime, so a name that has gone cannot
  // come back as another program.
  bool Gone(const QString& uniqueName) { return !client_->interface()->isServiceRegistered(uniqueName).value(); }
  QString Errors() {
    QFile file(home_.filePath("errors.txt"));
    // A file that cannot be opened, for instance because no program has been started yet, counts
    // as no output.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  // Declared first and so removed last, after the process and the bus connection that were using
  // it.
  QTemporaryDir home_;
  QProcessEnvironment environment_;
  PrivateBus bus_;
  std::unique_ptr<QDBusConnection> client_;
  QProcess user_;
};

TEST_F(AutomationLifetimeTest, EachNewInstanceActivationStartsAProcessOfItsOwn) {
  QDBusConnection second = bus_.Connect("second");
  QString firstOwner, secondOwner;
  const QString first = Create(*client_, kNewInstanceServiceName, "Corvantix.CreateNewInstance", &firstOwner);
  // The first instance gave the name up when it served its creation, so this call finds no owner
  // and makes the bus start a second process.
  const QString other = Create(second, kNewInstanceServiceName, "Corvantix.CreateNewInstance", &secondOwner);
  ASSERT_FALSE(first.isEmpty());
  ASSERT_FALSE(other.isEmpty());
  EXPECT_NE(firstOwner, secondOwner);
  // Different unique names could still be two connections of one process, so the process IDs are
  // compared as well.
  EXPECT_NE(ProcessOf(firstOwner), ProcessOf(secondOwner));

  // The instance lives while its client holds an object it handed out.
  const QDBusMessage made = Call(*client_, firstOwner, first, "org.corvantix.Automation.CreateNewInstance",
                                 "GetApplicationObject");
  const QString application = qvariant_cast<QDBusObjectPath>(made.arguments().value(0)).path();
  // The first object goes while the application object it handed out stays, and the next call
  // shows that this one is enough to keep the process alive.
  Call(*client_, firstOwner, first, "org.corvantix.Automation.CreateNewInstance", "Release");
  EXPECT_EQ(Call(*client_, firstOwner, application, "org.corvantix.Automation.Application", "GetCurrentUser")
                .arguments()
                .value(0)
                .toString(),
            "MASTER");
  // Nothing is held in either instance after these two releases, so both should end without being
  // told to.
  Call(*client_, firstOwner, application, "org.corvantix.Automation.Application", "Release");
  Call(second, secondOwner, other, "org.corvantix.Automation.CreateNewInstance", "Release");
  EXPECT_TRUE(WaitFor([&] { return Gone(firstOwner) && Gone(secondOwner); })) << "both instances end";
}

TEST_F(AutomationLifetimeTest, AnInstanceForAClientHidesWhenClosedWhileHeldAndEndsAfterTheRelease) {
  QString owner;
  const QString application = Create(*client_, kAutomationServiceName, "Corvantix.Application", &owner);
  ASSERT_FALSE(application.isEmpty());
  const char* kApplication = "org.corvantix.Automation.Application";
  // An instance started for a client is brought into a known state first, so that the later HIDDEN
  // is a change and not where it began.
  Call(*client_, owner, application, kApplication, "SetVisibilityState", {QString("restore")});
  EXPECT_EQ(Call(*client_, owner, application, kApplication, "GetVisibilityState").arguments().value(0).toString(),
            "NORMAL");
  // The user closes the main window (by the command language's close).
  const QDBusMessage opened = Call(*client_, kDdeServiceName, "/", kDdeServerInterface, "Initiate",
                                   {QString("CRVWIN"), QString("Application")});
  ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
  // Initiate answers with the path of a conversation object, and the command is executed on that,
  // not on the root path.
  const QString conversation = qvariant_cast<QDBusObjectPath>(opened.arguments().value(0)).path();
  Call(*client_, kDdeServiceName, conversation, kDdeConversationInterface, "Execute",
       {QString("[SetWindowState(Close)]")});
  // The state is asked for repeatedly because the window may still be closing when Execute has
  // returned.
  EXPECT_TRUE(WaitFor([&] {
    return Call(*client_, owner, application, kApplication, "GetVisibilityState").arguments().value(0).toString() ==
           "HIDDEN";
  }));
  // The message was written to the instance's error output, which the service file sends to the
  // shared file.
  EXPECT_TRUE(Errors().contains("Corvantix still has reference as an automation object.")) << Errors().toStdString();
  EXPECT_FALSE(Gone(owner)) << "the client still holds it";

  Call(*client_, owner, application, kApplication, "Release");
  // The main window was closed earlier and merely hidden, so the release is what lets the process
  // go.
  EXPECT_TRUE(WaitFor([&] { return Gone(owner); })) << "the instance ends with the last release";
}

TEST_F(AutomationLifetimeTest, AClientAttachedToTheUsersInstanceLeavesItRunningAndShown) {
  // The machine allows attaching.
  const QString registry = home_.filePath("registry");
  // The registry file has to be complete before the program starts. Spaces in its key names are
  // written as %20.
  ASSERT_TRUE(QDir().mkpath(registry));
  QFile machine(QDir(registry).filePath("HKEY_LOCAL_MACHINE.ini"));
  ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
  machine.write("[SOFTWARE]\n"
                "Corvantix%20Technologies\\Corvantix\\CurrentVersion\\Program\\.AutomationAttachEnabled=dword:00000001\n"
                "Corvantix%20Technologies\\Corvantix\\CurrentVersion\\Program\\key=1\n");
  machine.close();
  QProcessEnvironment environment = environment_;
  // The bus does not start this process, so the address has to be put into its environment by
  // hand; without it the program would not find the private bus.
  environment.insert("DBUS_SESSION_BUS_ADDRESS", bus_.Address());
  user_.setProcessEnvironment(environment);
  user_.start(kProgram, {});
  ASSERT_TRUE(user_.waitForStarted(20000));
  ASSERT_TRUE(WaitFor([&] { return client_->interface()->isServiceRegistered(kAttachServiceName).value(); }))
      << "the user's instance offers the attach name";
  // The user's instance leaves the ordinary name free, so a client that asks for that name gets an
  // instance of its own.
  EXPECT_FALSE(client_->interface()->isServiceRegistered(kAutomationServiceName).value());

  QString owner;
  const QString attach = Create(*client_, kAttachServiceName, "Corvantix.AttachToCurrentInstance", &owner);
  const QDBusMessage made =
      Call(*client_, owner, attach, "org.corvantix.Automation.AttachToCurrentInstance", "GetApplicationObject");
  const QString application = qvariant_cast<QDBusObjectPath>(made.arguments().value(0)).path();
  const char* kApplication = "org.corvantix.Automation.Application";
  const QString shown = Call(*client_, owner, application, kApplication, "GetVisibilityState").arguments().value(0).toString();
  // What matters is the state the user's window was in, so it is kept and compared after the
  // client has come and gone.
  EXPECT_NE(shown, "HIDDEN");
  Call(*client_, owner, attach, "org.corvantix.Automation.AttachToCurrentInstance", "Release");
  Call(*client_, owner, application, kApplication, "Release");

  // The program and its main window stay for the user.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 500);
  EXPECT_EQ(user_.state(), QProcess::Running);
  // Creating on the attach name again shows that the instance still offers it after its first
  // client released everything.
  const QString again = Create(*client_, kAttachServiceName, "Corvantix.Application", &owner);
  EXPECT_EQ(Call(*client_, owner, again, kApplication, "GetVisibilityState").arguments().value(0).toString(), shown);
  Call(*client_, owner, again, kApplication, "Release");
}

TEST_F(AutomationLifetimeTest, AClientOpensAFixtureFolderAndWorksInIt) {
  // A folder of the fixture tool, entered in the folder directory by the user's
  // first start with it; the user asked not to choose a list at each start.
  const QString folder = home_.filePath("folder");
  QProcess fixture;
  fixture.setProcessEnvironment(environment_);
  // The fixture tool fills the folder in a process of its own and has to finish, with exit code 0,
  // before the program is pointed at the folder.
  fixture.start(QString(CRV_PROGRAM_DIR) + "/crvfixture", {folder, "20"});
  ASSERT_TRUE(fixture.waitForFinished(60000));
  ASSERT_EQ(fixture.exitCode(), 0);
  const QString registry = home_.filePath("registry");
  ASSERT_TRUE(QDir().mkpath(registry));
  // Attaching has to be allowed here too, because the test first works with an instance the user
  // started.
  QFile machine(QDir(registry).filePath("HKEY_LOCAL_MACHINE.ini"));
  ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
  machine.write("[SOFTWARE]\n"
                "Corvantix%20Technologies\\Corvantix\\CurrentVersion\\Program\\.AutomationAttachEnabled=dword:00000001\n"
                "Corvantix%20Technologies\\Corvantix\\CurrentVersion\\Program\\key=1\n");
  machine.close();
  QFile user(QDir(registry).filePath("HKEY_CURRENT_USER.ini"));
  ASSERT_TRUE(user.open(QIODevice::WriteOnly));
  user.write("[Software]\n"
             "Corvantix%20Technologies\\Corvantix\\StartUp\\.View%20List=dword:00000001\n"
             "Corvantix%20Technologies\\Corvantix\\StartUp\\key=1\n");
  user.close();
  QProcessEnvironment environment = environment_;
  environment.insert("DBUS_SESSION_BUS_ADDRESS", bus_.Address());
  user_.setProcessEnvironment(environment);
  user_.start(kProgram, {"/P:" + folder});
  ASSERT_TRUE(user_.waitForStarted(20000));
  const char* kApplication = "org.corvantix.Automation.Application";
  const char* kRecord = "org.corvantix.Automation.CurrentRecord";
  ASSERT_TRUE(WaitFor([&] { return client_->interface()->isServiceRegistered(kAttachServiceName).value(); }));
  QString owner;
  const QString attached = Create(*client_, kAttachServiceName, "Corvantix.Application", &owner);
  // The attach name can be on the bus before the folder is open, so the test waits for the Address
  // Book window to be the active one.
  ASSERT_TRUE(WaitFor([&] {
    return Call(*client_, owner, attached, kApplication, "GetActiveWindow").arguments().value(0).toString() ==
           "AddressBook";
  })) << "the user's start opened the folder";
  Call(*client_, owner, attached, kApplication, "Release");
  // The last object that held the program took the data windows with it, the
  // user's Address Book window among them; the program stays.
  const QString again = Create(*client_, kAttachServiceName, "Corvantix.Application", &owner);
  // A new object is needed to ask, since the release that set off the closing also used up the old
  // one.
  EXPECT_TRUE(WaitFor([&] {
    return Call(*client_, owner, again, kApplication, "GetActiveWindow").arguments().value(0).toString() == "None";
  })) << "no data window is open";
  Call(*client_, owner, again, kApplication, "Release");
  user_.terminate();
  // The user's program has to be gone before a client's instance opens the same folder; what it
  // entered in the folder directory stays behind for that.
  ASSERT_TRUE(user_.waitForFinished(20000));

  // A client starts an instance of its own and opens the folder by its path.
  const QString application = Create(*client_, kAutomationServiceName, "Corvantix.Application", &owner);
  auto app = [&](const char* member, const QList<QVariant>& arguments = {}) {
    return Call(*client_, owner, application, kApplication, member, arguments);
  };
  // Builds the array of variants by hand with the element type given at the start, so an empty
  // list would still have its proper signature.
  auto optional = [](const QVariantList& values) {
    QDBusArgument list;
    list.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const QVariant& value : values) list << QDBusVariant(value);
    list.endArray();
    return QVariant::fromValue(list);
  };
  auto lastError = [&] { return app("GetLastError").arguments().value(0).toInt(); };
  app("StartEditor");
  // This instance was started by the bus without a folder, unlike the user's one with its /P:
  // argument, so the command finds none open.
  EXPECT_EQ(lastError(), kDdeNoFolder);
  // The first optional value names a folder of the directory and the second gives a path. Here it
  // is the name that is tried, and the open fails.
  app("OpenDatabase", {QString("Open"), optional({QString("No such folder"), QString(""), QString("MASTER"),
                                                    QString("")})});
  EXPECT_EQ(lastError(), kDdeOpenFailed) << "a folder the directory does not hold";
  app("OpenDatabase", {QString("Open"), optional({QString(""), folder, QString("MASTER"), QString("")})});
  // GetLastError tells of the last command, so a 0 here shows that the successful open replaced
  // the earlier failure.
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(app("GetActiveWindow").arguments().value(0).toString(), "AddressBook");
  // Opening the folder that is open already leaves it open for the windows.
  app("OpenDatabase", {QString("Open"), optional({QString(""), folder, QString("MASTER"), QString("")})});
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(app("GetActiveWindow").arguments().value(0).toString(), "AddressBook");

  const QString record =
      qvariant_cast<QDBusObjectPath>(app("GetCurrentRecordObject").arguments().value(0)).path();
  auto rec = [&](const char* member, const QList<QVariant>& arguments = {}) {
    return Call(*client_, owner, record, kRecord, member, arguments);
  };
  // The name is one argument of its own, so its comma does not split it as a separator would.
  rec("InitAndCreateRecord", {QString("Company"), QString("Acme, Inc"), optional({QString("ACMEINC")})});
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(rec("GetFieldValue", {QString("Company")}).arguments().value(0).toString(), "Acme, Inc")
      << "one name, comma and all";
  // Leaves the optional list out altogether, while the next appointment passes one value in it, a
  // 16-bit number; both forms have to be accepted.
  rec("AddAppointment", {QString("12/12/2026"), QString("09:00"), QString("10:00"), QString("Linked")});
  EXPECT_EQ(lastError(), 0);
  rec("AddAppointment", {QString("12/12/2026"), QString("11:00"), QString("12:00"), QString("Unlinked"),
                         optional({QVariant::fromValue(short(0))})});
  EXPECT_EQ(lastError(), 0);
  rec("SearchByLastName", {QString("Lewis")});
  EXPECT_EQ(lastError(), 0);
  // The search goes on after the call has returned with error 0, so the current record is not read
  // until it reports that it is done.
  EXPECT_TRUE(WaitFor([&] { return !rec("IsSearchInProgress").arguments().value(0).toBool(); }));
  EXPECT_EQ(rec("GetFieldValue", {QString("Last_Name")}).arguments().value(0).toString(), "Lewis");

  app("ActivateWindow", {QString("Hotlist")});
  EXPECT_EQ(lastError(), 0);
  app("MakeMarkedListActive");
  // The command works on the active window, and activating the Hotlist just before took that place
  // from the Address Book.
  EXPECT_EQ(lastError(), kDdeWrongWindow) << "another data window is active";
  // Both objects hold the instance, so both are released before it can be expected to end.
  Call(*client_, owner, record, kRecord, "Release");
  app("Release");
  EXPECT_TRUE(WaitFor([&] { return Gone(owner); }));
}

// A hook that counts how often it is looked up.
class LookedUpHook : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override {
    // Qt calls introspect() as a const function, which is why the counter is mutable.
    ++lookups;
    // The names given here are the hook's whole answer: it offers AddressBookDelete on paper, and
    // a call to it would still not be carried out.
    return "  <interface name=\"org.example.Hook\">\n    <method name=\"AddressBookDelete\"/>\n  </interface>\n";
  }
  // False tells Qt that the message was not handled, and Qt then answers the caller with an error.
  bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return false; }
  mutable std::atomic<int> lookups{0};
};

// A hook named in the machine's settings is looked up by a program the user
// started, not only by one the bus started for automation: the program joins the
// session bus itself before the main frame looks its hooks up.
TEST_F(AutomationLifetimeTest, AProgramTheUserStartedLooksUpItsNamedHook) {
  QDBusConnection hookBus = bus_.Connect("hook");
  LookedUpHook hook;
  // The object is registered before the service name, so a program that sees the name finds
  // something at the path.
  ASSERT_TRUE(hookBus.registerVirtualObject("/Hook", &hook, QDBusConnection::SingleNode));
  ASSERT_TRUE(hookBus.registerService("org.example.Hook"));
  const QString registry = home_.filePath("registry");
  ASSERT_TRUE(QDir().mkpath(registry));
  QFile machine(QDir(registry).filePath("HKEY_LOCAL_MACHINE.ini"));
  ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
  // The value holds the service name and the object path with a space between them, matching the
  // two registrations above.
  machine.write("[SOFTWARE]\n"
                "Corvantix%20Technologies\\Corvantix\\CurrentVersion\\.AddressBookHook=sz:org.example.Hook /Hook\n"
                "Corvantix%20Technologies\\Corvantix\\CurrentVersion\\key=1\n");
  machine.close();
  QProcessEnvironment environment = environment_;
  environment.insert("DBUS_SESSION_BUS_ADDRESS", bus_.Address());
  user_.setProcessEnvironment(environment);
  user_.start(kProgram, {});
  ASSERT_TRUE(user_.waitForStarted(20000));
  // The hook lives in this process and is reached through its event loop, so the waiting itself
  // lets the look-up arrive.
  EXPECT_TRUE(WaitFor([&] { return hook.lookups > 0; })) << "the hook was looked up once the main frame was made";
  // Checked after the look-up, so a program that ended on account of the hook would not pass.
  EXPECT_EQ(user_.state(), QProcess::Running);
}

}  // namespace
