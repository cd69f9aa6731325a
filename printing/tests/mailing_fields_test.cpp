// User-defined fields in the field line of labels and envelopes, and the
// bar-code digits a user-defined field holds, drawn as bars on the page.

#include "printing/tests/report_fixture.h"

#include "printing/labels.h"
#include "printing/mailing_address.h"
#include "printing/postnet_bars.h"

#include <QImage>
#include <QPainter>

namespace {

using reports_test::ReportsTest;

class MailingFieldsTest : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    if (HasFatalFailure()) return;
    // Beside the fixture's text field 1 "Region" (North for ACME): a table field
    // with two values chosen, a number, a date, a private field of another user,
    // and the field that holds the bar-code digits.
    AddDefinition(2, 0, "Colour", 0);
    AddDefinition(2, 2, "Red", 0);
    AddDefinition(2, 3, "Blue", 0);
    AddValue("ACME", 0, 2, 3, [](FieldValueRecord&) {});
    AddValue("ACME", 0, 2, 2, [](FieldValueRecord&) {});
    AddDefinition(3, 0, "Budget", (2 << 8) | 2);
    AddValue("ACME", 0, 3, 0, [](FieldValueRecord& v) { v.numberValue = 1500.25; });
    AddDefinition(4, 0, "Founded", 1 << 8);
    AddValue("ACME", 0, 4, 0, [](FieldValueRecord& v) { v.dateMemory = {2001, 7, 4}; });
    AddDefinition(5, 0, "Secret", (3 << 8) | 20, "BOB");
    AddValue("ACME", 0, 5, 0, [](FieldValueRecord& v) { CopyTextField(v.textValue, sizeof v.textValue, "hidden"); });
    AddDefinition(6, 0, "ZIP+4", (3 << 8) | 20);
    AddValue("ACME", 0, 6, 0,
             [](FieldValueRecord& v) { CopyTextField(v.textValue, sizeof v.textValue, "12345-6789-01"); });
    ASSERT_EQ(ReadEntry("ACME", 0), 0);
  }

  void AddDefinition(uint16_t field, uint16_t sub, const char* name, uint16_t format, const char* owner = "") {
    DefinitionRecord d;
    InitDefinitionRecord(&d);
    d.kind = sub ? kTableValueDefinition : kFieldDefinition;
    d.fieldNumber = field;
    d.subNumber = sub;
    d.valueFormat = format;
    d.appliesTo = 7;
    if (*owner) {
      d.privateFlag = 1;
      CopyTextField(d.owner, sizeof d.owner, owner);
    }
    CopyTextField(d.name, sizeof d.name, name);
    uint32_t length = kDefinitionRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kDefinitionFile, &d, &length, key, 0, Main()), 0);
  }
  void AddValue(const char* id, uint16_t contact, uint16_t field, uint16_t sub,
                const std::function<void(FieldValueRecord&)>& fill) {
    FieldValueRecord v;
    InitFieldValueRecord(kNoFieldValue, &v);
    v.entry = MakeEntryKey(id, contact);
    v.fieldNumber = field;
    v.subNumber = sub;
    fill(v);
    uint32_t length = kFieldValueRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kFieldValueFile, &v, &length, key, 0, Main()), 0);
  }
  int ReadEntry(const char* id, uint16_t contact) { return ReadEntryRecord(rm::kGetEqual, id, contact, &EntryBuffer); }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; const char* line = GetMailingAddressLine(i); ++i) lines.emplace_back(line);
    return lines;
  }
};

}  // namespace

// The field line shows a user-defined field by its code: every value of a table
// field, the others by their type; fields the user may not see stay empty.
TEST_F(MailingFieldsTest, TheFieldLineShowsUserDefinedFields) {
  struct Case {
    uint32_t code;
    const char* text;
  } cases[] = {
      {UserFieldCode(1, (3 << 8) | 40), "North"},
      {UserFieldCode(1, (3 << 8) | 3), "Nor"},  // cut to the code's length
      {UserFieldCode(2, 0), "Red, Blue"},
      {UserFieldCode(3, (2 << 8) | 2), "1,500.25"},
      {UserFieldCode(4, 1 << 8), "4/7/2001"},
      {UserFieldCode(77, (3 << 8) | 20), ""},  // no such field
  };
  for (const Case& c : cases) {
    MailingAddressOptions o;
    o.fieldCode = c.code;
    ASSERT_EQ(BuildMailingAddress(nullptr, false, "", o), 0);
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    if (*c.text) EXPECT_EQ(lines[0], c.text) << (c.code >> 16);
    else EXPECT_EQ(lines[0], "Acme Tools") << "no field line for field " << (c.code >> 16);
  }
  // With security on, a field private to another user shows nothing to a user
  // who may not see others' private records.
  SecurityOn = 1;
  rights[kAddressBookRightsWord] = 0x1;
  MailingAddressOptions o;
  o.fieldCode = UserFieldCode(5, (3 << 8) | 20);
  ASSERT_EQ(BuildMailingAddress(nullptr, false, "", o), 0);
  EXPECT_EQ(Lines().at(0), "Acme Tools");
  SecurityOn = 0;
  // Values are for a user who may open the user-defined fields only.
  rights[kCategoriesRightsWord] = 0;
  o.fieldCode = UserFieldCode(1, (3 << 8) | 40);
  ASSERT_EQ(BuildMailingAddress(nullptr, false, "", o), 0);
  EXPECT_EQ(Lines().at(0), "Acme Tools");
  FreeMailingAddressLines();
}

// The bar code takes the full digits (ZIP+4 and delivery point) of the field the
// settings name, and the label shows them as bars above the address.
TEST_F(MailingFieldsTest, TheBarcodeTakesTheDigitsOfItsFieldAndIsDrawnAsBars) {
  MailingAddressOptions o;
  o.barcode = true;
  ASSERT_EQ(BuildMailingAddress(nullptr, false, "", o), 0);
  ASSERT_EQ(MailingAddressBarcodeRow(), 0);
  EXPECT_EQ(Lines().at(0), "s123456789014s");

  QImage page(1200, 400, QImage::Format_RGB32);
  page.setDotsPerMeterX(11811);  // 300 dpi
  page.setDotsPerMeterY(11811);
  page.fill(Qt::white);
  QFont font("Arial");
  font.setPointSize(10);
  const QRect box(20, 20, 1100, 360);
  {
    QPainter painter(&page);
    PrintDc dc{&painter, &page};
    ASSERT_EQ(PrintAddressLines(&dc, box, kPrintKindLabels, font), 0);
  }
  const PostnetMetrics m = PostnetMetricsFor(300, 300);
  int bars = 0;
  for (int x = box.left(); x < box.right(); ++x)
    bars += qGray(page.pixel(x, box.top() + m.fullHeight - 1)) < 128 &&
            qGray(page.pixel(x - 1, box.top() + m.fullHeight - 1)) >= 128;
  EXPECT_EQ(bars, 62);
  // The name comes below the bars' line, not over them.
  bool textBelow = false;
  for (int y = box.top() + PostnetLineHeight(300); y < box.top() + PostnetLineHeight(300) + 60 && !textBelow; ++y)
    for (int x = box.left(); x < box.left() + 300 && !textBelow; ++x) textBelow = qGray(page.pixel(x, y)) < 128;
  EXPECT_TRUE(textBelow);
  for (int y = box.top() + m.fullHeight; y < box.top() + PostnetLineHeight(300) - 1; ++y)
    for (int x = box.left(); x < box.right(); ++x)
      ASSERT_GE(qGray(page.pixel(x, y)), 128) << "ink in the gap under the bars at " << x << "," << y;
  FreeMailingAddressLines();
}

// Regression: reading an entry's values appended them to the list being printed
// and then freed that list with them; the program fell over on its next look at
// the list.
TEST_F(MailingFieldsTest, AFieldLineLeavesTheListBeingPrintedAsItWas) {
  ASSERT_TRUE(PushItemList());
  ResetItemList();
  ASSERT_NE(AppendItem("ACME", nullptr), nullptr);
  MailingAddressOptions o;
  o.fieldCode = UserFieldCode(2, 0);
  ASSERT_EQ(BuildMailingAddress(nullptr, false, "", o), 0);
  EXPECT_EQ(Lines().at(0), "Red, Blue");
  ASSERT_EQ(GetItemCount(), 1);
  EXPECT_STREQ(GetFirstItem()->name, "ACME");
  FreeItemList();
  PopItemList();
  FreeMailingAddressLines();
}
