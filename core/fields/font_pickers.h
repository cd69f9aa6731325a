#pragma once
// The font face and size combo boxes of the list appearance and the format bar,
// filled from the fonts Qt's font database offers for the display. A face that
// the database calls smoothly scalable offers every size from 4 to 127; any other
// face its own sizes. Sizes are right-aligned in three characters so that the
// list sorts by size.

#include "platform/ui/drawing_context.h"
#include "platform/ui/window_handle.h"

#include <string>
#include <vector>

inline constexpr int kSmallestScalableSize = 4;
inline constexpr int kLargestScalableSize = 127;

// Every face once.
void FillFontFaceCombo(HDC dc, HWND faceCombo);
// The sizes of the face selected in the face combo (none selected: the size combo
// is left empty). A size already in the size combo is selected again, or kept as
// its text when the new face does not offer it.
void FillFontSizeCombo(HDC dc, HWND faceCombo, HWND sizeCombo);
// Shows a list's font in the combos and reports its style bits.
void ReadTargetFont(HWND list, HWND faceCombo, HWND sizeCombo, int* bold, int* italic, int* underline);
// The size ReadTargetFont last showed (0 before any).
int LastFontSizeUsed();

// The items of the size combo: every size of a scalable face, or the face's own.
std::vector<std::string> FontSizeItems(bool scalable, const std::vector<int>& ownSizes);
// "%d" then "%3.3s": at most three characters, right-aligned.
std::string FormatFontSize(int size);
