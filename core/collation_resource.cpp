#include "core/collation.h"

#include "core/file_paths.h"
#include "core/text_store.h"
#include "platform/resources/resource_module.h"

#include <filesystem>
#include <memory>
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
    if (const ResourceModule* loaded = GetResourceModule())
        return LoadCollationTableFrom(*loaded);
    // The application object may ask before the text store is open; then the module
    // is read here once and dropped again.
    std::string error;
    const std::string file = TextStoreFilePath(kResourceModuleFile);
    std::unique_ptr<ResourceModule> module =
        ResourceModule::Load(std::filesystem::path(NativePath(file.c_str()).toStdString()), &error);
    if (!module)
        return false;
    return LoadCollationTableFrom(*module);
}
