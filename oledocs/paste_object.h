#pragma once
// The Paste Object dialog (192, the program's own template) and the main frame's
// drop target: what the clipboard holds, or what is dropped on the main window,
// becomes a document or a note of the current Address Book entry. A document goes
// in through the same operation as the command language's "InsertOLEDocument"
// (AddDocumentCommand) and a note through the notes library's insert, which
// check the user's rights themselves; a drop is put on the clipboard first, so
// both ways end in the same clipboard paste.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QString>

#include "platform/ui/window_handle.h"

class QMimeData;

inline constexpr int kPasteObjectTemplate = 192;
// The program's own dialog module.
inline constexpr const char* kPasteObjectModuleFile = "CRVWIN.res";

// Bitmap 403 of the resource module sits in the dialog's lower left corner:
// kPasteCornerLeft pixels from the left, its top kPasteCornerAbove above the
// bottom, black left out; the label that shows it is named kPasteCornerName.
inline constexpr uint32_t kPasteCornerBitmap = 403;
inline constexpr int kPasteCornerLeft = 12;
inline constexpr int kPasteCornerAbove = 31;
inline constexpr uint32_t kPasteCornerSeeThrough = 0xFF000000;
inline constexpr const char* kPasteCornerName = "PasteCornerPicture";
// The program's own icons for a program and a file (named icons of the resource
// module).
inline constexpr const char* kPasteProgramIcon = "DEFAULTAPP";
inline constexpr const char* kPasteFileIcon = "DEFAULTDOC";

// Texts and messages.
inline constexpr int kNoCurrentEntryText = 34417;
inline constexpr int kServerText = 34418;
inline constexpr int kFileInformationText = 34420;
inline constexpr int kNoteTooLongText = 34422;
inline constexpr int kClipboardChangedText = 34423;
inline constexpr int kNoObjectInformationText = 34424;
inline constexpr int kPasteCaptionText = 34425;
inline constexpr int kPasteNoteText = 34426;
inline constexpr int kPasteDocumentText = 34427;
inline constexpr int kUntitledDocumentText = 34428;

// What the paste would make.
enum PasteMode : int {
  kPasteNothing = 0,
  kPasteObject = 1,        // an object as a document
  kPasteFile = 2,          // a file as a document
  kPasteText = 3,          // text as a note
  kPasteObjectOrText = 4,  // an object as a document, or its text as a note
};
// Whether the object may be linked.
enum PasteLinkOption : int { kLinkOrEmbed = 1, kEmbedOnly = 2, kLinkOnly = 3 };

// The longest note; a longer text is cut to it (message 34422).
inline constexpr int kLongestPastedNote = 9215;
inline constexpr int kLongestPastedName = 30;

// The icon beside a line of the dialog's list: none, the program that opens
// the object or file, the file's own, or the system's information icon.
enum PasteLineIcon : int { kNoLineIcon = 0, kProgramLineIcon, kFileLineIcon, kInformationLineIcon };

// What the data on offer would make, and the lines that describe it.
struct PasteExamination {
  int mode = kPasteNothing;
  int linkOption = kLinkOrEmbed;
  std::string fileName;     // the first dropped file
  std::string noteText;     // Windows-1252, cleaned and cut
  bool textCut = false;     // the text was longer than a note
  std::vector<std::string> lines;
  std::vector<PasteLineIcon> icons;  // one per line
};
// mayAddDocuments and mayAddNotes say which formats count at all.
PasteExamination ExaminePasteData(const QMimeData& data, bool mayAddDocuments, bool mayAddNotes);

// A pasted text as a note keeps: every character of the program's code page,
// with control characters other than carriage return and line feed turned into
// blanks; at most kLongestPastedNote characters (*cut says whether it was cut).
std::string CleanPastedText(const QString& text, bool* cut);
// 1234567 → "1,234,567".
std::string GroupedDecimal(uint64_t value);
// The line of text 34420 for a file.
std::string FileInformationLine(uint64_t size, const QDateTime& modified);

// The program's own automation objects the dialog stores through, as another
// program would, so that the command layer's checks and the entry's fields are
// those every client gets. The automation layer fills it (installed by the
// shell); without it (this library's own tests) the dialog reads the entry and
// stores the note or document itself. Each may be empty.
struct PasteObjectAutomation {
  // GetSecurityStatus: the owner controls show only while it is on.
  std::function<bool()> securityOn;
  // GetFieldValue of the current entry (Windows-1252).
  std::function<std::string(const char* field)> fieldValue;
  // AddNote (text, private flag, owner) and AddOLEDocument (source keyword, file,
  // name, private, activate, icon, link, owner), each followed by the yields that
  // let the posted work run; the command's last error, 0 when stored. dialog: the
  // dialog that hands the command over while it is up.
  std::function<int(HWND dialog, const std::string& text, int privateFlag, const std::string& owner)> addNote;
  std::function<int(HWND dialog, const std::vector<std::string>& arguments)> addDocument;
};
void SetPasteObjectAutomation(PasteObjectAutomation automation);
const PasteObjectAutomation& GetPasteObjectAutomation();

// How a paste or drop ended.
struct PasteOutcome {
  bool accepted = false;  // the dialog ended with OK
  bool stored = false;    // a document or note was written
  bool file = false;       // a file went in, embedded or linked: its source stays
};
// Runs the dialog for the clipboard (data null) or dropped data. Message 34417
// and no dialog without a current entry of a kind that takes documents.
PasteOutcome RunPasteObjectDialog(HWND owner, const QMimeData* dropped);
// Command 10319: 1 when the dialog ended with OK.
int PasteObjectForEntry(HWND owner);

// ---- The main frame's drop target -------------------------------------------------

enum class DropEffect { kNone, kCopy, kMove };

// What the drop target asks of the program beyond the entry and the rights:
// whether the main frame shows the company library, a print preview is up, or a
// keystroke macro plays. The shell fills it in; each may be empty (never).
struct DropRefusals {
  std::function<bool()> libraryShown;
  std::function<bool()> previewShown;
  std::function<bool()> macroPlaying;
};
void SetDropRefusals(DropRefusals refusals);

class OleDropTarget {
 public:
  // Remembers the frame and takes its drops.
  static void Register(HWND frame);
  // The effect a drag over the frame gets: none when refused, else copy with
  // Ctrl held and move without; a file is always copied.
  static DropEffect DragEnter(HWND frame, const QMimeData& data, bool controlDown);
  // The effect of the drop: none unless a document or note was stored; never
  // move for a file, linked or embedded, whose source must stay.
  static DropEffect Drop(HWND frame, const QMimeData& data, DropEffect entered);
};
