/*
 * Moves a few user settings and one dialog position between the caller's variables and the
 * registry, in a direction chosen by the read flag. The sub-key and value names come from the text
 * store, so changing those texts changes where the values are found. The layout option is also
 * passed on to the menu check function, if one is installed.
 */
#include "core/desktop_settings.h"

#include "core/main_frame_seams.h"
#include "core/registry_access.h"
#include "core/text_store.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <array>
#include <string>

namespace {

constexpr int kSettingsSubKeyText = 906;
constexpr std::array<int, 5> kSettingTexts = {975, 976, 2009, 2010, 2011};
constexpr int kOptionText = 2306;
constexpr int kPositionXText = 2342;
constexpr int kPositionYText = 2343;

std::function<void(int, bool)> g_menuCheck;

void Transfer(bool read, const std::string& subKey, int valueText, std::int32_t* value) {
  if (!value) return;
  const std::string name = GetText(valueText);
  if (read)
    *value = ReadRegistryDword(kUserScope, subKey.c_str(), name.c_str(), 1);
  else
    WriteRegistryDword(kUserScope, subKey.c_str(), name.c_str(), *value);
}

}  // namespace

void SetMainMenuCheckSeam(std::function<void(int command, bool checked)> seam) {
  g_menuCheck = std::move(seam);
}

bool IsMainMenuCheckSeamInstalled() { return bool(g_menuCheck); }

void TransferDesktopSettings(bool read, std::int32_t* setting1, std::int32_t* setting2,
                             std::int32_t* setting3, std::int32_t* setting4,
                             std::int32_t* setting5, std::int32_t* option) {
  const std::string subKey = GetText(kSettingsSubKeyText);
  const std::array<std::int32_t*, 5> settings = {setting1, setting2, setting3, setting4, setting5};
  for (size_t i = 0; i < settings.size(); ++i) Transfer(read, subKey, kSettingTexts[i], settings[i]);
  // Without an option the menu check mark stays as it was.
  if (!option) return;
  if (read) {
    Transfer(true, subKey, kOptionText, option);
  } else {
    // Normalised in a local, so 5 is stored as 1 while the caller's variable keeps its 5.
    std::int32_t stored = *option != 0;
    Transfer(false, subKey, kOptionText, &stored);
  }
  // After a read this is the value just loaded, after a write the caller's own.
  if (g_menuCheck) g_menuCheck(kLayoutSavingCommand, *option != 0);
}

void RememberDialogPosition(HWND window, bool read, int kind, std::int32_t* x, std::int32_t* y) {
  if (kind != kIconBarDialogKind) return;
  const std::string subKey = GetText(kSettingsSubKeyText);
  const std::string xName = GetText(kPositionXText);
  const std::string yName = GetText(kPositionYText);
  if (read) {
    std::int32_t px = ReadRegistryDword(kUserScope, subKey.c_str(), xName.c_str(), 0);
    std::int32_t py = ReadRegistryDword(kUserScope, subKey.c_str(), yName.c_str(), 0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      // One coordinate beyond the primary screen resets both, so the pair stays together.
      const QSize size = screen->geometry().size();
      if (px > size.width() || py > size.height()) px = py = 0;
    }
    if (x) *x = px;
    if (y) *y = py;
    return;
  }
  QWidget* widget = window.widget();
  if (!widget) return;
  if (QWidget* frame = GetMainFrameWindow().widget(); frame && frame->isMinimized()) return;
  // A child's pos() is already relative to its parent. A window's frame corner is in screen
  // coordinates and is converted below when it has a parent.
  QPoint corner = widget->isWindow() ? widget->frameGeometry().topLeft() : widget->pos();
  if (widget->isWindow() && widget->parentWidget())
    corner = widget->parentWidget()->mapFromGlobal(corner);
  WriteRegistryDword(kUserScope, subKey.c_str(), xName.c_str(), corner.x());
  WriteRegistryDword(kUserScope, subKey.c_str(), yName.c_str(), corner.y());
}
