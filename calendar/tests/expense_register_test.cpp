// The income and expense register: its rows and totals, the shown month and
// year, the day amounts of an account's month, new, changed and deleted accounts.

#include "calendar/tests/calendar_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include "addressbook/windows/personal_window.h"
#include "calendar/expense_register.h"
#include "calendar/expense_window.h"
#include "core/collation.h"
#include "core/main_frame_seams.h"
#include "framework/base_documents.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/document.h"
#include "platform/ui/frames.h"
#include "platform/ui/menus.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/list_print_dialogs.h"
#include "printing/print_dialogs.h"
#include "printing/printer_device.h"

namespace calendar_test {
namespace {

// Checks an income and expense register from its record files up to its window. AddAccount writes
// account and month records straight into the files, Load builds the item list from them, and Rows
// turns that list into strings, so one comparison covers order, labels and amounts. The shown
// period, the current item list and the logged-in user are shared state that a load depends on, so
// tests set them before loading. The window tests further down derive from this fixture and reach
// the same register through list events, commands and scripted dialogs.
class ExpenseRegisterTest : public CalendarTest {
 protected:
  // A failed ASSERT in the base SetUp returns only from that function, so it has to be looked for
  // here before the files are opened. The period is fixed at March 2025 so that no test depends on
  // the one an earlier test left. The pushed item list keeps this test's rows apart from the list
  // that was current before.
  void SetUp() override {
    CalendarTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(OpenExpenseFiles(), 0);
    ExpenseRegisterPeriod() = {3, 2025};
    ASSERT_TRUE(PushItemList());
    ResetItemList();
  }
  // Undoes SetUp in reverse. The rows are freed while their list is still the current one, hence
  // before the pop, and the files close before the base fixture goes.
  void TearDown() override {
    FreeItemList();
    PopItemList();
    CloseExpenseFiles();
    CalendarTest::TearDown();
  }

  // An account of owner ("" public) with one amount in each month given.
  struct Amount {
    // The day counts from 1 and is turned into an array index when the amount is stored.
    int year, month, day;
    double amount;
  };
  // Writes the account and then one month record per entry, so a month should appear only once in
  // amounts: two entries for March 2025 would be inserted as two records, not merged. An ASSERT
  // that fails here leaves only this helper; the calling test runs on.
  void AddAccount(int kind, const char* code, const char* description, const char* owner,
                  const std::vector<Amount>& amounts = {}) {
    IncomeExpenseRecord account{};
    InitIncomeExpenseRecord(&account);
    account.kind = static_cast<uint16_t>(kind);
    // strncpy fills a shorter code up with zeros, but writes no terminator when the code takes up
    // all kExpenseCodeLength characters.
    std::strncpy(account.name, code, kExpenseCodeLength);
    SetAccountDescription(&account, description);
    // The flag and the owner name belong together: 1 with a name for a private account, 0 with an
    // empty owner field for a public one.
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
      // Day 1 is element 0, so the 31st goes into amounts[30].
      month.amounts[a.day - 1] = a.amount;
      // The total is stored in the record beside the day amounts, so it has to be worked out after
      // the amount is set and before the insert.
      RecomputeMonthTotal(&month);
      // The insert takes length and key by address, so both are set afresh for each month instead
      // of relying on what the previous call left in them.
      length = kIncomeExpenseTotalRecordSize;
      std::memset(key, 0, sizeof key);
      ASSERT_EQ(InsertRecord(kIncomeExpenseTotalFile, &month, &length, key, 0, Main()), 0) << code;
    }
  }

  // Empties the current list first, so a second load in one test doesn't add to the rows of the
  // first. Node pointers taken before a load must be fetched again with RowOf. Returns 0 on
  // success.
  int Load() {
    FreeItemList();
    ResetItemList();
    return LoadExpenseRegister(HWND(), 0, nullptr);
  }

  // Each row as "kind:label month/yearToDate".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    // The rows are taken in list order, so comparing the result with an expected vector checks the
    // sorting as well.
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
      const RegisterRow* row = RegisterRowOf(node);
      char amounts[64];
      std::snprintf(amounts, sizeof amounts, " %.2f/%.2f", row->monthTotal, row->yearToDate);
      // A heading has no amounts and gives just "0:Income", while an account gives "0:Salary
      // 1200.00/2200.00".
      rows.push_back(std::to_string(row->kind) + ":" + RegisterRowLabel(*row) +
                     (row->type == kHeadingRow ? "" : amounts));
    }
    return rows;
  }

  // Looks for the account's code, not the description shown as its label, and compares it exactly.
  // If both kinds have an account of that code, the first in list order is returned; null means
  // that the current list has none.
  ItemNode* RowOf(const char* code) {
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
      if (std::strcmp(node->name, code) == 0) return node;
    return nullptr;
  }

  // Reads the month file from end to end and compares only the code, so the count takes in every
  // year and both kinds. The scan stops at the first status other than 0.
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
  // With March 2025 shown, the month is 1200 and the year to date 1000 + 1200 = 2200. The 99 of
  // April lies after the shown month and the 500 of 2024 in another year, so neither counts.
  AddAccount(kIncomeKind, "SALARY", "Salary", "", {{2025, 1, 31, 1000}, {2025, 3, 31, 1200}, {2025, 4, 1, 99},
                                                    {2024, 3, 1, 500}});
  AddAccount(kIncomeKind, "BONUS", "Bonus of Bob", "BOB", {{2025, 3, 15, 700}});
  AddAccount(kExpenseKind, "RENT", "Rent", "ANN", {{2025, 2, 1, 400}, {2025, 3, 1, 400}});
  // The label holds only the first 25 characters of this description, up to "long de".
  AddAccount(kExpenseKind, "FOOD", "Food and a rather long description", "", {{2025, 3, 9, 75.5}});

  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "0:Income", "0:Salary 1200.00/2200.00", "0:Total Income 1200.00/2200.00",
                        "1:Expenses", "1:Food and a rather long de 75.50/75.50", "1:Rent 400.00/800.00",
                        "1:Total Expenses 475.50/875.50", "1:Net Income 724.50/1324.50"}));
  const RegisterTotals& totals = ExpenseRegisterTotals();
  // Net is income less expenses: 1200 - (75.50 + 400) = 724.50 for the month and 2200 - (75.50 +
  // 800) = 1324.50 for the year.
  EXPECT_DOUBLE_EQ(totals.monthNet, 724.5);
  EXPECT_DOUBLE_EQ(totals.yearNet, 1324.5);

  // Bob sees his own private account and the public ones, not Ann's.
  LogIn("BOB");
  ASSERT_EQ(Load(), 0);
  EXPECT_NE(RowOf("BONUS"), nullptr);
  EXPECT_EQ(RowOf("RENT"), nullptr);
  // Salary's 1200 and the 700 of Bob's own bonus make 1900, so the totals follow the same choice
  // of accounts as the rows.
  EXPECT_DOUBLE_EQ(ExpenseRegisterTotals().monthIncome, 1900);
}

TEST_F(ExpenseRegisterTest, TheTotalRowsSortAfterEveryCode) {
  // The three codes are picked to sort as late as possible, since a code that came after the
  // total's marker would put its account below the total row. None has a month record, yet each
  // still gets its row.
  AddAccount(kIncomeKind, "~~~~~~~~~~~~~~~", "Highest code", "");
  AddAccount(kIncomeKind, "ZZZ", "Zed", "");
  AddAccount(kExpenseKind, "\xFE\xFE\xFE", "Thorn", "");
  ASSERT_EQ(Load(), 0);
  std::vector<int> types;
  for (ItemNode* node = GetFirstItem(); node; node = node->next) types.push_back(RegisterRowOf(node)->type);
  EXPECT_EQ(types, (std::vector<int>{kHeadingRow, kAccountRow, kAccountRow, kTotalRow, kHeadingRow, kAccountRow,
                                     kTotalRow, kNetRow}));
  // The marker names alone put the rows in that order too.
  EXPECT_LT(CollateCompare("~~~~~~~~~~~~~~~", RegisterTotalMarker().c_str()), 0);
  // Taken together the comparisons form a chain: highest codes, then the total marker, then the
  // net marker. They go through CollateCompare because a plain byte comparison need not give the
  // same order.
  EXPECT_LT(CollateCompare("ZZZZZZZZZZZZZZZ", RegisterTotalMarker().c_str()), 0);
  EXPECT_LT(CollateCompare(RegisterTotalMarker().c_str(), RegisterNetMarker().c_str()), 0);
}

TEST_F(ExpenseRegisterTest, StepsOverTheTurnOfTheYearBothWays) {
  ExpenseRegisterPeriod() = {12, 2025};
  // The argument is true for a step back and false for a step forward. December 2025 goes on to
  // January 2026, and the step back has to restore the year along with the month.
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
  // One or two digits are given a century, with the turn between 49 and 50: 49 becomes 2049 and 50
  // becomes 1950. 150 is taken as it stands, while 12345, a negative number, letters and an empty
  // text are refused.
  const Case cases[] = {{"5", true, 2005},     {"75", true, 1975},  {"150", true, 150}, {"12345", false, 2025},
                        {"0", true, 2000},     {"-5", false, 2025}, {"49", true, 2049}, {"50", true, 1950},
                        {"abc", false, 2025},  {"", false, 2025}};
  for (const Case& c : cases) {
    // Starts from 2025 in each case, so a refused text also shows that the caller's year is left
    // as it was.
    int year = 2025;
    EXPECT_EQ(ParseRegisterYear(c.typed, &year), c.taken) << c.typed;
    EXPECT_EQ(year, c.year) << c.typed;
  }
}

TEST_F(ExpenseRegisterTest, AMonthHoldsTheDaysItHasAndOnlyTheirSum) {
  IncomeExpenseTotalRecord month{};
  month.year = 2024;
  month.month = 2;
  // All 31 days are offered to a February of 29 days. Those past its end are ignored, so the total
  // is 29 and not 31.
  for (int day = 1; day <= 31; ++day) ChangeDayAmount(&month, day, 1, DayChange::kReplace);
  EXPECT_DOUBLE_EQ(month.total, 29);
  // Element 29 is day 30. The braces pass a copy of the value, since EXPECT_EQ takes its arguments
  // by reference and would otherwise refer to the record's own field.
  EXPECT_EQ(double{month.amounts[29]}, 0) << "30 February is no day";
  ChangeDayAmount(&month, 29, 10, DayChange::kAdd);
  ChangeDayAmount(&month, 1, 0.5, DayChange::kSubtract);
  EXPECT_DOUBLE_EQ(month.total, 29 + 10 - 0.5);
  // A stray amount beyond the month's end never counts.
  month.amounts[30] = 1000;
  RecomputeMonthTotal(&month);
  EXPECT_DOUBLE_EQ(month.total, 38.5);
  // The same amounts under 2025 lose the 29th, which holds 1 + 10 = 11, because that February has
  // 28 days: 38.5 - 11 = 27.5.
  month.year = 2025;
  RecomputeMonthTotal(&month);
  EXPECT_DOUBLE_EQ(month.total, 27.5);
}

TEST_F(ExpenseRegisterTest, EditingAMonthWithoutARecordCreatesItAndLaterMonthsCountIt) {
  // The only month on file is April while March is shown, so the edit below starts without a
  // record.
  AddAccount(kExpenseKind, "RENT", "Rent", "", {{2025, 4, 1, 400}});
  ASSERT_EQ(Load(), 0);
  ItemNode* node = RowOf("RENT");
  ASSERT_NE(node, nullptr);
  AccountMonthEdit edit;
  ASSERT_EQ(BeginAccountMonthEdit(kExpenseKind, "RENT", &edit), EditStart::kStarted);
  EXPECT_FALSE(edit.monthExists);
  ChangeDayAmount(&edit.month, 10, 250, DayChange::kAdd);
  // Starts as true so that the false expected below can only come from the call. The new amount is
  // written into the row passed in, and the list needs no reload.
  bool reload = true;
  ASSERT_EQ(FinishAccountMonthEdit(&edit, RegisterRowOf(node), &reload), 0);
  EXPECT_FALSE(reload);
  EXPECT_DOUBLE_EQ(RegisterRowOf(node)->monthTotal, 250);
  EXPECT_EQ(RegisterRowOf(node)->hasMonthRecord, 1);
  // There is no income, so the net is the expense alone with its sign turned.
  EXPECT_DOUBLE_EQ(ExpenseRegisterTotals().monthNet, -250);
  EXPECT_EQ(MonthRecordCount("RENT"), 2);

  ExpenseRegisterPeriod() = {4, 2025};
  ASSERT_EQ(Load(), 0);
  // The new March record counts towards April: 250 + 400 = 650.
  EXPECT_DOUBLE_EQ(RegisterRowOf(RowOf("RENT"))->yearToDate, 650);
}

TEST_F(ExpenseRegisterTest, AChangedKindTakesEveryMonthOfTheAccountAlong) {
  AddAccount(kExpenseKind, "GIFT", "Gifts", "", {{2024, 12, 24, 80}, {2025, 1, 5, 20}, {2025, 3, 1, 10}});
  AccountMonthEdit edit;
  ASSERT_EQ(BeginAccountMonthEdit(kExpenseKind, "GIFT", &edit), EditStart::kStarted);
  // The kind is part of what ties a month record to its account, so changing it means that the
  // month records must change too.
  edit.account.kind = kIncomeKind;
  bool reload = false;
  // No row is passed because the account moves to the other section of the list; reload comes back
  // true and the caller has to load again.
  ASSERT_EQ(FinishAccountMonthEdit(&edit, nullptr, &reload), 0);
  EXPECT_TRUE(reload);
  ASSERT_EQ(Load(), 0);
  const RegisterRow* row = RegisterRowOf(RowOf("GIFT"));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->kind, kIncomeKind);
  // January's 20 and March's 10 are found under the new kind. The 80 of December 2024 belongs to
  // another year.
  EXPECT_DOUBLE_EQ(row->yearToDate, 30);
  // Deleting it under its new kind leaves no month behind.
  ASSERT_EQ(DeleteExpenseAccount(kIncomeKind, "GIFT"), 0);
  // The count ignores the kind, so 0 also shows that no month stayed behind under the old one.
  EXPECT_EQ(MonthRecordCount("GIFT"), 0);
}

TEST_F(ExpenseRegisterTest, DeletingAnAccountDeletesItsMonthsOfEveryYearAndNoOtherAccounts) {
  // The neighbours are chosen to be mistaken for this account: CARE begins with the same letters,
  // and the income account CAR has the same code under the other kind.
  AddAccount(kExpenseKind, "CAR", "Car", "", {{2024, 6, 1, 100}, {2024, 7, 1, 100}, {2025, 3, 1, 100}});
  AddAccount(kExpenseKind, "CARE", "Care", "", {{2025, 3, 1, 5}});
  AddAccount(kIncomeKind, "CAR", "Car sold", "", {{2025, 3, 2, 900}});
  ASSERT_EQ(DeleteExpenseAccount(kExpenseKind, "CAR"), 0);
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0:Income", "0:Car sold 900.00/900.00", "0:Total Income 900.00/900.00",
                                              "1:Expenses", "1:Care 5.00/5.00", "1:Total Expenses 5.00/5.00",
                                              "1:Net Income 895.00/895.00"}));
  EXPECT_EQ(MonthRecordCount("CARE"), 1);
  // The one left is the income account's month, as the count covers both kinds.
  EXPECT_EQ(MonthRecordCount("CAR"), 1);
}

TEST_F(ExpenseRegisterTest, AnotherUsersPrivateAccountIsRefusedInEditAndDelete) {
  AddAccount(kExpenseKind, "SECRET", "Bob's", "BOB", {{2025, 3, 1, 10}});
  AccountMonthEdit edit;
  EXPECT_EQ(BeginAccountMonthEdit(kExpenseKind, "SECRET", &edit), EditStart::kRefused);
  // A refused delete returns -1 and leaves the account's month on file.
  EXPECT_EQ(DeleteExpenseAccount(kExpenseKind, "SECRET"), -1);
  EXPECT_EQ(MonthRecordCount("SECRET"), 1);
  // Each of the two refusals puts up one message.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("SECRET"), std::string::npos);
  LogIn("BOB");
  ASSERT_EQ(BeginAccountMonthEdit(kExpenseKind, "SECRET", &edit), EditStart::kStarted);
  // A started edit is ended by either a finish or a cancel, here before TearDown closes the files.
  CancelAccountMonthEdit();
}

TEST_F(ExpenseRegisterTest, ANewAccountIsAddedOnceAndListedWithItsMonth) {
  ASSERT_EQ(Load(), 0);
  ASSERT_EQ(InsertExpenseAccount(kIncomeKind, "RENTAL", "Flat let", true), 0);
  // Codes are compared without regard to case, so "rental" is a duplicate of RENTAL and is
  // reported in one message. The same code under the other kind, just below, is no duplicate.
  EXPECT_EQ(InsertExpenseAccount(kIncomeKind, "rental", "Again", false), rm::kStatusDuplicateKey);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(InsertExpenseAccount(kExpenseKind, "RENTAL", "Other kind", false), 0);
  IncomeExpenseRecord account{};
  InitIncomeExpenseRecord(&account);
  account.kind = kIncomeKind;
  std::strcpy(account.name, "RENTAL");
  SetAccountDescription(&account, "Flat let");
  // Inserting changes only the file. This adds the row to the list already loaded, from a record
  // filled with the same values, without another load.
  ASSERT_NE(AppendAccountRow(account), nullptr);
  EXPECT_EQ(Rows()[1], "0:Flat let 0.00/0.00");
  ASSERT_EQ(Load(), 0);
  // Two headings, two accounts, two totals and the net row.
  EXPECT_EQ(Rows().size(), 7u);
}

// ---- The window -----------------------------------------------------------------------

// The words of a PDF with their boxes, in reading order.
struct Word {
  std::string text;
  // The left and right edges of the word on the page, enough to compare alignment.
  double xMin = 0, xMax = 0;
};
// Runs pdftotext and reads its standard output, waiting without a time limit. If the program can't
// be started the result is simply empty, which a caller notices when FindWord returns null.
std::vector<Word> PdfWords(const std::string& pdf) {
  QProcess p;
  p.start("pdftotext", {"-bbox", QString::fromStdString(pdf), "-"});
  p.waitForFinished(-1);
  std::vector<Word> words;
  // Captures the left edge, the right edge and the text in that order; the vertical positions are
  // matched but not kept.
  const QRegularExpression word(R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
  auto it = word.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    words.push_back({m.captured(3).toStdString(), m.captured(1).toDouble(), m.captured(2).toDouble()});
  }
  return words;
}
// The nth (from 0) word of that text, or null.
const Word* FindWord(const std::vector<Word>& words, const std::string& text, int nth = 0) {
  // nth is counted down only on a word whose text matches, so nth = 1 gives the second match. The
  // pointer refers into the caller's vector and lasts no longer than that.
  for (const Word& w : words)
    if (w.text == text && nth-- == 0) return &w;
  return nullptr;
}

// Adds an application, a main frame and the register's document template to the files of the base
// fixture, so that commands, list events and dialogs run as they do for a user. ScreenDriver
// answers the dialogs, and the boxes list collects the messages shown.
class ExpenseWindowTest : public ExpenseRegisterTest {
 protected:
  // The income account GIFTS, "Presents", made through the new-account screen; the
  // screens met.
  static int AddGifts(HWND list) {
    // The driver has to exist before the event is fired, because the screen opens and is answered
    // within that call. Its steps are used up one per screen, and Handled tells how many were met.
    ScreenDriver driver({[](HWND screen) {
      SetDlgItemText(screen, 103, "GIFTS");
      SetDlgItemText(screen, 105, "Presents");
      ScreenDriver::Click(screen, 107);
      ScreenDriver::Click(screen, 110);
      ScreenDriver::Click(screen, IDOK);
    }});
    FireListWindowEvent(kListEventNew, list, 0, 0, nullptr);
    return driver.Handled();
  }
  void SetUp() override {
    ExpenseRegisterTest::SetUp();
    if (HasFatalFailure()) return;
    FolderIsOpen = 1;
    app_ = std::make_unique<CWinApp>();
    // Held by a plain pointer and deleted in TearDown, before the application object goes.
    main_ = new TestMainFrame;
    app_->m_pMainWnd = main_;
    app_->AddDocTemplate(CreateIncomeExpenseTemplate(146));
    main_->resize(900, 600);
    main_->show();
    // This function and the next capture the fixture, so TearDown clears both before main_ is
    // deleted.
    SetMainFrameWindowSource([this] { return HWND(main_); });
    SetExpenseWindowMenuSeam([this](unsigned command, unsigned flags) { windowMenu.emplace_back(command, flags); });
    AddAccount(kIncomeKind, "SALARY", "Salary", "", {{2025, 1, 31, 1000}, {2025, 3, 31, 1200}});
    AddAccount(kExpenseKind, "RENT", "Rent", "ANN", {{2025, 3, 1, 400}});
    // Bob's 9999 is large enough to stand out at once if a private account of another user got
    // into Ann's totals.
    AddAccount(kExpenseKind, "SECRET", "Bob's secret", "BOB", {{2025, 3, 1, 9999}});
  }
  void TearDown() override {
    // The window is closed while the application and main frame still exist, and the events are
    // pumped so that the deletions it puts off are done before those two go.
    if (CIncomeExpenseView* view = OpenIncomeExpenseView())
      if (CFrameWnd* frame = view->GetParentFrame()) frame->SendMessage(WM_CLOSE, 0, 0);
    Pump();
    SetExpenseWindowMenuSeam({});
    SetMainFrameWindowSource({});
    delete main_;
    app_.reset();
    Pump();
    FolderIsOpen = 0;
    // The list window's operations left its (now freed) list current.
    ResetItemList();
    ExpenseRegisterTest::TearDown();
  }

  HWND Open() {
    // The register's template is the first one added in SetUp, so it stays at the front even when
    // a test adds another.
    app_->GetDocTemplates().front()->OpenDocumentFile({});
    Pump();
    return ExpenseListWindow();
  }
  // The rows of the window's list, as Rows() tells them.
  std::vector<std::string> ListRows(HWND list) {
    // Rows reads the current list, so the window's list is made current for the moment and the
    // test's own list comes back with the pop. The strings are copies and outlast the switch.
    PushItemList();
    LoadListWindowList(list);
    std::vector<std::string> rows = Rows();
    PopItemList();
    return rows;
  }
  // RowOf searches the current list, so the window's list must be loaded first; the node stored as
  // current then belongs to that window.
  void MakeCurrent(HWND list, const char* code) {
    PushItemList();
    LoadListWindowList(list);
    *GetListWindowCurrentItemRef(list) = RowOf(code);
    PopItemList();
  }
  // Column 0 is the account, column 1 the shown month and column 2 the year to date.
  static std::string Heading(HWND list, int column) {
    std::string heading;
    GetListColumnHeading(list, column, &heading);
    return heading;
  }

  std::unique_ptr<CWinApp> app_;
  TestMainFrame* main_ = nullptr;
  // Each change to the Window menu as command and flags, in the order made.
  std::vector<std::pair<unsigned, unsigned>> windowMenu;
};

TEST_F(ExpenseWindowTest, OpensOnTodaysMonthAndStepsMonthsFromTheBarAndTheKeys) {
  // Set to a month far from today's, so that March 2025 after opening shows that the window sets
  // the period itself.
  ExpenseRegisterPeriod() = {7, 1999};
  HWND list = Open();
  ASSERT_TRUE(list);
  CIncomeExpenseView* view = OpenIncomeExpenseView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(GetKindListWindow(kKindIncomeExpense), list);
  EXPECT_EQ(windowMenu, (std::vector<std::pair<unsigned, unsigned>>{{10027u, MF_GRAYED}}));
  EXPECT_EQ(ExpenseRegisterPeriod().month, 3);
  EXPECT_EQ(ExpenseRegisterPeriod().year, 2025);
  EXPECT_EQ(ListRows(list), (std::vector<std::string>{"0:Income", "0:Salary 1200.00/2200.00",
                                                      "0:Total Income 1200.00/2200.00", "1:Expenses",
                                                      "1:Rent 400.00/400.00", "1:Total Expenses 400.00/400.00",
                                                      "1:Net Income 800.00/1800.00"}));
  EXPECT_EQ(Heading(list, 1), "March");
  EXPECT_EQ(QStringToAnsi(view->MonthCombo()->currentText()), "March");

  MakeCurrent(list, "RENT");
  view->SendMessage(WM_COMMAND, kNextMonthCommand);
  EXPECT_EQ(ExpenseRegisterPeriod().month, 4);
  EXPECT_EQ(Heading(list, 1), "April");
  EXPECT_EQ(QStringToAnsi(view->MonthCombo()->currentText()), "April");
  // April has no record, so its month is 0, but March's 400 still counts in the year to date.
  EXPECT_EQ(ListRows(list)[4], "1:Rent 0.00/400.00");
  EXPECT_STREQ((*GetListWindowCurrentItemRef(list))->name, "RENT") << "the current row stays";

  // Setting the period directly changes nothing on the screen. The key event steps from this value
  // and brings the headings and the month box up to date.
  ExpenseRegisterPeriod() = {1, 2025};
  FireListWindowEvent(kListEventCtrlLeft, list, 0, 0, nullptr);
  EXPECT_EQ(ExpenseRegisterPeriod().month, 12);
  EXPECT_EQ(ExpenseRegisterPeriod().year, 2024);
  EXPECT_EQ(Heading(list, 2), "Year to Date 2024");
  EXPECT_EQ(QStringToAnsi(view->MonthCombo()->currentText()), "December");
  FireListWindowEvent(kListEventCtrlRight, list, 0, 0, nullptr);
  EXPECT_EQ(ExpenseRegisterPeriod().year, 2025);

  if (CFrameWnd* frame = view->GetParentFrame()) frame->SendMessage(WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(OpenIncomeExpenseView(), nullptr);
  EXPECT_EQ(windowMenu.back(), std::make_pair(10027u, 0u)) << "the Window menu's item is enabled again";
  EXPECT_EQ(Main()[kIncomeExpenseTotalFile].openCount, 1) << "only the fixture's own opening is left";
}

// Under the tool-bar library's view bar (as in the program) the list's headings and
// first row start below the bar, and the bar's buttons, which have no pictures
// here, say what they do.
TEST_F(ExpenseWindowTest, ShowsItsHeadingsBelowTheViewBarAndCaptionsTheBarsButtons) {
  QWidget* made = nullptr;
  // The function refers to the local variable made, so it is taken out again at the end of the
  // test. The bar is a child of the view and is deleted with it.
  GetFrameworkSeams().createViewBar = [&made](HWND view, bool visible) {
    made = new QWidget(view.widget());
    auto* layout = new QHBoxLayout(made);
    layout->setContentsMargins(0, 0, 0, 0);
    made->setVisible(visible);
    return HWND(made);
  };
  HWND list = Open();
  ASSERT_TRUE(list);
  CIncomeExpenseView* view = OpenIncomeExpenseView();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(view->GetViewBar().widget(), made);
  // The positions below mean something only after the view has a size and its layout has run.
  view->resize(600, 400);
  Pump();
  QWidget* header = GetListHeaderWindow(list).widget();
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->isVisibleTo(view));
  EXPECT_GE(header->mapTo(view, QPoint(0, 0)).y(), view->GetViewBarHeight()) << "the headings are under the bar";
  // The list's top is at or below the lower edge of the headings, both measured in the view's
  // coordinates.
  EXPECT_GE(list.widget()->mapTo(view, QPoint(0, 0)).y(), header->mapTo(view, QPoint(0, header->height())).y());
  EXPECT_EQ(Heading(list, 0), "Account");
  const struct {
    int command;
    const char* caption;
  } kButtons[] = {{kPreviousMonthCommand, "Previous Month"},
                  {kNextMonthCommand, "Next Month"},
                  {kMonthAndYearCommand, "Month and Year"}};
  for (const auto& b : kButtons) {
    // The buttons are found by object name, which is the command number in decimal digits.
    auto* button = made->findChild<QToolButton*>(QString::number(b.command));
    ASSERT_NE(button, nullptr) << b.command;
    EXPECT_EQ(QStringToAnsi(button->text()), b.caption);
    EXPECT_FALSE(button->statusTip().isEmpty()) << b.command;
  }
  // The tips the register shows in turn each say something.
  for (int tip = 40400; tip <= 40411; ++tip) EXPECT_FALSE(ProgramString(tip).empty()) << tip;
  GetFrameworkSeams().createViewBar = nullptr;
}

TEST_F(ExpenseWindowTest, KeepsAMonthThroughItsScreens) {
  HWND list = Open();
  ASSERT_TRUE(list);
  EXPECT_EQ(AddGifts(list), 1);
  EXPECT_EQ(ListRows(list)[1], "0:Presents 0.00/0.00");

  MakeCurrent(list, "GIFTS");
  std::string caption;
  int days = 0;
  {
    ScreenDriver driver({[&](HWND screen) {
      caption = QStringToAnsi(screen.widget()->windowTitle());
      days = static_cast<int>(SendDlgItemMessage(screen, 103, LB_GETCOUNT));
      // The list counts from 0, so index 9 is the 10th.
      EXPECT_EQ(SendDlgItemMessage(screen, 103, LB_GETCURSEL), 9) << "today, the 10th";
      // The buttons act on the selected day. 106 puts in 120.50 and 107 takes off 20, leaving
      // 100.50 on the 10th; 108 then puts 5 on the 31st, for a month of 105.50.
      SetDlgItemText(screen, 105, "120.50");
      ScreenDriver::Click(screen, 106);
      SetDlgItemText(screen, 105, "20");
      ScreenDriver::Click(screen, 107);
      SendDlgItemMessage(screen, 103, LB_SETCURSEL, 30);
      SetDlgItemText(screen, 105, "5");
      ScreenDriver::Click(screen, 108);
      SetDlgItemText(screen, 105, "five");
      ScreenDriver::Click(screen, 108);
      ScreenDriver::Click(screen, IDOK);
    }});
    FireListWindowEvent(kListEventOpen, list, 0, 0, nullptr);
    EXPECT_EQ(driver.Handled(), 1);
  }
  EXPECT_EQ(caption, "Account GIFTS");
  EXPECT_EQ(days, 31);
  EXPECT_EQ(ListRows(list)[1], "0:Presents 105.50/105.50");
  // Salary's 1200 and 2200 each grow by 105.50.
  EXPECT_EQ(ListRows(list)[3], "0:Total Income 1305.50/2305.50");
  EXPECT_EQ(MonthRecordCount("GIFTS"), 1);
  ASSERT_EQ(boxes.size(), 1u) << "an amount without a number is refused and the day keeps its 5";
  // Emptied so that the counts below start from 0.
  boxes.clear();

  // A negative year is refused with the screen kept; 5 is 2005.
  bool stayed = false;
  {
    ScreenDriver driver({[&](HWND screen) {
      SetDlgItemText(screen, 102, "-5");
      ScreenDriver::Click(screen, IDOK);
      // While the refused screen is still open it remains the active modal widget.
      stayed = QApplication::activeModalWidget() == screen.widget();
      SetDlgItemText(screen, 102, "5");
      // The months count from 0 here, so 1 is February.
      SendDlgItemMessage(screen, 104, CB_SETCURSEL, 1);
      ScreenDriver::Click(screen, IDOK);
    }});
    OpenIncomeExpenseView()->SendMessage(WM_COMMAND, kMonthAndYearCommand);
    EXPECT_EQ(driver.Handled(), 1);
  }
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(ExpenseRegisterPeriod().year, 2005);
  EXPECT_EQ(ExpenseRegisterPeriod().month, 2);
  EXPECT_EQ(Heading(list, 1), "February");
  EXPECT_EQ(ListRows(list)[1], "0:Presents 0.00/0.00");

  // Deleting asks first; the account goes with its month.
  MakeCurrent(list, "GIFTS");
  FireListWindowEvent(kListEventCommand4, list, 0, 0, nullptr);
  // One message from the refused year and one from the question before the delete.
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(ListRows(list).size(), 7u);
  EXPECT_EQ(MonthRecordCount("GIFTS"), 0);
}

// "1e309" read as nothing and was dropped without a word while "1e308" was cut to
// the limit, and "12abc" was taken as 12.00: an amount past the limit, or a text
// that is no number, is refused with its message and the day keeps its own.
TEST_F(ExpenseWindowTest, AnAmountPastTheLimitOrNoNumberIsRefusedAndTheDayKeepsItsAmount) {
  HWND list = Open();
  ASSERT_TRUE(list);
  ASSERT_EQ(AddGifts(list), 1);
  MakeCurrent(list, "GIFTS");
  const char* const range = "Enter a value from -9,999,999,999,999.99 to 9,999,999,999,999.99";
  const char* const number = "Type the amount as a number";
  // Each text with a part of the message it must bring up. 1e309 is beyond what a double can hold
  // while 1e308 is not, yet both get the range message; 10000000000000 is only one cent past the
  // limit.
  const struct {
    const char* typed;
    const char* said;
  } refused[] = {{"1e309", range}, {"1e308", range},   {"-1e309", range}, {"10000000000000", range},
                 {"1234567890123456", range}, {"abc", number}, {"12abc", number}, {"12 34", number},
                 {"1.2.3", number}};
  {
    ScreenDriver driver({[&refused](HWND screen) {
      // The 5 is entered first, so that the refused texts have an amount they could wrongly
      // replace or add to.
      SetDlgItemText(screen, 105, "5");
      ScreenDriver::Click(screen, 108);
      for (const auto& c : refused) {
        SetDlgItemText(screen, 105, c.typed);
        ScreenDriver::Click(screen, 108);
        ScreenDriver::Click(screen, 106);
      }
      ScreenDriver::Click(screen, IDOK);
    }});
    FireListWindowEvent(kListEventOpen, list, 0, 0, nullptr);
    EXPECT_EQ(driver.Handled(), 1);
  }
  EXPECT_EQ(ListRows(list)[1], "0:Presents 5.00/5.00");
  ASSERT_EQ(boxes.size(), 2 * std::size(refused));
  // Each text is tried with two buttons and gives two messages in a row, so messages 0 and 1
  // belong to entry 0, 2 and 3 to entry 1, and so on.
  for (std::size_t i = 0; i < boxes.size(); ++i)
    EXPECT_NE(boxes[i].find(refused[i / 2].said), std::string::npos) << refused[i / 2].typed << ": " << boxes[i];
}

TEST_F(ExpenseWindowTest, ALeapFebruaryListsItsTwentyNineDays) {
  HWND list = Open();
  ASSERT_TRUE(list);
  // Must come after Open, which sets the period to today's month. The reload then brings the list
  // to the new one.
  ExpenseRegisterPeriod() = {2, 2024};
  ReloadExpenseRegister();
  MakeCurrent(list, "RENT");
  int days = 0;
  int selected = -1;
  {
    ScreenDriver driver({[&](HWND screen) {
      days = static_cast<int>(SendDlgItemMessage(screen, 103, LB_GETCOUNT));
      selected = static_cast<int>(SendDlgItemMessage(screen, 103, LB_GETCURSEL));
      ScreenDriver::Click(screen, IDCANCEL);
    }});
    FireListWindowEvent(kListEventOpen, list, 0, 0, nullptr);
    EXPECT_EQ(driver.Handled(), 1);
  }
  EXPECT_EQ(days, 29);
  // Today's day of the month, the 10th, is selected in another month as well.
  EXPECT_EQ(selected, 9);
  // The one record is March 2025 from SetUp; February 2024 had none and gets none.
  EXPECT_EQ(MonthRecordCount("RENT"), 1) << "a cancelled screen writes nothing";
}

TEST_F(ExpenseWindowTest, ThePersonalWindowShowsTheRegisterAsItsExpensesPage) {
  // The page's maker has to be installed before the Personal window is opened, as that is when the
  // register is made as one of its pages.
  InstallExpensePersonalPage();
  app_->AddDocTemplate(CreatePersonalWindowTemplate(150));
  app_->GetDocTemplates().back()->OpenDocumentFile({});
  Pump();
  CIncomeExpenseView* view = OpenIncomeExpenseView();
  ASSERT_NE(view, nullptr);
  HWND list = ExpenseListWindow();
  ASSERT_TRUE(list);
  EXPECT_EQ(ListRows(list)[1], "0:Salary 1200.00/2200.00");
  if (auto* personal = dynamic_cast<CPersonalTabWindowWnd*>(view->GetParentFrame())) {
    // Taking the active view away first makes the next call a real change, which is what brings
    // the register's icon up.
    personal->SetActiveView(nullptr);
    personal->SetActiveView(view);
    EXPECT_EQ(personal->GetShownTabIcon(), kPersonalExpensesKind) << "the register's icon";
  } else {
    ADD_FAILURE() << "the register is not a page of the Personal window";
  }
  view->SendMessage(WM_COMMAND, kPreviousMonthCommand);
  EXPECT_EQ(ExpenseRegisterPeriod().month, 2);
  if (CFrameWnd* frame = view->GetParentFrame()) frame->SendMessage(WM_CLOSE, 0, 0);
  Pump();
  // Takes the page's maker out again, so that later tests don't get the register as a page.
  SetPersonalPageMaker(kPersonalSelectExpenses, {});
  EXPECT_EQ(OpenIncomeExpenseView(), nullptr);
  EXPECT_EQ(Main()[kIncomeExpenseFile].openCount, 1) << "only the fixture's own opening is left";
}

TEST_F(ExpenseWindowTest, PrintsTheRegisterListWithItsTotals) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string pdf = (folder.path() + "/register.pdf").toStdString();
  SetPrinterOutputFile(pdf);
  HWND list = Open();
  ASSERT_TRUE(list);
  std::vector<UINT> templates;
  // Stands in for running a dialog modally: it creates the dialog, sets its buttons, sends OK and
  // returns the result. The earlier runner is kept and put back after printing.
  PrintDialogRunner previous = SetPrintDialogRunner([&](CDialog& dialog) -> INT_PTR {
    templates.push_back(dialog.GetTemplateId());
    if (!dialog.Create()) return -1;
    if (dialog.GetTemplateId() == kPrintScopeDialog) {
      // Setting one button of a group from code is done together with clearing the other, so that
      // exactly one of the two is checked.
      CheckDlgButton(dialog.GetSafeHwnd(), 102, BST_UNCHECKED);
      CheckDlgButton(dialog.GetSafeHwnd(), 103, BST_CHECKED);
    } else {
      // Each layout's caption fits on its button's one line.
      for (int button : {107, 108, 109}) {
        QWidget* control = GetDlgItem(dialog.GetSafeHwnd(), button).widget();
        if (!control) {
          ADD_FAILURE() << button;
          continue;
        }
        // The size hint is the width that the caption needs, so it must not exceed the button's
        // actual width.
        EXPECT_LE(control->sizeHint().width(), control->width()) << button;
      }
    }
    // SendMessage returns only when OK has been dealt with, so the result is ready to be read on
    // the next line.
    SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, IDOK, 0);
    return dialog.result();
  });
  OpenIncomeExpenseView()->SendMessage(WM_COMMAND, 10041);
  SetPrintDialogRunner(previous);
  SetPrinterOutputFile("");
  // The print command brings up the layout dialog first and the scope dialog second, each once.
  EXPECT_EQ(templates, (std::vector<UINT>{206, kPrintScopeDialog}));
  QProcess p;
  p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
  ASSERT_TRUE(p.waitForFinished(-1));
  const std::string text = QString::fromUtf8(p.readAllStandardOutput()).toStdString();
  for (const char* wanted : {"Income and Expense Register March", "Year to Date 2025", "Salary", "Rent",
                             "Total Income", "Net Income", "800.00", "1,800.00"})
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
  EXPECT_EQ(text.find("Bob"), std::string::npos) << "another user's private account";

  // The label column as on the screen: headings and accounts left-aligned (the
  // accounts further in), the totals right-aligned.
  const std::vector<Word> words = PdfWords(pdf);
  const Word* salary = FindWord(words, "Salary");
  const Word* rent = FindWord(words, "Rent");
  const Word* expenses = FindWord(words, "Expenses");  // the heading row
  // The first "Expenses" is the heading, the second belongs to "Total Expenses".
  const Word* totalExpenses = FindWord(words, "Expenses", 1);
  const Word* netIncome = FindWord(words, "Income", 3);  // after the title's, the heading's and the total's
  ASSERT_TRUE(salary && rent && expenses && totalExpenses && netIncome) << text;
  EXPECT_NEAR(salary->xMin, rent->xMin, 0.5) << "accounts start at the same place";
  EXPECT_LT(expenses->xMin, rent->xMin) << "a heading starts left of its accounts";
  EXPECT_NEAR(totalExpenses->xMax, netIncome->xMax, 0.5) << "totals end at the same place";
  // Equal right edges alone could come from texts of like length; ending well to the right of
  // "Rent" shows that the totals sit at the far side of the column.
  EXPECT_GT(totalExpenses->xMax, rent->xMax + 10) << "totals end at the column's right";
}

// The account layouts: the days with amounts and both totals of each account, the
// year's lines at the end; beside each other only to the printer.
TEST_F(ExpenseWindowTest, PrintsTheAccountsWithTheirDaysBesideOrAfterEachOther) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string pdf = (folder.path() + "/accounts.pdf").toStdString();
  SetPrinterOutputFile(pdf);
  HWND list = Open();
  ASSERT_TRUE(list);
  struct Case {
    int layoutButton;
    int outputButton;  // checked before the layout is chosen
  } cases[] = {{108, 113}, {109, 112}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layoutButton);
    // Starts as true, so the false expected for layout 108 has to come from the dialog.
    bool rtfOffered = true;
    PrintDialogRunner previous = SetPrintDialogRunner([&](CDialog& dialog) -> INT_PTR {
      if (!dialog.Create()) return -1;
      HWND self = dialog.GetSafeHwnd();
      if (dialog.GetTemplateId() == kPrintScopeDialog) {
        CheckDlgButton(self, 102, BST_UNCHECKED);
        CheckDlgButton(self, 103, BST_CHECKED);
      } else {
        CheckDlgButton(self, 112, BST_UNCHECKED);
        // The output is picked before the layout, so choosing 108 has to deal with an RTF output
        // that is already checked.
        CheckDlgButton(self, c.outputButton, BST_CHECKED);
        CheckDlgButton(self, 107, BST_UNCHECKED);
        CheckDlgButton(self, c.layoutButton, BST_CHECKED);
        // Checking a button from code sends no notification, so the click is sent by hand to let
        // the dialog adjust its output buttons.
        SendMessage(self, WM_COMMAND, MAKEWPARAM(c.layoutButton, BN_CLICKED), 0);
        rtfOffered = IsWindowEnabled(GetDlgItem(self, 113));
      }
      SendMessage(self, WM_COMMAND, IDOK, 0);
      return dialog.result();
    });
    OpenIncomeExpenseView()->SendMessage(WM_COMMAND, 10041);
    SetPrintDialogRunner(previous);
    // RTF is on offer for layout 109 but not for 108.
    EXPECT_EQ(rtfOffered, c.layoutButton != 108);
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    ASSERT_TRUE(p.waitForFinished(-1));
    const std::string text = QString::fromUtf8(p.readAllStandardOutput()).toStdString();
    // Salary's day, month and year figures must all appear: 1,200.00 on 31 March and 2,200.00 for
    // 2025. The year's net is 2200 - 400 = 1,800.00.
    for (const char* wanted : {"Income", "Expenses", "Salary", "31 March 2025", "1,200.00", "Rent", "1 March 2025",
                               "400.00", "Total for March", "Total for 2025", "2,200.00", "Income for 2025",
                               "Expenses for 2025", "Net Income for 2025", "1,800.00"})
      EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
    EXPECT_EQ(text.find("Bob"), std::string::npos);
    EXPECT_EQ(text.find("2 March"), std::string::npos) << "a day without an amount";
  }
  SetPrinterOutputFile("");
}

}  // namespace
}  // namespace calendar_test
