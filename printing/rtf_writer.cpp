/*
 * Writes reports as RTF through a small byte buffer and runs the whole export, from measuring on a
 * printer to the finished or mailed file. One state object holds the open file, the blank owed
 * after a control word and the character format last written, so only one export can run at a
 * time. Text, braces and control words pass through PutRtfChar, which decides where the file's
 * lines may break. OpenRtfFile starts a replacement file; CloseRtfFile puts it in place and
 * AbandonRtfFile drops it. RunRtfExport writes the head and page header, then the job's body
 * writes through the same functions.
 */
#include "printing/rtf_writer.h"

#include "core/busy_windows.h"
#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "data/user_file_record.h"
#include "platform/codepage/cp1252.h"
#include "platform/files/file_replacement.h"
#include "printing/print_helpers.h"
#include "printing/print_mail.h"
#include "printing/printer_device.h"

#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

RtfTabStops RtfTabStopTable;

namespace {

constexpr int kTextNoPrinter = 214;
constexpr int kTextBusyWriting = 3615;
constexpr int kTextBusyCancel = 3616;
constexpr int kTextBusyMailFile = 3617;
constexpr int kTextBusyPage = 3618;
constexpr int kTextBusySending = 3630;
constexpr int kTextBusySendingFile = 3631;
constexpr int kTextCannotCreate = 3642;
// "The file %s could not be written completely. It has been removed."
constexpr int kTextWriteFailed = 33601;
// "Mail is not available. The file was kept as %s."
constexpr int kTextMailKept = 33602;

constexpr std::size_t kBufferSize = 1000;
// Once the buffer holds this much, the line ends at the next place a reader
// cannot take the line end for text: after a blank, of the text or delimiting a
// control word. Readers that take a line end inside a word for a blank split the
// word (after an \'hh escape most of all). The buffer is written out before it
// would pass 300 bytes, without a line end.
constexpr std::size_t kLineBreakAt = 100;
// PutRtfChar empties the buffer once it holds 299 bytes; the byte after them continues the same
// line of the file.
constexpr std::size_t kFlushAbove = 298;

struct RtfWriterState {
  // The file is written beside one of its name and takes its place only finished.
  std::unique_ptr<FileReplacement> replacement;
  // Borrowed from the replacement, which owns the stream; it is never closed here. Null means that
  // no RTF output is active.
  std::FILE* file = nullptr;
  // Stays set after the file is closed, until the next successful open, so the outcome can still
  // be asked for.
  bool writeFailed = false;
  std::vector<unsigned char> buffer;
  // A control word was written without the blank that ends it. The next text byte puts the blank
  // first; a further control word or a brace makes it needless.
  bool blankOwed = false;
  bool inControlWord = false;
  // The last byte put was a blank: a line may end after it.
  bool mayBreak = false;
  // From here to the colours: the format last written, kept so that only changes go into the file.
  std::string face;
  int points = 0;
  bool bold = false, underline = false, italic = false;
  int red = 0, green = 0, blue = 0;
  // The size WriteRtfParagraphReset uses when it is given 0 points.
  int defaultPoints = 10;
};
RtfWriterState rtf;

// An empty face and size 0 match no real setting, so the next format call writes both again. Bold,
// underline and italic off and black are taken as already in force and write nothing.
void ForgetCharacterState() {
  rtf.face.clear();
  rtf.points = 0;
  rtf.bold = rtf.underline = rtf.italic = false;
  rtf.red = rtf.green = rtf.blue = 0;
}

// A brace or a control word follows a control word without its blank.
int PutStructural(unsigned char byte) {
  rtf.blankOwed = false;
  rtf.inControlWord = true;
  const int ok = PutRtfChar(byte);
  rtf.inControlWord = false;
  return ok;
}

int PutBytes(std::string_view bytes) {
  for (const char c : bytes)
    if (!PutRtfChar(static_cast<unsigned char>(c))) return 0;
  return 1;
}

// Control words written as prepared bytes; no line break may split them.
int PutControlBytes(std::string_view bytes) {
  rtf.inControlWord = true;
  const int ok = PutBytes(bytes);
  rtf.inControlWord = false;
  return ok;
}

// A byte of 0x80 and above as \'hh: readers that take the file's bytes as 7-bit
// text lose them otherwise. The backslash ends a word before it, so no blank is
// owed, and no line break may split the four bytes.
int PutRtfHexByte(unsigned char byte) {
  // Example: byte 0xE9 has the halves 14 and 9 and is written as \'e9.
  static constexpr char kHex[] = "0123456789abcdef";
  rtf.blankOwed = false;
  const char escaped[] = {'\\', '\'', kHex[byte >> 4], kHex[byte & 0xF]};
  return PutControlBytes(std::string_view(escaped, sizeof escaped));
}

// Writes nothing when the state is already as wanted. Turning bold on gives \b, turning it off
// \b0.
int OnOffWord(const char* name, bool wanted, bool* known) {
  if (wanted == *known) return 1;
  *known = wanted;
  return wanted ? WriteRtfControlWord(name) : WriteRtfControlWord(name, true, 0);
}

void ColourOfKind(int kind, int* r, int* g, int* b) {
  const QColor c = PrintColourOfKind(kind);
  *r = c.red();
  *g = c.green();
  *b = c.blue();
}

// The face as readers know it: the family alone, without a foundry tag.
std::string FaceOf(const PrinterSetting& s) {
  // The face field may be full without a final zero, so the length is bounded by the field.
  const std::string_view stored(s.fontFace, strnlen(s.fontFace, sizeof s.fontFace));
  return QStringToAnsi(PlainFontFamily(AnsiToQString(stored)));
}

void RemoveWrittenFile(const std::string& path) {
  const QString name = AnsiToQString(path);
  if (QFileInfo(name).isFile()) QFile::remove(name);
}

// The negative sign makes the row height exact in RTF; a positive one would be a minimum. A font
// height of 40 without leading gives 45 with its eighth, so two lines at 200 dpi give -(2 * 45 *
// 1440 / 200) = -648.
int PointsToTwipsRow(const QFontMetrics& m, int lines, int dpiY) {
  const int height = m.height() + m.height() / 8 + std::max(0, m.leading());
  return -(lines * height * 1440 / std::max(1, dpiY));
}

}  // namespace

void ClearRtfTabStops() { std::memset(&RtfTabStopTable, 0, sizeof RtfTabStopTable); }
bool RtfModeActive() { return rtf.file != nullptr; }
bool RtfWriteFailed() { return rtf.writeFailed; }
int RtfDefaultPointSize() { return rtf.defaultPoints; }
void SetRtfDefaultPointSize(int points) { rtf.defaultPoints = points; }

// Refuses while another file is open, since both would share the one state.
bool OpenRtfFile(const std::string& path) {
  if (rtf.file) return false;
  rtf.replacement =
      std::make_unique<FileReplacement>(QFile::encodeName(AnsiToQString(path)).toStdString(), FileLinks::kFollow);
  rtf.file = rtf.replacement->Open() ? rtf.replacement->Stream() : nullptr;
  if (!rtf.file) {
    rtf.replacement.reset();
    return false;
  }
  rtf.writeFailed = false;
  rtf.buffer.clear();
  rtf.buffer.reserve(kBufferSize);
  rtf.blankOwed = rtf.inControlWord = rtf.mayBreak = false;
  ForgetCharacterState();
  return true;
}

bool CloseRtfFile() {
  if (!rtf.file) return false;
  // The answer can be ignored: a failed write stays recorded in writeFailed, and the next line
  // then skips the commit, so the unfinished file does not take its place.
  FlushRtfBuffer(true);
  if (rtf.writeFailed || !rtf.replacement->Commit()) rtf.writeFailed = true;
  AbandonRtfFile();
  return !rtf.writeFailed;
}

// Also the last step of a normal close, after the commit. The stream goes with the replacement, so
// the pointer is only cleared.
void AbandonRtfFile() {
  rtf.replacement.reset();
  rtf.file = nullptr;
  rtf.buffer.clear();
  rtf.buffer.shrink_to_fit();
}

// An empty buffer writes nothing, not even the line end asked for. Once a write has failed, every
// later flush answers 0 until a new file is opened.
int FlushRtfBuffer(bool lineEnd) {
  if (rtf.buffer.empty()) return rtf.writeFailed ? 0 : 1;
  if (lineEnd) {
    rtf.buffer.push_back('\r');
    rtf.buffer.push_back('\n');
    // The line end already ends a control word: a blank written after it would be
    // read as text.
    rtf.blankOwed = false;
  }
  // Every write is checked: a full disk must not pass for a finished file.
  if (!rtf.file || std::fwrite(rtf.buffer.data(), 1, rtf.buffer.size(), rtf.file) != rtf.buffer.size() ||
      std::fflush(rtf.file) != 0)
    rtf.writeFailed = true;
  // Cleared after a failure as well, so the buffer cannot grow on a full disk.
  rtf.buffer.clear();
  return rtf.writeFailed ? 0 : 1;
}

// The order matters: the owed blank goes first because it belongs to the word before, and it may
// itself be the place where the line ends.
int PutRtfChar(unsigned char byte) {
  if (rtf.blankOwed) {
    rtf.blankOwed = false;
    rtf.buffer.push_back(' ');
    rtf.mayBreak = true;
  }
  // Tested before the new byte is added, so the line ends right behind the blank. With 120 bytes
  // ending in a text blank, these are written with a line end and the byte starts the next line.
  if (rtf.mayBreak && rtf.buffer.size() >= kLineBreakAt && !FlushRtfBuffer(true)) return 0;
  if (rtf.buffer.size() + 2 > kFlushAbove + 2 && !FlushRtfBuffer(false)) return 0;
  rtf.buffer.push_back(byte);
  // A blank inside prepared control bytes is no place to end a line.
  rtf.mayBreak = byte == ' ' && !rtf.inControlWord;
  return 1;
}

// The blank is only owed, not written: \b followed by \i stays \b\i, while \b followed by the text
// x becomes \b x.
int WriteRtfControlWord(const char* name, bool hasParameter, double value) {
  rtf.blankOwed = false;
  std::string word = std::string("\\") + name;
  // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2.
  if (hasParameter) word += std::to_string(static_cast<long>(std::trunc(value)));
  const int ok = PutControlBytes(word);
  rtf.blankOwed = true;
  return ok;
}

// Escapes the three characters RTF reserves: a{b becomes a\{b. Line ends pass through as plain
// bytes, which RTF readers ignore; WriteRtfMultilineText is the one that turns them into
// paragraphs.
int WriteRtfText(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    int ok = 1;
    if (c == '\\' || c == '{' || c == '}') {
      ok = PutRtfChar('\\') && PutRtfChar(c);
    } else if (c >= 0x80) {
      ok = PutRtfHexByte(c);
    } else if (c == '\t') {
      ok = WriteRtfControlWord("tab");
    } else if (c == '\f') {
      ok = WriteRtfControlWord("page");
    } else {
      ok = PutRtfChar(c);
    }
    if (!ok) return 0;
  }
  return 1;
}

int WriteRtfUnicodeText(const QString& text) {
  for (const QChar ch : text) {
    const std::string ansi = QStringToAnsi(QString(ch));
    if (ansi != "?" || ch == QLatin1Char('?')) {
      if (!WriteRtfText(ansi)) return 0;
    } else {
      // Outside Windows-1252: the character's code as a signed 16-bit number, and
      // "?" for readers that do not know \u.
      if (!WriteRtfControlWord("u", true, static_cast<int16_t>(ch.unicode()))) return 0;
      // The number ends the word; no blank goes between it and its stand-in.
      rtf.blankOwed = false;
      if (!PutRtfChar('?')) return 0;
    }
  }
  return 1;
}

// CR LF, a lone CR and a lone LF each make one \par. The LF of a pair goes out as a plain byte,
// which readers skip, so the pair does not count twice.
int WriteRtfMultilineText(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    int ok = 1;
    if (c == '\\' || c == '{' || c == '}') {
      ok = PutRtfChar('\\') && PutRtfChar(c);
    } else if (c >= 0x80) {
      ok = PutRtfHexByte(c);
    } else if (c == '\r' || (c == '\n' && (i == 0 || text[i - 1] != '\r'))) {
      ok = WriteRtfControlWord("par");
    } else {
      ok = PutRtfChar(c);
    }
    if (!ok) return 0;
  }
  return 1;
}

// Nothing is escaped here: the caller must pass valid RTF, and a blank in it may be followed by a
// line end.
int WriteRtfRawText(std::string_view text) { return PutBytes(text); }

int BeginRtfGroup() {
  rtf.inControlWord = false;
  // The next format call inside the group writes its face and size again, even when they match
  // those before the brace.
  ForgetCharacterState();
  return PutStructural('{');
}

int EndRtfGroup() { return PutStructural('}'); }

int WriteRtfTabs(int n) {
  for (int i = 0; i < n; ++i)
    if (!WriteRtfControlWord("tab")) return 0;
  return 1;
}

// Writes only what differs from the last format. The face decides, not the index: another index
// with the same face writes no \f.
int SetRtfCharacterFormat(int fontIndex, std::string_view face, int points, bool bold, bool underline, bool italic,
                          int red, int green, int blue) {
  if (face != rtf.face) {
    if (!WriteRtfControlWord("f", true, fontIndex)) return 0;
    rtf.face = std::string(face);
  }
  if (points != rtf.points) {
    // RTF counts font sizes in half points, so 10 points give \fs20.
    if (!WriteRtfControlWord("fs", true, points * 2)) return 0;
    rtf.points = points;
  }
  if (!OnOffWord("b", bold, &rtf.bold) || !OnOffWord("ul", underline, &rtf.underline) ||
      !OnOffWord("i", italic, &rtf.italic))
    return 0;
  if (red != rtf.red || green != rtf.green || blue != rtf.blue) {
    // The colour table holds the one colour of the kind.
    if (!WriteRtfControlWord("cf", true, 0)) return 0;
    rtf.red = red;
    rtf.green = green;
    rtf.blue = blue;
  }
  return 1;
}

int SetRtfFontForPrintKind(int kind, bool bold, bool underline, bool italic) {
  // The clamp keeps the kind inside the printer settings; the export's font table has a single
  // font, hence index 0 below.
  const auto& s = UserRecordBuffer.user.printers[std::clamp(kind, 0, 3)];
  int r, g, b;
  ColourOfKind(kind, &r, &g, &b);
  return SetRtfCharacterFormat(0, FaceOf(s), s.fontPoints, bold, underline, italic, r, g, b);
}

// A negative index or size resets the paragraph alone and leaves the font. Size 0 takes the
// default, so with 10 points it writes \fs20.
int WriteRtfParagraphReset(int fontIndex, int points) {
  if (!WriteRtfControlWord("pard")) return 0;
  if (fontIndex < 0 || points < 0) return 1;
  return WriteRtfControlWord("f", true, fontIndex) &&
         WriteRtfControlWord("fs", true, 2 * (points == 0 ? rtf.defaultPoints : points));
}

// The alignment word must come before its \tx, because it applies to the next stop: a right stop
// at 2160 twips gives \tqr\tx2160. Counts above the table's size are cut.
int WriteRtfTabStops(int defaultTab, int count, const RtfTabStops& stops) {
  if (!WriteRtfControlWord("deftab", true, defaultTab)) return 0;
  for (int i = 0; i < std::min(count, kRtfMaxTabStops); ++i) {
    if (stops.right[i] && !WriteRtfControlWord("tqr")) return 0;
    if (stops.centre[i] && !WriteRtfControlWord("tqc")) return 0;
    if (!WriteRtfControlWord("tx", true, stops.positions[i])) return 0;
  }
  return WriteRtfControlWord("ql");
}

int WriteRtfParagraphTabs(int defaultTab, int count, const RtfTabStops& stops) {
  return WriteRtfParagraphReset(0, 0) && WriteRtfTabStops(defaultTab, count, stops);
}

std::string RtfFontFamilyWord(std::string_view face) {
  const QString name = AnsiToQString(face);
  struct Known {
    const char* face;
    const char* family;
  };
  // The faces printers have always offered, by the family their makers gave them.
  static constexpr Known kKnown[] = {
      {"Arial", "swiss"},          {"Helvetica", "swiss"},        {"Helv", "swiss"},
      {"Liberation Sans", "swiss"}, {"DejaVu Sans", "swiss"},      {"Tahoma", "swiss"},
      {"Verdana", "swiss"},        {"MS Sans Serif", "swiss"},    {"Times New Roman", "roman"},
      {"Times", "roman"},          {"Tms Rmn", "roman"},          {"Liberation Serif", "roman"},
      {"DejaVu Serif", "roman"},   {"Georgia", "roman"},          {"MS Serif", "roman"},
      {"Courier New", "modern"},   {"Courier", "modern"},         {"Liberation Mono", "modern"},
      {"DejaVu Sans Mono", "modern"}, {"Lucida Console", "modern"}, {"Comic Sans MS", "script"},
      {"Script", "script"},        {"Symbol", "decor"},           {"Wingdings", "decor"}};
  for (const Known& k : kKnown)
    if (name.compare(QLatin1String(k.face), Qt::CaseInsensitive) == 0) return k.family;
  // A face not in the table is judged by the installed fonts: fixed pitch counts as modern,
  // everything else as nil.
  if (QFontDatabase::hasFamily(name)) return QFontDatabase::isFixedPitch(name) ? "modern" : "nil";
  return "nil";
}

int WriteRtfFontAndColorTables(std::string_view face, std::string_view familyWord, int red, int green, int blue) {
  if (!BeginRtfGroup() || !WriteRtfControlWord("fonttbl") || !BeginRtfGroup() || !WriteRtfControlWord("f", true, 0))
    return 0;
  // Prepared bytes owe no blank, so the one that ends the family word is put by hand. Arial gives
  // {\fonttbl{\f0 \fswiss Arial;}}.
  if (!PutControlBytes("\\f" + std::string(familyWord)) || !PutRtfChar(' ') || !WriteRtfText(face) || !PutRtfChar(';') ||
      !EndRtfGroup() || !EndRtfGroup())
    return 0;
  if (!BeginRtfGroup()) return 0;
  // The single colour becomes entry 0, which \cf0 selects. With 255 for each part the text takes
  // 34 characters, well within the buffer.
  char colours[64];
  std::snprintf(colours, sizeof colours, "\\colortbl\\red%d\\green%d\\blue%d;", red, green, blue);
  return PutControlBytes(colours) && EndRtfGroup();
}

int WriteRtfMargins(int left, int right, int top, int bottom) {
  return WriteRtfControlWord("margl", true, left) && WriteRtfControlWord("margr", true, right) &&
         WriteRtfControlWord("margt", true, top) && WriteRtfControlWord("margb", true, bottom);
}

// There are 1440 twips to the inch: 600 units at 300 dpi give 2880. The product is taken in 64
// bits so that large widths do not overflow.
int DeviceUnitsToTwips(PrintDc* dc, int units, int axis) {
  const int dpi = axis == 1 ? dc->device->logicalDpiX() : axis == 2 ? dc->device->logicalDpiY() : 300;
  return static_cast<int>(static_cast<long long>(units) * 1440 / std::max(1, dpi));
}

// A column is the font's average character width: 30 columns of 10 units at 200 dpi give 30 * 10 *
// 1440 / 200 = 2160 twips. Without a font the application's default one is measured.
int ColumnsToTwips(PrintDc* dc, const QFont* font, int columns) {
  const QFont f = font ? *font : QFont();
  const int average = QFontMetrics(f, dc->device).averageCharWidth();
  return static_cast<int>(static_cast<long long>(columns) * average * 1440 / std::max(1, dc->device->logicalDpiX()));
}

// The way back from ColumnsToTwips, rounding down: 2160 twips at 200 dpi are 300 units, or 30
// columns of 10.
int TwipsToColumns(PrintDc* dc, const QFont* font, int twips) {
  const QFont f = font ? *font : QFont();
  const int average = std::max(1, QFontMetrics(f, dc->device).averageCharWidth());
  return static_cast<int>(static_cast<long long>(twips) * dc->device->logicalDpiX() / 1440 / average);
}

int GetRtfCenterTab(PrintDc* dc) {
  const PrintJob* job = CurrentPrintJob();
  return job ? DeviceUnitsToTwips(dc, (job->right - job->left) / 2, 1) : 0;
}

// Stays 200 twips inside the print width: 1600 units at 200 dpi give 11520 - 200 = 11320. Without
// a running job it is 0.
int GetRtfRightTab(PrintDc* dc) {
  const PrintJob* job = CurrentPrintJob();
  return job ? DeviceUnitsToTwips(dc, job->right - job->left, 1) - 200 : 0;
}

// Opens a row; its cells follow through WriteRtfCell, and EndRtfTableRow must close it. The edges
// are the right ends of the cells in columns from the row's start, so they must increase. Without
// edges one cell spans the print width.
int WriteRtfTableRowStart(PrintDc* dc, const QFont* font, int lines, const int* edges, int count, bool headerRow) {
  const QFont f = font ? *font : QFont();
  const QFontMetrics m(f, dc->device);
  if (!WriteRtfControlWord("trowd")) return 0;
  // Readers repeat a row marked this way at the top of each page the table runs on to.
  if (headerRow && !WriteRtfControlWord("trhdr")) return 0;
  if (lines > 0 && !WriteRtfControlWord("trrh", true, PointsToTwipsRow(m, lines, dc->device->logicalDpiY())))
    return 0;
  if (edges && count > 0) {
    for (int i = 0; i < count; ++i) {
      const long long twips =
          static_cast<long long>(edges[i]) * m.averageCharWidth() * 1440 / std::max(1, dc->device->logicalDpiX());
      if (!WriteRtfControlWord("cellx", true, static_cast<double>(twips))) return 0;
    }
  } else {
    const PrintJob* job = CurrentPrintJob();
    if (!WriteRtfControlWord("cellx", true, job ? DeviceUnitsToTwips(dc, job->right - job->left, 1) : 0)) return 0;
  }
  return WriteRtfControlWord("pard") && WriteRtfControlWord("intbl");
}

// Line breaks in the text become paragraphs inside the cell; \cell ends it.
int WriteRtfCell(std::string_view text) { return WriteRtfMultilineText(text) && WriteRtfControlWord("cell"); }

int WriteRtfTextParagraph(std::string_view text) {
  return WriteRtfMultilineText(text) && WriteRtfControlWord("par");
}

int EndRtfTableRow() {
  return WriteRtfParagraphReset(0, 0) && WriteRtfControlWord("intbl") && WriteRtfControlWord("row");
}

// Needs a current print job and a path. Once the file has been opened, every way out empties the
// caller's path; when it cannot be opened, the path is kept.
int RunRtfExport(const PrintJobRequest& request) {
  PrintJob* job = CurrentPrintJob();
  if (!job || !request.rtfPath) return 1;
  job->cancelled = false;
  std::string& path = *request.rtfPath;
  const int kind = std::clamp(request.kind, 0, 3);
  int red, green, blue;
  ColourOfKind(kind, &red, &green, &blue);

  if (!OpenRtfFile(path)) {
    ShowInfoMessage(kTextCannotCreate, path.c_str());
    return 1;
  }
  bool busyStarted = false;
  std::optional<QFont> ownFont;
  // A font the caller already holds is used and left in place. One made here goes into the same
  // holder and is taken out again before the export ends.
  std::optional<QFont>* holder = request.fontHolder ? request.fontHolder : &ownFont;
  bool exportOwnsFont = false;
  std::unique_ptr<QPrinter> printer;
  const HWND frame = GetMainFrameWindow();

  // A file of that name from before stays as it was.
  auto failure = [&](int message) {
    // Undoes whatever has been set up so far, so it can be called from any step after the open.
    // The message needs the path and must come before the clear; message 0 shows nothing.
    AbandonRtfFile();
    if (message) ShowInfoMessage(message, path.c_str());
    path.clear();
    if (exportOwnsFont) holder->reset();
    if (request.owner) EnableWindow(request.owner, true);
    if (request.disableMainFrame && frame) EnableWindow(frame, true);
    if (busyStarted) EndBusyForWindow(HWND());
    rtf.defaultPoints = 10;
    return 1;
  };

  auto& setting = UserRecordBuffer.user.printers[kind];
  ConvertMetricPrintSettings(kind);
  job->pageNumber = 1;
  // This printer only supplies resolution, page size and font measures; the output itself goes to
  // the file.
  printer = CreatePrinterDeviceContext(setting, request.draft, false, PrinterPurpose::kMeasure);
  if (!printer) {
    ShowInfoMessage(kTextNoPrinter);
    return failure(0);
  }
  job->dcFromDeviceMode = true;
  if (ComputePrintArea(printer.get(), kind, nullptr, nullptr)) return failure(0);
  job->unitsPerPoint = UnitsPerPointOf(printer.get());
  if (!holder->has_value()) {
    *holder = CreatePrintFont(kind, printer.get(), false, false, false, 1.0);
    exportOwnsFont = true;
  }

  if (request.owner) EnableWindow(request.owner, false);
  if (request.disableMainFrame && frame) EnableWindow(frame, false);
  BeginBusy(request.owner, nullptr, 1, 7);
  busyStarted = true;
  SetBusyPeriod(1);
  SetBusyText(1, GetText(kTextBusyWriting));
  SetBusyText(2, GetText(kTextBusyCancel));
  if (request.mode == kPrintRtfByMail) {
    SetBusyText(3, GetText(kTextBusyMailFile));
  } else {
    SetBusyText(3, QStringToAnsi(QFileInfo(AnsiToQString(path)).fileName().toLower()).c_str());
  }
  SetBusyText(4, FormatText(GetText(kTextBusyPage), 1).c_str());

  // The head goes on one line of the file: its flushes add no line end.
  PrintDc dc{nullptr, printer.get()};
  std::string face = FaceOf(setting);
  // A setting without a face prints in the device's own font: the file names it.
  if (face.empty()) face = QStringToAnsi(PlainFontFamily(QFontInfo(**holder).family()));
  // The setting is a reference into the user's record, so the 10 points stay there and
  // SetRtfFontForPrintKind finds the same size while the body prints.
  if (setting.fontPoints == 0) setting.fontPoints = 10;
  // Code page 1252 is declared because the \'hh escapes carry Windows-1252 bytes.
  bool ok = BeginRtfGroup() && WriteRtfControlWord("rtf", true, 1) && WriteRtfControlWord("ansi") &&
            WriteRtfControlWord("ansicpg", true, 1252) &&
            FlushRtfBuffer(false) &&
            WriteRtfFontAndColorTables(face, RtfFontFamilyWord(face), red, green, blue) && FlushRtfBuffer(false);
  if (ok) {
    int offsetX, width, offsetY, height;
    GetPhysicalPageMetrics(printer.get(), &offsetX, &width, &offsetY, &height);
    // The margins are hundredths of an inch, so 75 gives 75 * 1440 / 100 = 1080 twips.
    ok = WriteRtfControlWord("paperw", true, DeviceUnitsToTwips(&dc, width + offsetX, 1)) &&
         WriteRtfControlWord("paperh", true, DeviceUnitsToTwips(&dc, height + offsetY, 2)) &&
         (!setting.landscape || WriteRtfControlWord("landscape")) && FlushRtfBuffer(false) &&
         WriteRtfMargins(setting.leftMargin * 1440 / 100, setting.rightMargin * 1440 / 100,
                         setting.topMargin * 1440 / 100, setting.bottomMargin * 1440 / 100) &&
         FlushRtfBuffer(false);
  }
  if (ok) {
    // Paragraph resets with size 0 now return to the report's own size; both ways out set it back
    // to 10.
    rtf.defaultPoints = setting.fontPoints;
    ok = SetRtfCharacterFormat(0, face, setting.fontPoints, false, false, false, red, green, blue) &&
         FlushRtfBuffer(false);
  }
  // The body runs only when the page header did not ask to stop. Its result is not used: a cancel
  // shows in the job, and a failed write is found when the file is closed.
  if (ok && PrintPageHeader(&dc, **holder, kind) == 0 && job->body)
    job->body(&dc, kind, job->unitsPerPoint, **holder, job->parameters);
  if (exportOwnsFont) holder->reset();
  // Cleared so that a later failure does not empty the holder a second time.
  exportOwnsFont = false;
  printer.reset();
  // Closes the group opened in front of \rtf1; without it the file would be incomplete.
  if (ok) ok = EndRtfGroup() != 0;
  if (!ok) return failure(kTextWriteFailed);
  // A cancelled file never takes the place of one of its name.
  const bool cancelled = job->cancelled;
  if (cancelled)
    AbandonRtfFile();
  else if (!CloseRtfFile())
    return failure(kTextWriteFailed);

  if (request.mode == kPrintRtfByMail && !cancelled) {
    SetBusyText(1, GetText(kTextBusySending));
    SetBusyText(3, GetText(kTextBusySendingFile));
    SetBusyText(4, "");
    // A true answer means the user cancelled while the file was waiting to be sent; it is then
    // removed further down.
    if (!PumpBusyMessages()) {
      const PrintMailSeam& mail = GetPrintMailSeam();
      // A file the mail layer did not take is kept, so that nothing written is lost.
      if (mail.sendFile && mail.sendFile(GetBusyWindow(), path))
        RemoveWrittenFile(path);
      else
        ShowInfoMessage(kTextMailKept, path.c_str());
    } else {
      job->cancelled = true;
    }
  }
  // Only for a cancel during the mail step. After an earlier cancel the new file never took its
  // name, so a file found there is the old one and must stay.
  if (job->cancelled && !cancelled && !path.empty()) RemoveWrittenFile(path);
  if (request.owner) EnableWindow(request.owner, true);
  if (request.disableMainFrame && frame) EnableWindow(frame, true);
  EndBusyForWindow(HWND());
  path.clear();
  rtf.defaultPoints = 10;
  // A cancelled export answers 1 just as a failed one does, which also ends a run of copies.
  return job->cancelled ? 1 : 0;
}
