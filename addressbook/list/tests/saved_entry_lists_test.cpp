// Saved lists: saving the rows, the owner rules, the last-session list, list
// files read and written, and the "CatalogList" and "CreateListToFile" forms.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <unistd.h>
#include <algorithm>

#include "addressbook/list/saved_entry_lists.h"
#include "addressbook/list/saved_list_files.h"
#include "addressbook/list/tests/users_folder_fixture.h"
#include "core/file_paths.h"
#include "core/tests/busy_test_support.h"
#include "core/tests/program_screens.h"
#include "core/text_store.h"
#include "platform/ui/dialog_builder.h"
#include "data/record_calls.h"
#include "data/saved_lists.h"
#include "data/user_file_record.h"
#include "platform/files/tests/replacement_cuts.h"

namespace list_test {
namespace {

// Each text carries the message's argument, so a test can compare a whole box: list 999 gives
// "list 999 unreadable".
const std::map<int, std::string> kListMessages = {
    {kMessageListOfAnotherUser, "owned by %s"}, {kMessageListUnreadable, "list %d unreadable"},
    {kMessageListFileWriteFailed, "cannot write %s"}, {kMessageListFileUnreadable, "cannot read %s"},
    {32770, "generic %s"}, {32777, "no memory %d"}};

// The number of the text that the busy window shows as its title while a saved list is read in.
constexpr int kSortingText = 392;

EntryKey Key(const char* id, uint16_t contact)
{
    EntryKey key{};
    CopyTextField(key.IDentification, sizeof key.IDentification, id);
    key.Contact_Number = contact;
    return key;
}

// Writes keys as "id/contact", the form FakeListWindow::Rows uses, so saved items and rows shown
// can be compared directly.
std::vector<std::string> KeyTexts(const std::vector<EntryKey>& keys)
{
    std::vector<std::string> texts;
    for (const EntryKey& key : keys)
        texts.push_back(FieldText(key.IDentification, sizeof key.IDentification) + "/" +
                        std::to_string(key.Contact_Number));
    return texts;
}

// Adds saved-list helpers to a filled folder with users. The record of files the commands have
// created outlives a test, so it is dropped both before and after each one; otherwise a file of
// one test could count as command-made in the next.
class SavedEntryListsTest : public UsersFolderTest {
 protected:
    void SetUp() override
    {
        ListFolderTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before more is built on the folder.
        if (HasFatalFailure()) return;
        SetUpTextsAndUsers({{kTextLastSessionList, "Last Session"}, {kSortingText, "Sorting the list."}},
                           kListMessages);
        ForgetCreatedListFiles();
        SetNextSavedList(0);
    }
    void TearDown() override
    {
        ForgetCreatedListFiles();
        UsersFolderTest::TearDown();
    }

    // Reads as the current user: another user's private list answers kSavedListNotVisible and
    // fails the expectation, so call As() for a user who sees the list first.
    std::vector<std::string> Items(int number)
    {
        std::vector<EntryKey> keys;
        EXPECT_EQ(ReadSavedList(number, nullptr, &keys), 0);
        return KeyTexts(keys);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const SavedListHead& head : ListVisibleSavedLists()) names.push_back(head.name);
        return names;
    }
    std::string Path(const char* name) const { return DataPath() + "/" + name; }
    // Makes numbered ids with contact 0: a count of 300 and the prefix "S" run from S0 to S299, so
    // the first and last items show whether a list is whole and in order.
    static std::vector<EntryKey> ManyKeys(int count, const char* prefix)
    {
        std::vector<EntryKey> keys;
        for (int i = 0; i < count; ++i) keys.push_back(Key((prefix + std::to_string(i)).c_str(), 0));
        return keys;
    }
};

TEST_F(SavedEntryListsTest, ListFileLinesAreReadByTheirRules)
{
    const std::string longLine(100, 'X');
    // Exactly kListFileLineLength characters: 3 for "A1,", then the zeros, then the 7. The leading
    // zeros fill the line without changing the number, so it must read as contact 7.
    const std::string widest = "A1," + std::string(kListFileLineLength - 4, '0') + "7";
    // A bad number does not drop the item but gives contact 0: 70000 does not fit 16 bits and must
    // not wrap round to 4464. A missing or overlong id does drop it, and so does a line one
    // character over the limit, which is skipped whole and not cut to fit.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> keys;
    } cases[] = {
        {"CR LF", "A1,0\r\nB2,3\r\n", {"A1/0", "B2/3"}},
        {"CR alone", "A1,0\rB2,3\r", {"A1/0", "B2/3"}},
        {"LF alone, no end at the last line", "A1,0\nB2,3", {"A1/0", "B2/3"}},
        {"Ctrl-Z ends the text", std::string("A1,0\r\n\x1A") + "B2,3\r\n", {"A1/0"}},
        {"empty file", "", {}},
        {"only a Ctrl-Z", "\x1A", {}},
        // Regression: a line longer than the buffer was read as two items.
        {"long line skipped whole", longLine + ",1\r\nB2,3\r\n", {"B2/3"}},
        {"long line of ids skipped whole", std::string(60, 'Y') + ",1," + std::string(40, 'Z') + "\nB2,3", {"B2/3"}},
        {"widest line", widest + "\r\n", {"A1/7"}},
        {"one too wide", widest + "0\r\n", {}},
        {"empty lines", "\r\n\r\nA1,2\r\n\n", {"A1/2"}},
        {"id of 25 characters, id with 0, id with a letter",
         "ABCDEFGHIJKLMNOPQRSTUVWXY,1\r\nA1,0\r\nB2,x\r\n", {"A1/0", "B2/0"}},
        {"no comma, nothing after it, too large a number", "C3\r\nD4,\r\nE5,70000\r\n", {"C3/0", "D4/0", "E5/0"}},
        {"no id", ",5\r\n", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyTexts(ParseListFile(c.bytes)), c.keys) << c.what;
    // A key with an empty id is left out, as its line could not be read back; 65535 is the largest
    // contact number a key holds.
    EXPECT_EQ(FormatListFile({Key("A1", 0), Key("", 3), Key("B2", 65535)}), "A1,0\r\nB2,65535\r\n");
}

TEST_F(SavedEntryListsTest, ExportThenImportGivesTheSameList)
{
    Search(kCombineNewList);
    const std::vector<std::string> rows = window.Rows();
    // An empty or tiny list would let the comparisons below pass without showing much.
    ASSERT_GT(rows.size(), 10u);
    int number = 0;
    ASSERT_EQ(SaveListAsNew(window, "Everyone", 0, &number), 0);
    std::vector<std::string> saved = Items(number);
    // Both sides are sorted because this step checks only which entries were saved, not in what
    // order.
    std::sort(saved.begin(), saved.end());
    std::vector<std::string> sortedRows = rows;
    std::sort(sortedRows.begin(), sortedRows.end());
    EXPECT_EQ(saved, sortedRows);

    // Two ways out and back are checked: from a saved list into a new saved list, then from the
    // window's rows into the emptied window.
    ASSERT_EQ(ExportSavedList(number, Path("list.txt"), ListFileNamer::kDialog), kListFileDone);
    const int imported = ImportSavedListFile(0, "Imported", 1, Path("list.txt"));
    ASSERT_GT(imported, 0);
    EXPECT_EQ(Items(imported), Items(number));
    ASSERT_EQ(ExportCurrentList(window, Path("rows.txt"), ListFileNamer::kDialog), kListFileDone);
    // Emptying the window first means the rows compared afterwards can only have come from the
    // file.
    ClearEntryList(window);
    EXPECT_EQ(ImportListFile(window, Path("rows.txt")), static_cast<int>(rows.size()));
    EXPECT_EQ(window.Rows(), rows);
    // Loading the saved list shows the same rows in the list's order.
    ClearEntryList(window);
    ASSERT_EQ(LoadSavedListNow(window, number), 0);
    EXPECT_EQ(window.Rows(), rows);
    EXPECT_TRUE(BoxTexts().empty());
}

// A saved list is read in under the sorting kind of busy window; its Cancel shows
// the entries read so far and leaves the saved list as it was.
TEST_F(SavedEntryListsTest, CancellingTheBusyWindowShowsWhatWasReadOfASavedList)
{
    Search(kCombineNewList);
    const size_t all = window.Rows().size();
    // The cancel comes at five rows, so there must be clearly more than that for a partial read to
    // differ from a full one.
    ASSERT_GT(all, 10u);
    int number = 0;
    ASSERT_EQ(SaveListAsNew(window, "Everyone", 0, &number), 0);
    const std::vector<std::string> saved = Items(number);
    std::string error;
    // The busy window is built from the program's own dialog resources, so they have to be loaded
    // and made the dialog source before the list is read.
    ASSERT_TRUE(UseProgramScreens(ProgramPath(kResourceModuleFile), &error)) << error;
    const ResourceModule* previousDialogs = SetDialogResourceModule(GetResourceModule());
    ClearEntryList(window);
    // Presses Cancel once the current item list holds five rows, which places the cancel in the
    // middle of the read and not before or after it.
    BusyCancelPress press([](const std::vector<std::string>&) { return GetItemCount() >= 5; });
    // A cancelled read still answers 0: stopping early is not reported as an error.
    EXPECT_EQ(LoadSavedListNow(window, number), 0);
    // The earlier dialog source is put back before the results are checked, and nothing between
    // the two calls can leave the test, so later tests do not inherit this one's dialogs.
    SetDialogResourceModule(previousDialogs);
    EXPECT_TRUE(press.Pressed());
    EXPECT_EQ(press.Titles(), std::vector<std::string>{"Sorting the list."});
    EXPECT_FALSE(GetBusyWindow());
    EXPECT_GE(window.Rows().size(), 5u);
    EXPECT_LT(window.Rows().size(), all);
    // The saved list must keep its full contents even though the window now shows only part of it.
    EXPECT_EQ(Items(number), saved);
}

TEST_F(SavedEntryListsTest, SavingOverKeepsOnlyTheNewItemsAndMarkedRowsAlone)
{
    int number = 0;
    // The long list comes first so that the shorter one has old items to remove: any K item left
    // behind would raise the count above 300 or show up at the end.
    ASSERT_EQ(SaveKeysAsNew("Big", 0, ManyKeys(1001, "K"), &number), 0);
    SavedListHead head;
    ASSERT_EQ(ReadSavedList(number, &head, nullptr), 0);
    EXPECT_EQ(head.count, 1001);
    EXPECT_EQ(Items(number).size(), 1001u);
    ASSERT_EQ(SaveKeysOver(number, ManyKeys(300, "S")), 0);
    const std::vector<std::string> items = Items(number);
    ASSERT_EQ(items.size(), 300u);
    EXPECT_EQ(items.front(), "S0/0");
    EXPECT_EQ(items.back(), "S299/0");
    ASSERT_EQ(ReadSavedList(number, &head, nullptr), 0);
    // SaveKeysOver is given no name, so the list must keep the one it was made with.
    EXPECT_EQ(head.name, "Big");

    Search(kCombineNewList);
    // With rows marked, a save takes only those, in row order; with none marked, as in the export
    // test, it takes them all.
    window.Mark({1, 4});
    const std::vector<std::string> rows = window.Rows();
    ASSERT_EQ(SaveListOver(window, number), 0);
    EXPECT_EQ(Items(number), (std::vector<std::string>{rows[1], rows[4]}));
}

// Regression: any user could save over, rename or delete a shared list another
// user made, and renaming made the renaming user its owner.
TEST_F(SavedEntryListsTest, OnlyTheOwnerOrMasterChangesAList)
{
    // Anne makes one list for everybody and one private list (third argument 1); the loop then
    // tries both as each user.
    As("ANNE");
    int shared = 0, own = 0;
    ASSERT_EQ(SaveKeysAsNew("Anne shared", 0, {Key("A1", 0)}, &shared), 0);
    ASSERT_EQ(SaveKeysAsNew("Anne private", 1, {Key("A2", 0)}, &own), 0);
    // "sees" is about the private list and "mayChange" about the shared one. The two rights are
    // separate: MASTER may change Anne's shared list, yet does not see her private one.
    const struct {
        const char* user;
        bool sees, mayChange;
    } cases[] = {{"ANNE", true, true}, {"BOB", false, false}, {"MASTER", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        As(c.user);
        // The name is asked for in lower case although it was saved as "Anne private", so this
        // also checks that names match without regard to case.
        EXPECT_EQ(FindSavedList("anne private"), c.sees ? own : 0);
        EXPECT_EQ(ReadSavedList(own, nullptr, nullptr), c.sees ? 0 : kSavedListNotVisible);
        EXPECT_EQ(FindSavedList("Anne shared"), shared);
        const int expected = c.mayChange ? 0 : kSavedListNotOwner;
        EXPECT_EQ(RenameSavedList(shared, "Renamed", 0), expected);
        SavedListHead head;
        ASSERT_EQ(ReadSavedList(shared, &head, nullptr), 0);
        // Read back after the rename, so a rename by MASTER is shown to leave Anne as the owner.
        EXPECT_EQ(head.owner, "ANNE");
        EXPECT_EQ(head.name, c.mayChange ? "Renamed" : "Anne shared");
        // Puts the old name back, since the next user in the loop looks the list up by it.
        EXPECT_EQ(RenameSavedList(shared, "Anne shared", 0), expected);
        EXPECT_EQ(SaveKeysOver(shared, {Key("B1", 0)}), expected);
        // Deleting is tried only by a user who must be refused. A delete that worked would take
        // the list away from the users still to come, so MASTER's is left until after the loop.
        if (!c.mayChange) EXPECT_EQ(DeleteSavedList(shared), kSavedListNotOwner);
    }
    As("BOB");
    ASSERT_EQ(ExportSavedListNames(Path("names.txt"), ListFileNamer::kDialog), kListFileDone);
    QFile names(QString::fromStdString(Path("names.txt")));
    ASSERT_TRUE(names.open(QIODevice::ReadOnly));
    // Bob's file of names holds the shared list alone; Anne's private one must not be given away
    // by its name.
    EXPECT_EQ(names.readAll().toStdString(), "Anne shared\r\n");
    ReportSavedListRefusal(kSavedListNotOwner, "ANNE");
    EXPECT_EQ(BoxTexts().back(), "owned by ANNE");
    As("MASTER");
    EXPECT_EQ(DeleteSavedList(shared), 0);
    EXPECT_EQ(FindSavedList("Anne shared"), 0);
}

TEST_F(SavedEntryListsTest, LastSessionListReopensTheRowsAndIsNeverOffered)
{
    Search(kCombineNewList);
    // Marks are set to show that the session save, unlike SaveListOver, ignores them.
    window.Mark({0, 2});
    const std::vector<std::string> rows = window.Rows();
    EXPECT_EQ(HasLastSessionList(), 0);
    ASSERT_EQ(SaveLastSessionList(window), 0);
    const int session = GetLastSessionListNumber();
    ASSERT_GT(session, 0);
    EXPECT_EQ(Items(session).size(), rows.size()) << "every row, not only the marked ones";
    // The session list exists and can be read by its number, yet it is neither listed nor found by
    // name, so a user cannot pick it.
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(FindSavedList("Last Session"), 0);
    // A second save writes over the same list.
    ASSERT_EQ(SaveLastSessionList(window), 0);
    EXPECT_EQ(GetLastSessionListNumber(), session);

    ClearEntryList(window);
    // With 0 as the second argument nothing is loaded and the answer is 0; with 1 the rows come
    // back and the answer is 1.
    EXPECT_EQ(ShowLastSessionList(window, 0), 0);
    EXPECT_TRUE(window.Rows().empty());
    EXPECT_EQ(ShowLastSessionList(window, 1), 1);
    EXPECT_EQ(window.Rows(), rows);
    // Fault guarded: the reopened list had no current row, so no command of the
    // Address Book worked on it until a search replaced it.
    EXPECT_NE(window.CurrentRow(), nullptr);

    // The user's chosen list wins, and the session does not overwrite anything.
    int chosen = 0;
    // Takes the id from the row's "id/contact" text, cutting at the slash, to make a list of a
    // single entry.
    ASSERT_EQ(SaveKeysAsNew("Chosen", 0, {Key(rows[3].substr(0, rows[3].find('/')).c_str(), 0)}, &chosen), 0);
    ASSERT_EQ(SetLastUsedListNumber(chosen), 0);
    EXPECT_EQ(HasLastSessionList(), 1);
    EXPECT_EQ(ShowLastSessionList(window, 1), 1);
    EXPECT_EQ(window.Rows().size(), 1u);
    // The window now shows one row. Because a last-used list is set, this save must leave the
    // session list alone, so it still holds all the earlier rows.
    ASSERT_EQ(SaveLastSessionList(window), 0);
    EXPECT_EQ(Items(session).size(), rows.size());

    // Another user has a last-session list of that user's own.
    As("ANNE");
    // Anne starts with no session list, so there is nothing to show her; her first save then makes
    // one under a number of its own.
    EXPECT_EQ(ShowLastSessionList(window, 1), 0);
    ASSERT_EQ(SaveLastSessionList(window), 0);
    EXPECT_NE(GetLastSessionListNumber(), session);
}

TEST_F(SavedEntryListsTest, ListThatCannotBeReadExportsNothingAndWriteFailuresAreReported)
{
    EXPECT_EQ(ExportSavedList(999, Path("none.txt"), ListFileNamer::kDialog), kListFileListUnreadable);
    // The list is read before the file is made, so a failed read leaves no empty file behind.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("none.txt"))));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"list 999 unreadable"});
    int number = 0;
    ASSERT_EQ(SaveKeysAsNew("One", 0, {Key("A1", 0)}, &number), 0);
    // On Linux every write to /dev/full fails for lack of space, which gives a write error without
    // filling a disk.
    EXPECT_EQ(ExportSavedList(number, "/dev/full", ListFileNamer::kDialog), kListFileWriteFailed);
    EXPECT_EQ(BoxTexts().back(), "cannot write /dev/full");
    // The answer is a list number when the import works, so 0 means that no list was made.
    EXPECT_EQ(ImportSavedListFile(0, "X", 0, Path("missing.txt")), 0);
    EXPECT_EQ(BoxTexts().back(), "cannot read " + Path("missing.txt"));
}

// Regression: a list file was written over the old one in place, so a crash while
// it was written left neither the old list nor the new one.
TEST_F(SavedEntryListsTest, AListFileCutWhileWrittenIsTheOldOneOrTheNewOneWhole)
{
    int number = 0;
    ASSERT_EQ(SaveKeysAsNew("Many", 0, {Key("A1", 0), Key("B2", 3), Key("C3", 65535)}, &number), 0);
    const std::string path = Path("cut.txt");
    // The old text shares no line with the new one, so a file mixing the two cannot pass for
    // either.
    ExpectEveryCutLeavesAWholeFile(path, "OLD1,0\r\nOLD2,0\r\n",
                                   [&] { EXPECT_EQ(ExportSavedList(number, path, ListFileNamer::kDialog), kListFileDone); });
    ExpectEveryCutLeavesAWholeFile(Path("names.txt"), "Old name\r\n",
                                   [&] { EXPECT_EQ(ExportSavedListNames(Path("names.txt"), ListFileNamer::kDialog), kListFileDone); });
}

TEST_F(SavedEntryListsTest, CatalogListCommandsAnswerTheirArgumentErrors)
{
    Search(kCombineNewList);
    // The first row's id and contact make a list of one real entry, so opening it later shows
    // exactly this row.
    const std::string first = window.Rows().at(0);
    const uint16_t firstContact = static_cast<uint16_t>(std::stoi(first.substr(first.find('/') + 1)));
    int existing = 0;
    ASSERT_EQ(SaveKeysAsNew("Existing", 0, {Key(first.substr(0, first.find('/')).c_str(), firstContact)}, &existing),
              0);
    // Relative file names in the commands are taken inside this folder, so the files and links set
    // up below go there under the names the cases use.
    const std::string folder = ListExportDirectory();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    // A file the commands did not make.
    {
        QFile foreign(QString::fromStdString(folder + "/foreign.txt"));
        ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
        foreign.write("keep me");
    }
    const std::string longName(kListFileNameLength + 1, 'n');
    // Links another member of the workgroup planted in the shared export folder: to
    // a file of this user's, and to none.
    const std::string victim = Path("victim.txt");
    {
        QFile file(QString::fromStdString(victim));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }
    ASSERT_EQ(::symlink(victim.c_str(), (folder + "/planted.txt").c_str()), 0);
    // Writing through this link would create the file it points to, so the test can tell by that
    // file's absence that the link was not followed.
    ASSERT_EQ(::symlink(Path("made-by-link.txt").c_str(), (folder + "/dangling.txt").c_str()), 0);
    // Full paths the caller names: over a file it has, and into a new one.
    const std::string own = Path("own.txt");
    {
        QFile file(QString::fromStdString(own));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    // The answer tells which argument was refused: -101 for the first (kind), -102 the name, -103
    // the file, -104 the type and -105 the flag. The order of the cases matters, as later ones use
    // the files and lists of earlier ones: rows.txt is exported, written again, then imported. The
    // last case decides what the window shows at the end.
    const struct {
        const char* what;
        int operation;
        CatalogListArguments arguments;
        int answer;
    } cases[] = {
        {"kind out of range", 1, {"7", "Existing", "", "", ""}, -101},
        {"kind missing", 1, {"", "Existing", "", "", ""}, -101},
        {"open an unknown list", 1, {"0", "Nowhere", "", "", ""}, -102},
        {"save as new over an existing name", 3, {"0", "existing", "", "0", "0"}, -102},
        {"name too long", 3, {"0", std::string(kSavedListNameLength + 1, 'x'), "", "0", "0"}, -102},
        {"export with a folder in a relative name", 5, {"0", "", "../out.txt", "", ""}, -103},
        {"export into a folder that is not there", 5, {"0", "", Path("none/out.txt"), "", ""}, -103},
        {"export over a folder", 5, {"0", "", DataPath(), "", ""}, -103},
        {"export through a planted link", 5, {"0", "", "planted.txt", "", ""}, -103},
        {"export through a dangling link", 5, {"0", "", "dangling.txt", "", ""}, -103},
        {"export over a file the command did not make", 5, {"0", "", "foreign.txt", "", ""}, -103},
        {"export name too long", 5, {"0", "", longName, "", ""}, -103},
        {"open a missing file", 1, {"1", "", "missing.txt", "", ""}, -103},
        {"type out of range", 3, {"0", "New one", "", "2", "0"}, -104},
        {"flag missing", 2, {"0", "Existing", "", "", ""}, -105},
        {"export the current list", 5, {"0", "", "rows.txt", "", ""}, 0},
        {"export to a full path over a file there", 5, {"0", "", own, "", ""}, 0},
        {"export a saved list to a new file of a full path", 4, {"0", "Existing", Path("full.txt"), "", ""}, 0},
        {"export it again: the command made that file", 5, {"1", "", "rows.txt", "", ""}, 0},
        {"save as new and make it the last-used list", 3, {"0", "New one", "", "1", "1"}, 0},
        {"export a saved list", 4, {"0", "Existing", "saved.txt", "", ""}, 0},
        {"import a file as a new list", 3, {"1", "From file", "rows.txt", "0", "0"}, 0},
        {"open a file", 1, {"1", "", "saved.txt", "", ""}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(RunSavedListCommand(&window, c.operation, c.arguments), c.answer) << c.what;
    // A refusal must also leave things untouched: the other file and the link's target keep their
    // text, and the dangling link's target is still not there.
    QFile foreign(QString::fromStdString(folder + "/foreign.txt"));
    ASSERT_TRUE(foreign.open(QIODevice::ReadOnly));
    EXPECT_EQ(foreign.readAll().toStdString(), "keep me");
    QFile victimFile(QString::fromStdString(victim));
    ASSERT_TRUE(victimFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(victimFile.readAll().toStdString(), "mine");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("made-by-link.txt"))));
    EXPECT_FALSE(ParseListFile(FileBytes(own)).empty()) << "the caller's file was replaced";
    // The list "Existing" was made with one key, so its export holds one line.
    EXPECT_EQ(ParseListFile(FileBytes(Path("full.txt"))).size(), 1u);
    // Only "New one" was saved with "1" as its last argument, so the import and the opening that
    // came after it must not have taken its place as last-used list.
    EXPECT_EQ(GetLastUsedListNumber(), FindSavedList("New one"));
    // Both came from the same rows, one saved directly and the other by way of rows.txt, so they
    // hold equally many items.
    EXPECT_EQ(Items(FindSavedList("From file")).size(), Items(FindSavedList("New one")).size());
    EXPECT_EQ(window.Rows(), std::vector<std::string>{first});

    As("BOB");
    // Bob may see this shared list but not change it, and the refusal is reported against the name
    // argument.
    EXPECT_EQ(RunSavedListCommand(&window, 2, {"0", "Existing", "", "", "0"}), -102) << "another user's list";
    As("MASTER");
    EXPECT_TRUE(BoxTexts().empty()) << "a command shows nothing";
    // The file name is this command's only argument, so each refusal is -101, for the same kinds
    // of path that the exports above refused.
    EXPECT_EQ(CreateListToFileCommand(""), -101);
    EXPECT_EQ(CreateListToFileCommand("foreign.txt"), -101);
    EXPECT_EQ(CreateListToFileCommand("planted.txt"), -101);
    EXPECT_EQ(CreateListToFileCommand("dangling.txt"), -101);
    EXPECT_EQ(CreateListToFileCommand(Path("none/names.txt")), -101);
    EXPECT_EQ(CreateListToFileCommand(own), 0) << "a full path the caller names";
    // The cases left "New one" as the last-used list, and while one is set the session list is not
    // saved. It is cleared so that a session list exists and its absence from the file of names
    // means something.
    ASSERT_EQ(SetLastUsedListNumber(0), 0);
    ASSERT_EQ(SaveLastSessionList(window), 0);
    ASSERT_GT(GetLastSessionListNumber(), 0);
    EXPECT_EQ(CreateListToFileCommand("names.txt"), 0);
    QFile names(QString::fromStdString(folder + "/names.txt"));
    ASSERT_TRUE(names.open(QIODevice::ReadOnly));
    const std::string written = names.readAll().toStdString();
    EXPECT_EQ(written.find("Last Session"), std::string::npos);
    EXPECT_NE(written.find("Existing\r\n"), std::string::npos);
}

}  // namespace
}  // namespace list_test
