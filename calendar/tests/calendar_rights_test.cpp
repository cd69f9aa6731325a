/*
 * Puts each table row's user into the global CurrentUserId, checks ScopeLetsCurrentUserChoose
 * against the expected answer, and restores the id at the end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "calendar/calendar_rights.h"
#include "data/id_counter.h"
#include "data/user_file_record.h"

namespace {

struct ScopeCase {
    const char* current;
    const char* owner;
    int scope;
    bool listed;
};

// Whose calendar a user may choose, by the owner's scope: 2 every user, 1 MASTER
// only, anything else nobody but the owner.
TEST(CalendarRights, TheOwnersScopeDecidesWhoMayChooseHisCalendar) {
    // MASTER has no general pass: scope 0 refuses him BOB's calendar, yet BOB at scope 1 still
    // gets his own.
    const ScopeCase cases[] = {
        {"ANN", "ANN", 0, true},    {"ANN", "BOB", 0, false},     {"MASTER", "BOB", 0, false},
        {"ANN", "BOB", 1, false},   {"MASTER", "BOB", 1, true},   {"ANN", "BOB", 2, true},
        {"MASTER", "BOB", 2, true}, {"ANN", "BOB", 7, false},     {"BOB", "BOB", 1, true},
    };
    char kept[sizeof CurrentUserId];
    std::memcpy(kept, CurrentUserId, sizeof kept);
    for (const ScopeCase& c : cases) {
        // strncpy stops one byte short, so this cleared last byte terminates a full-length id.
        std::memset(CurrentUserId, 0, sizeof CurrentUserId);
        std::strncpy(CurrentUserId, c.current, sizeof CurrentUserId - 1);
        // A failed EXPECT_EQ does not return, so the restore after the loop still runs.
        EXPECT_EQ(ScopeLetsCurrentUserChoose(c.owner, c.scope), c.listed)
            << c.current << " choosing " << c.owner << " with scope " << c.scope;
    }
    std::memcpy(CurrentUserId, kept, sizeof kept);
}

}  // namespace
