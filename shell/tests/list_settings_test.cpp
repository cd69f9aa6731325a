// The look of each kind's list: defaults for what is not stored, the reset, the
// column store of other lists, and the list font command on the open lists.

#include "shell/tests/shell_fixture.h"

#include "core/fields/list_appearance_seams.h"
#include "core/registry_access.h"
#include "data/file_table.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/common_dialogs.h"
#include "shell/list_settings.h"

#include <QDir>
#include <map>

namespace {

// Lists as the framework answers for them, recording the mark of every colour.
struct RecordedLists {
  // Numeric properties by list and property number. A property that was never set has no entry,
  // which is how getListProperty knows to answer 0.
  std::map<QWidget*, std::map<int, std::intptr_t>> numbers;
  std::map<QWidget*, std::map<int, int>> marks;
  // Faces are kept apart because their value arrives as a pointer to text; it is copied here, so
  // the caller's buffer need not outlive the call.
  std::map<QWidget*, std::string> faces;
  std::map<int, HWND> byKind;

  // The seams capture this object by address, so they must be taken out before it is destroyed;
  // the fixture's TearDown does that.
  ListAppearanceSeams Seams() {
    ListAppearanceSeams seams;
    seams.setListProperty = [this](HWND list, int property, int mark, std::intptr_t value, int) {
      if (property == kPropertyFace) faces[list.widget()] = reinterpret_cast<const char*>(value);
      else numbers[list.widget()][property] = value;
      marks[list.widget()][property] = mark;
      return 1;
    };
    seams.getListProperty = [this](HWND list, int property, std::intptr_t* value) {
      auto& n = numbers[list.widget()];
      if (!n.count(property)) return 0;
      *value = n[property];
      return 1;
    };
    seams.listWindowOfKind = [this](int kind) { return byKind.count(kind) ? byKind[kind] : HWND(); };
    return seams;
  }
};

class ListSettingsTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // The text store must be open before a test asks for a key or value name by its text number.
    ASSERT_EQ(OpenTextStore(), 0);
    SetListAppearanceSeams(lists_.Seams());
  }
  void TearDown() override {
    SetListAppearanceSeams({});
    ShellFixture::TearDown();
  }
  HWND NewList(int kind, int controlId) {
    auto* widget = new QWidget(&host_);
    SetDlgCtrlID(HWND(widget), controlId);
    lists_.byKind[kind] = HWND(widget);
    return HWND(widget);
  }
  static std::string Stored(const char* subKey, const char* value) {
    char text[256] = {};
    ReadRegistryString(kUserScope, subKey, value, "<none>", text, 254);
    return text;
  }

  // Parent of the widgets the tests create, so they are deleted with the fixture.
  QWidget host_;
  RecordedLists lists_;
};

TEST_F(ListSettingsTest, AnEmptySubKeyGivesTheKindsDefaultsAndTheResetFollowsTheSystem) {
  HWND notes = NewList(kKindNotes, 10052);
  ASSERT_EQ(LoadKindListSettings(kListFont | kListColours | kListLayout, kKindNotes, notes), 1);
  EXPECT_EQ(lists_.faces[notes.widget()], "MS Sans Serif");
  auto& n = lists_.numbers[notes.widget()];
  EXPECT_EQ(n[kPropertySize], 8);
  EXPECT_EQ(lists_.marks[notes.widget()][kPropertyText], 0) << "loaded defaults do not follow the system";
  // Five columns of the Notes list, each right of the one before; no more.
  for (int c = 1; c < 5; ++c) EXPECT_GT(n[kPropertyFirstColumn + c], n[kPropertyFirstColumn + c - 1]) << c;
  // A missing entry reads as 0 through operator[], so this shows that no sixth column was set.
  EXPECT_EQ(n[kPropertyFirstColumn + 5], 0);
  EXPECT_GT(n[kPropertyRowHeight], 0);

  // Changes the colour as the list would report it; the save then reads it back through
  // getListProperty.
  n[kPropertyBackground] = 0x123456;
  SaveKindListSettings(kKindNotes);
  // Proves that the save wrote something, without which the missing value after the reset would
  // show nothing.
  ASSERT_NE(Stored("Notes List", "Colors"), "<none>");
  ResetAllListSettings();
  EXPECT_EQ(Stored("Notes List", "Colors"), "<none>");
  EXPECT_EQ(lists_.marks[notes.widget()][kPropertyBackground], 1) << "reset colours follow the system";
  EXPECT_NE(n[kPropertyBackground], 0x123456);
}

TEST_F(ListSettingsTest, AddressBookAndContactsGetNoDefaultColumns) {
  for (const auto& [kind, id] : {std::pair{kKindAddressBook, 10010}, std::pair{kKindContacts, 10050}}) {
    HWND list = NewList(kind, id);
    ASSERT_EQ(LoadKindListSettings(kListLayout, kind, list), 1);
    EXPECT_TRUE(lists_.numbers[list.widget()].empty()) << kind;
  }
  // Kind 99 is refused by the return value alone; the list handed over is a valid one.
  EXPECT_EQ(LoadKindListSettings(kListFont, 99, NewList(0, 10010)), 0) << "the split window has no list of its own";
}

struct ColumnCase {
  const char* name;
  const char* stored;
  int result;
  // The properties that must be set, and no others. The first stored number goes to property 30,
  // the edges after it to 40 and upwards.
  std::map<int, std::intptr_t> expected;
};

// Reading stops at the first edge that is missing, zero or not greater than the one before, and
// the result is then 0, but what was set up to there stays. In "18, 10, 20, 15, 40" the 18 goes to
// property 30, 10 to 40 and 20 to 41; 15 is below 20, so neither it nor the 40 after it is set.
const ColumnCase kColumnCases[] = {
    {"every edge", "18, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120", 1,
     {{30, 18}, {40, 10}, {41, 20}, {42, 30}, {43, 40}, {44, 50}, {45, 60}, {46, 70}, {47, 80}, {48, 90}, {49, 100},
      {50, 110}, {51, 120}}},
    {"a decreasing edge stops the reading", "18, 10, 20, 15, 40", 0, {{30, 18}, {40, 10}, {41, 20}}},
    {"a zero edge stops it", "18, 10, 0, 40", 0, {{30, 18}, {40, 10}}},
    {"a missing edge stops it", "18, 10, 20", 0, {{30, 18}, {40, 10}, {41, 20}}},
    {"no number at all", "wide", 0, {}},
};

class ListColumnStore : public ListSettingsTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ListColumnStore, SetsTheEdgesUpToTheFirstBadOne) {
  const ColumnCase& c = GetParam();
  auto* dialog = new QWidget(&host_);
  auto* list = new QWidget(dialog);
  const std::string subKey = GetText(2047);
  ASSERT_TRUE(WriteRegistryString(kUserScope, subKey.c_str(), GetText(2056), c.stored));
  EXPECT_EQ(LoadListColumnWidths(HWND(dialog), 2047, 0, 1), c.result) << c.name;
  // Comparing the whole map also catches a property set after the bad edge.
  EXPECT_EQ(lists_.numbers[list], c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Stored, ListColumnStore, ::testing::ValuesIn(kColumnCases));

}  // namespace
