// The cells of an Address Book list row, painted on a canvas that records them.

#include <gtest/gtest.h>

#include <QLocale>
#include <QWidget>

#include <cstring>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/locale_settings.h"
#include "core/main_frame_seams.h"
#include "data/entry_row_painter.h"

namespace {

// The defaulted comparison covers every field, so whole lists can be checked with one EXPECT_EQ.
// Pieces from DrawAt have no right edge and carry 0 there.
struct Drawn {
  std::string text;
  int x;
  int y;
  int right;
  bool rightAligned;
  bool operator==(const Drawn&) const = default;
};

// Cells and free pieces go into separate lists, so a test can check the order within each list but
// not between the two. The cell's bottom edge and last flag are not recorded.
class RecordingCanvas : public EntryRowCanvas {
 public:
  // Ten units for each character make positions countable by hand: "Phone:" is 60 wide and "555"
  // is 30.
  int TextWidth(const std::string& text) override { return 10 * static_cast<int>(text.size()); }
  void DrawCell(const std::string& text, int left, int top, int right, int, bool rightAligned,
                bool) override {
    cells.push_back({text, left, top, right, rightAligned});
  }
  void DrawAt(int x, int y, const std::string& text, bool rightAligned) override {
    pieces.push_back({text, x, y, 0, rightAligned});
  }
  std::vector<Drawn> cells;
  std::vector<Drawn> pieces;
};

// Writes one length byte and then the characters, with no terminator. The length is cut to a byte,
// so a text may have at most 255 characters.
void PutText(std::vector<uint8_t>& to, const std::string& text) {
  to.push_back(static_cast<uint8_t>(text.size()));
  to.insert(to.end(), text.begin(), text.end());
}
// Appends the value's bytes as they lie in memory, so it suits only plain types. For a pointer
// this stores the address alone, and what it points to has to outlive the painting.
template <typename T>
void Put(std::vector<uint8_t>& to, const T& value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  to.insert(to.end(), bytes, bytes + sizeof value);
}

// Amounts show by the user's separators, so the locale is pinned.
class EntryRowPainter : public ::testing::Test {
 protected:
  void SetUp() override { UseLocale("en_US"); }
  void TearDown() override { UseLocale(nullptr); }
  void UseLocale(const char* name) {
    // The default locale has to change before the settings are forgotten, so that the next amount
    // is formatted from the new one.
    QLocale::setDefault(name ? QLocale(QString::fromLatin1(name)) : saved_);
    ForgetRegionalSettings();
  }
  // A default-constructed QLocale copies the default in force. The fixture is constructed before
  // SetUp runs, so this holds the locale from before the test.
  QLocale saved_;
};

TEST_F(EntryRowPainter, CellsAndTheLinesOfACombinedColumn) {
  std::vector<uint8_t> block;
  PutText(block, "555");
  PutText(block, "1");
  PutText(block, "Main");
  PutText(block, "");
  // Taken only after the last PutText, because a growing vector may move its bytes and leave an
  // earlier pointer dangling.
  const uint8_t* blockPointer = block.data();

  std::vector<uint8_t> values = {0x34, 0x12};  // the list-row word in front
  PutText(values, "ABC");
  Put(values, 12.5);
  double blank;
  // With all bits set the double is a NaN, which is painted as an empty cell. It still takes up
  // its eight bytes, so the date behind it is read from the right place; the all-zero date is
  // painted empty as well.
  std::memset(&blank, 0xFF, sizeof blank);
  Put(values, blank);
  Put(values, CalendarDate{0, 0, 0});
  Put(values, blockPointer);

  EntryRowColumn name;
  // This column takes its text from the node's name and uses no bytes of the values, so "ABC"
  // belongs to the second column.
  name.flags = kColumnShowsName;
  EntryRowColumn text;
  text.flags = 256;
  text.alignment = kColumnRightAligned;
  EntryRowColumn amount;
  amount.flags = kColumnAmount;
  amount.decimals = 2;
  EntryRowColumn noAmount = amount;
  EntryRowColumn date;
  date.flags = kColumnDate;
  EntryRowColumn combined;
  // Each subfield takes the next text of the block: 555 for "Phone:", 1 for "-", Main for the
  // empty label, and the empty text for "Fax:".
  combined.subFields = {{"Phone:", 256}, {"-", 256}, {"", 256}, {"Fax:", 256}};

  EntryRowNode node{values.data(), values.size(), "Acme", "Acme Tools"};
  // These are right edges, and a column begins where the one before it ends. The name runs from
  // the left argument 10 to 100, the combined column from 300 to 500.
  const int edges[] = {100, 150, 200, 250, 300, 500};
  RecordingCanvas canvas;
  PaintEntryRow(node, {name, text, amount, noAmount, date, combined}, true, edges, 10, 20, 45,
                15, canvas);

  const std::vector<Drawn> cells = {
      {"Acme", 10, 20, 100, false}, {"ABC", 100, 20, 150, true}, {"12.50", 150, 20, 200, false},
      {"", 200, 20, 250, false},    {"", 250, 20, 300, false}};
  EXPECT_EQ(canvas.cells, cells);
  // Labels right-aligned to the widest significant label (60); "-" continues the
  // line; an unlabelled value and a label start new lines.
  const std::vector<Drawn> pieces = {
      {"Phone:", 360, 20, 0, true}, {"555", 360, 20, 0, false}, {"-", 390, 20, 0, false},
      {"1", 400, 20, 0, false},     {"Main", 300, 35, 0, false}, {"Fax:", 360, 50, 0, true}};
  // Worked through: the column starts at 300 and the widest label is 60, so labels end and values
  // start at 360. "555" ends at 390, where "-" goes, and "1" follows at 400. "Main" has no label
  // and starts at 300, one line of 15 lower. The empty fax value leaves no piece.
  EXPECT_EQ(canvas.pieces, pieces);
}

TEST_F(EntryRowPainter, ShortValueBlockPaintsEmptyCells) {
  std::vector<uint8_t> values;
  // The overlong length must not make the painter read past the block. The amount column after it
  // finds no eight bytes either, yet both columns still get a cell.
  values.push_back(200);  // a length beyond the block
  EntryRowColumn text;
  text.flags = 256;
  EntryRowColumn amount;
  amount.flags = kColumnAmount;
  EntryRowNode node{values.data(), values.size(), "", ""};
  RecordingCanvas canvas;
  // No edges are passed here, so the painter finds the widths itself: the first cell ends at 40
  // and the second starts there.
  PaintEntryRow(node, {text, amount}, false, nullptr, 0, 0, 15, 15, canvas);
  ASSERT_EQ(canvas.cells.size(), 2u);
  EXPECT_EQ(canvas.cells[0].text, "");
  EXPECT_EQ(canvas.cells[0].right, 40);
  EXPECT_EQ(canvas.cells[1].text, "");
  EXPECT_EQ(canvas.cells[1].x, 40);
}

// Fault guarded: amounts in rows ignored the column's grouping and the user's
// separators.
TEST_F(EntryRowPainter, AmountsFollowTheColumnsGroupingAndTheUsersSeparators) {
  struct Case {
    const char* locale;
    double amount;
    int decimals;
    bool thousands;
    const char* shown;
  };
  const Case cases[] = {
      {"en_US", 1234567.891, 2, true, "1,234,567.89"}, {"en_US", 1234567.891, 2, false, "1234567.89"},
      {"en_US", -1234.6, 0, true, "-1,235"},           {"de_DE", 1234567.891, 2, true, "1.234.567,89"},
      {"en_US", 999.0, 1, true, "999.0"},
  };
  // The cases separate three influences. Grouping depends on the column, as 1234567.89 without it
  // shows; the signs depend on the locale; and rounding follows the decimals, so -1234.6 with none
  // becomes -1,235. The 999.0 case has grouping on but too few digits to need a separator.
  for (const Case& c : cases) {
    UseLocale(c.locale);
    std::vector<uint8_t> values;
    Put(values, c.amount);
    EntryRowColumn amount;
    amount.flags = kColumnAmount;
    amount.decimals = c.decimals;
    amount.thousands = c.thousands;
    EntryRowNode node{values.data(), values.size(), "", ""};
    RecordingCanvas canvas;
    PaintEntryRow(node, {amount}, false, nullptr, 0, 0, 15, 15, canvas);
    ASSERT_EQ(canvas.cells.size(), 1u);
    EXPECT_EQ(canvas.cells[0].text, c.shown) << c.locale << " " << c.amount;
  }
}

// The painter's first step: a node marked for re-reading is read again before its
// cells are painted, but only while no dialog, print job or busy frame holds the
// program.
struct RefreshState {
  // Static, so that the seam's lambdas can reach these without a capture. The test sets all three
  // again for each case, since they would otherwise carry over.
  static inline int rereads = 0;
  static inline bool printing = false;
  static inline bool busy = false;
};

TEST_F(EntryRowPainter, AMarkedNodeIsReadAgainOnlyWhileNothingHoldsTheProgram) {
  struct Case {
    const char* what;
    bool marked;
    bool mainWindow;
    bool enabled;
    bool printing;
    bool busy;
    bool reread;
  };
  // Every case after the first differs from it in exactly one condition, so a wrong result points
  // at the check concerned.
  const Case cases[] = {
      {"marked, all free", true, true, true, false, false, true},
      {"not marked", false, true, true, false, false, false},
      {"no main window", true, false, true, false, false, false},
      {"main window disabled", true, true, false, false, false, false},
      {"printing", true, true, true, true, false, false},
      {"main frame busy", true, true, true, false, true, false},
  };
  // The replacement re-read changes the name, so the painted text tells whether reading came
  // before painting; the counter shows that it happened once and not repeatedly.
  SetEntryRowRefreshSeam({[](EntryRowNode& node) {
                            ++RefreshState::rereads;
                            node.name = "fresh";
                            node.markedForReread = false;
                          },
                          [] { return RefreshState::printing; }, [] { return RefreshState::busy; }});
  QWidget mainWindow;
  EntryRowColumn name;
  name.flags = kColumnShowsName;
  for (const Case& c : cases) {
    RefreshState::rereads = 0;
    RefreshState::printing = c.printing;
    RefreshState::busy = c.busy;
    mainWindow.setEnabled(c.enabled);
    // The widget is never shown; only its enabled state matters here. An empty source stands for a
    // program without a main window.
    if (c.mainWindow) SetMainFrameWindowSource([&mainWindow] { return HWND(&mainWindow); });
    else SetMainFrameWindowSource({});
    EntryRowNode node{nullptr, 0, "stale", ""};
    node.markedForReread = c.marked;
    RecordingCanvas canvas;
    PaintEntryRow(node, {name}, false, nullptr, 0, 0, 15, 15, canvas);
    ASSERT_EQ(canvas.cells.size(), 1u);
    EXPECT_EQ(canvas.cells[0].text, c.reread ? "fresh" : "stale") << c.what;
    EXPECT_EQ(RefreshState::rereads, c.reread ? 1 : 0) << c.what;
  }
  // The source may still hold a reference to the local mainWindow, so it has to be cleared before
  // the test returns.
  SetMainFrameWindowSource({});
  SetEntryRowRefreshSeam({});
}

}  // namespace
