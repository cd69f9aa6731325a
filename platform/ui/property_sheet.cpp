/*
 * Runs a tabbed dialog whose pages are filled from dialog templates on first display, not when
 * they are added. A tab change goes through OnTabChanged, which asks the page being left, then
 * builds, activates and focuses the next one. Button clicks come back to the sheet as WM_COMMAND
 * and are handled in OnWndMsg, which passes OK, Cancel and Apply on to the pages already built.
 * The order of pages_ matches the order of the tabs, so one index serves both, and current_ holds
 * the page last accepted. Before the sheet is built, startPage_ stands in for current_.
 */
#include "platform/ui/property_sheet.h"

#include "platform/codepage/cp1252.h"
#include "platform/ui/dialog_builder.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

CPropertyPage::CPropertyPage(UINT templateId, std::string_view caption)
    : templateId_(templateId), caption_(caption) {}

CPropertyPage::CPropertyPage(const DialogTemplate& dialogTemplate, std::string_view caption)
    : template_(dialogTemplate), caption_(caption) {}

// Safe to call on each visit: once built, it returns at once, so WM_INITDIALOG is sent a single
// time. A failed PopulateDialog leaves built_ false and the next call tries again. A page with
// neither template nor id counts as built without controls.
bool CPropertyPage::Build(std::string* error) {
    if (built_) return true;
    if (!template_ && templateId_ != 0) template_ = LoadDialogTemplate(GetDialogResourceModule(), ResourceId(templateId_));
    if (template_ && !PopulateDialog(this, *template_, error)) return false;
    // PopulateDialog sized the page; the tab shows it at that size at least.
    if (template_) setMinimumSize(size());
    // Set before the message goes out, so an OnInitDialog that leads back here does not populate
    // the page twice.
    built_ = true;
    SendMessage(WM_INITDIALOG);
    return true;
}

std::string CPropertyPage::GetCaption() const {
    if (!caption_.empty()) return caption_;
    return template_ ? template_->caption : std::string();
}

// Does nothing for a page outside a sheet, or when PSH_NOAPPLYNOW left the sheet without an Apply
// button.
void CPropertyPage::SetModified(bool changed) {
    if (!sheet_) return;
    if (QWidget* apply = ::GetDlgItem(HWND(sheet_), ID_APPLY_NOW).widget()) apply->setEnabled(changed);
}

bool CPropertyPage::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The message map goes first; OnInitDialog runs only if it left WM_INITDIALOG unhandled.
    if (CWnd::OnWndMsg(message, wParam, lParam, result)) return true;
    if (message == WM_INITDIALOG) {
        *result = OnInitDialog() ? 1 : 0;
        return true;
    }
    return false;
}

CPropertySheet::CPropertySheet(std::string_view caption, QWidget* parent, UINT selectPage)
    : DialogWindow(parent), startPage_(selectPage) {
    setWindowTitle(AnsiToQString(caption));
}

CPropertySheet::~CPropertySheet() {
    // Qt deletes the pages it still holds after this object's own parts are gone.
    for (CPropertyPage* p : pages_) {
        QObject::disconnect(p, nullptr, this, nullptr);
        p->sheet_ = nullptr;
    }
    // Removing the pages from the tab widget can emit currentChanged, which would call
    // OnTabChanged on a sheet already destroyed.
    if (tabs_) QObject::disconnect(tabs_, nullptr, this, nullptr);
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    if (!page || GetPageIndex(page) >= 0) return;
    page->sheet_ = this;
    // Must precede addTab below: the first tab of an empty, built sheet emits currentChanged at
    // once, and OnTabChanged looks the page up here.
    pages_.push_back(page);
    // A page that goes (a member of a derived sheet, destroyed first) leaves the
    // sheet without being asked anything.
    QObject::connect(page, &QObject::destroyed, this, [this, page] {
        pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
        // With no current page, the tab change that follows asks nobody for OnKillActive. In a
        // hidden sheet switching_ also mutes OnTabChanged, so the neighbour that moves up is
        // neither built nor activated.
        current_ = -1;
        if (!isVisible()) switching_ = true;
    });
    if (built_) tabs_->addTab(page, AnsiToQString(page->GetCaption()));
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[index] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

int CPropertySheet::GetActiveIndex() const { return built_ ? current_ : static_cast<int>(startPage_); }

bool CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount()) return false;
    if (!built_) {
        startPage_ = static_cast<UINT>(index);
        return true;
    }
    // Emits currentChanged synchronously, so OnTabChanged has accepted or reverted the switch by
    // the time current_ is compared.
    tabs_->setCurrentIndex(index);
    return current_ == index;
}

// Qt has already switched the tab when this runs, so a refusal by the old page has to be undone.
// switching_ keeps that undo from being taken for another change.
void CPropertySheet::OnTabChanged(int index) {
    if (switching_ || index == current_) return;
    CPropertyPage* old = GetPage(current_);
    if (old && !old->OnKillActive()) {
        switching_ = true;
        tabs_->setCurrentIndex(current_);  // the old page keeps the sheet
        switching_ = false;
        return;
    }
    // Updated before the page's handlers run, so GetActivePage called from them gives the new
    // page.
    current_ = index;
    if (CPropertyPage* page = GetPage(index)) {
        page->Build(nullptr);
        page->OnSetActive();
    }
    FocusActivePage();
}

// Leaves focus alone on a usable tab stop of the active page or on the sheet's own controls;
// otherwise, as when it is still on a page just left, moves it to the active page's first tab
// stop.
void CPropertySheet::FocusActivePage() {
    CPropertyPage* page = GetActivePage();
    if (!page) return;
    QWidget* focus = focusWidget();
    if (focus && focus->isVisibleTo(this) && focus->isEnabled()) {
        const bool inPage = page->isAncestorOf(focus);
        if (!inPage && !std::any_of(pages_.begin(), pages_.end(), [focus](CPropertyPage* p) { return p->isAncestorOf(focus); }))
            return;  // the tab strip or a button of the sheet
        if (inPage && (focus->focusPolicy() & Qt::TabFocus)) return;
    }
    if (QWidget* first = FirstTabStop(page)) first->setFocus(Qt::TabFocusReason);
}

// Ctrl+Tab and Ctrl+Page Down go forward, Ctrl+Shift+Tab and Ctrl+Page Up back, skipping disabled
// tabs. The key is swallowed even if no other tab is enabled or the page refuses to go.
bool CPropertySheet::PreTranslateMessage(MSG* message) {
    if (message->message != WM_KEYDOWN || !built_ || GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0)
        return false;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    int step = 0;
    if (message->wParam == VK_TAB) step = shift ? -1 : 1;
    else if (message->wParam == VK_NEXT && !shift) step = 1;
    else if (message->wParam == VK_PRIOR && !shift) step = -1;
    const int count = GetPageCount();
    if (!step || count < 2) return false;
    int index = current_;
    for (int tried = 1; tried < count; ++tried) {
        // The remainder of a negative number is negative in C++, hence the added count: from page
        // 0 of 4 going back, -1 % 4 + 4 gives 3.
        const int next = ((current_ + step * tried) % count + count) % count;
        if (tabs_->isTabEnabled(next)) {
            index = next;
            break;
        }
    }
    if (index != current_) SetActivePage(index);
    return true;
}

bool CPropertySheet::Build() {
    if (built_) return true;
    tabs_ = new QTabWidget(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    struct ButtonSpec {
        int id;
        const char* text;
        bool shown;
    };
    const ButtonSpec specs[] = {
        {IDOK, "OK", true},
        {IDCANCEL, "Cancel", true},
        {ID_APPLY_NOW, "&Apply", !(m_pshFlags & PSH_NOAPPLYNOW)},
        {IDHELP, "Help", (m_pshFlags & PSH_HASHELP) != 0},
    };
    // m_pshFlags is read here once; changing it after the build adds or removes no button.
    for (const ButtonSpec& s : specs) {
        if (!s.shown) continue;
        auto* b = new QPushButton(QString::fromLatin1(s.text), this);
        // In a QDialog an auto-default button becomes the default while focused; without it OK
        // keeps that role.
        b->setAutoDefault(false);
        b->setDefault(s.id == IDOK);
        SetDlgCtrlID(HWND(b), s.id);
        SetClassName(HWND(b), kButtonClass);
        SetWindowStyle(HWND(b), WS_CHILD | WS_VISIBLE | WS_TABSTOP | (s.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
        if (s.id == ID_APPLY_NOW) b->setEnabled(false);
        const int id = s.id;
        QObject::connect(b, &QPushButton::clicked, this, [this, id, b] { SendCommand(HWND(this), id, BN_CLICKED, HWND(b)); });
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);
    built_ = true;
    for (CPropertyPage* p : pages_) tabs_->addTab(p, AnsiToQString(p->GetCaption()));
    // Clamps to the last page: start page 5 of 3 pages gives 2, and a sheet without pages gives
    // -1.
    const int start = std::min<int>(static_cast<int>(startPage_), GetPageCount() - 1);
    switching_ = true;
    if (start >= 0) tabs_->setCurrentIndex(start);
    // Also clears the flag if a page destroyed before the build had set it.
    switching_ = false;
    QObject::connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
    // Makes the start page count as a change, so it is built and activated with no old page to
    // ask. This happens before the sheet gets its own WM_INITDIALOG.
    current_ = -1;
    OnTabChanged(start);
    const LRESULT answer = SendMessage(WM_INITDIALOG);
    // The sheet's own choice of control stands when it answers zero; otherwise
    // the sheet opens on its page's first field, as a dialog does.
    QWidget* chosen = focusWidget();
    if (answer || !chosen || !chosen->isVisibleTo(this)) FocusActivePage();
    return true;
}

INT_PTR CPropertySheet::DoModal() {
    if (!Build()) return -1;
    return runModal();
}

bool CPropertySheet::Create() {
    if (!Build()) return false;
    show();
    return true;
}

// Only the active page is asked, since the others were asked when they were left. Pages not yet
// built have no controls to read and get no OnOK.
bool CPropertySheet::PressOk() {
    if (CPropertyPage* active = GetActivePage(); active && !active->OnKillActive()) return false;
    for (CPropertyPage* p : pages_)
        if (p->IsBuilt()) p->OnOK();
    EndDialog(IDOK);
    return true;
}

bool CPropertySheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_CLOSE) {
        // The close box is Cancel, as in any dialog; the window's own close would
        // only come back here and leave the sheet open.
        SendCommand(HWND(this), IDCANCEL, BN_CLICKED, ::GetDlgItem(GetSafeHwnd(), IDCANCEL));
        *result = 0;
        return true;
    }
    if (CWnd::OnWndMsg(message, wParam, lParam, result)) return true;
    if (message == WM_INITDIALOG) {
        *result = OnInitDialog() ? 1 : 0;
        return true;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDOK: PressOk(); return true;
        case IDCANCEL:
            for (CPropertyPage* p : pages_)
                if (p->IsBuilt()) p->OnCancel();
            EndDialog(IDCANCEL);
            return true;
        case ID_APPLY_NOW: {
            if (CPropertyPage* active = GetActivePage(); active && !active->OnKillActive()) return true;
            bool all = true;
            // OnApply stands left of && so that one page's failure doesn't skip the rest: if the
            // first returns false, the second still applies, but all stays false and the button
            // stays enabled.
            for (CPropertyPage* p : pages_)
                if (p->IsBuilt()) all = p->OnApply() && all;
            if (all)
                if (QWidget* apply = ::GetDlgItem(GetSafeHwnd(), ID_APPLY_NOW).widget()) apply->setEnabled(false);
            return true;
        }
        default: break;
        }
    }
    return false;
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (OnWndMsg(message, wParam, lParam, &result)) return result;
    return DefDlgProc(GetSafeHwnd(), message, wParam, lParam);
}
