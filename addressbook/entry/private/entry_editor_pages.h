#pragma once
// The pages of the entry editor: each is a property page built from its template,
// filled when it is first shown and saved when it is left or OK is pressed on it
// (a save that refuses keeps the user on the page).

#include <cstdint>
#include <functional>
#include <string>

#include "addressbook/entry/entry_editor.h"
#include "platform/ui/dialog_runtime.h"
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

// Record helpers of file 1 (key 0): the record manager's status.
int ReadEntryRecord(const char* id, uint16_t contact, int lockType, EntryRecord* into);
// Positions the file on the stored record of the same key first.
int UpdateEntryRecord(EntryRecord* record);
int InsertEntryRecord(EntryRecord* record);

// Runs a screen of the resource module owned by parent: bind attaches the
// variables, the screen pushes `help` while it is up. The screen's result, 0 when
// it could not be shown (the failure reported).
INT_PTR RunEditorScreen(HWND parent, int dialog, uint16_t help, const std::function<void(PVSCREEN)>& bind,
                        const std::function<void(HWND)>& init = {});

// Control helpers of the pages.
void EnableControl(HWND page, int id, bool enable);
void ShowControl(HWND page, int id, bool show);
void ProtectControl(HWND page, int id);
void PutFieldText(char* field, size_t width, const std::string& text);
