#pragma once
// Running the queue without a clock, showing a window as the active one, and
// typing into whatever has the focus.

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

inline void RunQueue(int rounds = 10) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

inline bool ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  for (int i = 0; i < 50 && QApplication::activeWindow() != window; ++i) RunQueue(1);
  return QApplication::activeWindow() == window;
}

// A key pressed and released on the widget that has the focus (or on `to`).
inline void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {},
                  QWidget* to = nullptr) {
  QWidget* target = to ? to : QApplication::focusWidget();
  if (!target) return;
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  if (QWidget* after = to ? to : QApplication::focusWidget()) {
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(after, &release);
  }
  RunQueue();
}

inline void Type(const QString& text) {
  for (const QChar c : text) Press(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode(), Qt::NoModifier, QString(c));
}
