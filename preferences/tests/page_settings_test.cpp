// The pages' settings against the offsets of the user record: what each control
// shows for a stored value and what it writes back, and the values no control
// stands for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "framework/window_table.h"
#include "preferences/display_pages.h"
#include "preferences/page_settings.h"
#include "preferences/printer_pages.h"
#include "preferences/security_page.h"
#include "preferences/transfer_pages.h"
#include "preferences/user_accounts.h"

namespace {

// Zeroes every byte before setting the kind, so that a test sees only the values it writes itself
// and can compare whole records.
std::unique_ptr<UserFileRecord> EmptyRecord() {
  auto record = std::make_unique<UserFileRecord>();
  std::memset(record.get(), 0, sizeof *record);
  record->head.kind = kUserRecordKind;
  return record;
}

// One row ties a setting to its place in the record and to the control that stands for it. The
// table is a function pointer, so the setting tables are fetched when the test runs and not while
// this array is initialised.
struct Pinned {
  const char* name;
  std::span<const SettingControl> (*table)();
  std::uint16_t offset;
  int control;      // the radio or box that is checked, or the list whose item is chosen
  int item;         // the list item chosen (-1: a radio or box)
  std::int32_t stored;  // what the record holds with that choice
};

// The settings by the offsets the user record keeps them at.
const Pinned kPinned[] = {
    {"ZipPlacement", FormatPageSettings, 1038, 105, -1, 2},
    {"PositionPlacement", FormatPageSettings, 1040, 109, -1, 2},
    {"OmitCompanyLine", FormatPageSettings, 1042, 113, -1, 1},
    {"CountryPlacement", FormatPageSettings, 1044, 118, -1, 3},
    {"CompactDates", FormatPageSettings, 1046, 102, -1, 1},
    {"DefaultAlarmLead unit", CalendarPageSettings, 1100, 104, 2, 2},
    {"TimeSlotMinutes", CalendarPageSettings, 1066, 106, 3, 15},
    {"SkipConflictChecks", CalendarPageSettings, 1050, 108, -1, 1},
    {"AlarmsOff", CalendarPageSettings, 1092, 109, -1, 1},
    {"CheckOthersFreeTime", CalendarPageSettings, 1058, 110, -1, 1},
    {"HideHolidays", CalendarPageSettings, 1094, 111, -1, 1},
    {"CarryForwardTasks", CalendarPageSettings, 1550, 112, -1, 1},
    {"CalendarStartView daily", CalendarPageSettings, 1068, 114, -1, 1},
    {"CalendarStartView two-month", CalendarPageSettings, 1068, 117, -1, 3},
    {"CalendarVisibility", CalendarPageSettings, 1010, 121, -1, 2},
    {"FirstDayOfWeek", CalendarPageSettings, 1568, 135, -1, 1},
    {"CorrespondenceNoteMode", HistoryPageSettings, 982, 105, -1, 3},
    {"LabelNoteMode", HistoryPageSettings, 984, 109, -1, 2},
    {"ActivityEventNoteMode", HistoryPageSettings, 1070, 112, -1, 0},
    {"SavedActivityNoteMode", HistoryPageSettings, 1560, 119, -1, 2},
    {"EnvelopeNoteMode", HistoryPageSettings, 986, 125, -1, 3},
    {"TimerNoteMode", HistoryPageSettings, 990, 128, -1, 1},
    {"CallNoteMode", HistoryPageSettings, 992, 134, -1, 2},
    {"NoTaskOffer", HistoryPageSettings, 1564, 136, -1, 1},
    {"AskCallResult", HistoryPageSettings, 1056, 137, -1, 1},
    {"TransferTablesMask notes", TransferPageSettings, 1030, 108, -1, 0x02},
    {"TransferTablesMask documents", TransferPageSettings, 1030, 107, -1, 0x08},
    {"TransferRecordChanges", TransferPageSettings, 1032, 124, -1, 1},
    {"TransferReplaceDuplicates", TransferPageSettings, 1034, 111, -1, 1},
    {"TransferSynchronise", TransferPageSettings, 1036, 112, -1, 1},
    {"TransferStampEntries", TransferPageSettings, 1060, 113, -1, 1},
    {"DialModeLetter pulse", DialingPageSettings, 28, 125, -1, 'P'},
    {"ModemBaudCode", DialingPageSettings, 30, 143, 3, 224},
    {"ModemParityCode", DialingPageSettings, 32, 147, 2, 24},
    {"ModemStopBitsCode", DialingPageSettings, 34, 149, 1, 4},
    {"ModemDataBitsCode", DialingPageSettings, 36, 145, 1, 3},
    {"DialPrefixChoice", DialingPageSettings, 198, 128, 2, 2},
    {"DialSuffixChoice", DialingPageSettings, 200, 130, 1, 1},
    {"TapiListenSetting", DialingPageSettings, 1558, 108, -1, 1},
    {"Address Book insert right", SecurityRightsSettings, 994, 117, -1, 2},
    {"field value delete right", SecurityRightsSettings, 998, 124, -1, 8},
    {"definition modify right", SecurityRightsSettings, 1000, 143, -1, 4},
    {"notes view right", SecurityRightsSettings, 1002, 126, -1, 1},
    {"alternate address view right", SecurityRightsSettings, 1006, 136, -1, 1},
    {"documents insert right", SecurityRightsSettings, 1008, 132, -1, 2},
    {"opportunity setup delete right", SecurityRightsSettings, 1096, 154, -1, 8},
    {"opportunity view right", SecurityRightsSettings, 1098, 146, -1, 1},
    {"sees others' records", SecurityRightsSettings, 994, 159, -1, 0x200},
};

// Runs each row in both directions: stored value to control, then control to stored value. The
// first row, for example, puts 2 at offset 1038 and expects radio 105 to be checked, then picks
// 105 on a record holding 0 and expects 2 there again.
TEST(PageSettings, EachSettingIsReadAndWrittenAtItsOffset) {
  for (const Pinned& p : kPinned) {
    SCOPED_TRACE(p.name);
    // Load: the stored value shows as its control.
    auto record = EmptyRecord();
    WriteSetting(record->bytes, p.offset, 2, p.stored);
    PageFields fields;
    LoadSettings(record->bytes, p.table(), fields);
    // Radios and boxes report through checks, lists through choices; an item of -1 in the row
    // tells which of the two to look at.
    if (p.item < 0) {
      EXPECT_EQ(fields.checks[p.control], 1);
    } else {
      EXPECT_EQ(fields.choices[p.control], p.item);
    }

    // Save: the control chosen on a record that held something else writes the
    // value at the offset and nothing beside it.
    auto before = EmptyRecord();
    // The starting value must differ from the expected one, or a save that writes nothing would
    // pass. A row that expects 0, such as ActivityEventNoteMode, starts from 1.
    const std::int32_t other = p.stored == 0 ? 1 : 0;
    WriteSetting(before->bytes, p.offset, 2, other);
    PageFields chosen;
    // Loads the whole table first, because SaveSettings goes through all its settings. The other
    // controls then carry the record's own values and should write them back unchanged.
    LoadSettings(before->bytes, p.table(), chosen);
    // The control is picked as a user would: the other radios of its group go off.
    for (const SettingControl& s : p.table())
      if (std::find(s.controls.begin(), s.controls.end(), p.control) != s.controls.end() && p.item < 0)
        for (int id : s.controls) chosen.checks[id] = id == p.control;
    if (p.item >= 0) chosen.choices[p.control] = p.item;
    // Saves into a copy, so that the untouched record remains for the comparison byte by byte.
    auto after = std::make_unique<UserFileRecord>(*before);
    SaveSettings(chosen, p.table(), after->bytes);
    EXPECT_EQ(ReadSetting(after->bytes, p.offset, 2), p.stored);
    // Skips the two bytes of the setting's own word; a change anywhere else means that a setting
    // wrote too far or to the wrong offset.
    for (size_t i = 0; i < kUserFileRecordSize; ++i)
      if (i != p.offset && i != p.offset + 1u) {
        ASSERT_EQ(after->bytes[i], before->bytes[i]) << "offset " << i;
      }
  }
}

// Fault guarded: a baud code the list has no item for (64, 96) showed as "2400"
// and was rewritten as 160 by any apply.
TEST(PageSettings, AStoredValueWithoutAnItemIsKeptUnlessAnotherIsChosen) {
  const struct {
    std::span<const SettingControl> (*table)();
    std::uint16_t offset;
    int control;
    std::int32_t stored;
    int picked;            // the list item the user picks, or the radio
    std::int32_t written;  // what the pick writes
  } cases[] = {
      {DialingPageSettings, 30, 143, 64, 1, 160},
      {DialingPageSettings, 30, 143, 96, 4, 512},
      {DialingPageSettings, 32, 147, 16, 0, 0},
      {HistoryPageSettings, 1070, 113, 7, 113, 1},
      {FormatPageSettings, 1044, 115, 9, 115, 1},
  };
  // Each case saves twice: once untouched, when the odd value must survive, and once after a pick.
  // Baud code 64 has no list item, so it stays 64 until item 1 is picked and 160 is written.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " holding " << c.stored);
    auto record = EmptyRecord();
    WriteSetting(record->bytes, c.offset, 2, c.stored);
    PageFields fields;
    LoadSettings(record->bytes, c.table(), fields);
    // Loading leaves an entry in choices for a list even when no item matches. It is looked up
    // with count because the index operator would create the missing entry and make a radio look
    // like a list.
    const bool list = fields.choices.count(c.control) != 0;
    if (list) {
      EXPECT_EQ(fields.choices[c.control], -1) << "no item is shown as chosen";
    }
    SaveSettings(fields, c.table(), record->bytes);
    EXPECT_EQ(ReadSetting(record->bytes, c.offset, 2), c.stored) << "untouched, it stays";
    // For a list the pick is an item index; for a radio it is the number of the control to check.
    // At offset 1070 the value 7 matches no radio, and checking 113 writes 1.
    if (list) fields.choices[c.control] = c.picked;
    else fields.checks[c.picked] = 1;
    SaveSettings(fields, c.table(), record->bytes);
    EXPECT_EQ(ReadSetting(record->bytes, c.offset, 2), c.written) << "picked, it changes";
  }
}

TEST(PageSettings, TextsAreReadWithinTheirWidthAndWrittenPadded) {
  auto record = EmptyRecord();
  // The local area code fills its six bytes with no end mark.
  std::memcpy(record->bytes + 1072, "123456", 6);
  // Two bytes are enough here, since EmptyRecord has already zeroed the remaining four of this
  // field.
  std::memcpy(record->bytes + 1078, "XY", 2);
  PageFields fields;
  LoadSettings(record->bytes, DialingPageSettings(), fields);
  // All six bytes of the record are in use, so the end mark must come from the loaded text, which
  // therefore needs room for a seventh character.
  EXPECT_STREQ(fields.texts[111].data(), "123456");
  EXPECT_STREQ(fields.texts[113].data(), "XY");
  std::strcpy(fields.texts[111].data(), "98");
  SaveSettings(fields, DialingPageSettings(), record->bytes);
  // The shorter text must clear the rest of the field: without the padding, "98" over "123456"
  // would leave the old digits "3456" behind it. The neighbouring field at 1078 shows that the
  // padding stops after six bytes.
  EXPECT_EQ(std::memcmp(record->bytes + 1072, "98\0\0\0\0", 6), 0);
  EXPECT_EQ(std::memcmp(record->bytes + 1078, "XY\0\0\0\0", 6), 0);
}

// Several boxes share one word, so a save may change only the bits its own boxes stand for. In the
// word at 1030, box 106 is bit 0x01 and box 110 is bit 0x10, while 0x40 is there to be kept.
TEST(PageSettings, BitsOfASharedWordLeaveTheOtherBitsAlone) {
  auto record = EmptyRecord();
  WriteSetting(record->bytes, 1030, 2, 0x40 | 0x01);
  WriteSetting(record->bytes, 1566, 2, 0x0E);
  PageFields fields;
  LoadSettings(record->bytes, TransferPageSettings(), fields);
  // Both tables load into the same fields although control 124 occurs in each of them. That works
  // here because the words behind it are zero on both pages.
  LoadSettings(record->bytes, SecurityRightsSettings(), fields);
  EXPECT_EQ(fields.checks[106], 1);
  EXPECT_EQ(fields.checks[161], 1) << "bit 0 of 1566 clear: may export";
  fields.checks[106] = 0;
  fields.checks[110] = 1;
  fields.checks[161] = 0;
  SaveSettings(fields, TransferPageSettings(), record->bytes);
  SaveSettings(fields, SecurityRightsSettings(), record->bytes);
  // Clearing box 106 takes 0x01 out and checking 110 puts 0x10 in, which turns 0x41 into 0x50 with
  // 0x40 untouched.
  EXPECT_EQ(ReadSetting(record->bytes, 1030, 2), 0x40 | 0x10);
  // Box 161 is the reverse of its bit: checked means clear. Unchecking it therefore sets bit 0 and
  // turns 0x0E into 0x0F.
  EXPECT_EQ(ReadSetting(record->bytes, 1566, 2), 0x0F);
}

// Boxes 123 to 129 stand for Sunday to Saturday. With the word at 1588 still 0 the stored list is
// not used, or its seven zeros would name Sunday as the only day off.
TEST(CalendarPage, AWeekNeverSetShowsMondayToFridayAndSavingSetsIt) {
  auto record = EmptyRecord();
  PageFields fields;
  LoadCalendarWorkWeek(*record, fields);
  for (int day = 0; day < 7; ++day) EXPECT_EQ(fields.checks[123 + day], day >= 1 && day <= 5) << day;
  EXPECT_EQ(fields.checks[131], 1);
  EXPECT_EQ(fields.checks[132], 1);
  fields.checks[123 + 3] = 0;  // Wednesday off
  SaveCalendarWorkWeek(fields, *record);
  // The list holds the days off, each in the slot of its own weekday, with -1 for a work day.
  // Sunday is 0, the Wednesday just unchecked is 3 and Saturday is 6.
  const std::int32_t expected[] = {0, -1, -1, 3, -1, -1, 6};
  for (int day = 0; day < 7; ++day) EXPECT_EQ(ReadSetting(record->bytes, 1570 + 2 * day, 2), expected[day]) << day;
  // The save also marks the week as set, so that the next load reads the list instead of showing
  // Monday to Friday.
  EXPECT_EQ(ReadSetting(record->bytes, 1588, 2), 1);
  PageFields again;
  LoadCalendarWorkWeek(*record, again);
  // Box 126 is Wednesday, 123 + 3, and box 124 is Monday.
  EXPECT_EQ(again.checks[126], 0);
  EXPECT_EQ(again.checks[124], 1);
}

// Regression: a new user's list (Sunday, Saturday, then five unused words) was read
// word by word as one weekday each, showing Tuesday to Saturday as the work days.
TEST(CalendarPage, TheStoredNonWorkDaysCountWhereverTheListHoldsThem) {
  // A day is off when its number occurs in any of the seven slots, and -1 is an empty slot. In
  // "Friday first" the 5 stands in slot 0, and it must turn off Friday and leave Sunday a work
  // day.
  const struct {
    const char* name;
    std::int16_t stored[7];
    bool work[7];  // Sunday to Saturday
  } cases[] = {
      {"new user", {0, 6, -1, -1, -1, -1, -1}, {false, true, true, true, true, true, false}},
      {"by weekday", {0, -1, -1, 3, -1, -1, 6}, {false, true, true, false, true, true, false}},
      {"Friday first", {5, -1, -1, -1, -1, -1, -1}, {true, true, true, true, true, false, true}},
      {"no day off", {-1, -1, -1, -1, -1, -1, -1}, {true, true, true, true, true, true, true}},
  };
  for (const auto& c : cases) {
    auto record = EmptyRecord();
    for (int slot = 0; slot < 7; ++slot) WriteSetting(record->bytes, 1570 + 2 * slot, 2, c.stored[slot]);
    // Marks the week as set. Without it the load would show the default week for every case and
    // never look at the list.
    WriteSetting(record->bytes, 1588, 2, 1);
    PageFields fields;
    LoadCalendarWorkWeek(*record, fields);
    for (int day = 0; day < 7; ++day) EXPECT_EQ(fields.checks[123 + day] != 0, c.work[day]) << c.name << " " << day;
  }
}

// Offset 26 holds the port code and offset 1552 the TAPI switch. Code 3 means dialling by hand and
// wins over the switch, so 3 with 1 still checks radio 102; with any other code the switch decides
// between the modem, 103, and TAPI, 104.
TEST(DialingPage, TheMethodAndThePortShareThePortCode) {
  const struct {
    std::int32_t port, tapi;
    int radio;
  } loads[] = {{3, 0, 102}, {3, 1, 102}, {4, 0, 103}, {1, 1, 104}};
  for (const auto& l : loads) {
    auto record = EmptyRecord();
    WriteSetting(record->bytes, 26, 2, l.port);
    WriteSetting(record->bytes, 1552, 2, l.tapi);
    PageFields fields;
    LoadDialingMethod(*record, fields);
    EXPECT_EQ(fields.checks[l.radio], 1) << l.port << "/" << l.tapi;
  }
  // By hand stores port code 3; the modem then takes the first port's code, and
  // keeps the code an older setting gave it.
  auto record = EmptyRecord();
  // Starts from a real modem port, so that the save by hand is seen to replace 4 with 3.
  WriteSetting(record->bytes, 26, 2, 4);
  PageFields fields;
  fields.checks[102] = 1;
  SaveDialingMethod(fields, *record);
  EXPECT_EQ(ReadSetting(record->bytes, 26, 2), 3);
  // The test plays the radio group itself: the old button has to be cleared along with checking
  // the new one.
  fields.checks[102] = 0;
  fields.checks[103] = 1;
  SaveDialingMethod(fields, *record);
  EXPECT_EQ(ReadSetting(record->bytes, 26, 2), 0);
  // Puts a modem port back by hand. Only code 3 is replaced when the modem is chosen; an existing
  // port such as 4 must come through the save.
  WriteSetting(record->bytes, 26, 2, 4);
  SaveDialingMethod(fields, *record);
  EXPECT_EQ(ReadSetting(record->bytes, 26, 2), 4) << "COM3";
}

TEST(PrinterPages, MarginsUnitsAndOrientationOfEachKindsSetting) {
  // The same checks run for each printer page. The pages differ in their control numbers and in
  // which 161-byte printer setting they use, so setting 2, for example, starts at 322 + 2 * 161 =
  // 644.
  for (const PrinterPageLayout& page : PrinterPageLayouts()) {
    SCOPED_TRACE(page.screen);
    auto record = EmptyRecord();
    const size_t base = 322 + 161 * static_cast<size_t>(page.setting);
    WriteSetting(record->bytes, base + 153, 2, 50);   // left
    WriteSetting(record->bytes, base + 155, 2, 75);   // right
    WriteSetting(record->bytes, base + 149, 2, 100);  // top
    WriteSetting(record->bytes, base + 151, 2, 125);  // bottom
    PageFields fields;
    LoadPrinterPage(page, *record, fields);
    // Margins are indexed left, right, top, bottom, which is not their order in the record, where
    // top comes first at 149. The units and the orientation were left at zero, and that shows as
    // inches and portrait.
    EXPECT_STREQ(fields.texts[page.margins[0]].data(), "0.50");
    EXPECT_STREQ(fields.texts[page.margins[3]].data(), "1.25");
    EXPECT_EQ(fields.checks[page.inches], 1);
    EXPECT_EQ(fields.checks[page.portrait], 1);

    // Converts only the texts. The unit buttons are switched separately below, and the save needs
    // both to agree, since it stores the number as typed and the unit from the button.
    ConvertMarginTexts(page, fields, true);
    EXPECT_STREQ(fields.texts[page.margins[2]].data(), "2.54");
    fields.checks[page.inches] = 0;
    fields.checks[page.centimetres] = 1;
    fields.checks[page.portrait] = 0;
    fields.checks[page.landscape] = 1;
    // Returns 0 when every margin is valid, otherwise the control number of the one refused, as
    // the check on "wide" further down shows.
    EXPECT_EQ(CheckPrinterPage(page, fields), 0);
    SavePrinterPage(page, fields, *record);
    // The top margin of 1.00 in became "2.54" and is now stored in hundredths of a centimetre.
    EXPECT_EQ(ReadSetting(record->bytes, base + 149, 2), 254);
    EXPECT_EQ(ReadSetting(record->bytes, base + 157, 2), 1) << "metric";
    EXPECT_EQ(ReadSetting(record->bytes, base + 141, 2), 1) << "landscape";

    // A margin that is no number is refused and keeps its value.
    std::strcpy(fields.texts[page.margins[1]].data(), "wide");
    EXPECT_EQ(CheckPrinterPage(page, fields), page.margins[1]);
    SavePrinterPage(page, fields, *record);
    // The value kept is the one from the first save and not the 75 the record began with: 0.75 *
    // 2.54 = 1.905, rounded to 1.91 and stored as 191.
    EXPECT_EQ(ReadSetting(record->bytes, base + 155, 2), 191) << "0.75 in as centimetres, kept";
  }
}

TEST(TransferPage, TheTakeOverRowsAndTheirBits) {
  // Bits 0 and 28 are set, so the title and the owner start as taken over.
  const std::vector<TakeOverRow> rows = TakeOverRows(0x00000001u | (1u << 28));
  ASSERT_EQ(rows.size(), 30u) << "26 fields, three more rows, the user-defined fields";
  for (const TakeOverRow& row : rows) {
    SCOPED_TRACE(row.text);
    // These five rows are fixed: their state is kAlways whatever the mask says. The texts 324 to
    // 331 must not be offered at all.
    const bool fixed = row.text == 300 || row.text == 301 || row.text == 302 || row.text == 322 || row.text == 1472;
    EXPECT_EQ(row.state == TakeOver::kAlways, fixed);
    EXPECT_FALSE(row.text >= 324 && row.text <= 331);
  }
  EXPECT_EQ(rows.front().state, TakeOver::kYes) << "title, bit 0";
  // The rows start at text 299, so the seventh row is where 305 would stand. It carries text 1435
  // instead, while its bit is still 6.
  const TakeOverRow& company = rows[305 - 299];
  EXPECT_EQ(company.text, 1435);
  EXPECT_EQ(company.bit, 6);
  // The last of the 26 fields. Its text and bit numbers lie past the omitted ones, so neither can
  // be worked out from the row index.
  const TakeOverRow& owner = rows[25];
  EXPECT_EQ(owner.text, 332);
  EXPECT_EQ(owner.bit, 28);
  EXPECT_EQ(owner.state, TakeOver::kYes);
  EXPECT_EQ(rows[26].bit, 25);

  // Taking the owner over sets its bit and the changed bit, and nothing else.
  EXPECT_EQ(SetTakeOver(0, owner, true), (1u << 28) | 0x80000000u);
  // Clears bit 0 of 0xFF, leaving 0xFE, and sets the top bit to mark the mask as changed.
  EXPECT_EQ(SetTakeOver(0xFFu, rows.front(), false), 0xFEu | 0x80000000u);
  // Row 1 is one of the fixed rows: the mask comes back as it was, without even the changed bit.
  EXPECT_EQ(SetTakeOver(0x5u, rows[1], true), 0x5u) << "first name cannot change";
}

}  // namespace

// The options are built from the rights bits view 1, insert 2, modify 4 and delete 8. Deleting
// adds 0x24. For user fields inserting adds 0x42, which turns 0x610 into 0x652, but only when the
// definitions can be viewed as well: with the definitions word at 0xE, bit 0 is clear and 0x610
// remains. The Address Book with insert but no view gets 0x02 without 0x40.
TEST(ListOptions, EachDataWindowFollowsItsOwnRightsWord) {
  struct Case {
    const char* name;
    int kind;
    std::uint16_t offset;  // the rights word that decides
    std::int16_t rights;
    std::int16_t definitions;  // the user-defined field definitions' word (1000)
    std::uint32_t options;
  };
  const Case cases[] = {
      {"Address Book, view", kKindAddressBook, 994, 1, 0xF, 0x3610},
      {"Address Book, every right", kKindAddressBook, 994, 0xF, 0xF, 0x3612 | 0x24 | 0x40},
      {"Address Book, insert without view", kKindAddressBook, 994, 2, 0xF, 0x3612},
      {"Contacts, insert and delete", kKindContacts, 994, 0xA, 0xF, 0x2652 | 0x24},
      {"Related Entries, view", kKindRelatedEntries, 994, 1, 0xF, 0x2610},
      {"Opportunities, insert", kKindOpportunities, 1098, 2, 0xF, 0x653},
      {"Opportunities, delete", kKindOpportunities, 1098, 8, 0xF, 0x611 | 0x24},
      {"User fields, insert without the definitions' view", kKindUserFields, 998, 2, 0xE, 0x610},
      {"User fields, insert", kKindUserFields, 998, 2, 1, 0x652},
      {"Notes, delete", kKindNotes, 1002, 8, 0xF, 0x610 | 0x24},
      {"Documents, insert", kKindDocuments, 1008, 2, 0xF, 0x652},
      {"Calendar has none", kKindCalendar, 994, 0xF, 0xF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto record = EmptyRecord();
    // Every other window's word grants everything: only the window's own counts.
    for (std::uint16_t offset : {994, 998, 1000, 1002, 1006, 1008, 1098}) WriteSetting(record->bytes, offset, 2, 0xF);
    // These two writes must follow the loop, because they replace the full rights it has just put
    // into the same words.
    WriteSetting(record->bytes, 1000, 2, c.definitions);
    WriteSetting(record->bytes, c.offset, 2, c.rights);
    // The calendar row expects 0 although every word grants everything, so a kind without list
    // options must not pick up another window's rights.
    EXPECT_EQ(ListOptionsFromRights(c.kind, *record), c.options);
  }
}
