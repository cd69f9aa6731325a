#pragma once
// What the window layer keeps per window: a QObject child of the widget, so it
// dies with it and takes its queued messages and timers along.

#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

class QTimer;

class WindowRecord : public QObject {
    Q_OBJECT
public:
    // The record of a widget; with `create`, made on first use.
    static WindowRecord* Of(QWidget* widget, bool create);
    static HWND FromHandleNumber(std::intptr_t number);

    explicit WindowRecord(QWidget* widget);
    ~WindowRecord() override;

    QWidget* widget() const { return widget_; }
    std::intptr_t handleNumber() const { return handleNumber_; }

    WindowProcedure procedure;  // empty: the class procedure
    // Sees the window's input messages before its procedure; true swallows one.
    std::function<bool(const MSG&)> inputHook;
    int controlId = 0;
    std::string className;
    UINT style = 0;
    std::intptr_t userData = 0;
    std::intptr_t dialogResult = 0;  // DWLP_MSGRESULT of a dialog procedure
    std::map<std::uintptr_t, QTimer*> timers;
    // The widget turns its own input into messages (a registered class's window).
    bool translatesOwnInput = false;

    // Turns the widget's key, mouse and focus events into messages for its
    // procedure (see window_messages.h).
    void translateInput();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> widget_;
    QWidget* owner_;  // the parent, still there while this child is destroyed
    std::intptr_t handleNumber_;
    bool translating_ = false;
};

// A message waiting in Qt's queue for its window.
class PostedMessageEvent : public QEvent {
public:
    static QEvent::Type EventType();
    PostedMessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(EventType()), message(message), wParam(wParam), lParam(lParam) {}
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
