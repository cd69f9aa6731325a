#pragma once
// Writing a file over an older one so that a crash or a power loss at any moment
// leaves the old file whole or the new one whole, never a mix of them.
//
// The bytes go to a new file beside the old one (same folder, so the same file
// system); it is flushed and synced, renamed over the old name, and then the
// folder is synced, since the rename lives in the folder and is lost with it. The
// new file takes the old one's permissions; a file made for the first time takes
// what the process's file mode mask allows, so OwnerOnlyFiles keeps it the user's.
// A name that is a symbolic link is refused (ELOOP, the file left as it was),
// dangling or not: the program's own files lie in folders that other members of a
// workgroup may write to (the data folder, its Export folder, a backup's), where a
// link planted at a name the program will write would make it write over
// whatever file of the user's the link names. Where the name is the user's own
// (a settings file, a file named in a dialog or by the user's own command),
// FileLinks::kFollow has a link's target replaced instead, as editors do. A
// device or a pipe is written in place.
//
// Paths are native (the file system's bytes): callers holding a program path go
// through NativePath first.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// What a name that is a symbolic link stands for (see above).
enum class FileLinks {
  kRefuse,  // a name the program makes, in a folder others may share
  kFollow,  // a name the user gave: the link's target is replaced
};

// Whether a failure's errno is the refusal of a symbolic link.
inline bool IsRefusedLink(int error) { return error == ELOOP; }

class FileReplacement {
 public:
  explicit FileReplacement(std::string path, FileLinks links = FileLinks::kRefuse);
  ~FileReplacement();  // not committed: the new file goes, the old one stays as it was
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Makes the new file; false (with Error) when the folder will not take one.
  bool Open();
  bool Write(const void* data, size_t length);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  // Writes over bytes already written (a header patched at the end).
  bool WriteAt(uint64_t offset, const void* data, size_t length);
  // Drops what was written past size and goes on writing there; a full disk's
  // failure goes with the bytes that did not fit, so a writer can go on elsewhere.
  bool Truncate(uint64_t size);
  // The new file as a read-write stdio stream, for writers that seek back to patch
  // a header or read what they wrote; its writes go through Write. Owned here.
  std::FILE* Stream();
  // Puts the new file in the old one's place for good; false when any write or
  // step failed, and then the old file is untouched (unless only the final folder
  // sync failed: the new file is in place but may not survive a power loss).
  bool Commit();
  // Drops the new file; the old one stays.
  void Abandon();

  // errno of the first failure, 0 while none.
  int Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  bool Fail(int error);

  std::string path_;       // the name as given
  FileLinks links_;
  std::string target_;     // the file replaced (a link's target)
  std::string temporary_;  // the new file while it is written
  int fd_ = -1;
  std::FILE* stream_ = nullptr;
  uint64_t written_ = 0;
  int error_ = 0;
  bool committed_ = false;
  bool direct_ = false;  // a device or pipe, written in place
  int ordinal_ = -1;  // which replacement since a test fault was set
};

// The whole file at once: true when it is in place. error (may be null) gets the
// errno of a failure.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, int* error = nullptr,
                         FileLinks links = FileLinks::kRefuse);

// A copy of the file at source in target's place, read and written a piece at a
// time. error as above.
bool ReplaceFileWithCopy(const std::string& source, const std::string& target, int* error = nullptr,
                         FileLinks links = FileLinks::kRefuse);

// Syncs the folder holding path, so that a rename or a new name in it survives a
// power loss. For files another layer renames into place (QSettings' own files).
bool SyncFolderOf(const std::string& path);

// ---- Test hooks ---------------------------------------------------------------------

enum class ReplaceStep {
  kWriting,        // at `byte` bytes of the new file
  kSyncing,        // everything written, before the new file's sync
  kRenaming,       // synced, before the rename
  kSyncingFolder,  // renamed, before the folder's sync
};

struct ReplaceFault {
  ReplaceStep step = ReplaceStep::kWriting;
  uint64_t byte = 0;
  int file = 0;       // which replacement, counted from 0 when the fault is set
  bool stop = true;   // true: the process ends there, as in a crash; false: the step fails (EIO)
};

// The exit status of a process a stopping fault ended.
inline constexpr int kReplacementStoppedStatus = 86;

// Arms (or with null clears) a fault in the replacements that follow. A stopping
// fault ends the process with _exit: arm it only in a child process.
void SetReplaceFaultForTests(const ReplaceFault* fault);
// Called with each folder SyncFolderOf or a commit syncs; null clears it.
void SetFolderSyncObserverForTests(void (*observer)(const std::string& folder));
