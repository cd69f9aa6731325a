/*
 * Keeps one font and colour set for the calendar views and reads the calendar settings as two-byte
 * values at fixed offsets in a user record. The appearance functions work on a single shared
 * Appearance; CalendarFontDescription takes face, size and style from it, and MakeCalendarFont
 * turns the points into device pixels. Work-day questions end in IsNonWorkDayOf, given either the
 * shared UserRecordBuffer or another user's record. InstallCalendarSettingsSeams hands the
 * appearance functions to the list appearance code and the work-day question to the in/out board.
 */
#include "calendar/calendar_settings.h"

#include <QFontDatabase>

#include <cmath>
#include <cstring>
#include <memory>

#include "calendar/calendar_state.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/fields/list_appearance.h"
#include "core/fields/list_appearance_seams.h"
#include "core/file_paths.h"
#include "data/file_table.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/in_out_board.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "preferences/page_settings.h"

namespace {

// Offsets of the calendar settings in the user record.
constexpr std::uint16_t kStartViewOffset = 1068;
constexpr std::uint16_t kHideHolidaysOffset = 1094;
constexpr std::uint16_t kShareAppointmentsOffset = 1058;
constexpr std::uint16_t kFirstDayOfWeekOffset = 1568;
// Start of seven two-byte slots; slot 6 is read at 1570 + 12 = 1582.
constexpr std::uint16_t kNonWorkDaysOffset = 1570;
constexpr std::uint16_t kNonWorkDaysSetOffset = 1588;
constexpr std::uint16_t kShowNonWorkDaysInWeekOffset = 1586;
constexpr std::uint16_t kUserListScopeOffset = 1010;
constexpr std::uint16_t kCarryForwardTasksOffset = 1550;

constexpr const char* kDefaultFace = "MS Sans Serif";
constexpr int kDefaultPoints = 8;
constexpr int kFaceSize = 40;
// Colour items follow one another from here, so an item minus this value indexes both colour
// arrays.
constexpr int kFirstColour = kPropertySelectedText;
constexpr int kColourCount = 6;
// The system colours behind items 10 to 15.
constexpr int kDefaultColours[kColourCount] = {COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT, COLOR_WINDOWTEXT,
                                               COLOR_WINDOW,        COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};

// The two marks are kept apart so that a reset can restore the font and leave chosen colours
// alone, or the reverse.
struct Appearance {
  char face[kFaceSize] = {};
  int points = kDefaultPoints;
  int style = 0;
  COLORREF colours[kColourCount] = {};
  bool fontCustomised = false;
  bool coloursCustomised = false;
};

// Filled on the first call, so the system colours are those of that moment until
// ResetCalendarAppearance reads them again.
Appearance& TheAppearance() {
  static Appearance appearance = [] {
    Appearance fresh;
    std::strncpy(fresh.face, kDefaultFace, kFaceSize - 1);
    for (int i = 0; i < kColourCount; ++i) fresh.colours[i] = GetSysColor(kDefaultColours[i]);
    return fresh;
  }();
  return appearance;
}

bool IgnoredItem(int item) {
  return item == kPropertyRowHeight || (item >= kPropertyFirstColumn && item < kPropertyFirstColumn + kColumnPositions);
}

bool ColourItem(int item) { return item >= kFirstColour && item < kFirstColour + kColourCount; }

std::int32_t OwnSetting(std::uint16_t offset) { return ReadSetting(UserRecordBuffer.bytes, offset, 2); }

}  // namespace

// ---- Appearance ----------------------------------------------------------------------

int SetCalendarAppearance(int item, int isDefault, std::intptr_t value, int apply) {
  Appearance& a = TheAppearance();
  if (IgnoredItem(item)) return 1;
  if (item == kPropertyFace) {
    // For the face, value carries a pointer; null is refused before anything has changed.
    const char* face = reinterpret_cast<const char*>(value);
    if (!face) return 0;
    std::memset(a.face, 0, sizeof a.face);
    std::strncpy(a.face, face, sizeof a.face - 1);
  } else if (item == kPropertySize) {
    // Only the low 16 bits count, and they are sign-extended: 0xFFFF is stored as -1.
    a.points = static_cast<int16_t>(value & 0xFFFF);
  } else if (item == kPropertyStyle) {
    a.style = static_cast<int16_t>(value & 0xFFFF);
  } else if (ColourItem(item)) {
    a.colours[item - kFirstColour] = static_cast<COLORREF>(value);
  } else {
    return 0;
  }
  // The mark belongs to the whole group: setting just the size with isDefault also unmarks a face
  // chosen earlier, and the next reset replaces both.
  if (ColourItem(item)) a.coloursCustomised = !isDefault;
  else a.fontCustomised = !isDefault;
  if (apply) RepaintMonthViews();
  return 1;
}

int GetCalendarAppearance(int item, int useDefault, std::intptr_t* out) {
  const Appearance& a = TheAppearance();
  // Answered before out is looked at, so an ignored item gives 1 and leaves *out as it was.
  if (IgnoredItem(item)) return 1;
  if (!out) return 0;
  if (item == kPropertyFace) {
    // Here *out is input as well: it must already hold the address of at least 40 writable bytes.
    char* buffer = reinterpret_cast<char*>(*out);
    if (!buffer) return 0;
    std::strncpy(buffer, useDefault ? kDefaultFace : a.face, kFaceSize - 1);
    buffer[kFaceSize - 1] = '\0';
  } else if (item == kPropertySize) {
    *out = useDefault ? kDefaultPoints : a.points;
  } else if (item == kPropertyStyle) {
    *out = useDefault ? 0 : a.style;
  } else if (ColourItem(item)) {
    const int index = item - kFirstColour;
    *out = static_cast<std::intptr_t>(useDefault ? GetSysColor(kDefaultColours[index]) : a.colours[index]);
  } else {
    return 0;
  }
  return 1;
}

void ResetCalendarAppearance(int apply) {
  Appearance& a = TheAppearance();
  if (!a.fontCustomised) {
    std::memset(a.face, 0, sizeof a.face);
    std::strncpy(a.face, kDefaultFace, sizeof a.face - 1);
    a.points = kDefaultPoints;
    a.style = 0;
  }
  if (!a.coloursCustomised)
    for (int i = 0; i < kColourCount; ++i) a.colours[i] = GetSysColor(kDefaultColours[i]);
  if (apply) RepaintMonthViews();
}

// The values stay in use until the next ResetCalendarAppearance, which then puts the defaults into
// both groups.
void ClearCalendarAppearanceMarks() {
  TheAppearance().fontCustomised = false;
  TheAppearance().coloursCustomised = false;
}

bool CalendarColoursCustomised() { return TheAppearance().coloursCustomised; }

void RepaintMonthViews() {
  const int view = Calendar().viewType;
  if (view == kCalendarDailyView || view == kCalendarWeeklyView) return;
  if (!Calendar().viewWindow) return;
  InvalidateRect(Calendar().viewWindow, nullptr, true);
  // The month grids are windows of their own, each painted on its own surface:
  // the frame's repaint leaves them as they were until each is told.
  SendMessage(Calendar().viewWindow, WM_CALENDAR_RELOAD, 0, 0);
}

// Rewrites the description in place and expects points in lfHeight, so it must run once per
// description; a second call would scale the pixel height again.
void MakeCalendarFont(HDC dc, LOGFONT* font) {
  if (!font) return;
  LOGFONT made{};
  // The length is capped at 31, so a name that fills its array without a terminator is not read
  // past the end.
  const QString face = QString::fromLatin1(font->lfFaceName, static_cast<int>(strnlen(font->lfFaceName, 31)));
  if (!face.isEmpty() && QFontDatabase::hasFamily(face)) {
    // What the platform knows of the face stands in for the enumerated font.
    constexpr std::uint8_t kFixedPitch = 1, kVariablePitch = 2, kModern = 0x30, kSwiss = 0x20;
    made.lfPitchAndFamily = QFontDatabase::isFixedPitch(face) ? (kFixedPitch | kModern) : (kVariablePitch | kSwiss);
  }
  const int dotsPerInch = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  // 8 points at 96 dots per inch give 10.67, plus 0.5 and rounded down 11, stored as -11; the
  // negative sign asks for character height rather than cell height.
  made.lfHeight = -static_cast<std::int32_t>(std::floor(dotsPerInch * font->lfHeight / 72.0 + 0.5));
  made.lfWidth = font->lfWidth;
  made.lfWeight = font->lfWeight;
  made.lfItalic = font->lfItalic;
  made.lfUnderline = font->lfUnderline;
  std::memcpy(made.lfFaceName, font->lfFaceName, sizeof made.lfFaceName);
  made.lfFaceName[sizeof made.lfFaceName - 1] = '\0';
  *font = made;
}

LOGFONT CalendarFontDescription() {
  const Appearance& a = TheAppearance();
  LOGFONT font{};
  std::strncpy(font.lfFaceName, a.face, sizeof font.lfFaceName - 1);
  // Still points, not pixels: the result has to go through MakeCalendarFont before a font is made
  // from it.
  font.lfHeight = a.points;
  // The style bits combine, so 3 gives bold and italic.
  if (a.style & 1) font.lfWeight = 700;
  if (a.style & 2) font.lfItalic = 1;
  if (a.style & 4) font.lfUnderline = 1;
  return font;
}

void DrawViewBackdrop(int, int, HDC, int) {}

// ---- Work days -----------------------------------------------------------------------

int IsNonWorkDay(int weekday) { return IsNonWorkDayOf(UserRecordBuffer, weekday); }

int IsNonWorkDayOf(const UserFileRecord& record, int weekday) {
  // Without the mark the slots are not looked at, which is why a zeroed record yields the Saturday
  // and Sunday week.
  if (ReadSetting(record.bytes, kNonWorkDaysSetOffset, 2) == 0) return weekday == 0 || weekday == 6 ? 1 : 0;
  // Slots hold weekday numbers in any order, and repeats do no harm. A slot holding 0 means
  // Sunday, so an unused one needs a value outside 0 to 6.
  for (int slot = 0; slot < 7; ++slot)
    if (ReadSetting(record.bytes, kNonWorkDaysOffset + 2 * slot, 2) == weekday) return 1;
  return 0;
}

bool IsNonWorkDateOf(const char* userId, const CalendarDate& date) {
  const int weekday = DayOfWeek(date.year, date.month, date.day);
  // No user, or the logged-in one, is answered from the shared buffer without opening the users
  // file.
  if (userId == nullptr || userId[0] == '\0' || CollateCompareN(userId, CurrentUserId, kUserNameSize) == 0)
    return IsNonWorkDay(weekday) != 0;
  const auto record = std::make_unique<UserFileRecord>();
  bool read = false;
  if (OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 1) == 0) {
    read = GetUserFileRecord(kUsersFile, userId, kUserRecordKind, kNoLock, record.get()) == 0;
    CloseDataFile(kUsersFile, MainFileTable());
  }
  // Clears whatever a failed read may have left, so that IsNonWorkDayOf falls back to the default
  // week.
  if (!read) std::memset(record.get(), 0, sizeof *record);
  return IsNonWorkDayOf(*record, weekday) != 0;
}

// With Monday (1) first, column 6 gives 7 % 7 = 0, Sunday. The added 7 is for negative sums, whose
// remainder is negative in C++: -1 becomes 6.
int WeekdayOfColumn(int column) {
  // A first day outside the week is taken modulo 7 rather than giving a weekday
  // that does not exist.
  return (((column + FirstDayOfWeek()) % 7) + 7) % 7;
}

bool IsNonWorkDate(const CalendarDate& date) {
  return IsNonWorkDay(DayOfWeek(date.year, date.month, date.day)) != 0;
}

// ---- The user's calendar settings ----------------------------------------------------

int CalendarStartView() { return OwnSetting(kStartViewOffset); }
int FirstDayOfWeek() { return OwnSetting(kFirstDayOfWeekOffset); }
bool HideHolidays() { return OwnSetting(kHideHolidaysOffset) != 0; }
bool ShareAppointmentsEnabled() { return OwnSetting(kShareAppointmentsOffset) != 0; }
bool NonWorkDayListInForce() { return OwnSetting(kNonWorkDaysSetOffset) != 0; }
bool ShowNonWorkDaysInWeek() { return OwnSetting(kShowNonWorkDaysInWeekOffset) != 0; }
int CalendarUserListScope(const UserFileRecord& record) { return ReadSetting(record.bytes, kUserListScopeOffset, 2); }

CalendarSettingsChange CompareCalendarSettings(const UserFileRecord& before, const UserFileRecord& after) {
  auto word = [](const UserFileRecord& record, std::uint16_t offset) { return ReadSetting(record.bytes, offset, 2); };
  auto changed = [&](std::uint16_t offset) { return word(before, offset) != word(after, offset); };
  // The week leaves the non-work days out only while the user's own list of them
  // is in force, as the view reads it.
  auto weekHides = [&](const UserFileRecord& record) {
    return word(record, kNonWorkDaysSetOffset) != 0 && word(record, kShowNonWorkDaysInWeekOffset) == 0;
  };
  CalendarSettingsChange change;
  // Compares the resulting days, not the stored words: putting a list of just Saturday and Sunday
  // in force changes nothing here.
  for (int weekday = 0; weekday < 7; ++weekday)
    if (IsNonWorkDayOf(before, weekday) != IsNonWorkDayOf(after, weekday)) change.workDays = true;
  change.weekHidesNonWorkDays = weekHides(before) != weekHides(after);
  change.firstDayOfWeek = changed(kFirstDayOfWeekOffset);
  // Compared as yes or no, so a change from one nonzero value to another does not count.
  change.hideHolidays = (word(before, kHideHolidaysOffset) != 0) != (word(after, kHideHolidaysOffset) != 0);
  change.carryForwardTasks = changed(kCarryForwardTasksOffset);
  return change;
}

void InstallCalendarSettingsSeams() {
  // Starts from the seams already set, so those not assigned below survive the write back.
  ListAppearanceSeams seams = GetListAppearanceSeams();
  seams.setCalendarAppearance = [](int item, int isDefault, std::intptr_t value, int apply) {
    return SetCalendarAppearance(item, isDefault, value, apply);
  };
  // The appearance code takes the face's address, as the lists answer it.
  seams.getCalendarAppearance = [](int item, std::intptr_t* value) {
    if (item != kPropertyFace) return GetCalendarAppearance(item, 0, value);
    // Static because its address is handed out and must outlive the call; the next request for the
    // face overwrites it.
    static char face[kFaceSize];
    std::intptr_t buffer = reinterpret_cast<std::intptr_t>(face);
    if (!GetCalendarAppearance(item, 0, &buffer)) return 0;
    *value = buffer;
    return 1;
  };
  seams.repaintCalendar = [] { RepaintMonthViews(); };
  SetListAppearanceSeams(std::move(seams));
  BoardCalendarSeams board = GetBoardCalendarSeams();
  board.isNonWorkDay = &IsNonWorkDate;
  SetBoardCalendarSeams(board);
}
