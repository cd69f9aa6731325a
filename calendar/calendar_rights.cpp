#include "calendar/calendar_rights.h"

#include <cstring>
#include <string>

#include "core/collation.h"
#include "core/error_report.h"
#include "core/event_sounds.h"
#include "data/id_counter.h"
#include "data/user_file_record.h"

namespace {

// Says whose calendar the refused operation was about.
constexpr int kCalendarRefusedText = 2736;

}  // namespace

bool ScopeLetsCurrentUserChoose(const char* userId, int scope) {
    if (CollateCompare(userId, CurrentUserId) == 0) return true;
    if (scope == kCalendarScopeEveryone) return true;
    return scope == kCalendarScopeMaster && CollateCompare(CurrentUserId, MasterUserName) == 0;
}

bool MayWorkOnCalendarOf(const char* userId) {
    if (!userId || CollateCompare(userId, CurrentUserId) == 0) return true;
    // Read into a buffer of our own: the shared user buffer keeps the logged-in
    // user's settings.
    UserFileRecord record{};
    if (GetUserFileRecord(kUsersFile, userId, kUserRecordKind, 0, &record) != 0) return false;
    return ScopeLetsCurrentUserChoose(userId, record.user.calendarPrivacy);
}

bool RefuseUnlessMayWorkOnCalendarOf(const char* userId) {
    if (MayWorkOnCalendarOf(userId)) return true;
    PlayEventSound(kSoundActionNotAllowed);
    ShowInfoMessage(kCalendarRefusedText, std::string(userId));
    return false;
}
