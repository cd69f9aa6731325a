/*
 * Turns an owner-drawn list box into a list with a check box in each row. The check and the
 * disabled mark live in two bits of each row's item data, so the list box itself holds the state
 * and the drawing code reads it back from there. Attach comes first: it hooks clicks, Space and
 * the parent's WM_DRAWITEM, which lead to ClickItem, PressSpace and DrawItem. User input ends in a
 * notification to the parent, while SetCheck and Enable called from code only store the bit and
 * repaint.
 */
#include "core/fields/multi_check_list_box.h"

#include "core/fields/control_subclass.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPointer>

#include <string>

namespace {

// These bits are the row's state in its item data: 0 is unchecked and enabled, 3 is checked and
// disabled. Because the second bit means disabled and not enabled, a row added without item data
// starts out usable.
constexpr std::uintptr_t kChecked = 1;
constexpr std::uintptr_t kDisabled = 2;
// The least row height: the box and a pixel of room above and below it.
constexpr int kRowHeight = MultiCheckListBox::kCheckBoxSize + 2;

// The window layer turns the input of a window's own widget into messages, but a
// list box's rows take the mouse in the scroll area's viewport. Its left clicks
// are given to the list box's procedure here (the event itself goes on to the
// list, which selects as usual).
class ViewportClicks : public QObject {
public:
    // The viewport becomes the parent and so deletes this filter. The filter may outlive the
    // MultiCheckListBox, hence the weak pointer, which is tested before each click is passed on.
    ViewportClicks(QWidget* viewport, HWND listBox, std::weak_ptr<int> alive)
        : QObject(viewport), listBox_(listBox), alive_(std::move(alive)) {
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Qt reports the second press of a quick pair as a double click, not as a press. Both must
        // pass, or fast clicking would lose every second toggle.
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick) return false;
        const auto* mouse = static_cast<QMouseEvent*>(e);
        if (mouse->button() != Qt::LeftButton || !listBox_ || alive_.expired()) return false;
        const QPoint at = mouse->position().toPoint();
        SendMessage(listBox_, e->type() == QEvent::MouseButtonPress ? WM_LBUTTONDOWN : WM_LBUTTONDBLCLK, MK_LBUTTON,
                    MAKELPARAM(static_cast<std::uint16_t>(at.x()), static_cast<std::uint16_t>(at.y())));
        return false;
    }

private:
    HWND listBox_;
    std::weak_ptr<int> alive_;
};

}  // namespace

// Works once per object: a second call, or a handle that is no window, returns false and changes
// nothing. The hooks capture this object, so it must not be moved or copied after the call.
bool MultiCheckListBox::Attach(HWND listBox) {
    if (!IsWindow(listBox) || listBox_) return false;
    listBox_ = listBox;
    // Rows only as high as a small font would cut each check box into the next row.
    const LRESULT height = SendMessage(listBox, LB_GETITEMHEIGHT, 0, 0);
    if (height != LB_ERR && height < kRowHeight) SendMessage(listBox, LB_SETITEMHEIGHT, 0, kRowHeight);
    SubclassWhileAlive(listBox, alive_,
                       [this](const WindowProcedure&, HWND w, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
                           switch (m) {
                           case WM_LBUTTONDOWN:
                           case WM_LBUTTONDBLCLK: {
                               const LRESULT hit = SendMessage(w, LB_ITEMFROMPOINT, 0, lp);
                               // A click below the last item (high word set) is no click on an item.
                               if (hit != LB_ERR && HIWORD(static_cast<std::uintptr_t>(hit)) == 0) {
                                   // Off the check box counts as on it: any click on an item toggles.
                                   ClickItem(LOWORD(static_cast<std::uintptr_t>(hit)), 0);
                               }
                               return std::nullopt;  // the list box still selects
                           }
                           case WM_KEYDOWN:
                               // Space is answered here and does not reach the list box, whose own
                               // handling could change the selection PressSpace relies on. Other
                               // keys pass through.
                               if (wp != VK_SPACE) return std::nullopt;
                               PressSpace();
                               return 0;
                           default: return std::nullopt;
                           }
                       });
    if (auto* area = qobject_cast<QAbstractScrollArea*>(listBox.widget())) new ViewportClicks(area->viewport(), listBox, alive_);
    // An owner-drawn list box sends WM_DRAWITEM to its parent, so the drawing has to be caught
    // there and not in the list box's own procedure.
    ReflectParentMessages(listBox, alive_, [this](UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (m != WM_DRAWITEM) return std::nullopt;
        DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return 1;
    });
    return true;
}

// Gives 1 or 0, and -1 for an index that is not in the list. Callers must tell -1 from checked,
// since both are nonzero.
int MultiCheckListBox::GetCheck(int index) const {
    const LRESULT data = SendMessage(listBox_, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    if (index < 0 || data == LB_ERR) return -1;
    return (static_cast<std::uintptr_t>(data) & kChecked) ? 1 : 0;
}

bool MultiCheckListBox::SetCheck(int index, int check) {
    const LRESULT data = SendMessage(listBox_, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    if (index < 0 || data == LB_ERR) return false;
    // Only the check bit is replaced, so a disabled row stays disabled: data 2 becomes 3 when
    // checked. Disabled rows can be changed here; the callers that handle user input test
    // IsEnabled first.
    std::uintptr_t bits = static_cast<std::uintptr_t>(data) & ~kChecked;
    if (check) bits |= kChecked;
    SendMessage(listBox_, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(bits));
    // Changing item data does not repaint a list box, so the new state would stay invisible
    // without this.
    InvalidateRect(listBox_);
    return true;
}

bool MultiCheckListBox::Enable(int index, bool enable) {
    const LRESULT data = SendMessage(listBox_, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    if (index < 0 || data == LB_ERR) return false;
    std::uintptr_t bits = static_cast<std::uintptr_t>(data) & ~kDisabled;
    if (!enable) bits |= kDisabled;
    SendMessage(listBox_, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(bits));
    InvalidateRect(listBox_);
    return true;
}

bool MultiCheckListBox::IsEnabled(int index) const {
    const LRESULT data = SendMessage(listBox_, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return index >= 0 && data != LB_ERR && !(static_cast<std::uintptr_t>(data) & kDisabled);
}

int MultiCheckListBox::CheckBoxWidth() const { return kCheckBoxSize + 4; }

// Only an x within the check box strip toggles. The click hook passes 0, which always lies in it,
// so a click on the text counts too.
void MultiCheckListBox::ClickItem(int index, int x) {
    if (x < CheckBoxWidth() && IsEnabled(index)) {
        SetCheck(index, GetCheck(index) ? 0 : 1);
        NotifyCheckChange();
    }
}

void MultiCheckListBox::NotifyCheckChange() {
    if (const HWND parent = GetParent(listBox_))
        SendCommand(parent, GetDlgCtrlID(listBox_), kCheckChangeNotification, listBox_);
}

// The caret row decides for the whole selection: the other selected rows take the opposite of its
// state, not of their own. With the caret row checked and two more selected, one checked and one
// not, all three end unchecked. Disabled rows keep their state, though a disabled caret row still
// sets the direction. The parent hears once, however many rows changed.
void MultiCheckListBox::PressSpace() {
    const int caret = static_cast<int>(SendMessage(listBox_, LB_GETCARETINDEX, 0, 0));
    const int c = GetCheck(caret);
    // With an empty list there is no caret row, GetCheck gives -1 and nothing is sent.
    if (c < 0) return;
    const int count = static_cast<int>(SendMessage(listBox_, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (i != caret && SendMessage(listBox_, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0 && IsEnabled(i)) {
            SetCheck(i, c ? 0 : 1);
        }
    }
    // The check list box's own Space: the caret item toggles.
    if (IsEnabled(caret)) SetCheck(caret, c ? 0 : 1);
    NotifyCheckChange();
}

void MultiCheckListBox::DrawItem(const DRAWITEMSTRUCT* draw) {
    // This item number means there is no row to draw, as when an empty list gets the focus.
    if (draw->itemID == 0xFFFFFFFFu) return;
    HDC dc = draw->hDC;
    const int index = static_cast<int>(draw->itemID);
    const bool enabled = IsEnabled(index);

    // The check box never shows the selection; the text does.
    savedState_ = draw->itemState;
    const UINT boxState = savedState_ & ~ODS_SELECTED;
    RECT strip = draw->rcItem;
    strip.right = strip.left + CheckBoxWidth();
    FillRect(dc, &strip, GetSysColorBrush(COLOR_WINDOW));
    // Centres the box in the row: a row 6 pixels higher than the box leaves 3 above it.
    const int top = draw->rcItem.top + (draw->rcItem.bottom - draw->rcItem.top - kCheckBoxSize) / 2;
    RECT box{strip.left + 2, top, strip.left + 2 + kCheckBoxSize, top + kCheckBoxSize};
    FrameRect(dc, &box, GetSysColorBrush((boxState & ODS_DISABLED) || !enabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    if (GetCheck(index) == 1) {
        HPEN pen = CreatePen(PS_SOLID, 2, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        HPEN previous = SelectObject(dc, pen);
        // The tick's offsets are fixed and do not scale with kCheckBoxSize, so a new box size
        // needs new offsets.
        MoveToEx(dc, box.left + 3, box.top + 6);
        LineTo(dc, box.left + 5, box.top + 9);
        LineTo(dc, box.left + 10, box.top + 3);
        // The pen must be out of the device context before it is deleted.
        SelectObject(dc, previous);
        DeleteObject(pen);
    }

    const bool selected = (savedState_ & ODS_SELECTED) != 0;
    RECT textRect = draw->rcItem;
    textRect.left = strip.right;
    FillRect(dc, &textRect, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const LRESULT length = SendMessage(listBox_, LB_GETTEXTLEN, draw->itemID, 0);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) SendMessage(listBox_, LB_GETTEXT, draw->itemID, reinterpret_cast<LPARAM>(text.data()));
    SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    // Without transparent mode the text would paint its own background over the highlight.
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    textRect.left += 2;
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetBkMode(dc, previousMode);
    if (savedState_ & ODS_FOCUS) DrawFocusRect(dc, &draw->rcItem);
}

// Each checked row adds its text and a line break, the last one too: rows A, B, C with A and C
// checked give "A\r\nC\r\n", and no checks give an empty string. The list must be the one `checks`
// is attached to, as row numbers are used for both.
std::string CheckedRowsSummary(HWND list, const MultiCheckListBox& checks) {
    std::string summary;
    const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (checks.GetCheck(i) != 1) continue;
        const LRESULT length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        // One byte more than the text leaves room for the null that LB_GETTEXT writes; appending
        // through c_str() drops it again.
        std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
        if (length > 0) SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        summary += text.c_str();
        summary += "\r\n";
    }
    return summary;
}
