#pragma once
// The field manager of plain dialogs (dialogs that are not screens of the dialog
// run time): one record per dialog that reads the dialog's field list from an
// RCDATA resource of the dialog's number, keeps each field's tag text, text limit,
// protection and attached value, subclasses the fields, and answers the field
// messages WM_FIELD_VALIDATE (2030) to WM_FIELD_GET_VALUE (2033). Also the key
// hooks of managed dialogs (F1) and of screens (F1, Insert, right clicks).
//
// Life of a managed dialog: its creator makes the manager and attaches it to the
// dialog window; WM_INITDIALOG calls LoadDialogFieldList with the dialog's number,
// installs any typed field procedures (SetDialogFieldProc), attaches values
// (SetDialogFieldData) and calls PutDialogFieldTexts; OK calls
// ValidateDialogChildren before the dialog reads its fields; the creator frees the
// manager after the dialog has ended.
//
// The field list resource: a signed 16-bit count, then per field a signed 16-bit
// control id, the tag text ended by a NUL, and one byte that is skipped.

#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kDefaultFieldLimit = 119;
inline constexpr std::size_t kFieldMessageSize = 512;
inline constexpr std::size_t kFieldTagSize = 255;

struct DialogFieldEntry {
  int id = 0;
  int limit = kDefaultFieldLimit;
  int protectedFlag = 0;
  // 1 at load and whenever a value is attached; the date fields read it.
  int state = 1;
  std::string tag;
  // Not owned: a text buffer, or the bound CalendarDate or 8-byte real.
  void* value = nullptr;
  // The procedure the field had before the manager subclassed it.
  WindowProcedure saved;
};

struct DialogFieldManager {
  // The text a field that fails its check shows (WM_FIELD_SHOW_ERROR).
  char message[kFieldMessageSize] = {};
  std::vector<DialogFieldEntry> fields;
  bool centred = false;
  int helpHook = 0;  // the message-filter hook's id, 0 for none
  std::vector<std::uint8_t> userBlock;
};

// Null after reporting error 32777 when memory runs out. Unless noHook is 1 the
// manager installs the F1 hook (DialogHelpKeyHook).
DialogFieldManager* CreateDialogFieldManager(std::size_t userBlockSize, int noHook);
void FreeDialogFieldManager(DialogFieldManager* manager);
// Re-arms the F1 hook of a manager that lives from one opening of a modeless
// dialog to the next.
void SetDialogHelpHook(DialogFieldManager* manager, int unused);
// The manager is the dialog window's user value.
void AttachDialogFieldManager(HWND dialog, DialogFieldManager* manager);
DialogFieldManager* GetDialogFieldManager(HWND dialog);
void* GetDialogUserData(DialogFieldManager* manager);
// Selector 1 the user block, 2 the manager (its message buffer); others 0.
std::intptr_t GetDialogFieldManagerInfo(HWND dialog, int selector);

// Reads the field list `listNumber` of the dialog resource module and subclasses
// the fields it names; centres the dialog the first time. Always 1.
int LoadDialogFieldList(HWND dialog, int listNumber);

// Field queries by dialog and control id; in brackets the answer for an id that
// the list does not hold.
int FindDialogFieldIndex(HWND dialog, int id);  // (−1)
int GetDialogFieldLimit(HWND dialog, int id);   // (−1)
void SetDialogFieldLimit(HWND dialog, int id, int limit);
// Copies at most n characters and terminates them: the buffer holds n + 1 bytes.
// (empty text, 0)
int GetDialogFieldTag(HWND dialog, int id, char* buffer, std::size_t n);
std::string GetDialogFieldTag(HWND dialog, int id);
void SetDialogFieldTag(HWND dialog, int id, std::string_view tag);
void SetDialogFieldData(HWND dialog, int id, void* value);  // also sets the state to 1
void* GetDialogFieldData(HWND dialog, int id);              // (null)
int SetDialogFieldProtected(HWND dialog, int id, int flag);  // the previous flag (0)
bool IsDialogFieldProtected(HWND dialog, int id);            // (true)
int GetDialogFieldState(HWND dialog, int id);                // (1)
void SetDialogFieldState(HWND dialog, int id, int state);
// The number after "@DECP", 0 without it.
int GetFieldDecimals(HWND dialog, int id);
// 0 with the two bounds of "@RANGE(lo,hi)", 1 without the tag.
int GetFieldRange(HWND dialog, int id, double* lo, double* hi);

// Sends WM_FIELD_PUT_VALUE with its attached value to every field that has one.
void PutDialogFieldTexts(HWND dialog);
// 1 when every enabled child answers WM_FIELD_VALIDATE with 0; stops at the first
// that fails (which then shows its message) and answers 0.
int ValidateDialogChildren(HWND dialog);
int AlwaysAccept(HWND dialog, int page);

// The typed field procedures that dialogs give chosen EDIT fields after loading;
// each replaces the manager's edit procedure and ends in the field's own.
enum class FieldProcKind { kPhone, kDate, kNumber };
bool SetDialogFieldProc(HWND dialog, int id, FieldProcKind kind);

// Shows the field's "@HELP" text on the status line (with the drop-down hint for
// lookup and calendar fields). 1 when the field has a tag text.
int ShowFieldHelpText(HWND field);

// The common key hook of the core's screens (install with PvSetHook): F1 help,
// Insert asks the field's dialog for its drop-down, a right click outside the
// focused field first validates the screen. Nonzero swallows the message.
LRESULT ScreenKeyHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Which way the focus travels into `field` from `previous`: forward unless the
// previous window is a control of the same dialog that comes after the field.
bool IsFocusMovingForward(HWND dialog, HWND field, HWND previous);

// Module-wide state shared by all managed dialogs, for the field procedures of
// this library.
namespace field_internal {
DialogFieldManager* ManagerOfField(HWND field, DialogFieldEntry** entry = nullptr);
// Protection: the focus passes on, clicks are swallowed. True when the message
// was handled (its answer in *result).
// The start of every managed field procedure: the field's entry, or null when the
// message is already answered (*result): the field belongs to no managed dialog
// (its own procedure answered) or protection took the message.
DialogFieldEntry* EnterFieldProc(HWND field, bool isEdit, UINT message, WPARAM wParam, LPARAM lParam,
                                 LRESULT* result, DialogFieldManager** manager = nullptr);
bool HandleProtectedField(HWND field, const DialogFieldEntry& entry, bool isEdit, UINT message,
                          WPARAM wParam, LPARAM lParam, LRESULT* result);
// Messages 2032 and 2033 of text fields; true when the message was one of them.
bool AnswerTextValueMessage(const DialogFieldEntry& entry, HWND field, UINT message, LPARAM lParam);
// Message 2033 of text fields: at most the field's limit in characters, terminated.
void CopyFieldTextOut(const DialogFieldEntry& entry, HWND field, LPARAM buffer);
LRESULT CallSaved(const DialogFieldEntry* entry, HWND field, UINT message, WPARAM wParam, LPARAM lParam);
}  // namespace field_internal
