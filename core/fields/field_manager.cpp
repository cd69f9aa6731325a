/*
 * Runs the fields of plain dialogs from a list of records held in a manager, which the dialog
 * window carries as its user value. LoadDialogFieldList turns the resource into entries and
 * subclasses the controls; from then on a message to a field goes through EnterFieldProc, which
 * finds the entry and applies protection, then through the field procedure, and ends in CallSaved.
 * The setters and getters look entries up by control id, so they have effect only after the list
 * is loaded. Auto-capital and right-button state is shared by all dialogs, as one field has the
 * focus at a time.
 */
#include "core/fields/field_manager.h"

#include "core/collation.h"
#include "core/error_report.h"
#include "core/fields/date_fields.h"
#include "core/fields/field_seams.h"
#include "core/fields/lookup_fields.h"
#include "core/fields/number_fields.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/winctl32.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

using field_internal::CallSaved;
using field_internal::HandleProtectedField;
using field_internal::ManagerOfField;

namespace {

// The auto-capital state: whether the field that has the focus was empty when it
// got it, and the lookup field a right button went down on.
bool g_autoCapWasEmpty = false;
// Set by a right press on a lookup field and cleared by the next release that FieldEditProc
// handles, so a release counts only over the field that took the press.
HWND g_rightButtonField;

// GetKeyState sets the top bit of its 16-bit answer while the key is down, which makes the value
// negative.
bool KeyDown(int key) { return GetKeyState(key) < 0; }

// What an edit control takes when nobody limited it.
constexpr LRESULT kNoTextLimit = 32767;

// Compares by collation value, so characters that the collation ranks alike count as equal; the
// lengths must match exactly.
bool IsClass(HWND window, const char* name) {
  const std::string cls = GetClassName(window);
  if (cls.size() != std::strlen(name)) return false;
  for (std::size_t i = 0; i < cls.size(); ++i)
    if (CollateValue(cls[i]) != CollateValue(name[i])) return false;
  return true;
}

// The control stops taking characters where the field's value is cut when it is
// read, so that the user sees the limit while typing. The default limit goes only
// to a control that has none yet: a dialog may have given it the size of its own
// buffer.
void ShowFieldLimit(HWND control, int limit, bool tagged) {
  // A negative limit is sent as 0. With the default of 119, an edit the dialog has already limited
  // to 40 keeps its 40; a limit marked as tagged replaces it.
  const auto wanted = static_cast<WPARAM>(std::max(limit, 0));
  if (IsClass(control, "EDIT")) {
    if (tagged || SendMessage(control, EM_GETLIMITTEXT) >= kNoTextLimit) SendMessage(control, EM_LIMITTEXT, wanted);
  } else if (IsClass(control, "COMBOBOX")) {
    auto* combo = qobject_cast<QComboBox*>(control.widget());
    const bool unlimited = combo && combo->lineEdit() && combo->lineEdit()->maxLength() >= kNoTextLimit;
    if (tagged || unlimited) SendMessage(control, CB_LIMITTEXT, wanted);
  }
}

// The first entry with the id wins if the list holds duplicates. The pointer leads into the fields
// vector, so it must not be kept across LoadDialogFieldList, which clears and refills it.
DialogFieldEntry* EntryOf(DialogFieldManager* manager, int id) {
  if (!manager) return nullptr;
  for (DialogFieldEntry& e : manager->fields)
    if (e.id == id) return &e;
  return nullptr;
}

DialogFieldEntry* EntryOf(HWND dialog, int id) { return EntryOf(GetDialogFieldManager(dialog), id); }

// Uses the area left free by task bars. In an area of 1920 x 1040 at the origin, a dialog of 400 x
// 300 goes to 959 - 200 = 759 and 519 - 150 = 369.
void CentreOnScreen(QWidget* dialog) {
  const QScreen* screen = dialog->screen() ? dialog->screen() : QApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

// The F1 key of a managed dialog: help for the current context.
bool DialogHelpKeyHook(int code, const MSG& message) {
  // Returning true swallows the key. Other messages, and F1 with Ctrl or Shift, go on to the
  // dialog as usual.
  if (code != MSGF_DIALOGBOX || message.message != WM_KEYDOWN || message.wParam != VK_F1) return false;
  if (KeyDown(VK_CONTROL) || KeyDown(VK_SHIFT)) return false;
  PostHelpCommand();
  return true;
}

// The edit procedure the manager installs by default. A case that returns 0 has dealt with the
// message itself; a break passes it on to the field's earlier procedure.
LRESULT FieldEditProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  DialogFieldEntry* entry = field_internal::EnterFieldProc(field, true, message, wParam, lParam, &result);
  if (!entry) return result;
  const HWND dialog = GetParent(field);
  switch (message) {
    case WM_SETFOCUS: {
      ShowFieldHelpText(field);
      const HWND previous = HandleFromParam(static_cast<std::intptr_t>(wParam));
      // When no previous window is given, the earlier answer is kept, since the field may hold
      // text typed before the focus went away.
      if (previous && previous != field && HasAutoCapTag(field, 0))
        g_autoCapWasEmpty = GetWindowText(field).empty();
      if (IsLookupField(field, 0)) {
        // After a successful replacement the combo stands in for the field, so the focus message
        // must not reach the edit. If it fails, the plain edit is shown and takes the focus
        // normally.
        if (ReplaceFieldWithLookupCombo(dialog, field, 0)) return 0;
        ShowWindow(field, true);
      }
      break;
    }
    case WM_KILLFOCUS: {
      const HWND next = HandleFromParam(static_cast<std::intptr_t>(wParam));
      if (next != field && HasAutoCapTag(field, 0)) CapitalizeWords(field, g_autoCapWasEmpty);
      break;
    }
    case WM_KEYDOWN:
      // Only Insert on its own opens the list, which leaves combinations such as Shift+Insert to
      // the edit for pasting.
      if (wParam != VK_INSERT || KeyDown(VK_SHIFT) || KeyDown(VK_CONTROL) || KeyDown(VK_MENU)) break;
      if (OpenLookupListPopUp(dialog, 0, field, MAKELPARAM(WM_KEYDOWN, VK_INSERT), dialog)) return 0;
      break;
    case WM_FIELD_OPEN_DROPDOWN:
      if (OpenLookupListPopUp(dialog, 0, field, lParam, dialog)) return 0;
      break;
    case WM_RBUTTONDOWN:
      if (IsLookupField(field, 0)) {
        // The press is held back from the edit; the release below decides what becomes of it.
        g_rightButtonField = field;
        return 0;
      }
      break;
    case WM_RBUTTONUP:
      if (g_rightButtonField == field) {
        g_rightButtonField = HWND();
        // Setting the focus runs the WM_SETFOCUS case above, which can put the lookup combo in
        // place before the click is passed on.
        SetFocus(field);
        ForwardRightClickToCombo(dialog, field, lParam);
        return 0;
      }
      g_rightButtonField = HWND();
      break;
    default:
      if (field_internal::AnswerTextValueMessage(*entry, field, message, lParam)) return 0;
      break;
  }
  return CallSaved(entry, field, message, wParam, lParam);
}

// Buttons, list boxes and combo boxes: protection and help.
LRESULT OtherFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  DialogFieldEntry* entry = field_internal::EnterFieldProc(field, false, message, wParam, lParam, &result);
  if (!entry) return result;
  if (message == WM_SETFOCUS) ShowFieldHelpText(field);
  return CallSaved(entry, field, message, wParam, lParam);
}

// Lists the direct child widgets in Qt's child order, without separate windows. Both validation
// and the direction of focus travel rest on this order; raising or lowering a widget changes it.
std::vector<QWidget*> ChildOrder(QWidget* dialog) {
  std::vector<QWidget*> order;
  for (QObject* o : dialog->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) order.push_back(w);
  return order;
}

void ApplyProtectedLook(HWND field, bool isProtected) {
  if (auto* edit = qobject_cast<QLineEdit*>(field.widget())) {
    if (isProtected) edit->setCursor(Qt::ArrowCursor);
    else edit->unsetCursor();
  }
}

}  // namespace

namespace field_internal {

// The entry pointer is written in every case, as null when the field has no managed dialog or its
// id is not in the list.
DialogFieldManager* ManagerOfField(HWND field, DialogFieldEntry** entry) {
  const HWND dialog = GetParent(field);
  DialogFieldManager* manager = dialog ? GetDialogFieldManager(dialog) : nullptr;
  if (entry) *entry = EntryOf(manager, GetDlgCtrlID(field));
  return manager;
}

bool HandleProtectedField(HWND field, const DialogFieldEntry& entry, bool isEdit, UINT message,
                          WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!entry.protectedFlag) return false;
  *result = 0;
  switch (message) {
    case WM_SETFOCUS: {
      const HWND dialog = GetParent(field);
      const HWND previous = HandleFromParam(static_cast<std::intptr_t>(wParam));
      // Posted rather than sent, so the focus moves on after the current change has finished. A
      // wParam of 0 asks for the next control and 1 for the previous one, so Shift+Tab is not
      // thrown back to where it came from.
      PostMessage(dialog, WM_NEXTDLGCTL, IsFocusMovingForward(dialog, field, previous) ? 0 : 1, 0);
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      return true;
    case WM_RBUTTONUP:
      return isEdit;
    case WM_GETDLGCODE:
      // Without DLGC_HASSETSEL the dialog does not take the field for one whose text it should
      // select. An answer of 0x89 becomes 0x81.
      if (!isEdit) return false;
      *result = CallSaved(&entry, field, message, wParam, lParam) & ~DLGC_HASSETSEL;
      return true;
    default: return false;
  }
}

bool AnswerTextValueMessage(const DialogFieldEntry& entry, HWND field, UINT message, LPARAM lParam) {
  if (message == WM_FIELD_PUT_VALUE) {
    // A null pointer leaves the text alone, but the message still counts as answered.
    if (lParam) SetWindowText(field, reinterpret_cast<const char*>(lParam));
    return true;
  }
  if (message == WM_FIELD_GET_VALUE) {
    CopyFieldTextOut(entry, field, lParam);
    return true;
  }
  return false;
}

void CopyFieldTextOut(const DialogFieldEntry& entry, HWND field, LPARAM buffer) {
  if (!buffer) return;
  const std::string text = GetWindowText(field);
  // The buffer must hold the limit plus one byte: 120 for the default of 119. A text of 25
  // characters with a limit of 20 yields 20 and the NUL; a limit of 0 or less yields an empty
  // text.
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(entry.limit, 0)));
  std::memcpy(reinterpret_cast<char*>(buffer), text.data(), n);
  reinterpret_cast<char*>(buffer)[n] = '\0';
}

DialogFieldEntry* EnterFieldProc(HWND field, bool isEdit, UINT message, WPARAM wParam, LPARAM lParam,
                                 LRESULT* result, DialogFieldManager** manager) {
  DialogFieldEntry* entry = nullptr;
  DialogFieldManager* m = ManagerOfField(field, &entry);
  // Filled in before the early returns, so the caller has the manager even when the answer is
  // null.
  if (manager) *manager = m;
  if (!m || !entry) {
    *result = CallClassProc(field, message, wParam, lParam);
    return nullptr;
  }
  if (HandleProtectedField(field, *entry, isEdit, message, wParam, lParam, result)) return nullptr;
  return entry;
}

LRESULT CallSaved(const DialogFieldEntry* entry, HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  // A field whose entry has no saved procedure falls back to that of its window class.
  if (entry && entry->saved) return entry->saved(field, message, wParam, lParam);
  return CallClassProc(field, message, wParam, lParam);
}

}  // namespace field_internal

DialogFieldManager* CreateDialogFieldManager(std::size_t userBlockSize, int noHook) {
  auto* manager = new (std::nothrow) DialogFieldManager;
  if (!manager) {
    ReportError(32777, static_cast<int>(sizeof(DialogFieldManager)), 0);
    return nullptr;
  }
  try {
    manager->userBlock.assign(userBlockSize, 0);
  } catch (const std::bad_alloc&) {
    // The manager exists by now and must be deleted here, because the caller gets only null.
    ReportError(32777, static_cast<int>(userBlockSize), 0);
    delete manager;
    return nullptr;
  }
  if (noHook != 1) SetDialogHelpHook(manager, 0);
  return manager;
}

void FreeDialogFieldManager(DialogFieldManager* manager) {
  if (!manager) return;
  // The hook goes first, while its id can still be read. The dialog's user value is not reset, so
  // free the manager only once nothing asks that window for it any more.
  if (manager->helpHook) RemoveMessageFilterHook(manager->helpHook);
  delete manager;
}

void SetDialogHelpHook(DialogFieldManager* manager, int) {
  if (!manager) return;
  // Dropping the earlier hook keeps a manager at one hook however often it is re-armed.
  if (manager->helpHook) RemoveMessageFilterHook(manager->helpHook);
  manager->helpHook = AddMessageFilterHook(&DialogHelpKeyHook);
}

void AttachDialogFieldManager(HWND dialog, DialogFieldManager* manager) {
  SetWindowUserData(dialog, reinterpret_cast<std::intptr_t>(manager));
}

DialogFieldManager* GetDialogFieldManager(HWND dialog) {
  return reinterpret_cast<DialogFieldManager*>(GetWindowUserData(dialog));
}

void* GetDialogUserData(DialogFieldManager* manager) {
  // A block of size 0 gives null, so callers that asked for no block must not use the result.
  return manager && !manager->userBlock.empty() ? manager->userBlock.data() : nullptr;
}

std::intptr_t GetDialogFieldManagerInfo(HWND dialog, int selector) {
  DialogFieldManager* manager = GetDialogFieldManager(dialog);
  if (!manager) return 0;
  if (selector == 1) return reinterpret_cast<std::intptr_t>(GetDialogUserData(manager));
  if (selector == 2) return reinterpret_cast<std::intptr_t>(manager->message);
  return 0;
}

// Works in two passes: the first reads all records, the second limits and subclasses the controls.
// Entries no longer move in memory once messages start to reach the fields. May be called again
// for the same dialog; values attached before are then lost with the old entries.
int LoadDialogFieldList(HWND dialog, int listNumber) {
  DialogFieldManager* manager = GetDialogFieldManager(dialog);
  if (!manager) return 1;
  // Put back the procedures of an earlier list before forgetting it.
  for (DialogFieldEntry& e : manager->fields)
    if (e.saved) RestoreWindowProc(GetDlgItem(dialog, e.id), e.saved);
  manager->fields.clear();

  const ResourceModule* module = GetDialogResourceModule();
  std::optional<std::span<const std::uint8_t>> data;
  if (listNumber != 0 && module) data = module->Find(ResourceId(RT_RCDATA), ResourceId(static_cast<std::uint32_t>(listNumber)));
  if (data && data->size() >= 2) {
    const std::span<const std::uint8_t> bytes = *data;
    // Low byte first: 03 00 means three fields. The count is signed, and a negative one reads no
    // records.
    const int count = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
    std::size_t at = 2;
    for (int i = 0; i < count && at + 2 <= bytes.size(); ++i) {
      DialogFieldEntry e;
      e.id = static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
      at += 2;
      const auto* text = reinterpret_cast<const char*>(bytes.data() + at);
      // The search for the NUL stops at the end of the resource, so a tag cut short there is still
      // taken.
      const std::size_t length = strnlen(text, bytes.size() - at);
      e.tag.assign(text, std::min(length, kFieldTagSize));
      // Advances by the full length even if the stored tag was cut to 255, or the next id would be
      // read from the middle of the text. With an id at offset 2 and the tag "@PRT" at 4, the next
      // record begins at 4 + 4 + 2 = 10.
      at += length + 2;  // the NUL and the byte after it
      e.protectedFlag = FindFieldTag(e.tag, "@PRT") ? 1 : 0;
      manager->fields.push_back(std::move(e));
    }
  }

  for (DialogFieldEntry& e : manager->fields) {
    const HWND control = GetDlgItem(dialog, e.id);
    // An entry without a control stays in the list, so queries by its id still answer.
    if (!control) continue;
    std::string argument;
    const bool tagged =
        FindFieldTag(e.tag, "@LIMIT", &argument) && (IsClass(control, "EDIT") || IsClass(control, "COMBOBOX"));
    // An argument that does not begin with a number gives a limit of 0. On other kinds of control
    // the tag is ignored and the default stays.
    if (tagged) e.limit = std::atoi(argument.c_str());
    ShowFieldLimit(control, e.limit, tagged);
    if (IsClass(control, "EDIT")) {
      e.saved = SubclassWindow(control, &FieldEditProc);
    } else if (IsClass(control, "COMBOBOX")) {
      e.saved = SubclassWindow(control, &OtherFieldProc);
    } else if (IsClass(control, "BUTTON") || IsClass(control, "LISTBOX")) {
      e.saved = SubclassWindow(control, &OtherFieldProc);
    }
    ApplyProtectedLook(control, e.protectedFlag != 0);
  }

  if (!manager->centred) {
    // Remembered in the manager, so loading another list leaves the dialog where the user has
    // moved it.
    manager->centred = true;
    if (QWidget* w = dialog.widget()) CentreOnScreen(w);
  }
  return 1;
}

int FindDialogFieldIndex(HWND dialog, int id) {
  DialogFieldManager* manager = GetDialogFieldManager(dialog);
  if (!manager) return -1;
  for (std::size_t i = 0; i < manager->fields.size(); ++i)
    if (manager->fields[i].id == id) return static_cast<int>(i);
  return -1;
}

int GetDialogFieldLimit(HWND dialog, int id) {
  const DialogFieldEntry* e = EntryOf(dialog, id);
  return e ? e->limit : -1;
}

void SetDialogFieldLimit(HWND dialog, int id, int limit) {
  DialogFieldEntry* e = EntryOf(dialog, id);
  if (!e) return;
  e->limit = limit;
  // Passed as tagged, so this replaces a limit that the dialog gave the control itself. The
  // entry's limit must change as well, since CopyFieldTextOut cuts by it.
  ShowFieldLimit(GetDlgItem(dialog, id), limit, true);
}

int GetDialogFieldTag(HWND dialog, int id, char* buffer, std::size_t n) {
  const DialogFieldEntry* e = EntryOf(dialog, id);
  // The terminator comes on top of n: a tag of 12 characters with n = 10 copies 10, writes the NUL
  // at index 10 and returns 10.
  const std::size_t length = e ? std::min(e->tag.size(), n) : 0;
  if (e) std::memcpy(buffer, e->tag.data(), length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

std::string GetDialogFieldTag(HWND dialog, int id) {
  const DialogFieldEntry* e = EntryOf(dialog, id);
  return e ? e->tag : std::string();
}

void SetDialogFieldTag(HWND dialog, int id, std::string_view tag) {
  // Only the stored text changes: a new "@PRT" or "@LIMIT" has no effect here, as those are read
  // while the list loads.
  if (DialogFieldEntry* e = EntryOf(dialog, id)) e->tag.assign(tag.substr(0, kFieldTagSize));
}

void SetDialogFieldData(HWND dialog, int id, void* value) {
  if (DialogFieldEntry* e = EntryOf(dialog, id)) {
    // Only the address is kept, so the value must outlive its use by the dialog and have the type
    // that the field's procedure expects.
    e->value = value;
    e->state = 1;
  }
}

void* GetDialogFieldData(HWND dialog, int id) {
  const DialogFieldEntry* e = EntryOf(dialog, id);
  return e ? e->value : nullptr;
}

int SetDialogFieldProtected(HWND dialog, int id, int flag) {
  DialogFieldEntry* e = EntryOf(dialog, id);
  if (!e) return 0;
  const int previous = e->protectedFlag;
  // Takes effect at once, because EnterFieldProc reads the flag afresh for each message.
  e->protectedFlag = flag;
  ApplyProtectedLook(GetDlgItem(dialog, id), flag != 0);
  return previous;
}

bool IsDialogFieldProtected(HWND dialog, int id) {
  const DialogFieldEntry* e = EntryOf(dialog, id);
  return !e || e->protectedFlag != 0;
}

int GetDialogFieldState(HWND dialog, int id) {
  const DialogFieldEntry* e = EntryOf(dialog, id);
  return e ? e->state : 1;
}

void SetDialogFieldState(HWND dialog, int id, int state) {
  if (DialogFieldEntry* e = EntryOf(dialog, id)) e->state = state;
}

int GetFieldDecimals(HWND dialog, int id) {
  std::string argument;
  // Looks at the first 149 characters of the tag text only, so a "@DECP" further on counts as
  // absent.
  if (!FindFieldTag(GetDialogFieldTag(dialog, id).substr(0, 149), "@DECP", &argument)) return 0;
  return std::atoi(argument.c_str());
}

int GetFieldRange(HWND dialog, int id, double* lo, double* hi) {
  return ReadRangeTag(GetDialogFieldTag(dialog, id), lo, hi) ? 0 : 1;
}

// Call it after SetDialogFieldProc: the pointer is sent untyped, and the procedure then in place
// decides how to read it. The default edit procedure takes it for a NUL-terminated text.
void PutDialogFieldTexts(HWND dialog) {
  DialogFieldManager* manager = GetDialogFieldManager(dialog);
  if (!manager) return;
  for (const DialogFieldEntry& e : manager->fields)
    if (e.value) SendMessage(GetDlgItem(dialog, e.id), WM_FIELD_PUT_VALUE, 0, reinterpret_cast<LPARAM>(e.value));
}

int ValidateDialogChildren(HWND dialog) {
  QWidget* d = dialog.widget();
  if (!d) return 1;
  // Covers all direct children, including hidden ones and those not in the field list; disabled
  // ones are skipped. Child order decides which failing field is reported first.
  for (QWidget* child : ChildOrder(d)) {
    if (!child->isEnabled()) continue;
    if (SendMessage(HWND(child), WM_FIELD_VALIDATE, 0, 0) != 0) return 0;
  }
  return 1;
}

int AlwaysAccept(HWND, int) { return 1; }

bool SetDialogFieldProc(HWND dialog, int id, FieldProcKind kind) {
  DialogFieldEntry* e = EntryOf(dialog, id);
  const HWND field = GetDlgItem(dialog, id);
  if (!e || !field || !IsClass(field, "EDIT")) return false;
  // Puts the field's own procedure back first, so that the one saved next is not FieldEditProc and
  // the typed procedure ends directly in the control. Needs an entry, hence a loaded list.
  if (e->saved) RestoreWindowProc(field, e->saved);
  switch (kind) {
    case FieldProcKind::kPhone: e->saved = SubclassWindow(field, &PhoneFieldProc); break;
    case FieldProcKind::kDate: e->saved = SubclassWindow(field, &DateFieldProc); break;
    case FieldProcKind::kNumber: e->saved = SubclassWindow(field, &NumberFieldProc); break;
  }
  return true;
}

int ShowFieldHelpText(HWND field) {
  const HWND dialog = GetParent(field);
  const int id = GetDlgCtrlID(field);
  std::string tag;
  // A field of a screen has its tag there. A window the screen does not know under this id falls
  // back to the field list of its parent dialog.
  if (const PVSCREEN screen = PvGetScreen(field); screen && PvGetFieldWindow(screen, id) == field)
    tag = PvGetFieldTag(screen, id);
  else
    tag = GetDialogFieldTag(dialog, id);
  // Help text beyond the first 254 characters of the tag is not seen.
  tag = tag.substr(0, 254);
  if (tag.empty()) return 0;
  std::string help;
  if (FindFieldTag(tag, "@HELP", &help)) {
    if (FindFieldTag(tag, "@WQXLOOKUP") || FindFieldTag(tag, "@WQOWNERS") || FindFieldTag(tag, "@CALFIELD"))
      help += GetText(938);
    ShowFieldStatusText(help.c_str());
  }
  return 1;
}

LRESULT ScreenKeyHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool shift = KeyDown(VK_SHIFT), ctrl = KeyDown(VK_CONTROL), alt = KeyDown(VK_MENU);
  if (message == WM_RBUTTONDOWN && GetFocus() != window) {
    const PVSCREEN screen = PvGetScreen(window);
    // A nonzero answer from the validation swallows the click, so the focus stays in the current
    // field.
    return screen && PvValidateScreen(screen) != 0 ? 1 : 0;
  }
  if (message != WM_KEYDOWN) return 0;
  if (wParam == VK_F1 && !ctrl && !shift) {
    PostHelpCommand();
    return 1;
  }
  if (wParam == VK_INSERT && !shift && !ctrl && !alt)
    PostMessage(GetParent(window), WM_FIELD_OPEN_DROPDOWN, static_cast<WPARAM>(HandleToParam(window)),
                MAKELPARAM(WM_KEYDOWN, VK_INSERT));
  return 0;
}

// With children A, B, C and B protected, coming from A gives true and coming from C gives false.
// An unknown previous window, or one outside the dialog, counts as forward.
bool IsFocusMovingForward(HWND dialog, HWND field, HWND previous) {
  QWidget* d = dialog.widget();
  QWidget* p = previous.widget();
  if (!d || !p) return true;
  // The edit inside one of the dialog's combo boxes stands for its combo.
  if (p->parentWidget() && p->parentWidget() != d && qobject_cast<QComboBox*>(p->parentWidget()) &&
      p->parentWidget()->parentWidget() == d)
    p = p->parentWidget();
  const std::vector<QWidget*> order = ChildOrder(d);
  const auto previousAt = std::find(order.begin(), order.end(), p);
  const auto fieldAt = std::find(order.begin(), order.end(), field.widget());
  if (previousAt == order.end()) return true;
  return previousAt < fieldAt;
}
