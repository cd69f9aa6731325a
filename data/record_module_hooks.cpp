#include "data/record_module_hooks.h"

#include "data/appointment_records.h"
#include "data/document_records.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/income_expense_records.h"
#include "data/note_records.h"
#include "data/opportunity_records.h"
#include "data/sales_process_records.h"
#include "data/saved_lists.h"
#include "data/task_records.h"

namespace {

void Set(RecordModuleHooks& hooks, PreOpenHook preOpen, CloseHook close, PostReadHook postRead,
         PreWriteHook preWrite) {
  hooks.preOpen = preOpen;
  hooks.close = close;
  hooks.postRead = postRead;
  hooks.preWrite = preWrite;
}

}  // namespace

void ApplyRecordModuleHooks(DataFileNumber file, RecordModuleHooks& hooks) {
  switch (file) {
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
      hooks.postOpen = DefinitionPostOpenHook;
      break;
    case kSalesTeamFile:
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
      if (file >= kStepFile && file <= kOpportunityOptionFile)
        Set(hooks, WorkBufferPreOpenHook, WorkBufferCloseHook, SetupPostReadHook,
            SetupPreWriteHook);
      break;
  }
}
