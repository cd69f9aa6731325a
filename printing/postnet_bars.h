#pragma once
// The POSTNET bar code of a postal code, drawn bar by bar on the page so that it
// prints without the bar-code font. Its text is that of BuildZipBarcodeText: a
// frame bar "s", the digits of the ZIP, ZIP+4 or delivery-point code, their check
// digit and a closing frame bar "s". Each digit is five bars of which two are
// full; the frame bars are full.

#include <string>
#include <vector>

class QPainter;
class QColor;

// The bars of a bar-code text, true for a full bar and false for a half bar;
// empty when the text is not framed digits.
std::vector<bool> PostnetBars(const std::string& text);

// The size of the code on a device of this resolution: a bar's width, the
// distance from one bar to the next, the full and half bar heights.
struct PostnetMetrics {
  int barWidth = 1, pitch = 2, fullHeight = 1, halfHeight = 1;
};
PostnetMetrics PostnetMetricsFor(int dpiX, int dpiY);
// The height of the bar-code line and the gap below it: the full bars and at
// least a tenth of an inch.
int PostnetLineHeight(int dpiY);

// Draws the bars from (x, top); the bars stand on a common base line. False when
// the text has no bars.
bool DrawPostnetBars(QPainter* painter, int x, int top, const std::string& text, int dpiX, int dpiY,
                     const QColor& colour);
