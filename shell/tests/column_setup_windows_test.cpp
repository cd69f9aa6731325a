// The "Columns:" combos of the open windows after the user changed the column
// set-ups in one of them.

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include "addressbook/windows/address_book_list.h"
#include "addressbook/list/column_setup.h"
#include "addressbook/windows/address_book_window.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "shell/tests/shell_fixture.h"

namespace {

class ColumnSetupWindows : public FolderShellFixture {
 protected:
  static QComboBox* ColumnsCombo(int kind) {
    QWidget* view = GetWindowTableSlot(kind).widget();
    return view ? view->findChild<QComboBox*>(QString::number(kColumnSetupComboId)) : nullptr;
  }
  static bool Offers(QComboBox* combo, const char* name) { return combo->findText(AnsiToQString(name)) >= 0; }
};

// Regression: a set-up made in the Address Book's Column Setup was missing from
// the Contacts and Related Entries windows' lists until they were reopened.
TEST_F(ColumnSetupWindows, ASetUpMadeInOneWindowIsOfferedByEveryOpenWindow) {
  CMainFrame* frame = Start("/P:" + FolderPath("folder"));
  ASSERT_NE(frame, nullptr) << BoxTexts();
  app_->SetSplitterMode(0);
  frame->CloseAllDataWindows(0);
  Pump();
  frame->OpenAddressBookWindow();
  Pump();
  frame->OpenContactsWindow();
  frame->OpenRelatedEntriesWindow();
  Pump();
  const int kinds[] = {kKindAddressBook, kKindContacts, kKindRelatedEntries};
  for (int kind : kinds) {
    ASSERT_NE(ColumnsCombo(kind), nullptr) << kind;
    EXPECT_FALSE(Offers(ColumnsCombo(kind), "Territory")) << kind;
  }

  ColumnSetupBody body;
  SetupColumn column;
  ASSERT_TRUE(DescriptorForFieldId(310, &column.column.head));
  column.column.head.width = 20;
  column.column.heading = "City";
  body.columns.push_back(column);
  body.linesPerRow = 1;
  // The user makes the set-up in the dialog and closes it.
  bool dialogSeen = false;
  QTimer::singleShot(0, [&] {
    HWND dialog = HWND(QApplication::activeModalWidget());
    if (!dialog) return;
    dialogSeen = true;
    int number = 0;
    EXPECT_EQ(StoreNewColumnSetup("Territory", 0, body, &number), 0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  SendMessage(GetWindowTableSlot(kKindAddressBook), WM_COMMAND, kCommandColumnSetup, 0);
  Pump();
  ASSERT_TRUE(dialogSeen);
  for (int kind : kinds) EXPECT_TRUE(Offers(ColumnsCombo(kind), "Territory")) << kind;
}

}  // namespace
