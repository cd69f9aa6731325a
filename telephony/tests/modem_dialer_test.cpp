// The modem is driven over a pseudo-terminal pair that socat makes: the dialler
// opens one end as its serial port, and a small modem in the test reads the other
// end, records every byte with its time and answers "OK" to each line.

#include "telephony/modem_dialer.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <functional>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/message_box.h"
#include "telephony/dialable_forms.h"
#include "telephony/tests/modem_peer.h"
#include "telephony/telephony_providers.h"

namespace {

// Joins the modem provider to a ModemPeer through a socat pair. Tests set settings_ and
// boxAnswer_, dial, and compare what the peer received and which message boxes came up.
class ModemDialerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString socat = QStandardPaths::findExecutable("socat");
    // Without socat there is no serial line to test on. TearDown still runs after a skip, so it
    // has to cope with a peer and a process that were never made.
    if (socat.isEmpty()) GTEST_SKIP() << "socat is not installed";
    ASSERT_TRUE(dir_.isValid());
    modemPath_ = dir_.filePath("modem").toStdString();
    peerPath_ = dir_.filePath("peer").toStdString();
    ASSERT_TRUE(StartSocatPair(socat_, socat, modemPath_, peerPath_));
    peer_ = std::make_unique<ModemPeer>(peerPath_);
    ASSERT_TRUE(peer_->ok());

    settings_.portCode = 0;
    SetModemDeviceFile(0, modemPath_);
    // The source copies settings_ at the time it is asked, so a test can change the settings after
    // SetUp.
    SetModemSettingsSource([this] { return std::optional<ModemSettings>(settings_); });
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes_.push_back(request);
      return boxAnswer_;
    });
    for (auto& provider : TelephonyProviderTable) provider = TelephonyProvider{};
    InstallTelephonyProviders();
    CurrentTelephonyProvider = kModemProvider;
  }

  void TearDown() override {
    // The dialler's end is closed first, then the peer joins its reader thread, and only then is
    // socat stopped, which takes the pair away.
    CloseModemPort(0);
    peer_.reset();
    if (socat_.state() != QProcess::NotRunning) {
      socat_.terminate();
      socat_.waitForFinished(2000);
    }
    SetModemSettingsSource(nullptr);
    SetModemDeviceFile(0, "");
    SetMessageBoxAnswerSink(previousSink_);
    CurrentTelephonyProvider = 0;
  }

  static std::chrono::milliseconds Between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a);
  }

  QTemporaryDir dir_;
  QProcess socat_;
  std::string modemPath_, peerPath_;
  std::unique_ptr<ModemPeer> peer_;
  ModemSettings settings_;
  std::vector<MessageBoxRequest> boxes_;
  int boxAnswer_ = IDOK;
  MessageBoxAnswerSink previousSink_;
};

TEST_F(ModemDialerTest, AnInitialisationStringGetsItsMissingReturnAndPauses) {
  // The "|" is sent as a carriage return with a pause. The string then does not end in a return
  // itself, so another follows: "ATZ\r\r".
  settings_.initString1 = "ATZ|";
  auto before = Clock::now();
  EXPECT_EQ(PrepareModem(), 1);
  auto after = Clock::now();
  EXPECT_EQ(peer_->TextOnceQuiet(), "ATZ\r\r");
  // The first return is byte 3, so searching from byte 4 finds the second. The half-second pause
  // lies between them; 490 leaves a little room for timing.
  EXPECT_GE(Between(peer_->TimeOf("ATZ"), peer_->TimeOf("\r", 4)).count(), 490);
  // Two returns with half a second after each make at least a second.
  EXPECT_GE(Between(before, after).count(), 1000) << "a pause after each carriage return";
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ModemDialerTest, AnInitialisationStringEndingInAReturnGoesUnchanged) {
  // The first string already ends in a return and gets no second one; the next one lacks it and
  // does.
  settings_.initString1 = "ATZ\r";
  settings_.initString2 = "ATE0";
  EXPECT_EQ(PrepareModem(), 1);
  EXPECT_EQ(peer_->TextOnceQuiet(), "ATZ\rATE0\r");
}

TEST_F(ModemDialerTest, ATildeInTheNumberWaitsASecond) {
  settings_.modeLetter = 'T';
  EXPECT_EQ(DialTelephonyNumber(1, "9~555-1234"), 0);
  // The tilde is not sent; it only splits the number into two writes with the wait between them.
  EXPECT_EQ(peer_->TextOnceQuiet(), "ATDT9555-1234\r");
  EXPECT_GE(Between(peer_->TimeOf("ATDT9"), peer_->TimeOf("555-1234")).count(), 990);
}

TEST_F(ModemDialerTest, ABarInTheNumberCannotEndTheDialCommand) {
  settings_.modeLetter = 'P';
  EXPECT_EQ(DialTelephonyNumber(1, "555|ATH|1234"), 0);
  // In an initialisation string "|" means a carriage return. Here it would end the dial command
  // and let the modem take "ATH" as a command of its own, so the bars are dropped from the number.
  EXPECT_EQ(peer_->TextOnceQuiet(), "ATDP555ATH1234\r");
  EXPECT_EQ(ModemDialCommand('T', "|"), "ATDT\r");
}

TEST_F(ModemDialerTest, DiallingByHandWritesNothing) {
  // Port code 3 means that the user dials by hand, so the initialisation string must not go out
  // either.
  settings_.portCode = 3;
  settings_.initString1 = "ATZ";
  EXPECT_EQ(ModemDialNumber(1, "555-1234"), 0);
  EXPECT_FALSE(ModemPortIsOpen());
  // The peer reads on its own thread; the wait gives a stray byte time to arrive before the text
  // is found empty.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(peer_->Text(), "");
}

TEST_F(ModemDialerTest, TheLineSettingsFollowTheCodes) {
  settings_.baudCode = 128;
  settings_.parityCode = 24;
  settings_.dataBitsCode = 2;
  EXPECT_EQ(PrepareModem(), 1);
  EXPECT_EQ(ModemPortBaudRate(), 1200);
  settings_.baudCode = 512;
  // No hang-up comes between the two calls, so the second PrepareModem has to put the new rate in
  // force by itself.
  EXPECT_EQ(PrepareModem(), 1);
  EXPECT_GE(ModemPortBaudRate(), 9600);
}

TEST_F(ModemDialerTest, DiallingAgainAfterACallLeftThePortOpenReopensIt) {
  settings_.hangUpString = "ATH0|";
  EXPECT_EQ(DialTelephonyNumber(1, "555-1234"), 0);
  // A finished call leaves the port open and sends no hang-up string; only the explicit hang-up
  // below does both the sending and the closing.
  EXPECT_EQ(HangUpTelephony(1, 1, kHangUpCallFinished), 0);
  EXPECT_TRUE(ModemPortIsOpen()) << "the dialer closes it itself";
  EXPECT_EQ(DialTelephonyNumber(1, "555-9876"), 0);
  EXPECT_TRUE(boxes_.empty()) << "the second open failed";
  EXPECT_EQ(HangUpTelephony(1, 1, kHangUpExplicit), 0);
  EXPECT_FALSE(ModemPortIsOpen());
  // The hang-up string's "|" sends a carriage return, and the one every command
  // gets follows it, as after an initialisation string.
  EXPECT_EQ(peer_->TextOnceQuiet(), "ATDT555-1234\rATDT555-9876\rATH0\r\r");
}

// "ATH0" went without a carriage return, so that the modem read "ATH0ATZ" at the
// next call.
TEST_F(ModemDialerTest, EveryCommandEndsWithACarriageReturn) {
  settings_.initString1 = "ATZ";
  settings_.hangUpString = "ATH0";
  EXPECT_EQ(DialTelephonyNumber(1, "555-1234"), 0);
  EXPECT_EQ(HangUpTelephony(1, 1, kHangUpExplicit), 0);
  EXPECT_EQ(DialTelephonyNumber(1, "555-9876"), 0);
  // The explicit hang-up closed the port, so the second dial prepares the modem again and "ATZ"
  // goes out a second time.
  EXPECT_EQ(peer_->TextOnceQuiet(), "ATZ\rATDT555-1234\rATH0\rATZ\rATDT555-9876\r");
}

// The modem got "+41 ..." with its "+" and "604-555-0103 x 45" as "...0103 9 45".
TEST_F(ModemDialerTest, TheDialStringCarriesTheInternationalPrefixAndNoExtension) {
  DialingRules rules;
  rules.internationalPrefix = "00";
  const struct {
    const char* number;
    const char* sent;
  } cases[] = {{"+41 44 668 18 00", "ATDT00 41 44 668 18 00\r"}, {"604-555-0103 x 45", "ATDT604-555-0103\r"}};
  std::string expected;
  for (const auto& c : cases) {
    std::string number = c.number;
    DialNumberText(number, false, rules);
    expected += c.sent;
    // Ending the call this way writes nothing to the modem, so the expected text holds the dial
    // commands alone.
    HangUpTelephony(1, 1, kHangUpCallFinished);
  }
  EXPECT_EQ(peer_->TextOnceQuiet(), expected);
}

TEST_F(ModemDialerTest, APortThatCannotBeOpenedLeavesTheChoiceToTheUser) {
  SetModemDeviceFile(0, dir_.filePath("no-such-port").toStdString());
  boxAnswer_ = IDCANCEL;
  // Cancel gives up the call and the dial answers 1; OK below means that the user dials by hand,
  // which counts as success.
  EXPECT_EQ(ModemDialNumber(1, "555"), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  boxAnswer_ = IDOK;
  EXPECT_EQ(ModemDialNumber(1, "555"), 0) << "the user dials by hand";
  EXPECT_EQ(boxes_.size(), 2u);
}

TEST_F(ModemDialerTest, AFailedWriteEndsTheDialAsFailed) {
  // The bar's pause is the moment in which the line is taken away, before the dial command is
  // written.
  settings_.initString1 = "ATZ|";
  // The callback below runs on the reader thread, so the process id is taken here, on the thread
  // that owns the QProcess.
  const qint64 pid = socat_.processId();
  std::atomic<bool> stopped{false};
  // The modem goes away while the dialler waits after the first line.
  peer_->onLine = [pid, &stopped] {
    // The exchange lets only the first line end the process, however many lines arrive.
    if (!stopped.exchange(true)) ::kill(static_cast<pid_t>(pid), SIGKILL);
  };
  EXPECT_EQ(ModemDialNumber(1, "555-1234"), 1);
  EXPECT_FALSE(ModemPortIsOpen());
  EXPECT_EQ(boxes_.size(), 1u) << "the user is told";
  EXPECT_EQ(peer_->Text().find("ATD"), std::string::npos);
}

TEST(ModemSettingsTest, TheFieldsAreReadFromTheUserRecordWithinTheirWidths) {
  UserFileRecord record{};
  record.bytes[26] = 4;
  record.bytes[28] = 'P';
  record.bytes[30] = 128;
  record.bytes[32] = 8;
  record.bytes[34] = 4;
  record.bytes[36] = 2;
  // The field ends at byte 242, where the second string begins. With no zero between them, a read
  // without a bound would run "ATE0" onto the forty letters.
  std::memset(record.bytes + 202, 'A', 40);  // fills its field to the end
  std::memcpy(record.bytes + 242, "ATE0", 5);
  std::memcpy(record.bytes + 282, "ATH|", 5);
  ModemSettings s = ModemSettingsFromRecord(record);
  EXPECT_EQ(+s.portCode, 4);
  EXPECT_EQ(+s.modeLetter, 'P');
  EXPECT_EQ(+s.baudCode, 128);
  EXPECT_EQ(+s.parityCode, 8);
  EXPECT_EQ(+s.stopBitsCode, 4);
  EXPECT_EQ(+s.dataBitsCode, 2);
  EXPECT_EQ(s.initString1, std::string(40, 'A'));
  EXPECT_EQ(s.initString2, "ATE0");
  EXPECT_EQ(s.hangUpString, "ATH|");
}

}  // namespace
