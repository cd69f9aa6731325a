// The bitmap pair and the picture control.

#include "core/fields/bitmap_pair.h"
#include "core/fields/dib_static.h"
#include "core/fields/tests/control_window_fixture.h"
#include "platform/resources/dialog_template.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr QRgb kMagenta = 0xFFFF00FF;  // the transparent colour of the bitmaps below
// The same magenta as kMagenta in the other byte order: QRgb holds alpha, red, green, blue, while
// COLORREF has blue above red. Change both together.
constexpr COLORREF kTransparent = RGB(255, 0, 255);

// A picture of `size` in `fill`, with a magenta border of `border` pixels.
QImage Picture(int width, int height, QRgb fill, int border = 0) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kMagenta);
    // Paints from `border` up to size minus border: 8 by 8 with a border of 2 fills columns and
    // rows 2 to 5, a 4 by 4 square. A border of 0 leaves no magenta.
    for (int y = border; y < height - border; ++y)
        for (int x = border; x < width - border; ++x) image.setPixel(x, y, fill);
    return image;
}

// Qt writes a complete BMP file into the buffer, file header included, and the resource writer is
// given it in that form.
std::vector<uint8_t> BmpBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A resource module of test bitmaps, the program's module while a test runs.
class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResourceModuleWriter writer;
        writer.Add(RT_BITMAP, 501, BmpBytes(Picture(8, 8, 0xFF0000FF, 2)));     // blue 4x4 in magenta
        writer.Add(RT_BITMAP, 502, BmpBytes(Picture(16, 12, 0xFF00FF00, 0)));   // green 16x12
        writer.Add(RT_BITMAP, 503, BmpBytes(Picture(8, 8, 0xFFFF0000, 0)));     // red 8x8
        writer.Add(RT_BITMAP, ResourceId::Named("PREVIEW"), BmpBytes(Picture(40, 30, 0xFF808000, 0)));
        std::string error;
        // The module is written to bytes and read back, so the tests need no resource file on
        // disk.
        module_ = ResourceModule::FromBytes(writer.Serialize(), &error);
        ASSERT_TRUE(module_) << error;
        previous_ = SetDialogResourceModule(module_.get());

        target_ = CreateCompatibleDC(nullptr);
        canvas_ = CreateCompatibleBitmap(target_, 40, 40);
        SelectObject(target_, canvas_);
        // A white canvas makes untouched pixels recognisable: they read back as 0xFFFFFFFF.
        PatBlt(target_, 0, 0, 40, 40, WHITENESS);
    }
    void TearDown() override {
        // The device context goes first, because a bitmap cannot be deleted while it is selected
        // into one.
        DeleteDC(target_);
        DeleteObject(canvas_);
        SetDialogResourceModule(previous_);
    }
    // Reads the canvas bitmap itself, past the device context, with alpha set so that it compares
    // with opaque colours.
    QRgb At(int x, int y) { return canvas_->image.pixel(x, y) | 0xFF000000u; }

    std::unique_ptr<ResourceModule> module_;
    const ResourceModule* previous_ = nullptr;
    HDC target_ = nullptr;
    HBITMAP canvas_ = nullptr;
};

TEST_F(PictureTest, PairDrawsEitherBitmapAndRefusesOtherChoices) {
    BitmapPair pair;
    EXPECT_EQ(pair.LoadBitmap(501, BitmapPair::kNormal), 1);
    EXPECT_EQ(pair.LoadBitmap(502, BitmapPair::kAlternate), 1);
    // A result of 1 is therefore no proof that a bitmap was loaded.
    EXPECT_EQ(pair.LoadBitmap(503, 2), 1) << "answers 1 and loads nothing";
    EXPECT_EQ(pair.Handle(), nullptr) << "the pair's own bitmap stays empty";

    // A refused choice answers the choice less one: 2 gives 1, 5 gives 4 and 3 gives 2. For 2 that
    // equals the result of a successful draw, so the white pixel is what shows that nothing was
    // drawn.
    EXPECT_EQ(pair.Draw(target_, 0, 0, 2), 1);
    EXPECT_EQ(pair.Draw(target_, 0, 0, 5), 4);
    EXPECT_EQ(pair.DrawTransparent(target_, 0, 0, kTransparent, 3), 2);
    EXPECT_EQ(At(0, 0), 0xFFFFFFFFu) << "nothing drawn";

    EXPECT_EQ(pair.Draw(target_, 20, 20, BitmapPair::kAlternate), 1);
    EXPECT_EQ(At(20, 20), 0xFF00FF00u);
    EXPECT_EQ(pair.Draw(target_, 0, 0, BitmapPair::kNormal), 1);
    EXPECT_EQ(At(0, 0), kMagenta) << "plain: the border shows";
    // The plain draw left magenta at (0, 0); without a fresh white canvas the transparent draw
    // could not be told from it.
    PatBlt(target_, 0, 0, 40, 40, WHITENESS);
    EXPECT_EQ(pair.DrawTransparent(target_, 0, 0, kTransparent, BitmapPair::kNormal), 1);
    EXPECT_EQ(At(0, 0), 0xFFFFFFFFu) << "transparent: the border leaves the background";
    EXPECT_EQ(At(3, 3), 0xFF0000FFu);

    EXPECT_EQ(pair.DeleteBitmap(BitmapPair::kNormal), 1);
    EXPECT_EQ(pair.Normal().Handle(), nullptr);
    // Deleting answers 0 for a choice that does not exist, not for a slot that is already empty.
    EXPECT_EQ(pair.DeleteBitmap(BitmapPair::kNormal), 1) << "nothing left to delete is no failure";
    EXPECT_EQ(pair.DeleteBitmap(7), 0);
}

struct CentreCase {
    ResourceId normal, alternate;
    // Holds points inside the bitmaps and just outside them, so both the offset and the extent are
    // checked.
    std::vector<std::tuple<int, int, QRgb>> pixels;  // (x, y) relative to the drawing point
};

class PairCentred : public PictureTest, public ::testing::WithParamInterface<CentreCase> {};

// With kAlternate the transparent draw paints two bitmaps: the alternate one, then the normal one
// centred on it.
TEST_P(PairCentred, NormalOverAlternateBothTransparent) {
    const CentreCase& c = GetParam();
    BitmapPair pair;
    pair.LoadBitmap(c.normal, BitmapPair::kNormal);
    pair.LoadBitmap(c.alternate, BitmapPair::kAlternate);
    EXPECT_EQ(pair.DrawTransparent(target_, 10, 10, kTransparent, BitmapPair::kAlternate), 1);
    for (const auto& [x, y, colour] : c.pixels) EXPECT_EQ(At(10 + x, 10 + y), colour) << x << "," << y;
}

// In the first case the offset is (16 - 8) / 2 = 4 and (12 - 8) / 2 = 2. The blue square begins 2
// further in, so it covers (6, 4) to (9, 7), and (10, 8) is green again.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PairCentred,
    ::testing::Values(
        // 8x8 over 16x12: offset (4, 2); the normal bitmap's border lets the green through.
        CentreCase{501, 502, {{0, 0, 0xFF00FF00u}, {4, 2, 0xFF00FF00u}, {6, 4, 0xFF0000FFu}, {9, 7, 0xFF0000FFu},
                              {10, 8, 0xFF00FF00u}, {16, 0, 0xFFFFFFFFu}}},
        // The same size: offset (0, 0); the alternate's magenta border leaves the background.
        CentreCase{503, 501, {{0, 0, 0xFFFF0000u}, {7, 7, 0xFFFF0000u}, {8, 8, 0xFFFFFFFFu}}}));

// ---- Picture control ----

LRESULT HolderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

class PictureControlTest : public PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        WNDCLASS wc;
        wc.lpszClassName = "PictureHolder";
        wc.lpfnWndProc = &HolderProc;
        RegisterClass(wc);
        // The width of 200 is what the centring test counts on: its middle is 100.
        holder_ = CreateWindowEx(0, "PictureHolder", "", WS_VISIBLE, 0, 0, 200, 100, HWND());
        holder_.widget()->show();
        // Records the message boxes and answers OK at once, so no test stops at a box waiting for
        // a click. The sink captures this fixture and has to be taken out again in TearDown.
        previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
            boxes_.push_back(request);
            return IDOK;
        });
    }
    void TearDown() override {
        SetMessageBoxAnswerSink(previousSink_);
        delete holder_.widget();
        PictureTest::TearDown();
    }
    HWND holder_;
    MessageBoxAnswerSink previousSink_;
    std::vector<MessageBoxRequest> boxes_;
};

TEST_F(PictureControlTest, ResourcePictureSizesTheControlAndIsCentredInTheParent) {
    DibStatic picture;
    ASSERT_EQ(picture.Create(holder_, 5, 7, 100, 80, 0, 1, 1), 1);
    // The resource is stored as "PREVIEW"; the lower-case name must find it too.
    picture.LoadImage("preview", 1);
    EXPECT_TRUE(boxes_.empty());
    ASSERT_TRUE(picture.HasPicture());
    EXPECT_EQ(picture.PictureSize(), (SIZE{40, 30}));
    RECT frame;
    GetWindowRect(picture.GetSafeHwnd(), &frame);
    POINT at{frame.left, frame.top};
    // GetWindowRect gives screen coordinates, so the corner is turned into the parent's. The left
    // edge is 200 / 2 - 40 / 2 = 80 in place of the 5 given to Create; the top stays at 7.
    ScreenToClient(holder_, &at);
    EXPECT_EQ(at, (POINT{100 - 20, 7}));
    EXPECT_EQ(frame.right - frame.left, 40);
    EXPECT_EQ(Shown(picture.GetSafeHwnd()).pixel(39, 29), 0xFF808000u);
}

TEST_F(PictureControlTest, MissingFileIsReportedAndLeavesTheControlEmpty) {
    DibStatic picture;
    ASSERT_EQ(picture.Create(holder_, 0, 0, 50, 50, 1, 0, 0), 1);
    picture.LoadImage("/nonexistent/folder/photo.bmp", 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, kBitmapFailedToLoad);
    EXPECT_EQ(boxes_[0].owner, picture.GetSafeHwnd());
    EXPECT_FALSE(picture.HasPicture());
    EXPECT_EQ(picture.PictureSize(), (SIZE{0, 0}));
    // The 300-character name brings up a second box, so it is reported rather than dropped
    // silently.
    picture.LoadImage(std::string(300, 'a'), 0);
    EXPECT_EQ(boxes_.size(), 2u) << "a name too long for the control loads nothing";
}

// An 8-bit picture comes out in the colours of its own table; other formats Qt
// reads are shown as well.
TEST_F(PictureControlTest, FilePicturesKeepTheirColours) {
    QTemporaryDir dir;
    QImage indexed(6, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(12, 34, 56), qRgb(200, 100, 50)});
    indexed.fill(0);
    // The odd pixel is the last of the last row. BMP rows are stored bottom up and padded from 6
    // to 8 bytes, so a flipped picture or a wrong row length would show here.
    indexed.setPixel(5, 3, 1);
    const QString bmp = dir.filePath("eight-bit.bmp");
    ASSERT_TRUE(indexed.save(bmp, "BMP"));
    const QString png = dir.filePath("photo.png");
    ASSERT_TRUE(Picture(10, 10, 0xFF336699u).save(png, "PNG"));

    DibStatic picture;
    ASSERT_EQ(picture.Create(holder_, 0, 0, 20, 20, 0, 1, 0), 1);
    picture.LoadImage(bmp.toStdString(), 0);
    QImage shown = Shown(picture.GetSafeHwnd());
    EXPECT_EQ(shown.pixel(0, 0), qRgb(12, 34, 56));
    EXPECT_EQ(shown.pixel(5, 3), qRgb(200, 100, 50));
    // Loads into a control that already shows a picture; the new one has to replace it.
    picture.LoadImage(png.toStdString(), 2);
    EXPECT_EQ(Shown(picture.GetSafeHwnd()).pixel(5, 5), 0xFF336699u);
    EXPECT_TRUE(boxes_.empty());
}

}  // namespace
