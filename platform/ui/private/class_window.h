#pragma once
// The widget behind a window of a registered class (window_classes.h).

#include "platform/ui/drawing_context.h"
#include "platform/ui/window_classes.h"

#include <QRegion>
#include <QKeyEvent>
#include <QWidget>
#include <map>
#include <memory>
#include <set>

class MessageScrollBar;

struct WindowClassEntry {
    WNDCLASS definition;
};

class ClassWindow : public QWidget, public MessageHandler {
public:
    ClassWindow(std::shared_ptr<const WindowClassEntry> windowClass, QWidget* parent, UINT style);
    ~ClassWindow() override;

    static ClassWindow* Of(HWND window);
    const WNDCLASS& windowClass() const { return class_->definition; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The client area: the widget less its visible scroll bars.
    QRect clientRect() const;
    // WM_SIZE when the client size changed since the last one (also after a
    // scroll bar came or went); WM_MOVE likewise for the position.
    void sendSizeIfChanged();
    void sendMoveIfChanged();

    // Painting state.
    GdiBitmap surface{QImage()};
    QRegion invalid;
    bool eraseNeeded = false;
    std::set<HDC> contexts;  // handed out by BeginPaint and GetDC, not yet given back
    void ensureSurface();
    void invalidate(const QRegion& region, bool erase);
    void paintNow();  // WM_PAINT when something is invalid
    void showSurface(const QRect& rect);

    std::map<int, std::intptr_t> extra;
    bool trackLeave = false;

    // The window's own scroll bars (SB_HORZ 0, SB_VERT 1), made on first use.
    MessageScrollBar* scrollBar(int bar, bool create);
    void layoutScrollBars();

protected:
    bool event(QEvent* event) override;
    // Escape and Tab go on to the dialog the window stands in unless it asks for
    // them (WM_GETDLGCODE).
    bool leavesKeyToDialog(QKeyEvent* event);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool handleInput(QEvent* event);

    std::shared_ptr<const WindowClassEntry> class_;
    MessageScrollBar* bars_[2] = {nullptr, nullptr};
    QSize lastSize_{-1, -1};
    QPoint lastPosition_{INT_MIN, INT_MIN};
    bool destroySent_ = false;
    bool inPaintEvent_ = false;
};

// The client area of any window (a registered class's window less its scroll bars).
QRect ClientAreaOf(QWidget* widget);
// The default handling of the messages that only windows of registered classes get.
bool DefaultClassWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
