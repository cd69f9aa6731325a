#pragma once
// The editor's end of the link: one socket to the program. Requests are
// answered in order, so a request waits for its answer; the program's unasked
// notices that come meanwhile are kept and handed on afterwards.

#include <QLocalSocket>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "tasks/editor/link_protocol.h"

using LinkBlock = std::array<uint8_t, editor_link::kBlockSize>;

// Windows-1252 texts of the block and the screen's texts.
QString FromWindows1252(const char* text, size_t length);
std::string ToWindows1252(const QString& text);

class LinkClient : public QObject {
  Q_OBJECT
 public:
  explicit LinkClient(QObject* parent = nullptr);
  bool Connect(const QString& name);
  bool Connected() const { return socket_.state() == QLocalSocket::ConnectedState; }
  // The program's answer, the block as it came back; kFailed when the link broke.
  int Request(int code, int64_t argument, LinkBlock& block);
  int Request(int code, int64_t argument = 0) {
    LinkBlock block{};
    return Request(code, argument, block);
  }

 signals:
  // message 1038 (value 25: please close), 1025 (value 5678: activate), 2024.
  void Notice(int window, int message, qint64 value);
  void Lost();

 private:
  void ReadFrames();
  void HandOnNotices();

  QLocalSocket socket_;
  QByteArray input_;
  struct Answer {
    int code;
    int64_t value;
    LinkBlock block;
  };
  std::deque<Answer> answers_;
  struct Pending {
    int window, message;
    qint64 value;
  };
  std::deque<Pending> notices_;
  bool waiting_ = false;
};
