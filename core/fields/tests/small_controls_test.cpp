// The percentage bar, the icon list box and the information dialog.

#include "core/event_sounds.h"
#include "core/fields/dialog_items.h"
#include "core/fields/icon_list_box.h"
#include "core/fields/info_page_dialog.h"
#include "core/fields/percentage_bar.h"
#include "core/fields/tests/control_window_fixture.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using ParentWindowTest = ControlWindowTest;

// ---- Percentage bar ----

struct BarCase {
    // Percent and pixels agree because the bar is made 100 pixels wide: 31 fills columns 0 to 30.
    int value;
    int filled;      // pixels of colour from the left of a 100-pixel bar
    QRgb colour;
    bool showsText;  // the number is written inside the coloured part
};

class PercentageBarPaint : public ParentWindowTest, public ::testing::WithParamInterface<BarCase> {};

// Draws the bar and reads its pixels back. The number itself is not read: pixels in the filled
// part that differ from the fill colour are taken for it, and right of the fill every pixel must
// have the window's colour.
TEST_P(PercentageBarPaint, FillsItsShareInTheValuesColourAndWritesTheNumberWhenThereIsRoom) {
    const BarCase& c = GetParam();
    PercentageBar bar;
    // The right and bottom edges lie outside a RECT, so 10 to 110 is 100 pixels wide.
    ASSERT_TRUE(bar.Create(holder_, RECT{10, 10, 110, 30}, 900));
    ASSERT_EQ(bar.SetPercent(c.value), 1);
    const QImage image = Shown(bar.GetSafeHwnd());
    ASSERT_EQ(image.width(), 100);
    const QRgb window = ToQColor(GetSysColor(COLOR_WINDOW)).rgb();

    int otherInColoured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < c.filled; ++x) otherInColoured += image.pixel(x, y) != c.colour;
        for (int x = c.filled; x < 100; ++x) ASSERT_EQ(image.pixel(x, y), window) << "at " << x << "," << y;
    }
    // A bar filled in a wrong colour would also count as having other pixels and could pass for
    // one with text; the corner, which the number does not reach, tells them apart. At 0 percent
    // the corner is background.
    if (c.filled > 0) EXPECT_EQ(image.pixel(0, 0), c.colour);
    EXPECT_EQ(otherInColoured > 0, c.showsText);
}

// The values 49 and 50 fix the change from yellow to green exactly; the change from red to yellow
// is held between 19 and 25, and the width needed for the number between 25 and 31.
INSTANTIATE_TEST_SUITE_P(Values, PercentageBarPaint,
                         ::testing::Values(BarCase{0, 0, qRgb(255, 0, 0), false},
                                           BarCase{19, 19, qRgb(255, 0, 0), false},
                                           BarCase{25, 25, qRgb(255, 255, 0), false},
                                           BarCase{31, 31, qRgb(255, 255, 0), true},
                                           BarCase{49, 49, qRgb(255, 255, 0), true},
                                           BarCase{50, 50, qRgb(0, 255, 0), true},
                                           BarCase{100, 100, qRgb(0, 255, 0), true}));

TEST(PercentageBar, ValuesOutsideZeroToHundredAreRefusedAndTheOldValueKept) {
    PercentageBar bar;  // no window: the value is still kept
    ASSERT_EQ(bar.SetPercent(40), 1);
    EXPECT_EQ(bar.SetPercent(101), 0);
    EXPECT_EQ(bar.SetPercent(-1), 0);
    EXPECT_EQ(bar.GetPercent(), 40);
    // Both ends of the range are themselves valid.
    EXPECT_EQ(bar.SetPercent(100), 1);
    EXPECT_EQ(bar.SetPercent(0), 1);
    EXPECT_EQ(bar.GetPercent(), 0);
}

// ---- Icon list box ----

class IconListBoxTest : public ParentWindowTest {
protected:
    void SetUp() override {
        ParentWindowTest::SetUp();
        // With an owner-drawn style the list box leaves the drawing of its rows to the handler of
        // its draw messages.
        list_ = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWFIXED, 5, 5, 200,
                               150, holder_, 77);
        ASSERT_TRUE(list_);
        // The count belongs to the class and not to one box, so the tests compare with the number
        // at the start instead of with 0.
        recordsBefore_ = IconListBox::RecordsInUse();
    }
    HWND list_;
    int recordsBefore_ = 0;
};

TEST_F(IconListBoxTest, ItemsCarryTheirTextAndIconInRowsOf36) {
    IconListBox box;
    ASSERT_TRUE(box.Attach(list_));
    HICON icon = LoadStandardIcon(IDI_APPLICATION);
    // The answer is the index of the new item; an item may also come without an icon, as the next
    // one does.
    EXPECT_EQ(box.AddItem("Picture", icon), 0);
    EXPECT_EQ(box.AddItem("Document", nullptr), 1);
    ASSERT_NE(box.GetItem(1), nullptr);
    EXPECT_EQ(box.GetItem(0)->text, "Picture");
    EXPECT_EQ(box.GetItem(0)->icon, icon);
    EXPECT_EQ(box.GetItem(2), nullptr);
    EXPECT_EQ(SendMessage(list_, LB_GETITEMHEIGHT, 0, 0), IconListBox::kItemHeight);

    // The text stands 40 pixels in; the first row is drawn on the control.
    const QImage image = Shown(list_);
    // Two rows of 36 pixels end at 72, far above the bottom of a list 150 high, so this corner
    // shows bare background.
    const QRgb background = image.pixel(image.width() - 5, image.height() - 5);
    int inked = 0;
    for (int y = 2; y < 34; ++y)
        for (int x = IconListBox::kTextIndent; x < 150; ++x) inked += image.pixel(x, y) != background;
    EXPECT_GT(inked, 0);
}

TEST_F(IconListBoxTest, RecordsGoWithTheirItemsAndWithTheBox) {
    {
        IconListBox box;
        ASSERT_TRUE(box.Attach(list_));
        box.AddItem("one", nullptr);
        box.AddItem("two", nullptr);
        box.AddItem("three", nullptr);
        EXPECT_EQ(IconListBox::RecordsInUse(), recordsBefore_ + 3);
        // The list box answers how many items are left. The record of "two" must go with it, and
        // "three" moves up to index 1.
        EXPECT_EQ(SendMessage(list_, LB_DELETESTRING, 1, 0), 2);
        EXPECT_EQ(IconListBox::RecordsInUse(), recordsBefore_ + 2);
        EXPECT_EQ(box.GetItem(1)->text, "three");
        // An index past the end deletes nothing, so no record may be freed for it.
        EXPECT_EQ(SendMessage(list_, LB_DELETESTRING, 7, 0), LB_ERR);
        EXPECT_EQ(IconListBox::RecordsInUse(), recordsBefore_ + 2);
        SendMessage(list_, LB_RESETCONTENT, 0, 0);
        EXPECT_EQ(IconListBox::RecordsInUse(), recordsBefore_);
        // One item is left in place so that the box's destructor has a record to free while the
        // list window still exists.
        box.AddItem("four", nullptr);
    }
    EXPECT_EQ(IconListBox::RecordsInUse(), recordsBefore_);
}

// A full list box refuses the item: its record must not be left allocated.
TEST_F(IconListBoxTest, AnItemAFullBoxRefusesLeavesNoRecord) {
    IconListBox box;
    ASSERT_TRUE(box.Attach(list_));
    // The new procedure needs the old one, which is known only when SubclassWindow returns. The
    // shared holder is filled in then, and the lambda's copy keeps it alive as long as the
    // procedure.
    auto previous = std::make_shared<WindowProcedure>();
    *previous = SubclassWindow(list_, [previous](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == LB_ADDSTRING) return -2;  // out of space
        return CallWindowProc(*previous, w, m, wp, lp);
    });
    // The list box's own error code is passed on to the caller instead of an index.
    EXPECT_EQ(box.AddItem("too many", nullptr), -2);
    EXPECT_EQ(IconListBox::RecordsInUse(), recordsBefore_);
    EXPECT_EQ(SendMessage(list_, LB_GETCOUNT, 0, 0), 0);
}

// ---- Information dialog ----

DialogTemplate InfoTemplate() {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 160;
    t.cy = 60;
    t.caption = "About this page";
    // The tests press these buttons by id, so both ids must be in the template.
    const DialogControl more =
        DialogItem(kMoreInformationButton, "BUTTON", "More Information", WS_TABSTOP, 5, 40, 70, 14);
    const DialogControl close = DialogItem(IDCANCEL, "BUTTON", "Close", WS_TABSTOP, 85, 40, 70, 14);
    t.controls = {more, close};
    return t;
}

struct InfoCase {
    int button;
    int result;
    bool moreInformation;
};

class InfoPageDialogEnd : public ::testing::TestWithParam<InfoCase> {};

TEST_P(InfoPageDialogEnd, MoreInformationIsAskedOnlyByItsButton) {
    const InfoCase& c = GetParam();
    InfoPageDialog dialog(InfoTemplate());
    // DoModal does not return until the dialog ends, so the click is queued beforehand and runs
    // inside the dialog's own loop.
    QTimer::singleShot(0, [&] { SendCommand(HWND(&dialog), c.button, BN_CLICKED, dialog.GetDlgItem(c.button)); });
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(dialog.MoreInformation(), c.moreInformation);
}

INSTANTIATE_TEST_SUITE_P(Buttons, InfoPageDialogEnd,
                         ::testing::Values(InfoCase{kMoreInformationButton, IDOK, true},
                                           InfoCase{IDCANCEL, IDCANCEL, false}));

TEST(InfoPageDialog, HelpBeepsAndIsLeftUnanswered) {
    int beeps = 0;
    // The second function counts the beeps in place of sounding them.
    SetSoundOutput({[](const QString&) { return true; }, [&] { ++beeps; }});
    InfoPageDialog dialog(InfoTemplate());
    // Starts at a value other than the expected 0, so a message that was never sent would show.
    int answer = -1;
    QTimer::singleShot(0, [&] {
        answer = static_cast<int>(SendMessage(HWND(&dialog), WM_COMMANDHELP, 0, 0));
        // Help leaves the dialog open; without this command DoModal would not return.
        SendCommand(HWND(&dialog), IDCANCEL, BN_CLICKED, HWND());
    });
    dialog.DoModal();
    // The output refers to the local `beeps`, so it must be replaced before the test returns.
    SetSoundOutput({});
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(dialog.MoreInformation());
}

}  // namespace
