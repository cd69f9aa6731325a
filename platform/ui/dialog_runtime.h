#pragma once
// The dialog run time: screens built from dialog templates, with fields bound to
// program variables, per-field callbacks, validation, protection and a tag text per
// field.
//
// A screen is a template dialog (dialog_builder.h) plus what the run time keeps
// about it. Its fields are the template's controls that have an id. Screen handles
// are numbers, 0 for none; a handle of a screen that has ended finds nothing.
//
// Messages:
//  - the screen's dialog procedure is the dialog window's procedure: it gets
//    WM_INITDIALOG during PvLoadScreen and passes what it leaves to PvDefDialogProc,
//    which validates the screen and stores every field on IDOK before ending with
//    IDOK, and ends with IDCANCEL on IDCANCEL;
//  - a field callback is a procedure in front of the field window's own: it gets the
//    field's messages and the run time's PVM_VARIABLE_TO_TEXT (3328),
//    PVM_TEXT_TO_VARIABLE (3329) and PVM_VALIDATE (3333) with wParam the field id and
//    lParam the bound variable, and passes what it leaves to PvCallFieldDefault;
//  - the screen's hook sees the input messages of the screen window and of every
//    field first; a nonzero answer swallows one.
// Leaving a field for another control of the screen (not the Cancel button)
// validates it while validation is on; a field that fails gets the focus back.
//
// Bound variables: a text field (EDIT, STATIC, COMBOBOX) is bound to a buffer of
// `size` bytes that always holds a terminated text; its text limit becomes size − 1
// so that no text can overrun it. A check box or radio button is bound to an
// int32 check state, a list box to an int32 selected index (-1 none), a scroll bar
// to an int32 position.
//
// Tag texts: PvLoadScreen reads them from the RCDATA resource of the template's
// number when there is one (a signed 16-bit count, then per field a signed 16-bit
// id, the NUL-terminated tag text and one byte that is skipped); PvSetFieldTag
// changes them.

#include "platform/resources/dialog_template.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/gdi_types.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

using PVSCREEN = std::intptr_t;
// Answers nonzero to swallow the message.
using PvHook = std::function<LRESULT(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;

// Screens.
// `module` null: the dialog resource module (dialog_builder.h). 0 when the template
// is missing or the dialog cannot be made.
PVSCREEN PvLoadScreen(const ResourceModule* module, int templateNumber, HWND owner, WindowProcedure dialogProcedure,
                      LPARAM initParam = 0);
PVSCREEN PvLoadScreenIndirect(const DialogTemplate& dialogTemplate, HWND owner, WindowProcedure dialogProcedure,
                              LPARAM initParam = 0);
// Shows every bound field, runs the screen modally and returns the value given to
// PvEndScreen; the screen is gone afterwards. −1 for a screen that does not exist.
INT_PTR PvRunModal(PVSCREEN screen);
// Shows every bound field and shows the screen; its window, or null (the run time's
// −1) when the screen does not exist. The screen lives until PvEndScreen.
HWND PvShowModeless(PVSCREEN screen);
bool PvEndScreen(PVSCREEN screen, INT_PTR result);
bool PvSetHook(PVSCREEN screen, PvHook hook);
LRESULT PvDefDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The screen of a screen window or of any window inside it; 0 when none.
PVSCREEN PvGetScreen(HWND window);
HWND PvGetScreenWindow(PVSCREEN screen);
bool PvSetScreenTitle(PVSCREEN screen, std::string_view title);
std::intptr_t PvSetUserData(PVSCREEN screen, std::intptr_t value);  // the old value
std::intptr_t PvGetUserData(PVSCREEN screen);

// Fields.
bool PvBindField(PVSCREEN screen, int fieldId, void* variable, std::size_t size);
// Variable to control / control to variable; 0, or −1 for a field that is not bound.
int PvPutField(PVSCREEN screen, int fieldId);
int PvGetField(PVSCREEN screen, int fieldId);
int PvPutAllFields(PVSCREEN screen);
int PvGetAllFields(PVSCREEN screen);
void* PvGetFieldData(PVSCREEN screen, int fieldId);  // the bound variable, or null
HWND PvGetFieldWindow(PVSCREEN screen, int fieldId);
int PvGetFieldId(HWND field);  // 0 when the window is no field
bool PvSetFieldCallback(PVSCREEN screen, int fieldId, WindowProcedure callback);
LRESULT PvCallFieldDefault(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
// Copies at most size − 1 bytes of the tag text and terminates them; the length copied.
int PvGetFieldTag(PVSCREEN screen, int fieldId, char* buffer, std::size_t size);
std::string PvGetFieldTag(PVSCREEN screen, int fieldId);
bool PvSetFieldTag(PVSCREEN screen, int fieldId, std::string_view tagText);
// Nonzero (the failing field's id, or −1) when a field fails; the focus is then on it.
int PvValidateScreen(PVSCREEN screen);
int PvValidateField(PVSCREEN screen, int fieldId);  // 0 passes, −1 fails
void PvEnableValidation(PVSCREEN screen);
void PvDisableValidation(PVSCREEN screen);
// Shows a field's error (at most `length` characters of it) in a message box owned by
// the screen; the caller then answers −1 to PVM_VALIDATE.
void PvReportFieldError(PVSCREEN screen, int fieldId, std::string_view text, int length = 128);
void PvSetFieldModified(PVSCREEN screen, int fieldId, bool modified = true);
bool PvGetFieldModified(PVSCREEN screen, int fieldId);
bool PvSetFocusField(PVSCREEN screen, int fieldId);
bool PvFocusFirstField(PVSCREEN screen);
bool PvEnableField(PVSCREEN screen, int fieldId);
bool PvDisableField(PVSCREEN screen, int fieldId);
// A protected field keeps its look but takes no typing or clicks (Tab passes).
bool PvProtectField(PVSCREEN screen, int fieldId);
bool PvUnprotectField(PVSCREEN screen, int fieldId);
bool PvRedrawField(PVSCREEN screen, int fieldId);
// Whether a number field shows the 0 before the decimal character; off unless set.
int PvGetFieldLeadingZero(PVSCREEN screen, int fieldId);
void PvSetFieldLeadingZero(PVSCREEN screen, int fieldId, bool leadingZero);

// Geometry in screen units: pixels in the screen window's client area.
int PvGetFieldLeft(PVSCREEN screen, int fieldId);
int PvGetFieldTop(PVSCREEN screen, int fieldId);
int PvGetFieldWidth(PVSCREEN screen, int fieldId);
int PvGetFieldHeight(PVSCREEN screen, int fieldId);
bool PvSetFieldHeight(PVSCREEN screen, int fieldId, int height, bool redraw);
bool PvMapFieldRect(PVSCREEN screen, int fieldId, RECT* rect);
int PvDialogUnitsToPixels(PVSCREEN screen, int units, bool horizontal);
// A field added at run time (a combo box or button), placed in pixels, last in the
// tab order; null when the class is unknown or the id is taken.
HWND PvAddField(PVSCREEN screen, int fieldId, std::string_view className, UINT style, const RECT& pixels,
                std::string_view text);
