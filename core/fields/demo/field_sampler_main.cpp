// Shows the two field sampler dialogs, for trying the fields by keyboard and
// mouse. Run from the build's program folder (it reads the texts and dialogs
// there) or pass that folder as the first argument.

#include "core/fields/field_sampler.h"
#include "core/fields/field_seams.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_window.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

namespace {

class QuitWhenHidden : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Hide) QCoreApplication::quit();
    return QObject::eventFilter(watched, e);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const std::string folder =
      argc > 1 ? argv[1] : QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString();
  SetProgramFolder(folder.c_str());
  if (OpenTextStore() != 0) {
    std::fprintf(stderr, "The texts and dialogs of %s could not be read.\n", folder.c_str());
    return 1;
  }
  SetDialogResourceModule(GetResourceModule());
  InstallFieldSeams();

  FieldSamplerValues plainValues;
  const HWND plain = CreatePlainFieldSampler(HWND(), &plainValues);
  ScreenSamplerValues screenValues;
  const PVSCREEN screen = LoadScreenFieldSampler(HWND(), &screenValues);
  if (!plain || !screen) {
    std::fprintf(stderr, "The sampler dialogs could not be made.\n");
    return 1;
  }
  const HWND screenWindow = PvShowModeless(screen);
  plain.widget()->move(40, 40);
  plain.widget()->show();
  if (QWidget* w = screenWindow.widget()) w->move(plain.widget()->frameGeometry().right() + 20, 40);
  // Ending the plain dialog (OK or Cancel hides it) ends the program.
  QuitWhenHidden quit;
  plain.widget()->installEventFilter(&quit);
  const int result = application.exec();
  std::printf("code %s, city %s, amount %.2f, count %.0f, phone %s, date %d-%d-%d\n", plainValues.code,
              plainValues.city, plainValues.amount, plainValues.count, plainValues.phone, plainValues.date.year,
              plainValues.date.month, plainValues.date.day);
  DestroyPlainFieldSampler(plain);
  return result;
}
