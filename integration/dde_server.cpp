/*
 * Answers other programs over the session bus: a client opens a conversation with Initiate, then
 * requests, advises, pokes or executes on an object of its own. StartDdeServer makes the one
 * server in g_server, and Start must succeed before a client can reach it. Each conversation keeps
 * its topic, entry copy, hot links and last error in block_, which the command routines and the
 * lookup by window share. Requests refresh that entry from the current selection before resolving
 * a field, while UpdateDdeHotLinks pushes changed values the other way as Data signals. The server
 * owns the conversations in conversations_, and Remove takes one out of the list and off the bus
 * before it is destroyed.
 */
#include "integration/dde_server.h"

#include "addressbook/list/entry_list_builder.h"
#include "core/collation.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/record_context.h"
#include "data/user_file_record.h"
#include "folders/folder_directory.h"
#include "framework/base_view.h"
#include "framework/data_window_operations.h"
#include "framework/window_table.h"
#include "integration/automation_object.h"
#include "integration/dde_commands.h"
#include "integration/dde_scroll.h"
#include "integration/entry_fields.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/merge_fields.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace {

constexpr UINT kRefreshFollowers = 1030;
constexpr int kTextEntryTopic = 958;
constexpr int kTextListTopic = 959;
constexpr int kTextApplicationTopic = 1685;
constexpr int kTextNextEntry = 960;
constexpr int kTextPreviousEntry = 961;
constexpr int kTextNoFolder = 3740;
// Bytes of a window title that count in a titled topic. A client has to send the title cut the
// same way: of a 100-character title, the first 77 follow the colon.
constexpr std::size_t kTitleRoom = 77;

// The server of this process, null while none runs; the free functions at the end do nothing or
// answer null in that case.
std::unique_ptr<DdeServer> g_server;

std::string Ansi(const QString& text) { return QStringToAnsi(text); }
QString Wide(const std::string& text) { return AnsiToQString(text); }

// Topic names, items and hot-link values are all compared by collation instead of byte by byte, so
// a client's spelling need not match exactly.
bool Same(const std::string& a, const char* b) { return CollateCompare(a.c_str(), b) == 0; }
bool SameText(const std::string& a, int text) { return Same(a, GetText(text)); }

std::string Cut(std::string text, std::size_t size) {
  if (text.size() > size) text.resize(size);
  return text;
}

std::string WindowTitle(QWidget* frame) { return frame ? Cut(Ansi(frame->windowTitle()), kTitleRoom) : std::string(); }

// The id may fill its array with no terminating zero, so its length is bounded by the array.
std::string EntryId(const EntryRecord& entry) {
  return std::string(entry.key.IDentification, strnlen(entry.key.IDentification, sizeof entry.key.IDentification));
}

}  // namespace

// ---- Program state ---------------------------------------------------------------------

std::string GetActiveWindowName() {
  // Indexed by window kind, so the numbers must stay in the order of the kinds: kind 0 gives text
  // 1722, kind 2 gives 1727 and kind 11 gives 6187.
  static constexpr int kNames[kWindowKindCount] = {1722, 1723, 1727, 1725, 1726, 1729,
                                                   1724, 1730, 1728, 3859, 6186, 6187};
  if (!GetActiveView()) return GetText(1721);
  const int kind = GetActiveWindowKind();
  if (kind >= 0 && kind < kWindowKindCount) return GetText(kNames[kind]);
  // A window of no listed kind: never the answer given before.
  return IsMainFrameBusy() == 1 ? GetText(6185) : std::string();
}

// Text 3740 also answers for a users file that does not open or a system record that cannot be
// read, so it does not by itself prove that no folder is open.
std::string GetSecurityStatusText() {
  if (!FolderIsOpen) return GetText(kTextNoFolder);
  RecordContext context;
  if (OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, context.Table(), 1) != 0) return GetText(kTextNoFolder);
  std::string answer = GetText(kTextNoFolder);
  if (context.ReadUserRecord(kUsersFile, GetText(73), kSystemRecordKind, kNoLock) == 0) {
    const auto* record = static_cast<const UserFileRecord*>(context.RecordBuffer(kUsersFile));
    // Only the low 16 bits decide: 0x00010000 answers 3739 (off), 0x00000001 answers 3738 (on).
    answer = GetText((record->system.securityWord & 0xFFFF) ? 3738 : 3739);
  }
  CloseDataFile(kUsersFile, context.Table());
  return answer;
}

std::string GetOpenFolderDirectoryText() {
  if (!FolderIsOpen) return GetText(kTextNoFolder);
  std::string path = GetCurrentFolderPath() ? GetCurrentFolderPath() : "";
  // Either kind of slash ends the directory: "C:\DATA\MAIN" gives "C:\DATA". A path without a
  // slash is answered whole.
  const std::size_t last = path.find_last_of("\\/");
  return last == std::string::npos ? path : path.substr(0, last);
}

// ---- Topics and the server's choice -------------------------------------------------

DdeTopicKind MatchDdeTopic(const std::string& topic, const std::string& title, bool* titled) {
  *titled = false;
  // A client that names no topic gets the entry topic.
  if (topic.empty()) return kEntryTopic;
  if (SameText(topic, kTextEntryTopic)) return kEntryTopic;
  if (SameText(topic, kTextListTopic)) return kListTopic;
  if (SameText(topic, kTextApplicationTopic)) return kApplicationTopic;
  // With the title "Main" the entry topic also answers to text 958 followed by ":Main". The list
  // topic has no titled form, so it is missing from the loop below.
  const std::string suffix = ":" + Cut(title, kTitleRoom);
  for (auto [text, kind] : {std::pair{kTextEntryTopic, kEntryTopic}, std::pair{kTextApplicationTopic, kApplicationTopic}}) {
    if (Same(topic, (std::string(GetText(text)) + suffix).c_str())) {
      *titled = true;
      return kind;
    }
  }
  return kNoTopic;
}

bool SelectDdeServerReadOnly() {
  // Zero-filled, and one byte longer than the length passed to the read, so the text stays
  // terminated even when it fills the room.
  char value[80] = {};
  // The text store answers in a buffer of its own: one text at a time.
  const std::string subKey = GetText(1485);
  const std::string name = GetText(1486);
  const std::string full = GetText(7790);
  ReadRegistryString(kUserScope, subKey.c_str(), name.c_str(), full.c_str(), value, 79);
  return Same(value, GetText(7791));
}

// ---- The server ------------------------------------------------------------------------

DdeServer::DdeServer(QDBusConnection bus, QWidget* mainFrame, bool readOnly)
    : bus_(std::move(bus)), frame_(mainFrame), readOnly_(readOnly) {
  // SetCurrentEntrySource can replace this default; with an empty function in its place,
  // CurrentEntry answers false.
  currentEntry_ = [](std::string* id, int* contact) { return DefaultSelectedEntry(id, contact); };
  watcher_ = new QDBusServiceWatcher(this);
  watcher_->setConnection(bus_);
  // Only departures matter here: Initiate adds each client to the watch, and ClientLeft then
  // clears up after it.
  watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &DdeServer::ClientLeft);
  // The filter sees the main frame being activated, which is when this instance takes over the
  // plain service name.
  if (frame_) frame_->installEventFilter(this);
}

DdeServer::~DdeServer() {
  // Conversations are deleted at once here, not with deleteLater as in Remove, because each holds
  // a reference to this server.
  for (DdeConversationObject* c : std::vector<DdeConversationObject*>(conversations_)) {
    bus_.unregisterObject(c->Path());
    delete c;
  }
  conversations_.clear();
  bus_.unregisterObject("/");
  bus_.unregisterService(InstanceName());
  // ownsName_ keeps only the outcome of Start, so the bus is asked as well for a name taken later
  // by activation.
  if (ownsName_ || OwnsServiceName()) bus_.unregisterService(kDdeServiceName);
}

QString DdeServer::InstanceName() const {
  if (!instanceName_.isEmpty()) return instanceName_;
  // The "i" is needed because a part of a bus name may not begin with a digit: process 4711 gets
  // the ending ".i4711".
  return QString("%1.i%2").arg(kDdeServiceName).arg(QCoreApplication::applicationPid());
}

bool DdeServer::Start() {
  if (!bus_.isConnected()) return false;
  // The object is registered before the names, so a client that sees a name appear finds "/"
  // already answering.
  if (!bus_.registerObject("/", kDdeServerInterface, this, QDBusConnection::ExportAllSlots)) return false;
  if (!bus_.registerService(InstanceName())) return false;
  // The first instance takes the plain name; a later one takes it when its main
  // window is activated.
  QDBusConnectionInterface* bus = bus_.interface();
  // Failing to get the plain name does not fail Start. Without queueing, a later instance does not
  // wait in line for it, and allowing replacement lets another instance take it away when
  // activated.
  if (bus)
    ownsName_ = bus->registerService(kDdeServiceName, QDBusConnectionInterface::DontQueueService,
                                     QDBusConnectionInterface::AllowReplacement)
                    .value() == QDBusConnectionInterface::ServiceRegistered;
  return true;
}

void DdeServer::TakeServiceName() {
  // Replacement works because owners register with AllowReplacement; this call has to pass it
  // again, or the next activated instance could not take the name back.
  if (QDBusConnectionInterface* bus = bus_.interface())
    bus->registerService(kDdeServiceName, QDBusConnectionInterface::ReplaceExistingService,
                         QDBusConnectionInterface::AllowReplacement);
}

bool DdeServer::OwnsServiceName() const {
  QDBusConnectionInterface* bus = bus_.interface();
  // The bus reports an owner by its unique connection name, hence the comparison with baseService
  // and not with InstanceName.
  return bus && bus->serviceOwner(kDdeServiceName).value() == bus_.baseService();
}

bool DdeServer::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed and goes on to the normal handling.
  if (watched == frame_ && event->type() == QEvent::WindowActivate) TakeServiceName();
  return QObject::eventFilter(watched, event);
}

bool DdeServer::CurrentEntry(std::string* id, int* contact) const {
  return currentEntry_ && currentEntry_(id, contact);
}

QDBusObjectPath DdeServer::Initiate(const QString& application, const QString& topicName) {
  const std::string app = Ansi(application);
  // An empty application name stands for any application, as in DDE.
  if (!app.empty() && !Same(app, kDdeApplicationName)) {
    // Once an error reply has been sent Qt ignores the return value, so the empty path here and
    // below does not reach the client.
    sendErrorReply(kDdeRefusedError, "no such application");
    return {};
  }
  bool titled = false;
  const DdeTopicKind topic = MatchDdeTopic(Ansi(topicName), WindowTitle(frame_), &titled);
  // A plain topic is answered by the instance activated last; a titled one by
  // the instance of that title.
  const bool answers = titled || OwnsServiceName();
  // Only the application topic can be opened without a folder, since its items report program
  // state.
  if (topic == kNoTopic || !answers || (topic != kApplicationTopic && !FolderIsOpen)) {
    sendErrorReply(kDdeRefusedError, "refused");
    return {};
  }
  // The caller's unique bus name identifies the conversation's owner: FromClient checks later
  // calls against it and ClientLeft finds the conversation by it.
  const QString client = message().service();
  // Numbers are not reused while the server lives, so an old path cannot lead to a newer
  // conversation. The first is "/conversation/1".
  const QString path = QString("/conversation/%1").arg(next_++);
  auto* conversation = new DdeConversationObject(*this, client, path, topic);
  // Having no current entry is no reason to refuse: the block then starts with an empty entry, and
  // RefreshEntry tries again at each request.
  if (topic == kEntryTopic) {
    std::string id;
    int contact = 0;
    MergeEntry entry;
    if (CurrentEntry(&id, &contact) && ReadAddressBookRecord(id, static_cast<uint16_t>(contact), &entry) == 0)
      conversation->Block().entry = entry.record;
  }
  // The conversation joins the list only after the bus has accepted its path, so on failure it can
  // simply be deleted.
  if (!bus_.registerObject(path, kDdeConversationInterface, conversation, QDBusConnection::ExportAllSlots)) {
    delete conversation;
    sendErrorReply(kDdeRefusedError, "refused");
    return {};
  }
  conversations_.push_back(conversation);
  watcher_->addWatchedService(client);
  return QDBusObjectPath(path);
}

void DdeServer::ClientLeft(const QString& service) {
  // The loop runs over a copy because Remove erases from conversations_.
  for (DdeConversationObject* c : std::vector<DdeConversationObject*>(conversations_))
    if (c->Client() == service) Remove(c);
  watcher_->removeWatchedService(service);
}

void DdeServer::Remove(DdeConversationObject* conversation) {
  auto it = std::find(conversations_.begin(), conversations_.end(), conversation);
  // A conversation already removed is ignored, so a second call does not delete it twice.
  if (it == conversations_.end()) return;
  conversations_.erase(it);
  bus_.unregisterObject(conversation->Path());
  // Terminate gets here from a slot of this very object, so deletion has to wait until that call
  // has returned.
  conversation->deleteLater();
}

DdeConversationObject* DdeServer::FindByWindow(QWidget* window) const {
  for (DdeConversationObject* c : conversations_)
    if (c->Block().window.widget() == window) return c;
  return nullptr;
}

void DdeServer::UpdateHotLinks() {
  // A read-only server refuses Advise and so has no links to update.
  if (readOnly_ || conversations_.empty()) return;
  std::string id;
  int contact = 0;
  MergeEntry current;
  // The entry is read once for all conversations. Without a current or readable entry they get
  // null and their advised values are worked out from an empty record.
  const bool found = CurrentEntry(&id, &contact) &&
                     ReadAddressBookRecord(id, static_cast<uint16_t>(contact), &current) == 0;
  for (DdeConversationObject* c : std::vector<DdeConversationObject*>(conversations_))
    c->UpdateHotLinks(found ? &current.record : nullptr);
}

void DdeServer::CloseAll() {
  if (readOnly_) return;
  for (DdeConversationObject* c : std::vector<DdeConversationObject*>(conversations_)) {
    // The signal has to go out before Remove, which takes the conversation's path off the bus.
    QDBusMessage end = QDBusMessage::createTargetedSignal(c->Client(), c->Path(), kDdeConversationInterface,
                                                          "Terminated");
    bus_.send(end);
    Remove(c);
  }
}

// ---- A conversation --------------------------------------------------------------------

DdeConversationObject::DdeConversationObject(DdeServer& server, const QString& client, const QString& path,
                                             DdeTopicKind topic)
    : server_(server), client_(client), path_(path) {
  block_.topic = topic;
  // The widget shows nothing and serves as a handle: commands post it along in messages, and
  // FindDdeConversation leads from it back to the block.
  window_ = new QWidget(server.MainFrame());
  window_->hide();
  window_->resize(0, 0);
  SetClassName(HWND(window_.data()), "CRVWINServer");
  block_.window = HWND(window_.data());
}

// The pointer is null when the main frame has already deleted its child, and deleting null does
// nothing.
DdeConversationObject::~DdeConversationObject() { delete window_.data(); }

bool DdeConversationObject::FromClient() {
  // Calls made inside the program, not over the bus, are let through. When this answers false the
  // error has been sent, so the slot must return at once.
  if (!calledFromDBus() || message().service() == client_) return true;
  sendErrorReply(kDdeAccessError, "the conversation belongs to another client");
  return false;
}

void DdeConversationObject::Refuse(bool withCode) {
  // Without a code the error carries an empty message, so the client learns only that it was
  // refused.
  sendErrorReply(kDdeRefusedError, withCode ? Wide(FormatConversationError(block_)) : QString());
}

bool DdeConversationObject::RefreshEntry() {
  std::string id;
  int contact = 0;
  if (!server_.CurrentEntry(&id, &contact)) return false;
  // The record is read only when the selection has moved to another id or contact; the same entry
  // keeps the copy held. If the read fails, the previous entry also stays in the block.
  if (id != EntryId(block_.entry) || contact != block_.entry.key.Contact_Number) {
    MergeEntry entry;
    if (ReadAddressBookRecord(id, static_cast<uint16_t>(contact), &entry) != 0) return false;
    block_.entry = entry.record;
  }
  return true;
}

int DdeConversationObject::Resolve(const std::string& item, std::string* value, bool withConversation) {
  MergeEntry entry;
  // The resolver works on a prepared copy, so block_.entry is left as it was.
  PrepareEntryForMerge(block_.entry, &entry);
  MergeFieldOptions options;
  options.separator = block_.listSeparator.c_str();
  // Only the full server gives the resolver a window to notify; the read-only one resolves without
  // it.
  if (withConversation) options.notifyWindow = block_.window;
  char buffer[kMergeFieldValueSize] = {};
  const int result = MergeFieldResolver(options, &entry, item.c_str(), buffer);
  // The text is kept and handed back whatever the result, so a caller that needs a real answer
  // must check for 1.
  block_.textBuffer = buffer;
  *value = buffer;
  return result;
}

QString DdeConversationObject::RequestApplicationItem(const std::string& item, bool* answered) {
  *answered = true;
  QWidget* frame = server_.MainFrame();
  if (SameText(item, 1686)) {
    int text = 1691;
    // Visibility is tested first, so a hidden frame answers 1688 even when it is also minimized.
    // No frame, or a visible one in neither state, answers 1691.
    if (frame && !frame->isVisible()) text = 1688;
    else if (frame && frame->isMinimized()) text = 1689;
    else if (frame && frame->isMaximized()) text = 1690;
    return Wide(GetText(text));
  }
  if (SameText(item, 1687)) {
    // Busy comes before a running search: when both hold, the answer is 1695.
    if (IsProgramBusyForCommands()) return Wide(GetText(1695));
    return Wide(GetText(IsAddressBookSearchRunning() ? 5687 : 1694));
  }
  if (SameText(item, 1720)) return Wide(GetActiveWindowName());
  if (SameText(item, 1717)) return Wide(FormatConversationError(block_));
  if (SameText(item, 1896)) {
    if (IsProgramBusyForCommands()) {
      block_.lastError = kDdeBusy;
      *answered = false;
      return {};
    }
    char path[1024] = {};
    // The client receives the path of a file holding the folder list, not the list itself.
    if (WriteFolderListFile(path) != 0 || !*path) {
      *answered = false;
      return {};
    }
    return Wide(path);
  }
  if (SameText(item, 3726)) return Wide(FolderIsOpen ? std::string(CurrentUserId) : GetText(kTextNoFolder));
  if (SameText(item, 3727)) return Wide(GetOpenFolderDirectoryText());
  if (SameText(item, 3728)) {
    if (IsProgramBusyForCommands()) {
      block_.lastError = kDdeBusy;
      *answered = false;
      return {};
    }
    return Wide(GetSecurityStatusText());
  }
  block_.lastError = kDdeUnknownItem;
  *answered = false;
  return {};
}

QString DdeConversationObject::Request(const QString& itemName) {
  if (!FromClient()) return {};
  // Items are cut to 40 bytes here, in Advise, Unadvise and Poke alike, so a longer name is
  // treated the same in each call.
  const std::string item = Cut(Ansi(itemName), 40);
  // The read-only server leaves no error codes. It needs a current entry for every request, and
  // outside the list topic it takes any item as a field of that entry.
  if (server_.ReadOnly()) {
    std::string id;
    int contact = 0;
    if (!server_.CurrentEntry(&id, &contact)) {
      Refuse(false);
      return {};
    }
    if (block_.topic == kListTopic) {
      const bool down = SameText(item, kTextNextEntry);
      if (!down && !SameText(item, kTextPreviousEntry)) {
        Refuse(false);
        return {};
      }
      const HWND view = GetCurrentEntryView();
      // SendMessage returns after the list has handled the scroll, so the followers told next
      // reload for the new row.
      SendMessage(GetFirstChildWindow(view), WM_VSCROLL, down ? SB_LINEDOWN : SB_LINEUP, 0);
      SendMessage(view, kRefreshFollowers, 0, 0);
      // Success has no data to return: the empty text differs from a refusal only in that no error
      // is sent.
      return QString("");
    }
    std::string value;
    if (!RefreshEntry() || Resolve(item, &value, false) != 1) {
      Refuse(false);
      return {};
    }
    return Wide(value);
  }

  if (block_.topic == kListTopic) {
    const bool down = SameText(item, kTextNextEntry);
    if (IsProgramBusyForCommands() || (!down && !SameText(item, kTextPreviousEntry))) {
      Refuse(false);
      return {};
    }
    ScrollAddressBookList(block_, down ? ScrollMove::kLineDown : ScrollMove::kLineUp);
    return QString("");
  }
  if (block_.topic == kApplicationTopic) {
    bool answered = false;
    QString answer = RequestApplicationItem(item, &answered);
    // The message carries the last error's text only if a code is set.
    if (!answered) Refuse(block_.lastError != 0);
    return answer;
  }
  // This item must come before the reset below, otherwise asking for the last error would wipe it
  // first.
  if (SameText(item, 1716)) return Wide(FormatConversationError(block_));
  block_.lastError = 0;
  std::string value;
  if (!RefreshEntry()) {
    block_.lastError = kDdeNoEntry;
    Refuse(true);
    return {};
  }
  // Any result other than 1 is a refusal, whatever text the resolver left.
  if (Resolve(item, &value, true) != 1) {
    block_.lastError = kDdeUnresolved;
    Refuse(true);
    return {};
  }
  return Wide(value);
}

void DdeConversationObject::Advise(const QString& itemName, uint flags) {
  if (!FromClient()) return;
  if (server_.ReadOnly()) return Refuse(false);
  const std::string item = Cut(Ansi(itemName), 40);
  block_.lastError = 0;
  if (block_.topic != kEntryTopic) {
    block_.lastError = kDdeUnknownItem;
    return Refuse(true);
  }
  if (!RefreshEntry()) {
    block_.lastError = kDdeNoEntry;
    return Refuse(true);
  }
  // Advising an item again finds its existing link and changes that one's flags, so an item has a
  // single link.
  auto link = std::find_if(block_.adviseLinks.begin(), block_.adviseLinks.end(),
                           [&](const AdviseRecord& r) { return Same(r.item, item.c_str()); });
  std::string value;
  // An item that does not resolve leaves a code but is still linked and not refused; the client
  // can read the code through item 1716. A deferred link skips resolving and starts with an empty
  // value, so the first update with a non-empty value signals it.
  if (!(flags & kAdviseDeferred) && Resolve(item, &value, true) != 1) block_.lastError = kDdeUnresolved;
  if (link == block_.adviseLinks.end()) {
    block_.adviseLinks.push_back({item, 0, value});
    link = block_.adviseLinks.end() - 1;
  }
  // Only the deferred and acknowledge bits are taken from the client; the active bit is set here,
  // which also revives a link stopped by Unadvise.
  link->flags = kAdviseActive | (flags & (kAdviseDeferred | kAdviseAck));
}

void DdeConversationObject::Unadvise(const QString& itemName) {
  if (!FromClient()) return;
  if (server_.ReadOnly()) return Refuse(false);
  const std::string item = Cut(Ansi(itemName), 40);
  block_.lastError = 0;
  // An empty item stops all links at once and succeeds even when there are none.
  if (item.empty()) {
    for (AdviseRecord& r : block_.adviseLinks) r.flags &= ~kAdviseActive;
    return;
  }
  auto link = std::find_if(block_.adviseLinks.begin(), block_.adviseLinks.end(),
                           [&](const AdviseRecord& r) { return Same(r.item, item.c_str()); });
  if (link == block_.adviseLinks.end()) {
    block_.lastError = kDdeNotAdvised;
    return Refuse(true);
  }
  // The link stays in the list without its active bit, so stopping the same item twice succeeds;
  // kDdeNotAdvised is left for items that were not advised in this conversation.
  link->flags &= ~kAdviseActive;
}

void DdeConversationObject::Poke(const QString& itemName, const QString& value) {
  if (!FromClient()) return;
  if (server_.ReadOnly()) return Refuse(false);
  block_.lastError = 0;
  std::string id;
  int contact = 0;
  // The entry is brought up to date first so that the value goes to the entry now selected. A
  // block with an empty id has no entry to write to.
  if (!RefreshEntry() || EntryId(block_.entry).empty()) {
    block_.lastError = kDdeNoEntry;
    return Refuse(true);
  }
  // The item name is cut but the value is passed at full length.
  if (!PokeFieldValue(block_, Cut(Ansi(itemName), 40), Ansi(value))) Refuse(true);
}

ushort DdeConversationObject::Execute(const QString& text) {
  if (!FromClient()) return 0;
  if (server_.ReadOnly()) {
    Refuse(false);
    return 0;
  }
  // The status word goes back to the client unchanged; a failing command sends no bus error from
  // here.
  return ExecuteDdeCommands(block_, HWND(), Ansi(text));
}

void DdeConversationObject::Terminate() {
  if (!FromClient()) return;
  server_.Remove(this);
}

void DdeConversationObject::UpdateHotLinks(const EntryRecord* current) {
  // The copy is replaced even when the id is the same, which is how changes to the selected entry
  // reach the block.
  if (current)
    block_.entry = *current;
  else
    block_.entry = EntryRecord{};
  for (AdviseRecord& link : block_.adviseLinks) {
    std::string value;
    // The result is not checked: a field that no longer resolves is compared by the text left for
    // it, so a value that has vanished is signalled too.
    Resolve(link.item, &value, true);
    if (!(link.flags & kAdviseActive) || Same(value, link.value.c_str())) continue;
    link.value = value;
    // A failed send ends the round; the links after it keep their old values and are compared
    // again at the next update.
    if (!SendData(link.item, value, (link.flags & kAdviseDeferred) != 0)) break;
  }
}

bool DdeConversationObject::SendData(const std::string& item, const std::string& value, bool deferred) {
  QDBusMessage data = QDBusMessage::createTargetedSignal(client_, path_, kDdeConversationInterface, "Data");
  // A deferred link is told only that the item changed: the value is sent empty and the client
  // fetches it with Request.
  data << Wide(item) << (deferred ? QString() : Wide(value)) << deferred;
  return server_.Bus().send(data);
}

// ---- The program's server --------------------------------------------------------------

DdeServer* StartDdeServer(QWidget* mainFrame) {
  // Only a session bus the user's session names: never one started on demand.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return nullptr;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return nullptr;
  // The read-only choice is read once, here; a change in the registry takes effect when the server
  // is next started.
  g_server = std::make_unique<DdeServer>(bus, mainFrame, SelectDdeServerReadOnly());
  if (!g_server->Start()) {
    // Destroying the server also gives back whatever Start had registered before it failed.
    g_server.reset();
    return nullptr;
  }
  // The server and its conversations end with the main frame.
  if (mainFrame) QObject::connect(mainFrame, &QObject::destroyed, [] { StopDdeServer(); });
  return g_server.get();
}

// The pointer is good until StopDdeServer runs, which the end of the main frame also triggers.
DdeServer* GetDdeServer() { return g_server.get(); }

void StopDdeServer() { g_server.reset(); }

void UpdateDdeHotLinks() {
  if (g_server) g_server->UpdateHotLinks();
}

void CloseAllDdeConversations() {
  if (g_server) g_server->CloseAll();
}

DdeConversation* FindDdeConversation(HWND window) {
  // Automation conversations are looked up first and are found even when no bus server runs.
  if (DdeConversation* automation = FindAutomationConversation(window)) return automation;
  if (!g_server) return nullptr;
  DdeConversationObject* c = g_server->FindByWindow(window.widget());
  // The block is part of the conversation object and goes with it, so work that runs later should
  // keep the window and look the block up again.
  return c ? &c->Block() : nullptr;
}
