/*
 * Defines the program-wide values with their contents before start-up code sets them; they are
 * plain globals without locking.
 */
#include "shell/program_state.h"

HWND MainFrameWindow;
HWND MdiClientWindow;
QMenu* WindowMenuHandle = nullptr;
const ResourceModule* ResourceModuleHandle = nullptr;
int PlatformKind = 0;
int NewShellVersion = 1;
// All zero, so it reads as an empty string until a name is stored.
char CommandLineFolder[kCommandLineFolderSize] = {};
int CommandLineFileKind = 0;
int LayoutSavingEnabled = 1;
int WholeLayoutSaved = 0;
int LayoutBelongsToUser = 1;
int MainWindowClosingForEditor = 0;
int FolderClosingForEditor = 0;
int EditorClosing = 0;
int EditorRequestBusy = 0;
int MailSystemStarting = 0;
int RibbonSuspended = 0;
int MenuBarRedraw = 1;
int32_t ReadyTextNumber = kStandardReadyText;
