#pragma once
// The look of each data window kind's list (font, six colours, row height and
// column edges), stored when the window layout is saved, loaded when it is
// restored, and the default look of every kind. Stored per kind below the
// program key (prefix empty) or below a favourite workspace (prefix its path);
// the storage itself is the list appearance of core/fields/list_appearance.h.

#include "core/fields/list_appearance.h"

#include <string>
#include <vector>

// Stores font, colours and rows-and-columns of an open kind (0 to 11); kinds 98
// and 99 store nothing. A Calendar view without a list stores its appearance.
void SaveKindListSettings(int kind, const std::string& prefix = {});
// parts: kListFont | kListColours | kListLayout. A part with nothing stored gets
// the kind's defaults (colours marked as not following the system). 0 for kinds
// 98 and 99, a kind outside 0 to 11 and a list window that is gone; else 1.
int LoadKindListSettings(int parts, int kind, HWND list, const std::string& prefix = {});
// kind -1: every kind 0 to 11; 98 and 99 are ignored, kinds whose list is not
// open are skipped. `followsSystem` marks the colours as the system's.
void ApplyDefaultListSettings(int parts, int kind, int followsSystem);
// Deletes the stored look of every kind and gives every open list the defaults
// with colours that follow the system.
void ResetAllListSettings();

// The default right edges of a kind's columns in average character widths (a
// Calendar by its view; empty for kinds whose columns come from the column
// set-up), and its lines per row (0 for none).
std::vector<int> DefaultColumnEdges(int kind, int calendarView, bool shortDates);
int DefaultRowLines(int kind, int calendarView);

// The column store of other lists: the first child window of `host` keeps its
// row height and column edges under text 2056 of the sub-key named by text
// `subKeyText`. Save: 0 when host has no child. Load: 1 when nothing is stored or
// everything was set; 0 at a missing, non-positive or decreasing edge (the edges
// before it stay).
int SaveListColumnWidths(HWND host, int subKeyText, int mark);
int LoadListColumnWidths(HWND host, int subKeyText, int mark, int layoutOnLast);

// Fills the list appearance's seams from the window framework and the owners of
// the list font and colour commands (10247 to 10250).
void InstallListAppearance();
