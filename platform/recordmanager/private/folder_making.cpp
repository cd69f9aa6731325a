#include "platform/recordmanager/private/folder_making.h"

#include <unistd.h>

#include <map>
#include <memory>

#include "platform/recordmanager/private/lock_file.h"
#include "platform/recordmanager/private/server_folder.h"
#include "platform/recordmanager/private/server_session.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace rm {

namespace {

// The byte of a data file's lock file that its maker holds: in the counter
// page, which no other lock uses.
constexpr uint64_t kMakingByte = kOpenLockOffset - 1;

struct Holding {
  int count = 0;
  int fd = -1;                              // a directory's lock file
  std::shared_ptr<ServerSession> session;  // a server folder's
  std::string schema;
};

std::map<std::string, Holding>& Holdings() {
  static auto* holdings = new std::map<std::string, Holding>();
  return *holdings;
}

// Where a hold is kept: the server folder, or the data file on disk.
bool HoldingKey(const std::string& path, ServerPlace* place, bool* server, std::string* key) {
  switch (ServerPlaceOf(path, place)) {
    case ServerFolderAnswer::kServer:
      *server = true;
      *key = place->folder.Identity();
      return true;
    case ServerFolderAnswer::kNotServer:
      *server = false;
      *key = path;
      return true;
    case ServerFolderAnswer::kUnreadable:
      break;
  }
  return false;
}

}  // namespace

bool BeginMaking(const std::string& path) {
  ServerPlace place;
  bool server = false;
  std::string key;
  if (!HoldingKey(path, &place, &server, &key)) return false;
  Holding& holding = Holdings()[key];
  if (holding.count > 0) {
    ++holding.count;
    return true;
  }
  if (server) {
    int status = kOk;
    std::shared_ptr<ServerSession> session = ServerSession::For(place.folder, &status);
    if (!session) return false;
    // Waits as long as the server lets a statement wait for a lock.
    session->Run("SELECT pg_advisory_lock(1, hashtext($1))", Params().Text(place.folder.schema), &status);
    if (status) return false;
    holding.session = std::move(session);
    holding.schema = place.folder.schema;
  } else {
    const int fd = OpenLockFile(LockPathFor(path));
    if (fd < 0) return false;
    if (!AwaitRange(fd, kMakingByte)) {
      close(fd);
      return false;
    }
    holding.fd = fd;
  }
  holding.count = 1;
  return true;
}

void EndMaking(const std::string& path) {
  ServerPlace place;
  bool server = false;
  std::string key;
  if (!HoldingKey(path, &place, &server, &key)) return;
  auto found = Holdings().find(key);
  if (found == Holdings().end() || --found->second.count > 0) return;
  Holding& holding = found->second;
  if (holding.session && !holding.session->lost()) {
    int status = kOk;
    holding.session->Run("SELECT pg_advisory_unlock(1, hashtext($1))", Params().Text(holding.schema),
                         &status);
  }
  if (holding.fd >= 0) close(holding.fd);
  Holdings().erase(found);
}

}  // namespace rm
