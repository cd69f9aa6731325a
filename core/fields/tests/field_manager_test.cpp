/*
 * Runs the dialog field manager against a sample dialog whose fields carry tags for limits,
 * ranges, protection and lookups. Some tests call the manager directly; others set texts, press
 * keys and move the focus, then read the controls. Validation answers at once, but its message box
 * and the return of the focus arrive through the queue, so RunQueue comes before those checks. OK
 * validates the fields and stores them into the attached values. The last tests check the lookup
 * text and placement helpers without a dialog.
 */
#include "core/fields/field_manager.h"
#include "core/fields/field_sampler.h"
#include "core/fields/lookup_fields.h"
#include "core/fields/tests/plain_sampler_fixture.h"
#include "core/fields/tests/widget_support.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

class PlainDialogTest : public PlainSamplerTest {};

TEST_F(PlainDialogTest, TheFieldListGivesLimitsTagsAndProtection) {
  EXPECT_EQ(GetDialogFieldLimit(dialog, 101), 5);
  EXPECT_EQ(Edit(101)->maxLength(), 5);
  // "@LIMIT" on a check box is stored nowhere.
  EXPECT_EQ(GetDialogFieldLimit(dialog, 108), kDefaultFieldLimit);
  EXPECT_TRUE(IsDialogFieldProtected(dialog, 102));
  EXPECT_FALSE(IsDialogFieldProtected(dialog, 101));
  // Ids the list does not hold.
  EXPECT_EQ(FindDialogFieldIndex(dialog, 999), -1);
  // An unknown id gives -1, not the default limit, so it can be told from a field without a limit
  // tag. It also counts as protected.
  EXPECT_EQ(GetDialogFieldLimit(dialog, 999), -1);
  EXPECT_TRUE(IsDialogFieldProtected(dialog, 999));
  EXPECT_EQ(GetDialogFieldState(dialog, 999), 1);
  EXPECT_EQ(GetDialogFieldData(dialog, 999), nullptr);

  char shortTag[8];
  // Seven characters plus the terminator fill the eight bytes exactly; the return value is the
  // number copied.
  EXPECT_EQ(GetDialogFieldTag(dialog, 101, shortTag, 7), 7);
  EXPECT_STREQ(shortTag, "@LIMIT(");
  EXPECT_EQ(GetFieldDecimals(dialog, 104), 2);
  double lo = 0, hi = 0;
  // 0 means a range was found and 1 that the field has none.
  EXPECT_EQ(GetFieldRange(dialog, 105, &lo, &hi), 0);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 10);
  EXPECT_EQ(GetFieldRange(dialog, 101, &lo, &hi), 1);

  // Message 2033 copies at most the field's limit.
  SendMessage(HWND(Edit(101)), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ABCDEFG"));
  char code[16] = "";
  SendMessage(HWND(Edit(101)), WM_FIELD_GET_VALUE, 0, reinterpret_cast<LPARAM>(code));
  EXPECT_STREQ(code, "ABCDE");
  // The answer is the state before the call, so the pair also leaves the field unprotected again.
  EXPECT_EQ(SetDialogFieldProtected(dialog, 101, 1), 0);
  EXPECT_EQ(SetDialogFieldProtected(dialog, 101, 0), 1);
}

// A field without a limit of its own was read cut to the default limit while its
// control took any length, and a limit set later never reached the control: the
// user could not see where the text would be cut.
TEST_F(PlainDialogTest, EveryTextFieldStopsTakingCharactersWhereItsValueIsCut) {
  // Field 102 has no limit tag and must still stop at the default, the length at which its value
  // is read.
  const struct {
    int id;
    int limit;
  } kCases[] = {{101, 5}, {102, kDefaultFieldLimit}, {106, 21}};
  for (const auto& c : kCases) {
    EXPECT_EQ(GetDialogFieldLimit(dialog, c.id), c.limit) << c.id;
    EXPECT_EQ(Edit(c.id)->maxLength(), c.limit) << c.id;
  }
  SetDialogFieldLimit(dialog, 101, 3);
  EXPECT_EQ(Edit(101)->maxLength(), 3) << "a limit set later reaches the control";
}

TEST_F(PlainDialogTest, AProtectedFieldPassesTheFocusOnInTheDirectionOfTravel) {
  Focus(101);
  Press(Qt::Key_Tab);
  // Past the protected reference the focus lands on the city, covered by its combo.
  EXPECT_EQ(GetFocusedLookupEdit(), GetDlgItem(dialog, 103));
  // Travelling backwards must skip protected field 102 as well; a skip that always went forward
  // would return the focus to the city.
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  RunQueue();
  EXPECT_EQ(QApplication::focusWidget(), Edit(101));
}

TEST_F(PlainDialogTest, AFailingFieldAnswers2030AndShowsItsMessageBy2031) {
  Edit(104)->setText("200000");
  // The answer 1 comes at once; the box appears when the queue runs.
  EXPECT_EQ(SendMessage(HWND(Edit(104)), WM_FIELD_VALIDATE, 0, 0), 1);
  RunQueue();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Enter a value from 0.00 to 100,000.00.");
  // OK stops at the first failing field: one more message, the dialog stays.
  SendCommand(dialog, IDOK, BN_CLICKED, HWND());
  RunQueue();
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(dialog.widget()->isVisible());

  Edit(104)->setText("1234.5");
  EXPECT_EQ(SendMessage(HWND(Edit(104)), WM_FIELD_VALIDATE, 0, 0), 0);
  EXPECT_EQ(Edit(104)->text(), "1,234.50") << "a valid number is shown with separators";
}

TEST_F(PlainDialogTest, LeavingAFieldChecksItAndBringsTheFocusBack) {
  Focus(105);
  Edit(105)->setText("11");
  Focus(106);
  // The complaint and the return of the focus wait in the queue; without this the focus would
  // still be on field 106.
  RunQueue();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Enter a value from 1 to 10.");
  EXPECT_EQ(QApplication::focusWidget(), Edit(105));
}

TEST_F(PlainDialogTest, NumberKeysAreFiltered) {
  Focus(104);
  Edit(104)->clear();
  // The a and the second point are dropped one by one, and the keys after them still get through.
  Type("12a.5.");
  EXPECT_EQ(Edit(104)->text(), "12.5") << "a letter and a second decimal point are refused";
  Press(Qt::Key_Minus, Qt::NoModifier, "-");
  Press(Qt::Key_Minus, Qt::NoModifier, "-");
  EXPECT_EQ(Edit(104)->text().count('-'), 1);
}

// Regression: the number key filter swallowed Tab, so the focus never left the field.
TEST_F(PlainDialogTest, TabLeavesANumberField) {
  Focus(104);
  Edit(104)->clear();
  Type("12");
  // The event carries a tab character as text, which is what the number filter sees.
  Press(Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_EQ(QApplication::focusWidget(), Edit(105));
  // Leaving the field also formats it, here with the two decimals of its tag.
  EXPECT_EQ(Edit(104)->text(), "12.00");
}

TEST_F(PlainDialogTest, PhoneFieldsAreLaidIntoTheMaskWhenLeft) {
  Focus(106);
  Edit(106)->setText("5551234567");
  // The ten digits stay bare while typing; the mask is applied when the focus leaves.
  Focus(101);
  EXPECT_EQ(Edit(106)->text(), "(555) 123-4567");
}

TEST_F(PlainDialogTest, DateFieldsStepAndRefuseWhatIsNoDate) {
  Focus(107);
  // The steps build on each other: 31 January is cut to 29 February 2000, a year back cuts it to
  // 28 February 1999, and the next day is 1 March. Each step rewrites the short date in long form.
  Edit(107)->setText("1/31/2000");
  Press(Qt::Key_PageDown);
  EXPECT_EQ(Edit(107)->text(), "February 29, 2000");
  Press(Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(Edit(107)->text(), "February 28, 1999");
  Press(Qt::Key_Down);
  char march[kDateTextSize];
  FormatLongDate(CalendarDate{1999, 3, 1}, march);
  EXPECT_EQ(Edit(107)->text().toStdString(), march);

  Edit(107)->setText("2/30/2001");
  EXPECT_EQ(SendMessage(HWND(Edit(107)), WM_FIELD_VALIDATE, 0, 0), 1);
  RunQueue();
  // back() on an empty vector is undefined, hence the hard stop.
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, "This is not a valid date.");
  EXPECT_EQ(Edit(107)->text(), "2/30/2001") << "the typed text stays for the user to mend";
}

TEST_F(PlainDialogTest, OkStoresTheFieldsIntoTheAttachedValues) {
  Edit(101)->setText("AB");
  Edit(104)->setText("42");
  Edit(107)->setText("3/4/05");
  // No field may fail here, since a failing one would put up a box and keep the values from being
  // checked.
  SendCommand(dialog, IDOK, BN_CLICKED, HWND());
  RunQueue();
  EXPECT_TRUE(boxes.empty());
  EXPECT_STREQ(values.code, "AB");
  EXPECT_EQ(values.amount, 42);
  EXPECT_EQ(values.date.year, 2005);
  EXPECT_EQ(values.date.month, 3);
  EXPECT_EQ(values.date.day, 4);
}

TEST_F(PlainDialogTest, ALookupTagWithoutAListOpensNothing) {
  bool scrollBar = true;
  // Number 12 gives key 60012, so the key is 60000 more than the number. 5536 would make 65536,
  // whose low 16 bits are 0, and 0 means no list. The flag starts true to show that the second
  // number clears it.
  EXPECT_EQ(LookupListKeyOfTag("@WQXLOOKUP(5536,0)", &scrollBar), 0);
  EXPECT_FALSE(scrollBar);
  EXPECT_EQ(LookupListKeyOfTag("@WQXLOOKUP(12,1)", &scrollBar), 60012);
  EXPECT_TRUE(scrollBar);
  EXPECT_EQ(LookupListKeyOfTag("@WQOWNERS"), kOwnersListKey);

  SetDialogFieldTag(dialog, 103, "@WQXLOOKUP(5536,0)");
  const HWND city = GetDlgItem(dialog, 103);
  EXPECT_EQ(OpenLookupListPopUp(dialog, 0, city, MAKELPARAM(WM_KEYDOWN, VK_INSERT), dialog), 0);
  EXPECT_FALSE(GetLookupPopUpWindow());
  SetDialogFieldTag(dialog, 103, "@WQXLOOKUP(12,0) @MULT_LINE_EDIT");
  EXPECT_EQ(IsLookupField(city, 0), 0) << "a multi-line edit is never covered by a combo";
}

TEST_F(PlainDialogTest, TheLookupComboTakesTheListSpellingAndCompletesTypedText) {
  Focus(103);
  const HWND combo = GetDlgItem(dialog, kLookupComboId);
  ASSERT_TRUE(combo);
  auto* box = qobject_cast<QComboBox*>(combo.widget());
  // The items are added by hand, in an order that puts New York before Newark, so that the
  // completion has a definite first match.
  for (const char* item : {"New York", "Newark", "Boston"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SetWindowText(combo, "");  // as FillLookupCombo leaves it: the field's text

  // With "@AUTOFILL" typing "Ne" shows the first item that begins so, its added part
  // selected; Backspace removes the completion and does not complete again.
  Type("Ne");
  EXPECT_EQ(box->currentText(), "New York");
  EXPECT_EQ(box->lineEdit()->selectedText(), "w York");
  Press(Qt::Key_Backspace);
  EXPECT_EQ(box->currentText(), "Ne");

  // Setting the text directly skips the typing path, so nothing is completed; the list's spelling
  // is taken when the focus leaves.
  box->setEditText("new york");
  Focus(104);
  EXPECT_EQ(Edit(103)->text(), "New York");
  EXPECT_FALSE(GetDlgItem(dialog, kLookupComboId)) << "the combo is gone once the focus left";
}

TEST_F(PlainDialogTest, AutomaticCapitalsApplyToAFieldThatWasEmpty) {
  Focus(103);
  // The combo holds no items here, so no list spelling can replace the text before the capitals
  // are set.
  qobject_cast<QComboBox*>(GetDlgItem(dialog, kLookupComboId).widget())->setEditText("new york city");
  Focus(104);
  EXPECT_EQ(Edit(103)->text(), "New York City");
  // A text with a capital letter is left as typed.
  Focus(103);
  qobject_cast<QComboBox*>(GetDlgItem(dialog, kLookupComboId).widget())->setEditText("san Jose");
  Focus(104);
  EXPECT_EQ(Edit(103)->text(), "san Jose");
}

// Letter case is ignored in the search, but an item spelled exactly as typed wins over an earlier
// one that differs in case. Without an exact match the first item that fits is used, and a text
// not in the list stays as typed.
TEST(LookupTexts, TheListSpellingWinsUnlessBothAreStored) {
  struct Case {
    std::vector<std::string> items;
    const char* typed;
    const char* written;
  } const cases[] = {
      {{"Boston", "New York"}, "new york", "New York"},
      {{"new york", "New York"}, "new york", "new york"},
      {{"NEW YORK", "New York"}, "new york", "NEW YORK"},
      {{"Boston"}, "new york", "new york"},
      {{}, "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveLookupText(c.items, c.typed), c.written) << c.typed;
}

// The match ignores case and follows list order; an empty text matches nothing, or it would
// complete to the first item.
TEST(LookupTexts, AutoFillFindsTheFirstItemThatBeginsWithTheText) {
  const std::vector<std::string> items = {"Boston", "New York", "Newark"};
  EXPECT_EQ(FindAutoFillItem(items, "ne", false), 1);
  EXPECT_EQ(FindAutoFillItem(items, "Newa", false), 2);
  EXPECT_EQ(FindAutoFillItem(items, "x", false), -1);
  EXPECT_EQ(FindAutoFillItem(items, "", false), -1);
  std::string text = "new york";
  EXPECT_TRUE(CapitalizeWordsText(&text));
  EXPECT_EQ(text, "New York");
  text = "new York";
  // One capital anywhere is enough to leave the text alone and answer false.
  EXPECT_FALSE(CapitalizeWordsText(&text));
}

TEST(LookupTexts, ThePopUpOpensAboveTheFieldNearTheBottomOfTheScreen) {
  const QRect screen(0, 0, 800, 600);
  // Below the field the list overlaps its last pixel row: 100 + 20 - 1 = 119. In the second case
  // 569 + 80 would pass 600, so it goes above, at 550 - 80 = 470.
  EXPECT_EQ(PlaceLookupPopUp(QRect(10, 100, 120, 20), 120, 80, screen), QRect(10, 119, 120, 80));
  EXPECT_EQ(PlaceLookupPopUp(QRect(10, 550, 120, 20), 136, 80, screen), QRect(10, 470, 136, 80));
}

}  // namespace
