/*
 * Gives a DibStatic object a child window and paints its picture there. Create registers the
 * window class if it is unknown and stores the object's address as the window's user value; the
 * window procedure finds its owner through that value and hands on background erasing and
 * destruction. LoadImage replaces the picture, then places and invalidates the window so that
 * PaintBackground draws it anew. Without a window, LoadImage still loads the picture but skips the
 * placing.
 */
#include "core/fields/dib_static.h"

#include "platform/codepage/cp1252.h"
#include "platform/resources/dialog_template.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_classes.h"
#include "platform/ui/window_geometry.h"

#include <filesystem>

namespace {

DibStatic* OwnerOf(HWND window) { return reinterpret_cast<DibStatic*>(GetWindowUserData(window)); }

LRESULT DibStaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        if (DibStatic* owner = OwnerOf(window)) owner->PaintBackground(reinterpret_cast<HDC>(wParam));
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // The picture is drawn with the background, so painting has nothing left to add but must
        // still open and close the paint.
        if (BeginPaint(window, &paint)) EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        if (DibStatic* owner = OwnerOf(window)) owner->Release();
        break;
    default: break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Names are Windows-1252 bytes; the file system takes the path as text.
HBITMAP LoadPictureFile(const std::string& path) {
    return LoadBitmapFile(std::filesystem::path(AnsiToQString(path).toStdString()));
}

}  // namespace

DibStatic::~DibStatic() {
    if (window_) {
        // Cleared first, so that the WM_DESTROY sent by DestroyWindow finds no owner; the picture
        // is then released below.
        SetWindowUserData(window_, 0);
        DestroyWindow(window_);
    }
    Release();
}

int DibStatic::Create(HWND parent, int x, int y, int width, int height, int clientEdge, int fitToPicture,
                      int centre) {
    WNDCLASS existing;
    if (!GetClassInfo(kDibStaticClass, &existing)) {
        WNDCLASS windowClass;
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = &DibStaticProc;
        windowClass.lpszClassName = kDibStaticClass;
        if (!RegisterClass(windowClass)) return 0;
    }
    window_ = CreateWindowEx(clientEdge == 1 ? WS_EX_CLIENTEDGE : 0, kDibStaticClass, "", WS_CHILD | WS_VISIBLE, x, y,
                             width, height, parent, 0);
    if (!window_) return 0;
    // Messages that arrive while the window is being created find a null owner, which the window
    // procedure checks for.
    SetWindowUserData(window_, reinterpret_cast<std::intptr_t>(this));
    width_ = width;
    height_ = height;
    fitToPicture_ = fitToPicture;
    centre_ = centre;
    return 1;
}

void DibStatic::LoadImage(std::string_view name, int fromResources) {
    // A longer name cut to fit would name another picture: it loads nothing.
    const bool fits = name.size() <= kMaxName;
    name_ = std::string(name.substr(0, kMaxName));
    fromResources_ = fromResources == 1 ? 1 : 0;
    // The old picture goes before the new one is loaded, so picture_ is null below whenever the
    // load fails or the name is too long.
    Release();

    if (fits) {
        picture_ = fromResources_ ? ::LoadBitmap(nullptr, ResourceId::Named(name_)) : LoadPictureFile(name_);
    }
    if (!picture_) MessageBox(window_, kBitmapFailedToLoad, "Error", MB_OK);

    BITMAP info;
    if (picture_ && GetObject(picture_, sizeof info, &info)) {
        pictureWidth_ = info.bmWidth;
        pictureHeight_ = info.bmHeight;
    } else {
        pictureWidth_ = pictureHeight_ = 0;
    }

    if (window_) {
        RECT frame;
        GetWindowRect(window_, &frame);
        POINT at{frame.left, frame.top};
        HWND parent = GetParent(window_);
        if (parent) ScreenToClient(parent, &at);
        int width = frame.right - frame.left;
        int height = frame.bottom - frame.top;
        if (fitToPicture_) {
            width = pictureWidth_;
            height = pictureHeight_;
        }
        if (parent && centre_) {
            RECT client;
            GetClientRect(parent, &client);
            // Only the horizontal position is centred: a client width of 400 and a picture width
            // of 100 give 200 - 50 = 150. The top stays where it was.
            at.x = (client.right - client.left) / 2 - pictureWidth_ / 2;
        }
        MoveWindow(window_, at.x, at.y, width, height, false);
        // MoveWindow is told not to repaint, and the place may not have changed at all, so the new
        // picture needs its own request.
        InvalidateRect(window_);
    }
}

void DibStatic::PaintBackground(HDC dc) const {
    if (!picture_) return;
    HDC source = CreateCompatibleDC(dc);
    HBITMAP previous = SelectObject(source, picture_);
    BitBlt(dc, 0, 0, pictureWidth_, pictureHeight_, source, 0, 0, SRCCOPY);
    // The bitmap must be out of the memory context before that is deleted, since picture_ lives on
    // for the next painting.
    SelectObject(source, previous);
    DeleteDC(source);
}

void DibStatic::Release() {
    if (picture_) DeleteObject(picture_);
    // Nulling the handle makes a second call harmless: both WM_DESTROY and the destructor may come
    // here.
    picture_ = nullptr;
}
