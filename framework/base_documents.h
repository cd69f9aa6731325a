#pragma once
// The documents of the data windows. Besides the class library's document, a data
// window's document carries what its view bar shows (button pictures, buttons and
// sections, combo-box captions), three list settings of its window, an item list of
// its own, its document kind, and the per-user Yes/No settings.
#include "framework/item_list.h"
#include "platform/ui/document.h"
#include "platform/ui/window_handle.h"

#include <cstdint>
#include <string>
#include <vector>

// The kind of a data window's document (0 for any document not listed).
enum DocumentKind : int {
    kDocumentOther = 0,
    kDocumentClient = 1,
    kDocumentContact = 2,
    kDocumentCategory = 3,
    kDocumentNotes = 4,
    kDocumentDocuments = 5,
    kDocumentHotlist = 6,
    kDocumentCalendar = 7,
    kDocumentDiary = 8,
    kDocumentIncomeExpense = 9,
    kDocumentEmail = 11,
};

// The kind of a document class by its run-time class name; 0 for any other class.
int DocumentKindOfClass(const char* className);

// The executable's string of that number from the resource module; empty when the
// module is not loaded or has no such string.
std::string ProgramString(int number);

class CBaseOleDocument : public COleDocument {
public:
    CBaseOleDocument();
    ~CBaseOleDocument() override;

    // The run-time class name, which decides the document kind.
    virtual const char* GetClassName() const { return "CBaseOleDocument"; }

    virtual void Serialize() {}
    bool OnNewDocument() override;

    virtual int FillFilterCombo(HWND /*combo*/) { return 0; }
    virtual int FillSecondCombo(HWND /*combo*/) { return 0; }
    // A value of the user's program key: section and value name are texts of the
    // executable; "Yes" in any case reads true, anything else or nothing false.
    virtual void WriteYesNoSetting(int sectionText, int valueText, bool yes);
    virtual bool ReadYesNoSetting(int sectionText, int valueText);

    int GetDocumentKind() const { return documentKind_; }
    void SetDocumentKind();
    int GetDescriptionId() const { return descriptionId_; }
    int SetDescriptionId(int id);
    // Size 16, 24 or 32; 0 for any other size.
    int GetViewBarBitmap(int size) const;
    const std::vector<std::int32_t>& GetViewBarButtons() const { return buttons_; }
    int GetViewBarButtonCount() const { return static_cast<int>(buttons_.size()); }
    int GetViewBarSectionCount() const { return sectionCount_; }
    // -1 beyond the section array.
    int GetSectionButtonCount(int index) const;
    // which 1 to 3; any other `which` answers itself.
    int GetListSetting(int which) const;
    // which 1 to 3 stores and answers the old value; any other stores nothing and
    // answers `value`.
    int SetListSetting(int value, int which);
    // Empties the own list; the nodes' data stay with their owners.
    int FreeList();
    ItemListState* GetOwnList() { return &ownList_; }
    int GetViewBitmap(int which) const { return viewBitmaps_[which == 0 ? 0 : 1]; }
    const std::string& GetCaption1() const { return caption1_; }
    const std::string& GetCaption2() const { return caption2_; }

    int filterComboFilled = 0;
    std::int32_t filterValues[6] = {};
    std::uint32_t optionWords[5] = {};

protected:
    int documentKind_ = kDocumentOther;
    int descriptionId_ = -1;
    int viewBarBitmaps_[3] = {};
    std::vector<std::int32_t> buttons_;  // command ids, 0 a separator
    int viewBitmaps_[2] = {-1, 314};
    int sectionCount_ = 2;
    std::vector<std::uint32_t> sectionButtons_{0};
    int listSettings_[3] = {-1, -1, -1};
    ItemListState ownList_;
    std::string caption1_;
    std::string caption2_;
    std::string text3_;
    std::string text4_;
};

// The document of a window that follows the current Address Book entry: its view
// bar holds the previous-entry and next-entry buttons.
class CBaseFollowingDoc : public CBaseOleDocument {
public:
    const char* GetClassName() const override { return "CBaseFollowingDoc"; }
    void Serialize() override {}
    bool OnNewDocument() override;
};

inline constexpr int kCommandPreviousEntry = 33223;
inline constexpr int kCommandNextEntry = 33222;
