#pragma once
// The record manager: indexed data files of fixed- and variable-length records,
// reached through one call entry that takes an operation code, the caller's
// 128-byte position block, a data buffer with its length, a key buffer and a key
// number, and returns a status (record_manager_codes.h). Each data file is one
// SQLite database at the path the caller gives; its layout is this engine's own.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/recordmanager/record_manager_codes.h"  // IWYU pragma: export

inline constexpr int kPositionBlockSize = 128;

// How much of each data file reads map into memory: none. A mapped read of a file
// that another process cut short, or whose share went away, ends the program with
// a bus error where a copied read answers an error; and every page a scan touched
// through a map stayed in the program's resident size (gigabytes for a large
// folder). The page cache of each file (a bounded share of it) keeps what is read
// again.
inline constexpr int64_t kRecordManagerMappedBytes = 0;

// How the engine answers where callers may wonder:
// - Records come back exactly as they were written, at the length written. Under
//   blank truncation the trailing blanks behind the fixed part are not stored,
//   and a read puts them back up to that length (never further).
// - Keys through the alternate collating sequence compare their mapped bytes as
//   signed chars (mapped values 0x80 and above first), as the program's own
//   collation does; plain string keys compare unsigned. Extended-get terms
//   compare in the same orders.
// - Locks belong to the position block. A multiple-record lock (+400, also +300)
//   lasts until unlock (-1 that record, -2 all), the record's delete, close, stop
//   or the end of the process; an update keeps it. A single-record lock (+200,
//   also +100) ends with the next single lock, the record's update or delete, or
//   unlock. No lock form waits: a record locked through another position block,
//   in this process or another, answers 84 at once.
// - Opens: 0 and -1 normal, -2 read-only, -4 exclusive (85 for every other open,
//   and 85 for an exclusive open while others have the file open).
// - Owner access modes 0 to 2; mode 3 answers status 1 (its data could not be
//   both encrypted and readable without the name).
// - Each data file has companions beside it: "<path>-lock" (locks shared by every
//   process), and while it is open SQLite's "<path>-wal" and "<path>-shm".

// The call entry's implementation. The real engine is installed at start; tests of
// the layers above put a scripted fake in its place.
class RecordManager {
 public:
  virtual ~RecordManager();
  virtual int Call(int operation, void* positionBlock, void* data, uint32_t* dataLength,
                   void* keyBuffer, int keyLength, int keyNumber) = 0;
};

// Installs `manager` as the one the call entry goes to and returns the previous one
// (the caller keeps ownership of both). Null puts the real engine back.
RecordManager* SetRecordManager(RecordManager* manager);

// The real engine (never null).
RecordManager* DefaultRecordManager();

// The SQLite file layer (a VFS registered under that name) that data files on
// disk are opened through from the next open on; empty, SQLite's own. The program
// never sets it: tests put a layer there that records the files' writes and syncs.
void SetRecordManagerFileLayer(const std::string& vfsName);

// Server folders: a folder directory that holds the connection file
// kRecordManagerServerFile (lines "name=value": server, port, database, schema,
// role, sslmode, sslrootcert; never a password, which libpq takes from the
// user's password file) instead of data files. Its data files are tables in
// that schema on a PostgreSQL server, so that several computers can work in the
// folder at once; opens, locks and statuses are those of a folder on disk.
inline constexpr const char* kRecordManagerServerFile = "CRVSERVER.INI";
bool IsServerFolder(const std::string& folder);
// Whether the data file at `path` exists: on disk, or in its server folder.
bool RecordManagerFileExists(const std::string& path);
// Why the server of the folder that holds the data file `path` could not be
// reached or refused the login at the last try ("The server refused the
// password: ..." and libpq's own words, UTF-8); empty when that try worked or
// the folder is none on a server.
std::string RecordManagerServerProblem(const std::string& path);
// Whether a server folder this process works in lost its server: why (in the
// words of RecordManagerServerProblem), empty while every server answers. *loss
// grows with each connection lost, so that each loss is told once.
std::string RecordManagerServerOutage(uint64_t* loss);
// Tries again to reach each server that was lost (not within a second of the
// last attempt's end): true when every one answers again.
bool RecordManagerReachServers();

// Two programs that open one new folder at once both make its data files: the
// second maker of a data file waits here until the first is done (its records
// in) and then opens the file the first made. Holds until
// RecordManagerEndMaking; nests. False when nothing could be held.
bool RecordManagerBeginMaking(const std::string& path);
void RecordManagerEndMaking(const std::string& path);

// What a server folder's connection file names (UTF-8; the authority file a path
// of the file system).
struct RecordManagerServer {
  std::string server;
  std::string port;
  std::string database;
  std::string schema;
  std::string role;
  std::string sslmode;
  std::string sslrootcert;
};
// What the connection file of the server folder that holds the data file
// `path` names; false when the folder is none on a server, or its connection
// file cannot be read.
bool RecordManagerServerOf(const std::string& path, RecordManagerServer* server);
// Whether `host` names this computer: a loopback name or address, or a socket
// directory (none: libpq's own socket).
bool RecordManagerIsThisComputer(const std::string& host);
// Whether a session to `server` could cross the network without TLS: a server
// on another computer with an sslmode other than require, verify-ca and
// verify-full ("disable", or "allow" and "prefer", which fall back to a
// connection in the clear without a word). Such a folder is not opened: its
// password and records would be there for anyone on the way to read. No sslmode
// at all is verify-full for another computer, libpq's own choice for this one.
bool RecordManagerServerInTheClear(const RecordManagerServer& server);

// The text of the connection file that names `server`; empty when the file
// would not be read back as that folder (a value holding a line break, no
// database or schema, a schema name too long for the server).
std::string RecordManagerServerText(const RecordManagerServer& server);
// Logs in to `server` as a server folder's session does, with `password` (when
// empty, libpq's password file or the server's own rules decide), and leaves
// again: empty when the server let the role in, else why, in the words of
// RecordManagerServerProblem. *passwordUsed: whether the login took a password.
std::string RecordManagerTryServer(const RecordManagerServer& server, const std::string& password,
                                   bool* passwordUsed);

// Puts each `from` data file (a restore made beside a server folder, on disk) in
// the place of its `to` file of the server folder: `to` made anew with the
// structure and owner of `from` (opened with `owner`) and given its records, all
// of the files in one server transaction, so that either every one is replaced
// or none is. Status (85 when a `to` is open elsewhere).
struct RecordManagerCopy {
  std::string from;
  std::string to;
  std::string owner;
};
int RecordManagerReplaceOnServer(const std::vector<RecordManagerCopy>& copies);

// A folder of data files is shared safely only by processes on one computer:
// SQLite's write-ahead log and the lock files' counters live in memory that a
// network file system does not share between computers. The name of the network
// file system `folder` lies on ("NFS", "SMB/CIFS", "FUSE (sshfs and others)", ...),
// or null when it lies on a local disk (or cannot be examined).
const char* NetworkFileSystemName(const std::string& folder);
// The same for a file system type as statfs gives it.
const char* NetworkFileSystemKind(long type);

// The call entry. positionBlock: the caller's 128 bytes, zero before open; the
// engine keeps only a handle in it. dataLength: in, the size of the data buffer or
// of the data to write; out, the bytes returned. keyLength: the key buffer's size
// (255 from the call layer).
int RecordManagerCall(int operation, void* positionBlock, void* data, uint32_t* dataLength,
                      void* keyBuffer, int keyLength, int keyNumber);
