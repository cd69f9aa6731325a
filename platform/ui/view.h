#pragma once
// CView: a window showing a document inside a frame. OnDraw paints it (from Qt's
// paint event); OnCreate runs once the view has its frame and document (−1 fails
// the frame); commands go to the view, then its document.

#include "platform/ui/wnd.h"

#include <QWidget>

class CDocument;
class CFrameWnd;
class QPainter;

class CView : public QWidget, public CWnd {
    Q_OBJECT
public:
    CView();
    ~CView() override;

    QWidget* GetWidget() override { return this; }
    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;

    virtual int OnCreate() { return 0; }
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
    virtual void OnUpdate(CView* sender, std::intptr_t hint, void* hintObject) { update(); }
    virtual void OnActivateView(bool activate, CView* activated, CView* deactivated) {}
    virtual void OnDraw(QPainter* painter) {}

    bool OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};
