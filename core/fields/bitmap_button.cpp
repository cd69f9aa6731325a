/*
 * Paints an owner-drawn button from up to four bitmaps that it owns. AttachButton hooks the
 * button's own messages and those its parent gets about it; a drawing request arriving that way
 * goes to DrawItem, which picks the picture by the item's state, while the rest go to the virtual
 * handlers.
 */
#include "core/fields/bitmap_button.h"

#include "core/fields/control_subclass.h"
#include "platform/ui/window_geometry.h"

BitmapButton::~BitmapButton() {
    // The token given to both hooks is dropped before the bitmaps that drawing reads.
    alive_.reset();
    DeleteImages();
}

int BitmapButton::ImageForState(UINT state) {
    // The order decides when states combine: pressed wins over focused, and focused over disabled.
    if (state & ODS_SELECTED) return kPressed;
    if (state & ODS_FOCUS) return kFocused;
    if (state & ODS_DISABLED) return kDisabled;
    return kIdle;
}

bool BitmapButton::AttachButton(HWND button) {
    if (!IsWindow(button) || button_) return false;
    button_ = button;
    SubclassWhileAlive(button, alive_,
                       [this](const WindowProcedure&, HWND, UINT m, WPARAM wp, LPARAM lp) { return OnButtonMessage(m, wp, lp); });
    ReflectParentMessages(button, alive_, [this](UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_DRAWITEM) {
            DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
            return 1;
        }
        return OnReflected(m, wp, lp);
    });
    return true;
}

void BitmapButton::SetImage(int image, HBITMAP bitmap) {
    if (images_[image]) DeleteObject(images_[image]);
    images_[image] = bitmap;
}

void BitmapButton::DeleteImages() {
    for (HBITMAP& image : images_) {
        if (image) DeleteObject(image);
        image = nullptr;
    }
}

void BitmapButton::DrawItem(const DRAWITEMSTRUCT* draw) const {
    HBITMAP image = images_[ImageForState(draw->itemState)];
    if (!image) image = images_[kIdle];
    if (!image) return;
    BITMAP info;
    GetObject(image, sizeof info, &info);
    HDC source = CreateCompatibleDC(draw->hDC);
    HBITMAP previous = SelectObject(source, image);
    BitBlt(draw->hDC, draw->rcItem.left, draw->rcItem.top, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    // The bitmap must leave the context before that is deleted.
    SelectObject(source, previous);
    DeleteDC(source);
}
