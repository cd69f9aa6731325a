/*
 * Converts the link's Windows-1252 texts and carries fixed-size frames over one local socket.
 * Request writes its frame and reads until an answer is queued; ReadFrames sorts what arrives into
 * answers and notices. While waiting_ is set, the readyRead handler stands back, so Request alone
 * reads the socket. Notices that came meanwhile are emitted later from a zero timer, not in the
 * middle of a request.
 */
#include "tasks/editor/link_client.h"

#include <QTimer>

using namespace editor_link;

namespace {
// The characters 0x80 to 0x9F of Windows-1252; 0 where the code page has none.
constexpr char16_t kHigh[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
}  // namespace

// Ends at the first zero byte or after length bytes, so a field without a zero is not read past
// its size.
QString FromWindows1252(const char* text, size_t length) {
  QString out;
  out.reserve(static_cast<qsizetype>(length));
  for (size_t i = 0; i < length && text[i]; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Byte 0x80 takes kHigh[0], U+20AC; byte 0x81 has a 0 there and becomes a question mark.
    if (c >= 0x80 && c < 0xA0) out.append(QChar(kHigh[c - 0x80] ? kHigh[c - 0x80] : u'?'));
    else out.append(QChar(c));
  }
  return out;
}

std::string ToWindows1252(const QString& text) {
  std::string out;
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out.push_back(static_cast<char>(u));
      continue;
    }
    char mapped = '?';
    // The table searched backwards: U+20AC matches at i = 0 and gives 0x80. Its zero entries
    // cannot match, as U+0000 was copied above.
    for (int i = 0; i < 32; ++i)
      if (kHigh[i] == u) mapped = static_cast<char>(0x80 + i);
    out.push_back(mapped);
  }
  return out;
}

LinkClient::LinkClient(QObject* parent) : QObject(parent) {
  connect(&socket_, &QLocalSocket::readyRead, this, [this] {
    if (!waiting_) ReadFrames();
  });
  connect(&socket_, &QLocalSocket::disconnected, this, &LinkClient::Lost);
}

bool LinkClient::Connect(const QString& name) {
  socket_.connectToServer(name);
  return socket_.waitForConnected(5000);
}

void LinkClient::ReadFrames() {
  input_.append(socket_.readAll());
  // One read may bring part of a frame or several; an incomplete rest stays in input_ for the next
  // call.
  while (input_.size() >= static_cast<qsizetype>(kFrameSize)) {
    FrameHead head;
    std::memcpy(&head, input_.constData(), sizeof head);
    LinkBlock block;
    std::memcpy(block.data(), input_.constData() + sizeof head, kBlockSize);
    input_.remove(0, static_cast<qsizetype>(kFrameSize));
    if (head.kind == kAnswerFrame) answers_.push_back({head.code, head.value, block});
    else if (head.kind == kNoticeFrame) notices_.push_back({GetInt(block.data(), 0), head.code, head.value});
  }
  if (!waiting_ && !notices_.empty()) QTimer::singleShot(0, this, &LinkClient::HandOnNotices);
}

void LinkClient::HandOnNotices() {
  while (!notices_.empty() && !waiting_) {
    // Taken off the queue before the signal, since a receiver may make requests that add more
    // notices.
    const Pending notice = notices_.front();
    notices_.pop_front();
    emit Notice(notice.window, notice.message, notice.value);
  }
}

int LinkClient::Request(int code, int64_t argument, LinkBlock& block) {
  if (!Connected()) return kFailed;
  FrameHead head{kRequestFrame, code, argument};
  QByteArray frame(reinterpret_cast<const char*>(&head), sizeof head);
  frame.append(reinterpret_cast<const char*>(block.data()), kBlockSize);
  socket_.write(frame);
  socket_.flush();
  waiting_ = true;
  while (answers_.empty()) {
    // Bytes already buffered are read without waiting, as waitForReadyRead reports only new data.
    // The 120 seconds limit each wait, not the whole request.
    if (!Connected() || (!socket_.bytesAvailable() && !socket_.waitForReadyRead(120000))) break;
    ReadFrames();
  }
  waiting_ = false;
  if (!notices_.empty()) QTimer::singleShot(0, this, &LinkClient::HandOnNotices);
  // On failure the caller's block keeps what it held.
  if (answers_.empty()) return kFailed;
  const Answer answer = answers_.front();
  answers_.pop_front();
  block = answer.block;
  return static_cast<int>(answer.value);
}
