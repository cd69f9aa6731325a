#pragma once
// The settings record of one bar: what the Toolbars dialog lists and edits, and
// what a bar gives and takes through GetInfo and SetInfo.

#include "toolbars/custom_button.h"

#include <cstdint>
#include <string>
#include <vector>

// Size codes of the bars' buttons.
inline constexpr int kSizeStandard = 0;    // 16 pixels
inline constexpr int kSizeLarge = 1;       // 24 pixels
inline constexpr int kSizeExtraLarge = 2;  // 32 pixels

class CToolbarInfo {
 public:
  CToolbarInfo() { Reset(); }
  virtual ~CToolbarInfo() = default;
  CToolbarInfo(const CToolbarInfo&) = default;
  CToolbarInfo& operator=(const CToolbarInfo&) = default;

  virtual void Reset();
  // 1 when any field differs (the name compared exactly).
  virtual int Differs(const CToolbarInfo& other) const;

  // The texts stored in the profile and shown in the Toolbars dialog.
  static std::string SizeText(int sizeCode);
  // "Standard" gives 0, "Extra Large" 2, any other text 1; case is ignored.
  static int SizeFromText(const std::string& text);
  std::string PositionText() const;
  std::string PlacementText() const;
  static int GetButtonPixels(int sizeCode);

  // A custom bar's buttons, copied while the dialogs edit them.
  void DeleteButtons() { buttons.clear(); }
  void CopyButtons(const std::vector<CustomButton>& from) { buttons.insert(buttons.end(), from.begin(), from.end()); }
  // Gives every button the size code; when one then has no picture at that size
  // (neither its own nor the default), nothing changes and the answer is 0.
  int SetButtonsSize(int sizeCode);

  std::string name;
  uint32_t barId = 0;
  int32_t visible = 0;
  int32_t tooltips = 0;
  int32_t sizeCode = 0;
  int32_t buttonPixels = 0;
  int32_t docked = 1;
  int32_t inWindow = 0;
  int32_t showTitle = 0;
  int32_t animation = 0;
  int32_t changed = 0;
  int32_t nameChangeable = 0;
  int32_t custom = 0;
  int32_t sizeChangeable = 1;
  int32_t placementChangeable = 1;
  int32_t tooltipsChangeable = 1;
  int32_t backgroundColourEnabled = 0;
  uint32_t backgroundColour = 0;
  std::vector<CustomButton> buttons;
};

// Texts of the settings records, as the profile stores them.
inline constexpr const char* kSizeStandardText = "Standard";
inline constexpr const char* kSizeLargeText = "Large";
inline constexpr const char* kSizeExtraLargeText = "Extra Large";
inline constexpr const char* kSizeUnknownText = "Unknown Size";

// Case-blind equality of two texts (the profile's Yes/No and size words).
bool SameTextIgnoringCase(const std::string& a, const std::string& b);
