/*
 * Builds the rows of the Opportunities list from opportunity records and gives the list its sort
 * order, cell texts and typed-text matching. MakeOpportunityListItem takes the shared buffer and
 * the file's current position, hands them to MakeOpportunityListItemFrom, and
 * AppendOpportunityItem then puts the row on the item list. Rating names are looked up while a row
 * is built and stored in it, so sorting and drawing read no file. Compare and column text both
 * depend on the item list's current sort column. The running dots are a separate counter kept
 * between calls.
 */
#include "opportunities/records/opportunity_rows.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/collation.h"
#include "core/fields/number_text.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "data/sales_process_records.h"
#include "data/user_file_record.h"
#include "framework/base_documents.h"

namespace {

// Counted in bytes from the start of the user part of UserRecordBuffer, so a change to that
// record's layout before this point moves the rights word.
constexpr size_t kRightsOffset = 1098;
// The status texts of the executable by status (New, Updated, In Progress, Won,
// Lost, Abandoned); In Progress came last to the table.
constexpr int kStatusTexts[6] = {34595, 34597, 34601, 34598, 34599, 34600};
constexpr const char* kStatusNames[6] = {"New", "Updated", "In Progress", "Won", "Lost", "Abandoned"};
constexpr int kNotRatedText = 3337;
constexpr int kNoRangeText = 3272;
constexpr uint16_t kRangeOptionKind = 9;
constexpr int kLoadingText = 5913;
constexpr int kUpdatingText = 2655;
constexpr int kMaxDots = 12;

int dotCount = 0;

// Leaves the target terminated even when the source fills its whole field without a zero, which
// lets the compares below use row fields as plain strings. A longer text is cut to size - 1
// characters. size must be at least 1.
void CopyField(char* out, size_t size, const char* in, size_t inSize)
{
    std::memset(out, 0, size);
    std::memcpy(out, in, std::min(size - 1, strnlen(in, inSize)));
}

// A text that is missing and one that is empty both give the fallback.
std::string TextOr(int number, const char* fallback)
{
    const char* text = GetText(number);
    return text && *text ? text : fallback;
}

int Sign(double a) { return a < 0 ? -1 : (a > 0 ? 1 : 0); }

bool IsRated(const OpportunityListItem& row)
{
    return row.status != kOpportunityNew && row.strategy != kNoStrategyChosen;
}

// Among rated rows the higher probability goes first: 80 against 60 gives -1. A rated row goes
// after an unrated one.
int CompareRating(const OpportunityListItem& a, const OpportunityListItem& b)
{
    const bool ratedA = IsRated(a), ratedB = IsRated(b);
    if (ratedA && ratedB) return b.probability > a.probability ? 1 : (b.probability < a.probability ? -1 : 0);
    if (ratedA != ratedB) return ratedA ? 1 : -1;
    // Between unrated rows only a New row with a strategy goes before a row
    // without one that is not New.
    const bool newWithA = a.status == kOpportunityNew && a.strategy != kNoStrategyChosen;
    const bool newWithB = b.status == kOpportunityNew && b.strategy != kNoStrategyChosen;
    const bool otherWithoutA = a.status != kOpportunityNew && a.strategy == kNoStrategyChosen;
    const bool otherWithoutB = b.status != kOpportunityNew && b.strategy == kNoStrategyChosen;
    if (newWithA && otherWithoutB) return -1;
    if (newWithB && otherWithoutA) return 1;
    return 0;
}

// A negative result puts a first. Status runs upwards and revenue downwards: 500 against 200 gives
// Sign(-300), so the 500 row leads. Another column number compares as equal, which leaves the
// decision to the caller's next step.
int CompareColumn(const OpportunityListItem& a, const OpportunityListItem& b, int column)
{
    switch (column) {
    case 0: return a.status < b.status ? -1 : (a.status > b.status ? 1 : 0);
    case 1: return CollateCompare(a.entryText, b.entryText);
    case 2: return CollateCompare(a.objective, b.objective);
    case 3: return CompareRating(a, b);
    case 4: return Sign(b.revenue - a.revenue);
    case 5: return CompareDates(a.dates[2], b.dates[2]);
    default: return 0;
    }
}

}  // namespace

std::string RecordText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The word is copied out bytewise because it is read at a raw byte offset, where a direct uint16_t
// access could be misaligned.
unsigned OpportunityRights()
{
    uint16_t word = 0;
    std::memcpy(&word, reinterpret_cast<const char*>(&UserRecordBuffer.user) + kRightsOffset, sizeof word);
    return word;
}

// The two rights add up independently: add and delete together give 0x653 | 0x24 = 0x677, delete
// alone 0x611 | 0x24 = 0x635.
uint32_t OpportunityListOptions(unsigned rights)
{
    uint32_t options = (rights & kMayAddOpportunities) ? 0x653 : 0x611;
    if (rights & kMayDeleteOpportunities) options |= 0x24;
    return options;
}

// The caller owns the row until AppendOpportunityItem takes it. It comes from AllocateMemory and
// must go back through FreeMemory, not delete.
OpportunityListItem* MakeOpportunityListItemFrom(const OpportunityRecord& record, uint32_t position)
{
    auto* item = static_cast<OpportunityListItem*>(AllocateMemory(sizeof(OpportunityListItem)));
    if (!item) return nullptr;
    std::memset(item, 0, sizeof *item);
    CopyField(item->identification, sizeof item->identification, record.Opportunity_Identification,
              sizeof record.Opportunity_Identification);
    item->contactNumber = record.Opportunity_Contact_Number;
    CopyField(item->entryId, sizeof item->entryId, record.Client_Identification, sizeof record.Client_Identification);
    item->entryContactNumber = record.Client_Contact_Number;
    CopyField(item->competitorId, sizeof item->competitorId, record.Competitor_Lost_Identification,
              sizeof record.Competitor_Lost_Identification);
    item->competitorContactNumber = record.Competitor_Lost_Number;
    item->position = position;
    // Copied as raw bytes, unlike the texts around it, so the leader may fill all 12 bytes with no
    // closing zero; read it with a length.
    std::memcpy(item->leader, record.Opportunity_Leader, sizeof item->leader);
    item->strategy = record.long98;
    item->team = record.Opportunity_Team_Identification;
    item->status = record.Opportunity_Status;
    CopyField(item->entryText, sizeof item->entryText, record.Opportunity_Name, sizeof record.Opportunity_Name);
    CopyField(item->objective, sizeof item->objective, record.Opportunity_Objective,
              sizeof record.Opportunity_Objective);
    item->reason = record.Opportunity_Reason_Identification;
    item->probability = record.Opportunity_Probability_Of_Close;
    const std::string rating =
        GetProbabilityRangeName(record.Opportunity_Probability_Of_Close, record.Opportunity_Status, record.long98);
    CopyField(item->rating, sizeof item->rating, rating.c_str(), rating.size());
    item->cost = record.Opportunity_Cost;
    // A won opportunity shows what it really brought in, any other status its forecast. The amount
    // search picks its value the same way, so the two must change together.
    item->revenue =
        record.Opportunity_Status == kOpportunityWon ? record.Opportunity_Actual_Revenue : record.Opportunity_Forecast;
    std::memcpy(item->dates, record.dateValues, sizeof item->dates);  // the record is packed
    return item;
}

// Call it while the opportunity file still stands on the record in the buffer: the position is
// asked from the file, the fields come from the buffer, and a read in between would pair one
// record's data with another's position.
OpportunityListItem* MakeOpportunityListItem()
{
    const OpportunityRecord* record = CurrentOpportunity();
    if (!record) return nullptr;
    uint32_t position = 0;
    uint32_t length = sizeof position;
    char key[256] = {};
    GetRecordPosition(kOpportunityFile, &position, &length, key, 0, MainFileTable());
    return MakeOpportunityListItemFrom(*record, position);
}

// Takes ownership of the row whatever happens. A null row passes straight through, so the result
// of MakeOpportunityListItem can be handed in unchecked and one null test covers both failures.
ItemNode* AppendOpportunityItem(OpportunityListItem* item, uint8_t flags)
{
    if (!item) return nullptr;
    ItemNode* node = AppendItem(item->entryText, item);
    if (!node) {
        FreeMemory(item);
        return nullptr;
    }
    node->flags = flags;
    return node;
}

int CompareOpportunityItems(const ItemNode* a, const ItemNode* b)
{
    const OpportunityListItem* rowA = OpportunityRow(a);
    const OpportunityListItem* rowB = OpportunityRow(b);
    if (!rowA || !rowB) return 0;
    // A negative sort column counts as column 0. With column 3 the order is rating, revenue, close
    // date, then position; columns 0 to 2 are not consulted.
    const int first = GetItemSortColumn();
    for (int column = first < 0 ? 0 : first; column < kOpportunityColumnCount; ++column)
        if (const int result = CompareColumn(*rowA, *rowB, column)) return result;
    return rowA->position > rowB->position ? -1 : (rowA->position < rowB->position ? 1 : 0);
}

std::string OpportunityStatusText(int status)
{
    // The test also guards the index into both six-entry tables.
    if (status < 0 || status > 5) return {};
    const std::string text = ProgramString(kStatusTexts[status]);
    return text.empty() ? kStatusNames[status] : text;
}

std::string OpportunityCellText(const OpportunityListItem& row, int column)
{
    switch (column) {
    case 0: return OpportunityStatusText(row.status);
    case 1: return RecordText(row.entryText, sizeof row.entryText);
    case 2: return RecordText(row.objective, sizeof row.objective);
    case 3: return RecordText(row.rating, sizeof row.rating);
    case 4: return FormatNumberText(row.revenue, 0, kNumberMoney | kNumberGroups);
    case 5: {
        // A New row stays blank here even when its record carries a close date.
        if (row.status == kOpportunityNew || row.dates[2].year == 0) return {};
        char text[64] = {};
        FormatDate(row.dates[2], text, 0);
        return text;
    }
    default: return {};
    }
}

// Serves two uses by phase. In phase 1 text is input, and the result is the collation of the cell
// against its first length characters; in other phases text is the output buffer, which is why the
// const is cast away, and the cell is cut to length - 1 characters. -1 means no row or a column
// above 5.
int GetOpportunityColumnText(const ItemNode* node, const char* text, int length, int phase)
{
    const OpportunityListItem* row = OpportunityRow(node);
    const int column = GetItemSortColumn();
    if (!row || column > 5) return -1;
    const std::string cell = OpportunityCellText(*row, column < 0 ? 0 : column);
    if (phase == 1) return CollateCompareN(cell.c_str(), text, length);
    if (text && length > 0) {
        char* out = const_cast<char*>(text);
        std::snprintf(out, static_cast<size_t>(length), "%s", cell.c_str());
    }
    return 0;
}

std::string GetProbabilityRangeName(int percent, int status, int32_t strategy)
{
    if (status == kOpportunityNew || strategy == kNoStrategyChosen) return TextOr(kNotRatedText, "Not Rated");
    if (percent < 0 || percent > 100) return TextOr(kNoRangeText, "");
    auto option = std::make_unique<OpportunityOptionRecord>();
    // Only the kind is set and the rest of the key is zero, so the read lands on the first option
    // of this kind or, when there is none, on a later kind that ends the loop at once.
    uint16_t key[8] = {kRangeOptionKind};
    uint32_t length = sizeof *option;
    int read = GetRecord(rm::kGetGreaterOrEqual, kOpportunityOptionFile, option.get(), &length, key, 2, kNoLock,
                         MainFileTable());
    while (read == 0 && option->kind == kRangeOptionKind) {
        // Both bounds belong to the range, so 60 falls in a range of 40 to 60. If ranges share a
        // bound, the first one in key order wins.
        if (option->word28 <= percent && percent <= option->value) return RecordText(option->name, sizeof option->name);
        // Reset before the next read because the call receives the length by address and may have
        // changed it.
        length = sizeof *option;
        read = GetRecord(rm::kGetNext, kOpportunityOptionFile, option.get(), &length, key, 2, kNoLock, MainFileTable());
    }
    return TextOr(kNoRangeText, "");
}

// Without a buffer the status is passed as New, which gives the not rated text for any percent.
std::string GetProbabilityRangeName(int percent)
{
    const OpportunityRecord* record = CurrentOpportunity();
    return record ? GetProbabilityRangeName(percent, record->Opportunity_Status, record->long98)
                  : GetProbabilityRangeName(percent, kOpportunityNew, 0);
}

// The count goes 0 to 1, 11 to 12 and 12 back to 1, and loading and updating share it. The %s is
// replaced by hand, so the stored text is never used as a printf format; a text without it gets
// the dots at its end.
std::string NextLoadingDotsText(bool loading)
{
    dotCount = dotCount % kMaxDots + 1;
    std::string format = TextOr(loading ? kLoadingText : kUpdatingText, loading ? "Loading%s" : "Updating%s");
    const std::size_t at = format.find("%s");
    const std::string dots(static_cast<size_t>(dotCount), '.');
    if (at == std::string::npos) return format + dots;
    return format.replace(at, 2, dots);
}

// The next text then starts with one dot again.
void ResetLoadingDots() { dotCount = 0; }
