/*
 * Runs the dialog that exports a range of appointments to the planner. ShowPlannerExportDialog
 * loads the screen; InitDialog fills it from the stored planner settings, Proc follows the user's
 * choices, and Accept checks the dates and has Save write the settings back. After the dialog ends
 * with 1, RangeItems collects the appointments and the export starts. The dates and lists live in
 * one shared state object, so only one such dialog can be open at a time, and the chosen range is
 * still there once the window is gone.
 */
#include "integration/planner_calendar_dialog.h"

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "calendar/appointment_file.h"
#include "core/error_report.h"
#include "core/fields/calendar_dropdown.h"
#include "core/fields/date_text.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "data/id_counter.h"
#include "data/user_file_record.h"
#include "framework/window_operations.h"
#include "integration/planner_link.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_messages.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/messages.h"
#include "printing/list_print_dialogs.h"
#include "printing/print_dialogs_planner.h"
#include "tasks/hotlist_rows.h"

namespace {

constexpr int kScreen = 285;
constexpr int kPictureScreen = 286;
constexpr int kPictureField = 101, kNoPictureField = 102;
constexpr int kNoPictureText = 3548;
constexpr int kFormatList = 102, kFormatPicture = 103, kFontsButton = 104, kStyleList = 106, kStylePicture = 107;
constexpr int kPageSetupButton = 124, kCalendarButton = 889;
// The eight range buttons have consecutive ids, and the button's distance from 109 is the choice
// number: 109 is 0 for today, 116 is 7 for dates typed by the user.
constexpr int kFirstRange = 109, kBetween = 116;
constexpr int kFromField = 118, kToField = 120;
constexpr int kOption1 = 122, kOption2 = 123;
constexpr int kReversedRangeText = 32876;
constexpr int kHelp = 51360;
constexpr int kFirstStyleText = 2253, kLastStyleText = 2272;
// Settings: sections 2273 (choices), 2179 (the format's file), 2284 (dates).
constexpr int kChoices = 2273, kPrint = 2179, kDates = 2284;

// Each label list runs parallel to its list of text numbers, and both follow the order of the list
// box, so one selected index serves all three. They must be filled and cleared together.
struct Screen {
  PVSCREEN screen = 0;
  int dateField = kFromField;  // the date field the calendar button serves
  CalendarDate from{}, to{};
  std::vector<std::pair<std::string, std::string>> formats, styles;  // label, file part
  std::vector<int> formatTexts, styleTexts;                          // their text numbers
} state;

// The part after the first tab; a label without a tab has no file part and gives an empty text.
std::string FilePart(const std::string& label) {
  const size_t tab = label.find('\t');
  return tab == std::string::npos ? std::string() : label.substr(tab + 1);
}

std::string DateText(CalendarDate date) {
  char text[64] = {};
  FormatDate(date, text, 0);
  return text;
}

void ShowRange(HWND window) {
  SetDlgItemText(window, kFromField, DateText(state.from).c_str());
  SetDlgItemText(window, kToField, DateText(state.to).c_str());
}

int CheckedRange(HWND window) {
  for (int i = 0; i <= kBetween - kFirstRange; ++i)
    if (IsDlgButtonChecked(window, kFirstRange + i)) return i;
  // With no button checked the range counts as choice 0.
  return 0;
}

void EnableDates(HWND window, bool on) {
  EnableWindow(GetDlgItem(window, kFromField), on);
  EnableWindow(GetDlgItem(window, kToField), on);
  EnableWindow(GetDlgItem(window, kCalendarButton), on);
}

// The picture library: the planner's "Pictures" folder, a bitmap per format or
// style named by the text number of its label.
std::string PicturePath(int textNumber) {
  return GetPlannerDirectory() + "Pictures/" + std::to_string(textNumber) + ".bmp";
}

void ShowPicture(HWND owner, int textNumber) {
  const std::string path = PicturePath(textNumber);
  // A text number of 0, which SelectedTextNumber gives when nothing is selected, loads nothing,
  // and the dialog shows a text in place of the picture.
  HBITMAP picture = textNumber > 0 ? LoadBitmapFile(std::filesystem::path(path)) : HBITMAP();
  auto proc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_INITDIALOG) CenterWindowOnScreen(dialog);
    return PvDefDialogProc(dialog, message, wParam, lParam);
  };
  const PVSCREEN screen = PvLoadScreen(nullptr, kPictureScreen, owner, proc);
  if (!screen) {
    // The bitmap belongs to this function, so it has to be freed on this early exit as well.
    if (picture) DeleteObject(picture);
    ReportDialogCreateFailure();
    return;
  }
  const HWND window = PvGetScreenWindow(screen);
  if (picture) SendDlgItemMessage(window, kPictureField, STM_SETIMAGE, 0, reinterpret_cast<LPARAM>(picture));
  else SetDlgItemText(window, kNoPictureField, GetText(kNoPictureText));
  PvRunModal(screen);
  // Freed only after the modal run, since the control shows the bitmap until then.
  if (picture) DeleteObject(picture);
}

// The text number of the selected label of list 102 (formats) or 106 (styles).
int SelectedTextNumber(HWND window, int list) {
  const int index = static_cast<int>(SendMessage(GetDlgItem(window, list), LB_GETCURSEL, 0, 0));
  // The list box answers -1 when no line is selected.
  if (index < 0) return 0;
  const auto& numbers = list == kFormatList ? state.formatTexts : state.styleTexts;
  return static_cast<size_t>(index) < numbers.size() ? numbers[static_cast<size_t>(index)] : 0;
}

// A missing setting or a text that is no number counts as 0.
int StoredNumber(int section, int key) { return std::atoi(ReadPlannerSetting(section, key, "0").c_str()); }

void FillList(HWND window, int id, const std::vector<std::pair<std::string, std::string>>& items, int selected) {
  HWND list = GetDlgItem(window, id);
  for (const auto& [label, file] : items) {
    // The list shows the label up to its tab; without a tab find gives npos and the whole label is
    // taken.
    const std::string shown = label.substr(0, label.find('\t'));
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
  const int count = static_cast<int>(items.size());
  // A stored index that no longer fits the list falls back to the first line.
  SendMessage(list, LB_SETCURSEL, selected >= 0 && selected < count ? selected : 0, 0);
}

void InitDialog(HWND window) {
  CenterWindowOnScreen(window);
  // ShowPlannerExportDialog takes this help context off again after the modal run.
  PushHelpContext(kHelp);
  state.formats.clear();
  state.formatTexts.clear();
  for (const PlannerLayout& layout : FillFormatList(true)) {
    state.formats.push_back({layout.displayName, layout.filePart});
    state.formatTexts.push_back(layout.text);
  }
  state.styles.clear();
  state.styleTexts.clear();
  for (int t = kFirstStyleText; t <= kLastStyleText; ++t) {
    const std::string text = GetText(t);
    // Empty texts are left out, so a line's index is not its distance from 2253. That is why
    // styleTexts keeps the number of each line that was added.
    if (!text.empty()) {
      state.styles.push_back({text, FilePart(text)});
      state.styleTexts.push_back(t);
    }
  }
  state.dateField = kFromField;
  FillList(window, kFormatList, state.formats, StoredNumber(kChoices, 2773));
  FillList(window, kStyleList, state.styles, StoredNumber(kChoices, 2274));
  int choice = StoredNumber(kChoices, 2275);
  // The choice is added to the first button's id further down, so a value outside 0 to 7 would
  // check some other control.
  if (choice < 0 || choice > 7) choice = 0;
  const CalendarDate today = GetTodayDate();
  state.from = state.to = today;
  if (choice == 7) {
    const std::string parts[4] = {ReadPlannerSetting(kDates, 2285), ReadPlannerSetting(kDates, 2286),
                                  ReadPlannerSetting(kDates, 2287), ReadPlannerSetting(kDates, 2288)};
    bool whole = true;
    // Month with day, and year, must each have four characters before they are cut up; otherwise
    // the range becomes today.
    for (const std::string& p : parts) whole = whole && p.size() == 4;
    if (whole) {
      // A stored "0315" with the year "2024" gives 15 March 2024: the first two characters are the
      // month, the rest the day.
      state.from = {std::atoi(parts[1].c_str()), std::atoi(parts[0].substr(0, 2).c_str()), std::atoi(parts[0].substr(2).c_str())};
      state.to = {std::atoi(parts[3].c_str()), std::atoi(parts[2].substr(0, 2).c_str()), std::atoi(parts[2].substr(2).c_str())};
    } else {
      choice = 0;
    }
  }
  // For choice 7 this changes nothing, so the dates just read from the settings stay.
  ApplyPlannerDateRange(choice, today, &state.from, &state.to);
  CheckDlgButton(window, kFirstRange + choice, 1);
  EnableDates(window, choice == 7);
  ShowRange(window);
  CheckDlgButton(window, kOption1, StoredNumber(kChoices, 2276) ? 1 : 0);
  CheckDlgButton(window, kOption2, StoredNumber(kChoices, 2277) ? 1 : 0);
}

bool ReadDate(HWND window, int id, CalendarDate* date) {
  const std::string text = GetDlgItemText(window, id);
  CalendarDate d{};
  // The caller's date is set only after the text has been parsed and has a month, so a failed read
  // leaves the old value.
  if (ParseDateText(text.c_str(), &d.year, &d.month, &d.day) != 0 || d.month < 1) return false;
  *date = d;
  return true;
}

bool Save(HWND window) {
  auto selected = [&](int id) { return static_cast<int>(SendMessage(GetDlgItem(window, id), LB_GETCURSEL, 0, 0)); };
  const int format = selected(kFormatList), style = selected(kStyleList);
  // With no line selected the list gives -1, which is stored as 0.
  WritePlannerSetting(kChoices, 2773, std::to_string(std::max(format, 0)));
  // The file part is written only for a valid line; otherwise the earlier setting stays.
  if (format >= 0 && format < static_cast<int>(state.formats.size()))
    WritePlannerSetting(kPrint, 2198, state.formats[static_cast<size_t>(format)].second);
  WritePlannerSetting(kChoices, 2278, "0");
  WritePlannerSetting(kChoices, 2274, std::to_string(std::max(style, 0)));
  if (style >= 0 && style < static_cast<int>(state.styles.size()))
    WritePlannerSetting(kChoices, 2279, state.styles[static_cast<size_t>(style)].second);
  WritePlannerSetting(kChoices, 2275, std::to_string(CheckedRange(window)));
  WritePlannerSetting(kChoices, 2276, IsDlgButtonChecked(window, kOption1) ? "1" : "0");
  WritePlannerSetting(kChoices, 2277, IsDlgButtonChecked(window, kOption2) ? "1" : "0");
  char text[16];
  // The zeros in front matter: 5 March is stored as "0305", and InitDialog accepts only four
  // characters and cuts them after the second.
  std::snprintf(text, sizeof text, "%02d%02d", int{state.from.month}, int{state.from.day});
  WritePlannerSetting(kDates, 2285, text);
  WritePlannerSetting(kDates, 2286, std::to_string(state.from.year));
  std::snprintf(text, sizeof text, "%02d%02d", int{state.to.month}, int{state.to.day});
  WritePlannerSetting(kDates, 2287, text);
  WritePlannerSetting(kDates, 2288, std::to_string(state.to.year));
  // The dialog closes only if this last write succeeds; the settings above have been written by
  // then in either case.
  return WritePlannerPrinterSection(UserRecordBuffer.user) == 0;
}

bool Accept(HWND window) {
  // Only choice 7 takes the dates from the fields. For the others state already holds the range
  // set when the button was clicked or the dialog opened. An unreadable date keeps the dialog
  // open.
  if (CheckedRange(window) == 7 && (!ReadDate(window, kFromField, &state.from) || !ReadDate(window, kToField, &state.to)))
    return false;
  // A range of a single day passes, as only a start after the end is refused.
  if (CompareDates(state.from, state.to) > 0) {
    ShowInfoMessage(kReversedRangeText);
    return false;
  }
  return Save(window);
}

LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    InitDialog(window);
  } else if (message == WM_COMMAND) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id >= kFirstRange && id <= kBetween && code == BN_CLICKED) {
      const int choice = id - kFirstRange;
      // The range is worked out from the day of the click. Choice 7 leaves the dates alone, so the
      // user starts typing from the range shown before.
      ApplyPlannerDateRange(choice, GetTodayDate(), &state.from, &state.to);
      EnableDates(window, choice == 7);
      if (choice != 7) ShowRange(window);
    } else if (id == kFontsButton && code == BN_CLICKED) {
      RunPlannerFontsDialog(window);
    } else if ((id == kFormatPicture || id == kStylePicture) && code == BN_CLICKED) {
      ShowPicture(window, SelectedTextNumber(window, id == kFormatPicture ? kFormatList : kStyleList));
    } else if (id == kPageSetupButton && code == BN_CLICKED) {
      RunPrintPageSetup(window, kPrintKindReports);
    } else if ((id == kFromField || id == kToField) && code == EN_SETFOCUS) {
      // Clicking the calendar button takes the focus away from the date field, so the field last
      // entered is remembered for it.
      state.dateField = id;
    } else if (id == kCalendarButton && code == BN_CLICKED) {
      OpenCalendarDropDown(window, 0, GetDlgItem(window, state.dateField), 0, 1, window);
    } else if ((id == IDOK && code == BN_CLICKED) ||
               ((id == kFormatList || id == kStyleList) && code == LBN_DBLCLK)) {
      // A double click on a format or style counts as OK. Returning here skips the default
      // handling whether or not the input was accepted.
      if (Accept(window)) PvEndScreen(state.screen, 1);
      return 0;
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

// The appointments of the range in the user's calendar, as the planner takes them.
std::vector<PlannerCalendarItem> RangeItems(CalendarDate from, CalendarDate to) {
  std::vector<PlannerCalendarItem> items;
  // If the entry file cannot be opened the appointments are still collected, only without company
  // and contact. The flag also makes sure that the file is closed only when it was opened here.
  const bool entryFileOpen = OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 0) == 0;
  ForEachAppointmentInRange(CurrentUserId, from, to, [&](const AppointmentRecord& a, int32_t) {
    PlannerCalendarItem item;
    item.appointment = true;
    // The stored date and time values are copied byte for byte into the structs, so their layouts
    // must agree.
    std::memcpy(&item.date, &a.startDateValue, sizeof item.date);
    ClockTime start, end;
    std::memcpy(&start, &a.startTimeValue, sizeof start);
    std::memcpy(&end, &a.endTimeValue, sizeof end);
    item.hasStart = true;
    item.hour = start.hour;
    item.minute = start.minute;
    // The length in minutes: 9:15 to 10:00 is 600 - 555 = 45. An end before the start gives 0 and
    // not a negative length.
    item.minutes = std::max(0, (end.hour * 60 + end.minute) - (start.hour * 60 + start.minute));
    item.listText = FieldText(a.text);
    // A linked entry gives the company and contact lines.
    EntryKey entry{};
    std::memcpy(&entry, &a.entry, sizeof entry);
    // An id that begins with a zero byte means that no entry is linked.
    if (entry.IDentification[0] && entryFileOpen) {
      EntryDisplayNames names;
      if (GetEntryDisplayNamesKeepingPlace(entry, &names)) {
        item.company = names.company;
        item.contact = names.name;
      }
    }
    items.push_back(item);
    return true;
  });
  if (entryFileOpen) CloseDataFile(kEntryFile, MainFileTable());
  return items;
}

}  // namespace

// Turns a choice number into its first and last day, both included. It depends only on its
// arguments, and for choice 7 or an unknown number it leaves both dates as they were.
void ApplyPlannerDateRange(int choice, CalendarDate today, CalendarDate* from, CalendarDate* to) {
  auto plus = [](CalendarDate d, int days) {
    AddDaysToCalendarDate(&d, days);
    return d;
  };
  switch (choice) {
    case 0: *from = *to = today; return;
    case 1: *from = *to = plus(today, 1); return;
    case 2: *from = *to = plus(today, -1); return;
    case 3:
    case 4: {
      int weekday = DayOfWeek(today.year, today.month, today.day);
      // Makes the week run from Monday to Sunday. On a Wednesday, day 3, the start is 1 - 3 = -2
      // days away, or +5 for the next week; on a Sunday, now day 7, it is 6 days back instead of
      // the following Monday.
      if (weekday == 0) weekday = 7;  // Sunday ends the week
      *from = plus(today, 1 - weekday + (choice == 4 ? 7 : 0));
      *to = plus(*from, 6);
      return;
    }
    case 5:
    case 6: {
      CalendarDate first{today.year, today.month, 1};
      // December has to roll into January of the next year: any day in December 2024 gives 1 to 31
      // January 2025 for choice 6.
      if (choice == 6) first = today.month == 12 ? CalendarDate{today.year + 1, 1, 1} : CalendarDate{today.year, today.month + 1, 1};
      *from = first;
      *to = {first.year, first.month, DaysInMonth(first.month, first.year)};
      return;
    }
    default: return;
  }
}

// Gives 1 once the export has been started and 0 when the dialog could not be made or was left
// without accepting.
int ShowPlannerExportDialog(HWND owner) {
  state.screen = PvLoadScreen(nullptr, kScreen, owner, &Proc);
  if (!state.screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  const INT_PTR result = PvRunModal(state.screen);
  PopHelpContext();
  state.screen = 0;
  // Only the accepting branch in Proc ends the screen with 1, so the range is known to have been
  // checked and saved here.
  if (result != 1) return 0;
  StartPlannerCalendarExport(owner, RangeItems(state.from, state.to));
  return 1;
}
