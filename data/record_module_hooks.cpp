/*
 * Builds the hook set of one fixed file in layers: the create hook, then the shared hooks chosen
 * by file number, then a switch that puts a file's own hooks in their place. Later layers
 * overwrite earlier ones, so the order of the steps decides the result. The set is returned by
 * value; registering it is left to the caller.
 */
#include "data/record_module_hooks.h"

#include "data/change_log.h"
#include "data/creation_parameters.h"
#include "data/entry_record.h"
#include "data/user_file_record.h"

#include "data/appointment_records.h"
#include "data/document_records.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/income_expense_records.h"
#include "data/note_records.h"
#include "data/opportunity_records.h"
#include "data/record_module_helpers.h"
#include "data/sales_process_records.h"
#include "data/saved_lists.h"
#include "data/task_records.h"

namespace {

// Overwrites all four hooks, null ones included, so a nullptr removes a shared hook given earlier.
// The create, postOpen and conflict hooks keep their values.
void Set(RecordModuleHooks& hooks, PreOpenHook preOpen, CloseHook close, PostReadHook postRead,
         PreWriteHook preWrite) {
  hooks.preOpen = preOpen;
  hooks.close = close;
  hooks.postRead = postRead;
  hooks.preWrite = preWrite;
}

}  // namespace

RecordModuleHooks BuildRecordModuleHooks(DataFileNumber file) {
  RecordModuleHooks hooks;
  if (file < 0 || file == kCalendarFile || file >= kFixedFileCount) return hooks;
  hooks.create = CreateHookFromParameters;
  // The id-counter file leaves with the create hook alone, before the glue that serves the files
  // depending on it is added.
  if (file == kIdCounterFile) return hooks;

  // What every other file starts with: the id-counter and change-log glue, the
  // record id of an insert where the file has one, the before image of locked
  // reads.
  hooks.preOpen = SharedPreOpenHook;
  hooks.close = SharedCloseHook;
  // A negative key number means the file has no record id key, so it gets no shared post-open
  // hook.
  if (RecordIdKeyNumber(file) >= 0) hooks.postOpen = SharedPostOpenHook;
  // Numbers 0, 3, 8 and 11 to 15 fail this test and start without a post-read hook. The switch can
  // still give them one, or take it from a file that passes.
  const bool postRead = file == 1 || file == 2 || (file >= 4 && file <= 7) || file == 9 ||
                        file == 10 || file >= 16;
  if (postRead) hooks.postRead = SharedPostReadHook;
  if (file != 15) hooks.preWrite = SharedPreWriteHook;

  // What a file's own record module does instead.
  switch (file) {
    case kChangeLogFile:
      // Starts again from an empty set, so none of the shared hooks, nor the create hook set
      // above, stays on the change log.
      hooks = RecordModuleHooks{};
      hooks.preOpen = ChangeLogPreOpenHook;
      hooks.close = ChangeLogCloseHook;
      hooks.create = ChangeLogCreateHook;
      hooks.postOpen = ChangeLogPostOpenHook;
      break;
    case kEntryFile:
      Set(hooks, EntryPreOpenHook, EntryCloseHook, EntryPostReadHook, EntryPreWriteHook);
      // Set does not touch postOpen or conflict, so they are assigned separately. This is the one
      // case that sets a conflict hook.
      hooks.postOpen = EntryPostOpenHook;
      hooks.conflict = EntryConflictHook;
      break;
    case kUsersFile:
      Set(hooks, UsersPreOpenHook, UsersCloseHook, UsersPostReadHook, UsersPreWriteHook);
      break;
    case kIncomeExpenseFile:
      Set(hooks, SharedPreOpenHook, SharedCloseHook, nullptr, IncomeExpensePreWriteHook);
      break;
    case kIncomeExpenseTotalFile:
      Set(hooks, SharedPreOpenHook, SharedCloseHook, nullptr, IncomeExpenseTotalPreWriteHook);
      break;
    case kFieldValueFile:
      Set(hooks, FieldValuePreOpenHook, FieldValueCloseHook, FieldValuePostReadHook,
          FieldValuePreWriteHook);
      break;
    case kTaskFile:
      Set(hooks, SharedPreOpenHook, SharedCloseHook, TaskPostReadHook, TaskPreWriteHook);
      break;
    case kDocumentFile:
      Set(hooks, DocumentPreOpenHook, DocumentCloseHook, DocumentPostReadHook,
          DocumentPreWriteHook);
      break;
    case kNoteFile:
      Set(hooks, NotePreOpenHook, WorkBufferCloseHook, NotePostReadHook, NotePreWriteHook);
      break;
    case kAppointmentFile:
      Set(hooks, SharedPreOpenHook, SharedCloseHook, AppointmentPostReadHook,
          AppointmentPreWriteHook);
      break;
    case kSavedListFile:
      Set(hooks, SavedListPreOpenHook, WorkBufferCloseHook, nullptr, SharedPreWriteHook);
      break;
    case kSavedDefinitionFile:
      Set(hooks, SharedPreOpenHook, SharedCloseHook, nullptr, SavedDefinitionPreWriteHook);
      break;
    case kDefinitionFile:
      Set(hooks, DefinitionPreOpenHook, DefinitionCloseHook, DefinitionPostReadHook,
          DefinitionPreWriteHook);
      // Replaces the shared post-open hook, if the file was given one above.
      hooks.postOpen = DefinitionPostOpenHook;
      break;
    case kSalesTeamFile:
      // Both nulls are deliberate values: reads and writes of this file run without a hook.
      Set(hooks, WorkBufferPreOpenHook, WorkBufferCloseHook, nullptr, nullptr);
      break;
    case kOpportunityFile:
      Set(hooks, WorkBufferPreOpenHook, WorkBufferCloseHook, OpportunityPostReadHook,
          OpportunityPreWriteHook);
      break;
    case kOpportunityLinkFile:
      Set(hooks, WorkBufferPreOpenHook, WorkBufferCloseHook, OpportunityLinkPostReadHook,
          OpportunityLinkPreWriteHook);
      break;
    default:
      // The remaining files of this range share one set of read and write hooks. A file in the
      // range with its own case above does not get here, and a file outside it keeps the shared
      // hooks.
      if (file >= kStepFile && file <= kOpportunityOptionFile)
        Set(hooks, WorkBufferPreOpenHook, WorkBufferCloseHook, SetupPostReadHook,
            SetupPreWriteHook);
      break;
  }
  return hooks;
}
