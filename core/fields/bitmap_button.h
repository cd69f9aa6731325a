#pragma once
// A button that shows one of four pictures by its state: the first while idle,
// the second while pressed, the third while it has the focus, the fourth while
// disabled; a state without a picture shows the first.
//
// Attach takes over an owner-drawn button (BS_OWNERDRAW): its parent's drawing
// requests for it are answered here.

#include "platform/ui/drawing_context.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/window_handle.h"

#include <array>
#include <memory>
#include <optional>

class BitmapButton {
public:
    enum Image { kIdle = 0, kPressed = 1, kFocused = 2, kDisabled = 3 };

    BitmapButton() = default;
    virtual ~BitmapButton();
    BitmapButton(const BitmapButton&) = delete;
    BitmapButton& operator=(const BitmapButton&) = delete;

    HWND GetSafeHwnd() const { return button_; }
    HBITMAP GetImage(int image) const { return images_[image]; }
    // The picture the button shows for an owner-draw state (ODS_*).
    static int ImageForState(UINT state);
    void DrawItem(const DRAWITEMSTRUCT* draw) const;

protected:
    // Takes over the button; false when it is no window or one is held already.
    bool AttachButton(HWND button);
    // Owns `bitmap` from now on; the previous picture is deleted.
    void SetImage(int image, HBITMAP bitmap);
    void DeleteImages();
    // Messages to the button before its own procedure; nothing passes them on.
    virtual std::optional<LRESULT> OnButtonMessage(UINT message, WPARAM wParam, LPARAM lParam) { return std::nullopt; }
    // Messages from the parent about the button (colour requests).
    virtual std::optional<LRESULT> OnReflected(UINT message, WPARAM wParam, LPARAM lParam) { return std::nullopt; }

    std::shared_ptr<int> alive_ = std::make_shared<int>();

private:
    HWND button_;
    std::array<HBITMAP, 4> images_{};
};
