/*
 * Runs three modal screens that edit a document's properties, start a new document and pick a
 * template. A caller's function puts its arguments into a file-level state object, loads the
 * screen and runs it; the dialog procedure finds its data in that object, since it is given no
 * pointer of its own. The two list screens share one such object and one list box filler, which
 * packs type and number into the item data. Results go straight into the caller's structure while
 * the screen is still up, and RunScreen reduces the outcome to 1 or 0.
 */
#include "tasks/document_dialogs.h"

#include <cstring>
#include <memory>

#include "addressbook/windows/note_rows.h"
#include "core/date_time.h"
#include "core/error_report.h"
#include "core/fields/date_fields.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/main_frame_seams.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "folders/access.h"
#include "folders/owner_lists.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "tasks/document_records.h"

namespace {

// Screen 174.
constexpr int kDateField = 104;
constexpr int kTimeField = 106;
constexpr int kNameField = 102;
constexpr int kOwnerCombo = 111;
constexpr uint16_t kPropertiesHelp = 51354;
// Screen 173.
constexpr int kNewNameField = 103;
constexpr int kTemplateList = 108;
constexpr int kInsertObjectButton = 109;
constexpr int kNewOwnerCombo = 110;
constexpr uint16_t kNewDocumentHelp = 51253;
constexpr int kInsertObjectCommand = 10309;
// Screen 177.
constexpr int kChooseList = 102;
constexpr uint16_t kChooseHelp = 51254;
constexpr int kNoTemplateText = 662;
constexpr int kNewDocumentNameText = 1625;
constexpr int kEntryKey = 1;

// Empty until the program sets it, so it is tested before it is called; an empty one counts as not
// available.
std::function<bool()> insertObjectAvailable;

// Type and number in one item datum: no block to free.
LPARAM PackItem(int type, int32_t number) {
  // The type takes the upper 32 bits and the number the lower: type 1 with number 5 gives
  // 0x0000000100000005. The number passes through uint32_t so that a negative one cannot spread
  // its sign bits over the type.
  return static_cast<LPARAM>((static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) |
                             static_cast<uint32_t>(number));
}
void UnpackItem(LPARAM data, int* type, int32_t* number) {
  const auto value = static_cast<uint64_t>(data);
  if (type) *type = static_cast<int>(value >> 32);
  if (number) *number = static_cast<int32_t>(value & 0xFFFFFFFFu);
}

// State of the one properties screen that can be open at a time. The bound field data lives here
// because it has to last as long as the screen runs.
struct PropertiesScreen {
  PVSCREEN screen = 0;
  DocumentRecord* record = nullptr;
  DateFieldData date{};
  TimeFieldData time{};
  char name[32] = {};
};
PropertiesScreen properties;

LRESULT PropertiesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    PushHelpContext(kPropertiesHelp);
    // The buffer is one byte longer than the stored field and zeroed, so an owner that fills the
    // field completely still ends in a terminator.
    char owner[kOwnerFieldSize + 1] = {};
    std::memcpy(owner, properties.record->owner, kOwnerFieldSize);
    EnableOwnerCombo(properties.screen, kOwnerCombo, owner, properties.record->word46, 1);
  } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
    // A failed validation returns without ending the screen, so the user can correct the input and
    // the owner in the record is still the old one.
    if (PvValidateScreen(properties.screen) != 0) return 0;
    PvGetAllFields(properties.screen);
    char owner[kOwnerFieldSize + 1] = {};
    std::memcpy(owner, properties.record->owner, kOwnerFieldSize);
    int privateFlag = properties.record->word46;
    // Owner and owner mode are replaced together, and only when the combo box yields a choice;
    // otherwise the record keeps both.
    if (ReadOwnerChoice(properties.screen, kOwnerCombo, owner, &privateFlag)) {
      std::memcpy(properties.record->owner, owner, kOwnerFieldSize);
      properties.record->word46 = static_cast<uint16_t>(privateFlag);
    }
    PvEndScreen(properties.screen, 1);
    return 0;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

// Shared by the choice and the new document screen, which therefore must not be open at the same
// time. The choice screen sets `choice`, the other sets `document`; the pointer not set stays
// null.
struct ListScreen {
  PVSCREEN screen = 0;
  DocumentChoice* choice = nullptr;
  NewDocument* document = nullptr;
  char name[32] = {};
};
ListScreen listScreen;

void TakeChoice(HWND window, int listId, DocumentChoice* choice) {
  HWND list = GetDlgItem(window, listId);
  // These defaults survive when nothing is selected, because the selection call then leaves its
  // outputs alone. The choice becomes type 1, number 0 and an empty name, which means no template.
  int type = 1;
  int32_t number = 0;
  const int index = GetDocumentListBoxSelection(list, &type, &number);
  choice->type = type;
  choice->number = number;
  choice->name.clear();
  if (index >= 0) {
    char text[64] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    choice->name = text;
  }
}

LRESULT ChooseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    PushHelpContext(kChooseHelp);
    const int count = FillDocumentListBox(GetDlgItem(window, kChooseList), false, true);
    EnableWindow(GetDlgItem(window, IDOK), count > 0);
  } else if (message == WM_COMMAND) {
    const bool ok = LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED;
    const bool doubleClick = LOWORD(wParam) == kChooseList && HIWORD(wParam) == LBN_DBLCLK;
    if (ok || doubleClick) {
      // A double click does not go through the OK button, so its disabled state is not enough and
      // the empty list is checked here again.
      if (SendMessage(GetDlgItem(window, kChooseList), LB_GETCOUNT, 0, 0) <= 0) return 0;
      TakeChoice(window, kChooseList, listScreen.choice);
      PvEndScreen(listScreen.screen, 1);
      return 0;
    }
  } else if (message == WM_DESTROY) {
    // The parent gets WM_DESTROY before its child windows are destroyed, so the list box can still
    // be reached here.
    FreeDocumentListBoxData(GetDlgItem(window, kChooseList));
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

LRESULT NewDocumentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    PushHelpContext(kNewDocumentHelp);
    FillDocumentListBox(GetDlgItem(window, kTemplateList), true, false);
    EnableOwnerCombo(listScreen.screen, kNewOwnerCombo, CurrentUserId, 1, 1);
    if (!insertObjectAvailable || !insertObjectAvailable()) {
      PvDisableField(listScreen.screen, kInsertObjectButton);
      PvProtectField(listScreen.screen, kInsertObjectButton);
    }
  } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
    // The template and the owner go with the name to the document editor.
    NewDocument* document = listScreen.document;
    // Unlike the other two screens, this OK does not end the screen itself: after the template and
    // owner are stored, the message goes on to PvDefDialogProc. The typed name is picked up after
    // the screen has run.
    TakeChoice(window, kTemplateList, &document->template_);
    CopyTextField(document->owner, sizeof document->owner, CurrentUserId);
    // The current user with mode 1 is the starting point, which ReadOwnerChoice can then
    // overwrite.
    document->ownerMode = 1;
    ReadOwnerChoice(listScreen.screen, kNewOwnerCombo, document->owner, &document->ownerMode);
  } else if (message == WM_COMMAND && LOWORD(wParam) == kInsertObjectButton && HIWORD(wParam) == BN_CLICKED) {
    // Posted rather than sent, so that this handler can end the screen before the main frame gets
    // to the command.
    PostMessage(GetMainFrameWindow(), WM_COMMAND, kInsertObjectCommand, 0);
    PvEndScreen(listScreen.screen, 0);
    return 0;
  } else if (message == WM_DESTROY) {
    FreeDocumentListBoxData(GetDlgItem(window, kTemplateList));
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

int RunScreen(PVSCREEN screen) {
  const INT_PTR result = PvRunModal(screen);
  // Takes back the help context that the dialog procedures push in WM_INITDIALOG. A new procedure
  // run through here has to push one as well.
  PopHelpContext();
  if (result == -1) {
    ReportDialogCreateFailure();
    return 0;
  }
  return result == 1 ? 1 : 0;
}

}  // namespace

void SetInsertObjectAvailable(std::function<bool()> available) { insertObjectAvailable = std::move(available); }

int RunDocumentPropertiesDialog(HWND owner, DocumentRecord& record) {
  properties = PropertiesScreen{};
  properties.record = &record;
  properties.screen = PvLoadScreen(nullptr, kDocumentPropertiesScreen, owner, &PropertiesProc);
  if (!properties.screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  BindDateField(&record.documentDateValue, &properties.date, 1);
  BindTimeField(&record.documentTimeValue, &properties.time);
  PvBindField(properties.screen, kDateField, &properties.date, sizeof properties.date.text);
  PvBindField(properties.screen, kTimeField, &properties.time, sizeof properties.time.text);
  PvSetFieldCallback(properties.screen, kDateField, &DateFieldCallback);
  PvSetFieldCallback(properties.screen, kTimeField, &TimeFieldCallback);
  // The title is bound in place, so the edit works on the record's own bytes; date and time go
  // through field data tied to the record's values.
  PvBindField(properties.screen, kNameField, record.title, sizeof record.title);
  PvSetHook(properties.screen, &ScreenKeyHook);
  const int result = RunScreen(properties.screen);
  properties.screen = 0;
  // The name is kept within its 31 characters.
  record.title[sizeof record.title - 1] = '\0';
  return result;
}

int FillDocumentListBox(HWND listBox, bool firstItem, bool selectFirst) {
  if (!IsWindow(listBox)) return 0;
  SendMessage(listBox, LB_RESETCONTENT, 0, 0);
  if (firstItem) {
    const std::string none = Text(kNoTemplateText);
    // The item data is set at the index the list box answers, since a sorting list may not put the
    // new string last.
    const auto index = SendMessage(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none.c_str()));
    SendMessage(listBox, LB_SETITEMDATA, static_cast<WPARAM>(index), PackItem(kEditorDocument, 0));
  }
  auto record = std::make_unique<DocumentRecord>();
  int savedKey = 0;
  // The walk below moves the file's current record, so the caller's place is saved first. The
  // records are read into a buffer of their own, which keeps the shared one intact.
  const uint32_t saved = SaveDocumentPosition(0, &savedKey);
  char key[kKeyBufferSize] = {};
  // Key 1 puts the documents of no entry first.
  for (int operation = rm::kGetFirst;; operation = rm::kGetNext) {
    std::memset(record.get(), 0, sizeof *record);
    // The length is set anew in each round because the read call can change it.
    uint32_t length = sizeof *record;
    if (GetVariableRecord(operation, kDocumentFile, record.get(), &length, key, kEntryKey, kNoLock,
                          MainFileTable()) != 0)
      break;
    // Relies on the key order: the first record with an entry, or of another type, ends the walk
    // instead of being skipped.
    if (record->entry.IDentification[0] != '\0' || record->documentType != kEditorDocument) break;
    char owner[kOwnerFieldSize + 1] = {};
    std::memcpy(owner, record->owner, kOwnerFieldSize);
    // A record the user may not see is passed over and the walk goes on.
    if (CanAccessOwner(kCurrentGroupTable, CurrentUserId, record->word46, owner,
                       SeesOthersPrivateRecords() ? kRightSeesOthersPrivate : 0, SecurityOn) != 1)
      continue;
    char name[sizeof record->title + 1] = {};
    std::memcpy(name, record->title, sizeof record->title - 1);
    const auto index = SendMessage(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessage(listBox, LB_SETITEMDATA, static_cast<WPARAM>(index),
                PackItem(record->documentType, record->documentNumber));
  }
  RestoreDocumentPosition(0, saved, savedKey);
  const int count = static_cast<int>(SendMessage(listBox, LB_GETCOUNT, 0, 0));
  if (selectFirst && count > 0) SendMessage(listBox, LB_SETCURSEL, 0, 0);
  return count;
}

void FreeDocumentListBoxData(HWND listBox) {
  if (!IsWindow(listBox)) return;
  const int count = static_cast<int>(SendMessage(listBox, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) SendMessage(listBox, LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
}

void GetDocumentListBoxItem(HWND listBox, int index, int* type, int32_t* number) {
  // For an index outside the list the message answers LB_ERR, -1, which would unpack as type -1
  // and number -1. Callers should check the index first.
  UnpackItem(SendMessage(listBox, LB_GETITEMDATA, static_cast<WPARAM>(index), 0), type, number);
}

int GetDocumentListBoxSelection(HWND listBox, int* type, int32_t* number) {
  const int index = static_cast<int>(SendMessage(listBox, LB_GETCURSEL, 0, 0));
  if (index < 0) return -1;
  GetDocumentListBoxItem(listBox, index, type, number);
  return index;
}

int RunChooseDocumentDialog(HWND owner, DocumentChoice* choice) {
  // The document file is opened for this screen alone and closed again on both paths below. If it
  // cannot be opened, `choice` is left untouched.
  if (OpenDataFile(kDocumentFile, 0, "", 0, MainFileTable(), 0) != 0) return 0;
  *choice = DocumentChoice{};
  listScreen = ListScreen{};
  listScreen.choice = choice;
  listScreen.screen = PvLoadScreen(nullptr, kChooseDocumentScreen, owner, &ChooseProc);
  int result = 0;
  if (!listScreen.screen) {
    ReportDialogCreateFailure();
  } else {
    result = RunScreen(listScreen.screen);
  }
  listScreen.screen = 0;
  CloseDataFile(kDocumentFile, MainFileTable());
  return result;
}

int RunNewDocumentDialog(HWND owner, NewDocument* document) {
  listScreen = ListScreen{};
  listScreen.document = document;
  std::snprintf(listScreen.name, sizeof listScreen.name, "%s", Text(kNewDocumentNameText).c_str());
  listScreen.screen = PvLoadScreen(nullptr, kNewDocumentScreen, owner, &NewDocumentProc);
  if (!listScreen.screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  PvBindField(listScreen.screen, kNewNameField, listScreen.name, sizeof listScreen.name);
  const int result = RunScreen(listScreen.screen);
  listScreen.screen = 0;
  // The name is copied back even after a cancel, so it counts only when the result is 1.
  document->name = listScreen.name;
  return result;
}
