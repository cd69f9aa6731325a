/*
 * Keeps QTimers by timer id and turns each timeout into a procedure call or a WM_TIMER message. A
 * window's timers sit in the map of its WindowRecord, which is also their Qt parent, while thread
 * timers share one map here. SetTimer and KillTimer pick the map by whether the window is null, so
 * a timer must be killed with the window it was set with.
 */
#include "platform/ui/timers.h"

#include "platform/ui/private/window_record.h"
#include "platform/ui/window_messages.h"

#include <QElapsedTimer>
#include <QTimer>
#include <map>

void RequestIdleAfterMessage();  // message_pump.cpp

namespace {

// The cast keeps the low 32 bits, so the count wraps after about 49.7 days.
std::uint32_t TickCount() {
    static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
    return static_cast<std::uint32_t>(clock.elapsed());
}

// Thread timers have no window: their QTimers live here.
QObject& ThreadTimerOwner() {
    static auto* owner = new QObject;
    return *owner;
}
std::map<std::uintptr_t, QTimer*>& ThreadTimers() {
    static std::map<std::uintptr_t, QTimer*> timers;
    return timers;
}
// Grows by one per thread timer and is not wound back by KillTimer, so a killed id is not handed
// out again.
std::uintptr_t g_nextThreadTimer = 0x7000;

}  // namespace

std::uintptr_t SetTimer(HWND window, std::uintptr_t id, UINT milliseconds, TimerProcedure procedure) {
    std::map<std::uintptr_t, QTimer*>* timers = nullptr;
    QObject* owner = nullptr;
    if (!window) {
        if (!procedure) return 0;
        id = g_nextThreadTimer++;
        timers = &ThreadTimers();
        owner = &ThreadTimerOwner();
    } else {
        WindowRecord* r = WindowRecord::Of(window.widget(), true);
        if (!r) return 0;
        timers = &r->timers;
        owner = r;
    }
    // A reference into the map: a new id starts as a null entry that the next line fills, a known
    // id gives its running timer for reuse.
    QTimer*& timer = (*timers)[id];
    if (!timer) timer = new QTimer(owner);
    // Drops the connection of an earlier SetTimer; otherwise one tick would reach both the old and
    // the new procedure.
    timer->disconnect();
    timer->setInterval(static_cast<int>(milliseconds));
    QObject::connect(timer, &QTimer::timeout, owner, [window, id, procedure] {
        RequestIdleAfterMessage();
        if (procedure) procedure(window, WM_TIMER, id, TickCount());
        else SendMessage(window, WM_TIMER, id, 0);
    });
    timer->start();
    return id;
}

bool KillTimer(HWND window, std::uintptr_t id) {
    std::map<std::uintptr_t, QTimer*>* timers = nullptr;
    if (!window) {
        timers = &ThreadTimers();
    } else {
        WindowRecord* r = WindowRecord::Of(window.widget(), false);
        if (!r) return false;
        timers = &r->timers;
    }
    auto it = timers->find(id);
    if (it == timers->end()) return false;
    it->second->stop();
    // Deferred, because a timer procedure may kill its own timer while that QTimer is still
    // emitting timeout.
    it->second->deleteLater();
    timers->erase(it);
    return true;
}
