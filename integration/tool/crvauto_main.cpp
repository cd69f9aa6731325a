// crvauto: a client of the program's automation objects on the session bus, for
// scripts and for trying them by hand. One connection runs every step, as an
// object answers only the client that made it and goes when that client leaves:
//
//   crvauto app=new:Corvantix.Application 'app.OpenDatabase("Open","","/data/f","MASTER","")'
//           rec=app.GetCurrentRecordObject 'rec.SearchByLastName("Brown")' wait:2
//           'rec.GetFieldValue("City")' app.GetLastError
//
// A step is NAME=new:PROGID, [NAME=]OBJECT.Member(arguments), wait:SECONDS or
// release:OBJECT. Arguments are "texts" in double quotes (\" and \\ inside), whole
// numbers and true or false; the fixed parameters take the types the object's
// introspection gives, the rest travel as the trailing list of variants (a number
// as a 16-bit one, i:N as a 32-bit one). --service NAME asks another bus name
// than org.corvantix.CRVWIN.Automation. Each answer is printed on a line of its
// own; an error prints its name and text and ends the run with exit code 1.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QMap>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>

namespace {

constexpr const char* kRoot = "/Automation";
constexpr const char* kFactory = "org.corvantix.Automation";

// What the run knows of one remote object. The path comes from the answer that made it; Describe
// fills in the rest.
struct Object {
  QString path;
  QString interface;
  // One letter string per member, such as "nav" for a 16-bit number followed by a list of
  // variants.
  QMap<QString, QString> signatures;  // member: input signature
};

// Prints an answer and tells whether the run may go on: each caller turns false into exit code 1.
// An answer without values prints nothing.
bool Show(const QDBusMessage& reply) {
  QTextStream out(stdout);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    out << "error " << reply.errorName() << ": " << reply.errorMessage() << Qt::endl;
    return false;
  }
  // An object path is a type of its own inside a QVariant, so its text is taken from path() and
  // not from toString().
  for (const QVariant& value : reply.arguments())
    out << (value.canConvert<QDBusObjectPath>() ? qvariant_cast<QDBusObjectPath>(value).path() : value.toString())
        << Qt::endl;
  return true;
}

// The tokens between the parentheses: texts keep their quotes so that their type
// is known.
bool SplitArguments(const QString& text, QStringList* out) {
  QString current;
  bool quoted = false;
  // Tells an empty list from an empty argument: "()" gives no tokens, while a pair of quotes with
  // nothing between them gives one.
  bool any = false;
  int brackets = 0;  // an array value keeps its commas
  for (int k = 0; k < text.size(); ++k) {
    const QChar c = text[k];
    // Only brackets outside a text count, so [1,2],3 splits into the two tokens [1,2] and 3.
    if (!quoted && (c == '[' || c == ']')) brackets += c == '[' ? 1 : -1;
    if (quoted) {
      // The backslash goes and the next character is taken as it stands, so an escaped quote does
      // not end the text. "say \"hi\"" becomes "say "hi"", from which TextOf strips just the outer
      // pair.
      if (c == '\\' && k + 1 < text.size()) {
        current += text[++k];
      } else if (c == '"') {
        quoted = false;
        current += c;
      } else {
        current += c;
      }
    } else if (c == '"') {
      quoted = true;
      current += c;
      any = true;
    } else if (c == ',' && brackets == 0) {
      out->append(current.trimmed());
      current.clear();
    } else {
      current += c;
      if (!c.isSpace()) any = true;
    }
  }
  // The quote was never closed; the caller reports it and sends nothing.
  if (quoted) return false;
  // The last token has no comma after it and is added here. After a comma it is added even when
  // empty, so the positions of the arguments hold.
  if (any || !out->isEmpty()) out->append(current.trimmed());
  return true;
}

bool IsText(const QString& token) { return token.size() >= 2 && token.startsWith('"') && token.endsWith('"'); }
QString TextOf(const QString& token) { return IsText(token) ? token.mid(1, token.size() - 2) : token; }

// Converts a token to the D-Bus type that the signature asks for: n is a 16-bit number, i a 32-bit
// one, b a boolean, d a double and v a variant. Other letters, s among them, get the text without
// its quotes. The exact type matters, as QtDBus builds the message's signature from the types of
// the values.
QVariant Fixed(const QString& token, QChar type) {
  switch (type.toLatin1()) {
    case 'n': return QVariant::fromValue(static_cast<short>(token.toInt()));
    case 'i': return QVariant::fromValue(token.toInt());
    case 'b': return QVariant::fromValue(token.compare("true", Qt::CaseInsensitive) == 0 || token == "1");
    case 'd': return QVariant::fromValue(token.toDouble());
    case 'v': {
      // An array value: [1,2,3] numbers, ["a","b"] texts.
      QString inner = token.trimmed();
      // The brackets may be left out: a bare 7 becomes a list of one number. Empty brackets give
      // an empty list of numbers.
      if (inner.startsWith('[') && inner.endsWith(']')) inner = inner.mid(1, inner.size() - 2);
      const QStringList items = inner.isEmpty() ? QStringList() : inner.split(',');
      // The first item decides for the whole list whether it travels as texts or as 32-bit
      // numbers.
      if (!items.isEmpty() && IsText(items.first().trimmed())) {
        QStringList texts;
        for (const QString& item : items) texts << TextOf(item.trimmed());
        return QVariant::fromValue(QDBusVariant(texts));
      }
      QList<int> numbers;
      for (const QString& item : items) numbers << item.trimmed().toInt();
      return QVariant::fromValue(QDBusVariant(QVariant::fromValue(numbers)));
    }
    default: return QVariant::fromValue(TextOf(token));
  }
}

// Picks a type from the look of the token, as the trailing list has no signature to go by. Quotes
// are tested first, so "true" in quotes stays a text. A plain 5 goes out as a 16-bit number and
// i:5 as a 32-bit one.
QVariant Optional(const QString& token) {
  if (IsText(token)) return TextOf(token);
  if (token.startsWith("i:")) return QVariant::fromValue(token.mid(2).toInt());
  if (token.compare("true", Qt::CaseInsensitive) == 0 || token.compare("false", Qt::CaseInsensitive) == 0)
    return QVariant::fromValue(token.compare("true", Qt::CaseInsensitive) == 0);
  return QVariant::fromValue(static_cast<short>(token.toInt()));
}

// Fills in the interface and the signatures from the object's introspection XML; the path must be
// set before. It has to run before the first call on the object, since main takes both the
// interface name and the argument types from here.
bool Describe(QDBusConnection& bus, const QString& service, Object* object) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, object->path, "org.freedesktop.DBus.Introspectable",
                                                     "Introspect");
  const QDBusMessage reply = bus.call(call);
  if (reply.type() != QDBusMessage::ReplyMessage) return Show(reply);
  const QString xml = reply.arguments().value(0).toString();
  // The prefix passes over the standard D-Bus interfaces, which the XML may list as well; the
  // first match is taken.
  const QRegularExpression interface("<interface name=\"(org\\.corvantix\\.Automation\\.[A-Za-z]+)\"");
  object->interface = interface.match(xml).captured(1);
  // The body is matched lazily, so it ends at the first closing tag and does not swallow the
  // methods after it. The option lets it run over line breaks.
  const QRegularExpression method("<method name=\"(\\w+)\">(.*?)</method>", QRegularExpression::DotMatchesEverythingOption);
  // Output arguments are left out, as only the inputs are to be sent.
  const QRegularExpression argument("<arg type=\"(\\w+)\" direction=\"in\"/>");
  for (auto m = method.globalMatch(xml); m.hasNext();) {
    const auto match = m.next();
    QString signature;
    for (auto a = argument.globalMatch(match.captured(2)); a.hasNext();) signature += a.next().captured(1);
    object->signatures[match.captured(1)] = signature;
  }
  return true;
}

}  // namespace

// Runs the steps in order and stops at the first that fails. Exit code 2 means a step that cannot
// be read or wrong usage, 1 a failed connection or call. A step is examined only when its turn
// comes, so the steps before a malformed one have already taken effect.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QStringList steps = application.arguments().mid(1);
  QString service = "org.corvantix.CRVWIN.Automation";
  if (steps.size() >= 2 && steps[0] == "--service") {
    service = steps[1];
    steps = steps.mid(2);
  }
  if (steps.isEmpty()) {
    QTextStream(stderr) << "usage: crvauto [--service NAME] NAME=new:PROGID [NAME=]OBJECT.Member(ARGS) "
                           "[wait:SECONDS] [release:OBJECT]"
                        << Qt::endl;
    return 2;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return 1;
  QMap<QString, Object> objects;
  // The groups are the new name, the object, the member and the arguments; the first and last may
  // be absent. The argument group is greedy and runs to the closing parenthesis at the end, so
  // parentheses inside a text do no harm.
  const QRegularExpression callForm("^(?:(\\w+)=)?(\\w+)\\.(\\w+)(?:\\((.*)\\))?$",
                                    QRegularExpression::DotMatchesEverythingOption);
  for (const QString& step : steps) {
    if (step.startsWith("wait:")) {
      QElapsedTimer timer;
      timer.start();
      while (timer.elapsed() < step.mid(5).toDouble() * 1000) QThread::msleep(50);
      continue;
    }
    if (step.startsWith("release:")) {
      // take() also removes the name, so a later step that uses it is refused as unreadable.
      const Object object = objects.take(step.mid(8));
      if (!Show(bus.call(QDBusMessage::createMethodCall(service, object.path, object.interface, "Release"))))
        return 1;
      continue;
    }
    const int equals = step.indexOf('=');
    if (equals > 0 && step.mid(equals + 1).startsWith("new:")) {
      QDBusMessage create = QDBusMessage::createMethodCall(service, kRoot, kFactory, "CreateObject");
      // Skips the five characters of "=new:". In app=new:Corvantix.Application the sign is at 3,
      // and the PROGID starts at 8.
      create << step.mid(equals + 5);
      const QDBusMessage reply = bus.call(create);
      if (!Show(reply)) return 1;
      Object object;
      object.path = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
      if (!Describe(bus, service, &object)) return 1;
      objects[step.left(equals)] = object;
      continue;
    }
    const auto match = callForm.match(step);
    if (!match.hasMatch() || !objects.contains(match.captured(2))) {
      QTextStream(stderr) << "cannot read the step " << step << Qt::endl;
      return 2;
    }
    const Object& object = objects[match.captured(2)];
    const QString member = match.captured(3);
    QStringList tokens;
    if (!SplitArguments(match.captured(4), &tokens)) {
      QTextStream(stderr) << "an unended text in " << step << Qt::endl;
      return 2;
    }
    // A member that the introspection did not give has an empty signature here, and its call goes
    // out without arguments.
    const QString signature = object.signatures.value(member);
    QDBusMessage call = QDBusMessage::createMethodCall(service, object.path, object.interface, member);
    QList<QVariant> arguments;
    int k = 0;
    // With the signature "sav" and the tokens "a", 5 and i:7, the fixed part is "s" and takes "a";
    // the other two travel in the list as a 16-bit and a 32-bit variant.
    const bool list = signature.endsWith("av");
    const QString fixed = list ? signature.left(signature.size() - 2) : signature;
    // Counts one signature letter per argument, which fits the basic types and v. With too few
    // tokens, fewer arguments are sent.
    for (; k < fixed.size() && k < tokens.size(); ++k) arguments << Fixed(tokens[k], fixed[k]);
    if (list) {
      QVariantList rest;
      for (; k < tokens.size(); ++k) rest << QVariant::fromValue(QDBusVariant(Optional(tokens[k])));
      QDBusArgument marshalled;
      // Naming the element type gives the array its signature "av" even when no tokens are left
      // for it.
      marshalled.beginArray(QMetaType::fromType<QDBusVariant>());
      for (const QVariant& value : rest) marshalled << qvariant_cast<QDBusVariant>(value);
      marshalled.endArray();
      arguments << QVariant::fromValue(marshalled);
    }
    call.setArguments(arguments);
    // Waits up to two minutes for the member to answer; the other calls keep the default limit.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 120000);
    if (!Show(reply)) return 1;
    if (!match.captured(1).isEmpty()) {
      Object made;
      made.path = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
      // A D-Bus path cannot be empty, so "/" stands for no object.
      if (made.path == "/") {
        QTextStream(stderr) << "no object" << Qt::endl;
        return 1;
      }
      if (!Describe(bus, service, &made)) return 1;
      // A name used again stands for the newer object from here on.
      objects[match.captured(1)] = made;
    }
  }
  return 0;
}
