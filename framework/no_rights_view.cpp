/*
 * Draws a stored text over a rectangle filled with one solid colour. The drawing is a free
 * function, which the panel's paint event calls with its own rectangle and text number.
 */
#include "framework/no_rights_view.h"

#include "core/text_store.h"
#include "platform/codepage/cp1252.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kNoticeColour(0, 128, 255);
}

void PaintNoRightsNotice(QPainter& painter, const QRect& rect, std::int32_t textId) {
  painter.fillRect(rect, kNoticeColour);
  painter.setBackground(kNoticeColour);
  painter.setBackgroundMode(Qt::OpaqueMode);
  const QFontMetrics metrics(painter.font());
  // drawText takes the baseline, so the ascent is added to put the text's top at y 10: an ascent
  // of 12 gives 22.
  painter.drawText(QPoint(10, 10 + metrics.ascent()), AnsiToQString(GetText(textId)));
}

NoRightsPanel::NoRightsPanel(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  // Qt then skips its own erasing, which holds because the notice fills the whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void NoRightsPanel::SetTextId(std::int32_t id) {
  textId_ = id;
  update();
}

void NoRightsPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  PaintNoRightsNotice(painter, rect(), textId_);
}

// Clicks are eaten: the panel is never activated through them.
void NoRightsPanel::mousePressEvent(QMouseEvent* event) { event->accept(); }
void NoRightsPanel::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
