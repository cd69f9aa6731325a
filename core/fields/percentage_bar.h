#pragma once
// A child window that shows a value from 0 to 100 as a coloured bar: red below
// 20, yellow below 50, green from 50; the number with a percent sign is written
// on the bar once the coloured part is wider than 30 pixels.

#include "platform/ui/drawing_context.h"
#include "platform/ui/window_handle.h"

inline constexpr char kPercentageBarClass[] = "CrvPercentageBar";

class PercentageBar {
public:
    PercentageBar() = default;
    ~PercentageBar();
    PercentageBar(const PercentageBar&) = delete;
    PercentageBar& operator=(const PercentageBar&) = delete;

    // A visible child of `parent` with control id `id`; false when it cannot be made.
    bool Create(HWND parent, const RECT& rect, int id);
    // 1, or 0 for a value outside 0..100 (the bar keeps its value).
    int SetPercent(int value);
    int GetPercent() const { return value_; }
    HWND GetSafeHwnd() const { return window_; }

    void Paint(HDC dc, const RECT& client) const;

private:
    HWND window_;
    int value_ = 0;
};
