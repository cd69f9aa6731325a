#pragma once
// The window of the Customize Toolbar dialog that holds the previews of the
// custom buttons (child buttons 101 to 132): a click on one is handed to the
// dialog, which fills `CustomButtonSelector`.

#include "platform/ui/gdi_types.h"
#include "platform/ui/window_handle.h"

inline constexpr int kFirstCustomButton = 101;
inline constexpr int kLastCustomButton = 132;
inline constexpr char kCustomButtonWindowClass[] = "CrvCustomButtons";

class CustomButtonSelector {
public:
    virtual ~CustomButtonSelector() = default;
    virtual void OnSelectButton(int id) = 0;
};

class CustomButtonWindow {
public:
    CustomButtonWindow() = default;
    ~CustomButtonWindow();
    CustomButtonWindow(const CustomButtonWindow&) = delete;
    CustomButtonWindow& operator=(const CustomButtonWindow&) = delete;

    bool Create(HWND parent, const RECT& rect, int id, CustomButtonSelector* selector);
    HWND GetSafeHwnd() const { return window_; }
    void OnCommand(WPARAM wParam);

private:
    HWND window_;
    CustomButtonSelector* selector_ = nullptr;
};
