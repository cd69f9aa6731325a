#pragma once
// Moving the Address Book selection for a conversation: the scroll commands and
// the list topic's requests.

#include "integration/dde_conversation.h"

#include <string>

enum class ScrollMove { kLineDown = 0, kLineUp = 1, kTop = 2, kBottom = 3, kNextMarked = 4, kPreviousMarked = 5 };

// Nothing moves without a current-entry view (or, for a marked move, without a
// marked entry that way); the followers reload when the conversation asks.
void ScrollAddressBookList(DdeConversation& conversation, ScrollMove move);

// The number of the first flag argument of a SearchBy group that the search
// cannot take (the first may be 0 to 2, the others 0 or 1, all are needed), or -1.
int ClassifySearchCommand(int command, const DdeArguments& args);
