/*
 * Holds the logic of a bar's settings record: its defaults, its comparison with another record,
 * and the conversions between size codes, pixels and texts. The size code is the leading value and
 * buttonPixels is derived from it through GetButtonPixels, so both have to change together.
 * SetButtonsSize does this for a custom bar and redraws its buttons in the same step.
 */
#include "toolbars/toolbar_info.h"

#include <cctype>

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The constructor calls this too. During construction the call reaches this version even for a
// derived record, so a derived class has to set its own added fields itself.
void CToolbarInfo::Reset() {
  name.clear();
  barId = 0;
  visible = tooltips = sizeCode = buttonPixels = 0;
  docked = 1;
  inWindow = showTitle = animation = changed = nameChangeable = custom = 0;
  sizeChangeable = placementChangeable = tooltipsChangeable = 1;
  backgroundColourEnabled = 0;
  backgroundColour = 0;
  buttons.clear();
}

int CToolbarInfo::SetButtonsSize(int newSizeCode) {
  // Works on a copy, so that a button without a picture halfway through the list leaves buttons,
  // sizeCode and buttonPixels as they were.
  std::vector<CustomButton> resized = buttons;
  for (CustomButton& button : resized) {
    button.SetSizeCode(newSizeCode);
    if (!button.BuildBitmap(false) && !button.BuildBitmap(true)) return 0;
  }
  buttons = std::move(resized);
  sizeCode = newSizeCode;
  buttonPixels = GetButtonPixels(newSizeCode);
  return 1;
}

// The buttons are not compared: two records that differ in them alone give 0.
int CToolbarInfo::Differs(const CToolbarInfo& o) const {
  return name != o.name || barId != o.barId || visible != o.visible || tooltips != o.tooltips ||
                 sizeCode != o.sizeCode || buttonPixels != o.buttonPixels || docked != o.docked ||
                 inWindow != o.inWindow || showTitle != o.showTitle || animation != o.animation ||
                 changed != o.changed || nameChangeable != o.nameChangeable || custom != o.custom ||
                 sizeChangeable != o.sizeChangeable || placementChangeable != o.placementChangeable ||
                 tooltipsChangeable != o.tooltipsChangeable ||
                 backgroundColourEnabled != o.backgroundColourEnabled || backgroundColour != o.backgroundColour
             ? 1
             : 0;
}

std::string CToolbarInfo::SizeText(int sizeCode) {
  switch (sizeCode) {
    case kSizeStandard: return kSizeStandardText;
    case kSizeLarge: return kSizeLargeText;
    case kSizeExtraLarge: return kSizeExtraLargeText;
    default: return kSizeUnknownText;
  }
}

int CToolbarInfo::SizeFromText(const std::string& text) {
  if (SameTextIgnoringCase(text, kSizeStandardText)) return kSizeStandard;
  if (SameTextIgnoringCase(text, kSizeExtraLargeText)) return kSizeExtraLarge;
  return kSizeLarge;
}

std::string CToolbarInfo::PositionText() const { return inWindow == 1 ? "View" : "Toolbar"; }

// inWindow is tested first because it overrides docked, which may still hold 0 or 1 from an
// earlier placement.
std::string CToolbarInfo::PlacementText() const {
  if (inWindow == 1) return "In Window";
  if (docked == 0) return "Floating";
  if (docked == 1) return "Docked";
  return "Unknown Position";
}

// An unknown code gives 16, as the standard size does.
int CToolbarInfo::GetButtonPixels(int sizeCode) {
  return sizeCode == kSizeLarge ? 24 : sizeCode == kSizeExtraLarge ? 32 : 16;
}
