#pragma once
// The server other programs talk to on the user's session bus, in place of the
// DDE messages of Windows. Each instance owns the bus name
// org.corvantix.CRVWIN.i<pid>; the instance whose main window was activated last
// also owns org.corvantix.CRVWIN, so a client that asks that name for a plain
// topic reaches the instance on top, and a client that wants a titled topic asks
// every instance. The object "/" answers Initiate(application, topic) with the
// path of a new conversation, or an error when it refuses. A conversation answers
// Request, Advise, Unadvise, Poke, Execute and Terminate to the client that opened
// it alone, and sends the signal Data(item, value, deferred) to it alone; a client
// that leaves the bus ends its conversations. Texts are UTF-8 on the bus and
// Windows-1252 inside.
//
// Only the session bus is used: never the system bus or an address on the
// network, so only the user's own programs reach the server.

#include "integration/dde_conversation.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>

inline constexpr const char* kDdeServiceName = "org.corvantix.CRVWIN";
inline constexpr const char* kDdeServerInterface = "org.corvantix.CRVWIN";
inline constexpr const char* kDdeConversationInterface = "org.corvantix.CRVWIN.Conversation";
// The error a refused Initiate or a negative acknowledgement answers with; its
// message is the last error and its text when a code was left.
inline constexpr const char* kDdeRefusedError = "org.corvantix.CRVWIN.Error.Refused";
inline constexpr const char* kDdeAccessError = "org.corvantix.CRVWIN.Error.AccessDenied";
inline constexpr const char* kDdeApplicationName = "CRVWIN";

// The current Address Book entry (id and contact number); false when there is
// none. The program asks the current-entry list.
using CurrentEntrySource = std::function<bool(std::string* id, int* contact)>;

class DdeServer;

// One conversation: its block lives behind a hidden child window of class
// "CRVWINServer" of the main frame, where the program's close check finds it.
class DdeConversationObject : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.corvantix.CRVWIN.Conversation")

 public:
  DdeConversationObject(DdeServer& server, const QString& client, const QString& path, DdeTopicKind topic);
  ~DdeConversationObject() override;

  DdeConversation& Block() { return block_; }
  const QString& Client() const { return client_; }
  const QString& Path() const { return path_; }

  // Resolves every advised item again and signals those whose value changed
  // beyond letter case.
  void UpdateHotLinks(const EntryRecord* current);

 public slots:
  QString Request(const QString& item);
  void Advise(const QString& item, uint flags);
  void Unadvise(const QString& item);
  void Poke(const QString& item, const QString& value);
  ushort Execute(const QString& text);
  void Terminate();

 private:
  bool FromClient();
  void Refuse(bool withCode);
  bool RefreshEntry();
  // 1 answered, else the resolver's result.
  int Resolve(const std::string& item, std::string* value, bool withConversation);
  bool SendData(const std::string& item, const std::string& value, bool deferred);
  QString RequestApplicationItem(const std::string& item, bool* answered);

  DdeServer& server_;
  QString client_;
  QString path_;
  DdeConversation block_;
  // A child of the main frame, which may go first.
  QPointer<QWidget> window_;
};

class DdeServer : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.corvantix.CRVWIN")

 public:
  // readOnly: the server that answers requests only.
  DdeServer(QDBusConnection bus, QWidget* mainFrame, bool readOnly);
  ~DdeServer() override;

  // Registers "/" and the instance's own name; false when the bus refused.
  bool Start();
  // Takes the plain name (with replacement): this instance answers plain topics.
  void TakeServiceName();
  bool OwnsServiceName() const;

  QDBusConnection& Bus() { return bus_; }
  QWidget* MainFrame() const { return frame_; }
  bool ReadOnly() const { return readOnly_; }
  QString InstanceName() const;
  // Before Start: another name than the process's own (two servers of one test).
  void SetInstanceName(const QString& name) { instanceName_ = name; }

  void SetCurrentEntrySource(CurrentEntrySource source) { currentEntry_ = std::move(source); }
  bool CurrentEntry(std::string* id, int* contact) const;

  void UpdateHotLinks();
  void CloseAll();
  void Remove(DdeConversationObject* conversation);
  DdeConversationObject* FindByWindow(QWidget* window) const;
  int ConversationCount() const { return static_cast<int>(conversations_.size()); }

 public slots:
  QDBusObjectPath Initiate(const QString& application, const QString& topic);

 private slots:
  void ClientLeft(const QString& service);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QDBusConnection bus_;
  QPointer<QWidget> frame_;
  bool readOnly_;
  bool ownsName_ = false;
  int next_ = 1;
  std::vector<DdeConversationObject*> conversations_;
  class QDBusServiceWatcher* watcher_ = nullptr;
  CurrentEntrySource currentEntry_;
  QString instanceName_;
};

// The topic a topic name means: text 958, 959 or 1685 alone, or 958 and 1685
// followed by ":" and the title; 0 when none (titled reports whether the title
// was part of the name).
DdeTopicKind MatchDdeTopic(const std::string& topic, const std::string& title, bool* titled);

// The per-user choice of the server (sub-key text 1485, value text 1486): the
// read-only server when it says text 7791.
bool SelectDdeServerReadOnly();

// The program's server, made when the main frame is made and ended with it.
DdeServer* StartDdeServer(QWidget* mainFrame);
DdeServer* GetDdeServer();
void StopDdeServer();
// Called by the entry windows each time the current entry changes.
void UpdateDdeHotLinks();
// Ends every conversation (the main frame's close).
void CloseAllDdeConversations();
// Program state as the application topic and the automation layer report it:
// the active data window's name (text 1721 when none), the security answer
// (3738 on, 3739 off, 3740 no folder) and the open folder's directory (3740 when
// none).
std::string GetActiveWindowName();
std::string GetSecurityStatusText();
std::string GetOpenFolderDirectoryText();

// The block behind a conversation window; null for any other window.
DdeConversation* FindDdeConversation(HWND window);
