#pragma once
// The look of each kind of list (font, six colours, row height and the right
// edges of twelve columns), kept in the user's registry key per list kind and
// applied through the list window's properties, or to the Calendar's own
// appearance for its views without a list window.
//
// Registry: user scope, sub-key = the text of the list kind (table in the .cpp),
// values (texts 2054 to 2056) hold fields joined by text 19 (a comma):
//   font     face, size in points, style bits (1 bold, 2 italic, 4 underline)
//   colours  properties 10 to 15 as decimal numbers
//   layout   row height, then the twelve column right edges in pixels

#include "platform/ui/window_handle.h"

#include <cstdint>
#include <string>

// Groups of settings (flags).
inline constexpr int kListFont = 1;
inline constexpr int kListColours = 2;
inline constexpr int kListLayout = 4;

// List properties.
inline constexpr int kPropertyFace = 0;
inline constexpr int kPropertySize = 1;
inline constexpr int kPropertyStyle = 2;
inline constexpr int kPropertySelectedText = 10;
inline constexpr int kPropertySelectedBackground = 11;
inline constexpr int kPropertyText = 12;
inline constexpr int kPropertyBackground = 13;
inline constexpr int kPropertyShadow = 14;
inline constexpr int kPropertyHighlight = 15;
inline constexpr int kPropertyRowHeight = 30;
inline constexpr int kPropertyFirstColumn = 40;
inline constexpr int kColumnPositions = 12;

// The sub-key text of a list kind (a list window's control id, or a Calendar
// view); 0 for a kind not in the table.
int ListKindSubKeyText(int listKind);
// The list kind of a data window's kind (0 to 11, the Calendar by its view); -1 for none.
int ListKindOfWindowKind(int windowKind, int calendarView);
// The open Calendar's view (its command); 0 while no Calendar window tells.
int CurrentCalendarView();
// The Calendar (window kind 5) in its monthly or two-month view draws without a
// list window: its own appearance stands in for the list's.
bool CalendarWithoutList(int windowKind, int calendarView);

// 1 done; 0 for a kind not in the table, or a list window that is gone. With no
// list window the settings go to the Calendar's appearance.
int LoadListSettings(int flags, int listKind, HWND list);
// The settings loader a data window's list is made with (its creation hook): the
// list calls it with the font and colours (3) before it makes its font and with
// the rows and columns (4) after its columns, its control id naming the kind.
void LoadListSettingsOnCreation(int flags, int controlId, HWND list);
// The same below the sub-key prefix + sub-key text; `missing` (when given)
// receives the groups asked for that have no stored value. A stored value is read
// up to its first field that holds no number.
int LoadListSettingsWithPrefix(int flags, int listKind, HWND list, const std::string& prefix, int* missing);
// Writes (or with `clear` deletes) the selected groups under `subKeyText`, or
// when 0 under the sub-key of the window's kind (the Calendar's view without a
// window). The result of the last registry write; 0 when nothing was written.
int SaveListSettings(int flags, int clear, HWND list, int subKeyText);
// The same below the sub-key prefix + sub-key text (a layout per saved workspace).
int SaveListSettingsWithPrefix(int flags, int clear, HWND list, int subKeyText, const std::string& prefix);

// Through the list window's properties, or the Calendar's without a window.
int SetListSetting(HWND list, int property, int defaults, std::intptr_t value, int redraw);
int GetListSetting(HWND list, int property, int unused, std::intptr_t* value);
