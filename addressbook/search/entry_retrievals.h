#pragma once
// The Address Book commands that fetch entries related to the listed ones: the
// exact entry by id and contact number, the contacts of the listed companies and
// individuals, and the companies and individuals of the listed contacts.

#include <string>
#include <vector>

#include "addressbook/list/entry_list_builder.h"
#include "addressbook/search/search_by_command.h"

// Runs at once, without a builder: the entry (id, contact number) joins the list by
// the combine mode and becomes current. 1 when it was found and may be seen, else 0
// (the list then keeps what the combine mode left in it).
int FindEntryByIdAndContact(EntryListWindow* window, const ExactEntryCriteria& criteria);

// One listed row per step: the marked rows, or every row when none is marked.
class EntryRetrieval : public EntryListBuilder {
 public:
    explicit EntryRetrieval(EntryListWindow* window);
    void Prepare() override;
    void Fetch(int stage) override;
    void EndScan() override;

 protected:
    struct Listed {
      std::string id;
      uint16_t contactNumber;
    };
    // Whether the kind works on a listed row of this contact number.
    virtual bool Wanted(uint16_t contactNumber) const = 0;
    // Adds the rows for one listed row; false ends the search.
    virtual bool Retrieve(const Listed& row) = 0;
    bool ReadEntry(const char* id, uint16_t contactNumber, int operation);

    ItemListState source_{};
    std::vector<Listed> rows_;
    size_t next_ = 0;
};

// The company or individual itself and each of its contacts the user may see.
class RetrieveContactsSearch : public EntryRetrieval {
 public:
    using EntryRetrieval::EntryRetrieval;

 private:
    bool Wanted(uint16_t contactNumber) const override { return contactNumber == 0; }
    bool Retrieve(const Listed& row) override;
};

// The company or individual a listed contact belongs to.
class RetrieveParentsSearch : public EntryRetrieval {
 public:
    using EntryRetrieval::EntryRetrieval;

 private:
    bool Wanted(uint16_t contactNumber) const override { return contactNumber != 0; }
    bool Retrieve(const Listed& row) override;
};
