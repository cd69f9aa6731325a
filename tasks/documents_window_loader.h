#pragma once
// The loader of the Documents window: it follows the current Address Book entry
// and reads that entry's documents (key 1 of the documents file: entry id and
// contact number) one record per idle step, keeping those of the window's filter
// that the user may see. With Show All on it lists the documents of the entry and
// of every contact of it; with it off only those of the entry or contact selected.

#include <cstdint>
#include <string>

#include "data/document_records.h"
#include "data/record_context.h"
#include "framework/list_loader.h"
#include "tasks/documents_window_rows.h"

// Whether the user may see a document of the entry the window shows, and its
// filter lets it in: what the loader's reading asks of each record, so that a
// row put into the open list is one the next reading lists too.
bool DocumentsWindowLists(const DocumentRecord& record);

class EntryDocumentsLoader : public ListLoader {
 public:
  EntryDocumentsLoader();
  ~EntryDocumentsLoader() override;

  // Keeps the filter and Show All and lists the current entry again.
  int Restart(HWND list, int filter, bool showAll);
  using ListLoader::Restart;
  int BeginEntry(HWND list, HWND sourceView, int flags) override;

  int GetFilter() const { return filter_; }
  bool GetShowAll() const { return showAll_; }

 protected:
  void Prepare() override;
  int OpenFiles() override;
  void CloseFiles() override;
  void ReadBatch(HWND list, int flag) override;
  void UpdateTitle(HWND list) override;
  int IsAlreadyListed(ItemNode* node) override;

 private:
  bool MaySeeEntry(const DocumentRecord& record);
  // Takes the record just read: false when reading ends here.
  bool Take();

  RecordContext context_;
  HWND list_;
  DocumentRecord record_{};
  char key_[kDocumentKeySize] = {};
  int keyNumber_ = 3;
  int filter_ = kDocumentsAll;
  bool showAll_ = true;
  bool searchActive_ = false;
  std::string searchText_;
  CalendarDate searchFrom_{0, 0, 0};
  CalendarDate searchTo_{9999, 12, 31};
  std::string entryName_;
  std::string seenEntry_;
  uint16_t seenContact_ = 0;
  bool seenAnswer_ = false;
};
