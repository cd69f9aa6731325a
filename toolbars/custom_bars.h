#pragma once
// Managing custom bars through the Toolbars dialog: editing a bar's buttons in the
// Customize Toolbar dialog, and the frame's making of the bars the dialog added.

#include "platform/ui/dialog.h"

#include <string>
#include <vector>

class CustomizeToolbarDialog;
class FrameBars;
class ToolbarsDialog;

// Runs the Customize dialog modally.
INT_PTR RunCustomizeDialog(CustomizeToolbarDialog& dialog);

// "Modify Toolbar - %s" with a bar's name.
std::string ModifyToolbarCaption(const std::string& barName);

// After the Toolbars dialog's OK: makes a bar for every custom record that is new
// (its id was no bar's before, listed in hadIds) and has buttons, as far as the 30
// custom bars allow. The number of bars made.
int CreateAddedCustomBars(FrameBars& bars, const ToolbarsDialog& dialog, const std::vector<unsigned>& hadIds);
