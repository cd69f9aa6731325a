/*
 * Keeps one static table of icon bitmaps with a use count for each, shared by the code that draws
 * them. Loading and releasing move the counts, and the handle is created or deleted along the way.
 * The table owns the handles, so a caller of GetListBitmap only borrows one and must not delete
 * it. The drawing helpers take a bitmap handle and do not touch the counts.
 */
#include "tasks/list_bitmaps.h"

#include <cstdio>

#include "platform/resources/resource_module.h"

namespace {

struct ListBitmapEntry {
  HBITMAP bitmap = nullptr;
  int uses = 0;
};

ListBitmapEntry& Entry(int index) {
  static ListBitmapEntry table[kListBitmapCount];
  return table[index];
}

bool ValidIcon(int index) { return index >= 1 && index < kListBitmapCount; }

// A bitmap that cannot be loaded keeps no handle; its use still counts.
bool LoadOne(int index) {
  ListBitmapEntry& entry = Entry(index);
  // After a failed load the handle stays null, so the next load of that index tries again.
  if (!entry.bitmap) {
    char name[16];
    std::snprintf(name, sizeof name, "AHTYPE%02d", index);
    entry.bitmap = LoadBitmap(nullptr, ResourceId::Named(name));
  }
  ++entry.uses;
  return entry.bitmap != nullptr;
}

void ReleaseOne(int index) {
  ListBitmapEntry& entry = Entry(index);
  // A count may fall below 0 when a release has no matching load.
  if (entry.uses-- == 1 && entry.bitmap) {
    DeleteObject(entry.bitmap);
    entry.bitmap = nullptr;
  }
}

}  // namespace

int LoadListBitmap(int index) {
  if (index == kAllListBitmaps) {
    bool last = false;
    for (int i = 1; i < kListBitmapCount; ++i) last = LoadOne(i);
    return last ? 1 : 0;
  }
  if (!ValidIcon(index)) return 0;
  LoadOne(index);
  return Entry(index).uses;
}

void ReleaseListBitmap(int index) {
  if (index == kAllListBitmaps) {
    for (int i = 1; i < kListBitmapCount; ++i) ReleaseOne(i);
    return;
  }
  if (ValidIcon(index)) ReleaseOne(index);
}

HBITMAP GetListBitmap(int index) { return ValidIcon(index) ? Entry(index).bitmap : nullptr; }

int ListBitmapUseCount(int index) { return ValidIcon(index) ? Entry(index).uses : 0; }

int FittedBitmapWidth(HBITMAP bitmap, int height) {
  if (!bitmap) return 0;
  BITMAP info{};
  GetObject(bitmap, sizeof info, &info);
  // Integer division rounds down: a 15 by 16 bitmap at height 20 gives 300 / 16 = 18. The zeroed
  // info makes a failed GetObject answer 0.
  return info.bmHeight > 0 ? info.bmWidth * height / info.bmHeight : 0;
}

void DrawFittedBitmap(HDC dc, HBITMAP bitmap, int x, int y, int height, int right) {
  const int width = FittedBitmapWidth(bitmap, height);
  // All or nothing: at x 10 a width of 18 is drawn when right is 28, but not when it is 27.
  if (!bitmap || width <= 0 || x + width > right) return;
  BITMAP info{};
  GetObject(bitmap, sizeof info, &info);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP previous = SelectObject(memory, bitmap);
  TransparentBlt(dc, x, y, width, height, memory, 0, 0, info.bmWidth, info.bmHeight, 0xFF00FF);
  // The shared bitmap must leave the memory DC before the DC goes, or it could not be selected
  // elsewhere or deleted later.
  SelectObject(memory, previous);
  DeleteDC(memory);
}
