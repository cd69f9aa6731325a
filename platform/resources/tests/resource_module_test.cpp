/*
 * Checks the module file format from both sides: modules built by the writer must load and answer
 * lookups, and damaged bytes must be refused with a message that names the cause. Most tests work
 * on bytes in memory, and two go through a file in the temporary directory. A small sample module
 * is the common input for lookups, truncation and damage. The damage test patches that sample at
 * fixed positions, so its contents and that test's offsets must change together.
 */
#include "platform/resources/resource_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "resource_test_support.h"

namespace {

// Takes the length from the span, so zero bytes inside the data are kept.
std::string AsString(std::span<const uint8_t> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The texts are added out of order, but the table is sorted, so text 3 is the first entry, then 7
// and 20000. The resources end with HELPDATA, the only one whose type is a name. The damage test
// relies on both orders.
std::vector<uint8_t> SampleModule() {
  ResourceModuleWriter writer;
  writer.AddString(7, "seven");
  writer.AddString(20000, "M\xFCller");  // Windows-1252 bytes kept as they are
  writer.AddString(3, "");
  writer.Add(RT_RCDATA, 105, Bytes("field list"));
  writer.Add(300, ResourceId::Named("kvzSortTable"), Bytes("table"));
  writer.Add(ResourceId::Named("HELPDATA"), ResourceId::Named("Intro"), Bytes("x"));
  return writer.Serialize();
}

// Overwrites four existing bytes, lowest first: 0x10000000 becomes 00 00 00 10. The vector does
// not grow, so at + 3 must lie inside it.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(ResourceModule, FindsTextsAndResourcesByNumberAndName) {
  std::string error;
  auto module = ResourceModule::FromBytes(SampleModule(), &error);
  ASSERT_TRUE(module) << error;
  EXPECT_EQ(module->FindString(7), "seven");
  EXPECT_EQ(module->FindString(20000), "M\xFCller");
  ASSERT_TRUE(module->FindString(3).has_value()) << "an empty text is still a text";
  EXPECT_EQ(*module->FindString(3), "");
  EXPECT_FALSE(module->FindString(8).has_value());

  EXPECT_EQ(AsString(*module->Find(RT_RCDATA, 105)), "field list");
  EXPECT_FALSE(module->Find(RT_RCDATA, 106).has_value());
  EXPECT_FALSE(module->Find(RT_DIALOG, 105).has_value()) << "the type is part of the key";
  // Names compare without regard to case, as Windows looks them up.
  EXPECT_EQ(AsString(*module->Find(300, ResourceId::Named("KVZSORTTABLE"))), "table");
  EXPECT_EQ(AsString(*module->Find(ResourceId::Named("helpdata"), ResourceId::Named("INTRO"))), "x");
  EXPECT_FALSE(module->Find(301, ResourceId::Named("kvzSortTable")).has_value());
  EXPECT_EQ(module->IdsOfType(300), std::vector<ResourceId>{ResourceId::Named("kvzsorttable")});
}

TEST(ResourceModule, WriterRefusesATakenNumberOrId) {
  ResourceModuleWriter writer;
  EXPECT_TRUE(writer.AddString(1, "a"));
  EXPECT_FALSE(writer.AddString(1, "b"));
  EXPECT_TRUE(writer.Add(300, ResourceId::Named("Table"), Bytes("1")));
  EXPECT_FALSE(writer.Add(300, ResourceId::Named("TABLE"), Bytes("2")));
  // The same name is free under another type, since the key is the pair of type and id.
  EXPECT_TRUE(writer.Add(301, ResourceId::Named("TABLE"), Bytes("2")));
  // Passing null for the error text is allowed when the caller does not want it.
  auto module = ResourceModule::FromBytes(writer.Serialize(), nullptr);
  ASSERT_TRUE(module);
  // The refused second text "b" must not have replaced the first.
  EXPECT_EQ(module->FindString(1), "a");
  EXPECT_EQ(AsString(*module->Find(300, ResourceId::Named("table"))), "1");
}

TEST(ResourceModule, NamesFoldWindows1252Letters) {
  EXPECT_EQ(ResourceId::Named("caf\xE9"), ResourceId::Named("CAF\xC9"));
  // These pairs do not follow the usual distance of 0x20 between cases: 9A goes to 8A, and FF goes
  // to 9F.
  EXPECT_EQ(ResourceId::Named("\x9A\xFF"), ResourceId::Named("\x8A\x9F"));
  // F7 and D7 are exactly 0x20 apart, so folding by plain subtraction would wrongly make the two
  // signs equal.
  EXPECT_FALSE(ResourceId::Named("a\xF7") == ResourceId::Named("A\xD7")) << "division and multiplication signs";
  // A name made of digits is still a name and never equals the number.
  EXPECT_FALSE(ResourceId(12) == ResourceId::Named("12"));
}

TEST(ResourceModule, LoadsAFileAndReportsAMissingOne) {
  const auto path = std::filesystem::temp_directory_path() / "crv_resource_module_test.res";
  ResourceModuleWriter writer;
  writer.AddString(42, "answer");
  std::string error;
  ASSERT_TRUE(writer.WriteFile(path, &error)) << error;
  auto module = ResourceModule::Load(path, &error);
  ASSERT_TRUE(module) << error;
  EXPECT_EQ(module->FindString(42), "answer");
  EXPECT_EQ(module->path(), path);
  // Removing the file also sets up the next check, which loads the same path again and must fail.
  std::filesystem::remove(path);

  EXPECT_FALSE(ResourceModule::Load(path, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST(ResourceModule, EveryTruncationIsRefused) {
  const std::vector<uint8_t> whole = SampleModule();
  // Runs from the empty file up to one byte short of the whole, so cuts inside the header, the
  // tables and the data are all tried.
  for (size_t length = 0; length < whole.size(); ++length) {
    std::string error;
    std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(length));
    EXPECT_FALSE(ResourceModule::FromBytes(part, &error)) << "length " << length;
    EXPECT_FALSE(error.empty());
  }
}

TEST(ResourceModule, DamagedHeadersAndOffsetsAreRefused) {
  const std::vector<uint8_t> whole = SampleModule();
  // The layout is fixed: header, 3 string entries of 12 bytes, then 24-byte
  // resource entries (sorted: numbered types first).
  const size_t strings = 32, resources = 32 + 3 * 12;
  struct Case {
    const char* what;
    // Changes a copy of the sample in place; the message is a piece that the error must contain.
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* message;
  };
  // Several values are picked to wrap around in 32-bit arithmetic: the table offset 0xFFFFFFF0
  // plus 36 bytes would come out as 20, which looks valid. Writing 3 at strings + 12 renames the
  // second text, 7, to a number already used. The name cases patch the third resource entry
  // because its id is a name; its offset is at byte 8 and its length at byte 12.
  const Case cases[] = {
      {"magic", [](auto& b) { b[0] = 'X'; }, "not a resource module"},
      {"version", [](auto& b) { PutU32(b, 8, 2); }, "version 2"},
      {"size field", [](auto& b) { PutU32(b, 28, static_cast<uint32_t>(b.size() + 1)); }, "size"},
      {"extra byte", [](auto& b) { b.push_back(0); }, "size"},
      {"string count", [](auto& b) { PutU32(b, 12, 0x10000000); }, "tables"},
      {"string table offset", [](auto& b) { PutU32(b, 16, 0xFFFFFFF0); }, "tables"},
      {"resource count", [](auto& b) { PutU32(b, 20, 0xFFFFFFFF); }, "tables"},
      {"text offset", [=](auto& b) { PutU32(b, strings + 4, 0xFFFFFFFF); }, "text 3"},
      {"text length", [=](auto& b) { PutU32(b, strings + 8, static_cast<uint32_t>(b.size())); }, "text 3"},
      {"same text twice", [=](auto& b) { PutU32(b, strings + 12, 3); }, "twice"},
      {"data offset", [=](auto& b) { PutU32(b, resources + 16, static_cast<uint32_t>(b.size()) - 1); }, "resource"},
      {"data length", [=](auto& b) { PutU32(b, resources + 20, 0xFFFFFFFF); }, "resource"},
      {"name offset", [=](auto& b) { PutU32(b, resources + 2 * 24 + 8, 0xFFFFFFFC); }, "name"},
      {"name length", [=](auto& b) { PutU32(b, resources + 2 * 24 + 12, 0x7FFFFFFF); }, "name"},
  };
  for (const Case& c : cases) {
    // A fresh copy per case, so that only one damage is present and the message can be tied to it.
    std::vector<uint8_t> bytes = whole;
    c.damage(bytes);
    std::string error;
    EXPECT_FALSE(ResourceModule::FromBytes(bytes, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

TEST(ResourceModule, ADamagedFileNamesTheFile) {
  const auto path = std::filesystem::temp_directory_path() / "crv_damaged_module_test.res";
  std::vector<uint8_t> bytes = SampleModule();
  bytes.resize(bytes.size() / 2);
  {
    // The inner block closes the stream, which writes its buffer out before Load opens the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  std::string error;
  EXPECT_FALSE(ResourceModule::Load(path, &error));
  // FromBytes knows no path, so this checks that Load adds it to the message.
  EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  std::filesystem::remove(path);
}

}  // namespace
