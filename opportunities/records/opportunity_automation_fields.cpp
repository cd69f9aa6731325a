// The opportunity object's members on the opportunity current in the
// Opportunities window.

#include "opportunities/records/opportunity_automation.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/collation.h"
#include "core/error_report.h"
#include "data/id_counter.h"
#include "data/opportunity_records.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "folders/access.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "opportunities/records/opportunity_list.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/opportunity_window.h"
#include "opportunities/records/sales_teams.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/window_geometry.h"

#include <functional>

namespace {

constexpr unsigned kMayOpen = 0x1;
constexpr unsigned kMayChange = 0x4;
// Indexed by status minus kOpportunityWon, so won, lost and abandoned must stay consecutive status
// numbers in this order.
constexpr uint16_t kReasonKinds[3] = {10, 11, 12};  // won, lost, abandoned

#pragma pack(push, 1)
// Handed to the record manager as raw bytes, so the members' order and widths must match the
// file's key: 24 id bytes, then a 16-bit number at offset 24, 26 bytes together.
struct OpportunityKey {
  char id[24];
  uint16_t number;
};
struct LinksKey {
  char id[24];
  uint16_t number;
  uint16_t kind;
};
#pragma pack(pop)

// The static lives inside the function, so it is built at first use, and the returned reference
// lets SetOpportunityListSource replace it. While it holds no function, OpportunityList asks the
// open window.
std::function<HWND()>& ListSource() {
  static std::function<HWND()> source;
  return source;
}

// May return a null handle when no view is open; callers test the list data they get for it, not
// the handle.
HWND OpportunityList() {
  if (ListSource()) return ListSource()();
  COpportunityView* view = OpenOpportunityView();
  return view ? view->GetListWindow() : HWND();
}

// The identification of the Opportunities window's current row; false without one.
bool CurrentIdentification(std::string* id) {
  // No list data, no current item, an item without an opportunity row and a row with an empty
  // identification all count as no current opportunity.
  const ListWindowData* data = GetListWindowData(OpportunityList());
  if (!data || !data->current) return false;
  const OpportunityListItem* row = OpportunityRow(data->current);
  if (!row) return false;
  *id = std::string(row->identification, strnlen(row->identification, sizeof row->identification));
  return !id->empty();
}

// Fills the shared buffer behind CurrentOpportunity(), so callers take their reference from there
// after a 0 status, and what the buffer held before is gone. The key's number stays 0. With a lock
// requested, the caller has to release it on each way out.
int ReadCurrent(const std::string& id, int lock) {
  OpportunityRecord* record = CurrentOpportunity();
  if (!record) return rm::kStatusNotOpen;
  OpportunityKey key{};
  std::memcpy(key.id, id.data(), std::min(id.size(), sizeof key.id));
  uint32_t length = sizeof *record;
  return GetRecord(rm::kGetEqual, kOpportunityFile, record, &length, &key, 1, lock, MainFileTable());
}

// Works on the whole file, not on one record: no position is passed, so locks taken elsewhere
// through the main file table go as well.
void ReleaseOpportunityLocks() { UnlockRecord(kOpportunityFile, nullptr, nullptr, rm::kUnlockAll, MainFileTable()); }

// A field filled to its last byte has no terminator, so the length is bounded by the field size.
std::string Text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// Clearing first removes the tail of a longer old text, and copying at most size - 1 bytes keeps a
// terminator. A 24-byte field therefore takes 23 characters; the rest is cut without notice.
void Put(char* field, std::size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Reading stops at the first character that is not part of the number: "12 days" gives 12. A text
// without a leading number leaves the initial 0, which the status and team changes then refuse.
int32_t Number(const std::string& text) {
  long value = 0;
  std::sscanf(text.c_str(), "%ld", &value);
  return static_cast<int32_t>(value);
}

// "y/m/d", "y m d" or "y-m-d": false for a text that is no date of 1901 to 2099.
bool ReadDate(const std::string& text, CalendarDate* date) {
  // The separators are tried in this order and the first one found splits the whole text, so mixed
  // forms fail: "2024/3-15" is split at the slash, yields just two parts and is refused. The
  // search starts at the second character, so a leading sign or blank alone does not choose the
  // separator.
  char separator = 0;
  for (char c : {'/', ' ', '-'})
    if (text.size() > 1 && text.find(c, 1) != std::string::npos) {
      separator = c;
      break;
    }
  if (!separator) return false;
  int parts[3] = {};
  std::size_t at = 0;
  // For "2024-3-15" the parts start at 0, 5 and 7. The last one finds no further separator and
  // takes the rest of the text; running out of separators before the third part refuses the text.
  for (int n = 0; n < 3; ++n) {
    const std::size_t end = text.find(separator, at);
    const std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (part.empty() && n < 3) return false;
    parts[n] = Number(part);
    if (end == std::string::npos && n < 2) return false;
    at = end == std::string::npos ? text.size() : end + 1;
  }
  // Years need four digits: "24/3/15" fails here. The caller's date is written after this test, so
  // a refused text leaves it untouched.
  if (parts[0] < 1901 || parts[0] > 2099 || parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31) return false;
  *date = CalendarDate{parts[0], parts[1], parts[2]};
  return true;
}

// Negative when a is earlier, 0 on the same day, positive when a is later; a lower field counts
// just when the higher ones are equal.
int Compare(const CalendarDate& a, const CalendarDate& b) {
  if (a.year != b.year) return a.year < b.year ? -1 : 1;
  if (a.month != b.month) return a.month < b.month ? -1 : 1;
  if (a.day != b.day) return a.day < b.day ? -1 : 1;
  return 0;
}

// The range test protects the table index below: open statuses have no reasons, so they answer
// false before the option file is read.
bool IsReasonOf(int status, int32_t reason) {
  if (status < kOpportunityWon || status > kOpportunityAbandoned) return false;
  const uint16_t kind = kReasonKinds[status - kOpportunityWon];
  auto option = std::make_unique<OpportunityOptionRecord>();
  // The kind leads the key and the rest is zero, so the greater-or-equal read lands on the first
  // option of that kind. For a won opportunity that is kind 10, and the walk ends at the first
  // record of another kind or at a failed read.
  uint16_t key[8] = {kind};
  uint32_t length = sizeof *option;
  for (int read = GetRecord(rm::kGetGreaterOrEqual, kOpportunityOptionFile, option.get(), &length, key, 2, kNoLock,
                            MainFileTable());
       read == 0 && option->kind == kind;
       length = sizeof *option,
           read = GetRecord(rm::kGetNext, kOpportunityOptionFile, option.get(), &length, key, 2, kNoLock, MainFileTable()))
    if (static_cast<int32_t>(option->number) == reason) return true;
  return false;
}

// The member of the team whose user id is the value (letter case ignored); empty
// when none.
std::string TeamMember(uint16_t team, const std::string& user) {
  // A file that cannot be opened gives the same empty answer as an unknown user, so the leader
  // change is refused in both cases.
  if (OpenDataFile(kSalesTeamFile, 0, "", 0, MainFileTable(), 1) != 0) return {};
  std::string found;
  for (const SalesTeamMember& member : ReadTeamMembers(team))
    if (CollateCompare(member.userId.c_str(), user.c_str()) == 0) {
      // Returns the team's own spelling, not the client's, so the record stores the user id as the
      // team has it. The loop is left by break rather than return so that the file is closed.
      found = member.userId;
      break;
    }
  CloseDataFile(kSalesTeamFile, MainFileTable());
  return found;
}

bool TeamWithMembers(uint16_t team) {
  if (OpenDataFile(kSalesTeamFile, 0, "", 0, MainFileTable(), 1) != 0) return false;
  // The result is worked out before the close because both calls read the team file.
  const bool usable = SalesTeamExists(team) && !ReadTeamMembers(team).empty();
  CloseDataFile(kSalesTeamFile, MainFileTable());
  return usable;
}

}  // namespace

// Reads without a lock, so nothing has to be released on the way out. The rights are asked for
// afresh here, not taken from the object's copy.
int OpportunityAutomation::GetOpportunityFieldValue(const std::string& name, std::string* value) {
  if (!value) return kOpportunityValueRefused;
  if (!(OpportunityRights() & kMayOpen)) return kLibraryReadRefused;
  std::string id;
  if (!CurrentIdentification(&id)) return kNoCurrentOpportunity;
  const int read = ReadCurrent(id, kNoLock);
  if (read != 0) return read;
  const OpportunityRecord& r = *CurrentOpportunity();
  char number[64] = {};
  // The index selects start (0), original close (1) or projected close (2). Numbers are not
  // padded, as in 2024/3/5, a form ReadDate takes back.
  auto date = [&](int index) {
    const CalendarDate d = OpportunityDate(r, index);
    std::snprintf(number, sizeof number, "%d/%d/%d", d.year, d.month, d.day);
    return std::string(number);
  };
  // Two decimals: 1234.5 becomes "1234.50". The buffer is shared with the date lambda, which works
  // because each result is copied into a string at once.
  auto real = [&](double v) {
    std::snprintf(number, sizeof number, "%.2f", v);
    return std::string(number);
  };
  // The lambdas capture the record and the buffer by reference and run for the matching name
  // alone, so they must not outlive this call. Contact and team numbers are shown signed: a stored
  // 65535 reads "-1".
  const std::pair<const char*, std::function<std::string()>> fields[] = {
      {"Client_Identification", [&] { return Text(r.Client_Identification, 24); }},
      {"Client_Contact_Number", [&] { return std::to_string(static_cast<int16_t>(r.Client_Contact_Number)); }},
      {"Opportunity_Identification", [&] { return Text(r.Opportunity_Identification, 24); }},
      {"Opportunity_Contact_Number", [&] { return std::to_string(static_cast<int16_t>(r.Opportunity_Contact_Number)); }},
      {"Competitor_Lost_Identification", [&] { return Text(r.Competitor_Lost_Identification, 24); }},
      {"Competitor_Lost_Number", [&] { return std::to_string(static_cast<int16_t>(r.Competitor_Lost_Number)); }},
      {"Opportunity_Leader", [&] { return Text(r.Opportunity_Leader, sizeof r.Opportunity_Leader); }},
      {"Opportunity_Team_Identification",
       [&] { return std::to_string(static_cast<int16_t>(r.Opportunity_Team_Identification)); }},
      {"Opportunity_Status", [&] { return std::to_string(int{r.Opportunity_Status}); }},
      {"Opportunity_Name", [&] { return Text(r.Opportunity_Name, sizeof r.Opportunity_Name); }},
      {"Opportunity_Objective", [&] { return Text(r.Opportunity_Objective, sizeof r.Opportunity_Objective); }},
      {"Opportunity_Reason_Identification", [&] { return std::to_string(int32_t{r.Opportunity_Reason_Identification}); }},
      {"Opportunity_Probability_Of_Close", [&] { return std::to_string(int{r.Opportunity_Probability_Of_Close}); }},
      {"Opportunity_Cost", [&] { return real(r.Opportunity_Cost); }},
      {"Opportunity_Forecast", [&] { return real(r.Opportunity_Forecast); }},
      {"Opportunity_Actual_Revenue", [&] { return real(r.Opportunity_Actual_Revenue); }},
      {"Opportunity_Description", [&] { return Text(r.Opportunity_Description, sizeof r.Opportunity_Description); }},
      {"Opportunity_Completion_Comment",
       [&] { return Text(r.Opportunity_Completion_Comment, sizeof r.Opportunity_Completion_Comment); }},
      {"Opportunity_Start_Date", [&] { return date(0); }},
      {"Opportunity_Original_Close_Date", [&] { return date(1); }},
      {"Opportunity_Projected_Close_Date", [&] { return date(2); }},
  };
  // Names are compared byte for byte. One that is not in the table leaves *value as it was, and
  // the answer is still 0.
  for (const auto& [field, read] : fields)
    if (name == field) {
      *value = read();
      break;
    }
  return 0;
}

// Runs as one sequence: rights, current row, locked read, checks, change in the shared buffer,
// update, release. Each refusal comes before its branch writes to the buffer, so a refused value
// leaves the record as read. A new branch should keep that order.
int OpportunityAutomation::SetOpportunityFieldValue(const std::string& name, const std::string& value) {
  // Copied again on each call, so a change of rights since the object was made takes effect.
  CopyRights();
  if (!opportunityModify_) return kLibraryModifyRefused;
  std::string id;
  if (!CurrentIdentification(&id)) return kNoCurrentOpportunity;
  // The lock is held from here to the update, so the leader, team, status and dates tested below
  // are the ones being replaced.
  const int read = ReadCurrent(id, kLockNoWait);
  if (read != 0) return read;
  OpportunityRecord& r = *CurrentOpportunity();
  // For exits after the locked read; the returns above hold no lock yet and go out directly.
  auto refuse = [](int code) {
    ReleaseOpportunityLocks();
    return code;
  };
  // What the record dialog lets only the leader or "MASTER" change.
  const std::string leader = Text(r.Opportunity_Leader, sizeof r.Opportunity_Leader);
  // Judged by the stored leader, before any change, so a leader may hand the opportunity to
  // someone else.
  const bool privileged = IsPrivilegedForLeader(leader.c_str());
  const bool guarded = name == "Opportunity_Leader" || name == "Opportunity_Team_Identification" ||
                       name == "Opportunity_Status" || name == "Opportunity_Reason_Identification" ||
                       name == "Opportunity_Start_Date" || name == "Opportunity_Original_Close_Date" ||
                       name == "Opportunity_Projected_Close_Date";
  if (guarded && !privileged) return refuse(kLibraryModifyRefused);

  if (name == "Opportunity_Leader") {
    const uint16_t team = r.Opportunity_Team_Identification;
    // A leader is chosen from a team's members; without a team, or with the single-user one, there
    // is no list to choose from.
    if (team == 0 || team == kSingleUserTeam) return refuse(kOpportunityValueRefused);
    const std::string member = TeamMember(team, value);
    if (member.empty()) return refuse(kOpportunityValueRefused);
    Put(r.Opportunity_Leader, sizeof r.Opportunity_Leader, member);
  } else if (name == "Opportunity_Team_Identification") {
    const uint16_t team = static_cast<uint16_t>(Number(value));
    // Setting the same team again succeeds without an update, and must be tested before the next
    // line, which would refuse it.
    if (team == r.Opportunity_Team_Identification) return refuse(0);
    const uint16_t current = r.Opportunity_Team_Identification;
    // A team can be given just to an opportunity that has none or the single-user one. With team 7
    // stored, "7" answers 0 and "9" is refused.
    if (team == 0 || (current != 0 && current != kSingleUserTeam)) return refuse(kOpportunityValueRefused);
    if (team == kSingleUserTeam) {
      // The single-user team has no member list to check, so the logged-in user becomes leader.
      // Other teams leave the leader as it was.
      Put(r.Opportunity_Leader, sizeof r.Opportunity_Leader, CurrentUserId);
    } else if (!TeamWithMembers(team)) {
      // A team nobody belongs to would hide the opportunity from all but "MASTER".
      return refuse(kOpportunityValueRefused);
    }
    r.Opportunity_Team_Identification = team;
  } else if (name == "Opportunity_Status") {
    const int status = Number(value);
    if (status < 1 || status > 5) return refuse(kOpportunityValueRefused);
    r.Opportunity_Status = static_cast<uint16_t>(status);
  } else if (name == "Opportunity_Reason_Identification") {
    const int32_t reason = Number(value);
    // Checked against the status already stored, so a client that changes both must set the status
    // first.
    if (!IsReasonOf(r.Opportunity_Status, reason)) return refuse(kOpportunityValueRefused);
    r.Opportunity_Reason_Identification = reason;
  } else if (name == "Opportunity_Probability_Of_Close") {
    const int probability = Number(value);
    if (probability < 0 || probability > 100) return refuse(kOpportunityValueRefused);
    r.Opportunity_Probability_Of_Close = static_cast<uint16_t>(probability);
  } else if (name == "Opportunity_Objective") {
    Put(r.Opportunity_Objective, sizeof r.Opportunity_Objective, value);
  } else if (name == "Opportunity_Forecast") {
    // atof stops where the number ends: "1250.50 net" gives 1250.5, and a text without a number
    // gives 0.
    r.Opportunity_Forecast = std::atof(value.c_str());
  } else if (name == "Opportunity_Actual_Revenue") {
    r.Opportunity_Actual_Revenue = std::atof(value.c_str());
  } else if (name == "Opportunity_Description") {
    Put(r.Opportunity_Description, sizeof r.Opportunity_Description, value);
  } else if (name == "Opportunity_Completion_Comment") {
    Put(r.Opportunity_Completion_Comment, sizeof r.Opportunity_Completion_Comment, value);
  } else if (name == "Opportunity_Start_Date" || name == "Opportunity_Original_Close_Date" ||
             name == "Opportunity_Projected_Close_Date") {
    // The steps of a strategy set its opportunity's dates.
    if (int32_t{r.long98} != kNotUsingStrategy) return refuse(kOpportunityDateOfStrategy);
    CalendarDate date{};
    if (!ReadDate(value, &date)) return refuse(kOpportunityDateInvalid);
    // The same date numbers as in GetOpportunityFieldValue. With a start of 2024/3/10, a close
    // date of 2024/3/10 passes and 2024/3/9 is refused.
    const int index = name == "Opportunity_Start_Date" ? 0 : name == "Opportunity_Original_Close_Date" ? 1 : 2;
    // A close date may fall on the start date, never before it.
    if (index != 0 && Compare(date, OpportunityDate(r, 0)) < 0) return refuse(kOpportunityDateInvalid);
    SetOpportunityDate(&r, index, date);
  }
  // The key is not filled from the record: the update applies to the record read last in this
  // file, so no other read of the opportunity file may come between ReadCurrent and here.
  OpportunityKey key{};
  uint32_t length = sizeof r;
  const int status = UpdateRecord(kOpportunityFile, &r, &length, &key, 1, MainFileTable());
  ReleaseOpportunityLocks();
  return status;
}

// Accepts just a competitor already linked to the opportunity. The opportunity stays locked while
// its links are searched, so each exit after the read releases it.
int OpportunityAutomation::SetOppCompLostTo(const std::string& entryId, int16_t contact) {
  CopyRights();
  if (!opportunityModify_) return kLibraryModifyRefused;
  std::string id;
  if (!CurrentIdentification(&id)) return kNoCurrentOpportunity;
  const int read = ReadCurrent(id, kLockNoWait);
  if (read != 0) return read;
  OpportunityRecord& r = *CurrentOpportunity();
  const std::string leader = Text(r.Opportunity_Leader, sizeof r.Opportunity_Leader);
  if (!IsPrivilegedForLeader(leader.c_str())) {
    ReleaseOpportunityLocks();
    return kLibraryModifyRefused;
  }
  auto link = std::make_unique<OpportunityLinkRecord>();
  LinksKey key{};
  std::memcpy(key.id, r.Opportunity_Identification, sizeof key.id);
  key.number = r.Opportunity_Contact_Number;
  key.kind = kCompetitorLinkKind;
  // The reads get the key by address and may overwrite it, so the loop compares against this copy.
  const LinksKey wanted = key;
  uint32_t length = sizeof *link;
  std::string matched;
  // Starts at the first competitor link of this opportunity and ends when id, number or kind
  // changes or a read fails. The length is reset before each read because it too is passed by
  // address.
  for (int status = GetRecord(rm::kGetGreaterOrEqual, kOpportunityLinkFile, link.get(), &length, &key, 2, kNoLock,
                              MainFileTable());
       status == 0 && std::strncmp(link->linkedId, wanted.id, 24) == 0 && link->linkedNumber == wanted.number &&
       link->linkKind == kCompetitorLinkKind;
       length = sizeof *link,
           status = GetRecord(rm::kGetNext, kOpportunityLinkFile, link.get(), &length, &key, 2, kNoLock, MainFileTable())) {
    // The competitor's id takes the first 24 bytes here and its contact number the next two,
    // copied by memcpy so that alignment does not matter.
    const std::string linked = Text(reinterpret_cast<const char*>(link->unused44), 24);
    uint16_t linkedContact = 0;
    std::memcpy(&linkedContact, link->unused44 + 24, sizeof linkedContact);
    // The id is compared by collation, the contact exactly. The cast brings both to the same
    // unsigned form, so -1 matches a stored 65535.
    if (CollateCompare(linked.c_str(), entryId.c_str()) == 0 && linkedContact == static_cast<uint16_t>(contact)) {
      matched = linked;
      break;
    }
  }
  // The matched id doubles as the found flag; it holds the link's spelling, which is what gets
  // stored.
  if (matched.empty()) {
    ReleaseOpportunityLocks();
    return kOpportunityValueRefused;
  }
  Put(r.Competitor_Lost_Identification, sizeof r.Competitor_Lost_Identification, matched);
  r.Competitor_Lost_Number = static_cast<uint16_t>(contact);
  OpportunityKey recordKey{};
  uint32_t recordLength = sizeof r;
  const int status = UpdateRecord(kOpportunityFile, &r, &recordLength, &recordKey, 1, MainFileTable());
  ReleaseOpportunityLocks();
  return status;
}

void SetOpportunityListSource(std::function<HWND()> source) { ListSource() = std::move(source); }

void OpportunityAutomation::UpdateOpportunityWindow() {
  const HWND list = OpportunityList();
  if (!GetListWindowData(list)) return;
  {
    // The block ends the run before the title and the repaint. When the run is not ok, the row is
    // left alone but both still happen.
    OpportunityListRun run(list);
    if (run.ok) ReplaceOpportunityRow(run, run.window->current);
  }
  UpdateOpportunitiesTitle(list);
  InvalidateRect(list, nullptr, true);
  // Frees the locks in the opportunity file even when no row was replaced; the early return above
  // skips this.
  ReleaseOpportunityLocks();
}
