/*
 * Five Win32-style common controls are built here as Qt widgets that answer messages in WindowProc
 * and hand those they don't know to DefWindowProc. User actions travel the other way: a Qt signal
 * or event fills a notification structure on the stack, and Notify sends it to the parent, whose
 * answer can refuse a tab change or a spin step. The tab control and the tree hold back selection
 * notices through quiet_ during some changes made by messages. CommonControlClassOf yields the
 * exact spelling that MakeCommonControl compares against.
 */
#include "platform/ui/common_controls.h"

#include "platform/codepage/cp1252.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/gdi_types.h"
#include "platform/ui/private/common_control_widgets.h"
#include "platform/ui/private/window_record.h"
#include "platform/ui/window_messages.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <set>

namespace {

// A widget without a window record counts as having no style bits set.
UINT StyleOf(QWidget* w) {
    WindowRecord* r = WindowRecord::Of(w, false);
    return r ? r->style : 0;
}

// Fills in the sender, so callers set only the code and their own fields. The header may be the
// first member of a larger structure, which the parent reaches through the same pointer; it lives
// on the caller's stack and must not be kept. Without a parent the answer is 0, which callers take
// as consent.
LRESULT Notify(QWidget* control, NMHDR* header) {
    header->hwndFrom = HWND(control);
    header->idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID(HWND(control)));
    QWidget* parent = control->parentWidget();
    if (!parent) return 0;
    return SendMessage(HWND(parent), WM_NOTIFY, static_cast<WPARAM>(header->idFrom), reinterpret_cast<LPARAM>(header));
}

// The size counts the terminating zero: with size 4, "Hello" arrives as "Hel". A null buffer or a
// size below 1 writes nothing, which also keeps size - 1 from going negative before the cast to an
// unsigned type.
void CopyText(const QString& text, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    const std::string bytes = QStringToAnsi(text);
    const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, bytes.data(), n);
    buffer[n] = '\0';
}

// ---- tab control ----

class TabControl : public QTabBar, public MessageHandler {
public:
    explicit TabControl(QWidget* parent) : QTabBar(parent) {
        setDrawBase(true);
        setExpanding(false);
        // Qt emits this for changes made in code as well as by the user; quiet_ filters out those
        // made inside the message handlers below.
        connect(this, &QTabBar::currentChanged, this, [this](int) {
            if (quiet_) return;
            NMHDR header;
            header.code = TCN_SELCHANGE;
            Notify(this, &header);
        });
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The index is taken as signed, so a wParam of -1 stays negative and fails the range test.
        // Only the messages that carry an index look at inRange.
        const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
        const bool inRange = index >= 0 && index < count();
        switch (message) {
        case TCM_GETITEMCOUNT: return count();
        case TCM_INSERTITEM: {
            const auto* item = reinterpret_cast<const TCITEM*>(lParam);
            if (!item) return -1;
            // An index past the end appends: with 3 tabs, 10 becomes 3. A negative one inserts at
            // the front.
            const int at = std::clamp(index, 0, count());
            // Qt makes the first tab of an empty bar current, which would otherwise be announced
            // as a selection by the user.
            Quiet quiet(this);
            insertTab(at, (item->mask & TCIF_TEXT) && item->pszText ? AnsiToQString(item->pszText) : QString());
            // The caller's lParam travels as the tab's data, so it moves with the tab when others
            // are inserted or removed before it.
            setTabData(at, QVariant::fromValue<qlonglong>((item->mask & TCIF_PARAM) ? item->lParam : 0));
            return at;
        }
        case TCM_SETITEM:
        case TCM_GETITEM: {
            auto* item = reinterpret_cast<TCITEM*>(lParam);
            if (!inRange || !item) return 0;
            if (message == TCM_SETITEM) {
                // Only fields named in the mask are touched, and a null text pointer leaves the
                // label as it was.
                if ((item->mask & TCIF_TEXT) && item->pszText) setTabText(index, AnsiToQString(item->pszText));
                if (item->mask & TCIF_PARAM) setTabData(index, QVariant::fromValue<qlonglong>(item->lParam));
            } else {
                if (item->mask & TCIF_TEXT) CopyText(tabText(index), item->pszText, item->cchTextMax);
                if (item->mask & TCIF_PARAM) item->lParam = static_cast<LPARAM>(tabData(index).toLongLong());
            }
            return 1;
        }
        case TCM_DELETEITEM: {
            if (!inRange) return 0;
            // Removing the current tab makes Qt choose another one; that change is not reported to
            // the parent.
            Quiet quiet(this);
            removeTab(index);
            return 1;
        }
        case TCM_DELETEALLITEMS: {
            Quiet quiet(this);
            while (count() > 0) removeTab(0);
            return 1;
        }
        case TCM_GETCURSEL: return currentIndex();
        case TCM_SETCURSEL: {
            if (!inRange) return -1;
            // Read before the switch, since the answer is the tab that was current until now.
            const int previous = currentIndex();
            Quiet quiet(this);
            setCurrentIndex(index);
            return previous;
        }
        case TCM_GETITEMRECT:
            if (!inRange || !lParam) return 0;
            *reinterpret_cast<RECT*>(lParam) = FromQRect(tabRect(index));
            return 1;
        default: return DefWindowProc(HWND(this), message, wParam, lParam);
        }
    }

protected:
    // The parent may keep the current tab (TCN_SELCHANGING answered nonzero).
    void mousePressEvent(QMouseEvent* e) override {
        // Asks the parent before Qt sees the press. Only a left press on a tab other than the
        // current one is a change worth asking about; a refusal drops the event, so neither
        // currentChanged nor TCN_SELCHANGE follows.
        const int target = tabAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && target >= 0 && target != currentIndex()) {
            NMHDR header;
            header.code = TCN_SELCHANGING;
            if (Notify(this, &header) != 0) return;
        }
        QTabBar::mousePressEvent(e);
    }

private:
    // Silences TCN_SELCHANGE for the length of a scope. It puts back the earlier value rather than
    // false, so an inner scope does not end the silence of an outer one.
    struct Quiet {
        explicit Quiet(TabControl* t) : t(t), was(t->quiet_) { t->quiet_ = true; }
        ~Quiet() { t->quiet_ = was; }
        TabControl* t;
        bool was;
    };
    bool quiet_ = false;
};

// ---- tree view ----

class TreeView : public QTreeWidget, public MessageHandler {
public:
    explicit TreeView(QWidget* parent) : QTreeWidget(parent) {
        setHeaderHidden(true);
        setColumnCount(1);
        // Selections made by TVM_SELECTITEM pass through here too and are reported with the same
        // action value as clicks.
        connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
            if (quiet_) return;
            NMTREEVIEW nm;
            nm.hdr.code = TVN_SELCHANGED;
            nm.action = TVC_BYMOUSE;
            Describe(before, &nm.itemOld);
            Describe(now, &nm.itemNew);
            Notify(this, &nm.hdr);
        });
        connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Expanded(item, TVE_EXPAND); });
        connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { Expanded(item, TVE_COLLAPSE); });
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case TVM_INSERTITEM: return reinterpret_cast<LRESULT>(Insert(reinterpret_cast<const TVINSERTSTRUCT*>(lParam)));
        case TVM_DELETEITEM: {
            const auto handle = reinterpret_cast<HTREEITEM>(lParam);
            // Null and TVI_ROOT both mean the whole tree. Each round deletes the first top-level
            // item, as the indexes shift down after every removal.
            if (handle == nullptr || handle == TVI_ROOT) {
                while (topLevelItemCount() > 0) Delete(topLevelItem(0));
                return 1;
            }
            QTreeWidgetItem* item = Find(handle);
            if (!item) return 0;
            Delete(item);
            return 1;
        }
        case TVM_EXPAND: {
            QTreeWidgetItem* item = Find(reinterpret_cast<HTREEITEM>(lParam));
            if (!item) return 0;
            const WPARAM how = wParam & 0x3;
            // Only the low two bits of wParam choose the action. A change of state makes Qt emit
            // itemExpanded or itemCollapsed, so the parent is told here just as after a click.
            item->setExpanded(how == TVE_TOGGLE ? !item->isExpanded() : how == TVE_EXPAND);
            return 1;
        }
        // Counts items at every depth, including those under collapsed parents.
        case TVM_GETCOUNT: return static_cast<LRESULT>(items_.size());
        // An unknown handle becomes null in Find, and Next then treats it like a request without
        // an item.
        case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(Handle(Next(wParam, Find(reinterpret_cast<HTREEITEM>(lParam)))));
        case TVM_SELECTITEM: {
            QTreeWidgetItem* item = lParam ? Find(reinterpret_cast<HTREEITEM>(lParam)) : nullptr;
            // A null handle clears the selection, so an unknown one has to be refused here or it
            // would do the same.
            if (lParam && !item) return 0;
            setCurrentItem(item);
            return 1;
        }
        case TVM_GETITEM:
        case TVM_SETITEM: {
            auto* tv = reinterpret_cast<TVITEM*>(lParam);
            QTreeWidgetItem* item = tv ? Find(tv->hItem) : nullptr;
            if (!item) return 0;
            if (message == TVM_SETITEM) {
                if ((tv->mask & TVIF_TEXT) && tv->pszText) item->setText(0, AnsiToQString(tv->pszText));
                if (tv->mask & TVIF_PARAM) item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(tv->lParam));
                // A nonzero cChildren shows the expand sign even on an item without children,
                // which suits a branch that is filled later.
                if (tv->mask & TVIF_CHILDREN)
                    item->setChildIndicatorPolicy(tv->cChildren ? QTreeWidgetItem::ShowIndicator
                                                                : QTreeWidgetItem::DontShowIndicatorWhenChildless);
            } else {
                if (tv->mask & TVIF_TEXT) CopyText(item->text(0), tv->pszText, tv->cchTextMax);
                if (tv->mask & TVIF_PARAM) tv->lParam = static_cast<LPARAM>(item->data(0, Qt::UserRole).toLongLong());
                if (tv->mask & TVIF_STATE)
                    tv->state = (item->isSelected() ? TVIS_SELECTED : 0) | (item->isExpanded() ? TVIS_EXPANDED : 0);
                // Reports real children only: an item given the expand sign through TVM_SETITEM
                // still reads 0 until a child is inserted.
                if (tv->mask & TVIF_CHILDREN) tv->cChildren = item->childCount() > 0 ? 1 : 0;
            }
            return 1;
        }
        default: return DefWindowProc(HWND(this), message, wParam, lParam);
        }
    }

private:
    HTREEITEM Handle(QTreeWidgetItem* item) const { return reinterpret_cast<HTREEITEM>(item); }

    // Only items of this tree that still exist are followed.
    QTreeWidgetItem* Find(HTREEITEM handle) const {
        // The pointer serves only as a key until the set confirms it, so stale handles and markers
        // such as TVI_FIRST are never dereferenced.
        auto* item = reinterpret_cast<QTreeWidgetItem*>(handle);
        return items_.count(item) ? item : nullptr;
    }

    // Passes the handle and the caller's lParam but no text. A null item, as when nothing was
    // selected before, gives a null handle and 0.
    void Describe(QTreeWidgetItem* item, TVITEM* tv) const {
        tv->mask = TVIF_HANDLE | TVIF_PARAM;
        tv->hItem = Handle(item);
        tv->lParam = item ? static_cast<LPARAM>(item->data(0, Qt::UserRole).toLongLong()) : 0;
    }

    QTreeWidgetItem* Insert(const TVINSERTSTRUCT* insert) {
        if (!insert) return nullptr;
        QTreeWidgetItem* parent = nullptr;
        if (insert->hParent && insert->hParent != TVI_ROOT) {
            parent = Find(insert->hParent);
            // An unknown parent fails the insertion instead of turning the item into a top-level
            // one.
            if (!parent) return nullptr;
        }
        // Text and data are set before the item joins the tree, because the sorted insertion below
        // compares its text.
        auto* item = new QTreeWidgetItem;
        const TVITEM& tv = insert->item;
        if ((tv.mask & TVIF_TEXT) && tv.pszText) item->setText(0, AnsiToQString(tv.pszText));
        item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>((tv.mask & TVIF_PARAM) ? tv.lParam : 0));
        if ((tv.mask & TVIF_CHILDREN) && tv.cChildren) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        const int siblings = parent ? parent->childCount() : topLevelItemCount();
        auto sibling = [&](int i) { return parent ? parent->child(i) : topLevelItem(i); };
        // The end is the default: it serves TVI_LAST, null, and an hInsertAfter that is unknown or
        // belongs to a different parent.
        int at = siblings;
        if (insert->hInsertAfter == TVI_FIRST) {
            at = 0;
        } else if (insert->hInsertAfter == TVI_SORT) {
            // Stops at the first sibling with a greater text, so it relies on the siblings being
            // in order already. Equal texts keep their order of arrival: "B" put into a, b, c
            // lands at index 2.
            at = 0;
            while (at < siblings && QString::compare(sibling(at)->text(0), item->text(0), Qt::CaseInsensitive) <= 0) ++at;
        } else if (QTreeWidgetItem* after = Find(insert->hInsertAfter)) {
            const int i = parent ? parent->indexOfChild(after) : indexOfTopLevelItem(after);
            if (i >= 0) at = i + 1;
        }
        // Keeps any change of the current item that the insertion causes from being sent as
        // TVN_SELCHANGED.
        quiet_ = true;
        if (parent) parent->insertChild(at, item);
        else insertTopLevelItem(at, item);
        quiet_ = false;
        // From here on Find accepts the item's address as a handle.
        items_.insert(item);
        return item;
    }

    // Children go first, so the parent window gets a TVN_DELETEITEM for every item of the branch,
    // leaves before their parents. The notice is sent while the item is still in items_, so its
    // handler can still query it and release what lParam refers to; only then does the handle
    // become invalid and the item get freed.
    void Delete(QTreeWidgetItem* item) {
        while (item->childCount() > 0) Delete(item->child(0));
        NMTREEVIEW nm;
        nm.hdr.code = TVN_DELETEITEM;
        Describe(item, &nm.itemOld);
        Notify(this, &nm.hdr);
        items_.erase(item);
        delete item;
    }

    // Without an item, TVGN_CHILD starts at the first top-level item, while the parent and sibling
    // requests yield null.
    QTreeWidgetItem* Next(WPARAM how, QTreeWidgetItem* item) const {
        switch (how & 0xF) {
        case TVGN_ROOT: return topLevelItem(0);
        case TVGN_CARET: return currentItem();
        case TVGN_CHILD: return item ? item->child(0) : topLevelItem(0);
        case TVGN_PARENT: return item ? item->parent() : nullptr;
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
            if (!item) return nullptr;
            QTreeWidgetItem* parent = item->parent();
            const int i = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
            // For the last of three siblings i is 2 and j becomes 3, which fails the range test
            // below and ends the walk with null.
            const int j = i + ((how & 0xF) == TVGN_NEXT ? 1 : -1);
            const int siblings = parent ? parent->childCount() : topLevelItemCount();
            if (j < 0 || j >= siblings) return nullptr;
            return parent ? parent->child(j) : topLevelItem(j);
        }
        default: return nullptr;
        }
    }

    // Sent after the branch has opened or closed, so the parent's answer is ignored.
    void Expanded(QTreeWidgetItem* item, UINT action) {
        NMTREEVIEW nm;
        nm.hdr.code = TVN_ITEMEXPANDED;
        nm.action = action;
        Describe(item, &nm.itemNew);
        Notify(this, &nm.hdr);
    }

    // Holds each item from Insert until Delete. Handles are valid exactly while they are in this
    // set, so items must be added and removed through those two methods.
    std::set<QTreeWidgetItem*> items_;
    bool quiet_ = false;
};

// ---- animation control ----

class AnimateControl : public QProgressBar, public MessageHandler {
public:
    explicit AnimateControl(QWidget* parent) : QProgressBar(parent) {
        setTextVisible(false);
        Stop();
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case ACM_OPEN:
            // The clip itself is not kept, only whether one is open. Closing also stops the bar,
            // and ACM_PLAY fails until the next open.
            open_ = lParam != 0;
            if (!open_) Stop();
            return open_ ? 1 : 0;
        case ACM_PLAY:
            if (!open_) return 0;
            setRange(0, 0);  // Qt's busy bar
            return 1;
        case ACM_STOP: Stop(); return 1;
        default: return DefWindowProc(HWND(this), message, wParam, lParam);
        }
    }

    // The range doubles as the playing flag: 0 to 0 is set only by ACM_PLAY, and Stop replaces it
    // with 0 to 1.
    bool Playing() const { return maximum() == 0 && minimum() == 0; }

private:
    void Stop() {
        setRange(0, 1);
        setValue(0);
    }
    bool open_ = false;
};

// ---- progress bar ----

class ProgressControl : public QProgressBar, public MessageHandler {
public:
    explicit ProgressControl(QWidget* parent) : QProgressBar(parent) {
        setTextVisible(false);
        setRange(0, 100);
        setValue(0);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case PBM_SETRANGE:
        case PBM_SETRANGE32: {
            // Each bound is cut to 16 bits in the answer, so a range set by PBM_SETRANGE32 beyond
            // 65535 does not come back whole.
            const LRESULT previous = MAKELPARAM(static_cast<std::uint16_t>(minimum()), static_cast<std::uint16_t>(maximum()));
            // PBM_SETRANGE packs both bounds into lParam, low word first; PBM_SETRANGE32 gives the
            // low bound in wParam and the high one in lParam.
            const int low = message == PBM_SETRANGE ? LOWORD(static_cast<std::uintptr_t>(lParam)) : static_cast<int>(wParam);
            const int high = message == PBM_SETRANGE ? HIWORD(static_cast<std::uintptr_t>(lParam)) : static_cast<int>(lParam);
            // An empty or reversed range is refused and the old one stays. A range of 0 to 0 would
            // also turn the bar into Qt's busy display.
            if (high <= low) return 0;
            setRange(low, high);
            return previous;
        }
        case PBM_GETRANGE: return wParam ? minimum() : maximum();
        case PBM_SETPOS: return Move(static_cast<int>(static_cast<std::intptr_t>(wParam)));
        // The distance is signed, so a negative one moves the bar back.
        case PBM_DELTAPOS: return Move(value() + static_cast<int>(static_cast<std::intptr_t>(wParam)));
        case PBM_SETSTEP: return std::exchange(step_, static_cast<int>(static_cast<std::intptr_t>(wParam)));
        case PBM_STEPIT: {
            int next = value() + step_;
            // Carries the overshoot round: with range 0 to 100 and step 10, 95 leads to 105 and
            // then 0 + 5 - 1 = 4. Reaching 100 exactly does not wrap.
            if (next > maximum()) next = minimum() + (next - maximum()) - 1;
            return Move(next);
        }
        case PBM_GETPOS: return value();
        default: return DefWindowProc(HWND(this), message, wParam, lParam);
        }
    }

private:
    // Returns the position before the move. Clamping matters because QProgressBar ignores a value
    // outside its range instead of stopping at the end.
    int Move(int position) {
        const int previous = value();
        setValue(std::clamp(position, minimum(), maximum()));
        return previous;
    }
    int step_ = 10;
};

// ---- spin control ----

class UpDownControl : public QWidget, public MessageHandler {
public:
    // The button named up counts upward in either orientation; a horizontal control shows it as
    // the right arrow and places it last.
    explicit UpDownControl(QWidget* parent, UINT style) : QWidget(parent), horizontal_(style & UDS_HORZ) {
        auto* up = new QToolButton(this);
        auto* down = new QToolButton(this);
        up->setArrowType(horizontal_ ? Qt::RightArrow : Qt::UpArrow);
        down->setArrowType(horizontal_ ? Qt::LeftArrow : Qt::DownArrow);
        for (QToolButton* b : {up, down}) {
            // Holding an arrow down repeats clicked, so each repeat runs a full Step with its own
            // notifications.
            b->setAutoRepeat(true);
            // Clicking an arrow leaves the keyboard focus where it was, for example in the buddy
            // field.
            b->setFocusPolicy(Qt::NoFocus);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        }
        QBoxLayout* layout = horizontal_ ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(horizontal_ ? down : up);
        layout->addWidget(horizontal_ ? up : down);
        connect(up, &QToolButton::clicked, this, [this] { Step(1); });
        connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case UDM_SETRANGE:
            // The maximum is in the low word and the minimum in the high word, both signed 16-bit:
            // a word of 0xFFFF means -1. A minimum above the maximum is kept as given, since Step
            // reads the direction from it.
            maximum_ = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
            minimum_ = static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)));
            // Pulls the position into the new range without telling the parent or rewriting the
            // buddy's text.
            position_ = Clamp(position_);
            return 0;
        case UDM_GETRANGE:
            return MAKELPARAM(static_cast<std::uint16_t>(maximum_), static_cast<std::uint16_t>(minimum_));
        case UDM_SETPOS: {
            const int previous = position_;
            // Set by message, the position changes without UDN_DELTAPOS or a scroll message; those
            // belong to Step.
            SetPosition(static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam))));
            return previous;
        }
        // The zero high word marks the position as valid. A position of -5 comes back as 65531 in
        // the low word, so the reader must cast that word to a signed 16-bit value.
        case UDM_GETPOS: return MAKELPARAM(static_cast<std::uint16_t>(position_), 0);
        case UDM_SETBUDDY: {
            const LRESULT previous = buddy_ ? HandleToParam(HWND(buddy_.data())) : 0;
            buddy_ = HandleFromParam(static_cast<std::intptr_t>(wParam)).widget();
            return previous;
        }
        case UDM_GETBUDDY: return buddy_ ? HandleToParam(HWND(buddy_.data())) : 0;
        default: return DefWindowProc(HWND(this), message, wParam, lParam);
        }
    }

    // One step up (+1) or down (-1), as a click on an arrow.
    void Step(int direction) {
        // A range given high to low turns the arrows round.
        const int delta = minimum_ <= maximum_ ? direction : -direction;
        // With minimum_ 100 and maximum_ 0, an up click at 40 gives delta -1 and next 39.
        int next = position_ + delta;
        const int low = std::min(minimum_, maximum_), high = std::max(minimum_, maximum_);
        if (next < low || next > high) {
            // At the end of the range a control without UDS_WRAP does nothing, not even notify.
            // With it, going up from 100 in a range of 0 to 100 continues at 0.
            if (!(StyleOf(this) & UDS_WRAP)) return;
            next = next < low ? high : low;
        }
        NMUPDOWN nm;
        nm.hdr.code = UDN_DELTAPOS;
        // The parent is asked while position_ still has its old value. After a wrap iDelta is
        // still 1 or -1, not the distance jumped, and changes the parent makes to it are not read
        // back.
        nm.iPos = position_;
        nm.iDelta = delta;
        if (Notify(this, &nm.hdr) != 0) return;
        SetPosition(next);
        // The scroll message comes after SetPosition, so a parent that queries the control or
        // reads the buddy while handling it finds the new value.
        if (QWidget* parent = parentWidget())
            SendMessage(HWND(parent), horizontal_ ? WM_HSCROLL : WM_VSCROLL,
                        MAKEWPARAM(SB_THUMBPOSITION, static_cast<std::uint16_t>(position_)), HandleToParam(HWND(this)));
    }

private:
    // std::clamp requires its lower bound first, hence the sorting of a range that may be
    // reversed.
    int Clamp(int p) const { return std::clamp(p, std::min(minimum_, maximum_), std::max(minimum_, maximum_)); }
    void SetPosition(int p) {
        position_ = Clamp(p);
        // Writes the number into the buddy only when the style asks for it, even if the position
        // has not changed.
        if (buddy_ && (StyleOf(this) & UDS_SETBUDDYINT)) SetWindowText(HWND(buddy_.data()), std::to_string(position_));
    }

    bool horizontal_;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
    // A QPointer turns null when the buddy is destroyed, so the control may outlive it.
    QPointer<QWidget> buddy_;
};

}  // namespace

// Returns the constant's own spelling for any name that folds to the same text, or an empty string
// for other classes.
std::string CommonControlClassOf(std::string_view name) {
    for (const char* known : {kTabControlClass, kTreeViewClass, kAnimateClass, kProgressClass, kUpDownClass})
        if (FoldResourceName(name) == FoldResourceName(known)) return known;
    return {};
}

// Compares exactly, so a name in another spelling must go through CommonControlClassOf first; an
// unknown class gives null. Only the spin control needs the style at construction, because its
// orientation fixes the layout. A non-null parent owns the new widget under Qt's rules.
QWidget* MakeCommonControl(QWidget* parent, const std::string& className, UINT style) {
    if (className == kTabControlClass) return new TabControl(parent);
    if (className == kTreeViewClass) return new TreeView(parent);
    if (className == kAnimateClass) return new AnimateControl(parent);
    if (className == kProgressClass) return new ProgressControl(parent);
    if (className == kUpDownClass) return new UpDownControl(parent, style);
    return nullptr;
}
