#include "addressbook/search/last_change_search.h"

#include "addressbook/search/entry_searches.h"
#include "addressbook/search/note_search.h"
#include "core/memory.h"
#include "data/extended_get.h"
#include "data/record_calls.h"
#include "data/record_heads.h"

#include <cstring>
#include <string>

namespace {

constexpr int kEntryTypeDateKey = 0;
constexpr uint16_t kCallNote = 1;
constexpr uint16_t kEmailNote = 4;

// A bound given to the minute holds the whole minute.
int CompareWithBound(CalendarDate date, ClockTime time, CalendarDate boundDate, ClockTime boundTime, int useTimes)
{
    if (useTimes && boundTime.second == 0) time.second = 0;
    return CompareDateTimes(date, time, boundDate, boundTime, useTimes);
}

}  // namespace

LastChangeSearch::LastChangeSearch(EntryListWindow* window, const LastChangeSearchCriteria& criteria)
    : EntryScanBuilder(window, criteria.combineMode),
      criteria_(criteria),
      note_(static_cast<NoteRecord*>(AllocateMemory(sizeof(NoteRecord))))
{
}

LastChangeSearch::~LastChangeSearch()
{
    if (notesOpen_) CloseDataFile(kNoteFile, notes_.Table());
    FreeMemory(note_);
}

void LastChangeSearch::AddChangeExtract()
{
    AddExtractorField(filter, offsetof(EntryRecord, changeDate), sizeof(StoredDate));
    AddExtractorField(filter, offsetof(EntryRecord, changeTime), sizeof(StoredTime));
}

void LastChangeSearch::Prepare()
{
    if (!note_) return;
    if (CompareDatesOrToday(&criteria_.from, &criteria_.to, true) > 0) std::swap(criteria_.from, criteria_.to);
    notesOpen_ = OpenDataFile(kNoteFile, 0, "", 0, notes_.Table(), 0) == 0;
    if (!notesOpen_) return;
    EntryScanBuilder::Prepare();
    if (filter) AddChangeExtract();
}

void LastChangeSearch::EndScan()
{
    LastCombineMode = combineMode;
    EntryScanBuilder::EndScan();
}

void LastChangeSearch::ColumnsChanged()
{
    EntryScanBuilder::ColumnsChanged();
    if (filter) AddChangeExtract();
}

int LastChangeSearch::CompareWithFrom(CalendarDate date, ClockTime time) const
{
    return CompareWithBound(date, time, criteria_.from, criteria_.fromTime, criteria_.useTimes);
}

int LastChangeSearch::CompareWithTo(CalendarDate date, ClockTime time) const
{
    return CompareWithBound(date, time, criteria_.to, criteria_.toTime, criteria_.useTimes);
}

bool LastChangeSearch::KindIncluded() const
{
    const IncludedKinds kinds{criteria_.includeCompanies, criteria_.includeIndividuals, criteria_.includeContacts};
    return kinds.Has(EntryBuffer.RecType[0]) && EntryAccessAllowed(EntryBuffer, mayAccessOthers) && LastChangeInRange();
}

bool LastChangeSearch::LastChangeInRange() const
{
    // The extracted record holds the stored date and time only.
    const CalendarDate changed = UnpackStoredDate(EntryBuffer.changeDate);
    const ClockTime changedAt = UnpackStoredTime(EntryBuffer.changeTime);
    if (CompareWithTo(changed, changedAt) > 0) return false;
    bool result = CompareWithFrom(changed, changedAt) >= 0;

    const uint16_t contact = EntryBuffer.key.Contact_Number;
    const std::string id(EntryBuffer.key.IDentification, strnlen(EntryBuffer.key.IDentification, kEntryIdSize));
    // Key 0 is (entry id, contact number, type, date, time); a company's or an
    // individual's own notes come first, its contacts' follow.
    uint8_t key[256] = {};
    const EntryKey entryKey = MakeEntryKey(id.c_str(), contact);
    std::memcpy(key, &entryKey, sizeof entryKey);
    std::memcpy(key + sizeof entryKey, &kCallNote, sizeof kCallNote);
    const StoredDate start = PackStoredDate(criteria_.from);
    std::memcpy(key + sizeof entryKey + sizeof kCallNote, &start, sizeof start);
    uint32_t length = sizeof(NoteRecord);
    for (int read = GetVariableRecord(rm::kGetGreaterOrEqual, kNoteFile, note_, &length, key, kEntryTypeDateKey,
                                      kNoLock, notes_.Table());
         read == 0; read = GetVariableRecord(rm::kGetNext, kNoteFile, note_, &length, key, kEntryTypeDateKey, kNoLock,
                                             notes_.Table())) {
        length = sizeof(NoteRecord);
        if (std::string(note_->entry.IDentification, strnlen(note_->entry.IDentification, kEntryIdSize)) != id) break;
        if (contact != 0 && note_->entry.Contact_Number != contact) break;
        if (note_->noteType != kCallNote && note_->noteType != kEmailNote) continue;
        if (CompareWithTo(note_->noteDateValue, note_->noteTimeValue) > 0) return false;
        if (CompareWithFrom(note_->noteDateValue, note_->noteTimeValue) >= 0) result = true;
    }
    return result;
}

std::unique_ptr<EntryListBuilder> MakeLastChangeSearch(EntryListWindow* window,
                                                       const LastChangeSearchCriteria& criteria)
{
    return std::make_unique<LastChangeSearch>(window, criteria);
}
