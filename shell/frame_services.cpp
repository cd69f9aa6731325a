// The main frame's small services that other windows call.

#include "shell/main_frame.h"

#include "framework/base_view.h"
#include "shell/frame_toolbars.h"
#include "toolbars/frame_bars.h"
#include "toolbars/view_bars.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QToolBar>
#include <array>

namespace {

// The frames the company library disables while it is shown.
constexpr std::array<DataFrameClass, 12> kLibraryBlockedFrames = {
    DataFrameClass::kClient,       DataFrameClass::kCategory,  DataFrameClass::kNotes,
    DataFrameClass::kDocuments,    DataFrameClass::kHotlist,   DataFrameClass::kCalendar,
    DataFrameClass::kEmail,        DataFrameClass::kDiary,     DataFrameClass::kIncomeExpense,
    DataFrameClass::kSplit,        DataFrameClass::kTabWindow, DataFrameClass::kPersonalTabWindow,
};

// The Clipboard formats a paste turns into a document: objects, links, text and
// dropped files.
bool OffersPasteableData(const QMimeData* data) {
  if (!data) return false;
  if (data->hasText() || data->hasUrls()) return true;
  for (const QString& format : data->formats())
    for (const char* name : {"Embed Source", "Embedded Object", "Link Source", "Link"})
      if (format == QLatin1String(name) || format.endsWith(QStringLiteral("value=\"%1\"").arg(QLatin1String(name))))
        return true;
  return false;
}

// Docks a bar on the anchor's side just after it in its row; at the top when the
// anchor floats or is not docked.
void DockAfter(QMainWindow& frame, QToolBar* anchor, QToolBar& bar) {
  const Qt::ToolBarArea side = anchor && !anchor->isFloating() ? frame.toolBarArea(anchor) : Qt::NoToolBarArea;
  if (side == Qt::NoToolBarArea) {
    frame.addToolBar(Qt::TopToolBarArea, &bar);
    return;
  }
  const bool across = side == Qt::TopToolBarArea || side == Qt::BottomToolBarArea;
  const auto row = [across](const QWidget* w) { return across ? w->y() : w->x(); };
  const auto along = [across](const QWidget* w) { return across ? w->x() : w->y(); };
  QToolBar* next = nullptr;
  for (QToolBar* other : frame.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
    if (other == anchor || other == &bar || other->isHidden() || other->isFloating() ||
        frame.toolBarArea(other) != side || row(other) != row(anchor) || along(other) <= along(anchor))
      continue;
    if (!next || along(other) < along(next)) next = other;
  }
  if (next) frame.insertToolBar(next, &bar);
  else frame.addToolBar(side, &bar);
}

ViewBarHost* ViewBarOf(QWidget* view) {
  auto* base = dynamic_cast<CBaseView*>(view);
  return base ? qobject_cast<ViewBarHost*>(base->GetViewBar().widget()) : nullptr;
}

}  // namespace

int CMainFrame::SetCurrentView(QWidget* view, int kind) {
  const int previous = currentViewKind_;
  // The view that gives up the view bar shows its own bar plainly.
  if (currentView_ && currentView_ != view)
    if (ViewBarHost* bar = ViewBarOf(currentView_)) bar->SetActiveLook(false);
  if (ViewBarHost* bar = ViewBarOf(view)) bar->SetActiveLook(true);
  currentView_ = view;
  currentViewKind_ = kind;
  return previous;
}

void CMainFrame::EnableDataWindows(bool enable) {
  for (const DataFrameClass frameClass : kLibraryBlockedFrames)
    if (QWidget* frame = DataFrame(frameClass)) frame->setEnabled(enable);
  if (QWidget* iconBar = Bar(static_cast<int>(kIconBarId))) iconBar->setEnabled(enable);
}

bool CMainFrame::IsPasteAvailable() const {
  if (libraryOpen_) return false;
  const QClipboard* clipboard = QApplication::clipboard();
  return clipboard && OffersPasteableData(clipboard->mimeData());
}

CUserBar* CMainFrame::CreateCustomToolbar() {
  FrameBars* bars = FrameBarsOf(*this);
  CUserBar* bar = bars ? bars->AddCustomBar() : nullptr;
  if (!bar) return nullptr;
  DockAfter(*this, bars->Standard(), *bar);
  MapBarToggle(*this, *bars, *bar);
  return bar;
}
