// Pasting and dropping onto the main window: what the data on offer would make,
// the Paste Object dialog's choices, the note and document it stores, and the
// effect a drop answers; and the two kinds of drop on the Address Book list kept
// apart.

#include "oledocs/paste_object.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "addressbook/windows/entry_drops.h"
#include "addressbook/windows/note_insert.h"
#include "addressbook/windows/note_rows.h"
#include "core/fields/icon_list_box.h"
#include "core/text_store.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/tests/records_fixture.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "oledocs/document_insert.h"
#include "oledocs/document_layer.h"
#include "oledocs/document_object.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/drawing_context.h"
#include "platform/ui/messages.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "tasks/tests/task_fixture.h"

namespace {

using tasks_test::ScreenDriver;

// Fixture for the paste and drop path: it opens a records folder with one test entry, E1, and
// replaces what would need a person at the screen. Rights, current entry and message answers come
// from members of the fixture, so a test changes the outcome by assigning to rights or entry and
// reads the messages shown from said.
class PasteObjectTest : public records_test::RecordsTest {
 protected:
  // Order matters: the base fixture first, then the program modules, then the dialog's module
  // file, and only after that InitOleDocuments. A failed ASSERT inside a called function returns
  // from that function alone, so HasFatalFailure is asked after both calls to stop here as well.
  void SetUp() override {
    RecordsTest::SetUp();
    if (HasFatalFailure()) return;
    UseProgramModules();
    if (HasFatalFailure()) return;
    // The dialog is the program's own, from its own module.
    std::error_code error;
    std::filesystem::copy_file(std::string(CRV_PROGRAM_DIR) + "/" + kPasteObjectModuleFile,
                               ProgramPath(kPasteObjectModuleFile),
                               std::filesystem::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << error.message();
    std::strcpy(CurrentUserId, "ANN");
    SecurityOn = 0;
    ASSERT_EQ(Open(kEntryFile), 0);
    InsertTestEntry("E1", 0, "Acme");
    CloseDataFile(kEntryFile, Main());
    // The lambda reads the member when it is called, not now. That lets a test set entry to
    // EntryKey{} and have no current entry without starting over.
    SetDocumentEntrySource([this] { return entry; });
    entry = MakeEntryKey("E1", 0);
    ASSERT_TRUE(InitOleDocuments());
    previousDialogs_ = SetDialogResourceModule(GetResourceModule());
    // Reads the live array, so clearing one element in a test takes effect at the next question.
    // The word asked for must be 0 to 7.
    GetFrameworkSeams().rightsWord = [this](int word) { return rights[word]; };
    // Collects each message and answers OK at once; a real box would wait for a click that nobody
    // makes.
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      said.push_back(request.text);
      return IDOK;
    });
    // The two names differ in what the desktop fixture knows: the first extension has a program,
    // the second has none. The contents matter too, as the eight bytes of "an offer" are what the
    // size line is later checked against.
    withHandler = folder.filePath("offer.crvsample").toStdString();
    withoutHandler = folder.filePath("notes.crvunknown").toStdString();
    std::ofstream(withHandler) << "an offer";
    std::ofstream(withoutHandler) << "some notes";
    QGuiApplication::clipboard()->clear();
  }
  // Takes back the hooks that captured this, since a call arriving after the test object is gone
  // would read freed memory. Open document objects are closed before the document support shuts
  // down, and the base class goes last because the steps before it may still need its folder.
  void TearDown() override {
    SetMessageBoxAnswerSink(previousSink_);
    SetDialogResourceModule(previousDialogs_);
    SetDropRefusals({});
    CloseAllDocumentObjects();
    ShutdownOleDocuments();
    GetFrameworkSeams().rightsWord = nullptr;
    SetDocumentEntrySource(nullptr);
    QGuiApplication::clipboard()->clear();
    SecurityOn = 0;
    RecordsTest::TearDown();
  }

  // Carries the path both as a URL and as plain text. The text half lets the tests show that a
  // file no program opens isn't taken for pasteable text instead.
  static std::unique_ptr<QMimeData> Files(const std::string& path) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    data->setText(QString::fromStdString(path));
    return data;
  }
  static std::unique_ptr<QMimeData> Plain(const QString& text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
  }
  // A copy of a stored document, as the Documents window's copy makes it.
  std::unique_ptr<QMimeData> CopiedDocument() {
    // Making the copy first stores a document for the entry, so a test that counts documents has
    // to take its starting count after calling this.
    InsertObjectChoice choice;
    choice.fromFile = true;
    choice.fileName = withHandler;
    choice.name = "Offer";
    DocumentObject* object = InsertChosenObject(entry, choice);
    EXPECT_NE(object, nullptr);
    return object ? RenderDocumentData(*object) : nullptr;
  }
  // The entry's notes' texts.
  std::vector<std::string> Notes() {
    // Walks the whole note file by key 0 until a read fails, without filtering by entry. The end
    // of the file and a read error end the walk alike.
    std::vector<std::string> texts;
    EXPECT_EQ(Open(kNoteFile), 0);
    static NoteRecord note;
    char key[256] = {};
    for (int operation = rm::kGetFirst;; operation = rm::kGetNext) {
      uint32_t length = sizeof note;
      // Cleared before each read so that a short note can't show the tail of a longer one read
      // before it.
      std::memset(&note, 0, sizeof note);
      if (GetVariableRecord(operation, kNoteFile, &note, &length, key, 0, kNoLock, Main()) != 0) break;
      texts.emplace_back(note.text, strnlen(note.text, sizeof note.text));
    }
    CloseDataFile(kNoteFile, Main());
    return texts;
  }
  // Counts the stored documents of type kOleDocument; a record of another type is passed over, as
  // the comparison adds 0 for it.
  int Documents() {
    int count = 0;
    EXPECT_EQ(Open(kDocumentFile), 0);
    static DocumentRecord record;
    char key[256] = {};
    for (int operation = rm::kGetFirst;; operation = rm::kGetNext) {
      uint32_t length = sizeof record;
      if (GetVariableRecord(operation, kDocumentFile, &record, &length, key, 0, kNoLock, Main()) != 0) break;
      count += record.documentType == kOleDocument;
    }
    CloseDataFile(kDocumentFile, Main());
    return count;
  }
  // isVisibleTo asks whether the control would show if the dialog did, so the answer doesn't
  // depend on whether the dialog itself is on screen at that moment.
  static bool Shown(HWND dialog, int id) { return GetDlgItem(dialog, id).widget()->isVisibleTo(dialog.widget()); }

  // One word for each number asked through rightsWord, with the low 16 bits set at first. Word 3
  // is the one the tests clear to take away the adding of notes.
  unsigned rights[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  EntryKey entry{};
  std::vector<std::string> said;
  QTemporaryDir folder;
  std::string withHandler, withoutHandler;
  MessageBoxAnswerSink previousSink_;
  const ResourceModule* previousDialogs_ = nullptr;
};

}  // namespace

// A pasted note keeps its lines and the letters of the code page; tabs and the
// other controls become blanks; a text longer than a note is cut to one.
TEST_F(PasteObjectTest, PastedTextKeepsItsLettersAndLosesControls) {
  // In the last row the euro sign and the 5 are two literals because a hex escape takes in all hex
  // digits that follow it: written together they would be one escape.
  struct Case {
    QString text;
    std::string kept;
  } cases[] = {
      {"plain", "plain"},
      {"a\tb", "a b"},
      {QString("x") + QChar(1) + "y" + QChar(0x7F), "x y "},
      {"one\r\ntwo\nthree", "one\r\ntwo\nthree"},
      {QString::fromUtf8("Café – Müller €5"), "Caf\xE9 \x96 M\xFCller \x80" "5"},
  };
  for (const Case& c : cases) {
    // Starts as true so that the check below fails if the function leaves the flag untouched.
    bool cut = true;
    EXPECT_EQ(CleanPastedText(c.text, &cut), c.kept) << c.text.toStdString();
    EXPECT_FALSE(cut);
  }
  // The limit from both sides: 9,215 characters pass whole, 9,216 lose the last one and set the
  // flag.
  bool cut = true;
  EXPECT_EQ(CleanPastedText(QString(9215, 'a'), &cut).size(), 9215u);
  EXPECT_FALSE(cut) << "9,215 characters are a whole note";
  EXPECT_EQ(CleanPastedText(QString(9216, 'a'), &cut).size(), 9215u);
  EXPECT_TRUE(cut);

  // 999 and 1000 lie on either side of the first separator, and 1234567 shows that the groups are
  // counted from the right.
  for (auto [value, text] : std::vector<std::pair<uint64_t, std::string>>{
           {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}})
    EXPECT_EQ(GroupedDecimal(value), text);
  EXPECT_EQ(FileInformationLine(1234567, QDateTime(QDate(2026, 12, 14), QTime(9, 5))),
            "Size: 1,234,567 bytes         Modified: Dec 14, 2026  09:05");
}

// What each kind of data would make, by the user's rights.
TEST_F(PasteObjectTest, TheDataOnOfferDecidesWhatThePasteMakes) {
  const auto text = Plain("hello");
  const auto file = Files(withHandler);
  const auto object = CopiedDocument();
  ASSERT_NE(object, nullptr);
  // Offers an embedded object with neither a descriptor nor text, a case in which only the general
  // information line can be shown.
  QMimeData bare;
  bare.setData(QString::fromStdString(ClipboardFormatMimeType(RegisterClipboardFormat(kEmbedSourceFormat))), "x");

  // documents and notes are the two rights passed to the examination. The object rows show the
  // fallback: with both rights it offers object or text, without notes the object alone, and
  // without documents it drops to plain text, where linkOption goes back to kLinkOrEmbed as well.
  struct Case {
    const char* what;
    const QMimeData* data;
    bool documents, notes;
    int mode, linkOption;
  } cases[] = {
      {"text", text.get(), true, true, kPasteText, kLinkOrEmbed},
      {"text without the notes right", text.get(), true, false, kPasteNothing, kLinkOrEmbed},
      {"a file", file.get(), true, true, kPasteFile, kLinkOrEmbed},
      {"a file without the documents right", file.get(), false, true, kPasteNothing, kLinkOrEmbed},
      {"an object with its text", object.get(), true, true, kPasteObjectOrText, kEmbedOnly},
      {"an object, notes not allowed", object.get(), true, false, kPasteObject, kEmbedOnly},
      {"an object, documents not allowed", object.get(), false, true, kPasteText, kLinkOrEmbed},
  };
  for (const Case& c : cases) {
    const PasteExamination e = ExaminePasteData(*c.data, c.documents, c.notes);
    EXPECT_EQ(e.mode, c.mode) << c.what;
    EXPECT_EQ(e.linkOption, c.linkOption) << c.what;
  }
  const PasteExamination f = ExaminePasteData(*file, true, true);
  EXPECT_EQ(f.fileName, withHandler);
  // Fatal on a wrong count, because the next checks index the first three lines.
  ASSERT_EQ(f.lines.size(), 3u);
  EXPECT_EQ(f.lines[0], "offer.crvsample");
  // rfind with position 0 tests only the beginning of the line, which leaves out the modification
  // time, as that differs from run to run.
  EXPECT_EQ(f.lines[1].rfind("Size: 8 bytes", 0), 0u) << f.lines[1];
  EXPECT_EQ(f.lines[2], "Server: crv-recorder.desktop");
  EXPECT_EQ(f.icons, (std::vector<PasteLineIcon>{kFileLineIcon, kNoLineIcon, kProgramLineIcon}));
  // The descriptor names the object, where it was copied from, and the program
  // the desktop opens its type with; without a program for it, nothing is known.
  QMimeData described;
  // The same kind of embedded object, now with a descriptor made of key=value lines. type gives
  // the first line and name the second, while the server line comes from the desktop's program for
  // the mime value.
  described.setData(QString::fromStdString(ClipboardFormatMimeType(RegisterClipboardFormat(kEmbedSourceFormat))), "x");
  const QString descriptor =
      QString::fromStdString(ClipboardFormatMimeType(RegisterClipboardFormat(kObjectDescriptorFormat)));
  described.setData(descriptor, "type=Sample offer\nmime=application/x-crv-sample\nname=offer.crvsample\n");
  EXPECT_EQ(ExaminePasteData(described, true, true).lines,
            (std::vector<std::string>{"Sample offer", "offer.crvsample", "Server: crv-recorder.desktop"}));
  EXPECT_EQ(ExaminePasteData(described, true, true).icons,
            (std::vector<PasteLineIcon>{kProgramLineIcon, kNoLineIcon, kProgramLineIcon}));
  // Only the mime value changes, and with it the type and name lines go too: they are shown just
  // when a program is found.
  described.setData(descriptor, "type=Sample offer\nmime=application/x-unknown-kind\nname=offer.crvsample\n");
  EXPECT_EQ(ExaminePasteData(described, true, true).lines,
            std::vector<std::string>{GetText(kNoObjectInformationText)});
  EXPECT_EQ(ExaminePasteData(described, true, true).icons, std::vector<PasteLineIcon>{kInformationLineIcon});
  EXPECT_EQ(ExaminePasteData(bare, true, true).lines, std::vector<std::string>{GetText(kNoObjectInformationText)});
}

// Clipboard text becomes a note of the entry: cleaned, and cut with the message
// when it is longer than a note.
TEST_F(PasteObjectTest, ClipboardTextIsPastedAsANote) {
  // length counts the stored characters, one byte each: "Call", a blank for the tab, "back", a
  // blank and the é make 4 + 1 + 4 + 1 + 1 = 11. The other two rows sit at the limit and one
  // beyond it, where only the second brings the message.
  struct Case {
    QString text;
    std::size_t length;
    bool message;
  } cases[] = {
      {QString::fromUtf8("Call\tback é"), 11, false},
      {QString(9215, 'n'), 9215, false},
      {QString(9216, 'n'), 9215, true},
  };
  for (const Case& c : cases) {
    said.clear();
    QGuiApplication::clipboard()->setText(c.text);
    // Both start at the opposite of what is expected, so the test also fails when the dialog never
    // opens.
    bool noteShown = false, documentEnabled = true;
    // PasteObjectForEntry doesn't return until its dialog closes, so the look at the open dialog
    // is handed over beforehand, as a step that also presses OK.
    ScreenDriver driver({[&](HWND dialog) {
      noteShown = Shown(dialog, 1002);
      documentEnabled = IsWindowEnabled(GetDlgItem(dialog, 1178));
      ScreenDriver::Click(dialog, IDOK);
    }});
    EXPECT_EQ(PasteObjectForEntry(HWND()), 1);
    EXPECT_TRUE(noteShown);
    EXPECT_FALSE(documentEnabled) << "text alone makes no document";
    const std::vector<std::string> notes = Notes();
    // Fatal, since back() on an empty list is undefined. The new note is taken to be the last in
    // key order.
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().size(), c.length);
    if (c.length == 11) EXPECT_EQ(notes.back(), "Call back \xE9");
    EXPECT_EQ(std::count(said.begin(), said.end(), GetText(kNoteTooLongText)) > 0, c.message);
  }
  // The insert holds to the right itself, whoever calls it.
  rights[3] = 0;
  // Both the status and an unchanged count are checked, so a refusal that still wrote a note would
  // show.
  const std::size_t stored = Notes().size();
  EXPECT_EQ(AddEntryNote("E1", 0, "no right", 0, ""), kNoteNoRight);
  EXPECT_EQ(Notes().size(), stored);
}

// An object with text offers both choices, the document chosen; the owner
// controls show only while the folder keeps owners.
TEST_F(PasteObjectTest, AnObjectWithTextOffersBothAndOwnersShowWithSecurity) {
  // The clipboard takes ownership of the data, hence the release. CopiedDocument has stored a
  // document by then, which is why the starting count is taken on the next line.
  QGuiApplication::clipboard()->setMimeData(CopiedDocument().release());
  const int before = Documents();
  for (int security : {0, 1}) {
    SecurityOn = security;
    // ownerShown starts as the wrong answer for its round, true for security 0 and false for 1, so
    // a dialog that never opened can't pass.
    bool documentChecked = false, noteEnabled = false, ownerShown = !security;
    ScreenDriver driver({[&](HWND dialog) {
      documentChecked = IsDlgButtonChecked(dialog, 1178) == BST_CHECKED;
      noteEnabled = IsWindowEnabled(GetDlgItem(dialog, 1179));
      ownerShown = Shown(dialog, 1020) && Shown(dialog, 1264);
      ScreenDriver::Click(dialog, IDCANCEL);
    }});
    EXPECT_EQ(PasteObjectForEntry(HWND()), 0);
    EXPECT_TRUE(documentChecked);
    EXPECT_TRUE(noteEnabled);
    EXPECT_EQ(ownerShown, security == 1);
  }
  SecurityOn = 0;
  ScreenDriver driver({[](HWND dialog) {
    SetDlgItemText(dialog, 1037, "Pasted offer");
    ScreenDriver::Click(dialog, IDOK);
  }});
  EXPECT_EQ(PasteObjectForEntry(HWND()), 1);
  // Exactly one more: the two cancelled dialogs above have stored nothing.
  EXPECT_EQ(Documents(), before + 1);
  // Another program takes the clipboard while the dialog is up: nothing is pasted.
  said.clear();
  {
    ScreenDriver changed({[](HWND dialog) {
      // Done from inside the dialog's step, after the data was examined and before OK, which is
      // the gap the check has to cover.
      QGuiApplication::clipboard()->setText("someone else's");
      ScreenDriver::Click(dialog, IDOK);
    }});
    EXPECT_EQ(PasteObjectForEntry(HWND()), 0);
  }
  EXPECT_EQ(said, std::vector<std::string>{GetText(kClipboardChangedText)});
  EXPECT_EQ(Documents(), before + 1);
  // No current entry: the message and no dialog.
  entry = EntryKey{};
  said.clear();
  EXPECT_EQ(PasteObjectForEntry(HWND()), 0);
  EXPECT_EQ(said, std::vector<std::string>{GetText(kNoCurrentEntryText)});
}

// A drag answers copy with Ctrl and move without; a file the desktop cannot
// open, no current entry, a disabled frame or the library shown refuse it.
TEST_F(PasteObjectTest, DragEnterAnswersByTheDataAndTheKeys) {
  // Each refusal below is undone before the next is set, so that a kNone has a single cause.
  // Without Ctrl the kinds differ: text answers move, a file still answers copy.
  QWidget frame;
  const auto file = Files(withHandler), unknown = Files(withoutHandler), text = Plain("hello");
  EXPECT_EQ(OleDropTarget::DragEnter(HWND(&frame), *text, true), DropEffect::kCopy);
  EXPECT_EQ(OleDropTarget::DragEnter(HWND(&frame), *text, false), DropEffect::kMove);
  EXPECT_EQ(OleDropTarget::DragEnter(HWND(&frame), *file, true), DropEffect::kCopy);
  EXPECT_EQ(OleDropTarget::DragEnter(HWND(&frame), *file, false), DropEffect::kCopy)
      << "a file manager may act on the drag's answer before anything is stored";
  EXPECT_EQ(OleDropTarget::DragEnter(HWND(&frame), *unknown, false), DropEffect::kNone)
      << "a file no program opens, whatever text comes with it";
  rights[3] = 0;  // no notes may be added
  EXPECT_EQ(OleDropTarget::DragEnter(HWND(&frame), *text, false), DropEffect::kNone);
  rights[3] = 0xFFFF;
  frame.setEnabled(false);
  EXPECT_EQ(OleDropTarget::DragEnter(HWND(&frame), *file, false), DropEffect::kNone);
  frame.setEnabled(true);
  // Only the first of the three callbacks is filled in, and its true alone has to refuse the drag.
  SetDropRefusals({[] { return true; }, {}, {}});
  EXPECT_EQ(OleDropTarget::DragEnter(HWND(&frame), *file, false), DropEffect::kNone);
  SetDropRefusals({});
  entry = EntryKey{};
  EXPECT_EQ(OleDropTarget::DragEnter(HWND(&frame), *file, false), DropEffect::kNone);
}

// A drop answers its effect only when something was stored: a file, linked or
// not, is never moved, and a file gone before OK answers nothing.
TEST_F(PasteObjectTest, ADropAnswersItsEffectOnlyWhenStored) {
  QWidget frame;
  const auto file = Files(withHandler), text = Plain("dropped text");
  // The later checks count from here: one more after the file, two after the link, and still two
  // at the end. The dropped text becomes a note and doesn't count.
  const int before = Documents();
  {
    // Each drop has a block of its own, so that one driver is gone before the next is made.
    ScreenDriver driver({[](HWND dialog) { ScreenDriver::Click(dialog, IDOK); }});
    EXPECT_EQ(OleDropTarget::Drop(HWND(&frame), *text, DropEffect::kMove), DropEffect::kMove);
  }
  {
    ScreenDriver driver({[](HWND dialog) { ScreenDriver::Click(dialog, IDOK); }});
    EXPECT_EQ(OleDropTarget::Drop(HWND(&frame), *file, DropEffect::kMove), DropEffect::kCopy);
  }
  EXPECT_EQ(Documents(), before + 1);
  {
    ScreenDriver driver({[](HWND dialog) {
      // Pressing 1016 makes the dropped file a link before OK stores it.
      ScreenDriver::Click(dialog, 1016);
      ScreenDriver::Click(dialog, IDOK);
    }});
    EXPECT_EQ(OleDropTarget::Drop(HWND(&frame), *file, DropEffect::kMove), DropEffect::kCopy)
        << "the source of a link stays";
  }
  EXPECT_EQ(Documents(), before + 2);
  {
    ScreenDriver driver({[](HWND dialog) { ScreenDriver::Click(dialog, IDCANCEL); }});
    EXPECT_EQ(OleDropTarget::Drop(HWND(&frame), *file, DropEffect::kCopy), DropEffect::kNone);
  }
  {
    // The name still ends in .crvsample, so the desktop finds a program and the dialog opens. What
    // fails is the insert, as the file is removed between the examination and OK.
    const std::string doomed = withHandler + ".gone.crvsample";
    std::ofstream(doomed) << "short-lived";
    const auto gone = Files(doomed);
    ScreenDriver driver({[&](HWND dialog) {
      std::filesystem::remove(doomed);
      ScreenDriver::Click(dialog, IDOK);
    }});
    EXPECT_EQ(OleDropTarget::Drop(HWND(&frame), *gone, DropEffect::kMove), DropEffect::kNone)
        << "a failed insert must not let the file manager delete the file";
  }
  // Neither the cancelled drop nor the failed one has added a document.
  EXPECT_EQ(Documents(), before + 2);
  // Qt may answer for an empty clipboard with null or with data that has no formats, so both count
  // as empty.
  const QMimeData* left = QGuiApplication::clipboard()->mimeData();
  EXPECT_TRUE(left == nullptr || left->formats().isEmpty()) << "what a drop put on the clipboard leaves with the dialog";
}

// A file dropped on the Address Book list falls through to the main frame's
// target and its Paste Object dialog; an entry dragged onto an entry stays the
// list's own drop with its entry dialog.
TEST_F(PasteObjectTest, FilesAndEntriesDroppedOnTheListGoToTheirOwnDialogs) {
  QWidget frame;
  // The list is a child in the upper left of the frame, so the point 10, 10 used below lies over
  // both. Only the frame is registered as a target.
  auto* list = new QWidget(&frame);
  frame.resize(200, 200);
  list->resize(100, 100);
  OleDropTarget::Register(HWND(&frame));
  EXPECT_TRUE(frame.acceptDrops());
  EXPECT_FALSE(list->acceptDrops()) << "the system hands an outside drop on the list to the frame";

  const auto file = Files(withHandler);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, file.get(), Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers straight to the frame, in place of the system's search for a widget under
  // the pointer that accepts drops.
  QCoreApplication::sendEvent(&frame, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  // The dialogs are told apart by a control: 1178 is looked for as the Paste Object dialog's and
  // 1321 as the entry dialog's. The flags start reversed, so a drop that opens no dialog fails
  // too.
  bool pasteDialog = false, entryDialog = true;
  {
    ScreenDriver driver({[&](HWND dialog) {
      pasteDialog = bool(GetDlgItem(dialog, 1178));
      entryDialog = bool(GetDlgItem(dialog, 1321));
      ScreenDriver::Click(dialog, IDCANCEL);
    }});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, file.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &drop);
    EXPECT_FALSE(drop.isAccepted()) << "cancelled";
  }
  EXPECT_TRUE(pasteDialog);
  EXPECT_FALSE(entryDialog);

  // Builds a list node by hand: the name runs on behind the structure, for which its length plus
  // one is added, and the zeroed 64-byte data block keeps the copied id terminated. Both blocks
  // come from calloc and are released with free at the end of the test.
  auto row = [](const char* id, const char* name) {
    auto* node = static_cast<ItemNode*>(std::calloc(1, sizeof(ItemNode) + std::strlen(name) + 1));
    std::strcpy(node->name, name);
    node->data = std::calloc(1, 64);
    std::memcpy(node->data, id, std::strlen(id));
    return node;
  };
  ItemNode *dragged = row("E1", "Acme"), *target = row("E2", "Beta");
  pasteDialog = true;
  entryDialog = false;
  {
    ScreenDriver driver({[&](HWND dialog) {
      pasteDialog = bool(GetDlgItem(dialog, 1178));
      entryDialog = bool(GetDlgItem(dialog, 1321));
      ScreenDriver::Click(dialog, IDCANCEL);
    }});
    // Called directly, in place of a drag within the list, so the frame's drop handling isn't
    // involved.
    DropEntryOnEntry(HWND(list), dragged, &target);
  }
  EXPECT_FALSE(pasteDialog);
  EXPECT_TRUE(entryDialog);
  for (ItemNode* node : {dragged, target}) {
    std::free(node->data);
    std::free(node);
  }
}

namespace {

// The list draws each line's icon, a program's and a file's from the program's
// own pictures; bitmap 403 sits in the lower left corner with black left out.
TEST_F(PasteObjectTest, TheListShowsEachLinesIconAndTheCornerItsPicture) {
  QGuiApplication::clipboard()->setMimeData(Files(withHandler).release());
  const HICON program = LoadIcon(nullptr, ResourceId::Named(kPasteProgramIcon));
  const HICON file = LoadIcon(nullptr, ResourceId::Named(kPasteFileIcon));
  ASSERT_NE(program, nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_NE(program, file);
  for (HICON icon : {program, file}) {
    EXPECT_EQ(GetIconSize(icon).cx, 32);
    EXPECT_EQ(GetIconSize(icon).cy, 32);
  }
  // Text and icon are copied out while the dialog is up, since the items belong to its list.
  std::vector<std::pair<std::string, HICON>> shown;
  QPoint cornerAt;
  QSize cornerSize, dialogSize;
  bool blackLeftOut = false, pictureKept = false;
  ScreenDriver driver({[&](HWND dialog) {
    const HWND list = GetDlgItem(dialog, 1003);
    const auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      const auto* item = reinterpret_cast<const IconListBox::Item*>(SendMessage(list, LB_GETITEMDATA, i, 0));
      if (item != nullptr) shown.emplace_back(item->text, item->icon);
    }
    dialogSize = dialog.widget()->size();
    if (auto* corner = dialog.widget()->findChild<QLabel*>(kPasteCornerName)) {
      cornerAt = corner->pos();
      cornerSize = corner->pixmap().size();
      const QImage picture = corner->pixmap().toImage();
      // Tests the masking by one pixel: the upper left one must have become fully transparent.
      blackLeftOut = qAlpha(picture.pixel(0, 0)) == 0;
      pictureKept = false;
      // One fully opaque pixel anywhere is enough, as it rules out that the masking has wiped the
      // whole picture.
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) pictureKept = pictureKept || qAlpha(picture.pixel(x, y)) == 255;
    }
    ScreenDriver::Click(dialog, IDCANCEL);
  }});
  EXPECT_EQ(PasteObjectForEntry(HWND()), 0);
  ASSERT_EQ(shown.size(), 3u);
  // The handles themselves are compared, so the dialog must show the very icons that LoadIcon
  // returned above.
  EXPECT_EQ(shown[0], std::make_pair(std::string("offer.crvsample"), file));
  EXPECT_EQ(shown[1].second, nullptr) << "the size and date go without an icon";
  EXPECT_EQ(shown[2], std::make_pair(std::string("Server: crv-recorder.desktop"), program));

  // Loaded here only to learn the bitmap's size, and given back right after the comparison.
  HBITMAP corner = LoadBitmap(nullptr, ResourceId(403));
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(cornerSize, corner->image.size());
  DeleteObject(corner);
  // Measured from the bottom edge: in a dialog 300 high the picture starts at 269, whatever its
  // own height.
  EXPECT_EQ(cornerAt, QPoint(12, dialogSize.height() - 31));
  EXPECT_TRUE(blackLeftOut);
  EXPECT_TRUE(pictureKept);
}

}  // namespace
