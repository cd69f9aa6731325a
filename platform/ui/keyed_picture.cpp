/*
 * Loads a bitmap resource and makes every pixel of the see-through colour fully transparent,
 * comparing red, green and blue only.
 */
#include "platform/ui/keyed_picture.h"

#include "platform/ui/drawing_context.h"

QPixmap LoadKeyedPicture(const ResourceModule* module, const ResourceId& id, QRgb seeThrough) {
    HBITMAP bitmap = LoadBitmap(module, id);
    if (!bitmap) return {};
    // Four bytes a pixel with alpha, so a scan line can be walked as QRgb.
    QImage image = bitmap->image.convertToFormat(QImage::Format_ARGB32);
    DeleteObject(bitmap);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xFF000000u) == (seeThrough | 0xFF000000u)) line[x] = 0;
    }
    return QPixmap::fromImage(image);
}
