#pragma once
// Related entries: two Address Book entries (companies, individuals or contacts)
// are related by one link record of file 26 (kind 14), stored from the entry the
// other was dropped on (the target) to the dropped one (the related entry). The
// relation is listed from both of its ends.
//
// Entry ids are compared by one rule everywhere here (the collation, within the
// id's 24 characters), the rule the loaders use to tell entries apart.

#include <cstdint>
#include <string>

#include "data/entry_record.h"
#include "data/opportunity_records.h"
#include "data/record_context.h"
#include "framework/list_loader.h"

inline constexpr std::uint16_t kRelationshipLinkKind = 14;
inline constexpr int kRelatedDescriptionLength = 253;
// Offsets of the link's fields beyond those the record type names.
inline constexpr int kLinkRelatedIdOffset = 44;
inline constexpr int kLinkRelatedContactOffset = 68;
inline constexpr int kLinkCreatorOffset = 96;

// Messages of the link operations.
inline constexpr int kMessageLinkEntryMissing = 33526;
inline constexpr int kMessageLinkToItself = 33527;
inline constexpr int kMessageAlreadyLinked = 33528;
inline constexpr int kMessageNotLinked = 33529;
inline constexpr int kMessageUnlinkFailed = 33530;
inline constexpr int kMessageLinkDefaultEntry = 33531;
// Titles of the Related Entries list: no entry, and the entry's name (one %s).
inline constexpr int kTextNoRelatedEntries = 6117;
inline constexpr int kTextRelatedEntriesOf = 6118;

struct LinkId {
    std::uint32_t stamp = 0;
    std::uint32_t zero = 0;
    bool operator==(const LinkId&) const = default;
};

// The fields of a link record that are not plain members of its type.
std::string LinkRelatedId(const OpportunityLinkRecord& link);
std::uint16_t LinkRelatedContact(const OpportunityLinkRecord& link);
std::string LinkCreator(const OpportunityLinkRecord& link);

// Whether two stored entry ids name the same entry.
bool SameEntryId(const char* a, const char* b);

enum class LinkResult { kLinked, kEntryMissing, kToItself, kDefaultEntry, kAlreadyLinked, kNotStored };
// Relates the related entry to the target: one new link, from the target. Each
// refusal shows its message. File 26 and file 1 open in the main table.
LinkResult LinkEntries(const char* relatedId, std::uint16_t relatedContact, const char* targetId,
                       std::uint16_t targetContact, LinkId* made = nullptr);
// True when the entry has a link to the related entry (its id in *link).
bool AreEntriesLinked(const char* relatedId, std::uint16_t relatedContact, const char* entryId,
                      std::uint16_t entryContact, LinkId* link);
// Deletes the entry's link to the related entry: true when it was deleted.
bool UnlinkEntries(const char* relatedId, std::uint16_t relatedContact, const char* entryId,
                   std::uint16_t entryContact);
// The entry whose related entries the list shows, as its loader last began it
// (not the current entry, which the Related Entries window takes over while it
// is active): false when no loader began that list.
bool GetRelatedListShownEntry(HWND list, std::string* id, std::uint16_t* contact);
// Reads the entry's link to the related entry (with a lock when asked): 0 or the
// record manager's status.
int ReadEntryLink(const char* entryId, std::uint16_t entryContact, const LinkId& link, OpportunityLinkRecord* into,
                  bool lock);

// The link's description, as the properties dialog shows it.
std::string LinkDescription(const OpportunityLinkRecord& link);
// Stores a new description of the link, cut to its 253 characters; an unchanged
// one is not written. 0, or the record manager's status.
int WriteLinkDescription(const char* entryId, std::uint16_t entryContact, const LinkId& link,
                         const std::string& description);

// The view whose current entry the related entries are listed for: the
// current-entry view, but the main list's while the Related Entries view holds
// that role itself (it would otherwise follow its own rows).
HWND RelatedEntriesSource();

// Lists the entries related to the current entry: one row per link from or to
// it whose other entry exists and is visible to the user.
class RelatedEntriesLoader : public ListLoader {
 public:
    RelatedEntriesLoader();
    ~RelatedEntriesLoader() override;

    int BeginEntry(HWND list, HWND sourceView, int flags) override;
    HWND GetSourceView() override { return RelatedEntriesSource(); }
    const char* ShownEntryId() const { return shownId_; }
    std::uint16_t ShownContact() const { return shownContact_; }

 protected:
    void Prepare() override {}
    int OpenFiles() override;
    void CloseFiles() override;
    void ReadBatch(HWND list, int flag) override;
    void UpdateTitle(HWND list) override;
    int IsAlreadyListed(ItemNode* node) override;

 private:
    int ReadFirstLink();
    int ReadNextLink();
    // The walk over the links stored from other entries to the shown one.
    int FirstLinkToEntry();
    int NextLinkToEntry(int status);
    bool ReadRelatedEntry();

    char shownId_[kEntryIdLength + 1] = {};
    std::uint16_t shownContact_ = 0;
    RecordContext context_;
    OpportunityLinkRecord link_{};
    EntryRecord entry_{};
    char linkKey_[256] = {};
    int linkStatus_ = 0;
    bool firstPending_ = false;
    bool scanning_ = false;
};
