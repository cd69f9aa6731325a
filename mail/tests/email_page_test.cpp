// The E-mail page of the Preferences over the users file: the settings it loads
// and saves at their places in the user's record, the signature's width, and the
// notice that a changed override needs the window opened again.

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "mail/email_preferences.h"
#include "mail/mail_accounts.h"
#include "mail/mail_layer.h"
#include "mail/mail_passwords.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "preferences/page_settings.h"
#include "preferences/preference_sheets.h"
#include "preferences/tests/preferences_fixture.h"

namespace {

// Opens the sheet with the E-mail page active, which ScreenOf relies on.
constexpr int kEmailStartPage = 10;

// Points the registry at a temporary folder, installs the page, and answers each message box with
// OK while keeping its text in boxes_.
class EmailPageTest : public preferences_test::PreferencesTest {
 protected:
  void SetUp() override {
    PreferencesTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before going on.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(registry_.isValid());
    SetRegistryFolder(registry_.path());
    InstallEmailPreferencePage();
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes_.push_back(request.text);
      return IDOK;
    });
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it must be replaced before the fixture is
    // destroyed.
    SetMessageBoxAnswerSink(previousSink_);
    UnregisterPreferencePage(PrefPage::kEmail);
    PreferencesTest::TearDown();
  }
  // Gives the first child of the active page that is a widget, since children() may also hold
  // objects that are none; a null HWND when there is no such child.
  static HWND ScreenOf(CPropertySheet& sheet) {
    for (QObject* child : sheet.GetActivePage()->children())
      if (auto* w = qobject_cast<QWidget*>(child)) return HWND(w);
    return HWND();
  }
  static void Press(CPropertySheet& sheet, int id) {
    SendCommand(HWND(&sheet), id, BN_CLICKED, GetDlgItem(HWND(&sheet), id));
  }
  static std::string Signature(const UserFileRecord& record) {
    const auto* text = reinterpret_cast<const char*>(record.bytes + kSignatureOffset);
    // The length is bounded by the field's width, so a signature with no closing zero does not
    // read on into what follows it.
    return std::string(text, strnlen(text, kSignatureWidth));
  }

  QTemporaryDir registry_;
  MessageBoxAnswerSink previousSink_;
  std::vector<std::string> boxes_;
};

// Pairs a setting's offset in the user's record with the id of the check box that shows it.
struct BoxCase {
  int offset;
  int box;
};
// The override's box, 1282, is not here: changing it brings up a notice, which has a test of its
// own.
const BoxCase kBoxes[] = {{kAddSignatureOffset, 1016},  {kDeleteAfterSavingOffset, 1283},
                          {kDesktopComposeOffset, 1285}, {kDesktopReadOffset, 1284},
                          {kSuppressSignatureOffset, 1015}, {kUnreadBlueOffset, 1287}};

TEST_F(EmailPageTest, LoadsAndSavesAtTheRecordsOffsets) {
  for (size_t turn = 0; turn < 2; ++turn) {
    // Every other box ticked, the other way round on the second turn.
    for (size_t i = 0; i < std::size(kBoxes); ++i)
      WriteSetting(UserRecordBuffer.bytes, static_cast<uint16_t>(kBoxes[i].offset), 2, (i + turn) % 2);
    WriteSetting(UserRecordBuffer.bytes, kMaildirOverrideOffset, 2, 0);
    // The page loads from UserRecordBuffer, so the settings must be written before the sheet is
    // created.
    CPrefSheet sheet(nullptr, kEmailStartPage);
    ASSERT_TRUE(sheet.Create());
    const HWND screen = ScreenOf(sheet);
    ASSERT_TRUE(screen);
    for (size_t i = 0; i < std::size(kBoxes); ++i)
      EXPECT_EQ(IsDlgButtonChecked(screen, kBoxes[i].box) != 0, (i + turn) % 2 == 1) << kBoxes[i].box;
    // The user turns every box over and applies.
    for (const BoxCase& b : kBoxes) CheckDlgButton(screen, b.box, IsDlgButtonChecked(screen, b.box) ? 0 : 1);
    Press(sheet, IDOK);
    const UserFileRecord after = StoredUser("MASTER");
    // Box 1 on turn 0 starts ticked, is turned over and must be stored as (1 + 0 + 1) % 2 = 0.
    for (size_t i = 0; i < std::size(kBoxes); ++i)
      EXPECT_EQ(ReadSetting(after.bytes, static_cast<uint16_t>(kBoxes[i].offset), 2), (i + turn + 1) % 2)
          << kBoxes[i].offset;
  }
}

TEST_F(EmailPageTest, TheSignatureKeepsAtMost299Characters) {
  CPrefSheet sheet(nullptr, kEmailStartPage);
  ASSERT_TRUE(sheet.Create());
  const HWND screen = ScreenOf(sheet);
  const std::string longest(299, 's');
  // 302 characters are typed; the three that differ from the rest come last, so the comparison
  // shows that the end is what gets cut.
  SetDlgItemText(screen, 1000, (longest + "xyz").c_str());
  Press(sheet, IDOK);
  EXPECT_EQ(Signature(StoredUser("MASTER")), longest);
}

// The second sheet starts from the override the first one saved, so OK without a change must bring
// no notice.
TEST_F(EmailPageTest, ChangingTheOverrideAsksOnceForTheWindowToBeOpenedAgain) {
  for (int turn = 0; turn < 2; ++turn) {
    boxes_.clear();
    CPrefSheet sheet(nullptr, kEmailStartPage);
    ASSERT_TRUE(sheet.Create());
    const HWND screen = ScreenOf(sheet);
    // The first turn changes the override, the second leaves it.
    if (turn == 0) CheckDlgButton(screen, 1282, IsDlgButtonChecked(screen, 1282) ? 0 : 1);
    Press(sheet, IDOK);
    size_t notices = 0;
    // Other boxes may be collected too, so only texts with this wording count; each match adds
    // one.
    for (const std::string& text : boxes_) notices += text.find("re-open the E-mail window") != std::string::npos;
    EXPECT_EQ(notices, turn == 0 ? 1u : 0u);
  }
}

}  // namespace
