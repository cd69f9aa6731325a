#pragma once
// The checks against foreign producers and readers run Debian's own python3, the
// one the python3-* packages install into; the first python3 on PATH may be another
// that cannot import them. A check whose interpreter or module is missing skips.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

inline constexpr const char* kDebianPython = "/usr/bin/python3";

inline int RunDebianPython(const std::string& script, const QStringList& arguments,
                           QString* output = nullptr) {
  QProcess process;
  QStringList all = {"-c", QString::fromStdString(script)};
  all += arguments;
  process.start(kDebianPython, all);
  if (!process.waitForFinished(60000)) return -1;
  if (output) *output = QString::fromUtf8(process.readAllStandardOutput());
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

inline bool DebianPythonHasModule(const char* module) {
  if (!QFile::exists(kDebianPython)) return false;
  return RunDebianPython(std::string("import ") + module, {}) == 0;
}
