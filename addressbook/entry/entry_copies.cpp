/*
 * Copies records that depend on an entry, such as notes, appointments, tasks and documents, to
 * another entry and can leave out those already known. A record is reduced to a fingerprint of its
 * date, text and contact number; CollectFingerprints gathers those of one entry, and
 * CopyDependants skips a record whose fingerprint is in the set it is given and adds those it
 * copies. Since inserting can move the place in the file, CopyDependants notes the position of the
 * source record and returns to it before reading on.
 */
#include "addressbook/entry/entry_copies.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/crc16.h"
#include "data/document_records.h"
#include "data/field_values.h"
#include "data/note_records.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"

namespace {

constexpr uint32_t kChunkSize = 0x3000;
// Field values from this number on are no values of user-defined fields.
constexpr uint16_t kFirstNonUserField = 60000;

// Says where a kind of record keeps the date, time and text that identify it. Files without a row
// here, apart from documents, get an empty fingerprint and so are not compared.
struct FingerprintLayout {
    DataFileNumber file;
    uint32_t dateOffset;  // stored date, then the stored time behind it
    uint32_t textOffset;
    uint32_t textWidth;
};
constexpr FingerprintLayout kLayouts[] = {
    {kNoteFile, 50, kNoteTextOffset, 9216},
    {kAppointmentFile, 20, 162, 120},
    {kTaskFile, 20, 268, 120},
};

void Append(std::string& out, const void* bytes, size_t length)
{
    out.append(static_cast<const char*>(bytes), length);
}

// Every byte of a document record: head and content.
std::vector<uint8_t> ReadWholeDocument(uint32_t position)
{
    std::vector<uint8_t> whole;
    std::vector<uint8_t> chunk(kChunkSize);
    // Ends at the first chunk that comes back short or with an error, after adding what it
    // delivered. A record of 30000 bytes arrives as 12288, 12288 and 5424.
    for (uint32_t offset = 0;; offset += kChunkSize) {
        uint32_t length = kChunkSize;
        const int status = ReadRecordChunkAt(kDocumentFile, chunk.data(), &length, position, offset, MainFileTable());
        whole.insert(whole.end(), chunk.begin(), chunk.begin() + length);
        if (status != 0 || length < kChunkSize) break;
    }
    return whole;
}

int CopyDocument(const uint8_t* record, uint32_t position, const EntryKey& target)
{
    const std::vector<uint8_t> whole = ReadWholeDocument(position);
    if (whole.size() < kDocumentHeadSize) return rm::kStatusInvalidRecordLength;
    // Being static, the buffer is shared by all calls, so two copies must not run at the same
    // time.
    static DocumentRecord copy;
    std::memcpy(&copy, record, sizeof copy);
    // The insert carries the head and as much content as the structure holds; content beyond that
    // is appended as a chunk afterwards.
    const size_t first = std::min<size_t>(whole.size(), kDocumentHeadSize + sizeof copy.contents);
    std::memcpy(copy.contents, whole.data() + kDocumentHeadSize, first - kDocumentHeadSize);
    copy.id = RecordId{};
    copy.entry = target;
    copy.documentNumber = 0;  // the file numbers the copy
    uint32_t length = static_cast<uint32_t>(first);
    uint8_t key[256] = {};
    if (int status = InsertRecord(kDocumentFile, &copy, &length, key, 0, MainFileTable())) return status;
    if (whole.size() > first) {
        uint32_t rest = static_cast<uint32_t>(whole.size() - first);
        return AppendRecordChunk(kDocumentFile, whole.data() + first, &rest, key, 0, kChunkAppendMode,
                                 MainFileTable());
    }
    return 0;
}

}  // namespace

uint16_t DocumentContentCrc(uint32_t position)
{
    const std::vector<uint8_t> whole = ReadWholeDocument(position);
    // No content gives 0. The head is left out of the sum, so documents with different heads but
    // the same content agree.
    if (whole.size() <= kDocumentHeadSize) return 0;
    return ComputeCrc16(whole.size() - kDocumentHeadSize, whole.data() + kDocumentHeadSize);
}

// Joins raw bytes, so two records count as equal when their fingerprints match byte for byte.
// CopyDependants passes the contact number the copy will have, not the source's, so that it can
// match records already at the target.
std::string RecordFingerprint(const DependantFile& kind, const void* record, uint16_t contactNumber,
                              uint16_t contentCrc)
{
    const auto* bytes = static_cast<const uint8_t*>(record);
    std::string out;
    if (kind.file == kDocumentFile) {
        const auto* document = static_cast<const DocumentRecord*>(record);
        Append(out, &document->documentDate, 8);
        Append(out, document->title, FieldTextLength(document->title, sizeof document->title));
        // Marks the end of the title, whose length varies, so that its bytes cannot run into the
        // length that follows.
        out += '\0';
        Append(out, &document->contentsLength, sizeof document->contentsLength);
        Append(out, &contentCrc, sizeof contentCrc);
        Append(out, &contactNumber, sizeof contactNumber);
        return out;
    }
    for (const FingerprintLayout& layout : kLayouts) {
        if (layout.file != kind.file) continue;
        const char* text = reinterpret_cast<const char*>(bytes + layout.textOffset);
        const uint32_t length = static_cast<uint32_t>(FieldTextLength(text, layout.textWidth));
        const uint16_t crc = ComputeCrc16(length, text);
        // Takes the stored date and time together as 8 bytes. With 4 bytes of length and 2 each
        // for checksum and contact number the result is 16 bytes, however long the text.
        Append(out, bytes + layout.dateOffset, 8);
        Append(out, &length, sizeof length);
        Append(out, &crc, sizeof crc);
        Append(out, &contactNumber, sizeof contactNumber);
        return out;
    }
    return out;
}

void CollectFingerprints(const DependantFile& kind, const char* id, Fingerprints& out)
{
    QuietShortReads quiet;
    std::vector<uint8_t> record(kind.bufferSize);
    uint8_t key[256] = {};
    const EntryKey from = MakeEntryKey(id, 0);
    std::memcpy(key, &from, sizeof from);
    uint32_t length = kind.bufferSize;
    int status = GetRecord(rm::kGetGreaterOrEqual, kind.file, record.data(), &length, key, kind.keyNumber, kNoLock,
                           MainFileTable());
    while (IsRecordRead(status)) {
        EntryKey entry;
        std::memcpy(&entry, record.data() + kind.entryOffset, sizeof entry);
        if (!BelongsTo(entry, from.IDentification, 0)) break;
        uint16_t crc = 0;
        uint32_t position = 0;
        if (kind.file == kDocumentFile && CurrentRecordPosition(kind.file, key, kind.keyNumber, &position) == 0)
            crc = DocumentContentCrc(position);
        const std::string fingerprint = RecordFingerprint(kind, record.data(), entry.Contact_Number, crc);
        if (!fingerprint.empty()) out.insert(fingerprint);
        length = kind.bufferSize;
        status = GetRecord(rm::kGetNext, kind.file, record.data(), &length, key, kind.keyNumber, kNoLock,
                           MainFileTable());
    }
}

// Walks the source's records from range.from to range.to in key order. Returns 0 at the normal end
// or a status when reading breaks off; copies made until then stay.
int CopyDependants(const DependantFile& kind, const char* sourceId, CopyRange range, const char* targetId,
                   const ContactNumberMap& map, Fingerprints* known, CopyOutcome* outcome)
{
    CopyOutcome ignored;
    if (!outcome) outcome = &ignored;
    QuietShortReads quiet;
    std::vector<uint8_t> record(kind.bufferSize);
    std::vector<uint8_t> copy(kind.bufferSize);
    uint8_t key[256] = {};
    const EntryKey from = MakeEntryKey(sourceId, range.from);
    std::memcpy(key, &from, sizeof from);
    uint32_t length = kind.bufferSize;
    int status = GetRecord(rm::kGetGreaterOrEqual, kind.file, record.data(), &length, key, kind.keyNumber, kNoLock,
                           MainFileTable());
    while (IsRecordRead(status)) {
        EntryKey entry;
        std::memcpy(&entry, record.data() + kind.entryOffset, sizeof entry);
        if (!BelongsTo(entry, from.IDentification, 0) || entry.Contact_Number > range.to) break;
        bool take = entry.Contact_Number >= range.from;
        if (take && kind.fieldNumberOffset >= 0) {
            uint16_t field;
            std::memcpy(&field, record.data() + kind.fieldNumberOffset, sizeof field);
            take = field < kFirstNonUserField;
        }
        // Without a map the number stays as it is. If the map returns no value, a record otherwise
        // due is left out and hiddenLeft is set, as for one the user may not see.
        const std::optional<uint16_t> mapped =
            map ? map(entry.Contact_Number) : std::optional<uint16_t>(entry.Contact_Number);
        if (take && (!mapped || !MaySeeRecord(record.data(), kind))) {
            outcome->hiddenLeft = true;
            take = false;
        }
        uint32_t position = 0;
        if (int failed = CurrentRecordPosition(kind.file, key, kind.keyNumber, &position)) return failed;
        if (take) {
            const uint16_t contact = *mapped;
            const uint16_t crc = kind.file == kDocumentFile ? DocumentContentCrc(position) : 0;
            const std::string fingerprint = RecordFingerprint(kind, record.data(), contact, crc);
            // Successful copies join the set as well, so of two like source records only the first
            // is copied.
            if (!fingerprint.empty() && known && known->count(fingerprint)) take = false;
            if (take) {
                const EntryKey target = MakeEntryKey(targetId, contact);
                int inserted;
                if (kind.file == kDocumentFile) {
                    inserted = CopyDocument(record.data(), position, target);
                } else {
                    copy = record;
                    // A new RecordId is given on insert (field values have none).
                    if (kind.entryOffset >= sizeof(RecordId)) std::memset(copy.data(), 0, sizeof(RecordId));
                    std::memcpy(copy.data() + kind.entryOffset, &target, sizeof target);
                    uint32_t copyLength = kind.bufferSize;
                    uint8_t insertKey[256] = {};
                    inserted = InsertRecord(kind.file, copy.data(), &copyLength, insertKey, 0, MainFileTable());
                }
                if (inserted == 0) {
                    outcome->copied = true;
                    if (known && !fingerprint.empty()) known->insert(fingerprint);
                }
            }
        }
        // The direct read takes the position from the first bytes of the buffer. It makes the
        // source record current again, so that kGetNext continues from there and not from the
        // inserted copy.
        std::memcpy(record.data(), &position, sizeof position);
        length = kind.bufferSize;
        const int back = GetRecordDirect(kind.file, record.data(), &length, key, kind.keyNumber, kNoLock,
                                         MainFileTable());
        if (!IsRecordRead(back)) return back;
        length = kind.bufferSize;
        status = GetRecord(rm::kGetNext, kind.file, record.data(), &length, key, kind.keyNumber, kNoLock,
                           MainFileTable());
    }
    // The loop ends on a good read when the next record lies outside the range; that, a missing
    // key and the end of the file are all normal.
    return IsRecordRead(status) || status == rm::kStatusKeyNotFound || status == rm::kStatusEndOfFile ? 0 : status;
}
