#pragma once
// The combo box of the view bars, the format bar and the data views: Escape
// gives the keyboard back to the main window (unless the list is open, where
// Escape closes the list), and a minus sign or a point never reaches it.

#include "platform/ui/window_handle.h"

#include <memory>

class ViewComboBox {
public:
    ViewComboBox() = default;
    ~ViewComboBox() = default;
    ViewComboBox(const ViewComboBox&) = delete;
    ViewComboBox& operator=(const ViewComboBox&) = delete;

    // Takes over a combo box; false when it is no window or one is held already.
    bool Attach(HWND comboBox);
    HWND GetSafeHwnd() const { return comboBox_; }
    bool IsDroppedDown() const { return droppedDown_; }

private:
    HWND comboBox_;
    bool droppedDown_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>();
};
