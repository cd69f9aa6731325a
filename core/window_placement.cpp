/*
 * Reads saved window rectangles from registry texts and applies them to widgets. ReadPlacementIn
 * does the work for both reading functions: it parses the text, shifts a screen rectangle to the
 * MDI client's origin and turns the corners into height and width. A rectangle that fails its
 * tests comes out unset, which ApplyWindowPlacement takes as leaving the widget alone. The MDI
 * client comes from a source function that has to be set beforehand; without one, rectangles are
 * not shifted.
 */
#include "core/window_placement.h"

#include "core/registry_access.h"
#include "core/text_store.h"

#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace {

constexpr int kSettingsSubKeyText = 906;
constexpr int kMaxPlacementText = 79;
// Windows' "no position" of a minimised 16-bit window; such a rectangle is never
// moved relative to the MDI client.
constexpr std::int32_t kNoPosition16 = -32768;

std::function<HWND()> g_mdiClientSource;

struct Placement {
  std::int32_t show = 1;
  std::int32_t left = kPlacementUnset;
  std::int32_t top = kPlacementUnset;
  std::int32_t bottom = 0;
  std::int32_t right = 0;
  std::int32_t flag1 = 1;
  std::int32_t flag2 = 1;
  // A text that ends before its eighth number leaves this at 0 and so counts as screen
  // coordinates.
  std::int32_t client = 0;
};

// Fields in the order of the text; reading stops at the first that is no number,
// leaving it and the rest at their defaults.
void ParsePlacement(const char* text, Placement* p) {
  // Bottom comes before right in the text, so this order must not be changed to the usual one.
  std::array<std::int32_t*, 8> fields = {&p->show,   &p->left,  &p->top,   &p->bottom,
                                         &p->right,  &p->flag1, &p->flag2, &p->client};
  const char* at = text;
  for (std::int32_t* field : fields) {
    char* end = nullptr;
    const long value = std::strtol(at, &end, 10);
    // Where long has 64 bits, a number beyond 32 bits ends the reading just as a missing one does.
    if (end == at || value < INT32_MIN || value > INT32_MAX) return;
    *field = static_cast<std::int32_t>(value);
    at = end;
    while (*at == ' ') ++at;
    if (*at != ',') return;
    ++at;
  }
}

bool IsSetCoordinate(std::int32_t v) { return v != kPlacementUnset && v != kNoPosition16; }

bool ReadPlacementIn(const std::string& subKey, int valueText, std::int32_t* show,
                     std::int32_t* left, std::int32_t* top, std::int32_t* height,
                     std::int32_t* width, std::int32_t* flag1, std::int32_t* flag2) {
  Placement p;
  // Copied at once, because the next module text lookup overwrites the shared buffer.
  const std::string valueName = GetText(valueText);
  char text[kMaxPlacementText + 1];
  const bool found =
      ReadRegistryString(kUserScope, subKey.c_str(), valueName.c_str(), "", text,
                         kMaxPlacementText) > 0;
  if (found) ParsePlacement(text, &p);

  if (found && left && top && p.client == 0 && IsSetCoordinate(p.left) &&
      IsSetCoordinate(p.top) && IsSetCoordinate(p.bottom) && IsSetCoordinate(p.right)) {
    const HWND client = GetMdiClientWindow();
    if (QWidget* widget = client.widget()) {
      // With the client's origin at (100, 50), left 150, top 80, bottom 380 and right 550 become
      // 50, 30, 330 and 450. Each edge is limited by itself, so a left of 40 becomes 0 and the
      // window gets narrower rather than moving.
      const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
      p.left = std::max<std::int64_t>(0, std::int64_t{p.left} - origin.x());
      p.top = std::max<std::int64_t>(0, std::int64_t{p.top} - origin.y());
      p.bottom = std::max<std::int64_t>(1, std::int64_t{p.bottom} - origin.y());
      p.right = std::max<std::int64_t>(1, std::int64_t{p.right} - origin.x());
    }
  }

  std::int32_t h = kPlacementUnset;
  std::int32_t w = kPlacementUnset;
  // The differences are taken wide: an unset corner (INT32_MIN) would otherwise
  // overflow into a large positive size. A rectangle without area is no placement:
  // the layout writes 0,0,0,0 for a window that was not open, and a window given
  // that size could not be seen.
  const std::int64_t hh = std::int64_t{p.bottom} - p.top;
  const std::int64_t ww = std::int64_t{p.right} - p.left;
  const bool rectangle = p.left != kPlacementUnset && p.top != kPlacementUnset &&
                         p.bottom != kPlacementUnset && p.right != kPlacementUnset &&
                         hh > 0 && ww > 0 && hh <= INT32_MAX && ww <= INT32_MAX;
  if (rectangle) {
    h = static_cast<std::int32_t>(hh);
    w = static_cast<std::int32_t>(ww);
  } else {
    // Height and width are still unset here, so the whole rectangle is reported as absent, while
    // show and the flags keep what was read.
    p.left = p.top = kPlacementUnset;
  }
  if (show) *show = p.show;
  if (left) *left = p.left;
  if (top) *top = p.top;
  if (height) *height = h;
  if (width) *width = w;
  if (flag1) *flag1 = p.flag1;
  if (flag2) *flag2 = p.flag2;
  // A saved show value of 0 answers false although the out values have been filled.
  return found && p.show != 0;
}

}  // namespace

void SetMdiClientWindowSource(std::function<HWND()> source) {
  g_mdiClientSource = std::move(source);
}

HWND GetMdiClientWindow() { return g_mdiClientSource ? g_mdiClientSource() : HWND(); }

bool ReadWindowPlacement(int valueText, std::int32_t* show, std::int32_t* left,
                         std::int32_t* top, std::int32_t* height, std::int32_t* width,
                         std::int32_t* flag1, std::int32_t* flag2) {
  // The sub-key text becomes a std::string before the call, so looking up the value name inside
  // cannot overwrite it.
  return ReadPlacementIn(GetText(kSettingsSubKeyText), valueText, show, left, top, height, width,
                         flag1, flag2);
}

bool ReadPrefixedWindowPlacement(int valueText, std::int32_t* show, std::int32_t* left,
                                 std::int32_t* top, std::int32_t* height, std::int32_t* width,
                                 std::int32_t* flag1, std::int32_t* flag2, const char* prefix) {
  const std::string subKey = std::string(prefix ? prefix : "") + GetText(kSettingsSubKeyText);
  return ReadPlacementIn(subKey, valueText, show, left, top, height, width, flag1, flag2);
}

void ApplyWindowPlacement(QWidget* window, std::int32_t left, std::int32_t top,
                          std::int32_t height, std::int32_t width) {
  if (!window || left == kPlacementUnset || top == kPlacementUnset ||
      height == kPlacementUnset || width == kPlacementUnset)
    return;
  window->move(left, top);
  window->resize(width, height);
}
