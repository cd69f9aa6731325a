#include "core/event_sounds.h"

#include "core/tests/registry_fixture.h"

#include <QString>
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

TEST_F(EventSoundsTest, TheStandardOutputNeverFails) {
  SetSoundOutput({});
  ChooseSound("KV_Alarm", "/nowhere/alarm.wav");
  PlayEventSound(kSoundAlarm);
  PlayEventSound(0);
  EXPECT_STREQ(EventSoundName(kSoundActionNotAllowed), "KV_ActionNotAllowed");
  EXPECT_EQ(EventSoundName(6), nullptr);
}

}  // namespace
