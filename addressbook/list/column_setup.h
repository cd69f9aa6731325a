#pragma once
// Column set-ups: the lists' columns as stored in a column layout resource of the
// resource module (type 300, the program's defaults) or in a named set-up (a
// kind-2 record of data file 11), loaded into the current ListState and the list
// window, and written back as the user's set-up. Each user's record keeps one
// set-up number per list.
//
// Set-up body, the same in the resource and in the record: bytes 0 to 87 the
// record head (74: 16-bit text lines per row, 0 meaning 1); 88 a 16-bit column
// count; from 90 the descriptors, a combined column's directly followed by those
// of its sub-fields.
//
// Descriptor (little-endian, 23-byte head, at most 153 bytes in all):
//   0  2  field offset in the EntryRecord (0: not an entry field)
//   2  2  1 when written here; never read
//   4  8  width in characters (double)
//   12 2  source (8: combined, its sub-field descriptors follow)
//   14 2  flags     16 2 fieldNumber     18 2 fieldType
//   20 1  length, or the combined column's sub-field count (at most 20)
//   21 2  V, the length of the variable part
//   23 V  three counted texts: 2-byte length with the terminator, the text and
//         its terminator (a missing text is the 0 alone); the first is the
//         heading or sub-field label, the other two stay empty.

#include <cstdint>
#include <string>
#include <vector>

#include "addressbook/list/entry_list_window.h"
#include "addressbook/list/list_state.h"

#pragma pack(push, 1)
struct ColumnFieldDescriptor {
    uint16_t fieldOffset;
    uint16_t writtenHere;
    double width;
    uint16_t source;
    uint16_t flags;
    int16_t fieldNumber;
    int16_t fieldType;
    uint8_t length;
    uint16_t variableLength;
};
#pragma pack(pop)
static_assert(sizeof(ColumnFieldDescriptor) == 23);

inline constexpr int kSetupLinesOffset = 74;
inline constexpr int kSetupCountOffset = 88;
inline constexpr int kSetupDescriptorsOffset = 90;
inline constexpr int kMaxDescriptorSize = 153;
// The widest column a set-up may give, in characters.
inline constexpr double kMaxColumnWidth = 32767;
inline constexpr uint32_t kColumnLayoutResourceType = 300;

// List kinds.
inline constexpr int kAddressBookList = 0;
inline constexpr int kContactsList = 1;
inline constexpr int kRelatedEntriesList = 11;

// Texts that name the layout resources and the default set-ups.
inline constexpr int kTextAddressBookLayout = 3284;
inline constexpr int kTextAddressBookSetupName = 2325;
inline constexpr int kTextContactsLayout = 6004;
inline constexpr int kTextContactsSetupName = 6005;
// The report of a layout or named set-up that ParseColumnSetupBody refuses.
inline constexpr int kTextDamagedColumnSetup = 5969;

// A descriptor read from a body, with its texts.
struct ColumnDescriptor {
    ColumnFieldDescriptor head{};
    std::string heading;
};

// One column of a set-up: its descriptor and, for a combined column, the
// sub-fields' descriptors.
struct SetupColumn {
    ColumnDescriptor column;
    std::vector<ColumnDescriptor> subFields;
};

struct ColumnSetupBody {
    int linesPerRow = 0;
    std::vector<SetupColumn> columns;
};

// Reads a body; false (with nothing taken) when it is cut short, holds more than
// 12 columns or more than 20 sub-fields, or a descriptor passes its bounds or holds
// a value out of its range: a width that is no number or beyond kMaxColumnWidth,
// an unknown source or value kind, or an entry field whose value would end
// behind the entry record.
bool ParseColumnSetupBody(const uint8_t* bytes, size_t size, ColumnSetupBody* body);
// Writes the descriptors and the count at 88 into a record text of 16,384 bytes
// behind the head (bytes from 88); false when they do not fit.
bool WriteColumnSetupBody(const ColumnSetupBody& body, uint8_t* record, size_t recordSize);

// Copies a descriptor's field into a column; 1 when anything but the width changed.
int ColumnFromDescriptor(ColumnDefinition* column, const ColumnFieldDescriptor& descriptor);
ColumnFieldDescriptor DescriptorFromColumn(const ColumnDefinition& column, double width);

// The chooser's entry fields (ids 299 to 333): a descriptor, or false for ids
// without one (326, 327, 329 to 331 and anything outside the table).
bool DescriptorForFieldId(int fieldId, ColumnFieldDescriptor* out);
// A user-defined field's descriptor from its definition's type word (high byte:
// 0 table, 1 date, 2 amount, 3 text); field 333 is the entry's type.
ColumnFieldDescriptor DescriptorForUserField(int fieldNumber, int16_t typeWord);
// The chooser id of an entry-field descriptor, 0 when none matches.
int FieldIdForDescriptor(const ColumnFieldDescriptor& descriptor);

// The user's set-up number of a list (in the user's record of data file 9).
int16_t GetUserSetupNumber(const void* userRecord, int listKind);
void SetUserSetupNumber(void* userRecord, int listKind, int16_t number);

// Loads the layout resource into the window and the current ListState and makes
// sure the user has a named set-up of setupName; *setupNumber is the user's
// number for the list, updated in place. Files 9 and 11 open in the main table.
void LoadColumnLayout(EntryListWindow& window, int16_t* setupNumber, const char* resourceName,
                      const char* setupName, int listKind = 0);
// Applies named set-up `number`: 1 when the columns changed (the rows must be
// rebuilt), else 0 after resetting the view; 0 when it is missing.
int ApplyColumnSetup(EntryListWindow& window, int number);
// The layout, then the user's named set-up for the list kind; 1 when the rows
// must be rebuilt.
int LoadColumnSetupForList(EntryListWindow& window, int listKind);
// Writes the list's columns as the set-up the state names (or a new one) and
// stores its number in the current user's record. 0 or a status.
int SaveColumnSetup(EntryListWindow& window, int listKind);
// Applies a chosen set-up to the Address Book: rows of the pool, of the running
// search and of the window get placeholders, and the refresh rebuilds them.
void SetAddressBookColumns(EntryListWindow& window, int number);
// The named set-ups of the Address Book's "Columns:" combo: every kind-2 record of
// file 11 whose owner lets the current user see it, and the one numbered
// wantedNumber whatever its owner, sorted by name under the collation. Empty when
// file 11 or 9 cannot be opened.
struct ColumnSetupChoice {
    std::string name;
    int number = 0;
};
std::vector<ColumnSetupChoice> ReadColumnSetupChoices(int wantedNumber);

// ---- The stored set-ups as the Column Setup command keeps them -----------------
//
// A set-up is seen by every user when it is shared (private flag 0), else by its
// owner only. Only its owner, or the administrator, changes, renames or deletes
// a set-up; a change keeps the owner. A set-up whose descriptors would not fit
// its record is refused before anything is written.

// Answers of the operations below besides 0 and a record manager's status.
inline constexpr int kColumnSetupNotOwner = -2;    // another user's set-up
inline constexpr int kColumnSetupTooLarge = -3;    // the body does not fit the record
inline constexpr int kColumnSetupInUse = -4;       // one of the current user's lists shows it
inline constexpr int kColumnSetupNoFiles = -5;     // data file 9 or 11 could not be opened

// Messages of the Column Setup command.
inline constexpr int kMessageSetupOfAnotherUser = 33720;
inline constexpr int kMessageSetupTooLarge = 33721;
inline constexpr int kTextSetupInUse = 5955;
inline constexpr int kTextDeleteSetupQuestion = 944;

inline constexpr size_t kColumnSetupNameLength = 39;

struct ColumnSetupHead {
    int number = 0;
    std::string name;
    std::string owner;
    int privateFlag = 0;
};

// The set-ups the current user sees, in number order.
std::vector<ColumnSetupHead> ListVisibleColumnSetups();
// The first set-up the current user sees whose name equals `name` under the
// collation (at most 39 characters of it are compared); 0 when none.
int FindColumnSetupByName(const std::string& name);
// Head and body of a set-up the current user sees; 0, or a status (9 when it is
// missing or private to another user).
int ReadColumnSetup(int number, ColumnSetupHead* head, ColumnSetupBody* body);
// Whether the body's descriptors fit a set-up record.
bool ColumnSetupBodyFits(const ColumnSetupBody& body);
// A new set-up under the smallest unused number, owned by the current user;
// *number is that number. 0 or an answer above.
int StoreNewColumnSetup(const std::string& name, int privateFlag, const ColumnSetupBody& body, int* number);
// Rewrites a set-up's name, private flag and body; the owner stays. 0 or an
// answer above.
int ChangeStoredColumnSetup(int number, const std::string& name, int privateFlag, const ColumnSetupBody& body);
// Deletes a set-up unless one of the current user's three lists uses it. Another
// user who chose it falls back, on the next load of that list, to the default
// set-up of the layout (LoadColumnLayout). 0 or an answer above.
int DeleteStoredColumnSetup(int number);
// Whether the current user may change, rename or delete the set-up: its owner or
// the administrator.
bool MayChangeColumnSetup(const ColumnSetupHead& head);
// Keeps the set-up chosen for a list as the current user's (user's record).
int RememberUserColumnSetup(int listKind, int number);
// The message for an answer above, when it has one (the owner's name for
// kColumnSetupNotOwner).
void ReportColumnSetupRefusal(int answer, const std::string& owner);
