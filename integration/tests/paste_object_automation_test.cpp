// The Paste Object dialog's calls through the program's own automation objects:
// the entry's fields and the folder's security as any client reads them, and a
// note stored by the command layer while the dialog that hands it over is up.

#include "core/main_frame_seams.h"
#include "core/memory.h"
#include "data/note_records.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "integration/paste_object_automation.h"
#include "integration/automation_drivers.h"
#include "integration/tests/entry_folder_fixture.h"

#include <QDialog>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using integration_test::AcmeRowViewTest;

class PasteObjectAutomationTest : public AcmeRowViewTest {
 protected:
  std::vector<std::string> NoteTexts() {
    std::vector<std::string> texts;
    EXPECT_EQ(Open(kNoteFile), 0);
    auto note = std::make_unique<NoteRecord>();
    uint32_t length = kNoteRecordSize;
    for (int status = StepFirstRecord(kNoteFile, note.get(), &length, Main()); status == 0;
         length = kNoteRecordSize, status = StepNextRecord(kNoteFile, note.get(), &length, Main()))
      texts.emplace_back(note->text);
    CloseDataFile(kNoteFile, Main());
    return texts;
  }
};

TEST_F(PasteObjectAutomationTest, TheDialogReadsTheEntryAndStoresItsNoteAsAClientWould) {
  const PasteObjectAutomation automation = MakePasteObjectAutomation();
  EXPECT_EQ(automation.fieldValue("RecType"), "1");
  EXPECT_EQ(automation.fieldValue("Company"), "Acme Tools");
  EXPECT_EQ(automation.fieldValue("IDentification"), "ACME");
  EXPECT_FALSE(automation.securityOn()) << "the folder keeps no owners";

  // The dialog is up, modal, while it hands the note over.
  QDialog dialog(frame_.get());
  dialog.setModal(true);
  dialog.show();
  EXPECT_TRUE(IsProgramBusyForCommands()) << "another program's command waits while a dialog is up";
  {
    const CommandsFromDialog handing{HWND(&dialog)};
    EXPECT_FALSE(IsProgramBusyForCommands()) << "the dialog that hands the command over";
  }
  EXPECT_TRUE(IsProgramBusyForCommands());
  EXPECT_EQ(automation.addNote(HWND(&dialog), "Pasted \xE9", 0, ""), 0);
  EXPECT_EQ(NoteTexts(), std::vector<std::string>{"Pasted \xE9"});
  // The command's own checks answer, and nothing is stored.
  SetRights({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF & ~0x2, 0xFFFF, 0xFFFF});
  EXPECT_EQ(automation.addNote(HWND(&dialog), "Refused", 0, ""), kDdeNoteRight);
  EXPECT_EQ(NoteTexts().size(), 1u);
  dialog.hide();
}

}  // namespace
