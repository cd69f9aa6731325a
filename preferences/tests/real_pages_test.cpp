// The installed pages over the users file: what a user other than the
// administrator sees on the Security page, where start page 3 opens, and the
// settings that the running program follows as soon as they are applied.

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QComboBox>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "addressbook/windows/history_notes.h"
#include "addressbook/windows/note_rows.h"
#include "core/date_time.h"
#include "core/main_timer_tick.h"
#include "data/field_definitions.h"
#include "data/new_folder.h"
#include "data/record_heads.h"
#include "core/help_context.h"
#include "folders/access.h"
#include "framework/window_table.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "preferences/display_pages.h"
#include "preferences/install_preferences.h"
#include "preferences/own_settings.h"
#include "preferences/page_settings.h"
#include "preferences/preference_sheets.h"
#include "preferences/security_page.h"
#include "preferences/transfer_pages.h"
#include "preferences/user_field_store.h"
#include "preferences/tests/preferences_fixture.h"

namespace {

using preferences_test::PreferencesTest;

// The rights word of the notes, at 1002 of the user record.
constexpr int kNotesWord = (1002 - 994) / 2;

// Runs the installed pages against the users file of the base fixture, logged in as MASTER unless
// a test logs in someone else. Applying a page changes globals such as CompactDates and the
// protection of others' records, so these are set back around each test.
class RealPages : public PreferencesTest {
 protected:
  void SetUp() override {
    PreferencesTest::SetUp();
    InstallPreferences();
    CompactDates = 0;
  }
  void TearDown() override {
    CompactDates = 0;
    SetProtectOthersPrivateRecords(false);
    PreferencesTest::TearDown();
  }
  static HWND ScreenOf(CPropertySheet& sheet) {
    // The screen is the page's first widget child. A page without one gives a null window.
    for (QObject* child : sheet.GetActivePage()->children())
      if (auto* w = qobject_cast<QWidget*>(child)) return HWND(w);
    return HWND();
  }
  static void Press(CPropertySheet& sheet, int id) {
    SendCommand(HWND(&sheet), id, BN_CLICKED, GetDlgItem(HWND(&sheet), id));
  }
  // Chooses a user in the Security page's list as a user does.
  static void ChooseUser(HWND screen, const char* id) {
    auto* users = qobject_cast<QComboBox*>(GetDlgItem(screen, 102).widget());
    ASSERT_NE(users, nullptr);
    // findText gives -1 for an id that is not listed, which would clear the selection instead of
    // choosing a user.
    users->setCurrentIndex(users->findText(id));
    SendCommand(screen, 102, 1 /* CBN_SELCHANGE */, GetDlgItem(screen, 102));
  }
  static void Click(HWND screen, int id) {
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(screen, id).widget());
    ASSERT_NE(button, nullptr) << id;
    // Qt ignores click() on a disabled button, so a test that clicks also relies on the control
    // being open to the user.
    button->click();
  }
};

TEST_F(RealPages, AUserOtherThanTheAdministratorSeesHisOwnIdWithEveryRightDisabled) {
  LogIn("ANN");
  // Taken before the sheet exists, so the comparison at the end covers whatever the sheet writes.
  const UserFileRecord before = StoredUser("ANN");
  CPrefSheet sheet(nullptr, 0);
  ASSERT_TRUE(sheet.Create());
  const HWND screen = ScreenOf(sheet);
  ASSERT_TRUE(screen);
  auto* users = qobject_cast<QComboBox*>(GetDlgItem(screen, 102).widget());
  ASSERT_NE(users, nullptr);
  // The list holds his own id alone, so he cannot even select another user's record.
  ASSERT_EQ(users->count(), 1);
  EXPECT_EQ(users->itemText(0).toStdString(), "ANN");
  for (int id = 110; id <= 161; ++id) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(screen, id))) << id;
  for (int id : {105, 106, 108}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(screen, id))) << id;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(screen, 104))) << "his own password he may change";
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(screen, 107))) << "the system defaults he may look at";

  // Whatever reaches a box, applying writes no right.
  CheckDlgButton(screen, 116, UserRecordBuffer.user.rights[0] & 1 ? 0 : 1);
  // CheckDlgButton sets the box whether or not it is enabled. With the box before it flipped as
  // well, OK finds a screen that differs from the record and must still leave the rights as they
  // were.
  CheckDlgButton(screen, 159, 1);
  Press(sheet, IDOK);
  EXPECT_EQ(sheet.result(), IDOK);
  const UserFileRecord after = StoredUser("ANN");
  // Compares the whole rights array, not just the words behind the two boxes.
  EXPECT_EQ(std::memcmp(after.user.rights, before.user.rights, sizeof before.user.rights), 0);
}

TEST_F(RealPages, TheAdministratorSeesEveryUserAndChangesTheirRights) {
  CPrefSheet sheet(nullptr, 0);
  ASSERT_TRUE(sheet.Create());
  const HWND screen = ScreenOf(sheet);
  auto* users = qobject_cast<QComboBox*>(GetDlgItem(screen, 102).widget());
  ASSERT_NE(users, nullptr);
  // MASTER and the three users that the fixture makes.
  EXPECT_EQ(users->count(), 4);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(screen, 126)));
  // Switching to BOB makes the sheet edit BOB's record.
  ChooseUser(screen, "BOB");
  EXPECT_STREQ(EditedUserId(), "BOB");
  EXPECT_STREQ(UserRecordBuffer.user.name, "BOB");
  // Bit 0 of the notes word is the view right, which box 126 shows. Its old value is read from the
  // file, so the test holds for either starting state.
  const bool viewNotes = StoredUser("BOB").user.rights[kNotesWord] & 1;
  const int16_t masterNotes = StoredUser("MASTER").user.rights[kNotesWord];
  Click(screen, 126);
  EXPECT_EQ(IsDlgButtonChecked(screen, 126) != 0, !viewNotes) << "the box shows the change";
  Press(sheet, IDOK);
  EXPECT_EQ(sheet.result(), IDOK);
  EXPECT_EQ((StoredUser("BOB").user.rights[kNotesWord] & 1) != 0, !viewNotes);
  // The sheet was opened on MASTER's record and then switched to BOB's. This would fail if OK
  // wrote the changed boxes to the record it started with.
  EXPECT_EQ(StoredUser("MASTER").user.rights[kNotesWord], masterNotes) << "the administrator's own stay";
}

TEST_F(RealPages, TheAdministratorKeepsTheViewRightOfAnOpenWindow) {
  // An open Notes window: its view, whose first child is its list.
  QWidget view;
  QWidget list(&view);
  // A filled slot is what makes the Notes window count as open, so it must be set before the sheet
  // makes its Security page.
  SetWindowTableSlot(kKindNotes, HWND(&view));
  CPrefSheet sheet(nullptr, 0);
  ASSERT_TRUE(sheet.Create());
  const HWND screen = ScreenOf(sheet);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(screen, 126))) << "the Notes view box";
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(screen, 116))) << "no Address Book window is open";
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(screen, 127))) << "only the view right is kept";
  // Another user's rights are his to lose.
  ChooseUser(screen, "BOB");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(screen, 126)));
  Press(sheet, IDCANCEL);
  // The slot points to a widget on this test's stack, so it is cleared before that widget goes.
  ClearWindowTable();
}

TEST_F(RealPages, OnlyTheAdministratorChangesWhatATransferTakesOver) {
  for (const char* user : {"MASTER", "ANN"}) {
    SCOPED_TRACE(user);
    // The record is locked for the user who logs in, and the sheet below edits that user's own
    // settings.
    LogIn(user);
    // Read as unsigned because the top bit takes part in the comparison.
    const uint32_t before = static_cast<uint32_t>(StoredUser(user).user.longs1012[0]);
    CPrefSheet sheet(nullptr, 0);
    ASSERT_TRUE(sheet.Create());
    sheet.SetActivePage(sheet.GetPageIndex(sheet.FindPage(PrefPage::kTransfer)));
    const HWND screen = ScreenOf(sheet);
    SendMessage(GetDlgItem(screen, 103), LB_SETCURSEL, 25);  // the owner row
    // The button acts on the selected row, so the row is selected first.
    SendCommand(screen, 105, BN_CLICKED, GetDlgItem(screen, 105));
    Press(sheet, IDOK);
    const uint32_t after = static_cast<uint32_t>(StoredUser(user).user.longs1012[0]);
    if (std::string(user) == "MASTER") {
      // Row 25 does not stand for bit 25: the choice sets bit 28, and the top bit with it. The
      // bits that were set before stay.
      EXPECT_EQ(after, before | (1u << 28) | 0x80000000u);
    } else {
      EXPECT_EQ(after, before);
    }
  }
}

TEST_F(RealPages, AFieldsTransferIsWrittenAtOnceAndOnlyByTheAdministrator) {
  // The fixture opens the users file alone. The definition file has to be made and opened here
  // before fields can be added, and it is closed again at the end.
  ASSERT_EQ(CreateMissingDataFiles(MainFileTable()), 0);
  ASSERT_EQ(OpenDataFile(kDefinitionFile, 0, "", 0, MainFileTable(), 0), 0);
  auto addField = [](const char* name, uint16_t usage) {
    DefinitionRecord record;
    InitDefinitionRecord(&record);
    CopyTextField(record.name, sizeof record.name, name);
    record.valueFormat = 0x0300;
    record.appliesTo = usage;
    EXPECT_EQ(InsertNewFieldDefinition(&record), 0) << name;
    // Read after the insert, so it is the number under which the field was stored.
    return record.fieldNumber;
  };
  const uint16_t region = addField("Region", 0x3);
  addField("Deal size", 0x8000);  // an opportunity field: no row
  // Lists the definitions afresh at each call, so it reports what is stored and not what the page
  // shows. It reports a missing field with ADD_FAILURE because the ASSERT macros return without a
  // value, which a lambda returning bool does not allow.
  auto noTransfer = [region] {
    std::vector<UserFieldRow> rows;
    EXPECT_EQ(ListUserFieldDefinitions(&rows), 0);
    for (const UserFieldRow& row : rows)
      if (row.number == region) return row.noTransfer;
    ADD_FAILURE() << "no field";
    return false;
  };
  // ANN has to come first. MASTER's choice stays in the definition file, so in the other order the
  // flag would already be set when ANN's refusal is checked.
  for (const char* user : {"ANN", "MASTER"}) {
    SCOPED_TRACE(user);
    LogIn(user);
    CPrefSheet sheet(nullptr, 0);
    ASSERT_TRUE(sheet.Create());
    sheet.SetActivePage(sheet.GetPageIndex(sheet.FindPage(PrefPage::kTransfer)));
    const HWND screen = ScreenOf(sheet);
    const HWND list = GetDlgItem(screen, 103);
    // The field rows follow the standard ones; the opportunity field has none.
    int fieldRow = -1;
    // Begins behind the standard rows, whose number TakeOverRows gives, and goes on to the last
    // row of the list.
    for (int row = static_cast<int>(TakeOverRows(0).size()); row < SendMessage(list, LB_GETCOUNT); ++row) {
      char text[128] = {};
      SendMessage(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
      // rfind with position 0 tests for a prefix: it returns 0 exactly when the row's text begins
      // with the name.
      EXPECT_NE(std::string(text).rfind("Deal size", 0), 0u) << text;
      if (std::string(text).rfind("Region", 0) == 0) fieldRow = row;
    }
    ASSERT_GE(fieldRow, 0);
    SendMessage(list, LB_SETCURSEL, fieldRow);
    SendCommand(screen, 104, BN_CLICKED, GetDlgItem(screen, 104));
    const bool master = std::string(user) == "MASTER";
    EXPECT_EQ(noTransfer(), master) << "written before the sheet ends";
    // The refusal lies in the function that writes, not just in the page's button, so a direct
    // call as ANN gets -1 too.
    if (!master) EXPECT_EQ(SetFieldNoTransfer(region, true), -1) << "refused however it is asked";
    // MASTER's choice is already written, so Cancel could not take it back and is disabled. ANN
    // changed nothing, so hers stays enabled.
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(HWND(&sheet), IDCANCEL)), !master) << "nothing to cancel";
    Press(sheet, IDOK);
  }
  CloseDataFile(kDefinitionFile, MainFileTable());
}

TEST_F(RealPages, TheCalendarOffersTheUsersOnlyOfAnOpenSecuredFolder) {
  EXPECT_EQ(UsersFileUserIds(), (std::vector<std::string>{"ANN", "BOB", "JOE", "MASTER"}));
  const int keptSecurity = SecurityOn;
  struct Case {
    int folderOpen;
    int security;
    bool offered;
  };
  // An open folder and security are both needed; each of the other two cases takes away one of
  // them.
  for (const Case& c : {Case{1, 1, true}, Case{1, 0, false}, Case{0, 1, false}}) {
    FolderIsOpen = c.folderOpen;
    SecurityOn = c.security;
    // The offer is worked out in this call, so it has to follow the changes to the two globals.
    ApplySecuritySetting();
    EXPECT_EQ(CalendarOffersUserList(), c.offered) << c.folderOpen << c.security;
  }
  FolderIsOpen = 1;
  SecurityOn = keptSecurity;
}

TEST_F(RealPages, StartPageThreeOpensTheCalendarPage) {
  CPrefSheet sheet(nullptr, 3);
  ASSERT_TRUE(sheet.Create());
  auto* page = dynamic_cast<CPrefGeneralPage*>(sheet.GetActivePage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Kind(), PrefPage::kCalendar);
  // The screen's handle is 0 until the Security page is first shown, which shows that opening on
  // Calendar did not make it.
  EXPECT_EQ(SecurityScreen(), 0) << "the Security page is not made";
  EXPECT_TRUE(GetDlgItem(ScreenOf(sheet), 106)) << "the Calendar's screen is up";
  Press(sheet, IDCANCEL);
}

TEST_F(RealPages, DatesAndHistorySettingsTakeEffectAtOnce) {
  CPrefSheet sheet(nullptr, 0);
  ASSERT_TRUE(sheet.Create());
  sheet.SetActivePage(sheet.GetPageIndex(sheet.FindPage(PrefPage::kFormat)));
  // The box for compact dates, stored in the word at offset 1046 of the user record.
  Click(ScreenOf(sheet), 102);
  sheet.SetActivePage(sheet.GetPageIndex(sheet.FindPage(PrefPage::kHistory)));
  Click(ScreenOf(sheet), 114);  // activities: personal notes
  Click(ScreenOf(sheet), 120);  // saved appointments and tasks: both
  Press(sheet, IDOK);
  // The words from 1028 on are two bytes each, so offset 1046 is element (1046 - 1028) / 2 = 9.
  EXPECT_EQ(StoredUser("MASTER").user.words1028[(1046 - 1028) / 2], 1);
  EXPECT_EQ(CompactDates, 1) << "dates are compact in the open windows";
  // Read from the running program rather than from the record: the click on 114 has to arrive as 2
  // in setting 0, and the click on 120 as 3 in setting 1.
  EXPECT_EQ(HistorySetting(0), 2);
  EXPECT_EQ(HistorySetting(1), 3);
}

TEST_F(RealPages, AnotherUsersSettingsLeaveTheRunningProgramAlone) {
  // The open Calendar hears of the logged-in user's calendar settings only.
  std::vector<std::pair<int, int>> heard;  // hidden holidays before and after
  // The follower gets the whole record as it was and as it is now; the word at 1094 is the one
  // that box 111 changes.
  SetCalendarSettingsFollower([&heard](const UserFileRecord& before, const UserFileRecord& after) {
    heard.emplace_back(ReadSetting(before.bytes, 1094, 2), ReadSetting(after.bytes, 1094, 2));
  });
  // JOE comes first, so the list of calls must still be empty after his sheet. MASTER then does
  // the same in the Calendar page as the logged-in user.
  for (const char* user : {"JOE", "MASTER"}) {
    CPrefSheet sheet(nullptr, 0);
    ASSERT_TRUE(sheet.Create());
    ChooseUser(ScreenOf(sheet), user);
    sheet.SetActivePage(sheet.GetPageIndex(sheet.FindPage(PrefPage::kFormat)));
    // Compact dates are chosen for JOE alone. His record must hold 1, while MASTER's record and
    // the program's own CompactDates stay 0.
    if (std::strcmp(user, "JOE") == 0) Click(ScreenOf(sheet), 102);
    sheet.SetActivePage(sheet.GetPageIndex(sheet.FindPage(PrefPage::kCalendar)));
    Click(ScreenOf(sheet), 111);
    Press(sheet, IDOK);
    if (std::strcmp(user, "JOE") == 0) EXPECT_TRUE(heard.empty());
  }
  // The follower refers to the local list of calls, so it is taken out before that list goes.
  SetCalendarSettingsFollower({});
  // Two sheets were applied but one call is expected, with the word going from 0 to 1: MASTER's.
  EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_EQ(StoredUser("JOE").user.words1028[(1046 - 1028) / 2], 1);
  EXPECT_EQ(StoredUser("MASTER").user.words1028[(1046 - 1028) / 2], 0);
  EXPECT_EQ(CompactDates, 0);
}

// Regression: dialling by hand left the modem's port, line and strings open to
// input, and the modem left them as they were after by hand.
TEST_F(RealPages, TheDialingPageOpensTheControlsOfTheChosenMethodOnly) {
  CPrefSheet sheet(nullptr, 0);
  ASSERT_TRUE(sheet.Create());
  sheet.SetActivePage(sheet.GetPageIndex(sheet.FindPage(PrefPage::kDialing)));
  const HWND screen = ScreenOf(sheet);
  // The controls that belong to the modem alone, against those that stay open under either method.
  const int modemOnly[] = {118, 120, 122, 124, 125, 141, 143, 145, 147, 149};
  const int always[] = {102, 103, 111, 113, 115, 128, 130, 132, 138};
  // By hand first and the modem second, so the modem's controls are seen to close and then to open
  // again from the closed state.
  Click(screen, 102);
  for (int id : modemOnly) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(screen, id))) << "by hand " << id;
  for (int id : always) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(screen, id))) << "by hand " << id;
  Click(screen, 103);
  for (int id : modemOnly) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(screen, id))) << "modem " << id;
  for (int id : always) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(screen, id))) << "modem " << id;
  // The default telephony reports no devices here, so the choice of TAPI and the controls that go
  // with it stay closed even with the modem chosen.
  for (int id : {104, 106, 107, 108}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(screen, id))) << "no TAPI device " << id;
  Press(sheet, IDCANCEL);
}

// Applying the Dialing page makes the chosen provider current at once and, for
// the logged-in user's own settings, moves the modem to the chosen port. Under
// TAPI its Dialing Properties button opens the location screen.
TEST_F(RealPages, ApplyingTheDialingPageSwitchesTheProviderAndPort) {
  std::vector<std::string> calls;
  // Set before the page is made, which then opens the TAPI choice.
  GetDialingPageTelephony().devicesPresent = [] { return true; };
  // These callbacks hold the local list of calls by reference, so they must be taken out of the
  // shared telephony object before the test returns.
  GetDialingPageTelephony().selectProvider = [&](int index, int force) {
    calls.push_back("select " + std::to_string(index) + " " + std::to_string(force));
    return 1;
  };
  GetDialingPageTelephony().setComPort = [&](int port) {
    calls.push_back("port " + std::to_string(port));
    return 0;
  };
  GetDialingPageTelephony().dialingProperties = [&](HWND) {
    calls.push_back("dialing properties");
    return 0;
  };
  CPrefSheet sheet(nullptr, 0);
  ASSERT_TRUE(sheet.Create());
  sheet.SetActivePage(sheet.GetPageIndex(sheet.FindPage(PrefPage::kDialing)));
  const HWND screen = ScreenOf(sheet);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(screen, 104))) << "TAPI may be chosen with devices";
  Click(screen, 104);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(screen, 107))) << "the device";
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(screen, 106))) << "the location dialled from";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(screen, 108))) << "no line is watched";
  // The location button acts at once, without OK or Apply: its call is the first and so far the
  // sole entry.
  Click(screen, 106);
  EXPECT_EQ(calls, (std::vector<std::string>{"dialing properties"}));
  // Forgets that call, so the last comparison sees just what applying does.
  calls.clear();
  Click(screen, 103);
  Press(sheet, IDOK);
  GetDialingPageTelephony() = DialingPageTelephony{};
  // The comparison includes the order: the provider is chosen before the port is set.
  EXPECT_EQ(calls, (std::vector<std::string>{"select 1 0", "port 0"}));
}

// The modem's device could be chosen only among COM1 to COM4 (and COM1 silently
// meant /dev/ttyS0): the page offers the serial ports there are, takes a typed
// path, and shows what an older port setting stands for.
TEST_F(RealPages, TheDialingPageChoosesTheModemDeviceAndTheInternationalPrefix) {
  std::vector<std::string> stored;
  DialingPageTelephony& telephony = GetDialingPageTelephony();
  telephony.modemDevices = [] { return std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0"}; };
  // An older setting's COMn stands for a device of its own.
  telephony.modemDevice = [](int port) { return std::string(port == 3 ? "" : "/dev/ttyUSB3"); };
  // Both setters write to one list, so the test sees not just what is stored but also in which
  // order.
  telephony.setModemDevice = [&stored](const std::string& device) {
    stored.push_back("device " + device);
    return true;
  };
  telephony.internationalPrefix = [] { return std::string("00"); };
  telephony.setInternationalPrefix = [&stored](const std::string& prefix) {
    stored.push_back("prefix " + prefix);
    return true;
  };
  CPrefSheet sheet(nullptr, 0);
  ASSERT_TRUE(sheet.Create());
  sheet.SetActivePage(sheet.GetPageIndex(sheet.FindPage(PrefPage::kDialing)));
  const HWND screen = ScreenOf(sheet);
  auto* devices = qobject_cast<QComboBox*>(GetDlgItem(screen, 141).widget());
  ASSERT_NE(devices, nullptr);
  ASSERT_TRUE(devices->isEditable()) << "a path may be typed";
  ASSERT_EQ(devices->count(), 2);
  EXPECT_EQ(devices->itemText(1).toStdString(), "/dev/ttyUSB0");
  // This device is not among the two items. The editable list shows it as text, so the current
  // setting stays visible even when its port is not plugged in.
  EXPECT_EQ(devices->currentText().toStdString(), "/dev/ttyUSB3") << "what the port stands for";
  EXPECT_EQ(GetDlgItemText(screen, 139), "00");
  Click(screen, 103);
  // A path that is in no item either, entered as if typed.
  devices->setEditText(QStringLiteral("/dev/ttyACM0"));
  SetDlgItemText(screen, 139, "011");
  Press(sheet, IDOK);
  telephony = DialingPageTelephony{};
  // The device and the prefix go through the telephony callbacks, the device first, and each is
  // stored exactly once.
  EXPECT_EQ(stored, (std::vector<std::string>{"device /dev/ttyACM0", "prefix 011"}));
  // The path itself does not go into the user record; the word at 26 must still hold a port code
  // that the dialing code knows.
  const std::int32_t port = ReadSetting(UserRecordBuffer.bytes, 26, 2);
  EXPECT_TRUE(port == 0 || port == 1 || port == 4 || port == 5) << port << ": a modem's port code";
}

// Regression: a stored port, rate or parity that no item matched showed an empty
// list.
TEST_F(RealPages, LineCodesThatNoItemMatchesShowTheUsualChoices) {
  // The codes are written to the buffer, not to the file: the sheet shows the record that logging
  // in left there.
  WriteSetting(UserRecordBuffer.bytes, 26, 2, 7);   // no port
  WriteSetting(UserRecordBuffer.bytes, 30, 2, 96);  // a rate the list has no more
  WriteSetting(UserRecordBuffer.bytes, 32, 2, 16);
  WriteSetting(UserRecordBuffer.bytes, 34, 2, 2);
  WriteSetting(UserRecordBuffer.bytes, 36, 2, 9);
  CPrefSheet sheet(nullptr, 0);
  ASSERT_TRUE(sheet.Create());
  sheet.SetActivePage(sheet.GetPageIndex(sheet.FindPage(PrefPage::kDialing)));
  const HWND screen = ScreenOf(sheet);
  const struct {
    int list;
    const char* shown;
  } cases[] = {{143, "2400"}, {147, "None"}, {149, "1"}, {145, "8"}};
  for (const auto& c : cases) {
    auto* list = qobject_cast<QComboBox*>(GetDlgItem(screen, c.list).widget());
    ASSERT_NE(list, nullptr) << c.list;
    EXPECT_EQ(list->currentText().toStdString(), c.shown) << c.list;
  }
  // Cancel, so the substitutes shown do not replace the stored codes.
  Press(sheet, IDCANCEL);
}

// A user made on the Security page had no password, which no login takes, and
// nobody said so: the administrator is told and gives one at once.
TEST_F(RealPages, ANewUserIsGivenAPasswordWhenMadeAndLogsInWithIt) {
  CPrefSheet sheet(nullptr, 0);
  ASSERT_TRUE(sheet.Create());
  const HWND screen = ScreenOf(sheet);
  // Shared with the timers, which may outlive the test when no password screen
  // comes.
  auto passwordScreens = std::make_shared<int>(0);
  // Static, so the nested timer callbacks can use it without capturing it, even after this
  // function has returned.
  static const auto typeIn = [](HWND dialog, int id, const char* text) {
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, id).widget())) edit->setText(QString::fromLatin1(text));
  };
  // Armed before the click on 105, because that click does not return until the new user's dialog
  // has closed. The timer fires inside the dialog's own event loop and fills it in from there.
  QTimer::singleShot(0, [passwordScreens] {
    QWidget* newUser = QApplication::activeModalWidget();
    if (!newUser) return;
    typeIn(HWND(newUser), 101, "EVE");
    // Static because the function hands itself to later timers, which run after the callback that
    // defined it has returned.
    static std::function<void(std::shared_ptr<int>, QWidget*, int)> answerPassword;
    answerPassword = [](std::shared_ptr<int> count, QWidget* before, int tries) {
      QWidget* password = QApplication::activeModalWidget();
      // No modal window, or still the new user's dialog, means that the password screen is not up
      // yet. It looks again every 10 ms, up to 100 times, so about a second passes before it gives
      // up.
      if (!password || password == before) {
        if (tries < 100) QTimer::singleShot(10, [count, before, tries] { answerPassword(count, before, tries + 1); });
        return;
      }
      ++*count;
      // The password is typed twice, into the entry and its repetition, and both must agree.
      typeIn(HWND(password), 102, "evepw");
      typeIn(HWND(password), 103, "evepw");
      if (auto* ok = qobject_cast<QAbstractButton*>(GetDlgItem(HWND(password), IDOK).widget())) ok->click();
    };
    // Queued before OK is clicked, since the password screen may open inside that click and hold
    // it up.
    QTimer::singleShot(0, [passwordScreens, newUser] { answerPassword(passwordScreens, newUser, 0); });
    if (auto* ok = qobject_cast<QAbstractButton*>(GetDlgItem(HWND(newUser), IDOK).widget())) ok->click();
  });
  Click(screen, 105);
  EXPECT_EQ(*passwordScreens, 1);
  ASSERT_GE(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("EVE cannot log in without a password"), std::string::npos) << boxes_[0].text;
  // Read from the file before the sheet ends. The Cancel that follows does not undo the new user,
  // who was stored with a password as soon as the screens closed.
  const UserFileRecord eve = StoredUser("EVE");
  EXPECT_TRUE(UserPasswordMatches(&eve, "evepw"));
  Press(sheet, IDCANCEL);
}

// Regression: a new user's work week showed as Tuesday to Saturday.
TEST_F(RealPages, ANewUsersWorkWeekShowsMondayToFriday) {
  CPrefSheet sheet(nullptr, 3);
  ASSERT_TRUE(sheet.Create());
  const HWND screen = ScreenOf(sheet);
  // Day 0 is box 123, Sunday. Days 1 to 5, boxes 124 to 128, must be checked; boxes 123 and 129,
  // the weekend, must not.
  for (int day = 0; day < 7; ++day)
    EXPECT_EQ(IsDlgButtonChecked(screen, 123 + day) != 0, day >= 1 && day <= 5) << day;
  Press(sheet, IDCANCEL);
}

// Regression: Alarms Off reached the alarm check only when the folder was next
// opened.
TEST_F(RealPages, AlarmsOffStopsTheAlarmCheckAtOnce) {
  // The timer state is shared by the whole program. It starts from its defaults here, so a
  // suppression found below comes from this sheet, and it is reset at the end for the tests that
  // follow.
  MainTimer() = MainTimerState{};
  CPrefSheet sheet(nullptr, 3);
  ASSERT_TRUE(sheet.Create());
  // Start page 3 has opened the Calendar page, so 109 is its box and no tab change is needed.
  Click(ScreenOf(sheet), 109);
  Press(sheet, IDOK);
  EXPECT_NE(MainTimer().alarmsSuppressed, 0);
  MainTimer() = MainTimerState{};
}

TEST_F(RealPages, TheProtectionOfOthersNotesFollowsTheAdministratorsBox) {
  CPrefSheet sheet(nullptr, 0);
  ASSERT_TRUE(sheet.Create());
  // The test compares with the state before the click instead of a fixed value, so it holds
  // whichever way the box starts.
  const bool before = ProtectsOthersPrivateRecords();
  Click(ScreenOf(sheet), 160);
  Press(sheet, IDOK);
  EXPECT_NE(ProtectsOthersPrivateRecords(), before);
}

}  // namespace

// Regression: on the Labels page of a predefined label sheet one Escape did
// nothing, while Cancel closed the sheet: its protected margins swallowed the key.
TEST_F(RealPages, EscapeInAProtectedFieldEndsThePageSetupSheet) {
  InstallMessagePump();  // the input hooks of the screens' fields
  for (int page = 0; page < 3; ++page) {
    CPrintSetupSheet sheet(nullptr, kPageSetupAll);
    // DoModal does not return until the sheet ends, so the steps are queued first and run inside
    // its event loop.
    QTimer::singleShot(0, [&] {
      // Each Ctrl+Tab moves one page on: none for page 0, two for page 2. The active index is
      // checked at the end, so a step that went nowhere is noticed.
      for (int step = 0; step < page; ++step) {
        QKeyEvent next(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
        QApplication::sendEvent(&sheet, &next);
        QApplication::processEvents();
      }
      // The first margin, protected as a predefined label sheet's are.
      auto* margin = ScreenOf(sheet).widget()->findChild<QLineEdit*>();
      ASSERT_NE(margin, nullptr);
      EXPECT_TRUE(PvProtectField(PvGetScreen(ScreenOf(sheet)), GetDlgCtrlID(HWND(margin))));
      sheet.activateWindow();
      margin->setFocus();
      QApplication::processEvents();
      // The key is meant to take the way it takes in a field that has the focus, so the test goes
      // no further unless the margin really has it.
      ASSERT_EQ(QApplication::focusWidget(), margin);
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(margin, &escape);
      QApplication::processEvents();
      // A sheet that ignored Escape would keep DoModal waiting for ever. It is ended with IDABORT
      // instead, which the check for IDCANCEL reports as a failure.
      if (!sheet.isEnded()) sheet.EndDialog(IDABORT);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL) << "page " << page;
    EXPECT_EQ(sheet.GetActiveIndex(), page);
  }
}
