/*
 * Registers the hooks of the record modules, and opens and closes the fixed files that have
 * creation parameters so that missing ones can be made. InstallRecordModules changes sets that are
 * already registered instead of building them from nothing, so what GetRecordModuleHooks returns
 * beforehand still counts. It has to run before CreateMissingDataFiles, because default records
 * are added by after-create hooks that it installs.
 */
#include "data/record_module_setup.h"

#include "data/appointment_records.h"
#include "data/creation_parameters.h"
#include "data/document_records.h"
#include "data/extended_get.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/income_expense_records.h"
#include "data/note_records.h"
#include "data/opportunity_records.h"
#include "data/record_calls.h"
#include "data/record_modules.h"
#include "data/sales_process_records.h"
#include "data/saved_lists.h"
#include "data/task_records.h"
#include "data/user_file_record.h"

namespace {

// Works on a local copy, so nothing takes effect until the caller passes the result to
// SetRecordModuleHooks. The create, postOpen and conflict hooks come through unchanged, while a
// null argument clears the hook it stands for.
RecordModuleHooks Hooks(DataFileNumber file, PreOpenHook preOpen, CloseHook close,
                        PostReadHook postRead, PreWriteHook preWrite) {
  RecordModuleHooks hooks = GetRecordModuleHooks(file);
  hooks.preOpen = preOpen;
  hooks.close = close;
  hooks.postRead = postRead;
  hooks.preWrite = preWrite;
  return hooks;
}

// The result of AddDefaultDocuments is passed on, so a failure to add them reaches whoever runs
// the after-create hook.
int AfterDocumentsCreated(DataFileNumber file, FileTable& table) {
  return StandardDocumentsEnabled ? AddDefaultDocuments(file, table) : 0;
}

}  // namespace

void InstallRecordModules() {
  // The two income and expense files share their open and close hooks and differ only in the
  // pre-write hook.
  SetRecordModuleHooks(kIncomeExpenseFile,
                       Hooks(kIncomeExpenseFile, IncomeExpensePreOpenHook, IncomeExpenseCloseHook,
                             nullptr, IncomeExpensePreWriteHook));
  SetRecordModuleHooks(kIncomeExpenseTotalFile,
                       Hooks(kIncomeExpenseTotalFile, IncomeExpensePreOpenHook,
                             IncomeExpenseCloseHook, nullptr, IncomeExpenseTotalPreWriteHook));
  SetRecordModuleHooks(kFieldValueFile,
                       Hooks(kFieldValueFile, FieldValuePreOpenHook, FieldValueCloseHook,
                             FieldValuePostReadHook, FieldValuePreWriteHook));
  SetRecordModuleHooks(kTaskFile, Hooks(kTaskFile, TaskPreOpenHook, TaskCloseHook,
                                        TaskPostReadHook, TaskPreWriteHook));
  SetRecordModuleHooks(kDocumentFile,
                       Hooks(kDocumentFile, DocumentPreOpenHook, DocumentCloseHook,
                             DocumentPostReadHook, DocumentPreWriteHook));
  SetRecordModuleHooks(kNoteFile, Hooks(kNoteFile, NotePreOpenHook, NoteCloseHook,
                                        NotePostReadHook, NotePreWriteHook));
  SetRecordModuleHooks(kAppointmentFile,
                       Hooks(kAppointmentFile, AppointmentPreOpenHook, AppointmentCloseHook,
                             AppointmentPostReadHook, AppointmentPreWriteHook));
  // Files 8 and 11 pass a null post-read hook, which also removes one registered before.
  SetRecordModuleHooks(8, Hooks(8, SavedListPreOpenHook, SavedListCloseHook, nullptr,
                                SavedListPreWriteHook));
  SetRecordModuleHooks(11, Hooks(11, SavedDefinitionPreOpenHook, SavedDefinitionCloseHook,
                                 nullptr, SavedDefinitionPreWriteHook));
  RecordModuleHooks definitions =
      Hooks(kDefinitionFile, DefinitionPreOpenHook, DefinitionCloseHook, DefinitionPostReadHook,
            DefinitionPreWriteHook);
  // Hooks leaves postOpen as it was registered, so this one is set on the copy before the copy is
  // registered.
  definitions.postOpen = DefinitionPostOpenHook;
  SetRecordModuleHooks(kDefinitionFile, definitions);

  SetRecordModuleHooks(kSalesTeamFile, Hooks(kSalesTeamFile, WorkBufferPreOpenHook,
                                             WorkBufferCloseHook, nullptr, nullptr));
  SetRecordModuleHooks(kOpportunityFile,
                       Hooks(kOpportunityFile, WorkBufferPreOpenHook, WorkBufferCloseHook,
                             OpportunityPostReadHook, OpportunityPreWriteHook));
  SetRecordModuleHooks(kOpportunityLinkFile,
                       Hooks(kOpportunityLinkFile, WorkBufferPreOpenHook, WorkBufferCloseHook,
                             OpportunityLinkPostReadHook, OpportunityLinkPreWriteHook));
  for (DataFileNumber file = kStepFile; file <= kOpportunityOptionFile; ++file) {
    // This file was registered above with read and write hooks of its own; without the skip the
    // loop would replace them with the setup hooks.
    if (file == kOpportunityLinkFile) continue;
    SetRecordModuleHooks(file, Hooks(file, WorkBufferPreOpenHook, WorkBufferCloseHook,
                                     SetupPostReadHook, SetupPreWriteHook));
  }

  // After-create hooks are registered by separate calls, so replacing a file's hook set does not
  // go through them.
  SetAfterCreateHook(kDocumentFile, AfterDocumentsCreated);
  SetAfterCreateHook(kFactorRoleFile, AddDefaultFactorRecords);
  InstallEntryLockSeam();
}

int CreateMissingDataFiles(FileTable& table) {
  int failure = 0;
  for (DataFileNumber file = 0; file < kFixedFileCount; ++file) {
    // A file without creation parameters could not be made, so it is not opened at all.
    if (!GetCreationParameters(file)) continue;
    // The users file is protected by the installation's owner name.
    const char* owner = file == kUsersFile ? GetUsersFileOwnerName() : "";
    int status = OpenDataFile(file, rm::kOpenNormal, owner, 0, table, 0);
    // Closed at once, because the open serves only to have the file made; a failed open has
    // nothing to close.
    if (status == 0) CloseDataFile(file, table);
    else if (!failure) failure = status;
  }
  // The first failure is returned, but later files are still tried: statuses 0, 25, 0, 18 give 25.
  // The result is 0 when every open succeeded.
  return failure;
}
