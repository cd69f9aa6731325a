/*
 * Builds a small, fixed world for the note tests: two data files with known entries and notes, a
 * frozen clock, a known user, and rights and message-box answers that a test can change while it
 * runs. SetUp opens the files, adds the entries and then the notes; a test calls MakeBook for the
 * windows, LoadAll to run a loader to its end and RowTexts to read what a list shows. Much of this
 * is global state of the program, so TearDown puts back the user, clock, dialogs and message sink
 * it replaced.
 */
#pragma once
// A folder whose notes file holds notes of several dates, types, contacts and
// owners for two entries, a stand-in Address Book whose list holds those entries,
// and a host for the notes pane. Today is Monday 14 December 2026 (UTC).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "addressbook/windows/entry_notes_loader.h"
#include "addressbook/windows/notes_pane.h"
#include "core/date_time.h"
#include "core/fields/date_text.h"
#include "core/fields/tests/program_dates.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/tests/records_fixture.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/tests/loader_fixture.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"

namespace notes_test {

// One row of test data, turned into a record by MakeNote. A negative day counts in November, so
// -20 is 20 November 2026.
struct SampleNote {
    const char* entry;
    uint16_t contact;
    const char* text;
    int day;    // of December 2026, or of November for negative days
    int hour;
    uint16_t type;
    const char* user;
    uint16_t privateFlag;
};

// Monday 14 December 2026 is today.
inline const std::vector<SampleNote> kNotes = {
    {"ACME", 0, "today manual", 14, 9, 0, "ANN", 0},
    {"ACME", 0, "yesterday manual", 13, 9, 0, "ANN", 0},
    {"ACME", 0, "history today", 14, 10, 5, "ANN", 0},
    {"ACME", 1, "contact note", 14, 11, 0, "ANN", 0},
    {"ACME", 0, "last month", -20, 9, 0, "ANN", 0},
    {"ACME", 0, "bob private", 14, 8, 0, "BOB", 1},
    {"ACME", 0, "tomorrow", 15, 9, 0, "ANN", 0},
    {"OTHER", 0, "other entry", 14, 9, 0, "ANN", 0},
};

// The four low bits set. Tests take single rights away by masking, as in kAllNotesRights &
// ~kNotesRightAdd.
inline constexpr unsigned kAllNotesRights = 0xF;

class NotesTest : public records_test::RecordsTest {
 protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // A fatal assertion in a called function leaves only that function, so SetUp has to check
        // for itself and stop.
        if (HasFatalFailure()) return;
        // The program's own modules: the texts, the editor's screen and the
        // messages.
        UseProgramModules();
        if (HasFatalFailure()) return;
        previousDialogs_ = UseProgramDatesAndDialogs();
        // 14 December 2026, 10:00 UTC.
        SetClockSource([] { return int64_t{1797242400000}; });
        // CurrentUserId is a global buffer that is overwritten next, so its text is copied for
        // TearDown. As ANN, the user owns every sample note except Bob's private one.
        savedUser_ = CurrentUserId;
        CopyTextField(CurrentUserId, sizeof CurrentUserId, "ANN");
        ResetFrameworkSeams();
        // Installed after the reset, which would otherwise drop it. The lambda reads the members
        // at each call, so a test can change notesRights halfway through and the next check sees
        // it. Words other than 0 and 3 grant nothing.
        GetFrameworkSeams().rightsWord = [this](int word) {
            return word == 0 ? addressBookRights : word == 3 ? notesRights : 0u;
        };
        SecurityOn = 0;
        SetProtectOthersPrivateRecords(false);
        ASSERT_TRUE(RegisterListWindowClasses());
        WNDCLASS host;
        host.lpszClassName = "TestNotesHost";
        host.lpfnWndProc = &PlainHostProc;
        RegisterClass(host);
        ClearWindowTable();
        ResetItemList();
        for (DataFileNumber file : {kEntryFile, kNoteFile}) ASSERT_EQ(Open(file), 0);
        AddEntry("ACME", 0);
        AddEntry("ACME", 1);
        AddEntry("OTHER", 0);
        for (const SampleNote& sample : kNotes) AddNote(sample);
        // Every message box is answered at once with boxAnswer and its text is kept in boxes, so
        // no test waits for a user and questions can be counted.
        previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return boxAnswer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxAnswerSink(previousSink_);
        SetDialogResourceModule(previousDialogs_);
        // A test's editor lambda may refer to local variables of that test, so it is dropped here
        // before anything else could call it.
        SetNoteEditorRun({});
        delete top_;
        ClearWindowTable();
        ResetItemList();
        // The files are closed with Main() before the base class tears down.
        for (DataFileNumber file : {kEntryFile, kNoteFile}) CloseDataFile(file, Main());
        CopyTextField(CurrentUserId, sizeof CurrentUserId, savedUser_.c_str());
        SetClockSource({});
        ResetFrameworkSeams();
        RecordsTest::TearDown();
    }

    void AddEntry(const char* id, uint16_t contact)
    {
        static EntryRecord entry;
        InitEntryRecord(&entry);
        entry.key = MakeEntryKey(id, contact);
        // The main entry (contact 0) gets type '1', and a contact under it gets type '3'.
        entry.RecType[0] = contact ? '3' : '1';
        CopyTextField(entry.owner, sizeof entry.owner, "ANN");
        uint32_t length = kEntryRecordSize;
        char key[256] = {};
        ASSERT_EQ(InsertRecord(kEntryFile, &entry, &length, key, 0, Main()), 0);
    }
    static NoteRecord MakeNote(const SampleNote& sample)
    {
        NoteRecord note;
        InitNoteRecord(&note);
        note.entry = MakeEntryKey(sample.entry, sample.contact);
        // Day 14 gives 14 December and day -20 gives 20 November.
        note.noteDateValue = sample.day > 0 ? CalendarDate{2026, 12, sample.day} : CalendarDate{2026, 11, -sample.day};
        note.noteTimeValue = ClockTime{sample.hour, 0, 0};
        note.noteType = sample.type;
        CopyTextField(note.owner, sizeof note.owner, sample.user);
        CopyTextField(note.accessOwner, sizeof note.accessOwner, sample.user);
        note.noteFlag = sample.privateFlag;
        CopyTextField(note.text, sizeof note.text, sample.text);
        return note;
    }
    void AddNote(const SampleNote& sample)
    {
        static NoteRecord note;
        note = MakeNote(sample);
        // Notes have variable length: the fixed part plus the characters of the text, without the
        // closing zero. "today manual" is stored with kNoteTextOffset + 12 bytes.
        uint32_t length = kNoteTextOffset + static_cast<uint32_t>(std::strlen(note.text));
        char key[256] = {};
        ASSERT_EQ(InsertRecord(kNoteFile, &note, &length, key, 0, Main()), 0);
    }

    // The stand-in Address Book: its list holds ACME, ACME's contact 1 and OTHER.
    // A case that makes it again lets the previous one go with its panes and rows.
    HWND MakeBook()
    {
        // Deleting a null pointer does nothing on the first call. Later calls destroy the old
        // windows, so handles kept from before must not be used again.
        delete top_;
        top_ = new QWidget;
        top_->resize(900, 300);
        book_ = MakeStandInBook(top_, "TestNotesHost");
        notesHost_ = CreateWindowEx(0, "TestNotesHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, HWND(top_), 2);
        return book_;
    }
    void SelectBookRow(int index)
    {
        SelectStandInBookRow(book_, index);
    }
    // Steps the loader until it has read everything.
    static void LoadAll(EntryNotesLoader& loader, HWND list, HWND book, int flags)
    {
        loader.Step(list, book, flags);
        // The limit of 200 batches ends the loop if the loader never leaves the reading state, so
        // the test fails on its checks instead of hanging.
        for (int guard = 0; guard < 200 && loader.GetStatus() == kLoaderReading; ++guard) loader.LoadBatch(list);
    }
    // The note texts of the pane's rows, in list order.
    static std::vector<std::string> RowTexts(HWND list)
    {
        std::vector<std::string> texts;
        // The item list is global. Pushing it first and popping it afterwards keeps the caller's
        // list intact, and nothing is stored back because the rows are only read. The texts are
        // copied before the pop.
        PushItemList();
        LoadListWindowList(list);
        for (ItemNode* node = GetFirstItem(); node; node = node->next)
            texts.push_back(static_cast<const NoteRow*>(node->data)->text);
        PopItemList();
        return texts;
    }

    unsigned addressBookRights = kRightSeesOthersPrivate;
    unsigned notesRights = kAllNotesRights;
    std::vector<std::string> boxes;
    int boxAnswer = IDOK;
    // Parent of the book and the notes host, which Qt destroys together with it.
    QWidget* top_ = nullptr;
    HWND book_;
    HWND notesHost_;

 private:
    std::string savedUser_;
    MessageBoxAnswerSink previousSink_;
    const ResourceModule* previousDialogs_ = nullptr;
};

}  // namespace notes_test
