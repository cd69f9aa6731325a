/*
 * Builds a small text store in a program folder of its own and checks against it how type codes
 * turn into names and back, and how a spelling language set in the registry leads to a dictionary
 * file. The fixture writes both modules and the message file before it opens the store, because
 * the expected names come from there. The spelling test points the registry at the same folder and
 * resets that at its end.
 */
#include "core/system_info.h"
#include "core/type_codes.h"

#include "platform/registry/registry.h"
#include "text_files_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstring>

namespace {

class TypeCodesTest : public text_files_test::ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    std::map<uint32_t, std::string> strings = text_files_test::kStrings;
    // Numbered names let a failure show which text was fetched, as "name 299" for code 60005. The
    // assignments below replace some of them and so must follow the loop.
    for (uint32_t number = 299; number <= 332; ++number) strings[number] = "name " + std::to_string(number);
    strings[304] = "E-mail";
    strings[305] = "Web Page";
    strings[300] = "Phone";  // a name without a code
    strings[5957] = "Internet Address";
    WriteModule(kStringModuleFile, strings);
    WriteModule(kResourceModuleFile, text_files_test::kResources);
    WriteMessages(text_files_test::MessagesOf(text_files_test::kMessages));
    ASSERT_EQ(OpenTextStore(), 0);
  }
};

TEST_F(TypeCodesTest, NamesAndCodesGoBothWays) {
  struct Case { int32_t code; const char* name; };
  const Case named[] = {{60001, "E-mail"},   {60005, "name 299"}, {60006, "name 303"},
                        {60007, "name 310"}, {60008, "name 311"}, {60009, "name 313"},
                        {60011, "name 306"}, {60012, "name 307"}, {60014, "Web Page"}};
  for (const auto& c : named) {
    char name[256] = "";
    EXPECT_TRUE(GetTypeCodeName(c.code, name)) << c.code;
    EXPECT_STREQ(name, c.name);
    int32_t code = 0;
    EXPECT_TRUE(FindTypeCodeByName(c.name, &code)) << c.name;
    EXPECT_EQ(code, c.code);
  }
  // 60002 lies between codes that do have names, so a gap inside the range is refused just like 0.
  char name[256];
  EXPECT_FALSE(GetTypeCodeName(60002, name));
  EXPECT_FALSE(GetTypeCodeName(0, name));

  struct Lookup { const char* text; bool found; int32_t code; };
  const Lookup lookups[] = {
      {"e-MAIL", true, 60001},            // compared under the collation table
      {"Internet Address", true, 60014},  // the other wording of the web-page name
      {"Phone", false, 0},                // a name, but no code
      {"Fax", false, 0},
  };
  for (const auto& c : lookups) {
    int32_t code = 0;
    EXPECT_EQ(FindTypeCodeByName(c.text, &code), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(code, c.code) << c.text;
    }
  }
}

TEST_F(TypeCodesTest, SpellDictionaryNeedsAKnownLanguageAndItsFileInTheProgramFolder) {
  SetRegistryFolder(folder_.path());
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kSpellCheckKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  // The size counts the closing NUL, which belongs to REG_SZ data.
  auto set_language = [key](const char* language) {
    RegSetValueEx(key, "Language", 0, REG_SZ, reinterpret_cast<const unsigned char*>(language),
                  static_cast<std::uint32_t>(std::strlen(language) + 1));
  };
  set_language("british english");
  char language[kSpellLanguageSize];
  EXPECT_TRUE(GetSpellCheckLanguage(language));
  EXPECT_STREQ(language, "british english");
  EXPECT_FALSE(SpellDictionaryExists()) << "no dictionary file yet";
  {
    // Opening for writing creates the file; it stays empty, as only its existence matters here.
    QFile file(folder_.filePath(QStringLiteral("BRT04.LEX")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  EXPECT_TRUE(SpellDictionaryExists());
  // The dictionary file still exists, so only the unknown language can turn the answer to false.
  set_language("Klingon");
  EXPECT_FALSE(SpellDictionaryExists());
  RegCloseKey(key);
  SetRegistryFolder(QString());

  const SpellLanguage* catalan = FindSpellLanguage("CATALAN SPANISH");
  ASSERT_NE(catalan, nullptr);
  EXPECT_STREQ(catalan->rule_file, "CTL06.CLX");
  EXPECT_STREQ(catalan->main_dictionary, "CTL28.LEX");
}

}  // namespace
