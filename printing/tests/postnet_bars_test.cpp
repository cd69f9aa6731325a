// The POSTNET bars of known codes, and the bars as they land on a page.

#include "printing/postnet_bars.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "|" a full bar, "." a half bar.
std::string Pattern(const std::vector<bool>& bars) {
  std::string out;
  for (const bool full : bars) out += full ? '|' : '.';
  return out;
}

}  // namespace

TEST(PostnetBars, KnownCodesGiveTheirBars) {
  struct Case {
    const char* text;
    const char* bars;
  } cases[] = {
      // ZIP 12345, check digit 5.
      {"s123455s", "|" "...||" "..|.|" "..||." ".|..|" ".|.|." ".|.|." "|"},
      {"s000000s", "|" "||..." "||..." "||..." "||..." "||..." "||..." "|"},
      // ZIP+4 12345-6789, check digit 5: 52 bars.
      {"s1234567895s", "|" "...||" "..|.|" "..||." ".|..|" ".|.|." ".||.." "|...|" "|..|." "|.|.." ".|.|." "|"},
      // Delivery point 12345-6789-01, check digit 4: 62 bars.
      {"s123456789014s",
       "|" "...||" "..|.|" "..||." ".|..|" ".|.|." ".||.." "|...|" "|..|." "|.|.." "||..." "...||" ".|..|" "|"},
      // Not a bar-code text: nothing to draw.
      {"12345", ""},
      {"s12a45s", ""},
      {"ss", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Pattern(PostnetBars(c.text)), c.bars) << c.text;
  EXPECT_EQ(PostnetBars("s1234567895s").size(), 52u);
  EXPECT_EQ(PostnetBars("s123456789014s").size(), 62u);
}

// What a 300-dpi page shows: every bar along the base line, only the full ones
// along the top, each bar apart from the next.
TEST(PostnetBars, DrawnBarsStandOnOneBaseLine) {
  constexpr int dpi = 300;
  QImage page(1200, 200, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    ASSERT_TRUE(DrawPostnetBars(&painter, 20, 30, "s123455s", dpi, dpi, Qt::black));
  }
  const PostnetMetrics m = PostnetMetricsFor(dpi, dpi);
  EXPECT_GE(m.fullHeight, 34) << "0.115 inch at least";
  EXPECT_LE(m.fullHeight, 41) << "0.135 inch at most";
  EXPECT_LT(m.halfHeight, m.fullHeight / 2);
  // Reads the bars along one row: '|' where a dark run starts on the base row and
  // reaches the top row, '.' where it starts there but not.
  const int topRow = 30 + 1, baseRow = 30 + m.fullHeight - 1;
  std::string seen;
  for (int x = 0; x < page.width(); ++x) {
    const bool dark = qGray(page.pixel(x, baseRow)) < 128;
    const bool before = x > 0 && qGray(page.pixel(x - 1, baseRow)) < 128;
    if (dark && !before) seen += qGray(page.pixel(x, topRow)) < 128 ? '|' : '.';
  }
  EXPECT_EQ(seen, Pattern(PostnetBars("s123455s")));
  EXPECT_EQ(qGray(page.pixel(20, 30 - 1)), 255) << "nothing above the top";
  EXPECT_EQ(qGray(page.pixel(20, 30 + m.fullHeight)), 255) << "nothing below the base line";
  EXPECT_GE(PostnetLineHeight(dpi), m.fullHeight + dpi / 10);
}
