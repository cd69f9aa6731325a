#pragma once
// What the Address Book list code needs of the list window it fills: the rows
// shown, the current row, the page size, the view and title updates, and the
// column headings and widths. The framework's list window fills it for the
// Address Book, Contacts and Related Entries windows; tests give their own.

#include <cstdint>
#include <string>

#include "framework/item_list.h"

class EntryListWindow {
 public:
    virtual ~EntryListWindow() = default;

    // False once the window is destroyed: builders then stop touching it.
    virtual bool IsAlive() const { return true; }
    // The rows shown, stored here while another list is current.
    virtual ItemListState& List() = 0;
    virtual ItemNode* CurrentRow() const = 0;
    virtual void SetCurrentRow(ItemNode* row) = 0;
    // Lets go at once of every row the window holds (its current row, its place
    // and any other row it remembers), before those rows are freed: a repaint
    // asked for later would come after a paint of freed rows.
    virtual void ForgetRows() { SetCurrentRow(nullptr); }
    // Rows one page shows (0 before the window knows its size).
    virtual int PageRows() const { return 0; }

    // The view put on a row (and repainted), the top row moved, the changed part
    // repainted, the header told to refresh (0 all, 1 the counts).
    virtual void ResetView(ItemNode* row) {}
    virtual void ResetTop(ItemNode* row) {}
    virtual void Update() {}
    virtual void RefreshHeader(int what) {}
    // The parent view's title (progress dots, "Sorting..."; empty clears it) and
    // the title with its counts.
    virtual void SetTitle(const std::string& title) {}
    virtual void UpdateCountsTitle() {}
    // Message 1030 to the parent view: the current entry changed.
    virtual void NotifyCurrentEntryChanged() {}
    // The same, for an entry whose records were rewritten where it stands: the
    // windows that follow it reload even though it is still the current entry.
    virtual void NotifyCurrentEntryEdited() {}
    virtual bool ParentIsCurrentEntryView() const { return false; }
    virtual bool ParentIsActiveView() const { return true; }

    // Columns: count, one column's heading, width in characters and flags, the
    // width now shown (in characters) and heading, lines per row.
    virtual void SetColumnCount(int count) {}
    virtual void DefineColumn(int index, const std::string& heading, int widthChars,
                              uint32_t colour, uint32_t flags) {}
    virtual int ColumnWidthChars(int index) const { return 0; }
    virtual std::string ColumnHeading(int index) const { return {}; }
    virtual int LinesPerRow() const { return 1; }
    virtual void SetLinesPerRow(int lines) {}
};
