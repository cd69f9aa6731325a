#pragma once
// The small operations every report body prints through, on the current print job.
// Each works the same on paper, in the print preview (measured on the printer, drawn
// only on the page shown) and in RTF files (written through rtf_writer.h instead of
// drawn). Text helpers take the font to use (null: the one in use stays), the job's
// PrintDc and the print kind, whose colour the text is drawn in, and return the
// job's cancelled flag. Columns are average character widths of the font given.
// Texts are Windows-1252 bytes.

#include "printing/print_job.h"

#include <QColor>
#include <QPen>

#include <string>
#include <string_view>

class QPaintDevice;

// Text-drawing flags.
inline constexpr int kPrintAlignLeft = 0;
inline constexpr int kPrintAlignCentre = 1;
inline constexpr int kPrintAlignRight = 2;
inline constexpr int kPrintWordBreak = 0x10;

int PrintText(const QFont* font, PrintDc* dc, int kind, std::string_view text);
// PrintText (when a text is given), then one line down unless cancelled.
int PrintTextLine(const QFont* font, PrintDc* dc, int kind, const char* text);
// Drawn with `flags` in (left, y, right, y + lineHeight); x stays.
int PrintFormattedText(const QFont* font, PrintDc* dc, int kind, std::string_view text, int flags);
int PrintFormattedTextLine(const QFont* font, PrintDc* dc, int kind, std::string_view text, int flags);
// Prints the piece of `buffer` from *offset that fits on the line (widthColumns 0: to
// the right margin) and moves *offset past it, to -1 when the text is used up. Line
// breaks in the buffer become blanks; with stopAtLineBreak they end a piece.
int PrintWrappedTextPiece(const QFont* font, PrintDc* dc, int kind, bool stopAtLineBreak, std::string* buffer,
                          int widthColumns, int* offset);

void GetPrintPosition(int* x, int* y);
void SetPrintPosition(int x, int y);
void SetPrintColumn(const QFont* font, PrintDc* dc, int column);
int GetColumnX(const QFont* font, PrintDc* dc, int column);
int DeviceWidthToColumns(const QFont* font, PrintDc* dc, int width);
int MeasureColumnsForChars(PrintDc* dc, const QFont* font, int n);
int MeasureTextColumns(PrintDc* dc, const QFont* font, std::string_view text);
void GetPrintMargins(int* left, int* right, int* top, int* bottom);
int GetPrintLineHeight();

// n lines down (negative: |n| lines without RTF paragraph marks), starting a new page
// when the next line would pass the bottom; 1 when a page break said stop.
int AdvancePrintLines(const QFont* font, PrintDc* dc, int kind, int n);
// Starts a new page unless n more lines fit (negative n: only says whether they fit,
// 1 when not).
int EnsurePrintLinesFit(const QFont* font, PrintDc* dc, int kind, int n);

int PrintTextInColumn(const QFont* font, PrintDc* dc, int kind, std::string_view text, int column, int width);
// Column negative: x stays.
int PrintFormattedTextInColumn(const QFont* font, PrintDc* dc, int kind, std::string_view text, int column,
                               int width, int flags);
// A box of `lines` lines (word-wrapped when 2 or more), on a new page when it would
// not fit; nothing in RTF files.
int PrintTextBlock(const QFont* font, PrintDc* dc, int kind, std::string_view text, int column, int width,
                   int lines, int flags);
// Sets x to the column; 1 when `width` columns from there fit left of the right limit.
int ColumnFitsOnLine(const QFont* font, PrintDc* dc, int kind, int column, int width);
// Box and move measured in `measureFont`, text drawn in `drawFont` (bold headings on
// the body's grid).
int PrintTextInColumnTwoFonts(const QFont* measureFont, const QFont* drawFont, PrintDc* dc, int kind,
                              std::string_view text, int column, int width, int flags);

// The kind's font at its point size; a scale other than 1.0 changes the size only
// when the scaled size is 4 points or more. Style bits of the setting and the
// arguments add up. The size is in device units of `device` (the reference printer
// while previewing).
// A setting that names no face prints in the plain sans-serif face.
QFont CreatePrintFont(int kind, QPaintDevice* device, bool bold, bool underline, bool italic, double scale);
inline constexpr const char* kDefaultPrintFace = "Sans Serif";
// A family name without the foundry the font system adds when two makers' fonts
// share the name ("C059 [UKWN]" is "C059").
QString PlainFontFamily(const QString& family);
// Device units per point: the device's vertical dots per inch over 72, rounded.
int UnitsPerPointOf(const QPaintDevice* device);
// The point size CreatePrintFont uses.
int ScaledPrintFontPoints(int points, double scale);

// The kind's print colour: kind 0 colour 0, kinds 1 and 2 colour 1, kind 3 colour 2.
QColor PrintColourOfKind(int kind);
QPen CreatePrintPen(int kind, int width);
// Sets the kind's colour; returns the colour it replaced.
QColor SetPrintTextColor(QPainter* painter, int kind);
void RestorePrintTextColor(QPainter* painter, const QColor& colour);
// A rule at y from the left to the right limit; nothing in RTF files.
void DrawHorizontalRule(PrintDc* dc, const QPen* pen);
void DrawHorizontalLineSegment(PrintDc* dc, const QPen* pen, int x1, int x2);
// Offsets of the printable area and the physical page less the offsets.
void GetPhysicalPageMetrics(QPaintDevice* device, int* offsetX, int* width, int* offsetY, int* height);
