#include "platform/ui/message_box.h"
#include "platform/ui/modal_bracket.h"

#include "platform/codepage/cp1252.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

MessageBoxAnswerSink& AnswerSink() {
    static MessageBoxAnswerSink sink;
    return sink;
}

UnattendedMode& Mode() {
    static UnattendedMode mode = UnattendedMode::kAuto;
    return mode;
}

// Qt's offscreen and minimal platforms draw nowhere: a box there waits for a click
// that cannot come.
bool NoScreenForBoxes() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

[[noreturn]] void EndUnattended(std::string_view text, std::string_view caption) {
    const std::string line = UnattendedBoxLine(caption, text);
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    if (!program.isEmpty()) std::fprintf(stderr, "%s: ", program.toLocal8Bit().constData());
    std::fprintf(stderr, "%s\n", line.c_str());
    // The box may come from deep inside an event handler or a unit of work, with the
    // application object still on main's stack: running the static destructors from
    // here could hang or crash, and the status would be lost. Written output is kept.
    std::fflush(nullptr);
    std::_Exit(kUnattendedBoxExitStatus);
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int result;
};

std::vector<ButtonSpec> ButtonsOf(UINT style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(UINT style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

class EscapeBlocker : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) return true;
        // The user's close box; the box's own ending hides it without a close event.
        if (e->type() == QEvent::Close && e->spontaneous()) {
            e->ignore();
            return true;
        }
        return false;
    }
};

}  // namespace

MessageBoxAnswerSink SetMessageBoxAnswerSink(MessageBoxAnswerSink sink) {
    return std::exchange(AnswerSink(), std::move(sink));
}

UnattendedMode SetUnattendedMode(UnattendedMode mode) { return std::exchange(Mode(), mode); }

bool BoxesUnattended() {
    switch (Mode()) {
    case UnattendedMode::kOn: return true;
    case UnattendedMode::kOff: return false;
    case UnattendedMode::kAuto: break;
    }
    return NoScreenForBoxes();
}

std::string UnattendedBoxLine(std::string_view caption, std::string_view text) {
    QString line = AnsiToQString(caption).simplified();
    const QString body = AnsiToQString(text).simplified();
    if (!line.isEmpty() && !body.isEmpty()) line += QLatin1String(": ");
    line += body;
    if (line.isEmpty()) line = QStringLiteral("a message box whose texts could not be read");
    return line.toLocal8Bit().toStdString();
}

namespace {
ModalBracket g_modalBracket = nullptr;
}

ModalBracket SetModalBracket(ModalBracket bracket) { return std::exchange(g_modalBracket, bracket); }
ModalBracket GetModalBracket() { return g_modalBracket; }

int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT style) {
    ModalBracketScope paused;
    if (AnswerSink()) {
        MessageBoxRequest request{owner, std::string(text), std::string(caption), style};
        return AnswerSink()(request);
    }
    if (BoxesUnattended()) EndUnattended(text, caption);
    QWidget* parent = owner.widget() ? owner.widget()->window() : nullptr;
    QMessageBox box(IconOf(style), AnsiToQString(caption), AnsiToQString(text), QMessageBox::NoButton, parent);
    if (style & (MB_SYSTEMMODAL | MB_TASKMODAL)) box.setWindowModality(Qt::ApplicationModal);
    const std::vector<ButtonSpec> buttons = ButtonsOf(style);
    for (const ButtonSpec& b : buttons) box.addButton(b.button);
    const std::size_t defaultIndex = (style & MB_DEFMASK) >> 8;
    if (defaultIndex < buttons.size()) box.setDefaultButton(buttons[defaultIndex].button);
    // Escape answers Cancel where there is one; with a single button it answers that
    // button; otherwise Escape does nothing and the box cannot be closed, as on
    // Windows (Qt would take "No" for Escape).
    bool escapes = buttons.size() == 1;
    for (const ButtonSpec& b : buttons) {
        if (b.result == IDCANCEL) {
            box.setEscapeButton(b.button);
            escapes = true;
        }
    }
    if (buttons.size() == 1) box.setEscapeButton(buttons.front().button);
    EscapeBlocker blocker;
    if (!escapes) {
        box.setWindowFlag(Qt::WindowCloseButtonHint, false);
        box.installEventFilter(&blocker);
    }
    box.exec();  // a nested event loop: timers and posted messages keep running
    if (parent && parent->isVisible()) parent->activateWindow();
    QAbstractButton* clicked = box.clickedButton();
    for (const ButtonSpec& b : buttons) {
        if (clicked && box.button(b.button) == clicked) return b.result;
    }
    return (style & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
}
