// The income and expense register: its rows and totals, the shown month and
// year, the day amounts of an account's month, new, changed and deleted accounts.

#include "calendar/tests/calendar_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "calendar/expense_register.h"
#include "core/collation.h"
#include "framework/item_list.h"

namespace calendar_test {
namespace {

class ExpenseRegisterTest : public CalendarTest {
 protected:
  void SetUp() override {
    CalendarTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(OpenExpenseFiles(), 0);
    ExpenseRegisterPeriod() = {3, 2025};
    ASSERT_TRUE(PushItemList());
    ResetItemList();
  }
  void TearDown() override {
    FreeItemList();
    PopItemList();
    CloseExpenseFiles();
    CalendarTest::TearDown();
  }

  // An account of owner ("" public) with one amount in each month given.
  struct Amount {
    int year, month, day;
    double amount;
  };
  void AddAccount(int kind, const char* code, const char* description, const char* owner,
                  const std::vector<Amount>& amounts = {}) {
    IncomeExpenseRecord account{};
    InitIncomeExpenseRecord(&account);
    account.kind = static_cast<uint16_t>(kind);
    std::strncpy(account.name, code, kExpenseCodeLength);
    SetAccountDescription(&account, description);
    account.word20 = owner[0] ? 1 : 0;
    std::memset(account.owner, 0, sizeof account.owner);
    CopyTextField(account.owner, sizeof account.owner, owner);
    char key[256] = {};
    uint32_t length = kIncomeExpenseRecordSize;
    ASSERT_EQ(InsertRecord(kIncomeExpenseFile, &account, &length, key, 0, Main()), 0) << code;
    for (const Amount& a : amounts) {
      IncomeExpenseTotalRecord month{};
      InitIncomeExpenseTotalRecord(&month);
      month.kind = kMonthRecordType;
      month.itemNumber = static_cast<uint16_t>(kind);
      std::strncpy(month.itemName, code, kExpenseCodeLength);
      month.year = static_cast<uint16_t>(a.year);
      month.month = static_cast<uint16_t>(a.month);
      month.amounts[a.day - 1] = a.amount;
      RecomputeMonthTotal(&month);
      length = kIncomeExpenseTotalRecordSize;
      std::memset(key, 0, sizeof key);
      ASSERT_EQ(InsertRecord(kIncomeExpenseTotalFile, &month, &length, key, 0, Main()), 0) << code;
    }
  }

  int Load() {
    FreeItemList();
    ResetItemList();
    return LoadExpenseRegister(HWND(), 0, nullptr);
  }

  // Each row as "kind:label month/yearToDate".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
      const RegisterRow* row = RegisterRowOf(node);
      char amounts[64];
      std::snprintf(amounts, sizeof amounts, " %.2f/%.2f", row->monthTotal, row->yearToDate);
      rows.push_back(std::to_string(row->kind) + ":" + RegisterRowLabel(*row) +
                     (row->type == kHeadingRow ? "" : amounts));
    }
    return rows;
  }

  ItemNode* RowOf(const char* code) {
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
      if (std::strcmp(node->name, code) == 0) return node;
    return nullptr;
  }

  int MonthRecordCount(const char* code) {
    int count = 0;
    IncomeExpenseTotalRecord month{};
    char key[256] = {};
    uint32_t length = kIncomeExpenseTotalRecordSize;
    for (int status = GetRecord(rm::kGetFirst, kIncomeExpenseTotalFile, &month, &length, key, 0, kNoLock, Main());
         status == 0;
         status = GetRecord(rm::kGetNext, kIncomeExpenseTotalFile, &month, &length, key, 0, kNoLock, Main()))
      if (std::strcmp(month.itemName, code) == 0) ++count;
    return count;
  }
};

TEST_F(ExpenseRegisterTest, ListsTheUsersAccountsWithTheirTotalsAndLeavesOutAnotherUsersPrivateOnes) {
  AddAccount(kIncomeKind, "SALARY", "Salary", "", {{2025, 1, 31, 1000}, {2025, 3, 31, 1200}, {2025, 4, 1, 99},
                                                    {2024, 3, 1, 500}});
  AddAccount(kIncomeKind, "BONUS", "Bonus of Bob", "BOB", {{2025, 3, 15, 700}});
  AddAccount(kExpenseKind, "RENT", "Rent", "ANN", {{2025, 2, 1, 400}, {2025, 3, 1, 400}});
  AddAccount(kExpenseKind, "FOOD", "Food and a rather long description", "", {{2025, 3, 9, 75.5}});

  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "0:Income", "0:Salary 1200.00/2200.00", "0:Total Income 1200.00/2200.00",
                        "1:Expenses", "1:Food and a rather long de 75.50/75.50", "1:Rent 400.00/800.00",
                        "1:Total Expenses 475.50/875.50", "1:Net Income 724.50/1324.50"}));
  const RegisterTotals& totals = ExpenseRegisterTotals();
  EXPECT_DOUBLE_EQ(totals.monthNet, 724.5);
  EXPECT_DOUBLE_EQ(totals.yearNet, 1324.5);

  // Bob sees his own private account and the public ones, not Ann's.
  LogIn("BOB");
  ASSERT_EQ(Load(), 0);
  EXPECT_NE(RowOf("BONUS"), nullptr);
  EXPECT_EQ(RowOf("RENT"), nullptr);
  EXPECT_DOUBLE_EQ(ExpenseRegisterTotals().monthIncome, 1900);
}

TEST_F(ExpenseRegisterTest, TheTotalRowsSortAfterEveryCode) {
  AddAccount(kIncomeKind, "~~~~~~~~~~~~~~~", "Highest code", "");
  AddAccount(kIncomeKind, "ZZZ", "Zed", "");
  AddAccount(kExpenseKind, "\xFE\xFE\xFE", "Thorn", "");
  ASSERT_EQ(Load(), 0);
  std::vector<int> types;
  for (ItemNode* node = GetFirstItem(); node; node = node->next) types.push_back(RegisterRowOf(node)->type);
  EXPECT_EQ(types, (std::vector<int>{kHeadingRow, kAccountRow, kAccountRow, kTotalRow, kHeadingRow, kAccountRow,
                                     kTotalRow, kNetRow}));
}

TEST_F(ExpenseRegisterTest, StepsOverTheTurnOfTheYearBothWays) {
  ExpenseRegisterPeriod() = {12, 2025};
  MoveRegisterMonth(false);
  EXPECT_EQ(ExpenseRegisterPeriod().month, 1);
  EXPECT_EQ(ExpenseRegisterPeriod().year, 2026);
  MoveRegisterMonth(true);
  EXPECT_EQ(ExpenseRegisterPeriod().month, 12);
  EXPECT_EQ(ExpenseRegisterPeriod().year, 2025);
}

TEST_F(ExpenseRegisterTest, TakesATypedYear) {
  struct Case {
    const char* typed;
    bool taken;
    int year;
  };
  const Case cases[] = {{"5", true, 2005},     {"75", true, 1975},  {"150", true, 150}, {"12345", false, 2025},
                        {"0", true, 2000},     {"-5", false, 2025}, {"49", true, 2049}, {"50", true, 1950},
                        {"abc", false, 2025},  {"", false, 2025}};
  for (const Case& c : cases) {
    int year = 2025;
    EXPECT_EQ(ParseRegisterYear(c.typed, &year), c.taken) << c.typed;
    EXPECT_EQ(year, c.year) << c.typed;
  }
}

TEST_F(ExpenseRegisterTest, AMonthHoldsTheDaysItHasAndOnlyTheirSum) {
  IncomeExpenseTotalRecord month{};
  month.year = 2024;
  month.month = 2;
  for (int day = 1; day <= 31; ++day) ChangeDayAmount(&month, day, 1, DayChange::kReplace);
  EXPECT_DOUBLE_EQ(month.total, 29);
  EXPECT_EQ(month.amounts[29], 0) << "30 February is no day";
  ChangeDayAmount(&month, 29, 10, DayChange::kAdd);
  ChangeDayAmount(&month, 1, 0.5, DayChange::kSubtract);
  EXPECT_DOUBLE_EQ(month.total, 29 + 10 - 0.5);
  // A stray amount beyond the month's end never counts.
  month.amounts[30] = 1000;
  RecomputeMonthTotal(&month);
  EXPECT_DOUBLE_EQ(month.total, 38.5);
  month.year = 2025;
  RecomputeMonthTotal(&month);
  EXPECT_DOUBLE_EQ(month.total, 27.5);
}

TEST_F(ExpenseRegisterTest, EditingAMonthWithoutARecordCreatesItAndLaterMonthsCountIt) {
  AddAccount(kExpenseKind, "RENT", "Rent", "", {{2025, 4, 1, 400}});
  ASSERT_EQ(Load(), 0);
  ItemNode* node = RowOf("RENT");
  ASSERT_NE(node, nullptr);
  AccountMonthEdit edit;
  ASSERT_EQ(BeginAccountMonthEdit(kExpenseKind, "RENT", &edit), EditStart::kStarted);
  EXPECT_FALSE(edit.monthExists);
  ChangeDayAmount(&edit.month, 10, 250, DayChange::kAdd);
  bool reload = true;
  ASSERT_EQ(FinishAccountMonthEdit(&edit, RegisterRowOf(node), &reload), 0);
  EXPECT_FALSE(reload);
  EXPECT_DOUBLE_EQ(RegisterRowOf(node)->monthTotal, 250);
  EXPECT_EQ(RegisterRowOf(node)->hasMonthRecord, 1);
  EXPECT_DOUBLE_EQ(ExpenseRegisterTotals().monthNet, -250);
  EXPECT_EQ(MonthRecordCount("RENT"), 2);

  ExpenseRegisterPeriod() = {4, 2025};
  ASSERT_EQ(Load(), 0);
  EXPECT_DOUBLE_EQ(RegisterRowOf(RowOf("RENT"))->yearToDate, 650);
}

TEST_F(ExpenseRegisterTest, AChangedKindTakesEveryMonthOfTheAccountAlong) {
  AddAccount(kExpenseKind, "GIFT", "Gifts", "", {{2024, 12, 24, 80}, {2025, 1, 5, 20}, {2025, 3, 1, 10}});
  AccountMonthEdit edit;
  ASSERT_EQ(BeginAccountMonthEdit(kExpenseKind, "GIFT", &edit), EditStart::kStarted);
  edit.account.kind = kIncomeKind;
  bool reload = false;
  ASSERT_EQ(FinishAccountMonthEdit(&edit, nullptr, &reload), 0);
  EXPECT_TRUE(reload);
  ASSERT_EQ(Load(), 0);
  const RegisterRow* row = RegisterRowOf(RowOf("GIFT"));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->kind, kIncomeKind);
  EXPECT_DOUBLE_EQ(row->yearToDate, 30);
  // Deleting it under its new kind leaves no month behind.
  ASSERT_EQ(DeleteExpenseAccount(kIncomeKind, "GIFT"), 0);
  EXPECT_EQ(MonthRecordCount("GIFT"), 0);
}

TEST_F(ExpenseRegisterTest, DeletingAnAccountDeletesItsMonthsOfEveryYearAndNoOtherAccounts) {
  AddAccount(kExpenseKind, "CAR", "Car", "", {{2024, 6, 1, 100}, {2024, 7, 1, 100}, {2025, 3, 1, 100}});
  AddAccount(kExpenseKind, "CARE", "Care", "", {{2025, 3, 1, 5}});
  AddAccount(kIncomeKind, "CAR", "Car sold", "", {{2025, 3, 2, 900}});
  ASSERT_EQ(DeleteExpenseAccount(kExpenseKind, "CAR"), 0);
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0:Income", "0:Car sold 900.00/900.00", "0:Total Income 900.00/900.00",
                                              "1:Expenses", "1:Care 5.00/5.00", "1:Total Expenses 5.00/5.00",
                                              "1:Net Income 895.00/895.00"}));
  EXPECT_EQ(MonthRecordCount("CARE"), 1);
  EXPECT_EQ(MonthRecordCount("CAR"), 1);
}

TEST_F(ExpenseRegisterTest, AnotherUsersPrivateAccountIsRefusedInEditAndDelete) {
  AddAccount(kExpenseKind, "SECRET", "Bob's", "BOB", {{2025, 3, 1, 10}});
  AccountMonthEdit edit;
  EXPECT_EQ(BeginAccountMonthEdit(kExpenseKind, "SECRET", &edit), EditStart::kRefused);
  EXPECT_EQ(DeleteExpenseAccount(kExpenseKind, "SECRET"), -1);
  EXPECT_EQ(MonthRecordCount("SECRET"), 1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("SECRET"), std::string::npos);
  LogIn("BOB");
  ASSERT_EQ(BeginAccountMonthEdit(kExpenseKind, "SECRET", &edit), EditStart::kStarted);
  CancelAccountMonthEdit();
}

TEST_F(ExpenseRegisterTest, ANewAccountIsAddedOnceAndListedWithItsMonth) {
  ASSERT_EQ(Load(), 0);
  ASSERT_EQ(InsertExpenseAccount(kIncomeKind, "RENTAL", "Flat let", true), 0);
  EXPECT_EQ(InsertExpenseAccount(kIncomeKind, "rental", "Again", false), rm::kStatusDuplicateKey);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(InsertExpenseAccount(kExpenseKind, "RENTAL", "Other kind", false), 0);
  IncomeExpenseRecord account{};
  InitIncomeExpenseRecord(&account);
  account.kind = kIncomeKind;
  std::strcpy(account.name, "RENTAL");
  SetAccountDescription(&account, "Flat let");
  ASSERT_NE(AppendAccountRow(account), nullptr);
  EXPECT_EQ(Rows()[1], "0:Flat let 0.00/0.00");
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(Rows().size(), 7u);
}

}  // namespace
}  // namespace calendar_test
