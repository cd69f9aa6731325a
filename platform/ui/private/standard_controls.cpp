/*
 * Makes Qt's standard widgets answer Windows control messages and report the user's actions to
 * their parents as notification codes. StandardControlProc picks a procedure by the widget's type;
 * that procedure turns a message into widget calls, and what it does not know goes to
 * DefWindowProc. Combo and list boxes first offer a message to OwnerDrawItems, which answers for
 * items without texts and for item heights. In the other direction ConnectStandardNotifications
 * ties widget signals to NotifyParent. The two meet in g_programmaticChange: while it is above
 * zero, notifications sent through Notify are dropped.
 */
#include "platform/ui/private/standard_controls.h"

#include "platform/codepage/cp1252.h"
#include "platform/ui/private/window_record.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/private/owner_draw_controls.h"
#include "platform/ui/scroll_bars.h"
#include "platform/ui/window_messages.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <optional>
#include <cstring>

namespace {

// Set while a control message changes a control, so that the change does not come
// back as a user's notification (Windows sends none for LB_SETCURSEL and the like).
int g_programmaticChange = 0;
// Counts up for its lifetime, so each return path out of a procedure lifts the silence again. It
// is a counter and not a flag because a message may be handled while another is still in progress:
// the inner guard's end takes 2 back to 1, and the outer message stays quiet.
struct ProgrammaticChange {
    ProgrammaticChange() { ++g_programmaticChange; }
    ~ProgrammaticChange() { --g_programmaticChange; }
};

// A null text pointer reads as the empty string, so WM_SETTEXT with lParam 0 clears the text
// instead of reading through null.
const char* TextArg(LPARAM l) { return l ? reinterpret_cast<const char*>(l) : ""; }

// Copies a text into a caller's buffer of `size` bytes (WM_GETTEXT rules); the
// number of bytes copied without the terminator.
LRESULT CopyOut(const QString& text, WPARAM size, LPARAM buffer) {
    // Size 0 has to leave here: size - 1 below is unsigned and would wrap to a huge limit.
    if (size == 0 || buffer == 0) return 0;
    const std::string bytes = QStringToAnsi(text);
    // One byte is kept back for the terminator. With size 4 and the text Hello, n is min(5, 3) =
    // 3: the buffer gets Hel and a zero, and the answer is 3.
    const std::size_t n = std::min<std::size_t>(bytes.size(), size - 1);
    std::memcpy(reinterpret_cast<char*>(buffer), bytes.data(), n);
    reinterpret_cast<char*>(buffer)[n] = '\0';
    return static_cast<LRESULT>(n);
}

// LB_GETTEXT and CB_GETLBTEXT have no buffer size: the caller sized the buffer with
// ..._GETTEXTLEN, as on Windows.
LRESULT CopyOutUnbounded(const QString& text, LPARAM buffer) {
    if (buffer == 0) return 0;
    const std::string bytes = QStringToAnsi(text);
    // The extra byte is the terminator that c_str() guarantees, so the buffer must hold the length
    // from the matching length message plus one.
    std::memcpy(reinterpret_cast<char*>(buffer), bytes.c_str(), bytes.size() + 1);
    return static_cast<LRESULT>(bytes.size());
}

// Counts the converted bytes, not Qt's UTF-16 units, so that the answer agrees with what CopyOut
// and CopyOutUnbounded write.
LRESULT TextLength(const QString& text) { return static_cast<LRESULT>(QStringToAnsi(text).size()); }

// A widget without a window record counts as style 0, so tests such as CBS_SORT or LBS_NOTIFY come
// out as not set.
UINT StyleOf(QWidget* w) {
    WindowRecord* r = WindowRecord::Of(w, false);
    return r ? r->style : 0;
}

// Position where a sorted list box or combo box puts a new string.
template <typename TextFn>
int SortedPosition(const QString& text, int count, TextFn itemText) {
    // Stops at the first item that sorts after the text, which relies on the items being in order
    // already. Equal texts do not stop it, so a duplicate lands behind its equals: b put into a,
    // B, c passes a and B and gets position 2.
    for (int i = 0; i < count; ++i)
        if (QString::compare(text, itemText(i), Qt::CaseInsensitive) < 0) return i;
    return count;
}

// LB_FINDSTRING / CB_FINDSTRING: search after `start` (-1 the whole list), wrapping.
template <typename TextFn>
int FindString(int count, WPARAM start, const QString& text, bool exact, TextFn itemText) {
    // Also keeps the remainder below from dividing by zero.
    if (count == 0) return -1;
    // The start arrives as an unsigned WPARAM, so it is read back as signed to make -1 come out as
    // -1 and the search begin at 0. With 5 items and start 2 the order is 3, 4, 0, 1, 2: the start
    // item itself is tried last, so repeating a search from its last hit steps through all
    // matches.
    const int first = static_cast<int>(static_cast<std::intptr_t>(start)) + 1;
    for (int k = 0; k < count; ++k) {
        const int i = ((first < 0 ? 0 : first) + k) % count;
        const QString item = itemText(i);
        if (exact ? QString::compare(item, text, Qt::CaseInsensitive) == 0
                  : item.startsWith(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

// Positions here are character indexes into the widget's text. ComboProc also calls this for the
// edit inside a combo box, passing the combo's window, so the window and the widget need not
// belong together.
LRESULT EditProc(HWND window, QLineEdit* e, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT: e->setText(AnsiToQString(TextArg(lParam))); e->setModified(false); return 1;
    case WM_GETTEXT: return CopyOut(e->text(), wParam, lParam);
    case WM_GETTEXTLENGTH: return TextLength(e->text());
    case EM_LIMITTEXT: e->setMaxLength(wParam == 0 ? 32767 : static_cast<int>(wParam)); return 0;
    case EM_GETLIMITTEXT: return e->maxLength();
    // A negative start removes the selection and a negative end means the end of the text; other
    // values are cut to the length. On hello, start 2 with end -1 gives s = 2 and end = 5, so
    // three characters are selected. An end before the start gives a negative length, which
    // QLineEdit takes as a selection running to the left.
    case EM_SETSEL: {
        const auto start = static_cast<std::intptr_t>(wParam);
        if (start < 0) { e->deselect(); return 0; }
        const int length = static_cast<int>(e->text().size());
        int end = lParam < 0 ? length : std::min<int>(static_cast<int>(lParam), length);
        const int s = std::min<int>(static_cast<int>(start), length);
        e->setSelection(s, end - s);
        return 0;
    }
    // Without a selection both ends are the cursor position. The two pointers are optional and
    // receive full 32-bit values; the returned value has just 16 bits for each end, so positions
    // above 65535 are exact only through the pointers.
    case EM_GETSEL: {
        int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
        int end = e->hasSelectedText() ? e->selectionEnd() : start;
        if (wParam) *reinterpret_cast<std::uint32_t*>(wParam) = static_cast<std::uint32_t>(start);
        if (lParam) *reinterpret_cast<std::uint32_t*>(lParam) = static_cast<std::uint32_t>(end);
        return MAKELPARAM(static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end));
    }
    case EM_REPLACESEL: e->insert(AnsiToQString(TextArg(lParam))); return 0;
    case EM_SETREADONLY: e->setReadOnly(wParam != 0); return 1;
    case EM_GETMODIFY: return e->isModified() ? 1 : 0;
    case EM_SETMODIFY: e->setModified(wParam != 0); return 0;
    case WM_CUT: e->cut(); return 0;
    case WM_COPY: e->copy(); return 0;
    case WM_PASTE: e->paste(); return 0;
    case WM_CLEAR: e->del(); return 0;
    case WM_UNDO: e->undo(); return 1;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

// The length of a multi-line edit's text as Windows counts it (a line break is CR LF).
int WindowsTextLength(const QPlainTextEdit* e) {
    // The widget holds a break as one LF, so each LF is counted once more: a, LF, b has size 3 and
    // counts as 4.
    const QString text = e->toPlainText();
    return static_cast<int>(text.size() + text.count(QLatin1Char('\n')));
}

// EM_LIMITTEXT of a multi-line edit: what is typed or pasted beyond the limit is
// taken back at once, as an edit control refuses it. WM_SETTEXT is not limited.
void LimitMultiLineText(QPlainTextEdit* e, int limit) {
    // The limit is stored before the early return below, so a later EM_LIMITTEXT merely changes
    // the number that the handler reads at each change. The watched mark keeps it to one
    // connection; otherwise each message would add another handler.
    e->setProperty("crvTextLimit", limit);
    if (e->property("crvTextLimitWatched").toBool()) return;
    e->setProperty("crvTextLimitWatched", true);
    QObject::connect(e->document(), &QTextDocument::contentsChange, e, [e](int position, int, int added) {
        const int limit = e->property("crvTextLimit").toInt();
        // Limit 0 or below means no limit, and a pure deletion cannot exceed one. crvSettingText
        // is set while WM_SETTEXT replaces the text, which exempts that change.
        if (limit <= 0 || added <= 0 || e->property("crvSettingText").toBool()) return;
        // Queued: the document is not changed from inside its own change signal; the
        // excess goes before the next input is taken.
        QMetaObject::invokeMethod(e, [e, position, added, limit] {
            // Trims backwards from the end of the inserted text. With limit 5, pasting xyz after
            // the a of abc gives axyzbc, 6 long; the cursor starts at 4, z goes, and axybc fits.
            // The start is bounded because the document may have shrunk before this queued call
            // runs; characterCount() includes the closing paragraph separator, hence the - 1.
            QTextCursor cursor(e->document());
            cursor.setPosition(std::min(position + added, e->document()->characterCount() - 1));
            // Text before the insertion is never taken, even if the whole stays over the limit, as
            // it can after a long WM_SETTEXT.
            const int lowest = position;
            while (WindowsTextLength(e) > limit && cursor.position() > lowest) cursor.deletePreviousChar();
            e->setTextCursor(cursor);
        }, Qt::QueuedConnection);
    });
}

// Texts cross this border in Windows form: CR LF becomes LF on the way in and LF becomes CR LF on
// the way out. Both the text and its length go through that conversion, and they must stay in
// step, or a caller that sizes its buffer by the length loses the end of the text.
LRESULT MultiLineEditProc(HWND window, QPlainTextEdit* e, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT: {
        // Windows line breaks are CR LF; the widget's are LF.
        QString text = AnsiToQString(TextArg(lParam));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The document signals its change before setPlainText returns, so the mark needs to stand
        // just around this call.
        e->setProperty("crvSettingText", true);
        e->setPlainText(text);
        e->setProperty("crvSettingText", false);
        return 1;
    }
    case WM_GETTEXT: {
        QString text = e->toPlainText();
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        return CopyOut(text, wParam, lParam);
    }
    // With a, LF, b in the widget the answer is 4, the number of bytes WM_GETTEXT then delivers.
    case WM_GETTEXTLENGTH: {
        QString text = e->toPlainText();
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        return TextLength(text);
    }
    case EM_SETREADONLY: e->setReadOnly(wParam != 0); return 1;
    case EM_GETMODIFY: return e->document()->isModified() ? 1 : 0;
    case EM_SETMODIFY: e->document()->setModified(wParam != 0); return 0;
    case EM_REPLACESEL: e->insertPlainText(AnsiToQString(TextArg(lParam))); return 0;
    case EM_LIMITTEXT: LimitMultiLineText(e, static_cast<int>(wParam)); return 0;
    case EM_GETLIMITTEXT: {
        // An unset property reads as 0, so an edit that never got a limit and one given limit 0
        // both report 32767.
        const int limit = e->property("crvTextLimit").toInt();
        return limit > 0 ? limit : 32767;
    }
    case WM_CUT: e->cut(); return 0;
    case WM_COPY: e->copy(); return 0;
    case WM_PASTE: e->paste(); return 0;
    case WM_UNDO: e->undo(); return 1;
    // Unlike the single-line edit, this one also claims all keys, Enter and Tab among them.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

// Serves push buttons, check boxes and radio buttons alike, so whatever belongs to one kind is
// guarded by a cast or by isCheckable().
LRESULT ButtonProc(HWND window, QAbstractButton* b, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT: b->setText(AnsiToQString(TextArg(lParam))); return 1;
    case WM_GETTEXT: return CopyOut(b->text(), wParam, lParam);
    case WM_GETTEXTLENGTH: return TextLength(b->text());
    // For a three-state box the partial state is asked first, because isChecked() is also true for
    // a partially checked box.
    case BM_GETCHECK:
        if (auto* c = qobject_cast<QCheckBox*>(b); c && c->isTristate())
            return c->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE : c->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        return b->isCheckable() && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    // Asking for the indeterminate state turns a two-state check box into a three-state one. For
    // other checkable buttons any value but BST_CHECKED unchecks, and buttons that cannot be
    // checked ignore the message. No BN_CLICKED follows, since that hangs on the clicked signal,
    // which setting a state does not emit.
    case BM_SETCHECK: {
        ProgrammaticChange quiet;
        if (auto* c = qobject_cast<QCheckBox*>(b); c && wParam == BST_INDETERMINATE) {
            c->setTristate(true);
            c->setCheckState(Qt::PartiallyChecked);
        } else if (b->isCheckable()) {
            b->setChecked(wParam == BST_CHECKED);
        }
        return 0;
    }
    // Bit 4 stands for held down and bit 8 for the focus, so a pressed button with the focus
    // answers 12.
    case BM_GETSTATE: return (b->isDown() ? 0x0004 : 0) | (b->hasFocus() ? 0x0008 : 0);
    case BM_SETSTATE: b->setDown(wParam != 0); return 0;
    // Emits clicked as a user's click does, so the parent does get BN_CLICKED; a disabled button
    // does nothing.
    case BM_CLICK: b->click(); return 0;
    case BM_SETSTYLE:
        if (auto* p = qobject_cast<QPushButton*>(b)) p->setDefault((wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        // Replaces the low 16 bits, where the button's own styles are, and keeps the window styles
        // above them: 0x50010000 with wParam 1 becomes 0x50010001.
        if (WindowRecord* r = WindowRecord::Of(b, true)) r->style = (r->style & ~0xFFFFu) | (wParam & 0xFFFF);
        return 0;
    case WM_GETDLGCODE:
        if (auto* p = qobject_cast<QPushButton*>(b))
            return DLGC_BUTTON | (p->isDefault() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        return DLGC_BUTTON;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

// The messages that differ for owner-drawn list and combo boxes: items without
// texts (their values stand in), item heights. Nothing for the rest.
template <typename AddItem, typename ItemCount>
std::optional<LRESULT> OwnerDrawItems(QWidget* control, UINT message, WPARAM wParam, LPARAM lParam, bool combo,
                                      AddItem addItem, ItemCount itemCount) {
    // Both callers run this before their own switch and go on with it when the result is empty.
    // The combo flag must match the control's real type, as the casts below rely on it. Adding and
    // counting come in as functions because the two widgets insert an item's value in different
    // ways.
    const int count = itemCount();
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    const bool inRange = index >= 0 && index < count;
    const LRESULT error = combo ? CB_ERR : LB_ERR;
    const bool noStrings = KeepsNoStrings(control);
    // Item values are kept under Qt::UserRole, the role that the item data messages in ComboProc
    // and ListProc use too, so both routes see the same value.
    auto data = [&](int i) {
        QAbstractItemModel* model = combo ? static_cast<QComboBox*>(control)->model() : static_cast<QListWidget*>(control)->model();
        return static_cast<LPARAM>(model->index(i, 0).data(Qt::UserRole).toLongLong());
    };
    const UINT add = combo ? CB_ADDSTRING : LB_ADDSTRING, insert = combo ? CB_INSERTSTRING : LB_INSERTSTRING;
    if ((message == add || message == insert) && noStrings) {
        // An index outside the list appends: with 3 items, index -1 or 7 both give row 3.
        const int at = message == add || index < 0 || index > count ? count : index;
        addItem(at, QString(), lParam);
        // Measuring comes after the insertion because it is asked for by row, and the row must
        // exist by then.
        if (HasVariableItems(control)) MeasureItem(control, at);
        return at;
    }
    if (noStrings && message == (combo ? CB_GETLBTEXT : LB_GETTEXT)) {
        if (!inRange) return error;
        // Writes the value itself and no text or terminator, so the buffer must have room for a
        // pointer-sized integer; the length message below reports the same size.
        if (lParam) *reinterpret_cast<std::uintptr_t*>(lParam) = static_cast<std::uintptr_t>(data(index));
        return static_cast<LRESULT>(sizeof(std::uintptr_t));
    }
    if (noStrings && message == (combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN))
        return inRange ? static_cast<LRESULT>(sizeof(std::uintptr_t)) : error;
    if (noStrings && (message == (combo ? CB_FINDSTRING : LB_FINDSTRING) ||
                      message == (combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT))) {
        // There is no text to compare, so both kinds of search look for an equal value and ignore
        // the difference between prefix and exact. The search begins behind the index and wraps:
        // index 1 of 4 tries 2, 3, 0, 1. With no items the loop does not run, so the remainder is
        // never taken by zero.
        for (int k = 0; k < count; ++k) {
            const int i = (std::max(index + 1, 0) + k) % count;
            if (data(i) == lParam) return i;
        }
        return error;
    }
    if (message == (combo ? CB_SETITEMHEIGHT : LB_SETITEMHEIGHT)) {
        // Only the low word counts as the height, and 1 to 255 is accepted. Row -1 stands for the
        // one height that all items share when heights are fixed.
        const int height = LOWORD(static_cast<std::uintptr_t>(lParam));
        if (height <= 0 || height > 255) return error;
        SetItemHeightOf(control, HasVariableItems(control) ? index : -1, height);
        // The list keeps the places it has worked out for its items, so it must lay them out again
        // for the new height to show.
        if (auto* l = qobject_cast<QListWidget*>(control)) l->doItemsLayout();
        return 0;
    }
    if (message == (combo ? CB_GETITEMHEIGHT : LB_GETITEMHEIGHT)) {
        if (!IsOwnerDrawn(control)) return QFontMetrics(control->font()).height();
        return ItemHeightOf(control, HasVariableItems(control) ? index : -1);
    }
    return std::nullopt;
}

LRESULT ComboProc(HWND window, QComboBox* c, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto answer = OwnerDrawItems(
            c, message, wParam, lParam, true,
            [c](int at, const QString& text, LPARAM value) {
                c->insertItem(at, text, QVariant::fromValue<qlonglong>(value));
            },
            [c] { return c->count(); }))
        return *answer;
    auto itemText = [c](int i) { return c->itemText(i); };
    const int count = c->count();
    // Read for each message but meaningful just for those whose wParam is an item index; the
    // signed cast lets -1 arrive as -1 and fail the range test.
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    const bool inRange = index >= 0 && index < count;
    ProgrammaticChange quiet;
    switch (message) {
    case WM_SETTEXT:
        if (c->isEditable()) c->setEditText(AnsiToQString(TextArg(lParam)));
        return 1;
    case WM_GETTEXT: return CopyOut(c->currentText(), wParam, lParam);
    case WM_GETTEXTLENGTH: return TextLength(c->currentText());
    case CB_LIMITTEXT:
        if (c->lineEdit()) c->lineEdit()->setMaxLength(wParam == 0 ? 32767 : static_cast<int>(wParam));
        return 1;
    case CB_ADDSTRING: {
        const QString text = AnsiToQString(TextArg(lParam));
        // Sorting applies to CB_ADDSTRING alone; CB_INSERTSTRING puts the item where it is told,
        // even in a sorted box.
        const int at = (StyleOf(c) & CBS_SORT) ? SortedPosition(text, count, itemText) : count;
        c->insertItem(at, text);
        return at;
    }
    case CB_INSERTSTRING: {
        const int at = index < 0 || index > count ? count : index;
        c->insertItem(at, AnsiToQString(TextArg(lParam)));
        return at;
    }
    case CB_DELETESTRING:
        if (!inRange) return CB_ERR;
        c->removeItem(index);
        // Asked anew because count was taken before the removal: deleting one of 3 items answers
        // 2.
        return c->count();
    case CB_RESETCONTENT: c->clear(); return 0;
    case CB_GETCOUNT: return count;
    case CB_GETCURSEL: return c->currentIndex();
    case CB_SETCURSEL:
        // Index -1 is the regular way to clear the selection, and it answers CB_ERR as well, as on
        // Windows.
        if (!inRange) { c->setCurrentIndex(-1); return CB_ERR; }
        c->setCurrentIndex(index);
        return index;
    case CB_GETLBTEXT: return inRange ? CopyOutUnbounded(c->itemText(index), lParam) : CB_ERR;
    case CB_GETLBTEXTLEN: return inRange ? TextLength(c->itemText(index)) : CB_ERR;
    case CB_GETITEMDATA: return inRange ? static_cast<LRESULT>(c->itemData(index, Qt::UserRole).toLongLong()) : CB_ERR;
    case CB_SETITEMDATA:
        if (!inRange) return CB_ERR;
        c->setItemData(index, QVariant::fromValue<qlonglong>(lParam), Qt::UserRole);
        return 0;
    case CB_FINDSTRING: return FindString(count, wParam, AnsiToQString(TextArg(lParam)), false, itemText);
    case CB_FINDSTRINGEXACT: return FindString(count, wParam, AnsiToQString(TextArg(lParam)), true, itemText);
    case CB_SELECTSTRING: {
        const int found = FindString(count, wParam, AnsiToQString(TextArg(lParam)), false, itemText);
        // A search without a hit leaves the selection alone and answers -1.
        if (found >= 0) c->setCurrentIndex(found);
        return found;
    }
    case CB_SHOWDROPDOWN:
        if (wParam) c->showPopup();
        else c->hidePopup();
        return 1;
    case CB_GETDROPPEDSTATE: return c->view() && c->view()->isVisible() ? 1 : 0;
    case CB_GETEDITSEL:
    case CB_SETEDITSEL:
        // CB_GETEDITSEL has the same parameters as EM_GETSEL, but CB_SETEDITSEL packs both ends
        // into lParam, start low and end high. The end is sign-extended so that 0xFFFF becomes -1,
        // the end of the text: start 0 with end -1 selects everything.
        if (QLineEdit* e = c->lineEdit()) return EditProc(window, e, message == CB_GETEDITSEL ? EM_GETSEL : EM_SETSEL,
                                                          message == CB_GETEDITSEL ? wParam : LOWORD(static_cast<std::uintptr_t>(lParam)),
                                                          message == CB_GETEDITSEL ? lParam : static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam))));
        return CB_ERR;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

LRESULT ListProc(HWND window, QListWidget* l, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto answer = OwnerDrawItems(
            l, message, wParam, lParam, false,
            [l](int at, const QString& text, LPARAM value) {
                l->insertItem(at, text);
                l->item(at)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(value));
            },
            [l] { return l->count(); }))
        return *answer;
    auto itemText = [l](int i) { return l->item(i)->text(); };
    const int count = l->count();
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    const bool inRange = index >= 0 && index < count;
    const bool multi = l->selectionMode() == QAbstractItemView::MultiSelection ||
                       l->selectionMode() == QAbstractItemView::ExtendedSelection;
    // Needed because the list's selection signal also fires for changes made by the messages
    // below, such as selecting, deleting or clearing, and would reach the parent as LBN_SELCHANGE.
    ProgrammaticChange quiet;
    switch (message) {
    case LB_ADDSTRING: {
        const QString text = AnsiToQString(TextArg(lParam));
        const int at = (StyleOf(l) & LBS_SORT) ? SortedPosition(text, count, itemText) : count;
        l->insertItem(at, text);
        if (HasVariableItems(l)) MeasureItem(l, at);
        return at;
    }
    case LB_INSERTSTRING: {
        const int at = index < 0 || index > count ? count : index;
        l->insertItem(at, AnsiToQString(TextArg(lParam)));
        if (HasVariableItems(l)) MeasureItem(l, at);
        return at;
    }
    case LB_DELETESTRING:
        if (!inRange) return LB_ERR;
        // takeItem removes the row but hands the item to the caller, who has to delete it.
        delete l->takeItem(index);
        return l->count();
    case LB_RESETCONTENT: l->clear(); return 0;
    case LB_GETCOUNT: return count;
    case LB_GETCURSEL:
        // With multiple selection the answer is the caret's row. Otherwise the selection itself is
        // asked, since LB_SETCARETINDEX can move the current row without selecting it.
        if (multi) return l->currentRow();
        return l->selectedItems().isEmpty() ? LB_ERR : l->row(l->selectedItems().first());
    case LB_SETCURSEL:
        if (multi) return LB_ERR;
        if (!inRange) { l->clearSelection(); l->setCurrentRow(-1); return index == -1 ? 0 : LB_ERR; }
        l->setCurrentRow(index);
        l->item(index)->setSelected(true);
        return index;
    case LB_SETSEL: {
        // The parameters are the other way round here: lParam is the row, with -1 for all rows,
        // and wParam says whether to select. The index computed above from wParam has no meaning
        // for this message.
        const int target = static_cast<int>(lParam);
        if (target == -1) {
            for (int i = 0; i < count; ++i) l->item(i)->setSelected(wParam != 0);
            return 0;
        }
        if (target < 0 || target >= count) return LB_ERR;
        l->item(target)->setSelected(wParam != 0);
        return 0;
    }
    case LB_GETSEL: return inRange ? (l->item(index)->isSelected() ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT: return multi ? l->selectedItems().size() : LB_ERR;
    case LB_GETSELITEMS: {
        if (!multi || lParam == 0) return LB_ERR;
        // wParam is the room in the caller's array, counted in ints. Rows are written in ascending
        // order until it is full: with rows 1, 3 and 4 selected and room for 2, it gets 1 and 3
        // and the answer is 2.
        auto* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        for (int i = 0; i < count && n < static_cast<int>(wParam); ++i)
            if (l->item(i)->isSelected()) out[n++] = i;
        return n;
    }
    case LB_GETTEXT: return inRange ? CopyOutUnbounded(l->item(index)->text(), lParam) : LB_ERR;
    case LB_GETTEXTLEN: return inRange ? TextLength(l->item(index)->text()) : LB_ERR;
    case LB_GETITEMDATA: return inRange ? static_cast<LRESULT>(l->item(index)->data(Qt::UserRole).toLongLong()) : LB_ERR;
    case LB_SETITEMDATA:
        if (!inRange) return LB_ERR;
        l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(lParam));
        return 0;
    case LB_FINDSTRING: return FindString(count, wParam, AnsiToQString(TextArg(lParam)), false, itemText);
    case LB_FINDSTRINGEXACT: return FindString(count, wParam, AnsiToQString(TextArg(lParam)), true, itemText);
    case LB_SELECTSTRING: {
        const int found = FindString(count, wParam, AnsiToQString(TextArg(lParam)), false, itemText);
        if (found >= 0) { l->setCurrentRow(found); l->item(found)->setSelected(true); }
        return found;
    }
    case LB_GETTOPINDEX: {
        // The item under the view's top left corner is the first one showing; an empty list
        // answers 0.
        const QModelIndex top = l->indexAt(QPoint(1, 1));
        return top.isValid() ? top.row() : 0;
    }
    case LB_SETTOPINDEX:
        if (!inRange) return LB_ERR;
        l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
        return 0;
    case LB_SETCARETINDEX:
        if (!inRange) return LB_ERR;
        // NoUpdate moves the current row and leaves the selection as it was.
        l->setCurrentRow(index, QItemSelectionModel::NoUpdate);
        return 0;
    case LB_GETCARETINDEX: return l->currentRow();
    case LB_GETITEMRECT:
        if (!inRange || lParam == 0) return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = FromQRect(l->visualItemRect(l->item(index)));
        return 1;
    case LB_ITEMFROMPOINT: {
        // A point outside the items answers the last row in the low word: with 5 items that is 4,
        // so the result is 0x00010004. The max keeps an empty list at row 0 instead of -1.
        const QModelIndex at = l->indexAt(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        // The high word is 1 when the point lies outside every item.
        return at.isValid() ? at.row() : MAKELPARAM(static_cast<std::uint16_t>(std::max(0, count - 1)), 1);
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

// Goes through the scroll bar functions with SB_CTL instead of touching the widget, so messages
// and direct calls work on the same range, page and position. The redraw flag is lParam in
// SBM_SETPOS but wParam in SBM_SETSCROLLINFO.
LRESULT ScrollBarProc(HWND window, QScrollBar*, UINT message, WPARAM wParam, LPARAM lParam) {
    ProgrammaticChange quiet;
    switch (message) {
    case SBM_SETPOS: return SetScrollPos(window, SB_CTL, static_cast<int>(wParam), lParam != 0);
    case SBM_GETPOS: return GetScrollPos(window, SB_CTL);
    case SBM_SETRANGE: SetScrollRange(window, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case SBM_GETRANGE:
        GetScrollRange(window, SB_CTL, reinterpret_cast<int*>(wParam), reinterpret_cast<int*>(lParam));
        return 0;
    case SBM_SETSCROLLINFO: return SetScrollInfo(window, SB_CTL, reinterpret_cast<const SCROLLINFO*>(lParam), wParam != 0);
    case SBM_GETSCROLLINFO: return GetScrollInfo(window, SB_CTL, reinterpret_cast<SCROLLINFO*>(lParam)) ? 1 : 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

LRESULT LabelProc(HWND window, QLabel* l, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case STM_SETICON:
        // The handle arrives as a bare number, so it is checked before it is used as a pointer.
        // The label then gets a pixmap made from the image and does not refer to the icon
        // afterwards.
        if (!IsLoadedIcon(reinterpret_cast<const void*>(wParam))) return 0;
        l->setPixmap(QPixmap::fromImage(reinterpret_cast<HICON>(wParam)->image));
        return 0;
    case STM_SETIMAGE:
        // IMAGE_BITMAP 0 with a live bitmap, IMAGE_ICON 1 with an icon the layer loaded.
        if (wParam == 0 && GdiObject::IsLive(reinterpret_cast<const void*>(lParam), GdiObject::Kind::Bitmap))
            l->setPixmap(QPixmap::fromImage(reinterpret_cast<HBITMAP>(lParam)->image));
        else if (wParam == 1 && IsLoadedIcon(reinterpret_cast<const void*>(lParam)))
            l->setPixmap(QPixmap::fromImage(reinterpret_cast<HICON>(lParam)->image));
        return 0;
    case WM_SETTEXT: l->setText(AnsiToQString(TextArg(lParam))); return 1;
    case WM_GETTEXT: return CopyOut(l->text(), wParam, lParam);
    case WM_GETTEXTLENGTH: return TextLength(l->text());
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

LRESULT GroupBoxProc(HWND window, QGroupBox* g, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT: g->setTitle(AnsiToQString(TextArg(lParam))); return 1;
    case WM_GETTEXT: return CopyOut(g->title(), wParam, lParam);
    case WM_GETTEXTLENGTH: return TextLength(g->title());
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

// The filter for notifications that stand for a user's action. Those that must go out for the
// program's own changes too, such as EN_CHANGE, call NotifyParent directly.
void Notify(QWidget* control, std::uint16_t code) {
    if (g_programmaticChange) return;
    NotifyParent(HWND(control), code);
}

// Focus notifications of edits, combo boxes and list boxes.
class FocusNotifier : public QObject {
public:
    // Becomes a child of the control, which therefore deletes it; this is why callers can create
    // one and drop the pointer, and why control_ stays valid for the filter's life.
    FocusNotifier(QWidget* control, std::uint16_t in, std::uint16_t out)
        : QObject(control), control_(control), in_(in), out_(out) {
        control->installEventFilter(this);
    }

protected:
    // Returns false so that the control still gets the event; the parent hears of the focus change
    // before the control handles it. These notifications do not pass through Notify, so they are
    // sent during programmatic changes as well.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == control_) {
            if (e->type() == QEvent::FocusIn) NotifyParent(HWND(control_), in_);
            else if (e->type() == QEvent::FocusOut) NotifyParent(HWND(control_), out_);
        }
        return false;
    }

private:
    QWidget* control_;
    std::uint16_t in_, out_;
};

}  // namespace

// A window without a widget fails all the casts and ends in DefWindowProc. Fonts are handled ahead
// of the casts because they work the same for all widget types.
LRESULT StandardControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* w = window.widget();
    if (w && message == WM_SETFONT) {
        // A null or dead font handle is ignored and the control keeps the font it has.
        if (GdiObject::IsLive(reinterpret_cast<const void*>(wParam), GdiObject::Kind::Font))
            w->setFont(reinterpret_cast<HFONT>(wParam)->font);
        return 0;
    }
    if (w && message == WM_GETFONT) return reinterpret_cast<LRESULT>(FontHandleFor(w->font()));
    if (auto* e = qobject_cast<QLineEdit*>(w)) return EditProc(window, e, message, wParam, lParam);
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return MultiLineEditProc(window, e, message, wParam, lParam);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return ButtonProc(window, b, message, wParam, lParam);
    if (auto* c = qobject_cast<QComboBox*>(w)) return ComboProc(window, c, message, wParam, lParam);
    if (auto* l = qobject_cast<QListWidget*>(w)) return ListProc(window, l, message, wParam, lParam);
    if (auto* s = qobject_cast<QScrollBar*>(w)) return ScrollBarProc(window, s, message, wParam, lParam);
    if (auto* l = qobject_cast<QLabel*>(w)) return LabelProc(window, l, message, wParam, lParam);
    if (auto* g = qobject_cast<QGroupBox*>(w)) return GroupBoxProc(window, g, message, wParam, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

// To be called once for each control, since a second call would connect again and double its
// notifications. The style and, for a combo box, its edit must be in place beforehand, because
// both are looked at here and not again later.
void ConnectStandardNotifications(QWidget* control) {
    // Stands before the branches because it applies to controls without notifications too, and a
    // list box without LBS_NOTIFY returns early.
    InstallControlColours(control);
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        // Windows sends EN_CHANGE for the program's own changes too.
        QObject::connect(e, &QLineEdit::textChanged, e, [e] { NotifyParent(HWND(e), EN_CHANGE); });
        new FocusNotifier(e, EN_SETFOCUS, EN_KILLFOCUS);
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(control)) {
        // Trimming by LimitMultiLineText changes the text again, so an insertion beyond the limit
        // brings further EN_CHANGE after the first.
        QObject::connect(e, &QPlainTextEdit::textChanged, e, [e] { NotifyParent(HWND(e), EN_CHANGE); });
        new FocusNotifier(e, EN_SETFOCUS, EN_KILLFOCUS);
    } else if (auto* b = qobject_cast<QAbstractButton*>(control)) {
        QObject::connect(b, &QAbstractButton::clicked, b, [b] { NotifyParent(HWND(b), BN_CLICKED); });
    } else if (auto* c = qobject_cast<QComboBox*>(control)) {
        // activated comes when the user picks an item, even the one already current, and not from
        // setCurrentIndex.
        QObject::connect(c, &QComboBox::activated, c, [c] {
            Notify(c, CBN_SELCHANGE);
            Notify(c, CBN_SELENDOK);
        });
        // Only an editable combo box has a line edit. textEdited reports the user's typing and,
        // unlike textChanged, stays silent when the program sets the text.
        if (QLineEdit* e = c->lineEdit())
            QObject::connect(e, &QLineEdit::textEdited, c, [c] { Notify(c, CBN_EDITCHANGE); });
        new FocusNotifier(c, CBN_SETFOCUS, CBN_KILLFOCUS);
    } else if (auto* l = qobject_cast<QListWidget*>(control)) {
        // Without LBS_NOTIFY the parent hears nothing from the list, neither selection and double
        // click nor focus.
        if (!(StyleOf(l) & LBS_NOTIFY)) return;
        QObject::connect(l, &QListWidget::itemSelectionChanged, l, [l] { Notify(l, LBN_SELCHANGE); });
        QObject::connect(l, &QListWidget::itemDoubleClicked, l, [l] { Notify(l, LBN_DBLCLK); });
        new FocusNotifier(l, LBN_SETFOCUS, LBN_KILLFOCUS);
    }
}
