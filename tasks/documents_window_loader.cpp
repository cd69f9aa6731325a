/*
 * Fills the Documents list with the documents of the entry that is current in another list window.
 * BeginEntry decides whether a reload is needed, builds the search key and reads the first record;
 * ReadBatch then takes one record per call, and Take tests and appends it. status_ steers the
 * loading: once it is kLoaderNothingToLoad, ReadBatch does nothing more. The entry, contact and
 * filter of the load are kept in shared DocumentsShown variables, which the list's operations use
 * to judge whether a changed document belongs in the window.
 */
#include "tasks/documents_window_loader.h"

#include <cstring>

#include "addressbook/search/document_search.h"
#include "addressbook/windows/note_rows.h"
#include "core/checked_format.h"
#include "core/collation.h"
#include "core/error_report.h"
#include "core/text_store.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "folders/access.h"
#include "framework/entry_row_head.h"
#include "framework/list_window.h"
#include "framework/window_operations.h"
#include "platform/ui/window_messages.h"

namespace {

constexpr int kNoEntryTitle = 424;
constexpr int kOneContactTitle = 425;
constexpr int kAllContactsTitle = 5954;
constexpr int kSearchAllDatesTitle = 2671;
constexpr int kSearchAllDatesNoTextTitle = 2672;
constexpr int kSearchRangeTitle = 2673;
constexpr int kSearchRangeNoTextTitle = 2674;
constexpr int kRowsNotListed = 33271;
// Flags of a step's event code.
constexpr int kEventContactChanged = 0x2;
constexpr int kEventEntryChangedAll = 0x4;
constexpr int kEventTitleOnly = 0x10;
// The key BeginEntry fills for this number is the entry id, padded with zeros to kEntryIdLength,
// followed by the two-byte contact number.
constexpr int kEntryKey = 1;

std::string ShortDate(const CalendarDate& date) {
  char text[kDateTextSize] = {};
  FormatDateText(text, date.year, date.month, date.day, 0);
  return text;
}

// An id that fills its field has no terminator, so the length is bounded.
std::string EntryIdOf(const DocumentRecord& record) {
  return std::string(record.entry.IDentification, strnlen(record.entry.IDentification, kEntryIdLength));
}

bool MaySeeOwner(const DocumentRecord& record) {
  // One byte more than the field and zero-filled, so a full owner name still ends.
  char owner[kOwnerFieldSize + 1] = {};
  std::memcpy(owner, record.owner, kOwnerFieldSize);
  return CanAccessOwner(kCurrentGroupTable, CurrentUserId, record.word46, owner,
                        SeesOthersPrivateRecords() ? kRightSeesOthersPrivate : 0, SecurityOn) == 1;
}

// A user who sees others' private records skips the entry test; MaySeeOwner is still asked
// separately.
bool MaySeeEntryOf(const DocumentRecord& record) {
  return SeesOthersPrivateRecords() ||
         CanAccessEntry(EntryIdOf(record).c_str(), record.entry.Contact_Number, SecurityOn, 0, CurrentUserId, -1) == 1;
}

}  // namespace

// Applies the type, access and search tests of Take to a single record, with the filter of the
// last load. It does not compare entry or contact: the caller must have done that, as
// RefreshDocumentsWindowRow does.
bool DocumentsWindowLists(const DocumentRecord& record) {
  if (!DocumentTypePasses(DocumentsShownFilter, record.documentType)) return false;
  if (!MaySeeEntryOf(record) || !MaySeeOwner(record)) return false;
  if (DocumentsShownFilter != kDocumentsSearch) return true;
  // A copy is matched because the argument is const; a result of 0 means the record fits the
  // search.
  DocumentRecord searched = record;
  return DocumentMatchesSearchFilter(searched, MainFileTable()) == 0;
}

// The base class gets the addresses of the shared entry id and contact, so what it stores there is
// seen by the whole window.
EntryDocumentsLoader::EntryDocumentsLoader() : ListLoader(DocumentsShownEntryId, &DocumentsShownContact) {
  ClearDocumentsEntryFilter();
}

EntryDocumentsLoader::~EntryDocumentsLoader() {
  // Closes the file only when it is open, since CloseFiles resets opened_ but does not test it.
  if (opened_) CloseFiles();
}

int EntryDocumentsLoader::Restart(HWND list, int filter, bool showAll) {
  // Both values are set before the base restart, so that a load it begins works with the new
  // filter.
  filter_ = filter;
  showAll_ = showAll;
  return ListLoader::Restart(list);
}

void EntryDocumentsLoader::Prepare() { context_.CopyFileTable(); }

int EntryDocumentsLoader::OpenFiles() {
  // Opened in the loader's own context table, while the list's operations read through the main
  // file table.
  status_ = OpenDataFile(kDocumentFile, 0, "", 0, context_.Table(), 0);
  return status_;
}

void EntryDocumentsLoader::CloseFiles() {
  CloseDataFile(kDocumentFile, context_.Table());
  ClearDocumentsEntryFilter();
  status_ = kLoaderNothingToLoad;
  opened_ = 0;
}

int EntryDocumentsLoader::BeginEntry(HWND list, HWND sourceView, int flags) {
  HWND sourceList = GetViewListWindow(sourceView);
  ItemNode** current = GetListWindowCurrentItemRef(sourceList);
  const ItemNode* entry = current ? *current : nullptr;
  const void* data = entry ? static_cast<const void*>(entry->data) : nullptr;
  const auto& objects = GetDocumentsObjectSeams();
  // Without a source row that has an entry id, the list is emptied and the title says so; if the
  // list window itself has no data, nothing is touched.
  if (!data || !RowHasEntryId(data) || !GetListWindowData(list)) {
    if (GetListWindowData(list)) {
      status_ = kLoaderNothingToLoad;
      // Must come before the base call, while the shared id still names the entry whose objects
      // are open.
      if (DocumentsShownEntryId[0] && objects.closeOfEntry) objects.closeOfEntry(DocumentsShownEntryId);
      ListLoader::BeginEntry(list, HWND(), flags);
      ClearDocumentsEntryFilter();
      ShowListWindowEmpty(list);
      SetWindowText(GetParent(list), Text(kNoEntryTitle));
    }
    return status_;
  }
  const RowIdText id = RowEntryId(data);
  const uint16_t contact = RowContactNumber(data);
  // Reloads when forced, when the entry differs, or when the contact differs with Show All off.
  // With Show All on, going from contact 2 to contact 3 of one entry keeps the rows, unless flag
  // 0x2 or 0x4 is set.
  const bool reload = flags == kLoaderForceRestart || ((flags & kEventEntryChangedAll) && showAll_) ||
                      CollateCompare(id, DocumentsShownEntryId) != 0 ||
                      (!showAll_ && contact != DocumentsShownContact) ||
                      (contact != 0 && (flags & kEventContactChanged));
  entryName_ = entry->name;
  if (!reload) {
    // A differing contact gets here only with Show All on: the rows stay valid, and just the shown
    // contact and the title follow.
    if ((flags & kEventTitleOnly) || contact != DocumentsShownContact) {
      DocumentsShownContact = contact;
      titlePending_ = 1;
    }
    return status_;
  }
  // The objects open for the entry shown until now belong to rows about to go.
  if (DocumentsShownEntryId[0] && objects.closeOfEntry) objects.closeOfEntry(DocumentsShownEntryId);
  ListLoader::BeginEntry(list, sourceView, flags);
  list_ = list;
  searchActive_ = false;
  searchText_.clear();
  searchFrom_ = {0, 0, 0};
  // Year 9999 stands for a search without an end date; UpdateTitle tests for it to choose the
  // title.
  searchTo_ = {9999, 12, 31};
  if (filter_ == kDocumentsSearch) {
    char text[kDocumentSearchTextSize] = {};
    searchActive_ = GetDocumentSearchFilter(text, &searchFrom_, &searchTo_) != 0;
    searchText_ = text;
  }
  std::memset(key_, 0, sizeof key_);
  std::memcpy(key_, DocumentsShownEntryId, strnlen(DocumentsShownEntryId, kEntryIdLength));
  // Kept for the time after the load, when RefreshDocumentsWindowRow and DocumentsWindowLists
  // check a single document against them.
  DocumentsShownAllContacts = showAll_;
  DocumentsShownFilter = filter_;
  // With Show All the key starts at contact 0, before the entry's higher contact numbers;
  // otherwise it starts at the shown contact.
  const uint16_t keyContact = showAll_ ? 0 : DocumentsShownContact;
  std::memcpy(key_ + kEntryIdLength, &keyContact, sizeof keyContact);
  keyNumber_ = kEntryKey;
  std::memset(&record_, 0, sizeof record_);
  uint32_t length = sizeof record_;
  // Greater-or-equal finds the first document at or after the key. That may already belong to
  // another entry, which Take notices.
  status_ = GetVariableRecord(rm::kGetGreaterOrEqual, kDocumentFile, &record_, &length, key_, keyNumber_, kNoLock,
                              context_.Table());
  if (status_ != 0) {
    ShowListWindowEmpty(list);
    status_ = kLoaderNothingToLoad;
  }
  firstRead_ = 1;
  titlePending_ = 1;
  firstBatch_ = 1;
  return status_;
}

// Remembers the answer for the last entry and contact. Documents come in key order, so forty of
// one contact cost one access check instead of forty.
bool EntryDocumentsLoader::MaySeeEntry(const DocumentRecord& record) {
  if (SeesOthersPrivateRecords()) return true;
  const std::string id = EntryIdOf(record);
  const uint16_t contact = record.entry.Contact_Number;
  if (seenEntry_ != id || seenContact_ != contact) {
    seenEntry_ = id;
    seenContact_ = contact;
    seenAnswer_ = MaySeeEntryOf(record);
  }
  return seenAnswer_;
}

// Gives false when the loading is over and true when it may go on, even if the record was passed
// over. ReadBatch relies on status_, so both must be set together.
bool EntryDocumentsLoader::Take() {
  // The records are in key order, so the first one of another entry, or of another contact with
  // Show All off, ends the reading.
  if (CollateCompare(EntryIdOf(record_).c_str(), DocumentsShownEntryId) != 0 ||
      (!showAll_ && record_.entry.Contact_Number != DocumentsShownContact)) {
    status_ = kLoaderNothingToLoad;
    return false;
  }
  if (!DocumentTypePasses(filter_, record_.documentType)) return true;
  if (!MaySeeEntry(record_)) return true;
  if (!MaySeeOwner(record_)) return true;
  if (searchActive_ && DocumentMatchesSearchFilter(record_, context_.Table()) != 0) return true;
  // A row that cannot be added stops the load with a message, and the rows listed so far remain.
  if (!AppendDocumentRow(record_)) {
    ShowMessage(kRowsNotListed, 2);
    status_ = kLoaderNothingToLoad;
    return false;
  }
  return true;
}

void EntryDocumentsLoader::ReadBatch(HWND, int) {
  if (status_ != kLoaderReading) return;
  if (firstRead_) {
    // The first record came with the positioning read.
    firstRead_ = 0;
    // Without this branch the next read would step past the first record and it would be missing
    // from the list.
    Take();
    return;
  }
  // Records vary in length; clearing keeps the end of a longer previous one out of a shorter one.
  std::memset(&record_, 0, sizeof record_);
  uint32_t length = sizeof record_;
  const int status = GetVariableRecord(rm::kGetNext, kDocumentFile, &record_, &length, key_, keyNumber_, kNoLock,
                                       context_.Table());
  // The end of the file arrives as a non-zero status too, so it ends the load in the same way as
  // an error.
  if (status != 0) {
    status_ = kLoaderNothingToLoad;
    return;
  }
  Take();
}

// Chooses among titles by three questions: is a search active, does it have an end date, and does
// it have a text. The order of the values must fit the stored text: dates first, then the search
// text, then the entry's name.
void EntryDocumentsLoader::UpdateTitle(HWND list) {
  std::string title;
  const char* name = entryName_.c_str();
  if (searchActive_ && searchTo_.year == 9999) {
    title = searchText_.empty() ? FormatText(Text(kSearchAllDatesNoTextTitle), name)
                                : FormatText(Text(kSearchAllDatesTitle), searchText_.c_str(), name);
  } else if (searchActive_) {
    const std::string from = ShortDate(searchFrom_);
    const std::string to = ShortDate(searchTo_);
    title = searchText_.empty()
                ? FormatText(Text(kSearchRangeNoTextTitle), from.c_str(), to.c_str(), name)
                : FormatText(Text(kSearchRangeTitle), from.c_str(), to.c_str(), searchText_.c_str(), name);
  } else {
    title = FormatText(Text(showAll_ ? kAllContactsTitle : kOneContactTitle), name);
  }
  SetWindowText(GetParent(list), title);
}

// Compares document numbers against the rows the window already holds, such as one ReplaceRow put
// in. A node without data, or a list without window data, counts as not listed.
int EntryDocumentsLoader::IsAlreadyListed(ItemNode* node) {
  ListWindowData* window = GetListWindowData(list_);
  if (!window || !node->data) return 0;
  const int32_t number = static_cast<const DocumentRow*>(node->data)->number;
  for (ItemNode* listed = window->list.head; listed; listed = listed->next)
    if (listed->data && static_cast<const DocumentRow*>(listed->data)->number == number) return 1;
  return 0;
}
