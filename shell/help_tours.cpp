/*
 * Reads help tours from small text files, lists them in a dialog and hands the chosen one to a
 * separate player program; two further functions find and start a companion program. RunHelpTours
 * runs the dialog, whose set-up reads the show-at-start-up choice from the registry and fills the
 * list. OK and Cancel both write that choice back. A tour can start from inside the dialog or
 * after OK, and tourStarted keeps it from starting twice.
 */
#include "shell/help_tours.h"

#include "core/alarm_check_gate.h"
#include "core/file_paths.h"
#include "core/programs.h"
#include "core/registry_access.h"
#include "platform/ui/app.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"
#include "shell/command_owners.h"
#include "shell/own_text.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTreeWidget>

namespace {

constexpr int kNameColumnText = 32865;
constexpr int kDescriptionColumnText = 32866;
constexpr int kTourFolderText = 32867;
constexpr int kTourPatternText = 32868;
constexpr int kUnreadableTourText = 32869;
constexpr int kNoPlayerText = 32876;
constexpr int kPlayerText = 32877;
constexpr int kStartupSubKeyText = 34451;
constexpr int kProductNameText = 34179;
constexpr int kCompanionFileText = 34686;
constexpr int kCompanionFolderText = 34687;
constexpr int kCompanionMissingText = 34688;
constexpr char kShowToursValue[] = "Show Tours List";
constexpr int kTourList = 1333;
constexpr int kShowAtStartupBox = 1334;
constexpr int kViewButton = 1337;
constexpr int kNameColumnChars = 15;

std::string OwnText(int id) {
  std::string text;
  LoadOwnString(text, static_cast<unsigned>(id));
  return text;
}

// Replaces only the first "%s", as plain text and not through printf, so percent signs in the path
// stay as they are.
std::string WithPath(std::string format, const std::string& path) {
  if (const auto at = format.find("%s"); at != std::string::npos) format.replace(at, 2, path);
  return format;
}

std::string AppName() {
  const CWinApp* app = AfxGetApp();
  return app ? app->m_pszAppName : OwnText(kProductNameText);
}

std::string CutTo(const std::string& text, std::size_t width) { return text.substr(0, std::min(text.size(), width)); }

// Empty until SetHelpToursRunner fills it; while it is empty, RunHelpTours uses DoModal.
HelpToursRunner& Runner() {
  static HelpToursRunner runner;
  return runner;
}

std::string ProgramFile(const std::string& name) {
  return QDir(QString::fromStdString(GetProgramFolderPath())).filePath(QString::fromStdString(name)).toStdString();
}

}  // namespace

std::optional<TourItem> ReadTourFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTourFileSize) return std::nullopt;
  const QByteArray bytes = file.read(kMaxTourFileSize);
  TourItem tour;
  tour.path = path;
  for (QByteArray line : bytes.split('\n')) {
    line = line.trimmed();
    const int equals = line.indexOf('=');
    // Skips blank lines, lines starting with a semicolon and lines with no key before the first
    // equals sign. " Level = 2\r" is trimmed and gives the key "level" and the value "2"; further
    // equals signs stay in the value.
    if (line.isEmpty() || line.startsWith(';') || equals <= 0) continue;
    const std::string key = line.left(equals).trimmed().toLower().toStdString();
    const std::string value = line.mid(equals + 1).trimmed().toStdString();
    // A later name, description or level line overrides an earlier one, while item lines add up
    // until the limit. Unknown keys are ignored.
    if (key == "name") tour.name = CutTo(value, kTourNameLength);
    else if (key == "description") tour.description = CutTo(value, kTourDescriptionLength);
    else if (key == "level") tour.level = std::atoi(value.c_str());
    else if (key == "item" && tour.items.size() < kMaxTourItems) tour.items.push_back(CutTo(value, kTourItemLength));
  }
  if (tour.name.empty()) return std::nullopt;
  return tour;
}

std::string TourFolder() { return ProgramFile(OwnText(kTourFolderText)); }

std::vector<TourItem> ListTours(const std::string& folder) {
  std::vector<TourItem> tours;
  const QDir dir(QString::fromStdString(folder));
  const QStringList files =
      dir.entryList({QString::fromStdString(OwnText(kTourPatternText))}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  for (const QString& name : files) {
    const std::string path = dir.filePath(name).toStdString();
    std::optional<TourItem> tour = ReadTourFile(path);
    if (!tour) {
      MessageBox({}, WithPath(OwnText(kUnreadableTourText), path), AppName(), MB_OK | MB_ICONEXCLAMATION);
      continue;
    }
    tours.insert(tours.begin(), std::move(*tour));
  }
  return tours;
}

bool StartTour(const TourItem& tour, HWND owner) {
  const std::string player = ProgramFile(OwnText(kPlayerText));
  if (!FileExists(player.c_str())) {
    MessageBox(owner, OwnText(kNoPlayerText), AppName(), MB_OK | MB_ICONSTOP);
    return false;
  }
  // A result equal to kProgramAlreadyRunning counts as a start too.
  return RunProgram(player.c_str(), {tour.path}, 1) >= kProgramAlreadyRunning;
}

HelpToursDialog::HelpToursDialog(QWidget* parent) : CDialog(kHelpToursDialog, parent) {}

bool HelpToursDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  const HWND dialog = GetSafeHwnd();
  const std::string subKey = OwnText(kStartupSubKeyText);
  // A missing value counts as 1, so the dialog shows at start-up until the user switches it off;
  // other non-zero values are reduced to 1.
  showAtStartup = ReadRegistryDword(kUserScope, subKey.c_str(), kShowToursValue, 1) != 0 ? 1 : 0;
  CheckDlgButton(dialog, kShowAtStartupBox, showAtStartup ? BST_CHECKED : 0);
  // Returns before list_ is made, which is one reason Selected() checks it for null. With startup
  // 0 the dialog goes on whatever the setting says.
  if (showAtStartup == 0 && startup) {
    EndDialog(IDCANCEL);
    return true;
  }
  // The list takes the place the template marks for it.
  QWidget* mark = GetDlgItem(kTourList).widget();
  list_ = new QTreeWidget(this);
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setColumnCount(2);
  list_->setHeaderLabels({QString::fromStdString(OwnText(kNameColumnText)),
                          QString::fromStdString(OwnText(kDescriptionColumnText))});
  if (mark) {
    list_->setGeometry(mark->geometry());
    mark->hide();
  }
  // At an average character width of 7 pixels the name column gets 15 * 7 = 105 pixels; the
  // description column takes the rest.
  list_->header()->resizeSection(0, kNameColumnChars * fontMetrics().averageCharWidth());
  list_->header()->setStretchLastSection(true);
  list_->show();
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { ViewSelected(); });

  tours_ = ListTours(TourFolder());
  // Rows are added in the order of tours_ and must stay in it, because Selected() uses the row
  // number as an index into tours_.
  for (const TourItem& tour : tours_)
    new QTreeWidgetItem(list_, {QString::fromLatin1(tour.name.c_str()), QString::fromLatin1(tour.description.c_str())});
  // With no tours the dialog ends at once at start-up; opened by command it stays, with the list
  // and the View button disabled.
  if (tours_.empty()) {
    list_->setEnabled(false);
    EnableWindow(GetDlgItem(kViewButton), false);
    if (startup) EndDialog(IDCANCEL);
    return true;
  }
  list_->setCurrentItem(list_->topLevelItem(0));
  list_->setFocus();
  if (logo_.Create(dialog, 10, 8, 100, 200, 1, 1, 0)) logo_.LoadImage("IDB_ABOUT_LOGO256", 1);
  // False tells the dialog framework that the focus was set here, so it does not move it to the
  // first control.
  return false;
}

const TourItem* HelpToursDialog::Selected() const {
  if (!list_) return nullptr;
  const int row = list_->indexOfTopLevelItem(list_->currentItem());
  return row >= 0 && row < static_cast<int>(tours_.size()) ? &tours_[row] : nullptr;
}

void HelpToursDialog::ViewSelected() {
  const TourItem* tour = Selected();
  if (!tour) return;
  // Set only on success, so after a failed start OK can still try the tour.
  if (StartTour(*tour, GetSafeHwnd())) tourStarted = true;
}

bool HelpToursDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kViewButton) {
    ViewSelected();
    return true;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void HelpToursDialog::WriteShowAtStartup() {
  showAtStartup = IsDlgButtonChecked(GetSafeHwnd(), kShowAtStartupBox) == BST_CHECKED ? 1 : 0;
  const std::string subKey = OwnText(kStartupSubKeyText);
  WriteRegistryDword(kUserScope, subKey.c_str(), kShowToursValue, showAtStartup);
}

void HelpToursDialog::OnOK() {
  if (const TourItem* tour = Selected()) selected = *tour;
  // The check box is read before the base call ends the dialog.
  WriteShowAtStartup();
  CDialog::OnOK();
}

void HelpToursDialog::OnCancel() {
  WriteShowAtStartup();
  CDialog::OnCancel();
}

HelpToursRunner SetHelpToursRunner(HelpToursRunner runner) {
  HelpToursRunner previous = std::move(Runner());
  Runner() = std::move(runner);
  return previous;
}

void RunHelpTours(QWidget* owner, int startup) {
  // Stays in scope until the function returns, so it covers the tour start below as well as the
  // dialog.
  AlarmCheckHold hold;
  HelpToursDialog dialog(owner);
  dialog.startup = startup;
  const INT_PTR result = Runner() ? Runner()(dialog) : dialog.DoModal();
  // A tour the dialog already started is not started again.
  if (result == IDOK && dialog.selected && !dialog.tourStarted) StartTour(*dialog.selected, HWND(owner));
}

int FindCompanionProgram(std::string& path) {
  // The path is filled in even when the result is 0, since LaunchCompanionProgram puts it into its
  // message.
  path = ProgramFile(OwnText(kCompanionFolderText) + "/" + OwnText(kCompanionFileText));
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  file.close();
  return 1;
}

void LaunchCompanionProgram(HWND owner) {
  std::string path;
  // A file that is there but does not start ends in the same message as a missing one.
  if (FindCompanionProgram(path) && RunProgram(path.c_str(), {}, 1) >= kProgramAlreadyRunning) return;
  MessageBox(owner, WithPath(OwnText(kCompanionMissingText), path), OwnText(kProductNameText),
             MB_OK | MB_ICONEXCLAMATION);
}
