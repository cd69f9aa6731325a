/*
 * Builds the popup menu of a list window and posts the command the user picks. ReadListPopupFacts
 * gathers the state of the list, the row, the active view and the rights into one structure, and
 * BuildListPopupItems works from that alone. It lays out a tree of entries with AddFirstItems and
 * AddFurtherItems and then lets Enable gray them by command number, which must come last because
 * it acts only on items already present. FillMenu turns the tree into Qt actions that carry their
 * command number, which ShowListPopupMenu reads back.
 */
#include "addressbook/windows/list_popup_menu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <cstdio>

#include "addressbook/list/entry_rows.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "core/text_utilities.h"
#include "framework/base_view.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr std::uint32_t kAdding = 0x2;
constexpr std::uint32_t kEditing = 0x10;
constexpr std::uint32_t kDeleting = 0x4;
constexpr int kNoRowText = 2537;
constexpr int kDailyView = 33149;
constexpr int kFirstDocumentVerb = 10850;
constexpr int kWeeklyView = 33148;
constexpr int kDayTaskList = 2;
constexpr const char* kPreferencesLabel = "Pre&ferences";
constexpr const char* kDecodeLabel = "D&ecode";
constexpr const char* kMarkReadLabel = "&Mark as Read";
constexpr const char* kMarkUnreadLabel = "Mark as &Unread";

PopupEntry Item(int command, int text) { return PopupEntry{command, Text(text), true, false, {}}; }
// Command 0 without children is what FillMenu draws as a separator.
PopupEntry Separator() { return PopupEntry{}; }
// A submenu also has command 0, so only its children set it apart from a separator; it must not be
// empty.
PopupEntry Submenu(int text, std::vector<PopupEntry> children) { return PopupEntry{0, Text(text), true, false, children}; }

// The edit item names the current row.
PopupEntry EditItem(int text, const ListPopupFacts& facts)
{
    // Without a row the item keeps its command and shows a fixed text; Enable then grays it.
    if (!facts.hasRow) return Item(10025, kNoRowText);
    const std::string format = Text(text);
    char label[256] = {};
    // A text without a place for the name is replaced by the bare "%s", so the row's name is shown
    // alone. Labels are cut at 255 characters.
    std::snprintf(label, sizeof label, format.find("%s") != std::string::npos ? format.c_str() : "%s",
                  ShortenMenuName(facts.rowName).c_str());
    return PopupEntry{10025, label, true, false, {}};
}

struct KindLabels {
    int kind, add, edit, remove;
};
// These kinds differ only in the labels of their add, edit and delete items. A kind that is
// neither here nor in the switch of AddFirstItems gets no first items.
constexpr KindLabels kPlainKinds[] = {
    {kKindUserFields, 5649, 5650, 5651}, {kKindNotes, 5652, 5653, 5654},   {kKindDocuments, 5655, 5656, 5657},
    {kKindHotlist, 5658, 5659, 5660},    {kKindJournal, 5661, 5662, 5663}, {kKindIncomeExpense, 5664, 5665, 5666},
};

// The kinds whose rows stand for entries share one block of further items in AddFurtherItems and
// one set of graying rules in Enable.
bool IsEntryKind(int kind)
{
    return kind == kKindAddressBook || kind == kKindContacts || kind == kKindHotlist ||
           kind == kKindRelatedEntries;
}

// The search goes on after a match and into submenus, so every item with the command is grayed
// wherever it stands.
void Gray(std::vector<PopupEntry>& items, int command)
{
    for (PopupEntry& item : items) {
        if (item.command == command) item.enabled = false;
        Gray(item.children, command);
    }
}

// Nothing here turns an item back on. When several rules name the same command, it stays enabled
// only if all of them hold.
void GrayUnless(std::vector<PopupEntry>& items, int command, bool enabled)
{
    if (!enabled) Gray(items, command);
}

// Searches depth first and returns a pointer into the tree, which holds only until the vectors are
// changed.
PopupEntry* Find(std::vector<PopupEntry>& items, int command)
{
    for (PopupEntry& item : items) {
        if (item.command == command) return &item;
        if (PopupEntry* found = Find(item.children, command)) return found;
    }
    return nullptr;
}

void AddFirstItems(std::vector<PopupEntry>& items, const ListPopupFacts& f)
{
    switch (f.kind) {
    case kKindAddressBook:
        // Adding is a submenu here: besides 10024 it holds three further add commands, which
        // Enable has to gray along with it.
        items.push_back(Submenu(5636, {Item(10024, 5637), Separator(), Item(10324, 5638), Item(10325, 5639),
                                       Item(10326, 5640)}));
        items.push_back(EditItem(5641, f));
        items.push_back(Item(10026, 5642));
        return;
    case kKindContacts:
    case kKindRelatedEntries:
        items.push_back(Item(10024, 5646));
        items.push_back(EditItem(5647, f));
        items.push_back(Item(10026, f.kind == kKindContacts ? 5648 : 6127));
        if (f.kind == kKindRelatedEntries) items.push_back(Item(10409, 6116));
        return;
    case kKindCalendar:
        // The task list of the daily view takes the same three labels as the hotlist.
        if (f.calendarView == kDailyView && f.subList == kDayTaskList) {
            items.insert(items.end(), {Item(10024, 5658), Item(10025, 5659), Item(10026, 5660)});
        } else {
            items.push_back(Item(10024, 5643));
            // A month grid has no edit item; its default is 33149, which AddFurtherItems puts in
            // the menu.
            if (!f.calendarGrid) items.push_back(Item(10025, 5644));
            items.push_back(Item(10026, 5645));
        }
        if (f.calendarView == kDailyView) items.push_back(Item(10151, 2540));
        return;
    case kKindEmail:
        // Printing and the Preferences belong to the message list itself.
        items.insert(items.end(), {Item(10024, 5692), EditItem(5693, f), Item(33500, 5694), Item(10026, 5695),
                                   Item(10041, 2553), Separator(),
                                   PopupEntry{10405, kPreferencesLabel, true, false, {}}});
        return;
    case kKindOpportunities:
        items.push_back(Item(10024, 6062));
        items.push_back(EditItem(6063, f));
        items.push_back(Item(10026, 6064));
        return;
    default:
        for (const KindLabels& labels : kPlainKinds)
            if (labels.kind == f.kind) {
                items.push_back(Item(10024, labels.add));
                items.push_back(Item(10025, labels.edit));
                items.push_back(Item(10026, labels.remove));
            }
        return;
    }
}

// The order of these blocks is the order in the menu, and several kinds pass through more than one
// of them.
void AddFurtherItems(std::vector<PopupEntry>& items, const ListPopupFacts& f)
{
    const int kind = f.kind;
    const bool hotlist = kind == kKindHotlist;
    if (kind == kKindDocuments) items.push_back(Item(10253, 2541));
    if (hotlist) items.push_back(Item(10151, 2540));
    const bool calendar = kind == kKindCalendar;
    const bool dayMode = calendar && f.calendarView == kDailyView;
    // Outside the calendar each kind but income and expense gets the mark item; within it only the
    // daily and weekly views do. The label depends on whether the row is already marked.
    if (!calendar ? kind != kKindIncomeExpense : dayMode || f.calendarView == kWeeklyView)
        items.push_back(Item(10083, f.rowMarked ? 2542 : 2543));
    if (IsEntryKind(kind)) {
        items.insert(items.end(), {Separator(), Item(10309, 2762), Item(10170, 5678), Item(10319, 5667)});
        std::vector<PopupEntry> print = {Item(33311, 2532), Item(33312, 2533),
                                         hotlist ? Item(10167, 2544) : Item(10157, 2545), Item(10251, 2546)};
        if (hotlist) print.push_back(Item(10252, 2751));
        items.insert(items.end(),
                     {Separator(), Submenu(5668, {Item(10212, 2522), Item(10231, 5669)}),
                      Submenu(2523, {Item(10234, 2524), Item(10235, 2525), Item(10236, 2526)}),
                      Submenu(2527, {Item(33403, 5670), Item(33314, 2528), Item(33315, 2529), Item(10213, 2530)}),
                      Separator(), Item(10299, 5671), Item(10237, 5672), Separator(), Submenu(2531, print)});
    } else if (kind == kKindNotes) {
        items.insert(items.end(), {Separator(), Item(10319, 5667)});
    }
    if (kind == kKindOpportunities)
        items.insert(items.end(), {Separator(), Item(33341, 2549), Item(33342, 2550), Separator(), Item(10041, 2895),
                                   Item(10312, 3782), Separator(), Item(33360, 2535)});
    if (kind == kKindDocuments) {
        items.insert(items.end(), {Separator(), Item(10309, 2762)});
        // The object's verbs: ours offer only its first, "Open".
        if (!f.documentVerb.empty())
            items.push_back(PopupEntry{kFirstDocumentVerb, f.documentVerb, true, false, {}});
        items.push_back(Item(10319, 5667));
    }
    if (kind == kKindUserFields || kind == kKindNotes || kind == kKindDocuments || kind == kKindJournal ||
        kind == kKindIncomeExpense)
        items.insert(items.end(), {Separator(), Item(10041, 2553)});
    if (kind == kKindUserFields) items.insert(items.end(), {Separator(), Item(10055, 2534)});
    if (calendar) {
        items.push_back(Separator());
        if (f.calendarGrid) items.insert(items.end(), {Item(33149, 2554), Separator()});
        items.insert(items.end(), {Item(10041, 2558), Item(10252, 2547)});
        if (dayMode) items.insert(items.end(), {Separator(), Submenu(5668, {Item(10212, 2522), Item(10231, 5669)})});
    }
    if (hotlist || dayMode) items.insert(items.end(), {Separator(), Item(33378, 2535)});
    if (kind == kKindEmail && f.hasRow) {
        // The read marks are set here, on the marked messages or the one under
        // the mouse.
        if (f.mailStoreOpen)
            items.insert(items.end(), {Separator(), PopupEntry{33490, kDecodeLabel, f.mayDecode, false, {}},
                                       PopupEntry{33476, kMarkReadLabel, f.mayMarkRead, false, {}},
                                       PopupEntry{33477, kMarkUnreadLabel, f.mayMarkUnread, false, {}}});
    }
    if (calendar) items.insert(items.end(), {Separator(), PopupEntry{10405, kPreferencesLabel, true, false, {}}});
}

void Enable(std::vector<PopupEntry>& items, const ListPopupFacts& f)
{
    const int kind = f.kind;
    // Rights words are numbered from 1 here but stored from 0: word(6) reads rights[5].
    const auto word = [&f](int n) { return f.rights[n - 1]; };
    // The month grids add, open and delete on their days.
    // The message list composes, opens and deletes whatever its options say.
    const bool email = kind == kKindEmail;
    // A month grid needs neither a row nor the list's options for adding, opening and deleting,
    // and the message list needs no options; other lists need the matching option bit, and a row
    // for editing or deleting.
    const bool add = email || f.calendarGrid || (f.options & kAdding);
    const bool edit = f.calendarGrid || (f.hasRow && (email || (f.options & kEditing)));
    const bool remove = f.calendarGrid || (f.hasRow && (email || (f.options & kDeleting)));
    if (!add) {
        Gray(items, 10024);
        if (kind == kKindAddressBook)
            for (int command : {10324, 10325, 10326}) Gray(items, command);
    } else if (kind != kKindAddressBook && kind != kKindHotlist && kind != kKindJournal &&
               kind != kKindIncomeExpense && kind != kKindEmail) {
        // What is added belongs to the current entry.
        GrayUnless(items, 10024, f.currentEntry);
    }
    // A rule for a command that this menu lacks has no effect, so the common rules need not test
    // the kind.
    GrayUnless(items, 10025, edit);
    GrayUnless(items, 10026, remove);
    GrayUnless(items, 10409, f.hasRow);
    GrayUnless(items, 10083, f.hasRow);
    if (IsEntryKind(kind)) {
        const bool rowEntry = f.hasRow && f.rowHasEntryId;
        GrayUnless(items, 10299, f.hasRow && !f.frameGraysSendEmail);
        GrayUnless(items, 10170, rowEntry);
        // This result is reused for 10319, which is therefore never enabled while 10309 is grayed.
        const bool insertDocument = f.documentLayer && rowEntry && (word(6) & 0x2);
        GrayUnless(items, 10309, insertDocument);
        GrayUnless(items, 10319, insertDocument && (word(4) & 0x2) && f.frameAllowsPaste);
        // Both low bits are required: a word of 2 gives 2 after the mask, not 3, and the command
        // is grayed.
        GrayUnless(items, 33403, rowEntry && (word(4) & 0x3) == 0x3 && (word(1) & 0x1));
        for (int command : {10157, 10167, 10252}) GrayUnless(items, command, f.hasRow);
        GrayUnless(items, 10251, f.hasRow && (word(1) & 0x1));
    }
    if (kind == kKindDocuments) {
        // Documents use the same two commands under other conditions. They are not an entry kind,
        // so the rules above did not run and cannot add to these.
        GrayUnless(items, 10309, add && f.documentLayer && f.currentEntry);
        GrayUnless(items, 10319, add && f.currentEntry && (word(4) & 0x2) && f.frameAllowsPaste);
        GrayUnless(items, 10253, f.hasRow && (word(6) & 0x4));
    }
    if (kind == kKindNotes) GrayUnless(items, 10319, add && f.currentEntry && (word(6) & 0x2) && f.frameAllowsPaste);
    // In the calendar 10041 stays available without a row.
    if (kind != kKindHotlist && kind != kKindCalendar) GrayUnless(items, 10041, f.hasRow);
    GrayUnless(items, 10312, f.hasRow);
    if (kind == kKindHotlist || (kind == kKindCalendar && f.subList == kDayTaskList)) GrayUnless(items, 10151, edit);
    if (kind == kKindHotlist || kind == kKindCalendar) GrayUnless(items, 33378, f.mayShowInAddressBook);
    if (kind == kKindEmail) GrayUnless(items, 33500, f.hasRow);
    GrayUnless(items, 10055, word(3) & 0x1);
    const int defaultCommand = f.calendarGrid ? 33149 : 10025;
    // A grayed item is not made the default, so a menu whose opening command is unavailable has
    // none.
    if (PopupEntry* open = Find(items, defaultCommand); open && open->enabled) open->isDefault = true;
}

void FillMenu(QMenu* menu, const std::vector<PopupEntry>& items)
{
    for (const PopupEntry& item : items) {
        // Children are tested before the command number because submenus have command 0 too and
        // would otherwise become separators.
        if (!item.children.empty()) {
            QMenu* sub = menu->addMenu(AnsiToQString(item.text));
            FillMenu(sub, item.children);
        } else if (item.command == 0) {
            menu->addSeparator();
        } else {
            QAction* action = menu->addAction(AnsiToQString(item.text));
            // The number stored here is the only link from the chosen action back to a command.
            action->setData(item.command);
            action->setEnabled(item.enabled);
            if (item.isDefault) menu->setDefaultAction(action);
        }
    }
}

}  // namespace

void FillPopupMenu(QMenu* menu, const std::vector<PopupEntry>& items) { FillMenu(menu, items); }

std::vector<PopupEntry> BuildListPopupItems(const ListPopupFacts& facts)
{
    std::vector<PopupEntry> items;
    // A kind out of range gives no items, and ShowListPopupMenu then opens no menu.
    if (facts.kind < 0 || facts.kind > kKindRelatedEntries)
        return items;
    AddFirstItems(items, facts);
    AddFurtherItems(items, facts);
    Enable(items, facts);
    return items;
}

namespace {
std::function<std::string(const ItemNode*)> documentRowVerb;
}

void SetDocumentRowVerbSource(std::function<std::string(const ItemNode*)> source)
{
    documentRowVerb = std::move(source);
}

ListPopupFacts ReadListPopupFacts(HWND list, const ItemNode* current)
{
    ListPopupFacts facts;
    facts.kind = GetListWindowKind(list);
    const auto& calendarView = GetFrameworkSeams().calendarViewType;
    // The calls into the rest of the program may not be installed, so each is tested first;
    // without this one the view is 0, which is neither the daily nor the weekly view.
    facts.calendarView = calendarView ? calendarView() : 0;
    HWND calendar = GetWindowTableSlot(kKindCalendar);
    // A list whose grandparent is the calendar window is one of its month grids and is treated as
    // calendar whatever kind it reports. Any other calendar list is told apart by its parent's
    // control id.
    if (calendar && GetParent(GetParent(list)) == calendar) {
        facts.kind = kKindCalendar;
        facts.calendarGrid = true;
    } else if (facts.kind == kKindCalendar) {
        facts.subList = GetDlgCtrlID(GetParent(list));
    }
    facts.options = GetListWindowOptions(list);
    if (current) {
        facts.hasRow = true;
        // The name may be null; an empty string takes its place.
        facts.rowName = current->name ? current->name : "";
        facts.rowMarked = current->flags & kItemMarked;
        facts.rowHasEntryId = current->data && RowHasEntryId(current->data);
        if (facts.kind == kKindDocuments && documentRowVerb) facts.documentVerb = documentRowVerb(current);
    }
    // The current entry is a separate matter from the row under the menu: adding a note or
    // document needs the entry even when the list has no row.
    const ItemNode* entry = GetCurrentEntryItem();
    facts.currentEntry = entry && entry->data && RowHasEntryId(entry->data);
    // Whether the row's entry may be shown is the active view's own test.
    if (auto* view = dynamic_cast<CBaseView*>(GetActiveView().widget())) {
        facts.mayShowInAddressBook = view->IsCommandEnabled(33378) != 0;
        if (facts.kind == kKindEmail) {
            facts.mayDecode = view->IsCommandEnabled(33490) != 0;
            facts.mayMarkRead = view->IsCommandEnabled(33476) != 0;
            facts.mayMarkUnread = view->IsCommandEnabled(33477) != 0;
        }
    }
    if (const auto& mailOpen = GetFrameworkSeams().mailStoreOpen) facts.mailStoreOpen = mailOpen();
    if (const auto& rights = GetFrameworkSeams().rightsWord)
        for (int word = 0; word < 6; ++word) facts.rights[word] = rights(word);
    return facts;
}

void ShowListPopupMenu(HWND list, ItemNode** current, POINT point)
{
    // Either the pointer or the item it points to may be null, and both mean that there is no row.
    const std::vector<PopupEntry> items = BuildListPopupItems(ReadListPopupFacts(list, current ? *current : nullptr));
    if (items.empty()) return;
    QMenu menu(list.widget());
    FillMenu(&menu, items);
    // The point comes in the list's client coordinates, while the menu is placed on the screen.
    ClientToScreen(list, &point);
    QAction* chosen = menu.exec(QPoint(point.x, point.y));
    // Closing the menu without a choice gives a null action.
    if (!chosen || !chosen->data().isValid()) return;
    HWND frame = GetMainFrameWindow();
    // Posted rather than sent, so the command runs from the message queue and not inside this
    // call. It goes to the main frame, or to the list's parent when there is none.
    PostMessage(frame ? frame : GetParent(list), WM_COMMAND, static_cast<WPARAM>(chosen->data().toInt()), 0);
}
