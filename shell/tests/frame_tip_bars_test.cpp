// The Smart Tip, Action and Formatting bars in the running frame, and the field
// values that user buttons run.

#include "shell/tests/shell_fixture.h"

#include "addressbook/entry/entry_field_values.h"
#include "addressbook/list/fixture/fixture_folder.h"
#include "core/fields/list_appearance.h"
#include "data/file_table.h"
#include "framework/base_view.h"
#include "framework/framework_seams.h"
#include "framework/window_table.h"
#include "platform/ui/window_messages.h"
#include "shell/frame_tip_bars.h"
#include "shell/frame_toolbars.h"
#include "shell/smart_tips.h"
#include "toolbars/frame_bars.h"

#include <QAction>
#include <QComboBox>
#include <QDir>

namespace {

using FrameTipBarsTest = FolderShellFixture;

TEST_F(FrameTipBarsTest, TheFramesTipsShowInTheSmartTipBar) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  FrameBars* bars = FrameBarsOf(*frame);
  ASSERT_NE(bars, nullptr);
  MainToolBar* tips = bars->SmartTipBar();
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(tips->GetName(), "Smart Tip");
  EXPECT_FALSE(SmartTipText(kFirstHintText).empty());
  // The start-up ends with a general tip in place of the bar's first hint.
  EXPECT_NE(tips->TipText(), SmartTipText(kFirstHintText));
  EXPECT_EQ(tips->TipKind(), kGeneralTipKind);

  const int next = FrameSmartTips().Peek(kListSelectionTipKind);
  ShowNextSmartTip(kListSelectionTipKind, true);
  EXPECT_FALSE(SmartTipText(next).empty());
  EXPECT_EQ(tips->TipText(), SmartTipText(next));
  EXPECT_EQ(tips->TipKind(), kListSelectionTipKind);

  // Fault guarded: a view's tip that the program has no text for stopped the
  // start-up with a "text could not be found" box.
  constexpr int kTextlessViewTip = 40023;
  ASSERT_TRUE(SmartTipText(kTextlessViewTip).empty());
  GetFrameworkSeams().showTip(kTextlessViewTip, 1, -1);
  EXPECT_TRUE(boxes_.empty()) << BoxTexts();
  EXPECT_EQ(tips->TipText(), SmartTipText(next)) << "nothing to show: the tip stays";

  FrameToolBar* action = bars->ActionBar();
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->GetName(), "Action");
  ASSERT_GE(action->CommandToIndex(32794), 0);
  EXPECT_EQ(action->GetButtonAction(action->CommandToIndex(32794))->toolTip(), "Phone (F7)");
}

TEST_F(FrameTipBarsTest, TheFormattingBarWorksOnTheActiveList) {
  CMainFrame* frame = Start("/P:" + FolderPath("folder"));
  ASSERT_NE(frame, nullptr) << BoxTexts();
  FormatBar* format = FrameBarsOf(*frame)->FormattingBar();
  ASSERT_NE(format, nullptr);
  EXPECT_TRUE(format->isHidden()) << "hidden after a first start";
  EXPECT_EQ(format->GetName(), "Formatting");
  frame->show();
  frame->OpenAddressBookWindow();
  Pump();
  HWND list = GetKindListWindow(kKindAddressBook);
  ASSERT_TRUE(list);
  EXPECT_EQ(format->AttachedKind(), kKindAddressBook) << "the bar follows the active data window";
  EXPECT_TRUE(format->FaceCombo()->isEnabled());

  std::intptr_t style = 0;
  GetListSetting(list, kPropertyStyle, 0, &style);
  const bool boldBefore = (style & 1) != 0;
  // The view's command reaches the bar, which sets the list's style.
  frame->SendMessage(WM_COMMAND, 33046);
  Pump();
  GetListSetting(list, kPropertyStyle, 0, &style);
  EXPECT_EQ((style & 1) != 0, !boldBefore);
  EXPECT_EQ(format->IsButtonPressed(33046), !boldBefore);

  // Fault guarded: a click on the bulb asked the active view for its own tip,
  // which the Address Book has no text for, and nothing happened.
  MainToolBar* tips = FrameBarsOf(*frame)->SmartTipBar();
  // A tip of no kind, as the start-up's general tip has one.
  ShowOpenFolderHint();
  ASSERT_EQ(tips->TipKind(), kNoTipKind);
  const int shown = tips->TipsShown();
  tips->ClickAt(QPoint(10, 10), Qt::NoModifier);
  EXPECT_EQ(tips->TipsShown(), shown + 1);
  EXPECT_EQ(tips->TipKind(), kGeneralTip);

  frame->CloseAllDataWindows(0);
  Pump();
  EXPECT_EQ(format->AttachedKind(), -1);
  EXPECT_FALSE(format->FaceCombo()->isEnabled()) << "no data window: nothing to format";
}

TEST_F(FrameTipBarsTest, FieldButtonsReadTheCurrentEntrysValueByName) {
  FixtureCounts counts;
  const std::string folder = FilledFolder("filled", 5, 7, 5, 3, &counts);
  ASSERT_FALSE(folder.empty());
  CMainFrame* frame = Start("/P:" + folder);
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->show();
  frame->OpenAddressBookWindow();
  Pump();
  std::string id, value;
  int contact = 0;
  ASSERT_TRUE(DefaultSelectedEntry(&id, &contact)) << "a current entry";
  EditorFieldValues values;
  ASSERT_EQ(LoadEntryFieldValues(id.c_str(), static_cast<uint16_t>(contact), 7, false, true, &values), 0);
  const EditorFieldValue* text = nullptr;
  for (const EditorFieldValue& v : values)
    if (v.fieldNumber == counts.textField) text = &v;
  ASSERT_NE(text, nullptr);

  EXPECT_EQ(CurrentEntryFieldValue(text->name, value), text->stored ? 1 : -3);
  EXPECT_EQ(value, text->stored ? text->text : "");
  EXPECT_EQ(CurrentEntryFieldValue("No Such Field Here", value), -2);
  EXPECT_EQ(value, "");
}

}  // namespace
