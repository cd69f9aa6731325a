#pragma once
// The loader of the notes pane: it follows the current Address Book entry and
// reads that entry's notes newest first, one extended get per idle step, keeping those
// of the filter's date range (and, with Show History off, only the manual ones)
// that the user may see. With Show All on it lists the notes of the entry and of
// every contact of it; with it off only those of the entry or contact selected.

#include <cstdint>
#include <functional>
#include <string>

#include "addressbook/windows/note_rows.h"
#include "data/extended_get.h"
#include "data/record_context.h"
#include "framework/list_loader.h"

// What the pane shows: the entry id and contact number, which other code (the
// history notes, AddNoteToNotesPane) compares with the entry of a note it wrote.
// An empty id with contact number 60000 means none.
extern char NotesShownEntryId[kEntryIdLength + 1];
extern std::uint16_t NotesShownContact;
inline constexpr std::uint16_t kNoShownContact = 60000;
void ClearNotesShownEntry();

// What the Notes window shows of a notes search: its date range, note type
// (110 any, 111 to 115 the types 1 to 5) and text (filter 5).
struct NotesWindowSearch {
    CalendarDate start{0, 0, 0};
    CalendarDate end{9999, 12, 31};
    int noteType = 110;
    std::string text;
};
// The running notes search, filled by the search library; false when none.
void SetNoteSearchSource(std::function<bool(NotesWindowSearch*)> source);
bool GetNoteSearch(NotesWindowSearch* search);

// An empty search text is found in every note; otherwise the text is looked for
// at every place of the note under the collating sequence.
bool NoteTextContains(const char* note, const char* search);

class EntryNotesLoader : public ListLoader {
public:
    EntryNotesLoader();
    ~EntryNotesLoader() override;

    // Keeps the filter and the two choices and lists the current entry again.
    int Restart(HWND list, int filter, bool showAll, bool showHistory);
    using ListLoader::Restart;
    int BeginEntry(HWND list, HWND sourceView, int flags) override;

    int GetFilter() const { return filter_; }
    bool GetShowAll() const { return showAll_; }
    bool GetShowHistory() const { return showHistory_; }
    const NoteDateRange& GetRange() const { return range_; }

protected:
    void Prepare() override;
    int OpenFiles() override;
    void CloseFiles() override;
    void ReadBatch(HWND list, int flag) override;
    void UpdateTitle(HWND list) override;
    int IsAlreadyListed(ItemNode* node) override;

private:
    // 0 listed, 1 outside the date range, 2 the search text is not in it, 3 of
    // another kind.
    int Classify(const NoteRecord& note) const;
    bool MaySeeEntry(const NoteRecord& note);
    // Takes the record just read: false when reading ends here.
    bool Take(uint32_t position);
    void MakeFilter();

    RecordContext context_;
    HWND list_;
    NoteRecord note_{};
    char key_[kNoteKeySize] = {};
    int keyNumber_ = 3;
    // The entry's notes, read backwards a batch at a time by the record manager.
    ExtendedGetFilter* batchFilter_ = nullptr;
    bool ended_ = false;
    int filter_ = kNotesAll;
    bool showAll_ = true;
    bool showHistory_ = true;
    NoteDateRange range_{};
    bool searchActive_ = false;
    std::string searchText_;
    int searchType_ = 110;
    std::string entryName_;
    // The entry whose visibility was last asked, and the answer.
    std::string seenEntry_;
    std::uint16_t seenContact_ = 0;
    bool seenAnswer_ = false;
};
