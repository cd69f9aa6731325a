#pragma once
// Drawing contexts over QPainter, for code written against the platform's drawing
// interface: a window's paint (BeginPaint), a window outside its paint (GetDC), an
// off-screen bitmap (CreateCompatibleDC + SelectObject), and any painter the
// layer already holds (owner-drawn items; a printer later) through one HDC type.
//
// A context keeps what the platform keeps per context: the selected pen, brush,
// font and bitmap, text and background colours, background mode, the drawing mode
// of lines (SetROP2), the current position, the viewport origin and the clip, with
// SaveDC/RestoreDC. Coordinates are logical: device = logical + viewport origin.
// The clip is kept in device coordinates, as the platform keeps it, so an origin
// shift after IntersectClipRect leaves the clip where it was on the device.
//
// Texts are Windows-1252 bytes with a length (-1: up to the zero byte).
//
// Objects (pens, brushes, fonts, bitmaps) belong to whoever created them and live
// until DeleteObject; an object selected into a context is not deleted (false), a
// stock object never. A bitmap is selected into one context at a time.
//
// Bitmap transfers (BitBlt, StretchBlt, PatBlt) take the raster operation codes of
// the platform: the source-and-destination ones map onto QPainter's raster
// composition modes; they need a raster-backed target (a window, a bitmap), and a
// context over another painter (a printer) draws them as a plain copy.

#include "platform/resources/resource_module.h"
#include "platform/ui/gdi_types.h"
#include "platform/ui/messages.h"

#include <QFont>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

class DrawingContext;
class QPainter;

// The layout of a logical font as the platform stores it (60 bytes), so that font
// settings kept as bytes read back unchanged.
struct LOGFONT {
    std::int32_t lfHeight = 0;  // < 0: character height in pixels; > 0: cell height
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;  // 0 normal, 100..900, 400 normal, 700 bold
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};  // Windows-1252, zero-terminated
};
static_assert(sizeof(LOGFONT) == 60);
static_assert(offsetof(LOGFONT, lfItalic) == 20);
static_assert(offsetof(LOGFONT, lfFaceName) == 28);

class GdiObject {
public:
    enum class Kind { Pen, Brush, Font, Bitmap };
    explicit GdiObject(Kind kind);
    virtual ~GdiObject();
    // Whether a value that came back as a message answer is a live object of the
    // kind (a procedure may answer 1 or garbage where a handle was expected).
    static bool IsLive(const void* object, Kind kind);
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    Kind kind() const { return kind_; }

    bool stock = false;   // shared by the whole program; DeleteObject ignores it
    int selections = 0;   // contexts it is selected into now

private:
    Kind kind_;
};

class GdiPen : public GdiObject {
public:
    GdiPen(int style, int width, COLORREF colour) : GdiObject(Kind::Pen), style(style), width(width), colour(colour) {}
    int style;
    int width;
    COLORREF colour;
};

class GdiBrush : public GdiObject {
public:
    GdiBrush(bool hollow, COLORREF colour) : GdiObject(Kind::Brush), hollow(hollow), colour(colour) {}
    bool hollow;
    COLORREF colour;
};

class GdiFont : public GdiObject {
public:
    explicit GdiFont(const QFont& font) : GdiObject(Kind::Font), font(font) {}
    QFont font;
    // What CreateFontIndirect was given, answered back by GetObject.
    std::optional<LOGFONT> logical;
};

// Pixels in 0x00RRGGBB rows (QImage::Format_RGB32). A bitmap being drawn on keeps
// one painter for every context that draws on it at the time.
class GdiBitmap : public GdiObject {
public:
    explicit GdiBitmap(QImage image) : GdiObject(Kind::Bitmap), image(std::move(image)) {}
    ~GdiBitmap() override;
    QImage image;
    QPainter* painter = nullptr;
    int painterUsers = 0;
    QPainter* acquirePainter();
    void releasePainter();
};

// An icon: an image with transparency, shared for the program's lifetime.
struct GdiIcon {
    QImage image;
};

using HDC = DrawingContext*;
using HGDIOBJ = GdiObject*;
using HPEN = GdiPen*;
using HBRUSH = GdiBrush*;
using HFONT = GdiFont*;
using HBITMAP = GdiBitmap*;
using HICON = const GdiIcon*;

struct TEXTMETRIC {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
    int tmOverhang = 0;
    std::uint8_t tmItalic = 0;
    std::uint8_t tmUnderlined = 0;
    std::uint8_t tmStruckOut = 0;
    std::uint8_t tmPitchAndFamily = 0;
    std::uint8_t tmCharSet = 0;
};

struct BITMAP {
    int bmType = 0;
    int bmWidth = 0;
    int bmHeight = 0;
    int bmWidthBytes = 0;
    std::uint16_t bmPlanes = 1;
    std::uint16_t bmBitsPixel = 32;
    void* bmBits = nullptr;
};

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;

// System colours (GetSysColor), taken from the application's palette.
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_3DFACE = COLOR_BTNFACE;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;

// Background modes, line drawing modes, text alignment.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_WHITE = 16;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;

// ExtTextOut options and DrawText formats.
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;
inline constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;
inline constexpr UINT DT_WORD_ELLIPSIS = 0x40000;

// Raster operations of bitmap transfers (D destination, S source, P brush).
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;     // S
inline constexpr std::uint32_t SRCPAINT = 0x00EE0086;    // S | D
inline constexpr std::uint32_t SRCAND = 0x008800C6;      // S & D
inline constexpr std::uint32_t SRCINVERT = 0x00660046;   // S ^ D
inline constexpr std::uint32_t SRCERASE = 0x00440328;    // S & ~D
inline constexpr std::uint32_t NOTSRCCOPY = 0x00330008;  // ~S
inline constexpr std::uint32_t NOTSRCERASE = 0x001100A6; // ~(S | D)
inline constexpr std::uint32_t MERGEPAINT = 0x00BB0226;  // ~S | D
inline constexpr std::uint32_t DSTERASE_NOTSRC = 0x00220326;  // D & ~S: clears where the source is set
inline constexpr std::uint32_t DSTINVERT = 0x00550009;   // ~D
inline constexpr std::uint32_t PATCOPY = 0x00F00021;     // P
inline constexpr std::uint32_t PATINVERT = 0x005A0049;   // P ^ D
inline constexpr std::uint32_t BLACKNESS = 0x00000042;
inline constexpr std::uint32_t WHITENESS = 0x00FF0062;

// Edges (DrawEdge).
inline constexpr UINT BDR_RAISEDOUTER = 0x0001;
inline constexpr UINT BDR_SUNKENOUTER = 0x0002;
inline constexpr UINT BDR_RAISEDINNER = 0x0004;
inline constexpr UINT BDR_SUNKENINNER = 0x0008;
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr UINT BF_LEFT = 0x0001;
inline constexpr UINT BF_TOP = 0x0002;
inline constexpr UINT BF_RIGHT = 0x0004;
inline constexpr UINT BF_BOTTOM = 0x0008;
inline constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr UINT BF_MIDDLE = 0x0800;
inline constexpr UINT BF_ADJUST = 0x2000;

// Clip results.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// Device capabilities.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Standard icons.
inline constexpr int IDI_APPLICATION = 32512;
inline constexpr int IDI_HAND = 32513;
inline constexpr int IDI_QUESTION = 32514;
inline constexpr int IDI_EXCLAMATION = 32515;
inline constexpr int IDI_ASTERISK = 32516;

// Contexts.
HDC CreateCompatibleDC(HDC reference);  // an off-screen context; draws once a bitmap is selected
bool DeleteDC(HDC dc);                  // deselects what it holds
int SaveDC(HDC dc);                     // the saved state's level, 0 on failure
bool RestoreDC(HDC dc, int level);      // level < 0: relative to the newest
int GetDeviceCaps(HDC dc, int index);

// Objects.
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
HFONT CreateFontIndirect(const LOGFONT* font);  // null for a null argument
// A font handle for a Qt font, kept for the program's lifetime (a stock object).
HFONT FontHandleFor(const QFont& font);
HBITMAP CreateCompatibleBitmap(HDC reference, int width, int height);  // black; null for a bad size
HGDIOBJ GetStockObject(int index);  // null for an unknown index
bool DeleteObject(HGDIOBJ object);
// Returns the object of the same kind that was selected before; null when the
// context or object is null, or a bitmap is already selected elsewhere.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
inline HPEN SelectObject(HDC dc, HPEN pen) { return static_cast<HPEN>(SelectObject(dc, static_cast<HGDIOBJ>(pen))); }
inline HBRUSH SelectObject(HDC dc, HBRUSH b) { return static_cast<HBRUSH>(SelectObject(dc, static_cast<HGDIOBJ>(b))); }
inline HFONT SelectObject(HDC dc, HFONT f) { return static_cast<HFONT>(SelectObject(dc, static_cast<HGDIOBJ>(f))); }
inline HBITMAP SelectObject(HDC dc, HBITMAP b) { return static_cast<HBITMAP>(SelectObject(dc, static_cast<HGDIOBJ>(b))); }
// Fills a LOGFONT (font) or BITMAP (bitmap) of `size` bytes; the bytes written, 0
// when the size does not match the object's kind.
int GetObject(HGDIOBJ object, int size, void* out);
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);  // a stock brush of the colour

// Attributes.
COLORREF SetTextColor(HDC dc, COLORREF colour);  // each returns the previous value
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
UINT SetTextAlign(HDC dc, UINT align);

// Coordinates and clip.
bool SetViewportOrgEx(HDC dc, int x, int y, POINT* previous = nullptr);
bool OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous = nullptr);
bool GetViewportOrgEx(HDC dc, POINT* origin);
bool SetWindowOrgEx(HDC dc, int x, int y, POINT* previous = nullptr);  // the viewport origin at (-x, -y)
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int SelectClipRect(HDC dc, const RECT* rect);  // null: no clip
int GetClipBox(HDC dc, RECT* rect);            // in logical coordinates

// Text.
bool TextOut(HDC dc, int x, int y, const char* text, int length);
bool ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, int length,
                const int* advances = nullptr);
// Returns the height of the text; with DT_CALCRECT only measures, widening or
// lowering `rect` to the text.
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format);
bool GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size);
bool GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
int GetTextFace(HDC dc, int size, char* face);  // bytes copied without the zero

// Lines and shapes; rectangles exclude their right and bottom edges, as lines
// exclude their last point.
bool MoveToEx(HDC dc, int x, int y, POINT* previous = nullptr);
bool LineTo(HDC dc, int x, int y);
bool Polyline(HDC dc, const POINT* points, int count);
bool Polygon(HDC dc, const POINT* points, int count);
bool Rectangle(HDC dc, int left, int top, int right, int bottom);
bool Ellipse(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
bool InvertRect(HDC dc, const RECT* rect);
bool DrawFocusRect(HDC dc, const RECT* rect);  // dotted, inverting: a second call removes it
bool DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);  // CLR_INVALID outside or unreadable
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Bitmaps. A width or height of 0 does nothing; a negative stretch mirrors.
bool BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, std::uint32_t rop);
bool StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                std::uint32_t rop);
// Copies leaving out every source pixel of the transparent colour.
bool TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                    COLORREF transparent);
bool PatBlt(HDC dc, int x, int y, int width, int height, std::uint32_t rop);

// Bitmaps and icons of the resource module, by name or number (null when missing
// or not an image); a null module means the program's resource module. A loaded
// bitmap belongs to the caller; icons are shared.
// LR_LOADMAP3DCOLORS turns the greys of 3-D pictures (128, 192 and 223) into the
// shadow, face and light colours of the system.
inline constexpr UINT LR_LOADMAP3DCOLORS = 0x1000;
HBITMAP LoadBitmap(const ResourceModule* module, const ResourceId& id, UINT flags = 0);
// A .bmp (or any image Qt reads) from a file; null when it cannot be read.
HBITMAP LoadBitmapFile(const std::filesystem::path& file, UINT flags = 0);
HICON LoadIcon(const ResourceModule* module, const ResourceId& id);
HICON LoadStandardIcon(int id);
// Whether a value (a message parameter) is an icon that the layer loaded.
bool IsLoadedIcon(const void* icon);
SIZE GetIconSize(HICON icon);
bool DrawIcon(HDC dc, int x, int y, HICON icon);
// width or height 0: the icon's own size.
bool DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height);
