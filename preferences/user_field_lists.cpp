#include "preferences/user_field_lists.h"

#include "addressbook/list/entry_refresh.h"
#include "addressbook/windows/categories_pane.h"
#include "framework/window_table.h"

namespace {

constexpr int kReloadSameEntry = 0xFFFF;

}  // namespace

void RefreshUserFieldLists() {
  if (const HWND pane = GetFieldValuesPane()) {
    if (const HWND source = GetCurrentEntryView()) ReloadFieldValuesPane(pane, source, kReloadSameEntry);
  }
  // The rows are rebuilt in idle time, each from what is stored now.
  if (GetAddressBookListWindow()) RefreshAllEntryRows();
}
