#pragma once
// Other programs change the current Address Book entry by field name: an entry
// field (one of the field-name texts), or a user-defined field of the folder. The
// changes collect in the conversation and are written together, at once (update
// mode 0) or when the client asks (ExecuteUpdate, update mode 1), as one group of
// writes: a write that fails leaves the entry and its values as they were.

#include "integration/dde_conversation.h"

#include <string>
#include <string_view>

// Which record a change goes to.
enum PendingChangeKind : int {
  kChangeContactRecord = 2,
  kChangeLinkedRecord = 4,
  kChangeMainRecord = 9,
  kChangeUserField = 16,
};

// How an entry field's value is converted.
enum FieldConversion : int {
  kConvertText = 256,
  kConvertDate = 512,
  kConvertTruth = 1024,
};

struct EntryFieldRow {
  int nameText;
  const char* appliesTo;  // the entry kinds ("2", "3"), empty for all
  int offset;
  int room;  // its end included
  int conversion;
  bool upperCase;
  bool phone;     // laid out by the user's phone mask
  int startKind;  // before the contact number decides the record
  int maskBit;    // -1 none
  bool notEmpty;  // an empty value is refused (-8)
};

inline constexpr int kEntryFieldRows = 27;
const EntryFieldRow& GetEntryFieldRow(int row);

// The row of the entry-field table a name means for this entry: -1 when the name
// is no entry field, -2 when it names a field that cannot be written (-22).
int FindEntryFieldRow(std::string_view name, const EntryRecord& entry);

// Records one change of an entry field (the row's value checks and conversion
// applied); a field that does not apply to the entry's kind records nothing and
// succeeds. False with the code in the last error.
bool WriteEntryField(DdeConversation& conversation, int row, const std::string& value);
// Records one change of a user-defined field: -22 no such field the user may see,
// -21 a value its type cannot take.
bool QueueUserFieldChange(DdeConversation& conversation, const std::string& name, const std::string& value);

// The OR of the pending changes' kinds; 0 with the code in the last error when the
// logged-in user (read afresh) may not make one of them.
int GetPendingChangeKinds(DdeConversation& conversation);
// Writes (write true) or drops the pending changes, which are gone afterwards;
// true when the last error is 0.
bool ApplyPendingChanges(DdeConversation& conversation, bool write);

// The change of a field by name: true when it was taken (in update mode 0 also
// written; while the program is busy it stays pending, -7).
bool PokeFieldValue(DdeConversation& conversation, const std::string& name, const std::string& value);

// Reads the entry (id, contact) into the shared entry buffer with a lock: 0, -26
// not found, -25 not accessible to the user, or the data file's status.
int ReadEntryForUpdate(const char* id, uint16_t contact, int lockType);
