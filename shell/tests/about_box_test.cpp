// The About box: its links open only web and mail addresses, and the credit texts
// open the credits on every third click.

#include "shell/tests/shell_fixture.h"

#include "core/programs.h"
#include "platform/ui/window_messages.h"
#include "shell/about_box.h"
#include "shell/own_text.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

// One label and the address that must reach the opener for it.
struct LinkCase {
  const char* label;
  const char* opened;  // null: nothing is opened
};

// A bare mail address gains the mailto scheme, while web addresses pass unchanged. File and script
// addresses, plain paths and the empty label must be refused without the opener being called.
TEST(AboutLinkTest, OnlyWebAndMailAddressesOpen) {
  const LinkCase cases[] = {
      {"https://www.corvantix.example/", "https://www.corvantix.example/"},
      {"http://corvantix.example/help", "http://corvantix.example/help"},
      {"sales@corvantix.example", "mailto:sales@corvantix.example"},
      {"mailto:support@corvantix.example", "mailto:support@corvantix.example"},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"C:\\Windows\\notepad.exe", nullptr},
      {"/bin/sh", nullptr},
      {"", nullptr},
  };
  std::vector<std::string> opened;
  // Stands in for the real opener, so the test records addresses and launches nothing.
  const UrlOpener previous = SetUrlOpener([&opened](const QUrl& address) {
    opened.push_back(address.toString().toStdString());
    return true;
  });
  for (const LinkCase& c : cases) {
    opened.clear();
    EXPECT_EQ(OpenLinkLabel(c.label), c.opened != nullptr) << c.label;
    if (c.opened) {
      // Stops the test before opened[0] is read from an empty list.
      ASSERT_EQ(opened.size(), 1u) << c.label;
      EXPECT_EQ(opened[0], c.opened);
    } else {
      EXPECT_TRUE(opened.empty()) << c.label;
    }
  }
  SetUrlOpener(previous);
}

class AboutBoxTest : public ShellFixture {
 protected:
  // A click on a text of the dialog as the mouse gives it.
  static void ClickLabel(AboutDialog& dialog, int id) {
    QWidget* label = dialog.GetDlgItem(id).widget();
    ASSERT_NE(label, nullptr) << id;
    const QPointF at(2, 2);
    // Events are sent directly, so the dialog has handled the click when this returns. On release
    // the left button is no longer among those held.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent click(type, at, label->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(label, &click);
    }
  }
};

TEST_F(AboutBoxTest, EveryThirdCreditClickOpensTheCredits) {
  ASSERT_TRUE(Start());
  int credits = 0;
  const CreditsRunner previous = SetCreditsRunner([&credits](QWidget*) { ++credits; });
  AboutDialog dialog(nullptr);
  ASSERT_TRUE(dialog.Create()) << dialog.LastError();
  EXPECT_EQ(GetDlgItemText(dialog.GetSafeHwnd(), 1229), "");
  // Drops boxes recorded before the clicks, so that the count below covers the clicks alone.
  boxes_.clear();
  // The clicks switch between two texts, yet the third and sixth open the credits: both texts
  // share one count.
  const int clicks[] = {1241, 1265, 1241, 1265, 1265, 1241};
  const int creditsAfter[] = {0, 0, 1, 1, 1, 2};
  for (std::size_t i = 0; i < std::size(clicks); ++i) {
    ClickLabel(dialog, clicks[i]);
    EXPECT_EQ(credits, creditsAfter[i]) << "after click " << i + 1;
  }
  // Six clicks less the two that opened the credits leave four message boxes.
  ASSERT_EQ(boxes_.size(), 4u) << BoxTexts();
  std::string ownText;
  ASSERT_EQ(LoadOwnString(ownText, kAboutClickText), 1);
  EXPECT_EQ(boxes_[0].text, ownText);
  EXPECT_EQ(boxes_[0].caption, "Corvantix");
  SetCreditsRunner(previous);
}

// An unknown id returns 0 and keeps the string, so a caller's earlier value survives.
TEST_F(AboutBoxTest, OwnTextMissingLeavesTheTextAlone) {
  ASSERT_TRUE(Start());
  std::string text = "unchanged";
  EXPECT_EQ(LoadOwnString(text, 65000), 0);
  EXPECT_EQ(text, "unchanged");
}

}  // namespace
