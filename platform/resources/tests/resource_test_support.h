// Helpers the resource tests share.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The bytes of a text, as the compiler and the modules take them.
inline std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }
