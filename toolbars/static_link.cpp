/*
 * Shows a label as a hyperlink and opens its target on a left press through the toolbar seams,
 * recolouring the text only after the opening succeeded.
 */
#include "toolbars/static_link.h"

#include "platform/codepage/cp1252.h"
#include "toolbars/crv_tool_bar.h"

#include <QApplication>
#include <QMouseEvent>

CStaticLink::CStaticLink(std::string target, QWidget* parent) : QLabel(parent), target_(std::move(target)) {
  setCursor(Qt::PointingHandCursor);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  ApplyColour();
}

bool CStaticLink::OpenLink() {
  std::string target = target_.empty() ? QStringToAnsi(text()) : target_;
  if (target.empty()) return false;
  const auto& open = GetToolbarSeams().openWebAddress;
  // An unset hook counts as a failed opening: it beeps and keeps the colour, while an empty target
  // returns earlier without a sound.
  if (!open || !open(target)) {
    QApplication::beep();
    return false;
  }
  colour_ = VisitedColour();
  ApplyColour();
  repaint();
  return true;
}

void CStaticLink::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OpenLink();
  QLabel::mousePressEvent(event);
}

void CStaticLink::ApplyColour() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, colour_);
  setPalette(p);
}
