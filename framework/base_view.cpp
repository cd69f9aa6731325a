/*
 * Runs the common behaviour of data window views: view bar and list layout, commands, and stepping
 * through Address Book entries. Commands reach the child frame first, which diverts Address Book
 * commands to that window and offers the rest to its view before handling them itself. Work
 * outside the framework goes through the hooks of GetFrameworkSeams, each tested before its call
 * because it may not be set. A following view also owns a loader that fills its list step by step
 * and must be reset before it is released.
 */
#include "framework/base_view.h"

#include "core/event_sounds.h"
#include "core/main_frame_seams.h"
#include "core/programs.h"
#include "framework/base_documents.h"
#include "framework/entry_row_head.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

#include <QByteArray>
#include <QResizeEvent>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Shared by all views: 1 places the view bars inside their windows, and other values leave the
// layout without room for them.
int g_viewBarInWindows = 1;

constexpr UINT kToolBarEnableButton = 1025;
constexpr UINT kToolBarPressButton = 1027;
constexpr UINT kToolBarSetStyle = 1080;
constexpr UINT kToolBarGetStyle = 1081;
constexpr LPARAM kToolBarTooltipStyle = 0x100;
constexpr UINT kViewBarLayout = 1057;
constexpr UINT kRefreshList = 1030;
// The same number as kToolBarGetStyle, without conflict: this one is received by a view, the other
// is sent to a view bar.
constexpr UINT kCommandTransfer = 1081;
constexpr UINT kFollowerScrolling = 1043;
constexpr int kTimerCommand = 10166;
constexpr int kSendEmailCommand = 10299;
constexpr int kOpenAddressBookCommand = 10010;

// Event sounds of the refusals.
constexpr int kSoundNotAllowed = 4;
constexpr int kSoundDefault = 0;
constexpr int kNoCurrentEntryText = 34438;
constexpr int kNoFieldRightsText = 34164;
constexpr int kNoWebPageFieldText = 34436;
constexpr int kNoWebAddressText = 34437;

void WarningBox(int text)
{
    MessageBox(GetMainFrameWindow(), ProgramString(text), ProgramString(133), MB_OK | MB_ICONEXCLAMATION);
}

// The node of the current entry and whether it has a neighbour that way.
bool CurrentEntryHasNeighbour(bool next)
{
    // Without a current entry there is no neighbour either way, which turns both entry buttons
    // off.
    const ItemNode* entry = GetCurrentEntryItem();
    return entry && (next ? entry->next : entry->previous);
}

struct CommandRange {
    int first, last;
};
// Both ends belong to a range: 10101 and 10118 are Address Book commands, 10119 is not.
constexpr CommandRange kAddressBookCommands[] = {
    {10063, 10063}, {10096, 10098}, {10101, 10118}, {10121, 10122}, {10144, 10144}, {10184, 10184},
    {10303, 10303}, {10323, 10323}, {10400, 10400}, {10416, 10417}, {33404, 33404},
};

}  // namespace

bool DefaultSelectedEntry(std::string* id, int* contact)
{
    const ItemNode* entry = GetCurrentEntryItem();
    if (!entry || !entry->data)
        return false;
    *id = RowEntryId(entry->data).c_str();
    *contact = RowContactNumber(entry->data);
    // An ID of nothing but blanks counts as no entry. Both outputs may already have been written
    // then, so callers must go by the answer.
    return !id->empty() && id->find_first_not_of(' ') != std::string::npos;
}

int GetViewBarInWindows()
{
    return g_viewBarInWindows;
}

void SetViewBarInWindows(int value)
{
    g_viewBarInWindows = value;
}

LRESULT ScrollCurrentEntryList(HWND caller, int code)
{
    HWND entryView = GetCurrentEntryView();
    const int kind = GetViewWindowKind(caller);
    // A contacts or related entries window depends on the current entry, so the main list is
    // scrolled for it instead of the current entry view. The caller is sent 0 before and 1 after,
    // which brackets the scrolling.
    if (kind == kKindContacts || kind == kKindRelatedEntries) {
        SendMessage(caller, kFollowerScrolling, 0, 0);
        SendMessage(GetFirstChildWindow(GetMainListView()), WM_VSCROLL, static_cast<WPARAM>(code), 0);
        SendMessage(GetMainListView(), kRefreshList, 0, 0);
        SendMessage(caller, kFollowerScrolling, 1, 0);
    } else {
        SendMessage(GetFirstChildWindow(entryView), WM_VSCROLL, static_cast<WPARAM>(code), 0);
    }
    // Both ways end with a refresh of the current entry view, whose result is the answer.
    return SendMessage(entryView, kRefreshList, 0, 0);
}

bool IsAddressBookCommand(int command)
{
    return std::any_of(std::begin(kAddressBookCommands), std::end(kAddressBookCommands),
                       [command](const CommandRange& range) { return command >= range.first && command <= range.last; });
}

// --- CBaseView ------------------------------------------------------------------------

CBaseView::CBaseView()
{
    MapMessage(kCommandTransfer, [this](WPARAM conversation, LPARAM) -> LRESULT {
        const auto& transfer = GetFrameworkSeams().commandTransfer;
        if (transfer)
            transfer(GetSafeHwnd(), HandleFromParam(static_cast<std::intptr_t>(conversation)));
        return 0;
    });
    MapCommand(kCommandBold, [this] { OnFormatCommand(kCommandBold); });
    MapCommand(kCommandItalic, [this] { OnFormatCommand(kCommandItalic); });
    MapCommand(kCommandUnderline, [this] { OnFormatCommand(kCommandUnderline); });
    MapCommand(kCommandSetColour, [this] { OnFormatCommand(kCommandSetColour); });
    // Posted rather than sent, so this handler returns before the main frame starts on the
    // command.
    MapCommand(kCommandTimer, [] { ::PostMessage(GetMainFrameWindow(), WM_COMMAND, kTimerCommand, 0); });
    MapUpdate(kCommandTimer, [](CCmdUI* ui) { ui->Enable(true); });
    MapCommand(kCommandSendEmail, [] { ::PostMessage(GetMainFrameWindow(), WM_COMMAND, kSendEmailCommand, 0); });
    MapUpdate(kCommandSendEmail, [](CCmdUI* ui) {
        const auto& installed = GetFrameworkSeams().mailSystemsInstalled;
        ui->Enable(installed && installed());
    });
    MapCommand(kCommandWebPage, [this] { OpenWebPage(); });
    MapCommand(kCommandDialEntry, [] { ::PostMessage(GetMainFrameWindow(), WM_COMMAND, kDialCurrentEntryCommand, 0); });
    MapUpdate(kCommandWebPage, [](CCmdUI* ui) { ui->Enable(true); });
    MapCommand(kCommandFocusNext, [this] {
        HWND first = GetFirstChildWindow(GetSafeHwnd());
        if (!first) {
            setFocus();
            return;
        }
        // The window after the view's first child (its own view bar or list).
        const QObjectList& children = GetWidget()->children();
        // Becomes true at the first child window, so the next widget in the list gets the focus.
        // For a view bar followed by a list, the bar sets it and the list is focused; children
        // that are no widgets are passed over.
        bool seen = false;
        for (QObject* child : children) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget)
                continue;
            if (seen) {
                widget->setFocus();
                return;
            }
            seen = HWND(widget) == first;
        }
        // With no widget after the first child, the view takes the focus itself.
        setFocus();
    });
    for (int command : {33314, 33315, 33311, 33312})
        MapUpdate(static_cast<UINT>(command), [](CCmdUI* ui) { ui->Enable(true); });
    MapUpdate(kCommandWriteNote, [](CCmdUI* ui) {
        const auto& active = GetFrameworkSeams().activeDataView;
        const auto& rights = GetFrameworkSeams().rightsWord;
        const ItemNode* entry = GetCurrentEntryItem();
        // Needs bit 0 of word 0 and both low bits of word 3; a word 3 of 2, for instance, is not
        // enough. Without the rights hook the command stays off.
        const bool allowed = rights && (rights(0) & 0x1) && (rights(3) & 0x3) == 0x3;
        ui->Enable(active && active() && entry && entry->data && allowed);
    });
    viewBarIndent_ = 0;
}

CBaseView::~CBaseView() = default;

int CBaseView::WindowKind() const
{
    return GetViewWindowKind(HWND(const_cast<CBaseView*>(this)));
}

CBaseOleDocument* CBaseView::GetBaseDocument() const
{
    // Null when the view has no document or one of another class, so callers must test the answer.
    return dynamic_cast<CBaseOleDocument*>(GetDocument());
}

int CBaseView::OnCreate()
{
    return CView::OnCreate();
}

void CBaseView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    if (CBaseOleDocument* document = GetBaseDocument())
        document->SetTitle(windowTitle().toStdString());
    const bool visible = GetViewBarInWindows() == 1 && IsViewBarVisible();
    // An existing bar is kept, so a repeated initial update does not create a second one.
    if (!viewBar_ && GetFrameworkSeams().createViewBar)
        viewBar_ = GetFrameworkSeams().createViewBar(GetSafeHwnd(), visible);
    LayoutView(width(), height());
}

bool CBaseView::IsViewBarVisible()
{
    // In window mode an existing bar counts as visible even while its window is hidden.
    // OnViewBarNotify depends on this to show it again.
    return viewBar_ ? IsWindowVisible(viewBar_) || GetViewBarInWindows() == 1 : false;
}

void CBaseView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    LayoutView(event->size().width(), event->size().height());
}

int CBaseView::LayoutView(int width, int height)
{
    HWND first = GetFirstChildWindow(GetSafeHwnd());
    // Resizing can come before the view has any child window; there is nothing to place then.
    if (!first)
        return 1;
    if (GetViewBarInWindows() == 1 && viewBar_ && IsViewBarVisible()) {
        // The list gets the area below the bar, whose height is kept in viewBarHeight_. In the
        // other branch the height is 0 and the list fills the view.
        LayoutListWindow(GetSafeHwnd(), width, height, viewBarHeight_);
        ::SendMessage(viewBar_, kViewBarLayout, 0, 0);
    } else {
        LayoutListWindow(GetSafeHwnd(), width, height, 0);
    }
    return 1;
}

int CBaseView::OnViewBarNotify(int code)
{
    switch (code) {
    case kViewBarsInWindows:
        if (viewBar_) {
            if (IsViewBarVisible()) {
                // The bar is shown first and then refreshed in three parts; the layout after the
                // branch gives it its room back.
                ShowWindow(viewBar_, true);
                RefreshFromViewBar1();
                RefreshFromViewBar2();
                RefreshFromViewBar3();
            } else {
                ShowWindow(viewBar_, false);
            }
        }
        LayoutViewBarControls(0);
        LayoutView(width(), height());
        break;
    case kViewBarsInToolArea:
        if (viewBar_)
            ShowWindow(viewBar_, false);
        // The bar no longer takes space in the window, so the indent is dropped and the view is
        // laid out again.
        viewBarIndent_ = 0;
        LayoutView(width(), height());
        break;
    case kViewBarRepaint:
        if (viewBar_)
            InvalidateRect(viewBar_, nullptr, true);
        break;
    case kToolTipsOn:
    case kToolTipsOff:
        SetViewBarStyle(code == kToolTipsOn ? 1 : 0);
        break;
    default: break;
    }
    return 1;
}

void CBaseView::LayoutViewBar()
{
    if (viewBar_) {
        ::SendMessage(viewBar_, kViewBarLayout, 0, 0);
        // Only a bar that is a direct child of this view and already has a height sets the
        // reserved space. Otherwise the last known height stays, which is why the bar lays itself
        // out before LayoutView runs.
        if (QWidget* bar = viewBar_.widget(); bar && bar->parentWidget() == this && bar->height() > 0)
            viewBarHeight_ = bar->height();
    }
    LayoutView(width(), height());
    if (viewBar_)
        InvalidateRect(viewBar_, nullptr, true);
    update();
}

int CBaseView::SetViewBarStyle(int on)
{
    if (!viewBar_)
        return 1;
    // The current style is read first so that only the tooltip bit changes: 0x803 becomes 0x903
    // when on, and 0x803 again when off.
    const LPARAM style = ::SendMessage(viewBar_, kToolBarGetStyle, 0, 0);
    ::SendMessage(viewBar_, kToolBarSetStyle, 0, on ? (style | kToolBarTooltipStyle) : (style & ~kToolBarTooltipStyle));
    return 1;
}

void CBaseView::ShowNextTip(int flag)
{
    if (!GetMainFrameWindow())
        return;
    if (const auto& show = GetFrameworkSeams().showTip)
        show(nextTipId_, flag, -1);
    // After the last tip the count starts over: with tips 5 to 7 the order is 5, 6, 7, 5. It moves
    // on even when no hook is set to show the tip.
    nextTipId_ = nextTipId_ >= lastTipId_ ? firstTipId_ : nextTipId_ + 1;
}

void CBaseView::OnFormatCommand(int command)
{
    if (const auto& format = GetFrameworkSeams().formatBarCommand)
        format(command);
}

// Goes through the refusals in order: no active data view, no entry, no right to the field, no
// field chosen, no address. Each plays a sound, and all but the first also explain themselves in a
// box.
void CBaseView::OpenWebPage()
{
    const FrameworkSeams& seams = GetFrameworkSeams();
    if (!seams.activeDataView || !seams.activeDataView()) {
        PlayEventSound(kSoundNotAllowed);
        return;
    }
    std::string id;
    int contact = 0;
    const bool selected = seams.selectedEntryIdentity ? seams.selectedEntryIdentity(GetSafeHwnd(), &id, &contact)
                                                      : DefaultSelectedEntry(&id, &contact);
    if (!selected) {
        PlayEventSound(kSoundNotAllowed);
        WarningBox(kNoCurrentEntryText);
        return;
    }
    const int field = seams.webPageField ? seams.webPageField() : 0;
    // Without the rights hook a real field is refused, while 0 passes on to the message that no
    // field is set.
    const bool mayView = seams.mayViewFieldDefinition ? seams.mayViewFieldDefinition(field) : field == 0;
    if (!mayView) {
        PlayEventSound(kSoundNotAllowed);
        WarningBox(kNoFieldRightsText);
        return;
    }
    if (field == 0) {
        PlayEventSound(kSoundDefault);
        WarningBox(kNoWebPageFieldText);
        return;
    }
    auto fieldText = [&](int number) {
        return seams.entryFieldText ? seams.entryFieldText(id, number, field) : std::string();
    };
    // Without the hook access is denied, so no address is opened unless rights were really asked
    // for.
    auto mayAccess = [&](int number) { return seams.mayAccessEntry && seams.mayAccessEntry(id, number); };
    std::string address = fieldText(contact);
    if (!address.empty()) {
        // An address of the contact's own that may not be used is refused here; it does not fall
        // back to the entry's address.
        if (!mayAccess(contact)) {
            PlayEventSound(kSoundNotAllowed);
            WarningBox(kNoWebAddressText);
            return;
        }
    } else {
        // A contact without an address of its own opens its entry's.
        contact = 0;
        address = mayAccess(0) ? fieldText(0) : std::string();
        if (address.empty()) {
            PlayEventSound(kSoundDefault);
            WarningBox(kNoWebAddressText);
            return;
        }
    }
    // Only web and mail addresses are handed on: a field's text is never run or
    // opened as a file.
    if (!OpenWebAddress(address.c_str(), GetSafeHwnd()))
        return;
    // Reached only after the address was accepted for opening, so a refused address leaves no
    // note.
    if (seams.addWebPageNote)
        seams.addWebPageNote(id, contact, address);
}

// --- CBaseFollowingView ------------------------------------------------------------

CBaseFollowingView::CBaseFollowingView()
{
    MapMessage(WM_LOADER_STEP, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
        // A step message can arrive when no loader is set or after OnDestroy released it; this
        // answer reports that no work is left.
        if (!loader_)
            return kLoaderNothingToLoad;
        return loader_->Step(GetFirstChildWindow(GetSafeHwnd()), HandleFromParam(static_cast<std::intptr_t>(wParam)),
                             static_cast<int>(lParam));
    });
    MapUpdate(kCommandPreviousEntry, [](CCmdUI* ui) { ui->Enable(CurrentEntryHasNeighbour(false)); });
    MapUpdate(kCommandNextEntry, [](CCmdUI* ui) { ui->Enable(CurrentEntryHasNeighbour(true)); });
    MapUpdate(33404, [](CCmdUI* ui) { ui->Enable(true); });
}

CBaseFollowingView::~CBaseFollowingView()
{
    if (loader_)
        loader_->Reset();
}

// Takes over the new loader. The old one is reset before the assignment destroys it.
void CBaseFollowingView::SetLoader(std::unique_ptr<ListLoader> loader)
{
    if (loader_)
        loader_->Reset();
    loader_ = std::move(loader);
}

bool CBaseFollowingView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int command = LOWORD(wParam);
    if (command == kCommandNextEntry || command == kCommandPreviousEntry) {
        const ItemNode* main = GetMainListItem();
        if (main)
            ScrollCurrentEntryList(GetSafeHwnd(), command == kCommandNextEntry ? SB_LINEDOWN : SB_LINEUP);
        // The command counts as handled even when the main list has no item, so it goes no
        // further.
        return true;
    }
    return CBaseView::OnCommand(wParam, lParam);
}

void CBaseFollowingView::OnDestroy()
{
    CBaseView::OnDestroy();
    // The loader goes when the window does, so later step messages find none. The destructor
    // covers a view that was never destroyed this way.
    if (loader_) {
        loader_->Reset();
        loader_.reset();
    }
}

int CBaseFollowingView::OnViewBarNotify(int code)
{
    if (code != kCurrentEntryChanged)
        return CBaseView::OnViewBarNotify(code);
    for (int command : {kCommandPreviousEntry, kCommandNextEntry}) {
        const int enabled = IsCommandEnabled(command);
        if (viewBar_) {
            // The button is released before it is disabled, or it could stay drawn as pressed.
            if (!enabled)
                ::SendMessage(viewBar_, kToolBarPressButton, static_cast<WPARAM>(command), 0);
            ::SendMessage(viewBar_, kToolBarEnableButton, static_cast<WPARAM>(command), enabled);
        }
    }
    return 1;
}

int CBaseFollowingView::IsCommandEnabled(int command)
{
    if (command == kCommandNextEntry)
        return CurrentEntryHasNeighbour(true) ? 1 : 0;
    if (command == kCommandPreviousEntry)
        return CurrentEntryHasNeighbour(false) ? 1 : 0;
    return 0;
}

// --- CBaseMDIChildWnd --------------------------------------------------------------

CBaseMDIChildWnd::CBaseMDIChildWnd()
{
    MapMessage(WM_FRAME_DESTROYING, [this](WPARAM wParam, LPARAM lParam) { return BeforeClose(wParam, lParam); });
}

CView* CBaseMDIChildWnd::GetRoutedView()
{
    return GetActiveView();
}

int CBaseMDIChildWnd::NotifyActiveView(int code)
{
    // A frame without a view, or with one of another class, ignores the code and still answers 1.
    if (auto* view = dynamic_cast<CBaseView*>(GetRoutedView()))
        view->OnViewBarNotify(code);
    return 1;
}

void CBaseMDIChildWnd::OnClose()
{
    // The status text is cleared before the base class closes the window, while the view still
    // exists.
    if (auto* view = dynamic_cast<CBaseView*>(GetRoutedView()))
        view->SetStatusText("");
    CMDIChildWnd::OnClose();
}

bool CBaseMDIChildWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int command = LOWORD(wParam);
    CView* view = GetRoutedView();
    // The Address Book's own view is excepted, since sending its commands to its own window again
    // would lead in a circle.
    if (view && IsAddressBookCommand(command) && HWND(view) != GetWindowTableSlot(kKindAddressBook)) {
        if (HWND book = GetWindowTableSlot(kKindAddressBook)) {
            // The Address Book is brought to the front before it gets the command, so that the
            // command acts in the active window.
            if (const auto& activate = GetFrameworkSeams().activateDataWindowOf)
                activate(book);
            ::SendMessage(book, WM_COMMAND, wParam, lParam);
        } else {
            ::SendMessage(GetMainFrameWindow(), WM_COMMAND, kOpenAddressBookCommand, 0);
            // The open command above was sent, not posted, so it has been carried out before the
            // active view is asked for. The original command is then posted to that view.
            const auto& active = GetFrameworkSeams().activeDataView;
            ::PostMessage(active ? active() : HWND{}, WM_COMMAND, wParam, lParam);
        }
        return true;
    }
    // The view has the first try and the frame takes what is left. The comparison with this frame
    // keeps it from calling its own handler over and over.
    if (view && view != static_cast<QWidget*>(this) && view->OnCommand(wParam, lParam))
        return true;
    return CMDIChildWnd::OnCommand(wParam, lParam);
}
