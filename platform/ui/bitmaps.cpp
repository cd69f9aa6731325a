// Bitmap transfers with raster operations, and bitmaps and icons of the resource
// module.

#include "platform/ui/dialog_builder.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/private/drawing_context_impl.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QPaintEngine>
#include <QStyle>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>

namespace {

// Names the operations that work from the brush and the destination alone. An unknown code counts
// as needing a source, and SourceMode then turns it away.
bool NeedsSource(std::uint32_t rop) {
    return rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT && rop != BLACKNESS && rop != WHITENESS;
}

// The source-and-destination operations as QPainter composition modes.
std::optional<QPainter::CompositionMode> SourceMode(std::uint32_t rop) {
    switch (rop) {
    case SRCCOPY: return QPainter::CompositionMode_Source;
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    case SRCERASE: return QPainter::RasterOp_SourceAndNotDestination;
    case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
    case NOTSRCERASE: return QPainter::RasterOp_NotSourceAndNotDestination;
    case MERGEPAINT: return QPainter::RasterOp_NotSourceOrDestination;
    case DSTERASE_NOTSRC: return QPainter::RasterOp_NotSourceAndDestination;
    default: return std::nullopt;
    }
}

// COLORREF keeps red in its low byte and QRgb keeps blue there, so the channels are repacked one
// by one. qRgb also sets the alpha to 255.
QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The source pixels of a transfer (device coordinates of the source context),
// mirrored as the signs of the two sizes ask. Outside the source's pixels: black.
std::optional<QImage> SourcePixels(HDC source, int sx, int sy, int sw, int sh, int dw, int dh) {
    QImage* pixels = source ? source->Pixels() : nullptr;
    if (!pixels) return std::nullopt;
    // A negative size reaches back from the start point: sx 10 with sw -4 gives a rectangle from
    // 6, 4 wide.
    QRect from = QRect(QPoint(std::min(sx, sx + sw), std::min(sy, sy + sh)), QSize(std::abs(sw), std::abs(sh)));
    from.translate(source->state.origin);
    // A copy, so that a transfer within one bitmap reads what was there before.
    QImage part = pixels->copy(from).convertToFormat(QImage::Format_RGB32);
    // Only differing signs mirror. With sw -8 and dw 8 the picture is flipped; with both negative
    // the two flips cancel out.
    const bool mirrorX = (sw < 0) != (dw < 0), mirrorY = (sh < 0) != (dh < 0);
    if (mirrorX || mirrorY) part = part.mirrored(mirrorX, mirrorY);
    return part;
}

// Only the covered area is worked out here; the flip that a negative size asks for has already
// been applied to the pixels by SourcePixels.
QRect TargetRect(int x, int y, int w, int h) {
    return QRect(QPoint(std::min(x, x + w), std::min(y, y + h)), QSize(std::abs(w), std::abs(h)));
}

// Shared path of BitBlt and StretchBlt. Operations without a source go to PatBlt; the others copy
// the source pixels, choose a composition mode and draw the copy into the target rectangle.
bool Transfer(HDC dest, int x, int y, int w, int h, HDC source, int sx, int sy, int sw, int sh, std::uint32_t rop) {
    // An empty area counts as done when there is a destination, before the operation or the source
    // is looked at.
    if (!dest || w == 0 || h == 0) return dest != nullptr;
    if (!NeedsSource(rop)) return PatBlt(dest, x, y, w, h, rop);
    const auto mode = SourceMode(rop);
    if (!mode) return false;
    // The source is taken before the destination's painter is asked for, so a context without
    // pixels fails here with nothing drawn.
    const auto part = SourcePixels(source, sx, sy, sw, sh, w, h);
    if (!part) return false;
    QPainter* p = dest->Begin();
    if (!p) return false;
    const bool raster = p->paintEngine() && p->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    // A paint engine without raster operations gets the image drawn plainly, whatever the
    // operation, and the call still reports success. PatBlt differs: it refuses its inverting
    // operations there.
    p->setCompositionMode(raster ? *mode : QPainter::CompositionMode_SourceOver);
    // drawImage scales the part to the rectangle, which is all the stretching StretchBlt needs.
    p->drawImage(TargetRect(x, y, w, h), *part);
    return true;
}

QImage IconImageFrom(std::span<const std::uint8_t> bytes, const QSize& wanted) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ICO");
    QImage best;
    // An icon file holds several sizes; the one nearest the wanted size wins.
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        const QImage image = reader.read();
        if (image.isNull()) continue;
        // The distance adds the differences in width and height. For a wanted 32x32, a 48x48 image
        // and a 16x16 one both score 32; the deeper one then wins, and at equal depth the earlier
        // one stays.
        auto distance = [&](const QImage& m) { return std::abs(m.width() - wanted.width()) + std::abs(m.height() - wanted.height()); };
        if (best.isNull() || distance(image) < distance(best) ||
            (distance(image) == distance(best) && image.depth() > best.depth()))
            best = image;
    }
    // If no image could be read, best is still null and stays null through the conversion, which
    // LoadIcon checks for.
    return best.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A null module means the one the dialogs use. That may be null as well, so callers test the
// result.
const ResourceModule* ModuleOr(const ResourceModule* module) { return module ? module : GetDialogResourceModule(); }

// Folding lets spellings that differ only in case share one cache entry. Numbers get a "#" in
// front, so id 12 becomes "#12" and stays apart from a resource named "12".
std::string KeyOf(const ResourceId& id) { return id.IsName() ? FoldResourceName(id.name) : "#" + std::to_string(id.number); }

HBITMAP BitmapFrom(QImage image, UINT flags) {
    // RGB32 gives every pixel an alpha of 255, which the exact comparison with the qRgb values
    // below relies on.
    image = image.convertToFormat(QImage::Format_RGB32);
    if (flags & LR_LOADMAP3DCOLORS) {
        // Only these exact greys are replaced by system colours; a pixel of 129, 129, 129 stays as
        // it is.
        const std::pair<QRgb, COLORREF> map[] = {{qRgb(128, 128, 128), GetSysColor(COLOR_BTNSHADOW)},
                                                 {qRgb(192, 192, 192), GetSysColor(COLOR_BTNFACE)},
                                                 {qRgb(223, 223, 223), GetSysColor(COLOR_3DLIGHT)}};
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                for (const auto& [from, to] : map)
                    if (line[x] == from) {
                        line[x] = Rgb(to);
                        // One replacement per pixel. Without the break, a system colour that
                        // equals a later entry's grey would be mapped a second time.
                        break;
                    }
        }
    }
    // The new bitmap is not kept anywhere here, so it belongs to the caller, unlike the cached
    // icons.
    return new GdiBitmap(std::move(image));
}

// Addresses of the icons held by the two caches below. Entries are not removed, since the caches
// keep their icons until the program ends.
std::set<const void*>& LoadedIcons() {
    static std::set<const void*> icons;
    return icons;
}

}  // namespace

// Only compares the address and does not read through it, so a pointer to something other than an
// icon may be passed.
bool IsLoadedIcon(const void* icon) { return icon && LoadedIcons().count(icon) != 0; }

// Both sides get the same size, so nothing is scaled, and the signs agree, so nothing is mirrored.
bool BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, std::uint32_t rop) {
    return Transfer(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

bool StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                std::uint32_t rop) {
    return Transfer(dest, x, y, width, height, source, sx, sy, sw, sh, rop);
}

bool TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                    COLORREF transparent) {
    // Unlike StretchBlt, this takes no negative sizes and treats an empty area as a failure.
    if (!dest || width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return false;
    const auto part = SourcePixels(source, sx, sy, sw, sh, width, height);
    if (!part) return false;
    QImage keyed = part->convertToFormat(QImage::Format_ARGB32);
    // The alpha byte is masked off on both sides, so only the colour decides the match.
    const QRgb key = Rgb(transparent) & 0xFFFFFF;
    // Matching pixels become 0, fully transparent. This happens before drawImage scales the
    // picture, so the key is compared with the source's own colours and not with scaled ones.
    for (int row = 0; row < keyed.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(row));
        for (int col = 0; col < keyed.width(); ++col)
            if ((line[col] & 0xFFFFFF) == key) line[col] = 0;
    }
    QPainter* p = dest->Begin();
    if (!p) return false;
    p->drawImage(QRect(x, y, width, height), keyed);
    return true;
}

bool PatBlt(HDC dc, int x, int y, int width, int height, std::uint32_t rop) {
    QPainter* p = dc ? dc->Begin() : nullptr;
    if (!p) return false;
    const QRect r = TargetRect(x, y, width, height);
    const bool raster = p->paintEngine() && p->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    const HBRUSH brush = dc->state.brush;
    switch (rop) {
    case BLACKNESS: p->fillRect(r, Qt::black); return true;
    case WHITENESS: p->fillRect(r, Qt::white); return true;
    case PATCOPY:
        // With no brush or a hollow one there is nothing to paint, and the call still succeeds.
        if (brush && !brush->hollow) p->fillRect(r, ToQColor(brush->colour));
        return true;
    case PATINVERT:
        // Inverting needs the destination's bits, so an engine without raster operations is
        // refused and nothing is drawn.
        if (!raster) return false;
        if (brush && !brush->hollow) {
            p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p->fillRect(r, ToQColor(brush->colour));
        }
        return true;
    case DSTINVERT:
        if (!raster) return false;
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        // The fill only marks the area: under this mode the result depends on the destination
        // alone, and black has no effect on it.
        p->fillRect(r, Qt::black);
        return true;
    default: return false;
    }
}

// Returns null without a module, without the resource or when its bytes do not decode as a BMP.
// Each call makes a new bitmap for the caller.
HBITMAP LoadBitmap(const ResourceModule* module, const ResourceId& id, UINT flags) {
    module = ModuleOr(module);
    if (!module) return nullptr;
    const auto bytes = module->Find(RT_BITMAP, id);
    if (!bytes) return nullptr;
    QImage image;
    if (!image.loadFromData(bytes->data(), static_cast<int>(bytes->size()), "BMP")) return nullptr;
    return BitmapFrom(std::move(image), flags);
}

HBITMAP LoadBitmapFile(const std::filesystem::path& file, UINT flags) {
    QImage image;
    // No format is named, so Qt works it out, and image types other than BMP that it can read load
    // too.
    if (!image.load(QString::fromStdString(file.string()))) return nullptr;
    return BitmapFrom(std::move(image), flags);
}

// Icons are cached by module and id, so repeated calls return the same handle. The cache owns it
// and callers must not delete it. A failed load is not remembered and is tried again next time.
HICON LoadIcon(const ResourceModule* module, const ResourceId& id) {
    module = ModuleOr(module);
    if (!module) return nullptr;
    static std::map<std::pair<const ResourceModule*, std::string>, std::unique_ptr<GdiIcon>> icons;
    const auto key = std::make_pair(module, KeyOf(id));
    if (auto it = icons.find(key); it != icons.end()) return it->second.get();
    auto bytes = module->Find(RT_GROUP_ICON, id);
    if (!bytes) bytes = module->Find(RT_ICON, id);
    if (!bytes) return nullptr;
    QImage image = IconImageFrom(*bytes, QSize(32, 32));
    if (image.isNull()) return nullptr;
    auto icon = std::make_unique<GdiIcon>(GdiIcon{std::move(image)});
    // The handle is taken before the move below, which leaves "icon" empty.
    HICON h = icon.get();
    LoadedIcons().insert(h);
    icons[key] = std::move(icon);
    return h;
}

HICON LoadStandardIcon(int id) {
    static std::map<int, std::unique_ptr<GdiIcon>> icons;
    QStyle::StandardPixmap which;
    switch (id) {
    case IDI_APPLICATION: which = QStyle::SP_DesktopIcon; break;
    case IDI_HAND: which = QStyle::SP_MessageBoxCritical; break;
    case IDI_QUESTION: which = QStyle::SP_MessageBoxQuestion; break;
    case IDI_EXCLAMATION: which = QStyle::SP_MessageBoxWarning; break;
    case IDI_ASTERISK: which = QStyle::SP_MessageBoxInformation; break;
    default: return nullptr;
    }
    // Unknown ids have already returned, so slots are made only for the five known ones. A slot is
    // filled on first use and keeps the look of the style in force then.
    auto& slot = icons[id];
    if (!slot) {
        const QImage image = QApplication::style()->standardIcon(which).pixmap(32, 32).toImage();
        slot = std::make_unique<GdiIcon>(GdiIcon{image.convertToFormat(QImage::Format_ARGB32_Premultiplied)});
        LoadedIcons().insert(slot.get());
    }
    return slot.get();
}

SIZE GetIconSize(HICON icon) { return icon ? SIZE{icon->image.width(), icon->image.height()} : SIZE{}; }

// Zero sizes stand for the icon's own size.
bool DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0); }

bool DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height) {
    QPainter* p = dc ? dc->Begin() : nullptr;
    if (!p || !icon) return false;
    // Each dimension falls back on its own: width 16 and height 0 draw a 32x32 icon as 16x32.
    const QSize size(width > 0 ? width : icon->image.width(), height > 0 ? height : icon->image.height());
    p->drawImage(QRect(QPoint(x, y), size), icon->image);
    return true;
}
