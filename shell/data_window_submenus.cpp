/*
 * Fits the frame's File, Edit, View, Search, Note and Entry pop-ups to the active data window.
 * UpdateDataWindowSubmenu recognises a pop-up by its label, gathers a SubmenuFacts snapshot and
 * hands it, with the CommandState, to the shaping function for that pop-up. Edit, View and Search
 * are emptied and built anew, while File, Note and Entry are altered in place. Gathering facts
 * changes the current item list, so that work is bracketed by PushItemList and PopItemList; the
 * shaping then runs from the two snapshots and a few direct queries.
 */
#include "shell/data_window_submenus.h"

#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_search.h"
#include "tasks/hotlist_rows.h"

#include "addressbook/entry/entry_dependants.h"
#include "calendar/calendar_state.h"
#include "calendar/calendar_window.h"
#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/search/document_search.h"
#include "addressbook/search/note_search.h"
#include "addressbook/list/saved_entry_lists.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "oledocs/document_layer.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "mail/email_message.h"
#include "mail/mail_store.h"
#include "platform/codepage/cp1252.h"
#include "shell/command_permission.h"
#include "shell/frame_menu.h"
#include "shell/main_frame.h"
#include "shell/menu_model.h"
#include "shell/menu_seams.h"
#include "shell/program_state.h"

#include <QAction>
#include <QMenu>
#include <QVariant>
#include <cstring>

namespace {

constexpr int kSaveListFailed = 32772;
constexpr int kRestoreListFailed = 32773;

// SortItemLabel has labels for exactly this many columns: nine made from a number and three with
// texts of their own. A higher limit would index past the end of that text table.
constexpr int kSortColumnLimit = 12;
// A column's command is this number plus its zero-based index, so twelve columns take 10127 to
// 10138. The next number, 10139, is already another item of the View pop-up.
constexpr uint32_t kFirstSortCommand = 10127;
constexpr uint32_t kEmptySubmenuCommand = 10900;
constexpr int kEmptySubmenuText = 18;
constexpr uint32_t kPreviousEntryCommand = 33223;
constexpr uint32_t kNextEntryCommand = 33222;
// Options of a list window that let the user mark rows.
constexpr uint32_t kMarkingOptions = 0x5a0;

// Why the shaping grays an item (texts of the frame's menus).
constexpr int kNoCurrentRowText = 36950;
constexpr int kNothingMarkedText = 36951;
constexpr int kEmptyListText = 36952;
constexpr int kNoCurrentEntryText = 36953;
// Why the opportunity searches are greyed until their screens come.
constexpr int kNoFilterText = 36954;
constexpr int kNoPreviousEntryText = 36955;
constexpr int kNoNextEntryText = 36956;
constexpr int kNothingToPasteText = 36959;
constexpr int kNoRightText = 29903;
constexpr int kNoLinkedDocumentText = 36978;

// What the pop-ups hold for one window kind. A frame that shows the views of
// other kinds (the split and Personal windows) needs only a row of its own kind
// when its active view does not report one of these.
struct KindRow {
  int kind;
  // The Edit pop-up's add, change and delete labels; 0 where the kind builds its own.
  int add, change, remove;
  // The File pop-up's output item names what the kind puts out.
  int outputText;
  bool sortPopup;
  // The View pop-up's previous and next entry items name the window (0: none);
  // filterCommand toggles its filter, labelled filterOn while it is active, else
  // filterOff.
  int windowName;
  uint32_t filterCommand;
  int filterOn, filterOff;
  // The Search pop-up's "View in Address Book" item (0: none).
  uint32_t viewInAddressBook;
};
// Initialised by position, so the order of the fields matters. For Notes the row gives labels
// 5990, 5991 and 5992 to add, change and remove, output text 1406, a sort pop-up and window name
// 36958; command 10302 toggles the filter and reads 2661 while it is active, otherwise 2662.
constexpr KindRow kKindRows[] = {
    {kKindAddressBook, 0, 0, 0, 1406, true, 0, 0, 0, 0, 0},
    {kKindContacts, 0, 0, 0, 1406, true, 211, 0, 0, 0, 0},
    {kKindUserFields, 5987, 5988, 5989, 1406, false, 36957, 0, 0, 0, 0},
    {kKindNotes, 5990, 5991, 5992, 1406, true, 36958, 10302, 2661, 2662, 0},
    {kKindDocuments, 5993, 5994, 5995, 1406, true, 600, 10304, 2669, 2670, 0},
    {kKindCalendar, 0, 0, 0, 1409, false, 0, 0, 0, 0, 33378},
    {kKindHotlist, 5996, 5997, 5998, 1410, true, 0, 0, 0, 0, 33378},
    {kKindJournal, 5999, 5600, 5601, 1407, true, 0, 0, 0, 0, 0},
    {kKindIncomeExpense, 5602, 5603, 5604, 1408, false, 0, 0, 0, 0, 0},
    {kKindOpportunities, 6056, 6057, 6058, 1406, true, 0, 0, 0, 0, 33360},
    {kKindEmail, 0, 0, 0, 1406, true, 0, 0, 0, 0, 33378},
    {kKindRelatedEntries, 0, 0, 0, 1406, true, 6117, 0, 0, 0, 0},
};
// Zeros here switch off the optional items: no add, change and remove items, no sort pop-up, no
// entry walk and no filter. The output item still gets a label, 1406.
constexpr KindRow kOtherKindRow = {-1, 0, 0, 0, 1406, false, 0, 0, 0, 0, 0};

const KindRow& RowOfKind(int kind) {
  for (const KindRow& row : kKindRows)
    if (row.kind == kind) return row;
  // The result refers to a constant in static storage, so callers may keep the reference and need
  // no null test.
  return kOtherKindRow;
}

// A text with one "%s" or "%d" filled in (the texts are ours; nothing else in
// them is read as a format).
std::string FormatText(int number, const std::string& value) {
  std::string text = Text(number);
  // The whole text is searched for "%s" before "%d" is tried, and one marker at most is replaced.
  // A number is passed as its decimal digits, so column 3 reaches a "%d" text as "3". A text with
  // neither marker comes back unchanged.
  for (const char* marker : {"%s", "%d"}) {
    const size_t at = text.find(marker);
    if (at != std::string::npos) return text.replace(at, 2, value);
  }
  return text;
}

// A text with two "%s" filled in, in order.
std::string FormatText(int number, const std::string& first, const std::string& second) {
  std::string text = Text(number);
  size_t at = text.find("%s");
  if (at == std::string::npos) return text;
  text.replace(at, 2, first);
  // The search resumes behind the inserted value, so a "%s" inside a name is not taken for the
  // second marker. With the first marker at 5 and a value of 3 characters, it resumes at 8.
  at = text.find("%s", at + first.size());
  if (at != std::string::npos) text.replace(at, 2, second);
  return text;
}

// All the given bits must be set, not just one: a word of 0x2 tested for 0x2 | 0x4 gives false.
bool Has(uint16_t word, uint16_t bits) { return (word & bits) == bits; }

// Adds items to a pop-up, at its end or before one of its items.
class Builder {
 public:
  // With a null before, Qt appends. Otherwise each new item goes directly in front of the same
  // action, so items still end up in the order of the calls.
  explicit Builder(QMenu* menu, QAction* before = nullptr) : menu_(menu), before_(before) {}

  // reason: the text that says why the item is grayed (0: the general one).
  QAction* Item(uint32_t command, const std::string& label, bool enabled = true, int reason = 0) {
    auto* action = new QAction(AnsiToQString(label), menu_);
    action->setData(QVariant::fromValue(command));
    menu_->insertAction(before_, action);
    if (!enabled) Gray(action, reason);
    return action;
  }
  QAction* Item(uint32_t command, int text, bool enabled = true, int reason = 0) {
    return Item(command, Text(text), enabled, reason);
  }
  void Separator() { menu_->insertSeparator(before_); }
  QMenu* Popup(const std::string& label, bool enabled = true) {
    auto* popup = new QMenu(AnsiToQString(label), menu_);
    menu_->insertMenu(before_, popup);
    // A disabled pop-up does not get the shaping properties that Gray sets on an item.
    if (!enabled) popup->menuAction()->setEnabled(false);
    return popup;
  }
  QMenu* Popup(int text, bool enabled = true) { return Popup(Text(text), enabled); }

  // Graying with reason 0 leaves a reason set earlier in place, while a nonzero one replaces it.
  // When several rules gray the same item, the last nonzero reason is the one that stays, so the
  // order of the calls matters.
  static void Gray(QAction* action, int reason = 0) {
    if (!action) return;
    action->setEnabled(false);
    action->setProperty(kGrayedByShapingProperty, true);
    if (reason) action->setProperty(kGrayedReasonProperty, reason);
  }

 private:
  QMenu* menu_;
  QAction* before_;
};

// Every item of the pop-up (and its pop-ups) with the command.
void GrayCommand(QMenu* popup, uint32_t command, int reason) {
  for (QAction* action : popup->actions()) {
    // An action that opens a pop-up is only descended into; it is not compared with the command
    // itself.
    if (QMenu* sub = action->menu())
      GrayCommand(sub, command, reason);
    else if (CommandOfAction(action) == command)
      Builder::Gray(action, reason);
  }
}

// This can gray but never enable, so several calls for one command add up: the item stays enabled
// only if every condition held.
void GrayCommandUnless(QMenu* popup, uint32_t command, bool enabled, int reason = 0) {
  if (!enabled) GrayCommand(popup, command, reason);
}

void Empty(QMenu* popup) {
  // actions() returns a copy of the list, so removing items inside the loop does not disturb it.
  // Only actions owned by the pop-up are deleted; one with another parent is just taken out.
  for (QAction* action : popup->actions()) {
    popup->removeAction(action);
    if (action->parent() == popup) delete action;
  }
}

void FillIfEmpty(QMenu* popup) {
  // The pop-up would otherwise be left blank when no rule added an item.
  if (popup->actions().isEmpty()) Builder(popup).Item(kEmptySubmenuCommand, kEmptySubmenuText, false);
}

// "<text> <name>" for the current row, else the fallback text.
std::string CurrentRowLabel(int text, int fallback, const SubmenuListFacts& list) {
  if (list.present && list.hasCurrentRow && !list.currentName.empty())
    return FormatText(text, ShortenMenuName(list.currentName));
  return Text(fallback);
}

// --- File -------------------------------------------------------------------

constexpr uint32_t kPrintCommand = 10041;
constexpr uint32_t kOutputCommand = 10177;
constexpr uint32_t kExportCommand = 10043;
constexpr int kOutputPopupText = 6040;

int IndexOf(QMenu* popup, QAction* action) { return static_cast<int>(popup->actions().indexOf(action)); }

// Looks at this level only. For a command inside a nested pop-up, callers first get the holder
// from PopupHolding and then call this on the holder's menu.
QAction* TopLevelCommand(QMenu* popup, uint32_t command) {
  for (QAction* action : popup->actions())
    if (CommandOfAction(action) == command) return action;
  return nullptr;
}

bool HoldsAny(QMenu* popup, std::initializer_list<uint32_t> commands) {
  for (QAction* action : popup->actions())
    for (const uint32_t command : commands)
      if (CommandOfAction(action) == command) return true;
  return false;
}

// The top-level pop-up that holds one of the commands.
QAction* PopupHolding(QMenu* popup, std::initializer_list<uint32_t> commands) {
  for (QAction* action : popup->actions())
    if (action->menu() && HoldsAny(action->menu(), commands)) return action;
  return nullptr;
}

// An index out of range gives null, which insertAction takes as "at the end". Callers can
// therefore pass a position one past the last item, or -1, without a check.
QAction* ActionAt(QMenu* popup, int index) {
  const QList<QAction*> actions = popup->actions();
  return index >= 0 && index < actions.size() ? actions[index] : nullptr;
}

void InsertSeparatorAt(QMenu* popup, int index) {
  auto* separator = new QAction(popup);
  separator->setSeparator(true);
  popup->insertAction(ActionAt(popup, index), separator);
}

void RemoveAction(QMenu* popup, QAction* action) {
  popup->removeAction(action);
  if (action->parent() == popup) delete action;
}

// Where the print entries go, with a grayed placeholder there when nothing to
// replace stands at that place.
int PrintEntriesPosition(QMenu* popup) {
  // Each path returns an index at which something replaceable stands, because ShapeFile removes
  // the action there before it inserts its own. A print pop-up left by an earlier opening is
  // recognised by its contents: the Calendar's by 10252, that of Opportunities by 10261 and its
  // neighbours, since both also hold 10041, which is not in this list.
  if (QAction* print = PopupHolding(popup, {10153, 10154, 10155, 10157, 10158, 10159, 10160, 10167, 10251, 10252,
                                             10261, 10262, 10263, 10264, 10265, 10266, 10283, 10284}))
    return IndexOf(popup, print);
  if (QAction* print = TopLevelCommand(popup, kPrintCommand)) return IndexOf(popup, print);
  int position = -1;
  if (QAction* options = TopLevelCommand(popup, 10221)) {
    position = IndexOf(popup, options) + 1;
  } else {
    for (const uint32_t command : {10040u, 10015u, 10022u, 10023u})
      if (QAction* found = TopLevelCommand(popup, command)) {
        // With the found item at index 3, the separator goes to 4 and the position becomes 5,
        // where the placeholder is then inserted.
        InsertSeparatorAt(popup, IndexOf(popup, found) + 1);
        position = IndexOf(popup, found) + 2;
        break;
      }
    if (position < 0) {
      // The placeholder is inserted at 0 afterwards and pushes this separator to 1, so the
      // separator ends up below the print entries.
      InsertSeparatorAt(popup, 0);
      position = 0;
    }
  }
  auto* placeholder = new QAction(popup);
  placeholder->setEnabled(false);
  popup->insertAction(ActionAt(popup, position), placeholder);
  return position;
}

// Used where a label becomes the tail of another text, so that the tail does not bring its own
// mnemonic into the joined label: "&List" becomes "List".
std::string WithoutFirstAmpersand(std::string text) {
  const size_t at = text.find('&');
  if (at != std::string::npos) text.erase(at, 1);
  return text;
}

// The output item 10177: found, inserted, or put into an output pop-up with the
// other output command standing where it would go; then labelled and enabled.
void ShapeOutputItem(QMenu* popup, const CommandState& state, const SubmenuFacts& facts) {
  const SubmenuListFacts& list = facts.list;
  // Without a handler for 10177 the item is removed rather than grayed, both from an output pop-up
  // and from the top level. The loops take out repeated items too.
  if (!facts.outputRuns) {
    if (QAction* holder = PopupHolding(popup, {kOutputCommand}))
      while (QAction* left = TopLevelCommand(holder->menu(), kOutputCommand)) RemoveAction(holder->menu(), left);
    while (QAction* left = TopLevelCommand(popup, kOutputCommand)) RemoveAction(popup, left);
    return;
  }
  QAction* item = nullptr;
  bool inPopup = false;
  // A pop-up holding one of 10178 to 10182 counts as the output pop-up. If 10177 is not in it,
  // item stays null and the function returns below without adding one.
  if (QAction* holder = PopupHolding(popup, {10178, 10179, 10180, 10181, 10182})) {
    item = TopLevelCommand(holder->menu(), kOutputCommand);
    inPopup = true;
  } else {
    QAction* found = nullptr;
    // The walk starts at 10177, so an existing output item is preferred to any of the other output
    // commands.
    for (uint32_t command = kOutputCommand; command <= 10182 && !found; ++command)
      found = TopLevelCommand(popup, command);
    if (!found) {
      QAction* at = PopupHolding(popup, {10305, 10306});
      if (!at) at = TopLevelCommand(popup, 10305);
      if (!at) at = TopLevelCommand(popup, 10306);
      if (!at) {
        // As a last resort the item goes in front of whatever precedes 10016. With 10016 at index
        // 9 it is inserted at 8, and the former neighbour stays between the two. Without 10016, or
        // with it at index 0, the item goes to the end.
        QAction* exit = TopLevelCommand(popup, 10016);
        at = exit ? ActionAt(popup, IndexOf(popup, exit) - 1) : nullptr;
      }
      item = Builder(popup, at).Item(kOutputCommand, std::string());
    } else if (CommandOfAction(found) == kOutputCommand) {
      item = found;
    } else {
      // The command and label are copied first because RemoveAction may delete the action they
      // come from. It also has to stay in the menu until the new pop-up has been inserted in front
      // of it.
      const uint32_t replaced = CommandOfAction(found);
      const std::string oldLabel = QStringToAnsi(found->text());
      // A top-level output label is the pop-up's text, a space and the kind's label. Cutting the
      // length of that text plus one leaves the kind's label: with a text of 6 characters, 7 are
      // dropped. A label no longer than the cut becomes empty.
      const size_t cut = Text(kOutputPopupText).size() + 1;
      Builder inner(Builder(popup, found).Popup(kOutputPopupText));
      item = inner.Item(kOutputCommand, std::string());
      inner.Item(replaced, oldLabel.size() > cut ? oldLabel.substr(cut) : std::string());
      RemoveAction(popup, found);
      inPopup = true;
    }
  }
  if (!item) return;
  const std::string kindLabel = Text(RowOfKind(state.activeWindowKind).outputText);
  // Inside the pop-up the kind's label stands alone, as the pop-up already shows text 6040; at the
  // top level the two are joined.
  item->setText(AnsiToQString(inPopup ? kindLabel
                                      : Text(kOutputPopupText) + " " + WithoutFirstAmpersand(kindLabel)));
  // The pop-up keeps the item from one opening to the next: what greyed it then
  // no longer holds.
  item->setProperty(kGrayedByShapingProperty, false);
  item->setProperty(kGrayedReasonProperty, QVariant());
  item->setEnabled(true);
  // Option bit 0x1000 marks a list that can be put out. Without it the item is grayed even when
  // there are rows.
  const bool outputList = list.present && (list.options & 0x1000);
  bool enabled = outputList && !list.empty;
  // The monthly views have no list, so the test above would always fail for them.
  if (state.activeWindowKind == kKindCalendar && state.calendarNoList) enabled = true;
  // This replaces the general test for the kind: five rows still gray the item, six enable it.
  if (state.activeWindowKind == kKindIncomeExpense) enabled = outputList && list.rowCount >= 6;
  // The empty-list text is given only when the list is what grays the item and it is empty. A
  // restricted user with a usable list gets the general reason, and so does an income and expense
  // list of one to five rows.
  if (!enabled || state.outputRestricted) Builder::Gray(item, enabled || !list.empty ? 0 : kEmptyListText);
}

void ShapeFile(QMenu* popup, const CommandState& state, const SubmenuFacts& facts) {
  const int kind = state.activeWindowKind;
  const SubmenuListFacts& list = facts.list;
  const auto word = [&state](int n) { return state.rights[n - 1]; };
  const bool empty = list.present && list.empty;

  // The index is taken before anything is removed. Once the old entry at that place is gone, the
  // same index names its successor, in front of which the new entries are inserted.
  const int position = PrintEntriesPosition(popup);
  if (QAction* old = ActionAt(popup, position)) RemoveAction(popup, old);
  // Single print items still at the top level would otherwise stand beside the entries built
  // below.
  for (const uint32_t command : {10167u, 10153u, 10154u, 10155u, 10157u, 10158u, 10159u, 10160u, 10251u, 10252u,
                                 kPrintCommand})
    while (QAction* left = TopLevelCommand(popup, command)) RemoveAction(popup, left);

  if (QAction* exportItem = TopLevelCommand(popup, kExportCommand)) {
    exportItem->setProperty(kGrayedByShapingProperty, false);
    // Export works on lists of entries, so for every other window kind the item is grayed,
    // whatever rows that window shows.
    const bool entries = kind == kKindAddressBook || kind == kKindContacts || kind == kKindRelatedEntries;
    if (!(entries && list.present && !list.empty && !state.outputRestricted)) Builder::Gray(exportItem);
  }

  Builder entries(popup, ActionAt(popup, position));
  const bool mayPrint = Has(word(1), 0x1) && list.present && !list.empty;
  // When the list has rows, the only part of mayPrint that can fail is the right, bit 0x1 of word
  // 1; otherwise the empty list is named as the cause.
  const int printReason = list.present && !list.empty ? kNoRightText : kEmptyListText;
  switch (kind) {
    case kKindAddressBook:
    case kKindContacts:
    case kKindRelatedEntries:
    case kKindHotlist: {
      const bool hotlist = kind == kKindHotlist;
      Builder print(entries.Popup(664, !empty));
      // The Hotlist gets 10167 and 10252 in addition and goes without 10157 and 10425. The first
      // of these asks only for rows, not for the print right.
      if (hotlist) {
        print.Item(10167, 665, !empty, kEmptyListText);
        print.Separator();
      }
      print.Item(10153, 666, mayPrint, printReason);
      print.Item(10154, 667, mayPrint, printReason);
      print.Item(10155, 668, mayPrint, printReason);
      print.Separator();
      if (!hotlist) print.Item(10157, 669, mayPrint, printReason);
      print.Item(10158, 670, mayPrint, printReason);
      print.Item(10159, 671, mayPrint, printReason);
      // Needs bit 0x1 of word 4 on top of the general print condition. If mayPrint holds, that bit
      // is the only thing that can still gray the item, hence the reason.
      print.Item(10160, 672, mayPrint && Has(word(4), 0x1), mayPrint ? kNoRightText : printReason);
      if (!hotlist) {
        print.Separator();
        print.Item(10425, 6178, mayPrint, printReason);
      }
      print.Separator();
      print.Item(10251, 2289, mayPrint, printReason);
      if (hotlist) print.Item(10252, 2290);
      break;
    }
    case kKindCalendar: {
      Builder print(entries.Popup(664));
      print.Item(kPrintCommand, 2293, !empty, kEmptyListText);
      print.Item(10252, 2290);
      break;
    }
    case kKindOpportunities: {
      Builder print(entries.Popup(664));
      print.Item(kPrintCommand, 2777, !empty);
      print.Item(10312, 3781, !empty);
      // Each pair is set off by a separator. Unlike the two items above, these stay enabled when
      // the list is empty.
      static constexpr std::pair<uint32_t, int> kGroups[][2] = {{{10261, 2778}, {10266, 2883}},
                                                                  {{10262, 2779}, {10263, 2880}},
                                                                  {{10264, 2881}, {10265, 2882}},
                                                                  {{10283, 3709}, {10284, 3710}}};
      for (const auto& group : kGroups) {
        print.Separator();
        for (const auto& [command, text] : group) print.Item(command, text);
      }
      break;
    }
    default:
      entries.Item(kPrintCommand, 738, !empty, kEmptyListText);
      break;
  }

  ShapeOutputItem(popup, state, facts);
}

// --- Search ---------------------------------------------------------------

// "View <name> in Address Book" for the entry the current row names.
void AppendViewInAddressBookItem(Builder& menu, int kind, uint32_t command, const SubmenuFacts& facts) {
  constexpr size_t kNameLimit = 31;
  // Returning before the separator keeps a stray line out of the menu when there is no entry to
  // name.
  if (facts.linkedEntryName.empty()) return;
  menu.Separator();
  // For the Calendar the name alone does not prove a link: ReadSubmenuFacts fills in text 5674
  // when nothing usable is chosen, and the item is then shown grayed. A missing link is reported
  // ahead of an Address Book that may not be opened.
  const bool linked = (kind != kKindEmail && kind != kKindCalendar) || facts.linkedToEntry;
  // Only the first 31 bytes of the name are used, with no mark of the cut: a name of 40 loses its
  // last 9.
  menu.Item(command, FormatText(2469, facts.linkedEntryName.substr(0, kNameLimit)),
            facts.mayOpenAddressBook && linked, linked ? 29916 : kNoCurrentEntryText);
}

void ShapeSearch(QMenu* popup, const CommandState& state, const SubmenuFacts& facts) {
  Empty(popup);
  Builder menu(popup);
  const int kind = state.activeWindowKind;
  if (kind == kKindJournal) {
    menu.Item(33207, 736);
    menu.Item(33208, 737);
  } else if (kind == kKindOpportunities) {
    static constexpr std::pair<uint32_t, int> kItems[] = {
        {10401, 6059}, {33352, 2887}, {10274, 2891}, {10277, 2894}, {10285, 3718}, {10272, 2889},
        {10273, 2890}, {10276, 2893}, {10271, 2888}, {10288, 6107}, {10286, 3760}};
    // Every search is listed, but one without a screen of its own is grayed.
    for (const auto& [command, text] : kItems)
      menu.Item(command, text, HasOpportunitySearchScreen(static_cast<int>(command)));
    AppendViewInAddressBookItem(menu, kind, RowOfKind(kind).viewInAddressBook, facts);
  } else {
    static constexpr std::pair<uint32_t, int> kSearches[] = {
        {10063, 707}, {10101, 709}, {10102, 710}, {10103, 711}, {10104, 712}, {10096, 715},
        {10107, 716}, {33404, 5973}, {10106, 718}, {10303, 2668}};
    static constexpr std::pair<uint32_t, int> kFieldSearches[] = {
        {10400, 741}, {10108, 720}, {10109, 721}, {10110, 722}, {10111, 723}, {10121, 724},
        {10122, 725}, {10112, 726}, {10114, 728}, {10115, 729}, {10116, 730}, {10113, 2693},
        {10184, 1458}};
    const bool running = facts.addressBookSearchRunning;
    for (const auto& [command, text] : kSearches) menu.Item(command, text);
    Builder fields(menu.Popup(719, !running));
    for (const auto& [command, text] : kFieldSearches) fields.Item(command, text);
    menu.Separator();
    // These items act on the Address Book's list, so they depend on that list having rows and not
    // on the active window's list.
    const bool listHasRows = facts.addressBookListOpen && !facts.addressBookListEmpty;
    menu.Item(10117, 731, listHasRows);
    menu.Item(10118, 732, listHasRows);
    const std::string byColumn = facts.addressBookListOpen ? FormatText(733, facts.addressBookSortTitle) : Text(5635);
    menu.Item(10144, byColumn, listHasRows);
    menu.Separator();
    const bool undo = facts.addressBookListOpen && facts.undoSearchPossible;
    menu.Item(10097, 734, undo);
    menu.Item(10098, 735, undo);
    // Items already added are grayed while a search runs; separators and the field pop-up are
    // passed over, the latter having been disabled when it was made. 10323 is added after the loop
    // and so stays enabled.
    if (running) {
      for (QAction* action : popup->actions())
        if (!action->isSeparator() && !action->menu()) Builder::Gray(action);
      menu.Item(10323, 5974);
    }
    // The Calendar's views other than the daily one have no rows to name an entry.
    if (const uint32_t command = RowOfKind(kind).viewInAddressBook; command && facts.list.present)
      AppendViewInAddressBookItem(menu, kind, command, facts);
  }
  FillIfEmpty(popup);
}

// --- Edit -----------------------------------------------------------------

// The E-mail list's "Save E-mail Message" pop-up: the current message saved as a
// document of the Address Book's current entry or of the entry it is linked to,
// or every linked message at once. Only for a user who may add documents.
void AddSaveMessageItems(Builder& menu, const CommandState& state, const SubmenuFacts& facts) {
  constexpr uint32_t kSaveToCurrentEntry = 33379, kSaveToLinkedEntry = 33380, kSaveAll = 33475;
  constexpr int kCutNameText = 5674;
  // Without a current message, or without bit 0x2 of rights word 6, the whole pop-up is left out
  // rather than grayed.
  if (!facts.list.hasCurrentRow || !Has(state.rights[5], 0x2)) return;
  Builder save(menu.Popup("&Save E-mail Message"));
  save.Item(kSaveAll, "&Save All");
  // Three outcomes: with no Address Book row the item is shown grayed; with a current entry that
  // the message is not linked to, it names that entry; otherwise it is left out. The last case
  // covers a message already linked to the current entry, which the linked-entry item below names
  // anyway.
  if (!facts.addressBookRow) {
    save.Item(kSaveToCurrentEntry, std::string("S&ave to ") + Text(kCutNameText), false, kNoCurrentEntryText);
  } else if (facts.currentEntry && !facts.messageOfCurrentEntry) {
    save.Item(kSaveToCurrentEntry, std::string("S&ave to ") + ShortenMenuName(facts.selectedEntryName));
  }
  if (facts.messageEntryName.empty())
    save.Item(kSaveToLinkedEntry, std::string("Sa&ve to ") + Text(kCutNameText), false, kNoCurrentEntryText);
  else
    save.Item(kSaveToLinkedEntry, std::string("Sa&ve to ") + ShortenMenuName(facts.messageEntryName));
}

void AddEditEntryItems(Builder& menu, const CommandState& state, const SubmenuFacts& facts) {
  const int kind = state.activeWindowKind;
  const SubmenuListFacts& list = facts.list;
  // In each kind 10024 adds, 10025 changes and 10026 deletes; only the labels differ. The Address
  // Book puts 10024 into a pop-up with three further add commands. Most items are added enabled
  // here, and ShapeEdit grays them afterwards by rights and current row.
  switch (kind) {
    case kKindAddressBook: {
      Builder add(menu.Popup(5673));
      add.Item(10024, 5975);
      add.Separator();
      add.Item(10324, 5976);
      add.Item(10325, 5977);
      add.Item(10326, 5978);
      menu.Item(10025, CurrentRowLabel(5979, 674, list));
      menu.Item(10026, 5980);
      return;
    }
    case kKindContacts:
    case kKindRelatedEntries:
      menu.Item(10024, 5984);
      menu.Item(10025, CurrentRowLabel(5985, 674, list));
      menu.Item(10026, kind == kKindContacts ? 5986 : 6128);
      return;
    case kKindCalendar:
      menu.Item(10024, 5981);
      menu.Item(10025, state.calendarNoList ? 6171 : 5982);
      menu.Item(10026, 5983);
      return;
    case kKindEmail:
      menu.Item(10024, "&Compose New E-mail...\tIns");
      menu.Item(10025, CurrentRowLabel(5979, 674, list));
      menu.Item(33500, "Process Selected E-Commerce Messa&ges");
      menu.Item(10026, "&Delete Selected Messages\tDel");
      menu.Separator();
      menu.Item(33406, "Repl&y to Sender...", list.hasCurrentRow);
      menu.Item(33407, "Reply to &All...", list.hasCurrentRow);
      menu.Item(33408, "&Forward...", list.hasCurrentRow);
      if (facts.mailStoreOpen) menu.Item(33409, "Deliver No&w");
      menu.Separator();
      AddSaveMessageItems(menu, state, facts);
      if (facts.mailStoreOpen) {
        menu.Item(33490, "D&ecode", list.hasCurrentRow);
        menu.Item(33476, "&Mark as Read", list.hasCurrentRow);
        menu.Item(33477, "Mark as &Unread", list.hasCurrentRow);
        menu.Separator();
      }
      return;
    default:
      break;
  }
  const KindRow& row = RowOfKind(kind);
  // A kind missing from the table has 0 here and gets none of the three items.
  if (row.add) {
    menu.Item(10024, row.add);
    menu.Item(10025, row.change);
    menu.Item(10026, row.remove);
  }
}

// Works in two passes: first the items are laid out for the window kind, then rules gray them by
// command number. A rule for a command that was not laid out finds nothing and does no harm, so
// the second pass need not repeat every test of the kind.
void ShapeEdit(QMenu* popup, const CommandState& state, const SubmenuFacts& facts) {
  Empty(popup);
  Builder menu(popup);
  const int kind = state.activeWindowKind;
  const SubmenuListFacts& list = facts.list;
  const bool addressBook = kind == kKindAddressBook;
  const bool opportunities = kind == kKindOpportunities;
  const auto word = [&state](int n) { return state.rights[n - 1]; };
  const bool someMarked = list.present && list.markedCount > 0;

  AddEditEntryItems(menu, state, facts);
  if (kind == kKindRelatedEntries) menu.Item(10409, 6116, list.hasCurrentRow, kNoCurrentRowText);
  if (opportunities) {
    menu.Separator();
    menu.Item(33349, 2884);
  } else if (addressBook) {
    menu.Separator();
    menu.Item(10142, 676);
    menu.Item(10300, 2583);
    menu.Item(10301, 2625);
  } else if (kind == kKindContacts || kind == kKindRelatedEntries) {
    menu.Separator();
    menu.Item(10301, 2625);
  } else if (kind == kKindHotlist) {
    menu.Separator();
    menu.Item(10151, 679);
    menu.Item(10150, 678);
  } else if (kind == kKindDocuments) {
    menu.Item(10253, 2308, Has(word(6), 0x4) && list.present && !list.empty);
  }

  // The Calendar's monthly views have no rows to mark.
  if (!state.calendarNoList) {
    menu.Separator();
    // The label follows the current row: text 1010 when it is marked, 1009 when it is not.
    menu.Item(10083, list.currentMarked ? 1010 : 1009, list.hasCurrentRow, kNoCurrentRowText);
    menu.Item(10080, 680);
    menu.Item(10082, 681);
    menu.Item(10081, 682);
  }

  if (opportunities) {
    menu.Item(10119, 687, someMarked, kNothingMarkedText);
  } else if (addressBook) {
    menu.Separator();
    menu.Item(10119, 687, someMarked, kNothingMarkedText);
    menu.Item(10143, 677);
    menu.Item(10426, 6176);
  } else if (kind == kKindContacts) {
    menu.Separator();
    menu.Item(10307, 2701);
  } else if (kind == kKindHotlist) {
    menu.Separator();
    menu.Item(10185, 1473, someMarked, kNothingMarkedText);
  }
  if (!opportunities) {
    menu.Separator();
    menu.Item(10309, 2726);
  }
  // Links lists the open documents that are linked to their files.
  menu.Item(10317, 5952, AnyOpenDocumentIsLink(), kNoLinkedDocumentText);
  if (!opportunities) {
    menu.Item(10170, 1002);
    menu.Item(10319, 5956);
    // The reason names the first obstacle in the order clipboard, current entry, right. With
    // something to paste and a current entry, what is left can only be a missing bit 0x2 in word 4
    // or word 6.
    GrayCommandUnless(popup, 10319,
                      facts.pasteAvailable && facts.currentEntry && Has(word(6), 0x2) && Has(word(4), 0x2),
                      !facts.pasteAvailable ? kNothingToPasteText
                      : facts.currentEntry  ? kNoRightText
                                            : kNoCurrentEntryText);
    GrayCommandUnless(popup, 10170, facts.currentEntry, kNoCurrentEntryText);
    GrayCommandUnless(popup, 10309, facts.currentEntry && Has(word(6), 0x2),
                      facts.currentEntry ? kNoRightText : kNoCurrentEntryText);
  }

  if (list.present) {
    // The list's options carry the user's rights on its rows: 0x10 to change, 0x2 to add, 0x4 to
    // delete. Changing and deleting also need a current row, and a missing right is reported ahead
    // of a missing row. None of this applies when the window has no list.
    GrayCommandUnless(popup, 10025, (list.options & 0x10) && list.hasCurrentRow,
                      list.options & 0x10 ? kNoCurrentRowText : kNoRightText);
    for (const uint32_t add : {10024u, 10324u, 10325u, 10326u})
      GrayCommandUnless(popup, add, list.options & 0x2, kNoRightText);
    // The message list deletes whatever its options say, as its own menu does: the
    // mail store answers for a folder it may not change.
    const bool deletes = (list.options & 0x4) || kind == kKindEmail;
    GrayCommandUnless(popup, 10026, deletes && list.hasCurrentRow, deletes ? kNoCurrentRowText : kNoRightText);
  }
  // The windows that follow the current entry add to that entry.
  if (kind == kKindContacts || kind == kKindUserFields || kind == kKindDocuments || kind == kKindNotes ||
      kind == kKindRelatedEntries)
    GrayCommandUnless(popup, 10024, facts.currentEntry, kNoCurrentEntryText);
  if (kind == kKindHotlist) {
    GrayCommandUnless(popup, 10150, !list.empty, kEmptyListText);
    GrayCommandUnless(popup, 10151, !list.empty, kEmptyListText);
  }
  if (addressBook) {
    // Any of three grants is enough. The first needs both bits of word 2, so 0x2 alone there does
    // not count; the second needs bit 0x4 in word 1 and in word 5; the third is bit 0x2 of word 4
    // by itself.
    const bool mayEdit = (Has(word(2), 0x2 | 0x4) || (Has(word(1), 0x4) && Has(word(5), 0x4)) || Has(word(4), 0x2));
    GrayCommandUnless(popup, 10301, list.hasCurrentRow && !state.entryEditRestricted && mayEdit);
    // The Address Book's list can also hold contact rows, which ReadListFacts tells by a nonzero
    // contact number. 10142 and 10143 need a row of the entry itself.
    const bool rowIsEntry = list.present && list.hasCurrentRow && !list.currentIsContact && !list.empty;
    GrayCommandUnless(popup, 10142, Has(word(1), 0x2) && rowIsEntry);
    GrayCommandUnless(popup, 10143, Has(word(1), 0x4) && rowIsEntry && someMarked);
    // Exactly two marked rows are needed and the current row must be one of them: two marked rows
    // with a third one current leave the item grayed. The Related Entries window must be open as
    // well.
    GrayCommandUnless(popup, 10426,
                      list.markedCount == 2 && list.currentMarked && facts.relatedEntriesOpen);
  }
  if (kind == kKindContacts || kind == kKindRelatedEntries) {
    // The first row is ruled out both as the current row and as the marked one. With the third row
    // current, a mark on the fourth enables the item, while a mark on the first row alone does
    // not.
    GrayCommandUnless(popup, 10307,
                      list.hasCurrentRow && !list.currentIsFirst && Has(word(1), 0x4) && list.otherRowMarked);
    GrayCommandUnless(popup, 10301, list.hasCurrentRow && !state.entryEditRestricted);
  }
  // Any one bit of kMarkingOptions is enough. A current row is needed even for the commands that
  // do not act on that row alone.
  const bool marking = list.present && (list.options & kMarkingOptions) && list.hasCurrentRow;
  const int markingReason = list.present && !list.hasCurrentRow ? kNoCurrentRowText : 0;
  for (const uint32_t command : {10080u, 10081u, 10083u}) GrayCommandUnless(popup, command, marking, markingReason);
  // Needs a marked row as well. If marking is possible at all, the lack of marks is the only cause
  // left to report.
  GrayCommandUnless(popup, 10082, marking && someMarked, marking ? kNothingMarkedText : markingReason);
  FillIfEmpty(popup);
}

// --- View -----------------------------------------------------------------

std::string SortItemLabel(int column, const std::string& title) {
  static constexpr int kLaterColumnTexts[] = {2312, 2313, 2314};
  // Columns 0 to 8 show the numbers 1 to 9 through text 2311. Columns 9, 10 and 11 take texts
  // 2312, 2313 and 2314, so the column must be below 12.
  const std::string number =
      column < 9 ? FormatText(2311, std::to_string(column + 1)) : Text(kLaterColumnTexts[column - 9]);
  return number + title;
}

// The filter switch and the previous and next entry items of a window that
// follows the current entry.
void AddEntryWalkItems(Builder& menu, const KindRow& row, const SubmenuFacts& facts) {
  menu.Separator();
  if (row.filterCommand) {
    // Without a search there is no filter to switch, so the item is shown grayed with its "off"
    // label. With one, the label tells whether the filter is active now.
    if (!facts.filterSet)
      menu.Item(row.filterCommand, row.filterOff, false, kNoFilterText);
    else
      menu.Item(row.filterCommand, facts.filterActive ? row.filterOn : row.filterOff);
  }
  const std::string window = Text(row.windowName);
  // The neighbours come from the Address Book's list, not from the active window's. If the walk is
  // present but a name is empty, the current row has no named neighbour on that side; if it is
  // absent, there is no current row to walk from.
  const EntryWalkFacts& walk = facts.entryWalk;
  if (walk.present && !walk.previousName.empty())
    menu.Item(kPreviousEntryCommand, FormatText(414, ShortenMenuName(walk.previousName), window));
  else
    menu.Item(kPreviousEntryCommand, FormatText(412, window), false,
              walk.present ? kNoPreviousEntryText : kNoCurrentEntryText);
  if (walk.present && !walk.nextName.empty())
    menu.Item(kNextEntryCommand, FormatText(413, ShortenMenuName(walk.nextName), window));
  else
    menu.Item(kNextEntryCommand, FormatText(411, window), false,
              walk.present ? kNoNextEntryText : kNoCurrentEntryText);
}

void ShapeView(QMenu* popup, const CommandState& state, const SubmenuFacts& facts) {
  Empty(popup);
  Builder menu(popup);
  const int kind = state.activeWindowKind;
  const SubmenuListFacts& list = facts.list;
  const auto word = [&state](int n) { return state.rights[n - 1]; };
  if (kind == kKindAddressBook) {
    menu.Item(10094, 683);
    menu.Item(10095, 684);
    menu.Item(33130, 685);
    menu.Separator();
    menu.Item(10327, 5605, facts.lastListAvailable);
    menu.Item(10124, 686, list.hasCurrentRow, kNoCurrentRowText);
    menu.Separator();
  } else if (kind == kKindIncomeExpense) {
    menu.Item(33205, 690);
    menu.Separator();
  }
  menu.Item(10423, 6169);
  menu.Item(10421, 6130);
  menu.Item(10422, 6156);
  menu.Separator();
  menu.Item(33306, facts.selectedEntryName.empty() ? Text(2318)
                                                   : FormatText(2310, ShortenMenuName(facts.selectedEntryName)));
  menu.Item(10211, 2309, state.folderOpen && Has(word(1), 0x1) && Has(word(4), 0x1), kNoRightText);
  menu.Separator();
  if (kind == kKindAddressBook) {
    menu.Item(33202, 689);
    menu.Item(10139, 688);
    menu.Separator();
  } else if (kind == kKindContacts || kind == kKindRelatedEntries) {
    menu.Item(33202, 689);
    menu.Separator();
  }
  const KindRow& row = RowOfKind(kind);
  if (row.sortPopup && list.present) {
    Builder sort(menu.Popup(5614));
    // While marked entries are being refreshed, the Address Book's sort items are shown without a
    // check mark.
    const bool checks = !(kind == kKindAddressBook && facts.markedRefreshRunning);
    // A list with 15 columns gets 12 items. If it is sorted by one of the last three, no item is
    // checked.
    const int columns = std::min<int>(kSortColumnLimit, static_cast<int>(list.columnTitles.size()));
    for (int column = 0; column < columns; ++column) {
      QAction* item = sort.Item(kFirstSortCommand + column, SortItemLabel(column, list.columnTitles[column]));
      if (checks && column == list.sortColumn) {
        item->setCheckable(true);
        item->setChecked(true);
      }
    }
    menu.Separator();
  }
  if (kind != kKindJournal && kind != kKindIncomeExpense) menu.Item(10334, 5615);
  if (kind == kKindOpportunities) menu.Item(33361, 6081);
  menu.Item(10146, 2315);
  // The window name also acts as the switch here: a kind without one gets neither the walk items
  // nor the filter item.
  if (row.windowName) AddEntryWalkItems(menu, row, facts);
  FillIfEmpty(popup);
}

// --- Note and Entry ---------------------------------------------------------

void ShapeNote(QMenu* popup, const CommandState& state, const SubmenuFacts& facts) {
  const auto word = [&state](int n) { return state.rights[n - 1]; };
  // This pop-up is not rebuilt; the rule only grays. Both bits 0x1 and 0x2 of word 4 are required,
  // together with bit 0x1 of word 1 and a current entry.
  GrayCommandUnless(popup, 33403, Has(word(4), 0x1 | 0x2) && Has(word(1), 0x1) && facts.currentEntry);
}

void ShapeEntry(QMenu* popup, const SubmenuFacts& facts) {
  struct Renamed {
    uint32_t command;
    int withName, without;
  };
  static constexpr Renamed kItems[] = {
      {10411, 6132, 6133}, {10403, 6135, 6136}, {10412, 6138, 6139}, {10413, 6141, 6142}, {10335, 5612, 5613}};
  const std::string name = facts.selectedEntryName.empty() ? std::string() : ShortenMenuName(facts.selectedEntryName);
  // Counts the items placed so far. Each one found is moved to that index, so they gather at the
  // top in table order; one that is absent leaves no gap. If 10403 is missing, 10412 goes to index
  // 1.
  int next = 0;
  for (const Renamed& item : kItems) {
    QAction* found = nullptr;
    for (QAction* action : popup->actions())
      if (CommandOfAction(action) == item.command) found = action;
    if (!found) continue;
    popup->removeAction(found);
    // Read again after the removal, so that the index counts the remaining items without the one
    // being moved.
    const QList<QAction*> actions = popup->actions();
    popup->insertAction(next < actions.size() ? actions[next] : nullptr, found);
    ++next;
    found->setText(AnsiToQString(name.empty() ? Text(item.without) : FormatText(item.withName, name)));
    // The item survives from one opening to the next, so the mark of an earlier graying is cleared
    // before the rule is applied again.
    found->setProperty(kGrayedByShapingProperty, false);
    if (item.command == 10335 && name.empty()) Builder::Gray(found);
  }
}

}  // namespace

DataWindowSubmenu RecogniseDataWindowSubmenu(const std::string& label) {
  static constexpr std::pair<int, DataWindowSubmenu> kLabels[] = {
      {221, DataWindowSubmenu::kFile},   {223, DataWindowSubmenu::kEdit}, {225, DataWindowSubmenu::kView},
      {227, DataWindowSubmenu::kSearch}, {2031, DataWindowSubmenu::kNote}, {6129, DataWindowSubmenu::kEntry}};
  for (const auto& [text, which] : kLabels) {
    const std::string expected = Text(text);
    // A text that comes back empty is skipped; otherwise a pop-up with an empty label would be
    // taken for that one.
    if (!expected.empty() && expected == label) return which;
  }
  return DataWindowSubmenu::kOther;
}

void ShapeDataWindowSubmenu(QMenu* popup, DataWindowSubmenu which, const CommandState& state,
                            const SubmenuFacts& facts) {
  if (!popup) return;
  switch (which) {
    case DataWindowSubmenu::kEdit:
      ShapeEdit(popup, state, facts);
      break;
    case DataWindowSubmenu::kView:
      ShapeView(popup, state, facts);
      break;
    case DataWindowSubmenu::kSearch:
      ShapeSearch(popup, state, facts);
      break;
    case DataWindowSubmenu::kNote:
      ShapeNote(popup, state, facts);
      break;
    case DataWindowSubmenu::kEntry:
      ShapeEntry(popup, facts);
      break;
    case DataWindowSubmenu::kFile:
      ShapeFile(popup, state, facts);
      break;
    case DataWindowSubmenu::kOther:
      break;
  }
}

namespace {

// The facts of one list window; the window's list is the current item list.
SubmenuListFacts ReadListFacts(HWND window) {
  SubmenuListFacts facts;
  ListWindowData* data = window ? LoadListWindowList(window) : nullptr;
  // Facts returned here have present left unset, which the shaping functions test before they rely
  // on rows or options.
  if (!data) return facts;
  facts.present = true;
  facts.options = data->options;
  ItemNode* first = GetFirstItem();
  facts.empty = first == nullptr;
  // The stored current row is used only when the list has a first item, so an empty list never
  // reports a current row.
  ItemNode* current = facts.empty ? nullptr : data->current;
  facts.hasCurrentRow = current != nullptr;
  if (current) {
    facts.currentIsFirst = current == first;
    facts.currentMarked = (current->flags & kItemMarked) != 0;
    facts.currentName = current->name;
    facts.currentIsContact = current->data && RowContactNumber(current->data) != 0;
  }
  for (ItemNode* node = first; node; node = node->next) {
    ++facts.rowCount;
    if (!(node->flags & kItemMarked)) continue;
    ++facts.markedCount;
    // The first row and the current row do not count here. In rows A, B, C, D with B current and A
    // and D marked, markedCount is 2 and D is what sets the flag.
    if (node != first && node != current) facts.otherRowMarked = true;
  }
  const int columns = GetListColumnCount(window);
  for (int column = 0; column < columns; ++column) {
    std::string heading;
    GetListColumnHeading(window, column, &heading);
    facts.columnTitles.push_back(heading);
  }
  facts.sortColumn = data->list.sortColumn;
  return facts;
}

}  // namespace

bool ReadSubmenuFacts(const CommandState& state, SubmenuFacts* facts) {
  // Reading a list window makes its list the current one, so the caller's list is saved first. If
  // that fails, nothing is read and the pop-up keeps the shape it had.
  if (!PushItemList()) {
    ShowMessage(kSaveListFailed, 2);
    return false;
  }
  // The Calendar's monthly views have no list window. The null handle makes ReadListFacts return
  // absent facts instead of asking for one.
  const HWND list = state.calendarNoList ? HWND() : GetKindListWindow(state.activeWindowKind);
  facts->list = ReadListFacts(list);
  const HWND addressBook = GetKindListWindow(kKindAddressBook);
  std::string entryId;
  uint16_t entryContact = 0;
  if (addressBook) {
    const SubmenuListFacts entries = ReadListFacts(addressBook);
    facts->addressBookListOpen = entries.present;
    facts->addressBookListEmpty = entries.empty;
    // The sort column is checked against the headings read, so an unsorted list or an odd number
    // leaves the title empty.
    if (entries.sortColumn >= 0 && entries.sortColumn < static_cast<int>(entries.columnTitles.size()))
      facts->addressBookSortTitle = entries.columnTitles[entries.sortColumn];
    // The facts hold only copies, but the neighbours are reached through the node's links, so the
    // node itself is fetched here.
    ItemNode* current = entries.hasCurrentRow ? *GetListWindowCurrentItemRef(addressBook) : nullptr;
    if (current) {
      facts->entryWalk.present = true;
      if (current->previous) facts->entryWalk.previousName = current->previous->name;
      if (current->next) facts->entryWalk.nextName = current->next->name;
    }
    facts->addressBookRow = current != nullptr;
    if (current && !entries.currentName.empty()) {
      // A row can be current without being an entry: it must have a name and carry an entry id.
      // Otherwise selectedEntryName stays empty and the labels fall back to their nameless texts.
      facts->currentEntry = current && current->data && RowHasEntryId(current->data);
      if (facts->currentEntry) {
        // Assigned through c_str(), the id ends at its first zero byte; it is compared with the
        // message's linked id further down.
        entryId = RowEntryId(current->data).c_str();
        entryContact = RowContactNumber(current->data);
      }
      if (facts->currentEntry) facts->selectedEntryName = entries.currentName;
    }
  }
  ItemNode** row = list && facts->list.hasCurrentRow ? GetListWindowCurrentItemRef(list) : nullptr;
  if (state.activeWindowKind == kKindEmail && row) {
    if (EmailMessage* message = MailStore::RowMessage(*row)) {
      facts->messageEntryName = message->linkedEntryName();
      const EntryKey linked = message->linkedEntry();
      // The id and the contact number must both match. A message linked to contact 2 of an entry
      // does not belong to the current row when that row is the entry itself, with contact number
      // 0.
      facts->messageOfCurrentEntry = !facts->messageEntryName.empty() && facts->currentEntry &&
                                     EntryKeyId(linked) == entryId && linked.Contact_Number == entryContact;
      // A message names its sender's entry when it is linked to one.
      facts->linkedEntryName = facts->messageEntryName;
      facts->linkedToEntry = !facts->messageEntryName.empty();
    }
  }
  // A task's row and an opportunity's row name the entry they belong to.
  if (state.activeWindowKind == kKindHotlist && row && *row) {
    // The id field is a fixed array that may be filled to its end, so its length is bounded by the
    // array and not by a terminator.
    if (const HotlistItem* task = HotlistRow(*row); task && task->entryId[0])
      facts->linkedToEntry = ReadVisibleEntryName(std::string(task->entryId, strnlen(task->entryId, sizeof task->entryId)),
                                                  task->contactNumber, &facts->linkedEntryName);
  }
  // The daily Calendar's chosen appointment or task names its entry; with none
  // chosen the item stays, greyed.
  if (state.activeWindowKind == kKindCalendar && OpenCalendarViewType() == kCalendarDailyView) {
    EntryKey entry{};
    facts->linkedToEntry = ChosenCalendarEntry(&entry) &&
                           ReadVisibleEntryName(EntryKeyId(entry), entry.Contact_Number, &facts->linkedEntryName);
    if (!facts->linkedToEntry) facts->linkedEntryName = Text(5674);
  }
  if (state.activeWindowKind == kKindOpportunities && row && *row && OpportunityRow(*row)) {
    const OpportunityListItem* opportunity = OpportunityRow(*row);
    // The name is taken from the row itself and not looked up, so both the text and the id must be
    // filled in before the row counts as linked.
    if (opportunity->entryText[0] && opportunity->entryId[0]) {
      facts->linkedEntryName.assign(opportunity->entryText, strnlen(opportunity->entryText, sizeof opportunity->entryText));
      facts->linkedToEntry = true;
    }
  }
  // By now the names needed have been copied into facts, and nothing below touches a list node. A
  // failure to restore is reported, but the facts are still used.
  if (!PopItemList()) ShowMessage(kRestoreListFailed, 1);
  facts->addressBookSearchRunning = IsAddressBookSearchRunning() != 0;
  facts->markedRefreshRunning = IsMarkedEntryRefreshActive() != 0;
  facts->undoSearchPossible = state.undoSearchPossible;
  facts->relatedEntriesOpen = bool(GetKindListWindow(kKindRelatedEntries));
  if (state.activeWindowKind == kKindNotes) {
    // Two separate questions: whether a note search is set decides if the filter item is enabled,
    // and whether its filter applies now decides the label. The null arguments ask for the result
    // alone.
    facts->filterSet = IsNoteSearchActive() != 0;
    facts->filterActive = GetNoteSearchFilter(nullptr, nullptr, nullptr) != 0;
  } else if (state.activeWindowKind == kKindDocuments) {
    facts->filterSet = IsDocumentSearchActive() != 0;
    facts->filterActive = GetDocumentSearchFilter(nullptr, nullptr, nullptr) != 0;
  }
  facts->mayOpenAddressBook = state.canOpenAddressBook;
  if (auto* frame = qobject_cast<CMainFrame*>(MainFrameWindow.widget())) facts->pasteAvailable = frame->IsPasteAvailable();
  // The seam may not be installed; then mailStoreOpen keeps its initial value.
  if (const auto& mailOpen = GetFrameworkSeams().mailStoreOpen) facts->mailStoreOpen = mailOpen();
  facts->lastListAvailable = addressBook && (GetLastSessionListNumber() != 0 || GetLastUsedListNumber() != 0);
  facts->outputRuns = CMainFrame::HasCommandHandler(kOutputCommand);
  return true;
}

void UpdateDataWindowSubmenu(QMenu* popup, const std::string& label, const CommandState& state) {
  const DataWindowSubmenu which = RecogniseDataWindowSubmenu(label);
  // Leaves before any list is read, so pop-ups that are not shaped here cause no switching of the
  // item list.
  if (which == DataWindowSubmenu::kOther) return;
  SubmenuFacts facts;
  if (!ReadSubmenuFacts(state, &facts)) return;
  ShapeDataWindowSubmenu(popup, which, state, facts);
}

void InstallDataWindowSubmenuSeams() { SetDataWindowSubmenuShaper(&UpdateDataWindowSubmenu); }

bool IsDataWindowSubmenuShaperInstalled() {
  using Shaper = void (*)(QMenu*, const std::string&, const CommandState&);
  // target() gives a pointer only if the stored callable has exactly this type, so the shaper must
  // be installed as a plain function pointer. Wrapped in a lambda it would still run, but this
  // test would report false.
  auto* shaper = GetDataWindowSubmenuShaper().target<Shaper>();
  return shaper && *shaper == &UpdateDataWindowSubmenu;
}
