#include "framework/base_view_seams.h"

#include "framework/base_view.h"
#include "framework/framework_seams.h"
#include "framework/window_table.h"

#include <QWidget>

void InstallBaseViewSeams()
{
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
