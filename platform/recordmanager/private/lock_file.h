#pragma once
// The lock file beside each data file ("<data path>-lock"). It carries what the
// processes sharing a data file must see of each other:
// - byte-range locks taken as open-file-description locks, so that a lock belongs
//   to one open of the file (one position block), conflicts with every other open
//   in this or another process, and disappears when its process ends, however it
//   ends;
// - its first page, mapped shared by every process, holds two counters that every
//   writer raises: record changes (read-ahead buffers are dropped when it moves)
//   and structure changes (keys added or dropped, owner set or cleared).
//
// Lock file layout:
//   0 .. 4095     the shared counters
//   4096          the open byte: a shared lock per open, an exclusive one for an
//                 exclusive open
//   8192 + p      the lock byte of the record at position p

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/recordmanager/private/data_file.h"  // LockResult

namespace rm {

struct SharedCounters {
  std::atomic<uint64_t> changes;
  std::atomic<uint64_t> structure;
};
static_assert(std::atomic<uint64_t>::is_always_lock_free);

inline constexpr uint64_t kOpenLockOffset = 4096;
inline constexpr uint64_t kRecordLockBase = 8192;

std::string LockPathFor(const std::string& dataPath);

// Opens (creating when needed) the lock file; -1 with errno set on failure.
int OpenLockFile(const std::string& lockPath);

LockResult LockRange(int fd, uint64_t offset, bool exclusive);
// Waits until the byte can be locked exclusively, and locks it; false on failure.
bool AwaitRange(int fd, uint64_t offset);
void UnlockRange(int fd, uint64_t offset, uint64_t length);  // length 0: to the end
// True when an open other than `fd`'s holds a lock that conflicts with an
// exclusive lock of this byte.
bool LockedByOther(int fd, uint64_t offset);

// Maps the counter page; null on failure.
SharedCounters* MapCounters(int fd);
void UnmapCounters(SharedCounters* counters);

}  // namespace rm
