#pragma once
// Window operations shared by the data windows, dialog procedures and the
// application layer: creating a data window at its saved place with the user's
// rights, the drag-and-drop queries between windows of the program, the lists of
// the data windows, and a few painters.

#include "framework/item_list.h"
#include "platform/ui/cursors.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/window_handle.h"

#include <functional>

class CMDIChildWnd;
class QMdiArea;

// --- Data windows -----------------------------------------------------------------

// Placement ids of the windows whose opening the user's rights decide; each is saved
// under value name 910 to 913.
inline constexpr int kPlacementAddressBook = 10050;
inline constexpr int kPlacementUserFields = 10051;
inline constexpr int kPlacementNotes = 10052;
inline constexpr int kPlacementDocuments = 10053;

// Where CreateDataWindow puts a window; unset values stay CW_USEDEFAULT's.
struct DataWindowLayout {
    int show = 1;
    int left = 0, top = 0, width = 0, height = 0;
    bool placed = false;  // a saved or computed rectangle applies
    bool minimised = false;
    bool maximised = false;
};

// Steps 1 to 4 of opening a data window: the rights check, the saved placement,
// the default layout of the four kinds above in the MDI client's area (lower left
// or right quarter), and the show state. False when nothing may be opened (no
// right, or only-when-saved without a saved shown placement). `toolHeight` is the
// client height of a hidden tool window that the layout leaves room for (0: none).
bool ComputeDataWindowLayout(int placementId, int clientWidth, int clientHeight, int toolHeight,
                             bool onlyWhenSaved, bool activeMaximised, DataWindowLayout* layout);
// Opens the data window: the layout above, then the frame that makeFrame builds
// (the window class) with the title text, placed in the MDI client. Null when the
// rights or the saved placement say no, or makeFrame gives nothing.
CMDIChildWnd* CreateDataWindow(HWND unused, QMdiArea* mdiClient, int placementId,
                               const std::function<CMDIChildWnd*()>& makeFrame, int titleText,
                               bool onlyWhenSaved);

// Command 33047 (new entry) needs bit 1 of the active window's rights word, 33048
// (delete) bit 3; other windows allow both; other commands give false.
bool CheckWindowRight(int command);

// --- Lists of the data windows (the caller's current list is kept) ------------------

bool HasMarkedEntriesInWindow(int* count, HWND list);
bool HasMarkedAddressBookEntries(int* count);
ItemNode** BindActiveListWindow(HWND list);
void ClearListWindow(HWND list);
// Empties a list window and shows it empty, its sort order kept. The window's
// own list is made the current one while the view is reset: resetting it with
// another list current stores that list into the window, whose rows it would
// then paint and free.
void ShowListWindowEmpty(HWND list);
// The first node whose data block begins with the same text as the given node's
// and holds the same 16-bit number 24 bytes in (in entry lists: the same entry key).
ItemNode* FindSameEntryInList(HWND list, const ItemNode* node);

// --- Drag and drop (points in screen coordinates) -------------------------------------

// The view kind of the view that owns the window; -1 when none owns it.
int GetDragSourceKind(HWND window);
// WM_DRAG_QUERY_DROP to the window of this program under the point (with the point
// in its client coordinates); 0 over another program's window or none.
LRESULT QueryDropTarget(HWND source, POINT screen);
// The same query; when the answer is nonzero WM_DRAG_DROP is posted with the point.
// True when the window belongs to the program.
bool DropOnTarget(HWND source, POINT screen);
// The cursor the window under the point shows for the drop (WM_DRAG_QUERY_CURSOR).
HCURSOR QueryDropCursor(HWND source, POINT screen);

// --- Windows and painting ----------------------------------------------------------------

// Moves the window to the middle of the screen: x rounded down to a multiple of 8
// after adding 4.
void CenterWindowOnScreen(HWND window);
void MoveWindowToOrigin(HWND window);
int CenteredWindowLeft(int screenWidth, int windowWidth);
void Draw3dFrame(HDC dc, const RECT& rect, bool pressed, COLORREF face, COLORREF light, COLORREF dark);
void DrawEtchedLine(HDC dc, const RECT& shadow, const RECT& highlight);
// Scales (answer true) when the bitmap is larger than the limit both ways: then the
// rectangle is twice the width by the height; otherwise the bitmap's own size.
// Each side is then cut to its maximum unless that is -1.
bool FitBitmapSize(int width, int height, int limitWidth, int limitHeight, RECT* rect, int maxWidth,
                   int maxHeight);
