#pragma once
// The automation objects and the conversation block they run commands through.
//
// One block serves the whole program (update mode, pending changes, separator,
// close alert, last error), behind one hidden "AutomationClass" window: every
// client on the bus and every object the program makes for itself (hooks, the
// mail store, dialogs) share it, so GetLastError answers the last command anybody
// ran, and each new application or current-record object starts the one
// conversation afresh. The block's window and lists go with the last such
// object (or with the last client's release); an object made later, or one the
// program still holds, makes the window again when it next runs a command.

#include "integration/appointment_automation.h"
#include "integration/automation_members.h"
#include "integration/dde_conversation.h"
#include "oledocs/document_automation.h"
#include "opportunities/records/opportunity_automation.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

struct AutomationSession {
  AutomationSession();
  ~AutomationSession();
  AutomationSession(const AutomationSession&) = delete;
  AutomationSession& operator=(const AutomationSession&) = delete;

  // The initial state every new object of the session gives the block.
  void Reset();
  // Clears the status word and the last error; with refresh, the current Address
  // Book entry is read into the block's entry copy (without one the copy keeps
  // what it held).
  void Prepare(bool refresh);
  void FetchError() { lastError = block.lastError; }
  void EnsureWindow();
  // The window goes and the block's lists are freed; the last error stays.
  void Close();

  DdeConversation block;
  QPointer<QWidget> window;  // the hidden "AutomationClass" window
  int32_t lastError = 0;
  uint16_t status = 0;
  // Live application and current-record objects, the clients' and the program's.
  int objects = 0;
};

// The program's one block.
std::shared_ptr<AutomationSession> ProgramAutomationSession();
// Whether objects of the class hold the program while a client keeps them: the
// application and current-record objects and the opportunity object.
bool AutomationClassHoldsProgram(AutomationClass objectClass);

class AutomationObject;

struct AutomationReply {
  QVariant value;                            // the result; invalid for none
  std::unique_ptr<AutomationObject> object;  // an object result, owned by the caller
  std::vector<int16_t> outputs;              // 16-bit numbers returned by reference
  QVariantList values;                       // the other values returned by reference, in order
  AutomationException exception;
};

class AutomationObject {
 public:
  // insideProgram: an object the program makes for its own use; it holds no
  // client and its owner deletes it.
  AutomationObject(AutomationClass objectClass, std::shared_ptr<AutomationSession> session, bool insideProgram);
  ~AutomationObject();
  AutomationObject(const AutomationObject&) = delete;
  AutomationObject& operator=(const AutomationObject&) = delete;

  AutomationClass Class() const { return class_; }
  bool InsideProgram() const { return inside_; }
  AutomationSession& Session() { return *session_; }
  const std::shared_ptr<AutomationSession>& SessionPointer() const { return session_; }

  // The member of that dispatch id (or name) with its arguments; a missing
  // optional argument is an invalid QVariant.
  AutomationReply Invoke(int id, const QVariantList& arguments);
  AutomationReply Invoke(const QString& name, const QVariantList& arguments);

  // The document library's objects: a query, an open record, or one storage of
  // an open record. A storage keeps its record's object alive and answers
  // nothing once the record is closed.
  static std::unique_ptr<AutomationObject> ForQuery(std::shared_ptr<AutomationSession> session, bool inside,
                                                    std::unique_ptr<CDocumentRecordQuery> query);
  // An appointment object over the open folder ("") or another folder.
  static std::unique_ptr<AutomationObject> ForAppointments(std::shared_ptr<AutomationSession> session, bool inside,
                                                           const std::string& folder);
  static std::unique_ptr<AutomationObject> ForRecord(std::shared_ptr<AutomationSession> session, bool inside,
                                                     std::unique_ptr<CDocumentRootStorage> record);

 private:
  AutomationReply RunDirectDataAccess(const AutomationMember& member);
  AutomationReply RunAppointment(const AutomationMember& member, const AutomationArguments& a);
  AutomationReply RunOpportunity(const AutomationMember& member, const AutomationArguments& a);
  AutomationReply RunDocumentQuery(const AutomationMember& member, const AutomationArguments& a);
  AutomationReply RunDocumentRoot(const AutomationMember& member);
  AutomationReply RunDocumentStorage(const AutomationMember& member, const AutomationArguments& a);
  // The storage a storage object works on; null once it or its record closed.
  CDocumentRecordStorage* OpenStorage() const;
  std::unique_ptr<AutomationObject> StorageObject(std::unique_ptr<CDocumentRecordStorage> own) const;

  // The application and current-record objects keep the block alive.
  bool UsesBlock() const;
  AutomationReply Run(const AutomationMember& member, const AutomationArguments& a);
  AutomationReply RunApplication(const AutomationMember& member, const AutomationArguments& a);
  AutomationReply RunCurrentRecord(const AutomationMember& member, const AutomationArguments& a);
  void RunCommand(const AutomationMember& member, const AutomationArguments& a, bool refresh);
  std::unique_ptr<AutomationObject> MakeSibling(AutomationClass objectClass);

  AutomationClass class_;
  std::shared_ptr<AutomationSession> session_;
  bool inside_;
  std::unique_ptr<CDocumentRecordQuery> query_;
  std::shared_ptr<CDocumentRootStorage> record_;
  // A sub-storage of the record; null for the record's root storage.
  std::unique_ptr<CDocumentRecordStorage> storage_;
  bool storageClosed_ = false;
  std::unique_ptr<OpportunityAutomation> opportunity_;
  // The folder of a direct data access object ("" the open folder).
  std::string directFolder_;
  std::unique_ptr<AppointmentAutomation> appointments_;
};

// A VARIANT array as the automation layer gives it to the document library and
// back: a list of 16-bit or 32-bit numbers, doubles, texts, truth values or bytes
// (QList<short>, QList<int>, QList<double>, QStringList, QList<bool>, QByteArray),
// one dimension from 0. Anything else is no array.
AutomationVariant AutomationArrayOf(const QVariant& value);
QVariant AutomationArrayValue(const AutomationVariant& array);

// An object for the program's own use over the program block.
std::unique_ptr<AutomationObject> MakeProgramAutomationObject(AutomationClass objectClass);

// Data windows opened while the main window was hidden get their size once it
// shows (SetVisibilityState, the ShowMainWindow command).
void SizeWindowsOpenedWhileHidden();

// The block behind an "AutomationClass" window; null for any other window.
DdeConversation* FindAutomationConversation(HWND window);

// The checks of a folder other programs ask for by path. The path must name an
// existing folder; it is taken in its canonical form. IsSecurityOn: -34 for a
// path too long, -35 for a folder of another generation, else the security
// switch (0 off). ValidateUser: true and the six rights words only when the user
// exists and (security off or) the password matches; each failure waits longer.
int32_t CheckFolderSecurityByPath(const std::string& path);
bool ValidateFolderUserByPath(const std::string& path, const std::string& user, const std::string& password,
                              int16_t rights[6]);
