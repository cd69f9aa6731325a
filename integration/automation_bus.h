#pragma once
// The automation objects on the user's session bus, made from the member tables.
//
// The object /Automation answers CreateObject(progId) with the path of a new
// object of the caller; each object answers its members and Release() to that
// caller alone, and goes when the caller leaves the bus. Fixed parameters travel
// in their own types (text s, 16-bit n, 32-bit i, truth b), the optional ones as a
// trailing av that may be shorter or left out; a member's result is its return
// value (an object as its path, "/" for none), numbers returned by reference
// follow it. Introspection data is made from the tables.
//
// Bus names: org.corvantix.CRVWIN.Automation belongs to an instance started for
// automation (a service file starts "crvwin /Automation" when no instance owns
// it); org.corvantix.CRVWIN.NewInstance to an instance started by its own
// service file ("crvwin /Embedding"), which gives the name up after its first
// CreateObject so the next client starts another process; and
// org.corvantix.CRVWIN.Attach to an instance the user started, only while the
// machine-scope value "AutomationAttachEnabled" is set.

#include "integration/automation_object.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <functional>
#include <map>
#include <vector>
#include <memory>

inline constexpr const char* kAutomationServiceName = "org.corvantix.CRVWIN.Automation";
inline constexpr const char* kNewInstanceServiceName = "org.corvantix.CRVWIN.NewInstance";
inline constexpr const char* kAttachServiceName = "org.corvantix.CRVWIN.Attach";
inline constexpr const char* kAutomationPath = "/Automation";
inline constexpr const char* kAutomationInterface = "org.corvantix.Automation";

enum class AutomationStart { kUser, kAutomation, kNewInstance };

class AutomationBus : public QDBusVirtualObject {
  Q_OBJECT

 public:
  AutomationBus(QDBusConnection bus, AutomationStart start);
  ~AutomationBus() override;

  // Registers /Automation and takes the names of the start; false when the bus
  // refused the object.
  bool Start();
  // A bus started for the program's own use takes the names of a later automation start.
  void Claim(AutomationStart start);
  // The user-started instance answers attaching clients.
  void OfferAttach();

  // Live objects of clients: each holds the program. Objects lent to a hook for
  // one call do not.
  int Holds() const {
    int count = 0;
    for (const auto& [path, entry] : objects_)
      if (!entry.lent) ++count;
    return count;
  }
  // The client objects that hold the program as the data windows do: the
  // application, current-record and opportunity objects.
  int ProgramHolds() const {
    int count = 0;
    for (const auto& [path, entry] : objects_)
      if (!entry.lent && AutomationClassHoldsProgram(entry.object->Class())) ++count;
    return count;
  }
  // Lends the program's own object to the program `client` (a unique bus name)
  // for the time of one call to it; its path. Withdraw takes it back.
  QString Lend(const QString& client, std::unique_ptr<AutomationObject> object);
  void Withdraw(const QString& path) { Remove(path); }
  QDBusConnection Connection() const { return bus_; }
  // The object at a path; null when none.
  AutomationObject* ObjectAt(const QString& path) const {
    auto it = objects_.find(path);
    return it == objects_.end() ? nullptr : it->second.object.get();
  }
  AutomationStart StartKind() const { return start_; }
  // What happens when the last client object goes: an instance started for
  // automation closes its main window; a user's instance stays for the user.
  // (The data windows of either have closed with the last object that held the
  // program.)
  void SetLastRelease(std::function<void()> action) { lastRelease_ = std::move(action); }

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private slots:
  void ClientLeft(const QString& service);

 private:
  void ClaimNames();
  struct Entry {
    QString client;
    std::unique_ptr<AutomationObject> object;
    bool lent = false;
  };
  QString Add(const QString& client, std::unique_ptr<AutomationObject> object);
  void Remove(const QString& path);
  void ReleaseNames();
  bool CreateObject(const QDBusMessage& message);
  bool CallMember(const QDBusMessage& message, Entry& entry);

  QDBusConnection bus_;
  AutomationStart start_;
  std::map<QString, Entry> objects_;
  class QDBusServiceWatcher* watcher_ = nullptr;
  std::function<void()> lastRelease_;
  int next_ = 1;
  // A member may wait in a message box, where other calls and the news of a
  // client leaving arrive: objects go only once no member runs.
  int calling_ = 0;
  std::vector<QString> leaving_;
};

// The D-Bus signature of a member's inputs and outputs.
QString AutomationInputSignature(const AutomationMember& member);
QString AutomationOutputSignature(const AutomationMember& member);
// The interface name of a class's objects.
QString AutomationInterfaceName(AutomationClass objectClass);

// The program's one bus object, made at start-up.
AutomationBus* StartAutomationBus(AutomationStart start);
AutomationBus* GetAutomationBus();
void StopAutomationBus();
// Whether clients still hold the program (the main frame's close only hides it).
bool AutomationHoldsProgram();
