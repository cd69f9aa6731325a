// Notes added by other programs: by a poke of a note-kind name and from the
// clipboard, with the rights read afresh.

#include "data/note_records.h"
#include "integration/conversation_notes.h"
#include "integration/dde_commands.h"
#include "integration/entry_fields.h"
#include "integration/tests/entry_folder_fixture.h"
#include "platform/ui/clipboard.h"

#include <string>
#include <vector>

namespace {

using integration_test::EntryFolderTest;

class ConversationNotesTest : public EntryFolderTest {
 protected:
  // Every note of the folder: its type, private flag and text.
  struct Note {
    int type;
    int privateFlag;
    std::string text;
  };
  // Reads the note file directly, so the tests compare stored records and not what the calls
  // report. The checks use EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  std::vector<Note> Notes() {
    std::vector<Note> notes;
    EXPECT_EQ(Open(kNoteFile), 0);
    auto note = std::make_unique<NoteRecord>();
    // Passed by pointer to each step, so it is set back to the full record size before the next
    // read.
    uint32_t length = kNoteRecordSize;
    for (int status = StepFirstRecord(kNoteFile, note.get(), &length, Main()); status == 0;
         length = kNoteRecordSize, status = StepNextRecord(kNoteFile, note.get(), &length, Main()))
      notes.push_back({note->noteType, note->noteFlag, note->text});
    CloseDataFile(kNoteFile, Main());
    return notes;
  }
};

// The poked name picks the kind, in any case of letters. A phone call note gets a heading line
// with the entry's name and a plain one does not; a bare \n is stored as \r\n.
TEST_F(ConversationNotesTest, APokeOfANoteKindAddsANoteOfThatKind) {
  DdeConversation conversation = On("ACME", 0);
  ASSERT_TRUE(PokeFieldValue(conversation, "InsertPhoneCallNote", "Talked\nabout prices"));
  ASSERT_TRUE(PokeFieldValue(conversation, "insertnote", "plain"));
  const std::vector<Note> notes = Notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].type, 2);
  EXPECT_EQ(notes[0].text, "Call with Acme Tools\r\nTalked\r\nabout prices");
  EXPECT_EQ(notes[1].type, 0);
  EXPECT_EQ(notes[1].text, "plain");
}

TEST_F(ConversationNotesTest, APrivateNoteRefusedForTheRightsIsMinus30) {
  SetRights({0xFFFF & ~0x0, 0xFFFF, 0xFFFF, 0xFFFF & ~0x2, 0xFFFF, 0xFFFF});
  DdeConversation conversation = On("ACME", 0);
  EXPECT_FALSE(AddConversationNote(conversation, "text", 0, "", 0));
  EXPECT_EQ(conversation.lastError, kDdeNoteRight) << "no right to add notes";

  // The same conversation goes on under new rights, so the second refusal shows they are read
  // again. The last argument, 1, asks for a private note.
  SetRights({0x100 | 0xFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
  conversation.lastError = 0;
  EXPECT_FALSE(AddConversationNote(conversation, "secret", 0, "", 1));
  EXPECT_EQ(conversation.lastError, kDdeNoteRight) << "no private notes";
  EXPECT_TRUE(Notes().empty());
}

TEST_F(ConversationNotesTest, TheClipboardNoteTakesItsKindOwnerAndText) {
  DdeConversation conversation = On("ACME", 0);
  SetClipboardText("from the clipboard");
  uint16_t status = ExecuteDdeCommands(conversation, HWND(), "[InsertNotefromClipboard(Timed,0,)]");
  EXPECT_EQ(conversation.lastError, 0);
  EXPECT_EQ(status & kDdeAckPositive, kDdeAckPositive);
  const std::vector<Note> notes = Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].type, 3);
  EXPECT_EQ(notes[0].text, "Time spent with Acme Tools\r\nfrom the clipboard");

  // The clipboard still holds text here, so these codes come from the arguments. An unknown kind
  // and a missing one both give the error for argument 1.
  const struct {
    const char* text;
    int code;
  } refusals[] = {
      {"[InsertNotefromClipboard(Sometimes,0,)]", DdeArgumentError(1)},
      {"[InsertNotefromClipboard]", DdeArgumentError(1)},
      {"[InsertNotefromClipboard(Note,1,NOBODY)]", kDdeNoteRight},  // an owner the user may not give
  };
  for (const auto& r : refusals) {
    // Cleared each time, so a code left by the previous command cannot pass for this one's.
    conversation.lastError = 0;
    ExecuteDdeCommands(conversation, HWND(), r.text);
    EXPECT_EQ(conversation.lastError, r.code) << r.text;
  }
  EmptyClipboard();
  conversation.lastError = 0;
  ExecuteDdeCommands(conversation, HWND(), "[InsertNotefromClipboard(Note,0,)]");
  EXPECT_EQ(conversation.lastError, kDdeClipboardEmpty);
  // Has a topic but no entry. The clipboard is still empty, so getting kDdeNoEntry shows that the
  // entry is checked before the clipboard.
  DdeConversation none;
  none.topic = kEntryTopic;
  ExecuteDdeCommands(none, HWND(), "[InsertNotefromClipboard(Note,0,)]");
  EXPECT_EQ(none.lastError, kDdeNoEntry);
  // None of the five refused commands added a record; only the first note is there.
  EXPECT_EQ(Notes().size(), 1u);
}

}  // namespace
