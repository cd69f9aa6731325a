#pragma once
// The tab window: a child window that shows one page window at a time above a
// strip of tabs along its bottom edge, with an optional horizontal scroll bar to
// the right of the strip (a sizing bar the user drags lies between them) and an
// optional vertical scroll bar at the right edge.
//
// The strip is a DropTabControl: it draws and hit-tests the tabs, and takes list
// rows dragged over a tab (the tab under the mouse becomes active, so the user
// sees the page the row will land on) and dropped there (event 64 in the page
// list's host).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/drawing_context.h"
#include "platform/ui/gdi_types.h"
#include "platform/ui/window_handle.h"

// Child ids inside a tab window.
inline constexpr int kTabHorizontalBarId = 0xEA00;
inline constexpr int kTabControlId = 0xEA01;
inline constexpr int kTabVerticalBarId = 0xEA10;

inline constexpr int kTabSizingBarWidth = 6;
// The part of the page width the strip leaves to the horizontal scroll bar at least.
inline constexpr int kTabMinimumBarRoom = 60;

// ---- Strip geometry ----------------------------------------------------------------------
// The strip width after a resize to `width` with a horizontal bar: the first resize
// gives width - 60, a later one only shrinks a strip that no longer fits; never
// below 0.
int StripWidthAfterSize(int width, int stripWidth, bool firstSize);
// The strip width a layout settles on. While dragging it is the dragged value;
// otherwise the strip grows into room the bar does not use. Either way it stays
// within 0 and pageWidth - 60.
int StripWidthInLayout(int stripWidth, int pageWidth, int barWidth, bool dragging);

// The tab control behind the strip: the tabs, each with a label and its page, and
// the active one.
class DropTabControl {
public:
    struct Tab {
        std::string label;
        HWND page;
        bool selected = false;
    };

    DropTabControl() = default;
    ~DropTabControl();
    DropTabControl(const DropTabControl&) = delete;
    DropTabControl& operator=(const DropTabControl&) = delete;

    // Creates the control as a child of parent.
    bool Create(UINT style, const RECT& rect, HWND parent, int id);
    HWND Window() const { return window_; }

    void AddTab(const std::string& label, HWND page);
    void InsertTab(int index, const std::string& label, HWND page);
    void DeleteTab(int index);
    void SetTabLabel(int index, const std::string& label);
    // Makes the tab active and tells the parent (WM_TAB_CHOSEN with the index).
    void ActivateTab(int index);
    void ClearSelection();
    void ScrollToTab(int index);
    // Scrolls back over hidden tabs as far as the strip's width lets every tab
    // from the first shown one to the last fit.
    void BringBackTabsThatFit();

    int GetTabCount() const { return static_cast<int>(tabs_.size()); }
    const Tab* GetTab(int index) const;
    int FindTab(HWND page) const;  // -1 when no tab has the page
    int GetActiveTab() const { return active_; }
    // The tab's rectangle in the control's client coordinates (empty for a bad index).
    RECT GetTabRect(int index) const;
    // Tab index under a client point, or -1.
    int TabFromPoint(POINT point) const;

    // The drag hit test: the tab under a client point whose page's list window
    // takes a row from sourceList, or -1.
    int AcceptingTabAt(HWND sourceList, POINT point) const;

    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Paint();
    void DrawTab(HDC dc, int index);

    HWND window_;
    std::vector<Tab> tabs_;
    int active_ = -1;
    int firstVisible_ = 0;
};

class SECTabWnd {
public:
    // Makes a page window as a child of the tab window in the rectangle, with the id;
    // null when it cannot be made. Stands for the page's view class and creation
    // context.
    using PageFactory = std::function<HWND(HWND parent, const RECT& rect, int id)>;

    SECTabWnd();
    ~SECTabWnd();
    SECTabWnd(const SECTabWnd&) = delete;
    SECTabWnd& operator=(const SECTabWnd&) = delete;

    // 1 when the window, its scroll bars and its tab control were made, else 0.
    int CreateTabWindow(HWND parent, UINT style, int id);
    HWND Window() const { return window_; }

    HWND AddPage(const PageFactory& page, const std::string& label, int pageId);
    HWND InsertPage(const PageFactory& page, int index, const std::string& label, int pageId);
    HWND CreatePage(const PageFactory& page, int pageId);
    void RemovePage(HWND page);
    void RemoveTabAt(int index);
    void SetTabLabelAt(int index, const std::string& label);
    void SetPageLabel(HWND page, const std::string& label);
    void SelectPageByWindow(HWND page);
    void SelectPageAt(int index);
    void ActivatePage(HWND page, int index);
    void ScrollToPage(HWND page);
    void ScrollToTab(int index);
    void ClearActivePage();
    bool HasPage(HWND page) const;
    int GetTabCount() const;
    bool FindPageTab(HWND page, int* index) const;
    bool GetActivePage(int* index) const;
    bool GetActivePageWindow(HWND* page) const;
    RECT GetPageRect() const;
    RECT GetSizingBarRect() const;
    HWND GetScrollBar(int which) const;  // 0 horizontal, 1 vertical
    DropTabControl* GetTabControl() const { return tabs_.get(); }

    int GetStripWidth() const { return stripWidth_; }
    void RecalcLayout(bool dragging);

    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void OnSize(int width, int height);
    void PaintSizingBar();
    void OnLeftButtonDown(POINT point);
    void OnMouseMove(POINT point);

    HWND window_;
    std::unique_ptr<DropTabControl> tabs_;
    HWND activePage_;
    HWND horizontalBar_;
    HWND verticalBar_;
    bool hasHorizontalBar_ = false;
    bool hasVerticalBar_ = false;
    int stripWidth_ = 0;
    int stripHeight_ = 0;
    int verticalBarWidth_ = 0;
    int horizontalBarHeight_ = 0;
    int sizingBarWidth_ = kTabSizingBarWidth;
    int dragOffset_ = 0;
    bool dragging_ = false;
    bool overSizingBar_ = false;
    bool firstSize_ = true;
};
