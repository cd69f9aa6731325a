// The modules the build compiles into the program folder load and hold their texts.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/resources/resource_module.h"

namespace {

TEST(ProgramModules, TheBuildsModulesLoadWithTheirTexts) {
  struct Case {
    const char* file;
    uint32_t number;
    const char* text;
  };
  const Case cases[] = {
      {"KVSTR32.res", 1981, "MASTER"},
      {"KVRES32.res", 1000, "SOFTWARE"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto module = ResourceModule::Load(std::filesystem::path(CRV_PROGRAM_DIR) / c.file, &error);
    ASSERT_TRUE(module) << error;
    EXPECT_EQ(module->FindString(c.number), c.text) << c.file;
  }
}

}  // namespace
