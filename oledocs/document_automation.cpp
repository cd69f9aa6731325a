/*
 * Lets automation callers query, open and create document records whose contents are named streams
 * in a tree of storages. A query walks the document file along one key, drops what the user may
 * not see or did not ask for, and keeps the match in its own buffer, from which the accessors
 * read. Opening or creating a record yields a root storage that owns the document object, and
 * streams are read and written through that root. Writes last only once CloseDocumentRecord
 * commits them, so a caller must finish with it. Queries read documents through their own file
 * table, while the entry checks go through the main one.
 */
#include "oledocs/document_automation.h"

#include <QDate>

#include <cmath>
#include <cstring>

#include "addressbook/windows/note_rows.h"
#include "core/collation.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "folders/access.h"
#include "folders/owner_lists.h"
#include "data/user_file_record.h"
#include "framework/framework_seams.h"
#include "framework/list_loader.h"
#include "oledocs/document_insert.h"
#include "oledocs/document_object.h"
#include "platform/codepage/cp1252.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "tasks/documents_window_list.h"
#include "tasks/documents_window_rows.h"

namespace {

// Key numbers of the document file. Each one fixes the layout of the key buffer used with it:
// kNumberKey takes the 4-byte document number, kEntryKey an entry id, contact number and type,
// kDateKey a packed date.
constexpr int kNumberKey = 0;
constexpr int kEntryKey = 1;
constexpr int kDateKey = 2;
constexpr int kDocumentsRightsWord = 5;
// Names are cut where the storage layer's wide names end.
constexpr int kLongestName = 512;

// The day that automation dates count from: 1899-12-30 is 0, so 1900-01-01 is 2.
const QDate& DayZero() {
  static const QDate zero(1899, 12, 30);
  return zero;
}

// The cut counts UTF-16 units before the conversion to UTF-8, so the result can be longer than 512
// bytes. Names that agree in their first 512 units reach the same stream.
std::string NameOf(const QString& name) { return name.left(kLongestName).toStdString(); }

// Takes the bytes in memory order; ValueOf reads them back the same way, so both sides must use a
// type of the same size.
template <typename T>
std::vector<uint8_t> BytesOf(T value) {
  std::vector<uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// A fixed-size value from the start of a stream; 0 for a missing or short one.
template <typename T>
T ValueOf(const std::vector<uint8_t>* stream) {
  T value{};
  if (stream && stream->size() >= sizeof value) std::memcpy(&value, stream->data(), sizeof value);
  return value;
}

// Writes the low byte first and closes with a wide zero: "A" becomes 41 00 00 00. An empty text
// still takes two bytes, which keeps the later texts of an array in their places.
void AppendWide(std::vector<uint8_t>* out, const QString& text) {
  for (const QChar c : text) {
    const uint16_t unit = c.unicode();
    out->push_back(static_cast<uint8_t>(unit & 0xFF));
    out->push_back(static_cast<uint8_t>(unit >> 8));
  }
  out->push_back(0);
  out->push_back(0);
}

// Without an installed rightsWord callback the answer is no.
bool HasDocumentsRight(unsigned bit) {
  const auto& rights = GetFrameworkSeams().rightsWord;
  return rights && (rights(kDocumentsRightsWord) & bit) != 0;
}

// An id that fills its field has no closing zero, so the length is bounded by the field.
std::string EntryIdOfRecord(const DocumentRecord& record) {
  return std::string(record.entry.IDentification, strnlen(record.entry.IDentification, kEntryIdLength));
}

std::string KindTextOf(DocumentRecord& record) {
  const char* text = DocumentKindText(record);
  return std::string(text, strnlen(text, kDocumentKindTextSize));
}

}  // namespace

// 0 means that the type has no fixed element size. WriteArrayToStorage handles texts before asking
// and refuses any other type that gives 0; ReadArrayFromStorage copies nothing for such a type.
int AutomationElementSize(uint16_t type) {
  switch (type) {
    case kAutomationI2: return 2;
    case kAutomationI4: return 4;
    case kAutomationR4: return 4;
    case kAutomationR8: return 8;
    case kAutomationCurrency: return 8;
    case kAutomationDate: return 8;
    case kAutomationBool: return 2;  // VARIANT_BOOL
    case kAutomationUi1: return 1;
    case kAutomationText: return 0;
    default: return 0;
  }
}

// Both bounds are inclusive and the dimensions multiply: 0..4 by 1..3 gives 5 * 3 = 15. A
// dimension whose upper bound lies below its lower one makes the count 0, and no bounds at all
// count as one element.
int64_t AutomationElementCount(const AutomationVariant& value) {
  int64_t count = 1;
  for (const auto& [lower, upper] : value.bounds) count *= std::max<int64_t>(0, int64_t{upper} - lower + 1);
  return count;
}

// Whole days plus the fraction of the day: 1900-01-01 18:00 gives 2 + 64800 / 86400 = 2.75. A date
// that is not in the calendar, such as an all-zero one, gives 0, the same value as day zero at
// midnight.
double ToAutomationDate(const CalendarDate& date, const ClockTime& time) {
  const QDate day(date.year, date.month, date.day);
  if (!day.isValid()) return 0;
  return static_cast<double>(DayZero().daysTo(day)) + (time.hour * 3600 + time.minute * 60 + time.second) / 86400.0;
}

// Splits a value back into day and time: 2.75 gives 1900-01-01 and 0.75 * 86400 = 64800 seconds,
// which is 18:00:00. Either output may be null; the query passes no time because it compares whole
// days.
void FromAutomationDate(double value, CalendarDate* date, ClockTime* time) {
  const double days = std::floor(value);
  const QDate day = DayZero().addDays(static_cast<qint64>(days));
  if (date) *date = {day.year(), day.month(), day.day()};
  const int seconds = static_cast<int>(std::lround((value - days) * 86400.0)) % 86400;
  if (time) *time = {seconds / 3600, seconds / 60 % 60, seconds % 60};
}

// ---- CDocumentRecordStorage ---------------------------------------------------------

std::unique_ptr<CDocumentRecordStorage> CDocumentRecordStorage::CreateStorage(const QString& name) {
  // Null tells the caller that this storage was closed or that the storage layer made nothing.
  if (!storage_) return nullptr;
  Storage* created = storage_->CreateStorage(NameOf(name));
  return created ? std::make_unique<CDocumentRecordStorage>(created) : nullptr;
}

std::unique_ptr<CDocumentRecordStorage> CDocumentRecordStorage::OpenStorage(const QString& name) {
  if (!storage_) return nullptr;
  Storage* found = storage_->SubStorage(NameOf(name));
  return found ? std::make_unique<CDocumentRecordStorage>(found) : nullptr;
}

// Only lets go of the storage and commits nothing; that is left to CloseDocumentRecord. Afterwards
// writes answer false, substorages come back null and reads act as if the stream were missing.
bool CDocumentRecordStorage::CloseStorage() {
  storage_ = nullptr;
  return true;
}

// The typed writers all end here, so a closed storage and a failed write both reach the caller as
// false.
bool CDocumentRecordStorage::Write(const QString& name, std::vector<uint8_t> bytes) {
  return storage_ && storage_->WriteStream(NameOf(name), std::move(bytes)) == StorageStatus::kOk;
}

const std::vector<uint8_t>* CDocumentRecordStorage::Stream(const QString& name) const {
  return storage_ ? storage_->Stream(NameOf(name)) : nullptr;
}

// Single texts are stored as ANSI bytes with one closing zero, so "Ab" takes 3 bytes and an empty
// text 1. Texts inside arrays are stored wide instead, and the two forms cannot be read for each
// other.
bool CDocumentRecordStorage::WriteStringToStorage(const QString& name, const QString& text) {
  const std::string bytes = QStringToAnsi(text);
  std::vector<uint8_t> stream(bytes.begin(), bytes.end());
  stream.push_back(0);
  return Write(name, std::move(stream));
}

// The date is stored as its plain 8-byte double, the same form WriteDoubleToStorage uses.
bool CDocumentRecordStorage::WriteDateToStorage(const QString& name, double date) { return Write(name, BytesOf(date)); }

bool CDocumentRecordStorage::WriteBoolToStorage(const QString& name, bool value) {
  // A BOOL of the automation world: 4 bytes, 1 for true.
  return Write(name, BytesOf<int32_t>(value ? 1 : 0));
}

bool CDocumentRecordStorage::WriteDoubleToStorage(const QString& name, double value) {
  return Write(name, BytesOf(value));
}

bool CDocumentRecordStorage::WriteLongToStorage(const QString& name, int32_t value) {
  return Write(name, BytesOf(value));
}

// Stores the elements alone, without their type or bounds, so a reader must bring an array of the
// same shape. Where fewer texts are present than the bounds call for, the rest are written as
// empty ones.
bool CDocumentRecordStorage::WriteArrayToStorage(const QString& name, const AutomationVariant& array) {
  if (!array.isArray) return false;
  const int64_t count = AutomationElementCount(array);
  std::vector<uint8_t> stream;
  if (array.elementType == kAutomationText) {
    for (int64_t i = 0; i < count; ++i)
      AppendWide(&stream, i < static_cast<int64_t>(array.texts.size()) ? array.texts[i] : QString());
  } else {
    const int size = AutomationElementSize(array.elementType);
    if (size == 0) return false;
    // Five 4-byte elements need 20 bytes: 19 bytes of data are refused below, and of 24 the first
    // 20 are written.
    const uint64_t bytes = static_cast<uint64_t>(count) * size;
    // An array whose data does not hold what its bounds say is refused rather
    // than written short.
    if (bytes > array.data.size()) return false;
    stream.assign(array.data.begin(), array.data.begin() + static_cast<std::ptrdiff_t>(bytes));
  }
  return Write(name, std::move(stream));
}

QString CDocumentRecordStorage::ReadStringFromStorage(const QString& name) const {
  const std::vector<uint8_t>* stream = Stream(name);
  // A missing stream and a stored empty text both read as empty.
  if (!stream) return {};
  // A stream another program wrote without its zero ends at its last byte.
  const auto* begin = reinterpret_cast<const char*>(stream->data());
  return AnsiToQString(std::string_view(begin, strnlen(begin, stream->size())));
}

double CDocumentRecordStorage::ReadDoubleFromStorage(const QString& name) const {
  return ValueOf<double>(Stream(name));
}

double CDocumentRecordStorage::ReadDateFromStorage(const QString& name) const { return ValueOf<double>(Stream(name)); }

// Any nonzero value counts as true; a stream that is missing or shorter than 4 bytes reads as
// false.
bool CDocumentRecordStorage::ReadBoolFromStorage(const QString& name) const {
  return ValueOf<int32_t>(Stream(name)) != 0;
}

int32_t CDocumentRecordStorage::ReadLongFromStorage(const QString& name) const {
  return ValueOf<int32_t>(Stream(name));
}

// The caller sets the element type and bounds beforehand, since the stream holds neither. True
// does not mean that anything was read: a missing stream leaves the array as it was.
bool CDocumentRecordStorage::ReadArrayFromStorage(const QString& name, AutomationVariant* array) const {
  if (!array || !array->isArray) return false;
  const std::vector<uint8_t>* stream = Stream(name);
  if (!stream) return true;
  const int64_t count = AutomationElementCount(*array);
  if (array->elementType == kAutomationText) {
    // Grows the list to the count but never shrinks it, so the index below stays in range. Texts
    // the stream does not reach keep what they held.
    if (static_cast<int64_t>(array->texts.size()) < count) array->texts.resize(static_cast<std::size_t>(count));
    std::size_t at = 0;
    for (int64_t i = 0; i < count && at + 1 < stream->size(); ++i) {
      // Each text runs to its wide zero, or to the stream's end without one.
      QString text;
      // A unit needs two bytes, so an odd last byte is ignored.
      while (at + 1 < stream->size()) {
        const uint16_t unit = static_cast<uint16_t>((*stream)[at] | ((*stream)[at + 1] << 8));
        at += 2;
        if (unit == 0) break;
        text += QChar(unit);
      }
      array->texts[static_cast<std::size_t>(i)] = text;
    }
    return true;
  }
  // The copy stops at the smallest of the array's room, the size its bounds call for and the
  // stream's length. With three 4-byte elements and an 8-byte stream, 8 bytes are copied and the
  // third element keeps its value.
  const uint64_t room = std::min<uint64_t>(array->data.size(),
                                           static_cast<uint64_t>(count) * AutomationElementSize(array->elementType));
  const std::size_t copied = static_cast<std::size_t>(std::min<uint64_t>(room, stream->size()));
  std::memcpy(array->data.data(), stream->data(), copied);
  return true;
}

// ---- CDocumentRootStorage ---------------------------------------------------------

CDocumentRootStorage::CDocumentRootStorage(std::unique_ptr<DocumentObject> object, bool writeDisplayName,
                                           const QString& displayName)
    : object_(std::move(object)) {
  // Without an object the root stays empty: RootStorage gives null, number gives 0 and
  // CloseDocumentRecord gives false.
  if (!object_) return;
  root_ = std::make_unique<CDocumentRecordStorage>(DocumentObjectRoot(object_.get()));
  if (writeDisplayName) SetDocumentDisplayName(object_.get(), QStringToAnsi(displayName).c_str());
}

CDocumentRootStorage::~CDocumentRootStorage() {
  // An object let go without its close keeps nothing of what was written since
  // the last commit, and gives its record back.
  if (!object_) return;
  ReleaseDocumentObject(std::move(object_), true);
  CloseDocumentObjectFiles();
}

CDocumentRecordStorage* CDocumentRootStorage::RootStorage() { return object_ ? root_.get() : nullptr; }

int32_t CDocumentRootStorage::number() const { return object_ ? object_->number : 0; }

// Commits first, because the close takes the object away, and closes even if the commit failed.
// The answer tells only whether the commit succeeded; a second call answers false. Pointers
// obtained from RootStorage are dead afterwards, as root_ is destroyed here.
bool CDocumentRootStorage::CloseDocumentRecord() {
  if (!object_) return false;
  root_.reset();
  const bool stored = CommitDocumentObject(*object_) == StorageStatus::kOk;
  CloseDocumentObject(std::move(object_), true);
  return stored;
}

// ---- CDocumentRecordQuery ---------------------------------------------------------

bool MaySeeDocumentRecord(const DocumentRecord& record) {
  // Two tests must both pass: access to the entry the record belongs to, and access by the
  // record's owner. The first is skipped for a record without an entry id and for users who see
  // others' private records; the second is asked for everyone, with that right handed in as a
  // flag.
  const std::string id = EntryIdOfRecord(record);
  const uint16_t contact = record.entry.Contact_Number;
  if (!id.empty() && !SeesOthersPrivateRecords() &&
      CanAccessEntry(id.c_str(), contact, SecurityOn, 0, CurrentUserId, -1) != 1)
    return false;
  // One byte longer than the field, so an owner that fills it still ends in a zero.
  char owner[kOwnerFieldSize + 1] = {};
  std::memcpy(owner, record.owner, kOwnerFieldSize);
  return CanAccessOwner(kCurrentGroupTable, CurrentUserId, record.word46, owner,
                        SeesOthersPrivateRecords() ? kRightSeesOthersPrivate : 0, SecurityOn) == 1;
}

CDocumentRecordQuery::CDocumentRecordQuery() : record_(std::make_unique<DocumentRecord>()) {
  std::memset(record_.get(), 0, sizeof *record_);
}

CDocumentRecordQuery::~CDocumentRecordQuery() { EndQuery(); }

// The accessors answer empty or 0 until a fetch succeeds, and again once a fetch runs out of
// matches. EndQuery leaves fetched_ alone, so the last match stays readable until the next start.
QString CDocumentRecordQuery::Description() const {
  return fetched_ ? AnsiToQString(std::string_view(record_->title, strnlen(record_->title, sizeof record_->title)))
                  : QString();
}

QString CDocumentRecordQuery::ClientID() const {
  return fetched_ ? AnsiToQString(EntryIdOfRecord(*record_)) : QString();
}

int32_t CDocumentRecordQuery::ContactNo() const { return fetched_ ? record_->entry.Contact_Number : 0; }

QString CDocumentRecordQuery::Owner() const {
  if (!fetched_) return {};
  char text[64] = {};
  DocumentOwnerText(record_->word46, record_->owner, text, sizeof text);
  return AnsiToQString(text);
}

double CDocumentRecordQuery::date() const {
  return fetched_ ? ToAutomationDate(record_->documentDateValue, record_->documentTimeValue) : 0;
}

// Ends a running query first, so a restart does not leave its files open. This has to come before
// anyType_ is set, because EndQuery resets it. An empty filter accepts every kind.
bool CDocumentRecordQuery::Start(const std::string& typeFilter) {
  EndQuery();
  typeFilter_ = typeFilter;
  anyType_ = typeFilter.empty();
  first_ = true;
  fetched_ = false;
  if (OpenDataFile(kDocumentFile, 0, "", 0, context_.Table(), 1) != 0) return false;
  // The entry access test reads the entries through the main table.
  if (OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 1) != 0) {
    // open_ is still false here, so CloseFiles would do nothing and the first open must be undone
    // by hand.
    CloseDataFile(kDocumentFile, context_.Table());
    return false;
  }
  open_ = true;
  OpenKey();
  return true;
}

// Builds the key at which the first fetch starts. The cleared buffer pads a short id with zeros,
// which keeps the contact number and type at fixed offsets behind it. In date mode the key is the
// first wanted day, so earlier records are not read at all.
void CDocumentRecordQuery::OpenKey() {
  std::memset(key_, 0, sizeof key_);
  if (entryMode_) {
    keyNumber_ = kEntryKey;
    std::memcpy(key_, clientId_.data(), std::min<std::size_t>(clientId_.size(), kEntryIdLength));
    std::memcpy(key_ + kEntryIdLength, &contact_, sizeof contact_);
    const uint16_t kind = kAutomationDocument;
    std::memcpy(key_ + kEntryIdLength + 2, &kind, sizeof kind);
  } else {
    keyNumber_ = kDateKey;
    const StoredDate from = PackStoredDate(from_);
    std::memcpy(key_, &from, sizeof from);
  }
}

bool CDocumentRecordQuery::StartQuery(const QString& typeFilter, bool allDates, double from, double to,
                                      bool currentEntry) {
  entryMode_ = currentEntry;
  clientId_.clear();
  contact_ = 0;
  // This range is wide enough to stand for no limit, so FetchNext needs no separate case.
  if (allDates) {
    from_ = {0, 0, 0};
    to_ = {9999, 12, 31};
  } else {
    // The time of day is dropped, so an end value of 2.25 takes in all of 1900-01-01.
    FromAutomationDate(from, &from_, nullptr);
    FromAutomationDate(to, &to_, nullptr);
  }
  if (currentEntry) {
    const EntryKey entry = CurrentDocumentEntry();
    clientId_.assign(entry.IDentification, strnlen(entry.IDentification, kEntryIdLength));
    contact_ = entry.Contact_Number;
  }
  return Start(QStringToAnsi(typeFilter));
}

bool CDocumentRecordQuery::StartQuery2(const QString& clientId, int32_t contactNumber, const QString& typeFilter) {
  entryMode_ = true;
  // Ids taken from records are never longer than kEntryIdLength, so a longer one could not match.
  clientId_ = QStringToAnsi(clientId).substr(0, kEntryIdLength);
  contact_ = static_cast<uint16_t>(contactNumber);
  from_ = {0, 0, 0};
  to_ = {9999, 12, 31};
  return Start(QStringToAnsi(typeFilter));
}

// Reads on until a record passes all tests, then leaves it in record_ for the accessors. The
// number may be null when the caller wants only the accessors. When the matches run out the files
// close at once, and later calls answer false until a new start.
bool CDocumentRecordQuery::FetchNext(int32_t* number) {
  if (!open_) return false;
  // A query for the current entry without one finds nothing.
  if (entryMode_ && clientId_.empty()) return false;
  for (;;) {
    // Passed by address to the read, so it is set to the full buffer size anew each round.
    uint32_t length = kDocumentRecordSize;
    // The first read looks for the start key or the next one after it; later reads step on from
    // key_, which must not be changed in between.
    const int operation = first_ ? rm::kGetGreaterOrEqual : rm::kGetNext;
    first_ = false;
    if (GetVariableRecord(operation, kDocumentFile, record_.get(), &length, key_, keyNumber_, kNoLock,
                          context_.Table()) != 0) {
      fetched_ = false;
      // Past the end the key no longer moves: every later fetch answers false too.
      CloseFiles();
      return false;
    }
    DocumentRecord& r = *record_;
    // In entry order the first record of another entry, contact or type ends the search. That
    // order says nothing about dates, so a date outside the range only skips the record.
    if (entryMode_) {
      if (r.documentType != kAutomationDocument || r.entry.Contact_Number != contact_ ||
          CollateCompare(EntryIdOfRecord(r).c_str(), clientId_.c_str()) != 0)
        break;
      if (CompareDates(r.documentDateValue, from_) < 0 || CompareDates(r.documentDateValue, to_) > 0) continue;
    } else if (CompareDates(r.documentDateValue, to_) > 0) {
      break;
    }
    if (!MaySeeDocumentRecord(r)) continue;
    if (r.documentType != kAutomationDocument) continue;
    // The kind must match byte for byte, including case.
    if (!anyType_ && KindTextOf(r) != typeFilter_) continue;
    fetched_ = true;
    if (number) *number = r.documentNumber;
    return true;
  }
  fetched_ = false;
  CloseFiles();
  return false;
}

// open_ makes sure the two opens of Start are undone just once, though FetchNext, EndQuery and the
// destructor can all lead here.
void CDocumentRecordQuery::CloseFiles() {
  if (!open_) return;
  CloseDataFile(kDocumentFile, context_.Table());
  CloseDataFile(kEntryFile, MainFileTable());
  open_ = false;
}

void CDocumentRecordQuery::EndQuery() {
  CloseFiles();
  first_ = true;
  anyType_ = true;
}

// Reads through the main table into DocumentBuffer(), so a running query keeps its own record and
// key. Null covers every failure alike: no right, no such number, a lock held by someone else,
// another document type or a record the user may not see.
std::unique_ptr<CDocumentRootStorage> CDocumentRecordQuery::OpenDocumentRecord(int32_t number) {
  if (!HasDocumentsRight(kDocumentsRightOpen)) return nullptr;
  if (OpenDataFile(kDocumentFile, 0, "", 0, MainFileTable(), 1) != 0) return nullptr;
  if (OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 1) != 0) {
    CloseDataFile(kDocumentFile, MainFileTable());
    return nullptr;
  }
  std::unique_ptr<CDocumentRootStorage> root;
  DocumentRecord* head = DocumentBuffer();
  uint8_t key[256] = {};
  std::memcpy(key, &number, sizeof number);
  uint32_t length = kDocumentRecordSize;
  // Another user's lock fails at once: an automation call does not wait.
  if (head && GetVariableRecord(rm::kGetEqual, kDocumentFile, head, &length, key, kNumberKey, kLockNoWait,
                                MainFileTable()) == 0) {
    uint32_t position = 0;
    uint32_t positionLength = sizeof position;
    char positionKey[256] = {};
    // The position identifies the locked record, both for the document object and for the unlock
    // below.
    GetRecordPosition(kDocumentFile, &position, &positionLength, positionKey, 0, MainFileTable());
    // The tests of the query hold here too: a number alone opens nothing the user
    // could not have fetched.
    if (head->documentType == kAutomationDocument && MaySeeDocumentRecord(*head)) {
      const std::string id = EntryIdOfRecord(*head);
      auto object = OpenDocumentObject(head->title, id.c_str(), head->entry.Contact_Number, number, position,
                                       head->word46, static_cast<uint32_t>(head->contentsLength), false);
      if (object) {
        // From here the object answers for the record lock, which is why the unlock below is
        // skipped once a root exists.
        object->holdsLock = true;
        root = std::make_unique<CDocumentRootStorage>(std::move(object), false, QString());
      }
    }
    // The read above took the lock, so every refusal after it has to give it back, or the record
    // would stay locked for others.
    if (!root) UnlockDocumentRecord(position);
  }
  CloseDataFile(kEntryFile, MainFileTable());
  CloseDataFile(kDocumentFile, MainFileTable());
  return root;
}

// ---- Creators ----------------------------------------------------------------------

std::unique_ptr<CDocumentRecordQuery> GetDocumentRecordQuery() { return std::make_unique<CDocumentRecordQuery>(); }

// An empty client id skips the entry check and creates a record that belongs to no entry.
std::unique_ptr<CDocumentRootStorage> CreateDocumentRecord2(const QString& typeName, const QString& displayName,
                                                            const QString& clientId, int32_t contactNumber) {
  if (!MayAddDocuments()) return nullptr;
  const std::string kind = QStringToAnsi(typeName), name = QStringToAnsi(displayName);
  const std::string id = QStringToAnsi(clientId).substr(0, kEntryIdLength);
  if (!id.empty()) {
    // A record goes only to an entry that exists and that the user may see.
    if (OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 1) != 0) return nullptr;
    const uint16_t contact = static_cast<uint16_t>(contactNumber);
    // The result is kept in a variable so that the file is closed whether or not the entry was
    // found and may be seen.
    const bool seen = FindEntryByKey(id.c_str(), contact, 0) == 0 &&
                      (SeesOthersPrivateRecords() ||
                       CanAccessEntry(id.c_str(), contact, SecurityOn, 0, CurrentUserId, -1) == 1);
    CloseDataFile(kEntryFile, MainFileTable());
    if (!seen) return nullptr;
  }
  NewDocumentObject document;
  document.description = name.c_str();
  document.kindText = kind.c_str();
  document.entryId = id.c_str();
  document.contactNumber = static_cast<uint16_t>(contactNumber);
  document.type = kAutomationDocument;
  auto object = CreateDocumentObject(document);
  if (!object) return nullptr;
  return std::make_unique<CDocumentRootStorage>(std::move(object), true, displayName);
}

std::unique_ptr<CDocumentRootStorage> CreateDocumentRecord(const QString& typeName, const QString& displayName) {
  const EntryKey entry = CurrentDocumentEntry();
  // Stops here because CreateDocumentRecord2 would take an empty id as a wish for a record without
  // an entry.
  if (entry.IDentification[0] == '\0') return nullptr;
  const std::string id(entry.IDentification, strnlen(entry.IDentification, kEntryIdLength));
  return CreateDocumentRecord2(typeName, displayName, AnsiToQString(id), entry.Contact_Number);
}

// Unlike CreateDocumentRecord2, this one insists on an entry. Right, entry and owner are all
// checked before CreateDocumentObject is called, so a refusal leaves no record behind.
std::unique_ptr<CDocumentRootStorage> CreateClientDocumentRecord(const ClientDocumentRequest& request) {
  if (!MayAddDocuments()) return nullptr;
  std::string id = QStringToAnsi(request.clientId).substr(0, kEntryIdLength);
  uint16_t contact = static_cast<uint16_t>(request.contactNumber);
  // The current entry replaces both the id and the contact number of the request.
  if (request.forCurrentEntry) {
    const EntryKey entry = CurrentDocumentEntry();
    id.assign(entry.IDentification, strnlen(entry.IDentification, kEntryIdLength));
    contact = entry.Contact_Number;
  }
  if (id.empty()) return nullptr;
  if (OpenDataFile(kEntryFile, 0, "", 0, MainFileTable(), 1) != 0) return nullptr;
  const bool seen = FindEntryByKey(id.c_str(), contact, 0) == 0 &&
                    (SeesOthersPrivateRecords() ||
                     CanAccessEntry(id.c_str(), contact, SecurityOn, 0, CurrentUserId, -1) == 1);
  CloseDataFile(kEntryFile, MainFileTable());
  if (!seen) return nullptr;

  char owner[kOwnerFieldSize + 1] = {};
  // Only a private record gets an owner. An empty owner text means the current user, the
  // description of a group means that group, and anything else must be the current user's own id.
  if (request.privateFlag) {
    if ((UserRecordBuffer.user.rights[0] & kRightFixedOwners) != 0) return nullptr;
    const std::string text = QStringToAnsi(request.owner);
    char group[kOwnerFieldSize + 1] = {};
    if (text.empty()) {
      CopyTextField(owner, sizeof owner, CurrentUserId);
    } else if (GetGroupNameByDescription(text.c_str(), group) == 0) {
      CopyTextField(owner, kOwnerFieldSize, group);
    } else {
      std::string user = text.substr(0, kOwnerFieldSize - 1);
      // The text is raised to capitals before the comparison, so "tlane" matches a CurrentUserId
      // of "TLANE". The cast matters because toupper is undefined for negative char values, which
      // bytes above 127 can be.
      for (char& c : user) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const std::string self(CurrentUserId, strnlen(CurrentUserId, sizeof CurrentUserId));
      if (user != self) return nullptr;
      CopyTextField(owner, sizeof owner, user.c_str());
    }
    // A group key, known by its lead character, keeps its case; a user id is stored in capitals.
    if (owner[0] != '\0' && owner[0] != kGroupKeyLead)
      for (char* c = owner; *c != '\0'; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  // Both cuts come after the conversion to ANSI, so they count bytes: 31 for the description and
  // 39 for the kind. The display name is passed on uncut.
  const std::string description = QStringToAnsi(request.description).substr(0, 31);
  const std::string kind = QStringToAnsi(request.secondText).substr(0, 39);
  NewDocumentObject document;
  document.description = description.c_str();
  document.kindText = kind.c_str();
  document.entryId = id.c_str();
  document.contactNumber = contact;
  // Mode 1 goes with the owner worked out above; otherwise the mode is 0 and the owner stays
  // empty.
  document.ownerMode = request.privateFlag ? 1 : 0;
  document.owner = owner;
  document.type = kAutomationDocument;
  auto object = CreateDocumentObject(document);
  if (!object) return nullptr;
  return std::make_unique<CDocumentRootStorage>(std::move(object), true, request.displayName);
}
