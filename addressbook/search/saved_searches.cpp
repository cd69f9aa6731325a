/*
 * Keeps the criteria of all-fields searches as records of one data file, keyed by kind and number,
 * and reads them back. EncodeSavedCriteria and DecodeSavedCriteria translate between a criteria
 * list and the body bytes, and both pass the values through TransferValues, so that the two
 * directions share one layout. The operations that change a stored search read it under a lock,
 * test its owner, write and unlock. A new search starts as a bare head from CreateSavedSearch and
 * gets its body from a later SaveCriteria. The last search is an ordinary private search that is
 * found again by its name.
 */
#include "addressbook/search/saved_searches.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

#include "addressbook/list/open_files.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "core/text_store.h"
#include "framework/base_documents.h"
#include "data/field_definitions.h"
#include "data/id_counter.h"
#include "data/record_heads.h"
#include "data/saved_lists.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

constexpr int kOutOfMemory = 32777;
// The head: the name ends where the prompt flag begins.
constexpr std::size_t kPromptOffset = 74;
// Bytes a name may take from its own offset up to the prompt flag. Names are read and written with
// this size, because a longer copy would run into the flag at offset 74.
constexpr std::size_t kNameSize = kPromptOffset - offsetof(SavedDefinitionRecord, name);
// Five 16-bit words: three include flags, the combine mode and the match flag.
constexpr std::size_t kHeaderBlockSize = 10;
constexpr std::size_t kItemSize = 12;
constexpr std::size_t kDateValuesSize = 12;
constexpr std::size_t kAmountValuesSize = 16;
constexpr std::size_t kTextValuesSize = 2 * kCriterionTextSize;
// Item kind codes, and the entry field ids the stored reference numbers stand for.
constexpr int16_t kStoredUserField = 1;
constexpr int16_t kStoredEntryField = 2;
// Entry fields other than the owner are stored as their distance from this id: 300 is kept as 2
// and read back as 2 + 298 = 300.
constexpr int kFirstEntryFieldId = 298;
// A fixed number in place of a distance, so a stored 29 is read back as the owner field and not as
// 29 + 298 = 327.
constexpr int16_t kStoredOwnerField = 29;

// Owns one record buffer for the length of an operation. After a failed allocation r is null and
// the error is already reported, so callers test r before use. Copying is barred because two
// owners would free the same buffer. The length is set to the full size before a read and holds
// the size of the record read after it.
struct Record {
    Record() : r(static_cast<SavedDefinitionRecord*>(AllocateMemory(sizeof(SavedDefinitionRecord))))
    {
        if (!r) ReportError(kOutOfMemory, 0, 2, static_cast<int>(kSavedDefinitionRecordSize));
    }
    ~Record() { FreeMemory(r); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    SavedDefinitionRecord* r;
    uint32_t length = 0;
};

// Copies the flag out by its byte offset, as SetPrompt puts it in, so both must keep to
// kPromptOffset.
int16_t Prompt(const SavedDefinitionRecord& r)
{
    int16_t prompt = 0;
    std::memcpy(&prompt, reinterpret_cast<const char*>(&r) + kPromptOffset, sizeof prompt);
    return prompt;
}

void SetPrompt(SavedDefinitionRecord& r, int prompt)
{
    const int16_t value = static_cast<int16_t>(prompt != 0);
    std::memcpy(reinterpret_cast<char*>(&r) + kPromptOffset, &value, sizeof value);
}

std::string NameOf(const SavedDefinitionRecord& r) { return FieldText(r.name, kNameSize); }

// Compares case-sensitively and stops at a terminator or the field's width, so an owner name that
// fills its field needs no terminator.
bool SameUser(const char* owner, const char* user)
{
    return strncmp(owner, user, kOwnerFieldSize) == 0;
}

// A private search is visible to its owner alone; the master user gets no exception here, unlike
// in MayChange.
bool Visible(const SavedDefinitionRecord& r) { return r.privateFlag == 0 || SameUser(r.owner, CurrentUserId); }

bool MayChange(const SavedDefinitionRecord& r)
{
    return SameUser(r.owner, CurrentUserId) || SameUser(CurrentUserId, MasterUserName);
}

// Reads the whole record, body included, by kind and number, and returns the record manager's
// status, 0 when found. Callers that go on to write pass kLockWait and must unlock on every way
// out.
int ReadHead(Record& record, uint16_t kind, int number, int lockType)
{
    InitSavedDefinitionRecord(record.r);
    uint16_t key[32] = {kind, static_cast<uint16_t>(number)};
    record.length = kSavedDefinitionRecordSize;
    return GetRecord(rm::kGetEqual, kSavedDefinitionFile, record.r, &record.length, key, 0, lockType,
                     MainFileTable());
}

// Walks the searches of one kind in key order, from number 0 until the kind changes, a read fails
// or visit returns false. The next read overwrites the buffer, so a visitor must copy what it
// wants to keep.
template <typename Visit>
void ForEachSearch(Record& record, uint16_t kind, Visit visit)
{
    uint16_t key[32] = {kind, 0};
    record.length = kSavedDefinitionRecordSize;
    int status = GetRecord(rm::kGetGreaterOrEqual, kSavedDefinitionFile, record.r, &record.length, key, 0, kNoLock,
                           MainFileTable());
    while (status == 0 && record.r->kind == kind) {
        if (!visit(*record.r)) return;
        // The read before left the length of its own record here; the next one needs the full
        // buffer size again.
        record.length = kSavedDefinitionRecordSize;
        status = GetRecord(rm::kGetNext, kSavedDefinitionFile, record.r, &record.length, key, 0, kNoLock,
                           MainFileTable());
    }
}

// Appends 16-bit words and raw bytes to the body. It offers the same Value and Bytes calls as
// Reader, which lets TransferValues serve both.
class Writer {
 public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    void Word(int value)
    {
        const int16_t v = static_cast<int16_t>(value);
        Bytes(&v, sizeof v);
    }
    void Bytes(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + size);
    }
    template <typename Number>
    void Value(Number& value)
    {
        Word(value);
    }

 private:
    std::vector<uint8_t>& out_;
};

// Takes words and bytes off a body in the order Writer put them in. The position moves on even
// past the end, so AtEnd stays true from there.
class Reader {
 public:
    Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Left(std::size_t n) const { return at_ + n <= size_; }
    bool AtEnd() const { return at_ >= size_; }
    int16_t Word()
    {
        int16_t v = 0;
        Bytes(&v, sizeof v);
        return v;
    }
    template <typename Number>
    void Value(Number& value)
    {
        value = Word();
    }
    // Bytes past the end read as blanks: the record manager drops trailing blanks.
    void Bytes(void* out, std::size_t n)
    {
        auto* p = static_cast<uint8_t*>(out);
        for (std::size_t i = 0; i < n; ++i, ++at_) p[i] = at_ < size_ ? data_[at_] : ' ';
    }

 private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The values of a criterion by its type, written or read alike.
template <typename Transfer>
void TransferValues(Transfer& io, SearchCriterion& c)
{
    // The high byte of the field type selects which values follow the item. The order of the calls
    // here is the stored format: changing it would make the searches already saved unreadable.
    switch (c.fieldType >> 8) {
    case kFieldTypeDate:
        // Three words for each of the two dates, 12 bytes in all.
        for (CalendarDate* d : {&c.fromDate, &c.toDate}) {
            io.Value(d->year);
            io.Value(d->month);
            io.Value(d->day);
        }
        break;
    case kFieldTypeAmount:
        io.Bytes(&c.fromAmount, sizeof c.fromAmount);
        io.Bytes(&c.toAmount, sizeof c.toAmount);
        break;
    case kFieldTypeText:
        io.Bytes(c.fromText, sizeof c.fromText);
        io.Bytes(c.toText, sizeof c.toText);
        // Stored bytes may lack a terminator, for instance where blanks were filled in, so the
        // last byte of both texts is forced to zero.
        c.fromText[kCriterionTextSize - 1] = c.toText[kCriterionTextSize - 1] = '\0';
        break;
    // Other types add nothing: a table criterion is complete with the tableValue word of its item.
    default: break;
    }
}

// The name is not stored with a criterion. It is looked up anew, for an entry field in the text
// store and for a user-defined field in the definitions.
std::string CriterionName(const SearchCriterion& c)
{
    if (c.kind == kCriterionEntryField) {
        const char* text = GetText(c.fieldNumber);
        return text ? text : "";
    }
    char name[64] = {};
    ReadDefinitionName(static_cast<uint16_t>(c.fieldNumber), 0, name);
    return name;
}

}  // namespace

// Writes the header, then for each criterion six words and its values. The caller's block, when
// given, replaces the five standard words completely, so the include flags, combine mode and match
// flag are then not stored.
std::vector<uint8_t> EncodeSavedCriteria(const AllFieldsSearchCriteria& criteria, const SavedSearchHeaderBlock* header)
{
    std::vector<uint8_t> body;
    Writer w(body);
    if (header) {
        // Zero-filled first, so that bytes the save callback leaves alone are stored as 0.
        std::vector<uint8_t> block(header->size, 0);
        if (header->save) header->save(block.data());
        w.Bytes(block.data(), block.size());
    } else {
        w.Word(criteria.includeIndividuals);
        w.Word(criteria.includeCompanies);
        w.Word(criteria.includeContacts);
        w.Word(criteria.combineMode);
        // Stored the other way round: 0 means that all criteria must match. Decoding turns it
        // back.
        w.Word(criteria.matchAll ? 0 : 1);
    }
    // Loops over copies because TransferValues takes a changeable criterion and sets terminators
    // in its texts.
    for (SearchCriterion c : CriteriaOf(criteria.criteria)) {
        const bool entryField = c.kind == kCriterionEntryField;
        w.Word(entryField ? kStoredEntryField : kStoredUserField);
        w.Word(!entryField ? c.fieldNumber : c.fieldNumber == kFieldOwner ? kStoredOwnerField
                                                                          : c.fieldNumber - kFirstEntryFieldId);
        w.Word(c.sequence);
        w.Word(c.negate);
        w.Word(c.tableValue);
        w.Word(c.fieldType);
        TransferValues(w, c);
    }
    // An oversized list gives an empty body, never a cut one. With the standard header, date
    // criteria take 12 + 12 = 24 bytes each, so (16384 - 10) / 24 lets 682 of them fit.
    if (body.size() > kSavedSearchBodySize) body.clear();
    return body;
}

// Empties the list before anything is read, so a body that is too short for its header leaves no
// criteria, while the header values stay as they were and load is not called. The header passed
// must have the size it was saved with, or the items are read from the wrong place.
int DecodeSavedCriteria(const uint8_t* body, std::size_t size, AllFieldsSearchCriteria& criteria,
                        const SavedSearchHeaderBlock* header)
{
    FreeSearchCriteria(criteria.criteria);
    Reader in(body, size);
    if (header) {
        if (!in.Left(header->size)) return 0;
        std::vector<uint8_t> block(header->size, 0);
        in.Bytes(block.data(), block.size());
        if (header->load) header->load(block.data());
    } else {
        if (!in.Left(kHeaderBlockSize)) return 0;
        criteria.includeIndividuals = in.Word();
        criteria.includeCompanies = in.Word();
        criteria.includeContacts = in.Word();
        criteria.combineMode = in.Word();
        criteria.matchAll = in.Word() == 0 ? 1 : 0;
    }
    int count = 0;
    while (!in.AtEnd()) {
        const int16_t kindCode = in.Word();
        // Anything but the two item kinds ends the list, such as left-over blanks, which read as
        // 0x2020 = 8224.
        if (kindCode != kStoredUserField && kindCode != kStoredEntryField) break;
        SearchCriterion c{};
        const int16_t reference = in.Word();
        c.kind = kindCode == kStoredEntryField ? kCriterionEntryField : kCriterionFieldValue;
        c.fieldNumber = kindCode == kStoredUserField        ? reference
                        : reference == kStoredOwnerField    ? static_cast<int16_t>(kFieldOwner)
                                                            : static_cast<int16_t>(reference + kFirstEntryFieldId);
        c.sequence = in.Word();
        c.negate = in.Word();
        c.tableValue = in.Word();
        c.fieldType = in.Word();
        TransferValues(in, c);
        // A field deleted since the search was saved ends the list there.
        if (c.kind == kCriterionFieldValue && DefinitionExists(static_cast<uint16_t>(c.fieldNumber)) != 1) break;
        // The text of a table value is not stored, only its number; it is fetched from the
        // definitions so that the criterion can show it.
        if (c.kind == kCriterionFieldValue && (c.fieldType >> 8) == kFieldTypeTable) {
            char value[64] = {};
            ReadDefinitionName(static_cast<uint16_t>(c.fieldNumber), static_cast<uint16_t>(c.tableValue), value);
            std::snprintf(c.fromText, sizeof c.fromText, "%s", value);
        }
        // A criterion that cannot be added ends the reading, and the count covers those added
        // before it.
        if (!AppendSearchCriterion(criteria.criteria, CriterionName(c).c_str(), c)) break;
        ++count;
    }
    return count;
}

// Returns an empty list also when the file cannot be opened or the buffer is missing. The names
// and owners are copied into strings because the buffer is reused for the next record.
std::vector<SavedSearchHead> ListSavedSearches(uint16_t kind)
{
    std::vector<SavedSearchHead> heads;
    OpenFiles files{kSavedDefinitionFile};
    Record record;
    if (!files.ok || !record.r) return heads;
    ForEachSearch(record, kind, [&](const SavedDefinitionRecord& r) {
        if (Visible(r))
            heads.push_back({r.number, NameOf(r), FieldText(r.owner, kOwnerFieldSize), r.privateFlag, Prompt(r)});
        return true;
    });
    return heads;
}

// Stops at the lowest number that fits. Numbers given by CreateSavedSearch start at 1, which
// leaves 0 free to mean none.
int FindSavedSearchByName(uint16_t kind, const char* name)
{
    OpenFiles files{kSavedDefinitionFile};
    Record record;
    if (!files.ok || !record.r || !name) return 0;
    int found = 0;
    ForEachSearch(record, kind, [&](const SavedDefinitionRecord& r) {
        // Another user's search of the same name does not count, so users can each have their own
        // last search under one name.
        if (NameOf(r) == name && SameUser(r.owner, CurrentUserId)) found = r.number;
        return found == 0;
    });
    return found;
}

// Tries the numbers from 1 upward and takes the first that cannot be read, so gaps are filled
// again: with 1, 2 and 4 in use the new search gets 3. The name is not checked for duplicates.
int CreateSavedSearch(uint16_t kind, const char* name, int privateFlag, int prompt)
{
    OpenFiles files{kSavedDefinitionFile};
    Record record;
    if (!files.ok || !record.r) return 0;
    int number = 1;
    while (number < 65535 && ReadHead(record, kind, number, kNoLock) == 0) ++number;
    // The probing above read other searches into this buffer; it is reset so that nothing of them
    // gets into the new record.
    InitSavedDefinitionRecord(record.r);
    record.r->kind = kind;
    record.r->number = static_cast<uint16_t>(number);
    CopyTextField(record.r->owner, sizeof record.r->owner, CurrentUserId);
    record.r->privateFlag = static_cast<int16_t>(privateFlag != 0);
    CopyTextField(record.r->name, kNameSize, name ? name : "");
    SetPrompt(*record.r, prompt);
    // Stores the head alone. Until SaveCriteria adds a body, loading this search succeeds but
    // gives an empty list and leaves the header values untouched.
    uint32_t length = kSavedDefinitionHeadSize;
    uint16_t key[32] = {};
    return InsertRecord(kSavedDefinitionFile, record.r, &length, key, 0, MainFileTable()) == 0 ? number : 0;
}

// Takes no lock, so the answer can be outdated by the time the user acts on it; saving, renaming
// and deleting test again under their own lock.
bool MayChangeSavedSearch(uint16_t kind, int number)
{
    OpenFiles files{kSavedDefinitionFile};
    Record record;
    return files.ok && record.r && ReadHead(record, kind, number, kNoLock) == 0 && MayChange(*record.r);
}

int SaveCriteria(uint16_t kind, int number, const AllFieldsSearchCriteria& criteria,
                 const SavedSearchHeaderBlock* header)
{
    OpenFiles files{kSavedDefinitionFile};
    Record record;
    if (!files.ok || !record.r) return 0;
    // Encoded before the record is read, so a list that is too long is refused without taking a
    // lock.
    const std::vector<uint8_t> body = EncodeSavedCriteria(criteria, header);
    if (body.empty()) {
        ShowErrorMessage(kMsgTooManyCriteria, static_cast<int>(criteria.criteria.count));
        return 0;
    }
    // Holds the lock from here until the update is done; both ways out below release it.
    if (ReadHead(record, kind, number, kLockWait) != 0) return 0;
    if (!MayChange(*record.r)) {
        UnlockCurrentRecord(kSavedDefinitionFile);
        ShowErrorMessage(kMsgNotSearchOwner);
        return 0;
    }
    // A shorter list than before leaves nothing of the longer one behind.
    std::memset(record.r->text, ' ', sizeof record.r->text);
    std::memcpy(record.r->text, body.data(), body.size());
    // The record is stored just as long as its body needs, and LoadCriteria works out the body
    // size from that length.
    uint32_t length = static_cast<uint32_t>(kSavedDefinitionHeadSize + body.size());
    uint16_t key[32] = {kind, static_cast<uint16_t>(number)};
    const int status = UpdateRecord(kSavedDefinitionFile, record.r, &length, key, 0, MainFileTable());
    UnlockCurrentRecord(kSavedDefinitionFile);
    return status == 0 ? 1 : 0;
}

// Replaces the caller's criteria only after the search was found and is visible. The result is 1
// even when decoding stopped early, so a caller cannot tell from it that criteria were left out.
int LoadCriteria(uint16_t kind, int number, AllFieldsSearchCriteria& criteria, int* prompt,
                 const SavedSearchHeaderBlock* header)
{
    // The definitions are opened too, because decoding looks up field names and table values
    // there.
    OpenFiles files{kSavedDefinitionFile, kDefinitionFile};
    Record record;
    if (!files.ok || !record.r || ReadHead(record, kind, number, kNoLock) != 0 || !Visible(*record.r)) return 0;
    // The body is what follows the 88-byte head: a record of 122 bytes has 34, which is the
    // 10-byte header, one 12-byte item and the 12 bytes of a date range.
    const std::size_t size =
        record.length > kSavedDefinitionHeadSize ? record.length - kSavedDefinitionHeadSize : 0;
    DecodeSavedCriteria(reinterpret_cast<const uint8_t*>(record.r->text), std::min(size, sizeof record.r->text),
                        criteria, header);
    if (prompt) *prompt = Prompt(*record.r);
    return 1;
}

int RenameSavedSearch(uint16_t kind, int number, const char* name, int privateFlag, int prompt)
{
    OpenFiles files{kSavedDefinitionFile};
    Record record;
    if (!files.ok || !record.r || ReadHead(record, kind, number, kLockWait) != 0) return 0;
    if (!MayChange(*record.r)) {
        UnlockCurrentRecord(kSavedDefinitionFile);
        ShowErrorMessage(kMsgNotSearchOwner);
        return 0;
    }
    CopyTextField(record.r->name, kNameSize, name ? name : "");
    record.r->privateFlag = static_cast<int16_t>(privateFlag != 0);
    SetPrompt(*record.r, prompt);
    // Writes back the length that was read, so the criteria behind the head survive the renaming.
    uint32_t length = record.length;
    uint16_t key[32] = {kind, static_cast<uint16_t>(number)};
    const int status = UpdateRecord(kSavedDefinitionFile, record.r, &length, key, 0, MainFileTable());
    UnlockCurrentRecord(kSavedDefinitionFile);
    return status == 0 ? 1 : 0;
}

// Reads the record under a lock first, both to test its owner and to make it the current record.
int DeleteSavedSearch(uint16_t kind, int number)
{
    OpenFiles files{kSavedDefinitionFile};
    Record record;
    if (!files.ok || !record.r || ReadHead(record, kind, number, kLockWait) != 0) return 0;
    if (!MayChange(*record.r)) {
        UnlockCurrentRecord(kSavedDefinitionFile);
        ShowErrorMessage(kMsgNotSearchOwner);
        return 0;
    }
    uint32_t length = kSavedDefinitionRecordSize;
    uint16_t key[32] = {kind, static_cast<uint16_t>(number)};
    const int status = DeleteRecord(kSavedDefinitionFile, record.r, &length, key, 0, MainFileTable());
    UnlockCurrentRecord(kSavedDefinitionFile);
    return status == 0 ? 1 : 0;
}

// The name of the user's last search, a text of the string module.
static std::string LastSearchName()
{
    const std::string name = ProgramString(kTextLastSearchName);
    // The name serves as the key of the last search: if the text changes, the earlier one is no
    // longer found and a new search is created.
    return name.empty() ? std::string("*Last Search") : name;
}

// Reuses the user's existing last search, so there is normally one per user. Returns its number,
// or 0 when it could not be created or written.
int SaveLastSearch(const AllFieldsSearchCriteria& criteria)
{
    const std::string lastName = LastSearchName();
    int number = FindSavedSearchByName(kAddressBookSearchKind, lastName.c_str());
    // Created private and without prompt, so other users do not see it in their lists.
    if (!number) number = CreateSavedSearch(kAddressBookSearchKind, lastName.c_str(), 1, 0);
    return number && SaveCriteria(kAddressBookSearchKind, number, criteria) ? number : 0;
}

int LoadLastSearch(AllFieldsSearchCriteria& criteria, int onlyCheck)
{
    const std::string lastName = LastSearchName();
    const int number = FindSavedSearchByName(kAddressBookSearchKind, lastName.c_str());
    if (!number) return 0;
    // Answers before anything is loaded, which leaves the caller's criteria untouched.
    if (onlyCheck) return 1;
    return LoadCriteria(kAddressBookSearchKind, number, criteria);
}
