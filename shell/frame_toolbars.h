#pragma once
// The main frame's tool bars, put in through the shell's seams: made with the
// frame, restored from the user's profile at start, saved when it closes, and
// the Toolbars menu's items that show and hide them.

#include <cstdint>
#include <string>
#include <vector>

#include "toolbars/bar_profile.h"

class AppProfile;
class CCrvToolBar;
class CMainFrame;
class FrameBars;
class ToolbarsDialog;

// The application's profile (its registry key) as the bars and the status bar
// read and write their settings.
class AppBarProfile : public BarProfile {
 public:
  explicit AppBarProfile(AppProfile& profile) : profile_(profile) {}
  std::string GetString(const std::string& section, const std::string& entry,
                        const std::string& defaultText) const override;
  int32_t GetInt(const std::string& section, const std::string& entry, int32_t defaultValue) const override;
  void WriteString(const std::string& section, const std::string& entry, const std::string& text) override;
  void WriteInt(const std::string& section, const std::string& entry, int32_t value) override;
  std::vector<std::string> SubSections(const std::string& section) const override;
  void DeleteSection(const std::string& section) override;

 private:
  AppProfile& profile_;
};

void InstallFrameToolbars();
// The Toolbars dialog over a frame's bars and its status bar: the records filled
// from them, and after OK the changed ones given back, the bars' state saved.
// True when anything changed.
void FillFrameToolbarsDialog(CMainFrame& frame, ToolbarsDialog& dialog);
bool ApplyFrameToolbarsDialog(CMainFrame& frame, const ToolbarsDialog& dialog);
// The bars of a frame; null before they were made (or where a test made none).
FrameBars* FrameBarsOf(CMainFrame& frame);
// The icon bar shows the window buttons of the program's split mode as it is now.
void FollowSplitMode(CMainFrame& frame);
// The frame knows a bar by its id: its Toolbars menu item shows and hides it and
// is checked while it shows.
void MapBarToggle(CMainFrame& frame, FrameBars& bars, CCrvToolBar& bar);
