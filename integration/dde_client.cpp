/*
 * Speaks to the program holding the serial port through blocking calls on the session bus. Opening
 * a conversation yields an object path, which the later calls are addressed to and which doubles
 * as the sign of being connected. Asking for the port opens the conversation if needed and leaves
 * it open after the release command, so that the later give-back can use it.
 */
#include "integration/dde_client.h"

#include "core/collation.h"
#include "core/text_store.h"
#include "integration/dde_server.h"
#include "platform/codepage/cp1252.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

#include <cstring>

namespace {

constexpr int kTextHolderName = 1640;
constexpr int kTextHolderTopic = 1641;
constexpr int kTextGiveBack = 1642;
constexpr int kTextRelease = 1643;
constexpr int kTextStateItem = 1644;
constexpr int kTextFreeAnswer = 1645;
// The waits of the link run on the user-interface thread and take nothing else
// meanwhile, so each is bounded.
constexpr int kAnswerWait = 9999;
// Ending a conversation blocks as well, for at most ten seconds.
constexpr int kTerminateWait = 10000;

QString ScreenText(int number) { return AnsiToQString(GetText(number)); }

}  // namespace

bool DdeClientLink::Initiate() {
  service_ = ScreenText(kTextHolderName);
  QDBusMessage call = QDBusMessage::createMethodCall(service_, "/", kDdeServerInterface, "Initiate");
  call << QString() << ScreenText(kTextHolderTopic);
  const QDBusMessage reply = bus_.call(call, QDBus::Block, kAnswerWait);
  if (reply.type() != QDBusMessage::ReplyMessage) return false;
  // A reply without an object path converts to an empty one, which counts as a failed opening.
  path_ = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
  return !path_.isEmpty();
}

// The value is cut to 19 characters and left untouched when the call fails.
bool DdeClientLink::RequestItem(const QString& item, QString* value) {
  QDBusMessage call = QDBusMessage::createMethodCall(service_, path_, kDdeConversationInterface, "Request");
  call << item;
  const QDBusMessage reply = bus_.call(call, QDBus::Block, kAnswerWait);
  if (reply.type() != QDBusMessage::ReplyMessage) return false;
  *value = reply.arguments().value(0).toString().left(19);
  return true;
}

bool DdeClientLink::Execute(const QString& command) {
  QDBusMessage call = QDBusMessage::createMethodCall(service_, path_, kDdeConversationInterface, "Execute");
  call << command;
  const QDBusMessage reply = bus_.call(call, QDBus::Block, kAnswerWait);
  return reply.type() == QDBusMessage::ReplyMessage;
}

void DdeClientLink::Terminate() {
  QDBusMessage call = QDBusMessage::createMethodCall(service_, path_, kDdeConversationInterface, "Terminate");
  bus_.call(call, QDBus::Block, kTerminateWait);
  // Cleared whatever the reply was, so the next request for the port opens a new conversation.
  path_.clear();
}

void DdeClientLink::Request(int flag) {
  if (flag == 0) {
    if (!Connected() && !Initiate()) return;
    QString state;
    if (!RequestItem(ScreenText(kTextStateItem), &state)) return;
    const std::string answer = QStringToAnsi(state);
    const char* free = GetText(kTextFreeAnswer);
    // Compares over the length of the expected text, so the holder may add more after it.
    if (CollateCompareN(free, answer.c_str(), static_cast<int>(std::strlen(free))) == 0)
      Execute(ScreenText(kTextRelease));
    else
      Terminate();
    return;
  }
  if (!Connected()) return;
  Execute(ScreenText(kTextGiveBack));
  Terminate();
}

void RequestDdeClientLink(int flag) {
  // Without a session bus address the link is not even created, and the request does nothing.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
  // Kept to the program's end, when the bus connection goes with the application.
  static auto* link = new DdeClientLink(QDBusConnection::sessionBus());
  link->Request(flag);
}
