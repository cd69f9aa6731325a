// The month views' day lines and their painting: which appointments a day shows
// and which line holds which record.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>

#include "calendar/calendar_state.h"
#include "calendar/month_view.h"
#include "calendar/tests/calendar_fixture.h"
#include "data/user_file_record.h"

namespace calendar_test {
namespace {

class MonthTest : public CalendarTest {};

// Ten appointments share one day, so the cap of eight lines, the full count and the later cap of
// three all differ from each other.
TEST_F(MonthTest, DayLinesNameTheDaysAppointmentsInOrder)
{
    // The holiday is stored under year 9999, yet it is expected on 10 March 2025 below.
    WriteHolidays({{9999, 3, 10, "Spring Day"}});
    ASSERT_EQ(OpenHolidayFileForReading(), 0);
    int32_t positions[10] = {};
    for (int i = 0; i < 10; ++i) {
        // The line break comes back as a space and the text is cut at 39 characters, which falls
        // inside "runs" and leaves "run".
        const std::string text = i == 0 ? "A first line\nand a second line that runs well past the thirty-nine"
                                        : "Meeting " + std::to_string(i);
        // Start times rise with the index, from 8:00 to 17:00, so positions[] is already in the
        // order the day should list them.
        positions[i] = AddAppointment("ANN", text.c_str(), kMonday, At(8 + i, 0), At(8 + i, 30));
    }
    MonthDaySlots table;
    table.Clear();
    MonthDayTexts texts;
    LoadMonthDayLines(&table, 8, 2025, 3, 10, "ANN", true, &texts);
    EXPECT_EQ(texts.dayLine, "10 Spring Day");
    EXPECT_TRUE(texts.holiday);
    ASSERT_EQ(texts.count, 8) << "at most eight lines are read";
    EXPECT_EQ(texts.lines[0], std::string("A first line and a second line that run"));
    EXPECT_EQ(texts.lines[0].size(), 39u);
    EXPECT_EQ(texts.lines[7], "Meeting 7");
    // Table lines count from 1 while positions[] and texts.lines count from 0, hence the offset.
    for (int line = 1; line <= 8; ++line) EXPECT_EQ(table.At(10, line), positions[line - 1]) << line;

    EXPECT_EQ(texts.total, 10) << "the lines not read are still counted";

    // Fewer lines fit: the rest of the day's lines hold no record, and the cell
    // says how many more the day has.
    LoadMonthDayLines(&table, 3, 2025, 3, 10, "ANN", true, &texts);
    EXPECT_EQ(texts.count, 3);
    EXPECT_EQ(texts.total, 10);
    EXPECT_EQ(MonthMoreSign(texts.total - texts.count), "+7 more");
    EXPECT_EQ(MonthMoreSign(0), "");
    EXPECT_EQ(table.At(10, 3), positions[2]);
    EXPECT_EQ(table.At(10, 4), -1);

    LoadMonthDayLines(&table, 8, 2025, 3, 11, "ANN", true, &texts);
    EXPECT_EQ(texts.dayLine, "11");
    EXPECT_EQ(texts.count, 0);
    EXPECT_EQ(texts.total, 0);
    EXPECT_EQ(table.At(11, 1), -1);
}

TEST_F(MonthTest, AnotherUsersCalendarShowsOnlyWhereHeAllowsIt)
{
    AddAppointment("CAROL", "Private", kMonday, At(9, 0), At(10, 0));
    AddAppointment("BOB", "Open", kMonday, At(9, 0), At(10, 0));
    ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
    QImage image(700, 700, QImage::Format_RGB32);
    for (const char* user : {"CAROL", "BOB"}) {
        // A new table for each user keeps one pass's records from being taken for the other's.
        MonthDaySlots table;
        // The painter ends with each pass, since Qt allows only one active painter on an image at
        // a time.
        QPainter painter(&image);
        MonthPaint how;
        how.year = 2025;
        how.month = 3;
        how.userId = user;
        how.font.setPixelSize(12);
        how.daySlots = &table;
        PaintSingleMonth(painter, QRect(0, 0, 700, 700), how);
        const bool shown = table.At(10, 1) > 0;
        EXPECT_EQ(shown, std::string(user) == "BOB") << user;
    }
    CloseDataFile(kUsersFile, Main());
}

TEST_F(MonthTest, PaintingRecordsOnlyTheLinesThatFit)
{
    for (int i = 0; i < 6; ++i) AddAppointment("ANN", "Meeting", kMonday, At(8 + i, 0), At(8 + i, 30));
    QImage image(700, 350, QImage::Format_RGB32);
    QPainter painter(&image);
    MonthDaySlots table;
    MonthPaint how;
    how.year = 2025;
    how.month = 3;
    how.selectedDay = 10;
    how.userId = "ANN";
    how.font.setPixelSize(10);
    how.daySlots = &table;
    const MonthLineMetrics metrics = PaintSingleMonth(painter, QRect(0, 0, 700, 350), how);
    // Cells of 50 pixels: lines of about 12, so far fewer than six appointments fit.
    ASSERT_GT(metrics.lineHeight, 0);
    // With a line height of 12, 50 / 12 gives 4, less one leaves 3 appointment lines, and the cap
    // of 8 does not matter.
    EXPECT_EQ(metrics.linesPerCell, std::min(50 / metrics.lineHeight - 1, 8));
    int recorded = 0;
    for (int line = 1; line <= 8; ++line)
        if (table.At(10, line) > 0) ++recorded;
    // A line that was not painted must hold no record, so the filled entries have to match the
    // metrics exactly.
    EXPECT_EQ(recorded, metrics.linesPerCell);
    EXPECT_LT(recorded, 6);
}

TEST_F(MonthTest, PaperNamesAnotherUsersCalendar)
{
    // The name is added for BOB but not for ANN, nor for an empty user.
    EXPECT_EQ(MonthPictureTitle(2025, 3, "ANN"), "March 2025");
    EXPECT_EQ(MonthPictureTitle(2025, 3, "BOB"), "March 2025 - BOB");
    EXPECT_EQ(MonthPictureTitle(2025, 12, ""), "December 2025");
    QImage image(800, 600, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so without this fill the search for a non-white pixel
    // below would prove nothing.
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font;
    font.setPixelSize(10);
    // The picture reaches the painter's area.
    PaintMonthPicture(painter, QRect(20, 20, 760, 560), 2025, 3, "BOB", font);
    painter.end();
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; ++y)
        for (int x = 0; x < image.width() && !inked; ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) inked = true;
    EXPECT_TRUE(inked);
}

}  // namespace
}  // namespace calendar_test
