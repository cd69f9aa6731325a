/*
 * Keeps one callable slot for each CommandOwner, indexed by the enum value, so that commands reach
 * other subsystems without depending on them directly. SetCommandOwner fills a slot, and
 * GetCommandOwner and HasCommandOwner read it. The state sources are a second shared object, which
 * callers fill through the reference they get. ResetCommandOwners empties both, so it has to run
 * before the filling, not after.
 */
#include "shell/command_owners.h"

#include <array>

namespace {

// kCount stands last in the enum, so its value is the number of owners.
constexpr int kOwnerCount = static_cast<int>(CommandOwner::kCount);

// In the order of CommandOwner.
constexpr std::array<const char*, kOwnerCount> kOwnerNames = {
    "RunFolderBackupCommand", "ConvertOldestDatabase",  "ChooseDatabaseToConvert", "CopyFolderCommand",
    "RunImportExportCommand", "RunSetupTransferDialog", "DeleteNotesByDateRange",  "DeleteDocumentsByDateRange",
    "RunUserFieldDefinitions", "OnPrintOptions",        "RunLabelPageSetup",       "RunReportPageSetup",
    "RunInfoBox",             "ChooseListColors",       "ChooseListFont",          "ApplyListFontToAll",
    "OpenOpportunitySetup",   "OnCustomizeToolbars",    "RunUserMenuEntry",        "WorldClockDialog",
    "HolidayEditorDialog",    "OnWizards",              "TipOfTheDay",             "ActivityTimer",
    "CallList",               "ShowPhoneDialer",        "SendEmailToSelectedEntries", "ShowDdeLinkDialog",
    "MacroCommand",           "RouteDocumentCommand",   "InsertObjectForEntry",    "ShowInsertObjectDialog",
    "PasteObjectDialog",      "ShowCurrentDocument",    "ShowNotesOfCurrentEntry", "ShowEntryTaskList",
    "RunQuickPrintCommand",   "SendCommandToCalendar",  "SendCommandToHotlist",    "ShowActiveListPopupMenu",
    "RestoreWindowLayout",    "ResetWindowLayout",      "SaveLayoutAndCloseAll",   "CUserBar::RunButton",
    "RefreshWindowList",      "StartWizard",            "WizardBar::Reload",       "OpenCompanyLibrary",
};

// A function-local static is built on first use, so a slot can be filled even during static
// initialization.
std::array<CommandOwnerOperation, kOwnerCount>& Operations() {
  static std::array<CommandOwnerOperation, kOwnerCount> operations;
  return operations;
}


}  // namespace

// Replaces what the slot held; the index is not checked, so kCount must not be passed.
void SetCommandOwner(CommandOwner owner, CommandOwnerOperation operation) {
  Operations()[static_cast<size_t>(owner)] = std::move(operation);
}

const CommandOwnerOperation& GetCommandOwner(CommandOwner owner) { return Operations()[static_cast<size_t>(owner)]; }

bool HasCommandOwner(CommandOwner owner) { return static_cast<bool>(GetCommandOwner(owner)); }

// kCount, which marks a table entry without an owner, gives an empty string here instead of
// reading past the names.
const char* CommandOwnerName(CommandOwner owner) {
  const auto index = static_cast<size_t>(owner);
  return index < kOwnerNames.size() ? kOwnerNames[index] : "";
}

CommandStateSources& GetCommandStateSources() {
  static CommandStateSources sources;
  return sources;
}

// With no source filled, all four flags are false, which reads as an idle recorder holding no
// macro.
MacroRecorderState CurrentMacroRecorderState() {
  const auto& source = GetCommandStateSources().macroRecorder;
  return source ? source() : MacroRecorderState{};
}

void ResetCommandOwners() {
  for (auto& operation : Operations()) operation = nullptr;
  GetCommandStateSources() = {};
}
