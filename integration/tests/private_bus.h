#pragma once
// A session bus of the test's own: a dbus-daemon started with a throw-away
// configuration in a temporary folder, and stopped with the test. The machine's
// own session bus is never used.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

// The optional arguments of a member as they cross the bus: a trailing `av`.
inline QVariant OptionalArguments(const QVariantList& values) {
  QDBusArgument list;
  list.beginArray(QMetaType::fromType<QDBusVariant>());
  for (const QVariant& value : values) list << QDBusVariant(value);
  list.endArray();
  return QVariant::fromValue(list);
}

class PrivateBus {
 public:
  // Empty address when the daemon could not start. serviceDir: a folder of
  // service files the daemon starts programs from, with environment.
  bool Start(const QString& serviceDir = QString(), const QProcessEnvironment& environment = {}) {
    if (!dir_.isValid()) return false;
    const QString config = dir_.filePath("bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QString(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n"
                   "  <type>session</type>\n"
                   "  <listen>unix:dir=%1</listen>\n"
                   "  <auth>EXTERNAL</auth>\n"
                   "%2"
                   "  <policy context=\"default\">\n"
                   "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                   "    <allow eavesdrop=\"true\"/>\n"
                   "    <allow own=\"*\"/>\n"
                   "  </policy>\n"
                   "</busconfig>\n")
                   .arg(dir_.path(), serviceDir.isEmpty() ? QString() : "  <servicedir>" + serviceDir + "</servicedir>\n")
                   .toUtf8());
    file.close();
    if (!environment.isEmpty()) daemon_.setProcessEnvironment(environment);
    daemon_.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address"});
    if (!daemon_.waitForStarted(10000)) return false;
    while (!daemon_.canReadLine())
      if (!daemon_.waitForReadyRead(10000)) return false;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return !address_.isEmpty();
  }
  ~PrivateBus() {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.terminate();
      if (!daemon_.waitForFinished(5000)) daemon_.kill();
      daemon_.waitForFinished(5000);
    }
  }
  // A connection of its own (a program of its own on the bus).
  QDBusConnection Connect(const QString& name) {
    names_.push_back(name);
    return QDBusConnection::connectToBus(address_, name);
  }
  const QString& Address() const { return address_; }

 private:
  QTemporaryDir dir_;
  QProcess daemon_;
  QString address_;
  QStringList names_;
};
