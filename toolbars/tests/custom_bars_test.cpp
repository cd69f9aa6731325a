/*
 * Checks how user-made toolbars are named, numbered, edited, stored and deleted, from the plain
 * records up to a main window's bars. The dialogs run without a user: a zero timer started before
 * DoModal fires inside the modal loop and does the steps, while function members such as
 * runCustomize and runWizard give the answers. The restart tests make a round trip: the profile
 * creates the bars, the bars fill the dialog, the dialog is applied back to them, and the saved
 * state is read by a second frame.
 */
#include "core/file_paths.h"
#include "core/text_store.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "toolbars/bar_profile.h"
#include "toolbars/custom_bars.h"
#include "toolbars/customize_dialog.h"
#include "toolbars/frame_bars.h"
#include "toolbars/toolbars_dialog.h"

#include <QMainWindow>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<CToolbarInfo> CustomRecord(unsigned id, const std::string& name) {
  auto record = std::make_unique<CToolbarInfo>();
  record->barId = id;
  record->name = name;
  record->custom = record->nameChangeable = 1;
  record->sizeCode = kSizeLarge;
  record->buttonPixels = 24;
  return record;
}

// The address serves as the tooltip too, and the default picture is marked as such, so a test
// needs to tell buttons apart by commandLine alone.
CustomButton UrlButton(const std::string& address) {
  CustomButton button;
  button.type = kButtonUrl;
  button.commandLine = address;
  button.tooltip = address;
  button.imageName = kDefaultImageName;
  button.imageIsDefault = 1;
  return button;
}

// Name and id are searched for independently, each taking its lowest gap. With ids 320 and 322
// named "Custom 1" and "Custom 3" the new bar is "Custom 2" with id 321, but with ids 320 and 321
// under the same names it is "Custom 2" with id 322.
TEST(CustomBarRecords, ANewBarTakesTheFirstFreeNameAndIdUpToThirty) {
  struct Case {
    const char* name;
    std::vector<std::pair<unsigned, std::string>> bars;
    const char* newName;  // null: no bar is added
    unsigned newId;
  };
  std::vector<std::pair<unsigned, std::string>> thirty, twentyNine;
  // Ids run from 320 to 349. Leaving out the last pair gives the twenty-nine case, whose next bar
  // must be "Custom 30" with id 349.
  for (unsigned n = 1; n <= 30; ++n) thirty.emplace_back(319 + n, "Custom " + std::to_string(n));
  twentyNine.assign(thirty.begin(), thirty.end() - 1);
  const Case cases[] = {
      {"none", {}, "Custom 1", 320},
      {"a gap in the names", {{320, "Custom 1"}, {321, "Custom 3"}}, "Custom 2", 322},
      {"no gap", {{320, "Custom 1"}, {321, "Custom 2"}}, "Custom 3", 322},
      {"renamed bars", {{320, "Mine"}, {321, "Custom 1"}}, "Custom 2", 322},
      {"a gap in the ids", {{320, "Custom 1"}, {322, "Custom 3"}}, "Custom 2", 321},
      {"twenty-nine", twentyNine, "Custom 30", 349},
      {"thirty", thirty, nullptr, 0},
  };
  for (const Case& c : cases) {
    ToolbarRecords records;
    for (const auto& [id, name] : c.bars) records.AddInfo(CustomRecord(id, name));
    records.SetCustomBarCount(static_cast<int>(c.bars.size()));
    const CToolbarInfo* added = records.AddCustomBar();
    // Both sides are turned into "was a bar added", so the thirty case passes only when
    // AddCustomBar returns null.
    ASSERT_EQ(added != nullptr, c.newName != nullptr) << c.name;
    if (!added) continue;
    EXPECT_EQ(added->name, c.newName) << c.name;
    EXPECT_EQ(added->barId, c.newId) << c.name;
  }
}

// The Toolbars dialog and its Customize dialog, run without a user.
class CustomizingBars : public ::testing::Test {
 protected:
  // The text store is closed first, so that the open below starts afresh with the program folder
  // just set. A failed ASSERT here makes the test framework skip the test body, but TearDown still
  // runs.
  void SetUp() override {
    CloseTextStore();
    SetProgramFolder(CRV_PROGRAM_DIR);
    ASSERT_EQ(OpenTextStore(), 0);
    previousModule_ = SetDialogResourceModule(GetResourceModule());
    // The sink captures the fixture, so TearDown has to put the previous one back before the
    // fixture is destroyed. Each box is answered with Yes, which also accepts the offer of a new
    // bar.
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& box) {
      shown.push_back(box.text);
      return IDYES;
    });
  }
  void TearDown() override {
    SetMessageBoxAnswerSink(previousSink_);
    SetDialogResourceModule(previousModule_);
    CloseTextStore();
  }
  std::vector<std::string> shown;
  const ResourceModule* previousModule_ = nullptr;
  MessageBoxAnswerSink previousSink_;
};

// Runs the Customize dialog with a wizard that adds web-page buttons, adding `adds`
// of them, then ends it with `result`.
std::function<INT_PTR(CustomizeToolbarDialog&)> Customizer(int adds, INT_PTR result, std::vector<std::string>* captions) {
  // The arguments are captured by value, because the returned function is called after Customizer
  // has returned. What captions points to must still exist when the dialog runs.
  return [=](CustomizeToolbarDialog& dialog) {
    // The counter belongs to this one wizard function, so each Customize dialog starts again at
    // address 1. Two adds give "/1" and then "/2".
    dialog.runWizard = [n = 0](const ButtonWizardAnswers*) mutable -> std::optional<ButtonWizardAnswers> {
      ButtonWizardAnswers answers;
      answers.type = kButtonUrl;
      answers.commandLine = "https://example.com/" + std::to_string(++n);
      return answers;
    };
    // Holding the dialog by reference works because DoModal below does not return until these
    // steps have ended the dialog.
    QTimer::singleShot(0, [&dialog, adds, result, captions] {
      if (captions) captions->push_back(dialog.windowTitle().toStdString());
      for (int i = 0; i < adds; ++i) dialog.OnAdd();
      // OK is sent as a button click, so that the dialog's own OK handling takes part. Other
      // results end the dialog directly.
      if (result == IDOK) SendCommand(HWND(&dialog), IDOK, BN_CLICKED, dialog.GetDlgItem(IDOK));
      else dialog.EndDialog(result);
    });
    return dialog.DoModal();
  };
}

// A bar made by OnAdd stays only if Customize ends with OK and the bar has buttons. Both other
// cases must drop it again without a message box.
TEST_F(CustomizingBars, AddRunsCustomizeForTheNewBarAndAnEmptyOneGoesQuietly) {
  struct Case {
    const char* name;
    int adds;
    INT_PTR result;
    bool kept;
  };
  const Case cases[] = {
      {"two buttons", 2, IDOK, true},
      {"cancelled", 2, IDCANCEL, false},
      {"no buttons", 0, IDOK, false},
  };
  for (const Case& c : cases) {
    shown.clear();
    ToolbarsDialog dialog;
    // The existing bar holds id 320 and the name "Custom 1", which makes the added one 321 and
    // "Custom 2" in the checks below.
    dialog.AddInfo(CustomRecord(320, "Custom 1"));
    dialog.SetCustomBarCount(1);
    std::vector<std::string> captions;
    dialog.runCustomize = Customizer(c.adds, c.result, &captions);
    // OnAdd runs the Customize dialog in a nested modal loop and returns after that has ended, so
    // EndDialog here closes the outer dialog last.
    QTimer::singleShot(0, [&] {
      dialog.OnAdd();
      dialog.EndDialog(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK) << dialog.LastError();
    EXPECT_EQ(captions, std::vector<std::string>{"Modify Toolbar - Custom 2"}) << c.name;
    EXPECT_TRUE(shown.empty()) << c.name << ": " << (shown.empty() ? "" : shown[0]);
    const CToolbarInfo* added = dialog.Info(321);
    ASSERT_EQ(added != nullptr, c.kept) << c.name;
    if (!added) continue;
    EXPECT_EQ(added->buttons.size(), 2u);
    EXPECT_EQ(added->visible, 1);
    // A new bar must also be reported as changed, not just be present among the records.
    EXPECT_NE(dialog.GetChangedInfo(321), nullptr);
  }
}

// With 32 buttons the bar is full. The first add raises the question, answered with Yes, and its
// button goes to a new bar; the second add finds room there, so one box is shown in total.
TEST_F(CustomizingBars, AFullBarGoesOnInANewBar) {
  ToolbarsDialog dialog;
  auto full = CustomRecord(320, "Custom 1");
  for (int i = 0; i < 32; ++i) full->buttons.push_back(UrlButton("https://example.com/full" + std::to_string(i)));
  full->sizeCode = kSizeStandard;
  full->buttonPixels = 16;
  dialog.AddInfo(std::move(full));
  dialog.SetCustomBarCount(1);
  dialog.runCustomize = Customizer(2, IDOK, nullptr);
  QTimer::singleShot(0, [&] {
    dialog.SelectRow(0);
    dialog.OnCustomize();
    dialog.EndDialog(IDOK);
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(shown.size(), 1u) << "the question for a new bar";
  EXPECT_EQ(dialog.Info(320)->buttons.size(), 32u);
  ASSERT_NE(dialog.Info(321), nullptr);
  EXPECT_EQ(dialog.Info(321)->name, "Custom 2");
  EXPECT_EQ(dialog.Info(321)->buttons.size(), 2u) << "both new buttons went to the new bar";
}

// A frame's bars made from the profile, as at a start of the program.
struct RestartedFrame {
  // The bars are created before their state is loaded, the same order for a first start and for a
  // restart with a saved profile.
  explicit RestartedFrame(BarProfile& profile) : bars(window) {
    EXPECT_TRUE(bars.CreateToolbars(profile, "Toolbars"));
    bars.LoadToolbarState(profile, "Toolbars");
  }
  CUserBar* Custom(std::size_t k) const { return qobject_cast<CUserBar*>(bars.CustomBars().at(k)); }
  // Declared before bars, so the window exists when the constructor passes it on and is destroyed
  // after them.
  QMainWindow window;
  FrameBars bars;
};

// For an id that has no row this returns the number of rows, one past the last valid index.
int RowOf(const ToolbarsDialog& dialog, unsigned id) {
  const auto rows = dialog.RowIds();
  return static_cast<int>(std::find(rows.begin(), rows.end(), id) - rows.begin());
}

TEST_F(CustomizingBars, MadeAndRenamedBarsSurviveARestart) {
  MemoryBarProfile profile;
  // The count alone is enough to make bars 320 and 321; no section for a single bar has been saved
  // yet.
  profile.WriteInt("Toolbars-Summary", "Number Of Custom Bars", 2);
  {
    RestartedFrame frame(profile);
    frame.bars.SaveToolbarState(profile, "Toolbars");
    ToolbarsDialog dialog;
    frame.bars.FillToolbarsDialog(dialog);
    // One function serves both OnCustomize and OnAdd. Each run gets a fresh wizard counter, so
    // both bars end up with addresses "/1" and "/2".
    dialog.runCustomize = Customizer(2, IDOK, nullptr);
    // The first bar gets two buttons and a name of its own; a new bar then takes
    // the name the first one left free.
    dialog.SelectRow(RowOf(dialog, 320));
    // The Toolbars dialog is not running yet: this and OnProperties work on the filled records and
    // the selected row.
    dialog.OnCustomize();
    dialog.editRecord = [](CToolbarInfo& record) {
      record.name = "Links";
      return true;
    };
    dialog.OnProperties();
    QTimer::singleShot(0, [&] {
      dialog.OnAdd();
      dialog.EndDialog(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(frame.bars.ApplyToolbarsDialog(dialog));
    EXPECT_FALSE(frame.Custom(2)->isHidden()) << "the new bar shows at once";
    frame.bars.SaveToolbarState(profile, "Toolbars");
  }
  // The first frame is gone at the end of the block above, so whatever this one shows has come
  // through the profile.
  RestartedFrame frame(profile);
  ASSERT_EQ(frame.bars.CustomBars().size(), 3u);
  struct Expected {
    unsigned id;
    const char* name;
    std::size_t buttons;
    bool shown;
  };
  // Renaming 320 to "Links" frees "Custom 1", the lowest name, while 322 is the lowest free id.
  // Bar 321 was never touched and stays empty and hidden.
  const Expected expected[] = {{320, "Links", 2, true}, {321, "Custom 2", 0, false}, {322, "Custom 1", 2, true}};
  for (std::size_t k = 0; k < 3; ++k) {
    CUserBar* bar = frame.Custom(k);
    EXPECT_EQ(bar->BarId(), expected[k].id);
    EXPECT_EQ(bar->GetName(), expected[k].name);
    EXPECT_EQ(bar->Buttons().size(), expected[k].buttons) << expected[k].name;
    EXPECT_EQ(!bar->isHidden(), expected[k].shown) << expected[k].name;
  }
  // Each new button went in front of the one selected, the one added before it.
  EXPECT_EQ(frame.Custom(2)->Buttons()[0].commandLine, "https://example.com/2");
  EXPECT_EQ(frame.Custom(2)->Buttons()[1].commandLine, "https://example.com/1");
}

TEST_F(CustomizingBars, ADeletedBarTakesItsStoredButtonsAlongAndTheRestMoveDown) {
  MemoryBarProfile profile;
  profile.WriteInt("Toolbars-Summary", "Number Of Custom Bars", 3);
  std::string lastSection;
  {
    RestartedFrame frame(profile);
    frame.Custom(1)->AddButton(UrlButton("https://example.com/second"));
    frame.Custom(2)->AddButton(UrlButton("https://example.com/third"));
    frame.bars.SaveToolbarState(profile, "Toolbars");
    // Sections are numbered from 0, so the last one is the bar count less one. The checks that
    // follow make sure it is bar 322 and has stored buttons, or the later check for emptiness
    // would prove nothing.
    lastSection = "Toolbars-Bar" + std::to_string(profile.GetInt("Toolbars-Summary", "Bars", 0) - 1);
    ASSERT_EQ(profile.GetInt(lastSection, "BarID", 0), 322);
    ASSERT_FALSE(profile.SubSections(lastSection).empty());
    ToolbarsDialog dialog;
    frame.bars.FillToolbarsDialog(dialog);
    dialog.confirmDelete = [] { return true; };
    dialog.SelectRow(RowOf(dialog, 321));
    dialog.OnDelete();
    EXPECT_TRUE(frame.bars.ApplyToolbarsDialog(dialog));
    // The former bar 322 closes the gap in the ids. It keeps its name, "Custom 3", and its button,
    // as the second frame confirms.
    EXPECT_EQ(frame.Custom(1)->BarId(), 321u);
    frame.bars.SaveToolbarState(profile, "Toolbars");
  }
  // Stale sections would hand their buttons to the next bar that takes their place.
  EXPECT_TRUE(profile.SubSections(lastSection).empty());
  // Reading 0, the default passed in, shows that the section has no bar id left.
  EXPECT_EQ(profile.GetInt(lastSection, "BarID", 0), 0);
  RestartedFrame frame(profile);
  ASSERT_EQ(frame.bars.CustomBars().size(), 2u);
  EXPECT_EQ(frame.Custom(1)->BarId(), 321u);
  EXPECT_EQ(frame.Custom(1)->GetName(), "Custom 3");
  ASSERT_EQ(frame.Custom(1)->Buttons().size(), 1u);
  EXPECT_EQ(frame.Custom(1)->Buttons()[0].commandLine, "https://example.com/third");
  EXPECT_TRUE(frame.Custom(0)->Buttons().empty());
}

// Twenty-nine bars take ids 320 to 348, so the first OnAdd makes the thirtieth with id 349.
TEST_F(CustomizingBars, NoMoreThanThirtyCustomBarsAreMade) {
  MemoryBarProfile profile;
  profile.WriteInt("Toolbars-Summary", "Number Of Custom Bars", 29);
  QMainWindow window;
  FrameBars bars(window);
  ASSERT_TRUE(bars.CreateToolbars(profile, "Toolbars"));
  ToolbarsDialog dialog;
  bars.FillToolbarsDialog(dialog);
  // One button is needed here: a bar left empty would be dropped, and the second OnAdd would then
  // be the thirtieth again instead of going past the limit.
  dialog.runCustomize = Customizer(1, IDOK, nullptr);
  QTimer::singleShot(0, [&] {
    dialog.OnAdd();
    dialog.OnAdd();  // the thirty-first: refused with the limit's message
    dialog.EndDialog(IDOK);
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "You have reached the maximum number of custom toolbars");
  EXPECT_TRUE(bars.ApplyToolbarsDialog(dialog));
  ASSERT_EQ(bars.CustomBars().size(), 30u);
  EXPECT_EQ(bars.CustomBars().back()->BarId(), 349u);
  EXPECT_EQ(bars.CustomBars().back()->GetButtonCount(), 1);
}

}  // namespace
