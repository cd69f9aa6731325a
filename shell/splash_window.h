#pragma once
// The splash window: the picture of the file KVSPLASH.BMP of the program folder,
// shown in a screen of the dialog run time (dialog 350 of the resource module)
// from the main frame's creation until the deferred start-up closes it. It is
// disabled, never active, takes no input, and stays up at least the minimum
// display time after it appeared.
//
// KVSPLASH.BMP is a Windows bitmap file with a full colour table:
//   file header, 14 bytes: "BM", u32 file size, u32 reserved, u32 pixel offset
//   information header, 40 bytes: u32 size, i32 width, i32 height (negative: rows
//     top down), u16 planes, u16 bits per pixel (1, 4 or 8), u32 compression (0),
//     u32 image size, i32 and i32 resolution, u32 colours used, u32 important
//   colour table: 2^bits entries of blue, green, red, 0
//   pixels: rows bottom up, each padded to a multiple of 4 bytes
// Every size is checked against kMaxSplashSide and the bytes the file holds
// before anything is allocated; anything else gives no splash window.

#include "platform/ui/window_handle.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <string_view>

inline constexpr int kSplashDialog = 350;
inline constexpr const char* kSplashFileName = "KVSPLASH.BMP";
inline constexpr int kMaxSplashSide = 4096;
inline constexpr int kDefaultSplashDisplayTime = 2000;

// Modes of SplashControl.
inline constexpr int kSplashShow = 1;
inline constexpr int kSplashRepaint = -1;
inline constexpr int kSplashClose = 0;

// 1 show, -1 repaint, 0 close (no sooner than the minimum display time after it
// was shown, waiting without handling messages); other modes do nothing.
void SplashControl(HWND owner, int mode);
// 1 when the splash window was created.
int SplashScreen(HWND owner);
// The splash window, none when it is not shown.
HWND GetSplashWindow();

// How long the splash window stays up at least (milliseconds); returns the
// previous value. Tests set 0.
int SetSplashMinimumDisplayTime(int milliseconds);

// The picture of a bitmap file's bytes; a null image when they are not a usable
// bitmap as described above.
QImage DecodeSplashBitmap(std::string_view bytes);
// The same for a file; a missing or unreadable file gives a null image.
QImage ReadSplashBitmap(const QString& nativePath);
