/*
 * Opens a folder through its users file: it finds the owner name that fits, converts an older
 * folder, reads the settings record, logs the user in if security is on and takes over that user's
 * record and groups. OpenFolder runs this sequence. The open folder's users file has the slot
 * kUsersFile; a folder given by path uses kSecondUsersSlot, which OpenFolderByPath must set up
 * before the file can be opened. UserRecordBuffer and SecurityOn are shared, so OpenFolder saves
 * them and puts them back when the login to another folder fails. VerifyUserRights answers
 * automation clients through the same second slot.
 */
#include "folders/open_folder.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/date_time.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/config_file.h"
#include "data/creation_parameters.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "folders/folder_command.h"
#include "folders/folder_presence.h"
#include "folders/folder_seams.h"
#include "folders/login.h"
#include "folders/network_folder.h"

int MultiUserFolder = 0;
int FolderOpening = 0;
int16_t UserValue1566 = 0;
int16_t UserValue1092 = 0;
int16_t FolderDefinitionsSwitch = 0;

namespace {

constexpr int kCaptionText = 34179;
constexpr int kInvalidOwnerText = 34584;
constexpr int kIncompatibleText = 34585;
constexpr int kNewerVersionText = 34586;
constexpr int kUsersFileNameText = 1121;
constexpr int kUsersDisplayText = 12;

HWND openingParent;
char secondFolder[kFilePathSize];

FileTable& Main() { return MainFileTable(); }

int OpenUsers(DataFileNumber file, const char* owner, int quiet) {
  return OpenDataFile(file, rm::kOpenNormal, owner, 0, Main(), quiet);
}

int ReadSettingsRecord(DataFileNumber file, int lockType, UserFileRecord* record) {
  return GetUserFileRecord(file, "SYSTEM", kSystemRecordKind, lockType, record);
}

void ReadCurrentUserAgain() {
  GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, 0, nullptr);
}

int16_t UserWord(const UserFileRecord& record, size_t offset) {
  int16_t value;
  std::memcpy(&value, record.bytes + offset, sizeof value);
  return value;
}

int Box(int text, unsigned style) {
  std::string caption = GetText(kCaptionText);
  std::string message = GetText(text);
  BeginMessageBox();
  int answer = MessageBox(openingParent, message, caption, style);
  EndMessageBox();
  return answer;
}

// Reads level and sub-level with the owner name the file opens with.
int ReadCompatibilityWith(DataFileNumber file, const char* owner, int32_t* outDate, int* outLevel,
                          int* outSubLevel) {
  if (OpenUsers(file, owner, 1) != 0) return 0;
  auto record = std::make_unique<UserFileRecord>();
  int status = ReadSettingsRecord(file, 0, record.get());
  // Closed before the status is looked at, so that a failed read does not leave the file open. The
  // out values are written on success alone.
  CloseDataFile(file, Main());
  if (status) return 0;
  if (outDate) {
    // The parts are weighted so that later dates are larger numbers: 15 March 2024 gives 2024 *
    // 65536 + 3 * 256 + 15 = 132645647.
    const StoredDate& d = record->system.created;
    *outDate = d.year * 65536 + d.month * 256 + d.day;
  }
  if (outLevel) *outLevel = record->system.compatibilityLevel;
  if (outSubLevel) *outSubLevel = record->system.compatibilitySubLevel;
  return 1;
}

// Level 2 and above is refused outright, level 1 with a sub-level such as 3 is left to the user,
// and level 1 with sub-level 0 or a lower level passes. A file that cannot be read gives 0 without
// either of these boxes.
int CheckCompatibilityWith(DataFileNumber file, const char* owner) {
  int level = 0, subLevel = 0;
  if (!ReadCompatibilityWith(file, owner, nullptr, &level, &subLevel)) return 0;
  if (level >= 2) {
    Box(kIncompatibleText, MB_OK | MB_ICONERROR);
    return 0;
  }
  if (level == 1 && subLevel > 0) return Box(kNewerVersionText, MB_YESNO | MB_ICONQUESTION) == IDYES;
  return 1;
}

}  // namespace

// ---- The second users file ------------------------------------------------------------

int CreateSecondUsersFile(DataFileNumber file, FileTable& table) {
  return CreateHookFromParameters(file, table);
}

// May be called again for another folder: FreeDynamicFile drops the previous set-up before the
// slot is filled anew. An open slot is refused with -1, since its path would change while the file
// is in use.
int SetUpSecondUsersFile() {
  FileDescriptor& d = Main()[kSecondUsersSlot];
  if (d.openCount > 0) return -1;
  FreeDynamicFile(kSecondUsersSlot);
  if (SetUpDynamicFile(kSecondUsersSlot, kUsersDisplayText, kUserFileRecordSize, kUsersFile, -1, -1))
    return -1;
  // A folder without a users file gets one through this hook when the slot is opened, which is why
  // VerifyUserRights looks for the marker file first.
  d.create = CreateSecondUsersFile;
  char directory[kFilePathSize] = {};
  CopyTextField(directory, sizeof directory, secondFolder);
  ReadUsersDirectory(directory);
  JoinFolderPath(d.path, directory, GetText(kUsersFileNameText));
  return 0;
}

// Opens nothing yet: it points the second slot at the folder and returns its number for a later
// OpenUsers. A null path, one longer than 264 characters or a slot still in use gives 0.
DataFileNumber OpenFolderByPath(const char* path) {
  if (!path || std::strlen(path) > 264) return 0;
  CopyTextField(secondFolder, sizeof secondFolder, path);
  if (SetUpSecondUsersFile() != 0) return 0;
  return kSecondUsersSlot;
}

// ---- Checks of a users file -------------------------------------------------------------

int GetUsersFileOwner(char* outOwner, DataFileNumber file) {
  // The older owners come first, so the name returned tells OpenFolder whether to offer a
  // conversion. A wrong owner leads on to the next name; another error has nothing to do with the
  // name and ends the search at once. outOwner needs room for 9 bytes.
  const char* candidates[] = {"", "MASTER", GetUsersFileOwnerName()};
  for (int i = 0; i < 3; ++i) {
    int status = OpenUsers(file, candidates[i], 1);
    if (status == 0) {
      CloseDataFile(file, Main());
      CopyTextField(outOwner, 9, candidates[i]);
      return 1;
    }
    if (status != rm::kStatusInvalidOwner) return 0;
  }
  Box(kInvalidOwnerText, MB_OK | MB_ICONINFORMATION);
  return 0;
}

int IsCurrentFormatFolder(DataFileNumber file) {
  if (OpenUsers(file, GetUsersFileOwnerName(), 1) != 0) return 0;
  CloseDataFile(file, Main());
  return 1;
}

int ReadFolderCompatibility(DataFileNumber file, int32_t* outDate, int* outLevel, int* outSubLevel,
                            int restoreCurrentUser) {
  int result = ReadCompatibilityWith(file, GetUsersFileOwnerName(), outDate, outLevel, outSubLevel);
  if (restoreCurrentUser) ReadCurrentUserAgain();
  return result;
}

int CheckFolderCompatibility(DataFileNumber file) {
  return CheckCompatibilityWith(file, GetUsersFileOwnerName());
}

// Brings missing or negative levels up to 1 and 0 while it holds a lock on the record. The result
// is 1 even when the file or the record could not be read, so it tells nothing about success.
int NormaliseSystemRecord(DataFileNumber file, int setDate, int restoreCurrentUser) {
  if (OpenUsers(file, GetUsersFileOwnerName(), 0) == 0) {
    auto record = std::make_unique<UserFileRecord>();
    if (ReadSettingsRecord(file, kLockWait, record.get()) == 0) {
      SystemRecord& s = record->system;
      if (s.compatibilityLevel <= 0) s.compatibilityLevel = 1;
      if (s.compatibilitySubLevel < 0) s.compatibilitySubLevel = 0;
      StoredDate today = PackStoredDate(GetTodayDate());
      // setDate 1 stamps today's date. Otherwise a record at level 1, sub-level 0 that carries
      // today's date loses it: a level of 0 created today becomes 1 with a zero date, while one
      // created yesterday keeps its date.
      if (setDate == 1) {
        s.created = today;
      } else if (s.compatibilityLevel == 1 && s.compatibilitySubLevel == 0 &&
                 std::memcmp(&s.created, &today, sizeof today) == 0) {
        std::memset(&s.created, 0, sizeof s.created);
      }
      char key[256] = {};
      uint32_t length = kUserFileRecordSize;
      UpdateRecord(file, record.get(), &length, key, 0, Main());
      uint32_t unlockLength = 0;
      UnlockRecord(file, record.get(), &unlockLength, rm::kUnlockAll, Main());
    }
    CloseDataFile(file, Main());
  }
  if (restoreCurrentUser == 1) ReadCurrentUserAgain();
  return 1;
}

// The steps build on each other: the master password, the exclusive opening, the old owner
// cleared, the new one set. An empty old owner needs no clearing and goes straight to the last
// step; if clearing fails, the new owner is not set.
int ConvertUsersFileOwner(DataFileNumber file, const char* oldOwner, const char* newOwner) {
  if (ConfirmMasterPassword(file, oldOwner) != 1) return 0;
  if (OpenDataFile(file, rm::kOpenExclusive, oldOwner, 0, Main(), 0) != 0) return 0;
  FileDescriptor& d = Main()[file];
  int status = 0;
  if (oldOwner && oldOwner[0]) {
    uint32_t length = 0;
    char key[256] = {};
    status = CallRecordManager(rm::kClearOwner, d.positionBlock, nullptr, &length, key, 0);
  }
  if (status == 0) status = SetFileOwner(file, newOwner, Main());
  CloseDataFile(file, Main());
  if (status) {
    ReportRecordError(status, 2, d.displayText);
    return 0;
  }
  return 1;
}

int ConfirmMasterPassword(DataFileNumber file, const char* owner) {
  if (OpenUsers(file, owner, 0) != 0) return 0;
  auto record = std::make_unique<UserFileRecord>();
  int result = 0;
  if (ReadSettingsRecord(file, 0, record.get()) == 0) {
    // Without security there is no password to ask for. Otherwise the same buffer takes the master
    // user's record, which overwrites the settings, so the security word has to be read first.
    if (record->system.securityWord == 0) {
      result = 1;
    } else if (GetUserFileRecord(file, MasterUserName, kUserRecordKind, 0, record.get()) == 0) {
      result = RunMasterPasswordDialog(openingParent, record.get()) == IDOK ? 1 : 0;
    }
  }
  CloseDataFile(file, Main());
  return result;
}

// The file must be open already. The settings record counts too: with one user the count is 2 and
// the result 0, with a second user it reaches 3 and the result is 1. The scan stops there, however
// many users follow.
int CountUsers(DataFileNumber file) {
  MultiUserFolder = 0;
  if (file == 0) return 0;
  auto record = std::make_unique<UserFileRecord>();
  char key[256] = {};
  uint32_t length = kUserFileRecordSize;
  int counted = 0;
  int operation = rm::kGetFirst;
  while (counted < 3 &&
         GetRecord(operation, file, record.get(), &length, key, 0, kNoLock, Main()) == 0) {
    operation = rm::kGetNext;
    length = kUserFileRecordSize;
    if (record->head.kind == kSystemRecordKind || record->head.kind == kUserRecordKind) ++counted;
  }
  MultiUserFolder = counted >= 3 ? 1 : 0;
  return MultiUserFolder;
}

// ---- Opening -------------------------------------------------------------------------------

int OpenFolder(HWND parent, const char* path, int byPath, const FolderCommand* command) {
  FolderOpening = 1;
  openingParent = parent;
  const FolderWindowSeams& seams = GetFolderWindowSeams();
  char previousUser[kOwnerFieldSize];
  std::memcpy(previousUser, CurrentUserId, sizeof previousUser);
  const int32_t previousDatabase = GetDatabaseNumber(0);
  const int previousLogging = IsChangeLogging(0);
  const int16_t previousDefinitions = FolderDefinitionsSwitch;
  const int previousSecurity = SecurityOn;
  auto savedUser = std::make_unique<UserFileRecord>(UserRecordBuffer);

  FileDescriptor& file9 = Main()[kUsersFile];
  int16_t file9Count = 0;
  DataFileNumber users = kUsersFile;
  // Puts the open folder's users file back with its old count. Zeroing file9Count makes a second
  // call do nothing, as after an unreadable settings record, where giveUp calls it again.
  auto reopenFile9 = [&] {
    if (file9Count > 0 && OpenUsers(kUsersFile, GetUsersFileOwnerName(), 0) == 0)
      file9.openCount = file9Count;
    file9Count = 0;
  };
  auto giveUp = [&](int result) {
    reopenFile9();
    UserRecordBuffer = *savedUser;
    FolderOpening = 0;
    return result;
  };

  if (byPath) {
    if (!ConfirmFolderOnNetwork(path)) return giveUp(kOpenRefused);
    if (file9.openCount > 0) {
      file9Count = file9.openCount;
      // Several holders may share the slot. Setting the count to 1 lets the single close below
      // really close the file; a count of 3 is put back by reopenFile9.
      file9.openCount = 1;
      CloseDataFile(kUsersFile, Main());
    }
    users = OpenFolderByPath(path);
    if (users == 0) return giveUp(kOpenRefused);
  }

  // Can the users file be opened?
  const char* configured = GetUsersFileOwnerName();
  bool usable;
  if (!byPath) {
    usable = OpenUsers(kUsersFile, configured, 0) == 0;
  } else if (!FileExists((std::string(path) + "/" + kFolderMarkerFile).c_str())) {
    // A folder without a users file gets one with the configured owner: probing
    // the older owners would make it with an old owner and then offer to convert it.
    usable = OpenUsers(users, configured, 0) == 0;
  } else {
    char owner[9] = {};
    usable = GetUsersFileOwner(owner, users) == 1 && CheckCompatibilityWith(users, owner) == 1;
    if (usable) {
      if (owner[0] == 0 || std::strcmp(owner, "MASTER") == 0) {
        // Each step waits for the one before: two questions, the conversion, the normalising. A No
        // to either question leaves the users file unconverted.
        usable = AskYesNoTwoTexts(6065, 6068, 0) == 1 && AskYesNo(6066, 0) == 1 &&
                 ConvertUsersFileOwner(users, owner, configured) == 1;
        if (usable) NormaliseSystemRecord(users, 0, 0);
      } else {
        usable = std::strcmp(owner, configured) == 0;
      }
      usable = usable && OpenUsers(users, configured, 0) == 0;
    }
  }
  if (!usable) return giveUp(kOpenRefused);

  // The settings record.
  auto settings = std::make_unique<UserFileRecord>();
  if (ReadSettingsRecord(users, 0, settings.get()) != 0) {
    CloseDataFile(users, Main());
    reopenFile9();
    seams.closeAllDataWindows();
    return giveUp(kOpenError);
  }
  const SystemRecord& system = settings->system;
  SecurityOn = static_cast<int16_t>(system.securityWord & 0xFFFF);
  SetDatabaseNumber(0, system.databaseNumber);
  FolderDefinitionsSwitch = system.builtInDefinitionsOff;
  if (byPath) SetChangeLogging(0, system.changeLogging);

  // A failed login to another folder keeps the open folder's user, groups and
  // security: nothing of the other folder's users file may describe them.
  auto finishUser = [&](bool loggedIn) {
    const bool keepOpenFolder = !loggedIn && byPath;
    if (!keepOpenFolder) {
      if (GetUserFileRecord(users, CurrentUserId, kUserRecordKind, 0, nullptr) == 0)
        UserValue1566 = UserWord(UserRecordBuffer, 1566);
      LoadGroupTable(kCurrentGroupTable, users, CurrentUserId);
    }
    if (loggedIn) {
      UserValue1092 = UserWord(UserRecordBuffer, 1092);
      // Others learn who works here before they replace the folder's tables.
      const std::string usersPath = Main()[users].path ? Main()[users].path : "";
      MarkFolderInUse(byPath ? std::string(path) : usersPath.substr(0, usersPath.find_last_of("/\\")),
                      CurrentUserId);
    }
    CloseDataFile(users, Main());
    // Noted before reopenFile9, which sets the count to 0.
    bool reopened = file9Count > 0;
    reopenFile9();
    if (keepOpenFolder) {
      SecurityOn = previousSecurity;
      // The groups of the user still logged in come from the open folder's own file, which is why
      // this waits for the reopening.
      if (file9.openCount > 0) LoadGroupTable(kCurrentGroupTable, kUsersFile, CurrentUserId);
    }
    if (loggedIn) {
      seams.selectPhoneMask(system.phoneMaskKind);
      seams.applyDisplayPreferences();
      seams.handOverWindows(previousUser);
    }
    if (reopened) ReadCurrentUserAgain();
  };

  if (SecurityOn == 0) {
    CopyTextField(CurrentUserId, sizeof CurrentUserId, MasterUserName);
    CopyTextField(CalendarUserId, sizeof CalendarUserId, CurrentUserId);
    MultiUserFolder = 0;
    finishUser(true);
    FolderOpening = 0;
    return kOpened;
  }

  UserRecordBuffer = *savedUser;
  char userId[kUserNameSize] = {};
  int outcome = RunLoginStep(parent, users, byPath, command, userId);
  if (outcome != kOpened) {
    // These were set from the new folder's settings before the login; unless it succeeds they go
    // back to the values saved at the start.
    SetDatabaseNumber(0, previousDatabase);
    SetChangeLogging(0, previousLogging);
    FolderDefinitionsSwitch = previousDefinitions;
    if (outcome == kLoginFailed) UserRecordBuffer = *savedUser;
  }
  if (outcome == kOpenError) {
    CloseDataFile(users, Main());
    PopHelpContext();
    return giveUp(kOpenError);
  }
  if (outcome == kOpened) {
    CopyTextField(CurrentUserId, sizeof CurrentUserId, userId);
    CopyTextField(CalendarUserId, sizeof CalendarUserId, CurrentUserId);
    // CountUsers needs the users file open, and finishUser closes it.
    CountUsers(users);
  }
  finishUser(outcome == kOpened);
  if (!command) {
    if (outcome == kOpened && byPath) SaveLastLoginUser(CurrentUserId);
    PopHelpContext();
  }
  FolderOpening = 0;
  return outcome;
}

// ---- Checks for automation clients -----------------------------------------------------------

int VerifyUserRights(const char* path, const char* userId, const char* password, int16_t* rights[6]) {
  // Two questions in one. Without a user or password the result is the low 16 bits of the security
  // word, so 0 means off or not readable. With both it is 1 for a match and 0 otherwise. The
  // second slot must be free, and UserRecordBuffer is put back at the end.
  if (!path) return 0;
  char marker[kFilePathSize] = {};
  JoinFolderPath(marker, path, kFolderMarkerFile);
  if (!FileExists(marker)) return 0;
  if (Main()[kSecondUsersSlot].openCount > 0 || OpenFolderByPath(path) != kSecondUsersSlot) return 0;
  if (OpenUsers(kSecondUsersSlot, GetUsersFileOwnerName(), 1) != 0) return 0;
  auto saved = std::make_unique<UserFileRecord>(UserRecordBuffer);
  auto record = std::make_unique<UserFileRecord>();
  int result = 0;
  if (ReadSettingsRecord(kSecondUsersSlot, 0, record.get()) == 0)
    result = static_cast<int16_t>(record->system.securityWord & 0xFFFF);
  const int security = result;
  if (userId && password) {
    result = 0;
    // The user must exist even when security is off; the password comparison alone is then
    // skipped.
    if (GetUserFileRecord(kSecondUsersSlot, userId, kUserRecordKind, 0, record.get()) == 0 &&
        (security == 0 || UserPasswordMatches(record.get(), password))) {
      result = 1;
      // Places 1 and 5 are left out: the caller's second value comes from word 2 and its fifth
      // from word 6. A null pointer skips its value.
      static constexpr int kRightWords[6] = {0, 2, 3, 4, 6, 7};
      if (rights)
        for (int i = 0; i < 6; ++i)
          if (rights[i]) *rights[i] = record->user.rights[kRightWords[i]];
    }
  }
  CloseDataFile(kSecondUsersSlot, Main());
  UserRecordBuffer = *saved;
  return result;
}

int CheckFolderSecurity(const char* path) { return VerifyUserRights(path, nullptr, nullptr, nullptr); }

int ValidateFolderUser(const char* path, const char* userId, const char* password,
                       int16_t* rights[6]) {
  return VerifyUserRights(path, userId, password, rights);
}
