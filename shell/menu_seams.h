#pragma once
// The menus' part of the shell's seams: the frame's pop-ups shaped by the menu
// model as they drop down, their prompts on the status line, the user menu entries
// and the mail item. Installed by the program's seam wiring.

class QMenu;

void InstallMenuSeams();
// Whether the shaping above is what the shell's seams use.
bool IsMenuShapingInstalled();

// Enables Send E-mail (10299) of the data-window menu only while the mail layer
// reports an installed mail system.
void UpdateMailMenuItem(QMenu* dataWindowMenu);
