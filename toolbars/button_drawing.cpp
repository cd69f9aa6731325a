/*
 * Draws button pictures with one colour left out, cuts and scales single pictures from a strip,
 * and paints a whole button with its edge and state. Transparency is made by turning pixels of the
 * key colour into clear ones in a copy, so the caller's image stays unchanged. That copy is what
 * the painter gets, greyed if the button is disabled.
 */
#include "toolbars/button_drawing.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPalette>
#include <QApplication>

namespace {

// Red is in the lowest byte and blue in the third: 0xC08040 gives red 64, green 128 and blue 192.
QColor ColourOfRef(long colour) {
  const auto v = static_cast<unsigned long>(colour);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

QImage WithoutColour(const QImage& bitmap, QRgb transparent) {
  QImage out = bitmap.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    // Only the three colour bytes are compared, so the alpha of the key or of the pixel does not
    // matter.
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (transparent & 0xFFFFFF)) line[x] = 0;
  }
  return out;
}

QImage Greyed(const QImage& picture) {
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      if (qAlpha(line[x]) == 0) continue;
      // Maps brightness to the light half of the scale: black 0 becomes 128 and white 255 becomes
      // 255. Clear pixels are skipped above and stay clear.
      const int grey = 128 + qGray(line[x]) / 2;
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
    }
  }
  return out;
}

}  // namespace

void DrawTransparentBitmap(QPainter& painter, const QImage& bitmap, int x, int y, long transparent) {
  if (bitmap.isNull()) return;
  if (transparent == kPlainCopy) {
    painter.drawImage(x, y, bitmap);
    return;
  }
  QRgb key = 0;
  if (transparent == kCornerPixelColour) {
    // The key is the pixel at (1, 1), so a picture less than 2 pixels wide or high has none and is
    // drawn whole.
    if (bitmap.width() < 2 || bitmap.height() < 2) {
      painter.drawImage(x, y, bitmap);
      return;
    }
    key = bitmap.pixel(1, 1);
  } else {
    key = ColourOfRef(transparent).rgb();
  }
  painter.drawImage(x, y, WithoutColour(bitmap, key));
}

QImage ScaleButtonBitmap(const QImage& strip, int index, int sourcePixels, int pixels) {
  if (strip.isNull() || sourcePixels <= 0 || pixels <= 0 || index < 0) return {};
  // The picture must lie wholly in the strip: index 2 at 16 pixels needs a width of 48. Otherwise
  // the result is a null image, which the drawing functions here skip.
  if ((index + 1) * sourcePixels > strip.width() || strip.height() < sourcePixels) return {};
  const QImage one = strip.copy(index * sourcePixels, 0, sourcePixels, sourcePixels);
  return sourcePixels == pixels ? one : one.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void DrawBitmapFitted(QPainter& painter, const QImage& picture, const QRect& area) {
  if (picture.isNull() || area.isEmpty()) return;
  // A 32 by 16 picture in a 20 by 20 area becomes 20 by 10 and is drawn 5 pixels down. Scaling
  // uses Qt's default fast mode, which mixes no colours, so the key colour can still be matched
  // exactly afterwards.
  const QSize fitted = picture.size().scaled(area.size(), Qt::KeepAspectRatio);
  const QImage scaled = fitted == picture.size() ? picture : picture.scaled(fitted, Qt::KeepAspectRatio);
  const QPoint corner(area.left() + (area.width() - fitted.width()) / 2,
                      area.top() + (area.height() - fitted.height()) / 2);
  DrawTransparentBitmap(painter, scaled, corner.x(), corner.y(), kCornerPixelColour);
}

ButtonLook ButtonLookOf(const QAbstractButton& button) {
  ButtonLook look;
  look.enabled = button.isEnabled();
  look.hover = button.underMouse();
  look.pressed = button.isDown();
  look.checked = button.isChecked();
  return look;
}

void DrawBitmapButton(QPainter& painter, const QRect& area, const QImage& picture, const ButtonLook& look) {
  const QPalette palette = QApplication::palette();
  painter.fillRect(area, look.checked && !look.pressed ? palette.color(QPalette::Midlight)
                                                       : palette.color(QPalette::Button));
  // A disabled button gets no edge and no shift, even when checked. Sunken goes before raised, so
  // a pressed button under the mouse looks pressed.
  const bool sunken = look.enabled && (look.pressed || look.checked);
  const bool raised = look.enabled && look.hover && !sunken;
  if (sunken || raised) {
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    const QRect r = area.adjusted(0, 0, -1, -1);
    painter.setPen(sunken ? dark : light);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(sunken ? light : dark);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
  }
  if (picture.isNull()) return;
  // The picture moves one pixel right and down with the sunken edge: 16 pixels in an area 24 wide
  // start at 4, or at 5 when pressed.
  const int shift = sunken ? 1 : 0;
  const int x = area.left() + (area.width() - picture.width()) / 2 + shift;
  const int y = area.top() + (area.height() - picture.height()) / 2 + shift;
  const QImage shown = WithoutColour(picture, picture.width() > 1 && picture.height() > 1 ? picture.pixel(1, 1) : 0);
  // Greying comes after the key colour is removed; in the other order that colour would already
  // have changed and no longer match.
  painter.drawImage(x, y, look.enabled ? shown : Greyed(shown));
}
