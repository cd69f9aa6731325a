/*
 * Runs the screen on which a task is added or edited. RunTaskDialog copies TaskBuffer into a
 * TaskScreen, binds the fields to those copies and runs the screen modally; TaskScreenProc finds
 * the same TaskScreen through the pointer current. OK validates the copies and ends the screen,
 * after which StoreTask writes them back to TaskBuffer and AnnounceToEntry tells the linked entry.
 * Cancel or a failure puts the earlier TaskBuffer back. The task file itself is not written here:
 * the answer 1 tells the caller that TaskBuffer holds a changed task.
 */
#include "tasks/task_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

#include "addressbook/entry/entry_dependants.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/windows/history_notes.h"
#include "core/alarm_check_gate.h"
#include "core/error_report.h"
#include "core/fields/calendar_dropdown.h"
#include "core/fields/date_fields.h"
#include "core/fields/field_manager.h"
#include "core/fields/lookup_fields.h"
#include "core/fields/number_fields.h"
#include "core/fields/screen_property_sheet.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "core/checked_format.h"
#include "data/entry_record.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "framework/list_window.h"
#include "framework/window_operations.h"
#include "framework/window_table.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "tasks/activity_icons.h"
#include "tasks/alarm_lead.h"
#include "tasks/hotlist_upkeep.h"
#include "tasks/list_bitmaps.h"

namespace {

constexpr int kTaskScreen = 166;
constexpr std::uint16_t kHelpContext = 51246;
constexpr int kDateField = 103;
constexpr int kTimeField = 105;
constexpr int kAlarmBox = 106;
constexpr int kLeadField = 107;
constexpr int kUnitCombo = 108;
constexpr int kLeadLabel = 109;
constexpr int kTextField = 112;
constexpr int kCodeField = 114;
constexpr int kCompletedBox = 115;
constexpr int kIconList = 117;
constexpr int kLinkRadio = 118;
constexpr int kNoLinkRadio = 119;
constexpr int kChooserButton = 120;
constexpr int kCompanyText = 121;
constexpr int kOpportunityTexts[] = {122, 123, 124};
constexpr int kTextListButton = 125;
constexpr int kNewTaskTitle = 1654;
constexpr int kEmptyText = 3648;
constexpr int kLinkCaption = 903;

// The working record of one run of the screen.
struct TaskScreen {
  PVSCREEN screen = 0;
  int mode = 0;
  bool fixedLink = false;
  bool fromAlarm = false;
  bool entryGiven = false;
  // The entry offered for the link, and its name for the history notes.
  EntryKey link{};
  std::string entryName;
  // The completed state at opening. The alarm is switched off and the completion note written just
  // when a task goes from open to completed on this screen, not when it was completed already.
  std::uint16_t completedBefore = 0;
  int presetText = 0;
  bool existing = false;
  int radio = kLinkRadio;
  // The whole task as the caller passed it, used both to undo a cancelled run and to tell whether
  // OK changed anything.
  TaskRecord before{};
  // The fields work on these copies: the task's own values lie in a packed record.
  CalendarDate date{};
  ClockTime time{};
  char text[sizeof TaskBuffer.text] = {};
  char code[sizeof TaskBuffer.code] = {};
  std::int32_t completed = 0;
  std::int32_t alarm = 0;
  std::int32_t leadNumber = 0;
  std::int32_t leadUnit = kLeadMinutes;
  std::int32_t icon = 0;
  // The two radio buttons are bound as separate values; Linked takes the task as linked when the
  // first is on and the second is off.
  std::int32_t linkChecked = 0;
  std::int32_t noLinkChecked = 0;
  DateFieldData dateField{};
  TimeFieldData timeField{};
  IntegerFieldData leadField{};
};
// The window procedure has no argument for its TaskScreen and reads it here. RunTaskDialog keeps
// the outer value and puts it back, so a screen opened over another one does not lose the first.
TaskScreen* current = nullptr;
OpportunityTaskTextSource opportunityTexts = nullptr;
MessageRowLinkSource messageRowLink = nullptr;

// A button caption takes a single ampersand as the mark of a shortcut letter. "Smith & Co"
// therefore becomes "Smith && Co", which is shown with one ampersand again.
std::string DoubledAmpersands(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

void EnableField(HWND window, int id, bool enable) { EnableWindow(GetDlgItem(window, id), enable); }

void EnableLead(HWND window, bool enable) {
  for (int id : {kLeadField, kUnitCombo, kLeadLabel}) EnableField(window, id, enable);
}

// The entry the screen offers: the given one, the dragged row's for a new task
// for the dragged entry, else the current Address Book row's. A message row
// offers the entry the message belongs to, and its subject as the task's text.
bool SourceEntry(const TaskScreen& s, EntryKey* key, std::string* subject) {
  if (s.entryGiven) {
    *key = s.link;
    return key->IDentification[0] != '\0';
  }
  const ItemNode* row = s.mode == kTaskDialogNewForEntry ? GetDragItem() : GetCurrentEntryItem();
  if (row == nullptr || row->data == nullptr) return false;
  // A message row holds no entry id of its own: read as one it would link garbage.
  if (messageRowLink && messageRowLink(row, key, subject)) return key->IDentification[0] != '\0';
  *key = MakeEntryKey(RowEntryId(row->data).c_str(), RowContactNumber(row->data));
  return key->IDentification[0] != '\0';
}

// Settles the link in steps that build on each other: find an entry to offer, drop it if it cannot
// be read, then choose the radio button and enable, disable or protect the pair. The button values
// are set last, because each earlier step may still change s.radio.
void FillTaskEntryFields(HWND window, TaskScreen& s) {
  EntryKey source{};
  std::string subject;
  const bool hasSource = SourceEntry(s, &source, &subject);
  if (s.link.IDentification[0] == '\0' && hasSource && !s.fixedLink) {
    s.link = source;
    // A task that already says something was deliberately left without a link.
    if (s.text[0] != '\0') s.radio = kNoLinkRadio;
  }
  // Comes after the radio choice above, so that a subject filled in here is not mistaken for a
  // text the task already had. A text already present is kept.
  if (!subject.empty() && s.text[0] == '\0') {
    CopyTextField(s.text, sizeof s.text, subject.c_str());
    PvPutField(s.screen, kTextField);
  }
  std::string company;
  // An entry that can no longer be read is dropped from the link. The code below then selects the
  // no-link button and disables both buttons.
  if (s.link.IDentification[0] != '\0' && !ReadEntryLinkNames(s.link, &s.entryName, &company)) {
    s.link = EntryKey{};
    s.entryName.clear();
  }
  SetDlgItemText(window, kCompanyText, company);
  // A preset text replaces whatever the field holds by now, a message subject included.
  if (s.presetText != 0) {
    CopyTextField(s.text, sizeof s.text, Text(s.presetText).c_str());
    PvPutField(s.screen, kTextField);
  }
  const bool hasEntry = s.link.IDentification[0] != '\0';
  // A task that a sales step made says which opportunity and role it serves.
  const bool fromOpportunity = TaskHasOpportunity(TaskBuffer);
  std::string texts[std::size(kOpportunityTexts)];
  if (fromOpportunity && opportunityTexts) {
    // The buffer is one byte longer than the stored id and starts zeroed, so an id that fills its
    // whole field still ends in a terminator.
    char id[sizeof TaskBuffer.linkText + 1] = {};
    std::memcpy(id, TaskOpportunityId(TaskBuffer), sizeof TaskBuffer.linkText);
    opportunityTexts(id, TaskOpportunityContact(TaskBuffer), TaskStepNumber(TaskBuffer),
                     TaskActivityNumber(TaskBuffer), &texts[0], &texts[1], &texts[2]);
  }
  for (std::size_t i = 0; i < std::size(kOpportunityTexts); ++i) {
    SetDlgItemText(window, kOpportunityTexts[i], texts[i]);
    ShowWindow(GetDlgItem(window, kOpportunityTexts[i]), fromOpportunity);
  }
  if (hasEntry) {
    SetDlgItemText(window, kLinkRadio, FormatText(Text(kLinkCaption), DoubledAmpersands(s.entryName)));
  } else {
    s.radio = kNoLinkRadio;
    EnableField(window, kLinkRadio, false);
    EnableField(window, kNoLinkRadio, false);
  }
  // A task of an opportunity may not be detached from its entry: this overrides any earlier choice
  // of button and protects both.
  if (TaskHasOpportunity(TaskBuffer) && hasEntry) {
    s.radio = kLinkRadio;
    PvProtectField(s.screen, kLinkRadio);
    PvProtectField(s.screen, kNoLinkRadio);
  }
  s.linkChecked = s.radio == kLinkRadio;
  s.noLinkChecked = s.radio == kNoLinkRadio;
  PvPutField(s.screen, kLinkRadio);
  PvPutField(s.screen, kNoLinkRadio);
}

// The list bitmaps and the help context taken here are given back by RunTaskDialog once the modal
// run has returned, so anything added here that must be released needs its counterpart there.
void InitScreen(HWND window, TaskScreen& s) {
  CenterWindowOnScreen(window);
  LoadListBitmap(kAllListBitmaps);
  FillTaskEntryFields(window, s);
  PushHelpContext(kHelpContext);
  HWND icons = GetDlgItem(window, kIconList);
  FillActivityIconList(icons, s.icon);
  SizeActivityIconField(s.screen, kIconList);
  FillAlarmLeadUnitCombo(GetDlgItem(window, kUnitCombo), s.leadUnit);
  if (s.fixedLink) {
    for (int id : {kLinkRadio, kNoLinkRadio, kCompanyText, 122, 123, 124}) EnableField(window, id, false);
  }
  EnableLead(window, s.alarm != 0);
  AttachFieldListButton(GetDlgItem(window, kTextField), GetDlgItem(window, kTextListButton));
  // Choosing a free time needs the calendar's chooser, which the calendar gives.
  EnableField(window, kChooserButton, GetTaskCalendarSeams().chooseTaskTime != nullptr);
  SetCursor(nullptr);
}

// Button 120: the day and time chosen on the owner's week go into the fields.
void RunFreeTimeChooser(HWND window, TaskScreen& s) {
  const auto choose = GetTaskCalendarSeams().chooseTaskTime;
  // The chooser opens on the day in the date field, so an invalid date stops here and leaves the
  // screen as it is.
  if (choose == nullptr || PvValidateField(s.screen, kDateField) != 0) return;
  PvGetField(s.screen, kTimeField);
  ClockTime time = s.time;
  // The typed time is checked on a copy. If it is not valid, s.time keeps its last value and the
  // chooser still opens with that one.
  if (ValidateTimeField(&time, s.timeField.text, nullptr, 0)) s.time = time;
  const std::string owner(TaskBuffer.owner, strnlen(TaskBuffer.owner, sizeof TaskBuffer.owner));
  if (choose(window, &s.date, &s.time, owner.c_str()) != 1) return;
  // Binding again refreshes the field's text from the chosen date; the time's text is formatted
  // separately below. Without this the controls would go on showing the old values.
  BindDateField(&s.date, &s.dateField, 1);
  PvPutField(s.screen, kDateField);
  FormatTimeField(s.timeField.time, s.timeField.text);
  PvPutField(s.screen, kTimeField);
}

// The checks of OK; true when the screen may end.
bool ValidateTaskScreen(HWND window, TaskScreen& s) {
  // The order matters: the fields are validated first, then read into the bound copies, and only
  // then can the copies be tested for an empty text and for collisions.
  if (PvValidateScreen(s.screen) != 0) return false;
  PvGetAllFields(s.screen);
  if (s.text[0] == '\0') {
    ShowErrorMessage(kEmptyText);
    PvSetFocusField(s.screen, kTextField);
    return false;
  }
  // A time of 0:00 stands for a task without a time. It skips the conflict check altogether, so
  // neither tasks nor appointments are asked about.
  const bool untimed = s.time.hour == 0 && s.time.minute == 0;
  if (!untimed && CheckTaskScreenConflicts(s.date, s.time, TaskBuffer.owner, s.existing) != 0) return false;
  // The icon list and the unit combo are not bound to the screen, so their choices are fetched by
  // hand, after the checks that can still refuse OK.
  s.icon = SelectedActivityIcon(GetDlgItem(window, kIconList));
  s.leadUnit = SelectedAlarmLeadUnit(GetDlgItem(window, kUnitCombo));
  return true;
}

LRESULT TaskScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TaskScreen& s = *current;
  switch (message) {
    case WM_INITDIALOG:
      InitScreen(window, s);
      break;
    case WM_FIELD_OPEN_DROPDOWN: {
      // Insert (the screen's key hook), Alt+Down, button 125 or 889: the field's
      // list, or the date's calendar.
      const HWND field = HandleFromParam(static_cast<std::intptr_t>(wParam));
      const int id = GetDlgCtrlID(field);
      if (id == kDateField) OpenCalendarDropDown(window, s.screen, field, lParam, 1, window);
      else if (id == kTextField || id == kCodeField) OpenLookupListPopUp(window, s.screen, field, lParam, window);
      else break;
      return 1;
    }
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      if (HandleActivityIconListMessage(kIconList, message, wParam, lParam)) return 1;
      break;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      // Leaves by break and not by return, so that the default procedure also sees the click on
      // this bound check box.
      if (id == kAlarmBox && code == BN_CLICKED) {
        EnableLead(window, IsDlgButtonChecked(window, kAlarmBox) != 0);
        break;
      }
      if (HandleFieldListCommand(GetDlgItem(window, kTextField), kTextListButton, wParam, lParam)) return 0;
      if (id == kDropDownButtonId) {
        OnLookupButtonClick(code, HandleFromParam(lParam));
        return 0;
      }
      if (id == kChooserButton && code == BN_CLICKED) {
        RunFreeTimeChooser(window, s);
        return 0;
      }
      // A double-click on an icon counts as OK and goes through the same checks.
      const bool iconChosen = id == kIconList && code == CBN_DBLCLK;
      if ((id == IDOK && code == BN_CLICKED) || iconChosen) {
        // OK by Enter leaves the focus where it was: a lookup combo writes its
        // text into its field only when the focus leaves it.
        FocusScreenField(s.screen, IDOK);
        if (ValidateTaskScreen(window, s)) PvEndScreen(s.screen, 1);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

void BindFields(TaskScreen& s) {
  // Before the fields' own callbacks: it gives every edit field of the screen the
  // lookup callback, which only the code and the text keep.
  HookScreenEdits(s.screen);
  BindDateField(&s.date, &s.dateField, 1);
  BindTimeField(&s.time, &s.timeField);
  PvBindField(s.screen, kDateField, &s.dateField, sizeof s.dateField.text);
  PvSetFieldCallback(s.screen, kDateField, &DateFieldCallback);
  PvBindField(s.screen, kTimeField, &s.timeField, sizeof s.timeField.text);
  PvSetFieldCallback(s.screen, kTimeField, &TimeFieldCallback);
  PvBindField(s.screen, kCodeField, s.code, sizeof s.code);
  PvSetFieldCallback(s.screen, kCodeField, &ScreenLookupFieldCallback);
  PvBindField(s.screen, kCompletedBox, &s.completed, sizeof s.completed);
  PvBindField(s.screen, kTextField, s.text, sizeof s.text);
  PvSetFieldCallback(s.screen, kTextField, &ScreenLookupFieldCallback);
  PvBindField(s.screen, kLinkRadio, &s.linkChecked, sizeof s.linkChecked);
  PvBindField(s.screen, kNoLinkRadio, &s.noLinkChecked, sizeof s.noLinkChecked);
  PvBindField(s.screen, kAlarmBox, &s.alarm, sizeof s.alarm);
  PrepareIntegerFieldText(s.screen, kLeadField, &s.leadNumber, &s.leadField);
  PvBindField(s.screen, kLeadField, &s.leadField, sizeof s.leadField.text);
  PvSetFieldCallback(s.screen, kLeadField, &IntegerFieldCallback);
  PvSetHook(s.screen, &ScreenKeyHook);
}

bool Linked(const TaskScreen& s) { return s.linkChecked != 0 && s.noLinkChecked == 0; }

// The screen's values back into TaskBuffer after OK.
void StoreTask(const TaskScreen& s) {
  TaskBuffer.taskDateValue = s.date;
  TaskBuffer.taskTimeValue = s.time;
  std::memcpy(TaskBuffer.text, s.text, sizeof TaskBuffer.text);
  // The field is cleared first, so that no letters of a longer old code stay behind the new one.
  // The loop stops one byte before the end, which keeps the last byte zero; "ab1" is stored as
  // "AB1".
  std::memset(TaskBuffer.code, 0, sizeof TaskBuffer.code);
  for (size_t i = 0; i + 1 < sizeof TaskBuffer.code && s.code[i] != '\0'; ++i)
    TaskBuffer.code[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s.code[i])));
  TaskCompleted(TaskBuffer) = s.completed != 0;
  // A completed task alarms no more, linked or not.
  TaskBuffer.alarmFlag = s.alarm != 0 && !(s.completedBefore == 0 && s.completed != 0);
  // Keeps the lead between 0 and kMaxAlarmLeadNumber: a typed -5 becomes 0. The task's date and
  // time are already in TaskBuffer when the alarm time is set from the lead.
  const int32_t lead = std::clamp(s.leadNumber, 0, kMaxAlarmLeadNumber);
  SetTaskAlarmTime(lead, s.leadUnit);
  TaskActivityIcon(TaskBuffer) = static_cast<uint16_t>(s.icon);
  // Without a confirmed link the entry is cleared, which also removes a link the task had before.
  TaskBuffer.entry = Linked(s) ? s.link : EntryKey{};
}

// What the task's change means for its entry: the running call's notes, the
// entry's change mark and the history notes.
void AnnounceToEntry(const TaskScreen& s) {
  const TaskRecord& t = TaskBuffer;
  const char* id = t.entry.IDentification;
  const std::uint16_t contact = t.entry.Contact_Number;
  if (!s.fromAlarm)
    AppendActivityToOpenNotes(kActivityTask, id, contact, t.taskDateValue, t.taskTimeValue, t.text);
  TouchEntryRecord(s.existing ? kEntryChangeTaskChanged : kEntryChangeTaskAdded, id, contact, kNoLock);
  if (!s.existing)
    AddHistoryNote(kHistoryTaskSaved, t.text, id, contact, s.entryName.c_str(), t.taskDateValue, t.taskTimeValue, 0,
                   nullptr);
  // Written on the step from open to completed. A new task saved with the completed box ticked
  // gets two notes, the one for saving above and this one; a task that was already completed gets
  // none from here.
  if (s.completedBefore == 0 && t.taskFlag == 1) {
    AddHistoryNote(kHistoryTask, t.text, id, contact, s.entryName.c_str(), t.taskDateValue, t.taskTimeValue, 0,
                   nullptr);
  }
}

}  // namespace

void SetOpportunityTaskTextSource(OpportunityTaskTextSource source) { opportunityTexts = source; }
void SetMessageRowLinkSource(MessageRowLinkSource source) { messageRowLink = source; }

// Fails when the entry itself cannot be read. A company record that cannot be read merely leaves
// the company name empty.
bool ReadEntryLinkNames(const EntryKey& key, std::string* name, std::string* company) {
  static EntryRecord entry;
  if (ReadEntryRecord(key.IDentification, key.Contact_Number, &entry, kNoLock) != 0) return false;
  char formatted[325] = {};
  FormatEntryName(&entry, formatted, 0);
  *name = formatted;
  company->clear();
  // Contact number 0 is the company's own record, so just a contact needs this second read. It
  // reuses the same static record, which is why the first name was formatted and copied out
  // before.
  if (key.Contact_Number != 0 && ReadEntryRecord(key.IDentification, 0, &entry, kNoLock) == 0) {
    FormatEntryName(&entry, formatted, 0);
    *company = formatted;
  }
  return true;
}

int RunTaskDialog(HWND owner, int mode, bool fixedLink, bool fromAlarm, bool entryGiven) {
  TaskScreen s;
  // Taken before the entry is cleared below, so that a cancelled run also gives the caller back
  // the entry it offered.
  s.before = TaskBuffer;
  s.mode = mode;
  s.fixedLink = fixedLink;
  s.fromAlarm = fromAlarm;
  s.entryGiven = entryGiven;
  s.link = TaskBuffer.entry;
  if (entryGiven) TaskBuffer.entry = EntryKey{};
  // Starts on the no-link button for a fixed list task without an entry and for a plain new task.
  // FillTaskEntryFields may still change this once it knows the entry.
  if ((fixedLink && !TaskHasEntry(s.before)) || (mode == kTaskDialogNew && !entryGiven)) s.radio = kNoLinkRadio;
  s.presetText = TakePresetTaskText();
  // A task counts as existing when it has a text. A new one comes with a cleared record, and OK
  // refuses an empty text, so the two cannot be confused after a save through this screen.
  s.existing = TaskBuffer.text[0] != '\0';
  s.completedBefore = TaskCompleted(TaskBuffer);
  GetTaskAlarmLead(&s.leadUnit, &s.leadNumber);
  s.date = TaskBuffer.taskDateValue;
  s.time = TaskBuffer.taskTimeValue;
  std::memcpy(s.text, TaskBuffer.text, sizeof s.text);
  // The copy takes the whole field, which might lack a terminator; the last byte is forced to zero
  // before the text is used as a string.
  s.text[sizeof s.text - 1] = '\0';
  std::memcpy(s.code, TaskBuffer.code, sizeof s.code);
  s.code[sizeof s.code - 1] = '\0';
  s.completed = TaskCompleted(TaskBuffer) != 0;
  s.alarm = TaskBuffer.alarmFlag != 0;
  s.icon = TaskActivityIcon(TaskBuffer);

  // No alarm of the same task may come up, and be edited, over the screen.
  const AlarmCheckHold holdAlarms;
  TaskScreen* outer = current;
  // Set before the screen is loaded, because TaskScreenProc uses the pointer without a null test
  // on each message it gets.
  current = &s;
  SetCursor(LoadStandardCursor(IDC_WAIT));
  s.screen = PvLoadScreen(nullptr, kTaskScreen, owner, &TaskScreenProc);
  if (s.screen == 0) {
    current = outer;
    SetCursor(nullptr);
    TaskBuffer = s.before;
    ReportDialogCreateFailure();
    return kTaskDialogNotCreated;
  }
  if (mode == kTaskDialogNew || mode == kTaskDialogNewForEntry) PvSetScreenTitle(s.screen, Text(kNewTaskTitle));
  // Needs the loaded screen's handle and must come before the modal run, which works on the bound
  // copies.
  BindFields(s);
  const INT_PTR result = PvRunModal(s.screen);
  current = outer;
  ReleaseListBitmap(kAllListBitmaps);
  PopHelpContext();
  if (result == -1) {
    TaskBuffer = s.before;
    ReportDialogCreateFailure();
    return kTaskDialogNotCreated;
  }
  // Any result but 1 counts as cancel. The copies are thrown away and TaskBuffer gets its old
  // contents, including the entry.
  if (result != 1) {
    TaskBuffer = s.before;
    return 0;
  }
  StoreTask(s);
  // The whole record, not a checksum of it: two edits with the same checksum
  // must not pass for no change.
  if (SameTaskContents(TaskBuffer, s.before)) return 0;
  // Reached only after a real change, so pressing OK on an untouched task leaves no notes and no
  // change mark on the entry.
  if (Linked(s) && TaskHasEntry(TaskBuffer)) AnnounceToEntry(s);
  return 1;
}
