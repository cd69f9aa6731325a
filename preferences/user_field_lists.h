#pragma once
// The open lists that show user-defined fields, brought up to date after a field
// definition or a table value was added, changed or deleted: the Categories
// window's rows (names and values of its entry) and the Address Book rows whose
// columns may show the field.

void RefreshUserFieldLists();
