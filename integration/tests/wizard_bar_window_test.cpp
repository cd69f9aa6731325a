// The wizard bar's window over seven wizards of the test: the arrows move the
// six buttons' titles through the list, More opens the detail panel that follows
// the focused button, the bar docks at the bottom right of the screen, and
// Wizard Options switches a wizard off. Without any wizard file there is no bar.

#include "core/fields/owner_draw_control.h"
#include "core/file_paths.h"
#include "core/main_frame_seams.h"
#include "data/file_table.h"
#include "folders/folder_directory.h"
#include "integration/tests/entry_folder_fixture.h"
#include "platform/ui/dialog_builder.h"
#include "integration/wizard_bar.h"
#include "integration/wizard_bar_window.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "platform/registry/registry.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace {

using integration_test::AcmeRowViewTest;

// Runs a real wizard bar window over seven copies of the test library and checks what the user
// would see: titles, detail texts, pictures, colours and geometry. SetUp points the registry, the
// open folder and the program's Wizards folder at the test's own files, so that the first Open in
// a test reads exactly those. Tests send commands to the bar's controls and read the result back
// through the bar or its widgets. The registry folder, the folder state, the wizard list and the
// current bar belong to the whole process, so TearDown has to put them back before the next test.
class WizardBarWindowTest : public AcmeRowViewTest {
 protected:
  void SetUp() override {
    AcmeRowViewTest::SetUp();
    // A failed ASSERT in the base's SetUp returns only from that function, so the failure has to
    // be asked for here before building on a half-made fixture.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(root_.isValid());
    // Startup and Docking are written to the registry by Wizard Options. A folder under root_
    // keeps them out of the user's registry and gives each test an empty start.
    SetRegistryFolder(root_.filePath("registry"));
    program_ = QString::fromStdString(ProgramWizardsFolder());
    ASSERT_TRUE(QDir().mkpath(program_));
    // Seven is one more than the six buttons, so the list can stand at two places only: wizards 1
    // to 6, or 2 to 7. The number in the file name comes back in the title, Order3Wiz.so as
    // "Wizard 3".
    for (int n = 1; n <= 7; ++n) {
      const QString path = program_ + QString("/Order%1Wiz.so").arg(n);
      // QFile::copy does not overwrite, so a file left by a run that was broken off would make the
      // next line fail.
      QFile::remove(path);
      ASSERT_TRUE(QFile::copy(CRV_TEST_WIZARD, path));
      made_.push_back(path);
    }
    SetCurrentFolderPath(root_.filePath("folder/Contacts").toStdString().c_str());
    FolderIsOpen = 1;
    // The list is shared by the process and may still stand for an earlier test's folders; it has
    // to count as stale before a bar opens.
    InvalidateWizardList();
    module_ = SetDialogResourceModule(GetResourceModule());
    // The Wizard Options test needs its modal dialog to come up and wait, as it does with a user
    // at the screen. The old mode is kept for TearDown.
    mode_ = SetUnattendedMode(UnattendedMode::kOff);
  }
  // The order matters. The bar closes first, and a round of events lets its window go while the
  // list and the files still exist. Then the files go, and loading from no folder drops the
  // entries that pointed at them. The registry folder is reset last of the shared state, before
  // root_ deletes its directory with the fixture.
  void TearDown() override {
    WizardBarWindow::CloseCurrent();
    QCoreApplication::processEvents();
    SetUnattendedMode(mode_);
    SetDialogResourceModule(module_);
    for (const QString& path : made_) {
      QFile::remove(path);
      // A wizard that was switched off carries a trailing underscore, so a test may have left the
      // file under either name; removing a name that is not there does no harm.
      QFile::remove(path + "_");
    }
    MainWizardList().Load("", "");
    InvalidateWizardList();
    FolderIsOpen = 0;
    SetCurrentFolderPath("");
    SetRegistryFolder(QString());
    AcmeRowViewTest::TearDown();
  }
  // Asks each button, also those past the end of the list, so the result has kWizardButtonCount
  // entries even for a bar with no wizards.
  static std::vector<std::string> Titles(const WizardBarWindow& bar) {
    std::vector<std::string> titles;
    for (int i = 0; i < kWizardButtonCount; ++i) titles.push_back(bar.ButtonTitle(i));
    return titles;
  }
  // The titles expected when the wizard with number first is on the top button: Numbered(2) gives
  // "Wizard 2" to "Wizard 7" for six buttons.
  static std::vector<std::string> Numbered(int first) {
    std::vector<std::string> titles;
    for (int n = first; n < first + kWizardButtonCount; ++n) titles.push_back("Wizard " + std::to_string(n));
    return titles;
  }
  // Sends the dialog the button's command instead of a mouse click, so whether the button is
  // enabled has to be checked separately with Enabled.
  static void Press(HWND dialog, int id) { SendCommand(dialog, id, BN_CLICKED, GetDlgItem(dialog, id)); }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }
  // isVisible is true only when the parents are visible too, so a control on a hidden bar counts
  // as not shown. A control without a widget counts as not shown as well.
  static bool Shown(HWND dialog, int id) {
    const QWidget* w = GetDlgItem(dialog, id).widget();
    return w && w->isVisible();
  }

  QTemporaryDir root_;
  QString program_;
  // In the order of the numbers, counted from zero: made_[0] is Order1Wiz.so.
  std::vector<QString> made_;
  const ResourceModule* module_ = nullptr;
  UnattendedMode mode_{};
};

TEST_F(WizardBarWindowTest, TheArrowsMoveTheTitlesThroughTheList) {
  WizardBarWindow* bar = WizardBarWindow::Open(HWND(frame_.get()));
  ASSERT_NE(bar, nullptr);
  const HWND d = bar->Handle();
  EXPECT_EQ(Titles(*bar), Numbered(1));
  EXPECT_TRUE(Shown(d, kWizardUpArrow) && Shown(d, kWizardDownArrow)) << "seven wizards: arrows";
  EXPECT_FALSE(Enabled(d, kWizardUpArrow));
  EXPECT_TRUE(Enabled(d, kWizardDownArrow));

  // One step takes the list from 1 to 6 to its last place, 2 to 7, so Down goes grey and Up comes
  // alive.
  Press(d, kWizardDownArrow);
  EXPECT_EQ(Titles(*bar), Numbered(2));
  EXPECT_FALSE(Enabled(d, kWizardDownArrow)) << "the last wizard is shown";
  EXPECT_TRUE(Enabled(d, kWizardUpArrow));
  // At the end the list cannot move further, and Scroll reports that with false.
  EXPECT_FALSE(bar->Scroll(1));

  Press(d, kWizardUpArrow);
  EXPECT_EQ(Titles(*bar), Numbered(1));
  EXPECT_FALSE(Enabled(d, kWizardUpArrow));

  // Down on the last button and Up on the first move the list.
  auto key = [&](int button, int which) {
    // sendEvent delivers at once and does not take the event over, so it may live on the stack and
    // the titles can be read right after.
    QKeyEvent press(QEvent::KeyPress, which, Qt::NoModifier);
    QCoreApplication::sendEvent(GetDlgItem(d, kFirstWizardButton + button).widget(), &press);
  };
  key(kWizardButtonCount - 1, Qt::Key_Down);
  EXPECT_EQ(Titles(*bar), Numbered(2));
  key(0, Qt::Key_Up);
  EXPECT_EQ(Titles(*bar), Numbered(1));
  EXPECT_EQ(WizardBarWindow::Open(HWND(frame_.get())), bar) << "an open bar stays as it is";
}

TEST_F(WizardBarWindowTest, MoreOpensTheDetailsThatFollowTheFocusedButton) {
  WizardBarWindow* bar = WizardBarWindow::Open(HWND(frame_.get()));
  ASSERT_NE(bar, nullptr);
  const HWND d = bar->Handle();
  QWidget* window = d.widget();
  EXPECT_FALSE(bar->Expanded()) << "the bar starts collapsed";
  const int collapsed = window->width();
  // The second button. While the bar is collapsed the request must leave the panel's title empty,
  // so nothing stale shows when More opens it.
  bar->ShowFocusedDescription(kFirstWizardButton + 1);
  EXPECT_EQ(GetDlgItemText(d, kWizardTitleText), "") << "nothing shows while collapsed";

  Press(d, kWizardMoreButton);
  EXPECT_TRUE(bar->Expanded());
  EXPECT_GT(window->width(), collapsed);
  EXPECT_EQ(GetDlgItemText(d, kWizardMoreButton), "<<Less");
  EXPECT_EQ(GetDlgItemText(d, kWizardTitleText), "Wizard Options:") << "the general texts first";
  bar->ShowFocusedDescription(kFirstWizardButton + 1);
  EXPECT_EQ(GetDlgItemText(d, kWizardTitleText), "Wizard 2:");
  EXPECT_EQ(GetDlgItemText(d, kWizardDescriptionText), "Reads the current entry.");
  // After one step the second button stands for the third wizard, 1 + 1 counted from zero. The
  // description must go by the list's place and not by the button's number alone.
  bar->Scroll(1);
  bar->ShowFocusedDescription(kFirstWizardButton + 1);
  EXPECT_EQ(GetDlgItemText(d, kWizardTitleText), "Wizard 3:") << "the button's wizard after scrolling";

  Press(d, kWizardMoreButton);
  EXPECT_FALSE(bar->Expanded());
  // Less has to give back exactly the width the bar started with, or it would grow with each round
  // of More and Less.
  EXPECT_EQ(window->width(), collapsed);
  EXPECT_EQ(GetDlgItemText(d, kWizardMoreButton), "More >>");
}

TEST_F(WizardBarWindowTest, TheBarDocksAtTheBottomRightAndCloses) {
  WizardBarWindow* bar = WizardBarWindow::Open(HWND(frame_.get()));
  ASSERT_NE(bar, nullptr);
  QWidget* window = bar->Handle().widget();
  bar->SetDocking(1);
  const QRect screen = window->screen()->availableGeometry();
  // The bar keeps a scroll bar's width from both screen edges. The style gives that width, so the
  // test asks it instead of holding a number.
  const int margin = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const QRect placed = window->frameGeometry();
  // QRect::right() is the last pixel inside, one less than the edge. On a screen 1920 wide with a
  // margin of 16, the bar's edge is at 1904 and its right() is 1903.
  EXPECT_EQ(placed.right() + 1, screen.right() + 1 - margin);
  EXPECT_EQ(placed.bottom() + 1, screen.bottom() + 1 - margin);

  Press(bar->Handle(), IDCANCEL);
  // Closing finishes in the event loop, so Current is asked only after a round of events.
  QCoreApplication::processEvents();
  EXPECT_EQ(WizardBarWindow::Current(), nullptr);
}

// Regression: a closed bar's window waits a round of events to go, and a change
// of the program's active state in that round reached the bar already deleted.
TEST_F(WizardBarWindowTest, AClosedBarHearsNoMoreOfTheProgramsState) {
  ASSERT_NE(WizardBarWindow::Open(HWND(frame_.get())), nullptr);
  // No events are processed from here to the end of the test, so the closed window is still
  // waiting to be deleted when the two signals arrive.
  WizardBarWindow::CloseCurrent();
  // Emitted by hand, because a test cannot count on the desktop to change the program's state.
  // Handlers connected directly have run by the time emit returns.
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(WizardBarWindow::Current(), nullptr);
}

TEST_F(WizardBarWindowTest, WithoutAnyWizardFileThereIsNoBar) {
  for (const QString& path : made_) QFile::remove(path);
  EXPECT_FALSE(WizardFilesPresent());
  // The fixture collects the message boxes; emptying the collection makes the count below that of
  // this Open alone.
  boxes_.clear();
  EXPECT_EQ(WizardBarWindow::Open(HWND(frame_.get())), nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  // rfind with start 0 finds the text only at the very beginning, so this checks the opening
  // sentence and leaves the rest of the message free.
  EXPECT_EQ(boxes_[0].text.rfind("There are no Corvantix Wizards installed.", 0), 0u) << boxes_[0].text;

  // A switched-off wizard alone still opens a bar, without buttons.
  ASSERT_TRUE(QFile::copy(CRV_TEST_WIZARD, made_[0] + "_"));
  WizardBarWindow* bar = WizardBarWindow::Open(HWND(frame_.get()));
  ASSERT_NE(bar, nullptr);
  // As many empty strings as there are buttons: the switched-off wizard lets the bar open but
  // takes no button.
  EXPECT_EQ(Titles(*bar), std::vector<std::string>(kWizardButtonCount));
  EXPECT_FALSE(Shown(bar->Handle(), kWizardUpArrow));

  // A wizard of the open folder's own counts as well (a folder change keeps the bar).
  ASSERT_TRUE(QFile::remove(made_[0] + "_"));
  EXPECT_FALSE(WizardFilesPresent());
  // This folder is derived from the current folder path that SetUp put under root_, so it need not
  // exist yet.
  const QString shared = QString::fromStdString(OpenFolderWizardsFolder());
  ASSERT_TRUE(QDir().mkpath(shared));
  ASSERT_TRUE(QFile::copy(CRV_TEST_WIZARD, shared + "/SharedWiz.so"));
  EXPECT_TRUE(WizardFilesPresent());
  QFile::remove(shared + "/SharedWiz.so");
}

TEST_F(WizardBarWindowTest, WizardOptionsSwitchesAWizardOffAndTheBarFollows) {
  WizardBarWindow* bar = WizardBarWindow::Open(HWND(frame_.get()));
  ASSERT_NE(bar, nullptr);
  bool balloon = false;
  // Pressing Wizard Options below does not return until its modal dialog ends. The work inside the
  // dialog is therefore queued beforehand and runs in the dialog's own event loop.
  QTimer::singleShot(10, [&balloon] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    const HWND d(dialog);
    auto* list = qobject_cast<QListWidget*>(GetDlgItem(d, 1001).widget());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 7);
    // Description shows the current wizard's balloon; Escape takes it away.
    SendCommand(d, 1015, BN_CLICKED, GetDlgItem(d, 1015));
    // The balloon is a child dialog of the options dialog, which is how it is found here; exactly
    // one may be open.
    const QList<QDialog*> balloons = dialog->findChildren<QDialog*>();
    ASSERT_EQ(balloons.size(), 1);
    const HWND b(balloons[0]);
    // Id 1015 is the Description button in the options dialog but the description text in the
    // balloon. The flag also proves to the checks after the dialog that this code was reached.
    balloon = GetDlgItemText(b, 1060) == "Wizard 1" && GetDlgItemText(b, 1015) == "Reads the current entry." &&
              QString::fromStdString(GetDlgItemText(b, 1263)).endsWith("/Order1Wiz.so");
    SendCommand(b, IDCANCEL, BN_CLICKED, HWND());
    // The balloon may be destroyed at once or only hidden for now; either counts as gone.
    EXPECT_FALSE(IsWindow(b) && b.widget()->isVisible()) << "the balloon went";
    list->item(0)->setCheckState(Qt::Unchecked);
    // CheckDlgButton changes just the button it names, so 1003 is cleared explicitly. With these
    // settings the bar must end with Docking and Startup both at 1.
    CheckDlgButton(d, 1004, BST_CHECKED);
    CheckDlgButton(d, 1003, 0);
    CheckDlgButton(d, 1002, BST_CHECKED);
    SendCommand(d, IDOK, BN_CLICKED, GetDlgItem(d, IDOK));
  });
  Press(bar->Handle(), kWizardOptionsButton);
  EXPECT_TRUE(balloon) << "the current wizard's title, description and place";
  EXPECT_TRUE(QFile::exists(made_[0] + "_")) << "switched off by its name";
  EXPECT_EQ(Titles(*bar), Numbered(2)) << "six wizards left";
  // Six wizards fit on six buttons, so there is nothing left to scroll and the arrows go.
  EXPECT_FALSE(Shown(bar->Handle(), kWizardUpArrow));
  EXPECT_EQ(bar->Docking(), 1);
  // The default is 0, so a value that was not written would fail here and on the next line.
  EXPECT_EQ(ReadRegistryDword(kUserScope, "Wizards", "Startup", 0), 1);
  EXPECT_EQ(ReadRegistryDword(kUserScope, "Wizards", "Docking", 0), 1);
}

// The detail panel shows the picture beside a wizard's library, and the bar's
// own picture for a wizard whose picture is missing and for the general texts.
TEST_F(WizardBarWindowTest, TheDetailPanelShowsTheWizardsPictureElseTheBarsOwn) {
  WizardBarWindow* bar = WizardBarWindow::Open(HWND(frame_.get()));
  ASSERT_NE(bar, nullptr);
  const HWND d = bar->Handle();
  Press(d, kWizardMoreButton);
  auto* label = qobject_cast<QLabel*>(GetDlgItem(d, kWizardPicture).widget());
  ASSERT_NE(label, nullptr);
  // Comparing two QImages also compares their formats, so both sides are brought to ARGB32;
  // otherwise equal pictures could count as different.
  auto shown = [&] { return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32); };
  // Takes the expected picture the same way through a pixmap and the label's size, so both sides
  // share the scaling. A picture of 30 by 20 would become 60 by 40 in a label of 60 by 60.
  auto asShown = [&](const QImage& image) {
    return QPixmap::fromImage(image).scaled(label->size(), Qt::KeepAspectRatio).toImage().convertToFormat(QImage::Format_ARGB32);
  };
  HBITMAP own = LoadBitmap(nullptr, ResourceId(370));
  ASSERT_NE(own, nullptr) << "the bar's own picture is a bitmap of the resource module";
  const QImage barPicture = asShown(own->image);
  // The bitmap belongs to the test, and barPicture was made from it before this point.
  DeleteObject(own);
  // The test wizard names "test.bmp" as its picture.
  QImage wizardPicture(30, 20, QImage::Format_RGB32);
  wizardPicture.fill(qRgb(10, 120, 30));
  // The seven wizards are copies of one library and name the same picture, so this single file
  // decides what each of them shows.
  const QString file = program_ + "/test.bmp";
  enum File { kNoFile, kPicture, kNoPicture };
  struct Case {
    const char* what;
    int control;
    File file;
    QImage expected;
  } cases[] = {{"the general texts", kWizardOptionsButton, kNoFile, barPicture},
               {"a wizard whose picture is missing", kFirstWizardButton, kNoFile, barPicture},
               {"a wizard with its picture", kFirstWizardButton, kPicture, asShown(wizardPicture)},
               {"a picture file that is no picture", kFirstWizardButton + 1, kNoPicture, barPicture}};
  // The first button is described once without the file and once with it, so the panel must look
  // for the picture each time instead of keeping its first answer.
  for (const Case& c : cases) {
    // Takes away what the case before left, so that a case with kNoFile really has no file.
    QFile::remove(file);
    if (c.file == kPicture) {
      ASSERT_TRUE(wizardPicture.save(file, "BMP"));
    }
    if (c.file == kNoPicture) {
      QFile junk(file);
      ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
      junk.write("not a bitmap");
    }
    bar->ShowFocusedDescription(c.control);
    // Two null images compare equal, so an empty label has to be ruled out on its own.
    EXPECT_FALSE(label->pixmap().isNull()) << c.what;
    EXPECT_EQ(shown(), c.expected) << c.what;
  }
  QFile::remove(file);
}

// The wizard buttons, Close, More and Wizard Options are drawn on the bar's
// colour (by the screen's depth) with the text they stand for, also after the
// list moves; the bar's corners are rounded in both sizes.
TEST_F(WizardBarWindowTest, TheButtonsAreDrawnOnTheBarsColourWithTheirTitles) {
  WizardBarWindow* bar = WizardBarWindow::Open(HWND(frame_.get()));
  ASSERT_NE(bar, nullptr);
  const HWND d = bar->Handle();
  QWidget* window = d.widget();
  EXPECT_EQ(bar->Background(), LitPanelColour(window->screen()->depth()));
  EXPECT_EQ(window->palette().window().color(), ToQColor(bar->Background()));
  // The first and the last wizard button stand for the six. The cast on IDCANCEL gives the braced
  // list a single type, which the loop needs.
  for (int id : {kFirstWizardButton, kFirstWizardButton + 5, int(IDCANCEL), kWizardMoreButton, kWizardOptionsButton}) {
    const OwnerDrawControl* button = bar->Button(id);
    ASSERT_NE(button, nullptr) << id;
    // The corner pixel gets its alpha bits set before the comparison because QColor::rgb() is
    // opaque; only the colour counts.
    const QImage idle = button->GetImage(BitmapButton::kIdle)->image;
    // Outside the rounded panel the bar's colour shows.
    EXPECT_EQ(idle.pixel(0, 0) | 0xFF000000u, ToQColor(bar->Background()).rgb()) << id;
  }

  // Reads the text each button draws, which is apart from the title that ButtonTitle reports; both
  // have to follow the list.
  auto captions = [&] {
    std::vector<std::string> all;
    for (int i = 0; i < kWizardButtonCount; ++i) all.push_back(bar->Button(kFirstWizardButton + i)->Caption());
    return all;
  };
  EXPECT_EQ(captions(), Numbered(1));
  Press(d, kWizardDownArrow);
  EXPECT_EQ(captions(), Numbered(2)) << "the pictures follow the list";
  EXPECT_EQ(bar->Button(IDCANCEL)->Caption(), "Close");
  EXPECT_EQ(bar->Button(kWizardMoreButton)->Caption(), "More >>");

  // Collapsed comes first and More is pressed once, so the bar is still expanded for the last
  // check of the test.
  for (bool expanded : {false, true}) {
    if (expanded) Press(d, kWizardMoreButton);
    const QRegion mask = window->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0))) << expanded;
    EXPECT_FALSE(mask.contains(QPoint(window->width() - 1, window->height() - 1))) << expanded;
    EXPECT_TRUE(mask.contains(QPoint(window->width() / 2, window->height() / 2))) << expanded;
    // The mask must reach across the whole window. One left over from the collapsed size would
    // pass at the top left corner but be too narrow here.
    EXPECT_EQ(mask.boundingRect().width(), window->width()) << expanded;
  }
  EXPECT_EQ(bar->Button(kWizardMoreButton)->Caption(), "<<Less");
}

}  // namespace

namespace {

// The scroll arrows show a picture of the resource module for each look of an
// owner-drawn control, and take its size; the picture button shows the bar's own
// picture from the start.
TEST_F(WizardBarWindowTest, TheArrowsWearTheirPictureForEachLookAndThePictureButtonTheBarsOwn) {
  WizardBarWindow* bar = WizardBarWindow::Open(HWND(frame_.get()));
  ASSERT_NE(bar, nullptr);
  const HWND d = bar->Handle();
  const struct {
    int id;
    // The place in the array is the look number handed to GetImage, so the order must match the
    // control's.
    int pictures[4];  // idle, pressed, focused, disabled
  } arrows[] = {{kWizardUpArrow, {269, 274, 270, 273}}, {kWizardDownArrow, {263, 272, 262, 268}}};
  // Copies the image out before the bitmap is deleted. A missing resource gives a null image,
  // which the size check turns into a plain failure.
  auto picture = [](int number) {
    HBITMAP bitmap = LoadBitmap(nullptr, ResourceId(static_cast<uint32_t>(number)));
    if (!bitmap) return QImage();
    QImage image = bitmap->image;
    DeleteObject(bitmap);
    return image;
  };
  for (const auto& arrow : arrows) {
    const OwnerDrawControl* button = bar->Button(arrow.id);
    ASSERT_NE(button, nullptr) << arrow.id;
    for (int look = 0; look < 4; ++look) {
      SCOPED_TRACE(arrow.pictures[look]);
      const QImage expected = picture(arrow.pictures[look]);
      ASSERT_EQ(expected.size(), QSize(18, 16));
      ASSERT_NE(button->GetImage(look), nullptr);
      EXPECT_EQ(button->GetImage(look)->image, expected);
    }
    EXPECT_EQ(GetDlgItem(d, arrow.id).widget()->size(), QSize(18, 16)) << arrow.id;
    // Compares the six pairs of the four looks. If two pictures were the same, a button showing
    // the wrong look could pass the checks above.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < i; ++j) EXPECT_NE(picture(arrow.pictures[i]), picture(arrow.pictures[j]));
  }
  EXPECT_NE(picture(269), picture(263)) << "Up and Down differ";

  auto* label = qobject_cast<QLabel*>(GetDlgItem(d, kWizardPicture).widget());
  ASSERT_NE(label, nullptr);
  const QImage own = picture(370);
  ASSERT_FALSE(own.isNull());
  EXPECT_EQ(label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
            QPixmap::fromImage(own).scaled(label->size(), Qt::KeepAspectRatio).toImage().convertToFormat(QImage::Format_ARGB32));
}

}  // namespace
