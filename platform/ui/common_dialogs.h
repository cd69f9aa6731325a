#pragma once
// The common dialogs: open and save file, colour, font and print set-up. Each is
// modal (the event loop keeps running) and answers nothing when cancelled. While a
// CommonDialogSink is set, no dialog is shown and the sink answers: tests drive
// every dialog this way.
//
// File filters use the class library's form: pairs of description and patterns
// separated by '|', "Text files (*.txt)|*.txt;*.asc|All files (*.*)|*.*||".
// Paths and texts are Windows-1252.

#include "platform/ui/gdi_types.h"
#include "platform/ui/messages.h"

#include <array>
#include <optional>
#include <string>

class QFont;

// Gives the keyboard back to the window that had it when this was made (with
// nobody holding it then: the window in owner's top-level window that had it
// last), once it goes out of scope: where nobody has the keyboard then, or always
// when told so (the window was disabled meanwhile, which moves the keyboard on).
// Without a window manager to hand it on, a closed dialog or file chooser leaves
// the keyboard with nobody. The common dialogs below do so themselves.
class KeyboardReturn {
public:
    explicit KeyboardReturn(HWND owner = HWND(), bool always = false);
    ~KeyboardReturn();
    KeyboardReturn(const KeyboardReturn&) = delete;
    KeyboardReturn& operator=(const KeyboardReturn&) = delete;

private:
    HWND focus_;
    bool always_;
};

// Flags of the file dialogs that the program passes (OFN_*); others are ignored.
inline constexpr std::uint32_t OFN_READONLY = 0x00000001;
inline constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr std::uint32_t OFN_HIDEREADONLY = 0x00000004;
inline constexpr std::uint32_t OFN_NOCHANGEDIR = 0x00000008;
inline constexpr std::uint32_t OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x00001000;

struct FileDialogRequest {
    HWND owner;
    bool save = false;
    std::string title;
    std::string filter;
    int filterIndex = 1;  // 1-based, as the platform counts
    std::string initialFolder;
    std::string fileName;          // proposed name
    std::string defaultExtension;  // without the dot; added when the name has none
    std::uint32_t flags = 0;
};

struct ColorDialogRequest {
    HWND owner;
    COLORREF initial = 0;
    std::array<COLORREF, 16> custom{};
};
struct ColorDialogAnswer {
    COLORREF color = 0;
    std::array<COLORREF, 16> custom{};
};

struct FontChoice {
    std::string faceName;
    int pointSize = 10;  // points
    int weight = 400;    // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    COLORREF color = 0;
};
struct FontDialogRequest {
    HWND owner;
    FontChoice initial;
    bool effects = true;  // underline, strike-out and colour offered
};

struct PrintChoice {
    std::string printerName;
    int copies = 1;
    int fromPage = 0;  // 0: all pages
    int toPage = 0;
    bool selection = false;
    bool printToFile = false;
};
struct PrintDialogRequest {
    HWND owner;
    PrintChoice initial;
    bool setupOnly = false;  // the print set-up dialog
    int minPage = 1;
    int maxPage = 0xFFFF;
};

class CommonDialogSink {
public:
    virtual ~CommonDialogSink() = default;
    virtual std::optional<std::string> AnswerFile(const FileDialogRequest&) { return std::nullopt; }
    virtual std::optional<ColorDialogAnswer> AnswerColor(const ColorDialogRequest&) { return std::nullopt; }
    virtual std::optional<FontChoice> AnswerFont(const FontDialogRequest&) { return std::nullopt; }
    virtual std::optional<PrintChoice> AnswerPrint(const PrintDialogRequest&) { return std::nullopt; }
};
// Returns the previous sink; null shows real dialogs again. Not owned.
CommonDialogSink* SetCommonDialogSink(CommonDialogSink* sink);

std::optional<std::string> GetOpenFileName(const FileDialogRequest& request);
std::optional<std::string> GetSaveFileName(const FileDialogRequest& request);
// The folder browser: an existing directory (title, initialFolder and owner of the
// request are used); the sink answers it through AnswerFile.
std::optional<std::string> GetExistingDirectory(const FileDialogRequest& request);
std::optional<ColorDialogAnswer> ChooseColor(const ColorDialogRequest& request);
std::optional<FontChoice> ChooseFont(const FontDialogRequest& request);
// The font a font dialog is to start from for `wanted`: the family the text is
// really drawn in and, of that family's styles, the one nearest the wanted weight
// and slant by name. Qt's dialog picks a style by name alone, and falls back to
// the first of the family's (an italic one for some families), so that a user
// who changes only the size would get that style.
QFont FontDialogStartFont(const QFont& wanted);
// Without a sink this asks for page range and copies in a dialog of the layer's own;
// printer choice belongs to the printing code, which sets its own sink.
std::optional<PrintChoice> PrintDlg(const PrintDialogRequest& request);

// "Text (*.txt)|*.txt;*.asc|All|*.*||" → Qt's "Text (*.txt) (*.txt *.asc);;All (*.*)".
std::string ConvertFileFilter(const std::string& filter);
