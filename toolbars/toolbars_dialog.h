#pragma once
// The Toolbars dialog: every bar of the main window with its size, visibility and
// placement; the user edits a bar's properties (the Toolbar Properties dialog, or
// the Status Bar Properties dialog for the status bar), adds and deletes custom
// bars. It edits copies of the bars' settings records; the frame applies the
// records marked changed after OK.

#include "platform/ui/dialog.h"
#include "toolbars/toolbars_records.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTreeWidget;
class CustomizeToolbarDialog;

inline constexpr UINT kToolbarsDialog = 231;
// The program's dialog 232 is the Reports preference page: the Toolbar
// Properties dialog has a number of its own.
inline constexpr UINT kToolbarPropertiesDialog = 37050;
inline constexpr UINT kStatusBarPropertiesDialog = 276;
inline constexpr unsigned kStatusBarRecordId = 197;
inline constexpr int kBarNameLimit = 25;

// Dialog 232: one bar's name, visibility, tool tips, button size and placement.
class ToolbarPropertiesDialog : public CDialog {
  Q_OBJECT
 public:
  explicit ToolbarPropertiesDialog(QWidget* parent = nullptr);

  // Takes the record's values and the choices it offers; Apply gives them back.
  void Prepare(const CToolbarInfo& record);
  void Apply(CToolbarInfo& record) const;

  std::string name;
  int visible = 0, showTitle = 0, tooltips = 0, animation = 0;
  int sizeChoice = 0;       // 0 Standard, 1 Large, 2 Extra large
  int placementChoice = 0;  // 0 floating, 1 docked, 2 docked in each window
  uint32_t colour = 0;
  bool nameChangeable = true, sizeChangeable = true, placementChangeable = true, tooltipsChangeable = true;
  bool offerExtraLarge = false, offerShowTitle = false, offerInWindow = false, offerColour = false;

  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void ValuesToControls();
  void ControlsToValues();
};

// Dialog 276: the status bar's visibility and whether it shows the date and time.
class StatusBarPropertiesDialog : public CDialog {
  Q_OBJECT
 public:
  explicit StatusBarPropertiesDialog(QWidget* parent = nullptr);

  std::string name;
  int visible = 0, showDate = 0, showTime = 0, tooltips = 0;

  bool OnInitDialog() override;
  void OnOK() override;
};

class ToolbarsDialog : public CDialog {
  Q_OBJECT
 public:
  explicit ToolbarsDialog(QWidget* parent = nullptr);
  ~ToolbarsDialog() override;

  // The dialog keeps the record; the status bar's is a CStatusBarInfo with id 197.
  void AddInfo(std::unique_ptr<CToolbarInfo> info) { records_.AddInfo(std::move(info)); }
  void SetCustomBarCount(int count) { records_.SetCustomBarCount(count); }
  int CustomBarCount() const { return records_.CustomBarCount(); }

  // The record of a bar, null when there is none; the changed one only when the
  // dialog marked it changed.
  CToolbarInfo* Info(unsigned id) const { return records_.Find(id); }
  CToolbarInfo* GetChangedInfo(unsigned id) const;
  const ToolbarRecords& Records() const { return records_; }
  bool IsCustomChanged() const { return records_.IsCustomChanged(); }
  bool IsDeletedBar(unsigned id) const { return records_.IsDeletedBar(id); }

  // The list: one row per record, sorted by name; -1 for no selection.
  std::vector<unsigned> RowIds() const;
  int SelectedRow() const { return selected_; }
  void SelectRow(int row);

  void OnProperties();
  void OnAdd();
  void OnDelete();
  // The Customize Toolbar dialog on the selected custom bar; after OK the bar takes
  // the edited buttons, and a bar left without buttons is deleted.
  void OnCustomize();
  void TakeCustomizedButtons();
  // From the Customize dialog on a full bar: its buttons go to the bar it edits,
  // and it goes on with a new custom bar; false when none could be made.
  bool SwitchCustomizeToNewBar();

  // How a record is edited (dialog 232, or 276 for the status bar) and how a
  // deletion is confirmed (message 32850); replaced where no user answers.
  std::function<bool(CToolbarInfo& record)> editRecord;
  std::function<bool()> confirmDelete;
  // How the Customize dialog runs: its result.
  std::function<INT_PTR(CustomizeToolbarDialog& dialog)> runCustomize;

  bool OnInitDialog() override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void FillList();
  // Runs dialog 232 or 276 on the record: true when it was accepted.
  bool EditInDialog(CToolbarInfo& record);

  ToolbarRecords records_;
  bool quietDelete_ = false;
  int selected_ = -1;
  QTreeWidget* list_ = nullptr;
  CustomizeToolbarDialog* customize_ = nullptr;
  unsigned customizing_ = 0;
};
