// Drawing contexts: a registered class's window painting through BeginPaint,
// compared pixel by pixel with the same picture drawn with QPainter directly.

#include "platform/ui/drawing_context.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The frame colour as a COLORREF, which TransparentBlt is told to leave out. Red and blue are
// equal, so it matches qRgb(255, 0, 255) although the two formats order their bytes differently.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A 16 x 16 picture: a magenta frame (the transparent colour) around four
// coloured quarters, so every raster operation changes some pixels.
QImage SourcePicture() {
    QImage image(16, 16, QImage::Format_RGB32);
    // The quarters cover columns and rows 2 to 13, so the fill survives as a frame two pixels wide
    // on each side.
    image.fill(qRgb(255, 0, 255));
    QPainter p(&image);
    p.fillRect(2, 2, 6, 6, QColor(200, 40, 10));
    p.fillRect(8, 2, 6, 6, QColor(10, 220, 60));
    p.fillRect(2, 8, 6, 6, QColor(30, 60, 250));
    // Black is the extreme case for the masks: ANDing with it gives black, while clearing its bits
    // from the target changes nothing.
    p.fillRect(8, 8, 6, 6, QColor(0, 0, 0));
    return image;
}

// Encodes the picture as a complete BMP file in memory, file header included, so tests can store
// it as a bitmap resource without touching the disk.
std::vector<std::uint8_t> BmpBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Pixel arithmetic of a raster operation over a region of `target`.
void Combine(QImage* target, const QPoint& at, const QImage& source, const std::function<QRgb(QRgb, QRgb)>& op) {
    // Nothing is clipped here: the source placed at `at` must lie wholly inside the target. The
    // furthest uses reach column 90 + 16 = 106 of 120 and row 60 + 16 = 76 of 90.
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb d = target->pixel(at.x() + x, at.y() + y);
            // The operation also works on the alpha byte. For d & ~s two opaque pixels give 0xFF &
            // 0x00 = 0, so alpha is masked off and set back to opaque.
            target->setPixel(at.x() + x, at.y() + y, 0xFF000000u | (op(source.pixel(x, y), d) & 0xFFFFFFu));
        }
}

// The window under test paints whatever the current test sets here.
std::function<void(HDC)> g_paint;

LRESULT PaintingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run as a pair even when g_paint is empty, so each WM_PAINT gets
        // a complete paint cycle.
        HDC dc = BeginPaint(window, &ps);
        if (g_paint) g_paint(dc);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Gives each test a visible 120 x 90 window of a freshly registered class. A test stores its
// drawing in g_paint, and Painted() then makes the window run it and returns the pixels.
class DrawingContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc;
        wc.lpszClassName = "TestPaintClass";
        wc.lpfnWndProc = &PaintingProc;
        // The white background has to agree with Blank(), since pixels that no drawing touches are
        // compared too.
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        ASSERT_TRUE(RegisterClass(wc));
        window_ = CreateWindowEx(0, "TestPaintClass", "", WS_VISIBLE, 0, 0, 120, 90, HWND());
        ASSERT_TRUE(window_);
    }
    void TearDown() override {
        // Cleared first because the stored lambda refers to locals of a test body that has already
        // ended; a paint while the window is being destroyed must not call it.
        g_paint = nullptr;
        delete window_.widget();
        // The class goes after its window, because Win32 refuses to unregister a class that still
        // has windows.
        UnregisterClass("TestPaintClass");
    }
    QImage Painted() {
        // A null rectangle means the whole window, and true asks for the background to be erased,
        // so nothing of an earlier picture shows through.
        InvalidateRect(window_, nullptr, true);
        UpdateWindow(window_);
        // The grab may come in another pixel format; converting it to the format of Blank() lets
        // whole images and raw pixel values be compared.
        return window_.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    static QImage Blank() {
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }
    HWND window_;
};

TEST_F(DrawingContextTest, TextFillsAndBitmapsMatchQPainter) {
    const QImage source = SourcePicture();
    // The module is serialized and parsed again in memory, so the bitmap takes the full way
    // through the resource format before it is drawn.
    auto module = ResourceModule::FromBytes([&] {
        ResourceModuleWriter writer;
        writer.Add(RT_BITMAP, ResourceId::Named("QUARTERS"), BmpBytes(source));
        return writer.Serialize();
    }(), nullptr);
    ASSERT_TRUE(module);
    // Stored as "QUARTERS" and asked for as "quarters": resource names are found whatever their
    // case.
    HBITMAP bitmap = LoadBitmap(module.get(), ResourceId::Named("quarters"));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info;
    // GetObject answers the number of bytes it wrote, so a full structure counts as success.
    ASSERT_EQ(GetObject(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 16);

    HBRUSH yellow = CreateSolidBrush(RGB(250, 230, 20));
    // Captures by reference, so the brush and the bitmap must outlive the painting; they are
    // deleted only after the picture has been taken and compared.
    g_paint = [&](HDC dc) {
        RECT fill{4, 4, 60, 30};
        FillRect(dc, &fill, yellow);
        // In the default opaque mode the text would lay its own background colour over the yellow.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 128));
        TextOut(dc, 6, 8, "Ab\xe9", -1);
        RECT cell{0, 34, 120, 54};
        DrawText(dc, "Mitte", -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        HDC memory = CreateCompatibleDC(dc);
        // The previous bitmap is kept so that it can be selected again before the context goes.
        // That releases `bitmap`, which could not be deleted while selected.
        HBITMAP old = SelectObject(memory, bitmap);
        BitBlt(dc, 70, 4, 16, 16, memory, 0, 0, SRCCOPY);
        TransparentBlt(dc, 90, 4, 16, 16, memory, 0, 0, 16, 16, kMagenta);
        BitBlt(dc, 70, 60, 16, 16, memory, 0, 0, SRCAND);
        // On the white ground this inverts the source: the quarter (200, 40, 10) comes out as (55,
        // 215, 245).
        BitBlt(dc, 90, 60, 16, 16, memory, 0, 0, DSTERASE_NOTSRC);
        SelectObject(memory, old);
        DeleteDC(memory);
    };
    const QImage painted = Painted();

    QImage expected = Blank();
    {
        QPainter p(&expected);
        // RECT holds edges and QRect a size: 60 - 4 = 56 wide and 30 - 4 = 26 high.
        p.fillRect(QRect(4, 4, 56, 26), QColor(250, 230, 20));
        const QFont font = QApplication::font();
        p.setFont(font);
        p.setPen(QColor(0, 0, 128));
        // TextOut places the top of the text at y, QPainter its baseline, hence the added ascent.
        // The byte 0xE9 given to TextOut must come out as the character U+00E9.
        p.drawText(QPoint(6, 8 + QFontMetrics(font).ascent()), QString::fromUtf8("Ab\u00e9"));
        p.drawText(QRect(0, 34, 120, 20), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                   QStringLiteral("Mitte"));
        p.drawImage(70, 4, source);
    }
    // The alpha byte is masked off before comparing, since pixel() returns opaque values such as
    // 0xFFFF00FF.
    Combine(&expected, {90, 4}, source, [](QRgb s, QRgb d) { return (s & 0xFFFFFF) == 0xFF00FF ? d : s; });
    Combine(&expected, {70, 60}, source, [](QRgb s, QRgb d) { return s & d; });
    Combine(&expected, {90, 60}, source, [](QRgb s, QRgb d) { return d & ~s; });

    // The loop below reads both images with the bounds of `expected`, so a difference in size has
    // to stop the test first.
    ASSERT_EQ(painted.size(), expected.size());
    // Counting gives one failure with a total, where checking each pixel separately could report
    // up to 120 x 90 = 10800.
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (painted.pixel(x, y) != expected.pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    // Success here also shows that the painting left neither object selected in a context.
    EXPECT_TRUE(DeleteObject(yellow));
    EXPECT_TRUE(DeleteObject(bitmap));

    // The greys of a 3-D picture become the system's colours when asked.
    QImage greys(3, 1, QImage::Format_RGB32);
    greys.setPixel(0, 0, qRgb(128, 128, 128));
    greys.setPixel(1, 0, qRgb(192, 192, 192));
    // Neither of the mapped greys, so this pixel has to come through unchanged.
    greys.setPixel(2, 0, qRgb(1, 2, 3));
    auto greyModule = ResourceModule::FromBytes([&] {
        ResourceModuleWriter writer;
        writer.Add(RT_BITMAP, ResourceId(7), BmpBytes(greys));
        return writer.Serialize();
    }(), nullptr);
    HBITMAP mapped = LoadBitmap(greyModule.get(), ResourceId(7), LR_LOADMAP3DCOLORS);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(FromQColor(mapped->image.pixelColor(0, 0)), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(FromQColor(mapped->image.pixelColor(1, 0)), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(FromQColor(mapped->image.pixelColor(2, 0)), RGB(1, 2, 3));
    DeleteObject(mapped);
    // An identifier the module does not hold gives null.
    EXPECT_EQ(LoadBitmap(greyModule.get(), ResourceId(8)), nullptr);
}

TEST_F(DrawingContextTest, ShapesClipAndOriginFollowThePlatformsEdges) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    g_paint = [&](HDC dc) {
        // A rectangle covers left..right-1; a line stops before its last point.
        SelectObject(dc, static_cast<HPEN>(GetStockObject(BLACK_PEN)));
        HBRUSH old = SelectObject(dc, red);
        Rectangle(dc, 10, 10, 20, 20);
        MoveToEx(dc, 30, 10);
        LineTo(dc, 40, 10);
        // The origin moves the drawing; the clip stays where it was on the device.
        IntersectClipRect(dc, 50, 0, 60, 90);
        // The order matters: the clip is set while the origin is still 0, so it covers device
        // columns 50 to 59. With the origin moved first, the same numbers would mean 55 to 64.
        SetViewportOrgEx(dc, 5, 0);
        // With the origin at 5 this covers device columns 45 to 84. Columns 49 and 60 lie inside
        // the fill but outside the clip, so the white probes there test the clip alone.
        RECT wide{40, 40, 80, 50};
        FillRect(dc, &wide, red);
        // Takes the red brush out of the context so that it can be deleted after the test. The pen
        // is a stock object and needs no such care.
        SelectObject(dc, old);
    };
    const QImage p = Painted();
    const QRgb black = qRgb(0, 0, 0), redPixel = qRgb(255, 0, 0), white = qRgb(255, 255, 255);
    struct Probe {
        int x, y;
        QRgb colour;
        const char* what;
    };
    for (const Probe& probe : std::initializer_list<Probe>{
             {10, 10, black, "rectangle's top-left corner"},
             {19, 19, black, "rectangle's last pixel inside"},
             {20, 20, white, "rectangle's right/bottom edge excluded"},
             {15, 15, redPixel, "rectangle's inside filled with the brush"},
             {39, 10, black, "line's last drawn point"},
             {40, 10, white, "line's end point excluded"},
             {50, 45, redPixel, "fill inside the clip"},
             {59, 45, redPixel, "fill at the clip's last column"},
             {60, 45, white, "fill cut at the clip"},
             {49, 45, white, "fill cut left of the clip"},
         }) {
        EXPECT_EQ(p.pixel(probe.x, probe.y), probe.colour) << probe.what;
    }
    DeleteObject(red);
}

TEST_F(DrawingContextTest, GuideLineDrawnOutsidePaintIsInvertedAwayAgain) {
    HBRUSH grey = CreateSolidBrush(RGB(90, 120, 150));
    g_paint = [&](HDC dc) {
        RECT all{0, 0, 120, 90};
        FillRect(dc, &all, grey);
    };
    const QImage before = Painted();
    // Draws one dotted vertical line straight into the window, outside any WM_PAINT, and returns
    // the picture that results. R2_NOT ignores the pen's colour and inverts what is there, so an
    // identical second call undoes the first.
    auto guide = [&] {
        HDC dc = GetDC(window_);
        HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
        HPEN old = SelectObject(dc, dotted);
        const int mode = SetROP2(dc, R2_NOT);
        MoveToEx(dc, 40, 0);
        LineTo(dc, 40, 90);
        SetROP2(dc, mode);
        SelectObject(dc, old);
        // The pen is deleted only after the old one is back, as a selected object cannot be
        // deleted.
        DeleteObject(dotted);
        ReleaseDC(window_, dc);
        RunQueue(2);
        return window_.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage shown = guide();
    // The grey (90, 120, 150) inverts to (165, 135, 105).
    EXPECT_EQ(shown.pixel(40, 0), qRgb(255 - 90, 255 - 120, 255 - 150)) << "the first dot inverts";
    EXPECT_EQ(shown.pixel(41, 0), before.pixel(41, 0));
    // This holds only if the dots start at the same phase each time; shifted dots would invert
    // other pixels and leave both sets visible.
    EXPECT_EQ(guide(), before) << "a second guide at the same place restores the picture";
    DeleteObject(grey);
}

TEST_F(DrawingContextTest, ScrollWindowMovesThePictureAndInvalidatesWhatItUncovered) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    bool first = true;
    g_paint = [&](HDC dc) {
        if (!first) return;  // later paints leave the invalid part unpainted (white)
        RECT band{0, 10, 120, 20};
        FillRect(dc, &band, red);
    };
    Painted();
    first = false;
    // Moving up by ten takes the band from rows 10 to 19 to rows 0 to 9 and uncovers the bottom
    // rows 80 to 89, which become the update rectangle.
    ASSERT_TRUE(ScrollWindow(window_, 0, -10));
    RECT invalid;
    // Has to be read before UpdateWindow, whose painting uses up the invalid region.
    ASSERT_TRUE(GetUpdateRect(window_, &invalid, false));
    EXPECT_EQ(invalid, (RECT{0, 80, 120, 90}));
    UpdateWindow(window_);
    const QImage p = window_.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(p.pixel(5, 0), qRgb(255, 0, 0)) << "the band moved up by ten rows";
    // Row 12 lay inside the band before the scroll; now it shows the former row 22, which was
    // white.
    EXPECT_EQ(p.pixel(5, 12), qRgb(255, 255, 255));
    DeleteObject(red);
}

TEST(DrawingObjects, SelectionKeepsObjectsAliveAndStatesRestore) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 8);
    ASSERT_NE(bitmap, nullptr);
    // A new memory context already holds a default bitmap, so the first selection has something to
    // return.
    HBITMAP old = SelectObject(dc, bitmap);
    ASSERT_NE(old, nullptr);
    // A bitmap is in one context at a time, and a selected object is not deleted.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(bitmap));

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    const int level = SaveDC(dc);
    // Selected after SaveDC, so going back to the saved state lets go of the pen: deleting it
    // fails before RestoreDC and succeeds after.
    SelectObject(dc, pen);
    SetTextColor(dc, RGB(9, 9, 9));
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_TRUE(RestoreDC(dc, level));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_TRUE(DeleteObject(pen));
    // Restoring used up the saved level, so the same number is no longer valid.
    EXPECT_FALSE(RestoreDC(dc, level));

    // Selecting the default bitmap returns ours and frees it for deletion.
    EXPECT_EQ(SelectObject(dc, old), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_TRUE(DeleteDC(dc));
    // A zero width, a negative height and an excessive width are each refused with null.
    for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {100000, 4}})
        EXPECT_EQ(CreateCompatibleBitmap(nullptr, w, h), nullptr) << w << "x" << h;
}

TEST(DrawingObjects, LogicalFontReadsBackAndMeasures) {
    LOGFONT lf;
    // In Win32 a negative height asks for the height of the characters, without the internal
    // leading.
    lf.lfHeight = -20;
    lf.lfWeight = 700;
    lf.lfItalic = 1;
    std::strcpy(lf.lfFaceName, "Sans");
    HFONT font = CreateFontIndirect(&lf);
    ASSERT_NE(font, nullptr);
    LOGFONT back;
    ASSERT_EQ(GetObject(font, sizeof back, &back), static_cast<int>(sizeof back));
    // Compares every byte, also those behind the end of the face name, so the structure must be
    // kept whole and not rebuilt from the fields in use.
    EXPECT_EQ(std::memcmp(&back, &lf, sizeof lf), 0);

    HDC dc = GetDC(HWND());
    SelectObject(dc, font);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmWeight, 700);
    EXPECT_TRUE(tm.tmItalic);
    SIZE one, two;
    ASSERT_TRUE(GetTextExtentPoint32(dc, "WW", 1, &one));
    // The count decides how much of the string is measured: the first call sees one W, this one
    // both.
    ASSERT_TRUE(GetTextExtentPoint32(dc, "WW", 2, &two));
    EXPECT_GT(one.cx, 0);
    EXPECT_EQ(two.cx, 2 * one.cx);
    RECT r{0, 0, 40, 0};
    // DT_CALCRECT measures without drawing: the width of 40 is the limit for wrapping, and the
    // height needed is returned.
    const int height = DrawText(dc, "one two three four five six", -1, &r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GT(height, tm.tmHeight) << "words wrapped onto more than one line";
    EXPECT_EQ(r.right, 40);
    // The font is still selected, so the context is given back before the font is deleted.
    EXPECT_EQ(ReleaseDC(HWND(), dc), 1);
    EXPECT_TRUE(DeleteObject(font));
}

}  // namespace
