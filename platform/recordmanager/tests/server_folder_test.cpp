// Server folders: their connection file, and what a folder answers when its
// server cannot be reached or the file is not one.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

#include "platform/recordmanager/private/server_folder.h"
#include "platform/recordmanager/record_manager.h"
#include "rm_test_support.h"
#include "test_server.h"

namespace {

using namespace rmtest;

struct ConnectionText {
  const char* name;
  const char* text;
  bool usable;
  const char* server;
  const char* schema;
  const char* role;
};

class ConnectionFile : public testing::TestWithParam<ConnectionText> {};

TEST_P(ConnectionFile, IsReadByLinesOfNameAndValue) {
  const ConnectionText& c = GetParam();
  rm::ServerFolder folder;
  ASSERT_EQ(rm::ParseServerFolder(c.text, &folder), c.usable);
  if (!c.usable) return;
  EXPECT_EQ(folder.server, c.server);
  EXPECT_EQ(folder.schema, c.schema);
  EXPECT_EQ(folder.role, c.role);
  rm::ServerFolder again;
  ASSERT_TRUE(rm::ParseServerFolder(rm::ServerFolderText(folder), &again));
  EXPECT_EQ(again.Identity(), folder.Identity()) << "what is written reads back the same";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ConnectionFile,
    testing::Values(
        ConnectionText{"Plain", "server=db.example\nport=5432\ndatabase=crm\nschema=sales\nrole=anna\n",
                       true, "db.example", "sales", "anna"},
        ConnectionText{"SectionCommentsBlanksAndCase",
                       "[Server]\r\n; the office server\r\n  Server = 10.0.0.5 \r\nDATABASE=crm\r\n"
                       "Schema=Sales Team\r\n\r\n# role from the password file\r\n",
                       true, "10.0.0.5", "Sales Team", ""},
        ConnectionText{"SchemaWithQuote", "database=crm\nschema=a\"b\n", true, "", "a\"b", ""},
        ConnectionText{"NoSchema", "server=db\ndatabase=crm\n", false, "", "", ""},
        ConnectionText{"NoDatabase", "server=db\nschema=sales\n", false, "", "", ""},
        ConnectionText{"SchemaTooLong",
                       "database=crm\nschema=abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij1234\n",
                       false, "", "", ""},
        ConnectionText{"NotAConnectionFile", "\x01\x02 binary junk", false, "", "", ""}),
    [](const testing::TestParamInfo<ConnectionText>& info) { return std::string(info.param.name); });

TEST(ServerFolder, UnusableConnectionAnswersStatusesNotACrashOrAWait) {
  TempDir dir;
  const std::string path = dir.File("DATA.CRV");
  const std::string definition = FileBuilder(16).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build();
  Block pb;

  // A connection file without its schema: the folder is neither kind.
  std::ofstream(dir.File(kRecordManagerServerFile)) << "server=127.0.0.1\ndatabase=crm\n";
  EXPECT_TRUE(IsServerFolder(dir.path()));
  EXPECT_EQ(Create(path, definition), rm::kStatusCannotCreate);
  EXPECT_EQ(Open(pb, path), rm::kStatusPermissionDenied);
  EXPECT_FALSE(RecordManagerFileExists(path));

  // A server that is not there (nothing listens on port 1 of this computer).
  std::ofstream(dir.File(kRecordManagerServerFile))
      << "server=127.0.0.1\nport=1\ndatabase=crm\nschema=gone\nsslmode=disable\n";
  EXPECT_EQ(Create(path, definition), rm::kStatusCannotCreate);
  EXPECT_EQ(Open(pb, path), rm::kStatusIoError);
  EXPECT_FALSE(RecordManagerFileExists(path));
}

// Regression: a connection file written by hand, naming a server on another
// computer with sslmode=disable (or allow or prefer, which fall back to the
// clear), opened the folder without TLS, which its setup screen refuses. Such a
// folder is refused at once, before anything crosses the network, and says why.
TEST(ServerFolder, AnotherComputerWithoutTlsIsRefusedAtOpen) {
  const struct {
    const char* host;
    const char* sslmode;
    bool inTheClear;
  } rules[] = {
      {"db.example", "disable", true},   {"192.0.2.1", "prefer", true},     {"192.0.2.1", "allow", true},
      {"db.example", "sometimes", true}, {"db.example", "require", false},  {"db.example", "verify-ca", false},
      {"db.example", "verify-full", false}, {"db.example", "", false},      {"127.0.0.1", "disable", false},
      {"localhost", "prefer", false},    {"/run/postgresql", "disable", false}, {"", "disable", false},
      {"127.0.0.256", "disable", true},
  };
  for (const auto& r : rules) {
    RecordManagerServer server;
    server.server = r.host;
    server.sslmode = r.sslmode;
    EXPECT_EQ(RecordManagerServerInTheClear(server), r.inTheClear) << r.host << " " << r.sslmode;
  }

  const std::string definition = FileBuilder(16).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build();
  for (const char* mode : {"disable", "prefer", "allow"}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    const std::string path = dir.File("DATA.CRV");
    // TEST-NET-1: an address of another computer that nothing answers.
    std::ofstream(dir.File(kRecordManagerServerFile))
        << "server=192.0.2.1\ndatabase=crm\nschema=sales\nrole=anna\nsslmode=" << mode << "\n";
    Block pb;
    EXPECT_EQ(Open(pb, path), rm::kStatusAccessDenied);
    EXPECT_NE(RecordManagerServerProblem(path).find("reached only over TLS"), std::string::npos)
        << RecordManagerServerProblem(path);
    EXPECT_EQ(Create(path, definition), rm::kStatusCannotCreate);
  }
}

// A folder that asks for TLS with the server's name checked works only when its
// authority signed the server's certificate; the server refuses its role
// without TLS, so a folder that works was encrypted. Otherwise the open fails
// as for a server that cannot be reached.
TEST(ServerFolder, OverTlsWorksOnlyWithTheAuthorityThatSignedTheServer) {
  std::string why;
  TestServer* server = TestServer::Get(&why);
  ASSERT_NE(server, nullptr) << why;
  ASSERT_FALSE(server->TlsFolderText(true).empty()) << server->tlsWhy();
  const std::string definition = FileBuilder(16).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build();
  const struct {
    bool ownAuthority;
    int open;
  } cases[] = {{true, rm::kOk}, {false, rm::kStatusIoError}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ownAuthority ? "the server's authority" : "a stranger authority");
    TempDir dir;
    const std::string path = dir.File("DATA.CRV");
    std::ofstream(dir.File(kRecordManagerServerFile)) << server->TlsFolderText(c.ownAuthority);
    EXPECT_EQ(Create(path, definition), c.open == rm::kOk ? rm::kOk : rm::kStatusCannotCreate);
    Block pb;
    ASSERT_EQ(Open(pb, path), c.open);
    if (c.open != rm::kOk) continue;
    std::string record = Record(16);
    PutU32(&record, 0, 42);
    ASSERT_EQ(Insert(pb, record), rm::kOk);
    EXPECT_EQ(Close(pb), rm::kOk);
    EXPECT_EQ(RecordsSeenByAnotherConnection(path), 1);
  }
}

class ServerFolderFiles : public OnBothBackends<testing::Test> {};

TEST_P(ServerFolderFiles, ExistOnceCreatedInEitherKindOfFolder) {
  TempDir dir;
  const std::string path = dir.File("DATA.CRV");
  EXPECT_EQ(IsServerFolder(dir.path()), GetParam() == Backend::kServer);
  EXPECT_FALSE(RecordManagerFileExists(path));
  ASSERT_EQ(Create(path, FileBuilder(16).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build()), 0);
  EXPECT_TRUE(RecordManagerFileExists(path));
  EXPECT_TRUE(RecordManagerFileExists(dir.path() + "\\DATA.CRV")) << "either separator";
  EXPECT_FALSE(RecordManagerFileExists(dir.File("OTHER.CRV")));
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerFolderFiles, BothBackends(), BackendName);

// The folders on disk that only one computer may use: what statfs tells of them.
TEST(NetworkFileSystem, IsToldFromALocalDiskByItsType) {
  const struct {
    long type;
    const char* name;
  } cases[] = {
      {0x6969, "NFS"},
      {0x517B, "SMB/CIFS"},
      {static_cast<long>(0xFF534D42), "SMB/CIFS"},
      {static_cast<long>(0xFE534D42), "SMB/CIFS"},
      {0x65735546, "FUSE (sshfs and others)"},
      {0x01021997, "9P"},
      {0xEF53, nullptr},      // ext4
      {0x58465342, nullptr},  // XFS
      {0x01021994, nullptr},  // tmpfs
      {static_cast<long>(0x9123683E), nullptr},  // Btrfs
  };
  for (const auto& c : cases) {
    const char* name = NetworkFileSystemKind(c.type);
    EXPECT_EQ(name ? std::string(name) : "local", c.name ? std::string(c.name) : "local") << std::hex << c.type;
  }
  TempDir dir;
  EXPECT_EQ(NetworkFileSystemName(dir.path()), nullptr) << "the tests' temporary folder is local";
}

// Where the server has lz4, the records are stored compressed with it (the
// server's default compression took the larger part of an insert's time),
// those written alone, in a group and by an update alike, and read back whole.
TEST(ServerFolderStorage, RecordsAreCompressedWithLz4WhereTheServerHasIt) {
  UseBackend(Backend::kServer);
  TempDir server;
  const std::string path = server.File("LARGE.CRV");
  UseBackend(Backend::kDisk);
  ASSERT_EQ(Create(path, FileBuilder(4000, 4096).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build()), 0);
  const auto record = [](int32_t id, char fill) {
    std::string rec = Le32(id);
    for (int i = 0; rec.size() < 4000; ++i) rec += fill + std::to_string(i % 97) + " ";
    return rec.substr(0, 4000);
  };
  Block pb;
  ASSERT_EQ(Open(pb, path), 0);
  ASSERT_EQ(Insert(pb, record(1, 'a')), 0);
  ASSERT_EQ(GroupCall(rm::kBeginGroup), 0);
  ASSERT_EQ(Insert(pb, record(2, 'b')), 0);
  ASSERT_EQ(Insert(pb, record(3, 'c')), 0);
  ASSERT_EQ(GroupCall(rm::kEndGroup), 0);
  std::string rec, key = Le32(3);
  ASSERT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 0), 0);
  ASSERT_EQ(Update(pb, record(3, 'd')), 0);
  if (SeenByAnotherConnection(path, "max((SELECT count(*) FROM pg_settings WHERE name = "
                                    "'default_toast_compression' AND 'lz4' = ANY(enumvals)))") != 1) {
    Close(pb);
    GTEST_SKIP() << "the server has no lz4";
  }
  EXPECT_EQ(SeenByAnotherConnection(path, "count(*) FILTER (WHERE pg_column_compression(data) = 'lz4')"), 3);
  for (const auto& [id, fill] : {std::pair{1, 'a'}, {2, 'b'}, {3, 'd'}}) {
    key = Le32(id);
    ASSERT_EQ(Get(pb, rm::kGetEqual, &rec, &key, 0), 0);
    EXPECT_EQ(rec, record(id, fill)) << id;
  }
  Close(pb);
}

// Files of a folder on disk put in the place of a server folder's: their records
// and owner, every file or none.
TEST(ServerFolderReplace, TakesEveryRecordAndTheOwnerOfEachFileOrNothing) {
  TempDir disk;
  UseBackend(Backend::kServer);
  TempDir server;
  server.path();
  UseBackend(Backend::kDisk);
  const std::string definition = FileBuilder(32).Key(0, {{1, 4, 0, rm::kTypeInteger}}).Build();
  auto fill = [&](const std::string& path, std::vector<int32_t> ids, const std::string& owner) {
    ASSERT_EQ(Create(path, definition), 0);
    Block pb;
    ASSERT_EQ(Open(pb, path), 0);
    for (int32_t id : ids) ASSERT_EQ(Insert(pb, Le32(id) + Z("r" + std::to_string(id), 28)), 0);
    if (!owner.empty()) {
      std::string name = owner + '\0';
      uint32_t length = static_cast<uint32_t>(name.size());
      std::string key(256, '\0');
      ASSERT_EQ(RecordManagerCall(rm::kSetOwner, pb.bytes, name.data(), &length, key.data(), 255,
                                  rm::kOwnerNameForAnyAccessEncrypted),
                0);
    }
    Close(pb);
  };
  auto ids = [&](const std::string& path, const std::string& owner) {
    Block pb;
    std::vector<int32_t> seen;
    if (Open(pb, path, 0, owner) != 0) return seen;
    seen = WalkIds(pb, 0);
    Close(pb);
    return seen;
  };
  ASSERT_NO_FATAL_FAILURE(fill(disk.File("A.CRV"), {1, 2, 3}, ""));
  ASSERT_NO_FATAL_FAILURE(fill(disk.File("B.CRV"), {7}, "Kz7#pQ2w"));
  ASSERT_NO_FATAL_FAILURE(fill(server.File("A.CRV"), {9}, ""));

  ASSERT_EQ(RecordManagerReplaceOnServer({{disk.File("A.CRV"), server.File("A.CRV"), ""},
                                          {disk.File("B.CRV"), server.File("B.CRV"), "Kz7#pQ2w"}}),
            0);
  EXPECT_EQ(ids(server.File("A.CRV"), ""), (std::vector<int32_t>{1, 2, 3}));
  Block pb;
  EXPECT_EQ(Open(pb, server.File("B.CRV")), rm::kStatusInvalidOwner) << "the owner came along";
  EXPECT_EQ(ids(server.File("B.CRV"), "Kz7#pQ2w"), (std::vector<int32_t>{7}));

  // One copy that cannot be made: none is.
  ASSERT_NO_FATAL_FAILURE(fill(disk.File("C.CRV"), {4, 5}, ""));
  EXPECT_NE(RecordManagerReplaceOnServer({{disk.File("C.CRV"), server.File("A.CRV"), ""},
                                          {disk.File("MISSING.CRV"), server.File("D.CRV"), ""}}),
            0);
  EXPECT_EQ(ids(server.File("A.CRV"), ""), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_FALSE(RecordManagerFileExists(server.File("D.CRV")));
  // A file open here cannot be replaced.
  ASSERT_EQ(Open(pb, server.File("A.CRV")), 0);
  EXPECT_EQ(RecordManagerReplaceOnServer({{disk.File("C.CRV"), server.File("A.CRV"), ""}}),
            rm::kStatusFileLocked);
  Close(pb);
}

}  // namespace
