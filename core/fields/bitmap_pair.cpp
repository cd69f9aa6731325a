/*
 * Draws owned bitmaps through a temporary memory context, plainly or leaving out one colour, and
 * combines two of them into one picture. BitmapPair maps a selector to one of its bitmaps through
 * Slot and leaves the drawing to DrawableBitmap; only the centred form composes both off screen
 * first.
 */
#include "core/fields/bitmap_pair.h"

namespace {

// Runs `draw` with `bitmap` selected into a work context made for `dc`.
template <typename Draw>
bool WithBitmapSelected(HDC dc, HBITMAP bitmap, Draw draw) {
    if (!bitmap) return false;
    HDC source = CreateCompatibleDC(dc);
    if (!source) return false;
    HBITMAP previous = SelectObject(source, bitmap);
    const bool done = draw(source);
    // A bitmap can be selected into only one context at a time and cannot be deleted while
    // selected, so it is taken out before the context goes.
    SelectObject(source, previous);
    DeleteDC(source);
    return done;
}

}  // namespace

bool DrawableBitmap::DeleteHandle() {
    if (!bitmap_) return false;
    DeleteObject(bitmap_);
    // Cleared so that a second call, or the destructor, does not delete the handle again.
    bitmap_ = nullptr;
    return true;
}

SIZE DrawableBitmap::Size() const {
    BITMAP info;
    // Without a bitmap the size is 0 by 0, which DrawCentredTransparent relies on to detect a
    // missing alternate.
    if (!bitmap_ || !GetObject(bitmap_, sizeof info, &info)) return SIZE{};
    return SIZE{info.bmWidth, info.bmHeight};
}

bool DrawableBitmap::DrawPlain(HDC dc, int x, int y) const {
    const SIZE size = Size();
    return WithBitmapSelected(dc, bitmap_, [&](HDC source) {
        return BitBlt(dc, x, y, size.cx, size.cy, source, 0, 0, SRCCOPY);
    });
}

bool DrawableBitmap::DrawWithout(HDC dc, int x, int y, COLORREF transparent) const {
    const SIZE size = Size();
    return WithBitmapSelected(dc, bitmap_, [&](HDC source) {
        return TransparentBlt(dc, x, y, size.cx, size.cy, source, 0, 0, size.cx, size.cy, transparent);
    });
}

DrawableBitmap* BitmapPair::Slot(int which) {
    if (which == kNormal) return &normal_;
    if (which == kAlternate) return &alternate_;
    return nullptr;
}

int BitmapPair::LoadBitmap(const ResourceId& id, int which) {
    // Attach deletes the previous bitmap first, so a load that yields null leaves the slot empty.
    if (DrawableBitmap* slot = Slot(which)) slot->Attach(::LoadBitmap(nullptr, id));
    return 1;
}

int BitmapPair::DeleteBitmap(int which) {
    DrawableBitmap* slot = Slot(which);
    if (!slot) return 0;
    slot->DeleteHandle();
    return 1;
}

int BitmapPair::Draw(HDC dc, int x, int y, int which) {
    DrawableBitmap* slot = Slot(which);
    if (!slot) return which - 1;
    slot->DrawPlain(dc, x, y);
    return 1;
}

int BitmapPair::DrawTransparent(HDC dc, int x, int y, COLORREF transparent, int which) {
    if (which == kNormal) {
        normal_.DrawWithout(dc, x, y, transparent);
        return 1;
    }
    if (which == kAlternate) return DrawCentredTransparent(dc, x, y, transparent);
    return which - 1;
}

int BitmapPair::DrawCentredTransparent(HDC dc, int x, int y, COLORREF transparent) {
    const SIZE n = normal_.Size();
    const SIZE a = alternate_.Size();
    // The alternate bitmap sets the size of the whole picture, so nothing can be drawn without it.
    // A missing normal bitmap is no obstacle: the alternate is then drawn alone.
    if (a.cx <= 0 || a.cy <= 0) return 0;
    // An alternate 32 wide and a normal 16 wide give dx = 8. A wider normal gives a negative
    // offset, and its edges are clipped by the work bitmap.
    const int dx = (a.cx - n.cx) / 2;
    const int dy = (a.cy - n.cy) / 2;

    // What lies under the picture, then both bitmaps over it, off screen: the
    // target changes once, so nothing flickers.
    HDC work = CreateCompatibleDC(dc);
    HBITMAP picture = CreateCompatibleBitmap(dc, a.cx, a.cy);
    if (!work || !picture) {
        // Either of the two may have been created, so each is freed on its own.
        if (picture) DeleteObject(picture);
        if (work) DeleteDC(work);
        return 0;
    }
    HBITMAP previous = SelectObject(work, picture);
    BitBlt(work, 0, 0, a.cx, a.cy, dc, x, y, SRCCOPY);
    alternate_.DrawWithout(work, 0, 0, transparent);
    normal_.DrawWithout(work, dx, dy, transparent);
    BitBlt(dc, x, y, a.cx, a.cy, work, 0, 0, SRCCOPY);
    SelectObject(work, previous);
    DeleteObject(picture);
    DeleteDC(work);
    return 1;
}
