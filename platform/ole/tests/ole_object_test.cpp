// Objects in storages: their two streams, links, files described for embedding,
// and a compound file the layer wrote as an outside reader (python3-olefile)
// reads it.

#include "platform/ole/ole_object.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ole_test_support.h"

namespace {

// Writes objects and links into storages and reads them back, first through the layer's own calls
// and at the end through a Python script. The information lines are tested alone, then in storages
// that go through Commit and a second Open on the same bytes, so the checks see what was written
// and not the first tree in memory. ClassIdText serves the last test: it turns a class identifier
// into the upper-case text expected from the script, with empty text for an identifier of all
// zeros.
std::string ClassIdText(const ClassId& id) {
  if (std::all_of(id.begin(), id.end(), [](uint8_t b) { return b == 0; })) return "";
  QUuid uuid;
  // The first three fields are stored low byte first, so on a little-endian host a plain copy
  // gives their values: bytes 78 56 34 12 become 12345678 in the text. The last eight bytes are
  // single bytes and need no such care.
  std::memcpy(&uuid.data1, id.data(), 4);
  std::memcpy(&uuid.data2, id.data() + 4, 2);
  std::memcpy(&uuid.data3, id.data() + 6, 2);
  std::memcpy(uuid.data4, id.data() + 8, 8);
  return uuid.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

TEST(OleObject, InfoLinesKeepEveryName) {
  const ObjectInfo cases[] = {
      {"offer.pdf", "application/pdf", ""},
      {"two\nlines\\and a backslash.txt", "text/plain", "/home/ann/two\nlines\\x.txt"},
      {"caf\xE9 latin-1 bytes.txt", "text/plain", "/tmp/caf\xE9.txt"},
      {"a=b.txt", "text/plain", ""}};
  for (const ObjectInfo& info : cases) {
    const std::vector<uint8_t> bytes = FormatObjectInfo(info);
    // One line end for each of the three fields: a newline inside a value must be escaped, or the
    // second case, with one in its name and one in its link, would count five.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3) << info.name;
    EXPECT_EQ(ParseObjectInfo(bytes), info) << info.name;
  }
  // A name without a type is not enough for an object, whereas a missing link line just leaves the
  // link empty, as the next check shows.
  EXPECT_EQ(ParseObjectInfo(Bytes("name=x\n")), std::nullopt);
  // Lines another version may add are passed over.
  EXPECT_EQ(ParseObjectInfo(Bytes("size=3\ntype=text/plain\nname=a\n")),
            (ObjectInfo{"a", "text/plain", ""}));
}

TEST(OleObject, EmbeddedObjectAndLinkThroughBytes) {
  MemoryLockBytes bytes;
  StorageStatus status;
  auto file = StorageFile::Create(bytes, StorageMode::kTransacted, &status);
  ASSERT_NE(file, nullptr);
  const ObjectInfo offer{"offer.pdf", "application/pdf", ""};
  ASSERT_EQ(StoreObject(file->root(), offer, Bytes("%PDF-1.4")), StorageStatus::kOk);
  ASSERT_EQ(file->Commit(), StorageStatus::kOk);

  auto opened = StorageFile::Open(bytes, StorageMode::kTransacted, &status);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(ReadObjectInfo(opened->root()), offer);
  ASSERT_NE(ObjectContents(opened->root()), nullptr);
  EXPECT_EQ(*ObjectContents(opened->root()), Bytes("%PDF-1.4"));
  EXPECT_EQ(opened->root().classId(), ObjectClassId("application/pdf"));

  // The same storage made a link: its old contents go.
  const ObjectInfo linked{"plan.txt", "text/plain", "/srv/plans/plan.txt"};
  ASSERT_EQ(StoreLink(opened->root(), linked), StorageStatus::kOk);
  ASSERT_EQ(opened->Commit(), StorageStatus::kOk);
  auto again = StorageFile::Open(bytes, StorageMode::kTransacted, &status);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ReadObjectInfo(again->root()), linked);
  EXPECT_EQ(again->root().Stream(kObjectContentsStream), nullptr);
  EXPECT_EQ(ObjectContents(again->root()), nullptr);
  EXPECT_EQ(ReadObjectInfo(Storage()), std::nullopt);
}

TEST(OleObject, ClassIdentifiersAndTypeNames) {
  EXPECT_EQ(ObjectClassId("image/png"), ObjectClassId("image/png"));
  EXPECT_NE(ObjectClassId("image/png"), ObjectClassId("image/jpeg"));
  // A name-based identifier of version 5 in the GUID layout: the version in the
  // high nibble of the fourth field's last byte (byte 7), the variant in byte 8.
  const ClassId id = ObjectClassId("image/png");
  EXPECT_EQ(id[7] >> 4, 5);
  EXPECT_EQ(id[8] & 0xC0, 0x80);
  EXPECT_EQ(ObjectTypeName("image/png"), "PNG image");
  EXPECT_EQ(ObjectTypeName("application/x-no-such-type"), "application/x-no-such-type");
}

TEST(OleObject, OnlyARegularReadableFileIsDescribed) {
  QTemporaryDir folder;
  const std::string dir = folder.path().toStdString();
  const std::string file = dir + "/notes.txt";
  std::ofstream(file) << "hello\n";
  const std::string link = dir + "/shortcut.txt";
  std::filesystem::create_symlink(file, link);

  std::string error;
  EXPECT_EQ(DescribeFile(dir, false, &error), std::nullopt);
  EXPECT_EQ(error, "only a file can become a document");
  EXPECT_EQ(DescribeFile(dir + "/missing.txt", false, &error), std::nullopt);
  // Readable but a device, so being able to open a path is not enough.
  EXPECT_EQ(DescribeFile("/dev/null", false, &error), std::nullopt);

  EXPECT_EQ(DescribeFile(file, false, &error), (ObjectInfo{"notes.txt", "text/plain", ""}));
  // A link names the file itself, whatever path led to it.
  const std::optional<ObjectInfo> linked = DescribeFile(link, true, &error);
  ASSERT_TRUE(linked);
  // Compared with the canonical path because the temporary folder may itself be reached through a
  // symbolic link.
  EXPECT_EQ(linked->link, std::filesystem::canonical(file).string());

  Storage storage;
  ASSERT_EQ(StoreFileObject(storage, file, false, &error), StorageStatus::kOk);
  EXPECT_EQ(*ObjectContents(storage), Bytes("hello\n"));
}

// The outside reader is the interpreter Debian installs olefile for; the first
// python3 on a developer's path may be another one.
TEST(OleObject, AnOutsideReaderAgrees) {
  const QString python = QStringLiteral("/usr/bin/python3");
  // execute gives a negative result when the interpreter cannot be started, so a missing python3
  // skips the test just as a missing module does.
  if (QProcess::execute(python, {"-c", "import olefile"}) != 0)
    GTEST_SKIP() << "/usr/bin/python3 cannot import olefile: install python3-olefile "
                    "(scripts/bootstrap) to compare with an outside reader";

  Storage root;
  ASSERT_EQ(root.WriteStream("Display Name", Bytes(std::string("Offer\0", 6))), StorageStatus::kOk);
  Storage* object = root.CreateStorage("DYL Object Storage");
  ASSERT_NE(object, nullptr);
  // At 5,000 bytes this stream is past the 4,096-byte limit below which a compound file packs
  // streams into its mini stream; the short streams here stay under it, so the reader meets both
  // ways of storing.
  std::vector<uint8_t> large(5000);
  // The pattern repeats after 251 bytes, which does not divide a 512-byte sector: the second
  // sector starts with 512 % 251 = 10 and the third with 20, so sectors read in the wrong order
  // change the result.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i % 251);
  ASSERT_EQ(StoreObject(*object, {"big.bin", "application/octet-stream", ""}, large),
            StorageStatus::kOk);
  ASSERT_NE(root.CreateStorage("Empty Storage"), nullptr);
  ASSERT_EQ(root.SetClassId(ObjectClassId("text/plain")), StorageStatus::kOk);

  std::vector<uint8_t> bytes;
  ASSERT_EQ(StorageFile::Serialize(root, &bytes), StorageStatus::kOk);
  QTemporaryDir folder;
  const QString path = folder.filePath("document.cfb");
  std::ofstream(path.toStdString(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  QProcess reader;
  reader.start(python, {QString(CRV_TEST_DATA_DIR) + "/list_compound.py", path});
  ASSERT_TRUE(reader.waitForFinished(60000));
  ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  const std::string seen = reader.readAllStandardOutput().toStdString();

  auto hex = [](const std::vector<uint8_t>& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()))
        .toHex()
        .toStdString();
  };
  // The root has an empty name, which leaves two blanks after its first word, and the storage
  // without a class identifier ends in a blank.
  std::vector<std::string> expected = {
      "storage  " + ClassIdText(root.classId()),
      "stream Display Name " + hex(*root.Stream("Display Name")),
      "storage DYL Object Storage " + ClassIdText(object->classId()),
      "stream DYL Object Storage/Contents " + hex(large),
      "stream DYL Object Storage/Object Info " + hex(*object->Stream(kObjectInfoStream)),
      "storage Empty Storage "};
  // The output is compared as one text, so the script has to print its lines in this same sorted
  // order.
  std::sort(expected.begin(), expected.end());
  std::string wanted;
  for (const std::string& line : expected) wanted += line + "\n";
  EXPECT_EQ(seen, wanted);
}

}  // namespace
