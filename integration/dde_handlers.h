#pragma once
// The handlers of the command table's rows, each of the DdeCommandHandler form.

#include "integration/dde_commands.h"

#define CRV_DDE_HANDLER(name) \
  int name(int row, DdeConversation& conversation, HWND client, const DdeArguments& args, \
           uint16_t& status)

// Lists, windows and program state.
CRV_DDE_HANDLER(ExecuteScrollListCommand);
CRV_DDE_HANDLER(ExecuteSearchCommand);
CRV_DDE_HANDLER(ExecuteMarkCommand);
CRV_DDE_HANDLER(ExecuteRefreshOtherWindowsCommand);
CRV_DDE_HANDLER(ExecuteSetCategoryDelimiterCommand);
CRV_DDE_HANDLER(ExecuteActivateWindowCommand);
CRV_DDE_HANDLER(ExecuteShowMainWindowCommand);
CRV_DDE_HANDLER(ExecuteSetNotifyWindowCommand);
CRV_DDE_HANDLER(ExecuteSetAlarmCommand);
CRV_DDE_HANDLER(ExecuteSetCloseAlertCommand);
CRV_DDE_HANDLER(ExecuteSetListColumnsCommand);
CRV_DDE_HANDLER(ExecuteSortOnColumnCommand);
CRV_DDE_HANDLER(ExecuteShowListBuildCommand);
CRV_DDE_HANDLER(ExecuteMakeMarkedListActiveCommand);

// Entry fields and pending changes.
CRV_DDE_HANDLER(ExecuteUpdateCommand);
CRV_DDE_HANDLER(ExecuteSetUpdateModeCommand);
CRV_DDE_HANDLER(ExecuteInsertNoteFromClipboardCommand);

// Folders, new records and work handed to other subsystems.
CRV_DDE_HANDLER(ExecuteOpenDatabaseCommand);
CRV_DDE_HANDLER(ExecuteCloseDatabaseCommand);
CRV_DDE_HANDLER(ExecuteInitAndCreateRecordCommand);
CRV_DDE_HANDLER(ExecuteTransferCommand);
// Dialling for the conversation's entry: the main frame is asked (message 1086).
CRV_DDE_HANDLER(ExecuteDialCommand);
CRV_DDE_HANDLER(ExecuteInsertAppointmentCommand);  // rows 19 and 20
CRV_DDE_HANDLER(ExecuteCategoryCommand);           // rows 21 and 22
CRV_DDE_HANDLER(ExecuteStartTemplateCommand);
CRV_DDE_HANDLER(ExecuteStartDocumentCommand);
CRV_DDE_HANDLER(ExecuteRunMacroCommand);
CRV_DDE_HANDLER(ExecuteCatalogListCommand);
CRV_DDE_HANDLER(ExecuteCreateListToFileCommand);
CRV_DDE_HANDLER(ExecuteInsertOleDocumentCommand);

#undef CRV_DDE_HANDLER

