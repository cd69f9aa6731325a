/*
 * Fills and runs the task list beside the day list, for the date and user held in Calendar(). A
 * load gathers rows from the task file, turns due field values into new task records and hands the
 * rows to a list host, which sorts and paints them through the callbacks set in SetUpDayTaskPane.
 * List events come back through PaneListEvent; commands on existing rows reread the record at the
 * row's stored position into the shared TaskBuffer, then bring the record, the Hotlist and the row
 * into step. The pane's handle is shared by these functions and must be forgotten when the view
 * goes.
 */
#include "calendar/day_task_pane.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "addressbook/entry/new_entry_keys.h"
#include "addressbook/windows/history_notes.h"
#include "addressbook/windows/list_popup_menu.h"
#include "calendar/calendar_state.h"
#include "calendar/day_print.h"
#include "calendar/day_view.h"
#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/task_records.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "framework/list_host.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "tasks/entry_task_list.h"
#include "tasks/hotlist_operations.h"
#include "tasks/hotlist_rows.h"
#include "tasks/hotlist_upkeep.h"
#include "tasks/list_bitmaps.h"
#include "tasks/task_buffer.h"
#include "tasks/task_dialog.h"

namespace {

constexpr int kHeadingText = 2703;
constexpr int kNoNameText = 2704;
constexpr int kFullPaneText = 5682;
constexpr int kPopFailed = 32773;
constexpr std::uint32_t kPaneOptions = 0xD676;
// A COLORREF keeps blue in its highest used byte and red in its lowest, so this value is pure
// blue.
constexpr COLORREF kHeadingColour = 0xFF0000;
constexpr std::uint32_t kHeadingFlags = 130;
constexpr int kListEventPrint = 512;
// The word of the user's settings at 1550: 1 lists overdue tasks in the pane.
constexpr int kOverdueSettingIndex = 1;
// A read with kLockNoWait can end in either status. The delete and complete loops stop at such a
// record, while EditDayTask reports it like other failed reads.
constexpr int kStatusLocked = 84;
constexpr int kStatusLockedToo = 85;
// Item 0 comes back as text and needs a buffer; items 1 and 2 come back as plain values.
constexpr int kFontItems[] = {0, 1, 2};
constexpr int kColourItems[] = {10, 11, 12, 13, 14, 15};

// Null until CreateDayTaskPane has made the window and again after ForgetDayTaskPane.
// RefreshCalendarView and DayTaskColumnOffset test it first, so a refresh that arrives late does
// nothing.
HWND pane;

bool Locked(int status) { return status == kStatusLocked || status == kStatusLockedToo; }

// Copies bytes instead of assigning, because the target, such as key + 2 in ValuesOf, need not be
// aligned. The caller provides room for a whole StoredDate.
void PutDate(char* key, CalendarDate date)
{
    const StoredDate stored = PackStoredDate(date);
    std::memcpy(key, &stored, sizeof stored);
}

// strncpy fills the rest of the field with zeros and adds no terminator when the id takes all
// kOwnerFieldSize bytes. That suits a fixed-width key field, but the result must be compared by
// length, as SameOwner does.
void PutOwner(char* key, const char* userId) { std::strncpy(key, userId, kOwnerFieldSize); }

bool SameOwner(const char* owner, const char* userId)
{
    return strncasecmp(owner, userId, kOwnerFieldSize) == 0;
}

// The row of the task in TaskBuffer at `position`; an empty text shows 2704.
EntryTaskNode* TaskRow(std::int32_t position)
{
    EntryTaskNode* row = MakeEntryTaskNode(nullptr, TaskKindOf(TaskBuffer), false);
    if (!row) return nullptr;
    // The record position is what edit, delete and complete later use to read the task again, so a
    // row is of little use without it.
    row->position = position;
    if (!row->text[0]) {
        std::strncpy(row->text, GetText(kNoNameText), sizeof row->text - 1);
    }
    return row;
}

// Field number, entry, contact number and date together identify a reminder. Text and owner are
// not compared, since the rows of one load all belong to one user.
bool SameReminder(const EntryTaskNode& row, const TaskRecord& task)
{
    return row.kind == kEntryTaskReminderKind && row.fieldNumber == TaskFieldNumber(const_cast<TaskRecord&>(task)) &&
           row.contactNumber == task.entry.Contact_Number &&
           strncasecmp(row.entryId, task.entry.IDentification, sizeof task.entry.IDentification) == 0 &&
           CompareDates(row.date, task.taskDateValue) == 0;
}

unsigned UserRights()
{
    // The rights word comes through a replaceable hook; while none is set the user counts as
    // having no rights, which is the stricter answer.
    const auto& rights = GetFrameworkSeams().rightsWord;
    return rights ? rights(0) : 0;
}

// Whether the logged-in user may see the entry; the reserved master entry (the
// Default Entry template) reminds no one.
bool EntryShownToViewer(const EntryKey& key)
{
    if (IsReservedMasterClientId(key.IDentification)) return false;
    // Static, so the large record stays off the stack; the function must therefore not be entered
    // a second time while it is still using the record.
    static EntryRecord entry;
    std::uint32_t length = kEntryRecordSize;
    // The search key is the entry id from byte 0 and the two-byte contact number at byte 24; the
    // bytes between stay zero.
    char search[64] = {};
    std::memcpy(search, key.IDentification, sizeof key.IDentification);
    std::memcpy(search + 24, &key.Contact_Number, 2);
    // An entry that cannot be read counts as hidden, so no reminder is made for it.
    if (GetRecord(rm::kGetEqual, kEntryFile, &entry, &length, search, 0, kNoLock, MainFileTable()) != 0) return false;
    const int othersRight = static_cast<int>(UserRights() & kRightSeesOthersPrivate);
    return CanAccessOwner(kCurrentGroupTable, CurrentUserId, entry.privateFlag, entry.owner, othersRight, SecurityOn) != 0;
}

// One load for one date and user. Call Overdue, OfTheDay and Reminders in that order: Remind finds
// duplicates only among rows already collected. The class has no destructor that frees rows, so
// the caller must pass them on, and the user id must outlive the object because only its pointer
// is kept.
class DayLoad {
 public:
    DayLoad(CalendarDate date, const char* userId) : date_(date), user_(userId) {}

    // Starts at the owner's first record in key 2 and stops at another owner, the first done task
    // or the first date not before the shown one. Stopping there is right only while the key sorts
    // by owner, then taskFlag, then date.
    void Overdue()
    {
        static TaskRecord task;
        char key[64] = {};
        PutOwner(key, user_);
        std::uint32_t length = kTaskRecordSize;
        for (int status = GetRecord(rm::kGetGreaterOrEqual, kTaskFile, &task, &length, key, 2, kNoLock, MainFileTable());
             status == 0 && !Full();
             status = GetRecord(rm::kGetNext, kTaskFile, &task, &length, key, 2, kNoLock, MainFileTable())) {
            // The length is passed by pointer and can come back as the size of the record just
            // read, so it is set to the full buffer size before the next read.
            length = kTaskRecordSize;
            if (!SameOwner(task.owner, user_) || task.taskFlag != 0 || CompareDates(task.taskDateValue, date_) >= 0)
                break;
            Add(task, key, 2);
        }
    }

    // Key 0 is entered at owner and date, so the loop can stop at the first record that differs in
    // either. Done tasks are listed too. Overdue takes only earlier dates, so the two walks cannot
    // give the same task twice.
    void OfTheDay()
    {
        static TaskRecord task;
        char key[64] = {};
        PutOwner(key, user_);
        PutDate(key + kOwnerFieldSize, date_);
        std::uint32_t length = kTaskRecordSize;
        for (int status = GetRecord(rm::kGetGreaterOrEqual, kTaskFile, &task, &length, key, 0, kNoLock, MainFileTable());
             status == 0 && !Full();
             status = GetRecord(rm::kGetNext, kTaskFile, &task, &length, key, 0, kNoLock, MainFileTable())) {
            length = kTaskRecordSize;
            if (!SameOwner(task.owner, user_) || CompareDates(task.taskDateValue, date_) != 0) break;
            Add(task, key, 0);
        }
    }

    void Reminders()
    {
        // The field files come with the Hotlist's file set; a view without them
        // shows the tasks alone.
        const FileTable& table = MainFileTable();
        if (table[kDefinitionFile].openCount <= 0 || table[kFieldValueFile].openCount <= 0) return;
        ForEachReminderField([this](const DefinitionRecord& definition, bool annual) {
            if (Full()) return false;
            ValuesOf(definition, annual);
            return true;
        });
    }

    bool Full() const { return static_cast<int>(rows_.size()) >= kDayTaskPaneMaxRows; }
    std::vector<EntryTaskNode*>& Rows() { return rows_; }

 private:
    // Must run while the record just read is still the current one of the key, because its
    // position is asked for here. TaskRow reads from TaskBuffer, so the record is copied there
    // first. Records marked with kTaskReminderMarker get no row.
    void Add(const TaskRecord& task, char* key, int keyNumber)
    {
        if (task.word54 == kTaskReminderMarker) return;
        std::int32_t position = 0;
        std::uint32_t length = sizeof position;
        GetRecordPosition(kTaskFile, &position, &length, key, keyNumber, MainFileTable());
        TaskBufferCopy kept;
        TaskBuffer = task;
        if (EntryTaskNode* row = TaskRow(position)) rows_.push_back(row);
    }

    // An annual field's values of the shown month and day (key 5; in a year
    // without 29 February that day's values fall on the 28th), a dated field's of
    // the shown date (key 3).
    void ValuesOf(const DefinitionRecord& definition, bool annual)
    {
        static FieldValueRecord value;
        char key[80] = {};
        std::memcpy(key, &definition.fieldNumber, 2);
        const int keyNumber = annual ? 5 : 3;
        if (annual) {
            // Month in the high byte and day in the low byte make the number rise through the
            // year: 14 March is 3 * 256 + 14 = 782, and 1 April is 1025.
            const std::uint16_t monthDay = static_cast<std::uint16_t>(date_.month << 8 | date_.day);
            std::memcpy(key + 2, &monthDay, 2);
        } else {
            PutDate(key + 2, date_);
        }
        std::uint32_t length = kFieldValueRecordSize;
        for (int status = GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &value, &length, key, keyNumber, kNoLock,
                                    MainFileTable());
             status == 0 && !Full();
             status = GetRecord(rm::kGetNext, kFieldValueFile, &value, &length, key, keyNumber, kNoLock,
                                MainFileTable())) {
            length = kFieldValueRecordSize;
            // The key search gives the next higher record when there is no exact match, which may
            // already belong to another field.
            if (value.fieldNumber != definition.fieldNumber) break;
            const CalendarDate stored = value.dateMemory;
            if (!annual) {
                if (CompareDates(stored, date_) != 0) break;
                Remind(definition, value, stored);
                continue;
            }
            if (stored.month != date_.month) break;
            // For 28 February 2023 the walk starts at 28 and goes on to a value of 29 February,
            // which becomes the 28th and matches. In 2024 the same value stays on the 29th,
            // differs from the shown 28th and ends the walk.
            const CalendarDate day = AnnualDateInYear(stored, date_.year);
            if (CompareDates(day, date_) != 0) {
                if (stored.day < date_.day) continue;
                break;
            }
            Remind(definition, value, day);
        }
    }

    // Showing a day can write to the task file: a field value without a matching row is inserted
    // as a new task record, and its row is made only after the insert succeeded. For annual
    // values, day is the date in the shown year, not the stored one.
    void Remind(const DefinitionRecord& definition, const FieldValueRecord& value, CalendarDate day)
    {
        // The task goes into the shown user's list, but the pane shows the entry's
        // name to whoever looks at it.
        if (!EntryShownToViewer(value.entry)) return;
        TaskBufferCopy kept;
        InitTaskRecord(&TaskBuffer);
        PutOwner(TaskBuffer.owner, user_);
        char name[kDefinitionNameLength + 1] = {};
        std::memcpy(name, definition.name, std::min(sizeof name - 1, sizeof definition.name));
        std::strncpy(TaskBuffer.text, name, sizeof TaskBuffer.text - 1);
        TaskBuffer.entry = value.entry;
        TaskKindOf(TaskBuffer) = kTaskReminder;
        TaskFieldNumber(TaskBuffer) = definition.fieldNumber;
        TaskBuffer.taskDateValue = TaskBuffer.secondDateValue = day;
        // A reminder made by an earlier load was read back by OfTheDay and is found here; without
        // this test a reload would insert it again.
        for (const EntryTaskNode* row : rows_)
            if (SameReminder(*row, TaskBuffer)) return;
        if (InsertTaskBuffer() != 0) return;
        std::uint32_t position = 0;
        // Asked for right after the insert, while the new record is the current one in the task
        // file.
        CurrentTaskPosition(&position);
        if (EntryTaskNode* row = TaskRow(static_cast<std::int32_t>(position))) rows_.push_back(row);
    }

    CalendarDate date_;
    const char* user_;
    std::vector<EntryTaskNode*> rows_;
};

// Orders by date, time, text and entry id, with the record position as the last resort, so two
// tasks that look alike keep the same order from one sort to the next. Untimed tasks hold 0:00 and
// so come before the timed ones of their day.
int CompareDayTasks(const ItemNode* a, const ItemNode* b)
{
    const EntryTaskNode* x = EntryTaskRow(a);
    const EntryTaskNode* y = EntryTaskRow(b);
    // Nodes without a task row sort before those with one, and two such nodes are equal.
    if (!x || !y) return x ? 1 : (y ? -1 : 0);
    if (const int d = CompareDates(x->date, y->date)) return d;
    if (const int t = CompareClockTimes(x->time, y->time)) return t;
    if (const int n = CollateCompare(x->text, y->text)) return n;
    if (const int e = CollateCompare(x->entryId, y->entryId)) return e;
    // Two comparisons give -1, 0 or 1 without the overflow that subtracting two 32-bit positions
    // could cause.
    return (x->position > y->position) - (x->position < y->position);
}

// Gives the text that typing in the list is matched against, following the start of the painted
// row: the date, plus the time if set, while overdue tasks are listed; otherwise the time and task
// text, or the text alone. A time of exactly 0:00 counts as no time.
std::string RowText(const EntryTaskNode& row)
{
    char time[kDateTextSize] = {};
    const bool timed = row.time.hour != 0 || row.time.minute != 0;
    if (ShowOverdueTasks()) {
        char date[kDateTextSize] = {};
        FormatDateText(date, row.date.year, row.date.month, row.date.day, 1);
        std::string text = date;
        if (timed) {
            FormatTimeText(time, row.time.hour, row.time.minute, row.time.second, 1);
            text += std::string(" ") + time;
        }
        return text;
    }
    if (!timed) return row.text;
    FormatTimeText(time, row.time.hour, row.time.minute, row.time.second, 0);
    return std::string(time) + " " + row.text;
}

int DayTaskRowText(const ItemNode* node, const char* text, int length, int phase)
{
    const EntryTaskNode* row = EntryTaskRow(node);
    if (!row) return 1;
    const std::string own = RowText(*row);
    (void)phase;
    // Only the first length characters count, so a row matches as soon as its beginning agrees
    // with what was typed.
    return CollateCompareN(own.c_str(), text, length);
}

// Fills the row from the top, one text line at a time, for as long as its height allows: the date
// if overdue tasks are listed, then time and text, then icons with the entry's name over whatever
// height is left.
void PaintDayTaskRow(HWND list, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height, int lineHeight,
                     const ListColumn* columns, int)
{
    const EntryTaskNode* row = EntryTaskRow(node);
    if (!row || lineHeight <= 0) return;
    const int right = (columns ? columns[0].rightEdgePx : 40) + xOffset;
    const int bitmapHeight = std::min(lineHeight, height);
    HBITMAP alarm = LoadBitmap(nullptr, ResourceId::Named("ALARM"));
    HBITMAP check = LoadBitmap(nullptr, ResourceId::Named("CHECK"));
    // The widest of the three bitmaps sets the column, so texts start at the same place whether a
    // row has a check mark, an icon or neither.
    const int iconColumn = std::max({FittedBitmapWidth(GetListBitmap(1), bitmapHeight),
                                     FittedBitmapWidth(alarm, bitmapHeight), FittedBitmapWidth(check, bitmapHeight)});
    RECT area{xOffset + iconColumn + charWidth + 8, y, right - 2, y + height};
    if (row->done && iconColumn < right - 2) DrawFittedBitmap(dc, check, xOffset + charWidth + 4, y, bitmapHeight, right);
    if (area.right > area.left) {
        // With a row 32 pixels high and lines of 16 there are two lines. They hold text and name
        // normally, but date and text when overdue tasks are listed, and then the name is dropped.
        int lines = height / lineHeight;
        int top = y;
        char text[kDateTextSize] = {};
        if (ShowOverdueTasks() && lines > 0) {
            FormatDateText(text, row->date.year, row->date.month, row->date.day, 1);
            RECT line{area.left, top, area.right, top + lineHeight};
            DrawText(dc, text, -1, &line, DT_NOPREFIX | DT_SINGLELINE);
            top += lineHeight;
            --lines;
        }
        if (lines > 0) {
            RECT line{area.left, top, area.right, top + lineHeight};
            if (row->time.hour != 0 || row->time.minute != 0) {
                FormatTimeText(text, row->time.hour, row->time.minute, row->time.second, 0);
                SIZE box{};
                // The time cell takes the width of a sample text rather than of the actual time,
                // so the task texts of timed rows line up.
                GetTextExtentPoint32(dc, "22:22 ", 6, &box);
                RECT cell{line.left, line.top, std::min(line.right, line.left + static_cast<int>(box.cx)), line.bottom};
                DrawText(dc, text, -1, &cell, DT_NOPREFIX | DT_SINGLELINE);
                line.left = cell.right;
            }
            DrawText(dc, row->text, -1, &line, DT_NOPREFIX | DT_SINGLELINE);
            top += lineHeight;
            --lines;
        }
        if (lines > 0) {
            HBITMAP icon = row->icon > 0 ? GetListBitmap(row->icon) : nullptr;
            if (icon) DrawFittedBitmap(dc, icon, xOffset + charWidth + 4, top, bitmapHeight, right);
            if (row->alarm == 1) DrawFittedBitmap(dc, alarm, area.left, top, bitmapHeight, area.right);
            RECT rest{area.left + (icon && row->alarm == 1 ? iconColumn : 0), top, area.right, y + height};
            DrawText(dc, row->nameLine, -1, &rest, DT_NOPREFIX | DT_WORDBREAK);
        }
    }
    (void)list;
    // Only the two bitmaps loaded in this call are deleted. Those from GetListBitmap are shared
    // and are released by the day view.
    if (alarm) DeleteObject(alarm);
    if (check) DeleteObject(check);
}

// Gives the check mark's width plus the same charWidth + 4 by which the painter indents it: a 16
// pixel mark and 8 pixel characters make 28. The arguments are ignored and the measures asked from
// the pane itself.
int DayTaskColumnOffset(int, HDC, int)
{
    if (!pane) return 0;
    const int charWidth = static_cast<int>(SendMessage(pane, kHostCharWidth, 0, 0));
    const int lineHeight = static_cast<int>(SendMessage(pane, kHostLineHeight, 0, 0));
    HBITMAP check = LoadBitmap(nullptr, ResourceId::Named("CHECK"));
    const int width = FittedBitmapWidth(check, lineHeight);
    if (check) DeleteObject(check);
    return width + charWidth + 4;
}

int PaneListEvent(int code, ItemNode**, HWND list, std::intptr_t arg1, std::intptr_t, void*)
{
    // The event names the inner list, but the task commands send their messages to the list host,
    // which is its parent.
    return DayTaskPaneEventProc(code, GetParent(list), arg1);
}

void Redraw(HWND host)
{
    SendMessage(host, kHostShowFromCurrent, 0, 0);
    SendMessage(host, kHostSort, 0, 0);
    SendMessage(host, kHostShowFromCurrent, 0, 0);
}

const EntryTaskNode* RowAt(HWND host, int index)
{
    const LRESULT data = SendMessage(host, kHostDataAt, static_cast<WPARAM>(index), 0);
    // Both -1 and 0 mean that there is no row at the index.
    return data == -1 || data == 0 ? nullptr : reinterpret_cast<const EntryTaskNode*>(data);
}

// The rows an operation works on: the marked ones, else the current one.
std::vector<int> RowsToWork(HWND host)
{
    std::vector<int> rows;
    const int count = static_cast<int>(SendMessage(host, kHostCount, 0, 0));
    // Indexes come out in rising order. DeleteDayTasks has to reverse them, and an empty list
    // gives no index at all.
    if (SendMessage(host, kHostMarkedCount, 0, 0) > 0) {
        for (int i = 0; i < count; ++i)
            if (SendMessage(host, kHostIsMarked, static_cast<WPARAM>(i), 0) == 1) rows.push_back(i);
    } else if (count > 0) {
        rows.push_back(static_cast<int>(SendMessage(host, kHostCurrentPosition, 0, 0)));
    }
    return rows;
}

// Whether a task in TaskBuffer belongs in the pane of the shown day.
bool BelongsToPane(const TaskRecord& task)
{
    const int compared = CompareDates(task.taskDateValue, Calendar().currentDate);
    // With 10 May shown, a task of 10 May belongs whether done or not. One of 8 May belongs only
    // while it is undone and overdue tasks are asked for, and one of 12 May does not.
    return compared == 0 || (ShowOverdueTasks() && task.taskFlag == 0 && compared < 0);
}

}  // namespace

bool ShowOverdueTasks() { return UserRecordBuffer.user.words1548[kOverdueSettingIndex] == 1; }

HWND DayTaskPaneWindow() { return pane; }
void ForgetDayTaskPane() { pane = HWND(); }

HWND CreateDayTaskPane(HWND dayView)
{
    if (!RegisterListHostClass()) return HWND();
    // Created without a size; the day view gives it one when it lays out its panes. The handle is
    // stored before the setup because the column offset hook and RefreshCalendarView work from it.
    pane = CreateWindowEx(0, kListHostClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0, dayView,
                          kDayTaskPaneId);
    if (!pane) return HWND();
    SetUpDayTaskPane(pane, false);
    RefreshCalendarView(0);
    return pane;
}

// Called once with again false to install the callbacks and the column, and later with again true
// whenever the day list changes its look. The fonts and colours can be copied only while the day
// list exists, so that list has to be created before the pane.
void SetUpDayTaskPane(HWND host, bool again)
{
    if (!host) return;
    if (!again) {
        SendMessage(host, kHostSetEventProc, 0, reinterpret_cast<LPARAM>(&PaneListEvent));
        SendMessage(host, kHostSetRowPainter, 0, reinterpret_cast<LPARAM>(&PaintDayTaskRow));
        SendMessage(host, kHostSetCompare, 0, reinterpret_cast<LPARAM>(&CompareDayTasks));
        SendMessage(host, kHostSetTypeAheadCompare, 0, reinterpret_cast<LPARAM>(&DayTaskRowText));
        SendMessage(host, kHostSetRightClickHandler, 0, reinterpret_cast<LPARAM>(&ShowListPopupMenu));
        SendMessage(host, kHostSetColumnOffsetHook, 0, reinterpret_cast<LPARAM>(&DayTaskColumnOffset));
        SendMessage(host, kHostSetOptions, 0, static_cast<LPARAM>(kPaneOptions));
        SendMessage(host, kHostSetColumnCount, 1, 0);
    }
    // The pane looks like the day list beside it.
    if (HWND dayList = DayListWindow()) {
        // The face comes into a buffer of ours; size and style as values.
        char face[40] = {};
        for (int item : kFontItems) {
            // For item 0 the value passed in is the address of face, for the others a plain number
            // filled in by the call; the result goes on to the host unchanged.
            std::intptr_t value = item == 0 ? reinterpret_cast<std::intptr_t>(face) : 0;
            if (GetListWindowProperty(dayList, item, 0, &value)) SendMessage(host, kHostSetProperty2, item, value);
        }
        for (int item : kColourItems) {
            std::intptr_t value = 0;
            if (GetListWindowProperty(dayList, item, 0, &value)) SendMessage(host, kHostSetProperty, item, value);
        }
        // The copied properties are followed by a rebuild of font and brushes, so that the host
        // draws with the new values.
        SendMessage(host, kHostRebuildFont, 0, 0);
        SendMessage(host, kHostRebuildBrushes, 0, 0);
        SendMessage(host, kHostSetRowLines, static_cast<WPARAM>(std::max(1, GetListRowLines(dayList))), 0);
    }
    if (!again) {
        HWND list = GetFirstChildWindow(host);
        if (list) {
            CreateListGridPen(list, PS_SOLID);
            RECT client{};
            GetClientRect(host, &client);
            const int charWidth = std::max(1, GetListCharWidth(list));
            // The edge is counted in characters: a client width of 238 and 8 pixel characters give
            // 200 / 8 = 25. A pane just created has no width, so the result is negative and is
            // raised to 1.
            const int edge = std::max(1, static_cast<int>(client.right - client.left - 16 - 22) / charWidth);
            DefineListColumn(list, 0, edge, kHeadingColour, GetText(kHeadingText), kHeadingFlags, nullptr);
            SetListWindowDrawFlag(list, 1, false);
        }
    }
}

// The load works on the shared item list, so the current one is pushed before and popped after it;
// if the push fails, the pane stays as it is. With post set, the work waits until the caller has
// returned to the message loop.
void RefreshCalendarView(int post)
{
    if (!pane) return;
    if (post) {
        if (IsWindow(Calendar().viewWindow)) PostMessage(Calendar().viewWindow, WM_CALENDAR_REFRESH_VIEW, 0, 0);
        return;
    }
    if (!PushItemList()) return;
    LoadDayTasks(pane, Calendar().currentDate, Calendar().userId);
    if (!PopItemList()) ReportError(kPopFailed, 0, 1);
    InvalidateRect(pane, nullptr, true);
}

// Replaces all rows. When the task file is not open the pane is left empty and the result is 0.
// Overdue tasks come first, so they are the last to be cut off by the row limit.
int LoadDayTasks(HWND host, CalendarDate date, const char* userId)
{
    // Has to be read before the rows are cleared, as it is used below to put the user back near
    // the same place.
    int remembered = static_cast<int>(SendMessage(host, kHostCurrentPosition2, 0, 0));
    if (remembered < 0) remembered = 0;
    SendMessage(host, kHostFreeAll, 0, 0);
    // The tasks come with the Hotlist's file set, which the calendar opens.
    if (MainFileTable()[kTaskFile].openCount <= 0) return 0;
    WaitCursorOn();
    DayLoad load(date, userId);
    if (ShowOverdueTasks()) load.Overdue();
    if (!load.Full()) load.OfTheDay();
    if (!load.Full()) load.Reminders();
    // Appending passes the row to the list host; from here on its messages are used to reach and
    // delete it.
    for (EntryTaskNode* row : load.Rows())
        if (SendMessage(host, kHostAppend, 0, reinterpret_cast<LPARAM>(row)) < 0) break;
    const int count = static_cast<int>(SendMessage(host, kHostCount, 0, 0));
    if (load.Full()) ShowInfoMessage(kFullPaneText, count);
    SendMessage(host, kHostSort, 0, 0);
    // The old position is cut to the last row: position 7 in a list that now has 5 rows becomes 4.
    // An empty list gets -1.
    SendMessage(host, kHostShowAt2, static_cast<WPARAM>(count == 0 ? -1 : std::min(remembered, count - 1)), 0);
    WaitCursorOff();
    return count;
}

int DayTaskPaneEventProc(int code, HWND host, std::intptr_t)
{
    switch (code & 0xFFFF) {
    case kListEventNew:
    case kListEventDrop: NewDayTask(host, code & 0xFFFF); break;
    case kListEventCommand4: DeleteDayTasks(host); break;
    case kListEventOpen: EditDayTask(host); break;
    case kListEventPrint:
        // Prints the appointments' list, not the tasks; without a day list nothing is printed.
        if (DayListWindow()) PrintDayList(DayListWindow());
        break;
    case kListEventCtrlLeft:
    case kListEventCtrlRight: {
        // The shared date is changed in place, but the reload is only posted. It replaces the rows
        // of the list that sent this event, so it must run after the event has returned.
        CalendarDate& d = Calendar().currentDate;
        if ((code & 0xFFFF) == kListEventCtrlLeft) StepBackOneDay(&d.day, &d.month, &d.year);
        else StepForwardOneDay(&d.day, &d.month, &d.year);
        if (IsWindow(Calendar().viewWindow)) PostMessage(Calendar().viewWindow, WM_CALENDAR_RELOAD, 0, 0);
        break;
    }
    default: break;
    }
    return -1;
}

// Both task dates start as the shown day, and the owner is the shown user, who need not be the one
// logged in. A result other than 1 from the dialog leaves the task file untouched.
void NewDayTask(HWND host, int mode)
{
    InitTaskRecord(&TaskBuffer);
    PutOwner(TaskBuffer.owner, Calendar().userId);
    TaskBuffer.taskDateValue = TaskBuffer.secondDateValue = Calendar().currentDate;
    if (RunTaskDialog(GetParent(host), mode == kListEventDrop ? kTaskDialogNewForEntry : kTaskDialogNew, false, false,
                      false) != 1) {
        Redraw(host);
        return;
    }
    if (InsertTaskBuffer() != 0) return;
    if (TaskHasEntry(TaskBuffer))
        TouchEntryRecord(kEntryChangeTaskAdded, TaskBuffer.entry.IDentification, TaskBuffer.entry.Contact_Number, 0);
    std::uint32_t position = 0;
    CurrentTaskPosition(&position);
    AddNewTaskToHotlist(static_cast<std::int32_t>(position));
    // The user may have changed the date in the dialog. The task is then stored and given to the
    // Hotlist, but gets no row here.
    if (!BelongsToPane(TaskBuffer)) return;
    EntryTaskNode* row = TaskRow(static_cast<std::int32_t>(position));
    if (!row) return;
    const LRESULT index = SendMessage(host, kHostAppend, 0, reinterpret_cast<LPARAM>(row));
    SendMessage(host, kHostShowFromCurrent, 0, 0);
    if (index >= 0) SendMessage(host, kHostShowAt, static_cast<WPARAM>(index), 0);
    SendMessage(host, kHostSort, 0, 0);
    SendMessage(host, kHostShowFromCurrent, 0, 0);
}

// The record stays locked while the dialog is open. A row whose record is gone is taken out of the
// pane; a cancelled dialog or a failed update leaves row and Hotlist as they were.
void EditDayTask(HWND host)
{
    const int count = static_cast<int>(SendMessage(host, kHostCount, 0, 0));
    const int index = static_cast<int>(SendMessage(host, kHostCurrentPosition, 0, 0));
    const EntryTaskNode* row = count > 0 ? RowAt(host, index) : nullptr;
    bool completedNow = false;
    std::int32_t position = 0;
    if (row) {
        // Copied out of the row, because the row may be deleted below while its position is still
        // needed for the Hotlist and the follow-up question.
        position = row->position;
        const int status = ReadTaskAt(static_cast<std::uint32_t>(position), kLockNoWait);
        if (status == 43 || status == 82) {
            ShowInfoMessage(kRecordGoneMessage);
            SendMessage(host, kHostDeleteAt, static_cast<WPARAM>(index), 0);
            Redraw(host);
        } else if (status != 0) {
            ShowInfoMessage(kRecordUnreadableMessage);
        } else {
            const bool wasDone = TaskBuffer.taskFlag != 0;
            if (RunTaskDialog(GetParent(host), kTaskDialogEdit, false, false, false) == 1 && UpdateTaskBuffer() == 0) {
                completedNow = !wasDone && TaskBuffer.taskFlag != 0;
                if (BelongsToPane(TaskBuffer)) {
                    EntryTaskNode* target = const_cast<EntryTaskNode*>(row);
                    // Refills the existing node in place from TaskBuffer instead of replacing it,
                    // so it keeps its place in the list; the position is then set again.
                    MakeEntryTaskNode(target, TaskKindOf(TaskBuffer), false);
                    target->position = position;
                    if (!target->text[0]) std::strncpy(target->text, GetText(kNoNameText), sizeof target->text - 1);
                } else {
                    SendMessage(host, kHostDeleteAt, static_cast<WPARAM>(index), 0);
                }
                UpdateHotlistTask(kHotlistRowRebuild, position);
                Redraw(host);
            }
        }
    }
    // Reached on every path, and before the follow-up question, so that no task stays locked while
    // the user decides.
    UnlockAllTasks();
    if (completedNow) {
        bool stop = false;
        if (AskScheduleFollowUpTask(GetParent(host), HWND(), HWND(), true, false, static_cast<std::uint32_t>(position),
                                    &stop))
            RefreshCalendarView(0);
    }
}

// Scope 0 cancels and 2 deletes the records. With another scope only the rows go, and the tasks
// can return at the next load because their records remain.
void DeleteDayTasks(HWND host)
{
    const int scope = AskDeleteScope(GetParent(host));
    if (scope == 0) return;
    const bool deleteRecords = scope == 2;
    const bool deleteFieldValues = DeletesReminderFieldValues();
    bool valueDeleted = false;
    std::vector<int> rows = RowsToWork(host);
    // From the last row back, so that the indexes of those still to come stay.
    std::sort(rows.rbegin(), rows.rend());
    for (int index : rows) {
        const EntryTaskNode* row = RowAt(host, index);
        if (!row) continue;
        const int status = ReadTaskAt(static_cast<std::uint32_t>(row->position), kLockNoWait);
        // Stops at the first locked task, leaving it and the rows above it in the pane; rows
        // already handled below it stay deleted.
        if (Locked(status)) break;
        if (status == 0 && deleteRecords) {
            DeleteTaskBuffer();
            UpdateHotlistTask(kHotlistRowRemove, row->position);
            // While the field value exists, a later load of that day finds no matching row and can
            // make the reminder again, so the value is deleted too if the user's setting asks for
            // it.
            if (row->kind == kEntryTaskReminderKind && deleteFieldValues) {
                if (DeleteEntryReminderFieldValue(*row) == 0) valueDeleted = true;
            }
        }
        SendMessage(host, kHostDeleteAt, static_cast<WPARAM>(index), 0);
    }
    UnlockAllTasks();
    (void)valueDeleted;
    Redraw(host);
}

// Rows already done, or without a record position, are passed over. A locked task ends the run,
// while a missing or unreadable one is reported and the next is tried.
void CompleteMarkedTasks(HWND host)
{
    bool reload = false;
    bool stop = false;
    const std::vector<int> rows = RowsToWork(host);
    const bool several = rows.size() > 1;
    for (int index : rows) {
        EntryTaskNode* row = const_cast<EntryTaskNode*>(RowAt(host, index));
        if (!row || row->position == 0 || row->done) continue;
        const int status = ReadTaskAt(static_cast<std::uint32_t>(row->position), kLockNoWait);
        if (Locked(status)) break;
        if (status != 0) {
            // The Hotlist's rule: a record that was not written is not shown done.
            ShowInfoMessage(status == 43 || status == 82 ? kRecordGoneMessage : kRecordUnreadableMessage);
            continue;
        }
        const bool newly = CompleteTaskBuffer(row->text);
        if (newly) row->alarm = 0;
        // An overdue task that is now done no longer belongs in the pane, which takes a reload. A
        // task of the shown day stays listed, now with its check mark.
        if (ShowOverdueTasks() && CompareDates(TaskBuffer.taskDateValue, Calendar().currentDate) != 0) reload = true;
        if (newly) {
            UpdateHotlistTask(kHotlistRowRebuild, row->position);
            // stop is declared outside the loop and passed each time, so what one question leaves
            // in it is there for the next.
            if (AskScheduleFollowUpTask(GetParent(host), HWND(), HWND(), true, several,
                                        static_cast<std::uint32_t>(row->position), &stop))
                reload = true;
        }
        row->done = 1;
    }
    // The reload is posted and comes after this function has finished with its rows.
    if (reload) RefreshCalendarView(1);
    else Redraw(host);
}
