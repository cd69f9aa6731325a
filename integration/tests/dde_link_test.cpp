// Copy DDE Link: the exact bytes another program reads as a link.

#include "integration/dde_link.h"
#include "integration/tests/integration_fixture.h"
#include "platform/ui/clipboard.h"

#include <string>
#include <vector>

namespace {

// Checks the link data that Copy DDE Link puts on the clipboard, first from the functions that
// build and copy it, then through the dialog that lets the user choose a field. Both ways must end
// in the same bytes under the registered "Link" format. The dialog test works from a timer,
// because the call that shows the dialog does not return until it is closed.
class DdeLinkTest : public IntegrationTextsTest {};

TEST_F(DdeLinkTest, TheLinkNamesApplicationTopicAndFieldEachEndedByAZero) {
  // The length is given because a plain C string would end at the first zero. It adds up to 7 for
  // "CRVWIN", 6 for "Entry" and 5 for "City", each with its zero, plus one closing zero: 19.
  const std::string expected("CRVWIN\0Entry\0City\0\0", 19);
  const std::vector<std::uint8_t> data = MakeDdeLinkData("City");
  EXPECT_EQ(std::string(data.begin(), data.end()), expected);

  // Old text is placed first to show that copying a link removes it, rather than leaving it beside
  // the link.
  SetClipboardText("left over");
  ASSERT_TRUE(CopyDdeLinkToClipboard("City"));
  const auto link = GetClipboardData(RegisterClipboardFormat("Link"));
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(std::string(link->begin(), link->end()), expected);
  const auto text = GetClipboardText();
  EXPECT_TRUE(!text || text->empty()) << "without a current entry only the link is copied";
}

}  // namespace

#include "integration/tests/entry_folder_fixture.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

#include <QApplication>
#include <QTimer>

namespace {

// The dialogs come from the program's resource module.
class DdeLinkDialogTest : public integration_test::EntryFolderTest {
 protected:
  void SetUp() override {
    EntryFolderTest::SetUp();
    // The former module is kept and put back in TearDown, since the setting reaches beyond this
    // test.
    previous_ = SetDialogResourceModule(GetResourceModule());
  }
  void TearDown() override {
    SetDialogResourceModule(previous_);
    EntryFolderTest::TearDown();
  }
  const ResourceModule* previous_ = nullptr;
};

TEST_F(DdeLinkDialogTest, TheDialogCopiesTheChosenFieldsLink) {
  bool ran = false;
  // Queued before the dialog opens, so it fires inside the dialog's own event loop, while
  // ShowDdeLinkDialog is still waiting.
  QTimer::singleShot(0, [&] {
    QWidget* screen = QApplication::activeModalWidget();
    ASSERT_NE(screen, nullptr);
    const HWND dialog(screen);
    const HWND copy = GetDlgItem(dialog, kDdeLinkCopyButton);
    EXPECT_FALSE(IsWindowEnabled(copy)) << "nothing chosen yet";
    const LRESULT row = SendDlgItemMessage(dialog, kDdeLinkFieldList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>("City"));
    ASSERT_GE(row, 0);
    SendDlgItemMessage(dialog, kDdeLinkFieldList, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    // Setting the selection by message does not notify the dialog, so the notice a user's click
    // would cause is sent by hand; it enables the copy button.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kDdeLinkFieldList, LBN_SELCHANGE), 0);
    EXPECT_TRUE(IsWindowEnabled(copy));
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kDdeLinkCopyButton, BN_CLICKED), 0);
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    // A failed assertion leaves just this lambda, so the flag tells the outer test whether all
    // steps were reached.
    ran = true;
  });
  EmptyClipboard();
  EXPECT_EQ(ShowDdeLinkDialog(HWND()), 1);
  EXPECT_TRUE(ran);
  const auto link = GetClipboardData(RegisterClipboardFormat("Link"));
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(std::string(link->begin(), link->end()), std::string("CRVWIN\0Entry\0City\0\0", 19));
}

}  // namespace
