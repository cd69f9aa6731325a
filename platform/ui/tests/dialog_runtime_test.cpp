/*
 * Drives the dialog runtime without a person at the screen: an in-memory template is turned into
 * real Qt widgets, then examined through the Win32-style calls, the Pv calls and Qt itself. The
 * usual path is load, bind variables or attach callbacks, run modally or show modeless, then end
 * the screen, after which its handle answers as empty. Tests on the ScreenTest fixture replace the
 * message box sink, so error boxes are recorded instead of waiting for a click. The later tests go
 * below the Pv layer to plain dialog procedures, a modal CDialog, and templates read from
 * serialized resource modules. Modal runs need their closing action queued beforehand, because the
 * call returns only once the dialog ends.
 */
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/screen_layout.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/winctl32.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

// Positions and sizes are dialog units, not pixels, and the child and visible bits are added here,
// so callers pass just the style bits that distinguish the control.
DialogControl Control(int id, const char* cls, const char* text, uint32_t style, int x, int y, int cx, int cy) {
    DialogControl c;
    c.id = id;
    c.class_name = cls;
    c.text = text;
    c.style = WS_CHILD | WS_VISIBLE | style;
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    return c;
}

// A small screen: a label, two edits, a check box, a list, two radio buttons in a
// group box, a combo box, a scroll bar, OK and Cancel.
DialogTemplate SampleTemplate() {
    DialogTemplate t;
    t.style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = 200;
    t.cy = 120;
    t.caption = "Entry";
    t.font_name = "MS Sans Serif";
    t.font_point_size = 8;
    // The tests rely on these ids and styles. Both -1 controls are ones no test looks up by id.
    // WS_GROUP on 108 opens the radio group and 109, lacking it, stays in that group. "Edit" and
    // "EDIT" are spelled differently on purpose of the class name check, which expects "EDIT" for
    // both.
    t.controls = {
        Control(-1, "STATIC", "&City:", SS_LEFT, 5, 5, 40, 8),
        Control(102, "Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 5, 100, 12),
        Control(104, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 20, 100, 12),
        Control(106, "BUTTON", "Private", BS_AUTOCHECKBOX | WS_TABSTOP, 5, 35, 60, 10),
        Control(107, "LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_TABSTOP, 5, 50, 60, 30),
        Control(-1, "BUTTON", "Kind", BS_GROUPBOX, 70, 35, 60, 40),
        Control(108, "BUTTON", "Person", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 75, 45, 50, 10),
        Control(109, "BUTTON", "Company", BS_AUTORADIOBUTTON, 75, 58, 50, 10),
        Control(110, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP, 135, 35, 60, 60),
        Control(111, "SCROLLBAR", "", SBS_VERT, 185, 50, 8, 30),
        Control(IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 100, 40, 14),
        Control(IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 150, 100, 40, 14),
    };
    return t;
}

// Gives each test an empty record of message boxes and puts the earlier sink back afterwards, so
// that one test's boxes cannot reach another's fixture.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Answering IDOK at once keeps a reported error from blocking the test. The lambda holds
        // this fixture's address, so it must not stay installed after TearDown.
        previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override {
        // The sink goes back before the queue runs: a box raised by a leftover event then reaches
        // the previous sink, not a fixture about to be destroyed.
        SetMessageBoxAnswerSink(previousSink_);
        RunQueue();
    }
    // Requests in the order they were raised, stored as copies, so text and owner can still be
    // checked after the box was answered.
    std::vector<MessageBoxRequest> boxes;

private:
    MessageBoxAnswerSink previousSink_;
};

// The cast yields null when the widget is missing or of another Qt class. Callers dereference the
// result directly, so the id and T have to agree with the template.
template <typename T>
T* Widget(PVSCREEN screen, int id) {
    return qobject_cast<T*>(PvGetFieldWindow(screen, id).widget());
}

TEST_F(ScreenTest, TemplateDialogHasItsControlsAtTheirIdsAndPlaces) {
    // The procedure writes here by reference, so the vector is declared before the screen that
    // keeps calling it.
    std::vector<UINT> procedureSaw;
    const PVSCREEN screen = PvLoadScreenIndirect(SampleTemplate(), HWND(), [&](HWND h, UINT m, WPARAM w, LPARAM l) {
        procedureSaw.push_back(m);
        return PvDefDialogProc(h, m, w, l);
    });
    // Zero is the failed load. ASSERT rather than EXPECT leaves the test here, since everything
    // below needs a real screen.
    ASSERT_NE(screen, 0);
    ASSERT_FALSE(procedureSaw.empty());
    EXPECT_EQ(procedureSaw.front(), WM_INITDIALOG) << "WM_INITDIALOG reaches the procedure during the load";
    const HWND dialog = PvGetScreenWindow(screen);
    EXPECT_EQ(GetWindowText(dialog), "Entry");

    // Pairs the window class name reported to Win32-style callers with the exact Qt class that has
    // to stand behind it.
    struct Expected {
        int id;
        const char* className;
        const char* qtClass;
    };
    const Expected expected[] = {
        {102, "EDIT", "QLineEdit"},       {104, "EDIT", "QLineEdit"},        {106, "BUTTON", "QCheckBox"},
        {107, "LISTBOX", "QListWidget"},  {108, "BUTTON", "QRadioButton"},   {109, "BUTTON", "QRadioButton"},
        {110, "COMBOBOX", "QComboBox"},   {111, "SCROLLBAR", "QScrollBar"},  {IDOK, "BUTTON", "QPushButton"},
        {IDCANCEL, "BUTTON", "QPushButton"},
    };
    for (const Expected& e : expected) {
        const HWND control = GetDlgItem(dialog, e.id);
        ASSERT_TRUE(control) << e.id;
        EXPECT_EQ(GetDlgCtrlID(control), e.id);
        EXPECT_EQ(GetClassName(control), e.className) << e.id;
        // metaObject() names the widget's own class, so this is stricter than a qobject_cast: a
        // subclass declared with Q_OBJECT would fail even though it could be used as the expected
        // class.
        EXPECT_STREQ(control.widget()->metaObject()->className(), e.qtClass) << e.id;
        EXPECT_EQ(PvGetFieldWindow(screen, e.id), control);
        EXPECT_EQ(PvGetScreen(control), screen);
    }
    // Geometry follows the dialog units of the dialog font.
    const DialogBaseUnits units = GetDialogBaseUnits(dialog);
    // Field 104 sits at 50, 20 in the template. A horizontal dialog unit is a quarter of the base
    // width and a vertical one an eighth of the base height, so with a base width of 6 the left
    // edge would be 50 * 6 / 4 = 75 pixels. Going through the units keeps the check independent of
    // the installed font.
    EXPECT_EQ(PvGetFieldLeft(screen, 104), DialogUnitsToPixelsX(units, 50));
    EXPECT_EQ(PvGetFieldTop(screen, 104), DialogUnitsToPixelsY(units, 20));
    EXPECT_EQ(PvGetFieldWidth(screen, 104), DialogUnitsToPixelsX(units, 100));
    EXPECT_EQ(PvDialogUnitsToPixels(screen, 4, true), units.x);
    EXPECT_EQ(PvDialogUnitsToPixels(screen, 8, false), units.y);
    // The default push button is the dialog's default; the label's mnemonic leads to 102.
    EXPECT_TRUE(Widget<QPushButton>(screen, IDOK)->isDefault());
    // Radio buttons of one group exclude each other.
    Widget<QRadioButton>(screen, 108)->setChecked(true);
    // 108 was checked first so that there is a mark to lose; checking 109 alone would prove
    // nothing about exclusion.
    Widget<QRadioButton>(screen, 109)->setChecked(true);
    EXPECT_FALSE(Widget<QRadioButton>(screen, 108)->isChecked());
    PvEndScreen(screen, IDCANCEL);
}

TEST_F(ScreenTest, UnknownControlClassFailsTheLoadAndARegisteredOneIsBuilt) {
    DialogTemplate t = SampleTemplate();
    // The extra class is not registered yet, so this one control has to make the whole load fail
    // rather than be left out.
    t.controls.push_back(Control(120, "CrvTestClass", "", WS_TABSTOP, 5, 90, 50, 10));
    EXPECT_EQ(PvLoadScreenIndirect(t, HWND(), {}), 0);
    // Registered in lower case while the template uses mixed case: the lookup ignores case, yet
    // GetClassName below gives the template's spelling.
    RegisterControlClass("crvtestclass", [](QWidget* parent, const DialogControl&) { return new QLabel(parent); });
    const PVSCREEN screen = PvLoadScreenIndirect(t, HWND(), {});
    ASSERT_NE(screen, 0);
    EXPECT_EQ(GetClassName(PvGetFieldWindow(screen, 120)), "CrvTestClass");
    // The registration belongs to no screen, so it is removed here lest it remain for later tests.
    // The widget already built does not need it any more.
    UnregisterControlClass("CrvTestClass");
    PvEndScreen(screen, IDCANCEL);
}

TEST_F(ScreenTest, BoundFieldsMakeTheRoundTrip) {
    const PVSCREEN screen = PvLoadScreenIndirect(SampleTemplate(), HWND(), {});
    ASSERT_NE(screen, 0);
    // One byte per character: \xf6 is the o with umlaut in the Windows Latin code page. The widget
    // holds Unicode, so the check after the put compares with the two-byte UTF-8 form.
    char city[12] = "K\xf6ln";
    char name[31] = "";
    std::int32_t privateFlag = 1;
    std::int32_t listIndex = 1;
    ASSERT_TRUE(PvBindField(screen, 102, city, sizeof city));
    ASSERT_TRUE(PvBindField(screen, 104, name, sizeof name));
    ASSERT_TRUE(PvBindField(screen, 106, &privateFlag, sizeof privateFlag));
    ASSERT_TRUE(PvBindField(screen, 107, &listIndex, sizeof listIndex));
    // A refused binding leaves the earlier one alone: the get further down still stores into city
    // with its full 12 bytes.
    EXPECT_FALSE(PvBindField(screen, 102, city, 0)) << "a text binding needs its buffer size";
    EXPECT_FALSE(PvBindField(screen, 999, city, sizeof city));
    // The list needs its items before the put, since listIndex 1 is a zero-based selection ("B")
    // and an empty list has nothing to select.
    for (const char* item : {"A", "B", "C"})
        SendMessage(PvGetFieldWindow(screen, 107), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_EQ(PvGetFieldData(screen, 102), city);

    EXPECT_EQ(PvPutAllFields(screen), 0);
    EXPECT_EQ(Widget<QLineEdit>(screen, 102)->text(), QString::fromUtf8("K\xc3\xb6ln"));
    EXPECT_TRUE(Widget<QCheckBox>(screen, 106)->isChecked());
    EXPECT_EQ(SendMessage(PvGetFieldWindow(screen, 107), LB_GETCURSEL), 1);

    Widget<QLineEdit>(screen, 102)->setText("Stuttgart-Bad Cannstatt");  // longer than the buffer
    Widget<QLineEdit>(screen, 104)->setText("M\xc3\xbcller");
    Widget<QCheckBox>(screen, 106)->setChecked(false);
    SendMessage(PvGetFieldWindow(screen, 107), LB_SETCURSEL, 2);
    EXPECT_EQ(PvGetAllFields(screen), 0);
    // The buffer has 12 bytes and one goes to the terminator, so 11 characters survive: nine of
    // "Stuttgart", the hyphen and the "B".
    EXPECT_STREQ(city, "Stuttgart-B") << "the text stops at the bound buffer's size";
    EXPECT_STREQ(name, "M\xfcller");
    EXPECT_EQ(privateFlag, 0);
    EXPECT_EQ(listIndex, 2);
    PvEndScreen(screen, IDCANCEL);
}

TEST_F(ScreenTest, OkValidatesStoresAndEndsTheModalRun) {
    const PVSCREEN screen = PvLoadScreenIndirect(SampleTemplate(), HWND(), {});
    char city[20] = "Bonn";
    PvBindField(screen, 102, city, sizeof city);
    // A non-zero value, so that the 0 read after the run shows the data went with the screen.
    PvSetUserData(screen, 77);
    // The run is ended by a message posted before it: no wait on a person.
    const HWND dialog = PvGetScreenWindow(screen);
    // Queued before PvRunModal, the timer can fire only once the modal loop is processing events.
    // Without it the run would wait for input that never comes.
    QTimer::singleShot(0, [dialog] {
        qobject_cast<QLineEdit*>(GetDlgItem(dialog, 102).widget())->setText("Berlin");
        SendCommand(dialog, IDOK, BN_CLICKED, GetDlgItem(dialog, IDOK));
    });
    EXPECT_EQ(PvRunModal(screen), IDOK);
    // The typed text reaches the variable as part of OK, with no explicit PvGetAllFields. The
    // calls below then use the old handle, which must give empty answers and -1 instead of
    // starting another run.
    EXPECT_STREQ(city, "Berlin");
    EXPECT_FALSE(PvGetScreenWindow(screen)) << "the screen is gone after its run";
    EXPECT_EQ(PvGetUserData(screen), 0);
    EXPECT_EQ(PvRunModal(screen), -1);
}

TEST_F(ScreenTest, FieldCallbackAnsweringMinusOneKeepsTheFocusAndShowsItsError) {
    const PVSCREEN screen = PvLoadScreenIndirect(SampleTemplate(), HWND(), {});
    char code[8] = "";
    PvBindField(screen, 102, code, sizeof code);
    std::vector<UINT> callbackSaw;
    // The return value of PVM_VALIDATE decides: -1 rejects the field and 0 accepts it. The check
    // is on length only, so "123" with 3 characters fails and "53113" with 5 passes.
    PvSetFieldCallback(screen, 102, [&](HWND field, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        callbackSaw.push_back(m);
        if (m == PVM_VALIDATE) {
            const std::string text = GetWindowText(field);
            if (text.size() != 5) {
                // The callback raises the message itself before rejecting; the box lands in the
                // fixture's list through the sink.
                PvReportFieldError(PvGetScreen(field), PvGetFieldId(field), "A ZIP code has five digits.");
                return -1;
            }
            return 0;
        }
        // Everything else must go on to the default handling, because the callback never touches
        // code itself: the copying between text and variable happens there.
        return PvCallFieldDefault(field, m, w, l);
    });
    const HWND window = PvShowModeless(screen);
    ASSERT_TRUE(window);
    // Qt gives keyboard focus only inside an active window, so the focus checks below mean
    // something only after this succeeds.
    ASSERT_TRUE(ShowActive(window.widget()));
    QLineEdit* zip = Widget<QLineEdit>(screen, 102);
    zip->setFocus();
    RunQueue();
    zip->setText("123");
    Widget<QLineEdit>(screen, 104)->setFocus();  // the user leaves the field
    RunQueue();
    // ASSERT guards the indexing that follows: with no box recorded, boxes[0] would read past the
    // end.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "A ZIP code has five digits.");
    EXPECT_EQ(boxes[0].owner, window);
    EXPECT_EQ(QApplication::focusWidget(), zip) << "the failing field keeps the focus";

    // OK with the field still wrong: the screen stays up.
    SendCommand(window, IDOK, BN_CLICKED, HWND());
    RunQueue();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(PvGetScreenWindow(screen));
    // The answer is the id of the failing field, or 0 when all pass. The box count is checked
    // before this call, because validating runs the callback again and so reports the error again.
    EXPECT_EQ(PvValidateScreen(screen), 102);

    zip->setText("53113");
    EXPECT_EQ(PvValidateScreen(screen), 0);
    // The store is complete when SendCommand returns, so code is read at once; the queue is run
    // before checking that the screen is gone.
    SendCommand(window, IDOK, BN_CLICKED, HWND());
    EXPECT_STREQ(code, "53113");
    EXPECT_NE(std::find(callbackSaw.begin(), callbackSaw.end(), PVM_VARIABLE_TO_TEXT), callbackSaw.end());
    EXPECT_NE(std::find(callbackSaw.begin(), callbackSaw.end(), PVM_TEXT_TO_VARIABLE), callbackSaw.end());
    RunQueue();
    EXPECT_FALSE(PvGetScreenWindow(screen)) << "a modeless screen ends with PvEndScreen";
}

TEST_F(ScreenTest, HookSwallowsF1AndLetsOtherKeysThrough) {
    const PVSCREEN screen = PvLoadScreenIndirect(SampleTemplate(), HWND(), {});
    std::vector<WPARAM> hookKeys;
    std::vector<WPARAM> fieldKeys;
    // A non-zero answer swallows the message and 0 lets it continue, which is why messages other
    // than key presses are answered with 0 straight away.
    PvSetHook(screen, [&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m != WM_KEYDOWN) return 0;
        hookKeys.push_back(w);
        return w == static_cast<WPARAM>(VK_F1) ? 1 : 0;
    });
    PvSetFieldCallback(screen, 102, [&](HWND f, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_KEYDOWN) fieldKeys.push_back(w);
        return PvCallFieldDefault(f, m, w, l);
    });
    const HWND window = PvShowModeless(screen);
    ASSERT_TRUE(ShowActive(window.widget()));
    QLineEdit* field = Widget<QLineEdit>(screen, 102);
    field->setFocus();
    RunQueue();
    // Each event is sent directly to the field and handled before sendEvent returns. Only the A
    // carries text, as a real F1 press produces none.
    for (int key : {Qt::Key_F1, Qt::Key_A}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_A ? QStringLiteral("a") : QString());
        QApplication::sendEvent(field, &press);
    }
    // The keys arrive as virtual key codes, not Qt ones. The hook sees both in order, while the
    // field's callback gets just the 'A', so the hook runs first.
    EXPECT_EQ(hookKeys, (std::vector<WPARAM>{VK_F1, 'A'}));
    EXPECT_EQ(fieldKeys, (std::vector<WPARAM>{'A'})) << "the swallowed F1 never reaches the field";
    EXPECT_EQ(field->text(), "a");
    PvEndScreen(screen, IDCANCEL);
}

TEST_F(ScreenTest, ProtectionEnablingTagsAndAddedFields) {
    const PVSCREEN screen = PvLoadScreenIndirect(SampleTemplate(), HWND(), {});
    EXPECT_TRUE(PvSetFieldTag(screen, 102, "@LIMIT(30) @WQXLOOKUP(12,0) @HELP(x)"));
    char tag[12];
    // The result counts the characters copied, not the whole tag: 12 bytes leave room for 11,
    // which are the ten of "@LIMIT(30)" and the space after it.
    EXPECT_EQ(PvGetFieldTag(screen, 102, tag, sizeof tag), 11);
    EXPECT_STREQ(tag, "@LIMIT(30) ");
    std::string argument;
    // The argument is everything between the parentheses, with the comma left in; splitting it is
    // up to the caller.
    EXPECT_TRUE(FindFieldTag(PvGetFieldTag(screen, 102), "@WQXLOOKUP", &argument));
    EXPECT_EQ(argument, "12,0");
    EXPECT_EQ(PvGetFieldTag(screen, 999), "");

    PvDisableField(screen, 104);
    EXPECT_FALSE(IsWindowEnabled(PvGetFieldWindow(screen, 104)));
    PvEnableField(screen, 104);
    EXPECT_TRUE(IsWindowEnabled(PvGetFieldWindow(screen, 104)));
    // Protecting differs from disabling: the edit becomes read-only, whereas PvDisableField above
    // turned off the window itself.
    PvProtectField(screen, 104);
    EXPECT_TRUE(Widget<QLineEdit>(screen, 104)->isReadOnly());
    PvUnprotectField(screen, 104);
    EXPECT_FALSE(Widget<QLineEdit>(screen, 104)->isReadOnly());

    // A RECT holds left, top, right and bottom, so this field is 100 wide and 20 high, and the
    // height of 25 set later is a real change.
    const HWND added = PvAddField(screen, 130, "COMBOBOX", CBS_DROPDOWN | WS_VISIBLE | WS_TABSTOP, RECT{10, 20, 110, 40}, "");
    ASSERT_TRUE(added);
    EXPECT_EQ(PvGetFieldId(added), 130);
    RECT r;
    EXPECT_TRUE(PvMapFieldRect(screen, 130, &r));
    EXPECT_EQ(r, (RECT{10, 20, 110, 40}));
    EXPECT_FALSE(PvAddField(screen, 130, "BUTTON", 0, RECT{}, "again")) << "an id is taken once";
    EXPECT_TRUE(PvSetFieldHeight(screen, 130, 25, false));
    EXPECT_EQ(PvGetFieldHeight(screen, 130), 25);
    PvEndScreen(screen, IDCANCEL);
}

TEST_F(ScreenTest, ShutStatesFocusAndLayoutAtRunTime) {
    const PVSCREEN screen = PvLoadScreenIndirect(SampleTemplate(), HWND(), {});
    ShowActive(PvGetScreenWindow(screen).widget());
    // Disabled or protected, a field is shut; both undone, it is open again.
    EXPECT_EQ(PvIsFieldShut(screen, 102), 0);
    PvProtectField(screen, 102);
    EXPECT_NE(PvIsFieldShut(screen, 102), 0);
    PvUnprotectField(screen, 102);
    PvDisableField(screen, 104);
    EXPECT_NE(PvIsFieldShut(screen, 104), 0);
    PvEnableField(screen, 104);
    EXPECT_EQ(PvIsFieldShut(screen, 104), 0);
    // A missing field answers 0, the same as an open one, so this call cannot be used to find out
    // whether a field exists.
    EXPECT_EQ(PvIsFieldShut(screen, 999), 0) << "no such field";

    ASSERT_TRUE(PvSetFocusField(screen, 104));
    EXPECT_EQ(PvGetFocusField(screen), 104);
    // Here 999 stands in the place of the screen handle, not of a field id: an unknown screen has
    // no focus field.
    EXPECT_EQ(PvGetFocusField(999), 0);

    // A field inside the group box is placed in the screen's own coordinates.
    struct Move {
        int id;
        int left, top, width, height;
    };
    // 102 lies directly on the dialog and 108 within the group box, and both must use the same
    // origin. All four setters run before the first read, so one that disturbed another's value
    // would show up.
    for (const Move& m : {Move{102, 7, 9, 80, 20}, Move{108, 30, 40, 55, 12}}) {
        SCOPED_TRACE(m.id);
        EXPECT_TRUE(PvSetFieldLeft(screen, m.id, m.left, true));
        EXPECT_TRUE(PvSetFieldTop(screen, m.id, m.top, false));
        EXPECT_TRUE(PvSetFieldWidth(screen, m.id, m.width, false));
        EXPECT_TRUE(PvSetFieldHeight(screen, m.id, m.height, true));
        EXPECT_EQ(PvGetFieldLeft(screen, m.id), m.left);
        EXPECT_EQ(PvGetFieldTop(screen, m.id), m.top);
        EXPECT_EQ(PvGetFieldWidth(screen, m.id), m.width);
        EXPECT_EQ(PvGetFieldHeight(screen, m.id), m.height);
    }
    // 80 is the width the loop gave field 102, so the next check shows that the negative value was
    // neither stored nor clamped to zero.
    EXPECT_FALSE(PvSetFieldWidth(screen, 102, -1, false));
    EXPECT_EQ(PvGetFieldWidth(screen, 102), 80) << "a refused size changes nothing";

    ASSERT_TRUE(PvSetScreenWidth(screen, 420));
    ASSERT_TRUE(PvSetScreenHeight(screen, 260));
    EXPECT_EQ(PvGetScreenWidth(screen), 420);
    EXPECT_EQ(PvGetScreenHeight(screen), 260);

    const HWND label = PvAddStaticField(screen, 140, RECT{5, 200, 205, 216}, "Added:");
    ASSERT_TRUE(label);
    auto* text = qobject_cast<QLabel*>(label.widget());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Added:");
    EXPECT_FALSE(PvAddStaticField(screen, 140, RECT{}, "again"));

    EXPECT_FALSE(PvGetParentWindow(screen)) << "a top-level screen";
    // Only the presence of an icon is tested, so the pixels are left unset.
    GdiIcon icon{QImage(16, 16, QImage::Format_ARGB32)};
    EXPECT_TRUE(PvSetScreenIcon(screen, &icon));
    EXPECT_FALSE(PvGetScreenWindow(screen).widget()->windowIcon().isNull());
    EXPECT_TRUE(PvSetScreenIcon(screen, nullptr));
    PvEndScreen(screen, IDCANCEL);
}

TEST_F(ScreenTest, APageScreenKnowsTheWindowThatHostsIt) {
    // Declared before the screen so that it outlives it: the screen's window becomes a child of
    // this widget below.
    QWidget page;
    DialogTemplate t = SampleTemplate();
    t.style = DS_SETFONT | WS_CHILD;
    const PVSCREEN screen = PvLoadScreenIndirect(t, HWND(&page), {});
    ASSERT_TRUE(screen);
    // Naming the page at load time is not enough. The parent is reported only once the screen's
    // window really is a child in Qt, which the reparenting below brings about.
    EXPECT_FALSE(PvGetParentWindow(screen)) << "not placed yet";
    // A property page takes its screen in as a child window.
    PvGetScreenWindow(screen).widget()->setParent(&page, Qt::Widget);
    EXPECT_EQ(PvGetParentWindow(screen).widget(), &page);
    PvEndScreen(screen, IDCANCEL);
}

TEST_F(ScreenTest, CancelEndsTheScreenWithoutStoring) {
    const PVSCREEN screen = PvLoadScreenIndirect(SampleTemplate(), HWND(), {});
    char city[20] = "Bonn";
    PvBindField(screen, 102, city, sizeof city);
    const HWND dialog = PvGetScreenWindow(screen);
    // The field is changed before Escape is sent, so "Bonn" in the buffer afterwards shows that
    // the edit was dropped, not that there was nothing to store.
    QTimer::singleShot(0, [dialog] {
        qobject_cast<QLineEdit*>(GetDlgItem(dialog, 102).widget())->setText("Berlin");
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog.widget(), &escape);
    });
    EXPECT_EQ(PvRunModal(screen), IDCANCEL);
    EXPECT_STREQ(city, "Bonn");
}

}  // namespace

namespace {

TEST(TemplateDialog, ControlsNotifyTheDialogProcedureWithTheirIds) {
    std::vector<std::pair<int, int>> commands;
    bool initialised = false;
    // The trailing 42 comes back as the lParam of WM_INITDIALOG. The procedure keeps references to
    // commands and initialised, so the dialog is destroyed before they go out of scope.
    const HWND dialog = CreateDialogIndirectParam(SampleTemplate(), HWND(), [&](HWND h, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        if (m == WM_INITDIALOG) {
            initialised = l == 42;
            return 1;
        }
        if (m == WM_COMMAND) {
            // WM_COMMAND packs the control id into the low word and the notification code into the
            // high word, so a click on the check box is recorded as {106, BN_CLICKED}.
            commands.emplace_back(LOWORD(w), HIWORD(w));
            if (LOWORD(w) == IDCANCEL) EndDialog(h, IDCANCEL);
            return 1;
        }
        return 0;
    }, 42);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(initialised);
    qobject_cast<QAbstractButton*>(GetDlgItem(dialog, 106).widget())->click();
    qobject_cast<QLineEdit*>(GetDlgItem(dialog, 102).widget())->setText("x");
    SendDlgItemMessage(dialog, 107, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    SendDlgItemMessage(dialog, 107, LB_SETCURSEL, 0);  // the program's own change: no notification
    // Comparing the whole list also proves what was not sent: nothing came from the list box.
    // Setting an edit's text does notify, although the program did that too.
    EXPECT_EQ(commands, (std::vector<std::pair<int, int>>{{106, BN_CLICKED}, {102, EN_CHANGE}}));
    SendMessage(dialog, WM_CLOSE);  // the close box asks for IDCANCEL
    EXPECT_EQ(commands.back(), (std::pair<int, int>{IDCANCEL, BN_CLICKED}));
    // Ending and destroying are separate steps here: after EndDialog the widget still exists and
    // can be asked, and the handle becomes invalid only after DestroyWindow and a run of the
    // queue.
    EXPECT_TRUE(qobject_cast<DialogWindow*>(dialog.widget())->isEnded());
    DestroyWindow(dialog);
    RunQueue();
    EXPECT_FALSE(IsWindow(dialog));
}

// Closing a modal dialog (the class library's, as the entry editor is) left the keyboard with no window where no window manager
// hands it back: the owner must be active again, whatever was active before.
TEST(TemplateDialog, TheOwnerHasTheKeyboardAgainWhenAModalDialogEnds) {
    QWidget owner;
    owner.show();
    QWidget elsewhere;
    // Another window is made active first, so that the owner being active at the end can come only
    // from the dialog closing.
    ASSERT_TRUE(ShowActive(&elsewhere));
    // Fires inside DoModal, where the dialog is the active modal widget. It is activated before
    // the cancel so that there is an activation to hand on to the owner.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->activateWindow();
            SendCommand(HWND(modal), IDCANCEL, BN_CLICKED, GetDlgItem(HWND(modal), IDCANCEL));
        }
    });
    CDialog dialog(SampleTemplate(), &owner);
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(result, IDCANCEL);
    RunQueue();
    EXPECT_EQ(QApplication::activeWindow(), &owner);
}

TEST(TemplateDialog, DialogBoxReportsAMissingTemplate) {
    ResourceModuleWriter writer;
    std::string error;
    // An empty module is still a valid one, so the failures below come from the absent template
    // 250. The two calls report it differently: -1 from DialogBoxParam, 0 from PvLoadScreen.
    auto module = ResourceModule::FromBytes(writer.Serialize(), &error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_EQ(DialogBoxParam(module.get(), ResourceId(250), HWND(), {}, 0), -1);
    EXPECT_EQ(PvLoadScreen(module.get(), 250, HWND(), {}), 0);
}

TEST(TemplateDialog, ScreenFromAModuleGetsItsTagsFromTheFieldList) {
    ResourceModuleWriter writer;
    // The dialog and its field list share the id 219 under different resource types, and that
    // common id is how the load finds the tags.
    writer.Add(RT_DIALOG, ResourceId(219), SerializeDialogTemplate(SampleTemplate()));
    // count 2; field 102 with a tag; field 104 with an empty tag; one skipped byte each.
    std::vector<std::uint8_t> list = {2, 0, 102, 0};
    for (char c : std::string("@LIMIT(30) @HELP(City)")) list.push_back(static_cast<std::uint8_t>(c));
    // The first zero ends the tag of 102 and the second is the skipped byte; 104, 0 is the next
    // id, and the last two zeros are its empty tag's terminator and skipped byte.
    list.insert(list.end(), {0, 0, 104, 0, 0, 0});
    writer.Add(RT_RCDATA, ResourceId(219), list);
    std::string error;
    auto module = ResourceModule::FromBytes(writer.Serialize(), &error);
    ASSERT_NE(module, nullptr) << error;
    const PVSCREEN screen = PvLoadScreen(module.get(), 219, HWND(), {});
    ASSERT_NE(screen, 0);
    EXPECT_EQ(PvGetFieldTag(screen, 102), "@LIMIT(30) @HELP(City)");
    EXPECT_EQ(PvGetFieldTag(screen, 104), "");
    PvEndScreen(screen, IDCANCEL);
    RunQueue();
}

}  // namespace
