/*
 * Checks the byte-vector forms of packing and expanding in three ways: against a fixed stream, by
 * packing and expanding again, and against a separate program when it is present. The tests share
 * nothing but constant data and a small helper, so they can run in any order. A reached limit and
 * damaged streams are judged by the answer code.
 */
#include "platform/implode/implode.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The format's own example: a stream of eight bytes that holds "AIAIAIAIAIAIA".
const std::vector<uint8_t> kExample = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f};

TEST(ImplodeTest, ExplodesTheFormatsExample) {
  std::vector<uint8_t> out;
  ASSERT_EQ(ExplodeBytes(kExample.data(), kExample.size(), 1024, &out), kImplodeOk);
  EXPECT_EQ(std::string(out.begin(), out.end()), "AIAIAIAIAIAIA");
}

TEST(ImplodeTest, RoundTripsDataOfEveryShape) {
  // A fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<uint8_t> noise(50000);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, Bytes("x"), std::vector<uint8_t>(40000, ' '), noise, Bytes(std::string(3000, 'a') + "tail")};
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.size());
    std::vector<uint8_t> packed, back;
    ASSERT_EQ(ImplodeBytes(input.data(), input.size(), kImplodeBinary, kImplodeDictionary1k, &packed), kImplodeOk);
    // Empty input packs into no bytes at all, so there is no header to look at.
    if (!input.empty()) {
      ASSERT_GE(packed.size(), 2u);
      EXPECT_EQ(packed[0], 0);  // binary
      EXPECT_EQ(packed[1], 4);  // dictionary of 1,024 bytes
    }
    // One byte of room beyond the input: a surplus byte would land in back and fail the
    // comparison.
    ASSERT_EQ(ExplodeBytes(packed.data(), packed.size(), input.size() + 1, &back), kImplodeOk);
    EXPECT_EQ(back, input);
  }
}

TEST(ImplodeTest, ExpansionStopsAtItsLimit) {
  const std::vector<uint8_t> input(100000, 0);
  std::vector<uint8_t> packed, back;
  ASSERT_EQ(ImplodeBytes(input.data(), input.size(), kImplodeBinary, kImplodeDictionary1k, &packed), kImplodeOk);
  // With pieces of 4,096 bytes, for example, the second finds room for 904 and is cut there, which
  // makes exactly 5,000.
  EXPECT_EQ(ExplodeBytes(packed.data(), packed.size(), 5000, &back), kImplodeAborted);
  EXPECT_EQ(back.size(), 5000u);
}

TEST(ImplodeTest, DamagedStreamsAreRefused) {
  std::vector<uint8_t> packed;
  const std::string text(20000, 'q');
  ASSERT_EQ(ImplodeBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), kImplodeBinary,
                         kImplodeDictionary1k, &packed),
            kImplodeOk);
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
  };
  std::vector<uint8_t> cut(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
  // The second and third streams are kExample with one header byte changed, 0x00 to 0x07 or 0x04
  // to 0x09, so that byte alone causes the refusal.
  const Case cases[] = {
      {"too short", {0x00, 0x04}},
      {"unknown kind", {0x07, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f}},
      {"unknown dictionary", {0x00, 0x09, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f}},
      {"cut in the middle", cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> out;
    // The limit of 1,048,576 bytes lies far above the 20,000 packed, so it is not what stops the
    // cut stream.
    EXPECT_NE(ExplodeBytes(c.stream.data(), c.stream.size(), 1 << 20, &out), kImplodeOk);
  }
}

// dynamite, an independent expander of the format, gives back what was packed.
TEST(ImplodeTest, DynamiteExpandsWhatWasImploded) {
  if (!QFile::exists("/usr/bin/dynamite")) GTEST_SKIP() << "dynamite is not installed";
  QTemporaryDir dir;
  std::string input;
  for (int i = 0; i < 3000; ++i) input += "Record " + std::to_string(i % 97) + std::string(i % 13, ' ');
  std::vector<uint8_t> packed;
  ASSERT_EQ(ImplodeBytes(reinterpret_cast<const uint8_t*>(input.data()), input.size(), kImplodeBinary,
                         kImplodeDictionary1k, &packed),
            kImplodeOk);
  QFile in(dir.filePath("packed"));
  ASSERT_TRUE(in.open(QIODevice::WriteOnly));
  in.write(reinterpret_cast<const char*>(packed.data()), static_cast<qint64>(packed.size()));
  // Closing flushes what QFile still buffers before the other process reads the file.
  in.close();
  ASSERT_EQ(QProcess::execute("/usr/bin/dynamite", {dir.filePath("packed"), dir.filePath("plain")}), 0);
  QFile out(dir.filePath("plain"));
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(out.readAll().toStdString(), input);
}

}  // namespace
