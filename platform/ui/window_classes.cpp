/*
 * Runs window classes with a message procedure on Qt widgets. RegisterClass stores a definition,
 * from which CreateWindowEx and dialog templates make ClassWindow widgets; Qt events on these
 * become messages to the class's procedure, and DefaultClassWindowMessage holds default answers.
 * Drawing goes into an image per window: invalidate collects a region, paintEvent sends WM_PAINT,
 * BeginPaint gives a context clipped to that region, and the image is then copied to the screen. A
 * procedure may destroy its window during a message, which is why QPointers are checked after
 * SendMessage.
 */
#include "platform/ui/window_classes.h"

#include "platform/codepage/cp1252.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/private/class_window.h"
#include "platform/ui/private/drawing_context_impl.h"
#include "platform/ui/private/input_translation.h"
#include "platform/ui/private/message_scroll_bar.h"
#include "platform/ui/private/window_record.h"
#include "platform/ui/window_geometry.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <climits>
#include <map>

namespace {

// Keys are names passed through FoldResourceName, so lookups must fold too. Windows hold their
// entry by shared_ptr, so a definition outlives UnregisterClass for as long as a window uses it.
std::map<std::string, std::shared_ptr<const WindowClassEntry>>& Classes() {
    static std::map<std::string, std::shared_ptr<const WindowClassEntry>> classes;
    return classes;
}

std::shared_ptr<const WindowClassEntry> FindClass(std::string_view name) {
    auto it = Classes().find(FoldResourceName(name));
    return it == Classes().end() ? nullptr : it->second;
}

// The widget holding the mouse capture. A QPointer turns null when that widget is destroyed, which
// ends the capture without further bookkeeping.
QPointer<QWidget> g_capture;

// The contexts GetDC gave for windows that are not of a registered class.
std::set<HDC>& MeasuringContexts() {
    static std::set<HDC> contexts;
    return contexts;
}

bool IsMouseEvent(QEvent::Type t) {
    return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick ||
           t == QEvent::MouseMove;
}

// Sends WM_CREATE and the first WM_SIZE and WM_MOVE; false (window destroyed)
// when the procedure refuses the creation.
bool FinishCreation(ClassWindow* w, CREATESTRUCT& cs) {
    // The procedure may destroy the window while handling WM_CREATE; w must not be touched after
    // that.
    QPointer<ClassWindow> alive(w);
    const LRESULT answer = SendMessage(HWND(w), WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    if (!alive) return false;
    if (answer == -1) {
        // The destructor sends WM_DESTROY, so a procedure that refused with -1 can still release
        // what it had set up.
        delete w;
        return false;
    }
    w->sendSizeIfChanged();
    w->sendMoveIfChanged();
    return alive;
}

ClassWindow* MakeClassWindow(const std::shared_ptr<const WindowClassEntry>& entry, QWidget* parent, UINT style,
                             int id, const QRect& geometry, std::string_view text) {
    auto* w = new ClassWindow(entry, parent, style);
    const HWND h(w);
    SetClassName(h, entry->definition.lpszClassName);
    SetWindowStyle(h, style);
    if (style & WS_CHILD) SetDlgCtrlID(h, id);
    w->setWindowTitle(AnsiToQString(text));
    // An invalid rectangle, which CreateWindowEx passes for CW_USEDEFAULT, leaves place and size
    // to Qt.
    if (geometry.isValid()) w->setGeometry(geometry);
    w->setEnabled(!(style & WS_DISABLED));
    return w;
}

}  // namespace

// ---- classes ----

bool RegisterClass(const WNDCLASS& wc) {
    if (wc.lpszClassName.empty() || !wc.lpfnWndProc) return false;
    // The name must be free in both tables, because the class is entered in both below. A second
    // registration of a name fails and leaves the first in force.
    if (FindClass(wc.lpszClassName) || IsControlClassRegistered(wc.lpszClassName)) return false;
    auto entry = std::make_shared<WindowClassEntry>(WindowClassEntry{wc});
    Classes()[FoldResourceName(wc.lpszClassName)] = entry;
    // Dialog templates may name the class: the control is a window of it.
    RegisterControlClass(wc.lpszClassName, [entry](QWidget* parent, const DialogControl& c) -> QWidget* {
        // Template coordinates are dialog units and depend on the parent's base units; the window
        // and its CREATESTRUCT both get the converted pixels.
        const DialogBaseUnits units = GetDialogBaseUnits(HWND(parent));
        const QRect geometry = DialogUnitsToPixels(units, QRect(c.x, c.y, c.cx, c.cy));
        const UINT style = c.style | WS_CHILD;
        ClassWindow* w = MakeClassWindow(entry, parent, style, c.id, geometry, c.text);
        CREATESTRUCT cs;
        cs.id = c.id;
        cs.hwndParent = HWND(parent);
        cs.x = geometry.x();
        cs.y = geometry.y();
        cs.cx = geometry.width();
        cs.cy = geometry.height();
        cs.style = style;
        cs.lpszName = c.text;
        cs.lpszClass = entry->definition.lpszClassName;
        cs.dwExStyle = c.ex_style;
        // On refusal FinishCreation has left no window behind, so there is nothing to delete here.
        return FinishCreation(w, cs) ? w : nullptr;
    });
    return true;
}

bool UnregisterClass(std::string_view name) {
    // A control class that did not come through RegisterClass is not in Classes(), so it is left
    // registered and the answer is false.
    if (Classes().erase(FoldResourceName(name)) == 0) return false;
    UnregisterControlClass(name);
    return true;
}

bool GetClassInfo(std::string_view name, WNDCLASS* wc) {
    auto entry = FindClass(name);
    if (!entry || !wc) return false;
    *wc = entry->definition;
    return true;
}

HWND CreateWindowEx(UINT exStyle, std::string_view className, std::string_view windowName, UINT style, int x, int y,
                    int width, int height, HWND parent, int id, void* createParam, std::string* error) {
    QWidget* parentWidget = parent.widget();
    // Checked before the class lookup, so it holds for control classes as well as for registered
    // ones.
    if ((style & WS_CHILD) && !parentWidget) {
        if (error) *error = "a child window of class \"" + std::string(className) + "\" needs a parent";
        return HWND();
    }
    auto entry = FindClass(className);
    if (!entry) {
        // Control classes are accepted as children only; a top-level window needs a class from
        // RegisterClass.
        if (!(style & WS_CHILD) || !IsControlClassRegistered(className)) {
            if (error) *error = "window class \"" + std::string(className) + "\" is not registered";
            return HWND();
        }
        // A control class that dialogs know, made in pixels (base units 4 and 8
        // turn dialog units into the same number of pixels).
        DialogControl c;
        c.id = id;
        c.class_name = std::string(className);
        c.text = std::string(windowName);
        c.style = style;
        c.ex_style = exStyle;
        c.x = x;
        c.y = y;
        c.cx = width;
        c.cy = height;
        return HWND(CreateDialogControl(parentWidget, c, DialogBaseUnits{4, 8}, error));
    }
    // CW_USEDEFAULT in x or in width drops all four numbers, so a given y or height is then
    // ignored too.
    const bool defaultPlace = x == CW_USEDEFAULT || width == CW_USEDEFAULT;
    const QRect geometry = defaultPlace ? QRect() : QRect(x, y, width, height);
    ClassWindow* w = MakeClassWindow(entry, parentWidget, style, id, geometry, windowName);
    CREATESTRUCT cs;
    cs.lpCreateParams = createParam;
    cs.id = id;
    cs.hwndParent = parent;
    // Read back from the widget, so that WM_CREATE reports actual numbers even when the caller
    // passed CW_USEDEFAULT.
    cs.x = w->x();
    cs.y = w->y();
    cs.cx = w->width();
    cs.cy = w->height();
    cs.style = style;
    cs.lpszName = std::string(windowName);
    cs.lpszClass = entry->definition.lpszClassName;
    cs.dwExStyle = exStyle;
    // After a refusal w points to a destroyed window and must not be used.
    if (!FinishCreation(w, cs)) {
        if (error) *error = "window of class \"" + std::string(className) + "\": creation refused";
        return HWND();
    }
    // Shown last, so WM_CREATE and the first WM_SIZE have been handled before the window appears.
    if (style & WS_VISIBLE) w->show();
    return HWND(w);
}

std::intptr_t GetWindowLongPtr(HWND window, int index) {
    switch (index) {
    case GWL_STYLE: return GetWindowStyle(window);
    case GWL_ID: return GetDlgCtrlID(window);
    case GWLP_USERDATA: return GetWindowUserData(window);
    default: break;
    }
    ClassWindow* w = ClassWindow::Of(window);
    // Other indexes are byte offsets into the extra bytes of the class, with 4 bytes counted per
    // value: with cbWndExtra 8, index 4 is accepted (4 + 4 = 8) and index 5 refused. Each value is
    // stored whole under its exact index, so neighbouring offsets do not overlap. A value not yet
    // set reads as 0.
    if (!w || index < 0 || index + 4 > w->windowClass().cbWndExtra) return 0;
    auto it = w->extra.find(index);
    return it == w->extra.end() ? 0 : it->second;
}

std::intptr_t SetWindowLongPtr(HWND window, int index, std::intptr_t value) {
    switch (index) {
    case GWL_STYLE: {
        const std::intptr_t previous = GetWindowStyle(window);
        SetWindowStyle(window, static_cast<UINT>(value));
        return previous;
    }
    case GWL_ID: {
        const std::intptr_t previous = GetDlgCtrlID(window);
        SetDlgCtrlID(window, static_cast<int>(value));
        return previous;
    }
    case GWLP_USERDATA: return SetWindowUserData(window, value);
    default: break;
    }
    ClassWindow* w = ClassWindow::Of(window);
    if (!w || index < 0 || index + 4 > w->windowClass().cbWndExtra) return 0;
    // operator[] makes a missing entry as 0, so the first call returns 0 as the previous value.
    return std::exchange(w->extra[index], value);
}

// ---- the window ----

ClassWindow::ClassWindow(std::shared_ptr<const WindowClassEntry> windowClass, QWidget* parent, UINT style)
    : QWidget(parent, (style & WS_CHILD) ? Qt::WindowFlags() : Qt::WindowFlags(Qt::Window)), class_(std::move(windowClass)) {
    // paintEvent covers the exposed area with the image, so Qt need not clear it first; clearing
    // would only add flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking Qt reports mouse moves only while a button is down, and the procedure would
    // miss plain hovering.
    setMouseTracking(true);
    setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
    if (class_->definition.hCursor) setCursor(*class_->definition.hCursor);
    WindowRecord::Of(this, true)->translatesOwnInput = true;
    if (style & WS_HSCROLL) scrollBar(0, true);
    if (style & WS_VSCROLL) scrollBar(1, true);
}

ClassWindow::~ClassWindow() {
    // Deleted with its parent rather than by DestroyWindow: the procedure still
    // gets its WM_DESTROY, while the widget is whole.
    if (!destroySent_) SendMessage(HWND(this), WM_DESTROY);
    // Contexts that were not given back through EndPaint or ReleaseDC. They refer to this window's
    // surface, so they go before the members do, but after WM_DESTROY, whose handler may still use
    // or release them.
    for (HDC dc : contexts) delete dc;
    contexts.clear();
}

ClassWindow* ClassWindow::Of(HWND window) { return dynamic_cast<ClassWindow*>(window.widget()); }

LRESULT ClassWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Set before the call, so the destructor does not send a second WM_DESTROY, even if the
    // procedure deletes the window.
    if (message == WM_DESTROY) destroySent_ = true;
    return class_->definition.lpfnWndProc(HWND(this), message, wParam, lParam);
}

// The widget's area less the vertical bar on the right and the horizontal bar at the bottom: 200
// pixels wide with a bar of 16 leaves 184. isHidden is asked rather than isVisible, so a bar that
// has been switched on counts even while the window itself is not shown yet.
QRect ClassWindow::clientRect() const {
    int w = width(), h = height();
    if (bars_[1] && !bars_[1]->isHidden()) w -= bars_[1]->sizeHint().width();
    if (bars_[0] && !bars_[0]->isHidden()) h -= bars_[0]->sizeHint().height();
    return QRect(0, 0, std::max(0, w), std::max(0, h));
}

void ClassWindow::sendSizeIfChanged() {
    const QSize size = clientRect().size();
    if (size == lastSize_) return;
    // Stored before sending, so a handler that leads back here with the same size does not cause
    // another WM_SIZE.
    lastSize_ = size;
    const WPARAM kind = isMinimized() ? SIZE_MINIMIZED : isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessage(HWND(this), WM_SIZE, kind,
                MAKELPARAM(static_cast<std::uint16_t>(size.width()), static_cast<std::uint16_t>(size.height())));
}

void ClassWindow::sendMoveIfChanged() {
    const QPoint at = pos();
    if (at == lastPosition_) return;
    lastPosition_ = at;
    // The casts keep the low 16 bits, so a negative position travels as two's complement: -5
    // becomes 0xFFFB.
    SendMessage(HWND(this), WM_MOVE, 0, MAKELPARAM(static_cast<std::uint16_t>(at.x()), static_cast<std::uint16_t>(at.y())));
}

void ClassWindow::ensureSurface() {
    // The image cannot be replaced while a painter is open on it, so the old one stays in use
    // until a later call finds no users.
    if (surface.image.size() == size() || surface.painterUsers > 0) return;
    const QSize old = surface.image.size();
    // At least one pixel each way, since a QImage of size zero is null and cannot be painted on.
    QImage next(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    next.fill(Qt::white);
    if (!surface.image.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, surface.image);
    }
    surface.image = std::move(next);
    const UINT style = class_->definition.style;
    // Growing from 100×50 to 120×50 invalidates just the strip from x = 100 to 119, as the old
    // picture was copied over. With CS_HREDRAW the changed width invalidates everything, and so
    // does the first surface.
    const bool whole = old.isEmpty() || ((style & CS_HREDRAW) && old.width() != width()) ||
                       ((style & CS_VREDRAW) && old.height() != height());
    invalidate(whole ? QRegion(rect()) : QRegion(rect()).subtracted(QRegion(QRect(QPoint(0, 0), old))), true);
}

// Collects the region for the next WM_PAINT. It is cut to the client area, so what lies under the
// scroll bars is not counted, and a region wholly outside requests no paint.
void ClassWindow::invalidate(const QRegion& region, bool erase) {
    const QRegion inside = region.intersected(clientRect());
    if (inside.isEmpty()) return;
    invalid += inside;
    if (erase) eraseNeeded = true;
    update(inside.boundingRect());
}

void ClassWindow::paintNow() {
    // Comes before the test below, because a new surface adds to the invalid region.
    ensureSurface();
    if (invalid.isEmpty()) return;
    QPointer<ClassWindow> alive(this);
    SendMessage(HWND(this), WM_PAINT);
    // A procedure that painted without BeginPaint would be asked for ever.
    if (alive) invalid = QRegion();
}

void ClassWindow::showSurface(const QRect& r) {
    // While paintEvent runs, an update would ask for yet another paint event, and it copies the
    // image itself once WM_PAINT is done.
    if (!inPaintEvent_) update(r);
}

// Bar 0 is horizontal and 1 vertical. A bar is made on first request and stays hidden until
// something shows it; the answer is null for other numbers, or for a bar not yet made when create
// is false.
MessageScrollBar* ClassWindow::scrollBar(int bar, bool create) {
    if (bar != 0 && bar != 1) return nullptr;
    if (!bars_[bar] && create) {
        bars_[bar] = new MessageScrollBar(bar == 0 ? Qt::Horizontal : Qt::Vertical, this, this);
        bars_[bar]->setFocusPolicy(Qt::NoFocus);
        bars_[bar]->hide();
    }
    return bars_[bar];
}

void ClassWindow::layoutScrollBars() {
    const QRect client = clientRect();
    if (bars_[1] && !bars_[1]->isHidden()) bars_[1]->setGeometry(client.width(), 0, width() - client.width(), client.height());
    if (bars_[0] && !bars_[0]->isHidden()) bars_[0]->setGeometry(0, client.height(), client.width(), height() - client.height());
    // Showing or hiding a bar changes the client area though the widget keeps its size, so no
    // resize event would report it.
    sendSizeIfChanged();
}

// Translates a Qt event into up to two messages and sends them, with the activation and cursor
// questions ahead of them. True means the event is used up, which includes the window having been
// destroyed on the way.
bool ClassWindow::handleInput(QEvent* e) {
    MSG messages[2];
    int n = TranslateInputEvent(this, e, messages);
    if (n == 0) return false;
    // Without CS_DBLCLKS the second press of a double click arrives as an ordinary one: down, up,
    // down, up.
    if (!(class_->definition.style & CS_DBLCLKS)) {
        for (int i = 0; i < n; ++i) {
            if (messages[i].message == WM_LBUTTONDBLCLK) messages[i].message = WM_LBUTTONDOWN;
            else if (messages[i].message == WM_RBUTTONDBLCLK) messages[i].message = WM_RBUTTONDOWN;
            else if (messages[i].message == WM_MBUTTONDBLCLK) messages[i].message = WM_MBUTTONDOWN;
        }
    }
    QPointer<ClassWindow> alive(this);
    const bool press = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
    // Asked for presses only, and not while a window holds the capture. The two ANDEAT answers
    // swallow the press, so its button message is not sent.
    if (press && !g_capture) {
        const LRESULT activate =
            SendMessage(HWND(this), WM_MOUSEACTIVATE, static_cast<WPARAM>(HandleToParam(HWND(window()))),
                        MAKELPARAM(HTCLIENT, static_cast<std::uint16_t>(messages[0].message)));
        if (!alive || activate == MA_ACTIVATEANDEAT || activate == MA_NOACTIVATEANDEAT) return true;
    }
    // Comes before the mouse message itself, and is left out while another window holds the
    // capture.
    if (IsMouseEvent(e->type()) && (!g_capture || g_capture == this)) {
        SendMessage(HWND(this), WM_SETCURSOR, static_cast<WPARAM>(HandleToParam(HWND(this))),
                    MAKELPARAM(HTCLIENT, static_cast<std::uint16_t>(messages[0].message)));
        if (!alive) return true;
    }
    return DispatchInputMessages(e, messages, n, [&](const MSG& m) {
        // The window is tested again around the hook and the procedure, since either may destroy
        // it. True is answered when it is gone or the hook took the message.
        if (!alive) return true;
        WindowRecord* record = WindowRecord::Of(this, false);
        if (record && record->inputHook && record->inputHook(m)) return true;
        if (!alive) return true;
        SendMessage(m.hwnd, m.message, m.wParam, m.lParam);
        return !alive;
    });
}

bool ClassWindow::leavesKeyToDialog(QKeyEvent* e) {
    // Inside a dialog, Escape and Tab belong to the dialog (cancel, the next
    // control) unless the window asks for them, as the dialog manager does.
    const bool escape = e->key() == Qt::Key_Escape;
    const bool tab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
    if (!escape && !tab) return false;
    if (!qobject_cast<QDialog*>(window())) return false;
    const LRESULT code = SendMessage(HWND(this), WM_GETDLGCODE, static_cast<WPARAM>(e->key()), 0);
    if (code & DLGC_WANTALLKEYS) return false;
    // DLGC_WANTTAB keeps Tab for the window but not Escape, which takes DLGC_WANTALLKEYS.
    return escape || !(code & DLGC_WANTTAB);
}

bool ClassWindow::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (auto* key = dynamic_cast<QKeyEvent*>(e); key && leavesKeyToDialog(key)) {
            e->ignore();
            return false;
        }
        if (handleInput(e)) {
            e->accept();
            return true;
        }
        // Left to the default: a wheel turn or key goes on to the parent.
        e->ignore();
        return false;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // The result is ignored, because QWidget must see focus changes as well.
        handleInput(e);
        return QWidget::event(e);
    case QEvent::Leave:
        if (trackLeave) {
            // One request gives one WM_MOUSELEAVE. The flag is cleared before sending, so the
            // handler can ask again with TrackMouseEvent.
            trackLeave = false;
            SendMessage(HWND(this), WM_MOUSELEAVE);
        }
        return QWidget::event(e);
    case QEvent::ContextMenu: {
        auto* c = static_cast<QContextMenuEvent*>(e);
        // A menu asked for by keyboard has no mouse position and is sent with both coordinates as
        // 0xFFFF, which is -1 in 16 bits; otherwise they are screen coordinates.
        const bool keyboard = c->reason() == QContextMenuEvent::Keyboard;
        const QPoint at = c->globalPos();
        SendMessage(HWND(this), WM_CONTEXTMENU, static_cast<WPARAM>(HandleToParam(HWND(this))),
                    keyboard ? MAKELPARAM(0xFFFF, 0xFFFF)
                             : MAKELPARAM(static_cast<std::uint16_t>(at.x()), static_cast<std::uint16_t>(at.y())));
        return true;
    }
    default: return QWidget::event(e);
    }
}

void ClassWindow::paintEvent(QPaintEvent* e) {
    inPaintEvent_ = true;
    paintNow();
    inPaintEvent_ = false;
    // Opened only after WM_PAINT has been handled, so the copy shows what the procedure has just
    // drawn.
    QPainter p(this);
    p.drawImage(e->rect(), surface.image, e->rect());
}

void ClassWindow::resizeEvent(QResizeEvent*) {
    // The surface comes first, so that a procedure drawing during WM_SIZE finds an image of the
    // new size, unless an open painter holds the old one.
    ensureSurface();
    layoutScrollBars();
    sendSizeIfChanged();
}

void ClassWindow::moveEvent(QMoveEvent*) { sendMoveIfChanged(); }

void ClassWindow::showEvent(QShowEvent*) { SendMessage(HWND(this), WM_SHOWWINDOW, 1); }

void ClassWindow::hideEvent(QHideEvent*) { SendMessage(HWND(this), WM_SHOWWINDOW, 0); }

QRect ClientAreaOf(QWidget* widget) {
    if (!widget) return {};
    if (auto* w = dynamic_cast<ClassWindow*>(widget)) return w->clientRect();
    return widget->rect();
}

// True means the message was answered, with its value in *result; false leaves it to the caller.
// result must not be null, as it is set to 0 before the message is looked at.
bool DefaultClassWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    ClassWindow* w = ClassWindow::Of(window);
    *result = 0;
    switch (message) {
    case WM_PAINT: {
        if (!w) return false;
        PAINTSTRUCT ps;
        // The pair by itself does the default painting: BeginPaint takes over the invalid region
        // and has the background erased if that is due.
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return true;
    }
    case WM_ERASEBKGND: {
        if (!w) return false;
        const HBRUSH brush = w->windowClass().hbrBackground;
        auto* dc = reinterpret_cast<HDC>(wParam);
        // Answered with 0, not erased, which BeginPaint passes on to the painter through fErase.
        if (!brush || !DrawingContext::IsLive(dc)) return true;
        RECT client = FromQRect(w->clientRect());
        FillRect(dc, &client, brush);
        *result = 1;
        return true;
    }
    case WM_SETCURSOR: {
        QWidget* self = window.widget();
        if (!self) return false;
        // The parent is asked first, and a nonzero answer settles it; the cursor of this window's
        // class is then not set. If the parent runs this default too, the question climbs to the
        // top-level window.
        if (!self->isWindow() && SendMessage(HWND(self->parentWidget()), WM_SETCURSOR, wParam, lParam)) {
            *result = 1;
            return true;
        }
        if (w && LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT && w->windowClass().hCursor) {
            w->setCursor(*w->windowClass().hCursor);
            *result = 1;
        }
        return true;
    }
    case WM_MOUSEACTIVATE: {
        QWidget* self = window.widget();
        if (self && !self->isWindow() && self->parentWidget())
            *result = SendMessage(HWND(self->parentWidget()), WM_MOUSEACTIVATE, wParam, lParam);
        // 0 means that no parent chose anything, so the click activates the window and is
        // delivered.
        if (*result == 0) *result = MA_ACTIVATE;
        return true;
    }
    case WM_CONTEXTMENU: {
        QWidget* self = window.widget();
        // Passed up through the parents; a top-level window ends the climb with 0.
        if (self && !self->isWindow() && self->parentWidget())
            *result = SendMessage(HWND(self->parentWidget()), WM_CONTEXTMENU, wParam, lParam);
        return true;
    }
    default: return false;
    }
}

// ---- painting ----

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    ClassWindow* w = ClassWindow::Of(window);
    if (!w || !paint) return nullptr;
    w->ensureSurface();
    // The region moves from the window into the context's clip, so drawing outside it has no
    // effect and the window counts as valid from here on.
    const QRegion region = w->invalid.intersected(w->clientRect());
    const bool erase = w->eraseNeeded;
    w->invalid = QRegion();
    w->eraseNeeded = false;
    auto* dc = new DrawingContext(&w->surface);
    dc->state.clip = region;
    w->contexts.insert(dc);
    paint->hdc = dc;
    paint->rcPaint = FromQRect(region.boundingRect());
    // WM_ERASEBKGND is sent only when an erase is pending. fErase ends up true if the procedure
    // answered 0, which leaves the background to the painter.
    paint->fErase = erase && SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc)) == 0;
    return dc;
}

bool EndPaint(HWND window, const PAINTSTRUCT* paint) {
    ClassWindow* w = ClassWindow::Of(window);
    // Only a context on this window's list is taken, so a second EndPaint with the same one
    // returns false instead of deleting it again.
    if (!w || !paint || !w->contexts.count(paint->hdc)) return false;
    w->contexts.erase(paint->hdc);
    delete paint->hdc;
    w->showSurface(ToQRect(paint->rcPaint));
    return true;
}

HDC GetDC(HWND window) {
    ClassWindow* w = ClassWindow::Of(window);
    if (!w) {
        // Other widgets have no surface here, so this context is bound to none. It goes on the
        // shared list, where ReleaseDC finds it whichever window is passed.
        auto* dc = new DrawingContext();
        MeasuringContexts().insert(dc);
        return dc;
    }
    w->ensureSurface();
    auto* dc = new DrawingContext(&w->surface);
    dc->state.clip = QRegion(w->clientRect());
    w->contexts.insert(dc);
    return dc;
}

int ReleaseDC(HWND window, HDC dc) {
    if (MeasuringContexts().erase(dc)) {
        delete dc;
        return 1;
    }
    ClassWindow* w = ClassWindow::Of(window);
    if (!w || !w->contexts.erase(dc)) return 0;
    delete dc;
    // Where the context drew is not recorded, so the whole widget is copied to the screen again.
    // This adds nothing to the invalid region and by itself causes no WM_PAINT.
    w->showSurface(w->rect());
    return 1;
}

bool ValidateRect(HWND window, const RECT* rect) {
    ClassWindow* w = ClassWindow::Of(window);
    if (!w) return false;
    // Without a rectangle the whole window becomes valid.
    if (rect) w->invalid -= QRegion(ToQRect(*rect));
    else w->invalid = QRegion();
    return true;
}

// The unnamed flag, a request to erase, is not used. With nothing invalid the answer is false and
// the rectangle is empty.
bool GetUpdateRect(HWND window, RECT* rect, bool) {
    ClassWindow* w = ClassWindow::Of(window);
    if (!w) return false;
    if (rect) *rect = FromQRect(w->invalid.boundingRect());
    return !w->invalid.isEmpty();
}

// Shifts the pixels of the surface and marks the uncovered part for repainting. Both rectangles
// are cut to the client area, and null stands for all of it.
bool ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip) {
    ClassWindow* w = ClassWindow::Of(window);
    if (!w) return false;
    w->ensureSurface();
    const QRect client = w->clientRect();
    const QRect area = (scroll ? ToQRect(*scroll) : client).intersected(client);
    const QRect bounds = (clip ? ToQRect(*clip) : client).intersected(client);
    if (area.isEmpty() || (dx == 0 && dy == 0)) return true;
    const QPoint by(dx, dy);
    // A separate copy, since source and target overlap within the same image.
    const QImage moved = w->surface.image.copy(area);
    QPainter* p = w->surface.acquirePainter();
    if (p && p->isActive()) {
        p->save();
        // The clip and the target are in window pixels, so a transform left on the shared painter
        // must not apply; restore brings it back.
        p->resetTransform();
        p->setClipRect(bounds.intersected(area));
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->drawImage(area.topLeft() + by, moved);
        p->restore();
    }
    w->surface.releasePainter();
    // The invalid part moves with the picture; what the move uncovered is invalid.
    const QRegion invalidInside = w->invalid.intersected(area);
    // With an area 100 pixels high and dy = -10, an invalid strip at y 50 to 59 moves to 40 to 49,
    // and y 90 to 99 is uncovered below.
    w->invalid = w->invalid.subtracted(area) + invalidInside.translated(by).intersected(area);
    const QRegion uncovered = QRegion(area).subtracted(QRegion(area.translated(by)));
    w->invalidate(uncovered.intersected(bounds), true);
    // Child windows move along only when the whole client area is scrolled; the window's own
    // scroll bars stay in place.
    if (!scroll) {
        for (QObject* o : w->children()) {
            auto* child = qobject_cast<QWidget*>(o);
            if (child && !child->isWindow() && !dynamic_cast<MessageScrollBar*>(child)) child->move(child->pos() + by);
        }
    }
    w->showSurface(area);
    return true;
}

// ---- capture ----

HWND SetCapture(HWND window) {
    QWidget* w = window.widget();
    HWND previous(g_capture.data());
    // A null window just reports the current holder and leaves the capture alone.
    if (!w) return previous;
    if (g_capture && g_capture != w) {
        QWidget* old = g_capture;
        old->releaseMouse();
        // Changed before the message, so the old holder already sees the new one when it calls
        // GetCapture.
        g_capture = w;
        SendMessage(HWND(old), WM_CAPTURECHANGED, 0, HandleToParam(window));
    }
    g_capture = w;
    // Qt lets only visible widgets grab the mouse; a hidden one is recorded as holder without a
    // grab.
    if (w->isVisible()) w->grabMouse();
    return previous;
}

bool ReleaseCapture() {
    QPointer<QWidget> old = g_capture;
    // Cleared before the message, so a handler that calls ReleaseCapture again returns early and
    // no second WM_CAPTURECHANGED follows.
    g_capture = nullptr;
    if (!old) return true;
    old->releaseMouse();
    SendMessage(HWND(old.data()), WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND GetCapture() { return HWND(g_capture.data()); }

bool TrackMouseEvent(TRACKMOUSEEVENT* track) {
    if (!track) return false;
    ClassWindow* w = ClassWindow::Of(track->hwndTrack);
    if (!w) return false;
    // TME_CANCEL wins over TME_LEAVE, and a call without TME_LEAVE also ends the tracking.
    w->trackLeave = (track->dwFlags & TME_LEAVE) && !(track->dwFlags & TME_CANCEL);
    return true;
}
