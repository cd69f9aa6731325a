// crvdde: a client of the program's server on the session bus, for scripts and
// for trying the server by hand. One connection runs the whole list of steps, as
// a conversation answers only the client that opened it:
//
//   crvdde <topic> request:City poke:City=Springfield execute:[ScrollList(Down)]
//          advise:City wait:30 unadvise:City
//
// Each answer is printed on a line of its own; an error prints its name and text
// and ends the run with exit code 1.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QObject>
#include <QTextStream>

namespace {

constexpr const char* kService = "org.corvantix.CRVWIN";
constexpr const char* kConversation = "org.corvantix.CRVWIN.Conversation";

class Printer : public QObject {
  Q_OBJECT
 public slots:
  void Data(const QString& item, const QString& value, bool deferred) {
    QTextStream(stdout) << "data " << item << (deferred ? " (deferred)" : "") << ": " << value << Qt::endl;
  }
};

bool Show(const QDBusMessage& reply) {
  QTextStream out(stdout);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    out << "error " << reply.errorName() << ": " << reply.errorMessage() << Qt::endl;
    return false;
  }
  for (const QVariant& value : reply.arguments())
    out << (value.canConvert<QDBusObjectPath>() ? qvariant_cast<QDBusObjectPath>(value).path() : value.toString())
        << Qt::endl;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  if (arguments.size() < 2) {
    QTextStream(stderr) << "usage: crvdde <topic> [request:ITEM] [poke:ITEM=VALUE] [execute:TEXT] [advise:ITEM] "
                           "[unadvise:ITEM] [wait:SECONDS] [terminate]"
                        << Qt::endl;
    return 2;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return 1;
  QDBusMessage initiate = QDBusMessage::createMethodCall(kService, "/", kService, "Initiate");
  initiate << QString("CRVWIN") << arguments[1];
  const QDBusMessage opened = bus.call(initiate);
  if (!Show(opened)) return 1;
  const QString path = qvariant_cast<QDBusObjectPath>(opened.arguments().value(0)).path();
  Printer printer;
  bus.connect(QString(), path, kConversation, "Data", &printer, SLOT(Data(QString, QString, bool)));
  for (const QString& step : arguments.mid(2)) {
    const QString verb = step.section(':', 0, 0);
    const QString rest = step.section(':', 1);
    QDBusMessage call;
    if (verb == "wait") {
      QElapsedTimer waited;
      waited.start();
      while (waited.elapsed() < rest.toInt() * 1000) application.processEvents(QEventLoop::WaitForMoreEvents, 200);
      continue;
    }
    if (verb == "request") {
      call = QDBusMessage::createMethodCall(kService, path, kConversation, "Request");
      call << rest;
    } else if (verb == "poke") {
      call = QDBusMessage::createMethodCall(kService, path, kConversation, "Poke");
      call << rest.section('=', 0, 0) << rest.section('=', 1);
    } else if (verb == "execute") {
      call = QDBusMessage::createMethodCall(kService, path, kConversation, "Execute");
      call << rest;
    } else if (verb == "advise") {
      call = QDBusMessage::createMethodCall(kService, path, kConversation, "Advise");
      call << rest << 0u;
    } else if (verb == "unadvise") {
      call = QDBusMessage::createMethodCall(kService, path, kConversation, "Unadvise");
      call << rest;
    } else if (verb == "terminate") {
      call = QDBusMessage::createMethodCall(kService, path, kConversation, "Terminate");
    } else {
      QTextStream(stderr) << "unknown step " << step << Qt::endl;
      return 2;
    }
    if (!Show(bus.call(call))) return 1;
  }
  return 0;
}

#include "crvdde_main.moc"
