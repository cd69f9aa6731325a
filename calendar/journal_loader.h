#pragma once
// The Journal's filters and the loader that lists the logged-in user's journal
// notes in idle time. A journal note is a note of data file 6 whose entry id is
// the user's id and whose contact number is 0. The loader reads them newest first
// through a record context of its own: one positioning read at the end of the
// filter's last day, then extended gets backwards, each keeping only the user's
// notes; reading ends at the first note outside the filter. Exactly one loader
// lives at a time.

#include <cstdint>

#include "core/date_time.h"
#include "data/note_records.h"
#include "framework/record_list_loader.h"
#include "platform/ui/window_handle.h"

// The filter commands (the view bar's combo and the ribbon) and the searches.
inline constexpr int kJournalListAll = 33130;
inline constexpr int kJournalToday = 33243;
inline constexpr int kJournalYesterday = 33245;
inline constexpr int kJournalThisWeek = 33336;
inline constexpr int kJournalThisMonth = 33337;
inline constexpr int kJournalSearchDates = 33207;
inline constexpr int kJournalSearchText = 33208;
// Routed like the filters, but it names no window of dates: the list stays.
inline constexpr int kJournalUnsetFilter = 10162;

inline constexpr int kJournalSearchTextSize = 40;

struct JournalFilter {
    enum Mode : std::int32_t { kNoLowerBound = 0, kTextSearch = 1, kDateWindow = 2 };
    std::int32_t mode = kNoLowerBound;
    CalendarDate start{};
    CalendarDate end{};
    std::int32_t noteType = 0;  // 0 all types
    char text[kJournalSearchTextSize] = {};  // empty: no search text
};

// The filter of a filter command (33130, 33243, 33245, 33336, 33337) on `today`:
// weeks run Monday to Sunday. False for any other command.
bool JournalFilterForCommand(int command, CalendarDate today, JournalFilter* filter);

// The search screens: 33207 the date range (screen 207), 33208 the text (208).
// 1 with the filter filled, 0 cancelled. Tests put their own answer here; null
// runs the screens.
using JournalSearchRunner = int (*)(HWND owner, int command, JournalFilter* filter);
void SetJournalSearchRunner(JournalSearchRunner runner);
int RunJournalSearch(HWND owner, int command, JournalFilter* filter);

class JournalLoader : public RecordListLoader {
public:
    JournalLoader(HWND list, int command);
    ~JournalLoader() override;

    int Command() const { return command_; }
    const JournalFilter& Filter() const { return journalFilter_; }
    // False when the command listed nothing new: a cancelled search or a command
    // that names no filter. The list then keeps its rows.
    bool Listing() const { return listing_; }

protected:
    void Prepare() override;
    int OpenFiles() override;
    void CloseFiles() override;
    int IsAlreadyListed(ItemNode* node) override;
    void ReadBatch(int readMode) override;

private:
    void EmptyWindowList();
    void BuildKey();
    bool BuildExtendedGet();
    // Tests one note read: false when the loading ends with it.
    bool Take(std::uint32_t position);

    int command_;
    JournalFilter journalFilter_{};
    bool listing_ = false;
    bool firstPending_ = false;
    std::uint32_t firstPosition_ = 0;
    bool ended_ = false;
    int keyNumber_ = 3;
    char key_[kNoteKeySize] = {};
    NoteRecord note_{};
};

// Opens data files 6 and 9 (the users file under its owner name) in the
// program's table: 0, or 1 with neither left open.
int OpenJournalFiles();
// Closes both; the Journal's list destroy handler.
void CloseJournalFiles(HWND list);

// Ends the running loader and forgets it: with discard 0 its pending rows go into
// the list window and the list is sorted, with 1 they are dropped.
void StopJournalLoader(int discard);
// Stops a running loader (keeping its rows) and starts one for the command on the
// list. Its status: 0 while reading goes on, -1 when nothing is to be listed.
int StartJournalLoader(HWND list, int command);
// The idle step: 1 while the loader has more to read; at its end the rows go
// into the window, the loader is freed and 0 answered (also with none).
int FreeJournalLoader(int stage);
// The running loader; null when none runs.
JournalLoader* GetJournalLoader();
