#pragma once
// A loopback HTTP server for the web viewer's tests.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <map>
#include <vector>
#include <string>

namespace integration_test {

// Answers every request with the response its path names (the body left out
// for HEAD).
class LoopbackServer {
 public:
  struct Response {
    int status = 200;
    std::string type = "application/octet-stream";
    QByteArray body;
  };
  LoopbackServer() {
    // No port is given, so the system picks a free one.
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // One signal may stand for several waiting connections, so the queue is drained.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QUrl Url(const std::string& path) const {
    return QUrl(QString("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QString::fromStdString(path)));
  }
  std::map<std::string, Response> responses;
  // "GET /path" and "HEAD /path" of every request, in order.
  std::vector<std::string> requested;

 private:
  void Answer(QTcpSocket* socket) {
    const QByteArray request = socket->readAll();
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    if (words.size() < 2) return;
    requested.push_back((words[0] + " " + words[1]).toStdString());
    // The key is the whole request target: "GET /a?x=1 HTTP/1.1" looks up "/a?x=1".
    const auto found = responses.find(words[1].toStdString());
    Response response = found == responses.end() ? Response{404, "text/plain", "missing"} : found->second;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\nContent-Type: " +
                     QByteArray::fromStdString(response.type) +
                     "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                     "\r\nConnection: close\r\n\r\n";
    // For HEAD, Content-Length still states the size of the body left out.
    if (words[0] != "HEAD") out += response.body;
    socket->write(out);
    socket->disconnectFromHost();
  }
  QTcpServer server_;
};

}  // namespace integration_test
