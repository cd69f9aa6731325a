#pragma once
// The data files the Address Book's rows are read from, opened together while its
// list window lives and around any work that builds or reads rows without it
// (saved lists shown, printing): files 1, 2, 6, 9, 10, 5, 11 and 26 of the main
// table. Opens only count, so files a window keeps open stay open.

// 0 when all opened, else 1 with the ones opened before the failure closed again.
int OpenAddressBookFiles();
void CloseAddressBookFiles();
