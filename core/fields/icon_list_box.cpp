#include "core/fields/icon_list_box.h"

#include "platform/ui/window_geometry.h"

// What the subclass procedures need, shared with them so that a procedure left
// on a window after this object is gone does nothing.
struct IconListBox::Shared {
    IconListBox* owner = nullptr;
    HWND listBox;
};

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
        CallClassProc(listBox, LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
    }
}

}  // namespace

IconListBox::IconListBox() : shared_(std::make_shared<Shared>()), brush_(CreateSolidBrush(GetSysColor(COLOR_BTNFACE))) {
    shared_->owner = this;
}

IconListBox::~IconListBox() {
    if (shared_->listBox) FreeAllItems(shared_->listBox);
    shared_->owner = nullptr;
    DeleteObject(brush_);
}

HWND IconListBox::GetSafeHwnd() const { return shared_->listBox; }

bool IconListBox::Attach(HWND listBox) {
    if (!IsWindow(listBox) || shared_->listBox) return false;
    shared_->listBox = listBox;
    CallClassProc(listBox, LB_SETITEMHEIGHT, 0, kItemHeight);

    std::weak_ptr<Shared> weak = shared_;
    auto previousList = std::make_shared<WindowProcedure>();
    *previousList = SubclassWindow(listBox, [weak, previousList](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        auto shared = weak.lock();
        if (shared && shared->owner) {
            if (m == LB_DELETESTRING) {
                IconListBox::Item* item = ItemOf(w, wp);
                const LRESULT result = CallWindowProc(*previousList, w, m, wp, lp);
                if (result != LB_ERR) IconListBox::FreeRecord(item);
                return result;
            }
            if (m == LB_RESETCONTENT || m == WM_DESTROY) FreeAllItems(w);
        }
        return CallWindowProc(*previousList, w, m, wp, lp);
    });

    HWND parent = GetParent(listBox);
    if (parent) {
        auto previousParent = std::make_shared<WindowProcedure>();
        *previousParent = SubclassWindow(parent, [weak, previousParent](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            auto shared = weak.lock();
            if (shared && shared->owner && shared->listBox) {
                const UINT id = static_cast<UINT>(GetDlgCtrlID(shared->listBox));
                if (m == WM_MEASUREITEM && lp && reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->CtlID == id) {
                    shared->owner->MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lp));
                    return 1;
                }
                if (m == WM_DRAWITEM && lp && reinterpret_cast<const DRAWITEMSTRUCT*>(lp)->hwndItem == shared->listBox) {
                    shared->owner->DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
                    return 1;
                }
                if (m == WM_CTLCOLORLISTBOX && HandleFromParam(lp) == shared->listBox) {
                    return reinterpret_cast<LRESULT>(shared->owner->ControlBrush());
                }
            }
            return CallWindowProc(*previousParent, w, m, wp, lp);
        });
    }
    InvalidateRect(listBox);
    return true;
}

LRESULT IconListBox::AddItem(std::string_view text, HICON icon) {
    auto* item = new Item{std::string(text), icon};
    ++g_recordsInUse;
    const LRESULT index = SendMessage(shared_->listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    if (index < 0) FreeRecord(item);
    return index;
}

const IconListBox::Item* IconListBox::GetItem(int index) const {
    if (!shared_->listBox || index < 0) return nullptr;
    return ItemOf(shared_->listBox, static_cast<WPARAM>(index));
}

void IconListBox::MeasureItem(MEASUREITEMSTRUCT* measure) const { measure->itemHeight = kItemHeight; }

void IconListBox::DrawItem(const DRAWITEMSTRUCT* draw) const {
    if (draw->itemID == 0xFFFFFFFFu || !(draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    const auto* item = reinterpret_cast<const Item*>(draw->itemData);
    if (!item) return;
    if (item->icon) DrawIcon(draw->hDC, draw->rcItem.left, draw->rcItem.top, item->icon);
    RECT text = draw->rcItem;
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
