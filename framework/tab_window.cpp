// The tab window and its drop tabs.

#include "framework/tab_window.h"

#include <algorithm>
#include <new>

#include "core/text_store.h"
#include "framework/base_view.h"
#include "framework/list_loader.h"
#include "framework/list_window.h"
#include "platform/resources/dialog_template.h"
#include "platform/ui/cursors.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/frames.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr char kTabWindowClass[] = "CrvTabWindow";
constexpr char kTabControlClass[] = "CrvDropTabControl";
constexpr int kTabPadding = 8;
constexpr int kInactiveTabInset = 2;

// The macros keep the sign, so a captured drag that leaves the window to the left gives a negative
// x.
POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

CBaseView* BaseViewOf(HWND page) { return page ? dynamic_cast<CBaseView*>(page.widget()) : nullptr; }

// A page that is a view becomes its frame's active view.
void MakeActiveView(HWND page) {
    auto* view = page ? dynamic_cast<CView*>(page.widget()) : nullptr;
    if (!view) return;
    if (CFrameWnd* frame = view->GetParentFrame()) frame->SetActiveView(view);
}

// The class procedures find their object in the window's first extra value.
template <typename Object>
Object* ObjectOf(HWND window) {
    // Null until WM_CREATE has stored the pointer and again once a destructor has zeroed it; the
    // class procedure then falls back to DefWindowProc.
    return reinterpret_cast<Object*>(GetWindowLongPtr(window, 0));
}

template <typename Object>
bool RegisterObjectClass(const char* name, UINT style) {
    WNDCLASS existing;
    if (GetClassInfo(name, &existing)) return true;
    WNDCLASS windowClass;
    windowClass.style = style;
    windowClass.cbWndExtra = 4;
    windowClass.lpszClassName = name;
    windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // CreateWindowEx passes the object as its last argument. It is stored before the lookup
        // below, so the object already gets its own WM_CREATE, at a time when its window_ is not
        // yet set.
        if (message == WM_CREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
            SetWindowLongPtr(window, 0, reinterpret_cast<std::intptr_t>(create->lpCreateParams));
        }
        if (Object* object = ObjectOf<Object>(window)) return object->WindowProc(window, message, wParam, lParam);
        return DefWindowProc(window, message, wParam, lParam);
    };
    return RegisterClass(windowClass);
}

}  // namespace

// ---- Strip geometry ----------------------------------------------------------------------

int StripWidthAfterSize(int width, int stripWidth, bool firstSize) {
    const int fitting = std::max(0, width - kTabMinimumBarRoom);
    // The first size gives the strip all that the minimum bar room leaves; later sizes only cut
    // it. A strip of 200 stays 200 where 500 fit and becomes 150 where 150 fit.
    if (firstSize) return fitting;
    return std::min(stripWidth, fitting);
}

int StripWidthInLayout(int stripWidth, int pageWidth, int barWidth, bool dragging) {
    int width = std::max(0, stripWidth);
    // Outside a drag the strip is widened to at least what a bar of barWidth leaves beside it: a
    // page of 400 and a bar of 100 give 300 less the sizing bar. In a drag the wanted width
    // counts, within the limits below.
    if (!dragging) width = std::max(width, pageWidth - barWidth - kTabSizingBarWidth);
    return std::max(0, std::min(width, pageWidth - kTabMinimumBarRoom));
}

// ---- DropTabControl -------------------------------------------------------------------

DropTabControl::~DropTabControl() {
    // The window may outlive this object inside its parent's destruction: it must
    // not reach it any more.
    if (window_) {
        SetWindowLongPtr(window_, 0, 0);
        DestroyWindow(window_);
    }
}

bool DropTabControl::Create(UINT style, const RECT& rect, HWND parent, int id) {
    if (!RegisterObjectClass<DropTabControl>(kTabControlClass, 0)) return false;
    window_ = CreateWindowEx(0, kTabControlClass, "", style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                             rect.bottom - rect.top, parent, id, this);
    return static_cast<bool>(window_);
}

void DropTabControl::AddTab(const std::string& label, HWND page) { InsertTab(GetTabCount(), label, page); }

void DropTabControl::InsertTab(int index, const std::string& label, HWND page) {
    // An index out of range is moved to the nearest end, so -1 inserts in front and a large one
    // appends.
    index = std::clamp(index, 0, GetTabCount());
    tabs_.insert(tabs_.begin() + index, Tab{label, page});
    // The active tab keeps its page: with tab 2 active, inserting at 1 makes it 3 and inserting at
    // 3 leaves it. With no active tab, -1 stays, as index is at least 0.
    if (active_ >= index) ++active_;
    if (window_) InvalidateRect(window_);
}

void DropTabControl::DeleteTab(int index) {
    if (index < 0 || index >= GetTabCount()) return;
    tabs_.erase(tabs_.begin() + index);
    if (active_ == index) {
        // The tab that slides into the place becomes active, or the new last one: of three tabs,
        // deleting active tab 2 leaves 1 active. No WM_TAB_CHOSEN is sent, so the parent is not
        // told to show that page.
        active_ = tabs_.empty() ? -1 : std::min(index, GetTabCount() - 1);
        if (active_ >= 0) tabs_[active_].selected = true;
    } else if (active_ > index) {
        --active_;
    }
    if (window_) InvalidateRect(window_);
}

void DropTabControl::SetTabLabel(int index, const std::string& label) {
    if (index < 0 || index >= GetTabCount()) return;
    tabs_[index].label = label;
    if (window_) InvalidateRect(window_);
}

void DropTabControl::ActivateTab(int index) {
    if (index < 0 || index >= GetTabCount()) return;
    for (Tab& tab : tabs_) tab.selected = false;
    tabs_[index].selected = true;
    // active_ has to be set before the message goes out: the parent answers it with ActivatePage,
    // which would call back here without end if the index still differed.
    active_ = index;
    ScrollToTab(index);
    if (window_) {
        InvalidateRect(window_);
        SendMessage(GetParent(window_), WM_TAB_CHOSEN, index, 0);
    }
}

void DropTabControl::ClearSelection() {
    for (Tab& tab : tabs_) tab.selected = false;
    if (window_) InvalidateRect(window_);
}

void DropTabControl::ScrollToTab(int index) {
    if (index < 0 || index >= GetTabCount()) return;
    // To the left, the tab becomes the first one shown. To the right, tabs leave on the left until
    // it fits or is first itself. With tabs 80 wide in a strip of 200, reaching tab 3 from 0 meets
    // right edges of 320 and 240 and stops at 160, with tab 2 first.
    if (index < firstVisible_) firstVisible_ = index;
    RECT client{};
    if (window_) GetClientRect(window_, &client);
    // A strip without width yet (a window still being made) cannot tell which
    // tabs fit.
    if (client.right <= 0) return;
    while (firstVisible_ < index && GetTabRect(index).right > client.right) ++firstVisible_;
}

void DropTabControl::BringBackTabsThatFit() {
    RECT client{};
    if (window_) GetClientRect(window_, &client);
    if (client.right <= 0 || tabs_.empty()) return;
    // The tabs from the first shown one to the last must all still fit.
    while (firstVisible_ > 0) {
        // Goes back one tab, then undoes the step if the last tab no longer fits. Four tabs 80
        // wide in a strip of 200, with tab 3 first: 2 gives a right edge of 160, 1 gives 240, so
        // tab 2 stays first.
        --firstVisible_;
        if (GetTabRect(GetTabCount() - 1).right > client.right) {
            ++firstVisible_;
            break;
        }
    }
}

const DropTabControl::Tab* DropTabControl::GetTab(int index) const {
    return index >= 0 && index < GetTabCount() ? &tabs_[index] : nullptr;
}

int DropTabControl::FindTab(HWND page) const {
    for (int i = 0; i < GetTabCount(); ++i)
        if (tabs_[i].page == page) return i;
    return -1;
}

RECT DropTabControl::GetTabRect(int index) const {
    // Tabs scrolled off on the left have no place and give an empty rectangle, which no point can
    // hit.
    if (index < firstVisible_ || index >= GetTabCount()) return RECT{};
    RECT client{};
    if (window_) GetClientRect(window_, &client);
    HDC dc = window_ ? GetDC(window_) : nullptr;
    int x = 0;
    RECT rect{};
    // Widths are added up from the first shown tab, so a change of firstVisible_ moves the
    // rectangles. Labels 40 and 30 wide give 0 to 56 and 56 to 102; the right edge may lie beyond
    // the strip, which is how the scrolling sees that a tab does not fit.
    for (int i = firstVisible_; i <= index; ++i) {
        SIZE size{};
        const std::string& label = tabs_[i].label;
        if (dc) GetTextExtentPoint32(dc, label.c_str(), static_cast<int>(label.size()), &size);
        rect = RECT{x, 0, x + size.cx + 2 * kTabPadding, client.bottom};
        x = rect.right;
    }
    if (dc) ReleaseDC(window_, dc);
    return rect;
}

int DropTabControl::TabFromPoint(POINT point) const {
    for (int i = firstVisible_; i < GetTabCount(); ++i) {
        RECT rect = GetTabRect(i);
        if (point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom) return i;
    }
    return -1;
}

int DropTabControl::AcceptingTabAt(HWND sourceList, POINT point) const {
    const int index = TabFromPoint(point);
    if (index < 0) return -1;
    CBaseView* view = BaseViewOf(tabs_[index].page);
    if (!view) return -1;
    HWND list = GetViewListWindow(tabs_[index].page);
    if (!list || !IsWindow(list)) return -1;
    // A list is open if it takes drops, is itself the source of the drag or takes e-mail;
    // AcceptsDropFromKind must agree in each case.
    const bool open = (GetListWindowOptions(list) & kListAcceptsDrops) || sourceList == list || AcceptsEmailDrop(list);
    return open && AcceptsDropFromKind(list) ? index : -1;
}

void DropTabControl::DrawTab(HDC dc, int index) {
    const Tab& tab = tabs_[index];
    RECT rect = GetTabRect(index);
    const bool active = index == active_;
    // The strip hangs below the pages: the active tab runs on from its page in the
    // page's colour over the strip's full height; the others sit on the button face,
    // a little shorter, under the line that closes the page.
    COLORREF fill = GetSysColor(active ? COLOR_WINDOW : COLOR_BTNFACE);
    if (active && BaseViewOf(tab.page)) {
        HWND list = GetViewListWindow(tab.page);
        std::intptr_t colour = 0;
        // A list may give its own fill colour; no answer or 0 keeps the system colour.
        if (list && GetListWindowProperty(list, 13, 0, &colour) && colour != 0) fill = static_cast<COLORREF>(colour);
    }
    if (!active) rect.bottom -= kInactiveTabInset;
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN previous = SelectObject(dc, shadow);
    if (!active) {
        MoveToEx(dc, rect.left, rect.top);
        LineTo(dc, rect.right, rect.top);
    }
    MoveToEx(dc, rect.left, rect.top + 1);
    LineTo(dc, rect.left, rect.bottom - 1);
    LineTo(dc, rect.right - 1, rect.bottom - 1);
    LineTo(dc, rect.right - 1, rect.top);
    SelectObject(dc, previous);
    DeleteObject(shadow);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    DrawText(dc, tab.label.c_str(), static_cast<int>(tab.label.size()), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void DropTabControl::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    if (!dc) return;
    RECT client{};
    GetClientRect(window_, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    for (int i = firstVisible_; i < GetTabCount(); ++i) DrawTab(dc, i);
    EndPaint(window_, &paint);
}

LRESULT DropTabControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: Paint(); return 0;
        // Tabs scrolled away while the strip was narrow (as a window is being
        // made) come back once it has room for them.
        case WM_SIZE: BringBackTabsThatFit(); return DefWindowProc(window, message, wParam, lParam);
        case WM_LBUTTONDOWN: {
            int index = TabFromPoint(PointOf(lParam));
            if (index >= 0 && index != active_) ActivateTab(index);
            return 0;
        }
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
            // Acts on the active page, not on the tab under the pointer; the message goes on to
            // the default handling either way.
            if (const Tab* tab = GetTab(active_); tab && BaseViewOf(tab->page)) {
                MakeActiveView(tab->page);
                SetFocus(tab->page);
            }
            return DefWindowProc(window, message, wParam, lParam);
        case WM_DRAG_QUERY_DROP: {
            int index = AcceptingTabAt(HandleFromParam(static_cast<std::intptr_t>(wParam)), PointOf(lParam));
            if (index < 0) return 0;
            // The user sees the page the row would land on.
            if (index != active_) ActivateTab(index);
            return 1;
        }
        case WM_DRAG_QUERY_CURSOR: return reinterpret_cast<LRESULT>(LoadCursorResource(GetResourceModule(), ResourceId::Named("HAND")));
        case WM_DRAG_DROP: {
            // No source is passed here, so a list that is open only as the source of its own drag
            // is refused on its tab, though the query accepted it.
            int index = AcceptingTabAt(HWND(), PointOf(lParam));
            if (index < 0) return 0;
            if (index != active_) ActivateTab(index);
            HWND list = GetViewListWindow(tabs_[index].page);
            if (!list || !((GetListWindowOptions(list) & kListAcceptsDrops) || AcceptsEmailDrop(list))) return 0;
            HWND host = GetParent(list);
            // The host may refuse by answering 0; the drop event goes out only after it has
            // agreed.
            if (SendMessage(host, WM_ACTIVATE_DATA_WINDOW, static_cast<WPARAM>(HandleToParam(list)), 0) == 0) return 0;
            SendMessage(host, WM_ENTRY_LIST_EVENT, MAKEWPARAM(0, kListEventDrop), HandleToParam(list));
            return 1;
        }
        // Later calls then work on the tab data alone, and the destructor does not destroy the
        // window a second time.
        case WM_DESTROY: window_ = HWND(); return 0;
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}

// ---- SECTabWnd ----------------------------------------------------------------------------

SECTabWnd::SECTabWnd() = default;

SECTabWnd::~SECTabWnd() {
    if (window_) {
        // With the link cut first, the WM_DESTROY from DestroyWindow no longer reaches WindowProc,
        // so tabs_ is not reset from there but goes with the other members.
        SetWindowLongPtr(window_, 0, 0);
        DestroyWindow(window_);
    }
}

int SECTabWnd::CreateTabWindow(HWND parent, UINT style, int id) {
    hasHorizontalBar_ = (style & WS_HSCROLL) != 0;
    hasVerticalBar_ = (style & WS_VSCROLL) != 0;
    if (!window_) {
        if (!RegisterObjectClass<SECTabWnd>(kTabWindowClass, CS_DBLCLKS)) return 0;
        // The scroll bar styles are taken out because the bars are child windows made below, and
        // the two low bits are meant for the tab control. The window starts with no size; WM_SIZE
        // brings the first layout.
        window_ = CreateWindowEx(0, kTabWindowClass, "", (style & ~(WS_HSCROLL | WS_VSCROLL | 3u)) | WS_CHILD, 0, 0, 0,
                                 0, parent, id, this);
        if (!window_) return 0;
    }
    auto makeBar = [&](UINT direction, int barId) {
        return CreateWindowEx(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | direction, 0, 0, 1, 1, window_, barId);
    };
    if (hasHorizontalBar_ && !(horizontalBar_ = makeBar(SBS_HORZ, kTabHorizontalBarId))) {
        DestroyWindow(window_);
        return 0;
    }
    if (hasVerticalBar_ && !(verticalBar_ = makeBar(SBS_VERT, kTabVerticalBarId))) {
        DestroyWindow(window_);
        return 0;
    }
    if (!tabs_) {
        auto tabs = std::make_unique<DropTabControl>();
        // Of the two low bits the higher wins: 3 gives 2, 1 gives 1, 0 gives 0.
        const UINT tabStyle = (style & 2u) ? 2u : (style & 1u);
        if (!tabs->Create(tabStyle | WS_VISIBLE, RECT{}, window_, kTabControlId)) return 0;
        tabs_ = std::move(tabs);
    }
    return 1;
}

// Hands the factory window_, the page rectangle and the id, and leaves the page shown; AddPage and
// InsertPage hide it again. An empty factory or a lack of memory gives a null handle, and then no
// tab is added; other exceptions pass through.
HWND SECTabWnd::CreatePage(const PageFactory& page, int pageId) {
    HWND created;
    try {
        created = page ? page(window_, GetPageRect(), pageId) : HWND();
    } catch (const std::bad_alloc&) {
        return HWND();
    }
    if (created) ShowWindow(created, true);
    return created;
}

HWND SECTabWnd::AddPage(const PageFactory& page, const std::string& label, int pageId) {
    HWND created = CreatePage(page, pageId);
    if (!created) return HWND();
    ShowWindow(created, false);
    tabs_->AddTab(label, created);
    return created;
}

HWND SECTabWnd::InsertPage(const PageFactory& page, int index, const std::string& label, int pageId) {
    HWND created = CreatePage(page, pageId);
    if (!created) return HWND();
    // As an added page: shown when its tab is chosen, never over the chosen page.
    ShowWindow(created, false);
    tabs_->InsertTab(index, label, created);
    return created;
}

// Takes the tab away; the page window is neither hidden nor destroyed here.
void SECTabWnd::RemovePage(HWND page) {
    int index = tabs_->FindTab(page);
    if (index >= 0) RemoveTabAt(index);
}

void SECTabWnd::RemoveTabAt(int index) {
    // Compared before the deletion, which would end the tab pointer. Clearing activePage_ keeps
    // layout and scroll messages from going to a page without a tab.
    if (const DropTabControl::Tab* tab = tabs_->GetTab(index); tab && tab->page == activePage_) activePage_ = HWND();
    tabs_->DeleteTab(index);
}

void SECTabWnd::SetTabLabelAt(int index, const std::string& label) { tabs_->SetTabLabel(index, label); }
void SECTabWnd::SetPageLabel(HWND page, const std::string& label) { tabs_->SetTabLabel(tabs_->FindTab(page), label); }

void SECTabWnd::SelectPageByWindow(HWND page) {
    int index = tabs_->FindTab(page);
    if (index >= 0) ActivatePage(page, index);
}

void SECTabWnd::SelectPageAt(int index) {
    if (const DropTabControl::Tab* tab = tabs_->GetTab(index)) ActivatePage(tab->page, index);
}

void SECTabWnd::ActivatePage(HWND page, int index) {
    // The control answers with WM_TAB_CHOSEN, which comes back here for the same
    // tab: by then it is active and only the page is shown again.
    if (index != tabs_->GetActiveTab()) {
        tabs_->ActivateTab(index);
        return;
    }
    // The focus leaves the old page before that is hidden, and moves on to the new one below.
    SetFocus(window_);
    if (activePage_ && activePage_ != page && IsWindow(activePage_)) ShowWindow(activePage_, false);
    activePage_ = page;
    if (page) {
        ShowWindow(page, true);
        MakeActiveView(page);
        SetFocus(page);
    }
    // RecalcLayout sizes the active page alone, so a page that was hidden during a resize gets its
    // right size here.
    RecalcLayout(false);
}

void SECTabWnd::ScrollToPage(HWND page) { tabs_->ScrollToTab(tabs_->FindTab(page)); }
void SECTabWnd::ScrollToTab(int index) { tabs_->ScrollToTab(index); }

void SECTabWnd::ClearActivePage() {
    tabs_->ClearSelection();
    activePage_ = HWND();
}

bool SECTabWnd::HasPage(HWND page) const { return tabs_ && tabs_->FindTab(page) >= 0; }
int SECTabWnd::GetTabCount() const { return tabs_ ? tabs_->GetTabCount() : 0; }

bool SECTabWnd::FindPageTab(HWND page, int* index) const {
    *index = tabs_ ? tabs_->FindTab(page) : -1;
    return *index >= 0;
}

bool SECTabWnd::GetActivePage(int* index) const {
    *index = tabs_ ? tabs_->GetActiveTab() : -1;
    return *index >= 0;
}

bool SECTabWnd::GetActivePageWindow(HWND* page) const {
    int index = -1;
    if (!GetActivePage(&index)) return false;
    *page = tabs_->GetTab(index)->page;
    return true;
}

RECT SECTabWnd::GetPageRect() const {
    RECT rect{};
    if (window_) GetClientRect(window_, &rect);
    // A client area of 400 by 300 with strip and vertical bar both 17 thick leaves 383 by 283. A
    // very small window can give a negative extent.
    rect.bottom -= stripHeight_;
    if (hasVerticalBar_) rect.right -= verticalBarWidth_;
    return rect;
}

RECT SECTabWnd::GetSizingBarRect() const {
    const RECT page = GetPageRect();
    // The bar starts one pixel past the strip and its right edge is excluded: a strip of 200 and a
    // sizing width of, say, 6 cover x 201 to 205.
    return RECT{stripWidth_ + 1, page.bottom + 1, stripWidth_ + sizingBarWidth_, page.bottom + stripHeight_};
}

HWND SECTabWnd::GetScrollBar(int which) const {
    if (which == 0) return hasHorizontalBar_ ? horizontalBar_ : HWND();
    return hasVerticalBar_ ? verticalBar_ : HWND();
}

void SECTabWnd::RecalcLayout(bool dragging) {
    if (!window_) return;
    RECT client{};
    GetClientRect(window_, &client);
    const RECT page = GetPageRect();
    const int pageWidth = page.right - page.left;
    auto place = [](HWND window, int x, int y, int width, int height) {
        if (!window) return;
        RECT now{};
        GetWindowRect(window, &now);
        POINT topLeft{now.left, now.top};
        if (HWND parent = GetParent(window)) ScreenToClient(parent, &topLeft);
        // A window already in place is left alone, so a layout that changes nothing moves nothing.
        // The false given to MoveWindow suppresses the repaint, which callers ask for themselves.
        if (topLeft.x == x && topLeft.y == y && now.right - now.left == width && now.bottom - now.top == height) return;
        MoveWindow(window, x, y, width, height, false);
    };
    auto border = [](HWND bar, int width, int height) {
        if (!bar) return;
        UINT style = static_cast<UINT>(GetWindowLongPtr(bar, GWL_STYLE));
        // A bar too small to draw shows at least its border.
        style = width < 2 || height < 2 ? style | WS_BORDER : style & ~WS_BORDER;
        SetWindowLongPtr(bar, GWL_STYLE, style);
    };
    if (hasHorizontalBar_) {
        // Measured before the bar is moved, as StripWidthInLayout widens the strip to meet a bar
        // of this width.
        RECT bar{};
        GetWindowRect(horizontalBar_, &bar);
        stripWidth_ = StripWidthInLayout(stripWidth_, pageWidth, bar.right - bar.left, dragging);
        const int x = stripWidth_ + sizingBarWidth_;
        const int width = client.right - x;
        border(horizontalBar_, width, horizontalBarHeight_);
        place(horizontalBar_, x, page.bottom, width, horizontalBarHeight_);
    } else {
        stripWidth_ = pageWidth - 1;
    }
    place(tabs_ ? tabs_->Window() : HWND(), 0, page.bottom, std::max(0, stripWidth_), stripHeight_);
    // A drag of the sizing bar only shares out the row below the page, so the vertical bar and the
    // page stay as they are.
    if (!dragging) {
        if (hasVerticalBar_) {
            // With a horizontal bar, the vertical one ends at the foot of the page, since the
            // other runs beneath it to the right edge of the client area; otherwise it takes the
            // full height.
            const int height = (hasHorizontalBar_ ? page.bottom : client.bottom) + 1;
            border(verticalBar_, verticalBarWidth_, height);
            place(verticalBar_, page.right, 0, verticalBarWidth_, height);
        }
        // The page is one row taller than its rectangle and so overlaps the first row of the
        // strip.
        if (activePage_ && IsWindow(activePage_)) place(activePage_, 0, 0, pageWidth, page.bottom + 1);
    }
}

void SECTabWnd::OnSize(int width, int height) {
    if (firstSize_) {
        // These sizes must be set before GetPageRect and RecalcLayout run, as both take them off
        // the client area.
        stripHeight_ = horizontalBarHeight_ = GetSystemMetrics(SM_CYHSCROLL);
        verticalBarWidth_ = GetSystemMetrics(SM_CXVSCROLL);
    }
    if (hasHorizontalBar_) {
        stripWidth_ = StripWidthAfterSize(width, stripWidth_, firstSize_);
    } else if (firstSize_) {
        const RECT page = GetPageRect();
        stripWidth_ = page.right - page.left;
    }
    firstSize_ = false;
    RecalcLayout(false);
    // RecalcLayout moves windows without repainting, so the strip and the sizing bar are
    // invalidated here.
    if (tabs_ && tabs_->Window()) InvalidateRect(tabs_->Window());
    const RECT bar = GetSizingBarRect();
    InvalidateRect(window_, &bar);
}

void SECTabWnd::PaintSizingBar() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    if (!dc) return;
    // BeginPaint and EndPaint run even without a bar, because they mark the region as painted;
    // otherwise WM_PAINT would keep coming.
    if (hasHorizontalBar_) {
        const RECT bar = GetSizingBarRect();
        const COLORREF colours[] = {0, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNFACE),
                                    GetSysColor(COLOR_BTNSHADOW), 0};
        for (int i = 0; i < 5; ++i) {
            HPEN pen = CreatePen(0, 1, colours[i]);
            HGDIOBJ old = SelectObject(dc, pen);
            MoveToEx(dc, bar.left + i, bar.top);
            LineTo(dc, bar.left + i, bar.bottom);
            SelectObject(dc, old);
            DeleteObject(pen);
        }
    }
    EndPaint(window_, &paint);
}

void SECTabWnd::OnLeftButtonDown(POINT point) {
    if (activePage_ && dynamic_cast<CView*>(activePage_.widget())) {
        MakeActiveView(activePage_);
        SetFocus(activePage_);
    }
    if (!hasHorizontalBar_) return;
    const RECT bar = GetSizingBarRect();
    if (point.x >= bar.left && point.x < bar.right && point.y >= bar.top && point.y < bar.bottom) {
        // The capture brings the moves here even when the pointer leaves the window. dragOffset_
        // remembers where the bar was gripped, so it does not jump under the pointer.
        SetCapture(window_);
        dragging_ = true;
        dragOffset_ = point.x - bar.left;
    }
}

void SECTabWnd::OnMouseMove(POINT point) {
    const RECT bar = GetSizingBarRect();
    if (!dragging_) {
        overSizingBar_ = point.x >= bar.left && point.x < bar.right && point.y >= bar.top && point.y < bar.bottom;
        return;
    }
    // The 1 is the gap between strip and bar. With a strip of 200 the bar starts at 201; gripped
    // at 203 the offset is 2, and a pointer at 253 gives a width of 250.
    const int width = point.x - dragOffset_ - 1;
    if (width == stripWidth_) return;
    const int before = stripWidth_;
    stripWidth_ = width;
    // Brings the wanted width back into range, so the changed area below is worked out from the
    // limited stripWidth_.
    RecalcLayout(true);
    RECT changed{std::min(before, stripWidth_), bar.top, std::max(before, stripWidth_) + sizingBarWidth_ + 1,
                 bar.bottom};
    if (tabs_ && tabs_->Window()) InvalidateRect(tabs_->Window(), &changed);
    InvalidateRect(window_, &changed);
    UpdateWindow(window_);
}

LRESULT SECTabWnd::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            // A minimised or empty window is passed over, so the one-time set-up in OnSize waits
            // for a real size.
            if (wParam != SIZE_MINIMIZED && LOWORD(lParam) > 0 && HIWORD(lParam) > 0)
                OnSize(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: PaintSizingBar(); return 0;
        case WM_LBUTTONDOWN: OnLeftButtonDown(PointOf(lParam)); return 0;
        case WM_MOUSEMOVE: OnMouseMove(PointOf(lParam)); return 0;
        case WM_LBUTTONUP:
            if (dragging_) {
                dragging_ = false;
                ReleaseCapture();
            }
            return 0;
        case WM_SETCURSOR: {
            HWND over = HandleFromParam(static_cast<std::intptr_t>(wParam));
            if (over == window_) {
                SetCursor(LoadStandardCursor(overSizingBar_ || dragging_ ? IDC_SIZEWE : IDC_ARROW));
                return 1;
            }
            const std::string name = GetClassName(over);
            // Lists and their headers get the default handling rather than the arrow set for the
            // other children.
            if (name == kListWindowClass || name == kListHeaderClass) return DefWindowProc(window, message, wParam, lParam);
            SetCursor(LoadStandardCursor(IDC_ARROW));
            return 1;
        }
        case WM_TAB_CHOSEN: {
            const int index = static_cast<int>(wParam);
            const DropTabControl::Tab* tab = tabs_ ? tabs_->GetTab(index) : nullptr;
            if (!tab) return 0;
            // Copied out of the tab, since ActivatePage runs page code that may change the tabs
            // and so end the pointer.
            HWND page = tab->page;
            ActivatePage(page, index);
            if (page) SendMessage(page, WM_TAB_CHOSEN, index, 0);
            return 0;
        }
        // The bars are children of this window, so their messages arrive here and go on unchanged
        // to the active page.
        case WM_HSCROLL:
            MakeActiveView(activePage_);
            return activePage_ ? SendMessage(activePage_, message, wParam, lParam) : 0;
        case WM_VSCROLL: return activePage_ ? SendMessage(activePage_, message, wParam, lParam) : 0;
        case WM_DESTROY:
            // Destroys the control together with its window; clearing window_ then keeps the
            // destructor from destroying this window again.
            tabs_.reset();
            window_ = HWND();
            return 0;
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}
