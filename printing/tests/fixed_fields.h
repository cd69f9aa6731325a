// Fills a record's fixed-width text fields in the printing tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

// Writes text into a fixed-width field, cut to leave its terminating zero.
template <std::size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}
