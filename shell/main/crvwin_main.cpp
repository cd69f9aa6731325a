// The program: one application object over Qt's application. The command line's
// words (after the ones Qt takes for itself) are the program's one argument, as
// the whole command line was on the platform it was written for, so a path with
// blanks works with or without quotes.

#include "platform/codepage/cp1252.h"
#include "shell/main_app.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Corvantix");
  QStringList words = QApplication::arguments();
  if (!words.isEmpty()) words.removeFirst();
  CMainApp app(QStringToAnsi(words.join(' ')));
  return app.RunProgram();
}
