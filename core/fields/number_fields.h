#pragma once
// Number, integer and phone entry fields: field callbacks of dialog run-time
// screens and field procedures of plain dialogs (field_manager.h). All of them
// rest on the conversions of number_text.h.

#include "core/fields/number_text.h"
#include "platform/ui/dialog_runtime.h"

#include <cstdint>
#include <string>
#include <string_view>

// The bound block of a number screen field: the text the run time edits, then the
// real the callbacks convert it to and from. Bind it with PvBindField(screen, id,
// &block, sizeof block.text).
struct NumberFieldData {
  char text[kNumberFieldTextSize];
  double* value;
};
struct IntegerFieldData {
  char text[kIntegerFieldTextSize];
  std::int32_t* value;
};

// Call before the field is bound: keeps the address and writes the value.
void PrepareNumberFieldText(PVSCREEN screen, int fieldId, double* value, NumberFieldData* data);
void PrepareIntegerFieldText(PVSCREEN screen, int fieldId, std::int32_t* value, IntegerFieldData* data);

// Field callbacks (PvSetFieldCallback).
LRESULT NumberFieldCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT IntegerFieldCallback(HWND field, UINT message, WPARAM wParam, LPARAM lParam);

// Tag readers of screen fields: "@DECP", and "@RANGE(lo,hi)" as reals or as
// integers (0 when the tag is there, 1 when not).
int GetScreenFieldDecimals(PVSCREEN screen, int fieldId);
int GetScreenFieldRange(PVSCREEN screen, int fieldId, double* lo, double* hi);
int GetFieldIntRange(PVSCREEN screen, int fieldId, std::int32_t* lo, std::int32_t* hi);
// The two numbers of "@RANGE" in a tag text; false without the tag.
bool ReadRangeTag(std::string_view tagText, double* lo, double* hi);

// Plain-dialog fields (SetDialogFieldProc).
LRESULT NumberFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT PhoneFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam);

// Reads the field's text into *value and checks it against the bounds: 1 valid
// (the text rewritten with thousands separators), 0 out of range (the range
// message, text 208, written to `message` of `messageSize` bytes). An empty text
// over a value of 0 stays empty when 0 is within the bounds.
int ValidateNumberRange(HWND field, double* value, int decimals, double lo, double hi, char* message,
                        std::size_t messageSize);
// Whether a typed character may reach the field; marks a screen field modified
// when asked to.
bool FilterNumberKey(bool markModified, HWND field, unsigned char c, LPARAM keyData, bool integer);
