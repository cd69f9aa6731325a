#pragma once
// Dialog templates made in code: one visible child control in dialog units.

#include "platform/resources/dialog_template.h"

#include <cstdint>
#include <string>

inline DialogControl DialogItem(int id, const char* className, std::string text, std::uint32_t style, int x, int y,
                                int cx, int cy) {
    DialogControl c;
    c.id = id;
    c.class_name = className;
    c.text = std::move(text);
    c.style = WS_CHILD | WS_VISIBLE | style;
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    return c;
}
