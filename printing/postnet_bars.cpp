#include "printing/postnet_bars.h"

#include <QColor>
#include <QPainter>

#include <algorithm>

namespace {

// The full bars of each digit among its five (weights 7, 4, 2, 1, 0; zero is
// 7 + 4), from the left.
constexpr const char* kDigitBars[10] = {"11000", "00011", "00101", "00110", "01001",
                                        "01010", "01100", "10001", "10010", "10100"};

// In thousandths of an inch: about 22 bars to the inch, a bar of 0.020 inch,
// full bars of 0.125 and half bars of 0.050 inch.
constexpr int kBarWidth = 20;
constexpr int kPitch = 45;
constexpr int kFullHeight = 125;
constexpr int kHalfHeight = 50;

int Scale(int thousandths, int dpi) { return std::max(1, (thousandths * dpi + 500) / 1000); }

}  // namespace

std::vector<bool> PostnetBars(const std::string& text) {
  if (text.size() < 3 || text.front() != 's' || text.back() != 's') return {};
  std::vector<bool> bars{true};
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return {};
    for (const char* bar = kDigitBars[c - '0']; *bar; ++bar) bars.push_back(*bar == '1');
  }
  bars.push_back(true);
  return bars;
}

PostnetMetrics PostnetMetricsFor(int dpiX, int dpiY) {
  PostnetMetrics m;
  m.barWidth = Scale(kBarWidth, dpiX);
  // A bar never touches the next, however coarse the device.
  m.pitch = std::max(m.barWidth + 1, Scale(kPitch, dpiX));
  m.fullHeight = Scale(kFullHeight, dpiY);
  m.halfHeight = std::min(m.fullHeight, Scale(kHalfHeight, dpiY));
  return m;
}

int PostnetLineHeight(int dpiY) { return PostnetMetricsFor(1, dpiY).fullHeight + std::max(1, dpiY / 10); }

bool DrawPostnetBars(QPainter* painter, int x, int top, const std::string& text, int dpiX, int dpiY,
                     const QColor& colour) {
  const std::vector<bool> bars = PostnetBars(text);
  if (bars.empty()) return false;
  const PostnetMetrics m = PostnetMetricsFor(dpiX, dpiY);
  const int base = top + m.fullHeight;
  for (const bool full : bars) {
    const int height = full ? m.fullHeight : m.halfHeight;
    painter->fillRect(x, base - height, m.barWidth, height, colour);
    x += m.pitch;
  }
  return true;
}
