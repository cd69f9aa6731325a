/*
 * Runs two modal dialogs over the holiday file: an editor that shows one holiday at a time, and a
 * details dialog that takes the date and text for adding, changing or finding one. Both share the
 * record and key buffers and the file's current position, so a check that reads the file can
 * disturb them and the shown holiday has to be put back afterwards. The details dialog checks its
 * boxes, settles clashes with the user and deletes what gives way; the editor then writes the new
 * record.
 */
#include "calendar/holiday_editor.h"

#include <QString>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "calendar/holiday_file.h"
#include "core/busy_windows.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"

namespace {

// Controls of both dialogs.
constexpr int kYearBox = 1001;
constexpr int kMonthBox = 1002;
constexpr int kDayBox = 1003;
constexpr int kTextBox = 1004;
constexpr int kEveryYearBox = 1010;
constexpr int kDetailsGroup = 1015;
constexpr int kTextLabel = 1016;
// Buttons of the editor.
constexpr int kAddButton = 1269;
constexpr int kUpdateButton = 1006;
constexpr int kGoToButton = 1009;
constexpr int kDeleteButton = 4;
constexpr int kDeleteAllButton = 1012;
constexpr int kPreviousButton = 1000;
constexpr int kNextButton = 1014;

// Texts of the message file.
constexpr int kOverwriteDatedText = 42216;
constexpr int kMonthRangeText = 42219;
constexpr int kDeleteAllText = 42221;
constexpr int kAllDeletedText = 42222;
constexpr int kDeleteDatedText = 42223;
constexpr int kTextLengthText = 42225;
constexpr int kAreYouSureText = 42226;
constexpr int kOverwriteEveryYearText = 42227;
constexpr int kDeleteEveryYearText = 42228;
constexpr int kRecurringConflictText = 42229;
constexpr int kEveryYearText = 42231;
constexpr int kUpdateCaptionText = 42232;
constexpr int kGoToCaptionText = 42233;
constexpr int kDateGroupText = 42234;
constexpr int kYearRangeText = 42235;
constexpr int kDayRangeText = 42236;

// Years a holiday may name, and the span the search for holidays a new
// holiday of every year conflicts with walks.
constexpr int kFirstYear = 1918;
constexpr int kLastConflictYear = 2199;
// The year "Every year" gives back when unticked with nothing remembered.
constexpr int kDefaultYear = 1998;
constexpr int kYearLimit = 4;
constexpr int kMonthLimit = 2;
constexpr int kDayLimit = 2;

// The last year typed before "Every year" was ticked; it outlives the dialog.
int RememberedYear = 0;

std::unique_ptr<ResourceModule> LoadProgramOwnModule() {
  std::string error;
  return ResourceModule::Load(
      std::filesystem::path(NativePath(TextStoreFilePath(kProgramOwnModuleFile).c_str()).toStdString()), &error);
}

// A whole number, signed, with blanks around it; nothing else.
bool ParseWhole(const std::string& text, int* value) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const size_t digits = i;
  // The loop below stops once v reaches 100000, so it cannot overflow: "1234567" stops at 123456
  // with the 7 left over, and the check for the end of the text refuses it.
  long long v = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && v < 100000) v = v * 10 + (text[i++] - '0');
  if (i == digits) return false;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i != text.size()) return false;
  *value = static_cast<int>(negative ? -v : v);
  return true;
}

// The month must be 1 to 12, as it indexes the table. Year 9999 is no leap year, so a holiday of
// every year on 29 February is refused, with 28 as the last day.
int DaysInMonth(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Clears the whole field first, so no bytes of an earlier text stay behind the new one and the
// last byte remains a terminator even when the text is cut.
void CopyText(char* out, size_t size, const std::string& text) {
  std::memset(out, 0, size);
  std::strncpy(out, text.c_str(), size - 1);
}

bool SameTextIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// The stored text within its width, whatever its terminator.
std::string StoredText(const HolidayRecord& record) {
  return std::string(record.text, strnlen(record.text, sizeof record.text - 1));
}

void SelectBox(HWND dialog, int id) {
  SendDlgItemMessage(dialog, id, EM_SETSEL, 0, -1);
  SetFocus(GetDlgItem(dialog, id));
}

// ---- The details dialog ----------------------------------------------------------------

struct DetailsDialog {
  HolidayDetailsMode mode = HolidayDetailsMode::kAdd;
  HolidayDetails values;
  int oldDay = -1, oldMonth = -1, oldYear = -1;
  bool everyYear = false;
};

void ShowEveryYear(HWND dialog, bool ticked) {
  CheckDlgButton(dialog, kEveryYearBox, ticked ? 1 : 0);
  if (ticked) SetDlgItemText(dialog, kYearBox, "");
  EnableWindow(GetDlgItem(dialog, kYearBox), !ticked);
}

// The Go To dialog asks for a date only: the text and its label go, and the
// group and the dialog lose their height.
void ShapeForGoTo(HWND dialog) {
  SetWindowText(dialog, Text(kGoToCaptionText));
  SetDlgItemText(dialog, kDetailsGroup, Text(kDateGroupText));
  for (int id : {kTextBox, kTextLabel}) {
    EnableWindow(GetDlgItem(dialog, id), false);
    ShowWindow(GetDlgItem(dialog, id), false);
  }
  RECT text{}, group{}, frame{};
  GetWindowRect(GetDlgItem(dialog, kTextBox), &text);
  GetWindowRect(GetDlgItem(dialog, kDetailsGroup), &group);
  GetWindowRect(dialog, &frame);
  // The group is to end 4 pixels below the top of the hidden text box: with the group's bottom at
  // 200 and the box's top at 150, both the group and the dialog lose 46.
  const int cut = group.bottom - (text.top + 4);
  if (cut <= 0) return;
  POINT corner{group.left, group.top};
  // GetWindowRect answers in screen coordinates, but a child control is moved in its parent's
  // client coordinates.
  ScreenToClient(dialog, &corner);
  MoveWindow(GetDlgItem(dialog, kDetailsGroup), corner.x, corner.y, group.right - group.left,
             group.bottom - group.top - cut);
  MoveWindow(dialog, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top - cut);
}

void InitDetails(HWND dialog, DetailsDialog& d) {
  if (d.mode == HolidayDetailsMode::kUpdate) {
    SetWindowText(dialog, Text(kUpdateCaptionText));
    d.oldDay = d.values.day;
    d.oldMonth = d.values.month;
    d.oldYear = d.values.year;
  } else if (d.mode == HolidayDetailsMode::kGoTo) {
    ShapeForGoTo(dialog);
  }
  SendDlgItemMessage(dialog, kYearBox, EM_LIMITTEXT, kYearLimit);
  SendDlgItemMessage(dialog, kMonthBox, EM_LIMITTEXT, kMonthLimit);
  SendDlgItemMessage(dialog, kDayBox, EM_LIMITTEXT, kDayLimit);
  SendDlgItemMessage(dialog, kTextBox, EM_LIMITTEXT, kHolidayTextMax);
  if (d.values.year == -1) {
    for (int id : {kYearBox, kMonthBox, kDayBox, kTextBox}) SetDlgItemText(dialog, id, "");
    d.everyYear = false;
    ShowEveryYear(dialog, false);
    return;
  }
  SetDlgItemInt(dialog, kMonthBox, d.values.month);
  SetDlgItemInt(dialog, kDayBox, d.values.day);
  SetDlgItemText(dialog, kTextBox, d.values.text);
  d.everyYear = d.values.year == kEveryYear;
  if (!d.everyYear) SetDlgItemInt(dialog, kYearBox, d.values.year);
  ShowEveryYear(dialog, d.everyYear);
  // The year box is disabled now, so the focus goes to the tick box; DetailsProc then answers 0 to
  // WM_INITDIALOG, which leaves the focus where it was put.
  if (d.everyYear) SetFocus(GetDlgItem(dialog, kEveryYearBox));
}

// Reads the year box before ShowEveryYear empties it. Typing 2005 and ticking stores 2005;
// unticking brings it back, selected. A blank or out-of-range year is remembered as 1998.
void EveryYearClicked(HWND dialog, DetailsDialog& d) {
  int year = 0;
  if (!ParseWhole(GetDlgItemText(dialog, kYearBox), &year) || year < kFirstYear || year > kEveryYear)
    year = kDefaultYear;
  // everyYear still holds the state before the click. Only ticking stores the year: on unticking
  // the box is empty, and the default would replace the remembered year.
  if (!d.everyYear) RememberedYear = year;
  d.everyYear = IsDlgButtonChecked(dialog, kEveryYearBox) != 0;
  if (d.everyYear) {
    d.values.year = kEveryYear;
    ShowEveryYear(dialog, true);
    return;
  }
  d.values.year = RememberedYear ? RememberedYear : kDefaultYear;
  ShowEveryYear(dialog, false);
  SetDlgItemInt(dialog, kYearBox, d.values.year);
  SelectBox(dialog, kYearBox);
}

// The boxes into d.values; false after telling the user what is wrong, with
// the box to mend selected.
bool CheckFields(HWND dialog, DetailsDialog& d) {
  // The order matters: the day's limit needs a checked month and year, and values is written only
  // after the last check, so a refusal changes none of them.
  const bool goTo = d.mode == HolidayDetailsMode::kGoTo;
  int year = kEveryYear;
  if (!d.everyYear &&
      (!ParseWhole(GetDlgItemText(dialog, kYearBox), &year) || year < kFirstYear || year > kEveryYear)) {
    ShowInfoMessage(kYearRangeText, kFirstYear, kEveryYear);
    SelectBox(dialog, kYearBox);
    return false;
  }
  // A Go To date needs no month or day: the first of the year or month is meant.
  int month = 0;
  if (!ParseWhole(GetDlgItemText(dialog, kMonthBox), &month)) month = goTo ? 1 : 0;
  if (month < 1 || month > 12) {
    ShowInfoMessage(kMonthRangeText);
    SelectBox(dialog, kMonthBox);
    return false;
  }
  int day = 0;
  // A box without a number becomes 1 in Go To and 0 otherwise, which the range check refuses. Go
  // To with 2005 and the rest blank means 1 January 2005.
  if (!ParseWhole(GetDlgItemText(dialog, kDayBox), &day)) day = goTo ? 1 : 0;
  const int days = DaysInMonth(month, year);
  if (day < 1 || day > days) {
    ShowInfoMessage(kDayRangeText, days);
    SelectBox(dialog, kDayBox);
    return false;
  }
  const std::string text = GetDlgItemText(dialog, kTextBox);
  if (!goTo && (text.empty() || text.size() > static_cast<size_t>(kHolidayTextMax))) {
    ShowInfoMessage(kTextLengthText, kHolidayTextMax);
    SelectBox(dialog, kTextBox);
    return false;
  }
  d.values.year = year;
  d.values.month = month;
  d.values.day = day;
  CopyText(d.values.text, sizeof d.values.text, text);
  return true;
}

// A holiday of every year and the dated holidays of its month and day cannot
// both stand: the first holiday the new one conflicts with into *hit.
bool FindRecurringConflict(const DetailsDialog& d, HolidayRecord* hit) {
  const HolidayDetails& v = d.values;
  const bool updating = d.mode == HolidayDetailsMode::kUpdate;
  // In Update the old year is passed over, so the holiday being changed is not taken for its own
  // conflict: turning 1 May 2005 into 1 May of every year skips 2005.
  auto counts = [&](int year) { return !(updating && year == d.oldYear); };
  bool found = false;
  WaitCursorOn();
  // A dated holiday can clash only with the one of every year on its month and day, so one read is
  // enough. A holiday of every year is checked against 1918 to 2199, at most 282 reads, stopping
  // at the first hit.
  if (v.year < kEveryYear) {
    found = counts(kEveryYear) && PeekHoliday(MakeHolidayDate(kEveryYear, v.month, v.day), hit);
  } else {
    for (int year = kFirstYear; year <= kLastConflictYear && !found; ++year)
      found = counts(year) && PeekHoliday(MakeHolidayDate(year, v.month, v.day), hit);
  }
  // The peeks moved the file but not the key buffer, so this read goes back to the date the key
  // names and refills the record buffer.
  FindHolidayOnOrAfter(false);
  WaitCursorOff();
  return found;
}

// Deletes the holiday hit and, when it is dated, the holidays of its month and
// day in every later year.
void DeleteRecurringConflicts(const HolidayRecord& hit) {
  WaitCursorOn();
  const int month = HolidayMonth(hit.date);
  const int day = HolidayDay(hit.date);
  // A hit of every year gives a single pass, 9999 to 9999. A dated hit, say in 2003, walks from
  // 2003 to 9998 and leaves the record of every year alone.
  const int last = HolidayYear(hit.date) == kEveryYear ? kEveryYear : kEveryYear - 1;
  HolidayRecord found{};
  for (int year = HolidayYear(hit.date); year <= last; ++year) {
    if (!PeekHoliday(MakeHolidayDate(year, month, day), &found)) continue;
    // DeleteHoliday removes the record the file stands on, which the peek has just found. It
    // reports its own failure, so the walk ends instead of repeating the message for later years.
    if (!DeleteHoliday()) break;
  }
  WaitCursorOff();
}

int AskOverwrite(const HolidayRecord& existing) {
  const std::string text = StoredText(existing);
  const int month = HolidayMonth(existing.date), day = HolidayDay(existing.date);
  if (HolidayYear(existing.date) == kEveryYear) return AskYesNo(kOverwriteEveryYearText, 0, month, day, text.c_str());
  return AskYesNo(kOverwriteDatedText, 0, HolidayYear(existing.date), month, day, text.c_str());
}

// OK in Add and Update, after the fields passed: conflicts and overwrites are
// settled with the user; false keeps the dialog open.
bool SettleConflicts(DetailsDialog& d) {
  const HolidayDetails& v = d.values;
  HolidayRecord hit{};
  if (FindRecurringConflict(d, &hit)) {
    const std::string text = StoredText(hit);
    const int month = HolidayMonth(hit.date), day = HolidayDay(hit.date);
    const int answer = HolidayYear(hit.date) == kEveryYear
                           ? AskYesNo(kOverwriteEveryYearText, 0, month, day, text.c_str())
                           : AskYesNo(kRecurringConflictText, 0, HolidayYear(hit.date), month, day, text.c_str());
    if (answer != 1) return false;
    DeleteRecurringConflicts(hit);
  }
  // With the date kept, the record found there would be the holiday being changed; OnUpdate
  // removes it itself, so there is nothing to ask.
  const bool unchanged = d.mode == HolidayDetailsMode::kUpdate && v.year == d.oldYear && v.month == d.oldMonth &&
                         v.day == d.oldDay;
  if (unchanged) return true;
  HolidayRecord existing{};
  if (!FindHolidayOnDate(MakeHolidayDate(v.year, v.month, v.day), &existing)) return true;
  // Only a different text needs the user's consent: "easter" replaces "Easter" without a question.
  // FindHolidayOnDate left the file on the old record, which the delete below then takes.
  if (!SameTextIgnoringCase(StoredText(existing).c_str(), v.text) && AskOverwrite(existing) != 1) return false;
  DeleteHoliday();
  return true;
}

INT_PTR DetailsProc(DetailsDialog& d, HWND dialog, UINT message, WPARAM wParam) {
  if (message == WM_INITDIALOG) {
    InitDetails(dialog, d);
    return !d.everyYear;
  }
  if (message != WM_COMMAND) return 0;
  switch (LOWORD(wParam)) {
    case kEveryYearBox:
      if (HIWORD(wParam) == BN_CLICKED) EveryYearClicked(dialog, d);
      return 1;
    case IDOK:
      if (!CheckFields(dialog, d)) return 1;
      if (d.mode != HolidayDetailsMode::kGoTo && !SettleConflicts(d)) return 1;
      EndDialog(dialog, IDOK);
      return 1;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return 1;
    default:
      return 0;
  }
}

// ---- The editor ------------------------------------------------------------------------

struct Editor {
  HWND window{};
  int year = -1, month = -1, day = -1;
  char text[kHolidayTextSize] = {};
  bool Shown() const { return year >= 0; }
};

void ShowHoliday(Editor& e) {
  const HolidayRecord& r = HolidayBuffers().record;
  e.year = HolidayYear(r.date);
  e.month = HolidayMonth(r.date);
  e.day = HolidayDay(r.date);
  CopyText(e.text, sizeof e.text, StoredText(r));
  if (e.year == kEveryYear) SetDlgItemText(e.window, kYearBox, Text(kEveryYearText));
  else SetDlgItemInt(e.window, kYearBox, e.year);
  SetDlgItemInt(e.window, kMonthBox, e.month);
  SetDlgItemInt(e.window, kDayBox, e.day);
  SetDlgItemText(e.window, kTextBox, e.text);
}

void ClearHoliday(Editor& e) {
  e.year = e.month = e.day = -1;
  e.text[0] = '\0';
  for (int id : {kYearBox, kMonthBox, kDayBox, kTextBox}) SetDlgItemText(e.window, id, "");
}

void MoveFocusOff(Editor& e, HWND focus) {
  if (GetFocus() != focus || IsWindowEnabled(focus)) return;
  for (int id : {kNextButton, kPreviousButton, kAddButton}) {
    if (IsWindowEnabled(GetDlgItem(e.window, id))) {
      SetFocus(GetDlgItem(e.window, id));
      return;
    }
  }
}

void RefreshButtons(Editor& e) {
  HolidayFileState& s = HolidayBuffers();
  const uint32_t key = s.key;
  const HolidayRecord record = s.record;
  const HWND focus = GetFocus();
  // Whether a neighbour exists is learned by stepping to it. A step that succeeded is undone at
  // once, so the look back starts from the shown holiday again; on the last holiday the step fails
  // and nothing needs undoing.
  const bool next = e.Shown() && GetNextHoliday(false) == 0;
  if (next) GetPreviousHoliday(false);
  const bool previous = e.Shown() && GetPreviousHoliday(false) == 0;
  if (previous) GetNextHoliday(false);
  EnableWindow(GetDlgItem(e.window, kNextButton), next);
  EnableWindow(GetDlgItem(e.window, kPreviousButton), previous);
  MoveFocusOff(e, focus);
  // An editor that shows nothing offers only Add and Close.
  const bool any = GetFirstHoliday() != 0 && e.Shown();
  // The steps above moved the file and the buffers: back onto the shown holiday.
  s.key = key;
  if (any) FindHolidayOnOrAfter(true);
  // GetFirstHoliday and the find have refilled the buffers, so the copies taken at the start go
  // back; OnAdd and OnUpdate rely on the record buffer holding the shown holiday.
  s.record = record;
  s.key = key;
  for (int id : {kUpdateButton, kDeleteButton, kGoToButton, kDeleteAllButton})
    EnableWindow(GetDlgItem(e.window, id), any);
  // A second pass, as the focus may be on one of the four buttons just switched, which the first
  // pass could still find enabled.
  MoveFocusOff(e, focus);
}

// After a cancelled or failed Add or Update: the holiday shown before, with the
// file back on it (the details dialog's checks moved it).
void RestoreShown(Editor& e) {
  HolidayFileState& s = HolidayBuffers();
  if (!e.Shown()) {
    ClearHoliday(e);
    RefreshButtons(e);
    return;
  }
  // Needs saved to be filled before the details dialog runs, as OnAdd and OnUpdate do. The find
  // overwrites the record buffer, hence the second copy before ShowHoliday reads it.
  s.record = s.saved;
  s.key = s.saved.date;
  FindHolidayOnOrAfter(true);
  s.record = s.saved;
  ShowHoliday(e);
  RefreshButtons(e);
}

// The values must have passed CheckFields. InsertHoliday writes from the shared record buffer, so
// it has to be filled here first.
void BuildRecord(const HolidayDetails& v) {
  HolidayRecord& r = HolidayBuffers().record;
  r = HolidayRecord{};
  r.date = MakeHolidayDate(v.year, v.month, v.day);
  CopyText(r.text, sizeof r.text, v.text);
}

void OnAdd(Editor& e) {
  HolidayFileState& s = HolidayBuffers();
  // Taken before the dialog opens, because its checks read into the record buffer.
  s.saved = s.record;
  HolidayDetails v;
  if (!RunHolidayDetails(e.window, HolidayDetailsMode::kAdd, &v)) {
    RestoreShown(e);
    return;
  }
  WaitCursorOn();
  BuildRecord(v);
  if (InsertHoliday()) {
    ShowHoliday(e);
    RefreshButtons(e);
  } else {
    RestoreShown(e);
  }
  WaitCursorOff();
}

// A change is a delete of the old record and an insert of the new one, even if only the text
// differs. Moving 1 May 2005 to 2 May removes the first date, then inserts the second.
void OnUpdate(Editor& e) {
  HolidayFileState& s = HolidayBuffers();
  s.saved = s.record;
  HolidayDetails v;
  v.year = e.year;
  v.month = e.month;
  v.day = e.day;
  CopyText(v.text, sizeof v.text, e.text);
  if (!RunHolidayDetails(e.window, HolidayDetailsMode::kUpdate, &v)) {
    RestoreShown(e);
    return;
  }
  WaitCursorOn();
  // The holiday being changed goes, unless the conflict removal took it already.
  HolidayRecord old{};
  if (FindHolidayOnDate(s.saved.date, &old)) DeleteHoliday();
  BuildRecord(v);
  if (InsertHoliday()) {
    ShowHoliday(e);
    RefreshButtons(e);
  } else {
    // BuildRecord has overwritten the buffer that InsertHoliday writes from, so the old record is
    // copied back before it is inserted again.
    s.record = s.saved;
    InsertHoliday();
    RestoreShown(e);
  }
  WaitCursorOff();
}

void OnGoTo(Editor& e) {
  HolidayDetails v;
  // Cancel needs no restoring: in Go To mode the details dialog does not touch the holiday file.
  if (!RunHolidayDetails(e.window, HolidayDetailsMode::kGoTo, &v)) return;
  HolidayFileState& s = HolidayBuffers();
  const HolidayRecord shown = s.record;
  // The search starts from the key buffer and accepts the first holiday on or after that date, so
  // a day without a holiday leads to the next one that has one.
  s.key = MakeHolidayDate(v.year, v.month, v.day);
  if (FindHolidayOnOrAfter(true)) {
    ShowHoliday(e);
  } else if (e.Shown()) {
    // Nothing there: the file goes back to the holiday still shown, so that
    // Next and Previous step from it.
    s.key = shown.date;
    FindHolidayOnOrAfter(false);
  }
  RefreshButtons(e);
}

void OnDelete(Editor& e) {
  if (!e.Shown()) return;
  const int answer = e.year == kEveryYear ? AskYesNoCancel(kDeleteEveryYearText, 0, e.month, e.day, e.text)
                                          : AskYesNoCancel(kDeleteDatedText, 0, e.year, e.month, e.day, e.text);
  // RefreshButtons left the file on the shown holiday, so that is the record deleted. Any answer
  // but yes, or a failed delete, leaves the display as it was.
  if (answer != 1 || !DeleteHoliday()) return;
  // The following holiday takes the place of the deleted one, or the one before it when none
  // follows; with neither, the boxes are cleared.
  if (GetNextHoliday(false) == 0 || GetPreviousHoliday(false) == 0) ShowHoliday(e);
  else ClearHoliday(e);
  RefreshButtons(e);
}

void OnDeleteAll(Editor& e) {
  if (AskYesNoCancel(kDeleteAllText, 0) != 1 || AskYesNoCancel(kAreYouSureText, 0) != 1) return;
  EnableWindow(e.window, false);
  WaitCursorOn();
  // The -1 keeps an empty file out of the loop and away from the closing message.
  int status = GetFirstHoliday() ? 0 : -1;
  while (status == 0) {
    // A failed delete leaves status at 0, so the message that all are deleted stays away; it needs
    // the 9 from GetNextHoliday.
    if (!DeleteHoliday()) break;
    status = GetNextHoliday(false);
  }
  if (status == 9) ShowInfoMessage(kAllDeletedText);
  ClearHoliday(e);
  RefreshButtons(e);
  EnableWindow(e.window, true);
  WaitCursorOff();
}

void OnStep(Editor& e, bool forward) {
  // The step reports the end of the file or an error itself, so on failure the shown holiday
  // simply stays.
  const int status = forward ? GetNextHoliday(true) : GetPreviousHoliday(true);
  if (status != 0) return;
  ShowHoliday(e);
  RefreshButtons(e);
}

void StartEditor(Editor& e) {
  HolidayFileState& s = HolidayBuffers();
  const CalendarDate today = GetTodayDate();
  // Nobody asked for a date yet: an empty file opens empty without a word; a file
  // whose holidays all lie before today says why none is shown.
  const bool any = GetFirstHoliday() != 0;
  // Must follow GetFirstHoliday, which writes the first holiday's date into the key buffer.
  s.key = MakeHolidayDate(today.year, today.month, today.day);
  if (FindHolidayOnOrAfter(any)) ShowHoliday(e);
  else ClearHoliday(e);
  RefreshButtons(e);
}

INT_PTR EditorProc(Editor& e, HWND window, UINT message, WPARAM wParam) {
  if (message == WM_INITDIALOG) {
    e.window = window;
    StartEditor(e);
    return 1;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  switch (LOWORD(wParam)) {
    case kAddButton: OnAdd(e); return 1;
    case kUpdateButton: OnUpdate(e); return 1;
    case kGoToButton: OnGoTo(e); return 1;
    case kDeleteButton: OnDelete(e); return 1;
    case kDeleteAllButton: OnDeleteAll(e); return 1;
    case kPreviousButton: OnStep(e, false); return 1;
    case kNextButton: OnStep(e, true); return 1;
    // Enter has nothing to do here; only Close and Escape end the editor.
    case IDOK: return 1;
    case IDCANCEL: EndDialog(window, IDCANCEL); return 1;
    default: return 0;
  }
}

// The module of the editor that is running, for its details dialog.
const ResourceModule* RunningModule = nullptr;

}  // namespace

int RunHolidayDetails(HWND owner, HolidayDetailsMode mode, HolidayDetails* details) {
  std::unique_ptr<ResourceModule> loaded;
  const ResourceModule* module = RunningModule;
  if (!module) {
    loaded = LoadProgramOwnModule();
    module = loaded.get();
  }
  DetailsDialog d;
  d.mode = mode;
  // The dialog works on a copy, so after Cancel the caller's details are unchanged.
  d.values = *details;
  const INT_PTR result = module ? DialogBoxParam(module, kHolidayDetailsTemplate, owner,
                                                 [&d](HWND dialog, UINT message, WPARAM wParam, LPARAM) {
                                                   return DetailsProc(d, dialog, message, wParam);
                                                 },
                                                 0)
                                : -1;
  if (result == -1) ReportDialogCreateFailure();
  if (result != IDOK) return 0;
  *details = d.values;
  return 1;
}

int RunHolidayEditor(HWND owner) {
  // Loaded before the file is opened, so that a missing module leaves no file to close.
  std::unique_ptr<ResourceModule> module = LoadProgramOwnModule();
  if (!module) {
    ReportDialogCreateFailure();
    return 0;
  }
  // The exclusive open is what keeps the editor from a file the Calendar holds.
  if (!OpenHolidayFile()) return 0;
  Editor e;
  // Lends the module to RunHolidayDetails for the modal run. It is cleared before the module is
  // destroyed on return, or a later call would use a dangling pointer.
  RunningModule = module.get();
  const INT_PTR result = DialogBoxParam(module.get(), kHolidayEditorTemplate, owner,
                                        [&e](HWND window, UINT message, WPARAM wParam, LPARAM) {
                                          return EditorProc(e, window, message, wParam);
                                        },
                                        0);
  RunningModule = nullptr;
  // Closed before the result is looked at, so the file is released even when the dialog could not
  // be created.
  CloseHolidayFile();
  if (result == -1) {
    ReportDialogCreateFailure();
    return 0;
  }
  return 1;
}
