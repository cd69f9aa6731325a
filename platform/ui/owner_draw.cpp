/*
 * Lets parent windows draw, measure and colour Qt controls by answering Windows messages. A paint
 * or size request from Qt is turned into a structure or drawing context on the stack, sent to the
 * control's parent, and whatever the parent wrote there is used as soon as the call returns. Item
 * heights are measured on first need and then kept, in the model for variable items and on the
 * control otherwise. Colours are asked for again before each paint, and the control returns to its
 * first palette when the parent stops answering with a brush.
 */
#include "platform/ui/owner_draw.h"

#include "platform/ui/private/drawing_context_impl.h"
#include "platform/ui/private/owner_draw_controls.h"
#include "platform/ui/private/window_record.h"
#include "platform/ui/window_messages.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

constexpr char kItemHeight[] = "_crv_item_height";  // the one height of a fixed-height control
// Qt::UserRole itself holds the item data, so the height needs a role of its own.
constexpr int kItemHeightRole = Qt::UserRole + 1;     // each item's height of a variable one

// A control without a record has style 0 and so counts as not owner-drawn.
UINT StyleOf(QWidget* w) {
    WindowRecord* r = WindowRecord::Of(w, false);
    return r ? r->style : 0;
}

bool IsCombo(QWidget* control) { return qobject_cast<QComboBox*>(control) != nullptr; }

// Combo and list boxes have separate style bits, so the control's kind must be known before its
// style is read.
UINT OwnerDrawBits(QWidget* control) {
    const UINT style = StyleOf(control);
    return IsCombo(control) ? style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)
                            : style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
}

QAbstractItemModel* ModelOf(QWidget* control) {
    if (auto* c = qobject_cast<QComboBox*>(control)) return c->model();
    if (auto* l = qobject_cast<QListWidget*>(control)) return l->model();
    return nullptr;
}

// Any row outside the model gives 0, which covers row -1, a combo box with nothing selected.
std::uintptr_t ItemData(QWidget* control, int row) {
    QAbstractItemModel* model = ModelOf(control);
    if (!model || row < 0 || row >= model->rowCount()) return 0;
    return static_cast<std::uintptr_t>(model->index(row, 0).data(Qt::UserRole).toLongLong());
}

// The structure lives on the caller's stack and is read back after the call, so this has to be a
// send, not a post. Without a parent the structure keeps the values the caller put in.
LRESULT SendToParent(QWidget* control, UINT message, void* structure) {
    QWidget* parent = control->parentWidget();
    if (!parent) return 0;
    return SendMessage(HWND(parent), message, static_cast<WPARAM>(GetDlgCtrlID(HWND(control))),
                       reinterpret_cast<LPARAM>(structure));
}

UINT StateOf(const QStyle::State state) {
    UINT s = 0;
    if (state & QStyle::State_Selected) s |= ODS_SELECTED;
    if (state & QStyle::State_HasFocus) s |= ODS_FOCUS;
    if (!(state & QStyle::State_Enabled)) s |= ODS_DISABLED | ODS_GRAYED;
    return s;
}

// Row -1 goes out as 0xFFFFFFFF, the Windows mark for no item. The drawing context ends with this
// call, so a parent must not keep hDC.
void DrawItem(QWidget* control, UINT type, QPainter* painter, int row, UINT state, const QRect& rect) {
    DrawingContext dc(painter);
    DRAWITEMSTRUCT dis;
    dis.CtlType = type;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(HWND(control)));
    dis.itemID = row < 0 ? 0xFFFFFFFFu : static_cast<UINT>(row);
    dis.itemState = state;
    dis.hwndItem = HWND(control);
    dis.hDC = &dc;
    dis.rcItem = FromQRect(rect);
    dis.itemData = ItemData(control, row);
    SendToParent(control, WM_DRAWITEM, &dis);
}

// Items of owner-drawn list and combo boxes: measured and drawn by the parent.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    // The control is also the delegate's QObject parent and deletes it, since setItemDelegate
    // takes no ownership.
    OwnerDrawDelegate(QWidget* control, UINT type) : QStyledItemDelegate(control), control_(control), type_(type) {}

    // Can send WM_MEASUREITEM: the first layout that needs a height asks the parent from in here.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return QSize(control_->width(), ItemHeightOf(control_, index.row()));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        DrawItem(control_, type_, painter, index.row(), StateOf(option.state), option.rect);
    }

private:
    QWidget* control_;
    UINT type_;
};

class OwnerDrawButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // The base class is not called, so neither frame nor text appears unless the parent draws
    // them. A button has no rows and reports item 0.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        UINT state = 0;
        if (isDown() || isChecked()) state |= ODS_SELECTED;
        if (hasFocus()) state |= ODS_FOCUS;
        if (!isEnabled()) state |= ODS_DISABLED | ODS_GRAYED;
        if (isDefault()) state |= ODS_DEFAULT;
        DrawItem(this, ODT_BUTTON, &p, 0, state, rect());
    }
};

class OwnerDrawStatic : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        DrawItem(this, ODT_STATIC, &p, 0, isEnabled() ? 0 : ODS_DISABLED, rect());
    }
};

class PlatformComboBox : public QComboBox {
public:
    PlatformComboBox(QWidget* parent, bool ownerDraw) : QComboBox(parent), ownerDraw_(ownerDraw) {}

    void showPopup() override {
        // Sent before the list opens, so items the parent adds in answer are there when the popup
        // is sized.
        NotifyParent(HWND(this), CBN_DROPDOWN);
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        // Sent after the base call, so the parent finds the list already closed.
        NotifyParent(HWND(this), CBN_CLOSEUP);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        // An editable box shows its text in a line edit of its own, so there is nothing for the
        // parent to draw.
        if (!ownerDraw_ || isEditable()) {
            QComboBox::paintEvent(e);
            return;
        }
        // The frame and arrow as the style draws them, the selected item by the parent.
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText.clear();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        // Tells the parent that this is the closed box's field and not a row of the open list.
        UINT state = ODS_COMBOBOXEDIT;
        if (hasFocus()) state |= ODS_SELECTED | ODS_FOCUS;
        if (!isEnabled()) state |= ODS_DISABLED;
        DrawItem(this, ODT_COMBOBOX, &painter, currentIndex(), state, field);
    }

private:
    bool ownerDraw_;
};

// Asks the parent for a control's colours before each paint.
class ControlColours : public QObject {
public:
    // The palette at this moment is the base for all later colouring and what is restored, so give
    // a control its own palette before installing this.
    explicit ControlColours(QWidget* control) : QObject(control), control_(control), original_(control->palette()) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // An event filter runs before the control's own handler, so the colours are in place for
        // this paint; false lets the paint go on.
        if (watched == control_ && e->type() == QEvent::Paint) Apply();
        return false;
    }

private:
    // Tests the kinds in turn. Labels, group boxes, check boxes and radio buttons match none and
    // take the static message at the end.
    UINT Message() const {
        if (auto* e = qobject_cast<QLineEdit*>(control_))
            return e->isReadOnly() || !e->isEnabled() ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
        if (auto* e = qobject_cast<QPlainTextEdit*>(control_))
            return e->isReadOnly() || !e->isEnabled() ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
        if (qobject_cast<QPushButton*>(control_)) return WM_CTLCOLORBTN;
        if (qobject_cast<QListWidget*>(control_)) return WM_CTLCOLORLISTBOX;
        if (qobject_cast<QScrollBar*>(control_)) return WM_CTLCOLORSCROLLBAR;
        if (qobject_cast<QComboBox*>(control_)) return WM_CTLCOLOREDIT;
        return WM_CTLCOLORSTATIC;
    }

    void Apply() {
        QWidget* parent = control_->parentWidget();
        if (!parent) return;
        DrawingContext dc;
        const bool textual = qobject_cast<QLineEdit*>(control_) || qobject_cast<QPlainTextEdit*>(control_) ||
                             qobject_cast<QListWidget*>(control_);
        // Preset with the control's own colours, so a parent that only answers a brush leaves the
        // text colour as it was.
        dc.state.text = FromQColor(original_.color(textual ? QPalette::Text : QPalette::WindowText));
        dc.state.background = FromQColor(original_.color(textual ? QPalette::Base : QPalette::Window));
        const LRESULT answer = SendMessage(HWND(parent), Message(), reinterpret_cast<WPARAM>(&dc),
                                           HandleToParam(HWND(control_)));
        // The answer is only a number until it is known to be a live brush; 0 from a parent that
        // does not handle the message ends here too.
        if (!GdiObject::IsLive(reinterpret_cast<const void*>(answer), GdiObject::Kind::Brush)) {
            // Restores only once after a coloured paint, so uncoloured controls are not given a
            // palette at every paint.
            if (changed_) {
                control_->setPalette(original_);
                changed_ = false;
            }
            return;
        }
        const auto* brush = reinterpret_cast<const GdiBrush*>(answer);
        // Starts from the original, not the current palette, so colours from an earlier answer do
        // not linger.
        QPalette p = original_;
        const QColor text = ToQColor(dc.state.text & 0xFFFFFF);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(role, text);
        // A hollow brush changes the text colour only and leaves the background roles as they
        // were.
        if (!brush->hollow) {
            const QColor back = ToQColor(brush->colour & 0xFFFFFF);
            for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) p.setColor(role, back);
            // These controls do not fill their background by themselves, so the brush colour would
            // not show without this.
            if (qobject_cast<QLabel*>(control_) || qobject_cast<QAbstractButton*>(control_) ||
                qobject_cast<QGroupBox*>(control_))
                control_->setAutoFillBackground(true);
        }
        // Setting a palette schedules another paint, which comes back here. The comparison ends
        // that circle once the colours are the same.
        if (p != control_->palette()) control_->setPalette(p);
        changed_ = true;
    }

    QWidget* control_;
    QPalette original_;
    bool changed_ = false;
};

}  // namespace

QPushButton* MakeOwnerDrawButton(const QString& text, QWidget* parent) { return new OwnerDrawButton(text, parent); }

QLabel* MakeOwnerDrawStatic(QWidget* parent) { return new OwnerDrawStatic(parent); }

QComboBox* MakeComboBox(QWidget* parent, bool ownerDraw, bool) {
    auto* c = new PlatformComboBox(parent, ownerDraw);
    if (ownerDraw) c->setItemDelegate(new OwnerDrawDelegate(c, ODT_COMBOBOX));
    return c;
}

void MakeListOwnerDrawn(QListWidget* list, bool variable) {
    list->setItemDelegate(new OwnerDrawDelegate(list, ODT_LISTBOX));
    // Uniform sizes let Qt measure one row and use it for all, which would give variable rows the
    // wrong heights.
    list->setUniformItemSizes(!variable);
}

bool IsOwnerDrawn(QWidget* control) { return OwnerDrawBits(control) != 0; }

// Without the HASSTRINGS style an owner-drawn control has only item data, not texts; ordinary
// controls answer false.
bool KeepsNoStrings(QWidget* control) {
    if (!OwnerDrawBits(control)) return false;
    return !(StyleOf(control) & (IsCombo(control) ? CBS_HASSTRINGS : LBS_HASSTRINGS));
}

bool HasVariableItems(QWidget* control) {
    return OwnerDrawBits(control) & (IsCombo(control) ? CBS_OWNERDRAWVARIABLE : LBS_OWNERDRAWVARIABLE);
}

// The font's height goes in as the default and stands if the parent does not answer; an answer of
// 0 becomes 1. For row -1, the whole control, the parent sees item 0 with item data 0.
void MeasureItem(QWidget* control, int row) {
    MEASUREITEMSTRUCT mis;
    mis.CtlType = IsCombo(control) ? ODT_COMBOBOX : ODT_LISTBOX;
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(HWND(control)));
    mis.itemID = static_cast<UINT>(std::max(row, 0));
    mis.itemWidth = static_cast<UINT>(control->width());
    mis.itemHeight = static_cast<UINT>(QFontMetrics(control->font()).height());
    mis.itemData = ItemData(control, row);
    SendToParent(control, WM_MEASUREITEM, &mis);
    SetItemHeightOf(control, row, static_cast<int>(std::max<UINT>(1, mis.itemHeight)));
}

// Measures on the first call and reads the stored height afterwards. In a variable control each
// valid row has its own; any other case uses the one height on the control.
int ItemHeightOf(QWidget* control, int row) {
    if (HasVariableItems(control)) {
        QAbstractItemModel* model = ModelOf(control);
        if (model && row >= 0 && row < model->rowCount()) {
            const QVariant h = model->index(row, 0).data(kItemHeightRole);
            if (h.isValid()) return h.toInt();
            MeasureItem(control, row);
            return model->index(row, 0).data(kItemHeightRole).toInt();
        }
    }
    const QVariant h = control->property(kItemHeight);
    if (h.isValid()) return h.toInt();
    MeasureItem(control, -1);
    return control->property(kItemHeight).toInt();
}

// The condition must match the one in ItemHeightOf, which reads the height back from the same
// place right after MeasureItem has stored it.
void SetItemHeightOf(QWidget* control, int row, int height) {
    QAbstractItemModel* model = ModelOf(control);
    if (HasVariableItems(control) && model && row >= 0 && row < model->rowCount()) {
        model->setData(model->index(row, 0), height, kItemHeightRole);
    } else {
        control->setProperty(kItemHeight, height);
    }
}

// The new object belongs to the control and goes with it, so there is nothing to keep or delete.
void InstallControlColours(QWidget* control) { new ControlColours(control); }
