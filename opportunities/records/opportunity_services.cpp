/*
 * Answers small questions about opportunities by reading record files directly. Each service opens
 * the files it needs through a FileSet, reads an opportunity by its id and number, and follows
 * numbers in that record or its link records to the setup records holding the names. Texts come
 * back through string pointers that are emptied before the reads, so a failed lookup tends to show
 * as an empty text. GetOpportunityDisplayTexts builds on GetAlignmentStandingText, while
 * CollectOverdueSteps walks the whole opportunity file and hands its rows to the current item
 * list.
 */
#include "opportunities/records/opportunity_services.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/memory.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/opportunity_records.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "data/sales_process_records.h"
#include "data/entry_record.h"
#include "data/extended_get.h"
#include "framework/item_list.h"
#include "opportunities/records/analysis_seams.h"
#include "opportunities/records/opportunity_rows.h"
#include "opportunities/records/sales_teams.h"

namespace {

// The link file keeps different sorts of records about one opportunity, and the kind is the part
// of the key that tells them apart. kFactorStandingKind has a second use as the kind of a factor
// in the file that factors share with roles.
constexpr uint16_t kAssignmentKind = 1;
constexpr uint16_t kStepProgressKind = 2;
constexpr uint16_t kFactorStandingKind = 3;
constexpr int16_t kStepDoneState = 3342;
constexpr int kUnknownTeamText = 3852;

#pragma pack(push, 1)
// Packed because the bytes go to the record calls as they lie: 24 for the id and 2 for the number,
// 26 in all, with no padding between or behind them.
struct OpportunityKey {
    char id[24];
    uint16_t number;
};
using LinkKey3 = OpportunityLinkKey3;
using LinkKey2 = OpportunityLinkKey2;
#pragma pack(pop)

FileTable& Table() { return MainFileTable(); }

std::string Cut(const std::string& text, size_t size) { return size ? text.substr(0, size - 1) : std::string(); }

// Returns the status of the read, 0 when found. The key starts zeroed and takes at most 24
// characters, so a short id is padded with zeros and a full one needs no terminator.
int ReadOpportunityInto(OpportunityRecord* record, const char* id, uint16_t number)
{
    OpportunityKey key{};
    std::memcpy(key.id, id, strnlen(id, sizeof key.id));
    key.number = number;
    uint32_t length = sizeof *record;
    return GetRecord(rm::kGetEqual, kOpportunityFile, record, &length, &key, 1, kNoLock, Table());
}

bool ReadSetup(DataFileNumber file, uint32_t number, StepRecord* record)
{
    uint32_t key = number;
    uint32_t length = sizeof *record;
    return GetRecord(rm::kGetEqual, file, record, &length, &key, 1, kNoLock, Table()) == 0;
}

// Holds a group of files open for the length of a scope, so every return of a service closes them.
// Opening stops at the first failure; the destructor then closes just those that did open. Test ok
// before reading anything.
struct FileSet {
    explicit FileSet(std::initializer_list<DataFileNumber> files) {
        for (DataFileNumber file : files) {
            if (OpenDataFile(file, 0, "", 0, Table(), 0) != 0) {
                ok = false;
                return;
            }
            opened.push_back(file);
        }
    }
    ~FileSet() {
        for (DataFileNumber file : opened) CloseDataFile(file, Table());
    }
    bool ok = true;
    std::vector<DataFileNumber> opened;
};

}  // namespace

// The name is emptied first, so whatever status comes back other than 0 goes with an empty name.
int GetStepName(std::string* name, int32_t step)
{
    name->clear();
    FileSet files({kStepFile});
    if (!files.ok) return rm::kStatusNotOpen;
    auto record = std::make_unique<StepRecord>();
    uint32_t key = static_cast<uint32_t>(step);
    uint32_t length = sizeof *record;
    const int status = GetRecord(rm::kGetEqual, kStepFile, record.get(), &length, &key, 1, kNoLock, Table());
    if (status == 0) *name = RecordText(record->name, sizeof record->name);
    return status;
}

// Three reads that depend on each other: the opportunity, its assignment link for this step and
// activity, then the role whose number the link carries. A failure in a later read leaves the
// objective and name filled and returns that read's status, with the role empty.
int GetOpportunityActivityTexts(const char* id, uint16_t number, int32_t step, int32_t activity,
                                std::string* objective, std::string* name, std::string* role)
{
    objective->clear();
    name->clear();
    role->clear();
    FileSet files({kOpportunityFile, kOpportunityLinkFile, kFactorRoleFile});
    if (!files.ok) return 0;
    auto record = std::make_unique<OpportunityRecord>();
    int status = ReadOpportunityInto(record.get(), id, number);
    if (status != 0) return status;
    *objective = RecordText(record->Opportunity_Objective, sizeof record->Opportunity_Objective);
    *name = RecordText(record->Opportunity_Name, sizeof record->Opportunity_Name);
    auto link = std::make_unique<OpportunityLinkRecord>();
    // An assignment is found by opportunity, step, activity and kind together; first holds the
    // step and second the activity. GetAlignmentStandingText fills the same key differently, with
    // a factor number in first and second left at 0.
    LinkKey3 key{};
    std::memcpy(key.id, id, strnlen(id, sizeof key.id));
    key.number = number;
    key.first = step;
    key.second = activity;
    key.kind = kAssignmentKind;
    uint32_t length = sizeof *link;
    status = GetRecord(rm::kGetEqual, kOpportunityLinkFile, link.get(), &length, &key, 3, kNoLock, Table());
    if (status != 0) return status;
    const int32_t roleNumber = OpportunityLinkFields::Role(*link);
    auto factor = std::make_unique<FactorRoleRecord>();
    uint32_t roleKey = static_cast<uint32_t>(roleNumber);
    length = sizeof *factor;
    status = GetRecord(rm::kGetEqual, kFactorRoleFile, factor.get(), &length, &roleKey, 1, kNoLock, Table());
    if (status == 0) *role = RecordText(factor->name, sizeof factor->name);
    return status;
}

int GetAlignmentStandingText(std::string* factorName, std::string* standingText, const char* id, uint16_t number)
{
    factorName->clear();
    standingText->clear();
    FileSet files({kFactorRoleFile, kOpportunityFile, kOpportunityLinkFile, kStandingFile});
    if (!files.ok) return 0;
    // The first factor whose built-in word is 1 is the key factor.
    auto factor = std::make_unique<FactorRoleRecord>();
    // Only the kind is set and the other words are 0, so the greater-or-equal read lands on the
    // first record of that kind and the loop can stop at the first record of another kind.
    uint16_t kindKey[8] = {kFactorStandingKind};
    uint32_t length = sizeof *factor;
    bool found = false;
    for (int read = GetRecord(rm::kGetGreaterOrEqual, kFactorRoleFile, factor.get(), &length, kindKey, 2, kNoLock, Table());
         read == 0 && factor->kind == kFactorStandingKind;
         read = GetRecord(rm::kGetNext, kFactorRoleFile, factor.get(), &length, kindKey, 2, kNoLock, Table())) {
        // The length goes to the read by pointer, so it is set back to the full record size before
        // each further read.
        length = sizeof *factor;
        if (factor->subKind == 1) {
            found = true;
            break;
        }
    }
    if (!found) return 0;
    *factorName = RecordText(factor->name, sizeof factor->name);
    OpportunityAnalysisSeams& analysis = GetOpportunityAnalysisSeams();
    // From here the library files are open through the seams and must be closed by the call at the
    // end, so the steps between set a result instead of returning.
    if (!analysis.openStrategyLibraryFiles || !analysis.openStrategyLibraryFiles()) return 0;
    int result = 0;
    auto record = std::make_unique<OpportunityRecord>();
    auto link = std::make_unique<OpportunityLinkRecord>();
    LinkKey3 key{};
    std::memcpy(key.id, id, strnlen(id, sizeof key.id));
    key.number = number;
    key.first = static_cast<int32_t>(factor->number);
    key.kind = kFactorStandingKind;
    length = sizeof *link;
    if (ReadOpportunityInto(record.get(), id, number) == 0 &&
        GetRecord(rm::kGetEqual, kOpportunityLinkFile, link.get(), &length, &key, 3, kNoLock, Table()) == 0) {
        const int32_t standing = OpportunityLinkFields::Standing(*link);
        auto standingRecord = std::make_unique<StandingRecord>();
        // A standing of 0 means none has been chosen: that counts as found, with an empty text. A
        // number whose standing record cannot be read leaves the result at 0.
        if (standing == 0) result = 1;
        else if (ReadSetup(kStandingFile, static_cast<uint32_t>(standing), standingRecord.get())) {
            *standingText = RecordText(standingRecord->name, sizeof standingRecord->name);
            result = 1;
        }
    }
    analysis.closeStrategyLibraryFiles();
    return result;
}

// Returns 1 as soon as the opportunity itself has been read. The other texts are filled as far as
// possible, and a missing entry or factor does not change the result.
int GetOpportunityDisplayTexts(std::string* entryText, std::string* objective, std::string* teamText,
                               std::string* factorName, std::string* standingText, const char* id, uint16_t number)
{
    entryText->clear();
    objective->clear();
    teamText->clear();
    FileSet files({kOpportunityFile, kEntryFile, kSalesTeamFile});
    if (!files.ok) return 0;
    auto record = std::make_unique<OpportunityRecord>();
    if (ReadOpportunityInto(record.get(), id, number) != 0) return 0;
    *objective = RecordText(record->Opportunity_Objective, sizeof record->Opportunity_Objective);
    auto entry = std::make_unique<EntryRecord>();
    EntryKey entryKey = MakeEntryKey(RecordText(record->Client_Identification, 24).c_str(), 0);
    uint32_t length = sizeof *entry;
    if (GetRecord(rm::kGetEqual, kEntryFile, entry.get(), &length, &entryKey, 0, kNoLock, Table()) == 0) {
        char name[325] = {};
        FormatEntryName(entry.get(), name, 0);
        *entryText = name;
    }
    const uint16_t team = record->Opportunity_Team_Identification;
    if (team == kSingleUserTeam) {
        const char* text = GetText(kSingleUserTeamText);
        *teamText = text ? text : "";
    } else if (GetSalesTeamName(team, "", teamText) != 0) {
        const char* format = GetText(kUnknownTeamText);
        char text[120] = {};
        std::snprintf(text, sizeof text, format && *format ? format : "Team %d", team);
        *teamText = text;
    }
    // This opens kOpportunityFile again while the set above still holds it open; each FileSet
    // closes what it opened itself.
    GetAlignmentStandingText(factorName, standingText, id, number);
    return 1;
}

int CollectOverdueSteps(CalendarDate asOf)
{
    FileSet files({kOpportunityFile, kOpportunityLinkFile, kStepActivityLinkFile, kTaskFile});
    if (!files.ok) return 0;
    auto record = std::make_unique<OpportunityRecord>();
    auto link = std::make_unique<OpportunityLinkRecord>();
    OpportunityKey key{};
    uint32_t length = sizeof *record;
    // An objective that begins with "!!!" is an opportunity like any other here:
    // no box interrupts the report.
    for (int read = GetRecord(rm::kGetFirst, kOpportunityFile, record.get(), &length, &key, 1, kNoLock, Table());
         read == 0; read = GetRecord(rm::kGetNext, kOpportunityFile, record.get(), &length, &key, 1, kNoLock, Table())) {
        // Reset before the tests below, because each continue goes straight to the next read and
        // that read needs the full size again.
        length = sizeof *record;
        if (IsClosedStatus(record->Opportunity_Status)) continue;
        if (!IsOpportunityVisible(CurrentUserId, record->Opportunity_Team_Identification, record->Opportunity_Leader))
            continue;
        LinkKey2 linkKey{};
        std::memcpy(linkKey.id, record->Opportunity_Identification, sizeof linkKey.id);
        linkKey.number = record->Opportunity_Contact_Number;
        linkKey.kind = kStepProgressKind;
        // The starting key is kept apart because linkKey is handed to every read as its key
        // buffer. The loop compares each link with this copy to see where the opportunity's
        // progress records end.
        const LinkKey2 wanted = linkKey;
        uint32_t linkLength = sizeof *link;
        for (int l = GetRecord(rm::kGetGreaterOrEqual, kOpportunityLinkFile, link.get(), &linkLength, &linkKey, 2, kNoLock,
                               Table());
             l == 0 && std::strncmp(link->linkedId, wanted.id, 24) == 0 && link->linkedNumber == wanted.number &&
             link->linkKind == kStepProgressKind;
             l = GetRecord(rm::kGetNext, kOpportunityLinkFile, link.get(), &linkLength, &linkKey, 2, kNoLock, Table())) {
            linkLength = sizeof *link;
            const int16_t state = static_cast<int16_t>(OpportunityLinkFields::Status(*link));
            const CalendarDate due = link->secondDateValue;
            // A month of 0 marks a step without a due date. With asOf on 10 May, a step due on 9
            // May is listed and one due on 10 May is not.
            if (due.month == 0 || state == kStepDoneState || CompareDates(due, asOf) >= 0) continue;
            auto* item = static_cast<OverdueStepItem*>(AllocateMemory(sizeof(OverdueStepItem)));
            if (!item) return 1;
            std::memset(item, 0, sizeof *item);
            item->step = link->long34;
            item->start = link->firstDateValue;
            item->due = due;
            item->daysOverdue = DaysBetweenDates(asOf, due);
            std::memcpy(item->identification, record->Opportunity_Identification, sizeof item->identification);
            item->contactNumber = record->Opportunity_Contact_Number;
            // Once appended, the row belongs to the item list; a row the list did not take is
            // still owned here and is freed.
            if (!AppendItem("", item)) FreeMemory(item);
        }
    }
    return 1;
}
