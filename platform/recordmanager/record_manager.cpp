/*
 * Routes record manager calls to whatever should answer them. Operations go through one pointer
 * that can be redirected, with a single process-wide engine behind it when the pointer is null.
 * Checking that a file exists and replacing files on a server go straight to that engine, whatever
 * is installed. The server folder functions hand over to helpers in namespace rm, and the file
 * system check asks statfs.
 */
#include "platform/recordmanager/record_manager.h"

#include <sys/vfs.h>

#include "platform/recordmanager/private/engine.h"
#include "platform/recordmanager/private/folder_making.h"
#include "platform/recordmanager/private/server_folder.h"
#include "platform/recordmanager/private/server_session.h"
#include "platform/recordmanager/private/sqlite_file.h"

RecordManager::~RecordManager() = default;

namespace {

// Null means the default engine answers. The pointer is not owned, so an installed manager must
// outlive its installation.
RecordManager* installed = nullptr;

}  // namespace

// The engine is built on the first call and then shared by the whole process.
RecordManager* DefaultRecordManager() {
  static rm::Engine engine;
  return &engine;
}

RecordManager* SetRecordManager(RecordManager* manager) {
  // The result is never null: with nothing installed it is the engine, so passing it back later
  // restores the same routing.
  RecordManager* previous = installed ? installed : DefaultRecordManager();
  installed = manager;
  return previous;
}

int RecordManagerCall(int operation, void* positionBlock, void* data, uint32_t* dataLength,
                      void* keyBuffer, int keyLength, int keyNumber) {
  RecordManager* manager = installed ? installed : DefaultRecordManager();
  return manager->Call(operation, positionBlock, data, dataLength, keyBuffer, keyLength,
                       keyNumber);
}

void SetRecordManagerFileLayer(const std::string& vfsName) { rm::SqliteFile::SetFileLayer(vfsName); }

bool IsServerFolder(const std::string& folder) {
  return rm::IsServerFolder(folder);
}

bool RecordManagerFileExists(const std::string& path) {
  // The cast holds only while DefaultRecordManager returns an rm::Engine.
  return static_cast<rm::Engine*>(DefaultRecordManager())->FileExists(path);
}

std::string RecordManagerServerProblem(const std::string& path) {
  rm::ServerPlace place;
  if (rm::ServerPlaceOf(path, &place) != rm::ServerFolderAnswer::kServer) return std::string();
  return rm::ServerProblem(place.folder);
}

bool RecordManagerBeginMaking(const std::string& path) { return rm::BeginMaking(path); }

void RecordManagerEndMaking(const std::string& path) { rm::EndMaking(path); }

std::string RecordManagerServerOutage(uint64_t* loss) { return rm::ServerOutage(loss); }

bool RecordManagerReachServers() { return rm::ReachServers(); }

bool RecordManagerServerOf(const std::string& path, RecordManagerServer* server) {
  rm::ServerPlace place;
  if (rm::ServerPlaceOf(path, &place) != rm::ServerFolderAnswer::kServer) return false;
  *server = place.folder;
  return true;
}

bool RecordManagerIsThisComputer(const std::string& host) { return rm::IsThisComputer(host); }

bool RecordManagerServerInTheClear(const RecordManagerServer& server) { return rm::ServerInTheClear(server); }

std::string RecordManagerServerText(const RecordManagerServer& server) {
  rm::ServerFolder folder;
  static_cast<RecordManagerServer&>(folder) = server;
  const std::string text = rm::ServerFolderText(folder);
  rm::ServerFolder again;
  // Parses the text back and compares identities, so a value that would change the meaning of the
  // file gives an empty string instead.
  if (!rm::ParseServerFolder(text, &again) || again.Identity() != folder.Identity()) return std::string();
  return text;
}

std::string RecordManagerTryServer(const RecordManagerServer& server, const std::string& password,
                                   bool* passwordUsed) {
  rm::ServerFolder folder;
  static_cast<RecordManagerServer&>(folder) = server;
  return rm::TryServer(folder, password, passwordUsed);
}

int RecordManagerReplaceOnServer(const std::vector<RecordManagerCopy>& copies) {
  return static_cast<rm::Engine*>(DefaultRecordManager())->ReplaceOnServer(copies);
}

const char* NetworkFileSystemKind(long type) {
  // The mask undoes sign extension: 0xFF534D42 held in a negative 32-bit field widens to
  // 0xFFFFFFFFFF534D42 and would match no case.
  switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0x6969: return "NFS";
    case 0x517B:
    case 0xFF534D42:
    case 0xFE534D42: return "SMB/CIFS";
    case 0x65735546: return "FUSE (sshfs and others)";
    case 0x01021997: return "9P";
    case 0x00C36400: return "Ceph";
    case 0x5346414F: return "AFS";
    case 0x73757245: return "Coda";
    case 0x564C: return "NetWare";
    default: return nullptr;
  }
}

const char* NetworkFileSystemName(const std::string& folder) {
  struct statfs info {};
  // A failed statfs also gives null, so null does not prove that the disk is local.
  if (folder.empty() || statfs(folder.c_str(), &info) != 0) return nullptr;
  return NetworkFileSystemKind(static_cast<long>(info.f_type));
}
