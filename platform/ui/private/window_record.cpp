#include "platform/ui/private/window_record.h"

#include "platform/ui/message_pump.h"
#include "platform/ui/private/input_translation.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>

namespace {

constexpr char kRecordProperty[] = "_crv_window_record";

// Handle numbers are even and start high, so a small integer or a flag passed by
// mistake never finds a window.
std::intptr_t g_nextHandleNumber = 0x10000;
QHash<std::intptr_t, QPointer<QWidget>>& Handles() {
    static QHash<std::intptr_t, QPointer<QWidget>> handles;
    return handles;
}

}  // namespace

QEvent::Type PostedMessageEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

WindowRecord* WindowRecord::Of(QWidget* widget, bool create) {
    if (!widget) return nullptr;
    const QVariant v = widget->property(kRecordProperty);
    if (v.isValid()) return static_cast<WindowRecord*>(v.value<QObject*>());
    if (!create) return nullptr;
    return new WindowRecord(widget);
}

HWND WindowRecord::FromHandleNumber(std::intptr_t number) {
    auto it = Handles().constFind(number);
    return it == Handles().constEnd() ? HWND() : HWND(it->data());
}

WindowRecord::WindowRecord(QWidget* widget)
    : QObject(widget), widget_(widget), owner_(widget), handleNumber_(g_nextHandleNumber) {
    g_nextHandleNumber += 2;
    setObjectName(QStringLiteral("_crv_window_record"));
    widget->setProperty(kRecordProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    Handles().insert(handleNumber_, widget);
}

WindowRecord::~WindowRecord() {
    Handles().remove(handleNumber_);
    // Children go before their parent: the widget may still get events (focus
    // changes of its controls) after this record is gone, and must not find it.
    owner_->setProperty(kRecordProperty, QVariant());
}

void WindowRecord::translateInput() {
    if (translating_ || translatesOwnInput || !widget_) return;
    InstallMessagePump();  // it tracks the focus changes that WM_SETFOCUS reports
    translating_ = true;
    widget_->installEventFilter(this);
}

bool WindowRecord::event(QEvent* e) {
    if (e->type() == PostedMessageEvent::EventType()) {
        auto* m = static_cast<PostedMessageEvent*>(e);
        if (widget_) SendMessage(HWND(widget_.data()), m->message, m->wParam, m->lParam);
        return true;
    }
    return QObject::event(e);
}

bool WindowRecord::eventFilter(QObject* watched, QEvent* e) {
    if (watched != widget_) return false;
    MSG messages[2];
    const int n = TranslateInputEvent(widget_, e, messages);
    if (n == 0) return false;
    QPointer<WindowRecord> self(this);
    return DispatchInputMessages(e, messages, n, [&](const MSG& m) {
        if (!self || !self->widget_) return true;  // destroyed by an earlier message
        if (self->inputHook && self->inputHook(m)) return true;
        if (!self || !self->widget_) return true;
        SendMessage(m.hwnd, m.message, m.wParam, m.lParam);
        return !self || !self->widget_;
    });
}
