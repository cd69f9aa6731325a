#pragma once
// A bitmap of a resource module as a picture for Qt's views and labels, with the
// colour the program's small pictures leave out (magenta) made see-through, so
// that a tree's or a list's own background shows around it.

#include <QPixmap>

#include "platform/resources/resource_module.h"

inline constexpr QRgb kPictureSeeThrough = 0xFFFF00FF;

// A null module means the program's resource module; a null picture when the
// module has no such bitmap.
QPixmap LoadKeyedPicture(const ResourceModule* module, const ResourceId& id,
                         QRgb seeThrough = kPictureSeeThrough);
