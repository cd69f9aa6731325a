// The commands that open and close folders, create entries, appointments, tasks,
// field definitions and documents, export lists, transfer, dial and run macros.
// Most of them check the program's state and the first argument and hand the
// rest to the routine or window of the subsystem that does the work.

#include "addressbook/entry/new_entry_keys.h"
#include "addressbook/list/entry_list_builder.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/saved_list_files.h"
#include "addressbook/windows/contact_operations.h"
#include "calendar/appointment_dialog.h"
#include "core/main_frame_seams.h"
#include "data/entry_record.h"
#include "data/file_table.h"
#include "data/user_file_record.h"
#include "folders/folder_command.h"
#include "framework/data_window_operations.h"
#include "framework/window_table.h"
#include "integration/dde_handlers.h"
#include "integration/dde_server.h"
#include "integration/failed_check_delay.h"
#include "integration/integration_seams.h"
#include "integration/user_rights.h"
#include "oledocs/document_insert.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "preferences/user_field_store.h"
#include "tasks/task_dialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <sodium.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace {

constexpr UINT kCommandCloseFolder = 10015;
constexpr UINT kCommandNewDocument = 10213;
constexpr UINT kCommandOpenNamedFolder = 10216;
constexpr UINT kCommandCopyFolder = 10217;
constexpr UINT kCommandCopyWithoutOpening = 10218;
constexpr UINT kCommandRunNamedMacro = 10219;
constexpr UINT kCommandStartTemplate = 33227;
constexpr UINT kTransferMessage = 1081;
constexpr UINT kDialMessage = 1086;

int Fail(DdeConversation& conversation, int code) {
  conversation.lastError = code;
  return 0;
}

int Busy(DdeConversation& conversation, uint16_t& status) {
  status |= kDdeAckBusy;
  return Fail(conversation, kDdeBusy);
}

void KeepArguments(DdeConversation& conversation, const DdeArguments& args) { conversation.arguments = args; }

std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

bool HasConversationEntry(const DdeConversation& conversation) {
  return conversation.entry.key.IDentification[0] != '\0';
}

bool ActiveViewIs(int kind) {
  const HWND view = GetWindowTableSlot(kind);
  return view && GetActiveView() == view;
}

// The arguments as the routines of the other subsystems read them: 1-based, the
// keyword first.
std::vector<std::optional<std::string>> OptionalArguments(const DdeArguments& args) {
  std::vector<std::optional<std::string>> out;
  for (const std::string& value : args.values) out.emplace_back(value);
  return out;
}

// Work a command hands to a window runs after the command has answered, as a
// posted message would.
void RunLater(std::function<void()> work) {
  QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
}

void Wipe(std::string& text) {
  if (!text.empty()) sodium_memzero(text.data(), text.size());
  text.clear();
}

}  // namespace

int ExecuteOpenDatabaseCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args,
                               uint16_t& status) {
  // The password must not outlive the login: neither the text buffer nor the
  // arguments the conversation keeps hold it.
  Wipe(conversation.textBuffer);
  if (IsProgramBusyForCommands()) return Busy(conversation, status);
  std::string keyword;
  if (!args.Get(1, keyword, 39)) return Fail(conversation, DdeArgumentError(1));
  UINT command = 0;
  if (IsDdeKeyword(keyword, 1751))
    command = kCommandOpenNamedFolder;
  else if (IsDdeKeyword(keyword, 1752))
    command = kCommandCopyFolder;
  else if (IsDdeKeyword(keyword, 1924))
    command = kCommandCopyWithoutOpening;
  else
    return Fail(conversation, DdeArgumentError(1));

  DdeArguments kept = args;
  if (kept.values.size() >= 5) Wipe(kept.values[4]);
  KeepArguments(conversation, kept);

  std::vector<std::string> values = args.values;
  FolderCommand folder(values);
  for (std::string& value : values) Wipe(value);
  std::string userId;
  std::string folderName;
  args.Get(4, userId, 11);
  args.Get(3, folderName, 265);
  if (folderName.empty()) args.Get(2, folderName, 31);
  SendMessage(GetMainFrameWindow(), WM_COMMAND, command, reinterpret_cast<LPARAM>(&folder));
  // The open-folder commands answer 1 opened, -1 chosen (or copied) but not
  // opened, 0 failed: a folder the login refused is no success.
  const int answer = folder.Result();
  const bool opened = command == kCommandOpenNamedFolder ? answer == 1 : answer != 0;
  if (opened || command == kCommandCopyWithoutOpening) {
    if (answer == 1) FailedChecks().Succeeded(userId, folderName);
    return 1;
  }
  // A login the folder refused waits as a wrong password typed in the dialog
  // would, longer with each failure of that user on that folder.
  if (!folder.Error().empty()) FailedChecks().Failed(userId, folderName);
  return Fail(conversation, kDdeOpenFailed);
}

int ExecuteCloseDatabaseCommand(int, DdeConversation& conversation, HWND, const DdeArguments&, uint16_t& status) {
  if (IsProgramBusyForCommands()) return Busy(conversation, status);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  SendMessage(GetMainFrameWindow(), WM_COMMAND, kCommandCloseFolder, 0);
  // A close the user cancelled answers negatively without a code.
  return FolderIsOpen ? Fail(conversation, 0) : 1;
}

int ExecuteInitAndCreateRecordCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args,
                                      uint16_t& status) {
  if (IsProgramBusyForCommands()) return Busy(conversation, status);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  std::string keyword;
  if (!args.Get(1, keyword, 39)) return Fail(conversation, DdeArgumentError(1));
  char kind = 0;
  if (IsDdeKeyword(keyword, 1709))
    kind = '1';
  else if (IsDdeKeyword(keyword, 1710))
    kind = '2';
  else if (IsDdeKeyword(keyword, 1711))
    kind = '3';
  else
    return Fail(conversation, DdeArgumentError(1));
  std::string name;
  if (!args.Get(2, name, 59)) return Fail(conversation, DdeArgumentError(2));
  if (!(UserRightsWord(UserRecordBuffer, 1) & 0x2)) return Fail(conversation, kDdeRights);
  // A search still filling the list (the List All a folder opens with) puts its
  // first row current when it ends, over the entry added here: the client, who
  // goes on with the entry it added, waits for the list to be complete first.
  while (StepCurrentSearch(4)) {
  }

  if (kind == '3') {
    std::string second;
    if (!args.Get(3, second, 39)) return Fail(conversation, DdeArgumentError(3));
    if (!second.empty() && !(UserRightsWord(UserRecordBuffer, 5) & 0x2)) return Fail(conversation, kDdeRights);
    const HWND view = GetActiveView();
    if (!view || (view != GetWindowTableSlot(kKindAddressBook) && view != GetWindowTableSlot(kKindContacts)))
      return Fail(conversation, kDdeWrongWindow);
    // The contact goes under the entry of the view's current row; the routine
    // answers the acknowledgement itself.
    return AddLinkedContactByName(view, name.c_str(), second.c_str()) ? 1 : 0;
  }

  if (name.empty()) return Fail(conversation, kDdeEmptyValue);
  std::string id;
  if (!args.Get(3, id, 23)) return Fail(conversation, DdeArgumentError(3));
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!ActiveViewIs(kKindAddressBook)) return Fail(conversation, kDdeWrongWindow);
  EntryBuffer.RecType[0] = kind;
  EntryBuffer.RecType[1] = '\0';
  const int result = AddNamedEntry(GetAddressBookListWindow(), nullptr, name.c_str(), id.c_str());
  if (result == kNoEntryIdStatus && id.empty()) return Fail(conversation, kDdeIdNeeded);
  if (result != 0) return Fail(conversation, result);
  return 1;
}

int ExecuteTransferCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args, uint16_t& status) {
  if (IsProgramBusyForCommands()) return Busy(conversation, status);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  if (!HasConversationEntry(conversation)) return Fail(conversation, kDdeNoEntry);
  KeepArguments(conversation, args);
  std::string keyword;
  if (!args.Get(1, keyword, 39)) return Fail(conversation, DdeArgumentError(1));
  int kind = -1;
  if (IsDdeKeyword(keyword, 1768))
    kind = kKindAddressBook;
  else if (IsDdeKeyword(keyword, 1769))
    kind = kKindHotlist;
  else
    return Fail(conversation, DdeArgumentError(1));
  const auto& allowed = GetIntegrationSeams().transferAllowed;
  if (!allowed || !allowed()) return Fail(conversation, kDdeTransfersBarred);
  if (!ActiveViewIs(kind)) return Fail(conversation, kDdeWrongWindow);
  // The view reads the options from the conversation, found by its window.
  PostMessage(GetWindowTableSlot(kind), kTransferMessage, static_cast<WPARAM>(HandleToParam(conversation.window)), 0);
  return 1;
}

int ExecuteDialCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args, uint16_t& status) {
  if (IsProgramBusyForCommands()) return Busy(conversation, status);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  if (!HasConversationEntry(conversation)) return Fail(conversation, kDdeNoEntry);
  KeepArguments(conversation, args);
  std::string keyword;
  if (!args.Get(1, keyword, 39)) return Fail(conversation, DdeArgumentError(1));
  int code = 0;
  for (int i = 0; i < 7 && code == 0; ++i)
    if (IsDdeKeyword(keyword, 1899 + i)) code = i + 1;
  if (code == 0) return Fail(conversation, DdeArgumentError(1));
  // The frame dials once this command has been answered: the conversation's
  // window in wParam, the kind in lParam; it reads the label or number from the
  // arguments kept here.
  PostMessage(GetMainFrameWindow(), kDialMessage, static_cast<WPARAM>(HandleToParam(conversation.window)), code);
  return 1;
}

// InsertAppointment and InsertHotlistTask: the record built from the arguments,
// linked to the conversation's entry when the link flag is 1.
int ExecuteInsertAppointmentCommand(int row, DdeConversation& conversation, HWND, const DdeArguments& args,
                                    uint16_t& status) {
  if (IsProgramBusyForCommands()) return Busy(conversation, status);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  KeepArguments(conversation, args);
  const bool appointment = row == 19;
  int16_t link = 1;
  GetDdeArgumentShort(conversation, link, appointment ? 10 : 7);
  if (link != 0 && !HasConversationEntry(conversation)) return Fail(conversation, kDdeNoEntry);
  TaskCommandArguments command;
  command.arguments = OptionalArguments(args);
  if (link == 1) {
    command.entryId = Field(conversation.entry.key.IDentification, sizeof conversation.entry.key.IDentification);
    command.contact = conversation.entry.key.Contact_Number;
    const std::string company = Field(conversation.entry.Company, sizeof conversation.entry.Company);
    command.entryName = company.empty() || conversation.entry.RecType[0] != '1'
                            ? Field(conversation.entry.Last_Name, sizeof conversation.entry.Last_Name)
                            : company;
  }
  const int result = appointment ? SaveAppointmentFromScreen(command) : SaveTaskFromScreen(command);
  return result == 0 ? 1 : Fail(conversation, result);
}

// InsertNewCategory and ListOfCategories.
int ExecuteCategoryCommand(int row, DdeConversation& conversation, HWND, const DdeArguments& args,
                           uint16_t& status) {
  if (IsProgramBusyForCommands()) return Busy(conversation, status);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  const bool insert = row == 21;
  // Read afresh: an administrator may have changed the rights since the login.
  UserFileRecord user{};
  if (const int read = ReadLoggedInUserRecord(&user)) return Fail(conversation, read);
  if (!(UserRightsWord(user, 3) & (insert ? 0x2 : 0x1))) return Fail(conversation, kDdeCategoriesRight);
  KeepArguments(conversation, args);
  std::string keyword;
  if (!args.Get(1, keyword, 39)) return Fail(conversation, DdeArgumentError(1));
  const FieldCommandArguments arguments = OptionalArguments(args);
  int result = 0;
  if (insert && IsDdeKeyword(keyword, 1909))
    result = CreateUserFieldFromCommand(arguments);
  else if (insert && IsDdeKeyword(keyword, 1910))
    result = AddTableValueFromCommand(arguments);
  else if (!insert && IsDdeKeyword(keyword, 1917))
    result = ExportUserFieldDefinitions(arguments);
  else if (!insert && IsDdeKeyword(keyword, 1918))
    result = ExportTableFieldValues(arguments);
  else
    return Fail(conversation, DdeArgumentError(1));
  return result == 0 ? 1 : Fail(conversation, result);
}

int ExecuteStartTemplateCommand(int, DdeConversation& conversation, HWND, const DdeArguments&, uint16_t& status) {
  if (IsProgramBusyForCommands()) return Busy(conversation, status);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  PostMessage(GetMainFrameWindow(), WM_COMMAND, kCommandStartTemplate, 0);
  return 1;
}

int ExecuteStartDocumentCommand(int, DdeConversation& conversation, HWND, const DdeArguments&, uint16_t& status) {
  if (IsProgramBusyForCommands()) return Busy(conversation, status);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  UserFileRecord user{};
  if (const int read = ReadLoggedInUserRecord(&user)) return Fail(conversation, read);
  if (!(UserRightsWord(user, 6) & 0x2)) return Fail(conversation, kDdeDocumentsRight);
  if (!HasConversationEntry(conversation)) return Fail(conversation, kDdeNoEntry);
  PostMessage(GetMainFrameWindow(), WM_COMMAND, kCommandNewDocument, 0);
  return 1;
}

constexpr UINT kCommandChooseMacro = 33256;

int ExecuteRunMacroCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args, uint16_t& status) {
  KeepArguments(conversation, args);
  if (IsProgramBusyForCommands()) return Busy(conversation, status);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  std::string name;
  if (!args.Get(1, name, 31)) return Fail(conversation, DdeArgumentError(1));
  if (name.empty()) {
    // Empty parentheses: the user chooses from the macro list once the command
    // has answered.
    RunLater([] { SendMessage(GetMainFrameWindow(), WM_COMMAND, kCommandChooseMacro, 0); });
    return 1;
  }
  // The macro runs once the command has answered; its name travels with it.
  auto command = std::make_shared<FolderCommand>(std::vector<std::string>{name});
  RunLater([command] {
    SendMessage(GetMainFrameWindow(), WM_COMMAND, kCommandRunNamedMacro, reinterpret_cast<LPARAM>(command.get()));
  });
  return 1;
}

int ExecuteCatalogListCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args, uint16_t& status) {
  if (IsProgramBusyForCommands()) return Busy(conversation, status);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  if (!ActiveViewIs(kKindAddressBook)) return Fail(conversation, kDdeWrongWindow);
  KeepArguments(conversation, args);
  std::string keyword;
  if (!args.Get(1, keyword, 39)) return Fail(conversation, 0);
  static constexpr int kOperations[][2] = {{3731, 1}, {3744, 2}, {3743, 3}, {3746, 4}, {3732, 5}};
  int operation = 0;
  for (const auto& row : kOperations)
    if (IsDdeKeyword(keyword, row[0])) operation = row[1];
  if (operation == 0) return Fail(conversation, DdeArgumentError(1));
  CatalogListArguments arguments;
  std::string* fields[] = {&arguments.kind, &arguments.name, &arguments.file, &arguments.type, &arguments.flag};
  for (int n = 0; n < 5; ++n) args.Get(n + 2, *fields[n], kDdeTextBufferSize);
  const int bad = CheckCatalogListArguments(operation, arguments);
  if (bad >= 0) return Fail(conversation, DdeArgumentError(bad));
  RunLater([operation, arguments] {
    if (ActiveViewIs(kKindAddressBook)) RunSavedListCommand(GetAddressBookListWindow(), operation, arguments);
  });
  return 1;
}

int ExecuteCreateListToFileCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args,
                                   uint16_t& status) {
  if (IsProgramBusyForCommands()) return Busy(conversation, status);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  UserFileRecord user{};
  if (const int read = ReadLoggedInUserRecord(&user)) return Fail(conversation, read);
  KeepArguments(conversation, args);
  std::string keyword;
  if (!args.Get(1, keyword, 39) || !IsDdeKeyword(keyword, 3748)) return Fail(conversation, DdeArgumentError(1));
  std::string file;
  args.Get(2, file, kDdeTextBufferSize);
  if (const int result = CreateListToFileCommand(file)) return Fail(conversation, result);
  return 1;
}

int ExecuteInsertOleDocumentCommand(int, DdeConversation& conversation, HWND, const DdeArguments& args,
                                    uint16_t& status) {
  if (IsProgramBusyForCommands()) return Busy(conversation, status);
  if (!FolderIsOpen) return Fail(conversation, kDdeNoFolder);
  UserFileRecord user{};
  if (const int read = ReadLoggedInUserRecord(&user)) return Fail(conversation, read);
  if (!(UserRightsWord(user, 6) & 0x2)) return Fail(conversation, kDdeDocumentsRight);
  std::string keyword;
  if (!args.Get(1, keyword, 39)) return Fail(conversation, DdeArgumentError(1));
  const int fromFile = DocumentCommandSource(keyword);
  if (fromFile < 0) return Fail(conversation, DdeArgumentError(1));
  KeepArguments(conversation, args);
  auto command = std::make_shared<DocumentCommand>();
  command->arguments = OptionalArguments(args);
  if (const int result = AddDocumentCommand(0, *command, fromFile)) return Fail(conversation, result);
  // A second pass that fails is the conversation's last error, as the first
  // pass's would be: a document not stored is never reported as stored.
  QPointer<QWidget> window = conversation.window.widget();
  RunLater([command, fromFile, window] {
    const LRESULT result = SendMessage(GetMainFrameWindow(), kAddDocumentMessage, static_cast<WPARAM>(fromFile),
                                       reinterpret_cast<LPARAM>(command.get()));
    if (result == 0 || !window) return;
    if (DdeConversation* block = FindDdeConversation(HWND(window.data()))) block->lastError = static_cast<int32_t>(result);
  });
  return 1;
}
