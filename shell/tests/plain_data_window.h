#pragma once
// A bare MDI child with a plain view, made the frame's active data window: what
// the commands that act on the active window need of one.

#include "platform/ui/frames.h"
#include "platform/ui/view.h"
#include "shell/main_frame.h"

#include <QMdiArea>

inline CMDIChildWnd* OpenPlainDataWindow(CMainFrame* frame) {
  auto* child = new CMDIChildWnd;
  auto* view = new CView;
  child->OnCreateClient(view);
  frame->AddChildFrame(child);
  child->SetActiveView(view);
  child->show();
  frame->MdiClient()->setActiveSubWindow(child);
  return child;
}
