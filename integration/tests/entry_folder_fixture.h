/*
 * Builds a small folder in real data files for each test and gives helpers to write and read it
 * through the program's own record calls. Setting up prepares the error file, the current user and
 * the rights first, then opens the data files and inserts the entries and definitions. Tests act
 * on a conversation that holds a copy of an entry and check the result by reading the files again.
 * The user id, the users-file buffer, the item list and the window sources are globals, so setting
 * up assigns them anew and taking down releases windows only after the globals that point to them
 * are cleared.
 */
#pragma once
// A folder of the test's own with the program's texts: the company ACME (with
// its contact 1), the individual BETA, a text field "Region", a date field
// "Renewal" and a table field "Colour" (Red, Blue, Green), and the logged-in user
// MASTER with every right unless a test takes one away.

#include "addressbook/entry/entry_field_values.h"
#include "core/error_report.h"
#include "core/main_frame_seams.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/tests/records_fixture.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/entry_row_head.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "integration/dde_conversation.h"
#include "integration/user_rights.h"

#include <QWidget>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace integration_test {

// A derived fixture that overrides SetUp must call this one first and then check
// HasFatalFailure(), because a failed ASSERT leaves only the function it stands in.
class EntryFolderTest : public records_test::RecordsTest {
 protected:
  // Open for the whole test. The users file is not among them, as SetRights opens and closes it by
  // itself.
  static constexpr DataFileNumber kFiles[] = {kEntryFile, kDefinitionFile, kFieldValueFile};

  void SetUp() override {
    RecordsTest::SetUp();
    if (HasFatalFailure()) return;
    UseProgramModules();
    if (HasFatalFailure()) return;
    // Closed before its file is overwritten, so that OpenErrorFile() below starts on the fresh
    // copy.
    CloseErrorFile();
    // With an error code the copy does not throw, and a failure is reported by the ASSERT with its
    // message.
    std::error_code copyError;
    std::filesystem::copy_file(std::string(CRV_PROGRAM_DIR) + "/" + kErrorFile, ProgramPath(kErrorFile),
                               std::filesystem::copy_options::overwrite_existing, copyError);
    ASSERT_FALSE(copyError) << copyError.message();
    ASSERT_EQ(OpenErrorFile(), 0);
    // Set for every test, since some tests change the global to another user.
    std::strcpy(CurrentUserId, "MASTER");
    SecurityOn = 0;
    SetFolderBuiltInDefinitionsOff(1);
    SetRights({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
    for (DataFileNumber file : kFiles) ASSERT_EQ(Open(file), 0);
    AddEntry("ACME", 0, "1", "Acme Tools", "");
    AddEntry("ACME", 1, "31", "Smith", "Ann");
    AddEntry("BETA", 0, "2", "Brown", "Bob");
    // The value type goes in the high byte of the format and 40 in the low byte.
    AddDefinition(1, 0, "Region", (kTextValue << 8) | 40);
    AddDefinition(2, 0, "Renewal", kDateValue << 8);
    // Field 3 is defined first with sub-number 0; the rows with sub-numbers 2 to 4 are the words
    // of its table.
    AddDefinition(3, 0, "Colour", 0);
    AddDefinition(3, 2, "Red", 0);
    AddDefinition(3, 3, "Blue", 0);
    AddDefinition(3, 4, "Green", 0);
  }
  // Also runs when SetUp stopped at a failed ASSERT. The data files are closed before the base
  // class takes its part down.
  void TearDown() override {
    for (DataFileNumber file : kFiles) CloseDataFile(file, Main());
    CloseErrorFile();
    RecordsTest::TearDown();
  }

  // The six rights words of MASTER's record in the users file.
  void SetRights(std::vector<int> words) {
    ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
    // Reads the whole record into UserRecordBuffer, so the update below changes the six words and
    // writes the rest back as it was.
    ASSERT_EQ(GetUserFileRecord(kUsersFile, "MASTER", kUserRecordKind, kLockWait, nullptr), 0);
    // The words do not lie side by side: the fourth goes to rights[4] and the fifth to rights[6],
    // while rights[1] and rights[5] keep their values.
    static constexpr int kIndex[] = {0, 2, 3, 4, 6, 7};
    // The caller must pass at least six words, as the size is not checked. 0xFFFF becomes -1 as a
    // 16-bit number, which has every bit set.
    for (int n = 0; n < 6; ++n) UserRecordBuffer.user.rights[kIndex[n]] = static_cast<int16_t>(words[n]);
    char key[256] = {};
    uint32_t length = kUserFileRecordSize;
    ASSERT_EQ(UpdateRecord(kUsersFile, &UserRecordBuffer, &length, key, 0, Main()), 0);
    CloseDataFile(kUsersFile, Main());
  }

  void AddEntry(const char* id, uint16_t contact, const char* kind, const char* last, const char* first) {
    auto entry = std::make_unique<EntryRecord>();
    InitEntryRecord(entry.get());
    entry->key = MakeEntryKey(id, contact);
    CopyTextField(entry->RecType, sizeof entry->RecType, kind);
    // Only the first character counts: "1" gives 'C', while "2" and "31" give 'I'.
    entry->nameKind[0] = kind[0] == '1' ? 'C' : 'I';
    CopyTextField(entry->Last_Name, sizeof entry->Last_Name, last);
    CopyTextField(entry->First_Name, sizeof entry->First_Name, first);
    // Every entry starts with this city, so tests can take "Springfield" as proof that nothing was
    // written.
    CopyTextField(entry->city, sizeof entry->city, "Springfield");
    CopyTextField(entry->owner, sizeof entry->owner, "MASTER");
    uint32_t length = kEntryRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kEntryFile, entry.get(), &length, key, 0, Main()), 0);
  }

  void AddDefinition(uint16_t field, uint16_t sub, const char* name, int format) {
    DefinitionRecord d;
    InitDefinitionRecord(&d);
    // Any sub-number other than 0 makes the record a word of the field's table instead of a field.
    d.kind = sub ? kTableValueDefinition : kFieldDefinition;
    d.fieldNumber = field;
    d.subNumber = sub;
    d.valueFormat = static_cast<uint16_t>(format);
    d.appliesTo = 7;
    CopyTextField(d.name, sizeof d.name, name);
    uint32_t length = kDefinitionRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kDefinitionFile, &d, &length, key, 0, Main()), 0);
  }

  EntryRecord ReadEntry(const char* id, uint16_t contact) {
    EntryRecord entry{};
    EntryKey key = MakeEntryKey(id, contact);
    uint32_t length = kEntryRecordSize;
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. After
    // a failed read the test goes on with the record returned here.
    EXPECT_EQ(GetRecord(rm::kGetEqual, kEntryFile, &entry, &length, &key, 0, kNoLock, Main()), 0);
    return entry;
  }

  // A conversation on the entry topic whose entry copy is (id, contact).
  DdeConversation On(const char* id, uint16_t contact) {
    DdeConversation c;
    c.topic = kEntryTopic;
    // A copy, so a test may alter it, as with listRowWord, without touching the stored record.
    c.entry = ReadEntry(id, contact);
    return c;
  }

  // The stored values of a user-defined field, table values by their names.
  std::vector<std::string> Values(const char* id, uint16_t contact, uint16_t field) {
    EditorFieldValues values;
    EXPECT_EQ(LoadEntryFieldValues(id, contact, 7, false, false, &values), 0);
    std::vector<std::string> out;
    // Keeps the loaded order and leaves out values of other fields and those whose state is not 0.
    for (const EditorFieldValue& v : values)
      if (v.fieldNumber == field && v.state == 0) out.push_back(v.text);
    return out;
  }
};

// The folder above with a main frame and an Address Book view whose current row
// is ACME, as the program's objects find them.
class AcmeRowViewTest : public EntryFolderTest {
 protected:
  void SetUp() override {
    EntryFolderTest::SetUp();
    if (HasFatalFailure()) return;
    frame_ = std::make_unique<QWidget>();
    QWidget* frame = frame_.get();
    // The source holds a plain pointer to the frame, so it must be removed before the frame is
    // destroyed.
    SetMainFrameWindowSource([frame] { return HWND(frame); });
    view_ = std::make_unique<QWidget>();
    view_->resize(200, 100);
    // The list owns its rows' data.
    auto* row = static_cast<char*>(AllocateMemory(32));
    // Cleared first, so that the bytes SetRowEntryId does not write are zero.
    std::memset(row, 0, 32);
    SetRowEntryId(row, "ACME");
    ResetItemList();
    AppendItem("Acme Tools", row);
    ListWindowCreation creation;
    CreateListWindow(HWND(view_.get()), creation);
    SetCurrentEntryView(HWND(view_.get()));
  }
  void TearDown() override {
    // The view is withdrawn as the current one before it is deleted, and the frame's source
    // likewise below, so neither global is left pointing to a dead window.
    SetCurrentEntryView(HWND());
    view_.reset();
    ResetItemList();
    SetMainFrameWindowSource(nullptr);
    frame_.reset();
    EntryFolderTest::TearDown();
  }

  std::unique_ptr<QWidget> frame_;
  std::unique_ptr<QWidget> view_;
};

}  // namespace integration_test
