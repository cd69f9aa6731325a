#pragma once
// The RTF writer: a print job written as a Rich Text Format file instead of pages.
// While an export runs the whole print engine is in RTF mode (RtfModeActive): the
// print helpers and report bodies write text, paragraph marks, tab stops, table rows
// and character formats through the operations below instead of drawing. Nothing is
// kept as a document: control words and text stream through a small buffer into
// the file. Measuring (tab stops, cell edges) still uses the printer the job would
// have used.
//
// Texts are Windows-1252 bytes and go into the file as they are under \ansi;
// QString texts keep what Windows-1252 holds and write the rest as \uN? words.
// Every writing operation returns non-zero on success and 0 when the file could not
// be written; callers stop at the first failure.

#include "printing/print_job.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kRtfMaxTabStops = 25;
inline constexpr int kRtfDefaultTab = 720;

// The tab-stop table callers fill before a paragraph: positions in twips.
struct RtfTabStops {
  int32_t positions[kRtfMaxTabStops];
  bool centre[kRtfMaxTabStops];
  bool right[kRtfMaxTabStops];
};
extern RtfTabStops RtfTabStopTable;
void ClearRtfTabStops();

// Whether an export is writing (the RTF mode every print operation tests).
bool RtfModeActive();

// Opens the file (replacing one of the same name) and the buffer; false when the file
// cannot be made. CloseRtfFile flushes with a line end and closes; false when any
// write of the file failed.
bool OpenRtfFile(const std::string& path);
bool CloseRtfFile();
// Drops the file being written: one of its name from before stays as it was.
void AbandonRtfFile();
// Whether a write of the open file has failed.
bool RtfWriteFailed();

int PutRtfChar(unsigned char byte);
int FlushRtfBuffer(bool lineEnd);
int WriteRtfControlWord(const char* name, bool hasParameter = false, double value = 0);
int WriteRtfText(std::string_view text);
int WriteRtfUnicodeText(const QString& text);
int WriteRtfMultilineText(std::string_view text);
int WriteRtfRawText(std::string_view text);
int BeginRtfGroup();
int EndRtfGroup();
int WriteRtfTabs(int n);

int SetRtfCharacterFormat(int fontIndex, std::string_view face, int points, bool bold, bool underline, bool italic,
                          int red, int green, int blue);
int SetRtfFontForPrintKind(int kind, bool bold, bool underline, bool italic);
// \pard, and with both arguments 0 or more \f and \fs (0 points: the default size).
int WriteRtfParagraphReset(int fontIndex, int points);
int WriteRtfTabStops(int defaultTab, int count, const RtfTabStops& stops);
int WriteRtfParagraphTabs(int defaultTab, int count, const RtfTabStops& stops);
// The family word of a face: "swiss", "roman", "modern", ... or "nil" when the face
// is unknown here.
std::string RtfFontFamilyWord(std::string_view face);
int WriteRtfFontAndColorTables(std::string_view face, std::string_view familyWord, int red, int green, int blue);
int WriteRtfMargins(int left, int right, int top, int bottom);
// The default point size (the kind's point size during an export, else 10).
int RtfDefaultPointSize();
void SetRtfDefaultPointSize(int points);

// Column edges are right edges in character columns from the left margin; none: one
// cell across the print area.
int WriteRtfTableRowStart(PrintDc* dc, const QFont* font, int lines, const int* edges, int count, bool headerRow);
int WriteRtfCell(std::string_view text);
int WriteRtfTextParagraph(std::string_view text);
int EndRtfTableRow();

// Axis 1 across, 2 down, anything else at 300 units to the inch.
int DeviceUnitsToTwips(PrintDc* dc, int units, int axis);
int ColumnsToTwips(PrintDc* dc, const QFont* font, int columns);
int TwipsToColumns(PrintDc* dc, const QFont* font, int twips);
int GetRtfCenterTab(PrintDc* dc);
int GetRtfRightTab(PrintDc* dc);

// Writes the job of the request (already in CurrentPrintJob) to request.rtfPath: 0
// when the document was written, non-zero when it failed or was cancelled (the
// file is then removed). Mode 3 mails it; a file that could not be mailed stays and
// the user is told where.
int RunRtfExport(const PrintJobRequest& request);
