/*
 * Checks the zone list, the text line and the dialog of the world clock. The first test writes the
 * user's setting and reads it back through the zone and line functions. The second runs the dialog
 * with a script that clicks on the clock and then closes it.
 */
#include "integration/world_clock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/registry_access.h"
#include "folders/tests/folders_fixture.h"
#include "platform/ui/window_messages.h"

namespace {

class WorldClockTest : public folders_test::FoldersTest {};

TEST_F(WorldClockTest, TheZonesComeFromTheUsersSetting) {
  // Blanks around an entry are trimmed and an unknown zone is dropped, so three entries give two.
  ASSERT_TRUE(WriteRegistryString(1, "World Clock", "Zones", "Asia/Tokyo; Nowhere/Atlantis ;America/Sao_Paulo"));
  EXPECT_EQ(WorldClockZones(), (QStringList{"Asia/Tokyo", "America/Sao_Paulo"}));
  const QDateTime noon(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC);
  // Noon UTC is 21:00 in Tokyo, nine hours ahead.
  EXPECT_EQ(WorldClockLine("Asia/Tokyo", noon), QString("Tokyo").leftJustified(20) + "21:00  Mon");
  EXPECT_EQ(WorldClockLine("America/Sao_Paulo", noon).left(9), "Sao Paulo");
  ASSERT_TRUE(WriteRegistryString(1, "World Clock", "Zones", ""));
  EXPECT_FALSE(WorldClockZones().isEmpty()) << "the well-known zones";
}

// A click on the clock does nothing; Close ends the dialog.
TEST_F(WorldClockTest, OnlyCloseTakesClicks) {
  // Starts true, so that a script that stops before the click fails the last check.
  bool clockClickPassed = true;
  OnDialogs({[&](HWND dialog) {
    QWidget* clock = GetDlgItem(dialog, 1309).widget();
    ASSERT_NE(clock, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), clock->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    clockClickPassed = !QApplication::sendEvent(clock, &press) ? true : false;
    Press(dialog, IDCANCEL);
  }});
  EXPECT_EQ(RunWorldClockDialog(HWND()), 0);
  EXPECT_TRUE(AllDialogsHandled());
  EXPECT_FALSE(clockClickPassed) << "the click reached the clock";
}

}  // namespace
