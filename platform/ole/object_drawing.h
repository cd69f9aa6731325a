#pragma once
// What an object looks like in a list cell: a picture scaled into the cell for
// image types, the type's icon from the desktop's theme for every other.

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <string>
#include <vector>

#include "platform/ole/ole_object.h"

// The theme's icon of a MIME type, its generic icon, or a plain document's (the
// theme's, else the style's).
QIcon ObjectTypeIcon(const std::string& mimeType);
// The picture the bytes hold, scaled (its proportions kept) to fit `bound`;
// a null image when they hold no picture.
QImage ObjectPicture(const std::vector<uint8_t>& bytes, const QSize& bound);
// The largest rectangle of `size`'s proportions centred in `cell`.
QRect FitIntoCell(const QSize& size, const QRect& cell);
// Draws the object into the cell: its picture when `contents` hold one (a link's
// caller passes the linked file's bytes, or nothing), else its type's icon.
// False when nothing could be drawn (a desktop without an icon theme has no
// icon), so that the caller shows something else in its place.
bool DrawObject(QPainter& painter, const QRect& cell, const ObjectInfo& info,
                const std::vector<uint8_t>* contents);
