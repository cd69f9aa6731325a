/*
 * Connects the value pane, its loader and the filter combo of the Categories window. OnCreate
 * makes the pane and the loader and starts the first listing; OnInitialUpdate then builds the view
 * bar and fills the combo from the document. The chosen filter is kept in the document's list
 * setting 1, from which both the combo and a new loader take it. List events and commands are
 * passed on to the pane, and the window table slot is held from creation until OnDestroy.
 */
#include "addressbook/windows/categories_window.h"

#include "addressbook/windows/view_bar.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <memory>

#include "addressbook/windows/address_book_window.h"
#include "addressbook/windows/categories_pane.h"
#include "core/main_frame_seams.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/frames.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kViewBarHeight = 30;
constexpr int kLabelWidth = 40;
constexpr int kComboWidth = 96;
constexpr int kEveryEvent = 0xFFFF;
constexpr int kLoaderDone = 4;
constexpr int kNewValueDropped = 2;
constexpr UINT WM_VALUES_DROPPED = 0x7EC;

FieldValuesPanePrinter g_printer = nullptr;

}  // namespace

void SetFieldValuesPanePrinter(FieldValuesPanePrinter printer) { g_printer = printer; }
FieldValuesPanePrinter GetFieldValuesPanePrinter() { return g_printer; }

CCategoryView::CCategoryView()
{
    SetViewKind(kDocumentCategory);
    firstTipId_ = kFirstCategoriesTip;
    lastTipId_ = kLastCategoriesTip;
    // 24, not 25: the first tip shown is never the last one.
    nextTipId_ = kFirstCategoriesTip +
                 static_cast<int>(QDeadlineTimer::current(Qt::PreciseTimer).deadline() % 24);

    // The event code travels in the high word of wParam, and the low word is ignored here.
    MapMessage(WM_ENTRY_LIST_EVENT, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
        return OnEntryListEvent(HIWORD(wParam), static_cast<std::intptr_t>(lParam));
    });
    MapMessage(WM_LIST_EVENT, [](WPARAM, LPARAM) -> LRESULT {
        RefreshHotLinks();
        return 0;
    });
    // Answers 0 when the nearest MDI child window above the view is minimized, otherwise 1, also
    // when the view has no such parent.
    MapMessage(WM_QUERY_SHOWN, [this](WPARAM, LPARAM) -> LRESULT {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) return frame->isMinimized() ? 0 : 1;
        return 1;
    });
    // The drop is posted, not handled at once, so the sender's call returns first. MAKEWPARAM(0,
    // 2) puts 2 in the high word, where the entry list handler above looks for its code.
    MapMessage(WM_VALUES_DROPPED, [this](WPARAM, LPARAM) -> LRESULT {
        PostMessage(WM_ENTRY_LIST_EVENT, MAKEWPARAM(0, kNewValueDropped), HandleToParam(pane_));
        return 0;
    });
    MapMessage(WM_ACTIVATE_DATA_WINDOW, [this](WPARAM, LPARAM) -> LRESULT {
        ActivateDataWindow(GetSafeHwnd());
        return 1;
    });
    MapUpdate(kCommandPrint, [this](CCmdUI* ui) { ui->Enable(g_printer && pane_ && GetMainListItem()); });
}

CCategoryView::~CCategoryView() = default;

CCategoryDoc* CCategoryView::GetCategoryDocument() const { return dynamic_cast<CCategoryDoc*>(GetDocument()); }

EntryCategoriesLoader* CCategoryView::GetCategoriesLoader() const
{
    return dynamic_cast<EntryCategoriesLoader*>(GetLoader());
}

// A result of -1 reports that creation failed. The slot is taken after the pane exists, so a
// failed pane leaves the window table alone.
int CCategoryView::OnCreate()
{
    if (CBaseFollowingView::OnCreate() == -1) return -1;
    SetViewKind(kDocumentCategory);
    pane_ = CreateFieldValuesPane(GetSafeHwnd());
    if (!pane_) return -1;
    SetWindowTableSlot(kKindUserFields, GetSafeHwnd());
    auto loader = std::make_unique<EntryCategoriesLoader>();
    if (CCategoryDoc* document = GetCategoryDocument()) {
        const int filter = document->GetListSetting(1);
        // The loader starts with kFilterAll by itself, so that value and a missing setting of -1
        // need no call. The filter must be in place before the loader step below starts the
        // listing.
        if (filter > kFilterAll) loader->SetFilter(filter);
    }
    SetLoader(std::move(loader));
    SendMessage(WM_LOADER_STEP, static_cast<WPARAM>(HandleToParam(GetCurrentEntryView())), 0);
    return 0;
}

void CCategoryView::OnInitialUpdate()
{
    CBaseFollowingView::OnInitialUpdate();
    if (auto* frame = dynamic_cast<CCategoryWnd*>(GetParentFrame())) frame->ApplySavedPlacement();
    // This creates label_ and combo_, which the lines below use, so it has to come before them.
    BuildViewBar();
    if (CCategoryDoc* document = GetCategoryDocument()) {
        document->FillFilterCombo(combo_);
        label_->setText(AnsiToQString(document->GetCaption1()));
    }
    SyncFilterCombo();
    LayoutView(width(), height());
}

void CCategoryView::BuildViewBar()
{
    if (bar_) return;
    bar_ = MakeViewBar(this, viewBar_ ? viewBar_.widget() : nullptr, "CategoriesViewBar");
    label_ = new QLabel(bar_);
    label_->setObjectName(QString::number(kFilterLabelId));
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_->setFixedWidth(kLabelWidth);
    combo_ = new QComboBox(bar_);
    combo_->setObjectName(QString::number(kFilterComboId));
    combo_->setFixedWidth(kComboWidth);
    // Qt emits activated for a choice by the user, not for setCurrentIndex. SyncFilterCombo can
    // therefore move the selection without restarting the listing.
    connect(combo_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index >= 0) OnFilterComboSelected(index, combo_->itemData(index).toInt());
    });
    if (auto* layout = qobject_cast<QHBoxLayout*>(bar_->layout())) {
        layout->addWidget(label_);
        layout->addWidget(combo_);
        AddViewBarButtons(bar_, this, {kCommandPreviousEntry, kCommandNextEntry});
        layout->addStretch(1);
    }
    bar_->show();
    viewBarHeight_ = kViewBarHeight;
}

int CCategoryView::LayoutView(int width, int height)
{
    // Without a bar of its own, or when the base class has a view bar, the base class does the
    // layout. Otherwise the bar takes the top 30 pixels and the pane is laid out below it.
    if (!bar_ || viewBar_) return CBaseFollowingView::LayoutView(width, height);
    bar_->setGeometry(0, 0, width, kViewBarHeight);
    if (pane_) LayoutListWindow(GetSafeHwnd(), width, height, kViewBarHeight);
    return 1;
}

int CCategoryView::OnFilterComboSelected(int index, std::intptr_t data)
{
    CCategoryDoc* document = GetCategoryDocument();
    if (index < 0 || !document) return 0;
    // The setting is stored first because SyncFilterCombo reads it back from the document. The
    // loader restarts last, with the same value.
    document->SetListSetting(static_cast<int>(data), 1);
    SyncFilterCombo();
    if (EntryCategoriesLoader* loader = GetCategoriesLoader()) loader->Restart(pane_, static_cast<int>(data));
    return 1;
}

int CCategoryView::FindFilterComboItem(int filter) const
{
    if (!combo_ || filter == -1) return -1;
    return combo_->findData(filter);
}

void CCategoryView::SyncFilterCombo()
{
    CCategoryDoc* document = GetCategoryDocument();
    if (!document || !combo_) return;
    // A setting without an item keeps the present selection, unlike in FillFilterCombo.
    const int index = FindFilterComboItem(document->GetListSetting(1));
    if (index >= 0) combo_->setCurrentIndex(index);
}

// Does nothing without a current main entry or a pane. The loop that completes the listing stops
// after 100000 rounds, so a loader that stays in the reading state cannot hold the program here;
// the event is fired in that case too.
LRESULT CCategoryView::OnEntryListEvent(int code, std::intptr_t lParam)
{
    HWND main = GetMainListView();
    if (!GetMainListItem() || !pane_) return 0;
    // The event works on the whole list: the loader finishes it first.
    if (EntryCategoriesLoader* loader = GetCategoriesLoader())
        for (int guard = 0; guard < 100000 && loader->GetStatus() == kLoaderReading; ++guard)
            loader->LoadBatch(pane_, kLoaderDone);
    FireListWindowEvent(code, pane_, lParam, HandleToParam(main), nullptr);
    return 0;
}

void CCategoryView::OnActivateView(bool activate, CView* activated, CView* deactivated)
{
    if (activate) ShowNextTip(0);
    CBaseFollowingView::OnActivateView(activate, activated, deactivated);
}

bool CCategoryView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int command = LOWORD(wParam);
    // Print counts as handled even when there is no entry or pane and nothing is fired, so it does
    // not reach the base class.
    if (command == kCommandPrint) {
        if (GetMainListItem() && pane_) FireListWindowEvent(kPrintPaneEvent, pane_, HandleToParam(GetMainFrameWindow()), kEveryEvent, nullptr);
        return true;
    }
    // The pane gets the command first; a nonzero answer ends it, and zero lets the base class try.
    if (pane_ && ::SendMessage(pane_, WM_COMMAND, static_cast<WPARAM>(command), 0) != 0) return true;
    return CBaseFollowingView::OnCommand(wParam, lParam);
}

int CCategoryView::OnViewBarNotify(int code)
{
    if (code == kFolderOpened)
        if (ListLoader* loader = GetLoader()) loader->Reset();
    return CBaseFollowingView::OnViewBarNotify(code);
}

void CCategoryView::focusInEvent(QFocusEvent* event)
{
    CBaseFollowingView::focusInEvent(event);
    if (pane_ && pane_.widget()) pane_.widget()->setFocus();
}

void CCategoryView::OnDestroy()
{
    CBaseFollowingView::OnDestroy();
    // The slot is emptied only while it still holds this window, so a window that has since taken
    // it stays registered.
    if (GetWindowTableSlot(kKindUserFields) == GetSafeHwnd()) SetWindowTableSlot(kKindUserFields, HWND());
}
