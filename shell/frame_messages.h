#pragma once
// Private messages of the main frame and the command numbers the shell itself
// sends or answers.

#include "platform/ui/messages.h"

inline constexpr UINT WM_DEFERRED_STARTUP = 0x40C;   // posted as the last start-up step
inline constexpr UINT WM_FOLDER_CLOSED = 0x40B;      // codes 1035, 1037, 1042 to the data windows
inline constexpr UINT WM_FOLDER_CHANGED = 0x40D;
inline constexpr UINT WM_FOLDER_NOTICE = 0x412;
inline constexpr UINT WM_TIP_OF_THE_DAY = 0x800;
inline constexpr UINT WM_SHOW_SHARED_VIEW_BAR = 0x802;  // wParam 0 show, 1 hide
inline constexpr UINT WM_REPAINT_BARS = 0x816;
inline constexpr UINT WM_HELP_TOURS = 0x817;
inline constexpr UINT WM_OFFER_FIRST_FOLDER = 0x818;  // posted by a start that opened no folder
inline constexpr UINT WM_MACRO_RECORDER = 2046;      // the recorder's notifications
inline constexpr UINT WM_FRAME_REQUEST = 2067;       // the application's request text
inline constexpr UINT WM_MDISETMENU = 0x230;         // wParam the frame menu, lParam the window menu

// Show commands of the start (the framework's nCmdShow).
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWMINNOACTIVE = 7;

// Commands.
inline constexpr UINT ID_FILE_NEW = 57600;
inline constexpr UINT ID_FILE_OPEN = 57601;
inline constexpr UINT ID_FILE_PRINT_SETUP = 57606;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_APP_EXIT = 57665;
inline constexpr UINT ID_HELP = 57670;
inline constexpr UINT kExitCommand = 10016;          // the core's File > Exit
inline constexpr UINT kAboutCommand = 10049;
inline constexpr UINT kHelpRequestCommand = 10032;   // help requests of the core's dialogs
inline constexpr UINT kRunProgramCommand = 10175;    // the system menu's run-program item

// Control ids of the frame's bars.
inline constexpr int kStatusBarId = 59393;
