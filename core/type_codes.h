#pragma once
// Names of the built-in definition type codes (60001 to 60014).

#include <cstdint>

// The name text of the code into out (a text-store text; out must hold 256 bytes);
// false for a code without a name.
bool GetTypeCodeName(int32_t code, char* out);
// The code whose name equals text under the collation table; false when the name
// that matches has no code, or none matches.
bool FindTypeCodeByName(const char* text, int32_t* code);
