/*
 * Runs the tabbed entry editor on the shared EntryBuffer and holds the small pages, the access to
 * entry records and the dialog helpers that its pages use. RunEntryDialog reads the page numbers
 * from a template, builds one page object for each number it knows and runs the sheet modally. A
 * page fills its controls when it is first built and writes them back when it is left, setting
 * flags in the one EntryEditorContext that the pages share. After the sheet closes, those flags
 * decide whether field values are written, handed to the caller or dropped. OpenSheet gives the
 * free functions access to the running sheet.
 */
#include "addressbook/entry/entry_editor.h"

#include <QTabWidget>
#include <cstring>
#include <memory>

#include "addressbook/entry/entry_delete.h"
#include "addressbook/entry/private/entry_editor_pages.h"
#include "addressbook/list/open_files.h"
#include "core/error_report.h"
#include "core/fields/field_manager.h"
#include "core/help_context.h"
#include "core/text_store.h"
#include "data/record_calls.h"
#include "data/record_heads.h"
#include "framework/framework_seams.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/window_messages.h"

// These three outlive a run: the options and note pages start from whatever the last run or the
// caller left here.
std::string EntryEditorNoteText;
int OwnerChoiceInUse = 0;
int GlobalEditFieldValueMode = 0;

namespace {

inline constexpr int kNoteLimit = 4000;

struct HelpContexts {
    int page;
    uint16_t normal;
    uint16_t globalEdit;
    uint16_t defaultEntry;
};
constexpr HelpContexts kHelpContexts[] = {
    {kAddressPage, 51348, 51380, 51379},          {kFieldValuesPage, 51349, 51382, 51381},
    {kAlternateAddressPage, 51350, 51350, 51350}, {kContactOptionsPage, 51371, 51371, 51371},
    {kGlobalEditOptionsPage, 51372, 51372, 51372}, {kNotePage, 51386, 51386, 51386}};

// Global edit wins over the Default Entry when both flags are set: the address page then gives
// 51380, not 51379. A page without a row gives 0.
uint16_t HelpContextOf(int page, const EntryEditorContext& c)
{
    for (const HelpContexts& h : kHelpContexts)
        if (h.page == page) return c.GlobalEdit ? h.globalEdit : c.EditingDefaultEntry ? h.defaultEntry : h.normal;
    return 0;
}

class EntryEditorSheet : public CPropertySheet {
 public:
    EntryEditorSheet(QWidget* parent, EntryEditorContext* context)
        : CPropertySheet({}, parent), context_(context)
    {
        // Without an Apply button the sheet can only be confirmed or cancelled as a whole, which
        // is what the handling of Result after DoModal relies on.
        m_pshFlags |= PSH_NOAPPLYNOW;
    }
    // Position i must be tab i of the sheet, because PageIndex hands its result straight to the
    // tab control and to GetPage.
    std::vector<int> pageIds;

 private:
    EntryEditorContext* context_;
};

// The innermost running editor, null when none runs. It points at a local of RunEntryDialog, which
// puts the previous value back once the modal loop ends.
EntryEditorSheet* OpenSheet = nullptr;

// The page numbers of a tabbed template: an RCDATA of a 16-bit count and the numbers.
std::vector<int> TemplatePages(int templateId)
{
    std::vector<int> pages;
    const ResourceModule* module = GetDialogResourceModule();
    if (!module) return pages;
    auto data = module->Find(RT_RCDATA, ResourceId(static_cast<uint32_t>(templateId)));
    // Data too short for the count is treated like a missing template, and the empty list makes
    // RunEntryDialog return 0.
    if (!data || data->size() < 2) return pages;
    int16_t count = 0;
    std::memcpy(&count, data->data(), 2);
    // The second test keeps the read inside the data when the count is too large: a count of 3 in
    // 6 bytes reads the numbers at offsets 2 and 4, then stops because the third would need 8
    // bytes. A negative count reads none.
    for (int i = 0; i < count && 2 + 2 * (i + 1) <= static_cast<int>(data->size()); ++i) {
        int16_t id = 0;
        std::memcpy(&id, data->data() + 2 + 2 * i, 2);
        pages.push_back(id);
    }
    return pages;
}

// Answers -1 both when no editor runs and when the template lacks the page, so callers need only
// one test.
int PageIndex(int pageId)
{
    if (!OpenSheet) return -1;
    for (size_t i = 0; i < OpenSheet->pageIds.size(); ++i)
        if (OpenSheet->pageIds[i] == pageId) return static_cast<int>(i);
    return -1;
}

// Fills the "%s" of a text in turn.
std::string FillText(int text, const std::string& a, const std::string& b = {})
{
    std::string format = GetText(text);
    std::string out;
    const std::string* args[] = {&a, &b};
    int next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // Only the pair "%s" is replaced; any other percent sign is copied as it is. With "Ann"
        // and "Acme", "%s (%s)" becomes "Ann (Acme)". A third "%s" would be removed with nothing
        // in its place.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            if (next < 2) out += *args[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

std::string DisplayName(const EntryRecord& entry)
{
    char name[325] = {};
    FormatEntryName(&entry, name, 0);
    return name;
}

// Two 16-bit fields of the entry each carry two check boxes, the first in the low byte and the
// second in the high byte. With 402 clear and 405 checked, splitOffContact becomes 0x0100.
class ContactOptionsPage : public EntryEditorPage {
 public:
    using EntryEditorPage::EntryEditorPage;

 protected:
    void Fill() override
    {
        const auto a = static_cast<uint16_t>(EntryBuffer.splitOffContact);
        const auto b = static_cast<uint16_t>(EntryBuffer.contactOption);
        CheckDlgButton(Page(), 402, (a & 0xFF) ? 1 : 0);
        CheckDlgButton(Page(), 405, (a >> 8) ? 1 : 0);
        CheckDlgButton(Page(), 403, (b & 0xFF) ? 1 : 0);
        CheckDlgButton(Page(), 406, (b >> 8) ? 1 : 0);
    }
    bool Save() override
    {
        const UINT a1 = IsDlgButtonChecked(Page(), 402), a2 = IsDlgButtonChecked(Page(), 405);
        const UINT b1 = IsDlgButtonChecked(Page(), 403), b2 = IsDlgButtonChecked(Page(), 406);
        const auto a = static_cast<uint16_t>((a2 << 8) | a1);
        const auto b = static_cast<uint16_t>((b2 << 8) | b1);
        // The comparison is on the packed words, so a stored byte other than 0 or 1 counts as a
        // change: 0x0002 is shown as checked and comes back as 0x0001. EntryChanged is set as well
        // because these options belong to the entry record, not to the field values.
        if (a != static_cast<uint16_t>(EntryBuffer.splitOffContact) ||
            b != static_cast<uint16_t>(EntryBuffer.contactOption)) {
            Context().Result = 1;
            Context().EntryChanged = 1;
        }
        EntryBuffer.contactOption = static_cast<int16_t>(b);
        EntryBuffer.splitOffContact = static_cast<int16_t>(a);
        return true;
    }
};

// In a global edit the same EntryBuffer fields have other meanings: the two options hold a check
// state of 0, 1 or 2, and highestContact holds the apply-to-marked choice. ContactOptionsPage's
// byte packing does not apply here.
class GlobalEditOptionsPage : public EntryEditorPage {
 public:
    using EntryEditorPage::EntryEditorPage;

 protected:
    void Fill() override
    {
        CheckDlgButton(Page(), 502, static_cast<UINT>(EntryBuffer.splitOffContact));
        CheckDlgButton(Page(), 503, static_cast<UINT>(EntryBuffer.contactOption));
        // Both rights are needed, the same pair that PrepareEntryDialogPages asks for before it
        // leaves the address page enabled.
        if (!(EditorRightsWord(0) & 0x4) || !(EditorRightsWord(4) & 0x4)) {
            EnableControl(Page(), 502, false);
            EnableControl(Page(), 503, false);
        }
        CheckDlgButton(Page(), 505, GlobalEditFieldValueMode == 0);
        CheckDlgButton(Page(), 506, GlobalEditFieldValueMode == 1);
        // The caller presets apply-to-marked to 1 only when rows are marked.
        if (EntryBuffer.highestContact == 0) EnableControl(Page(), 508, false);
        CheckDlgButton(Page(), 508, EntryBuffer.highestContact != 0);
        CheckDlgButton(Page(), 509, EntryBuffer.highestContact == 0);
    }
    bool Save() override
    {
        EntryBuffer.splitOffContact = static_cast<int16_t>(IsDlgButtonChecked(Page(), 502));
        EntryBuffer.contactOption = static_cast<int16_t>(IsDlgButtonChecked(Page(), 503) & 0xFF);
        GlobalEditFieldValueMode = IsDlgButtonChecked(Page(), 505) ? 0 : 1;
        EntryBuffer.highestContact = static_cast<uint16_t>(IsDlgButtonChecked(Page(), 508) ? 1 : 0);
        // State 2 is the indeterminate check state, meaning the option is to be left as it is.
        // Only when both boxes are still at 2 does this page add nothing to Result; the choices in
        // 505 to 509 alone do not count as a change.
        if (EntryBuffer.splitOffContact != 2 || EntryBuffer.contactOption != 2) Context().Result = 1;
        return true;
    }
};

class NotePage : public EntryEditorPage {
 public:
    using EntryEditorPage::EntryEditorPage;

 protected:
    void Fill() override
    {
        SendDlgItemMessage(Page(), 602, EM_LIMITTEXT, kNoteLimit);
        SetDlgItemText(Page(), 602, EntryEditorNoteText);
    }
    bool Save() override
    {
        std::string text = GetDlgItemText(Page(), 602);
        // The limit counts bytes of the string and is applied again here, so the stored note keeps
        // to it whatever the control let through.
        if (text.size() > kNoteLimit) text.resize(kNoteLimit);
        EntryEditorNoteText = text;
        if (!text.empty()) Context().Result = 1;
        return true;
    }
};

// The tab shows the page template's caption before the page is first built.
std::string PageCaption(int pageId)
{
    const auto pageTemplate = LoadDialogTemplate(GetDialogResourceModule(), ResourceId(static_cast<uint32_t>(pageId)));
    return pageTemplate ? pageTemplate->caption : std::string();
}

}  // namespace

unsigned EditorRightsWord(int w) { return UserRightsWord(w); }

EntryEditorPage::EntryEditorPage(int pageId, EntryEditorContext* context)
    : CPropertyPage(static_cast<UINT>(pageId), PageCaption(pageId)), pageId_(pageId), context_(context)
{
}

EntryEditorPage::~EntryEditorPage()
{
    // A page whose tab was never opened has pushed nothing, so popping without this test would
    // take away someone else's help context.
    if (helpPushed_) PopHelpContext();
}

bool EntryEditorPage::OnInitDialog()
{
    // The tabs and caption are brought up to date each time a page is built, since the sheet has
    // to exist before either can be set.
    PrepareEntryDialogPages(*context_);
    if (!helpPushed_) {
        PushHelpContext(HelpContextOf(pageId_, *context_));
        helpPushed_ = true;
    }
    Fill();
    return true;
}

bool EntryEditorPage::OnKillActive()
{
    // Once the editor has ended (Cancel, Escape, its close box) nothing is left to
    // correct: taking the pages out of the sheet moves its current tab, and a check
    // then would only show boxes over a closed editor.
    if (const auto* sheet = dynamic_cast<const DialogWindow*>(GetSheet()); sheet && sheet->isEnded()) return true;
    // A false result keeps the user on this page, which is how a page refuses to be left with
    // values it cannot accept.
    return Save();
}

void EntryEditorPage::EnableOk(bool enable)
{
    if (CPropertySheet* sheet = GetSheet()) EnableControl(sheet->GetSafeHwnd(), IDOK, enable);
}

// The caller owns the new page. An unknown number gives null, which RunEntryDialog skips.
EntryEditorPage* MakeEntryEditorPage(int pageId, EntryEditorContext* context)
{
    switch (pageId) {
    case kAddressPage: return MakeAddressPage(context);
    case kFieldValuesPage: return MakeFieldValuesPage(context);
    case kAlternateAddressPage: return MakeAlternateAddressPage(context);
    case kContactOptionsPage: return new ContactOptionsPage(pageId, context);
    case kGlobalEditOptionsPage: return new GlobalEditOptionsPage(pageId, context);
    case kNotePage: return new NotePage(pageId, context);
    default: return nullptr;
    }
}

void EnableControl(HWND page, int id, bool enable) { EnableWindow(GetDlgItem(page, id), enable); }

void ShowControl(HWND page, int id, bool show)
{
    if (QWidget* w = GetDlgItem(page, id).widget()) w->setVisible(show);
}

void ProtectControl(HWND page, int id) { SendDlgItemMessage(page, id, EM_SETREADONLY, 1); }


// Clears the whole field first so that no bytes of a longer old text stay in the record, then
// keeps room for the closing zero: "Berlin" in a field of width 5 is stored as "Berl". The width
// must be at least 1, or width - 1 wraps round.
void PutFieldText(char* field, size_t width, const std::string& text)
{
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

// Only ever disables tabs, so it can be called again for each page that is built. Without an open
// sheet it does nothing.
void PrepareEntryDialogPages(EntryEditorContext& c)
{
    if (!OpenSheet || !OpenSheet->GetTabControl()) return;
    QTabWidget* tabs = OpenSheet->GetTabControl();
    auto disable = [&](int page) {
        const int i = PageIndex(page);
        if (i >= 0) tabs->setTabEnabled(i, false);
    };
    const unsigned w0 = EditorRightsWord(0), w1 = EditorRightsWord(1), w3 = EditorRightsWord(3),
                   w4 = EditorRightsWord(4);
    if (!c.GlobalEdit && EntryBuffer.RecType[0] != '5' && !(w4 & 0x1)) disable(kAlternateAddressPage);
    if (!(w1 & 0x1)) disable(kFieldValuesPage);
    if (c.GlobalEdit) {
        if (!(w3 & 0x2)) disable(kNotePage);
        // Global edit needs both the 0x2 and the 0x4 bit of word 1 for the field values, on top of
        // the 0x1 bit tested above for every mode.
        if (!(w1 & 0x2) || !(w1 & 0x4)) disable(kFieldValuesPage);
        if (!(w0 & 0x4) || !(w4 & 0x4)) disable(kAddressPage);
    }
    const std::string caption = EntryEditorCaption(c);
    if (!caption.empty()) SetWindowText(OpenSheet->GetSafeHwnd(), caption);
}

int EntryTypeText(const EntryRecord& entry)
{
    switch (entry.RecType[0]) {
    case '1': return 34607;
    case '2': return 34608;
    case '3': return entry.RecType[1] == '1' ? 34609 : 34610;
    case '4': return 34611;
    case '5': return 34612;
    default: return 34613;
    }
}

// The order of the tests matters: NewTopLevel implies Adding, so it must be handled first, and
// what reaches the Adding test is a new contact, captioned with its parent's name. Existing
// entries of kinds 1 and 2 show their own name; other kinds also show the parent's, or an empty
// text when there is no parent.
std::string EntryEditorCaption(const EntryEditorContext& c)
{
    const char kind = EntryBuffer.RecType[0];
    if (c.GlobalEdit || kind == '5') return {};
    if (c.NewTopLevel) {
        switch (c.RequestedType) {
        case kRequestIndividual: return GetText(6000);
        case kRequestCompany: return GetText(5689);
        case kRequestCompanyContact: return GetText(5688);
        default: return GetText(2645);
        }
    }
    if (c.Adding) return FillText(2649, c.ParentEntry ? DisplayName(*c.ParentEntry) : std::string());
    if (kind == '1' || kind == '2') return DisplayName(EntryBuffer);
    return FillText(2648, DisplayName(EntryBuffer), c.ParentEntry ? DisplayName(*c.ParentEntry) : std::string());
}

int ReadEntryRecord(const char* id, uint16_t contact, int lockType, EntryRecord* into)
{
    EntryKey key{};
    // The key starts zeroed and the copy stops one byte short, so an overlong id is cut and still
    // ends in a zero.
    std::strncpy(key.IDentification, id, sizeof key.IDentification - 1);
    key.Contact_Number = contact;
    char buffer[256] = {};
    std::memcpy(buffer, &key, sizeof key);
    uint32_t length = kEntryRecordSize;
    return GetRecord(rm::kGetEqual, kEntryFile, into, &length, buffer, 0, lockType, MainFileTable());
}

int UpdateEntryRecord(EntryRecord* record)
{
    // An update writes the record the file is positioned on; the pages read other
    // records of file 1 meanwhile (alternate addresses, the parent entry), so the
    // record is found again first.
    static EntryRecord stored;
    if (int status = ReadEntryRecord(record->key.IDentification, record->key.Contact_Number, kNoLock, &stored))
        return status;
    char buffer[256] = {};
    std::memcpy(buffer, &record->key, sizeof record->key);
    uint32_t length = kEntryRecordSize;
    return UpdateRecord(kEntryFile, record, &length, buffer, 0, MainFileTable());
}

int InsertEntryRecord(EntryRecord* record)
{
    char buffer[256] = {};
    uint32_t length = kEntryRecordSize;
    return InsertRecord(kEntryFile, record, &length, buffer, 0, MainFileTable());
}

// Loads a screen, binds its fields and runs it modally. A result of 0 can mean that the screen
// could not be loaded or created, as well as that it ended with 0.
INT_PTR RunEditorScreen(HWND parent, int dialog, uint16_t help, const std::function<void(PVSCREEN)>& bind,
                        const std::function<void(HWND)>& init)
{
    SetCursor(LoadStandardCursor(IDC_WAIT));
    const PVSCREEN screen =
        PvLoadScreen(nullptr, dialog, parent, [help, init](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == WM_INITDIALOG) {
                if (init) init(window);
                // Pushed only once the window is being initialised; the pop after PvRunModal is
                // its counterpart, and the path for a failed creation leaves before reaching it.
                PushHelpContext(help);
                SetCursor(nullptr);
                return 1;
            }
            return PvDefDialogProc(window, message, wParam, lParam);
        });
    SetCursor(nullptr);
    if (!screen) return 0;
    PvSetHook(screen, &ScreenKeyHook);
    // Binding needs the loaded screen and has to be finished before the modal loop starts.
    bind(screen);
    const INT_PTR result = PvRunModal(screen);
    if (result == -1) {
        ReportDialogCreateFailure();
        return 0;
    }
    PopHelpContext();
    return result;
}

HWND CurrentEntryEditor() { return OpenSheet ? OpenSheet->GetSafeHwnd() : HWND(); }

HWND EntryEditorPageWindow(int pageId)
{
    const int i = PageIndex(pageId);
    // An index of 0 or more also proves that OpenSheet is set, so it can be used below without
    // another test.
    if (i < 0) return HWND();
    CPropertyPage* page = OpenSheet->GetPage(i);
    return page ? page->GetSafeHwnd() : HWND();
}

bool SelectEntryEditorPage(int pageId)
{
    const int i = PageIndex(pageId);
    return i >= 0 && OpenSheet->SetActivePage(i);
}

bool IsEntryEditorPageEnabled(int pageId)
{
    const int i = PageIndex(pageId);
    return i >= 0 && OpenSheet->GetTabControl() && OpenSheet->GetTabControl()->isTabEnabled(i);
}

int RunEntryDialog(HWND parent, int adding, int addingContact, int globalEdit, EditorFieldValues* values,
                   const EntryRecord* parentEntry, int requestedType)
{
    if (values) values->clear();
    // Declared outside the sheet's block because the pages keep a pointer to it and its flags and
    // values are still needed after they are gone.
    auto context = std::make_unique<EntryEditorContext>();
    EntryEditorContext& c = *context;
    c.ParentEntry = parentEntry;
    c.Adding = adding;
    c.RequestedType = requestedType;
    c.GlobalEdit = globalEdit;
    c.NewTopLevel = adding && !addingContact;
    c.EditingDefaultEntry = EntryBuffer.RecType[0] == '5';

    const int templateId = globalEdit ? kGlobalEditTemplate
                           : (!adding && EntryBuffer.RecType[0] == '5') ? kDefaultEntryTemplate
                                                                        : kEditorTemplate;
    const std::vector<int> pages = TemplatePages(templateId);
    if (pages.empty()) return 0;
    int firstPage = 0;
    if (globalEdit) {
        // Opens on a tab that the user's rights allow, following the tests in
        // PrepareEntryDialogPages. Word 1 must hold both bits: 0x6 passes, 0x2 alone does not. The
        // last choice, index 2, is cut back to the last page of a shorter template.
        if ((EditorRightsWord(0) & 0x4) && (EditorRightsWord(4) & 0x4)) firstPage = 0;
        else if ((EditorRightsWord(1) & 0x6) == 0x6) firstPage = 1;
        else firstPage = 2;
        if (firstPage >= static_cast<int>(pages.size())) firstPage = static_cast<int>(pages.size()) - 1;
    }

    int dialogResult = 0;
    {
        EntryEditorSheet sheet(parent.widget(), &c);
        sheet.pageIds = pages;
        std::vector<std::unique_ptr<EntryEditorPage>> owned;
        for (int id : pages) {
            EntryEditorPage* page = MakeEntryEditorPage(id, &c);
            if (!page) continue;
            owned.emplace_back(page);
            sheet.AddPage(page);
        }
        sheet.SetActivePage(firstPage);
        // Keeps the outer editor so that a nested run gives it back afterwards.
        EntryEditorSheet* outer = OpenSheet;
        OpenSheet = &sheet;
        dialogResult = static_cast<int>(sheet.DoModal());
        OpenSheet = outer;
        // The pages go before the sheet, which would otherwise delete them as its children.
        for (auto& page : owned) page->setParent(nullptr);
        owned.clear();
    }
    const bool cancelled = dialogResult != IDOK;
    // Drops what the pages reported, but pages already left have written into EntryBuffer and that
    // is not undone here, so the caller must go by the result.
    if (cancelled) c.Result = 0;

    int result = c.Result;
    if (!adding && c.Result) {
        int status = 0;
        // When editing, Result only says that something was confirmed; the answer is narrowed to
        // real changes. With EntryChanged at 0, two values written give 1 and none written give 0.
        const int written = WriteEntryFieldValues(&c.FieldValueList, EntryBuffer.key.IDentification,
                                                  EntryBuffer.key.Contact_Number, &status);
        // A row or the Categories window shows these values too, so storing one
        // changes the entry for whoever rebuilds after the editor.
        result = (c.EntryChanged || written > 0) ? 1 : 0;
    }
    if (globalEdit) {
        EditorFieldValues kept;
        for (EditorFieldValue& v : c.FieldValueList)
            if (!(v.type == kTableValue && v.sequence == 0)) kept.push_back(std::move(v));
        c.FieldValueList = std::move(kept);
        SortEditorFieldValues(&c.FieldValueList);
    } else if (adding && c.FieldValuesPending && result == 1) {
        // FieldValuesPending starts at 1. If it is still set after a confirmed add, the list is
        // loaded now, before it is moved to the caller below.
        LoadEditorFieldValues(c, false);
    }
    // This also happens on Cancel, so the caller has to check the result before storing these
    // values.
    if (adding && values) *values = std::move(c.FieldValueList);

    // A zero result covers both Cancel and an OK with nothing changed.
    if (c.NewTopLevel && !result) {
        // Only a saved address page has checked that no entry had this id, so only
        // then can records under it be this editor's own.
        if (c.Saved) DiscardNewEntry(EntryBuffer.key.IDentification);
        // With nothing saved, the id is emptied so that EntryBuffer no longer names an entry.
        if (!c.Saved) EntryBuffer.key.IDentification[0] = 0;
    }
    return result;
}
