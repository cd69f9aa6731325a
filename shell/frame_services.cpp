// The main frame's small services that other windows call.

#include "shell/main_frame.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <array>

namespace {

// The frames the company library disables while it is shown.
constexpr std::array<DataFrameClass, 12> kLibraryBlockedFrames = {
    DataFrameClass::kClient,       DataFrameClass::kCategory,  DataFrameClass::kNotes,
    DataFrameClass::kDocuments,    DataFrameClass::kHotlist,   DataFrameClass::kCalendar,
    DataFrameClass::kEmail,        DataFrameClass::kDiary,     DataFrameClass::kIncomeExpense,
    DataFrameClass::kSplit,        DataFrameClass::kTabWindow, DataFrameClass::kPersonalTabWindow,
};
constexpr int kIconBarId = 154;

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

}  // namespace

int CMainFrame::SetCurrentView(QWidget* view, int kind) {
  const int previous = currentViewKind_;
  currentView_ = view;
  currentViewKind_ = kind;
  return previous;
}

void CMainFrame::EnableDataWindows(bool enable) {
  for (const DataFrameClass frameClass : kLibraryBlockedFrames)
    if (QWidget* frame = DataFrame(frameClass)) frame->setEnabled(enable);
  if (QWidget* iconBar = Bar(kIconBarId)) iconBar->setEnabled(enable);
}

bool CMainFrame::IsPasteAvailable() const {
  if (libraryOpen_) return false;
  const QClipboard* clipboard = QApplication::clipboard();
  return clipboard && OffersPasteableData(clipboard->mimeData());
}
