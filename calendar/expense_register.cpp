/*
 * Reads money accounts and their monthly records through the record manager, turns those the user
 * may see into rows of the current item list, and keeps the shown period and grand totals that
 * everything here reads. A load resets the totals, adds each permitted account to them, appends
 * the summary rows last and sorts. An edit runs as BeginAccountMonthEdit, changes to the day
 * amounts, then FinishAccountMonthEdit or CancelAccountMonthEdit, with record locks held in
 * between. Deletion removes an account's months before the account itself. The data files must be
 * open before any of the reading or writing.
 */
#include "calendar/expense_register.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "core/busy_windows.h"
#include "core/collation.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "framework/list_window.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/ui/message_box.h"

namespace {

// Two bytes of kind, then 16 bytes for the code and its closing zero. Buffers are declared two
// bytes larger than the key.
constexpr int kAccountKeySize = 18;
// Two bytes each for record type and kind, 16 for the code, two each for year and month: 2 + 2 +
// 16 + 2 + 2 = 24.
constexpr int kMonthKeySize = 24;
constexpr int kLastDay = 31;
// Typed years below this value fall in the 2000s, and those from it up to 99 in the 1900s.
constexpr int kFirstTwoDigitCentury = 50;

// The texts of the marker names in case the string module lacks them: the
// highest character of the collation order, once more than a code can be long.
constexpr const char* kFallbackTotalMarker = "~~~~~~~~~~~~~~~~";
constexpr const char* kFallbackNetMarker = "~";

// Read at the moment of each call, so rows loaded earlier keep the figures of the period they were
// loaded for.
RegisterPeriod g_period;
// The two nets are derived from the other four sums; change those through AddToTotals so that they
// stay in step.
RegisterTotals g_totals;

FileTable& Files() { return MainFileTable(); }

// A text that is missing and one that is empty both give the fallback, so a marker name cannot end
// up empty and sort like a heading.
std::string TextOr(int number, const char* fallback)
{
    const char* text = GetText(number);
    return text && *text ? std::string(text) : std::string(fallback);
}

// Ignores case. The limit of 16 characters takes in the closing zero, so a 15-character code does
// not match a longer one that begins with it.
bool SameCode(const char* a, const char* b) { return strncasecmp(a, b, kExpenseCodeLength + 1) == 0; }

// Kind goes to bytes 0-1 and the code to bytes 2-16. Clearing comes first because the copy stops
// after 15 characters and leaves the last byte as it was.
void MakeAccountKey(char* key, int kind, const char* code)
{
    ClearIncomeExpenseKey(key);
    const uint16_t k = static_cast<uint16_t>(kind);
    std::memcpy(key, &k, sizeof k);
    std::strncpy(key + 2, code, kExpenseCodeLength);
}

// Writes record type, kind, code, year and month at bytes 0, 2, 4, 20 and 22. With month 0, or
// year and month 0, the key lies before the account's real months, which is how the
// greater-or-equal searches find the first one.
void MakeMonthKey(char* key, int kind, const char* code, int year, int month)
{
    ClearIncomeExpenseTotalKey(key);
    const uint16_t values[] = {static_cast<uint16_t>(kMonthRecordType), static_cast<uint16_t>(kind)};
    std::memcpy(key, values, sizeof values);
    std::strncpy(key + 4, code, kExpenseCodeLength);
    const uint16_t y = static_cast<uint16_t>(year), m = static_cast<uint16_t>(month);
    std::memcpy(key + 20, &y, sizeof y);
    std::memcpy(key + 22, &m, sizeof m);
}

// Greater-or-equal and next reads run on into other accounts' records, so each such read must pass
// this test before the record is used.
bool MonthOfAccount(const IncomeExpenseTotalRecord& month, int kind, const char* code)
{
    return month.kind == kMonthRecordType && month.itemNumber == kind && SameCode(month.itemName, code);
}

// The operation and lock are the caller's choice; the length is set anew for each call because it
// is passed by pointer.
int GetAccount(int operation, int kind, const char* code, IncomeExpenseRecord* account, int lock)
{
    char key[kAccountKeySize + 2];
    MakeAccountKey(key, kind, code);
    uint32_t length = kIncomeExpenseRecordSize;
    return GetRecord(operation, kIncomeExpenseFile, account, &length, key, 0, lock, Files());
}

int GetMonth(int operation, int kind, const char* code, int year, int month, IncomeExpenseTotalRecord* record,
             int lock)
{
    char key[kMonthKeySize + 2];
    MakeMonthKey(key, kind, code, year, month);
    uint32_t length = kIncomeExpenseTotalRecordSize;
    return GetRecord(operation, kIncomeExpenseTotalFile, record, &length, key, 0, lock, Files());
}

// Goes on from the record that the previous read of the month file found, so nothing else may read
// that file between two steps of a scan.
int NextMonth(IncomeExpenseTotalRecord* record, int lock)
{
    char key[kMonthKeySize + 2] = {};
    uint32_t length = kIncomeExpenseTotalRecordSize;
    return GetRecord(rm::kGetNext, kIncomeExpenseTotalFile, record, &length, key, 0, lock, Files());
}

// Releases all locks held in the file, not just one record's; the small buffer only fills the
// call's data arguments.
void UnlockFile(DataFileNumber file)
{
    uint32_t none = 0;
    uint32_t length = sizeof none;
    UnlockRecord(file, &none, &length, rm::kUnlockAll, Files());
}

void UnlockExpenseFiles()
{
    UnlockFile(kIncomeExpenseTotalFile);
    UnlockFile(kIncomeExpenseFile);
}

// The sum of the month totals of the account's months of the shown year up to the
// shown month.
double YearToDate(int kind, const char* code)
{
    double sum = 0;
    auto record = std::make_unique<IncomeExpenseTotalRecord>();
    // Starts at month 0 of the shown year. For March 2024 it adds months 1, 2 and 3 and stops at
    // month 4; a month without a record is simply not met. This relies on the key order being
    // year, then month.
    for (int status = GetMonth(rm::kGetGreaterOrEqual, kind, code, g_period.year, 0, record.get(), kNoLock);
         status == 0 && MonthOfAccount(*record, kind, code) && record->year == g_period.year &&
         record->month <= g_period.month;
         status = NextMonth(record.get(), kNoLock))
        sum += record->total;
    return sum;
}

void RecomputeNets()
{
    g_totals.monthNet = g_totals.monthIncome - g_totals.monthExpense;
    g_totals.yearNet = g_totals.yearIncome - g_totals.yearExpense;
}

// Any kind other than income counts as expense. The amounts may be negative, as when an edit
// lowers a month total.
void AddToTotals(int kind, double month, double year)
{
    (kind == kIncomeKind ? g_totals.monthIncome : g_totals.monthExpense) += month;
    (kind == kIncomeKind ? g_totals.yearIncome : g_totals.yearExpense) += year;
    RecomputeNets();
}

// The memory comes raw from AllocateMemory, so the row is constructed in place to get its
// defaults: zero amounts, empty texts, account type.
RegisterRow* NewRow()
{
    void* block = AllocateMemory(sizeof(RegisterRow));
    return block ? new (block) RegisterRow : nullptr;
}

// Takes over the row: on success the node holds it, on failure it is freed here, so the caller
// must not touch it after a null answer.
ItemNode* AppendRow(const std::string& name, RegisterRow* row)
{
    ItemNode* node = AppendItem(name.c_str(), row);
    if (!node) FreeMemory(row);
    return node;
}

// Expects a row fresh from NewRow: the copies stop one short of each array, and the zeros already
// there end the texts.
void FillAccountRow(RegisterRow* row, const IncomeExpenseRecord& account)
{
    row->kind = static_cast<int16_t>(account.kind);
    std::strncpy(row->code, account.name, kExpenseCodeLength);
    std::strncpy(row->description, AccountDescription(account), kExpenseDescriptionLength);
    row->isAccount = 1;
    row->type = kAccountRow;
}

// The account row of the shown month; the month totals also go to the grand totals.
ItemNode* AppendAccount(const IncomeExpenseRecord& account, bool countYear)
{
    // When the shown month has no record, the row keeps a month total of 0 and hasMonthRecord 0,
    // but its year to date can still be nonzero from earlier months.
    RegisterRow* row = NewRow();
    if (!row) return nullptr;
    FillAccountRow(row, account);
    auto month = std::make_unique<IncomeExpenseTotalRecord>();
    const double year = countYear ? YearToDate(account.kind, account.name) : 0;
    if (GetMonth(rm::kGetEqual, account.kind, account.name, g_period.year, g_period.month, month.get(), kNoLock) == 0) {
        row->monthTotal = month->total;
        row->hasMonthRecord = 1;
    }
    row->yearToDate = year;
    // Only a load counts here. A row added for a new account passes countYear as false and leaves
    // the grand totals alone.
    if (countYear) AddToTotals(account.kind, row->monthTotal, year);
    return AppendRow(account.name, row);
}

bool AppendSummaryRows()
{
    // Must run after the last account was added, because the rows copy the grand totals as they
    // stand now.
    struct Summary {
        int kind;
        RegisterRowType type;
        std::string name;
    };
    // The net row is given the expense kind so that it sorts into the second block, where its type
    // puts it below the expense total.
    const Summary summaries[] = {
        {kIncomeKind, kHeadingRow, ""},
        {kIncomeKind, kTotalRow, RegisterTotalMarker()},
        {kExpenseKind, kHeadingRow, ""},
        {kExpenseKind, kTotalRow, RegisterTotalMarker()},
        {kExpenseKind, kNetRow, RegisterNetMarker()},
    };
    for (const Summary& summary : summaries) {
        RegisterRow* row = NewRow();
        if (!row) return false;
        row->kind = static_cast<int16_t>(summary.kind);
        row->type = summary.type;
        if (summary.type == kTotalRow) {
            row->monthTotal = summary.kind == kIncomeKind ? g_totals.monthIncome : g_totals.monthExpense;
            row->yearToDate = summary.kind == kIncomeKind ? g_totals.yearIncome : g_totals.yearExpense;
        } else if (summary.type == kNetRow) {
            row->monthTotal = g_totals.monthNet;
            row->yearToDate = g_totals.yearNet;
        }
        if (!AppendRow(summary.name, row)) return false;
    }
    return true;
}

// The summary rows show the grand totals of the moment.
void RefreshSummaryRows()
{
    // Changes the values in place; names, kinds and types stay, so the list needs no new sort.
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
        RegisterRow* row = RegisterRowOf(node);
        if (!row) continue;
        if (row->type == kTotalRow) {
            row->monthTotal = row->kind == kIncomeKind ? g_totals.monthIncome : g_totals.monthExpense;
            row->yearToDate = row->kind == kIncomeKind ? g_totals.yearIncome : g_totals.yearExpense;
        } else if (row->type == kNetRow) {
            row->monthTotal = g_totals.monthNet;
            row->yearToDate = g_totals.yearNet;
        }
    }
}

// Moves every month record of the account from its old kind to the new one.
int RekeyMonthRecords(int oldKind, int newKind, const char* code)
{
    auto record = std::make_unique<IncomeExpenseTotalRecord>();
    // Each pass searches from the start again, because the update has moved the last record out of
    // the old kind's range. With January and February under kind 0, the first pass moves January,
    // the second finds February, and the third meets another account or the end.
    for (;;) {
        int status = GetMonth(rm::kGetGreaterOrEqual, oldKind, code, 0, 0, record.get(), kLockNoWait);
        if (status == rm::kStatusEndOfFile || status == rm::kStatusKeyNotFound) return 0;
        // A locked month or other failure ends the move with the earlier months already under the
        // new kind; the caller passes the status on and asks for a reload.
        if (status != 0) return status;
        if (!MonthOfAccount(*record, oldKind, code)) return 0;
        record->itemNumber = static_cast<uint16_t>(newKind);
        char key[kMonthKeySize + 2] = {};
        uint32_t length = kIncomeExpenseTotalRecordSize;
        status = UpdateRecord(kIncomeExpenseTotalFile, record.get(), &length, key, 0, Files());
        if (status != 0) return status;
    }
}

}  // namespace

RegisterPeriod& ExpenseRegisterPeriod() { return g_period; }

void ResetRegisterPeriodToToday()
{
    const CalendarDate today = GetTodayDate();
    g_period.month = today.month;
    g_period.year = today.year;
}

// Changes the period alone; rows and grand totals remain those of the last load until
// LoadExpenseRegister runs again.
void MoveRegisterMonth(bool previous)
{
    if (previous) {
        if (--g_period.month < 1) {
            g_period.month = 12;
            --g_period.year;
        }
    } else if (++g_period.month > 12) {
        g_period.month = 1;
        ++g_period.year;
    }
}

// Spaces around the number are allowed. "49" gives 2049, "50" gives 1950, "100" stays 100 and
// "10000" is refused.
bool ParseRegisterYear(const std::string& text, int* year)
{
    const char* begin = text.c_str();
    while (*begin == ' ') ++begin;
    // Requires a digit first, since strtol itself would accept a sign or other white space.
    if (*begin < '0' || *begin > '9') return false;
    char* end = nullptr;
    // strtol reports overflow only through errno and does not clear it on success, so an old value
    // would refuse a good number.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    while (*end == ' ') ++end;
    if (errno != 0 || *end != '\0' || value > 9999) return false;
    if (value < kFirstTwoDigitCentury) *year = 2000 + static_cast<int>(value);
    else if (value < 100) *year = 1900 + static_cast<int>(value);
    else *year = static_cast<int>(value);
    return true;
}

RegisterTotals& ExpenseRegisterTotals() { return g_totals; }

std::string RegisterTotalMarker() { return TextOr(kTextTotalMarker, kFallbackTotalMarker); }

// Built by putting the net marker before the total marker. With both fallbacks this is the total's
// name with one more tilde, which places it after.
std::string RegisterNetMarker() { return TextOr(kTextNetMarker, kFallbackNetMarker) + RegisterTotalMarker(); }

// The result still belongs to the node and is valid only as long as the node is. It can be null
// for a node without data.
RegisterRow* RegisterRowOf(const ItemNode* node) { return node ? static_cast<RegisterRow*>(node->data) : nullptr; }

// Kind decides first, then the row's rank, then the name. Within a kind this gives heading,
// accounts, total and, for expenses, net. A node without a row counts as an income account.
int CompareRegisterRows(const ItemNode* a, const ItemNode* b)
{
    const RegisterRow* left = RegisterRowOf(a);
    const RegisterRow* right = RegisterRowOf(b);
    const int leftKind = left ? left->kind : 0, rightKind = right ? right->kind : 0;
    if (leftKind != rightKind) return leftKind < rightKind ? -1 : 1;
    // The marker names already sort the summary rows into place; their type keeps
    // them there under a collation table of another order too.
    const auto rank = [](const RegisterRow* row) {
        if (!row) return 1;
        switch (row->type) {
        case kHeadingRow: return 0;
        case kTotalRow: return 2;
        case kNetRow: return 3;
        default: return 1;
        }
    };
    if (rank(left) != rank(right)) return rank(left) < rank(right) ? -1 : 1;
    return CollateCompare(a->name, b->name);
}

std::string RegisterRowLabel(const RegisterRow& row)
{
    switch (row.type) {
    case kHeadingRow:
        return TextOr(row.kind == kIncomeKind ? kTextIncomeHeading : kTextExpenseHeading,
                      row.kind == kIncomeKind ? "Income" : "Expenses");
    case kTotalRow:
        return TextOr(row.kind == kIncomeKind ? kTextIncomeTotal : kTextExpenseTotal,
                      row.kind == kIncomeKind ? "Total Income" : "Total Expenses");
    case kNetRow: return TextOr(kTextNetTotal, "Net");
    default: return std::string(row.description, strnlen(row.description, kShownDescriptionLength));
    }
}

// Any failed read, not just a missing record, gives a zeroed record, so the caller can use its
// amounts either way.
bool ReadAccountMonth(int kind, const char* code, IncomeExpenseTotalRecord* month)
{
    if (GetMonth(rm::kGetEqual, kind, code, g_period.year, g_period.month, month, kNoLock) == 0) return true;
    std::memset(month, 0, sizeof *month);
    return false;
}

// Each failure closes the files already opened, so a caller that gets 1 has nothing to close.
int OpenExpenseFiles()
{
    if (OpenDataFile(kIncomeExpenseFile, 0, "", 0, Files(), 0) != 0) return 1;
    if (OpenDataFile(kIncomeExpenseTotalFile, 0, "", 0, Files(), 0) != 0) {
        CloseDataFile(kIncomeExpenseFile, Files());
        return 1;
    }
    if (OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Files(), 0) != 0) {
        CloseDataFile(kIncomeExpenseTotalFile, Files());
        CloseDataFile(kIncomeExpenseFile, Files());
        return 1;
    }
    return 0;
}

void CloseExpenseFiles()
{
    CloseDataFile(kIncomeExpenseFile, Files());
    CloseDataFile(kIncomeExpenseTotalFile, Files());
    CloseDataFile(kUsersFile, Files());
}

// A word20 of 0 means public. The owner comparison respects case and is limited to the field size,
// so it does not need a closing zero in a full field.
bool MayUseAccount(const IncomeExpenseRecord& account)
{
    if (account.word20 == 0 || account.owner[0] == '\0') return true;
    return std::strncmp(account.owner, CurrentUserId, kOwnerFieldSize) == 0;
}

// The text lies in the record's values area; the pointer is into the record itself and is valid
// only while that lives.
const char* AccountDescription(const IncomeExpenseRecord& account)
{
    return reinterpret_cast<const char*>(account.values);
}

void SetAccountDescription(IncomeExpenseRecord* account, const std::string& description)
{
    // The whole area is cleared first so that a shorter text leaves no remains of the previous one
    // in the stored record.
    std::memset(account->values, 0, sizeof account->values);
    std::strncpy(reinterpret_cast<char*>(account->values), description.c_str(), kExpenseDescriptionLength);
}

int LoadExpenseRegister(HWND list, int keep, ItemNode** current)
{
    WaitCursorOn();
    // No account kind is -1, so without a current row the later search finds nothing and the first
    // row becomes current.
    int16_t keptKind = -1;
    std::string keptCode;
    if (keep && list) {
        if (current && *current)
            if (const RegisterRow* row = RegisterRowOf(*current)) {
                keptKind = row->kind;
                keptCode = (*current)->name;
            }
        // The kept code and kind were copied above because the node is about to be freed. If the
        // load fails later, the caller's pointer stays null instead of pointing at a freed node.
        if (current) *current = nullptr;
        BindListWindowList(list);
        FreeItemList();
        StoreListWindowList(list);
        // The view lets go of its rows before the list is rebuilt; it gets the new ones only after
        // the sort.
        ResetListWindowView(list, nullptr, true, false);
        LoadListWindowList(list);
    } else {
        ResetItemList();
    }
    SetItemListCompare(&CompareRegisterRows);
    // AppendAccount adds to these sums, so without the reset a second load would count everything
    // twice.
    g_totals = RegisterTotals{};

    auto account = std::make_unique<IncomeExpenseRecord>();
    char key[kAccountKeySize + 2] = {};
    uint32_t length = kIncomeExpenseRecordSize;
    for (int status = GetRecord(rm::kGetFirst, kIncomeExpenseFile, account.get(), &length, key, 0, kNoLock, Files());
         status == 0;
         status = GetRecord(rm::kGetNext, kIncomeExpenseFile, account.get(), &length, key, 0, kNoLock, Files())) {
        // The length is passed by pointer and may come back changed, so it is set again before the
        // next read. It stands above the skip below so that skipped accounts reset it too.
        length = kIncomeExpenseRecordSize;
        // Skipping before AppendAccount keeps another user's private account out of the grand
        // totals as well as the list.
        if (!MayUseAccount(*account)) continue;
        if (!AppendAccount(*account, true)) {
            ReportError(kTextRowNotAdded, 0, 1);
            // The rows read so far stay the list's.
            if (keep && list) StoreListWindowList(list);
            WaitCursorOff();
            return 1;
        }
    }
    if (!AppendSummaryRows()) {
        ReportError(kTextNoMemory, 0, 1);
        if (keep && list) StoreListWindowList(list);
        WaitCursorOff();
        return 1;
    }
    // Rows were appended in file order with the summaries at the end; the sort moves each heading
    // and total to its kind's block.
    SortItemList(&CompareRegisterRows);
    if (keep && list) {
        ItemNode* found = nullptr;
        // Kind and code together identify the row, since the same code may exist once as income
        // and once as expense. Summary rows can be kept too, as their marker names are compared
        // the same way.
        for (ItemNode* node = GetFirstItem(); node && !found; node = node->next)
            if (const RegisterRow* row = RegisterRowOf(node); row && row->kind == keptKind && keptCode == node->name)
                found = node;
        if (current) *current = found ? found : GetFirstItem();
        StoreListWindowList(list);
        ResetListWindowView(list, current ? *current : nullptr, true, true);
    }
    WaitCursorOff();
    return 0;
}

// Writes only the account; its month record comes into being when FinishAccountMonthEdit first
// saves that month.
int InsertExpenseAccount(int kind, const std::string& code, const std::string& description, bool isPrivate)
{
    auto account = std::make_unique<IncomeExpenseRecord>();
    InitIncomeExpenseRecord(account.get());
    account->kind = static_cast<uint16_t>(kind);
    std::strncpy(account->name, code.c_str(), kExpenseCodeLength);
    SetAccountDescription(account.get(), description);
    account->word20 = isPrivate ? 1 : 0;
    if (isPrivate) CopyTextField(account->owner, sizeof account->owner, CurrentUserId);
    else std::memset(account->owner, 0, sizeof account->owner);
    char key[kAccountKeySize + 2] = {};
    uint32_t length = kIncomeExpenseRecordSize;
    const int status = InsertRecord(kIncomeExpenseFile, account.get(), &length, key, 0, Files());
    // Only a duplicate is told to the user here; for other failures the caller has just the
    // returned status.
    if (status == rm::kStatusDuplicateKey) ShowInfoMessage(kTextDuplicateAccount, code.c_str());
    return status;
}

ItemNode* AppendAccountRow(const IncomeExpenseRecord& account)
{
    ItemNode* node = AppendAccount(account, false);
    if (!node) {
        ReportError(kTextRowNotAdded, 0, 1);
        return nullptr;
    }
    SortItemList(&CompareRegisterRows);
    return node;
}

// Sums the days the calendar gives that month. In February 2023 the first 28 amounts count and the
// last three places are ignored, even if they hold values.
void RecomputeMonthTotal(IncomeExpenseTotalRecord* month)
{
    const int days = DaysInMonth(month->month, month->year);
    double sum = 0;
    for (int day = 1; day <= days && day <= kLastDay; ++day) sum += month->amounts[day - 1];
    month->total = sum;
}

// A day outside the month, such as 31 in April, changes nothing. With 20 stored and an amount of
// 5, the results are 25, 15 and 5 for add, subtract and replace; the month total is then summed
// anew.
void ChangeDayAmount(IncomeExpenseTotalRecord* month, int day, double amount, DayChange change)
{
    if (day < 1 || day > DaysInMonth(month->month, month->year)) return;
    // The record is packed: its amounts are copied out and back, never bound by reference.
    double value = month->amounts[day - 1];
    switch (change) {
    case DayChange::kAdd: value += amount; break;
    case DayChange::kSubtract: value -= amount; break;
    case DayChange::kReplace: value = amount; break;
    }
    month->amounts[day - 1] = value;
    RecomputeMonthTotal(month);
}

// Only kStarted leaves locks behind, and the caller must then end with Finish or Cancel. A record
// locked by somebody else is not waited for and gives kFailed without a message.
EditStart BeginAccountMonthEdit(int kind, const char* code, AccountMonthEdit* edit)
{
    *edit = AccountMonthEdit{};
    int status = GetAccount(rm::kGetEqual, kind, code, &edit->account, kLockNoWait);
    if (status == rm::kStatusKeyNotFound || status == rm::kStatusInvalidRecordAddress) {
        UnlockFile(kIncomeExpenseFile);
        ShowInfoMessage(kTextAccountGone);
        return EditStart::kGone;
    }
    if (status != 0) {
        UnlockFile(kIncomeExpenseFile);
        return EditStart::kFailed;
    }
    // Ownership is stored in the record, so it can be checked only after the read, and the lock
    // must be given back on refusal.
    if (!MayUseAccount(edit->account)) {
        UnlockFile(kIncomeExpenseFile);
        ShowInfoMessage(kTextPrivateAccount, edit->account.name);
        return EditStart::kRefused;
    }
    // The kind as read is kept because the caller edits the account in place, and Finish needs it
    // to find the months still stored under it.
    edit->oldKind = static_cast<int16_t>(edit->account.kind);
    std::strncpy(edit->oldCode, edit->account.name, kExpenseCodeLength);
    status = GetMonth(rm::kGetEqual, kind, edit->account.name, g_period.year, g_period.month, &edit->month,
                      kLockNoWait);
    // A month not used yet is prepared in memory only. monthExists stays false, which makes Finish
    // insert it; cancelling leaves no record in the file.
    if (status == rm::kStatusKeyNotFound) {
        InitIncomeExpenseTotalRecord(&edit->month);
        edit->month.kind = kMonthRecordType;
        edit->month.itemNumber = static_cast<uint16_t>(kind);
        std::strncpy(edit->month.itemName, edit->account.name, kExpenseCodeLength);
        edit->month.year = static_cast<uint16_t>(g_period.year);
        edit->month.month = static_cast<uint16_t>(g_period.month);
    } else if (status != 0) {
        UnlockExpenseFiles();
        return EditStart::kFailed;
    } else {
        edit->monthExists = true;
    }
    // Finish compares against this to correct the year to date and the grand totals without
    // reading the months again.
    edit->oldMonthTotal = edit->month.total;
    return EditStart::kStarted;
}

int FinishAccountMonthEdit(AccountMonthEdit* edit, RegisterRow* row, bool* reload)
{
    *reload = false;
    IncomeExpenseRecord& account = edit->account;
    // The owner is set from the private flag on each save: an account turned private becomes the
    // current user's, one turned public loses its owner.
    const bool isPrivate = account.word20 != 0;
    if (isPrivate) CopyTextField(account.owner, sizeof account.owner, CurrentUserId);
    else std::memset(account.owner, 0, sizeof account.owner);
    char key[kMonthKeySize + 2] = {};
    uint32_t length = kIncomeExpenseRecordSize;
    // The account is written before any month, so a code already used under the new kind is
    // refused while all months are still in place.
    int status = UpdateRecord(kIncomeExpenseFile, &account, &length, key, 0, Files());
    if (status != 0) {
        if (status == rm::kStatusDuplicateKey) ShowInfoMessage(kTextDuplicateAccount, account.name);
        UnlockExpenseFiles();
        return status;
    }
    const bool kindChanged = account.kind != static_cast<uint16_t>(edit->oldKind);
    IncomeExpenseTotalRecord& month = edit->month;
    // The month repeats the account's kind in its key and its private flag, so both must be copied
    // before the record is written.
    month.itemNumber = account.kind;
    month.word20 = account.word20;
    RecomputeMonthTotal(&month);
    // Length and key buffer were used for the account file and are prepared again for the month
    // file.
    length = kIncomeExpenseTotalRecordSize;
    std::memset(key, 0, sizeof key);
    status = edit->monthExists ? UpdateRecord(kIncomeExpenseTotalFile, &month, &length, key, 0, Files())
                               : InsertRecord(kIncomeExpenseTotalFile, &month, &length, key, 0, Files());
    if (status == 0) edit->monthExists = true;
    // The account's other months follow it to its new kind, so that its year to
    // date and its deletion still find them.
    if (status == 0 && kindChanged) status = RekeyMonthRecords(edit->oldKind, account.kind, account.name);
    UnlockExpenseFiles();
    if (status != 0) {
        *reload = true;
        return status;
    }
    *reload = kindChanged;
    // A month going from 100 to 130 gives 30, which is added to the row's year to date and to both
    // the month and year totals. The other months did not change.
    const double difference = month.total - edit->oldMonthTotal;
    if (row) {
        row->kind = static_cast<int16_t>(account.kind);
        std::strncpy(row->description, AccountDescription(account), kExpenseDescriptionLength);
        row->monthTotal = month.total;
        row->hasMonthRecord = 1;
        row->yearToDate += difference;
    }
    // With a new kind, the whole year's amounts pass from one total to the other, which the
    // difference alone cannot express; the reload asked for above rebuilds them.
    if (!kindChanged) {
        AddToTotals(account.kind, difference, difference);
        RefreshSummaryRows();
    }
    return 0;
}

void CancelAccountMonthEdit() { UnlockExpenseFiles(); }

// Does not release the locks it takes; DeleteMarkedAccounts does that once after its loop.
int DeleteExpenseAccount(int kind, const char* code)
{
    auto account = std::make_unique<IncomeExpenseRecord>();
    int status = GetAccount(rm::kGetEqual, kind, code, account.get(), kLockNoWait);
    // An account already gone is no reason to stop: its remaining months are still deleted, and
    // the answer 0 lets the caller drop the row.
    const bool accountRead = status == 0;
    if (status == rm::kStatusRecordLocked || status == rm::kStatusFileLocked) return status;
    if (accountRead && !MayUseAccount(*account)) {
        ShowInfoMessage(kTextPrivateAccount, account->name);
        return -1;
    }
    // The months of every year go with the account; a month another user holds
    // stops the deletion with the account still in place.
    auto month = std::make_unique<IncomeExpenseTotalRecord>();
    for (;;) {
        // Year 0 and month 0 find the first month still left; as each one found is deleted, the
        // same search reaches the next until another account's record comes up.
        status = GetMonth(rm::kGetGreaterOrEqual, kind, code, 0, 0, month.get(), kLockNoWait);
        if (status == rm::kStatusRecordLocked || status == rm::kStatusFileLocked) return status;
        if (status != 0 || !MonthOfAccount(*month, kind, code)) break;
        char key[kMonthKeySize + 2] = {};
        uint32_t length = kIncomeExpenseTotalRecordSize;
        status = DeleteRecord(kIncomeExpenseTotalFile, month.get(), &length, key, 0, Files());
        if (status != 0) return status;
    }
    if (!accountRead) return 0;
    char key[kAccountKeySize + 2] = {};
    uint32_t length = kIncomeExpenseRecordSize;
    return DeleteRecord(kIncomeExpenseFile, account.get(), &length, key, 0, Files());
}

// Leaves the grand totals and summary rows as they are; they follow with the next load. The answer
// is 0 also when the question is declined.
int DeleteMarkedAccounts(HWND list, ItemNode** current)
{
    if (list) LoadListWindowList(list);
    bool anyAccount = current && *current && RegisterRowOf(*current) && RegisterRowOf(*current)->isAccount;
    bool anyMarked = false;
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (node->flags & kItemMarked) {
            anyMarked = true;
            if (RegisterRowOf(node) && RegisterRowOf(node)->isAccount) anyAccount = true;
        }
    if (!anyAccount) return 0;
    // The second button is the default, so pressing Enter at once cancels.
    if (!AskOkCancel(kTextDeleteAccounts, MB_DEFBUTTON2)) return 0;
    WaitCursorOn();
    int deleted = 0;
    for (ItemNode* node = GetFirstItem(); node;) {
        // As soon as any row is marked, the current row counts only if it is marked itself.
        const bool chosen = anyMarked ? (node->flags & kItemMarked) != 0 : current && node == *current;
        const RegisterRow* row = RegisterRowOf(node);
        if (!chosen || !row || !row->isAccount) {
            node = node->next;
            continue;
        }
        const int status = DeleteExpenseAccount(row->kind, row->code);
        // A lock ends the whole run; accounts deleted before it stay deleted and are counted.
        // Other failures, such as a refused private account, only skip that row.
        if (status == rm::kStatusRecordLocked || status == rm::kStatusFileLocked) break;
        if (status != 0) {
            node = node->next;
            continue;
        }
        ++deleted;
        // The current row moves to the next one, or to the previous at the end of the list, before
        // its node is deleted.
        ItemNode* following = node->next ? node->next : node->previous;
        if (current && *current == node) *current = following;
        // Read before DeleteItem, since the node's links must not be used afterwards.
        ItemNode* next = node->next;
        DeleteItem(node);
        node = next;
    }
    UnlockExpenseFiles();
    if (list) StoreListWindowList(list);
    WaitCursorOff();
    return deleted;
}
