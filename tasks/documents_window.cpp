/*
 * Runs a window that lists an entry's documents under a kind filter and a show-all switch. The
 * document holds the filter and the switch, while the view owns the list, its loader and the view
 * bar controls. A choice in the combo, the check box, a command or a call from the document search
 * is stored in the document first; RestartLoader then reads it back and starts the loader with it.
 * Opening the documents file comes before creating the list, and OnDestroy closes it last. Login
 * and folder broadcasts reach the frame, which may close itself, and otherwise go on to its base
 * class.
 */
#include "tasks/documents_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "addressbook/search/document_search.h"
#include "addressbook/windows/note_purge.h"
#include "addressbook/windows/view_bar.h"
#include "core/window_placement.h"
#include "framework/list_loader.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "framework/data_window_operations.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/document.h"
#include "platform/ui/frames.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

// Texts of the executable: the settings section and value of Show All.
constexpr int kDocumentsSectionText = 34367;
constexpr int kShowAllValueText = 33346;
constexpr int kShowAllText = 34322;
constexpr int kPlacementText = 913;
constexpr int kFirstTip = 40200;
constexpr int kTipCount = 18;
constexpr int kViewBarHeight = 30;
constexpr int kComboWidth = 120;
// Broadcast codes of folders and users.
constexpr int kUserLoggedIn = 1035;
constexpr int kFolderOpened = 1042;
constexpr int kEveryEvent = 0xFFFF;

// The combo's texts are the window's own, not texts of the string table.
struct FilterName {
  int filter;
  const char* text;
};
// The order here is the order in the combo. Code finds an item by its filter value, not its row,
// because the search item can be absent.
constexpr FilterName kFilterNames[] = {{kDocumentsCorvantix, "Corvantix"},
                                       {kDocumentsOleObjects, "OLE Objects"},
                                       {kDocumentsEmail, "E-mail"},
                                       {kDocumentsAll, "All"},
                                       {kDocumentsSearch, "Document Search"}};

bool SearchFilterExists() { return IsDocumentSearchActive() != 0; }

}  // namespace

// ---- Document --------------------------------------------------------------------------

CDocumentsDoc::CDocumentsDoc() {
  documentKind_ = kDocumentDocuments;
  descriptionId_ = kDocumentsWindowCommand;
  listSettings_[0] = GetDocumentSearchFilter(nullptr, nullptr, nullptr) ? kDocumentsSearch : kDocumentsAll;
  // The setting is read once here and written back only by the destructor, so a toggle reaches the
  // user's settings when the document goes away.
  showAll = ReadYesNoSetting(kDocumentsSectionText, kShowAllValueText);
}

CDocumentsDoc::~CDocumentsDoc() { WriteYesNoSetting(kDocumentsSectionText, kShowAllValueText, showAll); }

int CDocumentsDoc::FillFilterCombo(QComboBox* combo) {
  if (!combo) return 0;
  combo->clear();
  const bool search = SearchFilterExists();
  for (const FilterName& name : kFilterNames)
    if (name.filter != kDocumentsSearch || search) combo->addItem(QString::fromLatin1(name.text), name.filter);
  // When the document's filter has no item, findData gives -1 and the combo shows no selection.
  // Setting the index from code does not emit activated, so filling the combo never restarts the
  // loader.
  combo->setCurrentIndex(combo->findData(Filter()));
  return combo->count();
}

// ---- View ------------------------------------------------------------------------------

CDocumentsView::CDocumentsView() {
  SetViewKind(kViewDocuments);
  firstTipId_ = kFirstTip;
  lastTipId_ = kFirstTip + kTipCount;
  // The remainder is 0 to 17, so the first tip varies with the clock between 40200 and 40217: a
  // clock of 100 gives 100 % 18 = 10, tip 40210.
  nextTipId_ = kFirstTip + static_cast<int>(QDeadlineTimer::current().deadline() % kTipCount);
  MapUpdate(kCommandDocumentsPrint, [this](CCmdUI* ui) {
    // The list is looked up at each update, since list_ is still empty when the constructor maps
    // these handlers; no list data or no current row leaves the command disabled.
    const ListWindowData* window = GetListWindowData(list_);
    ui->Enable(window && window->current);
  });
  MapUpdate(kCommandDocumentProperties, [this](CCmdUI* ui) {
    const ListWindowData* window = GetListWindowData(list_);
    ui->Enable(window && window->current && (DocumentsRights() & kDocumentsRightChange));
  });
  // The document search's filter goes on and off once a search has set one.
  MapUpdate(kCommandToggleDocumentSearch, [](CCmdUI* ui) { ui->Enable(SearchFilterExists()); });
  // A list event the window fires on its own list (the high word of wParam).
  MapMessage(WM_USER + 1, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    // The test is on the current entry view's list, not on this window's: without a current item
    // there the event is dropped, and the message still answers 0.
    ItemNode** current = GetListWindowCurrentItemRef(GetViewListWindow(GetCurrentEntryView()));
    if (current && *current)
      FireListWindowEvent(HIWORD(wParam), HandleFromParam(static_cast<std::intptr_t>(lParam)), kEveryEvent, 0,
                          nullptr);
    return 0;
  });
  MapMessage(WM_ACTIVATE_DATA_WINDOW, [this](WPARAM, LPARAM) -> LRESULT {
    ActivateDataWindow(GetSafeHwnd());
    return 1;
  });
  MapMessage(WM_QUERY_SHOWN, [this](WPARAM, LPARAM) -> LRESULT {
    // Shown means that the enclosing MDI subwindow is not minimized. A view outside such a
    // subwindow counts as shown.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (qobject_cast<QMdiSubWindow*>(w)) return w->isMinimized() ? 0 : 1;
    return 1;
  });
}

CDocumentsView::~CDocumentsView() = default;

CDocumentsDoc* CDocumentsView::GetDocumentsDocument() const {
  return dynamic_cast<CDocumentsDoc*>(GetDocument());
}

EntryDocumentsLoader* CDocumentsView::GetDocumentsLoader() const {
  // The unchecked cast relies on OnCreate, which installs a loader of exactly this type; before
  // that the result is null and callers test for it.
  return static_cast<EntryDocumentsLoader*>(GetLoader());
}

int CDocumentsView::OnCreate() {
  if (CBaseFollowingView::OnCreate() == -1) return -1;
  // The file must be open before the list is created. If the list then fails, the close below
  // balances this open before -1 is returned.
  if (OpenDataFile(kDocumentFile, 0, "", 0, MainFileTable(), 0) != 0) return -1;
  list_ = CreateDocumentsList(GetSafeHwnd());
  if (!list_) {
    CloseDataFile(kDocumentFile, MainFileTable());
    return -1;
  }
  SetWindowTableSlot(kKindDocuments, GetSafeHwnd());
  SetLoader(std::make_unique<EntryDocumentsLoader>());
  // Without a document yet, loading waits for OnInitialUpdate, which restarts the loader once the
  // filter and switch can be read.
  if (GetDocumentsDocument()) RestartLoader();
  return 0;
}

void CDocumentsView::OnInitialUpdate() {
  CBaseFollowingView::OnInitialUpdate();
  if (auto* frame = dynamic_cast<CDocumentsWnd*>(GetParentFrame())) frame->ApplySavedPlacement();
  // Has to precede the block below, which uses the label and check box without a null test. The
  // first layout comes last, when both bar and list exist.
  BuildViewBar();
  if (CDocumentsDoc* document = GetDocumentsDocument()) {
    document->FillFilterCombo(combo_);
    label_->setText(AnsiToQString(document->GetCaption1().c_str()));
    showAll_->setChecked(document->showAll);
  }
  RestartLoader();
  LayoutView(width(), height());
}

void CDocumentsView::BuildViewBar() {
  if (bar_) return;
  bar_ = MakeViewBar(this, viewBar_ ? viewBar_.widget() : nullptr, "DocumentsViewBar");
  label_ = new QLabel(bar_);
  combo_ = new QComboBox(bar_);
  combo_->setObjectName(QString::number(kDocumentsFilterComboId));
  combo_->setFixedWidth(kComboWidth);
  combo_->setToolTip(QStringLiteral("Filter View"));
  // activated fires only for a user's choice, so the setCurrentIndex in ApplyFilter cannot call
  // back into it. The check box uses clicked for the same reason: setChecked does not emit it.
  connect(combo_, qOverload<int>(&QComboBox::activated), this,
          [this](int index) { ApplyFilter(combo_->itemData(index).toInt()); });
  showAll_ = new QCheckBox(AnsiToQString(ProgramString(kShowAllText).c_str()), bar_);
  showAll_->setObjectName(QString::number(kDocumentsShowAllId));
  showAll_->setToolTip(QStringLiteral("Toggles which entries are shown in the list"));
  connect(showAll_, &QCheckBox::clicked, this, [this](bool on) { SetShowAll(on); });
  if (auto* layout = qobject_cast<QHBoxLayout*>(bar_->layout())) {
    layout->addWidget(label_);
    layout->addWidget(combo_);
    layout->addWidget(showAll_);
    AddViewBarButtons(bar_, this, {kCommandPreviousEntry, kCommandNextEntry});
    layout->addStretch(1);
  }
  bar_->show();
  viewBarHeight_ = kViewBarHeight;
}

int CDocumentsView::LayoutView(int width, int height) {
  // Only a bar that stands in the view itself is placed here, across the top 30 pixels; with a
  // separate view bar, or before any bar exists, the base class lays out the view.
  if (!bar_ || viewBar_) return CBaseFollowingView::LayoutView(width, height);
  bar_->setGeometry(0, 0, width, kViewBarHeight);
  if (list_) LayoutListWindow(GetSafeHwnd(), width, height, kViewBarHeight);
  return 1;
}

void CDocumentsView::RestartLoader() {
  EntryDocumentsLoader* loader = GetDocumentsLoader();
  CDocumentsDoc* document = GetDocumentsDocument();
  if (!loader) return;
  int filter = document ? document->Filter() : kDocumentsAll;
  // The range test needs the filter values to be consecutive from the first to the search filter.
  // An outside value is listed as "All", but the document keeps it unchanged.
  if (filter < kDocumentsCorvantix || filter > kDocumentsSearch) filter = kDocumentsAll;
  loader->Restart(list_, filter, document ? document->showAll : showAllOn_);
}

void CDocumentsView::ApplyFilter(int filter) {
  // The document must take the filter before RestartLoader runs, as that reads it from there. With
  // no document the argument is not kept and "All" is listed.
  if (CDocumentsDoc* document = GetDocumentsDocument()) document->SetFilter(filter);
  if (combo_) combo_->setCurrentIndex(FindFilterItem(filter));
  RestartLoader();
}

int CDocumentsView::ApplyListSetting() {
  CDocumentsDoc* document = GetDocumentsDocument();
  // The combo is refilled first because a search filter may have come or gone, which adds or
  // removes its item; only then can ApplyFilter select the right one.
  if (document && combo_) document->FillFilterCombo(combo_);
  ApplyFilter(document ? document->Filter() : kDocumentsAll);
  return 0;
}

int CDocumentsView::FindFilterItem(int filter) const { return combo_ ? combo_->findData(filter) : -1; }

void CDocumentsView::SetShowAll(bool on) {
  // The view's own copy serves RestartLoader while there is no document.
  showAllOn_ = on;
  if (CDocumentsDoc* document = GetDocumentsDocument()) document->showAll = on;
  if (showAll_) showAll_->setChecked(on);
  RestartLoader();
}

bool CDocumentsView::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int command = LOWORD(wParam);
  ListWindowData* window = GetListWindowData(list_);
  switch (command) {
    case kDocumentsShowAllId: SetShowAll(showAll_ && showAll_->isChecked()); return true;
    case kCommandDocumentsPrint:
      // Without a current row nothing happens, yet the command counts as handled and goes no
      // further.
      if (window && window->current) FireListWindowEvent(kDocumentsListEventPrint, list_, kEveryEvent, 0, nullptr);
      return true;
    case kCommandDocumentProperties:
      if (window && window->current) EditDocumentProperties(list_);
      return true;
    case kFirstDocumentVerbCommand:
      // Our objects have one verb, "Open": the current row is opened.
      if (window && window->current) OpenDocumentRow(list_, window->current);
      return true;
    case kCommandToggleDocumentSearch:
      ToggleDocumentSearchFilter(1);
      ApplyListSetting();
      return true;
    default: break;
  }
  // Other commands are offered to the list before the base class; a nonzero answer ends the
  // search. Only the command id is passed on, without the high word of wParam.
  if (list_ && ::SendMessage(list_, WM_COMMAND, static_cast<WPARAM>(command), 0) != 0) return true;
  return CBaseFollowingView::OnCommand(wParam, lParam);
}

int CDocumentsView::OnViewBarNotify(int code) {
  if (code != kUserLoggedIn && code != kFolderOpened) return CBaseFollowingView::OnViewBarNotify(code);
  // Only a new folder resets the loader; after a login the list is just restarted by ApplyFilter
  // below.
  if (code == kFolderOpened)
    if (EntryDocumentsLoader* loader = GetDocumentsLoader()) loader->Reset();
  CDocumentsDoc* document = GetDocumentsDocument();
  // The search filter belonged to the folder before: "Document Search" falls
  // back to "All".
  if (document) {
    if (document->Filter() == kDocumentsSearch && !SearchFilterExists()) document->SetFilter(kDocumentsAll);
    document->FillFilterCombo(combo_);
  }
  ApplyFilter(document ? document->Filter() : kDocumentsAll);
  return 1;
}

void CDocumentsView::OnDestroy() {
  CBaseFollowingView::OnDestroy();
  // Runs while the documents file is still open; the hook may be unset.
  if (const auto& closeAll = GetDocumentsObjectSeams().closeAll) closeAll();
  // The slot is cleared only if it still names this window, so another window registered since
  // then stays reachable.
  if (GetWindowTableSlot(kKindDocuments) == GetSafeHwnd()) SetWindowTableSlot(kKindDocuments, HWND());
  ClearDocumentsEntryFilter();
  FreeDocumentSearchFilter();
  CloseDataFile(kDocumentFile, MainFileTable());
}

void CDocumentsView::focusInEvent(QFocusEvent* event) {
  CBaseFollowingView::focusInEvent(event);
  // Focus given to the view is handed on to the list, so that keys act on its rows.
  if (list_ && list_.widget()) list_.widget()->setFocus();
}

// ---- Frame -----------------------------------------------------------------------------

CDocumentsWnd::CDocumentsWnd() { windowCommandId = kDocumentsWindowCommand; }

int CDocumentsWnd::NotifyActiveView(int code) {
  // The right is tested again after each login or folder change. Without it the frame closes and
  // returns 0, and the base class is not told of the event.
  if ((code == kUserLoggedIn || code == kFolderOpened) && !(DocumentsRights() & kDocumentsRightOpen)) {
    close();
    return 0;
  }
  return CBaseMDIChildWnd::NotifyActiveView(code);
}

void CDocumentsWnd::ApplySavedPlacement() {
  std::int32_t show = 1, left, top, height, width;
  ReadWindowPlacement(kPlacementText, &show, &left, &top, &height, &width, nullptr, nullptr);
  QMdiArea* area = mdiArea();
  // One unset value is enough to discard the whole placement; the frame then fills the MDI area,
  // or keeps its geometry when it has no area.
  if (left == kPlacementUnset || top == kPlacementUnset || height == kPlacementUnset || width == kPlacementUnset) {
    if (area) setGeometry(0, 0, area->viewport()->width(), area->viewport()->height());
  } else {
    ApplyWindowPlacement(this, left, top, height, width);
  }
  // Minimizing follows the geometry, so the frame has its normal size and place to return to. A
  // show value of 1, the default, leaves it as it is.
  if (show == 2 || show == -2) showMinimized();
}

CDocTemplate* CreateDocumentsTemplate(int resource) {
  return new CMultiDocTemplate(
      static_cast<UINT>(resource), [] { return new CDocumentsDoc; }, [] { return new CDocumentsWnd; },
      [] { return new CDocumentsView; });
}

void SetDocumentsListSetting(int value, bool apply) {
  // An empty slot or a window of another type gives null, and the call does nothing. Without apply
  // the filter is only stored, and shows at the next loader restart.
  auto* view = dynamic_cast<CDocumentsView*>(GetWindowTableSlot(kKindDocuments).widget());
  if (!view || !view->GetDocumentsDocument()) return;
  view->GetDocumentsDocument()->SetFilter(value);
  if (apply) view->ApplyListSetting();
}
