// The Address Book list's event handler: drops stay with the drop dialogs, the
// transfer event goes on to the transfer of entries once one is installed.

#include <gtest/gtest.h>

#include "addressbook/windows/address_book_list.h"
#include "addressbook/windows/entry_drops.h"
#include "framework/list_window.h"

namespace {

int transfers = 0;

TEST(AddressBookEvents, TheDropHandlerPassesTheTransferEventOnAndKeepsItsDrops) {
  transfers = 0;
  SetAddressBookTransferHandler([](int code, HWND, ItemNode*, std::intptr_t, std::intptr_t) {
    if (code == 0x1000) ++transfers;
  });
  InstallEntryDropHandler();
  const AddressBookEventHandler handler = GetAddressBookEventHandler();
  ASSERT_NE(handler, nullptr);
  handler(0x1000, HWND(), nullptr, 0, 0);
  EXPECT_EQ(transfers, 1);
  handler(kListEventDrop, HWND(), nullptr, 0, 0);  // nothing is dragged: nothing happens
  EXPECT_EQ(transfers, 1);
  SetAddressBookTransferHandler(nullptr);
  handler(0x1000, HWND(), nullptr, 0, 0);
  EXPECT_EQ(transfers, 1) << "without a transfer the event does nothing";
  SetAddressBookEventHandler(nullptr);
}

}  // namespace
