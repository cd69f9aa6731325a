/*
 * Runs the dialogs that list the bars and edit their settings records. ToolbarsDialog owns the
 * records; its list shows them in RowIds order, so a row number becomes a record by indexing
 * RowIds. OnProperties passes the selected record to editRecord, by default EditInDialog, which
 * fills a properties dialog, runs it and writes the values back only after OK. A record that
 * really changed is marked in records_. After an edit, an addition or a deletion the list is
 * refilled and then a row is selected again, because sorting may have moved the bar and the
 * buttons depend on the selection.
 */
#include "toolbars/toolbars_dialog.h"

#include "core/event_sounds.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "toolbars/crv_tool_bar.h"
#include "toolbars/custom_bars.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Controls of dialog 231.
constexpr int kBarList = 1044, kPropertiesButton = 1042, kAddButton = 1151, kCustomizeButton = 1043,
              kDeleteButton = 1152;
// Controls of dialog 232.
constexpr int kNameEdit = 1054, kNameLabel = 1193, kVisibleBox = 1048, kShowTitleBox = 1091, kTooltipsBox = 1049,
              kAnimationBox = 1092, kStandardRadio = 1045, kLargeRadio = 1046, kExtraLargeRadio = 1047,
              kFloatingRadio = 1052, kDockedRadio = 1053, kInWindowRadio = 1055, kColourButton = 1007;
// Controls of dialog 276 beside the shared ones.
constexpr int kShowDateBox = 1135, kShowTimeBox = 1136;

// Record ids for which ToolbarPropertiesDialog::Prepare offers extra choices: the title box, the
// placement in each window and the extra large size.
constexpr int kIconBarRecord = 154, kViewBarRecord = 183, kSmartTipRecord = 202;
constexpr int kDeleteQuestion = 32850;
constexpr int kTooManyBars = 32852;
// Column titles: Name, Size, Visible, Placement.
constexpr int kColumnTexts[] = {34198, 34199, 34483, 34212};
// Parallel to kColumnTexts: the header loop indexes both arrays with one counter, and FillList
// writes its cells in this same order.
constexpr const char* kColumnFallbacks[] = {"Name", "Size", "Visible", "Placement"};

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
// Hides a control as well as disabling it. The bool also serves as the show command: false is
// SW_HIDE (0) and true is SW_SHOWNORMAL (1).
void Offer(HWND control, bool on) {
  EnableWindow(control, on);
  ShowWindow(control, on);
}

}  // namespace

// ---- ToolbarPropertiesDialog ---------------------------------------------------------------

ToolbarPropertiesDialog::ToolbarPropertiesDialog(QWidget* parent) : CDialog(kToolbarPropertiesDialog, parent) {}

// Copies the record into plain members, so that nothing the user does reaches the record before
// Apply. Call it before DoModal, since OnInitDialog fills and enables the controls from these
// members.
void ToolbarPropertiesDialog::Prepare(const CToolbarInfo& record) {
  name = record.name;
  nameChangeable = record.nameChangeable != 0;
  sizeChangeable = record.sizeChangeable != 0;
  placementChangeable = record.placementChangeable != 0;
  tooltipsChangeable = record.tooltipsChangeable != 0;
  tooltips = record.tooltips;
  visible = record.visible;
  sizeChoice = record.sizeCode == kSizeLarge ? 1 : record.sizeCode == kSizeExtraLarge ? 2 : 0;
  // inWindow wins over docked. Otherwise docked serves directly as the choice, 0 floating and 1
  // docked; with another value placementChoice stays as it was.
  if (record.inWindow == 1) placementChoice = 2;
  else if (record.docked == 0 || record.docked == 1) placementChoice = record.docked;
  showTitle = record.showTitle;
  animation = record.animation;
  offerColour = record.backgroundColourEnabled != 0;
  colour = record.backgroundColour;
  offerShowTitle = record.barId == kIconBarRecord;
  offerInWindow = record.barId == kViewBarRecord;
  offerExtraLarge = record.barId == kIconBarRecord || record.barId == kSmartTipRecord;
}

void ToolbarPropertiesDialog::Apply(CToolbarInfo& record) const {
  record.name = name;
  record.tooltips = tooltips;
  record.visible = visible;
  if (placementChoice == 0) {
    record.docked = 0;
    record.inWindow = 0;
  } else if (placementChoice == 2) {
    // docked keeps its value here; readers such as PlacementText look at inWindow first.
    record.inWindow = 1;
  } else {
    record.docked = 1;
    record.inWindow = 0;
  }
  record.showTitle = showTitle;
  record.animation = animation;
  record.backgroundColour = colour;
  const int sizeCode = sizeChoice == 1 ? kSizeLarge : sizeChoice == 2 ? kSizeExtraLarge : kSizeStandard;
  // Code and pixels change together, and only for a new size: choice 2 on a standard record gives
  // code 2 and 32 pixels, while an unchanged choice leaves buttonPixels untouched.
  if (sizeCode != record.sizeCode) {
    record.sizeCode = sizeCode;
    record.buttonPixels = CToolbarInfo::GetButtonPixels(sizeCode);
  }
}

void ToolbarPropertiesDialog::ValuesToControls() {
  const HWND self = GetSafeHwnd();
  SetDlgItemText(self, kNameEdit, name);
  Check(self, kVisibleBox, visible != 0);
  Check(self, kShowTitleBox, showTitle != 0);
  Check(self, kTooltipsBox, tooltips != 0);
  Check(self, kAnimationBox, animation != 0);
  // Relies on the three size radios having consecutive ids, 1045 to 1047, in the order of
  // sizeChoice. The placement radios have a gap (1052, 1053, 1055) and are therefore set one by
  // one.
  for (int i = 0; i < 3; ++i) Check(self, kStandardRadio + i, sizeChoice == i);
  Check(self, kFloatingRadio, placementChoice == 0);
  Check(self, kDockedRadio, placementChoice == 1);
  Check(self, kInWindowRadio, placementChoice == 2);
}

void ToolbarPropertiesDialog::ControlsToValues() {
  const HWND self = GetSafeHwnd();
  // The edit keeps at most the limit; a longer text set from outside is cut there.
  name = GetDlgItemText(self, kNameEdit).substr(0, kBarNameLimit);
  visible = Checked(self, kVisibleBox);
  showTitle = Checked(self, kShowTitleBox);
  tooltips = Checked(self, kTooltipsBox);
  animation = Checked(self, kAnimationBox);
  // With no radio checked in a group, the earlier choice stays.
  for (int i = 0; i < 3; ++i)
    if (Checked(self, kStandardRadio + i)) sizeChoice = i;
  if (Checked(self, kFloatingRadio)) placementChoice = 0;
  else if (Checked(self, kDockedRadio)) placementChoice = 1;
  else if (Checked(self, kInWindowRadio)) placementChoice = 2;
}

bool ToolbarPropertiesDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  ValuesToControls();
  ::SendMessage(GetDlgItem(kNameEdit), EM_LIMITTEXT, kBarNameLimit, 0);
  // A bar's fixed properties are locked here. The name, size and placement controls stay visible
  // but disabled, while the tool tip box is hidden altogether.
  if (!nameChangeable) {
    EnableWindow(GetDlgItem(kNameEdit), false);
    EnableWindow(GetDlgItem(kNameLabel), false);
  }
  if (!tooltipsChangeable) Offer(GetDlgItem(kTooltipsBox), false);
  if (!sizeChangeable)
    for (int id : {kStandardRadio, kLargeRadio, kExtraLargeRadio}) EnableWindow(GetDlgItem(id), false);
  if (!placementChangeable)
    for (int id : {kFloatingRadio, kDockedRadio}) EnableWindow(GetDlgItem(id), false);
  Offer(GetDlgItem(kColourButton), offerColour);
  Offer(GetDlgItem(kExtraLargeRadio), offerExtraLarge);
  Offer(GetDlgItem(kShowTitleBox), offerShowTitle);
  Offer(GetDlgItem(kInWindowRadio), offerInWindow);
  if (placementChoice == 2) {
    // A bar in each window has the standard size only.
    sizeChoice = 0;
    EnableWindow(GetDlgItem(kLargeRadio), false);
    EnableWindow(GetDlgItem(kExtraLargeRadio), false);
  }
  // The second pass carries a size that was just reset to standard over to the radios.
  ValuesToControls();
  return true;
}

bool ToolbarPropertiesDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kInWindowRadio:
      // Reads the controls first, because ValuesToControls rewrites them all: without this a name
      // typed so far would be lost when the size is reset.
      ControlsToValues();
      sizeChoice = 0;
      ValuesToControls();
      EnableWindow(GetDlgItem(kLargeRadio), false);
      EnableWindow(GetDlgItem(kExtraLargeRadio), false);
      return true;
    case kFloatingRadio:
    case kDockedRadio:
      // The icon bar's sizes stay as its own rules leave them.
      if (!offerShowTitle) EnableWindow(GetDlgItem(kLargeRadio), true);
      // Undoes the lock that In Window puts on the larger sizes, but offers Extra Large only where
      // Prepare allowed it. The size itself stays standard until the user picks another.
      if (offerExtraLarge) EnableWindow(GetDlgItem(kExtraLargeRadio), true);
      return true;
    case kColourButton: {
      ColorDialogRequest request;
      request.owner = GetSafeHwnd();
      request.initial = colour;
      // A cancelled colour dialog gives no answer and leaves the colour alone. A chosen one is
      // held in the member, as no control stores it, and reaches the record through Apply.
      if (const auto answer = ChooseColor(request)) {
        colour = answer->color;
        update();
      }
      return true;
    }
    default: return CDialog::OnCommand(wParam, lParam);
  }
}

void ToolbarPropertiesDialog::OnOK() {
  // The values have to be read before the base class ends the dialog, since Apply works from the
  // members alone.
  ControlsToValues();
  CDialog::OnOK();
}

// ---- StatusBarPropertiesDialog -------------------------------------------------------------

StatusBarPropertiesDialog::StatusBarPropertiesDialog(QWidget* parent) : CDialog(kStatusBarPropertiesDialog, parent) {}

bool StatusBarPropertiesDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  const HWND self = GetSafeHwnd();
  // The name is only shown: OnOK does not read it back.
  SetDlgItemText(self, kNameEdit, name);
  Check(self, kVisibleBox, visible != 0);
  Check(self, kTooltipsBox, tooltips != 0);
  Check(self, kShowDateBox, showDate != 0);
  Check(self, kShowTimeBox, showTime != 0);
  return true;
}

void StatusBarPropertiesDialog::OnOK() {
  const HWND self = GetSafeHwnd();
  visible = Checked(self, kVisibleBox);
  tooltips = Checked(self, kTooltipsBox);
  showDate = Checked(self, kShowDateBox);
  showTime = Checked(self, kShowTimeBox);
  CDialog::OnOK();
}

// ---- ToolbarsDialog ------------------------------------------------------------------------

ToolbarsDialog::ToolbarsDialog(QWidget* parent) : CDialog(kToolbarsDialog, parent) {
  // Default hooks, which run real dialogs and message boxes. In the delete question both No and
  // Cancel keep the bar, as only IDYES counts as consent.
  editRecord = [this](CToolbarInfo& record) { return EditInDialog(record); };
  confirmDelete = [this] {
    return BarMessageBox(GetSafeHwnd(), BarText(kDeleteQuestion, "Are you sure you want to delete this custom toolbar?"),
                         MB_YESNOCANCEL | MB_ICONWARNING) == IDYES;
  };
  runCustomize = [](CustomizeToolbarDialog& dialog) { return RunCustomizeDialog(dialog); };
}

ToolbarsDialog::~ToolbarsDialog() = default;

CToolbarInfo* ToolbarsDialog::GetChangedInfo(unsigned id) const {
  bool changed = false;
  // The lookup reports through the flag whether the record is marked changed; without the mark the
  // caller gets null even if a record was found.
  CToolbarInfo* info = records_.GetChangedInfo(id, &changed);
  return changed ? info : nullptr;
}

std::vector<unsigned> ToolbarsDialog::RowIds() const {
  std::vector<std::pair<std::string, unsigned>> rows;
  for (unsigned id : records_.Ids()) rows.emplace_back(records_.Find(id)->name, id);
  // Compares names byte by byte, so capitals come before small letters: "Zoom" stands before
  // "address". Bars of equal name keep the order in which records_ lists their ids.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<unsigned> ids;
  for (const auto& row : rows) ids.push_back(row.second);
  return ids;
}

void ToolbarsDialog::SelectRow(int row) {
  const int count = static_cast<int>(records_.Ids().size());
  // Any row outside the list clears the selection. Callers rely on this: a failed search gives the
  // row count, and an emptied list gives -1.
  selected_ = row >= 0 && row < count ? row : -1;
  const CToolbarInfo* record = selected_ >= 0 ? Info(RowIds()[static_cast<std::size_t>(selected_)]) : nullptr;
  if (GetSafeHwnd()) {
    EnableWindow(GetDlgItem(kPropertiesButton), record != nullptr);
    // Only custom bars can be customized or deleted; the properties of every bar can be opened.
    EnableWindow(GetDlgItem(kCustomizeButton), record && record->custom);
    EnableWindow(GetDlgItem(kDeleteButton), record && record->custom);
  }
  // selected_ is already set at this point, so the list's change signal finds the same row and
  // does not call SelectRow again.
  if (list_) list_->setCurrentItem(selected_ >= 0 ? list_->topLevelItem(selected_) : nullptr);
}

void ToolbarsDialog::FillList() {
  // list_ is null until OnInitDialog has built it, so the records can also be edited without a
  // window.
  if (!list_) return;
  list_->clear();
  for (unsigned id : RowIds()) {
    const CToolbarInfo& record = *Info(id);
    auto* row = new QTreeWidgetItem(list_);
    row->setText(0, AnsiToQString(record.name));
    row->setText(1, AnsiToQString(CToolbarInfo::SizeText(record.sizeCode)));
    row->setText(2, record.visible ? QStringLiteral("Yes") : QStringLiteral("No"));
    row->setText(3, AnsiToQString(record.PlacementText()));
    row->setData(0, Qt::UserRole, id);
  }
}

bool ToolbarsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The list of the template is a place holder: the rows need columns.
  if (QWidget* place = GetDlgItem(kBarList).widget()) {
    // The new list takes the place holder's position and is a child of the dialog, which deletes
    // it.
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("ToolbarList"));
    list_->setGeometry(place->geometry());
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList titles;
    for (std::size_t i = 0; i < std::size(kColumnTexts); ++i)
      titles << AnsiToQString(BarText(kColumnTexts[i], kColumnFallbacks[i]));
    list_->setHeaderLabels(titles);
    // Widths follow the dialog font: at 7 pixels a character the first three columns get 182, 98
    // and 70 pixels, and Placement takes the rest.
    const int w = fontMetrics().averageCharWidth();
    list_->setColumnWidth(0, 26 * w);
    list_->setColumnWidth(1, 14 * w);
    list_->setColumnWidth(2, 10 * w);
    list_->header()->setStretchLastSection(true);
    place->hide();
    list_->show();
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      const int row = item ? list_->indexOfTopLevelItem(item) : -1;
      // Acts only when the user moved to another row; a change made by SelectRow itself already
      // matches.
      if (row != selected_) SelectRow(row);
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnProperties(); });
  }
  FillList();
  SelectRow(records_.Ids().empty() ? -1 : 0);
  if (list_) list_->setFocus();
  // False because the focus was set here, on the list; true would ask for the default focus.
  return false;
}

bool ToolbarsDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kPropertiesButton: OnProperties(); return true;
    case kAddButton: OnAdd(); return true;
    case kDeleteButton: OnDelete(); return true;
    case kCustomizeButton: OnCustomize(); return true;
    default: return CDialog::OnCommand(wParam, lParam);
  }
}

bool ToolbarsDialog::EditInDialog(CToolbarInfo& record) {
  // The status bar is recognised by its record's type, not by its id, and must be tested first,
  // since its record is also a CToolbarInfo.
  if (auto* status = dynamic_cast<CStatusBarInfo*>(&record)) {
    StatusBarPropertiesDialog dialog(this);
    dialog.name = status->name;
    dialog.visible = status->visible;
    dialog.tooltips = status->tooltips;
    dialog.showDate = status->showDate;
    dialog.showTime = status->showTime;
    if (dialog.DoModal() != IDOK) return false;
    status->tooltips = dialog.tooltips;
    status->visible = dialog.visible;
    status->showDate = dialog.showDate;
    status->showTime = dialog.showTime;
    return true;
  }
  ToolbarPropertiesDialog dialog(this);
  dialog.Prepare(record);
  if (dialog.DoModal() != IDOK) return false;
  dialog.Apply(record);
  return true;
}

void ToolbarsDialog::OnProperties() {
  // Needed beside the disabled button, because a double click and direct calls also lead here.
  if (selected_ < 0) {
    PlayEventSound(0);
    return;
  }
  CToolbarInfo& record = *Info(RowIds()[static_cast<std::size_t>(selected_)]);
  std::unique_ptr<CToolbarInfo> before;
  // The copy must have the record's real type: copied as a plain CToolbarInfo, a status bar record
  // would lose showDate and showTime, and a change to them could not be found.
  if (auto* status = dynamic_cast<CStatusBarInfo*>(&record)) before = std::make_unique<CStatusBarInfo>(*status);
  else before = std::make_unique<CToolbarInfo>(record);
  if (!editRecord(record)) return;
  // The status bar's record compares only what its dialog edits.
  if (!record.Differs(*before)) return;
  records_.MarkChanged(record);
  // The bar is found again by its id, because a new name can move it to another row.
  const unsigned id = record.barId;
  FillList();
  const auto rows = RowIds();
  SelectRow(static_cast<int>(std::find(rows.begin(), rows.end(), id) - rows.begin()));
}

void ToolbarsDialog::OnAdd() {
  // Null means that no further custom bar can be made; the user is told, and list and selection
  // stay as they are.
  const CToolbarInfo* record = records_.AddCustomBar();
  if (!record) {
    BarMessageBox(GetSafeHwnd(), BarText(kTooManyBars, "You have reached the maximum number of custom toolbars"),
                  MB_OK | MB_ICONSTOP);
    return;
  }
  const unsigned id = record->barId;
  FillList();
  const auto rows = RowIds();
  SelectRow(static_cast<int>(std::find(rows.begin(), rows.end(), id) - rows.begin()));
  // A new bar is empty: its buttons come next, unless the Customize dialog is
  // already open and switches to it itself.
  if (!customize_ && isVisible()) OnCustomize();
}

void ToolbarsDialog::OnDelete() {
  if (selected_ < 0) {
    PlayEventSound(0);
    return;
  }
  if (!quietDelete_ && !confirmDelete()) return;
  // Kept before FillList, because emptying the list can reset selected_ through the change signal.
  const int row = selected_;
  records_.DeleteBar(RowIds()[static_cast<std::size_t>(row)]);
  FillList();
  const int count = static_cast<int>(records_.Ids().size());
  // Selects the bar that moved up into the gap, or the new last one: deleting row 2 of three
  // selects row 1, and deleting the only bar gives -1, no selection.
  SelectRow(row < count ? row : count - 1);
}
