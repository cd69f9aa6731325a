#pragma once
// Helpers shared by the window tests: running the queue without waiting on a clock.

#include "platform/ui/message_box.h"

#include <QApplication>
#include <QWidget>

// Sets the boxes' unattended mode for a scope and puts the previous one back.
class ScopedUnattendedMode {
public:
    explicit ScopedUnattendedMode(UnattendedMode mode) : previous_(SetUnattendedMode(mode)) {}
    ~ScopedUnattendedMode() { SetUnattendedMode(previous_); }
    ScopedUnattendedMode(const ScopedUnattendedMode&) = delete;
    ScopedUnattendedMode& operator=(const ScopedUnattendedMode&) = delete;

private:
    UnattendedMode previous_;
};

// Handles what is queued, a bounded number of rounds (posted events that post more
// need another round).
inline void RunQueue(int rounds = 10) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Outside a running loop Qt leaves deleteLater() to the loop; do it here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Shows a window and makes it the active one, so that focus changes produce events.
inline bool ShowActive(QWidget* window) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    for (int i = 0; i < 50 && QApplication::activeWindow() != window; ++i) RunQueue(1);
    return QApplication::activeWindow() == window;
}
