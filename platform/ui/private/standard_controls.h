#pragma once
// The class procedures of the standard controls over their Qt widgets, and their
// notifications to the parent window.

#include "platform/ui/messages.h"

class QWidget;

LRESULT StandardControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Wires the widget's Qt signals to WM_COMMAND notifications of its control id.
void ConnectStandardNotifications(QWidget* control);
