#include "framework/frame_placement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "core/window_placement.h"
#include "platform/ui/frames.h"

bool PlaceFrameAsSaved(CMDIChildWnd* frame, int placementText)
{
    std::int32_t show = 1, left, top, height, width;
    ReadWindowPlacement(placementText, &show, &left, &top, &height, &width, nullptr, nullptr);
    QMdiArea* area = frame->mdiArea();
    if (left == kPlacementUnset || top == kPlacementUnset || height == kPlacementUnset || width == kPlacementUnset) {
        if (area) {
            // A hidden area (a program started for a client) lays its viewport out
            // only when shown; its own size is already right.
            const QSize room = area->isVisible() ? area->viewport()->size() : area->size();
            frame->setGeometry(0, 0, room.width(), room.height());
        }
    } else {
        ApplyWindowPlacement(frame, left, top, height, width);
    }
    return show == 2 || show == -2;
}

void ApplySavedFramePlacement(CMDIChildWnd* frame, int placementText)
{
    if (!frame) return;
    QMdiArea* area = frame->mdiArea();
    if (PlaceFrameAsSaved(frame, placementText)) {
        frame->showMinimized();
    } else if (area) {
        // A maximised active window keeps the new one maximised too.
        for (QMdiSubWindow* other : area->subWindowList())
            if (other != frame && other->isMaximized()) {
                frame->showMaximized();
                break;
            }
    }
}
