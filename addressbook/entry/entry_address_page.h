#pragma once
// The address page of the entry editor: names, company, address, phones, entry id
// and owner, one change bit per field in the changed-field mask; the owner list
// and the rules for changing an entry's owner; a new entry's kind settled from
// the names entered (dialog 125 asks when both a last name and a company were
// entered).

#include <cstdint>
#include <string>
#include <vector>

#include "addressbook/entry/entry_editor.h"

// One text control of the page and the EntryRecord field behind it. Every field is
// read back up to its stored width (width - 1 characters), or its own limit.
struct AddressPageField {
    int control;
    int offset;
    int width;
    int limit;  // characters
    int bit;    // -1: no change bit
};
// In window order; control 116 is the name field (offset 52) of a company.
const std::vector<AddressPageField>& AddressPageFields();
inline constexpr int kEntryIdControl = 148;
inline constexpr int kOwnerListControl = 152;
inline constexpr int kEntryTypeDialog = 125;
inline constexpr uint8_t kGroupOwnerLead = 0xE2;

// What the owner rules decide for the choice made in the owner list.
struct OwnerRuleInput {
    bool adding = false;
    bool globalEdit = false;
    char kind = '2';
    bool lastNameEmpty = false;
    std::string oldOwner;
    int oldPrivate = 0;
    std::string currentUser;
    bool publicChoice = false;       // text 6054, or nothing chosen
    bool currentUserChoice = false;  // the current user's id
    std::string memberGroup;         // the group key of a chosen group of the user's
    bool ownerChoiceInUse = false;
    bool hasEntryId = true;
};
struct OwnerDecision {
    bool change = false;
    std::string owner;
    int privateFlag = 0;
    // 0, or the text of the OK/Cancel question to ask before the change (34602, 34603).
    int confirmText = 0;
    bool privateChanged = false;
};
OwnerDecision DecideOwnerChange(const OwnerRuleInput& in);

// The owner list of the entry in EntryBuffer: the texts in order, the one to
// select (-1 none), and whether the owner may not be changed.
struct OwnerList {
    std::vector<std::string> texts;
    int selected = -1;
    bool ownerFixed = false;
};
OwnerList BuildOwnerList(EntryEditorContext& context);

// Settles a new entry's kind from the names entered (EntryBuffer): 0 accepted,
// else the text refused with (asks dialog 125 when both names were entered and no
// type was requested; -1 when it was cancelled).
int SettleNewEntryType(HWND parent, int requestedType);

// Dialog 125: 1 makes EntryBuffer a contact of the company, 2 an individual; 0
// when cancelled.
int ChooseNewEntryType(HWND parent);
