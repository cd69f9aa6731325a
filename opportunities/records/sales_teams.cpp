/*
 * Looks up team and membership records in the sales team file and runs the modal dialog that picks
 * one team. The two list readers walk key 0 from a start position until the record kind or team
 * changes; the visibility test probes key 2 without walking. GetSalesTeamName and the chooser's
 * list functions open and close the file around their reads, whereas the other readers work on a
 * file their caller has opened. The chooser's window procedure shares its state with
 * ChooseSalesTeam through one file-level pointer, which is set just for the life of the dialog.
 */
#include "opportunities/records/sales_teams.h"

#include <cstring>
#include <memory>

#include "core/collation.h"
#include "core/fields/field_manager.h"
#include "data/record_heads.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/opportunity_records.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "data/user_file_record.h"
#include "framework/base_documents.h"
#include "framework/window_operations.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"

namespace {

constexpr uint16_t kTeamClass = 1;
constexpr uint16_t kChooserHelp = 55034;
// Byte offset of a 32-bit leader flag inside the raw member record; ReadTeamMembers copies it out
// by position.
constexpr size_t kLeaderFlagOffset = 100;
// Same number as kSingleUserTeam, held in 32 bits because list row data is compared as uint32_t.
// Narrowing it to uint16_t in ConfirmChoice gives the team value back unchanged.
constexpr uint32_t kSingleUserRowData = 65535;

// Layout of key 0, compared with the record's word0, word2, word4 and word6. Team records carry
// member 0, so {1, 1, 7, 0} is team 7 itself and {1, 2, 7, 3} is member 3 of team 7.
struct TeamKey {
    uint16_t teamClass, kind, team, member;
};
static_assert(sizeof(TeamKey) == 8);

#pragma pack(push, 1)
// Layout of key 2, which finds a membership by user and team without knowing the member number.
// Packing keeps the bytes contiguous, and the size check pins the whole key to 16 bytes; a changed
// owner field size would stop the build here.
struct MembershipKey {
    uint16_t kind;
    char userId[kOwnerFieldSize];
    uint16_t team;
};
#pragma pack(pop)
static_assert(sizeof(MembershipKey) == 16);

// Fixed-size record fields may fill their whole width with no terminating zero, so the length is
// bounded by the field size.
std::string RecordText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

bool IsQuietStatus(int status)
{
    return status == 0 || status == rm::kStatusKeyNotFound || status == rm::kStatusEndOfFile;
}

}  // namespace

// The configured master name takes precedence and "MASTER" is the fallback when none is set. A
// null user is not the master.
bool IsMasterUser(const char* userId)
{
    return userId && CollateCompare(userId, MasterUserName[0] ? MasterUserName : "MASTER") == 0;
}

// The leader match is an exact byte comparison, while the master match goes through collation. A
// null leader becomes an empty string, which equals the current user just when that is empty too.
bool IsPrivilegedForLeader(const char* leader)
{
    const std::string own = RecordText(CurrentUserId, kOwnerFieldSize);
    const std::string led = leader ? RecordText(leader, kOwnerFieldSize) : std::string();
    return own == led || IsMasterUser(own.c_str());
}

int GetSalesTeamName(uint16_t team, const char* owner, std::string* name)
{
    if (team == kSingleUserTeam) {
        std::string format = ProgramString(kSingleUserNameText);
        if (format.empty()) format = "Single User Opportunity for %s";
        // The placeholder is replaced by hand instead of through a printf call, so a text without
        // "%s" is used as it stands and a null owner becomes an empty name.
        const std::size_t at = format.find("%s");
        if (at != std::string::npos) format.replace(at, 2, owner ? owner : "");
        *name = format.substr(0, 79);
        return 0;
    }
    const int opened = OpenDataFile(kSalesTeamFile, 0, "", 0, MainFileTable(), 1);
    if (opened != 0) {
        ReportRecordError(opened, 2, kSalesTeamFileText);
        return opened;
    }
    auto record = std::make_unique<SalesTeamRecord>();
    TeamKey key{kTeamClass, kTeamRecordKind, team, 0};
    uint32_t length = sizeof *record;
    // A failed read is returned but not reported, unlike a failed open. The file is closed on both
    // outcomes.
    const int status = GetRecord(rm::kGetEqual, kSalesTeamFile, record.get(), &length, &key, 0, kNoLock, MainFileTable());
    *name = status == 0 ? RecordText(record->name, 79) : std::string();
    CloseDataFile(kSalesTeamFile, MainFileTable());
    return status;
}

// Tests run from cheap to costly: team 0 and the master user pass at once, a single-user
// opportunity compares the leader by collation, and the file is consulted just for a real team. A
// lookup that fails for whatever reason counts as not visible.
int IsOpportunityVisible(const char* userId, uint16_t team, const char* leader)
{
    if (team == 0) return 1;
    if (IsMasterUser(userId)) return 1;
    if (team == kSingleUserTeam) {
        const std::string led = leader ? RecordText(leader, kOwnerFieldSize) : std::string();
        return CollateCompare(userId, led.c_str()) == 0 ? 1 : 0;
    }
    MembershipKey key{};
    key.kind = kMemberRecordKind;
    CopyTextField(key.userId, sizeof key.userId, userId);
    key.team = team;
    auto record = std::make_unique<SalesTeamRecord>();
    uint32_t length = sizeof *record;
    // Key-only read: the answer lies in the status, so the record's contents are not needed.
    return GetRecord(rm::kGetEqual, kSalesTeamFile, record.get(), &length, &key, 2, kKeyOnly, MainFileTable()) == 0
               ? 1
               : 0;
}

std::vector<SalesTeam> ReadSalesTeams(int* status)
{
    std::vector<SalesTeam> teams;
    auto record = std::make_unique<SalesTeamRecord>();
    // Starts at team 1 because 0 stands for everybody's and is no team. Greater-or-equal lands on
    // the lowest existing number, so gaps are harmless: with teams 3 and 8 the first read finds 3.
    TeamKey key{kTeamClass, kTeamRecordKind, 1, 0};
    uint32_t length = sizeof *record;
    int read = GetRecord(rm::kGetGreaterOrEqual, kSalesTeamFile, record.get(), &length, &key, 0, kNoLock,
                         MainFileTable());
    while (read == 0 && record->word0 == kTeamClass && record->word2 == kTeamRecordKind) {
        teams.push_back({record->word4, RecordText(record->name, sizeof record->name)});
        // The length is passed by address, so it is set back to the full buffer size before the
        // next read.
        length = sizeof *record;
        read = GetRecord(rm::kGetNext, kSalesTeamFile, record.get(), &length, &key, 0, kNoLock, MainFileTable());
    }
    // Leaving the loop on a record of another kind keeps read at 0, and running off the end gives
    // a quiet status; both answer 0. After a real error the teams gathered so far are still
    // returned.
    if (status) *status = IsQuietStatus(read) ? 0 : read;
    return teams;
}

std::vector<SalesTeamMember> ReadTeamMembers(uint16_t team, int* status)
{
    std::vector<SalesTeamMember> members;
    auto record = std::make_unique<SalesTeamRecord>();
    // Member 0 places the search just before the team's first member. For team 3 the walk may
    // deliver members 1, 2 and 5 and then stops at the first record of team 4.
    TeamKey key{kTeamClass, kMemberRecordKind, team, 0};
    uint32_t length = sizeof *record;
    int read = GetRecord(rm::kGetGreaterOrEqual, kSalesTeamFile, record.get(), &length, &key, 0, kNoLock,
                         MainFileTable());
    while (read == 0 && record->word2 == kMemberRecordKind && record->word4 == team) {
        SalesTeamMember member;
        member.team = record->word4;
        member.number = record->word6;
        member.userId = RecordText(record->userId, sizeof record->userId);
        member.display = RecordText(record->name, sizeof record->name);
        // Copied with memcpy because the bytes are addressed by offset and not through a typed
        // field. A value other than 1 means not the leader.
        int32_t flag = 0;
        std::memcpy(&flag, reinterpret_cast<const char*>(record.get()) + kLeaderFlagOffset, sizeof flag);
        member.leader = flag == 1;
        members.push_back(std::move(member));
        length = sizeof *record;
        read = GetRecord(rm::kGetNext, kSalesTeamFile, record.get(), &length, &key, 0, kNoLock, MainFileTable());
    }
    if (status) *status = IsQuietStatus(read) ? 0 : read;
    return members;
}

// Any non-zero status answers false, so a read error looks the same as a missing team.
bool SalesTeamExists(uint16_t team)
{
    auto record = std::make_unique<SalesTeamRecord>();
    TeamKey key{kTeamClass, kTeamRecordKind, team, 0};
    uint32_t length = sizeof *record;
    return GetRecord(rm::kGetEqual, kSalesTeamFile, record.get(), &length, &key, 0, kNoLock, MainFileTable()) == 0;
}

// ---- The team chooser ----------------------------------------------------------------

namespace {

// Lives on the stack of ChooseSalesTeam. chosenTeam stays 0 until a row is confirmed, and
// leaderMember follows the highlighted team, not the confirmed one.
struct ChooserState {
    bool offerSingleUser = false;
    uint32_t incoming = 0;
    int32_t leaderMember = 0;
    int32_t chosenTeam = 0;
    PVSCREEN screen = 0;
};
// Null except while ChooseSalesTeam is running its dialog; the window procedure falls back to
// default handling when it is null. One pointer means one chooser at a time.
ChooserState* chooser = nullptr;

// Rebuilds the member list for the highlighted team. The leader number is cleared first, so a team
// without a leader, or one that cannot be read, does not keep the previous team's leader.
void ListMembers(HWND screen)
{
    HWND members = GetDlgItem(screen, kTeamMemberList);
    SendMessage(members, LB_RESETCONTENT, 0, 0);
    chooser->leaderMember = 0;
    HWND teams = GetDlgItem(screen, kTeamList);
    const LRESULT row = SendMessage(teams, LB_GETCURSEL, 0, 0);
    if (row < 0) return;
    const uint32_t team = static_cast<uint32_t>(SendMessage(teams, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
    if (team == kSingleUserRowData) {
        const LRESULT line = SendMessage(members, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(CurrentUserId));
        // The single-user row has no member record behind it, so its data is -1 instead of a team
        // and member pair.
        SendMessage(members, LB_SETITEMDATA, static_cast<WPARAM>(line), static_cast<LPARAM>(-1));
        return;
    }
    if (const int opened = OpenDataFile(kSalesTeamFile, 0, "", 0, MainFileTable(), 1); opened != 0) {
        ReportRecordError(opened, 2, kSalesTeamFileText);
        return;
    }
    int status = 0;
    const std::string mark = GetText(kLeaderMarkText) ? GetText(kLeaderMarkText) : "(leader)";
    for (const SalesTeamMember& member : ReadTeamMembers(static_cast<uint16_t>(team), &status)) {
        std::string text = member.display.empty() ? member.userId : member.display;
        if (member.leader) {
            text += " " + mark;
            chooser->leaderMember = member.number;
        }
        const LRESULT line = SendMessage(members, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // Team in the high 16 bits, member number in the low 16: team 3, member 2 gives 3 * 65536
        // + 2 = 196610.
        SendMessage(members, LB_SETITEMDATA, static_cast<WPARAM>(line),
                    static_cast<LPARAM>(team * 65536u + member.number));
    }
    if (status != 0) ReportRecordError(status, 2, kSalesTeamFileText);
    CloseDataFile(kSalesTeamFile, MainFileTable());
}

// The single-user row is added before the file is opened, so it is offered even if the open fails.
// Row data is set on the index the list returns, which stays right should the list place the row
// elsewhere than last.
void FillTeams(HWND screen)
{
    HWND teams = GetDlgItem(screen, kTeamList);
    if (chooser->offerSingleUser) {
        const char* text = GetText(kSingleUserTeamText);
        const LRESULT row = SendMessage(teams, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : "Single user"));
        SendMessage(teams, LB_SETITEMDATA, static_cast<WPARAM>(row), kSingleUserRowData);
    }
    if (const int opened = OpenDataFile(kSalesTeamFile, 0, "", 0, MainFileTable(), 1); opened != 0) {
        ReportRecordError(opened, 2, kSalesTeamFileText);
    } else {
        for (const SalesTeam& team : ReadSalesTeams()) {
            const LRESULT row = SendMessage(teams, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(team.name.c_str()));
            SendMessage(teams, LB_SETITEMDATA, static_cast<WPARAM>(row), team.number);
        }
        CloseDataFile(kSalesTeamFile, MainFileTable());
    }
    const LRESULT count = SendMessage(teams, LB_GETCOUNT, 0, 0);
    LRESULT selected = -1;
    for (LRESULT row = 0; row < count; ++row)
        if (static_cast<uint32_t>(SendMessage(teams, LB_GETITEMDATA, static_cast<WPARAM>(row), 0)) ==
            chooser->incoming)
            selected = row;
    // An incoming team without a row, such as 0, falls back to the first row. Setting the
    // selection from code sends no LBN_SELCHANGE, so the members are listed by an explicit call.
    SendMessage(teams, LB_SETCURSEL, static_cast<WPARAM>(selected < 0 ? 0 : selected), 0);
    ListMembers(screen);
}

// With no row selected chosenTeam stays 0, which ChooseSalesTeam treats like a cancel. The cast
// through uint16_t makes the single-user row 65535, not -1.
void ConfirmChoice(HWND screen)
{
    HWND teams = GetDlgItem(screen, kTeamList);
    const LRESULT row = SendMessage(teams, LB_GETCURSEL, 0, 0);
    if (row < 0) return;
    chooser->chosenTeam = static_cast<int32_t>(
        static_cast<uint16_t>(SendMessage(teams, LB_GETITEMDATA, static_cast<WPARAM>(row), 0)));
}

LRESULT TeamChooserProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!chooser) return PvDefDialogProc(screen, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(screen);
        FillTeams(screen);
        EnableWindow(GetDlgItem(screen, kTeamMemberList), true);
    } else if (message == WM_COMMAND) {
        const int control = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (control == kTeamList && code == LBN_SELCHANGE) {
            ListMembers(screen);
            return 0;
        }
        if (control == kTeamList && code == LBN_DBLCLK) {
            ConfirmChoice(screen);
            // A double click ends the screen itself with 1, the result ChooseSalesTeam accepts.
            // IDOK and IDCANCEL just update the state and go on to the default procedure.
            PvEndScreen(chooser->screen, 1);
            return 0;
        }
        if (control == IDOK) ConfirmChoice(screen);
        if (control == IDCANCEL) {
            chooser->chosenTeam = 0;
            chooser->leaderMember = 0;
        }
    }
    return PvDefDialogProc(screen, message, wParam, lParam);
}

}  // namespace

int ChooseSalesTeam(HWND owner, int32_t* team, int32_t* leaderMember, bool offerSingleUser)
{
    ChooserState state;
    state.offerSingleUser = offerSingleUser;
    // Narrowing to 16 bits lets both -1 and 65535 in the caller's variable match the single-user
    // row.
    state.incoming = static_cast<uint16_t>(*team);
    // Set before the screen is loaded, since the window procedure ignores its own handling while
    // the pointer is null. Each way out below clears it again before state goes out of scope.
    chooser = &state;
    PVSCREEN screen = PvLoadScreen(nullptr, kTeamChooserScreen, owner, &TeamChooserProc);
    state.screen = screen;
    if (!screen) {
        chooser = nullptr;
        ReportDialogCreateFailure();
        return 0;
    }
    PushHelpContext(kChooserHelp);
    PvSetHook(screen, &ScreenKeyHook);
    const INT_PTR result = PvRunModal(screen);
    PopHelpContext();
    chooser = nullptr;
    // Both conditions are needed: OK pressed with no row selected gives result 1 but leaves no
    // team.
    if (result != 1 || state.chosenTeam == 0) {
        *team = 0;
        *leaderMember = 0;
        return 0;
    }
    *team = state.chosenTeam;
    *leaderMember = state.chosenTeam == kSingleUserTeam ? 0 : state.leaderMember;
    return static_cast<int>(result);
}
