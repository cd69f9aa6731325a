// Helpers the compound file and object tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of a text, as a stream holds them.
inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
