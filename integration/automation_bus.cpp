/*
 * Offers the program's automation objects to other processes over the D-Bus session bus. A client
 * calls CreateObject on the base path and gets a numbered path of its own; calls to that path pass
 * through handleMessage to CallMember, which checks the signature against the member table,
 * invokes the object and builds the reply. Each object belongs to one client and goes when that
 * client releases it or leaves the bus. Removals asked for during a call wait until the outermost
 * call has ended. When the last hold is gone, the service names are given up before the release
 * callback runs.
 */
#include "integration/automation_bus.h"

#include "folders/folder_seams.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <utility>

namespace {

// The one bus of the process: StartAutomationBus creates it, StopAutomationBus destroys it.
std::unique_ptr<AutomationBus> g_bus;

constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr const char* kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr const char* kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
constexpr const char* kMissingArgumentError = "org.corvantix.Automation.Error.MissingArgument";

// Parameters of these kinds have no place of their own in the signature; they travel together in
// one trailing array of variants.
bool IsOptional(ParamKind kind) {
  switch (kind) {
    case ParamKind::kOptText:
    case ParamKind::kOptShort:
    case ParamKind::kOptLooseShort:
    case ParamKind::kOptAnyShort:
    case ParamKind::kOptDate:
    case ParamKind::kVariant: return true;
    default: return false;
  }
}

// The D-Bus type of a parameter that must be sent. The empty text means "not a fixed input", which
// FixedCount relies on, so a new fixed kind needs a case here. Dates travel as text and arrays
// inside a variant.
const char* FixedType(ParamKind kind) {
  switch (kind) {
    case ParamKind::kText: return "s";
    case ParamKind::kShort: return "n";
    case ParamKind::kLong: return "i";
    case ParamKind::kBool: return "b";
    case ParamKind::kDouble: return "d";
    case ParamKind::kDate: return "s";
    case ParamKind::kLongInOut: return "i";
    case ParamKind::kArray:
    case ParamKind::kArrayInOut: return "v";
    default: return "";
  }
}

// The in-out kinds appear both here and in FixedType: they are sent by the client and returned in
// the reply.
const char* OutputType(ParamKind kind) {
  switch (kind) {
    case ParamKind::kShortOut: return "n";
    case ParamKind::kLongOut:
    case ParamKind::kLongInOut: return "i";
    case ParamKind::kTextOut: return "s";
    case ParamKind::kDoubleOut: return "d";
    case ParamKind::kArrayInOut: return "v";
    default: return "";
  }
}

// A value that came in a variant, with an array of basic elements as the list
// the program's objects take.
QVariant Unwrapped(const QVariant& value) {
  QVariant inner = value;
  // Peels off one variant layer; a plain value passes through unchanged.
  if (inner.metaType() == QMetaType::fromType<QDBusVariant>()) inner = inner.value<QDBusVariant>().variant();
  if (inner.metaType() != QMetaType::fromType<QDBusArgument>()) return inner;
  const QDBusArgument argument = inner.value<QDBusArgument>();
  // The element type is known only from the signature, so each supported array has its own cast.
  // Any other signature gives an invalid QVariant.
  const QString signature = argument.currentSignature();
  if (signature == "an") return QVariant::fromValue(qdbus_cast<QList<short>>(argument));
  if (signature == "ai") return QVariant::fromValue(qdbus_cast<QList<int>>(argument));
  if (signature == "ad") return QVariant::fromValue(qdbus_cast<QList<double>>(argument));
  if (signature == "ab") return QVariant::fromValue(qdbus_cast<QList<bool>>(argument));
  if (signature == "as") return qdbus_cast<QStringList>(argument);
  if (signature == "ay") return qdbus_cast<QByteArray>(argument);
  return {};
}

const char* ResultType(ResultKind kind) {
  switch (kind) {
    case ResultKind::kText: return "s";
    case ResultKind::kLong: return "i";
    case ResultKind::kBool: return "b";
    case ResultKind::kObject: return "o";
    case ResultKind::kDouble: return "d";
    case ResultKind::kDate: return "s";
    case ResultKind::kShort: return "n";
    case ResultKind::kNone: break;
  }
  return "";
}

// Also the index of the optional array among the message's arguments, since the fixed ones come
// first.
int FixedCount(const AutomationMember& member) {
  int count = 0;
  for (const AutomationParam& p : member.params)
    if (*FixedType(p.kind)) ++count;
  return count;
}

bool HasOptional(const AutomationMember& member) {
  for (const AutomationParam& p : member.params)
    if (IsOptional(p.kind)) return true;
  return false;
}

// Expects an argument of type "av"; CallMember has checked the signature before it comes here.
QVariantList ReadVariants(const QVariant& value) {
  QVariantList out;
  const QDBusArgument argument = value.value<QDBusArgument>();
  argument.beginArray();
  while (!argument.atEnd()) {
    QDBusVariant item;
    argument >> item;
    out << item.variant();
  }
  argument.endArray();
  return out;
}

QString MethodXml(const QString& name, const QString& in, const QString& out) {
  QString xml = QString("    <method name=\"%1\">\n").arg(name);
  for (int k = 0; k < in.size();) {
    // Takes "av" as one type and everything else as single letters: "siav" becomes "s", "i" and
    // "av". Output types are all one letter, so the loop for them needs no such test.
    const QString type = in.mid(k, in.mid(k, 2) == "av" ? 2 : 1);
    xml += QString("      <arg type=\"%1\" direction=\"in\"/>\n").arg(type);
    k += type.size();
  }
  for (QChar type : out) xml += QString("      <arg type=\"%1\" direction=\"out\"/>\n").arg(type);
  return xml + "    </method>\n";
}

}  // namespace

// A member with a text, a long and two optional parameters gives "siav": the array is added once,
// however many optional parameters there are.
QString AutomationInputSignature(const AutomationMember& member) {
  QString signature;
  for (const AutomationParam& p : member.params) signature += FixedType(p.kind);
  if (HasOptional(member)) signature += "av";
  return signature;
}

// The result comes first and the output parameters follow in table order; CallMember fills its
// reply in the same order, so the two must change together.
QString AutomationOutputSignature(const AutomationMember& member) {
  QString signature = ResultType(member.result);
  for (const AutomationParam& p : member.params) signature += OutputType(p.kind);
  return signature;
}

QString AutomationInterfaceName(AutomationClass objectClass) {
  switch (objectClass) {
    case AutomationClass::kApplication: return "org.corvantix.Automation.Application";
    case AutomationClass::kCurrentRecord: return "org.corvantix.Automation.CurrentRecord";
    case AutomationClass::kNewInstance: return "org.corvantix.Automation.CreateNewInstance";
    case AutomationClass::kAttach: return "org.corvantix.Automation.AttachToCurrentInstance";
    case AutomationClass::kDocumentQuery: return "org.corvantix.Automation.DocumentRecordQuery";
    case AutomationClass::kDocumentRoot: return "org.corvantix.Automation.DocumentRootStorage";
    case AutomationClass::kDocumentStorage: return "org.corvantix.Automation.DocumentRecordStorage";
    case AutomationClass::kOpportunity: return "org.corvantix.Automation.ZIR";
    case AutomationClass::kDirectDataAccess: return "org.corvantix.Automation.DirectDataAccess";
    case AutomationClass::kAppointmentData: return "org.corvantix.Automation.AppointmentData";
  }
  return {};
}

// Watches only for names that vanish from the bus, which is how a client that ends without calling
// Release is noticed.
AutomationBus::AutomationBus(QDBusConnection bus, AutomationStart start) : bus_(std::move(bus)), start_(start) {
  watcher_ = new QDBusServiceWatcher(this);
  watcher_->setConnection(bus_);
  watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &AutomationBus::ClientLeft);
}

// The names go first so that no new client is sent here, then the path, and the objects last, when
// no message can reach them any more.
AutomationBus::~AutomationBus() {
  ReleaseNames();
  bus_.unregisterObject(kAutomationPath, QDBusConnection::UnregisterTree);
  objects_.clear();
}

bool AutomationBus::Start() {
  if (!bus_.isConnected()) return false;
  // SubPath makes this object answer for everything below the base path, so Add need not register
  // each new object. It is done before the names are claimed, so a client that finds a name also
  // finds the object behind it.
  if (!bus_.registerVirtualObject(kAutomationPath, this, QDBusConnection::SubPath)) return false;
  ClaimNames();
  return true;
}

// For a bus that already runs: a user start or an unchanged start kind changes nothing. A name
// claimed earlier is kept when the kind changes.
void AutomationBus::Claim(AutomationStart start) {
  if (start == AutomationStart::kUser || start == start_) return;
  start_ = start;
  ClaimNames();
}

// Without queueing, a name that another process holds is simply not obtained; the result is not
// looked at and the bus runs on without it.
void AutomationBus::ClaimNames() {
  QDBusConnectionInterface* names = bus_.interface();
  if (!names) return;
  if (start_ == AutomationStart::kAutomation)
    names->registerService(kAutomationServiceName, QDBusConnectionInterface::DontQueueService,
                           QDBusConnectionInterface::DontAllowReplacement);
  if (start_ == AutomationStart::kNewInstance)
    names->registerService(kNewInstanceServiceName, QDBusConnectionInterface::DontQueueService,
                           QDBusConnectionInterface::DontAllowReplacement);
}

void AutomationBus::OfferAttach() {
  if (QDBusConnectionInterface* names = bus_.interface())
    names->registerService(kAttachServiceName, QDBusConnectionInterface::DontQueueService,
                           QDBusConnectionInterface::DontAllowReplacement);
}

QString AutomationBus::Add(const QString& client, std::unique_ptr<AutomationObject> object) {
  // The number only counts up, so the path of a removed object is not given to a later one.
  const QString path = QString("%1/%2").arg(kAutomationPath).arg(next_++);
  // The client is known by its bus name, the same name ClientLeft receives when the connection
  // ends.
  watcher_->addWatchedService(client);
  objects_[path] = Entry{client, std::move(object)};
  return path;
}

// The mark keeps Remove from treating the object's end as the end of a client's use of the
// program.
QString AutomationBus::Lend(const QString& client, std::unique_ptr<AutomationObject> object) {
  const QString path = Add(client, std::move(object));
  objects_[path].lent = true;
  return path;
}

void AutomationBus::Remove(const QString& path) {
  // The object may still be running and CallMember holds a reference to its entry, so the path is
  // only noted here; handleMessage removes it later.
  if (calling_ > 0) {
    leaving_.push_back(path);
    return;
  }
  auto it = objects_.find(path);
  // A path can be noted twice, for instance by Release and by the client leaving during the same
  // call; the second removal finds nothing.
  if (it == objects_.end()) return;
  // Copied out because the entry is gone after the erase, while these values are still needed.
  const QString client = it->second.client;
  const bool lent = it->second.lent;
  const AutomationClass objectClass = it->second.object->Class();
  // The last client object that held the program lets its data windows go, in
  // the user's instance as in one started for automation; the block goes with
  // the last application or current-record object.
  const bool lastHold = !lent && AutomationClassHoldsProgram(objectClass) && ProgramHolds() == 1;
  // Erased after the hold count was compared with 1, which still included this object, and before
  // Holds() is asked below, which must not.
  objects_.erase(it);
  // The watch on a client ends with its last object; the others it owns still need it.
  bool clientLeft = true;
  for (const auto& [p, entry] : objects_)
    if (entry.client == client) clientLeft = false;
  if (clientLeft) watcher_->removeWatchedService(client);
  if (lastHold) {
    if (objectClass != AutomationClass::kOpportunity) ProgramAutomationSession()->Close();
    if (const auto close = GetFolderWindowSeams().closeAllDataWindows) close();
  }
  // Taking back what was lent to a hook never ends an instance.
  if (!lent && Holds() == 0 && lastRelease_) {
    // An instance about to end gives its names up first, so the next client starts
    // another one rather than reach this one on its way out.
    ReleaseNames();
    lastRelease_();
  }
}

void AutomationBus::ReleaseNames() {
  QDBusConnectionInterface* names = bus_.interface();
  if (!names) return;
  // A name may belong to another process, so only those held by this process id are given up. A
  // name without an owner gives 0 and is left alone.
  for (const char* name : {kAutomationServiceName, kNewInstanceServiceName, kAttachServiceName})
    if (names->servicePid(name).value() == QCoreApplication::applicationPid()) bus_.unregisterService(name);
}

void AutomationBus::ClientLeft(const QString& service) {
  // The paths are collected first, because Remove erases from the map that is being walked.
  std::vector<QString> paths;
  for (const auto& [path, entry] : objects_)
    if (entry.client == service) paths.push_back(path);
  for (const QString& path : paths) Remove(path);
}

// Makes an object for the class the client names and answers with its path. It returns true for
// errors as well, since an error reply is an answer too.
bool AutomationBus::CreateObject(const QDBusMessage& message) {
  const QList<QVariant> arguments = message.arguments();
  AutomationClass objectClass;
  if (message.signature() != "s" || !AutomationClassOfProgId(arguments.value(0).toString(), &objectClass)) {
    bus_.send(message.createErrorReply(kInvalidArgs, "no such class"));
    return true;
  }
  const QString client = message.service();
  auto object = std::make_unique<AutomationObject>(objectClass, ProgramAutomationSession(), false);
  const QString path = Add(client, std::move(object));
  // Each activation of the new-instance name starts a process of its own. The
  // name goes before the answer does: a client answered first could ask again
  // and reach this process while the bus still routed the name here.
  if (start_ == AutomationStart::kNewInstance) {
    bus_.unregisterService(kNewInstanceServiceName);
    // From here on the process counts as started for automation, so this step does not run again
    // for its next objects. A later Claim for a new instance differs from this value and takes the
    // name once more.
    start_ = AutomationStart::kAutomation;
  }
  bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
  return true;
}

// Answers one call on an object, with either a reply or an error, and always returns true.
bool AutomationBus::CallMember(const QDBusMessage& message, Entry& entry) {
  const QString name = message.member();
  const QString path = message.path();
  // Release stands in no member table, so it is handled before the lookup. The entry outlives the
  // Remove here because handleMessage has raised calling_.
  if (name == "Release" && message.signature().isEmpty()) {
    bus_.send(message.createReply());
    Remove(path);
    return true;
  }
  const AutomationMember* member = FindAutomationMember(entry.object->Class(), name);
  // The second test accepts the member's exact spelling only, even when the lookup finds one for
  // the name sent.
  if (!member || name != member->name) {
    bus_.send(message.createErrorReply(kUnknownMethod, "no such member"));
    return true;
  }
  const QString full = AutomationInputSignature(*member);
  const QString signature = message.signature();
  const bool optional = HasOptional(*member);
  // The optional array may be left out altogether: for "siav" both "si" and "siav" pass, and
  // anything else is refused with the expected signature.
  if (signature != full && !(optional && signature + "av" == full)) {
    bus_.send(message.createErrorReply(kInvalidArgs, QString("expected (%1)").arg(full)));
    return true;
  }
  const QList<QVariant> in = message.arguments();
  const int fixed = FixedCount(*member);
  QVariantList arguments;
  // The signature check guarantees at least this many arguments, so the index stays in range.
  for (int k = 0; k < fixed; ++k) arguments << Unwrapped(in[k]);
  QVariantList rest;
  if (optional && in.size() > fixed) rest = ReadVariants(in[fixed]);
  // The optional parameters follow the fixed ones in every table.
  for (const QVariant& value : rest) arguments << value;

  AutomationReply reply = entry.object->Invoke(member->id, arguments);
  if (reply.exception.raised) {
    // Code 1 means a type mismatch; every other code is sent as the missing-argument error.
    const char* error = reply.exception.code == 1 ? kTypeMismatchError : kMissingArgumentError;
    bus_.send(message.createErrorReply(error, reply.exception.text));
    return true;
  }
  QList<QVariant> out;
  switch (member->result) {
    case ResultKind::kNone: break;
    case ResultKind::kText: out << reply.value.toString(); break;
    case ResultKind::kLong: out << reply.value.toInt(); break;
    case ResultKind::kBool: out << reply.value.toBool(); break;
    case ResultKind::kDouble: out << reply.value.toDouble(); break;
    // Cast to short because the QVariant's type decides the D-Bus type: an int would be sent as
    // "i" where the signature promises "n".
    case ResultKind::kShort: out << QVariant::fromValue(static_cast<short>(reply.value.toInt())); break;
    case ResultKind::kDate: out << AutomationDateText(reply.value.toDouble()); break;
    case ResultKind::kObject: {
      // D-Bus allows no empty object path, so "/" stands for no object. A returned object gets a
      // path of its own and belongs to the calling client.
      QString objectPath = "/";
      if (reply.object) objectPath = Add(entry.client, std::move(reply.object));
      out << QVariant::fromValue(QDBusObjectPath(objectPath));
      break;
    }
  }
  // 16-bit outputs come from the reply's own list when it has one; every other
  // output, and those 16-bit ones otherwise, from its values in order.
  std::size_t shorts = 0;
  qsizetype others = 0;
  // Past the end it gives an invalid QVariant, which turns into 0 or an empty text, so the reply
  // has as many arguments as its signature promises.
  auto next = [&]() { return others < reply.values.size() ? reply.values[others++] : QVariant(); };
  for (const AutomationParam& p : member->params) {
    switch (p.kind) {
      case ParamKind::kShortOut: {
        // A list that is too short is filled with 0: with outputs {5} and two 16-bit parameters
        // the client gets 5 and 0.
        const int value = !reply.outputs.empty() ? (shorts < reply.outputs.size() ? reply.outputs[shorts] : 0)
                                                 : next().toInt();
        ++shorts;
        out << QVariant::fromValue(static_cast<short>(value));
        break;
      }
      case ParamKind::kLongOut:
      case ParamKind::kLongInOut: out << next().toInt(); break;
      case ParamKind::kTextOut: out << next().toString(); break;
      case ParamKind::kDoubleOut: out << next().toDouble(); break;
      case ParamKind::kArrayInOut: {
        // An array the member could not fill goes back as it came.
        const QVariant array = next();
        out << QVariant::fromValue(QDBusVariant(array.isValid() ? array : QVariant(QStringList())));
        break;
      }
      default: break;
    }
  }
  QDBusMessage answer = message.createReply();
  answer.setArguments(out);
  bus_.send(answer);
  return true;
}

bool AutomationBus::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
  // Introspection and the like are the connection's to answer.
  if (message.interface().startsWith("org.freedesktop.DBus.")) return false;
  const QString path = message.path();
  if (path == kAutomationPath) {
    if (message.member() == "CreateObject") return CreateObject(message);
    bus_.send(message.createErrorReply(kUnknownMethod, "no such member"));
    return true;
  }
  auto it = objects_.find(path);
  // An unknown path, such as that of a released object, is left unhandled for the connection to
  // answer.
  if (it == objects_.end()) return false;
  // An object answers the client that made it, and no other program.
  if (message.service() != it->second.client) {
    bus_.send(message.createErrorReply(kAccessDenied, "the object belongs to another client"));
    return true;
  }
  // A counter and not a flag, because a member may let further messages in while it runs; only the
  // outermost call carries out the noted removals.
  ++calling_;
  CallMember(message, it->second);
  if (--calling_ == 0) {
    // The list is taken over before the loop, so Remove can run freely; as calling_ is 0 by now,
    // it erases at once instead of noting the path again.
    const std::vector<QString> leaving = std::exchange(leaving_, {});
    for (const QString& gone : leaving) Remove(gone);
  }
  return true;
}

// The base path describes CreateObject and lists the live objects as child nodes by the last part
// of their path, such as "3". An object's path describes the members of its class, built from the
// same signatures that calls are checked against.
QString AutomationBus::introspect(const QString& path) const {
  if (path == kAutomationPath) {
    QString xml = QString("  <interface name=\"%1\">\n").arg(kAutomationInterface);
    xml += "    <method name=\"CreateObject\">\n      <arg name=\"progId\" type=\"s\" direction=\"in\"/>\n"
           "      <arg type=\"o\" direction=\"out\"/>\n    </method>\n  </interface>\n";
    for (const auto& [p, entry] : objects_) xml += QString("  <node name=\"%1\"/>\n").arg(p.section('/', -1));
    return xml;
  }
  auto it = objects_.find(path);
  if (it == objects_.end()) return {};
  const AutomationClass objectClass = it->second.object->Class();
  QString xml = QString("  <interface name=\"%1\">\n").arg(AutomationInterfaceName(objectClass));
  for (const AutomationMember& member : AutomationMembers(objectClass))
    xml += MethodXml(member.name, AutomationInputSignature(member), AutomationOutputSignature(member));
  xml += "    <method name=\"Release\"/>\n  </interface>\n";
  return xml;
}

// Creates the bus on the first call and returns the same one afterwards. Null means that there is
// no usable session bus, and the program then runs without automation.
AutomationBus* StartAutomationBus(AutomationStart start) {
  // Only a session bus the user's session names: never one started on demand.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return nullptr;
  // The outside hooks may have connected first: their objects stay where they are.
  if (g_bus) {
    g_bus->Claim(start);
    return g_bus.get();
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return nullptr;
  g_bus = std::make_unique<AutomationBus>(bus, start);
  if (!g_bus->Start()) {
    // Dropping the failed bus lets a later call try again from the beginning.
    g_bus.reset();
    return nullptr;
  }
  // The bus connection's thread ends with the application: the objects go first.
  if (QCoreApplication* application = QCoreApplication::instance())
    QObject::connect(application, &QCoreApplication::aboutToQuit, [] { StopAutomationBus(); });
  return g_bus.get();
}

AutomationBus* GetAutomationBus() { return g_bus.get(); }

void StopAutomationBus() { g_bus.reset(); }

// False as well when no bus was started.
bool AutomationHoldsProgram() { return g_bus && g_bus->Holds() > 0; }
