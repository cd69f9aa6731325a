#pragma once
// The menus' part of the shell's seams: the frame's pop-ups shaped by the menu
// model as they drop down, their prompts on the status line, the user menu entries
// and the mail item. Installed by the program's seam wiring.

#include "shell/command_permission.h"

#include <functional>
#include <string>

class QMenu;

void InstallMenuSeams();
// Whether the shaping above is what the shell's seams use.
bool IsMenuShapingInstalled();

// Enables Send E-mail (10299) of the data-window menu only while the mail layer
// reports an installed mail system.
void UpdateMailMenuItem(QMenu* dataWindowMenu);

// Shapes a top-level pop-up of the data-window menu for the active window's kind,
// by the pop-up's label (at most 39 characters), before the frame's rules run over
// it. Filled by the data-window submenus; none until then.
using DataWindowSubmenuShaper =
    std::function<void(QMenu* popup, const std::string& label, const CommandState& state)>;
void SetDataWindowSubmenuShaper(DataWindowSubmenuShaper shaper);
const DataWindowSubmenuShaper& GetDataWindowSubmenuShaper();
