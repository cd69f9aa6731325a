#pragma once
// The people who fill a strategy's roles for one opportunity (kind-13 links of
// file 26: role id and a contact stamp that stays with the contact when its
// entry is replaced) and the screens that manage them: the role contacts
// (screen 347) and the chooser of Address Book contacts (screen 310). When a
// contact changes, the open tasks of the step activities it carries follow it.
// The opportunity is the caller's (CurrentOpportunity); files: those of
// OpenStepSummaryFiles.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/opportunity_records.h"
#include "platform/ui/window_handle.h"

inline constexpr int kRoleContactsScreen = 347;
inline constexpr int kContactChooserScreen = 310;

struct RoleContact {
    int32_t role = 0;
    int32_t stamp = 0;
    std::string entryId;
    uint16_t contact = 0;
    std::string name, entryText, companyLine;
    std::string comment;
    bool hidden = false;  // the user may not see the entry: listed without its name
};

// The role's contacts whose entries exist, in key order.
std::vector<RoleContact> LoadRoleContacts(const OpportunityRecord& opportunity, int32_t role);
// Whether the entry is a contact of the role already.
bool RoleHasContact(const OpportunityRecord& opportunity, int32_t role, const std::string& entryId, uint16_t contact);
// The operations refuse (-1) without the change right or on a closed opportunity.
// Adds the entry with a new stamp (never 0 or -1): 0 and *stamp, else a status.
int AddRoleContact(const OpportunityRecord& opportunity, int32_t role, const std::string& entryId, uint16_t contact,
                   int32_t* stamp);
// Puts another entry in the contact's place: stamp and comment stay; the open
// tasks follow. 0 when done.
int ReplaceRoleContact(const OpportunityRecord& opportunity, int32_t role, int32_t stamp, const std::string& entryId,
                       uint16_t contact);
// Removes the contact; its open tasks go to the opportunity's company. 0 when done.
int RemoveRoleContact(const OpportunityRecord& opportunity, int32_t role, int32_t stamp);
// Stores the comment when it changed: 1 when written, 0 unchanged, -1 failed.
int SaveRoleContactComment(const OpportunityRecord& opportunity, int32_t role, int32_t stamp,
                           const std::string& comment);
// The open tasks of the activities the contact carries take its entry (the
// company's when the contact is gone). 1.
int ReassignRoleTasks(const OpportunityRecord& opportunity, int32_t role, int32_t stamp);
// The task of an activity, when open, takes the entry: 1 written or done, 0 missing or failed.
int UpdateTaskContact(const OpportunityRecord& opportunity, int32_t step, int32_t activity, const std::string& entryId,
                      uint16_t contact);
// The company's contacts (contact numbers 1 to 59,999) the user may see and the
// role does not have yet.
std::vector<RoleContact> ListCompanyContacts(const OpportunityRecord& opportunity, int32_t role);

// People whose name begins with `name` (contacts and individuals the user may
// see, not yet in the role). `cancelled` is asked after every row found and ends
// the search with what was found when it answers true.
std::vector<RoleContact> ListContactsByName(const OpportunityRecord& opportunity, int32_t role, const std::string& name,
                                            const std::function<bool(int found)>& cancelled);

// Screen 347 for the role: 1 when something was stored, else 0; -1 when it could
// not be made. *command a contact action chosen (0 none).
int RunRoleContactsDialog(HWND owner, int32_t role, int32_t* command);
// Screen 310: 1 with the chosen entry, else 0; -1 when it could not be made.
int RunContactChooser(HWND owner, int32_t role, std::string* entryId, uint16_t* contact);
