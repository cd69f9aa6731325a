#pragma once
// A text of the string module by number. Numbers with bit 15 set name message
// file texts for GetText, so the string module's own texts from 32768 on are read
// here.

#include <string>

#include "core/text_store.h"
#include "platform/resources/resource_module.h"

inline std::string StringModuleText(int number)
{
    const ResourceModule* module = GetStringModule();
    const auto text = module ? module->FindString(static_cast<uint32_t>(number)) : std::nullopt;
    return text ? std::string(*text) : std::string();
}
