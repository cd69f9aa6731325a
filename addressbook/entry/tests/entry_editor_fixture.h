/*
 * Prepares what the modal entry editor needs and lets a test act inside it while the call blocks.
 * SetUp writes the text files before it opens the text store, then loads the dialog templates and
 * routes rights checks to an array; TearDown takes these hooks out again. RunEditor queues its
 * callback before entering the dialog, so the callback runs in the dialog's own event loop.
 * AnswerNextDialog works the same way and must be called before the action that opens the dialog.
 * Tests read the outcome from EntryBuffer, the stored records and the collected boxes.
 */
#pragma once
// The entry editor run offscreen over the fixture folder: its texts, messages and
// dialog templates, all rights granted (tests take some away), and helpers that
// drive the modal editor and the dialogs it opens.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "addressbook/entry/entry_editor.h"
#include "addressbook/list/tests/list_folder_fixture.h"
#include "core/date_time.h"
#include "core/message_file_writer.h"
#include "data/record_calls.h"
#include "framework/framework_seams.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/window_messages.h"

namespace list_test {

// Tests compare captions and box texts with these strings, so a change here has to be made there
// too. The %s of 2649 is needed: it turns into "New Contact of Acme Ltd".
inline const std::map<uint32_t, std::string> kEditorTexts = {
    {80, "Main address"}, {402, "DEFAULT_"}, {2585, "Default Entry"}, {2656, "Change %d entries?"},
    {2657, "Change the marked entries?"}, {941, "Delete?"}, {2581, "Mailing address:"}, {2582, "Address:"},
    {2645, "New Entry"}, {2649, "New Contact of %s"}, {5679, "need both"}, {5680, "need company"}, {5681, "need last name"},
    {6000, "New Individual"}, {6020, "(###) ###-####"}, {6054, "Public"}, {34602, "security changed"}, {34603, "ownership changed"}};
// As with the texts, tests expect these words in the boxes. The %s of 33564 receives the phone
// number as typed.
inline const std::map<int, std::string> kEditorMessages = {
    {32770, "generic %s"}, {32777, "out of memory %d"}, {32881, "Error"}, {32882, "no message"},
    {32995, "bad date"}, {33510, "missing entry"}, {33321, "id taken"}, {33322, "no name"},
    {33560, "no alternate view"}, {33561, "no alternate create"}, {33562, "no alternate change"},
    {33563, "no alternate delete"}, {33564, "phone kept %s"},
    // The month and weekday names the long date form is written with.
    {32814, "January"}, {32815, "February"}, {32816, "March"}, {32817, "April"}, {32818, "May"},
    {32819, "June"}, {32820, "July"}, {32821, "August"}, {32822, "September"}, {32823, "October"},
    {32824, "November"}, {32825, "December"}, {32826, "Sunday"}, {32827, "Monday"}, {32828, "Tuesday"},
    {32829, "Wednesday"}, {32830, "Thursday"}, {32831, "Friday"}, {32832, "Saturday"}};

class EditorTest : public ListFolderTest {
 protected:
    void SetUp() override
    {
        ListFolderTest::SetUp();
        if (HasFatalFailure()) return;
        // The store is closed while its files are rewritten and opened again below, so that it
        // reads the new ones.
        CloseTextStore();
        WriteProgramStrings([](ResourceModuleWriter& strings) {
            for (const auto& [number, text] : kEditorTexts) strings.AddString(number, text);
        });
        // WriteProgramStrings reports failure through the test framework and not by a result, so
        // it has to be asked for here.
        if (HasFatalFailure()) return;
        std::string error;
        MessageFileWriter messages;
        for (const auto& [number, text] : kEditorMessages) ASSERT_TRUE(messages.Add(number, text, &error));
        std::string bytes;
        ASSERT_TRUE(messages.Build("editor test messages\r\n", &bytes, &error)) << error;
        ASSERT_TRUE(WriteBinaryFile(ProgramPath(kMessageFile), bytes, &error)) << error;
        ASSERT_EQ(OpenTextStore(), 0);
        FreeDateNames();  // read again from this message file
        dialogs_ = ResourceModule::Load(std::string(CRV_PROGRAM_DIR) + "/KVRES32.res", &error);
        ASSERT_TRUE(dialogs_) << error;
        // The previous module is kept for TearDown, because this one is freed with the fixture and
        // the global pointer must not outlive it.
        previousDialogs_ = SetDialogResourceModule(dialogs_.get());
        // The array is read at each call, so a test can clear bits between two runs of the editor.
        // The lambda holds this fixture's address, so TearDown has to reset the seams.
        GetFrameworkSeams().rightsWord = [this](int w) { return rights[w]; };
        ASSERT_EQ(Open(kEntryFile), 0);
    }
    void TearDown() override
    {
        CloseDataFile(kEntryFile, Main());
        ResetFrameworkSeams();
        SetDialogResourceModule(previousDialogs_);
        ListFolderTest::TearDown();
    }

    static EntryRecord NewEntry(const char* id, uint16_t contact, const char* kind, const char* last,
                                const char* company = "")
    {
        EntryRecord e;
        InitEntryRecord(&e);
        // Copies one byte for "2" and two for "31"; the limit keeps a longer text out of the
        // two-byte field.
        std::memcpy(e.RecType, kind, std::min<size_t>(2, std::strlen(kind)));
        e.key = MakeEntryKey(id, contact);
        CopyTextField(e.owner, sizeof e.owner, "MASTER");
        CopyTextField(e.Last_Name, sizeof e.Last_Name, last);
        CopyTextField(e.Company, sizeof e.Company, company);
        // Kind '1' gets "C"; the others, contacts and alternate addresses included, get "I".
        std::memcpy(e.nameKind, kind[0] == '1' ? "C" : "I", 1);
        return e;
    }
    int Insert(EntryRecord e)
    {
        char key[256] = {};
        uint32_t length = kEntryRecordSize;
        return InsertRecord(kEntryFile, &e, &length, key, 0, Main());
    }
    // Returns the status of the read, 0 when found, so that tests can also expect a record to be
    // gone.
    int Read(const char* id, uint16_t contact, EntryRecord* out)
    {
        EntryKey key = MakeEntryKey(id, contact);
        uint32_t length = sizeof *out;
        return GetRecord(rm::kGetEqual, kEntryFile, out, &length, &key, 0, kNoLock, Main());
    }
    // Counts the entry, its contacts and its alternate addresses: it starts at contact 0 and walks
    // the key order until the id changes.
    int RecordsWithId(const char* id)
    {
        int n = 0;
        EntryKey key = MakeEntryKey(id, 0);
        char buffer[256] = {};
        std::memcpy(buffer, &key, sizeof key);
        EntryRecord r;
        uint32_t length = sizeof r;
        int s = GetRecord(rm::kGetGreaterOrEqual, kEntryFile, &r, &length, buffer, 0, kNoLock, Main());
        // strncmp stops at the terminating null, so "ALT1" does not match "ALT10".
        while (s == 0 && std::strncmp(r.key.IDentification, key.IDentification, 24) == 0) {
            ++n;
            // The length is passed by pointer and may come back changed, so the full buffer size
            // is set before each read.
            length = sizeof r;
            s = GetRecord(rm::kGetNext, kEntryFile, &r, &length, buffer, 0, kNoLock, Main());
        }
        return n;
    }

    // Runs the editor; `drive` works it once it is up and ends it (a refused OK is
    // followed by Cancel, so that a test never hangs on an open editor).
    int RunEditor(std::function<void()> drive, int adding, int requestedType, EditorFieldValues* values = nullptr,
                  const EntryRecord* parent = nullptr, int globalEdit = 0)
    {
        // A zero timer fires once an event loop runs, and here that is the loop of the dialog
        // opened below.
        QTimer::singleShot(0, [drive] {
            drive();
            if (!EditorEnded()) Press(CurrentEntryEditor(), IDCANCEL);
        });
        return RunEntryDialog(HWND(), adding, parent ? 1 : 0, globalEdit, values, parent, requestedType);
    }
    static bool EditorEnded()
    {
        // An editor without a window also counts as ended, so RunEditor sends no Cancel to a
        // dialog that is gone.
        auto* d = dynamic_cast<DialogWindow*>(CurrentEntryEditor().widget());
        return !d || d->isEnded();
    }
    // The command goes straight to the window procedure, so it arrives even when the button is
    // greyed, and the call returns only after it was handled.
    static void Press(HWND window, int id) { SendMessage(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    static HWND Page(int id) { return EntryEditorPageWindow(id); }
    // The next modal dialog other than the editor gets `answer` once it is up.
    static void AnswerNextDialog(std::function<void(HWND)> answer)
    {
        // Looks once, when the loop next runs. If no other dialog is up by then, `answer` is not
        // called and nothing tries again.
        QTimer::singleShot(0, [answer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = dynamic_cast<DialogWindow*>(w);
                if (d && d->isVisible() && !d->isEnded() && HWND(w) != CurrentEntryEditor()) {
                    answer(HWND(w));
                    return;
                }
            }
        });
    }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes_) texts.push_back(b.text);
        return texts;
    }

    // Indexed by the number of the rights word without a check, so only words 0 to 7 may be asked
    // for.
    unsigned rights[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

 private:
    std::unique_ptr<ResourceModule> dialogs_;
    const ResourceModule* previousDialogs_ = nullptr;
};

// Sets the global buffer up as a new individual, kind "2". The id may be empty when the test types
// one in the editor.
inline void PrepareNewEntryBuffer(const char* id)
{
    InitEntryRecord(&EntryBuffer);
    std::memcpy(EntryBuffer.RecType, "2", 1);
    CopyTextField(EntryBuffer.owner, sizeof EntryBuffer.owner, "MASTER");
    CopyTextField(EntryBuffer.key.IDentification, sizeof EntryBuffer.key.IDentification, id);
}

}  // namespace list_test
