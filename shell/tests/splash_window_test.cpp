// The splash bitmap as the file format defines it, the sizes it may claim, and
// the splash window's life.

#include "shell/splash_window.h"

#include "shell/tests/shell_fixture.h"

#include <QDir>
#include <QFile>
#include <cstring>

namespace {

// A bitmap file written from the format's definition: headers, a table of 2^bits
// entries (entry i is grey i * 255 / (2^bits - 1)) and rows bottom up, each
// pixel's index (x + y) modulo the table size.
struct BitmapShape {
  // Five pixels fill no row exactly at 1, 4 or 8 bits, so the padding of the rows is tested too.
  int32_t width = 5;
  // A negative height stores the rows top down, a positive one bottom up.
  int32_t height = 3;
  uint16_t bits = 8;
  uint32_t compression = 0;
  // Only the claimed size changes; Bitmap still writes a 40-byte information header.
  uint32_t infoSize = 40;
  int64_t fileSizeDelta = 0;     // added to the header's file size
  int64_t pixelOffsetDelta = 0;  // added to the header's pixel offset
  int64_t dropBytes = 0;         // cut from the end of the file
};

// The real layout is worked out first and the deltas go only into the header fields, so a header
// can contradict the bytes that follow it. The default shape has its pixels at 14 + 40 + 1024 =
// 1078 and a file size of 1078 + 3 * 8 = 1102.
std::string Bitmap(const BitmapShape& s) {
  // Writes the low byte first, as the format stores its numbers.
  auto put = [](std::string& b, uint64_t v, int n) {
    // Bytes beyond the eighth are zero (a shift by 64 or more is undefined).
    for (int i = 0; i < n; ++i) b.push_back(i < 8 ? static_cast<char>((v >> (8 * i)) & 0xFF) : '\0');
  };
  const int entries = s.bits <= 8 ? 1 << s.bits : 0;
  // Widened before the sign changes, because the lowest 32-bit value has no positive counterpart
  // in 32 bits.
  const int64_t height = s.height < 0 ? -int64_t{s.height} : s.height;
  // Rows are padded to whole groups of four bytes: 5 pixels of 8 bits are 40 bits, and (40 + 31) /
  // 32 * 4 gives 8 bytes. A width of 0 or -5 gives 0, so such a file has no pixel bytes.
  const int64_t stride = (int64_t{s.width} * s.bits + 31) / 32 * 4;
  const int64_t offset = 14 + 40 + entries * 4;
  const int64_t pixelBytes = stride * height;
  std::string b = "BM";
  put(b, static_cast<uint64_t>(offset + pixelBytes + s.fileSizeDelta), 4);
  put(b, 0, 4);
  put(b, static_cast<uint64_t>(offset + s.pixelOffsetDelta), 4);
  put(b, s.infoSize, 4);
  put(b, static_cast<uint32_t>(s.width), 4);
  put(b, static_cast<uint32_t>(s.height), 4);
  put(b, 1, 2);
  put(b, s.bits, 2);
  put(b, s.compression, 4);
  put(b, static_cast<uint64_t>(pixelBytes), 4);
  put(b, 0, 16);
  for (int i = 0; i < entries; ++i) {
    // Spreads the greys over the full range: two entries give 0 and 255, sixteen go up in steps of
    // 17.
    const int grey = entries > 1 ? i * 255 / (entries - 1) : 0;
    put(b, grey, 1), put(b, grey, 1), put(b, grey, 1), put(b, 0, 1);
  }
  for (int64_t row = 0; row < height; ++row) {
    const int64_t y = s.height < 0 ? row : height - 1 - row;  // the picture's row stored here
    std::string line(static_cast<size_t>(stride), '\0');
    // Without a colour table the rows stay zero. The test on entries also keeps the loop from
    // dividing by perByte, which is 0 above 8 bits.
    for (int64_t x = 0; x < s.width && entries > 0; ++x) {
      const int index = static_cast<int>((x + y) % entries);
      const int perByte = 8 / s.bits;
      // The leftmost pixel takes the highest bits of its byte: at 4 bits x = 0 is shifted by 4 and
      // x = 1 by 0.
      const int shift = 8 - s.bits * static_cast<int>(x % perByte + 1);
      line[static_cast<size_t>(x / perByte)] |= static_cast<char>(index << shift);
    }
    b += line;
  }
  if (s.dropBytes > 0) b.resize(b.size() - static_cast<size_t>(s.dropBytes));
  return b;
}

// One channel is enough, since each table entry has equal red, green and blue.
int Grey(const QImage& image, int x, int y) { return qRed(image.pixel(x, y)); }

TEST(SplashBitmap, UsableBitmapsGiveTheirPictureRowsInOrder) {
  for (const uint16_t bits : {1, 4, 8}) {
    for (const int32_t height : {3, -3}) {
      BitmapShape shape;
      shape.bits = bits;
      shape.height = height;
      const QImage image = DecodeSplashBitmap(Bitmap(shape));
      ASSERT_FALSE(image.isNull()) << bits << " bits, height " << height;
      EXPECT_EQ(image.size(), QSize(5, 3));
      const int entries = 1 << bits;
      // At 4 and 8 bits a picture turned upside down would fail: pixel (0,0) would be 34 or 2
      // instead of 0.
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
          EXPECT_EQ(Grey(image, x, y), (x + y) % entries * 255 / (entries - 1)) << bits << " " << x << "," << y;
    }
  }
}

TEST(SplashBitmap, UnusableOrOversizedHeadersGiveNoPicture) {
  struct Case {
    const char* what;
    BitmapShape shape;
  };
  // Each case starts from the default shape, which decodes, and changes only what its label names.
  auto with = [](auto change) {
    BitmapShape s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"24 bits: no colour table", with([](BitmapShape& s) { s.bits = 24; })},
      {"16 bits", with([](BitmapShape& s) { s.bits = 16; })},
      {"compressed", with([](BitmapShape& s) { s.compression = 1; })},
      {"other information header", with([](BitmapShape& s) { s.infoSize = 108; })},
      {"no width", with([](BitmapShape& s) { s.width = 0; })},
      {"negative width", with([](BitmapShape& s) { s.width = -5; })},
      {"no height", with([](BitmapShape& s) { s.height = 0; })},
      {"width beyond the limit", with([](BitmapShape& s) { s.width = kMaxSplashSide + 1; s.dropBytes = 0; })},
      {"huge height claimed", with([](BitmapShape& s) { s.height = 0x7FFFFFF0; s.dropBytes = 0; })},
      {"rows cut short", with([](BitmapShape& s) { s.dropBytes = 3; })},
      {"file size beyond the file", with([](BitmapShape& s) { s.fileSizeDelta = 100; })},
      {"file size too small for the rows", with([](BitmapShape& s) { s.fileSizeDelta = -4; })},
      {"pixels claimed inside the colour table", with([](BitmapShape& s) { s.pixelOffsetDelta = -8; })},
      {"pixels claimed past the end", with([](BitmapShape& s) { s.pixelOffsetDelta = 1 << 20; })},
  };
  for (const Case& c : cases) {
    std::string bytes;
    if (c.shape.height == 0x7FFFFFF0) {
      // Only the headers: a decoder that trusted the height would allocate 2 GB.
      BitmapShape small = c.shape;
      // Built with three real rows, then the claimed height is written over the header. It sits at
      // byte 22: 14 of file header, 4 of header size and 4 of width.
      small.height = 3;
      bytes = Bitmap(small);
      const int32_t huge = c.shape.height;
      std::memcpy(bytes.data() + 22, &huge, 4);
    } else if (c.shape.width > kMaxSplashSide) {
      BitmapShape small = c.shape;
      small.width = 5;
      bytes = Bitmap(small);
      const int32_t wide = c.shape.width;
      // The width comes right after the 14-byte file header and the 4-byte header size, so at byte
      // 18.
      std::memcpy(bytes.data() + 18, &wide, 4);
    } else {
      bytes = Bitmap(c.shape);
    }
    EXPECT_TRUE(DecodeSplashBitmap(bytes).isNull()) << c.what;
  }
  EXPECT_TRUE(DecodeSplashBitmap("").isNull());
  // Sixty bytes are more than the 54 of both headers, so the text is not simply too short to hold
  // them.
  EXPECT_TRUE(DecodeSplashBitmap(std::string(60, 'B')).isNull()) << "no BM signature";
}

TEST(SplashBitmap, TheProgramsOwnSplashFileIsUsable) {
  const QImage image = ReadSplashBitmap(QDir(CRV_PROGRAM_DIR).filePath(kSplashFileName));
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(image.width(), 100);
  // A missing file gives a null picture, the same answer as a file that cannot be decoded.
  EXPECT_TRUE(ReadSplashBitmap(QDir(CRV_PROGRAM_DIR).filePath("NOSUCH.BMP")).isNull());
}

class SplashWindowTest : public ShellFixture {};

// The warnings Qt prints while an object lives.
class QtWarnings {
 public:
  // Qt has one message handler for the whole process, so the former one is kept here and put back
  // by the destructor. Objects that overlap must end in reverse order.
  QtWarnings() { previous_ = qInstallMessageHandler(Record); }
  ~QtWarnings() { qInstallMessageHandler(previous_); }
  // Static because Qt calls a plain function that carries no object. The list outlives the object,
  // so it can be read afterwards, and a test must clear it before use.
  static inline std::vector<std::string> seen;

 private:
  static void Record(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Messages of other kinds are dropped while the object lives; nothing is passed on to the
    // former handler.
    if (type == QtWarningMsg) seen.push_back(text.toStdString());
  }
  QtMessageHandler previous_;
};

// The program's own splash has come and gone by the time Start returns, so the test shows a second
// one and takes it through show, repaint, an unknown mode and close.
TEST_F(SplashWindowTest, ShownDisabledWithThePictureAndClosedOnRequest) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  ASSERT_FALSE(GetSplashWindow()) << "the start closed it";
  QtWarnings::seen.clear();
  {
    // Fault guarded: showing the splash asked Qt to activate a window that takes
    // no focus, and every start printed Qt's warning.
    const QtWarnings warnings;
    SplashControl(HWND(frame), kSplashShow);
  }
  // Only the focus warning fails the test; other warnings may come.
  for (const std::string& warning : QtWarnings::seen)
    EXPECT_EQ(warning.find("WindowDoesNotAcceptFocus"), std::string::npos) << warning;
  QWidget* splash = GetSplashWindow().widget();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_FALSE(splash->isEnabled());
  EXPECT_EQ(splash->size(), ReadSplashBitmap(QDir(CRV_PROGRAM_DIR).filePath(kSplashFileName)).size());
  SplashControl(HWND(frame), kSplashRepaint);
  SplashControl(HWND(frame), 5);  // not a mode: nothing happens
  EXPECT_TRUE(GetSplashWindow());
  SplashControl(HWND(frame), kSplashClose);
  EXPECT_FALSE(GetSplashWindow());
  Pump();
}

TEST_F(SplashWindowTest, NoSplashFileMeansNoSplashWindowAndTheStartGoesOn) {
  QTemporaryDir folder;
  // The start gets the resource and message files it needs, but the folder has no splash bitmap.
  for (const char* file : {"KVSTR32.res", "KVRES32.res", "CRVMSG.001", "CRVERR.001"})
    ASSERT_TRUE(QFile::copy(QDir(CRV_PROGRAM_DIR).filePath(file), QDir(folder.path()).filePath(file)));
  // Replaces the folder set by SetUp, and must come before the program object starts and looks for
  // its files.
  SetProgramFolder(folder.path().toLocal8Bit().constData());
  app_ = std::make_unique<CMainApp>();
  ASSERT_TRUE(app_->InitInstance()) << BoxTexts();
  // Checked straight after InitInstance instead of through Start, whose pumping would let the
  // start-up finish. A finished start has closed its splash anyway, so an empty window would then
  // prove nothing.
  EXPECT_FALSE(GetSplashWindow());
  // Asked directly, the splash reports 0 when there is no bitmap to show.
  EXPECT_EQ(SplashScreen(HWND(app_->Frame())), 0);
}

}  // namespace
