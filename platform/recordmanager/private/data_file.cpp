/*
 * Holds the half of a data file that does not depend on where its records are kept: static calls
 * pick the SQLite or the server implementation from the path, and the rest builds on that
 * implementation's Scan. Scan hands out stored rows as views; Materialize turns their bytes back
 * into full records, and StoredBytes does the reverse before a write. Keys are extracted from full
 * records and encoded, so an owned file must have its data key set, by VerifyOwner or OwnerSet,
 * before its records can be read. The file definition, owner state and next free column are shared
 * by these methods.
 */
#include "platform/recordmanager/private/data_file.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/recordmanager/private/server_file.h"
#include "platform/recordmanager/private/server_folder.h"
#include "platform/recordmanager/private/sqlite_file.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace rm {

// The column comes from key.column, not key.number: the two are handed out separately and may
// differ, so a key number must not be used to build a column name.
std::string KeyColumn(const KeyDef& key) { return "k" + std::to_string(key.column); }

// Each name is preceded by a comma, so the list is appended after at least one other column;
// without keys it is empty.
std::string KeyColumnsList(const std::vector<KeyDef>& keys) {
  std::string list;
  for (const KeyDef& key : keys) list += ", " + KeyColumn(key);
  return list;
}

// Builds the one query behind a seek. Parameter numbers are fixed whatever the seek uses: 1 is the
// encoded key, 2 the position, 3 the row limit. With mark '$', a duplicate key in column 3,
// operator > and a start from a record, the result ends in "WHERE (k3, pos) > ($1, $2) AND k3 IS
// NOT NULL ORDER BY k3, pos LIMIT $3".
std::string RecordScanSql(const std::string& table, Seek seek, const KeyDef* key, char mark,
                          const std::string& data) {
  const std::string c = key ? KeyColumn(*key) : std::string();
  const bool dup = key && key->Duplicates();
  // Equal values of a duplicate key are ordered by position. Without this tie-break, a scan
  // resumed from a (key, pos) pair could skip or repeat records.
  const std::string asc = key ? (dup ? c + ", pos" : c) : "pos";
  const std::string desc = key ? (dup ? c + " DESC, pos DESC" : c + " DESC") : "pos DESC";
  const std::string p1 = std::string(1, mark) + "1", p2 = std::string(1, mark) + "2";
  const SeekForm form = FormOf(seek);
  const std::string op = form.op ? form.op : "";
  std::string cond;
  if (!form.op) {
    // No operator means no bound, as when starting at an end of the file. Records without a value
    // for the key stay out of its order; "1 = 1" merely keeps the WHERE clause valid.
    cond = key ? c + " IS NOT NULL" : "1 = 1";
  } else if (!key) {
    cond = "pos " + op + " " + p2;
  } else if (dup && form.fromRecord) {
    cond = "(" + c + ", pos) " + op + " (" + p1 + ", " + p2 + ")";
  } else {
    cond = c + " " + op + " " + p1;
  }
  // The key indexes are partial (no NULLs); naming the condition lets the database use them.
  if (key && form.op) cond += " AND " + c + " IS NOT NULL";
  std::string sql = "SELECT pos, chg, len, " + data;
  if (key) sql += ", " + c;
  sql += " FROM " + table + " WHERE " + cond;
  // One value of a unique key is one record at most; ordering it would make the
  // database sort through a temporary tree on every exact read.
  if (!(seek == Seek::kEqual && key && !dup)) sql += " ORDER BY " + (form.backward ? desc : asc);
  return sql + " LIMIT " + mark + "3";
}

// An unreadable server place is an error and does not fall back to SQLite, which would treat a
// server path as a local file. The caller then gets a null file.
int DataFile::Acquire(const std::string& path, DataFile** file) {
  ServerPlace place;
  switch (ServerPlaceOf(path, &place)) {
    case ServerFolderAnswer::kNotServer:
      return SqliteFile::Acquire(path, file);
    case ServerFolderAnswer::kServer:
      return ServerFile::Acquire(place, file);
    case ServerFolderAnswer::kUnreadable:
      break;
  }
  *file = nullptr;
  return kStatusPermissionDenied;
}

int DataFile::Create(const std::string& path, const FileDefinition& definition, bool overwrite) {
  ServerPlace place;
  switch (ServerPlaceOf(path, &place)) {
    case ServerFolderAnswer::kNotServer:
      return SqliteFile::Create(path, definition, overwrite);
    case ServerFolderAnswer::kServer:
      return ServerFile::Create(place, definition, overwrite);
    case ServerFolderAnswer::kUnreadable:
      break;
  }
  return kStatusCannotCreate;
}

// Locally only a regular file counts, so a folder of that name does not exist as a data file. An
// unreadable server place also answers false, although OnServer answers true for it.
bool DataFile::Exists(const std::string& path) {
  ServerPlace place;
  switch (ServerPlaceOf(path, &place)) {
    case ServerFolderAnswer::kNotServer: {
      struct stat info {};
      return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }
    case ServerFolderAnswer::kServer:
      return ServerFile::Exists(place);
    case ServerFolderAnswer::kUnreadable:
      break;
  }
  return false;
}

bool DataFile::OnServer(const std::string& path) {
  ServerPlace place;
  return ServerPlaceOf(path, &place) != ServerFolderAnswer::kNotServer;
}

void DataFile::CloseKept() {
  SqliteFile::CloseKept();
  ServerFile::CloseKept();
}

// The pointer leads into definition_.keys and is good only until that vector changes.
const KeyDef* DataFile::Key(int number) const {
  for (const KeyDef& key : definition_.keys) {
    if (key.number == number) return &key;
  }
  return nullptr;
}

// False means the record has no value for this key and does not appear in its order.
bool DataFile::KeyOf(const KeyDef& key, const uint8_t* record, std::string* enc) const {
  std::string raw;
  ExtractKey(key, record, &raw);
  return EncodeKey(key, reinterpret_cast<const uint8_t*>(raw.data()), definition_.acs, enc);
}

void CopyRow(const RowView& view, RecordRow* row) {
  row->pos = view.pos;
  row->chg = view.chg;
  row->length = view.length;
  row->stored.assign(reinterpret_cast<const char*>(view.stored), view.storedLength);
  // A null key and an empty encoding are different things, so the flag is kept apart from the
  // string.
  row->keyNull = view.keyEnc == nullptr;
  if (view.keyEnc) {
    row->keyEnc.assign(reinterpret_cast<const char*>(view.keyEnc), view.keyEncLength);
  } else {
    row->keyEnc.clear();
  }
}

// The byte limit is checked after a row is taken, so the row that reaches it is kept and a large
// record still comes through. With maxBytes 100 and stored rows of 60 bytes, the second brings the
// sum to 120 and ends the batch with two rows.
int DataFile::Fetch(Seek seek, const KeyDef* key, const std::string& enc, uint32_t pos, int limit,
                    std::vector<RecordRow>* rows, size_t maxBytes) {
  // Rows are reused so that their buffers are not allocated again per batch.
  size_t used = 0;
  size_t bytes = 0;
  int status = Scan(seek, key, enc, pos, limit, [&](const RowView& view) {
    if (used == rows->size()) rows->emplace_back();
    CopyRow(view, &(*rows)[used++]);
    bytes += view.storedLength;
    return bytes < maxBytes;
  });
  // Drops rows left from an earlier, longer batch.
  rows->resize(used);
  return status;
}

// For a fixed-length file this equals the minimum, so the length checks below accept exactly one
// length.
uint32_t DataFile::MaxRecordLength() const {
  return (definition_.fileFlags & kFileVariableLength) ? kMaxRecordLength
                                                        : definition_.recordLength;
}

// Rebuilds a record from its stored form, or returns false if the lengths contradict the
// definition or the data key is missing or does not open it. The position goes into opening as it
// did into sealing, so it must be the record's own.
bool DataFile::Materialize(uint32_t pos, const uint8_t* stored, uint32_t storedLength,
                           uint32_t length, std::string* bytes) const {
  if (length < definition_.recordLength || length > MaxRecordLength()) return false;
  if (encrypted()) {
    if (!dataKey_ || !OpenRecord(*dataKey_, pos, stored, storedLength, bytes)) return false;
  } else {
    if (storedLength > length) return false;
    bytes->assign(reinterpret_cast<const char*>(stored), storedLength);
  }
  // Blank truncation keeps the record's length and its fixed part, not the
  // trailing blanks behind it.
  if (bytes->size() > length || bytes->size() < definition_.recordLength) return false;
  // With a fixed part of 100, a length of 120 and 105 bytes stored, 15 blanks are added; 90 stored
  // bytes would have been refused above.
  if (bytes->size() < length) bytes->append(length - bytes->size(), ' ');
  return true;
}

// Avoids a copy when the stored bytes already are the record. The result therefore points into
// either stored or scratch, and both must outlive its use.
bool DataFile::RecordBytes(uint32_t pos, const uint8_t* stored, uint32_t storedLength,
                           uint32_t length, std::string* scratch, const uint8_t** bytes,
                           uint32_t* size) const {
  if (!encrypted() && storedLength == length) {
    if (length < definition_.recordLength || length > MaxRecordLength()) return false;
    *bytes = stored;
    *size = length;
    return true;
  }
  if (!Materialize(pos, stored, storedLength, length, scratch)) return false;
  *bytes = reinterpret_cast<const uint8_t*>(scratch->data());
  *size = static_cast<uint32_t>(scratch->size());
  return true;
}

void DataFile::StoreBytes(uint32_t pos, const uint8_t* record, uint32_t length,
                          std::string* stored) const {
  const std::string_view bytes = StoredBytes(pos, record, length, stored);
  // Sealed bytes are already in stored, and the view points at them; only a view of the caller's
  // record needs copying.
  if (bytes.data() != stored->data()) stored->assign(bytes);
}

// The returned view covers either scratch or the record itself, so neither may change while it is
// in use.
std::string_view DataFile::StoredBytes(uint32_t pos, const uint8_t* record, uint32_t length,
                                       std::string* scratch) const {
  uint32_t keep = length;
  // Blanks are cut only behind the fixed part. A 120-byte record ending in 15 blanks, with a fixed
  // part of 100, keeps 105 bytes; one ending in 40 blanks keeps 100.
  if (definition_.fileFlags & kFileBlankTruncation) {
    while (keep > definition_.recordLength && record[keep - 1] == ' ') --keep;
  }
  if (encrypted() && dataKey_) {
    SealRecord(*dataKey_, pos, record, keep, scratch);
    return *scratch;
  }
  return std::string_view(reinterpret_cast<const char*>(record), keep);
}

// Collects the changed bytes without writing them. The first record that change refuses ends the
// scan with an invalid-owner status; rewritten then holds only the records before it and must not
// be applied as a whole.
int DataFile::ChangedRecords(const std::function<bool(uint32_t, std::string*)>& change,
                             std::vector<std::pair<uint32_t, std::string>>* rewritten) {
  bool ok = true;
  const int status = Scan(Seek::kFirst, nullptr, std::string(), 0, -1, [&](const RowView& view) {
    std::string stored(reinterpret_cast<const char*>(view.stored), view.storedLength);
    ok = change(view.pos, &stored);
    if (ok) rewritten->emplace_back(view.pos, std::move(stored));
    return ok;
  });
  if (status) return status;
  return ok ? kOk : kStatusInvalidOwner;
}

// The results run parallel to definition_.keys: index i is the place in that list, not the key
// number. An empty optional stands for a record without a value.
void DataFile::ComputeKeys(const uint8_t* record,
                           std::vector<std::optional<std::string>>* encs) const {
  encs->resize(definition_.keys.size());
  std::string raw;
  for (size_t i = 0; i < definition_.keys.size(); ++i) {
    ExtractKey(definition_.keys[i], record, &raw);
    std::string enc;
    if (EncodeKey(definition_.keys[i], reinterpret_cast<const uint8_t*>(raw.data()), definition_.acs, &enc)) {
      (*encs)[i] = std::move(enc);
    } else {
      (*encs)[i].reset();
    }
  }
}

// Fills the record in place, so keys and stored bytes must be computed afterwards. Only fields
// holding zero get a number; a value set by the caller stays.
int DataFile::AssignAutoIncrements(std::string* record) {
  auto* bytes = reinterpret_cast<uint8_t*>(record->data());
  for (const KeyDef& key : definition_.keys) {
    for (size_t s = 0; s < key.segments.size(); ++s) {
      const KeySegment& seg = key.segments[s];
      if (seg.Type() != kTypeAutoIncrement) continue;
      if (ReadSignedLe(bytes + seg.offset, seg.length) != 0) continue;
      int64_t highest = 0;
      bool seen = false;
      if (s == 0) {
        // The key's own order gives the highest number: its encoding is the value
        // big-endian with the sign bit flipped.
        std::vector<RecordRow> rows;
        if (int status = Fetch(Seek::kLast, &key, std::string(), 0, 1, &rows)) return status;
        if (!rows.empty() && rows[0].keyEnc.size() >= seg.length) {
          // For a two-byte field, the encoding 80 05 reversed is 05 80; flipping the top bit gives
          // 05 00, which is 5, so the next number is 6. Segments after the first are ignored.
          uint8_t le[8];
          for (int i = 0; i < seg.length; ++i) le[i] = static_cast<uint8_t>(rows[0].keyEnc[seg.length - 1 - i]);
          le[seg.length - 1] ^= 0x80;
          highest = ReadSignedLe(le, seg.length);
          seen = true;
        }
      } else {
        // The key sorts by its earlier segments first, so its last entry need not hold the highest
        // number here; the whole file is read instead.
        std::string plain;
        int status = Scan(Seek::kFirst, nullptr, std::string(), 0, -1, [&](const RowView& view) {
          if (Materialize(view.pos, view.stored, view.storedLength, view.length, &plain) &&
              plain.size() >= static_cast<size_t>(seg.offset + seg.length)) {
            int64_t v = ReadSignedLe(reinterpret_cast<const uint8_t*>(plain.data()) + seg.offset,
                                     seg.length);
            if (!seen || v > highest) highest = v;
            seen = true;
          }
          return true;
        });
        if (status) return status;
      }
      // Numbering starts at 1 in an empty file and also when the highest value is zero or
      // negative.
      int64_t next = seen && highest > 0 ? highest + 1 : 1;
      WriteSignedLe(next, bytes + seg.offset, seg.length);
    }
  }
  return kOk;
}

// A file without an owner accepts any name. On others, a match also sets the data key, while a
// failed attempt leaves the earlier key and accepted name as they were.
int DataFile::VerifyOwner(const std::string& name) {
  if (ownerMode_ == kNoOwner) return kOk;
  // The derivation is slow on purpose; a name this file has already accepted
  // under the same salt is not derived again.
  if (dataKey_ && !name.empty() && !verifiedOwner_.empty() && OwnerNameHash(name) == verifiedOwner_) return kOk;
  OwnerKey key;
  OwnerVerifier verifier;
  if (name.empty() || !DeriveOwnerSecrets(name, salt_, &key, &verifier) ||
      !VerifiersEqual(verifier, verifier_)) {
    return kStatusInvalidOwner;
  }
  dataKey_ = key;
  verifiedOwner_ = OwnerNameHash(name);
  return kOk;
}

// The salt serves as the hash key, so a name accepted under one salt does not match after the salt
// changes.
std::string DataFile::OwnerNameHash(const std::string& name) const {
  std::string hash(crypto_generichash_BYTES, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(),
                     reinterpret_cast<const unsigned char*>(name.data()), name.size(), salt_.data(),
                     salt_.size());
  return hash;
}


// Completes the definition of a key to be added but changes nothing in the file itself: the caller
// must store the key, advance the column counter and, when newAcs is set, append the sequence. A
// negative request takes the lowest free number: with keys 0, 1 and 3 it is 2.
int DataFile::PrepareKey(KeyDef* key, const std::optional<AcsDef>& acs, int requestedNumber,
                         int* acsNumber, bool* newAcs) const {
  int number = requestedNumber;
  if (number >= 0) {
    if (Key(number) || number > 118) return kStatusInvalidKeyNumber;
  } else {
    number = 0;
    while (Key(number)) ++number;
  }
  bool usesAcs = false;
  for (const KeySegment& seg : key->segments) usesAcs = usesAcs || (seg.flags & kKeyAlternate);
  *acsNumber = -1;
  *newAcs = false;
  if (acs) {
    for (size_t i = 0; i < definition_.acs.size(); ++i) {
      // A sequence is shared only when both name and map agree; the same name with another map
      // becomes a new entry, at the index just past the present list.
      if (definition_.acs[i].name == acs->name && definition_.acs[i].map == acs->map) {
        *acsNumber = static_cast<int>(i);
      }
    }
    if (*acsNumber < 0) {
      *acsNumber = static_cast<int>(definition_.acs.size());
      *newAcs = true;
    }
  } else if (usesAcs) {
    // A key that uses an alternate sequence without supplying one takes the file's first.
    if (definition_.acs.empty()) return kStatusInvalidAlternateSequence;
    *acsNumber = 0;
  }
  key->number = number;
  key->column = nextColumn_;
  key->supplemental = true;
  for (KeySegment& seg : key->segments) {
    if (seg.flags & kKeyAlternate) seg.acsNumber = static_cast<uint8_t>(*acsNumber);
    seg.flags |= kKeySupplemental;
  }
  return kOk;
}

// Takes the sequence list as an argument because the new key may refer to one not yet in
// definition_. Records without a value are left out, and equal values are not checked here.
int DataFile::NewKeyValues(const KeyDef& key, const std::vector<AcsDef>& acsList,
                           std::vector<std::pair<uint32_t, std::string>>* values) {
  std::string plain;
  std::string raw;
  bool readable = true;
  int status = Scan(Seek::kFirst, nullptr, std::string(), 0, -1, [&](const RowView& view) {
    if (!Materialize(view.pos, view.stored, view.storedLength, view.length, &plain)) {
      readable = false;
      return false;
    }
    ExtractKey(key, reinterpret_cast<const uint8_t*>(plain.data()), &raw);
    std::string enc;
    if (EncodeKey(key, reinterpret_cast<const uint8_t*>(raw.data()), acsList, &enc)) {
      values->emplace_back(view.pos, std::move(enc));
    }
    return true;
  });
  if (status == kOk && !readable) status = kStatusInvalidOwner;
  return status;
}

void DataFile::TakeOwner(int mode, const OwnerSalt& salt, const OwnerVerifier& verifier) {
  // A changed mode or salt makes the held key useless, so the owner must be verified again. When
  // both are the same, the key is kept and the slow derivation is not repeated.
  if (mode != ownerMode_ || salt != salt_) {
    dataKey_.reset();
    verifiedOwner_.clear();
  }
  ownerMode_ = mode;
  salt_ = salt;
  verifier_ = verifier;
}

void DataFile::OwnerSet(const std::string& name, int mode, const OwnerSalt& salt,
                        const OwnerVerifier& verifier, const OwnerKey& key) {
  ownerMode_ = mode;
  salt_ = salt;
  verifier_ = verifier;
  dataKey_ = key;
  // Must follow the assignment of salt_, which the hash reads; otherwise the next VerifyOwner
  // would not recognize the name.
  verifiedOwner_ = OwnerNameHash(name);
}

// The salt and verifier may stay, since VerifyOwner returns before reading them when there is no
// owner.
void DataFile::OwnerCleared() {
  ownerMode_ = kNoOwner;
  dataKey_.reset();
  verifiedOwner_.clear();
}

}  // namespace rm
