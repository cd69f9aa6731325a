#pragma once
// Notes other programs add to the conversation's entry: by a poke of a note-kind
// name, by the automation layer's note methods, and from the clipboard
// (InsertNotefromClipboard).

#include "integration/dde_conversation.h"

#include <string>

// Note kinds: 0 a plain note, 1 a mail-merge note, 2 a phone call, 3 a timed
// note, 4 a transfer note, 7 a merge note of the program's own (stored as 1).
// True when the note was added, else the code is in the last error. A private
// note the user may not add is -30, whatever the step that finds it.
bool AddConversationNote(DdeConversation& conversation, const std::string& text, int kind,
                         const std::string& owner, int privateFlag);
// The kind named by texts 1490 to 1495; -17 (in the last error) for another name.
bool AddNoteByKindName(DdeConversation& conversation, const std::string& kindName, const std::string& text,
                       const std::string& owner, int privateFlag);
// Whether the name is one of the note-kind names.
bool IsNoteKindName(const std::string& name);
