#pragma once
// The steps list of the Sales Step Summary (a list host): one row per step of
// the strategy with its start, due date and status, painted, sorted and
// searched by typing in its four columns; and the step action menu that the
// step details and role contacts screens show for a contact of the step.

#include <cstdint>
#include <string>
#include <vector>

#include "addressbook/windows/list_popup_menu.h"
#include "core/date_time.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "platform/ui/gdi_types.h"
#include "platform/ui/window_handle.h"

struct StepSummaryRow;

// The data block of one row (owned by the list, freed with it).
struct StepListRow {
    int32_t step = 0;
    char name[81] = {};
    CalendarDate start{}, due{};
    int32_t status = 0;
    int32_t order = 0;
};
inline constexpr int kStepListColumns = 4;
// Where the list keeps its column positions (the text naming the setting).
inline constexpr int kStepListColumnsSetting = 3775;

// A row block made with AllocateMemory, ready to hand to the list.
StepListRow* NewStepListRow(const StepSummaryRow& row);
const StepListRow* StepRowOf(const ItemNode* node);

// Dates show only once the schedule was laid out; before that every date cell
// reads the "not started" text.
void SetStepListDatesShown(bool shown);

// The text a cell shows.
std::string StepCellText(const StepListRow& row, int column);
// From the current sort column on, up to the due date: the order, the start,
// the due date; the status column leaves rows equal.
int CompareStepRows(const ItemNode* a, const ItemNode* b);
// Typing searches the name, or the status number in the status column; the date
// columns match nothing. Phase 1 compares, any other phase copies the offered
// text into `text` (of `length` bytes).
int StepRowTypeAhead(const ItemNode* node, const char* text, int length, int phase);
void StepRowPainter(HWND list, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height,
                    int lineHeight, const ListColumn* columns, int);

// Prepares the list host (painter, order, type-ahead, columns and their stored
// positions).
void SetUpStepList(HWND host);
// Keeps the column positions (OK of the summary).
void SaveStepListColumns(HWND host);

// The step action menu. Type 1 acts on an activity's contact (the step
// details), type 2 on a role contact; any other type has no items.
inline constexpr int kStepContactCommand = 10282;
inline constexpr int kStepRecordContactCommand = 10287;
std::vector<PopupEntry> StepActionMenuItems(int type);
// The contact the chosen action is about (empty: the opportunity's company).
struct StepActionContact {
    std::string entryId;
    uint16_t contact = 0;
};
// Shows the menu at `point` (client coordinates of `window`); the chosen
// command goes to `window` as WM_COMMAND, and the contact is kept for the
// Opportunities window that carries out "show contact" after the screens close.
int ShowStepActionMenu(HWND window, int type, POINT point, const StepActionContact& contact);
// The contact kept by the last menu, handed out once.
bool TakeStepActionContact(StepActionContact* contact);
