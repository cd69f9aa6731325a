// The transfers of the Journal, the income and expense register and the
// calendar: what goes, what is found already there, and the range screen.

#include <QLineEdit>

#include "calendar/expense_register.h"
#include "core/busy_windows.h"
#include "data/income_expense_records.h"
#include "exchange/tests/exchange_fixture.h"
#include "exchange/transfer_package.h"
#include "exchange/window_transfers.h"

#include <QDir>

namespace {

using exchange_test::ExchangeTest;

// Each test puts records into the open folder, runs a transfer into folder B and looks at B
// through InB. The counts in LastWindowTransfer are those of the latest run and must be read
// before the next one.
class WindowTransferTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    // A fatal failure in the base SetUp leaves only that function, so it has to be asked for here
    // before the folder is used.
    if (HasFatalFailure()) return;
    MakeEmpty();
  }
  // The positions of the records of a file that `keep` accepts.
  template <typename Record>
  std::vector<int32_t> Positions(DataFileNumber file, const std::function<bool(const Record&)>& keep) {
    // Walks the file in the order of key 0 and collects the positions that a transfer request
    // carries. The open and the close are paired here, so callers get the positions with the file
    // closed again.
    std::vector<int32_t> positions;
    FileTable& files = MainFileTable();
    EXPECT_EQ(OpenDataFile(file, 0, "", 0, files, 0), 0);
    auto record = std::make_unique<Record>();
    char key[256] = {};
    uint32_t length = sizeof(Record);
    for (int s = GetRecord(rm::kGetFirst, file, record.get(), &length, key, 0, kNoLock, files); s == 0;
         s = GetRecord(rm::kGetNext, file, record.get(), &length, key, 0, kNoLock, files)) {
      // The length is passed by address and may come back as the size of the record just read. It
      // is set to the full buffer again before the loop fetches the next one.
      length = sizeof(Record);
      int32_t position = 0;
      uint32_t four = 4;
      // The position asked for is that of the record read last, so nothing else may move in this
      // file between the read and this call.
      if (keep(*record) && GetRecordPosition(file, &position, &four, key, 0, files) == 0) positions.push_back(position);
    }
    CloseDataFile(file, files);
    return positions;
  }
  // Goes through the driver with a command, whose second argument names B as the destination, so
  // no folder has to be chosen on screen. An empty result means that the command ended without an
  // error.
  std::string Run(int (*check)(const char*), TransferCallback callback, void* request) {
    FolderCommand command({"", "B"});
    TransferDriver(&command, HWND(), check, callback, request);
    return command.Error();
  }
  static void AddAccount(int kind, const char* code, const char* owner, uint16_t isPrivate) {
    IncomeExpenseRecord account;
    InitIncomeExpenseRecord(&account);
    account.kind = static_cast<uint16_t>(kind);
    account.word20 = isPrivate;
    CopyTextField(account.owner, sizeof account.owner, owner);
    CopyTextField(account.name, sizeof account.name, code);
    ASSERT_EQ(Insert(kIncomeExpenseFile, &account, kIncomeExpenseRecordSize), 0);
  }
  // The total belongs to the account with the same kind and code; nothing else links the two
  // records. The month is fixed at March 2022, which the requests below have to ask for.
  static void AddMonth(int kind, const char* code, double total) {
    IncomeExpenseTotalRecord month;
    InitIncomeExpenseTotalRecord(&month);
    month.kind = kMonthRecordType;
    month.itemNumber = static_cast<uint16_t>(kind);
    CopyTextField(month.itemName, sizeof month.itemName, code);
    month.year = 2022;
    month.month = 3;
    month.total = total;
    ASSERT_EQ(Insert(kIncomeExpenseTotalFile, &month, kIncomeExpenseTotalRecordSize), 0);
  }
};

// An entry may carry a user's id as its own: the notes others wrote on it are no
// journal notes of that user, in the source (they do not go) or in the target
// (they are no duplicates of his).
TEST_F(WindowTransferTest, JournalNotesGoOnceToTheTargetUsersJournal) {
  // Of these four notes only "second day" goes. "first day" is already in B under the same user,
  // and the last two were written by BOB. The "second day" in B is CAROL's and therefore does not
  // count as a duplicate.
  AddNote("MASTER", 0, "first day");
  AddNote("MASTER", 0, "second day");
  AddNote("BOB", 0, "bob's journal", "BOB", 1);
  AddNote("MASTER", 0, "bob's note on the entry MASTER", "BOB", 1);
  InB([&] {
    AddNote("MASTER", 0, "first day");
    AddNote("MASTER", 0, "second day", "CAROL");
  });
  JournalTransferRequest request;
  // All four positions are handed over, BOB's included, which leaves it to the transfer to turn
  // down notes that are not the user's.
  request.positions = Positions<NoteRecord>(kNoteFile, [](const NoteRecord&) { return true; });
  ASSERT_EQ(request.positions.size(), 4u);
  EXPECT_EQ(Run(&IsCurrentFolderJournal, &TransferJournalEntries, &request), "");
  // The unary plus makes a plain value of the member; EXPECT_EQ would otherwise bind a reference
  // to it.
  EXPECT_EQ(+LastWindowTransfer().transferred, 1);
  EXPECT_EQ(+LastWindowTransfer().failed, 3) << "the duplicate and two notes of another user";
  InB([&] {
    // A multiset, because "second day" is expected twice and a set would hide the second one.
    std::multiset<std::string> texts;
    for (const NoteRecord& n : All<NoteRecord>(kNoteFile)) texts.insert(FieldText(n.text));
    EXPECT_EQ(texts, (std::multiset<std::string>{"first day", "second day", "second day"}));
  });
}

// RENT exists on both sides and counts as transferred, its March total in B going from 100 to 500.
// SALARY meets CAROL's private account of the same code and BOBS is private to BOB, so both count
// as failed.
TEST_F(WindowTransferTest, RegisterAccountsGoWithTheShownMonth) {
  AddAccount(kExpenseKind, "RENT", "", 0);
  AddMonth(kExpenseKind, "RENT", 500);
  AddAccount(kIncomeKind, "SALARY", "", 0);
  AddAccount(kExpenseKind, "BOBS", "BOB", 1);
  InB([&] {
    AddAccount(kIncomeKind, "SALARY", "CAROL", 1);
    AddAccount(kExpenseKind, "RENT", "", 0);
    AddMonth(kExpenseKind, "RENT", 100);
  });
  RegisterTransferRequest request;
  request.year = 2022;
  request.month = 3;
  for (auto [kind, code] : {std::pair{kExpenseKind, "RENT"}, {kIncomeKind, "SALARY"}, {kExpenseKind, "BOBS"}}) {
    RegisterTransferRequest::Account a{kind, {}};
    // The code starts zero-filled and strncpy pads up to 15 characters, so "RENT" is followed by
    // zeros and stays terminated.
    std::strncpy(a.code, code, 15);
    request.accounts.push_back(a);
  }
  EXPECT_EQ(Run(&IsCurrentFolderIncomeExpense, &TransferIncomeExpense, &request), "");
  EXPECT_EQ(+LastWindowTransfer().transferred, 1);
  EXPECT_EQ(+LastWindowTransfer().failed, 2) << "CAROL's own account in B, BOB's private one in A";
  InB([&] {
    const auto months = All<IncomeExpenseTotalRecord>(kIncomeExpenseTotalFile);
    // One record shows that the total was replaced and not added beside the old one. The assertion
    // also guards the access to months[0].
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(+months[0].total, 500) << "the month there took the source's amounts";
    std::set<std::string> codes;
    for (const IncomeExpenseRecord& a : All<IncomeExpenseRecord>(kIncomeExpenseFile)) codes.insert(FieldText(a.name));
    EXPECT_EQ(codes, (std::set<std::string>{"RENT", "SALARY"}));
  });
}

// "planning" is new to B and is transferred, "dentist" is there already and is updated, and the
// appointment of E1 counts as neither. B ends with two appointments, not three.
TEST_F(WindowTransferTest, AppointmentsOfARangeSkipThoseOfEntriesAndUpdateTheSameMoment) {
  AddAppointment("", 0, "dentist", "MASTER");
  AddAppointment("E1", 0, "with a customer", "MASTER");
  AddAppointment("", 0, "planning", "MASTER");
  InB([&] { AddAppointment("", 0, "dentist", "MASTER"); });
  AppointmentRangeRequest request;
  request.from = CalendarDate{2022, 3, 1};
  request.to = CalendarDate{2022, 3, 31};
  std::strcpy(request.userId, "MASTER");
  EXPECT_EQ(Run(&IsCurrentFolderAppointments, &TransferAppointmentRange, &request), "");
  EXPECT_EQ(+LastWindowTransfer().transferred, 1);
  EXPECT_EQ(+LastWindowTransfer().updated, 1);
  InB([&] {
    std::multiset<std::string> texts;
    for (const AppointmentRecord& a : All<AppointmentRecord>(kAppointmentFile, kAppointmentRecordSize))
      texts.insert(FieldText(a.text));
    EXPECT_EQ(texts, (std::multiset<std::string>{"dentist", "planning"}));
  });
  // The same request is used again with a shorter range, 1 to 4 March. The counts must drop to
  // zero, which also shows that those of the first run are not carried over.
  request.to = CalendarDate{2022, 3, 4};
  EXPECT_EQ(Run(&IsCurrentFolderAppointments, &TransferAppointmentRange, &request), "");
  EXPECT_EQ(LastWindowTransfer().transferred + LastWindowTransfer().updated, 0) << "nothing before the 5th";
}

TEST_F(WindowTransferTest, AProgressCancelledEarlierDoesNotStopARangeTransfer) {
  // A progress dialog is opened, cancelled and closed before the transfer starts. If the cancel
  // outlived its dialog, the range transfer below would stop at once and report 0 instead of 1.
  SetProgressPause([](int) {});
  BeginProgress(HWND(), false, 1);
  ASSERT_TRUE(GetProgressWindow());
  SendCommand(GetProgressWindow(), IDCANCEL, BN_CLICKED, GetDlgItem(GetProgressWindow(), IDCANCEL));
  EndProgress(HWND(), false);
  SetProgressPause(nullptr);
  AddAppointment("", 0, "planning", "MASTER");
  AppointmentRangeRequest request;
  request.from = CalendarDate{2022, 3, 1};
  request.to = CalendarDate{2022, 3, 31};
  std::strcpy(request.userId, "MASTER");
  EXPECT_EQ(Run(&IsCurrentFolderAppointments, &TransferAppointmentRange, &request), "");
  EXPECT_EQ(+LastWindowTransfer().transferred, 1);
}

// By e-mail: the records go into a new private directory that becomes a folder,
// which is packed and mailed; the package unpacks to a folder holding them.
TEST_F(WindowTransferTest, JournalAppointmentAndRegisterTransfersAreMailedAsAPackage) {
  AddNote("MASTER", 0, "mailed day");
  AddAppointment("", 0, "mailed meeting", "MASTER");
  AddAccount(kExpenseKind, "RENT", "", 0);
  AddMonth(kExpenseKind, "RENT", 500);
  std::vector<TransferMail> sent;
  // The seam is shared by the whole program, so the one found here is put back at the end of the
  // test.
  const TransferMailSeam previous = GetTransferMailSeam();
  SetTransferMailSeam({[&](HWND, const TransferMail& mail, std::string*) {
    sent.push_back(mail);
    return true;
  }});
  JournalTransferRequest journal;
  journal.positions = Positions<NoteRecord>(kNoteFile, [](const NoteRecord&) { return true; });
  AppointmentRangeRequest range;
  range.from = CalendarDate{2022, 3, 1};
  range.to = CalendarDate{2022, 3, 31};
  std::strcpy(range.userId, "MASTER");
  RegisterTransferRequest accounts;
  accounts.year = 2022;
  accounts.month = 3;
  RegisterTransferRequest::Account rent{kExpenseKind, {}};
  std::strncpy(rent.code, "RENT", 15);
  accounts.accounts.push_back(rent);
  // The request travels as a void pointer, so each callback must stand beside a request of its own
  // type; the compiler cannot notice a mix-up.
  struct Case {
    const char* name;
    TransferCallback callback;
    void* request;
    DataFileNumber file;
    const char* body;
  } cases[] = {
      {"journal", &TransferJournalEntries, &journal, kNoteFile, "Journal notes sent with Corvantix"},
      {"appointments", &TransferAppointmentRange, &range, kAppointmentFile, "Appointments sent with Corvantix"},
      {"register", &TransferIncomeExpense, &accounts, kIncomeExpenseFile, "Income and expense entries sent with Corvantix"},
  };
  for (const Case& c : cases) {
    sent.clear();
    const std::string destination = Folder(std::string("mail-") + c.name);
    // Called without the driver and with 1 for temporary, which selects mailing. Each case has a
    // directory of its own, so one case's data files cannot turn up in the next package.
    c.callback(nullptr, HWND(), 1, destination.c_str(), c.request);
    std::string said;
    for (const MessageBoxRequest& box : boxes_) said += box.text + " | ";
    boxes_.clear();
    EXPECT_EQ(LastWindowTransfer().transferred + LastWindowTransfer().updated, 1) << c.name << ": " << said;
    // Everything below reads sent[0]. The attachment is opened only now, after the callback has
    // returned, so the package file must still exist at this point.
    ASSERT_EQ(sent.size(), 1u) << c.name << " was not mailed";
    EXPECT_EQ(sent[0].subject, "Corvantix transfer");
    UnpackedPackage unpacked;
    std::string error;
    ASSERT_TRUE(UnpackTransferPackage(sent[0].attachment, kUnpackLimit, &unpacked, &error)) << error;
    EXPECT_EQ(unpacked.message, c.body);
    // The package may hold other files of the folder as well, so the data file is searched for by
    // name and its place in the list does not matter.
    bool carried = false;
    for (const std::string& file : unpacked.files) carried = carried || file == GetFixedFileName(c.file);
    EXPECT_TRUE(carried) << c.name << ": its data file is in the package";
    QDir(QString::fromStdString(unpacked.directory)).removeRecursively();
  }
  SetTransferMailSeam(previous);
}

TEST_F(WindowTransferTest, TheRangeScreenRefusesAFromDateAfterTheToDate) {
  // The dates are typed as the program itself formats them, which keeps the test independent of
  // the date format in use.
  auto text = [](CalendarDate date) {
    char out[64] = {};
    FormatDate(date, out, 0);
    return std::string(out);
  };
  const std::string late = text({2022, 12, 31}), early = text({2022, 1, 1}), later = text({2023, 12, 31});
  CalendarDate from{}, to{};
  bool stayed = false;
  boxes_.clear();
  // The first OK has 31 December 2022 before 1 January 2022 and must leave the dialog open. With
  // the end moved to 31 December 2023 the second OK is accepted.
  OnDialogs({[&](HWND dialog) {
    Type(dialog, 102, late.c_str());
    Type(dialog, 104, early.c_str());
    Press(dialog, IDOK);
    stayed = dialog.widget()->isVisible();
    Type(dialog, 104, later.c_str());
    Press(dialog, IDOK);
    // If the second OK were refused too, the dialog would stay open and the test would never
    // return; Cancel lets it end and fail in the checks instead.
    if (dialog.widget()->isVisible()) Press(dialog, IDCANCEL);
  }});
  EXPECT_EQ(RunAppointmentRangeDialog(HWND(), CalendarDate{2022, 5, 5}, &from, &to), 1);
  EXPECT_TRUE(stayed);
  // Exactly one message: the first OK was refused and the second raised no complaint.
  ASSERT_EQ(boxes_.size(), 1u) << "the order was refused once";
  EXPECT_EQ(boxes_[0].text, std::string("The starting value of the range must not be greater than the ending value."));
  EXPECT_EQ(+from.year, 2022);
  EXPECT_EQ(+from.month, 12);
  EXPECT_EQ(+to.year, 2023);
}

}  // namespace

namespace {

using exchange_test::ExchangeTest;

// The Hotlist's tasks and appointments of no entry go as plain records, once.
TEST_F(ExchangeTest, HotlistItemsWithoutAnEntryGoOnce) {
  MakeEmpty();
  AddTask("", 0, "buy paper", "MASTER");
  AddAppointment("", 0, "team lunch", "MASTER");
  EntryTransferRequest request;
  request.listKind = kTransferFromHotlist;
  FileTable& files = MainFileTable();
  for (DataFileNumber file : {kTaskFile, kAppointmentFile}) {
    ASSERT_EQ(OpenDataFile(file, 0, "", 0, files, 0), 0);
    // One buffer serves both kinds of record. Its contents are not looked at; the read is there to
    // make the first record current, so that its position can be asked for.
    std::vector<uint8_t> record(600);
    char key[256] = {};
    uint32_t length = static_cast<uint32_t>(record.size());
    ASSERT_EQ(GetRecord(rm::kGetFirst, file, record.data(), &length, key, 0, kNoLock, files), 0);
    int32_t position = 0;
    uint32_t four = 4;
    ASSERT_EQ(GetRecordPosition(file, &position, &four, key, 0, files), 0);
    (file == kTaskFile ? request.tasksWithoutEntry : request.appointmentsWithoutEntry).push_back(position);
    CloseDataFile(file, files);
  }
  for (int run = 0; run < 2; ++run) {
    // Arguments count from 1: B is the second, the five "1" from the sixth switch on the related
    // tables, the empty eleventh is the note, the four "0" turn the options off and the sixteenth
    // is the summary file.
    FolderCommand command({"", "B", "", "", "", "1", "1", "1", "1", "1", "", "0", "0", "0", "0", summary_});
    TransferDriver(&command, HWND(), &IsCurrentFolderTarget, &TransferEntriesCallback, &request);
    ASSERT_EQ(command.Error(), "");
    const auto lines = SummaryLines();
    ASSERT_EQ(lines.size(), 25u);
    // The first run counts the item in the first column. The second run, with the same request,
    // finds it in B and counts it in the third, as replacing duplicates is off.
    EXPECT_EQ(lines[10], run == 0 ? "1,0,0,0" : "0,0,1,0") << "appointments, run " << run;
    EXPECT_EQ(lines[11], run == 0 ? "1,0,0,0" : "0,0,1,0") << "tasks, run " << run;
  }
  // Two runs must leave one record of each kind.
  InB([&] {
    EXPECT_EQ(All<TaskRecord>(kTaskFile).size(), 1u);
    EXPECT_EQ(All<AppointmentRecord>(kAppointmentFile, kAppointmentRecordSize).size(), 1u);
  });
}

}  // namespace
