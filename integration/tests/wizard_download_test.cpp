// Installing a downloaded wizard: only a "*Wiz.so" library with a good detached
// signature by a key of the settings' keyring reaches the Wizards folder; the
// test makes its own key with gpg.

#include "integration/wizard_download.h"
#include "integration/wizard_plugin.h"
#include "platform/files/tests/replacement_cuts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Signs copies of the test library with a key of its own and hands them to the installer, checking
// the result it reports, the Wizards folder and what is left of the download. The key and the
// exported keyring are made once for the suite in home_, because each step starts gpg; the
// download and Wizards folders are new for each test. Download prepares the two files,
// InstallDownloadedWizard consumes them, and WizardList then shows whether the installed library
// can be read. The last test needs no key and checks only names, addresses and the guard against a
// second download.
class WizardDownloadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A short path on purpose: gpg's agent may put its socket in this folder, and the path of a
    // Unix socket is limited to about a hundred characters.
    home_ = new QTemporaryDir("/tmp/crvgpg-XXXXXX");
    ASSERT_TRUE(home_->isValid());
    ASSERT_EQ(Gpg({"--passphrase", "", "--quick-gen-key", "Wizard Maker <wizards@crv.example>", "ed25519", "sign",
                   "never"}),
              0);
    // The export goes to standard output, so it is sent straight into the file. It holds only the
    // public key, which is enough to check signatures.
    QProcess exporter;
    exporter.setStandardOutputFile(home_->filePath("wizards.kbx"));
    exporter.start("gpg", {"--homedir", home_->path(), "--batch", "--export"});
    ASSERT_TRUE(exporter.waitForFinished(60000));
  }
  static void TearDownTestSuite() {
    // The agent that gpg started for this home outlives the commands, so it is stopped before its
    // folder is deleted.
    QProcess::execute("gpgconf", {"--homedir", home_->path(), "--kill", "all"});
    delete home_;
    home_ = nullptr;
  }
  // Waits for gpg and returns its exit code, 0 for success; a gpg that cannot be started gives a
  // negative number. Batch mode and loopback keep it from opening a prompt that would hold up the
  // tests.
  static int Gpg(QStringList arguments) {
    arguments = QStringList{"--homedir", home_->path(), "--batch", "--pinentry-mode", "loopback"} + arguments;
    return QProcess::execute("gpg", arguments);
  }
  // A downloaded library and its signature in the download folder.
  std::pair<std::string, std::string> Download(const QString& name, bool sign, bool alterAfter) {
    const QString file = download_.filePath(name + ".tmp");
    // Neither QFile::copy nor gpg in batch mode replaces an existing file, so both names are
    // cleared first.
    QFile::remove(file);
    EXPECT_TRUE(QFile::copy(CRV_TEST_WIZARD, file));
    const QString signature = file + ".sig";
    QFile::remove(signature);
    if (sign) EXPECT_EQ(Gpg({"--passphrase", "", "--detach-sign", "-o", signature, file}), 0);
    if (alterAfter) {
      QFile f(file);
      EXPECT_TRUE(f.open(QIODevice::Append));
      f.write("x");
    }
    return {file.toStdString(), signature.toStdString()};
  }
  std::string Keyring() const { return home_->filePath("wizards.kbx").toStdString(); }

  // A pointer, so that the folder lives from the suite's set-up to its tear-down and not until the
  // program ends.
  static QTemporaryDir* home_;
  QTemporaryDir download_, wizards_;
};

QTemporaryDir* WizardDownloadTest::home_ = nullptr;

TEST_F(WizardDownloadTest, OnlyAGoodSignatureInstallsAWizard) {
  struct Case {
    const char* what;
    const char* name;
    bool sign, alter;
    const char* keyring;  // null: the test's
    WizardInstallResult result;
  };
  // The two cases with a bad name are properly signed, so only the name can be the reason for
  // refusing them. The good wizard comes last, after the refusals had their chance to leave
  // something in the folder.
  const Case cases[] = {
      {"unsigned", "AWiz.so", false, false, nullptr, WizardInstallResult::kBadSignature},
      {"changed after signing", "BWiz.so", true, true, nullptr, WizardInstallResult::kBadSignature},
      {"no keyring", "CWiz.so", true, false, "/nowhere/keys.kbx", WizardInstallResult::kBadSignature},
      {"no wizard name", "tool.so", true, false, nullptr, WizardInstallResult::kBadName},
      {"a folder in the name", "../EWiz.so", true, false, nullptr, WizardInstallResult::kBadName},
      {"signed", "MapWiz.so", true, false, nullptr, WizardInstallResult::kInstalled},
  };
  for (const Case& c : cases) {
    // The folder part is dropped for the downloaded file only. The installer still gets
    // "../EWiz.so" and has to refuse it itself.
    const auto [file, signature] = Download(QString(c.name).replace("../", ""), c.sign, c.alter);
    EXPECT_EQ(InstallDownloadedWizard(file, signature, c.name, c.keyring ? c.keyring : Keyring(),
                                      wizards_.path().toStdString()),
              c.result)
        << c.what;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file))) << c.what << ": nothing downloaded stays behind";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(signature))) << c.what;
  }
  // Checked once after all the cases: a refused library must not have reached the folder, under
  // its own name or a temporary one.
  EXPECT_EQ(QDir(wizards_.path()).entryList(QDir::Files), QStringList{"MapWiz.so"});
  WizardList list;
  list.Load(wizards_.path().toStdString(), "");
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.At(0).Title(), "Test Wizard");
}

// Regression: the installed wizard was removed before the new one took its name,
// so a crash between the two left no wizard at all.
TEST_F(WizardDownloadTest, AnInstallCutWhileWrittenLeavesTheOldWizardOrTheNewOneWhole) {
  const auto [file, signature] = Download("MapWiz.so", true, false);
  const std::string target = wizards_.path().toStdString() + "/MapWiz.so";
  // The captures with an initialiser are needed because a lambda cannot capture structured
  // bindings directly in C++17.
  ExpectEveryCutLeavesAWholeFile(target, "an older wizard", [&, file = file, signature = signature] {
    // Each install takes its download away: it gets a copy.
    const QString copy = QString::fromStdString(file) + ".copy";
    // A run that was cut may have left its copies behind, and QFile::copy would then fail.
    QFile::remove(copy);
    QFile::remove(copy + ".sig");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(file), copy));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(signature), copy + ".sig"));
    EXPECT_EQ(InstallDownloadedWizard(copy.toStdString(), (copy + ".sig").toStdString(), "MapWiz.so", Keyring(),
                                      wizards_.path().toStdString()),
              WizardInstallResult::kInstalled);
  });
}

TEST(WizardDownloadNames, TheAddressNamesTheLibraryAndItsSignature) {
  struct Case {
    const char* address;
    const char* name;
  };
  // The name must end in "Wiz.so", so Map.so and the switched-off form with an underscore give
  // nothing. Encoded slashes are decoded before the last part is taken, so "..%2F..%2FMapWiz.so"
  // cannot bring a folder along.
  for (const Case& c : {Case{"https://crv.example/w/MapWiz.so", "MapWiz.so"}, Case{"https://crv.example/w/Map.so", ""},
                        Case{"https://crv.example/w/MapWiz.so_", ""}, Case{"https://crv.example/w/", ""},
                        Case{"https://crv.example/w/..%2F..%2FMapWiz.so", "MapWiz.so"} /* its base name only */}) {
    EXPECT_EQ(WizardDownloadName(QUrl(c.address)), c.name) << c.address;
  }
  // The suffix belongs to the path and goes before the query; put at the very end, it would become
  // part of v=2.
  EXPECT_EQ(WizardSignatureAddress(QUrl("https://crv.example/w/MapWiz.so?v=2")).toString().toStdString(),
            "https://crv.example/w/MapWiz.so.sig?v=2");
  // A second wizard link while one downloads is ignored.
  WizardDownloadGuard first;
  EXPECT_TRUE(first.Held());
  {
    // The second guard gets nothing, and its end must not release what the first one holds, as the
    // check after this block shows.
    WizardDownloadGuard second;
    EXPECT_FALSE(second.Held());
  }
  EXPECT_TRUE(first.Held());
}

}  // namespace
