/*
 * Checks the functions that pass telephony requests to the provider at index
 * CurrentTelephonyProvider in a global table. A test fills table slots with lambdas that log their
 * calls, goes through the public functions, then compares the return values and the log. Where a
 * slot is empty, the function answers a fixed value of its own. TelephonyOpen decides whether
 * starting and stopping reach the provider, while dialling works without it.
 */
#include "telephony/telephony_providers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "telephony/dialable_forms.h"

namespace {

class ProviderTableTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    Reset();
    SetCallerIdLibraryLoader(nullptr);
  }
  // Puts the globals back directly instead of through ShutdownTelephony, so no provider's shutdown
  // runs. Emptying the slots also drops lambdas that refer to the fixture or to a test's locals,
  // which would dangle once the test is over.
  static void Reset() {
    for (auto& provider : TelephonyProviderTable) provider = TelephonyProvider{};
    CurrentTelephonyProvider = 0;
    TelephonyOpen = 0;
  }
  std::vector<std::string> calls;
};

TEST_F(ProviderTableTest, EmptySlotsAnswerTheirFixedValues) {
  char buffer[8] = "x";
  EXPECT_EQ(InitializeTelephony(nullptr), -1);
  // The initialize call above fails yet leaves telephony marked open, so this -1 comes from the
  // empty slot. With nothing open the answer would be 0.
  EXPECT_EQ(ShutdownTelephony(), -1);
  EXPECT_EQ(HandleTelephonyEvent(nullptr, 1124, 0, 0), -1);
  EXPECT_EQ(GetTelephonyLineStatus(1, 0), -1);
  EXPECT_EQ(GetTelephonyCallerNumber(1, buffer, sizeof buffer), -1);
  EXPECT_EQ(GoOffHook(1), -1);
  EXPECT_EQ(DialTelephonyNumber(1, "555"), -1);
  EXPECT_EQ(HangUpTelephony(1, 1, 2), -1);
  EXPECT_EQ(SetTelephonyComPort(0), -1);
  EXPECT_EQ(GetTelephonyComPort(), 0);
  EXPECT_EQ(GetTelephonyLineCount(), 0);
  EXPECT_EQ(AskForPickup(1, 1), 0);
  EXPECT_EQ(BeginTelephonyCall(), 0);
  EXPECT_EQ(EndTelephonyCall(), 0);
  std::vector<std::string> forms;
  EXPECT_EQ(AddDialableNumbers(forms, "555"), 0);
  EXPECT_EQ(CheckTelephonyDevices(), 1);
  EXPECT_EQ(ShowTelephonyLineInfo(nullptr), 1);
  EXPECT_EQ(HasTelephonyLineInfo(), 0);
  // The failed caller number request above left the buffer alone.
  EXPECT_STREQ(buffer, "x");
}

TEST_F(ProviderTableTest, InitializeAndShutdownRunOncePerOpening) {
  TelephonyProviderTable[0].initialize = [&](HWND) { calls.push_back("init"); return 0; };
  TelephonyProviderTable[0].shutdown = [&] { calls.push_back("shut"); return 0; };
  EXPECT_EQ(ShutdownTelephony(), 0) << "nothing was opened";
  EXPECT_EQ(InitializeTelephony(nullptr), 0);
  // Already open, so this succeeds without running the provider's initialize again; the log holds
  // a single "init".
  EXPECT_EQ(InitializeTelephony(nullptr), 0);
  EXPECT_EQ(ShutdownTelephony(), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"init", "shut"}));
}

TEST_F(ProviderTableTest, TheModemHasNoStartOrStopButIsMarkedOpen) {
  InstallTelephonyProviders();
  CurrentTelephonyProvider = kModemProvider;
  EXPECT_EQ(InitializeTelephony(nullptr), -1);
  // The mark is set although initialize answered -1, so a shutdown is still needed to clear it.
  EXPECT_EQ(TelephonyOpen, 1);
  EXPECT_EQ(ShutdownTelephony(), -1);
  EXPECT_EQ(TelephonyOpen, 0);
  EXPECT_EQ(CheckTelephonyDevices(), 1);
  // These lines test that the slots are filled, without calling them.
  EXPECT_TRUE(TelephonyProviderTable[kModemProvider].dial);
  EXPECT_TRUE(TelephonyProviderTable[kModemProvider].hangUp);
  EXPECT_TRUE(TelephonyProviderTable[kModemProvider].askForPickup);
  EXPECT_TRUE(TelephonyProviderTable[kTapiProvider].dial) << "the desktop's \"tel:\" handler dials";
}

TEST_F(ProviderTableTest, SelectingAProviderRestartsItOnlyWhenAskedOrChanged) {
  for (int i : {0, 1}) {
    // The index is captured by copy because the lambdas outlive the loop variable; the log is
    // captured by reference.
    TelephonyProviderTable[i].initialize = [&, i](HWND) { calls.push_back("init " + std::to_string(i)); return 0; };
    TelephonyProviderTable[i].shutdown = [&, i] { calls.push_back("shut " + std::to_string(i)); return 0; };
  }
  // Telephony must be open first, or selecting would have nothing to shut down. The "init 0" this
  // logs is then cleared away.
  InitializeTelephony(nullptr);
  calls.clear();
  EXPECT_EQ(SelectTelephonyProvider(0, 0), 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(SelectTelephonyProvider(0, 1), 1);
  // The old provider is stopped before the new one starts, hence "shut 0" ahead of "init 1".
  EXPECT_EQ(SelectTelephonyProvider(1, 0), 1);
  EXPECT_EQ(CurrentTelephonyProvider, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"shut 0", "init 0", "shut 0", "init 1"}));
}

TEST_F(ProviderTableTest, TheCallerIdLibraryStaysCurrentOnceLoaded) {
  // The loader fills the provider it is handed and returns true to report success. Installing then
  // makes that provider current.
  SetCallerIdLibraryLoader([&](TelephonyProvider& library) {
    library.dial = [&](int, const char* number) { calls.push_back(number); return 0; };
    return true;
  });
  EXPECT_EQ(InstallTelephonyProviders(), 1);
  EXPECT_EQ(CurrentTelephonyProvider, kCallerIdProvider);
  // Neither the restart flag nor another index moves the selection now; both calls answer 0.
  EXPECT_EQ(SelectTelephonyProvider(0, 1), 0);
  EXPECT_EQ(SelectTelephonyProvider(1, 0), 0);
  EXPECT_EQ(CurrentTelephonyProvider, kCallerIdProvider);
  EXPECT_EQ(DialTelephonyNumber(1, "555"), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"555"}));
}

TEST_F(ProviderTableTest, ANumberWithLettersReachesTheProvidersAsEachWantsIt) {
  DialingRules rules;
  std::string dialled;
  TelephonyProviderTable[kModemProvider].dial = [&](int, const char* n) { dialled = n; return 0; };
  CurrentTelephonyProvider = kModemProvider;
  std::string number = "BUY-CALL";
  // The string is rewritten in place as well as dialled: B, U, Y become 2, 8, 9 and CALL becomes
  // 2255, with the hyphen kept.
  EXPECT_EQ(DialNumberText(number, false, rules), 1);
  EXPECT_EQ(dialled, "289-2255");
  EXPECT_EQ(number, "289-2255");

  // The platform interface makes its own forms: it is handed the letters.
  TelephonyProviderTable[kTapiProvider].dial = [&](int, const char* n) { dialled = n; return 0; };
  CurrentTelephonyProvider = kTapiProvider;
  // Set again because the modem pass replaced the letters with digits.
  number = "BUY-CALL";
  DialNumberText(number, false, rules);
  EXPECT_EQ(dialled, "BUY-CALL");

  // Converting only dials nothing.
  dialled.clear();
  CurrentTelephonyProvider = kModemProvider;
  number = "(604) FLOWERS";
  DialNumberText(number, true, rules);
  // Each parenthesis turns into a blank, so the closing one and the blank after it leave two
  // before 3569377.
  EXPECT_EQ(number, " 604  3569377");
  EXPECT_TRUE(dialled.empty());
}

}  // namespace
