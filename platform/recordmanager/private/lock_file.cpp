/*
 * Wraps the system calls behind the lock file: opening it, locking single bytes of it and mapping
 * its first page. OpenLockFile comes first, as the other calls work on its descriptor and
 * MapCounters relies on the size it ensures.
 */
#include "platform/recordmanager/private/lock_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace rm {

namespace {

constexpr off_t kCounterPage = 4096;

// Retries when a signal interrupts the call; after another failure errno is left for the caller,
// and LockRange reads it.
bool Lock(int fd, short type, uint64_t offset, uint64_t length, int command) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  lock.l_pid = 0;  // required for open-file-description locks
  int rc;
  do {
    rc = fcntl(fd, command, &lock);
  } while (rc == -1 && errno == EINTR);
  return rc == 0;
}

}  // namespace

std::string LockPathFor(const std::string& dataPath) { return dataPath + "-lock"; }

int OpenLockFile(const std::string& lockPath) {
  // Opened for writing because exclusive locks and the writable shared mapping both need it.
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    close(fd);
    return -1;
  }
  // Only ever grown, so two processes growing it at once lose nothing.
  if (info.st_size < kCounterPage && ftruncate(fd, kCounterPage) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

LockResult LockRange(int fd, uint64_t offset, bool exclusive) {
  if (Lock(fd, exclusive ? F_WRLCK : F_RDLCK, offset, 1, F_OFD_SETLK)) return LockResult::kTaken;
  return (errno == EAGAIN || errno == EACCES) ? LockResult::kBusy : LockResult::kError;
}

bool AwaitRange(int fd, uint64_t offset) { return Lock(fd, F_WRLCK, offset, 1, F_OFD_SETLKW); }

void UnlockRange(int fd, uint64_t offset, uint64_t length) {
  Lock(fd, F_UNLCK, offset, length, F_OFD_SETLK);
}

bool LockedByOther(int fd, uint64_t offset) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = 1;
  // Takes nothing: the kernel overwrites `lock` with a conflicting lock, or sets its type to
  // F_UNLCK when there is none.
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

SharedCounters* MapCounters(int fd) {
  void* page = mmap(nullptr, kCounterPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (page == MAP_FAILED) return nullptr;
  return static_cast<SharedCounters*>(page);
}

void UnmapCounters(SharedCounters* counters) {
  if (counters) munmap(counters, kCounterPage);
}

}  // namespace rm
