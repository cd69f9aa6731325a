/*
 * Calls programs outside this one over D-Bus and turns their replies into answers the windows can
 * act on. ConnectOutsideHooks reads the settings and fills a table with one slot per hook kind;
 * the Ask and Tell functions look a hook up there and hand over to OutsideHook::Call, which lends
 * automation objects, waits for the reply and withdraws them. An absent hook or a failed call
 * leads to DefaultHookAnswer, so callers need no error handling of their own. The table and the
 * answer bound are shared by the whole process, and the hooks keep a reference to the bus they
 * were connected with.
 */
#include "integration/outside_hooks.h"

#include "addressbook/entry/entry_delete.h"
#include "addressbook/windows/entry_view_hooks.h"
#include "framework/list_window.h"
#include "core/main_frame_seams.h"
#include "core/registry_access.h"
#include "data/data_seams.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "integration/automation_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QXmlStreamReader>

#include <cstdio>
#include <cstring>

namespace {

// The HookKind values index g_hooks directly, so this number must grow with that enumeration.
constexpr int kHookCount = 3;
constexpr int kSettingRoom = 512;
int g_answerBound = 5000;
int g_connections = 0;
// Owns the connected hooks; an empty slot means that the kind has no hook.
std::unique_ptr<OutsideHook> g_hooks[kHookCount];

const char* SettingName(HookKind kind) {
  switch (kind) {
    case HookKind::kAddressBook: return "AddressBookHook";
    case HookKind::kCurrentRecord: return "CurrentRecordHook";
    case HookKind::kCalendar: return "CalendarHook";
  }
  return "";
}

// The method names an object's introspection data offers, of any interface.
QSet<QString> OfferedMethods(const QString& xml) {
  QSet<QString> names;
  QXmlStreamReader reader(xml);
  int depth = 0;
  // The reader also reports its end after a parse error, so malformed XML stops the loop and the
  // names found so far are returned.
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement()) {
      ++depth;
      if (reader.name() == QLatin1String("method")) names.insert(reader.attributes().value("name").toString());
    } else if (reader.isEndElement()) {
      --depth;
    }
  }
  return names;
}

void Warn(const QString& service, const QString& method, const QString& why) {
  std::fprintf(stderr, "Outside hook %s: %s failed (%s); the program goes on with its default answer.\n",
               service.toLocal8Bit().constData(), method.toLocal8Bit().constData(), why.toLocal8Bit().constData());
}

// The delete question of the entry lists: a contact goes to ContactDelete, an
// entry of the Address Book to AddressBookDelete.
}  // namespace

// Answers 1 when the delete may go ahead and 0 when the hook refused it. Without a hook the
// default for both delete methods is true, so the result is 1.
int AskOutsideDeleteHook(EntryListWindow*, const char* entryId, uint16_t contactNumber) {
  const char* method = contactNumber != 0 ? "ContactDelete" : "AddressBookDelete";
  char id[25] = {};
  // At most 24 characters are copied, so the last byte of the buffer stays zero and the text is
  // always closed. A null id is passed on as an empty text.
  std::strncpy(id, entryId ? entryId : "", 24);
  const bool mayBeSeen = (UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate) != 0;
  return AskOutsideHook(HookKind::kAddressBook, method,
                        {HookMainWindowNumber(), QString::fromLatin1(id), int(contactNumber), mayBeSeen, 0})
             ? 1
             : 0;
}

// The views' inserts and edits: the hook may take them over.
bool AskOutsideViewHook(EntryViewHookView view, int eventOrCommand, bool hasCurrent) {
  // The rights are only passed along for the hook to judge; a missing right does not stop the call
  // here.
  const int16_t rights = UserRecordBuffer.user.rights[0];
  const bool mayInsert = (rights & 0x2) != 0;
  const bool mayEdit = (rights & 0x4) != 0;
  const int main = HookMainWindowNumber();
  const HookKind book = HookKind::kAddressBook;
  if (view == EntryViewHookView::kContacts) {
    if (eventOrCommand == kListEventNew || eventOrCommand == kListEventDrop)
      return AskOutsideHook(book, "ContactInsert", {main, mayInsert, 0});
    if (eventOrCommand == kListEventOpen && hasCurrent) return AskOutsideHook(book, "ContactEdit", {main, mayEdit, 0});
    // False means that no hook took the action, so events not handled here are left to the
    // program.
    return false;
  }
  switch (eventOrCommand) {
    case kListEventNew: return AskOutsideHook(book, "AddressBookInsert", {main, short(1), mayInsert, 0});
    // Without a current entry the hook is not asked at all, and the answer is false.
    case kListEventOpen: return hasCurrent && AskOutsideHook(book, "AddressBookEdit", {main, mayEdit, 0});
    case 10324:
    case 10325:
    case 10326:
      // The commands 10324, 10325 and 10326 become the numbers 2, 3 and 4, following the 1 that a
      // plain new entry sends above.
      return AskOutsideHook(book, "AddressBookInsert", {main, short(eventOrCommand - 10322), mayInsert, 0});
    case 10300: return AskOutsideHook(book, "AddressBookDefaultRecord", {main, 0});
    case 10301: return hasCurrent && AskOutsideHook(book, "AddressBookGroupEdit", {main, true, 0});
    default: return false;
  }
}

// Builds the method name from the view's prefix and the notice, so "Contact" with a refresh
// becomes "ContactRefresh". The names formed here must match those in OutsideHookMethods, or Call
// finds them not offered and silently does nothing.
void TellOutsideCurrentRecordHook(EntryViewHookView view, EntryViewNotice notice, const void* currentKey) {
  OutsideHook* hook = GetOutsideHook(HookKind::kCurrentRecord);
  if (!hook) return;
  const QString prefix = view == EntryViewHookView::kAddressBook ? "AddressBook" : "Contact";
  switch (notice) {
    case EntryViewNotice::kRefresh: {
      char id[25] = {};
      uint16_t contact = 0;
      // The key is read as 24 bytes of id followed by a two-byte contact number. Copying the bytes
      // avoids any demand on the key's alignment, and the 25th byte of id stays zero. A null key
      // sends an empty id, contact 0 and false for the flag.
      if (currentKey) {
        std::memcpy(id, currentKey, 24);
        std::memcpy(&contact, static_cast<const char*>(currentKey) + 24, sizeof contact);
      }
      hook->Call(prefix + "Refresh", {QString::fromLatin1(id).trimmed(), int(contact), HookMainWindowNumber(),
                                      currentKey != nullptr, 0});
      return;
    }
    case EntryViewNotice::kActivate:
    case EntryViewNotice::kDeactivate:
      hook->Call(prefix + "WindowActivate", {notice == EntryViewNotice::kActivate, 0});
      return;
    case EntryViewNotice::kCreate: hook->Call(prefix + "WindowCreate", {0}); return;
    case EntryViewNotice::kDestroy: hook->Call(prefix + "WindowDestroy", {0}); return;
  }
}

void TellOutsideCalendarHook(CalendarHookEvent event, int32_t databaseNumber, int32_t sequenceNumber) {
  OutsideHook* hook = GetOutsideHook(HookKind::kCalendar);
  if (!hook) return;
  static constexpr const char* kMethods[] = {"InsertAppointment", "ModifyAppointment", "DeleteAppointment"};
  // The event is used as an index, so its values must run in the order insert, modify, delete.
  const char* method = kMethods[event];
  // Call makes the same test, but only after its arguments exist; asking here avoids building an
  // appointment object for a method the hook lacks.
  if (!hook->Offers(method)) return;
  hook->Call(method, {HookMainWindowNumber(), databaseNumber, sequenceNumber, 0},
             AutomationObject::ForAppointments(ProgramAutomationSession(), true, std::string()));
}

const QStringList& OutsideHookMethods(HookKind kind) {
  static const QStringList addressBook = {"AddressBookEdit",         "AddressBookInsert",    "AddressBookDelete",
                                          "AddressBookDefaultRecord", "AddressBookGroupEdit", "ContactEdit",
                                          "ContactInsert",            "ContactDelete"};
  static const QStringList calendar = {"InsertAppointment", "DeleteAppointment", "ModifyAppointment"};
  static const QStringList currentRecord = {
      "AddressBookRefresh", "AddressBookWindowActivate", "AddressBookWindowCreate", "AddressBookWindowDestroy",
      "ContactRefresh",     "ContactWindowActivate",     "ContactWindowCreate",     "ContactWindowDestroy",
      "HotListRefresh",     "HotListWindowActivate",     "HotListWindowCreate",     "HotListWindowDestroy"};
  switch (kind) {
    case HookKind::kAddressBook: return addressBook;
    case HookKind::kCalendar: return calendar;
    // Leaves the switch for the return below, so that the function has a result on every path.
    case HookKind::kCurrentRecord: break;
  }
  return currentRecord;
}

// Works from the method name alone, so it serves both a missing hook and a failed call. A name
// that is in none of the lists gets false.
QVariant DefaultHookAnswer(const QString& method) {
  if (method == "AddressBookDelete" || method == "ContactDelete") return true;
  if (OutsideHookMethods(HookKind::kCurrentRecord).contains(method)) return QVariant();
  return false;
}

// Zero or a negative number brings back the 5,000 milliseconds. The bound holds for the
// introspection in Connect as well as for each call.
void SetOutsideHookAnswerBound(int milliseconds) { g_answerBound = milliseconds > 0 ? milliseconds : 5000; }

std::unique_ptr<OutsideHook> OutsideHook::Connect(HookKind kind, AutomationBus& bus, const QString& service,
                                                  const QString& path) {
  QDBusConnection connection = bus.Connection();
  // QDBusObjectPath empties a path that breaks the D-Bus rules, so the test for the leading slash
  // refuses those too.
  if (!connection.isConnected() || service.isEmpty() || path.isEmpty() || !QDBusObjectPath(path).path().startsWith('/'))
    return nullptr;
  QDBusMessage ask =
      QDBusMessage::createMethodCall(service, path, "org.freedesktop.DBus.Introspectable", "Introspect");
  const QDBusMessage answer = connection.call(ask, QDBus::BlockWithGui, g_answerBound);
  if (answer.type() != QDBusMessage::ReplyMessage) return nullptr;
  const QSet<QString> offered = OfferedMethods(answer.arguments().value(0).toString());
  QSet<QString> known;
  // Only names known for this kind are kept. A service may offer other methods, but they can never
  // be called through the hook.
  for (const QString& method : OutsideHookMethods(kind))
    if (offered.contains(method)) known.insert(method);
  if (known.isEmpty()) return nullptr;
  // The constructor is private, which std::make_unique cannot reach, hence the plain new.
  return std::unique_ptr<OutsideHook>(new OutsideHook(kind, bus, service, path, std::move(known)));
}

// Sends the lent object paths and the arguments in one message and waits for the reply while
// events keep running. Each early exit gives the method's default. Because other code can run
// during the wait, callers must not assume that program state is unchanged afterwards.
QVariant OutsideHook::Call(const QString& method, const QVariantList& arguments,
                           std::unique_ptr<AutomationObject> extra) {
  const QVariant fallback = DefaultHookAnswer(method);
  if (!Offers(method)) return fallback;
  QDBusConnection connection = bus_.Connection();
  // The objects are lent to the program that owns the hook's name now.
  QDBusConnectionInterface* names = connection.interface();
  // The name's current owner is looked up on every call, as the hook program may have been
  // restarted since Connect.
  const QString owner = names ? names->serviceOwner(service_).value() : QString();
  if (owner.isEmpty()) {
    Warn(service_, method, "the hook is not on the bus");
    return fallback;
  }
  QVariantList all;
  std::vector<QString> lent;
  // The order is part of the interface: application, current record, the extra object if there is
  // one, then the arguments. Each path is also noted in lent so that it can be withdrawn below.
  for (AutomationClass objectClass : {AutomationClass::kApplication, AutomationClass::kCurrentRecord}) {
    lent.push_back(bus_.Lend(owner, std::make_unique<AutomationObject>(objectClass, ProgramAutomationSession(), true)));
    all << QVariant::fromValue(QDBusObjectPath(lent.back()));
  }
  if (extra) {
    lent.push_back(bus_.Lend(owner, std::move(extra)));
    all << QVariant::fromValue(QDBusObjectPath(lent.back()));
  }
  // Appends the elements one by one, not the list as a single argument.
  all << arguments;
  QDBusMessage message = QDBusMessage::createMethodCall(service_, path_, QString(), method);
  message.setArguments(all);
  // The program keeps answering its own objects while it waits: the hook may call back.
  QDBusPendingCall pending = connection.asyncCall(message, g_answerBound);
  if (!pending.isFinished()) {
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // The loop ends with the watcher's signal, which also comes when the bound runs out, since the
    // pending call then finishes with an error. An answer that is already in skips the loop.
    if (!pending.isFinished()) loop.exec();
  }
  // Withdrawn before the reply is looked at, so the returns below cannot leave an object lent.
  for (const QString& path : lent) bus_.Withdraw(path);
  const QDBusMessage answer = pending.reply();
  if (answer.type() != QDBusMessage::ReplyMessage) {
    Warn(service_, method, answer.errorMessage());
    return fallback;
  }
  // Current-record answers go back unchanged; those of the other kinds are reduced to a bool.
  if (kind_ == HookKind::kCurrentRecord) return answer.arguments().value(0);
  const QVariant value = answer.arguments().value(0);
  // A reply without a value cannot become a bool, so it counts as the default: true for a delete,
  // false for an insert.
  if (!value.canConvert<bool>()) return fallback;
  return value.toBool();
}

int OutsideHookConnections() { return g_connections; }

void ConnectOutsideHooks(AutomationBus* bus) {
  ++g_connections;
  // Earlier hooks go first, so a second run does not keep a hook whose setting has since been
  // removed.
  ReleaseOutsideHooks();
  QStringList named[kHookCount];
  bool anyNamed = false;
  for (HookKind kind : {HookKind::kAddressBook, HookKind::kCurrentRecord, HookKind::kCalendar}) {
    char value[kSettingRoom + 1] = {};
    ReadRegistryString(kMachineScope, "", SettingName(kind), "", value, kSettingRoom);
    // Runs of blanks are collapsed before the split, so extra spaces around or between the two
    // parts do no harm. Only a value with exactly two parts names a hook.
    named[static_cast<int>(kind)] = QString::fromLocal8Bit(value).simplified().split(' ', Qt::SkipEmptyParts);
    anyNamed = anyNamed || named[static_cast<int>(kind)].size() == 2;
  }
  // Leaving here means that no bus is started when no hook is set.
  if (!anyNamed) return;
  // The main frame is made before the program knows whether automation starts it:
  // a hook connects the program to the session bus itself.
  if (!bus) bus = GetAutomationBus() ? GetAutomationBus() : StartAutomationBus(AutomationStart::kUser);
  if (!bus) return;
  for (HookKind kind : {HookKind::kAddressBook, HookKind::kCurrentRecord, HookKind::kCalendar}) {
    const QStringList& parts = named[static_cast<int>(kind)];
    if (parts.size() != 2) continue;
    // Connect may return null, which InstallOutsideHook ignores, so one hook that fails does not
    // keep the others out.
    InstallOutsideHook(kind, OutsideHook::Connect(kind, *bus, parts[0], parts[1]));
  }
}

void InstallOutsideHook(HookKind kind, std::unique_ptr<OutsideHook> hook) {
  if (!hook) return;
  // A hook already in this slot is destroyed, and pointers to it from GetOutsideHook become
  // invalid.
  g_hooks[static_cast<int>(kind)] = std::move(hook);
}

void ReleaseOutsideHooks() {
  for (auto& hook : g_hooks) hook.reset();
}

// The table keeps ownership; the pointer holds until the slot is replaced or the hooks are
// released.
OutsideHook* GetOutsideHook(HookKind kind) { return g_hooks[static_cast<int>(kind)].get(); }

bool AskOutsideHook(HookKind kind, const char* method, const QVariantList& arguments) {
  OutsideHook* hook = GetOutsideHook(kind);
  // Methods without a default answer give an empty QVariant, which reads as false.
  if (!hook) return DefaultHookAnswer(method).toBool();
  return hook->Call(method, arguments).toBool();
}

int32_t HookMainWindowNumber() {
  // Keeping the low 31 bits makes the number non-negative, but a 64-bit pointer loses its upper
  // part: 0x7F1280001234 becomes 0x1234. It can identify the window, not be turned back into a
  // pointer.
  return static_cast<int32_t>(reinterpret_cast<std::intptr_t>(GetMainFrameWindow().widget()) & 0x7FFFFFFF);
}
