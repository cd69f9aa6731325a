/*
 * Keeps a picture behind the MDI client and converts between stored names, menu commands and
 * bitmap ids. A choice comes from the profile when the background is attached, or from the
 * right-click menu, and ends in SetBackgroundBitmap or SetBackgroundFile, which load the picture
 * and call Repaint. Repaint gives the MDI area a brush: its own without a picture, the picture
 * when tiled, otherwise an image composed at viewport size, which is why a resize runs it again.
 * The drawing and hatch have to be set before the picture, because Repaint reads them.
 */
#include "shell/mdi_background.h"

#include "core/text_store.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/menus.h"
#include "platform/resources/menu_template.h"
#include "shell/frame_menu.h"
#include "shell/main_app.h"
#include "shell/main_frame.h"
#include "shell/menu_prompts.h"

#include <QBrush>
#include <QContextMenuEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

constexpr int kSettingsSectionText = 906;
// Loading and saving both cut the section name to this length, so they meet in the same section.
constexpr std::size_t kSectionLength = 49;
constexpr char kBackgroundValue[] = "Application Window Background";
constexpr char kDrawingValue[] = "Application Window Background Type";
constexpr char kHatchValue[] = "Application Window Background Brush";
// A placeholder in the menu resource; ShowMenu puts the current file in its place or removes it.
constexpr unsigned kExternalBitmapItem = 34110;
constexpr unsigned kNoneCommand = 34109;
// The designer commands and bitmaps run in step, twelve of each: 39000 belongs to 475 and 39011 to
// 486, a constant distance of 38525. Changing one range means changing the other and that
// distance.
constexpr unsigned kFirstDesignerCommand = 39000;
constexpr unsigned kLastDesignerCommand = 39011;
constexpr int kFirstDesignerBitmap = 475;
constexpr int kLastDesignerBitmap = 486;
constexpr int kDesignersPerGroup = 6;

// The bitmaps with names of their own, the older names after the current ones.
struct NamedBackground {
  const char* name;
  int id;
};
// Two names may share a bitmap: "Designer 256" and "Corvantix Splash" both give 283. This table is
// read from name to id only; BackgroundNameOfId decides which name is written back.
constexpr NamedBackground kNamedBackgrounds[] = {
    {"Corvantix Name", 190},          {"Designer 1", 282},       {"Designer 2", 284},
    {"Designer 3", 285},              {"Designer 256", 283},     {"Faded Corvantix Splash", 182},
    {"Corvantix Splash", 283},        {"Corvantix Splash 16", 285},
};

struct BackgroundCommand {
  unsigned command;
  int id;
  BackgroundDrawing drawing;
};
// Read in both directions, by command and by id, so an id may stand in one row only; a second row
// would never get the check mark.
constexpr BackgroundCommand kBackgroundCommands[] = {
    {33018, 190, BackgroundDrawing::kCentre}, {33017, 182, BackgroundDrawing::kCentre},
    {34374, 282, BackgroundDrawing::kTile},   {34376, 284, BackgroundDrawing::kTile},
    {34377, 285, BackgroundDrawing::kTile},   {34375, 283, BackgroundDrawing::kTile},
};

std::string Upper(std::string text) {
  // The unsigned char matters: std::toupper is undefined for negative values, which accented
  // characters have where char is signed.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string DesignerName(int group, int number) {
  char name[64];
  std::snprintf(name, sizeof name, "Designer %d Designer %d", group, number);
  return name;
}

QPointer<MdiBackground>& TheBackground() {
  // The QPointer turns null by itself when the MDI area destroys its child, so FrameBackground
  // does not hand out a dangling pointer.
  static QPointer<MdiBackground> background;
  return background;
}

std::string ProfileSection() { return std::string(GetText(kSettingsSectionText)).substr(0, kSectionLength); }

Qt::BrushStyle HatchPattern(int hatch) {
  switch (hatch) {
    case kHatchForwardDiagonal: return Qt::FDiagPattern;
    case kHatchBackwardDiagonal: return Qt::BDiagPattern;
    case kHatchHorizontal: return Qt::HorPattern;
    // kHatchNone and unknown values end here, and PaintBackground then leaves out the hatch.
    default: return Qt::NoBrush;
  }
}

// Removes the item of that command from a pop-up's items (at any depth); where it
// stood, the items given are put instead.
bool ReplaceItem(std::vector<MenuItem>& items, unsigned command, const std::vector<MenuItem>& instead) {
  for (auto at = items.begin(); at != items.end(); ++at) {
    if (at->kind == MenuItem::Kind::kItem && at->id == command) {
      at = items.erase(at);
      // The insertion invalidates the iterators, so the function has to return at once. An empty
      // list simply removes the item.
      items.insert(at, instead.begin(), instead.end());
      return true;
    }
    if (at->kind == MenuItem::Kind::kPopup && ReplaceItem(at->items, command, instead)) return true;
  }
  return false;
}

}  // namespace

std::optional<int> BackgroundIdOfName(const std::string& name) {
  const std::string upper = Upper(name);
  // This is a found id whose value is 0, so callers must test whether the optional holds a value,
  // not whether the number is zero.
  if (upper == "NONE") return kNoBackground;
  for (const NamedBackground& named : kNamedBackgrounds)
    if (upper == Upper(named.name)) return named.id;
  // The names count through two groups of six: "Designer 2 Designer 3" gives 475 + 6 + 3 - 1 =
  // 483.
  for (int group = 1; group <= 2; ++group)
    for (int number = 1; number <= kDesignersPerGroup; ++number)
      if (upper == Upper(DesignerName(group, number)))
        return kFirstDesignerBitmap + (group - 1) * kDesignersPerGroup + number - 1;
  return std::nullopt;
}

std::string BackgroundNameOfId(int id, const std::string& path) {
  switch (id) {
    case kNoBackground: return "None";
    case kBackgroundFile: return path;
    case 182: return "Faded Corvantix Splash";
    case 282: return "Designer 1";
    case 283: return "Designer 256";
    case 284: return "Designer 2";
    case 285: return "Designer 3";
    default: break;
  }
  if (id >= kFirstDesignerBitmap && id <= kLastDesignerBitmap) {
    // The reverse of the count in BackgroundIdOfName: 483 gives index 8, so group 8 / 6 + 1 = 2
    // and number 8 % 6 + 1 = 3.
    const int index = id - kFirstDesignerBitmap;
    return DesignerName(index / kDesignersPerGroup + 1, index % kDesignersPerGroup + 1);
  }
  // Bitmap 190 and any unknown id share this name, so an unknown id comes back as 190 after saving
  // and loading.
  return "Corvantix Name";
}

BackgroundDrawing BackgroundDrawingOfName(const std::string& name) {
  const std::string upper = Upper(name);
  if (upper == "TILE") return BackgroundDrawing::kTile;
  if (upper == "CENTER") return BackgroundDrawing::kCentre;
  // Any other text, including an empty one, means stretched.
  return BackgroundDrawing::kStretch;
}

std::string BackgroundDrawingName(BackgroundDrawing drawing) {
  switch (drawing) {
    case BackgroundDrawing::kTile: return "Tile";
    case BackgroundDrawing::kCentre: return "Center";
    default: return "Stretch";
  }
}

int HatchOfName(const std::string& name) {
  const std::string upper = Upper(name);
  if (upper == "BACKWARD DIAGONAL") return kHatchBackwardDiagonal;
  if (upper == "FORWARD DIAGONAL") return kHatchForwardDiagonal;
  if (upper == "NONE") return kHatchNone;
  return kHatchHorizontal;
}

std::string HatchName(int hatch) {
  if (hatch == kHatchForwardDiagonal) return "Forward Diagonal";
  if (hatch == kHatchBackwardDiagonal) return "Backward Diagonal";
  return "None";
}

std::optional<BackgroundChoice> BackgroundChoiceOfCommand(unsigned command) {
  for (const BackgroundCommand& c : kBackgroundCommands)
    if (c.command == command) return BackgroundChoice{c.id, c.drawing};
  // The designer bitmaps are always tiled: command 39004 chooses 39004 - 38525 = 479.
  if (command >= kFirstDesignerCommand && command <= kLastDesignerCommand)
    return BackgroundChoice{static_cast<int>(command) - 38525, BackgroundDrawing::kTile};
  // No drawing is given, so the one in use survives while no picture is shown.
  if (command == kNoneCommand) return BackgroundChoice{kNoBackground, std::nullopt};
  return std::nullopt;
}

unsigned BackgroundCommandOfId(int id) {
  for (const BackgroundCommand& c : kBackgroundCommands)
    if (c.id == id) return c.command;
  // Adds back what BackgroundChoiceOfCommand subtracts: 479 becomes 39004.
  if (id >= kFirstDesignerBitmap && id <= kLastDesignerBitmap) return static_cast<unsigned>(id + 38525);
  if (id == kBackgroundFile) return kBackgroundFileCommand;
  return kNoneCommand;
}

BackgroundDrawing EffectiveDrawing(BackgroundDrawing drawing, QSize client, QSize picture) {
  // One side that is too small is enough: a 1024 x 500 picture in an 800 x 600 client is
  // stretched, though its height would fit.
  if (drawing == BackgroundDrawing::kCentre &&
      (client.width() < picture.width() || client.height() < picture.height()))
    return BackgroundDrawing::kStretch;
  return drawing;
}

void PaintBackground(QPainter& painter, QSize client, const QImage& picture, BackgroundDrawing drawing, int hatch) {
  if (picture.isNull() || client.isEmpty()) return;
  const QRect area(QPoint(0, 0), client);
  switch (EffectiveDrawing(drawing, client, picture.size())) {
    case BackgroundDrawing::kTile:
      painter.fillRect(area, QBrush(QPixmap::fromImage(picture)));
      return;
    case BackgroundDrawing::kCentre:
      // Neither offset can be negative, because EffectiveDrawing has already turned a picture that
      // is too large into a stretched one. A 400 pixel wide picture in a 1000 pixel wide client
      // starts at 300.
      painter.drawImage(QPoint((client.width() - picture.width()) / 2, (client.height() - picture.height()) / 2), picture);
      return;
    case BackgroundDrawing::kStretch:
      painter.drawImage(area, picture);
      // The hatch lines darken the picture where they fall (picture AND grey).
      if (const Qt::BrushStyle pattern = HatchPattern(hatch); pattern != Qt::NoBrush) {
        // Grey lines on white: white leaves the picture alone.
        QImage hatchLines(client, QImage::Format_RGB32);
        // In the AND below, white (255) keeps every bit of a colour value, while grey (128) keeps
        // only the top one: 200 becomes 128 and 100 becomes 0.
        hatchLines.fill(Qt::white);
        QPainter lines(&hatchLines);
        lines.fillRect(area, QBrush(QColor(128, 128, 128), pattern));
        // The painter has to let go of the image before the image is drawn itself.
        lines.end();
        // The caller's painter gets its composition mode back afterwards; otherwise its later
        // drawing would be combined in the same way.
        painter.save();
        painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        painter.drawImage(QPoint(0, 0), hatchLines);
        painter.restore();
      }
      return;
  }
}

MdiBackground::MdiBackground(QMdiArea* client)
    : QObject(client), client_(client), viewport_(client->viewport()), workspace_(client->background()) {
  // The client's own brush was taken in the initialiser list, before the first Repaint could
  // replace it; read later, it would be the picture. The client is also the parent and so deletes
  // this object.
  viewport_->installEventFilter(this);
}

void MdiBackground::SetBackgroundBitmap(int id) {
  // path_ is left alone, so the menu can still offer the last file while a built-in bitmap is
  // shown.
  id_ = id;
  picture_ = QImage();
  if (id != kNoBackground) {
    if (HBITMAP bitmap = LoadBitmap(GetResourceModule(), ResourceId(static_cast<uint32_t>(id)))) {
      // The image is taken out before DeleteObject releases the bitmap that holds it.
      picture_ = static_cast<GdiBitmap*>(bitmap)->image;
      DeleteObject(bitmap);
    }
    // After a failed load the id falls back to none, so the check mark and the saved name match
    // what is shown.
    if (picture_.isNull()) id_ = kNoBackground;
  }
  Repaint();
}

void MdiBackground::SetBackgroundFile(const std::string& path) {
  HBITMAP bitmap = path.empty() ? nullptr : LoadBitmapFile(std::filesystem::path(path));
  if (bitmap) {
    picture_ = static_cast<GdiBitmap*>(bitmap)->image;
    DeleteObject(bitmap);
  }
  // Only a successful load changes path_. An empty path, an unreadable file and an empty image all
  // end without a picture.
  if (bitmap && !picture_.isNull()) {
    id_ = kBackgroundFile;
    path_ = path;
  } else {
    picture_ = QImage();
    id_ = kNoBackground;
  }
  Repaint();
}

void MdiBackground::LoadBackgroundSettings() {
  if (!TheApp) return;
  const std::string section = ProfileSection();
  AppProfile& profile = TheApp->Profile();
  // With nothing stored, the defaults give bitmap 190, stretched, with the backward diagonal
  // hatch.
  const std::string name = profile.GetString(section.c_str(), kBackgroundValue, "Corvantix Name");
  drawing_ = BackgroundDrawingOfName(profile.GetString(section.c_str(), kDrawingValue, "Stretch"));
  hatch_ = HatchOfName(profile.GetString(section.c_str(), kHatchValue, "Backward Diagonal"));
  // A name of no picture ("None") is never taken for a file.
  if (const std::optional<int> id = BackgroundIdOfName(name)) SetBackgroundBitmap(*id);
  else SetBackgroundFile(name);
}

void MdiBackground::SaveBackgroundSettings() const {
  if (!TheApp) return;
  const std::string section = ProfileSection();
  AppProfile& profile = TheApp->Profile();
  profile.WriteString(section.c_str(), kBackgroundValue, BackgroundNameOfId(id_, path_).c_str());
  profile.WriteString(section.c_str(), kDrawingValue, BackgroundDrawingName(drawing_).c_str());
  profile.WriteString(section.c_str(), kHatchValue, HatchName(hatch_).c_str());
}

// Changes this object only; the profile is written by SaveBackgroundSettings, which the caller has
// to run if the choice is to last.
bool MdiBackground::RunCommand(unsigned command) {
  if (command == kBackgroundFileCommand) {
    // The whole stored choice is read again, so the drawing and the hatch come from the profile
    // along with the picture.
    LoadBackgroundSettings();
    return true;
  }
  const std::optional<BackgroundChoice> choice = BackgroundChoiceOfCommand(command);
  if (!choice) return false;
  if (choice->drawing) drawing_ = *choice->drawing;
  SetBackgroundBitmap(choice->id);
  return true;
}

void MdiBackground::ShowMenu(QPoint clientPoint) {
  const ResourceModule* module = GetResourceModule();
  const auto bytes = module ? module->Find(RT_MENU, ResourceId(kBackgroundMenu)) : std::nullopt;
  const auto menu = bytes ? ParseMenuTemplate(*bytes) : std::nullopt;
  // A missing module, a missing resource, an unreadable template or an empty menu all mean that no
  // menu appears.
  if (!menu || menu->items.empty()) return;
  MenuItem popup = menu->items.front();
  std::vector<MenuItem> fileItems;
  if (!path_.empty()) {
    MenuItem separator;
    separator.kind = MenuItem::Kind::kSeparator;
    MenuItem file;
    file.id = kBackgroundFileCommand;
    // A path's ampersands are shown, not taken as mnemonics.
    for (char c : path_) file.text += c == '&' ? std::string("&&") : std::string(1, c);
    fileItems = {separator, file};
  }
  ReplaceItem(popup.items, kExternalBitmapItem, fileItems);
  QMenu* shown = BuildPopupMenu(popup, HWND(client_));
  if (!shown) return;
  CheckMenuItem(shown, BackgroundCommandOfId(id_), true);
  static const MenuPromptTable prompts;
  // The menu is also the context object, so the connection ends when the menu is deleted.
  // Separators and submenus have no prompt and leave the pane as it is.
  QObject::connect(shown, &QMenu::hovered, shown, [](QAction* action) {
    CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr;
    if (!frame || !action || action->menu() || action->isSeparator()) return;
    frame->SetStatusPaneText(0, CommandPrompt(prompts, CommandOfAction(action), DefaultMenuPromptSources()));
  });
  const QPoint screen = client_->viewport()->mapToGlobal(clientPoint);
  const UINT command = TrackPopupMenu(shown, screen.x(), screen.y(), HWND(client_), false);
  delete shown;
  if (CMainFrame* frame = TheApp ? TheApp->Frame() : nullptr) frame->ShowDefaultStatusText();
  // The command runs after the menu is gone and the status text is restored; 0 means that nothing
  // was chosen.
  if (command) RunCommand(command);
}

bool MdiBackground::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport_) {
    if (event->type() == QEvent::Resize) Repaint();
    if (event->type() == QEvent::MouseButtonPress) {
      auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() == Qt::RightButton) ShowMenu(press->position().toPoint());
    }
  }
  // The event is passed on even after a repaint or a menu, so the viewport still handles it.
  return QObject::eventFilter(watched, event);
}

void MdiBackground::Repaint() {
  QWidget* viewport = client_->viewport();
  if (picture_.isNull()) {
    client_->setBackground(workspace_);
  } else if (drawing_ == BackgroundDrawing::kTile) {
    client_->setBackground(QBrush(QPixmap::fromImage(picture_)));
  } else {
    // An image of zero size is null and cannot be painted on, hence at least one pixel each way.
    QImage composed(viewport->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter painter(&composed);
    // The workspace brush goes in first because it shows around a centred picture.
    painter.fillRect(composed.rect(), workspace_);
    PaintBackground(painter, viewport->size(), picture_, drawing_, hatch_);
    painter.end();
    // The brush is as large as the viewport, so a single tile covers it without a visible repeat.
    client_->setBackground(QBrush(QPixmap::fromImage(composed)));
  }
  viewport->update();
}

MdiBackground* FrameBackground() { return TheBackground().data(); }

void AttachFrameBackground(QMdiArea* client) {
  if (!client) return;
  // The old background goes first, and its event filter with it; two of them on one viewport would
  // both repaint and both open a menu.
  delete TheBackground().data();
  TheBackground() = new MdiBackground(client);
  TheBackground()->LoadBackgroundSettings();
}
