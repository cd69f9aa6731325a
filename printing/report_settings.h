#pragma once
// Texts of the user's settings that the report tools and the designer are started
// from, below "Software\Corvantix Technologies\Corvantix\" of the user's scope.

#include <string>

// Empty when the key or value is missing or not a text.
std::string ReadUserSettingText(const char* key, const char* name);
bool WriteUserSettingText(const char* key, const char* name, const std::string& value);
// A 32-bit value; `fallback` when it is missing or not a number.
int ReadUserSettingNumber(const char* key, const char* name, int fallback);
bool WriteUserSettingNumber(const char* key, const char* name, int value);
