// The common controls from dialog templates: each answers its messages and tells
// its parent; a template naming an unknown class fails with the class's name.

#include "platform/ui/common_controls.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_classes.h"

#include <QBuffer>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps the two fields the tests compare as copies, since the NMHDR a notification points to need
// not outlive the message.
struct Notice {
    UINT code;
    std::uintptr_t id;
};
// Globals, because the window procedure is a plain function with no test object to write to. SetUp
// resets all three.
std::vector<Notice> g_notices;
std::vector<std::pair<UINT, WPARAM>> g_scrolls;
// The host's answer to every WM_NOTIFY. Nonzero makes it refuse a tab change announced by
// TCN_SELCHANGING.
LRESULT g_veto = 0;

// Parent of the controls under test. It records notifications and answers them itself, while
// scroll messages are recorded and still go on to the default handling.
LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        g_notices.push_back({header->code, header->idFrom});
        return g_veto;
    }
    if (message == WM_VSCROLL || message == WM_HSCROLL) g_scrolls.emplace_back(message, wParam);
    return DefWindowProc(window, message, wParam, lParam);
}

// A visible child control of 60 by 20 units. The position is left at its default, as no test here
// checks the layout.
DialogControl Control(int id, const char* className, UINT style = 0) {
    DialogControl c;
    c.id = id;
    c.class_name = className;
    c.style = WS_CHILD | WS_VISIBLE | style;
    c.cx = 60;
    c.cy = 20;
    return c;
}

class CommonControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_notices.clear();
        g_scrolls.clear();
        g_veto = 0;
        WNDCLASS wc;
        wc.lpszClassName = "TestControlHost";
        wc.lpfnWndProc = &HostProc;
        // The class has to be registered before CreateWindowEx can find it by name.
        ASSERT_TRUE(RegisterClass(wc));
        host_ = CreateWindowEx(0, "TestControlHost", "", WS_VISIBLE, 0, 0, 400, 300, HWND());
        ASSERT_TRUE(host_);
    }
    void TearDown() override {
        // The window goes before its class is unregistered, and takes the controls built into it
        // along.
        delete host_.widget();
        UnregisterClass("TestControlHost");
    }
    // Builds the template's controls into the host window.
    bool Populate(std::vector<DialogControl> controls, std::string* error) {
        DialogTemplate t;
        t.cx = 200;
        t.cy = 150;
        t.controls = std::move(controls);
        // The host is the parent of the new controls, which is how their notifications reach
        // HostProc.
        return PopulateDialog(host_.widget(), t, error);
    }
    HWND host_;
};

TEST_F(CommonControlsTest, TemplateWithEveryNewControlLoadsAndAnUnknownClassIsNamed) {
    std::string error;
    ASSERT_TRUE(Populate({Control(1, "SysTabControl32"), Control(2, "SysTreeView32"), Control(3, "SysAnimate32"),
                          Control(4, "msctls_progress32"), Control(5, "msctls_updown32"), Control(6, "EDIT")},
                         &error))
        << error;
    for (int id = 1; id <= 5; ++id) EXPECT_TRUE(GetDlgItem(host_, id)) << id;

    // A widget of its own keeps the failing build away from the host. A valid EDIT comes before
    // the unknown class, so the build fails partway, and deleting the widget frees whatever it had
    // already made.
    QWidget* other = new QWidget;
    DialogTemplate bad;
    bad.controls = {Control(1, "EDIT"), Control(2, "SysNoSuchControl32")};
    EXPECT_FALSE(PopulateDialog(other, bad, &error));
    EXPECT_NE(error.find("SysNoSuchControl32"), std::string::npos) << error;
    delete other;
}

TEST_F(CommonControlsTest, StaticsShowTheirIconOrBitmapInsteadOfItsName) {
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(QColor(20, 40, 200));
    // Encodes the picture in the given image format, so the resource module below holds real ICO
    // and BMP data.
    auto bytes = [&](const char* format) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(picture.save(&buffer, format)) << format;
        return std::vector<std::uint8_t>(data.begin(), data.end());
    };
    ResourceModuleWriter writer;
    // The icon is filed under a name and the bitmap under a number, to cover both ways a static
    // can refer to its picture.
    writer.Add(RT_GROUP_ICON, ResourceId::Named("APPICON"), bytes("ICO"));
    writer.Add(RT_BITMAP, ResourceId(12), bytes("BMP"));
    auto module = ResourceModule::FromBytes(writer.Serialize(), nullptr);
    ASSERT_TRUE(module);
    const ResourceModule* previous = SetDialogResourceModule(module.get());
    DialogControl icon = Control(20, "STATIC", SS_ICON);
    icon.text = "APPICON";
    DialogControl bitmap = Control(21, "STATIC", SS_BITMAP);
    // A "#" followed by digits is the Windows notation for a numeric resource id, so this finds
    // the bitmap stored as 12.
    bitmap.text = "#12";
    std::string error;
    const bool built = Populate({icon, bitmap}, &error);
    // Put back before the assertion, which leaves the test on failure; otherwise the dialogs would
    // keep a pointer to a module that is destroyed with this test.
    SetDialogResourceModule(previous);
    ASSERT_TRUE(built) << error;
    for (int id : {20, 21}) {
        auto* label = qobject_cast<QLabel*>(GetDlgItem(host_, id).widget());
        ASSERT_NE(label, nullptr) << id;
        EXPECT_TRUE(label->text().isEmpty()) << id;
        const QImage shown = label->pixmap().toImage();
        ASSERT_FALSE(shown.isNull()) << id;
        // The picture is one solid colour, so a single pixel well inside it is enough to show that
        // the right image arrived.
        EXPECT_EQ(shown.pixelColor(5, 5).rgb(), QColor(20, 40, 200).rgb()) << id;
    }
}

TEST_F(CommonControlsTest, TabControlKeepsItsTabsAndAsksBeforeChanging) {
    std::string error;
    ASSERT_TRUE(Populate({Control(10, "SysTabControl32")}, &error)) << error;
    HWND tabs = GetDlgItem(host_, 10);
    for (const char* label : {"General", "Notes", "Extra"}) {
        TCITEM item;
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<char*>(label);
        // The count before each insertion gives the values 100, 101 and 102, so tab 1 must later
        // return 101 with its text.
        item.lParam = 100 + SendMessage(tabs, TCM_GETITEMCOUNT);
        // Index 99 lies past the end, so each tab is appended and the labels keep their order.
        SendMessage(tabs, TCM_INSERTITEM, 99, reinterpret_cast<LPARAM>(&item));
    }
    EXPECT_EQ(SendMessage(tabs, TCM_GETITEMCOUNT), 3);
    char text[8];
    TCITEM item;
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text;
    // Tells the control how much room the buffer has: 8 bytes, of which "Notes" and its terminator
    // take 6.
    item.cchTextMax = sizeof text;
    ASSERT_EQ(SendMessage(tabs, TCM_GETITEM, 1, reinterpret_cast<LPARAM>(&item)), 1);
    EXPECT_STREQ(text, "Notes");
    EXPECT_EQ(item.lParam, 101);
    // The answer is the tab selected before, which is 0 because the first tab inserted became the
    // current one.
    EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, 2), 0);
    EXPECT_TRUE(g_notices.empty()) << "the program's own change is not notified";

    // A click: TCN_SELCHANGING first; a nonzero answer keeps the tab.
    auto* bar = static_cast<QTabBar*>(tabs.widget());
    // Gives the bar the size its tabs ask for, so the centre of tab 0 is a point a click can hit.
    bar->resize(bar->sizeHint());
    const QPoint first = bar->tabRect(0).center();
    g_veto = 1;
    QMouseEvent press(QEvent::MouseButtonPress, first, bar->mapToGlobal(first), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL), 2);
    g_veto = 0;
    // The same press again, now allowed. The refused click left one TCN_SELCHANGING; this one adds
    // another and then TCN_SELCHANGE, three notices in all.
    QCoreApplication::sendEvent(bar, &press);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL), 0);
    ASSERT_EQ(g_notices.size(), 3u);
    EXPECT_EQ(g_notices[0].code, TCN_SELCHANGING);
    EXPECT_EQ(g_notices[1].code, TCN_SELCHANGING);
    EXPECT_EQ(g_notices[2].code, TCN_SELCHANGE);
    EXPECT_EQ(g_notices[2].id, 10u);
}

TEST_F(CommonControlsTest, TreeViewChecksItsItemHandles) {
    std::string error;
    ASSERT_TRUE(Populate({Control(11, "SysTreeView32")}, &error)) << error;
    HWND tree = GetDlgItem(host_, 11);
    // Appends an item as the last child of the given parent and returns its handle, or null if the
    // control refuses the parent.
    auto insert = [&](HTREEITEM parent, const char* text, LPARAM value) {
        TVINSERTSTRUCT is;
        is.hParent = parent;
        is.hInsertAfter = TVI_LAST;
        is.item.mask = TVIF_TEXT | TVIF_PARAM;
        is.item.pszText = const_cast<char*>(text);
        is.item.lParam = value;
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&is)));
    };
    HTREEITEM inbox = insert(TVI_ROOT, "Inbox", 1);
    HTREEITEM sent = insert(TVI_ROOT, "Sent", 2);
    // The tree is now Inbox with Old below it, then Sent, so each relation asked for below has
    // exactly one right answer.
    HTREEITEM child = insert(inbox, "Old", 3);
    ASSERT_TRUE(inbox && sent && child);
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT), 3);
    EXPECT_EQ(SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(inbox)), reinterpret_cast<LRESULT>(sent));
    EXPECT_EQ(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(inbox)), reinterpret_cast<LRESULT>(child));
    EXPECT_EQ(SendMessage(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(child)), reinterpret_cast<LRESULT>(inbox));

    g_notices.clear();
    // Unlike the tab control, the tree notifies its parent of a selection made by message too.
    EXPECT_EQ(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(sent)), 1);
    ASSERT_FALSE(g_notices.empty());
    EXPECT_EQ(g_notices.back().code, TVN_SELCHANGED);

    g_notices.clear();
    // Sent is the selected item by now, so deleting Inbox moves no selection and the two deletion
    // notices stand alone.
    EXPECT_EQ(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(inbox)), 1);
    EXPECT_EQ(g_notices.size(), 2u) << "TVN_DELETEITEM for the item and its child";
    // A deleted item, or a value that never was an item, is refused.
    TVITEM get;
    get.mask = TVIF_PARAM;
    // Old was deleted together with its parent, so this handle is stale although the test never
    // deleted it by name.
    get.hItem = child;
    EXPECT_EQ(SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&get)), 0);
    // A made-up parent handle must give null and add nothing, which leaves Sent as the one item
    // counted.
    EXPECT_EQ(insert(reinterpret_cast<HTREEITEM>(std::intptr_t(0x1234)), "Lost", 4), nullptr);
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT), 1);
}

TEST_F(CommonControlsTest, ProgressAnimationAndSpinAnswerTheirMessages) {
    std::string error;
    ASSERT_TRUE(Populate({Control(12, "msctls_progress32"), Control(13, "SysAnimate32"),
                          Control(14, "msctls_updown32", UDS_SETBUDDYINT), Control(15, "EDIT")},
                         &error))
        << error;
    HWND progress = GetDlgItem(host_, 12);
    // The answer is the range in force before the call, low word first: 0 to 100 until the test
    // sets 0 to 20.
    EXPECT_EQ(SendMessage(progress, PBM_SETRANGE, 0, MAKELPARAM(0, 20)), MAKELPARAM(0, 100));
    SendMessage(progress, PBM_SETSTEP, 8);
    struct Step {
        int expected;
    };
    // Steps of 8 give 8, 16 and then 24. The range 0 to 20 has 21 positions, so 24 wraps round to
    // 24 - 21 = 3.
    for (const Step& s : {Step{8}, Step{16}, Step{3}})  // past 20 it starts again from the minimum
    {
        SendMessage(progress, PBM_STEPIT);
        EXPECT_EQ(SendMessage(progress, PBM_GETPOS), s.expected);
    }
    // Returns the position before the call, the 3 left by the last step. The 50 asked for is cut
    // to the upper limit of 20.
    EXPECT_EQ(SendMessage(progress, PBM_SETPOS, 50), 3);
    EXPECT_EQ(SendMessage(progress, PBM_GETPOS), 20) << "kept within the range";

    HWND animation = GetDlgItem(host_, 13);
    auto* busy = static_cast<QProgressBar*>(animation.widget());
    EXPECT_EQ(SendMessage(animation, ACM_PLAY, 0xFFFF), 0) << "nothing opened";
    // Playing is refused until something has been opened, so the same ACM_PLAY that gave 0 above
    // gives 1 after this.
    EXPECT_EQ(SendMessage(animation, ACM_OPEN, 0, 161), 1);
    EXPECT_EQ(SendMessage(animation, ACM_PLAY, 0xFFFF), 1);
    // QProgressBar shows its busy indicator when minimum and maximum are both 0; stopping has to
    // give it a real range again.
    EXPECT_EQ(busy->maximum(), 0) << "a busy bar while playing";
    SendMessage(animation, ACM_STOP);
    EXPECT_NE(busy->maximum(), 0);

    HWND spin = GetDlgItem(host_, 14);
    HWND buddy = GetDlgItem(host_, 15);
    SendMessage(spin, UDM_SETBUDDY, static_cast<WPARAM>(HandleToParam(buddy)));
    // The low word is the upper limit and the high word the lower one, so this sets 1 to 3.
    SendMessage(spin, UDM_SETRANGE, 0, MAKELPARAM(3, 1));
    // One below the top: the first click reaches 3 and the second has nowhere to go.
    SendMessage(spin, UDM_SETPOS, 0, MAKELPARAM(2, 0));
    // The first tool button inside the control is the one that counts up.
    QToolButton* up = spin.widget()->findChildren<QToolButton*>().at(0);
    up->click();
    EXPECT_EQ(LOWORD(SendMessage(spin, UDM_GETPOS)), 3);
    EXPECT_EQ(GetWindowText(buddy), "3");
    up->click();  // at the top without UDS_WRAP: nothing
    // The click from 2 to 3 gives one UDN_DELTAPOS and one scroll message. The click at the top
    // adds neither, and the text written to the buddy field brings no notice either.
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].code, UDN_DELTAPOS);
    ASSERT_EQ(g_scrolls.size(), 1u);
    EXPECT_EQ(g_scrolls[0].first, UINT(WM_VSCROLL));
    EXPECT_EQ(LOWORD(g_scrolls[0].second), SB_THUMBPOSITION);
    // The scroll message carries its kind in the low word of wParam and the new position in the
    // high word.
    EXPECT_EQ(HIWORD(g_scrolls[0].second), 3);
}

}  // namespace
