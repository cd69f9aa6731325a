/*
 * Turns a custom button's stored texts into type numbers and back, and makes its picture.
 * BuildBitmap picks the source from the image name and the button type: a bitmap resource or file,
 * a fixed picture of the type, or a file's icon; when these give nothing it uses the program's own
 * icon. Icons and named bitmaps pass through AverageDownscale, which brings them to size_ when
 * smoothing is 1. A new picture sets changed.
 */
#include "toolbars/custom_button.h"

#include "core/programs.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/drawing_context.h"
#include "toolbars/toolbar_info.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <array>
#include <filesystem>

namespace {

// Indexed by type number, with 0 for unknown; the order must match the type constants.
constexpr std::array<const char*, 9> kTypeTexts = {"Unknown",
                                                   "URL",
                                                   "Program",
                                                   "User-Defined Field",
                                                   "Macro",
                                                   "Corvantix Browser",
                                                   "Automation Object(FileNew)",
                                                   "Automation Object(FileReport)",
                                                   "Wizard"};
// Indexed by image type in the same way; ParseImageTypeText walks it from default to external
// bitmap.
constexpr std::array<const char*, 4> kImageTypeTexts = {"Unknown", "Default", "Corvantix Button", "External Bitmap"};

// The order in which stored kind texts are tried.
constexpr std::array<std::pair<const char*, int>, 9> kTypeParseOrder = {{{"URL", kButtonUrl},
                                                                         {"Corvantix Browser", kButtonBrowser},
                                                                         {"Program", kButtonProgram},
                                                                         {"User-Defined Field", kButtonUserField},
                                                                         {kCategoryTypeText, kButtonUserField},
                                                                         {"Macro", kButtonMacro},
                                                                         {"Automation Object(FileNew)", kButtonAutomationNew},
                                                                         {"Automation Object(FileReport)", kButtonAutomationReport},
                                                                         {"Wizard", kButtonWizard}}};

// The default pictures of the macro and user-defined-field kinds at 32, 24 and 16 pixels.
constexpr uint32_t kFieldPictures[3] = {394, 395, 396};
constexpr uint32_t kMacroPictures[3] = {397, 398, 399};

// Sizes other than 32 and 16 get the middle entry, the 24-pixel picture.
uint32_t PictureOfSize(const uint32_t (&pictures)[3], int size) {
  return size == 32 ? pictures[0] : size == 16 ? pictures[2] : pictures[1];
}

// Without a running GUI application there is no palette to ask, so a fixed light grey stands in.
QColor ButtonFace() {
  return qGuiApp ? QGuiApplication::palette().color(QPalette::Button) : QColor(192, 192, 192);
}

// The result is always square, so a source that is not square is distorted.
QImage StretchPlainly(const QImage& source, int pixels) {
  return source.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// A bitmap of the resource module by number or name, else a bitmap file.
QImage LoadButtonBitmap(const ResourceId& id, const std::string& fileName = {}) {
  QImage image;
  if (HBITMAP bitmap = LoadBitmap(nullptr, id, LR_LOADMAP3DCOLORS)) {
    // The image is taken out before the bitmap handle is deleted.
    image = bitmap->image;
    DeleteObject(bitmap);
  } else if (!fileName.empty()) {
    // The file is tried only when the module has no such resource, so a resource wins over a file
    // of the same name.
    if (HBITMAP file = LoadBitmapFile(std::filesystem::path(fileName), LR_LOADMAP3DCOLORS)) {
      image = file->image;
      DeleteObject(file);
    }
  }
  return image;
}

// The icon the desktop shows for a file, on the button face; only an existing file
// has one, and nothing of the file is run or loaded to get it.
QImage IconPictureOfFile(std::string path, int size, int smoothing) {
  // The length test keeps a lone quote, which is both first and last character, from being cut as
  // a pair.
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  const QFileInfo info(QString::fromLocal8Bit(path.c_str()));
  if (path.empty() || !info.exists() || !qGuiApp) return {};
  const QIcon icon = QFileIconProvider().icon(info);
  if (icon.isNull()) return {};
  QImage picture(32, 32, QImage::Format_RGB32);
  // The picture format has no transparency, so the face colour must lie under the icon's
  // see-through parts.
  picture.fill(ButtonFace());
  QPainter painter(&picture);
  icon.paint(&painter, QRect(0, 0, 32, 32));
  // Painting has to end before the picture is read for scaling.
  painter.end();
  return CustomButton::AverageDownscale(picture, size, smoothing);
}

// Drawn like a file's icon, at 32 pixels on the button face and then scaled; empty without a GUI
// application or a window icon.
QImage ProgramPicture(int size, int smoothing) {
  if (!qGuiApp) return {};
  const QIcon icon = QGuiApplication::windowIcon();
  if (icon.isNull()) return {};
  QImage picture(32, 32, QImage::Format_RGB32);
  picture.fill(ButtonFace());
  QPainter painter(&picture);
  icon.paint(&painter, QRect(0, 0, 32, 32));
  painter.end();
  return CustomButton::AverageDownscale(picture, size, smoothing);
}

// One way to scale a source of the given width to the target size: stretch it to a larger square,
// average blocks of block by block pixels, and shift the result by offset.
struct Averaging {
  int target;
  int width;
  int stretched;
  int block;
  int offset;
};
// The stretched size is a whole multiple of the source width, so source pixels are repeated
// evenly. For 32 to 24, the source grows to 96, and blocks of 4 give 96 / 4 = 24 pixels.
constexpr Averaging kAveraging[] = {
    {16, 64, 64, 4, 0},  {16, 48, 48, 3, 0}, {16, 32, 32, 2, 0},  {16, 26, 130, 8, 0}, {16, 24, 144, 9, 0},
    {24, 64, 192, 8, 0}, {24, 48, 96, 4, 0}, {24, 32, 96, 4, 0},  {24, 26, 78, 3, 1},  {32, 64, 64, 2, 0},
    {32, 48, 96, 3, 0},  {32, 32, 32, 1, 0}, {32, 26, 104, 3, 1},
};

}  // namespace

// The type and the size stay as they were; setting changed marks the cleared button as modified.
void CustomButton::Reset() {
  commandLine.clear();
  tooltip.clear();
  statusText.clear();
  imageName.clear();
  otherTypeText.clear();
  addToToolsMenu = 0;
  newInstance = 0;
  imageIsDefault = 0;
  programIcon = 0;
  commandId = -1;
  picture = QImage();
  changed = 1;
}

// Stores the size without checking it and returns the previous one. The two setters below reduce
// their argument to 16, 24 or 32 first.
int CustomButton::SetSize(int pixels) { return std::exchange(size_, pixels); }

int CustomButton::SetSizeCode(int sizeCode) { return SetSize(sizeCode == 0 ? 16 : sizeCode == 2 ? 32 : 24); }

int CustomButton::SetSizePixels(int pixels) { return SetSize(pixels == 16 || pixels == 32 ? pixels : 24); }

std::string CustomButton::TypeText(int type) {
  return type >= 1 && type <= 8 ? kTypeTexts[static_cast<std::size_t>(type)] : kTypeTexts[0];
}

// An empty text means a program, whereas a text that matches no name gives unknown. Case is
// ignored.
int CustomButton::ParseTypeText(const std::string& text) {
  if (text.empty()) return kButtonProgram;
  for (const auto& [name, value] : kTypeParseOrder)
    if (SameTextIgnoringCase(text, name)) return value;
  return kButtonUnknown;
}

std::string CustomButton::ImageTypeText(int imageType) {
  return imageType >= 1 && imageType <= 3 ? kImageTypeTexts[static_cast<std::size_t>(imageType)] : kImageTypeTexts[0];
}

int CustomButton::ParseImageTypeText(const std::string& text) {
  if (text.empty()) return kImageDefault;
  for (int value = kImageDefault; value <= kImageExternalBitmap; ++value)
    if (SameTextIgnoringCase(text, kImageTypeTexts[static_cast<std::size_t>(value)])) return value;
  return kImageUnknown;
}

// List positions start at 0 and types at 1, so index 0 gives type 1 and index 7 gives type 8.
int CustomButton::TypeFromIndex(int index) { return index >= 0 && index <= 7 ? index + 1 : kButtonUnknown; }

int CustomButton::ImageTypeFromIndex(int index) { return index >= 0 && index <= 2 ? index + 1 : kImageUnknown; }

// The way back from ImageTypeFromIndex; an unknown type lands on position 0, the default.
int CustomButton::ImageTypeIndex(int imageType) {
  return imageType == kImageStandardButton ? 1 : imageType == kImageExternalBitmap ? 2 : 0;
}

std::string CustomButton::StoredTypeText() const { return type == kButtonUnknown ? otherTypeText : TypeText(type); }

// A text not recognised is kept so that StoredTypeText can write it back unchanged: "Gadget" gives
// the unknown type and is stored again as "Gadget".
void CustomButton::SetTypeFromText(const std::string& text) {
  type = ParseTypeText(text);
  otherTypeText = type == kButtonUnknown ? text : std::string();
}

bool CustomButton::BuildBitmap(bool force) {
  // An unforced build needs both a command and an image name; a forced one needs neither, as it
  // takes the program's icon.
  if (!force && (commandLine.empty() || imageName.empty())) return false;
  QImage made;
  if (force) {
    made = ProgramPicture(size_, smoothing);
    if (!made.isNull()) programIcon = 1;
  } else if (!SameTextIgnoringCase(imageName, kDefaultImageName)) {
    // The name is tried as a resource, cut to 255 characters, and then in full as a file path.
    made = AverageDownscale(LoadButtonBitmap(ResourceId::Named(imageName.substr(0, 255)), imageName), size_, smoothing);
  } else {
    switch (type) {
      // The macro and field pictures are chosen by size, so they skip the averaging.
      case kButtonMacro: made = LoadButtonBitmap(PictureOfSize(kMacroPictures, size_)); break;
      case kButtonUserField: made = LoadButtonBitmap(PictureOfSize(kFieldPictures, size_)); break;
      case kButtonUrl: break;  // the registered browser's own picture is the desktop's; the program's serves
      // The command line may carry arguments, so the program's path is taken out of it before the
      // icon is looked up.
      case kButtonProgram: made = IconPictureOfFile(ExtractProgramPath(commandLine.c_str()), size_, smoothing); break;
      case kButtonBrowser: BuildBitmap(true); return true;
      default: made = IconPictureOfFile(commandLine, size_, smoothing); break;
    }
  }
  // The fallback calls this method once more with force set. A forced build without a picture
  // returns false instead of calling again, which ends the recursion. The outer call still answers
  // true.
  if (made.isNull()) {
    if (force) return false;
    BuildBitmap(true);
    return true;
  }
  picture = made;
  changed = 1;
  return true;
}

QImage CustomButton::AverageDownscale(const QImage& source, int target, int smoothing) {
  // With smoothing other than 1 the source comes back at its own size, not at the target size.
  if (source.isNull() || smoothing != 1) return source;
  const int width = source.width();
  const auto entry = std::find_if(std::begin(kAveraging), std::end(kAveraging),
                                  [&](const Averaging& a) { return a.target == target && a.width == width; });
  // A width missing from the table is stretched straight to the target without averaging.
  if (entry == std::end(kAveraging)) return StretchPlainly(source, target);
  const QImage stretched = source.scaled(entry->stretched, entry->stretched, Qt::IgnoreAspectRatio,
                                         Qt::FastTransformation)
                               .convertToFormat(QImage::Format_RGB32);
  QImage result(target, target, QImage::Format_RGB32);
  // Pixels that no block reaches keep the face colour, such as the first row and column when the
  // offset is 1.
  result.fill(ButtonFace());
  const int n = entry->block;
  const int area = n * n;
  // Only whole blocks are averaged. For 26 to 16, the stretched 130 pixels hold 16 blocks of 8,
  // and the last 2 pixels are left out.
  for (int y = 0; y <= entry->stretched - n; y += n) {
    for (int x = 0; x <= entry->stretched - n; x += n) {
      int red = 0, green = 0, blue = 0;
      for (int dy = 0; dy < n; ++dy)
        for (int dx = 0; dx < n; ++dx) {
          const QRgb pixel = stretched.pixel(x + dx, y + dy);
          red += qRed(pixel);
          green += qGreen(pixel);
          blue += qBlue(pixel);
        }
      const int rx = x / n + entry->offset, ry = y / n + entry->offset;
      // With an offset or a surplus of blocks some fall outside the target and are dropped: 26 to
      // 24 makes 78 / 3 = 26 blocks, which land on 1 to 26, and those from 24 up are skipped.
      if (rx < target && ry < target) result.setPixel(rx, ry, qRgb(red / area, green / area, blue / area));
    }
  }
  return result;
}
