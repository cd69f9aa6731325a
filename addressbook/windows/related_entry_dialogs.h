#pragma once
// The dialogs of related entries: the Related Entry Properties dialog (459), which
// shows one link and lets the user describe it, and the two drop dialogs that
// ask what a row dropped on an Address Book row should do (468 from the Contacts
// list, 460 from the other entry lists). The drop dialogs only collect the
// choice; their callers carry it out.

#include <cstdint>
#include <string>

#include "platform/ui/dialog.h"

inline constexpr int kRelatedEntryPropertiesDialog = 459;
inline constexpr int kAddressBookDropDialog = 468;
inline constexpr int kEntryDropDialog = 460;
// Captions of the details button: the details are hidden, and shown.
inline constexpr int kTextShowLinkDetails = 36000;
inline constexpr int kTextHideLinkDetails = 36001;

// The two entries of a link: the related entry (the one dragged) and the entry
// it is related to (the drop target, whose link record it is).
struct LinkedEntries {
    std::string relatedId;
    std::uint16_t relatedContact = 0;
    std::string entryId;
    std::uint16_t entryContact = 0;
};

class RelatedEntryPropertiesDialog : public CDialog {
 public:
    explicit RelatedEntryPropertiesDialog(QWidget* parent = nullptr);

    std::string relatedName;
    std::string entryName;
    std::string description;
    std::string created;
    std::string createdTime;
    std::string creator;
    bool readOnly = false;

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool DetailsShown() const { return detailsShown_; }

 private:
    void ToggleDetails();

    int fullHeight_ = 0;
    int collapsedHeight_ = 0;
    bool detailsShown_ = true;
};

// Opens the properties of the link from pair.entryId to pair.relatedId. Nothing
// opens (a sound says so) when either entry is missing or not the user's to see,
// or when they are not linked. The description is stored on OK when it changed
// and the user may change entries. True when the dialog ran on a link.
bool ShowRelatedEntryProperties(HWND owner, const LinkedEntries& pair);

// A drop dialog: the entries' names in, the choice out (-1 for none).
class EntryDropDialog : public CDialog {
 public:
    // addressBookDrop chooses dialog 468 (relate, combine, move), else 460 (relate,
    // display).
    EntryDropDialog(bool addressBookDrop, QWidget* parent = nullptr);

    std::string source;
    std::string target;
    int action = -1;
    // Dialog 468 only: whether relating and combining are offered.
    bool relateAllowed = true;
    bool combineAllowed = true;

    bool OnInitDialog() override;
    void OnOK() override;

 private:
    bool addressBookDrop_;
};

// Runs a drop dialog: the choice, or -1 when cancelled.
int RunEntryDropDialog(EntryDropDialog& dialog);
