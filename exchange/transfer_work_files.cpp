/*
 * Fills a new target folder in two passes over temporary work files. WriteWorkFiles collects the
 * records of the chosen entries and writes one section per table; LoadWorkFiles then reads them
 * back in the same order and inserts them. The files carry no section marks, so the Section list
 * and its record counts, kept in memory, are what tells the second pass where a section ends.
 * TransferIntoNewFolder runs both passes with progress shown and change logging off, and
 * afterwards copies tasks and appointments that belong to no entry. Counts and times go into
 * CurrentTransfer, which has to be set beforehand.
 */
#include "exchange/transfer_work_files.h"

#include <QDir>
#include <QTemporaryFile>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <set>

#include "core/busy_windows.h"
#include "core/error_report.h"
#include "core/date_time.h"
#include "data/document_records.h"
#include "data/id_counter.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/file_table.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "exchange/copy_engine.h"
#include "exchange/field_value_transfer.h"
#include "exchange/transfer_callbacks.h"
#include "exchange/transfer_state.h"
#include "folders/folder_backup.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

constexpr int kNoWorkFileText = 32846;
constexpr int kWorkFileReadText = 32848;
constexpr int kWorkFileWriteText = 32849;
constexpr int kFileTooShortText = 32791;

FileTable& Main() { return MainFileTable(); }

// Lowest byte first; bits above the width are dropped. 300 (0x012C) in two bytes is stored as 2C
// 01.
void PutLittle(uint8_t* at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
// Starts at the highest byte and shifts down: 2C 01 gives 0x01, then 0x012C, which is 300.
uint32_t GetLittle(const uint8_t* at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | at[i];
  return v;
}

bool WriteLength(TransferWorkFile& file, uint32_t length) {
  uint8_t bytes[4];
  PutLittle(bytes, length, 4);
  return file.Write(bytes, sizeof bytes);
}

// Leaves *length untouched when four bytes cannot be read.
bool ReadLength(TransferWorkFile& file, uint32_t* length) {
  uint8_t bytes[4];
  if (!file.Read(bytes, sizeof bytes)) return false;
  *length = GetLittle(bytes, 4);
  return true;
}

}  // namespace

// ---- The work file --------------------------------------------------------------------

bool TransferWorkFile::Create() {
  // Qt replaces the six X by a unique name and deletes the file when the QTemporaryFile object is
  // destroyed.
  auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/KVZXXXXXX");
  if (!file->open()) return false;
  path = file->fileName().toStdString();
  file_ = std::move(file);
  buffer_.assign(kWorkFileBufferSize, 0);
  used_ = filled_ = 0;
  records = 0;
  return true;
}

// Collects bytes in the buffer and flushes when it is full and more are waiting, so the last bytes
// stay in memory until Flush or Rewind. With 16,000 of 16,384 bytes used, a write of 1,000 copies
// 384, flushes and copies the other 616. Before Create the buffer has size 0 and the call fails in
// Flush.
bool TransferWorkFile::Write(const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (length > 0) {
    if (used_ == buffer_.size() && !Flush()) return false;
    const size_t n = std::min(length, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes, n);
    used_ += n;
    bytes += n;
    length -= n;
  }
  return true;
}

// Belongs to the writing phase: there used_ counts unwritten bytes, while in reading it is the
// read offset.
bool TransferWorkFile::Flush() {
  if (!file_) return false;
  // A short write counts as a failure, and used_ is then left as it was.
  if (used_ && file_->write(reinterpret_cast<const char*>(buffer_.data()), static_cast<qint64>(used_)) !=
                   static_cast<qint64>(used_))
    return false;
  used_ = 0;
  return true;
}

// Turns the file from writing to reading, so the flush has to come before the seek. Setting both
// counters to 0 makes the first Read refill the buffer. Not meant for a file already being read,
// where Flush would write out bytes that were just read.
bool TransferWorkFile::Rewind() {
  if (!Flush() || !file_->seek(0)) return false;
  used_ = filled_ = 0;
  return true;
}

// Refills as often as needed, so a record may lie across two buffer loads. On false part of the
// data may already be copied and used up, so the caller cannot simply try again.
bool TransferWorkFile::Read(void* data, size_t length) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (length > 0) {
    if (used_ == filled_) {
      const qint64 got = file_ ? file_->read(reinterpret_cast<char*>(buffer_.data()), static_cast<qint64>(buffer_.size())) : -1;
      // The end of the file (0) and a read error (-1) are treated alike.
      if (got <= 0) return false;
      filled_ = static_cast<size_t>(got);
      used_ = 0;
    }
    const size_t n = std::min(length, filled_ - used_);
    std::memcpy(bytes, buffer_.data() + used_, n);
    used_ += n;
    bytes += n;
    length -= n;
  }
  return true;
}

// Destroying the QTemporaryFile also removes the file from disk. A second call, such as the one
// from the destructor, does nothing.
void TransferWorkFile::Close() { file_.reset(); }

// ---- Entries ---------------------------------------------------------------------------

std::vector<uint8_t> EncodeWorkEntry(const EntryRecord& record) {
  bool encoded = false;
  const std::vector<uint8_t> stored =
      EncodeBackupBlock(reinterpret_cast<const uint8_t*>(&record), kEntryRecordSize, &encoded);
  std::vector<uint8_t> out(kWorkEntryHeadSize, 0);
  // The length is that of the stored block, not of the record, since the reader needs it to know
  // how many bytes to fetch.
  PutLittle(out.data(), static_cast<uint32_t>(stored.size()), 2);
  PutLittle(out.data() + 2, encoded ? 1 : 0, 2);
  out.insert(out.end(), stored.begin(), stored.end());
  return out;
}

// Checks the flag and the length before it sets aside memory, and the decoded size before it
// copies. *record is therefore untouched whenever false is returned.
bool DecodeWorkEntry(TransferWorkFile& file, EntryRecord* record) {
  uint8_t head[kWorkEntryHeadSize];
  if (!file.Read(head, sizeof head)) return false;
  const uint32_t length = GetLittle(head, 2);
  const uint32_t flag = GetLittle(head + 2, 2);
  if (flag > 1 || length > kEntryRecordSize) return false;
  std::vector<uint8_t> stored(length);
  if (!file.Read(stored.data(), stored.size())) return false;
  std::vector<uint8_t> plain;
  if (!DecodeBackupBlock(stored.data(), stored.size(), flag == 1, kEntryRecordSize, &plain) ||
      plain.size() != kEntryRecordSize)
    return false;
  std::memcpy(record, plain.data(), kEntryRecordSize);
  return true;
}

// ---- Writing and loading ---------------------------------------------------------------------

namespace {

// One stretch of work file A: what WriteWorkFiles put there and what LoadWorkFiles needs to read
// it. progressText is the text of the loading pass; for 1400 to 1403 the writing pass uses the
// text six lower.
struct Section {
  uint32_t table;  // the tables-mask bit; 0 for the entries
  DataFileNumber slot;
  int32_t progressText;
  // Counts stored units, not documents: a document adds one for its head and one for each contents
  // chunk.
  int32_t records = 0;
};

struct WorkFiles {
  TransferWorkFile a, b;
  // In the order in which the sections lie in file A; the loading pass depends on it.
  std::vector<Section> sections;
};

// The work file's error: the system's error code, or 32791 for a file that ended
// before the bytes a record named.
bool Failed(const TransferWorkFile& file, int message, int code = 0) {
  // With code 0 the error is errno, so this has to be called right after the step that failed. The
  // false it returns can be handed straight on.
  ReportError(message, code ? code : errno, 3, file.path.c_str());
  return false;
}

// The progress dialog's bar for a pass over the entries or the records of a
// section; false when the user cancelled.
bool Step(uint32_t position) { return StepProgress(position) == 0; }

// Makes one pass over all ids per chosen table, which keeps the records of a table together in
// file A. False after a cancel or a failed write.
bool WriteWorkFiles(WorkFiles& w, const std::vector<std::string>& ids, const char* targetUser, uint32_t tables) {
  const auto range = static_cast<uint32_t>(ids.size());
  // Table 0 marks the entries. This section is listed even when it stays empty.
  Section entries{0, kTargetEntrySlot, 1398};
  ResetProgress(range, 1392);
  uint32_t done = 0;
  for (const std::string& id : ids) {
    if (!Step(++done)) return false;
    std::vector<EntryRecord> records;
    CollectNewTargetEntry(id.c_str(), targetUser, &records);
    for (const EntryRecord& record : records) {
      const std::vector<uint8_t> bytes = EncodeWorkEntry(record);
      if (!w.a.Write(bytes.data(), bytes.size())) return Failed(w.a, kWorkFileWriteText);
      ++entries.records;
    }
  }
  w.sections.push_back(entries);

  if (tables & kTransferFieldValues) {
    Section values{kTransferFieldValues, kTargetValueSlot, 1399};
    // Lives for the whole pass, not per entry, so what one call notes in it is there for the next.
    std::set<std::pair<uint16_t, uint16_t>> written;
    ResetProgress(range, 1393);
    done = 0;
    for (const std::string& id : ids) {
      if (!Step(++done)) return false;
      std::vector<FieldValueRecord> list;
      std::vector<DefinitionRecord> definitions;
      CollectNewTargetFieldValues(id.c_str(), targetUser, &written, &list, &definitions);
      for (const DefinitionRecord& d : definitions) {
        // Definitions turn up between the values of the entries but are inserted before any
        // section, hence the second file with its own count.
        if (!w.b.Write(&d, sizeof d)) return Failed(w.b, kWorkFileWriteText);
        ++w.b.records;
      }
      for (const FieldValueRecord& v : list) {
        if (!w.a.Write(&v, sizeof v)) return Failed(w.a, kWorkFileWriteText);
        ++values.records;
      }
    }
    w.sections.push_back(values);
  }

  const Section related[] = {{kTransferNotes, kTargetNoteSlot, 1400},
                             {kTransferAppointments, kTargetAppointmentSlot, 1401},
                             {kTransferDocuments, kTargetDocumentSlot, 1402},
                             {kTransferTasks, kTargetTaskSlot, 1403}};
  std::vector<uint8_t> chunk(kWorkDocumentChunk);
  // A copy on purpose: its record count starts at 0 and is filled here before the section is added
  // to the list.
  for (Section section : related) {
    if (!(tables & section.table)) continue;
    // Texts 1394 to 1397, as the sections 1400 to 1403.
    ResetProgress(range, section.progressText - 6);
    done = 0;
    for (const std::string& id : ids) {
      if (!Step(++done)) return false;
      std::vector<std::vector<uint8_t>> records;
      std::vector<int32_t> positions;
      CollectNewTargetRelated(section.table, id.c_str(), targetUser, &records, &positions);
      for (size_t i = 0; i < records.size(); ++i) {
        const std::vector<uint8_t>& r = records[i];
        if (!WriteLength(w.a, static_cast<uint32_t>(r.size())) || !w.a.Write(r.data(), r.size()))
          return Failed(w.a, kWorkFileWriteText);
        ++section.records;
        if (section.table != kTransferDocuments) continue;
        const auto* head = reinterpret_cast<const DocumentRecord*>(r.data());
        // A negative stored length is taken as no contents.
        const uint32_t contents = static_cast<uint32_t>(std::max(int32_t{head->contentsLength}, 0));
        // Contents of 30,000 bytes go out as chunks of 12,288, 12,288 and 5,424 bytes, so with its
        // head the document makes four records.
        for (uint32_t offset = 0; offset < contents;) {
          // The offset moves by what read holds after the call. A failed or empty read ends this
          // document's chunks, since an empty one would repeat without end.
          uint32_t read = std::min(kWorkDocumentChunk, contents - offset);
          if (ReadRecordChunkAt(kDocumentFile, chunk.data(), &read, static_cast<uint32_t>(positions[i]),
                                kDocumentHeadSize + offset, Main()) != 0 ||
              read == 0)
            break;
          // The head is repeated so that the loading pass can tell from its document number which
          // document the chunk belongs to.
          if (!WriteLength(w.a, read + kDocumentHeadSize) || !w.a.Write(r.data(), kDocumentHeadSize) ||
              !w.a.Write(chunk.data(), read))
            return Failed(w.a, kWorkFileWriteText);
          ++section.records;
          offset += read;
        }
      }
    }
    w.sections.push_back(section);
  }
  return w.a.Flush() && w.b.Flush();
}

// The length is a copy, so what the record manager writes back to it does not reach the caller.
// Returns the status, 0 for success.
int Insert(DataFileNumber slot, void* record, uint32_t length, char* key) {
  return InsertRecord(slot, record, &length, key, 0, Main());
}

// Definitions are loaded first, then the sections in written order. A read failure or a cancel
// ends the load with false, and what was inserted up to then stays. A refused insert does not end
// it.
bool LoadWorkFiles(WorkFiles& w, const char* noteText, const char* targetUser) {
  TransferState& state = *CurrentTransfer;
  if (!w.a.Rewind() || !w.b.Rewind()) return Failed(w.a, kWorkFileReadText);
  char key[256] = {};
  if (w.b.records > 0) ResetProgress(static_cast<uint32_t>(w.b.records), 1404);
  for (int32_t i = 0; i < w.b.records; ++i) {
    if (!Step(static_cast<uint32_t>(i + 1))) return false;
    DefinitionRecord d{};
    if (!w.b.Read(&d, sizeof d)) return Failed(w.b, kWorkFileReadText, kFileTooShortText);
    // The id comes from the source folder and is not carried over.
    std::memset(&d.id, 0, sizeof d.id);
    if (Insert(kTargetDefinitionSlot, &d, sizeof d, key) == 0)
      ++(d.kind == kFieldDefinition ? state.definitionsAdded : state.tableValuesAdded);
  }
  // File B is used up, and closing it frees its disk space before the sections are loaded.
  w.b.Close();

  std::vector<uint8_t> record;
  for (const Section& section : w.sections) {
    int32_t lastDocument = -1;
    char documentKey[256] = {};
    std::string lastId;
    if (section.records > 0) ResetProgress(static_cast<uint32_t>(section.records), section.progressText);
    for (int32_t i = 0; i < section.records; ++i) {
      if (!Step(static_cast<uint32_t>(i + 1))) return false;
      if (section.table == 0) {
        EntryRecord entry;
        if (!DecodeWorkEntry(w.a, &entry)) return Failed(w.a, kWorkFileReadText, kFileTooShortText);
        // Taken before the insert, which gets the entry by a pointer it may write through.
        const std::string id = FieldText(entry.key.IDentification);
        const int status = Insert(kTargetEntrySlot, &entry, kEntryRecordSize, key);
        CountTransferResult(entry.RecType, status == 0 ? 3 : 2, targetUser);
        // An entry can have several records, which follow one another in file A. The id changes
        // with the first of them, so the note is added once per entry.
        if (status == 0 && id != lastId && state.noteTextSet && noteText && *noteText) AddTransferNote(id.c_str(), noteText);
        lastId = id;
        continue;
      }
      if (section.table == kTransferFieldValues) {
        FieldValueRecord v{};
        if (!w.a.Read(&v, sizeof v)) return Failed(w.a, kWorkFileReadText, kFileTooShortText);
        if (Insert(kTargetValueSlot, &v, sizeof v, key) == 0) ++state.values.added;
        continue;
      }
      uint32_t length = 0;
      // Bounds the length before the buffer is sized from it; a larger one is reported like a file
      // that ended early.
      if (!ReadLength(w.a, &length) || length > kDocumentRecordSize + kWorkDocumentChunk) return Failed(w.a, kWorkFileReadText, kFileTooShortText);
      // The record manager and its hooks work on a whole record buffer of the file.
      record.assign(std::max<size_t>(length, Main()[section.slot].recordLength) + 16, 0);
      if (!w.a.Read(record.data(), length)) return Failed(w.a, kWorkFileReadText, kFileTooShortText);
      // The record as its file reads it: the stored dates and times unpacked, which
      // the insert packs again (a document's head too).
      const PostReadHook unpack = Main()[section.slot].postRead;
      if (section.table == kTransferDocuments) {
        auto* head = reinterpret_cast<DocumentRecord*>(record.data());
        // A chunk is longer than a head alone and carries the number of the document just
        // inserted.
        if (length > kDocumentHeadSize && head->documentNumber == lastDocument) {
          // A contents chunk of the document before.
          uint32_t chunk = length - kDocumentHeadSize;
          AppendRecordChunk(kTargetDocumentSlot, record.data() + kDocumentHeadSize, &chunk, documentKey, 0,
                            kChunkAppendMode, Main());
          continue;
        }
        // The source's number is remembered because the chunks that follow still carry it; the
        // record itself goes in with number and id zeroed.
        lastDocument = head->documentNumber;
        head->documentNumber = 0;
        std::memset(record.data(), 0, sizeof(RecordId));
        std::memset(documentKey, 0, sizeof documentKey);
        if (unpack) unpack(section.slot, 5, record.data(), Main());
        // Inserts the head alone. The contents are appended chunk by chunk under documentKey.
        uint32_t headLength = kDocumentHeadSize;
        if (InsertRecord(kTargetDocumentSlot, record.data(), &headLength, documentKey, 0, Main()) == 0)
          ++state.documents.added;
        else
          lastDocument = -1;
        continue;
      }
      if (unpack) unpack(section.slot, 5, record.data(), Main());
      TransferCounts& counts = section.table == kTransferNotes          ? state.notes
                               : section.table == kTransferAppointments ? state.appointments
                                                                        : state.tasks;
      if (Insert(section.slot, record.data(), length, key) == 0) ++counts.added;
    }
  }
  return true;
}

}  // namespace

// The work files are local, so they are deleted on each way out.
int TransferIntoNewFolder(HWND owner, const char* noteText, const EntryTransferRequest& request,
                          const char* targetUser) {
  WorkFiles w;
  // Failed has told the user; the comma turns its false into the -1 of this function.
  if (!w.a.Create()) return Failed(w.a, kNoWorkFileText), -1;
  if (!w.b.Create()) return Failed(w.b, kNoWorkFileText), -1;
  // An entry marked twice (in the Hotlist) is written once.
  std::vector<std::string> ids;
  // Serves the lookup, while ids keeps the order of the request. Empty ids are dropped.
  std::set<std::string> seen;
  for (const EntryKey& key : request.entries) {
    const std::string id = FieldText(key.IDentification);
    if (!id.empty() && seen.insert(id).second) ids.push_back(id);
  }
  TransferState& state = *CurrentTransfer;
  state.startTime = GetCurrentClockTime();
  // The bulk load writes no change-log records: the folder is new.
  const int logging = IsChangeLogging(kTargetEntrySlot);
  // The setting found before is put back after the passes, whether they succeeded or not.
  SetChangeLogging(kTargetEntrySlot, 0);
  // The range is at least 1, even when no id is left.
  BeginProgress(owner, true, static_cast<uint32_t>(std::max<size_t>(ids.size(), 1)));
  // Loading starts after a complete writing pass, so a cancel while collecting leaves the target
  // without bulk inserts.
  const bool done = WriteWorkFiles(w, ids, targetUser, state.tablesMask) && LoadWorkFiles(w, noteText, targetUser);
  EndProgress(owner, true);
  SetChangeLogging(kTargetEntrySlot, logging);
  // These copies run after change logging is back at its earlier setting, and not at all after a
  // failed or cancelled load.
  if (done) {
    if (state.tablesMask & kTransferTasks)
      for (int32_t position : request.tasksWithoutEntry) CopyTaskWithoutEntry(targetUser, position);
    if (state.tablesMask & kTransferAppointments)
      for (int32_t position : request.appointmentsWithoutEntry) CopyAppointmentWithoutEntry(targetUser, position);
  }
  state.endTime = GetCurrentClockTime();
  return done ? 0 : -1;
}
