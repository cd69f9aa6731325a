// The Formatting bar and the list font and colour commands on the active data
// window's list, the Calendar's own appearance standing in for its views without
// a list.

#include "core/event_sounds.h"
#include "core/fields/list_appearance.h"
#include "core/fields/list_appearance_seams.h"
#include "core/main_frame_seams.h"
#include "core/tests/registry_fixture.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/command_target.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/window_messages.h"
#include "toolbars/bar_profile.h"
#include "toolbars/format_bar.h"
#include "toolbars/list_font_commands.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A data view: a window whose first child is its list.
struct DataView {
  explicit DataView(int listId) {
    widget.resize(300, 200);
    RegisterListWindowClasses();
    // The reset before and after the creation keeps item list settings from passing between this
    // view and the next one made.
    ResetItemList();
    ListWindowCreation creation;
    creation.columnCount = 1;
    creation.controlId = listId;
    list = CreateListWindow(HWND(&widget), creation);
    ResetItemList();
  }
  // The list is created as a child of this widget, so its handle is of use only while the widget
  // lives.
  QWidget widget;
  HWND list;
};

std::string FaceOf(HWND list) {
  char face[40] = {};
  // For the face, the value passed in is itself the address of a buffer that the call fills. The
  // buffer starts zeroed, so it reads as an empty string if nothing is written.
  std::intptr_t buffer = reinterpret_cast<std::intptr_t>(face);
  GetListWindowProperty(list, kPropertyFace, 0, &buffer);
  return face;
}

// Numeric properties are written straight into the value, unlike the face. It stays 0 if the call
// writes nothing.
std::intptr_t NumberOf(HWND list, int property) {
  std::intptr_t value = 0;
  GetListWindowProperty(list, property, 0, &value);
  return value;
}

// Returns an empty string on a machine without a scalable font; the tests assert on that before
// they use the name.
std::string ScalableFace() {
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::isSmoothlyScalable(family)) return family.toStdString();
  return {};
}

// The main frame, the window table and the list appearance as the program wires
// them, with an Address Book and a Notes window open (the Address Book active) and
// the Calendar's appearance recorded.
class ActiveListTest : public RegistryFixture {
 protected:
  void SetUp() override {
    RegistryFixture::SetUp();
    SetMainFrameWindowSource([this] { return HWND(&frame_); });
    ClearWindowTable();
    SetWindowTableSlot(kKindAddressBook, HWND(&addressBook_.widget));
    SetWindowTableSlot(kKindNotes, HWND(&notes_.widget));
    active_ = HWND(&addressBook_.widget);
    // The window is looked up at each call, so a test switches views by assigning active_, even
    // after the bar has been made.
    GetFrameworkSeams().activeDataView = [this] { return active_; };
    ListAppearanceSeams seams;
    seams.setListProperty = [](HWND list, int property, int defaults, std::intptr_t value, int redraw) {
      return SetListWindowProperty(list, property, defaults, value, redraw);
    };
    // Callers of this seam expect a pointer to the face text, while the list copies the text into
    // a buffer handed to it. The two ways are bridged here; other properties pass straight
    // through.
    seams.getListProperty = [](HWND list, int property, std::intptr_t* value) {
      if (property != kPropertyFace) return GetListWindowProperty(list, property, 0, value);
      // Static, because the pointer to it is used after this function has returned. The next face
      // read overwrites it, so a caller has to copy a text it wants to keep.
      static char face[40];
      std::intptr_t buffer = reinterpret_cast<std::intptr_t>(face);
      if (!GetListWindowProperty(list, property, 0, &buffer)) return 0;
      *value = buffer;
      return 1;
    };
    // Plays the Calendar's own appearance: numbers go into the map and the face into a string of
    // its own, with 0 as its entry in the map.
    seams.setCalendarAppearance = [this](int property, int, std::intptr_t value, int) {
      calendar_[property] = property == kPropertyFace ? 0 : value;
      // The text is copied, since the pointer belongs to the caller and need not outlive the call.
      if (property == kPropertyFace) calendarFace_ = reinterpret_cast<const char*>(value);
      return 1;
    };
    // A number that was never set reads as 0, because the map adds a missing entry on access.
    seams.getCalendarAppearance = [this](int property, std::intptr_t* value) {
      *value = property == kPropertyFace ? reinterpret_cast<std::intptr_t>(calendarFace_.c_str()) : calendar_[property];
      return 1;
    };
    seams.calendarView = [this] { return calendarView_; };
    seams.listWindowOfKind = [](int kind) { return GetKindListWindow(kind); };
    SetListAppearanceSeams(std::move(seams));
    beeps_ = 0;
    SetSoundOutput({nullptr, [this] { ++beeps_; }});
  }
  // The seams and the sound output capture the fixture, so they are cleared here, before its
  // members are destroyed. The base fixture is taken down last, in the reverse order of SetUp.
  void TearDown() override {
    SetSoundOutput({});
    SetListAppearanceSeams({});
    GetFrameworkSeams().activeDataView = nullptr;
    ClearWindowTable();
    SetMainFrameWindowSource(nullptr);
    RegistryFixture::TearDown();
  }

  // The Calendar active in a view: its window shows no list in the monthly and
  // two-month views.
  void ActivateCalendar(int view) {
    // The view, the window table slot and the active window are set together: the first tells
    // which view is shown, the other two make the Calendar the window that commands go to.
    calendarView_ = view;
    SetWindowTableSlot(kKindCalendar, HWND(&calendarWindow_));
    active_ = HWND(&calendarWindow_);
  }

  QWidget frame_;
  // Built with the fixture object, so both lists already exist when SetUp enters them in the
  // window table.
  DataView addressBook_{10010}, notes_{10052};
  QWidget calendarWindow_;
  HWND active_;
  int calendarView_ = 0;
  std::map<int, std::intptr_t> calendar_;
  std::string calendarFace_ = "Calendar Face";
  int beeps_ = 0;
};

// ---- The Formatting bar --------------------------------------------------------------------

class FormatBarTest : public ActiveListTest {
 protected:
  // The bar comes after the base SetUp, because attaching it to a target reads the active view and
  // its list through the seams set there.
  void SetUp() override {
    ActiveListTest::SetUp();
    bar_ = std::make_unique<FormatBar>();
    bar_->ApplySizeCode(kSizeStandard);
    ASSERT_EQ(bar_->InitControls(), 1);
    bar_->AttachTarget(0);
  }
  // The bar goes first, while the seams and the window table it works with are still in place.
  void TearDown() override {
    bar_.reset();
    ActiveListTest::TearDown();
  }
  void ChooseFace(const std::string& face) {
    QComboBox* combo = bar_->FaceCombo();
    // A face that the box does not offer gives index -1, which clears the selection instead of
    // choosing something. Setting the index does not send the face by itself here; the next call
    // applies it.
    combo->setCurrentIndex(combo->findText(QString::fromStdString(face)));
    bar_->ApplyFromControls(FormatBar::Part::kFace, false);
  }
  // The text is put into the box and then confirmed as with the Enter key, the step that reads it
  // and sends the size.
  void TypeSize(const std::string& text) {
    SetWindowText(HWND(bar_->SizeCombo()), text);
    bar_->OnSizeEnter();
  }
  std::unique_ptr<FormatBar> bar_;
};

TEST_F(FormatBarTest, FaceSizeAndStyleReachTheActiveList) {
  const std::string face = ScalableFace();
  ASSERT_FALSE(face.empty()) << "the machine has no scalable font";
  ChooseFace(face);
  EXPECT_EQ(FaceOf(addressBook_.list), face);
  TypeSize("14");
  EXPECT_EQ(NumberOf(addressBook_.list, kPropertySize), 14);

  const std::pair<unsigned, int> styles[] = {{kBoldCommand, 1}, {kItalicCommand, 2}, {kUnderlineCommand, 4}};
  // Starts from the style the list already has, so the test does not depend on the default font
  // being plain.
  int expected = NumberOf(addressBook_.list, kPropertyStyle);
  for (const auto& [command, bit] : styles) {
    bar_->OnFormatCommand(command);
    // Each command toggles one bit and leaves the others alone. From a plain style the expected
    // values are 1, then 3, then 7.
    expected ^= bit;
    EXPECT_EQ(NumberOf(addressBook_.list, kPropertyStyle), expected) << command;
    EXPECT_EQ(bar_->IsButtonPressed(command), (expected & bit) != 0) << command;
  }
  EXPECT_NE(NumberOf(notes_.list, kPropertySize), 14) << "the Notes list keeps its size";
}

TEST_F(FormatBarTest, TheBarShowsTheListItIsAttachedTo) {
  const std::string face = ScalableFace();
  ASSERT_FALSE(face.empty());
  const std::string faceText = face;
  SetListWindowProperty(notes_.list, kPropertyFace, 0, reinterpret_cast<std::intptr_t>(faceText.c_str()), 0);
  SetListWindowProperty(notes_.list, kPropertySize, 0, 13, 0);
  // 5 is 1 + 4, bold and underlined without italic, so the checks below see buttons in both
  // states.
  SetListWindowProperty(notes_.list, kPropertyStyle, 0, 5, 0);
  active_ = HWND(&notes_.widget);
  // Changing the active view does not redraw the bar by itself in this test; this call makes it
  // read the Notes list.
  bar_->UpdateFromTarget();
  EXPECT_EQ(bar_->FaceCombo()->currentText().toStdString(), face);
  EXPECT_EQ(bar_->SizeCombo()->currentText().trimmed(), "13");
  EXPECT_TRUE(bar_->IsBold());
  EXPECT_FALSE(bar_->IsItalic());
  EXPECT_TRUE(bar_->IsButtonPressed(kUnderlineCommand));
  EXPECT_EQ(bar_->TargetKind(), kKindNotes);

  bar_->AttachTarget(-1);
  EXPECT_FALSE(bar_->FaceCombo()->isEnabled()) << "without a data view the boxes rest";
  EXPECT_EQ(bar_->FaceCombo()->currentIndex(), -1);
}

struct TypedSizeCase {
  const char* typed;
  int sent;
  const char* shown;
};

// Text that gives no size of at least 1 is sent as 1. Longer text is cut twice: "123456" is read
// as 1234, which is sent, and the box then shows "123".
TEST_F(FormatBarTest, ATypedSizeIsReadWithinFourCharactersAndShownInThree) {
  const TypedSizeCase cases[] = {{"0", 1, "1"}, {"", 1, "1"}, {"-5", 1, "1"}, {"x", 1, "1"},
                                 {"12", 12, "12"}, {"1234", 1234, "123"}, {"123456", 1234, "123"}};
  for (const TypedSizeCase& c : cases) {
    TypeSize(c.typed);
    EXPECT_EQ(bar_->LastSize(), c.sent) << c.typed;
    // Both sides are cut to three characters, so this checks the beginning of the text and not its
    // full length.
    EXPECT_EQ(bar_->SizeCombo()->lineEdit()->text().trimmed().toStdString().substr(0, 3),
              std::string(c.shown).substr(0, 3))
        << c.typed;
  }
}

TEST_F(FormatBarTest, ALetterTypedIntoTheSizeBeepsAndStaysOut) {
  QLineEdit* edit = bar_->SizeCombo()->lineEdit();
  // The cursor is at the end after setText, so an accepted digit follows the 1. The letter is
  // dropped with one beep and the 2 goes in, giving "12".
  edit->setText("1");
  for (const auto& [key, text] : {std::pair{Qt::Key_A, QStringLiteral("a")}, std::pair{Qt::Key_2, QStringLiteral("2")}}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &press);
  }
  EXPECT_EQ(edit->text(), "12");
  EXPECT_EQ(beeps_, 1);
}

TEST_F(FormatBarTest, TheBoxesStayUsableWhateverTheButtonsAndTheSize) {
  // Fault guarded: the boxes lay on buttons without a command of their own; the
  // idle update disabled those buttons and the boxes with them, so that a click
  // or a typed size went past the boxes to the list.
  CCmdTarget noHandlers;
  bar_->show();
  for (int sizeCode : {kSizeStandard, kSizeExtraLarge, kSizeLarge}) {
    bar_->ApplySizeCode(sizeCode);
    // The target handles no command at all, which is the hardest case for the idle update: the
    // style buttons go grey, and the boxes must not follow them. It is repeated for each size,
    // since a change of size lays out the bar anew.
    bar_->OnUpdateCmdUI(&noHandlers, true);
    QApplication::processEvents();
    for (QComboBox* combo : {bar_->FaceCombo(), bar_->SizeCombo()}) {
      EXPECT_TRUE(combo->isEnabled()) << sizeCode;
      EXPECT_TRUE(combo->isVisibleTo(bar_.get())) << sizeCode;
      EXPECT_EQ(combo->parentWidget(), bar_.get()) << "an item of the bar's own row";
    }
  }
  EXPECT_FALSE(bar_->GetButtonAction(bar_->CommandToIndex(kBoldCommand))->isEnabled())
      << "the style buttons follow their handlers";
}

// The monthly view has no list window, so the face must go to the Calendar's own appearance. The
// Address Book list is compared as well, because it is still open and must not be taken instead.
TEST_F(FormatBarTest, TheCalendarsMonthViewTakesTheFaceAsItsOwn) {
  const std::string face = ScalableFace();
  ASSERT_FALSE(face.empty());
  const std::string before = FaceOf(addressBook_.list);
  ActivateCalendar(kCalendarMonthly);
  ChooseFace(face);
  EXPECT_EQ(calendarFace_, face);
  EXPECT_EQ(FaceOf(addressBook_.list), before);
  EXPECT_EQ(bar_->TargetKind(), kKindCalendar);
}

TEST(FormatBar, HiddenAfterAFirstStartShownOnceSavedVisible) {
  MemoryBarProfile profile;
  FormatBar bar;
  bar.LoadSettings(profile, "Toolbars");
  EXPECT_FALSE(bar.WantsVisible()) << "no saved section: a first start";

  // Writes by hand the layout of a profile with one bar: a count of 1 and a section numbered 0
  // that carries this bar's id. The visible state is then added by SaveSettings.
  profile.WriteInt("Toolbars-Summary", kBarCountValue, 1);
  profile.WriteInt("Toolbars-Bar0", kBarIdValue, static_cast<int>(kFormatBarId));
  bar.show();
  bar.SaveSettings(profile, "Toolbars");
  // A second bar object is used, so its wish to be visible can come from the profile alone and not
  // from the show() above.
  FormatBar again;
  again.LoadSettings(profile, "Toolbars");
  EXPECT_TRUE(again.WantsVisible());
}

// ---- The list font and colour commands -------------------------------------------------------

class FontAnswer : public CommonDialogSink {
 public:
  std::optional<FontChoice> AnswerFont(const FontDialogRequest& request) override {
    // The starting font is recorded before a cancel is considered, so a test can tell a dialog
    // that was cancelled from one that never opened.
    asked.push_back(request.initial);
    if (cancel) return std::nullopt;
    FontChoice font;
    font.faceName = face;
    // Size 11 with weight 700 and underline is what the tests below expect as "11,5": the style is
    // 1 for bold plus 4 for underline.
    font.pointSize = 11;
    font.weight = 700;
    font.underline = true;
    return font;
  }
  bool cancel = false;
  std::string face;
  std::vector<FontChoice> asked;
};

class ListFontTest : public ActiveListTest {
 protected:
  void SetUp() override {
    ActiveListTest::SetUp();
    previous_ = SetCommonDialogSink(&answer_);
    // A face the lists do not show yet, which they can show.
    for (const QString& family : QFontDatabase::families())
      if (family.toStdString() != FaceOf(addressBook_.list)) {
        answer_.face = family.toStdString();
        break;
      }
    // Fails early if each installed face is the one the list already shows, since a change of font
    // could not be noticed then.
    ASSERT_FALSE(answer_.face.empty());
  }
  void TearDown() override {
    SetCommonDialogSink(previous_);
    ActiveListTest::TearDown();
  }
  // Section is the number of a text that names the registry key, while text 2054 names the value.
  // A value that was never written reads as an empty string, which the tests use to show that
  // nothing was stored.
  std::string StoredFont(int section) {
    char stored[256] = {};
    // Each text is copied before the next is read: they share one buffer.
    const std::string subKey = GetText(section);
    const std::string value = GetText(2054);
    ReadRegistryString(kUserScope, subKey.c_str(), value.c_str(), "", stored, 254);
    return stored;
  }
  FontAnswer answer_;
  CommonDialogSink* previous_ = nullptr;
};

TEST_F(ListFontTest, TheFontOfTheActiveListOnly) {
  EXPECT_EQ(ChooseListFont(HWND(&frame_)), 1);
  EXPECT_EQ(FaceOf(addressBook_.list), answer_.face);
  EXPECT_EQ(NumberOf(addressBook_.list, kPropertySize), 11);
  EXPECT_EQ(NumberOf(addressBook_.list, kPropertyStyle), 1 | 4);
  EXPECT_NE(FaceOf(notes_.list), answer_.face);
  // The stored form is face, size and style, separated by commas. Section 2042 belongs to the
  // Address Book list, the active one here.
  EXPECT_EQ(StoredFont(2042), answer_.face + ",11,5");
  EXPECT_EQ(StoredFont(2048), "") << "the Notes list's section is not written";
}

TEST_F(ListFontTest, WithoutAnActiveDataWindowNothingIsAskedOrChanged) {
  // Fault guarded: the commands fell back to the first open list when no data
  // window was active, changing a list the user had not chosen.
  active_ = HWND();
  const std::string before = FaceOf(addressBook_.list);
  EXPECT_EQ(ChooseListFont(HWND(&frame_)), 0);
  EXPECT_EQ(ApplyListFontToAll(HWND(&frame_)), 0);
  EXPECT_EQ(ChooseListColors(HWND(&frame_), false), 0);
  EXPECT_TRUE(answer_.asked.empty());
  EXPECT_EQ(FaceOf(addressBook_.list), before);
}

TEST_F(ListFontTest, CancellingChangesAndStoresNothing) {
  answer_.cancel = true;
  const std::string before = FaceOf(addressBook_.list);
  // Goes through the command for every list, so a cancel that was ignored would show in the most
  // places. The result 0 tells that nothing was done.
  EXPECT_EQ(ApplyListFontToAll(HWND(&frame_)), 0);
  EXPECT_EQ(FaceOf(addressBook_.list), before);
  EXPECT_EQ(StoredFont(2042), "");
}

TEST_F(ListFontTest, TheFontForAllReachesEveryOpenListAndEverySectionButRelatedEntries) {
  // Only the view is set. The Calendar is not the active window and has no slot in the window
  // table, yet its own appearance must take the font too.
  calendarView_ = kCalendarTwoMonth;
  EXPECT_EQ(ApplyListFontToAll(HWND(&frame_)), 1);
  for (HWND list : {addressBook_.list, notes_.list}) {
    EXPECT_EQ(FaceOf(list), answer_.face);
    EXPECT_EQ(NumberOf(list, kPropertySize), 11);
    EXPECT_EQ(NumberOf(list, kPropertyStyle), 5);
  }
  EXPECT_EQ(calendarFace_, answer_.face) << "the Calendar's own appearance in its two-month view";
  EXPECT_EQ(calendar_[kPropertySize], 11);
  // The sections are written whether or not their list is open: just two lists exist in this test,
  // but each key listed here must hold the same text.
  for (int section : {2042, 2052, 2050, 2051, 2053, 2043, 2044, 2045, 2046, 2047, 2048, 2049, 2399, 6101})
    EXPECT_EQ(StoredFont(section), answer_.face + ",11,5") << section;
  // Fault guarded: the Related Entries list's section took every list's font.
  EXPECT_EQ(StoredFont(6122), "");
}

TEST_F(ListFontTest, TheCalendarWithoutAListIsItsOwnTarget) {
  ActivateCalendar(kCalendarMonthly);
  // The size is set in advance so that the dialog's starting font can be traced to the Calendar: 9
  // comes from here and the face from the fixture's initial value.
  calendar_[kPropertySize] = 9;
  EXPECT_EQ(ChooseListFont(HWND(&frame_)), 1);
  // Asserted before the element is read, because indexing an empty vector would be undefined.
  ASSERT_EQ(answer_.asked.size(), 1u);
  EXPECT_EQ(answer_.asked[0].faceName, "Calendar Face") << "the dialog starts from the Calendar's font";
  EXPECT_EQ(answer_.asked[0].pointSize, 9);
  EXPECT_EQ(calendarFace_, answer_.face);
  EXPECT_NE(FaceOf(addressBook_.list), answer_.face);
}

}  // namespace
