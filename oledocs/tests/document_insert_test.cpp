// New documents for an entry: the "InsertOLEDocument" command's arguments and
// owners, and new objects that live in the temporary storage until their first
// save, on a folder with the users ANN (logged in) and BOB and the group SALES
// ("Sales Team") of ANN's.

#include "oledocs/document_insert.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstring>
#include <fstream>

#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/tests/records_fixture.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "folders/owner_lists.h"
#include "oledocs/tests/document_users.h"
#include "framework/framework_seams.h"
#include "oledocs/document_layer.h"
#include "oledocs/document_verbs.h"
#include "oledocs/links_dialog.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/window_messages.h"
#include "tasks/tests/task_fixture.h"
#include "platform/desktop/tests/recording_handler.h"

namespace {

// Keeps the users file, the entry file and the OLE document layer open for the length of a test,
// with entry E1 as the current one. Tests drive the insert command, the insert function or the
// dialogs, then read the documents file back through Documents(). Messages shown on the way
// collect in boxes_, which a test that expects one clears itself.
class DocumentInsertTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    if (HasFatalFailure()) return;
    UseProgramModules();
    if (HasFatalFailure()) return;
    std::strcpy(CurrentUserId, "ANN");
    static UserFileRecord record;
    ASSERT_NO_FATAL_FAILURE(document_test::OpenUsersAnnAndBob(record));
    char groupKey[12] = {};
    // Fills in groupKey, the name under which the group is stored, which the next call needs. The
    // group table is loaded after ANN has become a member, so that it contains the group.
    ASSERT_EQ(AddGroupRecord(kUsersFile, &record, "Sales Team", "SALES", groupKey), 0);
    ASSERT_EQ(AddGroupMember(kUsersFile, &record, groupKey, "ANN"), 0);
    ASSERT_EQ(LoadGroupTable(kCurrentGroupTable, kUsersFile, "ANN"), 0);
    ASSERT_EQ(GetUserFileRecord(kUsersFile, "ANN", kUserRecordKind, kNoLock, nullptr), 0);
    ASSERT_EQ(Open(kEntryFile), 0);
    InsertTestEntry("E1", 0, "Acme");
    SetDocumentEntrySource([] { return MakeEntryKey("E1", 0); });
    ASSERT_TRUE(InitOleDocuments());
    // Dialogs load their templates from this module; the former one is kept so that TearDown can
    // put it back.
    previousDialogs_ = SetDialogResourceModule(GetResourceModule());
    // Word 5 answers with the member, so a test can change the document rights midway; the other
    // words grant nothing.
    GetFrameworkSeams().rightsWord = [this](int word) { return word == 5 ? documentsRights_ : 0u; };
    file_ = folder_.filePath("offer.crvsample").toStdString();
    std::ofstream(file_) << "an offer";
  }
  void TearDown() override {
    // Objects go before the document layer is shut down, and both go before the files beneath them
    // are closed.
    CloseAllDocumentObjects();
    ShutdownOleDocuments();
    SetDialogResourceModule(previousDialogs_);
    GetFrameworkSeams().rightsWord = nullptr;
    SetDocumentEntrySource(nullptr);
    // No test here is meant to cause a reported file status, so one left at this point is a
    // failure even if the test's own checks passed.
    EXPECT_TRUE(ReportedStatuses().empty());
    ClearGroupTable(kCurrentGroupTable);
    CloseDataFile(kEntryFile, Main());
    CloseDataFile(kUsersFile, Main());
    RecordsTest::TearDown();
  }

  static DocumentCommand Command(std::vector<std::optional<std::string>> arguments) {
    return DocumentCommand{std::move(arguments)};
  }
  // Builds the nine arguments in the command's order: source, file, name, private, show, icon,
  // link, reuse, owner. A null pointer becomes an argument that is not given at all, which is
  // different from an empty text.
  DocumentCommand Insert(const char* name, const char* privateFlag, const char* reuse = nullptr,
                         const char* owner = nullptr) {
    std::vector<std::optional<std::string>> arguments = {"File", file_, name, privateFlag, "0", "0", "0"};
    arguments.push_back(reuse ? std::optional<std::string>(reuse) : std::nullopt);
    arguments.push_back(owner ? std::optional<std::string>(owner) : std::nullopt);
    return Command(arguments);
  }

  // The documents of the file: description, owner and private flag.
  std::vector<std::string> Documents() {
    // Walks the documents file from first to last record and gives one text for each OLE document,
    // such as "Offer ANN 0".
    std::vector<std::string> found;
    EXPECT_EQ(Open(kDocumentFile), 0);
    static DocumentRecord record;
    char key[256] = {};
    for (int operation = rm::kGetFirst;; operation = rm::kGetNext) {
      // Passed by pointer, so it is set anew before each read to offer the whole buffer.
      uint32_t length = sizeof record;
      // Any status other than 0 ends the walk, the normal end of the file included. The key buffer
      // is kept between rounds because the next-record read continues from it.
      if (GetVariableRecord(operation, kDocumentFile, &record, &length, key, 0, kNoLock, Main()) != 0) break;
      // The folder's standard documents are the editor's.
      if (record.documentType != kOleDocument) continue;
      // The owner field may fill its 12 bytes without a closing zero, hence the bounded length.
      found.push_back(std::string(record.title) + " " + std::string(record.owner, strnlen(record.owner, 12)) +
                      " " + std::to_string(record.word46));
    }
    CloseDataFile(kDocumentFile, Main());
    return found;
  }

  // Changes the one bit in the shared user record and leaves the user's other rights as they are.
  void SetFixedOwners(bool fixed) {
    if (fixed) UserRecordBuffer.user.rights[0] |= kRightFixedOwners;
    else UserRecordBuffer.user.rights[0] &= ~kRightFixedOwners;
  }

  QTemporaryDir folder_;
  std::string file_;
  const ResourceModule* previousDialogs_ = nullptr;
  // The rights to documents at the start of each test. Taking away the bit of value 2, which gives
  // 0x5, makes the insert command refuse.
  unsigned documentsRights_ = 0x7;
  RecordingHandler handler_;
};

TEST_F(DocumentInsertTest, TheArgumentsAreCheckedInTheirOrder) {
  struct Case {
    const char* what;
    std::vector<std::optional<std::string>> arguments;
    bool fixedOwners;
    int expected;
  };
  const std::string file = file_;
  const std::string folder = folder_.path().toStdString();
  const Case cases[] = {
      {"valid", {"File", file, "Offer", "0", "0", "0", "0"}, false, 0},
      {"no file", {"File", std::nullopt, "Offer", "0", "0", "0", "0"}, false, kAddDocumentBadFile},
      {"missing file", {"File", folder + "/none.crvsample", "Offer", "0", "0", "0", "0"}, false, kAddDocumentBadFile},
      {"a directory", {"File", folder, "Offer", "0", "0", "0", "0"}, false, kAddDocumentBadFile},
      {"a device", {"File", "/dev/null", "Offer", "0", "0", "0", "0"}, false, kAddDocumentBadFile},
      {"empty name", {"File", file, "", "0", "0", "0", "0"}, false, kAddDocumentBadName},
      {"private 2", {"File", file, "Offer", "2", "0", "0", "0"}, false, kAddDocumentBadPrivate},
      {"show x", {"File", file, "Offer", "0", "x", "0", "0"}, false, kAddDocumentBadShow},
      {"no icon", {"File", file, "Offer", "0", "0", std::nullopt, "0"}, false, kAddDocumentBadIcon},
      {"link 5", {"File", file, "Offer", "0", "0", "0", "5"}, false, kAddDocumentBadLink},
      {"reuse 3", {"File", file, "Offer", "0", "0", "0", "0", "3"}, false, kAddDocumentBadReuse},
      {"unknown owner", {"File", file, "Offer", "1", "0", "0", "0", "0", "NOBODY"}, false, kAddDocumentNoOwner},
      {"another's private", {"File", file, "Offer", "1", "0", "0", "0", "0", "BOB"}, false,
       kAddDocumentOwnerRefused},
      // Private without the right to change owners is refused even after a bad
      // earlier argument.
      {"private, fixed owners", {"File", file, "Offer", "1", "0", "0", "0"}, true, kAddDocumentOwnerRefused},
      {"bad file, private, fixed owners", {"File", std::nullopt, "", "1", "0", "0", "0"}, true,
       kAddDocumentOwnerRefused},
  };
  for (const Case& c : cases) {
    SetFixedOwners(c.fixedOwners);
    // The first argument 0 asks for a check without inserting and 1 for the insert itself. The
    // last one is the source in the numbers of DocumentCommandSource: 1 for a file, 0 for the
    // clipboard.
    EXPECT_EQ(AddDocumentCommand(0, Command(c.arguments), 1), c.expected) << c.what;
  }
  SetFixedOwners(false);
  EXPECT_TRUE(Documents().empty()) << "the check pass inserts nothing";

  // The arguments are those of the valid row, so the refusal can come only from the missing right.
  documentsRights_ = 0x5;
  EXPECT_EQ(AddDocumentCommand(0, Command(cases[0].arguments), 1), kAddDocumentNoRight);
  documentsRights_ = 0x7;
  SetDocumentEntrySource([] { return EntryKey{}; });
  // The right is back, which leaves the empty entry key as the one reason to refuse.
  EXPECT_EQ(AddDocumentCommand(0, Command(cases[0].arguments), 1), kAddDocumentNoEntry);
  // The keyword is matched without regard to letter case, and an unknown one gives -1.
  EXPECT_EQ(DocumentCommandSource("file"), 1);
  EXPECT_EQ(DocumentCommandSource("Clipboard"), 0);
  EXPECT_EQ(DocumentCommandSource("Printer"), -1);
}

TEST_F(DocumentInsertTest, OwnersAreStoredAsTheirRecordsSayAndReuseInsertsNothing) {
  // Private 0 ignores argument 9: a public document of the writer's.
  EXPECT_EQ(AddDocumentCommand(1, Insert("Public", "0", nullptr, "BOB"), 1), 0);
  // A group given by its description is stored as the group's name.
  EXPECT_EQ(AddDocumentCommand(1, Insert("Team", "1", nullptr, "Sales Team"), 1), 0);
  // Private without an owner: the user's own.
  EXPECT_EQ(AddDocumentCommand(1, Insert("Mine", "1"), 1), 0);
  // A user id is stored upper-cased.
  EXPECT_EQ(AddDocumentCommand(1, Insert("Lower", "1", nullptr, "ann"), 1), 0);
  // Reuse with a name the entry has (in another case): nothing more.
  EXPECT_EQ(AddDocumentCommand(1, Insert("PUBLIC", "0", "1"), 1), 0);
  char groupKey[kOwnerFieldSize + 1] = {};
  // The stored name of the group is looked up instead of written out, since it was chosen when the
  // group was added. It is cut at 12 bytes just as Documents() cuts the owner.
  ASSERT_EQ(GetGroupNameByDescription("Sales Team", groupKey), 0);
  const std::string group(groupKey, strnlen(groupKey, 12));
  // Five commands answered 0 but four documents exist: the last found "Public" under another
  // letter case and added nothing.
  EXPECT_EQ(Documents(), (std::vector<std::string>{"Public ANN 0", "Team " + group + " 1", "Mine ANN 1",
                                                   "Lower ANN 1"}));
}

TEST_F(DocumentInsertTest, ANewObjectSavedTwiceMakesOneRecord) {
  // The first value of the choice says whether to store the record at once; false leaves the
  // object waiting for its first save. The third says whether to link the file instead of
  // embedding it.
  DocumentObject* object = InsertChosenObject(MakeEntryKey("E1", 0), {false, file_, false, false, "Draft", "", 0});
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->number, 0) << "no record before the first save";
  // Until then the object's storage is a substorage of the temporary root, found under the
  // object's temporary name.
  EXPECT_NE(TemporaryRootStorage()->root().SubStorage(object->temporaryName), nullptr);
  EXPECT_TRUE(Documents().empty());
  // Showing the object writes its content to a working copy and opens that, which is why
  // object->opened can be used from here on.
  ASSERT_EQ(DoDocumentVerb(object, kShowVerb), 1);
  const std::string copy = object->opened->path();
  // Overwriting the working copy plays the part of the program saving. The stream closes with the
  // statement, so TakeSave finds the complete text.
  std::ofstream(copy, std::ios::trunc) << "first save";
  ASSERT_TRUE(object->opened->TakeSave());
  const int32_t number = object->number;
  EXPECT_NE(number, 0);
  // The first save moves the object out of the temporary root into its new record and leaves no
  // substorage behind.
  EXPECT_EQ(TemporaryRootStorage()->root().StorageNames(), std::vector<std::string>{});
  std::ofstream(copy, std::ios::trunc) << "second save, longer";
  ASSERT_TRUE(object->opened->TakeSave());
  // The second save has to go to the record made by the first; a new number would mean a second
  // document.
  EXPECT_EQ(object->number, number);
  EXPECT_EQ(Documents(), std::vector<std::string>{"Draft ANN 0"});
  // Read from the object's storage after the save: the later, longer text has replaced the first
  // completely.
  const std::vector<uint8_t>* contents = ObjectContents(object->storage->root());
  ASSERT_NE(contents, nullptr);
  EXPECT_EQ(std::string(contents->begin(), contents->end()), "second save, longer");
  EXPECT_FALSE(AnyOpenDocumentIsLink());
  // Still open in its program: the session's end is refused with a message.
  EXPECT_TRUE(WarnDocumentsStillOpen());
  EXPECT_EQ(boxes_.size(), 1u);
  // The message was expected; cleared so that it does not count as a stray one.
  boxes_.clear();
}

TEST_F(DocumentInsertTest, ANewObjectNeverSavedLeavesNoRecord) {
  DocumentObject* object = InsertChosenObject(MakeEntryKey("E1", 0), {false, file_, false, false, "Draft", "", 0});
  ASSERT_NE(object, nullptr);
  // Closing is not saving: the waiting object is dropped together with its temporary storage.
  CloseAllDocumentObjects();
  EXPECT_TRUE(Documents().empty());
  EXPECT_TRUE(TemporaryRootStorage()->root().empty());
  EXPECT_FALSE(WarnDocumentsStillOpen());

  // At the session's end the temporary storage goes with the objects never
  // saved, and the documents files they kept open are closed.
  ASSERT_NE(InsertChosenObject(MakeEntryKey("E1", 0), {false, file_, false, false, "Draft", "", 0}), nullptr);
  // Makes sure the object does hold the file open, as otherwise the count of 0 at the end would
  // show nothing.
  EXPECT_GT(Main()[kDocumentFile].openCount, 0);
  // The object is deliberately still open here, so the release has to close it before the root it
  // lives in goes away.
  ReleaseTempRootStorage();
  EXPECT_EQ(TemporaryRootStorage(), nullptr);
  int open = 0;
  ForEachOpenDocumentObject([&](DocumentObject&) { ++open; });
  EXPECT_EQ(open, 0);
  EXPECT_EQ(Main()[kDocumentFile].openCount, 0);
}

TEST_F(DocumentInsertTest, ALinkedDocumentIsALink) {
  // Stored at once and linked, the first and third values of the choice being true.
  DocumentObject* object = InsertChosenObject(MakeEntryKey("E1", 0), {true, file_, true, false, "Plan", "", 0});
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(AnyOpenDocumentIsLink());
  auto data = RenderDocumentData(*object);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->text().isEmpty());
  // A copy carries the object's storage as a compound file another reader opens.
  const QByteArray embedded =
      data->data(QString::fromStdString(ClipboardFormatMimeType(RegisterClipboardFormat(kEmbedSourceFormat))));
  // The bytes on the clipboard must parse as a complete compound file of their own, without help
  // from the object they came from.
  Storage copy;
  ASSERT_EQ(StorageFile::Parse(reinterpret_cast<const uint8_t*>(embedded.constData()),
                               static_cast<size_t>(embedded.size()), copy),
            StorageStatus::kOk);
  // The object's description travels inside the storage, so the copy has to give the same as the
  // original.
  EXPECT_EQ(ReadObjectInfo(copy), ReadObjectInfo(*DocumentObjectRoot(object)));
  EXPECT_TRUE(data->hasFormat(
      QString::fromStdString(ClipboardFormatMimeType(RegisterClipboardFormat(kObjectDescriptorFormat)))));
}

TEST_F(DocumentInsertTest, AnObjectOpenInItsProgramIsDrawnHatched) {
  DocumentObject* object = InsertChosenObject(MakeEntryKey("E1", 0), {true, file_, false, false, "Offer", "", 0});
  ASSERT_NE(object, nullptr);
  // Draws on a fresh white image each time, so two results can differ only through the object's
  // state.
  auto draw = [&] {
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    EXPECT_TRUE(DrawOpenDocument(painter, QRect(0, 0, 100, 40), object->number, false));
    return image;
  };
  const QImage closed = draw();
  // Set by hand, which gives the look of an open object without starting a program.
  object->shown = true;
  const QImage open = draw();
  EXPECT_NE(closed, open);
  QImage nothing(10, 10, QImage::Format_RGB32);
  QPainter painter(&nothing);
  // No object is open under the next number, so the function declines and the caller has to draw
  // the document in another way.
  EXPECT_FALSE(DrawOpenDocument(painter, QRect(0, 0, 10, 10), object->number + 1, false));
}

// The Insert Object dialog's paths: a file embedded, then linked.
TEST_F(DocumentInsertTest, TheInsertObjectDialogEmbedsOrLinksTheChosenFile) {
  for (const bool link : {false, true}) {
    int result = -1;
    {
      // The dialog call below does not return until the dialog ends, so the steps are handed to
      // the driver beforehand and run while it is up.
      tasks_test::ScreenDriver driver({[&](HWND dialog) {
        // Control 121 chooses an existing file, 123 takes its path, 125 turns the embedding into a
        // link and 103 is the document's name.
        tasks_test::ScreenDriver::Click(dialog, 121);
        SetDlgItemText(dialog, 123, file_);
        if (link) tasks_test::ScreenDriver::Click(dialog, 125);
        SetDlgItemText(dialog, 103, "");
        // An empty name keeps the dialog open with its message.
        tasks_test::ScreenDriver::Click(dialog, IDOK);
        EXPECT_TRUE(IsWindowVisible(dialog));
        SetDlgItemText(dialog, 103, link ? "Linked offer" : "Offer");
        tasks_test::ScreenDriver::Click(dialog, IDOK);
      }});
      result = InsertObjectForEntry(HWND());
      // One dialog for both presses of OK: the refused name must not have closed it and opened
      // another.
      EXPECT_EQ(driver.Handled(), 1);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(boxes_.size(), 1u) << "the empty name's message";
    boxes_.clear();
    // In the first round just the embedded file is there, so the answer is false; the link of the
    // second round makes it true.
    EXPECT_EQ(AnyOpenDocumentIsLink(), link);
  }
  EXPECT_EQ(Documents(), (std::vector<std::string>{"Offer ANN 0", "Linked offer ANN 0"}));
}

// Create New offers the templates; the new object goes to its program at once
// and has no record until its first save. Without templates only a file is offered.
TEST_F(DocumentInsertTest, CreateNewCopiesATemplateThatWaitsForItsFirstSave) {
  QTemporaryDir templates;
  std::ofstream(templates.filePath("Letter.crvsample").toStdString()) << "Dear";
  // A setting of the whole program that the fixture does not restore, so the test takes it back
  // itself after the dialog.
  SetInsertObjectTemplatesFolder(templates.path().toStdString());
  std::vector<std::string> listed;
  bool newEnabled = false;
  {
    tasks_test::ScreenDriver driver({[&](HWND dialog) {
      // The answers are collected while the dialog exists and checked after it has closed, since
      // its controls are gone by then.
      newEnabled = IsWindowEnabled(GetDlgItem(dialog, 120));
      const LRESULT count = SendDlgItemMessage(dialog, 122, LB_GETCOUNT);
      for (LRESULT i = 0; i < count; ++i) {
        std::string text(256, '\0');
        SendDlgItemMessage(dialog, 122, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        // The list writes a zero-ended text into the larger buffer; going through c_str cuts off
        // the unused rest, so the comparison with the plain name holds.
        listed.emplace_back(text.c_str());
      }
      SetDlgItemText(dialog, 103, "Draft letter");
      // No template is selected by hand, so OK has to work with the choice the dialog itself
      // starts with.
      tasks_test::ScreenDriver::Click(dialog, IDOK);
    }});
    EXPECT_EQ(InsertObjectForEntry(HWND()), 1);
  }
  SetInsertObjectTemplatesFolder("");
  EXPECT_TRUE(newEnabled);
  EXPECT_EQ(listed, std::vector<std::string>{"Letter.crvsample"});
  DocumentObject* made = nullptr;
  ForEachOpenDocumentObject([&](DocumentObject& object) { made = &object; });
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->description, "Draft letter");
  EXPECT_EQ(made->number, 0);
  EXPECT_TRUE(made->shown);
  ASSERT_NE(made->opened, nullptr);
  // The program was started once, with the path of the object's working copy and not with that of
  // the template, so its saves leave the template alone.
  EXPECT_EQ(handler_.Arguments(), std::vector<std::string>{made->opened->path()});
  EXPECT_TRUE(Documents().empty());
  boxes_.clear();
}

TEST_F(DocumentInsertTest, TheLinksDialogListsTheLinkedDocuments) {
  // An embedded document is open beside the link, so the walk and the list below have to pass over
  // it.
  ASSERT_NE(InsertChosenObject(MakeEntryKey("E1", 0), {true, file_, false, false, "Embedded", "", 0}), nullptr);
  DocumentObject* link = InsertChosenObject(MakeEntryKey("E1", 0), {true, file_, true, false, "Plan", "", 0});
  ASSERT_NE(link, nullptr);
  // A null pointer starts the walk and the last link gives null again, the pattern of a loop over
  // the links.
  EXPECT_EQ(GetNextLink(nullptr), link);
  EXPECT_EQ(GetNextLink(link), nullptr);
  std::vector<std::string> listed;
  {
    tasks_test::ScreenDriver driver({[&](HWND dialog) {
      const LRESULT count = SendDlgItemMessage(dialog, 102, LB_GETCOUNT);
      for (LRESULT i = 0; i < count; ++i) {
        std::string text(512, '\0');
        SendDlgItemMessage(dialog, 102, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        listed.emplace_back(text.c_str());
      }
    }});
    EXPECT_EQ(ShowEditLinksDialog(HWND()), 1);
  }
  EXPECT_EQ(listed, std::vector<std::string>{LinkListText(*link)});
  // If nothing was listed, the test must fail and not index an empty vector; the npos given in
  // that case makes the comparison fail.
  EXPECT_NE(listed.empty() ? std::string::npos : listed[0].find("offer.crvsample"), std::string::npos);

  // Changing the source points the link at the other file, in its record too.
  const std::string other = folder_.filePath("plan.crvsample").toStdString();
  std::ofstream(other) << "a plan";
  std::string error;
  ASSERT_EQ(ChangeLinkSource(*link, other, &error), StorageStatus::kOk) << error;
  EXPECT_NE(LinkListText(*link).find("plan.crvsample"), std::string::npos);
  // The folder exists, so it is not enough that the new source can be found.
  EXPECT_NE(ChangeLinkSource(*link, folder_.path().toStdString(), &error), StorageStatus::kOk)
      << "a folder is no file to link";
}

// From the clipboard: nothing there is -18; a copied document, and a text, each
// become a document of the entry.
TEST_F(DocumentInsertTest, TheClipboardGivesACopiedDocumentOrItsText) {
  // The file argument is not given, which is a fault for the source "File" but is accepted for the
  // clipboard.
  const DocumentCommand paste = Command({"Clipboard", std::nullopt, "Pasted", "0", "0", "0", "0"});
  QGuiApplication::clipboard()->clear();
  // Already found by the check pass, before anything is inserted.
  EXPECT_EQ(AddDocumentCommand(0, paste, 0), kAddDocumentNoClipboard);

  DocumentObject* original = InsertChosenObject(MakeEntryKey("E1", 0), {true, file_, false, false, "Offer", "", 0});
  ASSERT_NE(original, nullptr);
  // The clipboard takes ownership of the data, so the unique pointer has to release it.
  QGuiApplication::clipboard()->setMimeData(RenderDocumentData(*original).release());
  EXPECT_EQ(AddDocumentCommand(1, paste, 0), 0);
  QGuiApplication::clipboard()->setText("a few words");
  EXPECT_EQ(AddDocumentCommand(1, Command({"Clipboard", std::nullopt, "Words", "0", "0", "0", "0"}), 0), 0);
  // The clipboard outlives the test, so nothing is left there for the next one to find.
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(Documents(), (std::vector<std::string>{"Offer ANN 0", "Pasted ANN 0", "Words ANN 0"}));

  std::vector<std::string> contents;
  ForEachOpenDocumentObject([&](DocumentObject& object) {
    const std::vector<uint8_t>* bytes = ObjectContents(*DocumentObjectRoot(&object));
    contents.emplace_back(bytes ? std::string(bytes->begin(), bytes->end()) : "");
  });
  // The pasted document carries the content of the copied one, and the text goes in as its plain
  // characters without a closing zero.
  EXPECT_EQ(contents, (std::vector<std::string>{"an offer", "an offer", "a few words"}));
}

}  // namespace
