#include "preferences/label_types.h"

#include <cmath>
#include <cstdlib>

#include "core/text_store.h"
#include "printing/printer_settings.h"

namespace {

// One number of a definition; the text position moves past it and its comma.
bool NextNumber(const char*& at, double* value) {
  char* end = nullptr;
  *value = std::strtod(at, &end);
  if (end == at || !std::isfinite(*value) || *value < 0) return false;
  while (*end == ' ') ++end;
  if (*end == ',') ++end;
  else if (*end != '\0') return false;
  at = end;
  return true;
}

bool Hundredths(double inches, std::int16_t* out) {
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
  if (*at != '\0') return false;
  LabelTypeDefinition definition;
  definition.pageLeft = numbers[0];
  definition.pageRight = numbers[1];
  definition.pageTop = numbers[2];
  definition.pageBottom = numbers[3];
  if (numbers[4] < 1 || numbers[4] > 100 || numbers[5] > 1000 || numbers[4] != std::floor(numbers[4]) ||
      numbers[5] != std::floor(numbers[5]))
    return false;
  definition.across = static_cast<std::int16_t>(numbers[4]);
  definition.down = static_cast<std::int16_t>(numbers[5]);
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
    const long width = d.width + d.left + static_cast<long>(d.width + d.gap) * (d.across - 1);
    labels.customWidth = static_cast<std::int16_t>(width > 32767 ? 32767 : width);
    labels.metric = 0;
  }
  return effect;
}
