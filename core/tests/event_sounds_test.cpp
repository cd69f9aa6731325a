#include "core/event_sounds.h"

#include "core/tests/registry_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <vector>

namespace {

class EventSoundsTest : public RegistryFixture {
 protected:
  void SetUp() override {
    RegistryFixture::SetUp();
    SetSoundOutput({[this](const QString& file) {
                      played_.push_back(file);
                      return playable_;
                    },
                    [this] { ++beeps_; }});
  }
  void TearDown() override {
    SetSoundOutput({});
    RegistryFixture::TearDown();
  }

  // The user's sound scheme: the default value of the event's ".current" key.
  void ChooseSound(const char* event, const char* file) {
    const std::string path = std::string("AppEvents\\Schemes\\Apps\\Crvwin\\") + event + "\\.current";
    MakeKey(HKEY_CURRENT_USER, path);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const unsigned char*>(file),
                  static_cast<std::uint32_t>(std::strlen(file) + 1));
    RegCloseKey(key);
  }

  std::vector<QString> played_;
  int beeps_ = 0;
  bool playable_ = true;
};

TEST_F(EventSoundsTest, EachEventPlaysItsChosenSoundOrStaysSilent) {
  ChooseSound("KV_SearchSomeFound", "C:\\Windows\\Media\\chord.wav");
  ChooseSound("KV_EmailArrived", "");
  struct Case {
    int event;
    bool playable;
    std::vector<QString> played;
    int beeps;
  };
  const Case cases[] = {
      {0, true, {}, 1},  // no such event: beep
      {6, true, {}, 1},
      {kSoundAlarm, true, {}, 0},        // no sound chosen: silence
      {kSoundEmailArrived, true, {}, 0},  // chosen "none"
      {kSoundSearchSomeFound, true, {"/Windows/Media/chord.wav"}, 0},
      {kSoundSearchSomeFound, false, {"/Windows/Media/chord.wav"}, 1},  // cannot play: beep
  };
  for (const Case& c : cases) {
    played_.clear();
    beeps_ = 0;
    playable_ = c.playable;
    PlayEventSound(c.event);
    EXPECT_EQ(played_, c.played) << c.event;
    EXPECT_EQ(beeps_, c.beeps) << c.event;
  }
}

// The standard player with the test's beep: a chosen file that is missing or that
// is no sound gives the beep (the latter once its loading has failed).
TEST_F(EventSoundsTest, TheStandardPlayerBeepsForAFileItCannotPlay) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString noSound = QDir(folder.path()).filePath("notes.wav");
  QFile file(noSound);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("this is no sound at all");
  file.close();
  struct Case {
    const char* what;
    QString path;
  };
  const Case cases[] = {{"missing", QDir(folder.path()).filePath("missing.wav")}, {"no sound", noSound}};
  for (const Case& c : cases) {
    SetSoundOutput({{}, [this] { ++beeps_; }});
    beeps_ = 0;
    ChooseSound("KV_Alarm", c.path.toLocal8Bit().constData());
    PlayAlarmSound();
    // A cap against a hang while the sound loads, not a speed target.
    QDeadlineTimer cap(30000);
    while (beeps_ == 0 && !cap.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(beeps_, 1) << c.what;
  }
}

TEST_F(EventSoundsTest, TheStandardOutputNeverFails) {
  SetSoundOutput({});
  ChooseSound("KV_Alarm", "/nowhere/alarm.wav");
  PlayEventSound(kSoundAlarm);
  PlayEventSound(0);
  EXPECT_STREQ(EventSoundName(kSoundActionNotAllowed), "KV_ActionNotAllowed");
  EXPECT_EQ(EventSoundName(6), nullptr);
}

}  // namespace
