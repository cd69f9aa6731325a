/*
 * Provides GDI-style device contexts, pens, brushes, fonts and bitmaps on top of QPainter. A
 * context paints on a bitmap or on a painter lent by the caller, and keeps its attributes in a
 * State that SaveDC and RestoreDC stack. Drawing calls go through Begin, which puts the painter
 * back into a known condition from that State, and then add their own pen, brush or mode. Objects
 * count how often they are selected, and DeleteObject refuses one that is still in use, while
 * stock objects are shared and never freed. Two sets of live addresses let callers check a handle
 * before using it.
 */
#include "platform/ui/drawing_context.h"

#include "platform/codepage/cp1252.h"
#include "platform/ui/private/drawing_context_impl.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPalette>
#include <QScreen>
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <unordered_set>
#include <utility>

namespace {

QString TextOf(const char* text, int length) {
    // The length counts bytes; a negative one means the text ends at its zero byte. Null text
    // gives an empty string.
    if (!text) return {};
    return AnsiToQString(length < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(length)));
}

// The top byte is dropped, so 0x02FFFFFF draws as plain 0xFFFFFF.
QColor Colour(COLORREF c) { return ToQColor(c & 0xFFFFFF); }

template <typename T>
T* MakeStock(T* object) {
    // The mark makes DeleteObject report success without freeing the object, so shared handles
    // survive callers that delete what they were given.
    object->stock = true;
    return object;
}

GdiBitmap* DefaultBitmap() {
    // One black pixel shared by all new memory contexts until a real bitmap is selected. Being
    // stock, it may be selected in many contexts at once.
    static GdiBitmap* bitmap = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.fill(Qt::black);
        return MakeStock(new GdiBitmap(image));
    }();
    return bitmap;
}

QFont SystemFont() { return QApplication::font(); }

QPen PenOf(const GdiPen* pen) {
    if (!pen || pen->style == PS_NULL) return QPen(Qt::NoPen);
    QPen p(Colour(pen->colour));
    // Width 0 is Qt's cosmetic pen, one device pixel wide under any transform; widths 0 and 1 both
    // map to it, while 3 stays 3.
    p.setWidth(pen->width <= 1 ? 0 : pen->width);
    switch (pen->style) {
    case PS_DASH: p.setStyle(Qt::DashLine); break;
    case PS_DOT: p.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: p.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: p.setStyle(Qt::DashDotDotLine); break;
    default: p.setStyle(Qt::SolidLine); break;
    }
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

QBrush BrushOf(const GdiBrush* brush) {
    // A null brush and a hollow one both mean no fill.
    if (!brush || brush->hollow) return QBrush(Qt::NoBrush);
    return QBrush(Colour(brush->colour));
}

// Not all paint engines support raster operations, so callers ask here before setting such a mode.
bool RasterOps(QPainter* p) { return p->paintEngine() && p->paintEngine()->hasFeature(QPaintEngine::RasterOpModes); }

// The line drawing mode as a composition mode and the colour it draws with.
void ApplyRop2(QPainter* p, int rop2, QPen* pen, QBrush* brush) {
    // Replaces the colour of a pen or brush that draws and leaves an absent one absent.
    auto recolour = [&](const QColor& c) {
        if (pen->style() != Qt::NoPen) pen->setColor(c);
        if (brush->style() != Qt::NoBrush) brush->setColor(c);
    };
    switch (rop2) {
    case R2_BLACK: recolour(Qt::black); break;
    case R2_WHITE: recolour(Qt::white); break;
    case R2_NOT:
        if (RasterOps(p)) p->setCompositionMode(QPainter::RasterOp_NotDestination);
        break;
    // With a white pen, XOR turns 0x123456 into 0xEDCBA9, and drawing the same shape again brings
    // 0x123456 back. Without raster operations the shape is drawn in its plain colour.
    case R2_XORPEN:
        if (RasterOps(p)) p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case R2_NOTXORPEN:
        if (RasterOps(p)) p->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        break;
    default: break;
    }
}

// The painter with the context's pen, brush and line mode.
QPainter* BeginShapes(HDC dc) {
    // Begin must come first, because it resets the composition mode that ApplyRop2 then sets. Pen
    // and brush reach the painter last, after ApplyRop2 may have recoloured them.
    QPainter* p = dc ? dc->Begin() : nullptr;
    if (!p) return nullptr;
    QPen pen = PenOf(dc->state.pen);
    QBrush brush = BrushOf(dc->state.brush);
    ApplyRop2(p, dc->state.rop2, &pen, &brush);
    p->setPen(pen);
    p->setBrush(brush);
    return p;
}

QRect Normalized(int left, int top, int right, int bottom) {
    // Accepts the corners in either order, with right and bottom exclusive: (10, 0, 4, 8) becomes
    // x 4, y 0, width 6, height 8.
    return QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                 QSize(std::abs(right - left), std::abs(bottom - top)));
}

int RegionKind(const QRegion& r) {
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Draws `s` with its top-left corner at (x, top) in the context's font, colours and
// background mode.
void DrawTextAt(HDC dc, QPainter* p, int x, int top, const QString& s, const int* advances) {
    const QFont font = dc->Font();
    const QFontMetrics m(font);
    p->setFont(font);
    if (dc->state.backgroundMode == OPAQUE) {
        int width = m.horizontalAdvance(s);
        // The array needs one entry for each UTF-16 unit of the string, and its sum replaces the
        // font's own width. Advances {8, 6, 7} give a background 21 pixels wide.
        if (advances) {
            width = 0;
            for (qsizetype i = 0; i < s.size(); ++i) width += advances[i];
        }
        p->fillRect(QRect(x, top, width, m.ascent() + m.descent()), Colour(dc->state.background));
    }
    p->setPen(Colour(dc->state.text));
    if (!advances) {
        // drawText wants the baseline, hence the ascent added to the top.
        p->drawText(QPoint(x, top + m.ascent()), s);
        return;
    }
    // With x 10 and advances {8, 6, 7} the characters start at 10, 18 and 24; drawing them singly
    // keeps the font's own spacing out.
    int at = x;
    for (qsizetype i = 0; i < s.size(); ++i) {
        p->drawText(QPoint(at, top + m.ascent()), QString(s[i]));
        at += advances[i];
    }
}

void FillStrip(QPainter* p, const QRect& r, const QColor& c) {
    // Repeated shrinking can leave nothing of a rectangle; such a remainder is skipped.
    if (r.width() > 0 && r.height() > 0) p->fillRect(r, c);
}

// One pixel wide border: top and left in one colour, bottom and right in another.
void Bevel(QPainter* p, const QRect& r, UINT flags, const QColor& topLeft, const QColor& bottomRight) {
    // Bottom and right are drawn last, so with all sides set they own the top-right and
    // bottom-left corner pixels. QRect's bottom() and right() are the last pixels inside: for a 10
    // by 5 rectangle at (0, 0) the strips lie at y 4 and x 9.
    if (flags & BF_TOP) FillStrip(p, QRect(r.left(), r.top(), r.width(), 1), topLeft);
    if (flags & BF_LEFT) FillStrip(p, QRect(r.left(), r.top(), 1, r.height()), topLeft);
    if (flags & BF_BOTTOM) FillStrip(p, QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    if (flags & BF_RIGHT) FillStrip(p, QRect(r.right(), r.top(), 1, r.height()), bottomRight);
}

}  // namespace

// ---- objects' lifetime ----

namespace {
std::unordered_set<const GdiObject*>& LiveObjects() {
    // Created on first use, so it is ready even for an object made during static initialisation.
    static std::unordered_set<const GdiObject*> objects;
    return objects;
}
}  // namespace

static std::unordered_set<const DrawingContext*>& LiveContexts() {
    static std::unordered_set<const DrawingContext*> contexts;
    return contexts;
}

// Only the address is compared; the pointer is not followed, so a handle to a deleted context can
// be asked about.
bool DrawingContext::IsLive(const void* dc) { return LiveContexts().count(static_cast<const DrawingContext*>(dc)) != 0; }

GdiObject::GdiObject(Kind kind) : kind_(kind) { LiveObjects().insert(this); }

GdiObject::~GdiObject() { LiveObjects().erase(this); }

bool GdiObject::IsLive(const void* object, Kind kind) {
    // The lookup comes before kind() is read, so an unknown or deleted address is never
    // dereferenced.
    auto it = LiveObjects().find(static_cast<const GdiObject*>(object));
    return it != LiveObjects().end() && (*it)->kind() == kind;
}

// ---- the context ----

GdiBitmap::~GdiBitmap() { delete painter; }

QPainter* GdiBitmap::acquirePainter() {
    // Qt allows one active painter per image, so contexts on the same bitmap share this one and
    // count its users. They can share because Begin sets the painter up afresh before drawing.
    if (!painter) painter = new QPainter(&image);
    ++painterUsers;
    return painter;
}

void GdiBitmap::releasePainter() {
    // A release without a matching acquire is ignored, and the painter stays while other users
    // remain. The last user ends it, which frees the image for another painter.
    if (painterUsers == 0 || --painterUsers > 0) return;
    painter->end();
    delete painter;
    painter = nullptr;
}

// The memory flag allows DeleteDC to delete this context and SelectObject to change its bitmap.
DrawingContext::DrawingContext() : memory(true) {
    LiveContexts().insert(this);
    // Stock objects are assigned without counting a selection. That is harmless, because Deselect
    // stops at zero and DeleteObject does not free stock objects whatever their count.
    state.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    state.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    state.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    SelectBitmap(DefaultBitmap());
}

// Paints on a bitmap that stays unselected: surface_ tells the destructor not to take back a
// selection that was never counted.
DrawingContext::DrawingContext(GdiBitmap* surface) : bitmap_(surface), surface_(true) {
    LiveContexts().insert(this);
    state.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    state.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    state.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    AttachPainter();
}

DrawingContext::DrawingContext(QPainter* lent) : lent_(lent) {
    LiveContexts().insert(this);
    state.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    state.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    state.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    // The lent painter must be non-null and stay alive as long as this context. Its settings are
    // saved here and restored by the destructor, and its transform and clip become the base that
    // Begin starts from.
    lent_->save();
    lentTransform_ = lent_->worldTransform();
    if (lent_->hasClipping()) lentClip_ = lent_->clipRegion();
}

DrawingContext::~DrawingContext() {
    LiveContexts().erase(this);
    auto release = [this](const State& s) {
        Deselect(s.pen);
        Deselect(s.brush);
        Deselect(s.font);
    };
    release(state);
    // Each saved level holds selections of its own, added by SaveDC, so they are given back one by
    // one.
    for (const State& s : saved) release(s);
    if (!surface_ && bitmap_) Deselect(bitmap_);
    // Comes while bitmap_ is still set, since the painter is released through it.
    DetachPainter();
    if (lent_) lent_->restore();
}

void DrawingContext::AttachPainter() {
    // Without a bitmap or with a null image there is no painter; Begin then returns null and the
    // drawing calls report failure.
    if (bitmap_ && !bitmap_->image.isNull()) painter_ = bitmap_->acquirePainter();
}

void DrawingContext::DetachPainter() {
    if (painter_ && bitmap_) bitmap_->releasePainter();
    painter_ = nullptr;
}

void DrawingContext::SelectBitmap(GdiBitmap* bitmap) {
    // The old painter must go before bitmap_ changes, or the release would be counted against the
    // new bitmap.
    DetachPainter();
    if (bitmap_) Deselect(bitmap_);
    bitmap_ = bitmap;
    Select(bitmap_);
    AttachPainter();
}

void DrawingContext::Select(GdiObject* object) {
    if (object) ++object->selections;
}

void DrawingContext::Deselect(GdiObject* object) {
    // Stops at zero, which covers the stock objects that the constructors assign uncounted.
    if (object && object->selections > 0) --object->selections;
}

QFont DrawingContext::Font() const { return state.font ? state.font->font : SystemFont(); }

QPainter* DrawingContext::Begin() {
    QPainter* p = lent_ ? lent_ : painter_;
    // Callers must expect null: there may be no painter, or the lent one may have ended already.
    if (!p || !p->isActive()) return nullptr;
    // The transform is set before the clip because Qt reads a clip region in the current
    // coordinates, and the lent clip was recorded under this same transform.
    p->setWorldTransform(lentTransform_);
    if (lentClip_) {
        p->setClipRegion(*lentClip_);
        // The context's own clip can narrow the lent one but cannot reach outside it.
        if (state.clip) p->setClipRegion(*state.clip, Qt::IntersectClip);
    } else if (state.clip) {
        p->setClipRegion(*state.clip);
    } else {
        // Removes a clip left by an earlier call, such as ExtTextOut's clipping, or by another
        // context on the same bitmap.
        p->setClipping(false);
    }
    // The origin is applied after the clip, so the clip stays in device coordinates. With origin
    // (10, 20) a shape at (0, 0) lands at (10, 20), while the clip does not move.
    p->translate(state.origin);
    // Undoes what an earlier drawing call left behind, for example the XOR mode of DrawFocusRect.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->setOpacity(1.0);
    p->setBackgroundMode(Qt::TransparentMode);
    return p;
}

// A lent painter's pixels cannot be reached this way, so GetPixel reports CLR_INVALID for such a
// context.
QImage* DrawingContext::Pixels() { return bitmap_ && !lent_ ? &bitmap_->image : nullptr; }

QRect DrawingContext::DeviceBounds() const {
    if (bitmap_ && !lent_) return bitmap_->image.rect();
    // The whole device counts, even where the lent painter's clip is smaller.
    if (lent_ && lent_->device()) return QRect(0, 0, lent_->device()->width(), lent_->device()->height());
    return {};
}

// No clip set means the full bounds, which gives the clip functions a region to intersect or
// subtract from.
QRegion DeviceClipOf(const DrawingContext& dc) { return dc.state.clip ? *dc.state.clip : QRegion(dc.DeviceBounds()); }

HDC CreateCompatibleDC(HDC) { return new DrawingContext(); }

bool DeleteDC(HDC dc) {
    // Contexts not made as memory contexts are refused, since their creator deletes them.
    if (!dc || !dc->memory) return false;
    delete dc;
    return true;
}

int SaveDC(HDC dc) {
    if (!dc) return 0;
    dc->saved.push_back(dc->state);
    // The saved copy and the current state now both refer to these objects, so each is counted
    // once more. Otherwise selecting something else would let DeleteObject free an object that
    // RestoreDC brings back.
    dc->Select(dc->state.pen);
    dc->Select(dc->state.brush);
    dc->Select(dc->state.font);
    // Levels count from 1, so the first save returns 1. The selected bitmap is not part of the
    // saved state.
    return static_cast<int>(dc->saved.size());
}

bool RestoreDC(HDC dc, int level) {
    if (!dc || level == 0) return false;
    const int count = static_cast<int>(dc->saved.size());
    // A positive level names a save and a negative one counts back from the newest. With three
    // saves, 1 gives index 0, -1 gives index 2, and -4 gives -1, which is rejected.
    const int index = level < 0 ? count + level : level - 1;
    if (index < 0 || index >= count) return false;
    auto release = [dc](const DrawingContext::State& s) {
        dc->Deselect(s.pen);
        dc->Deselect(s.brush);
        dc->Deselect(s.font);
    };
    release(dc->state);
    // The current state and the levels above the target give up their selections. The target's own
    // are kept, because they pass to the state copied from it.
    for (int i = index + 1; i < count; ++i) release(dc->saved[static_cast<std::size_t>(i)]);
    dc->state = dc->saved[static_cast<std::size_t>(index)];
    // The restored level is dropped too, so it cannot be restored a second time.
    dc->saved.resize(static_cast<std::size_t>(index));
    return true;
}

int GetDeviceCaps(HDC dc, int index) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A null context has an empty rectangle, so both resolution queries return 0 for it.
    const QRect bounds = dc ? dc->DeviceBounds() : QRect();
    switch (index) {
    case LOGPIXELSX: return screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
    case LOGPIXELSY: return screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
    case HORZRES: return bounds.width();
    case VERTRES: return bounds.height();
    case BITSPIXEL: return 32;
    default: return 0;
    }
}

// ---- objects ----

HPEN CreatePen(int style, int width, COLORREF colour) { return new GdiPen(style, width, colour); }

HBRUSH CreateSolidBrush(COLORREF colour) { return new GdiBrush(false, colour); }

HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return nullptr;
    QFont font = SystemFont();
    // A name may fill the whole field without a zero byte, so the search stops at the field's end.
    // An empty name keeps the application font's family.
    const std::size_t n = strnlen(lf->lfFaceName, sizeof lf->lfFaceName);
    if (n > 0) font.setFamily(AnsiToQString(std::string_view(lf->lfFaceName, n)));
    if (lf->lfHeight < 0) {
        // A negative height is the character height and is used directly: -16 gives 16 pixels.
        // Zero leaves the application font's size alone.
        font.setPixelSize(-lf->lfHeight);
    } else if (lf->lfHeight > 0) {
        // A cell height: the character height is what is left after the internal
        // leading, which the font's own proportions give.
        QFont probe = font;
        probe.setPixelSize(lf->lfHeight);
        const QFontMetrics m(probe);
        const int cell = std::max(1, m.ascent() + m.descent());
        // Scales the size so that the cell comes out at the requested height. If the probe at 20
        // pixels has a cell of 25, the result is (400 + 12) / 25 = 16; adding half the cell rounds
        // to nearest.
        font.setPixelSize(std::max(1, (lf->lfHeight * lf->lfHeight + cell / 2) / cell));
    }
    // Weights are held to 100 to 900, so 1000 becomes 900; zero or less means normal.
    if (lf->lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(lf->lfWeight, 100, 900)));
    else font.setWeight(QFont::Normal);
    font.setItalic(lf->lfItalic != 0);
    font.setUnderline(lf->lfUnderline != 0);
    font.setStrikeOut(lf->lfStrikeOut != 0);
    auto* f = new GdiFont(font);
    // The request is kept as given, so GetObject can return it unchanged instead of deriving it
    // from the font.
    f->logical = *lf;
    return f;
}

HFONT FontHandleFor(const QFont& font) {
    // Never destroyed, like the stock objects it holds: they live as long as the
    // program, and a map torn down at exit would leave them unreachable.
    static auto& fonts = *new std::map<QString, HFONT>;
    // Fonts with equal keys share one handle, so repeated calls do not create new objects. A
    // missing entry is inserted as null and filled on the next line.
    HFONT& slot = fonts[font.key()];
    if (!slot) slot = MakeStock(new GdiFont(font));
    return slot;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    // Beyond this a picture is a mistake in the caller's arithmetic, not a bitmap.
    constexpr int kLargest = 16384;
    if (width <= 0 || height <= 0 || width > kLargest || height > kLargest) return nullptr;
    // The format is the same whatever context is passed. The image is null when its memory cannot
    // be had.
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return nullptr;
    image.fill(Qt::black);
    return new GdiBitmap(std::move(image));
}

HGDIOBJ GetStockObject(int index) {
    // Built once, on the first call. Slots not filled here stay null, and so does the answer for
    // their index.
    static std::array<GdiObject*, 18> objects = [] {
        std::array<GdiObject*, 18> o{};
        o[WHITE_BRUSH] = MakeStock(new GdiBrush(false, RGB(255, 255, 255)));
        o[LTGRAY_BRUSH] = MakeStock(new GdiBrush(false, RGB(192, 192, 192)));
        o[GRAY_BRUSH] = MakeStock(new GdiBrush(false, RGB(128, 128, 128)));
        o[DKGRAY_BRUSH] = MakeStock(new GdiBrush(false, RGB(64, 64, 64)));
        o[BLACK_BRUSH] = MakeStock(new GdiBrush(false, RGB(0, 0, 0)));
        o[NULL_BRUSH] = MakeStock(new GdiBrush(true, 0));
        o[WHITE_PEN] = MakeStock(new GdiPen(PS_SOLID, 0, RGB(255, 255, 255)));
        o[BLACK_PEN] = MakeStock(new GdiPen(PS_SOLID, 0, RGB(0, 0, 0)));
        o[NULL_PEN] = MakeStock(new GdiPen(PS_NULL, 0, 0));
        return o;
    }();
    // Fonts are looked up at each call and not kept in the table, so a changed application font is
    // picked up.
    if (index == ANSI_VAR_FONT || index == SYSTEM_FONT || index == DEFAULT_GUI_FONT) return FontHandleFor(SystemFont());
    if (index < 0 || index >= static_cast<int>(objects.size())) return nullptr;
    return objects[static_cast<std::size_t>(index)];
}

bool DeleteObject(HGDIOBJ object) {
    if (!object) return false;
    if (object->stock) return true;
    // A selected object must first be replaced in its context by selecting another; until then it
    // is kept and the caller gets false.
    if (object->selections > 0) return false;
    delete object;
    return true;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!dc || !object) return nullptr;
    // Exchanges one slot of the state and moves the selection count along. The switch on kind()
    // below guarantees that the cast fits the slot. The previous object is returned so the caller
    // can select it back.
    auto swap = [dc, object](auto& slot) -> HGDIOBJ {
        using T = std::remove_reference_t<decltype(slot)>;
        HGDIOBJ previous = slot;
        dc->Select(object);
        dc->Deselect(slot);
        slot = static_cast<T>(object);
        return previous;
    };
    switch (object->kind()) {
    case GdiObject::Kind::Pen: return swap(dc->state.pen);
    case GdiObject::Kind::Brush: return swap(dc->state.brush);
    case GdiObject::Kind::Font: return swap(dc->state.font);
    case GdiObject::Kind::Bitmap: {
        if (!dc->memory) return nullptr;
        HBITMAP previous = dc->bitmap();
        // Selecting the current bitmap again must succeed, so it is handled before the next check,
        // which would refuse it as already selected.
        if (object == previous) return previous;
        // An ordinary bitmap can be in one context at a time; the stock one is exempt because new
        // memory contexts share it.
        if (!object->stock && object->selections > 0) return nullptr;
        dc->SelectBitmap(static_cast<HBITMAP>(object));
        return previous;
    }
    }
    return nullptr;
}

int GetObject(HGDIOBJ object, int size, void* out) {
    if (!object || !out) return 0;
    // The size must match the structure exactly; other sizes and other kinds of object return 0.
    if (object->kind() == GdiObject::Kind::Font && size == static_cast<int>(sizeof(LOGFONT))) {
        const auto* f = static_cast<const GdiFont*>(object);
        LOGFONT lf;
        if (f->logical) {
            lf = *f->logical;
        } else {
            const QFontInfo info(f->font);
            // The font has no recorded request, so its resolved properties are reported. The
            // height is negative because it is a character height.
            lf.lfHeight = -info.pixelSize();
            lf.lfWeight = info.weight();
            lf.lfItalic = info.italic();
            lf.lfUnderline = f->font.underline();
            lf.lfStrikeOut = f->font.strikeOut();
            const std::string face = QStringToAnsi(info.family());
            // At most one byte less than the field is copied, which leaves the last byte for the
            // terminator.
            std::memcpy(lf.lfFaceName, face.data(), std::min(face.size(), sizeof lf.lfFaceName - 1));
        }
        std::memcpy(out, &lf, sizeof lf);
        return size;
    }
    if (object->kind() == GdiObject::Kind::Bitmap && size == static_cast<int>(sizeof(BITMAP))) {
        const auto* b = static_cast<const GdiBitmap*>(object);
        BITMAP bm;
        bm.bmWidth = b->image.width();
        bm.bmHeight = b->image.height();
        // The length of a stored row, at 4 bytes a pixel: a width of 100 gives 400.
        bm.bmWidthBytes = static_cast<int>(b->image.bytesPerLine());
        std::memcpy(out, &bm, sizeof bm);
        return size;
    }
    return 0;
}

COLORREF GetSysColor(int index) {
    // Read afresh at each call, so a palette change shows at once. An index not listed falls back
    // to the window colour.
    const QPalette p = QApplication::palette();
    switch (index) {
    case COLOR_WINDOW: return FromQColor(p.color(QPalette::Base));
    case COLOR_WINDOWTEXT: return FromQColor(p.color(QPalette::Text));
    case COLOR_WINDOWFRAME: return FromQColor(p.color(QPalette::WindowText));
    case COLOR_HIGHLIGHT: return FromQColor(p.color(QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT: return FromQColor(p.color(QPalette::HighlightedText));
    case COLOR_BTNFACE: return FromQColor(p.color(QPalette::Button));
    case COLOR_BTNTEXT: return FromQColor(p.color(QPalette::ButtonText));
    case COLOR_BTNSHADOW: return FromQColor(p.color(QPalette::Dark));
    case COLOR_BTNHIGHLIGHT: return FromQColor(p.color(QPalette::Light));
    case COLOR_3DDKSHADOW: return FromQColor(p.color(QPalette::Shadow));
    case COLOR_3DLIGHT: return FromQColor(p.color(QPalette::Midlight));
    case COLOR_GRAYTEXT: return FromQColor(p.color(QPalette::Disabled, QPalette::Text));
    case COLOR_MENU: return FromQColor(p.color(QPalette::Window));
    case COLOR_MENUTEXT: return FromQColor(p.color(QPalette::WindowText));
    case COLOR_SCROLLBAR: return FromQColor(p.color(QPalette::Mid));
    case COLOR_INFOTEXT: return FromQColor(p.color(QPalette::ToolTipText));
    case COLOR_INFOBK: return FromQColor(p.color(QPalette::ToolTipBase));
    default: return FromQColor(p.color(QPalette::Window));
    }
}

HBRUSH GetSysColorBrush(int index) {
    static auto& brushes = *new std::map<std::pair<int, COLORREF>, HBRUSH>;  // as the fonts above
    const COLORREF colour = GetSysColor(index);
    // The colour is part of the key: after a palette change a new brush is made, while handles
    // given out earlier keep their old colour.
    HBRUSH& slot = brushes[{index, colour}];
    if (!slot) slot = MakeStock(new GdiBrush(false, colour));
    return slot;
}

// ---- attributes ----

COLORREF SetTextColor(HDC dc, COLORREF colour) { return dc ? std::exchange(dc->state.text, colour) : CLR_INVALID; }
COLORREF GetTextColor(HDC dc) { return dc ? dc->state.text : CLR_INVALID; }
COLORREF SetBkColor(HDC dc, COLORREF colour) { return dc ? std::exchange(dc->state.background, colour) : CLR_INVALID; }
COLORREF GetBkColor(HDC dc) { return dc ? dc->state.background : CLR_INVALID; }

int SetBkMode(HDC dc, int mode) {
    // An unknown mode changes nothing and returns 0; otherwise the previous mode is returned, so
    // callers can put it back.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(dc->state.backgroundMode, mode);
}

int GetBkMode(HDC dc) { return dc ? dc->state.backgroundMode : 0; }

int SetROP2(HDC dc, int mode) {
    // A mode outside the range is refused with 0, and the current one stays.
    if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
    return std::exchange(dc->state.rop2, mode);
}

UINT SetTextAlign(HDC dc, UINT align) { return dc ? std::exchange(dc->state.textAlign, align) : 0; }

// ---- coordinates and clip ----

bool SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
    if (!dc) return false;
    // The old origin is copied out before the change, so the caller can restore it later.
    if (previous) *previous = FromQPoint(dc->state.origin);
    dc->state.origin = QPoint(x, y);
    return true;
}

bool OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous) {
    if (!dc) return false;
    if (previous) *previous = FromQPoint(dc->state.origin);
    dc->state.origin += QPoint(dx, dy);
    return true;
}

bool GetViewportOrgEx(HDC dc, POINT* origin) {
    if (!dc || !origin) return false;
    *origin = FromQPoint(dc->state.origin);
    return true;
}

bool SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
    if (!dc) return false;
    if (previous) *previous = POINT{-dc->state.origin.x(), -dc->state.origin.y()};
    // Window and viewport origin share one offset with opposite signs, and the last one set wins.
    // A window origin of (5, 7) stores (-5, -7), which puts logical point (5, 7) at device (0, 0).
    dc->state.origin = QPoint(-x, -y);
    return true;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    if (!dc) return RGN_ERROR;
    // Logical coordinates become device ones by adding the origin: with origin x 10, a range of 0
    // to 5 becomes 10 to 15. Moving the origin later leaves the clip where it is.
    const QRegion r(Normalized(left, top, right, bottom).translated(dc->state.origin));
    dc->state.clip = DeviceClipOf(*dc).intersected(r);
    return RegionKind(*dc->state.clip);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    if (!dc) return RGN_ERROR;
    const QRegion r(Normalized(left, top, right, bottom).translated(dc->state.origin));
    // With no clip set, the rectangle is cut out of the full device bounds. If nothing is left,
    // the clip is stored as an empty region, which blocks all drawing and differs from having no
    // clip.
    dc->state.clip = DeviceClipOf(*dc).subtracted(r);
    return RegionKind(*dc->state.clip);
}

int SelectClipRect(HDC dc, const RECT* rect) {
    if (!dc) return RGN_ERROR;
    if (!rect) {
        // Null removes the clip altogether, so drawing is limited by the surface or the lent clip
        // alone.
        dc->state.clip.reset();
        return SIMPLEREGION;
    }
    // The rectangle is in device coordinates, as a selected region is.
    dc->state.clip = QRegion(ToQRect(*rect));
    return RegionKind(*dc->state.clip);
}

int GetClipBox(HDC dc, RECT* rect) {
    if (!dc || !rect) return RGN_ERROR;
    // The box is returned in logical coordinates, so the origin that IntersectClipRect adds is
    // taken off again.
    const QRegion clip = DeviceClipOf(*dc);
    *rect = FromQRect(clip.boundingRect().translated(-dc->state.origin));
    return RegionKind(clip);
}

// ---- text ----

bool TextOut(HDC dc, int x, int y, const char* text, int length) {
    return ExtTextOut(dc, x, y, 0, nullptr, text, length, nullptr);
}

bool ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, int length,
                const int* advances) {
    QPainter* p = dc ? dc->Begin() : nullptr;
    if (!p) return false;
    const QString s = TextOf(text, length);
    const QFontMetrics m(dc->Font());
    const UINT align = dc->state.textAlign;
    // In this mode the passed x and y are ignored and the text starts at the current position,
    // which moves right by the text's width at the end.
    if (align & TA_UPDATECP) {
        x = dc->state.position.x();
        y = dc->state.position.y();
    }
    int width = m.horizontalAdvance(s);
    if (advances) {
        width = 0;
        for (qsizetype i = 0; i < s.size(); ++i) width += advances[i];
    }
    int left = x;
    // The centre flag includes the right flag's bit, so it is compared in full and tested first.
    // With x 100 and width 40, centred text starts at 80 and right-aligned text at 60.
    if ((align & TA_CENTER) == TA_CENTER) left -= width / 2;
    else if (align & TA_RIGHT) left -= width;
    int top = y;
    // The baseline flag likewise contains the bottom flag's bit, hence the same order of tests.
    if ((align & TA_BASELINE) == TA_BASELINE) top -= m.ascent();
    else if (align & TA_BOTTOM) top -= m.ascent() + m.descent();
    // The rectangle is filled before the clip is narrowed and the text drawn, so the text lies on
    // top. The narrowed clip lasts until the next Begin.
    if (rect && (options & ETO_OPAQUE)) p->fillRect(ToQRect(*rect), Colour(dc->state.background));
    if (rect && (options & ETO_CLIPPED)) p->setClipRect(ToQRect(*rect), Qt::IntersectClip);
    DrawTextAt(dc, p, left, top, s, advances);
    if (align & TA_UPDATECP) dc->state.position.rx() += width;
    return true;
}

int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format) {
    if (!dc || !rect) return 0;
    QString s = TextOf(text, length);
    const QFont font = dc->Font();
    const QFontMetrics m(font);
    int flags = 0;
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical alignment is honoured for single-line text; other text starts at the top.
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
    // Unless DT_NOPREFIX is given, an ampersand marks the next character for underlining and is
    // not shown itself.
    if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
    QRect r = ToQRect(*rect);
    const UINT ellipsis = format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
    // Text that wraps is not shortened. The path flag alone cuts in the middle; any other ellipsis
    // flag, even together with it, cuts at the end.
    if (ellipsis && !(format & DT_WORDBREAK))
        s = m.elidedText(s, ellipsis == DT_PATH_ELLIPSIS ? Qt::ElideMiddle : Qt::ElideRight, r.width(), flags);
    // Measures without drawing, before Begin is called, so it works on a context without a
    // painter. 1 << 20 stands for unlimited room: wrapped text keeps its width and grows down,
    // other text also sets the right edge.
    if (format & DT_CALCRECT) {
        const QRect bounds = (format & DT_WORDBREAK) ? m.boundingRect(QRect(r.left(), r.top(), r.width(), 1 << 20), flags, s)
                                                     : m.boundingRect(QRect(r.left(), r.top(), 1 << 20, 1 << 20), flags, s);
        if (!(format & DT_WORDBREAK)) rect->right = rect->left + bounds.width();
        // Empty text still gets the height of one line.
        rect->bottom = rect->top + std::max(bounds.height(), m.ascent() + m.descent());
        return rect->bottom - rect->top;
    }
    QPainter* p = dc->Begin();
    if (!p) return 0;
    const QRect bounds = m.boundingRect(r, flags, s);
    // The background covers the text's bounds, not the whole rectangle, and is cut to the
    // rectangle unless DT_NOCLIP lets the text run over.
    if (dc->state.backgroundMode == OPAQUE) p->fillRect(bounds.intersected((format & DT_NOCLIP) ? bounds : r), Colour(dc->state.background));
    p->setFont(font);
    p->setPen(Colour(dc->state.text));
    p->drawText(r, flags, s);
    return bounds.height();
}

bool GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size) {
    if (!dc || !size) return false;
    const QFontMetrics m(dc->Font());
    size->cx = m.horizontalAdvance(TextOf(text, length));
    // The height is that of the font's line, whatever the text holds, so an empty string has width
    // 0 but a full height.
    size->cy = m.ascent() + m.descent();
    return true;
}

bool GetTextMetrics(HDC dc, TEXTMETRIC* tm) {
    if (!dc || !tm) return false;
    const QFont font = dc->Font();
    const QFontMetrics m(font);
    const QFontInfo info(font);
    *tm = TEXTMETRIC{};
    tm->tmAscent = m.ascent();
    tm->tmDescent = m.descent();
    tm->tmHeight = m.ascent() + m.descent();
    // The part of the cell beyond the character size: ascent 15 and descent 4 with a 16 pixel font
    // give 3. It is held at 0 when the cell is smaller.
    tm->tmInternalLeading = std::max(0, tm->tmHeight - info.pixelSize());
    tm->tmExternalLeading = std::max(0, m.leading());
    tm->tmAveCharWidth = std::max(1, m.averageCharWidth());
    tm->tmMaxCharWidth = std::max(1, m.maxWidth());
    tm->tmWeight = info.weight();
    tm->tmItalic = info.italic();
    tm->tmUnderlined = font.underline();
    tm->tmStruckOut = font.strikeOut();
    tm->tmPitchAndFamily = info.fixedPitch() ? 0 : 1;  // the low bit set means variable pitch
    return true;
}

int GetTextFace(HDC dc, int size, char* face) {
    if (!dc || !face || size <= 0) return 0;
    const std::string name = QStringToAnsi(QFontInfo(dc->Font()).family());
    // The size includes the terminator: "Arial" with size 5 is stored as "Aria" and the function
    // returns 4.
    const std::size_t n = std::min(name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(face, name.data(), n);
    face[n] = '\0';
    return static_cast<int>(n);
}

// ---- lines and shapes ----

bool MoveToEx(HDC dc, int x, int y, POINT* previous) {
    if (!dc) return false;
    if (previous) *previous = FromQPoint(dc->state.position);
    dc->state.position = QPoint(x, y);
    return true;
}

bool LineTo(HDC dc, int x, int y) {
    QPainter* p = BeginShapes(dc);
    if (!p) return false;
    const QPoint from = dc->state.position;
    const QPoint to(x, y);
    // The position moves even for a line of no length, but not when there is no painter, as the
    // function has returned by then.
    dc->state.position = to;
    // The pen's flat cap leaves out the last point, as the platform's lines do.
    if (from != to) p->drawLine(from, to);
    return true;
}

bool Polyline(HDC dc, const POINT* points, int count) {
    QPainter* p = BeginShapes(dc);
    // Two points are the least that make a line. The current position is neither used nor changed.
    if (!p || !points || count < 2) return false;
    QPolygon polygon;
    for (int i = 0; i < count; ++i) polygon << ToQPoint(points[i]);
    p->drawPolyline(polygon);
    return true;
}

bool Polygon(HDC dc, const POINT* points, int count) {
    QPainter* p = BeginShapes(dc);
    if (!p || !points || count < 2) return false;
    QPolygon polygon;
    for (int i = 0; i < count; ++i) polygon << ToQPoint(points[i]);
    // The last point is joined to the first. The odd-even rule leaves areas enclosed twice empty,
    // such as the middle of a five-pointed star.
    p->drawPolygon(polygon, Qt::OddEvenFill);
    return true;
}

bool Rectangle(HDC dc, int left, int top, int right, int bottom) {
    QPainter* p = BeginShapes(dc);
    if (!p) return false;
    const QRect r = Normalized(left, top, right, bottom);
    if (r.width() < 1 || r.height() < 1) return true;
    const QPen pen = p->pen();
    const QBrush brush = p->brush();
    if (pen.style() == Qt::NoPen) {
        // Without a pen the fill stops a pixel short on the right and bottom.
        if (brush.style() != Qt::NoBrush) p->fillRect(QRect(r.topLeft(), r.size() - QSize(1, 1)), brush);
        return true;
    }
    // The inside is filled apart from the border, so with a one-pixel pen no pixel is painted
    // twice, which matters in XOR mode. For (0, 0, 10, 6) the fill covers x 1 to 8 and y 1 to 4.
    if (brush.style() != Qt::NoBrush) p->fillRect(r.adjusted(1, 1, -1, -1), brush);
    p->setBrush(Qt::NoBrush);
    // Qt's outline reaches one pixel past the given size, so the size is reduced by one: a width
    // of 10 draws x 0 to 9.
    p->drawRect(QRect(r.topLeft(), r.size() - QSize(1, 1)));
    return true;
}

bool Ellipse(HDC dc, int left, int top, int right, int bottom) {
    QPainter* p = BeginShapes(dc);
    if (!p) return false;
    const QRect r = Normalized(left, top, right, bottom);
    if (r.width() < 1 || r.height() < 1) return true;
    // Reduced by one pixel as in Rectangle, to keep the outline inside the exclusive right and
    // bottom edges.
    p->drawEllipse(QRect(r.topLeft(), r.size() - QSize(1, 1)));
    return true;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    QPainter* p = dc ? dc->Begin() : nullptr;
    if (!p || !rect || !brush) return 0;
    // A hollow brush paints nothing, yet the call still counts as successful.
    if (!brush->hollow) p->fillRect(ToQRect(*rect), Colour(brush->colour));
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    QPainter* p = dc ? dc->Begin() : nullptr;
    if (!p || !rect || !brush) return 0;
    // The border is one pixel wide and lies inside the rectangle; the selected pen plays no part.
    if (!brush->hollow) Bevel(p, ToQRect(*rect), BF_RECT, Colour(brush->colour), Colour(brush->colour));
    return 1;
}

bool InvertRect(HDC dc, const RECT* rect) {
    QPainter* p = dc ? dc->Begin() : nullptr;
    if (!p || !rect) return false;
    if (!RasterOps(p)) return false;
    p->setCompositionMode(QPainter::RasterOp_NotDestination);
    // The mode inverts what is already there, so the fill colour has no effect. A second call
    // restores the pixels.
    p->fillRect(ToQRect(*rect), Qt::black);
    return true;
}

bool DrawFocusRect(HDC dc, const RECT* rect) {
    QPainter* p = dc ? dc->Begin() : nullptr;
    if (!p || !rect || !RasterOps(p)) return false;
    const QRect r = ToQRect(*rect);
    if (r.width() < 1 || r.height() < 1) return true;
    // Every other pixel of the border, inverted.
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // XOR with white inverts, so drawing the same rectangle again removes the focus mark. The dash
    // pattern is one pixel on, one off.
    QPen pen(Qt::white, 0);
    pen.setDashPattern({1, 1});
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRect(r.topLeft(), r.size() - QSize(1, 1)));
    return true;
}

bool DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
    QPainter* p = dc ? dc->Begin() : nullptr;
    if (!p || !rect) return false;
    QRect r = ToQRect(*rect);
    const QColor light = Colour(GetSysColor(COLOR_3DLIGHT)), dark = Colour(GetSysColor(COLOR_3DDKSHADOW));
    const QColor highlight = Colour(GetSysColor(COLOR_BTNHIGHLIGHT)), shadow = Colour(GetSysColor(COLOR_BTNSHADOW));
    auto shrink = [&] {
        // Moves in only the sides that were drawn, so the inner edge sits right against the outer
        // one. With all sides flagged, a 20 by 10 rectangle is 16 by 6 after both edges.
        r.adjust((flags & BF_LEFT) ? 1 : 0, (flags & BF_TOP) ? 1 : 0, (flags & BF_RIGHT) ? -1 : 0, (flags & BF_BOTTOM) ? -1 : 0);
    };
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        // If both raised and sunken are given for the same edge, raised wins.
        if (edge & BDR_RAISEDOUTER) Bevel(p, r, flags, light, dark);
        else Bevel(p, r, flags, shadow, highlight);
        shrink();
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
        if (edge & BDR_RAISEDINNER) Bevel(p, r, flags, highlight, shadow);
        else Bevel(p, r, flags, dark, light);
        shrink();
    }
    if (flags & BF_MIDDLE) FillStrip(p, r, Colour(GetSysColor(COLOR_BTNFACE)));
    // The caller gets back what is left inside the edges, ready for drawing the content.
    if (flags & BF_ADJUST) *rect = FromQRect(r);
    return true;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    QPainter* p = dc ? dc->Begin() : nullptr;
    if (!p) return CLR_INVALID;
    p->fillRect(QRect(x, y, 1, 1), Colour(colour));
    // This is the requested colour without its top byte, not one read back, so it is returned even
    // where the clip hides the pixel.
    return colour & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    QImage* image = dc ? dc->Pixels() : nullptr;
    if (!image) return CLR_INVALID;
    // The image is read directly and not through the painter, so the origin has to be added here.
    // Points outside the image or the clip return CLR_INVALID.
    const QPoint at = QPoint(x, y) + dc->state.origin;
    if (!image->rect().contains(at) || !DeviceClipOf(*dc).contains(at)) return CLR_INVALID;
    return FromQColor(image->pixelColor(at));
}
