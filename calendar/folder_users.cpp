#include "calendar/folder_users.h"

#include <cstring>
#include <memory>

#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "platform/recordmanager/record_manager_codes.h"

std::vector<std::string> FolderUserIds() {
    std::vector<std::string> ids;
    if (OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0) != 0) return ids;
    const auto record = std::make_unique<UserFileRecord>();
    char key[256] = {};
    std::uint32_t length = kUserFileRecordSize;
    for (int status = GetRecord(rm::kGetFirst, kUsersFile, record.get(), &length, key, 0, kNoLock, MainFileTable());
         status == 0;
         status = GetRecord(rm::kGetNext, kUsersFile, record.get(), &length, key, 0, kNoLock, MainFileTable())) {
        length = kUserFileRecordSize;
        if (record->head.kind != kUserRecordKind) continue;
        ids.emplace_back(record->user.name, strnlen(record->user.name, kUserNameSize));
    }
    GetUserFileRecord(kUsersFile, CurrentUserId, kUserRecordKind, kNoLock, nullptr);
    CloseDataFile(kUsersFile, MainFileTable());
    return ids;
}
