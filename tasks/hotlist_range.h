#pragma once
// The date range the Hotlist lists, and the loader that finds the range's tasks,
// appointments and reminders in idle time with a record context of its own.
//
// The loader's passes: the uncompleted tasks before the range (with include
// overdue), the tasks of the range, the appointments of the range (with include
// overdue from the reminder marker's date on), and the dates of user-defined date
// fields marked for the Hotlist, which become reminder tasks (kind 3) that are
// stored in the task file once, so a later build lists them as tasks. Every pass
// lists only the current user's own records.

#include <cstdint>
#include <vector>

#include "core/date_time.h"
#include "framework/record_list_loader.h"
#include "platform/ui/window_handle.h"

// Range kinds, in the order of the view bar's filter combo.
enum HotlistRangeKind : int {
    kRangeToday = 0,
    kRangeTomorrow = 1,
    kRangeYesterday = 2,
    kRangeThisWeek = 3,
    kRangeNextWeek = 4,
    kRangeCustom = 5,
};

struct HotlistRange {
    CalendarDate from{};
    CalendarDate to{};
    CalendarDate scanFrom{};  // overdue appointments are listed from here on
    std::int32_t markerPosition = 0;
    std::int32_t kind = kRangeToday;
    std::int32_t includeOverdue = 0;
    std::int32_t noInsert = 0;  // reminder tasks listed but not stored
    char textFilter[120] = {};
};

// The program's range, and the two flags of the first build and of a
// synchronous start (both set at start).
HotlistRange& CurrentHotlistRange();
bool& HotlistFirstBuild();
bool& HotlistSynchronousStart();
// The range of a program's first build: today, include overdue, inserting.
void ResetHotlistRange();

// The first and last day of a range kind 0-4 for the given today; weeks run from
// Monday to Sunday.
void ComputeHotlistRange(int kind, CalendarDate today, CalendarDate* from, CalendarDate* to);
// The days of [from, to] on which a user-defined date value falls: an annual
// value once in every year of the range whose day lies inside it, a dated value
// when it lies inside.
std::vector<CalendarDate> ReminderDatesInRange(CalendarDate value, bool annual, CalendarDate from, CalendarDate to);

// Commands of the range.
inline constexpr int kBuildHotlistCommand = 33230;
inline constexpr int kRefreshHotlistCommand = 33231;
inline constexpr int kFirstRangeCommand = 10328;  // to 10332: kinds 0-4
inline constexpr int kLastRangeCommand = 10332;

class HotlistRangeLoader : public RecordListLoader {
public:
    HotlistRangeLoader(HWND list, int command, const HotlistRange& range, bool noDialog);
    ~HotlistRangeLoader() override;

    // With a target (or stop) the rows gathered so far are dropped and the build
    // counts as stopped; a build that was not stopped keeps the reminder marker.
    void FillHook(ItemListState* state, std::intptr_t argument) override;
    const HotlistRange& Range() const { return range_; }
    bool Stopped() const { return stopped_; }
    // Reads the whole range into the current list at once, without a window, a
    // dialog or stored reminders; 1 when everything was read.
    int ReadAll(bool withTasks);

protected:
    void Prepare() override;
    int OpenFiles() override;
    void CloseFiles() override;
    int IsAlreadyListed(ItemNode* node) override;
    void ReadBatch(int readMode) override;

private:
    enum class Pass { kOverdueTasks, kRangeTasks, kAppointments, kReminders, kDone };
    void StartTaskPass(bool overdue);
    void StepTasks();
    void StepAppointments();
    void StepReminders();
    bool NextDefinition(bool first);
    void StartValueScan();
    void AddReminderTasks(CalendarDate valueDate);
    bool ReminderPresent(const struct TaskRecord& task);
    void EmptyWindowList();
    void WriteMarker();
    int NextStatus(int status);

    int command_;
    HotlistRange range_;
    bool noDialog_;
    bool built_ = false;
    bool stopped_ = false;
    bool userLocked_ = false;
    Pass pass_ = Pass::kDone;
    int taskStatus_ = 9;
    bool appointmentStart_ = true;
    bool definitionStarted_ = false;
    bool annual_ = false;
    std::uint16_t definitionNumber_ = 0;
    char definitionName_[32] = {};
    char taskKey_[64] = {};
    char appointmentKey_[64] = {};
    char definitionKey_[64] = {};
    char valueKey_[80] = {};
    int valueKeyNumber_ = 3;
};

// The loader of the running build; null when none runs.
HotlistRangeLoader* GetHotlistLoader();
// Ends a running build (its rows go into the window when target is null) and
// forgets it.
void EndHotlistLoader(ItemListState* target);
// Starts a build of the range on the list: a running one ends first, keeping
// its rows. Start's answer: -1 when the date-range dialog was cancelled.
int StartHotlistLoader(HWND list, int command, const HotlistRange& range, bool noDialog, bool synchronous);
// The range commands 33230, 33231 and 10328-10332 on the list.
int RunHotlistRangeCommand(HWND list, int command);
// The idle step: 1 while the build has more to do; at its end the rows go into
// the window, the loader is freed and the title updated.
int FreeHotlistLoader(int kind);

// The date-range dialog on the program's range; 1 OK (the range is Custom then),
// 0 cancelled. Tests put their own answer here; null runs the screen.
using HotlistRangeDialogRunner = int (*)(HWND owner, HotlistRange* range);
void SetHotlistRangeDialogRunner(HotlistRangeDialogRunner runner);
int RunHotlistRangeDialog(HWND owner, HotlistRange* range);

// The rows of the range for the automation layer, into numbered item-list slot 0:
// the user's appointments, then (with tasks) the tasks and reminders; reminders
// are not stored. 1 when everything was read.
int BuildHotlistForRange(bool withTasks, CalendarDate from, CalendarDate to);
