/*
 * Turns label type texts into sheet measures, applies a chosen type to the settings and runs the
 * screen that shows or edits the layout. Measures are stored as whole hundredths of the sheet's
 * unit and shown as texts with two decimals. A type's text goes through ParseLabelTypeDefinition
 * into ApplyLabelType; the screen goes from LoadLabelLayout through the fields to SaveLabelLayout.
 * The five measures keep one order throughout: top, left, height, width, gap.
 */
#include "preferences/label_types.h"

#include <cmath>
#include <cstdlib>

#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "framework/window_operations.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_messages.h"
#include "printing/printer_settings.h"

namespace {

// One number of a definition; the text position moves past it and its comma.
bool NextNumber(const char*& at, double* value) {
  char* end = nullptr;
  *value = std::strtod(at, &end);
  // Refuses text without a number, infinity, NaN and negative values. The caller's position moves
  // only on success.
  if (end == at || !std::isfinite(*value) || *value < 0) return false;
  while (*end == ' ') ++end;
  // A comma at the very end is taken too, so a caller reading a single number must look for it
  // itself.
  if (*end == ',') ++end;
  else if (*end != '\0') return false;
  at = end;
  return true;
}

bool Hundredths(double inches, std::int16_t* out) {
  // Rounds to the nearest hundredth: 2.625 inches gives 262.5 and is kept as 263. The largest
  // measure that fits is 327.67.
  const long value = std::lround(inches * 100);
  if (value > 32767) return false;
  *out = static_cast<std::int16_t>(value);
  return true;
}

}  // namespace

bool ParseLabelTypeDefinition(const std::string& text, LabelTypeDefinition* out) {
  double numbers[11];
  const char* at = text.c_str();
  for (double& number : numbers)
    if (!NextNumber(at, &number)) return false;
  // Text left after the eleventh number, such as a twelfth, makes the whole definition invalid.
  if (*at != '\0') return false;
  LabelTypeDefinition definition;
  definition.pageLeft = numbers[0];
  definition.pageRight = numbers[1];
  definition.pageTop = numbers[2];
  definition.pageBottom = numbers[3];
  // Counts must be whole numbers, 1 to 100 across and 0 to 1000 down; they are checked before the
  // narrowing casts below.
  if (numbers[4] < 1 || numbers[4] > 100 || numbers[5] > 1000 || numbers[4] != std::floor(numbers[4]) ||
      numbers[5] != std::floor(numbers[5]))
    return false;
  definition.across = static_cast<std::int16_t>(numbers[4]);
  definition.down = static_cast<std::int16_t>(numbers[5]);
  // Follows the order of the text. One ending in "3,10,0.5,0.19,1,2.63,0.12" gives 3 across, 10
  // down, top 50, left 19, height 100, width 263 and gap 12.
  std::int16_t* measures[5] = {&definition.top, &definition.left, &definition.height, &definition.width,
                               &definition.gap};
  for (int i = 0; i < 5; ++i)
    if (!Hundredths(numbers[6 + i], measures[i])) return false;
  *out = definition;
  return true;
}

bool LabelTypeDefinitionOf(int type, LabelTypeDefinition* out) {
  if (type < 1 || type > kLastLabelType) return false;
  return ParseLabelTypeDefinition(GetText(kLabelTypeDefinitionText + type), out);
}

std::vector<LabelTypeChoice> OfferedLabelTypes() {
  std::vector<LabelTypeChoice> types;
  for (int type = 0; type <= kLastLabelType; ++type) {
    std::string name = GetText(kLabelTypeNameText + type);
    // The type is kept with its name because a gap shifts the places: if type 3 has no name, type
    // 4 stands at index 3.
    if (!name.empty()) types.push_back({type, std::move(name)});
  }
  return types;
}

LabelTypeEffect ApplyLabelType(int type, bool printerTakesCustomPaper, PrinterSetting& labels,
                               LabelSheetSettings& sheet) {
  LabelTypeEffect effect;
  labels.labelType = static_cast<std::int16_t>(type);
  const bool continuous = type >= 1 && type <= kLastContinuousLabelType;
  if (continuous && printerTakesCustomPaper) {
    labels.paperSize = kCustomPaperCode;
    effect.customPaper = true;
  }
  // Without a definition, as for type 0, the sheet keeps its measures; the type number, and the
  // custom paper if chosen, are already stored.
  if (!LabelTypeDefinitionOf(type, &effect.definition)) return effect;
  effect.defined = true;
  const LabelTypeDefinition& d = effect.definition;
  sheet.across = d.across;
  sheet.down = d.down;
  sheet.topMargin = d.top;
  sheet.leftMargin = d.left;
  sheet.labelHeight = d.height;
  sheet.labelWidth = d.width;
  sheet.gap = d.gap;
  sheet.metric = 0;
  if (effect.customPaper) {
    // One label high, every label across wide: the printer feeds label by label.
    sheet.down = 1;
    labels.customLength = d.height;
    // The left margin counts once and a gap lies only between labels. Width 263, left 19, gap 12
    // and 3 across give 263 + 19 + 275 * 2 = 832, or 8.32 inches. The sum is a long because it can
    // exceed 16 bits, and is capped below.
    const long width = d.width + d.left + static_cast<long>(d.width + d.gap) * (d.across - 1);
    labels.customWidth = static_cast<std::int16_t>(width > 32767 ? 32767 : width);
    labels.metric = 0;
  }
  return effect;
}

namespace {

constexpr int kAcrossField = 103;
constexpr int kDownField = 105;
// Same order as SheetMeasure and LabelLayoutFields::measures, since loops use one index for all
// three.
constexpr int kMeasureFields[5] = {107, 109, 111, 113, 115};
constexpr int kInchesRadio = 117;
constexpr int kCentimetresRadio = 118;
constexpr std::uint16_t kLabelLayoutHelp = 51294;
constexpr int kPredefinedCaption = 37450;
constexpr int kBadLayoutMessage = 37400;

std::int16_t* SheetMeasure(LabelSheetSettings& sheet, int i) {
  switch (i) {
    case 0: return &sheet.topMargin;
    case 1: return &sheet.leftMargin;
    case 2: return &sheet.labelHeight;
    case 3: return &sheet.labelWidth;
    default: return &sheet.gap;
  }
}

std::string Decimal(double value) {
  char text[24];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// A decimal text of at most 327.67 units (a stored measure's hundredths).
bool ParseMeasure(const std::string& text, double* value) {
  const char* at = text.c_str();
  // A successful NextNumber has moved at least one character, so at[-1] is within the text. It
  // catches "1.5,", which NextNumber accepts.
  return NextNumber(at, value) && *at == '\0' && at[-1] != ',' && *value <= 327.67;
}

bool ParseCount(const std::string& text, int lowest, int highest, std::int16_t* count) {
  double value = 0;
  const char* at = text.c_str();
  // "3" and "3.0" pass; "3.5" and "3," do not. The range test comes before the cast, so the count
  // fits.
  if (!NextNumber(at, &value) || *at != '\0' || at[-1] == ',' || value != std::floor(value) || value < lowest ||
      value > highest)
    return false;
  *count = static_cast<std::int16_t>(value);
  return true;
}

}  // namespace

LabelLayoutFields LoadLabelLayout(const LabelSheetSettings& sheet, int type, bool pageCentimetres) {
  LabelLayoutFields fields;
  // SheetMeasure hands out writable pointers, so the constant sheet is copied first.
  LabelSheetSettings copy = sheet;
  fields.across = std::to_string(copy.across);
  fields.down = std::to_string(copy.down);
  fields.readOnly = type != 0;
  // A predefined sheet is kept in inches; the user's own in its stored unit.
  fields.centimetres = fields.readOnly ? false : copy.metric == 1;
  for (int i = 0; i < 5; ++i) fields.measures[i] = Decimal(*SheetMeasure(copy, i) / 100.0);
  if (fields.readOnly && pageCentimetres) ConvertLabelLayoutUnits(fields, true);
  return fields;
}

void ConvertLabelLayoutUnits(LabelLayoutFields& fields, bool toCentimetres) {
  // Without this test, a second click on the same unit would scale the measures again.
  if (fields.centimetres == toCentimetres) return;
  const double factor = toCentimetres ? kCentimetresPerInch : 0.3937;
  for (std::string& measure : fields.measures) {
    double value = 0;
    // Text that is no valid measure stays as typed. Each conversion rounds to two decimals, so
    // going there and back can shift a value: 1.00 cm becomes 0.39 inches and then 0.99 cm.
    if (ParseMeasure(measure, &value)) measure = Decimal(value * factor);
  }
  fields.centimetres = toCentimetres;
}

bool SaveLabelLayout(const LabelLayoutFields& fields, int type, LabelSheetSettings& sheet) {
  std::int16_t across = 0, down = 0;
  // All parsing is done before the first write to the sheet, so a refused text leaves it
  // unchanged.
  if (!ParseCount(fields.across, 1, 100, &across) || !ParseCount(fields.down, 0, 1000, &down)) return false;
  double measures[5] = {};
  if (type == 0)
    for (int i = 0; i < 5; ++i)
      if (!ParseMeasure(fields.measures[i], &measures[i])) return false;
  sheet.across = across;
  sheet.down = down;
  // A predefined type keeps the sheet's measures and unit, as the texts may show converted values.
  if (type != 0) return true;
  // Rounding matters here: 0.29 * 100 falls just below 29 in floating point, and a plain cast
  // would store 28.
  for (int i = 0; i < 5; ++i) *SheetMeasure(sheet, i) = static_cast<std::int16_t>(std::lround(measures[i] * 100));
  sheet.metric = fields.centimetres ? 1 : 0;
  return true;
}

namespace {

// The screen procedure reaches its data through these two, so one layout screen can be open at a
// time.
LabelLayoutFields* openLayout = nullptr;
int openLayoutType = 0;

void ShowLayout(HWND dialog, const LabelLayoutFields& fields) {
  SetDlgItemText(dialog, kAcrossField, fields.across);
  SetDlgItemText(dialog, kDownField, fields.down);
  for (int i = 0; i < 5; ++i) SetDlgItemText(dialog, kMeasureFields[i], fields.measures[i]);
  CheckDlgButton(dialog, kInchesRadio, fields.centimetres ? 0 : BST_CHECKED);
  CheckDlgButton(dialog, kCentimetresRadio, fields.centimetres ? BST_CHECKED : 0);
}

void ReadLayout(HWND dialog, LabelLayoutFields& fields) {
  // The unit is not read from the radio buttons: ConvertLabelLayoutUnits needs the old one to know
  // whether to convert.
  fields.across = GetDlgItemText(dialog, kAcrossField);
  fields.down = GetDlgItemText(dialog, kDownField);
  for (int i = 0; i < 5; ++i) fields.measures[i] = GetDlgItemText(dialog, kMeasureFields[i]);
}

INT_PTR LabelLayoutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Taken at each message, so openLayout must be set before the screen is created.
  LabelLayoutFields& fields = *openLayout;
  if (message == WM_INITDIALOG) {
    PushHelpContext(kLabelLayoutHelp);
    CenterWindowOnScreen(dialog);
    ShowLayout(dialog, fields);
    if (fields.readOnly) {
      SetWindowText(dialog, GetText(kPredefinedCaption));
      for (int id : {kAcrossField, kDownField, kInchesRadio, kCentimetresRadio}) EnableWindow(GetDlgItem(dialog, id), false);
      for (int id : kMeasureFields) EnableWindow(GetDlgItem(dialog, id), false);
    }
  } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = LOWORD(wParam);
    if (id == kInchesRadio || id == kCentimetresRadio) {
      ReadLayout(dialog, fields);
      ConvertLabelLayoutUnits(fields, id == kCentimetresRadio);
      ShowLayout(dialog, fields);
    } else if (id == IDOK) {
      ReadLayout(dialog, fields);
      // A trial save into a scratch sheet. On bad text, returning here keeps the click from
      // PvDefDialogProc, and the screen stays open for a correction.
      LabelSheetSettings check{};
      if (!SaveLabelLayout(fields, openLayoutType, check)) {
        ShowInfoMessage(kBadLayoutMessage);
        return 1;
      }
    }
  }
  return PvDefDialogProc(dialog, message, wParam, lParam);
}

}  // namespace

int RunLabelLayoutDialog(HWND owner, LabelSheetSettings& sheetInOut, int type, bool pageCentimetres) {
  // A predefined sheet shows its definition's measures.
  LabelSheetSettings shown = sheetInOut;
  PrinterSetting labels{};
  // Works on a throwaway setting, so the real one keeps its type. Passing false rules out the
  // custom paper, which would show 1 label down instead of the definition's count.
  ApplyLabelType(type, false, labels, shown);
  LabelLayoutFields fields = LoadLabelLayout(shown, type, pageCentimetres);
  openLayout = &fields;
  openLayoutType = type;
  const PVSCREEN screen = PvLoadScreen(nullptr, kLabelLayoutScreen, owner, &LabelLayoutProc);
  if (!screen) {
    openLayout = nullptr;
    ReportDialogCreateFailure();
    return 0;
  }
  PvSetHook(screen, &ScreenKeyHook);
  const INT_PTR result = PvRunModal(screen);
  openLayout = nullptr;
  PopHelpContext();
  if (result == -1) {
    ReportDialogCreateFailure();
    return 0;
  }
  if (result != IDOK) return 0;
  // Starts from the caller's sheet, not the one shown: after OK on a predefined type, only the
  // counts across and down can change.
  LabelSheetSettings sheet = sheetInOut;
  if (!SaveLabelLayout(fields, type, sheet)) return 0;
  sheetInOut = sheet;
  return 1;
}
