// A following view whose loader reads the notes file (data file 6) by entry: it
// reloads when the stand-in Address Book's current entry moves.

#include "framework/base_view.h"

#include "core/memory.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/tests/records_fixture.h"
#include "framework/entry_row_head.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/window_classes.h"

#include "loader_fixture.h"

#include <QWidget>

#include <cstdio>

namespace {

// Lists the notes of the followed entry, one note per batch, by key 3 (entry id,
// contact number, date, time).
class NotesFileLoader : public ListLoader {
public:
    // The base is constructed before these members, so here it gets only their addresses; the
    // initialisers of entryId_ and contact_ run afterwards. ReadBatch later takes the followed
    // entry from them, though this class never writes them itself.
    NotesFileLoader() : ListLoader(entryId_, &contact_) {}
    int restarts = 0;

protected:
    void Prepare() override {}
    int OpenFiles() override { return OpenDataFile(kNoteFile, 0, "", 0, MainFileTable(), 0); }
    void CloseFiles() override { CloseDataFile(kNoteFile, MainFileTable()); }
    // Returns early while the same entry id is current, so a list being read carries on from its
    // last record. Only the id is compared, not the contact number. A book without a current row
    // counts as an empty id.
    int BeginEntry(HWND list, HWND source, int flags) override
    {
        const ItemNode* entry = *GetListWindowCurrentItemRef(GetViewListWindow(source));
        const std::string id = entry ? RowEntryId(entry->data).c_str() : "";
        if (flags != kLoaderForceRestart && id == listed_)
            return 1;
        // The base goes first so that the status and the first-read flags set below are the ones
        // that stand.
        ListLoader::BeginEntry(list, source, flags);
        listed_ = id;
        firstBatch_ = 1;
        firstRead_ = 1;
        status_ = kLoaderReading;
        ++restarts;
        return 1;
    }
    void ReadBatch(HWND, int) override
    {
        // Passed by address, so each read starts again from the full buffer size.
        uint32_t length = sizeof note_;
        int result;
        if (firstRead_) {
            // Zeros after the id and contact number stand for the lowest date and time, so the
            // greater-or-equal read lands on the entry's first note. Later reads continue from
            // there and need key_ kept between calls.
            std::memset(key_, 0, sizeof key_);
            std::memcpy(key_, entryId_, kEntryIdLength);
            std::memcpy(key_ + kEntryIdLength, &contact_, sizeof contact_);
            result = GetVariableRecord(rm::kGetGreaterOrEqual, kNoteFile, &note_, &length, key_, 3, 0, MainFileTable());
            firstRead_ = 0;
        } else {
            result = GetVariableRecord(rm::kGetNext, kNoteFile, &note_, &length, key_, 3, 0, MainFileTable());
        }
        // The list ends on a failed read, whose code becomes the status, or on a note of another
        // entry, which gives 1. After the last ENTRY1 note the next read succeeds with an ENTRY2
        // note, so the status is 1.
        if (result != 0 || std::strncmp(note_.entry.IDentification, entryId_, std::strlen(entryId_)) != 0) {
            status_ = result != 0 ? result : 1;
            return;
        }
        AppendItem(note_.text, nullptr);
    }
    void UpdateTitle(HWND) override {}
    int IsAlreadyListed(ItemNode*) override { return 0; }

private:
    char entryId_[kEntryIdLength + 1] = {};
    std::uint16_t contact_ = 0;
    std::string listed_;
    char key_[64] = {};
    NoteRecord note_{};
};

class NotesView : public CBaseFollowingView {
public:
    explicit NotesView(QWidget* parent)
    {
        setParent(parent);
        resize(300, 200);
        // The list must be the view's first child window, since ListNames looks for it there.
        CreateViewList(GetSafeHwnd());
        SetLoader(std::make_unique<NotesFileLoader>());
    }
};

LRESULT BookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

class NotesLoaderTest : public records_test::RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // tested here.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(RegisterListWindowClasses());
        WNDCLASS book;
        book.lpszClassName = "TestNotesBook";
        book.lpfnWndProc = &BookProc;
        RegisterClass(book);
        ClearWindowTable();
        ResetItemList();
        ASSERT_EQ(Open(kNoteFile), 0);
        for (const auto& [entry, count] : {std::pair<const char*, int>{"ENTRY1", 25}, {"ENTRY2", 2}, {"ENTRY3", 1}})
            for (int n = 0; n < count; ++n)
                InsertNote(entry, n);
        // The loader opens and closes the notes file itself, so the fixture gives up its own
        // opening first.
        ASSERT_EQ(CloseDataFile(kNoteFile, Main()), 0);
    }
    void TearDown() override
    {
        // A test's view is a local child of top_ and is destroyed before TearDown, so it is not
        // deleted twice.
        delete top_;
        ClearWindowTable();
        ResetItemList();
        RecordsTest::TearDown();
    }

    // Dates rise with n while the numbers in the texts fall: n = 0 gives day 1 and "note 24", n =
    // 24 gives day 25 and "note 00". Key order is thus the reverse of name order, which makes the
    // final sort visible.
    void InsertNote(const char* entry, int n)
    {
        NoteRecord note{};
        InitNoteRecord(&note);
        std::snprintf(note.entry.IDentification, sizeof note.entry.IDentification, "%s", entry);
        note.noteDate = StoredDate{static_cast<uint8_t>(1 + n % 28), 1, 2001};
        std::snprintf(note.text, sizeof note.text, "%s note %02d", entry, 24 - n);
        // Counts the text's terminating NUL, so the stored text can be read back as a string.
        uint32_t length = kNoteTextOffset + static_cast<uint32_t>(std::strlen(note.text)) + 1;
        char key[64] = {};
        ASSERT_EQ(InsertRecord(kNoteFile, &note, &length, key, 0, Main()), 0);
    }

    HWND MakeBook()
    {
        top_ = new QWidget;
        top_->resize(700, 300);
        HWND book = CreateWindowEx(0, "TestNotesBook", "", WS_CHILD | WS_VISIBLE, 320, 0, 300, 200, HWND(top_), 1);
        ResetItemList();
        for (const char* id : {"ENTRY1", "ENTRY2", "ENTRY3"}) {
            char* data = static_cast<char*>(AllocateMemory(32));
            // Also leaves the contact number of each row at 0.
            std::memset(data, 0, 32);
            SetRowEntryId(data, id);
            AppendItem(id, data);
        }
        ListWindowCreation creation;
        creation.columnCount = 1;
        CreateListWindow(book, creation);
        ResetItemList();
        SetCurrentEntryView(book);
        SetMainListView(book);
        return book;
    }
    static std::vector<std::string> Names(HWND view) { return ListNames(view); }
    static void Step(NotesView& view, HWND book)
    {
        SendMessage(view.GetSafeHwnd(), WM_LOADER_STEP, static_cast<WPARAM>(HandleToParam(book)), 0);
    }

    QWidget* top_ = nullptr;
};

TEST_F(NotesLoaderTest, ReloadsWhenTheCurrentEntryMoves)
{
    // MakeBook creates top_, so it must run before the view is given that parent.
    HWND book = MakeBook();
    NotesView view(top_);
    std::vector<std::size_t> shown;
    // 25 notes: one per step; the 26th read finds the next entry's and ends.
    for (int step = 0; step < 26; ++step) {
        Step(view, book);
        shown.push_back(Names(view.GetSafeHwnd()).size());
    }
    EXPECT_EQ(shown[0], 1u) << "the first batch at once";
    // After step 20, 21 notes are read but one is shown. Step 21 reads the 22nd and hands over all
    // that wait; steps 22 to 24 read the last three, which stay back until step 25 meets ENTRY2.
    EXPECT_EQ(shown[20], 1u) << "20 batches only read";
    EXPECT_EQ(shown[21], 22u) << "then every 21st step";
    EXPECT_EQ(shown[24], 22u);
    EXPECT_EQ(shown[25], 25u) << "the end hands over the rest";
    const auto names = Names(view.GetSafeHwnd());
    EXPECT_EQ(names.front(), "ENTRY1 note 00") << "sorted once at the end";
    EXPECT_EQ(names.back(), "ENTRY1 note 24");

    // Binding makes the book's list the current one, so the caller's list is set aside meanwhile.
    // Position 1 is ENTRY2.
    PushItemList();
    ItemNode** current = BindListWindowList(GetFirstChildWindow(book));
    *current = GetItemAt(1);
    PopItemList();
    // This one step restarts the loader and shows the first note by date, "note 24". The next step
    // reads "note 23" without showing it, and the third meets ENTRY3, which ends and sorts the
    // list.
    Step(view, book);
    EXPECT_EQ(view.GetLoader()->GetStatus(), 0);
    EXPECT_EQ(Names(view.GetSafeHwnd()), (std::vector<std::string>{"ENTRY2 note 24"}));
    Step(view, book);
    Step(view, book);
    EXPECT_EQ(Names(view.GetSafeHwnd()), (std::vector<std::string>{"ENTRY2 note 23", "ENTRY2 note 24"}));
}

}  // namespace
