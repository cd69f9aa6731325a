/*
 * Ties a view widget to its document and frame: Qt's paint event becomes OnDraw, and commands the
 * window leaves unhandled go on to the document.
 */
#include "platform/ui/view.h"

#include "platform/ui/document.h"
#include "platform/ui/frames.h"

#include <QPainter>

CView::CView() { setFocusPolicy(Qt::StrongFocus); }

CView::~CView() {
    if (m_pDocument) m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const {
    // The search starts at the parent and stops at the nearest frame, so of nested frames the
    // inner one wins.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* f = dynamic_cast<CFrameWnd*>(w)) return f;
    return nullptr;
}

bool CView::OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe) {
    if (CWnd::OnCmdMsg(id, code, ui, probe)) return true;
    // Without a document the command counts as unhandled.
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, ui, probe);
}

void CView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OnDraw(&painter);
}
