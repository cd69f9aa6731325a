// The wizard bar's owner-drawn buttons and the picture button.

#include "core/fields/owner_draw_control.h"
#include "core/fields/tests/control_window_fixture.h"
#include "platform/resources/dialog_template.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/timers.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A COLORREF holds blue in its high byte, so 0x80FFFF is full red and green with half blue. The
// paler 0xB0FFFF starts at 16 bits.
TEST(LitPanelColour, LightYellowByDisplayDepth) {
    const std::pair<int, COLORREF> cases[] = {{4, 0x80FFFF}, {8, 0x80FFFF}, {16, 0xB0FFFF}, {24, 0xB0FFFF}, {32, 0xB0FFFF}};
    for (const auto& [bits, colour] : cases) EXPECT_EQ(LitPanelColour(bits), colour) << bits << " bits";
}

// Pressed wins over focused: a state with both bits set still shows the pressed picture.
TEST(BitmapButton, PictureByState) {
    const std::pair<UINT, int> cases[] = {{0, BitmapButton::kIdle},
                                          {ODS_SELECTED, BitmapButton::kPressed},
                                          {ODS_SELECTED | ODS_FOCUS, BitmapButton::kPressed},
                                          {ODS_FOCUS, BitmapButton::kFocused},
                                          {ODS_DISABLED, BitmapButton::kDisabled}};
    for (const auto& [state, image] : cases) EXPECT_EQ(BitmapButton::ImageForState(state), image) << state;
}

constexpr int kWidth = 120;
constexpr int kHeight = 26;
constexpr COLORREF kFace = RGB(200, 210, 220);

// A wizard bar with two owner-drawn buttons, and the program's resource module
// (the buttons' small icons).
class WizardButtonTest : public ControlWindowTest {
protected:
    // The base class makes holder_, which serves as the bar. The module is installed before a test
    // calls SetLook, because the buttons' icons are loaded from it.
    void SetUp() override {
        ControlWindowTest::SetUp();
        bar_ = holder_;
        std::string error;
        module_ = ResourceModule::Load(std::string(CRV_PROGRAM_DIR) + "/KVRES32.res", &error);
        ASSERT_TRUE(module_) << error;
        previousModule_ = SetDialogResourceModule(module_.get());
        // The buttons stand 30 apart and are 26 high, at y = 5 and y = 35, so they do not overlap.
        for (int id : {201, 202}) {
            ASSERT_TRUE(CreateWindowEx(0, "BUTTON", "Letter", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 5,
                                       5 + (id - 201) * 30, kWidth, kHeight, bar_, id));
        }
    }
    // The previous module goes back in before module_ is freed with the fixture; otherwise the
    // dialog code would keep a pointer to a destroyed module.
    void TearDown() override {
        SetDialogResourceModule(previousModule_);
        ControlWindowTest::TearDown();
    }
    // Needs a picture that exists, since the result of GetImage is dereferenced unchecked; call
    // SetLook first.
    static QImage Picture(const BitmapButton& button, int image) { return button.GetImage(image)->image; }

    std::unique_ptr<ResourceModule> module_;
    const ResourceModule* previousModule_ = nullptr;
    HWND bar_;
};

TEST_F(WizardButtonTest, FourPicturesFramedByState) {
    OwnerDrawControl button;
    // The null caption makes the control take the window's own text, "Letter" from SetUp.
    ASSERT_TRUE(button.SetLook(bar_, 201, 0, -12, 400, "Sans", nullptr, 0, RGB(0, 0, 128), kFace));
    EXPECT_EQ(button.Caption(), "Letter") << "the button's own text";
    const QRgb face = ToQColor(kFace).rgb();
    const QRgb lit = ToQColor(LitPanelColour(32)).rgb();
    // A point right of the caption, inside the innermost panel.
    const int x = kWidth - 8, y = kHeight / 2;
    // Idle and disabled show the bare face colour in both places, so they have no visible outer
    // frame. Pressed and focused share the lit panel and differ in the grey of their top edge.
    struct {
        int image;
        QRgb inside, topEdge;
    } cases[] = {{BitmapButton::kIdle, face, face},
                 {BitmapButton::kPressed, lit, 0xFF808080u},
                 {BitmapButton::kFocused, lit, 0xFFC0C0C0u},
                 {BitmapButton::kDisabled, face, face}};
    for (const auto& [image, colour, topEdge] : cases) {
        ASSERT_NE(button.GetImage(image), nullptr);
        const QImage picture = Picture(button, image);
        EXPECT_EQ(picture.size(), QSize(kWidth, kHeight));
        // Setting the alpha byte on the picture's side makes the comparison one of colours alone.
        EXPECT_EQ(picture.pixel(x, y) | 0xFF000000u, colour) << "picture " << image;
        EXPECT_EQ(picture.pixel(kWidth / 2, 0) | 0xFF000000u, topEdge) << "outer frame of picture " << image;
        EXPECT_EQ(picture.pixel(0, 0) | 0xFF000000u, face) << "rounded corner of picture " << image;
    }
    // The idle icon (resource 379) stands at x = 5, centred vertically.
    EXPECT_EQ(Picture(button, BitmapButton::kIdle).pixel(5 + 3, y) | 0xFF000000u, 0xFF008000u);
}

TEST_F(WizardButtonTest, SecondLookReplacesPicturesBrushAndFont) {
    OwnerDrawControl button;
    ASSERT_TRUE(button.SetLook(bar_, 201, 1, -12, 700, "Sans", "Fax", 0, 0, 0));
    // The same object is set up a second time on the same button. Weight 400 and the new brush
    // colour below can come only from this call, as the first asked for 700 and 0.
    ASSERT_TRUE(button.SetLook(bar_, 201, 1, -12, 400, "Sans", "Memo", 0, 0, kFace));
    LOGFONT font;
    ASSERT_EQ(GetObject(button.Font(), sizeof font, &font), static_cast<int>(sizeof font));
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(button.BackgroundBrush()->colour, kFace);
    EXPECT_EQ(button.Caption(), "Memo");
    // The four pictures must be live bitmaps after the swap, not handles left over from the first
    // look.
    for (int image = 0; image < 4; ++image)
        EXPECT_TRUE(GdiObject::IsLive(button.GetImage(image), GdiObject::Kind::Bitmap)) << image;
    EXPECT_FALSE(button.SetLook(bar_, 999, 0, 0, 0, nullptr, "x", 0, 0, 0)) << "no such button";
}

// A new caption drawn over the old pictures would leave both texts on them.
TEST_F(WizardButtonTest, NewCaptionLeavesNothingOfTheOld) {
    // The second button is the reference: same size and look, but it has only ever carried "Go". A
    // remnant of the long first caption would make the pictures differ.
    OwnerDrawControl changed, fresh;
    ASSERT_TRUE(changed.SetLook(bar_, 201, 0, -12, 400, "Sans", "Mail merge letter", 0, 0, kFace));
    changed.SetCaption("Go");
    ASSERT_TRUE(fresh.SetLook(bar_, 202, 0, -12, 400, "Sans", "Go", 0, 0, kFace));
    for (int image = 0; image < 4; ++image)
        EXPECT_EQ(Picture(changed, image), Picture(fresh, image)) << "picture " << image;
}

TEST_F(WizardButtonTest, LongCaptionIsCutAtTheTextAreasEdgeOnOneLine) {
    OwnerDrawControl button;
    ASSERT_TRUE(button.SetLook(bar_, 201, 0, -12, 400, "Sans",
                               "A caption far longer than any button of the wizard bar", 0, 0, kFace));
    const QImage picture = Picture(button, BitmapButton::kIdle);
    const RECT area = button.TextArea(BitmapButton::kIdle);
    const QRgb face = ToQColor(kFace).rgb();
    // Counts pixels that are not face colour in the last ten columns of the text area. Without it,
    // a caption that was missing or cut far too early would pass too.
    int inkNearEdge = 0;
    for (int y = 0; y < kHeight; ++y) {
        // Right of the text area no pixel may differ from the face colour, on any row.
        for (int x = area.right; x < kWidth; ++x) ASSERT_EQ(picture.pixel(x, y) | 0xFF000000u, face) << x << "," << y;
        for (int x = area.right - 10; x < area.right; ++x) inkNearEdge += (picture.pixel(x, y) | 0xFF000000u) != face;
    }
    EXPECT_GT(inkNearEdge, 0) << "the text runs up to the edge";
}

TEST_F(WizardButtonTest, HoverTakesTheFocusAndTheTimerRunsTheButtonOnce) {
    OwnerDrawControl button;
    ASSERT_TRUE(button.SetLook(bar_, 201, 0, -12, 400, "Sans", "Letter", 0, 0, 0));
    int runs = 0;
    button.SetRunFocusedButton([&] { ++runs; });
    HWND self = button.GetSafeHwnd();
    SendMessage(self, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    // The focus is looked at after the queue has run, so a change of focus that is posted has been
    // carried out.
    RunQueue();
    ASSERT_EQ(GetFocus(), self);
    // The timer message is sent directly, so the test does not wait for the real interval.
    SendMessage(self, WM_TIMER, kWizardFocusTimer, 0);
    EXPECT_EQ(runs, 1);
    // KillTimer answers false when there is no such timer, which shows that the handler had
    // already stopped it.
    EXPECT_FALSE(KillTimer(self, kWizardFocusTimer)) << "stopped after firing";
    SendMessage(self, WM_TIMER, 99, 0);
    EXPECT_EQ(runs, 1) << "another timer is not the focus timer";

    // Moving the focus away and back starts the timer afresh; it then has to be gone once the
    // other button takes the focus.
    SetFocus(GetDlgItem(bar_, 202));
    SetFocus(self);
    RunQueue();
    SetFocus(GetDlgItem(bar_, 202));
    RunQueue();
    EXPECT_FALSE(KillTimer(self, kWizardFocusTimer)) << "losing the focus stops it";
}

// Sends a real Qt mouse move with no button held, instead of WM_MOUSEMOVE, and so covers the step
// from Qt event to window message as well. The focus starts on the other button, so it has to
// move.
TEST_F(WizardButtonTest, TheMousePassingOverAButtonFocusesIt) {
    OwnerDrawControl button;
    ASSERT_TRUE(button.SetLook(bar_, 202, 0, -12, 400, "Sans", "Fax", 0, 0, 0));
    SetFocus(GetDlgItem(bar_, 201));
    RunQueue();
    QWidget* widget = button.GetSafeHwnd().widget();
    const QPointF at(20, 10);
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    RunQueue();
    EXPECT_EQ(GetFocus(), button.GetSafeHwnd());
}

TEST_F(WizardButtonTest, PicturesFromResourcesSizeTheButton) {
    OwnerDrawControl button;
    // A resource number of 0 means no picture for that state, here the focused one. The button
    // shrinks from 120 by 26 to the 12 by 12 of its picture.
    ASSERT_TRUE(button.Attach(bar_, 201, ResourceId(379), 378, 0, 377, 1));
    EXPECT_NE(button.GetImage(BitmapButton::kPressed), nullptr);
    EXPECT_EQ(button.GetImage(BitmapButton::kFocused), nullptr);
    RECT client;
    GetClientRect(button.GetSafeHwnd(), &client);
    EXPECT_EQ(client.right, 12);
    EXPECT_EQ(client.bottom, 12);
}

TEST_F(WizardButtonTest, PictureButtonLoadsABitmapFile) {
    QTemporaryDir dir;
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    const QString path = dir.filePath("logo.bmp");
    ASSERT_TRUE(image.save(path, "BMP"));
    ImageStatic picture;
    ASSERT_TRUE(picture.Attach(GetDlgItem(bar_, 202)));
    // The missing file is tried first, while the control is still empty, so the null picture below
    // shows that a failed load puts nothing in its place.
    EXPECT_EQ(picture.LoadBitmapFile(dir.filePath("missing.bmp").toStdString()), 0);
    EXPECT_EQ(picture.GetImage(BitmapButton::kIdle), nullptr);
    EXPECT_EQ(picture.LoadBitmapFile(path.toStdString()), 1);
    ASSERT_NE(picture.GetImage(BitmapButton::kIdle), nullptr);
    EXPECT_EQ(picture.GetImage(BitmapButton::kIdle)->image.size(), QSize(20, 10));
}

}  // namespace
