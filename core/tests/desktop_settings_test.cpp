/*
 * Checks that desktop settings and the icon bar position survive a write and a read through the
 * registry fixture. Values are written by one call and read back by another with the direction
 * flag turned round. The layout-saving menu check is observed through a seam, and a replaceable
 * source supplies the main frame window, whose minimised state blocks saving.
 */
#include "core/desktop_settings.h"

#include "core/main_frame_seams.h"
#include "core/tests/registry_fixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <utility>

namespace {

// Records each menu check the settings code asks for, in call order, so a test can compare the
// whole sequence at its end.
class DesktopSettingsTest : public RegistryFixture {
 protected:
  void SetUp() override {
    RegistryFixture::SetUp();
    SetMainMenuCheckSeam([this](int command, bool checked) { checks_.emplace_back(command, checked); });
  }
  void TearDown() override {
    // Both hooks are cleared before the base class. The seam captures this object, and a window
    // source set in a test body refers to a local window that is already gone here.
    SetMainMenuCheckSeam(nullptr);
    SetMainFrameWindowSource(nullptr);
    RegistryFixture::TearDown();
  }
  std::vector<std::pair<int, bool>> checks_;
};

// Settings never written read back as 1. A null pointer skips its value in either direction.
TEST_F(DesktopSettingsTest, SettingsDefaultToOneAndRoundTrip) {
  std::int32_t s[5] = {0, 0, 0, 0, 0};
  std::int32_t option = 0;
  TransferDesktopSettings(true, &s[0], &s[1], &s[2], &s[3], &s[4], &option);
  EXPECT_EQ(std::vector<std::int32_t>(s, s + 5), std::vector<std::int32_t>(5, 1));
  EXPECT_EQ(option, 1);

  // The second value, 20, is passed as null below and never stored, so it still reads back as the
  // default 1.
  std::int32_t w[5] = {10, 20, -30, 40, 50};
  std::int32_t on = 7;  // any non-zero value is stored as 1
  TransferDesktopSettings(false, &w[0], nullptr, &w[2], &w[3], &w[4], &on);
  TransferDesktopSettings(true, &s[0], &s[1], &s[2], &s[3], &s[4], &option);
  EXPECT_EQ(std::vector<std::int32_t>(s, s + 5), (std::vector<std::int32_t>{10, 1, -30, 40, 50}));
  EXPECT_EQ(option, 1);
  EXPECT_EQ(on, 7);  // the caller's variable is left alone

  std::int32_t off = 0;
  TransferDesktopSettings(false, nullptr, nullptr, nullptr, nullptr, nullptr, &off);
  TransferDesktopSettings(true, nullptr, nullptr, nullptr, nullptr, nullptr, &option);
  EXPECT_EQ(option, 0);
  TransferDesktopSettings(true, &s[0], nullptr, nullptr, nullptr, nullptr, nullptr);

  // One check is expected for each call that passes the option, whether it reads or writes, with
  // the resulting state. The last call passes null for it and adds none.
  const std::vector<std::pair<int, bool>> expected = {
      {kLayoutSavingCommand, true}, {kLayoutSavingCommand, true}, {kLayoutSavingCommand, true},
      {kLayoutSavingCommand, false}, {kLayoutSavingCommand, false}};
  EXPECT_EQ(checks_, expected);
}

TEST_F(DesktopSettingsTest, TheIconBarPositionIsKeptAndCheckedAgainstTheScreen) {
  QWidget frame;
  frame.setGeometry(0, 0, 500, 400);
  QWidget bar(&frame);
  bar.setGeometry(30, 40, 100, 20);

  // Starting at -1 shows that 0, 0 was really written and not just left over.
  std::int32_t x = -1;
  std::int32_t y = -1;
  RememberDialogPosition(HWND(&bar), true, kIconBarDialogKind, &x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));  // nothing stored yet

  RememberDialogPosition(HWND(&bar), false, kIconBarDialogKind, nullptr, nullptr);
  RememberDialogPosition(HWND(&bar), true, kIconBarDialogKind, &x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(30, 40));

  // Other kinds are neither written nor read.
  bar.move(60, 70);
  RememberDialogPosition(HWND(&bar), false, 4, nullptr, nullptr);
  // Reset so that an ignored kind is seen to leave the caller's variables untouched.
  x = y = -1;
  RememberDialogPosition(HWND(&bar), true, 4, &x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(-1, -1));

  // A position beyond the screen reads back as 0, 0.
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  // Ten pixels beyond the right edge is enough; the valid y of 5 does not save the position, and
  // both parts come back as 0.
  bar.move(screen.width() + 10, 5);
  RememberDialogPosition(HWND(&bar), false, kIconBarDialogKind, nullptr, nullptr);
  RememberDialogPosition(HWND(&bar), true, kIconBarDialogKind, &x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
}

TEST_F(DesktopSettingsTest, NothingIsWrittenWhileTheMainFrameIsMinimised) {
  QWidget frame;
  QWidget bar(&frame);
  bar.move(30, 40);
  // Saved before any window source is set, this is the position that must survive.
  RememberDialogPosition(HWND(&bar), false, kIconBarDialogKind, nullptr, nullptr);

  frame.showMinimized();
  SetMainFrameWindowSource([&frame] { return HWND(&frame); });
  // If the platform did not minimise the window, the rest would prove nothing, so the test stops
  // here.
  ASSERT_TRUE(frame.isMinimized());
  bar.move(60, 70);
  RememberDialogPosition(HWND(&bar), false, kIconBarDialogKind, nullptr, nullptr);
  std::int32_t x = 0;
  std::int32_t y = 0;
  RememberDialogPosition(HWND(&bar), true, kIconBarDialogKind, &x, &y);
  // The move to 60, 70 was not stored, so the first position is still read.
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(30, 40));
}

}  // namespace
