#include "platform/ui/message_pump.h"

#include "platform/ui/private/input_translation.h"
#include "platform/ui/private/window_system_queue.h"

#include <QApplication>
#include <QDialog>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

void RequestIdleAfterMessage();

namespace {

class MessagePump : public QObject {
public:
    static MessagePump& Instance() {
        static auto* pump = new MessagePump;  // lives as long as the program
        return *pump;
    }

    IdleHandler idleHandler;
    MessagePreTranslator* application = nullptr;
    std::vector<std::pair<int, MessageFilterHook>> hooks;
    int nextHookId = 1;

    void install() {
        if (installed_ || !qApp) return;
        installed_ = true;
        qApp->installEventFilter(this);
    }

    void requestIdle() {
        passCount_ = 0;
        idleWanted_ = true;
        if (idleHandler) scheduleIdle();
    }

    // Pumping waiting messages (long work in steps) hands on input, posted
    // messages, timers and paint, but is not idle time: a pass there would step
    // the searches and loaders inside the work's own step, and, with the frame
    // disabled by the work, pause its busy animation. A pass that comes due is
    // held until the pump returns. A modal loop opened inside the pump idles as
    // any other.
    void pumpWaiting() {
        const int outerLevel = std::exchange(pumpLoopLevel_, QThread::currentThread()->loopLevel());
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        pumpLoopLevel_ = outerLevel;
        if (idleHeld_) {
            idleHeld_ = false;
            scheduleIdle();
        }
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == IdleEventType()) {
            idleScheduled_ = false;
            if (pumpLoopLevel_ >= 0 && pumpLoopLevel_ == QThread::currentThread()->loopLevel()) idleHeld_ = true;
            else runIdlePass();
            return true;
        }
        return QObject::event(e);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::FocusOut) {
            if (auto* w = qobject_cast<QWidget*>(watched)) NoteFocusLeaving(w);
            return false;
        }
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            break;
        default:
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        MSG messages[2];
        const int n = TranslateInputEvent(widget, e, messages);
        if (n == 0) return false;
        requestIdle();
        return DispatchInputMessages(e, messages, n, [&](const MSG& m) {
            MSG copy = m;
            if (qobject_cast<QDialog*>(widget->window()) && runHooks(MSGF_DIALOGBOX, copy)) return true;
            if (preTranslate(widget, &copy)) return true;
            NoteInputDefaultReached();  // the widget gets the event
            return false;
        });
    }

private:
    static QEvent::Type IdleEventType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    bool runHooks(int code, const MSG& m) {
        // Copy: a hook may add or remove hooks.
        const auto current = hooks;
        for (auto it = current.rbegin(); it != current.rend(); ++it)
            if (it->second && it->second(code, m)) return true;
        return false;
    }

    bool preTranslate(QWidget* widget, MSG* m) {
        for (QPointer<QWidget> w = widget; w; w = w->parentWidget()) {
            if (auto* t = dynamic_cast<MessagePreTranslator*>(w.data()); t && t->PreTranslateMessage(m)) return true;
        }
        return application && application->PreTranslateMessage(m);
    }

    void scheduleIdle() {
        if (idleScheduled_ || !qApp) return;
        idleScheduled_ = true;
        // Low priority: behind everything already waiting, so it runs when the queue
        // has drained.
        QCoreApplication::postEvent(this, new QEvent(IdleEventType()), Qt::LowEventPriority);
    }

    void runIdlePass() {
        if (!idleWanted_ || !idleHandler) return;
        const IdleHandler handler = idleHandler;
        if (handler(passCount_++)) scheduleIdle();
        else idleWanted_ = false;
    }

    bool installed_ = false;
    bool idleScheduled_ = false;
    bool idleHeld_ = false;
    int pumpLoopLevel_ = -1;  // the event loop level of the innermost pump, -1 outside
    bool idleWanted_ = false;
    long passCount_ = 0;
};

}  // namespace

void RequestIdleAfterMessage() {
    if (MessagePump::Instance().idleHandler) MessagePump::Instance().requestIdle();
}

void InstallMessagePump() { MessagePump::Instance().install(); }

IdleHandler SetIdleHandler(IdleHandler handler) {
    InstallMessagePump();
    IdleHandler previous = std::exchange(MessagePump::Instance().idleHandler, std::move(handler));
    RequestIdle();
    return previous;
}

void RequestIdle() { MessagePump::Instance().requestIdle(); }

void SetApplicationPreTranslator(MessagePreTranslator* application) {
    InstallMessagePump();
    MessagePump::Instance().application = application;
}

int AddMessageFilterHook(MessageFilterHook hook) {
    InstallMessagePump();
    auto& pump = MessagePump::Instance();
    const int id = pump.nextHookId++;
    pump.hooks.emplace_back(id, std::move(hook));
    return id;
}

void RemoveMessageFilterHook(int id) {
    auto& hooks = MessagePump::Instance().hooks;
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [id](const auto& h) { return h.first == id; }), hooks.end());
}

bool IsInputWaiting() { return qApp && QWindowSystemInterface::windowSystemEventsQueued() > 0; }

void PumpWaitingMessages() { MessagePump::Instance().pumpWaiting(); }

void PumpMessagesFor(int milliseconds, const std::function<bool()>& stop) {
    if (milliseconds <= 0) return;
    const QDeadlineTimer deadline(milliseconds);
    // The single shot is what wakes the queue's wait at the deadline when no
    // message comes.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wake, &QTimer::timeout, [&] {
        if (!deadline.hasExpired()) wake.start(static_cast<int>(deadline.remainingTime()) + 1);
    });
    wake.start(milliseconds);
    while (!deadline.hasExpired() && !(stop && stop()))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
