#pragma once
// The main frame as a client of another program: when the modem dialler finds
// its serial port held by a communications program, the program asks that one to
// let the port go, and afterwards hands it back. The holder is reached on the
// session bus by the name of text 1640 and topic 1641, through the same
// conversation interface the program's own server offers.

#include <QDBusConnection>
#include <QString>

class DdeClientLink {
 public:
  explicit DdeClientLink(QDBusConnection bus) : bus_(std::move(bus)) {}

  // flag 0: ask the holder to release the port (a conversation is opened when
  // none is, the holder's state item 1644 asked, and when the answer begins with
  // text 1645 the release command 1643 sent; any other answer ends the
  // conversation). flag 1: send the give-back command 1642 and end it.
  void Request(int flag);
  bool Connected() const { return !path_.isEmpty(); }

 private:
  bool Initiate();
  bool RequestItem(const QString& item, QString* value);
  bool Execute(const QString& command);
  void Terminate();

  QDBusConnection bus_;
  QString service_;
  QString path_;
};

// The program's link, on the user's session bus; the dialler asks it through
// RequestPortHolderLink (core/port_holder_link.h).
void RequestDdeClientLink(int flag);
