#include "folders/folder_backup.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "core/checked_format.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/creation_parameters.h"
#include "data/file_structure.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "data/user_file_record.h"
#include "folders/folder_presence.h"
#include "platform/files/file_replacement.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/recordmanager/record_manager_layouts.h"
#include "platform/ui/message_box.h"

namespace {

namespace fs = std::filesystem;

// Every stored byte is combined with this mask by exclusive-or, on writing and on
// reading alike; it only keeps the records from being read as plain text.
constexpr uint8_t kBlockMask = 0x5A;
constexpr uint8_t kRunMark = 0xFF;
constexpr size_t kLongestRun = 255;

constexpr int kHeaderMajor = 102;
constexpr int kHeaderMinor = 2;
constexpr int kHeaderPatch = 0;
constexpr char kHeaderSignature[] = {0x1A, 0x01, 0x23, static_cast<char>(0xFA), kHeaderMajor,
                                     kHeaderMinor, kHeaderPatch};

constexpr int32_t kTableHeaderText = 33336;
constexpr int32_t kIndexHeaderText = 33350;
constexpr int32_t kIndexDiskText = 33382;
constexpr int32_t kInsertDiskText = 32768;
constexpr int32_t kOtherDiskText = 33351;
constexpr int32_t kNotBackupDiskText = 33355;
constexpr int32_t kNoIndexText = 33356;
constexpr int32_t kOtherFolderText = 33383;
constexpr int32_t kRefusedRecordsText = 33830;
constexpr int32_t kDamagedBackupText = 33831;
constexpr int32_t kReplaceFailedText = 33832;
constexpr int32_t kNoSlotText = 33835;
constexpr int32_t kIncompleteTableText = 33836;
constexpr int32_t kFolderInUseText = 33837;
constexpr int32_t kAnotherUserText = 33838;
constexpr int32_t kLinkRefusedText = 33843;
constexpr int32_t kErrorCaptionText = 41;
constexpr int32_t kRebuildKeysText = 1149;

constexpr int kOpenError = 32846;
constexpr int kNotBackupError = 32841;
constexpr int kReadError = 32848;
constexpr int kWriteError = 32849;
constexpr int kMemoryError = 32777;

constexpr const char* kRestoreDirectory = "CRVRESTORE.TMP";

#pragma pack(push, 1)
struct TableHeader {
  char directory[80];
  char fileName[14];
  int16_t part;
  int16_t lastPart;  // -1 in the table's last part
  int32_t records;
  int32_t blocks;
  int16_t statLength;
  uint8_t stat[rm::kStatBufferSize];
};
struct IndexRecord {
  int16_t year, month, day, hour, minute, second;
  int16_t disk;
  int16_t lastDisk;  // -1 on the last disk of the backup
};
struct BlockHead {
  uint16_t length;
  int16_t encoded;
  int16_t kind;  // 0 a record, 1 the continuation of the previous one
};
#pragma pack(pop)
static_assert(sizeof(TableHeader) == 837);
static_assert(sizeof(IndexRecord) == 16);
static_assert(sizeof(BlockHead) == 6);

FileTable& Main() { return MainFileTable(); }

std::string WithSeparator(std::string directory) {
  if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';
  return directory;
}

std::string FolderOf(DataFileNumber file) {
  return fs::path(Main()[file].path).parent_path().string();
}

// The header every backup file starts with: a text, then the signature and version.
std::string HeaderBytes(const std::string& text) {
  return text + std::string(kHeaderSignature, sizeof kHeaderSignature);
}

// A link is left alone: changing its permissions would change those of the file
// it names, which in a backup directory others can write to may be any file of
// the user's. Only the owner's write permission comes back, for the file to be
// replaced or removed.
void MakeReadOnly(const std::string& path, bool readOnly) {
  std::error_code ignored;
  if (fs::is_symlink(fs::symlink_status(path, ignored))) return;
  fs::permissions(path,
                  readOnly ? fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write
                           : fs::perms::owner_write,
                  readOnly ? fs::perm_options::remove : fs::perm_options::add, ignored);
}

// A file that could not be made or written: a symbolic link at its name says so,
// any other failure is told with `message`.
void ReportUnwritable(int message, int severity, const std::string& path, int error) {
  if (IsRefusedLink(error))
    ShowErrorMessage(kLinkRefusedText, path.c_str());
  else
    ReportError(message, message, severity, path.c_str());
}

// The record count in a file's statistics as the record manager states them.
uint32_t RecordCountOfStat(const uint8_t* stat) {
  rm::FileSpecHeader head{};
  std::memcpy(&head, stat, sizeof head);
  return head.recordCount;
}

bool IsChunked(DataFileNumber file) {
  return file == kDocumentFile || file == 8 || file == 11;
}

// ---- The set's manifest ------------------------------------------------------------
//
// A backup set is whole only once its index file is in place: the index is written
// last, and after its record it lists every table file of the disk with its size
// and SHA-256. The table files are written beside the old ones and renamed into
// place only when the disk is done, each old file kept under kKeptSuffix until the
// new index stands; so a cut at any point leaves an index whose files (under their
// names or kept aside) match it. An index without a manifest is one of an older
// version, read as before.

constexpr char kManifestMark[4] = {'C', 'R', 'V', 'S'};
constexpr const char* kKeptSuffix = ".previous";
constexpr int32_t kUnfinishedBackupText = 33842;

#pragma pack(push, 1)
struct ManifestHead {
  char mark[4];
  uint16_t count;
};
struct ManifestEntry {
  char fileName[14];
  uint64_t size;
  uint8_t sha256[32];
};
#pragma pack(pop)
static_assert(sizeof(ManifestHead) == 6);
static_assert(sizeof(ManifestEntry) == 54);

std::string NameOf(const ManifestEntry& entry) {
  return std::string(entry.fileName, strnlen(entry.fileName, sizeof entry.fileName));
}

QByteArray Sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// Size and SHA-256 of a file; nothing when it cannot be read.
std::optional<ManifestEntry> DescribeFile(const std::string& path, const std::string& name) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file) || file.error() != QFileDevice::NoError) return std::nullopt;
  ManifestEntry entry{};
  std::snprintf(entry.fileName, sizeof entry.fileName, "%s", name.c_str());
  entry.size = static_cast<uint64_t>(file.size());
  const QByteArray digest = hash.result();
  std::memcpy(entry.sha256, digest.constData(), sizeof entry.sha256);
  return entry;
}

bool FileMatches(const std::string& path, const ManifestEntry& entry) {
  std::error_code error;
  if (fs::file_size(path, error) != entry.size || error) return false;
  const auto found = DescribeFile(path, NameOf(entry));
  return found && std::memcmp(found->sha256, entry.sha256, sizeof entry.sha256) == 0;
}

// The file holding the table the manifest names: under its own name, or kept aside
// by a backup cut before its index was replaced. Empty when neither matches.
std::string FileOfEntry(const std::string& directory, const ManifestEntry& entry) {
  const std::string live = directory + NameOf(entry);
  if (FileMatches(live, entry)) return live;
  if (FileMatches(live + kKeptSuffix, entry)) return live + kKeptSuffix;
  return {};
}

std::string ManifestBytes(const std::vector<ManifestEntry>& entries) {
  ManifestHead head{};
  std::memcpy(head.mark, kManifestMark, sizeof head.mark);
  head.count = static_cast<uint16_t>(entries.size());
  QByteArray bytes(reinterpret_cast<const char*>(&head), sizeof head);
  for (const ManifestEntry& entry : entries) bytes.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  bytes.append(Sha256(bytes));
  return bytes.toStdString();
}

enum class IndexState { kMissing, kUnreadable, kNotBackup, kShort, kDamaged, kRead };

struct IndexFile {
  IndexState state = IndexState::kMissing;
  int headerCode = 0;  // the header check's code when kNotBackup
  std::string headerText;
  IndexRecord record{};
  std::optional<std::vector<ManifestEntry>> manifest;  // nothing in an older version's index
};

int CheckBackupHeader(std::FILE* file, std::string* text, long* after);

IndexFile ReadIndexFile(const std::string& path) {
  IndexFile index;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    index.state = errno == ENOENT ? IndexState::kMissing : IndexState::kUnreadable;
    return index;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
  long after = 0;
  if ((index.headerCode = CheckBackupHeader(file, &index.headerText, &after)) != 0) {
    index.state = IndexState::kNotBackup;
    return index;
  }
  if (std::fread(&index.record, 1, sizeof index.record, file) != sizeof index.record) {
    index.state = IndexState::kShort;
    return index;
  }
  // After the record comes the manifest, which lists at most every table of a
  // folder once: an index holding more is no index of a set, and is not read
  // further (a crafted one of gigabytes would otherwise be taken whole).
  ManifestHead head{};
  const size_t digest = 32;
  const size_t longest = sizeof head + FolderBackupTables().size() * sizeof(ManifestEntry) + digest;
  std::string rest;
  char chunk[4096];
  for (size_t n; rest.size() <= longest && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
    rest.append(chunk, n);
  if (rest.size() > longest) return index.state = IndexState::kDamaged, index;
  index.state = IndexState::kRead;
  if (rest.empty()) return index;
  if (rest.size() < sizeof head + digest) return index.state = IndexState::kDamaged, index;
  std::memcpy(&head, rest.data(), sizeof head);
  const size_t listed = sizeof head + size_t{head.count} * sizeof(ManifestEntry);
  if (std::memcmp(head.mark, kManifestMark, sizeof head.mark) != 0 || rest.size() != listed + digest ||
      Sha256(QByteArray(rest.data(), static_cast<qsizetype>(listed))) !=
          QByteArray(rest.data() + listed, static_cast<qsizetype>(digest)))
    return index.state = IndexState::kDamaged, index;
  index.manifest.emplace(head.count);
  std::memcpy(index.manifest->data(), rest.data() + sizeof head, size_t{head.count} * sizeof(ManifestEntry));
  return index;
}

std::string IndexBytes(const std::string& headerText, const IndexRecord& record,
                       const std::vector<ManifestEntry>& entries) {
  return HeaderBytes(headerText) + std::string(reinterpret_cast<const char*>(&record), sizeof record) +
         ManifestBytes(entries);
}

// Whether anything of a backup lies in the directory: a table file, one kept aside
// or one a cut left half-written.
bool HoldsBackupFiles(const std::string& directory) {
  std::error_code error;
  for (const auto& item : fs::directory_iterator(directory, error)) {
    const std::string name = item.path().filename().string();
    for (const BackupTable& table : FolderBackupTables())
      if (name.rfind(BackupFileName(table.file), 0) == 0) return true;
  }
  return false;
}

// Before a backup writes into a directory, what a cut backup left there goes: the
// files its index names come back from aside, and the rest of it is removed. An
// index of an older version is given a manifest of the files beside it first, so
// that a cut from here on cannot leave it naming new files.
void SettleBackupDirectory(const std::string& directory) {
  const std::string indexPath = directory + kBackupIndexFileName;
  IndexFile index = ReadIndexFile(indexPath);
  std::error_code ignored;
  if (index.state == IndexState::kRead && index.manifest) {
    for (const ManifestEntry& entry : *index.manifest) {
      const std::string live = directory + NameOf(entry);
      if (!FileMatches(live, entry) && FileMatches(live + kKeptSuffix, entry)) fs::rename(live + kKeptSuffix, live, ignored);
    }
  } else if (index.state == IndexState::kRead) {
    std::vector<ManifestEntry> entries;
    for (const BackupTable& table : FolderBackupTables()) {
      const std::string name = BackupFileName(table.file);
      if (auto entry = DescribeFile(directory + name, name)) entries.push_back(*entry);
    }
    ReplaceFileContents(indexPath, IndexBytes(index.headerText, index.record, entries));
  }
  for (const auto& item : fs::directory_iterator(directory, ignored)) {
    const std::string name = item.path().filename().string();
    std::vector<std::string> owners{kBackupIndexFileName};
    for (const BackupTable& table : FolderBackupTables()) owners.push_back(BackupFileName(table.file));
    for (const std::string& own : owners) {
      if (name.size() > own.size() && name.rfind(own, 0) == 0 && name[own.size()] == '.') {
        MakeReadOnly(item.path().string(), false);
        fs::remove(item.path(), ignored);
      }
    }
  }
}

// ---- Writing -----------------------------------------------------------------------

enum class WriteResult { kDone, kDiskFull, kFailed };

class BackupWriter {
 public:
  BackupWriter(const std::vector<size_t>& rows, const BackupMedium& medium, BackupRun& run)
      : rows_(rows), medium_(medium), run_(run) {}

  int Run();

 private:
  WriteResult Write(const void* data, size_t length);
  bool BeginDisk();
  bool CloseDisk(int16_t lastDisk, bool keep);
  bool StartPart(size_t row, int part);
  bool ClosePart(int16_t lastPart);
  WriteResult WriteBlock(const uint8_t* data, size_t length, int16_t kind);
  int SaveTable(size_t row);

  const std::vector<size_t>& rows_;
  const BackupMedium& medium_;
  BackupRun& run_;
  int disk_ = 0;
  bool diskOpen_ = false;
  int64_t diskBytes_ = 0;
  std::string directory_;
  std::unique_ptr<FileReplacement> part_;
  uint64_t partBytes_ = 0;
  // The disk's table files, whole, waiting for the disk to end before they take
  // the old files' place.
  std::vector<std::unique_ptr<FileReplacement>> closed_;
  uint64_t partHeaderAt_ = 0;
  TableHeader header_{};
  std::vector<uint8_t> blockBuffer_;
};

WriteResult BackupWriter::Write(const void* data, size_t length) {
  if (medium_.diskCapacity > 0 && diskBytes_ + static_cast<int64_t>(length) > medium_.diskCapacity)
    return WriteResult::kDiskFull;
  if (part_->Write(data, length)) {
    partBytes_ += length;
    diskBytes_ += static_cast<int64_t>(length);
    return WriteResult::kDone;
  }
  return part_->Error() == ENOSPC ? WriteResult::kDiskFull : WriteResult::kFailed;
}

// Ends the disk. Kept, its table files take the old ones' place and the index that
// names them is written last; otherwise they are dropped and the disk keeps the
// backup it had.
bool BackupWriter::CloseDisk(int16_t lastDisk, bool keep) {
  if (!diskOpen_) return true;
  diskOpen_ = false;
  part_.reset();
  std::vector<std::unique_ptr<FileReplacement>> parts = std::move(closed_);
  if (!keep) return false;
  std::vector<ManifestEntry> entries;
  std::error_code ignored;
  for (const std::unique_ptr<FileReplacement>& part : parts) {
    const std::string& live = part->Path();
    if (fs::exists(live)) fs::rename(live, live + kKeptSuffix, ignored);
    const std::string name = fs::path(live).filename().string();
    std::optional<ManifestEntry> entry;
    if (part->Commit()) entry = DescribeFile(live, name);
    if (!entry) {
      ReportError(kWriteError, kWriteError, 3, live.c_str());
      return false;
    }
    MakeReadOnly(live, true);
    entries.push_back(*entry);
  }
  QDateTime now = QDateTime::currentDateTime();
  IndexRecord record{static_cast<int16_t>(now.date().year()), static_cast<int16_t>(now.date().month()),
                     static_cast<int16_t>(now.date().day()), static_cast<int16_t>(now.time().hour()),
                     static_cast<int16_t>(now.time().minute()), static_cast<int16_t>(now.time().second()),
                     static_cast<int16_t>(disk_), lastDisk};
  const std::string indexPath = directory_ + kBackupIndexFileName;
  int error = 0;
  if (!ReplaceFileContents(indexPath,
                           IndexBytes(Text(kIndexHeaderText) + FormatText(Text(kIndexDiskText), disk_), record, entries),
                           &error)) {
    ReportUnwritable(kWriteError, 3, indexPath, error);
    return false;
  }
  MakeReadOnly(indexPath, true);
  // The set before this one is no longer named by the index.
  for (const ManifestEntry& entry : entries) {
    const std::string kept = directory_ + NameOf(entry) + kKeptSuffix;
    MakeReadOnly(kept, false);
    fs::remove(kept, ignored);
  }
  return true;
}

// A new disk: ask for it and settle what an earlier backup left on it.
bool BackupWriter::BeginDisk() {
  ++disk_;
  diskBytes_ = 0;
  if (medium_.removable) {
    bool inserted = run_.insertDisk
                        ? run_.insertDisk(disk_)
                        : (ShowInfoMessage(kInsertDiskText, disk_, medium_.directory.c_str()), true);
    if (!inserted) {
      run_.stopped = true;
      return false;
    }
  }
  directory_ = WithSeparator(medium_.DirectoryOf(disk_));
  SettleBackupDirectory(directory_);
  // The index is written last; a link at its name is refused before any table
  // file of the disk takes an old one's place.
  const std::string indexPath = directory_ + kBackupIndexFileName;
  std::error_code ignored;
  if (fs::is_symlink(fs::symlink_status(indexPath, ignored))) {
    ShowErrorMessage(kLinkRefusedText, indexPath.c_str());
    return false;
  }
  diskOpen_ = true;
  // What the index file takes on the disk.
  diskBytes_ += static_cast<int64_t>(sizeof(IndexRecord) + 64 + sizeof(ManifestHead) + 32 +
                                     rows_.size() * sizeof(ManifestEntry));
  return true;
}

bool BackupWriter::StartPart(size_t row, int part) {
  const BackupTable& table = FolderBackupTables()[row];
  for (;;) {
    if (!diskOpen_ && !BeginDisk()) return false;
    const std::string path = directory_ + BackupFileName(table.file);
    part_ = std::make_unique<FileReplacement>(path);
    partBytes_ = 0;
    if (!part_->Open()) {
      ReportUnwritable(kOpenError, 3, path, part_->Error());
      part_.reset();
      return false;
    }
    std::string head = HeaderBytes(Text(kTableHeaderText) + "\"" + FolderOf(table.file) + "\"");
    header_.part = static_cast<int16_t>(part);
    header_.lastPart = 0;
    header_.records = 0;
    header_.blocks = 0;
    WriteResult result = Write(head.data(), head.size());
    if (result == WriteResult::kDone) {
      partHeaderAt_ = head.size();
      result = Write(&header_, sizeof header_);
    }
    if (result == WriteResult::kDone) return true;
    part_.reset();
    if (result == WriteResult::kFailed || !medium_.removable) {
      ReportError(kWriteError, kWriteError, 3, path.c_str());
      return false;
    }
    CloseDisk(0, true);  // full: the part starts again on the next disk
  }
}

bool BackupWriter::ClosePart(int16_t lastPart) {
  header_.lastPart = lastPart;
  if (!part_->WriteAt(partHeaderAt_, &header_, sizeof header_)) {
    ReportError(kWriteError, kWriteError, 3, part_->Path().c_str());
    part_.reset();
    return false;
  }
  closed_.push_back(std::move(part_));
  return true;
}

WriteResult BackupWriter::WriteBlock(const uint8_t* data, size_t length, int16_t kind) {
  bool encoded = false;
  std::vector<uint8_t> stored = EncodeBackupBlock(data, length, &encoded);
  BlockHead head{static_cast<uint16_t>(stored.size()), static_cast<int16_t>(encoded ? 1 : 0), kind};
  blockBuffer_.assign(reinterpret_cast<const uint8_t*>(&head),
                      reinterpret_cast<const uint8_t*>(&head) + sizeof head);
  blockBuffer_.insert(blockBuffer_.end(), stored.begin(), stored.end());
  const uint64_t before = partBytes_;
  WriteResult result = Write(blockBuffer_.data(), blockBuffer_.size());
  if (result != WriteResult::kDone) {
    // Nothing of a block that did not fit stays in the part.
    if (!part_->Truncate(before)) return WriteResult::kFailed;
    return result;
  }
  if (kind == 0) ++header_.records;
  ++header_.blocks;
  return result;
}
int BackupWriter::SaveTable(size_t row) {
  const BackupTable& table = FolderBackupTables()[row];
  FileTable& files = Main();
  FileDescriptor& d = files[table.file];
  std::memset(&header_, 0, sizeof header_);
  std::snprintf(header_.directory, sizeof header_.directory, "%s", WithSeparator(FolderOf(table.file)).c_str());
  std::snprintf(header_.fileName, sizeof header_.fileName, "%s", GetFixedFileName(table.file));
  char key[256] = {};
  uint32_t statLength = rm::kStatBufferSize;
  int status = CallRecordManager(rm::kStat, d.positionBlock, header_.stat, &statLength, key, 0);
  if (status) {
    ReportRecordError(status, 2, d.displayText);
    return 0;  // the table is skipped
  }
  header_.statLength = static_cast<int16_t>(std::min<uint32_t>(statLength, rm::kStatBufferSize));
  run_.records[row] = RecordCountOfStat(header_.stat);

  int part = 1;
  if (!StartPart(row, part)) return 1;
  // The records as they are stored: the read hooks change nothing that goes into a
  // backup.
  const uint32_t bufferLength = d.recordLength;
  std::vector<uint8_t> record(bufferLength * 2);
  auto step = [&](int operation, uint32_t* length) {
    *length = bufferLength;
    std::memset(key, 0, sizeof key);
    return CallRecordManager(operation, d.positionBlock, record.data(), length, key, 0);
  };
  uint32_t length = 0;
  status = step(rm::kStepFirst, &length);
  while (status == rm::kOk || status == rm::kStatusDataBufferTooShort ||
         status == rm::kStatusVariablePartDamaged) {
    size_t stored = length;
    if (table.file == kNoteFile && stored > 122)
      stored = std::min<size_t>(stored, strnlen(reinterpret_cast<const char*>(record.data()) + 122, stored - 122) + 123);
    std::vector<std::vector<uint8_t>> blocks{{record.begin(), record.begin() + static_cast<long>(stored)}};
    if (status == rm::kStatusDataBufferTooShort && table.chunked && length == bufferLength) {
      uint32_t offset = length;
      for (;;) {
        std::vector<uint8_t> chunk(bufferLength);
        uint32_t chunkLength = bufferLength;
        if (ReadRecordChunkAt(table.file, chunk.data(), &chunkLength, 0, offset, files) != rm::kOk ||
            chunkLength == 0)
          break;
        chunk.resize(chunkLength);
        blocks.push_back(std::move(chunk));
        offset += chunkLength;
        if (chunkLength < bufferLength) break;
      }
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
      int16_t kind = i == 0 ? 0 : 1;
      WriteResult result = WriteBlock(blocks[i].data(), blocks[i].size(), kind);
      while (result == WriteResult::kDiskFull && medium_.removable) {
        if (!ClosePart(0) || !CloseDisk(0, true)) return 1;
        if (!StartPart(row, ++part)) return 1;
        result = WriteBlock(blocks[i].data(), blocks[i].size(), kind);
      }
      if (result != WriteResult::kDone) {
        ReportError(kWriteError, kWriteError, 3, part_->Path().c_str());
        part_.reset();
        return 1;
      }
    }
    ++run_.processed[row];
    if (run_.cancelled && run_.cancelled(row, run_.processed[row])) {
      run_.stopped = true;
      // The table is cut short: its part must not claim to be the last, or a
      // restore would take the records before the cut for the whole table.
      ClosePart(0);
      return 1;
    }
    status = step(rm::kStepNext, &length);
  }
  if (status != rm::kStatusEndOfFile) ReportRecordError(status, 2, d.displayText);
  return ClosePart(-1) ? 0 : 1;
}

int BackupWriter::Run() {
  FileTable& files = Main();
  int result = 0;
  for (size_t row : rows_) {
    const BackupTable& table = FolderBackupTables()[row];
    // A table the folder never made (on disk or on its server).
    if (!RecordManagerFileExists(files[table.file].path)) continue;
    const char* owner = table.file == kUsersFile ? GetUsersFileOwnerName() : "";
    if (OpenDataFile(table.file, rm::kOpenReadOnly, owner, 2, files, 0) != 0) {
      result = 1;
      break;
    }
    result = SaveTable(row);
    CloseDataFile(table.file, files);
    if (result) break;
  }
  // A run the user cancelled keeps what it saved, its cut table marked as such; a
  // failed one leaves the disk's earlier backup in place.
  if (!CloseDisk(-1, result == 0 || run_.stopped)) result = 1;
  return result;
}

// ---- Who else has the folder open ---------------------------------------------------

// The first table of the current folder that an open other than this program's
// holds (the record manager refuses an exclusive open of it), or -1.
DataFileNumber TableHeldByOthers() {
  for (const BackupTable& table : FolderBackupTables()) {
    const char* path = Main()[table.file].path;
    if (!path || !RecordManagerFileExists(path)) continue;
    uint8_t block[kPositionBlockBytes] = {};
    char key[256] = {};
    std::snprintf(key, sizeof key, "%s", path);
    char owner[1] = {};
    uint32_t length = 0;
    const int status = CallRecordManager(rm::kOpen, block, owner, &length, key, rm::kOpenExclusive);
    if (status == rm::kOk) {
      length = 0;
      CallRecordManager(rm::kClose, block, nullptr, &length, key, 0);
    }
    if (status == rm::kStatusFileLocked) return table.file;
  }
  return -1;
}

}  // namespace

bool RefuseFolderInUse() {
  const DataFileNumber held = TableHeldByOthers();
  if (held < 0) return false;
  const std::string folder = FolderOf(kEntryFile);
  std::string who;
  for (const std::string& user : OtherFolderUsers(folder)) who += (who.empty() ? "" : ", ") + user;
  if (who.empty()) who = Text(kAnotherUserText);
  ShowErrorMessage(kFolderInUseText, folder.c_str(), who.c_str(), Text(Main()[held].displayText).c_str());
  return true;
}

namespace {

// ---- Reading -----------------------------------------------------------------------

// One table file opened for reading, its header checked.
struct PartReader {
  std::FILE* file = nullptr;
  std::string path;
  std::string storedFolder;  // between the quotes of the header text
  TableHeader header{};
  ~PartReader() {
    if (file) std::fclose(file);
  }
};

bool ReadExactly(std::FILE* file, void* out, size_t length) {
  return std::fread(out, 1, length, file) == length;
}

// The header text and signature at the start of a backup file: 0 and the position
// after them, or the header check's code.
int CheckBackupHeader(std::FILE* file, std::string* text, long* after) {
  char bytes[kTextFileHeaderScan + 8] = {};
  size_t read = std::fread(bytes, 1, sizeof bytes, file);
  int32_t indexStart = 0;
  int code = CheckTextFileHeader(std::string_view(bytes, read), kHeaderMajor, kHeaderMinor,
                                 kHeaderPatch, &indexStart);
  if (code) return code;
  *after = indexStart;
  text->assign(bytes, static_cast<size_t>(indexStart) - sizeof kHeaderSignature);
  return std::fseek(file, indexStart, SEEK_SET) == 0 ? 0 : -3;
}

class BackupReader {
 public:
  BackupReader(const std::vector<size_t>& rows, const BackupMedium& medium, bool rebuildKeys,
               BackupRun& run)
      : rows_(rows), medium_(medium), rebuildKeys_(rebuildKeys), run_(run) {}
  ~BackupReader();

  int Run();

 private:
  struct Target {
    DataFileNumber slot = -1;
    std::vector<uint8_t> stat;
    bool finished = false;
    bool started = false;
  };

  bool CheckDisk(int disk, int16_t* lastDisk);
  int RestorePart(size_t row, const std::string& path);
  int PrepareTarget(size_t row);
  int FinishTarget(size_t row);
  bool Refuse(const std::string& path);
  bool ReplaceFolderFiles();

  const std::vector<size_t>& rows_;
  const BackupMedium& medium_;
  bool rebuildKeys_;
  BackupRun& run_;
  std::string staging_;
  std::vector<Target> targets_;
  std::optional<std::vector<ManifestEntry>> manifest_;  // the current disk's
  bool yesToAll_ = false;
};

BackupReader::~BackupReader() {
  for (Target& target : targets_) {
    if (target.slot < 0) continue;
    while (Main()[target.slot].openCount > 0) CloseDataFile(target.slot, Main());
    FreeDynamicFile(target.slot, Main());
  }
  if (!staging_.empty()) {
    std::error_code ignored;
    fs::remove_all(staging_, ignored);
  }
}

bool BackupReader::Refuse(const std::string& path) {
  ShowErrorMessage(kDamagedBackupText, path.c_str());
  return false;
}

bool BackupReader::CheckDisk(int disk, int16_t* lastDisk) {
  for (;;) {
    if (medium_.removable) {
      bool inserted = run_.insertDisk
                          ? run_.insertDisk(disk)
                          : (ShowInfoMessage(kInsertDiskText, disk, medium_.directory.c_str()), true);
      if (!inserted) {
        run_.stopped = true;
        return false;
      }
    }
    const std::string directory = WithSeparator(medium_.DirectoryOf(disk));
    std::string path = directory + kBackupIndexFileName;
    IndexFile index = ReadIndexFile(path);
    if (index.state == IndexState::kMissing && HoldsBackupFiles(directory)) {
      // The index is written last: a backup cut before it ended left its files.
      ShowErrorMessage(kUnfinishedBackupText, directory.c_str());
      return false;
    }
    if (index.state == IndexState::kMissing || index.state == IndexState::kUnreadable) {
      if (medium_.removable && AskOkCancel(kNoIndexText, MB_ICONEXCLAMATION, path.c_str())) continue;
      if (!medium_.removable) ReportError(kOpenError, kOpenError, 2, path.c_str());
      run_.stopped = medium_.removable;
      return false;
    }
    if (index.state == IndexState::kNotBackup) {
      const int code = index.headerCode;
      if (medium_.removable && (code == -1 || code == -2)) {
        std::string message = FormatText(Text(kNotBackupDiskText), path);
        if (MessageBox(nullptr, message.c_str(), Text(kErrorCaptionText).c_str(),
                       MB_RETRYCANCEL | MB_ICONERROR | MB_TASKMODAL) == IDRETRY)
          continue;
        run_.stopped = true;
        return false;
      }
      ReportError(kNotBackupError, kNotBackupError, 2, path.c_str());
      return false;
    }
    if (index.state == IndexState::kShort) {
      ReportError(kReadError, kReadError, 2, path.c_str(), static_cast<int>(sizeof(IndexRecord)));
      return false;
    }
    if (index.state == IndexState::kDamaged) return Refuse(path);
    const IndexRecord& record = index.record;
    if (record.disk != disk) {
      int answer = MessageBox(nullptr, FormatText(Text(kOtherDiskText), disk, static_cast<int>(record.disk)).c_str(),
                              Text(kErrorCaptionText).c_str(),
                              MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_TASKMODAL);
      if (answer == IDRETRY) continue;
      if (answer != IDIGNORE) {
        run_.stopped = true;
        return false;
      }
    }
    *lastDisk = record.lastDisk;
    manifest_ = std::move(index.manifest);
    return true;
  }
}

int BackupReader::PrepareTarget(size_t row) {
  const BackupTable& table = FolderBackupTables()[row];
  Target& target = targets_[row];
  FileTable& files = Main();
  for (DataFileNumber slot = kFirstDynamicSlot; slot < kFileTableSize; ++slot) {
    if (SetUpDynamicFile(slot, table.displayText, files[table.file].recordLength, -1, -1, -1, files) == 0) {
      target.slot = slot;
      break;
    }
  }
  if (target.slot < 0) {
    ShowErrorMessage(kNoSlotText, Text(table.displayText).c_str());
    return 1;
  }
  JoinFolderPath(files[target.slot].path, staging_.c_str(), GetFixedFileName(table.file));
  // The new file takes the program's own structure for the table, never one a
  // backup file describes.
  files[target.slot].kind = table.file;
  if (CreateFileFromParameters(target.slot, files) != 0) return 1;
  // Its records go in without waiting for the disk one by one; closing the file
  // when the table is done makes them durable.
  if (OpenDataFile(target.slot, rm::kOpenAccelerated, "", 0, files, 0) != 0) return 1;
  if (rebuildKeys_) {
    target.stat.assign(rm::kStatBufferSize, 0);
    char key[256] = {};
    uint32_t length = rm::kStatBufferSize;
    int status = CallRecordManager(rm::kStat, files[target.slot].positionBlock, target.stat.data(), &length, key, 0);
    if (status) {
      ReportRecordError(status, 2, table.displayText);
      return 1;
    }
    target.stat.resize(length);
    DropSupplementalIndexes(target.slot, target.stat.data(), target.stat.size(), 1, files);
  }
  target.started = true;
  return 0;
}

int BackupReader::FinishTarget(size_t row) {
  const BackupTable& table = FolderBackupTables()[row];
  Target& target = targets_[row];
  FileTable& files = Main();
  if (rebuildKeys_ &&
      CreateSupplementalIndexes(target.slot, target.stat.data(), target.stat.size(), 1, kRebuildKeysText, files) != 0) {
    CloseDataFile(target.slot, files);
    return 1;
  }
  CloseDataFile(target.slot, files);
  if (table.file == kUsersFile) {
    if (OpenDataFile(target.slot, rm::kOpenNormal, "", 0, files, 0) != 0) return 1;
    int status = SetFileOwner(target.slot, GetUsersFileOwnerName(), files);
    CloseDataFile(target.slot, files);
    if (status) {
      ReportRecordError(status, 2, table.displayText);
      return 1;
    }
  }
  // The slot is given back at once: a folder has more tables than there are slots.
  FreeDynamicFile(target.slot, files);
  target.slot = -1;
  target.finished = true;
  if (run_.refused[row] > 0)
    ShowErrorMessage(kRefusedRecordsText, Text(table.displayText).c_str(),
                     static_cast<long>(run_.refused[row]));
  return 0;
}

int BackupReader::RestorePart(size_t row, const std::string& path) {
  const BackupTable& table = FolderBackupTables()[row];
  FileTable& files = Main();
  PartReader part;
  part.path = path;
  part.file = std::fopen(path.c_str(), "rb");
  if (!part.file) {
    ReportError(kOpenError, kOpenError, 2, path.c_str());
    return 1;
  }
  std::string text;
  long after = 0;
  if (int code = CheckBackupHeader(part.file, &text, &after)) {
    ReportError(kNotBackupError, kNotBackupError, 2, path.c_str(), code);
    return 1;
  }
  // The folder the table was saved from, between the quotes of the header text.
  std::string stored;
  if (!text.empty() && text.back() == '"') {
    size_t open = text.rfind('"', text.size() - 2);
    if (open != std::string::npos) stored = text.substr(open + 1, text.size() - open - 2);
  }
  if (!ReadExactly(part.file, &part.header, sizeof part.header)) {
    ReportError(kReadError, kReadError, 2, path.c_str(), static_cast<int>(sizeof part.header));
    return 1;
  }
  TableHeader& header = part.header;
  if (stored.empty()) stored = std::string(header.directory, strnlen(header.directory, sizeof header.directory));
  const uint32_t recordLength = files[table.file].recordLength;
  if (header.statLength < static_cast<int16_t>(sizeof(rm::FileSpecHeader)) ||
      header.statLength > static_cast<int16_t>(rm::kStatBufferSize) || header.records < 0 ||
      header.blocks < header.records || header.part < 1 ||
      std::string(header.fileName, strnlen(header.fileName, sizeof header.fileName)) !=
          GetFixedFileName(table.file))
    return Refuse(path), 1;

  std::string here = FolderOf(table.file);
  if (!yesToAll_ && fs::path(stored).lexically_normal() != fs::path(here).lexically_normal() &&
      WithSeparator(stored) != WithSeparator(here)) {
    int answer = 0;
    if (run_.otherFolder) {
      answer = run_.otherFolder(Text(table.displayText), here, stored);
    } else {
      std::string message = FormatText(Text(kOtherFolderText), Text(table.displayText), here, stored);
      answer = AskRestoreIntoOtherFolder(message);
    }
    if (answer == 0) {
      run_.stopped = true;
      return 1;
    }
    if (answer == 2) yesToAll_ = true;
  }
  run_.records[row] += header.records;

  Target& target = targets_[row];
  if (!target.started && PrepareTarget(row) != 0) return 1;
  // Every block is bounded by the buffers the backup was written with.
  const size_t bufferLength = static_cast<size_t>(recordLength) * 2;
  const size_t storedLimit = bufferLength + 7;
  std::vector<uint8_t> stored_bytes;
  std::vector<uint8_t> data;
  bool haveRecord = target.started && header.part > 1;
  char key[256] = {};
  for (int32_t block = 0; block < header.blocks; ++block) {
    BlockHead head{};
    if (!ReadExactly(part.file, &head, sizeof head)) {
      ReportError(kReadError, kReadError, 2, path.c_str(), static_cast<int>(sizeof head));
      return 1;
    }
    if (head.length > storedLimit || (head.encoded != 0 && head.encoded != 1) ||
        (head.kind != 0 && head.kind != 1) || (head.kind == 1 && (!haveRecord || !table.chunked)))
      return Refuse(path), 1;
    stored_bytes.resize(head.length);
    if (!ReadExactly(part.file, stored_bytes.data(), head.length)) {
      ReportError(kReadError, kReadError, 2, path.c_str(), static_cast<int>(head.length));
      return 1;
    }
    if (!DecodeBackupBlock(stored_bytes.data(), stored_bytes.size(), head.encoded == 1, bufferLength, &data))
      return Refuse(path), 1;
    FileDescriptor& d = files[target.slot];
    uint32_t length = static_cast<uint32_t>(data.size());
    int status;
    if (head.kind == 1) {
      status = AppendRecordChunk(target.slot, data.data(), &length, key, 0, kChunkAppendMode, files);
    } else {
      std::memset(key, 0, sizeof key);
      status = CallRecordManager(rm::kInsert, d.positionBlock, data.data(), &length, key, 0);
      haveRecord = status == rm::kOk;
    }
    if (status == rm::kOk) {
      if (head.kind == 0) ++run_.processed[row];
    } else if (status == rm::kStatusDuplicateKey || status == rm::kStatusDataBufferTooShort) {
      if (head.kind == 0) ++run_.refused[row];
    } else {
      ReportRecordError(status, 2, table.displayText);
      return 1;
    }
    if (run_.cancelled && run_.cancelled(row, run_.processed[row])) {
      run_.stopped = true;
      return 1;
    }
  }
  if (header.lastPart == -1) return FinishTarget(row);
  return 0;
}

// Every restored file takes the place of the folder's own; the folder's files go
// aside first and come back when one of the moves fails.
bool BackupReader::ReplaceFolderFiles() {
  // A server folder's files are tables on its server: the restored records take
  // the place of theirs there, every table or none.
  if (IsServerFolder(FolderOf(kEntryFile))) {
    std::vector<RecordManagerCopy> copies;
    for (size_t row : rows_) {
      const BackupTable& table = FolderBackupTables()[row];
      if (!targets_[row].finished) continue;
      copies.push_back({WithSeparator(staging_) + GetFixedFileName(table.file), Main()[table.file].path,
                        table.file == kUsersFile ? GetUsersFileOwnerName() : ""});
    }
    if (RecordManagerReplaceOnServer(copies) == rm::kOk) return true;
    ShowErrorMessage(kReplaceFailedText, FolderOf(kEntryFile).c_str());
    return false;
  }
  const std::string aside = WithSeparator(staging_) + "previous";
  std::error_code error;
  fs::create_directory(aside, error);
  if (error) return false;
  struct Move {
    std::string live, kept;
    bool hadLive;
  };
  std::vector<Move> done;
  bool failed = false;
  for (size_t row : rows_) {
    const BackupTable& table = FolderBackupTables()[row];
    if (!targets_[row].finished) continue;
    Move move{Main()[table.file].path, WithSeparator(aside) + GetFixedFileName(table.file), false};
    std::string restored = WithSeparator(staging_) + GetFixedFileName(table.file);
    move.hadLive = fs::exists(move.live);
    if (move.hadLive) fs::rename(move.live, move.kept, error);
    if (!error) fs::rename(restored, move.live, error);
    if (error) {
      if (move.hadLive) fs::rename(move.kept, move.live, error);
      failed = true;
      break;
    }
    done.push_back(move);
  }
  if (failed) {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      std::error_code ignored;
      fs::remove(it->live, ignored);
      if (it->hadLive) fs::rename(it->kept, it->live, ignored);
    }
    ShowErrorMessage(kReplaceFailedText, FolderOf(kEntryFile).c_str());
  }
  return !failed;
}

int BackupReader::Run() {
  if (RefuseFolderInUse()) return 1;

  targets_.assign(FolderBackupTables().size(), Target{});
  staging_ = WithSeparator(FolderOf(kEntryFile)) + kRestoreDirectory;
  std::error_code error;
  fs::remove_all(staging_, error);
  fs::create_directory(staging_, error);
  if (error) {
    ReportError(kOpenError, kOpenError, 2, staging_.c_str());
    return 1;
  }
  int16_t lastDisk = 0;
  for (int disk = 1; lastDisk != -1; ++disk) {
    bool allDone = true;
    for (size_t row : rows_) allDone = allDone && targets_[row].finished;
    if (allDone) break;
    if (!CheckDisk(disk, &lastDisk)) return 1;
    const std::string directory = WithSeparator(medium_.DirectoryOf(disk));
    for (size_t row : rows_) {
      if (targets_[row].finished) continue;
      const BackupTable& table = FolderBackupTables()[row];
      const std::string name = BackupFileName(table.file);
      std::string path = directory + name;
      if (manifest_) {
        // Only what the index names belongs to the set, and only as it was written.
        const auto entry = std::find_if(manifest_->begin(), manifest_->end(),
                                        [&name](const ManifestEntry& e) { return NameOf(e) == name; });
        if (entry == manifest_->end()) continue;
        path = FileOfEntry(directory, *entry);
        if (path.empty() && fs::exists(directory + name)) return Refuse(directory + name), 1;
        if (path.empty()) {
          ShowErrorMessage(kIncompleteTableText, Text(table.displayText).c_str(), (directory + name).c_str());
          return 1;
        }
      } else if (!fs::exists(path)) {
        continue;
      }
      if (RestorePart(row, path) != 0) return 1;
    }
  }
  // A chosen table that is not whole on the disks (a backup cancelled or stopped
  // while it saved the table) is not put in the folder: the folder stays as it was.
  for (size_t row : rows_) {
    if (targets_[row].started && !targets_[row].finished) {
      const BackupTable& table = FolderBackupTables()[row];
      ShowErrorMessage(kIncompleteTableText, Text(table.displayText).c_str(),
                       (WithSeparator(medium_.directory) + BackupFileName(table.file)).c_str());
      return 1;
    }
  }
  for (Target& target : targets_) {
    if (target.slot < 0) continue;
    while (Main()[target.slot].openCount > 0) CloseDataFile(target.slot, Main());
  }
  // Somebody may have opened the folder while the tables were read.
  if (RefuseFolderInUse()) return 1;
  return ReplaceFolderFiles() ? 0 : 1;
}

}  // namespace

std::string BackupMedium::DirectoryOf(int disk) const {
  if (diskDirectory) {
    std::string d = diskDirectory(disk);
    if (!d.empty()) return d;
  }
  return directory;
}

const std::vector<BackupTable>& FolderBackupTables() {
  static const std::vector<BackupTable> tables = [] {
    // The dialog's rows first, then every other data file of the folder: a backup
    // without the id counters, the change log, the activities or the set-up links
    // would lose them on a restore.
    const DataFileNumber order[] = {0,  1,  2,  3,  4,  5,  11, 6,  7,  8,  9,  10, 12, 26,
                                    16, 19, 17, 18, 15, 13, 20, 21, 22, 23, 24, 25, 27};
    std::vector<BackupTable> result;
    for (DataFileNumber file : order)
      result.push_back({file, GetFixedDisplayText(file), IsChunked(file)});
    return result;
  }();
  return tables;
}

std::string BackupFileName(DataFileNumber file) {
  std::string name = GetFixedFileName(file) ? GetFixedFileName(file) : "";
  if (name.size() >= 3) name.replace(name.size() - 3, 3, "SAV");
  return name;
}

std::vector<uint8_t> EncodeBackupBlock(const uint8_t* data, size_t length, bool* encoded) {
  std::vector<uint8_t> out;
  out.reserve(length + length / 2 + 8);
  for (size_t i = 0; i < length;) {
    size_t run = 1;
    while (i + run < length && data[i + run] == data[i] && run < kLongestRun) ++run;
    if (run >= 3 || data[i] == kRunMark) {
      out.push_back(kRunMark);
      out.push_back(static_cast<uint8_t>(run));
      out.push_back(data[i]);
    } else {
      out.insert(out.end(), data + i, data + i + run);
    }
    i += run;
  }
  *encoded = out.size() < length;
  if (!*encoded) out.assign(data, data + length);
  for (uint8_t& byte : out) byte ^= kBlockMask;
  return out;
}

bool DecodeBackupBlock(const uint8_t* stored, size_t length, bool encoded, size_t capacity,
                       std::vector<uint8_t>* out) {
  out->clear();
  if (!encoded) {
    if (length > capacity) return false;
    out->assign(stored, stored + length);
    for (uint8_t& byte : *out) byte ^= kBlockMask;
    return true;
  }
  for (size_t i = 0; i < length;) {
    uint8_t byte = stored[i] ^ kBlockMask;
    if (byte != kRunMark) {
      if (out->size() >= capacity) return false;
      out->push_back(byte);
      ++i;
      continue;
    }
    if (i + 2 >= length) return false;  // a run cut off at the end of the block
    size_t run = stored[i + 1] ^ kBlockMask;
    uint8_t value = stored[i + 2] ^ kBlockMask;
    if (run == 0 || out->size() + run > capacity) return false;
    out->insert(out->end(), run, value);
    i += 3;
  }
  return true;
}

void CountFolderTableRecords(std::vector<int64_t>& records) {
  FileTable& files = Main();
  const auto& tables = FolderBackupTables();
  records.assign(tables.size(), 0);
  for (size_t row = 0; row < tables.size(); ++row) {
    const DataFileNumber file = tables[row].file;
    if (!RecordManagerFileExists(files[file].path)) continue;
    const char* owner = file == kUsersFile ? GetUsersFileOwnerName() : "";
    if (OpenDataFile(file, rm::kOpenReadOnly, owner, 2, files, 1) != 0) continue;
    uint8_t stat[rm::kStatBufferSize] = {};
    char key[256] = {};
    uint32_t length = sizeof stat;
    if (CallRecordManager(rm::kStat, files[file].positionBlock, stat, &length, key, 0) == rm::kOk) {
      records[row] = RecordCountOfStat(stat);
    }
    CloseDataFile(file, files);
  }
}

int BackUpFolderTables(const std::vector<size_t>& rows, const BackupMedium& medium, BackupRun& run) {
  run.processed.assign(FolderBackupTables().size(), 0);
  run.records.assign(FolderBackupTables().size(), 0);
  run.refused.assign(FolderBackupTables().size(), 0);
  run.stopped = false;
  BackupWriter writer(rows, medium, run);
  return writer.Run();
}

int RestoreFolderTables(const std::vector<size_t>& rows, const BackupMedium& medium,
                        bool rebuildKeys, BackupRun& run) {
  run.processed.assign(FolderBackupTables().size(), 0);
  run.records.assign(FolderBackupTables().size(), 0);
  run.refused.assign(FolderBackupTables().size(), 0);
  run.stopped = false;
  BackupReader reader(rows, medium, rebuildKeys, run);
  return reader.Run();
}
