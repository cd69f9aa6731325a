/*
 * Lists the users of the open folder by opening the users file, collecting the ids and closing it
 * again, with a variant that leaves one user out.
 */
#include "calendar/folder_users.h"

#include "core/collation.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "preferences/security_page.h"

std::vector<std::string> FolderUserIds() {
    std::vector<std::string> ids;
    if (OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0) != 0) return ids;
    ids = UsersFileUserIds();
    // Has to run before the close, since it still reads the users file.
    GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, kNoLock, nullptr);
    CloseDataFile(kUsersFile, MainFileTable());
    return ids;
}

std::vector<std::string> OtherFolderUserIds(const char* userId) {
    std::vector<std::string> ids = FolderUserIds();
    std::erase_if(ids, [userId](const std::string& id) { return CollateCompare(id.c_str(), userId) == 0; });
    return ids;
}
