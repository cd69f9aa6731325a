#pragma once
// A list box of icons with texts (owner-drawn, fixed 36-pixel rows, no texts of
// its own: each item's value is a record that the box owns and frees when the
// item goes).
//
// Attach takes over a list box made with LBS_OWNERDRAWFIXED and without
// LBS_HASSTRINGS: its deletions free the records, and its parent's drawing and
// colour requests for it are answered here, as the class library reflects them.

#include "platform/ui/drawing_context.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/window_messages.h"

#include <memory>
#include <string>
#include <string_view>

class IconListBox {
public:
    static constexpr int kItemHeight = 36;
    static constexpr int kTextIndent = 40;

    struct Item {
        std::string text;  // Windows-1252
        HICON icon = nullptr;
    };

    IconListBox();
    ~IconListBox();
    IconListBox(const IconListBox&) = delete;
    IconListBox& operator=(const IconListBox&) = delete;

    bool Attach(HWND listBox);
    HWND GetSafeHwnd() const;

    // The list box's answer: the new index, or a negative error (the record is
    // freed then).
    LRESULT AddItem(std::string_view text, HICON icon);
    // The item's record; null for a bad index.
    const Item* GetItem(int index) const;

    void MeasureItem(MEASUREITEMSTRUCT* measure) const;
    void DrawItem(const DRAWITEMSTRUCT* draw) const;
    HBRUSH ControlBrush() const { return brush_; }

    // Item records alive in all icon list boxes of the program.
    static int RecordsInUse();
    static void FreeRecord(Item* item);

private:
    HWND listBox_;
    std::shared_ptr<int> alive_ = std::make_shared<int>();
    HBRUSH brush_ = nullptr;
};
