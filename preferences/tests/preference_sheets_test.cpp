// The sheets over pages whose callbacks a test gives: which pages a sheet holds,
// where it opens, what OK, Apply and Cancel run and how often the help context is
// popped.

#include <gtest/gtest.h>

#include <QApplication>
#include <map>
#include <vector>

#include "core/help_context.h"
#include "platform/ui/window_messages.h"
#include "preferences/preference_sheets.h"

namespace {

// The tests put counting callbacks in place of real preference pages, build a sheet over them,
// send it button commands, and then compare the call counts, the sheet's result and the help
// context on top. A sheet takes its pages from a registry that outlives it, so the pages are
// registered before the sheet is constructed. That registry, the dialer query and the help context
// stack are shared by the tests, which is why the fixture empties them both before and after each
// one. A sheet makes a page when it is first shown, so the tests visit pages to decide which of
// them OK or Cancel has to deal with.
constexpr std::uint16_t kOutsideContext = 4242;

// Counts per callback and page. Reading a page that was never called through operator[] inserts
// and returns 0, so a test can expect 0 without filling the maps first.
struct Calls {
  std::map<PrefPage, int> create, init, validate, apply, destroy;
};

class PreferenceSheets : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < static_cast<int>(PrefPage::kCount); ++i) UnregisterPreferencePage(static_cast<PrefPage>(i));
    // PopHelpContext returns 0 for as long as it removed something, so the loop stops at the first
    // other value, with the stack empty.
    while (PopHelpContext() == 0) {
    }
    // A marker below whatever the pages push. One pop too many would take it away, and
    // TopHelpContext would no longer return it.
    PushHelpContext(kOutsideContext);
  }
  void TearDown() override {
    for (int i = 0; i < static_cast<int>(PrefPage::kCount); ++i) UnregisterPreferencePage(static_cast<PrefPage>(i));
    // One test's query refers to a local of its own, so it is dropped here before a later test's
    // sheet could call it.
    SetPhoneDialerOpenQuery(nullptr);
    while (PopHelpContext() == 0) {
    }
  }
  // Every page of the list, each following the page pattern: its activation
  // pushes its help context (its kind + 1), its validate pops it.
  void Register(std::initializer_list<PrefPage> pages) {
    for (PrefPage kind : pages) {
      PreferencePage page;
      // The + 1 keeps the context different from 0 even for the page kind whose value is 0.
      const auto context = static_cast<std::uint16_t>(static_cast<int>(kind) + 1);
      // The callbacks hold this, so they must not stay registered after the fixture is gone;
      // TearDown unregisters them.
      page.create = [this, kind, context](HWND) {
        ++calls_.create[kind];
        PushHelpContext(context);
        return 1;
      };
      page.init = [this, kind, context](int) {
        ++calls_.init[kind];
        PushHelpContext(context);
        return 1;
      };
      // The pop comes before the result is known, so a page that refuses has already given up its
      // context.
      page.validate = [this, kind] {
        ++calls_.validate[kind];
        PopHelpContext();
        return failing_ == kind ? 0 : 1;
      };
      page.apply = [this, kind] {
        ++calls_.apply[kind];
        return 1;
      };
      page.destroy = [this, kind] { ++calls_.destroy[kind]; };
      RegisterPreferencePage(kind, page);
    }
  }
  static PrefPage ActiveKind(CPrefSheetBase& sheet) {
    return dynamic_cast<CPrefGeneralPage*>(sheet.GetActivePage())->Kind();
  }
  static void Press(CPropertySheet& sheet, int id) {
    SendCommand(HWND(&sheet), id, BN_CLICKED, GetDlgItem(HWND(&sheet), id));
  }

  Calls calls_;
  // The page whose validate refuses. kCount is no page, so by default they all accept.
  PrefPage failing_ = PrefPage::kCount;
};

// Eleven kinds, more than a CPrefSheet shows: it holds ten of them at most in the cases below. The
// array behind a namespace-scope initializer_list lives as long as the list, so the tests can pass
// it on freely.
const std::initializer_list<PrefPage> kAllPages = {
    PrefPage::kSecurity, PrefPage::kHistory, PrefPage::kFormat,    PrefPage::kCalendar,
    PrefPage::kDialing,  PrefPage::kOpportunity, PrefPage::kTransfer, PrefPage::kEnvelopes,
    PrefPage::kLabels,   PrefPage::kReports, PrefPage::kEmail};

TEST_F(PreferenceSheets, StartPageThreeOpensOnTheCalendarAndLeavesTheOthersUnmade) {
  Register(kAllPages);
  CPrefSheet sheet(nullptr, 3);
  ASSERT_TRUE(sheet.Create());
  EXPECT_EQ(ActiveKind(sheet), PrefPage::kCalendar);
  EXPECT_EQ(calls_.create[PrefPage::kCalendar], 1);
  EXPECT_EQ(calls_.create[PrefPage::kSecurity], 0) << "made only when its tab is clicked";
  // Tab 0 is Security, which sheets opened with start page 0 show first.
  sheet.SetActivePage(0);
  EXPECT_EQ(calls_.create[PrefPage::kSecurity], 1);
}

TEST_F(PreferenceSheets, PagesFollowWhatIsInstalledAndStartPagesMapOntoThem) {
  // A start page is not a plain tab index. With ten pages the tabs run from 0 to 9, yet start page
  // 10 must open Email, and it must still do so when nine pages are left. Start page 3 stays
  // Calendar when Dialing and Opportunity are both gone.
  const struct {
    bool dialerOpen;
    bool opportunity;
    int startPage;
    PrefPage opens;
    int pageCount;
  } cases[] = {
      {false, true, 0, PrefPage::kSecurity, 10}, {false, true, 3, PrefPage::kCalendar, 10},
      {false, true, 10, PrefPage::kEmail, 10},   {true, true, 10, PrefPage::kEmail, 9},
      {true, false, 3, PrefPage::kCalendar, 8},  {false, false, 10, PrefPage::kEmail, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "dialer " << c.dialerOpen << " opportunity " << c.opportunity << " start "
                                    << c.startPage);
    // Registering the whole list again in each turn puts Opportunity back, so a case does not
    // depend on what an earlier one removed.
    Register(kAllPages);
    if (!c.opportunity) UnregisterPreferencePage(PrefPage::kOpportunity);
    // Must be set before the sheet is constructed: the page count is checked before Create, so the
    // constructor has already decided whether Dialing belongs.
    SetPhoneDialerOpenQuery([&c] { return c.dialerOpen; });
    CPrefSheet sheet(nullptr, c.startPage);
    EXPECT_EQ(sheet.PageCount(), c.pageCount);
    EXPECT_EQ(sheet.FindPage(PrefPage::kDialing) != nullptr, !c.dialerOpen);
    ASSERT_TRUE(sheet.Create());
    EXPECT_EQ(ActiveKind(sheet), c.opens);
  }
}

// Fault guarded: OK pressed OK and then Cancel, so the sheet ended as cancelled
// and its runner popped the help context once too often.
TEST_F(PreferenceSheets, OkEndsTheSheetWithOkOnceAndTheHelpContextIsPoppedOnce) {
  Register(kAllPages);
  CPrefSheet sheet(nullptr, 0);
  ASSERT_TRUE(sheet.Create());
  sheet.SetActivePage(2);  // Format made and active, History never shown
  Press(sheet, IDOK);
  EXPECT_EQ(sheet.result(), IDOK);
  // The outside context lies at the bottom. Security's context is pushed above it and popped when
  // its tab is left, then Format's is pushed and popped by OK, which leaves 4242 on top.
  EXPECT_EQ(TopHelpContext(), kOutsideContext) << "the page's context went, and nothing under it";
  // Security is no longer the active page, but it was made, so OK applies it as well.
  EXPECT_EQ(calls_.apply[PrefPage::kSecurity], 1);
  EXPECT_EQ(calls_.apply[PrefPage::kFormat], 1);
  EXPECT_EQ(calls_.apply[PrefPage::kHistory], 0) << "a page never shown keeps its settings";
  EXPECT_EQ(calls_.destroy[PrefPage::kFormat], 1);
}

TEST_F(PreferenceSheets, ApplyKeepsTheSheetAndItsHelpContext) {
  Register(kAllPages);
  CPrefSheet sheet(nullptr, 3);
  ASSERT_TRUE(sheet.Create());
  Press(sheet, ID_APPLY_NOW);
  EXPECT_EQ(calls_.apply[PrefPage::kCalendar], 1);
  EXPECT_TRUE(sheet.isVisible());
  // Apply validates the page, which pops its context, so the page has to be activated again for
  // the context to return.
  EXPECT_EQ(TopHelpContext(), static_cast<int>(PrefPage::kCalendar) + 1) << "the page's context is back on top";
  Press(sheet, IDOK);
  EXPECT_EQ(sheet.result(), IDOK);
  // OK applies once more although nothing changed since Apply: one call from each button.
  EXPECT_EQ(calls_.apply[PrefPage::kCalendar], 2);
  EXPECT_EQ(TopHelpContext(), kOutsideContext);
}

TEST_F(PreferenceSheets, AFailingPageKeepsTheSheetAndCancelRunsTheDestroys) {
  Register(kAllPages);
  // Security still accepts, so the sheet can leave it for Format, and the refusal comes with OK.
  failing_ = PrefPage::kFormat;
  CPrefSheet sheet(nullptr, 0);
  ASSERT_TRUE(sheet.Create());
  sheet.SetActivePage(2);
  Press(sheet, IDOK);
  EXPECT_TRUE(sheet.isVisible()) << "the sheet stays on the failing page";
  EXPECT_EQ(ActiveKind(sheet), PrefPage::kFormat);
  // Security was made and is valid, yet it is not applied either: one refusing page holds back the
  // settings of the others.
  EXPECT_EQ(calls_.apply[PrefPage::kSecurity], 0);
  // Format would still refuse here, so this also shows that a failing validate does not stop
  // Cancel.
  Press(sheet, IDCANCEL);
  EXPECT_EQ(sheet.result(), IDCANCEL);
  EXPECT_EQ(calls_.destroy[PrefPage::kSecurity], 1);
  EXPECT_EQ(calls_.destroy[PrefPage::kFormat], 1);
  EXPECT_EQ(calls_.apply[PrefPage::kFormat], 0);
}

TEST_F(PreferenceSheets, ThePageSetupSheetHoldsThePagesOfItsSet) {
  Register(kAllPages);
  // A set number that is none of the four constants, here 7, gives the same three pages as
  // kPageSetupAll. The pages are compared by position, so their order counts too.
  const struct {
    int set;
    std::vector<PrefPage> pages;
  } cases[] = {
      {kPageSetupAll, {PrefPage::kEnvelopes, PrefPage::kLabels, PrefPage::kReports}},
      {kPageSetupEnvelopes, {PrefPage::kEnvelopes}},
      {kPageSetupLabels, {PrefPage::kLabels}},
      {kPageSetupReports, {PrefPage::kReports}},
      {7, {PrefPage::kEnvelopes, PrefPage::kLabels, PrefPage::kReports}},
  };
  for (const auto& c : cases) {
    CPrintSetupSheet sheet(nullptr, c.set);
    ASSERT_EQ(sheet.GetPageCount(), static_cast<int>(c.pages.size())) << c.set;
    for (size_t i = 0; i < c.pages.size(); ++i)
      EXPECT_EQ(dynamic_cast<CPrefGeneralPage*>(sheet.GetPage(static_cast<int>(i)))->Kind(), c.pages[i]);
  }
}

TEST_F(PreferenceSheets, CancelToCloseMakesOkTheCloseButtonThatEndsAsOk) {
  Register(kAllPages);
  CPrefSheet sheet(nullptr, 0);
  ASSERT_TRUE(sheet.Create());
  EXPECT_EQ(PageCancelToClose(HWND(sheet.GetActivePage())), 1);
  // With nothing left to take back, Cancel is disabled, and OK still ends the sheet with IDOK.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(HWND(&sheet), IDCANCEL)));
  Press(sheet, IDOK);
  EXPECT_EQ(sheet.result(), IDOK);
  EXPECT_EQ(PageCancelToClose(HWND()), 0) << "no page, no sheet";
}


TEST_F(PreferenceSheets, CancelAsksOnlyTheActivePageWhichMayKeepTheSheet) {
  Register(kAllPages);
  std::map<PrefPage, int> asked;
  // Shared by both pages' cancel callbacks. The first question finds 1 and returns 0, which keeps
  // the sheet; the second finds 0 and returns 1, which lets it go.
  int keep = 1;
  for (PrefPage kind : {PrefPage::kSecurity, PrefPage::kFormat}) {
    // Replaces two of the pages just registered. These have no validate, init or apply, so leaving
    // Security for Format must work with those callbacks empty.
    PreferencePage page;
    page.create = [](HWND) { return 1; };
    page.cancel = [&asked, &keep, kind] {
      ++asked[kind];
      return keep-- > 0 ? 0 : 1;
    };
    page.destroy = [this, kind] { ++calls_.destroy[kind]; };
    RegisterPreferencePage(kind, page);
  }
  // Declared after asked and keep, which the callbacks hold by reference, so the sheet is
  // destroyed before them.
  CPrefSheet sheet(nullptr, 0);
  ASSERT_TRUE(sheet.Create());
  sheet.SetActivePage(2);
  Press(sheet, IDCANCEL);
  EXPECT_FALSE(sheet.isEnded()) << "the page kept the sheet";
  EXPECT_EQ(calls_.destroy[PrefPage::kFormat], 0);
  SendMessage(HWND(&sheet), WM_CLOSE);
  EXPECT_TRUE(sheet.isEnded()) << "the close box is Cancel, and the page lets it go now";
  EXPECT_EQ(sheet.result(), IDCANCEL);
  EXPECT_EQ(asked[PrefPage::kFormat], 2);
  EXPECT_EQ(asked[PrefPage::kSecurity], 0) << "a page not active is not asked";
  EXPECT_EQ(calls_.destroy[PrefPage::kSecurity], 1);
  EXPECT_EQ(calls_.destroy[PrefPage::kFormat], 1);
}

}  // namespace
