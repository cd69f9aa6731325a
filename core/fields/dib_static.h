#pragma once
// A child window showing one picture, loaded by name from the program's resources
// or from a file (BMP, and whatever else Qt's image readers read), drawn at its
// top left; optionally sized to the picture or centred in its parent. Dialog pages
// preview pictures with it.
//
// The displays this program draws on show every colour as it is, so a picture of
// 256 colours or fewer keeps its own colour table without a palette being
// realised: the palette branch of a 256-colour display never arises.

#include "platform/ui/drawing_context.h"
#include "platform/ui/window_handle.h"

#include <string>
#include <string_view>

inline constexpr char kDibStaticClass[] = "CrvDibStatic";
inline constexpr char kBitmapFailedToLoad[] = "Bitmap Failed to Load";

class DibStatic {
public:
    static constexpr std::size_t kMaxName = 259;

    DibStatic() = default;
    ~DibStatic();
    DibStatic(const DibStatic&) = delete;
    DibStatic& operator=(const DibStatic&) = delete;

    // 1 or 0. `clientEdge` 1 gives the sunken client edge.
    int Create(HWND parent, int x, int y, int width, int height, int clientEdge, int fitToPicture, int centre);
    // Loads the picture (a resource name when `fromResources` is 1, otherwise a
    // file path) and paints it. A picture that cannot be loaded is reported in a
    // message box owned by the control, which then shows nothing.
    void LoadImage(std::string_view name, int fromResources);

    HWND GetSafeHwnd() const { return window_; }
    bool HasPicture() const { return picture_ != nullptr; }
    SIZE PictureSize() const { return SIZE{pictureWidth_, pictureHeight_}; }
    const std::string& PictureName() const { return name_; }

    void PaintBackground(HDC dc) const;
    void Release();

private:
    HWND window_;
    HBITMAP picture_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::string name_;
    int fitToPicture_ = 0;
    int fromResources_ = 0;
    int centre_ = 0;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
};
