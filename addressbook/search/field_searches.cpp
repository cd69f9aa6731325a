#include "addressbook/search/field_searches.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "addressbook/list/entry_rows.h"
#include "addressbook/search/search_text.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/memory.h"
#include "core/range_text.h"
#include "core/search_patterns.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "folders/access.h"
#include "platform/recordmanager/record_manager_codes.h"

namespace {

constexpr int kNoKey = -1;
constexpr int kNameKey = 1;
constexpr int kCompanyOfIndividualKey = 5;
constexpr int kComparedEqual = 33;
constexpr int kComparedGreaterOrEqual = 37;
constexpr int kComparedNotEqual = 4;
constexpr uint16_t kHighestContactNumber = 59999;
// The address block: nine 80-byte lines from address line 1 to the postal code.
constexpr size_t kAddressBlockOffset = offsetof(EntryRecord, address1);
constexpr size_t kAddressBlockSize = 720;

struct FieldCommand {
  int command;
  int offset;          // the field; for phones the number as typed; -1 every phone
  int reversedOffset;  // phones: the digits from the end; else -1
  int width;           // stored bytes of the field
  int key;             // key of file 1 that follows the field, or kNoKey
  int size;            // length of a bound of the criteria text
  int dialog;
  bool address;        // served by AddressFieldSearch
};

constexpr FieldCommand kFieldCommands[] = {
    {kCommandSearchCompany, 902, -1, 80, kCompanyOfIndividualKey, 40, 148, true},
    {kCommandSearchCity, 1222, -1, 80, 2, 40, 139, true},
    {kCommandSearchState, 1302, -1, 80, 3, 40, 140, true},
    {kCommandSearchPostalCode, 1462, -1, 80, 4, kPostalCodeSearchSize, 141, true},
    {kCommandSearchAddress1, 822, -1, 80, kNoKey, 40, 149, true},
    {kCommandSearchAddress2, 982, -1, 80, kNoKey, 40, 149, true},
    {kCommandSearchAddress3, 1062, -1, 80, kNoKey, 40, 149, true},
    {kCommandSearchAddress4, 1142, -1, 80, kNoKey, 40, 149, true},
    {kCommandSearchCountry, 1382, -1, 80, kNoKey, 40, 149, true},
    {kCommandSearchPhone1, 152, 174, 22, 6, kPhoneSearchSize, 149, false},
    {kCommandSearchPhone2, 218, 240, 22, kNoKey, kPhoneSearchSize, 149, false},
    {kCommandSearchPhone3, 284, 306, 22, kNoKey, kPhoneSearchSize, 149, false},
    {kCommandSearchPhone4, 350, 372, 22, kNoKey, kPhoneSearchSize, 149, false},
    {kCommandSearchAnyPhone, -1, -1, 22, kNoKey, kPhoneSearchSize, 149, false},
    {kCommandSearchFirstName, 422, -1, 80, kNoKey, 40, 149, false},
    {kCommandSearchPosition, 662, -1, 80, kNoKey, 40, 149, false},
    {kCommandSearchOwner, 10, -1, kOwnerFieldSize, kNoKey, 40, 149, false},
};

const FieldCommand* FindFieldCommand(int command)
{
  for (const FieldCommand& c : kFieldCommands)
    if (c.command == command) return &c;
  return nullptr;
}

bool IsPhoneCommand(int command)
{
  return command == kCommandSearchPhone1 || command == kCommandSearchPhone2 ||
         command == kCommandSearchPhone3 || command == kCommandSearchPhone4 ||
         command == kCommandSearchAnyPhone;
}

// The field's text within its width matches the criteria. A text that ends
// within its field is read where it stands: a scan tests every record, and a
// copy of each value cost an allocation per record.
bool Matches(const char* from, const char* to, const char* field, size_t width)
{
  if (std::memchr(field, 0, width)) return MatchSearchText(from, to, field) == 0;
  const std::string value(field, width);
  return MatchSearchText(from, to, value.c_str()) == 0;
}

bool IncludedKind(const FieldSearchCriteria& criteria, char kind)
{
  return kind == '1'   ? criteria.includeCompanies != 0
         : kind == '2' ? criteria.includeIndividuals != 0
         : kind == '3' ? criteria.includeContacts != 0
                       : false;
}


std::string IdText(const char* id) { return std::string(id, strnlen(id, sizeof EntryKey::IDentification)); }

// Contacts taken per step after the pattern scan, before the user gets a turn.
constexpr size_t kContactsPerStep = 64;

void AddNotBelowTerm(ExtendedGetFilter* filter, int offset, int length, const char* from)
{
  char value[kFieldSearchSize] = {};
  std::memcpy(value, from, strnlen(from, static_cast<size_t>(length) - 1));
  AddFilterTerm(filter, kFilterZString, length, offset, kComparedGreaterOrEqual, 0, value);
}

// The key buffer for a greater-or-equal read: the text cut to the key's length less one.
void FillKey(uint8_t* keyBuffer, size_t keySize, const char* text, int length)
{
  std::memset(keyBuffer, 0, keySize);
  std::memcpy(keyBuffer, text, strnlen(text, static_cast<size_t>(length) - 1));
}

}  // namespace

bool IsAddressFieldCommand(int command)
{
  const FieldCommand* c = FindFieldCommand(command);
  return c && c->address;
}

bool IsEntryFieldCommand(int command)
{
  const FieldCommand* c = FindFieldCommand(command);
  return c && !c->address;
}

int FieldSearchTextSize(int command)
{
  const FieldCommand* c = FindFieldCommand(command);
  return c ? c->size : kFieldSearchSize;
}

int FieldSearchDialogId(int command)
{
  const FieldCommand* c = FindFieldCommand(command);
  return c ? c->dialog : 0;
}

std::unique_ptr<EntryListBuilder> MakeFieldSearch(EntryListWindow* window, int command,
                                                  const FieldSearchCriteria& criteria)
{
  if (IsAddressFieldCommand(command)) return std::make_unique<AddressFieldSearch>(window, command, criteria);
  if (IsEntryFieldCommand(command)) return std::make_unique<EntryFieldSearch>(window, command, criteria);
  return nullptr;
}

// ---- Address fields and the company --------------------------------------------------

AddressFieldSearch::AddressFieldSearch(EntryListWindow* window, int command, const FieldSearchCriteria& criteria)
    : KeyedEntrySearch(window, criteria.combineMode, 0),
      command_(command),
      criteria_(criteria),
      matched_(static_cast<EntryRecord*>(AllocateMemory(sizeof(EntryRecord))))
{
  // An entry reached through its own address and through an alternate address
  // (companies in the company search) must not be listed twice.
  checkFoundDuplicates = 1;
}

AddressFieldSearch::~AddressFieldSearch()
{
  if (lookupOpen_) CloseDataFile(kEntryFile, lookup_.Table());
  FreeMemory(matched_);
}

const char* AddressFieldSearch::SearchedField(const EntryRecord& entry) const
{
  const size_t offset = testCompanyNames_ && entry.RecType[0] == '1' ? offsetof(EntryRecord, Last_Name) : fieldOffset_;
  return reinterpret_cast<const char*>(&entry) + offset;
}

void AddressFieldSearch::Prepare()
{
  const FieldCommand* c = FindFieldCommand(command_);
  if (!record_ || !matched_ || !c || !c->address) return;
  if (OpenDataFile(kEntryFile, 0, "", 0, lookup_.Table(), 0) != 0) return;
  lookupOpen_ = true;
  fieldOffset_ = static_cast<size_t>(c->offset);
  fieldLength_ = c->size;
  criteria_.text[sizeof criteria_.text - 1] = '\0';
  SplitRangeText(criteria_.from, criteria_.to, criteria_.text, static_cast<size_t>(c->size));
  physicalScan = c->key == kNoKey || ContainsWildcard(criteria_.from);
  keyNumber = physicalScan ? 0 : c->key;
  if (physicalScan) recordsPerCallScale = kScanRecordsPerCallScale;
  testCompanyNames_ = command_ == kCommandSearchCompany && physicalScan &&
                      (criteria_.includeContacts || criteria_.includeCompanies);
  MergeResults(&source_, combineMode);

  filter = CreateExtendedGetFilter(1, 2);
  if (!filter) return;
  // Contacts never match by themselves: they come with the entry whose address
  // they use. A pattern scan with contacts meets them anyway, and noting them
  // there spares a read by key of every matched entry to find its contacts.
  const bool wildcard = ContainsWildcard(criteria_.from);
  deferContacts_ = wildcard && criteria_.includeContacts;
  AddExcludedKindTerms(filter, deferContacts_ ? '5' : '3', wildcard ? 0 : 1);
  if (!wildcard) AddNotBelowTerm(filter, c->offset, c->size, criteria_.from);
  DefineExtract();

  if (!physicalScan) FillKey(keyBuffer, sizeof keyBuffer, criteria_.from, c->size);
  Position();
  if (status != kStatusRunning) {
    phaseOneStatus = status;
    StartCompanyPhase();
    status = phaseTwoStatus == 0 ? kStatusRunning : phaseOneStatus;
  }
}

void AddressFieldSearch::DefineExtract()
{
  DefineEntryExtract();
  AddExtractorField(filter, static_cast<int>(fieldOffset_), fieldLength_);
  if (testCompanyNames_) AddExtractorField(filter, offsetof(EntryRecord, Last_Name), kFieldSearchSize);
  if (deferContacts_) {
    // Rows and a contact's name of its entry are made from the scan's record
    // here, with the names whole as a read by key gives them.
    AddExtractorField(filter, offsetof(EntryRecord, Last_Name), sizeof EntryRecord::Last_Name);
    AddExtractorField(filter, offsetof(EntryRecord, First_Name), sizeof EntryRecord::First_Name);
    AddExtractorField(filter, offsetof(EntryRecord, middleInitial), sizeof EntryRecord::middleInitial);
  }
}

void AddressFieldSearch::ColumnsChanged()
{
  // The scan tests the searched field, which the columns need not show.
  if (!filter || phaseOneStatus != 0) {
    KeyedEntrySearch::ColumnsChanged();
    return;
  }
  ResetExtractorFields(filter);
  DefineExtract();
}

bool AddressFieldSearch::IncludedKind(char kind) const { return ::IncludedKind(criteria_, kind); }

int AddressFieldSearch::Accept() const
{
  // Contacts come with the record whose address they use, never by themselves.
  if (EntryBuffer.RecType[0] == '3' || EntryBuffer.RecType[0] == '5') return 0;
  return Matches(criteria_.from, criteria_.to, SearchedField(EntryBuffer), static_cast<size_t>(fieldLength_)) ? 1
         : physicalScan                                                          ? 0
                                                                                 : -1;
}

void AddressFieldSearch::Fetch(int stage)
{
  const int parentData = ParentDataEnabled;
  ParentDataEnabled = 0;
  if (phaseOneStatus == 0 && contactsPhase_) {
    if (!MatchedContactsStep()) phaseOneStatus = kStatusDone;
    else if (takeCursor_ >= takes_.size()) phaseOneStatus = scanStatus_;
    if (phaseOneStatus != 0) StartCompanyPhase();
  } else if (phaseOneStatus == 0) {
    bool rowFailed = false;
    // Only a row read again by key changes the buffer; it is put back, so that each
    // next record of the batch need only blank its extracted fields.
    phaseOneStatus = FetchEntryBatch(stage, !physicalScan, record_, [this, &rowFailed] {
      if (deferContacts_ && EntryBuffer.RecType[0] == '3') {
        rowFailed = !NoteScannedContact();
        return !rowFailed;
      }
      const int accepted = Accept();
      if (accepted < 0) return false;
      if (accepted == 0) return true;
      // Companies of the keyed company search come by their name in phase 2.
      if (command_ == kCommandSearchCompany && !physicalScan && EntryBuffer.RecType[0] != '2') return true;
      EntryRecord scanned;
      std::memcpy(&scanned, &EntryBuffer, sizeof scanned);
      followedOwner_.clear();
      if (!MatchedAddressOwner()) return true;
      if (deferContacts_) NoteMatch();
      const bool added = AddEntryWithContacts(!deferContacts_);
      std::memcpy(&EntryBuffer, &scanned, sizeof scanned);
      rowFailed = !added;
      return added;
    }, true);
    // The contacts of the entries matched so far come even when the scan failed;
    // not after a row could not be built.
    if (phaseOneStatus != 0 && deferContacts_ && !rowFailed) {
      scanStatus_ = phaseOneStatus;
      phaseOneStatus = 0;
      StartMatchedContacts();
    }
    if (phaseOneStatus != 0) StartCompanyPhase();
  } else if (phaseTwoStatus == 0) {
    CompanyPhaseStep(stage);
  }
  status = phaseOneStatus != 0 && phaseTwoStatus != 0 ? kStatusDone : kStatusRunning;
  if (phaseOneStatus != 0 && phaseOneStatus != kStatusDone) status = phaseOneStatus;
  if (phaseTwoStatus != 0 && phaseTwoStatus != kStatusDone) status = phaseTwoStatus;
  ParentDataEnabled = parentData;
}

bool AddressFieldSearch::ReadEntry(const char* id, uint16_t contactNumber, int operation, EntryRecord& out)
{
  return ReadEntryByKey(lookup_.Table(), id, contactNumber, operation, out);
}

bool AddressFieldSearch::MatchedAddressOwner()
{
  // A company or individual is read whole when its entry is read for its contacts;
  // until then the extracted fields stand for it.
  if (EntryBuffer.RecType[0] != '4') {
    std::memcpy(matched_, &EntryBuffer, sizeof(EntryRecord));
    return true;
  }
  return LoadAlternateAddress(EntryBuffer.key.IDentification, EntryBuffer.key.Contact_Number);
}

bool AddressFieldSearch::LoadAlternateAddress(const char* id, uint16_t number)
{
  // An alternate address stands for its main entry: it is read whole (the batch
  // extracted only some fields) and takes the main entry's owner and names.
  if (!ReadEntry(id, number, rm::kGetEqual, *matched_)) return false;
  EntryRecord& main = *record_;
  EntryRecord saved;
  std::memcpy(&saved, record_, sizeof saved);
  const bool found = ReadEntry(matched_->key.IDentification, 0, rm::kGetEqual, main);
  if (found) {
    std::memcpy(matched_->owner, main.owner, sizeof main.owner);
    matched_->privateFlag = main.privateFlag;
    std::memcpy(matched_->Last_Name, main.Last_Name, sizeof main.Last_Name);
    std::memcpy(matched_->First_Name, main.First_Name, sizeof main.First_Name);
    std::memcpy(matched_->middleInitial, main.middleInitial, sizeof main.middleInitial);
  }
  std::memcpy(record_, &saved, sizeof saved);
  return found;
}

bool AddressFieldSearch::AddRecord(const EntryRecord& entry)
{
  if (!IncludedKind(entry.RecType[0]) || !EntryAccessAllowed(entry, mayAccessOthers)) return true;
  std::memcpy(&EntryBuffer, &entry, sizeof entry);
  if (copyAddress_) {
    // The row shows the address the match was made on, and a contact the name of
    // the entry it belongs to (parent data is not read during the scan).
    std::memcpy(reinterpret_cast<char*>(&EntryBuffer) + kAddressBlockOffset,
                reinterpret_cast<const char*>(matched_) + kAddressBlockOffset, kAddressBlockSize);
    if (entry.RecType[0] == '3') FormatEntryName(matched_, EntryBuffer.displayName, 0);
  }
  const int before = foundCount;
  CollectBufferedEntry();
  return combineMode == kCombineWithin || foundCount > before;
}

bool AddressFieldSearch::UsesMatchedAddress(const char* kind, uint16_t listRowWord, uint16_t addressSource) const
{
  const bool companyOrItsContact = kind[0] == '1' || (kind[0] == '3' && kind[1] == '1');
  return listRowWord == addressSource || (command_ == kCommandSearchCompany && companyOrItsContact);
}

bool AddressFieldSearch::UsesMatchedAddress(const EntryRecord& entry, uint16_t addressSource) const
{
  return UsesMatchedAddress(entry.RecType, static_cast<uint16_t>(entry.listRowWord), addressSource);
}

bool AddressFieldSearch::AddEntryWithContacts(bool withContacts)
{
  const uint16_t addressSource = matched_->key.Contact_Number;
  // The scan extracted every field a row shows: an entry matched on its own
  // address is listed as read.
  if (addressSource == 0 && !withContacts)
    return !UsesMatchedAddress(*matched_, addressSource) || AddRecord(*matched_);
  EntryRecord& entry = *record_;
  EntryRecord saved;
  std::memcpy(&saved, record_, sizeof saved);
  bool ok = true;
  for (bool found = ReadEntry(matched_->key.IDentification, 0, rm::kGetGreaterOrEqual, entry); found && ok;
       // Key 0 is unique: the next record on it is the first at or after the next
       // contact number, and it comes from the read-ahead of the read before.
       found = withContacts && criteria_.includeContacts &&
               ReadEntry(entry.key.IDentification, static_cast<uint16_t>(entry.key.Contact_Number + 1),
                         rm::kGetNext, entry)) {
    if (entry.RecType[0] == '4' || std::strncmp(entry.key.IDentification, matched_->key.IDentification,
                                                sizeof entry.key.IDentification) != 0 ||
        entry.key.Contact_Number > kHighestContactNumber)
      break;
    if (addressSource == 0 && entry.key.Contact_Number == 0) std::memcpy(matched_, &entry, sizeof entry);
    if (!UsesMatchedAddress(entry, addressSource)) continue;
    ok = AddRecord(entry);
  }
  std::memcpy(record_, &saved, sizeof saved);
  return ok;
}

void AddressFieldSearch::NoteMatch()
{
  std::string id = IdText(matched_->key.IDentification);
  std::vector<uint16_t>& sources = matchedSources_[id];
  sources.push_back(matched_->key.Contact_Number);
  // Contacts the file holds right after an entry first matched on its own
  // address are taken as the scan meets them.
  if (sources.size() == 1 && sources[0] == 0) followedOwner_ = std::move(id);
}

bool AddressFieldSearch::NoteScannedContact()
{
  const EntryKey& key = EntryBuffer.key;
  if (key.Contact_Number == 0 || key.Contact_Number > kHighestContactNumber) return true;
  ScannedContact contact{IdText(key.IDentification), key.Contact_Number,
                         static_cast<uint16_t>(EntryBuffer.listRowWord), EntryBuffer.RecType[1], false};
  if (!followedOwner_.empty() && contact.id == followedOwner_ && UsesMatchedAddress(EntryBuffer, 0)) {
    EntryRecord scanned;
    std::memcpy(&scanned, &EntryBuffer, sizeof scanned);
    const bool added = AddRecord(scanned);
    std::memcpy(&EntryBuffer, &scanned, sizeof scanned);
    if (!added) return false;
    contact.takenInScan = true;
  }
  scannedContacts_.push_back(std::move(contact));
  return true;
}

void AddressFieldSearch::StartMatchedContacts()
{
  contactsPhase_ = true;
  // In key order, so that neighbouring reads share the file's pages; each entry's
  // matches in the order the scan met them, as the first decides a contact's row.
  std::sort(scannedContacts_.begin(), scannedContacts_.end(), [](const ScannedContact& a, const ScannedContact& b) {
    return a.id != b.id ? a.id < b.id : a.number < b.number;
  });
  takes_.clear();
  for (size_t first = 0; first < scannedContacts_.size();) {
    size_t end = first + 1;
    while (end < scannedContacts_.size() && scannedContacts_[end].id == scannedContacts_[first].id) ++end;
    const auto match = matchedSources_.find(scannedContacts_[first].id);
    if (match != matchedSources_.end()) {
      for (const uint16_t source : match->second) {
        for (size_t c = first; c < end; ++c) {
          const char kind[2] = {'3', scannedContacts_[c].ownerKind};
          if (source == 0 && scannedContacts_[c].takenInScan) continue;
          if (UsesMatchedAddress(kind, scannedContacts_[c].addressSource, source)) takes_.push_back({c, source});
        }
      }
    }
    first = end;
  }
  matchedSources_.clear();
  takeCursor_ = 0;
}

bool AddressFieldSearch::MatchedContactsStep()
{
  EntryRecord& entry = *record_;
  for (size_t n = 0; n < kContactsPerStep && takeCursor_ < takes_.size(); ++n, ++takeCursor_) {
    const ContactTake& take = takes_[takeCursor_];
    const ScannedContact& contact = scannedContacts_[take.contact];
    if (loadedId_ != contact.id || loadedSource_ != take.addressSource) {
      loadedId_ = contact.id;
      loadedSource_ = take.addressSource;
      const bool loaded = take.addressSource == 0
                              ? ReadEntry(contact.id.c_str(), 0, rm::kGetEqual, *matched_)
                              : LoadAlternateAddress(contact.id.c_str(), take.addressSource);
      if (!loaded) {
        loadedSource_ = -1;
        continue;
      }
    }
    // Read again whole: it may have changed since the scan met it.
    if (!ReadEntry(contact.id.c_str(), contact.number, rm::kGetEqual, entry) || entry.RecType[0] != '3' ||
        !UsesMatchedAddress(entry, take.addressSource))
      continue;
    if (!AddRecord(entry)) return false;
  }
  return true;
}

void AddressFieldSearch::StartCompanyPhase()
{
  checkFoundDuplicates = 1;
  const bool twoPhases = command_ == kCommandSearchCompany && !ContainsWildcard(criteria_.from) &&
                         (criteria_.includeCompanies || criteria_.includeContacts);
  if (!twoPhases || !filter) {
    phaseTwoStatus = kStatusDone;
    return;
  }
  if ((combineMode == kCombineWithin || combineMode == kCombineKeepMarked) && !criteria_.includeContacts) {
    TakeParkedCompanies();
    phaseTwoStatus = kStatusDone;
    return;
  }
  FreeExtendedGetFilter(filter);
  filter = CreateExtendedGetFilter(1, 2);
  if (!filter) {
    phaseTwoStatus = kStatusDone;
    return;
  }
  const char company[2] = {'C', '\0'};
  AddFilterTerm(filter, kFilterZString, 2, offsetof(EntryRecord, nameKind), kComparedEqual, 1, company);
  AddNotBelowTerm(filter, offsetof(EntryRecord, Last_Name), kFieldSearchSize, criteria_.from);
  DefineEntryExtract();
  physicalScan = 0;
  keyNumber = kNameKey;
  // The name key: its kind ("C", 2 bytes) and the name.
  std::memset(keyBuffer, 0, sizeof keyBuffer);
  keyBuffer[0] = 'C';
  std::memcpy(keyBuffer + 2, criteria_.from, strnlen(criteria_.from, kFieldSearchSize - 1));
  Position();
  phaseTwoStatus = status;
  companyPending_ = true;
  copyAddress_ = false;
}

void AddressFieldSearch::TakeParkedCompanies()
{
  EntryRecord& entry = *record_;
  ItemNode* row = CurrentListState->items.head;
  while (row && row->previous) row = row->previous;
  while (row) {
    ItemNode* next = row->next;
    if (row->data && RowKind(row->data) == '1' &&
        ReadEntry(RowEntryId(row->data).c_str(), 0, rm::kGetEqual, entry) &&
        Matches(criteria_.from, criteria_.to, entry.Last_Name, kFieldSearchSize)) {
      TakeParkedNode(row);
      ++foundCount;
    }
    row = next;
  }
}

void AddressFieldSearch::CompanyPhaseStep(int stage)
{
  int runStatus = 0;
  bool pending = companyPending_;
  companyPending_ = false;
  if (!pending && (runStatus = RunEntryBatch(stage, 1)) != 0 && runStatus != kStatusDone) {
    phaseTwoStatus = runStatus;
    return;
  }
  while (LoadBatchRecord(pending, record_)) {
    if (EntryBuffer.nameKind[0] != 'C' ||
        !Matches(criteria_.from, criteria_.to, EntryBuffer.Last_Name, kFieldSearchSize)) {
      runStatus = kStatusDone;
      break;
    }
    if (EntryBuffer.key.Contact_Number != 0) continue;
    if (!AddCompanyWithContacts()) {
      runStatus = kStatusDone;
      break;
    }
  }
  phaseTwoStatus = runStatus;
}

bool AddressFieldSearch::AddCompanyWithContacts()
{
  EntryRecord& entry = *record_;
  EntryRecord saved;
  std::memcpy(&saved, record_, sizeof saved);
  char id[sizeof entry.key.IDentification];
  std::memcpy(id, EntryBuffer.key.IDentification, sizeof id);
  bool ok = true;
  for (bool found = ReadEntry(id, 0, rm::kGetGreaterOrEqual, entry); found && ok;
       found = criteria_.includeContacts &&
               ReadEntry(id, static_cast<uint16_t>(entry.key.Contact_Number + 1), rm::kGetGreaterOrEqual, entry)) {
    if (std::strncmp(entry.key.IDentification, id, sizeof id) != 0 ||
        entry.key.Contact_Number > kHighestContactNumber)
      break;
    if (entry.key.Contact_Number == 0 ? entry.RecType[0] != '1' : entry.RecType[0] != '3') continue;
    ok = AddRecord(entry);
  }
  std::memcpy(record_, &saved, sizeof saved);
  return ok;
}

void AddressFieldSearch::EndScan()
{
  LastCombineMode = combineMode;
  RestoreSourceEntries(&source_);
  ParentDataEnabled = 1;
}

// ---- Phones, first name, position, owner -------------------------------------------------

EntryFieldSearch::EntryFieldSearch(EntryListWindow* window, int command, const FieldSearchCriteria& criteria)
    : KeyedEntrySearch(window, criteria.combineMode, 0), command_(command), criteria_(criteria)
{
  if (command == kCommandSearchFirstName || command == kCommandSearchPosition) criteria_.includeCompanies = 0;
}

EntryFieldSearch::~EntryFieldSearch() = default;

bool EntryFieldSearch::PrepareOwner()
{
  const bool fromGroup = IsBracketedGroupName(criteria_.from) == 0;
  const bool toGroup = IsBracketedGroupName(criteria_.to) == 0;
  if (!criteria_.from[0]) {
    ownerAny = 1;
    return true;
  }
  if (fromGroup && (!criteria_.to[0] || toGroup)) {
    char description[48] = {};
    StripGroupBrackets(criteria_.from, description);
    char key[48] = {};
    if (FindMemberGroupByDescription(description, key) != 0 && !mayAccessOthers) ownGroupsOnly = 1;
    // The groups whose names lie in the range, kept by key; the table's own marks
    // are put back at once so that the access test sees the user's real groups.
    SetGroupMatchMode(kGroupModeMarking);
    MarkGroupRange(criteria_.from, criteria_.to[0] ? criteria_.to : nullptr);
    selectedGroups_.clear();
    if (StartGroupIteration(kCurrentGroupTable) == 0)
      while (NextMatchingGroup(kCurrentGroupTable, "2") == 0)
        if (GetCurrentGroupName(key) == 0) selectedGroups_.push_back(key);
    ResetGroupMarks();
    groupsSelected_ = true;
    criteria_.from[0] = criteria_.to[0] = criteria_.text[0] = '\0';
    return true;
  }
  if (fromGroup || toGroup) {
    ShowErrorMessage(kTextMixedOwnerRange);
    return false;
  }
  // GetText answers a shared buffer that the next call overwrites: each text is
  // copied before the other is fetched.
  const std::string deleted = GetText(kTextDeletedOwner);
  const std::string shared = GetText(kTextSharedOwner);
  if (!deleted.empty() && CollateCompare(criteria_.from, deleted.c_str()) == 0 && mayAccessOthers) {
    deletedGroupsOnly = 1;
    criteria_.from[0] = criteria_.to[0] = criteria_.text[0] = '\0';
  } else if (!shared.empty() && CollateCompare(criteria_.from, shared.c_str()) == 0) {
    sharedOwnerOnly = 1;
    criteria_.from[0] = criteria_.to[0] = criteria_.text[0] = '\0';
  }
  return true;
}

void EntryFieldSearch::Prepare()
{
  const FieldCommand* c = FindFieldCommand(command_);
  if (!record_ || !c || c->address) return;
  fieldLength_ = std::min(c->size, c->width);
  criteria_.text[sizeof criteria_.text - 1] = '\0';
  SplitRangeText(criteria_.from, criteria_.to, criteria_.text, static_cast<size_t>(c->size));
  if (command_ == kCommandSearchOwner && !PrepareOwner()) return;

  int key = c->key;
  int offset = c->offset;
  if (ContainsWildcard(criteria_.from)) {
    typedPhones = 1;
    key = kNoKey;
  } else if (IsPhoneCommand(command_)) {
    if (criteria_.to[0]) {
      PrefixStar(criteria_.from, static_cast<int>(sizeof criteria_.from));
      PrefixStar(criteria_.to, static_cast<int>(sizeof criteria_.to));
      typedPhones = 1;
      key = kNoKey;
    } else {
      ReverseDigitsInPlace(criteria_.from, c->size);
      offset = c->reversedOffset;
    }
  }
  fieldOffset_ = static_cast<size_t>(offset);
  physicalScan = key == kNoKey;
  keyNumber = physicalScan ? 0 : key;
  if (physicalScan) recordsPerCallScale = kScanRecordsPerCallScale;
  MergeResults(&source_, combineMode);

  filter = CreateExtendedGetFilter(1, 2);
  if (!filter) return;
  if (command_ == kCommandSearchFirstName || command_ == kCommandSearchPosition) {
    const uint8_t company = '1';
    AddFilterTerm(filter, kFilterUnsignedBinary, 1, offsetof(EntryRecord, RecType), kComparedNotEqual, 1, &company);
  }
  // A lower end left empty (the owner search's labels clear it) passes every
  // record: its term would only be compared for each of them.
  const bool fieldTerm = !typedPhones && command_ != kCommandSearchAnyPhone && criteria_.from[0] != '\0';
  AddExcludedKindTerms(filter, '4', fieldTerm ? 1 : 0);
  if (fieldTerm) AddNotBelowTerm(filter, offset, fieldLength_, criteria_.from);
  DefineEntryExtract();
  if (command_ == kCommandSearchAnyPhone) {
    for (int p = 0; p < 4; ++p)
      AddExtractorField(filter, static_cast<int>(offsetof(EntryRecord, phones) + p * sizeof(EntryPhone) +
                                                 (typedPhones ? 0 : offsetof(EntryPhone, reversedDigits))),
                        kPhoneSearchSize);
  } else if (command_ != kCommandSearchOwner) {
    AddExtractorField(filter, offset, fieldLength_);
  }
  if (!physicalScan) FillKey(keyBuffer, sizeof keyBuffer, criteria_.from, c->size);
  Position();
}

bool EntryFieldSearch::FieldMatches(const EntryRecord& entry) const
{
  if (command_ == kCommandSearchAnyPhone) {
    for (const EntryPhone& phone : entry.phones) {
      const char* field = typedPhones ? phone.number : phone.reversedDigits;
      if (Matches(criteria_.from, criteria_.to, field, kPhoneSearchSize))
        return true;
    }
    return false;
  }
  if (groupsSelected_ || ownerAny || deletedGroupsOnly || sharedOwnerOnly) return true;
  return Matches(criteria_.from, criteria_.to, reinterpret_cast<const char*>(&entry) + fieldOffset_,
                 static_cast<size_t>(fieldLength_));
}

bool EntryFieldSearch::OwnerAccess(const EntryRecord& entry) const
{
  char owner[kOwnerFieldSize + 1] = {};
  std::memcpy(owner, entry.owner, kOwnerFieldSize);
  if (groupsSelected_) {
    if (ownGroupsOnly) return false;
    const bool selected = std::any_of(selectedGroups_.begin(), selectedGroups_.end(), [&](const std::string& g) {
      return CollateCompare(g.c_str(), owner) == 0;
    });
    // Taken as private: the entry is listed for its owner group, and only when the
    // user may see that group's private entries.
    return selected && CanAccessRecordOwner(1, entry.owner, mayAccessOthers) == 1;
  }
  if (deletedGroupsOnly) {
    char description[48];
    return DecodeGroupOwner(owner, nullptr) == 0 && GetGroupDescription(owner, description) != 0 &&
           EntryAccessAllowed(entry, mayAccessOthers);
  }
  if (sharedOwnerOnly) return entry.privateFlag == 0;
  // By user names (or any user): private entries of users only.
  if (entry.privateFlag == 0 || DecodeGroupOwner(owner, nullptr) == 0) return false;
  return EntryAccessAllowed(entry, mayAccessOthers);
}

int EntryFieldSearch::Accept() const
{
  const char kind = EntryBuffer.RecType[0];
  if (kind == '4' || kind == '5') return 0;
  if ((command_ == kCommandSearchFirstName || command_ == kCommandSearchPosition) && kind == '1') return 0;
  if (!FieldMatches(EntryBuffer)) return physicalScan ? 0 : -1;
  if (!IncludedKind(criteria_, kind)) return 0;
  if (command_ == kCommandSearchOwner) return OwnerAccess(EntryBuffer) ? 1 : 0;
  return EntryAccessAllowed(EntryBuffer, mayAccessOthers) ? 1 : 0;
}

void EntryFieldSearch::Fetch(int stage)
{
  const int parentData = ParentDataEnabled;
  ParentDataEnabled = 0;
  KeyedEntrySearch::Fetch(stage);
  ParentDataEnabled = parentData;
}

void EntryFieldSearch::EndScan()
{
  LastCombineMode = combineMode;
  RestoreSourceEntries(&source_);
}
