#pragma once
// The picture behind the data windows: a bitmap of the program or a bitmap file,
// stretched (with a grey hatch merged in), tiled or centred over the MDI client.
// A right click there offers the Background menu (191); the choice is kept in the
// application's profile.

#include <QBrush>
#include <QImage>
#include <QObject>
#include <QSize>
#include <optional>
#include <string>

class QMdiArea;
class QPainter;

// Bitmap ids: 0 no picture, -1 an outside bitmap file, else a bitmap of the program.
inline constexpr int kNoBackground = 0;
inline constexpr int kBackgroundFile = -1;
inline constexpr int kDefaultBackground = 190;
inline constexpr unsigned kBackgroundMenu = 191;
inline constexpr unsigned kBackgroundFileCommand = 186;

enum class BackgroundDrawing { kStretch = 0, kTile = 1, kCentre = 2 };
// Hatch styles merged into a stretched picture; kNone leaves it as it is.
inline constexpr int kHatchNone = -1;
inline constexpr int kHatchHorizontal = 0;
inline constexpr int kHatchForwardDiagonal = 2;
inline constexpr int kHatchBackwardDiagonal = 3;

// The bitmap a stored background name stands for, compared without regard to
// case; the older names are read too. "None" is no picture (0). Nothing when the
// name is none of them: it is then a file's path.
std::optional<int> BackgroundIdOfName(const std::string& name);
// The name stored for a bitmap id; the outside file's path for -1.
std::string BackgroundNameOfId(int id, const std::string& path);
BackgroundDrawing BackgroundDrawingOfName(const std::string& name);
std::string BackgroundDrawingName(BackgroundDrawing drawing);
int HatchOfName(const std::string& name);
std::string HatchName(int hatch);

// What a command of the Background menu chooses: the bitmap (nothing for a command
// of no picture choice) and the drawing it sets (nothing: unchanged).
struct BackgroundChoice {
  int id;
  std::optional<BackgroundDrawing> drawing;
};
std::optional<BackgroundChoice> BackgroundChoiceOfCommand(unsigned command);
// The menu item that carries the check mark for a bitmap id.
unsigned BackgroundCommandOfId(int id);

// How the picture is drawn over a client area of that size: a centred picture that
// does not fit is stretched instead of cut.
BackgroundDrawing EffectiveDrawing(BackgroundDrawing drawing, QSize client, QSize picture);
// Paints the background of a client area of that size (the painter already holds
// the workspace colour).
void PaintBackground(QPainter& painter, QSize client, const QImage& picture, BackgroundDrawing drawing, int hatch);

class MdiBackground : public QObject {
  Q_OBJECT
 public:
  // Watches the client's viewport for its size and its right clicks.
  explicit MdiBackground(QMdiArea* client);

  int id() const { return id_; }
  BackgroundDrawing drawing() const { return drawing_; }
  int hatch() const { return hatch_; }
  const std::string& path() const { return path_; }
  const QImage& picture() const { return picture_; }

  void SetBackgroundBitmap(int id);
  void SetBackgroundFile(const std::string& path);
  void LoadBackgroundSettings();
  void SaveBackgroundSettings() const;
  // A command of the Background menu: true when it was one.
  bool RunCommand(unsigned command);
  // The Background menu at a point of the client, as a right click shows it.
  void ShowMenu(QPoint clientPoint);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Repaint();

  QMdiArea* client_;
  // Kept from the start: the filter also hears the viewport while the MDI area
  // is being destroyed, when the area can no longer be asked for it.
  QWidget* viewport_;
  int id_ = kDefaultBackground;
  int hatch_ = kHatchHorizontal;
  BackgroundDrawing drawing_ = BackgroundDrawing::kStretch;
  std::string path_;
  QImage picture_;
  QBrush workspace_;  // the client's own background, shown without a picture
};

// The frame's background, made when the frame is; null before.
MdiBackground* FrameBackground();
// Attaches the background to the frame's MDI client and loads the user's choice.
void AttachFrameBackground(QMdiArea* client);
