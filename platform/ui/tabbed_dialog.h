#pragma once
// The small tabbed-dialog layer the record dialogs run on: a modal frame (its
// dialog template gives the caption) whose pages are the templates numbered
// after it (frame + 1, + 2, ... while they exist), one tab each, all served by
// one page procedure. The procedure gets every message of every page with the
// page's template number; what it leaves goes to _DlgTabbed_DefProc.
//
// Page-level messages besides the controls' own:
//   kTabbedPageInit (272): the page was built (its controls exist);
//   kTabbedPageLeave (17): the user leaves the page (another tab, or OK): a zero
//     answer keeps the page;
//   kTabbedPageShown: the page is shown again (each time it becomes the active one);
//   WM_COMMAND IDOK / IDCANCEL: the frame's buttons, sent with the active page's
//     number; the default ends the dialog with 1 (OK) or 2 (Cancel).

#include <cstdint>

#include "platform/ui/dialog_window.h"
#include "platform/ui/window_handle.h"

class ResourceModule;

inline constexpr UINT kTabbedPageInit = 272;
inline constexpr UINT kTabbedPageLeave = 17;
// The page became the shown one (after kTabbedPageInit the first time): a page
// that shows files others change fills itself again here.
inline constexpr UINT kTabbedPageShown = 0x0440;
inline constexpr INT_PTR kTabbedEndOk = 1;
inline constexpr INT_PTR kTabbedEndCancel = 2;

using TabbedPageProc = LRESULT (*)(HWND dialog, int pageId, UINT message, WPARAM wParam, LPARAM lParam);

// The creation block: seven fields, the first its size in bytes as a 32-bit
// layout counts it (28); the size field stays for the callers that fill it.
struct TabbedDialogCreation {
    uint32_t size = 28;
    const ResourceModule* module = nullptr;  // null: the dialogs' module
    int templateNumber = 0;
    HWND owner;
    int reserved = 0;
    TabbedPageProc pageProc = nullptr;
    void* userData = nullptr;
};

// Runs the dialog modally: the result it ended with, or 0 when it could not be
// made (no frame template or no page).
INT_PTR _DlgTabbedDlg_DoA(const TabbedDialogCreation* creation);
// Makes the dialog modeless: its window, or null. It ends by _DlgTabbedDlg_End;
// the page procedure then gets WM_DESTROY with page 0, and the dialog goes once
// the message that ended it has been answered.
HWND _DlgTabbedDlg_CreateA(const TabbedDialogCreation* creation);
LRESULT _DlgTabbed_DefProc(HWND dialog, int pageId, UINT message, WPARAM wParam, LPARAM lParam);
// Greys or enables a page's tab (a greyed page cannot be chosen).
void _DlgTabbedDlg_Enable(HWND dialog, int pageId, bool enable);
void _DlgTabbedDlg_End(HWND dialog, INT_PTR result);
// The page window (null before the page was first shown), the active page's
// number, the creation block's user data and the frame's buttons.
HWND _DlgTabbedDlg_Page(HWND dialog, int pageId);
int _DlgTabbedDlg_ActivePage(HWND dialog);
bool _DlgTabbedDlg_IsPageEnabled(HWND dialog, int pageId);
bool _DlgTabbedDlg_SelectPage(HWND dialog, int pageId);
void* _DlgTabbedDlg_UserData(HWND dialog);
HWND _DlgTabbedDlg_Button(HWND dialog, int id);
