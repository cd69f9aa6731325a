/*
 * Puts a Hotlist in a list window over freshly filled data files and gives tests the means to
 * fill, build and read it. SetUp opens the files, adds the users and entries, creates the host and
 * its list, and enters the host in the window table, where code that looks for the open Hotlist
 * finds it. A test adds its records first, then runs Build or BuildCustom, which drive the loader
 * to its end, and reads the outcome with Rows. The current user, clock, seams and item list are
 * shared outside the class, so TearDown puts them back.
 */
#pragma once
// A folder with the users ANN and BOB, three Address Book entries and a host
// whose list is the Hotlist's (window-table slot 6). Today is Sunday 9 March 2025
// (UTC).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/task_records.h"
#include "data/tests/records_fixture.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/tests/loader_fixture.h"
#include "framework/window_table.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/dialog_builder.h"
#include "tasks/hotlist_range.h"
#include "tasks/hotlist_rows.h"
#include "tasks/hotlist_window.h"
#include "tasks/tests/task_test_records.h"

namespace hotlist_test {

using tasks_test::InsertDateValue;
using tasks_test::InsertReminderField;
using tasks_test::InsertTestAppointment;
using tasks_test::InsertTestTask;
using tasks_test::StoredReminderTasks;

// Sunday 9 March 2025, 12:00 UTC.
inline constexpr int64_t kSundayNoon = 1741521600000;

class HotlistTest : public records_test::RecordsTest {
 protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // A fatal assertion only leaves the function it stands in, so without this check the
        // set-up would go on with what the base could not finish.
        if (HasFatalFailure()) return;
        UseProgramModules();
        if (HasFatalFailure()) return;
        setenv("TZ", "UTC", 1);
        tzset();
        // The clock moves a millisecond a read, so that time stamps (which wait for
        // the next 64 ms) come.
        SetClockSource([now = kSundayNoon]() mutable { return now++; });
        ResetFrameworkSeams();
        SecurityOn = 0;
        ASSERT_TRUE(RegisterListWindowClasses());
        WNDCLASS host;
        host.lpszClassName = "TestHotlistHost";
        host.lpfnWndProc = &PlainHostProc;
        RegisterClass(host);
        ClearWindowTable();
        ResetItemList();
        InsertTestUser("ANN");
        InsertTestUser("BOB");
        std::strcpy(CurrentUserId, "ANN");
        for (DataFileNumber file : kFiles) ASSERT_EQ(Open(file), 0);
        AddEntry("ACME", "Acme Ltd");
        AddEntry("BETA", "Beta plc");
        AddEntry("GAMMA", "Gamma Inc");
        top_ = new QWidget;
        top_->resize(1000, 400);
        view_ = CreateWindowEx(0, "TestHotlistHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 900, 300, HWND(top_), 1);
        list_ = CreateHotlistList(view_);
        ASSERT_TRUE(list_);
        SetWindowTableSlot(kKindHotlist, view_);
        // Both calls return references to state that outlives a test. BuildCustom leaves the first
        // one false, so each test starts from fixed values.
        HotlistFirstBuild() = true;
        HotlistSynchronousStart() = false;
    }
    void TearDown() override
    {
        // The loader ends before its list is deleted and its files are closed; a step still
        // waiting would have neither to work on.
        EndHotlistLoader(nullptr);
        SetHotlistRangeDialogRunner(nullptr);
        ClearWindowTable();
        delete top_;
        ResetItemList();
        for (DataFileNumber file : kFiles) CloseDataFile(file, Main());
        std::strcpy(CurrentUserId, "MASTER");
        SetClockSource({});
        ResetFrameworkSeams();
        RecordsTest::TearDown();
    }

    void AddEntry(const char* id, const char* name) { RecordsTest::InsertTestEntry(id, 0, name); }
    // A task of `owner`; its record position.
    int32_t AddTask(const char* owner, const char* text, CalendarDate date, int completed = 0, const char* entry = "",
                    uint16_t kind = 0)
    {
        return InsertTestTask(owner, text, date, completed, MakeEntryKey(entry, 0), kind);
    }
    // Builds the range to the end through the idle step.
    void Build(int command)
    {
        RunHotlistRangeCommand(list_, command);
        // FreeHotlistLoader answers nonzero while work is left. The count bounds the loop, so a
        // loader that never finishes fails a test instead of hanging it.
        for (int guard = 0; guard < 10000 && FreeHotlistLoader(1); ++guard) {
        }
    }
    void BuildCustom(CalendarDate from, CalendarDate to, int includeOverdue = 0)
    {
        // Static, because the dialog runner below captures nothing and can still name it. It
        // starts from the current range, so fields not set here keep their values.
        static HotlistRange wanted;
        wanted = CurrentHotlistRange();
        wanted.from = from;
        wanted.to = to;
        wanted.includeOverdue = includeOverdue;
        HotlistFirstBuild() = false;
        SetHotlistRangeDialogRunner([](HWND, HotlistRange* range) {
            *range = wanted;
            // Set after the copy, which brings along the kind of the range that was current
            // before.
            range->kind = kRangeCustom;
            return 1;
        });
        Build(kBuildHotlistCommand);
    }
    // The rows as "date text" in list order.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        // The push sets the caller's item list aside and the pop brings it back. Nothing is
        // stored, so the sort does not reach the window's own list.
        PushItemList();
        LoadListWindowList(list_);
        SortItemList(&CompareHotlistItems);
        for (ItemNode* node = GetFirstItem(); node; node = node->next) {
            const HotlistItem* item = HotlistRow(node);
            char text[64];
            // A row of {2025, 3, 5} with the text "Birthday" becomes "2025-03-05 Birthday".
            std::snprintf(text, sizeof text, "%04d-%02d-%02d ", item->date.year, item->date.month, item->date.day);
            rows.push_back(text + std::string(item->text));
        }
        PopItemList();
        return rows;
    }
    static constexpr DataFileNumber kFiles[] = {kEntryFile, kFieldValueFile, kTaskFile, kAppointmentFile,
                                                kDefinitionFile};
    // Null until SetUp makes it, so TearDown can delete it even when SetUp stopped early.
    QWidget* top_ = nullptr;
    HWND view_;
    HWND list_;
};

}  // namespace hotlist_test
