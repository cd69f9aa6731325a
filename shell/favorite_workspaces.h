#pragma once
// Favourite workspaces: named snapshots of the desktop (the main window, which
// data windows are open and where, the window in front, the split mode and the
// look of every list), kept below the program key in "Favorite Workspaces", one
// sub-key per workspace. A workspace's layout and list looks are the window
// layout's own values written below the workspace's key.

#include "platform/ui/window_handle.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CMainFrame;

inline constexpr UINT kFavoriteWorkspacesDialog = 451;
inline constexpr UINT kWorkspaceNameDialog = 452;
inline constexpr UINT kFavoriteWorkspacesCommand = 10404;
inline constexpr std::size_t kWorkspaceNameLength = 100;

struct WorkspaceEntry {
  std::string keyName;
  std::string name;  // shown to the user
  std::int32_t doNotResizeFrame = 1;
  std::int32_t splitMode = 0;
};

// The registry key of a typed name: each backslash becomes '@'; while `taken`
// says a key of that name exists, 0, 1, 2 ... are appended in turn, each to the
// previous attempt (name, name0, name01 ...).
std::string MakeWorkspaceKeyName(const std::string& typed, const std::function<bool(const std::string&)>& taken);
// Whether the workspace's sub-key opens (key names ignore letter case).
bool WorkspaceKeyExists(const std::string& keyName);
// The key path below the program key that prefixes a workspace's layout and list
// values: "Favorite Workspaces\<key>\".
std::string WorkspaceLayoutPath(const std::string& keyName);

// The workspaces in registry order (a missing name reads empty, a missing
// DoNotResizeFrame 1, a missing SplitMode 0).
std::vector<WorkspaceEntry> ReadWorkspaces();
// Writes the workspace's values with the current split mode, then its layout.
void SaveWorkspace(CMainFrame& frame, const std::string& name, const std::string& keyName,
                   std::int32_t doNotResizeFrame);
// False when the workspace's sub-key does not open (nothing is deleted then).
bool DeleteWorkspace(const std::string& keyName);
void WriteWorkspaceProperties(const std::string& keyName, const std::string& name, std::int32_t doNotResizeFrame);
// Brings the split mode in line with the workspace's and restores its layout
// (the main window too unless mainWindowFlag is 1).
void UseWorkspace(CMainFrame& frame, const std::string& layoutPath, int mainWindowFlag, std::int32_t splitMode);

// Dialog 451. 1 when a workspace is to be used: its layout path and split mode.
int RunFavoriteWorkspacesDialog(CMainFrame& frame, std::string* layoutPath, std::int32_t* splitMode);
// Dialog 452 in Add (properties false) or Properties mode: the name typed, which
// must not equal (exactly) a name of `names` unless unchanged in Properties mode.
int RunWorkspaceNameDialog(HWND owner, bool properties, const std::vector<std::string>& names, std::int32_t splitMode,
                           std::string* name, std::int32_t* doNotResizeFrame);

// Command 10404: the dialog with layout saving held on, then the chosen workspace.
int RunFavoriteWorkspacesCommand(CMainFrame& frame);
