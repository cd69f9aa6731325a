#pragma once
// Property sheets and pages of the class library: a sheet is a dialog with a tab
// per page and the buttons OK (IDOK), Cancel (IDCANCEL), Apply (ID_APPLY_NOW) and,
// when asked for, Help (IDHELP). A page is built from its dialog template when it is
// first shown (then OnInitDialog); switching pages asks the old one OnKillActive
// (false keeps it) and the new one OnSetActive. OK asks the active page
// OnKillActive, then every built page OnOK; Cancel every built page OnCancel.

#include "platform/resources/dialog_template.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/wnd.h"

#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTabWidget;
class CPropertySheet;

inline constexpr int ID_APPLY_NOW = 0x3021;
inline constexpr std::uint32_t PSP_HASHELP = 0x0020;
inline constexpr std::uint32_t PSH_NOAPPLYNOW = 0x0080;
inline constexpr std::uint32_t PSH_HASHELP = 0x0200;

class CPropertyPage : public QWidget, public CWnd {
    Q_OBJECT
public:
    explicit CPropertyPage(UINT templateId = 0, std::string_view caption = {});
    explicit CPropertyPage(const DialogTemplate& dialogTemplate, std::string_view caption = {});
    QWidget* GetWidget() override { return this; }

    virtual bool OnInitDialog() { return true; }
    virtual bool OnSetActive() { return true; }
    virtual bool OnKillActive() { return true; }
    virtual void OnOK() {}
    virtual void OnCancel() {}
    virtual bool OnApply() {
        OnOK();
        return true;
    }
    void SetModified(bool changed = true);
    bool IsBuilt() const { return built_; }
    CPropertySheet* GetSheet() const { return sheet_; }
    std::string GetCaption() const;  // Windows-1252
    UINT GetTemplateId() const { return templateId_; }
    HWND GetDlgItem(int id) { return ::GetDlgItem(GetSafeHwnd(), id); }

    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    std::uint32_t m_pspFlags = 0;  // PSP_HASHELP

private:
    friend class CPropertySheet;
    bool Build(std::string* error);
    UINT templateId_ = 0;
    std::optional<DialogTemplate> template_;
    std::string caption_;
    bool built_ = false;
    CPropertySheet* sheet_ = nullptr;
};

class CPropertySheet : public DialogWindow, public CWnd {
    Q_OBJECT
public:
    explicit CPropertySheet(std::string_view caption = {}, QWidget* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;
    QWidget* GetWidget() override { return this; }

    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(CPropertyPage* page) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    bool SetActivePage(int index);
    bool SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
    QTabWidget* GetTabControl() const { return tabs_; }

    // Builds the sheet (once), calls OnInitDialog, runs it modally: IDOK or IDCANCEL.
    virtual INT_PTR DoModal();
    // Modeless.
    virtual bool Create();
    virtual bool OnInitDialog() { return true; }
    void EndDialog(INT_PTR result) { endDialog(result); }

    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Ctrl+Tab and Ctrl+Page Down go to the next enabled page, Ctrl+Shift+Tab and
    // Ctrl+Page Up to the previous one, wherever the focus is in the sheet.
    bool PreTranslateMessage(MSG* message) override;

    std::uint32_t m_pshFlags = 0;  // PSH_HASHELP, PSH_NOAPPLYNOW

private:
    bool Build();
    void OnTabChanged(int index);
    // Puts the focus on the active page's first field unless the page chose a
    // control of its own or the focus is on the tab strip or a sheet button.
    void FocusActivePage();
    bool PressOk();
    QTabWidget* tabs_ = nullptr;
    std::vector<CPropertyPage*> pages_;
    UINT startPage_;
    int current_ = -1;
    bool built_ = false;
    bool switching_ = false;
};
