#pragma once
// The tabbed entry editor: adding a company, an individual or a contact, editing
// any Address Book entry (the Default Entry too), and collecting the values of a
// global edit. It works in place on EntryBuffer: the caller fills it before the
// run (a new entry's defaults, id and kind) and finds the edited record there
// afterwards; pages write into it as they are left.
//
// Templates (RCDATA of the resource module: a 16-bit count and the page numbers):
// 2050 adding and editing, 2054 editing the Default Entry, 2056 global edit.
// Pages: 2051 address, 2052 user-defined fields, 2053 alternate addresses, 2055
// contact options, 2057 global-edit options, 2058 note.

#include <cstdint>
#include <string>
#include <vector>

#include "addressbook/entry/entry_field_values.h"
#include "data/entry_record.h"
#include "platform/ui/window_handle.h"

inline constexpr int kEditorTemplate = 2050;
inline constexpr int kDefaultEntryTemplate = 2054;
inline constexpr int kGlobalEditTemplate = 2056;

inline constexpr int kAddressPage = 2051;
inline constexpr int kFieldValuesPage = 2052;
inline constexpr int kAlternateAddressPage = 2053;
inline constexpr int kContactOptionsPage = 2055;
inline constexpr int kGlobalEditOptionsPage = 2057;
inline constexpr int kNotePage = 2058;

// Requested entry types.
inline constexpr int kRequestIndividual = 1;
inline constexpr int kRequestCompany = 2;
inline constexpr int kRequestCompanyContact = 3;

// Bits of the changed-field mask (EntryRecord offset 1542) beyond the address page's.
inline constexpr uint32_t kMaskMailingAddress = 0x2000000;
inline constexpr uint32_t kMaskContactOptionB = 0x4000000;
inline constexpr uint32_t kMaskContactOptionA = 0x8000000;
inline constexpr uint32_t kMaskOwner = 0x1000000;
// Further change bits (offset 1546) of the alternate-address page.
inline constexpr uint32_t kChangeAlternateAdded = 1;
inline constexpr uint32_t kChangeAlternateEdited = 2;
inline constexpr uint32_t kChangeAlternateDeleted = 4;

struct EntryEditorContext {
    int Saved = 0;
    int Adding = 0;
    int NewTopLevel = 0;
    int GlobalEdit = 0;
    int EditingDefaultEntry = 0;
    uint16_t SnapshotMailingNumber = 0;
    int Result = 0;
    int EntryChanged = 0;
    int OwnerFixed = 0;
    int FieldValuesPending = 1;
    EntryRecord Snapshot{};
    bool HasSnapshot = false;
    const EntryRecord* ParentEntry = nullptr;
    EditorFieldValues FieldValueList;
    int RequestedType = 0;
};

// The note a global edit adds to each entry (the text of page 2058).
extern std::string EntryEditorNoteText;
// Global edit: 1 when an owner was chosen on the address page.
extern int OwnerChoiceInUse;
// Global edit: 1 adds the user-defined values, 0 replaces them.
extern int GlobalEditFieldValueMode;

// Runs the editor. values receives, when adding, the user-defined field values
// that the caller writes after storing the entry (null: they are dropped).
// Result: when adding, 1 when something was changed and confirmed; when editing,
// 1 only when the entry record itself changed (the user-defined values are
// already written); 0 on Cancel.
//
// Cancelling a new company or individual whose address page was saved takes back
// every record stored under its id while the editor ran (alternate addresses),
// whether the id was generated or typed.
int RunEntryDialog(HWND parent, int adding, int addingContact, int globalEdit, EditorFieldValues* values,
                   const EntryRecord* parentEntry, int requestedType);

// The editor window while it runs (null otherwise): for the tests and the busy
// cursor's owner.
HWND CurrentEntryEditor();
// The page of the open editor, built or not (null when that page is not there).
HWND EntryEditorPageWindow(int pageId);
// Makes the page the current one, as clicking its tab does (the page being left
// may refuse). True when it is now current.
bool SelectEntryEditorPage(int pageId);
bool IsEntryEditorPageEnabled(int pageId);

// The editor's caption for the entry in EntryBuffer; empty where the dialog keeps
// its template's caption (global edit, the Default Entry).
std::string EntryEditorCaption(const EntryEditorContext& context);
// The type text (34607 to 34613) of an entry kind.
int EntryTypeText(const EntryRecord& entry);

// The rights word w (0 = first) of the current user.
unsigned EditorRightsWord(int w);
