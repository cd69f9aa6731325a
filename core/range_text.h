#pragma once
// "from..to" texts of search dialogs (ranges of dates, numbers and names).

#include <cstddef>

// Zero-fills both buffers (size bytes each), copies the text up to the first ".."
// into from and the rest after the two dots into to, each cut to size - 1
// characters. Without "..", the whole text is from and to stays empty.
void SplitRangeText(char* from, char* to, const char* text, size_t size);
// Zero-fills out (size bytes) and writes from, and when to is not empty ".." and
// to, cut to size - 1 characters.
void JoinRangeText(const char* from, const char* to, char* out, size_t size);
