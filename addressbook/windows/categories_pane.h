#pragma once
// The Categories pane: the list of one entry's user-defined field values (field
// name, value) in the Categories window, and its idle-time loader. There is one
// pane at a time; the entry it shows is FieldValuesPaneEntry.

#include <cstdint>

#include "addressbook/windows/field_value_rows.h"
#include "data/extended_get.h"
#include "data/field_values.h"
#include "data/record_context.h"
#include "framework/list_loader.h"
#include "framework/list_window.h"
#include "platform/ui/window_handle.h"

// The entry the pane shows: an empty id and contact 60000 while it shows none.
struct PaneEntryKey {
    char id[kEntryIdLength + 1];
    std::uint16_t contact;
};
extern PaneEntryKey FieldValuesPaneEntry;
void ClearFieldValuesPaneEntry();

inline constexpr int kFieldValuesPaneId = 10051;
inline constexpr int kTextNoEntryTitle = 212;
inline constexpr int kTextEntryValuesTitle = 219;
inline constexpr int kTextFieldNameHeading = 1949;
inline constexpr int kTextValueHeading = 1950;
inline constexpr int kTextPaneEventNotHandled = 33246;

// Rights the pane reads (the Categories word and the one after it).
inline constexpr unsigned kCategoriesAddRight = 0x2;
inline constexpr unsigned kCategoriesChangeRight = 0x4;
inline constexpr unsigned kCategoriesDeleteRight = 0x8;
inline constexpr unsigned kThirdWordAddRight = 0x1;
unsigned CategoriesRightsWord();
unsigned ThirdRightsWord();

// The pane in `view` (made from the current item list, which it empties first),
// or null.
HWND CreateFieldValuesPane(HWND view);
// The pane of the open Categories window, null when none is open.
HWND GetFieldValuesPane();

// Painter, event procedure and row grouping of the pane.
void PaintFieldValueRow(HWND list, ItemNode* node, int xOffset, int y, HDC dc, int charWidth, int height,
                        int lineHeight, const ListColumn* columns, int row);
int FieldValuesPaneEvent(int code, ItemNode** current, HWND list, std::intptr_t arg1, std::intptr_t arg2,
                         void* further);
int FieldValueRowGrouping(std::intptr_t nodeOrDelta, ItemNode* current, int phase);

// The pane title: text 219 with the entry's name, or text 212 without an entry.
void SetFieldValuesPaneTitle(HWND list, const char* entryName);

// Reloads the pane at once for the source view's current entry (force code 0xFFFF
// reloads the same entry); the filter is not applied. The last record status.
int ReloadFieldValuesPane(HWND list, HWND sourceView, int code);

// Reads the rows of one entry in idle time, a few records per step, through a
// record context of its own so that the shared record buffers stay untouched.
class EntryCategoriesLoader : public ListLoader {
public:
    EntryCategoriesLoader();
    ~EntryCategoriesLoader() override;

    // Stores the filter, then restarts the listing of the current entry.
    int Restart(HWND list, int filter);
    using ListLoader::Restart;
    int BeginEntry(HWND list, HWND sourceView, int flags) override;
    int GetFilter() const { return filter_; }
    // The filter the next listing applies.
    void SetFilter(int filter) { filter_ = filter; }

protected:
    void Prepare() override {}
    int OpenFiles() override;
    void CloseFiles() override;
    void ReadBatch(HWND list, int flag) override;
    void UpdateTitle(HWND list) override;
    int IsAlreadyListed(ItemNode* node) override;

private:
    RecordContext context_;
    FieldValueRecord record_{};
    char key_[kFieldValueKeySize] = {};
    int filter_ = kFilterAll;
    int firstRecord_ = 0;
    // The entry's records come a batch per call of the record manager.
    ExtendedGetFilter* batchFilter_ = nullptr;
    bool batchEnded_ = false;  // the last extended get answered 9
};

// Records read per idle step.
inline constexpr int kCategoriesRecordsPerStep = 5;
