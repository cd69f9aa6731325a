// The templates new objects are made from.

#include "platform/ole/object_templates.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace {

TEST(ObjectTemplates, OnlyVisibleRegularFilesAreOffered) {
  QTemporaryDir folder;
  const std::filesystem::path dir = folder.path().toStdString();
  for (const char* name : {"Letter.odt", "Budget.ods", ".hidden.txt"}) std::ofstream(dir / name) << "x";
  std::filesystem::create_directory(dir / "Folder");
  std::filesystem::create_symlink(dir / "missing", dir / "Broken link");
  EXPECT_EQ(TemplateFiles(dir.string()), (std::vector<std::string>{"Budget.ods", "Letter.odt"}));
  EXPECT_TRUE(TemplateFiles((dir / "none").string()).empty());
  EXPECT_TRUE(TemplateFiles("").empty());
}

// The fixture's desktop names no Templates folder: nothing is offered.
TEST(ObjectTemplates, ADesktopWithoutTemplatesOffersNone) {
  EXPECT_EQ(UserTemplatesFolder(), "");
}

}  // namespace
