#pragma once
// Typing into whatever has the focus (the queue and window helpers are the window
// layer's).

#include "platform/ui/tests/test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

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
