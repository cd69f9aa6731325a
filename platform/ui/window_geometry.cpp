/*
 * Answers geometry, visibility and repaint requests on window handles through the Qt widget behind
 * each handle. A handle whose widget is gone mostly yields false, but MapWindowPoints reads it as
 * the screen. Painting takes two routes: a ClassWindow tracks its own invalid region, which
 * InvalidateRect and UpdateWindow work on, while other widgets rely on Qt's update and repaint.
 */
#include "platform/ui/window_geometry.h"

#include "platform/ui/private/class_window.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

bool GetWindowRect(HWND window, RECT* rect) {
    QWidget* w = window.widget();
    if (!w || !rect) return false;
    // A child has no frame, so its rectangle is its origin mapped to the screen plus its size.
    QRect r = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    *rect = FromQRect(r);
    return true;
}

bool GetClientRect(HWND window, RECT* rect) {
    QWidget* w = window.widget();
    if (!w || !rect) return false;
    *rect = FromQRect(ClientAreaOf(w));
    return true;
}

bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint) {
    QWidget* w = window.widget();
    if (!w) return false;
    w->setGeometry(x, y, width, height);
    if (repaint) w->update();
    return true;
}

bool ClientToScreen(HWND window, POINT* point) {
    QWidget* w = window.widget();
    if (!w || !point) return false;
    *point = FromQPoint(w->mapToGlobal(ToQPoint(*point)));
    return true;
}

bool ScreenToClient(HWND window, POINT* point) {
    QWidget* w = window.widget();
    if (!w || !point) return false;
    *point = FromQPoint(w->mapFromGlobal(ToQPoint(*point)));
    return true;
}

bool MapWindowPoints(HWND from, HWND to, POINT* points, int count) {
    if (!points) return false;
    for (int i = 0; i < count; ++i) {
        QPoint p = ToQPoint(points[i]);
        // Goes by way of the screen: with `from` at (100, 100) and `to` at (30, 40), point (5, 5)
        // becomes (105, 105), then (75, 65). A null handle skips its half.
        if (QWidget* f = from.widget()) p = f->mapToGlobal(p);
        if (QWidget* t = to.widget()) p = t->mapFromGlobal(p);
        points[i] = FromQPoint(p);
    }
    return true;
}

bool InvalidateRect(HWND window, const RECT* rect, bool erase) {
    QWidget* w = window.widget();
    if (!w) return false;
    if (auto* c = dynamic_cast<ClassWindow*>(w)) {
        c->invalidate(rect ? QRegion(ToQRect(*rect)) : QRegion(c->clientRect()), erase);
        return true;
    }
    // `erase` has no effect on this route.
    if (rect) w->update(ToQRect(*rect));
    else w->update();
    return true;
}

bool UpdateWindow(HWND window) {
    QWidget* w = window.widget();
    if (!w) return false;
    if (auto* c = dynamic_cast<ClassWindow*>(w)) {
        // Only a shown window paints, and only what is invalid.
        if (c->isVisible() && !c->invalid.isEmpty()) {
            // update() merely schedules a paint event, so what is drawn here reaches the screen
            // once Qt handles that event.
            c->paintNow();
            c->update();
        }
        return true;
    }
    // Unlike update(), repaint() paints before it returns.
    w->repaint();
    return true;
}

HWND WindowFromPoint(POINT screen) { return HWND(QApplication::widgetAt(ToQPoint(screen))); }

bool IsWindowVisible(HWND window) {
    QWidget* w = window.widget();
    return w && w->isVisible();
}

bool IsIconic(HWND window) {
    QWidget* w = window.widget();
    return w && w->isMinimized();
}

bool IsZoomed(HWND window) {
    QWidget* w = window.widget();
    return w && w->isMaximized();
}

bool BringWindowToTop(HWND window) {
    QWidget* w = window.widget();
    if (!w) return false;
    // Changes the stacking order without activating the window.
    w->raise();
    return true;
}

int GetSystemMetrics(int index) {
    // Null when no screen is connected; the screen sizes are then 0, as for an unknown index.
    QScreen* screen = QGuiApplication::primaryScreen();
    switch (index) {
    case SM_CXSCREEN: return screen ? screen->geometry().width() : 0;
    case SM_CYSCREEN: return screen ? screen->geometry().height() : 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    case SM_CYCAPTION: return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    default: return 0;
    }
}
