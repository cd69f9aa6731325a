#pragma once
// The frame's Smart Tip, Action and Formatting bars put to work: the tips of the
// frame and of the data views shown in the tip bar, the Action bar's drops, the
// Formatting bar following the active data window, and the user bars' field-value
// and macro buttons.

#include <string>

class CMainFrame;

// Installs after the frame's tool bars (it joins their creation).
void InstallFrameTipBars();
// The text of a tip by number (Windows-1252) from the program's string tables;
// empty when they have none.
std::string SmartTipText(int number);
// The value of a user-defined field (by name) of the current Address Book entry:
// 1 found (a field of another type than text gives an empty value), -2 no field
// of that name that the user may see, -3 the entry has no value for it; 0 when
// there is no current entry.
int CurrentEntryFieldValue(const std::string& field, std::string& value);
