/*
 * Reads an uncompressed palette bitmap from the program folder and shows it in a frameless
 * modeless dialog for at least a minimum time. SplashControl drives this: showing starts the clock
 * and builds the window through SplashScreen, closing waits out the remaining time and destroys
 * it. The shared SplashState carries the image from SplashScreen to the dialog procedure, which
 * gives it to the picture widget. Without a usable picture there is no window, and repainting or
 * closing does nothing.
 */
#include "shell/splash_window.h"

#include "core/file_paths.h"
#include "core/error_report.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"
#include "shell/program_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <cstring>
#include <string>

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
// The largest file a usable bitmap can be: headers, a 256-entry table and 8-bit
// rows of the largest side.
constexpr int64_t kMaxSplashFileBytes =
    kFileHeaderSize + kInfoHeaderSize + 256 * 4 + int64_t{kMaxSplashSide} * kMaxSplashSide;

struct SplashState {
  // A QPointer turns null by itself if the widget is deleted by other means, so later calls see no
  // window.
  QPointer<QWidget> window;
  QImage image;
  QElapsedTimer shown;
  int minimumDisplayTime = kDefaultSplashDisplayTime;
};

SplashState& Splash() {
  static SplashState state;
  return state;
}

// Copies the bytes because header fields need not be aligned for their type; the caller must have
// checked that they lie inside the view.
uint32_t U32(std::string_view b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
int32_t I32(std::string_view b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t U16(std::string_view b, size_t at) {
  uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// The picture, drawn as it is whatever the window's enabled state (a disabled
// label would draw it grayed).
class SplashPicture : public QWidget {
 public:
  SplashPicture(QWidget* parent, QImage image) : QWidget(parent), image_(std::move(image)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, image_.width(), image_.height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
  }

 private:
  QImage image_;
};

// Centres the window on the screen; x is kept on a multiple of 8 as the core's
// placement of centred windows does.
void CenterOnScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  // Adding 4 and clearing the low three bits rounds to the nearest multiple of 8: a 501-pixel
  // window on a 1920-pixel screen gives 709, then 713, then 712. The multiple counts from the
  // screen's left edge.
  const int x = ((area.width() - window->width()) / 2 + 4) & ~7;
  const int y = (area.height() - window->height()) / 2;
  window->move(area.x() + x, area.y() + y);
}

LRESULT SplashDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  QWidget* w = dialog.widget();
  switch (message) {
  case WM_INITDIALOG:
    if (w) {
      w->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
      w->setAttribute(Qt::WA_ShowWithoutActivating);
      w->setFixedSize(Splash().image.size());
      // The picture covers the whole window from its top left.
      new SplashPicture(w, Splash().image);
      CenterOnScreen(w);
    }
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    return 1;
  case WM_DESTROY:
    Splash().window = nullptr;
    // Drops the stored picture with the window, so its memory is not held for the rest of the run.
    Splash().image = QImage();
    break;
  default:
    break;
  }
  return PvDefDialogProc(dialog, message, wParam, lParam);
}

}  // namespace

QImage DecodeSplashBitmap(std::string_view b) {
  // All header reads below end within these 54 bytes, so this one check covers them.
  if (b.size() < static_cast<size_t>(kFileHeaderSize + kInfoHeaderSize)) return {};
  if (b[0] != 'B' || b[1] != 'M') return {};
  // The unsigned 32-bit fields are widened to 64 bits so that the comparisons and products below
  // cannot wrap.
  const int64_t fileSize = U32(b, 2);
  const int64_t pixelOffset = U32(b, 10);
  if (U32(b, 14) != kInfoHeaderSize) return {};
  const int64_t width = I32(b, 18);
  const int64_t signedHeight = I32(b, 22);
  const int bits = U16(b, 28);
  // Only a single plane without compression is accepted, since the row loop reads plain packed
  // pixels.
  if (U16(b, 26) != 1 || U32(b, 30) != 0) return {};
  if (bits != 1 && bits != 4 && bits != 8) return {};
  // A negative height marks rows stored from the top down. In 64 bits even the smallest 32-bit
  // value can be negated.
  const int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
  if (width < 1 || width > kMaxSplashSide || height < 1 || height > kMaxSplashSide) return {};

  const int64_t tableEntries = int64_t{1} << bits;
  // A full table is required, so every index a pixel can hold has a colour; with 8 bits it ends at
  // 54 + 1024 = 1078.
  const int64_t tableEnd = kFileHeaderSize + kInfoHeaderSize + tableEntries * 4;
  // Rows are padded to four bytes: 10 pixels of 4 bits are 40 bits, which take two 32-bit words,
  // so 8 bytes.
  const int64_t stride = (width * bits + 31) / 32 * 4;
  // The file must hold what its header claims, and the claim must hold the rows.
  if (fileSize > static_cast<int64_t>(b.size()) || pixelOffset < tableEnd || pixelOffset >= fileSize) return {};
  if (fileSize - pixelOffset < stride * height) return {};

  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_Indexed8);
  if (image.isNull()) return {};
  QList<QRgb> colours;
  colours.reserve(static_cast<int>(tableEntries));
  for (int64_t i = 0; i < tableEntries; ++i) {
    const auto* entry = reinterpret_cast<const unsigned char*>(b.data() + kFileHeaderSize + kInfoHeaderSize + i * 4);
    // The file stores each colour as blue, green, red and an unused byte, hence the reversed
    // order.
    colours.push_back(qRgb(entry[2], entry[1], entry[0]));
  }
  image.setColorTable(colours);
  const int perByte = 8 / bits;
  const unsigned mask = (1u << bits) - 1;
  for (int64_t row = 0; row < height; ++row) {
    const auto* source = reinterpret_cast<const unsigned char*>(b.data() + pixelOffset + row * stride);
    const int64_t targetRow = signedHeight < 0 ? row : height - 1 - row;
    uchar* target = image.scanLine(static_cast<int>(targetRow));
    for (int64_t x = 0; x < width; ++x) {
      const unsigned byte = source[x / perByte];
      // The leftmost pixel sits in the highest bits: with 4 bits, x = 0 shifts by 4 and x = 1 by
      // 0.
      const int shift = 8 - bits * static_cast<int>(x % perByte + 1);
      target[x] = static_cast<uchar>((byte >> shift) & mask);
    }
  }
  return image;
}

QImage ReadSplashBitmap(const QString& nativePath) {
  QFile file(nativePath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Checked before reading, so an oversized file is never loaded into memory.
  if (file.size() > kMaxSplashFileBytes) return {};
  const QByteArray bytes = file.readAll();
  if (bytes.size() != file.size()) return {};
  return DecodeSplashBitmap(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

int SplashScreen(HWND owner) {
  std::string path = GetProgramFolderPath() + kSplashFileName;
  QImage image = ReadSplashBitmap(NativePath(path.c_str()));
  if (image.isNull()) return 0;
  // Must be stored before the dialog is loaded, because the WM_INITDIALOG handler takes the
  // window's size and picture from here. The failure paths below clear it again.
  Splash().image = std::move(image);

  QApplication::setOverrideCursor(Qt::WaitCursor);
  const PVSCREEN screen = PvLoadScreen(ResourceModuleHandle, kSplashDialog, owner, SplashDialogProc);
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  if (screen == 0) {
    Splash().image = QImage();
    return 0;
  }
  const HWND window = PvShowModeless(screen);
  if (!window) {
    ReportDialogCreateFailure();
    Splash().image = QImage();
    return 0;
  }
  Splash().window = window.widget();
  return 1;
}

void SplashControl(HWND owner, int mode) {
  SplashState& s = Splash();
  switch (mode) {
  case kSplashShow:
    // The clock starts before the file is read, so loading counts towards the minimum display
    // time.
    s.shown.start();
    SplashScreen(owner);
    if (s.window) {
      s.window->setEnabled(false);
      s.window->show();
      // Painting at once needs the window on the screen first: let the window
      // system map it (no message of ours is handled).
      QGuiApplication::sync();
      s.window->repaint();
    }
    break;
  case kSplashRepaint:
    if (s.window) s.window->repaint();
    break;
  case kSplashClose:
    if (s.window) {
      // With a minimum of 2000 ms and 700 ms elapsed, the calling thread sleeps for 1300 ms. A
      // clock never started counts as the full minimum, so there is no wait.
      const qint64 elapsed = s.shown.isValid() ? s.shown.elapsed() : s.minimumDisplayTime;
      if (elapsed < s.minimumDisplayTime) QThread::msleep(static_cast<unsigned long>(s.minimumDisplayTime - elapsed));
      // The handle is taken before the pointer is cleared, so GetSplashWindow already reports no
      // window while this one is being destroyed.
      const HWND window(s.window.data());
      s.window = nullptr;
      DestroyWindow(window);
    }
    break;
  default:
    break;
  }
}

HWND GetSplashWindow() { return HWND(Splash().window.data()); }

// The value is read only at closing, so a change also affects a splash already showing. Negative
// times become 0, meaning no wait; the previous value is returned so that a caller can restore it.
int SetSplashMinimumDisplayTime(int milliseconds) {
  const int previous = Splash().minimumDisplayTime;
  Splash().minimumDisplayTime = milliseconds < 0 ? 0 : milliseconds;
  return previous;
}
