#pragma once
// The common controls' widgets, for the dialog builder (common_controls.h).

#include "platform/ui/messages.h"

#include <string>
#include <string_view>

class QWidget;

// The canonical spelling of a common control's class, or empty.
std::string CommonControlClassOf(std::string_view name);
QWidget* MakeCommonControl(QWidget* parent, const std::string& className, UINT style);
