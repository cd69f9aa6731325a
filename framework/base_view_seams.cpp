/*
 * Answers questions about the data views by walking the widget tree, and spreads broadcast codes
 * over them. Lookups either climb from a window to the view around it or search down from a root,
 * and a miss gives -1 or null instead of an error. No view is remembered between calls:
 * FindViewOfClass relies on its caller to hand back the last find.
 */
#include "framework/base_view_seams.h"

#include "framework/base_view.h"
#include "framework/framework_seams.h"
#include "framework/window_table.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

void InstallBaseViewSeams()
{
    // The climb starts at the window itself and stops at the nearest base view, so a list inside a
    // view yields that view's kind.
    GetFrameworkSeams().viewKindOf = [](HWND window) {
        for (QWidget* widget = window.widget(); widget; widget = widget->parentWidget())
            if (auto* view = dynamic_cast<CBaseView*>(widget))
                return view->GetViewKind();
        return -1;
    };
}

int StepFollowingViewLoader(QWidget* view, int /*kind*/, int /*stage*/)
{
    auto* following = dynamic_cast<CBaseFollowingView*>(view);
    if (!following || !following->GetLoader())
        return 1;
    return following->GetLoader()->LoadBatch(GetFirstChildWindow(following->GetSafeHwnd()), 0);
}

QWidget* FindViewOfClass(const QWidget* root, const std::string& className, QWidget* known)
{
    if (!root)
        return nullptr;
    // The remembered view counts only while it is still below root and of the wanted class. It
    // must be null or a living widget, since the cast reads the object.
    if (auto* view = qobject_cast<CBaseView*>(known); view && root->isAncestorOf(view) && className == view->RunTimeClassName())
        return view;
    for (CBaseView* view : root->findChildren<CBaseView*>())
        if (className == view->RunTimeClassName())
            return view;
    return nullptr;
}

void BroadcastToDataFrames(QMdiArea* client, int code)
{
    if (!client)
        return;
    const bool folderCode = code == 1035 || code == 1037 || code == 1042;
    // A window may close itself on the code (its user lost the right, its files
    // cannot be opened again): each is reached through a guarded pointer.
    QList<QPointer<QMdiSubWindow>> children;
    for (QMdiSubWindow* child : client->subWindowList())
        children.append(child);
    for (const QPointer<QMdiSubWindow>& child : children) {
        if (!child)
            continue;
        QList<QPointer<QWidget>> views;
        for (QWidget* widget : child->findChildren<QWidget*>())
            if (dynamic_cast<CBaseView*>(widget))
                views.append(widget);
        for (const QPointer<QWidget>& widget : views) {
            if (!widget)
                continue;
            auto* view = dynamic_cast<CBaseView*>(widget.data());
            if (folderCode)
                view->OnFolderNotify(0);
            else
                view->OnViewBarNotify(code);
        }
        // The frame is tested again because a view's handler may have closed it. It gets the code
        // itself, while its views got 0.
        if (folderCode && child)
            if (auto* frame = dynamic_cast<CBaseMDIChildWnd*>(child.data()))
                frame->NotifyActiveView(code);
    }
}
