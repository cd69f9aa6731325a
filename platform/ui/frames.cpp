#include "platform/ui/frames.h"

#include "platform/codepage/cp1252.h"
#include "platform/ui/app.h"
#include "platform/ui/control_bars.h"
#include "platform/ui/document.h"
#include "platform/ui/menus.h"
#include "platform/ui/view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QAction>
#include <QFocusEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <algorithm>

CView* CFrameWnd::GetActiveView() const { return activeView_; }

void CFrameWnd::SetActiveView(CView* view, bool notify) {
    CView* old = activeView_;
    if (old == view) return;
    activeView_ = view;
    if (!notify) return;
    if (old) old->OnActivateView(false, view, old);
    if (view) {
        view->OnActivateView(true, view, old);
        // Keyboard already inside the view (it came there first) stays where it is.
        QWidget* focus = QApplication::focusWidget();
        if (!focus || (focus != view && !view->isAncestorOf(focus))) view->setFocus(Qt::OtherFocusReason);
    }
}

CDocument* CFrameWnd::GetActiveDocument() {
    CView* v = GetActiveView();
    return v ? v->GetDocument() : nullptr;
}

std::vector<CView*> CFrameWnd::GetViews() {
    std::vector<CView*> views;
    if (QWidget* w = GetWidget())
        for (CView* v : w->findChildren<CView*>())
            if (v->GetParentFrame() == this) views.push_back(v);
    return views;
}

bool CFrameWnd::OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe) {
    if (CView* v = GetActiveView(); v && v->OnCmdMsg(id, code, ui, probe)) return true;
    return CWnd::OnCmdMsg(id, code, ui, probe);
}

void CFrameWnd::OnClose() {
    CDocument* document = GetActiveDocument();
    if (document && !document->CanCloseFrame(this)) return;
    bool lastFrame = document != nullptr;
    if (document)
        for (CView* v : document->GetViews())
            if (v->GetParentFrame() != this) lastFrame = false;
    if (lastFrame) document->OnCloseDocument();
    else DestroyFrame();
}

void CFrameWnd::DestroyFrame() {
    if (destroying_) return;
    destroying_ = true;
    QPointer<QWidget> widget = GetWidget();
    for (CView* v : GetViews()) {
        v->OnDestroy();
        if (CDocument* d = v->GetDocument()) d->RemoveView(v);  // may close the document
    }
    activeView_ = nullptr;
    OnDestroy();
    AfxMainWindowDestroyed(widget);
    if (widget) {
        auto* sub = qobject_cast<QMdiSubWindow*>(widget.data());
        QMdiArea* area = sub ? sub->mdiArea() : nullptr;
        // MDI children are maximised as a group: the child that takes over from a
        // maximised one comes up maximised. The area forgets the state once the
        // maximised child is hidden.
        const bool maximized = area && sub->isMaximized();
        widget->hide();
        if (area) area->removeSubWindow(sub);
        widget->deleteLater();
        if (maximized) {
            QMdiSubWindow* next = area->activeSubWindow();
            if (!next) next = area->currentSubWindow();
            if (next && !next->isMinimized() && !next->isMaximized()) next->showMaximized();
        }
    }
}

bool CFrameWnd::PreTranslateMessage(MSG* message) {
    return !accelerators_.empty() && TranslateAccelerator(GetSafeHwnd(), accelerators_, *message);
}

void CFrameWnd::OnUpdateFrameTitle(bool addToTitle) {
    QWidget* w = GetWidget();
    CDocument* d = GetActiveDocument();
    if (w && d && addToTitle) w->setWindowTitle(AnsiToQString(d->GetTitle()));
}

namespace {

// The view the keyboard went to becomes its frame's active view.
void FollowFocus(CMDIChildWnd* frame, QWidget* now) {
    if (!now || frame->IsDestroying() || !frame->isAncestorOf(now)) return;
    CView* view = nullptr;
    for (QWidget* w = now; w && w != frame && !view; w = w->parentWidget()) view = dynamic_cast<CView*>(w);
    if (!view || view == frame->GetActiveView() || view->GetParentFrame() != frame) return;
    // A view holding others (a splitter's pane, a tab host) hands the keyboard on.
    if (view->findChild<CView*>()) return;
    frame->SetActiveView(view);
}

}  // namespace

CMDIChildWnd::CMDIChildWnd() {
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A click into a view makes it its frame's active view on Windows; here the
    // keyboard arriving in a view does, whether a click, a tab or a key moved it,
    // so that the menus and commands are always those of the pane being worked in.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FollowFocus(this, now); });
    // The window's own menu closes it with Ctrl+F4 alone, as on Windows: the
    // desktop's Ctrl+W is the program's own command (the Wizards).
    if (QMenu* menu = systemMenu())
        for (QAction* action : menu->actions())
            if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
                action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* f = dynamic_cast<CMDIFrameWnd*>(w)) return f;
    return nullptr;
}

void CMDIChildWnd::MDIActivate() {
    if (CMDIFrameWnd* main = GetMDIFrame()) main->MDIActivate(this);
}

bool CMDIChildWnd::OnCreateClient(QWidget* client) {
    setWidget(client);
    return true;
}

void CMDIChildWnd::closeEvent(QCloseEvent* event) {
    // The frame decides (and deletes itself later); Qt must not close it meanwhile.
    event->ignore();
    if (!IsDestroying()) OnClose();
}

void CMDIChildWnd::focusInEvent(QFocusEvent* event) {
    QMdiSubWindow::focusInEvent(event);
    CView* view = GetActiveView();
    if (view && view->isVisible() && isAncestorOf(view)) view->setFocus(event->reason());
}

LRESULT MdiClient::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* child = qobject_cast<QMdiSubWindow*>(HandleFromParam(static_cast<std::intptr_t>(wParam)).widget());
    switch (message) {
    case WM_MDIGETACTIVE: {
        QMdiSubWindow* active = activeSubWindow();
        if (lParam) *reinterpret_cast<bool*>(lParam) = active && active->isMaximized();
        return active ? HandleToParam(HWND(active)) : 0;
    }
    case WM_MDIACTIVATE:
        if (child) setActiveSubWindow(child);
        return 0;
    case WM_MDIRESTORE:
        if (child) child->showNormal();
        return 0;
    case WM_MDIDESTROY:
        if (auto* frame = dynamic_cast<CFrameWnd*>(child)) frame->DestroyFrame();
        else if (child) child->deleteLater();
        return 0;
    default: return DefWindowProc(HWND(this), message, wParam, lParam);
    }
}

CMDIFrameWnd::CMDIFrameWnd() : mdiClient_(new MdiClient(this)) {
    setCentralWidget(mdiClient_);
    QObject::connect(mdiClient_, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* sub) {
        if (auto* child = dynamic_cast<CMDIChildWnd*>(sub))
            if (CView* v = child->GetActiveView()) v->OnActivateView(true, v, nullptr);
    });
}

CMDIFrameWnd::~CMDIFrameWnd() {
    // The MDI client outlives this part of the frame: QWidget's destructor hides and
    // deletes it, and its children activate one another on the way out. Whatever
    // listens on the frame's behalf (here and in derived frames) must not hear that.
    mdiClient_->disconnect(this);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(bool* maximized) const {
    QMdiSubWindow* active = mdiClient_->activeSubWindow();
    // An inactive main window leaves activeSubWindow() empty; the current one is
    // still the MDI child that was active.
    if (!active) active = mdiClient_->currentSubWindow();
    if (maximized) *maximized = active && active->isMaximized();
    return dynamic_cast<CMDIChildWnd*>(active);
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child) {
    if (child) mdiClient_->setActiveSubWindow(child);
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const {
    std::vector<CMDIChildWnd*> frames;
    for (QMdiSubWindow* sub : mdiClient_->subWindowList())
        if (auto* child = dynamic_cast<CMDIChildWnd*>(sub); child && !child->IsDestroying()) frames.push_back(child);
    return frames;
}

bool CMDIFrameWnd::AddChildFrame(CMDIChildWnd* child) {
    if (!child) return false;
    mdiClient_->addSubWindow(child);
    return true;
}

CDocument* CMDIFrameWnd::GetActiveDocument() {
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveDocument() : nullptr;
}

bool CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (CMDIChildWnd* child = MDIGetActive(); child && child->OnCommand(wParam, lParam)) return true;
    return CFrameWnd::OnCommand(wParam, lParam);
}

bool CMDIFrameWnd::OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe) {
    if (CMDIChildWnd* child = MDIGetActive(); child && child->OnCmdMsg(id, code, ui, probe)) return true;
    if (CWnd::OnCmdMsg(id, code, ui, probe)) return true;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, ui, probe);
}

void CMDIFrameWnd::OnIdleUpdateCmdUI() {
    for (CToolBar* bar : findChildren<CToolBar*>()) bar->OnUpdateCmdUI(this, true);
    for (CStatusBar* bar : findChildren<CStatusBar*>()) bar->OnUpdateCmdUI(this, true);
}
