// Helpers the item list and list window tests share.
#pragma once

#include <cstring>

#include "framework/item_list.h"

// The number a test keeps at the start of a row's data block.
inline int DataValue(const ItemNode* node)
{
    int value = 0;
    std::memcpy(&value, node->data, sizeof value);
    return value;
}
