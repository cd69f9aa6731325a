// The program: one application object over Qt's application. The command line's
// words (after the ones Qt takes for itself) are the program's one argument, as
// the whole command line was on the platform it was written for, so a path with
// blanks works with or without quotes.

#include "core/file_paths.h"
#include "core/text_store.h"
#include "platform/codepage/cp1252.h"
#include "shell/main_app.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Corvantix");
  QStringList words = QApplication::arguments();
  if (!words.isEmpty()) words.removeFirst();
  CMainApp app(QStringToAnsi(words.join(' ')));
  const int code = app.RunProgram();
  // Without the string or resource module no message box has a text, so the start
  // ends without a word on screen; someone who started the program from a terminal
  // learns here what is missing and where it was looked for.
  if (code != 0) {
    if (const char* file = TextStoreModuleNotLoaded()) {
      const QString folder = NativePath(GetProgramFolderPath().c_str());
      std::fprintf(stderr, "crvwin: cannot start: %s could not be loaded from the folder %s\n", file,
                   folder.toLocal8Bit().constData());
    }
  }
  return code;
}
