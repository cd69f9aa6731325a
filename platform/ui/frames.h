#pragma once
// Frame windows of the class library: the MDI main frame (QMainWindow with a
// QMdiArea as its MDI client) and its MDI child frames (QMdiSubWindow), each with
// an active view and the command routing of command_target.h.

#include "platform/resources/accelerator_table.h"
#include "platform/ui/wnd.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

class CDocument;
class CView;
class CMDIChildWnd;
class CMDIFrameWnd;

class CFrameWnd : public CWnd {
public:
    CView* GetActiveView() const;
    void SetActiveView(CView* view, bool notify = true);
    virtual CDocument* GetActiveDocument();
    // The frame's views, in creation order.
    std::vector<CView*> GetViews();

    // Views first, then this frame's own table.
    bool OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe) override;
    // Asks the document (CanCloseFrame); closes the document with its last frame,
    // otherwise destroys only this frame.
    void OnClose() override;
    // Tells every view and the frame (OnDestroy), detaches the views from their
    // documents and deletes the frame once control is back in the event loop.
    void DestroyFrame();
    bool IsDestroying() const { return destroying_; }

    virtual void OnUpdateFrameTitle(bool addToTitle);

    // The frame's accelerators, tried on every key that reaches it or its children.
    void SetAccelerators(AcceleratorTable table) { accelerators_ = std::move(table); }
    bool PreTranslateMessage(MSG* message) override;

private:
    AcceleratorTable accelerators_;
    CView* activeView_ = nullptr;
    bool destroying_ = false;
};

class CMDIChildWnd : public QMdiSubWindow, public CFrameWnd {
    Q_OBJECT
public:
    CMDIChildWnd();
    QWidget* GetWidget() override { return this; }

    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    void MDIDestroy() { DestroyFrame(); }
    void MDIRestore() { showNormal(); }
    void MDIMaximize() { showMaximized(); }

    // Places the view (or a splitter holding views) as the frame's client.
    virtual bool OnCreateClient(QWidget* client);

protected:
    void closeEvent(QCloseEvent* event) override;
    // The keyboard goes on to the active view: the frame itself takes no keys.
    void focusInEvent(QFocusEvent* event) override;
};

// The MDI client: answers WM_MDIGETACTIVE (lParam, when not 0, a bool* set to
// whether the child is maximised), WM_MDIACTIVATE, WM_MDIDESTROY, WM_MDIRESTORE
// with the child frame's handle in wParam.
class MdiClient : public QMdiArea, public MessageHandler {
    Q_OBJECT
public:
    using QMdiArea::QMdiArea;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CMDIFrameWnd : public QMainWindow, public CFrameWnd {
    Q_OBJECT
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;
    QWidget* GetWidget() override { return this; }

    MdiClient* MDIGetClient() const { return mdiClient_; }
    CMDIChildWnd* MDIGetActive(bool* maximized = nullptr) const;
    void MDIActivate(CMDIChildWnd* child);
    std::vector<CMDIChildWnd*> GetChildFrames() const;
    bool AddChildFrame(CMDIChildWnd* child);

    CDocument* GetActiveDocument() override;
    // A command goes to the active child frame first (which hands it to its view);
    // only when the child does not take it does the frame's own routing run.
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Active child frame (its view and document first), own table, application.
    bool OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe) override;
    // The idle update of tool bars and status indicators (from the application's
    // first idle pass).
    virtual void OnIdleUpdateCmdUI();

private:
    MdiClient* mdiClient_;
};
