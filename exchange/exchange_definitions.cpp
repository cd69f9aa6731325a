/*
 * Stores named import mappings and export column lists as records keyed by kind and number, and
 * runs the two dialogs that manage them. A record has a head with owner, scope and name, and a
 * packed body that EncodeBody writes and DecodeBody reads in the same order. Save, rename and
 * delete read the record under a lock, check Visible, write and unlock. The dialog procedures take
 * their context from nameScreen and listScreen, which the Run functions must fill before they load
 * a screen.
 */
#include "exchange/exchange_definitions.h"

#include <cstring>
#include <memory>

#include "addressbook/list/open_files.h"
#include "core/error_report.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/saved_lists.h"
#include "data/user_file_record.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kListScreen = 339, kNameScreen = 340;
constexpr int kLabel = 101, kList = 102, kNewButton = 103, kSaveButton = 104, kRenameButton = 105, kDeleteButton = 106;
// Control ids count per screen: 103, 105 and 106 are buttons on the list screen but an edit field
// and two radio buttons here.
constexpr int kNameEdit = 103, kSharedRadio = 105, kPersonalRadio = 106;
constexpr int kTextClose = 900;
constexpr int kMessageNotOwner = 1140;

// Keeps the length of the last read beside its buffer; RenameExchangeDefinition sends that length
// back with a body it never decodes.
struct Record {
  std::unique_ptr<SavedDefinitionRecord> r = std::make_unique<SavedDefinitionRecord>();
  uint32_t length = 0;
};

bool Mine(const SavedDefinitionRecord& r) { return std::strncmp(r.owner, CurrentUserId, kOwnerFieldSize) == 0; }
// Scope 0 opens a definition to every user for changes as well as reading, since save, rename and
// delete check nothing else.
bool Visible(const SavedDefinitionRecord& r) { return r.privateFlag == 0 || Mine(r); }

// Looks up exactly this kind and number in a freshly initialised buffer. A caller that passes
// kLockWait must call UnlockCurrentRecord afterwards, whatever the status.
int ReadHead(Record& record, uint16_t kind, int number, int lockType) {
  InitSavedDefinitionRecord(record.r.get());
  uint16_t key[32] = {kind, static_cast<uint16_t>(number)};
  record.length = kSavedDefinitionRecordSize;
  return GetRecord(rm::kGetEqual, kSavedDefinitionFile, record.r.get(), &record.length, key, 0, lockType, MainFileTable());
}

// Body: the two options (import only), the count of lines, then each line's item data.
std::vector<uint8_t> EncodeBody(uint16_t kind, const ExchangeDefinition& d) {
  // An import with three lines gives 4 + 2 + 12 = 18 bytes; an export with three has no options
  // and gives 14.
  std::vector<uint8_t> body;
  auto put = [&](const void* p, std::size_t n) { body.insert(body.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
  if (kind == kImportDefinitionKind) {
    const int16_t options[2] = {static_cast<int16_t>(d.properCase), static_cast<int16_t>(d.skipFirst)};
    put(options, sizeof options);
  }
  // The count is stored in 16 signed bits, so it is capped before the cast; lines past the cap are
  // not stored.
  const int16_t count = static_cast<int16_t>(std::min<std::size_t>(d.lines.size(), 4000));
  put(&count, sizeof count);
  for (int16_t i = 0; i < count; ++i) put(&d.lines[i], sizeof d.lines[i]);
  return body;
}

// The kind must be the one the body was written with: an export body read as an import would lose
// its count and half its first line to the options.
void DecodeBody(uint16_t kind, const Record& record, ExchangeDefinition* d) {
  // Bytes past the stored end read as blanks: the record manager drops trailing blanks.
  const uint8_t* text = reinterpret_cast<const uint8_t*>(record.r->text);
  std::size_t at = 0;
  auto get = [&](void* out, std::size_t n) {
    std::memcpy(out, text + at, n);
    at += n;
  };
  if (kind == kImportDefinitionKind) {
    int16_t options[2] = {};
    get(options, sizeof options);
    // Only a stored 1 turns an option on; two blank bytes read as 8224 and leave it off.
    d->properCase = options[0] == 1;
    d->skipFirst = options[1] == 1;
  }
  int16_t count = 0;
  get(&count, sizeof count);
  d->lines.clear();
  // The second test ends the loop at the end of the text, whatever the stored count claims.
  for (int16_t i = 0; i < count && at + 4 <= sizeof record.r->text; ++i) {
    uint32_t line = 0;
    get(&line, sizeof line);
    d->lines.push_back(line);
  }
}

// Fills the head only: the options keep their defaults and the lines stay empty until DecodeBody
// runs. strnlen bounds the copies in case a full field has no closing zero.
ExchangeDefinition HeadOf(const SavedDefinitionRecord& r) {
  ExchangeDefinition d;
  d.number = r.number;
  d.name.assign(r.name, strnlen(r.name, sizeof r.name));
  d.owner.assign(r.owner, strnlen(r.owner, sizeof r.owner));
  d.scope = r.privateFlag;
  return d;
}

// Replaces the body and leaves the head in the buffer as the caller prepared it: a save keeps the
// stored name, owner and scope, while a create must fill them first.
int WriteBody(Record& record, uint16_t kind, int number, const ExchangeDefinition& d, bool insert) {
  const std::vector<uint8_t> body = EncodeBody(kind, d);
  // Blanks go in first, so nothing of a longer earlier body is left behind a shorter new one.
  std::memset(record.r->text, ' ', sizeof record.r->text);
  std::memcpy(record.r->text, body.data(), std::min(body.size(), sizeof record.r->text));
  uint32_t length = static_cast<uint32_t>(kSavedDefinitionHeadSize + body.size());
  uint16_t key[32] = {kind, static_cast<uint16_t>(number)};
  return insert ? InsertRecord(kSavedDefinitionFile, record.r.get(), &length, key, 0, MainFileTable())
                : UpdateRecord(kSavedDefinitionFile, record.r.get(), &length, key, 0, MainFileTable());
}

}  // namespace

// Starts at number 0, below the first one given out, and walks on until the kind changes or a read
// fails. Definitions the user may not see are passed over without ending the walk. If the file
// cannot be opened the list is empty, just as when nothing is stored.
std::vector<ExchangeDefinition> ListExchangeDefinitions(uint16_t kind) {
  std::vector<ExchangeDefinition> out;
  OpenFiles files{kSavedDefinitionFile};
  if (!files.ok) return out;
  Record record;
  uint16_t key[32] = {kind, 0};
  record.length = kSavedDefinitionRecordSize;
  int status = GetRecord(rm::kGetGreaterOrEqual, kSavedDefinitionFile, record.r.get(), &record.length, key, 0, kNoLock,
                         MainFileTable());
  while (status == 0 && record.r->kind == kind) {
    if (Visible(*record.r)) out.push_back(HeadOf(*record.r));
    // The read takes the length by address and may change it, so the full buffer size is set again
    // each time.
    record.length = kSavedDefinitionRecordSize;
    status = GetRecord(rm::kGetNext, kSavedDefinitionFile, record.r.get(), &record.length, key, 0, kNoLock, MainFileTable());
  }
  return out;
}

// Leaves *out as it was unless it returns 0, because the read and the visibility check both come
// before the first assignment.
int ReadExchangeDefinition(uint16_t kind, int number, ExchangeDefinition* out) {
  OpenFiles files{kSavedDefinitionFile};
  if (!files.ok) return 3;
  Record record;
  if (const int status = ReadHead(record, kind, number, kNoLock)) return status;
  if (!Visible(*record.r)) return kDefinitionRefused;
  *out = HeadOf(*record.r);
  DecodeBody(kind, record, out);
  return 0;
}

// Tries numbers from 1 until a read fails, so a gap is used again: with 1, 2 and 4 stored, the new
// one becomes 3. The search ends at 65535, the largest number the 16-bit key holds. d gets its
// number and owner only after a successful insert.
int CreateExchangeDefinition(uint16_t kind, ExchangeDefinition& d) {
  OpenFiles files{kSavedDefinitionFile};
  if (!files.ok) return 3;
  Record record;
  int number = 1;
  while (number < 65535 && ReadHead(record, kind, number, kNoLock) == 0) ++number;
  // The search read other records into this buffer, so it is initialised again before the new head
  // goes in.
  InitSavedDefinitionRecord(record.r.get());
  record.r->kind = kind;
  record.r->number = static_cast<uint16_t>(number);
  record.r->privateFlag = static_cast<int16_t>(d.scope);
  CopyTextField(record.r->owner, sizeof record.r->owner, CurrentUserId);
  // NameProc sets the same limit of 39 characters on its edit field.
  CopyTextField(record.r->name, sizeof record.r->name, d.name.substr(0, 39).c_str());
  const int status = WriteBody(record, kind, number, d, true);
  if (status == 0) {
    d.number = number;
    d.owner = CurrentUserId;
  }
  return status;
}

// Name, owner and scope in d are ignored; the stored ones are written back. The lock is taken
// before the check and held until after the write.
int SaveExchangeDefinition(uint16_t kind, const ExchangeDefinition& d) {
  OpenFiles files{kSavedDefinitionFile};
  if (!files.ok) return 3;
  Record record;
  int status = ReadHead(record, kind, d.number, kLockWait);
  if (status == 0 && !Visible(*record.r)) status = kDefinitionRefused;
  if (status == 0) status = WriteBody(record, kind, d.number, d, false);
  // Runs after a refusal or a failed read too, so no path past the locking read skips the unlock.
  UnlockCurrentRecord(kSavedDefinitionFile);
  return status;
}

// Changes the head alone; the body goes back as it was read. Whoever renames becomes the owner:
// otherwise a shared definition of another user, once made personal, would vanish from the
// renamer's own list.
int RenameExchangeDefinition(uint16_t kind, int number, const std::string& name, int scope) {
  OpenFiles files{kSavedDefinitionFile};
  if (!files.ok) return 3;
  Record record;
  int status = ReadHead(record, kind, number, kLockWait);
  if (status == 0 && !Visible(*record.r)) status = kDefinitionRefused;
  if (status == 0) {
    record.r->privateFlag = static_cast<int16_t>(scope);
    CopyTextField(record.r->owner, sizeof record.r->owner, CurrentUserId);
    CopyTextField(record.r->name, sizeof record.r->name, name.substr(0, 39).c_str());
    uint32_t length = record.length;
    uint16_t key[32] = {kind, static_cast<uint16_t>(number)};
    status = UpdateRecord(kSavedDefinitionFile, record.r.get(), &length, key, 0, MainFileTable());
  }
  UnlockCurrentRecord(kSavedDefinitionFile);
  return status;
}

// The record is read before it is deleted because the scope and owner that Visible needs are
// stored only there.
int DeleteExchangeDefinition(uint16_t kind, int number) {
  OpenFiles files{kSavedDefinitionFile};
  if (!files.ok) return 3;
  Record record;
  int status = ReadHead(record, kind, number, kLockWait);
  if (status == 0 && !Visible(*record.r)) status = kDefinitionRefused;
  if (status == 0) {
    uint32_t length = kSavedDefinitionRecordSize;
    uint16_t key[32] = {kind, static_cast<uint16_t>(number)};
    status = DeleteRecord(kSavedDefinitionFile, record.r.get(), &length, key, 0, MainFileTable());
  }
  UnlockCurrentRecord(kSavedDefinitionFile);
  return status;
}

// ---- Screens 339 and 340 -------------------------------------------------------------

namespace {

// name and scope point at variables of the dialog's caller, so they hold only while that dialog
// runs.
struct NameScreen {
  PVSCREEN screen = 0;
  std::string* name = nullptr;
  int* scope = nullptr;
  uint16_t kind = kImportDefinitionKind;
};
NameScreen nameScreen;

// Copies the caller's name and scope into the controls at the start and back only on OK, so a
// cancel leaves both unchanged.
LRESULT NameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    if (nameScreen.kind == kExportDefinitionKind) {
      SetWindowText(window, GetText(3606));
      SetDlgItemText(window, kLabel, GetText(3605));
    }
    SendDlgItemMessage(window, kNameEdit, EM_LIMITTEXT, 39);
    SetDlgItemText(window, kNameEdit, *nameScreen.name);
    CheckDlgButton(window, *nameScreen.scope ? kPersonalRadio : kSharedRadio, 1);
    PushHelpContext(51385);
  } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
    const std::string name = GetDlgItemText(window, kNameEdit);
    // An empty name keeps the dialog open and writes nothing back.
    if (name.empty()) return 0;
    *nameScreen.name = name;
    *nameScreen.scope = IsDlgButtonChecked(window, kPersonalRadio) ? 1 : 0;
    PvEndScreen(nameScreen.screen, 1);
    return 0;
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

// lastUsed is the caller's variable: FillList looks for its number to select a row, and a
// successful load, create, save or rename updates it.
struct ListScreen {
  PVSCREEN screen = 0;
  uint16_t kind = kImportDefinitionKind;
  const SavedDefinitionControls* controls = nullptr;
  int* lastUsed = nullptr;
};
ListScreen listScreen;

// 0 can stand for no selection because definitions are numbered from 1.
int SelectedNumber(HWND window) {
  const LRESULT index = SendDlgItemMessage(window, kList, LB_GETCURSEL);
  return index < 0 ? 0 : static_cast<int>(SendDlgItemMessage(window, kList, LB_GETITEMDATA, index));
}

void UpdateButtons(HWND window) {
  const bool selected = SendDlgItemMessage(window, kList, LB_GETCURSEL) >= 0;
  for (int id : {static_cast<int>(IDOK), kSaveButton, kRenameButton, kDeleteButton}) EnableWindow(GetDlgItem(window, id), selected);
}

// Called after each stored change; nothing sets the earlier button text back while the dialog
// stays open.
void Changed(HWND window) { SetDlgItemText(window, IDCANCEL, GetText(kTextClose)); }

// Each row carries its definition number as item data, which SelectedNumber reads back. If no row
// matches lastUsed, row 0 is selected. UpdateButtons is called directly because LB_SETCURSEL sends
// no LBN_SELCHANGE.
void FillList(HWND window) {
  HWND list = GetDlgItem(window, kList);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  int select = 0;
  for (const ExchangeDefinition& d : ListExchangeDefinitions(listScreen.kind)) {
    const LRESULT index = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.name.c_str()));
    SendMessage(list, LB_SETITEMDATA, index, d.number);
    if (d.number == *listScreen.lastUsed) select = static_cast<int>(index);
  }
  if (SendMessage(list, LB_GETCOUNT, 0, 0) > 0) SendMessage(list, LB_SETCURSEL, select, 0);
  UpdateButtons(window);
}

// Takes lines and options from the calling screen and leaves name, number and scope for the caller
// to set. Where a check box handle is null, its option stays false.
ExchangeDefinition CurrentMapping() {
  const SavedDefinitionControls& c = *listScreen.controls;
  ExchangeDefinition d;
  const LRESULT count = SendMessage(c.mappingList, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) d.lines.push_back(static_cast<uint32_t>(SendMessage(c.mappingList, LB_GETITEMDATA, i, 0)));
  if (c.properCase) d.properCase = IsDlgButtonChecked(c.screen, 110) != 0;
  if (c.skipFirst) d.skipFirst = IsDlgButtonChecked(c.screen, 111) != 0;
  return d;
}

// Reads the definition before touching the calling screen, so a refusal or failed read leaves the
// mapping there intact. Clearing comes before adding because a target can be added only while the
// field list offers it.
bool Load(HWND window) {
  const int number = SelectedNumber(window);
  ExchangeDefinition d;
  const int status = ReadExchangeDefinition(listScreen.kind, number, &d);
  if (status == kDefinitionRefused) ShowInfoMessage(kMessageNotOwner);
  if (status) return false;
  const SavedDefinitionControls& c = *listScreen.controls;
  if (c.clearMapping) c.clearMapping();
  *listScreen.lastUsed = number;
  if (listScreen.kind == kImportDefinitionKind) {
    CheckDlgButton(c.screen, 110, d.properCase);
    if (IsWindowEnabled(c.skipFirst)) CheckDlgButton(c.screen, 111, d.skipFirst);
  }
  for (uint32_t line : d.lines)
    if (c.addMapping) c.addMapping(line);
  return true;
}

LRESULT ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    if (listScreen.kind == kExportDefinitionKind) {
      SetWindowText(window, GetText(3603));
      SetDlgItemText(window, kLabel, GetText(3604));
    }
    FillList(window);
    PushHelpContext(51384);
  } else if (message == WM_COMMAND) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    const bool import = listScreen.kind == kImportDefinitionKind;
    if (id == kList && code == LBN_SELCHANGE) UpdateButtons(window);
    if ((id == IDOK && code == BN_CLICKED) || (id == kList && code == LBN_DBLCLK)) {
      if (SelectedNumber(window) && Load(window)) PvEndScreen(listScreen.screen, 1);
      return 0;
    }
    if (id == kNewButton && code == BN_CLICKED) {
      std::string name;
      int scope = 1;
      if (!RunDefinitionNameDialog(window, &name, &scope, listScreen.kind)) return 0;
      ExchangeDefinition d = CurrentMapping();
      d.name = name;
      d.scope = scope;
      if (CreateExchangeDefinition(listScreen.kind, d) == 0) {
        *listScreen.lastUsed = d.number;
        FillList(window);
        Changed(window);
      }
      return 0;
    }
    if (id == kSaveButton && code == BN_CLICKED) {
      if (!AskOkCancel(import ? 5967 : 5968, 0)) return 0;
      ExchangeDefinition d = CurrentMapping();
      d.number = SelectedNumber(window);
      const int status = SaveExchangeDefinition(listScreen.kind, d);
      if (status == kDefinitionRefused) ShowInfoMessage(kMessageNotOwner);
      if (status == 0) {
        *listScreen.lastUsed = d.number;
        Changed(window);
      }
      return 0;
    }
    if (id == kRenameButton && code == BN_CLICKED) {
      ExchangeDefinition d;
      const int number = SelectedNumber(window);
      const int read = ReadExchangeDefinition(listScreen.kind, number, &d);
      if (read == kDefinitionRefused) ShowInfoMessage(kMessageNotOwner);
      // d already holds the stored name and scope; the name dialog shows them and changes them in
      // place.
      if (read || !RunDefinitionNameDialog(window, &d.name, &d.scope, listScreen.kind)) return 0;
      if (RenameExchangeDefinition(listScreen.kind, number, d.name, d.scope) == 0) {
        *listScreen.lastUsed = number;
        FillList(window);
        Changed(window);
      }
      return 0;
    }
    if (id == kDeleteButton && code == BN_CLICKED) {
      if (!AskOkCancel(import ? 3601 : 3602, 0)) return 0;
      // The index is taken while the row still exists, and the selection moves to the row above:
      // after row 3 goes, row 2 is selected; after row 0, the new row 0.
      const LRESULT index = SendDlgItemMessage(window, kList, LB_GETCURSEL);
      const int status = DeleteExchangeDefinition(listScreen.kind, SelectedNumber(window));
      if (status == kDefinitionRefused) ShowInfoMessage(kMessageNotOwner);
      if (status == 0) {
        SendDlgItemMessage(window, kList, LB_DELETESTRING, index);
        const LRESULT count = SendDlgItemMessage(window, kList, LB_GETCOUNT);
        if (count > 0) SendDlgItemMessage(window, kList, LB_SETCURSEL, index > 0 ? index - 1 : 0);
        else SetFocus(GetDlgItem(window, kList));
        UpdateButtons(window);
        Changed(window);
      }
      return 0;
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

// The earlier nameScreen is put back on every way out. PopHelpContext matches the push NameProc
// makes on WM_INITDIALOG, so the failed load returns without it.
int RunDefinitionNameDialog(HWND owner, std::string* name, int* scope, uint16_t kind) {
  const NameScreen saved = nameScreen;
  nameScreen = NameScreen{0, name, scope, kind};
  nameScreen.screen = PvLoadScreen(nullptr, kNameScreen, owner, &NameProc);
  if (!nameScreen.screen) {
    ReportDialogCreateFailure();
    nameScreen = saved;
    return 0;
  }
  const INT_PTR result = PvRunModal(nameScreen.screen);
  PopHelpContext();
  nameScreen = saved;
  return result == 1 ? 1 : 0;
}

// listScreen holds the addresses of controls and lastUsed for the length of the run and is cleared
// afterwards. Only a successful load ends with 1; definitions created, saved, renamed or deleted
// stay so even when this returns 0.
int RunSavedDefinitionsDialog(HWND owner, uint16_t kind, const SavedDefinitionControls& controls, int* lastUsed) {
  OpenFiles files{kSavedDefinitionFile};
  if (!files.ok) return 0;
  listScreen = ListScreen{0, kind, &controls, lastUsed};
  listScreen.screen = PvLoadScreen(nullptr, kListScreen, owner, &ListProc);
  if (!listScreen.screen) {
    ReportDialogCreateFailure();
    listScreen = ListScreen{};
    return 0;
  }
  const INT_PTR result = PvRunModal(listScreen.screen);
  PopHelpContext();
  listScreen = ListScreen{};
  return result == 1 ? 1 : 0;
}
