/*
 * Runs dialogs as numbered screens whose fields tie controls to variables of the caller. Loading
 * builds the window, lists its fields, hooks their input and sends WM_INITDIALOG; showing the
 * screen copies the variables into the controls, and OK validates the fields, copies the controls
 * back and ends the screen. Public calls look the number up in one shared table, so the number of
 * a finished screen gives a failure value. Callbacks and hooks may end the screen they run for,
 * which is why the code keeps ids and guarded pointers across such calls and looks things up
 * again.
 */
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/screen_layout.h"

#include "platform/codepage/cp1252.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

namespace {

// The kind fixes what the bound variable must be: a char buffer for Text, a std::int32_t for
// CheckState, Index and Position.
enum class BoundKind { None, Text, CheckState, Index, Position };

struct Field {
    int id = 0;
    // Turns null when the control is destroyed while the entry stays in the list, so it is tested
    // before use.
    QPointer<QWidget> window;
    // The caller's memory, which must outlive the binding. For Text it holds size bytes, the
    // terminator included; the other kinds do not consult size.
    void* variable = nullptr;
    std::size_t size = 0;
    BoundKind kind = BoundKind::None;
    WindowProcedure callback;
    WindowProcedure beforeCallback;  // the field window's procedure the callback replaced
    std::string tag;
    bool protectedField = false;
    // Changed through PvSetFieldModified alone; typing into the control does not set it.
    bool modified = false;
    bool leadingZero = false;
};

class ScreenDialog;

class Screen : public QObject {
public:
    Screen(ScreenDialog* dialog, PVSCREEN number);
    ~Screen() override;

    ScreenDialog* dialog() const;
    PVSCREEN number;
    std::deque<Field> fields;  // template order; a deque keeps references across additions
    PvHook hook;
    std::intptr_t userData = 0;
    bool validationOn = true;
    // True while a PVM_VALIDATE is being answered. A callback that opens a message box takes the
    // focus away from the field, and without this flag that would start another check of the same
    // field.
    bool validating = false;
    bool running = false;

    // Ids are unique here, because LoadScreen and PvAddField both turn down an id that is already
    // listed.
    Field* find(int id) {
        for (Field& f : fields)
            if (f.id == id) return &f;
        return nullptr;
    }
    Field* findWindow(QWidget* w) {
        for (Field& f : fields)
            if (f.window == w) return &f;
        return nullptr;
    }
    void watch(Field& field);
    bool filterInput(QWidget* window, const MSG& m);

private:
    QPointer<ScreenDialog> dialog_;
};

class ScreenDialog : public DialogWindow, public MessageHandler {
public:
    explicit ScreenDialog(QWidget* owner) : DialogWindow(owner) {}
    // The screen goes first: while the widget parts are destroyed, their last
    // events find no screen (and no half-destroyed dialog).
    ~ScreenDialog() override { delete screen; }
    // Null until LoadScreen has made the controls; PvGetScreen answers 0 for messages that arrive
    // before that.
    Screen* screen = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        return DefDlgProc(HWND(this), message, wParam, lParam);
    }
};

// An entry goes when its Screen is destroyed, or earlier when PvEndScreen ends a modeless screen.
std::map<PVSCREEN, QPointer<Screen>>& Screens() {
    static std::map<PVSCREEN, QPointer<Screen>> screens;
    return screens;
}
// Starts at 1 because 0 is the failure answer of the load calls. Numbers count up and are not
// handed out again, so an old one does not reach a newer screen.
PVSCREEN g_nextScreen = 1;

Screen::Screen(ScreenDialog* dialog, PVSCREEN n) : QObject(dialog), number(n), dialog_(dialog) {
    Screens()[number] = this;
}
// Erasing a number that PvEndScreen has already taken out does nothing.
Screen::~Screen() { Screens().erase(number); }
ScreenDialog* Screen::dialog() const { return dialog_.data(); }

Screen* Find(PVSCREEN screen) {
    auto it = Screens().find(screen);
    return it == Screens().end() ? nullptr : it->second.data();
}

Field* FindField(PVSCREEN screen, int id) {
    Screen* s = Find(screen);
    return s ? s->find(id) : nullptr;
}

bool IsButtonMessage(UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDOWN ||
           m == WM_RBUTTONUP || m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDOWN || m == WM_MBUTTONUP;
}

// Returns true to swallow the message. The screen's hook sees it first, then protection is
// applied, and last a lost focus may schedule a validation.
bool Screen::filterInput(QWidget* window, const MSG& m) {
    QPointer<Screen> self(this);
    if (hook && hook(m.hwnd, m.message, m.wParam, m.lParam) != 0) return true;
    // The hook may have ended and destroyed this screen, so no member may be touched before this
    // test.
    if (!self) return true;
    // Null when the window is the dialog itself, which PvSetHook also routes here; then just the
    // hook has a say.
    Field* f = findWindow(window);
    if (f && f->protectedField) {
        // A protected field takes no edits, but the keys that belong to the dialog
        // (Tab to move on, Enter and Escape to end it) still reach the dialog.
        const bool key = m.message == WM_KEYDOWN || m.message == WM_CHAR || m.message == WM_KEYUP;
        const bool dialogKey = m.wParam == static_cast<WPARAM>(VK_TAB) || m.wParam == static_cast<WPARAM>(VK_RETURN) ||
                               m.wParam == static_cast<WPARAM>(VK_ESCAPE);
        if (IsButtonMessage(m.message) || (key && !dialogKey)) return true;
    }
    // Leaving a field for another control of the screen validates it; the check
    // runs once the focus change is over, and a failure brings the focus back.
    if (f && m.message == WM_KILLFOCUS && validationOn && !validating) {
        // WM_KILLFOCUS carries the window that gains the focus in wParam. It is null when the
        // focus leaves for another program, and then nothing is checked.
        QWidget* next = HandleFromParam(static_cast<std::intptr_t>(m.wParam)).widget();
        QWidget* d = dialog();
        // Moving to the Cancel button is exempt; otherwise a user could not leave a dialog while a
        // field holds a wrong value.
        if (next && d && d->isAncestorOf(next) && GetDlgCtrlID(HWND(next)) != IDCANCEL) {
            const int id = f->id;
            // With this as the timer's context, the call is dropped if the screen is destroyed
            // first. The id is captured instead of the Field pointer, and the flags are read again
            // because they may have changed by the time the timer fires.
            QTimer::singleShot(0, this, [self, id] {
                if (self && self->validationOn && !self->validating) PvValidateField(self->number, id);
            });
        }
    }
    return false;
}

void Screen::watch(Field& field) {
    QPointer<Screen> self(this);
    QWidget* w = field.window;
    // The hook can outlive the screen, so it holds a guarded pointer and lets input pass once the
    // screen is gone.
    SetWindowInputHook(HWND(w), [self, w](const MSG& m) { return self ? self->filterInput(w, m) : false; });
}

BoundKind KindOf(QWidget* w) {
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QLabel*>(w) ||
        qobject_cast<QComboBox*>(w))
        return BoundKind::Text;
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) return BoundKind::CheckState;
    if (qobject_cast<QListWidget*>(w)) return BoundKind::Index;
    if (qobject_cast<QScrollBar*>(w)) return BoundKind::Position;
    return BoundKind::Text;  // custom classes answer WM_SETTEXT / WM_GETTEXT
}

// The run time's own moves between a bound variable and its control.
void DefaultPut(Field& f) {
    const HWND h(f.window.data());
    if (!h || !f.variable) return;
    switch (f.kind) {
    case BoundKind::Text: {
        const char* text = static_cast<const char*>(f.variable);
        // The buffer may be full without a terminator, so reading stops at size: four bytes "ABCD"
        // with size 4 show as ABCD.
        const std::size_t n = strnlen(text, f.size);
        const std::string value(text, n);
        // A drop-down list without an edit field can only show one of its items, so the text is
        // looked up and that item selected. The search starts before the first item (-1); if
        // nothing matches, the result is CB_ERR, which CB_SETCURSEL takes as no selection.
        if (auto* c = qobject_cast<QComboBox*>(f.window.data()); c && !c->isEditable()) {
            const LRESULT i = SendMessage(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.c_str()));
            SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(i));
        } else {
            SetWindowText(h, value);
        }
        break;
    }
    case BoundKind::CheckState: SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(*static_cast<std::int32_t*>(f.variable))); break;
    // The value is an item's index counted from 0; -1 clears the selection, and DefaultGet stores
    // the same -1 when nothing is selected.
    case BoundKind::Index: SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(static_cast<std::intptr_t>(*static_cast<std::int32_t*>(f.variable)))); break;
    case BoundKind::Position: SendMessage(h, SBM_SETPOS, static_cast<WPARAM>(*static_cast<std::int32_t*>(f.variable))); break;
    case BoundKind::None: break;
    }
}

void DefaultGet(Field& f) {
    const HWND h(f.window.data());
    if (!h || !f.variable) return;
    switch (f.kind) {
    case BoundKind::Text: {
        const std::string text = GetWindowText(h);
        // PvBindField refuses a text binding of size 0, so size - 1 cannot wrap around. "ABCDE"
        // read into 4 bytes is stored as "ABC" and the terminator.
        const std::size_t n = std::min(text.size(), f.size - 1);
        char* out = static_cast<char*>(f.variable);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
        break;
    }
    case BoundKind::CheckState: *static_cast<std::int32_t*>(f.variable) = static_cast<std::int32_t>(SendMessage(h, BM_GETCHECK)); break;
    case BoundKind::Index: *static_cast<std::int32_t*>(f.variable) = static_cast<std::int32_t>(SendMessage(h, LB_GETCURSEL)); break;
    case BoundKind::Position: *static_cast<std::int32_t*>(f.variable) = static_cast<std::int32_t>(SendMessage(h, SBM_GETPOS)); break;
    case BoundKind::None: break;
    }
}

// Sends a run-time field message through the field's callback when it has one,
// else carries out the run time's default at once.
LRESULT FieldMessage(Field& f, UINT message) {
    const HWND h(f.window.data());
    if (!h) return 0;
    if (f.callback) return SendMessage(h, message, static_cast<WPARAM>(f.id), reinterpret_cast<LPARAM>(f.variable));
    return PvCallFieldDefault(h, message, static_cast<WPARAM>(f.id), reinterpret_cast<LPARAM>(f.variable));
}

// The list is a 16-bit count, low byte first, then for each entry a 16-bit id, the text, its
// terminator and one more byte. The bytes 01 00 65 00 41 42 00 00 give one entry with id 101 and
// tag "AB". Damaged data ends the loop, and the entries read before that are kept.
std::vector<std::pair<int, std::string>> ParseFieldTags(std::span<const std::uint8_t> bytes) {
    std::vector<std::pair<int, std::string>> tags;
    if (bytes.size() < 2) return tags;
    // The count is read as signed, so a negative one gives an empty list.
    const int count = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
    std::size_t at = 2;
    for (int i = 0; i < count; ++i) {
        if (at + 2 > bytes.size()) break;
        const int id = static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        const auto* start = reinterpret_cast<const char*>(bytes.data() + at);
        const std::size_t n = strnlen(start, bytes.size() - at);
        if (at + n >= bytes.size()) break;  // no terminator: the list is damaged here
        tags.emplace_back(id, std::string(start, n));
        // Steps over the text, its terminator and the byte after it. If the data ends without that
        // byte, at lies past the end, and the test at the top of the loop stops before anything is
        // read.
        at += n + 2;
    }
    return tags;
}

PVSCREEN LoadScreen(const DialogTemplate& t, HWND owner, WindowProcedure procedure, LPARAM initParam,
                    const std::vector<std::pair<int, std::string>>& tags) {
    QWidget* parent = owner.widget() ? owner.widget()->window() : nullptr;
    auto* dialog = new ScreenDialog(parent);
    if (!PopulateDialog(dialog, t)) {
        delete dialog;
        return 0;
    }
    auto* screen = new Screen(dialog, g_nextScreen++);
    // Set before the first message goes out, so that PvGetScreen already works inside the
    // WM_INITDIALOG handler.
    dialog->screen = screen;
    for (const DialogControl& c : t.controls) {
        // Many labels of one template can share IDC_STATIC, so it cannot name a field.
        if (c.id == IDC_STATIC) continue;
        Field f;
        f.id = c.id;
        f.window = GetDlgItem(HWND(dialog), c.id).widget();
        // When an id occurs twice in the template, the first control becomes the field and later
        // ones are passed over.
        if (!f.window || screen->find(c.id)) continue;
        for (const auto& [id, tag] : tags)
            if (id == c.id) f.tag = tag;
        screen->fields.push_back(std::move(f));
    }
    for (Field& f : screen->fields) screen->watch(f);
    // Copied now, because the WM_INITDIALOG handler may destroy the screen before the number is
    // returned.
    const PVSCREEN number = screen->number;
    // Installed once the fields exist, so the procedure's first message can already bind and
    // change them. Without a procedure of its own, a screen gets PvDefDialogProc.
    SubclassWindow(HWND(dialog), procedure ? std::move(procedure) : WindowProcedure(&PvDefDialogProc));
    QPointer<ScreenDialog> alive(dialog);
    QPointer<QWidget> first;
    // The first enabled field that Tab can reach is offered to the handler in wParam. Controls
    // without WS_TABSTOP have ClickFocus and are passed over.
    for (Field& f : screen->fields)
        if (f.window->isEnabled() && (f.window->focusPolicy() & Qt::TabFocus)) {
            first = f.window;
            break;
        }
    const LRESULT answer =
        SendMessage(HWND(dialog), WM_INITDIALOG, static_cast<WPARAM>(HandleToParam(HWND(first.data()))), initParam);
    // Both tests are needed: a handler that calls PvEndScreen takes the number out at once, while
    // the window lives on until the event loop runs.
    if (!alive || !Find(number)) return 0;
    GiveInitialFocus(dialog, answer, first.data());
    return number;
}

}  // namespace

PVSCREEN PvLoadScreen(const ResourceModule* module, int templateNumber, HWND owner, WindowProcedure procedure,
                      LPARAM initParam) {
    if (!module) module = GetDialogResourceModule();
    const auto t = LoadDialogTemplate(module, ResourceId(static_cast<uint32_t>(templateNumber)));
    // LoadDialogTemplate gives nothing for a null module, so from here on module is known not to
    // be null.
    if (!t) return 0;
    std::vector<std::pair<int, std::string>> tags;
    // The tags lie under the template's own number as raw data. A template without them loads just
    // the same, with empty tags.
    if (const auto list = module->Find(RT_RCDATA, ResourceId(static_cast<uint32_t>(templateNumber))))
        tags = ParseFieldTags(*list);
    return LoadScreen(*t, owner, std::move(procedure), initParam, tags);
}

PVSCREEN PvLoadScreenIndirect(const DialogTemplate& t, HWND owner, WindowProcedure procedure, LPARAM initParam) {
    return LoadScreen(t, owner, std::move(procedure), initParam, {});
}

// Answers -1 when the screen is unknown, already running or without a window, so a result of -1
// passed to PvEndScreen could not be told from that.
INT_PTR PvRunModal(PVSCREEN screen) {
    Screen* s = Find(screen);
    if (!s || s->running || !s->dialog()) return -1;
    s->running = true;
    PvPutAllFields(screen);
    QPointer<ScreenDialog> dialog = s->dialog();
    const INT_PTR result = dialog->runModal();
    // Deleting the dialog destroys its Screen too, so the number is no longer valid after the
    // call. The guarded pointer makes this harmless if the window went away during the run.
    delete dialog.data();
    return result;
}

HWND PvShowModeless(PVSCREEN screen) {
    Screen* s = Find(screen);
    if (!s || !s->dialog()) return HWND();
    // Marks the screen as in use, so that PvRunModal refuses it from now on.
    s->running = true;
    PvPutAllFields(screen);
    ScreenDialog* d = s->dialog();
    d->show();
    // A window that takes no focus (the splash) is shown without activation: Qt
    // would refuse it with a warning.
    if (!(d->windowFlags() & Qt::WindowDoesNotAcceptFocus) && !d->testAttribute(Qt::WA_ShowWithoutActivating))
        d->activateWindow();
    return HWND(d);
}

bool PvEndScreen(PVSCREEN screen, INT_PTR result) {
    Screen* s = Find(screen);
    if (!s || !s->dialog()) return false;
    ScreenDialog* d = s->dialog();
    // Asked before endDialog(), since ending the run may change the answer.
    const bool modal = d->isRunningModal();
    d->endDialog(result);
    // A modeless screen is done with at once (its window goes when the event loop
    // next runs); PvRunModal deletes a modal one when its run returns.
    if (!modal) {
        // Taking the number out now makes later calls with it fail at once. The window is deleted
        // later because this call often comes from one of its own message handlers.
        Screens().erase(screen);
        d->deleteLater();
    }
    return true;
}

bool PvSetHook(PVSCREEN screen, PvHook hook) {
    Screen* s = Find(screen);
    if (!s) return false;
    // The field hooks read this member for each message, so a new hook takes effect without
    // hooking the fields again; an empty one turns it off.
    s->hook = std::move(hook);
    // The screen window's own input goes through the hook too.
    QPointer<Screen> self(s);
    QWidget* w = s->dialog();
    SetWindowInputHook(HWND(w), [self, w](const MSG& m) { return self ? self->filterInput(w, m) : false; });
    return true;
}

// OK checks the fields, copies them to the variables and ends the screen; a failed check keeps it
// open with the variables untouched. Cancel ends it without a check or a copy. A program's own
// procedure has to pass WM_COMMAND on to here to get this behaviour.
LRESULT PvDefDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const PVSCREEN screen = PvGetScreen(dialog);
    if (screen && message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        const std::uint16_t code = HIWORD(wParam);
        if (id == IDOK && code == BN_CLICKED) {
            Screen* s = Find(screen);
            if (s && s->validationOn && PvValidateScreen(screen) != 0) return 0;
            PvGetAllFields(screen);
            PvEndScreen(screen, IDOK);
            return 0;
        }
        if (id == IDCANCEL && code == BN_CLICKED) {
            PvEndScreen(screen, IDCANCEL);
            return 0;
        }
    }
    if (screen && message == WM_SCREEN_FOCUS_FIRST) {
        PvFocusFirstField(screen);
        return 0;
    }
    return CallClassProc(dialog, message, wParam, lParam);
}

PVSCREEN PvGetScreen(HWND window) {
    for (QWidget* w = window.widget(); w; w = w->parentWidget()) {
        // ScreenDialog declares no Q_OBJECT, so qobject_cast cannot pick it out and dynamic_cast
        // is used. The walk ends at the first top-level window, so a control of some other window
        // gives 0.
        if (auto* d = dynamic_cast<ScreenDialog*>(w)) return d->screen ? d->screen->number : 0;
        if (w->isWindow()) break;
    }
    return 0;
}

HWND PvGetScreenWindow(PVSCREEN screen) {
    Screen* s = Find(screen);
    return HWND(s ? s->dialog() : nullptr);
}

bool PvSetScreenTitle(PVSCREEN screen, std::string_view title) {
    Screen* s = Find(screen);
    if (!s || !s->dialog()) return false;
    s->dialog()->setWindowTitle(AnsiToQString(title));
    return true;
}

bool PvSetScreenIcon(PVSCREEN screen, const GdiIcon* icon) {
    Screen* s = Find(screen);
    if (!s || !s->dialog()) return false;
    s->dialog()->setWindowIcon(icon ? QIcon(QPixmap::fromImage(icon->image)) : QIcon());
    return true;
}

HWND PvGetParentWindow(PVSCREEN screen) {
    Screen* s = Find(screen);
    // A parent is reported just for a screen that lies inside another widget. One that is a window
    // of its own gives a null handle, even when it has an owner.
    return HWND(s && s->dialog() && !s->dialog()->isWindow() ? s->dialog()->parentWidget() : nullptr);
}

int PvGetScreenWidth(PVSCREEN screen) {
    Screen* s = Find(screen);
    // Qt's width() leaves out the window frame, so this is the client width; 0 also stands for an
    // unknown screen.
    return s && s->dialog() ? s->dialog()->width() : 0;
}

int PvGetScreenHeight(PVSCREEN screen) {
    Screen* s = Find(screen);
    return s && s->dialog() ? s->dialog()->height() : 0;
}

bool PvSetScreenWidth(PVSCREEN screen, int width) {
    Screen* s = Find(screen);
    if (!s || !s->dialog() || width < 0) return false;
    s->dialog()->resize(width, s->dialog()->height());
    return true;
}

bool PvSetScreenHeight(PVSCREEN screen, int height) {
    Screen* s = Find(screen);
    if (!s || !s->dialog() || height < 0) return false;
    s->dialog()->resize(s->dialog()->width(), height);
    return true;
}

std::intptr_t PvSetUserData(PVSCREEN screen, std::intptr_t value) {
    Screen* s = Find(screen);
    // Returns the former value, and 0 for an unknown screen, which looks the same as a stored 0.
    return s ? std::exchange(s->userData, value) : 0;
}

std::intptr_t PvGetUserData(PVSCREEN screen) {
    Screen* s = Find(screen);
    return s ? s->userData : 0;
}

// Ties a variable to a field or, with a null variable, unties it. Nothing is copied yet: the value
// appears with PvPutField or when the screen is shown.
bool PvBindField(PVSCREEN screen, int fieldId, void* variable, std::size_t size) {
    Field* f = FindField(screen, fieldId);
    if (!f || !f->window) return false;
    const BoundKind kind = KindOf(f->window);
    if (variable && kind == BoundKind::Text && size == 0) return false;  // no size, no safe copy
    f->variable = variable;
    f->size = size;
    f->kind = variable ? kind : BoundKind::None;
    if (kind == BoundKind::Text && variable) {
        // One byte stays free for the terminator: a buffer of 11 bytes lets the user type 10
        // characters. Untying the variable later does not lift this limit.
        if (qobject_cast<QLineEdit*>(f->window.data())) SendMessage(HWND(f->window.data()), EM_LIMITTEXT, size - 1);
        else if (auto* c = qobject_cast<QComboBox*>(f->window.data()); c && c->isEditable())
            SendMessage(HWND(c), CB_LIMITTEXT, size - 1);
    }
    return true;
}

// 0 means that the field is bound and the message went out; what a callback answers is not passed
// on.
int PvPutField(PVSCREEN screen, int fieldId) {
    Field* f = FindField(screen, fieldId);
    if (!f || !f->variable) return -1;
    FieldMessage(*f, PVM_VARIABLE_TO_TEXT);
    return 0;
}

int PvGetField(PVSCREEN screen, int fieldId) {
    Field* f = FindField(screen, fieldId);
    if (!f || !f->variable) return -1;
    FieldMessage(*f, PVM_TEXT_TO_VARIABLE);
    return 0;
}

int PvPutAllFields(PVSCREEN screen) {
    Screen* s = Find(screen);
    if (!s) return -1;
    // The ids are collected first, because a callback may add a field, which would invalidate the
    // loop's iterators, or end the screen. PvPutField then looks each one up afresh.
    std::vector<int> ids;
    for (const Field& f : s->fields)
        if (f.variable) ids.push_back(f.id);
    for (int id : ids) PvPutField(screen, id);
    return 0;
}

int PvGetAllFields(PVSCREEN screen) {
    Screen* s = Find(screen);
    if (!s) return -1;
    // Collected beforehand for the same reason as in PvPutAllFields.
    std::vector<int> ids;
    for (const Field& f : s->fields)
        if (f.variable) ids.push_back(f.id);
    for (int id : ids) PvGetField(screen, id);
    return 0;
}

void* PvGetFieldData(PVSCREEN screen, int fieldId) {
    Field* f = FindField(screen, fieldId);
    return f ? f->variable : nullptr;
}

HWND PvGetFieldWindow(PVSCREEN screen, int fieldId) {
    Field* f = FindField(screen, fieldId);
    return HWND(f ? f->window.data() : nullptr);
}

int PvGetFieldId(HWND field) {
    Screen* s = Find(PvGetScreen(field));
    // Matches the control's own window alone, so the edit part inside a combo box gives 0;
    // PvGetFocusField accepts inner widgets too.
    Field* f = s ? s->findWindow(field.widget()) : nullptr;
    return f ? f->id : 0;
}

bool PvSetFieldCallback(PVSCREEN screen, int fieldId, WindowProcedure callback) {
    Field* f = FindField(screen, fieldId);
    if (!f || !f->window) return false;
    const HWND h(f->window.data());
    // The old callback is taken off before the new one goes on; otherwise they would stack, and
    // beforeCallback would lead to the old callback instead of the control's own procedure. An
    // empty callback stops after this step.
    if (f->callback) RestoreWindowProc(h, f->beforeCallback);
    f->callback = std::move(callback);
    f->beforeCallback = {};
    if (f->callback) f->beforeCallback = SubclassWindow(h, f->callback);
    return true;
}

// What a field callback calls for messages it does not handle itself. The put and get messages do
// their transfer here, and validation accepts any value.
LRESULT PvCallFieldDefault(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
    Screen* s = Find(PvGetScreen(field));
    Field* f = s ? s->findWindow(field.widget()) : nullptr;
    if (f) {
        switch (message) {
        case PVM_VARIABLE_TO_TEXT: DefaultPut(*f); return 0;
        case PVM_TEXT_TO_VARIABLE: DefaultGet(*f); return 0;
        case PVM_VALIDATE: return 0;
        default: break;
        }
        // Goes to the procedure that the callback replaced; sending the message to the window
        // again would call the callback without end.
        if (f->callback) return CallWindowProc(f->beforeCallback, field, message, wParam, lParam);
    }
    return CallClassProc(field, message, wParam, lParam);
}

int PvGetFieldTag(PVSCREEN screen, int fieldId, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return 0;
    Field* f = FindField(screen, fieldId);
    const std::string tag = f ? f->tag : std::string();
    // Room is kept for the terminator: the tag "AMOUNT" in a buffer of 4 becomes "AMO" and the
    // answer is 3. An unknown field gives an empty string and 0.
    const std::size_t n = std::min(tag.size(), size - 1);
    std::memcpy(buffer, tag.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

std::string PvGetFieldTag(PVSCREEN screen, int fieldId) {
    Field* f = FindField(screen, fieldId);
    return f ? f->tag : std::string();
}

bool PvSetFieldTag(PVSCREEN screen, int fieldId, std::string_view tagText) {
    Field* f = FindField(screen, fieldId);
    if (!f) return false;
    // Longer tags are cut to 255 characters, without an error.
    f->tag = std::string(tagText.substr(0, 255));
    return true;
}

int PvValidateField(PVSCREEN screen, int fieldId) {
    Screen* s = Find(screen);
    Field* f = s ? s->find(fieldId) : nullptr;
    // A disabled or missing field counts as valid, since the user could not correct it.
    if (!f || !f->window || !f->window->isEnabled()) return 0;
    QPointer<Screen> self(s);
    s->validating = true;
    const LRESULT r = FieldMessage(*f, PVM_VALIDATE);
    // The callback may have ended the screen. Then s is gone, and the answer comes from r alone.
    if (!self) return r == 0 ? 0 : -1;
    s->validating = false;
    if (r == 0) return 0;
    // Looked up again instead of using f, as the callback ran in between. The focus goes back to
    // the field so the user can correct it.
    if (Field* again = s->find(fieldId); again && again->window) again->window->setFocus(Qt::OtherFocusReason);
    return -1;
}

int PvValidateScreen(PVSCREEN screen) {
    Screen* s = Find(screen);
    if (!s) return 0;
    std::vector<int> ids;
    for (const Field& f : s->fields) ids.push_back(f.id);
    for (int id : ids)
        if (PvValidateField(screen, id) != 0) return id != 0 ? id : -1;
    return 0;
}

void PvEnableValidation(PVSCREEN screen) {
    if (Screen* s = Find(screen)) s->validationOn = true;
}

// Turns off the checks made when the focus leaves a field and when OK is pressed; a direct call of
// PvValidateField or PvValidateScreen still checks.
void PvDisableValidation(PVSCREEN screen) {
    if (Screen* s = Find(screen)) s->validationOn = false;
}

void PvReportFieldError(PVSCREEN screen, int fieldId, std::string_view text, int length) {
    Screen* s = Find(screen);
    // At most length characters are shown and a negative length counts as 0: "Bad date" with
    // length 3 shows "Bad".
    const std::string shown(text.substr(0, static_cast<std::size_t>(std::max(length, 0))));
    const HWND owner(s ? static_cast<QWidget*>(s->dialog()) : nullptr);
    const std::string caption = s && s->dialog() ? QStringToAnsi(s->dialog()->windowTitle()) : std::string();
    MessageBox(owner, shown, caption, MB_OK | MB_ICONEXCLAMATION);
}

void PvSetFieldModified(PVSCREEN screen, int fieldId, bool modified) {
    if (Field* f = FindField(screen, fieldId)) f->modified = modified;
}

bool PvGetFieldModified(PVSCREEN screen, int fieldId) {
    Field* f = FindField(screen, fieldId);
    return f && f->modified;
}

bool PvSetFocusField(PVSCREEN screen, int fieldId) {
    Field* f = FindField(screen, fieldId);
    if (!f || !f->window) return false;
    // Qt may still refuse the focus, for example to a disabled control, so true says that the
    // field exists and not that the focus moved.
    f->window->setFocus(Qt::OtherFocusReason);
    return true;
}

bool PvFocusFirstField(PVSCREEN screen) {
    Screen* s = Find(screen);
    if (!s) return false;
    // isVisibleTo() asks whether the field would show along with the dialog, so this also works
    // before the dialog is on screen, when isVisible() is still false.
    for (Field& f : s->fields)
        if (f.window && f.window->isEnabled() && f.window->isVisibleTo(s->dialog()) &&
            (f.window->focusPolicy() & Qt::TabFocus)) {
            f.window->setFocus(Qt::TabFocusReason);
            return true;
        }
    return false;
}

bool PvEnableField(PVSCREEN screen, int fieldId) {
    Field* f = FindField(screen, fieldId);
    if (!f || !f->window) return false;
    f->window->setEnabled(true);
    return true;
}

bool PvDisableField(PVSCREEN screen, int fieldId) {
    Field* f = FindField(screen, fieldId);
    if (!f || !f->window) return false;
    f->window->setEnabled(false);
    return true;
}

static bool SetProtected(PVSCREEN screen, int fieldId, bool on) {
    Field* f = FindField(screen, fieldId);
    if (!f || !f->window) return false;
    f->protectedField = on;
    // filterInput stops keys and mouse buttons by the flag; read-only also stops edits that come
    // another way, such as a drop. Other control types have just the flag.
    if (auto* e = qobject_cast<QLineEdit*>(f->window.data())) e->setReadOnly(on);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(f->window.data())) e->setReadOnly(on);
    else if (auto* c = qobject_cast<QComboBox*>(f->window.data()); c && c->lineEdit()) c->lineEdit()->setReadOnly(on);
    return true;
}

bool PvProtectField(PVSCREEN screen, int fieldId) { return SetProtected(screen, fieldId, true); }
bool PvUnprotectField(PVSCREEN screen, int fieldId) { return SetProtected(screen, fieldId, false); }

bool PvRedrawField(PVSCREEN screen, int fieldId) {
    Field* f = FindField(screen, fieldId);
    if (!f || !f->window) return false;
    f->window->update();
    return true;
}

int PvIsFieldShut(PVSCREEN screen, int fieldId) {
    Field* f = FindField(screen, fieldId);
    // Disabled and protected both count as shut. An unknown field gives 0, the same as an open
    // one.
    return f && f->window && (!f->window->isEnabled() || f->protectedField) ? 1 : 0;
}

int PvGetFocusField(PVSCREEN screen) {
    Screen* s = Find(screen);
    QWidget* focus = QApplication::focusWidget();
    if (!s || !focus) return 0;
    for (const Field& f : s->fields)
        if (f.window && (f.window == focus || f.window->isAncestorOf(focus))) return f.id;
    return 0;
}

int PvGetFieldLeadingZero(PVSCREEN screen, int fieldId) {
    Field* f = FindField(screen, fieldId);
    return f && f->leadingZero ? 1 : 0;
}

void PvSetFieldLeadingZero(PVSCREEN screen, int fieldId, bool leadingZero) {
    if (Field* f = FindField(screen, fieldId)) f->leadingZero = leadingZero;
}

// Gives the place in the screen's client area, however deep the control is nested. An unknown
// field gives an empty rectangle, so the four getters below answer 0.
static QRect FieldRect(PVSCREEN screen, int fieldId) {
    Screen* s = Find(screen);
    Field* f = s ? s->find(fieldId) : nullptr;
    if (!f || !f->window || !s->dialog()) return QRect();
    QWidget* w = f->window;
    return QRect(w->mapTo(s->dialog(), QPoint(0, 0)), w->size());
}

int PvGetFieldLeft(PVSCREEN screen, int fieldId) { return FieldRect(screen, fieldId).x(); }
int PvGetFieldTop(PVSCREEN screen, int fieldId) { return FieldRect(screen, fieldId).y(); }
int PvGetFieldWidth(PVSCREEN screen, int fieldId) { return FieldRect(screen, fieldId).width(); }
int PvGetFieldHeight(PVSCREEN screen, int fieldId) { return FieldRect(screen, fieldId).height(); }

// Moves or sizes a field in the screen window's client area; a field inside a
// group or frame keeps its own parent, so its place is mapped back from the screen.
static bool SetFieldRect(PVSCREEN screen, int fieldId, bool redraw, const std::function<void(QRect&)>& change) {
    Screen* s = Find(screen);
    Field* f = s ? s->find(fieldId) : nullptr;
    if (!f || !f->window || !s->dialog()) return false;
    QRect rect = FieldRect(screen, fieldId);
    change(rect);
    // A change to a negative size is refused before the control is touched.
    if (rect.width() < 0 || rect.height() < 0) return false;
    QWidget* w = f->window;
    // setGeometry() counts from the parent's corner: in a group box at (10, 20), a target of (30,
    // 50) in the screen becomes (20, 30).
    const QPoint origin = w->parentWidget() ? w->parentWidget()->mapFrom(s->dialog(), rect.topLeft()) : rect.topLeft();
    w->setGeometry(QRect(origin, rect.size()));
    if (redraw) w->update();
    return true;
}

bool PvSetFieldLeft(PVSCREEN screen, int fieldId, int left, bool redraw) {
    // moveLeft() shifts the rectangle and keeps its width, while setLeft() would stretch it.
    return SetFieldRect(screen, fieldId, redraw, [left](QRect& r) { r.moveLeft(left); });
}

bool PvSetFieldTop(PVSCREEN screen, int fieldId, int top, bool redraw) {
    return SetFieldRect(screen, fieldId, redraw, [top](QRect& r) { r.moveTop(top); });
}

bool PvSetFieldWidth(PVSCREEN screen, int fieldId, int width, bool redraw) {
    // The left edge stays in place and the right one moves.
    return SetFieldRect(screen, fieldId, redraw, [width](QRect& r) { r.setWidth(width); });
}

bool PvSetFieldHeight(PVSCREEN screen, int fieldId, int height, bool redraw) {
    return SetFieldRect(screen, fieldId, redraw, [height](QRect& r) { r.setHeight(height); });
}

bool PvMapFieldRect(PVSCREEN screen, int fieldId, RECT* rect) {
    if (!rect || !FindField(screen, fieldId)) return false;
    *rect = FromQRect(FieldRect(screen, fieldId));
    return true;
}

int PvDialogUnitsToPixels(PVSCREEN screen, int units, bool horizontal) {
    // An unknown screen gives a null window, and the units then come from the application font.
    // With a base x of 8, 10 units are (80 + 2) / 4 = 20 pixels.
    const DialogBaseUnits base = GetDialogBaseUnits(PvGetScreenWindow(screen));
    return horizontal ? DialogUnitsToPixelsX(base, units) : DialogUnitsToPixelsY(base, units);
}

// The new field goes to the end of the list, so it is put, read and validated last.
// PopulateDialog's work between controls, such as radio groups, label mnemonics and the tab chain,
// is not done for it. Without WS_VISIBLE in style the control stays hidden.
HWND PvAddField(PVSCREEN screen, int fieldId, std::string_view className, UINT style, const RECT& pixels,
                std::string_view text) {
    Screen* s = Find(screen);
    if (!s || !s->dialog() || s->find(fieldId)) return HWND();
    DialogControl c;
    c.id = fieldId;
    c.class_name = std::string(className);
    c.text = std::string(text);
    c.style = style | WS_CHILD;
    QWidget* w = CreateDialogControl(s->dialog(), c, GetDialogBaseUnits(HWND(s->dialog())));
    if (!w) return HWND();
    // The rectangle is already in pixels and replaces the geometry that CreateDialogControl worked
    // out from dialog units, the height limit of a combo box included.
    w->setGeometry(ToQRect(pixels));
    Field f;
    f.id = fieldId;
    f.window = w;
    s->fields.push_back(std::move(f));
    // Takes the entry inside the deque, since f was moved from; without this call hook, protection
    // and focus checks would miss the new field.
    s->watch(s->fields.back());
    return HWND(w);
}

HWND PvAddStaticField(PVSCREEN screen, int fieldId, const RECT& pixels, std::string_view text) {
    // The id has to be a free one here too, so labels added this way cannot share an id.
    return PvAddField(screen, fieldId, "STATIC", SS_LEFT | WS_VISIBLE, pixels, text);
}
