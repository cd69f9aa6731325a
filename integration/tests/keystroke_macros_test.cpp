// Keystroke macros: the recorder notes keys with the widget they reached, never
// in a password field, and plays them into the same widget; a message box pauses
// playing; a stored macro comes back byte for byte and only to whom may see it.

#include "data/saved_lists.h"
#include "framework/data_window_operations.h"
#include "integration/macro_command.h"
#include "integration/macro_recorder.h"
#include "integration/macro_store.h"
#include "integration/tests/entry_folder_fixture.h"
#include "core/busy_windows.h"
#include "core/main_frame_seams.h"
#include "platform/ui/frames.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_bracket.h"
#include "core/text_store.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/window_messages.h"

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <new>

namespace {

// A window with a plain field and a password field.
struct Form {
  Form() {
    window.setObjectName("MacroForm");
    auto* layout = new QVBoxLayout(&window);
    field = new QLineEdit(&window);
    field->setObjectName("Name");
    secret = new QLineEdit(&window);
    secret->setObjectName("Password");
    secret->setEchoMode(QLineEdit::Password);
    layout->addWidget(field);
    layout->addWidget(secret);
    window.show();
  }
  static void Type(QWidget* target, const QString& text) {
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(target, &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(target, &release);
    }
  }
  QWidget window;
  QLineEdit* field;
  QLineEdit* secret;
};

// Lets a macro play to its end (bounded: a macro that cannot go on fails the
// test rather than hang it).
void PlayThrough(const MacroRecorder& recorder) {
  for (int i = 0; i < 500 && recorder.Playing(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(MacroRecorderTest, APlayedRecordingTypesTheSameTextAndNoPassword) {
  Form form;
  MacroRecorder recorder;
  recorder.StartRecording(kMacroKeysOnly);
  Form::Type(form.field, "Hello");
  form.secret->setFocus();
  Form::Type(form.secret, "s3cret");
  const QByteArray recording = recorder.StopRecording();
  EXPECT_EQ(MacroRecorder::EventCount(recording), 10) << "five presses and releases, none in the password field";
  QByteArray passwordPath;  // as the recording writes texts: 16-bit, high byte first
  for (char c : QByteArray("Password")) passwordPath.append('\0').append(c);
  QByteArray namePath;
  for (char c : QByteArray("Name")) namePath.append('\0').append(c);
  EXPECT_TRUE(recording.contains(namePath));
  EXPECT_FALSE(recording.contains(passwordPath)) << "nothing reached the password field";
  EXPECT_EQ(form.field->text(), "Hello");

  form.field->clear();
  form.secret->clear();
  ASSERT_TRUE(recorder.Play(recording, 2, kMacroPlayAtOnce));
  PlayThrough(recorder);
  EXPECT_FALSE(recorder.Playing());
  EXPECT_EQ(form.field->text(), "HelloHello") << "into the same field, twice";
  EXPECT_TRUE(form.secret->text().isEmpty());

  // The platform makes each input event in the same place: a new event where the
  // last one was is still a new one, while one passed on to the parent is not.
  QKeyEvent* delivered = nullptr;
  alignas(QKeyEvent) unsigned char place[sizeof(QKeyEvent)];
  form.field->setFocus();
  recorder.StartRecording(kMacroKeysOnly);
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease, QEvent::KeyPress, QEvent::KeyRelease}) {
    delivered = new (place) QKeyEvent(type, Qt::Key_X, Qt::NoModifier, "x");
    QCoreApplication::sendEvent(form.field, delivered);  // ignored releases go on to the window
    delivered->~QKeyEvent();
  }
  EXPECT_EQ(MacroRecorder::EventCount(recorder.StopRecording()), 4) << "two presses and releases, each noted once";
  EXPECT_EQ(form.field->text(), "HelloHelloxx");

  // Damaged recordings are refused before anything is played.
  for (const QByteArray& bad : {QByteArray("CRVM"), QByteArray("XXXX") + recording.mid(4), recording.left(recording.size() - 3)})
    EXPECT_FALSE(recorder.Play(bad, 1, kMacroPlayAtOnce));
  EXPECT_EQ(form.field->text(), "HelloHelloxx");
}

TEST(MacroRecorderTest, AMessageBoxPausesPlayingAndResumesIt) {
  Form form;
  MacroRecorder& recorder = TheMacroRecorder();
  recorder.StartRecording(kMacroKeysOnly);
  Form::Type(form.field, "ab");
  const QByteArray recording = recorder.StopRecording();
  form.field->clear();
  const ModalBracket previous = SetModalBracket(&MacroModalBracket);
  bool pausedInBox = false;
  auto sink = SetMessageBoxAnswerSink([&](const MessageBoxRequest&) {
    // While the box waits the program runs on, but the macro does not.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    pausedInBox = recorder.Playing() && form.field->text().isEmpty();
    return IDOK;
  });
  ASSERT_TRUE(recorder.Play(recording, 1, kMacroPlayAtPace));
  MessageBox(HWND(), "Wait", "Test", MB_OK);
  EXPECT_TRUE(pausedInBox);
  for (int i = 0; i < 200 && recorder.Playing(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(recorder.Playing());
  EXPECT_EQ(form.field->text(), "ab") << "resumed after the box";

  // A busy window and a progress dialog hold a macro as a box does.
  const ProgressPause pause = [](int) {};
  SetProgressPause(pause);
  for (const bool busyWindow : {true, false}) {
    form.field->clear();
    ASSERT_TRUE(recorder.Play(recording, 1, kMacroPlayAtPace));
    if (busyWindow) BeginBusy(HWND(), nullptr, 1, 3);
    else BeginProgress(HWND(), false, 10);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(form.field->text().isEmpty()) << busyWindow;
    if (busyWindow) EndBusy(HWND());
    else EndProgress(HWND(), false);
    PlayThrough(recorder);
    EXPECT_EQ(form.field->text(), "ab") << busyWindow;
  }
  SetProgressPause(nullptr);
  SetMessageBoxAnswerSink(sink);
  SetModalBracket(previous);
}

// A row that opens on a double click, as the lists' rows do.
class DoubleClickTarget : public QWidget {
 public:
  using QWidget::QWidget;
  int opened = 0;

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override { ++opened; }
};

TEST(MacroRecorderTest, APlayedDoubleClickOpensAgainAndTheStoppingMenuClickIsLeftOut) {
  QWidget window;
  window.setObjectName("MacroClicks");
  auto* layout = new QVBoxLayout(&window);
  auto* menus = new QMenuBar(&window);
  menus->setObjectName("Menus");
  auto* row = new DoubleClickTarget(&window);
  row->setObjectName("Row");
  layout->addWidget(menus);
  layout->addWidget(row);
  window.show();
  auto click = [](QWidget* target, QEvent::Type type) {
    const QPointF at(3, 3);
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
  };
  MacroRecorder recorder;
  recorder.StartRecording(kMacroKeysAndClicks);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease})
    click(row, type);
  click(menus, QEvent::MouseButtonPress);  // the menu that gives the stop command
  const QByteArray recording = recorder.StopRecording();
  EXPECT_EQ(MacroRecorder::EventCount(recording), 4) << "the row's four mouse events, not the menu's press";
  ASSERT_EQ(row->opened, 1);
  ASSERT_TRUE(recorder.Play(recording, 1, kMacroPlayAtOnce));
  PlayThrough(recorder);
  EXPECT_EQ(row->opened, 2) << "the played double click opens the row again";
}

// A row whose double click opens a modal window with a field that Enter
// confirms, as the Address Book's rows open the entry editor.
class ModalOpener : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void(QLineEdit*)> whileOpen;  // what the user does in the window
  int opened = 0;
  QString confirmed;

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override {
    ++opened;
    QDialog editor(window());
    editor.setObjectName("Editor");
    auto* field = new QLineEdit(&editor);
    field->setObjectName("Company");
    QObject::connect(field, &QLineEdit::returnPressed, &editor, &QDialog::accept);
    // A macro that never reaches the window fails the test instead of hanging it.
    QTimer::singleShot(5000, &editor, &QDialog::reject);
    if (whileOpen) QTimer::singleShot(0, &editor, [this, field] { whileOpen(field); });
    if (editor.exec() == QDialog::Accepted) confirmed = field->text();
  }
};

// The keys recorded in a modal window reach it when the played click opens it
// again: the macro goes on inside the window's own event loop, and the status
// of playing ends with the macro.
TEST(MacroRecorderTest, APlayedClickThatOpensAModalWindowTypesIntoIt) {
  QWidget window;
  window.setObjectName("MacroList");
  auto* layout = new QVBoxLayout(&window);
  auto* row = new ModalOpener(&window);
  row->setObjectName("Row");
  layout->addWidget(row);
  window.show();
  auto click = [row](QEvent::Type type) {
    const QPointF at(3, 3);
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent event(type, at, row->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(row, &event);
  };
  auto doubleClick = [&] {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease})
      click(type);
  };
  const auto userTypes = [](QLineEdit* field) {
    Form::Type(field, "Acme");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(field, &enter);
  };
  for (int optionA : {kMacroPlayAtPace, kMacroPlayAtOnce}) {
    MacroRecorder recorder;
    int finished = 0;
    recorder.SetFinished([&] { ++finished; });
    row->whileOpen = userTypes;
    recorder.StartRecording(kMacroKeysAndClicks);
    doubleClick();
    const QByteArray recording = recorder.StopRecording();
    ASSERT_EQ(row->confirmed, "Acme");
    row->confirmed.clear();
    row->whileOpen = nullptr;

    ASSERT_TRUE(recorder.Play(recording, 1, optionA));
    PlayThrough(recorder);
    EXPECT_FALSE(recorder.Playing()) << optionA;
    EXPECT_EQ(row->confirmed, "Acme") << "typed and confirmed in the window the click opened; " << optionA;
    EXPECT_EQ(finished, 1) << optionA;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << optionA;
  }
}

class MacroStoreTest : public integration_test::EntryFolderTest {};

TEST_F(MacroStoreTest, AStoredMacroComesBackWholeToWhomMaySeeIt) {
  StoredMacro macro;
  macro.name = "Greeting";
  macro.askRepetitions = 1;
  macro.optionA = 1;
  macro.optionB = 2;
  for (int i = 0; i < 4096; ++i) macro.data.append(static_cast<char>(i % 251));
  macro.data[4095] = ' ';  // a trailing blank the record manager drops
  int number = 0;
  ASSERT_EQ(StoreMacro(macro, &number), MacroStoreResult::kStored);
  EXPECT_EQ(number, 1);
  StoredMacro loaded;
  ASSERT_TRUE(SelectMacroByName("greeting", &loaded));
  EXPECT_EQ(loaded.data, macro.data) << "two chunks of 2,048 bytes, identical";
  EXPECT_EQ(loaded.optionB, 2);
  EXPECT_EQ(loaded.askRepetitions, 1);

  StoredMacro mine = macro;
  mine.name = "Mine";
  mine.privateWord = 1;
  ASSERT_EQ(StoreMacro(mine, &number), MacroStoreResult::kStored);
  EXPECT_EQ(number, 2);
  EXPECT_FALSE(SelectMacroByName("Unknown", &loaded)) << "nothing to play";
  std::strcpy(CurrentUserId, "ANN");
  EXPECT_FALSE(SelectMacroByName("Mine", &loaded)) << "another user's private macro";
  EXPECT_EQ(ListMacros().size(), 1u);
  EXPECT_FALSE(DeleteMacro(2));
  std::strcpy(CurrentUserId, "MASTER");
  EXPECT_EQ(ListMacros().size(), 2u);
  EXPECT_TRUE(DeleteMacro(1));
  EXPECT_TRUE(DeleteMacro(2));
  EXPECT_TRUE(ListMacros().empty());

  StoredMacro empty;
  empty.name = "Empty";
  EXPECT_EQ(StoreMacro(empty), MacroStoreResult::kNotStored);
}

}  // namespace

namespace {

// The macro commands of the main frame: record, stop, store, and run by name.
TEST_F(MacroStoreTest, TheCommandsRecordStoreAndRunAMacroByName) {
  Form form;
  ASSERT_EQ(RunMacroCommandOperation(HWND(), 10172, 0), 1);
  EXPECT_TRUE(MacroRecording());
  Form::Type(form.field, "Acme");
  ASSERT_EQ(RunMacroCommandOperation(HWND(), 10172, 0), 1);
  EXPECT_FALSE(MacroRecording());
  ASSERT_TRUE(MacroInMemory());
  ASSERT_TRUE(StoreMacroInMemory("Company", 0));
  EXPECT_EQ(VisibleMacroNames(), std::vector<std::string>{"Company"});
  StopMacroRecorder(true);
  EXPECT_FALSE(MacroInMemory());

  form.field->clear();
  EXPECT_EQ(RunMacroCommandOperation(HWND(), 10219, reinterpret_cast<std::intptr_t>("Unknown")), 0);
  EXPECT_TRUE(form.field->text().isEmpty()) << "nothing played";

  // The status line says a macro plays while it does, and no longer after.
  CMDIFrameWnd frame;
  SetMainFrameWindowSource([&frame] { return HWND(&frame); });
  std::vector<std::string> states;
  MainFrameHost host;
  host.setStatusPaneText = [&](int pane, const std::string& text) {
    if (pane == 0) states.push_back(text);
    return 1;
  };
  SetMainFrameHost(host);
  ASSERT_EQ(RunMacroCommandOperation(HWND(), 10256, reinterpret_cast<std::intptr_t>("company")), 1);
  EXPECT_EQ(states, std::vector<std::string>{GetText(1074)});
  for (int i = 0; i < 200 && MacroPlaying(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(form.field->text(), "Acme") << "played from a tool-bar button";
  EXPECT_EQ(states, (std::vector<std::string>{GetText(1074), ""})) << "cleared at the end";
  SetMainFrameHost({});
  SetMainFrameWindowSource(nullptr);
  StopMacroRecorder(true);
}

}  // namespace

namespace {

int g_answer = kMacroKeep;
int Answer(std::string* name, int* privateWord) {
  *name = "Typed";
  *privateWord = 1;
  return g_answer;
}

// Stopping a recording asks what becomes of it: stored under the name given,
// kept in memory only, or discarded.
TEST_F(MacroStoreTest, StoppingARecordingStoresKeepsOrDiscardsIt) {
  Form form;
  const MacroStopQuestion previous = SetMacroStopQuestion(&Answer);
  const int wasOpen = FolderIsOpen;
  FolderIsOpen = 1;
  for (int answer : {kMacroDiscard, kMacroKeep, kMacroStore}) {
    g_answer = answer;
    ASSERT_EQ(RunMacroCommandOperation(HWND(), 10172, 0), 1);
    Form::Type(form.field, "x");
    ASSERT_EQ(RunMacroCommandOperation(HWND(), 10172, 0), 1);
    EXPECT_EQ(MacroInMemory(), answer != kMacroDiscard) << answer;
    EXPECT_EQ(VisibleMacroNames().size(), answer == kMacroStore ? 1u : 0u) << answer;
  }
  StoredMacro loaded;
  ASSERT_TRUE(SelectMacroByName("Typed", &loaded));
  EXPECT_EQ(loaded.privateWord, 1);
  StopMacroRecorder(true);
  FolderIsOpen = wasOpen;
  SetMacroStopQuestion(previous);
}

// A recording that reaches the largest storable macro stops by itself.
TEST(MacroRecorderTest, ARecordingStopsAtItsLimit) {
  Form form;
  MacroRecorder recorder;
  bool reached = false;
  recorder.SetLimit(200, [&] {
    reached = true;
    recorder.StopRecording();
  });
  recorder.StartRecording(kMacroKeysOnly);
  Form::Type(form.field, "abcdefghijklmnop");
  for (int i = 0; i < 20 && !reached; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(reached);
  EXPECT_FALSE(recorder.Recording());
}

}  // namespace

namespace {

// One action per modal dialog, run once the dialog is up.
void WhenDialogShows(std::function<void(QWidget*)> action) {
  // Each wait schedules the next itself, so nothing holds itself alive.
  QTimer::singleShot(10, [action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) action(modal);
    else WhenDialogShows(action);
  });
}

// The macro list: the last macro deleted leaves nothing to play or delete; a
// chosen macro plays.
TEST_F(MacroStoreTest, TheMacroListPlaysTheChosenMacroAndDeletesTheLast) {
  const UnattendedMode mode = SetUnattendedMode(UnattendedMode::kOff);
  const ResourceModule* module = SetDialogResourceModule(GetResourceModule());
  auto sink = SetMessageBoxAnswerSink([](const MessageBoxRequest&) { return IDOK; });
  StoredMacro macro;
  macro.name = "Only";
  Form form;
  MacroRecorder recorder;
  recorder.StartRecording(kMacroKeysOnly);
  Form::Type(form.field, "Z");
  macro.data = recorder.StopRecording();
  macro.optionA = kMacroPlayAtOnce;
  ASSERT_EQ(StoreMacro(macro), MacroStoreResult::kStored);
  form.field->clear();

  bool disabled = false;
  std::vector<std::string> said;
  SetMessageBoxAnswerSink([&](const MessageBoxRequest& r) {
    said.push_back(r.text);
    return IDOK;
  });
  WhenDialogShows([&](QWidget* dialog) {
    const HWND d(dialog);
    SendCommand(d, 105, BN_CLICKED, GetDlgItem(d, 105));
    disabled = !IsWindowEnabled(GetDlgItem(d, IDOK)) && !IsWindowEnabled(GetDlgItem(d, 105));
    SendCommand(d, IDCANCEL, BN_CLICKED, GetDlgItem(d, IDCANCEL));
  });
  EXPECT_EQ(RunMacroCommandOperation(HWND(), 33256, 0), 0);
  EXPECT_TRUE(disabled) << "the last macro deleted: OK and Delete are off; " << (said.empty() ? "" : said[0]);
  EXPECT_TRUE(ListMacros().empty());

  ASSERT_EQ(StoreMacro(macro), MacroStoreResult::kStored);
  WhenDialogShows([](QWidget* dialog) {
    const HWND d(dialog);
    SendCommand(d, IDOK, BN_CLICKED, GetDlgItem(d, IDOK));
  });
  EXPECT_EQ(RunMacroCommandOperation(HWND(), 33256, 0), 1);
  PlayThrough(TheMacroRecorder());
  EXPECT_EQ(form.field->text(), "Z") << "played from the list";
  StopMacroRecorder(true);
  SetMessageBoxAnswerSink(sink);
  SetDialogResourceModule(module);
  SetUnattendedMode(mode);
}

}  // namespace

namespace {

void Click(HWND dialog, int id) { SendCommand(dialog, id, BN_CLICKED, GetDlgItem(dialog, id)); }

// Recording asks first for the macro's name and options, which go with it into
// the store; Cancel records nothing. A macro that asks how often is asked each
// time it plays (Cancel plays nothing), and the list's Properties changes a
// stored macro's name and options.
TEST_F(MacroStoreTest, TheOptionsGoWithTheRecordingAndPropertiesChangeThem) {
  const UnattendedMode mode = SetUnattendedMode(UnattendedMode::kOff);
  const ResourceModule* module = SetDialogResourceModule(GetResourceModule());
  auto sink = SetMessageBoxAnswerSink([](const MessageBoxRequest&) { return IDOK; });
  const MacroStopQuestion previous = SetMacroStopQuestion([](std::string*, int*) { return int(kMacroStore); });
  const int wasOpen = FolderIsOpen;
  FolderIsOpen = 1;
  Form form;

  WhenDialogShows([](QWidget* dialog) { Click(HWND(dialog), IDCANCEL); });
  EXPECT_EQ(RunMacroCommandOperation(HWND(), 10172, 0), 0);
  EXPECT_FALSE(MacroRecording()) << "cancelled: nothing records";
  WhenDialogShows([](QWidget* dialog) {
    const HWND d(dialog);
    SetDlgItemText(d, 110, "Greet");
    CheckDlgButton(d, 112, BST_CHECKED);
    SendDlgItemMessage(d, 115, CB_SETCURSEL, 1);  // at once
    SendDlgItemMessage(d, 116, CB_SETCURSEL, 1);  // keys only
    Click(d, IDOK);
  });
  ASSERT_EQ(RunMacroCommandOperation(HWND(), 10172, 0), 1);
  ASSERT_TRUE(MacroRecording());
  Form::Type(form.field, "hi");
  ASSERT_EQ(RunMacroCommandOperation(HWND(), 10172, 0), 1);
  StoredMacro stored;
  ASSERT_TRUE(SelectMacroByName("Greet", &stored)) << "stored under the name given at the start";
  EXPECT_EQ(stored.askRepetitions, 1);
  EXPECT_EQ(stored.optionA, kMacroPlayAtOnce);
  EXPECT_EQ(stored.optionB, kMacroKeysOnly);

  const auto greet = reinterpret_cast<std::intptr_t>("Greet");
  for (const char* typed : {"", "0", "2"}) {
    form.field->clear();
    WhenDialogShows([typed](QWidget* dialog) {
      const HWND d(dialog);
      if (*typed) SetDlgItemText(d, 110, typed);
      Click(d, *typed ? IDOK : IDCANCEL);
    });
    EXPECT_EQ(RunMacroCommandOperation(HWND(), 10256, greet), typed[0] == '2' ? 1 : 0) << typed;
    PlayThrough(TheMacroRecorder());
    EXPECT_EQ(form.field->text(), typed[0] == '2' ? "hihi" : "") << "asked how often: " << typed;
  }

  std::string cancelText;
  WhenDialogShows([&cancelText](QWidget* list) {
    const HWND d(list);
    WhenDialogShows([](QWidget* properties) {
      const HWND p(properties);
      SetDlgItemText(p, 110, "Hello");
      CheckDlgButton(p, 112, 0);
      SendDlgItemMessage(p, 115, CB_SETCURSEL, 0);
      Click(p, IDOK);
    });
    Click(d, 104);
    cancelText = GetDlgItemText(d, IDCANCEL);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(RunMacroCommandOperation(HWND(), 33256, 0), 0);
  EXPECT_EQ(cancelText, GetText(900));
  EXPECT_EQ(VisibleMacroNames(), std::vector<std::string>{"Hello"});
  ASSERT_TRUE(SelectMacroByName("Hello", &stored));
  EXPECT_EQ(stored.askRepetitions, 0);
  EXPECT_EQ(stored.optionA, kMacroPlayAtPace);
  EXPECT_EQ(MacroRecorder::EventCount(stored.data), 4) << "the recording itself unchanged";

  StopMacroRecorder(true);
  FolderIsOpen = wasOpen;
  SetMacroStopQuestion(previous);
  SetMessageBoxAnswerSink(sink);
  SetDialogResourceModule(module);
  SetUnattendedMode(mode);
}

// Ctrl+Break is the user's way out: a recording stops with what it holds kept in
// memory, without the break itself; a playing macro stops where it is.
TEST_F(MacroStoreTest, CtrlBreakStopsRecordingAndPlaying) {
  Form form;
  std::vector<std::string> said;
  auto sink = SetMessageBoxAnswerSink([&](const MessageBoxRequest& r) {
    said.push_back(r.text);
    return IDOK;
  });
  auto pressBreak = [&] {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent key(type, Qt::Key_Pause, Qt::ControlModifier);
      QCoreApplication::sendEvent(form.field, &key);
    }
    QCoreApplication::processEvents();
  };
  ASSERT_EQ(RunMacroCommandOperation(HWND(), 10172, 0), 1);
  Form::Type(form.field, "ab");
  pressBreak();
  EXPECT_FALSE(MacroRecording());
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("Ctrl+Break"), std::string::npos) << said[0];
  EXPECT_EQ(MacroRecorder::EventCount(MacroMemory()), 4) << "the keys before the break, not the break";

  said.clear();
  form.field->clear();
  ASSERT_TRUE(TheMacroRecorder().Play(MacroMemory(), 1000, kMacroPlayAtOnce));
  QCoreApplication::processEvents();
  pressBreak();
  PlayThrough(TheMacroRecorder());
  EXPECT_FALSE(MacroPlaying());
  EXPECT_LT(form.field->text().size(), 2000) << "stopped before its end";
  EXPECT_EQ(said, std::vector<std::string>{GetText(1102)});
  StopMacroRecorder(true);
  SetMessageBoxAnswerSink(sink);
}

}  // namespace

namespace {

// The user's Pause key, pressed in a widget, and what it does once it is through.
void PressPause(QWidget* target) {
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent key(type, Qt::Key_Pause, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &key);
  }
  QCoreApplication::processEvents();
}

int g_interruptAnswer = kMacroResume;
int InterruptAnswer(std::string* name, int* privateWord) {
  *name = "Interrupted";
  *privateWord = 0;
  return g_interruptAnswer;
}

int KeepAnswer(std::string*, int*) { return kMacroKeep; }

// The status line's first pane as the main frame shows it.
struct StatusLine {
  StatusLine() {
    SetMainFrameWindowSource([this] { return HWND(&frame); });
    MainFrameHost host;
    host.setStatusPaneText = [this](int pane, const std::string& text) {
      if (pane == 0) shown = text;
      return 1;
    };
    SetMainFrameHost(host);
  }
  ~StatusLine() {
    SetMainFrameHost({});
    SetMainFrameWindowSource(nullptr);
  }
  CMDIFrameWnd frame;
  std::string shown = "(nothing)";
};

// The Pause key interrupts a recording, and each answer to the question leaves
// the recording, the macro in memory, the stored macros and the status line as
// it says; a recording left waiting notes nothing until Pause resumes it. The
// key itself is never recorded.
TEST_F(MacroStoreTest, ThePauseKeyInterruptsARecording) {
  Form form;
  StatusLine status;
  const MacroStopQuestion previousInterrupt = SetMacroInterruptQuestion(&InterruptAnswer);
  const MacroStopQuestion previousStop = SetMacroStopQuestion(&KeepAnswer);
  const int wasOpen = FolderIsOpen;
  FolderIsOpen = 1;
  struct Case {
    int answer;
    bool recording;
    bool waiting;
    std::string state;
    std::size_t stored;
    int events;  // in the macro at its end
  };
  const Case cases[] = {
      {kMacroResume, true, false, GetText(1073), 0, 10},  // "ab", "cd" and "e"
      {kMacroWait, true, true, GetText(2348), 0, 6},      // "ab" and "e"
      {kMacroDiscardAndStop, false, false, "", 0, -1},
      {kMacroStoreAndStop, false, false, "", 1, 4},
  };
  for (const Case& c : cases) {
    g_interruptAnswer = c.answer;
    ASSERT_EQ(RunMacroCommandOperation(HWND(), 10172, 0), 1);
    Form::Type(form.field, "ab");
    PressPause(form.field);
    EXPECT_EQ(MacroRecording(), c.recording) << c.answer;
    EXPECT_EQ(MacroPausedByUser(), c.waiting) << c.answer;
    EXPECT_EQ(status.shown, c.state) << c.answer;
    EXPECT_EQ(VisibleMacroNames().size(), c.stored) << c.answer;
    if (c.recording) {
      Form::Type(form.field, "cd");
      if (c.waiting) {
        PressPause(form.field);
        EXPECT_FALSE(MacroPausedByUser());
        EXPECT_EQ(status.shown, GetText(1073)) << "recording again";
      }
      Form::Type(form.field, "e");
      ASSERT_EQ(RunMacroCommandOperation(HWND(), 10172, 0), 1);
    }
    EXPECT_EQ(MacroRecorder::EventCount(MacroMemory()), c.events) << c.answer;
  }
  StoredMacro loaded;
  ASSERT_TRUE(SelectMacroByName("Interrupted", &loaded));
  EXPECT_EQ(MacroRecorder::EventCount(loaded.data), 4) << "the keys before the interruption, not the Pause key";
  StopMacroRecorder(true);
  FolderIsOpen = wasOpen;
  SetMacroStopQuestion(previousStop);
  SetMacroInterruptQuestion(previousInterrupt);
}

// The Pause key pauses a playing macro until it is pressed again; a message box
// closing meanwhile does not end the user's pause.
TEST_F(MacroStoreTest, ThePauseKeyPausesAPlayingMacro) {
  Form form;
  StatusLine status;
  ASSERT_EQ(RunMacroCommandOperation(HWND(), 10172, 0), 1);
  Form::Type(form.field, "a");
  ASSERT_EQ(RunMacroCommandOperation(HWND(), 10172, 0), 1);
  form.field->clear();
  ASSERT_TRUE(TheMacroRecorder().Play(MacroMemory(), 1000, kMacroPlayAtOnce));
  TheMacroRecorder().SetPauseKey(&MacroPauseKey);
  QCoreApplication::processEvents();
  PressPause(form.field);
  EXPECT_TRUE(MacroPausedByUser());
  EXPECT_EQ(status.shown, GetText(2725));
  const QString atPause = form.field->text();
  MacroModalBracket(true);
  MacroModalBracket(false);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(form.field->text(), atPause) << "nothing played while paused";
  EXPECT_TRUE(MacroPlaying());

  PressPause(form.field);
  EXPECT_FALSE(MacroPausedByUser());
  EXPECT_EQ(status.shown, GetText(1074));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_GT(form.field->text().size(), atPause.size()) << "playing on";
  StopMacroRecorder(true);
  EXPECT_FALSE(MacroPausedByUser());
}

// The user's keys: Ctrl+Break in each form it reaches the program, told apart
// from the Pause key alone and from other keys.
TEST(MacroRecorderTest, BreakAndPauseKeysAreToldApart) {
  struct Case {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 keySym;
    bool isBreak;
    bool isPause;
  } cases[] = {{"Ctrl with Pause", Qt::Key_Pause, Qt::ControlModifier, 0xFF13, true, false},
               {"Cancel", Qt::Key_Cancel, Qt::NoModifier, 0xFF69, true, false},
               {"the X11 Break key", 0, Qt::ControlModifier, 0xFF6B, true, false},
               {"Pause alone", Qt::Key_Pause, Qt::NoModifier, 0xFF13, false, true},
               {"Shift with Pause", Qt::Key_Pause, Qt::ShiftModifier, 0xFF13, false, true},
               {"a letter", Qt::Key_B, Qt::ControlModifier, 0x62, false, false}};
  for (const Case& c : cases) {
    const QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, 0, c.keySym, 0);
    EXPECT_EQ(MacroRecorder::IsBreak(&press), c.isBreak) << c.what;
    EXPECT_EQ(MacroRecorder::IsPauseKey(&press), c.isPause) << c.what;
  }
}

}  // namespace
