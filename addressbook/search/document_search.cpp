/*
 * Scans the documents in date order and puts the entries that own a matching one on the Address
 * Book list, keeping the criteria in one shared filter for later tests of single documents.
 * Prepare settles the dates and texts, fills the filter and reads the first candidate; Fetch walks
 * on by key in small steps and hands the owners of passing documents to CollectEntryByKey; EndScan
 * restores the source rows. The search and the filter use the same name and contents tests, so
 * both judge a document alike.
 */
#include "addressbook/search/document_search.h"

#include "addressbook/list/entry_rows.h"
#include "addressbook/search/entry_searches.h"
#include "addressbook/search/field_searches.h"
#include "addressbook/search/note_search.h"
#include "addressbook/search/search_text.h"
#include "core/collation.h"
#include "core/memory.h"
#include "data/record_calls.h"
#include "data/record_chunks.h"
#include "data/record_heads.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kDateKey = 2;
constexpr uint32_t kChunkSize = 0x3000;
constexpr int kDocumentsPerStep = 16;

// Created by the first Prepare and overwritten by later ones, it outlives the search object until
// FreeDocumentSearchFilter. Null means there are no criteria to test against, which is different
// from a filter that exists with off set.
std::unique_ptr<DocumentSearchFilter> documentFilter;

std::string DocumentEntryId(const DocumentRecord& document)
{
    return std::string(document.entry.IDentification,
                       strnlen(document.entry.IDentification, sizeof document.entry.IDentification));
}

bool InRange(CalendarDate date, CalendarDate from, CalendarDate to)
{
    return CompareDates(date, from) >= 0 && CompareDates(date, to) <= 0;
}

}  // namespace

bool DocumentNameMatches(const char* pattern, const DocumentRecord& document)
{
    if (!pattern[0]) return true;
    const std::string name(document.title, strnlen(document.title, sizeof document.title));
    return MatchSearchPattern(pattern, name.c_str()) == 0;
}

// Reads the contents behind the record head. With a text of 5 characters and a full first chunk,
// the first read asks for 12288 bytes, the last 4 are carried over and the next read asks for
// 12284 behind them. A read status other than 0 ends the search as not found, like the end of the
// contents.
int DocumentContainsText(const char* text, DocumentRecord&, FileTable& table)
{
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0) return 1;
    // The last length - 1 bytes of a chunk stay in front of the next one, so a
    // text that straddles two chunks is compared whole.
    std::vector<char> held(kChunkSize + 1);
    uint32_t kept = 0;
    uint32_t offset = 0;
    for (;;) {
        uint32_t read = kChunkSize - kept;
        const int status = ReadRecordChunkAt(kDocumentFile, held.data() + kept, &read, 0, kDocumentHeadSize + offset, table);
        if (status != 0 || read == 0) return 0;
        offset += read;
        const uint32_t size = kept + read;
        held[size] = '\0';
        // The one-character comparison rejects most positions before the whole text is compared;
        // the bound keeps the comparison inside the bytes read so far.
        for (uint32_t at = 0; at + static_cast<uint32_t>(length) <= size; ++at)
            if (CollateCompareN(held.data() + at, text, 1) == 0 && CollateCompareN(held.data() + at, text, length) == 0)
                return 1;
        kept = std::min<uint32_t>(size, static_cast<uint32_t>(length - 1));
        std::memmove(held.data(), held.data() + size - kept, kept);
    }
}

// Judges by the stored criteria whether or not the filter is switched off; GetDocumentSearchFilter
// reports that state.
int DocumentMatchesSearchFilter(DocumentRecord& document, FileTable& table)
{
    if (!documentFilter) return 0;
    if (!InRange(document.documentDateValue, documentFilter->from, documentFilter->to)) return 1;
    // The name is tested as the search tests it: a pattern, not only a prefix.
    if (!DocumentNameMatches(documentFilter->nameText, document)) return 3;
    return DocumentContainsText(documentFilter->contentText, document, table) ? 0 : 2;
}

// The outputs are filled even when the filter is off and the result is 0; without a filter they
// are left untouched.
int GetDocumentSearchFilter(char* text, CalendarDate* from, CalendarDate* to)
{
    if (!documentFilter) return 0;
    if (text) std::memcpy(text, documentFilter->contentText, sizeof documentFilter->contentText);
    if (from) *from = documentFilter->from;
    if (to) *to = documentFilter->to;
    return documentFilter->off == 0 ? 1 : 0;
}

int IsDocumentSearchActive() { return documentFilter ? 1 : 0; }

// The first argument is the off state, not the on state: 1 switches the filter off, 0 switches it
// on. Without a filter nothing happens.
void SetDocumentSearchFilterOn(int off, int apply)
{
    if (documentFilter)
        SetSearchFilterOff(documentFilter->off, off, apply, kDocumentsWindowKind, kDocumentsFilterOn,
                           kDocumentsFilterOff);
}

void ToggleDocumentSearchFilter(int apply)
{
    if (documentFilter) SetDocumentSearchFilterOn(documentFilter->off ? 0 : 1, apply);
}

void SwitchOffDocumentSearchFilter()
{
    if (documentFilter && documentFilter->off == 0) SetDocumentSearchFilterOn(1, 1);
}

void FreeDocumentSearchFilter() { documentFilter.reset(); }

DocumentSearch::DocumentSearch(EntryListWindow* window, const DocumentSearchCriteria& criteria)
    : EntryListBuilder(window, nullptr),
      criteria_(criteria),
      document_(static_cast<DocumentRecord*>(AllocateMemory(sizeof(DocumentRecord))))
{
    combineMode = criteria.combineMode;
    needDocumentsFile = 1;
    // An entry can own several documents of the range, so the scan can reach the same entry more
    // than once.
    checkFoundDuplicates = 1;
    batchSteps = 10;
    InitItemListState(&source_);
    source_.freeData = FreeEntryNodeData;
}

DocumentSearch::~DocumentSearch()
{
    FreeSavedItemList(&source_);
    FreeMemory(document_);
}

void DocumentSearch::Prepare()
{
    if (!document_) return;
    criteria_.nameText[sizeof criteria_.nameText - 1] = '\0';
    criteria_.contentText[sizeof criteria_.contentText - 1] = '\0';
    // All dates become the widest range, so the scan and the filter need no special case. A
    // reversed range is swapped, because the scan starts at from and stops after to.
    if (criteria_.allDates) {
        criteria_.from = {0, 0, 0};
        criteria_.to = {9999, 12, 31};
    } else if (CompareDatesOrToday(&criteria_.from, &criteria_.to, true) > 0) {
        std::swap(criteria_.from, criteria_.to);
    }
    // The filter takes the criteria only after the dates are settled and the texts terminated, and
    // before any record is read, so it is left behind even when nothing is found.
    if (!documentFilter) documentFilter = std::make_unique<DocumentSearchFilter>();
    documentFilter->from = criteria_.from;
    documentFilter->to = criteria_.to;
    std::memcpy(documentFilter->nameText, criteria_.nameText, sizeof documentFilter->nameText);
    std::memcpy(documentFilter->contentText, criteria_.contentText, sizeof documentFilter->contentText);
    documentFilter->off = 0;
    SetKindListSettingOf(kDocumentsWindowKind, kDocumentsFilterOn, true);

    MergeResults(&source_, combineMode);
    // Key 2 runs by date: the documents of the range follow its first date.
    std::memset(documentKey_, 0, sizeof documentKey_);
    const StoredDate start = PackStoredDate(criteria_.from);
    std::memcpy(documentKey_, &start, sizeof start);
    uint32_t length = sizeof(DocumentRecord);
    // This read already delivers the first candidate, which Fetch must test before it reads on.
    // Finding no document at or after the start date is a normal end, not an error.
    status = GetVariableRecord(rm::kGetGreaterOrEqual, kDocumentFile, document_, &length, documentKey_,
                               documentKeyNumber_, kNoLock, Table());
    if (status == rm::kStatusEndOfFile || status == rm::kStatusKeyNotFound) status = kStatusDone;
    positionStatus = status;
}

// The contents test comes last because it may read the whole document, and it needs document_ to
// be the current record of the table still.
bool DocumentSearch::DocumentPasses()
{
    const DocumentRecord& d = *document_;
    if (!d.entry.IDentification[0]) return false;
    if (!DocumentNameMatches(criteria_.nameText, d)) return false;
    if (CanAccessRecordOwner(d.word46, d.owner, mayAccessOthers) != 1) return false;
    return DocumentContainsText(criteria_.contentText, *document_, Table()) == 1;
}

void DocumentSearch::Fetch(int)
{
    for (int n = 0; n < kDocumentsPerStep; ++n) {
        // While firstRecordPending is set, the first pass tests the record Prepare read, so that
        // step makes at most 15 reads and later ones at most 16.
        if (!firstRecordPending || n > 0) {
            uint32_t length = sizeof(DocumentRecord);
            const int read = GetVariableRecord(rm::kGetNext, kDocumentFile, document_, &length, documentKey_,
                                               documentKeyNumber_, kNoLock, Table());
            if (read != 0) {
                status = read == rm::kStatusEndOfFile ? kStatusDone : read;
                return;
            }
        }
        // Key order is date order, so the first document after the end date ends the scan.
        if (CompareDates(document_->documentDateValue, criteria_.to) > 0) {
            status = kStatusDone;
            return;
        }
        if (CompareDates(document_->documentDateValue, criteria_.from) >= 0 && DocumentPasses())
            CollectEntryByKey(*this, DocumentEntryId(*document_).c_str(), document_->entry.Contact_Number,
                              {criteria_.includeCompanies, criteria_.includeIndividuals, criteria_.includeContacts});
    }
    status = kStatusRunning;
}

void DocumentSearch::EndScan()
{
    LastCombineMode = combineMode;
    RestoreSourceEntries(&source_);
}

std::unique_ptr<EntryListBuilder> MakeDocumentSearch(EntryListWindow* window, const DocumentSearchCriteria& criteria)
{
    return std::make_unique<DocumentSearch>(window, criteria);
}
