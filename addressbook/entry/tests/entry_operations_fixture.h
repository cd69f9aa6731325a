/*
 * Prepares a program folder in which operations on address book entries can run unattended, and
 * lets a test compare the data files before and after. Set-up opens the data files, fixes the
 * clock, the user's rights and the answer to message boxes; tear-down puts the replaced hooks
 * back. A test writes entries first and hangs notes, documents, tasks and the like on them by the
 * same id and contact number, runs an operation, then checks counts, single entries and the box
 * texts collected. The writing and counting helpers need the files that set-up opened.
 */
#pragma once
// Entries with every kind of dependant record, written into the fixture folder,
// counted per file, and the answers of every box a test meets.

#include <functional>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "addressbook/entry/entry_dependants.h"
#include "addressbook/list/tests/list_folder_fixture.h"
#include "core/checked_format.h"
#include "core/date_time.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/document_records.h"
#include "data/entry_record.h"
#include "data/field_values.h"
#include "data/note_records.h"
#include "data/opportunity_records.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "data/task_records.h"
#include "data/user_file_record.h"
#include "framework/framework_seams.h"
#include "platform/ui/message_box.h"

namespace list_test {

// Set-up opens these files, tear-down closes them and CountFiles reports on them, so a further
// kind of dependant record has to be added here before a count can show it.
inline constexpr DataFileNumber kOperationFiles[] = {kEntryFile,       kFieldValueFile, kNoteFile, kDocumentFile,
                                                     kAppointmentFile, kTaskFile,       kLinkFile};

// The hooks installed in set-up capture this object and read its fields at call time, so a test
// can change boxAnswer or alternateRights halfway through and the next call sees the new value.
class EntryOperationsTest : public ListFolderTest {
 protected:
    void SetUp() override
    {
        ListFolderTest::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so without this
        // check the code below would run on a folder that was not prepared.
        if (HasFatalFailure()) return;
        // The operations' messages as the program's own message file holds them.
        CloseTextStore();
        // With an error code the copy reports failure instead of throwing, and the assertion can
        // then show the system's own message.
        std::error_code copyError;
        std::filesystem::copy_file(std::string(CRV_PROGRAM_DIR) + "/" + kMessageFile, ProgramPath(kMessageFile),
                                   std::filesystem::copy_options::overwrite_existing, copyError);
        ASSERT_FALSE(copyError) << copyError.message();
        ASSERT_EQ(OpenTextStore(), 0);
        // The fixed moment below is in UTC; with another zone local times, and near midnight
        // dates, would shift with the machine running the tests.
        setenv("TZ", "UTC", 1);
        tzset();
        // 14 December 2026, 10:00 UTC.
        SetClockSource([] { return int64_t{1797242400000}; });
        // Clearing the whole user record first leaves the low eight bits of the first rights word
        // as the only rights granted in it.
        std::memset(&UserRecordBuffer, 0, sizeof UserRecordBuffer);
        UserRecordBuffer.user.rights[0] = 0x00FF;
        savedUser_ = CurrentUserId;
        for (DataFileNumber file : kOperationFiles) ASSERT_EQ(Open(file), 0) << file;
        // The rights words beyond the first reach the operations through the
        // folder's seam: of them only the alternate-address rights, all held.
        previousRights_ = GetFrameworkSeams().rightsWord;
        GetFrameworkSeams().rightsWord = [this](int word) { return word == 4 ? alternateRights : 0u; };
        // Each box is answered at once with boxAnswer and its text kept in order. The style is
        // masked down to its button type before the comparison, so an icon or default-button flag
        // does not stop an OK/Cancel box from counting as a question.
        previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text);
            if ((request.style & MB_TYPEMASK) == MB_OKCANCEL) ++questions;
            return boxAnswer;
        });
    }
    void TearDown() override
    {
        // Both hooks hold a pointer to this fixture, so they are replaced before the object goes
        // away; a later call through them would otherwise reach a destroyed test.
        SetMessageBoxAnswerSink(previousSink_);
        GetFrameworkSeams().rightsWord = previousRights_;
        for (DataFileNumber file : kOperationFiles) CloseDataFile(file, Main());
        CopyTextField(CurrentUserId, sizeof CurrentUserId, savedUser_.c_str());
        SetClockSource({});
        // The base class goes last because the lines above still use what its set-up prepared, in
        // the reverse order of SetUp.
        ListFolderTest::TearDown();
    }

    // Returns the status of the insert, 0 for success. The length is taken by value, so the call
    // below works on a local copy and callers can pass constants; the key buffer is dropped on
    // return.
    static int Insert(DataFileNumber file, void* record, uint32_t length)
    {
        uint8_t key[256] = {};
        return InsertRecord(file, record, &length, key, 0, MainFileTable());
    }

    // A company ('1'), an individual ('2'), a contact ('3', sub-kind of the
    // parent) or an alternate address ('4').
    void AddEntry(const char* id, uint16_t contact, char kind, const char* name, const char* company = "",
                  const char* owner = "MASTER", int16_t privateFlag = 0, char subKind = '1')
    {
        static EntryRecord entry;
        InitEntryRecord(&entry);
        entry.key = MakeEntryKey(id, contact);
        entry.RecType[0] = kind;
        // The sub-kind is stored for contacts only; for the kinds '1', '2' and '4' the argument is
        // ignored and the second byte stays zero.
        entry.RecType[1] = kind == '3' ? subKind : '\0';
        CopyTextField(entry.nameKind, sizeof entry.nameKind, kind == '1' ? "C" : "I");
        CopyTextField(entry.Last_Name, sizeof entry.Last_Name, name);
        CopyTextField(entry.Company, sizeof entry.Company, company);
        CopyTextField(entry.owner, sizeof entry.owner, owner);
        CopyTextField(entry.city, sizeof entry.city, "Boston");
        entry.privateFlag = privateFlag;
        // As in the other Add helpers, a failed assertion leaves just this helper: the test is
        // marked as failed, but its body goes on.
        ASSERT_EQ(Insert(kEntryFile, &entry, kEntryRecordSize), 0) << id << "/" << contact;
    }
    void AddValue(const char* id, uint16_t contact, uint16_t field, const char* text)
    {
        FieldValueRecord value;
        InitFieldValueRecord(kTextFieldValue, &value);
        value.entry = MakeEntryKey(id, contact);
        value.fieldNumber = field;
        CopyTextField(value.textValue, sizeof value.textValue, text);
        ASSERT_EQ(Insert(kFieldValueFile, &value, kFieldValueRecordSize), 0);
    }
    void AddNote(const char* id, uint16_t contact, const char* text, int day = 1, int minute = 0,
                 const char* owner = "MASTER", int16_t privateFlag = 0)
    {
        static NoteRecord note;
        InitNoteRecord(&note);
        note.entry = MakeEntryKey(id, contact);
        // Day and minute tell several notes of one entry apart: day 5 and minute 30 give 5 March
        // 2026, 09:30.
        note.noteDateValue = CalendarDate{2026, 3, day};
        note.noteTimeValue = ClockTime{9, minute, 0};
        // Written by the logged-in user, the note is the owner's.
        CopyTextField(note.accessOwner, sizeof note.accessOwner, owner);
        note.noteFlag = static_cast<uint16_t>(privateFlag);
        CopyTextField(note.text, sizeof note.text, text);
        ASSERT_EQ(Insert(kNoteFile, &note, kNoteRecordSize), 0);
    }
    // A body longer than one buffer is appended in a second chunk.
    void AddDocument(const char* id, uint16_t contact, const char* title, const std::string& body)
    {
        static DocumentRecord document;
        InitDocumentRecord(&document);
        document.entry = MakeEntryKey(id, contact);
        CopyTextField(document.title, sizeof document.title, title);
        // Only what fits into the contents buffer goes in with the insert. With a buffer of 1000
        // bytes, for instance, a body of 1500 would be split into 1000 and 500.
        const size_t first = std::min(body.size(), sizeof document.contents);
        std::memcpy(document.contents, body.data(), first);
        // The full body length is stored even when the insert carries just the first part, so the
        // head already matches the record once the rest is appended.
        document.contentsLength = static_cast<int32_t>(body.size());
        document.documentDateValue = CalendarDate{2026, 4, 1};
        document.documentTimeValue = ClockTime{8, 0, 0};
        ASSERT_EQ(Insert(kDocumentFile, &document, kDocumentHeadSize + static_cast<uint32_t>(first)), 0);
        // A body that exactly fills the buffer leaves nothing over and needs no append.
        if (body.size() > first) {
            uint32_t rest = static_cast<uint32_t>(body.size() - first);
            uint8_t key[256] = {};
            // Nothing in this call names the document, so it has to follow the insert directly,
            // with no other operation on the document file in between.
            ASSERT_EQ(AppendRecordChunk(kDocumentFile, body.data() + first, &rest, key, 0, kChunkAppendMode,
                                        MainFileTable()),
                      0);
        }
    }
    void AddAppointment(const char* id, uint16_t contact, const char* text)
    {
        static AppointmentRecord appointment;
        InitAppointmentRecord(&appointment);
        appointment.entry = MakeEntryKey(id, contact);
        appointment.startDateValue = CalendarDate{2026, 5, 2};
        appointment.startTimeValue = ClockTime{11, 0, 0};
        CopyTextField(appointment.text, sizeof appointment.text, text);
        ASSERT_EQ(Insert(kAppointmentFile, &appointment, kAppointmentRecordSize), 0);
    }
    void AddTask(const char* id, uint16_t contact, const char* text)
    {
        static TaskRecord task;
        InitTaskRecord(&task);
        task.entry = MakeEntryKey(id, contact);
        task.taskDateValue = CalendarDate{2026, 6, 3};
        task.taskTimeValue = ClockTime{12, 0, 0};
        CopyTextField(task.text, sizeof task.text, text);
        ASSERT_EQ(Insert(kTaskFile, &task, kTaskRecordSize), 0);
    }
    void AddLink(const char* firstId, uint16_t firstContact, const char* secondId, uint16_t secondContact)
    {
        static OpportunityLinkRecord link;
        InitOpportunityLinkRecord(&link);
        CopyTextField(link.linkedId, sizeof link.linkedId, firstId);
        link.linkedNumber = firstContact;
        link.linkKind = kRelatedEntryLinkKind;
        // Key 3 is unique over the first party, kind and these two numbers.
        static int32_t serial = 0;
        // The counter is static and keeps rising across tests in the same process, so two links
        // between the same parties still get different numbers: 1, then 2.
        link.long34 = ++serial;
        auto* bytes = reinterpret_cast<uint8_t*>(&link);
        // The second party is written by byte offset: its id takes bytes 44 to 67, and its contact
        // number follows at 68. Copying the number bytewise avoids any demand on alignment.
        CopyTextField(reinterpret_cast<char*>(bytes + 44), 24, secondId);
        std::memcpy(bytes + 68, &secondContact, sizeof secondContact);
        ASSERT_EQ(Insert(kLinkFile, &link, sizeof link), 0);
    }

    // Every record of a file.
    static int CountAll(DataFileNumber file)
    {
        // Static because 64 KB is a lot for the stack; the content is never looked at, only the
        // status of each step.
        static uint8_t record[65536];
        uint32_t length = sizeof record;
        int count = 0;
        int status = StepFirstRecord(file, record, &length, MainFileTable());
        // A document longer than one read answers 22 and still counts.
        while (status == 0 || status == rm::kStatusDataBufferTooShort) {
            ++count;
            // The step call receives the length by pointer and may change it, so the full buffer
            // size is set again before each read.
            length = sizeof record;
            status = StepNextRecord(file, record, &length, MainFileTable());
        }
        return count;
    }
    // Files without records appear with a count of 0, so maps taken before and after an operation
    // can be compared as a whole.
    std::map<DataFileNumber, int> CountFiles() const
    {
        std::map<DataFileNumber, int> counts;
        for (DataFileNumber file : kOperationFiles) counts[file] = CountAll(file);
        return counts;
    }
    // Records of one file that belong to the id (contact number 0: all of them).
    static int CountOf(const DependantFile& kind, const char* id, uint16_t contact = 0)
    {
        DoomedRecords found;
        // A function that returns a value cannot use the ASSERT macros, hence EXPECT: a failure is
        // recorded and the number found so far is still returned.
        EXPECT_EQ(CollectDependants(kind, id, contact, true, found), 0);
        return static_cast<int>(found.size());
    }
    // Looks the entry up by its exact key without locking it. Any status other than 0 counts as
    // absent.
    static bool EntryExists(const char* id, uint16_t contact)
    {
        static EntryRecord record;
        uint8_t key[64] = {};
        const EntryKey k = MakeEntryKey(id, contact);
        std::memcpy(key, &k, sizeof k);
        uint32_t length = kEntryRecordSize;
        return GetRecord(rm::kGetEqual, kEntryFile, &record, &length, key, 0, kNoLock, MainFileTable()) == 0;
    }
    static EntryRecord ReadEntry(const char* id, uint16_t contact)
    {
        // Zeroed first and returned by value, so a copy held by the test does not change with
        // later reads.
        EntryRecord record{};
        uint8_t key[64] = {};
        const EntryKey k = MakeEntryKey(id, contact);
        std::memcpy(key, &k, sizeof k);
        uint32_t length = kEntryRecordSize;
        EXPECT_EQ(GetRecord(rm::kGetEqual, kEntryFile, &record, &length, key, 0, kNoLock, MainFileTable()), 0)
            << id << "/" << contact;
        return record;
    }

    // Writes an entry record back over the stored one of its key.
    void UpdateEntry(EntryRecord record)
    {
        static EntryRecord stored;
        // The stored content is not used; the read finds the record and locks it for the update.
        // It also means the key must already exist: this helper changes fields, not the key.
        ASSERT_EQ(ReadEntryRecord(record.key.IDentification, record.key.Contact_Number, &stored, kLockWait), 0);
        uint32_t length = kEntryRecordSize;
        EntryKey key = record.key;
        ASSERT_EQ(UpdateRecord(kEntryFile, &record, &length, &key, 0, MainFileTable()), 0);
        UnlockAllRecords(kEntryFile);
    }

    // Lists every entry and marks the rows of the ids given ("id/contact").
    void ListAndMark(const std::vector<std::string>& marked)
    {
        Search(kCombineReplace);
        const auto rows = window.Rows();
        // Positions are gathered in row order, whatever the order of the ids given. If two ids are
        // asked for and one is listed, one place against two fails the assertion below.
        std::vector<int> places;
        for (size_t i = 0; i < rows.size(); ++i)
            for (const std::string& m : marked)
                if (rows[i] == m) places.push_back(static_cast<int>(i));
        ASSERT_EQ(places.size(), marked.size());
        window.Mark(places);
    }
    bool Shown(const std::string& row) { return IsIn(window.Rows(), row); }
    static bool IsIn(const std::vector<std::string>& rows, const std::string& row)
    {
        for (const std::string& r : rows)
            if (r == row) return true;
        return false;
    }
    // Makes the row "id/contact" the window's current row.
    void MakeCurrent(const std::string& wanted)
    {
        // GetFirstItem takes no list and works on the one currently loaded. The caller's list is
        // therefore pushed, the window's loaded for the walk and stored back, and the caller's
        // restored by the pop.
        PushItemList();
        LoadItemListState(&window.list);
        for (ItemNode* n = GetFirstItem(); n; n = n->next)
            if (std::string(RowEntryId(n->data).c_str()) + "/" + std::to_string(RowContactNumber(n->data)) == wanted)
                window.current = n;
        StoreItemListState(&window.list);
        PopItemList();
        ASSERT_NE(window.current, nullptr) << wanted;
    }

    // The text of a message as a box shows it.
    template <typename... Args>
    static std::string Said(int message, const Args&... args)
    {
        // Takes the wording from the same message file that set-up copied, so an expected text can
        // be compared directly with an element of boxes.
        return FormatText(GetText(message), args...);
    }

    std::vector<std::string> boxes;
    int questions = 0;
    // Set to IDCANCEL to decline the questions that follow; it applies to every box, not just to
    // those with two buttons.
    int boxAnswer = IDOK;
    // Returned for rights word 4 only; 0 takes all of these rights away.
    unsigned alternateRights = 0x00FF;

 private:
    // What set-up found in place, kept so that tear-down can hand it back.
    MessageBoxAnswerSink previousSink_;
    std::function<unsigned(int)> previousRights_;
    std::string savedUser_;
};

}  // namespace list_test
