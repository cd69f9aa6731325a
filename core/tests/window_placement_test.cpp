#include "core/window_placement.h"

#include "core/tests/registry_fixture.h"

#include <QWidget>
#include <string>

namespace {

// Any text of the string module can name a placement value.
constexpr int kValueText = 2306;

class WindowPlacementTest : public RegistryFixture {
 protected:
  void TearDown() override {
    SetMdiClientWindowSource(nullptr);
    RegistryFixture::TearDown();
  }

  void Store(const char* text, const std::string& prefix = "") {
    const std::string subKey = prefix + GetText(906);
    const std::string name = GetText(kValueText);
    ASSERT_TRUE(WriteRegistryString(kUserScope, subKey.c_str(), name.c_str(), text));
  }

  struct Outs {
    bool result;
    std::int32_t show, left, top, height, width, flag1, flag2;
  };

  static Outs Read() {
    Outs o{};
    o.result = ReadWindowPlacement(kValueText, &o.show, &o.left, &o.top, &o.height, &o.width,
                                   &o.flag1, &o.flag2);
    return o;
  }
};

constexpr std::int32_t U = kPlacementUnset;

TEST_F(WindowPlacementTest, ReadsTheEightNumbersOfAPlacement) {
  struct Case {
    const char* text;
    bool result;
    std::int32_t show, left, top, height, width, flag1, flag2;
  };
  const Case cases[] = {
      {"1,10,20,300,400,1,1,1", true, 1, 10, 20, 280, 390, 1, 1},
      {"3, 0, 0, 480, 640, 7, -2, 1", true, 3, 0, 0, 480, 640, 7, -2},
      {"-5,10,20,300,400,0,0,1", true, -5, 10, 20, 280, 390, 0, 0},  // closed, state kept
      {"0,10,20,300,400,0,0,1", false, 0, 10, 20, 280, 390, 0, 0},
      // bottom above top, right left of left
      {"1,10,300,20,400,0,0,1", true, 1, U, U, U, U, 0, 0},
      {"1,500,20,300,400,0,0,1", true, 1, U, U, U, U, 0, 0},
      // missing fields: bottom and right count 0, the flags keep 1
      {"2", true, 2, U, U, U, U, 1, 1},
      {"5,10,20", true, 5, U, U, U, U, 1, 1},
      // a window not open is stored without area: opened again it must not get
      // a size nobody can see
      {"1,0,0,0,0", true, 1, U, U, U, U, 1, 1},
      {"0,0,0,0,0,1,1,1", false, 0, U, U, U, U, 1, 1},
      {"1,10,20,20,400,0,0,1", true, 1, U, U, U, U, 0, 0},
      // an unset corner never makes a size out of a wrapped difference
      {"1,-2147483648,20,300,-1,0,0,1", true, 1, U, U, U, U, 0, 0},
      {"1,10,20,300,2147483647,0,0,1", true, 1, 10, 20, 280, 2147483637, 0, 0},
      // reading stops at the first field that is no number
      {"4,x,20,300,400", true, 4, U, U, U, U, 1, 1},
  };
  for (const Case& c : cases) {
    Store(c.text);
    const Outs o = Read();
    EXPECT_EQ(o.result, c.result) << c.text;
    EXPECT_EQ(o.show, c.show) << c.text;
    EXPECT_EQ(o.left, c.left) << c.text;
    EXPECT_EQ(o.top, c.top) << c.text;
    EXPECT_EQ(o.height, c.height) << c.text;
    EXPECT_EQ(o.width, c.width) << c.text;
    EXPECT_EQ(o.flag1, c.flag1) << c.text;
    EXPECT_EQ(o.flag2, c.flag2) << c.text;
  }
}

TEST_F(WindowPlacementTest, AMissingPlacementGivesTheDefaultsAndFalse) {
  const Outs o = Read();
  EXPECT_FALSE(o.result);
  EXPECT_EQ(o.show, 1);
  EXPECT_EQ(o.left, U);
  EXPECT_EQ(o.width, U);
  EXPECT_EQ(o.flag1, 1);
  Store("1,10,20,300,400,0,0,1");
  EXPECT_TRUE(ReadWindowPlacement(kValueText, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr));
}

TEST_F(WindowPlacementTest, ScreenRectanglesAreMadeRelativeToTheMdiClient) {
  QWidget client;
  client.setGeometry(100, 50, 600, 400);
  SetMdiClientWindowSource([&client] { return HWND(&client); });
  const QPoint origin = client.mapToGlobal(QPoint(0, 0));

  struct Case {
    std::string text;
    std::int32_t left, top, height, width;
  };
  const auto at = [&](int l, int t, int b, int r, int clientFlag) {
    return std::to_string(1) + "," + std::to_string(l) + "," + std::to_string(t) + "," +
           std::to_string(b) + "," + std::to_string(r) + ",0,0," + std::to_string(clientFlag);
  };
  const Case cases[] = {
      {at(origin.x() + 50, origin.y() + 30, origin.y() + 330, origin.x() + 400, 0), 50, 30, 300, 350},
      // above and left of the client: the corner stops at 0
      {at(origin.x() - 20, origin.y() - 10, origin.y() + 100, origin.x() + 200, 0), 0, 0, 100, 200},
      // already relative: left alone
      {at(50, 30, 330, 400, 1), 50, 30, 300, 350},
      // the 16-bit "no position" is never moved
      {"1,-32768,-32768,100,100,0,0,0", -32768, -32768, 32868, 32868},
  };
  for (const Case& c : cases) {
    Store(c.text.c_str());
    const Outs o = Read();
    EXPECT_EQ(o.left, c.left) << c.text;
    EXPECT_EQ(o.top, c.top) << c.text;
    EXPECT_EQ(o.height, c.height) << c.text;
    EXPECT_EQ(o.width, c.width) << c.text;
  }
}

TEST_F(WindowPlacementTest, APrefixedPlacementIsReadFromItsOwnSubKey) {
  Store("1,10,20,300,400,0,0,1");
  Store("2,1,2,3,4,0,0,1", "Personal ");
  std::int32_t show = 0;
  std::int32_t height = 0;
  EXPECT_TRUE(ReadPrefixedWindowPlacement(kValueText, &show, nullptr, nullptr, &height, nullptr,
                                          nullptr, nullptr, "Personal "));
  EXPECT_EQ(show, 2);
  EXPECT_EQ(height, 1);
}

}  // namespace
