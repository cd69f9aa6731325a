#include "shell/frame_toolbars.h"

#include "core/event_sounds.h"
#include "core/programs.h"
#include "core/text_store.h"
#include "shell/app_profile.h"
#include "shell/command_permission.h"
#include "shell/main_app.h"
#include "shell/main_frame.h"
#include "shell/shell_seams.h"
#include "toolbars/bar_profile.h"
#include "toolbars/frame_bars.h"

#include <algorithm>

namespace {

// The application's profile as the bars read and write it.
class AppBarProfile : public BarProfile {
 public:
  explicit AppBarProfile(AppProfile& profile) : profile_(profile) {}
  std::string GetString(const std::string& section, const std::string& entry,
                        const std::string& defaultText) const override {
    return profile_.GetString(section.c_str(), entry.c_str(), defaultText.c_str());
  }
  int32_t GetInt(const std::string& section, const std::string& entry, int32_t defaultValue) const override {
    return profile_.GetInt(section.c_str(), entry.c_str(), defaultValue);
  }
  void WriteString(const std::string& section, const std::string& entry, const std::string& text) override {
    profile_.WriteString(section.c_str(), entry.c_str(), text.c_str());
  }
  void WriteInt(const std::string& section, const std::string& entry, int32_t value) override {
    profile_.WriteInt(section.c_str(), entry.c_str(), value);
  }

 private:
  AppProfile& profile_;
};

// Owns a frame's bars for the frame's life; found among the frame's children by
// its name.
constexpr const char* kHolderName = "crvFrameBars";
class FrameBarsHolder : public QObject {
 public:
  explicit FrameBarsHolder(CMainFrame& frame) : QObject(&frame), bars(frame) { setObjectName(kHolderName); }
  FrameBars bars;
};

// The texts the bars name by number, all of them the program's own.
constexpr int kBarTexts[] = {34213, 34215, 34218, 34497};

bool IsStandardBarCommand(unsigned command) {
  for (const int set : {360, 226}) {
    const auto& commands = StandardBarCommands(set);
    if (std::find(commands.begin(), commands.end(), command) != commands.end()) return true;
  }
  return false;
}

std::string ProgramText(int number) { return GetText(number); }

std::string BarStateSection(const char* section) { return section && section[0] ? section : "Toolbars"; }

void MapBarToggles(CMainFrame& frame, FrameBars& bars) {
  for (CCrvToolBar* bar : bars.AllBars()) {
    const unsigned id = bar->BarId();
    frame.AddBar(static_cast<int>(id), bar);
    frame.MapCommand(id, [&bars, id] { bars.OnBarToggle(id); });
    frame.MapUpdate(id, [&bars, id](CCmdUI* ui) {
      ui->Enable(true);
      ui->SetCheck(bars.IsBarShown(id) ? 1 : 0);
    });
  }
}

}  // namespace

FrameBars* FrameBarsOf(CMainFrame& frame) {
  auto* holder = frame.findChild<QObject*>(kHolderName, Qt::FindDirectChildrenOnly);
  return holder ? &static_cast<FrameBarsHolder*>(holder)->bars : nullptr;
}

void InstallFrameToolbars() {
  ToolbarSeams& seams = GetToolbarSeams();
  seams.commandAllowed = [](unsigned command) {
    if (!HasPermissionRule(command)) return -1;
    return CommandPermission(command, CurrentCommandState()).allowed ? 1 : 0;
  };
  seams.refuse = [] { PlayEventSound(kSoundActionNotAllowed); };
  seams.openWithShell = [](const std::string& target) { return OpenWithShell(target.c_str()); };
  seams.text = [](int number) {
    return std::find(std::begin(kBarTexts), std::end(kBarTexts), number) != std::end(kBarTexts) ? ProgramText(number)
                                                                                              : std::string();
  };
  seams.commandText = [](unsigned command) {
    return IsStandardBarCommand(command) ? ProgramText(static_cast<int>(command)) : std::string();
  };

  auto createBars = Seams().createBars;
  Seams().createBars = [createBars](CMainFrame& frame) {
    if (createBars && !createBars(frame)) return false;
    // Installed twice, the seams still make one set of bars; bars that an earlier
    // seam made (a test's own) stay the frame's.
    if (FrameBarsOf(frame) || frame.Bar(static_cast<int>(kStandardBarId))) return true;
    auto* holder = new FrameBarsHolder(frame);
    const MemoryBarProfile none;
    const std::string section = "Toolbars";
    bool made = false;
    if (TheApp) {
      const AppBarProfile profile(TheApp->Profile());
      made = holder->bars.CreateToolbars(profile, section);
    } else {
      made = holder->bars.CreateToolbars(none, section);
    }
    if (!made) return false;
    MapBarToggles(frame, holder->bars);
    PhoneLogBar* standard = holder->bars.Standard();
    standard->userMayUseWordProcessor = [] { return true; };
    standard->postCommand = [&frame](unsigned command) {
      PostMessage(HWND(&frame), WM_COMMAND, static_cast<WPARAM>(command), 0);
    };
    return true;
  };
  auto restoreBarState = Seams().restoreBarState;
  Seams().restoreBarState = [restoreBarState](CMainFrame& frame, const char* section) {
    if (restoreBarState) restoreBarState(frame, section);
    FrameBars* bars = FrameBarsOf(frame);
    if (!bars) return;
    if (TheApp) {
      const AppBarProfile profile(TheApp->Profile());
      bars->LoadToolbarState(profile, BarStateSection(section));
    } else {
      bars->LoadToolbarState(MemoryBarProfile(), BarStateSection(section));
    }
  };
  auto saveBars = Seams().saveBars;
  Seams().saveBars = [saveBars](CMainFrame& frame) {
    if (saveBars) saveBars(frame);
    FrameBars* bars = FrameBarsOf(frame);
    if (!bars || !TheApp) return;
    AppBarProfile profile(TheApp->Profile());
    bars->SaveToolbarState(profile, "Toolbars");
    bars->ShowBarsAsWanted(true);
  };
}
