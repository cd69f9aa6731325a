#include "platform/files/file_replacement.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<ReplaceFault> g_fault;
int g_replacementsSinceFault = 0;
void (*g_folderSyncObserver)(const std::string&) = nullptr;

// Whether the armed fault cuts this replacement at this step (and byte). A
// stopping cut ends the process on the spot: no destructor or caller's clean-up
// runs, as none would in a crash.
bool CutHere(int ordinal, ReplaceStep step) {
  if (!g_fault || ordinal != g_fault->file || g_fault->step != step) return false;
  if (g_fault->stop) _exit(kReplacementStoppedStatus);
  errno = EIO;
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A link's final target, so the link itself survives; the path itself otherwise.
std::string ReplacedFile(const std::string& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  // A dangling link: its target is made where it points.
  ssize_t length = ::readlink(path.c_str(), resolved, sizeof resolved - 1);
  if (length <= 0) return path;
  std::string target(resolved, static_cast<size_t>(length));
  return target.front() == '/' ? target : FolderOf(path) + "/" + target;
}

ssize_t StreamRead(void* cookie, char* buffer, size_t size);
ssize_t StreamWrite(void* cookie, const char* buffer, size_t size);
int StreamSeek(void* cookie, off64_t* offset, int whence);
struct StreamCookie {
  FileReplacement* replacement;
  int fd;  // the replacement's own: it closes it
};

int StreamClose(void* cookie) {
  delete static_cast<StreamCookie*>(cookie);
  return 0;
}

}  // namespace

FileReplacement::FileReplacement(std::string path, FileLinks links) : path_(std::move(path)), links_(links) {}

FileReplacement::~FileReplacement() {
  if (!committed_) Abandon();
}

bool FileReplacement::Fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
  return false;
}

bool FileReplacement::Open() {
  if (fd_ >= 0) return true;
  ordinal_ = g_fault ? g_replacementsSinceFault++ : -1;
  struct stat old;
  bool existed;
  if (links_ == FileLinks::kFollow) {
    target_ = ReplacedFile(path_);
    existed = ::stat(target_.c_str(), &old) == 0;
  } else {
    // The name itself, never what a link there names. The rename below puts the
    // new file in the name's place and would not follow a link planted after this
    // look either; only a device or pipe is opened under the name, without
    // following one.
    target_ = path_;
    existed = ::lstat(target_.c_str(), &old) == 0;
    if (existed && S_ISLNK(old.st_mode)) return Fail(ELOOP);
  }
  if (existed && S_ISDIR(old.st_mode)) return Fail(EISDIR);
  if (existed && !S_ISREG(old.st_mode)) {
    // A device or a pipe keeps no file to lose: it is written as it is, and never
    // replaced by a file of its name.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | (links_ == FileLinks::kFollow ? 0 : O_NOFOLLOW));
    if (fd_ < 0) return Fail(errno);
    direct_ = true;
    return true;
  }
  std::random_device random;
  // The kernel applies the file mode mask to a file made for the first time; an
  // old file's own permissions are put back below, whatever the mask.
  const mode_t mode = existed ? (old.st_mode & 07777) : 0666;
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x~", static_cast<unsigned>(random()));
    temporary_ = target_ + suffix;
    fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    temporary_.clear();
    return Fail(error);
  }
  if (existed) {
    // Another owner's file keeps its owner where the process may give it.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      [[maybe_unused]] int ignored = ::fchown(fd_, old.st_uid, old.st_gid);
    }
    if (::fchmod(fd_, mode) != 0) return Fail(errno);
  }
  return true;
}

bool FileReplacement::Write(const void* data, size_t length) {
  if (fd_ < 0 || error_ != 0) return Fail(EBADF);
  const char* bytes = static_cast<const char*>(data);
  size_t allowed = length;
  bool cut = false;
  if (g_fault && ordinal_ == g_fault->file && g_fault->step == ReplaceStep::kWriting &&
      written_ + length > g_fault->byte) {
    allowed = static_cast<size_t>(g_fault->byte - written_);
    cut = true;
  }
  for (size_t done = 0; done < allowed;) {
    const ssize_t n = ::write(fd_, bytes + done, allowed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
  written_ += allowed;
  if (cut && CutHere(ordinal_, ReplaceStep::kWriting)) return Fail(EIO);
  return true;
}

bool FileReplacement::WriteAt(uint64_t offset, const void* data, size_t length) {
  if (fd_ < 0 || error_ != 0) return Fail(EBADF);
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  if (end < 0 || ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return Fail(errno);
  const bool written = Write(data, length);
  if (::lseek(fd_, end, SEEK_SET) < 0) return Fail(errno);
  return written;
}

bool FileReplacement::Truncate(uint64_t size) {
  if (fd_ < 0 || (error_ != 0 && error_ != ENOSPC)) return Fail(EBADF);
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 || ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0)
    return Fail(errno);
  error_ = 0;
  return true;
}

std::FILE* FileReplacement::Stream() {
  if (stream_ || fd_ < 0) return stream_;
  static const cookie_io_functions_t functions{StreamRead, StreamWrite, StreamSeek, StreamClose};
  auto* cookie = new StreamCookie{this, fd_};
  stream_ = ::fopencookie(cookie, "w+", functions);
  if (!stream_) {
    delete cookie;
    Fail(errno);
  }
  return stream_;
}

namespace {

ssize_t StreamRead(void* cookie, char* buffer, size_t size) {
  return ::read(static_cast<StreamCookie*>(cookie)->fd, buffer, size);
}

ssize_t StreamWrite(void* cookie, const char* buffer, size_t size) {
  // stdio takes 0 for an error here.
  return static_cast<StreamCookie*>(cookie)->replacement->Write(buffer, size) ? static_cast<ssize_t>(size) : 0;
}

int StreamSeek(void* cookie, off64_t* offset, int whence) {
  const off64_t at = ::lseek64(static_cast<StreamCookie*>(cookie)->fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

}  // namespace

bool FileReplacement::Commit() {
  if (committed_) return error_ == 0;
  if (fd_ < 0) return Fail(EBADF);
  if (stream_) {
    // stdio's pending bytes go through Write before the sync.
    if (std::fflush(stream_) != 0) Fail(errno);
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (error_ != 0) return Abandon(), false;
  if (direct_) {
    committed_ = true;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || Fail(errno);
  }
  if (CutHere(ordinal_, ReplaceStep::kSyncing) || ::fsync(fd_) != 0) {
    Fail(errno);
    return Abandon(), false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    Fail(errno);
    return Abandon(), false;
  }
  if (CutHere(ordinal_, ReplaceStep::kRenaming) || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Fail(errno);
    return Abandon(), false;
  }
  committed_ = true;
  temporary_.clear();
  if (CutHere(ordinal_, ReplaceStep::kSyncingFolder) || !SyncFolderOf(target_)) return Fail(errno);
  return true;
}

void FileReplacement::Abandon() {
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes, int* error, FileLinks links) {
  FileReplacement file(path, links);
  const bool done = file.Open() && file.Write(bytes) && file.Commit();
  if (error) *error = file.Error();
  return done;
}

bool ReplaceFileWithCopy(const std::string& source, const std::string& target, int* error, FileLinks links) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    if (error) *error = errno;
    return false;
  }
  FileReplacement file(target, links);
  bool done = file.Open();
  int readError = 0;
  char piece[64 * 1024];
  while (done) {
    const ssize_t n = ::read(in, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      readError = errno;
      done = false;
    }
    if (n <= 0) break;
    done = file.Write(piece, static_cast<size_t>(n));
  }
  ::close(in);
  done = done && file.Commit();
  if (error) *error = readError != 0 ? readError : file.Error();
  return done;
}

bool SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  if (g_folderSyncObserver) g_folderSyncObserver(folder);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot sync a folder at all and say so with EINVAL; there the
  // rename is as safe as they make it.
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
  const int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}

void SetReplaceFaultForTests(const ReplaceFault* fault) {
  if (fault)
    g_fault = *fault;
  else
    g_fault.reset();
  g_replacementsSinceFault = 0;
}

void SetFolderSyncObserverForTests(void (*observer)(const std::string& folder)) { g_folderSyncObserver = observer; }
