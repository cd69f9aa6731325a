#pragma once
// The document search: the entries that own a document dated in a range, whose
// name matches a pattern and whose contents hold a text. Like the note search it
// leaves its criteria behind in the documents search filter, through which the
// Documents window shows only the documents that matched. Document heads are
// read one per step; the contents only when a contents text was given.

#include <cstdint>
#include <memory>

#include "addressbook/list/entry_list_builder.h"
#include "core/date_time.h"
#include "data/document_records.h"

inline constexpr int kCommandSearchDocuments = 10303;
inline constexpr int kDocumentSearchTextSize = 40;

inline constexpr int kDocumentsWindowKind = 4;
inline constexpr int kDocumentsFilterOn = 4;
inline constexpr int kDocumentsFilterOff = 3;

struct DocumentSearchCriteria {
  int32_t includeIndividuals = 1;  // type '2'
  int32_t includeCompanies = 1;    // type '1'
  int32_t includeContacts = 1;     // type '3'
  int32_t combineMode = kCombineReplace;
  int32_t reserved = 0;
  int32_t allDates = 0;
  CalendarDate from{0, 0, 0};      // parts left 0 are today's
  CalendarDate to{0, 0, 0};
  char nameText[kDocumentSearchTextSize] = {};     // a pattern ("*report"); empty = any
  char contentText[kDocumentSearchTextSize] = {};  // empty = any
};

struct DocumentSearchFilter {
  CalendarDate from;
  CalendarDate to;
  int32_t off;
  char nameText[kDocumentSearchTextSize];
  char contentText[kDocumentSearchTextSize];
};
static_assert(sizeof(DocumentSearchFilter) == 108);

// The name test of the search and of the filter alike: the pattern of the
// Address Book searches (a prefix, or wildcards over the whole name).
bool DocumentNameMatches(const char* pattern, const DocumentRecord& document);
// 1 when the text is empty or the document's contents (read in chunks through
// the table; the document is the table's current record) hold it.
int DocumentContainsText(const char* text, DocumentRecord& document, FileTable& table);

// 0 when the document matches the filter; 1 dated outside the range, 3 its name
// does not match, 2 its contents do not hold the text (tested in that order).
// 0 when there is no filter.
int DocumentMatchesSearchFilter(DocumentRecord& document, FileTable& table);
// Copies what is given room for (text: kDocumentSearchTextSize bytes, the
// contents text); 1 when the filter exists and is on.
int GetDocumentSearchFilter(char* text, CalendarDate* from, CalendarDate* to);
int IsDocumentSearchActive();
void ToggleDocumentSearchFilter(int apply);
void SetDocumentSearchFilterOn(int off, int apply);
void SwitchOffDocumentSearchFilter();
void FreeDocumentSearchFilter();

class DocumentSearch : public EntryListBuilder {
 public:
    DocumentSearch(EntryListWindow* window, const DocumentSearchCriteria& criteria);
    ~DocumentSearch() override;
    void Prepare() override;
    void Fetch(int stage) override;
    void EndScan() override;

 private:
    bool DocumentPasses();

    DocumentSearchCriteria criteria_;
    ItemListState source_{};
    DocumentRecord* document_;
    uint8_t documentKey_[256] = {};
    int documentKeyNumber_ = 2;
};

// The search from its criteria, not yet run (the caller stores it as
// CurrentSearch and calls Run(0)).
std::unique_ptr<EntryListBuilder> MakeDocumentSearch(EntryListWindow* window, const DocumentSearchCriteria& criteria);
