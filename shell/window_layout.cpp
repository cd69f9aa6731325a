/*
 * Saves how the main window and the data windows stand to the registry, and puts them back, resets
 * them or closes them. A table ties each window kind to its registry value, its frame class and
 * the command that opens it, and the whole save, the restore and the reset walk that table in
 * their own fixed orders. Every placement passes through one text of eight numbers, which is
 * merged with the text stored before, so that a closed, minimised or maximised window keeps its
 * last normal rectangle. Two shared flags steer the single saves that a closing window triggers:
 * LayoutSavingEnabled is switched off while this code itself moves or closes windows, and
 * WholeLayoutSaved stops them once the program's own layout is written.
 */
#include "shell/window_layout.h"

#include "core/error_report.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "framework/window_table.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_box.h"
#include "shell/command_owners.h"
#include "shell/list_settings.h"
#include "shell/main_app.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kFormatText = 905;
constexpr int kLayoutSubKeyText = 906;
constexpr int kMainWindowValueText = 908;
constexpr int kLayoutStoredText = 918;
constexpr int kMainListKindText = 919;
constexpr const char* kZoomedValue = "Zoomed";
constexpr int kDesktopSetting1Text = 975;
constexpr int kDesktopSetting3Text = 2009;
constexpr int kResetQuestionText = 2307;
constexpr int kSplitPanesSubKeyText = 6015;
constexpr int kMaxPlacementText = 79;
constexpr UINT kOpenAddressBookCommand = 10238;
constexpr UINT kOpenJournalCommand = 10245;

struct LayoutKind {
  int kind;
  int valueText;
  DataFrameClass frameClass;
  UINT openCommand;  // 0: not opened by the layout
};
// The split window has the Address Book's command 10238, because in splitter mode that opener
// makes the split window. Related Entries and the Personal window have no command, so a restore of
// the program's own layout does not open them by themselves.
constexpr LayoutKind kLayoutKinds[] = {
    {kKindAddressBook, 909, DataFrameClass::kClient, 10238},
    {kKindContacts, 910, DataFrameClass::kContact, 10239},
    {kKindUserFields, 911, DataFrameClass::kCategory, 10240},
    {kKindNotes, 912, DataFrameClass::kNotes, 10241},
    {kKindDocuments, 913, DataFrameClass::kDocuments, 10242},
    {kKindCalendar, 914, DataFrameClass::kCalendar, 10244},
    {kKindHotlist, 916, DataFrameClass::kHotlist, 10243},
    {kKindJournal, 915, DataFrameClass::kDiary, 10245},
    {kKindIncomeExpense, 917, DataFrameClass::kIncomeExpense, 10246},
    {kKindOpportunities, 2400, DataFrameClass::kOpportunities, 10257},
    {kKindEmail, 6100, DataFrameClass::kEmail, 34617},
    {kKindRelatedEntries, 910, DataFrameClass::kRelatedEntries, 0},
    {kLayoutPersonalKind, 6115, DataFrameClass::kPersonalTabWindow, 0},
    {kLayoutSplitKind, 5686, DataFrameClass::kSplit, 10238},
};

// The order of a whole save, and of a restore.
constexpr int kSaveOrder[] = {99, 98, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 9};
// The main lists 6 and 0 come before the windows that follow the current entry. With neither list
// open, the openers of Contacts, Notes and the like would stop the restore with a question asking
// which list to open.
constexpr int kRestoreOrder[] = {99, 98, 6, 0, 1, 2, 3, 4, 5, 7, 8, 9, 10};
constexpr int kResetOrder[] = {99, 98, 0, 1, 11, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// The values a reset deletes besides the arranged kinds' (6115 goes with the
// Personal window's arrangement).
constexpr int kResetValueTexts[] = {908, 5686, 909, 910, 911, 912, 913, 914, 6100, 915, 917, 916, 2400};

const LayoutKind* FindKind(int kind) {
  for (const LayoutKind& k : kLayoutKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

// GetText's buffer is shared with the next lookup: keep a copy.

std::string LayoutSubKey(const std::string& prefix) { return prefix + Text(kLayoutSubKeyText); }

// A missing value and an empty one both give an empty text, which the callers take as "nothing
// stored". The buffer is zeroed and one byte longer than the size passed, so the text ends in any
// case.
std::string ReadStored(const std::string& subKey, int valueText) {
  char text[kMaxPlacementText + 1] = {};
  ReadRegistryString(kUserScope, subKey.c_str(), Text(valueText).c_str(), "", text, kMaxPlacementText);
  return text;
}

// A null text removes the value; the reset relies on this.
void WriteStored(const std::string& subKey, int valueText, const char* text) {
  WriteRegistryString(kUserScope, subKey.c_str(), Text(valueText).c_str(), text);
}

bool SplitMode() { return TheApp && TheApp->IsSplitterMode(); }
int MainListKind() { return SplitMode() ? kLayoutSplitKind : kKindAddressBook; }

// Gives null for a kind outside the table and for a kind whose window is not open.
// LayoutKindOfFrame makes the same exception for the tabbed window in the other direction, so
// change both together.
QMdiSubWindow* KindFrame(CMainFrame& frame, int kind) {
  const LayoutKind* k = FindKind(kind);
  if (!k) return nullptr;
  auto* child = qobject_cast<QMdiSubWindow*>(frame.DataFrame(k->frameClass));
  // The tabbed data window stands for the Contacts window.
  if (!child && kind == kKindContacts) child = qobject_cast<QMdiSubWindow*>(frame.DataFrame(DataFrameClass::kTabWindow));
  return child;
}

// Kinds 0 to 11, and the split and Personal windows in split mode.
std::vector<int> FrameKinds() {
  std::vector<int> kinds;
  for (int kind = 0; kind < kWindowKindCount; ++kind) kinds.push_back(kind);
  if (SplitMode()) {
    kinds.push_back(kLayoutSplitKind);
    kinds.push_back(kLayoutPersonalKind);
  }
  return kinds;
}

// currentSubWindow still names the window when the application is not the active one, where
// activeSubWindow would give null and a save would find no window.
QMdiSubWindow* ActiveChild(CMainFrame& frame) { return frame.MdiClient()->currentSubWindow(); }

void CloseKindFrame(CMainFrame& frame, QMdiSubWindow* child) {
  if (child) frame.DestroyDataFrame(child);
}

// The right and bottom edges are one past the last pixel, unlike QRect::right() and bottom(). Left
// 10 with width 300 gives right 310, and the restore gets the width back as 310 - 10 = 300.
PlacementText RectangleOf(const QRect& r) {
  PlacementText p;
  p.left = r.left();
  p.top = r.top();
  p.bottom = r.top() + r.height();
  p.right = r.left() + r.width();
  return p;
}

// The kind whose list holds the current entry; the active window's kind when no
// list does.
int CurrentMainListKind(CMainFrame& frame) {
  // In splitter mode the Address Book and the Hotlist are lists inside the split window, so kind
  // 99 is stored for both. Otherwise the restore would look for a frame that does not exist in
  // that mode. The result may be -1, which the restore treats as no window to activate.
  const int kind = GetViewWindowKind(GetMainListView());
  if (kind >= 0) return SplitMode() && (kind == kKindAddressBook || kind == kKindHotlist) ? kLayoutSplitKind : kind;
  return LayoutKindOfFrame(frame, ActiveChild(frame));
}

// The lists of an open frame: the split window's and the Personal window's
// lists are those of the kinds they show.
// A workspace keeps the split window's panes and the Personal window's tab below
// its own path, where its restore reads them; the program's own values stay as
// the user left them.
void SaveListSettingsOfFrame(CMainFrame& frame, int kind, const std::string& prefix) {
  const bool workspace = !prefix.empty();
  std::vector<int> kinds;
  if (kind == kLayoutSplitKind) {
    frame.SaveSplitWindowSettings(kLayoutSplitKind, prefix);
    kinds = workspace ? std::vector<int>{9, 0, 6, 1, 2, 3, 4} : std::vector<int>{9, 0, 6, 1, 11, 2, 3, 4};
  } else if (kind == kLayoutPersonalKind) {
    frame.SavePersonalWindowSettings(kLayoutPersonalKind, prefix);
    kinds = {7, 8};
  } else {
    kinds = {kind};
  }
  // A frame's own kind is saved without a look at the window table. The lists inside the split and
  // Personal windows are saved only when their window exists, so a pane that was never made does
  // not overwrite its stored look.
  for (const int k : kinds)
    if (kind == k || GetWindowTableSlot(k)) SaveKindListSettings(k, prefix);
}

// Kinds 0 and 1 take their columns from the column set-up, except in a workspace,
// which keeps its own; a workspace leaves the Related Entries list alone.
void LoadListSettingsOfKinds(const std::string& prefix) {
  const bool workspace = !prefix.empty();
  for (int kind = 0; kind < kWindowKindCount; ++kind) {
    if (workspace && kind == kKindRelatedEntries) continue;
    // The column layout is left out for these two kinds in the program's own layout; font and
    // colours are loaded for every kind.
    const int parts = !workspace && (kind == kKindAddressBook || kind == kKindContacts)
                          ? kListFont | kListColours
                          : kListFont | kListColours | kListLayout;
    const HWND list = GetKindListWindow(kind);
    // The Calendar's settings are loaded even when its window handle is null; the other kinds are
    // skipped without a list.
    if (list || kind == kKindCalendar) LoadKindListSettings(parts, kind, list, prefix);
  }
}

// Merges what is on the screen with the text stored so far and writes the result. A closed window
// is written too, because a whole save has to mark its value as closed.
void SaveKindPlacement(CMainFrame& frame, int kind, int valueText, bool wholeSave, const std::string& prefix) {
  const std::string subKey = LayoutSubKey(prefix);
  std::string stored = ReadStored(subKey, valueText);
  QMdiSubWindow* child = KindFrame(frame, kind);
  PlacementText now;
  if (child) {
    QMdiArea* client = frame.MdiClient();
    // With the MDI client hidden, an open window's state says nothing useful, so its stored text
    // stays as it is.
    if (client->isHidden()) return;
    SaveListSettingsOfFrame(frame, kind, prefix);
    now = RectangleOf(child->geometry());
    QMdiSubWindow* active = client->currentSubWindow();
    // While the active window is maximised, the windows behind it are recorded as maximised too.
    now.show = child->isMaximized() || (active && active->isMaximized()) ? kPlacementMaximised
               : child->isMinimized()                                   ? kPlacementMinimised
                                                                        : kPlacementShown;
    // Both settings come from the program's own sub-key, even when a workspace is being saved.
    const std::string settings = Text(kLayoutSubKeyText);
    now.setting1 = ReadRegistryDword(kUserScope, settings.c_str(), Text(kDesktopSetting1Text).c_str(), 0);
    now.setting2 = ReadRegistryDword(kUserScope, settings.c_str(), Text(kDesktopSetting3Text).c_str(), 0);
    // Only the active window is maximised here: a window behind it keeps its own
    // normal rectangle, which is its last normal placement. Without it a window
    // opened and placed during the run lost its place when another was
    // maximised at the exit.
    if (now.show == kPlacementMaximised && !child->isMaximized()) {
      // The window's rectangle is put into the stored text first, since ComposeKindPlacement takes
      // the rectangle of a maximised window from there. With stored "5,0,0,100,200,0,0,1" and a
      // window at 10,20 of 300 by 200, the text becomes "5,10,20,220,310,0,0,1", and a whole save
      // then writes it with a leading 3.
      PlacementText last = ParsePlacementText(stored);
      last.left = now.left;
      last.top = now.top;
      last.bottom = now.bottom;
      last.right = now.right;
      last.form = 1;
      stored = ComposePlacementText(last);
    }
  }
  const std::string text = ComposeKindPlacement(stored, now, child != nullptr, wholeSave);
  WriteStored(subKey, valueText, text.c_str());
}

// Only the main list, which is the split window in splitter mode and the Address Book otherwise,
// is kept or opened; an open window of any other kind is closed. The frame passed in may therefore
// be gone when this returns.
void ArrangeKindByDefault(CMainFrame& frame, int kind, int valueText, bool deleteFirst, const std::string& prefix) {
  const std::string subKey = LayoutSubKey(prefix);
  if (deleteFirst) WriteStored(subKey, valueText, nullptr);
  QMdiSubWindow* child = KindFrame(frame, kind);
  const bool mainList = kind == MainListKind();
  if (child) {
    if (mainList) {
      // The window has to leave the minimised or maximised state before it can take a rectangle.
      child->showNormal();
      const QSize area = frame.MdiClient()->viewport()->size();
      child->setGeometry(0, 0, area.width(), area.height());
      if (SplitMode()) frame.ResetSplitWindowPanes(kLayoutSplitKind);
    } else {
      CloseKindFrame(frame, child);
    }
  } else if (mainList) {
    // SendMessage returns after the opener has run, so the split window's panes can be reset at
    // once. If the opener refused, ResetSplitWindowPanes finds no split window and does nothing.
    frame.SendMessage(WM_COMMAND, kOpenAddressBookCommand);
    if (SplitMode()) frame.ResetSplitWindowPanes(kLayoutSplitKind);
  }
  // Closing the Personal window writes its value again.
  if (deleteFirst && kind == kLayoutPersonalKind) WriteStored(subKey, valueText, nullptr);
}

// The rectangle is used only for a window in the normal state. For a minimised or maximised one
// the four numbers are ignored and may still be unset.
void ShowPlaced(QMdiSubWindow* child, std::int32_t show, std::int32_t left, std::int32_t top, std::int32_t height,
                std::int32_t width) {
  if (show == kPlacementMinimised) {
    child->showMinimized();
  } else if (show == kPlacementMaximised) {
    child->showMaximized();
  } else {
    ApplyWindowPlacement(child, left, top, height, width);
    if (child->isMinimized()) child->showNormal();
    else child->show();
  }
}

// A positive show state means the window should be open. An open window is then placed, and a
// closed one is opened by its command. With a state of 0 or below, an open window is closed if a
// layout was stored and gets the default arrangement if none was. Without a stored layout the main
// list is still opened, so a first start does not end with an empty frame.
void RestoreKindPlacement(CMainFrame& frame, int kind, int valueText, bool layoutStored, const std::string& prefix) {
  const bool workspace = !prefix.empty();
  const bool present = !ReadStored(LayoutSubKey(prefix), valueText).empty();
  std::int32_t show = 0, left, top, height, width;
  ReadPrefixedWindowPlacement(valueText, &show, &left, &top, &height, &width, nullptr, nullptr, prefix.c_str());
  // Without a stored text the state is taken as never open, whatever the placement reader
  // delivered.
  if (!present) show = 0;
  // Any other positive state counts as shown, so a stored 1 is handled like 5.
  if (show > 0 && show != kPlacementMinimised && show != kPlacementMaximised) show = kPlacementShown;
  const bool unset = left == kPlacementUnset || top == kPlacementUnset || height == kPlacementUnset ||
                     width == kPlacementUnset;
  auto placeOpen = [&](QMdiSubWindow* child) {
    // A shown window without a full rectangle falls back to the default arrangement, which closes
    // it unless it is the main list.
    if (show == kPlacementShown && unset) {
      ArrangeKindByDefault(frame, kind, valueText, false, prefix);
      return;
    }
    ShowPlaced(child, show, left, top, height, width);
    if (kind == kLayoutSplitKind) frame.RestoreSplitWindowPanes(kLayoutSplitKind, prefix);
    if (workspace && kind == kLayoutPersonalKind) frame.RestorePersonalWindow(kLayoutPersonalKind, prefix);
  };

  if (QMdiSubWindow* child = KindFrame(frame, kind)) {
    if (show > 0) placeOpen(child);
    else if (layoutStored) CloseKindFrame(frame, child);
    else ArrangeKindByDefault(frame, kind, valueText, false, prefix);
    return;
  }
  if (show > 0 || (!layoutStored && kind == MainListKind())) {
    const LayoutKind* k = FindKind(kind);
    UINT command = k ? k->openCommand : 0;
    // The table has no command for the Personal window; the Journal's opener makes it when
    // splitter mode and Personal window mode are both on.
    if (workspace && kind == kLayoutPersonalKind) command = kOpenJournalCommand;
    if (!command) return;
    // The opener may refuse for want of a folder, a user or a right, so the frame is looked up
    // again afterwards instead of being taken for granted.
    frame.SendMessage(WM_COMMAND, command);
    // A workspace's window takes the workspace's placement, not the one it opens
    // with.
    if (workspace && show > 0)
      if (QMdiSubWindow* opened = KindFrame(frame, kind)) placeOpen(opened);
  }
}

// The main window has no closed state, so the sign of its show state is dropped.
// "5,100,80,680,1100,0,0,1" gives a normal window at 100,80, 1000 wide and 600 high.
void RestoreMainWindow(CMainFrame& frame, const std::string& prefix) {
  // Screen coordinates: the rectangle is taken as stored, never made relative to
  // the MDI client.
  const std::string stored = ReadStored(LayoutSubKey(prefix), kMainWindowValueText);
  const PlacementText p = ParsePlacementText(stored);
  std::int32_t show = stored.empty() ? kPlacementNormal : std::abs(p.show);
  if (show != kPlacementMinimised && show != kPlacementMaximised) show = kPlacementNormal;
  // An empty text parses to zeros, which count as a set rectangle, so the size test is what sends
  // a first start to the maximised window.
  if (!p.RectangleSet() || p.right - p.left <= 0 || p.bottom - p.top <= 0 || show == kPlacementMaximised) {
    frame.showMaximized();
    return;
  }
  if (show == kPlacementNormal) frame.showNormal();
  ApplyWindowPlacement(&frame, p.left, p.top, p.bottom - p.top, p.right - p.left);
  // The rectangle is applied before minimising, so that the window has a normal place to return
  // to.
  if (show == kPlacementMinimised) frame.showMinimized();
}

void ShowMaximisedFramesNormal(CMainFrame& frame) {
  for (const int kind : FrameKinds())
    if (QMdiSubWindow* child = KindFrame(frame, kind); child && child->isMaximized()) child->showNormal();
}

void DeleteUserSubKeyTree(const std::string& subKey) {
  HKEY program = OpenUserProgramKey();
  if (!program) return;
  RegistryKey key;
  if (key.Open(program, subKey.c_str()) == ERROR_SUCCESS) {
    key.Close();
    key.DeleteTree();
  }
  RegCloseKey(program);
}

// Closing a data window saves its kind's placement: the frame is still whole
// when Qt asks it to close.
class CloseWatcher : public QObject {
 public:
  // The watcher is a child of the main frame and goes with it, so the reference it holds does not
  // outlive the frame.
  explicit CloseWatcher(CMainFrame& frame) : QObject(&frame), frame_(frame) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close)
      if (auto* child = qobject_cast<QMdiSubWindow*>(watched)) {
        const int kind = LayoutKindOfFrame(frame_, child);
        if (kind >= 0) SaveWindowLayoutOfKind(frame_, kind);
      }
    // False lets Qt carry on with the close; the watcher only looks on.
    return false;
  }

 private:
  CMainFrame& frame_;
};

}  // namespace

// Only kPlacementUnset counts as not set. A field missing from a parsed text is 0 and therefore
// counts as set.
bool PlacementText::RectangleSet() const {
  return left != kPlacementUnset && top != kPlacementUnset && bottom != kPlacementUnset && right != kPlacementUnset;
}

// "-5,10,,90" gives show -5, left 10, top 0 and bottom 90, with 0 for the other fields. That
// includes the form, although a fresh PlacementText starts with form 1.
PlacementText ParsePlacementText(const std::string& text) {
  std::int32_t fields[8] = {};
  std::size_t start = 0;
  for (std::int32_t& field : fields) {
    // After the last field start is one past the end of the text, which ends the loop and leaves
    // the remaining fields at 0.
    if (start > text.size()) break;
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string part = text.substr(start, comma - start);
    char* end = nullptr;
    const long long value = std::strtoll(part.c_str(), &end, 10);
    // A part without a leading number, or with one outside 32 bits, leaves the field at 0.
    if (end != part.c_str() && value >= INT32_MIN && value <= INT32_MAX) field = static_cast<std::int32_t>(value);
    start = comma + 1;
  }
  PlacementText p;
  p.show = fields[0];
  p.left = fields[1];
  p.top = fields[2];
  p.bottom = fields[3];
  p.right = fields[4];
  p.setting1 = fields[5];
  p.setting2 = fields[6];
  p.form = fields[7];
  return p;
}

// Text 905 is used as the printf format, so it must hold eight integer conversions in the order of
// these arguments, which is also the order ParsePlacementText reads. The built-in format steps in
// when that text is empty.
std::string ComposePlacementText(const PlacementText& p) {
  const std::string format = Text(kFormatText);
  char text[kMaxPlacementText + 1] = {};
  std::snprintf(text, sizeof text, format.empty() ? "%d,%d,%d,%d,%d,%d,%d,%d" : format.c_str(), p.show, p.left,
                p.top, p.bottom, p.right, p.setting1, p.setting2, p.form);
  return text;
}

std::string ComposeKindPlacement(const std::string& stored, const PlacementText& now, bool open, bool wholeSave) {
  // Stored "5,10,20,220,310,0,0,1" becomes "-5,10,20,220,310,0,0,1"; a text that already starts
  // with a minus stays as it is, so repeated saves do not add another.
  if (wholeSave && !open && !stored.empty()) return stored[0] == '-' ? stored : "-" + stored;
  const bool iconicOrZoomed = open && (now.show == kPlacementMinimised || now.show == kPlacementMaximised);
  if (iconicOrZoomed && !stored.empty()) {
    const std::size_t comma = stored.find(',');
    // Only the first number is replaced and the rest is copied. For a maximised window a whole
    // save turns "5,10,20,220,310,0,0,1" into "3,10,20,220,310,0,0,1", and a single save into the
    // same text with -3.
    const std::int32_t state = wholeSave ? now.show : -now.show;
    return std::to_string(state) + (comma == std::string::npos ? std::string() : stored.substr(comma));
  }
  PlacementText p;
  if (open) {
    p.show = now.show;
    p.setting1 = now.setting1;
    p.setting2 = now.setting2;
    // A minimised or maximised window gets here only when nothing was stored, and then its
    // rectangle stays unset rather than taking the iconic or full-area one.
    if (!iconicOrZoomed) {
      p.left = now.left;
      p.top = now.top;
      p.bottom = now.bottom;
      p.right = now.right;
    }
  }
  p.form = 1;
  const std::int32_t storedState = stored.empty() ? 0 : ParsePlacementText(stored).show;
  // A window closing during the run is written as shown only if the stored state was positive:
  // stored 5 gives 5, while -5 or no text gives -5. The next whole save marks it closed if it has
  // not been opened again.
  if (!wholeSave && storedState <= 0) p.show = -p.show;
  return ComposePlacementText(p);
}

int LayoutValueText(int kind) {
  const LayoutKind* k = FindKind(kind);
  return k ? k->valueText : 0;
}

// INT32_MIN stands for "no such value", so that a stored 0 or -1 is still returned as it is. A
// workspace does not look in the program key, or it would pick up the program's own layout.
std::int32_t ReadLayoutNumber(const std::string& prefix, int valueText, std::int32_t fallback) {
  const std::string name = Text(valueText);
  std::int32_t value = ReadRegistryDword(kUserScope, LayoutSubKey(prefix).c_str(), name.c_str(), INT32_MIN);
  if (value == INT32_MIN && prefix.empty()) value = ReadRegistryDword(kUserScope, nullptr, name.c_str(), INT32_MIN);
  return value == INT32_MIN ? fallback : value;
}

std::int32_t ReadLayoutZoomed(const std::string& prefix) {
  std::int32_t value = ReadRegistryDword(kUserScope, LayoutSubKey(prefix).c_str(), kZoomedValue, INT32_MIN);
  if (value == INT32_MIN && prefix.empty()) value = ReadRegistryDword(kUserScope, nullptr, kZoomedValue, INT32_MIN);
  return value == INT32_MIN ? 0 : value;
}

int LayoutKindOfFrame(CMainFrame& frame, QWidget* child) {
  // DataFrame gives null for a class with no open window, so without this test a null child would
  // match the first such class.
  if (!child) return -1;
  for (const LayoutKind& k : kLayoutKinds)
    if (frame.DataFrame(k.frameClass) == child) return k.kind;
  if (frame.DataFrame(DataFrameClass::kTabWindow) == child) return kKindContacts;
  return -1;
}

// One watcher, found again by its object name, serves all data frames of the main frame. Calling
// this twice for the same window leaves a single filter, so a close saves once.
void WatchDataFrameForLayout(CMainFrame& frame, QWidget* child) {
  static const char* const kWatcherName = "layoutCloseWatcher";
  QObject* watcher = frame.findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly);
  if (!watcher) {
    watcher = new CloseWatcher(frame);
    watcher->setObjectName(kWatcherName);
  }
  child->removeEventFilter(watcher);
  child->installEventFilter(watcher);
}

// Nothing at all is written when the main window is minimised or no data window is open, so the
// layout stored before survives.
void SaveWindowLayout(CMainFrame& frame, const std::string& prefix) {
  const bool workspace = !prefix.empty();
  // A workspace is saved because someone asked for it; the program's own layout
  // only on the user's behalf.
  if (!LayoutSavingEnabled || (!workspace && !LayoutBelongsToUser) || frame.isMinimized() || !ActiveChild(frame))
    return;
  const std::string subKey = LayoutSubKey(prefix);
  WriteRegistryDword(kUserScope, subKey.c_str(), Text(kLayoutStoredText).c_str(), 1);
  const int mainListKind = CurrentMainListKind(frame);
  WriteRegistryDword(kUserScope, subKey.c_str(), Text(kMainListKindText).c_str(), mainListKind);
  if (QMdiSubWindow* child = KindFrame(frame, mainListKind))
    WriteRegistryDword(kUserScope, subKey.c_str(), kZoomedValue, child->isMaximized() ? 1 : 0);

  // A maximised main window is stored with its rectangle unset; RestoreMainWindow does not need
  // one in that state.
  PlacementText main;
  if (frame.isMaximized()) {
    main.show = kPlacementMaximised;
  } else {
    main = RectangleOf(QRect(frame.pos(), frame.size()));
    main.show = kPlacementShown;
  }
  WriteStored(subKey, kMainWindowValueText, ComposePlacementText(main).c_str());

  for (const int kind : kSaveOrder) SaveKindPlacement(frame, kind, LayoutValueText(kind), true, prefix);
  // Only the program's own layout sets the mark. After saving a workspace the run goes on, and
  // closing windows must still save their kinds.
  if (!workspace) WholeLayoutSaved = 1;
}

// Writes the program's own layout, never a workspace's, and does nothing for a kind outside the
// table.
void SaveWindowLayoutOfKind(CMainFrame& frame, int kind) {
  if (!LayoutSavingEnabled || WholeLayoutSaved || !LayoutBelongsToUser) return;
  const int valueText = LayoutValueText(kind);
  if (valueText) SaveKindPlacement(frame, kind, valueText, false, {});
}

void RestoreWindowLayout(CMainFrame& frame, int mode, const std::string& prefix) {
  const int saving = LayoutSavingEnabled;
  // The restore closes and opens windows, and a single save from one of those closes would change
  // values that are still to be read. The old setting is put back at the end instead of a plain 1,
  // so a caller that had switched saving off keeps it off.
  LayoutSavingEnabled = 0;
  const bool workspace = !prefix.empty();
  const bool layoutStored = ReadLayoutNumber(prefix, kLayoutStoredText, 0) != 0;
  if (mode != 1) RestoreMainWindow(frame, prefix);
  ShowMaximisedFramesNormal(frame);
  for (const int kind : kRestoreOrder) RestoreKindPlacement(frame, kind, LayoutValueText(kind), layoutStored, prefix);
  // The lists are loaded after the windows, because a kind without a list window is skipped, the
  // Calendar excepted.
  LoadListSettingsOfKinds(prefix);

  const int active = ReadLayoutNumber(prefix, kMainListKindText, -1);
  // A workspace first activates the Address Book or, failing that, the Hotlist; the stored main
  // list kind, if its window is open, then takes over.
  if (workspace) {
    QMdiSubWindow* first = KindFrame(frame, kKindAddressBook);
    if (!first) first = KindFrame(frame, kKindHotlist);
    if (first) frame.MdiClient()->setActiveSubWindow(first);
  }
  if (QMdiSubWindow* child = active >= 0 ? KindFrame(frame, active) : nullptr) {
    frame.MdiClient()->setActiveSubWindow(child);
    // Maximising comes last, when every window has its place and the right one is active.
    if (ReadLayoutZoomed(prefix) == 1) child->showMaximized();
  }
  LayoutSavingEnabled = saving;
}

int ResetWindowLayout(CMainFrame& frame) {
  // Cancel is the default button, so pressing Enter changes nothing.
  if (!AskOkCancel(kResetQuestionText, MB_DEFBUTTON2)) return 0;
  const int saving = LayoutSavingEnabled;
  LayoutSavingEnabled = 0;
  ShowMaximisedFramesNormal(frame);
  for (const int kind : FrameKinds())
    if (QMdiSubWindow* child = KindFrame(frame, kind); child && child->isMinimized()) child->showNormal();
  frame.showMaximized();

  // Check 1 is the Address Book's and also needs an open folder and a logged-in user. When it
  // fails, the default arrangement could not open its main list, so all windows are just closed.
  if (frame.CanOpenWindowKind(1)) {
    for (const int kind : kResetOrder) ArrangeKindByDefault(frame, kind, LayoutValueText(kind), true, {});
  } else {
    for (const int kind : FrameKinds()) CloseKindFrame(frame, KindFrame(frame, kind));
  }

  ResetAllListSettings();
  const std::string subKey = LayoutSubKey({});
  DeleteUserSubKeyTree(Text(kSplitPanesSubKeyText));
  for (const int text : {kLayoutStoredText, kMainListKindText}) {
    WriteStored(subKey, text, nullptr);
    // The first store kept these two in the program key itself.
    WriteRegistryString(kUserScope, nullptr, Text(text).c_str(), nullptr);
  }
  // Both places have to be cleared: ReadLayoutZoomed falls back to the program key, so a value
  // left there would come back after the reset.
  WriteRegistryString(kUserScope, subKey.c_str(), kZoomedValue, nullptr);
  WriteRegistryString(kUserScope, nullptr, kZoomedValue, nullptr);
  // When the windows were only closed above, this loop is what removes their placements.
  for (const int text : kResetValueTexts) WriteStored(subKey, text, nullptr);

  // The command is posted, so it runs after this handler has returned and saving has its old
  // setting again.
  if (SplitMode()) frame.PostMessage(WM_COMMAND, kOpenAddressBookCommand);
  else if (QMdiSubWindow* addressBook = KindFrame(frame, kKindAddressBook))
    frame.MdiClient()->setActiveSubWindow(addressBook);
  LayoutSavingEnabled = saving;
  return 1;
}

// The save has to come first, while the windows still show their state. Closing them with saving
// switched off leaves the values just written alone.
void SaveLayoutAndCloseAll(CMainFrame& frame) {
  SaveWindowLayout(frame);
  const int saving = LayoutSavingEnabled;
  LayoutSavingEnabled = 0;
  for (const int kind : FrameKinds()) CloseKindFrame(frame, KindFrame(frame, kind));
  LayoutSavingEnabled = saving;
  // The program runs on after this command, so windows opened and closed later must be able to
  // save their kinds again.
  WholeLayoutSaved = 0;
}

void InstallWindowLayout() {
  // A window that is not the main frame gives null, and the command then answers 0.
  auto mainFrame = [](HWND window) { return dynamic_cast<CMainFrame*>(window.widget()); };
  SetCommandOwner(CommandOwner::kRestoreLayout, [mainFrame](HWND window, UINT, LPARAM mode) {
    CMainFrame* frame = mainFrame(window);
    if (!frame) return 0;
    // Only an LPARAM of 1 leaves the main window alone; any other value restores it too.
    RestoreWindowLayout(*frame, mode == 1 ? 1 : 0);
    return 1;
  });
  SetCommandOwner(CommandOwner::kResetLayout, [mainFrame](HWND window, UINT, LPARAM) {
    CMainFrame* frame = mainFrame(window);
    return frame ? ResetWindowLayout(*frame) : 0;
  });
  SetCommandOwner(CommandOwner::kSaveLayoutAndCloseAll, [mainFrame](HWND window, UINT, LPARAM) {
    CMainFrame* frame = mainFrame(window);
    if (!frame) return 0;
    SaveLayoutAndCloseAll(*frame);
    return 1;
  });
}
