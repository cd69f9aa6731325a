/*
 * Prints text, table cells, wrapped pieces and rules at the position kept in the current print
 * job, and turns the user's print settings into fonts, colours and pens. A text call picks its
 * font, raises the job's line height, then either hands the bytes to the RTF writer or draws them
 * clipped. Calls share x, y, margins and line height through the job, so their order decides where
 * text lands. AdvancePrintLines moves down and starts a new page when the next line has no room.
 * Positions move even where drawing is skipped, so a preview breaks its pages without drawing them
 * all.
 */
#include "printing/print_helpers.h"

#include "data/user_file_record.h"
#include "platform/codepage/cp1252.h"
#include "printing/rtf_writer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Without a font argument or a painter, measuring falls back to the application's default QFont.
QFont FontOf(const QFont* font, PrintDc* dc) {
  if (font) return *font;
  if (dc && dc->painter) return dc->painter->font();
  return QFont();
}

// Some fonts report a negative leading; it counts as 0 so that lines do not move closer than the
// font's height.
int LineHeightOf(const QFont& font, PrintDc* dc) {
  const QFontMetrics m(font, dc->device);
  return m.height() + std::max(0, m.leading());
}

// At least 1, because DeviceWidthToColumns divides by this value.
int AverageWidth(const QFont& font, PrintDc* dc) {
  return std::max(1, QFontMetrics(font, dc->device).averageCharWidth());
}

int TextWidth(const QFont& font, PrintDc* dc, std::string_view text) {
  return QFontMetrics(font, dc->device).horizontalAdvance(AnsiToQString(text));
}

// The height only grows here, so a line that mixes fonts is as high as its tallest one.
// ComputePrintArea and StartNewPrintPage set it back to 0.
void RaiseLineHeight(const QFont& font, PrintDc* dc) {
  if (PrintJob* job = CurrentPrintJob()) job->lineHeight = std::max(job->lineHeight, LineHeightOf(font, dc));
}

// A missing job counts as cancelled, so that bodies stop instead of printing on without one.
int Cancelled() {
  const PrintJob* job = CurrentPrintJob();
  return !job || job->cancelled ? 1 : 0;
}

// A failed write of the RTF file ends the job like a cancel; the export reports it.
int WriteRtfOrStop(std::string_view text) {
  if (!WriteRtfText(text))
    if (PrintJob* job = CurrentPrintJob()) job->cancelled = true;
  return Cancelled();
}

// The two low bits hold the alignment, and the unused value 3 falls to the left. Single line and
// word wrap exclude each other, so the wrap bit takes the first flag out: 0x12 gives
// right-aligned, wrapped text from the top of the box.
int QtFlags(int flags) {
  int qt = Qt::TextSingleLine;
  if ((flags & 3) == kPrintAlignCentre) qt |= Qt::AlignHCenter;
  else if ((flags & 3) == kPrintAlignRight) qt |= Qt::AlignRight;
  else qt |= Qt::AlignLeft;
  if (flags & kPrintWordBreak) qt = (qt & ~Qt::TextSingleLine) | Qt::TextWordWrap;
  return qt | Qt::AlignTop;
}

// Draws clipped to the rectangle, in the kind's colour, when the page is drawn at all.
void DrawClipped(const QFont& font, PrintDc* dc, int kind, const QRect& box, int flags, std::string_view text) {
  // The painter is null when there is nothing to draw on, and PrintDrawsNow is false for preview
  // pages other than the shown one. Callers move x and y regardless, so the layout does not depend
  // on this test.
  if (!dc->painter || !PrintDrawsNow() || box.width() <= 0 || box.height() <= 0) return;
  QPainter& p = *dc->painter;
  // Saving and restoring keeps the font, pen and clip from leaking into what the body draws with
  // the same painter.
  p.save();
  p.setFont(font);
  p.setPen(PrintColourOfKind(kind));
  p.setClipRect(box);
  p.drawText(box, QtFlags(flags), AnsiToQString(text));
  p.restore();
}

}  // namespace

// Prints from x and moves x past the text, so consecutive calls continue one line. In RTF files x
// stays, since the text flows there by itself.
int PrintText(const QFont* font, PrintDc* dc, int kind, std::string_view text) {
  PrintJob* job = CurrentPrintJob();
  if (!job) return 1;
  const QFont f = FontOf(font, dc);
  RaiseLineHeight(f, dc);
  if (RtfModeActive()) return WriteRtfOrStop(text);
  const int height = LineHeightOf(f, dc);
  // The box ends at the right and bottom limits. Below the bottom its height is zero or less and
  // DrawClipped draws nothing.
  DrawClipped(f, dc, kind, QRect(job->x, job->y, job->right - job->x, std::min(height, job->bottom - job->y)),
              kPrintAlignLeft, text);
  job->x += TextWidth(f, dc, text);
  return Cancelled();
}

int PrintTextLine(const QFont* font, PrintDc* dc, int kind, const char* text) {
  if (text) PrintText(font, dc, kind, text);
  if (!Cancelled()) AdvancePrintLines(font, dc, kind, 1);
  return Cancelled();
}

int PrintFormattedText(const QFont* font, PrintDc* dc, int kind, std::string_view text, int flags) {
  PrintJob* job = CurrentPrintJob();
  if (!job) return 1;
  const QFont f = FontOf(font, dc);
  RaiseLineHeight(f, dc);
  if (RtfModeActive()) return WriteRtfOrStop(text);
  // The box spans the whole line whatever x is, so a left-aligned and a right-aligned text can
  // share one line. Its height is the job's line height, which may come from a taller font used
  // earlier.
  DrawClipped(f, dc, kind, QRect(job->left, job->y, job->right - job->left, job->lineHeight), flags, text);
  return Cancelled();
}

int PrintFormattedTextLine(const QFont* font, PrintDc* dc, int kind, std::string_view text, int flags) {
  PrintFormattedText(font, dc, kind, text, flags);
  if (!Cancelled()) AdvancePrintLines(font, dc, kind, 1);
  return Cancelled();
}

// Finds the piece by measuring a growing prefix until it reaches the available width, then cuts at
// the last break seen. Neither x nor y moves; the caller advances the line and calls again until
// the offset is -1. The buffer is changed on the way, because line breaks are overwritten with
// blanks.
int PrintWrappedTextPiece(const QFont* font, PrintDc* dc, int kind, bool stopAtLineBreak, std::string* buffer,
                          int widthColumns, int* offset) {
  PrintJob* job = CurrentPrintJob();
  if (!job) return 1;
  std::string& s = *buffer;
  const int start = *offset;
  if (start < 0 || start >= static_cast<int>(s.size())) {
    *offset = -1;
    return Cancelled();
  }
  const QFont f = FontOf(font, dc);
  const QFontMetrics metrics(f, dc->device);
  // The width in columns counts from the left margin, not from x, so an indented x leaves less
  // room: with left 100, 20 columns of 10 and x at 150, 150 units are available.
  const int rightEdge = widthColumns ? job->left + widthColumns * AverageWidth(f, dc) : job->right;
  const int available = rightEdge - job->x;
  const int rest = static_cast<int>(s.size()) - start;

  int piece = rest;  // the whole rest when the text ends first
  int lastBreak = -1;
  bool hardBreak = false;
  QString prefix;
  for (int i = 0; i < rest; ++i) {
    // A reference, so that the assignment below changes the caller's buffer.
    char& c = s[start + i];
    if (c == '\r' || c == '\n') {
      const bool pair = c == '\r' && i + 1 < rest && s[start + i + 1] == '\n';
      c = ' ';
      if (pair) s[start + i + 1] = ' ';
      if (stopAtLineBreak) {
        // The piece ends before the break, and the blanks left in its place are skipped further
        // down. A second line break directly after it starts the next call at i = 0 and gives an
        // empty piece, which keeps the empty line.
        piece = i;
        hardBreak = true;
        break;
      }
      // The break lies behind the blanks that replace it, so for a pair the next piece can begin
      // two characters on.
      lastBreak = i + (pair ? 2 : 1);
      if (pair) {
        prefix += QLatin1String("  ");
        ++i;
        continue;
      }
    } else if (c == ' ') {
      lastBreak = i;
    }
    // The whole prefix is measured each time, since kerning can make a string's width differ from
    // the sum of its characters.
    prefix += AnsiToQString(std::string_view(&c, 1));
    // Text that exactly fills the width is already broken. With 10 units a character and 60
    // available, "one two three" reaches 60 at the "w" (i = 5); the last break is 3, so "one" is
    // printed and the offset becomes 4. The min covers a line break that reaches the edge itself,
    // where lastBreak is i + 1; the max takes one character even when none fits, so that the
    // caller's loop moves on.
    if (metrics.horizontalAdvance(prefix) >= available) {
      // A word longer than the line is cut at the last character that fits.
      piece = lastBreak > 0 ? std::min(lastBreak, i) : std::max(i, 1);
      break;
    }
  }

  const std::string_view text(s.data() + start, piece);
  RaiseLineHeight(f, dc);
  if (RtfModeActive()) {
    // Blanks at the cut are not part of the piece, so one is written to keep the words apart when
    // RTF joins the pieces into a paragraph. Only a real line break ends the paragraph.
    if (!WriteRtfText(text) || (!hardBreak && !WriteRtfText(" ")) || !FlushRtfBuffer(true) ||
        (hardBreak && !WriteRtfControlWord("par")))
      job->cancelled = true;
  } else {
    DrawClipped(f, dc, kind, QRect(job->x, job->y, rightEdge - job->x, job->bottom - job->y), kPrintAlignLeft,
                text);
  }
  // Blanks at the cut are dropped, so the next piece starts with a character that is not one.
  // Trailing blanks alone count as used-up text.
  int next = start + piece;
  while (next < static_cast<int>(s.size()) && s[next] == ' ') ++next;
  *offset = next >= static_cast<int>(s.size()) ? -1 : next;
  return Cancelled();
}

void GetPrintPosition(int* x, int* y) {
  const PrintJob* job = CurrentPrintJob();
  if (x) *x = job ? job->x : 0;
  if (y) *y = job ? job->y : 0;
}

void SetPrintPosition(int x, int y) {
  if (PrintJob* job = CurrentPrintJob()) {
    job->x = x;
    job->y = y;
  }
}

void SetPrintColumn(const QFont* font, PrintDc* dc, int column) {
  if (PrintJob* job = CurrentPrintJob()) job->x = GetColumnX(font, dc, column);
}

// Column 0 is the left margin: with left 300 and an average width of 50, column 4 is at 500.
// Without a job the margin counts as 0.
int GetColumnX(const QFont* font, PrintDc* dc, int column) {
  const PrintJob* job = CurrentPrintJob();
  return (job ? job->left : 0) + column * AverageWidth(FontOf(font, dc), dc);
}

// Rounds down: 205 units at 10 a column are 20 columns.
int DeviceWidthToColumns(const QFont* font, PrintDc* dc, int width) {
  return width / AverageWidth(FontOf(font, dc), dc);
}

// Room for n characters as wide as "x" plus one spare, expressed in average widths: for n = 9, an
// "x" of 11 units and an average of 10, 110 / 10 gives 11 columns.
int MeasureColumnsForChars(PrintDc* dc, const QFont* font, int n) {
  const QFont f = FontOf(font, dc);
  const int x = QFontMetrics(f, dc->device).horizontalAdvance(QLatin1Char('x'));
  return DeviceWidthToColumns(&f, dc, (n + 1) * x);
}

int MeasureTextColumns(PrintDc* dc, const QFont* font, std::string_view text) {
  const QFont f = FontOf(font, dc);
  return DeviceWidthToColumns(&f, dc, TextWidth(f, dc, text));
}

void GetPrintMargins(int* left, int* right, int* top, int* bottom) {
  const PrintJob* job = CurrentPrintJob();
  if (left) *left = job ? job->left : 0;
  if (right) *right = job ? job->right : 0;
  if (top) *top = job ? job->top : 0;
  if (bottom) *bottom = job ? job->bottom : 0;
}

int GetPrintLineHeight() {
  const PrintJob* job = CurrentPrintJob();
  return job ? job->lineHeight : 0;
}

// Moves line by line, so a page break in the middle carries the remaining lines over to the new
// page.
int AdvancePrintLines(const QFont* font, PrintDc* dc, int kind, int n) {
  PrintJob* job = CurrentPrintJob();
  if (!job) return 1;
  RaiseLineHeight(FontOf(font, dc), dc);
  const bool paragraphs = n > 0;
  int stop = 0;
  for (int i = 0; i < std::abs(n) && !stop; ++i) {
    job->y += job->lineHeight;
    job->x = job->left;
    if (RtfModeActive() && paragraphs && (!FlushRtfBuffer(true) || !WriteRtfControlWord("par"))) return 1;
    // A line ending exactly at the bottom still fits: with bottom 1000 and height 100, y = 900
    // stays and 901 breaks.
    if (job->y + job->lineHeight > job->bottom && !job->cancelled) {
      stop = StartNewPrintPage(font, dc, kind);
      // Setting the flag ends the body through its next call. A preview stops this way too, once
      // the page after the shown one begins.
      job->cancelled = stop != 0;
    }
  }
  return stop;
}

int EnsurePrintLinesFit(const QFont* font, PrintDc* dc, int kind, int n) {
  PrintJob* job = CurrentPrintJob();
  if (!job) return 1;
  RaiseLineHeight(FontOf(font, dc), dc);
  const bool onlyReport = n < 0;
  // The extra line is the current one: with y 700, height 100 and bottom 1000, n = 2 just fits and
  // n = 3 does not.
  if (job->y + (std::abs(n) + 1) * job->lineHeight <= job->bottom) return 0;
  if (onlyReport) return 1;
  const int before = job->lineHeight;
  job->cancelled = StartNewPrintPage(font, dc, kind) != 0;
  // StartNewPrintPage zeroes the height and an RTF page prints no header that would raise it
  // again, so the earlier height returns.
  if (job->lineHeight == 0) job->lineHeight = before;
  return Cancelled();
}

int PrintFormattedTextInColumn(const QFont* font, PrintDc* dc, int kind, std::string_view text, int column,
                               int width, int flags) {
  PrintJob* job = CurrentPrintJob();
  if (!job) return 1;
  const QFont f = FontOf(font, dc);
  if (column >= 0) job->x = GetColumnX(&f, dc, column);
  RaiseLineHeight(f, dc);
  if (RtfModeActive()) return WriteRtfOrStop(text);
  // A column beyond the right limit is skipped without stopping the job.
  if (job->x >= job->right) return 0;
  const int span = width * AverageWidth(f, dc);
  // The box is cut at the right limit, but x then moves by the full span, so the next cell keeps
  // its place in the grid.
  DrawClipped(f, dc, kind, QRect(job->x, job->y, std::min(job->x + span, job->right) - job->x, LineHeightOf(f, dc)),
              flags, text);
  job->x += span;
  return Cancelled();
}

int PrintTextInColumn(const QFont* font, PrintDc* dc, int kind, std::string_view text, int column, int width) {
  // A negative column means column 0 here, while PrintFormattedTextInColumn would leave x where it
  // is.
  return PrintFormattedTextInColumn(font, dc, kind, text, std::max(column, 0), width, kPrintAlignLeft);
}

int PrintTextBlock(const QFont* font, PrintDc* dc, int kind, std::string_view text, int column, int width, int lines,
                   int flags) {
  PrintJob* job = CurrentPrintJob();
  if (!job) return 1;
  const QFont f = FontOf(font, dc);
  const int line = LineHeightOf(f, dc);
  // A block that would end exactly at the bottom also goes to a new page: y 800 with 2 lines of
  // 100 and bottom 1000 breaks. The block itself does not move y down.
  if (job->y + lines * line >= job->bottom) StartNewPrintPage(&f, dc, kind);
  job->x = GetColumnX(&f, dc, column);
  if (job->x >= job->right) return 0;
  if (RtfModeActive()) return Cancelled();
  const int span = width * AverageWidth(f, dc);
  DrawClipped(f, dc, kind, QRect(job->x, job->y, std::min(job->x + span, job->right) - job->x, lines * line),
              (flags & 0xFFFF) | (lines >= 2 ? kPrintWordBreak : 0), text);
  job->x += span;
  return Cancelled();
}

int ColumnFitsOnLine(const QFont* font, PrintDc* dc, int kind, int column, int width) {
  PrintJob* job = CurrentPrintJob();
  if (!job) return 0;
  const QFont f = FontOf(font, dc);
  // x is set whether or not the columns fit, and 0 is also the answer without a job.
  job->x = GetColumnX(&f, dc, column);
  return job->x < job->right && job->x + width * AverageWidth(f, dc) <= job->right ? 1 : 0;
}

int PrintTextInColumnTwoFonts(const QFont* measureFont, const QFont* drawFont, PrintDc* dc, int kind,
                              std::string_view text, int column, int width, int flags) {
  PrintJob* job = CurrentPrintJob();
  if (!job) return 1;
  const QFont measure = FontOf(measureFont, dc);
  job->x = GetColumnX(&measure, dc, column);
  RaiseLineHeight(measure, dc);
  if (RtfModeActive()) return WriteRtfOrStop(text);
  if (job->x >= job->right) return 0;
  const int span = width * AverageWidth(measure, dc);
  // The box has the measuring font's height and width, so a wider drawing font is clipped to its
  // cell and does not shift the columns after it.
  DrawClipped(FontOf(drawFont, dc), dc, kind,
              QRect(job->x, job->y, std::min(job->x + span, job->right) - job->x, LineHeightOf(measure, dc)), flags,
              text);
  job->x += span;
  return Cancelled();
}

// A 600 dpi printer gives 600 / 72 = 8.33, so 8. Very coarse devices and a null device give 1,
// which keeps font sizes above zero.
int UnitsPerPointOf(const QPaintDevice* device) {
  return device ? std::max(1, static_cast<int>(std::lround(device->logicalDpiY() / 72.0))) : 1;
}

// 10 points at 0.5 become 5, but at 0.3 they would be 3, so 10 is kept.
int ScaledPrintFontPoints(int points, double scale) {
  if (scale == 1.0) return points;
  const int scaled = static_cast<int>(std::lround(points * scale));
  return scaled >= 4 ? scaled : points;
}

QFont CreatePrintFont(int kind, QPaintDevice* device, bool bold, bool underline, bool italic, double scale) {
  const auto& s = UserRecordBuffer.user.printers[std::clamp(kind, 0, 3)];
  // The face may fill its field without a terminating zero, so the length is bounded by the field.
  const QString face = AnsiToQString(std::string_view(s.fontFace, strnlen(s.fontFace, sizeof s.fontFace)));
  QFont font(face.isEmpty() ? QString::fromLatin1(kDefaultPrintFace) : face);
  if (face.isEmpty()) font.setStyleHint(QFont::SansSerif);
  // Ligature glyphs reach PDF files as ligature characters ("ﬂ", "ﬁ"), which no
  // search for the letters finds; Latin text is printed glyph for letter.
  font.setStyleStrategy(QFont::PreferNoShaping);
  const int points = ScaledPrintFontPoints(s.fontPoints > 0 ? s.fontPoints : 10, scale);
  // The size is a whole multiple of the units per point that bodies also receive: 10 points at 8
  // units are 80 pixels.
  font.setPixelSize(std::max(1, points * UnitsPerPointOf(device)));
  font.setItalic((s.fontStyle & 2) || italic);
  font.setUnderline((s.fontStyle & 4) || underline);
  font.setWeight((s.fontStyle & 1) || bold ? QFont::Bold : QFont::Normal);
  return font;
}

QString PlainFontFamily(const QString& family) {
  // Matches a bracketed suffix at the end of the name, with the blanks before it; brackets
  // elsewhere stay. The expression is static so that it is compiled once.
  static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
  return QString(family).remove(foundry);
}

QColor PrintColourOfKind(int kind) {
  const int index = kind == 0 ? 0 : kind == 3 ? 2 : 1;
  // Colours are kept as 0x00BBGGRR.
  const uint32_t c = static_cast<uint32_t>(UserRecordBuffer.user.printColours[index]);
  // The lowest byte is red, so 0x00FF0000 gives blue.
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QPen CreatePrintPen(int kind, int width) { return QPen(PrintColourOfKind(kind), width, Qt::SolidLine); }

// Changes the colour alone and keeps the pen's width and style. The returned colour is meant for
// RestorePrintTextColor; without a painter it is an invalid QColor.
QColor SetPrintTextColor(QPainter* painter, int kind) {
  if (!painter) return QColor();
  const QColor previous = painter->pen().color();
  QPen pen = painter->pen();
  pen.setColor(PrintColourOfKind(kind));
  painter->setPen(pen);
  return previous;
}

void RestorePrintTextColor(QPainter* painter, const QColor& colour) {
  if (!painter) return;
  QPen pen = painter->pen();
  pen.setColor(colour);
  painter->setPen(pen);
}

void DrawHorizontalLineSegment(PrintDc* dc, const QPen* pen, int x1, int x2) {
  const PrintJob* job = CurrentPrintJob();
  if (!job || !dc->painter || !PrintDrawsNow()) return;
  QPainter& p = *dc->painter;
  p.save();
  if (pen) p.setPen(*pen);
  // The ends are held within the margins, while a null pen leaves the painter's own in use.
  p.drawLine(std::max(x1, job->left), job->y, std::min(x2, job->right), job->y);
  p.restore();
}

void DrawHorizontalRule(PrintDc* dc, const QPen* pen) {
  const PrintJob* job = CurrentPrintJob();
  if (job) DrawHorizontalLineSegment(dc, pen, job->left, job->right);
}

// Devices other than a QPrinter have no unprintable edge, so their offsets are 0. For a printer
// the width runs from the printable left edge to the paper's right edge: paper 5100 wide with an
// offset of 100 gives 4900 + 100 = 5000. Any output pointer may be null.
void GetPhysicalPageMetrics(QPaintDevice* device, int* offsetX, int* width, int* offsetY, int* height) {
  int ox = 0, oy = 0, w = device->width(), h = device->height();
  if (auto* printer = dynamic_cast<QPrinter*>(device)) {
    const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
    const QRectF page = printer->pageRect(QPrinter::DevicePixel);
    ox = static_cast<int>(page.left() - paper.left());
    oy = static_cast<int>(page.top() - paper.top());
    w = static_cast<int>(paper.width()) - ox;
    h = static_cast<int>(paper.height()) - oy;
  }
  if (offsetX) *offsetX = ox;
  if (width) *width = w;
  if (offsetY) *offsetY = oy;
  if (height) *height = h;
}
