#pragma once
// Drawing of tool-bar button faces and their pictures. The pictures come from
// 3-D bitmaps whose background is one colour that must not show.

#include <QImage>
#include <QRect>

class QAbstractButton;

class QPainter;

// The colour argument of DrawTransparentBitmap: a plain copy, or the colour of the
// bitmap's pixel (1, 1) taken as the transparent one; any other value is an RGB
// colour (0x00BBGGRR, as the system stores colours).
inline constexpr long kPlainCopy = -2;
inline constexpr long kCornerPixelColour = -1;

// Draws the whole bitmap with its top-left corner at (x, y), leaving out the
// pixels of the transparent colour.
void DrawTransparentBitmap(QPainter& painter, const QImage& bitmap, int x, int y, long transparent);

// One picture of a strip of square pictures scaled to pixels × pixels; an empty
// image when the strip has no such picture.
QImage ScaleButtonBitmap(const QImage& strip, int index, int sourcePixels, int pixels);

// Draws the picture as large as fits the rectangle without changing its shape,
// centred, its corner-pixel colour left out.
void DrawBitmapFitted(QPainter& painter, const QImage& picture, const QRect& area);

struct ButtonLook {
  bool enabled = true;
  bool hover = false;
  bool pressed = false;
  bool checked = false;
};

// The look of a button as it stands now: enabled, under the mouse, down, checked.
ButtonLook ButtonLookOf(const QAbstractButton& button);

// A flat button: the face, a raised edge under the mouse, a sunken one while
// pressed or checked, and the picture (greyed when the button is disabled).
void DrawBitmapButton(QPainter& painter, const QRect& area, const QImage& picture, const ButtonLook& look);
