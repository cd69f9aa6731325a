/*
 * Composes button pictures off screen and hands them to the base class's image slots. SetLook or
 * Attach first binds a dialog button through Take. SetLook then stores colours, caption and font,
 * and Render builds each state's picture from a background panel, a frame, an icon and the
 * caption. The later setters change the stored look and render again only once SetLook has
 * succeeded. Attach fills the same four slots from bitmap resources, so whichever ran last decides
 * what they hold. Mouse movement takes the focus, which starts a timer that ends in
 * runFocusedButton_.
 */
#include "core/fields/owner_draw_control.h"

#include "platform/codepage/cp1252.h"
#include "platform/ui/timers.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

#include <filesystem>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kCorner = 15;
// The small icon of each picture (idle, pressed, focused, disabled).
constexpr int kIconIds[4] = {379, 378, 380, 377};

struct Inset {
    int left, top, right, bottom;
};

// A rectangle with elliptic corners of `cornerW` x `cornerH`, filled with the
// selected brush and outlined with the selected pen.
void RoundRectangle(HDC dc, const RECT& r, int cornerW, int cornerH) {
    // Each radius is half the corner size, capped by the side so that opposite corners cannot
    // overlap: a corner of 15 in a rectangle 10 wide gives rx = 5.
    const double rx = std::min(cornerW, r.right - r.left) / 2.0;
    const double ry = std::min(cornerH, r.bottom - r.top) / 2.0;
    // RECT's right and bottom edges are exclusive, so the outline runs through the pixel before
    // them.
    const double right = r.right - 1, bottom = r.bottom - 1;
    // Angles are in degrees with y growing downwards, so -90 points to the top. The corners go
    // clockwise from the top right, and the points must keep that order or the outline would cross
    // itself.
    const struct {
        double cx, cy, start;
    } corners[4] = {{right - rx, r.top + ry, -90}, {right - rx, bottom - ry, 0}, {r.left + rx, bottom - ry, 90},
                    {r.left + rx, r.top + ry, 180}};
    std::vector<POINT> points;
    // Seven points per corner, 15 degrees apart, make 28 in all. The straight sides come from
    // joining the last point of one corner to the first of the next, and Polygon closes the shape.
    constexpr int kSteps = 6;
    for (const auto& corner : corners) {
        for (int i = 0; i <= kSteps; ++i) {
            const double angle = (corner.start + 90.0 * i / kSteps) * M_PI / 180.0;
            points.push_back(POINT{static_cast<int>(std::lround(corner.cx + rx * std::cos(angle))),
                                   static_cast<int>(std::lround(corner.cy + ry * std::sin(angle)))});
        }
    }
    Polygon(dc, points.data(), static_cast<int>(points.size()));
}

// The caller owns the returned bitmap, which is null when it cannot be created.
HBITMAP NewPanel(SIZE size, HBRUSH background) {
    HBITMAP panel = CreateCompatibleBitmap(nullptr, size.cx, size.cy);
    if (!panel) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP previous = SelectObject(dc, panel);
    RECT all{0, 0, size.cx, size.cy};
    FillRect(dc, &all, background);
    // The panel has to leave the device context before it can be selected into another one, as the
    // callers do next.
    SelectObject(dc, previous);
    DeleteDC(dc);
    return panel;
}

// A null or unreadable bitmap draws nothing, so a missing icon or picture leaves the panel as it
// was.
void CopyBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
    BITMAP info;
    if (!bitmap || !GetObject(bitmap, sizeof info, &info)) return;
    HDC source = CreateCompatibleDC(dc);
    HBITMAP previous = SelectObject(source, bitmap);
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
}

// Gives 0 x 0 for a null or unreadable bitmap; Attach relies on this to tell whether there is a
// first picture to size the button by.
SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info;
    if (!bitmap || !GetObject(bitmap, sizeof info, &info)) return SIZE{};
    return SIZE{info.bmWidth, info.bmHeight};
}

}  // namespace

// COLORREF holds blue in the high byte and red in the low one: 0xB0FFFF is red 255, green 255,
// blue 176.
COLORREF LitPanelColour(int bitsPerPixel) { return bitsPerPixel <= 8 ? 0x80FFFF : 0xB0FFFF; }

OwnerDrawControl::OwnerDrawControl()
    : normalText_(GetSysColor(COLOR_BTNTEXT)), hotText_(GetSysColor(COLOR_BTNTEXT)), background_(GetSysColor(COLOR_BTNFACE)) {
    HDC screen = GetDC(HWND());
    // The order must match enum Tool, because tools_ is indexed by its values.
    const COLORREF colours[kToolCount] = {0x000000, 0xFFFFFF, LitPanelColour(GetDeviceCaps(screen, BITSPIXEL)), 0xC0C0C0,
                                          0x808080};
    ReleaseDC(HWND(), screen);
    for (int i = 0; i < kToolCount; ++i) tools_[i] = {CreateSolidBrush(colours[i]), CreatePen(PS_SOLID, 1, colours[i])};
    backgroundBrush_ = CreateSolidBrush(background_);
}

OwnerDrawControl::~OwnerDrawControl() {
    if (GetSafeHwnd()) KillTimer(GetSafeHwnd(), kWizardFocusTimer);
    alive_.reset();
    DeleteImages();
    for (Tools& tools : tools_) {
        DeleteObject(tools.brush);
        DeleteObject(tools.pen);
    }
    if (font_) DeleteObject(font_);
    DeleteObject(backgroundBrush_);
}

// Binds one button for the object's lifetime. A later call succeeds only for the same button, so
// SetLook and Attach may be repeated on it, while another id gives false.
bool OwnerDrawControl::Take(HWND parent, int id) {
    HWND button = GetDlgItem(parent, id);
    if (!button) return false;
    if (GetSafeHwnd()) return GetSafeHwnd() == button;
    if (!AttachButton(button)) return false;
    // The mouse passing over the button (no key held) must reach it.
    button.widget()->setMouseTracking(true);
    return true;
}

SIZE OwnerDrawControl::ButtonSize() const {
    RECT client;
    GetClientRect(GetSafeHwnd(), &client);
    return SIZE{client.right - client.left, client.bottom - client.top};
}

bool OwnerDrawControl::SetLook(HWND parent, int id, int alignment, int fontHeight, int fontWeight, const char* face,
                               const char* caption, COLORREF normalText, COLORREF hotText, COLORREF background) {
    if (!Take(parent, id)) return false;
    if (looksSet_) {
        DeleteImages();
        if (font_) DeleteObject(font_);
        font_ = nullptr;
    }
    DeleteObject(backgroundBrush_);  // the constructor made one before any look was set
    alignment_ = alignment;
    // Black is also 0 as a COLORREF, so passing it selects the system colour here.
    normalText_ = normalText ? normalText : GetSysColor(COLOR_BTNTEXT);
    hotText_ = hotText ? hotText : GetSysColor(COLOR_BTNTEXT);
    background_ = background ? background : GetSysColor(COLOR_BTNFACE);
    // Render fills the panels with this brush and OnReflected returns it, so it has to match
    // background_ before Render runs.
    backgroundBrush_ = CreateSolidBrush(background_);
    caption_ = caption ? caption : GetWindowText(GetSafeHwnd());
    LOGFONT description;
    description.lfHeight = fontHeight;
    description.lfWeight = fontWeight;
    if (face) std::strncpy(description.lfFaceName, face, sizeof description.lfFaceName - 1);
    font_ = CreateFontIndirect(&description);
    SendMessage(GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
    // Called directly, since looksSet_ is still false on the first call. Setting the flag
    // afterwards is what lets the other setters redraw.
    Render();
    looksSet_ = true;
    return true;
}

bool OwnerDrawControl::Attach(HWND parent, int id, const ResourceId& first, int second, int third, int fourth,
                              int fromResources) {
    if (!Take(parent, id)) return false;
    const ResourceId ids[4] = {first, ResourceId(second), ResourceId(third), ResourceId(fourth)};
    if (fromResources) {
        for (int i = 0; i < 4; ++i) {
            // Only an id given by number can mean "no picture"; a named one is loaded in any case.
            const bool none = !ids[i].IsName() && ids[i].number == 0;
            SetImage(i, none ? nullptr : ::LoadBitmap(nullptr, ids[i]));
        }
        const SIZE size = BitmapSize(GetImage(kIdle));
        if (size.cx > 0) {
            RECT frame;
            GetWindowRect(GetSafeHwnd(), &frame);
            // GetWindowRect answers in screen coordinates but MoveWindow expects the parent's, so
            // the corner is converted to keep the button in place while its size changes.
            POINT at{frame.left, frame.top};
            ScreenToClient(GetParent(GetSafeHwnd()), &at);
            MoveWindow(GetSafeHwnd(), at.x, at.y, size.cx, size.cy);
        }
    } else {
        const SIZE size = ButtonSize();
        for (int i = 0; i < 4; ++i) {
            HBITMAP picture = ::LoadBitmap(nullptr, ids[i]);
            HBITMAP panel = NewPanel(size, backgroundBrush_);
            if (panel) {
                HDC dc = CreateCompatibleDC(nullptr);
                HBITMAP previous = SelectObject(dc, panel);
                // The frame comes first because its layers fill the interior and would cover the
                // picture.
                DrawFrame(dc, i, size);
                const SIZE p = BitmapSize(picture);
                // A picture 40 wide on a panel 100 wide starts at x = 30. A larger one gets a
                // negative offset, so its middle part shows.
                CopyBitmap(dc, picture, (size.cx - p.cx) / 2, (size.cy - p.cy) / 2);
                SelectObject(dc, previous);
                DeleteDC(dc);
            }
            // The loaded picture has been copied and is released; the panel goes to SetImage and
            // must not be deleted here.
            if (picture) DeleteObject(picture);
            SetImage(i, panel);
        }
    }
    InvalidateRect(GetSafeHwnd());
    return true;
}

// Needs a bound button, as the panel size is read from its window. SetLook guarantees this through
// Take, and the setters through looksSet_. A panel that cannot be created leaves its slot null.
void OwnerDrawControl::Render() {
    const SIZE size = ButtonSize();
    for (int i = 0; i < 4; ++i) {
        HBITMAP panel = NewPanel(size, backgroundBrush_);
        if (panel) {
            HDC dc = CreateCompatibleDC(nullptr);
            HBITMAP previous = SelectObject(dc, panel);
            DrawFrame(dc, i, size);
            HBITMAP icon = ::LoadBitmap(nullptr, kIconIds[i]);
            const SIZE iconSize = BitmapSize(icon);
            // The icon sits 5 pixels from the left and is centred vertically: 16 pixels high on a
            // panel of 40 gives y = 12.
            CopyBitmap(dc, icon, 5, (size.cy - iconSize.cy) / 2);
            if (icon) DeleteObject(icon);
            DrawCaption(dc, i);
            SelectObject(dc, previous);
            DeleteDC(dc);
        }
        SetImage(i, panel);
    }
    InvalidateRect(GetSafeHwnd());
}

// Idle and disabled have no layers and keep the flat background.
void OwnerDrawControl::DrawFrame(HDC dc, int image, SIZE size) const {
    struct Layer {
        Tool fill, outline;
        Inset inset;
    };
    // Layers are painted in order, each over the one before, so only the uncovered edges of the
    // earlier ones remain as shadow and rim. On a 100 x 30 panel the first pressed layer covers
    // (0, 0) to (97, 27) and the last (3, 3) to (98, 28).
    static const std::vector<Layer> pressed = {{kGrey, kGrey, {0, 0, 3, 3}},
                                               {kSilver, kSilver, {1, 1, 0, 0}},
                                               {kGrey, kBlack, {1, 1, 1, 1}},
                                               {kLightYellow, kWhite, {3, 3, 2, 2}}};
    static const std::vector<Layer> focused = {{kSilver, kSilver, {0, 0, 0, 0}},
                                               {kGrey, kGrey, {1, 1, 0, 0}},
                                               {kWhite, kBlack, {1, 1, 1, 1}},
                                               {kLightYellow, kWhite, {3, 3, 2, 2}}};
    const std::vector<Layer>* layers = image == kPressed ? &pressed : image == kFocused ? &focused : nullptr;
    if (!layers) return;
    // This selection only fetches the previous brush and pen for restoring at the end; the loop
    // replaces both at once.
    HBRUSH previousBrush = SelectObject(dc, tools_[kBlack].brush);
    HPEN previousPen = SelectObject(dc, tools_[kBlack].pen);
    for (const Layer& layer : *layers) {
        SelectObject(dc, tools_[layer.fill].brush);
        SelectObject(dc, tools_[layer.outline].pen);
        RoundRectangle(dc,
                       RECT{layer.inset.left, layer.inset.top, size.cx - layer.inset.right, size.cy - layer.inset.bottom},
                       kCorner, kCorner);
    }
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousPen);
}

// On a 100 x 30 button, alignment 1 gives (18, 3, 96, 27) in every state. Other alignments start
// at 23, and the pressed picture moves to (25, 4, 98, 28) so that the caption follows the press.
RECT OwnerDrawControl::TextArea(int image) const {
    const SIZE size = ButtonSize();
    RECT area{18, 3, size.cx - 4, size.cy - 3};
    if (alignment_ != 1) {
        area.left += 5;
        if (image == kPressed) {
            area.left += 2;
            area.right += 2;
            area.top += 1;
            area.bottom += 1;
        }
    }
    return area;
}

void OwnerDrawControl::DrawCaption(HDC dc, int image) const {
    RECT area = TextArea(image);
    // DT_NOPREFIX draws an ampersand as it stands instead of underlining the next letter.
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (alignment_ == 1 ? DT_CENTER : DT_LEFT);
    HFONT previousFont = font_ ? SelectObject(dc, font_) : nullptr;
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    const int length = static_cast<int>(caption_.size());
    if (image == kDisabled) {
        // The highlight copy lies one pixel down and right and must be drawn first, so that the
        // grey text on top of it looks engraved.
        RECT raised{area.left + 1, area.top + 1, area.right + 1, area.bottom + 1};
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawText(dc, caption_.c_str(), length, &raised, format);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    } else {
        SetTextColor(dc, image == kIdle ? normalText_ : hotText_);
    }
    DrawText(dc, caption_.c_str(), length, &area, format);
    SetBkMode(dc, previousMode);
    if (previousFont) SelectObject(dc, previousFont);
}

// The pictures are drawn whole again rather than writing the new caption over
// the old one, which would leave both on the panel.
void OwnerDrawControl::SetCaption(const char* text) {
    if (!GetSafeHwnd()) return;
    caption_ = text ? text : GetWindowText(GetSafeHwnd());
    if (looksSet_) Render();
}

// Starts from the current font's description, so a zero height or weight and a null or empty face
// keep their values: (0, 700, nullptr) changes just the weight.
void OwnerDrawControl::MakeFont(int height, int weight, const char* face) {
    LOGFONT description;
    if (font_) GetObject(font_, sizeof description, &description);
    if (height) description.lfHeight = height;
    if (weight) description.lfWeight = weight;
    if (face && *face) {
        // strncpy writes at most one byte less than the field, so the cleared last byte ends a
        // name that is too long.
        std::memset(description.lfFaceName, 0, sizeof description.lfFaceName);
        std::strncpy(description.lfFaceName, face, sizeof description.lfFaceName - 1);
    }
    HFONT font = CreateFontIndirect(&description);
    // On failure the current font stays in use, which is why it is deleted only after this test.
    if (!font) return;
    if (font_) DeleteObject(font_);
    font_ = font;
    if (GetSafeHwnd()) SendMessage(GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
}

void OwnerDrawControl::SetOwnerDrawFont(int height, int weight, const char* face) {
    MakeFont(height, weight, face);
    if (looksSet_) Render();
}

void OwnerDrawControl::SetOwnerDrawAlignment(int alignment) {
    alignment_ = alignment;
    if (looksSet_) Render();
}

// A 0 keeps the current colour here, whereas in SetLook it brings back the system colour.
void OwnerDrawControl::SetOwnerDrawTextColours(COLORREF normal, COLORREF hot) {
    if (normal) normalText_ = normal;
    if (hot) hotText_ = hot;
    if (looksSet_) Render();
}

std::optional<LRESULT> OwnerDrawControl::OnButtonMessage(UINT message, WPARAM wParam, LPARAM) {
    HWND self = GetSafeHwnd();
    switch (message) {
    case WM_MOUSEMOVE:
        // Without the test, every movement over the button would ask for the focus again.
        if (GetFocus() != self) SetFocus(self);
        break;
    case WM_SETFOCUS: SetTimer(self, kWizardFocusTimer, kWizardFocusDelay); break;
    // Losing the focus before the delay is over cancels the run.
    case WM_KILLFOCUS: KillTimer(self, kWizardFocusTimer); break;
    case WM_TIMER:
        if (wParam != kWizardFocusTimer) break;
        // A window timer repeats until killed. Stopping it before the callback gives one run per
        // focus gain, even if the callback handles messages itself.
        KillTimer(self, kWizardFocusTimer);
        if (runFocusedButton_) runFocusedButton_();
        return 0;
    default: break;
    }
    return std::nullopt;
}

std::optional<LRESULT> OwnerDrawControl::OnReflected(UINT message, WPARAM, LPARAM) {
    // The brush stays owned by this object; it gives the button's own background the colour of the
    // panels.
    if (message == WM_CTLCOLORBTN) return reinterpret_cast<LRESULT>(backgroundBrush_);
    return std::nullopt;
}

int ImageStatic::LoadBitmapFile(std::string_view fileName) {
    // The leading :: picks the free function; without it the name would find this member.
    HBITMAP picture = ::LoadBitmapFile(std::filesystem::path(AnsiToQString(fileName).toStdString()));
    if (!picture) return 0;
    SetImage(kIdle, picture);
    if (GetSafeHwnd()) {
        InvalidateRect(GetSafeHwnd());
        // Repaints at once instead of waiting for the next paint message.
        UpdateWindow(GetSafeHwnd());
    }
    return 1;
}
