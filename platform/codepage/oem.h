#pragma once
// Texts written by DOS-era programs are in an OEM code page. They are turned into
// Windows-1252 bytes, the code page of every data file, when they are read in.

#include <string>
#include <string_view>

// The OEM code pages the program reads: 437 (United States) and 850 (Western
// European). Any other number reads as 850.
inline constexpr int kOemUnitedStates = 437;
inline constexpr int kOemWesternEurope = 850;

// Bytes below 0x80 are kept; the others become the Windows-1252 byte of the same
// character, or '?' when Windows-1252 has none (box drawing, Greek letters).
std::string OemToAnsi(std::string_view bytes, int codePage = kOemWesternEurope);

// The way back, for files written for DOS-era programs: Windows-1252 characters that
// the OEM code page lacks become '?'.
std::string AnsiToOem(std::string_view bytes, int codePage = kOemWesternEurope);
