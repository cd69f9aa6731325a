#pragma once
// A check list box in which several items are selected at once: a click anywhere
// on an item toggles its check box, and Space gives every selected item the new
// state of the item with the caret.
//
// Attach takes over a list box made with LBS_OWNERDRAWFIXED | LBS_HASSTRINGS and a
// multiple-selection style; the item values hold the check (bit 0) and the
// disabled mark (bit 1), so callers keep their own data elsewhere.

#include "platform/ui/drawing_context.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/window_handle.h"

#include <memory>
#include <string>

class MultiCheckListBox {
public:
    static constexpr int kCheckBoxSize = 13;
    // A check the user changed (a click or Space) is told to the list's parent as
    // WM_COMMAND with this code, as the list tells a new selection.
    static constexpr UINT kCheckChangeNotification = 40;

    MultiCheckListBox() = default;
    MultiCheckListBox(const MultiCheckListBox&) = delete;
    MultiCheckListBox& operator=(const MultiCheckListBox&) = delete;

    bool Attach(HWND listBox);
    HWND GetSafeHwnd() const { return listBox_; }

    int GetCheck(int index) const;  // 0 or 1; -1 for a bad index
    bool SetCheck(int index, int check);
    bool Enable(int index, bool enable);
    bool IsEnabled(int index) const;

    // The width of the check-box strip on the left of each item.
    int CheckBoxWidth() const;
    void DrawItem(const DRAWITEMSTRUCT* draw);

private:
    // The check list box's own handling of a click at `x` on `index`.
    void ClickItem(int index, int x);
    void PressSpace();
    void NotifyCheckChange();

    HWND listBox_;
    UINT savedState_ = 0;  // the state of the item being drawn
    std::shared_ptr<int> alive_ = std::make_shared<int>();
};

// The texts of the list's checked rows, each ended by "\r\n": what the read-only
// summary beside a check list shows.
std::string CheckedRowsSummary(HWND list, const MultiCheckListBox& checks);
