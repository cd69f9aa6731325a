// The document editor link over its socket, driven by a peer of the test's own
// that sends what an editor (or anyone else) might send, and by the editor
// crvedit itself: greetings, content read and stored in pieces, the rights the
// link checks, the mail-merge list and malformed requests.

#include "tasks/editor_link.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryFile>
#include <QWidget>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/list/fixture/record_lock_child.h"
#include "core/programs.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "addressbook/windows/history_notes.h"
#include "data/tests/records_fixture.h"
#include "folders/access.h"
#include "folders/folder_directory.h"
#include "framework/framework_seams.h"
#include "framework/tests/loader_fixture.h"
#include "framework/window_table.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_messages.h"
#include "printing/mailing_address.h"
#include "tasks/document_records.h"
#include "tasks/documents_window_list.h"
#include "tasks/editor_link_server.h"

using namespace editor_link;

namespace {

using Block = std::vector<uint8_t>;

// Zero-filled so that fields a test leaves unset go out as 0, which for content requests marks a
// first piece. Requests need a block of the full kBlockSize, since the frame is built from that
// many bytes.
Block NewBlock() { return Block(kBlockSize, 0); }

// The link's server and the test's sockets share this thread's event loop, so a blocking wait
// would keep the link from answering. `done` runs before each round of events and may itself do
// work, as SendRaw's does by reading the socket. When the guard runs out, Pump returns without a
// word; callers must check the outcome themselves.
void Pump(const std::function<bool()>& done) {
  // A guard against a link that never answers, not a measure of speed.
  QDeadlineTimer guard(20000);
  while (!done() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// An editor of the test's own: it sends frames and waits for the answers.
class TestPeer {
 public:
  bool Connect() {
    socket_.connectToServer(QString::fromStdString(EditorLinkServerName()));
    Pump([this] { return socket_.state() == QLocalSocket::ConnectedState; });
    return socket_.state() == QLocalSocket::ConnectedState;
  }
  // The program's answer; the block as it came back.
  int Request(int code, int64_t argument, Block& block) {
    // The frame is the head followed by the whole block. The same `block` is passed on to receive
    // the answer's block, so a test that uses a block again sends what the last answer left in it,
    // plus the fields it sets anew.
    FrameHead head{kRequestFrame, code, argument};
    QByteArray frame(reinterpret_cast<const char*>(&head), sizeof head);
    frame.append(reinterpret_cast<const char*>(block.data()), kBlockSize);
    return SendRaw(frame, &block);
  }
  // For requests whose answer is all that matters: the block goes out zeroed, and the one that
  // comes back is dropped.
  int Request(int code, int64_t argument = 0) {
    Block block = NewBlock();
    return Request(code, argument, block);
  }
  // Sends the bytes as they are, so a test can also send a frame the link must not accept. Returns
  // -9999 if no answer came, either because the link dropped the connection or because the guard
  // in Pump ran out.
  int SendRaw(const QByteArray& frame, Block* block = nullptr) {
    socket_.write(frame);
    socket_.flush();
    std::optional<int> answer;
    // Reading comes before the look at the socket's state, so an answer that arrived together with
    // the disconnection still counts.
    Pump([&] {
      Read(block, &answer);
      return answer.has_value() || socket_.state() != QLocalSocket::ConnectedState;
    });
    return answer.value_or(-9999);
  }
  bool Connected() const { return socket_.state() == QLocalSocket::ConnectedState; }
  void Close() {
    socket_.disconnectFromServer();
    Pump([this] { return socket_.state() == QLocalSocket::UnconnectedState; });
  }
  // `window` is the first integer of the notice's block, the number the peer itself gave for its
  // window; `message` and `value` come from the frame's head.
  struct Notice {
    int window, message;
    int64_t value;
  };
  // Filled only by Read, which runs only while SendRaw waits for an answer. A test that expects a
  // notice therefore has to keep sending some request until it shows up here; pumping events alone
  // never fills it.
  std::deque<Notice> notices;

 private:
  // The socket delivers a stream, so one call may bring half a frame or several. Whole frames are
  // taken off the front of `input_`, and a remainder shorter than kFrameSize waits there for the
  // next call. A frame that is neither answer nor notice is dropped.
  void Read(Block* block, std::optional<int>* answer) {
    input_.append(socket_.readAll());
    while (input_.size() >= static_cast<qsizetype>(kFrameSize)) {
      FrameHead head;
      // Copied out rather than read through a cast pointer, because the byte array need not be
      // aligned for a FrameHead.
      std::memcpy(&head, input_.constData(), sizeof head);
      const uint8_t* data = reinterpret_cast<const uint8_t*>(input_.constData()) + sizeof head;
      if (head.kind == kAnswerFrame) {
        if (block) block->assign(data, data + kBlockSize);
        *answer = static_cast<int>(head.value);
      } else if (head.kind == kNoticeFrame) {
        notices.push_back({GetInt(data, 0), head.code, head.value});
      }
      input_.remove(0, static_cast<qsizetype>(kFrameSize));
    }
  }
  QLocalSocket socket_;
  QByteArray input_;
};

// The full set of Documents rights in these tests. Tests take bits away from it: with 0x3 storing
// is refused and the greeting for an entry's document says read-only, with 0x7 deleting a template
// is refused.
constexpr unsigned kEditorDocumentsRights = 0xF;

class EditorLinkTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // A failed ASSERT inside the called function only leaves that function, so the failure has to
    // be checked here before going on.
    if (HasFatalFailure()) return;
    UseProgramModules();
    if (HasFatalFailure()) return;
    savedUser_ = CurrentUserId;
    CopyTextField(CurrentUserId, sizeof CurrentUserId, "ANN");
    ResetFrameworkSeams();
    // Reads the fixture's fields at every call, so a test can change a right between two requests
    // and the next check sees it. Words other than 0, 3 and 5 give no rights.
    GetFrameworkSeams().rightsWord = [this](int word) {
      return word == 0 ? addressBookRights : word == 5 ? documentsRights : word == 3 ? notesRights : 0u;
    };
    SecurityOn = 0;
    ASSERT_TRUE(RegisterListWindowClasses());
    WNDCLASS host;
    host.lpszClassName = "TestEditorLinkHost";
    host.lpfnWndProc = &PlainHostProc;
    RegisterClass(host);
    ClearWindowTable();
    ResetItemList();
    for (DataFileNumber file : {kEntryFile, kDocumentFile}) ASSERT_EQ(Open(file), 0);
    // These become the book's rows: 0 is the company ACME, 1 its contact, 2 the company OTHER.
    // Tests select and mark by these row numbers, so another entry inserted here would change what
    // they expect.
    InsertTestEntry("ACME", 0, "Acme");
    InsertTestEntry("ACME", 1, "Acme contact");
    InsertTestEntry("OTHER", 0, "Other");
    top_ = new QWidget;
    top_->resize(900, 300);
    book_ = MakeStandInBook(top_, "TestEditorLinkHost");
    SetWindowTableSlot(kKindAddressBook, book_);
    // Row 0 makes ACME the current entry, the one the letter commands write to unless a test
    // selects another row.
    SelectStandInBookRow(book_, 0);
    // Answers every box with OK at once, since a real box would wait for a user. The texts are
    // kept for tests that check what was said.
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes.push_back(request.text);
      return IDOK;
    });
    // Nothing is started: the test's peer stands in for the editor.
    previousStarter_ = SetProgramStarter([this](const QString& program, const QStringList& arguments) {
      started.push_back(program.toStdString() + " " + arguments.join(' ').toStdString());
      return starter ? starter(program, arguments) : StartResult::Started;
    });
    InstallEditorLinkServer();
  }
  // Undoes SetUp with the link first: its connections and server go while the data files are still
  // open and the windows still exist. Only then are the seams, the windows and the files taken
  // away.
  void TearDown() override {
    ResetEditorLink();
    ShutdownEditorLinkServer();
    SetProgramStarter(previousStarter_);
    SetMessageBoxAnswerSink(previousSink_);
    // TearDown also runs when SetUp stopped early; `top_` starts as null so that this delete is
    // harmless then.
    delete top_;
    ClearWindowTable();
    ResetItemList();
    for (DataFileNumber file : {kEntryFile, kDocumentFile}) CloseDataFile(file, Main());
    CopyTextField(CurrentUserId, sizeof CurrentUserId, savedUser_.c_str());
    ResetFrameworkSeams();
    RecordsTest::TearDown();
  }

  // A document of the folder: its number.
  int32_t AddDocument(const char* entry, uint16_t contact, const char* name, const std::string& content,
                      const char* owner = "ANN", uint16_t ownerMode = 0) {
    // An empty `entry` makes a document of no entry, which the link treats as a template. With an
    // owner other than ANN and ownerMode 1 it is another user's private one. Content is written
    // separately from the record, at the position that creating it gave.
    NewDocumentRecord document;
    document.name = name;
    document.entryId = entry;
    document.contactNumber = contact;
    document.type = kEditorDocument;
    document.owner = owner;
    document.ownerMode = ownerMode;
    uint32_t position = 0;
    const int32_t number = CreateDocumentRecord(document, &position);
    EXPECT_NE(number, 0);
    uint32_t done = 0;
    if (!content.empty()) {
      EXPECT_EQ(WriteDocumentContent(0, content.data(), content.size(), &done, position), 0);
    }
    // The length is stored for empty content too, since readers such as Content take the number of
    // bytes to read from the record.
    EXPECT_EQ(StoreDocumentLength(position, static_cast<uint32_t>(content.size()), 0), 0);
    // Released last, once content and length are in place, so that the test itself does not hold
    // the record when the link or another holder wants it.
    UnlockDocumentRecord(position);
    return number;
  }
  // The content of a document as stored, or "<gone>".
  std::string Content(int32_t number) {
    // Reading by number fills the shared document buffer and makes the record the file's current
    // one; GetRecordPosition then gives that record's position. No other read of the document file
    // may come between the two.
    DocumentRecord* buffer = DocumentBuffer();
    if (ReadDocumentByNumber(number, 0) != 0) return "<gone>";
    const uint32_t length = static_cast<uint32_t>(buffer->contentsLength);
    uint32_t position = 0, size = sizeof position;
    char key[256] = {};
    GetRecordPosition(kDocumentFile, &position, &size, key, 0, Main());
    std::string content(length, '\0');
    uint32_t done = 0;
    ReadDocumentContent(0, content.data(), length, &done, position);
    // Cut to what was really read, so a stored length larger than the content shows up as a
    // mismatch in the test.
    content.resize(done);
    return content;
  }
  // Returns a copy, because the next document read overwrites the shared buffer.
  DocumentRecord Head(int32_t number) {
    EXPECT_EQ(ReadDocumentByNumber(number, 0), 0);
    return *DocumentBuffer();
  }

  // A connection as the letter command makes it for the current entry, taken
  // by the peer's greeting: its index; the greeting's answer in *greeting.
  int Connect(TestPeer& peer, UINT command = 10213, int* greeting = nullptr) {
    // Starting the editor leaves a pending connection; registering the window and then greeting
    // are what a real editor does to take it. The peer calls its window 1, the number later
    // notices carry. Failures are EXPECTs because ASSERT cannot be used in a function that returns
    // a value.
    EXPECT_GE(StartDocumentEditorFor(command), 32);
    EXPECT_TRUE(peer.Connect());
    const int registered = peer.Request(kRegisterWindow, 1);
    EXPECT_GE(registered, 0);
    Block block = NewBlock();
    const int answer = peer.Request(kGreeting, 0, block);
    if (greeting) *greeting = answer;
    return GetInt(block.data(), kGreetingIndexAt);
  }
  // Stores `content` in pieces of at most `piece` bytes: the answers.
  std::vector<int> Store(TestPeer& peer, int index, const std::string& content, size_t piece = kLargestPiece) {
    // With kLargestPiece, 20,000 bytes go out as 12,288 and 7,712. Pieces go on being sent after a
    // refusal, so the result has one answer for each piece; empty content sends nothing and gives
    // an empty list.
    std::vector<int> answers;
    for (size_t sent = 0; sent < content.size(); sent += piece) {
      const size_t length = std::min(piece, content.size() - sent);
      Block block = NewBlock();
      PutInt(block.data(), kContentIndexAt, index);
      // 0 starts a new store and 1 continues it. The total length travels with every piece, so the
      // link can tell when the last one has come.
      PutWord(block.data(), kContinuationAt, sent == 0 ? 0 : 1);
      PutWord(block.data(), kPieceLengthAt, static_cast<uint16_t>(length));
      PutInt(block.data(), kContentLengthAt, static_cast<int32_t>(content.size()));
      std::memcpy(block.data() + kPieceOffset, content.data() + sent, length);
      answers.push_back(peer.Request(kStoreContent, 0, block));
    }
    return answers;
  }
  // Reads the whole content: the first answer and the content.
  int Read(TestPeer& peer, int index, std::string* content) {
    // Asks for pieces until the answer is neither 1 nor kReadLockedElsewhere; kReadEnd is the
    // regular end. The first answer is the one returned, because it tells whether the document was
    // free, held by someone else or had nothing to deliver.
    content->clear();
    int first = 0;
    for (int piece = 0;; ++piece) {
      Block block = NewBlock();
      // Tells the link which window shows the document; a later request to bring that document up
      // is sent to this window.
      PutInt(block.data(), kContentWindowAt, 1);
      PutInt(block.data(), kContentIndexAt, index);
      PutWord(block.data(), kContinuationAt, piece == 0 ? 0 : 1);
      const int answer = peer.Request(kReadContent, 0, block);
      if (piece == 0) first = answer;
      if (answer != 1 && answer != kReadLockedElsewhere) break;
      content->append(reinterpret_cast<const char*>(block.data() + kPieceOffset), GetWord(block.data(), kPieceLengthAt));
      // Stops a link that never reports the end from looping forever.
      if (piece > 100) break;
    }
    return first;
  }

  // Rights as the seam in SetUp hands them out. Setting this one to 0 hides other users' private
  // documents from ANN, which the template tests rely on.
  unsigned addressBookRights = kRightSeesOthersPrivate;
  unsigned documentsRights = kEditorDocumentsRights;
  unsigned notesRights = 0xF;
  std::vector<std::string> boxes;
  std::vector<std::string> started;
  // Empty by default, in which case starts are only recorded and reported as successful.
  ProgramStarter starter;
  QWidget* top_ = nullptr;
  HWND book_;

 private:
  std::string savedUser_;
  MessageBoxAnswerSink previousSink_;
  ProgramStarter previousStarter_;
};

TEST_F(EditorLinkTest, TheEditorIsStartedWithTheSocketItConnectsTo) {
  // A result of 32 or more means the editor was started or reached; smaller values mean no
  // document was handed over. Command 33314 starts with the standard letter, while 10213, used by
  // most other tests, starts with no template.
  EXPECT_GE(StartDocumentEditorFor(33314), 32);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_NE(started[0].find("crvedit "), std::string::npos);
  EXPECT_NE(started[0].find(EditorLinkServerName()), std::string::npos);
  // The socket is the user's alone.
  EXPECT_EQ(QFile(QString::fromStdString(EditorLinkServerName())).permissions() &
                (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
            QFile::Permissions());
  TestPeer peer;
  ASSERT_TRUE(peer.Connect());
  // The letter command's connection: the letter template is chosen at registration.
  const int registered = peer.Request(kRegisterWindow, 7);
  // The answer to registration packs two values: the kind of document in the low 16 bits and the
  // connection's index above them. For slot 0 the whole answer is therefore just the kind.
  EXPECT_EQ(registered & 0xFFFF, kStandardLetter);
  const EditorConnection* c = EditorLink().connections[registered >> 16].get();
  ASSERT_NE(c, nullptr);
  // The unary plus hands gtest a plain value instead of a reference to the record's field.
  EXPECT_NE(+c->templateNumber, 0) << "the standard letter is a template of the folder";
  EXPECT_STREQ(c->entryId, "ACME");
}

// The answer depends on three things: whether the connection has a template, whether it has an
// entry, and the Documents rights. The last case shows that the missing right makes a document
// read-only only when it belongs to an entry: with no entry, rights of 0x3 still give
// kGreetingMayChange.
TEST_F(EditorLinkTest, TheGreetingTellsWhatTheEditorMayDo) {
  struct Case {
    const char* name;
    bool withTemplate;
    bool withEntry;
    unsigned rights;
    int answer;
  };
  const Case cases[] = {
      {"template for an entry, may change", true, true, kEditorDocumentsRights, kGreetingTemplateMayChange},
      {"template for an entry, may not change", true, true, 0x3, kGreetingTemplateReadOnly},
      {"document of an entry, may change", false, true, kEditorDocumentsRights, kGreetingMayChange},
      {"document of an entry, may not change", false, true, 0x3, kGreetingReadOnly},
      {"document of no entry, may not change", false, false, 0x3, kGreetingMayChange},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The connection is made with full rights and these are lowered only before the greeting, so
    // the answer must come from the rights at greeting time.
    documentsRights = kEditorDocumentsRights;
    // The book has three rows, so row 5 selects nothing and the connection is made without an
    // entry.
    SelectStandInBookRow(book_, test.withEntry ? 0 : 5);
    ASSERT_GE(StartDocumentEditorFor(10213), 32);
    // The index of the connection that waits for an editor's greeting. The greeting takes it,
    // which is why the second greeting below fails.
    const int index = EditorLink().pending;
    ASSERT_GE(index, 0);
    // Set directly in the connection instead of going through a template choice; a number other
    // than 0 is enough for the greeting to answer as for a template.
    if (test.withTemplate) EditorLink().connections[index]->templateNumber = 1;
    documentsRights = test.rights;
    TestPeer peer;
    ASSERT_TRUE(peer.Connect());
    Block block = NewBlock();
    EXPECT_EQ(peer.Request(kGreeting, 0, block), test.answer);
    EXPECT_EQ(GetInt(block.data(), kGreetingIndexAt), index);
    EXPECT_EQ(GetInt(block.data(), kGreetingNoEntryAt), test.withEntry ? 0 : 1);
    // The connection was taken: a second greeting has none.
    EXPECT_EQ(peer.Request(kGreeting), kFailed);
    EXPECT_EQ(peer.Request(kEndConnection, index), 1);
  }
}

TEST_F(EditorLinkTest, ANewDocumentIsStoredAndReadBackInPieces) {
  TestPeer peer;
  const int index = Connect(peer);
  std::string content;
  // A new document without a template delivers nothing.
  EXPECT_EQ(Read(peer, index, &content), kReadEnd);
  std::string text;
  // Ends just past 30,000 bytes. Two full pieces hold 24,576 and three hold 36,864, hence the
  // three answers expected below.
  for (int i = 0; text.size() < 30000; ++i) text += "<p>line " + std::to_string(i) + "</p>";
  const std::vector<int> answers = Store(peer, index, text);
  EXPECT_EQ(answers, std::vector<int>(3, 1));
  // Taken after the store, because the first piece may move a new document to another number if
  // the planned one is in use.
  const int32_t number = EditorLink().connections[index]->number;
  Block stored = NewBlock();
  PutInt(stored.data(), kContentIndexAt, index);
  EXPECT_EQ(peer.Request(kDocumentStored, 0, stored), 1);
  EXPECT_EQ(Content(number), text);
  const DocumentRecord head = Head(number);
  EXPECT_STREQ(head.entry.IDentification, "ACME");
  EXPECT_EQ(+head.documentType, kEditorDocument);
  // Read again as the Documents window opens it: in pieces of 12,288 bytes.
  EXPECT_EQ(peer.Request(kEndConnection, index), 1);
  // The item list is global, so the present one is put aside while a list with the single document
  // row is built. It has to be freed before the old list is popped back.
  PushItemList();
  ResetItemList();
  DocumentRecord record = Head(number);
  ItemNode* row = AppendDocumentRow(record);
  ASSERT_NE(row, nullptr);
  EXPECT_GE(OpenDocumentInEditor(HWND(), row, 16), 32);
  // The peer is still registered from the first connection, so a greeting is all it needs to take
  // the second one.
  Block block = NewBlock();
  EXPECT_EQ(peer.Request(kGreeting, 0, block), kGreetingMayChange);
  const int opened = GetInt(block.data(), kGreetingIndexAt);
  EXPECT_EQ(Read(peer, opened, &content), 1);
  EXPECT_EQ(content, text);
  FreeItemList();
  PopItemList();
}

// A new connection already carries the number its document is to get. Here that number is set to
// one in use, as if another document had been made meanwhile. The first piece finds it taken and
// moves on by one, and the connection keeps the new number for what follows.
TEST_F(EditorLinkTest, ANewDocumentWhoseNumberIsTakenTakesTheNext) {
  const int32_t taken = AddDocument("ACME", 0, "Taken", "old");
  TestPeer peer;
  const int index = Connect(peer);
  EditorLink().connections[index]->number = taken;
  EXPECT_EQ(Store(peer, index, "new"), std::vector<int>{1});
  EXPECT_EQ(+EditorLink().connections[index]->number, taken + 1);
  EXPECT_EQ(Content(taken), "old");
  EXPECT_EQ(Content(taken + 1), "new");
}

TEST_F(EditorLinkTest, AnExistingDocumentChangesOnlyWhenEveryPieceCame) {
  const int32_t number = AddDocument("ACME", 0, "Offer", "old content");
  TestPeer peer;
  const int index = Connect(peer);
  EditorConnection& c = *EditorLink().connections[index];
  // Turns the fresh connection into one on an existing document without going through the
  // Documents window. Several tests below use the same three or so assignments.
  c.newDocument = 0;
  c.number = number;
  CopyTextField(c.name, sizeof c.name, "Offer");
  const std::string text(20000, 'x');
  // The editor goes after the first of two pieces: the old content stays.
  Block block = NewBlock();
  PutInt(block.data(), kContentIndexAt, index);
  // Announces 20,000 bytes but brings just 100, so the link has to collect them without touching
  // the stored content.
  PutWord(block.data(), kContinuationAt, 0);
  PutWord(block.data(), kPieceLengthAt, 100);
  PutInt(block.data(), kContentLengthAt, static_cast<int32_t>(text.size()));
  EXPECT_EQ(peer.Request(kStoreContent, 0, block), 1);
  EXPECT_EQ(Content(number), "old content");
  // Starts over with a first piece. The 100 bytes collected before must be thrown away, or the
  // document would come out 100 bytes too long.
  EXPECT_EQ(Store(peer, index, text), (std::vector<int>{1, 1}));
  // Compared inside EXPECT_TRUE so that a failure does not print 20,000 characters twice.
  EXPECT_TRUE(Content(number) == text);
  EXPECT_EQ(+Head(number).documentNumber, number);
}

TEST_F(EditorLinkTest, TheLinkRefusesWhatTheUserMayNotDo) {
  TestPeer peer;
  const int index = Connect(peer);
  // Storing needs the Documents change right.
  documentsRights = 0x3;
  EXPECT_EQ(Store(peer, index, "text"), std::vector<int>{kFailed});
  // The connection's `pending` is the content collected so far, not to be mixed up with the link's
  // `pending` index. A refused piece must leave nothing in it.
  EXPECT_EQ(EditorLink().connections[index]->pending.size(), 0u);
  // Deleting a template needs the delete right and the access test.
  const int32_t mine = AddDocument("", 0, "My template", "t");
  const int32_t bobs = AddDocument("", 0, "Bob's template", "t", "BOB", 1);
  Block block = NewBlock();
  // One block serves all the choices below; just the fields that differ are set again. Mode 1
  // deletes the template with the given number, mode 0 chooses it.
  PutInt(block.data(), kIndexAt, index);
  PutInt(block.data(), kChoiceModeAt, 1);
  PutInt(block.data(), kChoiceNumberAt, mine);
  documentsRights = 0x7;
  EXPECT_EQ(peer.Request(kTemplateChoice, 0, block), kFailed);
  EXPECT_EQ(Content(mine), "t");
  documentsRights = kEditorDocumentsRights;
  // The delete right is back and the right to see others' private documents is gone, so nothing
  // but the access test can refuse this request.
  addressBookRights = 0;
  PutInt(block.data(), kChoiceNumberAt, bobs);
  EXPECT_EQ(peer.Request(kTemplateChoice, 0, block), kFailed) << "another user's private template";
  EXPECT_EQ(Content(bobs), "t");
  addressBookRights = kRightSeesOthersPrivate;
  PutInt(block.data(), kChoiceNumberAt, mine);
  EXPECT_EQ(peer.Request(kTemplateChoice, 0, block), 1);
  EXPECT_EQ(Content(mine), "<gone>");
  // A document of an entry is no template: it cannot be chosen or deleted as one.
  const int32_t entryDocument = AddDocument("ACME", 0, "Offer", "o");
  PutInt(block.data(), kChoiceNumberAt, entryDocument);
  EXPECT_EQ(peer.Request(kTemplateChoice, 0, block), kFailed);
  PutInt(block.data(), kChoiceModeAt, 0);
  EXPECT_EQ(peer.Request(kTemplateChoice, 0, block), kFailed);
}

// Each case has one thing wrong and is otherwise a plausible request, so the refusal can be tied
// to that one check. Known codes with bad data answer kFailed, while codes the link does not serve
// answer 0.
TEST_F(EditorLinkTest, MalformedRequestsAreRefused) {
  TestPeer peer;
  const int index = Connect(peer);
  struct Case {
    const char* name;
    int code;
    std::function<void(Block&)> fill;
    int answer;
  };
  const Case cases[] = {
      {"a piece longer than the block", kStoreContent,
       [&](Block& b) {
         PutInt(b.data(), kContentIndexAt, index);
         // The content length is set to the same value, so the piece does not exceed its content
         // and only its size against the block can be the reason for refusal.
         PutWord(b.data(), kPieceLengthAt, kLargestPiece + 1);
         PutInt(b.data(), kContentLengthAt, kLargestPiece + 1);
       },
       kFailed},
      {"a content length below zero", kStoreContent,
       [&](Block& b) {
         PutInt(b.data(), kContentIndexAt, index);
         PutWord(b.data(), kPieceLengthAt, 10);
         PutInt(b.data(), kContentLengthAt, -5);
       },
       kFailed},
      {"more pieces than the content length", kStoreContent,
       [&](Block& b) {
         PutInt(b.data(), kContentIndexAt, index);
         PutWord(b.data(), kPieceLengthAt, 10);
         // A piece of 10 bytes for a content of 5: taking it would collect more than was
         // announced.
         PutInt(b.data(), kContentLengthAt, 5);
       },
       kFailed},
      {"a connection index of 10", kReadContent, [](Block& b) { PutInt(b.data(), kContentIndexAt, 10); }, kFailed},
      {"a connection index below zero", kConnectionDocument, [](Block& b) { PutInt(b.data(), kIndexAt, -1); },
       kFailed},
      {"an empty slot", kConnectionDocument, [](Block& b) { PutInt(b.data(), kIndexAt, 9); }, kFailed},
      {"a refused code", 25, [](Block&) {}, 0},
      {"a code beyond the last", kEditorInDialog + 1, [](Block&) {}, 0},
      {"a list source beyond 4", kListSourceDialog,
       [&](Block& b) {
         PutInt(b.data(), kIndexAt, index);
         PutInt(b.data(), kSourceModeAt, 2);
         PutInt(b.data(), kSourceSelectedAt, 9);
       },
       kFailed},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Block block = NewBlock();
    test.fill(block);
    EXPECT_EQ(peer.Request(test.code, 0, block), test.answer);
  }
  // A name that fills its field without an end is cut within it, never read on.
  Block name = NewBlock();
  PutInt(name.data(), kIndexAt, index);
  // Fills the block to its last byte with no terminator anywhere. The resolver below returns the
  // length of the name it was given, and 399 shows that the link cut it to a field of 400 bytes
  // including the terminator.
  std::memset(name.data() + kFieldNameAt, 'A', kBlockSize - kFieldNameAt);
  GetEditorMergeFields().resolve = [](const MergeEntry*, const char* asked, char* value, MergeFieldCache*) {
    std::snprintf(value, 400, "%zu", std::strlen(asked));
    return 1;
  };
  EXPECT_EQ(peer.Request(kMergeField, 0, name), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(name.data() + kFieldNameAt), "399");
  // Puts the merge seam back to empty so that later requests do not reach this resolver.
  GetEditorMergeFields() = {};
  // Anything but a request frame ends the peer.
  FrameHead head{0x12345678, 1, 0};
  // A frame of the right size with a wrong kind, so it is the kind that ends the connection and
  // not a short read. SendRaw returns here because the socket closed, not because of an answer.
  QByteArray frame(reinterpret_cast<const char*>(&head), sizeof head);
  frame.append(QByteArray(kBlockSize, '\0'));
  peer.SendRaw(frame);
  EXPECT_FALSE(peer.Connected());
}

TEST_F(EditorLinkTest, AReadOfADocumentAnotherUserHoldsAnswers400) {
  const int32_t number = AddDocument("ACME", 0, "Held", "held content");
  ASSERT_EQ(ReadDocumentByNumber(number, 0), 0);
  // The lock is taken at the record's position in the file, so the document is read first to make
  // it the current record.
  uint32_t position = 0, size = sizeof position;
  char key[256] = {};
  GetRecordPosition(kDocumentFile, &position, &size, key, 0, Main());
  record_lock_test::RecordLockHolder other(Main()[kDocumentFile].path, static_cast<int32_t>(position));
  ASSERT_TRUE(other.Held()) << other.error();
  TestPeer peer;
  const int index = Connect(peer);
  EditorConnection& c = *EditorLink().connections[index];
  c.newDocument = 0;
  c.number = number;
  std::string content;
  // A lock held elsewhere does not keep the content back: the first answer reports it and the
  // pieces still arrive in full.
  EXPECT_EQ(Read(peer, index, &content), kReadLockedElsewhere);
  EXPECT_EQ(content, "held content");
}

// Marks decide first: if any row is marked, the marked rows are delivered even when just the
// current one was asked for. Without marks it is the current row or all rows, as requested. Row 1
// is selected in every case, so the current entry is ACME/1.
TEST_F(EditorLinkTest, TheMergeListHoldsTheMarkedRowsElseAllOrTheCurrentOne) {
  struct Case {
    const char* name;
    std::vector<int> marked;
    bool currentOnly;
    std::vector<std::string> delivered;
  };
  const Case cases[] = {
      {"no marks: every row", {}, false, {"ACME/0", "ACME/1", "OTHER/0"}},
      {"no marks, current only: the current row", {}, true, {"ACME/1"}},
      {"marked rows", {0, 2}, true, {"ACME/0", "OTHER/0"}},
  };
  TestPeer peer;
  const int index = Connect(peer);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PushItemList();
    // Makes the book's own rows the current item list, so the flags set here are the ones the link
    // finds. The list is popped again before the requests.
    BindListWindowList(GetFirstChildWindow(book_));
    int at = 0;
    for (ItemNode* node = GetFirstItem(); node; node = node->next, ++at)
      node->flags = std::count(test.marked.begin(), test.marked.end(), at) ? kItemMarked : 0;
    PopItemList();
    SelectStandInBookRow(book_, 1);
    Block block = NewBlock();
    PutInt(block.data(), kIndexAt, index);
    EXPECT_EQ(peer.Request(test.currentOnly ? kCurrentOnly : kAllRows, 0, block), 1);
    EXPECT_EQ(peer.Request(kListToFile, 0, block), 1);
    EditorConnection& c = *EditorLink().connections[index];
    ASSERT_TRUE(c.listFile);
    const QString file = c.listFile->fileName();
    EXPECT_EQ(QFile(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // The list file holds 26 bytes for each entry: 78 for all three rows, 26 for the current one,
    // 52 for the two marked ones.
    EXPECT_EQ(QFile(file).size(), static_cast<qint64>(26 * test.delivered.size()));
    std::vector<std::string> delivered;
    // More turns than there are rows, so the loop normally ends with the answer that no entry is
    // left, and a list without an end cannot hang the test.
    for (int guard = 0; guard < 10; ++guard) {
      Block next = NewBlock();
      PutInt(next.data(), kIndexAt, index);
      // Naming a window makes the link post each result there as a notice as well as answering the
      // request.
      PutInt(next.data(), kNotifyWindowAt, 1);
      if (peer.Request(kNextListEntry, 0, next) != 1) break;
      delivered.push_back(EntryIdOf(c.mergeEntry->record) + "/" +
                          std::to_string(c.mergeEntry->record.key.Contact_Number));
    }
    EXPECT_EQ(delivered, test.delivered);
    // Each answer was also posted to the editor's window.
    EXPECT_EQ(peer.notices.size(), test.delivered.size() + 1);
    peer.notices.clear();
    EXPECT_EQ(peer.Request(kEndList, 0, block), 1);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(EditorLink().listTransferActive);
  }
  // A connection that ends in the middle of a list leaves no list file behind.
  Block block = NewBlock();
  PutInt(block.data(), kIndexAt, index);
  EXPECT_EQ(peer.Request(kListToFile, 0, block), 1);
  const QString file = EditorLink().connections[index]->listFile->fileName();
  EXPECT_TRUE(EditorLink().listTransferActive);
  EXPECT_EQ(peer.Request(kEndConnection, index), 1);
  EXPECT_FALSE(QFile::exists(file));
}

TEST_F(EditorLinkTest, TheEditorClosesOnlyWhenNoConnectionIsLeft) {
  TestPeer peer;
  const int index = Connect(peer);
  // The frame asks the editor to close first.
  EXPECT_EQ(NotifyDocumentEditor(), 1);
  // The notice is picked up only while a request waits for its answer, so a request is sent on
  // every turn until it has come.
  Pump([&] {
    peer.Request(kReset);
    return !peer.notices.empty();
  });
  ASSERT_FALSE(peer.notices.empty());
  EXPECT_EQ(peer.notices.front().message, kPleaseCloseMessage);
  EXPECT_EQ(peer.notices.front().value, kPleaseCloseCode);
  // The request is answered with 1 either way; whether the link really closes shows in
  // `editorClosing`. With a connection left it stays false and the editor still counts as linked.
  EXPECT_EQ(peer.Request(kEditorClosing), 1);
  EXPECT_FALSE(EditorLink().editorClosing) << "a connection remains";
  EXPECT_TRUE(IsDocumentEditorLinked());
  EXPECT_EQ(peer.Request(kEndConnection, index), 1);
  EXPECT_EQ(peer.Request(kEditorClosing), 1);
  EXPECT_TRUE(EditorLink().editorClosing);
  EXPECT_FALSE(IsDocumentEditorLinked());
  // Without the link a request that needs its block has none.
  EXPECT_EQ(EditorLinkDispatch(HWND(), kEditorLinkMessage, kReadContent, 0), kNoLink);
}

// A folder dialog waiting for the editor hears whether it may go on: yes once the
// editor has closed, no when the editor stays; the frame is not closed for it.
TEST_F(EditorLinkTest, AFolderDialogWaitingForTheEditorHearsItsAnswer) {
  struct Case {
    const char* what;
    bool editorCloses;
    WPARAM answer;
  };
  for (const Case c : {Case{"the editor closes", true, 1}, Case{"the editor stays", false, 0}}) {
    TestPeer peer;
    const int index = Connect(peer);
    QWidget dialog;
    std::vector<WPARAM> answers;
    // Stands in for the folder dialog's window procedure and keeps just the answers meant for it.
    SubclassWindow(HWND(&dialog), [&](HWND, UINT message, WPARAM w, LPARAM) -> LRESULT {
      if (message == kEditorFolderAnswer) answers.push_back(w);
      return 0;
    });
    SetFolderDialogWindow(HWND(&dialog));
    int frameCloses = 0, stays = 0;
    // Counts only calls that ask the frame to close. While a folder dialog is waiting, the answer
    // goes to the dialog and this must stay at 0.
    SetEditorGoneHandler([&](bool close, bool) { frameCloses += close; });
    SetEditorStaysHandler([&] { ++stays; });
    EXPECT_EQ(NotifyDocumentEditor(), 1) << c.what;
    if (c.editorCloses) {
      // The connection has to end first, since the editor's closing is accepted only when none is
      // left.
      EXPECT_EQ(peer.Request(kEndConnection, index), 1);
      EXPECT_EQ(peer.Request(kEditorClosing), 1);
    } else {
      // After the request to close, this tells the link that the editor stays open.
      EXPECT_EQ(peer.Request(kReset), 1);
    }
    Pump([&] { return !answers.empty(); });
    EXPECT_EQ(answers, std::vector<WPARAM>{c.answer}) << c.what;
    EXPECT_EQ(frameCloses, 0) << c.what;
    EXPECT_EQ(stays, c.editorCloses ? 0 : 1) << c.what;
    ClearFolderDialogState();
    // The handlers refer to counters local to this turn of the loop, so they must be gone before
    // it ends. For the same reason the checks above are EXPECTs: an ASSERT would leave with the
    // handlers still set.
    SetEditorGoneHandler({});
    SetEditorStaysHandler({});
    peer.Close();
    // The next turn needs a link with no editor and no connections, as its own Connect starts from
    // the beginning.
    ResetEditorLink();
  }
}

// An editor whose dialog blocks its windows is handed no document: the user is
// told and the editor brings its dialog up; once the dialog is over it takes one.
TEST_F(EditorLinkTest, AnEditorBusyInADialogIsHandedNoDocument) {
  TestPeer peer;
  Connect(peer);
  auto connections = [] {
    int n = 0;
    for (const auto& slot : EditorLink().connections) n += slot ? 1 : 0;
    return n;
  };
  // Argument 1 reports that a dialog blocks the editor's windows, 0 that it is over. In between, a
  // start gives less than 32, shows a box, and the connection made for the new document is removed
  // again.
  EXPECT_EQ(peer.Request(kEditorInDialog, 1), 1);
  boxes.clear();
  peer.notices.clear();
  EXPECT_LT(StartDocumentEditorFor(10213), 32);
  EXPECT_EQ(boxes, std::vector<std::string>{GetText(kEditorInDialogMessage)});
  EXPECT_EQ(connections(), 1) << "the new document's connection went again";
  Pump([&] {
    // Any request would do here; it is sent so that the waiting notice gets read.
    peer.Request(kListAvailable);
    return !peer.notices.empty();
  });
  ASSERT_FALSE(peer.notices.empty());
  EXPECT_EQ(peer.notices.front().message, kActivateMessage) << "the editor brings its dialog up";

  EXPECT_EQ(peer.Request(kEditorInDialog, 0), 1);
  boxes.clear();
  EXPECT_GE(StartDocumentEditorFor(10213), 32);
  EXPECT_TRUE(boxes.empty());
  // The first connection and the new one, which still waits for its greeting.
  EXPECT_EQ(connections(), 2);
}

TEST_F(EditorLinkTest, APeerThatGoesEndsItsConnections) {
  const int32_t number = AddDocument("ACME", 0, "Offer", "content");
  TestPeer peer;
  const int index = Connect(peer);
  EditorConnection& c = *EditorLink().connections[index];
  c.newDocument = 0;
  c.number = number;
  std::string content;
  // The answer 1 means the link could lock the document for this connection; that lock is what the
  // end of the test checks.
  EXPECT_EQ(Read(peer, index, &content), 1);
  peer.Close();
  // In a fresh link the first connection sits in slot 0, so that is the one to wait for.
  Pump([] { return !EditorLink().connections[0]; });
  for (const auto& slot : EditorLink().connections) EXPECT_FALSE(slot);
  // Its document's lock went with it.
  ASSERT_EQ(ReadDocumentByNumber(number, 0), 0);
  uint32_t position = 0, size = sizeof position;
  char key[256] = {};
  GetRecordPosition(kDocumentFile, &position, &size, key, 0, Main());
  // A second holder can take the lock only if the link gave its own back when the peer went.
  record_lock_test::RecordLockHolder other(Main()[kDocumentFile].path, static_cast<int32_t>(position));
  EXPECT_TRUE(other.Held()) << other.error();
}

// Runs the real crvedit from start to end: a script makes it type a line, save the letter under a
// title, write a dump and close. What is checked is the stored document and the state the link is
// left in. Skipped where the program is not built.
TEST_F(EditorLinkTest, TheEditorWritesALetterToTheCurrentEntry) {
  const QString editor = QString(CRV_PROGRAM_DIR) + "/crvedit";
  if (!QFile::exists(editor)) GTEST_SKIP() << "crvedit is not built";
  const QString script = QString::fromStdString(DataPath()) + "/script.txt";
  const QString dump = QString::fromStdString(DataPath()) + "/dump.txt";
  {
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("type Thank you for your order.\nsave Order letter\ndump " + dump + "\nclose\n").toUtf8());
  }
  auto process = std::make_shared<QProcess>();
  // Gets the arguments the link made, including the socket's name, and adds the script. Waiting
  // for the start may block, but waiting for the end may not: the editor needs this thread to
  // answer it.
  starter = [&](const QString&, const QStringList& arguments) {
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(editor, QStringList(arguments) << "--script" << script);
    return process->waitForStarted() ? StartResult::Started : StartResult::Failed;
  };
  ASSERT_GE(StartDocumentEditorFor(33314), 32);
  // Pumps events instead of waiting on the process, because the link answers the editor from this
  // same event loop.
  Pump([&] { return process->state() == QProcess::NotRunning; });
  EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process->exitCode(), 0);
  // The letter is a document of the entry, made from the standard letter.
  DocumentRecord* buffer = DocumentBuffer();
  char key[256] = {};
  int32_t found = 0;
  // The number of the new letter is not known here, so the whole document file is searched for its
  // title. `key` carries the place from one read to the next and must not be reset inside the
  // loop.
  for (int operation = rm::kGetFirst;; operation = rm::kGetNext) {
    // Passed by address, so it is set to the full record size again before each read.
    uint32_t length = kDocumentRecordSize;
    if (GetVariableRecord(operation, kDocumentFile, buffer, &length, key, 0, kNoLock, Main()) != 0) break;
    if (std::strcmp(buffer->title, "Order letter") == 0) found = buffer->documentNumber;
  }
  ASSERT_NE(found, 0);
  EXPECT_STREQ(Head(found).entry.IDentification, "ACME");
  const std::string content = Content(found);
  EXPECT_NE(content.find("Thank you for your order."), std::string::npos);
  EXPECT_NE(content.find("Sincerely"), std::string::npos) << "the standard letter's text";
  // Its merge fields were filled for the entry: the company's name, no field left.
  EXPECT_NE(content.find("Acme"), std::string::npos);
  // The content is HTML, where an unfilled field's opening marks would appear in this escaped
  // form.
  EXPECT_EQ(content.find("&lt;&lt;"), std::string::npos);
  // Regression: a company has no salutation, and the letter greeted it "Dear ,".
  // The greeting line and the empty name line go; the lines around them stay.
  EXPECT_EQ(content.find("Dear"), std::string::npos) << content;
  EXPECT_EQ(content.find(" ,"), std::string::npos) << content;
  // The editor ended its connection and the link closed behind it.
  for (const auto& slot : EditorLink().connections) EXPECT_FALSE(slot);
  EXPECT_FALSE(IsDocumentEditorLinked());
}

// Runs the real crvedit with a merge over all three rows. The fixture's resolver puts the field's
// name and the entry's name into each letter, so the text of the PDF file shows which entries were
// merged and that each was resolved on its own.
TEST_F(EditorLinkTest, TheEditorMergesALetterOverTheMarkedEntriesIntoAPdfFile) {
  const QString editor = QString(CRV_PROGRAM_DIR) + "/crvedit";
  if (!QFile::exists(editor)) GTEST_SKIP() << "crvedit is not built";
  // The entries' names stand for their merge fields here.
  GetEditorMergeFields().readEntry = [](const std::string& id, uint16_t contact, MergeEntry* out) {
    return ReadEntryRecord(rm::kGetEqual, id, contact, &out->record);
  };
  GetEditorMergeFields().resolve = [](const MergeEntry* entry, const char* name, char* value, MergeFieldCache*) {
    if (!entry) return -1;
    // The precision stops after 24 characters, so the name is read no further even if nothing ends
    // it there.
    std::snprintf(value, 400, "%s of %.24s", name, entry->record.Last_Name);
    return 1;
  };
  PushItemList();
  BindListWindowList(GetFirstChildWindow(book_));
  for (ItemNode* node = GetFirstItem(); node; node = node->next) node->flags = kItemMarked;
  PopItemList();
  const QString pdf = QString::fromStdString(DataPath()) + "/letters.pdf";
  const QString script = QString::fromStdString(DataPath()) + "/merge.txt";
  {
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("field Last Name\nmerge " + pdf + "\nclose\n").toUtf8());
  }
  auto process = std::make_shared<QProcess>();
  starter = [&](const QString&, const QStringList& arguments) {
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(editor, QStringList(arguments) << "--script" << script);
    return process->waitForStarted() ? StartResult::Started : StartResult::Failed;
  };
  ASSERT_GE(StartDocumentEditorFor(10213), 32);
  Pump([&] { return process->state() == QProcess::NotRunning; });
  // Cleared only now that the editor has gone, as the link calls these functions for as long as
  // the merge runs.
  GetEditorMergeFields() = {};
  EXPECT_EQ(process->exitCode(), 0);
  ASSERT_TRUE(QFile::exists(pdf));
  QProcess text;
  // The dash sends the text to standard output, where the test reads it. Without the tool the test
  // is skipped at this point, after the checks on the editor and the file.
  text.start("pdftotext", {pdf, "-"});
  if (!text.waitForStarted()) GTEST_SKIP() << "no pdftotext";
  text.waitForFinished();
  const QString letters = QString::fromUtf8(text.readAllStandardOutput());
  for (const char* name : {"Last Name of Acme", "Last Name of Acme contact", "Last Name of Other"})
    EXPECT_TRUE(letters.contains(name)) << name << " in " << letters.toStdString();
  // Needed besides the names: "Last Name of Acme" is also found inside "Last Name of Acme
  // contact", so the loop alone would not notice a missing letter to the company.
  EXPECT_EQ(letters.count("Last Name of"), 3);
  EXPECT_FALSE(EditorLink().listTransferActive);
}

TEST_F(EditorLinkTest, ADocumentAnEditorShowsIsBroughtUpNotOpenedTwice) {
  const int32_t number = AddDocument("ACME", 0, "Offer", "content");
  TestPeer peer;
  const int index = Connect(peer);
  EditorConnection& c = *EditorLink().connections[index];
  c.newDocument = 0;
  c.number = number;
  std::string content;
  // Reading is what ties window 1 to the document; without it the link would have no window to
  // bring up.
  EXPECT_EQ(Read(peer, index, &content), 1);
  PushItemList();
  ResetItemList();
  ItemNode* row = AppendDocumentRow(Head(number));
  ASSERT_NE(row, nullptr);
  // 0 because no editor was started and no connection made: the document is already on show, and
  // its window gets the activate notice checked below.
  EXPECT_EQ(OpenDocumentInEditor(HWND(), row, 16), 0);
  FreeItemList();
  PopItemList();
  int connections = 0;
  for (const auto& slot : EditorLink().connections) connections += slot != nullptr;
  EXPECT_EQ(connections, 1);
  Pump([&] {
    peer.Request(kReset);
    return !peer.notices.empty();
  });
  ASSERT_FALSE(peer.notices.empty());
  EXPECT_EQ(peer.notices.front().message, kActivateMessage);
  EXPECT_EQ(peer.notices.front().window, 1) << "the window that read the document";
}

TEST_F(EditorLinkTest, TenConnectionsAreTheMost) {
  // A slot is taken when the editor is started, not when it greets, so ten starts without any peer
  // fill the table.
  for (int i = 0; i < kConnectionSlots; ++i) ASSERT_GE(StartDocumentEditorFor(10213), 32) << i;
  boxes.clear();
  EXPECT_EQ(StartDocumentEditorFor(10213), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("ten documents"), std::string::npos) << boxes[0];
  TestPeer peer;
  ASSERT_TRUE(peer.Connect());
  // The limit also holds when the editor itself asks for a connection.
  EXPECT_EQ(peer.Request(kEditorStartedConnection), kFailed);
}

TEST_F(EditorLinkTest, AFirstPieceWhoseEntryCannotBeMarkedIsRefused) {
  TestPeer peer;
  const int index = Connect(peer);
  EditorConnection& c = *EditorLink().connections[index];
  CopyTextField(c.entryId, sizeof c.entryId, "GONE");
  // Copied before the store, so the check looks under the number the document would have got. Its
  // entry GONE is not in the entry file, and since the first piece is refused for that, no
  // document may be left behind.
  const int32_t number = c.number;
  EXPECT_EQ(Store(peer, index, "text"), std::vector<int>{kFailed});
  EXPECT_EQ(Content(number), "<gone>");
}

TEST_F(EditorLinkTest, TheSaveDialogIsFilledAndReadByTheLink) {
  TestPeer peer;
  const int index = Connect(peer);
  // A new document of an entry: attached to it, named "New Document".
  Block block = NewBlock();
  PutInt(block.data(), kIndexAt, index);
  // Mode 1 fills the dialog's fields for the editor, mode 2 hands back what the user entered, and
  // mode 3 is used below for an existing document.
  PutInt(block.data(), kChoiceModeAt, 1);
  ASSERT_EQ(peer.Request(kSaveDialog, 0, block), 1);
  EXPECT_EQ(GetInt(block.data(), kSaveAttachedAt), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + kSaveNameAt), "New Document");
  EXPECT_NE(std::string(reinterpret_cast<const char*>(block.data() + kSaveAttachTextAt)).find("Acme"), std::string::npos);
  EXPECT_GT(GetInt(block.data(), kSaveOwnersAt), 0) << "the owner choices";
  EXPECT_GT(GetInt(block.data(), kSaveTemplatesAt), 0) << "the templates with their first item";
  // Regression: the name given in the New Document screen was offered as "New
  // Document" again.
  CopyTextField(EditorLink().connections[index]->name, sizeof EditorLink().connections[index]->name, "Price list");
  // A fresh block, because the previous answer filled the old one and its name would otherwise go
  // back with the request.
  block = NewBlock();
  PutInt(block.data(), kIndexAt, index);
  PutInt(block.data(), kChoiceModeAt, 1);
  ASSERT_EQ(peer.Request(kSaveDialog, 0, block), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + kSaveNameAt), "Price list");
  // Read back: not attached, a name of more than 31 characters is cut.
  block = NewBlock();
  PutInt(block.data(), kIndexAt, index);
  PutInt(block.data(), kChoiceModeAt, 2);
  PutInt(block.data(), kSaveAttachedAt, 0);
  PutText(block.data(), kSaveNameAt, kSaveNameSize, "A letter with a rather long name indeed");
  PutInt(block.data(), kSaveOwnerChoiceAt, -1);
  ASSERT_EQ(peer.Request(kSaveDialog, 0, block), 1);
  const EditorConnection& c = *EditorLink().connections[index];
  // The name sent has 39 characters and the connection keeps the first 31, which ends it inside
  // the word "name".
  EXPECT_STREQ(c.name, "A letter with a rather long nam");
  // Taking off the attachment changes the connection itself: it is marked as having no entry and
  // its entry id is emptied.
  EXPECT_EQ(+c.noEntry, 1);
  EXPECT_EQ(+c.entryId[0], '\0');
  // A template the user may not see cannot be named.
  const int32_t bobs = AddDocument("", 0, "Bob's template", "t", "BOB", 1);
  addressBookRights = 0;
  // Sends the last block again with just the template number changed, so the refusal comes from
  // that template alone.
  PutInt(block.data(), kSaveTemplateNumberAt, bobs);
  EXPECT_EQ(peer.Request(kSaveDialog, 0, block), kFailed);
  // An existing document saved as a new one is offered as a copy.
  EditorConnection& existing = *EditorLink().connections[index];
  existing.newDocument = 0;
  CopyTextField(existing.name, sizeof existing.name, "Offer");
  block = NewBlock();
  PutInt(block.data(), kIndexAt, index);
  PutInt(block.data(), kChoiceModeAt, 3);
  PutInt(block.data(), kSaveAsAt, 1);
  ASSERT_EQ(peer.Request(kSaveDialog, 0, block), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + kSaveNameAt), "Offer (Copy)");
}

// The notes of an entry in the notes file, by their texts.
std::vector<std::string> NotesOf(const char* entryId) {
  std::vector<std::string> texts;
  // Opens and closes the note file itself, as the fixture keeps only the entry and document files
  // open. A file that cannot be opened gives an empty list.
  if (OpenDataFile(kNoteFile, 0, "", 0, MainFileTable(), 0) != 0) return texts;
  auto note = std::make_unique<NoteRecord>();
  char key[256] = {};
  for (int operation = rm::kGetFirst;; operation = rm::kGetNext) {
    // Note records vary in length, so without clearing, a short note could be followed by the tail
    // of the longer one read before it.
    std::memset(note.get(), 0, sizeof *note);
    uint32_t length = sizeof *note;
    if (GetVariableRecord(operation, kNoteFile, note.get(), &length, key, 0, kNoLock, MainFileTable()) != 0) break;
    if (std::strcmp(note->entry.IDentification, entryId) == 0) texts.emplace_back(note->text);
  }
  CloseDataFile(kNoteFile, MainFileTable());
  return texts;
}

// The setting works as two bits: 1 writes a note to the entry, 2 a note under the user's own id, 3
// both. The entry's note also needs the right to add notes, so setting 1 with rights 0x1 writes
// nothing, while the user's own note is written with 0x1 too.
TEST_F(EditorLinkTest, HistoryNotesFollowTheUsersSettingAndRight) {
  struct Case {
    const char* name;
    int setting;
    unsigned notesRights;
    bool entryNote;
    bool ownNote;
  };
  const Case cases[] = {
      {"off", 0, 0xF, false, false},
      {"the entry's", 1, 0xF, true, false},
      {"the entry's without the right to add notes", 1, 0x1, false, false},
      {"the user's own", 2, 0x1, false, true},
      {"both", 3, 0xF, true, true},
  };
  TestPeer peer;
  const int index = Connect(peer);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    SetHistorySettingSource([&](int) { return test.setting; });
    notesRights = test.notesRights;
    EXPECT_EQ(peer.Request(kHistoryNotesOn), test.setting ? 1 : kFailed);
    // Notes pile up over the cases, so each case compares with the counts from just before its
    // request.
    const size_t entryBefore = NotesOf("ACME").size();
    const size_t ownBefore = NotesOf("ANN").size();
    Block block = NewBlock();
    PutInt(block.data(), kIndexAt, index);
    PutText(block.data(), kNoteTextAt, kBlockSize - kNoteTextAt, test.name);
    // Answers 1 even when the setting or the right means that no note is written; the counts below
    // tell the difference.
    EXPECT_EQ(peer.Request(kHistoryNote, 0, block), 1);
    EXPECT_EQ(NotesOf("ACME").size(), entryBefore + (test.entryNote ? 1 : 0));
    EXPECT_EQ(NotesOf("ANN").size(), ownBefore + (test.ownNote ? 1 : 0));
  }
  // The source refers to the loop's current case, so it is removed once the loop is over.
  SetHistorySettingSource({});
  // The merge entry's note (19) goes to the entry the list delivered.
  SetHistorySettingSource([](int) { return 1; });
  notesRights = 0xF;
  Block block = NewBlock();
  PutInt(block.data(), kIndexAt, index);
  // With no row marked the list holds every row, and the first one delivered is the company ACME,
  // where the note is looked for.
  ASSERT_EQ(peer.Request(kListToFile, 0, block), 1);
  ASSERT_EQ(peer.Request(kNextListEntry, 0, block), 1);
  PutText(block.data(), kNoteTextAt, kBlockSize - kNoteTextAt, "merged letter");
  EXPECT_EQ(peer.Request(kMergeHistoryNote, 0, block), 1);
  const std::vector<std::string> notes = NotesOf("ACME");
  EXPECT_NE(std::find(notes.begin(), notes.end(), "merged letter"), notes.end());
  SetHistorySettingSource({});
}

TEST_F(EditorLinkTest, WithContactsACompanyBringsItsContactsMarkedForMailing) {
  // ACME's contact 1 gets its own letter; OTHER has no such contact.
  EntryKey key = MakeEntryKey("ACME", 1);
  // The record is read first so that the update changes just this one field and keeps the others.
  // The length is passed by address and set again before the update.
  uint32_t length = kEntryRecordSize;
  ASSERT_EQ(GetRecord(rm::kGetEqual, kEntryFile, &EntryBuffer, &length, &key, 0, kNoLock, Main()), 0);
  EntryBuffer.splitOffContact = 1;
  length = kEntryRecordSize;
  ASSERT_EQ(UpdateRecord(kEntryFile, &EntryBuffer, &length, &key, 0, Main()), 0);
  PushItemList();
  BindListWindowList(GetFirstChildWindow(book_));
  int at = 0;
  // The company and OTHER are marked.
  for (ItemNode* node = GetFirstItem(); node; node = node->next, ++at) node->flags = at != 1 ? kItemMarked : 0;
  PopItemList();
  TestPeer peer;
  const int index = Connect(peer);
  Block block = NewBlock();
  PutInt(block.data(), kIndexAt, index);
  PutInt(block.data(), kSourceModeAt, 2);
  PutInt(block.data(), kSourceSelectedAt, 1);
  PutInt(block.data(), kSourceContactsAt, 1);
  ASSERT_EQ(peer.Request(kListSourceDialog, 0, block), 1);
  ASSERT_EQ(peer.Request(kListToFile, 0, block), 1);
  std::vector<std::string> delivered;
  for (int guard = 0; guard < 10; ++guard) {
    Block next = NewBlock();
    PutInt(next.data(), kIndexAt, index);
    if (peer.Request(kNextListEntry, 0, next) != 1) break;
    // Looked up after every answer, since the entry belongs to the delivery just made and the next
    // request replaces it.
    const MergeEntry& entry = *EditorLink().connections[index]->mergeEntry;
    delivered.push_back(EntryIdOf(entry.record) + "/" + std::to_string(entry.record.key.Contact_Number));
  }
  // ACME's contact takes the company's place, so ACME/0 is not delivered itself. OTHER has no
  // contact marked for a letter of its own and is delivered as the company.
  EXPECT_EQ(delivered, (std::vector<std::string>{"ACME/1", "OTHER/0"}));
}

}  // namespace
