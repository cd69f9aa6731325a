/*
 * Builds the widgets of a dialog from a parsed dialog template. PopulateDialog sets the font,
 * measures the base units from it, stores them on the dialog as properties and then has
 * CreateDialogControl make the controls in template order. CreateDialogControl looks a class name
 * up among the standard classes, then the common controls, then the registered factories, and
 * gives the widget its id, style, place and focus policy. The focus policy set there later decides
 * tab order and label mnemonics. The factory table and the current resource module are shared by
 * the whole process, so a custom class has to be registered before a template names it.
 */
#include "platform/ui/dialog_builder.h"

#include "platform/codepage/cp1252.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/private/common_control_widgets.h"
#include "platform/ui/private/message_scroll_bar.h"
#include "platform/ui/private/owner_draw_controls.h"
#include "platform/ui/private/standard_controls.h"
#include "platform/ui/window_messages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace {

// PopulateDialog leaves the base units on the dialog under these two property names and
// GetDialogBaseUnits reads them back. The reader tests just the x property for presence, so the
// two must be set together.
constexpr char kBaseUnitsX[] = "_crv_dialog_base_x";
constexpr char kBaseUnitsY[] = "_crv_dialog_base_y";

// A function-local static is built on first use, so a registration made during static
// initialization already finds the map. The keys are names folded by FoldResourceName, and a
// lookup has to fold its name in the same way.
std::map<std::string, ControlFactory>& ControlClasses() {
    static std::map<std::string, ControlFactory> classes;
    return classes;
}

// Borrowed, not owned: the module must stay alive until another one is set.
const ResourceModule* g_dialogModule = nullptr;

// A check box or radio button that leaves its state to the program (BS_CHECKBOX,
// BS_RADIOBUTTON, BS_3STATE): a click only tells the dialog.
template <typename Base>
class ManualButton : public Base {
public:
    using Base::Base;

protected:
    // Qt calls this on a click, before it emits clicked(). The base version would change the
    // state; with an empty one the click is still reported and the state stays as the program set
    // it.
    void nextCheckState() override {}
};

// A text of several lines in a dialog takes no tab characters: Tab and Ctrl+Tab
// move on to the next control (with Shift, back), and Ctrl+Enter goes to the
// dialog, which presses its default button, so the keyboard can always leave it.
class DialogTextEdit : public QPlainTextEdit {
public:
    // This covers Tab and Shift+Tab. Qt's own focus handling leaves Tab alone while Ctrl is held,
    // so keyPressEvent has to deal with that case.
    explicit DialogTextEdit(QWidget* parent) : QPlainTextEdit(parent) { setTabChangesFocus(true); }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Enter on the numeric keypad carries KeypadModifier. Without masking it out, Ctrl with
        // that key would fail the exact comparison with ControlModifier below.
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && (mods & Qt::ControlModifier) &&
            !(mods & Qt::AltModifier)) {
            // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift, and both go backward;
            // just Key_Tab without Shift goes forward.
            focusNextPrevChild(e->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
            return;
        }
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::ControlModifier) {
            // Qt hands an ignored key event on to the parent widget, which is how the key gets to
            // the dialog.
            e->ignore();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
};

bool SameClass(std::string_view a, std::string_view b) {
    return FoldResourceName(a) == FoldResourceName(b);
}

// The button type is a number in the low bits of the style and not a set of flags, so it is masked
// and compared as a whole. Types without a case of their own become push buttons.
QWidget* MakeButton(QWidget* parent, const DialogControl& c, const QString& text) {
    switch (c.style & BS_TYPEMASK) {
    case BS_CHECKBOX: {
        auto* b = new ManualButton<QCheckBox>(text, parent);
        return b;
    }
    case BS_AUTOCHECKBOX: return new QCheckBox(text, parent);
    case BS_3STATE: {
        auto* b = new ManualButton<QCheckBox>(text, parent);
        b->setTristate(true);
        return b;
    }
    case BS_AUTO3STATE: {
        auto* b = new QCheckBox(text, parent);
        b->setTristate(true);
        return b;
    }
    case BS_RADIOBUTTON: {
        auto* b = new ManualButton<QRadioButton>(text, parent);
        // Qt makes radio buttons with the same parent exclude each other. That would change states
        // behind the program's back, so it is switched off for the manual kind.
        b->setAutoExclusive(false);
        return b;
    }
    // Left auto-exclusive among its siblings until PopulateDialog puts it into a QButtonGroup,
    // which then takes over the exclusion.
    case BS_AUTORADIOBUTTON: return new QRadioButton(text, parent);
    case BS_GROUPBOX: return new QGroupBox(text, parent);
    case BS_OWNERDRAW: return MakeOwnerDrawButton(text, parent);
    default: {
        auto* b = new QPushButton(text, parent);
        // Qt turns on autoDefault for push buttons in a QDialog, and Enter could then press a
        // button other than the one the template marks with BS_DEFPUSHBUTTON.
        b->setAutoDefault(false);
        b->setDefault((c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        return b;
    }
    }
}

QWidget* MakeEdit(QWidget* parent, const DialogControl& c, const QString& text) {
    if (c.style & ES_MULTILINE) {
        auto* e = new DialogTextEdit(parent);
        // replace() changes the string in place, so it works on a copy of the const text. "A\r\nB"
        // becomes "A\nB", two lines.
        e->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        e->setReadOnly(c.style & ES_READONLY);
        if (!(c.style & WS_BORDER) && !(c.ex_style & WS_EX_CLIENTEDGE)) e->setFrameShape(QFrame::NoFrame);
        return e;
    }
    auto* e = new QLineEdit(text, parent);
    e->setReadOnly(c.style & ES_READONLY);
    if (c.style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
    if (c.style & ES_RIGHT) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else if (c.style & ES_CENTER) e->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // The pattern also matches an empty text, so the field can be cleared. The validator is a
    // child of the edit and is deleted with it.
    if (c.style & ES_NUMBER)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    if (!(c.style & WS_BORDER) && !(c.ex_style & WS_EX_CLIENTEDGE)) e->setFrame(false);
    return e;
}

QWidget* MakeStatic(QWidget* parent, const DialogControl& c, const QString& text) {
    const uint32_t kind = c.style & SS_TYPEMASK;
    switch (kind) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT: {
        auto* f = new QFrame(parent);
        // Without this a plain QFrame does not paint its Window colour, and the rectangle would
        // stay invisible whatever the palette says.
        f->setAutoFillBackground(true);
        QPalette p = f->palette();
        p.setColor(QPalette::Window, kind == SS_BLACKRECT ? Qt::black : kind == SS_GRAYRECT ? Qt::gray : Qt::white);
        f->setPalette(p);
        return f;
    }
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
    case SS_ETCHEDFRAME: {
        auto* f = new QFrame(parent);
        f->setFrameShape(QFrame::Box);
        f->setFrameShadow(kind == SS_ETCHEDFRAME ? QFrame::Sunken : QFrame::Plain);
        return f;
    }
    case SS_OWNERDRAW: return MakeOwnerDrawStatic(parent);
    case SS_ICON:
    case SS_BITMAP: {
        // The text names the image resource ("NAME" or "#12").
        auto* l = new QLabel(parent);
        // "#12" is read from its second character and gives the number 12, while "LOGO" is looked
        // up by name. A lone "#" has no digits after it and counts as a name.
        const ResourceId id = c.text.size() > 1 && c.text[0] == '#'
                                  ? ResourceId(static_cast<uint32_t>(std::strtoul(c.text.c_str() + 1, nullptr, 10)))
                                  : ResourceId::Named(c.text);
        if (kind == SS_ICON) {
            if (HICON icon = LoadIcon(nullptr, id)) l->setPixmap(QPixmap::fromImage(icon->image));
        } else if (HBITMAP bitmap = LoadBitmap(nullptr, id)) {
            // The bitmap is released once the pixmap has been made from it. If the image is not
            // found, the label is still created, without a picture, and the dialog does not fail.
            l->setPixmap(QPixmap::fromImage(bitmap->image));
            DeleteObject(bitmap);
        }
        if (c.style & SS_CENTERIMAGE) l->setAlignment(Qt::AlignCenter);
        return l;
    }
    case SS_ETCHEDHORZ:
    case SS_ETCHEDVERT: {
        auto* f = new QFrame(parent);
        f->setFrameShape(kind == SS_ETCHEDHORZ ? QFrame::HLine : QFrame::VLine);
        f->setFrameShadow(QFrame::Sunken);
        return f;
    }
    default: {
        auto* l = new QLabel(text, parent);
        // Just these three kinds break long text into lines; the other kinds that end up here stay
        // on one line.
        const bool wrap = kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT;
        l->setWordWrap(wrap);
        Qt::Alignment a = Qt::AlignTop;
        a |= kind == SS_CENTER ? Qt::AlignHCenter : kind == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
        // SS_CENTERIMAGE replaces the vertical part and keeps the horizontal one: SS_RIGHT starts
        // as top and right and ends as right and vertically centred.
        if (c.style & SS_CENTERIMAGE) a = (a & ~Qt::AlignTop) | Qt::AlignVCenter;
        l->setAlignment(a);
        // PopulateDialog also reads this format as the sign that the label has no mnemonic, and
        // gives such a label no buddy.
        if (c.style & SS_NOPREFIX) l->setTextFormat(Qt::PlainText);
        if (c.style & SS_SUNKEN) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return l;
    }
    }
}

QWidget* MakeCombo(QWidget* parent, const DialogControl& c) {
    const bool ownerDraw = c.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE);
    QComboBox* b = MakeComboBox(parent, ownerDraw, c.style & CBS_OWNERDRAWVARIABLE);
    // The kind is a number in the low two bits, so it is masked out and compared whole; testing it
    // as a flag would mix up the kinds.
    const uint32_t kind = c.style & 0x3;
    if (kind != CBS_DROPDOWNLIST) {
        b->setEditable(true);
        // By default Qt adds typed text to the list on Enter and completes it while the user
        // types. Both are turned off, so the list holds what the program put there and the text
        // stays as typed.
        b->setInsertPolicy(QComboBox::NoInsert);
        b->setCompleter(nullptr);
    }
    return b;
}

QWidget* MakeList(QWidget* parent, const DialogControl& c) {
    auto* l = new QListWidget(parent);
    // The order decides when several bits are set: LBS_NOSEL wins over the others, and
    // LBS_EXTENDEDSEL over LBS_MULTIPLESEL.
    if (c.style & LBS_NOSEL) l->setSelectionMode(QAbstractItemView::NoSelection);
    else if (c.style & LBS_EXTENDEDSEL) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    else if (c.style & LBS_MULTIPLESEL) l->setSelectionMode(QAbstractItemView::MultiSelection);
    else l->setSelectionMode(QAbstractItemView::SingleSelection);
    if (c.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) MakeListOwnerDrawn(l, c.style & LBS_OWNERDRAWVARIABLE);
    return l;
}

QWidget* MakeScrollBar(QWidget* parent, const DialogControl& c) {
    return new MessageScrollBar((c.style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent, nullptr);
}

// The canonical spelling of a standard class, or empty for a custom one.
std::string StandardClassOf(std::string_view name) {
    // Returning the constant's own spelling lets callers compare with ==: "edit" and "Edit" both
    // come back as kEditClass.
    for (const char* standard : {kButtonClass, kEditClass, kStaticClass, kListBoxClass, kScrollBarClass, kComboBoxClass})
        if (SameClass(name, standard)) return standard;
    return {};
}

}  // namespace

DialogBaseUnits BaseUnitsOfFont(const QFont& font) {
    const QFontMetrics m(font);
    const int width = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogBaseUnits units;
    // The alphabet is 52 letters, so width / 26 is twice the average letter width, and (n + 1) / 2
    // halves it rounding up. A width of 390 gives 15 and then 8; 364 gives 14 and then 7. The
    // lower limit of 1 keeps a dialog from collapsing to nothing.
    units.x = std::max(1, (width / 26 + 1) / 2);
    units.y = std::max(1, m.height());
    return units;
}

// Rounds to the nearest pixel. Integer division cuts toward zero, so the added half takes the sign
// of x: with a base of 7, 5 units give (35 + 2) / 4 = 9 and -5 units give (-35 - 2) / 4 = -9.
int DialogUnitsToPixelsX(const DialogBaseUnits& units, int x) { return (x * units.x + (x >= 0 ? 2 : -2)) / 4; }
int DialogUnitsToPixelsY(const DialogBaseUnits& units, int y) { return (y * units.y + (y >= 0 ? 4 : -4)) / 8; }

QRect DialogUnitsToPixels(const DialogBaseUnits& units, const QRect& rect) {
    // Width and height are converted by themselves and not as differences of rounded edges, so
    // controls of equal template size get equal pixel size wherever they lie.
    return QRect(DialogUnitsToPixelsX(units, rect.x()), DialogUnitsToPixelsY(units, rect.y()),
                 DialogUnitsToPixelsX(units, rect.width()), DialogUnitsToPixelsY(units, rect.height()));
}

DialogBaseUnits GetDialogBaseUnits(HWND window) {
    // The property is tested before isWindow(), so a top-level dialog's own units are found. A
    // window without stored units is measured by its font, and a null handle falls through to the
    // application font.
    for (QWidget* w = window.widget(); w; w = w->parentWidget()) {
        const QVariant x = w->property(kBaseUnitsX);
        if (x.isValid()) return DialogBaseUnits{x.toInt(), w->property(kBaseUnitsY).toInt()};
        if (w->isWindow()) return BaseUnitsOfFont(w->font());
    }
    return BaseUnitsOfFont(QApplication::font());
}

QFont DialogFontOf(const DialogTemplate& dialog) {
    QFont font = QApplication::font();
    if ((dialog.style & DS_SETFONT) && !dialog.font_name.empty()) {
        font.setFamily(AnsiToQString(dialog.font_name));
        // A size of zero or less keeps the application font's size. Weights from 600 up count as
        // bold, so 400 changes nothing and 700 does.
        if (dialog.font_point_size > 0) font.setPointSize(dialog.font_point_size);
        if (dialog.font_weight >= 600) font.setBold(true);
        font.setItalic(dialog.font_italic);
    }
    return font;
}

// A standard or common control name registered here is not reached, because CreateDialogControl
// tries those two sources first.
void RegisterControlClass(std::string_view className, ControlFactory factory) {
    ControlClasses()[FoldResourceName(className)] = std::move(factory);
}

void UnregisterControlClass(std::string_view className) { ControlClasses().erase(FoldResourceName(className)); }

// Asks the same three sources as CreateDialogControl; a new source has to be added in both places.
bool IsControlClassRegistered(std::string_view className) {
    return !StandardClassOf(className).empty() || !CommonControlClassOf(className).empty() ||
           ControlClasses().count(FoldResourceName(className)) != 0;
}

QWidget* CreateDialogControl(QWidget* dialog, const DialogControl& c, const DialogBaseUnits& units, std::string* error) {
    const QString text = AnsiToQString(c.text);
    const std::string standard = StandardClassOf(c.class_name);
    QWidget* w = nullptr;
    if (standard == kButtonClass) w = MakeButton(dialog, c, text);
    else if (standard == kEditClass) w = MakeEdit(dialog, c, text);
    else if (standard == kStaticClass) w = MakeStatic(dialog, c, text);
    else if (standard == kComboBoxClass) w = MakeCombo(dialog, c);
    else if (standard == kListBoxClass) w = MakeList(dialog, c);
    else if (standard == kScrollBarClass) w = MakeScrollBar(dialog, c);
    else if (const std::string common = CommonControlClassOf(c.class_name); !common.empty())
        w = MakeCommonControl(dialog, common, c.style);
    else if (auto it = ControlClasses().find(FoldResourceName(c.class_name)); it != ControlClasses().end()) {
        w = it->second(dialog, c);
        // setParent() hides the widget. That does no harm here, because setVisible() runs further
        // down.
        if (w && w->parentWidget() != dialog) w->setParent(dialog);
    }
    // A factory that returns null ends here as well, with the same message as an unknown class.
    if (!w) {
        if (error) *error = "control " + std::to_string(c.id) + ": window class \"" + c.class_name + "\" is not registered";
        return nullptr;
    }
    const HWND h(w);
    SetDlgCtrlID(h, c.id);
    SetClassName(h, standard.empty() ? c.class_name : standard);
    SetWindowStyle(h, c.style | WS_CHILD);
    QRect geometry = DialogUnitsToPixels(units, QRect(c.x, c.y, c.cx, c.cy));
    // A combo box's template height includes its dropped list; the closed box has
    // the height of its font.
    if (standard == kComboBoxClass) geometry.setHeight(std::min(geometry.height(), w->sizeHint().height()));
    w->setGeometry(geometry);
    // PopulateDialog reads this policy afterwards: a control with NoFocus gets no place in the tab
    // order and cannot be a label's buddy. Without WS_TABSTOP a control can still be clicked into,
    // but Tab passes it by.
    if (standard == kStaticClass || (standard == kButtonClass && (c.style & BS_TYPEMASK) == BS_GROUPBOX))
        w->setFocusPolicy(Qt::NoFocus);
    else if (!(c.style & WS_TABSTOP))
        w->setFocusPolicy(Qt::ClickFocus);
    else
        w->setFocusPolicy(Qt::StrongFocus);
    w->setEnabled(!(c.style & WS_DISABLED));
    // Hiding explicitly matters: Qt shows children along with their parent unless they were hidden
    // by a call.
    w->setVisible(c.style & WS_VISIBLE);
    // Connected last, so the set-up above is not reported through these connections.
    if (!standard.empty()) ConnectStandardNotifications(w);
    return w;
}

bool PopulateDialog(QWidget* dialog, const DialogTemplate& t, std::string* error) {
    // The font comes first, because the controls inherit it and the units for every later
    // conversion are measured from it.
    dialog->setFont(DialogFontOf(t));
    const DialogBaseUnits units = BaseUnitsOfFont(dialog->font());
    dialog->setProperty(kBaseUnitsX, units.x);
    dialog->setProperty(kBaseUnitsY, units.y);
    SetWindowStyle(HWND(dialog), t.style);
    if (!t.caption.empty()) dialog->setWindowTitle(AnsiToQString(t.caption));
    dialog->resize(DialogUnitsToPixelsX(units, t.cx), DialogUnitsToPixelsY(units, t.cy));

    std::vector<QWidget*> made;
    QWidget* previous = nullptr;
    QButtonGroup* radios = nullptr;
    QLabel* pendingLabel = nullptr;
    for (const DialogControl& c : t.controls) {
        QWidget* w = CreateDialogControl(dialog, c, units, error);
        if (!w) {
            // The widgets made so far are removed, while the dialog itself still belongs to the
            // caller, who has to delete or reuse it.
            for (QWidget* m : made) delete m;
            return false;
        }
        made.push_back(w);
        // Automatic radio buttons exclude each other from one WS_GROUP control to the next.
        auto* radio = qobject_cast<QRadioButton*>(w);
        // A control that is not a radio button ends the run too. For radio A, radio B, a check box
        // and radio C, A and B share a group and C starts a new one.
        if (c.style & WS_GROUP || !radio) radios = nullptr;
        if (radio && (c.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
            if (!radios) radios = new QButtonGroup(dialog);
            radios->addButton(radio);
        }
        // A label's mnemonic moves the focus to the control after it.
        if (pendingLabel && w->focusPolicy() != Qt::NoFocus) {
            pendingLabel->setBuddy(w);
            pendingLabel = nullptr;
        }
        // Set after the buddy test above, so a label waits for a later control. When two labels
        // follow each other, the second takes the first one's place.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->textFormat() != Qt::PlainText) pendingLabel = label;
        if (w->focusPolicy() != Qt::NoFocus) {
            if (previous) QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    // Group boxes are drawn behind the controls they frame.
    for (QWidget* w : made)
        if (qobject_cast<QGroupBox*>(w)) w->lower();
    return true;
}

const ResourceModule* SetDialogResourceModule(const ResourceModule* module) {
    return std::exchange(g_dialogModule, module);
}

const ResourceModule* GetDialogResourceModule() { return g_dialogModule; }

std::optional<DialogTemplate> LoadDialogTemplate(const ResourceModule* module, const ResourceId& id) {
    if (!module) return std::nullopt;
    // A missing resource gives the same empty result as a null module, so callers cannot tell the
    // two apart.
    const auto bytes = module->Find(RT_DIALOG, id);
    if (!bytes) return std::nullopt;
    return ParseDialogTemplate(*bytes);
}
