/*
 * Checks the notes written when an activity is timed. The fixture opens the entry and note files
 * in a test folder, makes ANN the current user and stores one entry, ACME. A test calls
 * WriteTimerNotes at the start, hands the positions it returns to FinishTimerNotes, which adds the
 * subject and the duration, and reads the whole note file back through Notes. The positions tie
 * the two calls together, so they have to be kept between start and finish.
 */
#include "telephony/activity_notes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <algorithm>
#include "data/id_counter.h"
#include "data/note_records.h"
#include "data/tests/records_fixture.h"
#include "telephony/elapsed_clock.h"

namespace {

class ActivityNotesTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // A fatal assertion ends only the function it stands in, so a failure in the base SetUp has to
    // be looked for here before going on.
    if (HasFatalFailure()) return;
    // The texts of the notes beside the data layer's.
    CloseTextStore();
    WriteProgramStrings([](ResourceModuleWriter& strings) {
      strings.AddString(31, "\r\n");
      strings.AddString(631, "Subject: ");
      strings.AddString(637, "Time spent with ");
      strings.AddString(645, "Duration: ");
      strings.AddString(646, "%u%s%02u%s%02u");
    });
    if (HasFatalFailure()) return;
    ASSERT_EQ(OpenTextStore(), 0);
    // CurrentUserId is global and outlives the test, so the earlier user is kept for TearDown; ANN
    // then owns the personal notes.
    savedUser_ = CurrentUserId;
    CopyTextField(CurrentUserId, sizeof CurrentUserId, "ANN");
    for (DataFileNumber file : {kEntryFile, kNoteFile}) ASSERT_EQ(Open(file), 0);
    InsertTestEntry("ACME", 0, "Acme");
  }
  void TearDown() override {
    for (DataFileNumber file : {kEntryFile, kNoteFile}) CloseDataFile(file, Main());
    CopyTextField(CurrentUserId, sizeof CurrentUserId, savedUser_.c_str());
    RecordsTest::TearDown();
  }

  struct StoredNote {
    std::string entry;
    std::uint16_t type;
    std::string text;
  };
  std::vector<StoredNote> Notes() {
    std::vector<StoredNote> notes;
    static NoteRecord note;
    // The length carries the buffer's size into a read and is set back to it before the next,
    // since a read may leave the record's own length there.
    std::uint32_t length = sizeof note;
    for (int status = StepFirstRecord(kNoteFile, &note, &length, Main()); status == 0;
         length = sizeof note, status = StepNextRecord(kNoteFile, &note, &length, Main()))
      notes.push_back({std::string(note.entry.IDentification, strnlen(note.entry.IDentification, sizeof note.entry.IDentification)),
                       note.noteType, std::string(note.text, strnlen(note.text, sizeof note.text))});
    return notes;
  }

  std::string savedUser_;
};

TEST_F(ActivityNotesTest, TheModeDecidesWhichNotesAreWrittenAndFinished) {
  struct Case {
    int mode;
    bool mayAdd;
    std::vector<std::string> owners;
  };
  const std::vector<Case> cases = {
      {0, true, {}}, {1, false, {}}, {1, true, {"ACME"}}, {2, true, {"ANN"}}, {2, false, {"ANN"}}, {3, true, {"ACME", "ANN"}},
      {3, false, {"ANN"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::size_t before = Notes().size();
    TimerNotePositions positions = WriteTimerNotes(c.mode, c.mayAdd, "ACME", 0, "Acme", "");
    FinishTimerNotes(positions, "ACME", 0, "Planning", 8 * 60);
    // The finish clears the position in the caller's copy, so a second finish would have no entry
    // note to work on.
    EXPECT_EQ(+positions.entry, 0u);
    std::vector<StoredNote> notes = Notes();
    ASSERT_EQ(notes.size(), before + c.owners.size());
    std::vector<std::string> owners;
    for (std::size_t i = before; i < notes.size(); ++i) {
      // Without a space find gives npos, and substr then keeps the whole key.
      owners.push_back(notes[i].entry.substr(0, notes[i].entry.find(' ')));
      EXPECT_EQ(+notes[i].type, 3);
      EXPECT_NE(notes[i].text.find("Acme"), std::string::npos);
      EXPECT_NE(notes[i].text.find("Planning"), std::string::npos) << "the subject given at the end";
      EXPECT_NE(notes[i].text.find("0:08:00"), std::string::npos) << notes[i].text;
    }
    // The expected owners stand in alphabetical order, so the order of writing does not matter
    // here.
    std::sort(owners.begin(), owners.end());
    EXPECT_EQ(owners, c.owners);
  }
}

TEST_F(ActivityNotesTest, AFullNoteGetsNoDuration) {
  TimerNotePositions positions = WriteTimerNotes(1, true, "ACME", 0, "Acme", "");
  ASSERT_NE(+positions.entry, 0u);
  // The note was filled meanwhile to its greatest length.
  static NoteRecord note;
  // A direct read takes the record's position from the first bytes of the buffer, so it has to be
  // copied there before the call.
  std::memcpy(&note, &positions.entry, sizeof positions.entry);
  std::uint32_t length = sizeof note;
  char key[kNoteKeySize] = {};
  ASSERT_EQ(GetRecordDirect(kNoteFile, &note, &length, key, 0, kNoLock, Main()), 0);
  std::memset(note.text, 'x', 9191);
  note.text[9191] = '\0';
  // The stored length covers the head and 9191 characters but not the terminating zero.
  length = kNoteTextOffset + 9191;
  ASSERT_EQ(UpdateRecord(kNoteFile, &note, &length, key, 0, Main()), 0);

  FinishTimerNotes(positions, "ACME", 0, "Planning", 60);
  std::vector<StoredNote> notes = Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].text, std::string(9191, 'x'));
}

}  // namespace
