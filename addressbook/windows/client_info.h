#pragma once
// CClientInfo: a plain view that the split Address Book window creates as a
// splitter pane to host other windows (an Address Book view, or the tab window
// whose pages follow the current entry). It draws nothing: the hosted windows
// fill it, and the focus it receives goes on to the tab window's active page.

#include "platform/ui/view.h"

class CClientInfo : public CView {
 public:
    CClientInfo();
    static constexpr const char* kRunTimeClassName = "CClientInfo";

 protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};
