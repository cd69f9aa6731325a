/*
 * Keeps a heap record with text and icon behind each row of an owner-drawn list box. AddItem
 * creates the record and stores its address as the row's data; the hooks set by Attach free it
 * when the row goes and answer the parent's measuring, drawing and colour messages. Attach must
 * succeed before items are added.
 */
#include "core/fields/icon_list_box.h"

#include "core/fields/control_subclass.h"

#include "platform/ui/window_geometry.h"

namespace {

int g_recordsInUse = 0;

IconListBox::Item* ItemOf(HWND listBox, WPARAM index) {
    const LRESULT data = CallClassProc(listBox, LB_GETITEMDATA, index, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<IconListBox::Item*>(data);
}

void FreeAllItems(HWND listBox) {
    const LRESULT count = CallClassProc(listBox, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        IconListBox::FreeRecord(ItemOf(listBox, static_cast<WPARAM>(i)));
        // Zeroing the data makes a second pass harmless: the destructor may run after a reset or
        // WM_DESTROY has already freed the records, and FreeRecord ignores null.
        CallClassProc(listBox, LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
    }
}

}  // namespace

IconListBox::IconListBox() : brush_(CreateSolidBrush(GetSysColor(COLOR_BTNFACE))) {}

IconListBox::~IconListBox() {
    if (listBox_) FreeAllItems(listBox_);
    // Both hooks were registered with this token, and the reflected handler uses this object and
    // its brush, so the token goes before the brush.
    alive_.reset();
    DeleteObject(brush_);
}

HWND IconListBox::GetSafeHwnd() const { return listBox_; }

bool IconListBox::Attach(HWND listBox) {
    // One object serves one list box; a second Attach is refused.
    if (!IsWindow(listBox) || listBox_) return false;
    listBox_ = listBox;
    CallClassProc(listBox, LB_SETITEMHEIGHT, 0, kItemHeight);
    SubclassWhileAlive(listBox, alive_,
                       [](const WindowProcedure& previous, HWND w, UINT m, WPARAM wp, LPARAM lp)
                           -> std::optional<LRESULT> {
                           if (m == LB_DELETESTRING) {
                               // The record must be looked up before the deletion, since
                               // afterwards the same index names the next row. It is freed only if
                               // the deletion worked.
                               Item* item = ItemOf(w, wp);
                               const LRESULT result = CallWindowProc(previous, w, m, wp, lp);
                               if (result != LB_ERR) FreeRecord(item);
                               return result;
                           }
                           if (m == LB_RESETCONTENT || m == WM_DESTROY) FreeAllItems(w);
                           return std::nullopt;
                       });
    ReflectParentMessages(listBox, alive_, [this](UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        switch (m) {
        case WM_MEASUREITEM: MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lp)); return 1;
        case WM_DRAWITEM: DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lp)); return 1;
        case WM_CTLCOLORLISTBOX: return reinterpret_cast<LRESULT>(brush_);
        default: return std::nullopt;
        }
    });
    InvalidateRect(listBox);
    return true;
}

LRESULT IconListBox::AddItem(std::string_view text, HICON icon) {
    auto* item = new Item{std::string(text), icon};
    ++g_recordsInUse;
    // Without LBS_HASSTRINGS the list box stores the pointer itself as the item's data. From here
    // the row owns the record, unless the answer is negative.
    const LRESULT index = SendMessage(listBox_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    if (index < 0) FreeRecord(item);
    return index;
}

// The pointer is good only until the row is deleted or the list reset.
const IconListBox::Item* IconListBox::GetItem(int index) const {
    if (!listBox_ || index < 0) return nullptr;
    return ItemOf(listBox_, static_cast<WPARAM>(index));
}

void IconListBox::MeasureItem(MEASUREITEMSTRUCT* measure) const { measure->itemHeight = kItemHeight; }

void IconListBox::DrawItem(const DRAWITEMSTRUCT* draw) const {
    // An item number of 0xFFFFFFFF (-1) means an empty list box, which has no record to draw. Mere
    // focus changes are skipped too.
    if (draw->itemID == 0xFFFFFFFFu || !(draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    const auto* item = reinterpret_cast<const Item*>(draw->itemData);
    if (!item) return;
    if (item->icon) DrawIcon(draw->hDC, draw->rcItem.left, draw->rcItem.top, item->icon);
    RECT text = draw->rcItem;
    // In a row starting at x = 0 the icon is drawn at 0 and the text at 40, whether or not there
    // is an icon.
    text.left += kTextIndent;
    const int previousMode = SetBkMode(draw->hDC, TRANSPARENT);
    DrawText(draw->hDC, item->text.c_str(), static_cast<int>(item->text.size()), &text,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    SetBkMode(draw->hDC, previousMode);
}

void IconListBox::FreeRecord(Item* item) {
    if (!item) return;
    delete item;
    --g_recordsInUse;
}

int IconListBox::RecordsInUse() { return g_recordsInUse; }
