// Opening files and addresses with the desktop's program, against a fixture of
// application lists whose only program is a recorder.

#include "platform/desktop/desktop_open.h"
#include "platform/desktop/tests/recording_handler.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopOpen, FileOfAKnownTypeStartsItsProgramWithTheFile) {
  RecordingHandler recorder;
  const auto file = recorder.MakeFile("letter.crvsample");
  EXPECT_EQ(DesktopHandlerForFile(file.string()), "crv-recorder.desktop");
  EXPECT_EQ(ShellOpenPath(file.string()), kShellOpened);
  const auto arguments = recorder.Arguments();
  ASSERT_EQ(arguments.size(), 1u);
  EXPECT_EQ(arguments[0], file.string());
}

TEST(DesktopOpen, AddressOfAKnownSchemeStartsItsProgram) {
  RecordingHandler recorder;
  EXPECT_EQ(ShellOpenPath("crvsample://host/page?a=1"), kShellOpened);
  const auto arguments = recorder.Arguments();
  ASSERT_EQ(arguments.size(), 1u);
  EXPECT_EQ(arguments[0], "crvsample://host/page?a=1");
}

// A path whose characters a shell would read ("$(...)", ";", blanks) reaches the
// program as one argument and starts nothing else.
TEST(DesktopOpen, PathWithShellCharactersIsOneArgument) {
  RecordingHandler recorder;
  const auto file = recorder.MakeFile("a b;$(touch x).crvsample");
  EXPECT_EQ(ShellOpenPath(file.string()), kShellOpened);
  const auto arguments = recorder.Arguments();
  ASSERT_EQ(arguments.size(), 1u);
  EXPECT_EQ(arguments[0], file.string());
  EXPECT_FALSE(std::filesystem::exists(recorder.folder() / "x"));
  EXPECT_FALSE(std::filesystem::exists("x"));
}

TEST(DesktopOpen, RefusalsStartNothing) {
  RecordingHandler recorder;
  struct Case {
    const char* name;
    std::string text;
    int answer;
  } cases[] = {
      {"empty", "", 0},
      {"missing file", (recorder.folder() / "gone.crvsample").string(), kShellFileNotFound},
      {"scheme without a program", "crvnothing://x", kShellNoAssociation},
  };
  for (const Case& c : cases) EXPECT_EQ(ShellOpenPath(c.text), c.answer) << c.name;
  std::string error;
  EXPECT_FALSE(DesktopOpenFile((recorder.folder() / "gone.crvsample").string(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(DesktopOpenUri("/not/an/address", &error));
  EXPECT_FALSE(recorder.Started());
}

}  // namespace
