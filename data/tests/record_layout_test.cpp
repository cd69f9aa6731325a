// Record layouts and the pure operations on them: stored dates and times, entry
// names, phone digits, group key names.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/change_log.h"
#include "data/entry_record.h"
#include "data/record_heads.h"
#include "data/user_file_record.h"

namespace {

// Pairs the stored form, which lists day, month, year, with the unpacked form, which lists year,
// month, day: stored {4, 3, 2005} is 4 March 2005 and unpacks to {2005, 3, 4}.
struct StoredDateCase {
  StoredDate stored;
  CalendarDate unpacked;
};

TEST(StoredDates, UnpackAsTheRecordManagerStoresThem) {
  const StoredDateCase cases[] = {
      {{0, 0, 0}, {0, 0, 0}},                    // no date
      {{4, 3, 2005}, {2005, 3, 4}},
      {{31, 12, 1899}, {1899, 12, 31}},
      {{0xFF, 0xFF, 0xFFFF}, {65535, 255, 255}},  // blank
  };
  for (const auto& c : cases) {
    CalendarDate d = UnpackStoredDate(c.stored);
    EXPECT_EQ(d.year, c.unpacked.year);
    EXPECT_EQ(d.month, c.unpacked.month);
    EXPECT_EQ(d.day, c.unpacked.day);
    // A blank date is checked in one direction only. The other rows, the all-zero one included,
    // must pack back to exactly the bytes they came from.
    if (c.unpacked.year != 65535) {
      StoredDate back = PackStoredDate(d);
      EXPECT_EQ(std::memcmp(&back, &c.stored, sizeof back), 0);
    }
  }
}

TEST(StoredTimes, PackingKeepsTheStoredHundredths) {
  // The members run from smallest to largest unit, so this is 13:20:10 and 37 hundredths.
  StoredTime stored{37, 10, 20, 13};
  ClockTime time = UnpackStoredTime(stored);
  EXPECT_EQ(time.hour, 13);
  EXPECT_EQ(time.minute, 20);
  EXPECT_EQ(time.second, 10);
  time.minute = 45;
  // ClockTime is used here without hundredths, so the packer takes them from the old stored time
  // passed second. With the minute changed, 13:20:10.37 becomes 13:45:10.37.
  StoredTime packed = PackStoredTime(time, stored);
  EXPECT_EQ(packed.hundredths, 37);
  EXPECT_EQ(packed.minute, 45);
  EXPECT_EQ(packed.hour, 13);
}

TEST(BlankValues, AllBytesFF) {
  double amount = 0;
  // Zero is a real amount and not a blank; only a field with every byte 0xFF counts as blank.
  EXPECT_FALSE(IsBlankField(&amount, sizeof amount));
  FillBlank(&amount, sizeof amount);
  EXPECT_TRUE(IsBlankField(&amount, sizeof amount));
}

// A field read from a file may be full to its last byte; its text then ends with
// the field, never in the bytes behind it.
TEST(FixedTexts, AreReadWithinTheirWidth) {
  // Two char arrays lie next to each other without padding, so a read that runs past the field
  // picks up the bytes of the second array at once.
  struct Record {
    char field[8];
    char behind[4];
  };
  const struct {
    const char* what;
    const char* bytes;  // the field's eight bytes
    std::string text;
  } cases[] = {
      {"ended early", "abc\0defg", "abc"},
      {"empty", "\0bcdefgh", ""},
      {"ended in its last byte", "abcdefg\0", "abcdefg"},
      {"full to the last byte", "abcdefgh", "abcdefgh"},
  };
  for (const auto& c : cases) {
    Record r;
    std::memcpy(r.field, c.bytes, sizeof r.field);
    // Copies "XYZ" with its terminator, so an overrun of the full field would give "abcdefghXYZ"
    // and then stop, instead of running on through memory.
    std::memcpy(r.behind, "XYZ", sizeof r.behind);
    // One form takes the width from the array type and the other is told it; both have to give the
    // same text.
    EXPECT_EQ(FieldText(r.field), c.text) << c.what;
    EXPECT_EQ(FieldText(r.field, sizeof r.field), c.text) << c.what;
  }
}

// Holds the name parts and the text expected in each mode: 0 puts the last name first, 1 puts it
// at the end, and 2 leaves it out.
struct NameCase {
  const char* recType;
  const char* nameKind;
  uint16_t contact;
  const char* last;
  const char* first;
  const char* initial;
  const char* mode0;
  const char* mode1;
  const char* mode2;
};

// A single letter gets a full stop and a longer first name does not: "J" and "K" give "J. K.",
// while "John" stays as it is. Without an initial, modes 0 and 2 keep the space after the first
// name, and mode 1 has just the one space before the last name. A company has no text in mode 2.
TEST(EntryNames, FormatByModeAndKind) {
  const NameCase cases[] = {
      {"2", "I", 0, "Smith", "J", "K", "Smith, J. K.", "J. K. Smith", "J. K."},
      {"2", "I", 0, "Smith", "John", "", "Smith, John ", "John Smith", "John "},
      // A contact is a person whatever its name-kind letter.
      {"31", "C", 3, "Jones", "Ann", "B", "Jones, Ann B.", "Ann B. Jones", "Ann B."},
      {"1", "C", 0, "Acme Inc", "X", "", "Acme Inc", "Acme Inc", ""},
      // Kinds 4 and 5 are never shown with a person's name.
      {"4", "I", 0, "Branch", "J", "K", "Branch", "Branch", ""},
  };
  for (const auto& c : cases) {
    EntryRecord r;
    InitEntryRecord(&r);
    CopyTextField(r.RecType, sizeof r.RecType, c.recType);
    CopyTextField(r.nameKind, sizeof r.nameKind, c.nameKind);
    r.key.Contact_Number = c.contact;
    CopyTextField(r.Last_Name, sizeof r.Last_Name, c.last);
    CopyTextField(r.First_Name, sizeof r.First_Name, c.first);
    CopyTextField(r.middleInitial, sizeof r.middleInitial, c.initial);
    char out[325];
    FormatEntryName(&r, out, 0);
    EXPECT_STREQ(out, c.mode0) << c.last;
    FormatEntryName(&r, out, 1);
    EXPECT_STREQ(out, c.mode1) << c.last;
    FormatEntryName(&r, out, 2);
    EXPECT_STREQ(out, c.mode2) << c.last;
  }
}

TEST(EntryNames, DisplayNameNeverOverrunsItsBuffer) {
  EntryRecord r;
  InitEntryRecord(&r);
  std::memset(r.Last_Name, 'L', sizeof r.Last_Name);  // no terminator at all
  std::memset(r.First_Name, 'F', sizeof r.First_Name);
  std::memset(r.middleInitial, 'I', sizeof r.middleInitial);
  // The buffer is larger than the 325 bytes used in the test above, so an overrun lands inside it
  // and can be seen by the checks instead of damaging the stack.
  char out[400];
  std::memset(out, '#', sizeof out);
  FormatEntryName(&r, out, 0);
  EXPECT_LT(std::strlen(out), 325u);
  EXPECT_EQ(out[399], '#');
}

// Everything but digits is dropped and the rest written last digit first: "(555) 123-4567" keeps
// 5551234567 and gives 7654321555. A text without digits gives an empty result.
TEST(Phones, ReversedDigits) {
  const struct {
    const char* phone;
    const char* reversed;
  } cases[] = {{"1-2 x3", "321"}, {"(555) 123-4567", "7654321555"}, {"none", ""}, {"", ""}};
  for (const auto& c : cases) {
    char out[22];
    ReverseDigits(c.phone, out, sizeof out);
    EXPECT_STREQ(out, c.reversed) << c.phone;
  }
}

TEST(Texts, SignificantText) {
  EXPECT_EQ(HasSignificantText("Phone:"), 1);
  EXPECT_EQ(HasSignificantText(" .,;-"), 0);
  EXPECT_EQ(HasSignificantText(""), 0);
}

TEST(EntryRecords, NewRecordDefaults) {
  EntryRecord r;
  // Filling the record with 0x5A first makes a field that the initialiser forgets show up as
  // garbage rather than as a lucky zero.
  std::memset(&r, 0x5A, sizeof r);
  InitEntryRecord(&r);
  EXPECT_STREQ(r.RecType, "1");
  EXPECT_STREQ(r.nameKind, "I");
  EXPECT_EQ(FieldValue(r.contactMark), 60000);
  EXPECT_EQ(FieldValue(r.contactOption), 1);
  EXPECT_EQ(FieldValue(r.highestContact), 0);
  EXPECT_EQ(FieldValue(r.reserved[463]), 0);
  EXPECT_GT(FieldValue(r.changeDateValue.year), 2000);
}

TEST(UserFileRecords, NewUserDefaults) {
  UserFileRecord r;
  InitUserFileRecord(kUserRecordKind, &r);
  const UserRecord& u = r.user;
  EXPECT_EQ(FieldValue(u.kind), 2);
  EXPECT_STREQ(u.modemInit, "ATZ|~~");
  EXPECT_STREQ(u.modemHangUp, "ATH0");
  EXPECT_EQ(FieldValue(u.dialing[1]), 84);
  EXPECT_EQ(FieldValue(u.rights[0]), 0x00FF);
  EXPECT_EQ(FieldValue(u.longs1012[3]), -1);
  // The index turns a byte offset in the record into an element of an array of two-byte words:
  // (1066 - 1028) / 2 is element 19. The lines for 1560 and 1582 give elements 6 and 17 of
  // words1548 in the same way.
  EXPECT_EQ(FieldValue(u.words1028[(1066 - 1028) / 2]), 30);
  EXPECT_STREQ(u.text1084, "1");
  EXPECT_EQ(FieldValue(u.fieldPermissions[49]), 0x0F);
  EXPECT_EQ(FieldValue(u.words1548[(1560 - 1548) / 2]), 1);
  EXPECT_EQ(FieldValue(u.words1548[(1582 - 1548) / 2]), -1);
  EXPECT_EQ(FieldValue(u.printers[2].labelType), 9);
  EXPECT_EQ(u.printers[3].leftMargin, 450);
  // The same buffer is set up again as the other kind of record, so the checks on the user fields
  // have to come before this call.
  InitUserFileRecord(kSystemRecordKind, &r);
  EXPECT_STREQ(r.system.name, "SYSTEM");
  EXPECT_EQ(r.system.word46, 1);
  EXPECT_EQ(r.system.compatibilityLevel, 1);
}

// The key is \xE2, six places for the name, then "00". "Sales" fills five places and \xEB takes
// the sixth; "Marketing1" is cut to "Market" and has no \xEB. Either way the number starts at
// position 7.
TEST(GroupKeyNames, MadeFromTheFirstSixCharacters) {
  char key[12];
  MakeGroupKeyName("Sales", key);
  // The literal is split before "00" because a hex escape takes in every hex digit that follows
  // it.
  EXPECT_EQ(std::string(key), std::string("\xE2Sales\xEB" "00"));
  MakeGroupKeyName("Marketing1", key);
  EXPECT_EQ(std::string(key), std::string("\xE2Market" "00"));
}

// Adds one to the number of the given width at the given position: "09" at position 7 becomes
// "10". The result is -1 when the number would need another digit, holds a non-digit, has no
// width, or when the position or name length does not fit.
TEST(GroupKeyNames, IncrementNameSuffix) {
  const struct {
    const char* name;
    int position;
    int digits;
    int result;
    const char* out;
  } cases[] = {
      {"\xE2Sales\xEB" "09", 7, 2, 0, "\xE2Sales\xEB" "10"},
      {"\xE2Sales\xEB" "00", 7, 2, 0, "\xE2Sales\xEB" "01"},
      {"\xE2Sales\xEB" "99", 7, 2, -1, nullptr},  // needs a third digit
      {"\xE2Sales\xEB" "0x", 7, 2, -1, nullptr},  // not all digits
      {"", 0, 2, -1, nullptr},
      {"AB12", 2, 0, -1, nullptr},
      {"AB12", 11, 2, -1, nullptr},
      {"ABCDEFGHIJKL", 10, 2, -1, nullptr},  // longer than 11
  };
  for (const auto& c : cases) {
    char out[16] = {};
    EXPECT_EQ(IncrementNameSuffix(c.name, c.position, c.digits, out), c.result) << c.name;
    if (c.out) {
      EXPECT_STREQ(out, c.out);
    }
  }
}

// The comparison gives 0 for the same group whatever the two-digit suffix, 1 for different groups,
// and -1 for a name that cannot be a key, such as null or one of twelve characters.
TEST(GroupKeyNames, AllContinuationsBelongToTheirGroup) {
  const struct {
    const char* first;
    const char* second;
    int result;
  } cases[] = {
      {"\xE2Sales\xEB" "03", "\xE2Sales\xEB" "07", 0},
      // Member records past the tenth ("10" and up) are still the group's.
      {"\xE2Sales\xEB" "03", "\xE2Sales\xEB" "13", 0},
      {"\xE2Sales\xEB" "00", "\xE2Salez\xEB" "00", 1},
      {"\xE2Sa", "\xE2Sales\xEB" "00", 1},
      {"ABCDEFGHIJKL", "\xE2Sales\xEB" "00", -1},
      {nullptr, "\xE2Sales\xEB" "00", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompareGroupKeyNames(c.first, c.second), c.result) << (c.first ? c.first : "null");
}

TEST(UserFileRecords, TimeSlotMinutes) {
  // Slots of 15 and 60 minutes are kept, while 25 and 0 fall back to 30.
  const struct {
    int16_t stored;
    int result;
  } cases[] = {{25, 30}, {15, 15}, {60, 60}, {0, 30}};
  for (const auto& c : cases) {
    InitUserFileRecord(kUserRecordKind, &UserRecordBuffer);
    UserRecordBuffer.user.words1028[(1066 - 1028) / 2] = c.stored;
    // The function takes no argument: it works on the global UserRecordBuffer and writes the
    // corrected value back there, as the next check shows.
    EXPECT_EQ(GetTimeSlotMinutes(), c.result);
    EXPECT_EQ(UserRecordBuffer.user.words1028[(1066 - 1028) / 2], c.result);
  }
}

// All ones reads as -1 in a signed field and as 65535 in the unsigned fieldCode, so both values
// mean the same bytes. Length and state start at zero instead.
TEST(ChangeLogRecords, NewRecordHasAllOnesInItsIdentifyingFields) {
  ChangeLogRecord r;
  InitChangeLogRecord(&r);
  EXPECT_EQ(r.kind, -1);
  EXPECT_EQ(r.changeType, -1);
  EXPECT_EQ(r.fieldCode, 65535);
  EXPECT_EQ(r.changedId.databaseNumber, -1);
  EXPECT_EQ(r.changedId.sequenceNumber, -1);
  EXPECT_EQ(r.dataLength, 0);
  EXPECT_EQ(r.state, 0);
}

}  // namespace
