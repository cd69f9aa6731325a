#pragma once
// The users file (data file 9): the folder's settings record, one record per user
// with the user's password and settings, one per group, and the groups' member
// lists. Every record is 2,590 bytes; the only key is kind + name.
//
// Passwords are never stored as typed: a user's record keeps a salted slow hash
// of the password's collation-folded form (so letter case and accents still do
// not matter) in its last 128 bytes, and the 12-byte password field stays empty.

#include <cstddef>
#include <cstdint>

#include "data/file_table.h"
#include "data/record_heads.h"

enum UserFileKind : int16_t {
  kSystemRecordKind = 1,
  kUserRecordKind = 2,
  kGroupRecordKind = 3,
  kGroupMembersKind = 4,
};

inline constexpr uint32_t kUserFileRecordSize = 2590;
inline constexpr int kUserNameSize = 12;
inline constexpr int kMembersPerRecord = 90;
inline constexpr size_t kUserPasswordOffset = 14;
inline constexpr size_t kUserPasswordSize = 12;
inline constexpr size_t kUserPasswordHashOffset = 2462;
inline constexpr size_t kUserPasswordHashSize = 128;

#pragma pack(push, 1)

struct UserFileHead {
  int16_t kind;
  char name[kUserNameSize];
};

struct SystemRecord {
  int16_t kind;                 // 0: 1
  char name[kUserNameSize];     // 2: "SYSTEM"
  uint8_t unused14[32];         // 14
  int16_t word46;               // 46: 1 in a new folder
  int32_t securityWord;         // 48: low 16 bits, the folder's security switch
  int16_t folderWord52;         // 52
  int16_t transferWord;         // 54
  int32_t databaseNumber;       // 56
  int16_t changeLogging;        // 60
  int16_t folderWord62;         // 62
  int16_t builtInDefinitionsOff;  // 64
  int16_t phoneMaskKind;        // 66: 1 in a new folder
  StoredDate created;           // 68
  int16_t compatibilityLevel;   // 72: 1
  int16_t compatibilitySubLevel;  // 74: 0
  uint8_t rest[2514];           // 76
};

// One of a user's four printer settings (lists and reports, two kinds of labels,
// envelopes). Widths, lengths and margins are hundredths of an inch, or of a
// centimetre while `metric` is set.
struct PrinterSetting {
  char device[80];       // 0: empty means the default printer
  char port[11];         // 80: copied into the kind's port slot when that is empty
  char fontFace[40];     // 91
  int16_t fontPoints;    // 131
  int16_t fontStyle;     // 133: 1 bold, 2 italic, 4 underline
  int16_t binFirst;      // 135: paper bin of the first page, 0 the printer's default
  int16_t binOther;      // 137: bin of the other pages, 0 the same as the first
  int16_t duplex;        // 139: 0 the printer's default, 1 simplex, 2 vertical
  int16_t landscape;     // 141
  int16_t paperSize;     // 143: paper code, 0 the printer's default, 256 custom
  int16_t customWidth;   // 145
  int16_t customLength;  // 147
  int16_t topMargin;     // 149
  int16_t bottomMargin;  // 151
  int16_t leftMargin;    // 153
  int16_t rightMargin;   // 155
  int16_t metric;        // 157
  int16_t labelType;     // 159: 1 to 8 place labels from the device origin
};

// The label sheet, directly after the fourth printer setting.
struct LabelSheetSettings {
  int16_t topMargin;     // 0
  int16_t leftMargin;    // 2
  int16_t labelWidth;    // 4
  int16_t labelHeight;   // 6: the vertical pitch
  int16_t gap;           // 8: between labels across
  int16_t across;        // 10
  int16_t down;          // 12: 0 continuous
  int16_t metric;        // 14
};

struct UserRecord {
  int16_t kind;                  // 0: 2
  char name[kUserNameSize];      // 2: the user id
  char password[12];             // 14: empty; see passwordHash
  int16_t dialing[6];            // 26
  char userTexts[4][40];         // 38
  int16_t word198;               // 198
  int16_t word200;               // 200
  char modemInit[80];            // 202
  char modemHangUp[40];          // 282
  PrinterSetting printers[4];    // 322
  LabelSheetSettings labelSheet;  // 966
  int16_t words982[6];           // 982
  int16_t rights[8];             // 994: the UserRights at 994, 998, 1000, 1002, 1006, 1008
  int16_t calendarPrivacy;       // 1010
  int32_t longs1012[4];          // 1012
  int16_t words1028[22];         // 1028
  char text1072[6];              // 1072
  char text1078[6];              // 1078
  char text1084[6];              // 1084
  int16_t words1090[6];          // 1090
  uint8_t fieldPermissions[50];  // 1102
  char ports[3][128];            // 1152: print kind 0; kinds 1 and 2; kind 3
  int32_t printColours[3];       // 1536
  int16_t words1548[22];         // 1548
  uint8_t emailSettings[444];    // 1592
  int16_t inOutStatus;           // 2036
  char inOutRemark[80];          // 2038
  uint8_t reserved[344];         // 2118
  char passwordHash[128];        // 2462: crypto_pwhash string of the folded password
};

struct GroupRecord {
  int16_t kind;              // 0: 3
  char name[kUserNameSize];  // 2: the group key name
  uint8_t unused14[12];      // 14
  char description[40];      // 26
  uint8_t rest[2524];        // 66
};

struct GroupMembersRecord {
  int16_t kind;              // 0: 4
  char name[kUserNameSize];  // 2: the group key name with its continuation "00".."99"
  uint8_t unused14[12];      // 14
  char members[kMembersPerRecord][kUserNameSize];  // 26: user ids, first byte 0 when free
  uint8_t rest[1484];        // 1106
};

union UserFileRecord {
  UserFileHead head;
  SystemRecord system;
  UserRecord user;
  GroupRecord group;
  GroupMembersRecord members;
  uint8_t bytes[kUserFileRecordSize];
};

#pragma pack(pop)

static_assert(sizeof(PrinterSetting) == 161);
static_assert(offsetof(PrinterSetting, port) == 80);
static_assert(offsetof(PrinterSetting, fontFace) == 91);
static_assert(offsetof(PrinterSetting, fontPoints) == 131);
static_assert(offsetof(PrinterSetting, landscape) == 141);
static_assert(offsetof(PrinterSetting, topMargin) == 149);
static_assert(offsetof(PrinterSetting, labelType) == 159);
static_assert(sizeof(LabelSheetSettings) == 16);
static_assert(sizeof(SystemRecord) == kUserFileRecordSize);
static_assert(offsetof(SystemRecord, word46) == 46);
static_assert(offsetof(SystemRecord, securityWord) == 48);
static_assert(offsetof(SystemRecord, databaseNumber) == 56);
static_assert(offsetof(SystemRecord, changeLogging) == 60);
static_assert(offsetof(SystemRecord, phoneMaskKind) == 66);
static_assert(offsetof(SystemRecord, created) == 68);
static_assert(offsetof(SystemRecord, compatibilitySubLevel) == 74);
static_assert(sizeof(UserRecord) == kUserFileRecordSize);
static_assert(offsetof(UserRecord, password) == kUserPasswordOffset);
static_assert(offsetof(UserRecord, dialing) == 26);
static_assert(offsetof(UserRecord, userTexts) == 38);
static_assert(offsetof(UserRecord, modemInit) == 202);
static_assert(offsetof(UserRecord, modemHangUp) == 282);
static_assert(offsetof(UserRecord, printers) == 322);
static_assert(offsetof(UserRecord, printers[3]) == 805);
static_assert(offsetof(UserRecord, labelSheet) == 966);
static_assert(offsetof(UserRecord, rights) == 994);
static_assert(offsetof(UserRecord, calendarPrivacy) == 1010);
static_assert(offsetof(UserRecord, longs1012) == 1012);
static_assert(offsetof(UserRecord, words1028) == 1028);
static_assert(offsetof(UserRecord, text1072) == 1072);
static_assert(offsetof(UserRecord, words1090) == 1090);
static_assert(offsetof(UserRecord, fieldPermissions) == 1102);
static_assert(offsetof(UserRecord, ports) == 1152);
static_assert(offsetof(UserRecord, printColours) == 1536);
static_assert(offsetof(UserRecord, words1548) == 1548);
static_assert(offsetof(UserRecord, emailSettings) == 1592);
static_assert(offsetof(UserRecord, inOutStatus) == 2036);
static_assert(offsetof(UserRecord, inOutRemark) == 2038);
static_assert(offsetof(UserRecord, passwordHash) == kUserPasswordHashOffset);
static_assert(sizeof(GroupRecord) == kUserFileRecordSize);
static_assert(offsetof(GroupRecord, description) == 26);
static_assert(sizeof(GroupMembersRecord) == kUserFileRecordSize);
static_assert(offsetof(GroupMembersRecord, members) == 26);
static_assert(offsetof(GroupMembersRecord, rest) == 1106);
static_assert(sizeof(UserFileRecord) == kUserFileRecordSize);

// The program-wide buffer of file 9.
extern UserFileRecord UserRecordBuffer;

// ---- Settings of the installation ---------------------------------------------------
// The built-in administrator's id ("MASTER" until text 1981 says otherwise), the
// password written for it into a new folder (text 1982), and the owner name that
// protects every users file (text 1983). None of them is shown to users.
extern char MasterUserName[kUserNameSize];
const char* GetInitialMasterPassword();
void SetInitialMasterPassword(const char* password);
const char* GetUsersFileOwnerName();
void SetUsersFileOwnerName(const char* ownerName);
// Takes the three from the string module; a text that is missing leaves its
// setting as it was.
void LoadUsersFileSettings();
// Set when CreateUsersFile made a new users file.
extern int UsersFileCreated;

// ---- Passwords --------------------------------------------------------------------
// Stores the hash of the password's folded form; 0, or -1 when hashing failed
// (out of memory) or gave nothing, leaving the record as it was.
int SetUserPassword(void* userRecord, const char* password);
// Whether a typed password is the user's, letter case and accents ignored. A
// record with a hash is checked against it; a record without one is compared
// through the collation order only when it is of an older folder whose clear
// password field is in use; a record with neither accepts no password.
bool UserPasswordMatches(const void* userRecord, const char* typed);
// False for a user who was never given a password, whom no typed text opens.
bool UserHasPassword(const void* userRecord);
// The slow hash behind SetUserPassword: writes a zero-ended crypto_pwhash string
// of at most 128 bytes into out; 0, or non-zero on failure. Tests put a failing
// one here; null restores libsodium's. Returns the function that was in effect.
using PasswordHashFunction = int (*)(char* out, const char* folded, size_t length);
PasswordHashFunction SetPasswordHashFunction(PasswordHashFunction hash);

// ---- Records ----------------------------------------------------------------------
int InitUserFileRecord(int kind, void* record);
// Initialises the buffer for the kind and reads {kind, name}; null: UserRecordBuffer.
int GetUserFileRecord(DataFileNumber file, const char* name, int kind, int lockType,
                      void* buffer);
int AddGroupRecord(DataFileNumber file, void* buffer, const char* description,
                   const char* groupName, char* keyNameOut);
int ChangeGroupDescription(const char* description, const char* groupKeyName);
int DeleteGroup(const char* groupKeyName);
int AddGroupMember(DataFileNumber file, void* buffer, const char* groupKeyName,
                   const char* userId);
int RemoveGroupMember(const char* groupKeyName, const char* userId);
int FindGroupMemberSlot(DataFileNumber file, const char* groupKeyName, const char* userId,
                        char* keyOut, int* slotOut);
int FindFreeMemberSlot(DataFileNumber file, void* buffer, const char* groupKeyName,
                       char* keyOut, int* slotOut);
int IncrementNameSuffix(const char* name, int position, int digitCount, char* out);
// 0 when both name the same group (lead byte and six name bytes; the continuation
// digits do not count), 1 otherwise, -1 for a missing or too long name.
int CompareGroupKeyNames(const char* first, const char* second);
// Makes the group key name of a group name (at most six characters used); out
// holds 12 bytes.
void MakeGroupKeyName(const char* groupName, char* out);
int GetFirstGroup(DataFileNumber file, char* keyOut, char* descriptionOut);
int GetNextGroup(DataFileNumber file, char* key, char* descriptionOut);
// key: 14 bytes, {kind word, name}; kind 2 walks the users, kind 4 a group's
// members. Slot index, or -1 at the end.
int GetFirstMember(const void* key, char* userIdOut);
int GetNextMember(int slot, const void* key, char* userIdOut);
// Copies every record from the first user record on into another users file, each
// user with its own password hash (the same users, under the same ids).
void CopyUserRecords(DataFileNumber sourceFile, DataFileNumber targetFile);
int UnlockCurrentRecord(DataFileNumber file);
int GetTimeSlotMinutes();

// Writes the master user and the settings record into a new users file. When the
// master's password cannot be hashed the new file is removed again and the result
// is status 25 (reported).
int CreateUsersFile(DataFileNumber file, FileTable& table);

// Hooks of file 9.
int UsersPreOpenHook(DataFileNumber file, FileTable& table);
void UsersCloseHook(DataFileNumber file, FileTable& table);
void UsersPostReadHook(DataFileNumber file, int operation, void* record, FileTable& table);
uint32_t UsersPreWriteHook(DataFileNumber file, int operation, void* record, uint32_t length,
                           FileTable& table);
