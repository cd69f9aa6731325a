// The printer settings in the settings record, their units and paper codes, the
// installed printers and the defaults a new folder's first user gets.

#include "printing/tests/printing_fixture.h"

#include <QPageSize>
#include <QPrinter>

#include "data/record_heads.h"
#include "printing/printer_settings.h"

namespace {

using printing_test::PrintingTest;

// The factor is slightly under 1/2.54, so 254 gives 99 and not 100. The fraction is cut towards
// zero, which the negative case shows: -254 gives -99, where rounding down would give -100.
TEST(PrinterUnitsTest, MetricLengthsDropTheFraction) {
  const struct {
    int16_t metric;
    int16_t inches;
  } cases[] = {{254, 99}, {0, 0}, {100, 39}, {2540, 999}, {127, 49}, {850, 334}, {-254, -99}};
  for (const auto& c : cases) EXPECT_EQ(MetricToInchHundredths(FieldValue(c.metric)), c.inches) << FieldValue(c.metric);
}

TEST(PrinterUnitsTest, CustomPaperInTenthsOfMillimetre) {
  EXPECT_EQ(CustomPaperTenthsOfMillimetre(850), 2159);
  EXPECT_EQ(CustomPaperTenthsOfMillimetre(1100), 2794);
  // 1 x 254 / 100 is 2.54, cut to 2.
  EXPECT_EQ(CustomPaperTenthsOfMillimetre(1), 2) << "integer division";
}

TEST(PrinterUnitsTest, AMetricSettingBecomesInchesOnce) {
  PrinterSetting setting{};
  setting.metric = 1;
  setting.customWidth = 2159;
  setting.customLength = 2794;
  setting.topMargin = 254;
  setting.bottomMargin = 127;
  setting.leftMargin = 254;
  setting.rightMargin = 0;
  // Converts the lengths in place and clears the metric flag. The flag is what keeps the second
  // call below from shrinking 99 again.
  ConvertSettingToInches(setting);
  EXPECT_EQ(FieldValue(setting.metric), 0);
  EXPECT_EQ(FieldValue(setting.customWidth), 849);
  EXPECT_EQ(FieldValue(setting.customLength), 1099);
  EXPECT_EQ(FieldValue(setting.topMargin), 99);
  EXPECT_EQ(FieldValue(setting.bottomMargin), 49);
  EXPECT_EQ(FieldValue(setting.leftMargin), 99);
  EXPECT_EQ(FieldValue(setting.rightMargin), 0);
  ConvertSettingToInches(setting);
  EXPECT_EQ(FieldValue(setting.leftMargin), 99) << "a setting in inches stays as it is";

  // Filled by position: five lengths, then 3 across, 10 down and the metric flag. Another order of
  // the fields in the struct would need another order here.
  LabelSheetSettings sheet{254, 254, 254, 254, 254, 3, 10, 1};
  ConvertLabelSheetToInches(sheet);
  EXPECT_EQ(FieldValue(sheet.metric), 0);
  for (int16_t value : {sheet.topMargin, sheet.leftMargin, sheet.labelWidth, sheet.labelHeight, sheet.gap})
    EXPECT_EQ(value, 99);
  EXPECT_EQ(FieldValue(sheet.across), 3) << "counts are no lengths";
  EXPECT_EQ(FieldValue(sheet.down), 10);
}

// Qt knows the device paper codes too: every code of the table must name the size
// Qt gives that code, and a size goes back to its first, upright code.
TEST(PaperCodeTest, TableAgreesWithQtsCodes) {
  int16_t previous = 0;
  for (const PaperCodeEntry& entry : PaperCodeTable()) {
    // Starting from 0 and rising strictly, the codes must be positive and none may occur twice.
    EXPECT_GT(entry.code, previous) << "codes in order";
    previous = entry.code;
    EXPECT_EQ(entry.size, QPageSize::id(entry.code)) << "code " << entry.code;
    EXPECT_EQ(PageSizeOfPaperCode(entry.code), entry.size);
    const int16_t back = PaperCodeOfPageSize(entry.size);
    EXPECT_GT(back, 0);
    // Several codes can share one size. The way back gives the first of them, so it may be lower
    // than the code it started from: 55 leads to A4 and A4 leads to 9.
    EXPECT_LE(back, entry.code) << "code " << entry.code;
  }
}

TEST(PaperCodeTest, SizesOfWellKnownCodes) {
  // Code 55 has the same upright measures as 9, so the turn of that paper is not part of its size.
  const struct {
    int code;
    double width;  // millimetres
    double length;
  } cases[] = {{1, 215.9, 279.4}, {5, 215.9, 355.6}, {9, 210, 297}, {11, 148, 210},
               {20, 104.8, 241.3}, {27, 110, 220}, {55, 210, 297}};
  for (const auto& c : cases) {
    const QSizeF size = QPageSize(PageSizeOfPaperCode(c.code)).size(QPageSize::Millimeter);
    EXPECT_NEAR(size.width(), c.width, 0.1) << c.code;
    EXPECT_NEAR(size.height(), c.length, 0.1) << c.code;
  }
  EXPECT_EQ(PaperCodeOfPageSize(QPageSize::A4), 9) << "not the turned A4 (55)";
  EXPECT_EQ(PaperCodeOfPageSize(QPageSize::A0), 0) << "a size without a code";
  // Codes without a named size all give Custom. A caller has to look at the code itself to tell 0,
  // the printer's own paper, from 256, a size given in the setting.
  for (int code : {0, 14, 256, 48, 9999}) EXPECT_EQ(PageSizeOfPaperCode(code), QPageSize::Custom) << code;
}

TEST(PaperCodeTest, PageSizeOfASetting) {
  PrinterSetting setting{};
  EXPECT_FALSE(PageSizeOfSetting(setting).isValid()) << "paper 0 leaves the printer's paper";
  setting.paperSize = 9;
  EXPECT_EQ(PageSizeOfSetting(setting).id(), QPageSize::A4);
  setting.paperSize = kCustomPaperCode;
  setting.customWidth = 850;
  setting.customLength = 1100;
  QSizeF size = PageSizeOfSetting(setting).size(QPageSize::Millimeter);
  EXPECT_NEAR(size.width(), 215.9, 0.01);
  EXPECT_NEAR(size.height(), 279.4, 0.01);
  setting.metric = 1;
  // 2100 hundredths of a centimetre are 210 mm. The result must not pass through the conversion
  // that drops fractions: 826 hundredths of an inch would be only 209.8 mm, outside the tolerance.
  setting.customWidth = 2100;
  setting.customLength = 2970;
  size = PageSizeOfSetting(setting).size(QPageSize::Millimeter);
  EXPECT_NEAR(size.width(), 210, 0.01) << "metric custom paper is hundredths of a centimetre";
  EXPECT_NEAR(size.height(), 297, 0.01);
  // The length is still 2970; one side of zero is enough to make the size invalid.
  setting.customWidth = 0;
  EXPECT_FALSE(PageSizeOfSetting(setting).isValid()) << "an empty custom size is no size";
}

// The record's own layout, byte by byte, as the users file stores it.
TEST(PrinterRecordTest, SettingsSitAtTheirOffsets) {
  // The record can be reached both through its fields in `user` and as raw `bytes`. The test
  // writes through the fields and reads the bytes back, so a change in field order, size or
  // padding shows up here before it makes stored users files unreadable.
  auto user = std::make_unique<UserFileRecord>();
  std::memset(user.get(), 0, sizeof *user);
  for (int kind = 0; kind < kPrintKindCount; ++kind) {
    PrinterSetting& setting = PrinterSettingOf(user->user, kind);
    CopyTextField(setting.device, sizeof setting.device, "Office");
    // The values differ from kind to kind, so a wrong size of one setting shows as a neighbour's
    // number or a shifted one.
    setting.fontPoints = static_cast<int16_t>(10 + kind);
    setting.topMargin = static_cast<int16_t>(0x0102 + kind);
    setting.labelType = static_cast<int16_t>(kind + 1);
  }
  user->user.printColours[2] = 0x00FF8040;
  // Stores the choice in two places: device and port of setting 3, and the port slot of that kind,
  // which is slot 2.
  StorePrinterChoice(user->user, 3, "Envelopes", "LPT2:");
  // Copies the two bytes out, because many of the offsets are odd and an int16_t may not be read
  // there through a pointer.
  auto word = [&](size_t offset) {
    int16_t value;
    std::memcpy(&value, user->bytes + offset, sizeof value);
    return value;
  };
  for (int kind = 0; kind < kPrintKindCount; ++kind) {
    // Four settings of 161 bytes each start at byte 322, so setting 3 starts at 322 + 483 = 805
    // and its port, 80 bytes in, at 885. The port slots start at 1152 and take 128 bytes each,
    // which puts slot 2 at 1408.
    const size_t base = 322 + 161 * kind;
    EXPECT_EQ(word(base + 131), 10 + kind) << kind;
    EXPECT_EQ(word(base + 149), 0x0102 + kind) << kind;
    EXPECT_EQ(word(base + 159), kind + 1) << kind;
  }
  EXPECT_STREQ(reinterpret_cast<const char*>(user->bytes + 322), "Office");
  EXPECT_STREQ(reinterpret_cast<const char*>(user->bytes + 322 + 3 * 161), "Envelopes");
  EXPECT_STREQ(reinterpret_cast<const char*>(user->bytes + 322 + 3 * 161 + 80), "LPT2:");
  EXPECT_STREQ(reinterpret_cast<const char*>(user->bytes + 1152 + 2 * 128), "LPT2:");
  // Kind 3 reads the colour at index 2, the same mapping the port slots use.
  EXPECT_EQ(PrintColourOf(user->user, 3), 0x00FF8040u);
  EXPECT_EQ(PrintColourOf(user->user, 1), PrintColourOf(user->user, 2)) << "both label kinds share a colour";
}

TEST(PrinterRecordTest, PortSlotsFillFromTheSetting) {
  auto user = std::make_unique<UserRecord>();
  std::memset(user.get(), 0, sizeof *user);
  // Kinds 1 and 2 share slot 1, so there are three slots for four kinds.
  const int expectedSlot[] = {0, 1, 1, 2};
  for (int kind = 0; kind < kPrintKindCount; ++kind) EXPECT_EQ(PortSlotOfKind(kind), expectedSlot[kind]);
  CopyTextField(user->printers[2].port, sizeof user->printers[2].port, "COM1:");
  // Reading the port can change the record: an empty slot is filled from the setting of the kind
  // asked for.
  EXPECT_EQ(GetPrinterPort(*user, 2), "COM1:");
  EXPECT_STREQ(user->ports[1], "COM1:") << "the empty slot took the setting's port";
  CopyTextField(user->printers[1].port, sizeof user->printers[1].port, "LPT1:");
  // Kind 1 uses the slot that kind 2 has just filled, so the order of the two calls decides which
  // port both get.
  EXPECT_EQ(GetPrinterPort(*user, 1), "COM1:") << "a filled slot wins over the setting";
  // A port field with no terminator is read within its eleven bytes.
  std::memset(user->printers[0].port, 'P', sizeof user->printers[0].port);
  // A read that ran on from the port into these bytes would give a string longer than eleven. Slot
  // 0 is still empty, so the port really comes from the setting.
  std::memset(user->printers[0].fontFace, 'F', sizeof user->printers[0].fontFace);
  EXPECT_EQ(GetPrinterPort(*user, 0), std::string(11, 'P'));
}

TEST_F(PrintingTest, DefaultAndInstalledPrinters) {
  std::string device, port, driver;
  ASSERT_EQ(FindDefaultPrinter(&device, &port, &driver), 1);
  EXPECT_EQ(device, "Office");
  EXPECT_EQ(port, "Room 2");
  EXPECT_EQ(driver, "Laser 5");
  // Each output may be null, so the call also serves as a plain question whether there is a
  // default printer.
  EXPECT_EQ(FindDefaultPrinter(nullptr, nullptr, nullptr), 1);
  EXPECT_TRUE(IsPrinterInstalled("Labels"));
  EXPECT_FALSE(IsPrinterInstalled("Gone"));
  EXPECT_FALSE(IsPrinterInstalled(""));
  // The printer stays installed and only loses its default mark; no other printer is taken in its
  // place.
  printers.installed[0].isDefault = false;
  EXPECT_EQ(FindDefaultPrinter(&device, nullptr, nullptr), 0);
}

TEST(PaperSourceTest, BinCodesRoundTrip) {
  for (int16_t code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15})
    EXPECT_EQ(BinCodeOfPaperSource(PaperSourceOfBinCode(code)), code);
  // A source that has no bin code gives 0.
  EXPECT_EQ(BinCodeOfPaperSource(QPrinter::CustomSource), 0);
}

// A new folder's first user prints on the default printer through its port, in
// Arial where it can be scaled, and lists and reports print across the page.
TEST_F(PrintingTest, NewFolderTakesTheDefaultPrinter) {
  // Has to be set before the users file is opened, since opening it in a new folder makes the
  // first user from what this function reports. It is taken out again once that user's record has
  // been read.
  SetDefaultPrinterSeam(QueryDefaultPrinterSettings);
  DefaultPrinterInfo info;
  ASSERT_TRUE(GetDefaultPrinterInfo(&info));
  EXPECT_STREQ(info.device, "Office");
  EXPECT_STREQ(info.port, "Room 2");
  EXPECT_TRUE(info.hasDriver);
  EXPECT_GT(FieldValue(info.fontPoints), 0);

  ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
  auto record = std::make_unique<UserFileRecord>();
  ASSERT_EQ(GetUserFileRecord(kUsersFile, MasterUserName, kUserRecordKind, 0, record.get()), 0);
  SetDefaultPrinterSeam(nullptr);
  const UserRecord& master = record->user;
  for (int kind = 0; kind < kPrintKindCount; ++kind) {
    EXPECT_STREQ(master.printers[kind].device, "Office") << kind;
    EXPECT_STREQ(master.printers[kind].port, "Room 2") << kind;
    EXPECT_GT(FieldValue(master.printers[kind].fontPoints), 0) << kind;
  }
  // All the port slots are filled at once, not only when a port is first asked for.
  for (const auto& slot : master.ports) EXPECT_STREQ(slot, "Room 2");
  EXPECT_EQ(FieldValue(master.printers[0].landscape), 1);
  EXPECT_EQ(FieldValue(master.printers[3].landscape), 0);
  // Whether Arial can be scaled depends on the fonts of the machine, so face and size are checked
  // only where it can.
  if (info.hasScalableArial) {
    EXPECT_STREQ(master.printers[0].fontFace, "Arial");
    EXPECT_EQ(FieldValue(master.printers[2].fontPoints), 8);
  }
  CloseDataFile(kUsersFile, MainFileTable());
}

}  // namespace
