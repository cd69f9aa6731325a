#pragma once
// The slice of Qt's platform interface (QWindowSystemInterface, whose header
// Qt keeps among its platform plug-in headers) that tells how many events of the
// window system (keys, mouse, expose) are queued and not yet turned into
// QEvents, and queues a key press as a window system would.

#include <QEvent>
#include <QString>

class QWindow;

class QWindowSystemInterface {
public:
    struct AsynchronousDelivery {};
    template <typename Delivery>
    static bool handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                               const QString& text = QString(), bool autorepeat = false, ushort count = 1);
    static int windowSystemEventsQueued();

};
