/*
 * Carries the document editor's requests and notices over a local socket, one fixed-size frame at
 * a time. InstallEditorLinkServer hands these functions to the editor link as its transport; Open
 * then listens, and Accept gives each admitted connection a numbered peer. Arriving bytes gather
 * in the peer until Serve can cut whole frames from them, pass them to the main frame and write
 * the answers back. While a request runs, currentBlock and currentPeer tell the link whose data it
 * is handling.
 */
#include "tasks/editor_link_server.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRandomGenerator>

#include <map>
#include <memory>

#include "core/main_frame_seams.h"
#include "core/private_sockets.h"
#include "platform/ui/window_messages.h"
#include "tasks/editor_link.h"

using namespace editor_link;

namespace {

struct Peer {
  int id = 0;
  QPointer<QLocalSocket> socket;
  QByteArray input;
};

QLocalServer* server = nullptr;
std::map<int, std::shared_ptr<Peer>> peers;
// Ids count up from 1 and are not handed out again, so a late signal can't reach a newer peer; 0
// in currentPeer means no request is running.
int nextPeer = 1;
uint8_t* currentBlock = nullptr;
int currentPeer = 0;

void Write(Peer& peer, uint32_t kind, int32_t code, int64_t value, const uint8_t* block) {
  if (!peer.socket) return;
  FrameHead head{kind, code, value};
  QByteArray frame(reinterpret_cast<const char*>(&head), sizeof head);
  // A missing block goes out as zeros, so every frame has the same length for the reader.
  if (block) frame.append(reinterpret_cast<const char*>(block), kBlockSize);
  else frame.append(QByteArray(kBlockSize, '\0'));
  peer.socket->write(frame);
  peer.socket->flush();
}

void Serve(Peer& peer) {
  // A readyRead may bring half a frame or several; an incomplete tail stays in input until more
  // bytes arrive.
  while (peer.input.size() >= static_cast<qsizetype>(kFrameSize)) {
    FrameHead head;
    std::memcpy(&head, peer.input.constData(), sizeof head);
    auto block = std::make_unique<uint8_t[]>(kBlockSize);
    std::memcpy(block.get(), peer.input.constData() + sizeof head, kBlockSize);
    // Cut off before the dispatch, so that a nested Serve for the same peer starts at the next
    // frame.
    peer.input.remove(0, static_cast<qsizetype>(kFrameSize));
    if (head.kind != kRequestFrame) {
      // Not our editor talking: nothing more is taken from it.
      if (peer.socket) peer.socket->abort();
      return;
    }
    // Handling a request can run events that serve another one inside it. The outer block and peer
    // are kept here and put back afterwards, or the outer request would go on with the wrong data.
    uint8_t* const outerBlock = currentBlock;
    const int outerPeer = currentPeer;
    currentBlock = block.get();
    currentPeer = peer.id;
    const HWND frame = GetMainFrameWindow();
    LRESULT result;
    if (IsWindow(frame))
      result = SendMessage(frame, kEditorLinkMessage, static_cast<WPARAM>(head.code), static_cast<LPARAM>(head.value));
    else
      result = EditorLinkDispatch(frame, kEditorLinkMessage, static_cast<WPARAM>(head.code),
                                  static_cast<LPARAM>(head.value));
    currentBlock = outerBlock;
    currentPeer = outerPeer;
    Write(peer, kAnswerFrame, head.code, result, block.get());
  }
}

void PeerGone(int id) {
  auto found = peers.find(id);
  if (found == peers.end()) return;
  std::shared_ptr<Peer> peer = std::move(found->second);
  // The peer leaves the map before its connections are ended, so Notify and isLive already find it
  // gone.
  peers.erase(found);
  if (peer->socket) peer->socket->deleteLater();
  EndEditorConnectionsOf(id);
  // The editor went without saying so: the link ends as when it closes.
  if (peers.empty()) EditorLinkDispatch(GetMainFrameWindow(), kEditorLinkMessage, kEditorClosing, 0);
}

void Accept() {
  while (server && server->hasPendingConnections()) {
    QLocalSocket* socket = server->nextPendingConnection();
    if (!PeerIsThisUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto peer = std::make_shared<Peer>();
    peer->id = nextPeer++;
    peer->socket = socket;
    const int id = peer->id;
    peers[id] = std::move(peer);
    // The handlers hold the id and look it up anew, so a signal for a peer already removed does
    // nothing.
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [id] {
      auto found = peers.find(id);
      if (found == peers.end() || !found->second->socket) return;
      // The peer stays alive while its frames are served, even if it goes meanwhile.
      std::shared_ptr<Peer> p = found->second;
      p->input.append(p->socket->readAll());
      Serve(*p);
    });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [id] { PeerGone(id); });
  }
}

bool Open() {
  if (server && server->isListening()) return true;
  const QString folder = PrivateSocketFolder();
  if (folder.isEmpty()) return false;
  if (!server) {
    server = new QLocalServer();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server, &QLocalServer::newConnection, server, &Accept);
  }
  // Each opening takes a fresh name: a random 64-bit number as 16 hex digits, padded with zeros,
  // so 255 would give 00000000000000ff.
  const QString name = QDir(folder).filePath(
      QStringLiteral("corvantix-editor-%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')));
  return server->listen(name);
}

void Close() {
  // Only the listening ends; connected peers stay, and Open can listen again with the same object.
  if (server) server->close();
}

bool IsOpen() { return server && server->isListening(); }

bool Notify(EditorWindow window, int message, int64_t value) {
  auto found = peers.find(EditorPeerOf(window));
  if (found == peers.end() || !found->second->socket) return false;
  uint8_t block[kBlockSize] = {};
  PutInt(block, 0, static_cast<int32_t>(window & 0xFFFFFFFF));
  Write(*found->second, kNoticeFrame, message, value, block);
  return true;
}

}  // namespace

std::string EditorLinkServerName() {
  return IsOpen() ? server->fullServerName().toStdString() : std::string();
}

void InstallEditorLinkServer() {
  // The socket goes with the program.
  if (QCoreApplication::instance())
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &ShutdownEditorLinkServer);
  EditorLinkTransport& t = GetEditorLinkTransport();
  t.open = &Open;
  t.close = &Close;
  t.isOpen = &IsOpen;
  t.name = &EditorLinkServerName;
  t.isLive = [](EditorWindow window) {
    auto found = peers.find(EditorPeerOf(window));
    return found != peers.end() && found->second->socket &&
           found->second->socket->state() == QLocalSocket::ConnectedState;
  };
  t.notify = &Notify;
  t.block = [] { return currentBlock; };
  t.peer = [] { return currentPeer; };
}

void ShutdownEditorLinkServer() {
  for (auto& [id, peer] : peers)
    if (peer->socket) {
      // Signals are cut first: abort would otherwise call PeerGone, which erases from the map this
      // loop is walking.
      QObject::disconnect(peer->socket, nullptr, nullptr, nullptr);
      peer->socket->abort();
      peer->socket->deleteLater();
    }
  peers.clear();
  delete server;
  server = nullptr;
}
