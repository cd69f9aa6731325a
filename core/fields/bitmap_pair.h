#pragma once
// Bitmaps that draw themselves, and the pair of them that every data view and
// icon-bar button carries: a normal and an alternate bitmap from the program's
// resources, drawn plainly, with a transparent colour, or the normal one centred
// over the alternate one.

#include "platform/resources/resource_module.h"
#include "platform/ui/drawing_context.h"

// A bitmap that draws itself at a point, plainly or leaving out one colour. It
// owns its bitmap.
class DrawableBitmap {
public:
    DrawableBitmap() = default;
    virtual ~DrawableBitmap() { DeleteHandle(); }
    DrawableBitmap(const DrawableBitmap&) = delete;
    DrawableBitmap& operator=(const DrawableBitmap&) = delete;

    HBITMAP Handle() const { return bitmap_; }
    void Attach(HBITMAP bitmap) {
        DeleteHandle();
        bitmap_ = bitmap;
    }
    // True when there was a handle to delete.
    bool DeleteHandle();
    SIZE Size() const;

    bool DrawPlain(HDC dc, int x, int y) const;
    bool DrawWithout(HDC dc, int x, int y, COLORREF transparent) const;

private:
    HBITMAP bitmap_ = nullptr;
};

class BitmapPair : public DrawableBitmap {
public:
    enum Which { kNormal = 0, kAlternate = 1 };

    // Loads bitmap `id` of the program's resource module as the normal (0) or the
    // alternate (1) bitmap; any other `which` does nothing. Always 1.
    int LoadBitmap(const ResourceId& id, int which);
    // 1 for 0 or 1 (deleting that bitmap when it has one), 0 for any other.
    int DeleteBitmap(int which);

    // 0 or 1 draws that bitmap and answers 1; any other `which` draws nothing and
    // answers which - 1, which callers have always received.
    virtual int Draw(HDC dc, int x, int y, int which);
    // 0 draws the normal bitmap without `transparent`; 1 draws both centred
    // (DrawCentredTransparent); any other answers which - 1.
    virtual int DrawTransparent(HDC dc, int x, int y, COLORREF transparent, int which);
    // The normal bitmap centred over the alternate one, both without
    // `transparent`, put together off screen and copied to (x, y) at once.
    virtual int DrawCentredTransparent(HDC dc, int x, int y, COLORREF transparent);

    const DrawableBitmap& Normal() const { return normal_; }
    const DrawableBitmap& Alternate() const { return alternate_; }

private:
    DrawableBitmap* Slot(int which);

    DrawableBitmap normal_;
    DrawableBitmap alternate_;
};
