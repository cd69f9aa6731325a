/*
 * Gives edit fields whose tag names a value list a way to pick from it. When such a field gets the
 * focus it is hidden behind an editable combo that shares its text; the combo's notifications
 * write the choice back, show the field again and post the combo's own destruction. A separate
 * pop-up list, one at a time in `g_popUp`, writes straight into the field, and arrow buttons open
 * a list or the calendar. The lists are filled by number, carried as a key of 60000 plus the
 * number, and the values editor can run from the combo and from the pop-up.
 */
#include "core/fields/lookup_fields.h"

#include "core/alarm_check_gate.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/calendar_dropdown.h"
#include "core/fields/field_manager.h"
#include "core/fields/field_seams.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/winctl32.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

inline constexpr UINT WM_VKEYTOITEM = 0x002E;
inline constexpr std::uint16_t kHelpLookupPopUp = 51204;

bool KeyDown(int key) { return GetKeyState(key) < 0; }

HWND Param(WPARAM wParam) { return HandleFromParam(static_cast<std::intptr_t>(wParam)); }

// A field on a screen has its tag looked up by control id in the screen, a field of a plain dialog
// in its parent window. A null `screen` is what selects the dialog path throughout this code.
std::string TagOf(HWND field, PVSCREEN screen) {
  if (screen) return PvGetFieldTag(screen, GetDlgCtrlID(field));
  return GetDialogFieldTag(GetParent(field), GetDlgCtrlID(field));
}

// Replaces each byte by its entry in the collation table. The result has the length of the input
// and serves for comparing only, not for showing.
std::string Collated(const std::string& text) {
  std::string out;
  for (const char c : text) out += static_cast<char>(GetCollationTable()[static_cast<unsigned char>(c)]);
  return out;
}

// Collating keeps the length, so texts of different size cannot match and the size test saves
// building both keys. Characters that share a table entry count as equal.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && Collated(a) == Collated(b);
}

// Works on Windows-1252 bytes: the accented capitals run from 0xC0 to 0xDE, with the
// multiplication sign 0xD7 among them left out.
bool IsUpper(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }

// Accented small letters lie 0x20 above their capitals, so 0xE9 becomes 0xC9. The division sign
// 0xF7 sits inside that range and is left alone, as is any byte outside both ranges.
unsigned char ToUpper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  return c;
}

// Reads the items in list order, so an index into the result is also a combo index. That includes
// the editor's entry at 0 while the list is dropped down.
std::vector<std::string> ComboItems(HWND combo) {
  std::vector<std::string> items;
  const LRESULT count = SendMessage(combo, CB_GETCOUNT);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
    // One byte more than the reported length leaves room for the terminating zero; an error answer
    // below zero is treated as length 0. The resize after reading cuts the text at that zero
    // again.
    std::string text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    items.push_back(text);
  }
  return items;
}

// Adds the values FillDefinitionList finds to a list box or combo box.
class ControlListTarget : public DefinitionListTarget {
 public:
  ControlListTarget(HWND control, bool combo) : control_(control), combo_(combo) {}
  int AddItem(const char* name) override {
    const LRESULT i = SendMessage(control_, combo_ ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // The index is the one the control answered, which in a sorted list need not be the last. Any
    // negative answer is turned into -2.
    return i < 0 ? -2 : static_cast<int>(i);
  }
  void SetItemData(int index, uint32_t data) override {
    SendMessage(control_, combo_ ? CB_SETITEMDATA : LB_SETITEMDATA, static_cast<WPARAM>(index), data);
  }

 private:
  HWND control_;
  bool combo_;
};

// ---------------------------------------------------------------------------
// The pop-up list: one at a time.

struct PopUpState {
  HWND field;
  HWND dialog;  // the field's dialog (plain dialogs) or screen window
  // The key as `LookupListKeyOfTag` gives it: 60000 plus the list number. Calls on the definitions
  // take the 60000 off again.
  std::uint16_t key = 0;
  bool scrollBar = false;
  PVSCREEN screen = 0;  // of the pop-up itself
  PVSCREEN fieldScreen = 0;
  HWND window;
  // Cleared while the values editor runs from the pop-up; the editor's window becoming active
  // would otherwise close the pop-up beneath it.
  bool autoClose = false;
  // Taken when the pop-up initialises and released in `ClosePopUp`, so each way of ending the
  // pop-up has to go through that function.
  std::optional<AlarmCheckHold> alarmHold;
  // Keeps pushes and pops of the help context in pairs, since activation, deactivation and closing
  // can follow each other in varying order.
  bool helpPushed = false;
};
PopUpState g_popUp;

// May be called with nothing open: a screen of 0 is not ended. The shared state is emptied before
// `PvEndScreen`, so events that arrive while the window goes down find no pop-up to close and no
// help context to pop a second time.
void ClosePopUp() {
  if (g_popUp.helpPushed) PopHelpContext();
  g_popUp.helpPushed = false;
  g_popUp.alarmHold.reset();
  const PVSCREEN screen = g_popUp.screen;
  g_popUp.screen = 0;
  g_popUp.window = HWND();
  if (screen) PvEndScreen(screen, 0);
}

// The entry that starts the editor is inserted at index 0 after the values are in, so the values
// begin at index 1. `EditLookupPopUpValues` and `ChooseLookupPopUpItem` both count on this.
void FillPopUpList(HWND list) {
  SendMessage(list, LB_RESETCONTENT);
  ControlListTarget target(list, false);
  FillDefinitionList(2, static_cast<uint16_t>(g_popUp.key - 60000), 0, nullptr, target);
  SendMessage(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(GetText(kEditListText)));
}

// Returns the editor's position of the chosen value, counted from 1, or a value not above 0 when
// none was chosen. Because index 0 holds the editor's entry, the position is also the list index:
// the first value, position 1, stands at index 1. The pop-up is disabled meanwhile so it takes no
// input under the editor.
int EditLookupPopUpValues(HWND list) {
  g_popUp.autoClose = false;
  EnableWindow(g_popUp.window, false);
  const int position = EditTableValuesForField(g_popUp.window, g_popUp.field, g_popUp.key);
  EnableWindow(g_popUp.window, true);
  FillPopUpList(list);
  if (position > 0) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(position));
  g_popUp.autoClose = true;
  return position;
}

void ChooseLookupPopUpItem(HWND popUp, HWND list) {
  const LRESULT selected = SendMessage(list, LB_GETCURSEL);
  if (selected < 0) return;
  char text[256] = {};
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text));
  // Cuts the text to at most 39 characters before it goes into the field; the same cut is made
  // wherever the pop-up hands over a value.
  text[39] = '\0';
  // Both index and text are tested, so a stored value that reads like the editor's entry but
  // stands further down is still taken as a value. If the editor returns no position, the field
  // keeps its text and the pop-up closes all the same.
  if (selected == 0 && std::string(text) == GetText(kEditListText)) {
    const int position = EditLookupPopUpValues(list);
    if (position > 0) {
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(text));
      text[39] = '\0';
      SetWindowText(g_popUp.field, text);
    }
  } else {
    SetWindowText(g_popUp.field, text);
  }
  // Posted, not sent: this runs inside a message of the list, which must be finished before its
  // window is ended.
  PostMessage(popUp, WM_CLOSE);
}

// Closes the pop-up when another window of the program becomes active.
class PopUpActivationWatch : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::WindowActivate && !g_popUp.helpPushed) {
      PushHelpContext(kHelpLookupPopUp);
      g_popUp.helpPushed = true;
    } else if (e->type() == QEvent::WindowDeactivate) {
      if (g_popUp.helpPushed) PopHelpContext();
      g_popUp.helpPushed = false;
      // Qt reports no active window when another program comes to the front, and then the pop-up
      // stays open. It closes when the focus moves to another window of this program.
      if (g_popUp.autoClose && QApplication::activeWindow() != nullptr && g_popUp.window)
        PostMessage(g_popUp.window, WM_CLOSE);
    }
    return QObject::eventFilter(watched, e);
  }
};

// Reads the field, key and scroll bar flag from `g_popUp` while it initialises, so
// `OpenLookupListPopUp` must fill them before it loads the screen. Keys do not arrive here
// directly: `LookupListFieldCallback` posts them as WM_VKEYTOITEM.
INT_PTR LookupPopUpDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND list = GetDlgItem(window, kLookupPopUpList);
  switch (message) {
    case WM_INITDIALOG: {
      FillPopUpList(list);
      QWidget* w = window.widget();
      QWidget* f = g_popUp.field.widget();
      if (w && f) {
        const QRect field(f->mapToGlobal(QPoint(0, 0)), f->size());
        // The pop-up is as wide as the field, plus the width of a scroll bar when the tag asks for
        // one, so the bar does not cover the values. The list then fills the whole window.
        int width = field.width();
        if (g_popUp.scrollBar) width += w->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const QScreen* screen = f->screen() ? f->screen() : QApplication::primaryScreen();
        const QRect place = PlaceLookupPopUp(field, width, w->height(), screen ? screen->availableGeometry() : QRect());
        w->setGeometry(place);
        if (QWidget* l = list.widget()) l->setGeometry(0, 0, place.width(), place.height());
      }
      SendMessage(list, LB_SETCURSEL, 0);
      char name[64] = {};
      // The window title becomes the name of the definition; when it cannot be read or is empty,
      // the title from the dialog stays.
      if (ReadDefinitionName(static_cast<uint16_t>(g_popUp.key - 60000), 0, name) == 0 && name[0])
        SetWindowText(window, name);
      g_popUp.alarmHold.emplace();
      return 1;
    }
    case WM_VKEYTOITEM:
      switch (LOWORD(wParam)) {
        case VK_RETURN: ChooseLookupPopUpItem(window, list); break;
        case VK_ESCAPE: PostMessage(window, WM_CLOSE); break;
        case VK_INSERT: {
          const int position = EditLookupPopUpValues(list);
          if (position > 0) {
            char text[256] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(text));
            text[39] = '\0';
            SetWindowText(g_popUp.field, text);
          }
          PostMessage(window, WM_CLOSE);
          break;
        }
        default: break;
      }
      // In answer to WM_VKEYTOITEM, -2 tells a list box that the key has been dealt with and that
      // it should do nothing more.
      SetDialogMessageResult(window, -2);
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == kLookupPopUpList && HIWORD(wParam) == LBN_SETFOCUS) ShowFieldHelpText(g_popUp.field);
      if (LOWORD(wParam) == kLookupPopUpList && HIWORD(wParam) == LBN_DBLCLK) ChooseLookupPopUpItem(window, list);
      return 0;
    case WM_CLOSE:
      ClosePopUp();
      return 1;
    default: break;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

LRESULT LookupListFieldCallback(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND popUp = GetParent(list);
  switch (message) {
    case WM_GETDLGCODE: return 0x85;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_INSERT) {
        // The key is posted to the pop-up because choosing or closing ends the window that owns
        // this list, and the list is still handling the key here.
        PostMessage(popUp, WM_VKEYTOITEM, MAKEWPARAM(static_cast<std::uint16_t>(wParam), 0), HandleToParam(list));
        return 0;
      }
      if (wParam == VK_F1 && !KeyDown(VK_CONTROL) && !KeyDown(VK_SHIFT)) {
        PostHelpCommand();
        return 0;
      }
      break;
    case WM_SYSKEYDOWN:
      if (wParam == VK_UP || wParam == VK_DOWN) {
        ChooseLookupPopUpItem(popUp, list);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      // The choice is posted and the click then goes on to the default handling, which moves the
      // selection to the clicked row. By the time the posted Return is handled,
      // `ChooseLookupPopUpItem` reads the new row and not the earlier one.
      PostMessage(popUp, WM_VKEYTOITEM, MAKEWPARAM(VK_RETURN, 0), HandleToParam(list));
      break;
    default: break;
  }
  return PvCallFieldDefault(list, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The lookup combo.

// Owned by the combo box as well: a box deleted with its dialog never hears
// WM_DESTROY, and the state must go with it all the same.
struct LookupComboState : QObject {
  explicit LookupComboState(QObject* box) : QObject(box) {}
  HWND field;
  // Length of the typed text at the last edit change. Completion runs when the text has grown
  // beyond it, so deleting characters does not bring them back: after "Sm", a Backspace to "S"
  // gives 1 against 2 and nothing is completed.
  std::size_t completedLength = 0;
  bool autoFill = false;
  // Whether the field was empty when the focus passed from it to the combo. `CapitalizeWords`
  // changes the text only in that case, so a value that was already there keeps its capitals.
  bool fieldWasEmpty = false;
  PVSCREEN screen = 0;
  // 0 means there is no list to fill or edit.
  std::uint16_t key = 0;
};

// The text saved when a combo drops down, and whether combos close themselves
// when the focus leaves (not while the table-values editor runs from one).
std::optional<std::string> g_savedComboText;
bool g_combosAutoClose = true;

// The control id is checked before the cast because other windows may keep something else as their
// user data. Also gives null once WM_DESTROY has cleared the user data, so callers must test the
// result.
LookupComboState* ComboState(HWND combo) {
  if (GetDlgCtrlID(combo) != kLookupComboId) return nullptr;
  return reinterpret_cast<LookupComboState*>(GetWindowUserData(combo));
}

HWND ComboEdit(HWND combo) {
  auto* c = qobject_cast<QComboBox*>(combo.widget());
  return HWND(c ? c->lineEdit() : nullptr);
}

// Tells the dialog when the list of a combo opens and closes.
class ComboPopUpWatch : public QObject {
 public:
  explicit ComboPopUpWatch(QComboBox* combo) : QObject(combo), combo_(combo) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // Qt shows and hides the list as a window of its own; these two events are turned into the
    // notifications that `OnLookupComboNotify` waits for.
    if (e->type() == QEvent::Show) NotifyParent(HWND(combo_), CBN_DROPDOWN);
    else if (e->type() == QEvent::Hide) NotifyParent(HWND(combo_), CBN_CLOSEUP);
    return QObject::eventFilter(watched, e);
  }

 private:
  QComboBox* combo_;
};

// Returns the position counted from 1, or 0 when there is no list of this kind, for the owners
// list, or when refilling fails. The refill empties the combo first and so also removes the
// editor's entry.
int EditLookupValues(HWND combo) {
  LookupComboState* state = ComboState(combo);
  if (!state || state->key == 0 || state->key == kOwnersListKey) return 0;
  const HWND frame = GetForegroundWindow();
  const int position = EditTableValuesForField(GetParent(combo), state->field, state->key);
  (void)frame;
  if (!FillLookupCombo(combo)) return 0;
  return position;
}

void RunComboEditor(HWND combo) {
  // While this is false, CBN_KILLFOCUS leaves the combo in place. Without it, the focus going to
  // the editor would post the combo's destruction, and the lines below would work on a window
  // about to vanish.
  g_combosAutoClose = false;
  const int position = EditLookupValues(combo);
  g_combosAutoClose = true;
  LookupComboState* state = ComboState(combo);
  if (position > 0) {
    // The combo has just been refilled without the editor's entry, so position 1 is index 0. The
    // pop-up list keeps its entry and therefore does not subtract.
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(position - 1));
  } else if (state && g_savedComboText) {
    SetWindowText(state->field, *g_savedComboText);
    // The field gets its old text at once, the edit by a posted message, so that it is set after
    // the combo has finished closing its list. The new string belongs to the message from here on.
    PostMessage(ComboEdit(combo), WM_LOOKUP_SET_EDIT_TEXT, 0,
                reinterpret_cast<LPARAM>(new std::string(*g_savedComboText)));
  }
}

// Insert with none of Shift, Ctrl and Alt runs the values editor; true when it
// was the key.
bool InsertRunsComboEditor(HWND combo, UINT message, WPARAM wParam) {
  if (message != WM_KEYDOWN || wParam != VK_INSERT || KeyDown(VK_SHIFT) || KeyDown(VK_CONTROL) || KeyDown(VK_MENU))
    return false;
  g_savedComboText = GetWindowText(combo);
  RunComboEditor(combo);
  return true;
}

LRESULT LookupComboEditProc(const WindowProcedure& saved, HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND combo = GetParent(edit);
  if (InsertRunsComboEditor(combo, message, wParam)) return 0;
  if (message == WM_LOOKUP_SET_EDIT_TEXT) {
    // Takes over the string allocated by the sender and frees it when the block ends. The message
    // must therefore carry a string made with `new`, and it must be posted once per string.
    std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
    if (text) SetWindowText(edit, *text);
    return 0;
  }
  return CallWindowProc(saved, edit, message, wParam, lParam);
}

LRESULT LookupComboWndProc(const WindowProcedure& saved, HWND combo, UINT message, WPARAM wParam, LPARAM lParam) {
  LookupComboState* state = ComboState(combo);
  switch (message) {
    case WM_SETFOCUS:
      if (state) {
        // The hidden field holds the valid text; the combo takes it over each time it gets the
        // focus.
        const std::string text = GetWindowText(state->field);
        SetWindowText(combo, text);
        if (Param(wParam) == state->field) state->fieldWasEmpty = text.empty();
      }
      break;
    case WM_KILLFOCUS:
      if (state && Param(wParam) == GetParent(combo)) SetFocus(state->field);
      break;
    case WM_KEYDOWN:
      // The keys typed into an editable combo come to the combo, which hands them
      // to its edit past the edit's own procedure.
      if (InsertRunsComboEditor(combo, message, wParam)) return 0;
      break;
    case WM_LOOKUP_CLOSE_COMBO:
      // Reached through a message posted when the combo loses the focus, so the combo is not
      // destroyed while its own notification is still running.
      DestroyWindow(combo);
      return 0;
    case WM_DESTROY:
      // The state is also a child of the box; deleting it here takes it off the box's list of
      // children, so it is not deleted twice. Clearing the user data makes `ComboState` answer
      // null for what follows.
      delete state;
      SetWindowUserData(combo, 0);
      break;
    default: break;
  }
  return CallWindowProc(saved, combo, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The drop-down button.

class DropDownButton : public QToolButton {
 public:
  DropDownButton(QWidget* parent, HWND field, int kind, PVSCREEN screen, int formerWidth)
      : QToolButton(parent), field(field), kind(kind), screen(screen), formerWidth(formerWidth) {}
  HWND field;
  int kind;
  PVSCREEN screen;
  // Width of the field before the button narrowed it, given back when the button is removed.
  int formerWidth;
  // While false, the next request to remove the button is swallowed and only sets this back to
  // true. Opening a drop-down takes the focus away and causes one such request; a second one
  // removes the button.
  bool armed = true;
};

DropDownButton* ButtonOf(HWND window) { return dynamic_cast<DropDownButton*>(window.widget()); }

LRESULT LookupButtonWndProc(const WindowProcedure& saved, HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  DropDownButton* b = ButtonOf(button);
  if (!b) return CallWindowProc(saved, button, message, wParam, lParam);
  switch (message) {
    case WM_KILLFOCUS: {
      const HWND next = Param(wParam);
      // The button stays while the focus is on its own field, on the screen window itself or in
      // the calendar dropped down for this field. Any other target posts the removal.
      if (next != b->field && !(b->screen && next == PvGetScreenWindow(b->screen)) &&
          !IsInCalendarDropDown(b->field, next))
        PostMessage(button, WM_DROPDOWN_REMOVE_BUTTON);
      break;
    }
    case WM_DROPDOWN_REMOVE_BUTTON:
      if (!b->armed) {
        b->armed = true;
        return 0;
      }
      // The field is widened before the button is destroyed, because the former width is stored in
      // the button.
      if (QWidget* f = b->field.widget()) f->resize(b->formerWidth, f->height());
      DestroyWindow(button);
      return 0;
    default: break;
  }
  return CallWindowProc(saved, button, message, wParam, lParam);
}

}  // namespace

// The lookup tag's argument is the list number, optionally followed by a comma and a scroll bar
// flag: "12,1" gives key 60012 with a scroll bar, "12" the same key without one. An argument that
// is no number gives 60000. The lookup tag wins when the owners tag is present too, and 0 means
// neither was found.
std::uint16_t LookupListKeyOfTag(std::string_view tagText, bool* scrollBar) {
  if (scrollBar) *scrollBar = false;
  std::string argument;
  if (FindFieldTag(tagText, "@WQXLOOKUP", &argument)) {
    const std::size_t comma = argument.find(',');
    const long n = std::atol(argument.substr(0, comma).c_str());
    if (scrollBar && comma != std::string::npos) *scrollBar = std::atol(argument.substr(comma + 1).c_str()) != 0;
    return static_cast<std::uint16_t>(n + 60000);
  }
  if (FindFieldTag(tagText, "@WQOWNERS")) return kOwnersListKey;
  return 0;
}

// Disabled, read-only and multi-line fields do not count even when they carry a lookup tag. Only
// the first 254 characters of the tag are looked at, as in the other places that read the list
// from it.
int IsLookupField(HWND field, PVSCREEN screen) {
  QWidget* w = field.widget();
  if (!w || !w->isEnabled()) return 0;
  if (auto* edit = qobject_cast<QLineEdit*>(w); edit && edit->isReadOnly()) return 0;
  const std::string tag = TagOf(field, screen).substr(0, 254);
  if (FindFieldTag(tag, "@MULT_LINE_EDIT")) return 0;
  return FindFieldTag(tag, "@WQXLOOKUP") || FindFieldTag(tag, "@WQOWNERS") ? 1 : 0;
}

bool HasAutoCapTag(HWND field, PVSCREEN screen) { return FindFieldTag(TagOf(field, screen), "@AUTOCAP"); }

bool HasAutoFillTag(HWND field, PVSCREEN screen) { return FindFieldTag(TagOf(field, screen), "@AUTOFILL"); }

// A single capital anywhere means the user chose the spelling, and the text is left alone.
// Otherwise the first character and each one after a space is raised: "new york" becomes "New
// York", "new York" stays, and "anne-marie" becomes "Anne-marie". True when something changed.
bool CapitalizeWordsText(std::string* text) {
  if (std::any_of(text->begin(), text->end(), [](char c) { return IsUpper(static_cast<unsigned char>(c)); }))
    return false;
  const std::string before = *text;
  for (std::size_t i = 0; i < text->size(); ++i)
    if (i == 0 || (*text)[i - 1] == ' ') (*text)[i] = static_cast<char>(ToUpper(static_cast<unsigned char>((*text)[i])));
  return *text != before;
}

int CapitalizeWords(HWND field, bool fieldWasEmpty) {
  if (!fieldWasEmpty) return 0;
  std::string text = GetWindowText(field);
  if (!CapitalizeWordsText(&text)) return 0;
  SetWindowText(field, text);
  return 1;
}

// Puts typed text into the spelling of the list. An exact match wins over an earlier one that
// differs in case: with "ACME" and "acme" listed, "acme" stays; with "ACME" alone it becomes
// "ACME". Text that is not in the list is returned as typed.
std::string ResolveLookupText(const std::vector<std::string>& items, const std::string& typed) {
  const std::string* first = nullptr;
  for (const std::string& item : items) {
    if (!EqualIgnoringCase(item, typed)) continue;
    if (item == typed) return typed;
    if (!first) first = &item;
  }
  return first ? *first : typed;
}

// Index of the first item that begins with the typed text under the collation, or -1. With "Adams"
// and "Smith", "sm" gives 1. For owners the first letters must also agree apart from case, which
// is stricter than sharing a collation entry.
int FindAutoFillItem(const std::vector<std::string>& items, const std::string& typed, bool ownersList) {
  if (typed.empty()) return -1;
  const std::string prefix = Collated(typed);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].size() < typed.size() || Collated(items[i].substr(0, typed.size())) != prefix) continue;
    if (ownersList && ToUpper(static_cast<unsigned char>(items[i][0])) != ToUpper(static_cast<unsigned char>(typed[0])))
      continue;
    return static_cast<int>(i);
  }
  return -1;
}

// Places the pop-up at the field's lower edge, or above the field when it would pass the bottom of
// the screen. A field at top 100 and 20 high puts an 80 high pop-up at 119 to 198; on a screen
// ending at 150 it moves to 20 to 99. An empty screen rectangle skips the test.
QRect PlaceLookupPopUp(const QRect& field, int width, int height, const QRect& screen) {
  QRect place(field.left(), field.bottom(), width, height);  // bottom() is the last row: top − 1 + height
  if (!screen.isEmpty() && place.bottom() > screen.bottom()) place.moveBottom(field.top() - 1);
  return place;
}

// Returns 1 when the pop-up is shown. A pop-up already open is closed first, even if this field
// then turns out to have no list. A field with the owners tag alone gets none here.
int OpenLookupListPopUp(HWND owner, PVSCREEN screen, HWND field, LPARAM, HWND dialog) {
  const std::string tag = TagOf(field, screen).substr(0, 254);
  if (g_popUp.screen) ClosePopUp();
  if (!FindFieldTag(tag, "@WQXLOOKUP")) return 0;
  bool scrollBar = false;
  const std::uint16_t key = LookupListKeyOfTag(tag, &scrollBar);
  if (key == 0) return 0;
  if (DefinitionExists(static_cast<uint16_t>(key - 60000)) < 0) return 0;
  g_popUp.field = field;
  g_popUp.dialog = screen ? PvGetScreenWindow(screen) : dialog;
  g_popUp.key = key;
  g_popUp.scrollBar = scrollBar;
  g_popUp.fieldScreen = screen;
  g_popUp.autoClose = true;
  const PVSCREEN popUp = PvLoadScreen(nullptr, kLookupPopUpDialog, owner, &LookupPopUpDialogProc);
  if (!popUp) return 0;
  // Stored before the window is shown, so that `ClosePopUp` can end the screen when showing fails.
  g_popUp.screen = popUp;
  PvSetUserData(popUp, key);
  PvSetFieldCallback(popUp, kLookupPopUpList, &LookupListFieldCallback);
  const HWND window = PvShowModeless(popUp);
  if (!window) {
    ReportDialogCreateFailure();
    ClosePopUp();
    return 0;
  }
  g_popUp.window = window;
  window.widget()->installEventFilter(new PopUpActivationWatch(window.widget()));
  ShowWindow(window, true);
  SetFocus(GetDlgItem(window, kLookupPopUpList));
  return 1;
}

HWND GetLookupPopUpWindow() { return g_popUp.window; }

// Returns 1 when the combo has taken the field's place. On 0 the field has not been touched, and
// the caller goes on using it.
int ReplaceFieldWithLookupCombo(HWND dialog, HWND field, PVSCREEN screen) {
  QWidget* d = dialog.widget();
  auto* f = field.widget();
  if (!d || !f) return 0;
  const int dropHeight = screen ? 60 : 100;
  DialogControl c;
  c.id = kLookupComboId;
  c.class_name = "COMBOBOX";
  c.style = WS_CHILD | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_SORT | CBS_AUTOHSCROLL | CBS_DROPDOWN;
  QWidget* combo = CreateDialogControl(f->parentWidget(), c, GetDialogBaseUnits(dialog));
  auto* box = qobject_cast<QComboBox*>(combo);
  if (!box || !box->lineEdit()) {
    delete combo;
    return 0;
  }
  // Over a screen field the combo is one pixel larger on each side, in a plain dialog one pixel
  // narrower at left and right. A 100 by 20 field gives 102 by 22 or 98 by 20.
  if (screen) box->setGeometry(f->geometry().adjusted(-1, -1, 1, 1));
  else box->setGeometry(f->geometry().adjusted(1, 0, -1, 0));
  box->view()->setMinimumHeight(dropHeight);
  if (GetWindowStyle(field) & ES_UPPERCASE) SetWindowStyle(HWND(box->lineEdit()), ES_UPPERCASE);

  auto* state = new LookupComboState(box);
  state->field = field;
  state->autoFill = HasAutoFillTag(field, screen);
  state->screen = screen;
  state->key = LookupListKeyOfTag(TagOf(field, screen).substr(0, 254));
  // 60000 stands for list number 0, which is treated as no list.
  if (state->key == 60000) state->key = 0;
  const HWND comboHandle(box);
  SetWindowUserData(comboHandle, reinterpret_cast<std::intptr_t>(state));
  // Called first with an empty procedure to obtain the present one; the replacement installed next
  // must already hold it to pass messages on.
  WindowProcedure savedCombo = SubclassWindow(comboHandle, {});
  SubclassWindow(comboHandle, [savedCombo](HWND h, UINT m, WPARAM w, LPARAM l) {
    return LookupComboWndProc(savedCombo, h, m, w, l);
  });
  const HWND edit(box->lineEdit());
  WindowProcedure savedEdit = SubclassWindow(edit, {});
  SubclassWindow(edit, [savedEdit](HWND h, UINT m, WPARAM w, LPARAM l) {
    return LookupComboEditProc(savedEdit, h, m, w, l);
  });
  // Keeps the user from typing or choosing more in the combo than the field can take back.
  if (auto* e = qobject_cast<QLineEdit*>(f); e && e->maxLength() > 0) box->lineEdit()->setMaxLength(e->maxLength());
  box->view()->window()->installEventFilter(new ComboPopUpWatch(box));
  FillLookupCombo(comboHandle);

  QWidget::setTabOrder(f, box);
  box->setFont(f->font());
  box->setFocus(Qt::OtherFocusReason);
  box->show();
  // The field is hidden last: Qt moves the focus on to another widget when the one that has it is
  // hidden.
  f->hide();
  box->update();
  return 1;
}

// Handles the combo's WM_COMMAND notifications, which the dialog has to pass on. Without it, text
// chosen in the combo would not reach the field. 0 when the window is not a lookup combo or the
// code is not one handled here.
int OnLookupComboNotify(WPARAM wParam, HWND combo) {
  LookupComboState* state = ComboState(combo);
  if (!state) return 0;
  const std::uint16_t code = HIWORD(wParam);
  switch (code) {
    case CBN_SETFOCUS: {
      SetWindowText(combo, GetWindowText(state->field));
      SendMessage(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
      return 1;
    }
    case CBN_KILLFOCUS: {
      const std::string text = ResolveLookupText(ComboItems(combo), GetWindowText(combo));
      // The text of the editor's entry is a command and not a value, so it is not stored in the
      // field.
      if (text != GetText(kEditListText)) SetWindowText(state->field, text);
      const HWND focus = GetFocus();
      QWidget* c = combo.widget();
      // The combo's own drop-down list is a window of its own whose parent is the
      // combo: the focus going there (Alt+Down) stays inside.
      bool inside = false;
      for (QWidget* w = focus.widget(); w && c && !inside; w = w->parentWidget()) inside = w == c;
      if (g_combosAutoClose && !inside && !(state->screen && focus == PvGetScreenWindow(state->screen))) {
        // Runs after the field has received its text and before it is shown, because it works on
        // the field's text and not on the combo's.
        if (HasAutoCapTag(state->field, state->screen)) CapitalizeWords(state->field, state->fieldWasEmpty);
        ShowWindow(state->field, true);
        ShowWindow(combo, false);
        if (QWidget* f = state->field.widget()) f->update();
        PostMessage(combo, WM_LOOKUP_CLOSE_COMBO);
      }
      return 1;
    }
    case CBN_EDITCHANGE: {
      if (!state->autoFill) return 1;
      const std::string typed = GetWindowText(combo);
      // The edit finishes its own handling of the key first; completing inside it
      // would lose the selection of the completed part.
      if (typed.size() > state->completedLength && combo.widget()) {
        // The timer is tied to the combo, so it does not fire once the combo is gone, and it does
        // nothing if another key has changed the text meanwhile.
        QTimer::singleShot(0, combo.widget(), [combo, typed] {
          if (GetWindowText(combo) == typed) AutoCompleteComboText(combo, typed);
        });
      }
      state->completedLength = typed.size();
      return 1;
    }
    case CBN_DROPDOWN: {
      // A list shown twice before it closes (Qt may show its window again while
      // placing it) gets the editor's entry once.
      const std::vector<std::string> items = ComboItems(combo);
      const bool entered = !items.empty() && items[0] == GetText(kEditListText);
      if (state->key != kOwnersListKey && !entered) {
        SendMessage(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(GetText(kEditListText)));
        // Kept before the user moves through the list, so that leaving the editor without a choice
        // can bring the old text back.
        g_savedComboText = GetWindowText(combo);
      }
      return 1;
    }
    case CBN_CLOSEUP: {
      const std::string editText = GetText(kEditListText);
      std::vector<std::string> items = ComboItems(combo);
      if (!items.empty() && items[0] == editText) {
        const LRESULT selected = SendMessage(combo, CB_GETCURSEL);
        // Index 0 is the editor's entry, so it starts the editor; with no selection the typed text
        // is kept and written back. Any other index is a chosen value, which the combo already
        // shows.
        if (selected == 0) {
          RunComboEditor(combo);
        } else if (selected < 0) {
          const std::string text = GetWindowText(combo);
          SetWindowText(state->field, text);
          PostMessage(ComboEdit(combo), WM_LOOKUP_SET_EDIT_TEXT, 0, reinterpret_cast<LPARAM>(new std::string(text)));
        }
        // Read again because the editor may have refilled the combo without its entry; deleting
        // index 0 blindly would then remove a real value.
        items = ComboItems(combo);
        if (!items.empty() && items[0] == editText) {
          // Saved across the deletion, since removing an item can change the text the combo shows.
          const std::string keep = GetWindowText(combo);
          SendMessage(combo, CB_DELETESTRING, 0);
          SetWindowText(combo, keep);
        }
      }
      g_savedComboText.reset();
      return 1;
    }
    default: return code >= 3 && code <= 8 ? 1 : 0;
  }
}

// 1 when filled, 0 without a list or when reading fails. The text in the edit is saved and put
// back, because emptying the combo clears it.
int FillLookupCombo(HWND combo) {
  LookupComboState* state = ComboState(combo);
  if (!state || state->key == 0) return 0;
  if (state->key == kOwnersListKey) {
    FillUserGroupCombo(combo);
    return 1;
  }
  const std::string text = GetWindowText(combo);
  SendMessage(combo, CB_RESETCONTENT);
  ControlListTarget target(combo, true);
  const int status = FillDefinitionList(2, static_cast<uint16_t>(state->key - 60000), 0, nullptr, target);
  SetWindowText(combo, text);
  return status == 0 ? 1 : 0;
}

std::uint16_t GetLookupListKey(HWND combo) {
  LookupComboState* state = ComboState(combo);
  return state ? state->key : 0;
}

// Keeps what was typed, adds the rest of the found item and selects that rest, so the next key
// replaces it. "sm" with "Smith" shows "smith" with "ith" selected; the list's own spelling comes
// when the combo loses the focus. Returns 1 whether or not anything was found.
int AutoCompleteComboText(HWND combo, const std::string& typed) {
  LookupComboState* state = ComboState(combo);
  const std::vector<std::string> items = ComboItems(combo);
  const int found = FindAutoFillItem(items, typed, state && state->key == kOwnersListKey);
  if (found < 0) return 1;
  auto* box = qobject_cast<QComboBox*>(combo.widget());
  if (!box || !box->lineEdit()) return 1;
  const std::string shown = typed + items[static_cast<std::size_t>(found)].substr(typed.size());
  SetWindowText(combo, shown);
  box->lineEdit()->setSelection(static_cast<int>(typed.size()), static_cast<int>(shown.size() - typed.size()));
  return 1;
}

// The combo lies over the field, so the point in the field is used unchanged in the combo's edit.
// Nothing happens unless the dialog's combo stands for exactly this field.
void ForwardRightClickToCombo(HWND dialog, HWND field, LPARAM point) {
  const HWND combo = GetDlgItem(dialog, kLookupComboId);
  LookupComboState* state = ComboState(combo);
  QWidget* edit = ComboEdit(combo).widget();
  if (!state || state->field != field || !edit) return;
  const QPoint at(GET_X_LPARAM(point), GET_Y_LPARAM(point));
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
  QApplication::sendEvent(edit, &e);
}

// The focus usually sits on the combo's edit, so the parents are searched upwards for the combo
// itself.
bool IsFocusInLookupCombo() {
  QWidget* focus = QApplication::focusWidget();
  for (QWidget* w = focus; w; w = w->parentWidget())
    if (ComboState(HWND(w))) return true;
  return false;
}

// Gives the hidden field behind the focused combo, so callers can treat that field as the one
// being edited.
HWND GetFocusedLookupEdit() {
  QWidget* focus = QApplication::focusWidget();
  for (QWidget* w = focus; w; w = w->parentWidget())
    if (LookupComboState* state = ComboState(HWND(w))) return state->field;
  return HWND();
}

bool IsFocusOnLookupButton() { return ButtonOf(GetFocus()) != nullptr; }

bool FocusedFieldHasAutoCap() {
  const HWND focus = GetFocus();
  if (!focus) return false;
  return HasAutoCapTag(focus, PvGetScreen(focus));
}

// Returns what the editor returns, or 0 when the key has no editable list. The length allowed for
// new values is the smaller of the field's limit and `kDefinitionNameLength`; a field without a
// limit gets the latter.
int EditTableValuesForField(HWND owner, HWND field, std::uint16_t key) {
  if (key == 0 || key == kOwnersListKey) return 0;
  const auto fieldNumber = static_cast<uint16_t>(key - 60000);
  if (DefinitionExists(fieldNumber) != 1) return 0;
  // A screen field's limit is its edit's, which binding set to what its variable
  // holds: a value longer than that could be chosen but never kept whole.
  const PVSCREEN screen = PvGetScreen(field);
  int limit = screen ? static_cast<int>(SendMessage(field, EM_GETLIMITTEXT))
                     : GetDialogFieldLimit(GetParent(field), GetDlgCtrlID(field));
  if (limit <= 0) limit = kDefinitionNameLength;
  return RunTableValuesEditor(owner, fieldNumber, std::min(limit, kDefinitionNameLength));
}

int AttachLookupButton(HWND field, int kind, PVSCREEN screen) {
  QWidget* f = field.widget();
  if (!f || !f->parentWidget()) return 0;
  // The focus coming back from a closed calendar asks again: a second button
  // would narrow the field once more.
  for (QObject* o : f->parentWidget()->children()) {
    if (auto* b = dynamic_cast<DropDownButton*>(o); b && b->field == field && !b->isHidden()) {
      // Also cancels a pending swallow, so the next request to remove the button is carried out.
      b->armed = true;
      return 1;
    }
  }
  // The field gives up the room for a nearly square button. With a 100 by 20 field on a screen,
  // side is 18, the field shrinks to 80 and the button is 19 wide; in a plain dialog side is 19
  // and the button 20 wide. The field does not get narrower than side.
  const int side = f->height() - (screen ? 2 : 1);
  const int formerWidth = f->width();
  f->resize(std::max(formerWidth - side - (screen ? 2 : 1), side), f->height());
  auto* button = new DropDownButton(f->parentWidget(), field, kind, screen, formerWidth);
  button->setGeometry(f->geometry().right() + 1, f->geometry().top(), side + 1, f->height());
  if (kind == 1) button->setArrowType(Qt::DownArrow);
  button->setFocusPolicy(Qt::StrongFocus);
  const HWND handle(button);
  SetDlgCtrlID(handle, kDropDownButtonId);
  SetClassName(handle, "BUTTON");
  SetWindowStyle(handle, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW);
  // A Qt click is turned into the BN_CLICKED command a dialog expects, with the button's handle
  // for `OnLookupButtonClick`.
  QObject::connect(button, &QToolButton::clicked, button,
                   [button] { SendCommand(HWND(button->parentWidget()), kDropDownButtonId, BN_CLICKED, HWND(button)); });
  WindowProcedure saved = SubclassWindow(handle, {});
  SubclassWindow(handle, [saved](HWND h, UINT m, WPARAM w, LPARAM l) { return LookupButtonWndProc(saved, h, m, w, l); });
  QWidget::setTabOrder(f, button);
  button->setFont(f->font());
  button->show();
  return 1;
}

bool IsLookupButtonOf(HWND field, HWND window) {
  DropDownButton* b = ButtonOf(window);
  return b && field && b->field == field;
}

int GetLookupButtonKind(HWND button) {
  DropDownButton* b = ButtonOf(button);
  return b ? b->kind : -1;
}

// Kind 1 opens the calendar; other kinds act as if Insert had been pressed in the field. The
// calendar and the plain dialog disarm the button first, so that the focus it loses now does not
// remove it.
int OnLookupButtonClick(int notification, HWND button) {
  DropDownButton* b = ButtonOf(button);
  if (!b) return 0;
  const HWND field = b->field;
  const HWND dialog = b->screen ? PvGetScreenWindow(b->screen) : GetParent(field);
  if (b->kind == 1) {
    b->armed = false;
    OpenCalendarDropDown(dialog, b->screen, field, MAKELPARAM(0, static_cast<std::uint16_t>(notification)), 1, dialog);
    return 1;
  }
  if (b->screen) {
    // The low word carries the message and the high word the key, the same packing that
    // `AltArrowDropDownCallback` uses.
    PostMessage(dialog, WM_FIELD_OPEN_DROPDOWN, static_cast<WPARAM>(HandleToParam(field)),
                MAKELPARAM(WM_KEYDOWN, VK_INSERT));
  } else {
    b->armed = false;
    SendMessage(field, WM_KEYDOWN, VK_INSERT, 0);
  }
  SetFocus(field);
  return 1;
}

namespace {

void UpdateFieldListButton(HWND field, HWND button) {
  const HWND focus = GetFocus();
  // The field counts as focused too when its combo or the button itself has the focus; otherwise
  // the button would vanish at the moment it is clicked.
  const bool withField = focus && (focus == field || focus == button || GetFocusedLookupEdit() == field);
  const bool shown = withField && IsLookupField(field, PvGetScreen(field));
  // The combo covers the whole field, the button's place included.
  if (shown) BringWindowToTop(button);
  ShowWindow(button, shown);
}

}  // namespace

void AttachFieldListButton(HWND field, HWND button) {
  auto* arrow = qobject_cast<QAbstractButton*>(button.widget());
  if (!arrow || !field) return;
  ShowWindow(button, false);
  arrow->setIcon(arrow->style()->standardIcon(QStyle::SP_ArrowDown));
  // Leaves three pixels above and below the arrow: a 22 high button gets a 16 pixel icon. Very low
  // buttons still get 4.
  const int side = std::max(arrow->height() - 6, 4);
  arrow->setIconSize(QSize(side, side));
  // The dialog is told of no push button's focus, and a field standing behind
  // its combo tells nothing: the button follows the focus itself.
  QObject::connect(qApp, &QApplication::focusChanged, arrow, [field, button] { UpdateFieldListButton(field, button); });
}

void OpenFieldListByButton(HWND field) {
  // The focus goes to the field first, away from the button, so the request that follows finds it
  // there.
  SetFocus(field);
  if (const PVSCREEN screen = PvGetScreen(field)) {
    PostMessage(PvGetScreenWindow(screen), WM_FIELD_OPEN_DROPDOWN, static_cast<WPARAM>(HandleToParam(field)),
                MAKELPARAM(WM_KEYDOWN, VK_INSERT));
  } else {
    SendMessage(field, WM_KEYDOWN, VK_INSERT, 0);
  }
}

// To be called from the dialog's WM_COMMAND; true means the command was used up. Notifications of
// the lookup combo are taken by its id, whatever the button's id is.
bool HandleFieldListCommand(HWND field, int buttonId, WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kLookupComboId) {
    OnLookupComboNotify(wParam, HandleFromParam(lParam));
    return true;
  }
  if (LOWORD(wParam) != buttonId || HIWORD(wParam) != BN_CLICKED) return false;
  OpenFieldListByButton(field);
  return true;
}

// Posted so that the button is added after the message now being handled, and the field is not
// resized in the middle of it.
void PostAttachDropDownButton(HWND field, HWND, PVSCREEN, int kind) {
  PostMessage(field, WM_DROPDOWN_ATTACH_BUTTON, 0, kind);
}

// Asks each button belonging to the field to go; a disarmed one swallows the request and stays.
void PostLookupButtonFocusLeft(HWND field, HWND, PVSCREEN) {
  QWidget* f = field.widget();
  if (!f || !f->parentWidget()) return;
  for (QObject* o : f->parentWidget()->children())
    if (auto* b = dynamic_cast<DropDownButton*>(o); b && b->field == field) PostMessage(HWND(b), WM_DROPDOWN_REMOVE_BUTTON);
}

namespace {

// The first focus a hooked screen gives one of its fields from the screen window
// itself counts as coming from another control.
PVSCREEN g_firstFocusScreen = 0;
// Set when an auto-capital field gets the focus from its own screen and read when it loses it, so
// text that was there before is not changed.
bool g_screenAutoCapWasEmpty = false;
// The field that took the right button down; the release counts only on the same field.
HWND g_screenRightButtonField;

}  // namespace

// Hooks the window's direct children of class EDIT, compared without regard to case, that have a
// positive id. Must run before the screen's first focus, so that this focus can already bring up
// the combo.
int HookScreenEdits(PVSCREEN screen) {
  const HWND window = PvGetScreenWindow(screen);
  QWidget* w = window.widget();
  if (!w) return 1;
  for (QObject* o : w->children()) {
    const HWND child(qobject_cast<QWidget*>(o));
    if (!child) continue;
    const std::string cls = GetClassName(child);
    if (Collated(cls) != Collated("EDIT")) continue;
    if (const int id = GetDlgCtrlID(child); id > 0) PvSetFieldCallback(screen, id, &ScreenEditFieldCallback);
  }
  g_firstFocusScreen = screen;
  return 1;
}

LRESULT ScreenEditFieldCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  const PVSCREEN screen = PvGetScreen(field);
  const HWND window = PvGetScreenWindow(screen);
  switch (message) {
    case WM_SETFOCUS: {
      const HWND previous = Param(wParam);
      bool fromScreen = previous && PvGetScreen(previous) == screen && previous != window;
      // The first focus comes from the screen window or from nowhere and would not count as a move
      // between controls. The marker is used up here, so later returns from the window itself,
      // such as after a dialog, do not open the combo.
      if (!fromScreen && (previous == window || !previous) && g_firstFocusScreen == screen) {
        g_firstFocusScreen = 0;
        fromScreen = true;
      }
      if (!fromScreen) break;
      if (HasAutoCapTag(field, screen)) g_screenAutoCapWasEmpty = GetWindowText(field).empty();
      if (IsLookupField(field, screen)) {
        // On success the combo has the focus, so the field's own focus handling is skipped. If no
        // combo could be made, the field is shown and used as an ordinary edit.
        if (ReplaceFieldWithLookupCombo(window, field, screen)) return 0;
        ShowWindow(field, true);
      }
      break;
    }
    case WM_KILLFOCUS: {
      const HWND next = Param(wParam);
      // Words are capitalised when the focus moves to another control of the same screen, not when
      // it leaves for another window.
      if (next && PvGetScreen(next) == screen && HasAutoCapTag(field, screen))
        CapitalizeWords(field, g_screenAutoCapWasEmpty);
      break;
    }
    case WM_RBUTTONDOWN:
      if (IsLookupField(field, screen)) {
        // The press is held back from the field so that its own menu does not appear. On release
        // the field gets the focus, which can put the combo in its place, and the click is then
        // passed to the combo's edit.
        g_screenRightButtonField = field;
        return 0;
      }
      break;
    case WM_RBUTTONUP:
      if (g_screenRightButtonField == field) {
        g_screenRightButtonField = HWND();
        SetFocus(field);
        ForwardRightClickToCombo(window, field, lParam);
        return 0;
      }
      g_screenRightButtonField = HWND();
      break;
    default: break;
  }
  return PvCallFieldDefault(field, message, wParam, lParam);
}

// Alt+Up and Alt+Down ask the screen window to open the drop-down, and the key goes no further.
// Other messages get the field's default handling.
LRESULT AltArrowDropDownCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SYSKEYDOWN && (wParam == VK_UP || wParam == VK_DOWN)) {
    PostMessage(PvGetScreenWindow(PvGetScreen(field)), WM_FIELD_OPEN_DROPDOWN,
                static_cast<WPARAM>(HandleToParam(field)), MAKELPARAM(WM_SYSKEYDOWN, static_cast<std::uint16_t>(wParam)));
    return 0;
  }
  return PvCallFieldDefault(field, message, wParam, lParam);
}

// Combines the help text on focus, the Alt+arrow keys and the edit handling in one callback.
// System keys go to the first handler alone, which passes those it does not use to the field's
// default.
LRESULT ScreenLookupFieldCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFOCUS) ShowFieldHelpText(field);
  if (message == WM_SYSKEYDOWN) return AltArrowDropDownCallback(field, message, wParam, lParam);
  return ScreenEditFieldCallback(field, message, wParam, lParam);
}
