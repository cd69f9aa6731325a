/*
 * Turns the marked rows of a list window into a request and copies what it names into the chosen
 * folder. The event handlers collect the rows and pass the request to the transfer driver, which
 * calls back to TransferEntriesCallback with the destination. That callback prepares the target,
 * obtains the options, copies by one of two routes and cleans up, with mailing as the last step.
 * The running transfer is shared through CurrentTransfer and the key map, which are valid only
 * during the callback.
 */
#include "exchange/transfer_callbacks.h"

#include <QFileInfo>

#include <cstdlib>
#include <cstring>

#include "addressbook/list/entry_rows.h"
#include "core/error_report.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "platform/ui/window_messages.h"
#include "data/file_table.h"
#include "data/user_file_record.h"
#include "exchange/copy_engine.h"
#include "exchange/field_value_transfer.h"
#include "exchange/transfer_destination.h"
#include "exchange/transfer_package.h"
#include "exchange/transfer_work_files.h"
#include "exchange/transfer_state.h"
#include "folders/access.h"
#include "folders/folder_command.h"
#include "folders/folder_directory.h"
#include "framework/list_window.h"
#include "tasks/hotlist_rows.h"

namespace {

constexpr int kEntriesMailText = 3653;
constexpr size_t kNoteTextMax = 39;
constexpr int kOwnerModeTargetUser = 2;

// The open folder: the directory of its entries file.
std::string OpenFolderDirectory() {
  // The entries file's path stands for the folder; with no path in its slot the result is empty.
  const char* path = MainFileTable()[kEntryFile].path;
  if (!path || !path[0]) return {};
  return ProgramPath(QFileInfo(NativePath(path)).absolutePath());
}

// A number argument of the command; false when it is not given.
bool NumberArgument(const FolderCommand& command, int number, int32_t* out) {
  std::string text;
  // Eleven characters are just enough for -2147483648. When the argument is missing, the target
  // variable is left untouched, and the options rely on that to keep their settings. Text that is
  // no number reads as 0.
  if (!command.Argument(number, 11, &text) || text.empty()) return false;
  *out = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
  return true;
}

}  // namespace

int IsCurrentFolderTarget(const char* path) {
  const std::string open = OpenFolderDirectory();
  return IsSameFolderPath(path, open.c_str()) ? 1 : 0;
}

bool GetTransferOptions(const FolderCommand* command, HWND owner, TransferState& state, std::string* noteText,
                        std::string* summaryPath) {
  noteText->clear();
  summaryPath->clear();
  // Works on a copy of the settings. The state is written only after all values have been
  // obtained, so a cancelled dialog or a failed argument leaves it as it was.
  TransferOptionValues values;
  values.tablesMask = state.tablesMask;
  values.recordChangesInNotes = state.recordChangesInNotes;
  values.replaceDuplicates = state.replaceDuplicates;
  values.synchroniseByStamps = state.synchroniseByStamps;
  values.stampTransferredEntries = state.stampTransferredEntries;
  if (command) {
    // Arguments 6 to 10 switch the related tables, 11 is the note, 12 to 15 the
    // options, 16 the summary file; an argument not given keeps the user's setting.
    constexpr uint32_t kArgumentBits[] = {kTransferFieldValues, kTransferDocuments, kTransferNotes,
                                          kTransferAppointments, kTransferTasks};
    for (int i = 0; i < 5; ++i) {
      int32_t on = 0;
      if (NumberArgument(*command, 6 + i, &on))
        values.tablesMask = on ? values.tablesMask | kArgumentBits[i] : values.tablesMask & ~kArgumentBits[i];
    }
    if (!command->Argument(11, kNoteTextMax, &values.noteText)) return false;
    // The order must match arguments 12 to 15, because the loop pairs them by index alone.
    int32_t* options[] = {&values.recordChangesInNotes, &values.replaceDuplicates, &values.synchroniseByStamps,
                          &values.stampTransferredEntries};
    for (int i = 0; i < 4; ++i) NumberArgument(*command, 12 + i, options[i]);
    if (!command->Argument(16, kFilePathSize - 1, summaryPath)) return false;
  } else if (!(state.newTarget ? RunNewFolderOptionsDialog(owner, &values) : RunDirectOptionsDialog(owner, &values))) {
    return false;
  }
  *noteText = values.noteText;
  state.noteTextSet = !values.noteText.empty();
  // Bits outside the known tables are dropped. The next three options are reduced to yes or no,
  // while the stamping option keeps its number: a 2 stays 2 here.
  state.tablesMask = values.tablesMask & kTransferAllTables;
  state.recordChangesInNotes = values.recordChangesInNotes != 0;
  state.replaceDuplicates = values.replaceDuplicates != 0;
  state.synchroniseByStamps = values.synchroniseByStamps != 0;
  state.stampTransferredEntries = values.stampTransferredEntries;
  return true;
}

// Returns -1 on every path, so the result does not tell whether anything was copied.
int TransferEntriesCallback(const FolderCommand* command, HWND parent, int temporary, const char* destination,
                            void* arguments) {
  auto* request = static_cast<EntryTransferRequest*>(arguments);
  if (!request || (request->entries.empty() && request->tasksWithoutEntry.empty() &&
                   request->appointmentsWithoutEntry.empty()))
    return -1;
  const int mode = temporary ? kTransferByMail : kTransferToFolder;
  TransferState state;
  // Points at a local variable, so every return after this line has to reset it first.
  CurrentTransfer = &state;
  TransferKeyMap().Clear();
  char targetUser[kUserNameSize + 1] = {};
  // Nothing else has been set up when this fails, which is why the early return only resets the
  // pointer.
  if (RecordTransfer(command, parent, destination, targetUser, state, mode) != 0) {
    CurrentTransfer = nullptr;
    return -1;
  }
  LoadGroupTable(kTargetGroupTable, kTargetUsersSlot, targetUser);
  SetOwnerMode(kOwnerModeTargetUser, targetUser, destination, 0, 0);
  std::string note, summary;
  // A refusal does not return at once: the group table and the opened transfer still have to be
  // closed below.
  const bool confirmed = GetTransferOptions(command, parent, state, &note, &summary);
  if (confirmed && state.newTarget) {
    // The new-folder route takes the whole request, including the items without an entry. The
    // direct route takes only the entries, and those items are copied separately if their table is
    // switched on.
    TransferIntoNewFolder(command ? HWND() : parent, note.c_str(), *request, targetUser);
  } else if (confirmed) {
    TransferEntriesDirect(command ? HWND() : parent, note.c_str(), request->entries, targetUser);
    if (state.tablesMask & kTransferTasks)
      for (int32_t position : request->tasksWithoutEntry) CopyTaskWithoutEntry(targetUser, position);
    if (state.tablesMask & kTransferAppointments)
      for (int32_t position : request->appointmentsWithoutEntry) CopyAppointmentWithoutEntry(targetUser, position);
  }
  ClearGroupTable(kTargetGroupTable);
  FinishRecordTransfer(parent, command, targetUser, state, confirmed, summary, mode);
  TransferKeyMap().Clear();
  CurrentTransfer = nullptr;
  // Mailing comes after the transfer has been finished, so that the folder is complete when it is
  // packed.
  if (confirmed && temporary) MailTransferFolder(parent, destination, kEntriesMailText);
  return -1;
}

EntryTransferRequest MarkedEntriesOfList(HWND list, int listKind) {
  EntryTransferRequest request;
  request.listKind = listKind;
  // Each successful push needs the pop at the end, even if binding the list fails; only a failed
  // push may return early.
  if (!PushItemList()) return request;
  if (BindListWindowList(list)) {
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
      if (!(node->flags & kItemMarked) || !node->data) continue;
      if (listKind == kTransferFromHotlist) {
        const auto* item = static_cast<const HotlistItem*>(node->data);
        // An item with an entry brings in that whole entry, under contact 0, and its own position
        // is not kept. Only items without one are passed on by position, and marker rows are
        // skipped.
        if (item->entryId[0]) {
          request.entries.push_back(MakeEntryKey(FieldText(item->entryId).c_str(), 0));
        } else if (item->kind == kHotlistAppointmentKind) {
          request.appointmentsWithoutEntry.push_back(item->position);
        } else if (item->kind != kHotlistMarkerKind) {
          request.tasksWithoutEntry.push_back(item->position);
        }
        continue;
      }
      const RowIdText id = RowEntryId(node->data);
      // Every row gives contact 0, so two marked contacts of E1 put the key E1/0 into the request
      // twice.
      if (id && id[0]) request.entries.push_back(MakeEntryKey(FieldText(id, 24).c_str(), 0));
    }
  }
  PopItemList();
  return request;
}

int TransferMarkedEntries(const FolderCommand* command, HWND owner, HWND list, int listKind) {
  EntryTransferRequest request = MarkedEntriesOfList(list, listKind);
  // With nothing marked the driver is not started, and the user is not asked for a destination.
  if (request.entries.empty() && request.tasksWithoutEntry.empty() && request.appointmentsWithoutEntry.empty())
    return 0;
  return TransferDriver(command, owner, &IsCurrentFolderTarget, &TransferEntriesCallback, &request);
}

void OnAddressBookTransferEvent(int code, HWND list, ItemNode*, std::intptr_t, std::intptr_t) {
  // Other events of the list arrive here too and must not start a transfer.
  if (code != 0x1000) return;
  HWND owner = GetParent(list);
  TransferMarkedEntries(nullptr, owner, list, kTransferFromAddressBook);
}

void OnHotlistTransferEvent(HWND list) {
  TransferMarkedEntries(nullptr, GetParent(list), list, kTransferFromHotlist);
}
