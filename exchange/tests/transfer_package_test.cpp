/*
 * Packs small data files into a compound file of imploded streams, unpacks them again, and checks
 * what is refused and what is mailed. The fixture writes the data files, and packing puts the
 * package beside them. Tests of refusals build their own packages instead, from a Storage tree
 * that is serialized to bytes and written to disk. Mail goes through a replaceable seam, which is
 * reset after every test. A successful unpacking leaves a directory outside the fixture's own, so
 * the test that asked for it removes it.
 */
#include "exchange/transfer_package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "core/text_store.h"
#include "platform/implode/implode.h"
#include "platform/ole/compound_storage.h"
#include "platform/ole/tests/ole_test_support.h"
#include "platform/tests/debian_python.h"
#include "platform/tests/heap_peak.h"
#include "platform/ui/message_box.h"
#include "folders/tests/folders_fixture.h"

namespace {

std::string Path(const QTemporaryDir& dir, const char* name) { return dir.filePath(name).toStdString(); }

// ASSERT_TRUE needs a function that returns void. A failed open leaves only this helper, and the
// calling test goes on.
void WriteBytes(const std::string& path, const std::string& bytes) {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// A file that cannot be opened gives a marker text instead of an empty string, so a missing
// EMPTY.DAT cannot pass for an empty one.
std::string ReadBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(missing)");
}

// Data files of a folder in small: blank-padded records, and bytes of every value.
std::string DataFile(int records) {
  // Each record ends in its number cut to one byte: record 255 ends in 0xFF and record 256 in 0x00
  // again. With 300 records every byte value occurs, including those a text conversion would
  // damage.
  std::string out;
  for (int i = 0; i < records; ++i) out += "Entry " + std::to_string(i) + std::string(200, ' ') + std::string(1, char(i));
  return out;
}

// Gives each test three data files in dir_, one of them empty, and the list of their paths in
// files_.
class TransferPackageTest : public folders_test::FoldersTest {
 protected:
  void SetUp() override {
    FoldersTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before going on.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(dir_.isValid());
    WriteBytes(Path(dir_, "ENTRIES.DAT"), DataFile(300));
    WriteBytes(Path(dir_, "NOTES.DAT"), DataFile(7));
    WriteBytes(Path(dir_, "EMPTY.DAT"), "");
    // The empty path in second place stands for nothing and must be passed over by the packing:
    // the unpacked list has three names, in this order.
    files_ = {Path(dir_, "ENTRIES.DAT"), "", Path(dir_, "NOTES.DAT"), Path(dir_, "EMPTY.DAT")};
  }
  void TearDown() override {
    // The seams set by tests capture locals of the test body by reference, and these are gone by
    // now, so the seam must not outlive the test.
    SetTransferMailSeam({});
    FoldersTest::TearDown();
  }
  // Uses EXPECT because a function that returns a value cannot use ASSERT. After a failure the
  // test goes on with whatever path was filled in.
  std::string Pack() {
    std::string package, error;
    EXPECT_EQ(PackTransferFiles(dir_.path().toStdString(), "Entries for you", files_, &package, &error), 0) << error;
    return package;
  }

  // Its destructor deletes the directory with everything in it, so packages and crafted files
  // written there need no cleaning up.
  QTemporaryDir dir_;
  std::vector<std::string> files_;
};

TEST_F(TransferPackageTest, PackageUnpacksIntoAPrivateDirectory) {
  const std::string package = Pack();
  EXPECT_EQ(QFileInfo(QString::fromStdString(package)).fileName().toStdString(), GetText(kPackageNameText));
  UnpackedPackage out;
  std::string error;
  ASSERT_TRUE(UnpackTransferPackage(package, kUnpackLimit, &out, &error)) << error;
  EXPECT_EQ(out.message, "Entries for you");
  // The names come back without their directories, in the order of packing.
  EXPECT_EQ(out.files, (std::vector<std::string>{"ENTRIES.DAT", "NOTES.DAT", "EMPTY.DAT"}));
  // The directory is joined to the name without a separator, so it must end in one.
  for (const std::string& name : out.files) EXPECT_EQ(ReadBytes(out.directory + name), ReadBytes(Path(dir_, name.c_str())));
  // The mask keeps just the read rights of group and others, and the empty set it is compared with
  // means that neither is granted.
  EXPECT_EQ(QFileInfo(QString::fromStdString(out.directory)).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions());
  QDir(QString::fromStdString(out.directory)).removeRecursively();
}

// Independent readers: olefile lists the streams, dynamite expands each file.
const char* const kListStreams = R"(
import olefile, sys
ole = olefile.OleFileIO(sys.argv[1])
print(sorted('/'.join(s) for s in ole.listdir()))
print(ole.openstream(sys.argv[2]).read().split(b'\0')[:-1])
for name in sys.argv[3:]:
    open(sys.argv[1] + '.' + name, 'wb').write(ole.openstream(name).read())
)";

TEST_F(TransferPackageTest, OlefileAndDynamiteReadThePackage) {
  if (!DebianPythonHasModule("olefile")) GTEST_SKIP() << "python3-olefile is not installed";
  const std::string package = Pack();
  QString out;
  // The script takes the package, then the stream whose names it splits at the zero bytes, then
  // the streams to write out raw as the package's path, a dot and the name.
  ASSERT_EQ(RunDebianPython(kListStreams, {QString::fromStdString(package), GetText(kPackageNamesStreamText), "ENTRIES.DAT", "NOTES.DAT"},
                            &out),
            0)
      << out.toStdString();
  // The stream list is sorted by the script, but the names keep their packing order, which is why
  // EMPTY.DAT is first in one and last in the other.
  EXPECT_EQ(out.toStdString(), "['EMPTY.DAT', 'ENTRIES.DAT', 'Message', 'NOTES.DAT', 'Names']\n"
                               "[b'ENTRIES.DAT', b'NOTES.DAT', b'EMPTY.DAT']\n");
  // This skip comes late on purpose of order: the layout of the compound file has been checked by
  // now, and only the expansion needs dynamite.
  if (!QFile::exists("/usr/bin/dynamite")) GTEST_SKIP() << "dynamite is not installed";
  for (const char* name : {"ENTRIES.DAT", "NOTES.DAT"}) {
    SCOPED_TRACE(name);
    const QString stream = QString::fromStdString(package) + "." + name;
    // Dynamite expands the bare stream, so a stream must hold imploded data from its first byte,
    // with no header before it.
    ASSERT_EQ(QProcess::execute("/usr/bin/dynamite", {stream, stream + ".plain"}), 0);
    EXPECT_EQ(ReadBytes((stream + ".plain").toStdString()), ReadBytes(Path(dir_, name)));
  }
}

TEST_F(TransferPackageTest, CraftedPackagesAreRefusedAndWriteNothing) {
  std::vector<uint8_t> packed;
  // One such stream expands to 5000 bytes and stays below the bound of 8000 in the last case. Two
  // make 10000 and pass it, so the bound is shown to hold for the sum of the files.
  const std::string plain(5000, 'z');
  ImplodeBytes(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), kImplodeBinary, kImplodeDictionary1k, &packed);
  struct Case {
    const char* what;
    std::string names;              // the names stream
    std::vector<std::string> streams;  // streams that hold the packed data
    int64_t limit;
  };
  const std::string names = GetText(kPackageNamesStreamText);
  // The lengths are given because a plain literal would end at its first zero byte:
  // "A.DAT\0A.DAT\0" is 5 + 1 + 5 + 1 = 12. The case without an end relies on the opposite, a
  // literal whose closing zero is not copied.
  const Case cases[] = {
      {"a name that climbs out", std::string("..\\x\0", 5), {"..\\x"}, kUnpackLimit},
      {"a dotted name", std::string("..\0", 3), {}, kUnpackLimit},
      {"an absolute name", std::string("/tmp/x\0", 7), {}, kUnpackLimit},
      {"a drive name", std::string("C:x\0", 4), {}, kUnpackLimit},
      {"a name without its stream", std::string("GONE.DAT\0", 9), {}, kUnpackLimit},
      {"a name twice", std::string("A.DAT\0A.DAT\0", 12), {"A.DAT"}, kUnpackLimit},
      {"the names stream itself", names + std::string(1, '\0'), {}, kUnpackLimit},
      {"a name without its end", "A.DAT", {"A.DAT"}, kUnpackLimit},
      {"an empty name", std::string("\0", 1), {}, kUnpackLimit},
      {"expansion past the bound", std::string("A.DAT\0B.DAT\0", 12), {"A.DAT", "B.DAT"}, 8000},
  };
  // Taken before any unpacking, so that only directories that appear during the loop are judged at
  // the end.
  const QStringList before = QDir::temp().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  // Another program's "x" in the temporary folder is no sign of an escape.
  const bool tempHadX = QFile::exists(QDir::temp().filePath("x"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Storage root;
    root.WriteStream(names, std::vector<uint8_t>(c.names.begin(), c.names.end()));
    // The same packed data goes under every name, so the cases differ only in their names and
    // bound.
    for (const std::string& s : c.streams) root.WriteStream(s, packed);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(StorageFile::Serialize(root, &bytes), StorageStatus::kOk);
    const std::string package = Path(dir_, "CRAFTED.MDE");
    WriteBytes(package, std::string(bytes.begin(), bytes.end()));
    UnpackedPackage out;
    std::string error;
    EXPECT_FALSE(UnpackTransferPackage(package, c.limit, &out, &error));
    EXPECT_FALSE(error.empty());
    // The refusal names the bound the files went past.
    if (c.limit != kUnpackLimit) {
      EXPECT_NE(error.find("past 8000 bytes"), std::string::npos) << error;
    }
    EXPECT_TRUE(out.directory.empty());
    // The start-up form tells the user and leaves an empty path.
    if (c.limit != kUnpackLimit) continue;
    // A copy, because the call empties the path it is given when it refuses the package.
    std::string path = package;
    boxes_.clear();
    EXPECT_EQ(UnpackMailedFiles(&path, HWND()), 1);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(boxes_.size(), 1u);
  }
  // If the backslash were taken as a separator, "..\x" would land one level above the private
  // directory, under the name x.
  EXPECT_EQ(QFile::exists(QDir::temp().filePath("x")), tempHadX);
  EXPECT_FALSE(QFile::exists(dir_.filePath("x")));
  // No directory of a refused package stays behind.
  QStringList after = QDir::temp().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  for (const QString& name : before) after.removeAll(name);
  // Other programs may create files here meanwhile, so of the new names only those ending in .d
  // count.
  for (const QString& name : after) EXPECT_FALSE(name.endsWith(".d")) << name.toStdString();
}

// Fault guarded: each file was expanded whole in memory before it was written, so
// a package of a few packed megabytes took a gigabyte of memory.
TEST_F(TransferPackageTest, FilesAreExpandedInPiecesNotHeldWhole) {
  if (!heap_peak::kWatched) GTEST_SKIP() << "the heap is watched through the address sanitizer";
  constexpr size_t kPlainSize = size_t{24} << 20;
  std::string package;
  {
    // The inner block frees the 24 MiB of plain data and the other buffers before the measurement,
    // leaving only the package on disk.
    const std::vector<uint8_t> plain(kPlainSize, 0);
    std::vector<uint8_t> packed;
    ASSERT_EQ(ImplodeBytes(plain.data(), plain.size(), kImplodeBinary, kImplodeDictionary1k, &packed), kImplodeOk);
    Storage root;
    const std::string names("BIG.DAT\0", 8);
    root.WriteStream(GetText(kPackageNamesStreamText), std::vector<uint8_t>(names.begin(), names.end()));
    root.WriteStream("BIG.DAT", std::move(packed));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(StorageFile::Serialize(root, &bytes), StorageStatus::kOk);
    package = Path(dir_, "BIG.MDE");
    WriteBytes(package, std::string(bytes.begin(), bytes.end()));
  }
  UnpackedPackage out;
  std::string error;
  bool unpacked = false;
  const size_t growth =
      heap_peak::GrowthDuring([&] { unpacked = UnpackTransferPackage(package, kUnpackLimit, &out, &error); });
  ASSERT_TRUE(unpacked) << error;
  // A quarter is 6 MiB, so holding the whole expanded file of 24 MiB at once would fail. The size
  // check that follows rules out a low figure due to a file cut short.
  EXPECT_LT(growth, kPlainSize / 4);
  EXPECT_EQ(QFileInfo(QString::fromStdString(out.directory + "BIG.DAT")).size(), static_cast<qint64>(kPlainSize));
  QDir(QString::fromStdString(out.directory)).removeRecursively();
}

// Regression: a package whose compound file pointed many stream entries at the
// same stored data was read whole (600 streams of 2 MiB from 2.2 MB took 1.3 GB,
// and a larger one ended the program), and one that expanded 146 times was
// unpacked. The first is refused before its streams are read, the second once its
// files expand past a hundred times the package.
TEST_F(TransferPackageTest, PackagesThatClaimFarMoreThanTheyHoldAreRefused) {
  const std::string names = GetText(kPackageNamesStreamText);
  {
    Storage root;
    // The data is not imploded, which does not matter here because the refusal comes before the
    // streams are read.
    std::vector<uint8_t> stored(1 << 20, 0x5A);
    root.WriteStream("DATA.DAT", stored);
    std::string list("DATA.DAT\0", 9);
    for (int i = 0; i < 200; ++i) {
      const std::string name = "COPY" + std::to_string(i) + ".DAT";
      // Each copy starts as a stream of one byte. AliasStreams then points all 200 at the stored
      // data of DATA.DAT, so the package stays small while its entries claim about 200 MiB.
      root.WriteStream(name, {1});
      list += name + std::string(1, '\0');
    }
    root.WriteStream(names, std::vector<uint8_t>(list.begin(), list.end()));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(StorageFile::Serialize(root, &bytes), StorageStatus::kOk);
    ASSERT_EQ(AliasStreams(bytes, "DATA.DAT", "COPY"), 200);
    const std::string package = Path(dir_, "ALIASED.MDE");
    WriteBytes(package, std::string(bytes.begin(), bytes.end()));
    UnpackedPackage out;
    std::string error;
    // Starts as true, so the false expected below can come only from the call.
    bool unpacked = true;
    const size_t growth =
        heap_peak::GrowthDuring([&] { unpacked = UnpackTransferPackage(package, kUnpackLimit, &out, &error); });
    EXPECT_FALSE(unpacked);
    EXPECT_NE(error.find("claim more bytes than its " + std::to_string(bytes.size()) + " bytes hold"),
              std::string::npos)
        << error;
    // The package is a little over 1 MiB, so the bound of four times its size is far below the 200
    // MiB that reading every claimed stream would take.
    if (heap_peak::kWatched) EXPECT_LT(growth, 4 * bytes.size()) << "200 MiB claimed";
    EXPECT_TRUE(out.directory.empty());
  }
  {
    // Zeros pack far more than a hundred times smaller.
    constexpr size_t kPlainSize = size_t{40} << 20;
    const std::vector<uint8_t> plain(kPlainSize, 0);
    std::vector<uint8_t> packed;
    ASSERT_EQ(ImplodeBytes(plain.data(), plain.size(), kImplodeBinary, kImplodeDictionary1k, &packed), kImplodeOk);
    Storage root;
    const std::string list("ZEROS.DAT\0", 10);
    root.WriteStream(names, std::vector<uint8_t>(list.begin(), list.end()));
    root.WriteStream("ZEROS.DAT", std::move(packed));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(StorageFile::Serialize(root, &bytes), StorageStatus::kOk);
    // Makes sure that the case tests what it should: the package must be smaller than a hundredth
    // of 40 MiB, about 419,430 bytes, or the expansion would stay within the allowed factor.
    ASSERT_LT(kMostExpansion * static_cast<int64_t>(bytes.size()), static_cast<int64_t>(kPlainSize));
    const std::string package = Path(dir_, "ZEROS.MDE");
    WriteBytes(package, std::string(bytes.begin(), bytes.end()));
    UnpackedPackage out;
    std::string error;
    EXPECT_FALSE(UnpackTransferPackage(package, kUnpackLimit, &out, &error));
    // The text is checked because a refusal for the general size bound would also return false. It
    // must name the factor and the package's real size.
    EXPECT_NE(error.find("more than 100 times the package's " + std::to_string(bytes.size()) + " bytes"),
              std::string::npos)
        << error;
    EXPECT_TRUE(out.directory.empty());
  }
}

TEST_F(TransferPackageTest, SentPackageIsTheMailsOneAttachment) {
  TransferMail sent;
  std::string attached;
  // Stands in for the mail system. The attachment is read inside the call, at the moment a real
  // mail would be sent, and compared with the package on disk afterwards.
  SetTransferMailSeam({[&](HWND, const TransferMail& mail, std::string*) {
    sent = mail;
    attached = ReadBytes(mail.attachment);
    return true;
  }});
  EXPECT_EQ(PackAndMailFiles(HWND(), dir_.path().toStdString(), 3653, files_), 0);
  EXPECT_EQ(sent.subject, GetText(3650));
  EXPECT_EQ(sent.body, GetText(3660));
  EXPECT_EQ(attached, ReadBytes(Path(dir_, GetText(kPackageNameText))));
  EXPECT_TRUE(boxes_.empty());
}

// Until the mail library answers, a send fails: the user is told where the
// package was kept, outside the transfer's folder that goes when it ends.
TEST_F(TransferPackageTest, FailedSendKeepsThePackageAndSaysWhere) {
  // The first round leaves the seam empty, so the default sending runs and fails. The second
  // installs one that fails with a message of its own. Both must end in the same way for the user.
  for (bool withStandIn : {true, false}) {
    SCOPED_TRACE(withStandIn);
    if (withStandIn) SetTransferMailSeam({});
    else SetTransferMailSeam({[](HWND, const TransferMail&, std::string* error) {
      *error = "the server did not answer";
      return false;
    }});
    boxes_.clear();
    EXPECT_EQ(PackAndMailFiles(HWND(), dir_.path().toStdString(), 3653, files_), 1);
    ASSERT_EQ(boxes_.size(), 1u);
    const std::string& box = boxes_[0].text;
    // The path is cut out of the message between " as " and ". Send", so a change to that wording
    // has to be followed here.
    const size_t at = box.find(" as ");
    ASSERT_NE(at, std::string::npos) << box;
    std::string kept = box.substr(at + 4);
    kept = kept.substr(0, kept.find(". Send"));
    EXPECT_NE(kept.find(GetText(kPackageNameText)), std::string::npos);
    // The package must have been copied out of the transfer's folder, and the next check shows
    // that the copy has the same bytes as the one left there.
    EXPECT_NE(QFileInfo(QString::fromStdString(kept)).absolutePath(), dir_.path());
    EXPECT_EQ(ReadBytes(kept), ReadBytes(Path(dir_, GetText(kPackageNameText))));
    // The kept copy outlives the call and lies outside dir_, so its directory is removed in each
    // round.
    QDir(QFileInfo(QString::fromStdString(kept)).absolutePath()).removeRecursively();
  }
}

}  // namespace
