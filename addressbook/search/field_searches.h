#pragma once
// Searches of the Address Book on one field of the entry: the company, the address
// fields (city, state or province, postal code, address lines 1 to 4, country), the
// four phones by the digits of their end, the first name, the position and the
// owner. Both kinds read a FieldSearchCriteria; the criteria dialogs and the
// "SearchBy(...)" reader fill it, the list window's command runner starts the
// search with MakeFieldSearch.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "addressbook/search/entry_searches.h"

// Commands of the field searches.
inline constexpr int kCommandSearchCompany = 10101;
inline constexpr int kCommandSearchCity = 10102;
inline constexpr int kCommandSearchState = 10103;
inline constexpr int kCommandSearchPostalCode = 10104;
inline constexpr int kCommandSearchPhone1 = 10107;
inline constexpr int kCommandSearchFirstName = 10108;
inline constexpr int kCommandSearchPosition = 10109;
inline constexpr int kCommandSearchAddress1 = 10110;
inline constexpr int kCommandSearchAddress2 = 10111;
inline constexpr int kCommandSearchCountry = 10112;
inline constexpr int kCommandSearchAnyPhone = 10113;
inline constexpr int kCommandSearchPhone2 = 10114;
inline constexpr int kCommandSearchPhone3 = 10115;
inline constexpr int kCommandSearchPhone4 = 10116;
inline constexpr int kCommandSearchAddress3 = 10121;
inline constexpr int kCommandSearchAddress4 = 10122;
inline constexpr int kCommandSearchOwner = 10400;

inline constexpr int kFieldSearchSize = 40;
inline constexpr int kPostalCodeSearchSize = 20;
inline constexpr int kPhoneSearchSize = 22;

// Texts of the owner search: the label of shared (public) entries, the warning
// when one bound of an owner range names a group and the other does not, and the
// owner text that asks for entries of deleted groups.
inline constexpr int kTextSharedOwner = 6054;
inline constexpr int kTextMixedOwnerRange = 6055;
inline constexpr int kTextDeletedOwner = 10010;

// The search reads `text`; it splits it into `from` and `to` itself.
struct FieldSearchCriteria {
  int32_t includeIndividuals = 1;  // type '2'
  int32_t includeCompanies = 1;    // type '1'
  int32_t includeContacts = 0;     // type '3'
  int32_t combineMode = kCombineReplace;
  char from[kFieldSearchSize] = {};
  char to[kFieldSearchSize] = {};
  char text[84] = {};              // as entered: "from..to" or a pattern
};

// Which of the two kinds serves a command, or neither.
bool IsAddressFieldCommand(int command);
bool IsEntryFieldCommand(int command);
inline bool IsFieldSearchCommand(int command)
{
  return IsAddressFieldCommand(command) || IsEntryFieldCommand(command);
}
// The length a bound of the command's text is cut to (less one for the end):
// 20 for the postal code, 22 for the phones, 40 otherwise.
int FieldSearchTextSize(int command);
// The criteria dialog of the command: 148 company, 139 city, 140 state, 141 postal
// code, 149 the others; 0 for a command that is not a field search.
int FieldSearchDialogId(int command);


// The search for a field command, not yet run; null for another command. The
// caller stores it as CurrentSearch and calls Run(0).
std::unique_ptr<EntryListBuilder> MakeFieldSearch(EntryListWindow* window, int command,
                                                  const FieldSearchCriteria& criteria);

// Company and address fields. Contacts use the address of their company or
// individual (or of one of its alternate addresses), so the scan finds the record
// that owns the address and lists it with the contacts that use that address.
// Without a wildcard the company search has two phases: individuals by their
// company field on the company-of-individual key, then companies by name on the
// name key.
class AddressFieldSearch : public KeyedEntrySearch {
 public:
    AddressFieldSearch(EntryListWindow* window, int command, const FieldSearchCriteria& criteria);
    ~AddressFieldSearch() override;
    void Prepare() override;
    void Fetch(int stage) override;
    void EndScan() override;
    void ColumnsChanged() override;

    int phaseOneStatus = 0;
    int phaseTwoStatus = 0;

 private:
    int Accept() const override;
    // Where the searched field stands in the record (the company name of a
    // company where the company search tests names).
    const char* SearchedField(const EntryRecord& entry) const;
    bool IncludedKind(char kind) const;
    // The columns' fields, the searched field and what the pattern scan's rows need.
    void DefineExtract();
    // Reads file 1 by key 0 through the search's second context, which leaves the
    // scan's position alone.
    bool ReadEntry(const char* id, uint16_t contactNumber, int operation, EntryRecord& out);
    // The buffered record read whole into matched_; an alternate address takes its
    // main entry's owner, private flag and names. false when it cannot be read.
    bool MatchedAddressOwner();
    // Reads the alternate address (id, number) whole into matched_ with its main
    // entry's owner, private flag and names.
    bool LoadAlternateAddress(const char* id, uint16_t number);
    // false when a row could not be built (the search ends). withContacts: the
    // contacts using the matched address are read by key after the entry.
    bool AddEntryWithContacts(bool withContacts);
    bool AddRecord(const EntryRecord& entry);
    // Whether the record is listed with the entry matched on the address
    // `addressSource` (0 its own address, else the alternate's contact number).
    bool UsesMatchedAddress(const EntryRecord& entry, uint16_t addressSource) const;
    bool UsesMatchedAddress(const char* kind, uint16_t listRowWord, uint16_t addressSource) const;
    // The pattern scan with contacts: a matched company or individual is listed
    // from the scan itself, and its contacts once the scan is over.
    void NoteMatch();
    // false when a row could not be built.
    bool NoteScannedContact();
    void StartMatchedContacts();
    // false when a row could not be built.
    bool MatchedContactsStep();
    void StartCompanyPhase();
    void TakeParkedCompanies();
    void CompanyPhaseStep(int stage);
    bool AddCompanyWithContacts();

    int command_;
    FieldSearchCriteria criteria_;
    size_t fieldOffset_ = 0;
    int fieldLength_ = kFieldSearchSize;
    int testCompanyNames_ = 0;
    bool companyPending_ = false;
    bool copyAddress_ = true;
    EntryRecord* matched_ = nullptr;
    // A contact met by the pattern scan; its entry may be matched before or after it.
    struct ScannedContact {
        std::string id;
        uint16_t number = 0;
        uint16_t addressSource = 0;  // the listRowWord
        char ownerKind = 0;          // RecType[1]
        bool takenInScan = false;    // for its entry's own address
    };
    // A contact to take, with the address of the match it is taken for.
    struct ContactTake {
        size_t contact = 0;
        uint16_t addressSource = 0;
    };
    bool deferContacts_ = false;
    bool contactsPhase_ = false;
    int scanStatus_ = 0;
    // Per entry id, the addresses it matched on, in the order the scan met them.
    std::unordered_map<std::string, std::vector<uint16_t>> matchedSources_;
    std::vector<ScannedContact> scannedContacts_;
    // The entry whose contacts the scan may meet next, matched_ holding it.
    std::string followedOwner_;
    std::vector<ContactTake> takes_;
    size_t takeCursor_ = 0;
    // The entry and address matched_ holds in the contacts phase.
    std::string loadedId_;
    int loadedSource_ = -1;
    RecordContext lookup_;
    bool lookupOpen_ = false;
};

// Phones (one, or any of the four), first name, position and owner.
class EntryFieldSearch : public KeyedEntrySearch {
 public:
    EntryFieldSearch(EntryListWindow* window, int command, const FieldSearchCriteria& criteria);
    ~EntryFieldSearch() override;
    void Prepare() override;
    void Fetch(int stage) override;
    void EndScan() override;

    int typedPhones = 0;
    int ownerAny = 0;
    int sharedOwnerOnly = 0;
    int deletedGroupsOnly = 0;
    int ownGroupsOnly = 0;

 private:
    int Accept() const override;
    bool FieldMatches(const EntryRecord& entry) const;
    bool OwnerAccess(const EntryRecord& entry) const;
    // false after the warning of a range from a group to a user.
    bool PrepareOwner();

    int command_;
    FieldSearchCriteria criteria_;
    size_t fieldOffset_ = 0;
    int fieldLength_ = kFieldSearchSize;
    bool groupsSelected_ = false;
    std::vector<std::string> selectedGroups_;  // owner keys of the selected groups
};
