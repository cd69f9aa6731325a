#include "calendar/appointment_users.h"

#include <cstring>

#include "core/collation.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "data/id_counter.h"
#include "framework/item_list.h"

namespace {

// The data block of a node that carries an answer or a notification; nodes
// appended without either carry none.
struct AppointmentUserNode {
    char userId[kOwnerFieldSize];
    int16_t response;
    int16_t notify;  // 1: the copy is written as an answer request
};

ItemListState& UserListState() {
    static ItemListState state;
    return state;
}

bool usersSelected = false;
int copyHolderCount = 0;

// Makes AppointmentUserList the current item list for the lifetime of the object
// and gives the caller's list back afterwards.
class UserListRun {
 public:
    UserListRun() {
        ok = PushItemList() != 0;
        if (!ok) {
            ReportError(32772, 0, 2);
            return;
        }
        LoadItemListState(&UserListState());
    }
    ~UserListRun() {
        if (!ok) return;
        StoreItemListState(&UserListState());
        if (!PopItemList()) ReportError(32773, 0, 1);
    }
    UserListRun(const UserListRun&) = delete;
    UserListRun& operator=(const UserListRun&) = delete;

    bool ok = false;
};

}  // namespace

std::vector<AppointmentUser> AppointmentUsers() {
    std::vector<AppointmentUser> users;
    UserListRun run;
    if (!run.ok) return users;
    for (const ItemNode* node = GetFirstItem(); node; node = node->next) {
        AppointmentUser user;
        user.userId = node->name;
        if (const auto* data = static_cast<const AppointmentUserNode*>(node->data)) {
            user.response = data->response;
            user.notify = data->notify != 0;
        }
        users.push_back(std::move(user));
    }
    return users;
}

int AppendAppointmentUser(const AppointmentUser& user) {
    UserListRun run;
    if (!run.ok) return 1;
    void* data = nullptr;
    if (user.notify || user.response != 0) {
        auto* node = static_cast<AppointmentUserNode*>(AllocateMemory(sizeof(AppointmentUserNode)));
        if (node) {
            std::memset(node, 0, sizeof *node);
            std::strncpy(node->userId, user.userId.c_str(), sizeof node->userId);
            node->response = user.response;
            node->notify = user.notify ? 1 : 0;
        }
        data = node;
    }
    if (!AppendItem(user.userId.c_str(), data)) {
        FreeMemory(data);
        return 1;
    }
    return 0;
}

int ClearAppointmentUserList() {
    UserListRun run;
    if (!run.ok) return 1;
    FreeItemList();
    return 0;
}

int IsInAppointmentUserList(const char* userId) {
    UserListRun run;
    // Without the list nobody may be taken for de-selected: his copy would go.
    if (!run.ok) return 1;
    for (const ItemNode* node = GetFirstItem(); node; node = node->next)
        if (CollateCompare(node->name, userId) == 0) return 1;
    return 0;
}

bool UsersSelected() { return usersSelected; }
void SetUsersSelected(bool selected) { usersSelected = selected; }

void SetCopyHolderCount(int count) { copyHolderCount = count; }
int GetCopyHolderCount() { return copyHolderCount; }
