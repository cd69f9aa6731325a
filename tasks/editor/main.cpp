// crvedit: the document editor of Corvantix. The program starts it with the
// name of its link socket; every document window is one connection of the link.
//
//   crvedit <socket name> [--script <file>]
//
// A script (for tests and demonstrations) runs on the first window once its
// document has loaded, one command a line:
//   type <text>        append a paragraph
//   field <name>       append a merge field
//   fill               fill the merge fields for the current entry
//   save <name>        save under the name, attached to the entry when offered
//   saveas <name>      the same as a new document
//   merge <pdf file>   a letter per listed entry into a PDF file
//   expect <text>      fail (exit 3) unless the document holds the text
//   dump <file>        write the document's text to a file
//   close              close the window
// A failing command ends the editor with exit code 3.

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTextEdit>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

#include "tasks/editor/editor_window.h"

namespace {

std::vector<EditorWindow*> windows;
int nextWindow = 1;
int failures = 0;
std::function<void()> whenAllClosed;

void Fail(const QString& what) {
  std::fprintf(stderr, "crvedit: %s\n", qPrintable(what));
  ++failures;
}

void Forget(EditorWindow* window) { std::erase(windows, window); }

// Tells the program when a dialog of the editor blocks its windows and when it is
// over, so that no document is handed to an editor that cannot show it.
class DialogWatch : public QObject {
 public:
  explicit DialogWatch(LinkClient& link) : link_(link) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked) &&
        qobject_cast<EditorWindow*>(watched)) {
      const bool blocked = QApplication::activeModalWidget() != nullptr;
      if (blocked != reported_) {
        reported_ = blocked;
        link_.Request(editor_link::kEditorInDialog, blocked ? 1 : 0);
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  LinkClient& link_;
  bool reported_ = false;
};

EditorWindow* OpenWindow(LinkClient& link) {
  auto* window = new EditorWindow(link, nextWindow++);
  if (!window->Attach()) {
    delete window;
    return nullptr;
  }
  windows.push_back(window);
  QObject::connect(window, &QObject::destroyed, [window] {
    Forget(window);
    QTimer::singleShot(0, [] {
      if (windows.empty() && whenAllClosed) whenAllClosed();
    });
  });
  window->show();
  return window;
}

void RunScript(EditorWindow* window, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return Fail("no script " + path);
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QString command = line.section(' ', 0, 0);
    const QString argument = line.section(' ', 1);
    if (command == "type") {
      window->edit()->append(argument);
    } else if (command == "field") {
      window->edit()->moveCursor(QTextCursor::End);
      window->InsertMergeField(argument);
    } else if (command == "fill") {
      if (window->FillMergeFields() < 0) Fail("no fields filled");
    } else if (command == "save" || command == "saveas") {
      SaveAnswers answers{true, argument, true};
      if (!window->Save(command == "saveas", &answers)) Fail("not saved");
    } else if (command == "merge") {
      if (window->MailMerge(argument, false) <= 0) Fail("nothing merged");
    } else if (command == "expect") {
      if (!window->edit()->toPlainText().contains(argument)) Fail("no \"" + argument + "\" in: " + window->edit()->toPlainText());
    } else if (command == "dump") {
      QFile out(argument);
      if (out.open(QIODevice::WriteOnly)) out.write(window->edit()->toPlainText().toUtf8());
    } else if (command == "close") {
      window->setProperty("noQuestions", true);
      window->close();
      return;
    } else {
      Fail("unknown command " + command);
    }
    if (failures) {
      window->setProperty("noQuestions", true);
      window->close();
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setApplicationName("crvedit");
  application.setQuitOnLastWindowClosed(false);
  const QStringList arguments = application.arguments();
  if (arguments.size() < 2) {
    std::fprintf(stderr, "crvedit is started by Corvantix.\n");
    return 2;
  }
  QString script;
  if (const auto at = arguments.indexOf("--script"); at > 0 && at + 1 < arguments.size()) script = arguments[at + 1];

  LinkClient link;
  if (!link.Connect(arguments[1])) {
    std::fprintf(stderr, "crvedit: no link to Corvantix\n");
    return 2;
  }
  bool closing = false;
  auto finish = [&] {
    if (closing) return;
    closing = true;
    // The program learns that the editor has gone; it closes when it may.
    link.Request(editor_link::kEditorClosing);
    application.exit(failures ? 3 : 0);
  };
  QObject::connect(&link, &LinkClient::Lost, &application, [&] { application.exit(failures ? 3 : 1); });
  QObject::connect(&link, &LinkClient::Notice, &application, [&](int, int message, qint64 value) {
    if (message == editor_link::kPleaseCloseMessage && value == editor_link::kPleaseCloseCode) {
      bool refused = false;
      for (EditorWindow* window : std::vector<EditorWindow*>(windows)) refused |= !window->close();
      // The user kept a document open: the program stops waiting for the editor.
      if (refused) link.Request(editor_link::kReset);
    } else if (message == editor_link::kActivateMessage && value == editor_link::kActivateCode) {
      // A document the program asks for: a window of its own; else the editor
      // comes up, with the dialog the user has open in front.
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        dialog->activateWindow();
      } else if (EditorWindow* window = OpenWindow(link)) window->activateWindow();
      else if (!windows.empty()) windows.front()->activateWindow();
    }
    if (windows.empty()) finish();
  });

  DialogWatch dialogWatch(link);
  application.installEventFilter(&dialogWatch);
  whenAllClosed = finish;
  EditorWindow::openPendingWindow = [&] { OpenWindow(link); };
  EditorWindow* first = OpenWindow(link);
  if (!first) {
    Fail("the program gave no document");
    finish();
    return 3;
  }
  if (!script.isEmpty()) QTimer::singleShot(0, &application, [&, first] { RunScript(first, script); });
  const int result = application.exec();
  return failures ? 3 : result;
}
