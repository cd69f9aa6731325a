#pragma once
// The outside hooks: up to three programs of a site's own on the session bus that
// the program calls at fixed moments. The address-book hook is asked before
// entries and contacts are inserted, edited or deleted (and may take the action
// over or refuse a delete), the calendar hook is told after appointments were
// written, and the current-record hook hears when the current entry of a data
// window changes and when such a window is made, activated or closed.
//
// Each hook is named by a machine-scope value ("AddressBookHook", "CalendarHook",
// "CurrentRecordHook") holding its bus name and object path ("org.example.Hook
// /org/example/Hook"); no value, no hook. When the main frame is made each named
// hook is introspected once and the known methods it offers are noted; one that
// offers none is dropped.
//
// A call passes the program's own application and current-record objects (and for
// the calendar a fresh appointment object) as object paths lent to the hook for
// that call, so it may call back; meanwhile the program keeps answering them. A
// method the hook lacks, a failure or no answer within the bound gives the
// method's default answer (a failure with a line on the error output), and the
// program goes on.

#include "addressbook/windows/entry_view_hooks.h"
#include "data/data_seams.h"
#include "integration/automation_object.h"

#include <QDBusConnection>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>

class AutomationBus;

enum class HookKind { kAddressBook, kCurrentRecord, kCalendar };

class OutsideHook {
 public:
  // Null when the service does not answer or offers none of the kind's methods.
  static std::unique_ptr<OutsideHook> Connect(HookKind kind, AutomationBus& bus, const QString& service,
                                              const QString& path);

  HookKind Kind() const { return kind_; }
  bool Offers(const QString& method) const { return methods_.contains(method); }

  // Calls the method with the lent objects first, then the arguments. The answer,
  // or the method's default.
  QVariant Call(const QString& method, const QVariantList& arguments,
                std::unique_ptr<AutomationObject> extra = nullptr);

 private:
  OutsideHook(HookKind kind, AutomationBus& bus, QString service, QString path, QSet<QString> methods)
      : kind_(kind), bus_(bus), service_(std::move(service)), path_(std::move(path)), methods_(std::move(methods)) {}

  HookKind kind_;
  AutomationBus& bus_;
  QString service_;
  QString path_;
  QSet<QString> methods_;
};

// The known method names of a kind.
const QStringList& OutsideHookMethods(HookKind kind);
// What a method answers when it is not called or does not answer: TRUE for the
// two deletes, FALSE for the other address-book and calendar methods, nothing
// for the current-record ones.
QVariant DefaultHookAnswer(const QString& method);
// How long a call waits for its answer (milliseconds; tests shorten it).
void SetOutsideHookAnswerBound(int milliseconds);

// Reads the three values and connects the hooks over the bus (the program's own
// by default). Without a bus there are no hooks.
void ConnectOutsideHooks(AutomationBus* bus = nullptr);
void ReleaseOutsideHooks();
// How often ConnectOutsideHooks ran.
int OutsideHookConnections();
// Puts a connected hook in place (null: nothing changes).
void InstallOutsideHook(HookKind kind, std::unique_ptr<OutsideHook> hook);
// The connected hook of a kind; null when absent.
OutsideHook* GetOutsideHook(HookKind kind);

// The seams these fill (the shell installs them; each asks the hook when there
// is one and answers the default otherwise): the entry lists' delete question,
// the views' insert and edit question, the data layer's calendar notification.
class EntryListWindow;
int AskOutsideDeleteHook(EntryListWindow* window, const char* entryId, uint16_t contactNumber);
bool AskOutsideViewHook(EntryViewHookView view, int eventOrCommand, bool hasCurrent);
void TellOutsideCurrentRecordHook(EntryViewHookView view, EntryViewNotice notice, const void* currentKey);
void TellOutsideCalendarHook(CalendarHookEvent event, int32_t databaseNumber, int32_t sequenceNumber);

// The calls of the data windows. AddressBookInsert and the like: true when the
// hook took the action over (the program does not carry it out itself). The
// current-record calls only tell.
bool AskOutsideHook(HookKind kind, const char* method, const QVariantList& arguments);
// The main window as the hooks receive it: a 32-bit number.
int32_t HookMainWindowNumber();
