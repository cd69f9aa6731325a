/*
 * Connects the Toolbars dialog's records with the Customize dialog, and later with the frame's
 * real bars. OnCustomize lends its dialog to the other methods through customize_ and keeps the
 * edited bar's id in customizing_; both are set only while the dialog runs. Edits reach a record
 * through TakeCustomizedButtons, on OK or before a switch to a new bar. CreateAddedCustomBars then
 * turns new records into bars.
 */
#include "toolbars/custom_bars.h"

#include "core/checked_format.h"
#include "core/event_sounds.h"
#include "platform/ui/message_box.h"
#include "toolbars/add_button_wizard.h"
#include "toolbars/crv_tool_bar.h"
#include "toolbars/customize_dialog.h"
#include "toolbars/frame_bars.h"
#include "toolbars/toolbars_dialog.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kModifyCaptionText = 34485;
constexpr int kTooManyBarsText = 32852;

// Sizes other than 16 and 32 count as large.
int SizeCodeOfPixels(int pixels) { return pixels == 16 ? kSizeStandard : pixels == 32 ? kSizeExtraLarge : kSizeLarge; }

}  // namespace

INT_PTR RunCustomizeDialog(CustomizeToolbarDialog& dialog) { return dialog.DoModal(); }

std::string ModifyToolbarCaption(const std::string& barName) {
  return FormatText(CustomizeText(kModifyCaptionText, "Modify Toolbar - %s"), barName);
}

void ToolbarsDialog::OnCustomize() {
  const CToolbarInfo* record = selected_ >= 0 ? Info(RowIds()[static_cast<std::size_t>(selected_)]) : nullptr;
  // Refuses with a sound when no row is selected, the bar is not a custom one, or a Customize
  // dialog is already open.
  if (!record || !record->custom || customize_) {
    PlayEventSound(0);
    return;
  }
  CustomizeToolbarDialog dialog(this);
  customize_ = &dialog;
  customizing_ = record->barId;
  dialog.SetCaptionText(ModifyToolbarCaption(record->name));
  dialog.SetButtons(record->buttons, record->buttonPixels);
  dialog.customBarCount = [this] { return records_.CountCustomBars(); };
  dialog.switchToNewBar = [this] { return SwitchCustomizeToNewBar(); };
  // The buttons must be taken while customize_ still points to the dialog. On cancel, edits
  // already stored by a switch to a new bar remain.
  if (runCustomize(dialog) == IDOK) TakeCustomizedButtons();
  customize_ = nullptr;
  // The id may differ from the one at the start if the user switched to a new bar, so the record
  // is looked up afresh by id.
  const unsigned id = std::exchange(customizing_, 0u);
  // A bar that ends without buttons (a new one left empty, or one emptied) goes,
  // without a question: there is nothing on it to lose.
  if (const CToolbarInfo* now = Info(id); now && now->buttons.empty()) {
    const auto rows = RowIds();
    SelectRow(static_cast<int>(std::find(rows.begin(), rows.end(), id) - rows.begin()));
    quietDelete_ = true;
    OnDelete();
    quietDelete_ = false;
  }
}

void ToolbarsDialog::TakeCustomizedButtons() {
  CToolbarInfo* record = customize_ ? Info(customizing_) : nullptr;
  // Without a change in the dialog the record is left untouched and not marked.
  if (!record || !customize_->Changed()) return;
  // Noted before the old buttons are deleted, since it decides the visibility below.
  const bool hadRoom = record->buttons.size() < 32;
  record->DeleteButtons();
  record->CopyButtons(customize_->GetButtons());
  // The size the dialog shrank the buttons to is the bar's.
  record->SetButtonsSize(SizeCodeOfPixels(customize_->ButtonPixels()));
  // An emptied bar is hidden. One that held fewer than 32 buttons before is shown, and a fuller
  // one keeps its visibility.
  if (record->buttons.empty()) record->visible = 0;
  else if (hadRoom) record->visible = 1;
  records_.MarkChanged(*record);
  const unsigned id = record->barId;
  FillList();
  const auto rows = RowIds();
  SelectRow(static_cast<int>(std::find(rows.begin(), rows.end(), id) - rows.begin()));
}

bool ToolbarsDialog::SwitchCustomizeToNewBar() {
  if (!customize_) return false;
  // The old bar's edits go first, because customizing_ is about to name the new bar. They stay
  // stored even if no bar can be added.
  TakeCustomizedButtons();
  const CToolbarInfo* added = records_.AddCustomBar();
  if (!added) {
    BarMessageBox(GetSafeHwnd(), BarText(kTooManyBarsText, "You have reached the maximum number of custom toolbars"),
                  MB_OK | MB_ICONSTOP);
    return false;
  }
  // From here on, OK stores into the new record.
  customizing_ = added->barId;
  FillList();
  const auto rows = RowIds();
  SelectRow(static_cast<int>(std::find(rows.begin(), rows.end(), customizing_) - rows.begin()));
  customize_->ClearButtons();
  customize_->SetCaptionText(ModifyToolbarCaption(added->name));
  customize_->SetButtons(added->buttons, added->buttonPixels);
  return true;
}

int CreateAddedCustomBars(FrameBars& bars, const ToolbarsDialog& dialog, const std::vector<unsigned>& hadIds) {
  int made = 0;
  for (unsigned id : dialog.Records().Ids()) {
    const CToolbarInfo* info = dialog.Info(id);
    if (!info || !info->custom || info->buttons.empty()) continue;
    // An id that was there before already has its bar.
    if (std::find(hadIds.begin(), hadIds.end(), id) != hadIds.end()) continue;
    CUserBar* bar = bars.AddCustomBar();
    // The frame can make no more bars, so the remaining records are passed over and the count so
    // far is returned.
    if (!bar) break;
    bars.ApplyToolbarInfo(*bar, *info);
    ++made;
  }
  return made;
}
