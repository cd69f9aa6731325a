/*
 * Runs the import and export commands of the Address Book through two modal screens each, one for
 * the file and one for the field mapping. RunImportExportCommand resets the exchange state, the
 * file screen stores name, kind and options in CurrentExchange(), and the mapping screen reads
 * those and adds the field map; only then does RunFileImport or ExportEntries work from that
 * state. The mode chosen on the first screen decides which targets the second one offers and which
 * of them its OK demands. A third screen asks for a single value during an import and is reached
 * through a function pointer handed over at installation. Each screen keeps its context in a
 * file-level variable that is filled before loading and cleared after the modal run.
 */
#include "exchange/import_export_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <cstring>
#include <optional>

#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_list_window.h"
#include "addressbook/list/open_files.h"
#include "addressbook/list/saved_entry_lists.h"
#include "core/collation.h"
#include "core/main_frame_seams.h"
#include "core/error_report.h"
#include "core/fields/calendar_dropdown.h"
#include "core/fields/date_fields.h"
#include "core/fields/date_text.h"
#include "core/fields/field_manager.h"
#include "core/fields/lookup_fields.h"
#include "core/fields/number_text.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/field_definitions.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "exchange/delimited_text.h"
#include "exchange/exchange_definitions.h"
#include "exchange/exchange_state.h"
#include "exchange/export_entries.h"
#include "exchange/file_import.h"
#include "exchange/import_writer.h"
#include "folders/access.h"
#include "framework/window_operations.h"
#include "platform/dbase/dbase_reader.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"

namespace {

// Control numbers are unique within one screen only: 108 is a mode button on screen 168, the
// header check on 171 and the file caption on 169. A constant must be used with the screen it
// belongs to.
constexpr int kImportFileScreen = 168, kImportMappingScreen = 169, kValuePromptScreen = 170;
constexpr int kExportFileScreen = 171, kExportFieldsScreen = 172;
constexpr int kNameEdit = 103, kBrowseButton = 104, kKindCombo = 106;
constexpr int kModeCompanies = 108, kModeContacts = 109, kRejectAsk = 111, kRejectFile = 112, kImportOem = 113;
constexpr int kHeaderCheck = 108, kExportOem = 109;
constexpr int kTargetList = 102, kAddButton = 103, kRemoveButton = 104, kDefinitionsButton = 105;
constexpr int kPositionText = 106, kMappingList = 107, kFileCaption = 108, kPreviewList = 109;
constexpr int kProperCaseCheck = 110, kSkipFirstCheck = 111;
constexpr int kColumnsCaption = 106;
constexpr int kNameLimit = 254;
constexpr int kTextFileNotFound = 1107, kTextOverwrite = 1141, kTextKindNotAvailable = 33246;
constexpr int kTextImportExtension = 3599, kTextDbaseExtension = 3600;
constexpr int kTextImportFilter = 4038, kTextExportFilter = 4039, kTextImportTitle = 4030, kTextExportTitle = 4031;
constexpr int kTextMapPosition = 1326, kTextContactsNeedParent = 1304, kTextEntriesNeedName = 1329;
constexpr int kTextValueMissing = 1305, kTextRecordCount = 1159;
constexpr int kHelpImportFile = 51248, kHelpImportMapping = 51249, kHelpValuePrompt = 51250;
constexpr int kHelpExportFile = 51251, kHelpExportFields = 51252;

// One line of the kind combo: the number of its text and the kind string stored in the exchange
// state.
struct KindRow {
  int text;
  std::string_view kind;
};
// A row's place here is its combo index, and other code relies on it: 0 and 1 are delimited text,
// 2 and 3 are dBASE. BrowseExchangeFile compares with 2, and CheckExchangeFileName tests 2 and 3
// and limits the index to 4 rows here and 3 for the export. Reordering or adding rows means
// changing those places too.
constexpr KindRow kImportKinds[] = {{1133, kKindQuotedComma}, {1134, kKindTab}, {1135, kKindDbase3}, {1136, kKindDbase4}};
constexpr KindRow kExportKinds[] = {{1133, kKindQuotedComma}, {1132, kKindComma}, {1134, kKindTab}};

// List lines carry their target and its word in one 32-bit item data value: target in the upper
// half, word in the lower. ItemData(306, 0x0203) gives 0x01320203, from which DataTarget takes 306
// and DataWord 0x0203. Both halves are cut to 16 bits, and a field number of 32768 or more still
// comes back positive because the shift is done unsigned.
LPARAM ItemData(int32_t target, uint32_t word) { return static_cast<LPARAM>((static_cast<uint32_t>(target) << 16) | (word & 0xFFFF)); }
int32_t DataTarget(LPARAM data) { return static_cast<int32_t>((static_cast<uint32_t>(data) >> 16) & 0xFFFF); }
uint32_t DataWord(LPARAM data) { return static_cast<uint32_t>(data) & 0xFFFF; }

// Adds the rows in table order, so that the combo's index can be used directly as an index into
// the kind table. This needs a combo that does not sort.
void FillFileKindCombo(HWND combo, bool exporting) {
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  if (exporting)
    for (const KindRow& row : kExportKinds) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetText(row.text)));
  else
    for (const KindRow& row : kImportKinds) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetText(row.text)));
  SendMessage(combo, CB_SETCURSEL, 0, 0);
}

// The index into the kind table of the screen's direction, or -1 when the combo has no selection.
int SelectedKind(HWND window) { return static_cast<int>(SendDlgItemMessage(window, kKindCombo, CB_GETCURSEL)); }

// Text of a list line, empty when the index is not valid. The length the list reports leaves out
// the terminating zero, hence the extra byte, which the final resize takes off again.
std::string ListText(HWND list, int index) {
  const LRESULT length = SendMessage(list, LB_GETTEXTLEN, index, 0);
  if (length < 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  SendMessage(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Without a position the list box places the line itself, which in a sorting list need not be the
// end; with one the line goes exactly there. The item data is set by the returned index for that
// reason, and callers should use that index as well.
int AddListLine(HWND list, const std::string& text, LPARAM data, int at = -1) {
  const LRESULT index = at < 0 ? SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()))
                               : SendMessage(list, LB_INSERTSTRING, at, reinterpret_cast<LPARAM>(text.c_str()));
  if (index >= 0) SendMessage(list, LB_SETITEMDATA, index, data);
  return static_cast<int>(index);
}

// Every kind offers the reject file: a dBASE row goes there whole, as a line of its
// quoted values.
void FollowImportKind(HWND window) { EnableWindow(GetDlgItem(window, kRejectFile), true); }

// An empty name keeps OK disabled, so CheckExchangeFileName is not started from the button without
// a name.
void FollowNameEdit(HWND window) { EnableWindow(GetDlgItem(window, IDOK), !GetDlgItemText(window, kNameEdit).empty()); }

// Cancelling the file dialog leaves the name and the kind untouched.
void BrowseExchangeFile(HWND window, bool forReading) {
  FileDialogRequest request;
  request.owner = window;
  request.save = !forReading;
  request.title = GetText(forReading ? kTextImportTitle : kTextExportTitle);
  std::string filter = GetText(forReading ? kTextImportFilter : kTextExportFilter);
  request.filter = filter;
  // Filter numbers count from 1 and combo rows from 0, so the filter text has to list its kinds in
  // the order of the kind table.
  request.filterIndex = SelectedKind(window) + 1;
  // Index 2 is a dBASE kind for the import but tab-separated text for the export, which is why the
  // direction is tested as well.
  request.defaultExtension = forReading && SelectedKind(window) >= 2 ? "dbf" : "csv";
  request.fileName = GetDlgItemText(window, kNameEdit);
  request.flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (forReading ? OFN_FILEMUSTEXIST : 0);
  const std::optional<std::string> name = forReading ? GetOpenFileName(request) : GetSaveFileName(request);
  if (!name) return;
  SetDlgItemText(window, kNameEdit, *name);
  // The dialog does not tell which filter was chosen: a dBASE file's extension
  // selects a dBASE kind, unless one is chosen already.
  const std::string lower = QString::fromLocal8Bit(name->c_str()).toLower().toStdString();
  // A file "PEOPLE.DBF" picked under kind 0 switches the combo to 2, while a chosen 3 stays 3. The
  // size test asks for at least one character before the extension.
  if (forReading && lower.size() > 4 && lower.substr(lower.size() - 4) == ".dbf" && SelectedKind(window) < 2)
    SendDlgItemMessage(window, kKindCombo, CB_SETCURSEL, 2);
  FollowNameEdit(window);
}

// ---- The target lists --------------------------------------------------------------

bool OnceOnly(LPARAM data) {
  // For a user-defined field the upper byte of the word is the value's type; PromptKind reads 1
  // there as a date and 2 as a number. A field whose type is not 0 can be mapped once, one of type
  // 0 as often as wanted.
  const uint32_t word = DataWord(data);
  const int32_t target = DataTarget(data);
  if (word != kBuiltInTargetWord) return (word >> 8) != 0;
  // An import row can hold several notes, and one skip line is needed for each source field to be
  // passed over, so these two stay in the target list.
  return target != kTargetNote && target != kTargetSkip;
}

// Fills the target list: first the built-in targets, whose text numbers equal their target
// numbers, then the special ones, then the user-defined fields the user may see. The item data set
// here is what ends up in the exchange map and what saved definitions are compared with.
void FillExchangeFieldList(HWND list, bool import, int mode) {
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (int32_t t = 299; t <= 332; ++t) {
    // 324 to 331 are left out, so the loop adds the targets 299 to 323 and 332.
    if (t >= 324 && t <= 331) continue;
    if (import && mode == 2 && t == kTargetPrivate) continue;
    AddListLine(list, GetText(t), ItemData(t, kBuiltInTargetWord));
  }
  AddListLine(list, GetText(!import ? 1301 : mode == 2 ? 1151 : 1131), ItemData(kTargetNote, kBuiltInTargetWord));
  if (!import) AddListLine(list, GetText(1300), ItemData(kTargetAllNotes, kBuiltInTargetWord));
  AddListLine(list, GetText(1152), ItemData(kTargetFullName, kBuiltInTargetWord));
  AddListLine(list, GetText(import ? 1153 : 1327), ItemData(kTargetSkip, kBuiltInTargetWord));
  // The parent targets name the company a contact belongs to; an import of companies (mode 1) has
  // no use for them, while an export can write them.
  if (!import || mode == 2) {
    AddListLine(list, GetText(1302), ItemData(kTargetParentFullName, kBuiltInTargetWord));
    AddListLine(list, GetText(1303), ItemData(kTargetParentName, kBuiltInTargetWord));
  }
  OpenFiles files{kDefinitionFile};
  if (files.ok) {
    DefinitionRecord d;
    // The key starts at field 0 of the field definitions with the rest zero, so the
    // greater-or-equal read lands on the first definition there is, and the following reads go on
    // in key order.
    uint8_t key[kDefinitionKeySize] = {};
    const uint16_t parts[3] = {kFieldDefinition, 0, 0};
    std::memcpy(key, parts, sizeof parts);
    uint32_t length = sizeof d;
    int status = GetRecord(rm::kGetGreaterOrEqual, kDefinitionFile, &d, &length, key, 0, kNoLock, MainFileTable());
    const bool master = std::strcmp(CurrentUserId, MasterUserName) == 0;
    const int others = UserRecordBuffer.user.rights[0] & kRightSeesOthersPrivate;
    // The walk ends at the first record of another kind, at the first built-in table number, or on
    // a status other than 0, which also covers the end of the file. Since the keys are in order,
    // nothing wanted can follow.
    while (status == 0 && d.kind == kFieldDefinition && d.fieldNumber < kFirstBuiltInTableNumber) {
      bool offered = !(d.word14 & 0x8000) &&
                     CanAccessOwner(kCurrentGroupTable, CurrentUserId, d.privateFlag, d.owner, others, SecurityOn);
      // An import offers reserved fields to the master user alone, and just the first 50 numbers
      // of them. An export is not limited this way.
      if (import && d.fieldNumber >= kFirstReservedFieldNumber)
        offered = offered && master && d.fieldNumber < kFirstReservedFieldNumber + 50;
      // The name may fill its array without a terminating zero, so its length is bounded by the
      // array's size.
      if (offered) AddListLine(list, std::string(d.name, strnlen(d.name, sizeof d.name)), ItemData(d.fieldNumber, d.valueFormat));
      // The read gets the length by address and may change it, so the full buffer size is set
      // again before each call.
      length = sizeof d;
      status = GetRecord(rm::kGetNext, kDefinitionFile, &d, &length, key, 0, kNoLock, MainFileTable());
    }
  }
  SendMessage(list, LB_SETCURSEL, 0, 0);
}

void ShowMappedFieldPosition(HWND window) {
  const LRESULT index = SendDlgItemMessage(window, kMappingList, LB_GETCURSEL);
  if (index < 0) {
    SetDlgItemText(window, kPositionText, "");
    return;
  }
  char text[256];
  std::snprintf(text, sizeof text, GetText(kTextMapPosition), static_cast<int>(index) + 1, static_cast<int>(index) + 1);
  SetDlgItemText(window, kPositionText, text);
}

// Puts the selected target behind the selected mapping line and selects the new line, so that
// repeated adding keeps the order of the clicks. The import passes true for removeFromTargets and
// the export false, so an export can write the same field in several columns.
void AddMappedField(HWND window, bool removeFromTargets) {
  HWND targets = GetDlgItem(window, kTargetList), mapping = GetDlgItem(window, kMappingList);
  const LRESULT from = SendMessage(targets, LB_GETCURSEL, 0, 0);
  if (from < 0) return;
  const LPARAM data = SendMessage(targets, LB_GETITEMDATA, from, 0);
  const LRESULT at = SendMessage(mapping, LB_GETCURSEL, 0, 0);
  const int index = AddListLine(mapping, ListText(targets, static_cast<int>(from)), data, static_cast<int>(at + 1));
  SendMessage(mapping, LB_SETCURSEL, index, 0);
  if (removeFromTargets && OnceOnly(data)) {
    SendMessage(targets, LB_DELETESTRING, from, 0);
    const LRESULT count = SendMessage(targets, LB_GETCOUNT, 0, 0);
    // Keeps the selection at the same place, so the next target can be added at once; when the
    // last line was removed, the new last one is taken. Of 5 lines with index 4 removed, 4 remain
    // and index 3 is selected.
    if (count > 0) SendMessage(targets, LB_SETCURSEL, std::min<LRESULT>(from, count - 1), 0);
  }
  EnableWindow(GetDlgItem(window, IDOK), true);
}

// The reverse of AddMappedField. giveBack must match the removeFromTargets used when adding: a
// target that was never taken out would otherwise stand in the list twice.
void RemoveMappedField(HWND window, bool giveBack) {
  HWND targets = GetDlgItem(window, kTargetList), mapping = GetDlgItem(window, kMappingList);
  const LRESULT index = SendMessage(mapping, LB_GETCURSEL, 0, 0);
  if (index < 0) return;
  const LPARAM data = SendMessage(mapping, LB_GETITEMDATA, index, 0);
  const std::string text = ListText(mapping, static_cast<int>(index));
  SendMessage(mapping, LB_DELETESTRING, index, 0);
  const LRESULT count = SendMessage(mapping, LB_GETCOUNT, 0, 0);
  // Selects the line before the removed one, or the new first line when the first was removed, so
  // that the next insertion goes where the removed line was, except at the top.
  if (count > 0) SendMessage(mapping, LB_SETCURSEL, index > 0 ? index - 1 : 0, 0);
  EnableWindow(GetDlgItem(window, IDOK), count > 0);
  if (giveBack && OnceOnly(data)) SendMessage(targets, LB_SETCURSEL, AddListLine(targets, text, data), 0);
}

// 0 when the map was built from the mapping list.
int BuildFieldMap(HWND window, bool check) {
  // The map is built in a local vector and moved into the exchange state only after the checks, so
  // a refused OK leaves the earlier map in place. The order of the lines becomes the order of the
  // source fields or export columns.
  HWND mapping = GetDlgItem(window, kMappingList);
  const LRESULT count = SendMessage(mapping, LB_GETCOUNT, 0, 0);
  if (count <= 0) return 1;
  std::vector<ExchangeMapEntry> map;
  for (int i = 0; i < count; ++i) {
    const LPARAM data = SendMessage(mapping, LB_GETITEMDATA, i, 0);
    map.push_back({DataWord(data), DataTarget(data), 0});
  }
  ExchangeState& state = CurrentExchange();
  if (check) {
    // A contact needs something to find its parent by: the parent's full name or name, the
    // company, or an ID.
    if (state.entryMode == 2 && !MapHasTarget(map, kTargetParentFullName) && !MapHasTarget(map, kTargetParentName) &&
        !MapHasTarget(map, kTargetCompany) && !MapHasTarget(map, kTargetId)) {
      ShowInfoMessage(kTextContactsNeedParent);
      return 1;
    }
    // The company is enough for an entry in mode 1, because MapImportField uses it as the last
    // name when neither the full name nor the last name is mapped.
    if (state.entryMode == 1 && !MapHasTarget(map, kTargetFullName) && !MapHasTarget(map, kTargetLastName) &&
        !MapHasTarget(map, kTargetCompany)) {
      ShowInfoMessage(kTextEntriesNeedName);
      return 1;
    }
  }
  state.map = std::move(map);
  return 0;
}

// The control's own text is the format, with one place for the name and one for the extension, so
// this may run just once for a loaded screen. "data.old.csv" is split into "data.old" and ".csv";
// a name without an extension gets an empty second part.
void FormatFileCaption(HWND window, int control) {
  const std::string format = GetDlgItemText(window, control);
  const QFileInfo info(QString::fromLocal8Bit(CurrentExchange().fileName.c_str()));
  const std::string base = info.completeBaseName().toLocal8Bit().toStdString();
  const std::string suffix = info.suffix().isEmpty() ? std::string() : "." + info.suffix().toLocal8Bit().toStdString();
  char text[512];
  std::snprintf(text, sizeof text, format.c_str(), base.c_str(), suffix.c_str());
  SetDlgItemText(window, control, text);
}

// Makes a value fit one list line: line ends and tabs become blanks, one for one, and the result
// is cut to 48 bytes.
std::string SingleLine(std::string value) {
  for (char& c : value)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return value.substr(0, 48);
}

// Lists what the user maps against, numbered from 1 like the position text: the field names of a
// dBASE table, or the values of the first record of a text file. A file that cannot be opened or
// read leaves the list empty, and the mapping can still be made.
void FillSourceFieldPreview(HWND list) {
  const ExchangeState& state = CurrentExchange();
  std::vector<std::string> names;
  if (IsDbaseKind(state.kind)) {
    DbHandle table = 0;
    const bool dbase4 = state.kind == kKindDbase4;
    int status = DBOpenFile(&table, state.fileName, dbase4 ? kDbModeDbase4 : kDbModeDbase3);
    // The same order of attempts as in the import itself: a table chosen as dBASE IV that reports
    // another version is tried as FoxPro, so the preview and the import read the same files.
    if (status == kDbWrongVersion && dbase4) status = DBOpenFile(&table, state.fileName, kDbModeFoxPro);
    if (status == 0) {
      std::string name;
      for (int i = 0; DBGetFieldName(table, &name, i) == 0; ++i) names.push_back(name);
      DBCloseFile(table);
    }
  } else {
    QFile file(QString::fromLocal8Bit(state.fileName.c_str()));
    if (file.open(QIODevice::ReadOnly)) {
      const DelimitedFileCheck check = CheckDelimitedFile(file);
      DelimitedReader reader(file, DelimitedSeparator(state.kind), ChosenEncoding(check, state.oem));
      if (reader.ReadImportRecord() == DelimitedReadResult::kRecord) names = reader.Fields();
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    AddListLine(list, std::to_string(i + 1) + ". " + SingleLine(names[i]), static_cast<LPARAM>(i));
}

// ---- Screens 168 and 171 -------------------------------------------------------------

struct FileScreen {
  PVSCREEN screen = 0;
  bool import = true;
};
// The screen procedure gets no context of its own, so the direction and the screen handle stand
// here. There is one such variable, so the file screen cannot be run twice at the same time.
FileScreen fileScreen;

LRESULT FileProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool import = fileScreen.import;
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    SendDlgItemMessage(window, kNameEdit, EM_LIMITTEXT, kNameLimit);
    FillFileKindCombo(GetDlgItem(window, kKindCombo), !import);
    if (import) {
      CheckDlgButton(window, kModeCompanies, 1);
      CheckDlgButton(window, kRejectAsk, 1);
      CheckDlgButton(window, kImportOem, 0);
    } else {
      CheckDlgButton(window, kHeaderCheck, 1);
      CheckDlgButton(window, kExportOem, 0);
    }
    FollowNameEdit(window);
    PushHelpContext(import ? kHelpImportFile : kHelpExportFile);
  } else if (message == WM_COMMAND) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kNameEdit && code == EN_CHANGE) {
      FollowNameEdit(window);
    } else if (id == kKindCombo && code == CBN_SELCHANGE && import) {
      FollowImportKind(window);
    } else if (id == kBrowseButton && code == BN_CLICKED) {
      BrowseExchangeFile(window, import);
      if (import) FollowImportKind(window);
      return 0;
    } else if (id == IDOK && code == BN_CLICKED) {
      // The check shows its own message and stores name and kind; on a refusal the screen stays
      // open for a correction.
      if (CheckExchangeFileName(window, import, kNameEdit, kKindCombo) != 0) return 0;
      ExchangeState& state = CurrentExchange();
      if (import) {
        // Mode 2 imports contacts, mode 1 companies. The mapping screen reads it for its target
        // list and for the checks of BuildFieldMap, so it has to be set before that screen opens.
        state.entryMode = IsDlgButtonChecked(window, kModeContacts) ? 2 : 1;
        state.rejectMode = IsDlgButtonChecked(window, kRejectFile) ? 1 : 0;
        state.oem = IsDlgButtonChecked(window, kImportOem) != 0;
      } else {
        state.header = IsDlgButtonChecked(window, kHeaderCheck) != 0;
        state.oem = IsDlgButtonChecked(window, kExportOem) != 0;
      }
      PvEndScreen(fileScreen.screen, 1);
      return 0;
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

int RunFileScreen(HWND owner, bool import) {
  // The direction must be in place before the screen is loaded, because the procedure reads it for
  // each message, including the one that sets up the controls.
  fileScreen = FileScreen{0, import};
  fileScreen.screen = PvLoadScreen(nullptr, import ? kImportFileScreen : kExportFileScreen, owner, &FileProc);
  if (!fileScreen.screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  const INT_PTR result = PvRunModal(fileScreen.screen);
  // Takes off the help context that WM_INITDIALOG pushed.
  PopHelpContext();
  fileScreen = FileScreen{};
  // 1 comes only from OK; each other way of closing counts as cancelled and ends the command.
  return result == 1 ? 1 : 0;
}

// ---- Screens 169 and 172 -------------------------------------------------------------

struct MapScreen {
  PVSCREEN screen = 0;
  bool import = true;
};
MapScreen mapScreen;

// Brings the buttons and the position text in line with a mapping list that was replaced as a
// whole. Without lines OK is disabled, since BuildFieldMap refuses an empty list.
void AfterDefinitionLoaded(HWND window) {
  const LRESULT count = SendDlgItemMessage(window, kMappingList, LB_GETCOUNT);
  EnableWindow(GetDlgItem(window, IDOK), count > 0);
  if (count > 0) SendDlgItemMessage(window, kMappingList, LB_SETCURSEL, 0);
  if (mapScreen.import) ShowMappedFieldPosition(window);
}

LRESULT MapProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool import = mapScreen.import;
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    const ExchangeState& state = CurrentExchange();
    FillExchangeFieldList(GetDlgItem(window, kTargetList), import, state.entryMode);
    if (import) {
      CheckDlgButton(window, kProperCaseCheck, 0);
      CheckDlgButton(window, kSkipFirstCheck, 0);
      // A dBASE table keeps its field names outside its records, and the import ignores this
      // setting for it.
      EnableWindow(GetDlgItem(window, kSkipFirstCheck), !IsDbaseKind(state.kind));
      FormatFileCaption(window, kFileCaption);
      FillSourceFieldPreview(GetDlgItem(window, kPreviewList));
    } else {
      FormatFileCaption(window, kColumnsCaption);
    }
    EnableWindow(GetDlgItem(window, IDOK), false);
    PushHelpContext(import ? kHelpImportMapping : kHelpExportFields);
  } else if (message == WM_COMMAND) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if ((id == kAddButton && code == BN_CLICKED) || (id == kTargetList && code == LBN_DBLCLK)) {
      AddMappedField(window, import);
      if (import) ShowMappedFieldPosition(window);
      return 0;
    }
    if ((id == kRemoveButton && code == BN_CLICKED) || (id == kMappingList && code == LBN_DBLCLK)) {
      RemoveMappedField(window, import);
      if (import) ShowMappedFieldPosition(window);
      return 0;
    }
    if (id == kMappingList && code == LBN_SELCHANGE && import) ShowMappedFieldPosition(window);
    if (id == kDefinitionsButton && code == BN_CLICKED) {
      SavedDefinitionControls controls{GetDlgItem(window, kMappingList), GetDlgItem(window, kTargetList),
                                       import ? GetDlgItem(window, kProperCaseCheck) : HWND(),
                                       import ? GetDlgItem(window, kSkipFirstCheck) : HWND(), window, {}, {}};
      // Removes line by line instead of resetting the list, so that on an import the once-only
      // targets return to the field list, where addMapping looks for them. Each pass deletes the
      // selected first line, which ends the loop.
      controls.clearMapping = [window, import] {
        HWND mapping = GetDlgItem(window, kMappingList);
        while (SendMessage(mapping, LB_GETCOUNT, 0, 0) > 0) {
          SendMessage(mapping, LB_SETCURSEL, 0, 0);
          RemoveMappedField(window, import);
        }
      };
      controls.addMapping = [window, import](uint32_t data) {
        // Only targets the field list still offers come back; their stored text is not used.
        HWND targets = GetDlgItem(window, kTargetList);
        // A saved target is found by its packed item data, so target and word must both match. A
        // user-defined field whose format has changed since, or one the user may no longer see, is
        // passed over silently.
        const LRESULT count = SendMessage(targets, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; ++i) {
          if (static_cast<uint32_t>(SendMessage(targets, LB_GETITEMDATA, i, 0)) != data) continue;
          SendMessage(targets, LB_SETCURSEL, i, 0);
          HWND mapping = GetDlgItem(window, kMappingList);
          // Selecting the last mapping line makes AddMappedField append, which keeps the saved
          // order. For an empty list this is -1, and the first line goes to 0.
          SendMessage(mapping, LB_SETCURSEL, SendMessage(mapping, LB_GETCOUNT, 0, 0) - 1, 0);
          AddMappedField(window, import);
          return;
        }
      };
      if (RunSavedDefinitionsDialog(window, import ? kImportDefinitionKind : kExportDefinitionKind, controls,
                                    import ? &LastImportDefinition() : &LastExportDefinition()))
        AfterDefinitionLoaded(window);
      return 0;
    }
    if (id == IDOK && code == BN_CLICKED) {
      if (import) {
        CurrentExchange().properCase = IsDlgButtonChecked(window, kProperCaseCheck) != 0;
        CurrentExchange().skipFirstRecord = IsDlgButtonChecked(window, kSkipFirstCheck) != 0;
      }
      // The direction serves as the check flag: an import has to name its entries or parents, an
      // export is content with one field.
      if (BuildFieldMap(window, import) == 0) PvEndScreen(mapScreen.screen, 1);
      return 0;
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

int RunMapScreen(HWND owner, bool import) {
  mapScreen = MapScreen{0, import};
  mapScreen.screen = PvLoadScreen(nullptr, import ? kImportMappingScreen : kExportFieldsScreen, owner, &MapProc);
  if (!mapScreen.screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  const INT_PTR result = PvRunModal(mapScreen.screen);
  PopHelpContext();
  mapScreen = MapScreen{};
  return result == 1 ? 1 : 0;
}

// ---- Screen 170 --------------------------------------------------------------------

constexpr int kPromptDateField = 103;

// What the value prompt works on. The request belongs to the caller and is written through the
// pointer while the screen runs; the date field is bound to the data kept here.
struct PromptScreen {
  PVSCREEN screen = 0;
  ImportValueRequest* request = nullptr;
  std::string fieldName;
  DateFieldData date{};
};
PromptScreen prompt;

// 1 a date, 2 a number, 3 text. A built-in target is asked for as text; otherwise the upper byte
// of the type word decides. 0x0101 is a date and 0x0201 a number, and the lower byte goes on to
// the date binding or the number functions.
int PromptKind(const ImportValueRequest& r) { return r.target ? 3 : (r.typeWord >> 8) == 1 ? 1 : (r.typeWord >> 8) == 2 ? 2 : 3; }

// The request is dereferenced on each message, so prompt.request must be set before the screen is
// loaded and must stay set until it has ended.
LRESULT PromptProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ImportValueRequest& r = *prompt.request;
  const int kind = PromptKind(r);
  const int valueField = kind == 1 ? 103 : kind == 2 ? 105 : 107;
  if (message == WM_INITDIALOG) {
    CenterWindowOnScreen(window);
    // The screen holds one field for each kind, with its caption numbered one lower: 103 date, 105
    // number, 107 text. The two pairs not needed are disabled; for a number those are 102/103 and
    // 106/107.
    for (int field : {103, 105, 107})
      if (field != valueField) {
        EnableWindow(GetDlgItem(window, field), false);
        EnableWindow(GetDlgItem(window, field - 1), false);
      }
    SetDlgItemText(window, valueField - 1, "&" + prompt.fieldName + " :");
    if (kind == 2) {
      SetDlgItemText(window, 105, FormatNumberText(r.number, r.typeWord & 0xFF, 0));
    } else {
      // The limits fit what MapImportField keeps: 23 characters of an ID and 59 of a last name or
      // company.
      SendDlgItemMessage(window, 107, EM_LIMITTEXT, r.target == kTargetId ? 23 : 59);
      SetDlgItemText(window, 107, r.text);
    }
    char line[128];
    std::snprintf(line, sizeof line, GetText(kTextRecordCount), CurrentExchange().recordsRead);
    SetDlgItemText(window, 110, line);
    SetDlgItemText(window, 111, r.entryName);
    PushHelpContext(kHelpValuePrompt);
  } else if (message == WM_FIELD_OPEN_DROPDOWN) {
    const HWND field = HandleFromParam(static_cast<std::intptr_t>(wParam));
    if (kind == 1 && GetDlgCtrlID(field) == kPromptDateField)
      OpenCalendarDropDown(window, prompt.screen, field, lParam, 1, window);
    return 1;
  } else if (message == WM_COMMAND) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kDropDownButtonId) {
      OnLookupButtonClick(code, HandleFromParam(lParam));
      return 0;
    }
    // Button 108 rejects this record, 109 stops the whole import. The request is emptied in both
    // cases, so no part of an entered value is left for the caller.
    if ((id == 108 || id == 109) && code == BN_CLICKED) {
      r.text.clear();
      r.date = {};
      r.number = 0;
      PvEndScreen(prompt.screen, id == 108 ? kImportRejected : kImportStop);
      return 0;
    }
    if (id == IDOK && code == BN_CLICKED) {
      const std::string value = GetDlgItemText(window, valueField);
      if (kind == 1) {
        // The field's own check reads the date into the request (or says why not);
        // an empty field gives no date, which the row cannot take.
        if (PvValidateField(prompt.screen, kPromptDateField) != 0) return 0;
        if (value.empty() || r.date.month < 1) {
          ShowInfoMessage(kTextValueMissing, prompt.fieldName.c_str());
          return 0;
        }
      } else if (kind == 2) {
        double n = 0;
        // The number is read with the same lower byte of the type word it was shown with. The
        // request changes only after the text was read successfully.
        if (ParseNumberText(value, &n, r.typeWord & 0xFF) != 0) {
          ShowInfoMessage(kTextValueMissing, prompt.fieldName.c_str());
          return 0;
        }
        r.number = n;
      } else {
        if (value.empty()) {
          ShowInfoMessage(kTextValueMissing, prompt.fieldName.c_str());
          return 0;
        }
        r.text = value;
      }
      PvEndScreen(prompt.screen, 1);
      return 0;
    }
  }
  return PvDefDialogProc(window, message, wParam, lParam);
}

}  // namespace

int& LastImportDefinition() {
  static int number = 0;
  return number;
}

int& LastExportDefinition() {
  static int number = 0;
  return number;
}

// Asks for one value the import needs and writes the answer into the request. Returns 1 for an
// entered value, kImportRejected or kImportStop for the two buttons, and 0 when the screen could
// not be made or its run ended with -1.
int RunImportValuePrompt(ImportValueRequest& request) {
  prompt = PromptScreen{0, &request, {}};
  if (request.target) {
    prompt.fieldName = GetText(request.target);
  } else {
    char name[64] = {};
    ReadDefinitionName(request.fieldNumber, 0, name);
    prompt.fieldName = name;
  }
  prompt.screen = PvLoadScreen(nullptr, kValuePromptScreen, GetMainFrameWindow(), &PromptProc);
  if (!prompt.screen) {
    ReportDialogCreateFailure();
    return 0;
  }
  if (PromptKind(request) == 1) {
    // An annual field's date has no year.
    BindDateField(&request.date, &prompt.date, (request.typeWord & 0xFF) == 1 ? 0 : 1);
    PvBindField(prompt.screen, kPromptDateField, &prompt.date, sizeof prompt.date.text);
    PvSetFieldCallback(prompt.screen, kPromptDateField, &DateFieldCallback);
    // Insert opens the calendar.
    PvSetHook(prompt.screen, &ScreenKeyHook);
  }
  const INT_PTR result = PvRunModal(prompt.screen);
  PopHelpContext();
  // Only now may the request pointer and the bound date data go: until the modal run is over, the
  // screen still uses both.
  prompt = PromptScreen{};
  return result == -1 ? 0 : static_cast<int>(result);
}

// Completes and checks the name, then stores name and kind in the exchange state. 0 when the
// screen may close, 1 after a message or a declined overwrite; in that case neither the state nor
// the name field has been changed.
int CheckExchangeFileName(HWND window, bool forReading, int nameField, int kindField) {
  std::string name = GetDlgItemText(window, nameField);
  const int kind = static_cast<int>(SendDlgItemMessage(window, kindField, CB_GETCURSEL));
  // Only the last part of the path is looked at, so "my.dir/list" counts as having no extension. A
  // directory does not count as an existing file in the next line.
  const bool hasPoint = QFileInfo(QString::fromLocal8Bit(name.c_str())).fileName().contains('.');
  const auto exists = [](const std::string& n) { return QFileInfo(QString::fromLocal8Bit(n.c_str())).isFile(); };
  if (forReading) {
    if (!exists(name) && !hasPoint) {
      // The default extension as the text has it, else in lower case: names on most
      // file systems are case sensitive.
      const std::string extension = GetText(kind == 3 || kind == 2 ? kTextDbaseExtension : kTextImportExtension);
      const std::string lower = QString::fromLatin1(extension.c_str()).toLower().toStdString();
      // The lower case form is taken only when that file exists and the other does not. When
      // neither exists the text's own form is added, and it is the name the message below shows.
      name += exists(name + extension) || !exists(name + lower) ? extension : lower;
    }
    if (!exists(name)) {
      ShowInfoMessage(kTextFileNotFound, name.c_str());
      return 1;
    }
  } else {
    if (!hasPoint) name += GetText(kTextImportExtension);
    // The question comes after the extension was added, so it concerns the file that would really
    // be written.
    if (exists(name) && !AskOkCancel(kTextOverwrite, 0, name.c_str())) return 1;
  }
  std::string_view kindText;
  // The index is checked against the size of its table; a combo without a selection gives -1 and
  // ends in the message.
  if (forReading && kind >= 0 && kind < 4) kindText = kImportKinds[kind].kind;
  else if (!forReading && kind >= 0 && kind < 3) kindText = kExportKinds[kind].kind;
  else {
    ShowInfoMessage(kTextKindNotAvailable);
    return 1;
  }
  // File names are the file system's bytes: no code page conversion here.
  CurrentExchange().fileName = name;
  CurrentExchange().kind = std::string(kindText);
  // Shows the completed name, extension included.
  SetDlgItemText(window, nameField, name);
  return 0;
}

int RunImportFileDialog(HWND owner) { return RunFileScreen(owner, true); }
int RunImportMappingDialog(HWND owner) { return RunMapScreen(owner, true); }
int RunExportFileDialog(HWND owner) { return RunFileScreen(owner, false); }
int RunExportFieldsDialog(HWND owner) { return RunMapScreen(owner, false); }

// Runs one import or export from the first screen to the end. Each step starts only if the one
// before was confirmed. The current directory is put back at the end because the file dialogs may
// change it, and the map is cleared so that it does not outlast the command.
LRESULT RunImportExportCommand(HWND frame, UINT command, LPARAM) {
  const QString previous = QDir::currentPath();
  ResetExchange();
  if (command == kImportCommand) {
    if (RunImportFileDialog(frame) && RunImportMappingDialog(frame)) {
      const ImportResult result = RunFileImport();
      EntryListWindow* window = GetAddressBookListWindow();
      // The import made a saved list only if it imported something. The offer to show it needs the
      // list window, which is fetched after the import has finished.
      if (result.savedList && window) {
        char name[256] = {};
        SavedListHead head{};
        std::vector<EntryKey> keys;
        // The name is only for the question; if the list cannot be read, the question appears with
        // an empty name.
        if (ReadSavedList(result.savedList, &head, &keys) == 0) std::snprintf(name, sizeof name, "%s", head.name.c_str());
        if (AskOkCancel(kTextShowImportedList, 0, name)) LoadSavedListNow(*window, result.savedList);
      }
    }
  } else if (command == kExportCommand) {
    if (RunExportFileDialog(frame) && RunExportFieldsDialog(frame)) {
      EntryListWindow* window = GetAddressBookListWindow();
      // The export covers the rows of the Address Book's list window; without that window nothing
      // is written.
      if (window) ExportEntries(ListRowKeys(*window));
    }
  }
  CurrentExchange().map.clear();
  QDir::setCurrent(previous);
  return 1;
}

// Has to run before an import that may ask for a value, since the import side reaches the prompt
// through this pointer and not by a direct call.
void InstallImportExportDialogs() { SetImportValuePrompt(&RunImportValuePrompt); }
