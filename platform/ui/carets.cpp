/*
 * Draws the program's single caret as a small child widget that a timer blinks. The caret, its
 * owner and a hide counter are globals; the show and hide calls change the counter, and Update
 * makes the widget visible only at 0. Both pointers are QPointers because Qt deletes the child
 * along with its window.
 */
#include "platform/ui/carets.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class CaretWidget : public QWidget {
public:
    explicit CaretWidget(QWidget* owner) : QWidget(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        blink_.setInterval(530);
        QObject::connect(&blink_, &QTimer::timeout, this, [this] {
            on_ = !on_;
            update();
        });
    }
    void setShown(bool shown) {
        setVisible(shown);
        // Showing starts with the solid phase, so the caret is seen at once.
        on_ = true;
        if (shown) blink_.start();
        else blink_.stop();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!on_) return;
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::WindowText));
    }

private:
    QTimer blink_;
    bool on_ = true;
};

QPointer<CaretWidget> g_caret;
QPointer<QWidget> g_owner;
int g_hideCount = 1;  // a new caret is hidden

void Update() {
    if (g_caret) g_caret->setShown(g_hideCount == 0);
}

}  // namespace

bool CreateCaret(HWND window, int width, int height) {
    QWidget* w = window.widget();
    if (!w) return false;
    // A caret in another window is removed first, as there is only one.
    DestroyCaret();
    g_owner = w;
    g_caret = new CaretWidget(w);
    g_caret->setGeometry(0, 0, std::max(width, 1), std::max(height, 1));
    g_hideCount = 1;
    Update();
    return true;
}

bool DestroyCaret() {
    if (!g_caret) return false;
    delete g_caret.data();
    g_owner = nullptr;
    g_hideCount = 1;
    return true;
}

bool ShowCaret(HWND window) {
    if (!g_caret || (window && window.widget() != g_owner)) return false;
    // Extra shows are not saved up: the count stops at 0, so one later hide is enough.
    if (g_hideCount > 0) --g_hideCount;
    Update();
    return true;
}

bool HideCaret(HWND window) {
    if (!g_caret || (window && window.widget() != g_owner)) return false;
    // Hiding a new caret raises the count from 1 to 2, and two shows are then needed.
    ++g_hideCount;
    Update();
    return true;
}

bool SetCaretPos(int x, int y) {
    if (!g_caret) return false;
    g_caret->move(x, y);
    return true;
}

POINT GetCaretPos() { return g_caret ? FromQPoint(g_caret->pos()) : POINT{}; }

bool IsCaretVisible() { return g_caret && g_hideCount == 0 && g_caret->isVisible(); }

HWND GetCaretWindow() { return HWND(g_caret ? g_owner.data() : nullptr); }
