#pragma once
// The link to the outside paper-planner program. The program writes an export into
// the planner's folder (planner_export_files.h), files the user alone may read,
// connects to the planner's service (a local socket named by a setting, "BCLW" by
// default, in the user's private runtime folder and answered only by a process of
// the user's own; the planner's helper program "BCLWDDE" in its folder is started
// when nothing answers, and waited for up to 10 seconds), sends the command that
// names the export and, once the planner answered it, the command that picks the
// planner's task: "7011" for contacts, "7014" for a calendar. The planner answers
// each command with one line. When the second answer arrives the link ends,
// deletes the export files (they hold contact data) and brings the program's
// window to the front. One link at a time.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "integration/planner_export_files.h"
#include "platform/ui/window_handle.h"

// States of the link.
inline constexpr int kPlannerIdle = 0;
inline constexpr int kPlannerTaskSent = 1;
inline constexpr int kPlannerLaunchSent = 3;

struct PlannerLinkStatus {
  int state = kPlannerIdle;
  int mode = 0;  // 1 contacts, 2 calendar
  std::string baseName;
  uint32_t pending = 0;  // the command whose answer the link waits for
};
const PlannerLinkStatus& GetPlannerLinkStatus();

// The planner's folder: "Directory" of section "BCL" of the planner's settings
// file, with a closing separator when not empty.
std::string GetPlannerDirectory();
// The name of the planner's service: "Service" of section "BCL" of the planner's
// settings file ("BCLW" when none, or when it is not a plain name); tests put
// their own (empty: the setting again).
std::string GetPlannerServiceName();
void SetPlannerServiceName(const std::string& name);
// The dictionary resource "bclDICFile" (type 300) of the resource module.
std::vector<uint8_t> PlannerDictionaryResource();

// Starts a contact export of the entries (id, contact) with the chosen field names,
// or a calendar export of the items. 0 always; the user is told what failed.
int StartPlannerContactExport(HWND owner, const std::vector<std::pair<std::string, uint16_t>>& entries,
                              const std::vector<std::string>& fieldNames, const std::string& title);
int StartPlannerCalendarExport(HWND owner, const std::vector<PlannerCalendarItem>& items);
// The contact export the planner set-up (dialog 283) starts: the marked entries
// of the Address Book list, or when none is marked all its entries or the current
// one as the user answers the print-scope question; without an Address Book list
// the selected entry of the active data window.
int StartPlannerExportOfChosenEntries(HWND owner, const std::vector<std::string>& fieldNames);
int StartPlannerExportOfSelectedEntry(HWND owner, const std::vector<std::string>& fieldNames);

// The answer of a command: the tag 3550 and the command's id, as the link's
// completion message carries them. Stale or foreign answers change nothing.
inline constexpr uint32_t kPlannerCompletionTag = 3550;
void StepPlannerLink(HWND mainWindow, uint32_t tag, uint32_t transaction);
// Ends a running link (the main window closes): its connection goes, and the
// export files with it.
void EndPlannerLink();
