#pragma once
// What the window framework fills at start-up, and what it offers the application
// shell for its own seams.
#include <string>

class QMdiArea;
class QWidget;

// Fills the framework seams that the framework's own base views answer (the view
// kind of the base view that owns a window); part of InstallFrameworkSeams.
void InstallBaseViewSeams();

// One idle batch of the list loader of a following view (for the shell's list-loader
// step): the loader's status, 0 while it still has rows to read; 1 for a window
// that is no following view or has no loader.
int StepFollowingViewLoader(QWidget* view, int kind, int stage);

// The data view of that run-time class among the descendants of root (a data
// window of its own, a pane of the split window, a page of the tab window), or
// null. `known`, the view found last time, is checked first.
QWidget* FindViewOfClass(const QWidget* root, const std::string& className, QWidget* known);

// A folder or view-bar broadcast of the main frame to every data window of the
// MDI client: the folder codes 1035, 1037 and 1042 go to each data frame's
// NotifyActiveView and end each data view's running work (OnFolderNotify); the
// view-bar codes (2051 to 2065) go to every data view's OnViewBarNotify.
void BroadcastToDataFrames(QMdiArea* client, int code);
