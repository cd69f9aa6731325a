#pragma once
// A shown, active top-level window of a registered class that holds the controls
// under test, and the means to see what they drew.

#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/ui/tests/test_support.h"

// What a window shows, once its pending painting is done.
inline QImage Shown(HWND window) {
    UpdateWindow(window);
    RunQueue();
    return window.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class ControlWindowTest : public ::testing::Test {
protected:
    static LRESULT HolderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProc(window, message, wParam, lParam);
    }
    void SetUp() override {
        WNDCLASS wc;
        wc.lpszClassName = "ControlsTestHolder";
        wc.lpfnWndProc = &HolderProc;
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        RegisterClass(wc);
        holder_ = CreateWindowEx(0, "ControlsTestHolder", "", WS_VISIBLE, 0, 0, 320, 240, HWND());
        ASSERT_TRUE(holder_);
        QWidget* top = holder_.widget();
        top->show();
        top->activateWindow();
        QApplication::setActiveWindow(top);
        RunQueue();
    }
    void TearDown() override { delete holder_.widget(); }

    HWND holder_;
};
