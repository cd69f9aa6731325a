// The main frame's link to the program that holds the modem's port, against a
// stand-in holder on a private bus.

#include "integration/dde_client.h"
#include "integration/dde_server.h"
#include "integration/tests/integration_fixture.h"
#include "integration/tests/private_bus.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

#include <memory>

namespace {

// The holder: answers its state item with the text it is given and records
// every call, on a thread of its own (the link waits without dispatching).
class PortHolder : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.corvantix.CRVWIN")
 public:
  explicit PortHolder(QString state) : state_(std::move(state)) {}
  QStringList Calls() {
    QMutexLocker lock(&mutex_);
    return calls_;
  }
 public slots:
  // The path answered is the one where StartHolder registers the conversation, so the two literals
  // must stay the same.
  QDBusObjectPath Initiate(const QString&, const QString& topic) {
    Record("Initiate " + topic);
    return QDBusObjectPath("/port");
  }
 public:
  // Runs on the holder's thread while the test reads through Calls() on its own, so both go
  // through the mutex, and Calls() hands out a copy.
  void Record(const QString& call) {
    QMutexLocker lock(&mutex_);
    calls_ << call;
  }
  QString state_;

 private:
  QMutex mutex_;
  QStringList calls_;
};

class PortConversation : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.corvantix.CRVWIN.Conversation")
 public:
  explicit PortConversation(PortHolder& holder) : holder_(holder) {}
 public slots:
  QString Request(const QString& item) {
    holder_.Record("Request " + item);
    return holder_.state_;
  }
  // Acknowledges whatever text arrives with one fixed status, so these tests cover a holder that
  // accepts its commands.
  ushort Execute(const QString& text) {
    holder_.Record("Execute " + text);
    return 0x8000;
  }
  void Terminate() { holder_.Record("Terminate"); }

 private:
  PortHolder& holder_;
};

class DdeClientTest : public IntegrationTextsTest {
 protected:
  void SetUp() override {
    IntegrationTextsTest::SetUp();
    ASSERT_TRUE(bus_.Start());
    thread_.start();
  }
  void TearDown() override {
    // The thread must have ended before its two objects are deleted from the test's thread. The
    // conversation goes before the holder because it keeps a reference to it. Without a
    // StartHolder call the pointers are empty and the resets do nothing.
    holderBus_.reset();
    thread_.quit();
    thread_.wait();
    conversation_.reset();
    holder_.reset();
    IntegrationTextsTest::TearDown();
  }
  void StartHolder(const QString& state) {
    holder_ = std::make_unique<PortHolder>(state);
    conversation_ = std::make_unique<PortConversation>(*holder_);
    // Both objects change threads before they are registered, so that even the first call is
    // delivered on the holder's thread.
    holder_->moveToThread(&thread_);
    conversation_->moveToThread(&thread_);
    holderBus_ = std::make_unique<QDBusConnection>(bus_.Connect("holder"));
    ASSERT_TRUE(holderBus_->registerObject("/", holder_.get(), QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(holderBus_->registerObject("/port", conversation_.get(), QDBusConnection::ExportAllSlots));
    // The name is claimed last: a link that finds the service also finds both objects behind it.
    ASSERT_TRUE(holderBus_->registerService("org.corvantix.ModemPort"));
  }

  PrivateBus bus_;
  QThread thread_;
  std::unique_ptr<PortHolder> holder_;
  std::unique_ptr<PortConversation> conversation_;
  std::unique_ptr<QDBusConnection> holderBus_;
};

TEST_F(DdeClientTest, AHolderThatHasThePortReleasesItAndGetsItBack) {
  StartHolder("Open, dialling");
  DdeClientLink link(bus_.Connect("program"));
  link.Request(0);
  EXPECT_TRUE(link.Connected());
  // Request(0) asks for the port: the link opens the conversation, reads the state and, for this
  // answer, sends the release command. It stays connected, because Request(1) needs the same
  // conversation to hand the port back.
  EXPECT_EQ(holder_->Calls(), (QStringList{"Initiate Port", "Request PortState", "Execute [Release]"}));
  link.Request(1);
  EXPECT_FALSE(link.Connected());
  EXPECT_EQ(holder_->Calls(), (QStringList{"Initiate Port", "Request PortState", "Execute [Release]",
                                           "Execute [Resume]", "Terminate"}));
}

TEST_F(DdeClientTest, AnotherAnswerEndsTheConversationWithoutTheReleaseCommand) {
  StartHolder("Closed");
  DdeClientLink link(bus_.Connect("program"));
  link.Request(0);
  EXPECT_FALSE(link.Connected());
  EXPECT_EQ(holder_->Calls(), (QStringList{"Initiate Port", "Request PortState", "Terminate"}));
  link.Request(1);
  // The conversation ended after its third call, so Request(1) must add neither a resume command
  // nor a second Terminate.
  EXPECT_EQ(holder_->Calls().size(), 3) << "nothing to give back";
}

TEST_F(DdeClientTest, NoHolderOnTheBusChangesNothing) {
  // StartHolder is not called, so no one owns the service name; both requests must return with the
  // link still unconnected.
  DdeClientLink link(bus_.Connect("program"));
  link.Request(0);
  EXPECT_FALSE(link.Connected());
  link.Request(1);
  EXPECT_FALSE(link.Connected());
}

}  // namespace

#include "dde_client_test.moc"
