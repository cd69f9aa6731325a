#pragma once
// A window that notes the loader steps it is asked for, in the place of a window
// that follows the current entry.

#include <QWidget>

#include <utility>
#include <vector>

#include "platform/ui/wnd.h"

namespace windows_test {

class Follower : public QWidget, public CWnd {
 public:
    Follower()
    {
        MapMessage(WM_LOADER_STEP, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
            steps.emplace_back(HandleFromParam(static_cast<std::intptr_t>(wParam)), static_cast<int>(lParam));
            return 0;
        });
    }
    QWidget* GetWidget() override { return this; }
    std::vector<std::pair<HWND, int>> steps;
};

}  // namespace windows_test
