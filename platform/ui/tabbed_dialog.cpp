/*
 * Runs a property sheet whose pages come from consecutively numbered templates and sends their
 * events to one procedure. The two creation functions load the frame, build a TabbedSheet and add
 * a TabbedPage for each template; the pages then report through TabbedSheet::Call, which uses the
 * caller's procedure or the default one. Ending goes through TabbedSheet::End, whose ended flag
 * lets pages go without being asked. The functions that take a dialog handle first recover the
 * sheet with SheetOf, and a handle of another kind gives them nothing to act on.
 */
#include "platform/ui/tabbed_dialog.h"

#include <QTabWidget>

#include <memory>
#include <vector>

#include "platform/codepage/cp1252.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/messages.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/window_messages.h"

namespace {

class TabbedSheet;

// Passes a page's events to the sheet's procedure under the page's template number. It keeps a
// plain pointer to the sheet, so the sheet must outlive any event the page still handles.
class TabbedPage : public CPropertyPage {
public:
    TabbedPage(TabbedSheet* sheet, int pageId, const DialogTemplate& dialogTemplate)
        : CPropertyPage(dialogTemplate), owner_(sheet), pageId_(pageId) {}
    int PageId() const { return pageId_; }
    bool OnInitDialog() override;
    bool OnKillActive() override;
    bool OnSetActive() override;
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    TabbedSheet* owner_;
    int pageId_;
};

class TabbedSheet : public CPropertySheet {
public:
    TabbedSheet(const TabbedDialogCreation& creation, std::string_view caption)
        : CPropertySheet(caption, creation.owner.widget()), creation_(creation) {
        m_pshFlags |= PSH_NOAPPLYNOW;
    }
    void SetModeless() { modeless_ = true; }
    // A procedure given by the caller replaces the default entirely, so it must itself call
    // _DlgTabbed_DefProc for the messages it does not treat.
    LRESULT Call(int pageId, UINT message, WPARAM wParam, LPARAM lParam) {
        return creation_.pageProc ? creation_.pageProc(GetSafeHwnd(), pageId, message, wParam, lParam)
                                  : _DlgTabbed_DefProc(GetSafeHwnd(), pageId, message, wParam, lParam);
    }
    void* UserData() const { return creation_.userData; }
    // Once the dialog ended its pages are taken down without being asked.
    void End(INT_PTR result) {
        if (ended_) return;
        // Set before the dialog closes, so that page changes during closing find it ended. A
        // second End returns above, and the first result stands.
        ended_ = true;
        EndDialog(result);
        if (modeless_) {
            // A modeless dialog tells its procedure it goes, then is taken down
            // once the message that ended it has been answered.
            Call(0, WM_DESTROY, 0, 0);
            deleteLater();
        }
    }
    bool Ended() const { return ended_; }
    void MarkEnded() { ended_ = true; }
    TabbedPage* PageOf(int pageId) const {
        // The cast holds because the creation functions below add only TabbedPage objects to this
        // sheet.
        for (int i = 0; i < GetPageCount(); ++i)
            if (auto* page = static_cast<TabbedPage*>(GetPage(i)); page->PageId() == pageId) return page;
        return nullptr;
    }
    int ActivePageId() const {
        auto* page = static_cast<TabbedPage*>(GetActivePage());
        return page ? page->PageId() : 0;
    }
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        // OK and Cancel go to the procedure instead of the base sheet, so the click closes nothing
        // by itself: the procedure, or the default it calls, has to end the dialog.
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
            (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            *result = Call(ActivePageId(), WM_COMMAND, wParam, lParam);
            return true;
        }
        return CPropertySheet::OnWndMsg(message, wParam, lParam, result);
    }

private:
    TabbedDialogCreation creation_;
    bool ended_ = false;
    bool modeless_ = false;
};

bool TabbedPage::OnInitDialog() {
    owner_->Call(pageId_, kTabbedPageInit, 0, 0);
    return true;
}

bool TabbedPage::OnSetActive() {
    owner_->Call(pageId_, kTabbedPageShown, 0, 0);
    return true;
}

// The ended flag is tested first: after the end the procedure is not called and the page may go.
// Before that, an answer of 0 keeps the page and any other lets it go.
bool TabbedPage::OnKillActive() { return owner_->Ended() || owner_->Call(pageId_, kTabbedPageLeave, 0, 0) != 0; }

bool TabbedPage::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_INITDIALOG) return CPropertyPage::OnWndMsg(message, wParam, lParam, result);
    // Only these messages reach the procedure, and its answer is final even when it is 0; the rest
    // stay with the base class.
    if (message == WM_COMMAND || message == WM_DRAWITEM || message == WM_MEASUREITEM || message == WM_NOTIFY ||
        message == WM_VSCROLL) {
        *result = owner_->Call(pageId_, message, wParam, lParam);
        return true;
    }
    return CPropertyPage::OnWndMsg(message, wParam, lParam, result);
}

TabbedSheet* SheetOf(HWND dialog) { return dynamic_cast<TabbedSheet*>(dialog.widget()); }

}  // namespace

INT_PTR _DlgTabbedDlg_DoA(const TabbedDialogCreation* creation) {
    if (!creation) return 0;
    const ResourceModule* module = creation->module ? creation->module : GetDialogResourceModule();
    const std::optional<DialogTemplate> frame = LoadDialogTemplate(module, ResourceId(creation->templateNumber));
    if (!frame) return 0;
    TabbedSheet sheet(*creation, frame->caption);
    // Declared after the sheet, so the pages are destroyed before it.
    std::vector<std::unique_ptr<TabbedPage>> pages;
    // Numbering stops at the first missing template: with frame 100 and templates 101, 102 and
    // 104, the dialog gets two pages.
    for (int id = creation->templateNumber + 1;; ++id) {
        const std::optional<DialogTemplate> page = LoadDialogTemplate(module, ResourceId(id));
        if (!page) break;
        pages.push_back(std::make_unique<TabbedPage>(&sheet, id, *page));
        sheet.AddPage(pages.back().get());
    }
    if (pages.empty()) return 0;
    const INT_PTR result = sheet.DoModal();
    // The sheet may have closed without End being called. Marking it keeps the procedure from
    // being asked for leave while the pages are detached.
    sheet.MarkEnded();
    // The sheet lets go of its pages before they are deleted.
    for (auto& page : pages) page->setParent(nullptr);
    return result < 0 ? 0 : result;
}

HWND _DlgTabbedDlg_CreateA(const TabbedDialogCreation* creation) {
    if (!creation) return HWND();
    const ResourceModule* module = creation->module ? creation->module : GetDialogResourceModule();
    const std::optional<DialogTemplate> frame = LoadDialogTemplate(module, ResourceId(creation->templateNumber));
    if (!frame) return HWND();
    // On the heap, because a modeless dialog outlives this call; End later deletes it through
    // deleteLater.
    auto* sheet = new TabbedSheet(*creation, frame->caption);
    std::vector<std::unique_ptr<TabbedPage>> pages;
    for (int id = creation->templateNumber + 1;; ++id) {
        const std::optional<DialogTemplate> page = LoadDialogTemplate(module, ResourceId(id));
        if (!page) break;
        pages.push_back(std::make_unique<TabbedPage>(sheet, id, *page));
        sheet->AddPage(pages.back().get());
    }
    // Set before Create, because the procedure may already end the dialog while its pages are
    // being built, and End must then take the modeless path.
    sheet->SetModeless();
    const bool made = !pages.empty() && sheet->Create();
    // Pages the sheet took into its tabs are Qt's to delete with the sheet (after
    // the sheet's own parts, which still look at them); the others stay ours.
    for (auto& page : pages)
        if (page->parent()) page.release();
    if (!made) {
        // Pages released above go with the sheet; those still in the vector are freed when the
        // function returns.
        delete sheet;
        return HWND();
    }
    return sheet->GetSafeHwnd();
}

// The default lets every page be left and ends the dialog on OK or Cancel: a click on IDOK ends it
// with 1, one on IDCANCEL with 2. Anything else is answered with 0.
LRESULT _DlgTabbed_DefProc(HWND dialog, int, UINT message, WPARAM wParam, LPARAM) {
    if (message == kTabbedPageLeave) return 1;
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) _DlgTabbedDlg_End(dialog, kTabbedEndOk);
        else if (LOWORD(wParam) == IDCANCEL) _DlgTabbedDlg_End(dialog, kTabbedEndCancel);
    }
    return 0;
}

void _DlgTabbedDlg_Enable(HWND dialog, int pageId, bool enable) {
    TabbedSheet* sheet = SheetOf(dialog);
    TabbedPage* page = sheet ? sheet->PageOf(pageId) : nullptr;
    if (!page || !sheet->GetTabControl()) return;
    // The page's index in the sheet serves as its tab index, so the two orders must stay the same.
    sheet->GetTabControl()->setTabEnabled(sheet->GetPageIndex(page), enable);
}

bool _DlgTabbedDlg_IsPageEnabled(HWND dialog, int pageId) {
    TabbedSheet* sheet = SheetOf(dialog);
    TabbedPage* page = sheet ? sheet->PageOf(pageId) : nullptr;
    return page && sheet->GetTabControl() && sheet->GetTabControl()->isTabEnabled(sheet->GetPageIndex(page));
}

bool _DlgTabbedDlg_SelectPage(HWND dialog, int pageId) {
    TabbedSheet* sheet = SheetOf(dialog);
    TabbedPage* page = sheet ? sheet->PageOf(pageId) : nullptr;
    // Goes through the sheet's own page switch, so false can mean an unknown page number as well
    // as a switch that did not happen.
    return page && sheet->SetActivePage(page);
}

void _DlgTabbedDlg_End(HWND dialog, INT_PTR result) {
    if (TabbedSheet* sheet = SheetOf(dialog)) sheet->End(result);
}

HWND _DlgTabbedDlg_Page(HWND dialog, int pageId) {
    TabbedSheet* sheet = SheetOf(dialog);
    TabbedPage* page = sheet ? sheet->PageOf(pageId) : nullptr;
    // A page is built only when first shown, so a known page can still give a null handle.
    return page && page->IsBuilt() ? page->GetSafeHwnd() : HWND();
}

int _DlgTabbedDlg_ActivePage(HWND dialog) {
    TabbedSheet* sheet = SheetOf(dialog);
    return sheet ? sheet->ActivePageId() : 0;
}

void* _DlgTabbedDlg_UserData(HWND dialog) {
    TabbedSheet* sheet = SheetOf(dialog);
    return sheet ? sheet->UserData() : nullptr;
}

HWND _DlgTabbedDlg_Button(HWND dialog, int id) { return GetDlgItem(dialog, id); }
