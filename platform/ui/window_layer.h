#pragma once
// The window layer: Windows windows, messages, dialogs and the class library's
// classes over Qt 6 Widgets. Including this header brings in all of it; code that
// needs one part includes that part's header.
//
// Where each Windows or class-library concept lives:
//
//   HWND, IsWindow, EnableWindow, owner, foreground/active window  window_handle.h
//   message numbers, notification codes, virtual keys, MSG,
//     LOWORD/HIWORD/MAKEWPARAM/MAKELPARAM, private messages         messages.h
//   window/control/dialog styles, IDOK..IDHELP, control classes       platform/resources/dialog_template.h
//   SendMessage, PostMessage, window procedures and subclassing
//     (SubclassWindow/CallWindowProc), DefWindowProc, WM_COMMAND
//     (SendCommand/NotifyParent), control ids, GetDlgItem, window
//     texts, GetWindowLong-style values, GetKeyState, input hooks     window_messages.h
//   standard control messages (EM_, BM_, CB_, LB_, SBM_, STM_,
//     WM_SETFONT/WM_GETFONT)                                         answered by the controls' class
//                                                                    procedures (window_messages.h)
//   owner draw (WM_MEASUREITEM, WM_DRAWITEM), WM_CTLCOLOR*          owner_draw.h
//   tab control, tree view, animation, progress bar, spin control,
//     WM_NOTIFY and their notification codes                         common_controls.h
//   SetTimer/KillTimer, WM_TIMER                                     timers.h
//   message loop: idle processing, WH_MSGFILTER hooks,
//     PreTranslateMessage walk, pumping during long operations       message_pump.h
//   window geometry, InvalidateRect, UpdateWindow, WindowFromPoint,
//     GetSystemMetrics                                                window_geometry.h
//   window classes (RegisterClass, CreateWindowEx, CREATESTRUCT),
//     extra window values, BeginPaint/EndPaint, GetDC/ReleaseDC,
//     ValidateRect, ScrollWindow, SetCapture/ReleaseCapture,
//     TrackMouseEvent; the messages such windows receive             window_classes.h
//   window scroll bars and scroll-bar controls (SetScrollInfo ...)   scroll_bars.h
//   drawing contexts (HDC): pens, brushes, fonts, bitmaps, colours,
//     text, shapes, clip and origin, BitBlt/StretchBlt/TransparentBlt
//     with raster operations, icons, bitmaps/icons from resources    drawing_context.h
//   RECT, POINT, SIZE, COLORREF/RGB                                  gdi_types.h
//   MessageBox and its test answer sink                              message_box.h
//   dialog templates → Qt dialogs, dialog units, custom control
//     classes (RegisterControlClass), the dialog resource module     dialog_builder.h
//   DialogBoxParam, CreateDialogParam, DLGPROC, EndDialog, DefDlgProc dialog_window.h
//   the dialog run time (Pv* screens and fields)                     dialog_runtime.h
//   WINCTL32 (FindFieldTag, PutFieldTag, number text helpers)        winctl32.h
//   CTL3D (does nothing)                                             ctl3d.h
//   menus from MENU resources, TrackPopupMenu, accelerators          menus.h
//   common dialogs (file, colour, font, print) and their test sink   common_dialogs.h
//   clipboard and registered clipboard formats                       clipboard.h
//   cursors (LoadCursor, SetCursor, ShowCursor)                      cursors.h
//   carets                                                           carets.h
//
//   Class library:
//   CCmdTarget, CCmdUI, message maps as tables, command routing      command_target.h
//   CWnd (window procedure as message map, OnCommand, OnTimer ...)   wnd.h
//   CWinApp, AfxGetApp, AfxGetMainWnd, OnIdle                        app.h
//   CDocument, COleDocument, CDocTemplate, CMultiDocTemplate         document.h
//   CView                                                            view.h
//   CFrameWnd, CMDIChildWnd, CMDIFrameWnd, the MDI client            frames.h
//   CSplitterWnd                                                     splitter.h
//   CToolBar, CStatusBar                                             control_bars.h
//   CDialog                                                          dialog.h
//   CPropertySheet, CPropertyPage                                    property_sheet.h

#include "platform/ui/app.h"
#include "platform/ui/carets.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/command_target.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/control_bars.h"
#include "platform/ui/ctl3d.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/document.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/frames.h"
#include "platform/ui/gdi_types.h"
#include "platform/ui/menus.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/messages.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/scroll_bars.h"
#include "platform/ui/splitter.h"
#include "platform/ui/timers.h"
#include "platform/ui/view.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"
#include "platform/ui/winctl32.h"
#include "platform/ui/wnd.h"
