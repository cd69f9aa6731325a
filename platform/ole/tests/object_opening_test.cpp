// Opening objects on the fixture's desktop: the private copy, what the program
// saves into it coming back, links, refusals of programs, and the drawing.

#include "platform/ole/object_opening.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/desktop/tests/recording_handler.h"
#include "platform/ole/object_drawing.h"

#include "ole_test_support.h"

namespace {

// Opens embedded and linked objects through OpenedObject and draws objects through DrawObject,
// checking what reaches the handler program, the disk and the image. The opening tests set up a
// RecordingHandler before they call Open, then compare what it recorded with the path the object
// reports. WriteFile plays the editing program; its temporary stream is closed at the end of the
// statement, so TakeSave finds the full text on the disk. The drawing tests paint into a white
// image and read single pixels back.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Masks off the file type bits and keeps the permission bits with set-id and sticky, so 0600 means
// exactly that. If stat fails, the zeroed status gives 0, which matches neither mode expected
// below.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

TEST(ObjectOpening, EmbeddedObjectOpensAsAPrivateCopyWhoseSavesComeBack) {
  RecordingHandler handler;
  std::vector<std::vector<uint8_t>> saves;
  std::string error;
  const std::vector<uint8_t> first = Bytes("first");
  auto opened = OpenedObject::Open({"offer.crvsample", "application/x-crv-sample", ""}, &first, [&](const auto& bytes) { saves.push_back(bytes); },
                                   &error);
  ASSERT_NE(opened, nullptr) << error;
  EXPECT_EQ(handler.Arguments(), std::vector<std::string>{opened->path()});

  const std::filesystem::path copy = opened->path();
  EXPECT_EQ(copy.filename(), "offer.crvsample");
  EXPECT_EQ(ModeOf(copy.parent_path()), 0700u);
  EXPECT_EQ(ModeOf(copy), 0600u);
  EXPECT_TRUE(opened->WatchedPaths().contains(QString::fromStdString(copy.string())));

  // Nothing changed: nothing handed back.
  EXPECT_FALSE(opened->TakeSave());
  WriteFile(copy, "second");
  // A save is handed over once: the first call after the write runs the callback and returns true,
  // the next finds nothing newer.
  EXPECT_TRUE(opened->TakeSave());
  EXPECT_FALSE(opened->TakeSave());
  // A program that saves a new file and renames it over the copy.
  WriteFile(copy.string() + ".new", "third");
  std::filesystem::rename(copy.string() + ".new", copy);
  EXPECT_TRUE(opened->TakeSave());
  // The rename put another file under the same path, so the path must still be watched for the
  // save after this one.
  EXPECT_TRUE(opened->WatchedPaths().contains(QString::fromStdString(copy.string())));
  EXPECT_EQ(saves, (std::vector<std::vector<uint8_t>>{Bytes("second"), Bytes("third")}));

  opened.reset();
  EXPECT_FALSE(std::filesystem::exists(copy.parent_path()));
}

TEST(ObjectOpening, ALinkOpensItsOwnFile) {
  RecordingHandler handler;
  const std::string linked = handler.MakeFile("plan.crvsample").string();
  std::string error;
  // The filled third field makes this a link, so there are no contents to pass and no callback for
  // saves.
  auto opened = OpenedObject::Open({"plan.crvsample", "application/x-crv-sample", linked}, nullptr,
                                   {}, &error);
  ASSERT_NE(opened, nullptr) << error;
  EXPECT_TRUE(opened->isLink());
  EXPECT_EQ(opened->path(), linked);
  EXPECT_EQ(handler.Arguments(), std::vector<std::string>{linked});
  EXPECT_FALSE(opened->TakeSave());
}

TEST(ObjectOpening, ProgramsAreNotOpened) {
  struct Case {
    const char* what;
    ObjectInfo info;
    std::string contents;
  };
  // The desktop entry is stored as text/plain and the ELF header under a sample's name and type,
  // so the stored type alone cannot settle a refusal. The explicit length of 20 keeps the zero
  // bytes of the ELF text, which would otherwise end at the first one.
  const Case cases[] = {
      {"a desktop entry", {"run.desktop", "text/plain", ""}, "[Desktop Entry]\nExec=sh\n"},
      {"a program named as a sample", {"x.crvsample", "application/x-crv-sample", ""},
       std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3e\0", 20)},
      {"a stored program type", {"x.crvsample", "application/x-executable", ""}, "sample"},
      {"a shell script", {"setup.sh", "application/x-shellscript", ""}, "#!/bin/sh\necho\n"},
  };
  for (const Case& c : cases) {
    RecordingHandler handler;
    const std::vector<uint8_t> contents = Bytes(c.contents);
    std::string error;
    bool refused = false;
    EXPECT_EQ(OpenedObject::Open(c.info, &contents, {}, &error, &refused), nullptr) << c.what;
    EXPECT_TRUE(refused) << c.what;
    EXPECT_NE(error.find("not opened"), std::string::npos) << c.what << ": " << error;
    EXPECT_FALSE(handler.Started()) << c.what;
  }
  EXPECT_EQ(RefusalToOpen("/tmp/plain.txt", "text/plain"), "");
}

TEST(ObjectDrawing, PicturesFillTheirCellAndOtherTypesShowAnIcon) {
  // 200 by 100 scaled to a cell 50 wide is 50 by 25, and half of the 25 rows left over gives a top
  // margin of 12. In the next check 10 by 40 already fills the height, so x is 10 + (40 - 10) / 2
  // = 25.
  EXPECT_EQ(FitIntoCell({200, 100}, {0, 0, 50, 50}), QRect(0, 12, 50, 25));
  EXPECT_EQ(FitIntoCell({10, 40}, {10, 10, 40, 40}), QRect(25, 10, 10, 40));
  EXPECT_EQ(FitIntoCell({0, 10}, {0, 0, 40, 40}), QRect());

  QImage red(400, 200, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(red.save(&buffer, "PNG"));
  const std::vector<uint8_t> bytes(png.begin(), png.end());
  EXPECT_EQ(ObjectPicture(bytes, {40, 40}).size(), QSize(40, 20));
  EXPECT_TRUE(ObjectPicture(Bytes("no picture"), {40, 40}).isNull());

  QImage cell(40, 40, QImage::Format_RGB32);
  cell.fill(Qt::white);
  {
    QPainter painter(&cell);
    EXPECT_TRUE(DrawObject(painter, cell.rect(), {"red.png", "image/png", ""}, &bytes));
    EXPECT_FALSE(DrawObject(painter, QRect(), {"red.png", "image/png", ""}, &bytes));
  }
  // The 400 by 200 picture becomes 40 by 20 and covers rows 10 to 29, so row 20 is red and row 5
  // keeps the cell's white.
  EXPECT_EQ(cell.pixelColor(20, 20), QColor(Qt::red));
  EXPECT_EQ(cell.pixelColor(20, 5), QColor(Qt::white));
}

// Fault guarded: without an icon theme (a bare X server) an object drew nothing
// and its caller's cell stayed empty; the caller now learns that nothing was drawn.
TEST(ObjectDrawing, WithoutAnIconThemeNothingIsDrawnAndTheCallerIsTold) {
  // Icon theme settings belong to the whole process, so they are kept here and put back before the
  // checks; later tests would otherwise run without their icons.
  const QString theme = QIcon::themeName();
  const QString fallback = QIcon::fallbackThemeName();
  const QStringList paths = QIcon::themeSearchPaths();
  QIcon::setThemeSearchPaths({});
  QIcon::setThemeName(QStringLiteral("crv-no-theme"));
  QIcon::setFallbackThemeName(QStringLiteral("crv-no-theme"));
  QImage cell(40, 40, QImage::Format_RGB32);
  cell.fill(Qt::white);
  bool drawn = true;
  {
    QPainter painter(&cell);
    drawn = DrawObject(painter, cell.rect(), {"a.txt", "text/plain", ""}, nullptr);
  }
  QIcon::setThemeSearchPaths(paths);
  QIcon::setFallbackThemeName(fallback);
  QIcon::setThemeName(theme);
  EXPECT_FALSE(drawn);
  EXPECT_EQ(cell.pixelColor(20, 20), QColor(Qt::white));
}

}  // namespace
