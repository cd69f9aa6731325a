#pragma once
// The income and expense register: personal money accounts (data file 0), each
// an income or an expense account, public or private, and per account and month
// one record with the month's day amounts and their sum (file 3). The register
// shows one month: the accounts of each kind with the month's total and the total
// from January to that month, the totals of both kinds and the net result.
//
// The shown month and year, and the six grand totals of the last load, are
// program-wide: the window, its screens and its printout all read the same ones.
// A private account belongs to its owner alone: it is neither listed nor counted
// for anybody else, and nobody else may change, delete or hand it on.

#include <cstdint>
#include <string>

#include "data/income_expense_records.h"
#include "framework/item_list.h"
#include "platform/ui/window_handle.h"

inline constexpr int kIncomeKind = 0;
inline constexpr int kExpenseKind = 1;
inline constexpr int kExpenseCodeLength = 15;
inline constexpr int kExpenseDescriptionLength = 40;
inline constexpr int kShownDescriptionLength = 25;
inline constexpr int kMonthRecordType = 1;

// Texts of the register (string module and message file).
inline constexpr int kTextNetMarker = 358;
inline constexpr int kTextTotalMarker = 359;
inline constexpr int kTextIncomeHeading = 360;
inline constexpr int kTextIncomeTotal = 361;
inline constexpr int kTextNetTotal = 363;
inline constexpr int kTextExpenseHeading = 365;
inline constexpr int kTextExpenseTotal = 366;
inline constexpr int kTextDuplicateAccount = 368;
inline constexpr int kTextDeleteAccounts = 369;
inline constexpr int kTextAccountMonthCaption = 370;
inline constexpr int kTextPrintTitle = 371;
inline constexpr int kTextMonthTotalLine = 372;
inline constexpr int kTextYearTotalLine = 373;
inline constexpr int kTextYearIncomeLine = 374;
inline constexpr int kTextYearExpenseLine = 375;
inline constexpr int kTextYearNetLine = 376;
inline constexpr int kTextYearHeading = 1962;
inline constexpr int kTextLabelHeading = 1963;
inline constexpr int kTextFirstMonthName = 32814;
inline constexpr int kTextRowNotAdded = 32774;
inline constexpr int kTextNoMemory = 32777;
inline constexpr int kTextAccountGone = 33519;
inline constexpr int kTextPrivateAccount = 33281;
inline constexpr int kTextYearRefused = 33282;
inline constexpr int kTextAmountRefused = 33283;
inline constexpr int kTextAmountRange = 208;  // "Enter a value from %s to %s."

// One list row: an account, or one of the five summary rows. The node's name is
// the account's code, or for a summary row its marker name (empty for the two
// headings).
enum RegisterRowType : int16_t { kAccountRow = 0, kHeadingRow = 1, kTotalRow = 2, kNetRow = 3 };
struct RegisterRow {
    int16_t kind = kIncomeKind;
    char code[kExpenseCodeLength + 1] = {};
    char description[kExpenseDescriptionLength + 1] = {};
    double monthTotal = 0;
    int16_t isAccount = 0;
    int16_t hasMonthRecord = 0;
    double yearToDate = 0;
    int16_t type = kAccountRow;
};

// The register's shown month (1-12) and year.
struct RegisterPeriod {
    int month = 1;
    int year = 2000;
};
RegisterPeriod& ExpenseRegisterPeriod();
// Today's month and year become the shown ones.
void ResetRegisterPeriodToToday();
// Previous: back one month (January to December of the year before); else
// forward (December to January of the year after).
void MoveRegisterMonth(bool previous);

// How a typed year is taken: 0 to 49 are 2000 to 2049, 50 to 99 are 1900 to
// 1999, 100 to 9999 as typed. Anything else (negative, larger, not a number) is
// refused and the year stays.
bool ParseRegisterYear(const std::string& text, int* year);

struct RegisterTotals {
    double monthIncome = 0, monthExpense = 0, monthNet = 0;
    double yearIncome = 0, yearExpense = 0, yearNet = 0;
};
RegisterTotals& ExpenseRegisterTotals();

// The marker names of the total rows: the net row's sorts after the total row's,
// and both after every account code.
std::string RegisterTotalMarker();
std::string RegisterNetMarker();

RegisterRow* RegisterRowOf(const ItemNode* node);
// By kind (income first), then by name in the collation order.
int CompareRegisterRows(const ItemNode* a, const ItemNode* b);
// The text of column 0: heading, description (at most 25 characters) or total text.
std::string RegisterRowLabel(const RegisterRow& row);

// The account's month record of the shown month; false (the record cleared) when
// it has none.
bool ReadAccountMonth(int kind, const char* code, IncomeExpenseTotalRecord* month);

// Files 0, 3 and the users file; 0 when all are open, else 1 with none left open.
int OpenExpenseFiles();
void CloseExpenseFiles();

// Whether the account may be seen and changed by the logged-in user: public, or
// private without an owner or of his own.
bool MayUseAccount(const IncomeExpenseRecord& account);
const char* AccountDescription(const IncomeExpenseRecord& account);
void SetAccountDescription(IncomeExpenseRecord* account, const std::string& description);

// Builds the register's rows of the shown month into the current item list (with
// keep: into the list window's list, the current row kept by code and kind).
// 0 on success, 1 when a row could not be added (reported).
int LoadExpenseRegister(HWND list, int keep, ItemNode** current);

// A new account of the logged-in user (private: his own; public: no owner).
// 0 when inserted; the record manager's status otherwise (a code already used
// of that kind is told with text 368).
int InsertExpenseAccount(int kind, const std::string& code, const std::string& description, bool isPrivate);
// The row of a just inserted account, appended to the current item list and
// sorted in; null (reported) when it could not be added.
ItemNode* AppendAccountRow(const IncomeExpenseRecord& account);

// Changes of one day of a month record; the month total is the sum of the days
// the month has afterwards.
enum class DayChange { kAdd, kSubtract, kReplace };
void ChangeDayAmount(IncomeExpenseTotalRecord* month, int day, double amount, DayChange change);
void RecomputeMonthTotal(IncomeExpenseTotalRecord* month);

// Editing one account's shown month: Begin reads the account and the month record
// with locks (a missing month record starts empty); the caller changes them; Finish
// writes both (re-keying every month record of the account when its kind changed)
// and brings the row and the grand totals along; Cancel only releases the locks.
struct AccountMonthEdit {
    IncomeExpenseRecord account{};
    IncomeExpenseTotalRecord month{};
    int16_t oldKind = 0;
    char oldCode[kExpenseCodeLength + 1] = {};
    double oldMonthTotal = 0;
    bool monthExists = false;
};
enum class EditStart { kStarted, kGone, kRefused, kFailed };
EditStart BeginAccountMonthEdit(int kind, const char* code, AccountMonthEdit* edit);
// 0 when written; sets *reload when the list must be loaded again (the kind
// changed). Releases the locks in every case.
int FinishAccountMonthEdit(AccountMonthEdit* edit, RegisterRow* row, bool* reload);
void CancelAccountMonthEdit();

// Deletes the account with all its month records of every year. 0 when deleted;
// 84 or 85 when it or one of them is locked by another user (nothing more is
// deleted); kTextPrivateAccount's refusal answers -1.
int DeleteExpenseAccount(int kind, const char* code);
// Deletes the marked account rows (or the current one when none is marked)
// after question 369; the number of accounts deleted.
int DeleteMarkedAccounts(HWND list, ItemNode** current);
