#pragma once
// The buttons of the wizard bar: rounded, lit panels with a small icon and a
// caption, rendered once into the four pictures of a bitmap button so that
// hovering and pressing never draw text. The mouse over a button gives it the
// focus (its lit picture shows); half a second later the bar runs it.
//
// ImageStatic: a bitmap button whose idle picture is a bitmap file.

#include "core/fields/bitmap_button.h"

#include <functional>
#include <string>
#include <string_view>

inline constexpr std::uintptr_t kWizardFocusTimer = 13;
inline constexpr UINT kWizardFocusDelay = 500;

// The lit panel's colour: a light yellow the display can show without dithering.
// This program's displays always draw true colours (32 bits).
COLORREF LitPanelColour(int bitsPerPixel);

class OwnerDrawControl : public BitmapButton {
public:
    OwnerDrawControl();
    ~OwnerDrawControl() override;

    // Colours given as 0 keep their defaults (button text, button face). A null
    // caption takes the button's own text. False when the parent has no button `id`.
    bool SetLook(HWND parent, int id, int alignment, int fontHeight, int fontWeight, const char* face,
                 const char* caption, COLORREF normalText, COLORREF hotText, COLORREF background);
    // The four pictures from bitmap resources (`fromResources` 1; the first by
    // name or number, a 0 number leaves that picture empty; the button takes the
    // first picture's size), or each given bitmap centred on a panel of the
    // button's size, framed as its state is framed.
    bool Attach(HWND parent, int id, const ResourceId& first, int second, int third, int fourth, int fromResources);

    void SetCaption(const char* text);
    void SetOwnerDrawFont(int height, int weight, const char* face);
    void SetOwnerDrawAlignment(int alignment);
    void SetOwnerDrawTextColours(COLORREF normal, COLORREF hot);

    // What the wizard bar runs when the focus timer fires (its focused button).
    void SetRunFocusedButton(std::function<void()> run) { runFocusedButton_ = std::move(run); }

    const std::string& Caption() const { return caption_; }
    bool LooksSet() const { return looksSet_; }
    HFONT Font() const { return font_; }
    HBRUSH BackgroundBrush() const { return backgroundBrush_; }
    // The caption's rectangle in picture `image`.
    RECT TextArea(int image) const;

protected:
    std::optional<LRESULT> OnButtonMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::optional<LRESULT> OnReflected(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Tools {
        HBRUSH brush;
        HPEN pen;
    };
    enum Tool { kBlack, kWhite, kLightYellow, kSilver, kGrey, kToolCount };

    bool Take(HWND parent, int id);
    void Render();
    void DrawFrame(HDC dc, int image, SIZE size) const;
    void DrawCaption(HDC dc, int image) const;
    void MakeFont(int height, int weight, const char* face);
    SIZE ButtonSize() const;

    Tools tools_[kToolCount];
    HFONT font_ = nullptr;
    HBRUSH backgroundBrush_ = nullptr;
    COLORREF normalText_;
    COLORREF hotText_;
    COLORREF background_;
    int alignment_ = 0;
    std::string caption_;
    bool looksSet_ = false;
    std::function<void()> runFocusedButton_;
};

class ImageStatic : public BitmapButton {
public:
    bool Attach(HWND button) { return AttachButton(button); }
    // 1, or 0 when the file cannot be read as a picture (the old picture stays).
    int LoadBitmapFile(std::string_view fileName);
};
