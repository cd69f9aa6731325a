// The graph's counting and settings, the e-mail recipients screen's rules, and
// the folder conversion chooser.

#include "framework/entry_row_head.h"
#include "printing/tests/report_fixture.h"

#include "core/busy_windows.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/registry/registry.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_messages.h"
#include "printing/email_recipients.h"
#include "printing/list_graph.h"
#include "printing/report_entries.h"
#include "printing/report_settings.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace reports_test {
namespace {

// Counts entries by the value of a field, checks the graph's settings and window, and then works
// the e-mail recipients screen on lists built in memory. A count starts from a request holding a
// field name and the values wanted; PrepareGraphMethod has to run on it before entries are
// counted, as it settles the method and field number. Tests of windows queue a callback first and
// then make the call that opens the window, because that call returns only after the callback has
// closed it.
class GraphTest : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    if (HasFatalFailure()) return;
    // A table field "Rating": ACME and BETA are Gold, GAMMA is Silver.
    AddDefinition(1, 5, 0, "Rating");
    // Kind 2 records are the values of field 5. Their sub numbers, 2 and 3, are what the entries
    // store.
    AddDefinition(2, 5, 2, "Gold");
    AddDefinition(2, 5, 3, "Silver");
    AddTableValue("ACME", 5, 2);
    AddTableValue("BETA", 5, 2);
    AddTableValue("GAMMA", 5, 3);
  }
  // Kind 1 with sub number 0 defines the field itself; kind 2 defines one of its values under the
  // same field number.
  void AddDefinition(uint16_t kind, uint16_t field, uint16_t sub, const char* name) {
    DefinitionRecord d;
    InitDefinitionRecord(&d);
    d.kind = kind;
    d.fieldNumber = field;
    d.subNumber = sub;
    d.valueFormat = 0;
    d.appliesTo = 7;
    CopyTextField(d.name, sizeof d.name, name);
    uint32_t length = kDefinitionRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kDefinitionFile, &d, &length, key, 0, Main()), 0);
  }
  // The entry holds the number of the value and not its text, so the matching kind 2 definition is
  // needed to get from 2 to "Gold". The key is made for contact 0, the entry itself.
  void AddTableValue(const char* id, uint16_t field, uint16_t sub) {
    FieldValueRecord v;
    InitFieldValueRecord(0, &v);
    v.entry = MakeEntryKey(id, 0);
    v.fieldNumber = field;
    v.subNumber = sub;
    uint32_t length = kFieldValueRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kFieldValueFile, &v, &length, key, 0, Main()), 0);
  }
  // Takes one request through the whole count for the three entries. The values passed in become
  // the keys of valueCounts, each starting at 0, so they set what the graph can show.
  GraphRequest Count(const char* field, std::initializer_list<const char*> values, bool includeZero) {
    GraphRequest request;
    request.fieldName = field;
    request.includeZero = includeZero;
    for (const char* v : values) request.valueCounts[v] = 0;
    PrepareGraphMethod(&request);
    for (const char* id : {"ACME", "BETA", "GAMMA"}) CountGraphEntry(&request, id, 0);
    return request;
  }
  // Pairs compare with == and print readably when a check fails, so the tests compare whole row
  // lists at once.
  static std::vector<std::pair<std::string, uint32_t>> Rows(const GraphRequest& request) {
    std::vector<std::pair<std::string, uint32_t>> rows;
    for (const GraphRow& row : GraphRows(request)) rows.emplace_back(row.label, row.count);
    return rows;
  }
};

using RowList = std::vector<std::pair<std::string, uint32_t>>;

TEST_F(GraphTest, CountsPerExactValueLeavingOutZerosUnlessAsked) {
  // The names are given out of order, so the sorted rows have to come from GraphRows. "gold" ends
  // with a count of 0 and drops out, as zeros were not asked for.
  const GraphRequest rating = Count("Rating", {"Silver", "Gold", "gold", "Bronze"}, false);
  EXPECT_EQ(rating.method, kGraphFieldValues);
  EXPECT_EQ(rating.fieldNumber, 5);
  EXPECT_EQ(Rows(rating), (RowList{{"Gold", 2}, {"Silver", 1}})) << "by name, and \"gold\" is another value";
  const GraphRequest all = Count("Rating", {"Silver", "Gold", "Bronze"}, true);
  EXPECT_EQ(Rows(all), (RowList{{"Bronze", 0}, {"Gold", 2}, {"Silver", 1}}));
  // Owner needs no definition of its own here: the field name alone selects another method.
  const GraphRequest owner = Count("Owner", {"Public", "ANN"}, false);
  EXPECT_EQ(owner.method, kGraphOwner);
  EXPECT_EQ(Rows(owner), (RowList{{"Public", 3}}));
  const GraphRequest city = Count("City", {"Springfield"}, false);
  EXPECT_EQ(Rows(city), (RowList{{"Springfield", 3}}));
}

// Regression: the graph's texts stood in a string table under numbers that are
// looked up in the message file, so opening a graph showed "A text could not be
// found in the message file." instead of its caption.
TEST_F(GraphTest, ItsCaptionChartTypesAndLegendPlacesAreFound) {
  const struct {
    int number;
    const char* text;
  } kTexts[] = {{36550, "Count of Entries with %s"}, {36551, "No. of Entries"}, {36554, "Bars"},
                {36557, "Pie"}, {36558, "Legend"}, {36563, "None"},
                {36564, "Report Files (*.rpt);;All Files (*)"}};
  for (const auto& t : kTexts) EXPECT_STREQ(GetText(t.number), t.text) << t.number;
}

TEST_F(GraphTest, SettingsOutOfRangeReadAsDefaults) {
  struct Case {
    int type, legend, series;
    GraphSettings expected;
  };
  // 27 and 9 lie just above the highest type and legend place accepted, 26 and 8, and both fall
  // back to 1, as does type -1. A legend place of 0 is valid and stays. For the series a stored 2
  // does not count as true.
  const Case cases[] = {
      {27, 9, 2, {1, 1, false}},
      {26, 8, 1, {26, 8, true}},
      {-1, 0, 0, {1, 0, false}},
  };
  for (const Case& c : cases) {
    WriteUserSettingNumber("Graph", "Type", c.type);
    WriteUserSettingNumber("Graph", "LegendPos", c.legend);
    WriteUserSettingNumber("Graph", "SeriesInRow", c.series);
    const GraphSettings s = LoadGraphSettings();
    EXPECT_EQ(s.type, c.expected.type) << c.type;
    EXPECT_EQ(s.legendPosition, c.expected.legendPosition) << c.legend;
    EXPECT_EQ(s.seriesInRow, c.expected.seriesInRow) << c.series;
  }
}

TEST_F(GraphTest, LegendShrinksWithTheNumberOfValues) {
  // The sizes step down at 6, 8, 9 and 50 values: 5 still gives 11 points, 49 still gives 8. Two
  // values give 0 points. The result for 7 is not fixed here.
  const std::pair<int, int> cases[] = {{2, 0}, {3, 11}, {5, 11}, {6, 10}, {8, 9}, {9, 8}, {49, 8}, {50, 7}};
  for (const auto& [rows, points] : cases) EXPECT_EQ(LegendFontPoints(rows), points) << rows;
}

// Regression: counting showed no busy window and could not be stopped.
TEST_F(GraphTest, CountingShowsTheBusyWindowAndCancelGraphsWhatWasCounted) {
  const std::vector<ReportEntry> rows = {{"ACME", 0, "ACME"}, {"BETA", 0, "BETA"}, {"GAMMA", 0, "GAMMA"}};
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "to the end");
    GraphRequest request;
    request.fieldName = "Rating";
    request.valueCounts = {{"Gold", 0}, {"Silver", 0}};
    PrepareGraphMethod(&request);
    bool busyShown = false;
    // The timer is set before counting and can fire only when events are processed, so the
    // callback runs during the count, while the busy window should be up.
    QTimer::singleShot(0, [&] {
      const HWND busy = GetBusyWindow();
      busyShown = busy && busy.widget()->isVisible();
      if (busy && cancel) SendMessage(busy, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    const int counted = CountGraphEntries(&request, rows);
    EXPECT_TRUE(busyShown);
    EXPECT_FALSE(GetBusyWindow()) << "the busy window goes at the end";
    if (cancel) {
      // How far the count gets before the cancel is not fixed, only that it stops short of the
      // three entries.
      EXPECT_LT(counted, 3);
      // Each entry has exactly one of the two values, so the counts have to add up to the number
      // of entries reported as counted.
      EXPECT_EQ(request.valueCounts["Gold"] + request.valueCounts["Silver"], static_cast<uint32_t>(counted));
    } else {
      EXPECT_EQ(counted, 3);
      EXPECT_EQ(request.valueCounts["Gold"], 2u);
      EXPECT_EQ(request.valueCounts["Silver"], 1u);
    }
  }
}

// Regression: the graph window opened at its template's size and its chart kept
// that size when the window grew.
TEST_F(GraphTest, TheGraphWindowOpensMaximisedAndItsChartFollowsItsSize) {
  GraphRequest request;
  request.fieldName = "Rating";
  // The counts are filled in by hand, so the window can be tested without counting any entries.
  request.valueCounts = {{"Gold", 2}, {"Silver", 1}};
  bool seen = false;
  QTimer::singleShot(0, [&] {
    QWidget* window = QApplication::activeModalWidget();
    // Without a window seen stays false, and the check at the end reports it.
    if (!window) return;
    seen = true;
    // The chart has no meta-object of its own: it is found by its class.
    GraphChart* chart = nullptr;
    for (QWidget* child : window->findChildren<QWidget*>())
      if (auto* found = dynamic_cast<GraphChart*>(child)) chart = found;
    ASSERT_NE(chart, nullptr);
    EXPECT_GT(chart->width(), window->minimumWidth() / 2) << "the chart fills the maximised window";
    // Either sign is accepted: the window reports itself maximised, or it has the size of the
    // screen's free area.
    EXPECT_TRUE(window->isMaximized() || window->size() == window->screen()->availableSize());
    const QSize first = window->minimumSize();
    const QWidget* close = GetDlgItem(HWND(window), IDOK).widget();
    auto resize = [window](QSize size) {
      window->resize(size);
      QApplication::processEvents();
    };
    // The window has to leave the maximised state first, so that the sizes set below apply to an
    // ordinary window.
    window->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    resize(first + QSize(300, 200));
    const QSize grown = chart->size();
    const int closeFromRight = window->width() - close->x();
    resize(first + QSize(100, 50));
    // The window shrinks from 300 by 200 over its first size to 100 by 50 over it, a difference of
    // 200 by 150 that the chart has to share in full.
    EXPECT_EQ(grown - chart->size(), QSize(200, 150)) << "the chart follows the window";
    EXPECT_EQ(window->width() - close->x(), closeFromRight) << "Close keeps to the right";
    EXPECT_GT(close->y(), chart->geometry().bottom()) << "Close stays below the chart";
    // Asks for 50 less than the minimum each way; the window has to stop at its first size.
    resize(first - QSize(50, 50));
    EXPECT_EQ(window->size(), first) << "never smaller than at first";
    // Closes the window, which lets RunGraphWindow return.
    SendMessage(HWND(window), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  RunGraphWindow(HWND(), request);
  EXPECT_TRUE(seen);
}

// ---- Screens ------------------------------------------------------------------------

LRESULT HostProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handles nothing itself; the host class needs a procedure only so that a window can be made to
  // hold the list.
  return DefWindowProc(host, message, wParam, lParam);
}

// Supplies the list window that the recipients screen reads its choices from. MakeList fills the
// shared item list, creates the window from it and returns the window; TearDown destroys the
// window before it resets the list and lets the base clear up.
class ScreensTest : public ReportsTest {
 protected:
  // A list window of `count` rows, the first `marked` of them marked.
  HWND MakeList(int count, int marked) {
    EXPECT_TRUE(RegisterListWindowClasses());
    WNDCLASS host;
    host.lpszClassName = "TestReportHost";
    host.lpfnWndProc = &HostProc;
    RegisterClass(host);
    top_ = std::make_unique<QWidget>();
    const HWND parent = CreateWindowEx(0, "TestReportHost", "", WS_CHILD, 0, 0, 300, 200, HWND(top_.get()), 1);
    // The item list is shared, so it is emptied before the rows are added, and again once the list
    // window has been created from them.
    ResetItemList();
    for (int i = 0; i < count; ++i) {
      char* data = static_cast<char*>(AllocateMemory(32));
      // Zeroed first, so that everything in the row's data apart from the entry id reads as 0.
      std::memset(data, 0, 32);
      SetRowEntryId(data, ("E" + std::to_string(i)).c_str());
      ItemNode* node = AppendItem("row", data);
      if (i < marked) node->flags |= kItemMarked;
    }
    ListWindowCreation creation;
    creation.columnCount = 1;
    CreateListWindow(parent, creation);
    ResetItemList();
    // The host was created just above for this list, so its first child is the list window.
    return GetFirstChildWindow(parent);
  }
  void TearDown() override {
    top_.reset();
    ResetItemList();
    ReportsTest::TearDown();
  }

 private:
  std::unique_ptr<QWidget> top_;
};

bool Enabled(HWND screen, int id) { return GetDlgItem(screen, id).widget()->isEnabled(); }
// The state is set before the command is sent, so the screen's handler finds the box checked when
// it runs.
void CheckAndClick(HWND screen, int id) {
  CheckDlgButton(screen, id, 1);
  SendCommand(screen, id, BN_CLICKED, GetDlgItem(screen, id));
}

TEST_F(ScreensTest, ThousandMarkedEntriesForceOneMessageEach) {
  const HWND list = MakeList(1000, 1000);
  bool oneMessageEnabled = true;
  std::string note;
  OnScreen([&](HWND screen) {
    // Checking 106 does not by itself clear 105, the choice made before it, so that is done by
    // hand.
    CheckDlgButton(screen, 105, 0);
    CheckAndClick(screen, 106);
    // Read between the click and OK: the click is what changes the state, and after OK the screen
    // is gone.
    oneMessageEnabled = Enabled(screen, 114);
    note = GetDlgItemText(screen, 119);
    SendCommand(screen, IDOK, BN_CLICKED, GetDlgItem(screen, IDOK));
  });
  EmailRecipients out;
  ASSERT_EQ(RunEmailRecipientsDialog(HWND(), list, &out, false, false), 1);
  EXPECT_FALSE(oneMessageEnabled);
  EXPECT_EQ(note, GetText(4052));
  EXPECT_EQ(out.selection, kEmailMarkedEntries);
  // The result has to agree with the disabled button: each entry gets a message of its own.
  EXPECT_EQ(out.massMailing, 1);
}

TEST_F(ScreensTest, NoEntryAlwaysMailsEachWithoutACopy) {
  const HWND list = MakeList(5, 0);
  bool keepEnabled = true;
  OnScreen([&](HWND screen) {
    CheckDlgButton(screen, 113, 0);
    CheckAndClick(screen, 114);  // one message first
    // The copy is asked for first, so its absence in the result has to come from choosing 107
    // afterwards.
    CheckDlgButton(screen, 120, 1);
    CheckDlgButton(screen, 105, 0);
    CheckAndClick(screen, 107);
    keepEnabled = Enabled(screen, 120);
    SendCommand(screen, IDOK, BN_CLICKED, GetDlgItem(screen, IDOK));
  });
  EmailRecipients out;
  ASSERT_EQ(RunEmailRecipientsDialog(HWND(), list, &out, false, false), 1);
  EXPECT_FALSE(keepEnabled);
  EXPECT_EQ(out.selection, kEmailNoEntry);
  // One message for all was chosen at first; picking no entry has to override that too.
  EXPECT_EQ(out.massMailing, 1);
  EXPECT_FALSE(out.keepCopy);
}

TEST_F(ScreensTest, OneEntryOffersNoListedChoice) {
  const HWND list = MakeList(1, 0);
  bool listedEnabled = true;
  OnScreen([&](HWND screen) {
    // Nothing is clicked before this, so it is the state the screen opens with for a list of one
    // row.
    listedEnabled = Enabled(screen, 106);
    SendCommand(screen, IDOK, BN_CLICKED, GetDlgItem(screen, IDOK));
  });
  EmailRecipients out;
  ASSERT_EQ(RunEmailRecipientsDialog(HWND(), list, &out, true, false), 1);
  EXPECT_FALSE(listedEnabled);
  EXPECT_EQ(out.selection, kEmailCurrentEntry);
  // Without a list no screen runs.
  ASSERT_EQ(RunEmailRecipientsDialog(HWND(), HWND(), &out, false, false), 1);
  // The same out is used again, so the selection of the call before it has to be replaced.
  EXPECT_EQ(out.selection, kEmailNoDialog);
}

}  // namespace
}  // namespace reports_test
