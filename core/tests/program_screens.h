#pragma once
// The program's own screens beside the texts a test wrote for itself.

#include <filesystem>
#include <string>
#include <system_error>

#include "core/text_store.h"

// Copies the program's resource module (its screens) to `resourceModulePath`, the
// test's program folder's, and opens the text store again, the test's own string
// module kept. False, with the reason, when that fails.
inline bool UseProgramScreens(const std::string& resourceModulePath, std::string* error)
{
    CloseTextStore();
    std::error_code copyError;
    std::filesystem::copy_file(std::string(CRV_PROGRAM_DIR) + "/" + kResourceModuleFile, resourceModulePath,
                               std::filesystem::copy_options::overwrite_existing, copyError);
    if (copyError) {
        *error = copyError.message();
        return false;
    }
    if (OpenTextStore() != 0) {
        *error = "the text store did not open";
        return false;
    }
    return true;
}
