// The picture behind the data windows: the names it is stored by (the older ones
// too), how it is drawn, the Background menu and what the profile keeps.

#include "shell/tests/shell_fixture.h"

#include "platform/ui/menus.h"
#include "shell/mdi_background.h"

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>

namespace {

// ---- Names and ids ---------------------------------------------------------------------------

struct NameCase {
  // Matched without regard to case: "designer 3" and "DESIGNER 1 DESIGNER 6" must find their
  // pictures as surely as the capitalised forms.
  const char* stored;
  // Empty means that the text names no built-in picture and is to be taken as a path. That differs
  // from 0, the id of "None", which is a known name without a picture.
  std::optional<int> id;
};

// Several stored names may lead to one id: "Designer 256" and "CORVANTIX SPLASH" both give 283. A
// pair counts only in its listed order, so "Designer 3 Designer 1" is no picture and falls through
// to the path case, as the empty string does.
TEST(BackgroundNameTest, StoredNamesSelectTheirPictures) {
  const NameCase cases[] = {
      {"Corvantix Name", 190},
      {"Faded Corvantix Splash", 182},
      {"Designer 1", 282},
      {"Designer 2", 284},
      {"designer 3", 285},
      {"Designer 256", 283},
      {"Designer 1 Designer 1", 475},
      {"DESIGNER 1 DESIGNER 6", 480},
      {"Designer 2 Designer 3", 483},
      {"Designer 2 Designer 6", 486},
      // The older names.
      {"CORVANTIX SPLASH", 283},
      {"corvantix splash", 283},
      {"Corvantix Splash 16", 285},
      // No picture, and never a file of that name.
      {"None", 0},
      {"NONE", 0},
      // Anything else is a file's path.
      {"C:\\Pictures\\Sea.bmp", std::nullopt},
      {"Designer 3 Designer 1", std::nullopt},
      {"", std::nullopt},
  };
  for (const NameCase& c : cases) EXPECT_EQ(BackgroundIdOfName(c.stored), c.id) << c.stored;
}

// Saving writes the name of an id and loading turns the name back into an id, so each id must
// survive both steps. The older names cannot: 283 is written as "Designer 256", whichever name it
// was read from.
TEST(BackgroundNameTest, EveryPictureRoundTripsThroughItsStoredName) {
  std::vector<int> ids = {0, 182, 190, 282, 283, 284, 285};
  // Adds the twelve pairs, 475 to 486, to the seven single ids above.
  for (int id = 475; id <= 486; ++id) ids.push_back(id);
  for (int id : ids) EXPECT_EQ(BackgroundIdOfName(BackgroundNameOfId(id, "")), id) << id;
  // For -1 the second argument is the name that gets stored; for a built-in id the path plays no
  // part, which is why the other calls pass an empty one.
  EXPECT_EQ(BackgroundNameOfId(-1, "/pictures/sea.bmp"), "/pictures/sea.bmp");
  EXPECT_EQ(BackgroundNameOfId(483, ""), "Designer 2 Designer 3");
}

// Text that is not recognised must still give a usable value, since a profile can hold anything:
// an unknown drawing becomes kStretch and an unknown hatch kHatchHorizontal. The spelling "center"
// is accepted on reading as well.
TEST(BackgroundNameTest, DrawingAndHatchNamesRoundTrip) {
  for (BackgroundDrawing d : {BackgroundDrawing::kStretch, BackgroundDrawing::kTile, BackgroundDrawing::kCentre})
    EXPECT_EQ(BackgroundDrawingOfName(BackgroundDrawingName(d)), d);
  EXPECT_EQ(BackgroundDrawingOfName("center"), BackgroundDrawing::kCentre);
  EXPECT_EQ(BackgroundDrawingOfName("Mosaic"), BackgroundDrawing::kStretch);
  for (int hatch : {kHatchNone, kHatchForwardDiagonal, kHatchBackwardDiagonal})
    EXPECT_EQ(HatchOfName(HatchName(hatch)), hatch);
  EXPECT_EQ(HatchOfName("Cross"), kHatchHorizontal);
}

struct CommandCase {
  unsigned command;
  int id;
  // Empty when the command picks a picture but says nothing about the drawing, as 34109 does; the
  // drawing in use is then kept.
  std::optional<BackgroundDrawing> drawing;
};

// The table is checked in both directions: the command must give the id and the drawing, and the
// id must give the command back, which is what lets the menu tick the picture in use.
TEST(BackgroundNameTest, MenuCommandsChooseAndCheckTheirPictures) {
  const CommandCase cases[] = {
      {33018, 190, BackgroundDrawing::kCentre}, {33017, 182, BackgroundDrawing::kCentre},
      {34374, 282, BackgroundDrawing::kTile},   {34375, 283, BackgroundDrawing::kTile},
      {34376, 284, BackgroundDrawing::kTile},   {34377, 285, BackgroundDrawing::kTile},
      {39000, 475, BackgroundDrawing::kTile},   {39008, 483, BackgroundDrawing::kTile},
      {39011, 486, BackgroundDrawing::kTile},   {34109, 0, std::nullopt},
  };
  for (const CommandCase& c : cases) {
    const auto choice = BackgroundChoiceOfCommand(c.command);
    // Stops the test here when the command is unknown, because the next lines dereference the
    // choice.
    ASSERT_TRUE(choice) << c.command;
    EXPECT_EQ(choice->id, c.id) << c.command;
    EXPECT_EQ(choice->drawing, c.drawing) << c.command;
    EXPECT_EQ(BackgroundCommandOfId(c.id), c.command) << c.command;
  }
  // The pair commands run from 39000 to 39011 beside ids 475 to 486, so 39008 is 475 + 8 = 483,
  // and 39012 is the first number past the end.
  EXPECT_FALSE(BackgroundChoiceOfCommand(39012));
  EXPECT_EQ(BackgroundCommandOfId(-1), kBackgroundFileCommand);
}

// ---- Drawing -------------------------------------------------------------------------------------

struct DrawingCase {
  const char* what;
  // The drawing asked for; the field drawn below holds the one that is really used for these two
  // sizes.
  BackgroundDrawing drawing;
  QSize client;
  QSize picture;
  BackgroundDrawing drawn;
};

// Centring needs the picture to fit in both directions, and an exact fit counts. A 320 by 120
// picture in a 300 by 300 client is 20 too wide and is stretched, though its height would fit.
// Tiling is kept even when a single tile is larger than the client.
TEST(BackgroundPaintTest, ACentredPictureThatDoesNotFitIsStretched) {
  const DrawingCase cases[] = {
      {"fits", BackgroundDrawing::kCentre, {400, 300}, {320, 120}, BackgroundDrawing::kCentre},
      {"exactly fits", BackgroundDrawing::kCentre, {320, 120}, {320, 120}, BackgroundDrawing::kCentre},
      {"too wide", BackgroundDrawing::kCentre, {300, 300}, {320, 120}, BackgroundDrawing::kStretch},
      {"too high", BackgroundDrawing::kCentre, {400, 100}, {320, 120}, BackgroundDrawing::kStretch},
      {"tiles stay tiles", BackgroundDrawing::kTile, {10, 10}, {320, 120}, BackgroundDrawing::kTile},
  };
  for (const DrawingCase& c : cases) EXPECT_EQ(EffectiveDrawing(c.drawing, c.client, c.picture), c.drawn) << c.what;
}

// Counts exact matches only. A blended or smoothed pixel would belong to no count, so the sums in
// the tests below would come out short.
int CountColour(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
  return n;
}

QImage Painted(const QImage& picture, QSize client, BackgroundDrawing drawing, int hatch) {
  QImage target(client, QImage::Format_RGB32);
  // Blue is used by none of the test pictures, so a blue pixel afterwards is one that
  // PaintBackground did not touch.
  target.fill(QColor(0, 0, 255));
  QPainter painter(&target);
  PaintBackground(painter, client, picture, drawing, hatch);
  // Ends the painting before the image is returned, so that no painter is still active on it when
  // it leaves the function.
  painter.end();
  return target;
}

// A plain white picture leaves the hatch as the only possible source of another colour. The lines
// must exist but cover less than half of the area.
TEST(BackgroundPaintTest, TheHatchDarkensAStretchedPictureAlongItsLines) {
  QImage white(8, 8, QImage::Format_RGB32);
  white.fill(Qt::white);
  const QSize client(64, 48);
  const QImage hatched = Painted(white, client, BackgroundDrawing::kStretch, kHatchBackwardDiagonal);
  const int grey = CountColour(hatched, qRgb(128, 128, 128));
  const int whiteLeft = CountColour(hatched, qRgb(255, 255, 255));
  EXPECT_GT(grey, 0);
  EXPECT_GT(whiteLeft, grey);
  // Grey and white together must make up all 64 * 48 = 3072 pixels, which also shows that the
  // stretch left no blue edge.
  EXPECT_EQ(grey + whiteLeft, client.width() * client.height());
  // The same painting without a hatch must be white throughout, so the grey above came from the
  // hatch alone.
  EXPECT_EQ(CountColour(Painted(white, client, BackgroundDrawing::kStretch, kHatchNone), qRgb(255, 255, 255)),
            client.width() * client.height());
}

// The red area spans x 10 to 19 and y 7 to 12, and the pixels just outside its left and right
// edges stay blue. A hatch is passed on purpose: all 10 * 6 = 60 pixels must still be pure red, so
// a centred picture is not hatched.
TEST(BackgroundPaintTest, ACentredPictureSitsInTheMiddle) {
  QImage red(10, 6, QImage::Format_RGB32);
  red.fill(Qt::red);
  const QImage drawn = Painted(red, QSize(31, 21), BackgroundDrawing::kCentre, kHatchBackwardDiagonal);
  EXPECT_EQ(CountColour(drawn, qRgb(255, 0, 0)), 60);
  EXPECT_EQ(drawn.pixel(10, 7), qRgb(255, 0, 0));  // (31 - 10) / 2, (21 - 6) / 2
  EXPECT_EQ(drawn.pixel(9, 7), qRgb(0, 0, 255));
  EXPECT_EQ(drawn.pixel(19, 12), qRgb(255, 0, 0));
  EXPECT_EQ(drawn.pixel(20, 12), qRgb(0, 0, 255));
}

// ---- The frame's background --------------------------------------------------------------------

QImage SmallPicture() {
  QImage picture(12, 8, QImage::Format_RGB32);
  picture.fill(Qt::green);
  return picture;
}

// Reads and writes the profile directly, in the section named by text 906, so that the tests can
// compare what the background object holds with what was stored.
class MdiBackgroundTest : public ShellFixture {
 protected:
  std::string Stored(const char* value) const {
    const std::string section = GetText(906);
    // The default text tells a value that was never written from one stored as an empty string.
    return app_->Profile().GetString(section.c_str(), value, "(missing)");
  }
  void Store(const char* value, const char* text) {
    const std::string section = GetText(906);
    app_->Profile().WriteString(section.c_str(), value, text);
  }
};

TEST_F(MdiBackgroundTest, WithNothingStoredTheTitleIsStretchedWithABackwardHatch) {
  ASSERT_TRUE(Start());
  MdiBackground* background = FrameBackground();
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->id(), 190);
  EXPECT_FALSE(background->picture().isNull());
  EXPECT_EQ(background->drawing(), BackgroundDrawing::kStretch);
  EXPECT_EQ(background->hatch(), kHatchBackwardDiagonal);
}

// Follows a choice from the command to the object, to the profile and back. SaveBackgroundSettings
// is called before each look at the profile, and LoadBackgroundSettings after the profile is
// changed by hand.
TEST_F(MdiBackgroundTest, AChoiceIsStoredAndReadBack) {
  ASSERT_TRUE(Start());
  MdiBackground* background = FrameBackground();
  ASSERT_NE(background, nullptr);
  ASSERT_TRUE(background->RunCommand(34375));  // Basic 4
  background->SaveBackgroundSettings();
  EXPECT_EQ(Stored("Application Window Background"), "Designer 256");
  EXPECT_EQ(Stored("Application Window Background Type"), "Tile");

  ASSERT_TRUE(background->RunCommand(39008));
  EXPECT_EQ(background->id(), 483);
  // 34109 carries no drawing of its own, so the tiling set by 39008 must still be there
  // afterwards.
  ASSERT_TRUE(background->RunCommand(34109));  // None keeps the drawing
  EXPECT_EQ(background->id(), 0);
  EXPECT_EQ(background->drawing(), BackgroundDrawing::kTile);
  background->SaveBackgroundSettings();
  EXPECT_EQ(Stored("Application Window Background"), "None");

  // Only the picture's name is changed here; tiling was in effect before and must be so after the
  // load.
  Store("Application Window Background", "Designer 256");
  background->LoadBackgroundSettings();
  EXPECT_EQ(background->id(), 283);
  EXPECT_EQ(background->drawing(), BackgroundDrawing::kTile);
}

// Guards against the stored "None" being opened as a picture file of that name.
TEST_F(MdiBackgroundTest, NoneIsNeverOpenedAsAFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The current directory belongs to the whole process, so it is remembered here and put back at
  // the end.
  const QString previous = QDir::currentPath();
  // The format is given because the name has no suffix from which Qt could tell it.
  ASSERT_TRUE(SmallPicture().save(folder.filePath("None"), "BMP"));
  // From here on the relative name "None" would lead to a real, readable picture, so opening it by
  // mistake would succeed and show in the checks below.
  ASSERT_TRUE(QDir::setCurrent(folder.path()));
  ASSERT_TRUE(Start());
  MdiBackground* background = FrameBackground();
  ASSERT_NE(background, nullptr);
  Store("Application Window Background", "None");
  background->LoadBackgroundSettings();
  EXPECT_EQ(background->id(), 0);
  EXPECT_TRUE(background->picture().isNull());
  EXPECT_TRUE(background->path().empty());
  // Put back before the temporary folder is removed at the end of the scope, so that later tests
  // do not run in a deleted directory.
  QDir::setCurrent(previous);
}

TEST_F(MdiBackgroundTest, TheMenuShowsTheFileOnlyWhenOneWasChosen) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The ampersand matters: menu text needs it doubled, or it would mark a shortcut letter and
  // vanish from the shown name.
  const QString file = folder.filePath("sea & sky.bmp");
  ASSERT_TRUE(SmallPicture().save(file, "BMP"));
  ASSERT_TRUE(Start());
  MdiBackground* background = FrameBackground();
  ASSERT_NE(background, nullptr);

  struct Seen {
    bool external = false, fileItem = false, fileChecked = false, titleChecked = false;
    QString fileText;
  } seen;
  // Answers the pop-up in place of a user: it notes what the menu shows and returns 33018 as the
  // chosen command. It holds a reference to seen, so the previous sink is put back before the test
  // ends.
  const PopupMenuAnswerSink previous = SetPopupMenuAnswerSink([&seen](QMenu* menu) -> UINT {
    // Starts afresh for each menu, so nothing seen in the first can satisfy the checks on the
    // second.
    seen = Seen{};
    seen.external = FindMenuCommand(menu, 34110) != nullptr;
    if (QAction* item = FindMenuCommand(menu, kBackgroundFileCommand)) {
      seen.fileItem = true;
      seen.fileChecked = item->isChecked();
      seen.fileText = item->text().replace("&&", "&");
    }
    if (QAction* title = FindMenuCommand(menu, 33018)) seen.titleChecked = title->isChecked();
    return 33018;
  });
  background->ShowMenu(QPoint(5, 5));
  EXPECT_FALSE(seen.external);
  EXPECT_FALSE(seen.fileItem);
  EXPECT_TRUE(seen.titleChecked);
  // The title was already the picture before this, but stretched; choosing it through the menu
  // also applies the command's own drawing.
  EXPECT_EQ(background->drawing(), BackgroundDrawing::kCentre) << "the chosen title is centred";

  background->SetBackgroundFile(file.toStdString());
  ASSERT_EQ(background->id(), kBackgroundFile);
  // The sink looks before its answer is carried out, so seen still describes the menu with the
  // file as the current picture.
  background->ShowMenu(QPoint(5, 5));
  EXPECT_FALSE(seen.external);
  EXPECT_TRUE(seen.fileItem);
  EXPECT_TRUE(seen.fileChecked);
  EXPECT_EQ(seen.fileText.toStdString(), file.toStdString());
  SetPopupMenuAnswerSink(previous);
}

}  // namespace
