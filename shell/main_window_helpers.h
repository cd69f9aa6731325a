#pragma once
// Small services of the application object and the main frame: the two Window
// menus' item switch, the report of a window class that cannot be registered,
// the question whether every DDE and automation conversation lets the program
// close, and the check of the record manager's engine.

#include <QMenu>
#include <cstdint>

// The Window submenu of the data-window menu, once the menu shaping has set it;
// none at start.
extern QMenu* SecondWindowMenu;

// Enables or grays the command's item in WindowMenuHandle and in SecondWindowMenu
// (each where set); command and flags are taken as 16 bits.
void EnableWindowMenuItem(uint32_t command, uint32_t flags);

// Shows text 936 with the class name (caption text 405) in a system-modal error
// box, then closes the text store and the error file and stops the record
// manager. Returns 0.
int ReportClassRegistrationFailure(const char* windowClass);

// 1 when the program may close, 0 when a conversation refused (its client set
// close alert 1, or alert 2 and the user cancelled).
int CanCloseConversations();

// 0 when the record manager's engine is usable (version above 6.14); 1 when the
// program must end: the engine is stopped and, unless the version came back as 0,
// the reason is shown.
int CheckEngineVersion();
inline constexpr int kMinimumEngineVersion = 615;
