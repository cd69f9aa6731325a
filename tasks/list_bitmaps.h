#pragma once
// The activity icons that list rows and screens draw beside tasks and
// appointments: nine bitmaps of the resource module ("AHTYPE01" to "AHTYPE09",
// indexes 1 to 9; index 0 is "no icon"), loaded on first use and deleted when the
// last window that uses them lets go. A window that draws them loads all nine
// (index -1) when it is made and releases all nine when it is destroyed.

#include "platform/ui/drawing_context.h"

inline constexpr int kListBitmapCount = 10;
inline constexpr int kAllListBitmaps = -1;

// Index -1: loads every icon not loaded yet and counts one more use of each;
// answers 1 when the last of them is loaded. Another index: the same for that
// icon; answers its new use count.
int LoadListBitmap(int index);
// Counts one use less; the bitmap is deleted when its count drops from 1 to 0.
void ReleaseListBitmap(int index);
// The loaded bitmap of an icon; null for index 0, an index out of range or an
// icon not loaded.
HBITMAP GetListBitmap(int index);
// The use count of an icon (0 for an index out of range).
int ListBitmapUseCount(int index);

// The width a bitmap takes drawn at the given height (its proportions kept); 0
// for none.
int FittedBitmapWidth(HBITMAP bitmap, int height);
// Draws the bitmap at that height with magenta (0xFF00FF) transparent, when it
// fits left of `right`.
void DrawFittedBitmap(HDC dc, HBITMAP bitmap, int x, int y, int height, int right);
