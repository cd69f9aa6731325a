// The right-button menus of the list windows: the items each window kind offers
// and which of them the list's options, its current row and the rights leave on.

#include "addressbook/windows/list_popup_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/file_paths.h"
#include "core/text_store.h"
#include "framework/window_table.h"

namespace {

// Each test fills a plain ListPopupFacts, hands it to BuildListPopupItems and inspects the
// returned tree of PopupEntry, so no window is created. The text store has to be open throughout,
// because several tests compare item texts with GetText.
class ListPopupMenuTest : public ::testing::Test {
 protected:
    void SetUp() override
    {
        // A store left open by earlier code is closed first, and the program folder is set before
        // the store is opened again. A failed open is fatal, so googletest skips the test body but
        // still runs TearDown.
        CloseTextStore();
        SetProgramFolder(CRV_PROGRAM_DIR);
        ASSERT_EQ(OpenTextStore(), 0);
    }
    void TearDown() override
    {
        CloseTextStore();
        SetProgramFolder(nullptr);
    }

    // The baseline in which everything is allowed: a row is present, all rights bits are set and
    // the frame permits pasting. A test changes one or two facts, so a changed item can be traced
    // to them. The calendar, mail and verb facts keep the defaults of ListPopupFacts.
    static ListPopupFacts Facts(int kind)
    {
        ListPopupFacts facts;
        facts.kind = kind;
        // Together 0x16. The cases further down clear one bit at a time: 0x14 lacks 0x2 and turns
        // adding off, 0x12 lacks 0x4 and turns deleting off.
        facts.options = 0x2 | 0x4 | 0x10;
        facts.hasRow = true;
        facts.rowName = "Acme";
        facts.rowHasEntryId = true;
        facts.currentEntry = true;
        // Six words, addressed by index in the rights cases: 0 for the Address Book, 2 for field
        // definitions, 3 for notes and 5 for documents.
        facts.rights = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        facts.documentLayer = true;
        facts.frameAllowsPaste = true;
        facts.frameGraysSendEmail = false;
        return facts;
    }
    // The top level's commands in order (0 a separator, -1 a submenu).
    static std::vector<int> Commands(const std::vector<PopupEntry>& items)
    {
        // An entry with children becomes -1 whatever its own command is, so this list shows where
        // a submenu stands but not what is in it. Use Find for items inside one.
        std::vector<int> commands;
        for (const PopupEntry& item : items) commands.push_back(item.children.empty() ? item.command : -1);
        return commands;
    }
    // Searches depth first, a parent before its children. The result points into the vector passed
    // in, so keep that vector in a local for as long as the pointer is used; with a temporary the
    // pointer is valid only until the end of the full expression.
    static const PopupEntry* Find(const std::vector<PopupEntry>& items, int command)
    {
        for (const PopupEntry& item : items) {
            if (item.command == command) return &item;
            if (const PopupEntry* found = Find(item.children, command)) return found;
        }
        return nullptr;
    }
    static bool Enabled(const std::vector<PopupEntry>& items, int command)
    {
        const PopupEntry* item = Find(items, command);
        // A missing item counts as not enabled. An EXPECT_FALSE on this therefore holds both for a
        // greyed item and for one the menu does not list.
        return item && item->enabled;
    }
};

TEST_F(ListPopupMenuTest, EachWindowKindOffersItsOwnItems)
{
    // The part shared by the Address Book, Contacts, Related Entries and Hotlist menus. Its four
    // -1 entries are submenus.
    const std::vector<int> entryTail = {10083, 0, 10309, 10170, 10319, 0, -1, -1, -1, 0, 10299, 10237, 0, -1};
    // The head is taken by value, so the tail is appended to a copy and entryTail stays reusable.
    // For the Hotlist this gives 4 + 14 + 2 = 20 entries.
    auto with = [](std::vector<int> head, const std::vector<int>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // The comparison covers order and separators as well as presence, so moving an item in the
    // builder fails here. The Address Book starts with a submenu where the other kinds have 10024
    // at the top level.
    const struct {
        int kind;
        std::vector<int> commands;
    } kCases[] = {
        {kKindAddressBook, with({-1, 10025, 10026}, entryTail)},
        {kKindContacts, with({10024, 10025, 10026}, entryTail)},
        {kKindRelatedEntries, with({10024, 10025, 10026, 10409}, entryTail)},
        {kKindHotlist, with({10024, 10025, 10026, 10151}, with(entryTail, {0, 33378}))},
        {kKindUserFields, {10024, 10025, 10026, 10083, 0, 10041, 0, 10055}},
        {kKindNotes, {10024, 10025, 10026, 10083, 0, 10319, 0, 10041}},
        {kKindDocuments, {10024, 10025, 10026, 10253, 10083, 0, 10309, 10319, 0, 10041}},
        {kKindJournal, {10024, 10025, 10026, 10083, 0, 10041}},
        {kKindIncomeExpense, {10024, 10025, 10026, 0, 10041}},
        {kKindOpportunities, {10024, 10025, 10026, 10083, 0, 33341, 33342, 0, 10041, 10312, 0, 33360}},
        {kKindEmail, {10024, 10025, 33500, 10026, 10041, 0, 10405, 10083}},
    };
    for (const auto& c : kCases) EXPECT_EQ(Commands(BuildListPopupItems(Facts(c.kind))), c.commands) << c.kind;
}

// Regression: the Calendar's Print and Day View items had no text, so the menu
// showed an empty line that could still be chosen.
TEST_F(ListPopupMenuTest, TheMessageListOffersDecodeAndTheReadMarksWhileAStoreIsOpen)
{
    ListPopupFacts facts = Facts(kKindEmail);
    facts.mailStoreOpen = true;
    facts.mayDecode = true;
    facts.mayMarkRead = false;
    facts.mayMarkUnread = true;
    const std::vector<PopupEntry> items = BuildListPopupItems(facts);
    EXPECT_EQ(Commands(items),
              (std::vector<int>{10024, 10025, 33500, 10026, 10041, 0, 10405, 10083, 0, 33490, 33476, 33477}));
    // Each follows what the message list allows on its current message.
    EXPECT_TRUE(Enabled(items, 33490));
    // The mark-as-read item is refused but still listed: a missing permission greys it and leaves
    // its place in the menu.
    EXPECT_FALSE(Enabled(items, 33476));
    EXPECT_TRUE(Enabled(items, 33477));
    for (int command : {33490, 33476, 33477}) EXPECT_FALSE(Find(items, command)->text.empty()) << command;

    // The store is still open here, yet without a current message 33477 is left out altogether
    // rather than greyed.
    facts.hasRow = false;
    EXPECT_EQ(Find(BuildListPopupItems(facts), 33477), nullptr);
}

TEST_F(ListPopupMenuTest, EveryItemHasAText)
{
    // A std::function held by reference lets the lambda call itself for submenus, which a lambda
    // stored in an auto variable could not do by name.
    std::function<void(const std::vector<PopupEntry>&, const std::string&)> check =
        [&](const std::vector<PopupEntry>& items, const std::string& where) {
            for (const PopupEntry& item : items) {
                // Both conditions are needed. A submenu may also carry command 0, and it must
                // still have a text and have its children checked.
                if (item.command == 0 && item.children.empty()) continue;  // a separator
                EXPECT_FALSE(item.text.empty()) << where << ": command " << item.command;
                check(item.children, where);
            }
        };
    for (int kind : {kKindAddressBook, kKindContacts, kKindRelatedEntries, kKindHotlist, kKindUserFields, kKindNotes,
                     kKindDocuments, kKindJournal, kKindIncomeExpense, kKindOpportunities, kKindEmail})
        check(BuildListPopupItems(Facts(kind)), "kind " + std::to_string(kind));
    // The calendar is walked separately because its menu depends on the view and the grid flag as
    // well as on the kind. The pairs are the day view, the week view and the month grid.
    for (const auto& [view, grid] : std::vector<std::pair<int, bool>>{{33149, false}, {33148, false}, {33147, true}}) {
        ListPopupFacts facts = Facts(kKindCalendar);
        facts.calendarView = view;
        facts.subList = 1;
        facts.calendarGrid = grid;
        check(BuildListPopupItems(facts), "calendar view " + std::to_string(view));
    }
}

// A Documents row holding an OLE document offers its object's verb after Insert
// Object.
TEST_F(ListPopupMenuTest, AnOleDocumentRowOffersItsVerb)
{
    // The baseline sets no verb, and the Documents menu then goes straight from 10309 to 10319.
    // With a verb, 10850 appears between them and carries the given text unchanged, ampersand
    // included.
    ListPopupFacts facts = Facts(kKindDocuments);
    facts.documentVerb = "&Open";
    const std::vector<PopupEntry> items = BuildListPopupItems(facts);
    EXPECT_EQ(Commands(items), (std::vector<int>{10024, 10025, 10026, 10253, 10083, 0, 10309, 10850, 10319, 0, 10041}));
    const PopupEntry* verb = Find(items, 10850);
    ASSERT_NE(verb, nullptr);
    EXPECT_EQ(verb->text, "&Open");
}

// The Calendar's lists: the day view's appointment and task lists, the weekly
// list and the month grids, each with its items, its default and its enabling.
TEST_F(ListPopupMenuTest, TheCalendarsListsOfferTheirOwnItems)
{
    // The two day lists have the same commands and the same default; they differ in item texts and
    // in what stays enabled. In the month grid the default is 33149, the same number that selects
    // the day view in calendarView.
    const struct {
        const char* what;
        int view, subList;
        bool grid;
        std::vector<int> commands;
        int defaultCommand;
    } kCases[] = {
        {"day appointments", 33149, 1, false,
         {10024, 10025, 10026, 10151, 10083, 0, 10041, 10252, 0, -1, 0, 33378, 0, 10405}, 10025},
        {"day tasks", 33149, 2, false,
         {10024, 10025, 10026, 10151, 10083, 0, 10041, 10252, 0, -1, 0, 33378, 0, 10405}, 10025},
        {"week", 33148, 0, false, {10024, 10025, 10026, 10083, 0, 10041, 10252, 0, 10405}, 10025},
        {"month grid", 33147, 0, true, {10024, 10026, 0, 33149, 0, 10041, 10252, 0, 10405}, 33149},
    };
    for (const auto& c : kCases) {
        ListPopupFacts facts = Facts(kKindCalendar);
        facts.calendarView = c.view;
        facts.subList = c.subList;
        facts.calendarGrid = c.grid;
        const std::vector<PopupEntry> items = BuildListPopupItems(facts);
        EXPECT_EQ(Commands(items), c.commands) << c.what;
        const PopupEntry* preferred = Find(items, c.defaultCommand);
        ASSERT_NE(preferred, nullptr) << c.what;
        EXPECT_TRUE(preferred->isDefault) << c.what;

        // Without the list's rights or a row: the grids still offer all, the
        // lists grey what needs them; the entry is shown only where the view says.
        facts.options = 0;
        facts.hasRow = false;
        const std::vector<PopupEntry> bare = BuildListPopupItems(facts);
        // With no options and no row, 10024 and 10026 stay enabled in the month grid and are
        // greyed in the three other lists, so the expected value is simply the grid flag.
        for (int command : {10024, 10026}) EXPECT_EQ(Enabled(bare, command), c.grid) << c.what << " " << command;
        EXPECT_TRUE(Enabled(bare, 10041)) << c.what;
        EXPECT_FALSE(Enabled(bare, 33378)) << c.what;
        // Only the day lists contain 10151. With options and row removed it stays on for the
        // appointments (subList 1) and goes off for the tasks (subList 2).
        if (c.view == 33149) {
            EXPECT_EQ(Enabled(bare, 10151), c.subList != 2) << c.what;
        }
    }
    // The sub-list keeps its default here, which gives the appointment wording; setting it to 2
    // below switches item 10024 to the task wording.
    ListPopupFacts day = Facts(kKindCalendar);
    day.calendarView = 33149;
    day.mayShowInAddressBook = true;
    EXPECT_TRUE(Enabled(BuildListPopupItems(day), 33378));
    // The text is copied into a string because the menu it comes from is a temporary that is
    // destroyed at the end of this statement.
    const std::string appointmentItem = Find(BuildListPopupItems(day), 10024)->text;
    EXPECT_EQ(appointmentItem, std::string(GetText(5643)));
    day.subList = 2;
    const std::string taskItem = Find(BuildListPopupItems(day), 10024)->text;
    EXPECT_EQ(taskItem, std::string(GetText(5658)));
}

TEST_F(ListPopupMenuTest, TheEditItemNamesTheRowShortenedAndWithAmpersandsShown)
{
    // A single ampersand in a menu text marks the shortcut letter, so one in a name is doubled to
    // be displayed. The last two names test the length limit: 27 characters are shown whole, while
    // 28 are cut to the first 27 and followed by text 5674.
    const struct {
        std::string name;
        std::string shown;
    } kCases[] = {
        {"Acme", "Acme"},
        {"Smith & Wesson", "Smith && Wesson"},
        {"Abcdefghijklmnopqrstuvwxyz0", "Abcdefghijklmnopqrstuvwxyz0"},
        {"Abcdefghijklmnopqrstuvwxyz01", std::string("Abcdefghijklmnopqrstuvwxyz0") + GetText(5674)},
    };
    for (const auto& c : kCases) {
        ListPopupFacts facts = Facts(kKindContacts);
        facts.rowName = c.name;
        const std::vector<PopupEntry> items = BuildListPopupItems(facts);
        const PopupEntry* edit = Find(items, 10025);
        ASSERT_NE(edit, nullptr);
        // A substring search, because the item's text may hold more than the row's name.
        EXPECT_NE(edit->text.find(c.shown), std::string::npos) << edit->text;
        EXPECT_TRUE(edit->isDefault);
    }
}

TEST_F(ListPopupMenuTest, ItemsReflectTheListOptionsTheRowAndTheRights)
{
    // These helpers take the facts by value and return the altered copy, so each table row starts
    // from its own fresh baseline.
    auto noRow = [](ListPopupFacts f) {
        f.hasRow = false;
        f.rowName.clear();
        return f;
    };
    auto options = [](ListPopupFacts f, unsigned o) {
        f.options = o;
        return f;
    };
    // The whole word is replaced, not one bit of it. With word 5 at 0x1 item 10309 is off, and
    // with 0x3 item 10253 is off, so each needs a bit above those kept.
    auto rights = [](ListPopupFacts f, int word, unsigned value) {
        f.rights[word] = value;
        return f;
    };
    auto noEntry = [](ListPopupFacts f) {
        f.currentEntry = false;
        return f;
    };
    // The first row is the control: 10024 is enabled on the full baseline, so the two Contacts
    // rows after it fail because of the changed fact and not because the item is absent.
    const struct {
        const char* what;
        ListPopupFacts facts;
        int command;
        bool enabled;
    } kCases[] = {
        {"all allowed", Facts(kKindContacts), 10024, true},
        {"no adding", options(Facts(kKindContacts), 0x14), 10024, false},
        {"no entry to add to", noEntry(Facts(kKindContacts)), 10024, false},
        {"no adding in the Address Book", options(Facts(kKindAddressBook), 0x14), 10325, false},
        {"no deleting", options(Facts(kKindRelatedEntries), 0x12), 10026, false},
        {"no row to edit", noRow(Facts(kKindContacts)), 10025, false},
        {"no row to describe", noRow(Facts(kKindRelatedEntries)), 10409, false},
        {"no row to mark", noRow(Facts(kKindRelatedEntries)), 10083, false},
        {"no document right", rights(Facts(kKindContacts), 5, 0x1), 10309, false},
        {"no document right", rights(Facts(kKindRelatedEntries), 5, 0x1), 10309, false},
        {"no document right", rights(Facts(kKindHotlist), 5, 0x1), 10309, false},
        {"no document right", rights(Facts(kKindAddressBook), 5, 0x1), 10309, false},
        {"no notes right", rights(Facts(kKindContacts), 3, 0x1), 33403, false},
        {"no Address Book right", rights(Facts(kKindContacts), 0, 0x2), 10251, false},
        {"no field-definitions right", rights(Facts(kKindUserFields), 2, 0), 10055, false},
        {"no open-document right", rights(Facts(kKindDocuments), 5, 0x3), 10253, false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Enabled(BuildListPopupItems(c.facts), c.command), c.enabled) << c.what << " " << c.command;

    // Without a row the edit item says so and is no default.
    const std::vector<PopupEntry> items = BuildListPopupItems(noRow(Facts(kKindAddressBook)));
    // Compared as a whole this time: without a row the edit item's text is exactly text 2537, with
    // no name in it.
    const PopupEntry* edit = Find(items, 10025);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text, GetText(2537));
    EXPECT_FALSE(edit->isDefault);
    // In the Address Book menu 10024 sits inside the leading submenu, and Find descends to reach
    // it.
    EXPECT_TRUE(Enabled(BuildListPopupItems(noRow(Facts(kKindAddressBook))), 10024))
        << "new entries are offered without a row";
}

}  // namespace
