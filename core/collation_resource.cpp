#include "core/collation.h"

#include "core/text_store.h"
#include "platform/resources/resource_module.h"

#include <filesystem>
#include <string>

bool LoadCollationTableFrom(const ResourceModule& module)
{
    auto table = module.Find(ResourceId(kSortTableResourceType), ResourceId::Named(kSortTableResourceName));
    if (!table)
        return false;
    return ReplaceCollationTable(table->data(), table->size());
}

bool LoadCollationTable()
{
    std::string error;
    auto module = ResourceModule::Load(std::filesystem::path(TextStoreFilePath(kResourceModuleFile)), &error);
    if (!module)
        return false;
    return LoadCollationTableFrom(*module);
}
