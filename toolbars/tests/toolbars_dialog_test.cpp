/*
 * Checks how toolbar records are added, deleted and edited in the Toolbars dialog and how the
 * outcome reaches the bars of a frame. Most tests call the dialog's handlers directly and answer
 * its questions through confirmDelete and editRecord, so nothing waits for a user. The properties
 * dialog does run modally: a zero-delay timer is set before DoModal, fires inside its event loop,
 * works the controls and presses OK. Prepare must come before DoModal and Apply after it, as they
 * carry the record in and out. The last test takes records from FrameBars through the dialog and
 * back.
 */
#include "core/file_paths.h"
#include "core/text_store.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "toolbars/bar_profile.h"
#include "toolbars/frame_bars.h"
#include "toolbars/toolbars_dialog.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The record starts visible and large, so that a test's edit to hidden or standard size is a real
// difference. Ownership passes to the dialog with AddInfo.
std::unique_ptr<CToolbarInfo> Record(unsigned id, const std::string& name, bool custom) {
  auto record = std::make_unique<CToolbarInfo>();
  record->barId = id;
  record->name = name;
  record->custom = custom ? 1 : 0;
  record->sizeCode = kSizeLarge;
  record->visible = 1;
  return record;
}

// A Toolbars dialog over the Standard bar and custom bars of the given names (ids
// from 320), edited without a user: deletions are confirmed.
struct Dialog {
  // Custom ids run upward from 320 in the order of the names, so the second name always has id
  // 321. Standard has id 360 and can be left out, for tests that need to empty the list.
  explicit Dialog(const std::vector<std::string>& customNames, bool withStandard = true) {
    if (withStandard) dialog.AddInfo(Record(360, "Standard", false));
    unsigned id = 320;
    for (const std::string& name : customNames) dialog.AddInfo(Record(id++, name, true));
    dialog.SetCustomBarCount(static_cast<int>(customNames.size()));
    dialog.confirmDelete = [] { return true; };
  }
  // Rows are sorted by name, so tests look a row up by id. An id without a row gives the number of
  // rows, one past the last, and not -1.
  int RowOf(unsigned id) const {
    const auto rows = dialog.RowIds();
    return static_cast<int>(std::find(rows.begin(), rows.end(), id) - rows.begin());
  }
  ToolbarsDialog dialog;
};

TEST(ToolbarsDialog, AddSelectsTheNewBarsRow) {
  // Ids 320 and 321 are taken, so the new bar gets 322, while its name fills the gap between
  // Custom 1 and Custom 3. Sorted by name it lands in row 1, not at the end, and the selection
  // must follow it there.
  Dialog d({"Custom 1", "Custom 3"});
  d.dialog.OnAdd();
  ASSERT_NE(d.dialog.Info(322), nullptr);
  EXPECT_EQ(d.dialog.Info(322)->name, "Custom 2");
  EXPECT_EQ(d.dialog.SelectedRow(), d.RowOf(322));
  EXPECT_EQ(d.dialog.SelectedRow(), 1) << "rows go by name";
  EXPECT_TRUE(d.dialog.Records().WasBarAdded());
}

TEST(ToolbarsDialog, AddStopsAtThirtyCustomBars) {
  std::vector<std::string> names;
  for (int i = 1; i <= 30; ++i) names.push_back("Custom " + std::to_string(i));
  Dialog d(names);
  std::vector<std::string> shown;
  // The sink answers the message box that would otherwise wait for a user, and keeps its text. It
  // refers to a local list, so the former sink is put back before the first ASSERT, which could
  // leave the test early.
  const auto previous = SetMessageBoxAnswerSink([&](const MessageBoxRequest& box) {
    shown.push_back(box.text);
    return IDOK;
  });
  d.dialog.OnAdd();
  SetMessageBoxAnswerSink(previous);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "You have reached the maximum number of custom toolbars");
  // The refused bar must leave no trace: neither the count nor the mark for an added bar may
  // change.
  EXPECT_EQ(d.dialog.Records().CountCustomBars(), 30);
  EXPECT_FALSE(d.dialog.Records().WasBarAdded());
}

TEST(ToolbarsDialog, DeletingMovesTheSelectionAndFreesTheId) {
  Dialog d({"Custom 1", "Custom 2"});
  // Rows by name: Custom 1, Custom 2, Standard.
  d.dialog.SelectRow(d.RowOf(321));
  // Custom 2 is in row 1 of three. Once it is gone, Standard moves up into row 1 and becomes the
  // selected one.
  d.dialog.OnDelete();
  EXPECT_TRUE(d.dialog.IsDeletedBar(321));
  EXPECT_EQ(d.dialog.SelectedRow(), d.RowOf(360)) << "the row now at the same place";
  // The freed id goes to the next new bar and is no longer reported deleted.
  d.dialog.OnAdd();
  // Id 321 lies free between 320 and 360 and is the first one a new bar can take. If it were still
  // reported as deleted, whoever applies the dialog would remove the new bar.
  ASSERT_NE(d.dialog.Info(321), nullptr);
  EXPECT_FALSE(d.dialog.IsDeletedBar(321));
  EXPECT_TRUE(d.dialog.IsCustomChanged());

  // The last of two rows: the one before it is selected; the only row: none.
  Dialog two({"Custom 1", "Custom 2"}, false);
  // Row 1 is the last, so nothing moves up into its place and the selection falls back to row 0.
  // Deleting that one too leaves -1, the value for no selection.
  two.dialog.SelectRow(1);
  two.dialog.OnDelete();
  EXPECT_TRUE(two.dialog.IsDeletedBar(321));
  EXPECT_EQ(two.dialog.SelectedRow(), 0);
  two.dialog.OnDelete();
  EXPECT_EQ(two.dialog.SelectedRow(), -1);
  EXPECT_TRUE(two.dialog.RowIds().empty());
}

TEST(ToolbarsDialog, AnUnconfirmedDeleteOrNoSelectionKeepsEverything) {
  Dialog d({"Custom 1"});
  d.dialog.confirmDelete = [] { return false; };
  d.dialog.SelectRow(0);
  d.dialog.OnDelete();
  EXPECT_NE(d.dialog.Info(320), nullptr);
  // Deletion is confirmed from here on, so the missing selection is the one thing left that can
  // stop it. Both rows, Custom 1 and Standard, must remain.
  d.dialog.SelectRow(-1);
  d.dialog.confirmDelete = [] { return true; };
  d.dialog.OnDelete();
  EXPECT_EQ(d.dialog.RowIds().size(), 2u);
  EXPECT_FALSE(d.dialog.Records().HasDeletedBars());
}

TEST(ToolbarsDialog, OnlyAnAcceptedChangeMarksTheRecord) {
  Dialog d({"Custom 1"});
  d.dialog.SelectRow(d.RowOf(360));
  d.dialog.editRecord = [](CToolbarInfo&) { return false; };  // cancelled
  d.dialog.OnProperties();
  EXPECT_EQ(d.dialog.GetChangedInfo(360), nullptr);
  // Pressing OK is not enough: the edited record has to differ from the one held, or
  // GetChangedInfo still gives null.
  d.dialog.editRecord = [](CToolbarInfo&) { return true; };  // accepted unchanged
  d.dialog.OnProperties();
  EXPECT_EQ(d.dialog.GetChangedInfo(360), nullptr);
  // This edit serves both bars below. On the built-in bar it marks just the record, and on custom
  // bar 320 it also sets the separate mark for custom changes.
  d.dialog.editRecord = [](CToolbarInfo& record) {
    record.visible = 0;
    return true;
  };
  d.dialog.OnProperties();
  ASSERT_NE(d.dialog.GetChangedInfo(360), nullptr);
  EXPECT_FALSE(d.dialog.IsCustomChanged()) << "a built-in bar";
  d.dialog.SelectRow(d.RowOf(320));
  d.dialog.OnProperties();
  EXPECT_TRUE(d.dialog.IsCustomChanged());
}

// Gives the properties dialog what it needs to be built from the program's resources: the program
// folder, the open text store and the resource module. These are shared by the whole process,
// hence the clean-up after each test.
class PropertiesDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseTextStore();
    SetProgramFolder(CRV_PROGRAM_DIR);
    ASSERT_EQ(OpenTextStore(), 0);
    // The module in use before is kept so that TearDown can put it back for tests that set none.
    previous_ = SetDialogResourceModule(GetResourceModule());
  }
  void TearDown() override {
    SetDialogResourceModule(previous_);
    CloseTextStore();
  }
  const ResourceModule* previous_ = nullptr;
};

TEST_F(PropertiesDialog, PlacementInEachWindowKeepsTheStandardSize) {
  // The record asks for two things that exclude each other, large buttons and a place in each
  // window. The placement wins: the large choice is disabled, and Apply writes the standard size
  // back.
  CToolbarInfo record;
  record.barId = 183;
  record.name = "View";
  record.sizeCode = kSizeLarge;
  record.inWindow = 1;
  record.nameChangeable = 0;
  ToolbarPropertiesDialog dialog;
  dialog.Prepare(record);
  // Each flag starts as the opposite of what is expected, so the test fails if the timer's code
  // never ran.
  bool largeEnabled = true, inWindowShown = false, nameEnabled = true;
  // The controls are read while the dialog is running. The command for OK at the end is what makes
  // DoModal return; without it the test would hang.
  QTimer::singleShot(0, [&] {
    largeEnabled = dialog.GetDlgItem(1046).widget()->isEnabled();
    inWindowShown = !dialog.GetDlgItem(1055).widget()->isHidden();
    nameEnabled = dialog.GetDlgItem(1054).widget()->isEnabled();
    SendCommand(HWND(&dialog), IDOK, BN_CLICKED, dialog.GetDlgItem(IDOK));
  });
  ASSERT_EQ(dialog.DoModal(), IDOK) << dialog.LastError();
  EXPECT_FALSE(largeEnabled);
  EXPECT_TRUE(inWindowShown) << "only the view bar offers it";
  EXPECT_FALSE(nameEnabled);
  dialog.Apply(record);
  EXPECT_EQ(record.sizeCode, kSizeStandard);
  EXPECT_EQ(record.inWindow, 1);
}

TEST_F(PropertiesDialog, NameIsCutToItsLimitAndPlacementFollowsTheChoice) {
  CToolbarInfo record;
  record.barId = 320;
  record.name = "Custom 1";
  record.docked = 1;
  record.custom = record.nameChangeable = 1;
  ToolbarPropertiesDialog dialog;
  dialog.Prepare(record);
  EXPECT_EQ(dialog.placementChoice, 1);
  QTimer::singleShot(0, [&] {
    // Forty characters go in and 25 must come out. The two placement buttons are then both set, so
    // that just one of them stays checked when OK is pressed.
    SetDlgItemText(HWND(&dialog), 1054, std::string(40, 'x'));
    CheckDlgButton(HWND(&dialog), 1053, BST_UNCHECKED);
    CheckDlgButton(HWND(&dialog), 1052, BST_CHECKED);
    SendCommand(HWND(&dialog), IDOK, BN_CLICKED, dialog.GetDlgItem(IDOK));
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  dialog.Apply(record);
  EXPECT_EQ(record.name, std::string(25, 'x'));
  // The record came in docked, which is choice 1. With 1053 off and 1052 on it ends up neither
  // docked nor placed in a window.
  EXPECT_EQ(record.docked, 0);
  EXPECT_EQ(record.inWindow, 0);
}

TEST(ToolbarsDialogOnFrame, ChangedRecordsReachTheBarsAndDeletedCustomBarsGo) {
  MemoryBarProfile profile;
  // The stored count is what makes CreateToolbars build three custom bars, with ids 320 to 322.
  profile.WriteInt("Toolbars-Summary", "Number Of Custom Bars", 3);
  QMainWindow window;
  FrameBars bars(window);
  ASSERT_TRUE(bars.CreateToolbars(profile, "Toolbars"));
  bars.LoadToolbarState(profile, "Toolbars");
  ToolbarsDialog dialog;
  bars.FillToolbarsDialog(dialog);
  EXPECT_EQ(dialog.CustomBarCount(), 3);
  ASSERT_NE(dialog.Info(154), nullptr);
  dialog.confirmDelete = [] { return true; };
  dialog.editRecord = [](CToolbarInfo& record) {
    record.visible = 0;
    record.sizeCode = kSizeStandard;
    return true;
  };
  // One copy of the row ids serves both lookups. That works because the edit changes visibility
  // and size but no name, so the order stays the same until the deletion.
  const auto rows = dialog.RowIds();
  dialog.SelectRow(static_cast<int>(std::find(rows.begin(), rows.end(), 360u) - rows.begin()));
  dialog.OnProperties();
  dialog.SelectRow(static_cast<int>(std::find(rows.begin(), rows.end(), 320u) - rows.begin()));
  dialog.OnDelete();
  EXPECT_TRUE(bars.ApplyToolbarsDialog(dialog));
  EXPECT_TRUE(bars.Standard()->isHidden());
  EXPECT_EQ(bars.Standard()->ButtonPixels(), 16);
  const auto custom = bars.CustomBars();
  ASSERT_EQ(custom.size(), 2u);
  // The bars after the deleted one move down to keep the ids in a row.
  EXPECT_EQ(custom[0]->BarId(), 320u);
  EXPECT_EQ(custom[0]->GetName(), "Custom 2");
  EXPECT_EQ(custom[1]->BarId(), 321u);
  EXPECT_EQ(bars.FindBar(322), nullptr);
}

}  // namespace
