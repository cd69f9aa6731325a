#pragma once
// The settings a preference page edits, as a table from offsets of the user
// record to the controls of the page's screen. Loading copies the record into the
// page's fields, saving copies the fields back. A stored value that no control of
// the page stands for is shown as no choice at all and stays as it was, unless
// the user picks another value.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/dialog_runtime.h"

enum class SettingKind {
  kRadio,      // controls[i] checked: values[i]
  kCheck,      // checked: non-zero (1 when it was zero)
  kCheckZero,  // checked: zero; unchecked: 1
  kBit,        // checked: the bit values[0] set; the other bits stay
  kBitClear,   // checked: the bit values[0] clear
  kChoice,     // a list: item i stands for values[i]
  kText,       // a text of `width` bytes
  kNumber,     // a 16-bit number shown as text
};

struct SettingControl {
  SettingKind kind;
  std::uint16_t offset;
  std::uint16_t width;  // bytes: 2 or 4 for numbers, the field's width for texts
  std::vector<int> controls;
  std::vector<std::int32_t> values;
};

// What a page's screen shows: check boxes and radios by control id, the chosen
// item of each list (-1 none), and texts.
struct PageFields {
  std::map<int, std::int32_t> checks;
  std::map<int, int> choices;
  std::map<int, std::vector<char>> texts;
};

std::int32_t ReadSetting(const std::uint8_t* record, std::uint16_t offset, std::uint16_t width);
void WriteSetting(std::uint8_t* record, std::uint16_t offset, std::uint16_t width, std::int32_t value);

void LoadSettings(const std::uint8_t* record, std::span<const SettingControl> table, PageFields& fields);
void SaveSettings(const PageFields& fields, std::span<const SettingControl> table, std::uint8_t* record);

// Binds the check boxes, radios and texts of the table to the screen (lists are
// not bound: PutChoices and GetChoices carry their selections).
void BindSettings(PVSCREEN screen, std::span<const SettingControl> table, PageFields& fields);
void PutChoices(PVSCREEN screen, const PageFields& fields);
void GetChoices(PVSCREEN screen, PageFields& fields);
// Fills a list with items.
void FillChoiceList(PVSCREEN screen, int control, std::initializer_list<const char*> items);
void FillChoiceList(PVSCREEN screen, int control, const std::vector<std::string>& items);
