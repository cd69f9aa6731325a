#pragma once
// The label sheets the Labels page offers: type 0 is the user's own sheet, types
// 1 to 24 are predefined by texts of the string module (a name, and a definition
// of the page's margins and the sheet's measures). Types 1 to 8 are continuous
// labels, printed from the device's origin on a custom paper one label high.

#include <cstdint>
#include <string>
#include <vector>

#include "data/user_file_record.h"
#include "platform/ui/window_handle.h"

inline constexpr int kLabelTypeNameText = 228;        // type n: text 228 + n
inline constexpr int kLabelTypeDefinitionText = 253;  // type n: text 253 + n
inline constexpr int kLastLabelType = 24;
inline constexpr int kLastContinuousLabelType = 8;

// A definition text: "left, right, top, bottom, across, down, top, left, height,
// width, gap"; the page's margins and the five measures in inches, the measures
// kept in hundredths.
struct LabelTypeDefinition {
  double pageLeft = 0, pageRight = 0, pageTop = 0, pageBottom = 0;
  std::int16_t across = 0, down = 0;
  std::int16_t top = 0, left = 0, height = 0, width = 0, gap = 0;
};
// False for an empty text, and for one that is not eleven numbers in range: such
// a type leaves the sheet to the user.
bool ParseLabelTypeDefinition(const std::string& text, LabelTypeDefinition* out);
// The type's definition from the string module; false when it has none.
bool LabelTypeDefinitionOf(int type, LabelTypeDefinition* out);

struct LabelTypeChoice {
  int type;
  std::string name;
};
// The types whose name text is not empty, in type order.
std::vector<LabelTypeChoice> OfferedLabelTypes();

// What choosing a type did to the labels' setting and the sheet.
struct LabelTypeEffect {
  bool defined = false;      // the margins come from the definition (shown read-only, in inches)
  bool customPaper = false;  // the custom paper was chosen for a continuous type
  LabelTypeDefinition definition;
};
// Stores the type in the setting; for a defined type the sheet's measures (unit
// inches) and, for a continuous type on a printer that takes a custom paper, that
// paper one label high and wide enough for every label across.
LabelTypeEffect ApplyLabelType(int type, bool printerTakesCustomPaper, PrinterSetting& labels,
                               LabelSheetSettings& sheet);

// The label layout screen (229): labels across and down and the five measures of
// the sheet as texts, in inches or centimetres. The user's own sheet (type 0)
// shows its stored unit and may be changed; a predefined sheet shows its
// measures in the page's unit and is read-only.
inline constexpr int kLabelLayoutScreen = 229;
struct LabelLayoutFields {
  std::string across, down;
  std::string measures[5];  // top, left, height, width, gap
  bool centimetres = false;
  bool readOnly = false;
};
LabelLayoutFields LoadLabelLayout(const LabelSheetSettings& sheet, int type, bool pageCentimetres);
// The measures in the other unit; nothing when they already show it.
void ConvertLabelLayoutUnits(LabelLayoutFields& fields, bool toCentimetres);
// Stores labels across and down, and for the user's own sheet the measures and
// their unit. False, and nothing stored, when a text is no number in range.
bool SaveLabelLayout(const LabelLayoutFields& fields, int type, LabelSheetSettings& sheet);
// The screen over a sheet of the type the Labels page shows: nonzero after OK.
int RunLabelLayoutDialog(HWND owner, LabelSheetSettings& sheet, int type, bool pageCentimetres);
