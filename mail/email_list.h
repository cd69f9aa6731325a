#pragma once
// The message list of the E-mail window: a list window whose rows are the messages
// of the selected folder, in six columns (status, from, subject, Address Book
// entry, date, time).

#include <string>

#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

inline constexpr int kEmailColumnCount = 6;

class EmailMessage;

// The status pictures of the rows.
inline constexpr int kStatusUnreadAttached = 363;
inline constexpr int kStatusUnread = 364;
inline constexpr int kStatusReadAttached = 365;
inline constexpr int kStatusRead = 366;
int EmailStatusBitmap(const EmailMessage& message);

// Makes the list in the view; null when it cannot be made.
HWND CreateEmailList(HWND view);

// The rows' order: the sort column's keys, then each following column's, then the
// message ids.
int CompareEmailRows(const ItemNode* a, const ItemNode* b);
// A row's text in a column as the list shows it.
std::string EmailRowText(const ItemNode* row, int column);
// A row's sort key of a column.
std::string EmailRowKey(const ItemNode* row, int column);

int OnEmailListEvent(int code, ItemNode** current, HWND list, std::intptr_t arg1, std::intptr_t arg2, void* further);
