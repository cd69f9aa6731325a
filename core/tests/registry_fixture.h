#pragma once
// A registry of the test's own in a temporary folder (never the user's), the text
// store of the program folder for the key and value names, and an administrator
// switch for the machine scope. The program key's first name must exist as a key,
// as an installed program finds it; the fixture makes it in both scopes.

#include "core/file_paths.h"
#include "core/registry_access.h"
#include "core/text_store.h"
#include "platform/registry/registry.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

class RegistryFixture : public ::testing::Test {
 public:
  static inline bool admin = false;
  static bool AdminCheck() { return admin; }

 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    SetRegistryFolder(folder_.path());
    previousCheck_ = SetRegistryAdminCheck(AdminCheck);
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes_.push_back(request);
      return IDOK;
    });
    CloseTextStore();
    SetProgramFolder(CRV_PROGRAM_DIR);
    ASSERT_EQ(OpenTextStore(), 0);
    ForgetRegistryKeyNames();
    admin = true;
    MakeKey(HKEY_CURRENT_USER, RootName());
    MakeKey(HKEY_LOCAL_MACHINE, RootName());
    admin = false;
  }

  void TearDown() override {
    EXPECT_TRUE(boxes_.empty()) << "unexpected message box";
    CloseTextStore();
    SetProgramFolder(nullptr);
    ForgetRegistryKeyNames();
    SetMessageBoxAnswerSink(previousSink_);
    SetRegistryAdminCheck(previousCheck_);
    // The registry stays in the (deleted) test folder rather than going back to
    // the user's own: a later test that forgets its fixture writes nowhere real.
  }

 public:
  // The name of the program key's first key (string 1000 of the resource module).
  static std::string RootName() {
    std::string error;
    auto module = ResourceModule::Load(
        std::filesystem::path(CRV_PROGRAM_DIR) / kResourceModuleFile, &error);
    if (!module || !module->FindString(1000)) return "missing string 1000";
    return std::string(*module->FindString(1000));
  }

  static void MakeKey(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // The names of the sub-keys of a key, in order.
  static std::vector<std::string> SubKeys(HKEY root, const std::string& path) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    char name[257];
    for (std::uint32_t i = 0;; ++i) {
      std::uint32_t size = sizeof name;
      if (RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr)) break;
      names.emplace_back(name, size);
    }
    RegCloseKey(key);
    return names;
  }

 protected:
  QTemporaryDir folder_;
  std::vector<MessageBoxRequest> boxes_;

 private:
  RegistryAdminCheck previousCheck_ = nullptr;
  MessageBoxAnswerSink previousSink_;
};
