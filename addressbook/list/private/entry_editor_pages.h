#pragma once
// The pages of the entry editor: each is a property page built from its template,
// filled when it is first shown and saved when it is left or OK is pressed on it
// (a save that refuses keeps the user on the page).

#include <string>

#include "addressbook/list/entry_editor.h"
#include "platform/ui/property_sheet.h"

class EntryEditorPage : public CPropertyPage {
 public:
    EntryEditorPage(int pageId, EntryEditorContext* context);
    ~EntryEditorPage() override;

    bool OnInitDialog() override;
    bool OnKillActive() override;

    int PageId() const { return pageId_; }
    HWND Page() { return GetSafeHwnd(); }
    EntryEditorContext& Context() { return *context_; }
    // The sheet's OK button.
    void EnableOk(bool enable);

 protected:
    virtual void Fill() {}
    virtual bool Save() { return true; }

 private:
    int pageId_;
    EntryEditorContext* context_;
    bool helpPushed_ = false;
};

// The page of a page number, null for a number the editor does not know.
EntryEditorPage* MakeEntryEditorPage(int pageId, EntryEditorContext* context);
EntryEditorPage* MakeAddressPage(EntryEditorContext* context);
EntryEditorPage* MakeFieldValuesPage(EntryEditorContext* context);
EntryEditorPage* MakeAlternateAddressPage(EntryEditorContext* context);

// Disables the pages the user's rights close (the tabs of the open editor).
void PrepareEntryDialogPages(EntryEditorContext& context);

// Loads the editor's user-defined values (with empty rows when asked).
void LoadEditorFieldValues(EntryEditorContext& context, bool addEmpty);

// Control helpers of the pages.
void EnableControl(HWND page, int id, bool enable);
void ShowControl(HWND page, int id, bool show);
void ProtectControl(HWND page, int id);
std::string FieldText(const char* field, size_t width);
void PutFieldText(char* field, size_t width, const std::string& text);
